// The grid frame's find row: per-column (or one all-columns) criteria that either move the
// cursor to the next matching row or take non-matching rows out of the grid.
#include "gui/grid/QxGridFrameU.h"

#include "gui/grid/GridFrameImagesU.h"

#include "QxCommon/OSAPIU.h"
#include "QxCommon/QxObjectU.h"
#include "QxCommon/SysUtilsU.h"
#include "platform/sound/SoundPlayer.h"
#include "shared-client-components/ControlAlignU.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTimer>
#include <QToolTip>

#include <algorithm>
#include <optional>

namespace {

// Lets the user search or narrow the grid through a second, one-row grid of criteria. A find cell
// keeps its criterion as text and its flags as the cell's object. A column with ffFind set moves
// the cursor to a match at once; the others filter, and typing in them passes through a timer into
// a rebuild that moves rows between the grid and FHiddenRows. Closing the find row brings the
// hidden rows back and resets texts and flags. CreateFindRow sets up the menu, the handlers and
// the timer connection the other methods work with, so it has to run first.
QString Tr(const char* Text) { return QCoreApplication::translate("QxGridFrame", Text); }

// The find flags travel as the object of the find cell, as a number, never dereferenced.
TObject* FlagsToObject(int Flags) { return reinterpret_cast<TObject*>(quintptr(unsigned(Flags))); }
// A null object reads as 0, that is, no flag set; ShowFindRow relies on this when it resets the
// cells.
int ObjectToFlags(TObject* O) { return int(reinterpret_cast<quintptr>(O)); }

void Beep()
{
    if (ISoundPlayer* P = SoundPlayer())
        P->WarningBeep();
    else
        QApplication::beep();
}

// Equal when only the letters A-Z are compared without case.
bool SameTextAscii(const QString& A, const QString& B)
{
    if (A.size() != B.size())
        return false;
    for (int I = 0; I < A.size(); ++I) {
        QChar X = A[I], Y = B[I];
        if (X == Y)
            continue;
        // Codes 97 to 122 drop by 32, so a equals A, while ä and Ä stay different.
        auto Up = [](QChar C) { return C >= QLatin1Char('a') && C <= QLatin1Char('z') ? QChar(C.unicode() - 32) : C; };
        if (Up(X) != Up(Y))
            return false;
    }
    return true;
}

} // namespace

// ---- matching -----------------------------------------------------------------------------

TFindMatcher::TFindMatcher(int Flags, const QString& Criterion) : FFlags(Flags), FCriterion(Criterion)
{
    const bool Case = Flags & ffCase;
    // The match kind sits one bit up in the flags: kind 3 is stored as 6 and read back by mask and
    // shift. Only an expression needs preparing; the other kinds use FCriterion directly.
    switch ((Flags & ffMatchMask) >> 1) {
    case fmExpression: {
        // Cells hold line breaks, and the engine this replaces let "." match them.
        QRegularExpression::PatternOptions O = QRegularExpression::DotMatchesEverythingOption;
        if (!Case)
            O |= QRegularExpression::CaseInsensitiveOption;
        FRe = QRegularExpression(Criterion, O);
        FValid = FRe.isValid();
        break;
    }
    default:
        break;
    }
}

// Compares the text alone and does not look at ffInvert. An empty criterion matches every cell for
// Contains and Begins, but for Equals just the empty cells.
bool TFindMatcher::Matches(const QString& Cell) const
{
    const bool Case = FFlags & ffCase;
    switch ((FFlags & ffMatchMask) >> 1) {
    case fmContains:
        if (FCriterion.isEmpty())
            return true;
        // Case folding in place of upper-casing both texts: the same answer without a copy
        // of every cell.
        return Cell.contains(FCriterion, Case ? Qt::CaseSensitive : Qt::CaseInsensitive);
    case fmBegins: {
        if (FCriterion.isEmpty())
            return true;
        // A cell shorter than the criterion gives a shorter head and so fails. Criterion ber
        // against Berlin compares Ber, which is equal only when case is ignored.
        const QString Head = Cell.left(FCriterion.size());
        return (Case ? AnsiCompareStr(Head, FCriterion) : AnsiCompareText(Head, FCriterion)) == 0;
    }
    case fmEquals:
        if (Case)
            return Cell == FCriterion;
        return Cell.isEmpty() == FCriterion.isEmpty() && SameTextAscii(Cell, FCriterion);
    default:
        // The expression may match anywhere in the cell; to cover the whole cell it needs ^ and $.
        // The validity test comes first, so a broken pattern is not run.
        return FValid && FRe.match(Cell).hasMatch();
    }
}

// ---- the find row -------------------------------------------------------------------------

