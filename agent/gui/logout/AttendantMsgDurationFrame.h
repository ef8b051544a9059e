#pragma once
// The duration frame of the activity views: an open end ("Indefinite"), a duration in minutes,
// hours or days, or a stop time. Its times count from the database's time, read once when it is
// initialised. A radio button checked by the program runs its handler as a click would; the unit
// list and the pickers recompute only on the agent's own change.

#include "agent/gui/logout/AttendantDurationU.h"

#include <QFrame>

#include <memory>

class QComboBox;
class QRadioButton;
class QSpinBox;
class TAttendantMessage;
class TDateTimePicker;

class TAttendantMsgDurationFrm : public QFrame {
    Q_OBJECT
public:
    explicit TAttendantMsgDurationFrm(QWidget* Parent = nullptr);

    // Texts, units ("hours" selected), the database's time and the pickers' minimum.
    void Initialize();

    bool UnlimitedChecked() const;
    void SetUnlimitedChecked(bool Value);
    bool DurationChecked() const;
    void SetDurationChecked(bool Value);
    bool StopTimeChecked() const;
    void SetStopTimeChecked(bool Value);
    TDurationChoice Choice() const;

    TTimeUnit TimeUnit() const;
    void SetTimeUnit(TTimeUnit Value);
    // The selected unit's identifier; writing selects the unit of that display text.
    QString DurationType() const;
    void SetDurationType(const QString& Value);
    // The duration field's text as a number; raises EConvertError when it is none (emptied).
    int DurationValue() const;
    void SetDurationValue(int Value);
    // "yyyy-mm-dd hh:nn:00" of the pickers; writing takes "yyyy-mm-dd hh:nn:ss" (empty, unreadable
    // or past: the database's time).
    QString StopTime() const;
    void SetStopTime(const QString& Value);

    TDateTime CurrentDateTime() const { return FCurrentDateTime; }
    // The stop time the pickers show, whole.
    TDateTime StopDateTime() const;

    // An activity chosen in a list: its unit, its duration when it has one, and "Indefinite" for an
    // open-ended one (unit and value stay in the hidden controls), else "Duration".
    void ShowActivity(const TAttendantMessage& Activity);

    // The unit's change: unit, increment and the stop time again.
    void DurationChange();

    // The request that sets an activity with what the frame shows. The duration is read first: an
    // emptied field raises EConvertError before anything is built.
    std::unique_ptr<MSetAttendantMessage> Request(int PresenceTypeId, const QString& Comment) const;

    QRadioButton* rbUnlimited;
    QRadioButton* rbDuration;
    QRadioButton* rbStopTime;
    QSpinBox* seDuration;
    QComboBox* cbDurationType;
    TDateTimePicker* dtpStopDate;
    TDateTimePicker* dtpTime;

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    void ShowStopTime(TDateTime Value);
    void EnableDuration(bool Value);
    void EnableStopTime(bool Value);

    TDateTime FCurrentDateTime = 0;
};
