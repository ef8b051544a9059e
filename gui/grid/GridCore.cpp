/*
 * Keeps a grid's state without drawing: counts, line extents, current cell and anchor, scroll
 * position, stored texts and objects, and the cell being edited. Setters bring dependent state
 * back into range and report to the host through H(). Geometry is computed afresh on request:
 * CalcAxisInfo sums up one axis, and LinePos, CalcAxis and CoordOnAxis work from that summary,
 * with Horz choosing columns or rows. Moving and sizing methods throw on a bad index, while the
 * cell storage ignores it or returns an empty value.
 */
#include "gui/grid/GridCore.h"

#include <algorithm>

namespace {

const QString SIndexOutOfRange = QStringLiteral("Grid index out of range");
const QString SFixedColTooBig = QStringLiteral("Fixed column count must be less than column count");
const QString SFixedRowTooBig = QStringLiteral("Fixed row count must be less than row count");

// A position that moved along with a column or row move.
void MoveAdjust(int& CellPos, int FromIndex, int ToIndex)
{
    if (CellPos == FromIndex) {
        CellPos = ToIndex;
        return;
    }
    // Lines between the two ends close the gap by one step. Moving 2 to 5 turns position 4 into 3;
    // moving 5 to 2 turns position 3 into 4. Positions outside the range stay.
    const int Min = std::min(FromIndex, ToIndex);
    const int Max = std::max(FromIndex, ToIndex);
    if (CellPos >= Min && CellPos <= Max)
        CellPos += FromIndex > ToIndex ? 1 : -1;
}

template <typename T>
void MoveItem(std::vector<T>& V, int FromIndex, int ToIndex)
{
    if (FromIndex < 0 || ToIndex < 0 || FromIndex >= int(V.size()) || ToIndex >= int(V.size()))
        return;
    // Rotating shifts the lines between by one and keeps their order: in a, b, c, d, moving 0 to 2
    // gives b, c, a, d, and moving 2 to 0 gives c, a, b, d.
    if (FromIndex < ToIndex)
        std::rotate(V.begin() + FromIndex, V.begin() + FromIndex + 1, V.begin() + ToIndex + 1);
    else
        std::rotate(V.begin() + ToIndex, V.begin() + FromIndex, V.begin() + FromIndex + 1);
}

// RowData returns a reference, so a row that doesn't exist needs an object that outlives the call.
const TGridRowData EmptyRow;

} // namespace

// ---- default host -------------------------------------------------------------------------

bool IGridCoreHost::HostSelectCell(int, int) { return true; }
void IGridCoreHost::HostSelectionMoved(const TGridRect&) {}
void IGridCoreHost::HostTopLeftMoved(const TGridCoord&) {}
void IGridCoreHost::HostSizeChanged(int, int) {}
void IGridCoreHost::HostColumnMoved(int, int) {}
void IGridCoreHost::HostRowMoved(int, int) {}
void IGridCoreHost::HostInvalidateCell(int, int) {}
QString IGridCoreHost::HostGetEditText(int, int) { return QString(); }
void IGridCoreHost::HostSetEditText(int, int, const QString&) {}

// ---- counts -------------------------------------------------------------------------------

TGridCore::TGridCore(IGridCoreHost* Host) : FHost(Host ? Host : &FNullHost)
{
    // FRows has one entry for each row from here on, so an ARow checked against FRowCount can
    // index it directly. The entries themselves start empty and grow as cells are stored.
    FRows.resize(FRowCount);
}

// A null host is replaced by FNullHost, so FHost always points to something that can be called.
void TGridCore::SetHost(IGridCoreHost* Host) { FHost = Host ? Host : &FNullHost; }

void TGridCore::SetColCount(int Value)
{
    if (Value == FColCount)
        return;
    if (Value < 1)
        Value = 1;
    // The fixed columns must stay fewer than the columns: with 2 fixed columns, a count of 2
    // leaves 1 fixed. SetFixedCols checks against the old count, so it has to run before the
    // change, and it also resets the current cell and the left column.
    if (Value <= FFixedCols)
        SetFixedCols(Value - 1);
    ChangeSize(Value, FRowCount);
}

void TGridCore::SetRowCount(int Value)
{
    if (Value == FRowCount)
        return;
    if (Value < 1)
        Value = 1;
    if (Value <= FFixedRows)
        SetFixedRows(Value - 1);
    ChangeSize(FColCount, Value);
}

