// The to-do list of the personal campaign records window: rows, drawing, the pulse of due
// records, the editors of start time and comment, keys, hints and column fitting.
#include "agent/gui/campaigns/PCROverviewForm.h"

#include "agent/core/QxAgentU.h"
#include "agent/gui/sessionpanels/SessionPanelsHostU.h"
#include "agent/model/AgentPCRU.h"
#include "agent/model/ServicesU.h"
#include "gui/dialogs/DateTimeFrameU.h"
#include "gui/dialogs/DateTimePickerU.h"
#include "gui/dialogs/HintU.h"
#include "gui/dialogs/InformationForm.h"
#include "gui/dialogs/StandardFrm.h"

#include "QxCommon/LogU.h"
#include "QxCommon/QxExceptionU.h"
#include "QxCommon/SysUtilsU.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QScrollBar>
#include <QTextCharFormat>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QTimer>
#include <QTimeEdit>

#include <algorithm>

namespace
{

// Shows the records as table rows and lets the agent change a start time or comment in place. Row
// n of the table stands for FRowItems[n], and one blank row remains when there are no records.
// Input arrives through eventFilter: StartEdit lays an editor over the cell, and its exit handler
// writes the change through the record, then refreshes the row or reloads. DrawCell paints the
// cells from the record's state, the pulse timer and the time line's range. Scrolling in turn sets
// FTopTime and FBotTime, which the time line uses for its tint.
const QString Module = QStringLiteral("TPCROverviewFrm");
constexpr int IconSize = 9;

// The information icon of a due record that is not delivered.
void DrawInfoIcon(QPainter& P, const QRect& R)
{
    P.save();
    P.setRenderHint(QPainter::Antialiasing);
    P.setPen(Qt::NoPen);
    P.setBrush(QColor(0, 90, 200));
    P.drawEllipse(R);
    P.setPen(Qt::white);
    // In the 9-pixel circle the dot is on row 2 and the stem covers rows 4 to 6, counted from the
    // top.
    P.drawLine(R.center().x(), R.top() + 4, R.center().x(), R.bottom() - 2);
    P.drawPoint(R.center().x(), R.top() + 2);
    P.restore();
}

} // namespace

// Leaves the drawing of each cell to the form, because the colours depend on records, clock and
// range that the table model does not hold.
class TPCRToDoDelegate : public QStyledItemDelegate
{
public:
    TPCRToDoDelegate(TPCROverviewFrm* Form) : QStyledItemDelegate(Form), FForm(Form) {}
    void paint(QPainter* P, const QStyleOptionViewItem& Option, const QModelIndex& Index) const override
    {
        const bool selected = Option.state & QStyle::State_Selected;
        const bool focused = Option.state & QStyle::State_HasFocus;
        FForm->DrawCell(*P, Index.row(), Index.column(), Option.rect, selected, focused);
    }

private:
    TPCROverviewFrm* FForm;
};

