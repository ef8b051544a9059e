// The string grid as the user works it: clicks through the select-cell query, keys, the wheel,
// sizing and moving columns with the mouse, and the in-place editor.
#include "gui/grid/Grids.h"

#include "testsupport/TestSupport.h"

#include <QApplication>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <set>

// This file's own names, apart from those of the test files compiled with it.
namespace GridWidgetTestFile {

namespace {

// Gives each test a shown, active and focused grid of 40 rows in a 400 by 300 window. Mouse and
// wheel events go to the viewport, where the cells lie, while keys go to the grid itself or to its
// editor.
class GridWidgetTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Grid = std::make_unique<TStringGrid>();
        Grid->resize(400, 300);
        Grid->SetRowCount(40);
        Grid->show();
        QApplication::setActiveWindow(Grid.get());
        // Key handling and the focus check need an active window. If it does not become active,
        // the fatal failure here keeps the test body from running.
        ASSERT_TRUE(QTest::qWaitForWindowActive(Grid.get()));
        Grid->setFocus();
    }
    QWidget* V() const { return Grid->viewport(); }
    QPoint Centre(int C, int R) const { return Grid->CellRect(C, R).center(); }
    // Presses, moves in a single jump and releases. The move event is built by hand so that it
    // reports the left button as held, which is what marks it as part of a drag.
    void Drag(QPoint From, QPoint To)
    {
        QTest::mousePress(V(), Qt::LeftButton, Qt::NoModifier, From);
        QMouseEvent Move(QEvent::MouseMove, QPointF(To), V()->mapToGlobal(QPointF(To)), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(V(), &Move);
        QTest::mouseRelease(V(), Qt::LeftButton, Qt::NoModifier, To);
    }
    std::unique_ptr<TStringGrid> Grid;
};

TEST_F(GridWidgetTest, ClicksAskTheSelectCellQuery)
{
    std::vector<std::pair<int, int>> Asked;
    // The handler records each question and refuses row 3 through the Can reference.
    Grid->OnSelectCell = [&](QObject*, int C, int R, bool& Can) {
        Asked.emplace_back(C, R);
        Can = R != 3;
    };
    QTest::mouseClick(V(), Qt::LeftButton, Qt::NoModifier, Centre(2, 2));
    EXPECT_EQ(std::make_pair(Grid->Col(), Grid->Row()), std::make_pair(2, 2));
    QTest::mouseClick(V(), Qt::LeftButton, Qt::NoModifier, Centre(2, 3));
    // The refused click leaves the cell at row 2, yet the query was asked for (2, 3), as the last
    // entry in Asked shows.
    EXPECT_EQ(Grid->Row(), 2) << "refused";
    EXPECT_EQ(Asked.back(), std::make_pair(2, 3));
    QTest::mouseClick(V(), Qt::LeftButton, Qt::NoModifier, Centre(0, 5));
    EXPECT_EQ(Grid->Row(), 2) << "a fixed cell is not selected";
}

TEST_F(GridWidgetTest, KeysAndTheWheelMoveTheCurrentCell)
{
    // One step down and one to the right end at (2, 2), so the grid starts at (1, 1), the first
    // cell past the fixed row and column.
    QTest::keyClick(Grid.get(), Qt::Key_Down);
    QTest::keyClick(Grid.get(), Qt::Key_Right);
    EXPECT_EQ(std::make_pair(Grid->Col(), Grid->Row()), std::make_pair(2, 2));
    QTest::keyClick(Grid.get(), Qt::Key_End, Qt::ControlModifier);
    // Rows count from 0, so 39 is the last of 40. The two checks after it require the view to have
    // scrolled along: the row must lie from TopRow up to, but not including, TopRow +
    // VisibleRowCount.
    EXPECT_EQ(Grid->Row(), 39);
    EXPECT_GE(39, Grid->TopRow());
    EXPECT_LT(39, Grid->TopRow() + Grid->VisibleRowCount());
    QTest::keyClick(Grid.get(), Qt::Key_Home, Qt::ControlModifier);
    // Row 0 is fixed, so the top that the keys can reach is row 1.
    EXPECT_EQ(Grid->Row(), 1);
    // Qt reports 120 units of angle for one notch of a common wheel, negative when turned towards
    // the user. So -240 is two notches down and takes the cell from row 1 to row 3.
    QWheelEvent Wheel(QPointF(50, 50), V()->mapToGlobal(QPointF(50, 50)), QPoint(), QPoint(0, -240),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(V(), &Wheel);
    EXPECT_EQ(Grid->Row(), 3) << "two notches down, two rows";
}

TEST_F(GridWidgetTest, DraggingAHeaderBorderSizesTheColumn)
{
    Grid->SetOptions(Grid->Options() | goColSizing);
    const QRect C1 = Grid->CellRect(1, 0);
    // The last pixel that belongs to column 1, at the height of the header row; the drag has to
    // start on the border to size the column.
    const QPoint Border(C1.left() + C1.width() - 1, C1.center().y());
    Drag(Border, Border + QPoint(30, 0));
    // 64 is the width of the untouched column; the 30 pixels of the drag are added in full.
    EXPECT_EQ(Grid->ColWidths(1), 64 + 30);
    // The release has to end the sizing state, or later mouse moves would go on changing the
    // width.
    EXPECT_EQ(Grid->GridState(), TGridState::gsNormal);
}

TEST_F(GridWidgetTest, DraggingAHeaderMovesTheColumnWhenAllowed)
{
    Grid->SetCells(1, 0, QStringLiteral("one"));
    std::vector<std::pair<int, int>> Moves;
    Grid->OnColumnMoved = [&](QObject*, int F, int T) { Moves.emplace_back(F, T); };
    // The same drag is done twice, first without goColMoving, so the option alone accounts for the
    // difference.
    Drag(Centre(1, 0), Centre(3, 0));
    EXPECT_TRUE(Moves.empty()) << "column moving is off";
    Grid->SetOptions(Grid->Options() | goColMoving);
    Drag(Centre(1, 0), Centre(3, 0));
    ASSERT_EQ(Moves.size(), 1u);
    EXPECT_EQ(Moves[0], std::make_pair(1, 3));
    // The cell contents travel with the column: the text set in column 1 is now found in column 3.
    EXPECT_EQ(Grid->Cells(3, 0), QStringLiteral("one"));
}

TEST_F(GridWidgetTest, TheInPlaceEditorWritesTheCellOnEnterAndNotOnEscape)
{
    Grid->SetOptions(Grid->Options() | goEditing);
    Grid->SetCells(1, 1, QStringLiteral("old"));
    std::vector<QString> Written;
    // Collects what the editor hands over, to show below that three typed letters lead to one call
    // with the finished text.
    Grid->OnSetEditText = [&](QObject*, int, int, const QString& V) { Written.push_back(V); };
    QTest::keyClick(Grid.get(), Qt::Key_F2);
    ASSERT_TRUE(Grid->EditorMode());
    ASSERT_TRUE(Grid->InplaceEditor()->isVisible());
    EXPECT_EQ(Grid->InplaceEditor()->text(), QStringLiteral("old"));
    // The editor covers exactly the cell it edits, in the same coordinates that CellRect uses.
    EXPECT_EQ(Grid->InplaceEditor()->geometry(), Grid->CellRect(1, 1));
    // The cell ends up as "new" and not "oldnew", so typing replaces the text the editor opened
    // with.
    QTest::keyClicks(Grid->InplaceEditor(), QStringLiteral("new"));
    QTest::keyClick(Grid->InplaceEditor(), Qt::Key_Return);
    EXPECT_FALSE(Grid->EditorMode());
    EXPECT_EQ(Grid->Cells(1, 1), QStringLiteral("new"));
    EXPECT_EQ(Written, std::vector<QString>{QStringLiteral("new")});

    QTest::keyClick(Grid.get(), Qt::Key_A); // typing starts the editor with the key
    ASSERT_TRUE(Grid->EditorMode());
    // The starting key replaces the text as well: the editor holds "a", not "newa".
    EXPECT_EQ(Grid->InplaceEditor()->text(), QStringLiteral("a"));
    QTest::keyClick(Grid->InplaceEditor(), Qt::Key_Escape);
    EXPECT_FALSE(Grid->EditorMode());
    EXPECT_EQ(Grid->Cells(1, 1), QStringLiteral("new"));
    // Focus must return to the grid, or the next keys would not reach it.
    EXPECT_TRUE(Grid->hasFocus());
}

TEST_F(GridWidgetTest, PaintingDrawsEveryVisibleCellThroughTheOwner)
{
    Grid->SetDefaultDrawing(false);
    std::set<std::pair<int, int>> Drawn;
    // The canvas exists only while the grid paints: it is set inside this handler and null again
    // after the grab, so an owner must not keep it.
    Grid->OnDrawCell = [&](QObject*, int C, int R, const QRect& Rect, TGridDrawState State) {
        Drawn.emplace(C, R);
        EXPECT_NE(Grid->Canvas(), nullptr);
        EXPECT_EQ(Rect, Grid->CellRect(C, R));
        EXPECT_EQ((State & gdFixed) != 0, C == 0 || R == 0);
    };
    // Renders the widget before it returns, so Drawn is complete on the next line without running
    // the event loop.
    Grid->grab();
    EXPECT_TRUE(Drawn.count({0, 0}));
    EXPECT_TRUE(Drawn.count({4, Grid->TopRow() + Grid->VisibleRowCount() - 1}));
    EXPECT_FALSE(Drawn.count({1, 39})) << "rows out of view are not drawn";
    EXPECT_EQ(Grid->Canvas(), nullptr);
}

TEST_F(GridWidgetTest, AnInvalidatedRowRepaintsOnlyItsOwnCells)
{
    Grid->SetDefaultDrawing(false);
    // Paints at once, before the handler is attached, so that a first full paint still pending
    // does not end up in Drawn.
    Grid->viewport()->repaint();
    std::set<std::pair<int, int>> Drawn;
    Grid->OnDrawCell = [&](QObject*, int C, int R, const QRect&, TGridDrawState) { Drawn.emplace(C, R); };
    // The two areas lie apart and are painted together. Painting their bounding rectangle would
    // also draw cells of rows 4 and 5, which the expected set excludes.
    Grid->InvalidateRow(3);
    Grid->InvalidateCell(2, 6);
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    std::set<std::pair<int, int>> Expected{{2, 6}};
    // A column scrolled out of view has an empty rectangle and is not expected to be drawn.
    for (int C = 0; C < Grid->ColCount(); ++C)
        if (!Grid->CellRect(C, 3).isEmpty())
            Expected.emplace(C, 3);
    EXPECT_EQ(Drawn, Expected);
}

} // namespace

} // namespace GridWidgetTestFile
