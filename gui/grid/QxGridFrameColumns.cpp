// The grid frame's columns: their properties, editors and check boxes, super captions, and
// widths (fitting, elastic sharing, user sizing).
#include "gui/grid/QxGridFrameU.h"

#include "QxCommon/QxExceptionU.h"
#include "QxCommon/QxObjectU.h"
#include "QxCommon/SysUtilsU.h"
#include "QxCommon/gui/QxGuiUtilsU.h"
#include "shared-client-components/ControlAlignU.h"

#include <QFontMetrics>

#include <algorithm>

using namespace ixoacc;

namespace {

// Computes A * B / C with a 64-bit product, so large widths do not overflow on the way. With a
// positive C it rounds halves away from zero: 7 * 1 / 2 gives 4, and -7 * 1 / 2 gives -4. A zero
// divisor gives -1.
int MulDiv(int A, int B, int C)
{
    if (C == 0)
        return -1;
    const qint64 P = qint64(A) * B;
    const qint64 Q = (P >= 0) == (C > 0) ? (P + qAbs(C) / 2) / C : (P - qAbs(C) / 2) / C;
    return int(Q);
}

} // namespace

// ---- columns ------------------------------------------------------------------------------

int TQxGridFrame::ColCount() const { return Grid->ColCount(); }

// Column properties are kept as the object of the header cell in row 0. The result is null for an
// index outside the grid or a column without properties, and the pointer must not be held across
// SetColCount or DelCol, which delete the object.
TColumnProp* TQxGridFrame::ColumnProp(int ACol) const
{
    if (ACol < 0 || ACol >= Grid->ColCount())
        return nullptr;
    return dynamic_cast<TColumnProp*>(Grid->Objects(ACol, 0));
}

// Keeps the grid, the filter grid and FOldWidth at the same length. It frees no properties and
// does no fitting, so a caller that shrinks the grid has to clean up first.
void TQxGridFrame::SetColumnCountRaw(int Value)
{
    Grid->SetColCount(Value);
    sgFind->SetColCount(Value);
    FOldWidth.resize(Value, Grid->DefaultColWidth());
}

void TQxGridFrame::SetColCount(int Value)
{
    if (Value == Grid->ColCount())
        return;
    // The properties of the dropped columns are freed while their header cells still exist. The
    // lower bound of 0 keeps a negative Value from running past the first column.
    for (int C = Grid->ColCount() - 1; C >= std::max(Value, 0); --C) {
        if (TColumnProp* P = ColumnProp(C)) {
            // FElastic is the sum of the positive shares, so a column that goes has to take its
            // share with it.
            if (P->Elastic > 0)
                FElastic -= P->Elastic;
            delete P;
            Grid->SetObjects(C, 0, nullptr);
        }
    }
    SetColumnCountRaw(Value);
    // The sort column was cut off, so the rows no longer count as sorted.
    if (FSortColumn >= Grid->ColCount()) {
        FSortColumn = -1;
        FSorted = false;
    }
    FitElasticColumns(-1);
}

// Tells whether the column has properties, creating them if asked. A header cell that holds some
// other object raises an exception, since replacing it would lose that object. An index outside
// the grid gives false even with Create.
bool TQxGridFrame::CheckColumnProperty(int ACol, bool Create)
{
    if (ACol < 0 || ACol >= Grid->ColCount())
        return false;
    TObject* O = Grid->Objects(ACol, 0);
    if (O) {
        if (dynamic_cast<TColumnProp*>(O))
            return true;
        throw EQxException(ClassName(), QStringLiteral("CheckColumnProperty"),
                           QStringLiteral("Column header already contains ") + O->ClassName());
    }
    if (!Create)
        return false;
    Grid->SetObjects(ACol, 0, new TColumnProp());
    return true;
}

// Fills in only the missing entries, from the present widths, so that callers can index FOldWidth
// by any column; existing entries stay as they are.
void TQxGridFrame::GrowOldWidth()
{
    while (int(FOldWidth.size()) < Grid->ColCount())
        FOldWidth.push_back(Grid->ColWidths(int(FOldWidth.size())));
}

void TQxGridFrame::RecalcFixedColWidth()
{
    FFixedColWidth = 0;
    // Each fixed column counts with the line beside it.
    for (int C = 0; C < Grid->FixedCols(); ++C)
        FFixedColWidth += Grid->ColWidths(C) + Grid->Core().HorzInfo().EffectiveLineWidth;
}

