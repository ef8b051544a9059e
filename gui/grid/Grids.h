#pragma once
// The grid controls every list of the program is shown in: TCustomGrid (scrolling, selection,
// sizing and moving, in-place editor, accessibility), TCustomDrawGrid / TDrawGrid (owner-drawn
// cells and the grid's events) and TStringGrid (texts and objects per cell). Storage and geometry
// live in TGridCore; the answers to screen readers in TGridAccCore; this unit paints, takes input
// and serves the answers through Qt's accessibility layer.

#include "gui/grid/GridAccessCore.h"
#include "gui/grid/GridCore.h"

#include <QAbstractScrollArea>
#include <QColor>
#include <QLineEdit>
#include <QPointer>

#include <functional>

class QAccessibleInterface;
class QPainter;
class TCustomGrid;

enum TGridDrawStateFlag : unsigned {
    gdSelected = 1u << 0,
    gdFocused = 1u << 1,
    gdFixed = 1u << 2,
    gdRowSelected = 1u << 3,
    gdHotTrack = 1u << 4,
    gdPressed = 1u << 5,
};
using TGridDrawState = unsigned;

// How headers are drawn: flat, as the style draws them, or with a gradient.
enum TGridDrawingStyle { gdsClassic, gdsThemed, gdsGradient };

enum class TGridState { gsNormal, gsSelecting, gsRowSizing, gsColSizing, gsRowMoving, gsColMoving };

using TGridNotifyEvent = std::function<void(QObject* Sender)>;
using TSelectCellEvent = std::function<void(QObject* Sender, int ACol, int ARow, bool& CanSelect)>;
// Draws on the grid's Canvas() while the cell is painted.
using TDrawCellEvent =
    std::function<void(QObject* Sender, int ACol, int ARow, const QRect& Rect, TGridDrawState State)>;
using TMovedEvent = std::function<void(QObject* Sender, int FromIndex, int ToIndex)>;
using TGetEditEvent = std::function<void(QObject* Sender, int ACol, int ARow, QString& Value)>;
using TSetEditEvent = std::function<void(QObject* Sender, int ACol, int ARow, const QString& Value)>;
using TGridMouseEvent = std::function<void(QObject* Sender, Qt::MouseButton Button,
                                           Qt::KeyboardModifiers Shift, int X, int Y)>;
using TGridMouseMoveEvent =
    std::function<void(QObject* Sender, Qt::KeyboardModifiers Shift, int X, int Y)>;
using TGridKeyEvent = std::function<void(QObject* Sender, int& Key, Qt::KeyboardModifiers Shift)>;
using TGridKeyPressEvent = std::function<void(QObject* Sender, QChar& Key)>;
using TGridWheelEvent = std::function<void(QObject* Sender, Qt::KeyboardModifiers Shift,
                                           int WheelDelta, QPoint MousePos, bool& Handled)>;

// The in-place editor: a line edit over the current cell while the grid is in editor mode.
class TInplaceEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit TInplaceEdit(TCustomGrid* Grid);
    TCustomGrid* Grid() const { return FGrid; }

protected:
    void keyPressEvent(QKeyEvent* Event) override;
    void focusOutEvent(QFocusEvent* Event) override;

private:
    TCustomGrid* FGrid;
    QString FOriginal;
    friend class TCustomGrid;
};

// Sees every accessibility event a grid raises (after the checks that may suppress it), before
// Qt's accessibility layer does; for diagnostics and tests, where no platform bridge listens.
using TGridAccEventObserver = std::function<void(TCustomGrid* Grid, int Event, int ChildId)>;
void SetGridAccEventObserver(TGridAccEventObserver Observer);

class TCustomGrid : public QAbstractScrollArea, protected IGridCoreHost {
    Q_OBJECT
public:
    explicit TCustomGrid(QWidget* Parent = nullptr);
    ~TCustomGrid() override;

    TGridCore& Core() { return FCore; }
    const TGridCore& Core() const { return FCore; }

