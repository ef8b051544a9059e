// The specific search fields: one labelled edit per chosen directory field above the result, the
// shared field menu (lock item, the free fields in caption order), adding, removing and swapping
// fields, and their keys.
#include "agent/gui/finder/UniFinderFrame.h"
#include "agent/gui/finder/FinderKeyPressU.h"
#include "gui/typing/SmartBoxFrame.h"
#include "agent/gui/finder/ExLabelEditU.h"

#include "gui/grid/Grids.h"
#include "gui/grid/QxGridFrameU.h"

#include "shared-client-components/PullTab.h"

#include <QAction>
#include <QApplication>
#include <QBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>

namespace
{

// Takes its argument by value, so the caller's text keeps its hotkey marks; "&Name" gives "Name".
QString WithoutHotkey(QString Caption)
{
    return Caption.remove(QLatin1Char('&'));
}

} // namespace

// Builds the panel with its two buttons, then the one menu that the edits share. The find box must
// already sit in the body layout, as the panel goes directly after its parent widget. In
// multi-text search the hidden panel and the menu still exist, but the menu gets no field items.
void TUniFinderFrm2::CreateSearchFields()
{
    QBoxLayout* outer = BodyLayout();
    pnlFields = new QWidget(this);
    pnlFields->setObjectName(QStringLiteral("pnlFields"));
    auto* fl = new QHBoxLayout(pnlFields);
    fl->setContentsMargins(4, 0, 0, 2);
    fl->setSpacing(4);
    // The edits are placed by ArrangeFieldEdits, left of the buttons.
    fl->addStretch(1);
    auto* btns = new QWidget(pnlFields);
    btns->setObjectName(QStringLiteral("pnlFieldBtns"));
    btns->setFixedWidth(50);
    auto* bl = new QHBoxLayout(btns);
    bl->setContentsMargins(0, 0, 0, 0);
    btnAddField = new QToolButton(btns);
    btnAddField->setObjectName(QStringLiteral("btnAddField"));
    btnAddField->setText(QStringLiteral("+"));
    btnAddField->setToolTip(QStringLiteral("Add another search field") + QStringLiteral(" (Ctrl++)"));
    btnDelField = new QToolButton(btns);
    btnDelField->setObjectName(QStringLiteral("btnDelField"));
    btnDelField->setText(QStringLiteral("-"));
    btnDelField->setToolTip(QStringLiteral("Remove the rightmost search field") + QStringLiteral(" (Ctrl+-)"));
    btnDelField->setEnabled(false);
    btnAddField->setAccessibleName(QStringLiteral("Add search field"));
    btnDelField->setAccessibleName(QStringLiteral("Remove search field"));
    bl->addWidget(btnAddField);
    bl->addWidget(btnDelField);
    fl->addWidget(btns);
    outer->insertWidget(outer->indexOf(sbfFindBox->parentWidget()) + 1, pnlFields);
    // Menu entries 0 and 1 are the lock item and the separator, so entry 2 is the first free field
    // and a size of 2 means none is left.
    connect(btnAddField, &QToolButton::clicked, this, [this] {
        if (pumFields->actions().size() > 2)
            AddSearchField(pumFields->actions().at(2), false, QString());
    });
    connect(btnDelField, &QToolButton::clicked, this, [this] { RemoveLastSearchField(); });

    pumFields = new QMenu(this);
    pumFields->setObjectName(QStringLiteral("pumFields"));
    pmiLocked = pumFields->addAction(QString());
    pmiLocked->setObjectName(QStringLiteral("pmiLocked"));
    pmiLocked->setCheckable(true);
    pumFields->addSeparator();
    connect(pmiLocked, &QAction::triggered, this, [this] {
        if (FMenuEdit)
            FMenuEdit->SetLocked(!FMenuEdit->Locked());
    });
    if (FPerformMultiTextSearch) {
        pnlFields->hide();
        return;
    }
    // Every searchable field but the names, in caption order (the configuration makes the edits).
    for (const auto& f : FAllData)
        if (f->Level() == ivSearch && f->ID() != fiGivenName && f->ID() != fiSurName && !f->GuiName().isEmpty()) {
            // The item carries its field's ID, from which FieldOfItem finds the field again. The
            // menu is the item's parent and keeps owning it while an edit has it out of the list.
            auto* item = new QAction(f->GuiName(), pumFields);
            item->setData(int(f->ID()));
            connect(item, &QAction::triggered, this, [this, item] { SwapSearchField(item); });
            ReturnFieldItem(item);
        }
}

// Needs pnlFields already placed by CreateSearchFields in a page with a box layout.
void TUniFinderFrm2::CreateFieldsPullTab()
{
    // The tab hangs from a bar of its own between the fields and what follows them on the page.
    QWidget* page = pnlFields->parentWidget();
    auto* pl = qobject_cast<QBoxLayout*>(page->layout());
    ptbFields = new TPullTab(page);
    ptbFields->setObjectName(QStringLiteral("ptbFields"));
    ptbFields->setToolTip(QStringLiteral("Show/hide specific search fields") + QStringLiteral(" (Ctrl+Alt+D)"));
    ptbFields->SetBuddy(pnlFields);
    ptbFields->Bar()->setFixedHeight(1);
    pl->insertWidget(pl->indexOf(pnlFields) + 1, ptbFields->Bar());
    ptbFields->OnClick = [this](QObject*) { ptbFieldsClick(); };
    if (FPerformMultiTextSearch) {
        ptbFields->hide();
        ptbFields->Bar()->hide();
    }
}