void TQxGridFrame::CreateFindRow()
{
    tmrKeyStroke->setInterval(1000);
    sgFind->SetOptions(goFixedVertLine | goFixedHorzLine | goVertLine | goDrawFocusSelected | goEditing);
    sgFind->SetDefaultRowHeight(17);
    sgFind->resize(width(), 21);
    sgFind->setToolTip(Tr("Enter search criteria. Press Escape to close."));
    sgFind->horizontalScrollBar()->setEnabled(false);
    sgFind->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    sgFind->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    pumFind = new QMenu(this);
    pumFind->setObjectName(QStringLiteral("pumFind"));
    pmiFind = pumFind->addAction(Tr("Find"));
    pmiFilter = pumFind->addAction(Tr("Filter"));
    pmiMatchMode = pumFind->addMenu(Tr("Match mode"));
    pmiContains = pmiMatchMode->addAction(Tr("Contains"));
    pmiBegins = pmiMatchMode->addAction(Tr("Begins with"));
    pmiEquals = pmiMatchMode->addAction(Tr("Equals"));
    pmiRegexp = pmiMatchMode->addAction(Tr("Expression"));
    pmiMatchMode->addSeparator();
    pmiCase = pmiMatchMode->addAction(Tr("Case sensitive"));
    pmiInvert = pmiMatchMode->addAction(Tr("Inverted"));
    pumFind->addSeparator();
    pmiPrev = pumFind->addAction(Tr("Find previous"));
    pmiNext = pumFind->addAction(Tr("Find next"));
    pmiEnd = pumFind->addAction(Tr("Done"));
    pmiEnd->setShortcut(QKeySequence(Qt::Key_Escape));
    // The check marks are for display: pumFindPopup sets them from the flags, and the handlers
    // below toggle the flags without reading the marks.
    for (QAction* A : {pmiCase, pmiInvert})
        A->setCheckable(true);
    pmiFind->setIcon(FindImageIcon(fiFind));
    pmiFilter->setIcon(FindImageIcon(fiFilter));
    pmiBegins->setIcon(FindImageIcon(fiBegins));
    pmiEquals->setIcon(FindImageIcon(fiEquals));
    pmiRegexp->setIcon(FindImageIcon(fiExpression));
    connect(pumFind, &QMenu::aboutToShow, this, [this] { pumFindPopup(); });
    // ChangeFindFlags does not refilter for a column that ends up with ffFind, so ApplyFilter is
    // called here: the column drops out of the filter and rows hidden only because of it come
    // back.
    connect(pmiFind, &QAction::triggered, this, [this] {
        if (!(FindFlags(sgFind->Col()) & ffFind))
            ChangeFindFlags(0, ffFind, false), ApplyFilter();
    });
    connect(pmiFilter, &QAction::triggered, this, [this] {
        if (FindFlags(sgFind->Col()) & ffFind)
            ChangeFindFlags(ffFind, 0, false), ApplyFilter();
    });
    auto Mode = [this](QAction* A, int M) {
        connect(A, &QAction::triggered, this, [this, M] {
            if (((FindFlags(sgFind->Col()) & ffMatchMask) >> 1) != M)
                ChangeFindFlags(ffMatchMask, M << 1, true);
        });
    };
    Mode(pmiContains, fmContains);
    Mode(pmiBegins, fmBegins);
    Mode(pmiEquals, fmEquals);
    Mode(pmiRegexp, fmExpression);
    // The exclusive-or gives ffCase when the bit was off and 0 when it was on. As the bit is
    // cleared before the result is set, this toggles it.
    connect(pmiCase, &QAction::triggered, this, [this] {
        const int F = FindFlags(sgFind->Col());
        ChangeFindFlags(ffCase, (F & ffCase) ^ ffCase, true);
    });
    connect(pmiInvert, &QAction::triggered, this, [this] {
        const int F = FindFlags(sgFind->Col());
        ChangeFindFlags(ffInvert, (F & ffInvert) ^ ffInvert, true);
    });
    connect(pmiPrev, &QAction::triggered, this, [this] { FindNext(true, false); });
    connect(pmiNext, &QAction::triggered, this, [this] { FindNext(false, false); });
    // While a cell is being edited, the first use ends the editing and the next one closes the
    // find row.
    connect(pmiEnd, &QAction::triggered, this, [this] {
        if (sgFind->EditorMode())
            sgFind->Core().HideEditor(true);
        else
            ShowFindRow(false, false);
    });

    pmiStdFind = new QAction(Tr("Find"), this);
    pmiWideFind = new QAction(Tr("Find in all columns"), this);
    pmiWideFind->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F3));
    pmiWideFind->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    pumGrid->addAction(pmiStdFind);
    pumGrid->addAction(pmiWideFind);
    // Added to the grid as well as to the menu, so that Ctrl+F3 works while the grid or one of its
    // children has the focus.
    Grid->addAction(pmiWideFind);
    connect(pmiStdFind, &QAction::triggered, this, [this] { pmiStdFindClick(pmiStdFind); });
    connect(pmiWideFind, &QAction::triggered, this, [this] { pmiStdFindClick(pmiWideFind); });

    sgFind->OnSetEditText = [this](QObject*, int C, int, const QString& V) { sgFindSetEditText(C, V); };
    sgFind->OnKeyDown = [this](QObject*, int& Key, Qt::KeyboardModifiers Shift) { sgFindKeyDown(Key, Shift); };
    // A filtering check box column is stepped by click or Enter instead of typed into, so
    // goEditing is taken away on such a cell and given back on the others.
    sgFind->OnSelectCell = [this](QObject*, int C, int, bool&) {
        const bool NoTyping = !FWideFind && IsPlainCheckBoxColumn(C) && !(FindFlags(C) & ffFind);
        const TGridOptions O = sgFind->Options();
        sgFind->SetOptions(NoTyping ? O & ~goEditing : O | goEditing);
    };
    sgFind->OnTopLeftChanged = [this](QObject*) { sgFindTopLeftChanged(); };
    sgFind->OnDrawCell = [this](QObject*, int C, int, const QRect& R, TGridDrawState St) {
        sgFindDrawCell(C, R, St);
    };
    sgFind->OnMouseDown = [this](QObject*, Qt::MouseButton B, Qt::KeyboardModifiers, int X, int Y) {
        int C = 0, R = 0;
        sgFind->MouseToCell(X, Y, C, R);
        if (C < 0 || R < 0)
            return;
        if (B == Qt::RightButton) {
            // The menu's actions work on sgFind->Col(), so the clicked cell has to be selected
            // before the menu opens.
            sgFind->SetSelection(TGridRect{C, 0, C, 0});
            pumFind->popup(sgFind->viewport()->mapToGlobal(sgFind->CellRect(C, 0).bottomLeft()));
        } else if (B == Qt::LeftButton && !FWideFind && IsPlainCheckBoxColumn(C) && !(FindFlags(C) & ffFind)) {
            StepCheckCriterion(C);
        }
    };
    // The criterion follows every keystroke in the find cell, not only the end of its editing.
    connect(sgFind->InplaceEditor(), &QLineEdit::textChanged, this, [this](const QString& Text) {
        const int C = sgFind->Core().InplaceCol();
        // The editor also reports a change when it is filled with the text the cell already holds;
        // the comparison keeps that from counting as typing.
        if (C >= 0 && sgFind->EditorMode() && Text != sgFind->Cells(C, 0)) {
            sgFind->SetCells(C, 0, Text);
            sgFindSetEditText(C, Text);
        }
    });
    sgFind->InplaceEditor()->installEventFilter(this);
    sgFind->viewport()->installEventFilter(this);
    Grid->installEventFilter(this);
    connect(tmrKeyStroke, &QTimer::timeout, this, [this] { tmrKeyStrokeTimer(); });
}

