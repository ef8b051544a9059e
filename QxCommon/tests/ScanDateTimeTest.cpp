/*
 * Checks that text is read through a date and time pattern into the right TDateTime, or refused
 * with the exact message. Tables of rows feed parameterized tests: one for values, one for
 * messages, and one that formats instants and scans the result again. The helpers pass a fixed
 * TFormatSettings explicitly, so these tables do not depend on the user's locale. Two-digit years
 * are instead worked out from today's date, and one test briefly swaps the global FormatSettings()
 * to reach ScanDateTime, which takes no settings argument.
 */
#include "QxCommon/ScanDateTimeU.h"

#include "testsupport/TestSupport.h"

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

// This file's own names, apart from those of the test files compiled with it.
namespace ScanDateTimeTestFile {

namespace {

QString Q(const char* s) { return QString::fromUtf8(s); }

// Fixed settings: date separator "-", short date "yyyy/mm/dd", long time "hh:nn:ss", "AM"/"PM".
TFormatSettings Fx(int window = 50)
{
    TFormatSettings f = TFormatSettings::Fixed();
    f.TwoDigitYearCenturyWindow = window;
    return f;
}

TDateTime Scan(const char* pattern, const char* text, const TFormatSettings& f = Fx())
{
    // The last argument is the 1-based position in the text where reading starts, so 1 takes in
    // the whole text.
    return ScanDateTimeEx(Q(pattern), Q(text), f, 1);
}

// Turns a refusal into its message so that it can be compared as text. A scan that succeeds gives
// a marker no row expects, so wrongly accepted text fails the comparison. Only EConvertError is
// caught here.
QString ErrorOf(const char* pattern, const char* text, const TFormatSettings& f = Fx())
{
    try {
        Scan(pattern, text, f);
    } catch (const EConvertError& e) {
        return e.Message();
    }
    return QStringLiteral("<no error>");
}

// Day 5 and month 3 are both valid as either field, so swapping them would give 3 May and fail the
// comparison instead of passing unnoticed.
const TDateTime Day = EncodeDate(2024, 3, 5);

struct ScanCase {
    const char* name;
    const char* pattern;
    const char* text;
    // Whole days plus the time of day as a fraction: 14:30 is about 0.604167, and a date with a
    // time is the sum of both.
    TDateTime expected;
};

// Rows print as their names, so test names stay the same from run to run.
void PrintTo(const ScanCase& Row, std::ostream* Os) { *Os << Row.name; }

class Reads : public testing::TestWithParam<ScanCase> {};

TEST_P(Reads, TheValue)
{
    // The tolerance is in days: 1e-9 is about 0.09 ms. It absorbs rounding from adding fractions,
    // while an error of one millisecond (about 1.16e-8) still fails.
    EXPECT_NEAR(Scan(GetParam().pattern, GetParam().text), GetParam().expected, 1e-9);
}

// The letters mm mean minutes right after an hour field and the month elsewhere, which is why
// "hh:mm" and "dd/MM" both have rows. A "/" in the pattern stands for the separator from the
// settings, here "-". Times add up instead of replacing each other: "t|tt" on "14:30|14:30:05"
// gives twice 14:30 plus 5 seconds, more than a whole day. A pattern that ends in a tab may
// outlast the text, and text left over after the pattern is ignored.
INSTANTIATE_TEST_SUITE_P(
    Cases, Reads,
    testing::Values(
        ScanCase{"DateWithSettingsSeparator", "dd/MM/yyyy", "05-03-2024", Day},
        ScanCase{"SingleDigitFields", "d/m/yyyy", "5-3-2024", Day},
        ScanCase{"MmAfterHhIsMinutes", "hh:mm", "14:30", EncodeTime(14, 30, 0, 0)},
        ScanCase{"MAfterHDirectly", "hhmm", "0930", EncodeTime(9, 30, 0, 0)},
        ScanCase{"TrailingAPIsAfternoon", "hh:mm:ss a/p", "02:15:00 p", EncodeTime(14, 15, 0, 0)},
        ScanCase{"AmPmIgnoresCase", "hh:nn am/pm", "02:30 Pm", EncodeTime(14, 30, 0, 0)},
        ScanCase{"AmPmMorning", "hh:nn AM/PM", "02:30 am", EncodeTime(2, 30, 0, 0)},
        ScanCase{"AmPmFromSettings", "hh:nn ampm", "02:30 PM", EncodeTime(14, 30, 0, 0)},
        ScanCase{"SecondsAndMilliseconds", "hh:nn:ss.zzz", "14:30:05.250", EncodeTime(14, 30, 5, 250)},
        ScanCase{"PatternEndingInTabMayBeLonger", "hh:nn:ss\t", "14:30", EncodeTime(14, 30, 0, 0)},
        ScanCase{"TabSkipsBlanksAndLineBreaks", "hh\tnn", "14 \r\n30", EncodeTime(14, 30, 0, 0)},
        ScanCase{"TimeAloneIsBelowOne", "hh:nn", "23:59", EncodeTime(23, 59, 0, 0)},
        ScanCase{"MonthName", "dd mmm yyyy", "05 MAR 2024", Day},
        ScanCase{"DayNameThenDay", "ddd dd/mm/yyyy", "Tue 05-03-2024", Day},
        ScanCase{"QuotedLiteral", "'on' dd/mm/yyyy", "on 05-03-2024", Day},
        ScanCase{"DoubleQuotedLiteral", "\"d\"dd/mm/yyyy", "d05-03-2024", Day},
        ScanCase{"AnyCharacter", "yyyy?mm?dd", "2024x03y05", Day},
        ScanCase{"ShortDateNested", "ddddd", "2024-03-05", Day},
        ScanCase{"ShortAndLongTimeNested", "t|tt", "14:30|14:30:05", 2 * EncodeTime(14, 30, 0, 0) + EncodeTime(0, 0, 5, 0)},
        ScanCase{"CDateAndTime", "c", "2024-03-05 14:30:05", Day + EncodeTime(14, 30, 5, 0)},
        ScanCase{"CDateAlone", "c", "2024-03-05", Day},
        ScanCase{"TextLongerThanPattern", "dd/mm/yyyy", "05-03-2024 and more", Day},
        ScanCase{"TenYearDigits", "dd/mm/yyyyyyyyyy", "05-03-0000002024", Day}),
    [](const testing::TestParamInfo<ScanCase>& i) { return std::string(i.param.name); });

TEST(ScanDateTime, TwoDigitYears)
{
    // Integer division drops the last two digits: 2024 / 100 * 100 is 2000.
    const int century = QDate::currentDate().year() / 100 * 100;
    // Window 0: the current century, whatever the two digits.
    EXPECT_EQ(Scan("dd/mm/yy", "01-02-05", Fx(0)), EncodeDate(century + 5, 2, 1));
    EXPECT_EQ(Scan("dd/mm/yy", "01-02-99", Fx(0)), EncodeDate(century + 99, 2, 1));
    // Window 50: the hundred years ending 50 years from now.
    const int base = QDate::currentDate().year() - 50;
    // The values lie at both ends and around the middle of the range, so that some fall in each of
    // the two centuries the window usually spans.
    for (int yy : {0, 5, 49, 50, 75, 99}) {
        int expected = base / 100 * 100 + yy;
        // A year before the window moves up one century. With 2024 as the current year, base is
        // 1974: 75 gives 1975 and stays, while 5 gives 1905 and becomes 2005.
        if (expected < base)
            expected += 100;
        // Padding to two digits turns 5 into "05". The temporary byte array lives until the end of
        // the full expression, so the pointer stays valid while Scan reads it.
        EXPECT_EQ(Scan("dd/mm/yy", QStringLiteral("01-02-%1").arg(yy, 2, 10, QLatin1Char('0')).toLatin1().constData()),
                  EncodeDate(expected, 2, 1))
            << yy;
    }
}

TEST(ScanDateTime, StartPositionAndUserSettings)
{
    // Position 4 is the "1" of "14:30"; the three characters "at " before it are never matched
    // against the pattern.
    EXPECT_NEAR(ScanDateTimeEx(Q("hh:nn"), Q("at 14:30"), Fx(), 4), EncodeTime(14, 30, 0, 0), 1e-9);
    // FormatSettings() gives access to one object shared by the whole process, so a copy is kept
    // and put back for the tests that run later. EXPECT_EQ does not leave the function on a
    // mismatch, so the restoring line is still reached then.
    TFormatSettings saved = FormatSettings();
    FormatSettings() = Fx();
    // The separator differs from the "-" of Fx(), so the scan succeeds only if it really uses the
    // global settings.
    FormatSettings().DateSeparator = QLatin1Char('.');
    EXPECT_EQ(ScanDateTime(Q("dd/mm/yyyy"), Q("05.03.2024")), Day);
    FormatSettings() = saved;
}

struct ErrorCase {
    const char* name;
    const char* pattern;
    const char* text;
    const char* message;
};

// googletest finds PrintTo by argument-dependent lookup, so each overload has to stay in the
// namespace of its row type.
void PrintTo(const ErrorCase& Row, std::ostream* Os) { *Os << Row.name; }

class Refuses : public testing::TestWithParam<ErrorCase> {};

TEST_P(Refuses, WithTheMessage)
{
    EXPECT_EQ(ErrorOf(GetParam().pattern, GetParam().text), Q(GetParam().message));
}

// Positions count from 1, and pattern positions include quotes: in "'on' hh" the "o" is at 2 while
// the text is still at 1. Inside a nested format the outer offset is added: in "[ddddd]" the first
// separator is the fifth character of "yyyy/mm/dd", reported as 6. Five m's are no field and count
// as literal text, compared with case, hence "M" against "m". The ampm texts from the settings are
// case-sensitive too, unlike am/pm written in the pattern.
INSTANTIATE_TEST_SUITE_P(
    Cases, Refuses,
    testing::Values(
        ErrorCase{"WrongDateSeparator", "dd/MM/yyyy", "05.03.2024",
                  "Mismatch char \".\" <> \"-\" at pattern position 3, string position 3."},
        ErrorCase{"WrongTimeSeparator", "hh:nn", "14.30", "Mismatch char \".\" <> \":\" at pattern position 3, string position 3."},
        ErrorCase{"WrongLiteral", "'on' hh", "at 14", "Mismatch char \"a\" <> \"o\" at pattern position 2, string position 1."},
        ErrorCase{"NestedPositionsCountTheOffset", "[ddddd]", "[2024.03.05]",
                  "Mismatch char \".\" <> \"-\" at pattern position 6, string position 6."},
        ErrorCase{"NoDigit", "hh:nn", "ab:cd", "Pattern mismatch char \"H\" at position 1."},
        ErrorCase{"NoDigitLater", "dd/mm/yyyy", "05-x3-2024", "Pattern mismatch char \"M\" at position 4."},
        ErrorCase{"NoMonthName", "dd mmm yyyy", "05 Foo 2024", "Can't match any allowed value at pattern position 4, string position 4."},
        ErrorCase{"NoAmPm", "hh am/pm", "02 xm", "Can't match any allowed value at pattern position 4, string position 4."},
        ErrorCase{"NoAP", "hh a/p", "02 x", "Can't match any allowed value at pattern position 4, string position 4."},
        ErrorCase{"NoSettingsAmPm", "hh ampm", "02 pm", "Can't match any allowed value at pattern position 4, string position 4."},
        ErrorCase{"LongMinutes", "hh:mmm", "14:030",
                  "mm in a sequence hh:mm is interpreted as minutes. No longer versions allowed! (Position : 4)."},
        ErrorCase{"InputTooShort", "dd/mm/yyyy", "05-03",
                  "Couldn't match entire pattern string. Input too short at pattern position 6."},
        ErrorCase{"EmptyInput", "hh", "", "Couldn't match entire pattern string. Input too short at pattern position 1."},
        ErrorCase{"NoSuchDate", "dd/mm/yyyy", "30-02-2024", "Invalid argument to date encode"},
        ErrorCase{"TooManyLettersAreText", "mmmmm", "March", "Mismatch char \"M\" <> \"m\" at pattern position 1, string position 1."},
        ErrorCase{"TenYearDigitsBeyondAnInteger", "yyyyyyyyyy", "9999999999", "Number out of range at string position 1."}),
    [](const testing::TestParamInfo<ErrorCase>& i) { return std::string(i.param.name); });

// Reading back what FormatDateTime wrote gives the same instant, down to what the pattern holds.
enum class TPrecision { Day, Minute, Second, Millisecond };

struct RoundTripRow {
    const char* name;
    const char* pattern;
    // The finest unit the pattern writes. If it is set finer than that, the expected value holds
    // parts the text has lost and the row fails.
    TPrecision precision;
};

void PrintTo(const RoundTripRow& Row, std::ostream* Os) { *Os << Row.name; }

struct TInstant {
    int Year, Month, Day, Hour, Min, Sec, MSec;
};

// Hours fall on both sides of noon, and midnight and noon have their own rows, because 12-hour
// patterns write both as 12 and only the am or pm text tells them apart.
std::vector<TInstant> Instants()
{
    std::vector<TInstant> all = {
        {2024, 1, 1, 0, 0, 0, 0},       // midnight
        {2024, 1, 1, 0, 30, 0, 0},      // "12:30 am"
        {2024, 1, 1, 12, 0, 0, 0},      // noon
        {2024, 1, 1, 12, 30, 0, 0},     // "12:30 pm"
        {2023, 12, 31, 23, 59, 59, 999},
        {2024, 2, 29, 13, 5, 7, 45},    // a leap day
        {1999, 11, 30, 1, 2, 3, 4},
    };
    // Month m gives day 10 + m, so days run from 11 to 22 and exist in every month; the other
    // fields also stay in range, with seconds reaching 36 at most.
    for (int m = 1; m <= 12; ++m) // every month name
        all.push_back({2025, m, 10 + m, m + 5, 2 * m, 3 * m, 7 * m});
    for (int d = 1; d <= 7; ++d) // every day name, short and long: 1 September 2024 was a Sunday
        all.push_back({2024, 9, d, 11 + d, 59, 1, 999});
    return all;
}

TDateTime Expected(const TInstant& I, TPrecision P)
{
    // These comparisons rely on the enumerators being declared from coarse to fine. At Minute,
    // 23:59:59.999 becomes 23:59:00.000: finer parts are cut off, not rounded.
    const bool min = P >= TPrecision::Minute, sec = P >= TPrecision::Second, ms = P >= TPrecision::Millisecond;
    return EncodeDate(I.Year, I.Month, I.Day)
           + (min ? EncodeTime(I.Hour, I.Min, sec ? I.Sec : 0, ms ? I.MSec : 0) : 0.0);
}

class RoundTrip : public testing::TestWithParam<RoundTripRow> {};

TEST_P(RoundTrip, ScanReadsWhatFormatWrote)
{
    const TFormatSettings f = Fx();
    const QString pattern = Q(GetParam().pattern);
    for (const TInstant& i : Instants()) {
        // The instant is cut to the row's precision before it is formatted, so the text loses
        // nothing and the comparison below can ask for exact equality.
        const TDateTime t = Expected(i, GetParam().precision);
        const QString text = FormatDateTime(pattern, t, f);
        SCOPED_TRACE(text.toStdString());
        // Catching inside the loop lets the remaining instants run after one is refused, and the
        // trace above names the text that failed.
        try {
            EXPECT_EQ(ScanDateTimeEx(pattern, text, f, 1), t);
        } catch (const EConvertError& e) {
            ADD_FAILURE() << e.Message().toStdString();
        }
    }
}

// A nested format counts with what it expands to: "t" holds minutes, "tt" and "c" hold seconds. A
// pattern with an hour from 1 to 12 needs its am/pm field, or afternoon instants would come back
// twelve hours early.
INSTANTIATE_TEST_SUITE_P(
    Patterns, RoundTrip,
    testing::Values(
        RoundTripRow{"Numbers", "yyyy-mm-dd hh:nn:ss.zzz", TPrecision::Millisecond},
        RoundTripRow{"TwelveHourAmPm", "dd/mm/yyyy h:nn am/pm", TPrecision::Minute},
        RoundTripRow{"TwelveHourAP", "yyyy/m/d hh:nn:ss.zzz a/p", TPrecision::Millisecond},
        RoundTripRow{"TwelveHourSettingsTexts", "d mmm yyyy h:nn:ss ampm", TPrecision::Second},
        RoundTripRow{"LongMonthName", "dd mmmm yyyy hh:nn", TPrecision::Minute},
        RoundTripRow{"ShortMonthNameFirst", "mmm d, yyyy", TPrecision::Day},
        RoundTripRow{"LongDayNameAndDate", "dddd dd/mm/yyyy hh:nn:ss", TPrecision::Second},
        RoundTripRow{"ShortDayNameAndDate", "ddd d mmmm yyyy", TPrecision::Day},
        RoundTripRow{"LongDateFormat", "dddddd", TPrecision::Day},
        RoundTripRow{"LongDateFormatAndTime", "dddddd tt.zzz", TPrecision::Millisecond},
        RoundTripRow{"ShortDateFormatAndTime", "ddddd t", TPrecision::Minute},
        RoundTripRow{"DateAndLongTime", "c", TPrecision::Second},
        RoundTripRow{"Quoted", "'on' dddd 'the' d mmmm yyyy 'at' h:nn am/pm", TPrecision::Minute}),
    [](const testing::TestParamInfo<RoundTripRow>& i) { return std::string(i.param.name); });

} // namespace

} // namespace ScanDateTimeTestFile
