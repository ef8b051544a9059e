#pragma once
// The runtime routines every unit takes for granted: date-time encoding with the classic
// rounding rules, format settings, Format and FormatDateTime with their classic letters, number
// and text conversions, and text comparison. Everything works on QString; TDateTime is the day
// count of SystemU.h.

#include "QxCommon/SystemU.h"

#include <QChar>
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QLocale>
#include <QString>

#include <array>
#include <cstdint>

using Word = std::uint16_t;

// ---------------------------------------------------------------------------------------------
// Format settings

// Separators, date and time formats (in the classic letters: d m y h n s z, "/" and ":" for the
// separators, am/pm, a/p, ampm), names and the two-digit-year window. Name lists are 0-based
// here: ShortMonthNames[0] is January, ShortDayNames[0] is Sunday.
struct TFormatSettings {
    QChar DecimalSeparator;
    QChar ThousandSeparator;
    QChar DateSeparator;
    QChar TimeSeparator;
    QChar ListSeparator;
    QString ShortDateFormat;
    QString LongDateFormat;
    QString ShortTimeFormat;
    QString LongTimeFormat;
    QString TimeAMString;
    QString TimePMString;
    QString CurrencyString;
    int CurrencyFormat = 0;   // 0 "$1", 1 "1$", 2 "$ 1", 3 "1 $"
    int NegCurrFormat = 0;    // 0 .. 15, the classic table
    int CurrencyDecimals = 0;
    std::array<QString, 12> ShortMonthNames;
    std::array<QString, 12> LongMonthNames;
    std::array<QString, 7> ShortDayNames;
    std::array<QString, 7> LongDayNames;
    int TwoDigitYearCenturyWindow = 0;

    // Everything empty (null separators, empty formats and names, window 0).
    TFormatSettings() = default;

    // The settings of the given locale (the system locale when none is given).
    static TFormatSettings Create();
    static TFormatSettings Create(const QLocale& locale);

    // Fixed settings independent of the machine, for tests: decimal ".", thousand ",", date "-",
    // time ":", list ",", short date "yyyy/mm/dd", long date "dddd d mmmm yyyy", short time
    // "hh:nn", long time "hh:nn:ss", "AM"/"PM", English names, currency "$" with 2 decimals,
    // CurrencyFormat 0, NegCurrFormat 1, two-digit-year window 50.
    static TFormatSettings Fixed();
};

// The process-wide settings, filled from the system locale at first use. Changing them is
// meant for start-up and tests; readers on other threads see the change unsynchronised.
TFormatSettings& FormatSettings();

// ---------------------------------------------------------------------------------------------
// Format

// One argument of Format: an integer (32 or 64 bit), an unsigned 64-bit integer, a
// floating-point value, a text, a character or a pointer.
class TFormatArg {
public:
    enum class TKind { Integer, Int64, UInt64, Extended, String, Char, Pointer };

    TFormatArg(int v) : FKind(TKind::Integer), FInt(v) {}
    TFormatArg(short v) : FKind(TKind::Integer), FInt(v) {}
    TFormatArg(unsigned short v) : FKind(TKind::Integer), FInt(v) {}
    TFormatArg(unsigned v) : FKind(TKind::Int64), FInt(static_cast<std::int64_t>(v)) {}
    TFormatArg(long v) : FKind(TKind::Int64), FInt(v) {}
    TFormatArg(long long v) : FKind(TKind::Int64), FInt(v) {}
    TFormatArg(unsigned long v) : FKind(TKind::UInt64), FUInt(v) {}
    TFormatArg(unsigned long long v) : FKind(TKind::UInt64), FUInt(v) {}
    TFormatArg(double v) : FKind(TKind::Extended), FFloat(v) {}
    TFormatArg(float v) : FKind(TKind::Extended), FFloat(v) {}
    TFormatArg(long double v) : FKind(TKind::Extended), FFloat(static_cast<double>(v)) {}
    TFormatArg(const QString& v) : FKind(TKind::String), FStr(v) {}
    TFormatArg(const char* v) : FKind(TKind::String), FStr(QString::fromUtf8(v)) {}
    TFormatArg(char* v) : FKind(TKind::String), FStr(QString::fromUtf8(v)) {}
    TFormatArg(QChar v) : FKind(TKind::Char), FStr(v) {}
    TFormatArg(char v) : FKind(TKind::Char), FStr(QChar::fromLatin1(v)) {}
    TFormatArg(const void* v) : FKind(TKind::Pointer), FPtr(v) {}
    TFormatArg(void* v) : FKind(TKind::Pointer), FPtr(v) {}
    template <typename T>
    TFormatArg(T* v) : FKind(TKind::Pointer), FPtr(static_cast<const void*>(v)) {}
    // Truth values have no format letter; pass them as text or number explicitly.
    TFormatArg(bool) = delete;

