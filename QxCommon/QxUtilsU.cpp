/*
 * Gathers free-standing helpers for text, numbers, list sorting, program launch and file names,
 * with a character set that the filtering and escaping routines test against. The cutting routines
 * consume their text from the front: each call returns the next part and leaves the rest in the
 * caller's variable, so repeated calls walk through a separated list. Text taken by an
 * escape-aware cut still holds its escapes until UnescapeChars removes them. No routine keeps
 * state between calls; results travel through return values and reference parameters. Sorting
 * enters through SortStringList, which hands ranges to a merge sort that leaves short ones to an
 * insertion sort.
 */
#include "QxCommon/QxUtilsU.h"

#include "QxCommon/CodePagesU.h"
#include "QxCommon/SysUtilsU.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QProcess>

// ---------------------------------------------------------------------------------------------
// TCharSet

TCharSet::TCharSet(std::initializer_list<char16_t> Chars)
{
    for (char16_t c : Chars)
        Include(c);
}

TCharSet TCharSet::Range(int First, int Last)
{
    TCharSet s;
    for (int c = First; c <= Last; ++c)
        s.Include(c);
    return s;
}

TCharSet& TCharSet::Include(int Code)
{
    // The set holds codes 0 to 255 only. Anything else is ignored without an error, so a wider
    // character put into a set never becomes a member.
    if (Code >= 0 && Code <= 255)
        FBits.set(std::size_t(Code));
    return *this;
}

TCharSet& TCharSet::Exclude(int Code)
{
    if (Code >= 0 && Code <= 255)
        FBits.reset(std::size_t(Code));
    return *this;
}

TCharSet TCharSet::operator+(const TCharSet& Other) const
{
    TCharSet s;
    s.FBits = FBits | Other.FBits;
    return s;
}

// ---------------------------------------------------------------------------------------------
// Texts

namespace {

// Case changes one code unit at a time, so positions before and after stay comparable.
QString ChangeCase(const QString& Text, int CaseMode)
{
    if (CaseMode != 1 && CaseMode != 2)
        return Text;
    // The length must stay the same here, because FilterCharsBySet uses one index for both the
    // changed and the original text.
    QString r = Text;
    for (QChar& c : r)
        c = CaseMode == 1 ? c.toUpper() : c.toLower();
    return r;
}

// Cuts Text at index Sep (0-based; -1 for none): returns the part before it, Text keeps the rest
// after it.
QString CutAt(QString& Text, qsizetype Sep)
{
    if (Sep < 0) {
        QString all = Text;
        Text.clear();
        return all;
    }
    QString head = Text.left(Sep);
    Text.remove(0, Sep + 1);
    return head;
}

} // namespace

QString CutAtSeparatorFound(QString& Text, const QString& Separator, bool& Found)
{
    // An empty separator counts as not found. Searching for it would match at position 0 and cut
    // nothing off, so a caller looping until the text is empty would never finish.
    const qsizetype at = Separator.isEmpty() ? -1 : Text.indexOf(Separator);
    // Found tells "a" from "a;": both return "a" and leave the text empty, but only the second had
    // a separator, meaning an empty last part follows.
    Found = at >= 0;
    if (!Found) {
        QString all = Text;
        Text.clear();
        return all;
    }
    QString head = Text.left(at);
    Text.remove(0, at + Separator.size());
    return head;
}

QString CutAtSeparator(QString& Text, const QString& Separator)
{
    bool found = false;
    return CutAtSeparatorFound(Text, Separator, found);
}

QString CutAtChar(QString& Text, QChar Separator, QChar Escape)
{
    const qsizetype n = Text.size();
    qsizetype i = 0;
    while (i < n) {
        if (Text[i] == Separator)
            return CutAt(Text, i);
        i += Text[i] == Escape ? 2 : 1;
    }
    return CutAt(Text, -1);
}

