// What the grids answer to screen readers, first as plain computations on a grid's state, then
// through Qt's accessibility layer with its events.
#include "gui/grid/GridAccessCore.h"
#include "gui/grid/Grids.h"

#include "testsupport/TestSupport.h"

#include <QAccessible>
#include <QtTest/QTest>

#include <gtest/gtest.h>

// This file's own names, apart from those of the test files compiled with it.
namespace GridAccessTestFile {

using namespace ixoacc;

namespace {

// Checks what a grid tells assistive technology, at two levels. The first fixture keeps a grid
// core without a window, some window facts and the owner's handlers, and builds a new
// accessibility core from them for each question, so a test changes the state and simply asks
// again. The second shows a real string grid, queries it through Qt's accessible interfaces and
// records the events it raises through an observer. Child ids join the two levels: 0 is the grid
// itself, cells count from 1 row by row, and under goRowSelect the ids number rows instead.
TAccVariant I4(int V) { return TAccVariant::I4(V); }

// A grid state with its window facts and the owner's handlers, recording what the handlers saw.
class AccCoreTest : public ::testing::Test {
protected:
    // The default five columns and five rows take 5 * 65 = 325 by 5 * 25 = 125 pixels, so this
    // client area shows them all and leaves empty space to the right and below. The origin turns
    // client pixels into screen pixels: client (65, 25) becomes screen (1065, 525).
    AccCoreTest()
    {
        G.SetClientSize(400, 200);
        Env.ClientOrigin = QPoint(1000, 500);
    }
    // Building the core anew on each call means that a change to G, Env or Handlers between two
    // calls shows in the next answer.
    TGridAccCore Acc() { return TGridAccCore(G, Env, Handlers); }