// Columns outside the find row read as 0, so callers need not check the range themselves.
int TQxGridFrame::FindFlags(int ACol) const
{
    if (ACol < 0 || ACol >= sgFind->ColCount())
        return 0;
    return ObjectToFlags(sgFind->Objects(ACol, 0));
}

// Stores the flags and repaints the cell but does not refilter; that is left to the caller.
void TQxGridFrame::SetFindFlags(int ACol, int Flags)
{
    if (ACol >= 0 && ACol < sgFind->ColCount()) {
        sgFind->SetObjects(ACol, 0, FlagsToObject(Flags));
        sgFind->InvalidateCell(ACol, 0);
    }
}

QString TQxGridFrame::FindCriterion(int ACol) const { return sgFind->Cells(ACol, 0); }

void TQxGridFrame::SetFindCriterion(int ACol, const QString& Value)
{
    sgFind->SetCells(ACol, 0, Value);
    sgFindSetEditText(ACol, Value);
}

bool TQxGridFrame::IsPlainCheckBoxColumn(int ACol) const
{
    const TColumnProp* P = ColumnProp(ACol);
    return P && P->IsCheckBox() && !P->CheckBox()->OnMixCheck;
}

bool TQxGridFrame::FindRowHasFocus() const
{
    return sgFind->hasFocus() || sgFind->InplaceEditor()->hasFocus();
}

bool TQxGridFrame::FindCellInvalid(int ACol) const
{
    const int F = FindFlags(ACol);
    if (((F & ffMatchMask) >> 1) != fmExpression)
        return false;
    return !TFindMatcher(F, FindCriterion(ACol)).IsValid();
}

QString TQxGridFrame::FindCellHint(int ACol) const
{
    if (FindCellInvalid(ACol)) {
        const QRegularExpression Re(FindCriterion(ACol));
        // Qt counts the error offset from 0 and the hint counts from 1: offset 4 is shown as
        // character 5.
        return Tr("Invalid expression: %1 (at character %2)").arg(Re.errorString()).arg(Re.patternErrorOffset() + 1);
    }
    return Tr("Enter search criteria. Press Escape to close.");
}

