/*
 * Joins a widget-free grid model, FCore, to a Qt scroll area: Qt events become calls on the core,
 * and the core answers through the Host... callbacks, which repaint, move the in-place editor, set
 * the scroll bars and tell screen readers. The virtual methods behind those callbacks do little in
 * TCustomGrid; TCustomDrawGrid turns them into owner events and TStringGrid adds the cell texts.
 * Between SetUpdating(true) and SetUpdating(false), repaints and scroll bar changes are only noted
 * and accessibility events dropped, and the end of the update catches up. FSyncingScroll keeps the
 * grid's own scroll bar changes from coming back as user scrolling. Accessibility queries each
 * build a short-lived TGridAccCore over the same core.
 */
#include "gui/grid/Grids.h"

#include "gui/grid/GridAccessCore.h"
#include "gui/grid/GridAccessible.h"

#include <QAccessible>
#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionFocusRect>

#include <algorithm>
#include <mutex>

using namespace ixoacc;

namespace {
// The observer lives in a function-local static, so it exists by the first call, whatever the
// order of static initialisation elsewhere. The returned reference is the storage itself, which
// the setter assigns to.
TGridAccEventObserver& AccEventObserver()
{
    static TGridAccEventObserver O;
    return O;
}
} // namespace

// There is one observer for all grids, and a new one replaces the old. An empty one switches
// observing off, as NotifyWinEvent tests it before the call.
void SetGridAccEventObserver(TGridAccEventObserver Observer) { AccEventObserver() = std::move(Observer); }

QAccessibleInterface* GridAccessibleFactory(const QString&, QObject* Object)
{
    // Returning null for an object that is no grid lets Qt go on to its other accessibility
    // factories.
    auto* Grid = qobject_cast<TCustomGrid*>(Object);
    if (!Grid)
        return nullptr;
    // Qt asks for the interface of every widget it shows; the grid counts a client as listening
    // only once the interface is used (TGridAccessible::Asked).
    return new TGridAccessible(Grid);
}

// ---- in-place editor ----------------------------------------------------------------------

TInplaceEdit::TInplaceEdit(TCustomGrid* Grid) : QLineEdit(Grid->viewport()), FGrid(Grid)
{
    setFrame(false);
    hide();
    // textEdited fires for the user's typing but not for setText, so loading a cell's text into
    // the editor does not write it back to the core. Code that calls setText and means the core to
    // know must call SetEditText itself.
    connect(this, &QLineEdit::textEdited, this,
            [this](const QString& Text) { FGrid->Core().SetEditText(Text); });
}

void TInplaceEdit::keyPressEvent(QKeyEvent* Event)
{
    switch (Event->key()) {
    case Qt::Key_Escape:
        // Escape puts back the text saved when the editor was shown. The core has followed each
        // keystroke, so it needs the old text too, and before the editor is hidden.
        setText(FOriginal);
        FGrid->Core().SetEditText(FOriginal);
        FGrid->Core().HideEditor(false);
        FGrid->setFocus();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // With goAlwaysShowEditor the key is swallowed and the editor stays open; otherwise the
        // edit ends and the keyboard goes back to the grid.
        if (!FGrid->Core().HasOption(goAlwaysShowEditor)) {
            FGrid->Core().HideEditor(true);
            FGrid->setFocus();
        }
        return;
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        // Moving to another cell ends the edit there; the grid moves the current cell.
        FGrid->keyPressEvent(Event);
        return;
    default:
        QLineEdit::keyPressEvent(Event);
    }
}

void TInplaceEdit::focusOutEvent(QFocusEvent* Event)
{
    QLineEdit::focusOutEvent(Event);
    // The edit goes on while a popup such as the context menu has the focus, and when the focus
    // went to the grid itself. The visibility test leaves out an editor that is already hidden and
    // so has no edit to end.
    if (Event->reason() != Qt::PopupFocusReason && !FGrid->hasFocus() && isVisible())
        FGrid->Core().HideEditor(true);
}

// ---- the grid -----------------------------------------------------------------------------

TCustomGrid::TCustomGrid(QWidget* Parent) : QAbstractScrollArea(Parent), FCore(this)
{
    // The factory list belongs to the whole process, so the first grid installs the factory and
    // later grids must not add it again.
    static std::once_flag Once;
    std::call_once(Once, [] { QAccessible::installFactory(GridAccessibleFactory); });
    FAccHandlers.Sender = this;
    setFocusPolicy(Qt::StrongFocus);
    // A focus request on the viewport lands on the grid itself, so hasFocus() is the one test the
    // painting and event code needs.
    viewport()->setFocusProxy(this);
    // Without tracking, moves with no button down would not arrive, and the sizing cursor could
    // not appear over a column or row border.
    viewport()->setMouseTracking(true);
    // The bars count columns and rows, not pixels, so a single step is one column or one row.
    horizontalScrollBar()->setSingleStep(1);
    verticalScrollBar()->setSingleStep(1);
    FInplaceEdit = new TInplaceEdit(this);
    UpdateScrollBars();
}

TCustomGrid::~TCustomGrid()
{
    // The editor goes first, then the accessible object is let go; Qt frees the interface
    // itself when the widget is destroyed.
    delete FInplaceEdit;
    // UpdateEditor tests this pointer, so a late call during the rest of the teardown returns
    // instead of touching a deleted editor.
    FInplaceEdit = nullptr;
    FAccessibleItem = nullptr;
}

// Reads the flag only. Asking for winId() instead would create the native window as a side effect.
bool TCustomGrid::HasWindow() const { return testAttribute(Qt::WA_WState_Created); }

// PaintCell uses the gradient, for fixed cells only, when both the start and the end colour are
// valid. One valid colour alone leaves the plain button colour.
void TCustomGrid::SetGradientStartColor(const QColor& Value)
{
    FGradientStartColor = Value;
    InvalidateGrid();
}

void TCustomGrid::SetCtl3D(bool Value)
{
    if (Value == FCtl3D)
        return;
    FCtl3D = Value;
    InvalidateGrid();
}

void TCustomGrid::SetDrawingStyle(TGridDrawingStyle Value)
{
    if (Value == FDrawingStyle)
        return;
    FDrawingStyle = Value;
    InvalidateGrid();
}

void TCustomGrid::SetGradientEndColor(const QColor& Value)
{
    FGradientEndColor = Value;
    InvalidateGrid();
}

void TCustomGrid::SetUpdating(bool Value)
{
    // The flag must change before the steps below: NotifyWinEvent drops its event and
    // UpdateScrollBars only marks the bars stale for as long as it is true.
    FUpdating = Value;
    // Row and column counts changed inside the update reach screen readers at its end.
    if (!Value && FAccessibleItem && FAccCounts != TGridCoord{ColCount(), RowCount()})
        NotifyWinEvent(EVENT_OBJECT_REORDER, CellToChildId(Col(), Row()));
    if (!Value && FScrollBarsStale)
        UpdateScrollBars();
    // The rectangles asked for during the update were not kept, so the whole viewport is
    // repainted, once.
    if (!Value && FDeferredPaint) {
        FDeferredPaint = false;
        viewport()->update();
    }
}

