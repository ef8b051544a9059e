#include "QxCommon/SysUtilsU.h"

#include <cmath>

TFormatSettings TFormatSettings::Create() { return Create(QLocale::system()); }
TFormatSettings TFormatSettings::Create(const QLocale&) { return Fixed(); }
TFormatSettings TFormatSettings::Fixed() { return TFormatSettings(); }

TFormatSettings& FormatSettings()
{
    static TFormatSettings settings = TFormatSettings::Create();
    return settings;
}

QString Format(const QString& Fmt, const TFormatArgs& Args) { return Format(Fmt, Args, FormatSettings()); }
QString Format(const QString& Fmt, const TFormatArgs&, const TFormatSettings&) { return Fmt; }

bool IsLeapYear(int Year) { return Year % 4 == 0 && (Year % 100 != 0 || Year % 400 == 0); }
int DaysInAMonth(int Year, int Month) { return QDate(Year, Month, 1).daysInMonth(); }
TDateTime EncodeDate(int, int, int) { return 0; }
TDateTime EncodeTime(int, int, int, int) { return 0; }
TDateTime EncodeDateTime(int, int, int, int, int, int, int) { return 0; }
bool TryEncodeDate(int, int, int, TDateTime&) { return false; }
bool TryEncodeTime(int, int, int, int, TDateTime&) { return false; }
void DecodeDate(TDateTime, Word&, Word&, Word&) {}
void DecodeTime(TDateTime, Word&, Word&, Word&, Word&) {}
void DecodeDateTime(TDateTime, Word&, Word&, Word&, Word&, Word&, Word&, Word&) {}
int DayOfWeek(TDateTime) { return 1; }
TDateTime Now() { return 0; }
TDateTime Date() { return 0; }
TDateTime Time() { return 0; }
TDateTime DateOf(TDateTime Value) { return std::trunc(Value); }
TDateTime TimeOf(TDateTime Value) { return Value - std::trunc(Value); }
TDateTime IncDay(TDateTime Value, int) { return Value; }
TDateTime IncHour(TDateTime Value, std::int64_t) { return Value; }
TDateTime IncMinute(TDateTime Value, std::int64_t) { return Value; }
TDateTime IncSecond(TDateTime Value, std::int64_t) { return Value; }
TDateTime IncMilliSecond(TDateTime Value, std::int64_t) { return Value; }
std::int64_t MilliSecondsBetween(TDateTime, TDateTime) { return 0; }
std::int64_t SecondsBetween(TDateTime, TDateTime) { return 0; }
QDateTime DateTimeToQDateTime(TDateTime) { return {}; }
TDateTime QDateTimeToDateTime(const QDateTime&) { return InvalidDateTime; }
QDate DateTimeToQDate(TDateTime) { return {}; }
TDateTime QDateToDateTime(const QDate&) { return InvalidDateTime; }
QString FormatDateTime(const QString& Fmt, TDateTime Value) { return FormatDateTime(Fmt, Value, FormatSettings()); }
QString FormatDateTime(const QString&, TDateTime, const TFormatSettings&) { return {}; }
QString DateToStr(TDateTime Value) { return DateToStr(Value, FormatSettings()); }
QString DateToStr(TDateTime Value, const TFormatSettings& S) { return FormatDateTime(S.ShortDateFormat, Value, S); }
QString TimeToStr(TDateTime Value) { return TimeToStr(Value, FormatSettings()); }
QString TimeToStr(TDateTime Value, const TFormatSettings& S) { return FormatDateTime(S.LongTimeFormat, Value, S); }
QString DateTimeToStr(TDateTime Value) { return DateTimeToStr(Value, FormatSettings()); }
QString DateTimeToStr(TDateTime Value, const TFormatSettings& S) { return FormatDateTime(QString(), Value, S); }
TDateTime StrToDateTime(const QString& S) { return StrToDateTime(S, FormatSettings()); }
TDateTime StrToDateTime(const QString&, const TFormatSettings&) { return 0; }
bool TryStrToDateTime(const QString& S, TDateTime& V) { return TryStrToDateTime(S, V, FormatSettings()); }
bool TryStrToDateTime(const QString&, TDateTime&, const TFormatSettings&) { return false; }
TDateTime StrToDate(const QString& S) { return StrToDate(S, FormatSettings()); }
TDateTime StrToDate(const QString&, const TFormatSettings&) { return 0; }
bool TryStrToDate(const QString& S, TDateTime& V) { return TryStrToDate(S, V, FormatSettings()); }
bool TryStrToDate(const QString&, TDateTime&, const TFormatSettings&) { return false; }
TDateTime StrToTime(const QString& S) { return StrToTime(S, FormatSettings()); }
TDateTime StrToTime(const QString&, const TFormatSettings&) { return 0; }
bool TryStrToTime(const QString& S, TDateTime& V) { return TryStrToTime(S, V, FormatSettings()); }
bool TryStrToTime(const QString&, TDateTime&, const TFormatSettings&) { return false; }

