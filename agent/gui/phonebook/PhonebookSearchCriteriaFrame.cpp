/*
 * Turns one search attribute into a small collapsible form and its state into filter text. The
 * tick box alone decides between closed and open: Relayout reads it, shows or hides the rest and
 * fixes the frame's height to match. A closed criterion keeps its value and choice in the hidden
 * widgets, so GetSearchString hands the tick state on with them and lets the rules decide what
 * counts.
 */
#include "agent/gui/phonebook/PhonebookSearchCriteriaFrame.h"

#include "agent/gui/phonebook/PhonebookAdminRulesU.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QRadioButton>

namespace {

constexpr int Margin = 4;

} // namespace

TPhonebookSearchCriteriaFrm::TPhonebookSearchCriteriaFrm(QWidget* Parent) : QFrame(Parent)
{
    chCriteria = new QCheckBox(this);
    chCriteria->setObjectName(QStringLiteral("chCriteria"));
    rbBeginsWith = new QRadioButton(QStringLiteral("Begins with"), this);
    rbBeginsWith->setObjectName(QStringLiteral("rbBeginsWith"));
    rbContains = new QRadioButton(QStringLiteral("Contains"), this);
    rbContains->setObjectName(QStringLiteral("rbContains"));
    edtValue = new QLineEdit(this);
    edtValue->setObjectName(QStringLiteral("edtValue"));
    // Radio buttons exclude each other within one parent, so each criterion's pair is independent
    // of the others.
    rbBeginsWith->setChecked(true);
    // "clicked" comes from the user or click(), not from setChecked(): code that ticks the box
    // directly gets no new layout and no OnToggle.
    connect(chCriteria, &QCheckBox::clicked, this, [this] { chCriteriaClick(); });
    Relayout();
}

QString TPhonebookSearchCriteriaFrm::GuiName() const { return chCriteria->text(); }

void TPhonebookSearchCriteriaFrm::SetGuiName(const QString& Value)
{
    chCriteria->setText(Value);
    edtValue->setAccessibleName(Value);
    Relayout();
}

void TPhonebookSearchCriteriaFrm::Relayout()
{
    const int rowH = std::max(chCriteria->sizeHint().height(), rbBeginsWith->sizeHint().height());
    chCriteria->setGeometry(Margin, Margin, std::max(chCriteria->sizeHint().width(), 120), rowH);
    // QRect::bottom() is y + height - 1, hence the + 1. With a row height of 20 the box covers 4
    // to 23 and the radio buttons start at 23 + 1 + 4 = 28.
    const int radiosTop = chCriteria->geometry().bottom() + 1 + Margin;
    rbBeginsWith->setGeometry(Margin * 4, radiosTop, rbBeginsWith->sizeHint().width(), rowH);
    rbContains->setGeometry(rbBeginsWith->geometry().right() + 1 + Margin * 2, radiosTop,
                            rbContains->sizeHint().width(), rowH);
    const int editTop = radiosTop + rowH + Margin;
    edtValue->setGeometry(Margin * 4, editTop, 150, edtValue->sizeHint().height());
    const bool open = chCriteria->isChecked();
    rbBeginsWith->setVisible(open);
    rbContains->setVisible(open);
    edtValue->setVisible(open);
    // Closed: twice the tick box's top plus its height; open: down to the value plus that top.
    const int h = open ? edtValue->geometry().bottom() + 1 + chCriteria->y() : 2 * chCriteria->y() + chCriteria->height();
    // Equal minimum and maximum keep a surrounding layout from stretching the frame.
    setMinimumHeight(h);
    setMaximumHeight(h);
}

// The layout comes first because a hidden radio button cannot take the focus, and so that OnToggle
// meets the new height.
void TPhonebookSearchCriteriaFrm::chCriteriaClick()
{
    Relayout();
    if (chCriteria->isChecked())
        rbBeginsWith->setFocus();
    if (OnToggle)
        OnToggle(this);
}

QString TPhonebookSearchCriteriaFrm::GetSearchString() const
{
    return PhonebookAdminRules::CriterionFilter(chCriteria->isChecked(), FCriteriaDBName, rbBeginsWith->isChecked(),
                                                edtValue->text());
}
