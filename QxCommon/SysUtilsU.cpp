/*
 * Converts dates, times, integers and floats to and from text and calculates with dates held as a
 * double: whole days since 1899-12-30 plus a fraction for the time. Before day 0 the fraction
 * still counts forward as a magnitude, so -1.25 is 1899-12-29 06:00, and code that joins or splits
 * the parts must respect that. Float output goes through one decimal digit record shared by the
 * fixed, exponent, general and currency forms. Locale patterns are translated into the letters
 * FormatDateTime reads. Overloads without a settings argument use the process-wide FormatSettings;
 * the Try functions leave their output untouched on failure.
 */
#include "QxCommon/SysUtilsU.h"

#include <QTime>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace {

// An integer, so that / and % on 64-bit millisecond counts are exact.
constexpr std::int64_t MSecsPerDayI = 86400000;
// QDate's Julian day of 1899-12-30, day 0 of TDateTime.
constexpr qint64 JulianDayOfZero = 2415019;

QChar Ch(char c) { return QLatin1Char(c); }

// Digits of other scripts are refused, which is what makes subtracting '0' from an accepted
// character valid.
bool IsAsciiDigit(QChar c) { return c >= Ch('0') && c <= Ch('9'); }

// Changes a to z only, so matching format letters does not depend on the locale.
QChar AsciiUpper(QChar c)
{
    return (c >= Ch('a') && c <= Ch('z')) ? QChar(c.unicode() - 32) : c;
}

// ---------------------------------------------------------------------------------------------
// Time stamps: the day number counted from 0001-01-01 (day 1) and the milliseconds of the day,
// after rounding the whole value to milliseconds.

struct TTimeStamp {
    std::int64_t Date;
    // From 0 to 86399999, for days before day 0 as well.
    std::int64_t Time;
};

// Far beyond the years 1 to 9999; keeps the conversion to milliseconds defined for any input.
constexpr double MaxDays = 1e8;

TTimeStamp DateTimeToTimeStamp(TDateTime Value)
{
    // NaN would pass through clamp unchanged, and converting it to an integer is undefined, so it
    // counts as day 0.
    const double days = std::isnan(Value) ? 0.0 : std::clamp(Value, -MaxDays, MaxDays);
    // Rounding comes before the split into day and time, so a value a hair below midnight carries
    // into the next day: 2.999999999 becomes 259200000 ms, which is day 3 at 0 ms.
    const auto ms = static_cast<std::int64_t>(std::nearbyint(days * MSecsPerDay));
    // The division truncates toward zero and the time is taken from the magnitude: -1.25 is
    // -108000000 ms, which gives day -1 and 21600000 ms, 06:00.
    return {DateDelta + ms / MSecsPerDayI, std::llabs(ms) % MSecsPerDayI};
}

// Gives a count that grows evenly with real time on both sides of day 0, which the double itself
// does not. For -1.25 it is -86400000 + 21600000 = -64800000. The Inc functions and
// MilliSecondsBetween calculate on this scale.
std::int64_t DateTimeToLinearMs(TDateTime Value)
{
    const TTimeStamp ts = DateTimeToTimeStamp(Value);
    return (ts.Date - DateDelta) * MSecsPerDayI + ts.Time;
}

TDateTime LinearMsToDateTime(std::int64_t Ms)
{
    std::int64_t days = Ms / MSecsPerDayI;
    std::int64_t rest = Ms % MSecsPerDayI;
    // Turns truncation toward zero into rounding down, so that the rest is a time of day. For
    // -64800000 the division gives day 0 and a negative rest; the correction makes that day -1 and
    // 21600000.
    if (rest < 0) {
        --days;
        rest += MSecsPerDayI;
    }
    const double frac = static_cast<double>(rest) / MSecsPerDay;
    // Puts the time back as a magnitude: day -1 and a quarter day become -1.25, not -0.75.
    return days >= 0 ? static_cast<double>(days) + frac : static_cast<double>(days) - frac;
}

int CurrentYear() { return QDate::currentDate().year(); }

// ---------------------------------------------------------------------------------------------
// Floating-point to decimal digits

struct TFloatRec {
    bool Negative = false;
    // When Nan or Inf is set, Digits and Exponent hold nothing useful; callers test these flags
    // first and use SpecialFloat.
    bool Nan = false;
    bool Inf = false;
    // 123.45 has Digits "12345" and Exponent 3; 0.05 has Digits "5" and Exponent -1.
    int Exponent = 0; // the value is 0.Digits x 10^Exponent
    QString Digits;   // no trailing zeros; empty for zero
};

// Rounds half away from zero on the exact decimal expansion, to at most Precision significant
// digits and at most Decimals digits after the point.
TFloatRec FloatToDecimal(double Value, int Precision, int Decimals)
{
    TFloatRec r;
    // The sign is recorded for negative zero too, and stays when rounding leaves no digits.
    // Callers that must not print "-0" therefore also check that Digits is not empty.
    r.Negative = std::signbit(Value);
    if (std::isnan(Value)) {
        r.Nan = true;
        return r;
    }
    if (std::isinf(Value)) {
        r.Inf = true;
        return r;
    }
    if (Value == 0)
        return r;
    char buf[80];
    // Writes one digit, the point, 40 more digits and an exponent of up to three digits, which
    // fits the buffer. The loop below collects digits only, so the C library's decimal point
    // character does not matter.
    std::snprintf(buf, sizeof buf, "%.40e", std::fabs(Value));
    QString all;
    const char* p = buf;
    for (; *p && *p != 'e'; ++p)
        if (*p >= '0' && *p <= '9')
            all += QLatin1Char(*p);
    // The printed form has one digit before the point and the record has none, hence the + 1:
    // 1.2345e+02 becomes 0.12345 x 10^3.
    const int exp10 = std::atoi(p + 1) + 1;
    // Number of digits to keep, whichever limit is tighter. For 123.45 with one decimal it is 3 +
    // 1 = 4. Below zero, the value is less than a tenth of the last wanted place and rounds to
    // zero.
    const int keep = std::min(Precision, exp10 + Decimals);
    if (keep < 0)
        return r;
    QString digits = all.left(keep);
    int exponent = exp10;
    // Only the first dropped digit decides. 0.125 is stored exactly and gives 0.13 with two
    // decimals, while 1.005 is stored slightly below that value and gives 1.00.
    if (keep < all.size() && all[keep] >= Ch('5')) {
        int i = keep - 1;
        // Carries through nines: 9.99 with one decimal keeps "99", which turns into "00" and then,
        // as the carry runs off the front, into "1" with the exponent raised from 1 to 2, that is
        // 10.
        while (i >= 0 && digits[i] == Ch('9')) {
            digits[i] = Ch('0');
            --i;
        }
        if (i >= 0)
            digits[i] = QChar(digits[i].unicode() + 1);
        else {
            // Also reached when no digit was kept: 0.06 with one decimal has keep 0, and the 6
            // rounds it up to "1" with Exponent 0, which is 0.1.
            digits = QStringLiteral("1");
            ++exponent;
        }
    }
    // FormatGeneral relies on this to print no needless zeros; the fixed and exponent forms get
    // theirs back from DigitAt.
    while (!digits.isEmpty() && digits.endsWith(Ch('0')))
        digits.chop(1);
    r.Digits = digits;
    r.Exponent = digits.isEmpty() ? 0 : exponent;
    return r;
}

QString SpecialFloat(const TFloatRec& r)
{
    if (r.Nan)
        return QStringLiteral("NAN");
    return r.Negative ? QStringLiteral("-INF") : QStringLiteral("INF");
}

// Positions outside the stored digits read as 0, on the left for the zeros after the point of a
// small fraction and on the right for the trailing zeros that were removed.
QString DigitAt(const TFloatRec& r, int i)
{
    return i >= 0 && i < r.Digits.size() ? QString(r.Digits[i]) : QStringLiteral("0");
}

// Integer and fraction parts of a fixed-point rendering, without sign.
QString FixedBody(const TFloatRec& r, int Decimals, const TFormatSettings& S, bool Thousands)
{
    QString intPart;
    if (r.Exponent <= 0)
        intPart = QStringLiteral("0");
    else
        for (int i = 0; i < r.Exponent; ++i)
            intPart += DigitAt(r, i);
    if (Thousands && !S.ThousandSeparator.isNull()) {
        // Inserting from the right keeps the remaining positions valid: 1234567 gets separators at
        // 4 and then at 1. Stopping above 0 avoids a leading separator when the length is a
        // multiple of three.
        for (int i = intPart.size() - 3; i > 0; i -= 3)
            intPart.insert(i, S.ThousandSeparator);
    }
    QString out = intPart;
    if (Decimals > 0) {
        if (!S.DecimalSeparator.isNull())
            out += S.DecimalSeparator;
        // For 0.05 with three decimals the positions are -1, 0 and 1, which read 0, 5 and 0 and
        // give "0.050".
        for (int i = 0; i < Decimals; ++i)
            out += DigitAt(r, r.Exponent + i);
    }
    return out;
}

