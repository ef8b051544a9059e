// The RTF writer. Character properties are written as changes from the run before, paragraph
// properties in full after "\pard", so a reader that knows only the common words reads it whole.
#include "platform/richedit/Rtf.h"

#include "QxCommon/CodePagesU.h"

#include <QBuffer>
#include <QColor>
#include <QImage>
#include <QPixmap>
#include <QTextBlock>
#include <QTextFragment>
#include <QTextList>

#include <cmath>
#include <vector>

namespace {

// The family name given to the bullets' entry in the font table, which the table builder adds
// last.
const QString kSymbolFont = QStringLiteral("Symbol");

// The defaults are the state a reader is in before any character word: font 0 from \deff0, 24
// half-points (12 pt) and automatic colours. They have to agree with that state, because a run
// equal to them writes nothing. Script is 0 for normal, 1 for superscript, 2 for subscript; Fg and
// Bg are positions in the colour table, 0 being automatic.
struct RunProps {
    int Font = 0;
    int HalfPoints = 24;
    bool Bold = false, Italic = false, Underline = false, Strike = false;
    int Script = 0;
    int Fg = 0, Bg = 0;
};

// Builds the font and colour tables in its constructor, since the header that lists them goes out
// before any text that refers to them. T must stay declared ahead of Fonts, Colors and SymbolFont,
// which are initialised from it. Out and Cur only move forward, so one object serves for one
// Run().
class Writer {
public:
    Writer(const QTextDocument& Doc, const QColor& TextColour) : D(Doc), T(Doc, TextColour) {}

    QByteArray Run()
    {
        Out += "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl";
        for (int i = 0; i < Fonts.size(); ++i) {
            Out += "{\\f" + QByteArray::number(i) + "\\fnil\\fcharset" + QByteArray::number(Fonts[i].second) + ' ';
            WriteFontName(Fonts[i].first);
            Out += ";}";
        }
        // The bare ";" is entry 0, the automatic colour, so the loop starts at 1 and the positions
        // in the file match those in Colors.
        Out += "}\r\n{\\colortbl ;";
        for (int i = 1; i < Colors.size(); ++i) {
            const QColor& c = Colors[i];
            Out += "\\red" + QByteArray::number(c.red()) + "\\green" + QByteArray::number(c.green()) + "\\blue"
                + QByteArray::number(c.blue()) + ";";
        }
        Out += "}\r\n\\viewkind4\\uc1";

        for (QTextBlock b = D.begin(); b.isValid(); b = b.next()) {
            WriteParagraph(b);
            for (auto it = b.begin(); !it.atEnd(); ++it)
                WriteFragment(it.fragment());
            // The line break ends the control word, so no blank is needed. Cur lives on into the
            // next paragraph because \pard resets paragraph properties only.
            Out += "\\par\r\n";
        }
        Out += "}\r\n";
        return Out;
    }

private:
    const QTextDocument& D;
    TRtfTables T;
    QList<std::pair<QString, int>>& Fonts = T.Fonts;
    QList<QColor>& Colors = T.Colors;
    const int SymbolFont = T.SymbolFont;
    QByteArray Out;
    RunProps Cur;
    bool NeedsDelimiter = false; // the last control word needs a blank before plain text

    // The blank is put off until plain text really follows, as another control word or a brace
    // ends this one by itself.
    void Word(const QByteArray& w)
    {
        Out += '\\';
        Out += w;
        NeedsDelimiter = true;
    }

    void Word(const QByteArray& w, long long v) { Word(w + QByteArray::number(v)); }

