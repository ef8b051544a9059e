// The result grid: its columns, rows, the screen-reader text and clearing the result.
#include "agent/gui/finder/UniFinderFrame.h"
#include "agent/gui/finder/UniFinderRows.h"

#include "agent/gui/people/SetAttMsgForm.h"

#include "gui/grid/Grids.h"
#include "gui/grid/QxGridFrameU.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>

// Shows the finder's result in qxgPersons and keeps columns, rows and selection in step with the
// rest of the frame. Grid column c shows FVisibleCols[c - 1] and result rows count from 1, so the
// loops start there. Each row carries an object that RowPerson casts back to a person, and the
// cells are filled from it. FSelectionHidden decides whether the current row counts as marked.
// ClearResult takes the rows down before the sources drop their result, and asks SortOrder, which
// reads the menu built by CreateResultGridItems, whether the sort goes too.
void TUniFinderFrm2::ApplyColumns()
{
    qxgPersons->BeginUpdate(true);
    // One column more than the visible ones, because column 0 is not theirs: three visible columns
    // give 4. With none visible the grid still gets 2, and the bound in the loop below then leaves
    // column 1 without a caption.
    const int count = FVisibleCols.isEmpty() ? 2 : int(FVisibleCols.size()) + 1;
    qxgPersons->SetColCount(count);
    for (int c = 1; c < count; ++c)
        qxgPersons->SetElastic(c, 0);
    for (int c = 1; c < count && c - 1 < FVisibleCols.size(); ++c) {
        const TQxObject* o = FVisibleCols[c - 1];
        qxgPersons->SetCaptions(c, o->GuiName());
        const auto* f = dynamic_cast<const TPersonItemField*>(o);
        qxgPersons->SetLink(c, f && (f->Type() == ftPhone || f->Type() == ftMail));
        // The last column is the elastic one, so it gets no fixed width, neither stored nor
        // measured.
        if (c == count - 1) {
            qxgPersons->SetElastic(c, 1);
            continue;
        }
        bool ok = false;
        const int w = o->Value().toInt(&ok);
        // Below 2 (or none): as wide as the caption.
        qxgPersons->Grid->SetColWidths(
            c, ok && w >= 2 ? w : qxgPersons->Grid->fontMetrics().horizontalAdvance(o->GuiName()) + 8);
    }
    qxgPersons->EndUpdate(false, false);
    // The name order follows the columns: given name first when its column stands before the surname's.
    int given = -1, sur = -1;
    for (int i = 0; i < FVisibleCols.size(); ++i) {
        if (const auto* f = dynamic_cast<const TPersonItemField*>(FVisibleCols[i])) {
            if (f->ID() == fiGivenName && given < 0)
                given = i;
            if (f->ID() == fiSurName && sur < 0)
                sur = i;
        }
    }
    // Given name at 0 and surname at 2 gives noGivenFirst, as does a given name without a surname
    // column. Surname first, or neither column, gives noSurnameFirst.
    const TNameOrder order = given >= 0 && (sur < 0 || given < sur) ? noGivenFirst : noSurnameFirst;
    // The query is rebuilt only when the order really changes, not for every change of columns.
    if (order != FNameOrder) {
        FNameOrder = order;
        BuildQuery();
    }
}

// Null when the row has no object or one that is not a TPerson, so callers must test the result.
TPerson* TUniFinderFrm2::RowPerson(int ARow) const
{
    return dynamic_cast<TPerson*>(qxgPersons->QxObjects(ARow));
}

// The grid's current row alone does not count as a choice: while the selection is hidden, or the
// grid is empty, the result is null.
TPerson* TUniFinderFrm2::MarkedPerson() const
{
    return FSelectionHidden || qxgPersons->IsEmpty() ? nullptr : RowPerson(qxgPersons->Grid->Row());
}

QString TUniFinderFrm2::ScreenReaderText(const TPerson& Person) const
{
    QList<const TQxObject*> cols;
    for (const TQxObject* c : FVisibleCols)
        cols << c;
    // The leading :: picks the free function. The method's own name would hide it otherwise, and
    // the call would not compile.
    return ::ScreenReaderText(Person, cols);
}