QString ExponentText(int Exponent, bool ForceSign, int MinDigits)
{
    // An exponent of 5 with three digits and a forced sign is "+005"; with MinDigits 0 and no
    // forced sign it is "5".
    QString e = QString::number(std::abs(Exponent)).rightJustified(MinDigits, Ch('0'));
    if (Exponent < 0)
        return QLatin1Char('-') + e;
    return ForceSign ? QLatin1Char('+') + e : e;
}

QString FormatGeneral(double Value, int Precision, int ExpDigits, const TFormatSettings& S)
{
    // The huge Decimals value takes that limit out of play, so Precision alone decides how many
    // digits are kept.
    const TFloatRec r = FloatToDecimal(Value, Precision, 9999);
    if (r.Nan || r.Inf)
        return SpecialFloat(r);
    if (r.Digits.isEmpty())
        return QStringLiteral("0");
    QString out = r.Negative ? QStringLiteral("-") : QString();
    // Chooses scientific form for more integer digits than Precision or for values below 0.0001.
    // That value has Exponent -3 and still prints as "0.0001", whereas 0.00001 becomes "1E-5".
    if (r.Exponent > Precision || r.Exponent < -3) {
        out += r.Digits[0];
        if (r.Digits.size() > 1) {
            if (!S.DecimalSeparator.isNull())
                out += S.DecimalSeparator;
            out += r.Digits.mid(1);
        }
        out += QLatin1Char('E') + ExponentText(r.Exponent - 1, false, ExpDigits);
        return out;
    }
    if (r.Exponent <= 0) {
        out += QLatin1Char('0');
        if (!S.DecimalSeparator.isNull())
            out += S.DecimalSeparator;
        // The zeros between point and digits come from the negative exponent: Exponent -1 with
        // Digits "5" adds one and gives "0.05".
        out += QString(-r.Exponent, Ch('0')) + r.Digits;
        return out;
    }
    // Restores integer zeros missing from Digits: "12" with Exponent 4 is written as "1200".
    for (int i = 0; i < r.Exponent; ++i)
        out += DigitAt(r, i);
    if (r.Digits.size() > r.Exponent) {
        if (!S.DecimalSeparator.isNull())
            out += S.DecimalSeparator;
        out += r.Digits.mid(r.Exponent);
    }
    return out;
}

QString FormatExponent(double Value, int Precision, const TFormatSettings& S)
{
    const TFloatRec r = FloatToDecimal(Value, Precision, 9999);
    if (r.Nan || r.Inf)
        return SpecialFloat(r);
    QString out = (r.Negative && !r.Digits.isEmpty()) ? QStringLiteral("-") : QString();
    // Exactly Precision digits are written, padded with zeros where needed: 1234.5 with a
    // precision of 4 gives "1.235E+003", and zero gives "0.000E+000".
    out += DigitAt(r, 0);
    if (Precision > 1) {
        if (!S.DecimalSeparator.isNull())
            out += S.DecimalSeparator;
        for (int i = 1; i < Precision; ++i)
            out += DigitAt(r, i);
    }
    out += QLatin1Char('E') + ExponentText(r.Digits.isEmpty() ? 0 : r.Exponent - 1, true, 3);
    return out;
}

// Fixed (Thousands false), number (Thousands true) forms; beyond 18 integer digits the general
// form, as the classic runtime does.
QString FormatFixed(double Value, int Decimals, bool Thousands, const TFormatSettings& S)
{
    const TFloatRec r = FloatToDecimal(Value, 18, Decimals);
    if (r.Nan || r.Inf)
        return SpecialFloat(r);
    // With more integer digits than were requested from FloatToDecimal, the fixed form would fill
    // up with zeros that are not in the value.
    if (r.Exponent > 18)
        return FormatGeneral(Value, 18, 0, S);
    const QString body = FixedBody(r, Decimals, S, Thousands);
    // The sign depends on the rounded digits: -0.001 with two decimals has none left and prints as
    // "0.00".
    return (r.Negative && !r.Digits.isEmpty()) ? QLatin1Char('-') + body : body;
}

QString FormatCurrency(double Value, int Decimals, const TFormatSettings& S)
{
    const TFloatRec r = FloatToDecimal(Value, 18, Decimals);
    if (r.Nan || r.Inf)
        return SpecialFloat(r);
    const QString n = FixedBody(r, Decimals, S, true);
    const QString c = S.CurrencyString;
    // The test looks at the rounded value, so a tiny negative amount that rounds to zero takes a
    // positive layout.
    if (!(r.Negative && !r.Digits.isEmpty())) {
        switch (S.CurrencyFormat) {
        case 1: return n + c;
        case 2: return c + QLatin1Char(' ') + n;
        case 3: return n + QLatin1Char(' ') + c;
        default: return c + n;
        }
    }
    // With "$" and -1234.5, layout 1 gives "-$1,234.50" when the separators are "," and ".". The
    // default branch serves layout 0 and values outside the list, giving "($1,234.50)".
    switch (S.NegCurrFormat) {
    case 1: return QLatin1Char('-') + c + n;
    case 2: return c + QLatin1Char('-') + n;
    case 3: return c + n + QLatin1Char('-');
    case 4: return QLatin1Char('(') + n + c + QLatin1Char(')');
    case 5: return QLatin1Char('-') + n + c;
    case 6: return n + QLatin1Char('-') + c;
    case 7: return n + c + QLatin1Char('-');
    case 8: return QLatin1Char('-') + n + QLatin1Char(' ') + c;
    case 9: return QStringLiteral("-") + c + QLatin1Char(' ') + n;
    case 10: return n + QLatin1Char(' ') + c + QLatin1Char('-');
    case 11: return c + QLatin1Char(' ') + n + QLatin1Char('-');
    case 12: return c + QStringLiteral(" -") + n;
    case 13: return n + QStringLiteral("- ") + c;
    case 14: return QStringLiteral("(") + c + QLatin1Char(' ') + n + QLatin1Char(')');
    case 15: return QLatin1Char('(') + n + QLatin1Char(' ') + c + QLatin1Char(')');
    default: return QLatin1Char('(') + c + n + QLatin1Char(')');
    }
}

// ---------------------------------------------------------------------------------------------
// Locale formats to the classic letters

