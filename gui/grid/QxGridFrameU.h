#pragma once
// The grid frame: a list of TQxObject rows shown in an accessible string grid, with sorting,
// column properties (alignment, editing, links, check boxes, super captions, elastic widths),
// and a pull-out button bar. Owners never subclass it; they fill it inside BeginUpdate /
// EndUpdate and answer its events. Row objects stay owned by the owner.
//
// Storage convention: row 0 holds the captions; the object of a data row is the object of its
// column-0 cell; the properties of a column (TColumnProp) are the object of its row-0 cell.

#include "gui/dialogs/DataFileTypeU.h"
#include "gui/grid/GridSortU.h"
#include "gui/dialogs/SaveDialogU.h"
#include "gui/grid/Grids.h"

#include "QxCommon/SystemU.h"

#include <QFrame>
#include <QMessageBox>
#include <QPointer>
#include <QRegularExpression>
#include <QSize>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class QComboBox;
class QMenu;
class QAction;
class QTimer;
class QKeyEvent;
class QFontMetrics;
class QPainter;
class QSplitter;
class QToolButton;
class TQxObject;
class TPullTab;
class TPageScroller;
class TQxGridFrame;

enum TCheckBoxState { cbUnchecked, cbChecked, cbGrayed };
enum TAlignment { taLeftJustify, taRightJustify, taCenter };

enum TGridButton { gbAdd, gbDup, gbEdit, gbDel, gbImport, gbExport };
using TGridButtons = unsigned; // bit (1 << TGridButton)
inline constexpr TGridButtons AllGridButtons = 0x3F;
enum TGridButtonsMode { gbmNone, gbmClosed, gbmOpen };
enum TValueState { vsNormal, vsInvalid, vsMissing, vsDuplicate };
enum TAddAction { aaNone, aaAdd, aaInsert };
enum TDelAction { daNone, daMark, daDelete, daFree };

// The find flags of a find-row column.
enum TFindFlag : int {
    ffFind = 1,       // Find mode; without it the column filters
    ffMatchMask = 6,  // bits 1-2: the TFindMatch
    ffCase = 8,       // letter case counts
    ffInvert = 16,    // keeps what does not match
};
enum TFindMatch { fmContains = 0, fmBegins = 1, fmEquals = 2, fmExpression = 3 };

// A find-row criterion made ready for many cells: an expression is compiled once.
class TFindMatcher {
public:
    TFindMatcher(int Flags, const QString& Criterion);
    // Whether the cell text matches, before inversion.
    bool Matches(const QString& Cell) const;
    // Whether the cell satisfies the criterion: the match differs from the inverted flag.
    bool Accepts(const QString& Cell) const { return Matches(Cell) != ((FFlags & ffInvert) != 0); }
    // False for an expression the engine rejects; such a criterion is left out of the filter.
    bool IsValid() const { return FValid; }
    int Flags() const { return FFlags; }

private:
    int FFlags;
    QString FCriterion;
    QRegularExpression FRe;
    bool FValid = true;
};

struct TTextColourLimit {
    std::int32_t Colour = 0; // a packed colour (QxColorsU's TColor)
    int Level = 0;
};

// The unit's colour tables, computed from the application palette in linear light: the
// backgrounds of 3 kinds (0 window, 1 button face, 2 invalid value) at 256 highlight levels and
// the text colours per kind and style (0 normal, 1 on button face, 2 link, 3 new, 4 changed,
// 5 deleted, 6 alert). Other lists that draw their own grids use them too.
void InitHighlightColours();
std::int32_t GetHighlightBackColour(int Kind, int Level);
std::int32_t GetHighlightTextColour(int Kind, int Style, int Level);
const std::vector<TTextColourLimit>& GetHighlightTextLimits(int Kind, int Style);
void CalcCheckBoxRect(const QRect& Cell, TAlignment Alignment, QRect& Box);
// The text rectangle 3 pixels in, centred vertically; the text elided to fit, single line.
void FitTextToCell(const QFontMetrics& Metrics, QRect& Rect, QString& Text, bool Centre);
void DrawCheckBox(QPainter& Canvas, const QRect& Rect, bool Radio, TCheckBoxState State, bool Hot,
                  bool Disabled, const QWidget* Widget);

