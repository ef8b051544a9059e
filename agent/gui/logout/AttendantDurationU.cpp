/*
 * Free functions without state of their own: the caller passes in the database's time, the unit
 * and the field text, and gets back plain values or a message to send. Dates are day counts, with
 * whole days before the decimal point and the time of day after it. Unusable text turns into a
 * fallback value, with a flag for an unreadable stop time.
 */
#include "agent/gui/logout/AttendantDurationU.h"

#include "agent/link/EngineMessagesU.h"
#include "QxCommon/QxDateTimeU.h"

#include <cmath>

TDateTime DurationStopTime(TTimeUnit Unit, int Value, TDateTime DbNow, const QString& EndTimeConfig,
                           const TFormatSettings& Settings)
{
    switch (Unit) {
    case tuDay: {
        TDateTime endOfDay = 0;
        if (EndTimeConfig.isEmpty() || !TryStrToTime(EndTimeConfig, endOfDay, Settings))
            endOfDay = EncodeTime(7, 0, 0, 0);
        // Both truncations matter: the first drops the current time of day, the second any date
        // part of the parsed time. With DbNow 45000.75, Value 2 and 07:00, 45002.75 becomes 45002
        // and then about 45002.29.
        return std::trunc(DbNow + Value) + (endOfDay - std::trunc(endOfDay));
    }
    case tuHour: return DbNow + Value / 24.0;
    case tuMinute: return DbNow + Value / 1440.0;
    case tuUnknown: break;
    }
    return DbNow + 1 / 24.0;
}

int DurationIncrement(TTimeUnit Unit, int Value) { return Unit == tuMinute && Value >= 5 ? 5 : 1; }

int DurationChangeValue(const QString& SpinText)
{
    int value = 0;
    return TryStrToInt(SpinText, value) ? value : 1;
}

TStopTimeRead ReadStopTime(const QString& Text, TDateTime DbNow)
{
    TStopTimeRead r{DbNow, false};
    if (Text.isEmpty())
        return r;
    try {
        const TDateTime value = ISODateTimeStrToDateTime(Text);
        if (value >= DbNow)
            r.Value = value;
    } catch (const EConvertError&) {
        r.Invalid = true;
    }
    return r;
}

std::unique_ptr<MSetAttendantMessage> AttendantMessageRequest(int TypeId, const QString& Comment,
                                                              TDurationChoice Choice, int DurationValue,
                                                              TTimeUnit Unit, const QString& StopTime)
{
    switch (Choice) {
    case dcDuration:
        return std::make_unique<MSetAttendantMessage>(TypeId, Comment, QString(), DurationValue,
                                                      TimeUnitIdentifier(Unit));
    case dcStopTime:
        return std::make_unique<MSetAttendantMessage>(TypeId, Comment, StopTime, 0, QString());
    case dcUnlimited: break;
    }
    return std::make_unique<MSetAttendantMessage>(TypeId, Comment, QString(), 0, QString());
}