void TGridCore::ChangeSize(int NewColCount, int NewRowCount)
{
    const int OldColCount = FColCount;
    const int OldRowCount = FRowCount;
    if (NewColCount == OldColCount && NewRowCount == OldRowCount)
        return;
    if (NewColCount < 1 || NewRowCount < 1)
        throw EInvalidGridOperation(SIndexOutOfRange);
    FColCount = NewColCount;
    FRowCount = NewRowCount;
    if (FFixedCols >= FColCount)
        FFixedCols = FColCount - 1;
    if (FFixedRows >= FRowCount)
        FFixedRows = FRowCount - 1;

    // An empty vector means that all lines have the default extent, so it is left empty; a filled
    // one must keep one entry per line.
    if (!FColWidths.empty())
        FColWidths.resize(FColCount, FDefaultColWidth);
    if (!FRowHeights.empty())
        FRowHeights.resize(FRowCount, FDefaultRowHeight);
    FRows.resize(FRowCount);
    // Rows may hold fewer cells than there are columns, so growing needs nothing. Shrinking drops
    // texts and objects beyond the last column, or they would reappear when columns are added
    // again.
    if (FColCount < OldColCount)
        for (auto& R : FRows)
            if (int(R.size()) > FColCount)
                R.resize(FColCount);
    // The edited cell is gone, so its text is dropped rather than handed to the host.
    if (FInplaceCol >= FColCount || FInplaceRow >= FRowCount)
        HideEditor(false);

    // Both clamps need the new counts and extents in place: MoveCurrent throws for a cell outside
    // the grid, and MaxFirst reads the extents.
    ClampCurrent();
    ClampTopLeft();
    H().HostSizeChanged(OldColCount, OldRowCount);
    H().HostExtentsChanged();
    H().HostInvalidateGrid();
}

void TGridCore::ClampCurrent()
{
    TGridCoord C{std::min(FCurrent.X, FColCount - 1), std::min(FCurrent.Y, FRowCount - 1)};
    if (!(C == FCurrent)) {
        // The current cell left the grid: offer the nearest cell, and take it regardless when the
        // query refuses, so that the current cell never points outside.
        if (!MoveCurrent(C.X, C.Y, true, true)) {
            FCurrent = C;
            FAnchor = C;
        }
    }
    if (FAnchor.X >= FColCount || FAnchor.Y >= FRowCount) {
        FAnchor.X = std::min(FAnchor.X, FColCount - 1);
        FAnchor.Y = std::min(FAnchor.Y, FRowCount - 1);
    }
}

void TGridCore::ClampTopLeft()
{
    TGridCoord T = FTopLeft;
    // A top line at the first scrolling line stays there whatever the furthest one is: the
    // furthest (a walk back over the lines shown) is looked up only for a grid scrolled on.
    if (T.X != FFixedCols)
        T.X = std::clamp(T.X, FFixedCols, std::max(FFixedCols, std::min(MaxFirst(true), FColCount - 1)));
    if (T.Y != FFixedRows)
        T.Y = std::clamp(T.Y, FFixedRows, std::max(FFixedRows, std::min(MaxFirst(false), FRowCount - 1)));
    if (!(T == FTopLeft)) {
        const TGridCoord Old = FTopLeft;
        FTopLeft = T;
        H().HostTopLeftMoved(Old);
    }
}

void TGridCore::SetFixedCols(int Value) { SetFixedLines(true, Value); }

void TGridCore::SetFixedRows(int Value) { SetFixedLines(false, Value); }

void TGridCore::SetFixedLines(bool Horz, int Value)
{
    int& Fixed = Horz ? FFixedCols : FFixedRows;
    if (Fixed == Value)
        return;
    // Both checks come before the first assignment, so a refused value leaves the grid unchanged.
    if (Value < 0)
        throw EInvalidGridOperation(SIndexOutOfRange);
    if (Value >= (Horz ? FColCount : FRowCount))
        throw EInvalidGridOperation(Horz ? SFixedColTooBig : SFixedRowTooBig);
    Fixed = Value;
    (Horz ? FTopLeft.X : FTopLeft.Y) = Value;
    (Horz ? FCurrent.X : FCurrent.Y) = Value;
    FAnchor = FCurrent;
    if (HasOption(goRowSelect))
        FAnchor.X = FColCount - 1;
    H().HostExtentsChanged();
    H().HostInvalidateGrid();
}

// ---- extents ------------------------------------------------------------------------------

void TGridCore::ExtentsChanged()
{
    ClampTopLeft();
    H().HostExtentsChanged();
    H().HostInvalidateGrid();
}

void TGridCore::SetDefaultColWidth(int Value)
{
    // A new default applies to all columns: widths set one by one are dropped.
    FColWidths.clear();
    FDefaultColWidth = Value;
    ExtentsChanged();
}

void TGridCore::SetDefaultRowHeight(int Value)
{
    FRowHeights.clear();
    FDefaultRowHeight = Value;
    ExtentsChanged();
}

int TGridCore::ColWidths(int ACol) const
{
    if (ACol >= 0 && ACol < int(FColWidths.size()))
        return FColWidths[ACol];
    return FDefaultColWidth;
}

int TGridCore::RowHeights(int ARow) const
{
    if (ARow >= 0 && ARow < int(FRowHeights.size()))
        return FRowHeights[ARow];
    return FDefaultRowHeight;
}

void TGridCore::SetColWidths(int ACol, int Value) { SetLineExtent(true, ACol, Value); }

void TGridCore::SetRowHeights(int ARow, int Value) { SetLineExtent(false, ARow, Value); }

