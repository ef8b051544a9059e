// The dialog's times: a type's stop from its duration, the next start, a stop kept after its start.
#include "agent/gui/people/SetAttMsgRulesU.h"

#include "QxCommon/SysUtilsU.h"

#include <gtest/gtest.h>

// This file's own names, apart from those of the test files compiled with it.
namespace SetAttMsgRulesTestFile {

namespace {

// March 2026 is fixed, so a row varies only in day, hour and minute, and rows can cross midnight
// without leaving the month.
TDateTime At(int Day, int Hour, int Minute) { return EncodeDateTime(2026, 3, Day, Hour, Minute, 0, 0); }
// In this format mm is the month and nn the minutes; comparing text makes a failed check print
// readable dates.
QString Text(TDateTime V) { return FormatDateTime(QStringLiteral("yyyy-mm-dd hh:nn"), V); }

} // namespace

// Each row feeds PresenceDurationStop a unit, a count, a base time and an end time. The same base
// and count stop a day later with the end 07:00 than with 06:00, and "soon" must give the result
// of 07:00.
TEST(SetAttMsgRules, DurationStops)
{
    struct Row {
        const char* Name;
        const char* Unit;
        int Value;
        TDateTime Base;
        const char* EndTime;
        const char* Expected;
    };
    const Row rows[] = {
        {"a day at 10:00 ends at midnight after today", "day", 1, At(4, 10, 0), "", "2026-03-05 00:00"},
        {"a day at 17:30 with the end 07:00 ends after tomorrow", "day", 1, At(4, 17, 30), "07:00", "2026-03-06 00:00"},
        {"the end time moves the day", "day", 1, At(4, 17, 30), "06:00", "2026-03-05 00:00"},
        {"no time as end time reads 07:00", "day", 2, At(4, 17, 30), "soon", "2026-03-07 00:00"},
        {"90 minutes", "minute", 90, At(4, 10, 0), "", "2026-03-04 11:30"},
        {"hours", "hour", 3, At(4, 22, 0), "", "2026-03-05 01:00"},
        {"a week is another unit: one hour", "week", 2, At(4, 10, 0), "", "2026-03-04 11:00"},
    };
    for (const Row& r : rows) {
        // Names the row in a failure, since all rows share one check.
        SCOPED_TRACE(r.Name);
        EXPECT_EQ(Text(PresenceDurationStop(QString::fromLatin1(r.Unit), r.Value, r.Base, QString::fromLatin1(r.EndTime))),
                  QString::fromLatin1(r.Expected));
    }
    EXPECT_EQ(DurationUnitTextToDurationUnit(QStringLiteral("days (today included)")), QStringLiteral("day"));
    EXPECT_EQ(DurationUnitTextToDurationUnit(QStringLiteral("minutes")), QStringLiteral("minute"));
    // A unit text that is not recognised gives an empty string, not a default unit.
    EXPECT_EQ(DurationUnitTextToDurationUnit(QStringLiteral("weeks")), QString());
}

TEST(SetAttMsgRules, StartAndStop)
{
    EXPECT_EQ(Text(NextWholeHourStart(At(4, 10, 57))), QStringLiteral("2026-03-04 12:00")); // 11:00 is too near
    // Ten minutes before the hour is still enough, while the three minutes above are not.
    EXPECT_EQ(Text(NextWholeHourStart(At(4, 10, 50))), QStringLiteral("2026-03-04 11:00"));
    EXPECT_EQ(Text(NextWholeHourStart(At(4, 23, 30))), QStringLiteral("2026-03-05 00:00"));
    // A stop before or equal to the start becomes the start plus five minutes; one that is a
    // single minute later is kept as it is.
    EXPECT_EQ(Text(StopAfterStart(At(4, 10, 0), At(4, 9, 0))), QStringLiteral("2026-03-04 10:05"));
    EXPECT_EQ(Text(StopAfterStart(At(4, 10, 0), At(4, 10, 0))), QStringLiteral("2026-03-04 10:05"));
    EXPECT_EQ(Text(StopAfterStart(At(4, 10, 0), At(4, 10, 1))), QStringLiteral("2026-03-04 10:01"));
}

} // namespace SetAttMsgRulesTestFile