// Converts a Qt date or time pattern. Sep is the separator character found in the pattern that
// is to be written as Placeholder ("/" or ":"); a null Sep keeps literals as they are.
QString QtPatternToClassic(const QString& Qt, QChar Sep, QChar Placeholder)
{
    // Literal characters are collected and written together when the next token begins, so
    // neighbours share one pair of quotes: "dd 'de' MMMM" becomes dd" de "mmmm.
    QString out;
    QString literal;
    auto flushLiteral = [&]() {
        if (literal.isEmpty())
            return;
        // Unquoted letters would be read as format letters, and "/" and ":" would be replaced by
        // the configured separators when the pattern is used.
        bool needsQuote = false;
        for (QChar c : literal)
            if (c.isLetter() || c == Ch('"') || c == Ch('\'') || c == Ch('/') || c == Ch(':'))
                needsQuote = true;
        if (needsQuote) {
            // A quoted run ends at the same character that opened it, so a literal holding a
            // double quote is wrapped in single ones.
            if (literal.contains(Ch('"')))
                out += QLatin1Char('\'') + literal + QLatin1Char('\'');
            else
                out += QLatin1Char('"') + literal + QLatin1Char('"');
        } else
            out += literal;
        literal.clear();
    };
    const int n = Qt.size();
    int i = 0;
    while (i < n) {
        const QChar c = Qt[i];
        if (c == Ch('\'')) {
            // A doubled apostrophe stands for one apostrophe, outside quoted text here and inside
            // it in the loop below. Quoted text without an end runs to the end of the pattern.
            if (i + 1 < n && Qt[i + 1] == Ch('\'')) {
                literal += Ch('\'');
                i += 2;
                continue;
            }
            ++i;
            while (i < n) {
                if (Qt[i] == Ch('\'')) {
                    if (i + 1 < n && Qt[i + 1] == Ch('\'')) {
                        literal += Ch('\'');
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                literal += Qt[i++];
            }
            continue;
        }
        int run = 1;
        while (i + run < n && Qt[i + run] == c)
            ++run;
        // Characters beyond ASCII map to 0, match no case and end up as literals.
        const char l = c.unicode() < 128 ? char(c.unicode()) : 0;
        QString token;
        bool drop = false;
        switch (l) {
        case 'd': token = QString(std::min(run, 4), Ch('d')); break;
        // Case matters in the Qt pattern, where M is the month and m the minute. The classic
        // letters ignore case, so the minute is written as n.
        case 'M': token = QString(std::min(run, 4), Ch('m')); break;
        case 'y': token = run <= 2 ? QStringLiteral("yy") : QStringLiteral("yyyy"); break;
        // Both hour letters become h; whether the clock has twelve hours is decided during
        // formatting, by the presence of an am/pm mark.
        case 'h':
        case 'H': token = QString(std::min(run, 2), Ch('h')); break;
        case 'm': token = QString(std::min(run, 2), Ch('n')); break;
        case 's': token = QString(std::min(run, 2), Ch('s')); break;
        case 'z': token = run >= 3 ? QStringLiteral("zzz") : QStringLiteral("z"); break;
        case 'A':
        case 'a':
            token = QStringLiteral("ampm");
            // Takes in the P of "AP" or "ap", so that it is not left over as a literal.
            if (i + run < n && (Qt[i + run] == Ch('P') || Qt[i + run] == Ch('p')))
                ++run;
            break;
        case 't': drop = true; break; // the time zone has no classic letter
        default: break;
        }
        if (!token.isEmpty() || drop) {
            flushLiteral();
            out += token;
            i += run;
            continue;
        }
        // Turns "dd.MM.yy" into "dd/mm/yy" when the separator is a dot, so the output follows
        // DateSeparator even if that is changed later.
        if (!Sep.isNull() && c == Sep) {
            flushLiteral();
            out += Placeholder;
            ++i;
            continue;
        }
        literal += c;
        ++i;
    }
    flushLiteral();
    // Removes the blank left over when a time zone at the end was dropped: "HH:mm:ss t" becomes
    // "hh:nn:ss".
    return out.trimmed();
}

// Finds the first unquoted character that is neither letter, digit nor white space: "." for
// "dd.MM.yy". A pattern without one yields Default.
QChar FirstSeparator(const QString& Qt, QChar Default)
{
    bool quoted = false;
    for (QChar c : Qt) {
        if (c == Ch('\'')) {
            quoted = !quoted;
            continue;
        }
        if (!quoted && !c.isLetterOrNumber() && !c.isSpace())
            return c;
    }
    return Default;
}

// ---------------------------------------------------------------------------------------------
// Text to date and time

void ScanBlanks(const QString& S, int& Pos)
{
    // Only the space character is skipped; a tab stays in place and makes the scan that follows
    // fail.
    while (Pos < S.size() && S[Pos] == Ch(' '))
        ++Pos;
}

// Reads an unsigned number after optional blanks. CharCount is the number of digits including
// leading zeros, by which ScanDate tells the year "24" from "0024". On failure Number is
// untouched, but Pos may have moved past blanks.
bool ScanNumber(const QString& S, int& Pos, int& Number, int& CharCount)
{
    CharCount = 0;
    ScanBlanks(S, Pos);
    int i = Pos;
    int n = 0;
    // Stops once the value has reached 1000, so n cannot overflow and a long run is split:
    // "20240131" yields 2024 and leaves "0131".
    while (i < S.size() && IsAsciiDigit(S[i]) && n < 1000) {
        n = n * 10 + (S[i].unicode() - '0');
        ++i;
    }
    if (i == Pos)
        return false;
    CharCount = i - Pos;
    Pos = i;
    Number = n;
    return true;
}

// Blanks before the character are consumed even when the answer is false. A null C, meaning no
// separator is set, matches nothing.
bool ScanChar(const QString& S, int& Pos, QChar C)
{
    ScanBlanks(S, Pos);
    if (Pos < S.size() && !C.isNull() && S[Pos] == C) {
        ++Pos;
        return true;
    }
    return false;
}

bool ScanString(const QString& S, int& Pos, const QString& Symbol)
{
    // An empty symbol would equal the empty piece cut from S and match everywhere, so a locale
    // without an AM text would turn each time into a morning one.
    if (Symbol.isEmpty())
        return false;
    ScanBlanks(S, Pos);
    // Compares a piece of the symbol's length without regard to case, so "pm" is accepted for
    // "PM".
    if (AnsiCompareText(Symbol, S.mid(Pos, Symbol.size())) == 0) {
        Pos += Symbol.size();
        return true;
    }
    return false;
}

enum class TDateOrder { MDY, DMY, YMD };

// The first year, month or day letter of the short date format settles the order: "dd/mm/yyyy"
// gives DMY. E counts as a year letter, and a format with none of them gives MDY.
TDateOrder GetDateOrder(const QString& Fmt)
{
    for (QChar c : Fmt) {
        switch (AsciiUpper(c).unicode()) {
        case 'E':
        case 'Y': return TDateOrder::YMD;
        case 'M': return TDateOrder::MDY;
        case 'D': return TDateOrder::DMY;
        default: break;
        }
    }
    return TDateOrder::MDY;
}

bool ScanDate(const QString& S, int& Pos, TDateTime& Value, const TFormatSettings& F)
{
    const TDateOrder order = GetDateOrder(F.ShortDateFormat);
    int n1 = 0, n2 = 0, n3 = 0, l1 = 0, l2 = 0, l3 = 0;
    int y = 0, m = 0, d = 0;
    if (!(ScanNumber(S, Pos, n1, l1) && ScanChar(S, Pos, F.DateSeparator) && ScanNumber(S, Pos, n2, l2)))
        return false;
    // The third number is optional, but once a second separator is there a number must follow:
    // with "." as separator, "31.12" is accepted and "31.12." is not.
    if (ScanChar(S, Pos, F.DateSeparator)) {
        if (!ScanNumber(S, Pos, n3, l3))
            return false;
        int yearLen = 0;
        switch (order) {
        case TDateOrder::MDY: y = n3; yearLen = l3; m = n1; d = n2; break;
        case TDateOrder::DMY: y = n3; yearLen = l3; m = n2; d = n1; break;
        case TDateOrder::YMD: y = n1; yearLen = l1; m = n2; d = n3; break;
        }
        if (yearLen <= 2) {
            // Places a short year in the hundred years starting at base. If the current year is
            // 2024 and the window 50, base is 1974: 80 becomes 1980, while 30 first becomes 1930,
            // lies below base and moves to 2030.
            const int base = CurrentYear() - F.TwoDigitYearCenturyWindow;
            y += base / 100 * 100;
            if (F.TwoDigitYearCenturyWindow > 0 && y < base)
                y += 100;
        }
    } else {
        // With two numbers the year is the current one, so the result depends on the day of the
        // call. YMD order reads them as month and day, just like MDY.
        y = CurrentYear();
        if (order == TDateOrder::DMY) {
            d = n1;
            m = n2;
        } else {
            m = n1;
            d = n2;
        }
    }
    // One separator after a complete date is tolerated, as in "31.12.2024.".
    ScanChar(S, Pos, F.DateSeparator);
    ScanBlanks(S, Pos);
    // The numbers have not been checked until here; TryEncodeDate refuses a month 13 or a 30
    // February.
    return TryEncodeDate(y, m, d, Value);
}

bool ScanTime(const QString& S, int& Pos, TDateTime& Value, const TFormatSettings& F)
{
    // -1 means no mark was seen; otherwise it holds the hours to add, 0 for AM and 12 for PM. The
    // mark may stand before or after the time, and the plain English forms are accepted beside the
    // configured ones.
    int baseHour = -1;
    if (ScanString(S, Pos, F.TimeAMString) || ScanString(S, Pos, QStringLiteral("AM")))
        baseHour = 0;
    else if (ScanString(S, Pos, F.TimePMString) || ScanString(S, Pos, QStringLiteral("PM")))
        baseHour = 12;
    if (baseHour >= 0)
        ScanBlanks(S, Pos);
    int hour = 0, min = 0, sec = 0, msec = 0, junk = 0;
    if (!ScanNumber(S, Pos, hour, junk))
        return false;
    // Minutes, seconds and milliseconds are each optional, so "7" alone is 07:00. A separator
    // without a number after it makes the whole time invalid.
    if (ScanChar(S, Pos, F.TimeSeparator)) {
        if (!ScanNumber(S, Pos, min, junk))
            return false;
        if (ScanChar(S, Pos, F.TimeSeparator)) {
            if (!ScanNumber(S, Pos, sec, junk))
                return false;
            // The digits after the decimal separator are a count of milliseconds, not a fraction:
            // "10:00:00.5" is 5 ms past ten.
            if (ScanChar(S, Pos, F.DecimalSeparator))
                if (!ScanNumber(S, Pos, msec, junk))
                    return false;
        }
    }
    if (baseHour < 0) {
        if (ScanString(S, Pos, F.TimeAMString) || ScanString(S, Pos, QStringLiteral("AM")))
            baseHour = 0;
        else if (ScanString(S, Pos, F.TimePMString) || ScanString(S, Pos, QStringLiteral("PM")))
            baseHour = 12;
    }
    if (baseHour >= 0) {
        // With a mark the hour must be 1 to 12. Twelve counts as 0 before the offset is added, so
        // 12 AM is 0, 12 PM is 12 and 1 PM is 13.
        if (hour == 0 || hour > 12)
            return false;
        if (hour == 12)
            hour = 0;
        hour += baseHour;
    }
    ScanBlanks(S, Pos);
    return TryEncodeTime(hour, min, sec, msec, Value);
}

// ---------------------------------------------------------------------------------------------
// Integers

template <typename T>
bool ParseInteger(const QString& S, T& Value)
{
    using U = std::make_unsigned_t<T>;
    // The magnitude is gathered in the unsigned type U, because that of the lowest value does not
    // fit T: 2147483648 is too large for int. Leading blanks are skipped, but trailing ones are
    // refused as non-digits.
    int i = 0;
    const int n = S.size();
    while (i < n && S[i] == Ch(' '))
        ++i;
    bool negative = false;
    if (i < n && (S[i] == Ch('-') || S[i] == Ch('+'))) {
        negative = S[i] == Ch('-');
        ++i;
    }
    bool hex = false;
    // The prefixes "$", "x" and "0x" select hexadecimal, each also after a sign.
    if (i < n && (S[i] == Ch('$') || S[i] == Ch('x') || S[i] == Ch('X'))) {
        hex = true;
        ++i;
    } else if (i + 1 < n && S[i] == Ch('0') && (S[i + 1] == Ch('x') || S[i + 1] == Ch('X'))) {
        hex = true;
        i += 2;
    }
    // Refuses an empty text as well as a sign or prefix with nothing behind it.
    if (i >= n)
        return false;
    U acc = 0;
    if (hex) {
        for (; i < n; ++i) {
            const QChar u = AsciiUpper(S[i]);
            const int d = IsAsciiDigit(u) ? u.unicode() - '0'
                          : (u >= Ch('A') && u <= Ch('F')) ? u.unicode() - 'A' + 10
                                                           : -1;
            if (d < 0)
                return false;
            // The top four bits must be free before the shift. For int, "$FFFFFFFF" just passes
            // and reads as -1, the bit pattern being taken as it is, while another digit is
            // refused.
            if (acc > (std::numeric_limits<U>::max() >> 4))
                return false;
            acc = U(acc << 4) | U(d);
        }
        Value = negative ? T(U(0) - acc) : T(acc);
        return true;
    }
    // The negative side reaches one further: 2147483648 is allowed after a minus sign but not
    // without one.
    const U limit = negative ? U(std::numeric_limits<T>::max()) + 1 : U(std::numeric_limits<T>::max());
    for (; i < n; ++i) {
        if (!IsAsciiDigit(S[i]))
            return false;
        const U d = U(S[i].unicode() - '0');
        // Tests before multiplying, since unsigned overflow would wrap unnoticed. With the limit
        // 2147483647, 214748364 may be followed by 7, but for 8 the bound is (2147483647 - 8) / 10
        // = 214748363 and the text is refused.
        if (acc > (limit - d) / 10)
            return false;
        acc = acc * 10 + d;
    }
    Value = negative ? T(U(0) - acc) : T(acc);
    return true;
}

[[noreturn]] void InvalidInteger(const QString& S)
{
    throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(S));
}

// ---------------------------------------------------------------------------------------------
// Format

struct TFormatter {
    // The three references are not copies, so the format, arguments and settings must outlive the
    // formatter.
    const QString& Fmt;
    const TFormatArgs& Args;
    const TFormatSettings& S;
    // Position of the next argument. Values and "*" both advance it, and an explicit index sets
    // it, after which counting goes on from there: the specifier after "%1:s" takes argument 2.
    int ArgIndex = 0;

    [[noreturn]] void Invalid() const
    {
        throw EConvertError(QStringLiteral("Format '%1' invalid or incompatible with argument").arg(Fmt));
    }

    const TFormatArg& NextArg()
    {
        if (ArgIndex < 0 || ArgIndex >= Args.size())
            throw EConvertError(QStringLiteral("No argument for format '%1'").arg(Fmt));
        return Args[ArgIndex++];
    }

    // Digits or "*"; -1 when there is neither.
    int Number(int& i)
    {
        const int n = Fmt.size();
        if (i < n && Fmt[i] == Ch('*')) {
            ++i;
            // A "*" uses up an argument of its own ahead of the value, and that argument must be
            // of kind Integer; Int64 is refused.
            const TFormatArg& a = NextArg();
            if (a.Kind() != TFormatArg::TKind::Integer)
                Invalid();
            return static_cast<int>(a.AsInt64());
        }
        if (i >= n || !IsAsciiDigit(Fmt[i]))
            return -1;
        long long v = 0;
        while (i < n && IsAsciiDigit(Fmt[i])) {
            // The cap of 16777216 keeps the number within int however many digits are written.
            v = std::min<long long>(v * 10 + (Fmt[i].unicode() - '0'), 1 << 24);
            ++i;
        }
        return static_cast<int>(v);
    }

    static bool IsIntegral(const TFormatArg& a)
    {
        using K = TFormatArg::TKind;
        return a.Kind() == K::Integer || a.Kind() == K::Int64 || a.Kind() == K::UInt64;
    }

    // Whole numbers are accepted where a float is wanted, so "%f" with 3 gives "3.00" when the
    // decimal separator is a point; texts, pointers and other kinds raise the error.
    double FloatArg(const TFormatArg& a) const
    {
        using K = TFormatArg::TKind;
        switch (a.Kind()) {
        case K::Extended: return a.AsFloat();
        case K::Integer:
        case K::Int64: return static_cast<double>(a.AsInt64());
        case K::UInt64: return static_cast<double>(a.AsUInt64());
        default: Invalid();
        }
    }

    static QString ZeroPad(const QString& digits, int prec)
    {
        // The -1 that stands for no precision never exceeds the length and so adds nothing. "%.5d"
        // with 42 gives "00042".
        return prec > digits.size() ? QString(prec - digits.size(), Ch('0')) + digits : digits;
    }

    QString Convert(QChar type, int prec)
    {
        using K = TFormatArg::TKind;
        const TFormatArg& a = NextArg();
        switch (AsciiUpper(type).unicode()) {
        case 'D': {
            if (!IsIntegral(a))
                Invalid();
            if (a.Kind() == K::UInt64)
                return ZeroPad(QString::number(a.AsUInt64()), prec);
            const long long v = a.AsInt64();
            // The magnitude is formed in unsigned arithmetic, because negating the lowest long
            // long would overflow. The sign is added after the padding, so "%.5d" with -42 gives
            // "-00042".
            const unsigned long long mag = v < 0 ? 0ULL - static_cast<unsigned long long>(v) : v;
            const QString d = ZeroPad(QString::number(mag), prec);
            return v < 0 ? QLatin1Char('-') + d : d;
        }
        case 'U': {
            if (!IsIntegral(a))
                Invalid();
            // An Integer is narrowed to 32 bits first, so -1 prints as 4294967295; as an Int64 it
            // keeps all 64 bits and prints as 18446744073709551615.
            unsigned long long v = a.Kind() == K::UInt64 ? a.AsUInt64()
                                   : a.Kind() == K::Integer ? static_cast<std::uint32_t>(a.AsInt64())
                                                            : static_cast<unsigned long long>(a.AsInt64());
            return ZeroPad(QString::number(v), prec);
        }
        case 'X': {
            if (!IsIntegral(a))
                Invalid();
            // The same narrowing gives -1 eight hexadecimal digits as an Integer and sixteen as an
            // Int64.
            unsigned long long v = a.Kind() == K::UInt64 ? a.AsUInt64()
                                   : a.Kind() == K::Integer ? static_cast<std::uint32_t>(a.AsInt64())
                                                            : static_cast<unsigned long long>(a.AsInt64());
            return ZeroPad(QString::number(v, 16).toUpper(), prec);
        }
        // No precision means 15 significant digits. The lower bound of 1 is needed because
        // FormatExponent writes a leading digit in any case; 18 is the most the float forms ask
        // for.
        case 'E': return FormatExponent(FloatArg(a), prec < 0 ? 15 : std::clamp(prec, 1, 18), S);
        case 'F': return FormatFixed(FloatArg(a), prec < 0 ? 2 : std::min(prec, 18), false, S);
        case 'G': return FormatGeneral(FloatArg(a), prec < 0 ? 15 : std::clamp(prec, 1, 18), 0, S);
        case 'N': return FormatFixed(FloatArg(a), prec < 0 ? 2 : std::min(prec, 18), true, S);
        case 'M':
            return FormatCurrency(FloatArg(a), prec < 0 ? S.CurrencyDecimals : std::min(prec, 18), S);
        case 'P': {
            if (a.Kind() != K::Pointer)
                Invalid();
            // Padded to the full pointer width, which is 16 digits where pointers have 64 bits.
            return QString::number(reinterpret_cast<quintptr>(a.AsPointer()), 16)
                .toUpper()
                .rightJustified(int(sizeof(void*) * 2), Ch('0'));
        }
        case 'S': {
            if (a.Kind() != K::String && a.Kind() != K::Char)
                Invalid();
            // For texts the precision is a maximum length: "%.3s" with "abcdef" gives "abc".
            return prec >= 0 ? a.AsString().left(prec) : a.AsString();
        }
        default: Invalid();
        }
    }

    // Copies plain text and expands each specifier in the order index and colon, minus sign,
    // width, point and precision, type letter. A format that ends inside a specifier raises the
    // error.
    QString Run()
    {
        QString out;
        const int n = Fmt.size();
        int i = 0;
        while (i < n) {
            const QChar c = Fmt[i];
            if (c != Ch('%')) {
                out += c;
                ++i;
                continue;
            }
            ++i;
            if (i >= n)
                Invalid();
            if (Fmt[i] == Ch('%')) {
                out += Ch('%');
                ++i;
                continue;
            }
            // This number is either an argument index or the width; only a colon right behind it
            // tells which.
            int num = Number(i);
            if (i < n && Fmt[i] == Ch(':')) {
                // An index counts from 0, and a colon without a number goes back to the first
                // argument.
                ArgIndex = num < 0 ? 0 : num;
                ++i;
                num = -1;
            }
            bool left = false;
            // True when no number was read or when it turned out to be the index. A width already
            // read must not be read again, and a minus sign can only stand before the width.
            if (num < 0) {
                if (i < n && Fmt[i] == Ch('-')) {
                    left = true;
                    ++i;
                }
                num = Number(i);
            }
            const int width = num;
            int prec = -1;
            if (i < n && Fmt[i] == Ch('.')) {
                ++i;
                prec = Number(i);
                // A point without digits means precision 0, unlike no point at all, which leaves
                // -1 and the default of the type.
                if (prec < 0)
                    prec = 0;
            }
            if (i >= n)
                Invalid();
            const QString s = Convert(Fmt[i], prec);
            ++i;
            // The width is a minimum and never cuts: "%5d" with 42 puts three blanks before the
            // number, "%-5d" puts them after it.
            if (width > s.size())
                out += left ? s + QString(width - s.size(), Ch(' ')) : QString(width - s.size(), Ch(' ')) + s;
            else
                out += s;
        }
        return out;
    }
};

// ---------------------------------------------------------------------------------------------
// FormatDateTime

struct TDateTimeWriter {
    TDateTime Value;
    const TFormatSettings& S;
    QString Out;
    // Nesting depth of Append, which calls itself for letters that stand for a whole format from
    // the settings.
    int AppendLevel = 0;

    // Zero-padded to Digits, written in place: a date and time is a handful of these.
    void Number(int n, int digits)
    {
        if (n < 0) {
            Out += QString::number(n).rightJustified(digits, Ch('0'));
            return;
        }
        // Ten places hold the largest int. The digits come out lowest first and are therefore
        // written back to front.
        char16_t buf[10];
        int len = 0;
        do {
            buf[len++] = char16_t(u'0' + n % 10);
            n /= 10;
        } while (n != 0);
        for (int k = len; k < digits; ++k)
            Out += Ch('0');
        while (len > 0)
            Out += QChar(buf[--len]);
    }

    void Append(const QString& Fmt)
    {
        // A settings format may contain a letter that refers to itself, such as "ddddd" in
        // ShortDateFormat. The third level writes nothing, which ends such a loop.
        if (AppendLevel >= 2)
            return;
        ++AppendLevel;
        QChar lastToken = Ch(' ');
        bool dateDecoded = false, timeDecoded = false, use12Hour = false;
        Word year = 0, month = 0, day = 0, hour = 0, min = 0, sec = 0, msec = 0;
        // The date and time are split only when a letter needs them, and at most once per call of
        // Append.
        auto getDate = [&]() {
            if (!dateDecoded) {
                DecodeDate(Value, year, month, day);
                dateDecoded = true;
            }
        };
        auto getTime = [&]() {
            if (!timeDecoded) {
                DecodeTime(Value, hour, min, sec, msec);
                timeDecoded = true;
            }
        };
        const int n = Fmt.size();
        int i = 0;
        while (i < n) {
            const QChar starter = Fmt[i];
            ++i;
            QChar token = AsciiUpper(starter);
            if (token >= Ch('A') && token <= Ch('Z')) {
                // An m is the minute when the last letter token was an hour: "hh:mm" prints
                // minutes, "yyyy/mm" the month. Separators and quoted text in between do not
                // change lastToken.
                if (token == Ch('M') && lastToken == Ch('H'))
                    token = Ch('N');
                lastToken = token;
            }
            auto getCount = [&]() {
                int count = 1;
                // Counts repeats in the same case as the first character only, so "dD" is two
                // tokens of one letter.
                while (i < n && Fmt[i] == starter) {
                    ++i;
                    ++count;
                }
                return count;
            };
            switch (token.unicode()) {
            case 'Y': {
                const int count = getCount();
                getDate();
                // One or two letters give two digits, 24 for 2024; three or more give four.
                if (count <= 2)
                    Number(year % 100, 2);
                else
                    Number(year, 4);
                break;
            }
            case 'M': {
                const int count = getCount();
                getDate();
                // The letter count doubles as the padding width, so March is "3" for m and "03"
                // for mm.
                if (count <= 2)
                    Number(month, count);
                else if (month >= 1 && month <= 12)
                    Out += count == 3 ? S.ShortMonthNames[month - 1] : S.LongMonthNames[month - 1];
                break;
            }
            case 'D': {
                const int count = getCount();
                switch (count) {
                case 1:
                case 2:
                    getDate();
                    Number(day, count);
                    break;
                // DayOfWeek starts at 1 for Sunday and the name tables start at 0 for Sunday.
                case 3: Out += S.ShortDayNames[DayOfWeek(Value) - 1]; break;
                case 4: Out += S.LongDayNames[DayOfWeek(Value) - 1]; break;
                // Five letters stand for the whole short date format, six or more for the long
                // one.
                case 5: Append(S.ShortDateFormat); break;
                default: Append(S.LongDateFormat); break;
                }
                break;
            }
            case 'H': {
                int count = getCount();
                getTime();
                bool quoted = false;
                // The am/pm mark usually follows the hour, so the rest of the format is searched
                // before the hour is written. The search ends at the first unquoted a, whether it
                // begins a mark or not, or at the next h.
                for (int p = i; p < n; ++p) {
                    const QChar c = Fmt[p];
                    if ((c == Ch('A') || c == Ch('a')) && !quoted) {
                        const QString rest = Fmt.mid(p);
                        if (rest.startsWith(QLatin1String("am/pm"), Qt::CaseInsensitive)
                            || rest.startsWith(QLatin1String("a/p"), Qt::CaseInsensitive)
                            || rest.startsWith(QLatin1String("ampm"), Qt::CaseInsensitive))
                            use12Hour = true;
                        break;
                    }
                    if (c == Ch('H') || c == Ch('h'))
                        break;
                    if (c == Ch('\'') || c == Ch('"'))
                        quoted = !quoted;
                }
                int h = hour;
                // On the twelve-hour clock midnight is 12, noon stays 12 and 15 becomes 3.
                if (use12Hour) {
                    if (h == 0)
                        h = 12;
                    else if (h > 12)
                        h -= 12;
                }
                Number(h, std::min(count, 2));
                break;
            }
            case 'N': {
                const int count = getCount();
                getTime();
                Number(min, std::min(count, 2));
                break;
            }
            case 'S': {
                const int count = getCount();
                getTime();
                Number(sec, std::min(count, 2));
                break;
            }
            case 'T': {
                const int count = getCount();
                Append(count == 1 ? S.ShortTimeFormat : S.LongTimeFormat);
                break;
            }
            case 'Z': {
                const int count = getCount();
                getTime();
                // One z writes 7 ms as "7", three write "007".
                Number(msec, std::min(count, 3));
                break;
            }
            case 'A': {
                getTime();
                // Starts at the letter itself, since i is already one past it. That is also why
                // each branch advances i by one less than the length of its mark.
                const QString rest = Fmt.mid(i - 1);
                if (rest.startsWith(QLatin1String("am/pm"), Qt::CaseInsensitive)) {
                    // The output is cut from the pattern, so it keeps the pattern's case: offset 3
                    // in "am/pm" is "pm". The "ampm" form uses the texts from the settings
                    // instead.
                    Out += rest.mid(hour >= 12 ? 3 : 0, 2);
                    i += 4;
                    use12Hour = true;
                } else if (rest.startsWith(QLatin1String("a/p"), Qt::CaseInsensitive)) {
                    Out += rest.mid(hour >= 12 ? 2 : 0, 1);
                    i += 2;
                    use12Hour = true;
                } else if (rest.startsWith(QLatin1String("ampm"), Qt::CaseInsensitive)) {
                    Out += hour < 12 ? S.TimeAMString : S.TimePMString;
                    i += 3;
                    use12Hour = true;
                } else if (rest.startsWith(QLatin1String("aaaa"), Qt::CaseInsensitive)) {
                    // Four letters must be tested before three, because "aaaa" also starts with
                    // "aaa".
                    Out += S.LongDayNames[DayOfWeek(Value) - 1];
                    i += 3;
                } else if (rest.startsWith(QLatin1String("aaa"), Qt::CaseInsensitive)) {
                    Out += S.ShortDayNames[DayOfWeek(Value) - 1];
                    i += 2;
                } else
                    Out += starter;
                break;
            }
            case 'C': {
                getCount();
                Append(S.ShortDateFormat);
                getTime();
                // At exactly midnight only the date is written, with no blank behind it.
                if (hour != 0 || min != 0 || sec != 0 || msec != 0) {
                    Out += Ch(' ');
                    Append(S.LongTimeFormat);
                }
                break;
            }
            case '/':
                // The slash and the colon are placeholders; with a null separator nothing is
                // written for them.
                if (!S.DateSeparator.isNull())
                    Out += S.DateSeparator;
                break;
            case ':':
                if (!S.TimeSeparator.isNull())
                    Out += S.TimeSeparator;
                break;
            case '\'':
            case '"': {
                const int start = i;
                // Quoted text is copied unchanged up to the same quote character, or to the end of
                // the format if that is missing.
                while (i < n && Fmt[i] != starter)
                    ++i;
                Out += QStringView(Fmt).mid(start, i - start);
                if (i < n)
                    ++i;
                break;
            }
            default: Out += starter; break;
            }
        }
        --AppendLevel;
    }
};

} // namespace

