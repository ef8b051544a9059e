// The grid frame's row commands: add, duplicate, edit, delete, copy and export from the grid
// menu and its shortcuts, each proposed to the owner first and run through the same event; and
// saving and checking the rows' objects.
#include "gui/grid/QxGridFrameU.h"

#include "gui/grid/GridFrameImagesU.h"
#include "gui/panels/PageScrollerU.h"
#include "shared-client-components/PullTab.h"

#include "QxCommon/QxObjectU.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QMenu>
#include <QToolButton>

#include <algorithm>

namespace {

// One fixed translation context serves the members and the free functions here, so a text such as
// "Delete" is looked up under the same key wherever it is used.
QString Tr(const char* Text) { return QCoreApplication::translate("QxGridFrame", Text); }

} // namespace

// Runs in three stages: the menu is filled, then emptied and filled again in display order, then
// actions and buttons are wired. The sort, find and fit actions, the grid and the buttons must
// exist before the call, as they are only used here.
void TQxGridFrame::CreateCommands()
{
    pumGrid->addSeparator();
    pmiStdAdd = pumGrid->addAction(Tr("Add"));
    pmiStdAdd->setShortcut(QKeySequence(Qt::Key_Insert));
    pmiStdDup = pumGrid->addAction(Tr("Duplicate"));
    pmiStdDup->setShortcut(QKeySequence(Qt::SHIFT | Qt::Key_Insert));
    pmiCopyCell = pumGrid->addAction(Tr("Copy") + QLatin1Char(' ') + Tr("Text").toLower());
    pmiStdEdit = pumGrid->addAction(Tr("Edit"));
    pmiStdDel = pumGrid->addAction(Tr("Delete"));
    pmiStdDel->setShortcut(QKeySequence(Qt::Key_Delete));
    pumGrid->addSeparator();
    pmiStdExport = pumGrid->addAction(Tr("Export"));
    pmiStdImport = pumGrid->addAction(Tr("Import"));
    pmiStdImport->setVisible(false);
    pmiGrid = pumGrid->addAction(Tr("Gridlines"));
    pmiGrid->setCheckable(true);
    pmiGrid->setVisible(false);
    // The items came into being in the order of their topics; users meet them in this one.
    for (QAction* A : pumGrid->actions()) {
        // Taking an action out of the menu does not destroy it, so the members stay valid and go
        // back in below. An item missing from the lists below vanishes from the menu. Separators
        // have no member and are made anew, hence the delete. The loop walks the list returned by
        // actions(), a copy, which the removals do not change.
        pumGrid->removeAction(A);
        if (A->isSeparator())
            delete A;
    }
    pumGrid->addAction(pmiCaseSort);
    pumGrid->addSeparator();
    pumGrid->addActions({pmiStdAdd, pmiStdDup, pmiCopyCell, pmiStdEdit, pmiStdDel});
    pumGrid->addSeparator();
    pumGrid->addActions({pmiStdExport, pmiStdImport, pmiStdFind, pmiWideFind});
    pumGrid->addSeparator();
    pumGrid->addActions({pmiGrid, pmiFit->menuAction(), pmiSortAsc, pmiSortDesc});
    pmiStdAdd->setIcon(GridMenuIcon(gmiAdd));
    pmiStdDup->setIcon(GridMenuIcon(gmiDup));
    pmiStdEdit->setIcon(GridMenuIcon(gmiEdit));
    pmiStdDel->setIcon(GridMenuIcon(gmiDel));
    pmiStdImport->setIcon(GridMenuIcon(gmiImport));
    pmiStdExport->setIcon(GridMenuIcon(gmiExport));
    pmiStdFind->setIcon(GridMenuIcon(gmiFind));
    // Each button shows its item's picture.
    btnAdd->setIcon(pmiStdAdd->icon());
    btnDup->setIcon(pmiStdDup->icon());
    btnEdit->setIcon(pmiStdEdit->icon());
    btnDel->setIcon(pmiStdDel->icon());
    btnImport->setIcon(pmiStdImport->icon());
    btnExport->setIcon(pmiStdExport->icon());
    // The buttons name their shortcut; the edit command's F2 is no longer bound, yet its hint
    // keeps it, as users know it.
    btnAdd->setToolTip(Tr("Add") + QStringLiteral("  [Ins]"));
    btnDup->setToolTip(Tr("Duplicate") + QStringLiteral("  [Shift+Ins]"));
    btnEdit->setToolTip(Tr("Edit") + QStringLiteral("  [F2]"));
    btnDel->setToolTip(Tr("Delete") + QStringLiteral("  [Del]"));
    btnExport->setToolTip(Tr("Export"));
    // A picture button reads as its command.
    btnAdd->setAccessibleName(Tr("Add"));
    btnDup->setAccessibleName(Tr("Duplicate"));
    btnEdit->setAccessibleName(Tr("Edit"));
    btnDel->setAccessibleName(Tr("Delete"));
    btnImport->setAccessibleName(Tr("Import"));
    btnExport->setAccessibleName(Tr("Export"));
    btnImport->hide();
    // The shortcuts work while the grid has the focus, whether or not the menu ever opened:
    // each computes its state first, as the menu's opening does.
    for (QAction* A : {pmiStdAdd, pmiStdDup, pmiStdDel}) {
        // With the widget context a key counts only while the grid itself has the focus. An
        // in-place editor with the focus thus keeps Ins and Del for its own text.
        A->setShortcutContext(Qt::WidgetShortcut);
        Grid->addAction(A);
    }
    // A disabled action hears no shortcut: outside the open menu they stay enabled and decide
    // when triggered.
    connect(pumGrid, &QMenu::aboutToHide, this, [this] {
        for (QAction* A : {pmiStdAdd, pmiStdDup, pmiStdDel})
            A->setEnabled(true);
    });
    connect(pmiStdAdd, &QAction::triggered, this, [this] {
        // The refresh asks the owner again, so FAddAction fits the current row and not the one
        // where the menu last opened. StdAdd does not test for aaNone itself, which is why the
        // test stands here.
        UpdateCommands();
        if (FAddAction != aaNone)
            StdAdd();
    });
    connect(pmiStdDup, &QAction::triggered, this, [this] {
        UpdateCommands();
        if (FDupAction != aaNone)
            StdDup();
    });
    connect(pmiStdDel, &QAction::triggered, this, [this] {
        UpdateCommands();
        if (FDelAction != daNone)
            StdDel();
    });
    connect(pmiStdEdit, &QAction::triggered, this, [this] { StdMod(); });
    connect(pmiCopyCell, &QAction::triggered, this, [this] { QApplication::clipboard()->setText(SelectedCell()); });
    connect(pmiStdExport, &QAction::triggered, this, [this] { pmiStdExportClick(); });
    connect(pmiGrid, &QAction::triggered, this, [this](bool Checked) { SetGridlines(Checked); });
    // A button runs what the bar offers; the offer is brought up to date first, as the update
    // that follows every cursor move may still be pending.
    connect(btnAdd, &QToolButton::clicked, this, [this] {
        UpdateButtons();
        if (FBtnAddAction != aaNone && OnAdd) {
            // The handler takes the action by reference and may change it. Running on a copy
            // leaves the stored offer as the last query set it. StdAdd is not used here, since it
            // reads FAddAction, the menu's offer, and not the bar's.
            TAddAction A = FBtnAddAction;
            OnAdd(this, Grid->Row(), false, A);
        }
    });
    connect(btnDup, &QToolButton::clicked, this, [this] {
        UpdateButtons();
        if (FBtnDupAction != aaNone && OnDup && QxObject()) {
            TAddAction A = FBtnDupAction;
            OnDup(this, Grid->Row(), false, A);
        }
    });
    connect(btnEdit, &QToolButton::clicked, this, [this] { StdMod(); });
    connect(btnDel, &QToolButton::clicked, this, [this] {
        UpdateButtons();
        // The delete offer is kept in no member of its own; the button's enabled state, just
        // refreshed, carries the owner's answer.
        if (btnDel->isEnabled())
            StdDel();
    });
    connect(btnExport, &QToolButton::clicked, this, [this] { pmiStdExportClick(); });
}

