/*
 * Converts date-times between text and a number of days, whose whole part counts from 1899-12-30
 * and whose fraction is the time. The fixed forms are written through Form, which turns an invalid
 * value into an empty text. The database and configuration parsers trim, read digit fields by
 * position, let TryEncodeDate or TryEncodeTime judge them, and report every failure through Fail.
 * TQxDateTime holds one such value and leaves parsing and formatting to the same free routines, so
 * both ways give the same results.
 */
#include "QxCommon/QxDateTimeU.h"

#include "QxCommon/SysUtilsU.h"

#include <QDate>

#include <cmath>

namespace {

const QString ReasonLength = QStringLiteral("invalid length");
const QString ReasonFormatting = QStringLiteral("missing formatting characters");
const QString ReasonGeneric = QStringLiteral("generic format error");

// The fixed forms never follow the user's separators.
const TFormatSettings& FixedForms()
{
    // The lambda runs once, at the first use; every later call of Form shares the same constant
    // settings.
    static const TFormatSettings settings = [] {
        TFormatSettings f = TFormatSettings::Fixed();
        f.DateSeparator = QLatin1Char('-');
        f.TimeSeparator = QLatin1Char(':');
        return f;
    }();
    return settings;
}

// Settings of the ISO parser: only the separators and the date order.
const TFormatSettings& ISOSettings()
{
    static const TFormatSettings settings = [] {
        TFormatSettings f;
        f.DateSeparator = QLatin1Char('-');
        f.TimeSeparator = QLatin1Char(':');
        f.ShortDateFormat = QStringLiteral("yyyy-mm-dd");
        f.LongTimeFormat = QStringLiteral("hh:mm:ss");
        return f;
    }();
    return settings;
}

// Being noreturn, it lets the parsers use their fields after a failed check without a further
// return. The three-argument arg() replaces in one pass, so a "%1" inside Text is printed as it
// stands.
[[noreturn]] void Fail(const char* Form, const QString& Text, const QString& Reason)
{
    throw EDateTimeError(QStringLiteral("Invalid %1 '%2' (%3).").arg(QLatin1String(Form), Text, Reason));
}

// A field of the fixed forms: decimal digits only.
bool ReadNumber(const QString& S, int& Value)
{
    // An empty field is what mid() gives beyond the end of a text, so a missing field fails here.
    // Value is written only on success, and signs and blanks are refused. The callers pass at most
    // four characters, so v cannot overflow.
    if (S.isEmpty())
        return false;
    int v = 0;
    for (QChar c : S) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
        v = v * 10 + (c.unicode() - '0');
    }
    Value = v;
    return true;
}

// The sign stays: -1.25 gives -0.25.
TDateTime Frac(TDateTime X) { return X - std::trunc(X); }
// Adding 0.0 turns the negative zero that trunc gives for -0.5 into a plain zero.
TDateTime TruncDays(TDateTime X) { return std::trunc(X) + 0.0; }

QString Form(TDateTime Value, const char* Pattern)
{
    if (!IsValidDateTime(Value))
        return QString();
    return FormatDateTime(QLatin1String(Pattern), Value, FixedForms());
}

