// The duration frame with the database's time 2026-03-10 09:30: stop times by unit and end-time
// configuration, the duration field's value and step, written stop times, and a database that
// cannot tell its time.
#include "agent/gui/logout/AttendantMsgDurationFrame.h"

#include "agent/gui/logout/tests/FakeAttendantHost.h"

#include "gui/dialogs/DateTimePickerU.h"
#include "QxCommon/tests/LogCapture.h"

#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>

#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <ostream>

// This file's own names, apart from those of the test files compiled with it.
namespace AttendantDurationTestFile {

namespace {

// Test names may hold letters, digits and underscores, so "2 days ending 17:00" becomes
// "2_days_ending_17_00". Two rows must still differ after this, or the suite has duplicate names.
std::string Safe(std::string n)
{
    for (char& c : n)
        if (!std::isalnum(static_cast<unsigned char>(c)))
            c = '_';
    return n;
}

// The stop time to the minute, as text that is easy to compare. In this pattern mm is the month
// and nn the minutes.
QString Shown(const TAttendantMsgDurationFrm& F)
{
    return FormatDateTime(QStringLiteral("yyyy-mm-dd hh:nn"), F.StopDateTime());
}

// The agent picks a unit in the list.
void ChooseUnit(TAttendantMsgDurationFrm& F, TTimeUnit Unit)
{
    const int i = F.cbDurationType->findData(int(Unit));
    F.cbDurationType->setCurrentIndex(i);
    // setCurrentIndex doesn't emit activated, the signal for a choice by the user, so it is
    // emitted by hand to run the frame's handler.
    Q_EMIT F.cbDurationType->activated(i);
}

// One case: the text typed into the duration field, the unit and the configured end time go in;
// the stop time and the step of the spin box are expected.
struct UnitRow {
    const char* name;
    TTimeUnit unit;
    const char* spin;
    const char* endTime;
    const char* stop;
    int step;
};
// Lets a failure print the row's name instead of its bytes.
void PrintTo(const UnitRow& R, std::ostream* Os) { *Os << R.name; }

class DurationUnit : public testing::TestWithParam<UnitRow> {};

TEST_P(DurationUnit, StopTimeAndStep)
{
    const UnitRow& r = GetParam();
    // The host registers itself when built, so it is declared before the frame and outlives it.
    FakeAttendantHost host;
    host.Configs[QStringLiteral("attendantMsgEndTime")] = QString::fromUtf8(r.endTime);
    TAttendantMsgDurationFrm f;
    f.Initialize();
    // Writes to the line edit inside the spin box, not through setValue, because an emptied field
    // can't be expressed as a number.
    f.seDuration->findChild<QLineEdit*>()->setText(QString::fromUtf8(r.spin));
    ChooseUnit(f, r.unit);
    EXPECT_EQ(Shown(f), QString::fromUtf8(r.stop));
    EXPECT_EQ(f.seDuration->singleStep(), r.step);
}

// Days move the date and take the configured end time: 10 March plus 2 with 17:00 gives 12 March
// 17:00. A missing or unreadable end time gives 07:00. Hours and minutes are added to 09:30, so 45
// minutes end at 10:15. The step for minutes is 5 from a value of 5 upwards and 1 below it; for
// hours and days it is 1.
INSTANTIATE_TEST_SUITE_P(
    DbTime20260310At0930, DurationUnit,
    testing::Values(UnitRow{"2 days ending 17:00", tuDay, "2", "17:00", "2026-03-12 17:00", 1},
                    UnitRow{"1 day without end time", tuDay, "1", "", "2026-03-11 07:00", 1},
                    UnitRow{"2 days with an end time that is no time", tuDay, "2", "5 o'clock", "2026-03-12 07:00", 1},
                    UnitRow{"3 hours", tuHour, "3", "", "2026-03-10 12:30", 1},
                    UnitRow{"45 minutes", tuMinute, "45", "", "2026-03-10 10:15", 5},
                    UnitRow{"5 minutes step 5", tuMinute, "5", "", "2026-03-10 09:35", 5},
                    UnitRow{"4 minutes step 1", tuMinute, "4", "", "2026-03-10 09:34", 1},
                    UnitRow{"emptied field counts 1", tuHour, "", "", "2026-03-10 10:30", 1}),
    [](const testing::TestParamInfo<UnitRow>& I) { return Safe(I.param.name); });

// What is written as the stop time, what must be read back, and whether an entry about an invalid
// date-time must appear in the log.
struct StopRow {
    const char* name;
    const char* written;
    const char* read;
    bool entry;
};
void PrintTo(const StopRow& R, std::ostream* Os) { *Os << R.name; }

class WrittenStopTime : public testing::TestWithParam<StopRow> {};

// The log capture is set up first, so that it covers the frame's whole life.
TEST_P(WrittenStopTime, ReadBack)
{
    const StopRow& r = GetParam();
    TLogCapture log;
    FakeAttendantHost host;
    TAttendantMsgDurationFrm f;
    f.Initialize();
    f.SetStopTime(QString::fromUtf8(r.written));
    EXPECT_EQ(f.StopTime(), QString::fromUtf8(r.read));
    EXPECT_EQ(log.Text().contains(QStringLiteral("Invalid DB date-time")), r.entry);
}

// Empty, past and unreadable times all end at the database's time, 09:30 on 10 March, but the
// unreadable one alone is logged. Later times are kept to the minute: 14:05:59 reads back as
// 14:05:00.
INSTANTIATE_TEST_SUITE_P(
    DbTime20260310At0930, WrittenStopTime,
    testing::Values(StopRow{"empty", "", "2026-03-10 09:30:00", false},
                    StopRow{"in the past", "2026-03-09 08:00:00", "2026-03-10 09:30:00", false},
                    StopRow{"garbage", "garbage", "2026-03-10 09:30:00", true},
                    StopRow{"ahead", "2026-03-11 14:00:00", "2026-03-11 14:00:00", false},
                    StopRow{"seconds dropped", "2026-03-11 14:05:59", "2026-03-11 14:05:00", false}),
    [](const testing::TestParamInfo<StopRow>& I) { return Safe(I.param.name); });

TEST(DurationFrame, DatabaseTimeFailsFallsBackToTheLocalClock)
{
    TLogCapture log;
    FakeAttendantHost host;
    // With an empty time the host throws ESocketError. The frame must log that and take the host's
    // local time, 1 April 08:15, as both stop time and earliest date.
    host.DbNow.clear();
    TAttendantMsgDurationFrm f;
    f.Initialize();
    EXPECT_TRUE(log.Text().contains(QStringLiteral("Failed to get database time")));
    EXPECT_EQ(Shown(f), QStringLiteral("2026-04-01 08:15"));
    EXPECT_EQ(f.dtpStopDate->MinDate(), EncodeDate(2026, 4, 1));
    // A time written before the minimum shows the local time.
    f.SetStopTime(QStringLiteral("2026-03-20 10:00:00"));
    EXPECT_EQ(f.StopTime(), QStringLiteral("2026-04-01 08:15:00"));
}

TEST(DurationFrame, RadiosByProgramRunTheirHandlers)
{
    FakeAttendantHost host;
    TAttendantMsgDurationFrm f;
    f.Initialize();
    EXPECT_EQ(f.TimeUnit(), tuHour);
    EXPECT_EQ(f.cbDurationType->itemText(0), QStringLiteral("minutes"));
    EXPECT_EQ(f.cbDurationType->itemText(2), QStringLiteral("days (today included)"));
    // Sets the value without recomputing; checking the radio button in the next line does that,
    // and 09:30 plus 2 hours gives 11:30.
    f.SetDurationValue(2);
    f.SetDurationChecked(true);
    EXPECT_EQ(Shown(f), QStringLiteral("2026-03-10 11:30"));  // recomputed through "Duration"
    EXPECT_TRUE(f.seDuration->isEnabled());
    EXPECT_TRUE(f.dtpStopDate->isEnabled());
    // Unlimited locks both the duration and the stop time fields. Stop time then opens the time
    // field while the unit list stays locked.
    f.SetUnlimitedChecked(true);
    EXPECT_FALSE(f.seDuration->isEnabled());
    EXPECT_FALSE(f.dtpTime->isEnabled());
    f.SetStopTimeChecked(true);
    EXPECT_FALSE(f.cbDurationType->isEnabled());
    EXPECT_TRUE(f.dtpTime->isEnabled());
    // The spin value alone and a unit chosen by the program recompute nothing.
    f.SetDurationValue(7);
    f.SetDurationType(QStringLiteral("minutes"));
    // If either call had recomputed, 7 minutes would show 09:37. The unit is set by its plural
    // list text, yet reads back in the singular.
    EXPECT_EQ(Shown(f), QStringLiteral("2026-03-10 11:30"));
    EXPECT_EQ(f.DurationType(), QStringLiteral("minute"));
}

TEST(DurationFrame, AnEmptiedDurationDoesNotReadAsANumber)
{
    FakeAttendantHost host;
    TAttendantMsgDurationFrm f;
    f.Initialize();
    f.seDuration->findChild<QLineEdit*>()->setText(QString());
    // Reading the value raises, although the computed stop time counts an emptied field as 1. A
    // request built from the value can therefore fail where the display still shows a time.
    EXPECT_THROW(f.DurationValue(), EConvertError);
    f.seDuration->findChild<QLineEdit*>()->setText(QStringLiteral("12"));
    EXPECT_EQ(f.DurationValue(), 12);
}

TEST(DurationFrame, ADateChangeKeepsTheTimeOfDay)
{
    FakeAttendantHost host;
    TAttendantMsgDurationFrm f;
    f.Initialize();
    f.SetStopTime(QStringLiteral("2026-03-11 14:00:00"));
    // The new date comes with midnight as its time, and the frame must put back the 14:00 set
    // before.
    f.dtpStopDate->setDateTime(QDateTime(QDate(2026, 3, 13), QTime(0, 0)));  // as the agent does
    EXPECT_EQ(f.StopTime(), QStringLiteral("2026-03-13 14:00:00"));
    // Nothing before the database's day can be picked.
    f.dtpStopDate->setDateTime(QDateTime(QDate(2026, 3, 1), QTime(0, 0)));
    EXPECT_EQ(f.StopTime(), QStringLiteral("2026-03-10 14:00:00"));
}

} // namespace

// "week" isn't in the unit list. The unit stays at hours, while the duration type and the value 2
// are still taken over.
TEST(DurationFrame, AnActivityWithAnotherUnitKeepsTheChosenUnit)
{
    FakeAttendantHost host;
    TAttendantMsgDurationFrm f;
    f.Initialize();
    TAttendantMessage week(3, QStringLiteral("Gone home"), QString(), false);
    week.PresenceDurationType = QStringLiteral("fixed");
    week.PresenceDurationUnit = QStringLiteral("week");
    week.PresenceDuration = 2;
    f.ShowActivity(week);
    EXPECT_EQ(f.cbDurationType->currentText(), QStringLiteral("hours"));
    EXPECT_EQ(f.DurationType(), QStringLiteral("hour"));
    EXPECT_TRUE(f.DurationChecked());
    EXPECT_EQ(f.DurationValue(), 2);
}

} // namespace AttendantDurationTestFile
