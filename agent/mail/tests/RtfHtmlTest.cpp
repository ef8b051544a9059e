// The RTF model read from the editor's RTF, the frequency list, and the HTML made from it.
#include "agent/mail/IntFreqListU.h"
#include "agent/mail/Rtf2HtmlU.h"
#include "agent/mail/XRTFU.h"

#include "platform/richedit/Rtf.h"

#include <QImage>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>

#include <gtest/gtest.h>

// This file's own names, apart from those of the test files compiled with it.
namespace RtfHtmlTestFile {

namespace {

// Checks the way from the editor's document to RTF, and from there to the paragraph model or to
// HTML. EditorRtf builds a QTextDocument through a cursor and writes it with WriteRtf; Parse
// collects what ParseRTF fills in, and RtfToHtml takes the same bytes to a finished page. Where
// the editor's writer would not give the wanted input, the RTF is written by hand. TIntFreqList, a
// list of numbers with their counts, is tested on its own.
QString Q(const char* s) { return QString::fromUtf8(s); }

TEST(IntFreqList, CountsAndSortsByCountLaterTieFirst)
{
    TIntFreqList l;
    // Add returns the position of the value: a new one goes to the end, a known one is only
    // counted and keeps its place.
    EXPECT_EQ(l.Add(5), 0);
    EXPECT_EQ(l.Add(7), 1);
    EXPECT_EQ(l.Add(5), 0);
    EXPECT_EQ(l.Add(9), 2);
    EXPECT_EQ(l.Add(9), 2);
    EXPECT_EQ(l.IndexOf(7), 1);
    EXPECT_EQ(l.IndexOf(8), -1);
    // Sorting moves the entries, so positions returned by Add before it no longer hold.
    l.SortByFreq();
    EXPECT_EQ(l.GetValue(0), 9); // 5 and 9 twice each: the later one first
    EXPECT_EQ(l.GetFreq(0), 2);
    EXPECT_EQ(l.GetValue(2), 7);
    TIntFreqList two;
    two.Add(1);
    two.Add(2);
    // With one of each the counts are equal, so 2, added last, comes first.
    two.SortByFreq();
    EXPECT_EQ(two.GetValue(0), 2);
}

// A document as the editor holds it, written to RTF by the editor's writer.
QByteArray EditorRtf(const std::function<void(QTextCursor&)>& Build)
{
    QTextDocument doc;
    // Fixes the font and size, since the document would otherwise take the default of the machine
    // the test runs on.
    doc.setDefaultFont(QFont(Q("Arial"), 10));
    QTextCursor c(&doc);
    Build(c);
    return WriteRtf(doc);
}

// What ParseRTF fills in together: Font and FGCol in a run's Props are indexes into Fonts and
// Colours, so a run can only be read beside these lists.
struct TParsed {
    std::vector<TParagraph> Paras;
    QStringList Fonts;
    QList<std::uint32_t> Colours;
};

TParsed Parse(const QByteArray& Rtf)
{
    TParsed p;
    ParseRTF(Rtf, p.Paras, p.Fonts, p.Colours);
    return p;
}

TEST(ParseRTF, RunsNumbersAndListRunsOfTheEditorsRtf)
{
    const QByteArray rtf = EditorRtf([](QTextCursor& c) {
        QTextCharFormat plain;
        plain.setFontPointSize(10.5);
        QTextCharFormat bold = plain;
        bold.setFontWeight(QFont::Bold);
        QTextCharFormat red = plain;
        red.setForeground(QColor(255, 0, 0));
        red.setFontFamilies({Q("Courier New")});
        QTextBlockFormat para;
        // Qt takes these measures in points and the model holds twentieths of a point, so 36
        // becomes 720 and -18 becomes -360 in the checks below.
        para.setAlignment(Qt::AlignHCenter);
        para.setLeftMargin(36);
        para.setTextIndent(-18);
        para.setRightMargin(9);
        para.setTopMargin(6);
        para.setBottomMargin(3);
        para.setLineHeight(12, QTextBlockFormat::FixedHeight);
        c.setBlockFormat(para);
        c.insertText(Q("a"), bold);
        c.insertText(Q("b\u20ac"), red);
        // U+2028 is Qt's line break within a paragraph; it must not start a new paragraph in the
        // model.
        c.insertText(Q("\u2028c"), plain);
        c.insertImage(QImage(2, 2, QImage::Format_RGB32));
        // An empty block format drops the centring and the indents, which the new block would
        // otherwise take over from the first paragraph.
        c.insertBlock(QTextBlockFormat());
        c.createList(QTextListFormat::ListDisc);
        c.insertText(Q("dot"), plain);
        c.insertBlock(QTextBlockFormat());
        c.createList(QTextListFormat::ListDecimal);
        c.insertText(Q("one"), plain);
        // Without a format the new block stays in the list, so its number goes on to 2.
        c.insertBlock();
        c.insertText(Q("two"), plain);
    });
    const TParsed p = Parse(rtf);
    ASSERT_EQ(p.Paras.size(), 4u);
    ASSERT_GE(p.Fonts.size(), 3);
    EXPECT_EQ(p.Fonts[0], Q("Arial"));
    EXPECT_EQ(p.Fonts[1], Q("Courier New"));
    EXPECT_EQ(p.Fonts.back(), Q("Symbol"));
    ASSERT_EQ(p.Colours.size(), 2);
    EXPECT_EQ(p.Colours[0], kRtfAutoColour);
    // Red sits in the lowest byte, the reverse of the usual #rrggbb order. Entry 0 is the
    // automatic colour, so the first real colour has index 1.
    EXPECT_EQ(p.Colours[1], 0x0000FFu);

    const TParagraph& first = p.Paras[0];
    ASSERT_EQ(first.Count(), 3);
    EXPECT_EQ(first.Runs[0].Text, Q("a"));
    EXPECT_TRUE(first.Runs[0].Props.Style & csBold);
    // Font sizes are in half points: 10.5 points make 21.
    EXPECT_EQ(first.Runs[0].Props.Size, 21);
    EXPECT_EQ(first.Runs[1].Text, Q("b\u20ac"));
    EXPECT_EQ(first.Runs[1].Props.Font, 1);
    EXPECT_EQ(first.Runs[1].Props.FGCol, 1);
    EXPECT_EQ(first.Runs[2].Text, Q("\nc")); // the line break; the image gives no run
    const TParaProp& pp = first.ParaProps;
    EXPECT_EQ(pp.Align, taCenter);
    EXPECT_EQ(pp.LeftIndent, 720);
    EXPECT_EQ(pp.FirstIndent, -360);
    EXPECT_EQ(pp.RightIndent, 180);
    EXPECT_EQ(pp.PreSpace, 120);
    EXPECT_EQ(pp.PostSpace, 60);
    // A negative line spacing stands for an exact height, here 12 points in twentieths.
    EXPECT_EQ(pp.LineSpace, -240);

    // The list marker is a run of its own before the text, with a tab at its end. The bullet uses
    // the Symbol font, which is the last in the font list.
    ASSERT_EQ(p.Paras[1].Count(), 2);
    EXPECT_EQ(p.Paras[1].Runs[0].Text, Q("\u00b7\t"));
    EXPECT_EQ(p.Paras[1].Runs[0].Props.Font, static_cast<int>(p.Fonts.size()) - 1);
    EXPECT_EQ(p.Paras[2].Runs[0].Text, Q("1.\t"));
    EXPECT_EQ(p.Paras[3].Runs[0].Text, Q("2.\t"));
    EXPECT_EQ(p.Paras[3].Runs[1].Text, Q("two"));
}

TEST(ParseRTF, OutsideRtfDecodesByTheFontsCharsetAndPlainTextReadsAsParagraphs)
{
    const TParsed ce = Parse("{\\rtf1\\ansi{\\fonttbl{\\f0\\fcharset238 Arial;}{\\f1\\fcharset0 Times;}}"
                             "\\f0 \\'e9\\f1 \\'e9\\u8364?\\par}");
    ASSERT_EQ(ce.Paras.size(), 1u);
    QString text;
    // The runs are joined because the font change splits the text; only the characters matter
    // here.
    for (const TRTFRun& r : ce.Paras[0].Runs)
        text += r.Text;
    EXPECT_EQ(text, Q("\u00e9\u00e9\u20ac"));
    // Input that does not start as RTF is taken as plain text, one paragraph to a line.
    const TParsed plain = Parse("no rtf\nhere");
    QStringList texts;
    for (const TParagraph& pr : plain.Paras)
        texts.append(pr.Runs.empty() ? QString() : pr.Runs[0].Text);
    EXPECT_EQ(texts, QStringList({Q("no rtf"), Q("here")}));
}

TEST(RtfToHtml, PlainMailGivesPlainHtml)
{
    const QByteArray rtf = EditorRtf([](QTextCursor& c) {
        QTextCharFormat f;
        f.setFontPointSize(10);
        c.insertText(Q("Hej\tAnna & <b>"), f);
        c.insertBlock();
        c.insertBlock();
        c.insertText(Q("x"), f);
    });
    const QString html = RtfToHtml(rtf, Q("RARUDI"));
    // The page is compared as a whole, so a change to its head shows up here first. Text in the
    // font and size of the body gets no span, a tab becomes two fixed blanks, and an empty
    // paragraph without formatting becomes a line break.
    EXPECT_EQ(html, Q("<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\" "
                      "\"http://www.w3.org/TR/html4/loose.dtd\">\r\n<html>\r\n<head>\r\n"
                      "<meta http-equiv=\"Content-Type\" content=\"text/html;charset=UTF-8\" />"
                      "<style>p{margin:0 0 0 0}</style>\r\n</head>\r\n"
                      "<body style=\"font-size:10.00pt;font-family:Arial\">"
                      "<p>Hej&nbsp;&nbsp;Anna &amp; &lt;b&gt;</p>\r\n<br />\r\n<p>x</p>\r\n</body></html>"));
}

TEST(RtfToHtml, DeviationsAsStyles)
{
    const QByteArray rtf = EditorRtf([](QTextCursor& c) {
        QTextCharFormat f;
        f.setFontPointSize(10);
        QTextCharFormat blue = f;
        blue.setForeground(QColor(0, 0, 255));
        blue.setFontWeight(QFont::Bold);
        QTextCharFormat big = f;
        big.setFontPointSize(10.5);
        big.setBackground(QColor(255, 255, 0));
        // A font name that would end the style attribute and open a tag if it were written out
        // unescaped.
        big.setFontFamilies({Q("a\"><script>")});
        c.insertText(Q("one "), f);
        c.insertText(Q("blue"), blue);
        c.insertText(Q(" \u20ac \U0001F600"), f);
        c.insertText(Q("big"), big);
        QTextBlockFormat centred;
        centred.setAlignment(Qt::AlignHCenter);
        centred.setLineHeight(12, QTextBlockFormat::FixedHeight);
        c.insertBlock(centred);
    });
    const QString html = RtfToHtml(rtf, Q("RARUDI"));
    EXPECT_TRUE(html.contains(Q("<span style=\"color:#0000ff\"><b>blue</b></span>"))) << html.toStdString();
    // Characters beyond Latin-1 are written as decimal references. U+1F600 takes two QChars, which
    // must be joined to give 128512 and not two references.
    EXPECT_TRUE(html.contains(Q(" &#8364; &#128512;")));
    EXPECT_TRUE(html.contains(Q("<span style=\"font-family:a&quot;&gt;&lt;script&gt;;font-size:10.50pt;"
                                "background-color:#ffff00\">big</span>")))
        << html.toStdString();
    // 12 points are 12/72 inch, rounded to 0.17. This paragraph is empty too, but it has
    // formatting of its own, so it stays a paragraph and a fixed blank gives it height.
    EXPECT_TRUE(html.contains(Q("<p style=\"text-align:center;line-height:0.17in\">&nbsp;</p>")));
    EXPECT_FALSE(html.contains(Q("<script>")));
}

TEST(RtfToHtml, ListsAndPicturesReadBackAsThePlainText)
{
    QTextDocument doc;
    doc.setDefaultFont(QFont(Q("Arial"), 10));
    QTextCursor c(&doc);
    c.insertText(Q("Intro \u00e5"));
    c.insertImage(QImage(4, 4, QImage::Format_RGB32));
    c.insertBlock();
    c.createList(QTextListFormat::ListDisc);
    c.insertText(Q("dot"));
    const QString html = RtfToHtml(WriteRtf(doc), Q("RARUDI"));
    EXPECT_FALSE(html.contains(Q("89504e47"))) << "picture hex in the HTML";
    // The middle dot is within Latin-1, so it stands as itself, followed by the two fixed blanks
    // of its tab.
    EXPECT_TRUE(html.contains(Q("\u00b7&nbsp;&nbsp;</span>dot"))) << html.toStdString();
    // Qt keeps the line break after each paragraph as a blank at its end.
    QTextDocument back;
    back.setHtml(html);
    QStringList lines = back.toPlainText().split(QLatin1Char('\n'));
    for (QString& l : lines)
        l = l.trimmed();
    // toPlainText gives fixed blanks back as ordinary ones, so two blanks follow the dot. Trimming
    // takes only the ends of a line and leaves them in place.
    EXPECT_EQ(lines, QStringList({Q("Intro \u00e5"), Q("\u00b7  dot")}));
}

} // namespace

} // namespace RtfHtmlTestFile