void TPCROverviewFrm::SetupToDo()
{
    sgToDo->setHorizontalHeaderLabels(
        {QStringLiteral("Start time"), QStringLiteral("Campaign"), QStringLiteral("Comment")});
    sgToDo->verticalHeader()->hide();
    sgToDo->verticalHeader()->setDefaultSectionSize(17);
    sgToDo->verticalHeader()->setMinimumSectionSize(10);
    sgToDo->setColumnWidth(0, 110);
    sgToDo->setColumnWidth(1, 90);
    sgToDo->horizontalHeader()->setStretchLastSection(true);
    // The table's own editors stay off; StartEdit places the window's editors over the cell
    // instead.
    sgToDo->setEditTriggers(QAbstractItemView::NoEditTriggers);
    sgToDo->setSelectionMode(QAbstractItemView::SingleSelection);
    sgToDo->setSelectionBehavior(QAbstractItemView::SelectRows);
    sgToDo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Without tracking, moves arrive just while a button is held, and the cell hints need them at
    // all times.
    sgToDo->setMouseTracking(true);
    // The table does not take ownership of a delegate; the form, as its parent, deletes it.
    sgToDo->setItemDelegate(new TPCRToDoDelegate(this));
    sgToDo->installEventFilter(this);
    // Keys go to the table but mouse and wheel events go to its viewport, so both need the filter.
    sgToDo->viewport()->installEventFilter(this);
    edtComment->installEventFilter(this);
    dtfDateTime->dtpDate->installEventFilter(this);
    dtfDateTime->dtpTime->installEventFilter(this);
    mcGoTo->installEventFilter(this);
    connect(dtfDateTime, &TDateTimeFrame::Exit, this, &TPCROverviewFrm::dtfDateTimeExit);
    connect(sgToDo, &QTableWidget::currentCellChanged, this,
            [this](int Row, int, int Previous, int) { SelectionChanged(Row, Previous); });
    connect(sgToDo->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { TopLeftChanged(); });
    connect(sgToDo, &QTableWidget::cellDoubleClicked, this, [this] { FDoubleClick = true; });
    connect(mcGoTo, &QCalendarWidget::activated, this, [this] { sgToDo->setFocus(); });
    connect(mcGoTo, &QCalendarWidget::currentPageChanged, this, [this](int Year, int Month) {
        QTextCharFormat normal;
        QTextCharFormat bold;
        bold.setFontWeight(QFont::Bold);
        const QDate first(Year, Month, 1);
        // The calendar keeps a format per date, so the month is reset first; otherwise a day whose
        // record has moved away would stay bold.
        for (int d = 1; d <= first.daysInMonth(); ++d)
            mcGoTo->setDateTextFormat(QDate(Year, Month, d), normal);
        // The list is in start-time order: the scan stops at the first record of a later year.
        for (TPCRItem* item : FRowItems) {
            const QDate s = DateTimeToQDate(item->StartTime());
            if (s.year() > Year)
                break;
            if (s.year() == Year && s.month() == Month)
                mcGoTo->setDateTextFormat(s, bold);
        }
    });
    // EmptyRows hides the hint, so FHint must exist before this method is called.
    EmptyRows();
}

void TPCROverviewFrm::EmptyRows()
{
    FHint->HideHint();
    FRowItems.clear();
    // Clearing the table can change the current cell; the block keeps that from reaching
    // SelectionChanged.
    const QSignalBlocker block(sgToDo);
    sgToDo->clearContents();
    sgToDo->setRowCount(1);
}

// Fills the three cells of a row, blank for a null Item. Cells are created on demand because
// clearContents deletes them; setItem hands them to the table. The start time's text is made
// against the local clock, so it is rebuilt with each call.
void TPCROverviewFrm::SetRow(int Row, TPCRItem* Item)
{
    const QStringList texts = {Item ? pcr::StartTimeText(Item->StartTime(), PCRLocalNow()) : QString(),
                               Item ? Item->GuiName() : QString(), Item ? Item->Comment() : QString()};
    for (int c = 0; c < 3; ++c) {
        QTableWidgetItem* cell = sgToDo->item(Row, c);
        if (!cell) {
            cell = new QTableWidgetItem;
            sgToDo->setItem(Row, c, cell);
        }
        cell->setText(texts[c]);
    }
}

void TPCROverviewFrm::AddToDoRow(TPCRItem* Item)
{
    FRowItems.append(Item);
    const QSignalBlocker block(sgToDo);
    // The first record takes over the blank row: sizes 0 and 1 both give one row, 2 gives two. The
    // row must exist before SetRow can put cells in it. Records are appended as they come;
    // SortToDoRows brings them into order.
    sgToDo->setRowCount(std::max<int>(1, FRowItems.size()));
    SetRow(FRowItems.size() - 1, Item);
}

