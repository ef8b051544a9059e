/*
 * Joins a date picker and a time edit into one day-count value and reports focus for the pair as a
 * whole. Setting splits the value into day and time of day, and reading adds the two again. Focus
 * is followed through the application's own signal from construction until the destructor
 * disconnects it.
 */
#include "gui/dialogs/DateTimeFrameU.h"

#include "QxCommon/SysUtilsU.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QTimeEdit>

#include <cmath>

TDateTimeFrame::TDateTimeFrame(QWidget* Parent)
    : QWidget(Parent)
    , dtpDate(new TDateTimePicker(this))
    , dtpTime(new QTimeEdit(this))
{
    resize(165, 21);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The stretch factors 103 and 62 add up to the initial width of 165 and keep that proportion
    // when the frame is resized.
    layout->addWidget(dtpDate, 103);
    layout->addWidget(dtpTime, 62);
    dtpDate->SetKind(dtkDate);
    dtpDate->SetFormat(QStringLiteral("yyyyMMdd"));
    dtpDate->setCalendarPopup(true);
    dtpTime->setDisplayFormat(QStringLiteral("HH:mm"));
    connect(qApp, &QApplication::focusChanged, this, &TDateTimeFrame::FocusChanged);
}

TDateTimeFrame::~TDateTimeFrame()
{
    // The pickers going away move the focus: the frame may not answer that any more.
    disconnect(qApp, nullptr, this, nullptr);
}

TDateTime TDateTimeFrame::DateTime() const
{
    const QTime t = dtpTime->time();
    return QDateToDateTime(dtpDate->date())
           + EncodeTime(t.hour(), t.minute(), t.second(), t.msec());
}

void TDateTimeFrame::SetDateTime(TDateTime Value)
{
    dtpDate->SetDateTime(DateOf(Value));
    Word h, m, s, ms;
    DecodeTime(TimeOf(Value), h, m, s, ms);
    dtpTime->setTime(QTime(h, m, s, ms));
}

TDateTime TDateTimeFrame::MinDate() const { return QDateToDateTime(dtpDate->minimumDate()); }

void TDateTimeFrame::SetMinDate(TDateTime Value) { dtpDate->SetMinDate(DateOf(Value)); }

void TDateTimeFrame::FocusChanged(QWidget* Old, QWidget* Now)
{
    // Going from one picker to the other makes both flags true, so neither signal is sent. A null
    // Old or Now counts as outside.
    const bool wasIn = Old && isAncestorOf(Old);
    const bool isIn = Now && isAncestorOf(Now);
    if (!wasIn && isIn)
        Q_EMIT Enter();
    else if (wasIn && !isIn)
        Q_EMIT Exit();
}