void TGridCore::SetLineExtent(bool Horz, int Index, int Value)
{
    const int Count = Horz ? FColCount : FRowCount;
    if (Index < 0 || Index >= Count)
        throw EInvalidGridOperation(SIndexOutOfRange);
    if (Extent(Horz, Index) == Value)
        return;
    std::vector<int>& Extents = Horz ? FColWidths : FRowHeights;
    // The per-line extents are created when the first line departs from the default, filled with
    // that default so the others keep their size.
    if (Extents.empty())
        Extents.assign(Count, Horz ? FDefaultColWidth : FDefaultRowHeight);
    Extents[Index] = Value;
    ExtentsChanged();
}

void TGridCore::SetGridLineWidth(int Value)
{
    if (Value == FGridLineWidth)
        return;
    FGridLineWidth = std::max(0, Value);
    ExtentsChanged();
}

void TGridCore::SetOptions(TGridOptions Value)
{
    // CanEditShow refuses an editor while rows are selected, so the two options can't be on
    // together; row selection wins.
    if (Value & goRowSelect)
        Value &= ~unsigned(goAlwaysShowEditor);
    if (Value == FOptions)
        return;
    FOptions = Value;
    if (!FEditorMode) {
        if (HasOption(goAlwaysShowEditor))
            ShowEditor();
        else
            HideEditor();
    }
    // The move to the same cell makes the current cell and anchor span the row; the view isn't
    // scrolled. The host may refuse it like any other move.
    if (HasOption(goRowSelect))
        MoveCurrent(FCurrent.X, FCurrent.Y, true, false);
    H().HostExtentsChanged();
    H().HostInvalidateGrid();
}

void TGridCore::SetClientSize(int Width, int Height)
{
    if (Width == FClientWidth && Height == FClientHeight)
        return;
    FClientWidth = std::max(0, Width);
    FClientHeight = std::max(0, Height);
    ClampTopLeft();
}

// ---- geometry -----------------------------------------------------------------------------

int TGridCore::Extent(bool Horz, int Index) const
{
    return Horz ? ColWidths(Index) : RowHeights(Index);
}

TGridAxisInfo TGridCore::CalcAxisInfo(bool Horz) const
{
    TGridAxisInfo A;
    const bool Lines = Horz ? (FOptions & (goFixedVertLine | goVertLine)) != 0
                            : (FOptions & (goFixedHorzLine | goHorzLine)) != 0;
    A.EffectiveLineWidth = Lines ? FGridLineWidth : 0;
    A.FixedCellCount = Horz ? FFixedCols : FFixedRows;
    A.GridCellCount = Horz ? FColCount : FRowCount;
    A.FirstGridCell = Horz ? FTopLeft.X : FTopLeft.Y;
    A.GridExtent = Horz ? FClientWidth : FClientHeight;
    A.FixedBoundary = 0;
    for (int I = 0; I < A.FixedCellCount; ++I)
        A.FixedBoundary += Extent(Horz, I) + A.EffectiveLineWidth;
    // The first scrolling line counts as the last full one even when it doesn't fit, so the
    // visible counts never drop below 1.
    A.LastFullVisibleCell = A.FirstGridCell;
    A.FullVisBoundary = A.FixedBoundary;
    A.GridBoundary = A.FixedBoundary;
    for (int I = A.FirstGridCell; I < A.GridCellCount; ++I) {
        A.GridBoundary += Extent(Horz, I) + A.EffectiveLineWidth;
        // The grid line after the last cell may fall outside the client area; the cell is still
        // fully visible.
        if (A.GridBoundary > A.GridExtent + A.EffectiveLineWidth) {
            A.GridBoundary = A.GridExtent;
            break;
        }
        A.LastFullVisibleCell = I;
        A.FullVisBoundary = A.GridBoundary;
    }
    return A;
}

// Start of a line (a column or row) on the axis, for a fixed line or one at or after the first
// visible line; -1 when it starts beyond the client area.
int TGridCore::LinePos(const TGridAxisInfo& A, bool Horz, int Line) const
{
    int Result = 0;
    int Start = 0;
    if (Line >= A.FixedCellCount) {
        Result = A.FixedBoundary;
        Start = A.FirstGridCell;
    }
    for (int I = Start; I < Line; ++I) {
        Result += Extent(Horz, I) + A.EffectiveLineWidth;
        if (Result >= A.GridExtent)
            return -1;
    }
    return Result < A.GridExtent ? Result : -1;
}