// ---- invalidation -------------------------------------------------------------------------

void TCustomGrid::InvalidateRect(const TGridRect& ARect)
{
    // Only the fact that something changed is kept, not the rectangle; SetUpdating(false) pays it
    // back with a full repaint.
    if (FUpdating) {
        FDeferredPaint = true;
        return;
    }
    // The box is widened to the right and downwards by the grid line width before the update, so
    // the lines beside the cells are redrawn with them. An empty box asks for no repaint.
    const QRect R = FCore.BoxRect(ARect.Left, ARect.Top, ARect.Right, ARect.Bottom);
    if (!R.isEmpty())
        viewport()->update(R.adjusted(0, 0, FCore.GridLineWidth(), FCore.GridLineWidth()));
}

void TCustomGrid::InvalidateCell(int ACol, int ARow) { InvalidateRect(TGridRect{ACol, ARow, ACol, ARow}); }

void TCustomGrid::InvalidateRow(int ARow)
{
    InvalidateRect(TGridRect{0, ARow, FCore.ColCount() - 1, ARow});
}

void TCustomGrid::InvalidateCol(int ACol)
{
    InvalidateRect(TGridRect{ACol, 0, ACol, FCore.RowCount() - 1});
}

void TCustomGrid::InvalidateGrid()
{
    if (FUpdating) {
        FDeferredPaint = true;
        return;
    }
    viewport()->update();
}

// ---- host callbacks -----------------------------------------------------------------------

bool TCustomGrid::HostSelectCell(int ACol, int ARow) { return SelectCell(ACol, ARow); }

void TCustomGrid::HostCurrentMoved()
{
    UpdateEditor();
    NotifyWinEvent(EVENT_OBJECT_FOCUS, CellToChildId(Col(), Row()));
}

void TCustomGrid::HostSelectionMoved(const TGridRect& OldSel)
{
    const TGridRect NewSel = Selection();
    // Both the old and the new area need a repaint, one to lose the highlight and one to gain it.
    // With goRowSelect PaintCell highlights whole rows, whatever columns the selection names, so
    // the rectangles are stretched over all columns.
    if (FCore.HasOption(goRowSelect)) {
        InvalidateRect(TGridRect{0, OldSel.Top, FCore.ColCount() - 1, OldSel.Bottom});
        InvalidateRect(TGridRect{0, NewSel.Top, FCore.ColCount() - 1, NewSel.Bottom});
    } else {
        InvalidateRect(OldSel);
        InvalidateRect(NewSel);
    }
}

void TCustomGrid::HostTopLeftMoved(const TGridCoord&)
{
    // Setting the bars here does not loop back into a scroll: UpdateScrollBars raises
    // FSyncingScroll, and scrollContentsBy returns at once while it is set.
    UpdateScrollBars();
    UpdateEditor();
    InvalidateGrid();
    TopLeftChanged();
    NotifyWinEvent(EVENT_OBJECT_LOCATIONCHANGE, CellToChildId(Col(), Row()));
}

void TCustomGrid::HostSizeChanged(int OldColCount, int OldRowCount)
{
    // The hook for descendants runs first, so the scroll bars and the screen reader event come
    // after whatever it changes. Within an update the event is lost, and SetUpdating sends one at
    // the end if the counts differ from those last announced.
    SizeChanged(OldColCount, OldRowCount);
    UpdateScrollBars();
    NotifyWinEvent(EVENT_OBJECT_REORDER, CellToChildId(Col(), Row()));
}

void TCustomGrid::HostColumnMoved(int FromIndex, int ToIndex) { ColumnMoved(FromIndex, ToIndex); }
void TCustomGrid::HostRowMoved(int FromIndex, int ToIndex) { RowMoved(FromIndex, ToIndex); }

void TCustomGrid::HostExtentsChanged()
{
    UpdateScrollBars();
    UpdateEditor();
}

void TCustomGrid::HostInvalidateCell(int ACol, int ARow)
{
    // In row selection the current row is highlighted as one, so a change in one of its cells
    // repaints the whole row.
    if (FCore.HasOption(goRowSelect) && ARow == Row())
        InvalidateRow(ARow);
    else
        InvalidateCell(ACol, ARow);
}

void TCustomGrid::HostInvalidateGrid() { InvalidateGrid(); }
QString TCustomGrid::HostGetEditText(int ACol, int ARow) { return GetEditText(ACol, ARow); }
void TCustomGrid::HostSetEditText(int ACol, int ARow, const QString& Value)
{
    SetEditText(ACol, ARow, Value);
}

void TCustomGrid::HostEditorShown()
{
    // Saved for Escape, which writes this text back over everything typed since.
    FInplaceEdit->FOriginal = FCore.EditText();
    FInplaceEdit->setText(FCore.EditText());
    UpdateEditor();
    // UpdateEditor may have left the editor hidden, because the cell is out of view or the grid
    // itself is not shown. Only a visible editor gets the selection and the focus. The focus moves
    // only if the grid had it, so that opening an editor does not pull the keyboard from another
    // control; goAlwaysShowEditor is the exception.
    if (FInplaceEdit->isVisible()) {
        FInplaceEdit->selectAll();
        if (hasFocus() || FCore.HasOption(goAlwaysShowEditor))
            FInplaceEdit->setFocus();
    }
}

void TCustomGrid::HostEditorHidden()
{
    // This has to be read before hide(), because a hidden widget loses the focus and the grid
    // would then not take it back.
    const bool HadFocus = FInplaceEdit->hasFocus();
    FInplaceEdit->hide();
    if (HadFocus)
        setFocus();
    InvalidateGrid();
}

void TCustomGrid::UpdateEditor()
{
    if (!FInplaceEdit)
        return;
    // A negative column or row means that no cell is being edited.
    if (FCore.InplaceCol() < 0 || FCore.InplaceRow() < 0) {
        FInplaceEdit->hide();
        return;
    }
    const QRect R = FCore.CellRect(FCore.InplaceCol(), FCore.InplaceRow());
    // An edited cell without a visible rectangle hides the editor but leaves the core's edit state
    // alone. Scrolling calls this method again, so the editor comes back with its text when the
    // cell does.
    if (R.isEmpty()) {
        FInplaceEdit->hide();
        return;
    }
    FInplaceEdit->setGeometry(R);
    FInplaceEdit->show();
}

// ---- virtual behaviour --------------------------------------------------------------------

