#pragma once
// Telephone numbers in what agents type: the dialable characters, where a number starts or ends
// in a text, splitting "08-123 45 67 Anna Lind" into number and name, and finding typed digits in
// a number written with separators. Widget-free.

#include <QString>

QString DialableChars(const QString& Text);
// Characters of the number at the start of Text (a leading "=" counts).
int LeadingNumberLength(const QString& Text);
// 1-based start of the number at the end of Text; a "=" right before it belongs to it.
int TrailingNumberStart(const QString& Text);
// Both parts trimmed. A leading number with a digit wins, then a trailing one; otherwise the
// leading part (maybe empty) is the number.
void SplitNameAndNumber(const QString& Text, QString& NamePart, QString& NumberPart);
// 1-based position and length of the first span of Number holding the characters of Digits in
// order with only "(", ")", "-" and blanks between them; 0 when none (or Digits shorter than 2).
int FindDigitsInNumber(const QString& Digits, const QString& Number, int& Length);