void TPCROverviewFrm::SortToDoRows()
{
    FTopTime = FRowItems.isEmpty() ? PCRLocalNow() : FRowItems.first()->StartTime();
    FBotTime = FRowItems.isEmpty() ? FTopTime : FRowItems.last()->StartTime();
    // The record is noted before the sort, because afterwards the current row number may stand for
    // another one.
    TPCRItem* current = RowRecord(sgToDo->currentRow());
    // Records with equal start times keep their order, so they do not swap places at each sort.
    std::stable_sort(FRowItems.begin(), FRowItems.end(),
                     [](const TPCRItem* A, const TPCRItem* B) { return A->StartTime() < B->StartTime(); });
    {
        const QSignalBlocker block(sgToDo);
        for (int r = 0; r < FRowItems.size(); ++r)
            SetRow(r, FRowItems[r]);
    }
    if (current)
        SelectRecord(current);
    sgToDo->viewport()->update();
}

// Moves the current row to the record without running SelectionChanged, so neither a glide starts
// nor a hint closes. A record that is not in the list changes nothing, and a missing current
// column becomes 0.
void TPCROverviewFrm::SelectRecord(TPCRItem* Item)
{
    const int row = FRowItems.indexOf(Item);
    if (row < 0)
        return;
    const QSignalBlocker block(sgToDo);
    sgToDo->setCurrentCell(row, std::max(0, sgToDo->currentColumn()));
}

TDateTime TPCROverviewFrm::FocusTime() const
{
    TPCRItem* item = RowRecord(sgToDo->currentRow());
    // Without a selected record the middle of the range is used: 12 for a range from 10 to 14.
    return item ? item->StartTime() : (FMinTime + FMaxTime) / 2;
}

bool TPCROverviewFrm::AnyVisibleDue() const
{
    const int top = sgToDo->rowAt(0);
    int bottom = sgToDo->rowAt(sgToDo->viewport()->height() - 1);
    // rowAt gives -1 below the last row, which means the rows do not fill the view; the last row
    // is then the bottom one.
    if (bottom < 0)
        bottom = sgToDo->rowCount() - 1;
    for (int r = std::max(0, top); r <= bottom; ++r)
        if (IsDue(RowRecord(r)))
            return true;
    return false;
}

void TPCROverviewFrm::tmrPulseTimer()
{
    const int top = std::max(0, sgToDo->rowAt(0));
    int bottom = sgToDo->rowAt(sgToDo->viewport()->height() - 1);
    if (bottom < 0)
        bottom = sgToDo->rowCount() - 1;
    bool any = false;
    for (int r = top; r <= bottom; ++r) {
        if (!IsDue(RowRecord(r)))
            continue;
        any = true;
        const QRect row = sgToDo->visualRect(sgToDo->model()->index(r, 0));
        // Just the strip of the due row is repainted, across all columns, rather than the whole
        // list at each pulse.
        sgToDo->viewport()->update(QRect(0, row.top(), sgToDo->viewport()->width(), row.height()));
    }
    // With no due record in view the timer stops itself; TopLeftChanged starts it again when
    // scrolling brings one back.
    if (!any)
        tmrPulse->stop();
}

// Runs on each scroll: decides afresh whether the pulse is needed and tells the time line which
// span of records is in view. With no record at the top the current local time stands in, and with
// none at the bottom one day after the top time.
void TPCROverviewFrm::TopLeftChanged()
{
    tmrPulse->stop();
    if (AnyVisibleDue())
        tmrPulse->start();
    const int top = std::max(0, sgToDo->rowAt(0));
    int bottom = sgToDo->rowAt(sgToDo->viewport()->height() - 1);
    if (bottom < 0)
        bottom = sgToDo->rowCount() - 1;
    TPCRItem* t = RowRecord(top);
    TPCRItem* b = RowRecord(bottom);
    FTopTime = t ? t->StartTime() : PCRLocalNow();
    FBotTime = b ? b->StartTime() : FTopTime + 1;
    pbxTimeLine->update();
}

