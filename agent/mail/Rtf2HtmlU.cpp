/*
 * Writes parsed RTF as one HTML string, styling by difference. RtfToHtml hands the bytes to a
 * TConverter, whose Run fills the paragraphs and tables through ParseRTF, picks the document's
 * font, colour and size and puts them on the body element. Paragraph then picks the same three for
 * each paragraph, writes on "p" what differs from the document, and on a "span" what differs from
 * the paragraph. CSS inheritance supplies the rest, so the document's choice must be settled
 * before the first Paragraph call. TextToHtml escapes the text itself.
 */
#include "agent/mail/Rtf2HtmlU.h"

#include "agent/mail/IntFreqListU.h"
#include "agent/mail/XRTFU.h"

#include "QxCommon/SystemU.h"

namespace {

// Fixed notation with a decimal point in any locale, as CSS needs: 12 gives "12.00", never an
// exponent or a decimal comma.
QString Num(double V) { return QString::number(V, 'f', 2); }

// Red sits in the lowest byte, so 0x0000FF gives "#ff0000". The zero fill keeps each part at two
// digits.
QString Colour(std::uint32_t Rgb)
{
    return QStringLiteral("#%1%2%3")
        .arg(Rgb & 0xFF, 2, 16, QLatin1Char('0'))
        .arg((Rgb >> 8) & 0xFF, 2, 16, QLatin1Char('0'))
        .arg((Rgb >> 16) & 0xFF, 2, 16, QLatin1Char('0'));
}

// The semicolon goes before each declaration but the first, so an empty List also means "no style"
// to the callers. Value is written as it comes; text from the document has to pass through
// AttrText first.
void AddStyle(QString& List, const QString& Name, const QString& Value)
{
    if (!List.isEmpty())
        List += QLatin1Char(';');
    List += Name + QLatin1Char(':') + Value;
}

void AddStyle(QString& List, const QString& Name, double Number, const QString& Unit)
{
    AddStyle(List, Name, Num(Number) + Unit);
}

// A font name inside a style attribute: the customer's text may have come in through the editor.
QString AttrText(const QString& S)
{
    QString out;
    for (QChar c : S) {
        switch (c.unicode()) {
        case '&': out += QStringLiteral("&amp;"); break;
        case '"': out += QStringLiteral("&quot;"); break;
        case '<': out += QStringLiteral("&lt;"); break;
        case '>': out += QStringLiteral("&gt;"); break;
        default: out += c;
        }
    }
    return out;
}

// Style and Content are inserted unescaped: both must be finished markup by now.
QString Element(const char* Tag, const QString& Style, const QString& Content)
{
    const QString tag = QLatin1String(Tag);
    if (Style.isEmpty())
        return QLatin1Char('<') + tag + QLatin1Char('>') + Content + QStringLiteral("</") + tag + QLatin1Char('>');
    return QLatin1Char('<') + tag + QStringLiteral(" style=\"") + Style + QStringLiteral("\">") + Content +
           QStringLiteral("</") + tag + QLatin1Char('>');
}

class TConverter {
public:
    // Meant for one call per object, because ParseRTF appends to the member lists.
    QString Run(const QByteArray& RTF)
    {
        ParseRTF(RTF, Paras, Fonts, Colours);
        // Document defaults.
        TIntFreqList fonts, colours, sizes;
        bool anyRun = false;
        for (const TParagraph& p : Paras)
            for (const TRTFRun& r : p.Runs) {
                // One entry per run, whatever its length: three one-letter runs outweigh a single
                // long one.
                fonts.Add(r.Props.Font);
                colours.Add(r.Props.FGCol);
                sizes.Add(r.Props.Size);
                anyRun = true;
            }
        // Without a run the member defaults stand, and GetValue(0) is not asked of an empty list.
        if (anyRun) {
            fonts.SortByFreq();
            colours.SortByFreq();
            sizes.SortByFreq();
            DocFont = fonts.GetValue(0);
            DocColour = colours.GetValue(0);
            DocSize = sizes.GetValue(0);
        }
        QString bodyStyle;
        // Sizes are half-points: 24 is written as "12.00pt".
        AddStyle(bodyStyle, QStringLiteral("font-size"), DocSize / 2.0, QStringLiteral("pt"));
        if (!Fonts.isEmpty())
            AddStyle(bodyStyle, QStringLiteral("font-family"), AttrText(FontName(DocFont)));
        // An automatic colour is not written, which leaves the choice to the reader's mail
        // program.
        if (!Colours.isEmpty() && ColourAt(DocColour) != kRtfAutoColour)
            AddStyle(bodyStyle, QStringLiteral("color"), Colour(ColourAt(DocColour)));

        QString out;
        out += QStringLiteral("<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\" "
                              "\"http://www.w3.org/TR/html4/loose.dtd\">\r\n");
        out += QStringLiteral("<html>\r\n<head>\r\n");
        out += QStringLiteral("<meta http-equiv=\"Content-Type\" content=\"text/html;charset=UTF-8\" />");
        // Takes away the browser's own paragraph margins, so that only the spacing written on a
        // "p" separates paragraphs.
        out += QStringLiteral("<style>p{margin:0 0 0 0}</style>\r\n");
        out += QStringLiteral("</head>\r\n");
        out += QStringLiteral("<body style=\"") + bodyStyle + QStringLiteral("\">");
        for (const TParagraph& p : Paras)
            out += Paragraph(p);
        out += QStringLiteral("</body></html>");
        return out;
    }

private:
    std::vector<TParagraph> Paras;
    QStringList Fonts;
    QList<std::uint32_t> Colours;
    // The document's choice: indexes into Fonts and Colours, and a size in half-points.
    int DocFont = 0;
    int DocColour = 0;
    int DocSize = 24;