    // \pard has just cleared everything, so left alignment and zero values need no word.
    void WriteParagraph(const QTextBlock& b)
    {
        const QTextBlockFormat f = b.blockFormat();
        Word("pard");
        const Qt::Alignment a = f.alignment() & Qt::AlignHorizontal_Mask;
        if (a & Qt::AlignHCenter)
            Word("qc");
        else if (a & Qt::AlignJustify)
            Word("qj");
        else if ((a & Qt::AlignRight) || ((a & Qt::AlignTrailing) && !(a & Qt::AlignAbsolute)))
            Word("qr");
        if (f.textIndent() != 0)
            Word("fi", RtfTwips(f.textIndent()));
        if (f.leftMargin() != 0)
            Word("li", RtfTwips(f.leftMargin()));
        if (f.rightMargin() != 0)
            Word("ri", RtfTwips(f.rightMargin()));
        if (f.topMargin() != 0)
            Word("sb", RtfTwips(f.topMargin()));
        if (f.bottomMargin() != 0)
            Word("sa", RtfTwips(f.bottomMargin()));
        // \sl alone is a height in twips. \slmult1 turns it into a multiple of single spacing, so
        // 150 percent becomes \sl360\slmult1.
        if (const int sl = RtfLineSpace(f); sl != 0) {
            Word("sl", sl);
            if (f.lineHeightType() == QTextBlockFormat::ProportionalHeight)
                Word("slmult1");
        }
        // The order must match kRtfBorderProperties, as one index picks both the word and the
        // property. A property that is not set reads as 0 and gives no border.
        static const char* const sides[4] = {"brdrl", "brdrt", "brdrr", "brdrb"};
        for (int i = 0; i < 4; ++i)
            if (const int border = f.intProperty(kRtfBorderProperties[i]); border > 0) {
                Word(sides[i]);
                Word("brdrs");
                Word("brdrw", border);
            }
        for (const QTextOption::Tab& t : f.tabPositions())
            Word("tx", RtfTwips(t.position));
        if (QTextList* list = b.textList()) {
            const QTextListFormat::Style style = list->format().style();
            const bool numbered = style == QTextListFormat::ListDecimal || style == QTextListFormat::ListLowerAlpha
                || style == QTextListFormat::ListUpperAlpha || style == QTextListFormat::ListLowerRoman
                || style == QTextListFormat::ListUpperRoman;
            if (numbered) {
                // \pntext holds the marker as ready text for readers that do not know \pn, and \*
                // lets those skip the second group. itemNumber counts from 0, so the first item
                // shows "1.". All five numbered styles come out as decimal.
                Out += "{\\pntext " + QByteArray::number(list->itemNumber(b) + 1) + ".\\tab}";
                Out += "{\\*\\pn\\pnlvlbody\\pndec\\pnstart1\\pnindent0{\\pntxta.}}";
            } else {
                // This entry exists whenever a list is met here, because the table builder looked
                // for lists in the same document. The \f stays inside its braces, so Cur still
                // holds after the group.
                const QByteArray f = QByteArray::number(SymbolFont);
                Out += "{\\pntext\\f" + f + "\\'b7\\tab}{\\*\\pn\\pnlvlblt\\pnf" + f + "\\pnindent0{\\pntxtb\\'b7}}";
            }
            // The output now ends in "}", and a blank after it would show up as text.
            NeedsDelimiter = false;
        }
    }

    // The lookups must find entries that are already there, since the header is out by now. They
    // do because the table builder passed the same formats through the same functions.
    RunProps PropsOf(const QTextCharFormat& f)
    {
        RunProps p;
        p.Font = T.FontIndex(f);
        p.HalfPoints = RtfHalfPoints(f, D);
        p.Bold = f.fontWeight() >= QFont::DemiBold;
        p.Italic = f.fontItalic();
        p.Underline = f.fontUnderline();
        p.Strike = f.fontStrikeOut();
        p.Script = f.verticalAlignment() == QTextCharFormat::AlignSuperScript ? 1
            : f.verticalAlignment() == QTextCharFormat::AlignSubScript        ? 2
                                                                              : 0;
        p.Fg = T.ColorIndex(f, false);
        p.Bg = T.ColorIndex(f, true);
        return p;
    }

    // Only differences from Cur are written: after a bold run, a bold italic one adds just \i. Cur
    // is replaced at the end, once every comparison has used the old values.
    void WriteProps(const RunProps& p)
    {
        if (p.Font != Cur.Font)
            Word("f", p.Font);
        if (p.HalfPoints != Cur.HalfPoints)
            Word("fs", p.HalfPoints);
        if (p.Bold != Cur.Bold)
            Word(p.Bold ? "b" : "b0");
        if (p.Italic != Cur.Italic)
            Word(p.Italic ? "i" : "i0");
        if (p.Underline != Cur.Underline)
            Word(p.Underline ? "ul" : "ulnone");
        if (p.Strike != Cur.Strike)
            Word(p.Strike ? "strike" : "strike0");
        if (p.Script != Cur.Script)
            Word(p.Script == 1 ? "super" : p.Script == 2 ? "sub" : "nosupersub");
        if (p.Fg != Cur.Fg)
            Word("cf", p.Fg);
        if (p.Bg != Cur.Bg)
            Word("highlight", p.Bg);
        Cur = p;
    }

    void WriteFragment(const QTextFragment& frag)
    {
        const QTextCharFormat f = frag.charFormat();
        WriteProps(PropsOf(f));
        // Equal neighbouring images can share one fragment, so a picture is written for each
        // placeholder character in it.
        if (f.isImageFormat()) {
            const QString text = frag.text();
            for (QChar c : text)
                if (c == QChar::ObjectReplacementCharacter)
                    WriteImage(f.toImageFormat());
            return;
        }
        WriteText(frag.text(), false, Fonts[Cur.Font].second != 0);
    }

