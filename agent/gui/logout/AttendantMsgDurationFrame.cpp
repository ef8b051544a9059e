/*
 * Lets the agent pick how long an activity lasts and turns that pick into a request. Initialize
 * has to run first, since it fills the unit list and stores the database's time that later
 * calculations start from. Checking a radio button enables the matching controls; choosing a
 * duration also runs DurationChange, which works out the end and shows it in the pickers. Request
 * reads the controls back according to the checked button. The pickers thus serve two purposes:
 * they display the computed end of a duration and take the input for a stop time.
 */
#include "agent/gui/logout/AttendantMsgDurationFrame.h"

#include "agent/gui/logout/AttendantMsgHostU.h"
#include "agent/link/EngineMessagesU.h"
#include "gui/dialogs/DateTimePickerU.h"
#include "agent/model/AttendantMessageU.h"

#include "QxCommon/LogU.h"
#include "QxCommon/QxDateTimeU.h"
#include "QxCommon/SysUtilsU.h"

#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>

#include <cmath>

namespace {

const QString Module = QStringLiteral("TAttendantMsgDurationFrm");

} // namespace

TAttendantMsgDurationFrm::TAttendantMsgDurationFrm(QWidget* Parent)
    : QFrame(Parent),
      rbUnlimited(new QRadioButton(this)),
      rbDuration(new QRadioButton(this)),
      rbStopTime(new QRadioButton(this)),
      seDuration(new QSpinBox(this)),
      cbDurationType(new QComboBox(this)),
      dtpStopDate(new TDateTimePicker(this)),
      dtpTime(new TDateTimePicker(this))
{
    setObjectName(QStringLiteral("attMsgDurationFrm"));
    rbUnlimited->setObjectName(QStringLiteral("rbUnlimited"));
    rbDuration->setObjectName(QStringLiteral("rbDuration"));
    rbStopTime->setObjectName(QStringLiteral("rbStopTime"));
    seDuration->setObjectName(QStringLiteral("seDuration"));
    cbDurationType->setObjectName(QStringLiteral("cbDurationType"));
    dtpStopDate->setObjectName(QStringLiteral("dtpStopDate"));
    dtpTime->setObjectName(QStringLiteral("dtpTime"));
    seDuration->setRange(1, 9999);
    dtpStopDate->SetKind(dtkDate);
    dtpTime->SetKind(dtkTime);
    dtpTime->SetFormat(QStringLiteral("HH:mm"));

    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->addWidget(rbUnlimited, 0, 0, 1, 3);
    grid->addWidget(rbDuration, 1, 0);
    grid->addWidget(seDuration, 1, 1);
    grid->addWidget(cbDurationType, 1, 2);
    grid->addWidget(rbStopTime, 2, 0);
    grid->addWidget(dtpStopDate, 2, 1);
    grid->addWidget(dtpTime, 2, 2);

    // The three buttons share a parent, so Qt makes them exclusive, and checking one also sends
    // toggled(false) from the one it replaces. Each handler ignores that signal, leaving the newly
    // checked button alone to set the enabled states.
    connect(rbUnlimited, &QRadioButton::toggled, this, [this](bool On) {
        if (!On)
            return;
        EnableDuration(false);
        EnableStopTime(false);
    });
    connect(rbDuration, &QRadioButton::toggled, this, [this](bool On) {
        if (!On)
            return;
        EnableDuration(true);
        // The pickers stay enabled although they only show a result here: a disabled widget gets
        // no focus, and eventFilter needs that focus to switch to the stop time.
        EnableStopTime(true);
        DurationChange();
    });
    connect(rbStopTime, &QRadioButton::toggled, this, [this](bool On) {
        if (!On)
            return;
        EnableDuration(false);
        EnableStopTime(true);
    });
    connect(cbDurationType, &QComboBox::activated, this, [this] { DurationChange(); });
    cbDurationType->installEventFilter(this);
    dtpStopDate->installEventFilter(this);
    dtpTime->installEventFilter(this);
}

