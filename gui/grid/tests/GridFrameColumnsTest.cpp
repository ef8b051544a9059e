// Columns of a grid frame: check boxes, super captions, inserting, deleting and moving columns
// with their objects, and widths (fitting and elastic columns).
#include "GridFrameFixture.h"

#include "QxCommon/QxExceptionU.h"

#include <QAccessible>

// This file's own names, apart from those of the test files compiled with it.
namespace GridFrameColumnsTestFile {

namespace {

using GridFrameColumns = GridFrameFixture;
using namespace ixoacc;

// Checking a cell of a radio column goes through the whole column: the row checked before falls
// back to the unchecked text. The last argument of AddCheckBox makes it such a column.
TEST_F(GridFrameColumns, ARadioColumnKeepsOneRowChecked)
{
    Fill({"a", "b", "c"});
    Frame->AddCheckBox(1, QStringLiteral("Yes"), QStringLiteral("No"), true);
    // The unchecked text here is "No" and not an empty cell, so the rows have to be given it
    // first.
    for (int R = 1; R <= 3; ++R)
        Frame->SetCell(1, R, QStringLiteral("No"));
    Frame->SetIsChecked(1, 2, true);
    EXPECT_EQ(Column(1), (QStringList{"No", "Yes", "No"}));
    Frame->SetIsChecked(1, 3, true);
    EXPECT_EQ(Column(1), (QStringList{"No", "No", "Yes"}));
    // A plain check box would go to unchecked here. In a radio column that would leave no row
    // checked, so the toggle changes nothing.
    Frame->ToggleCheckBox(1, 3, Frame->ColumnProp(1)->CheckBox());
    EXPECT_EQ(Column(1), (QStringList{"No", "No", "Yes"})) << "clicking a checked radio cell";
}

TEST_F(GridFrameColumns, CheckBoxCellsCycleThroughTheirStates)
{
    Fill({"a", "b"});
    // Three texts make a box with three states: checked, unchecked and grayed, in that order. The
    // column below, added without texts, has "x" and the empty cell.
    Frame->AddCheckBox(1, QStringLiteral("on"), QStringLiteral("off"), QStringLiteral("?"));
    Frame->AddCheckBox(2, false);
    TBoolCtrl* Three = Frame->ColumnProp(1)->CheckBox();
    TBoolCtrl* Two = Frame->ColumnProp(2)->CheckBox();
    Frame->SetCell(1, 1, QStringLiteral("off"));
    const TCheckBoxState Cycle[] = {cbChecked, cbGrayed, cbUnchecked};
    // From "off" the first toggle gives checked, the second grayed, and the third is back at
    // unchecked, so the loop ends where it began.
    for (TCheckBoxState Expected : Cycle) {
        Frame->ToggleCheckBox(1, 1, Three);
        EXPECT_EQ(Frame->CheckState(1, 1), Expected);
    }
    EXPECT_EQ(Frame->CheckState(2, 1), cbUnchecked) << "an empty cell is the unchecked text";
    Frame->ToggleCheckBox(2, 1, Two);
    EXPECT_EQ(Frame->Cells(2, 1), QStringLiteral("x"));
    Frame->ToggleCheckBox(2, 1, Two);
    EXPECT_EQ(Frame->CheckState(2, 1), cbUnchecked);

    Frame->SetCell(1, 2, QStringLiteral("maybe"));
    EXPECT_EQ(Frame->CheckState(1, 2), cbGrayed) << "a text that is none of the three";
    EXPECT_EQ(Frame->CheckState(0, 1), cbGrayed) << "not a check-box column";
    EXPECT_FALSE(Frame->IsCheckBoxCell(1, 0)) << "a header cell has no row object";
}

TEST_F(GridFrameColumns, TheOwnerHasTheLastWordOnACheck)
{
    Fill({"a"});
    Frame->AddCheckBox(1, false);
    std::vector<std::pair<int, int>> Asked;
    // The handler gets the state about to be set by reference, and what it leaves there is what
    // the cell gets. SetIsChecked asks it as well, so setting true in code still ends unchecked.
    Frame->OnCheckToggle = [&](QObject*, int C, int R, bool& Checked) {
        Asked.emplace_back(C, R);
        Checked = false;
    };
    Frame->SetIsChecked(1, 1, true);
    EXPECT_EQ(Asked.size(), 1u);
    EXPECT_EQ(Frame->CheckState(1, 1), cbUnchecked);

    // With the first handler gone, nothing turns the same call down any more.
    Frame->OnCheckToggle = nullptr;
    Frame->OnCheckChange = [](QObject*, int, int, TCheckBoxState& S) {
        if (S == cbChecked)
            S = cbChecked;
    };
    Frame->SetIsChecked(1, 1, true);
    EXPECT_EQ(Frame->CheckState(1, 1), cbChecked);

    bool Mixed = false;
    // The answer is given per cell at the time of asking, so a column can mix cells with and
    // without a box.
    Frame->ColumnProp(1)->CheckBox()->OnMixCheck = [&](QObject*, int, int, bool& Box) { Box = Mixed; };
    EXPECT_FALSE(Frame->IsCheckBoxCell(1, 1)) << "the handler turns the check box off for a cell";
}

TEST_F(GridFrameColumns, ATogglingCellIsAnnouncedToAListeningClient)
{
    Fill({"a", "b"});
    Frame->AddCheckBox(1, false);
    std::vector<std::pair<int, int>> Events;
    // The observer is not part of the frame and its lambda refers to the local Events. It has to
    // be taken away before the test ends, or a later event would reach a dead vector.
    SetGridAccEventObserver([&](TCustomGrid*, int E, int C) { Events.emplace_back(E, C); });
    // Plays the listening client: the grid is asked through its accessible interface before the
    // toggle.
    QAccessible::queryAccessibleInterface(Frame->Grid)->role();
    Frame->SetIsChecked(1, 2, true);
    SetGridAccEventObserver(nullptr);
    ASSERT_FALSE(Events.empty());
    // The last event is compared, so others may come ahead of it. The cell is named by its child
    // id, as a client would see it.
    EXPECT_EQ(Events.back(), std::make_pair(EVENT_TOGGLE_STATE, Frame->Grid->CellToChildId(1, 2)));

    // The frame's own roles and states for its cells.
    TAccVariant V;
    Frame->Grid->get_accRole(TAccVariant::I4(Frame->Grid->CellToChildId(1, 2)), V);
    EXPECT_EQ(V.lVal, 44);
    Frame->Grid->get_accState(TAccVariant::I4(Frame->Grid->CellToChildId(1, 2)), V);
    EXPECT_TRUE(V.lVal & STATE_SYSTEM_CHECKED);
    EXPECT_FALSE(V.lVal & STATE_SYSTEM_READONLY) << "a check-box column is editable";
    Frame->SetReadOnly(true);
    QTest::qWait(5); // the answers are cached within one tick
    // The same question as before, now that the frame is read-only: the bit that was clear for the
    // editable column must be set.
    Frame->Grid->get_accState(TAccVariant::I4(Frame->Grid->CellToChildId(1, 2)), V);
    EXPECT_TRUE(V.lVal & STATE_SYSTEM_READONLY);
}

TEST_F(GridFrameColumns, InsertingAndMovingColumnsKeepsRowObjectsInColumnZero)
{
    Fill({"a", "b"}, {"1", "2"});
    Frame->SetCaptions(0, QStringLiteral("Name"));
    Frame->SetColWidth(1, 90);
    // Sorting by column 1 leaves the rows as they are, "1" before "2", but gives the frame a sort
    // column whose index must follow the changes below.
    Frame->Sort(1, true);
    // All columns move one to the right: the width of 90 goes from 1 to 2, the sort column from 1
    // to 2, and five columns become six. The row objects do not move along; they stay in column 0,
    // where QxObjects finds them by row.
    Frame->InsertCol(0);
    EXPECT_EQ(Frame->QxObjects(1), Obj(0));
    EXPECT_EQ(Frame->QxObjects(2), Obj(1));
    EXPECT_EQ(Frame->Cells(1, 1), QStringLiteral("a"));
    EXPECT_EQ(Frame->Captions(1), QStringLiteral("Name"));
    EXPECT_TRUE(Frame->Cells(0, 1).isEmpty());
    EXPECT_EQ(Frame->ColWidth(2), 90);
    EXPECT_EQ(Frame->ColWidth(0), Frame->Grid->DefaultColWidth());
    EXPECT_EQ(Frame->SortColumn(), 2);
    EXPECT_EQ(Frame->ColCount(), 6);

    // The order is now: old column 3, the inserted one, "Name", the numbers, then the rest.
    Frame->MoveCol(3, 0);
    EXPECT_EQ(Frame->QxObjects(1), Obj(0));
    EXPECT_EQ(Frame->QxObjects(2), Obj(1));
    // The front column goes to index 4, so the inserted one is first again and "Name" is back at
    // 1, which is why "a" is expected in column 1.
    Frame->MoveCol(0, 4);
    EXPECT_EQ(Frame->QxObjects(1), Obj(0));
    EXPECT_EQ(Frame->Cells(1, 1), QStringLiteral("a"));

    // An index past the end adds as many columns as it takes: for index 8 to exist, six columns
    // become nine.
    Frame->InsertCol(8);
    EXPECT_EQ(Frame->ColCount(), 9);
}

TEST_F(GridFrameColumns, DeletingColumns)
{
    Fill({"a", "b"}, {"1", "2"});
    Frame->SetCaptions(1, QStringLiteral("Num"));
    Frame->SetAlignment(1, taRightJustify);
    Frame->Sort(1, true);
    // Caption, alignment, texts and sort column of column 1 all arrive at index 0. The row objects
    // were kept in the deleted column and must survive it.
    EXPECT_TRUE(Frame->DelCol(0));
    EXPECT_EQ(Frame->Captions(0), QStringLiteral("Num")) << "column 1 takes column 0's place";
    EXPECT_EQ(Frame->Alignment(0), taRightJustify);
    EXPECT_EQ(Frame->Cells(0, 2), QStringLiteral("2"));
    EXPECT_EQ(Frame->QxObjects(2), Obj(1)) << "the row objects stay";
    EXPECT_EQ(Frame->SortColumn(), 0);
    EXPECT_EQ(Frame->ColCount(), 4);

    Frame->Grid->SetCol(2);
    // No column has the index -1; the call takes the one with the cursor, set to 2 just before.
    // The sort column 0 is not touched by it.
    EXPECT_TRUE(Frame->DelCol(-1));
    EXPECT_EQ(Frame->ColCount(), 3);
    EXPECT_TRUE(Frame->DelCol(0));
    EXPECT_FALSE(Frame->Sorted()) << "the sort column went";
    // Down to a single column, to reach the case in which DelCol refuses. It answers false both
    // for the last column and for an index that does not exist.
    Frame->SetColCount(1);
    EXPECT_FALSE(Frame->DelCol(0)) << "the only column stays";
    EXPECT_FALSE(Frame->DelCol(3));
}

TEST_F(GridFrameColumns, SuperCaptionsNameTheirColumnsAndGoWithThem)
{
    Frame->SetCaptions(1, QStringLiteral("Street"));
    Frame->SetCaptions(2, QStringLiteral("City"));
    // The numbers are the first column and how many it spans: "Address" lies over columns 1 and 2,
    // "Phone" over 3 and 4.
    Frame->AddSuperCaption(QStringLiteral("Address"), 1, 2);
    Frame->AddSuperCaption(QStringLiteral("Phone"), 3, 2);
    // The header row doubles its height to make room for the second line of captions.
    EXPECT_EQ(Frame->Grid->RowHeights(0), 2 * Frame->Grid->DefaultRowHeight());
    EXPECT_EQ(Frame->GetFullCaption(2), QStringLiteral("City (Address)"));
    EXPECT_EQ(Frame->GetFullCaption(0), QString());
    QString Caption;
    int First = -1, Last = -1;
    ASSERT_TRUE(Frame->HasSuperCaption(2, Caption, First, Last));
    EXPECT_EQ(std::make_tuple(Caption, First, Last), std::make_tuple(QStringLiteral("Address"), 1, 2));
    int Col = 0;
    // Col is both input and output: the search starts at 0, finds nothing above that column, and
    // moves on to 1, where "Address" begins.
    ASSERT_TRUE(Frame->GetNextSuperCaption(Col, Caption, Last));
    EXPECT_EQ(std::make_tuple(Col, Caption, Last), std::make_tuple(1, QStringLiteral("Address"), 2));

    Frame->DelCol(1);
    // The same index again, because the former column 2 has moved to 1. With both its columns gone
    // "Address" goes too, and "Phone" slides from 3 and 4 to 1 and 2.
    Frame->DelCol(1);
    ASSERT_EQ(Frame->SuperCaptions().size(), 1u);
    ASSERT_TRUE(Frame->HasSuperCaption(2, Caption, First, Last));
    EXPECT_EQ(std::make_tuple(Caption, First, Last), std::make_tuple(QStringLiteral("Phone"), 1, 2));
    EXPECT_FALSE(Frame->HasSuperCaption(0, Caption, First, Last));
}

TEST_F(GridFrameColumns, AForeignObjectInAHeaderCellIsRefused)
{
    TQxObject Stranger(QString(), QStringLiteral("x"), nullptr, QString(), false);
    // The frame keeps a column's properties as an object in the header cell, so an object of
    // another kind there must not be mistaken for them or replaced.
    Frame->Grid->SetObjects(2, 0, &Stranger);
    try {
        Frame->CheckColumnProperty(2, true);
        FAIL();
    } catch (const EQxException& E) {
        EXPECT_EQ(E.Message(), QStringLiteral("Column header already contains TQxObject"));
    }
    // Stranger lives on the stack, so the cell must let go of it before the test ends; the checks
    // below also need an empty header.
    Frame->Grid->SetObjects(2, 0, nullptr);
    // False just asks whether the column has properties; true creates them. Column 9 does not
    // exist, so nothing can be created for it.
    EXPECT_FALSE(Frame->CheckColumnProperty(2, false));
    EXPECT_TRUE(Frame->CheckColumnProperty(2, true));
    EXPECT_FALSE(Frame->CheckColumnProperty(9, true));
}

TEST_F(GridFrameColumns, ColumnAttributes)
{
    QWidget Editor;
    Frame->SetControl(1, &Editor);
    // An editor and no-edit exclude each other, and the later call wins: this one removes the
    // editor, and setting the editor again further down clears no-edit.
    Frame->SetNoEdit(1, true);
    EXPECT_EQ(Frame->Control(1), nullptr) << "no-edit removes the editor";
    EXPECT_FALSE(Frame->IsSelectable(1));
    Frame->SetLink(1, true);
    // The column is still no-edit at this point; being a link is enough for the cursor to be let
    // in.
    EXPECT_TRUE(Frame->IsSelectable(1)) << "a link stays selectable";
    Frame->SetControl(1, &Editor);
    EXPECT_FALSE(Frame->NoEdit(1));
    EXPECT_TRUE(Frame->IsSelectable(2));
    EXPECT_FALSE(Frame->IsSelectable(7));
    Frame->SetColObject(3, nullptr);
    EXPECT_EQ(Frame->ColumnProp(3), nullptr) << "attaching nothing creates no properties";
}

TEST_F(GridFrameColumns, FittingACheckBoxColumnTakesTheBoxSize)
{
    Fill({"a", "somewhat longer text"});
    Frame->AddCheckBox(1, false);
    Frame->SetCaptions(1, QStringLiteral("A long caption for a box"));
    // Fitted to the box alone, the column still shows its whole header text.
    const int caption = Frame->Grid->fontMetrics().horizontalAdvance(QStringLiteral("A long caption for a box")) + 6;
    Frame->FitColumn(1, false, true);
    // The box needs the default row height plus a margin of 6. The caption, with the same margin,
    // counts even though the header was not asked for, and the larger of the two wins.
    EXPECT_EQ(Frame->ColWidth(1), std::max(Frame->Grid->DefaultRowHeight() + 6, caption));
    Frame->FitColumn(1, true, true);
    EXPECT_GT(Frame->ColWidth(1), Frame->Grid->DefaultRowHeight() + 6) << "the caption is wider";

    std::vector<int> Resized;
    // Set after column 1 has been fitted, so the list must hold column 0 alone.
    Frame->OnColResized = [&](QObject*, int C) { Resized.push_back(C); };
    Frame->FitColumn(0, false, true);
    QSize S;
    // Row 2 has the longest text and so decides the width of the column.
    Frame->MeasureCell(0, 2, S);
    EXPECT_EQ(Frame->ColWidth(0), S.width() + 6);
    EXPECT_EQ(Resized, std::vector<int>{0});

    // The owner may overrule the measured size. With 100 for each cell the column gets 100 plus
    // the margin of 6.
    Frame->OnCellMeasure = [](QObject*, int, int, QSize& Sz) { Sz.setWidth(100); };
    Frame->FitColumn(0, true, true);
    EXPECT_EQ(Frame->ColWidth(0), 106);
}

TEST_F(GridFrameColumns, ElasticColumnsShareTheSpareWidth)
{
    Frame->SetColCount(3);
    Frame->SetColWidth(0, 100);
    Frame->SetElastic(1, 1);
    Frame->SetElastic(2, 3);
    EXPECT_TRUE(Frame->IsElastic());
    const int Spare = Frame->Grid->viewport()->width() - 100;
    // Shares are weighted by relaxed width: 64 times 1 and 64 times 3 make 256 in all. With 400
    // pixels to spare, column 1 would get 100 and column 2 the other 300.
    EXPECT_EQ(Frame->ColWidth(1), Spare * 64 / 256) << "equal relaxed widths, shares 1 : 3";
    // The division above can round down; the remainder must not be lost, so the two add up to the
    // spare width exactly.
    EXPECT_EQ(Frame->ColWidth(1) + Frame->ColWidth(2), Spare);

    // A hand-sized column leaves the elastic set; the other takes what is left.
    Frame->Grid->SetColWidths(1, 50);
    // Setting the width in the grid does not tell the frame that a user did it; this call does.
    // The width becomes the column's relaxed width and its share drops to 0.
    Frame->ColumnWidthChanged(1);
    EXPECT_EQ(Frame->Elastic(1), 0);
    EXPECT_EQ(Frame->ColWidth(1), 50);
    EXPECT_EQ(Frame->ColWidth(2), Spare - 50);
    EXPECT_EQ(Frame->RelaxedWidth(1), 50);

    bool CanResize = true;
    // A negative share fixes the column: the sizing handler answers by setting CanResize to false.
    Frame->SetElastic(0, -1);
    Frame->GridColSizing(Frame->Grid, 0, CanResize);
    EXPECT_FALSE(CanResize);
}

TEST_F(GridFrameColumns, TooLittleRoomGivesElasticColumnsTheirRelaxedWidths)
{
    Frame->SetColCount(2);
    Frame->SetElastic(0, 1);
    Frame->SetElastic(1, 1);
    EXPECT_GT(Frame->ColWidth(0), 64);
    Frame->resize(8, 300);
    Flush();
    Frame->FitElasticColumns(-1);
    // Guards the premise: the area must really be too narrow for two columns of 64, or the check
    // below would prove nothing.
    ASSERT_LT(Frame->Grid->viewport()->width(), 10);
    EXPECT_EQ(Frame->ColWidth(0), 64) << "the column in view returns to its relaxed width";
}

TEST_F(GridFrameColumns, AColumnSizedByMouseIsReportedAndKeepsItsWidth)
{
    Fill({"a", "a much longer text than the column"});
    Frame->SetColCount(3);
    Frame->SetElastic(2, 1);
    std::vector<int> Resized;
    Frame->OnColResized = [&](QObject*, int C) { Resized.push_back(C); };
    QWidget* V = Frame->Grid->viewport();
    const QRect C1 = Frame->Grid->CellRect(1, 0);
    // The last pixel inside the header cell, near enough to the border to grip it.
    const QPoint Border(C1.left() + C1.width() - 1, C1.center().y());
    const QPoint To = Border + QPoint(40, 0);
    QTest::mousePress(V, Qt::LeftButton, Qt::NoModifier, Border);
    // For a drag the left button has to be among the held buttons, while a move has no button that
    // caused it. Both are given explicitly here.
    QMouseEvent Move(QEvent::MouseMove, QPointF(To), V->mapToGlobal(QPointF(To)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(V, &Move);
    QTest::mouseRelease(V, Qt::LeftButton, Qt::NoModifier, To);
    EXPECT_EQ(Resized, std::vector<int>{1});
    // The default width of 64 plus the 40 pixels dragged. It also becomes the relaxed width, so a
    // later fitting does not undo the user's choice.
    EXPECT_EQ(Frame->ColWidth(1), 64 + 40);
    EXPECT_EQ(Frame->RelaxedWidth(1), 64 + 40);
    EXPECT_EQ(Frame->ColWidth(0) + Frame->ColWidth(1) + Frame->ColWidth(2), V->width())
        << "the elastic column gives up the width";
    EXPECT_FALSE(Frame->Sorted()) << "sizing is no header click";

    // A double click on the header fits the column to header and content.
    QTest::qWait(QApplication::doubleClickInterval() + 50);
    // Sent to the window, as the platform does, so the position is mapped from the viewport to the
    // frame.
    QTest::mouseDClick(Frame->windowHandle(), Qt::LeftButton, Qt::NoModifier,
                       V->mapTo(Frame.get(), Frame->Grid->CellRect(0, 0).center()));
    QSize S;
    Frame->MeasureCell(0, 2, S);
    EXPECT_EQ(Frame->ColWidth(0), S.width() + 6);
}

TEST_F(GridFrameColumns, FitColumnsToWidthFillsTheClientArea)
{
    Frame->SetColCount(3);
    Frame->SetColWidth(0, 10);
    Frame->SetColWidth(1, 20);
    Frame->SetColWidth(2, 30);
    Frame->FitColumnsToWidth();
    const int W = Frame->Grid->viewport()->width();
    EXPECT_EQ(Frame->ColWidth(0) + Frame->ColWidth(1) + Frame->ColWidth(2), W);
    // Widths grow in proportion: 10, 20 and 30 would become 50, 100 and 150 in an area of 300.
    // Rounding to whole pixels can put the doubled width off by one.
    EXPECT_NEAR(Frame->ColWidth(1), 2 * Frame->ColWidth(0), 1);
}

} // namespace

} // namespace GridFrameColumnsTestFile