struct TIndexedWeight {
    int Index = 0;
    int Weight = 0;
};

using TMixModeCheckEvent = std::function<void(QObject* Sender, int ACol, int ARow, bool& Checkbox)>;
using TCheckBoxToggleEvent = std::function<void(QObject* Sender, int ACol, int ARow, bool& Checked)>;
using TCheckBoxChangeEvent =
    std::function<void(QObject* Sender, int ACol, int ARow, TCheckBoxState& State)>;
using TCellMeasureEvent = std::function<void(QObject* Sender, int ACol, int ARow, QSize& Size)>;
using TColumnResizedEvent = std::function<void(QObject* Sender, int ACol)>;
using TEditQueryEvent = std::function<void(QObject* Sender, int ACol, int ARow, bool& CanEdit)>;
using TCellEditEvent = std::function<void(QObject* Sender, int ACol, int ARow, QWidget*& Editor)>;
// Lets an owner change a copy of a row's cells before it is exported.
using TExportRowEvent = std::function<void(QObject* Sender, int ARow, QStringList& Items)>;
using TValueCheckEvent = std::function<void(QObject* Sender, int ACol, int ARow, TValueState& State)>;
// Lets the owner change a cell's text just before it is drawn.
using TFrameDrawCellEvent =
    std::function<void(QObject* Sender, int ACol, int ARow, const QRect& TextRect, TGridDrawState State, QString& Text)>;
// Query True asks whether and how the command is available (Action in and out); False runs it.
using TAddEvent = std::function<void(QObject* Sender, int ARow, bool Query, TAddAction& Action)>;
using TDelEvent = std::function<void(QObject* Sender, int ARow, bool Query, TDelAction& Action)>;
using TCellClickEvent = std::function<void(QObject* Sender, int ACol, int ARow)>;
using TLinkClickEvent = std::function<void(QObject* Sender, int ACol, int ARow, bool KeyClick)>;
using TInfoTipEvent = std::function<void(QObject* Sender, int ACol, int ARow, QString& Tip)>;
struct THintInfo {
    QString HintStr;
    QPoint HintPos;     // on the screen
    QRect CursorRect;   // in the grid's cell coordinates
};
using TCellHintEvent = std::function<void(QObject* Sender, int ACol, int ARow, THintInfo& HintInfo)>;
using THeaderClickEvent = std::function<void(QObject* Sender, int ACol, Qt::KeyboardModifiers Shift,
                                             bool Down, bool& Allow)>;

// The check-box texts of a column: S[0] unchecked, S[1] checked, S[2] mixed (empty for a
// two-state column).
struct TBoolCtrl {
    QString S[3];
    bool Radio = false;
    TMixModeCheckEvent OnMixCheck;
};

class TColumnProp : public TObject {
public:
    TColumnProp() = default;
    ~TColumnProp() override;
    QString ClassName() const override { return QStringLiteral("TColumnProp"); }

    QWidget* Editor() const { return FEditor; }
    void SetEditor(QWidget* Value);
    bool NoEdit() const { return FNoEdit; }
    void SetNoEdit(bool Value);
    bool IsCheckBox() const { return FCheckBox != nullptr; }
    TBoolCtrl* CheckBox() const { return FCheckBox.get(); }
    TAlignment Alignment() const { return FAlign; }
    void SetAlignment(TAlignment Value) { FAlign = Value; }
    bool Selectable() const { return Link || !FNoEdit; }

    void AddCheckBox(const QString& TrueString, const QString& FalseString, bool Radio,
                     TMixModeCheckEvent OnEditorCheck);
    void AddCheckBox(const QString& TrueString, const QString& FalseString,
                     const QString& UnknownString, TMixModeCheckEvent OnEditorCheck);
    void DelCheckBox() { FCheckBox.reset(); }

    QPointer<QWidget> FEditor;
    bool FNoEdit = false;
    std::unique_ptr<TBoolCtrl> FCheckBox;
    int FRelWidth = -1;
    int FSupCapt = -1;
    TAlignment FAlign = taLeftJustify;
    TObject* Data = nullptr; // the owner's, never freed here
    qint8 Elastic = 0;
    bool Link = false;
    bool OwnKeys = false; // the owner handles the editor's keys
};

