/*
 * Implements a table widget: a string grid with a find row, a button bar behind a pull tab and a
 * context menu. A data row's object sits in column 0, its texts in the cells, and FEmpty tells a
 * grid without data from one whose single row is in use. Changes go through nested update brackets
 * counted in FUpdate; the outermost end re-sorts, filters and puts the cursor back. Cursor moves
 * end in SelectionChanged, which compares the selection with FOldSel to decide on repaints and
 * OnSelChanged. Mouse handlers pass state from press to release through FDownCol, FDoubleClick and
 * FMouseClick.
 */
#include "gui/grid/QxGridFrameU.h"

#include "gui/panels/PageScrollerU.h"

#include "QxCommon/QxExceptionU.h"
#include "QxCommon/QxObjectU.h"
#include "QxCommon/SysUtilsU.h"
#include "QxCommon/gui/PlainToolTipU.h"
#include "QxCommon/gui/QxGuiUtilsU.h"
#include "platform/registry/Registry.h"
#include "shared-client-components/ControlAlignU.h"
#include "shared-client-components/PullTab.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QElapsedTimer>
#include <QFontMetrics>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QContextMenuEvent>
#include <QToolTip>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QToolButton>

#include <algorithm>

using namespace ixoacc;

namespace {

// Bit 0 is the one bit kept between runs, as the NewSearch value; other bits last only as long as
// the program.
unsigned GGridFlags = 0;
bool GUnitStarted = false;
const QString GridFlagsKey = QStringLiteral("Software\\Ixo\\GridFlags");

QString SortAscCaption() { return QCoreApplication::translate("QxGridFrame", "Sort ascending"); }
QString SortDescCaption() { return QCoreApplication::translate("QxGridFrame", "Sort descending"); }
QString CaseSortCaption() { return QCoreApplication::translate("QxGridFrame", "Case sensitive"); }
QString FitCaption() { return QCoreApplication::translate("QxGridFrame", "Fit columns to..."); }
QString FitHeaderCaption() { return QCoreApplication::translate("QxGridFrame", "...header width"); }
QString FitDataCaption() { return QCoreApplication::translate("QxGridFrame", "...content width"); }
QString FitAllCaption()
{
    return QCoreApplication::translate("QxGridFrame", "...both headers and content");
}

// Milliseconds since the first call, which starts the timer. RefreshAccCache uses it to tell
// whether its last answer is still of the same moment.
qint64 TickCount()
{
    static QElapsedTimer T;
    if (!T.isValid())
        T.start();
    return T.elapsed();
}

} // namespace

// ---- unit start and end -------------------------------------------------------------------

unsigned GridFlags() { return GGridFlags; }
void SetGridFlags(unsigned Value) { GGridFlags = Value; }

// Each frame's constructor calls this, so the guard lets the work run once per program. The stored
// value can only switch bit 0 on: a bit set earlier through SetGridFlags survives a missing or
// false value.
void InitializeGridFrameUnit()
{
    if (GUnitStarted)
        return;
    GUnitStarted = true;
    SelectGridCompareFunction();
    try {
        TRegistry Reg(KEY_READ);
        Reg.SetRootKey(HKEY_CURRENT_USER);
        if (Reg.OpenKeyReadOnly(GridFlagsKey) && Reg.ValueExists(QStringLiteral("NewSearch"))
            && Reg.ReadBool(QStringLiteral("NewSearch")))
            GGridFlags |= 1u;
    } catch (const std::exception&) {
        // A damaged value leaves the flag off.
    }
}

void FinalizeGridFrameUnit()
{
    try {
        TRegistry Reg;
        Reg.SetRootKey(HKEY_CURRENT_USER);
        if (Reg.OpenKey(GridFlagsKey, true))
            Reg.WriteBool(QStringLiteral("NewSearch"), (GGridFlags & 1u) != 0);
    } catch (const std::exception&) {
        // The flag is a convenience; failing to keep it must not stop the program's end.
    }
}

// ---- column properties --------------------------------------------------------------------

TColumnProp::~TColumnProp() = default;

// An editor and NoEdit exclude each other. A non-null editor clears NoEdit here and
// SetNoEdit(true) drops the editor, whereas passing null leaves NoEdit as it was.
void TColumnProp::SetEditor(QWidget* Value)
{
    FEditor = Value;
    if (Value)
        FNoEdit = false;
}

void TColumnProp::SetNoEdit(bool Value)
{
    FNoEdit = Value;
    if (Value)
        FEditor = nullptr;
}

// Calling this again reuses the existing TBoolCtrl and overwrites its settings. The texts are
// indexed by state: 0 for false, 1 for true, 2 for unknown. Clearing the last one turns a
// three-state column back into a two-state one.
void TColumnProp::AddCheckBox(const QString& TrueString, const QString& FalseString, bool Radio,
                              TMixModeCheckEvent OnEditorCheck)
{
    if (!FCheckBox)
        FCheckBox = std::make_unique<TBoolCtrl>();
    FCheckBox->S[1] = TrueString;
    FCheckBox->S[0] = FalseString;
    FCheckBox->S[2].clear();
    FCheckBox->Radio = Radio;
    FCheckBox->OnMixCheck = std::move(OnEditorCheck);
}

void TColumnProp::AddCheckBox(const QString& TrueString, const QString& FalseString,
                              const QString& UnknownString, TMixModeCheckEvent OnEditorCheck)
{
    // The two-state overload clears S[2] and creates FCheckBox if needed, so the unknown text can
    // be set only after it.
    AddCheckBox(TrueString, FalseString, false, std::move(OnEditorCheck));
    FCheckBox->S[2] = UnknownString;
}

// ---- creation -----------------------------------------------------------------------------

namespace {

// The frame's children take a new size before the frame's own resize handling runs; the frame
// counts as sizing from then on, so that an editor never opens on a cell still moving.
class TFrameLayout : public TAlignLayout {
public:
    explicit TFrameLayout(TQxGridFrame* Frame) : TAlignLayout(Frame), FFrame(Frame) {}
    void setGeometry(const QRect& Rect) override
    {
        // The first layout does not count, because FLast is still invalid, and neither does a
        // plain move, which keeps the size. If the frame is already sizing, whoever began that
        // also ends it; ending it here would be too early.
        const bool Sizing = !FFrame->Sizing() && FLast.isValid() && Rect.size() != FLast.size();
        // Stored before the base call, so that a nested call with the same rectangle is not taken
        // for another change of size.
        FLast = Rect;
        if (Sizing)
            FFrame->SetSizing(true);
        TAlignLayout::setGeometry(Rect);
        if (Sizing)
            FFrame->SetSizing(false);
    }

private:
    TQxGridFrame* FFrame;
    QRect FLast;
};

} // namespace

