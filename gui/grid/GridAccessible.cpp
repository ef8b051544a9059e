/*
 * Answers Qt's accessibility queries for a grid by passing them to the grid's own accessibility
 * members and translating the results. TGridAccessible stands for the whole grid; it creates
 * TGridCellAccessible objects on demand, registers them with QAccessible and keeps their ids in
 * two hashes, one by child id, one by row and column for row mode. Child ids start at 1 while Qt's
 * child indexes start at 0. A cell object holds no content, just the grid, a child id and an
 * optional column, so its answers follow the grid's present counts, and ClearChildren must run
 * when ids change their meaning.
 */
#include "gui/grid/GridAccessible.h"

#include "gui/grid/Grids.h"

#include <QWindow>

#include <algorithm>

using namespace ixoacc;

// Each flag is tested on its own bit. A mixed box sets checked and checkStateMixed together, and
// checkable is derived from the same two bits.
QAccessible::State GridAccStateToQt(int S)
{
    QAccessible::State Q;
    Q.disabled = (S & STATE_SYSTEM_UNAVAILABLE) != 0;
    Q.selected = (S & STATE_SYSTEM_SELECTED) != 0;
    Q.focused = (S & STATE_SYSTEM_FOCUSED) != 0;
    Q.pressed = (S & 0x8) != 0;
    Q.checked = (S & (STATE_SYSTEM_CHECKED | STATE_SYSTEM_MIXED)) != 0;
    Q.checkStateMixed = (S & STATE_SYSTEM_MIXED) != 0;
    Q.readOnly = (S & STATE_SYSTEM_READONLY) != 0;
    Q.hotTracked = (S & 0x80) != 0;
    Q.defaultButton = (S & 0x100) != 0;
    Q.expanded = (S & 0x200) != 0;
    Q.collapsed = (S & 0x400) != 0;
    Q.busy = (S & 0x800) != 0;
    Q.invisible = (S & 0x8000) != 0;
    Q.offscreen = (S & STATE_SYSTEM_OFFSCREEN) != 0;
    Q.focusable = (S & STATE_SYSTEM_FOCUSABLE) != 0;
    Q.selectable = (S & STATE_SYSTEM_SELECTABLE) != 0;
    Q.linked = (S & STATE_SYSTEM_LINKED) != 0;
    Q.checkable = (S & (STATE_SYSTEM_CHECKED | STATE_SYSTEM_MIXED)) != 0;
    return Q;
}

// ---- the grid -----------------------------------------------------------------------------

TGridAccessible::TGridAccessible(TCustomGrid* Grid) : QAccessibleWidget(Grid, QAccessible::Table) {}

// The children are registered with QAccessible, which would keep them after the table is gone, so
// they are deleted here.
TGridAccessible::~TGridAccessible() { ClearChildren(); }

TCustomGrid* TGridAccessible::Grid() const { return static_cast<TCustomGrid*>(widget()); }

// Registers this object with the grid on the first query and notes the column and row counts of
// that moment. Later calls change nothing while FAccessibleItem is set. The query methods are
// const, hence the const_cast.
void TGridAccessible::Asked() const
{
    if (TCustomGrid* G = Grid(); G && !G->FAccessibleItem) {
        G->FAccessibleItem = const_cast<TGridAccessible*>(this);
        G->FAccCounts = TGridCoord{G->ColCount(), G->RowCount()};
    }
}

void TGridAccessible::ClearChildren()
{
    // The ids are copied and both hashes emptied before anything is deleted, so a lookup made
    // during the deletion can't find an id that is about to vanish. Pointers handed out earlier
    // are invalid afterwards.
    auto Ids = FChildren.values();
    Ids += FCells.values();
    FChildren.clear();
    FCells.clear();
    for (QAccessible::Id Id : Ids)
        QAccessible::deleteAccessibleInterface(Id);
}