void TQxGridFrame::MoveFindColumn(int FromIndex, int ToIndex)
{
    sgFind->Core().ShiftColumnData(FromIndex, ToIndex);
}

void TQxGridFrame::InsertCol(int Index)
{
    if (Index < 0)
        Index = 0;
    // Appending needs no shifting, so it is left to SetColCount; an Index far beyond the end also
    // adds the columns in between.
    if (Index >= Grid->ColCount()) {
        SetColCount(Index + 1);
        return;
    }
    // A span right of the new column moves, one around it grows: 2 to 4 becomes 3 to 5 for Index
    // 2, 2 to 5 for Index 3, and stays as it is for Index 5.
    for (TSuperCaption& S : FSupCaptions) {
        if (S.First >= Index)
            ++S.First;
        if (S.Last >= Index)
            ++S.Last;
    }
    const int Last = Grid->ColCount();
    // The new column is added at the right end and then shifted to Index. The raw variant is used
    // because elastic fitting has to wait until all the indexes below are adjusted.
    SetColumnCountRaw(Last + 1);
    Grid->Core().ShiftColumnData(Last, Index);
    // SetColumnCountRaw put the new width entry at the end; it is taken off there and inserted
    // where the column really is.
    FOldWidth.pop_back();
    FOldWidth.insert(FOldWidth.begin() + Index, Grid->DefaultColWidth());
    // Row objects belong in column 0, but the shift carried them to column 1, so they are fetched
    // back. Row 0 is left out, since its objects are the column properties and have to move along.
    if (Index == 0) {
        for (int R = 1; R < Grid->RowCount(); ++R) {
            Grid->SetObjects(0, R, Grid->Objects(1, R));
            Grid->SetObjects(1, R, nullptr);
        }
    }
    TGridCoord A = Grid->Core().Anchor();
    TGridCoord C = Grid->Core().Current();
    // Anchor and current cell stay on the columns they were on, which now have an index one
    // higher.
    if (A.X >= Index)
        ++A.X;
    if (C.X >= Index)
        ++C.X;
    Grid->SetSelection(TGridRect{A.X, A.Y, C.X, C.Y});
    FOldSel = Grid->Selection();
    if (FSortColumn >= Index)
        ++FSortColumn;
    // The filter grid follows the columns one by one only without FWideFind; only then are its
    // criteria and widths shifted along.
    if (Filter() && !FWideFind) {
        MoveFindColumn(Last, Index);
        for (int I = Index; I < Grid->ColCount(); ++I)
            sgFind->SetColWidths(I, Grid->ColWidths(I));
        sgFind->SetSelection(TGridRect{C.X, 0, C.X, 0});
    }
    // Hidden rows keep their texts outside the grid and have to get the new column too. A list
    // shorter than Index gets the empty text at its end.
    for (auto& H : FHiddenRows)
        H->Texts.insert(std::min<qsizetype>(Index, H->Texts.size()), QString());
    FitElasticColumns(-1);
}