TQxGridFrame::TQxGridFrame(QWidget* AOwner) : QFrame(AOwner)
{
    InitializeGridFrameUnit();
    setObjectName(QStringLiteral("QxGridFrame"));
    resize(377, 293);
    auto* L = new TFrameLayout(this);
    (void)L;

    Grid = new TStringGrid(this);
    Grid->setObjectName(QStringLiteral("Grid"));
    Grid->setFrameShape(QFrame::NoFrame);
    Grid->SetDefaultRowHeight(17);
    Grid->SetFixedCols(0);
    Grid->SetRowCount(2);
    Grid->SetGridLineWidth(0);
    Grid->SetOptions(goFixedHorzLine | goVertLine | goHorzLine | goDrawFocusSelected | goColSizing
                     | goThumbTracking);
    SetAlign(Grid, TAlign::alClient);

    sgFind = new TStringGrid(this);
    sgFind->setObjectName(QStringLiteral("sgFind"));
    sgFind->SetFixedCols(0);
    sgFind->SetFixedRows(0);
    sgFind->SetRowCount(1);
    // The find row has one cell per grid column; GridMouseUp and GridTopLeftChanged later keep its
    // widths and scroll position in step with the grid.
    sgFind->SetColCount(Grid->ColCount());
    sgFind->setFrameShape(QFrame::NoFrame);
    sgFind->resize(width(), Grid->DefaultRowHeight() + 2);
    sgFind->hide();
    SetAlign(sgFind, TAlign::alBottom);

    pscBtns = new TPageScroller(this);
    pscBtns->setObjectName(QStringLiteral("pscBtns"));
    pscBtns->resize(width(), 29);
    pscBtns->hide();
    pnlBtns = new QWidget(pscBtns);
    pnlBtns->setObjectName(QStringLiteral("pnlBtns"));
    pnlBtns->resize(0, 29);
    auto MakeBtn = [&](const char* Name) {
        auto* B = new QToolButton(pnlBtns);
        B->setObjectName(QString::fromLatin1(Name));
        B->setFixedSize(25, 25);
        B->setIconSize(QSize(16, 16));
        B->setAutoRaise(true);
        return B;
    };
    // In tab order, which is also the order on the bar.
    btnAdd = MakeBtn("btnAdd");
    btnDup = MakeBtn("btnDup");
    btnEdit = MakeBtn("btnEdit");
    btnDel = MakeBtn("btnDel");
    btnImport = MakeBtn("btnImport");
    btnExport = MakeBtn("btnExport");
    pscBtns->SetControl(pnlBtns);
    pscBtns->OnResize = [this](QObject*) { pscBtnsResize(); };
    // These four start hidden, as no owner has assigned events yet. RefreshButtons brings the bar
    // up to date later.
    btnAdd->hide();
    btnDup->hide();
    btnEdit->hide();
    btnDel->hide();
    SetAlign(pscBtns, TAlign::alBottom);

    ptbBtns = new TPullTab(this);
    ptbBtns->setObjectName(QStringLiteral("ptbBtns"));
    ptbBtns->SetAutoColor(false);
    ptbBtns->SetColor(palette().color(QPalette::Button));
    ptbBtns->SetArrowColor(palette().color(QPalette::ButtonText));
    ptbBtns->SetEdgeColor(QColor(0xCC, 0xCC, 0xCC));
    ptbBtns->SetBuddy(pscBtns);
    ptbBtns->setToolTip(QCoreApplication::translate("QxGridFrame", "Show/hide buttons"));
    // Owners assign their events after creation: a bar that opens shows what they offer now.
    ptbBtns->OnClick = [this](QObject*) { RefreshButtons(); };
    pnlBtns->setToolTip(QCoreApplication::translate(
        "QxGridFrame", "Right-click the grid for more functions and options."));

    // Single-shot, so it fires once per start. InnerBeginUpdate stops it, since the rows are about
    // to change under whatever was typed.
    tmrKeyStroke = new QTimer(this);
    tmrKeyStroke->setSingleShot(true);

    pumGrid = new QMenu(this);
    pumGrid->setObjectName(QStringLiteral("pumGrid"));
    pmiSortAsc = pumGrid->addAction(SortAscCaption());
    pmiSortAsc->setCheckable(true);
    pmiSortDesc = pumGrid->addAction(SortDescCaption());
    pmiSortDesc->setCheckable(true);
    pmiCaseSort = pumGrid->addAction(CaseSortCaption());
    pmiCaseSort->setCheckable(true);
    pmiFit = pumGrid->addMenu(FitCaption());
    pmiFitHeader = pmiFit->addAction(FitHeaderCaption());
    pmiFitData = pmiFit->addAction(FitDataCaption());
    pmiFitAll = pmiFit->addAction(FitAllCaption());
    pmiFit->setDefaultAction(pmiFitAll);
    connect(pmiSortAsc, &QAction::triggered, this, [this] { pmiSortClick(pmiSortAsc); });
    connect(pmiSortDesc, &QAction::triggered, this, [this] { pmiSortClick(pmiSortDesc); });
    connect(pmiCaseSort, &QAction::triggered, this, [this] { pmiCaseSortClick(); });
    connect(pmiFitHeader, &QAction::triggered, this, [this] { FitColumns(true, false); });
    connect(pmiFitData, &QAction::triggered, this, [this] { FitColumns(false, true); });
    connect(pmiFitAll, &QAction::triggered, this, [this] { FitColumns(true, true); });
    Grid->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(Grid, &QWidget::customContextMenuRequested, this, [this](const QPoint& P) {
        // GridMenuPopup decides by this position whether the menu is over the header, so it must
        // be set before exec. It is converted to viewport coordinates, the same ones the mouse
        // handlers store.
        FMouseClick.Pos = Grid->viewport()->mapFrom(Grid, P);
        pumGrid->exec(Grid->mapToGlobal(P));
    });
    connect(pumGrid, &QMenu::aboutToShow, this, [this] { GridMenuPopup(); });

    Grid->OnColumnMoved = [this](QObject* S, int F, int T) { GridColMoved(S, F, T); };
    Grid->OnDblClick = [this](QObject* S) { GridDblClick(S); };
    Grid->OnMouseDown = [this](QObject* S, Qt::MouseButton B, Qt::KeyboardModifiers M, int X, int Y) {
        GridMouseDown(S, B, M, X, Y);
    };
    Grid->OnMouseMove = [this](QObject* S, Qt::KeyboardModifiers M, int X, int Y) {
        GridMouseMove(S, M, X, Y);
    };
    Grid->OnMouseUp = [this](QObject* S, Qt::MouseButton B, Qt::KeyboardModifiers M, int X, int Y) {
        GridMouseUp(S, B, M, X, Y);
    };
    Grid->OnSelectCell = [this](QObject* S, int C, int R, bool& Can) { GridSelectCell(S, C, R, Can); };
    Grid->OnTopLeftChanged = [this](QObject* S) { GridTopLeftChanged(S); };
    // Lets eventFilter answer tooltips on the cells and notice when the viewport's width changes.
    Grid->viewport()->installEventFilter(this);

    // 17 is the least height; a larger font raises it. A text height of 21 gives rows of 21, one
    // of 14 still gives 17. The find row takes the same value so that both look alike.
    Grid->SetDefaultRowHeight(std::max(17, MeasureControlText(Grid, QStringLiteral("X")).height()));
    sgFind->SetDefaultRowHeight(Grid->DefaultRowHeight());
    // The widths GridMouseUp compares with to find which column a drag has resized.
    FOldWidth.assign(Grid->ColCount(), Grid->DefaultColWidth());
    RecalcFixedColWidth();
    // The commands do not exist yet at this point. That does no harm, because RefreshButtons
    // returns at once in mode gbmNone.
    SetButtonsMode(gbmNone);
    FGridBtns = AllGridButtons;

    Grid->OnGetAccState = [this](QObject* S, int C, int R, int& St) { GridGetAccState(S, C, R, St); };
    Grid->OnGetAccRole = [this](QObject* S, int C, int R, int& Ro) { GridGetAccRole(S, C, R, Ro); };
    CreateFindRow();
    CreateCommands();
    // Switched off because GridDrawCell paints the cells itself.
    Grid->SetDefaultDrawing(false);
    Grid->OnDrawCell = [this](QObject* S, int C, int R, const QRect& Rect, TGridDrawState St) {
        GridDrawCell(S, C, R, Rect, St);
    };
    // The gridlines item is offered only for grids designed with lines but drawn without.
    FGridlinesMenu = Grid->GridLineWidth() == 0 && (Grid->Options() & goVertLine) && (Grid->Options() & goHorzLine);
}

TQxGridFrame::~TQxGridFrame()
{
    // The children go after this body; an editor losing the focus then must not reach the frame.
    Grid->viewport()->removeEventFilter(this);
    Grid->removeEventFilter(this);
    sgFind->InplaceEditor()->removeEventFilter(this);
    sgFind->viewport()->removeEventFilter(this);
    sgFind->InplaceEditor()->disconnect(this);
    sgFind->OnSetEditText = nullptr;
    sgFind->OnSelectCell = nullptr;
    sgFind->OnTopLeftChanged = nullptr;
    sgFind->OnDrawCell = nullptr;
    Grid->OnSelectCell = nullptr;
    Grid->OnTopLeftChanged = nullptr;
    Grid->OnDrawCell = nullptr;
    if (FSplitter)
        FSplitter->removeEventFilter(this);
    // The frame owns the column properties, which are kept as the objects of row 0. Each slot is
    // set to null after its delete, so the grid, which is destroyed later, holds no dangling
    // pointer.
    for (int C = 0; C < Grid->ColCount(); ++C) {
        delete ColumnProp(C);
        Grid->SetObjects(C, 0, nullptr);
    }
    FHiddenRows.clear();
}

// ---- rows ---------------------------------------------------------------------------------

int TQxGridFrame::DataRowEnd() const
{
    // One past the last data row. With 6 rows and a blank ending the result is 5, so loops run
    // from FixedRows() to 4. In an empty grid without a blank ending the placeholder row still
    // counts.
    return Grid->RowCount() - (HasBlankEnding() ? 1 : 0);
}

