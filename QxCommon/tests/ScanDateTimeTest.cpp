#include "QxCommon/ScanDateTimeU.h"

#include "testsupport/TestSupport.h"

#include <gtest/gtest.h>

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
    return ScanDateTimeEx(Q(pattern), Q(text), f, 1);
}

QString ErrorOf(const char* pattern, const char* text, const TFormatSettings& f = Fx())
{
    try {
        Scan(pattern, text, f);
    } catch (const EConvertError& e) {
        return e.Message();
    }
    return QStringLiteral("<no error>");
}

const TDateTime Day = EncodeDate(2024, 3, 5);

struct ScanCase {
    const char* name;
    const char* pattern;
    const char* text;
    TDateTime expected;
};

class Reads : public testing::TestWithParam<ScanCase> {};

TEST_P(Reads, TheValue)
{
    EXPECT_NEAR(Scan(GetParam().pattern, GetParam().text), GetParam().expected, 1e-9);
}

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
        ScanCase{"TextLongerThanPattern", "dd/mm/yyyy", "05-03-2024 and more", Day}),
    [](const testing::TestParamInfo<ScanCase>& i) { return std::string(i.param.name); });

TEST(ScanDateTime, TwoDigitYears)
{
    const int century = QDate::currentDate().year() / 100 * 100;
    // Window 0: the current century, whatever the two digits.
    EXPECT_EQ(Scan("dd/mm/yy", "01-02-05", Fx(0)), EncodeDate(century + 5, 2, 1));
    EXPECT_EQ(Scan("dd/mm/yy", "01-02-99", Fx(0)), EncodeDate(century + 99, 2, 1));
    // Window 50: the hundred years ending 50 years from now.
    const int base = QDate::currentDate().year() - 50;
    for (int yy : {0, 5, 49, 50, 75, 99}) {
        int expected = base / 100 * 100 + yy;
        if (expected < base)
            expected += 100;
        EXPECT_EQ(Scan("dd/mm/yy", QStringLiteral("01-02-%1").arg(yy, 2, 10, QLatin1Char('0')).toLatin1().constData()),
                  EncodeDate(expected, 2, 1))
            << yy;
    }
}

TEST(ScanDateTime, StartPositionAndUserSettings)
{
    EXPECT_NEAR(ScanDateTimeEx(Q("hh:nn"), Q("at 14:30"), Fx(), 4), EncodeTime(14, 30, 0, 0), 1e-9);
    TFormatSettings saved = FormatSettings();
    FormatSettings() = Fx();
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

class Refuses : public testing::TestWithParam<ErrorCase> {};

TEST_P(Refuses, WithTheMessage)
{
    EXPECT_EQ(ErrorOf(GetParam().pattern, GetParam().text), Q(GetParam().message));
}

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
        ErrorCase{"TooManyLettersAreText", "mmmmm", "March", "Mismatch char \"M\" <> \"m\" at pattern position 1, string position 1."}),
    [](const testing::TestParamInfo<ErrorCase>& i) { return std::string(i.param.name); });

} // namespace