// A negative ACol means the current column. The last remaining column is not deleted; the result
// is then false.
bool TQxGridFrame::DelCol(int ACol)
{
    if (ACol < 0)
        ACol = Grid->Col();
    if (ACol >= Grid->ColCount() || Grid->ColCount() == 1)
        return false;
    // Runs backwards because entries may be erased. Deleting column 3 turns a span 2 to 4 into 2
    // to 3; a span 3 to 3 becomes 3 to 2, is therefore empty and goes away.
    for (int I = int(FSupCaptions.size()) - 1; I >= 0; --I) {
        TSuperCaption& S = FSupCaptions[I];
        if (S.First > ACol)
            --S.First;
        if (S.Last >= ACol)
            --S.Last;
        if (S.Last < S.First) {
            FSupCaptions.erase(FSupCaptions.begin() + I);
            // The columns refer to their span by index. After the erase, references to the removed
            // span are cleared and higher ones move down by one, otherwise columns would show a
            // neighbour's caption.
            for (int C = 0; C < Grid->ColCount(); ++C)
                if (TColumnProp* P = ColumnProp(C)) {
                    if (P->FSupCapt == I)
                        P->FSupCapt = -1;
                    else if (P->FSupCapt > I)
                        --P->FSupCapt;
                }
        }
    }
    if (TColumnProp* P = ColumnProp(ACol)) {
        if (P->Elastic > 0)
            FElastic -= P->Elastic;
        delete P;
    }
    // Cleared at once, so that the shifting below does not carry a pointer to the deleted
    // properties along.
    Grid->SetObjects(ACol, 0, nullptr);
    // Noted before the filter column is cleared: only a deleted criterion can change which rows
    // match.
    const bool HadCriterion = Filter() && !FWideFind
                              && (!sgFind->Cells(ACol, 0).isEmpty() || sgFind->Objects(ACol, 0));
    const int Count = Grid->ColCount();
    int Removed = ACol;
    if (ACol == 0) {
        // Column 1 takes column 0's place: its header properties and texts; the row objects
        // stay where they are.
        Grid->SetObjects(0, 0, Grid->Objects(1, 0));
        Grid->SetObjects(1, 0, nullptr);
        for (int R = 0; R < Grid->RowCount(); ++R)
            Grid->SetCells(0, R, Grid->Cells(1, R));
        // Column 0 has taken over the contents of column 1, so column 1 is now the one to remove.
        Removed = 1;
    }
    // The removed column is moved to the right end, where reducing the count cuts it off.
    Grid->Core().ShiftColumnData(Removed, Count - 1);
    Grid->SetObjects(Count - 1, 0, nullptr);
    if (Removed < int(FOldWidth.size()))
        FOldWidth.erase(FOldWidth.begin() + Removed);
    TGridCoord A = Grid->Core().Anchor();
    TGridCoord C = Grid->Core().Current();
    // Has to be noted before C.X is adjusted; the filter grid's selection depends on it at the
    // end.
    const bool WasCurrent = C.X == ACol;
    // Columns right of the deleted one move down by one. A selection on the deleted column keeps
    // its index and so lands on the next column; if it was the last, the limit further down
    // corrects it: of 5 columns, deleting 4 leads to 3.
    if (A.X > ACol)
        --A.X;
    if (C.X > ACol)
        --C.X;
    if (FSortColumn > ACol) {
        --FSortColumn;
    } else if (FSortColumn == ACol) {
        FSorted = false;
        FSortColumn = -1;
    }
    if (Filter() && !FWideFind) {
        // The column's criterion is rotated to the end and emptied there before the filter grid is
        // shortened.
        MoveFindColumn(ACol, Count - 1);
        sgFind->SetCells(Count - 1, 0, QString());
        sgFind->SetObjects(Count - 1, 0, nullptr);
    }
    Grid->SetColCount(Count - 1);
    sgFind->SetColCount(Count - 1);
    FOldWidth.resize(Count - 1, Grid->DefaultColWidth());
    A.X = std::min(A.X, Count - 2);
    C.X = std::min(C.X, Count - 2);
    Grid->SetSelection(TGridRect{A.X, A.Y, C.X, C.Y});
    FOldSel = Grid->Selection();
    if (Filter() && !FWideFind) {
        for (int I = ACol; I < Grid->ColCount(); ++I)
            sgFind->SetColWidths(I, Grid->ColWidths(I));
        // The filter grid's own position is kept if possible and follows the main grid only when
        // the current column was deleted.
        const int FC = WasCurrent ? C.X : std::min(sgFind->Col(), Count - 2);
        sgFind->SetSelection(TGridRect{FC, 0, FC, 0});
    }
    // Hidden rows lose the same column; a list too short to have it is left alone.
    for (auto& H : FHiddenRows)
        if (ACol < H->Texts.size())
            H->Texts.removeAt(ACol);
    // Comes after the hidden rows' texts have been cut, so that filtering compares them with the
    // right columns.
    if (HadCriterion)
        ApplyFilter();
    FitElasticColumns(-1);
    return true;
}

void TQxGridFrame::MoveCol(int FromIndex, int ToIndex)
{
    if (FromIndex == ToIndex)
        return;
    Grid->MoveColumn(FromIndex, ToIndex);
}

