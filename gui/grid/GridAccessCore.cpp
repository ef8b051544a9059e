/*
 * Answers a screen reader's questions from the grid's state and keeps no results of its own.
 * TGridAccCore holds references to the grid, the window facts and the owner's handlers, so all
 * three must outlive it. A question about an element names a child id: CheckChild refuses bad ids,
 * Cell turns a good one into column and row, and for texts, roles and states an owner's handler
 * may then change the answer. Focus, selection, hit tests and navigation go the other way through
 * CellToChildId. Row selection decides whether an id means a row or a cell, so ids lose their
 * meaning when that option or the column count changes.
 */
#include "gui/grid/GridAccessCore.h"

#include <QCoreApplication>

using namespace ixoacc;

namespace {

// Functions rather than constants, so that the text is looked up with the translator installed at
// the time of the call.
QString SGrid() { return QCoreApplication::translate("Grids", "Grid"); }
QString SCell() { return QCoreApplication::translate("Grids", "Cell"); }
QString SRow() { return QCoreApplication::translate("Grids", "Row"); }

} // namespace

bool GridRowMode(const TGridCore& Grid) { return Grid.HasOption(goRowSelect); }

// Ids start at 1 because 0 is the grid itself, which is also the answer for a negative column or
// row. With 5 columns, column 2 in row 3 is 3 x 5 + 2 + 1 = 18; in row mode it is 4.
int CellToChildId(const TGridCore& Grid, int ACol, int ARow)
{
    if (ACol < 0 || ARow < 0)
        return CHILDID_SELF;
    if (GridRowMode(Grid))
        return ARow + 1;
    return ARow * Grid.ColCount() + ACol + 1;
}

// The inverse of CellToChildId: with 5 columns, 18 gives 17 % 5 = column 2 and 17 / 5 = row 3. It
// checks no range. In cell mode an id other than 0 needs at least one column, or the division
// fails; CheckChild ensures this, since a grid without columns has no children.
void ChildIdToCell(const TGridCore& Grid, int ChildId, int& ACol, int& ARow)
{
    if (ChildId == CHILDID_SELF) {
        ACol = -1;
        ARow = -1;
    } else if (GridRowMode(Grid)) {
        ARow = ChildId - 1;
    } else {
        ACol = (ChildId - 1) % Grid.ColCount();
        ARow = (ChildId - 1) / Grid.ColCount();
    }
}

// This is also the highest valid id. Fixed rows and columns are counted, so headings have ids too.
int GridChildCount(const TGridCore& Grid)
{
    return GridRowMode(Grid) ? Grid.RowCount() : Grid.ColCount() * Grid.RowCount();
}

// Both ends are included: a grid of 4 columns and 3 rows accepts 0 to 12 in cell mode and 0 to 3
// in row mode.
bool TGridAccCore::CheckChild(const TAccVariant& varChild) const
{
    return varChild.vt == VT_I4 && E.HasWindow && varChild.lVal >= 0
           && varChild.lVal <= GridChildCount(G);
}

// Row mode leaves the column to the caller: every member works on column 0 there.
void TGridAccCore::Cell(int ChildId, int& ACol, int& ARow) const
{
    // Of these zeros only the column in row mode survives; for the grid itself both values come
    // back as -1.
    ACol = 0;
    ARow = 0;
    ChildIdToCell(G, ChildId, ACol, ARow);
}

HRESULT TGridAccCore::get_accChildCount(int& Count) const
{
    if (!E.HasWindow) {
        Count = 0;
        return E_INVALIDARG;
    }
    Count = GridChildCount(G);
    return S_OK;
}

HRESULT TGridAccCore::get_accChild(const TAccVariant& varChild) const
{
    // The same range as in CheckChild, but the window is not asked for.
    if (varChild.vt != VT_I4 || varChild.lVal < 0 || varChild.lVal > GridChildCount(G))
        return E_INVALIDARG;
    return S_FALSE; // children are simple elements, never objects of their own
}

// S_FALSE with an empty text means that the element exists but has no name here. The string grid's
// version relies on the difference from E_INVALIDARG.
HRESULT TGridAccCore::get_accName(const TAccVariant& varChild, QString& Name) const
{
    Name.clear();
    if (!CheckChild(varChild))
        return E_INVALIDARG;
    return S_FALSE;
}

HRESULT TGridAccCore::get_accValue(const TAccVariant& varChild, QString& Value) const
{
    Value.clear();
    if (!CheckChild(varChild))
        return E_INVALIDARG;
    return S_FALSE;
}