    void WriteImage(const QTextImageFormat& f)
    {
        // The property holds the picture's words, one blank, then its raw bytes. The first blank
        // is the divider, so the words themselves can have none. Anything not of this shape is
        // treated as an ordinary image.
        const QByteArray kept = f.property(kRtfMetafileProperty).toByteArray();
        const qsizetype blank = kept.indexOf(' ');
        if (kept.startsWith('\\') && blank > 0) {
            // A picture we could not draw goes back as it came: its words and its bytes.
            Out += "{\\pict" + kept.left(blank) + "\r\n";
            const QByteArray hex = kept.mid(blank + 1).toHex();
            for (qsizetype i = 0; i < hex.size(); i += 128) {
                Out += hex.mid(i, 128);
                Out += "\r\n";
            }
            Out += "}";
            NeedsDelimiter = false;
            return;
        }
        const QVariant res = D.resource(QTextDocument::ImageResource, QUrl(f.name()));
        QImage img = res.typeId() == QMetaType::QPixmap ? res.value<QPixmap>().toImage() : res.value<QImage>();
        // An image that cannot be had from the document's resources leaves nothing in the output.
        if (img.isNull())
            return;
        QByteArray png;
        QBuffer buf(&png);
        buf.open(QIODevice::WriteOnly);
        img.save(&buf, "PNG");
        // \picw and \pich give the pixel size, the goal words the size to show. Each side falls
        // back on its own to the pixels, at 15 twips each (1440 twips to the inch at 96 dpi): 100
        // pixels give 1500.
        const double w = f.width() > 0 ? f.width() : img.width();
        const double h = f.height() > 0 ? f.height() : img.height();
        Out += "{\\pict\\pngblip\\picw" + QByteArray::number(img.width()) + "\\pich" + QByteArray::number(img.height())
            + "\\picwgoal" + QByteArray::number(std::lround(w * 15)) + "\\pichgoal" + QByteArray::number(std::lround(h * 15))
            + "\r\n";
        const QByteArray hex = png.toHex();
        for (qsizetype i = 0; i < hex.size(); i += 128) {
            Out += hex.mid(i, 128);
            Out += "\r\n";
        }
        Out += "}";
        NeedsDelimiter = false;
    }

    // A font name is Windows-1252 bytes up to its ";", which it cannot hold.
    void WriteFontName(const QString& name)
    {
        QString clean;
        for (QChar c : name.trimmed())
            if (c.unicode() >= 0x20 && c != QLatin1Char(';'))
                clean += c;
        for (char b : StringToCodePage(clean, CP_WIN1252)) {
            if (b == '\\' || b == '{' || b == '}')
                Out += '\\';
            Out += b;
        }
    }

    void WriteText(const QString& s, bool inTable, bool unicodeOnly = false)
    {
        for (qsizetype i = 0; i < s.size(); ++i) {
            const QChar c = s[i];
            const char16_t u = c.unicode();
            if (u == '\t' && !inTable) {
                Word("tab");
                continue;
            }
            if (u == QChar::LineSeparator || u == '\n') {
                Word("line");
                continue;
            }
            if (u == QChar::ObjectReplacementCharacter || (u < 0x20 && u != '\t'))
                continue;
            if (u == '\\' || u == '{' || u == '}') {
                Out += '\\';
                Out += static_cast<char>(u);
                NeedsDelimiter = false;
                continue;
            }
            if (u >= 0x20 && u < 0x80) {
                // Without the blank, "7" after \fs24 would read as \fs247. Text that itself starts
                // with a blank gets two, as the reader swallows the first.
                if (NeedsDelimiter) {
                    Out += ' ';
                    NeedsDelimiter = false;
                }
                Out += static_cast<char>(u);
                continue;
            }
            if (!unicodeOnly && CharInCodePage(c, CP_WIN1252) && !c.isSurrogate() && !(u >= 0x80 && u < 0xA0)) {
                const QByteArray b = StringToCodePage(QString(c), CP_WIN1252);
                Out += "\\'" + b.toHex();
                NeedsDelimiter = false;
                continue;
            }
            // Everything else as a signed 16-bit "\u" with "?" for readers without Unicode;
            // a character beyond the basic plane is its two surrogates.
            Out += "\\u" + QByteArray::number(static_cast<qint16>(u)) + "?";
            NeedsDelimiter = false;
        }
    }
};

} // namespace