// ---------------------------------------------------------------------------------------------
// Format settings

TFormatSettings TFormatSettings::Create() { return Create(QLocale::system()); }

TFormatSettings TFormatSettings::Create(const QLocale& locale)
{
    TFormatSettings f;
    const QString dp = locale.decimalPoint();
    // Each separator is kept as a single character, the first one of the locale's text.
    f.DecimalSeparator = dp.isEmpty() ? Ch('.') : dp[0];
    const QString gs = locale.groupSeparator();
    // A null character stands for no grouping, which FixedBody checks for.
    f.ThousandSeparator = gs.isEmpty() ? QChar() : gs[0];
    // Where the comma is the decimal separator it cannot also separate list entries, so a
    // semicolon is used.
    f.ListSeparator = f.DecimalSeparator == Ch(',') ? Ch(';') : Ch(',');

    const QString qtShortDate = locale.dateFormat(QLocale::ShortFormat);
    const QString qtShortTime = locale.timeFormat(QLocale::ShortFormat);
    // The separators must be known before the patterns are converted, because the conversion
    // replaces them with "/" and ":".
    f.DateSeparator = FirstSeparator(qtShortDate, Ch('/'));
    f.TimeSeparator = FirstSeparator(qtShortTime, Ch(':'));
    f.ShortDateFormat = QtPatternToClassic(qtShortDate, f.DateSeparator, Ch('/'));
    // The null separator leaves the punctuation of the long date as it is, so it does not follow
    // DateSeparator.
    f.LongDateFormat = QtPatternToClassic(locale.dateFormat(QLocale::LongFormat), QChar(), QChar());
    f.ShortTimeFormat = QtPatternToClassic(qtShortTime, f.TimeSeparator, Ch(':'));
    f.LongTimeFormat = QtPatternToClassic(locale.timeFormat(QLocale::LongFormat), f.TimeSeparator, Ch(':'));
    f.TimeAMString = locale.amText();
    f.TimePMString = locale.pmText();

    f.CurrencyString = locale.currencySymbol();
    f.CurrencyDecimals = 2;
    // The placing of the symbol is read off a sample amount. "$1.00" starts with it and has no
    // blank, which gives layout 0; "1,00 €" ends with it after a blank, which gives layout 3.
    const QString one = locale.toCurrencyString(1.0);
    const int sym = one.indexOf(f.CurrencyString);
    const bool before = sym == 0;
    const bool spaced = before ? (one.size() > f.CurrencyString.size() && one[f.CurrencyString.size()].isSpace())
                               : (sym > 0 && one[sym - 1].isSpace());
    f.CurrencyFormat = before ? (spaced ? 2 : 0) : (spaced ? 3 : 1);
    // Picks the negative layout that puts a minus in front of the matching positive one: 0 leads
    // to "-$1", 1 to "-1$", 2 to "-$ 1" and 3 to "-1 $".
    static const int negFor[4] = {1, 5, 9, 8};
    f.NegCurrFormat = negFor[f.CurrencyFormat];

    for (int m = 1; m <= 12; ++m) {
        f.ShortMonthNames[m - 1] = locale.monthName(m, QLocale::ShortFormat);
        f.LongMonthNames[m - 1] = locale.monthName(m, QLocale::LongFormat);
    }
    for (int d = 0; d < 7; ++d) {
        // Qt counts Monday as 1 up to Sunday as 7, whereas the tables here begin with Sunday.
        const int qtDay = d == 0 ? 7 : d;
        f.ShortDayNames[d] = locale.dayName(qtDay, QLocale::ShortFormat);
        f.LongDayNames[d] = locale.dayName(qtDay, QLocale::LongFormat);
    }
    f.TwoDigitYearCenturyWindow = 50;
    return f;
}