    TGridCore G;
    TGridAccEnv Env;
    TGridAccHandlers Handlers;
    // Column and row, in that order, for each handler call that a test chooses to record.
    std::vector<std::pair<int, int>> Seen;
};

// An id is Row * ColCount + Col + 1, so with three columns cell (2, 1) gets 1 * 3 + 2 + 1 = 6. The
// number depends on the column count, so ids taken before a change of ColCount name other cells
// afterwards.
TEST_F(AccCoreTest, ChildIdsNumberCellsRowByRowOrRows)
{
    G.SetColCount(3);
    EXPECT_EQ(CellToChildId(G, 2, 1), 6);
    EXPECT_EQ(CellToChildId(G, 0, 0), 1);
    // A negative column names no cell and gives 0, the id of the grid itself.
    EXPECT_EQ(CellToChildId(G, -1, 4), 0);
    // The start values are neither expected result, so both calls below must really write C and R.
    int C = 9, R = 9;
    ChildIdToCell(G, 6, C, R);
    EXPECT_EQ(std::make_pair(C, R), std::make_pair(2, 1));
    ChildIdToCell(G, 0, C, R);
    EXPECT_EQ(std::make_pair(C, R), std::make_pair(-1, -1));

    G.SetRowCount(4);
    // With goRowSelect the column drops out and the id is Row + 1: columns 0 and 2 of row 2 both
    // give 3, and the child count is the four rows instead of twelve cells.
    G.SetOptions(G.Options() | goRowSelect);
    EXPECT_EQ(CellToChildId(G, 0, 2), 3);
    EXPECT_EQ(CellToChildId(G, 2, 2), 3);
    int Count = 0;
    EXPECT_EQ(Acc().get_accChildCount(Count), S_OK);
    EXPECT_EQ(Count, 4);
}

// Cell (0, 0) is fixed both ways, so the order of the checks decides its role: the fixed row is
// tested before the fixed column. The owner's handler runs after both and can replace the computed
// role.
TEST_F(AccCoreTest, RolesPutHeadersFirstAndLetTheOwnerDecideLast)
{
    TAccVariant Role;
    EXPECT_EQ(Acc().get_accRole(I4(0), Role), S_OK);
    EXPECT_EQ(Role, I4(ROLE_SYSTEM_TABLE));
    Acc().get_accRole(I4(CellToChildId(G, 0, 0)), Role);
    EXPECT_EQ(Role.lVal, ROLE_SYSTEM_COLUMNHEADER) << "the corner counts as a column header";
    Acc().get_accRole(I4(CellToChildId(G, 0, 2)), Role);
    EXPECT_EQ(Role.lVal, ROLE_SYSTEM_ROWHEADER);
    Acc().get_accRole(I4(CellToChildId(G, 2, 2)), Role);
    EXPECT_EQ(Role.lVal, ROLE_SYSTEM_CELL);

    Handlers.OnGetAccRole = [this](QObject*, int C, int R, int& Value) {
        Seen.emplace_back(C, R);
        Value = 44;
    };
    // Cell (3, 2) would be a plain cell by position, so 44 can only come from the handler, which
    // is also given the column and row rather than the child id.
    Acc().get_accRole(I4(CellToChildId(G, 3, 2)), Role);
    EXPECT_EQ(Role.lVal, 44);
    EXPECT_EQ(Seen.back(), std::make_pair(3, 2));

    G.SetOptions(G.Options() | goRowSelect);
    // The handler must go first, or its 44 would hide the role computed for the row. Child 3 is
    // now row 2, and its column 0 is a fixed one.
    Handlers.OnGetAccRole = nullptr;
    Acc().get_accRole(I4(3), Role);
    EXPECT_EQ(Role.lVal, ROLE_SYSTEM_ROWHEADER) << "row mode asks for column 0";
}

TEST_F(AccCoreTest, DescriptionsNameTheGridCellsAndRows)
{
    // This handler leaves the text alone, so the default descriptions stay visible while the cells
    // it was asked about are recorded.
    Handlers.OnGetAccDescr = [this](QObject*, int C, int R, QString&) { Seen.emplace_back(C, R); };
    QString D;
    EXPECT_EQ(Acc().get_accDescription(I4(0), D), S_OK);
    EXPECT_EQ(D, QStringLiteral("Grid"));
    // The grid itself is offered to the owner as cell (-1, -1), which a handler must expect before
    // it uses the numbers as indexes.
    EXPECT_EQ(Seen.back(), std::make_pair(-1, -1));
    Acc().get_accDescription(I4(7), D);
    EXPECT_EQ(D, QStringLiteral("Cell"));
    G.SetOptions(G.Options() | goRowSelect);
    Acc().get_accDescription(I4(2), D);
    EXPECT_EQ(D, QStringLiteral("Row"));
    EXPECT_EQ(Seen.back(), std::make_pair(0, 1));
}

TEST_F(AccCoreTest, StatesOfTheGridAndOfAScrolledOutCell)
{
    bool Raised = false;
    Handlers.OnGetAccState = [&](QObject*, int, int, int&) { Raised = true; };
    Env.Focused = true;
    TAccVariant S;
    Acc().get_accState(I4(0), S);
    EXPECT_EQ(S, I4(STATE_SYSTEM_FOCUSED));
    EXPECT_FALSE(Raised) << "the grid's own state is not offered to the owner";

    // Row 3 lies above top row 10 and below the fixed row's index range, so it is scrolled out and
    // gets the offscreen bit. Without goEditing the cell is also read-only.
    G.SetRowCount(50);
    G.SetTopRow(10);
    Acc().get_accState(I4(CellToChildId(G, 1, 3)), S);
    EXPECT_EQ(S.lVal, STATE_SYSTEM_FOCUSED | STATE_SYSTEM_SELECTED | STATE_SYSTEM_OFFSCREEN
                          | STATE_SYSTEM_READONLY);
    EXPECT_TRUE(Raised);
    // Row 10 is the top row and goEditing is now set, so both of those bits disappear.
    G.SetOptions(G.Options() | goEditing);
    Acc().get_accState(I4(CellToChildId(G, 1, 10)), S);
    EXPECT_EQ(S.lVal, STATE_SYSTEM_FOCUSED | STATE_SYSTEM_SELECTED) << "visible and editable";
}

// A cell is named by the text in the fixed row of its column. With no fixed row, or with an empty
// heading, there is no name and the answer is S_FALSE, which is not an error.
TEST_F(AccCoreTest, StringGridNamesCellsByTheirColumnHeading)
{
    QString Name;
    G.SetFixedRows(0);
    EXPECT_EQ(Acc().StringGrid_get_accName(I4(CellToChildId(G, 1, 1)), Name), S_FALSE);
    EXPECT_TRUE(Name.isEmpty());

    G.SetFixedRows(1);
    G.SetCells(1, 0, QStringLiteral("Name"));
    EXPECT_EQ(Acc().StringGrid_get_accName(I4(CellToChildId(G, 1, 3)), Name), S_OK);
    EXPECT_EQ(Name, QStringLiteral("Name"));
    EXPECT_EQ(Acc().StringGrid_get_accName(I4(CellToChildId(G, 2, 3)), Name), S_FALSE)
        << "an empty heading";

    bool Raised = false;
    Handlers.OnGetAccName = [&](QObject*, int, int, QString&) { Raised = true; };
    // Child 2 now means row 1. A row crosses several headings, so the name is refused before the
    // owner's handler is reached.
    G.SetOptions(G.Options() | goRowSelect);
    EXPECT_EQ(Acc().StringGrid_get_accName(I4(2), Name), S_FALSE);
    EXPECT_FALSE(Raised) << "rows have no name and do not ask the owner";
}

// A cell's value is its text, and an empty one still answers S_OK; only the grid itself, child 0,
// has no value. In row mode the texts are joined with a comma and a space, and an empty cell keeps
// its place so that a listener can count the columns.
TEST_F(AccCoreTest, StringGridValuesKeepEmptyItemsOfARow)
{
    G.SetColCount(3);
    G.SetFixedCols(0);
    G.SetCells(0, 2, QStringLiteral("first"));
    G.SetCells(2, 2, QStringLiteral("third"));
    QString V;
    EXPECT_EQ(Acc().StringGrid_get_accValue(I4(CellToChildId(G, 0, 2)), V), S_OK);
    EXPECT_EQ(V, QStringLiteral("first"));
    EXPECT_EQ(Acc().StringGrid_get_accValue(I4(CellToChildId(G, 1, 2)), V), S_OK) << "empty is S_OK";
    EXPECT_EQ(Acc().StringGrid_get_accValue(I4(0), V), S_FALSE);

    G.SetOptions(G.Options() | goRowSelect);
    Acc().StringGrid_get_accValue(I4(3), V);
    EXPECT_EQ(V, QStringLiteral("first, , third"));
    // Child 4 is row 3, where nothing was stored. It yields an empty string rather than the bare
    // separators that joining three empty items would give.
    Acc().StringGrid_get_accValue(I4(4), V);
    EXPECT_EQ(V, QString()) << "a row without cells";
}

// Moves work on the cells from (1, 1) to (4, 4). Next from (4, 2), id 15, goes to (1, 3), id 17,
// passing over id 16, which is the fixed cell (0, 3). A move with no target is still S_OK and is
// told apart by an empty variant.
TEST_F(AccCoreTest, NavigationStaysInsideTheScrollableCells)
{
    struct Row {
        const char* Name;
        int Col, Row, Dir;
        // When this is false the target below is not read and the result must be VT_EMPTY.
        bool Found;
        int ToCol, ToRow;
    };
    const Row Rows[] = {
        {"right from the last column", 4, 2, NAVDIR_RIGHT, false, 0, 0},
        {"down from the last row", 2, 4, NAVDIR_DOWN, false, 0, 0},
        {"up never enters the fixed row", 2, 1, NAVDIR_UP, false, 0, 0},
        {"left never enters the fixed column", 1, 2, NAVDIR_LEFT, false, 0, 0},
        {"next wraps to the next row", 4, 2, NAVDIR_NEXT, true, 1, 3},
        {"previous wraps to the row above", 1, 3, NAVDIR_PREVIOUS, true, 4, 2},
        {"next at the very end", 4, 4, NAVDIR_NEXT, false, 0, 0},
        {"down", 2, 2, NAVDIR_DOWN, true, 2, 3},
    };
    for (const Row& R : Rows) {
        SCOPED_TRACE(R.Name);
        TAccVariant To;
        EXPECT_EQ(Acc().accNavigate(R.Dir, I4(CellToChildId(G, R.Col, R.Row)), To), S_OK);
        if (R.Found)
            EXPECT_EQ(To, I4(CellToChildId(G, R.ToCol, R.ToRow)));
        else
            EXPECT_EQ(To.vt, VT_EMPTY);
    }
    TAccVariant To;
    // The first child by navigation is cell (1, 1) with id 7, not id 1, because fixed cells are
    // left out here too. From the grid itself only the child directions are tried with success; a
    // direction such as down is an invalid argument.
    EXPECT_EQ(Acc().accNavigate(NAVDIR_FIRSTCHILD, I4(0), To), S_OK);
    EXPECT_EQ(To, I4(CellToChildId(G, 1, 1)));
    EXPECT_EQ(Acc().accNavigate(NAVDIR_LASTCHILD, I4(0), To), S_OK);
    EXPECT_EQ(To, I4(CellToChildId(G, 4, 4)));
    EXPECT_EQ(Acc().accNavigate(NAVDIR_DOWN, I4(0), To), E_INVALIDARG);
    EXPECT_EQ(G.Current(), (TGridCoord{1, 1})) << "navigation does not move the current cell";
}

// Client (70, 30) falls into column 1, which covers 65 to 128, and row 1, which covers 25 to 48. A
// point inside the client area but beside the cells answers with the grid, while x = 999 is one
// pixel left of the window and answers with nothing.
TEST_F(AccCoreTest, HitTestAndLocationInScreenCoordinates)
{
    TAccVariant C;
    EXPECT_EQ(Acc().accHitTest(1000 + 70, 500 + 30, C), S_OK);
    EXPECT_EQ(C, I4(CellToChildId(G, 1, 1)));
    EXPECT_EQ(Acc().accHitTest(1000 + 390, 500 + 30, C), S_OK);
    EXPECT_EQ(C, I4(0)) << "the empty area right of the last column is the grid";
    EXPECT_EQ(Acc().accHitTest(999, 500, C), S_FALSE);
    EXPECT_EQ(C.vt, VT_EMPTY);

    int L = 0, T = 0, W = 0, H = 0;
    EXPECT_EQ(Acc().accLocation(L, T, W, H, I4(CellToChildId(G, 1, 1))), S_OK);
    EXPECT_EQ(QRect(L, T, W, H), QRect(1065, 525, 64, 24));
    G.SetOptions(G.Options() | goRowSelect);
    Acc().accLocation(L, T, W, H, I4(2));
    EXPECT_EQ(QRect(L, T, W, H), QRect(1065, 525, 400, 24)) << "a row spans the client width";
    G.SetRowCount(50);
    G.SetTopRow(20);
    // Child 3 is row 2, which is above top row 20. The call is checked by its size alone, since a
    // hidden row has no meaningful position.
    Acc().accLocation(L, T, W, H, I4(3));
    EXPECT_EQ(QSize(W, H), QSize(0, 0)) << "out of view";
}

TEST_F(AccCoreTest, WithoutAWindowOrWithABadChildNothingIsAnswered)
{
    // Starting from 5 shows that a failing call also resets the output to 0 instead of leaving the
    // caller's old value.
    int Count = 5;
    Env.HasWindow = false;
    EXPECT_EQ(Acc().get_accChildCount(Count), E_INVALIDARG);
    EXPECT_EQ(Count, 0);
    TAccVariant V;
    EXPECT_EQ(Acc().accHitTest(1070, 530, V), DISP_E_MEMBERNOTFOUND);
    EXPECT_EQ(Acc().get_accSelection(V), E_INVALIDARG);
    Env.HasWindow = true;

    // Ids that name no element never reach the cells or the owner.
    bool Raised = false;
    Handlers.OnGetAccRole = [&](QObject*, int, int, int&) { Raised = true; };
    Handlers.OnGetAccName = [&](QObject*, int, int, QString&) { Raised = true; };
    Handlers.OnGetAccValue = [&](QObject*, int, int, QString&) { Raised = true; };
    QString S;
    // The default grid has 5 * 5 = 25 cells, so 26 is the first id past the end. The two extremes
    // guard the arithmetic: INT_MIN cannot have 1 subtracted without overflow, so the range has to
    // be checked before an id is turned into a cell.
    for (int Bad : {-1, 26, 1 << 30, INT_MIN}) {
        SCOPED_TRACE(Bad);
        EXPECT_EQ(Acc().get_accRole(I4(Bad), V), E_INVALIDARG);
        EXPECT_EQ(Acc().StringGrid_get_accName(I4(Bad), S), E_INVALIDARG);
        EXPECT_EQ(Acc().StringGrid_get_accValue(I4(Bad), S), E_INVALIDARG);
        EXPECT_EQ(Acc().accNavigate(NAVDIR_NEXT, I4(Bad), V), E_INVALIDARG);
        EXPECT_EQ(Acc().get_accChild(I4(Bad)), E_INVALIDARG);
    }
    EXPECT_FALSE(Raised);
    // The value 1 would be a valid id, so it is the type tag alone that causes the refusal.
    EXPECT_EQ(Acc().get_accRole(TAccVariant{8, 1}, V), E_INVALIDARG) << "not a 32-bit integer";
    // Id 25 is the last cell. A valid element without an object of its own gives S_FALSE, distinct
    // from the E_INVALIDARG of a bad id.
    EXPECT_EQ(Acc().get_accChild(I4(25)), S_FALSE);
    EXPECT_EQ(Acc().accSelect(1, I4(1)), DISP_E_MEMBERNOTFOUND);
}

// ---- through Qt -------------------------------------------------------------------------------

// Qt drops accessibility events unless a platform bridge is active, which the offscreen
// platform never is; the events are watched where the grid raises them.
class AccWidgetTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The observer is shared by all grids, hence the comparison with this fixture's grid.
        // While make_unique is still constructing, Grid is null, so events from the constructor
        // are not recorded.
        SetGridAccEventObserver([this](TCustomGrid* G, int Event, int Child) {
            if (G == Grid.get())
                Events.emplace_back(Event, Child);
        });
        Grid = std::make_unique<TStringGrid>();
        Grid->resize(400, 200);
        Grid->SetRowCount(50);
        Grid->SetCells(1, 0, QStringLiteral("Name"));
        Grid->SetCells(1, 3, QStringLiteral("Anna"));
        Grid->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Grid.get()));
        // Whatever filling and showing the grid raised is dropped, so each test starts with an
        // empty record.
        Events.clear();
    }
    void TearDown() override
    {
        // The observer captures this fixture, so it has to be removed before the grid and then the
        // fixture go away; otherwise a later event would call into a destroyed object.
        SetGridAccEventObserver(nullptr);
        Grid.reset();
    }
    int Count(int Event) const
    {
        return int(std::count_if(Events.begin(), Events.end(),
                                 [Event](const auto& E) { return E.first == Event; }));
    }
    std::unique_ptr<TStringGrid> Grid;
    // Event id and child id in the order raised, so back() is the latest event.
    std::vector<std::pair<int, int>> Events;
};