// A range on one row, such as rows 3 to 3, counts as single; rows 3 to 5 count as multiple.
// Without goRangeSelect the answer is false whatever the selection holds.
bool TQxGridFrame::MultiRowSelection() const
{
    const TGridRect S = Grid->Selection();
    return (Grid->Options() & goRangeSelect) && S.Top < S.Bottom;
}

// Works out what the menu may offer on the current row. Each event is called with true as its
// third argument, which makes it a question: the frame proposes an action and the owner may alter
// it through the reference, aaNone or daNone being a refusal. StdAdd, StdDup and StdDel later call
// the same events with false to carry the action out.
void TQxGridFrame::UpdateCommands()
{
    const int Col = Grid->Col(), Row = Grid->Row();
    bool Editable = !IsCheckBox(Col) && CanEditCell(Col, Row);
    // The owner is asked only about cells that passed the frame's own test, so its answer can
    // withdraw editing but not grant it.
    if (Editable && OnEditQuery)
        OnEditQuery(this, Col, Row, Editable);
    pmiStdEdit->setEnabled(Editable);
    // With an edit handler present the item stays in the menu and is merely greyed on a cell that
    // cannot be edited; without one it disappears there.
    pmiStdEdit->setVisible(Editable || OnEditQuery || OnEditCell);
    // All three offers start from none, so a read-only grid, a missing handler or a row without an
    // object leaves no stale offer from an earlier row.
    FAddAction = aaNone;
    FDupAction = aaNone;
    FDelAction = daNone;
    if (!FReadOnly) {
        if (OnAdd) {
            // With one fixed row and ten rows in all, the test matches row 9, the blank ending
            // row, and proposes adding; on rows 1 to 8 it proposes inserting.
            FAddAction = (FEmptyEnding && Row == Grid->RowCount() - Grid->FixedRows()) ? aaAdd : aaInsert;
            OnAdd(this, Row, true, FAddAction);
        }
        // A row without an object, such as the blank ending one, has nothing to delete or
        // duplicate, so these two events are not raised for it.
        if (TQxObject* O = QxObjects(Row)) {
            if (OnDel) {
                // On a multiple selection or a deleted object the proposal is daNone, yet the
                // owner is still asked and may answer with an action. UpdateButtons differs: there
                // the event is not raised in those cases.
                FDelAction = !MultiRowSelection() && !O->IsDeleted() ? daMark : daNone;
                OnDel(this, Row, true, FDelAction);
            }
            if (OnDup) {
                FDupAction = !MultiRowSelection() ? aaInsert : aaNone;
                OnDup(this, Row, true, FDupAction);
            }
        }
    }
    pmiStdAdd->setText(FAddAction == aaInsert ? Tr("Insert") : Tr("Add"));
    // FMenuOpening covers the moment when the menu is being prepared but not visible yet. Only
    // then, or while it is shown, does a refusal grey the item.
    const bool MenuOpen = FMenuOpening || pumGrid->isVisible();
    pmiStdAdd->setEnabled(!MenuOpen || FAddAction != aaNone);
    pmiStdAdd->setVisible(bool(OnAdd));
    pmiStdDup->setEnabled(!MenuOpen || FDupAction != aaNone);
    pmiStdDup->setVisible(bool(OnDup));
    pmiStdDel->setEnabled(!MenuOpen || FDelAction != daNone);
    pmiStdDel->setVisible(bool(OnDel));
    pmiStdImport->setVisible(false);
    pmiStdImport->setEnabled(false);
    pmiGrid->setVisible(FGridlinesMenu);
    pmiGrid->setChecked(Gridlines());
    UpdateButtonVisibility();
}