// The child id given to the cell names its row; Column then picks the cell within that row. The
// hash keeps the id, not the pointer, and QAccessible owns the object.
QAccessibleInterface* TGridAccessible::ColumnCell(int Row, int Column) const
{
    TCustomGrid* G = Grid();
    if (!G || Row < 0 || Row >= G->RowCount() || Column < 0 || Column >= G->ColCount())
        return nullptr;
    auto It = FCells.constFind({Row, Column});
    if (It != FCells.constEnd())
        return QAccessible::accessibleInterface(*It);
    auto* Cell = new TGridCellAccessible(G, G->CellToChildId(Column, Row), Column);
    FCells.insert({Row, Column}, QAccessible::registerAccessibleInterface(Cell));
    return Cell;
}

QAccessibleInterface* TGridAccessible::ChildById(int ChildId) const
{
    Asked();
    TCustomGrid* G = Grid();
    // Ids outside 1 to the child count give nullptr, which covers the grid's own id as well;
    // childAt and focusChild rely on this when the answer is the grid itself.
    if (!G || ChildId < 1 || ChildId > GridChildCount(G->Core()))
        return nullptr;
    auto It = FChildren.constFind(ChildId);
    if (It != FChildren.constEnd())
        return QAccessible::accessibleInterface(*It);
    auto* Cell = new TGridCellAccessible(G, ChildId);
    FChildren.insert(ChildId, QAccessible::registerAccessibleInterface(Cell));
    return Cell;
}

void* TGridAccessible::interface_cast(QAccessible::InterfaceType T)
{
    Asked();
    // The cast to the table base matters: with two base classes that part has its own address, and
    // a plain this turned into void* would point to the wrong one.
    if (T == QAccessible::TableInterface)
        return static_cast<QAccessibleTableInterface*>(this);
    return QAccessibleWidget::interface_cast(T);
}

QAccessible::Role TGridAccessible::role() const
{
    Asked();
    TAccVariant R;
    // The grid's role number is used unchanged as a Qt role, unlike the state bits, which need
    // GridAccStateToQt.
    if (Grid() && Grid()->get_accRole(TAccVariant::I4(CHILDID_SELF), R) == S_OK && R.vt == VT_I4)
        return QAccessible::Role(R.lVal);
    return QAccessible::Table;
}

QAccessible::State TGridAccessible::state() const
{
    Asked();
    QAccessible::State S = QAccessibleWidget::state();
    TAccVariant V;
    // Just the focus flag is taken from the grid's answer; the other flags stay as the widget
    // reports them.
    if (Grid() && Grid()->get_accState(TAccVariant::I4(CHILDID_SELF), V) == S_OK && V.vt == VT_I4)
        S.focused = (V.lVal & STATE_SYSTEM_FOCUSED) != 0;
    return S;
}

QString TGridAccessible::text(QAccessible::Text T) const
{
    Asked();
    TCustomGrid* G = Grid();
    if (!G)
        return QString();
    QString S;
    const TAccVariant Self = TAccVariant::I4(CHILDID_SELF);
    switch (T) {
    case QAccessible::Name:
        G->get_accName(Self, S);
        if (S.isEmpty())
            S = QAccessibleWidget::text(T); // the accessible name the form gave the grid
        return S;
    case QAccessible::Value:
        G->get_accValue(Self, S);
        return S;
    case QAccessible::Description:
        G->get_accDescription(Self, S);
        return S;
    default:
        return QAccessibleWidget::text(T);
    }
}

QRect TGridAccessible::rect() const
{
    Asked();
    int L = 0, T = 0, W = 0, H = 0;
    // The grid's location is used as global coordinates, as Qt expects from rect(); the widget's
    // own rectangle is the fallback.
    if (Grid() && Grid()->accLocation(L, T, W, H, TAccVariant::I4(CHILDID_SELF)) == S_OK)
        return QRect(L, T, W, H);
    return QAccessibleWidget::rect();
}