HRESULT TGridAccCore::get_accDescription(const TAccVariant& varChild, QString& Description) const
{
    Description.clear();
    if (!CheckChild(varChild))
        return E_INVALIDARG;
    int ACol, ARow;
    Cell(varChild.lVal, ACol, ARow);
    if (varChild.lVal == CHILDID_SELF)
        Description = SGrid();
    else
        Description = GridRowMode(G) ? SRow() : SCell();
    // Runs for the grid itself as well, with column and row -1, so a handler must not use them as
    // indexes unchecked.
    if (Hd.OnGetAccDescr)
        Hd.OnGetAccDescr(Hd.Sender, ACol, ARow, Description);
    return S_OK;
}

HRESULT TGridAccCore::get_accRole(const TAccVariant& varChild, TAccVariant& Role) const
{
    Role = TAccVariant::Empty();
    if (!CheckChild(varChild))
        return E_INVALIDARG;
    if (varChild.lVal == CHILDID_SELF) {
        Role = TAccVariant::I4(ROLE_SYSTEM_TABLE);
        return S_OK;
    }
    int ACol, ARow;
    Cell(varChild.lVal, ACol, ARow);
    int R;
    // Rows are tested first, so the corner cell where fixed rows and columns meet is a column
    // header.
    if (ARow < G.FixedRows())
        R = ROLE_SYSTEM_COLUMNHEADER;
    else if (ACol < G.FixedCols())
        R = ROLE_SYSTEM_ROWHEADER;
    else
        R = ROLE_SYSTEM_CELL;
    if (Hd.OnGetAccRole)
        Hd.OnGetAccRole(Hd.Sender, ACol, ARow, R);
    Role = TAccVariant::I4(R);
    return S_OK;
}

HRESULT TGridAccCore::get_accState(const TAccVariant& varChild, TAccVariant& State) const
{
    State = TAccVariant::Empty();
    if (!CheckChild(varChild))
        return E_INVALIDARG;
    int S = E.Focused ? STATE_SYSTEM_FOCUSED : 0;
    if (varChild.lVal == CHILDID_SELF) {
        State = TAccVariant::I4(S);
        return S_OK;
    }
    int ACol, ARow;
    Cell(varChild.lVal, ACol, ARow);
    if (E.Focused)
        S |= STATE_SYSTEM_SELECTED;
    // With TopRow 5 and 10 visible rows, rows 5 to 14 are on screen and row 15 is not.
    bool Off = ARow < G.TopRow() || ARow >= G.TopRow() + G.VisibleRowCount();
    // A row-mode child spans the columns, so sideways scrolling does not put it off screen.
    if (!GridRowMode(G))
        Off = Off || ACol < G.LeftCol() || ACol >= G.LeftCol() + G.VisibleColCount();
    if (Off)
        S |= STATE_SYSTEM_OFFSCREEN;
    if (!G.HasOption(goEditing))
        S |= STATE_SYSTEM_READONLY;
    // The handler gets the finished bits and may set or clear any of them; what it leaves is the
    // answer. The grid's own state has already been returned above, without a handler call.
    if (Hd.OnGetAccState)
        Hd.OnGetAccState(Hd.Sender, ACol, ARow, S);
    State = TAccVariant::I4(S);
    return S_OK;
}

HRESULT TGridAccCore::get_accHelp(const TAccVariant&, QString& Help) const
{
    Help.clear();
    return DISP_E_MEMBERNOTFOUND;
}

HRESULT TGridAccCore::get_accHelpTopic(const TAccVariant& varChild, int& Topic) const
{
    Topic = 0;
    if (varChild.vt == VT_I4 && varChild.lVal == CHILDID_SELF) {
        Topic = E.HelpContext;
        return S_OK;
    }
    return S_FALSE;
}

HRESULT TGridAccCore::get_accKeyboardShortcut(const TAccVariant&, QString& Shortcut) const
{
    Shortcut.clear();
    return DISP_E_MEMBERNOTFOUND;
}

// A grid without the focus is not an error: the result is S_OK with an empty variant.
HRESULT TGridAccCore::get_accFocus(TAccVariant& Child) const
{
    Child = TAccVariant::Empty();
    if (E.HasWindow && E.Focused)
        Child = TAccVariant::I4(CellToChildId(G, G.Col(), G.Row()));
    return S_OK;
}

