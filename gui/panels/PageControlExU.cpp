/*
 * Keeps a list of sheets in step with a stacked widget and paints the row of tabs above it. FPages
 * holds the tab order and FActive the index of the active sheet, or -1. Painting and hit testing
 * both take their geometry from TabRect, so a click lands on the tab that is drawn there. Presses
 * and arrow keys go through ChangePage, which asks and reports around the silent switch in
 * SetActivePageIndex. Each listed sheet points back to its control, which is how its setters get
 * the row repainted; AddPage sets that pointer, RemovePage and the destructor clear it.
 */
#include "gui/panels/PageControlExU.h"

#include <QChildEvent>
#include <QContextMenuEvent>
#include <QFontMetrics>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QStackedWidget>
#include <QStyleOptionTab>
#include <QStyleOptionTabWidgetFrame>
#include <QTabBar>
#include <QToolTip>

#include <algorithm>

namespace {
// Border between the control's edge and its sheets.
constexpr int Border = 2;
// Inactive tabs are this much lower than the active one.
constexpr int InactiveDrop = 2;
// The row starts this far from the left edge.
constexpr int RowIndent = 2;
} // namespace

// ---- TTabSheet ----

TTabSheet::TTabSheet(QWidget* Parent) : QWidget(Parent) {}

void TTabSheet::SetCaption(const QString& Value)
{
    if (FCaption == Value)
        return;
    FCaption = Value;
    // A panel without a control to take the focus leaves it on its sheet: read as its caption.
    setAccessibleName(Value);
    if (FPageControl)
        FPageControl->PageChanged(this);
}

void TTabSheet::SetImageIndex(int Value)
{
    if (FImageIndex == Value)
        return;
    FImageIndex = Value;
    if (FPageControl)
        FPageControl->PageChanged(this);
}

// Hiding a tab moves the ones to its right, so the whole control is repainted, not one tab.
// FActive stays as it is: hiding the active tab leaves its sheet on show.
void TTabSheet::SetTabVisible(bool Value)
{
    if (FTabVisible == Value)
        return;
    FTabVisible = Value;
    if (FPageControl)
        FPageControl->update();
}

int TTabSheet::PageIndex() const
{
    return FPageControl ? FPageControl->IndexOf(this) : -1;
}

QWidget* TTabSheet::Content() const
{
    for (QObject* C : children())
        if (auto* W = qobject_cast<QWidget*>(C))
            return W;
    return nullptr;
}

void TTabSheet::resizeEvent(QResizeEvent* Event)
{
    QWidget::resizeEvent(Event);
    if (QWidget* C = Content())
        C->setGeometry(rect());
}

// Sizes any widget child as it arrives, whereas a later resize reaches only the first one. The
// child may still be under construction here, so only its widget flag is tested and only QWidget
// functions are used.
void TTabSheet::childEvent(QChildEvent* Event)
{
    QWidget::childEvent(Event);
    if (Event->added() && Event->child()->isWidgetType())
        static_cast<QWidget*>(Event->child())->setGeometry(rect());
}

// ---- TPageControlEx ----

TPageControlEx::TPageControlEx(QWidget* Parent) : QWidget(Parent), FStack(new QStackedWidget(this))
{
    setMouseTracking(true);
    setAttribute(Qt::WA_Hover);
    UpdateRowHeight();
}

// The sheets are children of the stack and go after this body, or outlive it if moved elsewhere;
// neither may keep a pointer to a dead control.
TPageControlEx::~TPageControlEx()
{
    for (TTabSheet* S : FPages)
        S->FPageControl = nullptr;
}

// Returns null outside the list, so ActivePage() can be called while FActive is -1.
TTabSheet* TPageControlEx::Pages(int Index) const
{
    return Index >= 0 && Index < FPages.size() ? FPages[Index] : nullptr;
}

// Accepts -1 for no active tab, in which case the stack goes on showing its current sheet. Other
// values outside the list are ignored.
void TPageControlEx::SetActivePageIndex(int Index)
{
    if (Index < -1 || Index >= FPages.size())
        return;
    FActive = Index;
    if (Index >= 0)
        FStack->setCurrentWidget(FPages[Index]);
    UpdateAccessibleName();
    update();
}

