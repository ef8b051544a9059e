// The attachment list's look and size: its splitter with the paper clip (dragged to show or hide
// the list; the writer attaches files by a click on the clip), the widening and collapsing as the
// list gets and loses the focus, the focus rectangle, and the view styles of its menu.
#include "agent/gui/mailpanels/MailBasePanelU.h"

#include <QActionGroup>
#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStyle>
#include <QStyleOptionFocusRect>

#include <algorithm>

namespace
{

constexpr int SplitterWidth = 15;
// The space left of the list never becomes narrower than this.
constexpr int SplitterMinSize = 30;
constexpr int ClipWidth = 7;
constexpr int ClipHeight = 13;
constexpr int ClipTop = 2;

// The 7 x 13 paper clip of the splitter, drawn in Color.
QPixmap ClipPicture(const QColor& Color)
{
    QPixmap p(ClipWidth, ClipHeight);
    p.fill(Qt::transparent);
    QPainter g(&p);
    g.setRenderHint(QPainter::Antialiasing);
    g.setPen(QPen(Color, 1.2));
    QPainterPath wire;
    // The outer loop, then the inner one inside it.
    wire.moveTo(5.5, 3.5);
    wire.lineTo(5.5, 10.0);
    wire.arcTo(QRectF(1.0, 8.0, 4.5, 4.5), 0, -180);
    wire.lineTo(1.0, 2.5);
    wire.arcTo(QRectF(1.0, 0.5, 3.5, 3.5), 180, -180);
    wire.lineTo(4.5, 9.0);
    wire.arcTo(QRectF(2.5, 8.0, 2.0, 2.0), 0, -180);
    wire.lineTo(2.5, 3.5);
    g.drawPath(wire);
    return p;
}

// A list that draws a focus rectangle round itself while it has the focus and no item is focused.
class TAttachmentListView : public QListWidget
{
public:
    using QListWidget::QListWidget;
    // The width the sizing gave the list: its width when the row has room, never a minimum (the
    // header rows keep their room when the panel narrows).
    int Width = 1;
    QSize sizeHint() const override { return QSize(Width, QListWidget::sizeHint().height()); }

protected:
    void paintEvent(QPaintEvent* Event) override
    {
        QListWidget::paintEvent(Event);
        if (!hasFocus() || currentItem())
            return;
        QPainter g(viewport());
        QStyleOptionFocusRect o;
        o.initFrom(this);
        o.rect = viewport()->rect().adjusted(0, 0, -1, -1);
        o.backgroundColor = palette().color(QPalette::Base);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &o, &g, this);
    }
};

} // namespace

// The splitter left of the attachment list: dragging it sets the list's width; the panel decides
// what a press on the paper clip does.
class TAttachmentSplitter : public QWidget
{
public:
    explicit TAttachmentSplitter(TMailBasePanel* Panel, QWidget* Parent) : QWidget(Parent), FPanel(Panel)
    {
        setObjectName(QStringLiteral("sptAttachment"));
        setFixedWidth(SplitterWidth);
        setMouseTracking(true);
        setCursor(Qt::SplitHCursor);
        setToolTip(QStringLiteral("Drag to show/hide attachments"));
        setAutoFillBackground(true);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter g(this);
        g.fillRect(rect(), FPanel->palette().color(QPalette::Window));
        const QPalette::ColorGroup group = FPanel->IsReadOnly() ? QPalette::Disabled : QPalette::Active;
        g.drawPixmap(FPanel->ClipRect().topLeft(), ClipPicture(palette().color(group, QPalette::WindowText)));
    }
    void mousePressEvent(QMouseEvent* Event) override
    {
        const QPoint at = Event->position().toPoint();
        if (FPanel->SplitterPress(at))
            return;
        if (Event->button() == Qt::LeftButton) {
            FDragging = true;
            FStartX = Event->globalPosition().toPoint().x();
            FStartWidth = FPanel->AttachmentWidth();
        }
    }
    void mouseMoveEvent(QMouseEvent* Event) override
    {
        if (!FDragging) {
            FPanel->SplitterHover(Event->position().toPoint());
            return;
        }
        // The list is right of the splitter: moving left widens it.
        FPanel->SetAttachmentWidth(FStartWidth - (Event->globalPosition().toPoint().x() - FStartX));
    }
    void mouseReleaseEvent(QMouseEvent* Event) override
    {
        if (FPanel->SplitterRelease(Event->position().toPoint()))
            return;
        if (FDragging && Event->button() == Qt::LeftButton) {
            FDragging = false;
            FPanel->SplitterMoved();
        }
    }

private:
    TMailBasePanel* FPanel;
    bool FDragging = false;
    int FStartX = 0;
    int FStartWidth = 0;
};