bool TCustomGrid::SelectCell(int, int) { return true; }
void TCustomGrid::DrawCell(int, int, const QRect&, TGridDrawState) {}
void TCustomGrid::TopLeftChanged() {}
void TCustomGrid::ColumnMoved(int, int) {}
void TCustomGrid::RowMoved(int, int) {}
QString TCustomGrid::GetEditText(int, int) { return QString(); }
void TCustomGrid::SetEditText(int, int, const QString&) {}
void TCustomGrid::SizeChanged(int, int) {}

// ---- accessibility ------------------------------------------------------------------------

TGridAccEnv TCustomGrid::AccEnv() const
{
    // A snapshot taken for one query; it goes out of date as soon as the focus or the window
    // position changes, so it should not be kept.
    TGridAccEnv E;
    E.HasWindow = HasWindow();
    E.Focused = hasFocus();
    E.ClientOrigin = viewport()->mapToGlobal(QPoint(0, 0));
    E.HelpContext = FHelpContext;
    return E;
}

const TGridAccHandlers& TCustomGrid::AccHandlers()
{
    // The handlers are copied on every query, so one that the owner assigns or clears later counts
    // from the next query on. The result refers to a member that the next call overwrites. Sender
    // was set once in the constructor.
    FAccHandlers.OnGetAccRole = OnGetAccRole;
    FAccHandlers.OnGetAccState = OnGetAccState;
    FAccHandlers.OnGetAccDescr = OnGetAccDescr;
    return FAccHandlers;
}

void TCustomGrid::NotifyWinEvent(int Event, int ChildId)
{
    // With no accessible object there is nobody to tell. During an update the event is dropped,
    // not queued; SetUpdating makes up only for changed row and column counts.
    if (!HasWindow() || FUpdating || !FAccessibleItem)
        return;
    // A hidden grid (a window kept hidden and refreshed by a timer) has no focus to report.
    if (Event == EVENT_OBJECT_FOCUS && !isVisible())
        return;
    // The observer is called before the keyboard focus test further down, so it also sees focus
    // events of a visible but unfocused grid, which are not passed on to Qt.
    if (AccEventObserver())
        AccEventObserver()(this, Event, ChildId);
    // Child ids start at 1 and Qt's child indices at 0; -1 stands for the grid as a whole. Id 5
    // becomes index 4, and id 0 becomes -1.
    const int Child = ChildId > 0 ? ChildId - 1 : -1;
    switch (Event) {
    case EVENT_OBJECT_REORDER:
        AnnounceReorder(Child);
        break;
    case EVENT_TOGGLE_STATE: {
        QAccessible::State Changed;
        // The state in this event names what changed, not the new value; the client asks for the
        // value afterwards.
        Changed.checked = true;
        QAccessibleStateChangeEvent E(FAccessibleItem, Changed);
        E.setChild(Child);
        QAccessible::updateAccessibility(&E);
        break;
    }
    default: {
        // A screen reader takes a focus event as where the keys go: a grid without the keyboard
        // focus (a list refreshed behind a dialog) moves its cursor silently; the focus that
        // comes to it later reads the current cell.
        if (Event == EVENT_OBJECT_FOCUS && !hasFocus())
            break;
        // The number is cast straight to QAccessible::Event, so an event constant that reaches
        // this branch must have the value Qt gives the same event.
        QAccessibleEvent E(FAccessibleItem, QAccessible::Event(Event));
        E.setChild(Child);
        QAccessible::updateAccessibility(&E);
        break;
    }
    }
}

void TCustomGrid::AnnounceReorder(int Child)
{
    // Remembered child interfaces are cleared before any event goes out, since a client may ask
    // for cells while it handles one. If the accessible object is of another class, only the plain
    // reorder event is sent and FAccCounts stays as it was.
    auto* G = dynamic_cast<TGridAccessible*>(FAccessibleItem);
    if (G)
        G->ClearChildren();
    QAccessibleEvent Reorder(FAccessibleItem, QAccessible::ObjectReorder);
    Reorder.setChild(Child);
    QAccessible::updateAccessibility(&Reorder);
    if (!G)
        return;
    // The platform bridge drops the reorder event: a table model change and, per row added, a
    // created child tell a screen reader what it has to read again.
    const TGridCoord Old = FAccCounts;
    // The counts become the new reference before the remaining events are sent. SetUpdating
    // compares against them, so the same change is not announced twice.
    FAccCounts = TGridCoord{ColCount(), RowCount()};
    const bool RowMode = GridRowMode(FCore);
    // In row mode the old side counts as a single column, so that it can be compared with what
    // columnCount() reports, and a change in the grid's real columns is not taken for added or
    // removed ones.
    const int OldCols = RowMode ? 1 : Old.X;
    const int NewCols = G->columnCount();
    using Change = QAccessibleTableModelChangeEvent;
    // Only the counts are compared, so a change is described at the end of the table. From 4
    // columns and 10 rows to 4 and 13, rows 10 to 12 are inserted; the way back removes rows 10 to
    // 12. When both counts changed, or neither did, it stays a reset and the client reads
    // everything anew.
    Change::ModelChangeType Type = Change::ModelReset;
    if (OldCols == NewCols && Old.Y < FAccCounts.Y)
        Type = Change::RowsInserted;
    else if (OldCols == NewCols && Old.Y > FAccCounts.Y)
        Type = Change::RowsRemoved;
    else if (Old.Y == FAccCounts.Y && OldCols < NewCols)
        Type = Change::ColumnsInserted;
    else if (Old.Y == FAccCounts.Y && OldCols > NewCols)
        Type = Change::ColumnsRemoved;
    Change E(FAccessibleItem, Type);
    if (Type == Change::RowsInserted) {
        E.setFirstRow(Old.Y);
        E.setLastRow(FAccCounts.Y - 1);
    } else if (Type == Change::RowsRemoved) {
        E.setFirstRow(FAccCounts.Y);
        E.setLastRow(Old.Y - 1);
    } else if (Type == Change::ColumnsInserted) {
        E.setFirstColumn(OldCols);
        E.setLastColumn(NewCols - 1);
    } else if (Type == Change::ColumnsRemoved) {
        E.setFirstColumn(NewCols);
        E.setLastColumn(OldCols - 1);
    }
    QAccessible::updateAccessibility(&E);
    if (Type == Change::RowsInserted)
        for (int R = Old.Y; R < FAccCounts.Y; ++R) {
            QAccessibleEvent Created(FAccessibleItem, QAccessible::ObjectCreated);
            // CellToChildId gives an id starting at 1, and setChild wants an index starting at 0.
            // One event per new row, for its first column, is enough to point at the row.
            Created.setChild(CellToChildId(0, R) - 1);
            QAccessible::updateAccessibility(&Created);
        }
}

