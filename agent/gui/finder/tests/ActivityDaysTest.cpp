// The day of the activities page a planned activity is listed under, the day captions and the
// row texts.
#include "agent/gui/finder/ActivityDaysU.h"

#include "QxCommon/SysUtilsU.h"

#include <gtest/gtest.h>

// This file's own names, apart from those of the test files compiled with it.
namespace ActivityDaysTestFile {

namespace
{

// Wednesday 16 December 2026.
TDateTime At(int Day, int Hour, int Min = 0)
{
    // Year, month, seconds and milliseconds are fixed, so two moments differ just by day, hour and
    // minute; Day has to be a valid day of December.
    return EncodeDateTime(2026, 12, Day, Hour, Min, 0, 0);
}

TEST(ActivityDays, DayOfAnActivity)
{
    // Now lies in the middle of the afternoon, so a stop at 8:00 on the 16th is already past and a
    // start at 20:00 is still to come, both on the same day.
    const TDateTime now = At(16, 14, 30);
    struct Case {
        const char* Name;
        TDateTime Start;
        std::optional<TDateTime> Stop;
        TActivityDay Day;
    };
    // Whole days decide, not hours from now. The 17th at 14:31 is 24 hours and one minute away and
    // still counts as tomorrow, and a stop at 8:00 today keeps yesterday's activity under today
    // although it is over.
    for (const Case& c : {
             Case{"started yesterday without stop", At(15, 9), std::nullopt, adToday},
             Case{"started yesterday, ends tomorrow", At(15, 9), At(17, 8), adToday},
             Case{"started yesterday, ended this morning", At(15, 9), At(16, 8), adToday},
             Case{"started yesterday, ended yesterday", At(15, 9), At(15, 18), adNone},
             Case{"later today", At(16, 20), At(16, 21), adToday},
             Case{"tomorrow morning", At(17, 8), At(17, 9), adTomorrow},
             Case{"tomorrow, just after now + 24 h", At(17, 14, 31), std::nullopt, adTomorrow},
             Case{"the day after, late", At(18, 23), std::nullopt, adDayAfter},
             Case{"in three days", At(19, 8), At(19, 9), adNone},
         })
        EXPECT_EQ(ActivityDay(c.Start, c.Stop, now), c.Day) << c.Name;
}

TEST(ActivityDays, CaptionsAndTexts)
{
    const TDateTime now = At(16, 14, 30);
    EXPECT_EQ(ActivityDayCaption(adToday, now), "Today");
    EXPECT_EQ(ActivityDayCaption(adTomorrow, now), "Tomorrow");
    const QString dayAfter = ActivityDayCaption(adDayAfter, now);
    // The caption of the third day is a weekday name that follows the locale, so it is compared
    // with the formatted name of the 18th in lower case; the capital first letter is checked on
    // its own.
    EXPECT_EQ(dayAfter.toLower(), FormatDateTime(QStringLiteral("dddd"), At(18, 12)).toLower());
    EXPECT_TRUE(dayAfter.at(0).isUpper()) << dayAfter.toStdString();
    // A TDateTime counts in days, so adding 2.0 gives the 18th at 14:30, with the time of day
    // kept.
    EXPECT_DOUBLE_EQ(ActivityDayMoment(adDayAfter, now), now + 2.0);

    EXPECT_EQ(FutureActivityText("Lunch", "", ""), "Lunch Until further notice");
    EXPECT_EQ(FutureActivityText("Lunch", "12:00", ""), "Lunch 12:00 - Until further notice");
    // An empty start leaves its place in the text, hence the two spaces before the dash.
    EXPECT_EQ(FutureActivityText("Lunch", "", "13:00"), "Lunch  - 13:00");
    EXPECT_EQ(FutureActivityText("Lunch", "12:00", "13:00"), "Lunch 12:00 - 13:00");
}

} // namespace

} // namespace ActivityDaysTestFile
