// The splash's plain parts: the premultiplied picture, which branding file is taken, and the
// About window's comment lines.
#include "gui/dialogs/SplashCore.h"

#include "testsupport/TestSupport.h"

#include <QFile>
#include <QColor>
#include <QDir>
#include <QImage>

#include <gtest/gtest.h>

#include <functional>
#include <ostream>

// This file's own names, apart from those of the test files compiled with it.
namespace SplashCoreTestFile {

namespace {

// Tests three jobs that need no window: joining a picture and a grey mask into one premultiplied
// image, taking the first usable branding picture from a list of files, and splitting a comment
// text into lines. Each runs over a table whose case names become test names. The branding cases
// write real files into temporary folders, because the content and the pixel size decide, not the
// file name. BrandingCandidates sets the order that LoadBranding follows, the program's folder
// before the shared one.
struct PixelCase {
    const char* Name;
    QRgb Colour;
    int Alpha;
    QRgb Expected;
};

void PrintTo(const PixelCase& c, std::ostream* os) { *os << c.Name; }

struct Premultiply : ::testing::TestWithParam<PixelCase> {};

TEST_P(Premultiply, TakesTheMaskAsAlphaAndScalesTheColourRounded)
{
    const PixelCase& c = GetParam();
    QImage picture(2, 1, QImage::Format_RGB32);
    picture.fill(c.Colour);
    QImage mask(2, 1, QImage::Format_Grayscale8);
    mask.fill(0);
    mask.setPixel(0, 0, qRgb(c.Alpha, c.Alpha, c.Alpha));
    const QImage out = splash::PremultiplyWithMask(picture, mask);
    EXPECT_EQ(out.format(), QImage::Format_ARGB32_Premultiplied);
    // The stored words are read directly, since the expected colours are already multiplied by
    // their alpha.
    EXPECT_EQ(reinterpret_cast<const QRgb*>(out.constScanLine(0))[0], c.Expected);
    EXPECT_EQ(reinterpret_cast<const QRgb*>(out.constScanLine(0))[1], 0u) << "outside the mask";
}

INSTANTIATE_TEST_SUITE_P(
    Pixels, Premultiply,
    ::testing::Values(PixelCase{"Opaque", qRgb(255, 213, 215), 255, qRgba(255, 213, 215, 255)},
                      PixelCase{"Transparent", qRgb(255, 213, 215), 0, qRgba(0, 0, 0, 0)},
                      // 255 x 128 / 255 = 128; 213 x 128 / 255 = 106.9 -> 107; 1 x 128 / 255 = 0.502 -> 1
                      PixelCase{"HalfRoundsToNearest", qRgb(255, 213, 1), 128, qRgba(128, 107, 1, 128)},
                      PixelCase{"LowAlpha", qRgb(200, 100, 50), 3, qRgba(2, 1, 1, 3)}),
    [](const auto& info) { return std::string(info.param.Name); });

struct BrandingCase {
    const char* Name;
    // Writes the file under test; it is a function because the temporary folder's path exists only
    // once the test runs.
    std::function<void(const QString& File)> Make;
    bool Taken;
};

void PrintTo(const BrandingCase& c, std::ostream* os) { *os << c.Name; }

// ASSERT_TRUE returns from the function it stands in, so this helper must return void, and a
// failure here does not end the calling test.
void SavePng(const QString& File, int W, int H)
{
    QImage i(W, H, QImage::Format_RGB32);
    i.fill(Qt::red);
    ASSERT_TRUE(i.save(File, "PNG"));
}

const BrandingCase BrandingCases[] = {
    {"Png390", [](const QString& f) { SavePng(f, 390, 390); }, true},
    {"Png391x390", [](const QString& f) { SavePng(f, 391, 390); }, false},
    {"JpegNamedPng",
     [](const QString& f) {
         QImage i(390, 390, QImage::Format_RGB32);
         i.fill(Qt::red);
         // The format argument overrides the extension, so JPEG data ends up under a .png name.
         ASSERT_TRUE(i.save(f, "JPEG"));
     },
     false},
    {"TruncatedPng",
     [](const QString& f) {
         SavePng(f, 390, 390);
         QFile file(f);
         // ReadWrite keeps the content, while WriteOnly would empty the file before it could be
         // cut in half.
         ASSERT_TRUE(file.open(QIODevice::ReadWrite));
         ASSERT_TRUE(file.resize(file.size() / 2));
     },
     false},
};

struct Branding : ::testing::TestWithParam<BrandingCase> {};

TEST_P(Branding, TakesOnlyAWholePngOfTheExactSizeAndFallsBackToTheSharedFolder)
{
    ixotest::TempFolder program, shared;
    const QStringList candidates = splash::BrandingCandidates(program.path(), shared.path());
    ASSERT_EQ(candidates.size(), 2);
    EXPECT_EQ(candidates[0], program.path(QStringLiteral("Splash.png")));
    EXPECT_EQ(candidates[1], shared.path(QStringLiteral("Ixo/Splash.png")));
    GetParam().Make(candidates[0]);
    // Only the program's file exists so far, so this result depends on that file alone.
    EXPECT_EQ(!splash::LoadBranding(candidates).isNull(), GetParam().Taken);
    // A good picture in the shared folder stands in for a bad one in the program's.
    ASSERT_TRUE(QDir(shared.path()).mkpath(QStringLiteral("Ixo")));
    // The colours tell the source apart: red can come only from the program's folder, blue only
    // from the shared one.
    QImage blue(390, 390, QImage::Format_RGB32);
    blue.fill(Qt::blue);
    ASSERT_TRUE(blue.save(candidates[1], "PNG"));
    const QImage got = splash::LoadBranding(candidates);
    ASSERT_FALSE(got.isNull());
    EXPECT_EQ(QColor(got.pixel(0, 0)), GetParam().Taken ? QColor(Qt::red) : QColor(Qt::blue));
}

INSTANTIATE_TEST_SUITE_P(Files, Branding, ::testing::ValuesIn(BrandingCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// A null shared folder is replaced by /usr/share, so the list still has its second entry.
TEST(SplashCore, UnsetSharedFolderMeansTheSystemDataFolder)
{
    EXPECT_EQ(splash::BrandingCandidates(QStringLiteral("/opt/ixo"), QString()).at(1),
              QStringLiteral("/usr/share/Ixo/Splash.png"));
}

struct CommentCase {
    const char* Name;
    QString Comments;
    QStringList Lines;
};

void PrintTo(const CommentCase& c, std::ostream* os) { *os << c.Name; }

struct Comments : ::testing::TestWithParam<CommentCase> {};

// The separator is the two characters backslash and n, not a line break, so a real line break
// stays inside its line. In the double separator case the second part is empty, which ends the
// split and drops "three".
TEST_P(Comments, SplitAtBackslashNUpToTheFirstEmptyPart)
{
    EXPECT_EQ(splash::SplitCommentLines(GetParam().Comments), GetParam().Lines);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Comments,
    ::testing::Values(
        CommentCase{"Blank", QStringLiteral("   "), {}},
        CommentCase{"OneLine", QStringLiteral("Internal build"), {QStringLiteral("Internal build")}},
        CommentCase{"TwoWords", QStringLiteral("Licensed\\nto ACME"), {QStringLiteral("Licensed"), QStringLiteral("to ACME")}},
        CommentCase{"DoubleSeparatorStops", QStringLiteral("one\\n\\nthree"), {QStringLiteral("one")}},
        CommentCase{"RealLineBreakDoesNotSplit", QStringLiteral("a\nb"), {QStringLiteral("a\nb")}}),
    [](const auto& info) { return std::string(info.param.Name); });

} // namespace

} // namespace SplashCoreTestFile