// Rewrites the cells from the person the row already holds; a row without a person is left as it
// is. Columns that are neither person fields nor the screen-reader column keep their text.
void TUniFinderFrm2::RefreshRow(int ARow)
{
    const TPerson* p = RowPerson(ARow);
    if (!p)
        return;
    for (int c = 1; c <= FVisibleCols.size(); ++c) {
        const TQxObject* o = FVisibleCols[c - 1];
        if (const auto* f = dynamic_cast<const TPersonItemField*>(o))
            qxgPersons->SetCell(c, ARow, f->GetPersonStrVal(p));
        else if (o == FScreenReaderCol.get())
            qxgPersons->SetCell(c, ARow, ScreenReaderText(*p));
    }
    // The details belong to the current row, so a pass over all rows renews them for that row
    // only.
    if (ARow == qxgPersons->Grid->Row())
        RefreshDetails();
}

void TUniFinderFrm2::RefreshAllRows()
{
    if (qxgPersons->IsEmpty())
        return;
    for (int r = 1; r < qxgPersons->RowCount(); ++r)
        RefreshRow(r);
}

// Keeps the frame's flag and the grid's display together. MarkedPerson reads the flag, so changing
// only the grid would leave an unseen row counted as marked.
void TUniFinderFrm2::SetResultSelectionHidden(bool Value)
{
    FSelectionHidden = Value;
    qxgPersons->SetHideSelectionInvisible(Value);
}

// Empties the result and what hangs on it, in a fixed order: the presence index and the selection
// first, then the rows with their objects, then the panes and buttons, which now find an empty
// grid, and the sources' own result near the end.
void TUniFinderFrm2::ClearResult()
{
    FPresenceIndex.reset();
    SetResultSelectionHidden(true);
    if (SortOrder() == fsoAlways)
        qxgPersons->Sort(-1, true);
    // The handler is off while rows still point to deleted objects, so a selection change raised
    // by Clear cannot reach them through it. It goes back once the grid is empty.
    const auto handler = qxgPersons->OnSelChanged;
    qxgPersons->OnSelChanged = nullptr;
    for (int r = 1; r < qxgPersons->RowCount(); ++r)
        delete qxgPersons->QxObjects(r);
    qxgPersons->Clear();
    ClearOpMsgRows();
    qxgPersons->OnSelChanged = handler;
    UpdateStatusText(QString());
    sbStatus[1]->clear();
    FCurrentSelectedRecordId = QStringLiteral("-1");
    ClearFutureActivities();
    RefreshDetails();
    UpdateButtons();
    LoadDialBox();
    // A shown set-presence dialog goes first: the persons it was opened for are freed next.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* d = qobject_cast<TSetAttMsgFrm*>(w); d && d->isVisible())
            d->reject();
    UpdatePresenceButtons();
    ReloadCallForward();
    FSources.ClearResult();
    FitSourcesToFilter();
}

namespace
{

// Key-ups on the result grid (the grid raises no event of its own for them).
class TKeyUpWatch : public QObject
{
public:
    // The owner is also the QObject parent, so the watch is deleted together with the grid it
    // filters.
    TKeyUpWatch(QObject* Owner, std::function<void()> Handler) : QObject(Owner), FHandler(std::move(Handler)) {}
    bool eventFilter(QObject* O, QEvent* E) override
    {
        // Auto-repeat releases are skipped, so a held arrow key runs the handler once, when it is
        // let go.
        if (E->type() == QEvent::KeyRelease && !static_cast<QKeyEvent*>(E)->isAutoRepeat())
            FHandler();
        // The base class returns false, which lets the grid handle the key as usual.
        return QObject::eventFilter(O, E);
    }

private:
    std::function<void()> FHandler;
};

} // namespace

