/*
 * Checks the main window's placement and sizing arithmetic on plain rectangles and structs,
 * without making a window. The first half feeds positions and monitor lists to the fitting, gluing
 * and best-spot functions and compares the rectangles that come back. The second half drives
 * ComputeGuiMode from a table: a row's mode gives a common base input, the row's own function
 * changes it, and a second function fills in the expected result. Both results are turned into
 * text before the comparison, so a failure shows the values by name. The shared helpers hold the
 * common numbers, which makes the rows depend on them: a changed base value changes many expected
 * sums.
 */
#include "agent/gui/main/MainFormGeometryU.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>

// This file's own names, apart from those of the test files compiled with it.
namespace MainFormGeometryTestFile {

namespace {

// Gives position and size as one text, such as "1620,100 300x200", so that a failed comparison can
// be read without knowing QRect's inner form.
std::string Str(const QRect& r)
{
    std::ostringstream os;
    os << r.x() << "," << r.y() << " " << r.width() << "x" << r.height();
    return os.str();
}

const QRect Full(0, 0, 1920, 1080);
// Touches Full at x = 1920 and ends at x = 3200, but is 56 pixels lower in height. A window at the
// bottom therefore gets a different y on each monitor: 880 or 824 for a height of 200.
const QRect Second(1920, 0, 1280, 1024);

struct FitRow {
    const char* name;
    QRect rect;
    QList<QRect> monitors;
    QRect expected;
};
// GoogleTest finds this overload by the argument's type and prints the row's name instead of the
// bytes of the struct.
void PrintTo(const FitRow& r, std::ostream* os) { *os << r.name; }

class FitRectTable : public testing::TestWithParam<FitRow> {};

TEST_P(FitRectTable, MovesTheWindowOntoItsMonitor)
{
    const FitRow& r = GetParam();
    EXPECT_EQ(Str(FitRectToMonitor(r.rect, r.monitors)), Str(r.expected));
}

// A window is shifted and keeps its size. "Right" ends at 2100, so it moves 180 left to 1620. The
// too wide window shows which edge wins: its right edge is put at 1920 and its left one hangs out
// at -80. In the overlap row Full covers 170x180 pixels of the window and Second 130x124, so Full
// is chosen. With an empty monitor list the rectangle comes back unchanged.
const FitRow FitRows[] = {
    {"Right", QRect(1800, 100, 300, 200), {Full}, QRect(1620, 100, 300, 200)},
    {"Left", QRect(-50, 100, 300, 200), {Full}, QRect(0, 100, 300, 200)},
    {"Top", QRect(100, -30, 300, 200), {Full}, QRect(100, 0, 300, 200)},
    {"Bottom", QRect(100, 1000, 300, 200), {Full}, QRect(100, 880, 300, 200)},
    {"Inside", QRect(100, 100, 300, 200), {Full}, QRect(100, 100, 300, 200)},
    {"CornerBothWays", QRect(1900, 1070, 300, 200), {Full}, QRect(1620, 880, 300, 200)},
    {"WiderThanMonitorKeepsItsRightEdgeOn", QRect(100, 100, 2000, 200), {Full}, QRect(-80, 100, 2000, 200)},
    {"TwoMonitorsLargestOverlapWins", QRect(1750, 900, 300, 200), {Full, Second}, QRect(1620, 880, 300, 200)},
    {"TwoMonitorsOnTheSecond", QRect(3100, 900, 300, 200), {Full, Second}, QRect(2900, 824, 300, 200)},
    {"OffEveryMonitorGoesToTheNearest", QRect(5000, 100, 300, 200), {Full, Second}, QRect(2900, 100, 300, 200)},
    {"NoMonitorLeavesItAlone", QRect(5000, 100, 300, 200), {}, QRect(5000, 100, 300, 200)},
};

// The row names become part of the test names, so they must be unique and hold just letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Rows, FitRectTable, testing::ValuesIn(FitRows),
                         [](const testing::TestParamInfo<FitRow>& info) { return std::string(info.param.name); });

TEST(MainFormGeometryTest, GluePositionsAndTheirWayBack)
{
    // The right edge and the bottom edge both lie at 900, which is where the "right" and "below"
    // rows start.
    const QRect main(500, 300, 400, 600);
    struct Row {
        const char* name;
        QRect form;
        TGluePos pos;
        QPoint offset;
    };
    // For a glued window the offset is the main window's corner minus the form's: "left" gives 500
    // - 200 = 300 and 300 - 350 = -50. For gpNone it is the form's own position. Gluing needs the
    // edges to meet exactly: 199 + 300 = 499 misses 500, so the last row is free.
    for (const Row& r : {Row{"left", QRect(200, 350, 300, 200), gpLeft, QPoint(300, -50)},
                         Row{"right", QRect(900, 280, 300, 200), gpRight, QPoint(-400, 20)},
                         Row{"above", QRect(450, 100, 300, 200), gpAbove, QPoint(50, 200)},
                         Row{"below", QRect(520, 900, 300, 200), gpBelow, QPoint(-20, -600)},
                         Row{"free", QRect(10, 20, 300, 200), gpNone, QPoint(10, 20)},
                         Row{"one pixel off", QRect(199, 350, 300, 200), gpNone, QPoint(199, 350)}}) {
        SCOPED_TRACE(r.name);
        QPoint offset;
        EXPECT_EQ(GetGluePos(main, r.form, offset), r.pos);
        EXPECT_EQ(offset, r.offset);
        // The window follows the main window's move and keeps its side.
        const QRect moved = main.translated(60, 40);
        // The offset just measured is fed back in, which ties the two functions to the same sign
        // rule. For "left", y is 340 - (-50) = 390, the old 350 moved by 40.
        const QRect back = GluedFormRect(moved, r.form.size(), r.pos, offset.x(), offset.y());
        // A free window does not follow, as its offset is an absolute position.
        EXPECT_EQ(Str(back), Str(r.pos == gpNone ? r.form : r.form.translated(60, 40)));
    }
}

TEST(MainFormGeometryTest, BestSpotTriesLeftRightAboveBelowThenOverTheMainWindow)
{
    const QSize form(300, 400);
    struct Row {
        const char* name;
        QRect main;
        QRect expected;
    };
    // The form needs 300x400 free pixels. In the third row the left would start at -300 and the
    // right would end at 2000, past 1920, so it goes above at 500 - 400 = 100. In the last row
    // below fails too, as 950 + 400 is past 1080; the form then lies over the main window with
    // equal tops, at x = (1700 - 300) / 2 = 700.
    for (const Row& r : {Row{"left is free", QRect(500, 300, 400, 600), QRect(200, 300, 300, 400)},
                         Row{"screen left goes right", QRect(0, 100, 400, 600), QRect(400, 100, 300, 400)},
                         Row{"both sides full goes above", QRect(0, 500, 1700, 300), QRect(0, 100, 300, 400)},
                         Row{"above full goes below", QRect(0, 50, 1700, 300), QRect(0, 350, 300, 400)},
                         Row{"nothing free: over the top, centred", QRect(0, 50, 1700, 900),
                             QRect(700, 50, 300, 400)}}) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(Str(BestSpotRect(r.main, form, {Full})), Str(r.expected));
    }
}

