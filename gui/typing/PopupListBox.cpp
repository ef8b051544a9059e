#include "gui/typing/PopupListBox.h"

#include "QxCommon/ClassesU.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QScreen>
#include <QScrollBar>

TPopupListBox::TPopupListBox(QWidget* Owner)
    : QListWidget(Owner), FOwner(Owner)
{
    // A tool-tip window is never activated and grabs neither keyboard nor mouse, unlike a popup.
    setWindowFlags(Qt::ToolTip | Qt::FramelessWindowHint);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setUniformItemSizes(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    hide();
}

TPopupListBox::~TPopupListBox() { Watch(false); }

void TPopupListBox::Watch(bool On)
{
    if (On == FWatching)
        return;
    FWatching = On;
    if (On) {
        qApp->installEventFilter(this);
    } else {
        qApp->removeEventFilter(this);
    }
}

void TPopupListBox::showEvent(QShowEvent* Event)
{
    QListWidget::showEvent(Event);
    if (FOwner)
        setAccessibleName(FOwner->accessibleName());
}

void TPopupListBox::ShowBeneath(QWidget* AControl)
{
    if (!AControl)
        return;
    FAnchor = AControl;
    Place(AControl);
    clearSelection();
    setCurrentRow(-1);
    show();
    raise();
    Watch(true);
}

void TPopupListBox::Place(QWidget* AControl)
{
    FMinWidth = AControl->width();
    AdjustListSize(FMinWidth);
    QPoint Pos = AControl->mapToGlobal(QPoint(0, AControl->height() - 4));
    QScreen* Screen = AControl->screen();
    if (Screen) {
        const QRect Avail = Screen->availableGeometry();
        int H = height();
        if (H > Avail.height()) {
            H = Avail.height();
            resize(width(), H);
        }
        if (Pos.y() + H > Avail.bottom() + 1) {
            const int Above = AControl->mapToGlobal(QPoint(0, 0)).y() - H;
            Pos.setY(std::max(Above, Avail.top()));
        }
        Pos.setX(std::clamp(Pos.x(), Avail.left(), std::max(Avail.left(), Avail.right() + 1 - width())));
    }
    move(Pos);
}

void TPopupListBox::CloseUp()
{
    Watch(false);
    const bool WasVisible = isVisible();
    hide();
    if (WasVisible && OnCloseUp)
        OnCloseUp();
}

void TPopupListBox::AddItem(const QString& Item, TObject*)
{
    addItem(Item);
    if (isVisible())
        AdjustListSize(FMinWidth);
}

void TPopupListBox::UpdateWithList(const TStringList& List)
{
    // Per-item adds are what the list widget is fast at; one model reset would also drop the
    // row height cache for nothing.
    setUpdatesEnabled(false);
    clear();
    for (int I = 0; I < List.Count(); ++I)
        addItem(List.Strings(I));
    setUpdatesEnabled(true);
    AdjustListSize(FMinWidth);
}

void TPopupListBox::EndUpdate()
{
    if (FUpdating > 0)
        --FUpdating;
    if (FUpdating == 0 && isVisible())
        AdjustListSize(FMinWidth);
}

void TPopupListBox::AdjustListSize(int MinWidth)
{
    if (IsUpdating())
        return;
    const QFontMetrics Fm(font());
    int W = std::max(MinWidth, FDroppedWidth);
    if (FDroppedWidth <= 0)
        for (int I = 0; I < count(); ++I)
            W = std::max(W, Fm.horizontalAdvance(item(I)->text()) + 8);
    const int RowH = count() > 0 ? std::max(sizeHintForRow(0), 1) : Fm.height();
    const int Frame = 2 * frameWidth();
    resize(W + Frame, std::max(count(), 1) * RowH + Frame);
}

void TPopupListBox::SelectRow(int Row)
{
    if (Row < 0 || Row >= count())
        return;
    setCurrentRow(Row);
    scrollToItem(item(Row));
    // The focus stays in the owner; screen readers follow the item through the focus event the
    // list view raises for its current row, focused or not (one of our own would double it).
}

int TPopupListBox::SelectedRow() const
{
    const QList<QListWidgetItem*> Sel = selectedItems();
    return Sel.isEmpty() ? -1 : row(Sel.front());
}

void TPopupListBox::mouseReleaseEvent(QMouseEvent* Event)
{
    QListWidget::mouseReleaseEvent(Event);
    if (Event->button() != Qt::LeftButton)
        return;
    QListWidgetItem* It = itemAt(Event->position().toPoint());
    if (It) {
        setCurrentItem(It);
        if (OnClick)
            OnClick();
    }
    CloseUp();
}

bool TPopupListBox::eventFilter(QObject* Watched, QEvent* Event)
{
    if (!isVisible())
        return false;
    switch (Event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::NonClientAreaMouseButtonPress: {
        auto* W = qobject_cast<QWidget*>(Watched);
        if (W && (W == this || isAncestorOf(W)))
            break;
        // Closed here; the press goes on, so the click also acts where it landed.
        CloseUp();
        break;
    }
    case QEvent::ApplicationDeactivate:
        CloseUp();
        break;
    case QEvent::Resize:
    case QEvent::Move:
    case QEvent::Hide:
        if (FOwner && Watched->isWidgetType()) {
            auto* W = static_cast<QWidget*>(Watched);
            // The geometry is already set when these arrive; a parent's resize reaches the anchor
            // as a resize of its own when the layout changes it.
            if (FFollowsOwner && FAnchor && Event->type() != QEvent::Hide && !W->isWindow() &&
                (W == FAnchor || (Event->type() == QEvent::Move && W->isAncestorOf(FAnchor)))) {
                Place(FAnchor);
                break;
            }
            if (Event->type() == QEvent::Resize)
                break;
            if (W == FOwner || (W->isWindow() && W == FOwner->window()) ||
                (Event->type() == QEvent::Hide && W->isAncestorOf(FOwner)))
                CloseUp();
        }
        break;
    default:
        break;
    }
    return false;
}