void TAttendantMsgDurationFrm::Initialize()
{
    rbUnlimited->setText(QStringLiteral("Indefinite"));
    rbDuration->setText(QStringLiteral("Duration"));
    rbStopTime->setText(QStringLiteral("Stop time"));
    cbDurationType->clear();
    for (TTimeUnit u : {tuMinute, tuHour, tuDay})
        cbDurationType->addItem(TimeUnitText(u), int(u));
    // Index 1 is tuHour in the order just added. Neither this call nor the filling emits
    // activated, so DurationChange does not run yet.
    cbDurationType->setCurrentIndex(1);

    IAttendantMsgHost* host = AttendantMsgHost();
    bool known = false;
    try {
        if (host) {
            FCurrentDateTime = DBDateTimeStrToDateTime(host->DateTimeGetNow());
            known = true;
        }
    } catch (const std::exception&) {
    }
    if (!known) {
        Log(TLogType::Debug, Module, QStringLiteral("Initialize"), QStringLiteral("Failed to get database time"));
        // DurationChange and SetStopTime count from this value, so a failed read must still leave
        // a usable time; the host's local clock is preferred over Now().
        FCurrentDateTime = host ? host->LocalNow() : Now();
    }
    // The time picker shows a time of day only (its range is one day), so the date picker's
    // minimum is the stop time's: nothing before today can be chosen.
    dtpStopDate->SetMinDate(std::trunc(FCurrentDateTime));
    ShowStopTime(FCurrentDateTime);
}

bool TAttendantMsgDurationFrm::UnlimitedChecked() const { return rbUnlimited->isChecked(); }
void TAttendantMsgDurationFrm::SetUnlimitedChecked(bool Value) { rbUnlimited->setChecked(Value); }
bool TAttendantMsgDurationFrm::DurationChecked() const { return rbDuration->isChecked(); }
void TAttendantMsgDurationFrm::SetDurationChecked(bool Value) { rbDuration->setChecked(Value); }
bool TAttendantMsgDurationFrm::StopTimeChecked() const { return rbStopTime->isChecked(); }
void TAttendantMsgDurationFrm::SetStopTimeChecked(bool Value) { rbStopTime->setChecked(Value); }

TDurationChoice TAttendantMsgDurationFrm::Choice() const
{
    if (rbDuration->isChecked())
        return dcDuration;
    return rbStopTime->isChecked() ? dcStopTime : dcUnlimited;
}

TTimeUnit TAttendantMsgDurationFrm::TimeUnit() const
{
    const int i = cbDurationType->currentIndex();
    return i < 0 ? tuUnknown : TTimeUnit(cbDurationType->itemData(i).toInt());
}

void TAttendantMsgDurationFrm::SetTimeUnit(TTimeUnit Value)
{
    // findData gives -1 for a unit that is not in the list, which clears the selection; TimeUnit
    // then reports tuUnknown and DurationChange counts in hours.
    cbDurationType->setCurrentIndex(cbDurationType->findData(int(Value)));
}

QString TAttendantMsgDurationFrm::DurationType() const { return TimeUnitIdentifier(TimeUnit()); }

void TAttendantMsgDurationFrm::SetDurationType(const QString& Value)
{
    // A unit the list does not have (an activity stored with another unit) keeps the selection:
    // an empty box would send a duration without a unit.
    if (const int i = cbDurationType->findText(Value, Qt::MatchExactly); i >= 0)
        cbDurationType->setCurrentIndex(i);
}

int TAttendantMsgDurationFrm::DurationValue() const { return StrToInt(seDuration->cleanText()); }

void TAttendantMsgDurationFrm::SetDurationValue(int Value) { seDuration->setValue(Value); }

TDateTime TAttendantMsgDurationFrm::StopDateTime() const
{
    const TDateTime time = dtpTime->DateTime();
    // The date comes from one picker and the time of day from the other; the truncations remove
    // whatever the other half of each holds. 45002.0 and 45000.5 give 45002.5.
    return std::trunc(dtpStopDate->DateTime()) + (time - std::trunc(time));
}