TEST(MainFormGeometryTest, AGluedWindowOffTheScreenGoesToTheBestSpotOnlyWhenForced)
{
    // A chat window glued on the left of a main window at the screen's left edge.
    const QRect main(0, 100, 400, 600);
    const QRect chat(-300, 100, 300, 400);
    // Left of x = 0 would be x = -300, off the screen. Being forced, the window takes the best
    // spot, which is the right side at 400.
    EXPECT_EQ(Str(GluedFormTarget(main, chat, gpLeft, 0, 0, true, {Full}).value()), Str(QRect(400, 100, 300, 400)));
    // An empty result tells the caller to leave the window where it is.
    EXPECT_FALSE(GluedFormTarget(main, chat, gpLeft, 0, 0, false, {Full}).has_value());
    const QRect roomy(700, 100, 400, 600);
    // With room on the left the target is 700 - 300 = 400, and no forcing is needed.
    EXPECT_EQ(Str(GluedFormTarget(roomy, chat, gpLeft, 0, 0, false, {Full}).value()), Str(QRect(400, 100, 300, 400)));
    // For gpNone the two offsets are the target position itself; the chat rectangle gives just its
    // size.
    EXPECT_EQ(Str(GluedFormTarget(roomy, chat, gpNone, 1500, 600, false, {Full}).value()),
              Str(QRect(1500, 600, 300, 400)));
}

// ---- GUI modes ------------------------------------------------------------------------------