// FieldTexts yields nothing while the panel is hidden, so opening or closing it calls for a new
// query even though no text changed.
void TUniFinderFrm2::ptbFieldsClick()
{
    if (FDestroyed)
        return;
    PlaceRefreshButton();
    BuildQuery();
    UpdateQuickButtons();
}

void TUniFinderFrm2::actFieldsExecute()
{
    if (!ptbFields || FPerformMultiTextSearch)
        return;
    ptbFields->SetOpen(!ptbFields->Open());
    ptbFieldsClick();
    if (ptbFields->Open() && !FFieldEdit.isEmpty())
        FFieldEdit.first()->Edit->setFocus();
}

// Inserts before the first field whose caption is not smaller, ignoring case. With "City" and
// "Phone" in the menu, "Email" goes before "Phone"; "Zip" finds no such item, and the null
// position appends it.
void TUniFinderFrm2::ReturnFieldItem(QAction* Item)
{
    const QList<QAction*> items = pumFields->actions();
    QAction* before = nullptr;
    for (int i = 2; i < items.size() && !before; ++i)
        if (QString::compare(items[i]->text(), Item->text(), Qt::CaseInsensitive) >= 0)
            before = items[i];
    pumFields->insertAction(before, Item);
}

// The result still belongs to FAllData; it is null when no field has the item's ID, so callers
// test it.
TPersonItemField* TUniFinderFrm2::FieldOfItem(const QAction* Item) const
{
    const int id = Item ? Item->data().toInt() : -1;
    for (const auto& f : FAllData)
        if (int(f->ID()) == id)
            return f.get();
    return nullptr;
}

// The two limits differ in meaning: the button removes nothing once only two edits are left, while
// the menu's 2 are its fixed entries. RemoveLastSearchField itself has no such minimum.
void TUniFinderFrm2::UpdateFieldButtons()
{
    btnDelField->setEnabled(FFieldEdit.size() > 2);
    btnAddField->setEnabled(pumFields->actions().size() > 2);
}

// Moves a field from the menu to a new rightmost edit, so a field in use can't be chosen a second
// time. Item must not be null. The query is not rebuilt here.
TExLabelEdit* TUniFinderFrm2::AddSearchField(QAction* Item, bool Locked, const QString& Text)
{
    auto* e = new TExLabelEdit(pnlFields);
    // Hidden until ArrangeFieldEdits has given it a place, so that it doesn't show up elsewhere
    // first.
    e->hide();
    QFont f = e->Edit->font();
    f.setPointSize(FWantedFontSize);
    e->Edit->setFont(f);
    e->SetDropMenu(pumFields);
    e->SetDropHint(QStringLiteral("Click to change field"));
    e->SetCaption(WithoutHotkey(Item->text()));
    e->Edit->setAccessibleName(e->Caption());
    e->Item = Item;
    e->SetLocked(Locked);
    e->SetText(Text);
    if (!Item->toolTip().isEmpty() && Item->toolTip() != Item->text())
        e->setToolTip(Item->toolTip());
    // Since the menu is shared, this notes which edit opened it; the lock item and SwapSearchField
    // act on FMenuEdit.
    e->OnDropDown = [this](TExLabelEdit* E) {
        FMenuEdit = E;
        pmiLocked->setChecked(E->Locked());
        pmiLocked->setText(QStringLiteral("Lock search field:") + QLatin1Char(' ') + E->Caption());
    };
    // Connected after the starting text is set, so filling a new edit doesn't count as a change by
    // the user.
    connect(e->Edit, &QLineEdit::textChanged, this, [this] { edtFieldChange(); });
    // Enter and Ctrl with "+" or "-" in a field edit.
    e->Edit->installEventFilter(new TKeyPressFilter(e, [this](QKeyEvent* K) { return edtFieldKeyDown(K); }));
    pumFields->removeAction(Item);
    FFieldEdit << e;
    // Alt + keypad n finds the same as the marked person's value of the n-th field.
    const int n = int(FFieldEdit.size());
    // Only the digits 1 to 9 exist as keys: the third edit gets Key_0 + 3, a tenth gets no
    // shortcut. The action captures the position, not the field, so it still fits after a swap. It
    // is added to the frame, so it works wherever the focus is within it.
    if (n <= 9) {
        auto* act = new QAction(e);
        act->setShortcut(QKeySequence(QKeyCombination(Qt::AltModifier | Qt::KeypadModifier, Qt::Key(Qt::Key_0 + n))));
        act->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        connect(act, &QAction::triggered, this, [this, n] { alFindSame1Execute(n); });
        addAction(act);
        FFieldActions << act;
    }
    UpdateFieldButtons();
    ArrangeFieldEdits();
    e->show();
    return e;
}