// The bar's counterpart to UpdateCommands. It keeps its offers in FBtnAddAction and FBtnDupAction,
// so refreshing the bar does not disturb those of the menu. Visibility comes first, because a
// hidden button gets no offer and the owner is not asked about it.
void TQxGridFrame::UpdateButtons()
{
    UpdateButtonVisibility();
    const int Col = Grid->Col(), Row = Grid->Row();
    btnEdit->setEnabled(!btnEdit->isHidden() && !IsCheckBox(Col) && CanEditCell(Col, Row));
    FBtnAddAction = aaNone;
    FBtnDupAction = aaNone;
    TDelAction Del = daNone;
    // isHidden tells whether the button itself was hidden, not whether it can be seen now; a
    // button inside a closed bar still gets its state.
    if (!btnAdd->isHidden() && !FReadOnly && OnAdd) {
        FBtnAddAction = (FEmptyEnding && Row == Grid->RowCount() - Grid->FixedRows()) ? aaAdd : aaInsert;
        OnAdd(this, Row, true, FBtnAddAction);
        btnAdd->setToolTip((FBtnAddAction == aaInsert ? Tr("Insert") : Tr("Add")) + QStringLiteral("  [Ins]"));
        btnAdd->setAccessibleName(FBtnAddAction == aaInsert ? Tr("Insert") : Tr("Add"));
    }
    btnAdd->setEnabled(FBtnAddAction != aaNone);
    TQxObject* O = QxObjects(Row);
    const bool Live = O && !O->IsDeleted();
    if (!btnDup->isHidden() && !MultiRowSelection() && !FReadOnly && OnDup && Live) {
        FBtnDupAction = aaInsert;
        OnDup(this, Row, true, FBtnDupAction);
    }
    btnDup->setEnabled(FBtnDupAction != aaNone);
    if (!btnDel->isHidden() && !MultiRowSelection() && !FReadOnly && OnDel && Live) {
        Del = daMark;
        OnDel(this, Row, true, Del);
    }
    btnDel->setEnabled(Del != daNone);
}