void TQxGridFrame::SetEnableFind(bool Value)
{
    FUseFind = Value;
    pmiStdFind->setVisible(Value);
    pmiWideFind->setVisible(Value);
    if (!Value && Filter())
        ShowFindRow(false, false);
}

QStringList TQxGridFrame::RowTexts(int ARow) const
{
    QStringList T = Grid->Rows(ARow);
    while (T.size() < Grid->ColCount())
        T << QString();
    return T;
}

void TQxGridFrame::ShowFindRow(bool Show, bool Wide)
{
    // A request to show the row while FUseFind is off falls through to the closing part below.
    if (Show && FUseFind) {
        FWideFind = Wide;
        if (Wide) {
            sgFind->SetColCount(1);
            sgFind->SetLeftCol(0);
            sgFind->SetSelection(TGridRect{0, 0, 0, 0});
            sgFind->SetColWidths(0, sgFind->viewport()->width());
        } else {
            sgFind->SetColCount(Grid->ColCount());
            // Evens out the different line widths so that the columns of both grids stay in step:
            // a column of 80 pixels with a grid line of 2 and a find line of 1 gets 80 + 2 - 1 =
            // 81.
            for (int C = 0; C < Grid->ColCount(); ++C)
                sgFind->SetColWidths(C, Grid->ColWidths(C) + Grid->GridLineWidth() - sgFind->GridLineWidth());
            sgFind->SetLeftCol(Grid->LeftCol());
            sgFind->SetSelection(TGridRect{Grid->Col(), 0, Grid->Col(), 0});
        }
        sgFind->show();
        Realign(this);
        sgFind->setFocus();
        sgFind->InvalidateGrid();
        // Criteria may still be in the cells, for example after a switch between single columns
        // and all columns, so the filter runs at once and not after the next key.
        ApplyFilter();
        return;
    }
    if (sgFind->isHidden())
        return;
    // Read before hiding, because a hidden widget loses the focus and the grid would then not
    // receive it below.
    const bool HadFocus = FindRowHasFocus();
    sgFind->Core().HideEditor(false);
    sgFind->hide();
    Realign(this);
    ClearFilter();
    for (int C = 0; C < sgFind->ColCount(); ++C) {
        sgFind->SetCells(C, 0, QString());
        sgFind->SetObjects(C, 0, nullptr);
    }
    if (HadFocus && Grid->isEnabled())
        Grid->setFocus();
}

// Reacts to a changed criterion according to the column's mode. A filter column restarts the timer
// with each key, or filters at once when no editor is open; a find column searches straight away.
void TQxGridFrame::sgFindSetEditText(int ACol, const QString& Value)
{
    tmrKeyStroke->stop();
    const int Flags = FindFlags(ACol);
    if (!(Flags & ffFind)) {
        if (Value.isEmpty() && (Flags & ffInvert) && !FWideFind && IsPlainCheckBoxColumn(ACol))
            SetFindFlags(ACol, Flags & ~ffInvert);
        // The filter follows a pause in typing, not every key.
        if (sgFind->EditorMode())
            tmrKeyStroke->start();
        else
            tmrKeyStrokeTimer();
    } else if (!Value.isEmpty()) {
        // With Wrap the search includes the current row, so a cursor already on a match stays
        // there while the criterion grows.
        FindNext(false, true);
    }
}

// If all columns are in find mode nothing filters and the hidden rows return; a single filtering
// column is enough for ApplyFilter to run.
void TQxGridFrame::tmrKeyStrokeTimer()
{
    tmrKeyStroke->stop();
    bool AllFind = true;
    for (int C = 0; C < sgFind->ColCount(); ++C)
        if (!(FindFlags(C) & ffFind))
            AllFind = false;
    if (AllFind)
        ClearFilter();
    else
        ApplyFilter();
}

// Steps a check box filter from no condition to checked, then to not checked, then back. With S[1]
// = X the criterion goes from empty to X, to X with ffInvert, and to empty again.
void TQxGridFrame::StepCheckCriterion(int ACol)
{
    const TColumnProp* P = ColumnProp(ACol);
    if (!P || !P->IsCheckBox())
        return;
    const QString T = P->CheckBox()->S[1], F = P->CheckBox()->S[0];
    const QString Crit = FindCriterion(ACol);
    const int Flags = FindFlags(ACol);
    const bool Inv = Flags & ffInvert;
    QString NewCrit;
    bool NewInv = false;
    if (Crit.isEmpty()) {
        // An empty criterion stands for no condition, so a checked text that is itself empty is
        // expressed as the unchecked text inverted.
        NewCrit = T.isEmpty() ? F : T;
        NewInv = T.isEmpty();
    } else if (Crit == T && !Inv) {
        NewCrit = T.isEmpty() ? F : T;
        NewInv = !T.isEmpty();
    } else {
        NewCrit = QString();
        NewInv = false;
    }
    // The flags go first: setting the criterion can run the filter at once, and the filter reads
    // them.
    SetFindFlags(ACol, NewInv ? Flags | ffInvert : Flags & ~ffInvert);
    SetFindCriterion(ACol, NewCrit);
}