    TKind Kind() const { return FKind; }
    std::int64_t AsInt64() const { return FInt; }
    std::uint64_t AsUInt64() const { return FUInt; }
    double AsFloat() const { return FFloat; }
    const QString& AsString() const { return FStr; }
    const void* AsPointer() const { return FPtr; }

private:
    TKind FKind;
    std::int64_t FInt = 0;
    std::uint64_t FUInt = 0;
    double FFloat = 0;
    QString FStr;
    const void* FPtr = nullptr;
};

using TFormatArgs = QList<TFormatArg>;

// Format("%s=%d", {name, 5}). Specifiers: "%" [index ":"] ["-"] [width] ["." precision] type,
// where index, width and precision may be "*" (taken from the next integer argument), and type
// is one of d u e f g n m p s x (either case); "%%" is a percent sign. An index form such as
// "%1:s" also moves the following plain specifiers on from there. A specifier that does not fit
// its argument raises EConvertError "Format '%s' invalid or incompatible with argument", a
// missing argument "No argument for format '%s'". Integers are accepted where a floating-point
// value is expected.
QString Format(const QString& Fmt, const TFormatArgs& Args);
QString Format(const QString& Fmt, const TFormatArgs& Args, const TFormatSettings& Settings);

// ---------------------------------------------------------------------------------------------
// Date and time

inline constexpr double HoursPerDay = 24;
inline constexpr double MinsPerDay = 24 * 60;
inline constexpr double SecsPerDay = 24 * 60 * 60;
inline constexpr double MSecsPerDay = 24 * 60 * 60 * 1000.0;
inline constexpr int DateDelta = 693594; // days from 0001-01-01 to 1899-12-31

bool IsLeapYear(int Year);
int DaysInAMonth(int Year, int Month);

// Invalid parts raise EConvertError "Invalid argument to date encode" / "... time encode".
TDateTime EncodeDate(int Year, int Month, int Day);
TDateTime EncodeTime(int Hour, int Min, int Sec, int MSec);
TDateTime EncodeDateTime(int Year, int Month, int Day, int Hour, int Min, int Sec, int MSec);
bool TryEncodeDate(int Year, int Month, int Day, TDateTime& Date);
bool TryEncodeTime(int Hour, int Min, int Sec, int MSec, TDateTime& Time);

// The value is first rounded to whole milliseconds (half to even), so 23:59:59.9996 decodes as
// the next day. For negative values the fraction counts forward from the whole day.
void DecodeDate(TDateTime Date, Word& Year, Word& Month, Word& Day);
void DecodeTime(TDateTime Time, Word& Hour, Word& Min, Word& Sec, Word& MSec);
void DecodeDateTime(TDateTime Value, Word& Year, Word& Month, Word& Day, Word& Hour, Word& Min,
                    Word& Sec, Word& MSec);

// 1 = Sunday .. 7 = Saturday.
int DayOfWeek(TDateTime Value);

TDateTime Now();
TDateTime Date();
TDateTime Time();

TDateTime DateOf(TDateTime Value); // whole days toward zero
TDateTime TimeOf(TDateTime Value); // the fraction

// Arithmetic on the linear time line (also across the negative days).
TDateTime IncDay(TDateTime Value, int NumberOfDays = 1);
TDateTime IncHour(TDateTime Value, std::int64_t NumberOfHours = 1);
TDateTime IncMinute(TDateTime Value, std::int64_t NumberOfMinutes = 1);
TDateTime IncSecond(TDateTime Value, std::int64_t NumberOfSeconds = 1);
TDateTime IncMilliSecond(TDateTime Value, std::int64_t NumberOfMilliSeconds = 1);
std::int64_t MilliSecondsBetween(TDateTime Now, TDateTime Then); // absolute
std::int64_t SecondsBetween(TDateTime Now, TDateTime Then);      // absolute, whole seconds

// Local wall-clock time. An invalid QDateTime gives InvalidDateTime and the reverse.
QDateTime DateTimeToQDateTime(TDateTime Value);
TDateTime QDateTimeToDateTime(const QDateTime& Value);
QDate DateTimeToQDate(TDateTime Value);
TDateTime QDateToDateTime(const QDate& Value);