void TUniFinderFrm2::RemoveLastSearchField()
{
    if (FFieldEdit.isEmpty())
        return;
    TExLabelEdit* e = FFieldEdit.takeLast();
    // Edits past the ninth have no action. Going from 10 edits to 9 leaves 9 actions alone; going
    // from 9 to 8 deletes the last. This must precede deleting the edit, which is the action's
    // parent, or the list would keep a dead pointer.
    if (FFieldActions.size() > FFieldEdit.size())
        delete FFieldActions.takeLast();
    ReturnFieldItem(e->Item);
    // An edit with the focus goes once the focus has left it.
    if (e->isAncestorOf(QApplication::focusWidget()) || e->hasFocus()) {
        e->hide();
        // Ctrl with "-" gets here from the edit's own key handler, so the edit must outlive that
        // event. The QPointer turns null if the panel deletes the edit first.
        QMetaObject::invokeMethod(
            this, [gone = QPointer<TExLabelEdit>(e)] { delete gone.data(); }, Qt::QueuedConnection);
    } else
        delete e;
    UpdateFieldButtons();
    ArrangeFieldEdits();
    BuildQuery();
}

// The edit keeps its text, which now applies to the new field, but loses its lock.
void TUniFinderFrm2::SwapSearchField(QAction* Item)
{
    TExLabelEdit* e = FMenuEdit;
    if (!e || !FFieldEdit.contains(e))
        return;
    // The old item takes the chosen one's slot. It must go in first, as Item can only mark the
    // position while it is still in the menu.
    pumFields->insertAction(Item, e->Item);
    pumFields->removeAction(Item);
    e->Item = Item;
    e->SetCaption(WithoutHotkey(Item->text()));
    e->Edit->setAccessibleName(e->Caption());
    e->setToolTip(Item->toolTip() != Item->text() ? Item->toolTip() : QString());
    e->SetLocked(false);
    BuildQuery();
}

void TUniFinderFrm2::edtFieldChange()
{
    BuildQuery();
    UpdateQuickButtons();
    UpdateQuickFindButton();
    // A search that is running or showing its progress is ended and begun again with the new text;
    // otherwise none is started here.
    if (!FSources.Busy().IsEmpty() || !pbxSearch->isHidden()) {
        SearchDone();
        StartSearch();
    }
    SearchAreaActivated();
}

// Returns true only if a button was clicked. The keypad flag is masked out because the keypad's
// Enter carries it and would otherwise fail the test for no modifiers.
bool TUniFinderFrm2::edtFieldKeyDown(QKeyEvent* K)
{
    const Qt::KeyboardModifiers mods = K->modifiers() & ~Qt::KeypadModifier;
    if ((K->key() == Qt::Key_Return || K->key() == Qt::Key_Enter) && mods == Qt::NoModifier) {
        if (!pbnQuickFind->isHidden() && pbnQuickFind->isEnabled()) {
            pbnQuickFind->click();
            return true;
        }
        return false;
    }
    if (const QChar sign = FieldKeySign(K); !sign.isNull()) {
        QToolButton* b = sign == QLatin1Char('+') ? btnAddField : btnDelField;
        if (!b->isHidden() && b->isEnabled()) {
            b->click();
            return true;
        }
    }
    return false;
}

// N counts from 1, so 3 means FFieldEdit[2]. Without a marked person or a value to look for, it
// clears the fields and puts the cursor in that edit instead.
void TUniFinderFrm2::alFindSame1Execute(int N)
{
    if (N < 1 || N > FFieldEdit.size() || (pcTabs && pcTabs->currentWidget() != tsPerson))
        return;
    TExLabelEdit* e = FFieldEdit[N - 1];
    const TPersonItemField* f = FieldOfItem(e->Item);
    const TPerson* p = MarkedPerson();
    const QString value = p && f ? f->GetPersonStrVal(p) : QString();
    if (f && !value.isEmpty()) {
        FindSame(*f, value);
        return;
    }
    ClearSearchFields();
    // Opened before the focus is set, as an edit in a hidden panel can't take it.
    ptbFields->SetOpen(true);
    e->Edit->setFocus();
}

// Lists the edits from left to right, empty ones included. A closed panel contributes nothing,
// though its edits keep their texts.
QList<TQueryFieldText> TUniFinderFrm2::FieldTexts() const
{
    QList<TQueryFieldText> out;
    if (!pnlFields || pnlFields->isHidden() || !pnlFields->isEnabled())
        return out;
    for (const TExLabelEdit* e : FFieldEdit)
        if (const TPersonItemField* f = FieldOfItem(e->Item))
            out << TQueryFieldText{f->DBName(), e->Text()};
    return out;
}

void TUniFinderFrm2::ClearUnlockedFields()
{
    for (TExLabelEdit* e : FFieldEdit)
        if (!e->Locked()) {
            // Without the block each cleared edit would run edtFieldChange and might restart the
            // search. The caller therefore has to rebuild the query itself.
            const QSignalBlocker block(e->Edit);
            e->Edit->clear();
        }
}