void TPCROverviewFrm::SelectionChanged(int Row, int PreviousRow)
{
    // The signal also comes when just the column changes; with two or more records that needs no
    // work.
    if (FRowItems.size() > 1 && Row == PreviousRow)
        return;
    TPCRItem* item = RowRecord(Row);
    if (item && (item->StartTime() < FMinTime || item->StartTime() > FMaxTime)) {
        FGlideTarget = item->StartTime();
        // An interval under 1000 makes tmrTickTimer step the range towards FGlideTarget. If the
        // record is already within the range, edges included, one repaint is enough to move the
        // large marker.
        tmrTick->setInterval(20);
        tmrTick->start();
    } else {
        pbxTimeLine->update();
    }
    FHint->HideHint();
}

// Colours are built up in order: selection, tint, pulse, then the fade for records outside the
// time line's range. Each step blends what the one before left, so changing the order changes the
// result.
void TPCROverviewFrm::DrawCell(QPainter& P, int Row, int Column, const QRect& Rect, bool Selected, bool Focused)
{
    const QPalette& pal = sgToDo->palette();
    TPCRItem* item = RowRecord(Row);
    if (!item) {
        P.fillRect(Rect, pal.color(QPalette::Base));
        return;
    }
    QColor text = Selected ? pal.color(QPalette::HighlightedText) : pal.color(QPalette::Text);
    QColor back = Selected ? pal.color(QPalette::Highlight) : pal.color(QPalette::Base);
    if (Column == 1 || item->Active())
        back = pcr::BlendColors(pal.color(QPalette::Button), back, 64);
    const bool due = IsDue(item);
    if (Column == 0 && due && tmrPulse->isActive()) {
        // The level comes from the tick count and not from the row, so due records pulse in step.
        // The check on the timer leaves the cell in its normal colours once the pulse has stopped.
        const int level = pcr::PulseLevel(PCRTickCount());
        back = pcr::BlendColors(back, Qt::red, level);
        text = pcr::BlendColors(text, pal.color(QPalette::Base), level);
    }
    if (item->StartTime() < FMinTime || item->StartTime() > FMaxTime) {
        back = pcr::BlendColors(pal.color(QPalette::Base), back, 128);
        // The text is blended with the background that has just been faded, so this line must
        // follow the one above.
        text = pcr::BlendColors(back, text, 220);
    }
    P.fillRect(Rect, back);
    P.setPen(text);
    const QFontMetrics fm(sgToDo->font());
    const QString cell = sgToDo->item(Row, Column) ? sgToDo->item(Row, Column)->text() : QString();
    if (Column == 0) {
        const QRect r = Rect.adjusted(2, 0, -2, 0);
        P.drawText(r, Qt::AlignRight | Qt::AlignVCenter, fm.elidedText(cell, Qt::ElideRight, r.width()));
    } else if (Column == 1 && due && !item->Active()) {
        DrawInfoIcon(P, QRect(Rect.left() + 1, Rect.top() + (Rect.height() - IconSize) / 2, IconSize, IconSize));
        // The text begins 14 pixels in, after the icon and its gap, and ends 2 pixels before the
        // right edge: a 90-pixel cell leaves 74 for it.
        const QRect r(Rect.left() + 1 + IconSize + 4, Rect.top(), Rect.width() - IconSize - 7, Rect.height());
        P.drawText(r, Qt::AlignLeft | Qt::AlignVCenter, fm.elidedText(cell, Qt::ElideRight, r.width()));
    } else {
        const QRect r = Rect.adjusted(2, 0, -2, 0);
        P.drawText(r, Qt::AlignLeft | Qt::AlignVCenter, fm.elidedText(cell, Qt::ElideRight, r.width()));
    }
    if (Focused) {
        P.setPen(QPen(text, 1, Qt::DotLine));
        // A one-pixel pen draws the right and bottom sides one pixel beyond the rectangle, hence
        // the -1.
        P.drawRect(Rect.adjusted(0, 0, -1, -1));
    }
}

