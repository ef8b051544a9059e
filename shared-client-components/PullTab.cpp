/*
 * Draws a small tab on a one-pixel bar and uses it to show or hide a buddy widget. Tab, bar and
 * buddy share one parent, whose layout can dock bar and buddy in the order of their positions. A
 * moved or resized bar calls PlaceTab, which passes a position to SetBounds; with an unaligned bar
 * SetBounds may move the bar in turn, and FPlacing keeps the two from calling each other
 * endlessly. Mouse and focus change FShowLevel, which starts a slide; the slide changes FSize, and
 * PlaceTab turns that into a new size and mask.
 */
#include "shared-client-components/PullTab.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLinearGradient>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFocusRect>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace {

bool IsVertical(TTabDirection D) { return D == tdUp || D == tdDown; }

bool IsEdge(TAlign A)
{
    return A == TAlign::alTop || A == TAlign::alBottom || A == TAlign::alLeft || A == TAlign::alRight;
}

// Points of a tab that sticks out downwards, L along the bar and E deep, turned to the direction.
QPoint Turn(TTabDirection D, int L, int E, int A, int B)
{
    (void)L;
    // B counts from the bar outwards, so up and left mirror it: with E = 6 the outer end, B = 6,
    // lands on coordinate 0.
    switch (D) {
    case tdDown:
        return QPoint(A, B);
    case tdUp:
        return QPoint(A, E - B);
    case tdRight:
        return QPoint(B, A);
    case tdLeft:
        return QPoint(E - B, A);
    }
    return QPoint(A, B);
}

} // namespace

// ---- bar ----------------------------------------------------------------------------------