HRESULT TGridAccCore::get_accSelection(TAccVariant& Children) const
{
    Children = TAccVariant::Empty();
    if (!E.HasWindow)
        return E_INVALIDARG;
    // The current cell, or its row in row mode, is reported whether or not the grid has the focus.
    Children = TAccVariant::I4(CellToChildId(G, G.Col(), G.Row()));
    return S_OK;
}

HRESULT TGridAccCore::get_accDefaultAction(const TAccVariant&, QString& Action) const
{
    Action.clear();
    return DISP_E_MEMBERNOTFOUND;
}

HRESULT TGridAccCore::accSelect(int, const TAccVariant&) const { return DISP_E_MEMBERNOTFOUND; }

HRESULT TGridAccCore::accDoDefaultAction(const TAccVariant&) const
{
    return DISP_E_MEMBERNOTFOUND;
}

HRESULT TGridAccCore::accLocation(int& Left, int& Top, int& Width, int& Height,
                                  const TAccVariant& varChild) const
{
    if (!CheckChild(varChild))
        return E_INVALIDARG;
    QRect R;
    if (varChild.lVal == CHILDID_SELF) {
        R = QRect(0, 0, G.ClientWidth(), G.ClientHeight());
    } else {
        int ACol, ARow;
        Cell(varChild.lVal, ACol, ARow);
        if (GridRowMode(G)) {
            // Cell gives column 0 in row mode, which may be scrolled away, so the row's position
            // is taken from the first scrolled column in view.
            R = G.CellRect(G.LeftCol(), ARow);
            if (!R.isEmpty())
                R.setWidth(G.ClientWidth());
        } else {
            R = G.CellRect(ACol, ARow);
        }
    }
    // An element without a visible area still succeeds, with zero size. The zeros are set outright
    // because an empty QRect can have a negative width or height.
    if (R.isEmpty()) {
        Left = E.ClientOrigin.x() + R.left();
        Top = E.ClientOrigin.y() + R.top();
        Width = 0;
        Height = 0;
        return S_OK;
    }
    Left = E.ClientOrigin.x() + R.left();
    Top = E.ClientOrigin.y() + R.top();
    Width = R.width();
    Height = R.height();
    return S_OK;
}

HRESULT TGridAccCore::accHitTest(int XLeft, int YTop, TAccVariant& Child) const
{
    Child = TAccVariant::Empty();
    if (!E.HasWindow)
        return DISP_E_MEMBERNOTFOUND;
    // From screen to client coordinates: with the origin at 100, 200 the point 130, 250 becomes
    // 30, 50. A point at exactly the client width or height is already outside.
    const int X = XLeft - E.ClientOrigin.x();
    const int Y = YTop - E.ClientOrigin.y();
    if (X < 0 || Y < 0 || X >= G.ClientWidth() || Y >= G.ClientHeight())
        return S_FALSE;
    const TGridCoord C = G.MouseCoord(X, Y);
    // Inside the client area but on no cell, the hit belongs to the grid itself.
    if (C.X < 0 || C.Y < 0)
        Child = TAccVariant::I4(CHILDID_SELF);
    else
        Child = TAccVariant::I4(CellToChildId(G, C.X, C.Y));
    return S_OK;
}

