/*
 * Prepares the image and text data for the splash and About windows, without any widget.
 * BrandingCandidates gives the paths in order of preference, and LoadBranding returns the first
 * that passes its checks. PremultiplyWithMask turns a picture and its mask into the form a
 * translucent window can show.
 */
#include "gui/dialogs/SplashCore.h"

#include <QDir>
#include <QImageReader>

namespace splash {

QImage PremultiplyWithMask(const QImage& Picture, const QImage& Mask)
{
    const QImage src = Picture.convertToFormat(QImage::Format_RGB32);
    const QImage mask = Mask.convertToFormat(QImage::Format_Grayscale8);
    QImage out(src.size(), QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::transparent);
    // If the sizes differ, only the common area is copied and the rest stays transparent.
    const int w = std::min(src.width(), mask.width());
    const int h = std::min(src.height(), mask.height());
    for (int y = 0; y < h; ++y) {
        const auto* s = reinterpret_cast<const QRgb*>(src.constScanLine(y));
        const uchar* m = mask.constScanLine(y);
        auto* d = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < w; ++x) {
            const int a = m[x];
            // Adding 127 rounds to nearest: c = 100 with a = 129 gives 13027 / 255 = 51. The
            // result never exceeds a, as premultiplied pixels require.
            auto mul = [a](int c) { return (c * a + 127) / 255; };
            d[x] = qRgba(mul(qRed(s[x])), mul(qGreen(s[x])), mul(qBlue(s[x])), a);
        }
    }
    return out;
}

QStringList BrandingCandidates(const QString& ProgramDir, const QString& CommonProgramFiles)
{
    const QString shared = CommonProgramFiles.isEmpty() ? QStringLiteral("/usr/share") : CommonProgramFiles;
    return {QDir(ProgramDir).filePath(QStringLiteral("Splash.png")),
            QDir(QDir(shared).filePath(QStringLiteral("Ixo"))).filePath(QStringLiteral("Splash.png"))};
}

QImage LoadBranding(const QStringList& Candidates)
{
    for (const QString& file : Candidates) {
        QImageReader reader(file);
        // The file's content decides the format, so another type renamed to .png is refused.
        reader.setDecideFormatFromContent(true);
        if (reader.format() != "png" || reader.size() != QSize(PictureSize, PictureSize))
            continue;
        QImage image;
        if (reader.read(&image) && image.size() == QSize(PictureSize, PictureSize))
            return image;
    }
    return QImage();
}

QStringList SplitCommentLines(const QString& Comments)
{
    QStringList lines;
    if (Comments.trimmed().isEmpty())
        return lines;
    // An empty part ends the list, so a text that starts with the separator gives no lines.
    for (const QString& part : Comments.split(QStringLiteral("\\n"))) {
        if (part.isEmpty())
            break;
        lines.append(part);
    }
    return lines;
}

} // namespace splash