// Works on the selected find column. Clear is applied before Set, so a field of several bits, such
// as the match kind, can be replaced in one call. Reapply has an effect only if the column is a
// filter column afterwards.
void TQxGridFrame::ChangeFindFlags(int Clear, int Set, bool Reapply)
{
    const int C = sgFind->Col();
    const int F = (FindFlags(C) & ~Clear) | Set;
    SetFindFlags(C, F);
    if (Reapply && !(F & ffFind))
        ApplyFilter();
}

// ---- filtering ----------------------------------------------------------------------------

void TQxGridFrame::ApplyFilter()
{
    tmrKeyStroke->stop();
    // Every criterion is compiled once for all rows; an invalid expression is left out before
    // any row moves, so no row is hidden for it.
    std::vector<std::optional<TFindMatcher>> M(size_t(sgFind->ColCount()));
    bool Any = false;
    for (int C = 0; C < sgFind->ColCount(); ++C) {
        const int F = FindFlags(C);
        if (F & ffFind)
            continue;
        TFindMatcher Matcher(F, FindCriterion(C));
        if (Matcher.IsValid()) {
            M[C].emplace(std::move(Matcher));
            Any = true;
        }
    }
    const int Cols = Grid->ColCount();
    auto RowMatches = [&](const QStringList& Texts) {
        // Also protects the wide branch: without a usable criterion M[0] is empty and must not be
        // read.
        if (!Any)
            return true;
        // In wide mode one accepting cell is enough; otherwise each column with a matcher has to
        // accept.
        if (FWideFind) {
            for (int C = 0; C < Cols; ++C)
                if (M[0]->Accepts(Texts.value(C)))
                    return true;
            return false;
        }
        for (int C = int(M.size()) - 1; C >= 0; --C)
            if (M[C] && !M[C]->Accepts(Texts.value(C)))
                return false;
        return true;
    };

    struct TRow {
        QStringList Texts;
        TQxObject* Object;
    };
    std::vector<TRow> Result;
    // Marks where the rows hidden by this run begin. They have just failed the test, so the loop
    // over the hidden rows stops short of them.
    const size_t OldHidden = FHiddenRows.size();
    const int Fixed = Grid->FixedRows();
    if (!FEmpty) {
        Result.reserve(size_t(std::max(0, Grid->RowCount() - Fixed)));
        for (int R = Fixed; R < Grid->RowCount(); ++R) {
            // Blank rows go neither to the result nor to the hidden rows; the new row count below
            // makes room for a fresh blank ending.
            if (RowIsBlank(R))
                continue;
            QStringList Texts = RowTexts(R);
            TQxObject* O = QxObjects(R);
            if (RowMatches(Texts))
                Result.push_back(TRow{std::move(Texts), O});
            else
                FHiddenRows.push_back(std::make_unique<THiddenRow>(THiddenRow{std::move(Texts), O}));
        }
    }
    // Going backwards keeps the smaller indices valid after an erase. Returning rows join behind
    // the visible ones in reverse: hidden A, B, C come back as C, B, A unless the sort below
    // reorders them.
    for (size_t I = OldHidden; I-- > 0;) {
        if (RowMatches(FHiddenRows[I]->Texts)) {
            Result.push_back(TRow{std::move(FHiddenRows[I]->Texts), FHiddenRows[I]->Object});
            FHiddenRows.erase(FHiddenRows.begin() + ptrdiff_t(I));
        }
    }
    std::vector<int> Order(Result.size());
    for (size_t I = 0; I < Order.size(); ++I)
        Order[I] = int(I);
    if (FSorted && FSortColumn >= 0) {
        std::vector<TGridSortEntry> Entries;
        Entries.reserve(Result.size());
        for (const TRow& Row : Result)
            Entries.push_back(TGridSortEntry{Row.Texts.value(FSortColumn), Row.Object});
        Order = SortRowOrder(Entries);
    }

    InnerBeginUpdate(false);
    const int N = int(Result.size());
    // At least one row stays below the fixed ones. With one fixed row, no match gives 2 rows, and
    // 3 matches with a blank ending give 1 + 3 + 1 = 5.
    Grid->SetRowCount(Fixed + std::max(1, N + (HasBlankEnding() ? 1 : 0)));
    for (int I = 0; I < N; ++I) {
        const TRow& Row = Result[size_t(Order[size_t(I)])];
        Grid->Core().ClearRow(Fixed + I);
        Grid->SetRows(Fixed + I, Row.Texts);
        Grid->SetObjects(0, Fixed + I, Row.Object);
    }
    // What is left is the blank ending or the lone empty row, and it may still hold texts from
    // before the rebuild.
    for (int R = Fixed + N; R < Grid->RowCount(); ++R)
        Grid->Core().ClearRow(R);
    FEmpty = N == 0;
    InnerEndUpdate(0, false);
    if (!QxObject() && !FEmpty)
        SelectRow(Fixed);
    if (OnReorder)
        OnReorder(this);
    if (OnFilter)
        OnFilter(this);
}

