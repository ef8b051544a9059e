/*
 * Builds the paragraph model by letting ReadRtf load the RTF into a scratch QTextDocument and
 * walking its blocks and fragments. ParseRTF first sets the default font, then reads, then makes
 * TRtfTables from the filled document; PropsOf takes its font and colour numbers from those
 * tables, so this order matters. The results are appended, and the numbers match positions in the
 * caller's lists only if these were empty.
 */
#include "agent/mail/XRTFU.h"

#include "platform/richedit/Rtf.h"

#include "QxCommon/CodePagesU.h"

#include <QRegularExpression>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>
#include <QTextList>

namespace {

TCharProp PropsOf(const QTextCharFormat& F, const QTextDocument& Doc, TRtfTables& Tables)
{
    TCharProp p;
    p.Font = Tables.FontIndex(F);
    p.Size = RtfHalfPoints(F, Doc);
    p.FGCol = Tables.ColorIndex(F, false);
    p.BGCol = Tables.ColorIndex(F, true);
    // Weights from DemiBold up count as bold, since the model has a single bold bit.
    if (F.fontWeight() >= QFont::DemiBold)
        p.Style |= csBold;
    if (F.fontItalic())
        p.Style |= csItalic;
    if (F.fontUnderline())
        p.Style |= csUnderline;
    if (F.fontStrikeOut())
        p.Style |= csStrike;
    p.Script = F.verticalAlignment() == QTextCharFormat::AlignSuperScript ? spSuper
               : F.verticalAlignment() == QTextCharFormat::AlignSubScript ? spSub
                                                                            : spNormal;
    return p;
}

TParaProp ParaPropsOf(const QTextBlockFormat& F)
{
    TParaProp p;
    // The mask drops vertical flags; whatever matches no test below stays taLeft.
    const Qt::Alignment a = F.alignment() & Qt::AlignHorizontal_Mask;
    if (a & Qt::AlignHCenter)
        p.Align = taCenter;
    else if (a & Qt::AlignJustify)
        p.Align = taJustify;
    else if ((a & Qt::AlignRight) || ((a & Qt::AlignTrailing) && !(a & Qt::AlignAbsolute)))
        p.Align = taRight;
    p.FirstIndent = RtfTwips(F.textIndent());
    p.LeftIndent = RtfTwips(F.leftMargin());
    p.RightIndent = RtfTwips(F.rightMargin());
    p.PreSpace = RtfTwips(F.topMargin());
    p.PostSpace = RtfTwips(F.bottomMargin());
    p.LineSpace = RtfLineSpace(F);
    return p;
}

// The family of the RTF's default font ("\\deff" in the font table), which the reader leaves as
// each run's family: the scratch document takes it as its default, so it is font 0 again.
QString DefaultFamily(const QByteArray& RTF)
{
    // Looks for "\deff" before the first inner group, within the first 4096 bytes. For
    // "{\rtf1\ansi\deff2{\fonttbl{\f2\fswiss\fcharset0 Arial;}}" the number is 2 and the entry
    // pattern then captures "Arial". Without "\deff" font 0 is looked up.
    static const QRegularExpression deff(QStringLiteral("^\\{\\\\rtf1?[^{]*?\\\\deff(\\d+)"));
    const QString head = QString::fromLatin1(RTF.left(4096));
    const QRegularExpressionMatch m = deff.match(head);
    const QString number = m.hasMatch() ? m.captured(1) : QStringLiteral("0");
    const QRegularExpression entry(QStringLiteral("\\{\\\\f") + number +
                                   QStringLiteral("((?:\\\\[a-z]+-?\\d*)*) ?([^;{}\\\\]*);"));
    const QRegularExpressionMatch e = entry.match(head);
    // Latin-1 maps bytes one to one, so toLatin1 restores the original bytes for decoding as
    // Windows-1252. With no matching entry the result is empty and ParseRTF leaves the document's
    // default font alone.
    return e.hasMatch() ? CodePageToString(e.captured(2).toLatin1(), CP_WIN1252).trimmed() : QString();
}

// Any other list style is given a bullet.
bool IsNumbered(QTextListFormat::Style S)
{
    return S == QTextListFormat::ListDecimal || S == QTextListFormat::ListLowerAlpha ||
           S == QTextListFormat::ListUpperAlpha || S == QTextListFormat::ListLowerRoman ||
           S == QTextListFormat::ListUpperRoman;
}

} // namespace

void ParseRTF(const QByteArray& RTF, std::vector<TParagraph>& Paragraphs, QStringList& FontNames,
              QList<std::uint32_t>& Colours)
{
    QTextDocument doc;
    if (const QString family = DefaultFamily(RTF); !family.isEmpty())
        doc.setDefaultFont(QFont(family));
    {
        QTextCursor cursor(&doc);
        ReadRtf(cursor, RTF);
    }
    TRtfTables tables(doc);
    for (const auto& f : tables.Fonts)
        FontNames.append(f.first);
    // An invalid QColor stands for automatic. Its value lies above the 24 colour bits, so no real
    // colour can equal it.
    for (const QColor& c : tables.Colors)
        Colours.append(c.isValid() ? static_cast<std::uint32_t>(c.red() | (c.green() << 8) | (c.blue() << 16))
                                   : kRtfAutoColour);

    // The properties in force: the writer writes a list item's number or bullet with the
    // properties of the run before it.
    TCharProp current;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
        TParagraph para;
        para.ParaProps = ParaPropsOf(b.blockFormat());
        if (QTextList* list = b.textList()) {
            TRTFRun mark;
            // Has to come before the fragment loop: current still holds the last fragment of an
            // earlier paragraph, or the defaults at the start.
            mark.Props = current;
            if (IsNumbered(list->format().style())) {
                // itemNumber counts from 0, so the first item reads "1." and a tab.
                mark.Text = QString::number(list->itemNumber(b) + 1) + QStringLiteral(".\t");
            } else {
                mark.Text = QStringLiteral("\u00b7\t");
                mark.Props.Font = tables.SymbolFont;
            }
            para.Runs.push_back(mark);
        }
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment frag = it.fragment();
            const QTextCharFormat f = frag.charFormat();
            // Set before the image test, so an image's format also carries over to a following
            // list mark.
            current = PropsOf(f, doc, tables);
            if (f.isImageFormat())
                continue;
            QString text;
            text.reserve(frag.length());
            for (QChar c : frag.text()) {
                // Line separators become line feeds and carriage returns are dropped with the
                // other control characters, so TextToHtml sees a lone feed and writes a "br".
                if (c == QChar::LineSeparator || c == QLatin1Char('\n'))
                    text += QLatin1Char('\n');
                else if (c != QChar::ObjectReplacementCharacter && (c.unicode() >= 0x20 || c == QLatin1Char('\t')))
                    text += c;
            }
            // A fragment with nothing left gives no run and so has no vote in the converter's
            // choice of defaults.
            if (!text.isEmpty())
                para.Runs.push_back({text, current});
        }
        // Empty paragraphs are kept, because they are the blank lines of the text.
        Paragraphs.push_back(std::move(para));
    }
}