QString CutAtCharOutsideQuotes(QString& Text, QChar Separator, QChar Escape, const QString& Openers,
                               const QString& Closers)
{
    const qsizetype n = Text.size();
    qsizetype quote = 0; // 0 outside quotes, else k: inside the quote opened by Openers[k - 1]
    qsizetype i = 0;
    while (i < n) {
        const QChar c = Text[i];
        // Tested before the escape and the quotes, so a separator outside quotes cuts even if it
        // is also the escape or an opener.
        if (quote == 0 && c == Separator)
            return CutAt(Text, i);
        // Escapes count inside quotes too, so an escaped closer does not end the quote.
        if (c == Escape) {
            i += 2;
            continue;
        }
        if (quote == 0) {
            // The opener at index k - 1 pairs with the closer at the same index, and other quote
            // characters inside are plain text. indexOf gives -1 for no opener, which becomes 0,
            // still outside. With the double quote as opener and closer, "a;b";c is cut at the
            // second semicolon. A quote left open hides all later separators, so the whole text is
            // returned.
            quote = Openers.indexOf(c) + 1;
        } else if (quote <= Closers.size() && c == Closers[quote - 1]) {
            quote = 0;
        }
        ++i;
    }
    return CutAt(Text, -1);
}

int TrimTrailingChars(QString& Text, QChar Ch, std::uint16_t MaxCount)
{
    int removed = 0;
    qsizetype end = Text.size();
    // A MaxCount of 0 means no limit. Trimming '0' from "1000" with MaxCount 2 leaves "10" and
    // returns 2.
    while (end > 0 && Text[end - 1] == Ch && (MaxCount == 0 || removed < MaxCount)) {
        --end;
        ++removed;
    }
    Text.truncate(end);
    return removed;
}

QString FilterCharsBySet(const TCharSet& Chars, const QString& Text, int Mode, int CodePage, int CaseMode)
{
    const int page = CodePage == 0 ? AnsiCodePage() : CodePage;
    QString r = ChangeCase(Text, CaseMode);
    // An unknown mode filters nothing, but the case change still applies.
    if (Mode != 0 && Mode != 1)
        return r;
    auto isMember = [&](qsizetype i) {
        // Here the character is tested after the case change. With only 'A' in the set,
        // upper-casing and mode 0, "a" gives "A" on this page but an empty text on others, where
        // the original 'a' is tested.
        if (page == CP_LATIN1)
            return Chars.Contains(r[i]);
        // Other pages test the character as given, before the case change, by its byte there.
        const QChar c = Text[i];
        // A character the page lacks is no member: mode 0 drops it and mode 1 keeps it.
        if (!CharInCodePage(c, page))
            return false;
        const QByteArray b = StringToCodePage(QString(c), page);
        return b.size() == 1 && Chars.ContainsCode(static_cast<unsigned char>(b[0]));
    };
    // Runs backwards so that a removal shifts only characters already tested, which keeps r[i] and
    // Text[i] the same character. Mode 0 keeps the members, mode 1 removes them.
    for (qsizetype i = r.size() - 1; i >= 0; --i)
        if (isMember(i) == (Mode == 1))
            r.remove(i, 1);
    return r;
}

QString FilterCharsByList(const QString& Chars, const QString& Text, int Mode, int CaseMode)
{
    QString r;
    if (Mode == 0 || Mode == 1) {
        r.reserve(Text.size());
        // Membership is decided on the original characters and the case changes afterwards: list
        // "a", text "aB", mode 0 and upper-casing give "A". Mode 0 keeps the listed characters,
        // mode 1 the others.
        for (QChar c : Text)
            if (Chars.contains(c) == (Mode == 0))
                r.append(c);
    } else {
        r = Text;
    }
    return ChangeCase(r, CaseMode);
}

QString EscapeChars(const QString& Text, const TCharSet& Chars, QChar Escape)
{
    TCharSet set = Chars;
    set.Include(Escape.unicode());
    QString r;
    r.reserve(Text.size() + Text.size() / 8);
    for (QChar c : Text) {
        if (set.Contains(c))
            r.append(Escape);
        r.append(c);
    }
    return r;
}

QString UnescapeChars(const QString& Text, QChar Escape)
{
    QString r;
    r.reserve(Text.size());
    const qsizetype n = Text.size();
    for (qsizetype i = 0; i < n; ++i) {
        // Stepping over the escape and copying the next character unseen turns a doubled escape
        // into one. An escape at the very end has nothing to protect and is kept.
        if (Text[i] == Escape && i + 1 < n)
            ++i;
        r.append(Text[i]);
    }
    return r;
}

QString TrimAndUnquote(const QString& Text)
{
    QString r = Trim(Text);
    // Two characters are needed so that a lone quote is not taken for both opener and closer. Only
    // one matching pair is removed, and blanks inside it stay.
    if (r.size() >= 2) {
        const QChar first = r.front();
        if ((first == u'"' || first == u'\'') && r.back() == first)
            return r.mid(1, r.size() - 2);
    }
    return r;
}