void TPCROverviewFrm::StartEdit()
{
    const int row = sgToDo->currentRow(), col = sgToDo->currentColumn();
    TPCRItem* item = RowRecord(row);
    // The campaign column cannot be edited, nor can an active record or the blank row.
    if (col == 1 || !item || item->Active())
        return;
    // The record is remembered by its two keys and not by pointer, so the exit handlers can look
    // it up again after the rows have changed.
    FEditCampaign = item->Campaign();
    FEditRecordId = item->RecordId();
    const QRect cell = sgToDo->visualRect(sgToDo->model()->index(row, col));
    // The editors are placed in the window's coordinates, not the viewport's, so the cell's corner
    // is mapped first.
    const QPoint at = sgToDo->viewport()->mapTo(this, cell.topLeft());
    if (col == 2) {
        edtComment->setText(item->Comment());
        edtComment->setGeometry(at.x(), at.y(), cell.width() + 1, cell.height() + 2);
        FEditing = true;
        edtComment->show();
        edtComment->raise();
        edtComment->setFocus();
        edtComment->end(false);
    } else {
        const TDateTime today = std::floor(FCurrentTime);
        // A record from before today keeps its own start as the lower limit; others get the
        // current time. At 100.5, a start of 99.6 gives 99.6 and a start of 102 gives 100.5. The
        // limit is set before the value, so the value does not meet one left by an earlier edit.
        dtfDateTime->SetMinDate(item->StartTime() <= today ? item->StartTime() : FCurrentTime);
        dtfDateTime->SetDateTime(item->StartTime());
        dtfDateTime->move(at.x() - 1, at.y() - 1);
        dtfDateTime->adjustSize();
        FEditing = true;
        dtfDateTime->show();
        dtfDateTime->raise();
        dtfDateTime->dtpDate->setFocus();
    }
}

// Looks the record up afresh in the present rows by both keys; null means it has left the list
// since the edit began, and the callers then write nothing.
TPCRItem* TPCROverviewFrm::EditedRecord() const
{
    for (TPCRItem* item : FRowItems)
        if (item->Campaign() == FEditCampaign && item->RecordId() == FEditRecordId)
            return item;
    return nullptr;
}

void TPCROverviewFrm::WriteFailed(const QString& Function, const QString& Message)
{
    Log(TLogType::Error, Module, Function, QStringLiteral("Could not update PCR in database"), {Message});
    ShowInformation(windowTitle(), QStringLiteral("The record could not be updated.\n") + Message);
}

void TPCROverviewFrm::dtfDateTimeExit()
{
    // Leaving the editor can arrive twice, by the focus change and by the direct call in
    // eventFilter. The first call hides it, so the second ends here and the value is not written
    // twice.
    if (!dtfDateTime->isVisible())
        return;
    dtfDateTime->hide();
    FEditing = false;
    TPCRItem* item = EditedRecord();
    bool failed = false;
    if (!item) {
        Log(TLogType::Debug, Module, QStringLiteral("dtfDateTimeExit"), QStringLiteral("The edited record is gone"));
    } else if (std::abs(item->StartTime() - dtfDateTime->DateTime()) * 86400.0 >= 0.5) {
        // The window can be destroyed while the write or the message box runs, so self is tested
        // before any member is used again.
        QPointer<TPCROverviewFrm> self(this);
        try {
            item->SetStartTime(UserName(), dtfDateTime->DateTime());
        } catch (const Exception& e) {
            if (!self)
                return;
            WriteFailed(QStringLiteral("dtfDateTimeExit"), e.Message());
            failed = true;
        }
        if (!self)
            return;
        if (!failed) {
            SetRow(FRowItems.indexOf(item), item);
            // A new start time can move the record to another row, so the list is sorted again;
            // the selection follows the record.
            SortToDoRows();
            pbxTimeLine->update();
        }
    }
    // After a failed write a reload replaces what the row shows, and a reload that was held back
    // during the edit is made up for now.
    if (failed || FReloadWaits)
        ReloadRecords();
}