// Returns false without calling a hook when the index is out of range or already active.
// OnChanging still sees the old page as active. Changing() is true from there until the switch is
// done and false again by the time OnChange runs.
bool TPageControlEx::ChangePage(int Index)
{
    if (Index < 0 || Index >= FPages.size() || Index == FActive)
        return false;
    bool Allow = true;
    FChanging = true;
    if (OnChanging)
        OnChanging(this, Allow);
    if (!Allow) {
        FChanging = false;
        return false;
    }
    SetActivePageIndex(Index);
    FChanging = false;
    if (OnChange)
        OnChange(this);
    return true;
}

void TPageControlEx::AddPage(TTabSheet* Sheet)
{
    if (!Sheet)
        return;
    // Adding a sheet that is already listed here therefore moves it to the end instead of listing
    // it twice.
    if (Sheet->FPageControl)
        Sheet->FPageControl->RemovePage(Sheet);
    Sheet->FPageControl = this;
    FPages.append(Sheet);
    FStack->addWidget(Sheet);
    // With no active page the new sheet becomes active, without OnChanging or OnChange.
    if (FActive < 0)
        SetActivePageIndex(FPages.size() - 1);
    else
        FStack->setCurrentWidget(FPages[FActive]);
    update();
}

void TPageControlEx::RemovePage(TTabSheet* Sheet)
{
    const int I = FPages.indexOf(Sheet);
    if (I < 0)
        return;
    FPages.removeAt(I);
    FStack->removeWidget(Sheet);
    Sheet->FPageControl = nullptr;
    // The stack's removeWidget leaves the sheet its child; clearing the parent hands it to the
    // caller, who must place or delete it.
    Sheet->setParent(nullptr);
    // Keeps FActive on the same sheet, or picks a neighbour when the active one went. With three
    // pages and FActive 2, removing page 0 gives 1; removing page 2 gives min(2, 1) = 1. No hook
    // reports the change.
    if (FPages.isEmpty())
        FActive = -1;
    else if (I < FActive)
        --FActive;
    else if (I == FActive)
        FActive = std::min<int>(I, FPages.size() - 1);
    if (FActive >= 0)
        FStack->setCurrentWidget(FPages[FActive]);
    UpdateAccessibleName();
    update();
}

void TPageControlEx::SetTabWidth(int Value)
{
    if (FTabWidth == Value)
        return;
    FTabWidth = Value;
    update();
}

// Hidden tabs take no room: X counts only the visible ones before Index. With width 80, row height
// 24 and page 1 hidden, inactive page 2 has K = 1 and gets x 82, y 2, height 22. Hidden or unknown
// tabs give an empty rectangle, which no point hits and paintEvent skips.
QRect TPageControlEx::TabRect(int Index) const
{
    if (Index < 0 || Index >= FPages.size() || !FPages[Index]->TabVisible())
        return {};
    int K = 0;
    for (int I = 0; I < Index; ++I)
        if (FPages[I]->TabVisible())
            ++K;
    const int X = RowIndent + K * FTabWidth;
    if (Index == FActive)
        return QRect(X, 0, FTabWidth, FRowHeight);
    return QRect(X, InactiveDrop, FTabWidth, FRowHeight - InactiveDrop);
}

int TPageControlEx::IndexOfTabAt(const QPoint& Pos) const
{
    for (int I = 0; I < FPages.size(); ++I)
        if (TabRect(I).contains(Pos))
            return I;
    return -1;
}

void TPageControlEx::InvalidateTab(int Index)
{
    InvalidateRect(TabRect(Index));
}

void TPageControlEx::InvalidateRect(const QRect& Rect)
{
    if (!Rect.isEmpty())
        update(Rect);
}

