#pragma once
// The numeric keypad as operator keys: which contact operation a keypad key runs, decided by the
// function list the server granted (not by the action states).

#include <Qt>

struct TOperatorFunctions {
    bool AcceptIncCall = false;
    bool AcceptIncCallUnknown = false;
    bool TransferContact = false;
    bool DropCall = false;
    bool CancelInquiry = false;
    bool RetrieveContact = false;
    bool AlternateCalls = false;
};

enum class TOperatorKeyAction { okaNone, okaAnswer, okaAnswerUnknown, okaTransfer, okaDropCall, okaCancelInquiry,
                                okaRetrieve, okaAlternate };

// Keypad plus answers (or answers a light call, or transfers), minus drops (or cancels the
// inquiry), the decimal key (a period or a comma by keyboard layout) retrieves, divide
// alternates. Keys off the keypad do nothing here.
TOperatorKeyAction OperatorKeyAction(int Key, Qt::KeyboardModifiers Modifiers, const TOperatorFunctions& Granted);