// A button needs both its bit in FGridBtns and a handler of the owner; export needs the bit alone.
// The bar is laid out again each time, since its positions depend on which buttons are hidden.
void TQxGridFrame::UpdateButtonVisibility()
{
    btnAdd->setVisible(bool(OnAdd) && (FGridBtns & (1u << gbAdd)));
    btnDup->setVisible(bool(OnDup) && (FGridBtns & (1u << gbDup)));
    btnEdit->setVisible(bool(OnEditCell || OnEditQuery) && (FGridBtns & (1u << gbEdit)));
    btnDel->setVisible(bool(OnDel) && (FGridBtns & (1u << gbDel)));
    btnExport->setVisible(FGridBtns & (1u << gbExport));
    btnImport->hide();
    pscBtnsResize();
}

void TQxGridFrame::SetButtons(TGridButtons Value)
{
    if (Value == FGridBtns)
        return;
    FGridBtns = Value;
    UpdateButtonVisibility();
}

void TQxGridFrame::pscBtnsResize()
{
    // The buttons keep their order; the spare width, if any, spaces them up to 2 pixels a side.
    QList<QWidget*> Shown;
    int Sum = 0;
    for (QToolButton* B : {btnAdd, btnDup, btnEdit, btnDel, btnImport, btnExport})
        if (!B->isHidden()) {
            Shown << B;
            Sum += B->width();
        }
    const int Count = int(Shown.size());
    // With five buttons of 24 pixels, 120 in all, a bar 130 wide gives 10 / 10 = 1 pixel a side,
    // and one 200 wide gives 8, cut to 2. A bar 100 wide gives a negative value, raised to 0; the
    // panel then stays 120 wide, more than its scroller. No button at all would divide by zero,
    // hence the test.
    const int A = Count > 0 ? std::clamp((pscBtns->width() - Sum) / (2 * Count), 0, 2) : 0;
    int X = 0;
    for (QWidget* W : Shown) {
        W->move(X + A, 2);
        X += 2 * A + W->width();
    }
    pnlBtns->resize(Sum + 2 * A * Count, pscBtns->height());
    pscBtns->UpdateScroll();
}

void TQxGridFrame::btnMenuClick(QObject*)
{
    const QPoint Centre = rect().center();
    // The menu opens at the frame's centre, so the click position is set to that point, in the
    // viewport's coordinates, as if the user had clicked there.
    FMouseClick.Pos = Grid->viewport()->mapFrom(this, Centre);
    pumGrid->popup(mapToGlobal(Centre));
}

TGridButtonsMode TQxGridFrame::ButtonsMode() const
{
    // While disabled the bar is hidden and its widgets would answer gbmNone, so the mode stored by
    // SetEnabled is reported instead.
    if (!GetEnabled())
        return FButtonsMode;
    if (ptbBtns->isHidden())
        return gbmNone;
    return ptbBtns->Open() ? gbmOpen : gbmClosed;
}

// The attribute marks a widget disabled on its own account. A grid that is grey only because its
// parent is disabled still counts as enabled here.
bool TQxGridFrame::GetEnabled() const { return !Grid->testAttribute(Qt::WA_ForceDisabled); }

