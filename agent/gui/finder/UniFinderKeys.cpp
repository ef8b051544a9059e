// The finder's keyboard shortcuts: FinderKeyFor's command run on the panel.
#include "agent/gui/finder/FinderKeysU.h"
#include "agent/gui/finder/ExLabelEditU.h"
#include "agent/gui/finder/UniFinderFrame.h"
#include "agent/gui/people/FutureActivityFrame.h"

#include "gui/grid/Grids.h"
#include "gui/grid/QxGridFrameU.h"
#include "gui/panels/PanelManagerU.h"

#include "QxCommon/QxDialogsU.h"
#include "QxCommon/gui/KeyLayoutU.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>

// Turns a key press into an action on the finder panel. PreviewKey gathers the focus, the active
// tab, the marked person and the state of several controls into a TFinderKeyState, has
// FinderKeyFor choose a command from it, and carries that command out in one switch.
// PlusKeyOfLayout supplies the part of that state which depends on the keyboard layout. The result
// tells the caller whether the key was handled; false leaves the key unhandled, as when a
// command's button or action is disabled. Keys without a command go to TBasePanel.
int TUniFinderFrm2::PlusKeyOfLayout()
{
    // The key typing "+" on the layout now in use, as Qt names it pressed without Shift: what it
    // types with no modifier held ("=" on a US layout, "+" itself on a Swedish one).
    TKeyLayout* layout = TKeyLayout::Application();
    unsigned code = 0;
    bool shift = false;
    // Without a layout, or when the layout has no key for "+", the answer falls back to
    // Qt::Key_Plus.
    if (!layout || !layout->KeyScan(QLatin1Char('+'), code, shift))
        return Qt::Key_Plus;
    const QString plain = layout->PlainText(code, false);
    // Qt's codes for Latin letters and signs equal the upper-case character, hence toUpper: "="
    // gives 61, which is Qt::Key_Equal. Empty text or more than one character names no single key,
    // so Key_Plus stands in.
    return plain.size() == 1 ? int(plain.at(0).toUpper().unicode()) : int(Qt::Key_Plus);
}