int TGridAccessible::childCount() const
{
    Asked();
    int N = 0;
    if (Grid())
        Grid()->get_accChildCount(N);
    return N;
}

// Index 0 is child id 1. Index -1 becomes id 0, which ChildById refuses.
QAccessibleInterface* TGridAccessible::child(int Index) const { return ChildById(Index + 1); }

// The reverse of child(): child id 5 gives index 4. The column cells of a row-mode grid give -1,
// because the rows are the children there, and so do cells of another table.
int TGridAccessible::indexOfChild(const QAccessibleInterface* Child) const
{
    if (!Child)
        return -1;
    if (Child->role() != QAccessible::Table) {
        if (auto* Cell = dynamic_cast<const TGridCellAccessible*>(Child))
            if (Cell->table() == this && Cell->IsChild())
                return Cell->ChildId() - 1;
    }
    return -1;
}

QAccessibleInterface* TGridAccessible::childAt(int X, int Y) const
{
    Asked();
    TAccVariant V;
    if (!Grid() || Grid()->accHitTest(X, Y, V) != S_OK || V.vt != VT_I4)
        return nullptr;
    return ChildById(V.lVal);
}

QAccessibleInterface* TGridAccessible::focusChild() const
{
    Asked();
    TAccVariant V;
    if (!Grid() || Grid()->get_accFocus(V) != S_OK || V.vt != VT_I4)
        return nullptr;
    return ChildById(V.lVal);
}

QAccessibleInterface* TGridAccessible::cellAt(int Row, int Column) const
{
    Asked();
    TCustomGrid* G = Grid();
    if (!G || Row < 0 || Row >= G->RowCount())
        return nullptr;
    // In row mode a child id names a whole row, so a single cell has to come from ColumnCell,
    // which checks the column itself. Otherwise the cell is the child.
    if (GridRowMode(G->Core()))
        return ColumnCell(Row, Column);
    if (Column < 0 || Column >= G->ColCount())
        return nullptr;
    return ChildById(G->CellToChildId(Column, Row));
}

int TGridAccessible::selectedCellCount() const { return selectedCells().size(); }

// The grid answers with one child id, so the list has at most one entry; in row mode that entry is
// the row.
QList<QAccessibleInterface*> TGridAccessible::selectedCells() const
{
    Asked();
    TAccVariant V;
    if (!Grid() || Grid()->get_accSelection(V) != S_OK || V.vt != VT_I4)
        return {};
    if (QAccessibleInterface* C = ChildById(V.lVal))
        return {C};
    return {};
}

QString TGridAccessible::columnDescription(int Column) const
{
    TCustomGrid* G = Grid();
    if (G && GridRowMode(G->Core()) && G->FixedRows() > 0)
        return G->AccCellText(Column, 0);
    // Without fixed rows there is no header cell to read, so the owner's handler is asked, with
    // row -1 in place of a header row.
    if (G && G->FixedRows() == 0 && G->OnGetAccColumnHeader && !GridRowMode(G->Core())) {
        QString Header;
        G->OnGetAccColumnHeader(G, Column, -1, Header);
        return Header;
    }
    if (!G || G->FixedRows() == 0 || GridRowMode(G->Core()))
        return QString();
    // With fixed rows outside row mode, the heading is the value of the cell in row 0, so it
    // passes through the same members as any cell text.
    if (QAccessibleInterface* Header = cellAt(0, Column))
        return Header->text(QAccessible::Value);
    return QString();
}

QString TGridAccessible::rowDescription(int) const { return QString(); }

int TGridAccessible::selectedRowCount() const { return selectedRows().size(); }

QList<int> TGridAccessible::selectedRows() const
{
    TCustomGrid* G = Grid();
    // Selected rows are reported in row mode only, and then just the current row, matching
    // isRowSelected.
    if (!G || !GridRowMode(G->Core()))
        return {};
    return {G->Row()};
}

