// Geometry of the panel manager's tab row: tab widths, button squares, hit tests, hints, the
// maximise pane's top line and its colours.
#include "gui/panels/TabRowCore.h"

#include <gtest/gtest.h>

// This file's own names, apart from those of the test files compiled with it.
namespace TabRowCoreTestFile {

using namespace tabrow;

TEST(TabRowCore, TabWidth)
{
    // Four pixels are kept back and the rest is divided by the number of tabs, but by no less than
    // two: 196 / 2 is 98 and 196 / 4 is 49. Three tabs in 50 pixels would get 15 each and are held
    // at 25. An empty row counts like a lone tab, 400 / 2.
    EXPECT_EQ(TabWidth(200, 1), 98) << "a lone tab takes half the row";
    EXPECT_EQ(TabWidth(200, 4), 49);
    EXPECT_EQ(TabWidth(50, 3), 25) << "never narrower than 25";
    EXPECT_EQ(TabWidth(404, 0), 200);
}

TEST(TabRowCore, ButtonSquaresAndHits)
{
    const QRect Active(10, 0, 100, 24), Inactive(10, 2, 100, 22);
    TButtonRects R = ButtonRects(Active, true, true, true);
    // The tab ends at 110, so a square of 13 pixels starts at 97. The maximise square covers 85 to
    // 97, which means the two overlap in the pixel column 97.
    EXPECT_EQ(R.Close, QRect(97, 5, 13, 13)) << "the close button is rightmost";
    EXPECT_EQ(R.Size, QRect(85, 5, 13, 13)) << "maximise 12 pixels left of it";
    // Without a close button the maximise button moves into the rightmost place.
    EXPECT_EQ(ButtonRects(Active, false, true, true).Size, QRect(97, 5, 13, 13));
    EXPECT_TRUE(ButtonRects(Active, false, true, true).Close.isEmpty());
    EXPECT_EQ(ButtonRects(Inactive, true, false, false).Close, QRect(97, 8, 13, 13))
        << "2 pixels lower on an inactive tab";

    struct Row {
        const char* Name;
        QPoint Pos;
        bool CloseEnabled;
        TTabButton Expected;
    };
    const Row Rows[] = {
        {"on the close button", {103, 10}, true, tbClose},
        {"on the shared column the close button wins", {97, 10}, true, tbClose},
        {"a disabled close button is no hit", {103, 10}, false, tbNone},
        {"on the maximise button", {90, 10}, true, tbSize},
        {"on the maximise button beside a disabled close", {90, 10}, false, tbSize},
        {"on the caption", {20, 10}, true, tbNone},
    };
    // The overlapping column at x 97 has to belong to one button only, and the close button is the
    // one that gets it. Switching the close button off does not shift the maximise button, because
    // the square stays drawn.
    for (const Row& Rw : Rows) {
        SCOPED_TRACE(Rw.Name);
        EXPECT_EQ(HitTest(Active, Rw.Pos, true, Rw.CloseEnabled, true, true), Rw.Expected);
    }
}

TEST(TabRowCore, Hints)
{
    THintTexts T;
    T.Close = "close";
    T.Maximise = "max";
    T.Restore = "restore";
    T.Icons[0] = "changes";
    T.Icons[1] = "writing";
    // Builds a mouse position over a tab but on neither button nor icon. Each case then changes
    // only the fields it is about.
    auto Tab = [](int Caption, int Width, int Buttons) {
        THintInput In;
        In.OverTab = true;
        In.CaptionWidth = Caption;
        In.TabWidth = Width;
        In.Buttons = Buttons;
        In.Caption = "Full caption";
        return In;
    };
    struct Row {
        const char* Name;
        THintInput In;
        const char* Expected;
    };
    // The copies are taken before Close gets its button, so the other inputs still start without
    // one.
    THintInput Close = Tab(10, 100, 2), Max = Close, Restore = Close, Icon = Close, NoSig = Close;
    Close.Button = tbClose;
    Max.Button = tbSize;
    Restore.Button = tbSize;
    Restore.Maximized = true;
    Icon.HasSignals = true;
    // The index picks the text from Icons, here "writing". NoSig has the same index but no
    // signals, so the text must stay empty.
    Icon.ImageIndex = 1;
    NoSig.ImageIndex = 1;
    THintInput Hidden = Tab(80, 95, 2);
    Hidden.TabVisible = false;
    Hidden.ImageIndex = 0;
    Hidden.IconWidth = 10;
    const Row Rows[] = {
        {"close button", Close, "close"},
        {"maximise button", Max, "max"},
        {"restore button", Restore, "restore"},
        {"signal icon", Icon, "writing"},
        {"an icon without signals says nothing", NoSig, ""},
        {"caption fits", Tab(60, 100, 2), ""},
        {"caption cut with two buttons", Tab(80, 100, 2), "Full caption"},
        {"caption fits beside one button", Tab(80, 97, 1), ""},
        {"caption cut beside one button", Tab(80, 96, 1), "Full caption"},
        {"invisible tab counts its icon", Hidden, "Full caption"},
    };
    // With one button a caption of 80 needs 17 pixels beside it: it fits a tab of 97 and is cut at
    // 96. A cut caption becomes its own hint, one that fits gives none.
    for (const Row& R : Rows) {
        SCOPED_TRACE(R.Name);
        EXPECT_EQ(HintText(R.In, T), QString::fromLatin1(R.Expected));
    }
}

TEST(TabRowCore, TopLineLeavesTheTabOpen)
{
    auto Pts = [](std::initializer_list<QPoint> L) { return std::vector<QPoint>(L); };
    std::vector<TLine> L = TopLineSegments(10, 50, 200);
    // Stops the test here if a segment is missing, since the lines below index all four.
    ASSERT_EQ(L.size(), 4u);
    EXPECT_EQ(L[0].Colour, 0);
    // The outer line stops one pixel before the tab at 10 and goes on one pixel after its right
    // edge at 50. The inner line, colour 1, runs one row lower and leaves one more pixel free on
    // either side, ending at 8 and starting at 52.
    EXPECT_EQ(L[0].Points, Pts({{0, 1}, {0, 0}, {9, 0}}));
    EXPECT_EQ(L[1].Points, Pts({{51, 0}, {200, 0}, {200, 1}}));
    EXPECT_EQ(L[2].Colour, 1);
    EXPECT_EQ(L[2].Points, Pts({{1, 1}, {8, 1}}));
    EXPECT_EQ(L[3].Points, Pts({{52, 1}, {200, 1}}));
    // With no room left on one side of the tab, both the outer and the inner piece of that side
    // are dropped, not drawn with zero length.
    EXPECT_EQ(TopLineSegments(0, 50, 200).size(), 2u) << "a tab at the left edge";
    EXPECT_EQ(TopLineSegments(10, 199, 200).size(), 2u) << "a tab at the right edge";

    const auto C = LineColours(RGB(0, 0, 0), RGB(255, 255, 255));
    EXPECT_EQ(C.first, RGB(0, 0, 0));
    // The inner colour lies halfway between the two given ones. The integer division of 255 by 2
    // gives 127.
    EXPECT_EQ(C.second, RGB(127, 127, 127));
}

} // namespace TabRowCoreTestFile
