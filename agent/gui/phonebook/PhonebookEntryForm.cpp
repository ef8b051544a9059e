/*
 * Fills one dialog with an address-book entry and saves it on OK. CreateNewEntry, CreateEntryCopy
 * and ChangeEntry each load the attribute frame, record the operation, the entry and its folder,
 * and show the dialog without waiting for an answer. btnOKClick later reads the frame back and
 * uses that recorded state to change the existing entry or create one in the folder. The outcome
 * decides whether the dialog closes and which code the administration window receives.
 */
#include "agent/gui/phonebook/PhonebookEntryForm.h"

#include "agent/gui/phonebook/PhonebookDialogsU.h"
#include "agent/gui/phonebook/PhonebookEntryAttributeFrame.h"
#include "agent/model/QxPhonebookEntryU.h"
#include "agent/model/QxPhonebookFolderU.h"

#include "QxCommon/QxExceptionU.h"

#include <QFrame>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Without an administration window the text is dropped, so callers need no check of their own.
void Tell(const QString& Text)
{
    if (IPhonebookAdminWindow* w = PhonebookAdminWindowInstance())
        w->ShowInformationMessage(Text);
}

} // namespace

TPhonebookEntryFrm::TPhonebookEntryFrm(QWidget* Parent) : TStandardForm(Parent)
{
    setObjectName(QStringLiteral("PhonebookEntryFrm"));
    setMinimumSize(273, 392);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    EntryAttributes = new TPhonebookEntryAttributeFrm(pnlMain);
    EntryAttributes->setObjectName(QStringLiteral("EntryAttributes"));
    auto* layout = new QVBoxLayout(pnlMain);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(EntryAttributes);
    // OK saves first and closes only when the save allows it.
    disconnect(btnOK, &QPushButton::clicked, this, nullptr);
    // The base form's own handling of OK has to be disconnected first, otherwise the click could
    // close the dialog before btnOKClick has validated and saved.
    connect(btnOK, &QPushButton::clicked, this, [this] { btnOKClick(); });
}

// ParentFolder is kept as a plain pointer and used again when OK is pressed, so it has to live at
// least until then.
void TPhonebookEntryFrm::CreateNewEntry(TQxPhonebookFolder* ParentFolder)
{
    setWindowTitle(QStringLiteral("New entry in %1").arg(ParentFolder->GuiName()));
    EntryAttributes->setPalette(palette());
    EntryAttributes->Clear();
    FEntryOperationType = NewEntryOp;
    FEntryToChange = nullptr;
    FParentFolder = ParentFolder;
    show();
    raise();
    activateWindow();
}

// A duplicate is saved as a new entry in the folder of the original. The names are blanked after
// SetEntryValues, which would otherwise fill them again; the other attributes stay as a starting
// point. With both names empty, btnOKClick refuses to save until one is typed.
void TPhonebookEntryFrm::CreateEntryCopy(TQxPhonebookEntry* Entry)
{
    auto* folder = dynamic_cast<TQxPhonebookFolder*>(Entry->ParentFolder());
    setWindowTitle(QStringLiteral("Duplicate entry to %1").arg(folder ? folder->GuiName() : QString()));
    EntryAttributes->SetEntryValues(*Entry);
    EntryAttributes->SetGivenName(QString());
    EntryAttributes->SetSurname(QString());
    EntryAttributes->SetCommonName(QString());
    FEntryOperationType = NewEntryOp;
    FEntryToChange = nullptr;
    FParentFolder = folder;
    show();
    raise();
    activateWindow();
}

// Entry is not copied: btnOKClick calls Change on this same object, so it must outlive the open
// dialog.
void TPhonebookEntryFrm::ChangeEntry(TQxPhonebookEntry* Entry)
{
    setWindowTitle(QStringLiteral("Edit entry"));
    EntryAttributes->SetEntryValues(*Entry);
    FEntryOperationType = ChangeEntryOp;
    FEntryToChange = Entry;
    FParentFolder = dynamic_cast<TQxPhonebookFolder*>(Entry->ParentFolder());
    show();
    raise();
    activateWindow();
}

void TPhonebookEntryFrm::btnOKClick()
{
    const TPhonebookEntryAttributeFrm& f = *EntryAttributes;
    // Either name is enough, but a common name alone is not. The dialog stays open after the
    // message.
    if (f.Surname().isEmpty() && f.GivenName().isEmpty()) {
        Tell(QStringLiteral("Enter the name for entry."));
        return;
    }
    TPhonebookEntryAttributes v;
    v.CN = f.CommonName();
    v.SN = f.Surname();
    v.GivenName = f.GivenName();
    v.PhoneNo = f.WorkPhone();
    v.Mobile = f.Mobile();
    v.HomePhone = f.HomePhone();
    v.Exchg = f.Exchange();
    v.Fax = f.Fax();
    v.EMail = f.Email();
    v.Notes = f.Notes();
    v.Pager = f.Pager();
    v.Title = f.Title();
    v.Street = f.StreetAddress();
    v.POBox = f.POBox();
    v.PostalCode = f.PostalCode();
    v.PostalAddress = f.PostalAddress();
    v.UId = f.UserId();
    v.O = f.Org();
    v.OU = f.OrgUnit();
    v.C = f.Country();
    // May be null; saving still works then, and only the notifications are skipped.
    IPhonebookAdminWindow* window = PhonebookAdminWindowInstance();
    if (FEntryOperationType == ChangeEntryOp) {
        try {
            // The picture travels apart from the text attributes, as nullopt when it is neither
            // the entry's own nor a chosen one.
            FEntryToChange->Change(v, f.Photo());
        } catch (const EQxDatabaseException& e) {
            // Code 2 means the entry is gone, so a retry cannot succeed: the dialog closes as
            // cancelled and the window is told to update.
            if (e.ErrorCode() == 2) {
                auto* folder = dynamic_cast<TQxPhonebookFolder*>(FEntryToChange->ParentFolder());
                Tell(QStringLiteral("Entry %1 does not exist.\n\rUpdates the contents in %2.")
                         .arg(FEntryToChange->DisplayText(), folder ? folder->GuiName() : QString()));
                done(mrCancel);
                if (window)
                    window->EntryChanged(2);
                return;
            }
            // What was typed stays while the agent can still save it: the dialog stays open on
            // every failure but a gone entry.
            Tell(QStringLiteral("Could not save changes because: %1").arg(e.Message()));
            return;
        } catch (const Exception& e) {
            Tell(QStringLiteral("Could not save changes because: %1").arg(e.Message()));
            return;
        }
        done(mrOk);
        if (window)
            window->EntryChanged(0);
        return;
    }
    int code = 0;
    try {
        TQxPhonebookEntry::CreateNew(FParentFolder, v, f.Photo());
    } catch (const EQxDatabaseException& e) {
        Tell(QStringLiteral("Could not create entry because: %1").arg(e.Message()));
        // The code outlives the handler because it decides below whether to close and is passed on
        // to the window. Failures without a database code become -1, which keeps the dialog open.
        code = e.ErrorCode();
    } catch (const Exception& e) {
        Tell(QStringLiteral("Could not create entry because: %1").arg(e.Message()));
        code = -1;
    }
    // The folder gone (3) ends the dialog; any other failure keeps what was typed.
    if (code != 0 && code != 3)
        return;
    // Only 0 and 3 get here: 0 closes with mrOk, 3 with mrCancel, and the window receives the same
    // code.
    done(code == 0 ? mrOk : mrCancel);
    if (window)
        window->NewEntryCreated(code);
}
