// The version values and the About window: version texts, build flags, where the comment lines go,
// and how the drawn close button and Escape close it.
#include "gui/dialogs/AboutForm.h"
#include "gui/dialogs/AppInfoU.h"

#include "testsupport/TestSupport.h"

#include <QApplication>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

#include <ostream>

// This file's own names, apart from those of the test files compiled with it.
namespace AboutFormTestFile {

namespace {

// The four numbers all differ, so a swapped or missing part shows up in the expected texts.
TAppVersionInfo Sample()
{
    TAppVersionInfo v;
    v.Major = 7;
    v.Minor = 12;
    v.Release = 3;
    v.Build = 4051;
    v.ProductName = QStringLiteral("Vazad");
    v.FileVersion = QStringLiteral("7.12.3.4051");
    v.LegalCopyRight = QStringLiteral("Copyright Ixo");
    return v;
}

struct VersionCase {
    const char* Name;
    int Parts;
    const char* Expected;
};
// GoogleTest finds this by overload and prints the case name on a failure instead of the struct's
// raw bytes.
void PrintTo(const VersionCase& c, std::ostream* os) { *os << c.Name; }

struct AppVersion : ::testing::TestWithParam<VersionCase> {};

TEST_P(AppVersion, JoinsThatManyNumbersWithFullStops)
{
    EXPECT_EQ(FormatAppVersion(Sample(), GetParam().Parts), QString::fromUtf8(GetParam().Expected));
}

// The last two cases fix the limits: a count of 0 is treated as 1, and a count of 5 as 4.
INSTANTIATE_TEST_SUITE_P(Parts, AppVersion,
                         ::testing::Values(VersionCase{"One", 1, "7"}, VersionCase{"Two", 2, "7.12"},
                                           VersionCase{"Three", 3, "7.12.3"},
                                           VersionCase{"Four", 4, "7.12.3.4051"},
                                           VersionCase{"NoneKeptToOne", 0, "7"},
                                           VersionCase{"FiveKeptToFour", 5, "7.12.3.4051"}),
                         [](const auto& info) { return std::string(info.param.Name); });

// The flags stand in the order in which the text must list them. The cases are filled by position,
// so reordering the fields would change their meaning.
struct BuildCase {
    const char* Name;
    bool Debug, Private, PreRelease, Patched, Special;
    const char* Expected;
};
void PrintTo(const BuildCase& c, std::ostream* os) { *os << c.Name; }

struct BuildText : ::testing::TestWithParam<BuildCase> {};

TEST_P(BuildText, ListsTheSetFlagsInOrder)
{
    const BuildCase& c = GetParam();
    TAppVersionInfo v;
    v.Debug = c.Debug;
    v.PrivateBuild = c.Private;
    v.PreRelease = c.PreRelease;
    v.Patched = c.Patched;
    v.SpecialBuild = c.Special;
    EXPECT_EQ(AppBuildText(v), QString::fromUtf8(c.Expected));
}

// With no flag set the text is an em dash, not an empty string; the About window's build line
// relies on that below.
INSTANTIATE_TEST_SUITE_P(
    Flags, BuildText,
    ::testing::Values(BuildCase{"None", false, false, false, false, false, "\u2014"},
                      BuildCase{"DebugOnly", true, false, false, false, false, "Debug"},
                      BuildCase{"PatchedAndSpecial", false, false, false, true, true, "Patched, Special"},
                      BuildCase{"All", true, true, true, true, true,
                                "Debug, Private, Pre-release, Patched, Special"}),
    [](const auto& info) { return std::string(info.param.Name); });

// The generated values are compared with each other and with the application name, not with fixed
// numbers, so a new version number does not break the test.
TEST(AppVersionBlock, TheGeneratedBlockCarriesTheProjectVersionAndTheProgramName)
{
    const TAppVersionInfo v = ReadAppVersionInfo();
    EXPECT_EQ(v.FileVersion, FormatAppVersion(v, 4));
    EXPECT_EQ(v.ProductName, QCoreApplication::applicationName());
    EXPECT_FALSE(v.LegalCopyRight.isEmpty());
#ifdef NDEBUG
    // Checked only when NDEBUG is defined; other builds expect nothing of the flag.
    EXPECT_FALSE(v.Debug);
#endif
}

// Label heights depend on the font, so each test starts with the same family and pixel size, set
// for the whole application before the window is built.
struct AboutWindow : ::testing::Test {
    void SetUp() override
    {
        QFont f(QStringLiteral("DejaVu Sans"));
        f.setPixelSize(11);
        QApplication::setFont(f);
    }
};

TEST_F(AboutWindow, WithoutCommentsShowsProductVersionNoticeAndADashForNoBuildFlags)
{
    TAboutFrm about(nullptr, Sample());
    EXPECT_EQ(about.lblVersion->text(), QStringLiteral("Vazad 7.12.3.4051"));
    EXPECT_EQ(about.lblCopyright->text(), QStringLiteral("Copyright Ixo"));
    EXPECT_EQ(about.lblBuildInfo->text(), QStringLiteral("Build Info: \u2014"));
    EXPECT_TRUE(about.CommentLabels().isEmpty());
    // Without comments the three lines stand 22 pixels apart: 310, 332 and 354. The next test
    // measures its shift from these positions.
    EXPECT_EQ(about.lblVersion->pos(), QPoint(20, 310));
    EXPECT_EQ(about.lblCopyright->pos(), QPoint(20, 332));
    EXPECT_EQ(about.lblBuildInfo->pos(), QPoint(20, 354));
}

TEST_F(AboutWindow, CommentLinesStandBetweenTheNoticeAndTheBuildLineAndTheBlockGrowsUpwards)
{
    TAppVersionInfo v = Sample();
    // In the source, the doubled backslash yields the two characters backslash and n. The two
    // pairs in a row make an empty part, which ends the list, so "not shown" must not appear.
    v.Comments = QStringLiteral("Licensed to Example Ltd\\nSupport: 555 0100\\n\\nnot shown");
    TAboutFrm about(nullptr, v);
    const auto lines = about.CommentLabels();
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0]->text(), QStringLiteral("Licensed to Example Ltd"));
    EXPECT_EQ(lines[1]->text(), QStringLiteral("Support: 555 0100"));
    EXPECT_EQ(lines[0]->font().pixelSize(), about.lblCopyright->font().pixelSize() - 2);
    // The 22 pixel step less 16 leaves a gap of 6.
    const int gap = 332 - 310 - 16;
    // Each comment line pushes the upper block up by its height plus one gap. If both labels were
    // 14 high, the offset would be 40: version at 270, notice at 292, comments at 314 and 334, and
    // the second would end 6 pixels above the build line at 354.
    const int offset = lines[0]->height() + gap + lines[1]->height() + gap;
    EXPECT_EQ(about.lblBuildInfo->y(), 354) << "the build line stays";
    EXPECT_EQ(about.lblVersion->y(), 310 - offset);
    EXPECT_EQ(about.lblCopyright->y(), 332 - offset);
    EXPECT_EQ(lines[0]->y(), 354 - offset);
    EXPECT_EQ(lines[1]->y(), lines[0]->y() + lines[0]->height() + gap);
    // QRect::bottom() is the last row inside the rectangle, so 1 is added to reach the first row
    // below it.
    EXPECT_EQ(lines[1]->geometry().bottom() + 1 + gap, about.lblBuildInfo->y());
    EXPECT_EQ(lines[0]->width(), 390 - 2 * 20);
}