// Cuts the range Min to Max to what is on screen and gives its start and its end, the end
// exclusive and without the trailing grid line. Returns false when nothing of it shows, and the
// outputs must then not be used.
bool TGridCore::CalcAxis(const TGridAxisInfo& A, bool Horz, int Min, int Max, int& ScreenMin,
                         int& ScreenMax) const
{
    if (Min < 0)
        Min = 0;
    if (Max >= A.GridCellCount)
        Max = A.GridCellCount - 1;
    if (Min > Max)
        return false;
    // Lines between the fixed part and the first visible line are scrolled out, and LinePos has no
    // position for them, so the range starts at the first visible line.
    if (Min >= A.FixedCellCount && Min < A.FirstGridCell) {
        if (Max < A.FirstGridCell)
            return false;
        Min = A.FirstGridCell;
    }
    if (Max >= A.FixedCellCount && Max < A.FirstGridCell)
        Max = A.FixedCellCount - 1; // a range from the fixed cells into the scrolled-out ones
    // One line past the last full one may be partly visible; nothing after it needs measuring.
    if (Max > A.LastFullVisibleCell + 1)
        Max = A.LastFullVisibleCell + 1;
    if (Min > Max)
        return false;
    const int Start = LinePos(A, Horz, Min);
    if (Start < 0)
        return false;
    int Stop = -1;
    // The last line may start beyond the client area; step back to one that doesn't. Min has a
    // position, so the loop finds one at the latest there.
    while (Max >= Min && (Stop = LinePos(A, Horz, Max)) < 0)
        --Max;
    ScreenMin = Start;
    ScreenMax = std::min(Stop + Extent(Horz, Max), A.GridExtent);
    return ScreenMax > ScreenMin;
}

QRect TGridCore::BoxRect(int ALeft, int ATop, int ARight, int ABottom) const
{
    if (ALeft > ARight || ATop > ABottom)
        return QRect();
    const TGridAxisInfo Horz = CalcAxisInfo(true);
    const TGridAxisInfo Vert = CalcAxisInfo(false);
    int L, R, T, B;
    // Both axes must show something. The ends are exclusive, so the size is a plain difference.
    if (!CalcAxis(Horz, true, ALeft, ARight, L, R) || !CalcAxis(Vert, false, ATop, ABottom, T, B))
        return QRect();
    return QRect(L, T, R - L, B - T);
}

QRect TGridCore::CellRect(int ACol, int ARow) const { return BoxRect(ACol, ARow, ACol, ARow); }

std::vector<TGridLineSpan> TGridCore::VisibleSpans(bool Horz) const
{
    const TGridAxisInfo A = CalcAxisInfo(Horz);
    std::vector<TGridLineSpan> Spans;
    // The same positions LinePos gives, accumulated: a line starting at or beyond the client
    // area has none, nor has any after it in its group.
    auto Walk = [&](int First, int Last, int Pos) {
        for (int I = First; I <= Last; ++I) {
            if (Pos >= A.GridExtent)
                return;
            const int Ext = Extent(Horz, I);
            const int End = std::min(Pos + Ext, A.GridExtent);
            // Lines of zero extent give no span, so callers see just lines with something to draw.
            if (End > Pos)
                Spans.push_back(TGridLineSpan{I, Pos, End});
            Pos += Ext + A.EffectiveLineWidth;
        }
    };
    Walk(0, std::min(A.FixedCellCount, A.GridCellCount) - 1, 0);
    Walk(std::max(A.FirstGridCell, A.FixedCellCount), std::min(A.LastFullVisibleCell + 1, A.GridCellCount - 1),
         A.FixedBoundary);
    return Spans;
}

int TGridCore::CoordOnAxis(const TGridAxisInfo& A, bool Horz, int N) const
{
    if (N < 0 || N >= A.GridExtent)
        return -1;
    int Start, Stop, Line;
    if (N < A.FixedBoundary) {
        Start = 0;
        Stop = A.FixedCellCount - 1;
        Line = 0;
    } else {
        Start = A.FirstGridCell;
        Stop = A.GridCellCount - 1;
        Line = A.FixedBoundary;
    }
    for (int I = Start; I <= Stop; ++I) {
        Line += Extent(Horz, I) + A.EffectiveLineWidth;
        if (N < Line)
            return I;
        if (Line >= A.GridExtent)
            break;
    }
    return -1;
}

TGridCoord TGridCore::MouseCoord(int X, int Y) const
{
    TGridCoord C{CoordOnAxis(CalcAxisInfo(true), true, X), CoordOnAxis(CalcAxisInfo(false), false, Y)};
    // A point that misses on one axis misses altogether, so callers get either a full cell or -1
    // for both.
    if (C.X < 0)
        C.Y = -1;
    else if (C.Y < 0)
        C.X = -1;
    return C;
}

void TGridCore::MouseToCell(int X, int Y, int& ACol, int& ARow) const
{
    const TGridCoord C = MouseCoord(X, Y);
    ACol = C.X;
    ARow = C.Y;
}

