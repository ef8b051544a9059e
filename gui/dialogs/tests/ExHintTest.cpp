// The balloon hint: its geometry at each screen edge as a plain computation, then the window's
// placement, delay and sounds offscreen.
#include "gui/dialogs/ExHintU.h"

#include "QxCommon/OSAPIU.h"
#include "platform/sound/SoundPlayer.h"
#include "testsupport/TestSupport.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTimer>

#include <gtest/gtest.h>

#include <ostream>

// This file's own names, apart from those of the test files compiled with it.
namespace ExHintTestFile {

namespace {

// Checks the balloon first as arithmetic, then as a live window. LayoutExHint gets the text
// extent, shape, wanted tip direction, hot spot and screen, and its result is compared with fixed
// rows, so the edge cases need no window. The later tests share a fixture that installs a
// recording sound player and puts the hot spot at the screen's centre before they show, move, time
// out or fade the balloon. Both halves rest on one relation: the window sits at the hot spot minus
// Offset, which puts the tip on the hot spot.
struct GeometryCase {
    const char* Name;
    THintShape Shape;
    T2DDirection Dir;
    QPoint HotSpot;
    QPoint RealDir;
    QSize Window;
    QPoint Offset;
    int TextTop;
};

// GoogleTest finds this overload through the argument's type and prints the case name on a failure
// instead of the raw bytes of the struct.
void PrintTo(const GeometryCase& c, std::ostream* os) { *os << c.Name; }

// A text extent of 80 x 30 gives an 83 x 32 rectangle; the screen is 1000 x 800 at (0, 0).
const QRect Text(0, 0, 80, 30);
const QRect Screen(0, 0, 1000, 800);

// The tip flips on each axis where the window would leave the screen. At x 950 a left tip needs
// 950 + 83 = 1033 pixels, past 1000, so it turns right; at 917 the sum is exactly 1000 and it
// stays. On a rectangle a vertical tip adds 15 to the height, 32 + 15 = 47, and a tip on top
// pushes the text down by 15. The oval sizes are 83 and 32 times (1 + 2.828), rounded to 318 and
// 123.
const GeometryCase GeometryCases[] = {
    {"DownLeftInTheMiddle", THintShape::hsRect, T2DDirection::dirDownLeft, {500, 400}, {-1, 1}, {83, 47}, {0, 47}, 0},
    {"DownLeftAtTheRightEdgeFlipsRight", THintShape::hsRect, T2DDirection::dirDownLeft, {950, 400}, {1, 1}, {83, 47}, {83, 47}, 0},
    {"DownLeftAtTheTopFlipsDown", THintShape::hsRect, T2DDirection::dirDownLeft, {500, 20}, {-1, -1}, {83, 47}, {0, 0}, 15},
    {"UpRightAtTheBottomLeftFlipsBoth", THintShape::hsRect, T2DDirection::dirUpRight, {30, 790}, {-1, 1}, {83, 47}, {0, 47}, 0},
    {"UpRightWithRoomStays", THintShape::hsRect, T2DDirection::dirUpRight, {500, 400}, {1, -1}, {83, 47}, {83, 0}, 15},
    {"RightWithoutVerticalTipKeepsHeight", THintShape::hsRect, T2DDirection::dirRight, {50, 400}, {-1, 0}, {83, 32}, {0, 16}, 0},
    {"ExactFitAtTheRightEdgeStays", THintShape::hsRect, T2DDirection::dirDownLeft, {917, 400}, {-1, 1}, {83, 47}, {0, 47}, 0},
    {"OvalGrowsByTwoRootTwo", THintShape::hsOval, T2DDirection::dirDownLeft, {500, 400}, {-1, 1}, {318, 123}, {0, 123}, 47},
    {"OvalAtTheBottomRightFlipsLeft", THintShape::hsOval, T2DDirection::dirUpLeft, {900, 700}, {1, 1}, {318, 123}, {318, 123}, 47},
};

struct Geometry : ::testing::TestWithParam<GeometryCase> {};

TEST_P(Geometry, SizesFlipsAndPlacesTheTip)
{
    const GeometryCase& c = GetParam();
    const TExHintLayout L = LayoutExHint(Text, c.Shape, DirectionToPoint(c.Dir), c.HotSpot, Screen);
    EXPECT_EQ(L.RealTipDir, c.RealDir);
    EXPECT_EQ(L.WindowSize, c.Window);
    EXPECT_EQ(L.Offset, c.Offset);
    EXPECT_EQ(L.TextRect.top(), c.TextTop);
    EXPECT_EQ(L.Tip.isEmpty(), c.RealDir.y() == 0) << "a tip only with a vertical component";
    // The tip's point lies on the hot spot once the window sits at HotSpot - Offset.
    if (!L.Tip.isEmpty()) {
        EXPECT_EQ(L.Tip.elementAt(0).x, c.Offset.x());
        EXPECT_EQ(L.Tip.elementAt(0).y, c.Offset.y());
    }
}

INSTANTIATE_TEST_SUITE_P(AtTheScreenEdges, Geometry, ::testing::ValuesIn(GeometryCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// The base follows from the window height, 47 - 17 = 30. The body reaches down to 33, so the tip's
// base lies inside it and the two shapes overlap.
TEST(ExHintGeometry, RectTipBaseSitsSeventeenPixelsIntoTheBody)
{
    const TExHintLayout L = LayoutExHint(Text, THintShape::hsRect, {-1, 1}, {500, 400}, Screen);
    // Point (0, 47); base at y 30, from x 10 - 5 to 10 + 5.
    ASSERT_EQ(L.Tip.elementCount(), 4);
    EXPECT_EQ(QPointF(L.Tip.elementAt(1)), QPointF(15, 30));
    EXPECT_EQ(QPointF(L.Tip.elementAt(2)), QPointF(5, 30));
    // The body spans the text rectangle plus 3 below it, not the tip's 15 pixels.
    EXPECT_EQ(L.Body.boundingRect(), QRectF(0, 0, 83, 33));
}

// The values 0 to 8 form a three by three grid read row by row, with y growing downwards: 5 is (1,
// 0) and 6 is (-1, 1). The two conversions must stay inverses over all of them.
TEST(ExHintGeometry, DirectionRoundTripsThroughTheGrid)
{
    for (int v = 0; v < 9; ++v) {
        const auto d = static_cast<T2DDirection>(v);
        const QPoint p = DirectionToPoint(d);
        EXPECT_EQ(p, QPoint(v % 3 - 1, v / 3 - 1)) << v;
        EXPECT_EQ(PointToDirection(p), d) << v;
    }
}

struct Window : ::testing::Test {
    void SetUp() override
    {
        SetSoundPlayer(&Player);
        Screen = QGuiApplication::primaryScreen()->geometry();
        Hint.SetHotSpot(Screen.center());
    }
    // Player dies with the fixture, so the registered pointer to it is cleared first.
    void TearDown() override { SetSoundPlayer(nullptr); }
    TRecordingSoundPlayer Player;
    // Hides the constant of the same name above: the window tests use the platform's primary
    // screen.
    QRect Screen;
    TExHint Hint;
};

TEST_F(Window, ShowsWithTheTipOnTheHotSpotWithoutTakingTheFocus)
{
    EXPECT_EQ(Hint.Delay(), 4000);
    EXPECT_EQ(Hint.Direction(), T2DDirection::dirDownLeft);
    EXPECT_TRUE(Hint.testAttribute(Qt::WA_ShowWithoutActivating));
    EXPECT_TRUE(Hint.testAttribute(Qt::WA_TransparentForMouseEvents));
    Hint.ShowHint(QStringLiteral("Customer waiting"));
    EXPECT_TRUE(Hint.isVisible());
    EXPECT_EQ(Hint.pos() + Hint.Layout().Offset, Screen.center());
    EXPECT_FALSE(Hint.mask().isEmpty()) << "shaped without a compositor";
    EXPECT_TRUE(Hint.HideTimer()->isActive());
    EXPECT_FALSE(Hint.isActiveWindow());
    EXPECT_TRUE(Player.Played().isEmpty()) << "silent unless audible";
}

TEST_F(Window, MovingTheHotSpotMovesOnlyAShownBalloon)
{
    const QPoint moved = Screen.center() + QPoint(40, 30);
    Hint.SetHotSpot(moved);
    EXPECT_FALSE(Hint.isVisible());
    EXPECT_EQ(Hint.HotSpot(), moved);
    Hint.ShowHint(QStringLiteral("x"));
    const QSize size = Hint.size();
    const QPoint again = moved + QPoint(-25, 10);
    Hint.SetHotSpot(again);
    EXPECT_EQ(Hint.pos() + Hint.Layout().Offset, again);
    EXPECT_EQ(Hint.size(), size);
}

// With the timer stopped by hand, it can be active again only because the second ShowHint started
// it.
TEST_F(Window, ASecondShowReplacesTheTextAndRestartsTheDelay)
{
    Hint.ShowHint(QStringLiteral("first"));
    Hint.HideTimer()->stop();  // as if the delay were about to run out
    Hint.ShowHint(QStringLiteral("second, a longer text that wraps at a hundred pixels"));
    EXPECT_EQ(Hint.Text(), QStringLiteral("second, a longer text that wraps at a hundred pixels"));
    EXPECT_TRUE(Hint.HideTimer()->isActive());
    EXPECT_GT(Hint.Layout().TextRect.height(), Hint.fontMetrics().height()) << "wrapped";
    EXPECT_LE(Hint.Layout().TextRect.width(), TExHint::MaxTextWidth + 6);
}

// The list of sounds is compared as a whole, so their order and number count too. The short delay
// lets the timer hide the balloon, with no call from the test.
TEST_F(Window, AudibleBalloonPopsOnShowAndFizzesWhenTheDelayHidesIt)
{
    Hint.SetAudible(true);
    Hint.SetDelay(1);
    Hint.ShowHint(QStringLiteral("x"));
    ASSERT_TRUE(ixotest::waitFor([&] { return !Hint.isVisible(); }));
    EXPECT_EQ(Player.Played(), (QStringList{QStringLiteral(":/sounds/MB_Pop"), QStringLiteral(":/sounds/MB_Fizz")}));
    EXPECT_FALSE(Hint.HideTimer()->isActive());
}

// FadeOut stops the hide timer before it returns, but the window may stay visible for a while, so
// the hidden state is waited for.
TEST_F(Window, FadeOutEndsHidden)
{
    Hint.ShowHint(QStringLiteral("x"));
    Hint.FadeOut();
    EXPECT_FALSE(Hint.HideTimer()->isActive());
    ASSERT_TRUE(ixotest::waitFor([&] { return !Hint.isVisible(); }, std::chrono::seconds(30)));
}

} // namespace

} // namespace ExHintTestFile
