#pragma once
// Storage and geometry of the string grid, kept apart from painting and input so that every
// rule about counts, fixed cells, scrolling, selection, cell rectangles, column moves and the
// in-place editor can run without a window. The widget (Grids.h) owns one core and answers its
// host callbacks: the select-cell veto, repaints and the notifications the accessibility layer
// turns into events.

#include "QxCommon/SystemU.h"

#include <QRect>
#include <QString>
#include <QStringList>

#include <vector>

struct TGridCoord {
    int X = 0;
    int Y = 0;
    friend bool operator==(const TGridCoord&, const TGridCoord&) = default;
};

struct TGridRect {
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;
    friend bool operator==(const TGridRect&, const TGridRect&) = default;
};

inline TGridRect GridRect(TGridCoord A, TGridCoord B)
{
    return TGridRect{qMin(A.X, B.X), qMin(A.Y, B.Y), qMax(A.X, B.X), qMax(A.Y, B.Y)};
}

enum TGridOption : unsigned {
    goFixedVertLine = 1u << 0,
    goFixedHorzLine = 1u << 1,
    goVertLine = 1u << 2,
    goHorzLine = 1u << 3,
    goRangeSelect = 1u << 4,
    goDrawFocusSelected = 1u << 5,
    goRowSizing = 1u << 6,
    goColSizing = 1u << 7,
    goRowMoving = 1u << 8,
    goColMoving = 1u << 9,
    goEditing = 1u << 10,
    goTabs = 1u << 11,
    goRowSelect = 1u << 12,
    goAlwaysShowEditor = 1u << 13,
    goThumbTracking = 1u << 14,
    goFixedColClick = 1u << 15,
    goFixedRowClick = 1u << 16,
    goFixedHotTrack = 1u << 17,
};
using TGridOptions = unsigned;

inline constexpr TGridOptions DefaultGridOptions =
    goFixedVertLine | goFixedHorzLine | goVertLine | goHorzLine | goRangeSelect;

// Raised for operations the grid cannot perform (bad counts, a cell outside the grid).
class EInvalidGridOperation : public Exception {
public:
    using Exception::Exception;
    QString ClassName() const override { return QStringLiteral("EInvalidGridOperation"); }
};

// What the core asks of, and reports to, the control that shows it. Every member has a neutral
// default so the core also works on its own.
class IGridCoreHost {
public:
    virtual ~IGridCoreHost() = default;
    // The select-cell query: false vetoes the move of the current cell.
    virtual bool HostSelectCell(int ACol, int ARow);
    // The current cell has moved (the query agreed, anchor and selection are updated).
    virtual void HostCurrentMoved() {}
    // The selection changed from OldSel; the rows and cells it touched need repainting.
    virtual void HostSelectionMoved(const TGridRect& OldSel);
    virtual void HostTopLeftMoved(const TGridCoord& OldTopLeft);
    // ColCount or RowCount changed (after the storage followed).
    virtual void HostSizeChanged(int OldColCount, int OldRowCount);
    virtual void HostColumnMoved(int FromIndex, int ToIndex);
    virtual void HostRowMoved(int FromIndex, int ToIndex);
    // Widths, heights, line width or fixed counts changed: scroll ranges and layout need a look.
    virtual void HostExtentsChanged() {}
    virtual void HostInvalidateCell(int ACol, int ARow);
    virtual void HostInvalidateGrid() {}
    // In-place editing: the text the editor starts with, and where its text goes.
    virtual QString HostGetEditText(int ACol, int ARow);
    virtual void HostSetEditText(int ACol, int ARow, const QString& Value);
    virtual void HostEditorShown() {}
    virtual void HostEditorHidden() {}
};

struct TGridCellData {
    QString Text;
    TObject* Object = nullptr; // never owned by the grid
};
using TGridRowData = std::vector<TGridCellData>; // sparse: may be shorter than ColCount