    // The grid's ordinary properties.
    int ColCount() const { return FCore.ColCount(); }
    void SetColCount(int Value) { FCore.SetColCount(Value); }
    int RowCount() const { return FCore.RowCount(); }
    void SetRowCount(int Value) { FCore.SetRowCount(Value); }
    int FixedCols() const { return FCore.FixedCols(); }
    void SetFixedCols(int Value) { FCore.SetFixedCols(Value); }
    int FixedRows() const { return FCore.FixedRows(); }
    void SetFixedRows(int Value) { FCore.SetFixedRows(Value); }
    int ColWidths(int ACol) const { return FCore.ColWidths(ACol); }
    // A shown column is never narrower than its header's text (a width of 0 or less hides it).
    void SetColWidths(int ACol, int Value) { FCore.SetColWidths(ACol, HeaderFloor(ACol, Value)); }
    int HeaderFloor(int ACol, int Value) const;
    // Widens the columns whose header texts need it (after a header text or the font changed).
    void FitColumnsToHeaders();
    int RowHeights(int ARow) const { return FCore.RowHeights(ARow); }
    void SetRowHeights(int ARow, int Value) { FCore.SetRowHeights(ARow, Value); }
    int DefaultColWidth() const { return FCore.DefaultColWidth(); }
    void SetDefaultColWidth(int Value) { FCore.SetDefaultColWidth(Value); }
    int DefaultRowHeight() const { return FCore.DefaultRowHeight(); }
    void SetDefaultRowHeight(int Value) { FCore.SetDefaultRowHeight(Value); }
    int GridLineWidth() const { return FCore.GridLineWidth(); }
    void SetGridLineWidth(int Value) { FCore.SetGridLineWidth(Value); }
    TGridOptions Options() const { return FCore.Options(); }
    void SetOptions(TGridOptions Value) { FCore.SetOptions(Value); }
    int Col() const { return FCore.Col(); }
    void SetCol(int Value) { FCore.SetCol(Value); }
    int Row() const { return FCore.Row(); }
    void SetRow(int Value) { FCore.SetRow(Value); }
    int TopRow() const { return FCore.TopRow(); }
    void SetTopRow(int Value) { FCore.SetTopRow(Value); }
    int LeftCol() const { return FCore.LeftCol(); }
    void SetLeftCol(int Value) { FCore.SetLeftCol(Value); }
    TGridRect Selection() const { return FCore.Selection(); }
    void SetSelection(const TGridRect& Value) { FCore.SetSelection(Value); }
    int VisibleColCount() const { return FCore.VisibleColCount(); }
    int VisibleRowCount() const { return FCore.VisibleRowCount(); }
    bool EditorMode() const { return FCore.EditorMode(); }
    void SetEditorMode(bool Value) { FCore.SetEditorMode(Value); }
    QColor GradientStartColor() const { return FGradientStartColor; }
    void SetGradientStartColor(const QColor& Value);
    QColor GradientEndColor() const { return FGradientEndColor; }
    void SetGradientEndColor(const QColor& Value);
    // The raised 3-D look of fixed cells (on by default; a flat grid turns it off).
    bool Ctl3D() const { return FCtl3D; }
    void SetCtl3D(bool Value);
    TGridDrawingStyle DrawingStyle() const { return FDrawingStyle; }
    void SetDrawingStyle(TGridDrawingStyle Value);
    int HelpContext() const { return FHelpContext; }
    void SetHelpContext(int Value) { FHelpContext = Value; }

    TGridCoord MouseCoord(int X, int Y) const { return FCore.MouseCoord(X, Y); }
    void MouseToCell(int X, int Y, int& ACol, int& ARow) const { FCore.MouseToCell(X, Y, ACol, ARow); }
    QRect CellRect(int ACol, int ARow) const { return FCore.CellRect(ACol, ARow); }
    void MoveColumn(int FromIndex, int ToIndex) { FCore.MoveColumn(FromIndex, ToIndex); }
    void MoveRow(int FromIndex, int ToIndex) { FCore.MoveRow(FromIndex, ToIndex); }
    // What the mouse is doing with the grid (sizing, moving, selecting) until its release ends.
    TGridState GridState() const { return FGridState; }
    TInplaceEdit* InplaceEditor() const { return FInplaceEdit; }

    // Repaints, in client coordinates of the cells.
    void InvalidateCell(int ACol, int ARow);
    void InvalidateRow(int ARow);
    void InvalidateCol(int ACol);
    void InvalidateRect(const TGridRect& ARect);
    void InvalidateGrid();
    // The painter of the cell being drawn; nullptr outside painting.
    QPainter* Canvas() const { return FCanvas; }

    // Accessibility.
    int CellToChildId(int ACol, int ARow) const { return ::CellToChildId(FCore, ACol, ARow); }
    void ChildIdToCell(int ChildId, int& ACol, int& ARow) const
    {
        ::ChildIdToCell(FCore, ChildId, ACol, ARow);
    }
    // Set once an accessibility client has asked for the grid; from then on events are raised.
    QAccessibleInterface* AccessibleItem() const { return FAccessibleItem; }
    TGetAccStateEvent OnGetAccRole;
    TGetAccStateEvent OnGetAccState;
    TGetAccValueEvent OnGetAccDescr;
    // A column's header as a screen reader reads it, for a grid without a header row (ARow -1).
    TGetAccValueEvent OnGetAccColumnHeader;
    // One cell's text for a screen reader where the children are rows (TGridAccCore::CellText).
    QString AccCellText(int ACol, int ARow);
    // Raises an accessibility event for a child (0: the grid) when a client listens, the window
    // exists and no string view is being updated.
    void NotifyWinEvent(int Event, int ChildId);
    bool Updating() const { return FUpdating; }

