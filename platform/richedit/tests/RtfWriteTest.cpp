/*
 * Checks WriteRtf in two ways: against exact bytes, and by reading its output back with ReadRtf.
 * BuildSample makes one fixed document for the golden file and a first round trip, and BuildRandom
 * makes many more from seeds. A round trip gives the second document the first one's default font,
 * reads the RTF into it and compares the rtftest::Describe texts; the random and ReadRtf-based
 * tests then also write again and expect the same bytes.
 */
#include "platform/richedit/Rtf.h"

#include "RtfDescribe.h"
#include "testsupport/BuildTree.h"

#include <QFile>
#include <QImage>
#include <QTextBlock>
#include <QTextList>

#include <gtest/gtest.h>

#include <ostream>
#include <random>

namespace {

QString Q(const char* s) { return QString::fromUtf8(s); }

// A small document of every format the writer knows.
void BuildSample(QTextDocument& doc)
{
    doc.setDefaultFont(QFont(Q("Arial"), 12));
    QTextCursor c(&doc);
    QTextBlockFormat centred;
    centred.setAlignment(Qt::AlignHCenter);
    centred.setBottomMargin(10);
    c.setBlockFormat(centred);
    QTextCharFormat plain;
    plain.setFontPointSize(12);
    QTextCharFormat bold = plain;
    bold.setFontWeight(QFont::Bold);
    c.insertText(Q("Hej "), plain);
    c.insertText(Q("Anna"), bold);
    // Braces and the backslash have meaning in RTF and need escaping; the rest ranges from
    // Windows-1252 letters through other scripts to a character that takes a surrogate pair.
    c.insertText(Q(", {pris} \\ 5 \u20ac \u00e5\u00e4\u00f6 \u0141\u00f3d\u017a \u3042 \U0001F600"), plain);

    QTextBlockFormat indented;
    indented.setLeftMargin(36);
    // A hanging indent: the first line starts at 36 - 18 = 18, the others at 36.
    indented.setTextIndent(-18);
    indented.setLineHeight(115, QTextBlockFormat::ProportionalHeight);
    indented.setTabPositions({QTextOption::Tab(72, QTextOption::LeftTab)});
    c.insertBlock(indented);
    QTextCharFormat styled = plain;
    styled.setFontItalic(true);
    styled.setFontUnderline(true);
    styled.setFontFamilies({Q("Courier New")});
    styled.setForeground(QColor(255, 0, 0));
    c.insertText(Q("kursiv"), styled);
    QTextCharFormat marked = plain;
    marked.setFontStrikeOut(true);
    marked.setBackground(QColor(255, 255, 0));
    // RTF gives font sizes in half points, so 10.5 can be written exactly, as 21.
    marked.setFontPointSize(10.5);
    c.insertText(Q("\tgul"), marked);
    QTextCharFormat sup = plain;
    sup.setVerticalAlignment(QTextCharFormat::AlignSuperScript);
    c.insertText(Q("2"), sup);
    // U+2028 breaks the line inside the paragraph, so no new block begins here.
    c.insertText(Q("\u2028rad"), plain);

    QTextListFormat bullets;
    bullets.setStyle(QTextListFormat::ListDisc);
    // A fresh format keeps the indents, line height and tab of the paragraph above out of the
    // list.
    c.insertBlock(QTextBlockFormat());
    c.createList(bullets);
    c.insertText(Q("ett"), plain);
    // Without an argument insertBlock() copies the current block format, list membership included,
    // so the second item joins the same list.
    c.insertBlock();
    c.insertText(Q("tv\u00e5"), plain);
    // The empty format leaves the list. The next insertBlock follows at once, so this paragraph
    // stays empty and covers that case too.
    c.insertBlock(QTextBlockFormat());
    QTextBlockFormat quoted;
    quoted.setProperty(kRtfLeftBorderProperty, 48);
    c.insertBlock(quoted);
    c.insertText(Q("slut"), plain);
}

TEST(RtfWrite, MatchesTheGoldenFile)
{
    QTextDocument doc;
    BuildSample(doc);
    const QByteArray written = WriteRtf(doc);
    QFile golden(ixotest::inBuild(QStringLiteral(RICHEDIT_TEST_DATA "/golden.rtf")));
    ASSERT_TRUE(golden.open(QIODevice::ReadOnly));
    // Byte for byte, so any change to BuildSample or to the writer's output needs a new
    // golden.rtf.
    EXPECT_EQ(written.toStdString(), golden.readAll().toStdString());
}

TEST(RtfWrite, AFontsCharacterSetIsKeptAndItsTextWrittenAsUnicode)
{
    QTextDocument doc;
    doc.setDefaultFont(QFont(Q("Arial"), 10));
    QTextCursor c(&doc);
    QTextCharFormat western;
    western.setFontFamilies({Q("Arial")});
    QTextCharFormat central = western;
    // Same family, other character set: the writer has to treat the pair as two fonts, or the 238
    // would be lost.
    central.setProperty(kRtfCharsetProperty, 238);
    c.insertText(Q("\u00e5"), western);
    c.insertText(Q("\u0105\u00e9"), central);
    const QByteArray rtf = WriteRtf(doc);
    // The document's default font and the western run share \f0, as both are Arial without a
    // character set of their own.
    EXPECT_TRUE(rtf.contains("{\\f0\\fnil\\fcharset0 Arial;}{\\f1\\fnil\\fcharset238 Arial;}")) << rtf.toStdString();
    EXPECT_TRUE(rtf.contains("\\'e5")) << "western text stays Windows-1252";
    EXPECT_TRUE(rtf.contains("\\u261?\\u233?")) << "no byte a reader would decode by code page 1250";
    QTextDocument back;
    QTextCursor cur(&back);
    ASSERT_TRUE(ReadRtf(cur, rtf));
    EXPECT_EQ(back.toPlainText(), Q("\u00e5\u0105\u00e9"));
    QTextCursor at(&back);
    // Position 2 gives the format of the second character, the first one of the central run;
    // position 1 below gives that of the western one.
    at.setPosition(2);
    EXPECT_EQ(at.charFormat().intProperty(kRtfCharsetProperty), 238);
    at.setPosition(1);
    // The western run never had the property, and reading \fcharset0 must not add it.
    EXPECT_FALSE(at.charFormat().hasProperty(kRtfCharsetProperty));
}

TEST(RtfWrite, SampleReadsBackEqual)
{
    QTextDocument doc;
    BuildSample(doc);
    QTextDocument back;
    // Describe falls back to the default font where a run names none, so both documents need the
    // same one.
    back.setDefaultFont(doc.defaultFont());
    QTextCursor cur(&back);
    ASSERT_TRUE(ReadRtf(cur, WriteRtf(doc)));
    EXPECT_EQ(rtftest::Describe(back).toStdString(), rtftest::Describe(doc).toStdString());
}

// Random documents: texts across code pages and planes, every character and paragraph
// property, lists and pictures.
void BuildRandom(QTextDocument& doc, unsigned seed)
{
    // One generator feeds every choice, so adding or moving a pick() changes all documents from
    // there on, and a seed noted earlier no longer gives the same one.
    std::mt19937 rng(seed);
    // Gives 0 to n - 1; n must be above zero. pick(2) is therefore an even chance, and pick(3) ==
    // 0 one in three.
    auto pick = [&rng](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    doc.setDefaultFont(QFont(Q("Arial"), 11));
    // Among these are characters with a meaning in RTF, the "?" that is also the writer's
    // fallback, and U+0081, whose byte Windows-1252 leaves unassigned.
    static const char* const pieces[] = {"a", "Hej ", "\u00e5\u00e4\u00f6", "\u20ac", "{", "}", "\\", "\t",
                                         "\u2028", "\u0416\u0438", "\u3042\u4e2d", "\U0001F600", "\u00a0",
                                         "\u0141", "x y", "\u2019", "?", ";", "\u0081"};
    static const char* const families[] = {"Arial", "Courier New", "Times New Roman"};
    static const QColor colours[] = {QColor(255, 0, 0), QColor(0, 128, 0), QColor(0, 0, 255), QColor(17, 34, 51),
                                     QColor(255, 255, 0)};
    QTextCursor c(&doc);
    const int blocks = 1 + pick(8);
    for (int b = 0; b < blocks; ++b) {
        QTextBlockFormat bf;
        static const Qt::Alignment aligns[] = {Qt::AlignLeft, Qt::AlignHCenter, Qt::AlignRight, Qt::AlignJustify};
        bf.setAlignment(aligns[pick(4)]);
        if (pick(2))
            bf.setLeftMargin(pick(100));
        if (pick(3) == 0)
            bf.setRightMargin(pick(50));
        if (pick(3) == 0)
            bf.setTextIndent(pick(40) - 20);
        if (pick(3) == 0)
            bf.setTopMargin(pick(20));
        if (pick(3) == 0)
            bf.setBottomMargin(pick(20));
        // Case 0 keeps single line height. The + 1 in the other cases avoids a height of zero.
        switch (pick(4)) {
        case 1: bf.setLineHeight(150, QTextBlockFormat::ProportionalHeight); break;
        case 2: bf.setLineHeight(pick(30) + 1, QTextBlockFormat::FixedHeight); break;
        case 3: bf.setLineHeight(pick(30) + 1, QTextBlockFormat::MinimumHeight); break;
        default: break;
        }
        // Widths run from 15 to 75 in steps of 15, each side being drawn for separately.
        for (int side : kRtfBorderProperties)
            if (pick(5) == 0)
                bf.setProperty(side, 15 * (1 + pick(5)));
        if (pick(4) == 0)
            bf.setTabPositions({QTextOption::Tab(pick(200) + 1, QTextOption::LeftTab)});
        // A new document already has one block; inserting for the first paragraph too would leave
        // an empty one in front.
        if (b == 0)
            c.setBlockFormat(bf);
        else
            c.insertBlock(bf);
        const int list = pick(4);
        if (list == 1 || list == 2) {
            QTextListFormat lf;
            lf.setStyle(list == 1 ? QTextListFormat::ListDisc : QTextListFormat::ListDecimal);
            // The block was inserted with a fresh format and so is in no list yet. It joins the
            // list of the paragraph before it if the styles match, as neighbouring items do;
            // otherwise a new list starts.
            QTextBlock prev = c.block().previous();
            if (prev.isValid() && prev.textList() && prev.textList()->format().style() == lf.style())
                prev.textList()->add(c.block());
            else
                c.createList(lf);
        }
        // 0 to 4 runs, so some paragraphs stay empty.
        const int runs = pick(5);
        for (int r = 0; r < runs; ++r) {
            QTextCharFormat f;
            if (pick(2))
                f.setFontFamilies({QString::fromLatin1(families[pick(3)])});
            if (pick(6) == 0) {
                static const int charsets[] = {238, 204, 128, 161};
                f.setProperty(kRtfCharsetProperty, charsets[pick(4)]);
            }
            // 5 to 24.5 points in half-point steps, the steps RTF can express.
            f.setFontPointSize((pick(40) + 10) / 2.0);
            if (pick(2))
                f.setFontWeight(QFont::Bold);
            f.setFontItalic(pick(2));
            f.setFontUnderline(pick(3) == 0);
            f.setFontStrikeOut(pick(4) == 0);
            // The second pick happens only if the first fails: 1/4 superscript, 3/16 subscript,
            // 9/16 normal.
            f.setVerticalAlignment(pick(4) == 0 ? QTextCharFormat::AlignSuperScript
                                   : pick(4) == 0 ? QTextCharFormat::AlignSubScript
                                                  : QTextCharFormat::AlignNormal);
            if (pick(2))
                f.setForeground(colours[pick(5)]);
            if (pick(3) == 0)
                f.setBackground(colours[pick(5)]);
            if (pick(10) == 0) {
                QImage img(1 + pick(4), 1 + pick(4), QImage::Format_ARGB32);
                img.fill(colours[pick(5)]);
                // Block and run number make the name unique in the document, so no picture
                // replaces another's resource.
                const QString name = QStringLiteral("gen:%1-%2").arg(b).arg(r);
                doc.addResource(QTextDocument::ImageResource, QUrl(name), img);
                QTextImageFormat imf;
                imf.setName(name);
                // Different factors for width and height, so that mixing up the two would show.
                imf.setWidth(img.width() * 2);
                imf.setHeight(img.height() * 3);
                c.insertImage(imf);
                // The picture takes the place of the run's text, and the character format built
                // above goes unused.
                continue;
            }
            QString text;
            const int n = 1 + pick(4);
            for (int i = 0; i < n; ++i)
                text += Q(pieces[pick(static_cast<int>(std::size(pieces)))]);
            c.insertText(text, f);
        }
    }
}

class RtfRoundTrip : public testing::TestWithParam<unsigned> {};

TEST_P(RtfRoundTrip, GeneratedDocumentReadsBackEqual)
{
    // Parameter 1 covers seeds 50 to 99; the four parameters together cover 0 to 199 without
    // overlap.
    for (unsigned seed = GetParam() * 50; seed < GetParam() * 50 + 50; ++seed) {
        QTextDocument doc;
        BuildRandom(doc, seed);
        const QByteArray rtf = WriteRtf(doc);
        QTextDocument back;
        back.setDefaultFont(doc.defaultFont());
        QTextCursor cur(&back);
        ASSERT_TRUE(ReadRtf(cur, rtf));
        // The ASSERT stops at the first seed that fails and prints it with the RTF, which is
        // enough to repeat the case.
        ASSERT_EQ(rtftest::Describe(back).toStdString(), rtftest::Describe(doc).toStdString())
            << "seed " << seed << "\n" << rtf.toStdString();
        // Writing again gives the same bytes.
        ASSERT_EQ(WriteRtf(back).toStdString(), rtf.toStdString()) << "seed " << seed;
    }
}

INSTANTIATE_TEST_SUITE_P(Seeds, RtfRoundTrip, testing::Values(0u, 1u, 2u, 3u),
                         [](const testing::TestParamInfo<unsigned>& i) {
                             // Names each test by its first seed: From0, From50, From100 and
                             // From150.
                             return "From" + std::to_string(i.param * 50);
                         });

TEST(RtfWrite, DialectDetails)
{
    QTextDocument doc;
    doc.setDefaultFont(QFont(Q("Arial"), 12));
    QTextCursor c(&doc);
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    c.insertText(Q("a"), bold);
    // A format without a weight is not bold, so the writer has to switch bold off between the two
    // letters.
    c.insertText(Q("b"), QTextCharFormat());
    const QByteArray rtf = WriteRtf(doc);
    EXPECT_TRUE(rtf.startsWith("{\\rtf1\\ansi\\ansicpg1252\\deff0"));
    // Bold goes off by "\b0", never on by "\b1"; the last paragraph is closed too.
    EXPECT_TRUE(rtf.contains("\\b a\\b0 b\\par"));
    EXPECT_FALSE(rtf.contains("\\b1"));
    // No run sets a colour, so the table holds just its empty first entry, the automatic colour.
    EXPECT_TRUE(rtf.contains("{\\colortbl ;}"));
}

} // namespace

// Read RTF that goes through our writer and reader again unchanged: found by fuzzing, a picture
// scaled to a fraction of a twip (150 twips at 889 %) read back a fraction of a pixel wider.
TEST(RtfWrite, ReadRtfReadsBackEqual)
{
    // 150 twips at 889 % are 1333.5 twips, and at 333 % 499.5, neither a whole number. The second
    // input has no goal size, so its size has to come from \picw and \pich, with the scale on the
    // width alone. Four bytes are too few for a PNG, so the size is what matters here.
    const QByteArray inputs[] = {
        "{\\rtf1\\ansi{\\pict\\pngblip\\picwgoal150\\pichgoal150\\picscalex889\\picscaley333 "
        "89504e47}\\par}",
        "{\\rtf1\\ansi{\\pict\\pngblip\\picw7\\pich3\\picscalex101 89504e47}\\par}",
    };
    for (const QByteArray& input : inputs) {
        QTextDocument doc;
        doc.setDefaultFont(QFont(Q("Arial"), 12));
        QTextCursor cur(&doc);
        ASSERT_TRUE(ReadRtf(cur, input));
        const QByteArray rtf = WriteRtf(doc);
        QTextDocument back;
        back.setDefaultFont(doc.defaultFont());
        QTextCursor backCur(&back);
        ASSERT_TRUE(ReadRtf(backCur, rtf));
        // Compared with the document as first read, not with the input, so rounding is allowed on
        // the first reading but must not go on after it.
        EXPECT_EQ(rtftest::Describe(back).toStdString(), rtftest::Describe(doc).toStdString()) << input.toStdString();
        EXPECT_EQ(WriteRtf(back).toStdString(), rtf.toStdString()) << input.toStdString();
    }
}
