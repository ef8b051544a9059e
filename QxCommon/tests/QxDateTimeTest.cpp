/*
 * Checks date-time values held as a day count with the time of day as the fraction, and their
 * conversion to and from the DB, log, VCC, local and ISO texts. Most cases build a TQxDateTime
 * from a number or a text and read it back in another form, while the free functions are called
 * directly. Refused texts are rows of one table, run through a parameterised test that compares
 * the whole error message. The QxDateTime fixture swaps the process-wide format settings for fixed
 * ones and puts them back, since the local forms depend on them.
 */
#include "QxCommon/QxDateTimeU.h"

#include "QxCommon/SysUtilsU.h"
#include "testsupport/TestSupport.h"

#include <gtest/gtest.h>

#include <ostream>

// This file's own names, apart from those of the test files compiled with it.
namespace QxDateTimeTestFile {

namespace {

QString Q(const char* s) { return QString::fromUtf8(s); }

// Returns the message of an EDateTimeError, or a marker no parser produces when F returns
// normally, so a text accepted by mistake shows up as a mismatch. Other exception types are not
// caught and fail the test on their own.
template <typename F>
QString ErrorOf(F&& f)
{
    try {
        f();
    } catch (const EDateTimeError& e) {
        return e.Message();
    }
    return QStringLiteral("<no error>");
}

// The local forms follow the process-wide settings; fix them for the tests.
class QxDateTime : public testing::Test {
protected:
    void SetUp() override
    {
        // The settings must be saved before they are overwritten, or TearDown would restore the
        // fixed ones.
        FSaved = FormatSettings();
        FormatSettings() = TFormatSettings::Fixed();
    }
    // Also undoes the separators that FixedForms changes in the middle of its test.
    void TearDown() override { FormatSettings() = FSaved; }

private:
    TFormatSettings FSaved;
};

// Midnight of the same day as Moment, so Day plus a fraction gives the expected value wherever a
// test replaces the time.
const TDateTime Day = EncodeDate(2024, 3, 5);
const TDateTime Moment = EncodeDateTime(2024, 3, 5, 14, 7, 9, 45);

TEST_F(QxDateTime, CreatedInvalid)
{
    TQxDateTime d;
    EXPECT_FALSE(d.IsValid());
    // A new object holds -0.5, which lies in the range that ValidityBoundaries shows to be
    // invalid.
    EXPECT_EQ(d.DateTime(), -0.5);
    EXPECT_EQ(d.DBDateTime(), QString());
    EXPECT_EQ(d.Date(), 0);
    EXPECT_EQ(d.LogDateTimeStr(), QString());
    EXPECT_EQ(d.LocalDateTimeStr(), QString());
    // The VCC time has no empty form here: an invalid value reads as midnight, unlike the three
    // texts checked above.
    EXPECT_EQ(d.VCCTimeStr(), Q("00:00"));
}

TEST_F(QxDateTime, ValidityBoundaries)
{
    // Only values strictly between -1 and 0 are invalid. In this number format the fraction counts
    // forward from the day whatever the sign, so -0.25 would be a second spelling of 0.25 and the
    // gap is free to mean "no value". Both -1.0 and 0.0 are real days.
    for (double v : {-1.0, 0.0, -2.5, 1e6})
        EXPECT_TRUE(IsValidDateTime(v)) << v;
    for (double v : {-0.25, -0.5, -0.999})
        EXPECT_FALSE(TQxDateTime::DateTimeIsValid(v)) << v;
}

TEST_F(QxDateTime, FixedForms)
{
    const TQxDateTime d = TQxDateTime::CreateFromDateTime(Moment);
    EXPECT_EQ(d.DBDate(), Q("20240305"));
    EXPECT_EQ(d.DBDateTime(), Q("20240305 14:07:09"));
    EXPECT_EQ(d.DBTime(), Q("14:07:09"));
    EXPECT_EQ(d.LogDateStr(), Q("2024-03-05"));
    EXPECT_EQ(d.LogDateTimeStr(), Q("2024-03-05 14:07:09"));
    // The 45 milliseconds are padded to three digits, as ".45" would read as 450.
    EXPECT_EQ(d.LogDateTimeMsecStr(), Q("2024-03-05 14:07:09.045"));
    EXPECT_EQ(d.SrvDateTime(), Q("2024-03-05 14:07:09"));
    EXPECT_EQ(d.VCCDateStr(), Q("2024-03-05"));
    EXPECT_EQ(d.VCCTimeStr(), Q("14:07"));
    EXPECT_EQ(DateTimeToDBDateTimeStr(Moment), Q("20240305 14:07:09"));
    EXPECT_EQ(DateTimeToDBDateStr(InvalidDateTime), QString());

    // The separators stay fixed whatever the user's settings say.
    FormatSettings().DateSeparator = QLatin1Char('.');
    FormatSettings().TimeSeparator = QLatin1Char('.');
    EXPECT_EQ(d.LogDateTimeStr(), Q("2024-03-05 14:07:09"));
}

TEST_F(QxDateTime, VCCTimeOfWholeDayAndNoon)
{
    // Exactly 1.0 stands for a whole day and reads "24:00", the text that VCCTimeStrToDateTime
    // turns back into 1.0. The value 2.0 also has a zero fraction, but it is an ordinary midnight
    // and reads "00:00".
    EXPECT_EQ(TQxDateTime::CreateFromDateTime(1.0).VCCTimeStr(), Q("24:00"));
    EXPECT_EQ(TQxDateTime::CreateFromDateTime(0.5).VCCTimeStr(), Q("12:00"));
    EXPECT_EQ(TQxDateTime::CreateFromDateTime(2.0).VCCTimeStr(), Q("00:00"));
}

TEST_F(QxDateTime, LocalForms)
{
    const TQxDateTime d = TQxDateTime::CreateFromDateTime(Moment);
    EXPECT_EQ(d.LocalDateStr(), Q("2024-03-05"));
    EXPECT_EQ(d.LocalTimeStr(), Q("14:07:09"));
    EXPECT_EQ(d.LocalDateTimeStr(), Q("2024-03-05 14:07:09"));
    // The method leaves the time out when it is midnight, while the free function
    // DateTimeToLocalStr writes "00:00:00" for the same value. The two are not interchangeable.
    const TQxDateTime midnight = TQxDateTime::CreateFromDateTime(Day);
    EXPECT_EQ(midnight.LocalDateTimeStr(), Q("2024-03-05"));
    EXPECT_EQ(DateTimeToLocalStr(Day), Q("2024-03-05 00:00:00"));
    EXPECT_EQ(DateToLocalStr(Moment), Q("2024-03-05"));
    EXPECT_EQ(TimeToLocalStr(Moment), Q("14:07:09"));
    EXPECT_EQ(DateTimeToLocalStr(InvalidDateTime), QString());
}

TEST_F(QxDateTime, DBDateTimeParsing)
{
    EXPECT_DOUBLE_EQ(DBDateTimeStrToDateTime(Q("20240229 23:59:59")), EncodeDateTime(2024, 2, 29, 23, 59, 59, 0));
    // Hour 24 is accepted only as the end of the day and carries over to the next midnight. One
    // second later, "24:00:01", is an error in the table below.
    EXPECT_DOUBLE_EQ(DBDateTimeStrToDateTime(Q("20240305 24:00:00")), Day + 1.0);
    EXPECT_DOUBLE_EQ(DBDateTimeStrToDateTime(Q(" \t20240305 14:07:09\r\n")), EncodeDateTime(2024, 3, 5, 14, 7, 9, 0));
    // Blank text means "no value" and yields the invalid date-time instead of raising.
    EXPECT_EQ(DBDateTimeStrToDateTime(Q("  ")), InvalidDateTime);
    EXPECT_DOUBLE_EQ(TQxDateTime::CreateFromDBDateTime(Q("20240305 14:07:09")).DateTime(),
                     EncodeDateTime(2024, 3, 5, 14, 7, 9, 0));
    EXPECT_FALSE(TQxDateTime::CreateFromDBDateTime(QString()).IsValid());
}

struct ParseErrorCase {
    // Becomes the last part of the test's name, so it must be unique in the table and made of
    // letters and digits.
    const char* name;
    TDateTime (*parse)(const QString&);
    const char* text;
    // The complete expected message: the text as it was passed in, in quotes, then the reason in
    // brackets.
    const char* message;
};

// Rows print as their names, so test names stay the same from run to run.
void PrintTo(const ParseErrorCase& Row, std::ostream* Os) { *Os << Row.name; }

class ParseErrors : public testing::TestWithParam<ParseErrorCase> {};

TEST_P(ParseErrors, RaiseWithTextAndReason)
{
    const ParseErrorCase& c = GetParam();
    EXPECT_EQ(ErrorOf([&] { c.parse(Q(c.text)); }), Q(c.message));
}

// The rows pin which reason is given. "20240305 14:07" lacks a colon too, but is reported for its
// length. With the right length, a wrong separator gives "missing formatting characters", as in
// "12.30". With both in order, impossible contents give the generic error, as for the letter O in
// "2024O305". The ISO parser differs: a T between date and time is a generic error there.
INSTANTIATE_TEST_SUITE_P(
    Cases, ParseErrors,
    testing::Values(
        ParseErrorCase{"DateTimeNoLeapDay", DBDateTimeStrToDateTime, "20230229 12:00:00",
                       "Invalid date-time '20230229 12:00:00' (generic format error)."},
        ParseErrorCase{"DateTimeWithT", DBDateTimeStrToDateTime, "20240305T14:07:09",
                       "Invalid date-time '20240305T14:07:09' (missing formatting characters)."},
        ParseErrorCase{"DateTimeWithDash", DBDateTimeStrToDateTime, "20240305 14-07:09",
                       "Invalid date-time '20240305 14-07:09' (missing formatting characters)."},
        ParseErrorCase{"DateTimeShort", DBDateTimeStrToDateTime, "20240305 14:07",
                       "Invalid date-time '20240305 14:07' (invalid length)."},
        ParseErrorCase{"DateTimeBadHour", DBDateTimeStrToDateTime, "20240305 24:00:01",
                       "Invalid date-time '20240305 24:00:01' (generic format error)."},
        ParseErrorCase{"DateTimeLetters", DBDateTimeStrToDateTime, "2024O305 14:07:09",
                       "Invalid date-time '2024O305 14:07:09' (generic format error)."},
        ParseErrorCase{"DateLength", DBDateStrToDateTime, "2024035", "Invalid date '2024035' (invalid length)."},
        ParseErrorCase{"DateMonth13", DBDateStrToDateTime, "20241301", "Invalid date '20241301' (generic format error)."},
        ParseErrorCase{"TimeMinute60", DBTimeStrToDateTime, "12:60:00", "Invalid time '12:60:00' (generic format error)."},
        ParseErrorCase{"TimeNoDigits", DBTimeStrToDateTime, "ab:cd", "Invalid time 'ab:cd' (generic format error)."},
        ParseErrorCase{"VCCDateEmpty", VCCDateStrToDateTime, "", "Invalid date '' (invalid length)."},
        ParseErrorCase{"VCCDateSlashes", VCCDateStrToDateTime, "2024/03/05",
                       "Invalid date '2024/03/05' (missing formatting characters)."},
        ParseErrorCase{"VCCDateNoSuchDay", VCCDateStrToDateTime, "2024-04-31",
                       "Invalid date '2024-04-31' (generic format error)."},
        ParseErrorCase{"VCCTimeEmpty", VCCTimeStrToDateTime, "", "Invalid time '' (invalid length)."},
        ParseErrorCase{"VCCTimeDot", VCCTimeStrToDateTime, "12.30", "Invalid time '12.30' (missing formatting characters)."},
        ParseErrorCase{"VCCTime2401", VCCTimeStrToDateTime, "24:01", "Invalid time '24:01' (generic format error)."},
        ParseErrorCase{"ISOWithT", ISODateTimeStrToDateTime, "2024-03-05T14:07:09",
                       "Invalid date-time '2024-03-05T14:07:09' (generic format error)."},
        ParseErrorCase{"ISONoSuchDay", ISODateTimeStrToDateTime, "2024-02-30",
                       "Invalid date-time '2024-02-30' (generic format error)."}),
    [](const testing::TestParamInfo<ParseErrorCase>& i) { return std::string(i.param.name); });

TEST_F(QxDateTime, OtherParsers)
{
    EXPECT_DOUBLE_EQ(DBDateStrToDateTime(Q("20240305")), Day);
    // Empty DB text is "no value", whereas the VCC parsers raise on empty text, as the table above
    // shows.
    EXPECT_EQ(DBDateStrToDateTime(QString()), InvalidDateTime);
    EXPECT_DOUBLE_EQ(DBTimeStrToDateTime(Q("14:07:09")), EncodeTime(14, 7, 9, 0));
    // Seconds may be left out of a DB time, but not out of a DB date-time.
    EXPECT_DOUBLE_EQ(DBTimeStrToDateTime(Q("14:07")), EncodeTime(14, 7, 0, 0));
    EXPECT_DOUBLE_EQ(DBTimeStrToDateTime(Q("24:00")), 1.0);
    EXPECT_DOUBLE_EQ(VCCDateStrToDateTime(Q("2024-03-05")), Day);
    EXPECT_DOUBLE_EQ(VCCTimeStrToDateTime(Q("08:30")), EncodeTime(8, 30, 0, 0));
    EXPECT_DOUBLE_EQ(VCCTimeStrToDateTime(Q("24:00")), 1.0);
    EXPECT_DOUBLE_EQ(ISODateTimeStrToDateTime(Q("2024-03-05 14:07:09")), EncodeDateTime(2024, 3, 5, 14, 7, 9, 0));
    // The ISO parser takes a date alone, giving midnight, and ignores blanks around it.
    EXPECT_DOUBLE_EQ(ISODateTimeStrToDateTime(Q(" 2024-03-05 ")), Day);
    EXPECT_DOUBLE_EQ(TQxDateTime::VCCDateToDateTime(Q("2024-03-05")), Day);

    // 42 is a marker: after the failing calls it must still be there, as the Try form leaves its
    // output alone when it returns false. Empty text counts as a failure here, although the plain
    // parser accepts it.
    TDateTime v = 42;
    EXPECT_TRUE(TryDBDateTimeStrToDateTime(Q("20240305 14:07:09"), v));
    EXPECT_DOUBLE_EQ(v, EncodeDateTime(2024, 3, 5, 14, 7, 9, 0));
    v = 42;
    EXPECT_FALSE(TryDBDateTimeStrToDateTime(QString(), v));
    EXPECT_FALSE(TryDBDateTimeStrToDateTime(Q("20240305T14:07:09"), v));
    EXPECT_FALSE(TryDBDateTimeStrToDateTime(Q("garbage"), v));
    EXPECT_EQ(v, 42);
}

TEST_F(QxDateTime, SetDateAndSetTime)
{
    TQxDateTime d = TQxDateTime::CreateFromDateTime(Moment);
    // Only the fraction of 1.5 is used, so the date does not move on by a day.
    d.SetTime(1.5);
    EXPECT_DOUBLE_EQ(d.DateTime(), Day + 0.5);
    d.SetTime(-0.5);
    EXPECT_DOUBLE_EQ(d.DateTime(), Day + 0.5);
    // Only the whole part is used: Day + 1 joins the time of 0.5 already held, giving Day + 1.5.
    d.SetDate(Day + 1.75);
    EXPECT_DOUBLE_EQ(d.DateTime(), Day + 1.5);
    EXPECT_DOUBLE_EQ(d.Date(), Day + 1);
    EXPECT_DOUBLE_EQ(d.Time(), 0.5);

    TQxDateTime empty;
    // The -0.5 of an unset object must not leak into the result: the missing date counts as day 0
    // here, and the missing time as midnight in the next case.
    empty.SetTime(0.25);
    EXPECT_DOUBLE_EQ(empty.DateTime(), 0.25);
    TQxDateTime empty2;
    empty2.SetDate(Day + 0.9);
    EXPECT_DOUBLE_EQ(empty2.DateTime(), Day);

    // Setting the DB date to an empty text sets the date to 30 December 1899.
    TQxDateTime d2 = TQxDateTime::CreateFromDateTime(Moment);
    d2.SetDBDate(QString());
    EXPECT_EQ(d2.DBDateTime(), Q("18991230 14:07:09"));
    d2.SetDBDate(Q("20240305"));
    d2.SetDBTime(Q("08:00:00"));
    EXPECT_EQ(d2.DBDateTime(), Q("20240305 08:00:00"));
    d2.SetDBTime(QString()); // invalid time: nothing changes
    EXPECT_EQ(d2.DBDateTime(), Q("20240305 08:00:00"));
    // An empty date-time clears the whole value, unlike an empty date or an empty time, which each
    // keep the other half.
    d2.SetDBDateTime(QString());
    EXPECT_FALSE(d2.IsValid());
    EXPECT_EQ(TQxDateTime::CreateFromDBDate(Q("20240305")).DateTime(), Day);
}

TEST_F(QxDateTime, TimeOfWholeDayValueIsItself)
{
    // A plain fraction would give 0 here and lose the difference between a whole day and midnight.
    EXPECT_EQ(TQxDateTime::CreateFromDateTime(1.0).Time(), 1.0);
    EXPECT_DOUBLE_EQ(TQxDateTime::CreateFromDateTime(Day + 0.25).Time(), 0.25);
}

TEST_F(QxDateTime, WeeksAndWeekDays)
{
    // ISO weeks start on Monday and belong to the year that holds their Thursday. 1 January 2024
    // was a Monday, so 29 February, day 60, falls in week 9. Sunday 3 January 2021 shares its week
    // with Thursday 31 December 2020, hence 53 for both.
    EXPECT_EQ(TQxDateTime::CreateFromDateTime(EncodeDate(2024, 2, 29)).WeekNo(), 9);
    EXPECT_EQ(TQxDateTime::DateTimeToWeekNo(EncodeDate(2021, 1, 3)), 53);
    EXPECT_EQ(TQxDateTime::DBDateToWeekNo(Q("20201231")), 53);
    EXPECT_EQ(TQxDateTime::DBDateTimeToWeekNo(Q("20240101 00:00:00")), 1);
    const TQxDateTime tuesday = TQxDateTime::CreateFromDateTime(Moment);
    EXPECT_EQ(tuesday.WeekDay(), 2);
    EXPECT_EQ(tuesday.WeekDayISO(), 2);
    // Sunday is 7, not 0 or 1, because the count starts with Monday as 1.
    EXPECT_EQ(TQxDateTime::CreateFromDateTime(EncodeDate(2024, 3, 10)).WeekDay(), 7);
}

} // namespace

} // namespace QxDateTimeTestFile
