#pragma once
// The finder's dialling line: whether typed text is a phone number (IsDialString), what the search
// box's text means (QuickActionFor: search, dial a number, dial a user, write an e-mail), and the
// characters the dial edit keeps.

#include <QString>

#include <optional>

enum TQuickAction { qaSearch, qaDialNr, qaDialUser, qaEmail };

// Read left to right: digits, " ", "#", "*", "(", ")", "+", "-" only; "+" first only; no blank
// first or between a leading "+" and its first digit; "#" and "*" after the first position not
// while a leading "+" waits for a digit; one "(" closed by ")" after a digit and followed by one;
// one "-" after a digit. Number: the text reduced to "#", "*", "+" and digits; a number when at
// least 2 long or a single digit.
bool IsDialString(const QString& Text, QString* Number = nullptr);

// The meaning of the search box's text with the data of its chosen entry (empty: none): "M..." an
// e-mail, "T..." a number (the text's dialling characters before the entry's suffix or name: the
// number as dialled, blanks kept), "U..." a user, else a number when the
// text is one (EnteredPhone the number), else a search. EnteredPhone is cleared first.
TQuickAction QuickActionFor(const QString& ItemData, const QString& Text, QString& EnteredPhone);

// The dial edit's text with only " ", "#", "(", ")", "*", "+", "-" and digits kept.
QString KeepDialCharacters(const QString& Text);
bool HasDigit(const QString& Text);

// The person a history entry is attributed to, as the entry reads it.
struct THistoryPerson {
    QString RecordID;
    QString DisplayText;
    // The person's source ordinal (the entry's icon is one less).
    int Source = 0;
    bool Agent = false;
    // A phone-book person and whether its book analyses numbers.
    bool Phonebook = false;
    bool AnalyseNumbers = true;
    // The field is one of the person's secret fields.
    bool FieldSecret = false;
};

// One entry of the search box's history.
struct TDialHistoryItem {
    QString Text;
    // "M" (a mail field), "U" (an agent or the user id) or "T", then ":" and the record id when
    // there is one; empty for a plain number.
    QString Data;
    int Icon = -1;
    bool AnalyseNumber = true;
    bool operator==(const TDialHistoryItem&) const = default;
};

// The entry a dialled number or used address makes. Without a person a plain number. With one:
// none for a secret field or the personal voice mail; the text gets " [W]", " [M]", " [H]",
// " [E]", " [P]", " [S]" or " [F]" for the phone, mobile, home, exchange, pager, secretary and fax
// fields, then " (" + the person's display text + ")".
std::optional<TDialHistoryItem> DialHistoryItem(const QString& Text, int FieldId, bool FieldIsMail,
                                                const THistoryPerson* Person);