bool TGridAccessible::isRowSelected(int Row) const
{
    TCustomGrid* G = Grid();
    return G && GridRowMode(G->Core()) && G->Row() == Row;
}

int TGridAccessible::columnCount() const
{
    Asked();
    TCustomGrid* G = Grid();
    return G ? G->ColCount() : 0;
}

int TGridAccessible::rowCount() const
{
    Asked();
    return Grid() ? Grid()->RowCount() : 0;
}

// ---- a child ------------------------------------------------------------------------------

TGridCellAccessible::TGridCellAccessible(TCustomGrid* Grid, int ChildId, int Column)
    : FGrid(Grid), FChildId(ChildId), FColumn(Column)
{
}

bool TGridCellAccessible::isValid() const
{
    // Checked again on each query, because a client may hold the cell after the grid has shrunk or
    // been destroyed; the QPointer is null in the latter case. A column of -1 marks a child and
    // needs no column check.
    return FGrid && FChildId >= 1 && FChildId <= GridChildCount(FGrid->Core())
           && (FColumn < 0 || FColumn < FGrid->ColCount());
}

QWindow* TGridCellAccessible::window() const
{
    if (!FGrid)
        return nullptr;
    QWidget* W = FGrid->window();
    return W ? W->windowHandle() : nullptr;
}

QAccessibleInterface* TGridCellAccessible::parent() const
{
    // The query returns the interface QAccessible already has for the grid, which is why
    // indexOfChild can compare table() with this.
    return FGrid ? QAccessible::queryAccessibleInterface(FGrid.data()) : nullptr;
}

QAccessibleInterface* TGridCellAccessible::table() const { return parent(); }

QString TGridCellAccessible::text(QAccessible::Text T) const
{
    if (!isValid())
        return QString();
    QString S;
    const TAccVariant Me = TAccVariant::I4(FChildId);
    // A column cell reads its own text. Its description still comes from the child id, that is,
    // from its row.
    if (FColumn >= 0 && (T == QAccessible::Name || T == QAccessible::Value))
        return FGrid->AccCellText(FColumn, rowIndex());
    switch (T) {
    case QAccessible::Name:
        // Screen readers here read a cell by its name and never ask for a plain value, so the
        // name is the cell's text (a row's texts in row mode); the heading stays reachable
        // through the column header cell.
        if (FGrid->get_accValue(Me, S) != ixoacc::S_OK)
            FGrid->get_accName(Me, S);
        break;
    case QAccessible::Value:
        FGrid->get_accValue(Me, S);
        break;
    case QAccessible::Description:
        FGrid->get_accDescription(Me, S);
        break;
    default:
        break;
    }
    return S;
}

QRect TGridCellAccessible::rect() const
{
    int L = 0, T = 0, W = 0, H = 0;
    if (!isValid() || FGrid->accLocation(L, T, W, H, TAccVariant::I4(FChildId)) != ixoacc::S_OK)
        return QRect();
    if (FColumn >= 0) {
        // The row's rectangle cut to the column's.
        const QRect C = FGrid->CellRect(FColumn, rowIndex());
        // A column scrolled out of view has no rectangle; an empty one at the row's corner is
        // returned.
        if (C.isEmpty())
            return QRect(L, T, 0, 0);
        const QPoint Origin = FGrid->viewport()->mapToGlobal(QPoint(0, 0));
        return QRect(Origin.x() + C.left(), T, C.width(), H);
    }
    return QRect(L, T, W, H);
}

QAccessible::Role TGridCellAccessible::role() const
{
    // The isValid test has to come first: rowIndex gives -1 for a stale cell, which is below any
    // FixedRows and would make the cell a header.
    if (FColumn >= 0)
        return isValid() && rowIndex() < FGrid->FixedRows() ? QAccessible::ColumnHeader : QAccessible::Cell;
    TAccVariant R;
    if (!isValid() || FGrid->get_accRole(TAccVariant::I4(FChildId), R) != ixoacc::S_OK
        || R.vt != VT_I4)
        return QAccessible::Cell;
    return QAccessible::Role(R.lVal);
}

