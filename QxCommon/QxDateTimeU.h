#pragma once
// The program's text forms of a date-time and their parsers: database forms ("yyyymmdd hh:nn:ss"),
// log and server forms ("yyyy-mm-dd hh:nn:ss"), configuration forms ("yyyy-mm-dd", "hh:nn") and
// the user's local forms. TQxDateTime wraps one value with all of them; the free routines do the
// same for plain values. Parsers raise EDateTimeError; formatting never raises, an invalid value
// (strictly between -1 and 0) gives the empty text.

#include "QxCommon/SystemU.h"

#include <QString>

class TQxDateTime : public TObject {
public:
    // Invalid (-0.5).
    TQxDateTime() = default;
    static TQxDateTime Create() { return TQxDateTime(); }
    static TQxDateTime CreateFromDateTime(TDateTime DateTime);
    // An empty text leaves the value invalid.
    static TQxDateTime CreateFromDBDateTime(const QString& DBDateTime);
    static TQxDateTime CreateFromDBDate(const QString& DBDate);

    QString ClassName() const override { return QStringLiteral("TQxDateTime"); }

    TDateTime DateTime() const { return FDateTime; }
    void SetDateTime(TDateTime Value) { FDateTime = Value; }
    // Whole days toward zero, also for an invalid value.
    TDateTime Date() const;
    // When valid: the value truncated to days plus the current time; else X truncated.
    void SetDate(TDateTime X);
    // The value itself when in 0..1, else its fraction.
    TDateTime Time() const;
    // An invalid X changes nothing; outside 0..1 its fraction is used.
    void SetTime(TDateTime X);
    bool IsValid() const;
    int WeekNo() const;     // ISO 8601
    int WeekDay() const;    // ISO 8601: 1 Monday .. 7 Sunday
    int WeekDayISO() const; // the same

    QString DBDate() const;                      // "yyyymmdd"
    void SetDBDate(const QString& Value);        // SetDate of the parsed date
    QString DBDateTime() const;                  // "yyyymmdd hh:nn:ss"
    void SetDBDateTime(const QString& Value);    // empty text: invalid
    QString DBTime() const;                      // "hh:nn:ss"
    void SetDBTime(const QString& Value);        // SetTime of the parsed time
    QString LogDateStr() const;                  // "yyyy-mm-dd"
    QString LogDateTimeStr() const;              // "yyyy-mm-dd hh:nn:ss"
    QString LogDateTimeMsecStr() const;          // "yyyy-mm-dd hh:nn:ss.zzz"
    QString SrvDateTime() const;                 // "yyyy-mm-dd hh:nn:ss"
    QString VCCDateStr() const;                  // "yyyy-mm-dd"
    QString VCCTimeStr() const;                  // "hh:nn"; 1.0 is "24:00"; invalid "00:00"
    QString LocalDateStr() const;                // the user's short date
    QString LocalTimeStr() const;                // the user's long time
    QString LocalDateTimeStr() const;            // both; the time left out at exact midnight

    static bool DateTimeIsValid(TDateTime DateTime);
    static QString DateTimeToDBDate(TDateTime DateTime);
    static QString DateTimeToDBDateTime(TDateTime DateTime);
    static QString DateTimeToDBTime(TDateTime DateTime);
    static int DateTimeToWeekNo(TDateTime DateTime);
    static TDateTime DBDateTimeToDateTime(const QString& DBDateTime);
    static TDateTime DBDateToDateTime(const QString& DBDate);
    static TDateTime DBTimeToDateTime(const QString& DBTime);
    static int DBDateTimeToWeekNo(const QString& DBDateTime);
    static int DBDateToWeekNo(const QString& DBDate);
    static TDateTime VCCDateToDateTime(const QString& VCCDate);
    static TDateTime VCCTimeToDateTime(const QString& VCCTime);

private:
    TDateTime FDateTime = InvalidDateTime;
};

bool IsValidDateTime(TDateTime DateTime);
QString DateTimeToDBDateTimeStr(TDateTime DateTime);
QString DateTimeToDBDateStr(TDateTime DateTime);
QString DateTimeToDBTimeStr(TDateTime DateTime);

// Empty text gives InvalidDateTime (DB forms only). Failures raise EDateTimeError
// "Invalid date '%s' (%s).", "Invalid time '%s' (%s)." or "Invalid date-time '%s' (%s)." with the
// reason "invalid length", "missing formatting characters" or "generic format error".
TDateTime DBDateTimeStrToDateTime(const QString& DBDateTime);
TDateTime DBDateStrToDateTime(const QString& DBDate);
TDateTime DBTimeStrToDateTime(const QString& DBTime);
TDateTime VCCDateStrToDateTime(const QString& VCCDate);
TDateTime VCCTimeStrToDateTime(const QString& VCCTime);
// True with the value when the text parses to a valid value; false otherwise (also for "").
bool TryDBDateTimeStrToDateTime(const QString& Text, TDateTime& Value);
// "yyyy-mm-dd" with an optional "hh:mm[:ss]" after it.
TDateTime ISODateTimeStrToDateTime(const QString& ISODateTime);

// The user's local forms of a plain value (date and time always both for DateTimeToLocalStr).
QString DateTimeToLocalStr(TDateTime DateTime);
QString DateToLocalStr(TDateTime DateTime);
QString TimeToLocalStr(TDateTime DateTime);
