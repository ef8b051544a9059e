/*
 * Switches a tool window between its full height and a strip, by its button or by SetRolledUp. The
 * height setters resize at once only when their state is the one showing; otherwise the value
 * waits for the next switch.
 */
#include "agent/gui/chat/RollUpFormU.h"

#include <QResizeEvent>
#include <QToolButton>

TRollUpForm::TRollUpForm(QWidget* Parent) : QWidget(Parent, Qt::Tool), btnRollUp(new QToolButton(this))
{
    setMinimumHeight(44);
    btnRollUp->setObjectName(QStringLiteral("btnRollUp"));
    btnRollUp->setAutoRaise(true);
    btnRollUp->setArrowType(Qt::UpArrow);
    btnRollUp->setFixedSize(16, 16);
    btnRollUp->setToolTip(QStringLiteral("Roll up"));
    btnRollUp->setAccessibleName(QStringLiteral("Roll up"));
    connect(btnRollUp, &QToolButton::clicked, this, [this] { SetRolledUp(!FRolledUp); });
}

void TRollUpForm::SetRolledUp(bool Value)
{
    if (Value == FRolledUp)
        return;
    FRolledUp = Value;
    if (Value) {
        // Both values are taken before the constraint is lifted, since a minimum of 44 would stop
        // the window from shrinking to a strip of, say, 30.
        FFullHeight = height();
        FMinHeight = minimumHeight();
        setMinimumHeight(0);
        resize(width(), FSmallHeight);
    } else {
        // A height cap set in the meantime would cut the return to the full height.
        setMaximumHeight(QWIDGETSIZE_MAX);
        resize(width(), FFullHeight);
        setMinimumHeight(FMinHeight);
    }
    btnRollUp->setArrowType(Value ? Qt::DownArrow : Qt::UpArrow);
    btnRollUp->setToolTip(Value ? QStringLiteral("Roll down") : QStringLiteral("Roll up"));
    // A screen reader names the button by what it does now.
    btnRollUp->setAccessibleName(btnRollUp->toolTip());
    if (OnRollUp)
        OnRollUp(this);
}

void TRollUpForm::SetFullHeight(int Value)
{
    if (Value == FFullHeight)
        return;
    FFullHeight = Value;
    if (!FRolledUp)
        resize(width(), Value);
}

// With a client height of 300 in a frame of 330 the frame takes 30, so a Value of 20 becomes 30.
void TRollUpForm::SetSmallHeight(int Value)
{
    // Never below what the frame itself takes.
    const int frame = isWindow() ? frameGeometry().height() - height() : 0;
    const int v = std::max(Value, frame);
    if (v == FSmallHeight)
        return;
    FSmallHeight = v;
    if (FRolledUp)
        resize(width(), v);
}

void TRollUpForm::PlaceButton()
{
    btnRollUp->move(width() - btnRollUp->width() - 2, 2);
    btnRollUp->raise();
}

void TRollUpForm::resizeEvent(QResizeEvent* Event)
{
    QWidget::resizeEvent(Event);
    PlaceButton();
}