bool TUniFinderFrm2::PreviewKey(int& Key, Qt::KeyboardModifiers Shift)
{
    if (FDestroyed)
        return false;
    TFinderKeyState s;
    s.PersonTab = !pcTabs || pcTabs->currentWidget() == tsPerson;
    QWidget* focus = QApplication::focusWidget();
    // isAncestorOf does not count the widget itself, so equality is tested too. With no focus
    // widget or a null W the answer is false.
    const auto inside = [focus](const QWidget* W) {
        return W && focus && (W == focus || W->isAncestorOf(focus));
    };
    TFutureActFrm* activityRow = nullptr;
    for (TFutureActFrm* f : FutureActivityRows())
        if (inside(f))
            activityRow = f;
    // The first match wins, so the single controls are tested before the panels that might contain
    // them. When nothing matches, Focus keeps its initial value.
    if (sbfFind->hasFocus())
        s.Focus = kfSearchBox;
    else if (qxgPersons->Grid->hasFocus())
        s.Focus = kfResultGrid;
    else if (cbDial && cbDial->hasFocus())
        s.Focus = kfDialCombo;
    else if (activityRow)
        s.Focus = kfActivityRow;
    else if (inside(pnlFields))
        s.Focus = kfFieldsPanel;
    else if (inside(tsDetails))
        s.Focus = kfDetailsGrid;
    s.ActivityModifiable = activityRow && activityRow->Modifiable();
    // Row 0 is the heading, so data needs a count of at least 2; the count is checked before row 1
    // is asked for its person.
    s.GridHasDataRow = qxgPersons->RowCount() > 1 && RowPerson(1) != nullptr;
    s.DialNumbers = cbDial ? cbDial->count() : 0;
    s.MultiTextSearch = FPerformMultiTextSearch;
    const TPerson* marked = MarkedPerson();
    s.ObjectMarked = marked != nullptr;
    s.WriteSmsAssigned = bool(OnWriteSms);
    // Empty when nobody is marked; the SMS command below sends to this same number.
    const QString mobile = marked ? marked->GetStrValue(fiMobile) : QString();
    s.MarkedHasMobile = !mobile.isEmpty();
    s.CasMarvin = FCasType == casMarvin;
    s.PhoneticEnabled = pbnQuickFind->isEnabled() && FSession.MarvinEnabled;
    s.VoiceMailItemEnabled = miDirectTransferToVoiceMail && miDirectTransferToVoiceMail->isEnabled();
    // Asked again at each key press, so a change of keyboard layout takes effect at once.
    s.PlusKey = PlusKeyOfLayout();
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
        // Keeps the current column and moves to row 1, the first below the heading.
        qxgPersons->GoToCell(qxgPersons->Grid->Col(), 1);
        ResultSelectionChanged();
        return true;
    case fkFocusDialEdit:
        edtDial->setFocus();
        return true;
    case fkMessage: {
        // The Person tab first; the key counts as handled when the memo takes the focus, or when
        // the finder is the function area's active panel and already showed that tab.
        const bool switched = pcTabs->currentWidget() != tsPerson;
        if (switched)
            pcTabs->setCurrentWidget(tsPerson);
        if (memMsg->isEnabled()) {
            memMsg->setFocus();
            return true;
        }
        return !switched && PanelManager() && PanelManager()->ActivePanel() == this;
    }
    case fkWriteSms:
        // Neither the handler nor the number is checked again here; the command relies on
        // FinderKeyFor having weighed WriteSmsAssigned and MarkedHasMobile.
        OnWriteSms(mobile);
        return true;
    case fkToggleCallForward:
        ToggleOperatorPage(tsCallForward);
        return true;
    case fkToggleOpMessages:
        ToggleOperatorPage(tsOpMessages);
        return true;
    case fkRefresh: {
        if (!s.PersonTab) {
            // The Competence tab: the marked queue's figures again.
            const bool usable = sbtnSearch && sbtnSearch->isEnabled() && !sbtnSearch->isHidden();
            // An unusable search button leaves queue null, so no figures are requested and the key
            // stays unhandled.
            TQxObject* queue = usable ? MarkedCompObject() : nullptr;
            if (queue)
                RequestQueueFigures(queue->DBName());
            return usable && queue;
        }
        const bool usable = pbnRefresh->isEnabled() && !pbnRefresh->isHidden();
        if (usable)
            pbnRefresh->click();
        return usable;
    }
    case fkDirectTransfer: {
        const bool enabled = actDirectTransferCall && actDirectTransferCall->isEnabled();
        if (enabled)
            actDirectTransferCall->trigger();
        // Reports that the action was enabled and triggered, not that the transfer succeeded.
        return enabled;
    }
    case fkPlaceInQueue: {
        if (!s.PersonTab)
            return ClickIfUsable(btnToQ1);
        if (!btnToQ2)
            return false;
        // An enabled button settles the key as handled, whatever ClickIfUsable returns; only a
        // disabled one goes on to the explanation.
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
        // Both commands search the column FinderKeyFor chose; the flag alone makes the search
        // phonetic.
        return FindSameInColumn(a.Column, a.Command == fkPhoneticFindSame);
    case fkToggleDetails:
        ToggleDetailsPage(tsDetails);
        return true;
    case fkToggleActivities:
        ToggleDetailsPage(tsActivities);
        return true;
    case fkSetPresence:
        // isEnabledTo leaves out the state of pnlForHint itself and of its parents. The key counts
        // as handled even when nothing is clicked.
        if (btnSetPresence && btnSetPresence->isEnabledTo(pnlForHint))
            btnSetPresence->click();
        return true;
    case fkEditActivity:
        FutureActivityDblClick(activityRow);
        return true;
    case fkClear: {
        QAbstractButton* clear = s.PersonTab ? static_cast<QAbstractButton*>(btnClear) : sbtnClearSearch;
        return ClickIfUsable(clear);
    }
    case fkToggleSearchFields:
        actFieldsExecute();
        return true;
    case fkQuickText:
        OpenQuickText();
        return true;
    case fkRemoveField:
        return ClickIfUsable(btnDelField);
    }
    // Each case above returns, so only a command without a case gets here, and its key is not
    // passed to TBasePanel.
    return false;
}