    virtual ixoacc::HRESULT get_accName(const TAccVariant& varChild, QString& Name);
    virtual ixoacc::HRESULT get_accValue(const TAccVariant& varChild, QString& Value);
    virtual ixoacc::HRESULT get_accDescription(const TAccVariant& varChild, QString& Description);
    virtual ixoacc::HRESULT get_accRole(const TAccVariant& varChild, TAccVariant& Role);
    virtual ixoacc::HRESULT get_accState(const TAccVariant& varChild, TAccVariant& State);
    virtual ixoacc::HRESULT get_accHelp(const TAccVariant& varChild, QString& Help);
    virtual ixoacc::HRESULT get_accHelpTopic(const TAccVariant& varChild, int& Topic);
    virtual ixoacc::HRESULT get_accKeyboardShortcut(const TAccVariant& varChild, QString& Shortcut);
    virtual ixoacc::HRESULT get_accFocus(TAccVariant& Child);
    virtual ixoacc::HRESULT get_accSelection(TAccVariant& Children);
    virtual ixoacc::HRESULT get_accDefaultAction(const TAccVariant& varChild, QString& Action);
    virtual ixoacc::HRESULT accSelect(int Flags, const TAccVariant& varChild);
    virtual ixoacc::HRESULT accLocation(int& Left, int& Top, int& Width, int& Height,
                                        const TAccVariant& varChild);
    virtual ixoacc::HRESULT accNavigate(int NavDir, const TAccVariant& varStart, TAccVariant& EndUpAt);
    virtual ixoacc::HRESULT accHitTest(int XLeft, int YTop, TAccVariant& Child);
    virtual ixoacc::HRESULT accDoDefaultAction(const TAccVariant& varChild);
    virtual ixoacc::HRESULT put_accName(const TAccVariant& varChild, const QString& Name);
    virtual ixoacc::HRESULT put_accValue(const TAccVariant& varChild, const QString& Value);
    ixoacc::HRESULT get_accChildCount(int& Count);
    ixoacc::HRESULT get_accChild(const TAccVariant& varChild);
    // Whether the grid's window exists (the accessibility answers need it).
    bool HasWindow() const;

    // Control events.
    TGridNotifyEvent OnClick;
    TGridNotifyEvent OnDblClick;
    TGridMouseEvent OnMouseDown;
    TGridMouseEvent OnMouseUp;
    TGridMouseMoveEvent OnMouseMove;
    TGridWheelEvent OnMouseWheel;
    TGridKeyEvent OnKeyDown;
    TGridKeyPressEvent OnKeyPress;
    TGridNotifyEvent OnEnter;
    TGridNotifyEvent OnExit;

protected:
    // The grid's virtual behaviour, raised by the core and by input.
    virtual bool SelectCell(int ACol, int ARow);
    virtual void DrawCell(int ACol, int ARow, const QRect& ARect, TGridDrawState AState);
    virtual void TopLeftChanged();
    virtual void ColumnMoved(int FromIndex, int ToIndex);
    virtual void RowMoved(int FromIndex, int ToIndex);
    virtual QString GetEditText(int ACol, int ARow);
    virtual void SetEditText(int ACol, int ARow, const QString& Value);
    virtual void SizeChanged(int OldColCount, int OldRowCount);

    void SetUpdating(bool Value);
    TGridAccEnv AccEnv() const;
    virtual const TGridAccHandlers& AccHandlers();
    TGridAccHandlers FAccHandlers;

    // IGridCoreHost
    bool HostSelectCell(int ACol, int ARow) override;
    void HostCurrentMoved() override;
    void HostSelectionMoved(const TGridRect& OldSel) override;
    void HostTopLeftMoved(const TGridCoord& OldTopLeft) override;
    void HostSizeChanged(int OldColCount, int OldRowCount) override;
    void HostColumnMoved(int FromIndex, int ToIndex) override;
    void HostRowMoved(int FromIndex, int ToIndex) override;
    void HostExtentsChanged() override;
    void HostInvalidateCell(int ACol, int ARow) override;
    void HostInvalidateGrid() override;
    QString HostGetEditText(int ACol, int ARow) override;
    void HostSetEditText(int ACol, int ARow, const QString& Value) override;
    void HostEditorShown() override;
    void HostEditorHidden() override;

    // Qt
    void paintEvent(QPaintEvent* Event) override;
    void resizeEvent(QResizeEvent* Event) override;
    void changeEvent(QEvent* Event) override;
    void mousePressEvent(QMouseEvent* Event) override;
    void mouseMoveEvent(QMouseEvent* Event) override;
    void mouseReleaseEvent(QMouseEvent* Event) override;
    void mouseDoubleClickEvent(QMouseEvent* Event) override;
    void wheelEvent(QWheelEvent* Event) override;
    void keyPressEvent(QKeyEvent* Event) override;
    void focusInEvent(QFocusEvent* Event) override;
    void focusOutEvent(QFocusEvent* Event) override;
    void scrollContentsBy(int Dx, int Dy) override;
    bool viewportEvent(QEvent* Event) override;