// A temporary for one call, with the environment and handlers read at that moment, so answers
// follow the present state of the grid and nothing has to be kept in step.
#define IXO_ACC_CORE TGridAccCore(FCore, AccEnv(), AccHandlers())

HRESULT TCustomGrid::get_accName(const TAccVariant& v, QString& Name) { return IXO_ACC_CORE.get_accName(v, Name); }
// The column header handler is not among those AccHandlers copies, so it goes along as an
// argument.
QString TCustomGrid::AccCellText(int ACol, int ARow) { return IXO_ACC_CORE.CellText(ACol, ARow, OnGetAccColumnHeader); }
HRESULT TCustomGrid::get_accValue(const TAccVariant& v, QString& Value) { return IXO_ACC_CORE.get_accValue(v, Value); }
HRESULT TCustomGrid::get_accDescription(const TAccVariant& v, QString& D) { return IXO_ACC_CORE.get_accDescription(v, D); }
HRESULT TCustomGrid::get_accRole(const TAccVariant& v, TAccVariant& R) { return IXO_ACC_CORE.get_accRole(v, R); }
HRESULT TCustomGrid::get_accState(const TAccVariant& v, TAccVariant& S) { return IXO_ACC_CORE.get_accState(v, S); }
HRESULT TCustomGrid::get_accHelp(const TAccVariant& v, QString& H) { return IXO_ACC_CORE.get_accHelp(v, H); }
HRESULT TCustomGrid::get_accHelpTopic(const TAccVariant& v, int& T) { return IXO_ACC_CORE.get_accHelpTopic(v, T); }
HRESULT TCustomGrid::get_accKeyboardShortcut(const TAccVariant& v, QString& S) { return IXO_ACC_CORE.get_accKeyboardShortcut(v, S); }
HRESULT TCustomGrid::get_accFocus(TAccVariant& C) { return IXO_ACC_CORE.get_accFocus(C); }
HRESULT TCustomGrid::get_accSelection(TAccVariant& C) { return IXO_ACC_CORE.get_accSelection(C); }
HRESULT TCustomGrid::get_accDefaultAction(const TAccVariant& v, QString& A) { return IXO_ACC_CORE.get_accDefaultAction(v, A); }
HRESULT TCustomGrid::accSelect(int Flags, const TAccVariant& v) { return IXO_ACC_CORE.accSelect(Flags, v); }
HRESULT TCustomGrid::accLocation(int& L, int& T, int& W, int& H, const TAccVariant& v) { return IXO_ACC_CORE.accLocation(L, T, W, H, v); }
HRESULT TCustomGrid::accNavigate(int NavDir, const TAccVariant& s, TAccVariant& E) { return IXO_ACC_CORE.accNavigate(NavDir, s, E); }
HRESULT TCustomGrid::accHitTest(int X, int Y, TAccVariant& C) { return IXO_ACC_CORE.accHitTest(X, Y, C); }
HRESULT TCustomGrid::accDoDefaultAction(const TAccVariant& v) { return IXO_ACC_CORE.accDoDefaultAction(v); }
// Clients cannot change names or values through this interface: both setters refuse with the
// standard code for a member that is not there.
HRESULT TCustomGrid::put_accName(const TAccVariant&, const QString&) { return DISP_E_MEMBERNOTFOUND; }
HRESULT TCustomGrid::put_accValue(const TAccVariant&, const QString&) { return DISP_E_MEMBERNOTFOUND; }
HRESULT TCustomGrid::get_accChildCount(int& Count) { return IXO_ACC_CORE.get_accChildCount(Count); }
HRESULT TCustomGrid::get_accChild(const TAccVariant& v) { return IXO_ACC_CORE.get_accChild(v); }

// ---- scrolling ----------------------------------------------------------------------------

void TCustomGrid::SyncClientSize()
{
    // This must be read before SetClientSize overwrites the old size, or the first layout could
    // not be told from a later one.
    const bool FirstLayout = FCore.ClientWidth() <= 0 || FCore.ClientHeight() <= 0;
    FCore.SetClientSize(viewport()->width(), viewport()->height());
    // Moves made before the grid had a size could not scroll; the current cell comes into view
    // once it has one.
    if (FirstLayout && FCore.ClientWidth() > 0 && FCore.ClientHeight() > 0)
        FCore.ClampInView(FCore.Current());
}

void TCustomGrid::UpdateScrollBars()
{
    // Changing a range or value below can lead back here through Qt's signals; the outer call
    // finishes the work.
    if (FSyncingScroll)
        return;
    if (FUpdating) {
        // A bulk change moves the ranges once, at its end.
        FScrollBarsStale = true;
        return;
    }
    FScrollBarsStale = false;
    FSyncingScroll = true;
    const TGridCoord Max = FCore.MaxTopLeft();
    QScrollBar* H = horizontalScrollBar();
    QScrollBar* V = verticalScrollBar();
    // Without goThumbTracking a dragged thumb reports its value only on release, so the grid
    // scrolls once instead of following the drag.
    const bool Tracking = FCore.HasOption(goThumbTracking);
    H->setTracking(Tracking);
    V->setTracking(Tracking);
    // The range runs over the indices of the first scrollable column, starting after the fixed
    // ones. The max() keeps it from turning round: with 1 fixed column and a Max.X of 0 it is 1 to
    // 1, so there is nothing to scroll.
    H->setRange(FCore.FixedCols(), std::max(FCore.FixedCols(), Max.X));
    V->setRange(FCore.FixedRows(), std::max(FCore.FixedRows(), Max.Y));
    // A cell larger than the view can leave no fully visible column or row; a page step of at
    // least 1 keeps paging moving.
    H->setPageStep(std::max(1, FCore.VisibleColCount()));
    V->setPageStep(std::max(1, FCore.VisibleRowCount()));
    // The values come after the ranges, because a scroll bar cuts a value down to the range it has
    // at that moment.
    H->setValue(FCore.LeftCol());
    V->setValue(FCore.TopRow());
    FSyncingScroll = false;
}

// The pixel distances are ignored, as the bars hold cell indices: the new corner is read from the
// bars and handed to the core, and nothing is shifted on the screen.
void TCustomGrid::scrollContentsBy(int, int)
{
    if (FSyncingScroll)
        return;
    // The lower bound is the first scrollable index. The inner max() keeps the upper bound from
    // falling below it when fixed cells fill the grid, since std::clamp needs its bounds in order.
    FCore.MoveTopLeft(std::clamp(horizontalScrollBar()->value(), FCore.FixedCols(),
                                 std::max(FCore.FixedCols(), FCore.ColCount() - 1)),
                      std::clamp(verticalScrollBar()->value(), FCore.FixedRows(),
                                 std::max(FCore.FixedRows(), FCore.RowCount() - 1)));
}

