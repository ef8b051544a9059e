/*
 * Builds a date field with an optional check box in front of it, and a frame that sets this field
 * beside a time field and treats both as one moment. The frame splits a value into day and time of
 * day when it is set, and adds the two again when it is read. It follows the application's focus
 * changes, so that moving between its own fields does not count as leaving it.
 */
#include "agent/gui/DateTimeFrameU.h"

#include "QxCommon/SysUtilsU.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QTimeEdit>

#include <cmath>

TDatePicker::TDatePicker(QWidget* Parent)
    : QWidget(Parent)
    , FCheck(new QCheckBox(this))
    , FEdit(new QDateEdit(this))
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(FCheck);
    layout->addWidget(FEdit, 1);
    FEdit->setDisplayFormat(QStringLiteral("yyyyMMdd"));
    FEdit->setCalendarPopup(true);
    // Checked and hidden before the signal is connected, so building the widget emits no
    // CheckedChanged.
    FCheck->setChecked(true);
    FCheck->hide();
    setFocusProxy(FEdit);
    connect(FCheck, &QCheckBox::toggled, this, [this](bool On) {
        UpdateEnabling();
        Q_EMIT CheckedChanged(On);
    });
    connect(FEdit, &QDateEdit::dateChanged, this, &TDatePicker::DateChanged);
}

// Asks isHidden() because isVisible() is also false while the parent window is not shown yet, and
// Checked() would then ignore an unchecked box.
bool TDatePicker::ShowCheckbox() const { return !FCheck->isHidden(); }

void TDatePicker::SetShowCheckbox(bool Value)
{
    FCheck->setVisible(Value);
    // Hiding an unchecked box makes Checked() true again, so the date field has to be enabled here
    // as well as on a toggle.
    UpdateEnabling();
}

bool TDatePicker::Checked() const { return !ShowCheckbox() || FCheck->isChecked(); }

void TDatePicker::SetChecked(bool Value) { FCheck->setChecked(Value); }

QDate TDatePicker::Date() const { return FEdit->date(); }

void TDatePicker::SetDate(const QDate& Value) { FEdit->setDate(Value); }

void TDatePicker::UpdateEnabling() { FEdit->setEnabled(Checked()); }

TDateTimeFrame::TDateTimeFrame(QWidget* Parent)
    : QWidget(Parent)
    , dtpDate(new TDatePicker(this))
    , dtpTime(new QTimeEdit(this))
{
    resize(165, 21);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(dtpDate, 103);
    layout->addWidget(dtpTime, 62);
    dtpTime->setDisplayFormat(QStringLiteral("HH:mm"));
    connect(qApp, &QApplication::focusChanged, this, &TDateTimeFrame::FocusChanged);
}

TDateTime TDateTimeFrame::DateTime() const
{
    const QTime t = dtpTime->time();
    // A time of 18:00 adds 0.75 to the whole days of the date.
    return QDateToDateTime(dtpDate->Date())
           + EncodeTime(t.hour(), t.minute(), t.second(), t.msec());
}

void TDateTimeFrame::SetDateTime(TDateTime Value)
{
    dtpDate->SetDate(DateTimeToQDate(DateOf(Value)));
    Word h, m, s, ms;
    DecodeTime(TimeOf(Value), h, m, s, ms);
    dtpTime->setTime(QTime(h, m, s, ms));
}

TDateTime TDateTimeFrame::MinDate() const { return QDateToDateTime(dtpDate->Edit()->minimumDate()); }

void TDateTimeFrame::SetMinDate(TDateTime Value)
{
    // Only the day counts: a minimum with a time of 14:00 still allows that whole day.
    dtpDate->Edit()->setMinimumDate(DateTimeToQDate(DateOf(Value)));
}

void TDateTimeFrame::FocusChanged(QWidget* Old, QWidget* Now)
{
    // Qt passes null when focus comes from or goes to another application; that counts as outside
    // the frame.
    const bool wasIn = Old && isAncestorOf(Old);
    const bool isIn = Now && isAncestorOf(Now);
    if (!wasIn && isIn)
        Q_EMIT Enter();
    else if (wasIn && !isIn)
        Q_EMIT Exit();
}