    // The key handling of the grid without the owner's event (arrows, pages, tabs, F2).
    void DoKeyDown(int Key, Qt::KeyboardModifiers Shift);
    void PaintCell(QPainter& P, int ACol, int ARow, const QRect& R);

private:
    void UpdateScrollBars();
    void UpdateEditor();
    void AnnounceReorder(int Child);
    void SyncClientSize();

    TGridCore FCore;
    bool FUpdating = false;
    bool FDeferredPaint = false;
    QAccessibleInterface* FAccessibleItem = nullptr;
    TGridCoord FAccCounts{-1, -1}; // the column and row counts screen readers were told of
    TInplaceEdit* FInplaceEdit = nullptr;
    QPainter* FCanvas = nullptr;
    TGridState FGridState = TGridState::gsNormal;
    TGridSizingInfo FSizing;
    int FMoveIndex = -1;
    int FMoveStartPos = 0;
    bool FMoveStarted = false;
    bool FSyncingScroll = false;
    bool FScrollBarsStale = false;
    QColor FGradientStartColor;
    QColor FGradientEndColor;
    bool FCtl3D = true;
    TGridDrawingStyle FDrawingStyle = gdsThemed;
    int FHelpContext = 0;
    bool FPressInside = false;

    friend class TGridAccessible;
    friend class TInplaceEdit;
    friend QAccessibleInterface* GridAccessibleFactory(const QString&, QObject*);
};

class TCustomDrawGrid : public TCustomGrid {
    Q_OBJECT
public:
    explicit TCustomDrawGrid(QWidget* Parent = nullptr) : TCustomGrid(Parent) {}

    bool DefaultDrawing() const { return FDefaultDrawing; }
    void SetDefaultDrawing(bool Value);

    TDrawCellEvent OnDrawCell;
    TSelectCellEvent OnSelectCell;
    TGridNotifyEvent OnTopLeftChanged;
    TMovedEvent OnColumnMoved;
    TMovedEvent OnRowMoved;
    TGetEditEvent OnGetEditText;
    TSetEditEvent OnSetEditText;

protected:
    bool SelectCell(int ACol, int ARow) override;
    void DrawCell(int ACol, int ARow, const QRect& ARect, TGridDrawState AState) override;
    void TopLeftChanged() override;
    void ColumnMoved(int FromIndex, int ToIndex) override;
    void RowMoved(int FromIndex, int ToIndex) override;
    QString GetEditText(int ACol, int ARow) override;
    void SetEditText(int ACol, int ARow, const QString& Value) override;

private:
    bool FDefaultDrawing = true;
};

class TDrawGrid : public TCustomDrawGrid {
    Q_OBJECT
public:
    explicit TDrawGrid(QWidget* Parent = nullptr) : TCustomDrawGrid(Parent) {}
};

class TStringGrid : public TCustomDrawGrid {
    Q_OBJECT
public:
    explicit TStringGrid(QWidget* Parent = nullptr) : TCustomDrawGrid(Parent) {}

    QString Cells(int ACol, int ARow) const { return Core().Cells(ACol, ARow); }
    void SetCells(int ACol, int ARow, const QString& Value);
    TObject* Objects(int ACol, int ARow) const { return Core().Objects(ACol, ARow); }
    void SetObjects(int ACol, int ARow, TObject* Value) { Core().SetObjects(ACol, ARow, Value); }
    QStringList Rows(int ARow) const { return Core().RowTexts(ARow); }
    void SetRows(int ARow, const QStringList& Texts) { Core().SetRowTexts(ARow, Texts); }
    QStringList Cols(int ACol) const { return Core().ColTexts(ACol); }

    // The update of a row or column string view: no accessibility events and no repaint until
    // the outermost end, which repaints when something was deferred.
    void BeginUpdate();
    void EndUpdate();

    TGetAccValueEvent OnGetAccName;
    TGetAccValueEvent OnGetAccValue;

    ixoacc::HRESULT get_accName(const TAccVariant& varChild, QString& Name) override;
    ixoacc::HRESULT get_accValue(const TAccVariant& varChild, QString& Value) override;

protected:
    void DrawCell(int ACol, int ARow, const QRect& ARect, TGridDrawState AState) override;
    QString GetEditText(int ACol, int ARow) override;
    void SetEditText(int ACol, int ARow, const QString& Value) override;
    const TGridAccHandlers& AccHandlers() override;

private:
    int FUpdateCount = 0;
};
