#include "platform/script/vbscript/VbVariant.h"

#include "platform/script/ObjectKeep.h"

#include <QDateTime>
#include <QHash>
#include <QMetaClassInfo>

#include <cmath>
#include <limits>

namespace vbscript {

namespace {

// Counted in QChar units of two bytes, so 67108864 units allow a text of 128 MiB.
constexpr qsizetype MaxString = 64 * 1024 * 1024;

} // namespace

QString ErrorText(int Number)
{
    // Built once, on the first call, and read-only afterwards. A number that is missing here still
    // gets a text through the fallback below, so a new error number works before its entry is
    // added.
    static const QHash<int, QString> texts = {
        {5, QStringLiteral("Invalid procedure call or argument")},
        {6, QStringLiteral("Overflow")},
        {7, QStringLiteral("Out of memory")},
        {9, QStringLiteral("Subscript out of range")},
        {10, QStringLiteral("This array is fixed or temporarily locked")},
        {11, QStringLiteral("Division by zero")},
        {13, QStringLiteral("Type mismatch")},
        {14, QStringLiteral("Out of string space")},
        {28, QStringLiteral("Out of stack space")},
        {35, QStringLiteral("Sub or Function not defined")},
        {53, QStringLiteral("File not found")},
        {58, QStringLiteral("File already exists")},
        {62, QStringLiteral("Input past end of file")},
        {70, QStringLiteral("Permission denied")},
        {76, QStringLiteral("Path not found")},
        {91, QStringLiteral("Object variable not set")},
        {92, QStringLiteral("For loop not initialized")},
        {94, QStringLiteral("Invalid use of Null")},
        {424, QStringLiteral("Object required")},
        {429, QStringLiteral("ActiveX component can't create object")},
        {438, QStringLiteral("Object doesn't support this property or method")},
        {450, QStringLiteral("Wrong number of arguments or invalid property assignment")},
        {451, QStringLiteral("Object not a collection")},
        {457, QStringLiteral("This key is already associated with an element of this collection")},
        {500, QStringLiteral("Variable is undefined")},
        {501, QStringLiteral("Illegal assignment")},
        {1002, QStringLiteral("Syntax error")},
        {1024, QStringLiteral("Expected statement")},
        {1025, QStringLiteral("Expected end of statement")},
        {1033, QStringLiteral("Unterminated string constant")},
        {1041, QStringLiteral("Name redefined")},
        {1044, QStringLiteral("Cannot use parentheses when calling a Sub")},
        {5017, QStringLiteral("Syntax error in regular expression")},
    };
    return texts.value(Number, QStringLiteral("Unknown runtime error"));
}

// Does not return: several switch cases below end in a call to it with no break, and would fall
// into the next case if it did. A name is appended in quotes, so 500 with x gives "Variable is
// undefined: 'x'".
void Raise(int Number, const QString& Name)
{
    EVbError e;
    e.Number = Number;
    e.Description = ErrorText(Number);
    if (!Name.isEmpty())
        e.Description += QStringLiteral(": '") + Name + QStringLiteral("'");
    throw e;
}

// Checks the length limit before storing, so a text made through here that is too long ends in
// error 14.
TVariant TVariant::Str(const QString& S)
{
    if (S.size() > MaxString)
        Raise(14);
    TVariant v;
    v.FType = TVt::String;
    v.FStr = S;
    return v;
}

// Picks the narrowest of Integer, Long and Double that holds the value: 12 becomes an Integer,
// 40000 a Long and 3000000000 a Double. D must already be whole, because the casts cut a fraction
// off without rounding.
TVariant TVariant::Whole(double D)
{
    if (D >= -32768 && D <= 32767)
        return Int(static_cast<int>(D));
    if (D >= -2147483648.0 && D <= 2147483647.0)
        return Long(static_cast<qint64>(D));
    return Dbl(D);
}

// Goes by the stored type alone, with Boolean and Date counted in. Empty and numeric texts answer
// false here; NumericLike is the wider test that accepts them.
bool TVariant::IsNumeric() const
{
    switch (FType) {
    case TVt::Boolean: case TVt::Byte: case TVt::Integer: case TVt::Long: case TVt::Single: case TVt::Double:
    case TVt::Date:
        return true;
    default:
        return false;
    }
}

// Call this before changing elements. Copies of a variant may share one array, and the array is
// duplicated here when another holder exists, so a write does not show through the others. The
// variant must hold an array, since the pointer is dereferenced without a test.
TVArray& TVariant::MutableArray()
{
    if (FArr.use_count() > 1)
        FArr = std::make_shared<TVArray>(*FArr);
    return *FArr;
}

TVariant TVariant::Copied() const
{
    // Unlike MutableArray, this duplicates at once, even for a sole holder. Values other than
    // arrays are returned as they are, so a copied object variant still refers to the same object.
    if (FType != TVt::Array || !FArr)
        return *this;
    TVariant v = *this;
    v.FArr = std::make_shared<TVArray>(*FArr);
    return v;
}

// Under the default floating-point rounding mode halves go to the even neighbour: 2.5 gives 2 and
// 3.5 gives 4. std::round would give 3 for the first and change the results of ToLong and
// ToInteger.
double BankersRound(double D) { return std::nearbyint(D); }

// Use Value only when the result is true; the final conversion writes to it even when it fails.
// Texts that start with & are read as hexadecimal or octal and skip the separator handling.
bool TryParseNumber(const QString& Text, const TFormatSettings& F, double& Value)
{
    QString t = Text.trimmed();
    if (t.isEmpty())
        return false;
    if (t.startsWith(QLatin1Char('&'))) {
        bool ok = false;
        const QString kind = t.mid(1, 1).toUpper();
        const qint64 n = kind == QStringLiteral("H") ? t.mid(2).toLongLong(&ok, 16)
                         : kind == QStringLiteral("O") ? t.mid(2).toLongLong(&ok, 8) : 0;
        if (!ok)
            return false;
        // Hex texts up to 16 bits are Integers, so &HFFFF is -1.
        Value = t.size() - 2 <= 4 ? static_cast<double>(static_cast<qint16>(n))
                                  : static_cast<double>(static_cast<qint32>(n));
        return true;
    }
    // The thousand separator has to go before the decimal separator becomes a point. With a point
    // for thousands and a comma for decimals, "1.234,5" turns into "1234,5" and then "1234.5"; in
    // the other order both marks would be points and the grouping one could not be told apart.
    if (!F.ThousandSeparator.isNull() && F.ThousandSeparator != F.DecimalSeparator)
        t.remove(F.ThousandSeparator);
    if (!F.DecimalSeparator.isNull() && F.DecimalSeparator != QLatin1Char('.')) {
        // A point still present here is neither separator of these settings, so the text is
        // refused instead of being read as a decimal.
        if (t.contains(QLatin1Char('.')))
            return false;
        t.replace(F.DecimalSeparator, QLatin1Char('.'));
    }
    for (const QChar c : t)
        if (!(c.isDigit() || c == QLatin1Char('.') || c == QLatin1Char('-') || c == QLatin1Char('+') || c == QLatin1Char('e')
              || c == QLatin1Char('E')))
            return false;
    bool ok = false;
    Value = t.toDouble(&ok);
    // A text such as "1e999" is too large for a double and is reported as no number, so callers
    // see a type mismatch and not an infinity.
    return ok && std::isfinite(Value);
}

bool TryParseDate(const QString& Text, const TFormatSettings& F, double& Value)
{
    const QString t = Text.trimmed();
    if (t.isEmpty())
        return false;
    // The ISO forms are tried before the format settings, so 2024-03-05 is the fifth of March
    // whatever day and month order the settings use. Other texts are left to TryStrToDateTime.
    for (const QString& iso : {QStringLiteral("yyyy-MM-dd"), QStringLiteral("yyyy-MM-dd HH:mm:ss"),
                               QStringLiteral("yyyy-MM-dd HH:mm"), QStringLiteral("yyyy-MM-ddTHH:mm:ss")}) {
        const QDateTime d = QDateTime::fromString(t, iso);
        if (d.isValid()) {
            Value = QDateTimeToDateTime(d);
            return true;
        }
    }
    TDateTime v = 0;
    if (TryStrToDateTime(t, v, F)) {
        Value = v;
        return true;
    }
    return false;
}

QString FormatNumberText(double D, const TFormatSettings& F)
{
    // Covers negative zero too, which would otherwise be written as "-0".
    if (D == 0)
        return QStringLiteral("0");
    // Fifteen significant digits hide binary rounding noise: 0.1 + 0.2 is written as 0.3, not
    // 0.30000000000000004.
    QString s = QString::number(D, 'g', 15);
    if (s.contains(QLatin1Char('e'))) {
        // The language writes exponents as E+20 / E-05.
        const qsizetype e = s.indexOf(QLatin1Char('e'));
        QString mant = s.left(e);
        QString exp = s.mid(e + 1);
        const QChar sign = exp.at(0) == QLatin1Char('-') ? QLatin1Char('-') : QLatin1Char('+');
        if (exp.at(0) == QLatin1Char('-') || exp.at(0) == QLatin1Char('+'))
            exp = exp.mid(1);
        // Brings the exponent to at least two digits: "007" shrinks to "07", a lone "7" is padded
        // to "07", and "100" stays as it is.
        while (exp.size() > 2 && exp.startsWith(QLatin1Char('0')))
            exp = exp.mid(1);
        if (exp.size() < 2)
            exp.prepend(QLatin1Char('0'));
        s = mant + QLatin1Char('E') + sign + exp;
    }
    // Done last, because the steps above work on the point that QString::number writes whatever
    // the locale.
    if (!F.DecimalSeparator.isNull())
        s.replace(QLatin1Char('.'), F.DecimalSeparator);
    return s;
}

QString FormatDateText(double D, const TFormatSettings& F)
{
    // The whole part is the day and the fraction the time of day. 0.5 has no day and is written as
    // a time, 2.0 as a date, and 2.5 as both. Exactly 0 has no fraction, so it is written as a
    // date.
    const double day = std::trunc(D);
    const bool hasTime = D != day;
    if (day == 0 && hasTime)
        return FormatDateTime(QStringLiteral("tt"), D, F);
    if (!hasTime)
        return FormatDateTime(QStringLiteral("ddddd"), D, F);
    return FormatDateTime(QStringLiteral("ddddd tt"), D, F);
}

// The base of most other conversions: ToLong, ToInteger, ToBool and ToDate fall back on it. Empty
// counts as 0, Null raises 94, and a text that is no number, an array or an object raises 13.
double TVariant::ToDouble(const TFormatSettings& F) const
{
    switch (FType) {
    case TVt::Empty:
        return 0;
    case TVt::Null:
        Raise(94);
    case TVt::Boolean: case TVt::Byte: case TVt::Integer: case TVt::Long:
        return static_cast<double>(FInt);
    case TVt::Single: case TVt::Double: case TVt::Date:
        return FDbl;
    case TVt::String: {
        double d = 0;
        if (TryParseNumber(FStr, F, d))
            return d;
        Raise(13);
    }
    default:
        Raise(13);
    }
}

bool TVariant::NumericLike(const TFormatSettings& F) const
{
    if (FType == TVt::Empty || IsNumeric())
        return true;
    double d = 0;
    return FType == TVt::String && TryParseNumber(FStr, F, d);
}

qint64 TVariant::ToLong(const TFormatSettings& F) const
{
    if (IsIntegral())
        return FInt;
    // Rounding comes before the range test, so 2147483647.4 is accepted as 2147483647, while
    // 2147483647.5 rounds up to 2147483648 and raises 6.
    const double d = BankersRound(ToDouble(F));
    if (d < -2147483648.0 || d > 2147483647.0)
        Raise(6);
    return static_cast<qint64>(d);
}

int TVariant::ToInteger(const TFormatSettings& F) const
{
    // The range test applies to whole values as well, since a Long can lie outside 16 bits. For
    // fractions, 32766.5 rounds to 32766, but 32767.5 rounds to 32768 and overflows.
    const double d = IsIntegral() ? static_cast<double>(FInt) : BankersRound(ToDouble(F));
    if (d < -32768 || d > 32767)
        Raise(6);
    return static_cast<int>(d);
}

bool TVariant::ToBool(const TFormatSettings& F) const
{
    switch (FType) {
    case TVt::Empty:
        return false;
    case TVt::Null:
        Raise(94);
    case TVt::String: {
        if (FStr.compare(QStringLiteral("true"), Qt::CaseInsensitive) == 0
            || FStr.compare(QStringLiteral("#true#"), Qt::CaseInsensitive) == 0)
            return true;
        if (FStr.compare(QStringLiteral("false"), Qt::CaseInsensitive) == 0
            || FStr.compare(QStringLiteral("#false#"), Qt::CaseInsensitive) == 0)
            return false;
        return ToDouble(F) != 0;
    }
    default:
        return ToDouble(F) != 0;
    }
}

QString TVariant::ToStr(const TFormatSettings& F) const
{
    switch (FType) {
    case TVt::Empty:
        return QString();
    case TVt::Null:
        Raise(94);
    case TVt::Boolean:
        return FInt ? QStringLiteral("True") : QStringLiteral("False");
    case TVt::Byte: case TVt::Integer: case TVt::Long:
        return QString::number(FInt);
    case TVt::Single: {
        // A Single is held in a double; seven digits keep the widening error out of the text, so a
        // float 0.1 prints as 0.1 and not 0.10000000149.
        QString s = QString::number(FDbl, 'g', 7);
        if (!F.DecimalSeparator.isNull())
            s.replace(QLatin1Char('.'), F.DecimalSeparator);
        return s;
    }
    case TVt::Double:
        return FormatNumberText(FDbl, F);
    case TVt::Date:
        return FormatDateText(FDbl, F);
    case TVt::String:
        return FStr;
    default:
        Raise(13);
    }
}

double TVariant::ToDate(const TFormatSettings& F) const
{
    if (FType == TVt::String) {
        double d = 0;
        if (TryParseDate(FStr, F, d))
            return d;
        if (TryParseNumber(FStr, F, d))
            return d;
        Raise(13);
    }
    return ToDouble(F);
}

QString TVariant::TypeName() const
{
    switch (FType) {
    case TVt::Empty: return QStringLiteral("Empty");
    case TVt::Null: return QStringLiteral("Null");
    case TVt::Boolean: return QStringLiteral("Boolean");
    case TVt::Byte: return QStringLiteral("Byte");
    case TVt::Integer: return QStringLiteral("Integer");
    case TVt::Long: return QStringLiteral("Long");
    case TVt::Single: return QStringLiteral("Single");
    case TVt::Double: return QStringLiteral("Double");
    case TVt::Date: return QStringLiteral("Date");
    case TVt::String: return QStringLiteral("String");
    case TVt::Array: return QStringLiteral("Variant()");
    case TVt::Object: {
        QObject* o = Object();
        if (!o)
            return QStringLiteral("Nothing");
        // A class can set the name scripts see with a Q_CLASSINFO entry called TypeName; without
        // one, its C++ class name is shown. A null object has been answered as Nothing above, as
        // it has no meta-object to ask.
        const int i = o->metaObject()->indexOfClassInfo("TypeName");
        if (i >= 0)
            return QString::fromLatin1(o->metaObject()->classInfo(i).value());
        return QString::fromLatin1(o->metaObject()->className());
    }
    }
    return QString();
}

int TVariant::VarType() const
{
    switch (FType) {
    case TVt::Empty: return 0;
    case TVt::Null: return 1;
    case TVt::Integer: return 2;
    case TVt::Long: return 3;
    case TVt::Single: return 4;
    case TVt::Double: return 5;
    case TVt::Date: return 7;
    case TVt::String: return 8;
    case TVt::Object: return 9;
    case TVt::Boolean: return 11;
    case TVt::Byte: return 17;
    case TVt::Array: return 8204;
    }
    return 0;
}

// --- Operators ------------------------------------------------------------------------------------

namespace {

// The numeric type of an arithmetic result: the wider of the operands' (Boolean and Empty count
// as Integer, Byte stays Byte only with Byte, strings count as Double).
TVt ArithType(const TVariant& A, const TVariant& B)
{
    // The ranks order the types by width, so the larger one names the result. Date ranks above
    // Double, so a date plus a fraction stays a date.
    auto rank = [](const TVariant& V) {
        switch (V.Type()) {
        case TVt::Empty: case TVt::Boolean: return 1;
        case TVt::Byte: return 0;
        case TVt::Integer: return 1;
        case TVt::Long: return 2;
        case TVt::Single: return 3;
        case TVt::Date: return 5;
        default: return 4; // Double, String
        }
    };
    const int r = std::max(rank(A), rank(B));
    if (r == 5)
        return TVt::Date;
    // Long with Single goes to Double, because a float has 24 significant bits and cannot hold
    // each 32-bit whole number exactly.
    if (r == 4 || (r == 3 && (A.Type() == TVt::Long || B.Type() == TVt::Long)))
        return TVt::Double;
    return r == 3 ? TVt::Single : r == 2 ? TVt::Long : r == 1 ? TVt::Integer : TVt::Byte;
}

// A whole result in Type, widened on overflow (Byte → Integer → Long → Double).
TVariant FitWhole(TVt Type, double R)
{
    // Each test falls through to the next wider type. Byte 5 - 10 gives -5, which misses the Byte
    // range and becomes an Integer; Integer 200 * 200 gives 40000 and becomes a Long. A result
    // that starts as Long is not narrowed, however small it is.
    if (Type == TVt::Byte && R >= 0 && R <= 255)
        return TVariant::Byte(static_cast<int>(R));
    if ((Type == TVt::Byte || Type == TVt::Integer) && R >= -32768 && R <= 32767)
        return TVariant::Int(static_cast<int>(R));
    if (Type != TVt::Single && Type != TVt::Double && R >= -2147483648.0 && R <= 2147483647.0)
        return TVariant::Long(static_cast<qint64>(R));
    return TVariant::Dbl(R);
}

// Handles Add, Sub and Mul; any other operator passed in would be multiplied. The sum is done in
// double and the type applied afterwards, so a result too wide for its type is seen before it is
// stored.
TVariant Arith(TOp Op, const TVariant& A, const TVariant& B, const TFormatSettings& F)
{
    const TVt type = ArithType(A, B);
    const double a = A.ToDouble(F);
    const double b = B.ToDouble(F);
    double r = 0;
    switch (Op) {
    case TOp::Add: r = a + b; break;
    case TOp::Sub: r = a - b; break;
    default: r = a * b; break;
    }
    if (!std::isfinite(r))
        Raise(6);
    if (type == TVt::Date) {
        // The distance between two dates is a number of days, hence a Double. A date plus or minus
        // a number is still a date.
        if (Op == TOp::Sub && A.Type() == TVt::Date && B.Type() == TVt::Date)
            return TVariant::Dbl(r);
        return TVariant::Date(r);
    }
    if (type == TVt::Single)
        return std::fabs(r) <= std::numeric_limits<float>::max() ? TVariant::Single(r) : TVariant::Dbl(r);
    if (type == TVt::Double)
        return TVariant::Dbl(r);
    return FitWhole(type, r);
}

TVariant Logical(TOp Op, const TVariant& A, const TVariant& B, const TFormatSettings& F)
{
    if (A.IsNull() || B.IsNull()) {
        // Three-valued: a known side can decide the answer.
        const TVariant& known = A.IsNull() ? B : A;
        if (!known.IsNull()) {
            // The known side has to convert to a Long even when it does not settle the answer, so
            // a text that is no number raises 13 here instead of giving Null.
            const qint64 k = known.ToLong(F);
            if (Op == TOp::And && k == 0)
                return known.Type() == TVt::Boolean ? TVariant::Bool(false) : TVariant::Whole(0);
            if (Op == TOp::Or && k == -1)
                return known.Type() == TVt::Boolean ? TVariant::Bool(true) : TVariant::Whole(-1);
            // Null Imp -1 and 0 Imp Null hold whatever the Null stands for, as the result is (Not
            // A) Or B.
            if (Op == TOp::Imp && ((A.IsNull() && k == -1) || (!A.IsNull() && k == 0)))
                return TVariant::Bool(true);
        }
        return TVariant::Null();
    }
    // For two Booleans the bitwise operators below double as logical ones, which depends on True
    // being stored as -1, all bits set. True Eqv False is then ~(-1) = 0; with True as 1 it would
    // be -2 and count as true.
    const bool boolean = A.Type() == TVt::Boolean && B.Type() == TVt::Boolean;
    const qint64 a = A.ToLong(F);
    const qint64 b = B.ToLong(F);
    qint64 r = 0;
    switch (Op) {
    case TOp::And: r = a & b; break;
    case TOp::Or: r = a | b; break;
    case TOp::Xor: r = a ^ b; break;
    case TOp::Eqv: r = ~(a ^ b); break;
    default: r = (~a) | b; break;
    }
    if (boolean)
        return TVariant::Bool(r != 0);
    // When both sides fit 16 bits, so does the bitwise result, and the cast loses nothing: 6 And 3
    // gives the Integer 2. With a wider, fractional or text operand the result is a Long.
    const bool small = (A.Type() == TVt::Integer || A.Type() == TVt::Byte || A.Type() == TVt::Boolean || A.IsEmpty())
                       && (B.Type() == TVt::Integer || B.Type() == TVt::Byte || B.Type() == TVt::Boolean || B.IsEmpty());
    return small ? TVariant::Int(static_cast<qint16>(r)) : TVariant::Long(static_cast<qint32>(r));
}

// Reduces the result of QString::compare, of which only the sign has a meaning, to -1, 0 or 1.
int Sign(double D) { return D < 0 ? -1 : D > 0 ? 1 : 0; }

} // namespace

// Gives the Integer -1, 0 or 1 for less, equal or greater, or Null if either side is Null. Callers
// have to test for Null before reading the number, as BinaryOp does.
TVariant Compare(const TVariant& A, const TVariant& B, const TFormatSettings& F, bool LiteralA, bool LiteralB,
                 bool TextCompare)
{
    if (A.IsNull() || B.IsNull())
        return TVariant::Null();
    if (A.IsObject() || B.IsObject() || A.IsArray() || B.IsArray())
        Raise(13);
    const auto text = [&](const QString& X, const QString& Y) {
        const int c = X.compare(Y, TextCompare ? Qt::CaseInsensitive : Qt::CaseSensitive);
        return TVariant::Int(Sign(c));
    };
    const auto num = [&](double X, double Y) { return TVariant::Int(X < Y ? -1 : X > Y ? 1 : 0); };
    if (A.IsString() && B.IsString())
        return text(A.StrValue(), B.StrValue());
    if (A.IsEmpty() && B.IsEmpty())
        return TVariant::Int(0);
    // One side is text and the other is not. Text "10" against a literal 9 compares as numbers and
    // is greater; literal "10" against a variable 9 compares as texts and is less, as "1" sorts
    // before "9". With no literal the types alone decide. sFirst keeps the sign right when the
    // text is the second operand.
    if (A.IsString() || B.IsString()) {
        const TVariant& s = A.IsString() ? A : B;
        const TVariant& o = A.IsString() ? B : A;
        const bool sFirst = A.IsString();
        if (o.IsEmpty())
            return sFirst ? text(s.StrValue(), QString()) : text(QString(), s.StrValue());
        // A literal on either side converts the other side to its type.
        const bool oLiteral = sFirst ? LiteralB : LiteralA;
        const bool sLiteral = sFirst ? LiteralA : LiteralB;
        // Tested before sLiteral, so with literals on both sides the comparison is numeric. Text
        // that is no number then raises 13.
        if (oLiteral) {
            const double d = s.ToDouble(F);
            return sFirst ? num(d, o.ToDouble(F)) : num(o.ToDouble(F), d);
        }
        if (sLiteral) {
            const QString t = o.ToStr(F);
            return sFirst ? text(s.StrValue(), t) : text(t, s.StrValue());
        }
        // A number is less than a text.
        return TVariant::Int(sFirst ? 1 : -1);
    }
    return num(A.ToDouble(F), B.ToDouble(F));
}

TVariant BinaryOp(TOp Op, const TVariant& A, const TVariant& B, const TFormatSettings& F, bool LiteralA, bool LiteralB)
{
    switch (Op) {
    case TOp::Concat: {
        // Joining gives Null only when both sides are Null; a single Null acts as an empty text.
        // That is why this case sits ahead of the general Null rule further down.
        if (A.IsNull() && B.IsNull())
            return TVariant::Null();
        const QString a = A.IsNull() ? QString() : A.ToStr(F);
        const QString b = B.IsNull() ? QString() : B.ToStr(F);
        // Tested before the join, so an oversized text is not built first. The limit is the same
        // as MaxString, and the two must change together.
        if (a.size() + b.size() > 64 * 1024 * 1024)
            Raise(14);
        return TVariant::Str(a + b);
    }
    case TOp::Eq: case TOp::Ne: case TOp::Lt: case TOp::Gt: case TOp::Le: case TOp::Ge: {
        const TVariant c = Compare(A, B, F, LiteralA, LiteralB);
        if (c.IsNull())
            return c;
        const qint64 r = c.IntValue();
        switch (Op) {
        case TOp::Eq: return TVariant::Bool(r == 0);
        case TOp::Ne: return TVariant::Bool(r != 0);
        case TOp::Lt: return TVariant::Bool(r < 0);
        case TOp::Gt: return TVariant::Bool(r > 0);
        case TOp::Le: return TVariant::Bool(r <= 0);
        default: return TVariant::Bool(r >= 0);
        }
    }
    // Compares the object pointers and not the references that hold them, so two variants with
    // separate references to one object are still the same object.
    case TOp::Is:
        if (!A.IsObject() || !B.IsObject())
            Raise(424);
        return TVariant::Bool(A.Object() == B.Object());
    case TOp::And: case TOp::Or: case TOp::Xor: case TOp::Eqv: case TOp::Imp:
        return Logical(Op, A, B, F);
    default:
        break;
    }
    // From here on the operators are arithmetic, and Null on either side makes the result Null.
    // This comes before the type test, so Null with an array gives Null and not error 13.
    if (A.IsNull() || B.IsNull())
        return TVariant::Null();
    if (A.IsObject() || B.IsObject() || A.IsArray() || B.IsArray())
        Raise(13);
    switch (Op) {
    case TOp::Add:
        // Two texts are joined, so "1" + "2" is "12". A text with a number is added: "1" + 2 goes
        // through Arith and gives the Double 3.
        if (A.IsString() && B.IsString())
            return BinaryOp(TOp::Concat, A, B, F);
        if ((A.IsString() && B.IsEmpty()) || (A.IsEmpty() && B.IsString()))
            return TVariant::Str(A.IsString() ? A.StrValue() : B.StrValue());
        return Arith(Op, A, B, F);
    case TOp::Sub: case TOp::Mul:
        return Arith(Op, A, B, F);
    case TOp::Div: {
        const double b = B.ToDouble(F);
        const double a = A.ToDouble(F);
        // 0 / 0 raises 6 and any other division by zero 11. The quotient is a Double even when it
        // is whole.
        if (b == 0)
            Raise(a == 0 ? 6 : 11);
        return TVariant::Dbl(a / b);
    }
    case TOp::Pow: {
        const double r = std::pow(A.ToDouble(F), B.ToDouble(F));
        // A negative base with a fractional exponent, such as (-8) ^ 0.5, has no real result and
        // raises 5. An infinite result, such as 0 ^ -1, raises 6.
        if (std::isnan(r))
            Raise(5);
        if (!std::isfinite(r))
            Raise(6);
        return TVariant::Dbl(r);
    }
    case TOp::IntDiv: case TOp::Mod: {
        const qint64 a = A.ToLong(F);
        const qint64 b = B.ToLong(F);
        if (b == 0)
            Raise(11);
        const qint64 r = Op == TOp::IntDiv ? a / b : a % b; // C++ truncates; % takes the dividend's sign
        const bool small = (A.Type() == TVt::Integer || A.Type() == TVt::Byte || A.Type() == TVt::Boolean || A.IsEmpty())
                           && (B.Type() == TVt::Integer || B.Type() == TVt::Byte || B.Type() == TVt::Boolean || B.IsEmpty());
        return small ? FitWhole(TVt::Integer, static_cast<double>(r)) : FitWhole(TVt::Long, static_cast<double>(r));
    }
    default:
        Raise(5);
    }
}

TVariant Negate(const TVariant& A, const TFormatSettings& F)
{
    switch (A.Type()) {
    case TVt::Null: return A;
    case TVt::Empty: return TVariant::Int(0);
    case TVt::Boolean: case TVt::Byte: case TVt::Integer:
        // Going through FitWhole covers the lower bound: the negative of -32768 does not fit an
        // Integer and becomes the Long 32768.
        return FitWhole(TVt::Integer, -static_cast<double>(A.IntValue()));
    case TVt::Long:
        return FitWhole(TVt::Long, -static_cast<double>(A.IntValue()));
    case TVt::Single: return TVariant::Single(-A.DblValue());
    case TVt::Date: return TVariant::Date(-A.DblValue());
    default: return TVariant::Dbl(-A.ToDouble(F));
    }
}

TVariant Not(const TVariant& A, const TFormatSettings& F)
{
    if (A.IsNull())
        return A;
    // A Boolean is flipped as a truth value. Other types have their bits inverted, so Not 5 is -6,
    // which still counts as true.
    if (A.Type() == TVt::Boolean)
        return TVariant::Bool(A.IntValue() == 0);
    const qint64 v = A.ToLong(F);
    if (A.Type() == TVt::Integer || A.Type() == TVt::Byte || A.IsEmpty())
        return TVariant::Int(static_cast<qint16>(~v));
    return TVariant::Long(static_cast<qint32>(~v));
}

// Keeps Empty and Null apart, as an invalid QVariant and a null pointer value, and keeps the
// widths of whole numbers, so FromQVariant can restore the same types.
QVariant ToQVariant(const TVariant& V)
{
    switch (V.Type()) {
    case TVt::Empty: return QVariant();
    case TVt::Null: return QVariant::fromValue(nullptr);
    case TVt::Boolean: return QVariant(V.IntValue() != 0);
    case TVt::Byte: return QVariant::fromValue(static_cast<uchar>(V.IntValue()));
    case TVt::Integer: return QVariant::fromValue(static_cast<short>(V.IntValue()));
    case TVt::Long: return QVariant(static_cast<int>(V.IntValue()));
    case TVt::Single: return QVariant(static_cast<float>(V.DblValue()));
    case TVt::Double: return QVariant(V.DblValue());
    case TVt::Date: return QVariant(DateTimeToQDateTime(V.DblValue()));
    case TVt::String: return QVariant(V.StrValue());
    case TVt::Object:
        // An object the script owns travels with its shared reference, so it can outlive the
        // script's variable while the host holds it. Other objects cross as plain pointers without
        // ownership.
        if (V.ObjRef() && V.ObjRef()->Owned && V.Object())
            return script::MakeKeep(V.ObjRef());
        return QVariant::fromValue(V.Object());
    case TVt::Array: {
        QVariantList l;
        // Elements are converted recursively into a flat list. The bounds in Counts do not travel,
        // so a list that comes back is an array of one dimension.
        for (const TVariant& e : V.Array()->Data)
            l << ToQVariant(e);
        return l;
    }
    }
    return QVariant();
}

TVariant FromQVariant(const QVariant& V)
{
    if (!V.isValid())
        return TVariant();
    if (V.metaType() == QMetaType::fromType<script::TObjectKeep>()) {
        // A script's object back from a host that kept it, ours or the JScript engine's: the same
        // reference, not a second owner.
        const script::TObjectKeep k = V.value<script::TObjectKeep>();
        if (!k.Object)
            return TVariant::Nothing();
        return TVariant::Obj(k.Ref);
    }
    switch (V.typeId()) {
    case QMetaType::Nullptr: return TVariant::Null();
    case QMetaType::Bool: return TVariant::Bool(V.toBool());
    case QMetaType::UChar: return TVariant::Byte(V.toInt());
    case QMetaType::Short: case QMetaType::Char: case QMetaType::SChar: return TVariant::Int(V.toInt());
    // An unsigned short can reach 65535, beyond an Integer, so it becomes a Long.
    case QMetaType::UShort: case QMetaType::Int: return TVariant::Long(V.toInt());
    case QMetaType::UInt: case QMetaType::LongLong: case QMetaType::ULongLong: case QMetaType::Long: case QMetaType::ULong: {
        // The range is tested on a double because the unsigned 64-bit type has values a signed
        // conversion would wrap. 3000000000 ends up as a Double.
        const double d = V.toDouble();
        return d >= -2147483648.0 && d <= 2147483647.0 ? TVariant::Long(V.toLongLong()) : TVariant::Dbl(d);
    }
    case QMetaType::Float: return TVariant::Single(V.toFloat());
    case QMetaType::Double: return TVariant::Dbl(V.toDouble());
    case QMetaType::QDateTime: return TVariant::Date(QDateTimeToDateTime(V.toDateTime()));
    case QMetaType::QDate: return TVariant::Date(QDateToDateTime(V.toDate()));
    case QMetaType::QString: return TVariant::Str(V.toString());
    case QMetaType::QByteArray: return TVariant::Str(QString::fromUtf8(V.toByteArray()));
    case QMetaType::QStringList: case QMetaType::QVariantList: {
        const QVariantList l = V.toList();
        auto a = std::make_shared<TVArray>();
        // One dimension, whose count must match the number of elements pushed below.
        a->Counts = {static_cast<int>(l.size())};
        for (const QVariant& e : l)
            a->Data.push_back(FromQVariant(e));
        return TVariant::Arr(a);
    }
    case QMetaType::QObjectStar: {
        QObject* o = V.value<QObject*>();
        if (!o)
            return TVariant::Nothing();
        auto ref = std::make_shared<TObjRef>();
        ref->Object = o;
        // An object a host hands over for the script to keep is marked so; others stay theirs.
        // The mark goes once taken, so the object never gets a second owner.
        ref->Owned = o->property("vbScriptOwned").toBool();
        // Setting a dynamic property to an invalid QVariant removes it, so a later crossing of the
        // same object reads false.
        if (ref->Owned)
            o->setProperty("vbScriptOwned", QVariant());
        return TVariant::Obj(ref);
    }
    default:
        break;
    }
    // A pointer to a class derived from QObject can have a type id of its own and miss the case
    // above. It is converted to QObject* and passed in again, which then lands in that case.
    if (V.canConvert<QObject*>())
        return FromQVariant(QVariant::fromValue(V.value<QObject*>()));
    // The last resort is text, tried after the object test. A value that cannot become text either
    // raises 13.
    if (V.canConvert<QString>())
        return TVariant::Str(V.toString());
    Raise(13);
}

} // namespace vbscript
