/*
 * Shows part of a wider child by moving it to a negative x inside the strip. A new position, a
 * resize of the strip and a resize of the child all end in UpdateScroll, which limits the
 * position, places the child and decides which arrows show.
 */
#include "gui/panels/PageScrollerU.h"

#include <QEvent>
#include <QResizeEvent>
#include <QToolButton>

#include <algorithm>

TPageScroller::TPageScroller(QWidget* Parent)
    : QWidget(Parent), FLeft(new QToolButton(this)), FRight(new QToolButton(this))
{
    for (QToolButton* B : {FLeft, FRight}) {
        B->setArrowType(B == FLeft ? Qt::LeftArrow : Qt::RightArrow);
        B->setAutoRepeat(true);
        B->setAutoRaise(true);
        B->setFocusPolicy(Qt::NoFocus);
        B->hide();
    }
    FLeft->setObjectName(QStringLiteral("LeftButton"));
    FRight->setObjectName(QStringLiteral("RightButton"));
    // A click moves by twice the button size, 24 pixels at the default 12; SetPosition cuts off
    // what goes past either end.
    connect(FLeft, &QToolButton::clicked, this, [this] { SetPosition(FPosition - 2 * FButtonSize); });
    connect(FRight, &QToolButton::clicked, this, [this] { SetPosition(FPosition + 2 * FButtonSize); });
}

// Scrolling starts again at 0. The previous control only loses the event filter: it stays a child,
// where it was.
void TPageScroller::SetControl(QWidget* Value)
{
    if (FControl)
        FControl->removeEventFilter(this);
    FControl = Value;
    if (Value) {
        Value->setParent(this);
        Value->installEventFilter(this);
        Value->show();
    }
    FPosition = 0;
    UpdateScroll();
}

void TPageScroller::SetPosition(int Value)
{
    // A control 500 wide in a strip of 300 can scroll from 0 to 200; one that fits stays at 0.
    const int Max = FControl ? std::max(0, FControl->width() - width()) : 0;
    FPosition = std::clamp(Value, 0, Max);
    UpdateScroll();
}

void TPageScroller::UpdateScroll()
{
    if (!FControl) {
        FLeft->hide();
        FRight->hide();
        return;
    }
    // This resize comes back through eventFilter into UpdateScroll; the heights match by then, so
    // the nesting ends.
    if (FControl->height() != height())
        FControl->resize(FControl->width(), height());
    const int Max = std::max(0, FControl->width() - width());
    FPosition = std::clamp(FPosition, 0, Max);
    FControl->move(-FPosition, 0);
    FLeft->setGeometry(0, 0, FButtonSize, height());
    FRight->setGeometry(width() - FButtonSize, 0, FButtonSize, height());
    FLeft->setVisible(FPosition > 0);
    FRight->setVisible(FPosition < Max);
    // The arrows lie over the control's ends and must stay above it.
    FLeft->raise();
    FRight->raise();
}

void TPageScroller::resizeEvent(QResizeEvent* Event)
{
    QWidget::resizeEvent(Event);
    if (OnResize)
        OnResize(this);
    UpdateScroll();
}

bool TPageScroller::eventFilter(QObject* Watched, QEvent* Event)
{
    if (Watched == FControl && Event->type() == QEvent::Resize)
        UpdateScroll();
    return QWidget::eventFilter(Watched, Event);
}