void TPCROverviewFrm::edtCommentExit()
{
    if (!edtComment->isVisible())
        return;
    edtComment->hide();
    FEditing = false;
    TPCRItem* item = EditedRecord();
    bool failed = false;
    if (!item) {
        Log(TLogType::Debug, Module, QStringLiteral("edtCommentExit"), QStringLiteral("The edited record is gone"));
    } else if (edtComment->text() != item->Comment()) {
        // An unchanged value is never sent.
        QPointer<TPCROverviewFrm> self(this);
        try {
            item->SetComment(UserName(), edtComment->text());
        } catch (const Exception& e) {
            if (!self)
                return;
            WriteFailed(QStringLiteral("edtCommentExit"), e.Message());
            failed = true;
        }
        if (!self)
            return;
        if (!failed)
            SetRow(FRowItems.indexOf(item), item);
    }
    if (failed || FReloadWaits)
        ReloadRecords();
}

bool TPCROverviewFrm::ToDoKey(QKeyEvent* Key)
{
    const int k = Key->key();
    if (k == Qt::Key_Return || k == Qt::Key_Enter || k == Qt::Key_F2) {
        StartEdit();
        return true;
    }
    // The keypad flag is dropped so that Ctrl with a keypad key counts as plain Ctrl; Ctrl with
    // Shift or Alt is left to the table. The flag is read again from the event for the plus key,
    // which zooms just from the keypad.
    const Qt::KeyboardModifiers mods = Key->modifiers() & ~Qt::KeypadModifier;
    if (mods != Qt::ControlModifier)
        return false;
    const bool keypad = Key->modifiers() & Qt::KeypadModifier;
    switch (k) {
    case Qt::Key_Left: PanLeft(); return true;
    case Qt::Key_Right: PanRight(); return true;
    case Qt::Key_0: ShowAll(); return true;
    case Qt::Key_Equal: ZoomIn(); return true;
    case Qt::Key_Plus:
        if (!keypad)
            return false;
        ZoomIn();
        return true;
    case Qt::Key_Minus: ZoomOut(); return true;
    default: return false;
    }
}

// Returning true ends the event here, false lets the watched widget handle it too. The branches
// that close an editor by key first move the focus to the list and then call the exit handler,
// which does nothing if the focus change has already closed it.
bool TPCROverviewFrm::eventFilter(QObject* Watched, QEvent* Event)
{
    const QEvent::Type t = Event->type();
    if (Watched == sgToDo && (t == QEvent::KeyPress || t == QEvent::ShortcutOverride)) {
        auto* key = static_cast<QKeyEvent*>(Event);
        if (t == QEvent::ShortcutOverride) {
            // The list's own keys win over the window's shortcuts.
            static const QList<int> keys = {Qt::Key_Left, Qt::Key_Right, Qt::Key_0, Qt::Key_Equal, Qt::Key_Plus,
                                            Qt::Key_Minus};
            if ((key->modifiers() & Qt::ControlModifier) && keys.contains(key->key()))
                Event->accept();
            return false;
        }
        return ToDoKey(key);
    }
    if (Watched == sgToDo->viewport()) {
        if (t == QEvent::Wheel) {
            auto* w = static_cast<QWheelEvent*>(Event);
            if ((w->modifiers() & ~Qt::KeypadModifier) == Qt::ControlModifier) {
                if (w->angleDelta().y() < 0)
                    ZoomIn();
                else if (w->angleDelta().y() > 0)
                    ZoomOut();
                // With Ctrl held the wheel never scrolls the list, not even when the vertical
                // delta is 0.
                return true;
            }
        } else if (t == QEvent::MouseMove) {
            ToDoMouseMove(static_cast<QMouseEvent*>(Event)->position().toPoint());
        } else if (t == QEvent::MouseButtonRelease) {
            auto* m = static_cast<QMouseEvent*>(Event);
            if (m->button() == Qt::LeftButton)
                ToDoMouseUp(m->position().toPoint());
        } else if (t == QEvent::Leave) {
            FHint->HideHint();
            // Forgetting the cell lets the hint appear again when the pointer comes back to the
            // same one.
            FHintCell = {-1, -1};
        }
    }
    if (Watched == edtComment) {
        if (t == QEvent::KeyPress) {
            auto* key = static_cast<QKeyEvent*>(Event);
            if (key->key() == Qt::Key_Escape) {
                // Escape puts the record's own comment back, so the exit handler finds no
                // difference and sends nothing.
                if (TPCRItem* item = EditedRecord())
                    edtComment->setText(item->Comment());
                sgToDo->setFocus();
                edtCommentExit();
                return true;
            }
            if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
                sgToDo->setFocus();
                edtCommentExit();
                return true;
            }
        } else if (t == QEvent::FocusOut) {
            // Leaving the field in another way, such as a click elsewhere, stores the text just as
            // Enter does.
            edtCommentExit();
        }
    }
    if ((Watched == dtfDateTime->dtpDate || Watched == dtfDateTime->dtpTime) && t == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(Event);
        if (key->key() == Qt::Key_Escape) {
            // The lower limit is lifted first, so that the record's own start can be put back even
            // if it lies before the limit; the exit handler then sees no change.
            dtfDateTime->SetMinDate(0);
            if (TPCRItem* item = EditedRecord())
                dtfDateTime->SetDateTime(item->StartTime());
            sgToDo->setFocus();
            dtfDateTimeExit();
            return true;
        }
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            sgToDo->setFocus();
            dtfDateTimeExit();
            return true;
        }
    }
    if (Watched == mcGoTo) {
        // Focus passing to one of the calendar's own children does not count as leaving it.
        if (t == QEvent::FocusOut && mcGoTo->isVisible() && !mcGoTo->isAncestorOf(QApplication::focusWidget()))
            mcGoToExit();
        else if (t == QEvent::KeyPress) {
            auto* key = static_cast<QKeyEvent*>(Event);
            if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
                sgToDo->setFocus();
                mcGoToExit();
                return true;
            }
        }
    }
    return QWidget::eventFilter(Watched, Event);
}

