#pragma once
// The pop request of the browser-based agent and the contact data it carries.
//
// A pop request is a list of "name=value" items separated by ";" and by nothing else. Its data
// chunks carry pieces of a Base64 text; decoded (one character per byte), that text is the
// contact data: "key=value" items separated by ";", where an item that starts with "*" runs to
// the matching closing "*" and may hold ";" ("**" inside stands for one "*").

#include <QList>
#include <QString>
#include <QStringList>

struct TPopItem {
    QString Name;  // empty for an item without "="
    QString Value; // the whole item when it has no "="
    bool HasName = false;
};

// Splits at every ";": blanks and line breaks belong to the items.
QList<TPopItem> SplitPopItems(const QString& Text);

// A request's text as a log line holds it: up to PopLogTextMax characters, a longer one cut there
// and followed by its length ("... (N characters)"). The log view keeps hundreds of lines; a
// program that runs all day must not keep megabytes in each.
inline constexpr qsizetype PopLogTextMax = 500;
QString PopLogText(const QString& Text);
// Whether an item has that name, ignoring case (FindPopItem without copying the items).
bool HasPopItem(QStringView Text, QStringView Name);
// The first item with that name, ignoring case; nullptr when there is none.
const TPopItem* FindPopItem(const QList<TPopItem>& Items, const QString& Name);

// Base64 (standard alphabet) to one character per decoded byte. Never fails: characters outside
// the alphabet are skipped.
QString DecodePopData(const QString& Base64);

// The items of the contact data, quotes removed, in list order.
QStringList SplitContactData(const QString& Text);
// The value of the first "key=value" item whose key matches Key ignoring case.
bool FindContactValue(const QStringList& Items, const QString& Key, QString& Value);

// The four keys every contact data must hold.
inline constexpr const char* PopRequiredKeys[] = {"vistrelHash", "createTime", "contactId", "popEvent"};

// MD5 as 32 lower-case hex digits of createTime "::" contactId "::" salt, taken as ISO-8859-1
// ("?" for a character outside it).
QString PopDigest(const QString& CreateTime, const QString& ContactId, const QString& Salt);
// Exact comparison that takes as long for every pair of texts of the same length.
bool SameDigest(const QString& A, const QString& B);