TGridSizingInfo TGridCore::CalcSizingState(int X, int Y) const
{
    TGridSizingInfo Info;
    if (!(FOptions & (goColSizing | goRowSizing)))
        return Info;
    const TGridAxisInfo Horz = CalcAxisInfo(true);
    const TGridAxisInfo Vert = CalcAxisInfo(false);

    auto AxisState = [&](const TGridAxisInfo& A, bool IsHorz, int Pos, TGridSizingState NewState) {
        int Line = A.FixedBoundary;
        int Range = A.EffectiveLineWidth;
        int Back = 0;
        // A thin grid line is hard to hit, so the zone is widened to 7 around it. With a line
        // width of 1, Back is 3, and an edge at 51 reacts from 48 to 55.
        if (Range < 7) {
            Range = 7;
            Back = (Range - A.EffectiveLineWidth) / 2;
        }
        for (int I = A.FirstGridCell; I < A.GridCellCount; ++I) {
            const int CellStart = Line;
            Line += Extent(IsHorz, I);
            // An edge past the visible part can't be grabbed, and neither can any after it.
            if (Line > A.GridBoundary)
                break;
            if (Pos >= Line - Back && Pos <= Line - Back + Range) {
                Info.State = NewState;
                Info.Pos = Line;
                Info.Ofs = Line - Pos;
                Info.Index = I;
                Info.Start = CellStart;
                return;
            }
            Line += A.EffectiveLineWidth;
        }
    };

    if (X > Horz.FixedBoundary && HasOption(goColSizing)) {
        // Columns are sized from the fixed rows only; below them the pointer is over the cells.
        // Rows follow the same rule with the fixed columns.
        if (Y >= Vert.FixedBoundary)
            return Info;
        AxisState(Horz, true, X, TGridSizingState::gsColSizing);
    } else if (Y > Vert.FixedBoundary && HasOption(goRowSizing)) {
        if (X >= Horz.FixedBoundary)
            return Info;
        AxisState(Vert, false, Y, TGridSizingState::gsRowSizing);
    }
    return Info;
}

void TGridCore::SizeTo(const TGridSizingInfo& Info, int Pos)
{
    // Ofs keeps the distance between the pointer and the edge from the moment of the grab, so the
    // edge doesn't jump. A column starting at 21 with its edge at 51, grabbed at 49, has Ofs 2;
    // dropped at 69 it becomes 69 + 2 - 21 = 50 wide. At least 1 is left.
    const int NewSize = std::max(1, Pos + Info.Ofs - Info.Start);
    if (Info.State == TGridSizingState::gsColSizing)
        SetColWidths(Info.Index, NewSize);
    else if (Info.State == TGridSizingState::gsRowSizing)
        SetRowHeights(Info.Index, NewSize);
}

// ---- current cell, selection, scrolling ---------------------------------------------------

void TGridCore::SetCol(int Value)
{
    if (Value != FCurrent.X)
        FocusCell(Value, FCurrent.Y, true);
}

void TGridCore::SetRow(int Value)
{
    if (Value != FCurrent.Y)
        FocusCell(FCurrent.X, Value, true);
}

bool TGridCore::FocusCell(int ACol, int ARow, bool MoveAnchor)
{
    return MoveCurrent(ACol, ARow, MoveAnchor, true);
}

bool TGridCore::MoveCurrent(int ACol, int ARow, bool MoveAnchor, bool Show)
{
    if (ACol < 0 || ARow < 0 || ACol >= FColCount || ARow >= FRowCount)
        throw EInvalidGridOperation(SIndexOutOfRange);
    // The host is asked before anything changes, so a refusal leaves the current cell, selection
    // and editor as they were.
    if (!H().HostSelectCell(ACol, ARow))
        return false;
    // The old selection must be read before FCurrent and FAnchor change; the host receives it to
    // compare with the new one.
    const TGridRect OldSel = Selection();
    const TGridCoord OldCurrent = FCurrent;
    FCurrent = TGridCoord{ACol, ARow};
    if (!HasOption(goAlwaysShowEditor))
        HideEditor();
    // Without goRangeSelect the anchor follows the cell whatever the caller asked for.
    if (MoveAnchor || !HasOption(goRangeSelect)) {
        FAnchor = FCurrent;
        if (HasOption(goRowSelect))
            FAnchor.X = FColCount - 1;
    }
    // With row selection the current cell sits in the first scrolling column and the anchor in the
    // last one, whichever column was asked for.
    if (HasOption(goRowSelect))
        FCurrent.X = FFixedCols;
    if (Show)
        ClampInView(FCurrent);
    H().HostSelectionMoved(OldSel);
    H().HostInvalidateCell(OldCurrent.X, OldCurrent.Y);
    H().HostInvalidateCell(FCurrent.X, FCurrent.Y);
    if (HasOption(goAlwaysShowEditor) && !FEditorMode)
        ShowEditor();
    H().HostCurrentMoved();
    return true;
}

