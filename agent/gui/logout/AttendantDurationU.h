#pragma once
// The arithmetic of an activity's end: duration units, the stop time a duration gives from the
// database's time, reading and writing the stop-time text, and the request that sets an
// activity. The duration frame shows what these compute.

#include "agent/model/AttendantTimeU.h"

#include "QxCommon/SystemU.h"
#include "QxCommon/SysUtilsU.h"

#include <QString>

#include <memory>

class MSetAttendantMessage;

// The end of a duration of Value units from DbNow. Days end on the day Value days on at the time
// of day EndTimeConfig gives (read as a time in Settings, 07:00 when empty or no time); hours and
// minutes add up; any other unit gives one hour.
TDateTime DurationStopTime(TTimeUnit Unit, int Value, TDateTime DbNow, const QString& EndTimeConfig,
                           const TFormatSettings& Settings);

// The duration field's step: 5 for minutes from 5 on, else 1.
int DurationIncrement(TTimeUnit Unit, int Value);
// The duration text as a number when the unit changes: 1 when it is none.
int DurationChangeValue(const QString& SpinText);

// A stop time written as "yyyy-mm-dd hh:nn:ss": the empty text, an unreadable one (Invalid set)
// and one before DbNow give DbNow.
struct TStopTimeRead {
    TDateTime Value = 0;
    bool Invalid = false;
};
TStopTimeRead ReadStopTime(const QString& Text, TDateTime DbNow);

enum TDurationChoice { dcUnlimited, dcDuration, dcStopTime };

// The request that sets activity TypeId: open-ended (no duration, empty stop time), for a
// duration (value and unit identifier) or until StopTime.
std::unique_ptr<MSetAttendantMessage> AttendantMessageRequest(int TypeId, const QString& Comment,
                                                              TDurationChoice Choice, int DurationValue,
                                                              TTimeUnit Unit, const QString& StopTime);