void TUniFinderFrm2::CreateResultGridItems()
{
    QMenu* menu = qxgPersons->pumGrid;
    // "&Copy" takes the place of the frame's own copy item.
    pmiCopy = new QAction(QStringLiteral("&Copy"), menu);
    pmiCopy->setObjectName(QStringLiteral("pmiCopy"));
    pmiCopy->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_C));
    pmiCopy->setShortcutContext(Qt::WidgetShortcut);
    pmiCopy->setToolTip(QStringLiteral("Copy"));
    pmiCopy->setStatusTip(QStringLiteral("Copies the selection and puts it on the Clipboard"));
    menu->insertAction(qxgPersons->pmiCopyCell, pmiCopy);
    qxgPersons->pmiCopyCell->setVisible(false);
    // A Qt::WidgetShortcut works only in a focused widget that has the action, so the grid needs
    // it as well as the menu.
    qxgPersons->Grid->addAction(pmiCopy);
    connect(pmiCopy, &QAction::triggered, this, [this] { pmiCopyClick(); });

    // What becomes of the result's sort: dropped by each new search, saved with the configuration,
    // or kept until the panel closes.
    pmiSortOrder = new QMenu(QStringLiteral("Sort order"), menu);
    pmiSortOrder->setObjectName(QStringLiteral("pmiSortOrder"));
    auto* group = new QActionGroup(pmiSortOrder);
    // Checking one item unchecks the others, which lets SetSortOrder set just one and SortOrder
    // stop at the first one found checked.
    group->setExclusive(true);
    const auto item = [&](QAction*& Item, const QString& Caption, const char* Name) {
        Item = pmiSortOrder->addAction(Caption);
        Item->setObjectName(QLatin1String(Name));
        Item->setCheckable(true);
        group->addAction(Item);
    };
    item(pmiSortClearOnNewSearch, QStringLiteral("Clear on new search"), "pmiSortClearOnNewSearch");
    item(pmiSortSave, QStringLiteral("Save"), "pmiSortSave");
    item(pmiSortClearOnClose, QStringLiteral("Clear on closing of Unifinder"), "pmiSortClearOnClose");
    pmiSortClearOnClose->setChecked(true);
    menu->addMenu(pmiSortOrder);

    qxgPersons->OnExport = [this](QObject*) {
        qxgPersons->FileExport(QStringLiteral("UnifinderSearchResult.xls"), nullptr, QString(),
                               qxgPersons->OnExportRow);
    };

    // A selection of several rows is known once the button or key is let go.
    auto* grid = qxgPersons->Grid;
    // The earlier handler is copied into the capture and runs first, so the frame's own mouse
    // handling goes on. FDestroyed is read after it has run.
    grid->OnMouseUp = [this, frame = grid->OnMouseUp](QObject* S, Qt::MouseButton B, Qt::KeyboardModifiers M, int X,
                                                      int Y) {
        if (frame)
            frame(S, B, M, X, Y);
        if (B == Qt::LeftButton && !FDestroyed)
            UpdateSelectionPanes();
    };
    grid->installEventFilter(new TKeyUpWatch(grid, [this] {
        if (!FDestroyed)
            UpdateSelectionPanes();
    }));
}

void TUniFinderFrm2::pmiCopyClick()
{
    // An empty cell leaves the clipboard's present content alone.
    const QString text = qxgPersons->SelectedCell();
    if (!text.isEmpty())
        QApplication::clipboard()->setText(text);
}

// While the items are null the answer is fsoClearOnClosing, the same choice that is checked when
// the menu is created.
TFinderSortOrder TUniFinderFrm2::SortOrder() const
{
    if (pmiSortClearOnNewSearch && pmiSortClearOnNewSearch->isChecked())
        return fsoAlways;
    if (pmiSortSave && pmiSortSave->isChecked())
        return fsoSave;
    return fsoClearOnClosing;
}

// Any value other than fsoAlways and fsoSave checks the clear-on-closing item. While the item is
// null the value is not remembered, so the menu has to be created first.
void TUniFinderFrm2::SetSortOrder(TFinderSortOrder Value)
{
    QAction* item = Value == fsoAlways ? pmiSortClearOnNewSearch : Value == fsoSave ? pmiSortSave : pmiSortClearOnClose;
    if (item)
        item->setChecked(true);
}