// The anchor takes the left top corner and the current cell the right bottom one. Values outside
// are clamped instead of throwing; the host isn't asked for permission, and the view doesn't
// scroll.
void TGridCore::SetSelection(const TGridRect& Value)
{
    const TGridRect OldSel = Selection();
    auto Clamp = [](int V, int Lo, int Hi) { return std::clamp(V, Lo, std::max(Lo, Hi)); };
    FAnchor = TGridCoord{Clamp(Value.Left, 0, FColCount - 1), Clamp(Value.Top, 0, FRowCount - 1)};
    const TGridCoord OldCurrent = FCurrent;
    FCurrent = TGridCoord{Clamp(Value.Right, 0, FColCount - 1), Clamp(Value.Bottom, 0, FRowCount - 1)};
    H().HostSelectionMoved(OldSel);
    // A cursor moved by code is a cursor move all the same: screen readers follow it.
    if (!(FCurrent == OldCurrent))
        H().HostCurrentMoved();
}

void TGridCore::SetTopRow(int Value)
{
    // Any scrolling row may become the top one, even one that leaves empty space below it; a later
    // ClampTopLeft may bring it back.
    Value = std::clamp(Value, FFixedRows, std::max(FFixedRows, FRowCount - 1));
    if (Value != FTopLeft.Y)
        MoveTopLeft(FTopLeft.X, Value);
}

void TGridCore::SetLeftCol(int Value)
{
    Value = std::clamp(Value, FFixedCols, std::max(FFixedCols, FColCount - 1));
    if (Value != FTopLeft.X)
        MoveTopLeft(Value, FTopLeft.Y);
}

void TGridCore::MoveTopLeft(int ALeft, int ATop)
{
    if (ALeft == FTopLeft.X && ATop == FTopLeft.Y)
        return;
    const TGridCoord Old = FTopLeft;
    FTopLeft = TGridCoord{ALeft, ATop};
    H().HostTopLeftMoved(Old);
}

// The first line that keeps the line Last fully visible at the far end.
int TGridCore::FirstToShowLast(const TGridAxisInfo& A, bool Horz, int Last) const
{
    int Result = Last;
    int Line = A.GridExtent + A.EffectiveLineWidth;
    for (int I = Last; I >= A.FixedCellCount; --I) {
        const int E = Extent(Horz, I);
        // Hidden lines take no room and can't become the first line.
        if (E > 0) {
            Line -= E + A.EffectiveLineWidth;
            if (Line < A.FixedBoundary)
                break;
            Result = I;
        }
    }
    return std::max(Result, A.FixedCellCount);
}

int TGridCore::MaxFirst(bool Horz) const
{
    // Only the fixed part and the extent count here: no walk over the visible lines (a burst of
    // added rows asks this once per row).
    TGridAxisInfo A;
    const bool Lines = Horz ? (FOptions & (goFixedVertLine | goVertLine)) != 0
                            : (FOptions & (goFixedHorzLine | goHorzLine)) != 0;
    A.EffectiveLineWidth = Lines ? FGridLineWidth : 0;
    A.FixedCellCount = Horz ? FFixedCols : FFixedRows;
    A.GridCellCount = Horz ? FColCount : FRowCount;
    A.GridExtent = Horz ? FClientWidth : FClientHeight;
    A.FixedBoundary = 0;
    for (int I = 0; I < A.FixedCellCount; ++I)
        A.FixedBoundary += Extent(Horz, I) + A.EffectiveLineWidth;
    // FirstToShowLast reads the fixed count, line width, extent and fixed boundary; a further
    // field used there must be filled here too.
    return FirstToShowLast(A, Horz, A.GridCellCount - 1);
}

TGridCoord TGridCore::MaxTopLeft() const { return TGridCoord{MaxFirst(true), MaxFirst(false)}; }

void TGridCore::ClampInView(const TGridCoord& Coord)
{
    // Before the grid has a size no line would fit, and scrolling would only move the view
    // needlessly.
    if (FClientWidth <= 0 || FClientHeight <= 0)
        return;
    const TGridAxisInfo Horz = CalcAxisInfo(true);
    const TGridAxisInfo Vert = CalcAxisInfo(false);
    if (Coord.X <= Horz.LastFullVisibleCell && Coord.Y <= Vert.LastFullVisibleCell
        && Coord.X >= FTopLeft.X && Coord.Y >= FTopLeft.Y)
        return;
    TGridCoord T = FTopLeft;
    // Fixed cells are on screen already, so they don't scroll their axis. Otherwise the view moves
    // as little as needed: to the cell itself when it lies before the view, or until it just fits
    // at the far end.
    if (Coord.X >= FFixedCols) {
        if (Coord.X < FTopLeft.X)
            T.X = Coord.X;
        else if (Coord.X > Horz.LastFullVisibleCell)
            T.X = FirstToShowLast(Horz, true, Coord.X);
    }
    if (Coord.Y >= FFixedRows) {
        if (Coord.Y < FTopLeft.Y)
            T.Y = Coord.Y;
        else if (Coord.Y > Vert.LastFullVisibleCell)
            T.Y = FirstToShowLast(Vert, false, Coord.Y);
    }
    MoveTopLeft(T.X, T.Y);
}

int TGridCore::VisibleColCount() const
{
    const TGridAxisInfo A = CalcAxisInfo(true);
    // Counts fully visible scrolling columns, not the fixed ones: first 1 and last full 2 give 2.
    return A.LastFullVisibleCell - FTopLeft.X + 1;
}