void TCustomGrid::resizeEvent(QResizeEvent* Event)
{
    QAbstractScrollArea::resizeEvent(Event);
    // The core must know the new size first: the scroll ranges, the page steps and the editor's
    // rectangle are all asked from it.
    SyncClientSize();
    UpdateScrollBars();
    UpdateEditor();
}

void TCustomGrid::changeEvent(QEvent* Event)
{
    QAbstractScrollArea::changeEvent(Event);
    // A larger font widens the columns whose headers no longer fit.
    if (Event->type() == QEvent::FontChange)
        FitColumnsToHeaders();
}

bool TCustomGrid::viewportEvent(QEvent* Event)
{
    if (Event->type() == QEvent::Resize) {
        const bool R = QAbstractScrollArea::viewportEvent(Event);
        SyncClientSize();
        UpdateScrollBars();
        return R;
    }
    return QAbstractScrollArea::viewportEvent(Event);
}

// ---- painting -----------------------------------------------------------------------------

void TCustomGrid::paintEvent(QPaintEvent* Event)
{
    QPainter P(viewport());
    const QPalette& Pal = palette();
    const TGridAxisInfo Horz = FCore.HorzInfo();
    const TGridAxisInfo Vert = FCore.VertInfo();
    // The area the cells cover is filled with the line colour first, so the gaps between the
    // cells read as grid lines; the rest of the client area is the grid's own colour, the colour
    // behind a control's content (QPalette::Base: white; QPalette::Window is the dialog face, which
    // left a grey block beside the last column).
    P.fillRect(viewport()->rect(), Pal.color(QPalette::Base));
    P.fillRect(QRect(0, 0, Horz.GridBoundary, Vert.GridBoundary), Pal.color(QPalette::Mid));

    // Only the cells the update touches are drawn (a blink marks a few rows among many): the
    // painter is clipped to the update region anyway, so the rest would be drawn for nothing.
    const QRegion& Dirty = Event->region();
    // The bounding box rejects most rows cheaply; the region test after it skips rows in the gaps
    // between separate dirty parts. A span's End is the first pixel after it, while bottom() is
    // the last pixel inside. A row from 20 to 40 covers pixels 20 to 39, so it is skipped when the
    // box starts at 40 or ends at 19.
    const QRect DirtyBounds = Dirty.boundingRect();
    const std::vector<TGridLineSpan> Cols = FCore.VisibleSpans(true);
    const std::vector<TGridLineSpan> Rows = FCore.VisibleSpans(false);
    for (const TGridLineSpan& R : Rows) {
        if (R.End <= DirtyBounds.top() || R.Start > DirtyBounds.bottom()
            || !Dirty.intersects(QRect(DirtyBounds.left(), R.Start, DirtyBounds.width(), R.End - R.Start)))
            continue;
        for (const TGridLineSpan& C : Cols) {
            const QRect CellR(C.Start, R.Start, C.End - C.Start, R.End - R.Start);
            if (Dirty.intersects(CellR))
                PaintCell(P, C.Index, R.Index, CellR);
        }
    }
}

void TCustomGrid::PaintCell(QPainter& P, int ACol, int ARow, const QRect& R)
{
    const bool Fixed = ACol < FCore.FixedCols() || ARow < FCore.FixedRows();
    TGridDrawState State = 0;
    const TGridRect Sel = Selection();
    const bool RowSelect = FCore.HasOption(goRowSelect);
    // With row selection the current cell is the whole current row, so the focus state goes to
    // each of its scrollable cells.
    const bool IsCurrent = RowSelect ? ARow == Row() : (ACol == Col() && ARow == Row());
    if (Fixed) {
        State |= gdFixed;
    } else {
        if (ACol >= Sel.Left && ACol <= Sel.Right && ARow >= Sel.Top && ARow <= Sel.Bottom)
            State |= gdSelected;
        // Row selection marks the scrollable cells of the selected rows even outside the
        // selection's own columns. HostSelectionMoved widens its repaint to match.
        if (RowSelect && ARow >= Sel.Top && ARow <= Sel.Bottom)
            State |= gdSelected | gdRowSelected;
        if (IsCurrent && hasFocus())
            State |= gdFocused;
    }
    // The drawing switch belongs to the descendant. A grid that is no TCustomDrawGrid counts as
    // drawn by default.
    const auto* Draw = dynamic_cast<const TCustomDrawGrid*>(this);
    const bool Default = !Draw || Draw->DefaultDrawing();
    const QPalette& Pal = palette();
    // Saving and restoring around each cell keeps a clip, pen or font set by DrawCell from
    // reaching the next cell. The clip stops long text from running into the neighbours.
    P.save();
    P.setClipRect(R);
    if (Default) {
        QColor Back = Pal.color(QPalette::Base);
        QColor Text = Pal.color(QPalette::Text);
        if (Fixed) {
            Back = Pal.color(QPalette::Button);
            Text = Pal.color(QPalette::ButtonText);
            if (FGradientStartColor.isValid() && FGradientEndColor.isValid()) {
                QLinearGradient G(R.topLeft(), R.bottomLeft());
                G.setColorAt(0, FGradientStartColor);
                G.setColorAt(1, FGradientEndColor);
                P.fillRect(R, G);
                // An invalid colour marks the cell as filled already; otherwise the plain fill
                // below would cover the gradient.
                Back = QColor();
            }
        } else if ((State & gdSelected)
                   && (!(State & gdFocused)
                       || (FCore.Options() & (goDrawFocusSelected | goRowSelect)))) {
            // Selected cells come here, except the focused one when neither goDrawFocusSelected
            // nor goRowSelect is set. That one keeps the normal colours and is marked by the focus
            // frame alone.
            Back = Pal.color(QPalette::Highlight);
            Text = Pal.color(QPalette::HighlightedText);
        }
        if (Back.isValid())
            P.fillRect(R, Back);
        P.setPen(Text);
    }
    P.setFont(font());
    // The painter is lent out only while DrawCell runs. Clearing the pointer afterwards matters
    // because the painter ends with the paint event, and drawing code can test for null.
    FCanvas = &P;
    DrawCell(ACol, ARow, R, State);
    FCanvas = nullptr;
    // The frame comes after DrawCell so that the cell's content does not cover it.
    if (Default && (State & gdFocused) && !RowSelect) {
        QStyleOptionFocusRect O;
        O.initFrom(this);
        O.rect = R;
        O.backgroundColor = Pal.color(QPalette::Highlight);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &O, &P, this);
    }
    P.restore();
}

// ---- input --------------------------------------------------------------------------------