// Brings the frame's own data in line after the grid has moved a column: row objects, old widths
// and the sort column. The event comes last, so its handler finds everything adjusted.
void TQxGridFrame::GridColMoved(QObject*, int FromIndex, int ToIndex)
{
    FColMoved = true;
    if (FromIndex == 0 || ToIndex == 0) {
        // Row objects live in column 0 whatever column is shown there.
        const int Src = FromIndex == 0 ? ToIndex : 1;
        // Moving column 0 to 3 took the row objects along to 3, while moving 3 to 0 pushed them to
        // column 1; the loop fetches them back from there. Fixed rows are left out, since row 0
        // holds the column properties.
        for (int R = Grid->FixedRows(); R < Grid->RowCount(); ++R) {
            Grid->SetObjects(0, R, Grid->Objects(Src, R));
            Grid->SetObjects(Src, R, nullptr);
        }
    }
    GrowOldWidth();
    if (FromIndex < int(FOldWidth.size()) && ToIndex < int(FOldWidth.size())) {
        const int W = FOldWidth[FromIndex];
        FOldWidth.erase(FOldWidth.begin() + FromIndex);
        FOldWidth.insert(FOldWidth.begin() + ToIndex, W);
    }
    // The sort mark follows its column. With column 3 sorted, moving 1 to 4 makes it 2, and moving
    // 5 to 2 makes it 4.
    if (FSorted && FSortColumn >= 0) {
        if (FSortColumn == FromIndex)
            FSortColumn = ToIndex;
        else if (FromIndex < ToIndex && FSortColumn > FromIndex && FSortColumn <= ToIndex)
            --FSortColumn;
        else if (FromIndex > ToIndex && FSortColumn < FromIndex && FSortColumn >= ToIndex)
            ++FSortColumn;
    }
    if (OnColMoved)
        OnColMoved(this, FromIndex, ToIndex);
}

QString TQxGridFrame::GetFullCaption(int ACol) const
{
    QString S = Captions(ACol);
    // The first span containing the column ends the search, even if its caption is empty. With
    // caption "Price" under "Net" the result is "Price (Net)".
    for (const TSuperCaption& Sc : FSupCaptions) {
        if (ACol >= Sc.First && ACol <= Sc.Last) {
            if (!Sc.Caption.isEmpty())
                S += QStringLiteral(" (") + Sc.Caption + QStringLiteral(")");
            break;
        }
    }
    return S;
}

TAlignment TQxGridFrame::Alignment(int Column) const
{
    const TColumnProp* P = ColumnProp(Column);
    return P ? P->Alignment() : taLeftJustify;
}

void TQxGridFrame::SetAlignment(int Column, TAlignment Value)
{
    // The comparison also keeps a column without properties from getting some just to be
    // left-justified, which it is anyway.
    if (Column < 0 || Column >= Grid->ColCount() || Alignment(Column) == Value)
        return;
    CheckColumnProperty(Column, true);
    ColumnProp(Column)->SetAlignment(Value);
    InvalidateCol(Column, true);
}

bool TQxGridFrame::NoEdit(int Column) const
{
    const TColumnProp* P = ColumnProp(Column);
    return P && P->NoEdit();
}

void TQxGridFrame::SetNoEdit(int Column, bool Value)
{
    if (CheckColumnProperty(Column, true))
        ColumnProp(Column)->SetNoEdit(Value);
}

bool TQxGridFrame::Link(int Column) const
{
    const TColumnProp* P = ColumnProp(Column);
    return P && P->Link;
}

void TQxGridFrame::SetLink(int Column, bool Value)
{
    if (!CheckColumnProperty(Column, true))
        return;
    ColumnProp(Column)->Link = Value;
    // The cursor is reset only when no link column is left, as the remaining ones may still need
    // it.
    bool Any = false;
    for (int C = 0; C < Grid->ColCount() && !Any; ++C)
        Any = Link(C);
    if (!Any)
        Grid->viewport()->unsetCursor();
}

TObject* TQxGridFrame::ColObject(int Col) const
{
    const TColumnProp* P = ColumnProp(Col);
    return P ? P->Data : nullptr;
}

void TQxGridFrame::SetColObject(int Col, TObject* Value)
{
    // Clearing the object of a column without properties is already fulfilled, so none are created
    // for it.
    if (!Value && !ColumnProp(Col))
        return;
    if (CheckColumnProperty(Col, true))
        ColumnProp(Col)->Data = Value;
}

bool TQxGridFrame::IsSelectable(int ACol) const
{
    // Fixed columns cannot be selected whatever their properties say; other columns can unless
    // their properties forbid it.
    if (ACol < Grid->FixedCols() || ACol >= Grid->ColCount())
        return false;
    const TColumnProp* P = ColumnProp(ACol);
    return !P || P->Selectable();
}

QWidget* TQxGridFrame::Control(int Column) const
{
    const TColumnProp* P = ColumnProp(Column);
    return P ? P->Editor() : nullptr;
}