int TGridCore::VisibleRowCount() const
{
    const TGridAxisInfo A = CalcAxisInfo(false);
    return A.LastFullVisibleCell - FTopLeft.Y + 1;
}

// ---- structure ----------------------------------------------------------------------------

void TGridCore::ShiftColumnData(int FromIndex, int ToIndex)
{
    if (FromIndex == ToIndex || FromIndex < 0 || ToIndex < 0 || FromIndex >= FColCount
        || ToIndex >= FColCount)
        return;
    if (!FColWidths.empty())
        MoveItem(FColWidths, FromIndex, ToIndex);
    const int Need = std::max(FromIndex, ToIndex) + 1;
    for (auto& R : FRows) {
        if (int(R.size()) <= std::min(FromIndex, ToIndex))
            continue; // nothing stored in the columns that take part
        // Rows store cells only up to the last one written, so a short row is extended to take the
        // move: with 2 cells, moving column 1 to 4 needs 5. MoveItem would otherwise do nothing.
        if (int(R.size()) < Need)
            R.resize(Need);
        MoveItem(R, FromIndex, ToIndex);
    }
}

void TGridCore::ShiftRowData(int FromIndex, int ToIndex)
{
    if (FromIndex == ToIndex || FromIndex < 0 || ToIndex < 0 || FromIndex >= FRowCount
        || ToIndex >= FRowCount)
        return;
    if (!FRowHeights.empty())
        MoveItem(FRowHeights, FromIndex, ToIndex);
    MoveItem(FRows, FromIndex, ToIndex);
}

void TGridCore::MoveColumn(int FromIndex, int ToIndex) { MoveLine(true, FromIndex, ToIndex); }

void TGridCore::MoveRow(int FromIndex, int ToIndex) { MoveLine(false, FromIndex, ToIndex); }

void TGridCore::MoveLine(bool Horz, int FromIndex, int ToIndex)
{
    if (FromIndex == ToIndex)
        return;
    const int Count = Horz ? FColCount : FRowCount;
    if (FromIndex < 0 || ToIndex < 0 || FromIndex >= Count || ToIndex >= Count)
        throw EInvalidGridOperation(SIndexOutOfRange);
    if (Horz)
        ShiftColumnData(FromIndex, ToIndex);
    else
        ShiftRowData(FromIndex, ToIndex);
    // The current cell, the anchor and the edited cell follow their contents to the new index, so
    // the editor still writes to the cell it was opened on. HostSelectCell isn't asked.
    MoveAdjust(Horz ? FCurrent.X : FCurrent.Y, FromIndex, ToIndex);
    MoveAdjust(Horz ? FAnchor.X : FAnchor.Y, FromIndex, ToIndex);
    int& Inplace = Horz ? FInplaceCol : FInplaceRow;
    if (Inplace >= 0)
        MoveAdjust(Inplace, FromIndex, ToIndex);
    H().HostInvalidateGrid();
    if (Horz)
        H().HostColumnMoved(FromIndex, ToIndex);
    else
        H().HostRowMoved(FromIndex, ToIndex);
    H().HostExtentsChanged();
}

// Order[I] is the old offset from First of the row that ends up at First + I. With First 1 and
// Order 2, 0, 1, old row 3 comes to row 1, row 1 to row 2 and row 2 to row 3. Each offset must
// occur once, because rows are moved out, not copied. The current cell and the anchor keep their
// indexes.
void TGridCore::PermuteRows(int First, const std::vector<int>& Order)
{
    const int N = int(Order.size());
    if (First < 0 || First + N > FRowCount)
        throw EInvalidGridOperation(SIndexOutOfRange);
    std::vector<TGridRowData> Moved;
    Moved.reserve(N);
    for (int I = 0; I < N; ++I) {
        const int From = Order[I];
        if (From < 0 || From >= N)
            throw EInvalidGridOperation(SIndexOutOfRange);
        Moved.push_back(std::move(FRows[First + From]));
    }
    for (int I = 0; I < N; ++I)
        FRows[First + I] = std::move(Moved[I]);
    // Individual heights travel with their rows; with default heights there is nothing to reorder.
    if (!FRowHeights.empty()) {
        std::vector<int> Heights(N);
        for (int I = 0; I < N; ++I)
            Heights[I] = FRowHeights[First + Order[I]];
        std::copy(Heights.begin(), Heights.end(), FRowHeights.begin() + First);
    }
    H().HostInvalidateGrid();
}

// ---- storage ------------------------------------------------------------------------------

QString TGridCore::Cells(int ACol, int ARow) const
{
    if (ARow < 0 || ARow >= FRowCount || ACol < 0)
        return QString();
    const TGridRowData& R = FRows[ARow];
    // A cell past the stored end of its row was never filled and reads as empty.
    return ACol < int(R.size()) ? R[ACol].Text : QString();
}