// Returns the row the object landed in. Inside an update bracket the sorted state stays set, so
// that EndUpdate sorts the new rows in, and Select is ignored.
int TQxGridFrame::AddRow(TQxObject* AnObject, bool Select)
{
    if (FUpdate == 0)
        MarkUnsorted();
    // An empty grid still has one blank row, which the first object takes over. With one fixed
    // row, RowCount 2 and no blank ending the count stays 2 and the object goes to row 1.
    if (HasBlankEnding() || !FEmpty)
        Grid->SetRowCount(Grid->RowCount() + 1);
    int R = Grid->RowCount() - 1;
    // With a blank ending the added row becomes the new ending and the object goes into the former
    // one. RowCount 2 grows to 3, row 2 is cleared and the object goes to row 1.
    if (HasBlankEnding()) {
        Grid->Core().ClearRow(R);
        --R;
    }
    Grid->SetObjects(0, R, AnObject);
    FEmpty = false;
    if (Select && FUpdate == 0)
        SelectRow(R);
    return R;
}

// ARow is corrected in place, so the caller gets back the row really used. A value above the data,
// such as -1, means the current row; one past the end means appending.
void TQxGridFrame::InsertRow(TQxObject* AnObject, int& ARow, bool Select)
{
    if (ARow < Grid->FixedRows())
        ARow = Grid->Row();
    if (ARow > Grid->RowCount())
        ARow = Grid->RowCount();
    // The blank ending row stays last.
    if (HasBlankEnding() && ARow > Grid->RowCount() - 1)
        ARow = Grid->RowCount() - 1;
    if (FUpdate == 0)
        MarkUnsorted();
    if (HasBlankEnding() || !FEmpty)
        Grid->SetRowCount(Grid->RowCount() + 1);
    // An empty grid may not have grown above, so ARow can still equal RowCount. With RowCount 2
    // and ARow 2 the object goes to row 1.
    ARow = std::min(ARow, Grid->RowCount() - 1);
    // Pushes the rows from ARow on down by one, into the row just added. The slot is cleared
    // before the object goes in, so no old text stays beside it.
    Grid->Core().ShiftRowData(Grid->RowCount() - 1, ARow);
    Grid->Core().ClearRow(ARow);
    Grid->SetObjects(0, ARow, AnObject);
    FEmpty = false;
    Grid->InvalidateGrid();
    if (Select && FUpdate == 0)
        SelectRow(ARow);
}

// Returns the object the row held, or null if nothing was removed: an empty grid, a row past the
// data or the blank ending row. A row number above the data means the current row.
TQxObject* TQxGridFrame::DelRow(int ARow)
{
    if (ARow < Grid->FixedRows())
        ARow = Grid->Row();
    if (FEmpty || ARow < Grid->FixedRows() || ARow >= DataRowEnd())
        return nullptr;
    TQxObject* Obj = QxObjects(ARow);
    const int Cur = Grid->Row();
    const int Fixed = Grid->FixedRows();
    const int Count = Grid->RowCount();
    Grid->Core().ClearRow(ARow);
    Grid->Core().ShiftRowData(ARow, Count - 1);
    // True when the last data row goes. With one fixed row that is RowCount 2, or 3 with a blank
    // ending. In the first case the row stays behind as the blank placeholder, since the count is
    // lowered only above Fixed + 1.
    if (Count == Fixed + 1 || (HasBlankEnding() && Count == Fixed + 2))
        FEmpty = true;
    // Keeps the cursor on the same data when a row above it goes: cursor on 5, row 3 deleted,
    // cursor now on 4. The anchor moves only if it too lies below the deleted row, so a range
    // shrinks correctly.
    if (Cur > ARow) {
        TGridCoord A = Grid->Core().Anchor();
        TGridCoord C = Grid->Core().Current();
        Grid->SetSelection(TGridRect{A.X, A.Y > ARow ? A.Y - 1 : A.Y, C.X, C.Y - 1});
    }
    if (Count > Fixed + 1)
        Grid->SetRowCount(Count - 1);
    // The row numbers shifted but the selected data may not have. Taking the new selection as the
    // old one keeps a later SelectionChanged from reporting it; OnSelChanged is raised below only
    // if the current row itself went.
    FOldSel = Grid->Selection();
    InvalidateRow(ARow);
    Grid->InvalidateGrid();
    if (Cur == ARow && OnSelChanged)
        OnSelChanged(this);
    return Obj;
}

// Searches the shown rows first, then those hidden by the filter. Returns 0 for null or an unknown
// object, 1 if a shown row was removed and 2 if a hidden one was.
int TQxGridFrame::DelObject(TQxObject* Obj)
{
    if (!Obj)
        return 0;
    const int R = RowOf(Obj);
    if (R >= 0) {
        DelRow(R);
        return 1;
    }
    for (auto It = FHiddenRows.begin(); It != FHiddenRows.end(); ++It) {
        if ((*It)->Object == Obj) {
            delete Obj;
            FHiddenRows.erase(It);
            return 2;
        }
    }
    return 0;
}

void TQxGridFrame::Clear()
{
    const int Fixed = Grid->FixedRows();
    // The objects are detached before the cursor moves, so that whatever runs on that move finds
    // no object in the rows.
    for (int R = Fixed; R < Grid->RowCount(); ++R)
        Grid->SetObjects(0, R, nullptr);
    if (Grid->Row() != Fixed && Grid->RowCount() > Fixed) {
        bool Can = true;
        // Moving the selection by hand needs this call, which queues SelectionChanged and repaints
        // the rows. The cursor goes to the first data row while the other rows still exist.
        GridSelectCell(Grid, Grid->Col(), Fixed, Can);
        Grid->SetSelection(TGridRect{Grid->Col(), Fixed, Grid->Col(), Fixed});
    }
    FHiddenRows.clear();
    for (int R = Fixed; R < Grid->RowCount(); ++R)
        Grid->Core().ClearRow(R);
    // One blank row always stays below the fixed ones; FEmpty marks it as a placeholder, which
    // AddRow then fills first.
    Grid->SetRowCount(Fixed + 1);
    FEmpty = true;
    RefreshButtons();
}

int TQxGridFrame::RowOf(TQxObject* Obj) const
{
    // Without this test null would match the first blank row, whose object is null as well.
    if (!Obj)
        return -1;
    for (int R = Grid->FixedRows(); R < Grid->RowCount(); ++R)
        if (Grid->Objects(0, R) == Obj)
            return R;
    return -1;
}

TQxObject* TQxGridFrame::QxObjects(int ARow) const
{
    // Fixed rows and rows out of range give null, so callers may pass an unchecked row number. The
    // cast also gives null for an object of another class.
    if (ARow < Grid->FixedRows() || ARow >= Grid->RowCount())
        return nullptr;
    return dynamic_cast<TQxObject*>(Grid->Objects(0, ARow));
}

void TQxGridFrame::SetQxObjects(int ARow, TQxObject* Value)
{
    // Row 0 holds the captions, and its object slots hold the column properties, so a row object
    // must never be put there.
    if (ARow <= 0 || ARow >= Grid->RowCount())
        throw EQxException(ClassName(), QStringLiteral("SetQxObjects"),
                           Format(QStringLiteral("Can not put %s in row %d in grid %s. RowCount=%d"),
                                  {Value ? Value->ClassName() : QStringLiteral("nil"), ARow,
                                   objectName(), Grid->RowCount()}));
    if (Grid->Objects(0, ARow) != Value && FUpdate == 0)
        FSorted = false;
    Grid->SetObjects(0, ARow, Value);
}

TQxObject* TQxGridFrame::QxObject() const { return QxObjects(Grid->Row()); }

void TQxGridFrame::SetQxObject(TQxObject* Value)
{
    Grid->SetObjects(0, Grid->Row(), Value);
    FSorted = false;
}

QString TQxGridFrame::Cells(int ACol, int ARow) const { return Grid->Cells(ACol, ARow); }

void TQxGridFrame::SetCell(int ACol, int ARow, const QString& Value)
{
    if (Grid->Cells(ACol, ARow) == Value)
        return;
    Grid->SetCells(ACol, ARow, Value);
    // Only a changed text in the sort column of a data row can break the order. Within a bracket
    // the sorted state is kept, because EndUpdate sorts again anyway.
    if (ACol == FSortColumn && ARow >= Grid->FixedRows() && FUpdate == 0)
        MarkUnsorted();
}