void TCustomGrid::mousePressEvent(QMouseEvent* Event)
{
    const QPoint Pos = Event->position().toPoint();
    const Qt::KeyboardModifiers Shift = Event->modifiers();
    FPressInside = true;
    if (Event->button() == Qt::LeftButton) {
        if (!hasFocus() && !FInplaceEdit->hasFocus())
            setFocus(Qt::MouseFocusReason);
        // Borders are tested before cells, so a press on the edge of a header sizes the column
        // instead of starting to move it.
        FSizing = FCore.CalcSizingState(Pos.x(), Pos.y());
        if (FSizing.State == TGridSizingState::gsColSizing)
            FGridState = TGridState::gsColSizing;
        else if (FSizing.State == TGridSizingState::gsRowSizing)
            FGridState = TGridState::gsRowSizing;
        else {
            const TGridCoord C = FCore.MouseCoord(Pos.x(), Pos.y());
            if (C.X >= 0 && C.Y >= 0) {
                if (C.Y < FCore.FixedRows() && C.X >= FCore.FixedCols()
                    && FCore.HasOption(goColMoving)) {
                    // This only prepares a move. Nothing happens on release unless mouseMoveEvent
                    // has seen the pointer travel far enough, so a plain click on a header leaves
                    // the columns in place.
                    FGridState = TGridState::gsColMoving;
                    FMoveIndex = C.X;
                    FMoveStartPos = Pos.x();
                    FMoveStarted = false;
                } else if (C.X < FCore.FixedCols() && C.Y >= FCore.FixedRows()
                           && FCore.HasOption(goRowMoving)) {
                    FGridState = TGridState::gsRowMoving;
                    FMoveIndex = C.Y;
                    FMoveStartPos = Pos.y();
                    FMoveStarted = false;
                } else if (C.X >= FCore.FixedCols() && C.Y >= FCore.FixedRows()) {
                    // The first click on a cell makes it current and a further click on it opens
                    // the editor. The state then stays as it was, so moving the mouse after that
                    // click selects nothing.
                    if (FCore.HasOption(goEditing) && C == FCore.Current() && !FCore.EditorMode()) {
                        FCore.ShowEditor();
                    } else {
                        // Shift changes the call only when goRangeSelect is on; otherwise a Shift
                        // click acts like a plain one.
                        FCore.FocusCell(C.X, C.Y,
                                        !((Shift & Qt::ShiftModifier) && FCore.HasOption(goRangeSelect)));
                        FGridState = TGridState::gsSelecting;
                    }
                }
            }
        }
    }
    // Raised for every button and after the grid's own work, so the handler finds the new current
    // cell.
    if (OnMouseDown)
        OnMouseDown(this, Event->button(), Shift, Pos.x(), Pos.y());
}

void TCustomGrid::mouseMoveEvent(QMouseEvent* Event)
{
    const QPoint Pos = Event->position().toPoint();
    switch (FGridState) {
    case TGridState::gsSelecting:
        if (Event->buttons() & Qt::LeftButton) {
            // Positions over fixed cells or outside the grid are ignored, and so is the cell
            // already current, so a drag within one cell does not repeat the move.
            const TGridCoord C = FCore.MouseCoord(Pos.x(), Pos.y());
            if (C.X >= FCore.FixedCols() && C.Y >= FCore.FixedRows() && !(C == FCore.Current()))
                FCore.MoveCurrent(C.X, C.Y, !FCore.HasOption(goRangeSelect), true);
        }
        break;
    case TGridState::gsColSizing:
    case TGridState::gsRowSizing:
        FCore.SizeTo(FSizing, FGridState == TGridState::gsColSizing ? Pos.x() : Pos.y());
        break;
    case TGridState::gsColMoving:
    case TGridState::gsRowMoving: {
        const int P = FGridState == TGridState::gsColMoving ? Pos.x() : Pos.y();
        // Small jitter is not a move: after a press at 100, position 104 does nothing and 105
        // starts it. Once set, the flag stays until the release, even if the pointer comes back.
        if (std::abs(P - FMoveStartPos) > 4)
            FMoveStarted = true;
        break;
    }
    default: {
        // With no drag going on, the cursor shows where sizing can begin. It is unset only if it
        // is one of the two split cursors, so a cursor chosen elsewhere stays.
        const TGridSizingInfo S = FCore.CalcSizingState(Pos.x(), Pos.y());
        if (S.State == TGridSizingState::gsColSizing)
            viewport()->setCursor(Qt::SplitHCursor);
        else if (S.State == TGridSizingState::gsRowSizing)
            viewport()->setCursor(Qt::SplitVCursor);
        else if (viewport()->cursor().shape() == Qt::SplitHCursor
                 || viewport()->cursor().shape() == Qt::SplitVCursor)
            viewport()->unsetCursor();
        break;
    }
    }
    if (OnMouseMove)
        OnMouseMove(this, Event->modifiers(), Pos.x(), Pos.y());
}

void TCustomGrid::mouseReleaseEvent(QMouseEvent* Event)
{
    const QPoint Pos = Event->position().toPoint();
    // A click needs a left release inside the viewport after a press there. The flag is cleared
    // next, so one press gives at most one click.
    if (Event->button() == Qt::LeftButton && FPressInside && viewport()->rect().contains(Pos)
        && OnClick)
        OnClick(this);
    FPressInside = false;
    switch (FGridState) {
    case TGridState::gsColSizing:
    case TGridState::gsRowSizing:
        FCore.SizeTo(FSizing, FGridState == TGridState::gsColSizing ? Pos.x() : Pos.y());
        break;
    case TGridState::gsColMoving:
        if (FMoveStarted) {
            // Only the horizontal position decides the target, so the pointer may have left the
            // header row during the drag.
            TGridCoord C = FCore.MouseCoord(Pos.x(), 0);
            int To = C.X;
            // A drop outside the cells goes to the first scrolled column on the left or the last
            // fully visible one on the right. The clamp keeps the target off the fixed columns:
            // with 1 fixed column, a drop on column 0 moves to column 1.
            if (To < 0)
                To = Pos.x() < 0 ? FCore.LeftCol() : FCore.HorzInfo().LastFullVisibleCell;
            To = std::clamp(To, FCore.FixedCols(), FCore.ColCount() - 1);
            if (To != FMoveIndex)
                FCore.MoveColumn(FMoveIndex, To);
        }
        break;
    case TGridState::gsRowMoving:
        if (FMoveStarted) {
            // The same rule as for columns, turned round: only the height counts, and the fixed
            // rows are no target.
            TGridCoord C = FCore.MouseCoord(0, Pos.y());
            int To = C.Y;
            if (To < 0)
                To = Pos.y() < 0 ? FCore.TopRow() : FCore.VertInfo().LastFullVisibleCell;
            To = std::clamp(To, FCore.FixedRows(), FCore.RowCount() - 1);
            if (To != FMoveIndex)
                FCore.MoveRow(FMoveIndex, To);
        }
        break;
    default:
        break;
    }
    // The handler runs before the state is reset, so FGridState still tells which action has just
    // ended.
    if (OnMouseUp)
        OnMouseUp(this, Event->button(), Event->modifiers(), Pos.x(), Pos.y());
    FGridState = TGridState::gsNormal;
    FMoveStarted = false;
}

