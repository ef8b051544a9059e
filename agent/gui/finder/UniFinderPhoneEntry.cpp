// A phone-book entry handed in by the call dialog: shown as the only result row, marked, with the
// chosen number selected in the dial box; then called or transferred to when asked.
#include "agent/gui/finder/UniFinderFrame.h"

#include "agent/model/AgentUserViewU.h"

#include "gui/grid/Grids.h"
#include "gui/grid/QxGridFrameU.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QTabWidget>

namespace
{

// The dial box's item data holding the entry name (the field key).
constexpr int DialNameRole = Qt::UserRole + 2;

} // namespace

void TUniFinderFrm2::SetPhoneNumber(const TKeyValueList& Entry, const QString& PhoneNumberField)
{
    if (FDestroyed)
        return;
    ClearResult();
    const TAgentUserViewPtr view = CurrentAgentUserView();
    qxgPersons->AddRow(new TPhonebookPerson(Entry, view ? *view : TAgentUserView()));
    RefreshRow(1);
    if (!isAncestorOf(QApplication::focusWidget()))
        ShowPanel();
    if (pcTabs->currentWidget() != tsPerson)
        SetActiveTab(pcTabs->indexOf(tsPerson));
    qxgPersons->Grid->setFocus();
    // The row is marked as a new one.
    SetResultSelectionHidden(false);
    qxgPersons->SelectRow(1);
    FCurrentSelectedRecordId = QStringLiteral("-1");
    ResultSelectionChanged();
    for (int i = 0; i < cbDial->count(); ++i)
        if (cbDial->itemData(i, DialNameRole).toString() == PhoneNumberField) {
            cbDial->setCurrentIndex(i);
            cbDialChange();
            break;
        }
}

void TUniFinderFrm2::SetPhoneNumberAndCall(const TKeyValueList& Entry, const QString& PhoneNumberField)
{
    SetPhoneNumber(Entry, PhoneNumberField);
    if (FDestroyed)
        return;
    UpdateButtons();
    ClickIfUsable(btnCall2);
}

void TUniFinderFrm2::SetPhoneNumberAndDirectTransfer(const TKeyValueList& Entry,
                                                     const QString& PhoneNumberField)
{
    SetPhoneNumber(Entry, PhoneNumberField);
    if (FDestroyed)
        return;
    UpdateButtons();
    if (actDirectTransferCall && actDirectTransferCall->isEnabled())
        actDirectTransferCall->trigger();
}