// Per-axis layout facts for the current scroll position and client size.
struct TGridAxisInfo {
    int EffectiveLineWidth = 0;
    int FixedBoundary = 0;     // end of the fixed cells, lines included
    int GridBoundary = 0;      // end of the last visible cell (clipped to the extent)
    int GridExtent = 0;        // client size on this axis
    int LastFullVisibleCell = 0;
    int FullVisBoundary = 0;
    int FixedCellCount = 0;
    int FirstGridCell = 0;     // LeftCol or TopRow
    int GridCellCount = 0;
};

// A column or row drawn on screen: its index and where it starts and ends on its axis (the end
// clipped to the client area), as CellRect gives it.
struct TGridLineSpan {
    int Index = 0;
    int Start = 0;
    int End = 0;
};

enum class TGridSizingState { gsNormal, gsColSizing, gsRowSizing };

struct TGridSizingInfo {
    TGridSizingState State = TGridSizingState::gsNormal;
    int Index = -1; // the column or row whose far edge is dragged
    int Pos = 0;    // the edge's position on the axis
    int Ofs = 0;    // mouse offset from the edge
    int Start = 0;  // where the sized cell begins on the axis
};

class TGridCore {
public:
    explicit TGridCore(IGridCoreHost* Host = nullptr);
    TGridCore(const TGridCore&) = delete;
    TGridCore& operator=(const TGridCore&) = delete;

    void SetHost(IGridCoreHost* Host);

    // Counts.
    int ColCount() const { return FColCount; }
    int RowCount() const { return FRowCount; }
    void SetColCount(int Value);
    void SetRowCount(int Value);
    void ChangeSize(int NewColCount, int NewRowCount);
    int FixedCols() const { return FFixedCols; }
    int FixedRows() const { return FFixedRows; }
    void SetFixedCols(int Value);
    void SetFixedRows(int Value);

    // Extents.
    int DefaultColWidth() const { return FDefaultColWidth; }
    int DefaultRowHeight() const { return FDefaultRowHeight; }
    void SetDefaultColWidth(int Value);  // resets every column to the new default
    void SetDefaultRowHeight(int Value); // resets every row to the new default
    int ColWidths(int ACol) const;
    int RowHeights(int ARow) const;
    void SetColWidths(int ACol, int Value);
    void SetRowHeights(int ARow, int Value);
    int GridLineWidth() const { return FGridLineWidth; }
    void SetGridLineWidth(int Value);
    TGridOptions Options() const { return FOptions; }
    void SetOptions(TGridOptions Value);
    bool HasOption(TGridOption O) const { return (FOptions & O) != 0; }

    // The client area the cells are laid into.
    int ClientWidth() const { return FClientWidth; }
    int ClientHeight() const { return FClientHeight; }
    void SetClientSize(int Width, int Height);

    // Current cell, anchor and selection.
    int Col() const { return FCurrent.X; }
    int Row() const { return FCurrent.Y; }
    void SetCol(int Value);
    void SetRow(int Value);
    TGridCoord Current() const { return FCurrent; }
    TGridCoord Anchor() const { return FAnchor; }
    TGridRect Selection() const { return GridRect(FCurrent, FAnchor); }
    void SetSelection(const TGridRect& Value);
    // Moves the current cell through the select-cell query; returns whether it moved.
    bool FocusCell(int ACol, int ARow, bool MoveAnchor);
    bool MoveCurrent(int ACol, int ARow, bool MoveAnchor, bool Show);

    // Scrolling.
    int TopRow() const { return FTopLeft.Y; }
    int LeftCol() const { return FTopLeft.X; }
    void SetTopRow(int Value);
    void SetLeftCol(int Value);
    void MoveTopLeft(int ALeft, int ATop);
    TGridCoord MaxTopLeft() const;
    // Scrolls so that the cell is fully visible where the client area allows it.
    void ClampInView(const TGridCoord& Coord);
    int VisibleColCount() const;
    int VisibleRowCount() const;