QString TAttendantMsgDurationFrm::StopTime() const { return StopTimeText(dtpStopDate->DateTime(), dtpTime->DateTime()); }

void TAttendantMsgDurationFrm::SetStopTime(const QString& Value)
{
    const TStopTimeRead read = ReadStopTime(Value, FCurrentDateTime);
    if (read.Invalid)
        Log(TLogType::Error, Module, QStringLiteral("SetDateTimeControlsByStopTime"), QStringLiteral("Invalid DB date-time"),
            {Value});
    ShowStopTime(read.Value);
}

void TAttendantMsgDurationFrm::ShowActivity(const TAttendantMessage& Activity)
{
    // Unit and value go in before the button is checked, because checking it runs DurationChange
    // at once and that reads both. A stored duration of 0 leaves the field as it was.
    SetDurationType(Activity.PresenceDurationUnitAsText());
    if (Activity.PresenceDuration != 0)
        SetDurationValue(Activity.PresenceDuration);
    if (Activity.PresenceDurationType.trimmed() == QLatin1String("unlimited"))
        SetUnlimitedChecked(true);
    else if (DurationChecked())
        DurationChange();  // already checked: no toggle runs the handler
    else
        SetDurationChecked(true);
}

void TAttendantMsgDurationFrm::DurationChange()
{
    TTimeUnit unit = TimeUnit();
    if (unit == tuUnknown)
        unit = tuHour;
    // An emptied field counts as 1 here, so the pickers can still show an end, while DurationValue
    // raises for the same field. With hours selected and 10:00 as the database's time, they show
    // 11:00.
    const int value = DurationChangeValue(seDuration->cleanText());
    seDuration->setSingleStep(DurationIncrement(unit, value));
    IAttendantMsgHost* host = AttendantMsgHost();
    const QString endTime = host ? host->GetConfig(QStringLiteral("attendantMsgEndTime")) : QString();
    ShowStopTime(DurationStopTime(unit, value, FCurrentDateTime, endTime, FormatSettings()));
}

void TAttendantMsgDurationFrm::ShowStopTime(TDateTime Value)
{
    dtpStopDate->SetDateTime(std::trunc(Value));
    dtpTime->SetDateTime(Value);
}

void TAttendantMsgDurationFrm::EnableDuration(bool Value)
{
    seDuration->setEnabled(Value);
    cbDurationType->setEnabled(Value);
}

void TAttendantMsgDurationFrm::EnableStopTime(bool Value)
{
    dtpStopDate->setEnabled(Value);
    dtpTime->setEnabled(Value);
}

bool TAttendantMsgDurationFrm::eventFilter(QObject* Watched, QEvent* Event)
{
    if (Event->type() == QEvent::FocusIn) {
        // Focus alone makes the choice, whether it came by mouse or keyboard. Setting values from
        // the program gives no focus, so ShowStopTime can fill the pickers without moving the
        // choice away from the duration. The event is passed on to the base class, so the widget
        // still handles it.
        if (Watched == cbDurationType)
            rbDuration->setChecked(true);
        else if (Watched == dtpStopDate || Watched == dtpTime)
            rbStopTime->setChecked(true);
    }
    return QFrame::eventFilter(Watched, Event);
}

std::unique_ptr<MSetAttendantMessage> TAttendantMsgDurationFrm::Request(int PresenceTypeId, const QString& Comment) const
{
    const TDurationChoice choice = Choice();
    // The field is read only for a duration; an emptied one would otherwise raise and block an
    // open-ended or stop-time request too.
    const int value = choice == dcDuration ? DurationValue() : 0;
    const QString stopTime = choice == dcStopTime ? StopTime() : QString();
    return AttendantMessageRequest(PresenceTypeId, Comment, choice, value, TimeUnit(), stopTime);
}