std::string Describe(const TGuiModeResult& r)
{
    // A field that is not written here is not compared by the mode tests, so a new result field
    // has to be added to this text.
    std::ostringstream os;
    // An unset value leaves no trace in the text, which keeps "do not change this" apart from a
    // value of 0.
    auto opt = [&](const char* name, const std::optional<int>& v) {
        if (v)
            os << name << "=" << *v << " ";
    };
    os << "contacts=" << r.ContactPanelHeight << (r.ContactPanelVisible ? "/shown" : "/hidden") << " grid=" << r.GridLeft
       << "," << r.GridWidth << "x" << r.GridHeight << " ";
    opt("client", r.ClientHeight);
    opt("width", r.NewWidth);
    opt("top", r.NewTop);
    opt("left", r.NewLeft);
    opt("minW", r.MinWidth);
    opt("store", r.StoreWidth);
    opt("picture", r.Picture);
    // Three states are told apart: unset prints nothing, otherwise the action is on or off.
    if (r.ChangeModeEnabled)
        os << "action=" << (*r.ChangeModeEnabled ? "on" : "off") << " ";
    os << (r.ClearMaxWidth ? "clearMaxW " : "") << (r.ClearHeightLimits ? "clearH " : "") << (r.FixHeight ? "fixH " : "")
       << (r.HideManager ? "hide " : "") << r.ModeText.toStdString();
    return os.str();
}

// A window of the demo's shape: top panel 60, tab row 22, manager border 2 and height
// difference 10, on a 1080-pixel screen with a 40-pixel task bar.
TGuiModeInput Base(TGuiMode mode)
{
    // With these values the usable height ends at 1080 - 40 = 1040, and the client heights in the
    // rows are sums of 60, 22, 10 and 2.
    TGuiModeInput in;
    in.Mode = mode;
    in.Initialized = true;
    in.TopPanelHeight = 60;
    in.TabRowHeight = 22;
    in.ManagerBorderHeight = 2;
    in.ManagerHeightDiff = 10;
    in.ContactPanelWidth = 392;
    in.WindowTop = 100;
    in.Width = 800;
    in.MinWidth = 420;
    in.ScreenHeight = 1080;
    in.TaskBarHeight = 40;
    in.CaptionHeight = 30;
    in.ChangeModeEnabled = true;
    return in;
}

void FuncArea(TGuiModeInput& in)
{
    // Replaces the base widths 800 and 420, so a row that wants another width must set it after
    // this call.
    in.Width = in.MinWidth = 662;
    in.FuncAreaMinWidth = 983;
    in.AvailableClientWidth = 1280;
    in.MonitorRight = 1280;
}

struct ModeRow {
    const char* name;
    TGuiMode mode;
    // May be empty when the base input is used as it is; the expected function below is called
    // without a check and must be given.
    std::function<void(TGuiModeInput&)> input;
    std::function<void(TGuiModeResult&)> expected;
};
void PrintTo(const ModeRow& r, std::ostream* os) { *os << r.name; }

// The three look helpers set what a mode has in common and leave the client height to the row.
// They also set MinWidth to 420, so a row with another minimum must assign it after the helper.
void MinLook(TGuiModeResult& r)
{
    r.MinWidth = 420;
    r.ChangeModeEnabled = true;
    r.Picture = PictureShowFunctions;
    r.ModeText = QStringLiteral("Show functions area");
    r.ClearMaxWidth = r.ClearHeightLimits = r.FixHeight = true;
}
void MaxLook(TGuiModeResult& r)
{
    r.MinWidth = 420;
    r.ChangeModeEnabled = true;
    r.Picture = PictureHideFunctions;
    r.ModeText = QStringLiteral("Hide functions area");
    r.ClearMaxWidth = r.ClearHeightLimits = true;
}
void HideLook(TGuiModeResult& r)
{
    r.MinWidth = 420;
    r.ChangeModeEnabled = false;
    r.Picture = PictureHideFunctions;
    r.ModeText = QStringLiteral("Hide functions area");
    r.ClearHeightLimits = r.FixHeight = r.HideManager = true;
}
void TwoContacts(TGuiModeResult& r)
{
    // The grid is 4 lower than its panel and, at 384, 8 narrower than the base panel width of 392.
    r.ContactPanelHeight = 36;
    r.ContactPanelVisible = true;
    r.GridHeight = 32;
    r.GridWidth = 384;
}

class GuiModeTable : public testing::TestWithParam<ModeRow> {};