// Puts the hidden rows back behind the visible ones, sorts again if the grid is sorted, and looks
// up the row the cursor was on by its object or, without one, by its texts. Both events are raised
// even when nothing was hidden.
void TQxGridFrame::ClearFilter()
{
    tmrKeyStroke->stop();
    if (!FHiddenRows.empty()) {
        TQxObject* Remembered = QxObject();
        QStringList RememberedTexts;
        if (!Remembered)
            RememberedTexts = RowTexts(Grid->Row());
        const int Fixed = Grid->FixedRows();
        bool AllBlank = FEmpty;
        if (!AllBlank) {
            AllBlank = true;
            for (int R = Fixed; R < Grid->RowCount() && AllBlank; ++R)
                AllBlank = RowIsBlank(R);
        }
        // N is the number of rows to keep. A lone blank row that is no blank ending is given up: 2
        // rows, one of them fixed, give N = 1, and 3 hidden rows then fill rows 1 to 3.
        int N = Grid->RowCount();
        if (AllBlank && !FEmptyEnding)
            --N;
        InnerBeginUpdate(false);
        Grid->SetRowCount(N + int(FHiddenRows.size()));
        FEmpty = false;
        // With a blank ending the first returning row takes its place and the last row becomes the
        // new ending: N = 5 with 2 hidden rows fills rows 4 and 5 and clears row 6.
        int R = HasBlankEnding() ? N - 1 : N;
        for (const auto& H : FHiddenRows) {
            Grid->Core().ClearRow(R);
            Grid->SetRows(R, H->Texts);
            Grid->SetObjects(0, R, H->Object);
            ++R;
        }
        if (HasBlankEnding())
            Grid->Core().ClearRow(Grid->RowCount() - 1);
        FHiddenRows.clear();
        if (FSorted)
            Sort(FSortColumn, FSortForward);
        InnerEndUpdate(0, false);
        if (Remembered) {
            GoToObject(Remembered);
        } else {
            for (int Row = Fixed; Row < DataRowEnd(); ++Row)
                if (!QxObjects(Row) && RowTexts(Row) == RememberedTexts) {
                    SelectRow(Row);
                    break;
                }
        }
    }
    if (OnReorder)
        OnReorder(this);
    if (OnFilter)
        OnFilter(this);
}

// ---- finding ------------------------------------------------------------------------------

void TQxGridFrame::FindNext(bool Backward, bool Wrap)
{
    std::vector<TFindMatcher> M;
    for (int C = 0; C < sgFind->ColCount(); ++C) {
        // Filter columns are taken in as well as find columns, and one invalid expression ends the
        // search with a beep before the cursor moves.
        M.emplace_back(FindFlags(C), FindCriterion(C));
        if (!M.back().IsValid()) {
            Beep();
            return;
        }
    }
    const int First = Grid->FixedRows();
    const int Last = DataRowEnd() - 1;
    const int Cur = Grid->Row();
    const int Step = Backward ? -1 : 1;
    int FoundCol = -1, FoundRow = -1;
    if (!FWideFind) {
        auto RowMatches = [&](int R) {
            for (int C = 0; C < int(M.size()); ++C)
                if (!M[size_t(C)].Accepts(Grid->Cells(C, R)))
                    return false;
            return true;
        };
        // With Wrap the current row is tested first, otherwise its neighbour: backwards from row 5
        // the search starts at row 4.
        for (int R = Wrap ? Cur : Cur + Step; R >= First && R <= Last; R += Step)
            if (RowMatches(R)) {
                FoundRow = R;
                break;
            }
        // The second pass starts at the far end and stops at the current row, which the first pass
        // has already tested.
        if (FoundRow < 0 && Wrap)
            for (int R = Backward ? Last : First; R != Cur && R >= First && R <= Last; R += Step)
                if (RowMatches(R)) {
                    FoundRow = R;
                    break;
                }
        FoundCol = Grid->Col();
    } else {
        const int FirstCol = Grid->FixedCols(), LastCol = Grid->ColCount() - 1;
        const int Width = LastCol - FirstCol + 1;
        // Cells in reading order as one sequence.
        auto At = [&](int I) { return std::pair{FirstCol + I % Width, First + I / Width}; };
        const int Count = (Last - First + 1) * Width;
        // With FirstCol 1, First 1 and Width 3, the cell in column 2 of row 2 has the index (2 -
        // 1) * 3 + (2 - 1) = 4, and At(4) leads back to that cell.
        const int Start = (Cur - First) * Width + (Grid->Col() - FirstCol);
        auto Try = [&](int I) {
            const auto [C, R] = At(I);
            if (M[0].Accepts(Grid->Cells(C, R))) {
                FoundCol = C;
                FoundRow = R;
                return true;
            }
            return false;
        };
        bool Found = false;
        for (int I = Wrap ? Start : Start + Step; !Found && I >= 0 && I < Count; I += Step)
            Found = Try(I);
        if (!Found && Wrap)
            for (int I = Backward ? Count - 1 : 0; !Found && I >= 0 && I < Count && At(I).second != Cur; I += Step)
                Found = Try(I);
    }
    if (FoundRow < 0) {
        Beep();
        return;
    }
    // The grid's own handler may refuse the cell; the cursor then stays where it is, without a
    // beep.
    bool CanSelect = true;
    if (Grid->OnSelectCell)
        Grid->OnSelectCell(Grid, FoundCol, FoundRow, CanSelect);
    if (!CanSelect)
        return;
    if (FWideFind)
        GoToCell(FoundCol, FoundRow);
    else
        SelectRow(FoundRow);
}