TPullTabBar::TPullTabBar(QWidget* Parent) : QWidget(Parent)
{
    resize(75, 1);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TPullTabBar::SetColor(const QColor& Value)
{
    if (Value == FColor)
        return;
    FColor = Value;
    update();
}

void TPullTabBar::SetBounds(int ALeft, int ATop, int AWidth, int AHeight)
{
    const TAlign A = GetAlign(this);
    if (A == TAlign::alTop || A == TAlign::alBottom)
        AHeight = 1;
    else if (A == TAlign::alLeft || A == TAlign::alRight)
        AWidth = 1;
    // On a visible bar setGeometry sends move and resize events at once. The flag silences both
    // handlers, so the callback runs a single time, with the final geometry.
    FInSetBounds = true;
    setGeometry(ALeft, ATop, AWidth, AHeight);
    FInSetBounds = false;
    if (FOnSetBounds)
        FOnSetBounds();
}

void TPullTabBar::paintEvent(QPaintEvent*)
{
    QPainter P(this);
    P.fillRect(rect(), FColor);
}

void TPullTabBar::moveEvent(QMoveEvent* Event)
{
    QWidget::moveEvent(Event);
    if (!FInSetBounds && FOnSetBounds)
        FOnSetBounds();
}

void TPullTabBar::resizeEvent(QResizeEvent* Event)
{
    QWidget::resizeEvent(Event);
    if (FInSetBounds)
        return;
    const TAlign A = GetAlign(this);
    // A layout can hand an aligned bar another thickness, for example when the initial 75 by 1 bar
    // is first aligned left. SetBounds brings it back to 1 and reports by itself, hence the
    // return.
    if (((A == TAlign::alTop || A == TAlign::alBottom) && height() != 1)
        || ((A == TAlign::alLeft || A == TAlign::alRight) && width() != 1)) {
        SetBounds(x(), y(), width(), height());
        return;
    }
    if (FOnSetBounds)
        FOnSetBounds();
}

// ---- tab ----------------------------------------------------------------------------------

TCustomPullTab::TCustomPullTab(QWidget* Parent) : QWidget(Parent)
{
    FBar = new TPullTabBar(Parent);
    FBar->FOnSetBounds = [this] { PlaceTab(); };
    // Without a parent the bar would open as a window of its own.
    if (Parent)
        FBar->show();
    FColor = QApplication::palette().color(QPalette::Base);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
    // Both states start out off, so these calls get past the setters' test for an unchanged value
    // and really create the timer and take the colours.
    SetAnimated(true);
    SetAutoColor(true);
    PlaceTab();
}

TCustomPullTab::~TCustomPullTab()
{
    // The bar lives beside the tab in the parent; it goes with the tab.
    if (FBar) {
        // The callback captures the tab, which is being destroyed, so it is dropped before the bar
        // goes.
        FBar->FOnSetBounds = nullptr;
        delete FBar.data();
    }
}

// Uses isHidden, not isVisible, so a buddy counts as open even while the window around it is not
// on screen.
bool TCustomPullTab::Open() const { return FBuddy && !FBuddy->isHidden(); }

void TCustomPullTab::SetOpen(bool Value)
{
    if (!FBuddy)
        return;
    bool MoveFocus = false;
    // Looked up before hiding, because Qt takes the focus off a widget that gets hidden.
    // MoveFocusOn uses the parent without a test, so it is not called when there is none.
    if (!Value && parentWidget()) {
        QWidget* Focused = QApplication::focusWidget();
        MoveFocus = Focused && (Focused == FBuddy || FBuddy->isAncestorOf(Focused));
    }
    FBuddy->setVisible(Value);
    if (MoveFocus)
        MoveFocusOn();
    if (Value) {
        // The buddy reopens on the outer side of the bar so that the layout sorts it to the edge
        // first. In a parent 200 high with the bar at y 199, a buddy 29 high goes to y 200 and
        // ends at 229, beyond the bar's 200; it is then docked at 171 and the bar at 170.
        const QRect B = FBar->geometry();
        switch (GetAlign(FBar)) {
        case TAlign::alTop:
            FBuddy->move(FBuddy->x(), B.top() - FBuddy->height());
            break;
        case TAlign::alBottom:
            FBuddy->move(FBuddy->x(), B.top() + B.height());
            break;
        case TAlign::alLeft:
            FBuddy->move(B.left() - FBuddy->width(), FBuddy->y());
            break;
        case TAlign::alRight:
            FBuddy->move(B.left() + B.width(), FBuddy->y());
            break;
        default:
            break;
        }
    }
    // Needed for closing as well: the layout skips the hidden buddy and the bar drops to the edge.
    Realign(parentWidget());
    PlaceTab();
    update();
}

// The control after the tab in its parent's tab order that takes focus by tabbing.
void TCustomPullTab::MoveFocusOn()
{
    QWidget* P = parentWidget();
    QWidget* W = this;
    // The focus chain is a ring, so the walk ends on coming back to the tab; the limit of 1000
    // steps ends it in other cases.
    for (int Guard = 0; Guard < 1000; ++Guard) {
        W = FFocusNext ? W->nextInFocusChain() : W->previousInFocusChain();
        if (!W || W == this)
            break;
        if (P->isAncestorOf(W) && (W->focusPolicy() & Qt::TabFocus) && W->isEnabled()
            && W->isVisibleTo(P) && !(FBuddy && (W == FBuddy || FBuddy->isAncestorOf(W)))) {
            W->setFocus(FFocusNext ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return;
        }
    }
    if (FTabStop)
        setFocus();
}

void TCustomPullTab::SetBuddy(QWidget* Value)
{
    if (Value == FBuddy || Value == this || Value == FBar)
        return;
    FBuddy = Value;
    if (!Value) {
        SetAlign(FBar, TAlign::alNone);
        return;
    }
    // The tab must be a sibling of its buddy, since their positions are compared in one coordinate
    // system. setParent hides the tab, hence the show; the bar follows in event().
    if (parentWidget() != Value->parentWidget()) {
        setParent(Value->parentWidget());
        show();
    }
    if (FAutoColor)
        TakeAutoColor();
    const TAlign A = GetAlign(Value);
    // This already arranges the children, but with the bar's old position and thickness. The move
    // below and the second Realign settle the final order.
    SetAlign(FBar, IsEdge(A) ? A : TAlign::alNone);
    switch (GetAlign(FBar)) {
    case TAlign::alBottom:
        FDirection = tdUp;
        break;
    case TAlign::alLeft:
        FDirection = tdRight;
        break;
    case TAlign::alRight:
        FDirection = tdLeft;
        break;
    default:
        FDirection = tdDown;
        break;
    }
    if (!Value->isHidden()) {
        // The bar goes against the inner side of the buddy so that it sorts after it: for a bottom
        // buddy at y 171 that is y 170.
        const QRect B = Value->geometry();
        switch (GetAlign(FBar)) {
        case TAlign::alTop:
            FBar->move(FBar->x(), B.top() + B.height());
            break;
        case TAlign::alBottom:
            FBar->move(FBar->x(), B.top() - FBar->height());
            break;
        case TAlign::alLeft:
            FBar->move(B.left() + B.width(), FBar->y());
            break;
        case TAlign::alRight:
            FBar->move(B.left() - FBar->width(), FBar->y());
            break;
        default:
            break;
        }
    }
    Realign(parentWidget());
    // Up and down have the same size, so SetBounds may see no change and leave the mask alone. It
    // is therefore rebuilt here for the new direction.
    BuildShape();
    PlaceTab();
}

void TCustomPullTab::SetColor(const QColor& Value)
{
    if (Value != FColor) {
        FColor = Value;
        // While colours are automatic, a new face colour takes the edge along. The flag then goes
        // off, even for an equal colour, and later calls leave the edge as it is.
        if (FAutoColor) {
            FEdgeColor = DarkenedEdge(FColor);
            if (FBar)
                FBar->SetColor(FEdgeColor);
        }
        update();
    }
    FAutoColor = false;
}

void TCustomPullTab::SetEdgeColor(const QColor& Value)
{
    if (Value != FEdgeColor) {
        FEdgeColor = Value;
        if (FBar)
            FBar->SetColor(Value);
        update();
    }
    FAutoColor = false;
}

void TCustomPullTab::SetAutoColor(bool Value)
{
    if (Value == FAutoColor)
        return;
    FAutoColor = Value;
    // Colours are taken at this moment and again when a new buddy is set; a palette change in
    // between is not followed.
    if (Value)
        TakeAutoColor();
}

// The first colour of its own, walking up from the buddy (or the parent) through the controls
// that show their parent's background.
void TCustomPullTab::TakeAutoColor()
{
    QWidget* W = FBuddy ? FBuddy.data() : parentWidget();
    QColor Base = QApplication::palette().color(QPalette::Base);
    while (W) {
        // A window ends the walk even if it does not fill its background, so the fallback colour
        // stays when there is neither buddy nor parent.
        if (W->autoFillBackground() || W->isWindow()) {
            Base = W->palette().color(W->backgroundRole());
            break;
        }
        W = W->parentWidget();
    }
    FColor = Base;
    FEdgeColor = DarkenedEdge(Base);
    if (FBar)
        FBar->SetColor(FEdgeColor);
    update();
}

QColor TCustomPullTab::DarkenedEdge(const QColor& Base)
{
    // 204/255 is 0.8: 200 gives 160, and 3 gives 2.4, rounded to 2. The alpha of the base colour
    // is dropped.
    auto Ch = [](int V) { return int(std::lround(V * 204.0 / 255.0)); };
    return QColor(Ch(Base.red()), Ch(Base.green()), Ch(Base.blue()));
}

void TCustomPullTab::SetArrowColor(const QColor& Value)
{
    if (Value == FArrowColor)
        return;
    FArrowColor = Value;
    update();
}

void TCustomPullTab::SetAnimated(bool Value)
{
    if (Value == Animated())
        return;
    if (Value) {
        // Having a timer is what makes the tab animated. It is created idle and runs from
        // StartSlide on.
        FAnimator = new QTimer(this);
        FAnimator->setInterval(10);
        connect(FAnimator, &QTimer::timeout, this, &TCustomPullTab::AnimatorTimer);
    } else {
        delete FAnimator;
        FAnimator = nullptr;
    }
    FStep = 0;
}

void TCustomPullTab::SetTabWidth(int Value)
{
    if (Value == FWidth)
        return;
    // Kept as asked even when an aligned bar is shorter: 400 on a bar of 300 shows as 300 and
    // grows again with the bar.
    FWidth = Value;
    PlaceTab();
}

void TCustomPullTab::SetDirection(TTabDirection Value)
{
    if (Value == FDirection)
        return;
    FDirection = Value;
    PlaceTab();
    BuildShape();
}

void TCustomPullTab::SetTabStop(bool Value)
{
    FTabStop = Value;
    setFocusPolicy(Value ? Qt::StrongFocus : Qt::NoFocus);
}

// ---- placement ----------------------------------------------------------------------------

QSize TCustomPullTab::TabSize() const
{
    const int Ext = FSize + FlatExtent;
    return IsVertical(FDirection) ? QSize(FWidth, Ext) : QSize(Ext, FWidth);
}

bool TCustomPullTab::BarAligned() const { return FBar && IsEdge(GetAlign(FBar)); }

void TCustomPullTab::PlaceTab()
{
    if (!FBar)
        return;
    const QRect B = FBar->geometry();
    const int Ext = FSize + FlatExtent;
    int L, T;
    if (IsVertical(FDirection)) {
        // Centred on the bar, for example (300 - 46) / 2 = 127; on a bar shorter than the tab it
        // starts at the bar's left end.
        L = B.left() + std::max(0, (B.width() - FWidth) / 2);
        T = FDirection == tdUp ? B.top() - Ext : B.top();
    } else {
        T = B.top() + std::max(0, (B.height() - FWidth) / 2);
        L = FDirection == tdLeft ? B.left() - Ext : B.left();
    }
    SetBounds(L, T, 0, 0);
}

void TCustomPullTab::SetBounds(int ALeft, int ATop, int, int)
{
    // Moving the bar below calls back through PlaceTab into this method, and that inner call must
    // not place anything.
    if (FPlacing)
        return;
    FPlacing = true;
    QSize S = TabSize();
    const QRect B = FBar->geometry();
    const TAlign A = GetAlign(FBar);
    if (BarAligned()) {
        if (A == TAlign::alTop || A == TAlign::alBottom) {
            S.setWidth(std::min(S.width(), B.width()));
            ALeft = B.left() + std::max(0, (B.width() - S.width()) / 2);
            // The tab covers the bar: with the bar at y 170 and a depth of 6 it starts at 165, so
            // its last row is 170. This replaces the 164 that PlaceTab works out for a tab
            // pointing up.
            if (A == TAlign::alBottom)
                ATop = B.top() + B.height() - S.height();
        } else {
            S.setHeight(std::min(S.height(), B.height()));
            ATop = B.top() + std::max(0, (B.height() - S.height()) / 2);
            if (A == TAlign::alRight)
                ALeft = B.left() + B.width() - S.width();
        }
    } else {
        // A free bar follows the tab: centred along it, on the tab's base side.
        int BL = B.left(), BT = B.top();
        // After PlaceTab this gives a longer bar its own position back: a bar 75 wide at x 0 puts
        // the tab at 14, and 14 + (46 - 75) / 2 is 0 again. The bar moves when a caller passes a
        // position of its own.
        if (IsVertical(FDirection)) {
            BL = ALeft + (S.width() - B.width()) / 2;
            BT = FDirection == tdDown ? ATop : ATop + S.height();
        } else {
            BT = ATop + (S.height() - B.height()) / 2;
            BL = FDirection == tdRight ? ALeft : ALeft + S.width();
        }
        if (BL != B.left() || BT != B.top())
            FBar->move(BL, BT);
    }
    const bool SizeChanged = S != size();
    setGeometry(ALeft, ATop, S.width(), S.height());
    if (SizeChanged && parentWidget())
        BuildShape();
    // The tab overlaps the bar and may overlap other siblings, so it has to lie on top of them.
    raise();
    FPlacing = false;
}

void TCustomPullTab::BuildShape()
{
    // The mask limits both painting and mouse input to the shape.
    setMask(TabRegion(FDirection, width(), height()));
}

QRegion TCustomPullTab::TabRegion(TTabDirection D, int W, int H)
{
    const int L = IsVertical(D) ? W : H; // along the bar
    const int E = IsVertical(D) ? H : W; // away from the bar
    const int C = FlatExtent;
    if (L <= 0 || E <= 0)
        return QRegion();
    // Body reaches from the bar to the chamfer and End is the trapezoid beyond. For 46 by 18
    // pointing down, Body covers rows 0 to 11 and End rows 12 to 17. At rest the depth is 6, Body
    // falls outside the widget and End alone is left. The intersection at the end cuts off Body's
    // spare row or column.
    QRect Body;
    switch (D) {
    case tdDown:
        Body = QRect(0, -1, W, H - C + 1);
        break;
    case tdUp:
        Body = QRect(0, C, W, H - C + 1);
        break;
    case tdRight:
        Body = QRect(-1, 0, W - C + 1, H);
        break;
    case tdLeft:
        Body = QRect(C, 0, W - C + 1, H);
        break;
    }
    QPolygon End;
    End << Turn(D, L, E, 0, E - C) << Turn(D, L, E, C, E) << Turn(D, L, E, L - C, E)
        << Turn(D, L, E, L, E - C);
    return (QRegion(Body) | QRegion(End)) & QRegion(0, 0, W, H);
}

QPolygon TCustomPullTab::TabOutline(TTabDirection D, int W, int H)
{
    // One less than in TabRegion, because a pen line lands on its coordinate while a region stops
    // before it. At rest E is 5 and E - C would be -1; the limit of 0 lets the slanted sides start
    // right at the bar.
    const int L = (IsVertical(D) ? W : H) - 1;
    const int E = (IsVertical(D) ? H : W) - 1;
    const int C = FlatExtent;
    QPolygon P;
    P << Turn(D, L, E, 0, 0) << Turn(D, L, E, L, 0) << Turn(D, L, E, L, std::max(0, E - C))
      << Turn(D, L, E, std::max(0, L - C), E) << Turn(D, L, E, std::min(L, C), E)
      << Turn(D, L, E, 0, std::max(0, E - C));
    return P;
}

QPoint TCustomPullTab::ArrowAnchor(TTabDirection D, int W, int H)
{
    // The arrow is 7 pixels along the bar and 4 deep. With W = 46 it starts at (46 - 3) / 2 - 2 =
    // 19. Its depth is measured from the outer end, so it travels with the slide.
    switch (D) {
    case tdUp:
        return QPoint((W - 3) / 2 - 2, 1);
    case tdDown:
        return QPoint((W - 3) / 2 - 2, H - 5);
    case tdRight:
        return QPoint(W - 5, (H - 3) / 2 - 2);
    case tdLeft:
        return QPoint(1, (H - 3) / 2 - 2);
    }
    return QPoint();
}

// ---- slide --------------------------------------------------------------------------------

void TCustomPullTab::StartSlide(int Step)
{
    // Turning back halfway changes just the sign of the step, and FSize goes on from where it is.
    // Without a timer the tab jumps to 12 or 0.
    if (FAnimator) {
        FStep = Step;
        FAnimator->start();
    } else {
        FSize = Step > 0 ? MaxSlide : 0;
        PlaceTab();
    }
}

void TCustomPullTab::ShowExtended()
{
    // Mouse and focus can hold the tab out together: the first reason starts the slide out, and
    // the end of the last one starts the slide back.
    if (FShowLevel == 0)
        StartSlide(+1);
    ++FShowLevel;
}

void TCustomPullTab::HideExtended()
{
    // A leave without a matching enter is ignored. A negative count would keep the next enter from
    // starting a slide.
    if (FShowLevel <= 0)
        return;
    if (--FShowLevel == 0)
        StartSlide(-1);
}

void TCustomPullTab::AnimatorTimer()
{
    // A step that would leave the range 0 to 12 ends the slide, so twelve ticks move the tab and
    // the thirteenth stops the timer.
    if (FStep != 0 && FSize + FStep >= 0 && FSize + FStep <= MaxSlide) {
        FSize += FStep;
        PlaceTab();
        update();
    } else {
        if (FAnimator)
            FAnimator->stop();
        FStep = 0;
    }
}

// ---- input and painting -------------------------------------------------------------------

void TCustomPullTab::Click()
{
    // Toggled first, so a handler sees the new state. Without a buddy nothing toggles, but the
    // handler still runs.
    SetOpen(!Open());
    if (OnClick)
        OnClick(this);
}

bool TCustomPullTab::event(QEvent* Event)
{
    // The new parent is already set when this event arrives. The bar moves along to remain a
    // sibling, and is shown again because setParent hides it.
    if (Event->type() == QEvent::ParentChange && FBar) {
        FBar->setParent(parentWidget());
        if (parentWidget())
            FBar->show();
        PlaceTab();
    }
    return QWidget::event(Event);
}

void TCustomPullTab::enterEvent(QEnterEvent* Event)
{
    QWidget::enterEvent(Event);
    ShowExtended();
}

void TCustomPullTab::leaveEvent(QEvent* Event)
{
    QWidget::leaveEvent(Event);
    HideExtended();
}

void TCustomPullTab::focusInEvent(QFocusEvent* Event)
{
    QWidget::focusInEvent(Event);
    ShowExtended();
    update();
}

void TCustomPullTab::focusOutEvent(QFocusEvent* Event)
{
    QWidget::focusOutEvent(Event);
    HideExtended();
    update();
}

void TCustomPullTab::keyPressEvent(QKeyEvent* Event)
{
    if (Event->key() == Qt::Key_Return || Event->key() == Qt::Key_Enter
        || Event->key() == Qt::Key_Space) {
        Click();
        Event->accept();
        return;
    }
    QWidget::keyPressEvent(Event);
}

void TCustomPullTab::mousePressEvent(QMouseEvent* Event)
{
    FPressed = Event->button() == Qt::LeftButton;
    QWidget::mousePressEvent(Event);
}

void TCustomPullTab::mouseReleaseEvent(QMouseEvent* Event)
{
    // A click needs the left button to go down on the tab and come up inside its rectangle;
    // letting go outside cancels it.
    const bool Clicked = FPressed && Event->button() == Qt::LeftButton
                         && rect().contains(Event->position().toPoint());
    FPressed = false;
    QWidget::mouseReleaseEvent(Event);
    if (Clicked)
        Click();
}

void TCustomPullTab::resizeEvent(QResizeEvent* Event)
{
    QWidget::resizeEvent(Event);
    // Undoes a resize from outside. FPlacing marks the tab's own resizing, which may differ from
    // TabSize on a short bar.
    if (!FPlacing && size() != TabSize())
        PlaceTab();
}

void TCustomPullTab::paintEvent(QPaintEvent*)
{
    QPainter P(this);
    const QPalette& Pal = palette();
    const int W = width();
    const int H = height();
    const bool Focused = hasFocus();
    if (Focused) {
        // Runs from the highlight colour at the outer end to the face colour at the bar.
        QLinearGradient G;
        switch (FDirection) {
        case tdUp:
            G = QLinearGradient(0, 0, 0, H);
            break;
        case tdDown:
            G = QLinearGradient(0, H, 0, 0);
            break;
        case tdLeft:
            G = QLinearGradient(0, 0, W, 0);
            break;
        case tdRight:
            G = QLinearGradient(W, 0, 0, 0);
            break;
        }
        G.setColorAt(0, Pal.color(QPalette::Highlight));
        G.setColorAt(1, FColor);
        P.fillRect(rect(), G);
    } else {
        P.fillRect(rect(), FColor);
    }
    P.setPen(FEdgeColor);
    P.drawPolygon(TabOutline(FDirection, W, H));

    QColor Arrow = Focused ? Pal.color(QPalette::HighlightedText)
                   : isEnabled() ? FArrowColor
                                 : Pal.color(QPalette::Disabled, QPalette::Text);
    P.setPen(Arrow);
    const QPoint A = ArrowAnchor(FDirection, W, H);
    // Points the way the tab sticks out while the buddy is closed, back while it is open.
    TTabDirection Way = FDirection;
    // The enum goes round clockwise, so two steps on is the opposite: tdUp, 0, becomes 2, tdDown,
    // and tdLeft, 3, becomes 1, tdRight. Reordering the enum would break this.
    if (Open())
        Way = TTabDirection((int(FDirection) + 2) % 4);
    // Four lines form a triangle: 7, 5, 3 and 1 pixels long when it points down, 1, 3, 5 and 7
    // when it points up.
    for (int I = 0; I <= 3; ++I) {
        switch (Way) {
        case tdDown:
            P.drawLine(A.x() + I, A.y() + I, A.x() + 6 - I, A.y() + I);
            break;
        case tdUp:
            P.drawLine(A.x() + 3 - I, A.y() + I, A.x() + 3 + I, A.y() + I);
            break;
        case tdRight:
            P.drawLine(A.x() + I, A.y() + I, A.x() + I, A.y() + 6 - I);
            break;
        case tdLeft:
            P.drawLine(A.x() + I, A.y() + 3 - I, A.x() + I, A.y() + 3 + I);
            break;
        }
    }
    // The frame is larger than the arrow and too deep for the 6 pixels of a resting tab, so it
    // waits for the full slide.
    if (Focused && FSize == MaxSlide) {
        const QSize F = IsVertical(FDirection) ? QSize(11, 9) : QSize(9, 11);
        QRect R(QPoint(A.x() - 2, A.y() - 2), F);
        QStyleOptionFocusRect O;
        O.initFrom(this);
        O.rect = R;
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &O, &P, this);
    }
}
