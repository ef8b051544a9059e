// The grid's storage and geometry without a window: cell rectangles, hit tests, scrolling,
// the select-cell veto, structure changes and the in-place editor's text.
#include "gui/grid/GridCore.h"

#include "testsupport/TestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>

// This file's own names, apart from those of the test files compiled with it.
namespace GridCoreTestFile {

namespace {

// Exercises the grid core without a window by giving it a host that only records. The core asks
// the host before it moves the current cell, reports moves, scrolling and size changes to it, and
// fetches and returns the editor's text through it. Each test sets up the grid, acts on it, and
// then compares the grid's own state with what the host has noted. Most expected pixels follow
// from the defaults of five columns and rows, one of each fixed, with cells of 64 by 24 and a
// one-pixel line after each.
struct RecordingHost : IGridCoreHost {
    // Returns whether a cell may become current; left empty, it permits every move.
    std::function<bool(int, int)> Veto;
    int Moves = 0;
    int TopLeftMoves = 0;
    std::vector<std::pair<int, int>> ColumnMoves;
    std::vector<std::pair<int, int>> SizeChanges;
    std::vector<std::tuple<int, int, QString>> Edits;
    // The text the editor opens with. It does not depend on the stored cells, so a test can tell
    // that the core asked the host for it.
    QString EditStart = QStringLiteral("start");

