#pragma once
// What the DTMF pad decides about keys and digits, without a window: the character a key event
// stands for (the keypad button it presses), the characters the field keeps, and the digits a
// send carries.

#include <QString>

#include <Qt>

// The keypad character of a key: "#" for Enter, else the key's text when it is one character;
// empty when none. Text is what the keyboard layout types for the key (QKeyEvent::text()).
QString DtmfKeyChar(int Key, const QString& Text);
// Keeps "#", "*", "0" … "9", and the comma when AllowComma.
QString FilterDtmf(const QString& Text, bool AllowComma);
// The digits a send carries: what follows the text last sent, filtered (a comma passes).
QString DtmfDigitsToSend(const QString& FieldText, const QString& SentDigits);