QDate DayOf(TDateTime Value)
{
    // Truncates toward zero, so -1.25 falls on 1899-12-29; rounding down would give the 28th. The
    // invalid -0.5 lands on day 0.
    return QDate(1899, 12, 30).addDays(static_cast<qint64>(std::trunc(Value)));
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Free routines

bool IsValidDateTime(TDateTime DateTime) { return DateTime >= 0 || DateTime <= -1; }

QString DateTimeToDBDateTimeStr(TDateTime DateTime) { return Form(DateTime, "yyyymmdd hh:nn:ss"); }
QString DateTimeToDBDateStr(TDateTime DateTime) { return Form(DateTime, "yyyymmdd"); }
QString DateTimeToDBTimeStr(TDateTime DateTime) { return Form(DateTime, "hh:nn:ss"); }

TDateTime DBDateStrToDateTime(const QString& DBDate)
{
    const QString t = Trim(DBDate);
    if (t.isEmpty())
        return InvalidDateTime;
    if (t.size() != 8)
        Fail("date", DBDate, ReasonLength);
    int y, m, d;
    TDateTime v;
    // The fields have no value until read; the || chain reaches TryEncodeDate only after all three
    // reads succeeded. "20240229" is read as 2024, 2 and 29.
    if (!ReadNumber(t.mid(0, 4), y) || !ReadNumber(t.mid(4, 2), m) || !ReadNumber(t.mid(6, 2), d)
        || !TryEncodeDate(y, m, d, v))
        Fail("date", DBDate, ReasonGeneric);
    return v;
}

TDateTime DBTimeStrToDateTime(const QString& DBTime)
{
    const QString t = Trim(DBTime);
    if (t.isEmpty())
        return InvalidDateTime;
    int h, n, s;
    // Fields are taken by position and the characters between them are not looked at.
    if (!ReadNumber(t.mid(0, 2), h) || !ReadNumber(t.mid(3, 2), n))
        Fail("time", DBTime, ReasonGeneric);
    // Seconds are optional: for "08:30" the field is empty and counts as 0.
    if (!ReadNumber(t.mid(6, 2), s))
        s = 0;
    // The end of the day is a whole day, not zero, so "20240131 24:00:00" becomes midnight of 1
    // February.
    if (h == 24 && n == 0 && s == 0)
        return 1.0;
    TDateTime v;
    if (!TryEncodeTime(h, n, s, 0, v))
        Fail("time", DBTime, ReasonGeneric);
    return v;
}

TDateTime DBDateTimeStrToDateTime(const QString& DBDateTime)
{
    const QString t = Trim(DBDateTime);
    if (t.isEmpty())
        return InvalidDateTime;
    if (t.size() != 17)
        Fail("date-time", DBDateTime, ReasonLength);
    // Indexing is allowed only because the length was checked just before; keep that order.
    if (t[8] != QLatin1Char(' ') || t[11] != QLatin1Char(':') || t[14] != QLatin1Char(':'))
        Fail("date-time", DBDateTime, ReasonFormatting);
    try {
        return DBDateStrToDateTime(t.mid(0, 8)) + DBTimeStrToDateTime(t.mid(9, 8));
    } catch (const EConvertError&) {
        // Raised again so that the message names the whole text and "date-time" instead of just
        // the part that failed.
        Fail("date-time", DBDateTime, ReasonGeneric);
    }
}

TDateTime VCCDateStrToDateTime(const QString& VCCDate)
{
    const QString t = Trim(VCCDate);
    // Also refuses an empty text, which the database forms accept as an invalid value.
    if (t.size() != 10)
        Fail("date", VCCDate, ReasonLength);
    if (t[4] != QLatin1Char('-') || t[7] != QLatin1Char('-'))
        Fail("date", VCCDate, ReasonFormatting);
    int y, m, d;
    TDateTime v;
    if (!ReadNumber(t.mid(0, 4), y) || !ReadNumber(t.mid(5, 2), m) || !ReadNumber(t.mid(8, 2), d)
        || !TryEncodeDate(y, m, d, v))
        Fail("date", VCCDate, ReasonGeneric);
    return v;
}

TDateTime VCCTimeStrToDateTime(const QString& VCCTime)
{
    const QString t = Trim(VCCTime);
    if (t.size() != 5)
        Fail("time", VCCTime, ReasonLength);
    if (t[2] != QLatin1Char(':'))
        Fail("time", VCCTime, ReasonFormatting);
    int h, n;
    if (!ReadNumber(t.mid(0, 2), h) || !ReadNumber(t.mid(3, 2), n))
        Fail("time", VCCTime, ReasonGeneric);
    // 1.0 is the value VCCTimeStr writes back as "24:00", so the end of a day survives the round
    // trip.
    if (h == 24 && n == 0)
        return 1.0;
    TDateTime v;
    if (!TryEncodeTime(h, n, 0, 0, v))
        Fail("time", VCCTime, ReasonGeneric);
    return v;
}

bool TryDBDateTimeStrToDateTime(const QString& Text, TDateTime& Value)
{
    try {
        const TDateTime v = DBDateTimeStrToDateTime(Text);
        // An empty text raises nothing but parses to the invalid value, so it needs its own test.
        // Value stays untouched whenever false is returned.
        if (!IsValidDateTime(v))
            return false;
        Value = v;
        return true;
    } catch (const EConvertError&) {
        return false;
    }
}

TDateTime ISODateTimeStrToDateTime(const QString& ISODateTime)
{
    TDateTime v;
    // The reason is always the generic one, since TryStrToDateTime only tells whether it
    // succeeded.
    if (!TryStrToDateTime(Trim(ISODateTime), v, ISOSettings()))
        Fail("date-time", ISODateTime, ReasonGeneric);
    return v;
}

QString DateToLocalStr(TDateTime DateTime)
{
    if (!IsValidDateTime(DateTime))
        return QString();
    return FormatDateTime(FormatSettings().ShortDateFormat, DateTime);
}

QString TimeToLocalStr(TDateTime DateTime)
{
    if (!IsValidDateTime(DateTime))
        return QString();
    return FormatDateTime(FormatSettings().LongTimeFormat, DateTime);
}

QString DateTimeToLocalStr(TDateTime DateTime)
{
    // Needed although both halves check too: they would come back empty and leave a lone space.
    if (!IsValidDateTime(DateTime))
        return QString();
    return DateToLocalStr(DateTime) + QLatin1Char(' ') + TimeToLocalStr(DateTime);
}

// ---------------------------------------------------------------------------------------------
// TQxDateTime

TQxDateTime TQxDateTime::CreateFromDateTime(TDateTime DateTime)
{
    TQxDateTime d;
    d.FDateTime = DateTime;
    return d;
}

TQxDateTime TQxDateTime::CreateFromDBDateTime(const QString& DBDateTime)
{
    TQxDateTime d;
    d.SetDBDateTime(DBDateTime);
    return d;
}

TQxDateTime TQxDateTime::CreateFromDBDate(const QString& DBDate)
{
    TQxDateTime d;
    // Stored directly, so an empty text stays invalid; SetDate would truncate -0.5 to day 0, which
    // is valid.
    d.FDateTime = DBDateStrToDateTime(DBDate);
    return d;
}

TDateTime TQxDateTime::Date() const { return TruncDays(FDateTime); }

void TQxDateTime::SetDate(TDateTime X)
{
    // With 10.25 stored, setting 45000.75 gives 45000.25. An invalid value has no time worth
    // keeping, and its fraction of -0.5 would shift the new date.
    FDateTime = IsValid() ? TruncDays(X) + Frac(FDateTime) : TruncDays(X);
}

TDateTime TQxDateTime::Time() const
{
    // 1.0 is returned whole, as its fraction would turn the end of the day into 0.
    return (FDateTime >= 0 && FDateTime <= 1) ? FDateTime : Frac(FDateTime);
}

void TQxDateTime::SetTime(TDateTime X)
{
    // This is why SetDBTime with an empty text leaves the value alone.
    if (!IsValidDateTime(X))
        return;
    const TDateTime t = (X >= 0 && X <= 1) ? X : Frac(X);
    // With 45000.25 stored, 0.5 gives 45000.5 and 1.0 gives 45001, midnight of the next day. An
    // invalid value is replaced by the bare time.
    FDateTime = IsValid() ? t + TruncDays(FDateTime) : t;
}

bool TQxDateTime::IsValid() const { return IsValidDateTime(FDateTime); }
int TQxDateTime::WeekNo() const { return DateTimeToWeekNo(FDateTime); }
int TQxDateTime::WeekDay() const { return DayOf(FDateTime).dayOfWeek(); }
int TQxDateTime::WeekDayISO() const { return WeekDay(); }

QString TQxDateTime::DBDate() const { return DateTimeToDBDateStr(FDateTime); }
void TQxDateTime::SetDBDate(const QString& Value) { SetDate(DBDateStrToDateTime(Value)); }
QString TQxDateTime::DBDateTime() const { return DateTimeToDBDateTimeStr(FDateTime); }
void TQxDateTime::SetDBDateTime(const QString& Value) { FDateTime = DBDateTimeStrToDateTime(Value); }
QString TQxDateTime::DBTime() const { return DateTimeToDBTimeStr(FDateTime); }
void TQxDateTime::SetDBTime(const QString& Value) { SetTime(DBTimeStrToDateTime(Value)); }
QString TQxDateTime::LogDateStr() const { return Form(FDateTime, "yyyy-mm-dd"); }
QString TQxDateTime::LogDateTimeStr() const { return Form(FDateTime, "yyyy-mm-dd hh:nn:ss"); }
QString TQxDateTime::LogDateTimeMsecStr() const { return Form(FDateTime, "yyyy-mm-dd hh:nn:ss.zzz"); }
QString TQxDateTime::SrvDateTime() const { return Form(FDateTime, "yyyy-mm-dd hh:nn:ss"); }
QString TQxDateTime::VCCDateStr() const { return Form(FDateTime, "yyyy-mm-dd"); }

QString TQxDateTime::VCCTimeStr() const
{
    // Unlike the other forms, an invalid value gives a time here, one that VCCTimeStrToDateTime
    // can read; it would refuse an empty text.
    if (!IsValid())
        return QStringLiteral("00:00");
    // Only the bare time 1.0 is meant; a later midnight such as 2.0 goes on to Form and gives
    // "00:00".
    if (FDateTime == 1.0)
        return QStringLiteral("24:00");
    return Form(FDateTime, "hh:nn");
}

QString TQxDateTime::LocalDateStr() const { return DateToLocalStr(FDateTime); }
QString TQxDateTime::LocalTimeStr() const { return TimeToLocalStr(FDateTime); }

QString TQxDateTime::LocalDateTimeStr() const
{
    if (!IsValid())
        return QString();
    // The comparison is exact: 45000.0 shows the date alone, while any fraction brings the time
    // back.
    if (Frac(FDateTime) == 0)
        return DateToLocalStr(FDateTime);
    return DateTimeToLocalStr(FDateTime);
}

bool TQxDateTime::DateTimeIsValid(TDateTime DateTime) { return IsValidDateTime(DateTime); }
QString TQxDateTime::DateTimeToDBDate(TDateTime DateTime) { return DateTimeToDBDateStr(DateTime); }
QString TQxDateTime::DateTimeToDBDateTime(TDateTime DateTime) { return DateTimeToDBDateTimeStr(DateTime); }
QString TQxDateTime::DateTimeToDBTime(TDateTime DateTime) { return DateTimeToDBTimeStr(DateTime); }
// Qt counts ISO 8601 weeks, so the first days of January can belong to the old year's last week:
// 2021-01-01 gives 53.
int TQxDateTime::DateTimeToWeekNo(TDateTime DateTime) { return DayOf(DateTime).weekNumber(); }
TDateTime TQxDateTime::DBDateTimeToDateTime(const QString& S) { return DBDateTimeStrToDateTime(S); }
TDateTime TQxDateTime::DBDateToDateTime(const QString& S) { return DBDateStrToDateTime(S); }
TDateTime TQxDateTime::DBTimeToDateTime(const QString& S) { return DBTimeStrToDateTime(S); }
// An empty text gives no error but week 52, that of 1899-12-30, because -0.5 truncates to day 0.
int TQxDateTime::DBDateTimeToWeekNo(const QString& S) { return DateTimeToWeekNo(DBDateTimeStrToDateTime(S)); }
int TQxDateTime::DBDateToWeekNo(const QString& S) { return DateTimeToWeekNo(DBDateStrToDateTime(S)); }
TDateTime TQxDateTime::VCCDateToDateTime(const QString& S) { return VCCDateStrToDateTime(S); }
TDateTime TQxDateTime::VCCTimeToDateTime(const QString& S) { return VCCTimeStrToDateTime(S); }
