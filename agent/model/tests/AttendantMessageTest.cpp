// The presence vocabulary: duration texts, work-level rules, stop and start times for the user.
#include "agent/model/AttendantMessageU.h"

#include "QxCommon/QxDateTimeU.h"
#include "QxCommon/SysUtilsU.h"
#include "testsupport/TestSupport.h"

#include <gtest/gtest.h>

// This file's own names, apart from those of the test files compiled with it.
namespace AttendantMessageTestFile {

namespace {

// One row of the table. Name becomes the suffix of the generated test's name, so it must be unique
// in the table and hold only letters, digits and underscores, or googletest rejects it.
struct TDurationCase {
    const char* Name;
    QString Type;
    QString Unit;
    int Duration;
    QString Expected;
};
// Googletest finds this by argument-dependent lookup, so it has to stay in the same namespace as
// TDurationCase. Without it a failing case would be printed as the raw bytes of the struct.
void PrintTo(const TDurationCase& C, std::ostream* Os) { *Os << C.Name; }

class DurationText : public ::testing::TestWithParam<TDurationCase> {};

TEST_P(DurationText, IsTheNumberAndItsUnitOrIndefinite)
{
    const TDurationCase& c = GetParam();
    // The duration is not among the arguments here. The three presence fields are assigned
    // afterwards, and both texts must follow the values the fields hold when the text is asked
    // for.
    TAttendantMessage m(7, QStringLiteral("Break"), QString(), false);
    m.PresenceDurationType = c.Type;
    m.PresenceDurationUnit = c.Unit;
    m.PresenceDuration = c.Duration;
    EXPECT_EQ(m.DurationDisplayText(), c.Expected);
    // The list text is the name, a "$" and the duration text, so 30 minutes gives "Break$30
    // minutes".
    EXPECT_EQ(m.DisplayText(), QStringLiteral("Break$") + c.Expected);
}

// The types "fixed" and "max" both show the number, while "unlimited" wins over number and unit: 5
// hours still reads "Indefinite". The unit word is plural whatever the number, hence "1 days", and
// days carry the extra remark about today. A unit outside minute, hour and day adds no word but
// keeps the blank after the number, so 3 weeks gives "3 " with a trailing space.
INSTANTIATE_TEST_SUITE_P(
    Cases, DurationText,
    ::testing::Values(TDurationCase{"Minutes", QStringLiteral("fixed"), QStringLiteral("minute"), 30, QStringLiteral("30 minutes")},
                      TDurationCase{"Hours", QStringLiteral("fixed"), QStringLiteral("hour"), 2, QStringLiteral("2 hours")},
                      TDurationCase{"Days", QStringLiteral("max"), QStringLiteral("day"), 1,
                                    QStringLiteral("1 days (today included)")},
                      TDurationCase{"OtherUnit", QStringLiteral("fixed"), QStringLiteral("week"), 3, QStringLiteral("3 ")},
                      TDurationCase{"Unlimited", QStringLiteral("unlimited"), QStringLiteral("hour"), 5,
                                    QStringLiteral("Indefinite")}),
    [](const auto& Info) { return std::string(Info.param.Name); });

TEST(AttendantMessageRules, WorkLevelsAndLogout)
{
    TAttendantMessage onlyLogout(1, QStringLiteral("Home"), QString(), false);
    onlyLogout.AllowedWhenLogout = true;
    EXPECT_TRUE(onlyLogout.AllowedOnlyOnLogout());
    // Permission at logout says nothing about the work levels, so a message that has only this
    // flag is active at none of them.
    for (TWorkLevel wl : {wlQueue, wlInquiry, wlPrivate, wlUnknown})
        EXPECT_FALSE(onlyLogout.IsActiveBasedOnWorkLevel(wl));

    TAttendantMessage privateToo(2, QStringLiteral("Errand"), QString(), false);
    privateToo.AllowedWhenLogout = true;
    privateToo.AllowedWhenPrivate = true;
    // One work-level permission beside the logout one is enough to make this false.
    EXPECT_FALSE(privateToo.AllowedOnlyOnLogout());
    EXPECT_TRUE(privateToo.IsActiveBasedOnWorkLevel(wlPrivate));
    EXPECT_FALSE(privateToo.IsActiveBasedOnWorkLevel(wlQueue));
    // The unknown level matches no permission, even for a message that has some.
    EXPECT_FALSE(privateToo.IsActiveBasedOnWorkLevel(wlUnknown));

    TAttendantMessageList list;
    // The list takes over the message through the unique_ptr, so the flag is set before the move;
    // afterwards queue is null and must not be used.
    auto queue = std::make_unique<TAttendantMessage>(3, QStringLiteral("Queue pause"), QString(), true);
    queue->AllowedWhenQueue = true;
    list.AddMessage(std::move(queue));
    EXPECT_TRUE(list.HasActiveBasedOnWorkLevel(wlQueue));
    // The list has only the queue message, so a level which that message does not allow finds
    // nothing.
    EXPECT_FALSE(list.HasActiveBasedOnWorkLevel(wlInquiry));
}

// The copy the published view carries maps attendance types to the same names and keeps the rules.
TEST(AttendantMessageRules, CopyForTheViewMapsAsTheOriginal)
{
    TAttendantMessageList list;
    auto hard = std::make_unique<TAttendantMessage>(4, QStringLiteral("Sick"), QStringLiteral("5"), true);
    hard->AllowedWhenLogout = true;
    hard->PresenceDuration = 2;
    hard->PresenceDurationUnit = QStringLiteral("day");
    list.AddMessage(std::move(hard));
    // Both messages map to the id "5" and differ in the last constructor argument, so a lookup by
    // id alone could not tell Sick from Away. The loop below therefore asks with both values of
    // the flag.
    list.AddMessage(std::make_unique<TAttendantMessage>(6, QStringLiteral("Away"), QStringLiteral("5"), false));
    const auto copy = CopyAttendantMessages(list);
    // Stops the test here on a wrong count, because the checks below read Message(0).
    ASSERT_EQ(copy->Count(), 2);
    for (bool h : {true, false})
        EXPECT_EQ(copy->MappedGuiName(QStringLiteral("5"), h), list.MappedGuiName(QStringLiteral("5"), h));
    EXPECT_TRUE(copy->Message(0)->AllowedWhenLogout);
    EXPECT_EQ(copy->Message(0)->DurationDisplayText(), list.Message(0)->DurationDisplayText());
    // A copied message must not point back to the list it was copied from, which may be gone while
    // the copy is still in use.
    EXPECT_EQ(copy->Message(0)->ParentList(), nullptr);
}

TEST(AttendantMessageRules, UcPresenceTypeIsAllowedEverywhereWithoutLimit)
{
    TUcAttendantMessage m(QStringLiteral("dnd"), QStringLiteral("Do not disturb"), false);
    EXPECT_EQ(m.DBName(), QStringLiteral("dnd"));
    EXPECT_EQ(m.GuiName(), QStringLiteral("Do not disturb"));
    // The type id 99 and the mapped id "0" are passed in by nobody: this kind of message has them
    // whatever its name.
    EXPECT_EQ(m.PresenceTypeId(), 99);
    EXPECT_EQ(m.PresenceMappedId(), QStringLiteral("0"));
    EXPECT_EQ(m.ParentList(), nullptr);
    EXPECT_TRUE(m.AllowedWhenQueue && m.AllowedWhenInquiry && m.AllowedWhenPrivate && m.AllowedWhenLogout);
    // The duration counts as hard although it has no limit; the two answers do not exclude each
    // other.
    EXPECT_TRUE(m.PresenceDurationHard());
    EXPECT_EQ(m.DurationDisplayText(), QStringLiteral("Indefinite"));
    EXPECT_EQ(m.AutoLogoutDelay, -1);
    EXPECT_FALSE(m.Available());
    EXPECT_EQ(m.CasPresenceType(), QStringLiteral("dnd"));

    TUcDirectory dir(QStringLiteral("telepo"), QStringLiteral("Telepo users"), QStringLiteral("acc1"), true);
    // The directory has its message list from the start, empty rather than null, so callers can
    // add to it at once.
    EXPECT_EQ(dir.UcAttendantMessageList()->Count(), 0);
    dir.UcAttendantMessageList()->AddObject(QStringLiteral("dnd"), new TUcAttendantMessage(QStringLiteral("dnd"), QString(), true));
    EXPECT_EQ(dir.UcAttendantMessageList()->Count(), 1);
    EXPECT_TRUE(dir.LocalNumberPlan());
}

TEST(PresenceTimes, StopTimeTodayShowsTheClockOnlyOtherDaysTheDateToo)
{
    // A TDateTime counts days, so adding 0.5 to the bare date gives 12:00. The expected clock text
    // is then the same at whatever hour the test runs.
    const TDateTime today = DateOf(Now()) + 0.5; // noon today
    const TDateTime tomorrow = today + 1;
    TPresenceData p(1, QString(), QString(), DateTimeToDBDateTimeStr(today), 0);
    EXPECT_EQ(p.DisplayStopTimefromDBTime(), QStringLiteral("12:00"));
    // The day decides the form: the same noon one day later is shown with its date in front of the
    // clock.
    EXPECT_EQ(p.DisplayTimeAsStopTimefromDBTime(DateTimeToDBDateTimeStr(tomorrow)),
              FormatDateTime(QStringLiteral("ddddd t"), tomorrow));
    // An empty or unreadable time gives an empty text, not an exception.
    EXPECT_EQ(p.DisplayTimeAsStopTimefromDBTime(QString()), QString());
    EXPECT_EQ(p.DisplayTimeAsStopTimefromDBTime(QStringLiteral("not a time")), QString());

    // This stop time is written as year, month, day and clock, and is read back by
    // DisplayStopTime() instead of the functions for database times above.
    TPresenceData fixed(1, QString(), QString(), FormatDateTime(QStringLiteral("yyyy-mm-dd hh:nn:ss"), tomorrow), 0);
    EXPECT_EQ(fixed.DisplayStopTime(), FormatDateTime(QStringLiteral("ddddd t"), tomorrow));

    TPresenceData copy;
    // Assign must carry over the stop time and the type 1 into an object that was built without
    // arguments.
    copy.Assign(fixed);
    EXPECT_EQ(copy.StopTime(), fixed.StopTime());
    EXPECT_EQ(copy.PresenceType(), 1);
}

TEST(PresenceTimes, FutureActivityStartAndCorrelatedTimes)
{
    const TDateTime now = Now();
    // DateOf cuts off the clock, so both days are taken at noon and stay clearly on either side of
    // today.
    const TDateTime yesterday = DateOf(now) - 1 + 0.5;
    const TDateTime tomorrow = DateOf(now) + 1 + 0.5;
    // Only the start time differs between the activities; it is passed as database text, the form
    // that the constructor parses.
    const auto activity = [](TDateTime Start) {
        return TUcFutureActivity(QStringLiteral("a"), QString(), QString(), DateTimeToDBDateTimeStr(Start), QString(),
                                 false, true, false, QStringLiteral("telepo"));
    };
    // A start on an earlier day carries its date, while the start tomorrow shows the clock alone.
    EXPECT_EQ(activity(yesterday).DisplayPresenceStartTime(), FormatDateTime(QStringLiteral("ddddd t"), yesterday));
    EXPECT_EQ(activity(tomorrow).DisplayPresenceStartTime(), FormatDateTime(QStringLiteral("t"), tomorrow));
    EXPECT_EQ(activity(tomorrow).OnlineState(), osAvailable);
    // A start that cannot be read leaves the display text empty and does not make the constructor
    // throw.
    TUcFutureActivity none(QStringLiteral("a"), QString(), QString(), QStringLiteral("bad"), QString(), false, false,
                           false, QString());
    EXPECT_EQ(none.DisplayPresenceStartTime(), QString());

    // The first argument is the time shown and the second the one it is compared with. On the same
    // day the clock is enough, two days apart adds the weekday, and ten days apart adds the full
    // date, since a weekday alone would no longer name one day.
    EXPECT_EQ(TUcFutureActivity::ToStringWithDateCorrelation(tomorrow, tomorrow), FormatDateTime(QStringLiteral("t"), tomorrow));
    EXPECT_EQ(TUcFutureActivity::ToStringWithDateCorrelation(tomorrow, yesterday),
              FormatDateTime(QStringLiteral("ddd t"), tomorrow));
    EXPECT_EQ(TUcFutureActivity::ToStringWithDateCorrelation(now + 10, now),
              FormatDateTime(QStringLiteral("ddddd t"), now + 10));
}

} // namespace

} // namespace AttendantMessageTestFile
