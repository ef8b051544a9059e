#pragma once
// Free routines the whole program calls: cutting, filtering, escaping and quoting texts, look-ups
// in string arrays, name=value rendering for log lines, integer scanning, durations, the stable
// string-list sort, starting programs, file names and sizes. They keep no state. Positions are
// 1-based, as the callers count them.

#include "QxCommon/ClassesU.h"
#include "QxCommon/SystemU.h"

#include <QByteArray>
#include <QChar>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <bitset>
#include <cstdint>
#include <cstddef>
#include <initializer_list>
#include <type_traits>

// ---------------------------------------------------------------------------------------------
// Character sets: bit n stands for character code n; a code above 255 is never a member.

class TCharSet {
public:
    TCharSet() = default;
    TCharSet(std::initializer_list<char16_t> Chars);

    // Every code from First to Last (inclusive) as a set.
    static TCharSet Range(int First, int Last);

    bool Contains(QChar Ch) const { return ContainsCode(Ch.unicode()); }
    bool ContainsCode(int Code) const { return Code >= 0 && Code <= 255 && FBits.test(std::size_t(Code)); }
    TCharSet& Include(int Code);
    TCharSet& Exclude(int Code);
    TCharSet operator+(const TCharSet& Other) const;

private:
    std::bitset<256> FBits;
};

// ---------------------------------------------------------------------------------------------
// Texts

// The part of Text before the first Separator; Text keeps what follows it. Without one (or
// with an empty Separator) the whole Text is returned and Text becomes empty.
QString CutAtSeparator(QString& Text, const QString& Separator);
QString CutAtSeparatorFound(QString& Text, const QString& Separator, bool& Found);

// The part before the first Separator not preceded by Escape; Text keeps the rest after that
// separator. Escape characters stay in both parts. A Separator equal to Escape always separates.
QString CutAtChar(QString& Text, QChar Separator, QChar Escape);

// As CutAtChar, but a separator inside quotes does not count. Quote k is opened by the k-th
// character of Openers and closed only by the k-th character of Closers.
QString CutAtCharOutsideQuotes(QString& Text, QChar Separator, QChar Escape, const QString& Openers,
                               const QString& Closers);

// Removes trailing Ch from Text, at most MaxCount of them (0: no limit); returns how many.
int TrimTrailingChars(QString& Text, QChar Ch, std::uint16_t MaxCount);

// Text, upper-cased (CaseMode 1) or lower-cased (CaseMode 2), with the members of Chars kept
// (Mode 0) or removed (Mode 1); any other Mode removes nothing. CodePage 0 stands for the system
// ANSI code page. With 28591 a character is a member when its code is in the set; with any other
// code page when it converts to that page and back unchanged and its byte is in the set.
QString FilterCharsBySet(const TCharSet& Chars, const QString& Text, int Mode, int CodePage, int CaseMode);

// Text with the characters that occur in Chars kept (Mode 0) or removed (Mode 1), then upper-
// or lower-cased by CaseMode. Any other Mode filters nothing.
QString FilterCharsByList(const QString& Chars, const QString& Text, int Mode, int CaseMode);

// Text with each character of Chars, and each Escape, preceded by Escape. Characters above
// U+00FF are never escaped.
QString EscapeChars(const QString& Text, const TCharSet& Chars, QChar Escape);
// The reverse: each Escape is dropped and the character after it taken as it is. A lone Escape
// at the very end is kept, so nothing of the text is lost.
QString UnescapeChars(const QString& Text, QChar Escape);

// Text trimmed of blanks and control characters; then one pair of equal quotes (" or ')
// around a text of at least 2 characters is removed.
QString TrimAndUnquote(const QString& Text);

// Text when it already starts with Prefix (case-sensitive), else Prefix + Text.
QString EnsurePrefix(const QString& Text, const QString& Prefix);

// Nothing for an empty Value; else appends Label + Value, after Separator when Text was not empty.
void AppendLabeledValue(QString& Text, const QString& Separator, const QString& Label, const QString& Value);

// Base when List does not hold it (by the list's own look-up); else Base followed by
// Format(SuffixPattern, [n]) for the first n = 1, 2, ... that the list does not hold.
QString UniqueNameInList(const QString& Base, const TStringList& List, const QString& SuffixPattern);

// 0-based index of the first element equal to Text (locale comparison, case-insensitive with
// IgnoreCase), else Default.
int IndexOfString(const QString& Text, const QStringList& Strings, bool IgnoreCase, int Default);

// One value of FormatNameValueArgs: an integer, a truth value, a character, a floating-point
// number, a text, a variant, a pointer or an object.
class TNameValueArg {
public:
    enum class TKind { Integer, Int64, Boolean, Char, Float, String, Variant, Pointer, Object };

