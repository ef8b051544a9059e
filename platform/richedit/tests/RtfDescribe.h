/*
 * Turns a QTextDocument into one string, so that two documents can be compared with a plain string
 * comparison. Describe walks the blocks in order, heads each with a line from BlockProps, then
 * walks the block's fragments and asks CharProps for a key to each text run, while pictures are
 * spelled out pixel by pixel. The functions keep no state between calls. What the string leaves
 * out, such as which QTextList object a paragraph belongs to, cannot make a comparison fail.
 */
#pragma once
// A canonical text of what a document shows, for comparing a document with its RTF read back:
// paragraphs with their properties, runs with their effective character properties (the
// document's default font and size where a run sets none), pictures by size and pixels.

#include "platform/richedit/Rtf.h"

#include <QImage>
#include <QPixmap>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>
#include <QTextList>

#include <cmath>

namespace rtftest {

inline QString Brush(const QBrush& b)
{
    // name() gives "#rrggbb" without alpha, so two colours that differ in transparency alone
    // compare equal.
    return b.style() == Qt::NoBrush ? QStringLiteral("-") : b.color().name();
}

inline QString CharProps(const QTextDocument& doc, const QTextCharFormat& f)
{
    const QStringList families = f.fontFamilies().toStringList();
    const QString family = families.isEmpty() || families.first().isEmpty() ? doc.defaultFont().family() : families.first();
    // The property is tested first because fontPointSize() returns 0 for a run that sets no size.
    const double size = f.hasProperty(QTextFormat::FontPointSize) ? f.fontPointSize() : doc.defaultFont().pointSizeF();
    // Bold underlined red Arial at 12 points with character set 238 gives
    // "Arial/12BU/v0/#ff0000/-/cs238". A run without the character set property gives cs0, the
    // same as one that stores 0.
    return QStringLiteral("%1/%2%3%4%5%6/v%7/%8/%9/cs%10")
        .arg(family)
        .arg(size)
        .arg(f.fontWeight() >= QFont::DemiBold ? "B" : "")
        .arg(f.fontItalic() ? "I" : "")
        .arg(f.fontUnderline() ? "U" : "")
        .arg(f.fontStrikeOut() ? "S" : "")
        .arg(static_cast<int>(f.verticalAlignment()))
        .arg(Brush(f.foreground()), Brush(f.background()))
        .arg(f.intProperty(kRtfCharsetProperty));
}

inline QString BlockProps(const QTextBlock& b)
{
    const QTextBlockFormat f = b.blockFormat();
    // The mask drops vertical flags; whatever is not centred, justified or right then counts as
    // "L", including a block that sets no alignment.
    const Qt::Alignment a = f.alignment() & Qt::AlignHorizontal_Mask;
    const char* align = (a & Qt::AlignHCenter) ? "C" : (a & Qt::AlignJustify) ? "J" : (a & Qt::AlignRight) ? "R" : "L";
    QStringList tabs;
    for (const QTextOption::Tab& t : f.tabPositions())
        tabs << QString::number(t.position);
    QString list = QStringLiteral("-");
    // Every style but decimal counts as "bullet", so a disc and a circle compare equal.
    if (b.textList())
        list = b.textList()->format().style() == QTextListFormat::ListDecimal ? QStringLiteral("decimal")
                                                                             : QStringLiteral("bullet");
    // Single line height prints 0 whatever value is stored beside it, since the value has no
    // effect there. A centred paragraph with a bottom margin of 10 gives "C fi0 li0 ri0 sb0 sa10
    // lh0:0 tabs[] list:- border:0/0/0/0".
    return QStringLiteral("%1 fi%2 li%3 ri%4 sb%5 sa%6 lh%7:%8 tabs[%9] list:%10 border:%11")
        .arg(QLatin1String(align))
        .arg(f.textIndent())
        .arg(f.leftMargin())
        .arg(f.rightMargin())
        .arg(f.topMargin())
        .arg(f.bottomMargin())
        .arg(f.lineHeightType())
        .arg(f.lineHeightType() == QTextBlockFormat::SingleHeight ? 0 : f.lineHeight())
        .arg(tabs.join(QLatin1Char(',')), list)
        .arg(QStringLiteral("%1/%2/%3/%4")
                 .arg(f.intProperty(kRtfLeftBorderProperty))
                 .arg(f.intProperty(kRtfTopBorderProperty))
                 .arg(f.intProperty(kRtfRightBorderProperty))
                 .arg(f.intProperty(kRtfBottomBorderProperty)));
}

inline QString Describe(const QTextDocument& doc)
{
    QString out;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
        out += QStringLiteral("[%1]\n").arg(BlockProps(b));
        // Character by character, so that runs split or merged differently still compare.
        QString lastProps;
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment frag = it.fragment();
            const QTextCharFormat f = frag.charFormat();
            if (f.isImageFormat()) {
                const QTextImageFormat im = f.toImageFormat();
                const QVariant res = doc.resource(QTextDocument::ImageResource, QUrl(im.name()));
                // An image resource may be held as a QPixmap or a QImage. If neither is found the
                // image is null and the pixel list stays empty, but the picture still gets its
                // line with its size.
                QImage img = res.typeId() == QMetaType::QPixmap ? res.value<QPixmap>().toImage() : res.value<QImage>();
                // One common format makes pixel() give the same hex digits however the image was
                // stored.
                img = img.convertToFormat(QImage::Format_ARGB32);
                QString pixels;
                for (int y = 0; y < img.height(); ++y)
                    for (int x = 0; x < img.width(); ++x)
                        pixels += QString::number(img.pixel(x, y), 16) + QLatin1Char(' ');
                // Qt can merge equal neighbouring pictures into one fragment, whose length is then
                // their number; each gets its own line.
                for (int i = 0; i < frag.length(); ++i)
                    out += QStringLiteral("  <image %1x%2 %3>\n").arg(im.width()).arg(im.height()).arg(pixels);
                // Clearing the key makes text after a picture state its properties again, even if
                // they equal those before it.
                lastProps.clear();
                continue;
            }
            const QString props = CharProps(doc, f);
            if (props != lastProps) {
                out += QStringLiteral("\n  {%1} ").arg(props);
                lastProps = props;
            }
            out += frag.text();
        }
        out += QLatin1Char('\n');
    }
    return out;
}

} // namespace rtftest
