// The grid frame's rows: the placeholder and blank ending rows, adding, inserting and deleting,
// the update bracket and what it selects again when it closes.
#include "GridFrameFixture.h"

#include "QxCommon/QxExceptionU.h"

// This file's own names, apart from those of the test files compiled with it.
namespace GridFrameRowsTestFile {

namespace {

using GridFrameRows = GridFrameFixture;

// A new frame has two rows, the header and a placeholder. The first object takes over the
// placeholder, so AddRow returns 1 and the count stays 2; the second one really adds a row.
// RowCount therefore can't tell an empty frame from one with a single object, but IsEmpty can.
TEST_F(GridFrameRows, ANewFrameReusesItsPlaceholderRowForTheFirstObject)
{
    EXPECT_EQ(Frame->RowCount(), 2);
    EXPECT_TRUE(Frame->IsEmpty());
    EXPECT_EQ(Frame->QxObjects(1), nullptr);
    EXPECT_EQ(Frame->AddRow(Obj(0)), 1);
    EXPECT_EQ(Frame->RowCount(), 2);
    EXPECT_FALSE(Frame->IsEmpty());
    EXPECT_EQ(Frame->AddRow(Obj(1)), 2);
    EXPECT_EQ(Frame->RowCount(), 3);
    EXPECT_EQ(Frame->QxObjects(2), Obj(1));
    EXPECT_EQ(Frame->QxObjects(0), nullptr) << "a header row has no row object";
    EXPECT_EQ(Frame->RowOf(Obj(1)), 2);
    EXPECT_EQ(Frame->RowOf(nullptr), -1);
}

TEST_F(GridFrameRows, TheBlankEndingRowStaysLast)
{
    Frame->SetEmptyEnding(true);
    // The placeholder of an empty frame serves as the blank ending row, so the count does not
    // grow. With two objects it is 4: header, two objects, blank row.
    EXPECT_EQ(Frame->RowCount(), 2);
    Frame->AddRow(Obj(0));
    Frame->AddRow(Obj(1));
    EXPECT_EQ(Frame->RowCount(), 4);
    EXPECT_TRUE(Frame->RowIsBlank(3));
    // InsertRow takes the wanted row by reference and writes back the row it used. Here 99 is
    // brought down to 3, the place the blank row had until then.
    int At = 99;
    Frame->InsertRow(Obj(2), At);
    EXPECT_EQ(At, 3) << "an insert beyond the end lands before the blank row";
    EXPECT_TRUE(Frame->RowIsBlank(Frame->RowCount() - 1));

    EXPECT_EQ(Frame->DelRow(Frame->RowCount() - 1), nullptr) << "the blank row is not a row to delete";
    // Deletes from the bottom up, so that the numbers of the rows still to go do not shift.
    Frame->DelRow(3);
    Frame->DelRow(2);
    EXPECT_EQ(Frame->DelRow(1), Obj(0));
    EXPECT_EQ(Frame->RowCount(), 2);
    EXPECT_TRUE(Frame->IsEmpty());
    EXPECT_EQ(Frame->DelRow(1), nullptr) << "nothing to delete in an empty frame";

    Frame->AddRow(Obj(0));
    // Before the call there are three rows: header, o0 and the blank one.
    Frame->SetEmptyEnding(false);
    EXPECT_EQ(Frame->RowCount(), 2) << "switching off drops the blank row";
}

TEST_F(GridFrameRows, ReadOnlyHidesTheBlankRowWithoutLosingRowsAddedMeanwhile)
{
    Frame->SetEmptyEnding(true);
    Frame->AddRow(Obj(0));
    // Read-only takes the blank row away, so the count falls from 3 to 2 and the next object lands
    // in row 2. Switching back has to append a new blank row behind it, not to overwrite or cut
    // off the last row.
    Frame->SetReadOnly(true);
    EXPECT_EQ(Frame->RowCount(), 2);
    Frame->AddRow(Obj(1));
    EXPECT_EQ(Frame->QxObjects(1), Obj(0));
    EXPECT_EQ(Frame->QxObjects(2), Obj(1));
    Frame->SetReadOnly(false);
    EXPECT_EQ(Frame->RowCount(), 4);
    EXPECT_TRUE(Frame->RowIsBlank(3));
}

TEST_F(GridFrameRows, DeletingTheCurrentRowReportsItDeletingOneAboveMovesAlong)
{
    Fill({"a", "b", "c", "d"});
    Frame->SelectRow(3);
    Flush();
    // Selection reports are posted, so they are flushed first and the counter is reset afterwards.
    // Otherwise the reports of Fill and SelectRow would be counted below.
    SelChanges = 0;
    EXPECT_EQ(Frame->DelRow(1), Obj(0));
    Flush();
    EXPECT_EQ(Frame->Grid->Row(), 2) << "the selection moves up with its row";
    EXPECT_EQ(Frame->QxObject(), Obj(2));
    EXPECT_EQ(SelChanges, 0);

    // The row deleted is now the current one. "d" moves up into row 2, so the row number stays the
    // same while the object changes, and that has to be reported once.
    EXPECT_EQ(Frame->DelRow(2), Obj(2));
    Flush();
    EXPECT_EQ(SelChanges, 1);
    EXPECT_EQ(Frame->QxObject(), Obj(3));

    // DelObject returns how many rows it removed, so a second call for the same object gives 0.
    EXPECT_EQ(Frame->DelObject(Obj(3)), 1);
    EXPECT_EQ(Frame->DelObject(Obj(3)), 0);
    EXPECT_EQ(Column(0), QStringList{"b"});
}

TEST_F(GridFrameRows, InsertRowPutsTheObjectBeforeTheRowNamed)
{
    Fill({"a", "b"});
    int At = 2;
    Frame->InsertRow(Obj(5), At);
    EXPECT_EQ(At, 2);
    EXPECT_EQ(Frame->QxObjects(2), Obj(5));
    EXPECT_EQ(Frame->QxObjects(3), Obj(1));
    EXPECT_TRUE(Frame->Cells(0, 2).isEmpty()) << "the new row starts empty";
    EXPECT_EQ(Frame->Cells(0, 3), QStringLiteral("b"));
    Frame->SelectRow(3);
    // Row 0 is the header and can't take an object. The current row, 3, is used instead and
    // written back to At.
    At = 0;
    Frame->InsertRow(Obj(6), At);
    EXPECT_EQ(At, 3) << "a header row means the current row";
}

TEST_F(GridFrameRows, WritingAnObjectOutsideTheRowsRaises)
{
    Fill({"a", "b"});
    try {
        // With a RowCount of 3 the valid rows are 0 to 2, so 3 is the first one past the end. FAIL
        // is reached only if nothing was thrown.
        Frame->SetQxObjects(3, Obj(4));
        FAIL();
    } catch (const EQxException& E) {
        EXPECT_EQ(E.Message(), QStringLiteral("Can not put TQxObject in row 3 in grid QxGridFrame. RowCount=3"));
        EXPECT_EQ(E.Module(), QStringLiteral("TQxGridFrame"));
        EXPECT_EQ(E.ProcedureName(), QStringLiteral("SetQxObjects"));
    }
    // The refused write must leave the existing rows as they were.
    EXPECT_EQ(Frame->QxObjects(2), Obj(1));
}

TEST_F(GridFrameRows, ClosingABracketSelectsTheSameObjectWhereverSortingMovedIt)
{
    Fill({"c", "a", "b"});
    Frame->Sort(0, true);
    Frame->GoToObject(Obj(0)); // "c", now the last row
    Flush();
    SelChanges = 0;

    // The argument true makes the bracket remember the current object instead of the row number.
    // "0 first" sorts to the top at the close and pushes "c" from row 3 to row 4, and the cursor
    // has to go with it.
    Frame->BeginUpdate(true);
    const int R = Frame->AddRow(Obj(3));
    Frame->SetCell(0, R, QStringLiteral("0 first"));
    Frame->EndUpdate(false, false);
    Flush();
    EXPECT_EQ(Frame->QxObject(), Obj(0));
    EXPECT_EQ(Frame->Grid->Row(), 4);
    EXPECT_EQ(Column(0), (QStringList{"0 first", "a", "b", "c"}));
    EXPECT_EQ(SelChanges, 1) << "reported once, by the move";
}

TEST_F(GridFrameRows, ABracketWithoutObjectsKeepsTheRowNumberAndStillReports)
{
    Fill({"a", "b", "c"});
    Frame->SelectRow(2);
    Flush();
    SelChanges = 0;
    Frame->BeginUpdate(false);
    Frame->SetCell(0, 2, QStringLiteral("changed"));
    Frame->EndUpdate(false, false);
    Flush();
    EXPECT_EQ(Frame->Grid->Row(), 2);
    EXPECT_EQ(SelChanges, 1) << "reported although the cursor did not move";

    // The first argument of EndUpdate sends the cursor to the first row below the header, whatever
    // row it was on.
    Frame->BeginUpdate(false);
    Frame->EndUpdate(true, false);
    Flush();
    EXPECT_EQ(Frame->Grid->Row(), 1) << "to the top";
}

TEST_F(GridFrameRows, OnlyTheOutermostCloseSortsAndReports)
{
    Fill({"b", "a"});
    Frame->Sort(0, true);
    Reorders = 0;
    SelChanges = 0;
    Frame->BeginUpdate(true);
    Frame->BeginUpdate(true);
    Frame->SetCell(0, Frame->AddRow(Obj(2)), QStringLiteral("0"));
    // Closes the inner bracket only. The new "0" still stands at the end, where AddRow put it, and
    // is sorted to the top by the outer close.
    Frame->EndUpdate(false, false);
    EXPECT_EQ(Reorders, 0);
    EXPECT_EQ(Column(0), (QStringList{"a", "b", "0"}));
    EXPECT_TRUE(Frame->Sorted()) << "changes inside a bracket do not unsort";
    Frame->EndUpdate(false, false);
    EXPECT_EQ(Reorders, 1);
    EXPECT_EQ(Column(0), (QStringList{"0", "a", "b"}));
    // One close too many must not upset the nesting count: there is no further sort and no further
    // report.
    Frame->EndUpdate(false, false);
    EXPECT_EQ(Reorders, 1) << "a close without an open does nothing";
}

TEST_F(GridFrameRows, ClearEmptiesTheFrameWithoutFreeingObjects)
{
    Fill({"a", "b", "c"});
    Frame->SelectRow(3);
    Frame->Clear();
    EXPECT_TRUE(Frame->IsEmpty());
    EXPECT_EQ(Frame->RowCount(), 2);
    EXPECT_EQ(Frame->QxObjects(1), nullptr);
    EXPECT_TRUE(Frame->RowIsBlank(1));
    EXPECT_EQ(Frame->Grid->Row(), 1);
    // The rows hold plain pointers and the fixture owns the objects, so they can still be used
    // after Clear.
    EXPECT_EQ(Obj(2)->DBName(), QStringLiteral("o2")) << "objects stay the owner's";
}

TEST_F(GridFrameRows, AddingWithSelectMovesTheCursorOnlyOutsideABracket)
{
    Fill({"a"});
    Frame->AddRow(Obj(1), true);
    EXPECT_EQ(Frame->QxObject(), Obj(1));
    Frame->BeginUpdate(false);
    // Inside a bracket the request to select is ignored, because the cursor is settled when the
    // bracket closes.
    Frame->AddRow(Obj(2), true);
    EXPECT_EQ(Frame->QxObject(), Obj(1));
    Frame->EndUpdate(false, false);
}

TEST_F(GridFrameRows, NeededSizesAddUpRowsAndColumns)
{
    Fill({"a", "b"});
    const int H = Frame->Grid->RowHeights(0) + 2 * Frame->Grid->DefaultRowHeight();
    EXPECT_EQ(Frame->NeededHeight(), H) << "no lines of width 0 and no border";
    Frame->Grid->SetGridLineWidth(1);
    // The header and two rows make three rows, and a line width of 1 adds one pixel for each of
    // them.
    EXPECT_EQ(Frame->NeededHeight(), H + 3);
    EXPECT_EQ(Frame->NeededWidth(), 5 * 64 + 2 + 5);
}

} // namespace

} // namespace GridFrameRowsTestFile