// The second press of a double click arrives as a press of its own before this.
void TCustomGrid::mouseDoubleClickEvent(QMouseEvent* Event)
{
    // Qt delivers the second press of a double click as this event: it is a press all the same,
    // so each release that follows is handled once.
    mousePressEvent(Event);
    // mousePressEvent has already raised OnMouseDown by now, so the owner sees the press first and
    // then the double click.
    if (Event->button() == Qt::LeftButton && OnDblClick)
        OnDblClick(this);
}

void TCustomGrid::wheelEvent(QWheelEvent* Event)
{
    const int Delta = Event->angleDelta().y();
    bool Handled = false;
    // A handler that sets Handled keeps the current row where it is.
    if (OnMouseWheel)
        OnMouseWheel(this, Event->modifiers(), Delta, Event->position().toPoint(), Handled);
    if (!Handled && Delta != 0) {
        // The wheel moves the current row, one row per notch.
        const int Steps = std::max(1, std::abs(Delta) / 120);
        // A delta of 240 gives two steps, and a small one such as 40 from a fine wheel still gives
        // one. The limits are tested at each step, so the walk stops at the last row or at the
        // first row below the fixed ones.
        for (int I = 0; I < Steps; ++I) {
            if (Delta < 0 && Row() < RowCount() - 1)
                SetRow(Row() + 1);
            else if (Delta > 0 && Row() > FixedRows())
                SetRow(Row() - 1);
        }
    }
    // Accepted even at the first or last row, so that a scrollable parent does not start to scroll
    // there.
    Event->accept();
}

void TCustomGrid::keyPressEvent(QKeyEvent* Event)
{
    // A copy the OnKeyDown handler may change: another key is handled in its place, and 0 drops
    // the whole event, the typed character included.
    int Key = Event->key();
    const Qt::KeyboardModifiers Shift = Event->modifiers();
    if (OnKeyDown) {
        OnKeyDown(this, Key, Shift);
        if (Key == 0) {
            Event->accept();
            return;
        }
    }
    // Taken from the event, so a key replaced by the handler does not change the character.
    const QString Text = Event->text();
    DoKeyDown(Key, Shift);
    if (!Text.isEmpty() && Text[0].isPrint()) {
        QChar Ch = Text[0];
        if (OnKeyPress)
            OnKeyPress(this, Ch);
        // OnKeyPress can set the character to null to reject it. A character typed on a closed
        // editor opens it.
        if (!Ch.isNull() && FCore.HasOption(goEditing) && !FCore.EditorMode()) {
            FCore.ShowEditor();
            if (FInplaceEdit->isVisible()) {
                // The typed character replaces the cell's text instead of being added to it.
                // setText does not raise textEdited, so the core is told separately.
                FInplaceEdit->setText(QString(Ch));
                FCore.SetEditText(QString(Ch));
            }
        }
    }
    Event->accept();
}

void TCustomGrid::DoKeyDown(int Key, Qt::KeyboardModifiers Shift)
{
    const bool Ctrl = Shift & Qt::ControlModifier;
    const bool RowSelect = FCore.HasOption(goRowSelect);
    // The keys below only propose a target, which may lie outside the grid; the clamps at the end
    // bring it back. Keys that return early do not move the current cell here.
    TGridCoord N = FCore.Current();
    const int Page = std::max(1, FCore.VisibleRowCount());
    switch (Key) {
    case Qt::Key_Up:
        --N.Y;
        break;
    case Qt::Key_Down:
        ++N.Y;
        break;
    case Qt::Key_Left:
        // A selected row has no column to step through, so the arrows scroll sideways instead.
        if (RowSelect) {
            SetLeftCol(LeftCol() - 1);
            return;
        }
        --N.X;
        break;
    case Qt::Key_Right:
        if (RowSelect) {
            SetLeftCol(LeftCol() + 1);
            return;
        }
        ++N.X;
        break;
    case Qt::Key_PageDown:
        N.Y += Page;
        break;
    case Qt::Key_PageUp:
        N.Y -= Page;
        break;
    case Qt::Key_Home:
        if (Ctrl || RowSelect)
            N.Y = FCore.FixedRows();
        else
            N.X = FCore.FixedCols();
        break;
    case Qt::Key_End:
        if (Ctrl || RowSelect)
            N.Y = FCore.RowCount() - 1;
        else
            N.X = FCore.ColCount() - 1;
        break;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        // Without goTabs the key leaves the grid for the next or previous control.
        if (!FCore.HasOption(goTabs)) {
            focusNextPrevChild(Key == Qt::Key_Tab && !(Shift & Qt::ShiftModifier));
            return;
        }
        // Tab wraps to the next row: with 1 fixed column and 4 in all, it goes from column 3 to
        // column 1 one row down. Backtab does the reverse. At the last row the clamp below undoes
        // the step down, so Tab lands on the first scrollable column of that same row.
        if (Key == Qt::Key_Tab && !(Shift & Qt::ShiftModifier)) {
            if (++N.X >= FCore.ColCount()) {
                N.X = FCore.FixedCols();
                ++N.Y;
            }
        } else if (--N.X < FCore.FixedCols()) {
            N.X = FCore.ColCount() - 1;
            --N.Y;
        }
        break;
    case Qt::Key_F2:
        FCore.SetEditorMode(true);
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Return opens a closed editor and ends an open one; with goAlwaysShowEditor it does
        // neither.
        if (!FCore.HasOption(goAlwaysShowEditor)) {
            if (FCore.EditorMode())
                FCore.HideEditor();
            else
                FCore.ShowEditor();
        }
        return;
    default:
        return;
    }
    // For example, Page Down from row 95 with a page of 20 asks for row 115, and in a grid of 100
    // rows becomes 99.
    N.X = std::clamp(N.X, FCore.FixedCols(), FCore.ColCount() - 1);
    N.Y = std::clamp(N.Y, FCore.FixedRows(), FCore.RowCount() - 1);
    if (RowSelect)
        N.X = FCore.FixedCols();
    // A target equal to the current cell makes no call, so a key at the edge has no effect. Tab
    // and Backtab are left out of the range test because Shift is held for going back, not for
    // extending a selection.
    if (!(N == FCore.Current()))
        FCore.FocusCell(N.X, N.Y,
                        !((Shift & Qt::ShiftModifier) && FCore.HasOption(goRangeSelect)
                          && Key != Qt::Key_Tab && Key != Qt::Key_Backtab));
}

