/*
 * Feeds RTF to ReadRtf through a cursor on a QTextDocument and checks what the document then
 * holds. Short inputs sit in a table of TextCase rows and are compared by text alone, by way of
 * Read and Paragraphs. Tests of formats, lists, borders and pictures keep the document and look at
 * its blocks and character formats, several of them with input from fixture files. The last test
 * also sends what was read through WriteRtf and back.
 */
#include "platform/richedit/Rtf.h"
#include "testsupport/BuildTree.h"

#include <QFile>
#include <QImage>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>
#include <QTextList>

#include <gtest/gtest.h>

#include <ostream>

namespace {

QString Q(const char* s) { return QString::fromUtf8(s); }

QByteArray Fixture(const char* name)
{
    // A file that does not open is reported by name but does not stop the test; readAll() then
    // returns an empty array, so later checks fail as well.
    QFile f(ixotest::inBuild(QStringLiteral(RICHEDIT_TEST_DATA "/") + QLatin1String(name)));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name;
    return f.readAll();
}

// The document's paragraphs, joined by "|".
QString Paragraphs(const QTextDocument& doc)
{
    // An empty paragraph adds an empty entry, so "a||b" means three paragraphs, and a document
    // with its single empty block gives "".
    QStringList out;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
        out << b.text();
    return out.join(QLatin1Char('|'));
}

QString Read(const QByteArray& rtf)
{
    QTextDocument doc;
    QTextCursor cur(&doc);
    // The result is dropped because the table also holds input that is not RTF, where the text is
    // what counts.
    ReadRtf(cur, rtf);
    return Paragraphs(doc);
}

// The format of the first character of Text in the document.
QTextCharFormat FormatAt(const QTextDocument& doc, const QString& text)
{
    // find() takes the first match and ignores case, so Text has to be picked with the earlier
    // text of the document in mind.
    const QTextCursor found = doc.find(text);
    EXPECT_FALSE(found.isNull()) << text.toStdString();
    // QTextCursor takes a non-const document; the cursor is only moved and read here, so the
    // document stays unchanged.
    QTextCursor c(const_cast<QTextDocument*>(&doc));
    // charFormat() describes the character before the cursor, hence one step past the start of the
    // match.
    c.setPosition(found.selectionStart() + 1);
    return c.charFormat();
}

// Name becomes part of the test's name, so it must be unique and made of letters, digits or
// underscores. Rtf is a C string and ends at its first zero byte, so such a byte cannot be tested
// through this table.
struct TextCase {
    const char* Name;
    const char* Rtf;
    const char* Text;
};
// GoogleTest finds this by argument lookup and prints the case name in failures instead of the
// struct's raw bytes.
void PrintTo(const TextCase& c, std::ostream* os) { *os << c.Name; }

class RtfText : public testing::TestWithParam<TextCase> {};

TEST_P(RtfText, ReadsAs)
{
    EXPECT_EQ(Read(GetParam().Rtf), Q(GetParam().Text));
}

INSTANTIATE_TEST_SUITE_P(
    Characters, RtfText,
    testing::Values(
        TextCase{"UnicodeDropsItsFallback", R"({\rtf1 \u8364?5})", "\u20ac5"},
        TextCase{"NegativeUnicodeIsUnsigned", R"({\rtf1 \u-3913?})", "\uf0b7"},
        TextCase{"UcTwoSkipsEscapeAndLetter", R"({\rtf1\uc2 \u1046\'c6xy})", "\u0416y"},
        TextCase{"UcSkipStopsAtGroupEnd", R"({\rtf1\uc3 {\u1046 a}b})", "\u0416b"},
        TextCase{"SurrogatePair", R"({\rtf1 \u-10179?\u-8704?})", "\U0001F600"},
        TextCase{"CentralEuropeanCharset", R"({\rtf1{\fonttbl{\f0\fcharset238 A;}}\f0 \'a5})", "\u0104"},
        TextCase{"WesternCharset", R"({\rtf1{\fonttbl{\f0\fcharset0 A;}}\f0 \'a5})", "\u00a5"},
        TextCase{"ShiftJisEscapedPair", R"({\rtf1{\fonttbl{\f0\fcharset128 MS;}}\f0 \'82\'a0})", "\u3042"},
        TextCase{"ShiftJisLiteralBackslashTrail", "{\\rtf1{\\fonttbl{\\f0\\fcharset128 MS;}}\\f0 \\'95\\x}", "\u8868x"},
        TextCase{"BigFive", R"({\rtf1{\fonttbl{\f0\fcharset136 M;}}\f0 \'a4\'a4})", "\u4e2d"},
        TextCase{"FontCodePageWins", R"({\rtf1{\fonttbl{\f0\fcharset0\cpg1253 G;}}\f0 \'e1})", "\u03b1"},
        TextCase{"DocumentCodePageForDefaultCharset", R"({\rtf1\ansi\ansicpg1251 \'c6})", "\u0416"},
        TextCase{"SymbolFont", R"({\rtf1{\fonttbl{\f0\fcharset2 Symbol;}}\f0 \'b7\'41})", "\u2022\uf041"},
        TextCase{"MalformedHexIsText", R"({\rtf1 a\'zq b})", "a\\'zq b"},
        TextCase{"HexCutByEnd", R"({\rtf1 a\'4)", "a\\'4"},
        TextCase{"Specials", R"({\rtf1 \emdash\endash\~\_\bullet\lquote\rquote\ldblquote\rdblquote})",
                 "\u2014\u2013\u00a0\u2011\u2022\u2018\u2019\u201c\u201d"},
        TextCase{"EscapedSymbols", R"({\rtf1 \{a\}\\})", "{a}\\"},
        TextCase{"LineAndTab", R"({\rtf1 a\line b\tab c})", "a\u2028b\tc"},
        TextCase{"HiddenTextLeftOut", R"({\rtf1 a{\v hidden}b\v c\v0 d})", "abd"},
        TextCase{"UnknownStarDestinationSkipped", R"({\rtf1 a{\*\unknown x{y}z}b})", "ab"},
        TextCase{"UnknownWordKeepsText", R"({\rtf1 a{\lang1053 b}c})", "abc"},
        TextCase{"ParagraphsLastUnclosedKept", R"({\rtf1 a\par\par b})", "a||b"},
        TextCase{"FinalParMakesNoEmptyParagraph", R"({\rtf1 a\par})", "a"},
        TextCase{"NotRtfIsPlainText", "plain {text}\\par", "plain {text}\\par"},
        TextCase{"HugeBinEndsCleanly", R"({\rtf1 a\bin2147483647 xyz})", "a"},
        TextCase{"OverlongNumberSaturates", R"({\rtf1 a\bin99999999999999999999 xyz})", "a"},
        TextCase{"BinSkipsBraces", R"({\rtf1 a\bin2 }{c})", "ac"},
        TextCase{"StrayCloseEndsDocument", R"({\rtf1 a}b)", "a"},
        TextCase{"UnicodeAtEnd", R"({\rtf1 a\u)", "a"}),
    [](const testing::TestParamInfo<TextCase>& i) { return std::string(i.param.Name); });

TEST(RtfRead, DeepNestingKeepsTextAndBalance)
{
    // 100,000 open groups: deeper than kept, counted, and the text still shows.
    QByteArray rtf = "{\\rtf1 a";
    // The same number of closing braces follows, so "c" is back in the outer group; if levels
    // beyond the kept depth were not counted, an early brace would end the document and lose it.
    rtf += QByteArray(100000, '{');
    rtf += "\\b b";
    rtf += QByteArray(100000, '}');
    rtf += "c\\par}";
    EXPECT_EQ(Read(rtf), Q("abc"));

    // None of these groups is closed: the end of input has to keep the text read so far.
    QByteArray open = "{\\rtf1 x" + QByteArray(100000, '{') + "y";
    EXPECT_EQ(Read(open), Q("xy"));

    // A skipped destination beyond the kept depth is skipped by its own braces only.
    QByteArray deepSkip = "{\\rtf1 " + QByteArray(1500, '{') + "{\\*\\x hidden{z}}shown" + QByteArray(1500, '}') + "}";
    // The inner {z} closes before the skipped group does. Ending the skip at that first brace, or
    // carrying it on past its own, would change the result.
    EXPECT_EQ(Read(deepSkip), Q("shown"));
}

TEST(RtfRead, WindowsControlOutput)
{
    QTextDocument doc;
    QTextCursor cur(&doc);
    ASSERT_TRUE(ReadRtf(cur, Fixture("windows.rtf")));
    EXPECT_EQ(Paragraphs(doc), Q("Hej Anna,|ett|tv\u00e5|\u20ac5 kursiv gul"));

    // doc.begin() is the paragraph "Hej Anna,"; the checks below step on from it with next().
    const QTextBlock first = doc.begin();
    EXPECT_DOUBLE_EQ(first.blockFormat().bottomMargin(), 10.0);
    EXPECT_EQ(first.blockFormat().lineHeightType(), QTextBlockFormat::ProportionalHeight);
    EXPECT_DOUBLE_EQ(first.blockFormat().lineHeight(), 115.0);
    EXPECT_EQ(first.textList(), nullptr);
    // The bullets become one list; their "\pntext" marks are not text.
    const QTextBlock second = first.next();
    ASSERT_NE(second.textList(), nullptr);
    // Comparing the pointers proves that both paragraphs belong to one list, not to two lists that
    // look alike.
    EXPECT_EQ(second.textList(), second.next().textList());
    EXPECT_EQ(second.textList()->format().style(), QTextListFormat::ListDisc);
    EXPECT_DOUBLE_EQ(second.blockFormat().leftMargin(), 36.0);
    EXPECT_DOUBLE_EQ(second.blockFormat().textIndent(), -18.0);
    const QTextBlock last = doc.lastBlock();
    EXPECT_EQ(last.blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    // The last paragraph comes right after the bullets, so this shows that the list ends with
    // them.
    EXPECT_EQ(last.textList(), nullptr);

    EXPECT_EQ(FormatAt(doc, Q("Anna")).fontWeight(), QFont::Bold);
    // The comma directly follows "Anna", so this catches bold that runs on too far.
    EXPECT_NE(FormatAt(doc, Q(",")).fontWeight(), QFont::Bold);
    EXPECT_EQ(FormatAt(doc, Q("Anna")).fontFamilies().toStringList(), QStringList{Q("Calibri")});
    EXPECT_DOUBLE_EQ(FormatAt(doc, Q("Anna")).fontPointSize(), 11.0);
    EXPECT_EQ(FormatAt(doc, Q("\u20ac")).foreground().color(), QColor(255, 0, 0));
    EXPECT_TRUE(FormatAt(doc, Q("kursiv")).fontItalic());
    // The match starts at the space before "gul", which shows that the red text colour has been
    // switched off by then. The next line starts one character later, where the red background
    // begins.
    EXPECT_EQ(FormatAt(doc, Q(" gul")).foreground().style(), Qt::NoBrush);
    EXPECT_EQ(FormatAt(doc, Q("gul")).background().color(), QColor(255, 0, 0));
}

TEST(RtfRead, CustomerMailShowsFieldResultsOnly)
{
    QTextDocument doc;
    QTextCursor cur(&doc);
    ReadRtf(cur, Fixture("mail-fields.rtf"));
    // Field targets, style sheet, list table and document info stay out; hidden text too.
    EXPECT_EQ(Paragraphs(doc), Q("Se v\u00e5r sida nu.|bild|Pozdrawiam, \u0141ukasz"));
    // HTML output would also carry link targets and picture names, which the paragraph text cannot
    // reveal.
    EXPECT_FALSE(doc.toHtml().contains(Q("evil")));
    EXPECT_FALSE(FormatAt(doc, Q("sida")).isAnchor());
    EXPECT_TRUE(FormatAt(doc, Q("sida")).fontUnderline());
    EXPECT_EQ(FormatAt(doc, Q("sida")).foreground().color(), QColor(0, 0, 255));
    // An invalid QVariant means that no resource is stored under this address and that none was
    // loaded for it.
    EXPECT_EQ(doc.resource(QTextDocument::ImageResource, QUrl(Q("http://evil.example/p.png"))), QVariant());
}

TEST(RtfRead, EncapsulatedHtmlShowsItsRtfText)
{
    QTextDocument doc;
    QTextCursor cur(&doc);
    ReadRtf(cur, Fixture("html.rtf"));
    EXPECT_EQ(Paragraphs(doc), Q("Hello\u00a0world"));
    // The bold comes from the RTF side of the mail, so formatting as well as text is taken from
    // there.
    EXPECT_EQ(FormatAt(doc, Q("world")).fontWeight(), QFont::Bold);
}

TEST(RtfRead, BordersAreBlockProperties)
{
    QTextDocument doc;
    QTextCursor cur(&doc);
    // Four paragraphs: left 48 with top 10, a left border without a width, one after \pard with no
    // border, and a box. The \brsp80 between the sides must not disturb the widths.
    ReadRtf(cur, R"({\rtf1 \pard\brdrl\brdrs\brdrw48\brsp80\brdrt\brdrw10 quoted\par\pard\brdrl plain border\par\pard none\par\pard\box\brdrs\brdrw30 boxed\par})");
    EXPECT_EQ(doc.begin().blockFormat().intProperty(kRtfLeftBorderProperty), 48);
    EXPECT_EQ(doc.begin().blockFormat().intProperty(kRtfTopBorderProperty), 10) << "\\brdrw applies to the side before it";
    // hasProperty is asked rather than the value, since intProperty gives 0 for a missing property
    // too.
    EXPECT_FALSE(doc.begin().blockFormat().hasProperty(kRtfRightBorderProperty));
    // A side named without \brdrw gets a width of 15.
    EXPECT_EQ(doc.begin().next().blockFormat().intProperty(kRtfLeftBorderProperty), 15);
    // \pard has to clear the borders of the paragraph before it, or they would spread to all that
    // follow.
    EXPECT_FALSE(doc.begin().next().next().blockFormat().hasProperty(kRtfLeftBorderProperty));
    const QTextBlock boxed = doc.find(Q("boxed")).block();
    for (int side : kRtfBorderProperties)
        EXPECT_EQ(boxed.blockFormat().intProperty(side), 30) << "\\box: all four sides";
}

TEST(RtfRead, TableRowsAreTabSeparatedParagraphs)
{
    // A tab stands between cells but not after the last one, and the end of a row ends the
    // paragraph.
    EXPECT_EQ(Read(Fixture("table.rtf")), Q("a\tb|c\td|after"));
}

TEST(RtfRead, Pictures)
{
    QTextDocument doc;
    QTextCursor cur(&doc);
    ReadRtf(cur, Fixture("pictures.rtf"));
    struct Seen {
        QSizeF Size;
        QImage Image;
    };
    std::vector<Seen> seen;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().isImageFormat()) {
                const QTextImageFormat f = it.fragment().charFormat().toImageFormat();
                // The format holds the size to show and the name; the pixels are looked up under
                // that name in the document's resources.
                seen.push_back({QSizeF(f.width(), f.height()),
                                doc.resource(QTextDocument::ImageResource, QUrl(f.name())).value<QImage>()});
            }
    // ASSERT, not EXPECT, because the lines below index up to seen[4].
    ASSERT_EQ(seen.size(), 5u);
    const QColor grey(0xC0, 0xC0, 0xC0);
    // A PNG at its goal size in twips (15 per pixel).
    EXPECT_EQ(seen[0].Size, QSizeF(20, 30));
    // The stored image keeps its own 2 x 2 pixels; the scaling to 20 x 30 lives in the format
    // alone.
    EXPECT_EQ(seen[0].Image.size(), QSize(2, 2));
    EXPECT_EQ(seen[0].Image.pixelColor(1, 1), QColor(255, 0, 0));
    // A metafile is a grey box of its goal size.
    EXPECT_EQ(seen[1].Size, QSizeF(40, 20));
    // The expected output in MetafileBytesGoBackOutVerbatim has goals of 600 and 300 twips for the
    // metafile, and at 15 per pixel that is the 40 x 20 checked above.
    EXPECT_EQ(seen[1].Image.pixelColor(0, 0), grey);
    // A PNG declaring 60000 x 60000 pixels is not decoded.
    EXPECT_EQ(seen[2].Size, QSizeF(10, 10));
    EXPECT_EQ(seen[2].Image.pixelColor(0, 0), grey);
    // The shape picture shows, its fallback does not; a truncated PNG is a grey box.
    EXPECT_EQ(seen[3].Image.pixelColor(0, 0), QColor(255, 0, 0));
    EXPECT_EQ(seen[4].Image.pixelColor(0, 0), grey);
    // U+FFFC is the character a QTextDocument holds in place of an inline picture, so this shows
    // the picture stays between A and B in one paragraph.
    EXPECT_EQ(doc.begin().text(), Q("A\ufffcB"));
}

TEST(RtfRead, InsertsAtTheCursorReplacingTheSelection)
{
    QTextDocument doc;
    doc.setPlainText(Q("before XX after"));
    QTextCursor cur(&doc);
    // "before " is seven characters long, so positions 7 to 9 select "XX".
    cur.setPosition(7);
    cur.setPosition(9, QTextCursor::KeepAnchor);
    ReadRtf(cur, R"({\rtf1 {\b new}})");
    EXPECT_EQ(doc.toPlainText(), Q("before new after"));
    // Three characters went in at 7, so the cursor ends behind them at 10, ready for further
    // typing.
    EXPECT_EQ(cur.position(), 10);
    EXPECT_EQ(FormatAt(doc, Q("new")).fontWeight(), QFont::Bold);
}

} // namespace

TEST(RtfRead, MetafileBytesGoBackOutVerbatim)
{
    QTextDocument doc;
    QTextCursor cur(&doc);
    ReadRtf(cur, Fixture("pictures.rtf"));
    // The metafile is shown as a grey box, yet its original bytes must come back here, so reading
    // has to keep them next to the box.
    const QByteArray out = WriteRtf(doc);
    EXPECT_TRUE(out.contains("{\\pict\\wmetafile8\\picw100\\pich100\\picwgoal600\\pichgoal300\r\n"
                             "0100090000036e00000000004500000000000000\r\n}"))
        << out.toStdString();
    // The shape picture's metafile fallback is not shown, so it is not kept either; a PNG stays PNG.
    EXPECT_EQ(out.count("\\wmetafile8"), 1);
    // Read again and written again: the same bytes.
    QTextDocument again;
    QTextCursor c2(&again);
    ReadRtf(c2, out);
    // The comparison is with the first output, not with the fixture: writing may change the form
    // of foreign RTF once, but must then be stable.
    EXPECT_EQ(WriteRtf(again), out);
}