// Gives the same settings on every machine, with English names and no look at the system locale.
TFormatSettings TFormatSettings::Fixed()
{
    TFormatSettings f;
    f.DecimalSeparator = Ch('.');
    f.ThousandSeparator = Ch(',');
    f.DateSeparator = Ch('-');
    f.TimeSeparator = Ch(':');
    f.ListSeparator = Ch(',');
    // The slashes are placeholders for DateSeparator, so with these settings a date reads
    // "2024-01-31".
    f.ShortDateFormat = QStringLiteral("yyyy/mm/dd");
    f.LongDateFormat = QStringLiteral("dddd d mmmm yyyy");
    f.ShortTimeFormat = QStringLiteral("hh:nn");
    f.LongTimeFormat = QStringLiteral("hh:nn:ss");
    f.TimeAMString = QStringLiteral("AM");
    f.TimePMString = QStringLiteral("PM");
    f.CurrencyString = QStringLiteral("$");
    f.CurrencyFormat = 0;
    f.NegCurrFormat = 1;
    f.CurrencyDecimals = 2;
    static const char* const shortMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    static const char* const longMonths[12] = {"January", "February", "March",     "April",
                                               "May",     "June",     "July",      "August",
                                               "September", "October", "November", "December"};
    static const char* const shortDays[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* const longDays[7] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                            "Thursday", "Friday", "Saturday"};
    for (int i = 0; i < 12; ++i) {
        f.ShortMonthNames[i] = QString::fromLatin1(shortMonths[i]);
        f.LongMonthNames[i] = QString::fromLatin1(longMonths[i]);
    }
    for (int i = 0; i < 7; ++i) {
        f.ShortDayNames[i] = QString::fromLatin1(shortDays[i]);
        f.LongDayNames[i] = QString::fromLatin1(longDays[i]);
    }
    f.TwoDigitYearCenturyWindow = 50;
    return f;
}