TEST_F(AccWidgetTest, NoEventsUntilAClientHasAskedAndNoneWhileUpdating)
{
    Grid->SetRow(4);
    Grid->SetRowCount(60);
    Grid->SetTopRow(30);
    EXPECT_EQ(Grid->AccessibleItem(), nullptr);
    EXPECT_TRUE(Events.empty());

    // Qt itself fetches the interface of every widget it shows; a client is one that uses it.
    QAccessibleInterface* Iface = QAccessible::queryAccessibleInterface(Grid.get());
    ASSERT_NE(Iface, nullptr);
    // Having fetched the interface is not enough to start the events; the role() call below is the
    // first use, and from then on moves are announced.
    Grid->SetRow(3);
    EXPECT_TRUE(Events.empty());
    EXPECT_EQ(Iface->role(), QAccessible::Table);
    EXPECT_EQ(Grid->AccessibleItem(), Iface);

    Grid->SetRow(5);
    ASSERT_EQ(Count(EVENT_OBJECT_FOCUS), 1);
    EXPECT_EQ(Events.back(), std::make_pair(EVENT_OBJECT_FOCUS, Grid->CellToChildId(Grid->Col(), 5)));
    // Each kind of change has its own event: a new row count reorders the children, and a scroll
    // changes their locations.
    Grid->SetRowCount(70);
    EXPECT_EQ(Count(EVENT_OBJECT_REORDER), 1);
    Grid->SetTopRow(40);
    EXPECT_EQ(Count(EVENT_OBJECT_LOCATIONCHANGE), 1);

    Events.clear();
    Grid->BeginUpdate();
    Grid->SetRow(45);
    // A cursor move made inside an update is not made up for at its end, unlike the changed row
    // counts in the next test.
    Grid->EndUpdate();
    EXPECT_TRUE(Events.empty()) << "neither the move nor the scroll it caused";
}