TEST_F(AboutWindow, EscapeWithoutModifiersCloses)
{
    TAboutFrm about(nullptr, Sample());
    about.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&about));
    // The Shift press comes first, since the plain Escape after it closes the window.
    QTest::keyClick(&about, Qt::Key_Escape, Qt::ShiftModifier);
    EXPECT_TRUE(about.isVisible());
    QTest::keyClick(&about, Qt::Key_Escape);
    EXPECT_FALSE(about.isVisible());
}

TEST_F(AboutWindow, PressAndReleaseOnTheButtonClosesAndMovingOffBeforeReleaseDoesNot)
{
    TAboutFrm about(nullptr, Sample());
    about.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&about));
    // Mouse events go to the native window, so they take Qt's normal route to the widget, hover
    // included.
    QWindow* w = about.windowHandle();
    const QPoint button = about.CloseButtonRect().center();
    const QPoint elsewhere(195, 150);

    QTest::mouseMove(w, button);
    // The hot state is waited for, as the move may not have been handled when mouseMove returns.
    ASSERT_TRUE(ixotest::waitFor([&] { return about.ButtonState() == TAboutFrm::TBtnState::bsHot; }));
    QTest::mousePress(w, Qt::LeftButton, {}, button);
    EXPECT_EQ(about.ButtonState(), TAboutFrm::TBtnState::bsDown);
    QTest::mouseMove(w, elsewhere);
    // Leaving the button must end the pressed state before the release; which other state follows
    // is left open.
    ASSERT_TRUE(ixotest::waitFor([&] { return about.ButtonState() != TAboutFrm::TBtnState::bsDown; }));
    QTest::mouseRelease(w, Qt::LeftButton, {}, elsewhere);
    EXPECT_TRUE(about.isVisible());

    // The second round starts from the same window, which shows that an abandoned press does not
    // spoil the next click.
    QTest::mouseMove(w, button);
    ASSERT_TRUE(ixotest::waitFor([&] { return about.ButtonState() == TAboutFrm::TBtnState::bsHot; }));
    QTest::mousePress(w, Qt::LeftButton, {}, button);
    QTest::mouseRelease(w, Qt::LeftButton, {}, button);
    EXPECT_FALSE(about.isVisible());
}

TEST_F(AboutWindow, TheButtonIsDrawnIntoTheShownPictureWithThePicturesAlpha)
{
    TAboutFrm about(nullptr, Sample());
    const QRect r = about.CloseButtonRect();
    ASSERT_TRUE(QRect(0, 0, 390, 390).contains(r));
    // QRect::right() is the last column inside, so 390 - 8 - 1 = 381 leaves the same 8 pixel
    // margin on the right as at the top.
    EXPECT_EQ(r.right(), 390 - 8 - 1);
    EXPECT_EQ(r.top(), 8);
    // The window is never shown here: the button must already be in the rendered image after
    // construction. At alpha 255 premultiplied colours equal the drawn ones, so the red value can
    // be compared directly.
    const QRgb centre = about.Rendered().pixel(r.center());
    EXPECT_EQ(qAlpha(centre), 255);
    EXPECT_LT(qRed(centre), 200) << "the gray button, not the picture's white text";
}

} // namespace

} // namespace AboutFormTestFile
