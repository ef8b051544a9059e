/*
 * Fills a list from the caller's column objects, lets the user tick, reorder and resize them, and
 * writes the outcome back into the same objects. EditColumnSet starts a round and returns at once;
 * done ends it, and after OK the caller's callback can read the new order from Columns. Ticks and
 * order live in the list until OK, whereas a width goes into its object as it is changed. The list
 * holds plain pointers, so the objects must outlive the round. Code that alters the list blocks
 * its signals and then calls the refresh methods itself.
 */
#include "gui/grid/ColSelFormU.h"

#include "QxCommon/QxObjectListU.h"
#include "QxCommon/QxObjectU.h"
#include "QxCommon/SysUtilsU.h"

#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QStyle>

#include <cstdlib>

namespace {

// Stands in the width box when a column has no readable width, and is what done gives to a ticked
// column whose value is empty.
constexpr int DefaultWidth = 120;

// Decides the first tick: "80" counts as shown, while an empty text, "0", "-80" and text that does
// not convert count as hidden.
bool IsShownWidth(const QString& Value)
{
    int w = 0;
    return !Value.isEmpty() && TryStrToInt(Value, w) && w > 0;
}

// The pointer must have been stored as a void* made from a TQxObject*, as EditColumnSet does, or
// the cast back would be wrong. Null means no item, or an item without an object.
TQxObject* ItemObject(const QListWidgetItem* Item)
{
    return Item ? static_cast<TQxObject*>(Item->data(Qt::UserRole).value<void*>()) : nullptr;
}

} // namespace

