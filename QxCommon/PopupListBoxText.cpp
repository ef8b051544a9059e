/*
 * Scans strings once from left to right to cut, escape, unquote and split them; nothing is
 * remembered between calls. CutText and CutAtUnescaped take the piece they return out of the
 * caller's Text, so repeated calls walk through it. EscapeText and UnescapeText undo each other
 * when given the same escape character. The quoted-list routines flip a flag at each quote
 * character, and SetQuotedDelimitedText cuts at the offsets from QuotedDelimiterPositions, so
 * parts and offsets agree.
 */
#include "QxCommon/PopupListBoxText.h"

#include "QxCommon/ClassesU.h"

QString CutText(QString& Text, const QString& Separator)
{
    // An empty Separator counts as not found: indexOf would report 0 for it, and a caller's loop
    // would get empty parts without Text ever shrinking.
    const int P = Separator.isEmpty() ? -1 : Text.indexOf(Separator);
    if (P < 0) {
        QString Result = Text;
        Text.clear();
        return Result;
    }
    QString Result = Text.left(P);
    Text = Text.mid(P + Separator.size());
    return Result;
}

QString CutAtUnescaped(QString& Text, QChar Separator, QChar EscapeChar)
{
    for (int I = 0; I < Text.size(); ++I) {
        // Steps over the escaped character too: "a\;b;c" cut at ';' returns "a\;b" and leaves "c".
        // When both characters are the same the skip is off, as otherwise nothing would ever
        // separate.
        if (Text[I] == EscapeChar && Separator != EscapeChar) {
            ++I;
            continue;
        }
        if (Text[I] == Separator) {
            QString Result = Text.left(I);
            Text = Text.mid(I + 1);
            return Result;
        }
    }
    QString Result = Text;
    Text.clear();
    return Result;
}

QString EscapeText(const QString& Text, const QString& Chars, QChar EscapeChar)
{
    auto InSet = [&](QChar C) {
        // Only the low byte counts, so with ';' (59) in Chars the character U+013B (315, 315 % 256
        // = 59) is escaped as well.
        const int Code = C.unicode() % 256;
        if (Code == EscapeChar.unicode() % 256)
            return true;
        for (QChar S : Chars)
            if (Code == S.unicode() % 256)
                return true;
        return false;
    };
    QString Result;
    Result.reserve(Text.size() + 4);
    for (QChar C : Text) {
        if (InSet(C))
            Result += EscapeChar;
        Result += C;
    }
    return Result;
}

QString UnescapeText(const QString& Text, QChar EscapeChar)
{
    QString Result;
    Result.reserve(Text.size());
    for (int I = 0; I < Text.size(); ++I) {
        if (Text[I] == EscapeChar && I + 1 < Text.size())
            ++I;
        Result += Text[I];
    }
    return Result;
}

QString UnquoteUnescape(const QString& Text, QChar EscapeChar, const QString& QuoteChars)
{
    QString Result;
    QChar Open;
    bool InQuote = false;
    for (int I = 0; I < Text.size(); ++I) {
        const QChar C = Text[I];
        if (InQuote) {
            // Only the quote character that opened the section closes it, and EscapeChar is
            // ordinary text inside. A section left open runs to the end.
            if (C == Open) {
                if (I + 1 < Text.size() && Text[I + 1] == Open) {
                    Result += C;
                    ++I;
                } else {
                    InQuote = false;
                }
            } else {
                Result += C;
            }
        } else if (C == EscapeChar) {
            if (I + 1 < Text.size())
                Result += Text[++I];
        } else if (QuoteChars.contains(C)) {
            InQuote = true;
            Open = C;
        } else {
            Result += C;
        }
    }
    return Result;
}

QString UpCaseFirstChar(const QString& Text)
{
    QString Result = Text;
    // Only a to z are raised; an accented first letter stays as it is.
    if (!Result.isEmpty() && Result[0] >= u'a' && Result[0] <= u'z')
        Result[0] = Result[0].toUpper();
    return Result;
}

namespace {

bool HasDelimiterOutsideQuotes(const QString& S, QChar Delim, QChar Quote)
{
    bool InQuote = false;
    for (QChar C : S) {
        if (C == Quote)
            InQuote = !InQuote;
        else if (C == Delim && !InQuote)
            return true;
    }
    return false;
}

} // namespace

QString QuotedDelimitedText(const TStringList& List)
{
    QString Result;
    const QChar Delim = List.Delimiter();
    const QChar Quote = List.QuoteChar();
    for (int I = 0; I < List.Count(); ++I) {
        if (I > 0)
            Result += Delim;
        const QString S = List.Strings(I);
        // With ';' and '"', the strings a and b;c give a;"b;c". A string that already reads "b;c"
        // with its quotes is not wrapped again.
        if (HasDelimiterOutsideQuotes(S, Delim, Quote))
            Result += Quote + S + Quote;
        else
            Result += S;
    }
    return Result;
}

QList<int> QuotedDelimiterPositions(const QString& Text, QChar Delimiter, QChar Quote)
{
    QList<int> Starts{0};
    bool InQuote = false;
    for (int I = 0; I < Text.size(); ++I) {
        if (Text[I] == Quote)
            InQuote = !InQuote;
        else if (Text[I] == Delimiter && !InQuote)
            Starts.append(I + 1);
    }
    // The end counts as if a delimiter followed it, so each part ends one before the next start:
    // "a;b" gives 0, 2, 4.
    Starts.append(Text.size() + 1);
    return Starts;
}

void SetQuotedDelimitedText(TStringList& List, const QString& Text, bool DoTrim, bool SkipEmpty)
{
    List.Clear();
    // Without this return the offsets 0 and 1 would add one empty part.
    if (Text.isEmpty())
        return;
    const QList<int> Starts = QuotedDelimiterPositions(Text, List.Delimiter(), List.QuoteChar());
    for (int K = 0; K + 1 < Starts.size(); ++K) {
        QString Part = Text.mid(Starts[K], Starts[K + 1] - 1 - Starts[K]);
        // Trimming comes before the empty test, so with both flags set a part of blanks is skipped
        // too.
        if (DoTrim)
            Part = Part.trimmed();
        if (Part.isEmpty() && SkipEmpty)
            continue;
        List.Add(Part);
    }
}