// The answer for a found target is the child id of the element in the given direction; the
// current cell does not move. A target that names the start element again (a sideways step
// between the rows of a row-mode grid) counts as no element.
HRESULT TGridAccCore::accNavigate(int NavDir, const TAccVariant& varStart, TAccVariant& EndUpAt) const
{
    EndUpAt = TAccVariant::Empty();
    if (!CheckChild(varStart))
        return E_INVALIDARG;
    int ACol, ARow;
    // From the grid only the first and last child can be reached, and the first is the first cell
    // that is not fixed. With 5 columns, 4 rows and one fixed row and column these are ids 7 and
    // 20.
    if (varStart.lVal == CHILDID_SELF) {
        if (NavDir == NAVDIR_FIRSTCHILD) {
            ACol = G.FixedCols();
            ARow = G.FixedRows();
        } else if (NavDir == NAVDIR_LASTCHILD) {
            ACol = G.ColCount() - 1;
            ARow = G.RowCount() - 1;
        } else {
            return E_INVALIDARG;
        }
        EndUpAt = TAccVariant::I4(CellToChildId(G, ACol, ARow));
        return S_OK;
    }
    Cell(varStart.lVal, ACol, ARow);
    const int Last = G.ColCount() - 1;
    const int LastRow = G.RowCount() - 1;
    switch (NavDir) {
    case NAVDIR_UP:
        // At an edge the answer is S_OK with EndUpAt still empty. The limit is the fixed part, so
        // moving up from the data never enters the headings.
        if (ARow <= G.FixedRows())
            return S_OK;
        --ARow;
        break;
    case NAVDIR_DOWN:
        if (ARow >= LastRow)
            return S_OK;
        ++ARow;
        break;
    case NAVDIR_LEFT:
        if (ACol <= G.FixedCols())
            return S_OK;
        --ACol;
        break;
    case NAVDIR_RIGHT:
        if (ACol >= Last)
            return S_OK;
        ++ACol;
        break;
    case NAVDIR_NEXT:
        if (ACol >= Last && ARow >= LastRow)
            return S_OK;
        // Past the last column it goes on in the next row, skipping the fixed columns: with 5
        // columns, one of them fixed, id 10 (column 4, row 1) leads to id 12 (column 1, row 2).
        if (ACol >= Last) {
            ACol = G.FixedCols();
            ++ARow;
        } else {
            ++ACol;
        }
        break;
    case NAVDIR_PREVIOUS:
        if (ACol <= G.FixedCols() && ARow <= G.FixedRows())
            return S_OK;
        // The mirror of the step above: id 12 leads back to id 10.
        if (ACol <= G.FixedCols()) {
            ACol = Last;
            --ARow;
        } else {
            --ACol;
        }
        break;
    default:
        // Any other direction from a child, including first and last child, gives the start
        // element back.
        EndUpAt = varStart;
        return S_OK;
    }
    const int Target = CellToChildId(G, ACol, ARow);
    if (Target != varStart.lVal)
        EndUpAt = TAccVariant::I4(Target);
    return S_OK;
}

HRESULT TGridAccCore::StringGrid_get_accName(const TAccVariant& varChild, QString& Name) const
{
    // Called for its check and for clearing Name. Its S_FALSE is the normal outcome here, so only
    // E_INVALIDARG ends the method.
    const HRESULT Inherited = get_accName(varChild, Name);
    if (Inherited == E_INVALIDARG)
        return Inherited;
    if (varChild.lVal == CHILDID_SELF || GridRowMode(G))
        return S_FALSE;
    int ACol, ARow;
    Cell(varChild.lVal, ACol, ARow);
    // The heading is the text in row 0 of the column. Without fixed rows that is ordinary data, so
    // the name stays empty unless the handler supplies one.
    if (G.FixedRows() > 0)
        Name = G.Cells(ACol, 0);
    if (Hd.OnGetAccName)
        Hd.OnGetAccName(Hd.Sender, ACol, ARow, Name);
    // Judged after the handler, which can both supply a missing name and blank an existing one.
    return Name.isEmpty() ? S_FALSE : S_OK;
}

HRESULT TGridAccCore::StringGrid_get_accValue(const TAccVariant& varChild, QString& Value) const
{
    const HRESULT Inherited = get_accValue(varChild, Value);
    if (Inherited == E_INVALIDARG)
        return Inherited;
    if (varChild.lVal == CHILDID_SELF)
        return S_FALSE;
    int ACol, ARow;
    Cell(varChild.lVal, ACol, ARow);
    if (GridRowMode(G)) {
        // A row that never held a cell has no items; one that did lists every column.
        if (!G.RowData(ARow).empty())
            Value = G.RowTexts(ARow).join(QStringLiteral(", "));
    } else {
        Value = G.Cells(ACol, ARow);
    }
    if (Hd.OnGetAccValue)
        Hd.OnGetAccValue(Hd.Sender, ACol, ARow, Value);
    // Unlike the name, an empty value still gives S_OK.
    return S_OK;
}

QString TGridAccCore::CellText(int ACol, int ARow, const TGetAccValueEvent& Header) const
{
    // Takes a column and row directly, not an id, so CheckChild does not cover it and the range is
    // tested here.
    if (!E.HasWindow || ACol < 0 || ACol >= G.ColCount() || ARow < 0 || ARow >= G.RowCount())
        return QString();
    QString Text = G.Cells(ACol, ARow);
    if (ARow < G.FixedRows()) {
        if (Hd.OnGetAccName)
            Hd.OnGetAccName(Hd.Sender, ACol, ARow, Text);
        // The last resort: asked only if both the cell and the name handler left the heading
        // empty.
        if (Text.isEmpty() && Header)
            Header(Hd.Sender, ACol, ARow, Text);
    } else if (Hd.OnGetAccValue) {
        Hd.OnGetAccValue(Hd.Sender, ACol, ARow, Text);
    }
    return Text;
}