QAccessible::State TGridCellAccessible::state() const
{
    TAccVariant V;
    if (!isValid() || FGrid->get_accState(TAccVariant::I4(FChildId), V) != ixoacc::S_OK
        || V.vt != VT_I4)
        return QAccessible::State();
    QAccessible::State S = GridAccStateToQt(V.lVal);
    // The classic answer marks every child of a focused grid focused and selected; here only
    // the current cell is focused and only the selected cells are selected. A row-mode grid's
    // focus is on its row.
    int C = 0, R = 0;
    FGrid->ChildIdToCell(FChildId, C, R);
    const bool Current = R == FGrid->Row() && (GridRowMode(FGrid->Core()) || C == FGrid->Col());
    // A column cell shares its row's child id and so gets the row's state; the FColumn test keeps
    // it from claiming the focus that belongs to the row.
    S.focused = S.focused && Current && FColumn < 0;
    S.selected = isSelected();
    return S;
}

void* TGridCellAccessible::interface_cast(QAccessible::InterfaceType T)
{
    if (T == QAccessible::TableCellInterface)
        return static_cast<QAccessibleTableCellInterface*>(this);
    return nullptr;
}

int TGridCellAccessible::rowIndex() const
{
    if (!isValid())
        return -1;
    int C = 0, R = 0;
    FGrid->ChildIdToCell(FChildId, C, R);
    return R;
}

int TGridCellAccessible::columnIndex() const
{
    if (!isValid())
        return -1;
    // A row child has FColumn -1 and reports column 0.
    if (GridRowMode(FGrid->Core()))
        return std::max(FColumn, 0);
    int C = 0, R = 0;
    FGrid->ChildIdToCell(FChildId, C, R);
    return C;
}

bool TGridCellAccessible::isSelected() const
{
    if (!isValid())
        return false;
    const TGridRect S = FGrid->Selection();
    const int R = rowIndex();
    // A row has no column of its own, so the selection's left one is used and the row test alone
    // decides. With rows 2 to 4 and columns 1 to 3 selected, the cell in row 3, column 0 is not
    // selected, but row 3 as a child is.
    const int C = GridRowMode(FGrid->Core()) && FColumn < 0 ? S.Left : columnIndex();
    return R >= S.Top && R <= S.Bottom && C >= S.Left && C <= S.Right;
}

QList<QAccessibleInterface*> TGridCellAccessible::columnHeaderCells() const
{
    // A header cell is its own column header: the bridge looks a column's header up through
    // the table's first cell of that column. A row of a row-mode grid has no column of its own.
    if (!isValid() || FGrid->FixedRows() == 0 || (GridRowMode(FGrid->Core()) && FColumn < 0))
        return {};
    // cellAt belongs to the table class, not to QAccessibleInterface, hence the cast; a grid
    // without such an interface gives no header.
    auto* T = dynamic_cast<TGridAccessible*>(table());
    if (QAccessibleInterface* H = T ? T->cellAt(0, columnIndex()) : nullptr)
        return {H};
    return {};
}

QList<QAccessibleInterface*> TGridCellAccessible::rowHeaderCells() const
{
    // Unlike column headers, a cell in a fixed column gets no header, not even itself. With
    // several fixed columns, column 0 supplies the header.
    if (!isValid() || FGrid->FixedCols() == 0 || columnIndex() < FGrid->FixedCols()
        || (GridRowMode(FGrid->Core()) && FColumn < 0))
        return {};
    auto* T = dynamic_cast<TGridAccessible*>(table());
    if (QAccessibleInterface* H = T ? T->cellAt(rowIndex(), 0) : nullptr)
        return {H};
    return {};
}