void TGridCore::SetCells(int ACol, int ARow, const QString& Value)
{
    if (ARow < 0 || ARow >= FRowCount || ACol < 0 || ACol >= FColCount)
        return;
    TGridRowData& R = FRows[ARow];
    if (ACol >= int(R.size())) {
        // Storing nothing in a cell that isn't there changes nothing, so the row stays short.
        if (Value.isEmpty())
            return;
        // A row filled column by column (thousands at a time in a burst) grows once.
        R.reserve(size_t(FColCount));
        R.resize(ACol + 1);
    }
    R[ACol].Text = Value;
    H().HostInvalidateCell(ACol, ARow);
}

TObject* TGridCore::Objects(int ACol, int ARow) const
{
    if (ARow < 0 || ARow >= FRowCount || ACol < 0)
        return nullptr;
    const TGridRowData& R = FRows[ARow];
    return ACol < int(R.size()) ? R[ACol].Object : nullptr;
}

// Stores the bare pointer; the one it replaces is overwritten, not deleted. Nothing is repainted,
// unlike SetCells.
void TGridCore::SetObjects(int ACol, int ARow, TObject* Value)
{
    if (ARow < 0 || ARow >= FRowCount || ACol < 0 || ACol >= FColCount)
        return;
    TGridRowData& R = FRows[ARow];
    if (ACol >= int(R.size())) {
        if (!Value)
            return;
        R.reserve(size_t(FColCount));
        R.resize(ACol + 1);
    }
    R[ACol].Object = Value;
}

QStringList TGridCore::RowTexts(int ARow) const
{
    QStringList L;
    L.reserve(FColCount);
    for (int C = 0; C < FColCount; ++C)
        L.append(Cells(C, ARow));
    return L;
}

QStringList TGridCore::ColTexts(int ACol) const
{
    QStringList L;
    L.reserve(FRowCount);
    for (int R = 0; R < FRowCount; ++R)
        L.append(Cells(ACol, R));
    return L;
}

void TGridCore::SetRowTexts(int ARow, const QStringList& Texts)
{
    // Columns beyond the end of the list are emptied, and texts beyond the last column are
    // ignored.
    for (int C = 0; C < FColCount; ++C)
        SetCells(C, ARow, C < Texts.size() ? Texts[C] : QString());
}

void TGridCore::ClearRow(int ARow)
{
    if (ARow < 0 || ARow >= FRowCount)
        return;
    FRows[ARow].clear();
    H().HostInvalidateGrid();
}

// The reference points into the grid's own storage, so it shouldn't be kept across changes of the
// row count or row moves.
const TGridRowData& TGridCore::RowData(int ARow) const
{
    if (ARow < 0 || ARow >= FRowCount)
        return EmptyRow;
    return FRows[ARow];
}

TGridRowData TGridCore::TakeRowData(int ARow)
{
    if (ARow < 0 || ARow >= FRowCount)
        return {};
    TGridRowData D = std::move(FRows[ARow]);
    // A moved-from vector has unspecified contents; clearing it makes the row definitely empty.
    FRows[ARow].clear();
    return D;
}

void TGridCore::PutRowData(int ARow, TGridRowData Data)
{
    if (ARow < 0 || ARow >= FRowCount)
        return;
    // Keeps the rule that no row stores more cells than there are columns.
    if (int(Data.size()) > FColCount)
        Data.resize(FColCount);
    FRows[ARow] = std::move(Data);
    H().HostInvalidateGrid();
}

// ---- in-place editing ---------------------------------------------------------------------

bool TGridCore::CanEditShow() const
{
    // The comparison holds when goEditing is on and goRowSelect is off. Fixed cells can't be
    // edited.
    return (FOptions & (goRowSelect | goEditing)) == goEditing && FCurrent.X >= FFixedCols
           && FCurrent.Y >= FFixedRows;
}

void TGridCore::SetEditorMode(bool Value)
{
    if (Value)
        ShowEditor();
    else
        HideEditor();
}

void TGridCore::ShowEditor()
{
    if (!CanEditShow())
        return;
    FEditorMode = true;
    // The editor is already on this cell: returning here keeps the text typed so far instead of
    // fetching it again.
    if (FInplaceCol == FCurrent.X && FInplaceRow == FCurrent.Y)
        return;
    FInplaceCol = FCurrent.X;
    FInplaceRow = FCurrent.Y;
    FEditText = H().HostGetEditText(FInplaceCol, FInplaceRow);
    H().HostEditorShown();
}

void TGridCore::HideEditor(bool Accept)
{
    FEditorMode = false;
    if (FInplaceCol < 0 || FInplaceRow < 0)
        return;
    const int C = FInplaceCol;
    const int R = FInplaceRow;
    // The edited cell is forgotten before the host is called, so a nested HideEditor from one of
    // its callbacks returns early and the text isn't stored twice. C and R keep the position for
    // that call.
    FInplaceCol = -1;
    FInplaceRow = -1;
    if (Accept)
        H().HostSetEditText(C, R, FEditText);
    H().HostEditorHidden();
}