void TCustomGrid::focusInEvent(QFocusEvent* Event)
{
    QAbstractScrollArea::focusInEvent(Event);
    // Cells look different with the focus, so the selection and the current cell are repainted on
    // the way in.
    InvalidateRect(Selection());
    InvalidateCell(Col(), Row());
    if (FCore.HasOption(goRowSelect))
        InvalidateRow(Row());
    // A closing popup gives the focus back with this reason. focusOutEvent skips OnExit for it as
    // well, so the two events stay paired around a context menu.
    if (OnEnter && Event->reason() != Qt::PopupFocusReason)
        OnEnter(this);
}

void TCustomGrid::focusOutEvent(QFocusEvent* Event)
{
    QAbstractScrollArea::focusOutEvent(Event);
    InvalidateRect(Selection());
    if (FCore.HasOption(goRowSelect))
        InvalidateRow(Row());
    if (OnExit && Event->reason() != Qt::PopupFocusReason)
        OnExit(this);
}

// ---- draw grid ----------------------------------------------------------------------------

void TCustomDrawGrid::SetDefaultDrawing(bool Value)
{
    if (Value == FDefaultDrawing)
        return;
    FDefaultDrawing = Value;
    InvalidateGrid();
}

bool TCustomDrawGrid::SelectCell(int ACol, int ARow)
{
    // Moves are allowed unless a handler sets the flag to false.
    bool CanSelect = true;
    if (OnSelectCell)
        OnSelectCell(this, ACol, ARow, CanSelect);
    return CanSelect;
}

void TCustomDrawGrid::DrawCell(int ACol, int ARow, const QRect& ARect, TGridDrawState AState)
{
    if (OnDrawCell)
        OnDrawCell(this, ACol, ARow, ARect, AState);
}

void TCustomDrawGrid::TopLeftChanged()
{
    if (OnTopLeftChanged)
        OnTopLeftChanged(this);
}

void TCustomDrawGrid::ColumnMoved(int FromIndex, int ToIndex)
{
    if (OnColumnMoved)
        OnColumnMoved(this, FromIndex, ToIndex);
}

void TCustomDrawGrid::RowMoved(int FromIndex, int ToIndex)
{
    if (OnRowMoved)
        OnRowMoved(this, FromIndex, ToIndex);
}

QString TCustomDrawGrid::GetEditText(int ACol, int ARow)
{
    QString S;
    if (OnGetEditText)
        OnGetEditText(this, ACol, ARow, S);
    return S;
}

void TCustomDrawGrid::SetEditText(int ACol, int ARow, const QString& Value)
{
    if (OnSetEditText)
        OnSetEditText(this, ACol, ARow, Value);
}

// ---- string grid --------------------------------------------------------------------------

void TStringGrid::SetCells(int ACol, int ARow, const QString& Value)
{
    // The text is stored first because HeaderFloor reads it back from the core. Only a text in row
    // 0 of a grid with fixed rows is a header, and the column test keeps ColWidths from being
    // asked for a column that does not exist.
    Core().SetCells(ACol, ARow, Value);
    if (ARow == 0 && FixedRows() > 0 && ACol >= 0 && ACol < ColCount())
        if (const int w = ColWidths(ACol), floor = HeaderFloor(ACol, w); floor != w)
            Core().SetColWidths(ACol, floor);
}

// Gives a width no smaller than Value. A width of 0 or less is returned as it is, so a hidden
// column does not reappear because of its header. With a header 57 pixels wide, 50 becomes 63 and
// 80 stays 80.
int TCustomGrid::HeaderFloor(int ACol, int Value) const
{
    if (Value <= 0 || FCore.FixedRows() == 0 || ACol < 0 || ACol >= FCore.ColCount())
        return Value;
    const QString text = FCore.Cells(ACol, 0);
    if (text.isEmpty())
        return Value;
    // The header's text is drawn 3 pixels in from the cell's left edge, and as far from its right.
    return std::max(Value, fontMetrics().horizontalAdvance(text) + 6);
}

void TCustomGrid::FitColumnsToHeaders()
{
    // Columns only grow here; going back to a smaller font does not narrow them again.
    for (int c = 0; c < ColCount(); ++c)
        if (const int w = ColWidths(c), floor = HeaderFloor(c, w); floor != w)
            FCore.SetColWidths(c, floor);
}

void TStringGrid::BeginUpdate()
{
    // Calls nest, and only the outermost pair switches the update state. After two BeginUpdate
    // calls, the first EndUpdate leaves the grid still updating.
    if (FUpdateCount++ == 0)
        SetUpdating(true);
}

void TStringGrid::EndUpdate()
{
    // An EndUpdate without its BeginUpdate is ignored, so the count cannot go below zero and upset
    // the next pair.
    if (FUpdateCount == 0)
        return;
    if (--FUpdateCount == 0)
        SetUpdating(false);
}

const TGridAccHandlers& TStringGrid::AccHandlers()
{
    // The base call refreshes the shared member first, and the name and value handlers are then
    // added to that same object.
    TCustomGrid::AccHandlers();
    FAccHandlers.OnGetAccName = OnGetAccName;
    FAccHandlers.OnGetAccValue = OnGetAccValue;
    return FAccHandlers;
}

HRESULT TStringGrid::get_accName(const TAccVariant& v, QString& Name)
{
    return TGridAccCore(Core(), AccEnv(), AccHandlers()).StringGrid_get_accName(v, Name);
}

HRESULT TStringGrid::get_accValue(const TAccVariant& v, QString& Value)
{
    return TGridAccCore(Core(), AccEnv(), AccHandlers()).StringGrid_get_accValue(v, Value);
}

void TStringGrid::DrawCell(int ACol, int ARow, const QRect& ARect, TGridDrawState AState)
{
    // The text uses the pen PaintCell has set, so it follows the selection colours. The owner's
    // OnDrawCell runs after it and can paint over it.
    if (DefaultDrawing() && Canvas()) {
        const QString S = Cells(ACol, ARow);
        if (!S.isEmpty())
            Canvas()->drawText(ARect.adjusted(2, 0, -2, 0), Qt::AlignLeft | Qt::AlignVCenter, S);
    }
    TCustomDrawGrid::DrawCell(ACol, ARow, ARect, AState);
}

QString TStringGrid::GetEditText(int ACol, int ARow)
{
    // The handler receives the cell's text and may change what the editor shows; the cell itself
    // stays as it is.
    QString S = Cells(ACol, ARow);
    if (OnGetEditText)
        OnGetEditText(this, ACol, ARow, S);
    return S;
}

void TStringGrid::SetEditText(int ACol, int ARow, const QString& Value)
{
    // An unchanged text skips the store and the header fitting that goes with it. The owner's
    // event is raised either way, after the store, so its handler reads the new text from the
    // cell.
    if (Value != Cells(ACol, ARow))
        SetCells(ACol, ARow, Value);
    TCustomDrawGrid::SetEditText(ACol, ARow, Value);
}
