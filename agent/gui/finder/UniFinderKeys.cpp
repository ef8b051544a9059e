// The finder's keyboard shortcuts: FinderKeyFor's command run on the panel.
#include "agent/gui/finder/FinderKeysU.h"
#include "agent/gui/finder/UniFinderFrame.h"

#include "gui/grid/Grids.h"
#include "gui/grid/QxGridFrameU.h"

#include "QxCommon/QxDialogsU.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QToolButton>

bool TUniFinderFrm2::PreviewKey(int& Key, Qt::KeyboardModifiers Shift)
{
    if (FDestroyed)
        return false;
    TFinderKeyState s;
    if (sbfFind->hasFocus())
        s.Focus = kfSearchBox;
    else if (qxgPersons->Grid->hasFocus())
        s.Focus = kfResultGrid;
    else if (cbDial && cbDial->hasFocus())
        s.Focus = kfDialCombo;
    s.GridHasDataRow = qxgPersons->RowCount() > 1 && RowPerson(1) != nullptr;
    s.DialNumbers = cbDial ? cbDial->count() : 0;
    s.MultiTextSearch = FPerformMultiTextSearch;
    const TPerson* marked = MarkedPerson();
    s.ObjectMarked = marked != nullptr;
    s.WriteSmsAssigned = bool(OnWriteSms);
    const QString mobile = marked ? marked->GetStrValue(fiMobile) : QString();
    s.MarkedHasMobile = !mobile.isEmpty();
    s.CasMarvin = FCasType == casMarvin;
    s.PhoneticEnabled = pbnQuickFind->isEnabled() && FSession.MarvinEnabled;
    const TFinderKeyAction a = FinderKeyFor(Key, Shift, false, s);
    switch (a.Command) {
    case fkNone:
        return TBasePanel::PreviewKey(Key, Shift);
    case fkFocusSearchBox:
        sbfFind->setFocus();
        return true;
    case fkFocusResultGrid:
        qxgPersons->Grid->setFocus();
        return true;
    case fkMarkFirstRow:
        SetResultSelectionHidden(false);
        qxgPersons->Grid->setFocus();
        qxgPersons->GoToCell(qxgPersons->Grid->Col(), 1);
        ResultSelectionChanged();
        return true;
    case fkFocusDialEdit:
        edtDial->setFocus();
        return true;
    case fkMessage:
        if (memMsg->isEnabled()) {
            memMsg->setFocus();
            return true;
        }
        return false;
    case fkWriteSms:
        OnWriteSms(mobile);
        return true;
    case fkToggleCallForward:
        tsCallForward->setVisible(tsCallForward->isHidden());
        return true;
    case fkToggleOpMessages:
        qxgOpMsg->setVisible(qxgOpMsg->isHidden());
        return true;
    case fkRefresh: {
        const bool usable = pbnRefresh->isEnabled() && !pbnRefresh->isHidden();
        if (usable)
            pbnRefresh->click();
        return usable;
    }
    case fkDirectTransfer: {
        const bool enabled = actDirectTransferCall && actDirectTransferCall->isEnabled();
        if (enabled)
            actDirectTransferCall->trigger();
        return enabled;
    }
    case fkPlaceInQueue: {
        if (!btnToQ2)
            return false;
        if (btnToQ2->isEnabled()) {
            ClickIfUsable(btnToQ2);
            return true;
        }
        // Why the contact cannot be queued, when that is known.
        const bool contact = FSession.ActiveContact && FSession.ActiveContact();
        if (!imgToQInfo->toolTip().isEmpty() && marked && contact) {
            ShowInfo(imgToQInfo->toolTip());
            return true;
        }
        return false;
    }
    case fkTransferToVoiceMail: {
        const bool enabled = actDirectTransferToVoiceMail && actDirectTransferToVoiceMail->isEnabled();
        if (enabled)
            actDirectTransferToVoiceMail->trigger();
        return enabled;
    }
    case fkMail: {
        const bool enabled = actMail && actMail->isEnabled();
        if (enabled)
            actMail->trigger();
        return enabled;
    }
    case fkFindSame:
    case fkPhoneticFindSame:
        return FindSameInColumn(a.Column, a.Command == fkPhoneticFindSame);
    case fkToggleDetails:
        ToggleDetailsPage(tsDetails);
        return true;
    case fkToggleActivities:
        ToggleDetailsPage(tsActivities);
        return true;
    case fkSetPresence:
        if (btnSetPresence && btnSetPresence->isEnabledTo(pnlForHint))
            btnSetPresence->click();
        return true;
    default:
        // The pages and actions these keys reach are not on the panel yet.
        NotBuilt(QStringLiteral("PreviewKey %1").arg(int(a.Command)));
        return false;
    }
}