// Letters: c d dd ddd dddd ddddd dddddd m mm mmm mmmm (minutes right after h/hh) yy yyyy h hh
// n nn s ss z zzz t tt am/pm a/p ampm aaa aaaa / : and "..." or '...' literals; an empty format
// is "c".
QString FormatDateTime(const QString& Fmt, TDateTime Value);
QString FormatDateTime(const QString& Fmt, TDateTime Value, const TFormatSettings& Settings);
QString DateToStr(TDateTime Value);
QString DateToStr(TDateTime Value, const TFormatSettings& Settings);
QString TimeToStr(TDateTime Value);
QString TimeToStr(TDateTime Value, const TFormatSettings& Settings);
QString DateTimeToStr(TDateTime Value);
QString DateTimeToStr(TDateTime Value, const TFormatSettings& Settings);

// Text to date-time by the settings' date order, separators and AM/PM texts. Failures raise
// EConvertError "'%s' is not a valid date and time" / "... date" / "... time".
TDateTime StrToDateTime(const QString& S);
TDateTime StrToDateTime(const QString& S, const TFormatSettings& Settings);
bool TryStrToDateTime(const QString& S, TDateTime& Value);
bool TryStrToDateTime(const QString& S, TDateTime& Value, const TFormatSettings& Settings);
TDateTime StrToDate(const QString& S);
TDateTime StrToDate(const QString& S, const TFormatSettings& Settings);
bool TryStrToDate(const QString& S, TDateTime& Value);
bool TryStrToDate(const QString& S, TDateTime& Value, const TFormatSettings& Settings);
TDateTime StrToTime(const QString& S);
TDateTime StrToTime(const QString& S, const TFormatSettings& Settings);
bool TryStrToTime(const QString& S, TDateTime& Value);
bool TryStrToTime(const QString& S, TDateTime& Value, const TFormatSettings& Settings);

// ---------------------------------------------------------------------------------------------
// Numbers

QString IntToStr(int Value);
QString IntToStr(unsigned Value);
QString IntToStr(long Value);
QString IntToStr(unsigned long Value);
QString IntToStr(long long Value);
QString IntToStr(unsigned long long Value);
// Upper-case hexadecimal, at least Digits digits; negative values in 64-bit two's complement.
QString IntToHex(long long Value, int Digits);

// Leading blanks, an optional sign, decimal digits or hexadecimal after "$", "x" or "0x";
// nothing after the digits. Hexadecimal wraps to the type's width ("$FFFFFFFF" is -1).
// Failures raise EConvertError "'%s' is not a valid integer value".
int StrToInt(const QString& S);
std::int64_t StrToInt64(const QString& S);
int StrToIntDef(const QString& S, int Default);
std::int64_t StrToInt64Def(const QString& S, std::int64_t Default);
bool TryStrToInt(const QString& S, int& Value);
bool TryStrToInt64(const QString& S, std::int64_t& Value);

// Shortest form with 15 significant digits and the settings' decimal separator.
QString FloatToStr(double Value);
QString FloatToStr(double Value, const TFormatSettings& Settings);
// Blanks around, sign, digits with the settings' decimal separator, optional exponent. Failures
// raise EConvertError "'%s' is not a valid floating point value".
double StrToFloat(const QString& S);
double StrToFloat(const QString& S, const TFormatSettings& Settings);
double StrToFloatDef(const QString& S, double Default);
bool TryStrToFloat(const QString& S, double& Value);
bool TryStrToFloat(const QString& S, double& Value, const TFormatSettings& Settings);

// ---------------------------------------------------------------------------------------------
// Texts

// Remove leading and/or trailing characters of codes 0 to 32.
QString Trim(const QString& S);
QString TrimLeft(const QString& S);
QString TrimRight(const QString& S);

// Ordinal comparison; the Text forms fold only ASCII letters.
int CompareStr(const QString& S1, const QString& S2);
int CompareText(const QString& S1, const QString& S2);
bool SameText(const QString& S1, const QString& S2);
QString UpperCase(const QString& S); // ASCII letters only
QString LowerCase(const QString& S);

// Locale comparison (system locale collation): the Text forms ignore case, the Str form does
// not. Results are < 0, 0 or > 0.
int AnsiCompareStr(const QString& S1, const QString& S2);
int AnsiCompareText(const QString& S1, const QString& S2);
bool AnsiSameStr(const QString& S1, const QString& S2);
bool AnsiSameText(const QString& S1, const QString& S2);
QString AnsiUpperCase(const QString& S);
QString AnsiLowerCase(const QString& S);

// S in single quotes with inner quotes doubled.
QString QuotedStr(const QString& S);