TEST_P(GuiModeTable, SizesTheWindowForTheMode)
{
    const ModeRow& row = GetParam();
    TGuiModeInput in = Base(row.mode);
    if (row.input)
        row.input(in);
    // Starts from a default result, so whatever a row does not name is expected to stay unset or
    // at its default.
    TGuiModeResult expected;
    row.expected(expected);
    EXPECT_EQ(Describe(ComputeGuiMode(in)), Describe(expected));
}

const ModeRow ModeRows[] = {
    {"MinNoContacts", gmMin, nullptr,
     [](TGuiModeResult& r) {
         MinLook(r);
         // Top panel 60 plus tab row 22; two contacts add their panel's 36 and make it 118.
         r.ClientHeight = 82;
     }},
    {"MinTwoContacts", gmMin, [](TGuiModeInput& in) { in.ContactCount = 2; },
     [](TGuiModeResult& r) {
         MinLook(r);
         TwoContacts(r);
         r.ClientHeight = 118;
     }},
    {"HideStoresTheWidth", gmHide, nullptr,
     [](TGuiModeResult& r) {
         HideLook(r);
         r.ClientHeight = 60;
         // The old width is handed out for storing before the window shrinks to its minimum, so
         // that a later return to full size can restore it.
         r.StoreWidth = 800;
         r.NewWidth = 420;
     }},
    {"HideTwoContacts", gmHide, [](TGuiModeInput& in) { in.ContactCount = 2; },
     [](TGuiModeResult& r) {
         HideLook(r);
         TwoContacts(r);
         r.ClientHeight = 96;
         r.StoreWidth = 800;
         r.NewWidth = 420;
     }},
    {"HideAgainStoresNothing", gmHide, [](TGuiModeInput& in) { in.ManagerHiddenBefore = true; },
     [](TGuiModeResult& r) {
         // The window was hidden already, so its width is no longer one worth remembering;
         // StoreWidth stays unset although the window is still narrowed.
         HideLook(r);
         r.ClientHeight = 60;
         r.NewWidth = 420;
     }},
    {"HideBeforeStartStoresNothing", gmHide, [](TGuiModeInput& in) { in.Initialized = false; },
     [](TGuiModeResult& r) {
         HideLook(r);
         r.ClientHeight = 60;
         r.NewWidth = 420;
     }},
    {"HideMaximisedKeepsWidth", gmHide, [](TGuiModeInput& in) { in.Maximized = true; },
     [](TGuiModeResult& r) {
         // A maximised window gets neither a stored nor a new width.
         HideLook(r);
         r.ClientHeight = 60;
     }},
    {"MaxNothingStored", gmMax, nullptr,
     [](TGuiModeResult& r) {
         MaxLook(r);
         // 386 is the smallest manager height without AutoMinSupFunc. A stored 500 is used as it
         // is, while a stored 100 is raised to 386.
         r.ClientHeight = 60 + 386 + 2;
     }},
    {"MaxStoredManagerHeight", gmMax, [](TGuiModeInput& in) { in.StoredManagerHeight = 500; },
     [](TGuiModeResult& r) {
         MaxLook(r);
         r.ClientHeight = 60 + 500 + 2;
     }},
    {"MaxStoredHeightBelowMinimum", gmMax, [](TGuiModeInput& in) { in.StoredManagerHeight = 100; },
     [](TGuiModeResult& r) {
         MaxLook(r);
         r.ClientHeight = 60 + 386 + 2;
     }},
    {"MaxAutoDesiredHeight", gmMax,
     [](TGuiModeInput& in) {
         in.AutoMinSupFunc = true;
         in.DesiredPanelHeight = 300;
         in.StoredManagerHeight = 500;
         in.ContactCount = 2;
     },
     [](TGuiModeResult& r) {
         MaxLook(r);
         TwoContacts(r);
         // With AutoMinSupFunc the desired 300 plus the height difference 10 counts. The stored
         // 500 is ignored, and 310 is not raised to 386.
         r.ClientHeight = 60 + 36 + 310 + 2;
     }},
    {"MaxAutoMinimumHeight", gmMax,
     [](TGuiModeInput& in) {
         in.AutoMinSupFunc = true;
         in.MinPanelHeight = 150;
     },
     [](TGuiModeResult& r) {
         MaxLook(r);
         r.ClientHeight = 60 + 160 + 2;
     }},
    {"MaxMaximisedTakesTheScreen", gmMax, [](TGuiModeInput& in) { in.Maximized = true; },
     [](TGuiModeResult& r) {
         MaxLook(r);
         // The whole screen height, with the task bar not taken off.
         r.ClientHeight = 1080;
     }},
    {"MaxBackFromHideRestoresTheWidth", gmMax,
     [](TGuiModeInput& in) {
         // A disabled action is the state that hiding leaves behind, and here it makes the stored
         // width count again.
         in.ChangeModeEnabled = false;
         in.StoredWidth = 800;
         in.Width = 420;
     },
     [](TGuiModeResult& r) {
         MaxLook(r);
         r.ClientHeight = 448;
         r.NewWidth = 800;
     }},
    {"MaxBackFromHideNeverNarrower", gmMax,
     [](TGuiModeInput& in) {
         in.ChangeModeEnabled = false;
         in.StoredWidth = 800;
         in.Width = 900;
     },
     [](TGuiModeResult& r) {
         MaxLook(r);
         r.ClientHeight = 448;
         // The wider of the current 900 and the stored 800 is taken.
         r.NewWidth = 900;
     }},
    // A grown window stays on the screen: its whole frame (caption 30 + 448) above the task bar.
    {"MaxNearTheTaskBarMovesUp", gmMax, [](TGuiModeInput& in) { in.WindowTop = 1010; },
     [](TGuiModeResult& r) {
         MaxLook(r);
         r.ClientHeight = 448;
         // 1010 + 478 would pass 1040, so the top becomes 562.
         r.NewTop = 1080 - 40 - (30 + 448);
     }},
    {"MaxGrownPastTheTaskBarMovesUp", gmMax,
     [](TGuiModeInput& in) {
         in.WindowTop = 600;
         in.FrameExtraHeight = 34; // caption and lower border
     },
     [](TGuiModeResult& r) {
         MaxLook(r);
         r.ClientHeight = 448;
         // When the extra frame height is given it counts instead of the caption's 30: 600 + 34 +
         // 448 = 1082 passes 1040, and the top becomes 558.
         r.NewTop = 1080 - 40 - (34 + 448);
     }},
    {"MaxOnALowerScreenStaysOnIt", gmMax,
     [](TGuiModeInput& in) {
         in.ScreenTop = 1080;
         in.WindowTop = 1080 + 700;
     },
     [](TGuiModeResult& r) {
         MaxLook(r);
         r.ClientHeight = 448;
         // The screen's own top is added to the limit: 1080 + 1040 - 478 = 1642.
         r.NewTop = 1080 + 1080 - 40 - (30 + 448);
     }},
    // Two contact rows grow a window that just fitted above the task bar: it moves up by them.
    {"MinWithContactRowsStaysOnTheScreen", gmMin,
     [](TGuiModeInput& in) {
         // Top 928, so that without contacts the frame ends exactly at 1040. The 36 pixels of
         // contact rows then move it up to 892.
         in.WindowTop = 1040 - (30 + 82);
         in.ContactCount = 2;
     },
     [](TGuiModeResult& r) {
         MinLook(r);
         TwoContacts(r);
         r.ClientHeight = 118;
         r.NewTop = 1040 - (30 + 118);
     }},
    {"MaxNearTheTaskBarNeverAboveTheScreen", gmMax,
     [](TGuiModeInput& in) {
         in.ScreenHeight = 100;
         in.WindowTop = 50;
     },
     [](TGuiModeResult& r) {
         MaxLook(r);
         r.ClientHeight = 448;
         // 100 - 40 - 478 is negative, so the top stops at the screen's top edge and the window
         // hangs out below.
         r.NewTop = 0;
     }},
    {"MaxThatFitsAboveTheTaskBarStays", gmMax, [](TGuiModeInput& in) { in.WindowTop = 1080 - 40 - (30 + 448); },
     [](TGuiModeResult& r) {
         MaxLook(r);
         // The frame ends at 562 + 478 = 1040, exactly at the task bar. That still fits, so no new
         // top is expected.
         r.ClientHeight = 448;
     }},
    {"WidthRestoresOnlyTheWidth", gmWidth,
     [](TGuiModeInput& in) {
         in.ChangeModeEnabled = false;
         in.StoredWidth = 700;
         in.Width = 500;
     },
     [](TGuiModeResult& r) {
         // This mode leaves the heights, the texts and the action alone.
         r.NewWidth = 700;
         r.MinWidth = 420;
     }},
    // The function area of three columns of 325 (981, and its frame 2) in a window whose top
    // panel needs 662, on a 1280-pixel monitor.
    {"MaxWidensToTheFunctionArea", gmMax, FuncArea,
     [](TGuiModeResult& r) {
         MaxLook(r);
         r.ClientHeight = 448;
         r.NewWidth = r.MinWidth = 983;
     }},
    {"MaxWideEnoughKeepsItsWidth", gmMax,
     [](TGuiModeInput& in) {
         FuncArea(in);
         in.Width = 1100;
     },
     [](TGuiModeResult& r) {
         MaxLook(r);
         r.ClientHeight = 448;
         // 1100 is already above the new minimum, so just the minimum changes.
         r.MinWidth = 983;
     }},
    {"MaxWiderStoredWidthWins", gmMax,
     [](TGuiModeInput& in) {
         FuncArea(in);
         in.ChangeModeEnabled = false;
         in.StoredWidth = 1000;
     },
     [](TGuiModeResult& r) {
         MaxLook(r);
         r.ClientHeight = 448;
         r.NewWidth = 1000;
         r.MinWidth = 983;
     }},
    {"MaxWidenedPastTheMonitorMovesLeft", gmMax,
     [](TGuiModeInput& in) {
         FuncArea(in);
         in.WindowLeft = 600;
         in.FrameExtraWidth = 8;
     },
     [](TGuiModeResult& r) {
         MaxLook(r);
         r.ClientHeight = 448;
         r.NewWidth = r.MinWidth = 983;
         // 991 is the new width 983 plus the frame's 8. From 600 the window would end at 1591, so
         // its left edge goes to 289.
         r.NewLeft = 1280 - 991;
     }},
    {"MaxNarrowMonitorBoundsTheMinimum", gmMax,
     [](TGuiModeInput& in) {
         FuncArea(in);
         in.AvailableClientWidth = 900;
     },
     [](TGuiModeResult& r) {
         MaxLook(r);
         r.ClientHeight = 448;
         // The minimum is cut to the 900 pixels there are, or the window could not fit the
         // monitor.
         r.NewWidth = r.MinWidth = 900;
     }},
    {"MaxMaximisedOnlyTheConstraint", gmMax,
     [](TGuiModeInput& in) {
         FuncArea(in);
         in.Maximized = true;
     },
     [](TGuiModeResult& r) {
         MaxLook(r);
         r.ClientHeight = 1080;
         r.MinWidth = 983;
     }},
    {"MinWidensToTheFunctionArea", gmMin, FuncArea,
     [](TGuiModeResult& r) {
         MinLook(r);
         r.ClientHeight = 82;
         r.NewWidth = r.MinWidth = 983;
     }},
    {"WidthWidensBeforeThePanelComes", gmWidth,
     [](TGuiModeInput& in) {
         FuncArea(in);
         in.ChangeModeEnabled = false;
         in.StoredWidth = 700;
     },
     [](TGuiModeResult& r) { r.NewWidth = r.MinWidth = 983; }},
    {"HideBackToTheTopPanelsMinimum", gmHide,
     [](TGuiModeInput& in) {
         FuncArea(in);
         in.Width = 983;
     },
     [](TGuiModeResult& r) {
         HideLook(r);
         r.ClientHeight = 60;
         r.StoreWidth = 983;
         // With the function area hidden its 983 no longer binds, and the minimum falls back to
         // the 662 of the top panel.
         r.NewWidth = r.MinWidth = 662;
     }},
    {"UndefinedAutoSizesToThePanel", gmUndefined,
     [](TGuiModeInput& in) {
         in.AutoMinSupFunc = true;
         in.DesiredPanelHeight = 250;
     },
     [](TGuiModeResult& r) { r.ClientHeight = 60 + 250 + 10 + 2; }},
    {"UndefinedWithoutAutoChangesNothing", gmUndefined, [](TGuiModeInput& in) { in.DesiredPanelHeight = 250; },
     [](TGuiModeResult&) {}},
};

INSTANTIATE_TEST_SUITE_P(Rows, GuiModeTable, testing::ValuesIn(ModeRows),
                         [](const testing::TestParamInfo<ModeRow>& info) { return std::string(info.param.name); });

} // namespace

} // namespace MainFormGeometryTestFile
