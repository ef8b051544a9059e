/*
 * Maps duration units to identifiers and display texts, reads the display texts back, and joins a
 * picked date and time into one text.
 */
#include "agent/model/AttendantTimeU.h"

#include "QxCommon/SysUtilsU.h"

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
    // Compares against TimeUnitText itself, so both directions stay in step.
    for (TTimeUnit u : {tuDay, tuHour, tuMinute})
        if (TimeUnitText(u) == Text)
            return u;
    return tuUnknown;
}

QString StopTimeText(TDateTime Date, TDateTime Time)
{
    // Whole days come from Date, the fraction from Time: 45000.75 and 3.5 give 45000.5, noon on
    // Date's day.
    const TDateTime whole = std::trunc(Date) + (Time - std::trunc(Time));
    return FormatDateTime(QStringLiteral("yyyy-mm-dd hh:nn"), whole) + QStringLiteral(":00");
}