    TNameValueArg(int V) : FKind(TKind::Integer), FInt(V) {}
    TNameValueArg(long V) : FKind(TKind::Int64), FInt(V) {}
    TNameValueArg(long long V) : FKind(TKind::Int64), FInt(V) {}
    TNameValueArg(unsigned V) : FKind(TKind::Int64), FInt(V) {}
    TNameValueArg(unsigned long V) : FKind(TKind::Int64), FInt(std::int64_t(V)) {}
    TNameValueArg(unsigned long long V) : FKind(TKind::Int64), FInt(std::int64_t(V)) {}
    TNameValueArg(bool V) : FKind(TKind::Boolean), FInt(V ? 1 : 0) {}
    TNameValueArg(QChar V) : FKind(TKind::Char), FStr(V) {}
    TNameValueArg(char V) : FKind(TKind::Char), FStr(QChar::fromLatin1(V)) {}
    TNameValueArg(double V) : FKind(TKind::Float), FFloat(V) {}
    TNameValueArg(const QString& V) : FKind(TKind::String), FStr(V) {}
    TNameValueArg(const char* V) : FKind(TKind::String), FStr(QString::fromUtf8(V)) {}
    TNameValueArg(const QVariant& V) : FKind(TKind::Variant), FVariant(V) {}
    TNameValueArg(const void* V) : FKind(TKind::Pointer), FPtr(V) {}
    TNameValueArg(std::nullptr_t) : FKind(TKind::Pointer) {}
    TNameValueArg(const TObject* V) : FKind(TKind::Object), FPtr(V) {}
    TNameValueArg(TObject* V) : FKind(TKind::Object), FPtr(V) {}
    template <typename T>
        requires std::is_base_of_v<TObject, T>
    TNameValueArg(const T* V) : FKind(TKind::Object), FPtr(static_cast<const TObject*>(V))
    {
    }

    TKind Kind() const { return FKind; }
    // The value as the log line shows it (texts in double quotes, characters in single quotes).
    QString Render() const;
    // The text of a String argument (the name of a pair).
    const QString& Text() const { return FStr; }

private:
    TKind FKind;
    std::int64_t FInt = 0;
    double FFloat = 0;
    QString FStr;
    QVariant FVariant;
    const void* FPtr = nullptr;
};

// Args read as pairs (name, value), rendered "name=value" and joined by ", ". A pair whose name
// is not a text is skipped; an odd last element is ignored. A null object renders as "[nil]".
QString FormatNameValueArgs(const QList<TNameValueArg>& Args);

// Cuts Text before its first NUL character.
void TruncateAtNull(QString& Text);

// Text in the system ANSI code page; FirstLost is the 1-based position of the first character
// that does not come back unchanged, 0 when all do.
QByteArray ToAnsiChecked(const QString& Text, int& FirstLost);

// Text as bytes of CodePage (0: the system ANSI code page); characters the page lacks become
// its default character.
QByteArray UnicodeToCodePage(const QString& Text, int CodePage);

// 1-based position of the first character above U+00FF, 0 when there is none.
int FirstNonLatin1Pos(const QString& Text);

// Whether Address holds an "@" and Text, the first "@" coming before the first Text: the test of
// a mail address at a domain ("a@facebookmail.com" yes, "facebookmail@facebookmail.com" no).
bool OccursAfterAt(const QString& Text, const QString& Address);
// OccursAfterAt of "facebookmail": a mail sent through Facebook.
bool IsFacebookMailAddress(const QString& Address);

// 0..15 for a hexadecimal digit of either case, -1 for any other character.
int HexDigitValue(QChar Ch);

// Store Value into Dest and return it: an assignment usable inside a condition.
QString StoreAndReturnStr(const QString& Value, QString& Dest);
QString StoreAndReturnStr(const QString& Value, QString& Dest1, QString& Dest2);
int StoreAndReturnInt(int Value, int& Dest);
double StoreAndReturnFloat(double Value, double& Dest);

// ---------------------------------------------------------------------------------------------
// Numbers

// Reads a signed decimal integer at the start of Text: blanks first with SkipBlanks, then "-"
// or (with AllowPlus) "+", then digits while the value cannot overflow with one more. Pos is 0
// when the whole text was taken with at least one digit, else the 1-based position of the first
// character not taken.
void ScanInteger(const QString& Text, std::int64_t& Value, int& Pos, bool AllowPlus, bool SkipBlanks);

// True for "0".."9", with Digit its value.
bool IsDigitValue(QChar Ch, int& Digit);

// Seconds as "ss" (style 0), "mm:ss" (1) or "hh:mm:ss" (2), two digits each; the style is
// raised to show minutes and hours when there are any, and hours do not wrap at 24. Zero seconds
// give the empty text unless ShowZero; a style above 2 gives "Invalid time format".
QString FormatDuration(int Style, bool ShowZero, std::int64_t Seconds);

// Division truncating toward zero; the remainder has the dividend's sign.
void DivideWithRemainder(int Dividend, int Divisor, int& Quotient, int& Remainder);

// Min when Value < Min, else the smaller of Value and Max.
int ClampValue(int Value, int Min, int Max);

// Counter := (Counter + 1) mod Base; returns (Counter + 1) div Base, 1 when it wrapped.
int IncrementWrap(int& Counter, int Base);

// ---------------------------------------------------------------------------------------------
// Sorting

// Stable sort of the whole list by Compare; items move with the list's own Move, so each text
// keeps its object. Runs of up to 17 items are sorted by insertion, longer ones merged in place.
void SortStringList(TStringList& List, const TStringListSortCompare& Compare);
void MergeSortRange(TStringList& List, int First, int Last, const TStringListSortCompare& Compare);
void InsertionSortRange(TStringList& List, int First, int Last, const TStringListSortCompare& Compare);

// ---------------------------------------------------------------------------------------------
// Programs and files

// Starts ProgramPath with Params as its one argument (none when Params is empty), both first
// trimmed and unquoted. No shell and no command line is involved, so a parameter taken from
// outside input stays one argument. Returns whether the process started.
bool LaunchProgram(const QString& Params, const QString& ProgramPath);

// Size in bytes of the first directory entry matching Path (wildcards * and ? in the last
// component); -1 when none matches.
std::int64_t FileSizeOf(const QString& Path);

// The first 260 characters of Name (259 − length(Ext) with an extension) less every character
// that is not valid in a file name, then "." + Ext when Ext is not empty.
QString SanitizeFileName(const QString& Name, const QString& Ext);