void TQxGridFrame::SetControl(int Column, QWidget* Value, bool OwnKeys)
{
    // Unlike the other setters, this one raises an exception for a column outside the grid, so an
    // editor is not lost unnoticed. A null Value is allowed and takes the editor away.
    if (Column < 0 || Column >= Grid->ColCount() || !CheckColumnProperty(Column, true)) {
        const QString Owner = parent() ? QString::fromLatin1(parent()->metaObject()->className()) : QString();
        throw EQxException(ClassName(), QStringLiteral("SetControl"),
                           QStringLiteral("Can not add %1 to grid in %2").arg(Value ? Value->objectName() : QString(), Owner));
    }
    ColumnProp(Column)->SetEditor(Value);
    ColumnProp(Column)->OwnKeys = OwnKeys;
    if (Value) {
        // Also for an owner who handles the keys: a combo's list is widened as it drops down.
        Value->installEventFilter(this);
        // An editor stays hidden and disabled until Edit places it over a cell.
        Value->hide();
        Value->setEnabled(false);
    }
}

// ---- check boxes --------------------------------------------------------------------------

bool TQxGridFrame::IsCheckBox(int Column) const
{
    const TColumnProp* P = ColumnProp(Column);
    return P && P->IsCheckBox();
}

bool TQxGridFrame::IsCheckBoxCell(int ACol, int ARow) const
{
    const TColumnProp* P = ColumnProp(ACol);
    if (!P || !P->IsCheckBox())
        return false;
    // In a check box column only rows with an object show a box by default; that answer is handed
    // to OnMixCheck, so columns can mix boxes and plain texts.
    bool Box = QxObjects(ARow) != nullptr;
    if (P->CheckBox()->OnMixCheck)
        P->CheckBox()->OnMixCheck(const_cast<TQxGridFrame*>(this), ACol, ARow, Box);
    return Box;
}

TCheckBoxState TQxGridFrame::CheckState(int Col, int Row) const
{
    if (!IsCheckBoxCell(Col, Row))
        return cbGrayed;
    const TBoolCtrl* B = ColumnProp(Col)->CheckBox();
    const QString T = Grid->Cells(Col, Row);
    // The state is read from the cell's text, S being indexed by the state. The first match wins,
    // so if two states share a text the lower one counts; an unknown text gives cbGrayed.
    for (int I = 0; I < 3; ++I)
        if (T == B->S[I])
            return TCheckBoxState(I);
    return cbGrayed;
}

// Stores a state as its text in the cell. Nothing happens, and no event is raised, if the cell
// already has that state.
void TQxGridFrame::SetCheckState(int ACol, int Row, TCheckBoxState State)
{
    TColumnProp* P = ColumnProp(ACol);
    if (!P || !P->IsCheckBox())
        return;
    if (CheckState(ACol, Row) == State)
        return;
    const TBoolCtrl* B = P->CheckBox();
    bool Checked = State == cbChecked;
    // OnCheckChange takes precedence, and OnCheckToggle is then not called. The latter knows only
    // two states, so cbGrayed becomes cbUnchecked when it is used.
    if (OnCheckChange) {
        OnCheckChange(this, ACol, Row, State);
    } else if (OnCheckToggle) {
        OnCheckToggle(this, ACol, Row, Checked);
        State = Checked ? cbChecked : cbUnchecked;
    }
    // In a radio column a box is cleared only by checking another: a request to uncheck ends here,
    // and checking one row sets the other data rows to the unchecked text.
    if (B->Radio) {
        if (!Checked)
            return;
        for (int R = Grid->FixedRows(); R < DataRowEnd(); ++R)
            if (R != Row)
                Grid->SetCells(ACol, R, B->S[0]);
    }
    SetCell(ACol, Row, B->S[State]);
    // Sent after the text is stored, so that a listener that reads the cell finds the new state.
    Grid->NotifyWinEvent(EVENT_TOGGLE_STATE, Grid->CellToChildId(ACol, Row));
}

void TQxGridFrame::SetIsChecked(int Col, int Row, bool Value)
{
    SetCheckState(Col, Row, Value ? cbChecked : cbUnchecked);
}

void TQxGridFrame::AddCheckBox(int Column, const QString& TrueVal, const QString& FalseVal,
                               bool Radio, TMixModeCheckEvent OnEditorCheck)
{
    if (CheckColumnProperty(Column, true))
        ColumnProp(Column)->AddCheckBox(TrueVal, FalseVal, Radio, std::move(OnEditorCheck));
}

void TQxGridFrame::AddCheckBox(int Column, const QString& TrueVal, const QString& FalseVal,
                               const QString& UnknownVal, TMixModeCheckEvent OnEditorCheck)
{
    if (CheckColumnProperty(Column, true))
        ColumnProp(Column)->AddCheckBox(TrueVal, FalseVal, UnknownVal, std::move(OnEditorCheck));
}