// Built from the system locale on the first call. The reference can be written through, and a
// change affects later calls that pass no settings. C++ guards the first construction but not such
// changes, so they must not run beside formatting in other threads.
TFormatSettings& FormatSettings()
{
    static TFormatSettings settings = TFormatSettings::Create();
    return settings;
}

// ---------------------------------------------------------------------------------------------
// Format

QString Format(const QString& Fmt, const TFormatArgs& Args) { return Format(Fmt, Args, FormatSettings()); }

// The format "%-5s|%3d" with "ab" and 7 gives "ab   |  7".
QString Format(const QString& Fmt, const TFormatArgs& Args, const TFormatSettings& Settings)
{
    TFormatter f{Fmt, Args, Settings};
    return f.Run();
}

// ---------------------------------------------------------------------------------------------
// Date and time

bool IsLeapYear(int Year) { return Year % 4 == 0 && (Year % 100 != 0 || Year % 400 == 0); }

int DaysInAMonth(int Year, int Month)
{
    static const int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // Keeps the table index in range; 0 days means that no day of such a month can be valid.
    if (Month < 1 || Month > 12)
        return 0;
    return Month == 2 && IsLeapYear(Year) ? 29 : days[Month - 1];
}

bool TryEncodeDate(int Year, int Month, int Day, TDateTime& Date)
{
    // The month is checked before the day, whose upper bound depends on month and leap year: 29
    // February passes for 2024 and fails for 2023.
    if (Year < 1 || Year > 9999 || Month < 1 || Month > 12 || Day < 1 || Day > DaysInAMonth(Year, Month))
        return false;
    // 1970-01-01 is Julian day 2440588, and 2440588 - 2415019 gives 25569.
    Date = static_cast<double>(QDate(Year, Month, Day).toJulianDay() - JulianDayOfZero);
    return true;
}

