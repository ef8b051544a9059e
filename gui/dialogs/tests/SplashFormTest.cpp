// The start-up splash offscreen: its texts in the rendered picture, the shape from the mask, and
// what a click does on the picture and on the Cancel link.
#include "gui/dialogs/SplashBaseForm.h"

#include "testsupport/TestSupport.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

// This file's own names, apart from those of the test files compiled with it.
namespace SplashFormTestFile {

namespace {

int OpaqueWhiteishPixels(const QImage& Image, const QRect& Area)
{
    int n = 0;
    for (int y = Area.top(); y <= Area.bottom(); ++y)
        for (int x = Area.left(); x <= Area.right(); ++x)
            n += qRed(Image.pixel(x, y)) > 200 && qAlpha(Image.pixel(x, y)) == 255;
    return n;
}

TEST(Splash, DrawsItsInfoLinesIntoThePictureAndIsShapedByTheMask)
{
    ixotest::ScopedEnv env("CommonProgramFiles", "/nonexistent");
    TSplashScreenFrm s;
    EXPECT_EQ(s.Rendered().size(), QSize(390, 390));
    EXPECT_EQ(qAlpha(s.Rendered().pixel(0, 0)), 0) << "the corner lies outside the mask";
    EXPECT_FALSE(s.mask().contains(QPoint(0, 0)));
    EXPECT_TRUE(s.mask().contains(QPoint(195, 195)));
    EXPECT_EQ(OpaqueWhiteishPixels(s.Rendered(), s.lblInfo1->geometry()), 0);
    s.SetInfoText(QStringLiteral("Connecting to the server"), QStringLiteral("Attempt 2 of 5"));
    EXPECT_GT(OpaqueWhiteishPixels(s.Rendered(), s.lblInfo1->geometry()), 20);
    EXPECT_GT(OpaqueWhiteishPixels(s.Rendered(), s.lblInfo2->geometry()), 20);
    EXPECT_EQ(OpaqueWhiteishPixels(s.Rendered(), s.lblCancel->geometry()), 0) << "hidden link not drawn";
    s.CancelAvailable(true);
    EXPECT_GT(OpaqueWhiteishPixels(s.Rendered(), s.lblCancel->geometry()), 10);
}

TEST(Splash, AClickOnTheLinkCancelsTheLoginAndElsewhereHidesTheSplash)
{
    TSplashScreenFrm s;
    s.CancelAvailable(true);
    s.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&s));
    QSignalSpy cancel(&s, &TSplashScreenFrm::CancelRequested);
    QTest::mouseClick(&s, Qt::LeftButton, {}, s.lblCancel->geometry().center());
    EXPECT_TRUE(s.CancelLogin());
    EXPECT_EQ(cancel.count(), 1);
    EXPECT_TRUE(s.isVisible());
    QTest::mouseClick(&s, Qt::LeftButton, {}, QPoint(195, 100));
    EXPECT_FALSE(s.isVisible());
}

} // namespace

} // namespace SplashFormTestFile
