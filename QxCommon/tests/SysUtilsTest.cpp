/*
 * Checks text formatting, date and time values, settings taken from locales, number parsing and
 * string comparison against fixed expected results. Most checks that take settings get the shared
 * ones from Fx, or a changed copy, so the machine's locale does not alter the expected texts; the
 * locale tests build theirs from a QLocale. Two tables of rows drive parameterized tests named
 * after the rows, while the other tests call the functions directly and turn a raised
 * EConvertError into its message through ErrorOf. The tests share no changing data, but the time
 * zone test sets TZ for the whole process while it runs.
 */
#include "QxCommon/SysUtilsU.h"

#include "testsupport/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ctime>
#include <thread>
#include <ostream>

// This file's own names, apart from those of the test files compiled with it.
namespace SysUtilsTestFile {

namespace {

// The settings are built on the first call and handed out by const reference, so a test that needs
// another separator or pattern has to copy them first.
const TFormatSettings& Fx()
{
    static const TFormatSettings f = TFormatSettings::Fixed();
    return f;
}

QString Q(const char* s) { return QString::fromUtf8(s); }

// Runs the callable and gives back the message of the EConvertError it raises. Other exception
// types pass through to gtest. Without an exception the placeholder text comes back, which equals
// none of the expected messages, so a missing error shows up as an ordinary mismatch.
template <typename F>
QString ErrorOf(F&& f)
{
    try {
        f();
    } catch (const EConvertError& e) {
        return e.Message();
    }
    return QStringLiteral("<no error>");
}

// ---------------------------------------------------------------------------------------------
// Format

struct FormatCase {
    const char* name;
    const char* fmt;
    // The C++ type written in the row matters as much as the value: -1 and -1LL give different hex
    // texts, and 3 reaches %f as an integer.
    TFormatArgs args;
    const char* expected;
};

// Rows print as their names, so test names stay the same from run to run.
void PrintTo(const FormatCase& Row, std::ostream* Os) { *Os << Row.name; }

// Has no state of its own; it ties the rows below to the test body.
class FormatTest : public testing::TestWithParam<FormatCase> {};

TEST_P(FormatTest, MatchesClassicOutput)
{
    const FormatCase& c = GetParam();
    EXPECT_EQ(Format(Q(c.fmt), c.args, Fx()), Q(c.expected));
}

// In "%d %d %0:d %d" with 10 and 20, the index sets the position back to argument 0, so the last
// %d goes on with argument 1. In "%-*.*f|" the stars take 8 and 1 first, then 3.14159 prints as
// 3.1 with five blanks after it. Fixed rounding works on the stored binary value: 0.125 is an
// exact half and becomes 0.13, while 2.675 is stored slightly lower and becomes 2.67. The
// precision of %e counts all digits of the mantissa, so %.3e gives 1.23.
INSTANTIATE_TEST_SUITE_P(
    Cases, FormatTest,
    testing::Values(
        FormatCase{"TextAndNumber", "%s=%d", {QStringLiteral("a"), 5}, "a=5"},
        FormatCase{"WidthRightAndLeft", "[%5d|%-5d]", {42, 42}, "[   42|42   ]"},
        FormatCase{"PrecisionPadsDigitsAfterSign", "%.5d", {-12}, "-00012"},
        FormatCase{"WidthSmallerThanText", "%2s", {QStringLiteral("abcd")}, "abcd"},
        FormatCase{"Int64", "%d", {9000000000LL}, "9000000000"},
        FormatCase{"HexUpperAndPadded", "%x %.4x", {255, 255}, "FF 00FF"},
        FormatCase{"HexOfNegativeIntegerIs32Bit", "%x", {-1}, "FFFFFFFF"},
        FormatCase{"HexOfNegativeInt64Is64Bit", "%x", {-1LL}, "FFFFFFFFFFFFFFFF"},
        FormatCase{"UnsignedOfNegativeInteger", "%u", {-1}, "4294967295"},
        FormatCase{"IndexMovesFollowingSpecifiers", "%d %d %0:d %d", {10, 20}, "10 20 10 20"},
        FormatCase{"IndexSwapsArguments", "%1:s %0:s", {QStringLiteral("a"), QStringLiteral("b")}, "b a"},
        FormatCase{"IndexWithPrecision", "%2:.2d", {0, 0, 7}, "07"},
        FormatCase{"StarWidth", "%*d", {5, 42}, "   42"},
        FormatCase{"StarWidthAndPrecision", "%-*.*f|", {8, 1, 3.14159}, "3.1     |"},
        FormatCase{"StringPrecisionCuts", "%.3s", {QStringLiteral("abcdef")}, "abc"},
        FormatCase{"CharArgument", "%s%s", {QChar(u'x'), 'y'}, "xy"},
        FormatCase{"UpperCaseLetters", "%S %D", {QStringLiteral("a"), 1}, "a 1"},
        FormatCase{"Percent", "100%%", {}, "100%"},
        FormatCase{"FixedDefaultTwoDecimals", "%f", {1.5}, "1.50"},
        FormatCase{"FixedRoundsHalfAwayFromZero", "%.0f %.0f %.2f", {0.5, -2.5, 0.125}, "1 -3 0.13"},
        FormatCase{"FixedRoundsTheTrueBinaryValue", "%.2f", {2.675}, "2.67"},
        FormatCase{"FixedCarryIntoNewDigit", "%.1f", {9.96}, "10.0"},
        FormatCase{"FixedAcceptsIntegers", "%.1f", {3}, "3.0"},
        FormatCase{"NumberGroupsThousands", "%n", {1234567.891}, "1,234,567.89"},
        FormatCase{"NumberSmall", "%.0n", {999.0}, "999"},
        FormatCase{"MoneyPositiveAndNegative", "%m %m", {1234.5, -1234.5}, "$1,234.50 -$1,234.50"},
        FormatCase{"ExponentDefault", "%e", {1234.5}, "1.23450000000000E+003"},
        FormatCase{"ExponentPrecision", "%.3e", {-0.00012345}, "-1.23E-004"},
        FormatCase{"ExponentOfZero", "%.2e", {0.0}, "0.0E+000"},
        FormatCase{"GeneralShortest", "%g", {0.1 + 0.2}, "0.3"},
        FormatCase{"GeneralWholeNumber", "%g", {100.0}, "100"},
        FormatCase{"GeneralLargeIsScientific", "%g", {1e20}, "1E20"},
        FormatCase{"GeneralSmallIsScientific", "%g %g", {0.0001, 0.00001}, "0.0001 1E-5"},
        FormatCase{"GeneralPrecision", "%.3g", {3.14159}, "3.14"}),
    [](const testing::TestParamInfo<FormatCase>& i) { return std::string(i.param.name); });

TEST(Format, UsesTheSettingsSeparators)
{
    TFormatSettings f = Fx();
    f.DecimalSeparator = QLatin1Char(',');
    f.ThousandSeparator = QLatin1Char('.');
    // Only %n groups: 1234.5 becomes 1.234,50, while %f and %g take just the decimal separator,
    // giving 0,25 and 1,5.
    EXPECT_EQ(Format(Q("%n|%f|%g"), {1234.5, 0.25, 1.5}, f), Q("1.234,50|0,25|1,5"));
}

TEST(Format, PointerIsFullWidthHex)
{
    int x = 0;
    const QString s = Format(Q("%p"), {&x}, Fx());
    // The length has to be checked separately: the next line pads to s.size(), so alone it would
    // also accept a text without its leading zeros. A 64-bit build expects 16 digits.
    EXPECT_EQ(s.size(), int(sizeof(void*) * 2));
    // The address differs between runs, so the expected text is worked out from the pointer
    // itself.
    EXPECT_EQ(s, QString::number(reinterpret_cast<quintptr>(&x), 16).toUpper().rightJustified(s.size(), QLatin1Char('0')));
}

// Two messages are kept apart: one for a specifier that is unknown, cut off or given the wrong
// type, the other for a specifier that reaches past the last argument. Both quote the complete
// format string, so "n=" is part of the first message.
TEST(Format, MisfitsRaiseWithTheWholeFormat)
{
    EXPECT_EQ(ErrorOf([] { Format(Q("n=%d"), {QStringLiteral("x")}, Fx()); }),
              Q("Format 'n=%d' invalid or incompatible with argument"));
    // A double is not cut down to an integer for %d, though %f accepts an integer.
    EXPECT_EQ(ErrorOf([] { Format(Q("%d"), {1.5}, Fx()); }), Q("Format '%d' invalid or incompatible with argument"));
    EXPECT_EQ(ErrorOf([] { Format(Q("%s"), {1}, Fx()); }), Q("Format '%s' invalid or incompatible with argument"));
    EXPECT_EQ(ErrorOf([] { Format(Q("%q"), {1}, Fx()); }), Q("Format '%q' invalid or incompatible with argument"));
    // The format ends right after the percent sign, so there is no letter to act on.
    EXPECT_EQ(ErrorOf([] { Format(Q("50%"), {}, Fx()); }), Q("Format '50%' invalid or incompatible with argument"));
    EXPECT_EQ(ErrorOf([] { Format(Q("%s %s"), {QStringLiteral("a")}, Fx()); }), Q("No argument for format '%s %s'"));
    // Indexes count from zero, so 3 asks for a fourth argument while the list holds one.
    EXPECT_EQ(ErrorOf([] { Format(Q("%3:s"), {QStringLiteral("a")}, Fx()); }), Q("No argument for format '%3:s'"));
}

// ---------------------------------------------------------------------------------------------
// Encoding and decoding

TEST(DateTime, EncodesDaysFrom1899_12_30)
{
    EXPECT_EQ(EncodeDate(1899, 12, 30), 0);
    EXPECT_EQ(EncodeDate(2024, 3, 5), 45356);
    EXPECT_EQ(EncodeDate(1899, 12, 29), -1);
    EXPECT_DOUBLE_EQ(EncodeTime(12, 0, 0, 0), 0.5);
    // Before day 0 the whole part names the day and the size of the fraction gives the time. 29
    // December is -1 and 6:00 is 0.25, which makes -1.25; plain addition would give -0.75, a
    // different moment.
    EXPECT_DOUBLE_EQ(EncodeDateTime(1899, 12, 29, 6, 0, 0, 0), -1.25);
    // Days of the week run from Sunday as 1 to Saturday as 7.
    EXPECT_EQ(DayOfWeek(EncodeDate(2024, 3, 5)), 3); // Tuesday
    EXPECT_EQ(DayOfWeek(EncodeDate(1899, 12, 30)), 7);
}

TEST(DateTime, EncodeRefusesWhatDoesNotExist)
{
    // 2023 is not a leap year, whereas 29 February 2024 passes below.
    EXPECT_EQ(ErrorOf([] { EncodeDate(2023, 2, 29); }), Q("Invalid argument to date encode"));
    EXPECT_EQ(ErrorOf([] { EncodeDate(0, 1, 1); }), Q("Invalid argument to date encode"));
    EXPECT_EQ(ErrorOf([] { EncodeTime(24, 0, 0, 0); }), Q("Invalid argument to time encode"));
    TDateTime d = 7;
    // The Try forms report failure by their return value instead of raising, and deliver the
    // result through the last parameter.
    EXPECT_TRUE(TryEncodeDate(2024, 2, 29, d));
    EXPECT_FALSE(TryEncodeTime(1, 60, 0, 0, d));
}

TEST(DateTime, DecodeRoundsToWholeMilliseconds)
{
    Word y, m, d, h, n, s, ms;
    const TDateTime day = EncodeDate(2024, 12, 31);
    // 0.4 of a millisecond is rounded away, so the time stays at the last millisecond of the day.
    DecodeDateTime(day + 86399999.4 / MSecsPerDay, y, m, d, h, n, s, ms);
    EXPECT_EQ(QList<int>({y, m, d, h, n, s, ms}), QList<int>({2024, 12, 31, 23, 59, 59, 999}));
    // 86399999.6 rounds up to 86400000, a full day. The carry runs through every field, from the
    // milliseconds to the year, so rounding has to come before the value is split.
    DecodeDateTime(day + 86399999.6 / MSecsPerDay, y, m, d, h, n, s, ms);
    EXPECT_EQ(QList<int>({y, m, d, h, n, s, ms}), QList<int>({2025, 1, 1, 0, 0, 0, 0}));
    // Before day 0 the fraction still counts forward from the start of the day.
    DecodeDateTime(-1.25, y, m, d, h, n, s, ms);
    EXPECT_EQ(QList<int>({y, m, d, h, n, s, ms}), QList<int>({1899, 12, 29, 6, 0, 0, 0}));
}

TEST(DateTime, ArithmeticRunsOnTheTimeLine)
{
    // Eighteen hours before day 0 is 6:00 on 29 December, written -1.25. Subtracting 18/24 from 0
    // would give -0.75, which reads as 18:00 on day 0.
    EXPECT_DOUBLE_EQ(IncHour(0, -18), -1.25);
    EXPECT_DOUBLE_EQ(IncHour(-1.25, 18), 0);
    EXPECT_DOUBLE_EQ(IncDay(45356.5, 2), 45358.5);
    // The result is positive in either argument order: here the earlier time comes first, on the
    // next line the later one.
    EXPECT_EQ(MilliSecondsBetween(EncodeTime(1, 0, 0, 0), EncodeTime(1, 0, 1, 500)), 1500);
    // 2999 milliseconds hold two whole seconds; the rest is cut off, not rounded.
    EXPECT_EQ(SecondsBetween(IncMilliSecond(10, 2999), 10), 2);
}

TEST(DateTime, QDateTimeRoundTrip)
{
    const QDateTime q(QDate(2024, 3, 5), QTime(14, 7, 9, 45));
    const TDateTime v = QDateTimeToDateTime(q);
    EXPECT_DOUBLE_EQ(v, EncodeDateTime(2024, 3, 5, 14, 7, 9, 45));
    // A double cannot hold this time of day exactly, so the equality needs the way back to land on
    // the whole millisecond.
    EXPECT_EQ(DateTimeToQDateTime(v), q);
    EXPECT_EQ(DateTimeToQDateTime(-1.25), QDateTime(QDate(1899, 12, 29), QTime(6, 0)));
    EXPECT_EQ(QDateTimeToDateTime(QDateTime(QDate(1899, 12, 29), QTime(6, 0))), -1.25);
    // The invalid value and a null QDateTime stand for each other, in both directions.
    EXPECT_FALSE(DateTimeToQDateTime(InvalidDateTime).isValid());
    EXPECT_EQ(QDateTimeToDateTime(QDateTime()), InvalidDateTime);
    // The time of day is dropped: shortly before midnight still belongs to the same date.
    EXPECT_EQ(DateTimeToQDate(45356.99), QDate(2024, 3, 5));
    // The two clock readings happen one after the other, so one second of difference is allowed.
    EXPECT_NEAR(Now(), QDateTimeToDateTime(QDateTime::currentDateTime()), 1.0 / 86400);
}

// The local clock is UTC plus the zone's offset, whatever the zone; a thread that has not read
// the clock in this second finds the zone as it is now.
TEST(DateTime, NowIsTheUtcTimePlusTheZonesOffset)
{
    struct Zone {
        // POSIX zone strings count hours west of Greenwich as positive, so "XXX-5:30" is 5.5 hours
        // ahead of UTC and the sign in Hours is the opposite one.
        const char* Tz;
        double Hours;
    };
    for (const Zone z : {Zone{"XXX-5:30", 5.5}, Zone{"YYY+3", -3}, Zone{"UTC0", 0}}) {
        ixotest::ScopedEnv tz("TZ", z.Tz);
        ::tzset();
        TDateTime now = 0, utc = 0;
        // A new thread for each zone has not read the clock before, so it cannot carry over the
        // zone of the previous pass. The join also has to come before now and utc are read, since
        // the thread writes them by reference.
        std::thread([&] {
            const QDateTime u = QDateTime::currentDateTimeUtc();
            now = Now();
            // Built from the UTC fields directly, with no zone conversion, so the difference from
            // Now is the offset alone.
            utc = EncodeDateTime(u.date().year(), u.date().month(), u.date().day(), u.time().hour(), u.time().minute(),
                                 u.time().second(), u.time().msec());
        }).join();
        EXPECT_NEAR(now - utc, z.Hours / 24, 1.0 / 86400) << z.Tz;
    }
    ::tzset();
}

// ---------------------------------------------------------------------------------------------
// FormatDateTime

struct DateFormatCase {
    const char* name;
    const char* fmt;
    const char* expected;
};

void PrintTo(const DateFormatCase& Row, std::ostream* Os) { *Os << Row.name; }

class FormatDateTimeTest : public testing::TestWithParam<DateFormatCase> {};

TEST_P(FormatDateTimeTest, MatchesClassicOutput)
{
    // Month, day, minute, second and millisecond all have fewer digits than their full width and
    // the hour is past noon, so this one value shows both padding and the 12-hour clock.
    const TDateTime v = EncodeDateTime(2024, 3, 5, 14, 7, 9, 45); // a Tuesday
    EXPECT_EQ(FormatDateTime(Q(GetParam().fmt), v, Fx()), Q(GetParam().expected));
}

// The letter m means minutes when the specifier before it is an hour and the month otherwise: in
// "h:m d/m/yy" the first gives 7 and the second 3. A slash prints the date separator of the
// settings, here a hyphen. An am/pm mark changes an hour written before it, so hh turns 14 into
// 02, and the mark keeps the letter case of the format. Quoted text is copied as it stands, and an
// empty format acts as "c".
INSTANTIATE_TEST_SUITE_P(
    Cases, FormatDateTimeTest,
    testing::Values(DateFormatCase{"AllNumbers", "yyyy-mm-dd hh:nn:ss.zzz", "2024-03-05 14:07:09.045"},
                    DateFormatCase{"MmAfterHhIsMinutes", "hh:mm", "14:07"},
                    DateFormatCase{"MAfterOtherLetterIsMonth", "h:m d/m/yy", "14:7 5-3-24"},
                    DateFormatCase{"ShortNumbers", "d.m.y z", "5.3.24 45"},
                    DateFormatCase{"Names", "ddd dddd mmm mmmm", "Tue Tuesday Mar March"},
                    DateFormatCase{"AmPmAsWritten", "hh:nn am/pm", "02:07 pm"},
                    DateFormatCase{"AP", "h A/P", "2 P"},
                    DateFormatCase{"AmPmFromSettings", "h ampm", "2 PM"},
                    DateFormatCase{"ShortAndLongDate", "ddddd|dddddd", "2024-03-05|Tuesday 5 March 2024"},
                    DateFormatCase{"ShortAndLongTime", "t|tt", "14:07|14:07:09"},
                    DateFormatCase{"C", "c", "2024-03-05 14:07:09"},
                    DateFormatCase{"EmptyIsC", "", "2024-03-05 14:07:09"},
                    DateFormatCase{"QuotedLiterals", "\"hh\" 'at' hh", "hh at 14"},
                    DateFormatCase{"DayNamesByA", "aaa aaaa", "Tue Tuesday"},
                    DateFormatCase{"OtherCharactersAsThey Are", "[yyyy]#", "[2024]#"}),
    [](const testing::TestParamInfo<DateFormatCase>& i) {
        std::string n(i.param.name);
        // gtest does not accept blanks in test names, and one row's name contains one.
        std::erase(n, ' ');
        return n;
    });

TEST(FormatDateTime, NumbersArePaddedWithZerosToTheirWidth)
{
    // The year 5 and 7 milliseconds show the padding at its longest: yyyy gives 0005 and zzz gives
    // 007, while the single letters print the bare number.
    EXPECT_EQ(FormatDateTime(Q("yyyy yy m mm d dd h hh n nn s ss z zzz"), EncodeDateTime(5, 1, 2, 0, 0, 0, 7), Fx()),
              Q("0005 05 1 01 2 02 0 00 0 00 0 00 7 007"));
    EXPECT_EQ(FormatDateTime(Q("yyyy zzz"), EncodeDateTime(9999, 12, 31, 23, 59, 59, 999), Fx()), Q("9999 999"));
}

TEST(FormatDateTime, TwelveHourClockAroundMidnightAndNoon)
{
    // Hour 0 is written as 12 am and hour 12 stays 12 pm; from 13 on, 12 is taken off, so 23
    // becomes 11.
    EXPECT_EQ(FormatDateTime(Q("h:nn am/pm"), EncodeTime(0, 5, 0, 0), Fx()), Q("12:05 am"));
    EXPECT_EQ(FormatDateTime(Q("h:nn am/pm"), EncodeTime(12, 30, 0, 0), Fx()), Q("12:30 pm"));
    EXPECT_EQ(FormatDateTime(Q("h:nn am/pm"), EncodeTime(23, 0, 0, 0), Fx()), Q("11:00 pm"));
}

TEST(FormatDateTime, CLeavesOutMidnightAndNullSeparatorsVanish)
{
    // A value without a time of day prints as the date alone.
    EXPECT_EQ(FormatDateTime(Q("c"), EncodeDate(2024, 3, 5), Fx()), Q("2024-03-05"));
    TFormatSettings f = Fx();
    // A null QChar as separator writes nothing at all, so the slashes in the format disappear.
    f.DateSeparator = QChar();
    EXPECT_EQ(FormatDateTime(Q("yyyy/mm/dd"), EncodeDate(2024, 3, 5), f), Q("20240305"));
}

TEST(FormatDateTime, NestedFormatsStopAtTheSecondLevel)
{
    TFormatSettings f = Fx();
    f.ShortDateFormat = QStringLiteral("ddddd"); // names itself
    // The outer ddddd expands ShortDateFormat, which again holds ddddd. That second level yields
    // nothing, so a pattern naming itself ends in an empty text instead of endless recursion.
    EXPECT_EQ(FormatDateTime(Q("ddddd"), EncodeDate(2024, 3, 5), f), QString());
}

// ---------------------------------------------------------------------------------------------
// Format settings from locales

TEST(FormatSettings, LocaleFormatsReadAsTheLocaleWritesThem)
{
    const QDate day(2024, 3, 5);
    const TDateTime v = QDateToDateTime(day) + EncodeTime(14, 7, 9, 0);
    for (const char* name : {"sv_SE", "en_US", "en_GB", "de_DE", "fr_FR", "ja_JP", "hu_HU"}) {
        SCOPED_TRACE(name);
        const QLocale loc{QString::fromLatin1(name)};
        const TFormatSettings f = TFormatSettings::Create(loc);
        // The expected texts come from QLocale at run time, so the test follows the locale data of
        // the Qt in use rather than fixed strings.
        EXPECT_EQ(FormatDateTime(f.ShortDateFormat, v, f), loc.toString(day, QLocale::ShortFormat));
        EXPECT_EQ(FormatDateTime(f.LongDateFormat, v, f), loc.toString(day, QLocale::LongFormat));
        EXPECT_EQ(FormatDateTime(f.ShortTimeFormat, v, f), loc.toString(QTime(14, 7, 9), QLocale::ShortFormat));
        // The name arrays start at index 0 and QLocale counts months from 1, so index 2 is March.
        EXPECT_EQ(f.LongMonthNames[2], loc.monthName(3));
        // The day arrays start with Sunday, which QLocale numbers 7.
        EXPECT_EQ(f.ShortDayNames[0], loc.dayName(7, QLocale::ShortFormat));
        EXPECT_EQ(QString(f.DecimalSeparator), loc.decimalPoint());
        EXPECT_EQ(f.TwoDigitYearCenturyWindow, 50);
    }
}

TEST(FormatSettings, SwedishSeparatorsAndLetters)
{
    const TFormatSettings f = TFormatSettings::Create(QLocale(QLocale::Swedish, QLocale::Sweden));
    EXPECT_EQ(f.DecimalSeparator, QLatin1Char(','));
    EXPECT_EQ(f.DateSeparator, QLatin1Char('-'));
    EXPECT_EQ(f.TimeSeparator, QLatin1Char(':'));
    // The pattern keeps slashes as placeholders; with the hyphen as DateSeparator it still prints
    // 2024-03-05.
    EXPECT_EQ(f.ShortDateFormat, Q("yyyy/mm/dd"));
    EXPECT_EQ(f.ShortTimeFormat, Q("hh:nn"));
    EXPECT_EQ(f.ListSeparator, QLatin1Char(';'));
}

// ---------------------------------------------------------------------------------------------
// Text to date and time

TEST(StrToDateTime, ReadsByTheSettings)
{
    const TDateTime day = EncodeDate(2024, 3, 5);
    EXPECT_DOUBLE_EQ(StrToDateTime(Q("2024-03-05 14:07:09"), Fx()), day + EncodeTime(14, 7, 9, 0));
    EXPECT_DOUBLE_EQ(StrToDateTime(Q("2024-03-05"), Fx()), day);
    // Blanks may stand in front and around the separators, parts may lack their leading zero, and
    // pm lifts 2 to 14.
    EXPECT_DOUBLE_EQ(StrToDateTime(Q("  2024 - 3 - 5  2:07 pm"), Fx()), day + EncodeTime(14, 7, 0, 0));
    // The digits after the decimal separator are a count of milliseconds, not a fraction of a
    // second: .5 means 5 ms, not 500.
    EXPECT_DOUBLE_EQ(StrToDateTime(Q("14:07:09.5"), Fx()), EncodeTime(14, 7, 9, 5));
    EXPECT_DOUBLE_EQ(StrToDateTime(Q("24-03-05"), Fx()), day); // two-digit year in the window
    EXPECT_DOUBLE_EQ(StrToDate(Q("2024-3-5"), Fx()), day);
    // 12 AM is midnight, the start of the day, hence 0.
    EXPECT_DOUBLE_EQ(StrToTime(Q("12 AM"), Fx()), 0);

    TFormatSettings dmy = Fx();
    // The pattern sets the order of day, month and year, while the character expected between them
    // comes from DateSeparator. So 05.03.2024 reads as 5 March although the pattern has slashes.
    dmy.ShortDateFormat = QStringLiteral("dd/mm/yyyy");
    dmy.DateSeparator = QLatin1Char('.');
    EXPECT_DOUBLE_EQ(StrToDateTime(Q("05.03.2024 14:07"), dmy), day + EncodeTime(14, 7, 0, 0));
    TFormatSettings mdy = Fx();
    mdy.ShortDateFormat = QStringLiteral("m/d/yyyy");
    mdy.DateSeparator = QLatin1Char('/');
    EXPECT_DOUBLE_EQ(StrToDate(Q("3/5/2024"), mdy), day);
}

TEST(StrToDateTime, RefusesWithTheClassicMessages)
{
    TDateTime v = 0;
    // The texts fail for different reasons: a day that does not exist, an hour past 23, text left
    // over, nothing to read, an hour above 12 with PM, and no digits.
    for (const char* bad : {"2024-02-30", "2024-03-05 25:00", "2024-03-05 14:07 x", "", "13 PM", "abc"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(TryStrToDateTime(Q(bad), v, Fx()));
    }
    EXPECT_EQ(ErrorOf([] { StrToDateTime(Q("2024-02-30"), Fx()); }), Q("'2024-02-30' is not a valid date and time"));
    // The text is a proper time, but StrToDate takes a date, and the message names the kind that
    // was asked for.
    EXPECT_EQ(ErrorOf([] { StrToDate(Q("14:07"), Fx()); }), Q("'14:07' is not a valid date"));
    EXPECT_EQ(ErrorOf([] { StrToTime(Q("2024-03-05"), Fx()); }), Q("'2024-03-05' is not a valid time"));
}

// ---------------------------------------------------------------------------------------------
// Numbers

TEST(StrToInt, ClassicRules)
{
    struct Row {
        const char* text;
        bool ok;
        int value;
    };
    // Hex digits may follow $, 0x or x, with a sign in front, and they fill the 32 bits directly:
    // $FFFFFFFF is -1, while $1FFFFFFFF needs 33 bits and decimal 2147483648 is past the largest
    // int. Leading blanks pass, but a trailing blank or a tab does not. The smallest int is
    // written as a subtraction because 2147483648 does not fit an int literal.
    const Row rows[] = {{"12", true, 12},         {"  -12", true, -12},     {"+7", true, 7},
                        {"$FF", true, 255},       {"0x1f", true, 31},       {"x10", true, 16},
                        {"-$10", true, -16},      {"$FFFFFFFF", true, -1},  {"2147483647", true, 2147483647},
                        {"-2147483648", true, -2147483647 - 1},
                        {"", false, 0},           {"12 ", false, 0},        {"1.5", false, 0},
                        {"2147483648", false, 0}, {"$1FFFFFFFF", false, 0}, {"abc", false, 0},
                        {"-", false, 0},          {"$", false, 0},          {"\t1", false, 0}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.text);
        int v = -99;
        EXPECT_EQ(TryStrToInt(Q(r.text), v), r.ok);
        // After a failure the content of v is left open; the test does not depend on it.
        if (r.ok) {
            EXPECT_EQ(v, r.value);
        }
    }
    std::int64_t big = 0;
    EXPECT_TRUE(TryStrToInt64(Q("-9223372036854775808"), big));
    EXPECT_EQ(big, std::numeric_limits<std::int64_t>::min());
    // One above the largest 64-bit value, so it is refused instead of wrapping round to the
    // smallest.
    EXPECT_FALSE(TryStrToInt64(Q("9223372036854775808"), big));
    EXPECT_EQ(StrToIntDef(Q("x"), 7), 7);
    EXPECT_EQ(ErrorOf([] { StrToInt(Q("abc")); }), Q("'abc' is not a valid integer value"));
    EXPECT_EQ(IntToStr(-5), Q("-5"));
    EXPECT_EQ(IntToHex(255, 4), Q("00FF"));
}

TEST(Floats, ToAndFromText)
{
    // The text has at most 15 significant digits, which hides the binary error in
    // 0.30000000000000004. The same limit turns 123456789012345678 into 1.23456789012346E17.
    EXPECT_EQ(FloatToStr(0.1 + 0.2, Fx()), Q("0.3"));
    EXPECT_EQ(FloatToStr(-1.5, Fx()), Q("-1.5"));
    EXPECT_EQ(FloatToStr(0, Fx()), Q("0"));
    EXPECT_EQ(FloatToStr(1e20, Fx()), Q("1E20"));
    EXPECT_EQ(FloatToStr(123456789012345678.0, Fx()), Q("1.23456789012346E17"));
    EXPECT_EQ(FloatToStr(std::nan(""), Fx()), Q("NAN"));

    // Blanks are accepted on both sides here, whereas TryStrToInt refuses a trailing one.
    EXPECT_DOUBLE_EQ(StrToFloat(Q(" -2.5e3 "), Fx()), -2500);
    EXPECT_DOUBLE_EQ(StrToFloat(Q(".5"), Fx()), 0.5);
    TFormatSettings comma = Fx();
    comma.DecimalSeparator = QLatin1Char(',');
    EXPECT_DOUBLE_EQ(StrToFloat(Q("1,5"), comma), 1.5);
    double v;
    // Neither a foreign decimal separator nor thousands grouping is read: with a point as
    // separator, both "1,5" and "1,000.0" fail.
    for (const char* bad : {"1,5", "", "e5", "1e", "1.5x", "1,000.0", "--1"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(TryStrToFloat(Q(bad), v, Fx()));
    }
    EXPECT_EQ(ErrorOf([] { StrToFloat(Q("1,5"), Fx()); }), Q("'1,5' is not a valid floating point value"));
}

// ---------------------------------------------------------------------------------------------
// Texts

TEST(Texts, TrimRemovesControlCharactersAndBlanks)
{
    // The blank after \x01 also ends the escape. Without it the following a would count as a
    // further hex digit and the text would hold another character.
    const QString s = QString::fromUtf8("\t\x01 a b\r\n ");
    EXPECT_EQ(Trim(s), Q("a b"));
    EXPECT_EQ(TrimLeft(s), Q("a b\r\n "));
    EXPECT_EQ(TrimRight(s), QString::fromUtf8("\t\x01 a b"));
    EXPECT_EQ(Trim(Q("\u00a0x\u00a0")), Q("\u00a0x\u00a0")); // only codes up to 32
}

TEST(Texts, OrdinalComparisonFoldsAsciiOnly)
{
    EXPECT_LT(CompareText(Q("abc"), Q("ABD")), 0);
    EXPECT_EQ(CompareText(Q("Hello"), Q("hELLO")), 0);
    EXPECT_TRUE(SameText(Q("Hello"), Q("HELLO")));
    // The letters beyond ASCII are not folded, so these differ in their first character although
    // the rest matches.
    EXPECT_FALSE(SameText(Q("\u00e5sa"), Q("\u00c5SA")));
    // Compares by code: a is 97 and B is 66. The locale comparison in the next test puts them the
    // other way round.
    EXPECT_GT(CompareStr(Q("a"), Q("B")), 0);
    EXPECT_EQ(UpperCase(Q("\u00e4b")), Q("\u00e4B"));
    EXPECT_EQ(AnsiUpperCase(Q("\u00e4b")), Q("\u00c4B"));
    EXPECT_EQ(QuotedStr(Q("it's")), Q("'it''s'"));
}

TEST(Texts, LocaleComparisonIgnoresCaseAndOrdersLettersNaturally)
{
    EXPECT_TRUE(AnsiSameText(Q("\u00c5sa"), Q("\u00e5SA")));
    EXPECT_EQ(AnsiCompareText(Q("abc"), Q("ABC")), 0);
    EXPECT_LT(AnsiCompareText(Q("a"), Q("B")), 0);
    EXPECT_LT(AnsiCompareText(Q("\u00e4"), Q("b")), 0);
    // Case still counts in this comparison, yet it does not separate the alphabet into two blocks:
    // a comes before B.
    EXPECT_NE(AnsiCompareStr(Q("abc"), Q("ABC")), 0);
    EXPECT_LT(AnsiCompareStr(Q("a"), Q("B")), 0);
    // Ignoring case does not mean ignoring accents.
    EXPECT_FALSE(AnsiSameText(Q("a"), Q("\u00e4")));
}

} // namespace

} // namespace SysUtilsTestFile