// ---- keys, menus, scrolling and painting --------------------------------------------------

void TQxGridFrame::sgFindKeyDown(int& Key, Qt::KeyboardModifiers)
{
    const int C = sgFind->Col();
    switch (Key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (!FWideFind && IsPlainCheckBoxColumn(C) && !(FindFlags(C) & ffFind))
            StepCheckCriterion(C);
        Key = 0;
        break;
    case Qt::Key_Escape:
        ShowFindRow(false, false);
        Key = 0;
        break;
    case Qt::Key_Up:
    case Qt::Key_Down:
        FindNext(Key == Qt::Key_Up, false);
        Key = 0;
        break;
    case Qt::Key_Delete:
        // During editing, Delete is left to the editor. Otherwise the first press empties the
        // criterion and a second one resets the flags.
        if (sgFind->EditorMode())
            break;
        if (!FindCriterion(C).isEmpty()) {
            SetFindCriterion(C, QString());
        } else if (FindFlags(C) != 0) {
            SetFindFlags(C, 0);
            tmrKeyStrokeTimer();
        }
        Key = 0;
        break;
    case Qt::Key_Menu:
        sgFind->Core().HideEditor(true);
        pumFind->popup(sgFind->viewport()->mapToGlobal(sgFind->CellRect(C, 0).center()));
        Key = 0;
        break;
    default:
        break;
    }
}

// Returns true when the key has been dealt with. Enter activates the cell, Escape closes the find
// row, and with FFastFind a printable key opens the find row if needed and is passed on to it.
bool TQxGridFrame::GridKeyPress(QKeyEvent* Event)
{
    if (Event->key() == Qt::Key_Return || Event->key() == Qt::Key_Enter) {
        const Qt::KeyboardModifiers M = Event->modifiers() & ~Qt::KeypadModifier;
        ActivateCell(true, !(M & (Qt::ShiftModifier | Qt::AltModifier | Qt::ControlModifier)), 0, 0);
        Grid->InvalidateGrid();
        return true;
    }
    if (Event->key() == Qt::Key_Escape && Filter()) {
        // Accepted here, so a dialog holding the frame does not close.
        ShowFindRow(false, false);
        Event->accept();
        return true;
    }
    const QString Text = Event->text();
    const Qt::KeyboardModifiers Mods = Event->modifiers() & ~Qt::KeypadModifier;
    // Only a single printable character starts a criterion: codes up to 31 and 127 are control
    // characters, and keys with Ctrl, or with Alt as the sole modifier, are left to others.
    if (!FUseFind || !FFastFind || Mods == Qt::AltModifier || (Mods & Qt::ControlModifier) || Text.size() != 1
        || Text[0].unicode() <= 31 || Text[0] == QChar(0x7F))
        return false;
    if (!Filter() || FWideFind)
        ShowFindRow(true, false);
    if (!Filter())
        return false;
    const int C = std::min(Grid->Col(), sgFind->ColCount() - 1);
    sgFind->Core().HideEditor(true);
    sgFind->SetSelection(TGridRect{C, 0, C, 0});
    sgFind->setFocus();
    // The same key starts the criterion in the find row.
    QCoreApplication::postEvent(sgFind, new QKeyEvent(QEvent::KeyPress, Event->key(), Event->modifiers(), Text));
    return true;
}

void TQxGridFrame::pumFindPopup()
{
    sgFind->Core().HideEditor(true);
    const int F = FindFlags(sgFind->Col());
    pumFind->setDefaultAction((F & ffFind) ? pmiFind : pmiFilter);
    const int Mode = (F & ffMatchMask) >> 1;
    // Indexed by the match kind, so the order here has to follow the values of the fm constants.
    QAction* Modes[] = {pmiContains, pmiBegins, pmiEquals, pmiRegexp};
    pmiMatchMode->setDefaultAction(Modes[Mode]);
    pmiRegexp->setEnabled(true);
    pmiCase->setChecked(F & ffCase);
    pmiInvert->setChecked(F & ffInvert);
}

