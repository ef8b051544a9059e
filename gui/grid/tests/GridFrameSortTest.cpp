// Sorting a grid frame: by code, by header clicks and by the menu; what marks it unsorted; the
// sort column under column moves.
#include "GridFrameFixture.h"

#include <QAction>
#include <QMenu>

// This file's own names, apart from those of the test files compiled with it.
namespace GridFrameSortTestFile {

namespace {

// Tests the order of the rows after a sort and the state that goes with it: the sort column, the
// direction and whether the frame still counts as sorted. Sorts are started by calls, by real
// mouse events on the header or by menu items, and results are read back through Column, which
// returns the texts from top to bottom. A second column often carries tags that show where rows
// with equal keys went. Ignoring case is a program-wide switch, so the destructor sets it back for
// the tests that follow, also when a check ended the test early.
class GridFrameSort : public GridFrameFixture {
protected:
    // In viewport coordinates, which is why the mouse events are sent to the viewport and not to
    // the grid.
    QPoint HeaderCentre(int Col)
    {
        return Frame->Grid->CellRect(Col, 0).center();
    }
    void ClickHeader(int Col)
    {
        QTest::mouseClick(Frame->Grid->viewport(), Qt::LeftButton, Qt::NoModifier, HeaderCentre(Col));
        Flush();
    }
    ~GridFrameSort() override { SetGridIgnoreCase(true); }
};

TEST_F(GridFrameSort, SortingKeepsTheCurrentObjectAndEqualKeysInOrder)
{
    Fill({"b", "a", "b", "a"}, {"1", "2", "3", "4"});
    Frame->GoToObject(Obj(2));
    Frame->Sort(0, true);
    EXPECT_TRUE(Frame->Sorted());
    EXPECT_EQ(Reorders, 1);
    // The keys b, a, b, a carry the tags 1 to 4. Equal keys keep their order, so the two a rows
    // (2, 4) come before the two b rows (1, 3).
    EXPECT_EQ(Column(1), (QStringList{"2", "4", "1", "3"}));
    EXPECT_EQ(Frame->QxObject(), Obj(2));
    EXPECT_EQ(Frame->QxObjects(1), Obj(1)) << "objects travel with their rows";
    Frame->Sort(0, false);
    // Descending is not the ascending list read backwards, which would give 3, 1, 4, 2. Only the
    // keys change places; equal ones stay in order.
    EXPECT_EQ(Column(1), (QStringList{"1", "3", "2", "4"}));
    Frame->Sort(0, true);
    EXPECT_EQ(Column(1), (QStringList{"2", "4", "1", "3"}));
}

TEST_F(GridFrameSort, SortingAnOutOfRangeColumnUnsortsWithoutMovingRows)
{
    Fill({"b", "a"});
    Frame->Sort(0, true);
    Reorders = 0;
    // A column outside the grid means "no sort column". The rows stay where the last sort left
    // them and no reorder is reported.
    Frame->Sort(-1, true);
    EXPECT_FALSE(Frame->Sorted());
    EXPECT_EQ(Frame->SortColumn(), -1);
    EXPECT_EQ(Column(0), (QStringList{"a", "b"}));
    EXPECT_EQ(Reorders, 0);
}

TEST_F(GridFrameSort, SingleChangesUnsortAndBulkChangesAreSortedAtTheClose)
{
    Fill({"b", "a"});
    Frame->Sort(0, true);
    Frame->SetCell(1, 1, QStringLiteral("other column"));
    EXPECT_TRUE(Frame->Sorted());
    // Row 1 held "a". Writing to the sort column may break the order, so the frame drops its
    // sorted state instead of moving the row at once.
    Frame->SetCell(0, 1, QStringLiteral("z"));
    EXPECT_FALSE(Frame->Sorted());
    // Sorts again by the column and direction last used, which the frame keeps while it is
    // unsorted.
    Frame->SetSorted(true);
    EXPECT_EQ(Column(0), (QStringList{"b", "z"}));
    Frame->SetCell(0, Frame->AddRow(Obj(5)), QStringLiteral("c"));
    EXPECT_FALSE(Frame->Sorted()) << "an added row outside a bracket";
    Frame->Resort();
    EXPECT_EQ(Column(0), (QStringList{"b", "z", "c"})) << "an unsorted frame does not resort";

    Frame->Sort(0, true);
    Frame->BeginUpdate(true);
    Frame->SetCell(0, Frame->AddRow(Obj(6)), QStringLiteral("a"));
    Frame->EndUpdate(false, false);
    EXPECT_TRUE(Frame->Sorted());
    EXPECT_EQ(Column(0), (QStringList{"a", "b", "c", "z"}));
}

TEST_F(GridFrameSort, HeaderClicksSortAndReverse)
{
    Fill({"b", "a", "c"}, {"2", "3", "1"});
    ClickHeader(0);
    EXPECT_EQ(Frame->SortColumn(), 0);
    EXPECT_TRUE(Frame->SortForward());
    EXPECT_EQ(Column(0), (QStringList{"a", "b", "c"}));
    QTest::qWait(QApplication::doubleClickInterval() + 50); // two clicks, not a double click
    ClickHeader(0);
    EXPECT_FALSE(Frame->SortForward());
    EXPECT_EQ(Column(0), (QStringList{"c", "b", "a"}));
    ClickHeader(1);
    EXPECT_EQ(Frame->SortColumn(), 1);
    EXPECT_FALSE(Frame->SortForward()) << "another column keeps the direction";
    EXPECT_EQ(Column(1), (QStringList{"3", "2", "1"}));

    std::vector<bool> Downs;
    // The owner is asked at the press, with Down true, and again at the release. Allowing the
    // press and refusing the release shows that the sort hangs on the second answer.
    Frame->OnHeaderClick = [&](QObject*, int, Qt::KeyboardModifiers, bool Down, bool& Allow) {
        Downs.push_back(Down);
        Allow = Down;
    };
    QTest::qWait(QApplication::doubleClickInterval() + 50);
    ClickHeader(0);
    EXPECT_EQ(Downs, (std::vector<bool>{true, false}));
    EXPECT_EQ(Frame->SortColumn(), 1) << "the owner refused the release";
}

TEST_F(GridFrameSort, AHeaderPressThatLeavesTheCellDoesNotSort)
{
    Fill({"b", "a"});
    QWidget* V = Frame->Grid->viewport();
    QTest::mousePress(V, Qt::LeftButton, Qt::NoModifier, HeaderCentre(0));
    // Simulates dragging with the button held: moves carry NoButton as their own button and
    // LeftButton as the one held down. Sixty pixels lower the pointer is outside the header cell.
    QMouseEvent Move(QEvent::MouseMove, QPointF(HeaderCentre(0) + QPoint(0, 60)),
                     V->mapToGlobal(QPointF(HeaderCentre(0) + QPoint(0, 60))), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(V, &Move);
    // The pointer returns before the release. Leaving the cell once has cancelled the click, so
    // releasing over the same header does not sort.
    QMouseEvent Back(QEvent::MouseMove, QPointF(HeaderCentre(0)), V->mapToGlobal(QPointF(HeaderCentre(0))),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(V, &Back);
    QTest::mouseRelease(V, Qt::LeftButton, Qt::NoModifier, HeaderCentre(0));
    EXPECT_FALSE(Frame->Sorted());
    EXPECT_EQ(Column(0), (QStringList{"b", "a"}));
}

TEST_F(GridFrameSort, TheCaseItemTogglesTheProgramWideSwitch)
{
    Fill({"b", "B", "a"});
    Frame->Sort(0, true);
    // With case ignored, "b" and "B" are equal keys and stay in the order they were added.
    EXPECT_EQ(Column(0), (QStringList{"a", "b", "B"}));
    EXPECT_TRUE(GridIgnoreCase());
    // The item is checked when case counts, so its state is the opposite of GridIgnoreCase. The
    // frame has to stay sorted through the change.
    Frame->pmiCaseSort->trigger();
    EXPECT_FALSE(GridIgnoreCase());
    EXPECT_TRUE(Frame->pmiCaseSort->isChecked());
    EXPECT_TRUE(Frame->Sorted());
    Frame->pmiCaseSort->trigger();
    EXPECT_TRUE(GridIgnoreCase());
}

TEST_F(GridFrameSort, TheMenuOffersTheOtherDirection)
{
    Fill({"b", "a"});
    // The sort items of the menu work on the grid's current column.
    Frame->Grid->SetCol(0);
    Frame->pmiSortDesc->trigger();
    EXPECT_EQ(Column(0), (QStringList{"b", "a"}));
    // The rows were already in descending order, so the direction is what shows that the item did
    // something.
    EXPECT_FALSE(Frame->SortForward());
    Frame->pmiSortAsc->trigger();
    EXPECT_EQ(Column(0), (QStringList{"a", "b"}));
    Frame->SetColumnClick(false);
    Frame->pumGrid->popup(QPoint(0, 0)); // the items are set up when the menu opens
    Flush();
    EXPECT_FALSE(Frame->pmiSortAsc->isVisible());
    Frame->pumGrid->close();
}

TEST_F(GridFrameSort, AnObjectComparisonDecidesBeforeTheTexts)
{
    Fill({"a", "b", "c"});
    // The comparison is negated, so o2 comes before o1 and o0 even in a forward sort. The texts
    // alone would have given a, b, c.
    Frame->ObjCompare = [](TQxObject* A, TQxObject* B) { return -A->DBName().compare(B->DBName()); };
    Frame->Sort(0, true);
    EXPECT_EQ(Column(0), (QStringList{"c", "b", "a"}));
}

TEST_F(GridFrameSort, TheSortColumnFollowsMovedColumns)
{
    Fill({"a", "b"}, {"2", "1"});
    Frame->Sort(1, true);
    struct Row {
        const char* Name;
        int From, To, Expected;
    };
    const Row Rows[] = {
        {"the sort column itself", 1, 3, 3},
        {"a column moved past it to the right", 0, 3, 2},
        {"a column moved onto it from the right", 4, 2, 3},
        {"a column moved elsewhere", 0, 1, 3},
    };
    // The moves build on each other, so the order of the table matters. The sort column goes from
    // 1 to 3, then to 2 as column 0 leaves its left side, then to 3 as column 4 is put in its
    // place; the last move does not cross it.
    for (const Row& R : Rows) {
        SCOPED_TRACE(R.Name);
        Frame->MoveCol(R.From, R.To);
        EXPECT_EQ(Frame->SortColumn(), R.Expected);
    }
}

TEST_F(GridFrameSort, ColumnPriorityListNormalisesAndMoves)
{
    EXPECT_EQ(Frame->ColSortOrder(3), 3);
    EXPECT_EQ(Frame->ColSortOrder(9), 9) << "beyond the list";
    // Moves column 3 to the first place and shifts the others back, so the list begins 3, 0, 1.
    // With three columns left, column 3 drops out and the list begins with 0 again.
    Frame->SetColSortOrder(3, 0);
    EXPECT_EQ(Frame->ColSortOrder(0), 3);
    EXPECT_EQ(Frame->ColSortOrder(1), 0);
    Frame->SetColCount(3);
    EXPECT_EQ(Frame->ColSortOrder(0), 0) << "a column that went leaves the list";
    EXPECT_EQ(Frame->ColSortOrder(2), 2);
}

} // namespace

namespace {

// Rows added to a sorted frame inside a bracket go to their places one by one (after equal keys,
// numbers by value), and the bracket closes without sorting the rest again.
TEST_F(GridFrameSort, RowsPlacedIntoASortedFrameKeepTheOrder)
{
    Fill({"a", "c", "e", "10"}, {"1", "2", "3", "4"});
    Frame->Sort(0, true);
    ASSERT_EQ(Column(0), (QStringList{"10", "a", "c", "e"}));
    // The sort above was counted, so the counter starts afresh to prove that the close adds none.
    Reorders = 0;
    Frame->BeginUpdate(true);
    // "9" has to come before "10" by value, though it would follow it as text. The second "c",
    // tagged 5, has to land behind the one tagged 2.
    const struct {
        const char* Key;
        const char* Tag;
    } added[] = {{"c", "5"}, {"9", "6"}, {"f", "7"}, {"0", "8"}};
    // Fill has used the objects 0 to 3, and each row needs an object of its own.
    int i = 4;
    for (const auto& a : added) {
        const int r = Frame->AddRow(Obj(i++));
        Frame->SetCell(0, r, QLatin1String(a.Key));
        Frame->SetCell(1, r, QLatin1String(a.Tag));
        // Called after the cells are written, because the row's place follows from its key. The
        // row may move, so r is not used again afterwards.
        Frame->PlaceRowSorted(r);
    }
    Frame->EndUpdateInOrder(0);
    EXPECT_TRUE(Frame->Sorted());
    EXPECT_EQ(Reorders, 0) << "no sort at the close";
    EXPECT_EQ(Column(0), (QStringList{"0", "9", "10", "a", "c", "c", "e", "f"}));
    EXPECT_EQ(Column(1), (QStringList{"8", "6", "4", "1", "2", "5", "3", "7"}));
    // Descending: the same rule mirrored.
    Frame->Sort(0, false);
    Frame->BeginUpdate(true);
    const int r = Frame->AddRow(Obj(i));
    Frame->SetCell(0, r, QStringLiteral("b"));
    // "b" belongs between the two c rows and "a". As in the first part, the bracket closes without
    // sorting, so the position comes from this call.
    Frame->PlaceRowSorted(r);
    Frame->EndUpdateInOrder(0);
    EXPECT_EQ(Column(0), (QStringList{"f", "e", "c", "c", "b", "a", "10", "9", "0"}));
}

} // namespace

} // namespace GridFrameSortTestFile
