#pragma once
// The text routines the popup list, the auto-complete edit and the string history share:
// escaping, cutting and quoted delimited lists. No widgets: the stored forms of histories are
// built on them.

#include <QChar>
#include <QString>

class TStringList;

// The part of Text before the first Separator; Text keeps what follows it. Without one the whole
// Text is returned and Text becomes empty.
QString CutText(QString& Text, const QString& Separator);
// As CutText for one character, but a character after EscapeChar never separates. Escapes stay
// in both parts.
QString CutAtUnescaped(QString& Text, QChar Separator, QChar EscapeChar);
// EscapeChar before every character whose code modulo 256 is the code of one of Chars or of
// EscapeChar: the stored forms written so far decide membership that way, and reading handles
// any escaped character, so the round trip holds.
QString EscapeText(const QString& Text, const QString& Chars, QChar EscapeChar);
// Each EscapeChar dropped and the character after it taken literally; a lone one at the end is
// kept, so nothing is lost.
QString UnescapeText(const QString& Text, QChar EscapeChar);
// Quote sections copied literally without their quotes (two equal quotes in a row give one),
// escapes dropped.
QString UnquoteUnescape(const QString& Text, QChar EscapeChar, const QString& QuoteChars);
QString UpCaseFirstChar(const QString& Text);
// The strings joined with the list's delimiter; one that holds the delimiter outside the list's
// quote character is wrapped in quotes.
QString QuotedDelimitedText(const TStringList& List);
// Splits Text at the list's delimiter outside quote characters (the quotes stay in the parts).
// A non-empty Text always yields its last part (unless it is empty and SkipEmpty).
void SetQuotedDelimitedText(TStringList& List, const QString& Text, bool DoTrim, bool SkipEmpty);
// The start offsets of the parts SetQuotedDelimitedText would cut (before trimming), with the
// text length appended: the real positions the caret is matched against.
QList<int> QuotedDelimiterPositions(const QString& Text, QChar Delimiter, QChar Quote);