struct TSuperCaption {
    QString Caption;
    int First = 0;
    int Last = 0;
};

// A row the filter took out of the grid: its cell texts and its row object.
struct THiddenRow {
    QStringList Texts;
    TQxObject* Object = nullptr;
};

struct TMouseClickInfo {
    QPoint Pos;
    Qt::MouseButton Btn = Qt::NoButton;
    bool Dn = false;
    Qt::KeyboardModifiers Shft;
};

class TQxGridFrame : public QFrame {
    Q_OBJECT
public:
    explicit TQxGridFrame(QWidget* AOwner = nullptr);
    ~TQxGridFrame() override;
    QString ClassName() const { return QStringLiteral("TQxGridFrame"); }

    // Components.
    TStringGrid* Grid = nullptr;
    TStringGrid* sgFind = nullptr;
    TPageScroller* pscBtns = nullptr;
    QWidget* pnlBtns = nullptr;
    QToolButton* btnAdd = nullptr;
    QToolButton* btnDup = nullptr;
    QToolButton* btnEdit = nullptr;
    QToolButton* btnDel = nullptr;
    QToolButton* btnImport = nullptr;
    QToolButton* btnExport = nullptr;
    TPullTab* ptbBtns = nullptr;
    QMenu* pumGrid = nullptr;
    QAction* pmiSortAsc = nullptr;
    QAction* pmiSortDesc = nullptr;
    QAction* pmiCaseSort = nullptr;
    QMenu* pmiFit = nullptr;
    QAction* pmiFitHeader = nullptr;
    QAction* pmiFitData = nullptr;
    QAction* pmiFitAll = nullptr;
    QTimer* tmrKeyStroke = nullptr;

    // ---- rows --------------------------------------------------------------------------
    int AddRow(TQxObject* AnObject, bool Select = false);
    void InsertRow(TQxObject* AnObject, int& ARow, bool Select = false);
    // Takes the row out; the caller owns the returned object. nullptr when nothing was there.
    TQxObject* DelRow(int ARow);
    // 1: the row was deleted; 2: the object was among the hidden rows (it is freed); 0: neither.
    int DelObject(TQxObject* Obj);
    void Clear();
    int RowOf(TQxObject* Obj) const;
    TQxObject* QxObjects(int ARow) const;
    void SetQxObjects(int ARow, TQxObject* Value);
    TQxObject* QxObject() const;
    void SetQxObject(TQxObject* Value);
    QString Cells(int ACol, int ARow) const;
    void SetCell(int ACol, int ARow, const QString& Value);
    QString SelectedCell() const;
    void SetSelectedCell(const QString& Value);
    QString Captions(int Column) const;
    void SetCaptions(int Column, const QString& Value);
    int RowCount() const;
    void SetRowCount(int Value);
    bool RowIsBlank(int ARow) const;
    // The height the blank ending row needs for its invitation at the grid's width: a row's where
    // it fits on one line, more where it wraps (a client that sizes its rows gives it this).
    int InvitationHeight() const;
    void MoveRow(int FromIndex, int ToIndex);
    void GoToCell(int ACol, int ARow);
    void SelectRow(int ARow);
    int GoToObject(TQxObject* Obj);
    void GoToTop();
    void ShowCell(int ACol, int ARow);
    void ShowCell();
    bool IsEmpty() const { return FEmpty; }

    // ---- update brackets ---------------------------------------------------------------
    void BeginUpdate(bool HasValidObjects);
    void EndUpdate(bool ToTop, bool Refilter);
    void EndUpdate(int SelRow, bool Refilter);
    // Ends a bracket without sorting again: the owner kept the rows in order (PlaceRowSorted).
    void EndUpdateInOrder(int SelRow);
    int UpdateDepth() const { return FUpdate; }
    virtual void SelectionChanged();