// Walks the whole document once, calling the lookups only for the entries they add. The default
// family must come first, because \deff0 names entry 0.
TRtfTables::TRtfTables(const QTextDocument& Doc, const QColor& TextColour)
    : FTextColour(TextColour.isValid() ? TextColour.toRgb() : QColor())
{
    DefaultFamily = Doc.defaultFont().family();
    Fonts.append({DefaultFamily, 0});
    Colors.append(QColor()); // the automatic colour
    bool bullets = false;
    for (QTextBlock b = Doc.begin(); b.isValid(); b = b.next()) {
        if (b.textList())
            bullets = true;
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat f = it.fragment().charFormat();
            FontIndex(f);
            ColorIndex(f, false);
            ColorIndex(f, true);
        }
    }
    // The bullets' font has an entry of its own: text in a font named Symbol is written as text
    // under an entry of charset 0, which finds that entry first.
    if (bullets) {
        // The size before the append is the new entry's index.
        SymbolFont = static_cast<int>(Fonts.size());
        Fonts.append({kSymbolFont, 2});
    }
}

// Family and character set: 0, or the one the text came with (then its characters beyond ASCII
// are written as "\\u", which a reader decoding "\\'hh" by that set cannot misread).
int TRtfTables::FontIndex(const QString& Family, int Charset)
{
    // The pair is the key, so one family with sets 0 and 204 takes two entries. New ones go at the
    // end, which keeps indices already handed out valid.
    int i = static_cast<int>(Fonts.indexOf(std::pair<QString, int>(Family, Charset)));
    if (i < 0) {
        Fonts.append({Family, Charset});
        i = static_cast<int>(Fonts.size()) - 1;
    }
    return i;
}

// Only the first family counts. Sets 3 to 255 are kept, so 204 stays 204, while 2, 300 or an unset
// property become 0.
int TRtfTables::FontIndex(const QTextCharFormat& Format)
{
    const QStringList families = Format.fontFamilies().toStringList();
    const int charset = Format.intProperty(kRtfCharsetProperty);
    return FontIndex(families.isEmpty() || families.first().isEmpty() ? DefaultFamily : families.first(),
                     charset > 2 && charset <= 255 ? charset : 0);
}

int TRtfTables::ColorIndex(const QTextCharFormat& Format, bool Background)
{
    const QBrush brush = Background ? Format.background() : Format.foreground();
    // Text without a colour of its own takes the caller's text colour if that is valid; a missing
    // background is always automatic.
    if (brush.style() == Qt::NoBrush)
        return Background || !FTextColour.isValid() ? 0 : ColorIndex(FTextColour);
    return ColorIndex(brush.color().toRgb());
}

int TRtfTables::ColorIndex(const QColor& c)
{
    // Entry 0 is skipped because an invalid QColor reports black from rgb(), so black text would
    // be taken for automatic. rgb() leaves out alpha, so colours differing only in transparency
    // share an entry.
    for (int i = 1; i < Colors.size(); ++i)
        if (Colors[i].rgb() == c.rgb())
            return i;
    Colors.append(c);
    return static_cast<int>(Colors.size()) - 1;
}

// A point is 20 twips, so 36 points give 720.
int RtfTwips(double Points) { return static_cast<int>(std::lround(Points * 20.0)); }

int RtfHalfPoints(const QTextCharFormat& Format, const QTextDocument& Doc)
{
    const double size =
        Format.hasProperty(QTextFormat::FontPointSize) ? Format.fontPointSize() : Doc.defaultFont().pointSizeF();
    // 10.5 points give 21. A default font sized in pixels reports -1 points, and then 24 is used.
    return size > 0 ? static_cast<int>(std::lround(size * 2)) : 24;
}

// Returns 0 where no \sl is needed. Proportional heights count 240 as single, so 80 percent gives
// 192. The sign tells the others apart: a fixed 12 points is -240, meaning exactly, and a minimum
// of 12 is 240, meaning at least.
int RtfLineSpace(const QTextBlockFormat& Format)
{
    switch (Format.lineHeightType()) {
    case QTextBlockFormat::ProportionalHeight:
        return Format.lineHeight() != 100 ? static_cast<int>(std::lround(Format.lineHeight() * 240.0 / 100.0)) : 0;
    case QTextBlockFormat::FixedHeight: return -RtfTwips(Format.lineHeight());
    case QTextBlockFormat::MinimumHeight: return RtfTwips(Format.lineHeight());
    default: return 0;
    }
}

// The writer keeps only a reference to Doc, which is enough as it is gone when this returns.
QByteArray WriteRtf(const QTextDocument& Doc, const QColor& TextColour) { return Writer(Doc, TextColour).Run(); }