QString IntToStr(int Value) { return QString::number(Value); }
QString IntToStr(unsigned Value) { return QString::number(Value); }
QString IntToStr(long Value) { return QString::number(Value); }
QString IntToStr(unsigned long Value) { return QString::number(Value); }
QString IntToStr(long long Value) { return QString::number(Value); }
QString IntToStr(unsigned long long Value) { return QString::number(Value); }
QString IntToHex(long long Value, int Digits) { return QString::number(static_cast<unsigned long long>(Value), 16).toUpper().rightJustified(Digits, QLatin1Char('0')); }
int StrToInt(const QString& S) { return S.toInt(); }
std::int64_t StrToInt64(const QString& S) { return S.toLongLong(); }
int StrToIntDef(const QString&, int Default) { return Default; }
std::int64_t StrToInt64Def(const QString&, std::int64_t Default) { return Default; }
bool TryStrToInt(const QString&, int&) { return false; }
bool TryStrToInt64(const QString&, std::int64_t&) { return false; }
QString FloatToStr(double Value) { return FloatToStr(Value, FormatSettings()); }
QString FloatToStr(double Value, const TFormatSettings&) { return QString::number(Value); }
double StrToFloat(const QString& S) { return StrToFloat(S, FormatSettings()); }
double StrToFloat(const QString& S, const TFormatSettings&) { return S.toDouble(); }
double StrToFloatDef(const QString&, double Default) { return Default; }
bool TryStrToFloat(const QString& S, double& V) { return TryStrToFloat(S, V, FormatSettings()); }
bool TryStrToFloat(const QString&, double&, const TFormatSettings&) { return false; }

QString Trim(const QString& S) { return S.trimmed(); }
QString TrimLeft(const QString& S) { return S; }
QString TrimRight(const QString& S) { return S; }
int CompareStr(const QString& S1, const QString& S2) { return QString::compare(S1, S2); }
int CompareText(const QString& S1, const QString& S2) { return QString::compare(S1, S2, Qt::CaseInsensitive); }
bool SameText(const QString& S1, const QString& S2) { return CompareText(S1, S2) == 0; }
QString UpperCase(const QString& S) { return S.toUpper(); }
QString LowerCase(const QString& S) { return S.toLower(); }
int AnsiCompareStr(const QString& S1, const QString& S2) { return QString::localeAwareCompare(S1, S2); }
int AnsiCompareText(const QString& S1, const QString& S2) { return QString::localeAwareCompare(S1.toLower(), S2.toLower()); }
bool AnsiSameStr(const QString& S1, const QString& S2) { return AnsiCompareStr(S1, S2) == 0; }
bool AnsiSameText(const QString& S1, const QString& S2) { return AnsiCompareText(S1, S2) == 0; }
QString AnsiUpperCase(const QString& S) { return S.toUpper(); }
QString AnsiLowerCase(const QString& S) { return S.toLower(); }
QString QuotedStr(const QString& S) { return QLatin1Char('\'') + QString(S).replace(QLatin1Char('\''), QStringLiteral("''")) + QLatin1Char('\''); }