    // ---- sizes and repaints ------------------------------------------------------------
    int NeededHeight() const;
    int NeededWidth() const;
    void Invalidate();
    void InvalidateRow(int ARow);
    void InvalidateCol(int ACol, bool Header);
    void InvalidateCell(int ACol, int ARow);
    bool Focused() const;
    void SetFocus();
    int ShowMsg(const QString& Msg, QMessageBox::Icon DlgType, QMessageBox::StandardButtons Buttons,
                QMessageBox::StandardButton DefaultBtn);
    int ShowMsg(const QString& Msg, QMessageBox::Icon DlgType, QMessageBox::StandardButtons Buttons);

    // ---- plain properties --------------------------------------------------------------
    bool EmptyEnding() const { return FEmptyEnding; }
    void SetEmptyEnding(bool Value);
    bool ReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool Value);
    bool AutoSort() const { return FAutoSort; }
    void SetAutoSort(bool Value);
    bool BlackSortArrow() const { return FAutoSort; }
    void SetBlackSortArrow(bool Value) { SetAutoSort(Value); }
    TGridButtons Buttons() const { return FGridBtns; }
    void SetButtons(TGridButtons Value);
    // While enabled, what the pull tab shows; while disabled, the mode enabling brings back.
    TGridButtonsMode ButtonsMode() const;
    void SetButtonsMode(TGridButtonsMode Value);
    // Enabling and disabling the frame goes through here (QWidget::setEnabled on the frame
    // ends here too): the grid follows, the bar and pull tab hide while disabled and come
    // back as they were, a shown find row closes.
    void SetEnabled(bool Value);
    bool GetEnabled() const;
    QString DeadLinkPrefix() const { return FDeadLinkPfx; }
    void SetDeadLinkPrefix(const QString& Value) { FDeadLinkPfx = Value; }
    quint8 DimSelection() const { return FDimSelection; }
    void SetDimSelection(quint8 Value);
    bool HideSelection() const { return FDimSelection != 0; }
    void SetHideSelection(bool Value) { SetDimSelection(Value ? 208 : 0); }
    bool HideSelectionInvisible() const { return FDimSelection == 255; }
    void SetHideSelectionInvisible(bool Value) { SetDimSelection(Value ? 255 : 0); }
    bool Gridlines() const;
    void SetGridlines(bool Value);

    // ---- drawing -----------------------------------------------------------------------
    int GetCellHighlightLevel(int ACol, int ARow) const;
    // The background and text colours the frame draws the cell with (packed colours).
    void CalcCellColors(int ACol, int ARow, std::int32_t& Background, std::int32_t& Foreground);
    // The kind (background table) and text style of a cell.
    void CellKindAndStyle(int ACol, int ARow, int& Kind, int& Style);
    void GridDrawCell(QObject* Sender, int ACol, int ARow, const QRect& Rect, TGridDrawState State);
    bool IsPlaceholderRow(int ARow) const;
    bool IsDeadLink(int ACol, int ARow) const;
    // A splitter beside the frame draws a funnel from the current row to its other side.
    void AssociateSplitter(QWidget* ASplitter, const QString& ACaption);
    QWidget* AssociatedSplitter() const { return FSplitter; }
    // Paints the splitter's funnel (also what its paint event does while associated).
    void PaintSplitter(QPainter& Canvas);
    TFrameDrawCellEvent OnDrawCell;
    TGridNotifyEvent OnGridlineToggle;
    TValueCheckEvent OnValueCheck;
    bool EnableFind() const { return FUseFind; }
    void SetEnableFind(bool Value);
    bool FastFind() const { return FFastFind; }
    void SetFastFind(bool Value) { FFastFind = Value; }
    bool GrayReadOnly() const { return FGrayReadOnly; }
    void SetGrayReadOnly(bool Value);
    bool ShowObjectState() const { return FShowObjState; }
    void SetShowObjectState(bool Value) { FShowObjState = Value; }
    QString ExportFileName() const;
    void SetExportFileName(const QString& Value) { FXPortFileName = Value; }
    int HiddenCount() const { return int(FHiddenRows.size()); }
    // Whether the find row is shown.
    bool Filter() const;
    void SetFilter(bool Value) { ShowFindRow(Value, false); }

    // ---- cell activation and in-place editors ------------------------------------------
    bool CanEditCell(int ACol, int ARow);
    // What a left release on the current cell (Keyboard false) or Enter (Keyboard true) does.
    void ActivateCell(bool Keyboard, bool Open, int X, int Y);
    bool IsOverLinkText(int X, int Y) const;
    // The hint for a point of the grid's cells; false when the point is on no cell.
    bool CellHintShow(const QPoint& Pos, THintInfo& Info);
    virtual bool QueryCellEditor(int ACol, int ARow, QWidget*& Editor);
    void Edit(int ACol, int ARow, QWidget* Editor);
    QString WinControlExit(QWidget* Ctrl);
    bool EndEdit(QWidget* Editor, QString& OldVal, QString& NewVal, bool DoTrim);
    bool EndEdit(QString& OldVal, QString& NewVal, bool DoTrim);
    void PrepareCellWithWinControl(QWidget* Ctrl, const QString& Value);
    void HideEditor();
    void EditNextCell();
    bool MoveEditTo(int ACol, int ARow);
    QWidget* CurrentEditor() const { return FEditor; }
    // A combo editor's list is made wide enough for its items as it drops down.
    void cbDropDown(QComboBox* Sender);
    // While the frame is being sized, Edit waits for the sizing to end.
    void SetSizing(bool Value);
    bool Sizing() const { return FSizing; }
    TCellClickEvent OnCellClick;
    TLinkClickEvent OnLinkClick;
    TCellHintEvent OnCellHint;
    TInfoTipEvent OnInfoTip;

    // ---- row commands ------------------------------------------------------------------
    QAction* pmiStdAdd = nullptr;
    QAction* pmiStdDup = nullptr;
    QAction* pmiCopyCell = nullptr;
    QAction* pmiStdEdit = nullptr;
    QAction* pmiStdDel = nullptr;
    QAction* pmiStdExport = nullptr;
    QAction* pmiStdImport = nullptr;
    QAction* pmiGrid = nullptr;
    TAddEvent OnAdd;
    TAddEvent OnDup;
    TDelEvent OnDel;
    TGridNotifyEvent OnMenuPopup;
    // What the menu and the buttons offer now, asked of the owner (the menu's opening).
    void UpdateCommands();
    // What the bar's buttons offer now, asked of the owner (after each cursor move).
    void UpdateButtons();
    void StdAdd();
    void StdDel();
    void StdMod();
    void StdDup();
    void StdImport() {}
    // For an owner's menu button: the grid menu at the centre of the frame.
    void btnMenuClick(QObject* Sender = nullptr);
    // Lays the visible buttons out across the bar, spaced 0 to 2 pixels each side.
    void pscBtnsResize();
    // Saves every unsaved row object; the failure text, or empty when all were saved.
    QString SaveAllRows();
    QMessageBox::StandardButton SaveAllRows(bool Ask, const QString& ObjectType, QList<TQxObject*>* Source);
    TValueState CheckGrid(bool& Modified, int& ErrCol, int& ErrRow);
    bool CheckGrid(bool& Modified);
    // Message boxes go through here; tests script the answers.
    std::function<int(const QString& Msg, QMessageBox::Icon Type, QMessageBox::StandardButtons Buttons)> MessageHook;

    // ---- export ------------------------------------------------------------------------
    // Asks for a file with the save dialog and writes the rows to it (text or workbook).
    void FileExport(const QString& FileName, const QStringList* Header, const QString& Separator,
                    const TExportRowEvent& CustomRows);
    // Writes the rows as a workbook named Name (".xlsx" appended to a name without extension);
    // false after a failure, which the user was shown.
    bool SendToExcel(const QString& Name, const QStringList* Header, const TExportRowEvent& CustomRows);
    // Writes the rows as delimited UTF-8 text; failures raise.
    void WriteTextFile(const QString& Name, const QStringList* Header, const QString& Separator,
                       const TExportRowEvent& CustomRows);
    void pmiStdExportClick();
    TGridNotifyEvent OnExport;
    TExportRowEvent OnExportRow;
    // Where the export gets its dialog and its clock from (tests script both).
    std::function<std::unique_ptr<ISaveDialog>()> SaveDialogFactory;
    std::function<TDateTime()> ExportClock;
    const TDataFileTypeArray& TypeMap() const { return FTypeMap; }

    // ---- find and filter ---------------------------------------------------------------
    virtual void ApplyFilter();
    virtual void ClearFilter();
    void ShowFindRow(bool Show, bool Wide);
    void FindNext(bool Backward, bool Wrap);
    bool WideFind() const { return FWideFind; }
    int FindFlags(int ACol) const;
    void SetFindFlags(int ACol, int Flags);
    QString FindCriterion(int ACol) const;
    // Writes a criterion as typing it does (the filter follows, or the cursor finds it).
    void SetFindCriterion(int ACol, const QString& Value);
    // A plain check-box column's filter steps: checked rows, unchecked rows, all rows.
    void StepCheckCriterion(int ACol);
    // The find row's hint for a column: the error of an invalid expression, else the usual hint.
    QString FindCellHint(int ACol) const;
    bool FindCellInvalid(int ACol) const;
    // The side of the mode pictures in the find cells.
    static constexpr int FindImageSide = 12;
    // The keystroke timer's handler: the filter after the pause in typing.
    void tmrKeyStrokeTimer();
    QMenu* pumFind = nullptr;
    QAction* pmiFind = nullptr;
    QAction* pmiFilter = nullptr;
    QMenu* pmiMatchMode = nullptr;
    QAction* pmiContains = nullptr;
    QAction* pmiBegins = nullptr;
    QAction* pmiEquals = nullptr;
    QAction* pmiRegexp = nullptr;
    QAction* pmiCase = nullptr;
    QAction* pmiInvert = nullptr;
    QAction* pmiPrev = nullptr;
    QAction* pmiNext = nullptr;
    QAction* pmiEnd = nullptr;
    QAction* pmiStdFind = nullptr;
    QAction* pmiWideFind = nullptr;
    TGridNotifyEvent OnFilter;
    bool LastClickWasOnLink() const { return FLinkClicked; }

    // ---- sorting -----------------------------------------------------------------------
    virtual void Sort(int Column, bool NewSortForward);
    bool Sorted() const { return FSorted; }
    void SetSorted(bool Value);
    void Resort();
    // Moves one row to its place in the current sort, the other data rows being in order (a row
    // added to a sorted grid inside a bracket); equal rows keep it after them.
    void PlaceRowSorted(int ARow);
    int SortColumn() const { return FSortColumn; }
    bool SortForward() const { return FSortForward; }
    bool ColumnClick() const { return FColumnClick; }
    void SetColumnClick(bool Value) { FColumnClick = Value; }
    int ColSortOrder(int ACol);
    void SetColSortOrder(int ACol, int Order);
    void MarkUnsorted();
    // The order of a row sort of these entries by the frame's direction and object comparison.
    std::vector<int> SortRowOrder(const std::vector<TGridSortEntry>& Entries);
    TCompareQxObj ObjCompare;

    // ---- columns -----------------------------------------------------------------------
    int ColCount() const;
    void SetColCount(int Value);
    bool CheckColumnProperty(int ACol, bool Create);
    TColumnProp* ColumnProp(int ACol) const;
    void InsertCol(int Index);
    bool DelCol(int ACol);
    void MoveCol(int FromIndex, int ToIndex);
    QString GetFullCaption(int ACol) const;

    TAlignment Alignment(int Column) const;
    void SetAlignment(int Column, TAlignment Value);
    bool NoEdit(int Column) const;
    void SetNoEdit(int Column, bool Value);
    bool Link(int Column) const;
    void SetLink(int Column, bool Value);
    TObject* ColObject(int Col) const;
    void SetColObject(int Col, TObject* Value);
    bool IsSelectable(int ACol) const;
    QWidget* Control(int Column) const;
    // Lends Value to the column as its in-place editor. Unless OwnKeys, the frame watches its
    // keys (Enter, Escape, moving); the editor stays the owner's.
    void SetControl(int Column, QWidget* Value, bool OwnKeys = false);

    bool IsCheckBox(int Column) const;
    bool IsCheckBoxCell(int ACol, int ARow) const;
    TCheckBoxState CheckState(int Col, int Row) const;
    void SetCheckState(int Col, int Row, TCheckBoxState State);
    bool IsChecked(int Col, int Row) const { return CheckState(Col, Row) == cbChecked; }
    void SetIsChecked(int Col, int Row, bool Value);
    void AddCheckBox(int Column, const QString& TrueVal, const QString& FalseVal, bool Radio,
                     TMixModeCheckEvent OnEditorCheck = nullptr);
    void AddCheckBox(int Column, const QString& TrueVal, const QString& FalseVal,
                     const QString& UnknownVal, TMixModeCheckEvent OnEditorCheck = nullptr);
    void AddCheckBox(int Column, bool Radio, TMixModeCheckEvent OnEditorCheck = nullptr);
    void DelCheckBox(int Column);
    virtual void ToggleCheckBox(int Col, int Row, TBoolCtrl* Ctrl);

    void AddSuperCaption(const QString& ACaption, int ACol, int ColSpan);
    bool HasSuperCaption(int ACol, QString& Caption, int& FirstCol, int& LastCol) const;
    bool GetNextSuperCaption(int& ACol, QString& Caption, int& LastCol) const;
    const std::vector<TSuperCaption>& SuperCaptions() const { return FSupCaptions; }

    int ColWidth(int ACol) const;
    void SetColWidth(int ACol, int Value);
    int RelaxedWidth(int Column);
    qint8 Elastic(int Column) const;
    void SetElastic(int Column, qint8 Value);
    bool IsElastic() const { return FElastic > 0; }
    void FitColumn(int ACol, bool FitHeader, bool FitContents);
    void FitColumns(bool FitHeader, bool FitContents);
    void FitColumnsToWidth();
    void FitElasticColumns(int KeepCol);
    void MeasureCell(int ACol, int ARow, QSize& Size) const;
    void ColumnWidthChanged(int Column);
    void GridColSizing(QObject* Sender, int ACol, bool& CanResize);

    // ---- events ------------------------------------------------------------------------
    TGridNotifyEvent OnSelChanged;
    TGridNotifyEvent OnReorder;
    TGridNotifyEvent OnTopLeftChanged;
    THeaderClickEvent OnHeaderClick;
    TCheckBoxChangeEvent OnCheckChange;
    TCheckBoxToggleEvent OnCheckToggle;
    TCellMeasureEvent OnCellMeasure;
    TColumnResizedEvent OnColResized;
    TMovedEvent OnColMoved;
    TCellEditEvent OnEditCell;
    TEditQueryEvent OnEditQuery;