// Works as a switch: while the filter is on, either menu item closes the find row.
void TQxGridFrame::pmiStdFindClick(QAction* Sender)
{
    const bool Show = !Filter();
    if (Show)
        pumGrid->setDefaultAction(Sender);
    ShowFindRow(Show, Sender == pmiWideFind);
}

// Scrolling the find row takes the grid along. The comparison avoids setting a column the grid
// already shows, so the two do not keep triggering each other.
void TQxGridFrame::sgFindTopLeftChanged()
{
    if (Filter() && !FWideFind && sgFind->LeftCol() != Grid->LeftCol())
        Grid->SetLeftCol(sgFind->LeftCol());
}

void TQxGridFrame::sgFindDrawCell(int ACol, const QRect& Rect, TGridDrawState State)
{
    QPainter* P = sgFind->Canvas();
    if (!P)
        return;
    const int F = FindFlags(ACol);
    const bool CheckCell = !FWideFind && IsPlainCheckBoxColumn(ACol) && !(F & ffFind);
    const bool Invalid = FindCellInvalid(ACol);
    const bool Selected = (State & gdSelected) != 0;
    const QPalette& Pal = sgFind->palette();
    P->save();
    P->fillRect(Rect, Invalid      ? QColor(0xFF, 0xD5, 0xD7)
                      : Selected ? Pal.color(QPalette::Highlight)
                                 : Pal.color(QPalette::Base));
    if (CheckCell) {
        const TColumnProp* Prop = ColumnProp(ACol);
        const QString Crit = FindCriterion(ACol);
        QStyleOptionButton O;
        O.initFrom(sgFind);
        const int Side = Rect.height() - 2;
        int Left = Rect.left() + 2;
        // For a cell starting at 100, 60 wide and 17 high, Side is 15: the box starts at 102 by
        // default, at 159 - 15 = 144 when right-aligned and at 100 + 45 / 2 = 122 when centred.
        if (Prop->Alignment() == taRightJustify)
            Left = Rect.right() - Side;
        else if (Prop->Alignment() == taCenter)
            Left = Rect.left() + (Rect.width() + 2 - Rect.height()) / 2;
        O.rect = QRect(Left, Rect.top() + 1, Side, Side);
        // ffInvert swaps the result, so the checked text with inversion shows an unchecked box. An
        // empty criterion shows the undecided third state instead.
        const bool Checked = (Crit == Prop->CheckBox()->S[1]) != ((F & ffInvert) != 0);
        O.state |= Crit.isEmpty() ? QStyle::State_NoChange : Checked ? QStyle::State_On : QStyle::State_Off;
        sgFind->style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &O, P, sgFind);
    } else {
        // The mode at the right edge, the match kind (none for Contains) at the left; both greyed
        // unless the criterion is inverted, and then the whole cell shows in inverted colours.
        const bool Inverted = (F & ffInvert) != 0;
        const int Side = std::max(0, std::min(FindImageSide, Rect.height() - 4));
        const int Top = Rect.top() + (Rect.height() - Side) / 2;
        // Adding 1 relies on the case-sensitive image coming right after the plain one.
        const TFindImage ModeImage = TFindImage(((F & ffFind) ? fiFind : fiFilter) + ((F & ffCase) ? 1 : 0));
        const int Match = (F & ffMatchMask) >> 1;
        QRect TextRect = Rect.adjusted(2, 0, -3 - Side, 0);
        if (Match != fmContains) {
            // The images have to follow the match kinds in the same order, since the distance from
            // fmBegins picks the image.
            DrawFindImage(*P, QRect(Rect.left() + 1, Top, Side, Side), TFindImage(fiBegins + Match - fmBegins),
                          !Inverted);
            TextRect.setLeft(Rect.left() + Side + 3);
        }
        DrawFindImage(*P, QRect(Rect.right() - Side, Top, Side, Side), ModeImage, !Inverted);
        P->setPen(Pal.color(Selected && !Invalid ? QPalette::HighlightedText : QPalette::Text));
        P->drawText(TextRect, Qt::AlignVCenter | Qt::TextSingleLine,
                    P->fontMetrics().elidedText(FindCriterion(ACol), Qt::ElideRight, TextRect.width()));
        // Difference with white turns each channel into 255 minus its value, FF D5 D7 into 00 2A
        // 28, so it has to come after everything else in the cell is drawn.
        if (Inverted) {
            P->setCompositionMode(QPainter::CompositionMode_Difference);
            P->fillRect(Rect, Qt::white);
        }
    }
    // Also takes back the pen and the composition mode, which would otherwise affect the cells
    // painted next.
    P->restore();
}