void TMailBasePanel::CreateAttachmentList()
{
    sptAttachment = new TAttachmentSplitter(this, pnlTop);
    sptAttachment->hide();
    lvAttachments = new TAttachmentListView(pnlTop);
    lvAttachments->setObjectName(QStringLiteral("lvAttachments"));
    lvAttachments->setAccessibleName(QStringLiteral("Attachments"));
    lvAttachments->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lvAttachments->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lvAttachments->setMinimumWidth(0);
    lvAttachments->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);
    lvAttachments->hide();
    connect(lvAttachments, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* Item) {
        if (!Item->isSelected())
            lvAttachments->setCurrentItem(Item);
        OpenSelectedAttachments(false);
    });
    lvAttachments->installEventFilter(this);
    pnlTop->installEventFilter(this);
    auto* top = static_cast<QHBoxLayout*>(pnlTop->layout());
    top->setSpacing(0);
    // The header rows may be squeezed down to the splitter's minimum size.
    if (QWidget* headers = top->itemAt(0) ? top->itemAt(0)->widget() : nullptr)
        headers->setMinimumWidth(SplitterMinSize);
    top->addWidget(sptAttachment);
    top->addWidget(lvAttachments);
    SetAttachmentView(avList);
    SetAttachmentWidth(1);
}

void TMailBasePanel::CreateViewMenu()
{
    QMenu* view = pumAttachment->addMenu(QStringLiteral("View"));
    miView = view->menuAction();
    miView->setObjectName(QStringLiteral("miView"));
    miView->setEnabled(false);
    miView->setVisible(false);
    auto* group = new QActionGroup(view);
    auto add = [&](const QString& Name, const QString& Text, TAttachmentView Style) {
        QAction* a = view->addAction(Text, this, [this, Style] { SetAttachmentView(Style); });
        a->setObjectName(Name);
        a->setCheckable(true);
        group->addAction(a);
        return a;
    };
    miViewIcons = add(QStringLiteral("miViewIcons"), QStringLiteral("Icons"), avIcons);
    miViewList = add(QStringLiteral("miViewList"), QStringLiteral("List"), avList);
    miViewReport = add(QStringLiteral("miViewReport"), QStringLiteral("Details"), avReport);
    miViewReport->setVisible(false);
    connect(pumAttachment, &QMenu::aboutToShow, this, [this] {
        miViewIcons->setChecked(FAttView == avIcons);
        miViewList->setChecked(FAttView == avList);
        miViewReport->setChecked(FAttView == avReport);
    });
}

void TMailBasePanel::SetAttachmentView(TAttachmentView Value)
{
    FAttView = Value;
    // Icons: large pictures with the name below, side by side; list: small pictures in columns;
    // details: one row per attachment.
    const bool icons = Value == avIcons;
    lvAttachments->setViewMode(icons ? QListView::IconMode : QListView::ListMode);
    lvAttachments->setIconSize(icons ? QSize(32, 32) : QSize(16, 16));
    lvAttachments->setFlow(icons ? QListView::LeftToRight : QListView::TopToBottom);
    lvAttachments->setWrapping(Value != avReport);
    lvAttachments->setResizeMode(QListView::Adjust);
    lvAttachments->setMovement(QListView::Static);
}

QWidget* TMailBasePanel::AttachmentSplitter() const
{
    return sptAttachment;
}

int TMailBasePanel::AttachmentWidth() const
{
    return static_cast<TAttachmentListView*>(lvAttachments)->Width;
}

void TMailBasePanel::SetAttachmentWidth(int Width)
{
    // The list never pushes the header rows out of the panel.
    const int room = pnlTop->width() - sptAttachment->width() - SplitterMinSize;
    if (room > 0)
        Width = std::min(Width, room);
    auto* list = static_cast<TAttachmentListView*>(lvAttachments);
    list->Width = std::max(0, Width);
    list->setMaximumWidth(list->Width);
    list->updateGeometry();
}

void TMailBasePanel::WidenAttachments()
{
    if (pnlTop->width() <= SplitterWidth * 2) {
        // Not laid out yet: the first size of the header area widens it.
        FWidenPending = true;
        return;
    }
    FWidenPending = false;
    const int w = std::min(110, pnlTop->width() / 2 - sptAttachment->width());
    if (AttachmentWidth() < w)
        SetAttachmentWidth(w);
}

QRect TMailBasePanel::ClipRect() const
{
    return QRect((SplitterWidth - ClipWidth) / 2, ClipTop, ClipWidth, ClipHeight);
}

bool TMailBasePanel::SplitterPress(const QPoint&)
{
    return false;
}

bool TMailBasePanel::SplitterRelease(const QPoint&)
{
    return false;
}

void TMailBasePanel::SplitterHover(const QPoint&)
{
}

void TMailBasePanel::SplitterMoved()
{
    FHideAtt = false;
}

void TMailBasePanel::AttachmentsFocusIn()
{
    FHideAtt = AttachmentWidth() <= 1;
    if (lvAttachments->count() > 0 && lvAttachments->selectedItems().isEmpty())
        lvAttachments->item(0)->setSelected(true);
    if (FHideAtt)
        WidenAttachments();
    if (lvAttachments->count() > 0 && !lvAttachments->currentItem())
        lvAttachments->setCurrentItem(lvAttachments->item(0), QItemSelectionModel::NoUpdate);
}

void TMailBasePanel::AttachmentsFocusOut()
{
    if (FHideAtt)
        SetAttachmentWidth(1);
}

void TMailBasePanel::HeaderResized()
{
    if (FWidenPending && lvAttachments->isVisibleTo(this)) {
        WidenAttachments();
        return;
    }
    if (sptAttachment->isHidden())
        return;
    const int left = pnlTop->width() - AttachmentWidth() - sptAttachment->width();
    if (left < SplitterMinSize)
        SetAttachmentWidth(pnlTop->width() / 2 - sptAttachment->width());
}
