#pragma once
// The plain computations behind the splash and About windows: the premultiplied picture a shaped
// window shows, where a branding picture may come from, and the About window's comment lines.

#include <QImage>
#include <QString>
#include <QStringList>

namespace splash {

constexpr int PictureSize = 390;

// Picture's colours with the alpha of Mask (8-bit, same size): alpha := mask byte,
// colour := colour x alpha / 255 rounded. Pixels outside the mask are transparent.
QImage PremultiplyWithMask(const QImage& Picture, const QImage& Mask);

// "Splash.png" in the program's folder, then in "Ixo" under the shared program files folder
// (CommonProgramFiles, the system data folder when unset).
QStringList BrandingCandidates(const QString& ProgramDir, const QString& CommonProgramFiles);

// The first candidate that is a PNG of exactly 390 x 390 (size read from the header before
// decoding); a null image when none is, a file that fails to decode counting as none.
QImage LoadBranding(const QStringList& Candidates);

// Comments split at each backslash-n pair (two characters, not a line break), up to the first
// empty part; nothing for a blank text.
QStringList SplitCommentLines(const QString& Comments);

} // namespace splash