TEST_F(AccWidgetTest, CursorMovesByCodeAndCountChangesInAnUpdateAreAnnounced)
{
    QAccessibleInterface* Iface = QAccessible::queryAccessibleInterface(Grid.get());
    // Besides checking the role, this first use of the interface turns the events on, so it has to
    // come before the changes under test.
    ASSERT_EQ(Iface->role(), QAccessible::Table);
    Events.clear();
    // A selection set by code moves the cursor like a key does.
    Grid->SetSelection(TGridRect{2, 7, 2, 7});
    ASSERT_EQ(Count(EVENT_OBJECT_FOCUS), 1);
    EXPECT_EQ(Events.back(), std::make_pair(EVENT_OBJECT_FOCUS, Grid->CellToChildId(2, 7)));
    Grid->SetSelection(TGridRect{2, 7, 2, 7});
    EXPECT_EQ(Count(EVENT_OBJECT_FOCUS), 1) << "no move, no event";
    // Counts changed inside an update are announced once at its end; unchanged ones not.
    Grid->BeginUpdate();
    // The count goes from 50 through 40 to 45. Only the difference between start and end matters,
    // so this gives one event, while the second update goes from 45 through 40 back to 45 and
    // gives none.
    Grid->SetRowCount(40);
    Grid->SetRowCount(45);
    EXPECT_EQ(Count(EVENT_OBJECT_REORDER), 0);
    Grid->EndUpdate();
    EXPECT_EQ(Count(EVENT_OBJECT_REORDER), 1);
    Grid->BeginUpdate();
    Grid->SetRowCount(40);
    Grid->SetRowCount(45);
    Grid->EndUpdate();
    EXPECT_EQ(Count(EVENT_OBJECT_REORDER), 1);
}