void TQxGridFrame::AddCheckBox(int Column, bool Radio, TMixModeCheckEvent OnEditorCheck)
{
    AddCheckBox(Column, QStringLiteral("x"), QString(), Radio, std::move(OnEditorCheck));
}

void TQxGridFrame::DelCheckBox(int Column)
{
    if (TColumnProp* P = ColumnProp(Column))
        P->DelCheckBox();
}

// The cycle is unchecked, checked, grayed and back to unchecked; the grayed step is left out if
// the column has no text for it.
void TQxGridFrame::ToggleCheckBox(int Col, int Row, TBoolCtrl* Ctrl)
{
    if (!Ctrl)
        return;
    TCheckBoxState Next;
    switch (CheckState(Col, Row)) {
    case cbUnchecked:
        Next = cbChecked;
        break;
    case cbChecked:
        Next = Ctrl->S[2].isEmpty() ? cbUnchecked : cbGrayed;
        break;
    // Also reached for a text that matches no state, since CheckState reports it as grayed; such a
    // cell becomes unchecked.
    default:
        Next = cbUnchecked;
        break;
    }
    // Clicking the checked box of a radio column leaves it checked.
    if (Ctrl->Radio && Next != cbChecked)
        return;
    SetCheckState(Col, Row, Next);
}

// ---- super captions -----------------------------------------------------------------------

void TQxGridFrame::AddSuperCaption(const QString& ACaption, int ACol, int ColSpan)
{
    // Last is inclusive: ACol 2 with ColSpan 3 covers columns 2 to 4.
    FSupCaptions.push_back(TSuperCaption{ACaption, ACol, ACol + ColSpan - 1});
    const int Index = int(FSupCaptions.size()) - 1;
    // The header row needs room for two lines, the super caption above and the column's own
    // caption below.
    Grid->SetRowHeights(0, 2 * Grid->DefaultRowHeight());
    for (int C = ACol; C < ACol + ColSpan; ++C) {
        if (!CheckColumnProperty(C, true))
            throw EQxException(ClassName(), QStringLiteral("AddSuperCaption"),
                               Format(QStringLiteral("Unable to add property for column %d"), {C}));
        // The column stores the position in FSupCaptions, so erasing an entry there means
        // renumbering the columns, as DelCol does.
        ColumnProp(C)->FSupCapt = Index;
    }
    Grid->InvalidateRow(0);
}

bool TQxGridFrame::HasSuperCaption(int ACol, QString& Caption, int& FirstCol, int& LastCol) const
{
    const TColumnProp* P = ColumnProp(ACol);
    // The output parameters are left unchanged when the column has no super caption or its index
    // is out of range.
    if (!P || P->FSupCapt < 0 || P->FSupCapt >= int(FSupCaptions.size()))
        return false;
    const TSuperCaption& S = FSupCaptions[P->FSupCapt];
    Caption = S.Caption;
    FirstCol = S.First;
    LastCol = S.Last;
    return true;
}

// Looks to the right of ACol and returns the span's first column in it. To go on, the caller has
// to start from LastCol: with a span 2 to 4, starting again from 2 would find the same span
// through column 3.
bool TQxGridFrame::GetNextSuperCaption(int& ACol, QString& Caption, int& LastCol) const
{
    for (int C = ACol + 1; C < Grid->ColCount(); ++C) {
        int First = 0;
        if (HasSuperCaption(C, Caption, First, LastCol)) {
            ACol = First;
            return true;
        }
    }
    return false;
}

// ---- widths -------------------------------------------------------------------------------

int TQxGridFrame::ColWidth(int ACol) const { return Grid->ColWidths(ACol); }

// Sets the width and its copies only. The relaxed width and the elastic share stay as they are;
// ColumnWidthChanged is what adopts a width for good.
void TQxGridFrame::SetColWidth(int ACol, int Value)
{
    if (ACol < 0 || ACol >= Grid->ColCount() || Grid->ColWidths(ACol) == Value)
        return;
    Grid->SetColWidths(ACol, Value);
    // Has to run before FOldWidth is indexed below, since the list may still be shorter than the
    // grid.
    GrowOldWidth();
    if (!FWideFind)
        sgFind->SetColWidths(ACol, Value);
    FOldWidth[ACol] = Value;
    RecalcFixedColWidth();
    if (OnColResized)
        OnColResized(this, ACol);
}