    bool HostSelectCell(int C, int R) override { return Veto ? Veto(C, R) : true; }
    void HostCurrentMoved() override { ++Moves; }
    void HostTopLeftMoved(const TGridCoord&) override { ++TopLeftMoves; }
    void HostColumnMoved(int F, int T) override { ColumnMoves.emplace_back(F, T); }
    void HostSizeChanged(int C, int R) override { SizeChanges.emplace_back(C, R); }
    QString HostGetEditText(int, int) override { return EditStart; }
    void HostSetEditText(int C, int R, const QString& V) override { Edits.emplace_back(C, R, V); }
};

class GridCoreTest : public ::testing::Test {
protected:
    RecordingHost Host;
    // G keeps a pointer to Host, so Host has to be declared first: it is then built before the
    // grid and destroyed after it.
    TGridCore G{&Host};
};

TEST_F(GridCoreTest, CellRectanglesFollowWidthsLinesAndScrolling)
{
    G.SetClientSize(200, 100);
    // 64-pixel columns and 24-pixel rows with one-pixel lines after each.
    EXPECT_EQ(G.CellRect(0, 0), QRect(0, 0, 64, 24));
    EXPECT_EQ(G.CellRect(1, 1), QRect(65, 25, 64, 24));
    // Column 3 starts at 3 * 65 = 195, so only 5 of its 64 pixels fit into the client width of
    // 200. Column 4 would start at 260.
    EXPECT_EQ(G.CellRect(3, 1), QRect(195, 25, 5, 24)) << "the partly visible column is clipped";
    EXPECT_TRUE(G.CellRect(4, 1).isEmpty()) << "a column beyond the client area has no rectangle";

    G.SetRowCount(20);
    G.SetTopRow(3);
    EXPECT_TRUE(G.CellRect(1, 2).isEmpty()) << "a row scrolled out above";
    EXPECT_EQ(G.CellRect(1, 3), QRect(65, 25, 64, 24)) << "the top row follows the fixed row";
    EXPECT_EQ(G.CellRect(0, 0), QRect(0, 0, 64, 24)) << "fixed cells never scroll";
}

// The spans painting walks give exactly the rectangles CellRect gives, cell for cell: fixed and
// scrolled lines, a partly visible last line, a zero-width column, no lines, a tiny client area.
TEST_F(GridCoreTest, VisibleSpansMatchCellRectangles)
{
    struct Case {
        const char* Name;
        // Brings a fresh grid into the state to be compared.
        std::function<void(TGridCore&)> Set;
    };
    const std::vector<Case> Cases = {
        {"defaults", [](TGridCore& C) { C.SetClientSize(200, 100); }},
        {"scrolled", [](TGridCore& C) {
             C.SetClientSize(200, 100);
             C.SetRowCount(20);
             C.SetColCount(9);
             C.SetTopRow(3);
             C.SetLeftCol(2);
         }},
        {"zero-width column, two fixed rows", [](TGridCore& C) {
             C.SetClientSize(300, 130);
             C.SetRowCount(30);
             C.SetFixedRows(2);
             // Column 2 keeps its index but has no pixels, so it must be missing from the spans
             // just as its rectangle is empty.
             C.SetColWidths(2, 0);
             C.SetRowHeights(4, 7);
         }},
        {"no lines", [](TGridCore& C) {
             C.SetClientSize(250, 90);
             // With all four line flags off, cells touch each other: the one-pixel gap between
             // neighbours has to vanish from both calculations.
             C.SetOptions(C.Options() & ~TGridOptions(goFixedVertLine | goVertLine | goFixedHorzLine | goHorzLine));
         }},
        {"client smaller than the fixed cells", [](TGridCore& C) { C.SetClientSize(30, 10); }},
        {"no client area", [](TGridCore& C) { C.SetClientSize(0, 0); }},
    };
    for (const Case& K : Cases) {
        TGridCore C(&Host);
        K.Set(C);
        std::set<std::pair<int, int>> FromSpans;
        for (const TGridLineSpan& R : C.VisibleSpans(false))
            for (const TGridLineSpan& Col : C.VisibleSpans(true)) {
                FromSpans.emplace(Col.Index, R.Index);
                // End is exclusive, so End - Start is the size: column 1 runs from 65 to 129 and
                // is 64 wide.
                EXPECT_EQ(QRect(Col.Start, R.Start, Col.End - Col.Start, R.End - R.Start), C.CellRect(Col.Index, R.Index))
                    << K.Name << " cell " << Col.Index << "," << R.Index;
            }
        // The loop above finds spans with wrong rectangles but not spans that are missing. This
        // one visits every cell and requires a span exactly where the rectangle is not empty.
        for (int R = 0; R < C.RowCount(); ++R)
            for (int Col = 0; Col < C.ColCount(); ++Col)
                EXPECT_EQ(FromSpans.count({Col, R}) != 0, !C.CellRect(Col, R).isEmpty())
                    << K.Name << " cell " << Col << "," << R;
    }
}

// Column 0 covers x 0 to 63 and its line is at 64, so (64, 24) still belongs to cell (0, 0). The
// cells end at 325 across and 125 down; beyond that the answer is (-1, -1).
TEST_F(GridCoreTest, MouseCoordFindsCellsAndNothingBesideThem)
{
    G.SetClientSize(400, 200);
    EXPECT_EQ(G.MouseCoord(70, 30), (TGridCoord{1, 1}));
    EXPECT_EQ(G.MouseCoord(64, 24), (TGridCoord{0, 0})) << "the line after a cell belongs to it";
    EXPECT_EQ(G.MouseCoord(390, 30), (TGridCoord{-1, -1})) << "right of the last column";
    EXPECT_EQ(G.MouseCoord(70, 190), (TGridCoord{-1, -1})) << "below the last row";
    int C = 0, R = 0;
    G.SetRowCount(50);
    G.SetTopRow(10);
    G.MouseToCell(70, 30, C, R);
    EXPECT_EQ(C, 1);
    EXPECT_EQ(R, 10);
}

// The height left for scrolling is 100 - 25 = 75 pixels, or three rows, so the last possible top
// row is 100 - 3 = 97. Moving down to row 50 scrolls just far enough, to 50 - 3 + 1 = 48, while
// moving up to row 20 makes that row the top one.
TEST_F(GridCoreTest, MovingTheCurrentCellScrollsItIntoViewAndVisibleCountsFollow)
{
    G.SetRowCount(100);
    G.SetClientSize(400, 100); // a 25-pixel fixed row leaves room for three full rows
    EXPECT_EQ(G.VisibleRowCount(), 3);
    EXPECT_EQ(G.MaxTopLeft().Y, 97);
    G.SetRow(50);
    EXPECT_EQ(G.Row(), 50);
    EXPECT_EQ(G.TopRow(), 48) << "the row becomes the last fully visible one";
    G.SetRow(20);
    EXPECT_EQ(G.TopRow(), 20);
    G.SetRowCount(10);
    EXPECT_EQ(G.Row(), 9) << "the current row stays inside a shrinking grid";
    EXPECT_LE(G.TopRow(), G.MaxTopLeft().Y);
}

// A refused move returns false, leaves the current cell alone and is not reported to the host. A
// column outside the grid is a different matter: it throws.
TEST_F(GridCoreTest, SelectCellVetoKeepsTheCurrentCell)
{
    Host.Veto = [](int C, int R) { return !(C == 2 && R == 2); };
    EXPECT_FALSE(G.FocusCell(2, 2, true));
    EXPECT_EQ(G.Current(), (TGridCoord{1, 1}));
    EXPECT_EQ(Host.Moves, 0);
    EXPECT_TRUE(G.FocusCell(3, 2, true));
    EXPECT_EQ(G.Current(), (TGridCoord{3, 2}));
    EXPECT_EQ(Host.Moves, 1);
    EXPECT_THROW(G.MoveCurrent(9, 1, true, true), EInvalidGridOperation);
}

TEST_F(GridCoreTest, RowSelectSpansTheWholeRowAndRangeSelectExtends)
{
    G.SetOptions(G.Options() | goRowSelect);
    G.SetRow(3);
    EXPECT_EQ(G.Col(), G.FixedCols());
    // The rectangle is left, top, right, bottom. It starts at column 1 because fixed columns are
    // not part of a selection.
    EXPECT_EQ(G.Selection(), (TGridRect{1, 3, 4, 3}));

    // Assigning the defaults replaces the whole set and so removes goRowSelect as well.
    G.SetOptions(DefaultGridOptions); // range select on
    G.FocusCell(1, 1, true);
    // The false leaves the anchor at (1, 1), so the selection grows to (3, 2) instead of
    // collapsing to the new cell.
    G.MoveCurrent(3, 2, false, true);
    EXPECT_EQ(G.Selection(), (TGridRect{1, 1, 3, 2}));
}

TEST_F(GridCoreTest, FixedCountsAreCheckedWithTheGridsMessages)
{
    try {
        // Five fixed rows in a grid of five leave no row to scroll, so the call has to throw; FAIL
        // is reached only if it does not.
        G.SetFixedRows(5);
        FAIL();
    } catch (const EInvalidGridOperation& E) {
        EXPECT_EQ(E.Message(), QStringLiteral("Fixed row count must be less than row count"));
    }
    // Shrinking the total does not throw: one fixed column is not less than one column, so the
    // fixed count drops to 0.
    G.SetColCount(1);
    EXPECT_EQ(G.FixedCols(), 0) << "fixed columns give way to a smaller count";
}

TEST_F(GridCoreTest, MovingAColumnTakesItsDataWidthAndTheCurrentCell)
{
    // The object lives on the test's stack and is gone before the grid is, so the grid may hold
    // its address but must neither delete nor use it on destruction.
    TObject Obj;
    G.SetCells(1, 2, QStringLiteral("b"));
    G.SetObjects(1, 2, &Obj);
    G.SetCells(3, 2, QStringLiteral("d"));
    G.SetColWidths(1, 30);
    G.FocusCell(1, 2, true);
    // The new order of the old columns is 0, 2, 3, 1, 4. Old column 3 with its text ends up at
    // index 2, and the current cell follows its column from 1 to 3.
    G.MoveColumn(1, 3);
    EXPECT_EQ(G.Cells(3, 2), QStringLiteral("b"));
    EXPECT_EQ(G.Objects(3, 2), &Obj);
    EXPECT_EQ(G.Cells(2, 2), QStringLiteral("d"));
    EXPECT_EQ(G.ColWidths(3), 30);
    EXPECT_EQ(G.Col(), 3);
    ASSERT_EQ(Host.ColumnMoves.size(), 1u);
    EXPECT_EQ(Host.ColumnMoves[0], std::make_pair(1, 3));

    // Column 4 goes to the front and columns 0 to 3 each shift right by one, which takes the
    // current column from 3 to 4.
    G.MoveColumn(4, 0);
    EXPECT_EQ(G.Col(), 4) << "a move to the left shifts the columns it passes";
}

TEST_F(GridCoreTest, PermuteRowsMovesCellsObjectsAndHeights)
{
    TObject A, B;
    G.SetCells(0, 1, QStringLiteral("a"));
    G.SetObjects(0, 1, &A);
    G.SetCells(0, 2, QStringLiteral("b"));
    G.SetObjects(0, 2, &B);
    G.SetRowHeights(2, 40);
    // The entries are offsets from the first row given, so {1, 0} starting at row 1 swaps rows 1
    // and 2. In the second call 5 is no offset within a list of two, and the call throws.
    G.PermuteRows(1, {1, 0});
    EXPECT_EQ(G.Cells(0, 1), QStringLiteral("b"));
    EXPECT_EQ(G.Objects(0, 1), &B);
    EXPECT_EQ(G.RowHeights(1), 40);
    EXPECT_EQ(G.Objects(0, 2), &A);
    EXPECT_THROW(G.PermuteRows(1, {0, 5}), EInvalidGridOperation);
}

// Sizing needs three things: goColSizing set, a point near a column's right border, and a point in
// the fixed row. x = 100 is in the middle of column 1, and y = 60 lies in row 2.
TEST_F(GridCoreTest, ColumnSizingStartsOnlyAtAHeaderBorder)
{
    G.SetClientSize(400, 200);
    G.SetOptions(G.Options() | goColSizing);
    // Column 1 ends at 65 + 64 = 129.
    TGridSizingInfo S = G.CalcSizingState(128, 10);
    EXPECT_EQ(S.State, TGridSizingState::gsColSizing);
    EXPECT_EQ(S.Index, 1);
    EXPECT_EQ(G.CalcSizingState(100, 10).State, TGridSizingState::gsNormal);
    EXPECT_EQ(G.CalcSizingState(128, 60).State, TGridSizingState::gsNormal) << "not in a data row";
    G.SizeTo(S, 160);
    // The stored offset is added to the mouse position, and the column's left edge, 65, is
    // subtracted to give the width.
    EXPECT_EQ(G.ColWidths(1), 160 + S.Ofs - 65);
    G.SetOptions(G.Options() & ~unsigned(goColSizing));
    EXPECT_EQ(G.CalcSizingState(128, 10).State, TGridSizingState::gsNormal);
}

TEST_F(GridCoreTest, InPlaceEditorStartsWithTheCellTextAndHandsItBack)
{
    G.ShowEditor();
    EXPECT_FALSE(G.EditorMode()) << "only an editing grid has an editor";
    G.SetOptions(G.Options() | goEditing);
    G.FocusCell(2, 3, true);
    G.ShowEditor();
    ASSERT_TRUE(G.EditorMode());
    EXPECT_EQ(G.EditText(), QStringLiteral("start"));
    G.SetEditText(QStringLiteral("typed"));
    // The host receives the text together with the cell that was edited, (2, 3), not the one being
    // entered.
    G.FocusCell(1, 1, true); // leaving the cell ends the edit
    EXPECT_FALSE(G.EditorMode());
    ASSERT_EQ(Host.Edits.size(), 1u);
    EXPECT_EQ(Host.Edits[0], std::make_tuple(2, 3, QStringLiteral("typed")));

    G.ShowEditor();
    G.HideEditor(false);
    EXPECT_EQ(Host.Edits.size(), 1u) << "a cancelled edit hands nothing back";
}

TEST_F(GridCoreTest, ShrinkingColumnsDropsTheirCellsAndSizeChangesAreReported)
{
    G.SetCells(4, 1, QStringLiteral("gone"));
    // Cells in removed columns are discarded at once, so growing back to five columns shows column
    // 4 empty. Each of the two changes is reported to the host.
    G.SetColCount(3);
    G.SetColCount(5);
    EXPECT_TRUE(G.Cells(4, 1).isEmpty());
    EXPECT_EQ(Host.SizeChanges.size(), 2u);
    G.SetCells(7, 1, QStringLiteral("outside"));
    EXPECT_TRUE(G.Cells(7, 1).isEmpty()) << "writes outside the grid are ignored";
}

} // namespace

} // namespace GridCoreTestFile