QString TQxGridFrame::SelectedCell() const { return Grid->Cells(Grid->Col(), Grid->Row()); }

void TQxGridFrame::SetSelectedCell(const QString& Value) { Grid->SetCells(Grid->Col(), Grid->Row(), Value); }

QString TQxGridFrame::Captions(int Column) const { return Grid->Cells(Column, 0); }

void TQxGridFrame::SetCaptions(int Column, const QString& Value) { Grid->SetCells(Column, 0, Value); }

int TQxGridFrame::RowCount() const { return Grid->RowCount(); }

void TQxGridFrame::SetRowCount(int Value) { Grid->SetRowCount(Value); }

bool TQxGridFrame::RowIsBlank(int ARow) const
{
    // An object makes the row count as used even if all its texts are empty.
    if (Grid->Objects(0, ARow))
        return false;
    for (int C = 0; C < Grid->ColCount(); ++C)
        if (!Grid->Cells(C, ARow).isEmpty())
            return false;
    return true;
}

void TQxGridFrame::MoveRow(int FromIndex, int ToIndex)
{
    Grid->MoveRow(FromIndex, ToIndex);
    // The move may carry the cursor to another row number; recording that here keeps it from being
    // reported as a new selection.
    FOldSel = Grid->Selection();
}

// Moves the cursor as a user's click would: OnSelectCell may refuse, then the cell is scrolled
// into view and the change reported. On the current cell it only scrolls.
void TQxGridFrame::GoToCell(int ACol, int ARow)
{
    if (ACol == Grid->Col() && ARow == Grid->Row()) {
        ShowCell(ACol, ARow);
        return;
    }
    bool CanSelect = true;
    if (Grid->OnSelectCell)
        Grid->OnSelectCell(Grid, ACol, ARow, CanSelect);
    if (!CanSelect)
        return;
    // Applied after the handler was asked, which therefore sees the caller's own numbers. With 3
    // columns, 10 rows and one fixed row, (99, 99) ends on (2, 9).
    ACol = std::clamp(ACol, Grid->FixedCols(), Grid->ColCount() - 1);
    ARow = std::clamp(ARow, Grid->FixedRows(), Grid->RowCount() - 1);
    Grid->SetSelection(TGridRect{ACol, ARow, ACol, ARow});
    ShowCell(ACol, ARow);
    SelectionChanged();
}

void TQxGridFrame::SelectRow(int ARow)
{
    if (ARow == Grid->Row() || ARow < Grid->FixedRows())
        return;
    if (ARow >= Grid->RowCount())
        ARow = Grid->RowCount() - 1;
    // Selecting a row must not scroll sideways. In row select mode the selection spans all
    // columns, so the left column is remembered here and restored below.
    const int Left = Grid->LeftCol();
    if (Grid->Options() & goRowSelect) {
        Grid->SetSelection(TGridRect{Grid->FixedCols(), ARow, Grid->ColCount() - 1, ARow});
        Grid->Core().ClampInView(TGridCoord{Left, ARow});
    } else {
        Grid->SetRow(ARow);
    }
    Grid->SetLeftCol(Left);
    SelectionChanged();
}

int TQxGridFrame::GoToObject(TQxObject* Obj)
{
    const int R = RowOf(Obj);
    if (R >= 0)
        SelectRow(R);
    return R;
}

void TQxGridFrame::GoToTop()
{
    if (!FEmpty)
        GoToCell(0, Grid->FixedRows());
}

void TQxGridFrame::ShowCell(int ACol, int ARow) { Grid->Core().ClampInView(TGridCoord{ACol, ARow}); }

void TQxGridFrame::ShowCell() { ShowCell(Grid->Col(), Grid->Row()); }

// ---- update brackets ----------------------------------------------------------------------

void TQxGridFrame::InnerBeginUpdate(bool HasValidObjects)
{
    // Only the outermost bracket remembers cursor, selection and object; a nested one would
    // overwrite them with a half-changed state.
    if (FUpdate == 0) {
        tmrKeyStroke->stop();
        Grid->BeginUpdate();
        FOldCell = Grid->Core().Current();
        FOldSel = Grid->Selection();
        // Callers pass false when the rows' objects may no longer be used. No name is remembered
        // then and InnerEndUpdate falls back on the row number.
        TQxObject* Cur = HasValidObjects ? QxObject() : nullptr;
        // The name is kept rather than the pointer, so that the row is found again even when the
        // rows were refilled with new objects.
        FOldObj = Cur ? Cur->DBName() : QString();
        Grid->setUpdatesEnabled(false);
    }
    ++FUpdate;
}

void TQxGridFrame::BeginUpdate(bool HasValidObjects) { InnerBeginUpdate(HasValidObjects); }

void TQxGridFrame::InnerEndUpdate(int SelRow, bool Notify)
{
    // An end without a begin is ignored, so the count never drops below zero.
    if (FUpdate == 0)
        return;
    if (--FUpdate > 0)
        return;
    Grid->EndUpdate();
    const int Left = Grid->LeftCol();
    if (FEmpty) {
        // Nothing is left to select, so listeners are told only if an object was current before
        // the bracket.
        Notify = !FOldObj.isEmpty();
    } else {
        // A SelRow within the data is taken as it is. Otherwise the object remembered by name
        // wins; failing that, -2 means the last row, -1 the first data row and 0 the old row
        // number, which GoToCell clamps if the rows became fewer.
        if (SelRow < Grid->FixedRows()) {
            int Found = -1;
            if (!FOldObj.isEmpty()) {
                for (int R = Grid->FixedRows(); R < Grid->RowCount(); ++R) {
                    TQxObject* O = QxObjects(R);
                    if (O && O->DBName() == FOldObj) {
                        Found = R;
                        break;
                    }
                }
            }
            if (Found >= 0) {
                SelRow = Found;
            } else if (SelRow == -2) {
                SelRow = Grid->RowCount() - 1;
            } else if (SelRow == -1) {
                SelRow = Grid->FixedRows();
            } else {
                SelRow = FOldCell.Y;
                Notify = true;
            }
        }
        // If the cursor has to move, GoToCell reports the change through SelectionChanged, FUpdate
        // being 0 by now. Notify stays set only for a cursor already in place, so listeners are
        // not called twice.
        if (Notify && !(Grid->Col() == FOldCell.X && Grid->Row() == SelRow))
            Notify = false;
        const TGridCoord Before = Grid->Core().Current();
        GoToCell(FOldCell.X, SelRow);
        // The rows under the cursor changed even where the cursor did not move.
        if (Grid->Core().Current() == Before)
            Grid->NotifyWinEvent(ixoacc::EVENT_OBJECT_FOCUS, Grid->CellToChildId(Grid->Col(), Grid->Row()));
    }
    Grid->SetLeftCol(Left);
    if (Notify && OnSelChanged)
        OnSelChanged(this);
    RefreshButtons();
    Grid->setUpdatesEnabled(true);
    Grid->InvalidateGrid();
    if (IsElastic())
        FitElasticColumns(-1);
}

void TQxGridFrame::EndUpdate(int SelRow, bool Refilter)
{
    if (FUpdate == 0)
        return;
    // Sorting and filtering happen while the outermost bracket is still open, so no half-ordered
    // rows are painted. Sort opens a bracket of its own: the count goes from 1 to 2 and back to 1,
    // and its InnerEndUpdate returns early.
    if (FUpdate == 1) {
        if (FSorted)
            Sort(FSortColumn, FSortForward);
        if (Refilter && Filter())
            ApplyFilter();
    }
    InnerEndUpdate(SelRow, true);
}

// For rows already filled in their final order: neither sort nor filter runs, and the sorted state
// keeps its value.
void TQxGridFrame::EndUpdateInOrder(int SelRow)
{
    if (FUpdate == 0)
        return;
    InnerEndUpdate(SelRow, true);
}

void TQxGridFrame::EndUpdate(bool ToTop, bool Refilter)
{
    // With one fixed row, ToTop passes 1 and selects the first data row. Otherwise 0 makes
    // InnerEndUpdate look for the old object and then for the old row.
    EndUpdate(ToTop ? Grid->FixedRows() : 0, Refilter);
}