int TQxGridFrame::RelaxedWidth(int Column)
{
    TColumnProp* P = ColumnProp(Column);
    if (!P)
        return Grid->ColWidths(Column);
    // At -1 no width has been noted yet, so the present one is taken and kept. Later stretching
    // therefore does not change the weight a column has in FitElasticColumns.
    if (P->FRelWidth == -1)
        P->FRelWidth = Grid->ColWidths(Column);
    return P->FRelWidth;
}

qint8 TQxGridFrame::Elastic(int Column) const
{
    const TColumnProp* P = ColumnProp(Column);
    return IsElastic() && P ? P->Elastic : 0;
}

void TQxGridFrame::SetElastic(int Column, qint8 Value)
{
    if (Column < 0 || Column >= Grid->ColCount())
        return;
    CheckColumnProperty(Column, true);
    TColumnProp* P = ColumnProp(Column);
    // Only positive shares count in the sum: going from 2 to 3 adds 3 and takes off 2. A negative
    // share is left out and locks the column against user sizing.
    if (Value > 0)
        FElastic += Value;
    if (P->Elastic > 0)
        FElastic -= P->Elastic;
    P->Elastic = Value;
    if (Value > 0)
        FitElasticColumns(-1);
}

int TQxGridFrame::ElasticClientWidth() const
{
    // What is left for the scrolling columns after lines and fixed columns: a viewport of 500 with
    // 5 columns, lines of 1 and one fixed column of 20 gives 476.
    int W = Grid->viewport()->width() - Grid->GridLineWidth() * (Grid->ColCount() - 1);
    for (int C = 0; C < Grid->FixedCols(); ++C)
        W -= Grid->ColWidths(C);
    return W;
}

// Shares the free width among the elastic columns by relaxed width times share. KeepCol, or -1 for
// none, keeps its width even if it is elastic, so a column just sized is not changed again.
void TQxGridFrame::FitElasticColumns(int KeepCol)
{
    if (FUpdate > 0 || FElastic <= 0)
        return;
    int Available = ElasticClientWidth();
    GrowOldWidth();
    std::vector<TIndexedWeight> Listed;
    int Total = 0;
    // Columns scrolled out on the left take no space in the client area and are not counted.
    for (int C = std::max(Grid->LeftCol(), Grid->FixedCols()); C < Grid->ColCount(); ++C) {
        FOldWidth[C] = Grid->ColWidths(C);
        const TColumnProp* P = ColumnProp(C);
        const int Share = P ? P->Elastic : 0;
        if (C == KeepCol || Share <= 0) {
            Available -= Grid->ColWidths(C);
        } else {
            // At least 1, so a column of width 0 still takes part and Total is 0 only when no
            // column is listed.
            const int W = std::max(1, RelaxedWidth(C) * Share);
            Listed.push_back(TIndexedWeight{C, W});
            Total += W;
        }
    }
    if (Total == 0)
        return;
    // Shares are given out only if more than 5 pixels per column are available; otherwise the
    // columns return to their relaxed widths and the grid may scroll.
    if (5 * int(Listed.size()) < Available) {
        int Rest = Available;
        for (size_t I = 0; I + 1 < Listed.size(); ++I) {
            const int W = int(qint64(Available) * Listed[I].Weight / Total);
            Grid->SetColWidths(Listed[I].Index, W);
            FOldWidth[Listed[I].Index] = W;
            Rest -= W;
        }
        // The last column takes the remainder, so that rounding leaves no gap: 100 shared among
        // three equal weights gives 33, 33 and 34.
        Grid->SetColWidths(Listed.back().Index, Rest);
        FOldWidth[Listed.back().Index] = Rest;
    } else {
        // Visible: any part of the column is in the client area.
        std::vector<bool> Visible;
        // Visibility is collected for all columns before the first width changes, since each
        // change moves the columns to its right.
        for (const TIndexedWeight& L : Listed)
            Visible.push_back(!Grid->CellRect(L.Index, 0).isEmpty());
        for (size_t I = 0; I < Listed.size(); ++I)
            if (const TIndexedWeight& L = Listed[I]; Visible[I]) {
                const int W = RelaxedWidth(L.Index);
                Grid->SetColWidths(L.Index, W);
                FOldWidth[L.Index] = W;
            }
    }
}

void TQxGridFrame::MeasureCell(int ACol, int ARow, QSize& Size) const
{
    const QFontMetrics M(Grid->font());
    const QString T = Grid->Cells(ACol, ARow);
    Size = QSize(M.horizontalAdvance(T), M.height());
}

