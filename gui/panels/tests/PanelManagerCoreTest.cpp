// The panel manager's arithmetic: column choice, width share-out, splitter limits, the stored
// texts, recency ranks and the column-count plan.
#include "gui/panels/PanelManagerCore.h"

#include <gtest/gtest.h>

// This file's own names, apart from those of the test files compiled with it.
namespace PanelManagerCoreTestFile {

using namespace pmcore;

namespace {

// Registers Count panels with one preference, each landing where ChoosePosition says.
std::vector<int> Land(int Columns, TPosPref Pref, int Count)
{
    // Tabs holds the number of panels in each column, and Out collects the chosen columns in order
    // of arrival.
    std::vector<int> Tabs(Columns, 0), Out;
    int Last = Columns;  // as Initialize leaves it
    for (int I = 0; I < Count; ++I) {
        // The -1 says there is no current panel. Last goes in as the previous choice and comes
        // back as the new one, so one variable has to live across the whole loop.
        const int P = ChoosePosition(Last, Tabs, -1, Pref);
        EXPECT_EQ(Last, P) << "the choice is remembered";
        // Positions count from 1 and the vector from 0. The count must be raised before the next
        // call, because the choice depends on how full the columns already are.
        ++Tabs[P - 1];
        Out.push_back(P);
    }
    return Out;
}

} // namespace

TEST(PanelManagerCore, ChoosePosition)
{
    // With two columns Last starts at 2. Column 2 is empty and is taken, the next panel wraps to
    // column 1, and the third goes back to 2.
    EXPECT_EQ(Land(2, ppRRBal, 3), (std::vector<int>{2, 1, 2})) << "round robin starts at the right";
    EXPECT_EQ(Land(3, ppRRBal, 4), (std::vector<int>{3, 1, 2, 3}));
    EXPECT_EQ(Land(3, ppBalanced, 4), (std::vector<int>{1, 2, 3, 1})) << "ties go left";

    struct Row {
        const char* Name;
        std::vector<int> Tabs;
        int Current;
        TPosPref Pref;
        int Expected;
    };
    const Row Rows[] = {
        {"balanced takes the emptiest", {2, 1, 3}, -1, ppBalanced, 2},
        {"balanced tie goes left", {1, 0, 0}, -1, ppBalanced, 2},
        {"neighbour right of the current", {1, 1, 1}, 2, ppNeighbour, 3},
        {"neighbour of the last column is left of it", {1, 1, 1}, 3, ppNeighbour, 2},
        {"neighbour with one column stays in it", {1}, 1, ppNeighbour, 1},
        {"neighbour without a current panel is the first", {1, 1, 1}, -1, ppNeighbour, 1},
        {"round robin wraps when the columns from the last on are full", {1, 0, 1}, -1, ppRRBal, 1},
    };
    // In the wrap row the last choice, column 3, is occupied, so the search wraps to column 1 even
    // though column 2 is the empty one. Round robin does not look for the emptiest column.
    for (const Row& R : Rows) {
        SCOPED_TRACE(R.Name);
        // ChoosePosition overwrites Last, so each row needs its own start value, or its result
        // would depend on the row before.
        int Last = 3;
        EXPECT_EQ(ChoosePosition(Last, R.Tabs, R.Current, R.Pref), R.Expected);
    }
    EXPECT_EQ(ClampColumnCount(0), 1) << "a screen under 325 pixels";
    // Four is also the length of the stored width list, so a larger count would have no width slot
    // to use.
    EXPECT_EQ(ClampColumnCount(7), 4);
}

TEST(PanelManagerCore, FrameResizeSharesOutTheWidth)
{
    struct Row {
        const char* Name;
        std::vector<int> Widths;
        int Client, Min;
        std::vector<int> Expected;
    };
    // Each gap between columns costs 3 pixels: 603 leaves 600 for two columns, 606 leaves 600 for
    // three. When shrinking {100, 300, 600} to 600, the narrowest would get 60 and is held at 150.
    // The other two share the remaining 450 as 1 to 2, giving 150 and 300.
    const Row Rows[] = {
        {"growing scales every column", {100, 200}, 603, 10, {200, 400}},
        {"shrinking scales narrow columns first", {100, 300, 600}, 606, 150, {150, 150, 300}},
        {"the exchange sort visits by width", {600, 100, 300}, 606, 150, {300, 150, 150}},
        {"equal sums change nothing", {300, 300}, 603, 10, {300, 300}},
        {"no minimum scales proportionally", {100, 300}, 203, 0, {50, 150}},
        {"a zero sum shares equally", {0, 0, 0}, 606, 10, {200, 200, 200}},
        {"a zero sum keeps the minimum", {0, 0}, 303, 200, {200, 200}},
        {"one column is left alone", {123}, 500, 10, {123}},
    };
    for (const Row& R : Rows) {
        SCOPED_TRACE(R.Name);
        // Results come back in the order of the input columns, whatever order they were visited
        // in. The minimum outranks the available width: two columns held at 200 need 400 although
        // only 300 is free.
        EXPECT_EQ(FrameResizeWidths(R.Widths, R.Client, R.Min), R.Expected);
    }
}

TEST(PanelManagerCore, SplitterStopsAtTheLimitsOfBothSides)
{
    struct Row {
        const char* Name;
        int NewSize, Min;
        // Each limit is a minimum and a maximum, where 0 means that side is unlimited.
        std::vector<TSizeLimit> Left, Right;
        int Expected;
    };
    // Both columns are 300 wide; the last column absorbs the change.
    const Row Rows[] = {
        {"inside the range", 320, 100, {}, {}, 320},
        {"shrinking stops at the minimum", 50, 100, {}, {}, 100},
        {"growing leaves the minimum to the right", 550, 100, {}, {}, 500},
        {"a panel's minimum on the left", 150, 100, {{200, 0}}, {}, 200},
        {"a panel's maximum on the right", 150, 100, {}, {{0, 350}}, 250},
        {"a panel's maximum on the left", 450, 100, {{0, 400}}, {}, 400},
        {"a panel's minimum on the right", 450, 100, {}, {{250, 0}}, 350},
        {"no minimum, no upper bound", 900, 0, {}, {}, 900},
    };
    for (const Row& R : Rows) {
        SCOPED_TRACE(R.Name);
        // The two columns together keep 600 pixels, so a limit on the right turns into one on the
        // left. A right maximum of 350 means at least 250 on the left, and a right minimum of 250
        // means at most 350. With Min at 0 and no limits, even 900 passes.
        EXPECT_EQ(SplitterNewSize(R.NewSize, 300, 300, R.Min, R.Left, R.Right), R.Expected);
    }
}

TEST(PanelManagerCore, PageWidthText)
{
    std::array<int, MaxColumns> W{1, 2, 3, 4};
    EXPECT_EQ(FormatPageWidths(W), QStringLiteral("1,2,3,4"));
    // 100 is raised to the minimum of 325 and the unreadable item becomes 325 too. Items absent
    // from the text leave their slots alone, so 3 and 4 survive.
    ParsePageWidths(QStringLiteral("100,abc"), 325, W);
    EXPECT_EQ(W, (std::array<int, MaxColumns>{325, 325, 3, 4}));
    ParsePageWidths(QStringLiteral("400,500,600,700,800"), 10, W);
    EXPECT_EQ(W, (std::array<int, MaxColumns>{400, 500, 600, 700})) << "a fifth item is ignored";
}

TEST(PanelManagerCore, StoredPositions)
{
    QStringList L{"A=2", "B=x", "C=0", "D=5", "e=1"};
    struct Row {
        const char* Name;
        const char* Key;
        int Expected;
    };
    const Row Rows[] = {
        {"a stored column", "A", 2},
        {"not a number", "B", -1},
        {"zero", "C", -1},
        {"beyond the column count", "D", -1},
        {"missing", "Z", -1},
        {"names ignore case", "E", 1},
    };
    for (const Row& R : Rows) {
        SCOPED_TRACE(R.Name);
        // The 4 is the column count. Every unusable entry gives -1, so a caller has one value to
        // test before falling back to a computed position.
        EXPECT_EQ(GetStoredPosition(L, QString::fromLatin1(R.Key), 4), R.Expected);
    }
    SetStoredPosition(L, QStringLiteral("A"), 3);
    SetStoredPosition(L, QStringLiteral("F"), 1);
    // A position of -1 deletes the entry, and deleting a missing name such as Z changes nothing.
    SetStoredPosition(L, QStringLiteral("B"), -1);
    SetStoredPosition(L, QStringLiteral("Z"), -1);
    // An existing name is changed in place and a new one goes to the end. Entries that reading
    // rejects, such as C=0 and D=5, are left in the list.
    EXPECT_EQ(L, (QStringList{"A=3", "C=0", "D=5", "e=1", "F=1"}));
    EXPECT_EQ(ManagerMinWidth(1, 325), 325);
    // Three panels of 325 make 975, and the two gaps of 3 pixels bring it to 981.
    EXPECT_EQ(ManagerMinWidth(3, 325), 981);
}

TEST(PanelManagerCore, RecencyAndColumnPlan)
{
    std::vector<int> Tags{0, 1, 2};
    // Rank 0 is the most recently used. The bumped tab drops to 0 and the ones that were ahead of
    // it move up by one, so the ranks stay distinct.
    BumpRecency(Tags, 2);
    EXPECT_EQ(Tags, (std::vector<int>{1, 2, 0}));
    EXPECT_EQ(MostRecentTab({3, 1, 1}), 1) << "the leftmost on a tie";
    EXPECT_EQ(MostRecentTab({}), -1);

    const TColumnChangePlan Plan = PlanColumnCountChange(3, 1, {1, 2, 1}, 2);
    // Each pair is a column and a tab index, both from 0 and both as they stood before any move.
    // Column 1 yields (1, 0) and (1, 1), so whoever carries out the plan must allow for the
    // indices shifting after the first tab has left.
    EXPECT_EQ(Plan.Moves, (std::vector<std::pair<int, int>>{{1, 0}, {1, 1}, {2, 0}}));
    // The maximise pane belonged to column 2, which disappears, so it follows to the last
    // remaining column.
    EXPECT_EQ(Plan.MaxPaneColumn, 0);
    EXPECT_TRUE(PlanColumnCountChange(2, 3, {1, 1}, 1).Moves.empty());
    EXPECT_EQ(PlanColumnCountChange(4, 2, {0, 0, 0, 0}, 0).MaxPaneColumn, 0);
}

} // namespace PanelManagerCoreTestFile