bool TryEncodeTime(int Hour, int Min, int Sec, int MSec, TDateTime& Time)
{
    // Hour 24 and second 60 are refused, so the result is always below one whole day.
    if (Hour < 0 || Hour >= 24 || Min < 0 || Min >= 60 || Sec < 0 || Sec >= 60 || MSec < 0 || MSec >= 1000)
        return false;
    // 18:00 is 64800000 ms, and divided by the milliseconds of a day that is 0.75.
    Time = static_cast<double>(((Hour * 60 + Min) * 60 + Sec) * 1000 + MSec) / MSecsPerDay;
    return true;
}

TDateTime EncodeDate(int Year, int Month, int Day)
{
    TDateTime d;
    if (!TryEncodeDate(Year, Month, Day, d))
        throw EConvertError(QStringLiteral("Invalid argument to date encode"));
    return d;
}

TDateTime EncodeTime(int Hour, int Min, int Sec, int MSec)
{
    TDateTime t;
    if (!TryEncodeTime(Hour, Min, Sec, MSec, t))
        throw EConvertError(QStringLiteral("Invalid argument to time encode"));
    return t;
}

TDateTime EncodeDateTime(int Year, int Month, int Day, int Hour, int Min, int Sec, int MSec)
{
    const TDateTime d = EncodeDate(Year, Month, Day);
    const TDateTime t = EncodeTime(Hour, Min, Sec, MSec);
    // Before day 0 the time moves the value away from zero, as the number format of dates
    // requires.
    return d >= 0 ? d + t : d - t;
}

void DecodeDate(TDateTime Date, Word& Year, Word& Month, Word& Day)
{
    const TTimeStamp ts = DateTimeToTimeStamp(Date);
    // Days before 0001-01-01 are reported as year, month and day 0 rather than as an error.
    if (ts.Date <= 0) {
        Year = Month = Day = 0;
        return;
    }
    const QDate d = QDate::fromJulianDay(JulianDayOfZero + (ts.Date - DateDelta));
    Year = static_cast<Word>(d.year());
    Month = static_cast<Word>(d.month());
    Day = static_cast<Word>(d.day());
}

void DecodeTime(TDateTime Time, Word& Hour, Word& Min, Word& Sec, Word& MSec)
{
    // Both decoders start from the same rounded time stamp. A value 0.4 ms before midnight thus
    // decodes to 00:00:00.000 here and to the following day in DecodeDate.
    std::int64_t ms = DateTimeToTimeStamp(Time).Time;
    MSec = static_cast<Word>(ms % 1000);
    ms /= 1000;
    Sec = static_cast<Word>(ms % 60);
    ms /= 60;
    Min = static_cast<Word>(ms % 60);
    Hour = static_cast<Word>(ms / 60);
}

void DecodeDateTime(TDateTime Value, Word& Year, Word& Month, Word& Day, Word& Hour, Word& Min, Word& Sec,
                    Word& MSec)
{
    DecodeDate(Value, Year, Month, Day);
    DecodeTime(Value, Hour, Min, Sec, MSec);
}

int DayOfWeek(TDateTime Value)
{
    const std::int64_t d = DateTimeToTimeStamp(Value).Date;
    // Day 1, 0001-01-01, is a Monday and gives 2, so Sunday is 1 and Saturday 7. The second modulo
    // brings negative day numbers into the same range.
    return static_cast<int>(((d % 7) + 7) % 7) + 1;
}

TDateTime Now()
{
    // The local time is the UTC time plus the zone's offset at that moment. Finding the offset
    // looks at the system's time zone (a stat of its file); the offset of one second holds for
    // all of it, so it is found once a second per thread (a zone changed by the administrator
    // shows within a second).
    const qint64 utcMs = QDateTime::currentMSecsSinceEpoch();
    // Rounds down before 1970 too, where plain division would round up: -1 ms belongs to second
    // -1.
    const qint64 second = utcMs >= 0 ? utcMs / 1000 : -((-utcMs + 999) / 1000);
    // The initial value matches no real second, so the first call in each thread looks the offset
    // up.
    thread_local qint64 offsetSecond = std::numeric_limits<qint64>::min();
    thread_local qint64 offsetMs = 0;
    if (second != offsetSecond) {
        offsetMs = qint64(QDateTime::fromMSecsSinceEpoch(second * 1000, Qt::LocalTime).offsetFromUtc()) * 1000;
        offsetSecond = second;
    }
    const qint64 local = utcMs + offsetMs;
    // Days from 1970-01-01 and the milliseconds of that day, as QDateTimeToDateTime counts them.
    const qint64 day = local >= 0 ? local / MSecsPerDayI : -((-local + MSecsPerDayI - 1) / MSecsPerDayI);
    const qint64 ms = local - day * MSecsPerDayI;
    const double days = static_cast<double>(day + (QDate(1970, 1, 1).toJulianDay() - JulianDayOfZero));
    const double frac = static_cast<double>(ms) / MSecsPerDay;
    return days >= 0 ? days + frac : days - frac;
}
// Truncating toward zero fits the number format of dates, as -1.25 belongs to day -1.
TDateTime Date() { return std::trunc(Now()); }
TDateTime Time()
{
    // The clock is read once, so that the day and the fraction belong to the same moment.
    const TDateTime n = Now();
    return n - std::trunc(n);
}

TDateTime DateOf(TDateTime Value) { return std::trunc(Value); }
// The fraction of an early date is negative, but its magnitude is the time: -1.25 gives 0.25,
// 06:00.
TDateTime TimeOf(TDateTime Value) { return std::fabs(Value - std::trunc(Value)); }

TDateTime IncDay(TDateTime Value, int NumberOfDays)
{
    // Adding to the double would go wrong across day 0: two days after -1.25 is 1.25, 06:00 on day
    // 1, whereas plain addition gives 0.75, 18:00 on day 0. The result is rounded to whole
    // milliseconds.
    return LinearMsToDateTime(DateTimeToLinearMs(Value) + std::int64_t(NumberOfDays) * MSecsPerDayI);
}
TDateTime IncHour(TDateTime Value, std::int64_t N)
{
    // A negative N goes back in time. The sum knows no time zone, so an hour is 3600000 ms even
    // where the clocks change.
    return LinearMsToDateTime(DateTimeToLinearMs(Value) + N * 3600000);
}
TDateTime IncMinute(TDateTime Value, std::int64_t N)
{
    return LinearMsToDateTime(DateTimeToLinearMs(Value) + N * 60000);
}
TDateTime IncSecond(TDateTime Value, std::int64_t N)
{
    return LinearMsToDateTime(DateTimeToLinearMs(Value) + N * 1000);
}
TDateTime IncMilliSecond(TDateTime Value, std::int64_t N)
{
    return LinearMsToDateTime(DateTimeToLinearMs(Value) + N);
}

std::int64_t MilliSecondsBetween(TDateTime ANow, TDateTime AThen)
{
    // The order of the arguments does not matter, and dates on both sides of day 0 compare
    // correctly on the linear scale.
    return std::llabs(DateTimeToLinearMs(ANow) - DateTimeToLinearMs(AThen));
}

// Counts completed seconds only: 1999 ms give 1.
std::int64_t SecondsBetween(TDateTime ANow, TDateTime AThen) { return MilliSecondsBetween(ANow, AThen) / 1000; }

QDateTime DateTimeToQDateTime(TDateTime Value)
{
    // Values between -1 and 0 denote no day of their own, and NaN fails both comparisons; each
    // gives an invalid QDateTime. Writing the test as two separate comparisons would let NaN
    // through.
    if (!(Value >= 0 || Value <= -1))
        return {};
    const TTimeStamp ts = DateTimeToTimeStamp(Value);
    const QDate d = QDate::fromJulianDay(JulianDayOfZero + (ts.Date - DateDelta));
    // Built without a time specification, the QDateTime is in local time, as QDateTimeToDateTime
    // expects for the way back.
    return QDateTime(d, QTime::fromMSecsSinceStartOfDay(static_cast<int>(ts.Time)));
}

TDateTime QDateTimeToDateTime(const QDateTime& Value)
{
    if (!Value.isValid())
        return InvalidDateTime;
    // A value in UTC or another zone is shifted to local time first, since a TDateTime carries no
    // zone.
    const QDateTime local = Value.toLocalTime();
    const double days = static_cast<double>(local.date().toJulianDay() - JulianDayOfZero);
    const double frac = local.time().msecsSinceStartOfDay() / MSecsPerDay;
    return days >= 0 ? days + frac : days - frac;
}

QDate DateTimeToQDate(TDateTime Value)
{
    // The same range test as in DateTimeToQDateTime. The time is dropped, but only after rounding,
    // which may carry into the next day.
    if (!(Value >= 0 || Value <= -1))
        return {};
    const TTimeStamp ts = DateTimeToTimeStamp(Value);
    return QDate::fromJulianDay(JulianDayOfZero + (ts.Date - DateDelta));
}

TDateTime QDateToDateTime(const QDate& Value)
{
    if (!Value.isValid())
        return InvalidDateTime;
    // A whole number of days, so the time is midnight.
    return static_cast<double>(Value.toJulianDay() - JulianDayOfZero);
}