// Safe to call as often as wanted: it acts only if the selection differs from FOldSel, which it
// then brings up to date. Direct and queued calls for the same move thus raise OnSelChanged once.
// Inside a bracket it still repaints but does not notify.
void TQxGridFrame::SelectionChanged()
{
    const TGridRect S = Grid->Selection();
    if (S.Top != FOldSel.Top || S.Bottom != FOldSel.Bottom) {
        int B[4] = {FOldSel.Top, FOldSel.Bottom, S.Top, S.Bottom};
        // Sorting the four edges gives two bands that cover what differs. Going from rows 2-5 to
        // 2-8 gives 2, 2, 5, 8, so row 2 and rows 5 to 8 are repainted. Going from row 3 to row 7
        // repaints just these two.
        std::sort(B, B + 4);
        Grid->InvalidateRect(TGridRect{0, std::max(0, B[0]), Grid->ColCount() - 1, B[1]});
        Grid->InvalidateRect(TGridRect{0, std::max(0, B[2]), Grid->ColCount() - 1, B[3]});
        if (FUpdate == 0 && OnSelChanged)
            OnSelChanged(this);
        RepaintSplitter();
    } else if (S.Left != FOldSel.Left || S.Right != FOldSel.Right) {
        if (FUpdate == 0 && OnSelChanged)
            OnSelChanged(this);
    }
    FOldSel = S;
}

void TQxGridFrame::PostSelectionChanged()
{
    // OnSelectCell is raised before the grid moves its cursor, so the selection can be compared
    // only after the current event.
    QMetaObject::invokeMethod(this, [this] { SelectionChanged(); }, Qt::QueuedConnection);
}

void TQxGridFrame::RefreshButtons()
{
    // After the current event, once however often it was asked for.
    if (FButtonsMode == gbmNone || FButtonsPending || !pmiStdAdd)
        return;
    FButtonsPending = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Cleared before the update, so that a request made while UpdateButtons runs is queued
            // again and not lost.
            FButtonsPending = false;
            UpdateButtons();
        },
        Qt::QueuedConnection);
}

// ---- sizes and repaints -------------------------------------------------------------------

int TQxGridFrame::NeededHeight() const
{
    // Three rows of 17 need 51 pixels without lines and 54 with lines one pixel wide; a frame adds
    // 2.
    int H = 0;
    for (int R = 0; R < Grid->RowCount(); ++R)
        H += Grid->RowHeights(R);
    if (Grid->GridLineWidth() > 0 && (Grid->Options() & (goFixedHorzLine | goHorzLine)))
        H += Grid->GridLineWidth() * Grid->RowCount();
    if (Grid->frameShape() != QFrame::NoFrame)
        H += 2;
    return H;
}

int TQxGridFrame::NeededWidth() const
{
    // Starts with 2 pixels to spare: two columns of 64 without lines need 130.
    int W = 2;
    for (int C = 0; C < Grid->ColCount(); ++C)
        W += Grid->ColWidths(C);
    if (Grid->GridLineWidth() > 0 && (Grid->Options() & (goFixedVertLine | goVertLine)))
        W += Grid->GridLineWidth() * Grid->ColCount();
    return W;
}

void TQxGridFrame::Invalidate()
{
    update();
    Grid->InvalidateGrid();
}

void TQxGridFrame::InvalidateRow(int ARow)
{
    // A negative row means the current one.
    if (ARow < 0)
        ARow = Grid->Row();
    // Two rectangles, because the fixed columns stay in view when the grid is scrolled sideways
    // and lie apart from the columns starting at LeftCol.
    Grid->InvalidateRect(TGridRect{Grid->LeftCol(), ARow, Grid->ColCount() - 1, ARow});
    Grid->InvalidateRect(TGridRect{0, ARow, Grid->FixedCols() - 1, ARow});
    RefreshButtons();
}

void TQxGridFrame::InvalidateCol(int ACol, bool Header)
{
    Grid->InvalidateRect(TGridRect{ACol, Header ? 0 : Grid->TopRow(), ACol, Grid->RowCount() - 1});
}

void TQxGridFrame::InvalidateCell(int ACol, int ARow) { Grid->InvalidateCell(ACol, ARow); }

bool TQxGridFrame::Focused() const { return hasFocus() || Grid->hasFocus(); }

void TQxGridFrame::SetFocus()
{
    setFocus();
    Grid->setFocus();
}