    // Callers test Fonts for emptiness first, so a model without a font table gives no font-family
    // instead of an exception. ColourAt is used the same way.
    QString FontName(int Index) const
    {
        if (Index < 0 || Index >= Fonts.size())
            throw EConvertError(QStringLiteral("Font %1 is not in the font table").arg(Index));
        return Fonts[Index];
    }

    std::uint32_t ColourAt(int Index) const
    {
        if (Index < 0 || Index >= Colours.size())
            throw EConvertError(QStringLiteral("Colour %1 is not in the colour table").arg(Index));
        return Colours[Index];
    }

    QString Paragraph(const TParagraph& P)
    {
        TIntFreqList fonts, colours, sizes;
        // The document's values get one vote each, so an empty paragraph has a result too and
        // follows the document. With a document size of 24, two runs of 28 outvote it; a single
        // one only ties, and SortByFreq settles the order.
        fonts.Add(DocFont);
        colours.Add(DocColour);
        sizes.Add(DocSize);
        for (const TRTFRun& r : P.Runs) {
            fonts.Add(r.Props.Font);
            colours.Add(r.Props.FGCol);
            sizes.Add(r.Props.Size);
        }
        fonts.SortByFreq();
        colours.SortByFreq();
        sizes.SortByFreq();
        const int font = fonts.GetValue(0);
        const int colour = colours.GetValue(0);
        const int size = sizes.GetValue(0);

        QString style;
        if (!Fonts.isEmpty() && font != DocFont)
            AddStyle(style, QStringLiteral("font-family"), AttrText(FontName(font)));
        if (size != DocSize)
            AddStyle(style, QStringLiteral("font-size"), size / 2.0, QStringLiteral("pt"));
        if (!Colours.isEmpty() && colour != DocColour && ColourAt(colour) != kRtfAutoColour)
            AddStyle(style, QStringLiteral("color"), Colour(ColourAt(colour)));
        const TParaProp& pp = P.ParaProps;
        // Left alignment is the HTML default and needs no declaration.
        switch (pp.Align) {
        case taCenter: AddStyle(style, QStringLiteral("text-align"), QStringLiteral("center")); break;
        case taRight: AddStyle(style, QStringLiteral("text-align"), QStringLiteral("right")); break;
        case taJustify: AddStyle(style, QStringLiteral("text-align"), QStringLiteral("justify")); break;
        default: break;
        }
        const QString in = QStringLiteral("in");
        // Twips to inches, 1440 to the inch: an indent of 720 gives "0.50in".
        if (pp.FirstIndent != 0)
            AddStyle(style, QStringLiteral("text-indent"), pp.FirstIndent / 1440.0, in);
        if (pp.LeftIndent != 0)
            AddStyle(style, QStringLiteral("margin-left"), pp.LeftIndent / 1440.0, in);
        if (pp.RightIndent != 0)
            AddStyle(style, QStringLiteral("margin-right"), pp.RightIndent / 1440.0, in);
        if (pp.PreSpace != 0)
            AddStyle(style, QStringLiteral("margin-top"), pp.PreSpace / 1440.0, in);
        if (pp.PostSpace != 0)
            AddStyle(style, QStringLiteral("margin-bottom"), pp.PostSpace / 1440.0, in);
        // The sign of the line spacing is dropped, as CSS takes no negative height: 360 and -360
        // both give "0.25in".
        if (pp.LineSpace != 0)
            AddStyle(style, QStringLiteral("line-height"), qAbs(pp.LineSpace) / 1440.0, in);

        QString content;
        for (const TRTFRun& r : P.Runs) {
            const TCharProp& c = r.Props;
            QString runStyle;
            // Compared with the paragraph's choice, not the document's, since the "span" inherits
            // from the "p" around it.
            if (!Fonts.isEmpty() && c.Font != font)
                AddStyle(runStyle, QStringLiteral("font-family"), AttrText(FontName(c.Font)));
            if (c.Size != size)
                AddStyle(runStyle, QStringLiteral("font-size"), c.Size / 2.0, QStringLiteral("pt"));
            if (!Colours.isEmpty()) {
                if (ColourAt(c.FGCol) != kRtfAutoColour && c.FGCol != colour)
                    AddStyle(runStyle, QStringLiteral("color"), Colour(ColourAt(c.FGCol)));
                // Background index 0 counts as no background, whatever colour the table holds
                // there.
                if (ColourAt(c.BGCol) != kRtfAutoColour && c.BGCol != 0)
                    AddStyle(runStyle, QStringLiteral("background-color"), Colour(ColourAt(c.BGCol)));
            }
            QString text = TextToHtml(r.Text);
            // Each step wraps the result of the one before, so script is innermost and the "span"
            // outermost: a bold italic coloured "x" becomes span, i, b, then the text. Tags
            // therefore close in the right order.
            if (c.Script == spSuper)
                text = Element("sup", QString(), text);
            else if (c.Script == spSub)
                text = Element("sub", QString(), text);
            if (c.Style & csBold)
                text = Element("b", QString(), text);
            if (c.Style & csItalic)
                text = Element("i", QString(), text);
            if (c.Style & csUnderline)
                text = Element("u", QString(), text);
            if (c.Style & csStrike)
                text = Element("del", QString(), text);
            if (!runStyle.isEmpty())
                text = Element("span", runStyle, text);
            content += text;
        }
        // A browser gives an empty "p" no height. A blank line is thus a bare "br", or, when it
        // has a style to carry, a "p" around a non-breaking space.
        if (content.isEmpty()) {
            if (style.isEmpty())
                return QStringLiteral("<br />\r\n");
            content = QStringLiteral("&nbsp;");
        }
        return Element("p", style, content) + QStringLiteral("\r\n");
    }
};

} // namespace

