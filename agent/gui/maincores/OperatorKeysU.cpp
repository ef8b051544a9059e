/*
 * Maps a keypad key to at most one operator action, using only the arguments and keeping no state.
 * Where a key has several meanings, the first granted function in the order of the tests wins.
 */
#include "agent/gui/maincores/OperatorKeysU.h"

TOperatorKeyAction OperatorKeyAction(int Key, Qt::KeyboardModifiers Modifiers, const TOperatorFunctions& F)
{
    // Tests one bit, so other modifiers held at the same time do not matter.
    if (!(Modifiers & Qt::KeypadModifier))
        return TOperatorKeyAction::okaNone;
    switch (Key) {
    case Qt::Key_Plus:
        // With both AcceptIncCall and TransferContact granted, plus answers and does not transfer.
        if (F.AcceptIncCall)
            return TOperatorKeyAction::okaAnswer;
        if (F.AcceptIncCallUnknown)
            return TOperatorKeyAction::okaAnswerUnknown;
        return F.TransferContact ? TOperatorKeyAction::okaTransfer : TOperatorKeyAction::okaNone;
    case Qt::Key_Minus:
        if (F.DropCall)
            return TOperatorKeyAction::okaDropCall;
        return F.CancelInquiry ? TOperatorKeyAction::okaCancelInquiry : TOperatorKeyAction::okaNone;
    case Qt::Key_Period:
    case Qt::Key_Comma:
        return F.RetrieveContact ? TOperatorKeyAction::okaRetrieve : TOperatorKeyAction::okaNone;
    case Qt::Key_Slash:
        return F.AlternateCalls ? TOperatorKeyAction::okaAlternate : TOperatorKeyAction::okaNone;
    default:
        return TOperatorKeyAction::okaNone;
    }
}
