// The search box's history of dialled numbers and used addresses: the entries calls and mails
// make, the entry an action takes, the quick-mail button, and the quick-text window of the keys.
#include "agent/gui/finder/UniFinderFrame.h"

#include "agent/gui/writing/QuickTextFormU.h"

#include "gui/typing/SmartBoxFrame.h"

#include "platform/shell/ShellU.h"

#include "QxCommon/SysUtilsU.h"

#include <QToolButton>
#include <QUrl>

void TUniFinderFrm2::AddDialHistory(const QString& Text, int FieldId, const TPerson* Person)
{
    if (!sbfFindBox || FDestroyed || Text.isEmpty())
        return;
    const bool validField = FieldId >= 0 && FieldId < DirectoryFieldCount;
    THistoryPerson h;
    if (Person) {
        h.RecordID = Person->RecordID();
        h.DisplayText = Person->DisplayText();
        h.Source = int(Person->Source());
        h.Agent = dynamic_cast<const TQxPerson*>(Person) != nullptr;
        if (const auto* book = dynamic_cast<const TPhonebookPerson*>(Person)) {
            h.Phonebook = true;
            h.AnalyseNumbers = book->AnalyseNumbers();
        }
        h.FieldSecret = validField && Person->SecretFields().Contains(TDirectoryFieldID(FieldId));
    }
    const bool mail = validField && FieldType(TDirectoryFieldID(FieldId)) == ftMail;
    const auto item = DialHistoryItem(Text, FieldId, mail, Person ? &h : nullptr);
    if (!item)
        return;
    // Not pinned, used now, once; the same text updates its entry.
    sbfFindBox->AddItem(item->Text, false, 1, InvalidDateTime, item->Icon, item->Data, item->AnalyseNumber);
}

TSmartBoxItem* TUniFinderFrm2::TakenHistoryItem() const
{
    if (!sbfFindBox || MarkedPerson())
        return nullptr;
    return sbfFindBox->GetItem(sbfFindBox->ItemIndex());
}

void TUniFinderFrm2::RecordCallHistory(const TCallStep& Step, TSmartBoxItem* TakenItem)
{
    if (FDestroyed || !Step.Record)
        return;
    if (Step.MarkItemUsed) {
        // The entry may have gone meanwhile (the history keeps a few only).
        for (int i = 0; TakenItem && i < sbfFindBox->Count(); ++i)
            if (sbfFindBox->Items(i) == TakenItem) {
                TakenItem->MarkUsed(Now());
                break;
            }
        return;
    }
    if (Step.HistoryField < 0)
        return;
    const TPerson* p = MarkedPerson();
    if (const auto* agent = dynamic_cast<const TQxPerson*>(p);
        agent && Step.HistoryOnCas && agent->CasPerson())
        p = agent->CasPerson();
    AddDialHistory(Step.HistoryNumber, Step.HistoryField, p);
}

void TUniFinderFrm2::pbnQuickMailClick()
{
    TSmartBoxItem* item = sbfFindBox ? sbfFindBox->GetItem(sbfFindBox->ItemIndex()) : nullptr;
    if (!item || FDestroyed)
        return;
    const QString address = item->FText.section(QLatin1Char(' '), 0, 0);
    if (OnComposeMail)
        OnComposeMail(address);
    else
        ShellOpenFile(QStringLiteral("mailto:") + QString::fromLatin1(QUrl::toPercentEncoding(address, "@")),
                      false);
    item->MarkUsed(Now());
}

TQuickTextFrm* TUniFinderFrm2::QuickTextWindow() const
{
    return FQuickTextFrm;
}

void TUniFinderFrm2::OpenQuickText()
{
    const TPerson* p = MarkedPerson();
    if (!p || FDestroyed)
        return;
    if (!FQuickTextFrm) {
        FQuickTextFrm = new TQuickTextFrm(this);
        FQuickTextFrm->setObjectName(QStringLiteral("QuickTextFrm"));
    }
    // The window keeps evaluating for the person after the grid's rows are replaced: a copy.
    std::unique_ptr<TPerson> copy = p->ClonePerson();
    FQuickTextFrm->Open(false, nullptr, nullptr, copy.get());
    FQuickTextPerson = std::move(copy);
}