TEST_F(AccWidgetTest, QtSeesATableOfNamedCells)
{
    QAccessibleInterface* Iface = QAccessible::queryAccessibleInterface(Grid.get());
    ASSERT_NE(Iface, nullptr);
    EXPECT_EQ(Iface->role(), QAccessible::Table);
    EXPECT_EQ(Iface->text(QAccessible::Description), QStringLiteral("Grid"));
    EXPECT_EQ(Iface->childCount(), 5 * 50);
    QAccessibleTableInterface* Table = Iface->tableInterface();
    ASSERT_NE(Table, nullptr);
    EXPECT_EQ(Table->rowCount(), 50);
    EXPECT_EQ(Table->columnCount(), 5);
    // Qt's table calls take the row first, whereas the grid's own calls take the column first:
    // this is the cell written as SetCells(1, 3).
    QAccessibleInterface* Cell = Table->cellAt(3, 1);
    ASSERT_NE(Cell, nullptr);
    // A screen reader reads a cell by its name: the cell's text; the heading is the header's.
    EXPECT_EQ(Cell->text(QAccessible::Name), QStringLiteral("Anna"));
    EXPECT_EQ(Cell->text(QAccessible::Value), QStringLiteral("Anna"));
    EXPECT_EQ(Cell->role(), QAccessible::Cell);
    EXPECT_TRUE(Cell->state().readOnly);
    // Qt's child index starts at 0 and the grid's ids at 1: cell (1, 3) has id 3 * 5 + 1 + 1 = 17
    // and index 16.
    EXPECT_EQ(Iface->indexOfChild(Cell), Grid->CellToChildId(1, 3) - 1);
    EXPECT_EQ(Cell->parent(), Iface);
    ASSERT_NE(Cell->tableCellInterface(), nullptr);
    EXPECT_EQ(Cell->tableCellInterface()->rowIndex(), 3);
    ASSERT_EQ(Cell->tableCellInterface()->columnHeaderCells().size(), 1);
    EXPECT_EQ(Cell->tableCellInterface()->columnHeaderCells()[0]->text(QAccessible::Name), QStringLiteral("Name"));
    // A header cell is its own column header (the bridge asks the first row for it).
    QAccessibleInterface* Header = Table->cellAt(0, 1);
    ASSERT_EQ(Header->tableCellInterface()->columnHeaderCells().size(), 1);
    EXPECT_EQ(Header->tableCellInterface()->columnHeaderCells()[0], Header);
    EXPECT_EQ(Iface->child(-1), nullptr);
    EXPECT_EQ(Iface->child(5 * 50), nullptr);

    const QRect R = Cell->rect();
    // The comparison is by pointer, so a position lookup must hand out the same interface object
    // for a cell as cellAt does.
    EXPECT_EQ(Iface->childAt(R.center().x(), R.center().y()), Cell);

    // The handler for values also changes the name, because at this level a cell's name is taken
    // from its value.
    Grid->OnGetAccValue = [](QObject*, int, int, QString& Value) { Value = QStringLiteral("Who"); };
    EXPECT_EQ(Cell->text(QAccessible::Name), QStringLiteral("Who"));

    // Only the current cell is focused and only selected cells are selected.
    Grid->setFocus();
    // Keyboard focus may arrive only after events have been processed, so the test waits for it
    // before it looks at the focused state.
    ASSERT_TRUE(ixotest::waitFor([&] { return Grid->hasFocus(); }));
    Grid->SetRow(3);
    Grid->SetCol(1);
    EXPECT_TRUE(Cell->state().focused);
    EXPECT_TRUE(Cell->state().selected);
    QAccessibleInterface* Other = Table->cellAt(4, 2);
    EXPECT_FALSE(Other->state().focused);
    EXPECT_FALSE(Other->state().selected);
}

