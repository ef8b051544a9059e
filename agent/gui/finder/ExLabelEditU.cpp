/*
 * Builds a compound widget: a small caption with an arrow button beside it, above a line edit that
 * can show a lock picture. A click on the arrow runs DropDown, which calls the OnDropDown callback
 * and then opens the menu, if either is set. The child widgets are owned through Qt's parent
 * chain.
 */
#include "agent/gui/finder/ExLabelEditU.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QToolButton>
#include <QVBoxLayout>

namespace
{

QPixmap LockPixmap()
{
    QPixmap pm(9, 9);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setPen(QColor(80, 80, 80));
    // Qt counts arc angles in sixteenths of a degree, so this is the upper half circle.
    p.drawArc(QRect(2, 0, 4, 6), 0, 180 * 16);
    p.fillRect(QRect(1, 4, 7, 5), QColor(200, 160, 0));
    return pm;
}

} // namespace

TExLabelEdit::TExLabelEdit(QWidget* Parent) : QWidget(Parent)
{
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    auto* top = new QHBoxLayout;
    top->setContentsMargins(0, 0, 0, 0);
    top->setSpacing(0);
    EditLabel = new QLabel(this);
    QFont f(QStringLiteral("Small Fonts"));
    f.setPointSize(7);
    EditLabel->setFont(f);
    DropButton = new QToolButton(this);
    DropButton->setAutoRaise(true);
    DropButton->setArrowType(Qt::DownArrow);
    // Measured after the font is set, so the square button follows the small caption's height.
    const int side = EditLabel->sizeHint().height();
    DropButton->setFixedSize(side, side);
    top->addWidget(EditLabel);
    top->addWidget(DropButton);
    top->addStretch(1);
    v->addLayout(top);
    Edit = new QLineEdit(this);
    v->addWidget(Edit);
    // A child of the edit outside any layout, so SetLocked has to place it.
    LockImage = new QLabel(Edit);
    LockImage->setPixmap(LockPixmap());
    LockImage->setAlignment(Qt::AlignCenter);
    LockImage->hide();
    connect(DropButton, &QToolButton::clicked, this, [this] { DropDown(); });
}

QString TExLabelEdit::Caption() const
{
    return EditLabel->text();
}

void TExLabelEdit::SetCaption(const QString& Value)
{
    if (Value != EditLabel->text())
        EditLabel->setText(Value);
}

QString TExLabelEdit::DropHint() const
{
    return DropButton->toolTip();
}

void TExLabelEdit::SetDropHint(const QString& Value)
{
    DropButton->setToolTip(Value);
}

QMenu* TExLabelEdit::DropMenu() const
{
    return FDropMenu;
}

void TExLabelEdit::SetDropMenu(QMenu* Value)
{
    FDropMenu = Value;
}

void TExLabelEdit::SetLocked(bool Value)
{
    FLocked = Value;
    // Uses the edit's size at the time of the call; 9 is the pixmap's width. Locking changes only
    // the flag and picture here, not whether the edit accepts input.
    LockImage->setGeometry(Edit->width() - 9, 0, 9, Edit->height());
    LockImage->setVisible(Value);
}

QString TExLabelEdit::Text() const
{
    return Edit->text();
}

void TExLabelEdit::SetText(const QString& Value)
{
    Edit->setText(Value);
}

void TExLabelEdit::DropDown()
{
    // Runs before the menu test, so the callback can still fill the menu or set one through
    // SetDropMenu.
    if (OnDropDown)
        OnDropDown(this);
    if (FDropMenu)
        FDropMenu->popup(EditLabel->mapToGlobal(EditLabel->rect().bottomLeft()));
}