void TPageControlEx::DrawTabDefault(QPainter& P, int TabIndex, const QRect& Rect, bool Active)
{
    TTabSheet* S = Pages(TabIndex);
    if (!S)
        return;
    QRect TextRect = Rect.adjusted(4, 0, -4, 0).translated(0, Active ? -1 : 1);
    const int Img = S->ImageIndex();
    if (Img >= 0 && Img < Images.size()) {
        const QPixmap& Pm = Images[Img];
        // right() is the last pixel inside, hence the + 1 here and the - 1 below. A tab at x 82,
        // 80 wide, has its text area at 86 to 157; a 10 pixel image then starts at 146, with two
        // free pixels on either side, and the text ends at 143.
        const int X = TextRect.right() + 1 - 2 - Pm.width();
        P.drawPixmap(X, TextRect.top() + (TextRect.height() - Pm.height()) / 2, Pm);
        TextRect.setRight(X - 2 - 1);
    }
    const QString Text = P.fontMetrics().elidedText(S->Caption(), Qt::ElideRight, TextRect.width());
    P.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
    P.drawText(TextRect, Qt::AlignCenter | Qt::TextSingleLine, Text);
}

bool TPageControlEx::event(QEvent* Event)
{
    if (Event->type() == QEvent::ToolTip) {
        auto* He = static_cast<QHelpEvent*>(Event);
        if (Hint.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(He->globalPos(), Hint, this);
        // Handled even without a hint, so the event does not travel on to the parent and show its
        // tip here.
        return true;
    }
    return QWidget::event(Event);
}

void TPageControlEx::paintEvent(QPaintEvent*)
{
    QPainter P(this);
    QStyleOptionTabWidgetFrame Frame;
    Frame.initFrom(this);
    // The frame starts on the tabs' last pixel row (23 for a height of 24), so the shapes drawn
    // after it join its top edge.
    Frame.rect = QRect(0, FRowHeight - 1, width(), height() - FRowHeight + 1);
    Frame.shape = QTabBar::RoundedNorth;
    Frame.tabBarSize = QSize(FTabWidth * std::max<int>(1, FPages.size()), FRowHeight);
    style()->drawPrimitive(QStyle::PE_FrameTabWidget, &Frame, &P, this);
    const QPoint Mouse = mapFromGlobal(QCursor::pos());
    auto DrawOne = [&](int I) {
        const QRect R = TabRect(I);
        if (R.isEmpty())
            return;
        const bool Active = I == FActive;
        QStyleOptionTab Opt;
        Opt.initFrom(this);
        Opt.rect = R;
        Opt.shape = QTabBar::RoundedNorth;
        Opt.position = QStyleOptionTab::Middle;
        Opt.state &= ~(QStyle::State_Selected | QStyle::State_MouseOver);
        if (Active)
            Opt.state |= QStyle::State_Selected;
        if (underMouse() && R.contains(Mouse))
            Opt.state |= QStyle::State_MouseOver;
        if (!FPages[I]->isEnabled())
            Opt.state &= ~QStyle::State_Enabled;
        style()->drawControl(QStyle::CE_TabBarTabShape, &Opt, &P, this);
        // Whatever pen, font or clip a hook sets must not reach the next tab.
        P.save();
        if (OnDrawTab)
            OnDrawTab(this, P, I, R, Active);
        else
            DrawTabDefault(P, I, R, Active);
        P.restore();
    };
    for (int I = 0; I < FPages.size(); ++I)
        if (I != FActive)
            DrawOne(I);
    // Drawn last so that its neighbours cannot paint over it.
    if (FActive >= 0)
        DrawOne(FActive);
    Q_EMIT Painted();
}

void TPageControlEx::resizeEvent(QResizeEvent* Event)
{
    QWidget::resizeEvent(Event);
    Relayout();
    if (OnResize)
        OnResize(this);
}

// The margins taken off the height here are the ones ClientHeightDiff adds up; change both
// together.
void TPageControlEx::Relayout()
{
    FStack->setGeometry(Border, FRowHeight + Border, std::max(0, width() - 2 * Border),
                        std::max(0, height() - FRowHeight - 2 * Border));
}

// The press state is stored before ChangePage because the hooks it runs can read InMousePress,
// PressPos and MouseButtons. Only the left button changes tabs, but every button reaches
// OnMouseDown.
void TPageControlEx::mousePressEvent(QMouseEvent* Event)
{
    const QPoint Pos = Event->position().toPoint();
    FButtons = Event->buttons();
    FInPress = true;
    FPressPos = Pos;
    QPointer<TPageControlEx> Self(this);
    if (Event->button() == Qt::LeftButton) {
        const int I = IndexOfTabAt(Pos);
        if (I >= 0 && I != FActive)
            ChangePage(I);
    }
    // OnChange may delete this control; Self is null then, and no member may be touched.
    if (!Self)
        return;
    FInPress = false;
    if (OnMouseDown)
        OnMouseDown(this, Event->button(), Event->modifiers(), Pos);
}

void TPageControlEx::mouseMoveEvent(QMouseEvent* Event)
{
    // The hover look depends on the cursor position read while painting, so the tab left and the
    // tab entered both need a repaint.
    update(QRect(0, 0, width(), FRowHeight));
    FButtons = Event->buttons();
    if (OnMouseMove)
        OnMouseMove(this, Qt::NoButton, Event->modifiers(), Event->position().toPoint());
}

void TPageControlEx::mouseReleaseEvent(QMouseEvent* Event)
{
    FButtons = Event->buttons();
    if (OnMouseUp)
        OnMouseUp(this, Event->button(), Event->modifiers(), Event->position().toPoint());
}

void TPageControlEx::leaveEvent(QEvent* Event)
{
    QWidget::leaveEvent(Event);
    update(QRect(0, 0, width(), FRowHeight));
    if (OnMouseLeave)
        OnMouseLeave(this);
}

void TPageControlEx::contextMenuEvent(QContextMenuEvent* Event)
{
    // Set before OnPopup, which can read it and still fill or replace PopupMenu, looked at only
    // afterwards.
    PopupPoint = Event->pos();
    if (OnPopup)
        OnPopup(this);
    if (PopupMenu)
        PopupMenu->popup(Event->globalPos());
}

void TPageControlEx::changeEvent(QEvent* Event)
{
    QWidget::changeEvent(Event);
    // Both alter the font metrics behind the row height, and the sheets start below the row, so
    // they are laid out again.
    if (Event->type() == QEvent::FontChange || Event->type() == QEvent::StyleChange) {
        UpdateRowHeight();
        Relayout();
        update();
    }
}

int TPageControlEx::ClientHeightDiff() const
{
    return FRowHeight + 2 * Border;
}

void TPageControlEx::UpdateRowHeight()
{
    // A font 17 pixels high gives 26; one of 12 gives the minimum, 24.
    FRowHeight = std::max(24, QFontMetrics(font()).height() + 9);
}

void TPageControlEx::PageChanged(TTabSheet* Sheet)
{
    InvalidateTab(FPages.indexOf(Sheet));
    UpdateAccessibleName();
}

void TPageControlEx::UpdateAccessibleName()
{
    // A focus stop: a screen reader reads it by the caption of the page it shows.
    const QString Name = ActivePage() ? ActivePage()->Caption() : QString();
    if (accessibleName() != Name)
        setAccessibleName(Name);
}

void TPageControlEx::keyPressEvent(QKeyEvent* Event)
{
    // With the focus on the tab row, the arrow keys bring the other pages, as a tab row does.
    int Step = 0;
    switch (Event->key()) {
    case Qt::Key_Left: Step = -1; break;
    case Qt::Key_Right: Step = 1; break;
    default: QWidget::keyPressEvent(Event); return;
    }
    // Tries the other pages in the step's direction, wrapping round and skipping hidden tabs. With
    // three pages and page 0 active, Left gives -1 % 3 = -1, then 2, the last page. The search
    // ends at the first visible tab even if OnChanging refuses it.
    for (int K = 1; K < FPages.size(); ++K) {
        const int I = ((FActive + Step * K) % int(FPages.size()) + int(FPages.size())) % int(FPages.size());
        if (FPages[I]->TabVisible()) {
            ChangePage(I);
            break;
        }
    }
    Event->accept();
}