TColSelForm::TColSelForm(QWidget* Parent)
    : QDialog(Parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
    , clbColumns(new QListWidget(this))
    , pngBtnUp(new QPushButton(this))
    , pngBtnDown(new QPushButton(this))
    , lblWidth(new QLabel(QStringLiteral("Column width"), this))
    , sedWidth(new QSpinBox(this))
    , btnOK(new QPushButton(QStringLiteral("&OK"), this))
    , btnCancel(new QPushButton(QStringLiteral("&Cancel"), this))
{
    setWindowTitle(QStringLiteral("Select columns"));
    resize(334, 375);
    setMinimumSize(250, 250);
    pngBtnUp->setIcon(style()->standardIcon(QStyle::SP_ArrowUp));
    pngBtnDown->setIcon(style()->standardIcon(QStyle::SP_ArrowDown));
    pngBtnUp->setToolTip(QStringLiteral("Move selected detail up (left in the grid)"));
    pngBtnDown->setToolTip(QStringLiteral("Move selected detail down (right in the grid)"));
    // The minimum of 1 keeps the box from producing a 0, which IsShownWidth would read as hidden.
    // A stored width above 1200 appears as 1200.
    sedWidth->setRange(1, 1200);
    sedWidth->setToolTip(QStringLiteral("Width of selected column, in pixels"));
    lblWidth->setAlignment(Qt::AlignLeft | Qt::AlignBottom);
    for (QPushButton* b : {pngBtnUp, pngBtnDown, btnOK, btnCancel}) {
        b->setFixedSize(75, 23);
        // Buttons in a QDialog are auto-default unless told otherwise, and Enter in the width box
        // would then press one of them.
        b->setAutoDefault(false);
    }
    sedWidth->setFixedWidth(75);

    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(8, 8, 8, 8);
    grid->addWidget(clbColumns, 0, 0, 6, 2);
    grid->addWidget(pngBtnUp, 0, 2);
    grid->addWidget(pngBtnDown, 1, 2);
    grid->addWidget(lblWidth, 2, 2);
    grid->addWidget(sedWidth, 3, 2);
    grid->setRowStretch(4, 1);
    grid->addWidget(btnOK, 6, 1, Qt::AlignRight);
    grid->addWidget(btnCancel, 6, 2);
    grid->setColumnStretch(0, 1);

    connect(btnOK, &QPushButton::clicked, this, [this] { done(mrOk); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { done(mrCancel); });
    connect(pngBtnUp, &QPushButton::clicked, this, [this] { MoveSelected(-1); });
    connect(pngBtnDown, &QPushButton::clicked, this, [this] { MoveSelected(1); });
    connect(clbColumns, &QListWidget::currentRowChanged, this, [this] { SelectionChanged(); });
    connect(clbColumns, &QListWidget::itemChanged, this, [this] { RefreshItemStates(); });
    // Only a width the user types or spins reaches the column: filling the box blocks this.
    connect(sedWidth, &QSpinBox::valueChanged, this, [this] {
        if (TQxObject* o = SelectedObject())
            o->SetValue(sedWidth->text());
    });
}

void TColSelForm::EditColumnSet(const TQxObjectList& ColumnSet, TOnClose OnClose)
{
    FOnClose = std::move(OnClose);
    // Lets the same dialog be used again after OK, when done leaves it alive. After any other
    // result it is deleted.
    FClosing = false;
    {
        // Otherwise the handlers would run on a half-filled list. The view still follows, because
        // the model's own signals are not blocked.
        const QSignalBlocker block(clbColumns);
        clbColumns->clear();
        for (int i = 0; i < ColumnSet.Count(); ++i) {
            TQxObject* o = ColumnSet.Objects(i);
            auto* item = new QListWidgetItem(o ? o->DisplayText() : ColumnSet.Strings(i), clbColumns);
            item->setData(Qt::UserRole, QVariant::fromValue<void*>(o));
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            item->setCheckState(o && IsShownWidth(o->Value()) ? Qt::Checked : Qt::Unchecked);
        }
        if (clbColumns->count() > 0)
            clbColumns->setCurrentRow(0);
    }
    RefreshItemStates();
    show();
}

// Includes the unticked columns too; after OK those are the ones with an empty value. The pointer
// is null for an entry that came without an object.
QList<QPair<QString, TQxObject*>> TColSelForm::Columns() const
{
    QList<QPair<QString, TQxObject*>> result;
    for (int i = 0; i < clbColumns->count(); ++i)
        result.append({clbColumns->item(i)->text(), ItemObject(clbColumns->item(i))});
    return result;
}

TQxObject* TColSelForm::SelectedObject() const { return ItemObject(clbColumns->currentItem()); }

// Counts the ticks first, then sets the flags. With two columns ticked, unticking one leaves a
// count of 1 and the other is disabled; ticking a further one makes it 2 and both are free again.
void TColSelForm::RefreshItemStates()
{
    int checked = 0;
    for (int i = 0; i < clbColumns->count(); ++i)
        checked += clbColumns->item(i)->checkState() == Qt::Checked;
    {
        // The last shown column cannot be hidden.
        const QSignalBlocker block(clbColumns);
        for (int i = 0; i < clbColumns->count(); ++i) {
            QListWidgetItem* item = clbColumns->item(i);
            const bool locked = item->checkState() == Qt::Checked && checked <= 1;
            // setFlags raises itemChanged, which is connected to this very method, so without the
            // block it would call itself again.
            item->setFlags(locked ? item->flags() & ~Qt::ItemIsEnabled : item->flags() | Qt::ItemIsEnabled);
        }
    }
    SelectionChanged();
}

void TColSelForm::SelectionChanged()
{
    const int row = clbColumns->currentRow();
    pngBtnUp->setEnabled(row > 0);
    pngBtnDown->setEnabled(row >= 0 && row < clbColumns->count() - 1);
    QListWidgetItem* item = clbColumns->currentItem();
    sedWidth->setEnabled(item && item->checkState() == Qt::Checked);
    int width = DefaultWidth;
    if (TQxObject* o = ItemObject(item)) {
        int w = 0;
        // A negative width shows its size without the sign: "-80" puts 80 in the box, though the
        // column starts unticked.
        if (TryStrToInt(o->Value(), w))
            width = std::abs(w);
    }
    // Without this, merely selecting a hidden column could write the default width into its empty
    // value.
    const QSignalBlocker block(sedWidth);
    sedWidth->setValue(width);
}

void TColSelForm::MoveSelected(int Delta)
{
    const int row = clbColumns->currentRow();
    const int to = row + Delta;
    if (row < 0 || to < 0 || to >= clbColumns->count())
        return;
    {
        const QSignalBlocker block(clbColumns);
        // takeItem hands the item over and insertItem gives it back to the list, so tick, flags
        // and object pointer travel with it. Moving row 1 down in a list of four leaves three, and
        // inserting at 2 puts it behind the former row 2.
        QListWidgetItem* item = clbColumns->takeItem(row);
        clbColumns->insertItem(to, item);
        clbColumns->setCurrentRow(to);
    }
    SelectionChanged();
}

// Escape and the window's close button arrive here through QDialog, whose own version would end
// with 0 instead of mrCancel.
void TColSelForm::reject() { done(mrCancel); }

void TColSelForm::done(int Result)
{
    if (FClosing)
        return;
    // Must be set before QDialog::done, because hiding the window changes the activation and
    // changeEvent could then end the dialog a second time.
    FClosing = true;
    QDialog::done(Result);
    if (Result != mrOk) {
        // The call may come from a button's signal or from this object's own event handler, so
        // deletion has to wait for the event loop.
        deleteLater();
        return;
    }
    for (int i = 0; i < clbColumns->count(); ++i) {
        QListWidgetItem* item = clbColumns->item(i);
        TQxObject* o = ItemObject(item);
        if (!o)
            continue;
        if (item->checkState() == Qt::Checked) {
            if (o->Value().isEmpty())
                o->SetValue(QString::number(DefaultWidth));
        } else {
            o->SetValue(QString());
        }
    }
    // Comes last, so that the callback finds the final values in the objects.
    if (FOnClose)
        FOnClose(this);
}

void TColSelForm::changeEvent(QEvent* Event)
{
    QDialog::changeEvent(Event);
    // Activating another window cancels the dialog.
    if (Event->type() == QEvent::ActivationChange && isVisible() && !isActiveWindow() && !FClosing)
        done(mrAbort);
}