QString TextToHtml(const QString& Text)
{
    QString out;
    // Room for an eighth more than the text, a guess that saves reallocations; longer output still
    // grows.
    out.reserve(Text.size() + Text.size() / 8);
    for (qsizetype i = 0; i < Text.size(); ++i) {
        const char16_t c = Text[i].unicode();
        // A pair is one character: one reference of its code point (two would name halves).
        if (Text[i].isHighSurrogate() && i + 1 < Text.size() && Text[i + 1].isLowSurrogate()) {
            // U+1F600, two UTF-16 units, gives "&#128512;". The extra step of i passes over the
            // low half.
            out += QStringLiteral("&#") + QString::number(QChar::surrogateToUcs4(Text[i], Text[i + 1])) + QLatin1Char(';');
            ++i;
            continue;
        }
        if (c > 255) {
            out += QStringLiteral("&#") + QString::number(c) + QLatin1Char(';');
            continue;
        }
        switch (c) {
        case '\t': out += QStringLiteral("&nbsp;&nbsp;"); break;
        // After a carriage return, which the default case has already copied, the feed completes a
        // plain line break in the source. A lone feed, the form ParseRTF gives a break inside a
        // paragraph, becomes visible as "br".
        case '\n':
            if (i > 0 && Text[i - 1] == QLatin1Char('\r'))
                out += QLatin1Char('\n');
            else
                out += QStringLiteral("<br />\r\n");
            break;
        case '&': out += QStringLiteral("&amp;"); break;
        case '<': out += QStringLiteral("&lt;"); break;
        case '>': out += QStringLiteral("&gt;"); break;
        case 0xA0: out += QStringLiteral("&nbsp;"); break;
        // Characters up to 255, such as "é", stay as they are. Quotes do too, so the result fits
        // element content; attribute values go through AttrText.
        default: out += QChar(c);
        }
    }
    return out;
}

// A new converter for each call keeps one document's tables out of the next.
QString RtfToHtml(const QByteArray& RTF, const QString& Title)
{
    Q_UNUSED(Title);
    return TConverter().Run(RTF);
}