void TQxGridFrame::SetEnabled(bool Value)
{
    if (Value == GetEnabled())
        return;
    FInSetEnabled = true;
    if (!Value && !ptbBtns->isHidden()) {
        // Kept for enabling: the bar comes back as the user left it.
        FButtonsMode = ButtonsMode();
        ptbBtns->hide();
        ptbBtns->Bar()->hide();
        pscBtns->hide();
    }
    if (Grid->testAttribute(Qt::WA_ForceDisabled) == Value) {
        Grid->setEnabled(Value);
        Grid->InvalidateGrid();
        if (!Value && Filter())
            ShowFindRow(false, false);
        RepaintSplitter();
    }
    setEnabled(Value);
    FInSetEnabled = false;
    if (Value)
        SetButtonsMode(FButtonsMode);
}

// Runs the offer left by the last UpdateCommands, so that must have been called for the current
// row; aaNone would be passed on as it is.
void TQxGridFrame::StdAdd()
{
    if (!OnAdd)
        return;
    TAddAction A = FAddAction;
    OnAdd(this, Grid->Row(), false, A);
}

void TQxGridFrame::StdDup()
{
    if (!OnDup || !QxObject())
        return;
    TAddAction A = FDupAction;
    OnDup(this, Grid->Row(), false, A);
}

void TQxGridFrame::StdMod() { Edit(-1, -1, nullptr); }

void TQxGridFrame::StdDel()
{
    TQxObject* O = QxObject();
    if (!OnDel || !O || O->IsDeleted())
        return;
    // A new object is proposed for outright removal, any other for marking, which leaves its row
    // until the deletion is saved. The owner may replace the proposal during the event, and the
    // switch follows its final answer.
    TDelAction A = O->IsNew() ? daDelete : daMark;
    OnDel(this, Grid->Row(), false, A);
    // The owner may have added or deleted rows meanwhile: act on the row now holding the object.
    const int Row = RowOf(O);
    switch (A) {
    case daMark:
        // Asked again and not taken from the proposal, as the event may have changed the object's
        // state or the action.
        if (!O->IsNew()) {
            if (Row >= 0)
                InvalidateRow(Row);
            O->SetDeleted();
        } else {
            // For a new object marking does not keep the row: the state is set and the row goes at
            // once. The object itself is not freed here.
            O->SetSaved();
            O->SetDeleted();
            if (Row >= 0)
                DelRow(Row);
        }
        break;
    case daDelete:
        // Only the row goes. Unlike daFree, the object lives on and stays the owner's concern.
        if (Row >= 0)
            DelRow(Row);
        break;
    case daFree:
        // The row is removed before the object is freed, so the grid does not hold a row with a
        // dangling pointer.
        if (Row >= 0)
            DelRow(Row);
        delete O;
        break;
    case daNone:
        break;
    }
}

namespace {

QString Verb(TQxObject* O)
{
    // New is tested before deleted, so an object that is both reads as "create". Anything else
    // reads as "update", even when nothing changed. Callers fetch the word before saving, as a
    // save may change these states.
    if (O->IsNew())
        return QStringLiteral("create");
    if (O->IsDeleted())
        return Tr("Delete").toLower();
    return QStringLiteral("update");
}

} // namespace

QString TQxGridFrame::SaveAllRows()
{
    // Rows the filter took out are objects too: they come back before anything is saved.
    if (Filter() && HiddenCount() > 0)
        ShowFindRow(false, false);
    // Stops at the first failure, selects that row and returns the message; an empty string means
    // that every row went through. Rows before the failed one stay saved, as nothing is rolled
    // back.
    for (int R = Grid->FixedRows(); R < Grid->RowCount(); ++R) {
        TQxObject* O = QxObjects(R);
        if (!O)
            continue;
        const QString V = Verb(O);
        try {
            O->SaveToDB(true);
        } catch (const std::exception& E) {
            SelectRow(R);
            return QStringLiteral("Failed to %1 %2\"%3\" on row %4: %5")
                .arg(V, QString(), O->GuiName())
                .arg(R)
                .arg(QString::fromUtf8(E.what()));
        }
    }
    return QString();
}