QString FormatDateTime(const QString& Fmt, TDateTime Value) { return FormatDateTime(Fmt, Value, FormatSettings()); }

QString FormatDateTime(const QString& Fmt, TDateTime Value, const TFormatSettings& Settings)
{
    TDateTimeWriter w{Value, Settings, QString()};
    w.Out.reserve(32);
    // An empty format acts like "c": the short date, followed by the long time unless it is
    // midnight.
    w.Append(Fmt.isEmpty() ? QStringLiteral("C") : Fmt);
    return w.Out;
}

QString DateToStr(TDateTime Value) { return DateToStr(Value, FormatSettings()); }
QString DateToStr(TDateTime Value, const TFormatSettings& S) { return FormatDateTime(S.ShortDateFormat, Value, S); }
QString TimeToStr(TDateTime Value) { return TimeToStr(Value, FormatSettings()); }
QString TimeToStr(TDateTime Value, const TFormatSettings& S) { return FormatDateTime(S.LongTimeFormat, Value, S); }
QString DateTimeToStr(TDateTime Value) { return DateTimeToStr(Value, FormatSettings()); }
QString DateTimeToStr(TDateTime Value, const TFormatSettings& S)
{
    // Because of "c", the text for exact midnight has no time part.
    return FormatDateTime(QStringLiteral("c"), Value, S);
}

bool TryStrToDate(const QString& S, TDateTime& Value) { return TryStrToDate(S, Value, FormatSettings()); }
bool TryStrToDate(const QString& S, TDateTime& Value, const TFormatSettings& F)
{
    int pos = 0;
    TDateTime v = 0;
    // Characters left after the scan make the text invalid. The local v keeps Value unchanged in
    // that case.
    if (!ScanDate(S, pos, v, F) || pos < S.size())
        return false;
    Value = v;
    return true;
}

bool TryStrToTime(const QString& S, TDateTime& Value) { return TryStrToTime(S, Value, FormatSettings()); }
bool TryStrToTime(const QString& S, TDateTime& Value, const TFormatSettings& F)
{
    int pos = 0;
    TDateTime v = 0;
    if (!ScanTime(S, pos, v, F) || pos < S.size())
        return false;
    Value = v;
    return true;
}

bool TryStrToDateTime(const QString& S, TDateTime& Value) { return TryStrToDateTime(S, Value, FormatSettings()); }
bool TryStrToDateTime(const QString& S, TDateTime& Value, const TFormatSettings& F)
{
    int pos = 0;
    TDateTime date = 0, time = 0;
    // Accepts a date alone or a date followed by a time that uses up the text. Otherwise the whole
    // text is tried as a time, so "10:30" gives a value on day 0.
    if (!ScanDate(S, pos, date, F) || !(pos >= S.size() || (ScanTime(S, pos, time, F) && pos >= S.size())))
        return TryStrToTime(S, Value, F);
    Value = date >= 0 ? date + time : date - time;
    return true;
}

TDateTime StrToDate(const QString& S) { return StrToDate(S, FormatSettings()); }
TDateTime StrToDate(const QString& S, const TFormatSettings& F)
{
    // v is only read after a successful conversion, so it needs no initial value; the other
    // throwing functions work the same way.
    TDateTime v;
    if (!TryStrToDate(S, v, F))
        throw EConvertError(QStringLiteral("'%1' is not a valid date").arg(S));
    return v;
}

TDateTime StrToTime(const QString& S) { return StrToTime(S, FormatSettings()); }
TDateTime StrToTime(const QString& S, const TFormatSettings& F)
{
    TDateTime v;
    if (!TryStrToTime(S, v, F))
        throw EConvertError(QStringLiteral("'%1' is not a valid time").arg(S));
    return v;
}

TDateTime StrToDateTime(const QString& S) { return StrToDateTime(S, FormatSettings()); }
TDateTime StrToDateTime(const QString& S, const TFormatSettings& F)
{
    TDateTime v;
    if (!TryStrToDateTime(S, v, F))
        throw EConvertError(QStringLiteral("'%1' is not a valid date and time").arg(S));
    return v;
}

// ---------------------------------------------------------------------------------------------
// Numbers

QString IntToStr(int Value) { return QString::number(Value); }
QString IntToStr(unsigned Value) { return QString::number(Value); }
QString IntToStr(long Value) { return QString::number(Value); }
QString IntToStr(unsigned long Value) { return QString::number(Value); }
QString IntToStr(long long Value) { return QString::number(Value); }
QString IntToStr(unsigned long long Value) { return QString::number(Value); }

QString IntToHex(long long Value, int Digits)
{
    // Negative values appear as 64-bit two's complement, so -1 gives sixteen F even when it was
    // passed as an int. Digits is only a minimum: 255 with 4 gives "00FF".
    return QString::number(static_cast<unsigned long long>(Value), 16).toUpper().rightJustified(Digits, Ch('0'));
}

// Shares the parser with the 64-bit form; only the limits differ, so 3000000000 fails here and
// succeeds there.
bool TryStrToInt(const QString& S, int& Value) { return ParseInteger<int>(S, Value); }
bool TryStrToInt64(const QString& S, std::int64_t& Value) { return ParseInteger<std::int64_t>(S, Value); }

int StrToInt(const QString& S)
{
    int v;
    if (!TryStrToInt(S, v))
        InvalidInteger(S);
    return v;
}

std::int64_t StrToInt64(const QString& S)
{
    std::int64_t v;
    if (!TryStrToInt64(S, v))
        InvalidInteger(S);
    return v;
}

int StrToIntDef(const QString& S, int Default)
{
    int v;
    // The default also covers numbers that are out of range, not only texts that are no number.
    return TryStrToInt(S, v) ? v : Default;
}

std::int64_t StrToInt64Def(const QString& S, std::int64_t Default)
{
    std::int64_t v;
    return TryStrToInt64(S, v) ? v : Default;
}

QString FloatToStr(double Value) { return FloatToStr(Value, FormatSettings()); }
// Fifteen significant digits hide binary noise: 0.1 + 0.2 prints as 0.3 with a point as separator.
// The text may therefore not read back as the identical double.
QString FloatToStr(double Value, const TFormatSettings& Settings) { return FormatGeneral(Value, 15, 0, Settings); }

bool TryStrToFloat(const QString& S, double& Value) { return TryStrToFloat(S, Value, FormatSettings()); }
bool TryStrToFloat(const QString& S, double& Value, const TFormatSettings& F)
{
    const int n = S.size();
    int i = 0;
    while (i < n && S[i] == Ch(' '))
        ++i;
    // The number is rebuilt in plain form, with "." for the configured separator, so that the C
    // locale can convert it.
    QByteArray text;
    if (i < n && (S[i] == Ch('+') || S[i] == Ch('-')))
        text += char(S[i++].unicode());
    int digits = 0;
    while (i < n && IsAsciiDigit(S[i])) {
        text += char(S[i++].unicode());
        ++digits;
    }
    // Thousands separators are not accepted: where the point is the decimal separator, "1,234"
    // stops at the comma and fails.
    if (i < n && !F.DecimalSeparator.isNull() && S[i] == F.DecimalSeparator) {
        text += '.';
        ++i;
        while (i < n && IsAsciiDigit(S[i])) {
            text += char(S[i++].unicode());
            ++digits;
        }
    }
    // The digits on both sides of the separator are counted together, so ".5" and "5." pass while
    // a lone separator does not.
    if (digits == 0)
        return false;
    if (i < n && (S[i] == Ch('e') || S[i] == Ch('E'))) {
        text += 'e';
        ++i;
        if (i < n && (S[i] == Ch('+') || S[i] == Ch('-')))
            text += char(S[i++].unicode());
        int expDigits = 0;
        while (i < n && IsAsciiDigit(S[i])) {
            text += char(S[i++].unicode());
            ++expDigits;
        }
        // An "e" must be followed by at least one digit, after an optional sign.
        if (expDigits == 0)
            return false;
    }
    while (i < n && S[i] == Ch(' '))
        ++i;
    if (i < n)
        return false;
    bool ok = false;
    const double v = QLocale::c().toDouble(QLatin1String(text), &ok);
    // Also refuses numbers beyond the range of double, such as 1e999, so a successful result is
    // finite.
    if (!ok || !std::isfinite(v))
        return false;
    Value = v;
    return true;
}

double StrToFloat(const QString& S) { return StrToFloat(S, FormatSettings()); }
double StrToFloat(const QString& S, const TFormatSettings& Settings)
{
    double v;
    if (!TryStrToFloat(S, v, Settings))
        throw EConvertError(QStringLiteral("'%1' is not a valid floating point value").arg(S));
    return v;
}

double StrToFloatDef(const QString& S, double Default)
{
    double v;
    // Uses the process-wide settings, so the decimal separator accepted here follows
    // FormatSettings.
    return TryStrToFloat(S, v) ? v : Default;
}