QString EnsurePrefix(const QString& Text, const QString& Prefix)
{
    return Text.startsWith(Prefix, Qt::CaseSensitive) ? Text : Prefix + Text;
}

void AppendLabeledValue(QString& Text, const QString& Separator, const QString& Label, const QString& Value)
{
    // An empty value adds neither label nor separator, so optional values can be appended in a row
    // without leaving gaps.
    if (Value.isEmpty())
        return;
    if (!Text.isEmpty())
        Text += Separator;
    Text += Label + Value;
}

QString UniqueNameInList(const QString& Base, const TStringList& List, const QString& SuffixPattern)
{
    if (List.IndexOf(Base) < 0)
        return Base;
    // The pattern must render the number into the name; if every pass gave the same taken name,
    // the loop would not end.
    for (int n = 1;; ++n) {
        const QString name = Base + Format(SuffixPattern, {n});
        if (List.IndexOf(name) < 0)
            return name;
    }
}

int IndexOfString(const QString& Text, const QStringList& Strings, bool IgnoreCase, int Default)
{
    for (int i = 0; i < Strings.size(); ++i)
        if (IgnoreCase ? AnsiSameText(Text, Strings[i]) : AnsiSameStr(Text, Strings[i]))
            return i;
    return Default;
}

QString TNameValueArg::Render() const
{
    switch (FKind) {
    case TKind::Integer:
    case TKind::Int64:
        return QString::number(FInt);
    case TKind::Boolean:
        return FInt ? QStringLiteral("True") : QStringLiteral("False");
    case TKind::Char:
        return QLatin1Char('\'') + FStr + QLatin1Char('\'');
    case TKind::Float:
        return FloatToStr(FFloat, FormatSettings());
    case TKind::String:
        return QLatin1Char('"') + FStr + QLatin1Char('"');
    case TKind::Variant:
        return QLatin1Char('"') + FVariant.toString() + QLatin1Char('"');
    case TKind::Pointer:
        return Format(QStringLiteral("#%p"), {FPtr});
    case TKind::Object:
        // A null object has no class to name; say so instead of failing the log line.
        if (!FPtr)
            return QStringLiteral("[nil]");
        return QLatin1Char('[') + static_cast<const TObject*>(FPtr)->ClassName() + QLatin1Char(']');
    }
    return QStringLiteral("???");
}

QString FormatNameValueArgs(const QList<TNameValueArg>& Args)
{
    QString r;
    bool first = true;
    // Arguments come as name and value in turn. A last name without a value is left out, and a
    // pair whose name is not a string is skipped whole. "Id", 5, "On", true gives Id=5, On=True.
    for (qsizetype i = 0; i + 1 < Args.size(); i += 2) {
        if (Args[i].Kind() != TNameValueArg::TKind::String)
            continue;
        if (!first)
            r += QLatin1String(", ");
        first = false;
        r += Args[i].Text() + QLatin1Char('=') + Args[i + 1].Render();
    }
    return r;
}

void TruncateAtNull(QString& Text)
{
    const qsizetype at = Text.indexOf(QChar(0));
    if (at >= 0)
        Text.truncate(at);
}

QByteArray ToAnsiChecked(const QString& Text, int& FirstLost)
{
    FirstLost = 0;
    for (qsizetype i = 0; i < Text.size(); ++i)
        if (!CharInCodePage(Text[i], CP_ACP)) {
            // Positions are 1-based so that 0 can mean nothing was lost. The search stops at the
            // first such character, but the whole text is converted regardless.
            FirstLost = int(i + 1);
            break;
        }
    return StringToAnsi(Text);
}

QByteArray UnicodeToCodePage(const QString& Text, int CodePage)
{
    if (Text.isEmpty())
        return QByteArray();
    return StringToCodePage(Text, CodePage);
}

int FirstNonLatin1Pos(const QString& Text)
{
    for (qsizetype i = 0; i < Text.size(); ++i)
        if (Text[i].unicode() > 0xff)
            return int(i + 1);
    return 0;
}

bool OccursAfterAt(const QString& Text, const QString& Address)
{
    const qsizetype at = Address.indexOf(QLatin1Char('@'));
    const qsizetype text = Address.indexOf(Text);
    return at >= 0 && text >= 0 && at < text;
}