void TPCROverviewFrm::ToDoMouseUp(const QPoint& Pos)
{
    if (!FDoubleClick)
        return;
    FDoubleClick = false;
    const int row = sgToDo->rowAt(Pos.y());
    // A release below the last row is accepted as well, since StartEdit works on the current cell
    // and not on the row under the pointer.
    if (row < 0 || RowRecord(row))
        StartEdit();
}

void TPCROverviewFrm::ToDoMouseMove(const QPoint& Pos)
{
    if (!FHint)
        return;
    const int row = sgToDo->rowAt(Pos.y()), col = sgToDo->columnAt(Pos.x());
    // The hint is decided on entering a cell; further moves within it end here.
    if (QPoint(col, row) == FHintCell)
        return;
    FHintCell = {col, row};
    if (row < 0 || col < 0) {
        FHint->HideHint();
        return;
    }
    TPCRItem* item = RowRecord(row);
    const QRect cell = sgToDo->visualRect(sgToDo->model()->index(row, col));
    const QFontMetrics fm(sgToDo->font());
    const QString cellText = sgToDo->item(row, col) ? sgToDo->item(row, col)->text() : QString();
    QString text;
    if (col == 1 && item && IsDue(item) && !item->Active()) {
        // Over the icon, up to 13 pixels from the left, the hint explains the record; beyond it
        // the name appears if it is too long for the room left. In a 90-pixel column that is from
        // 76 pixels on.
        if (Pos.x() - cell.left() <= IconSize + 4)
            text = ExplainRecord(item);
        else if (fm.horizontalAdvance(cellText) >= cell.width() - IconSize - 5)
            text = cellText;
    } else if (fm.horizontalAdvance(cellText) >= cell.width() - 1) {
        text = cellText;
    }
    ShowCellHint(col, row, text, Pos);
}

