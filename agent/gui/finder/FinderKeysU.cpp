/*
 * Decides which finder command a key press stands for, without running anything: the result
 * depends on the arguments alone. Enter on an activity row is tested first, then digits, plus and
 * minus, whose blocks return on their own, and the remaining keys go through the switch. A default
 * action (fkNone) means that no shortcut applies.
 */
#include "agent/gui/finder/FinderKeysU.h"

TFinderKeyAction FinderKeyFor(int Key, Qt::KeyboardModifiers Modifiers, bool Level3Down,
                              const TFinderKeyState& S)
{
    const bool keypad = Modifiers.testFlag(Qt::KeypadModifier);
    const bool altGr = Modifiers.testFlag(Qt::GroupSwitchModifier) || Level3Down;
    // Drops the keypad and group-switch flags so that the comparisons below are exact: Alt+Shift
    // is not alt, yet a keypad key held with Alt still is.
    const Qt::KeyboardModifiers m =
        Modifiers & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    const bool alt = m == Qt::AltModifier;
    const bool ctrl = m == Qt::ControlModifier;
    // AltGr can be reported as Ctrl+Alt, so it is ruled out here for the letter and digit
    // shortcuts. The alt flag has no such guard, and branches that need one test altGr themselves.
    const bool ctrlAlt = m == (Qt::ControlModifier | Qt::AltModifier) && !altGr;
    const bool ctrlShift = m == (Qt::ControlModifier | Qt::ShiftModifier);
    const auto act = [](TFinderKeyCommand C, int Column = 0) { return TFinderKeyAction{C, Column}; };

    if ((Key == Qt::Key_Return || Key == Qt::Key_Enter) && S.PersonTab && S.Focus == kfActivityRow &&
        S.ActivityModifiable)
        return act(fkEditActivity);
    if (Key >= Qt::Key_1 && Key <= Qt::Key_9) {
        // Qt's digit codes are consecutive, so Key_3 gives column 3.
        const int column = Key - Qt::Key_0;
        if (alt && !altGr)
            return act(fkFindSame, column);
        if (ctrlAlt && S.PhoneticEnabled)
            return act(fkPhoneticFindSame, column);
        return {};
    }
    // The key that types "+": keypad plus, or the main block's key as the layout has it (reported
    // as "+" with Shift held, as the key's own character without).
    if (Key == Qt::Key_Plus || (!keypad && Key == S.PlusKey)) {
        // Shift is tolerated off the keypad because typing "+" may need it. On a US layout
        // Alt+Shift with that key arrives as Key_Plus, and Alt alone arrives as Key_Equal, which
        // matches PlusKey; both give a direct transfer.
        const bool altPlus = !altGr && (alt || (!keypad && m == (Qt::AltModifier | Qt::ShiftModifier)));
        if (altPlus && S.PersonTab)
            return act(fkDirectTransfer);
        // Keypad plus with Alt off the person tab lands here too, as there is no direct transfer
        // there.
        if (keypad && (!alt || !S.PersonTab))
            return act(fkPlaceInQueue);
        return {};
    }
    // The keypad flag is not looked at, so both minus keys work.
    if (Key == Qt::Key_Minus) {
        if (ctrl && S.Focus == kfSearchBox)
            return act(fkRemoveField);
        return {};
    }
    switch (Key) {
    case Qt::Key_Up:
        if (alt && S.PersonTab) {
            if (S.Focus == kfResultGrid || S.Focus == kfDetailsGrid)
                return act(fkFocusSearchBox);
            if (S.Focus == kfDialCombo)
                return act(fkFocusResultGrid);
        }
        break;
    case Qt::Key_Down:
        if (alt && S.PersonTab) {
            // Without a data row there is nothing to mark, and the key yields no command.
            if ((S.Focus == kfFieldsPanel || S.Focus == kfSearchBox) && S.GridHasDataRow)
                return act(fkMarkFirstRow);
            if (S.Focus == kfResultGrid && S.DialNumbers > 1)
                return act(fkFocusDialEdit);
        }
        break;
    case Qt::Key_Delete:
        if (ctrl)
            return act(fkClear);
        break;
    case Qt::Key_A:
        if (ctrlAlt && S.PersonTab)
            return act(fkToggleActivities);
        break;
    case Qt::Key_D:
        if (ctrlAlt && !S.MultiTextSearch)
            return act(fkToggleSearchFields);
        break;
    case Qt::Key_E:
        if (ctrl)
            return act(fkMessage);
        break;
    case Qt::Key_H:
        if (ctrlAlt && S.PersonTab)
            return act(fkSetPresence);
        break;
    case Qt::Key_I:
        if (ctrlAlt)
            return act(fkToggleOpMessages);
        break;
    case Qt::Key_M:
        if (ctrlShift && S.PersonTab)
            return act(fkMail);
        break;
    case Qt::Key_Q:
        if (ctrlAlt && S.PersonTab && S.ObjectMarked)
            return act(fkQuickText);
        break;
    case Qt::Key_T:
        if (ctrlShift && S.PersonTab && S.WriteSmsAssigned && S.MarkedHasMobile)
            return act(fkWriteSms);
        break;
    case Qt::Key_V:
        if (alt && !altGr && S.VoiceMailItemEnabled)
            return act(fkTransferToVoiceMail);
        if (ctrlAlt && S.CasMarvin)
            return act(fkToggleCallForward);
        break;
    case Qt::Key_X:
        if (ctrlAlt && S.PersonTab)
            return act(fkToggleDetails);
        break;
    case Qt::Key_F5:
        if (ctrl)
            return act(fkRefresh);
        break;
    default:
        break;
    }
    return {};
}