bool IsFacebookMailAddress(const QString& Address)
{
    return OccursAfterAt(QStringLiteral("facebookmail"), Address);
}

int HexDigitValue(QChar Ch)
{
    const char16_t c = Ch.unicode();
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    return -1;
}

QString StoreAndReturnStr(const QString& Value, QString& Dest)
{
    Dest = Value;
    return Value;
}

QString StoreAndReturnStr(const QString& Value, QString& Dest1, QString& Dest2)
{
    Dest1 = Value;
    Dest2 = Value;
    return Value;
}

int StoreAndReturnInt(int Value, int& Dest)
{
    Dest = Value;
    return Value;
}

double StoreAndReturnFloat(double Value, double& Dest)
{
    Dest = Value;
    return Value;
}

// ---------------------------------------------------------------------------------------------
// Numbers

bool IsDigitValue(QChar Ch, int& Digit)
{
    // Accepts only the ASCII digits; QChar::isDigit would also accept digits of other scripts, for
    // which the subtraction gives no digit value.
    const char16_t c = Ch.unicode();
    if (c < u'0' || c > u'9')
        return false;
    Digit = c - u'0';
    return true;
}

void ScanInteger(const QString& Text, std::int64_t& Value, int& Pos, bool AllowPlus, bool SkipBlanks)
{
    // One more digit is taken only while value * 10 + 9 still fits.
    constexpr std::int64_t Bound = (INT64_MAX - 9) / 10;

    Pos = 1;
    Value = 0;
    const qsizetype n = Text.size();
    if (n == 0)
        return;
    qsizetype i = 0;
    if (SkipBlanks)
        while (i < n && Text[i].isSpace())
            ++i;
    bool negative = false;
    if (i < n && (Text[i] == u'-' || (AllowPlus && Text[i] == u'+'))) {
        negative = Text[i] == u'-';
        ++i;
    }
    const qsizetype digitsStart = i;
    std::int64_t v = 0;
    int digit = 0;
    while (i < n && v <= Bound && IsDigitValue(Text[i], digit)) {
        v = v * 10 + digit;
        ++i;
    }
    Value = negative ? -v : v;
    // Pos is 0 when the whole text was read, otherwise the 1-based position of the first character
    // not taken. "12a" gives Value 12 and Pos 3; a lone "-" gives 0 and Pos 2. Value holds what
    // was read so far, so check Pos before using it.
    Pos = (i >= n && i > digitsStart) ? 0 : int(i + 1);
}

QString FormatDuration(int Style, bool ShowZero, std::int64_t Seconds)
{
    std::int64_t minutes = Seconds / 60;
    const std::int64_t seconds = Seconds % 60;
    const std::int64_t hours = minutes / 60;
    minutes %= 60;

    if (Seconds == 0 && !ShowZero)
        return QString();
    // The style is the least number of fields shown and grows when the time needs more. These two
    // steps must run in this order: 3725 seconds in style 0 goes to 1, then to 2, and gives
    // "01:02:05", while 75 seconds stops at 1 with "01:15".
    if (Style == 0 && (minutes > 0 || hours > 0))
        Style = 1;
    if (Style < 2 && hours > 0)
        ++Style;

    const TFormatArgs args = {hours, minutes, seconds};
    switch (Style) {
    case 0:
        return Format(QStringLiteral("%2:.2d"), args);
    case 1:
        return Format(QStringLiteral("%1:.2d:%.2d"), args);
    case 2:
        return Format(QStringLiteral("%.2d:%.2d:%.2d"), args);
    default:
        return QStringLiteral("Invalid time format");
    }
}

void DivideWithRemainder(int Dividend, int Divisor, int& Quotient, int& Remainder)
{
    // Integer division by zero is undefined in C++ and raises nothing by itself, so it is caught
    // first. The quotient truncates towards zero and the remainder takes the dividend's sign: -7
    // by 2 gives -3 and -1.
    if (Divisor == 0)
        throw Exception(QStringLiteral("Division by zero"));
    Quotient = Dividend / Divisor;
    Remainder = Dividend % Divisor;
}

int ClampValue(int Value, int Min, int Max)
{
    if (Value < Min)
        return Min;
    return Value < Max ? Value : Max;
}

int IncrementWrap(int& Counter, int Base)
{
    if (Base == 0)
        throw Exception(QStringLiteral("Division by zero"));
    const int next = Counter + 1;
    Counter = next % Base;
    // Returns the carry, so counters can be chained: 59 with base 60 becomes 0 and returns 1, to
    // be added to the next higher counter.
    return next / Base;
}

