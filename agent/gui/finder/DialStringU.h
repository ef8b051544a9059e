#pragma once
// The finder's dialling line: whether typed text is a phone number (IsDialString), what the search
// box's text means (QuickActionFor: search, dial a number, dial a user, write an e-mail), and the
// characters the dial edit keeps.

#include <QString>

enum TQuickAction { qaSearch, qaDialNr, qaDialUser, qaEmail };

// Read left to right: digits, " ", "#", "*", "(", ")", "+", "-" only; "+" first only; no blank
// first or between a leading "+" and its first digit; "#" and "*" after the first position not
// while a leading "+" waits for a digit; one "(" closed by ")" after a digit and followed by one;
// one "-" after a digit. Number: the text reduced to "#", "*", "+" and digits; a number when at
// least 2 long or a single digit.
bool IsDialString(const QString& Text, QString* Number = nullptr);

// The meaning of the search box's text with the data of its chosen entry (empty: none): "M..." an
// e-mail, "T..." a number (the text up to its first blank), "U..." a user, else a number when the
// text is one (EnteredPhone the number), else a search. EnteredPhone is cleared first.
TQuickAction QuickActionFor(const QString& ItemData, const QString& Text, QString& EnteredPhone);

// The dial edit's text with only " ", "#", "(", ")", "*", "+", "-" and digits kept.
QString KeepDialCharacters(const QString& Text);
bool HasDigit(const QString& Text);