void TQxGridFrame::FitColumn(int ACol, bool FitHeader, bool FitContents)
{
    if (ACol < 0 || ACol >= Grid->ColCount())
        return;
    // With both flags off the range is empty, W stays 0 and the width is not changed.
    const int First = FitHeader ? 0 : Grid->FixedRows();
    const int Last = FitContents ? Grid->RowCount() - 1 : Grid->FixedRows() - 1;
    // Three pixels on each side of the text, plus the line width on each side if vertical lines
    // are shown: 8 in all for lines of 1.
    const int Margin = (Grid->Options() & (goFixedVertLine | goVertLine))
                           ? 2 * (3 + Grid->GridLineWidth())
                           : 2 * 3;
    const TColumnProp* P = ColumnProp(ACol);
    const TBoolCtrl* Box = P ? P->CheckBox() : nullptr;
    auto TextWidth = [&](int R) {
        QSize S;
        MeasureCell(ACol, R, S);
        return S.width();
    };
    int W = 0;
    for (int R = First; R <= Last; ++R) {
        int Cx;
        if (OnCellMeasure) {
            // A width still at -1 after the event means the handler did not measure this cell, and
            // the grid's own rule applies.
            QSize S(-1, -1);
            OnCellMeasure(this, ACol, R, S);
            Cx = S.width();
            if (Cx == -1)
                Cx = (R >= Grid->FixedRows() && IsCheckBoxCell(ACol, R)) ? Grid->DefaultRowHeight()
                                                                          : TextWidth(R);
        } else if (!Box) {
            Cx = TextWidth(R);
        } else if (Box->OnMixCheck) {
            Cx = IsCheckBoxCell(ACol, R) ? Grid->DefaultRowHeight() : TextWidth(R);
        } else {
            // Without OnMixCheck the data rows of a check box column are all taken as boxes, whose
            // width is set to the default row height; the header is still measured as text.
            Cx = R >= Grid->FixedRows() ? Grid->DefaultRowHeight() : TextWidth(R);
        }
        W = std::max(W, Cx);
    }
    if (W > 0)
        SetColWidth(ACol, W + Margin);
    // ACol is passed as the column to keep, otherwise the elastic sharing would undo the fit at
    // once.
    FitElasticColumns(ACol);
}

void TQxGridFrame::FitColumns(bool FitHeader, bool FitContents)
{
    InnerBeginUpdate(false);
    for (int C = Grid->FixedCols(); C < Grid->ColCount(); ++C)
        FitColumn(C, FitHeader, FitContents);
    InnerEndUpdate(Grid->Row(), false);
}

void TQxGridFrame::FitColumnsToWidth()
{
    InnerBeginUpdate(false);
    int Available = ElasticClientWidth();
    int Total = 0;
    for (int C = Grid->FixedCols(); C < Grid->ColCount(); ++C)
        Total += Grid->ColWidths(C);
    if (Total > 0) {
        const int Last = Grid->ColCount() - 1;
        for (int C = Grid->FixedCols(); C < Last; ++C) {
            const int Old = Grid->ColWidths(C);
            // Each column is scaled by what is still left of both sums, so rounding errors do not
            // add up. Three columns of 50 in 100: the first gets 33, the second 50 * 67 / 100 =
            // 34, and the last takes the remaining 33.
            const int New = MulDiv(Old, Available, Total);
            SetColWidth(C, New);
            Available -= New;
            Total -= Old;
            ColumnWidthChanged(C);
        }
        SetColWidth(Last, Available);
        ColumnWidthChanged(Last);
    }
    InnerEndUpdate(Grid->Row(), false);
}

void TQxGridFrame::ColumnWidthChanged(int Column)
{
    if (!CheckColumnProperty(Column, true))
        return;
    TColumnProp* P = ColumnProp(Column);
    // The new width becomes the relaxed one, on which later elastic sharing is based.
    P->FRelWidth = Grid->ColWidths(Column);
    GrowOldWidth();
    FOldWidth[Column] = Grid->ColWidths(Column);
    // A column sized by hand gives up its share, unless it holds the whole sum itself. With shares
    // 2 and 3, sizing the first leaves FElastic at 3; a single elastic column keeps its share.
    if (P->Elastic != FElastic) {
        if (P->Elastic > 0)
            FElastic -= P->Elastic;
        P->Elastic = 0;
    }
    FitElasticColumns(Column);
}

void TQxGridFrame::GridColSizing(QObject*, int ACol, bool& CanResize)
{
    const TColumnProp* P = ColumnProp(ACol);
    // A negative share marks a column whose width the user cannot change.
    if (P && P->Elastic < 0)
        CanResize = false;
}