TEST_F(AccWidgetTest, ARowSelectGridKeepsItsColumnsAndTheirHeadersInItsTable)
{
    Grid->SetOptions(Grid->Options() | goRowSelect);
    Grid->SetColCount(3);
    // Column 0 has no heading text, so its header below can come only from the owner's handler.
    Grid->SetCells(0, 0, QString());
    Grid->SetCells(2, 0, QStringLiteral("Date"));
    Grid->SetCells(2, 3, QStringLiteral("2026-12-15"));
    // The picture column's header comes from the owner.
    Grid->OnGetAccColumnHeader = [](QObject*, int ACol, int, QString& Value) {
        if (ACol == 0)
            Value = QStringLiteral("Locked");
    };
    QAccessibleInterface* Iface = QAccessible::queryAccessibleInterface(Grid.get());
    QAccessibleTableInterface* Table = Iface->tableInterface();
    ASSERT_NE(Table, nullptr);
    EXPECT_EQ(Iface->childCount(), 50) << "the children stay the rows";
    EXPECT_EQ(Table->columnCount(), 3);
    EXPECT_EQ(Table->columnDescription(0), QStringLiteral("Locked"));
    EXPECT_EQ(Table->columnDescription(1), QStringLiteral("Name"));
    EXPECT_EQ(Table->columnDescription(2), QStringLiteral("Date"));
    QAccessibleInterface* Cell = Table->cellAt(3, 2);
    ASSERT_NE(Cell, nullptr);
    EXPECT_EQ(Cell->text(QAccessible::Name), QStringLiteral("2026-12-15"));
    EXPECT_EQ(Cell->tableCellInterface()->columnIndex(), 2);
    EXPECT_EQ(Cell->tableCellInterface()->rowIndex(), 3);
    ASSERT_EQ(Cell->tableCellInterface()->columnHeaderCells().size(), 1);
    QAccessibleInterface* Header = Cell->tableCellInterface()->columnHeaderCells()[0];
    EXPECT_EQ(Header->text(QAccessible::Name), QStringLiteral("Date"));
    EXPECT_EQ(Header->role(), QAccessible::ColumnHeader);
    EXPECT_EQ(Table->cellAt(3, 1)->text(QAccessible::Name), QStringLiteral("Anna"));
    // In this mode the child indexes belong to the rows, so a cell reached through the table has a
    // parent table but no index among its children.
    EXPECT_EQ(Iface->indexOfChild(Cell), -1) << "a cell of the table, not a child";
    EXPECT_EQ(Table->cellAt(3, 3), nullptr);
    // The row, a child, still reads the whole row.
    EXPECT_EQ(Iface->child(3)->text(QAccessible::Name), QStringLiteral(", Anna, 2026-12-15"));
}

} // namespace

} // namespace GridAccessTestFile
