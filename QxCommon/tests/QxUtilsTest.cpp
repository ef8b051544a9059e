/*
 * Checks text, number, sorting, file and program-launch helpers against fixed inputs and exact
 * expected results. Many cases sit in tables of rows; a loop runs the helper on a row's input, and
 * SCOPED_TRACE adds the row's name to a failure message. Helpers that cut or trim change their
 * argument in place, so those tests compare both the returned value and what is left in the
 * variable. The small TObject classes serve as values to print or as markers that must travel with
 * sorted strings. The file tests work inside a temporary folder, and the launch test polls for a
 * file written by the started script.
 */
#include "QxCommon/QxUtilsU.h"

#include "QxCommon/SysUtilsU.h"
#include "testsupport/TestSupport.h"

#include <QFile>

#include <gtest/gtest.h>

// This file's own names, apart from those of the test files compiled with it.
namespace QxUtilsTestFile {

namespace {

// A row shared by the cutting tests and the unquoting test; the latter leaves the last field empty
// and does not compare it.
struct CutRow {
    const char* name;
    QString text;
    // Expected return value: the part before the separator, or the unquoted text in
    // TrimAndUnquote.
    QString head;
    // Expected content of the input variable after the call, with the separator itself gone.
    QString rest;
};

} // namespace

// The helper returns the part before the first separator and shortens its argument to the part
// after it. When there is no separator, the whole text is returned and the argument becomes empty.
TEST(QxUtilsText, CutAtSeparator)
{
    const CutRow rows[] = {
        {"first of several", QStringLiteral("a,b,c"), QStringLiteral("a"), QStringLiteral("b,c")},
        {"none", QStringLiteral("abc"), QStringLiteral("abc"), QString()},
        {"leading", QStringLiteral(",x"), QString(), QStringLiteral("x")},
        {"trailing", QStringLiteral("x,"), QStringLiteral("x"), QString()},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        // The rows are const and the call modifies its argument, so it works on a copy.
        QString t = r.text;
        bool found = false;
        EXPECT_EQ(CutAtSeparatorFound(t, QStringLiteral(","), found), r.head);
        EXPECT_EQ(t, r.rest);
        // The flag is what tells "abc" from "x,": both leave an empty rest, but only the second
        // contained a separator.
        EXPECT_EQ(found, r.text.contains(u','));
    }
    QString t = QStringLiteral("one<->two<->three");
    // A separator of several characters is matched and removed as a unit, and only its first
    // occurrence cuts: "two<->three" keeps the second one.
    EXPECT_EQ(CutAtSeparator(t, QStringLiteral("<->")), QLatin1String("one"));
    EXPECT_EQ(t, QLatin1String("two<->three"));
    t = QStringLiteral("abc");
    // An empty separator counts as not found, so the whole text is returned and the variable is
    // emptied.
    EXPECT_EQ(CutAtSeparator(t, QString()), QLatin1String("abc"));
    EXPECT_TRUE(t.isEmpty());
}

// An escaped separator does not cut, and the escape characters stay in the returned head; removing
// them is a separate step. In "escaped escape" the text is a\\,b: the first backslash escapes the
// second, so the comma is free to separate.
TEST(QxUtilsText, CutAtCharHonoursTheEscape)
{
    const CutRow rows[] = {
        {"escaped separator", QStringLiteral("a\\,b,c"), QStringLiteral("a\\,b"), QStringLiteral("c")},
        {"trailing escape", QStringLiteral("abc\\"), QStringLiteral("abc\\"), QString()},
        {"escaped escape", QStringLiteral("a\\\\,b"), QStringLiteral("a\\\\"), QStringLiteral("b")},
        {"no separator", QStringLiteral("abc"), QStringLiteral("abc"), QString()},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        QString t = r.text;
        EXPECT_EQ(CutAtChar(t, u',', u'\\'), r.head);
        EXPECT_EQ(t, r.rest);
    }
    // A separator that is also the escape always separates.
    QString t = QStringLiteral("a;b");
    EXPECT_EQ(CutAtChar(t, u';', u';'), QLatin1String("a"));
    EXPECT_EQ(t, QLatin1String("b"));
}

// Separators between an opening and a closing quote are passed over, and the quotes stay in the
// head. An escaped quote does not end the quoted part, and an unclosed quote runs to the end of
// the text, so "a;b without its closing quote is returned whole.
TEST(QxUtilsText, CutAtCharOutsideQuotesSkipsQuotedSeparators)
{
    const QString q = QStringLiteral("\"");
    const CutRow rows[] = {
        {"quoted part kept whole", QStringLiteral("\"a;b\" c;d"), QStringLiteral("\"a;b\" c"), QStringLiteral("d")},
        {"escaped quote inside", QStringLiteral("\"a\\\";b\";c"), QStringLiteral("\"a\\\";b\""), QStringLiteral("c")},
        {"unclosed quote", QStringLiteral("\"a;b"), QStringLiteral("\"a;b"), QString()},
        {"plain", QStringLiteral("x;y;z"), QStringLiteral("x"), QStringLiteral("y;z")},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        QString t = r.text;
        EXPECT_EQ(CutAtCharOutsideQuotes(t, u';', u'\\', q, q), r.head);
        EXPECT_EQ(t, r.rest);
    }
    // With different openers and closers only the matching closer ends a quote.
    QString t = QStringLiteral("(a;]b);c");
    // Openers and closers pair up by their index in the two strings: "(" goes with ")" and "["
    // with "]". The "]" inside the round brackets therefore closes nothing, and the first ";"
    // stays quoted.
    EXPECT_EQ(CutAtCharOutsideQuotes(t, u';', u'\\', QStringLiteral("(["), QStringLiteral(")]")),
              QLatin1String("(a;]b)"));
    EXPECT_EQ(t, QLatin1String("c"));
    // The mail-address use: the first "<" outside quotes.
    t = QStringLiteral("\"Doe <x>\" <doe@example.com>");
    EXPECT_EQ(CutAtCharOutsideQuotes(t, u'<', u'\\', q, q), QLatin1String("\"Doe <x>\" "));
    EXPECT_EQ(t, QLatin1String("doe@example.com>"));
}

// The last argument limits how many characters are removed, with 0 meaning no limit; the return
// value is the number removed. "abc000" with a limit of 2 keeps one zero.
TEST(QxUtilsText, TrimTrailingCharsHonoursMaxCount)
{
    QString t = QStringLiteral("abc000");
    EXPECT_EQ(TrimTrailingChars(t, u'0', 2), 2);
    EXPECT_EQ(t, QLatin1String("abc0"));
    t = QStringLiteral("abc000");
    EXPECT_EQ(TrimTrailingChars(t, u'0', 0), 3);
    EXPECT_EQ(t, QLatin1String("abc"));
    t = QStringLiteral("000");
    EXPECT_EQ(TrimTrailingChars(t, u'0', 0), 3);
    EXPECT_TRUE(t.isEmpty());
}

// The third argument selects the filter: 0 keeps members of the set, 1 keeps the others. The
// fourth is the code page, here Latin-1, and the last changes case: 0 leaves it, 1 raises it, 2
// lowers it.
TEST(QxUtilsText, FilterCharsBySetUnderLatin1)
{
    const TCharSet letters = TCharSet::Range('a', 'z') + TCharSet{u'\u00e4'};
    const QString text = QStringLiteral(u"aB1\u00e4\u0100\u20acz");
    EXPECT_EQ(FilterCharsBySet(letters, text, 0, 28591, 0), QStringLiteral(u"a\u00e4z"));
    // U+0100 and the euro sign have no Latin-1 byte. They count as non-members, so they are
    // dropped in mode 0 and kept in mode 1.
    EXPECT_EQ(FilterCharsBySet(letters, text, 1, 28591, 0), QStringLiteral(u"B1\u0100\u20ac"));
    // Lower-casing comes first, so "B" is then a member.
    EXPECT_EQ(FilterCharsBySet(letters, text, 0, 28591, 2), QStringLiteral(u"ab\u00e4z"));
    // Upper-casing: nothing of the lower-case set is left but the characters outside it.
    EXPECT_EQ(FilterCharsBySet(letters, text, 0, 28591, 1), QString());
    // Any other mode filters nothing but still changes case.
    EXPECT_EQ(FilterCharsBySet(letters, text, 7, 28591, 1), text.toUpper());
}

TEST(QxUtilsText, FilterCharsBySetUnderTheAnsiPageTestsTheConvertedByte)
{
    // The euro sign is byte 0x80 in the Western ANSI page; U+0100 has no byte there.
    const TCharSet set{u'\u0080', u'a'};
    const QString text = QStringLiteral(u"a\u20ac\u0100b");
    EXPECT_EQ(FilterCharsBySet(set, text, 0, 1252, 0), QStringLiteral(u"a\u20ac"));
    EXPECT_EQ(FilterCharsBySet(set, text, 1, 1252, 0), QStringLiteral(u"\u0100b"));
}

// Here the characters come as a string, passed before the text. The mode and case arguments act as
// in FilterCharsBySet: mode 1 removes the listed blanks, brackets and hyphen and then "abcd" is
// raised to "ABCD", while mode 5 filters nothing and just lowers the case.
TEST(QxUtilsText, FilterCharsByList)
{
    EXPECT_EQ(FilterCharsByList(QStringLiteral("0123456789"), QStringLiteral("+46 (0)8-123"), 0, 0),
              QLatin1String("4608123"));
    EXPECT_EQ(FilterCharsByList(QStringLiteral(" ()-"), QStringLiteral("ab (c)-d"), 1, 1), QLatin1String("ABCD"));
    EXPECT_EQ(FilterCharsByList(QStringLiteral("a"), QStringLiteral("aBa"), 5, 2), QLatin1String("aba"));
}

TEST(QxUtilsText, EscapeAndUnescape)
{
    const TCharSet comma{u','};
    const QString text = QStringLiteral("a,b\\c");
    // The set names only the comma, yet the backslash is escaped too. Without that, unescaping
    // could not tell an original backslash from an added one, and the round trip below would lose
    // it.
    const QString escaped = EscapeChars(text, comma, u'\\');
    EXPECT_EQ(escaped, QLatin1String("a\\,b\\\\c"));
    EXPECT_EQ(UnescapeChars(escaped, u'\\'), text);
    // Characters above U+00FF are never escaped, even when their low byte is in the set.
    EXPECT_EQ(EscapeChars(QStringLiteral(u"\u012c,"), comma, u'\\'), QStringLiteral(u"\u012c\\,"));
    // A lone escape at the end is kept.
    EXPECT_EQ(UnescapeChars(QStringLiteral("ab\\"), u'\\'), QLatin1String("ab\\"));
    EXPECT_EQ(UnescapeChars(QStringLiteral("\\a\\\\"), u'\\'), QLatin1String("a\\"));
}

// Outer blanks and control characters go first, so that quotes behind them are seen. Then one pair
// of quotes is removed, provided both ends carry the same kind; a single quote character cannot
// serve as both ends.
TEST(QxUtilsText, TrimAndUnquote)
{
    const CutRow rows[] = {
        {"single quotes", QStringLiteral(" 'abc' "), QStringLiteral("abc"), {}},
        {"double quotes and controls", QStringLiteral("\t\"a b\"\r\n"), QStringLiteral("a b"), {}},
        {"mixed quotes kept", QStringLiteral("\"abc'"), QStringLiteral("\"abc'"), {}},
        {"lone quote kept", QStringLiteral("'"), QStringLiteral("'"), {}},
        {"only one pair removed", QStringLiteral("''x''"), QStringLiteral("'x'"), {}},
        {"empty quotes", QStringLiteral("\"\""), QString(), {}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(TrimAndUnquote(r.text), r.head);
    }
}

TEST(QxUtilsText, EnsurePrefixAndAppendLabeledValue)
{
    const QString re = QStringLiteral("Re: ");
    EXPECT_EQ(EnsurePrefix(QStringLiteral("Re: x"), re), QLatin1String("Re: x"));
    EXPECT_EQ(EnsurePrefix(QStringLiteral("x"), re), QLatin1String("Re: x"));
    // The prefix comparison is case-sensitive, so "re: " does not count as already present and a
    // second prefix is added.
    EXPECT_EQ(EnsurePrefix(QStringLiteral("re: x"), re), QLatin1String("Re: re: x"));
    EXPECT_EQ(EnsurePrefix(QString(), re), re);

    QString t;
    // An empty value adds neither label nor separator, so optional fields can be appended in a row
    // without checks by the caller.
    AppendLabeledValue(t, QStringLiteral(", "), QStringLiteral("Phone: "), QString());
    EXPECT_TRUE(t.isEmpty());
    AppendLabeledValue(t, QStringLiteral(", "), QStringLiteral("Phone: "), QStringLiteral("123"));
    EXPECT_EQ(t, QLatin1String("Phone: 123"));
    // The separator is written only when the text already has content, which is why the first
    // entry above got none.
    AppendLabeledValue(t, QStringLiteral(", "), QStringLiteral("Mail: "), QStringLiteral("a@b"));
    EXPECT_EQ(t, QLatin1String("Phone: 123, Mail: a@b"));
}

// The plain name is tried first; after that the pattern is appended with a number counting from 1
// until the result is not in the list. With "Name" and "Name (1)" taken, the answer is "Name (2)".
TEST(QxUtilsText, UniqueNameInList)
{
    TStringList list;
    EXPECT_EQ(UniqueNameInList(QStringLiteral("Name"), list, QStringLiteral(" (%d)")), QLatin1String("Name"));
    list.Add(QStringLiteral("Name"));
    list.Add(QStringLiteral("Name (1)"));
    EXPECT_EQ(UniqueNameInList(QStringLiteral("Name"), list, QStringLiteral(" (%d)")), QLatin1String("Name (2)"));
    // The list's own look-up decides: a default list ignores case.
    EXPECT_EQ(UniqueNameInList(QStringLiteral("NAME"), list, QStringLiteral(" (%d)")), QLatin1String("NAME (2)"));
}

// Returns the zero-based index of the first match, or the caller's default when nothing matches.
// "Ready" occurs twice and gives 1; the third argument turns on ignoring case.
TEST(QxUtilsText, IndexOfString)
{
    const QStringList states = {QStringLiteral("Paused"), QStringLiteral("Ready"), QStringLiteral("Ready")};
    EXPECT_EQ(IndexOfString(QStringLiteral("READY"), states, false, -1), -1);
    EXPECT_EQ(IndexOfString(QStringLiteral("READY"), states, true, -1), 1);
    EXPECT_EQ(IndexOfString(QStringLiteral("Ready"), states, false, -1), 1);
    EXPECT_EQ(IndexOfString(QStringLiteral("Away"), states, true, 42), 42);
    EXPECT_EQ(IndexOfString(QString(), {}, true, 7), 7);
}

namespace {
// Supplies a known class name, which the formatter prints in square brackets for an object
// argument.
class TSample : public TObject {
public:
    QString ClassName() const override { return QStringLiteral("TSample"); }
};
} // namespace

// The arguments are read as name and value in turn. A pair whose name is not text is skipped as a
// pair, and a last name without a value is dropped; neither leaves a stray separator in the
// result.
TEST(QxUtilsText, FormatNameValueArgsRendersEachKind)
{
    TSample sample;
    // The pointer has an object type, so its null value prints as [nil]. A bare nullptr is treated
    // as a plain pointer instead and prints with a leading "#", as checked at the end.
    const TSample* none = nullptr;
    const QString s = FormatNameValueArgs({
        "n", 42,                                  //
        "big", -5000000000LL,                     //
        "ok", true,                               //
        "c", QChar(u'x'),                         //
        "text", QStringLiteral("hi"),             //
        "var", QVariant(7),                       //
        "obj", &sample,                           //
        "nil", none,                              //
        17, "skipped because the name is no text", //
        "odd",                                    //
    });
    EXPECT_EQ(s, QLatin1String("n=42, big=-5000000000, ok=True, c='x', text=\"hi\", var=\"7\", obj=[TSample], nil=[nil]"));
    EXPECT_TRUE(FormatNameValueArgs({}).isEmpty());
    EXPECT_TRUE(FormatNameValueArgs({"only a name"}).isEmpty());
    EXPECT_TRUE(FormatNameValueArgs({"p", nullptr}).startsWith(QLatin1String("p=#")));
}

TEST(QxUtilsText, SmallTextRoutines)
{
    QString t = QStringLiteral("abc");
    // A QString stores its length, so the null character and "def" really are part of the text
    // until it is cut at the null.
    t.append(QChar(0));
    t.append(QStringLiteral("def"));
    TruncateAtNull(t);
    EXPECT_EQ(t, QLatin1String("abc"));
    t = QStringLiteral("plain");
    TruncateAtNull(t);
    EXPECT_EQ(t, QLatin1String("plain"));

    EXPECT_EQ(FirstNonLatin1Pos(QStringLiteral(u"\u00e5\u00e4\u00f6")), 0);
    // The position counts from 1, leaving 0 to mean that no character lies above U+00FF.
    EXPECT_EQ(FirstNonLatin1Pos(QStringLiteral(u"ab\u0100c\u20ac")), 3);

    // U+FF10 is the fullwidth zero: Unicode calls it a digit, but it must be refused here like any
    // other non-hex character.
    const struct {
        char16_t ch;
        int value;
    } hex[] = {{u'0', 0}, {u'9', 9}, {u'a', 10}, {u'F', 15}, {u'g', -1}, {u'G', -1}, {u' ', -1}, {u'\uff10', -1}};
    for (const auto& h : hex)
        EXPECT_EQ(HexDigitValue(QChar(h.ch)), h.value) << int(h.ch);

    QString a, b;
    EXPECT_EQ(StoreAndReturnStr(QStringLiteral("v"), a), QLatin1String("v"));
    EXPECT_EQ(a, QLatin1String("v"));
    // The three-argument form stores the value in both variables; joining them to "ww" checks the
    // two at once.
    StoreAndReturnStr(QStringLiteral("w"), a, b);
    EXPECT_EQ(a + b, QLatin1String("ww"));
    int i = 0;
    EXPECT_EQ(StoreAndReturnInt(5, i), 5);
    EXPECT_EQ(i, 5);
}

// The second argument of ToAnsiChecked receives 0 when everything could be converted, otherwise
// the position, counted from 1, of the first character that could not. Starting it at -1 shows
// that success writes it too.
TEST(QxUtilsText, CodePageConversions)
{
    int lost = -1;
    EXPECT_EQ(ToAnsiChecked(QStringLiteral(u"caf\u00e9 \u20ac"), lost), QByteArray("caf\xe9 \x80"));
    EXPECT_EQ(lost, 0);
    ToAnsiChecked(QStringLiteral(u"ab\u0100c\u4e2d"), lost);
    // Two characters are lost, but the result is 3, the place of U+0100, so this is a position and
    // not a count.
    EXPECT_EQ(lost, 3);

    EXPECT_EQ(UnicodeToCodePage(QStringLiteral(u"\u00e5\u00e4\u00f6"), 28591), QByteArray("\xe5\xe4\xf6"));
    // Latin-1 has no euro sign, so "?" takes its place, while Windows-1252 above has byte 0x80 for
    // it.
    EXPECT_EQ(UnicodeToCodePage(QStringLiteral(u"\u20ac"), 28591), QByteArray("?"));
    EXPECT_TRUE(UnicodeToCodePage(QString(), 1252).isEmpty());
}

// ---------------------------------------------------------------------------------------------

namespace {
// Input, options and expected results for one integer scan.
struct ScanRow {
    const char* name;
    QString text;
    bool allowPlus;
    bool skipBlanks;
    // The value of the digits accepted before the scan stopped, or 0 when there were none.
    std::int64_t value;
    // 0 when the whole text was read as a number; otherwise the position, counted from 1, of the
    // character that stopped the scan. If the text ends before a digit, this is one past its end:
    // 1 for an empty text, 2 for "-".
    int pos;
};
} // namespace

TEST(QxUtilsNumbers, ScanInteger)
{
    // In "  -42x" the "x" is the sixth character, hence -42 and 6. For large numbers the scan
    // stops before a digit instead of overflowing: from twenty nines it keeps eighteen and reports
    // position 20, the minus sign being position 1.
    const ScanRow rows[] = {
        {"blanks sign digits stop", QStringLiteral("  -42x"), false, true, -42, 6},
        {"whole text", QStringLiteral("17"), false, false, 17, 0},
        {"sign only", QStringLiteral("-"), false, false, 0, 2},
        {"empty", QString(), false, false, 0, 1},
        {"blanks not skipped", QStringLiteral(" 5"), false, false, 0, 1},
        {"unicode blank skipped", QStringLiteral(u"\u00a0\u20037"), false, true, 7, 0},
        {"plus refused", QStringLiteral("+5"), false, false, 0, 1},
        {"plus allowed", QStringLiteral("+5"), true, false, 5, 0},
        {"largest taken whole", QStringLiteral("9223372036854775799"), false, false, 9223372036854775799LL, 0},
        {"stops before overflow", QStringLiteral("9223372036854775807"), false, false, 922337203685477580LL, 19},
        {"negative stops too", QStringLiteral("-99999999999999999999"), false, false, -999999999999999999LL, 20},
        {"fullwidth digit is no digit", QStringLiteral(u"1\uff12"), false, false, 1, 2},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        // No row expects 123, so a result that the call failed to write would show up, even for
        // inputs without a number.
        std::int64_t v = 123;
        int pos = 123;
        ScanInteger(r.text, v, pos, r.allowPlus, r.skipBlanks);
        EXPECT_EQ(v, r.value);
        EXPECT_EQ(pos, r.pos);
    }
}

// The style sets the fewest fields shown: 0 for seconds, 1 for minutes and seconds, 2 for hours as
// well. Larger durations add fields as needed: 3725 is 1 * 3600 + 2 * 60 + 5, giving "01:02:05"
// even in style 0. Hours are not reduced to days, so 90000 seconds give 25 hours. Zero gives an
// empty text unless it is asked for.
TEST(QxUtilsNumbers, FormatDuration)
{
    const struct {
        const char* name;
        int style;
        bool showZero;
        std::int64_t seconds;
        const char* text;
    } rows[] = {
        {"zero hidden", 0, false, 0, ""},
        {"zero shown", 0, true, 0, "00"},
        {"zero shown style 2", 2, true, 0, "00:00:00"},
        {"seconds", 0, false, 5, "05"},
        {"minutes raise style 0", 0, false, 65, "01:05"},
        {"hours raise style 0 twice", 0, false, 3725, "01:02:05"},
        {"hours do not wrap", 0, false, 90000, "25:00:00"},
        {"three-digit hours", 2, false, 360000, "100:00:00"},
        {"style 1 keeps minutes", 1, false, 5, "00:05"},
        {"style 1 raised by hours", 1, false, 3600, "01:00:00"},
        {"style 3", 3, false, 5, "Invalid time format"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(FormatDuration(r.style, r.showZero, r.seconds), QLatin1String(r.text));
    }
}

TEST(QxUtilsNumbers, SmallArithmetic)
{
    int q = 0, rem = 0;
    // Division rounds towards zero and the remainder takes the sign of the dividend: -3 * 2 - 1 =
    // -7, and below -3 * -2 + 1 = 7.
    DivideWithRemainder(-7, 2, q, rem);
    EXPECT_EQ(q, -3);
    EXPECT_EQ(rem, -1);
    DivideWithRemainder(7, -2, q, rem);
    EXPECT_EQ(q, -3);
    EXPECT_EQ(rem, 1);

    // The bounds are deliberately in reverse order: they are not swapped, and the lower one is
    // tested first. 5 is below 10 and becomes 10, with no further check against 1; 20 passes the
    // lower test, exceeds 1 and becomes 1.
    EXPECT_EQ(ClampValue(5, 10, 1), 10);
    EXPECT_EQ(ClampValue(20, 10, 1), 1);
    EXPECT_EQ(ClampValue(5, 1, 10), 5);

    int counter = 9;
    // The return value is a carry: 1 when the counter reaches the limit and goes back to 0,
    // otherwise 0.
    EXPECT_EQ(IncrementWrap(counter, 10), 1);
    EXPECT_EQ(counter, 0);
    EXPECT_EQ(IncrementWrap(counter, 10), 0);
    EXPECT_EQ(counter, 1);

    int digit = -1;
    EXPECT_TRUE(IsDigitValue(u'7', digit));
    EXPECT_EQ(digit, 7);
    EXPECT_FALSE(IsDigitValue(u'x', digit));
}

// ---------------------------------------------------------------------------------------------

namespace {

// Items "key:seq" with an object each; sorting compares only the key, so the sequence numbers
// show whether equal keys kept their order.
class TTag : public TObject {
public:
    explicit TTag(int Seq) : FSeq(Seq) {}
    // The insertion index, also written after the colon in the item's text, so that a string and
    // its object can be matched after sorting.
    int FSeq;
};

// Compares the text before the colon. Items with the same key count as equal, which leaves their
// order entirely to the sort.
int CompareKeys(TStringList& List, int A, int B)
{
    return CompareStr(List.Strings(A).section(u':', 0, 0), List.Strings(B).section(u':', 0, 0));
}

} // namespace

TEST(QxUtilsSort, SortStringListIsStableAndKeepsObjects)
{
    for (int count : {0, 1, 2, 5, 17, 18, 35, 200}) {
        SCOPED_TRACE(count);
        TStringList list(true);
        for (int i = 0; i < count; ++i) {
            // 7919 leaves 4 when divided by 5, so the keys run 0, 4, 3, 2, 1 and repeat; the input
            // is unsorted and full of ties.
            const int key = (i * 7919) % 5; // few keys, many equal items
            // The sequence number is padded to four digits so that comparing texts also compares
            // numbers: "0:0005" comes before "0:0010".
            list.AddObject(QStringLiteral("%1:%2").arg(key).arg(i, 4, 10, QLatin1Char('0')), new TTag(i));
        }
        SortStringList(list, CompareKeys);
        // An assertion that ends the test here, because the loops below index the list up to
        // count.
        ASSERT_EQ(list.Count(), count);
        // If the sort moved a string without its object, the two numbers would differ.
        for (int i = 0; i < count; ++i)
            EXPECT_EQ(static_cast<TTag*>(list.Objects(i))->FSeq, list.Strings(i).section(u':', 1).toInt());
        for (int i = 1; i < count; ++i)
            EXPECT_LE(list.Strings(i - 1), list.Strings(i)) << i; // key order, then original order
    }
}

// Sixty items in exactly reversed order. They are padded to three digits because the comparison is
// by text, where an unpadded "10" would come before "2".
TEST(QxUtilsSort, SortsDescendingInput)
{
    TStringList list;
    for (int i = 60; i > 0; --i)
        list.Add(QStringLiteral("%1").arg(i, 3, 10, QLatin1Char('0')));
    SortStringList(list, [](TStringList& l, int a, int b) { return CompareStr(l.Strings(a), l.Strings(b)); });
    for (int i = 0; i < 60; ++i)
        EXPECT_EQ(list.Strings(i).toInt(), i + 1);
}

// ---------------------------------------------------------------------------------------------

TEST(QxUtilsFiles, SanitizeFileName)
{
    // Characters not allowed in file names are removed rather than replaced, and the extension is
    // passed without its dot.
    EXPECT_EQ(SanitizeFileName(QStringLiteral("a:b*c?"), QStringLiteral("txt")), QLatin1String("abc.txt"));
    // Blanks inside the name survive, the tab does not, and an empty extension adds no dot.
    EXPECT_EQ(SanitizeFileName(QStringLiteral("re: <x>|\"y\"/\\z\t"), QString()), QLatin1String("re xyz"));
    const QString longName(300, u'n');
    EXPECT_EQ(SanitizeFileName(longName, QString()), QString(260, u'n'));
    // The limit of 260 covers the complete name, and the base is shortened to make room: 256
    // characters plus the four of ".msg".
    EXPECT_EQ(SanitizeFileName(longName, QStringLiteral("msg")), QString(256, u'n') + QStringLiteral(".msg"));
    EXPECT_EQ(SanitizeFileName(longName, QStringLiteral("msg")).size(), 260);
}

TEST(QxUtilsFiles, FileSizeOf)
{
    ixotest::TempFolder dir;
    QFile f(dir.path(QStringLiteral("data.log")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(1234, 'x'));
    // Closing writes out buffered data; before that the size on disk could still be too small.
    f.close();
    EXPECT_EQ(FileSizeOf(dir.path(QStringLiteral("data.log"))), 1234);
    // A wildcard pattern is accepted and gives the size of the matching file; -1 means that
    // nothing matched, which keeps it apart from an empty file.
    EXPECT_EQ(FileSizeOf(dir.path(QStringLiteral("*.log"))), 1234);
    EXPECT_EQ(FileSizeOf(dir.path(QStringLiteral("missing.log"))), -1);
    EXPECT_EQ(FileSizeOf(dir.path(QStringLiteral("*.txt"))), -1);
}

// The started script records how many arguments it received and what they were, so the test can
// see exactly how the parameter was passed.
TEST(QxUtilsFiles, LaunchProgramPassesTheParameterAsOneArgument)
{
    ixotest::TempFolder dir;
    const QString out = dir.path(QStringLiteral("args"));
    const QString script = dir.path(QStringLiteral("record.sh"));
    QFile f(script);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // printf repeats its format for each argument, giving the count and then the arguments, each
    // followed by "|". The output is written under a temporary name and then renamed, so once the
    // awaited file exists its content is complete.
    f.write("#!/bin/sh\nprintf '%s|' \"$#\" \"$@\" > \"$0.out.tmp\" && mv \"$0.out.tmp\" \"" + out.toUtf8() + "\"\n");
    f.close();
    // The script is started as a program, which needs the execute permission.
    f.setPermissions(f.permissions() | QFileDevice::ExeOwner);

    // A URL with blanks and shell characters stays a single argument and runs nothing.
    const QString url = QStringLiteral("http://example.com/a b;touch x $(id) \"q\"");
    // The blanks around the parameter and the quotes around the program path are expected to be
    // stripped, while blanks and quotes inside the URL must stay.
    EXPECT_TRUE(LaunchProgram(QLatin1Char(' ') + url + QLatin1Char(' '), QLatin1Char('"') + script + QLatin1Char('"')));
    ASSERT_TRUE(ixotest::waitFor([&] { return QFile::exists(out); }));
    QFile r(out);
    ASSERT_TRUE(r.open(QIODevice::ReadOnly));
    // The leading "1|" is the argument count; a URL split at its blanks would give a higher
    // number.
    EXPECT_EQ(QString::fromUtf8(r.readAll()), QStringLiteral("1|") + url + QLatin1Char('|'));
    EXPECT_FALSE(QFile::exists(dir.path(QStringLiteral("x"))));

    // A program that does not exist and an empty program name are both reported by the return
    // value.
    EXPECT_FALSE(LaunchProgram(QString(), dir.path(QStringLiteral("no-such-program"))));
    EXPECT_FALSE(LaunchProgram(QString(), QString()));
}

// The word must come somewhere after the "@", not directly behind it, so a subdomain such as
// "reply." is accepted.
TEST(QxUtilsTest, FacebookMailAddressesByTheAtBeforeTheDomainWord)
{
    const struct {
        const char* address;
        bool facebook;
    } cases[] = {
        {"a@facebookmail.com", true},
        {"Name <x.y@reply.facebookmail.com>", true},
        {"facebookmail@facebookmail.com", false}, // the first "facebookmail" comes before the "@"
        {"facebookmail.com", false},
        {"a@example.com", false},
        {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsFacebookMailAddress(QString::fromLatin1(c.address)), c.facebook) << c.address;
    EXPECT_TRUE(OccursAfterAt(QStringLiteral("example"), QStringLiteral("a@example.com")));
    // The first "a" stands before the "@" and decides the result, although "example" contains
    // another one after it.
    EXPECT_FALSE(OccursAfterAt(QStringLiteral("a"), QStringLiteral("a@example.com")));
}

} // namespace QxUtilsTestFile