protected:
    void sgFindSetEditText(int ACol, const QString& Value);
    void sgFindKeyDown(int& Key, Qt::KeyboardModifiers Shift);
    void sgFindDrawCell(int ACol, const QRect& Rect, TGridDrawState State);
    void pumFindPopup();
    void pmiStdFindClick(QAction* Sender);
    void sgFindTopLeftChanged();
    // Typing in the grid starts a criterion; Escape closes a shown find row. True: consumed.
    bool GridKeyPress(QKeyEvent* Event);
    // Cell activation and the accessibility of the frame's cells.
    virtual bool CanEditRow(int ACol, int ARow);
    virtual void GridGetAccRole(QObject* Sender, int ACol, int ARow, int& Role);
    virtual void GridGetAccState(QObject* Sender, int ACol, int ARow, int& State);

    // Grid handlers.
    void GridColMoved(QObject* Sender, int FromIndex, int ToIndex);
    void GridDblClick(QObject* Sender);
    void GridMouseDown(QObject* Sender, Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y);
    void GridMouseMove(QObject* Sender, Qt::KeyboardModifiers Shift, int X, int Y);
    void GridMouseUp(QObject* Sender, Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y);
    void GridSelectCell(QObject* Sender, int ACol, int ARow, bool& CanSelect);
    void GridTopLeftChanged(QObject* Sender);
    void GridMenuPopup();
    void pmiSortClick(QAction* Sender);
    void pmiCaseSortClick();

    void resizeEvent(QResizeEvent* Event) override;
    void changeEvent(QEvent* Event) override;
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    void InnerBeginUpdate(bool HasValidObjects);
    void InnerEndUpdate(int SelRow, bool Notify);
    int DataRowEnd() const; // one past the last object row
    void RefreshButtons();
    void PostSelectionChanged();
    void FrameResize();
    void EndHeaderPress();
    void NormaliseColSortOrder();
    void SetColumnCountRaw(int Value);
    void GrowOldWidth();
    void RecalcFixedColWidth();
    int ElasticClientWidth() const;
    void MoveFindColumn(int FromIndex, int ToIndex);
    void CreateFindRow();
    void CreateCommands();
    bool MultiRowSelection() const;
    void UpdateButtonVisibility();
    bool FInSetEnabled = false;
    TAddAction FBtnAddAction = aaNone;
    TAddAction FBtnDupAction = aaNone;
    TAddAction FAddAction = aaAdd;
    bool FMenuOpening = false;
    bool FButtonsPending = false;
    TAddAction FDupAction = aaNone;
    TDelAction FDelAction = daNone;
    bool EditorKeyPress(QWidget* Editor, QKeyEvent* Event);
    // Whether the event is one that drops a combo's list down.
    static bool ComboDropsDown(QEvent* Event);
    QPointer<QWidget> FEditor;
    bool FSizing = false;
    QPointer<QWidget> FDeferredEditor;
    QPoint FDeferredCell{-1, -1};
    void RepaintSplitter();
    void DrawHeaderCell(QPainter& P, int ACol, int ARow, const QRect& Rect, std::int32_t Back, std::int32_t Fore,
                        QRect& TextRect);
    QPointer<QWidget> FSplitter;
    QString FSpltCaption;
    int FSpltOffset = 0;
    std::int32_t FSpltColour = 0;
    bool FGridlinesMenu = false;
    void SaveDialogTypeChange(ISaveDialog& Dialog);
    int ExportRowCount() const;
    TDataFileTypeArray FTypeMap;
    bool IsPlainCheckBoxColumn(int ACol) const;
    void ChangeFindFlags(int Clear, int Set, bool Reapply);
    bool FindRowHasFocus() const;
    // The rows' texts padded to the column count.
    QStringList RowTexts(int ARow) const;

    bool FColumnClick = true;
    std::vector<int> FColSortOrder;
    bool FSortForward = true;
    bool FAutoSort = false;
    bool FEmptyEnding = false;
    bool FDoubleClick = false;
    bool FLinkClicked = false;
    bool FSorted = false;
    bool FShowObjState = false;
    TMouseClickInfo FMouseClick;
    QString FOldObj;
    TGridCoord FOldCell;
    int FUpdate = 0;
    int FElastic = 0;
    std::vector<int> FOldWidth;
    std::vector<std::unique_ptr<THiddenRow>> FHiddenRows;
    bool FFastFind = true;
    bool FUseFind = true;
    QString FDeadLinkPfx;
    bool FReadOnly = false;
    int FFixedColWidth = 0;
    bool FGrayReadOnly = true;
    bool FColMoved = false;
    bool FColMoving = false;
    std::vector<TSuperCaption> FSupCaptions;
    quint8 FDimSelection = 0;
    int FDownCol = -1;
    TGridButtons FGridBtns = AllGridButtons;
    TGridButtonsMode FButtonsMode = gbmNone;
    QString FXPortFileName;
    bool FWideFind = false;
    bool FEmpty = true;
    int FSortColumn = -1;
    TGridRect FOldSel{0, 0, -1, -1};
    int FLastViewportWidth = -1;
    QPoint FLastAccCell{-1, -1};
    int FLastAccState = 0;
    int FLastAccRole = 0;
    qint64 FLastAccTick = -1;
    void RefreshAccCache(int ACol, int ARow);
    bool HasBlankEnding() const { return FEmptyEnding && !FReadOnly; }
};

// The grid flags kept between runs ("NewSearch" under "Software\Ixo\GridFlags"): read once
// before the first frame, written back by the program at its end.
unsigned GridFlags();
void SetGridFlags(unsigned Value);
void InitializeGridFrameUnit();
void FinalizeGridFrameUnit();