// ---------------------------------------------------------------------------------------------
// Sorting

void InsertionSortRange(TStringList& List, int First, int Last, const TStringListSortCompare& Compare)
{
    for (int i = First + 1; i <= Last; ++i) {
        int j = i;
        // Compare takes list positions, so item i stays where it is while j looks for its place,
        // and one Move then puts it there. Stopping at an equal item keeps equal items in their
        // order.
        while (j > First && Compare(List, i, j - 1) < 0)
            --j;
        if (j < i)
            List.Move(i, j);
    }
}

void MergeSortRange(TStringList& List, int First, int Last, const TStringListSortCompare& Compare)
{
    // Needs at least two items in the range; otherwise the merge below would start beyond Last.
    int mid = (First + Last) / 2;
    if (First < mid) {
        if (mid - First > 16)
            MergeSortRange(List, First, mid, Compare);
        else
            InsertionSortRange(List, First, mid, Compare);
    }
    if (mid + 1 < Last) {
        if (Last - (mid + 1) > 16)
            MergeSortRange(List, mid + 1, Last, Compare);
        else
            InsertionSortRange(List, mid + 1, Last, Compare);
    }
    // In place: a right item passes only a strictly greater left item, so equal items keep
    // their order.
    int j = mid + 1;
    for (int p = First; p <= mid; ++p) {
        if (Compare(List, p, j) > 0) {
            // Moving the right item to p pushes the rest of the left run one place up, hence mid
            // grows along with j. For 3,5 and 1,4: 1 moves before 3, giving 1,3,5,4; 3 stays; 4
            // moves before 5. That was the last right item, so what is left is already in order.
            List.Move(j, p);
            if (j == Last)
                break;
            ++j;
            ++mid;
        }
    }
}

void SortStringList(TStringList& List, const TStringListSortCompare& Compare)
{
    if (List.Count() >= 2)
        MergeSortRange(List, 0, List.Count() - 1, Compare);
}

// ---------------------------------------------------------------------------------------------
// Programs and files

bool LaunchProgram(const QString& Params, const QString& ProgramPath)
{
    const QString program = TrimAndUnquote(ProgramPath);
    const QString params = TrimAndUnquote(Params);
    if (program.isEmpty())
        return false;
    QStringList args;
    // The parameter text is passed as one single argument and is not split at blanks.
    if (!params.isEmpty())
        args << params;
    // The program runs on its own: true means it was started and says nothing about how it ends.
    return QProcess::startDetached(program, args);
}

std::int64_t FileSizeOf(const QString& Path)
{
    const QFileInfo info(Path);
    const QString pattern = info.fileName();
    if (pattern.contains(u'*') || pattern.contains(u'?')) {
        // With a wildcard in the name, the first match found is measured; -1 means there is none,
        // and a folder counts as 0.
        QDirIterator it(info.path(), {pattern}, QDir::AllEntries | QDir::Hidden | QDir::System);
        if (!it.hasNext())
            return -1;
        it.next();
        const QFileInfo found = it.fileInfo();
        return found.isDir() ? 0 : found.size();
    }
    // exists() follows links and is false for one whose target is gone, so the second test keeps
    // such a link from being reported as missing.
    if (!info.exists() && !info.isSymLink())
        return -1;
    return info.isDir() ? 0 : info.size();
}

QString SanitizeFileName(const QString& Name, const QString& Ext)
{
    // Leaves room for the dot and the extension, so the result has at most 260 characters: with
    // "txt" the name is cut to 256, plus 4. The cut comes before the filtering, so dropped
    // characters are not made up for by later ones.
    const qsizetype limit = Ext.isEmpty() ? 260 : 259 - Ext.size();
    const QString head = Name.left(qMax<qsizetype>(limit, 0));
    QString r;
    r.reserve(head.size() + Ext.size() + 1);
    for (QChar c : head) {
        const char16_t u = c.unicode();
        // Control characters, separators, wildcards and the characters no file name may hold.
        if (u < 32 || u == u'"' || u == u'*' || u == u'/' || u == u':' || u == u'<' || u == u'>' ||
            u == u'?' || u == u'\\' || u == u'|')
            continue;
        r.append(c);
    }
    if (!Ext.isEmpty())
        r += QLatin1Char('.') + Ext;
    return r;
}