// The interactive save. It returns Ok when nothing was unsaved, the user's No or Cancel when
// declined, Abort when any row failed, and Yes otherwise. With Ask false the Yes is assumed. Given
// a Source list, objects whose deletion was saved are also taken out of the grid and the list, and
// freed.
QMessageBox::StandardButton TQxGridFrame::SaveAllRows(bool Ask, const QString& ObjectType, QList<TQxObject*>* Source)
{
    if (Filter() && HiddenCount() > 0)
        ShowFindRow(false, false);
    const int Fixed = Grid->FixedRows();
    int First = -1;
    for (int R = Fixed; R < Grid->RowCount() && First < 0; ++R)
        if (TQxObject* O = QxObjects(R); O && !O->IsSaved())
            First = R;
    if (First < 0)
        return QMessageBox::Ok;
    QMessageBox::StandardButton Answer = QMessageBox::Yes;
    if (Ask) {
        Answer = QMessageBox::StandardButton(ShowMsg(Tr("Do you want to save changes?"), QMessageBox::Question,
                                                     QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel));
        if (Answer != QMessageBox::Yes)
            return Answer;
    }
    const QString Type = ObjectType.isEmpty() ? QString() : ObjectType + QLatin1Char(' ');
    // The last unsaved row is found beforehand so that the question whether to continue comes up
    // only while work remains. Saved rows lying between the two ends are passed to SaveToDB as
    // well.
    int Last = First;
    for (int R = First + 1; R < Grid->RowCount(); ++R)
        if (TQxObject* O = QxObjects(R); O && !O->IsSaved())
            Last = R;
    bool Failed = false, YesToAll = false;
    QList<int> Remove;
    for (int R = First; R <= Last; ++R) {
        TQxObject* O = QxObjects(R);
        if (!O)
            continue;
        const QString V = Verb(O);
        // Read before the save, which may change the state; the removal below depends on what the
        // object was.
        const bool Deleted = O->IsDeleted();
        try {
            O->SaveToDB(!Deleted);
            if (Deleted && Source)
                Remove << R;
        } catch (const std::exception& E) {
            Failed = true;
            // After a yes to all, further failures pass without a message, but Failed is already
            // set and the result is still Abort.
            if (YesToAll)
                continue;
            const QString Text = QStringLiteral("Failed to %1 %2\"%3\" on row %4: %5")
                                     .arg(V, Type, O->GuiName())
                                     .arg(R + 1)
                                     .arg(QString::fromUtf8(E.what()));
            if (R < Last) {
                const int A = ShowMsg(Text + QLatin1Char('\n') + Tr("Continue?"), QMessageBox::Question,
                                      QMessageBox::Yes | QMessageBox::No | QMessageBox::YesToAll);
                // Leaves the row loop, not the method: deletions saved so far are still removed
                // below.
                if (A == QMessageBox::No)
                    break;
                YesToAll = A == QMessageBox::YesToAll;
            } else {
                ShowMsg(Text, QMessageBox::Information, QMessageBox::Ok);
            }
        }
    }
    // Backwards, so the remaining numbers stay true. With rows 3 and 7 noted, deleting 7 leaves 3
    // in place, while deleting 3 first would turn 7 into 6. The object leaves the list and the
    // grid before it is freed.
    for (int I = int(Remove.size()) - 1; I >= 0; --I) {
        TQxObject* O = QxObjects(Remove[I]);
        Source->removeAll(O);
        DelRow(Remove[I]);
        delete O;
    }
    Grid->InvalidateGrid();
    return Failed ? QMessageBox::Abort : Answer;
}

// Finds the first cell the owner's check rejects, looking only at unsaved rows. Modified is set
// but not cleared here, so the caller must start it at false. ErrCol and ErrRow are written only
// when a cell fails. The search ends there, with Modified already true.
TValueState TQxGridFrame::CheckGrid(bool& Modified, int& ErrCol, int& ErrRow)
{
    if (Filter() && HiddenCount() > 0)
        ShowFindRow(false, false);
    for (int R = Grid->FixedRows(); R < Grid->RowCount(); ++R) {
        TQxObject* O = QxObjects(R);
        if (!O || O->IsSaved())
            continue;
        Modified = true;
        // A deleted object counts as a modification, but its values no longer matter and are not
        // checked.
        if (O->IsDeleted())
            continue;
        for (int C = Grid->FixedCols(); C < Grid->ColCount(); ++C) {
            TValueState State = vsNormal;
            if (OnValueCheck)
                OnValueCheck(this, C, R, State);
            if (State != vsNormal) {
                ErrCol = C;
                ErrRow = R;
                return State;
            }
        }
    }
    return vsNormal;
}

bool TQxGridFrame::CheckGrid(bool& Modified)
{
    int C = 0, R = 0;
    return CheckGrid(Modified, C, R) == vsNormal;
}
