#include "agent/gui/logout/AttendantDurationU.h"

#include "agent/link/EngineMessagesU.h"
#include "QxCommon/QxDateTimeU.h"

#include <cmath>

QString TimeUnitIdentifier(TTimeUnit Unit)
{
    switch (Unit) {
    case tuDay: return QStringLiteral("day");
    case tuHour: return QStringLiteral("hour");
    case tuMinute: return QStringLiteral("minute");
    case tuUnknown: break;
    }
    return {};
}

QString TimeUnitText(TTimeUnit Unit)
{
    switch (Unit) {
    case tuDay: return QStringLiteral("days (today included)");
    case tuHour: return QStringLiteral("hours");
    case tuMinute: return QStringLiteral("minutes");
    case tuUnknown: break;
    }
    return {};
}

TTimeUnit TimeUnitOfText(const QString& Text)
{
    for (TTimeUnit u : {tuDay, tuHour, tuMinute})
        if (TimeUnitText(u) == Text)
            return u;
    return tuUnknown;
}

TDateTime DurationStopTime(TTimeUnit Unit, int Value, TDateTime DbNow, const QString& EndTimeConfig,
                           const TFormatSettings& Settings)
{
    switch (Unit) {
    case tuDay: {
        TDateTime endOfDay = 0;
        if (EndTimeConfig.isEmpty() || !TryStrToTime(EndTimeConfig, endOfDay, Settings))
            endOfDay = EncodeTime(7, 0, 0, 0);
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

QString StopTimeText(TDateTime Date, TDateTime Time)
{
    const TDateTime whole = std::trunc(Date) + (Time - std::trunc(Time));
    return FormatDateTime(QStringLiteral("yyyy-mm-dd hh:nn"), whole) + QStringLiteral(":00");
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