void TPCROverviewFrm::ShowCellHint(int Column, int Row, const QString& Text, const QPoint& Mouse)
{
    const QRect cell = sgToDo->visualRect(sgToDo->model()->index(Row, Column));
    if (cell.isEmpty() || Text.isEmpty()) {
        FHint->HideHint();
        return;
    }
    const QString own = sgToDo->item(Row, Column) ? sgToDo->item(Row, Column)->text() : QString();
    QPoint at;
    // A text that differs from the cell's own is placed beside the pointer; a cell's own full text
    // is laid over the cell, so it reads as the cell grown wider.
    if (cell.adjusted(-2, -2, 2, 2).contains(Mouse) && Text != own)
        at = sgToDo->viewport()->mapToGlobal(Mouse) + QPoint(8, 8);
    else
        at = sgToDo->viewport()->mapToGlobal(cell.topLeft()) - QPoint(1, 0);
    // Longer texts stay longer: up to 64 characters get the normal pause, 128 get twice that.
    FHint->SetPause(int(std::nearbyint(TStandardForm::HintHidePause * std::max(1.0, Text.size() / 64.0))));
    FHint->DisplayHint(Text, at, false);
}

QString TPCROverviewFrm::ExplainRecord(const TPCRItem* Item) const
{
    pcr::TServiceNames s;
    ISessionPanelsHost* host = SessionPanelsHost();
    s.Push = host && host->ServiceOn(QStringLiteral("callCampPush"));
    s.Pull = host && host->ServiceOn(QStringLiteral("callCampPull"));
    s.Dialer = host && host->ServiceOn(QStringLiteral("callCampDialer"));
    TQxAgent* agent = QxAgent();
    TServicesList* services = agent ? agent->ServiceList() : nullptr;
    // A missing agent, service list or service gives an empty name, so the explanation can be
    // built at any time.
    auto name = [services](const char* Service) {
        TQxObject* o = services ? services->GetByDBName(QString::fromLatin1(Service)) : nullptr;
        return o ? o->GuiName() : QString();
    };
    s.PushName = name("callCampPush");
    s.PullName = name("callCampPull");
    s.DialerName = name("callCampDialer");
    // Under 60 seconds since the start counts as recent, and so does a start still ahead, where
    // the difference is negative. A null Item is not recent.
    const bool recent = Item && (FCurrentTime - Item->StartTime()) * 86400.0 < 60;
    return pcr::ExplainRecord(s, recent);
}

void TPCROverviewFrm::FitToDoColumn(int Column)
{
    FHint->HideHint();
    const QFontMetrics fm(sgToDo->font());
    int width = fm.horizontalAdvance(sgToDo->horizontalHeaderItem(Column)->text());
    for (int r = 0; r < sgToDo->rowCount(); ++r) {
        const QString text = sgToDo->item(r, Column) ? sgToDo->item(r, Column)->text() : QString();
        int w = fm.horizontalAdvance(text);
        TPCRItem* item = RowRecord(r);
        if (Column == 1 && item && IsDue(item) && !item->Active())
            w += IconSize + 4;
        width = std::max(width, w);
    }
    if (width > 0 && width != sgToDo->columnWidth(Column))
        sgToDo->setColumnWidth(Column, width + 2 * sgToDo->lineWidth() + 6);
}

void TPCROverviewFrm::DistributeToDoColumns()
{
    FHint->HideHint();
    int c = sgToDo->viewport()->width();
    int d = 0;
    for (int i = 0; i < 3; ++i)
        d += sgToDo->columnWidth(i);
    for (int i = 0; i < 2 && d > 0; ++i) {
        // Each column gets its share of the space still left, so rounding does not add up. With a
        // view of 800 and widths 110, 90 and 200, the first gets 110 * 800 / 400 = 220, the second
        // 90 * 580 / 290 = 180 and the last 400 - 2 = 398. The product is taken in 64 bits so it
        // cannot overflow, and d is reduced by the old widths' share through w.
        const int w = int(qint64(sgToDo->columnWidth(i)) * c / d);
        d -= w;
        c -= w;
        sgToDo->setColumnWidth(i, w);
    }
    sgToDo->setColumnWidth(2, std::max(0, c - 2));
    sgToDo->viewport()->update();
}