int TQxGridFrame::ShowMsg(const QString& Msg, QMessageBox::Icon DlgType,
                          QMessageBox::StandardButtons Buttons, QMessageBox::StandardButton DefaultBtn)
{
    // The hook stands in for the dialog and its answer is returned as the user's. It is not told
    // the default button.
    if (MessageHook)
        return MessageHook(Msg, DlgType, Buttons);
    // Focus and button state are read before the dialog opens, as they may be different once it
    // has closed.
    const bool GridHadFocus = Grid->hasFocus();
    const bool LeftDown = QApplication::mouseButtons() & Qt::LeftButton;
    QMessageBox Box(DlgType, window()->windowTitle(), Msg, Buttons, this);
    Box.setDefaultButton(DefaultBtn);
    const int Result = Box.exec();
    if (GridHadFocus && LeftDown) {
        // The press that led here never sees its release; end it so no drag stays behind.
        const QPointF P = Grid->viewport()->mapFromGlobal(QCursor::pos());
        // Allocated with new because postEvent hands it over to Qt, which deletes it after
        // delivery.
        auto* Up = new QMouseEvent(QEvent::MouseButtonRelease, P, Grid->viewport()->mapToGlobal(P),
                                   Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::postEvent(Grid->viewport(), Up);
    }
    return Result;
}

int TQxGridFrame::ShowMsg(const QString& Msg, QMessageBox::Icon DlgType,
                          QMessageBox::StandardButtons Buttons)
{
    // Ok is preferred, then Yes, then Retry. Yes and No together give Yes; Abort, Retry and Ignore
    // give Retry.
    QMessageBox::StandardButton Def = QMessageBox::Retry;
    if (Buttons & QMessageBox::Ok)
        Def = QMessageBox::Ok;
    else if (Buttons & QMessageBox::Yes)
        Def = QMessageBox::Yes;
    return ShowMsg(Msg, DlgType, Buttons, Def);
}

// ---- plain properties ---------------------------------------------------------------------

void TQxGridFrame::SetEmptyEnding(bool Value)
{
    if (Value == FEmptyEnding)
        return;
    FEmptyEnding = Value;
    InvalidateRow(Grid->RowCount() - 1);
    if (FReadOnly)
        return; // a read-only grid shows no blank ending row either way
    if (!Value) {
        // Takes away every blank row at the end, not just one, but leaves at least one row below
        // the fixed ones.
        while (Grid->RowCount() > Grid->FixedRows() + 1 && RowIsBlank(Grid->RowCount() - 1))
            Grid->SetRowCount(Grid->RowCount() - 1);
    } else if (Grid->Objects(0, Grid->RowCount() - 1)) {
        // Adds the ending only if the last row holds an object; otherwise that row can already
        // serve as the ending.
        Grid->SetRowCount(Grid->RowCount() + 1);
    }
}

void TQxGridFrame::SetReadOnly(bool Value)
{
    if (Value == FReadOnly)
        return;
    FReadOnly = Value;
    if (FEmptyEnding) {
        const int Last = Grid->RowCount() - 1;
        // The blank ending goes while the grid is read-only and comes back afterwards. With one
        // fixed row, 3 data rows and the ending, RowCount drops from 5 to 4 and later returns to
        // 5. An empty grid keeps its single blank row both ways.
        if (Value) {
            if (Grid->RowCount() > Grid->FixedRows() + 1 && RowIsBlank(Last))
                Grid->SetRowCount(Grid->RowCount() - 1);
        } else if (!RowIsBlank(Last)) {
            Grid->SetRowCount(Grid->RowCount() + 1);
        }
    }
    Grid->InvalidateGrid();
}

void TQxGridFrame::SetAutoSort(bool Value)
{
    if (Value == FAutoSort)
        return;
    FAutoSort = Value;
    if (FSortColumn >= 0)
        Grid->InvalidateCell(FSortColumn, 0);
}

void TQxGridFrame::SetButtonsMode(TGridButtonsMode Value)
{
    pscBtns->move(pscBtns->x(), height());
    // The frame's own state: a disabled parent window does not hide the bar.
    const bool Enabled = !testAttribute(Qt::WA_ForceDisabled);
    ptbBtns->setVisible(Enabled && Value != gbmNone);
    ptbBtns->Bar()->setVisible(Enabled && Value != gbmNone);
    // Only gbmOpen opens the bar; any other mode except gbmNone shows the tab with the bar closed.
    ptbBtns->SetOpen(Enabled && Value == gbmOpen);
    // Must be set before the refresh, which does nothing while the mode is gbmNone.
    FButtonsMode = Value;
    RefreshButtons();
}

QString TQxGridFrame::ExportFileName() const
{
    if (!FXPortFileName.isEmpty())
        return FXPortFileName;
    return window() ? window()->windowTitle() : QString();
}

// Asks isHidden and not isVisible, so the filter still counts as on while the frame itself or a
// parent is not shown.
bool TQxGridFrame::Filter() const { return !sgFind->isHidden(); }


// ---- sorting ------------------------------------------------------------------------------

void TQxGridFrame::MarkUnsorted()
{
    if (!FSorted)
        return;
    // FSortColumn is left alone, so that SetSorted(true) can sort by the same column again.
    FSorted = false;
    if (FUpdate == 0 && FSortColumn >= 0)
        InvalidateCol(FSortColumn, false);
}

// Makes FColSortOrder hold each column number exactly once, after columns were added or removed.
// With 4 columns, {2, 0, 7} becomes {2, 0, 1, 3}: 2 and 0 keep their places, 7 is dropped and the
// missing columns follow in their natural order.
void TQxGridFrame::NormaliseColSortOrder()
{
    const int N = Grid->ColCount();
    std::vector<int> New(N);
    for (int I = 0; I < N; ++I)
        New[I] = I;
    for (int P = 0; P < int(FColSortOrder.size()); ++P) {
        const int C = FColSortOrder[P];
        if (C < 0 || C >= N)
            continue;
        // Always found, because New holds every number from 0 to N-1 throughout: each pass takes
        // one out and puts it back. A duplicate entry just moves its column again.
        auto It = std::find(New.begin(), New.end(), C);
        New.erase(It);
        New.insert(New.begin() + std::min(P, int(New.size())), C);
    }
    FColSortOrder = std::move(New);
}

int TQxGridFrame::ColSortOrder(int ACol)
{
    NormaliseColSortOrder();
    if (ACol >= 0 && ACol < int(FColSortOrder.size()))
        return FColSortOrder[ACol];
    return ACol;
}

// Moves a column to the given place and shifts the others. From {0, 1, 2, 3}, column 3 with order
// 0 gives {3, 0, 1, 2}. An unknown column is ignored.
void TQxGridFrame::SetColSortOrder(int ACol, int Order)
{
    NormaliseColSortOrder();
    auto It = std::find(FColSortOrder.begin(), FColSortOrder.end(), ACol);
    if (It == FColSortOrder.end())
        return;
    FColSortOrder.erase(It);
    // The column is already taken out, so the size is the last possible place: with 4 columns an
    // order of 9 becomes 3.
    Order = std::clamp(Order, 0, int(FColSortOrder.size()));
    FColSortOrder.insert(FColSortOrder.begin() + Order, ACol);
}

std::vector<int> TQxGridFrame::SortRowOrder(const std::vector<TGridSortEntry>& Entries)
{
    NormaliseColSortOrder();
    return SortGridRows(Entries, FSortForward, ObjCompare);
}

// A column out of range means no sorting and sets FSortColumn to -1. Column and direction are
// stored even for an empty grid, so that rows filled in later within a bracket are sorted by
// EndUpdate.
void TQxGridFrame::Sort(int Column, bool NewSortForward)
{
    // The header left behind, or the one whose direction changes, must redraw its sort mark.
    if ((Column != FSortColumn || NewSortForward != FSortForward) && FSortColumn >= 0)
        Grid->InvalidateCell(FSortColumn, 0);
    FSortForward = NewSortForward;
    FSorted = Column >= 0 && Column < Grid->ColCount();
    FSortColumn = FSorted ? Column : -1;
    if (FEmpty || !FSorted)
        return;
    TQxObject* Remembered = QxObject();
    const int First = Grid->FixedRows();
    // Leaves the blank ending row out, so that it stays last whatever the direction.
    const int End = DataRowEnd();
    std::vector<TGridSortEntry> Entries;
    Entries.reserve(std::max(0, End - First));
    for (int R = First; R < End; ++R)
        Entries.push_back(TGridSortEntry{Grid->Cells(Column, R), QxObjects(R)});
    const std::vector<int> Order = SortRowOrder(Entries);
    // No name is remembered and no notice asked for, because the current object is found again by
    // its pointer below. That happens after OnReorder, so a handler still sees the cursor at its
    // interim place.
    InnerBeginUpdate(false);
    Grid->Core().PermuteRows(First, Order);
    InnerEndUpdate(1, false);
    if (OnReorder)
        OnReorder(this);
    GoToObject(Remembered);
}

void TQxGridFrame::SetSorted(bool Value)
{
    if (Value == FSorted)
        return;
    // Without a sort column this leaves the grid unsorted, since Sort refuses column -1.
    if (Value)
        Sort(FSortColumn, FSortForward);
    else
        MarkUnsorted();
}

// Moves one changed row to its place by binary search instead of sorting everything. The other
// rows must already be in order; only ARow may be out of place.
void TQxGridFrame::PlaceRowSorted(int ARow)
{
    if (!FSorted || FSortColumn < 0 || ARow < Grid->FixedRows() || ARow >= DataRowEnd())
        return;
    std::lock_guard<std::recursive_mutex> Guard(GridSortLock());
    const QString Key = Grid->Cells(FSortColumn, ARow);
    TQxObject* Obj = QxObjects(ARow);
    // Negative when row R goes before the placed row.
    auto Before = [&](int R) {
        int C = 0;
        if (ObjCompare)
            C = ObjCompare(QxObjects(R), Obj);
        // The texts decide only where ObjCompare is not set or finds both objects equal.
        if (C == 0)
            C = CompareGridTexts(Grid->Cells(FSortColumn, R), Key);
        return FSortForward ? C : -C;
    };
    // The first row among the others that goes after it (rows equal to it stay before).
    int Lo = Grid->FixedRows();
    int Hi = DataRowEnd() - 1; // the others, without ARow
    // Counts through the other rows as if ARow were not there: with ARow 3 the places 1, 2, 3, 4
    // stand for rows 1, 2, 4, 5.
    auto Other = [&](int I) { return I < ARow ? I : I + 1; };
    // Rows 1 to 5 with b, d, f, h, c and ARow 5: Lo is 1 and Hi 5. Place 3 (f) and place 2 (d) go
    // after c and lower Hi to 2, place 1 (b) goes before and raises Lo to 2. Row 5 moves to row 2.
    while (Lo < Hi) {
        const int Mid = Lo + (Hi - Lo) / 2;
        if (Before(Other(Mid)) <= 0)
            Lo = Mid + 1;
        else
            Hi = Mid;
    }
    if (Lo != ARow)
        MoveRow(ARow, Lo);
}

void TQxGridFrame::Resort()
{
    if (FSorted)
        Sort(FSortColumn, FSortForward);
}

void TQxGridFrame::pmiSortClick(QAction* Sender) { Sort(Grid->Col(), Sender == pmiSortAsc); }

void TQxGridFrame::pmiCaseSortClick()
{
    // Qt has already flipped the check mark by itself, so it is set afresh from the setting. If
    // case was ignored, the item becomes checked and the next line switches ignoring off; the
    // other way round works the same.
    pmiCaseSort->setChecked(GridIgnoreCase());
    SetGridIgnoreCase(!pmiCaseSort->isChecked());
    if (FSorted)
        Sort(FSortColumn, FSortForward);
}

void TQxGridFrame::GridMenuPopup()
{
    // FMouseClick.Pos must have been set before the menu opens, as both places that call exec do.
    const TGridCoord C = Grid->MouseCoord(FMouseClick.Pos.x(), FMouseClick.Pos.y());
    const bool OverHeader = C.X >= 0 && C.Y >= 0 && C.Y < Grid->FixedRows();
    pmiSortAsc->setVisible(FColumnClick);
    pmiSortDesc->setVisible(FColumnClick);
    // The sort items act on the cursor's column, not on the one under the mouse; pmiSortClick uses
    // Grid->Col() too.
    const bool OnSortColumn = Grid->Col() == FSortColumn;
    pmiSortAsc->setChecked(FColumnClick && OnSortColumn && FSortForward);
    pmiSortDesc->setChecked(FColumnClick && OnSortColumn && !FSortForward);
    // The order already in force is shown checked but cannot be chosen again.
    pmiSortAsc->setEnabled(!pmiSortAsc->isChecked());
    pmiSortDesc->setEnabled(!pmiSortDesc->isChecked());
    pmiCaseSort->setVisible(FSorted && OverHeader);
    pmiCaseSort->setChecked(!GridIgnoreCase());
    pmiFit->menuAction()->setVisible(OverHeader);
    FMenuOpening = true;
    UpdateCommands();
    FMenuOpening = false;
    // Raised last, so the owner can still change items whose state was set above.
    if (OnMenuPopup)
        OnMenuPopup(pumGrid);
}

// ---- mouse and selection ------------------------------------------------------------------

void TQxGridFrame::EndHeaderPress()
{
    if (FDownCol < 0)
        return;
    const int C = FDownCol;
    // Reset before the repaint, so that the header is drawn as released; the column is kept in C
    // for that.
    FDownCol = -1;
    Grid->InvalidateRect(TGridRect{C, 0, C, Grid->FixedRows() - 1});
}

// Only leaves a mark. The release that follows reads it in GridMouseUp, to fit a column or to pass
// it to ActivateCell, and then clears it.
void TQxGridFrame::GridDblClick(QObject*) { FDoubleClick = true; }

void TQxGridFrame::GridMouseDown(QObject*, Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y)
{
    FColMoved = false;
    FMouseClick = TMouseClickInfo{QPoint(X, Y), Button, true, Shift};
    const TGridCoord C = Grid->MouseCoord(X, Y);
    if (Button == Qt::RightButton && C.X >= 0 && C.Y >= Grid->FixedRows()) {
        const TGridRect S = Grid->Selection();
        // A right press inside the selection keeps it, so the menu can act on a whole range;
        // outside, the cursor goes to the pressed cell first.
        if (C.X < S.Left || C.X > S.Right || C.Y < S.Top || C.Y > S.Bottom)
            GoToCell(C.X, C.Y);
    }
    if (Button == Qt::LeftButton && C.X >= 0 && C.Y >= 0 && C.Y < Grid->FixedRows()) {
        if (Grid->Options() & goColMoving)
            FColMoving = true;
        // Only a plain press starts a header click: not the second press of a double click, nor
        // one that begins to size a column. OnHeaderClick gets true for the press, false for the
        // release, and can refuse either.
        if (FColumnClick && !FDoubleClick && Grid->GridState() == TGridState::gsNormal) {
            bool Allow = true;
            if (OnHeaderClick)
                OnHeaderClick(this, C.X, Shift, true, Allow);
            if (Allow) {
                FDownCol = C.X;
                Grid->InvalidateRect(TGridRect{C.X, 0, C.X, Grid->FixedRows() - 1});
            }
        }
    }
    if (Button == Qt::LeftButton && Shift == Qt::ShiftModifier)
        SelectionChanged();
}

void TQxGridFrame::GridMouseMove(QObject*, Qt::KeyboardModifiers, int X, int Y)
{
    if (FDownCol >= 0) {
        const TGridCoord C = Grid->MouseCoord(X, Y);
        // Leaving the header cell cancels the press for good; coming back with the button still
        // down does not restore it.
        if (C.X != FDownCol || C.Y < 0 || C.Y >= Grid->FixedRows())
            EndHeaderPress();
    }
    if ((Grid->Options() & goRangeSelect) && !(Grid->Options() & goRowSelect)
        && (QApplication::mouseButtons() & Qt::LeftButton)) {
        const TGridRect S = Grid->Selection();
        // While a range is being dragged only a change of rows is reported at once; a change of
        // columns alone is not.
        if (S.Top != FOldSel.Top || S.Bottom != FOldSel.Bottom)
            SelectionChanged();
    }
}

void TQxGridFrame::GridMouseUp(QObject*, Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y)
{
    FMouseClick = TMouseClickInfo{QPoint(X, Y), Button, false, Shift};
    if (Button == Qt::LeftButton && !FColMoved) {
        // A point left or right of all columns counts as the first or the last column.
        const TGridAxisInfo H = Grid->Core().HorzInfo();
        // The clamp lets a point right of the last column still find its row: with a boundary at
        // 200, X 350 is looked up at 199.
        const int Row = Grid->MouseCoord(std::clamp(X, 0, std::max(0, H.GridBoundary - 1)), Y).Y;
        int Col = Grid->MouseCoord(X, Y).X;
        if (Col < 0)
            Col = X <= 0 ? 0 : Grid->ColCount() - 1;
        if (Row >= 0) {
            if (Grid->GridState() == TGridState::gsColSizing) {
                GrowOldWidth();
                for (int C = 0; C < Grid->ColCount(); ++C) {
                    // A drag changes one column, so the search ends at the first width that
                    // differs from the remembered one.
                    if (Grid->ColWidths(C) != FOldWidth[C]) {
                        if (OnColResized)
                            OnColResized(this, C);
                        if (Filter() && !FWideFind)
                            sgFind->SetColWidths(C, Grid->ColWidths(C));
                        ColumnWidthChanged(C);
                        break;
                    }
                }
            } else if (Row < Grid->FixedRows()) {
                const QRect R = Grid->CellRect(Col, Row);
                if (FDoubleClick) {
                    int Fit = Col;
                    // The first 5 pixels of a header belong to the border with the column before,
                    // so a double click there fits that column.
                    if (X < R.left() + 5 && Col > 0)
                        Fit = Col - 1;
                    FitColumn(Fit, true, true);
                    // Press and release must be in the same header and clear of both borders,
                    // where columns are sized. For a header at 100, 64 wide, with lines of width
                    // 0, X from 105 to 160 counts as a click.
                    ColumnWidthChanged(Fit);
                } else if (FDownCol == Col && FColumnClick && X >= R.left() + 5
                           && X <= R.left() + R.width() - 1 - (Grid->GridLineWidth() + 3)) {
                    bool Allow = true;
                    if (OnHeaderClick)
                        OnHeaderClick(this, Col, Shift, false, Allow);
                    // Clicking the sort column reverses the direction; another column is sorted in
                    // the direction now in use.
                    if (Allow)
                        Sort(Col, Col == FSortColumn ? !FSortForward : FSortForward);
                }
            }
        }
    }
    if (Button == Qt::LeftButton && !FColMoved && Grid->GridState() != TGridState::gsColSizing) {
        const TGridCoord C = Grid->MouseCoord(X, Y);
        const bool RowSelect = Grid->Options() & goRowSelect;
        // The cell under the release must be the current one, so a press dragged elsewhere
        // activates nothing. With row select any unfixed column of the current row will do.
        if (C.Y >= Grid->FixedRows() && C.Y == Grid->Row() && C.X >= Grid->FixedCols()
            && (C.X == Grid->Col() || RowSelect))
            ActivateCell(false, FDoubleClick, X, Y);
    }
    // Cleared only here, after both blocks above have read it; otherwise the next click would
    // count as a double one.
    FDoubleClick = false;
    FColMoving = false;
    EndHeaderPress();
}

void TQxGridFrame::GridSelectCell(QObject*, int, int ARow, bool& CanSelect)
{
    // A refusal made before this call stands, and nothing is queued for a move that will not
    // happen.
    if (!CanSelect)
        return;
    PostSelectionChanged();
    // Without range selection the row being left and the row being entered are both repainted,
    // since the highlight passes from one to the other.
    if (!(Grid->Options() & goRangeSelect) && ARow != Grid->Row()) {
        InvalidateRow(Grid->Row());
        InvalidateRow(ARow);
    }
    RefreshButtons();
}

void TQxGridFrame::GridTopLeftChanged(QObject*)
{
    // Grid and find row scroll each other only when they differ, or they would chase each other.
    if (Filter() && !FWideFind && sgFind->LeftCol() != Grid->LeftCol())
        sgFind->SetLeftCol(Grid->LeftCol());
    SelectionChanged();
    if (OnTopLeftChanged)
        OnTopLeftChanged(this);
}

void TQxGridFrame::resizeEvent(QResizeEvent* Event)
{
    // An editor opened while the frame takes its new size would land on a stale cell: it is
    // closed now, and an Edit asked for meanwhile waits until the size has settled.
    const bool Sized = Event->size() != Event->oldSize();
    if (Sized)
        SetSizing(true);
    QFrame::resizeEvent(Event);
    // The children take their new places first, because the elastic columns are then fitted to the
    // width the grid has got.
    Realign(this);
    FrameResize();
    if (Sized)
        SetSizing(false);
}

void TQxGridFrame::FrameResize() { FitElasticColumns(-1); }

void TQxGridFrame::changeEvent(QEvent* Event)
{
    QFrame::changeEvent(Event);
    // setEnabled called on the frame itself (not through a parent) takes the frame's own path.
    if (Event->type() == QEvent::EnabledChange && !FInSetEnabled) {
        // Qt sets this attribute only when the widget itself was disabled, not when a parent was.
        // FInSetEnabled keeps SetEnabled from coming back here through the event it causes.
        const bool Own = !testAttribute(Qt::WA_ForceDisabled);
        if (Own != GetEnabled())
            SetEnabled(Own);
    }
    if (Event->type() == QEvent::ApplicationPaletteChange || Event->type() == QEvent::PaletteChange) {
        InitHighlightColours();
        Grid->InvalidateGrid();
        if (FSplitter)
            FSplitter->repaint();
    }
}

bool TQxGridFrame::eventFilter(QObject* Watched, QEvent* Event)
{
    if ((Event->type() == QEvent::KeyPress || Event->type() == QEvent::MouseButtonPress) && Watched->isWidgetType()
        && Watched != Grid && Watched != sgFind->InplaceEditor() && Watched != Grid->viewport()) {
        auto* W = static_cast<QWidget*>(Watched);
        for (int C = 0; C < Grid->ColCount(); ++C)
            if (TColumnProp* P = ColumnProp(C); P && P->Editor() == W) {
                // The list is prepared before the combo box gets the event that opens it.
                if (auto* Cb = qobject_cast<QComboBox*>(W); Cb && ComboDropsDown(Event))
                    cbDropDown(Cb);
                // Mouse presses, and the keys of a column marked OwnKeys, go on to the editor
                // untouched.
                if (Event->type() != QEvent::KeyPress || P->OwnKeys)
                    return false;
                return EditorKeyPress(W, static_cast<QKeyEvent*>(Event));
            }
    }
    if (Watched == Grid && Event->type() == QEvent::ContextMenu) {
        auto* E = static_cast<QContextMenuEvent*>(Event);
        // The menu key opens the menu at the current cell; a right press already moved there.
        QPoint P = Grid->viewport()->mapFrom(Grid, E->pos());
        if (E->reason() == QContextMenuEvent::Keyboard)
            P = Grid->CellRect(Grid->Col(), Grid->Row()).center();
        FMouseClick.Pos = P;
        pumGrid->exec(Grid->viewport()->mapToGlobal(P));
        return true;
    }
    if (Watched == Grid->viewport() && Event->type() == QEvent::ToolTip) {
        auto* H = static_cast<QHelpEvent*>(Event);
        THintInfo Info;
        if (CellHintShow(H->pos(), Info) && !Info.HintStr.isEmpty()) {
            // QToolTip puts its own offset below right of the position; take it off again.
            QToolTip::showText(Info.HintPos - QPoint(2, 16), PlainToolTipText(Info.HintStr), Grid->viewport(),
                               Info.CursorRect);
        } else {
            QToolTip::hideText();
        }
        // Reported as handled even without a hint, so that the viewport does not show a tooltip of
        // its own.
        return true;
    }
    if (Watched == FSplitter && Event->type() == QEvent::Paint) {
        QPainter P(FSplitter);
        PaintSplitter(P);
        return true;
    }
    if (Watched == Grid && (Event->type() == QEvent::FocusIn || Event->type() == QEvent::FocusOut))
        Grid->InvalidateGrid(); // the highlight levels follow the focus
    if (Watched == Grid && Event->type() == QEvent::KeyPress && GridKeyPress(static_cast<QKeyEvent*>(Event)))
        return true;
    if (Watched == sgFind->InplaceEditor() && Event->type() == QEvent::KeyPress) {
        // The find cell's editor: Escape closes the row instead of undoing the criterion, Up and
        // Down find.
        int Key = static_cast<QKeyEvent*>(Event)->key();
        if (Key == Qt::Key_Escape || Key == Qt::Key_Up || Key == Qt::Key_Down) {
            sgFind->Core().HideEditor(true);
            sgFindKeyDown(Key, static_cast<QKeyEvent*>(Event)->modifiers());
            return true;
        }
    }
    if (Watched == sgFind->viewport() && Event->type() == QEvent::ToolTip) {
        auto* H = static_cast<QHelpEvent*>(Event);
        int C = 0, R = 0;
        sgFind->MouseToCell(H->pos().x(), H->pos().y(), C, R);
        // A point beside the cells gives a negative column; the hint is then that of the current
        // find cell.
        QToolTip::showText(H->globalPos(), PlainToolTipText(FindCellHint(C < 0 ? sgFind->Col() : C)), sgFind);
        return true;
    }
    // The vertical scroll bar coming or going changes the width the elastic columns share.
    if (Watched == Grid->viewport() && Event->type() == QEvent::Resize) {
        const int W = Grid->viewport()->width();
        // A change of height alone does not matter to the columns. The fit is queued, so that it
        // runs after the viewport has finished resizing and not from within that event.
        if (W != FLastViewportWidth) {
            FLastViewportWidth = W;
            QMetaObject::invokeMethod(this, [this] { FitElasticColumns(-1); }, Qt::QueuedConnection);
        }
    }
    return QFrame::eventFilter(Watched, Event);
}

// ---- accessibility of the cells -----------------------------------------------------------

bool TQxGridFrame::CanEditRow(int ACol, int ARow)
{
    // A read-only grid and a row shown as deleted refuse at once, and OnEditQuery is not asked
    // about them.
    if (FReadOnly)
        return false;
    TQxObject* O = QxObjects(ARow);
    if (FShowObjState && O && O->IsDeleted())
        return false;
    bool Can = static_cast<bool>(OnEditCell);
    if (!Can) {
        TColumnProp* P = ColumnProp(ACol);
        Can = P && !P->NoEdit() && (P->Editor() || P->IsCheckBox());
    }
    // The handler has the last word: it may allow a cell that has no editor as well as refuse one
    // that has.
    if (OnEditQuery)
        OnEditQuery(this, ACol, ARow, Can);
    return Can;
}

void TQxGridFrame::RefreshAccCache(int ACol, int ARow)
{
    const qint64 Tick = TickCount();
    // Role and state of a cell are usually asked for one after the other, and both need the same
    // work. The answer is reused only for the same cell within the same millisecond, so a later
    // change of the cell is not missed.
    if (FLastAccCell == QPoint(ACol, ARow) && FLastAccTick == Tick)
        return;
    FLastAccCell = QPoint(ACol, ARow);
    FLastAccTick = Tick;
    // The caption row reads as the columns' headers, not as a row of data.
    FLastAccRole = ARow >= 0 && ARow < Grid->FixedRows() ? ROLE_SYSTEM_COLUMNHEADER : ROLE_SYSTEM_CELL;
    FLastAccState = 0;
    if (TColumnProp* P = ColumnProp(ACol)) {
        if (IsCheckBoxCell(ACol, ARow)) {
            FLastAccRole = P->CheckBox()->Radio ? 45 : 44;
            const TCheckBoxState S = CheckState(ACol, ARow);
            if (S == cbChecked)
                FLastAccState = STATE_SYSTEM_CHECKED;
            else if (S == cbGrayed)
                FLastAccState = STATE_SYSTEM_MIXED;
        } else if (P->Link && ARow >= Grid->FixedRows()
                   && !(!FDeadLinkPfx.isEmpty() && Grid->Cells(ACol, ARow).startsWith(FDeadLinkPfx))) {
            FLastAccRole = 30;
            FLastAccState = STATE_SYSTEM_LINKED;
        }
    }
    // Added with a bitwise or, so a check box that cannot be edited reports both its mark and the
    // read-only state.
    if (!CanEditRow(ACol, ARow))
        FLastAccState |= STATE_SYSTEM_READONLY;
}

void TQxGridFrame::GridGetAccRole(QObject*, int ACol, int ARow, int& Role)
{
    RefreshAccCache(ACol, ARow);
    Role = FLastAccRole;
}

void TQxGridFrame::GridGetAccState(QObject*, int ACol, int ARow, int& State)
{
    RefreshAccCache(ACol, ARow);
    // The frame alone decides on the read-only bit, so the grid's own value is removed first; the
    // other bits the grid has set are kept.
    State = (State & ~STATE_SYSTEM_READONLY) | FLastAccState;
}