    // Geometry.
    TGridAxisInfo HorzInfo() const { return CalcAxisInfo(true); }
    TGridAxisInfo VertInfo() const { return CalcAxisInfo(false); }
    QRect CellRect(int ACol, int ARow) const;
    // Every column (Horz) or row with a non-empty cell rectangle, fixed ones first, in one pass
    // over the axis (CellRect per cell walks the axis again for each).
    std::vector<TGridLineSpan> VisibleSpans(bool Horz) const;
    QRect BoxRect(int ALeft, int ATop, int ARight, int ABottom) const;
    TGridCoord MouseCoord(int X, int Y) const;
    void MouseToCell(int X, int Y, int& ACol, int& ARow) const;
    // Sizing: where a press at (X, Y) would start sizing a column or a row.
    TGridSizingInfo CalcSizingState(int X, int Y) const;
    // The width or height the sized column or row gets when the mouse is at Pos.
    void SizeTo(const TGridSizingInfo& Info, int Pos);

    // Structure.
    void MoveColumn(int FromIndex, int ToIndex); // notifies the host
    void MoveRow(int FromIndex, int ToIndex);    // notifies the host
    // Moves a column's or row's data and extent without notifying anybody; the caller adjusts
    // whatever refers to positions.
    void ShiftColumnData(int FromIndex, int ToIndex);
    void ShiftRowData(int FromIndex, int ToIndex);
    // Rows First + i receive the former rows First + Order[i] (cells, objects and heights).
    void PermuteRows(int First, const std::vector<int>& Order);

    // Cell storage.
    QString Cells(int ACol, int ARow) const;
    void SetCells(int ACol, int ARow, const QString& Value);
    TObject* Objects(int ACol, int ARow) const;
    void SetObjects(int ACol, int ARow, TObject* Value);
    QStringList RowTexts(int ARow) const;    // ColCount entries
    QStringList ColTexts(int ACol) const;    // RowCount entries
    void SetRowTexts(int ARow, const QStringList& Texts);
    void ClearRow(int ARow);                 // texts and objects
    const TGridRowData& RowData(int ARow) const;
    TGridRowData TakeRowData(int ARow);
    void PutRowData(int ARow, TGridRowData Data);

    // In-place editing.
    bool EditorMode() const { return FEditorMode; }
    void SetEditorMode(bool Value);
    bool CanEditShow() const;
    void ShowEditor();
    // Ends editing; with Accept the editor's text is handed to the host first.
    void HideEditor(bool Accept = true);
    QString EditText() const { return FEditText; }
    void SetEditText(const QString& Value) { FEditText = Value; }
    int InplaceCol() const { return FInplaceCol; }
    int InplaceRow() const { return FInplaceRow; }

private:
    TGridAxisInfo CalcAxisInfo(bool Horz) const;
    int Extent(bool Horz, int Index) const;
    int LinePos(const TGridAxisInfo& A, bool Horz, int Line) const;
    bool CalcAxis(const TGridAxisInfo& A, bool Horz, int Min, int Max, int& ScreenMin,
                  int& ScreenMax) const;
    int CoordOnAxis(const TGridAxisInfo& A, bool Horz, int N) const;
    int FirstToShowLast(const TGridAxisInfo& A, bool Horz, int Last) const;
    int MaxFirst(bool Horz) const;
    void SetFixedLines(bool Horz, int Value);
    void SetLineExtent(bool Horz, int Index, int Value);
    void MoveLine(bool Horz, int FromIndex, int ToIndex);
    // Keeps the top-left cell in range and tells the host the extents changed.
    void ExtentsChanged();
    void ClampTopLeft();
    void ClampCurrent();
    IGridCoreHost& H() const { return *FHost; }

    IGridCoreHost FNullHost;
    IGridCoreHost* FHost;
    int FColCount = 5;
    int FRowCount = 5;
    int FFixedCols = 1;
    int FFixedRows = 1;
    int FDefaultColWidth = 64;
    int FDefaultRowHeight = 24;
    std::vector<int> FColWidths; // empty: every column has the default
    std::vector<int> FRowHeights;
    int FGridLineWidth = 1;
    TGridOptions FOptions = DefaultGridOptions;
    int FClientWidth = 0;
    int FClientHeight = 0;
    TGridCoord FCurrent{1, 1};
    TGridCoord FAnchor{1, 1};
    TGridCoord FTopLeft{1, 1};
    std::vector<TGridRowData> FRows;
    bool FEditorMode = false;
    int FInplaceCol = -1;
    int FInplaceRow = -1;
    QString FEditText;
};
