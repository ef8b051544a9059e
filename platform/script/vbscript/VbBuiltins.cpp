/*
 * Carries out VBScript's built-in functions for the interpreter. BuiltinId turns a lower-case name
 * into an id, and Builtin switches on that id, reading the arguments through TArgs, which checks
 * their number and converts them so that a failed conversion names the function. Small helpers do
 * the calendar arithmetic, digit grouping and array building. Apart from the table of names, built
 * once, nothing is kept here between calls: format settings, dialogs and object creation come from
 * the interpreter passed in. Failures leave as exceptions thrown by Raise, so no case returns an
 * error value.
 */
#include "platform/script/vbscript/VbBuiltins.h"

#include "platform/script/vbscript/VbInterpreter.h"

#include <QDateTime>
#include <QHash>

#include <cmath>

namespace vbscript {

namespace {

// Year to Second must stay together in this order, because Builtin uses their distance from Year
// as an array index. Numbering starts at 0, which leaves -1 free for "not found". Enumerators such
// as Now, Date and FormatDateTime hide the global functions of the same name, so those are called
// with a leading "::".
enum TId {
    Len, Left, Right, Mid, InStr, InStrRev, Replace, Split, Join, Trim, LTrim, RTrim, UCase, LCase, Space, StrComp,
    Chr, ChrW, Asc, AscW, Hex, Oct, Escape, Unescape, CStr, CInt, CLng, CDbl, CSng, CByte, CBool, CDate, Int, Fix,
    Abs, Sgn, Round, Sqr, IsEmpty, IsNull, IsNumeric, IsDate, IsArray, IsObject, TypeName, VarType, UBound, LBound,
    Array, Now, Date, Time, Timer, Year, Month, Day, Hour, Minute, Second, Weekday, DateAdd, DateDiff, DateSerial,
    TimeSerial, DateValue, TimeValue, FormatDateTime, FormatNumber, MonthName, WeekdayName, MsgBox, InputBox,
    CreateObject, String, StrReverse
};

// The table is built on the first call and then shared. Keys are lower case and the lookup is
// exact; a new function needs an entry here as well as an id and a case in Builtin.
const QHash<QString, int>& Names()
{
    static const QHash<QString, int> n = {
        {QStringLiteral("len"), Len}, {QStringLiteral("left"), Left}, {QStringLiteral("right"), Right},
        {QStringLiteral("mid"), Mid}, {QStringLiteral("instr"), InStr}, {QStringLiteral("instrrev"), InStrRev},
        {QStringLiteral("replace"), Replace}, {QStringLiteral("split"), Split}, {QStringLiteral("join"), Join},
        {QStringLiteral("trim"), Trim}, {QStringLiteral("ltrim"), LTrim}, {QStringLiteral("rtrim"), RTrim},
        {QStringLiteral("ucase"), UCase}, {QStringLiteral("lcase"), LCase}, {QStringLiteral("space"), Space},
        {QStringLiteral("strcomp"), StrComp}, {QStringLiteral("chr"), Chr}, {QStringLiteral("chrw"), ChrW},
        {QStringLiteral("asc"), Asc}, {QStringLiteral("ascw"), AscW}, {QStringLiteral("hex"), Hex},
        {QStringLiteral("oct"), Oct}, {QStringLiteral("escape"), Escape}, {QStringLiteral("unescape"), Unescape},
        {QStringLiteral("cstr"), CStr}, {QStringLiteral("cint"), CInt}, {QStringLiteral("clng"), CLng},
        {QStringLiteral("cdbl"), CDbl}, {QStringLiteral("csng"), CSng}, {QStringLiteral("cbyte"), CByte},
        {QStringLiteral("cbool"), CBool}, {QStringLiteral("cdate"), CDate}, {QStringLiteral("int"), Int},
        {QStringLiteral("fix"), Fix}, {QStringLiteral("abs"), Abs}, {QStringLiteral("sgn"), Sgn},
        {QStringLiteral("round"), Round}, {QStringLiteral("sqr"), Sqr}, {QStringLiteral("isempty"), IsEmpty},
        {QStringLiteral("isnull"), IsNull}, {QStringLiteral("isnumeric"), IsNumeric}, {QStringLiteral("isdate"), IsDate},
        {QStringLiteral("isarray"), IsArray}, {QStringLiteral("isobject"), IsObject},
        {QStringLiteral("typename"), TypeName}, {QStringLiteral("vartype"), VarType}, {QStringLiteral("ubound"), UBound},
        {QStringLiteral("lbound"), LBound}, {QStringLiteral("array"), Array}, {QStringLiteral("now"), Now},
        {QStringLiteral("date"), Date}, {QStringLiteral("time"), Time}, {QStringLiteral("timer"), Timer},
        {QStringLiteral("year"), Year}, {QStringLiteral("month"), Month}, {QStringLiteral("day"), Day},
        {QStringLiteral("hour"), Hour}, {QStringLiteral("minute"), Minute}, {QStringLiteral("second"), Second},
        {QStringLiteral("weekday"), Weekday}, {QStringLiteral("dateadd"), DateAdd}, {QStringLiteral("datediff"), DateDiff},
        {QStringLiteral("dateserial"), DateSerial}, {QStringLiteral("timeserial"), TimeSerial},
        {QStringLiteral("datevalue"), DateValue}, {QStringLiteral("timevalue"), TimeValue},
        {QStringLiteral("formatdatetime"), FormatDateTime}, {QStringLiteral("formatnumber"), FormatNumber},
        {QStringLiteral("monthname"), MonthName}, {QStringLiteral("weekdayname"), WeekdayName},
        {QStringLiteral("msgbox"), MsgBox}, {QStringLiteral("inputbox"), InputBox},
        {QStringLiteral("createobject"), CreateObject}, {QStringLiteral("string"), String},
        {QStringLiteral("strreverse"), StrReverse}};
    return n;
}

} // namespace

// True for functions that must see a value as it is, such as IsObject or TypeName, or that work on
// arrays or hand arguments on. A new id gets false unless it is listed.
bool BuiltinTakesObjects(int Id)
{
    switch (Id) {
    case IsEmpty: case IsNull: case IsArray: case IsObject: case TypeName: case VarType: case UBound: case LBound:
    case Array: case Join: case CreateObject: case MsgBox: case InputBox:
        return true;
    default:
        return false;
    }
}

namespace {

// A view of one call's arguments. It holds references only, so it must not outlive the Builtin
// call that creates it. The converters catch conversion errors and raise them again with the
// function's name attached.
struct TArgs {
    std::vector<TVariant>& A;
    const TFormatSettings& F;
    const QString& Name;

    // Must run before any argument is indexed, since operator[] has no range check of its own.
    void Count(size_t Min, size_t Max) const
    {
        if (A.size() < Min || A.size() > Max)
            Raise(450, Name);
    }
    // An argument that is passed but Empty counts as not given, so optional parameters fall back
    // to their defaults in both cases.
    bool Has(size_t I) const { return I < A.size() && !A[I].IsEmpty(); }
    const TVariant& operator[](size_t I) const { return A[I]; }
    // Looks at the first N arguments and stops early when fewer were passed, so it's usable with
    // optional ones.
    bool AnyNull(size_t N) const
    {
        for (size_t i = 0; i < N && i < A.size(); ++i)
            if (A[i].IsNull())
                return true;
        return false;
    }
    QString Str(size_t I) const
    {
        try {
            return A[I].ToStr(F);
        } catch (EVbError&) {
            // Any failed text conversion becomes 94 for Null and 13 for everything else, whatever
            // number the conversion itself raised. The numeric converters below keep the original
            // number.
            Raise(A[I].IsNull() ? 94 : 13, Name);
        }
    }
    qint64 Long(size_t I) const
    {
        try {
            return A[I].ToLong(F);
        } catch (EVbError& e) {
            Raise(e.Number, Name);
        }
    }
    double Dbl(size_t I) const
    {
        try {
            return A[I].ToDouble(F);
        } catch (EVbError& e) {
            Raise(e.Number, Name);
        }
    }
    double DateVal(size_t I) const
    {
        try {
            return A[I].ToDate(F);
        } catch (EVbError& e) {
            Raise(e.Number, Name);
        }
    }
    Qt::CaseSensitivity Compare(size_t I) const
    {
        // Only the value 1 asks for a comparison that ignores case; a missing argument or another
        // number compares exactly.
        return Has(I) && Long(I) == 1 ? Qt::CaseInsensitive : Qt::CaseSensitive;
    }
};

// Builds a one-dimensional array. An empty list gives a count of 0, for which UBound returns -1.
TVariant StrArray(const QStringList& L)
{
    auto a = std::make_shared<TVArray>();
    a->Counts = {static_cast<int>(L.size())};
    for (const QString& s : L)
        a->Data.push_back(TVariant::Str(s));
    return TVariant::Arr(a);
}

void Decode(double D, int& Y, int& Mo, int& Dd, int& H, int& Mi, int& S)
{
    Word y, mo, d, h, mi, s, ms;
    DecodeDateTime(D, y, mo, d, h, mi, s, ms);
    Y = y;
    Mo = mo;
    Dd = d;
    H = h;
    Mi = mi;
    S = s;
}

// A date from parts that may run over (month 13, day 0 …), as DateSerial takes them.
double SerialDate(qint64 Y, qint64 M, qint64 D)
{
    // Carries whole years out of the month before it is wrapped into 1 to 12. Month 13 adds 12 /
    // 12 = 1 year and becomes 1; month 0 adds -(12 / 12) = -1 and becomes 12; month -11 also adds
    // -1 and becomes 1.
    Y += (M - 1) >= 0 ? (M - 1) / 12 : -((12 - M) / 12);
    // The remainder of a negative number is negative in C++, hence the extra + 12 before the
    // second remainder.
    M = ((M - 1) % 12 + 12) % 12 + 1;
    // Two-digit years fall between 1930 and 2029: 29 becomes 2029 and 30 becomes 1930.
    if (Y < 100 && Y >= 0)
        Y += Y < 30 ? 2000 : 1900;
    TDateTime first = 0;
    if (!TryEncodeDate(static_cast<int>(Y), static_cast<int>(M), 1, first))
        Raise(5);
    // Days are added to the first of the month rather than encoded, so they may run over: day 0 of
    // March is the last day of February, and day 32 of January is 1 February.
    return first + static_cast<double>(D - 1);
}

// Moves a date by whole months and keeps its time of day. A day the target month lacks is cut to
// that month's last: 31 January 2023 plus 1 month gives 28 February.
double AddMonths(double D, qint64 Months)
{
    int y, mo, d, h, mi, s;
    Decode(D, y, mo, d, h, mi, s);
    // Months are counted from year 0 with January as 0, so one division and one remainder give the
    // new year and month, for negative steps too.
    qint64 total = static_cast<qint64>(y) * 12 + (mo - 1) + Months;
    const int ny = static_cast<int>(total / 12);
    const int nm = static_cast<int>(total % 12) + 1;
    const int nd = std::min(d, DaysInAMonth(ny, nm));
    TDateTime r = 0;
    if (!TryEncodeDate(ny, nm, nd, r))
        Raise(5);
    const double frac = std::fabs(D - std::trunc(D));
    // In this date format the fraction is the time of day even when the day number is negative:
    // -1.25 is day -1 at 06:00. The time is therefore taken away from a negative day instead of
    // added.
    return r >= 0 ? r + frac : r - frac;
}

// Expects digits only, without sign or decimals. A separator follows a digit when the number of
// digits still to come is a multiple of three: "1234567" has 6 left after the 1 and 3 left after
// the 4, giving "1,234,567" with a comma. A null separator leaves the digits unchanged.
QString GroupDigits(const QString& Whole, QChar Sep)
{
    QString out;
    const qsizetype n = Whole.size();
    for (qsizetype i = 0; i < n; ++i) {
        out += Whole[i];
        const qsizetype left = n - i - 1;
        if (left > 0 && left % 3 == 0 && !Sep.isNull())
            out += Sep;
    }
    return out;
}

} // namespace

// Returns -1 for a name that isn't a built-in. The caller must pass the name in lower case.
int BuiltinId(const QString& LName) { return Names().value(LName, -1); }

// Runs one built-in. Each case except Array first checks the number of arguments. Treatment of
// Null differs by function, some returning Null and others raising 94, and it is usually tested
// before the remaining arguments, so Left(Null, -1) gives Null and not an error.
TVariant Builtin(int Id, std::vector<TVariant>& Args, TInterpreter& In, const QString& Name)
{
    const TFormatSettings& F = In.Format();
    TArgs a{Args, F, Name};
    switch (Id) {
    case Len:
        a.Count(1, 1);
        if (a[0].IsNull())
            return TVariant::Null();
        // Other types are measured by their text, so a number whose text is "123" has length 3.
        return TVariant::Long(a.Str(0).size());
    case Left: case Right: {
        a.Count(2, 2);
        if (a[0].IsNull())
            return TVariant::Null();
        const qint64 n = a.Long(1);
        if (n < 0)
            Raise(5, Name);
        const QString s = a.Str(0);
        // A count beyond the length returns the whole string.
        return TVariant::Str(Id == Left ? s.left(n) : s.right(n));
    }
    case Mid: {
        a.Count(2, 3);
        if (a[0].IsNull())
            return TVariant::Null();
        const qint64 start = a.Long(1);
        const qint64 len = a.Has(2) ? a.Long(2) : -1;
        if (start <= 0 || (a.Has(2) && len < 0))
            Raise(5, Name);
        const QString s = a.Str(0);
        // Script positions start at 1 and QString's at 0: Mid("abcde", 2, 3) takes 3 characters
        // from index 1, "bcd". A length of -1 means the rest in Qt, which is why an explicit
        // negative one was refused above.
        return TVariant::Str(s.mid(start - 1, a.Has(2) ? len : -1));
    }
    case InStr: {
        a.Count(2, 4);
        size_t i = 0;
        qint64 start = 1;
        // The optional start comes first, so three arguments always mean start, text, search; a
        // compare mode needs all four. From here i is the index of the text to search.
        if (Args.size() >= 3) {
            if (a[0].IsNull())
                Raise(94, Name);
            start = a.Long(0);
            i = 1;
        }
        if (start <= 0)
            Raise(5, Name);
        if (a[i].IsNull() || a[i + 1].IsNull())
            return TVariant::Null();
        const QString s = a.Str(i);
        const QString f = a.Str(i + 1);
        // Tested before the empty search text, so searching an empty string gives 0 even for "".
        if (start > s.size())
            return TVariant::Long(0);
        if (f.isEmpty())
            return TVariant::Long(start);
        // A miss is -1 and becomes 0. InStr(2, "banana", "a") searches from index 1, finds index 1
        // and returns 2.
        return TVariant::Long(s.indexOf(f, start - 1, a.Compare(i + 2)) + 1);
    }
    case InStrRev: {
        a.Count(2, 4);
        if (a.AnyNull(2))
            return TVariant::Null();
        const QString s = a.Str(0);
        const QString f = a.Str(1);
        const qint64 start = a.Has(2) ? a.Long(2) : -1;
        if (start == 0 || start < -1)
            Raise(5, Name);
        const qint64 from = start == -1 ? s.size() : start;
        if (from > s.size())
            return TVariant::Long(0);
        if (f.isEmpty())
            return TVariant::Long(from);
        // Cutting the string first means that a match must lie wholly within the first "from"
        // characters. InStrRev("banana", "an", 4) searches "bana", finds index 1 and returns 2.
        const qsizetype p = s.left(from).lastIndexOf(f, -1, a.Compare(3));
        return TVariant::Long(p + 1);
    }
    case Replace: {
        a.Count(3, 6);
        // The reference: a Null expression is an error; Null elsewhere gives Null.
        if (a[0].IsNull())
            Raise(94, Name);
        if (a.AnyNull(3))
            return TVariant::Null();
        const QString s = a.Str(0);
        const QString find = a.Str(1);
        const QString with = a.Str(2);
        const qint64 start = a.Has(3) ? a.Long(3) : 1;
        const qint64 count = a.Has(4) ? a.Long(4) : -1;
        if (start <= 0 || count < -1)
            Raise(5, Name);
        // The answer starts at Start, as the language has it.
        QString rest = s.mid(start - 1);
        // An empty search text must leave here, because it would match without moving forward in
        // the loop below.
        if (find.isEmpty() || count == 0)
            return TVariant::Str(rest);
        QString out;
        qsizetype pos = 0;
        qint64 done = 0;
        const Qt::CaseSensitivity cs = a.Compare(5);
        while (count < 0 || done < count) {
            const qsizetype hit = rest.indexOf(find, pos, cs);
            if (hit < 0)
                break;
            out += rest.mid(pos, hit - pos) + with;
            // The search goes on after the matched text in the source, so inserted text is never
            // searched again and replacing "a" by "aa" ends. With start 3, replacing "b" by "x" in
            // "abcabc" works on "cabc" and returns "caxc".
            pos = hit + find.size();
            ++done;
        }
        out += rest.mid(pos);
        return TVariant::Str(out);
    }
    case Split: {
        a.Count(1, 4);
        if (a[0].IsNull())
            return TVariant::Null();
        const QString s = a.Str(0);
        const QString d = Args.size() > 1 ? a.Str(1) : QStringLiteral(" ");
        const qint64 count = a.Has(2) ? a.Long(2) : -1;
        // An empty text gives an array with no elements, not one holding an empty string.
        if (s.isEmpty() || count == 0)
            return StrArray({});
        // An empty delimiter returns the text as a single element; in the loop it would match
        // without ever advancing.
        if (d.isEmpty())
            return StrArray({s});
        QStringList parts;
        qsizetype pos = 0;
        const Qt::CaseSensitivity cs = a.Compare(3);
        // Stops one part short of the limit so that the last part takes the unsplit rest:
        // Split("a,b,c", ",", 2) gives "a" and "b,c". A negative count sets no limit.
        while (count < 0 || parts.size() < count - 1) {
            const qsizetype hit = s.indexOf(d, pos, cs);
            if (hit < 0)
                break;
            parts << s.mid(pos, hit - pos);
            pos = hit + d.size();
        }
        parts << s.mid(pos);
        return StrArray(parts);
    }
    case Join: {
        a.Count(1, 2);
        if (!a[0].IsArray() || a[0].Array()->Counts.size() != 1)
            Raise(13, Name);
        const QString d = Args.size() > 1 ? a.Str(1) : QStringLiteral(" ");
        QStringList parts;
        // Null elements join as empty text, where converting them would raise an error; their
        // delimiters stay.
        for (const TVariant& e : a[0].Array()->Data)
            parts << (e.IsNull() ? QString() : e.ToStr(F));
        return TVariant::Str(parts.join(d));
    }
    case Trim: case LTrim: case RTrim: {
        a.Count(1, 1);
        if (a[0].IsNull())
            return TVariant::Null();
        QString s = a.Str(0);
        // Only blanks: tabs and line ends stay.
        qsizetype b = 0, e = s.size();
        if (Id != RTrim)
            while (b < e && s[b] == QLatin1Char(' '))
                ++b;
        // The lower bound b keeps the ends from crossing when the string is all blanks, so the
        // result is then empty.
        if (Id != LTrim)
            while (e > b && s[e - 1] == QLatin1Char(' '))
                --e;
        return TVariant::Str(s.mid(b, e - b));
    }
    case UCase: case LCase:
        a.Count(1, 1);
        if (a[0].IsNull())
            return TVariant::Null();
        return TVariant::Str(Id == UCase ? a.Str(0).toUpper() : a.Str(0).toLower());
    case Space: {
        a.Count(1, 1);
        const qint64 n = a.Long(0);
        if (n < 0)
            Raise(5, Name);
        return TVariant::Str(QString(n, QLatin1Char(' ')));
    }
    case String: {
        a.Count(2, 2);
        // Null for the number or the character gives Null.
        if (a.AnyNull(2))
            return TVariant::Null();
        const qint64 n = a.Long(0);
        if (n < 0)
            Raise(5, Name);
        // A string supplies its first character and an empty one raises 5. A number is taken as a
        // character code cut to its low 8 bits, so 321 gives 65, "A". The comma expression only
        // gives the raising branch the type QChar.
        const QChar c = a[1].IsString() ? (a.Str(1).isEmpty() ? (Raise(5, Name), QChar()) : a.Str(1).at(0))
                                        : QChar(static_cast<char16_t>(a.Long(1) & 0xFF));
        return TVariant::Str(QString(n, c));
    }
    case StrReverse: {
        a.Count(1, 1);
        // Null isn't tested here, so Str raises 94 for it, unlike the string functions that return
        // Null.
        QString s = a.Str(0);
        std::reverse(s.begin(), s.end());
        return TVariant::Str(s);
    }
    case StrComp: {
        a.Count(2, 3);
        if (a.AnyNull(2))
            return TVariant::Null();
        const int c = a.Str(0).compare(a.Str(1), a.Compare(2));
        // QString::compare promises only the sign of its result, so it is brought to -1, 0 or 1.
        return TVariant::Int(c < 0 ? -1 : c > 0 ? 1 : 0);
    }
    case Chr: case ChrW: {
        a.Count(1, 1);
        const qint64 n = a.Long(0);
        // ChrW also takes negative codes because AscW returns a signed 16-bit number. Character
        // 65535 comes back from AscW as -1, and ChrW(-1) masks it to 65535 again.
        if ((Id == Chr && (n < 0 || n > 255)) || (Id == ChrW && (n < -32768 || n > 65535)))
            Raise(5, Name);
        return TVariant::Str(QString(QChar(static_cast<char16_t>(n & 0xFFFF))));
    }
    case Asc: case AscW: {
        a.Count(1, 1);
        const QString s = a.Str(0);
        if (s.isEmpty())
            Raise(5, Name);
        return TVariant::Int(Id == AscW ? static_cast<qint16>(s.at(0).unicode()) : s.at(0).unicode());
    }
    case Hex: case Oct: {
        a.Count(1, 1);
        if (a[0].IsNull())
            return TVariant::Null();
        const qint64 n = a.Long(0);
        // Chooses how wide a negative number is written: a -1 held as Long gives FFFFFFFF, while
        // one of another type that fits 16 bits gives FFFF. For positive numbers the width makes
        // no difference.
        const bool small = a[0].Type() != TVt::Long && n >= -32768 && n <= 32767;
        const quint64 u = small ? static_cast<quint16>(n) : static_cast<quint32>(n);
        return TVariant::Str(QString::number(u, Id == Hex ? 16 : 8).toUpper());
    }
    case Escape: {
        a.Count(1, 1);
        if (a[0].IsNull())
            return TVariant::Null();
        QString out;
        for (const QChar c : a.Str(0)) {
            const ushort u = c.unicode();
            // The test for u < 128 is needed because isLetterOrNumber also accepts letters such as
            // é. A blank becomes %20, é becomes %E9 and € becomes %u20AC.
            if ((u < 128 && (c.isLetterOrNumber() || QStringLiteral("@*_+-./").contains(c))))
                out += c;
            else if (u < 256)
                out += QLatin1Char('%') + QStringLiteral("%1").arg(u, 2, 16, QLatin1Char('0')).toUpper();
            else
                out += QStringLiteral("%u") + QStringLiteral("%1").arg(u, 4, 16, QLatin1Char('0')).toUpper();
        }
        return TVariant::Str(out);
    }
    case Unescape: {
        a.Count(1, 1);
        if (a[0].IsNull())
            return TVariant::Null();
        const QString s = a.Str(0);
        QString out;
        for (qsizetype i = 0; i < s.size(); ++i) {
            bool ok = false;
            // The long form takes six characters, so index i + 5 must exist. Adding 5 to i plus
            // the loop's own step passes all six.
            if (s[i] == QLatin1Char('%') && i + 5 < s.size() + 0 && s[i + 1] == QLatin1Char('u')) {
                const int v = s.mid(i + 2, 4).toInt(&ok, 16);
                if (ok) {
                    out += QChar(static_cast<char16_t>(v));
                    i += 5;
                    continue;
                }
            }
            // Also tried after a failed long form. An escape with invalid digits, or one cut off
            // by the end of the string, is copied literally from its "%" on.
            if (s[i] == QLatin1Char('%') && i + 2 < s.size() + 0) {
                const int v = s.mid(i + 1, 2).toInt(&ok, 16);
                if (ok) {
                    out += QChar(static_cast<char16_t>(v));
                    i += 2;
                    continue;
                }
            }
            out += s[i];
        }
        return TVariant::Str(out);
    }
    case CStr:
        a.Count(1, 1);
        return TVariant::Str(a.Str(0));
    case CInt:
        a.Count(1, 1);
        if (a[0].IsString() && !a[0].NumericLike(F))
            Raise(13, Name);
        // The lambda exists only to attach the function name to errors from ToInteger. Null is
        // refused before it runs.
        return TVariant::Int(a[0].IsNull() ? (Raise(94, Name), 0) : [&] {
            try {
                return a[0].ToInteger(F);
            } catch (EVbError& e) {
                Raise(e.Number, Name);
            }
        }());
    case CLng:
        a.Count(1, 1);
        return TVariant::Long(a.Long(0));
    case CDbl:
        a.Count(1, 1);
        return TVariant::Dbl(a.Dbl(0));
    case CSng:
        a.Count(1, 1);
        return TVariant::Single(a.Dbl(0));
    case CByte: {
        a.Count(1, 1);
        const qint64 n = a.Long(0);
        // Long has already rounded or converted the value, so the range check applies to the whole
        // number and outside 0 to 255 raises 6.
        if (n < 0 || n > 255)
            Raise(6, Name);
        return TVariant::Byte(static_cast<int>(n));
    }
    case CBool:
        a.Count(1, 1);
        try {
            return TVariant::Bool(a[0].ToBool(F));
        } catch (EVbError& e) {
            Raise(e.Number, Name);
        }
    case CDate: case DateValue: case TimeValue: {
        a.Count(1, 1);
        if (a[0].IsNull())
            Raise(94, Name);
        double d = a.DateVal(0);
        // The whole part of a date number is the day and the fraction the time. 1.75 gives 1 for
        // DateValue and 0.75, 18:00, for TimeValue; fabs keeps the time positive for dates below
        // zero.
        if (Id == DateValue)
            d = std::trunc(d);
        if (Id == TimeValue)
            d = std::fabs(d - std::trunc(d));
        return TVariant::Date(d);
    }
    case Int: case Fix: {
        a.Count(1, 1);
        if (a[0].IsNull())
            return TVariant::Null();
        // Whole numbers keep their type and skip the Double conversion; only a Boolean changes,
        // into an Integer.
        if (a[0].IsIntegral())
            return a[0].Type() == TVt::Boolean ? TVariant::Int(static_cast<int>(a[0].IntValue())) : a[0];
        const double d = a.Dbl(0);
        // The two differ below zero: -2.5 gives -3 with Int and -2 with Fix. Date and Single
        // arguments keep their type.
        const double r = Id == Int ? std::floor(d) : std::trunc(d);
        if (a[0].Type() == TVt::Date)
            return TVariant::Date(r);
        return a[0].Type() == TVt::Single ? TVariant::Single(r) : TVariant::Dbl(r);
    }
    case Abs: {
        a.Count(1, 1);
        if (a[0].IsNull())
            return TVariant::Null();
        // Empty is answered before the type tests, so it gives an Integer 0 and not a Double.
        if (a[0].IsEmpty())
            return TVariant::Int(0);
        if (a[0].IsIntegral())
            return a[0].IntValue() < 0 ? Negate(a[0], F) : a[0];
        return a[0].Type() == TVt::Single ? TVariant::Single(std::fabs(a.Dbl(0))) : TVariant::Dbl(std::fabs(a.Dbl(0)));
    }
    case Sgn: {
        a.Count(1, 1);
        const double d = a.Dbl(0);
        return TVariant::Int(d < 0 ? -1 : d > 0 ? 1 : 0);
    }
    case Round: {
        a.Count(1, 2);
        if (a[0].IsNull())
            return TVariant::Null();
        const qint64 n = a.Has(1) ? a.Long(1) : 0;
        if (n < 0)
            Raise(5, Name);
        // A negative digit count has already raised 5, even for a whole number; otherwise a whole
        // number has nothing to round and keeps its type.
        if (a[0].IsIntegral())
            return a[0];
        const double p = std::pow(10.0, static_cast<double>(n));
        // Shifts the wanted digits in front of the point, rounds and shifts back: 1.234 with 2
        // digits goes through 123.4 and 123 to 1.23.
        const double r = BankersRound(a.Dbl(0) * p) / p;
        return a[0].Type() == TVt::Single ? TVariant::Single(r) : TVariant::Dbl(r);
    }
    case Sqr: {
        a.Count(1, 1);
        const double d = a.Dbl(0);
        if (d < 0)
            Raise(5, Name);
        return TVariant::Dbl(std::sqrt(d));
    }
    case IsEmpty:
        a.Count(1, 1);
        return TVariant::Bool(a[0].IsEmpty());
    case IsNull:
        a.Count(1, 1);
        return TVariant::Bool(a[0].IsNull());
    case IsNumeric:
        a.Count(1, 1);
        // Dates, Null, objects and arrays are ruled out first, so NumericLike is asked only about
        // the remaining types.
        return TVariant::Bool(a[0].Type() != TVt::Date && !a[0].IsNull() && !a[0].IsObject() && !a[0].IsArray()
                              && a[0].NumericLike(F));
    case IsDate: {
        a.Count(1, 1);
        double d = 0;
        // A plain number isn't a date here, although CDate may convert it. The parsed value d is
        // needed only as the output argument.
        return TVariant::Bool(a[0].Type() == TVt::Date || (a[0].IsString() && TryParseDate(a[0].StrValue(), F, d)));
    }
    case IsArray:
        a.Count(1, 1);
        return TVariant::Bool(a[0].IsArray());
    case IsObject:
        a.Count(1, 1);
        return TVariant::Bool(a[0].IsObject());
    case TypeName:
        a.Count(1, 1);
        return TVariant::Str(a[0].TypeName());
    case VarType:
        a.Count(1, 1);
        return TVariant::Int(a[0].VarType());
    case UBound: case LBound: {
        a.Count(1, 2);
        if (!a[0].IsArray())
            Raise(13, Name);
        const TVArray& arr = *a[0].Array();
        const qint64 dim = a.Has(1) ? a.Long(1) : 1;
        if (dim < 1 || dim > static_cast<qint64>(arr.Counts.size()))
            Raise(9, Name);
        // Dimensions are numbered from 1 and the lower bound is 0 throughout, so the upper bound
        // is the count minus 1, or -1 for an empty dimension.
        return TVariant::Long(Id == LBound ? 0 : arr.Counts[static_cast<size_t>(dim - 1)] - 1);
    }
    // Takes any number of arguments, including none, which gives an array with no elements. Each
    // element is stored through Copied rather than straight from the argument.
    case Array: {
        auto arr = std::make_shared<TVArray>();
        arr->Counts = {static_cast<int>(Args.size())};
        for (const TVariant& v : Args)
            arr->Data.push_back(v.Copied());
        return TVariant::Arr(arr);
    }
    case Now:
        a.Count(0, 0);
        // Rounds the clock to whole seconds by counting in seconds and dividing back to days.
        return TVariant::Date(vbscript::BankersRound(::Now() * SecsPerDay) / SecsPerDay);
    case Date:
        a.Count(0, 0);
        return TVariant::Date(::Date());
    case Time:
        a.Count(0, 0);
        return TVariant::Date(std::fabs(::Now() - std::trunc(::Now())));
    case Timer: {
        a.Count(0, 0);
        const QTime t = QTime::currentTime();
        // Seconds since midnight, with milliseconds as the fraction: 01:00:00.500 gives 3600.5.
        return TVariant::Single(t.msecsSinceStartOfDay() / 1000.0);
    }
    case Year: case Month: case Day: case Hour: case Minute: case Second: {
        a.Count(1, 1);
        if (a[0].IsNull())
            return TVariant::Null();
        int y, mo, d, h, mi, s;
        Decode(a.DateVal(0), y, mo, d, h, mi, s);
        const int parts[] = {y, mo, d, h, mi, s};
        // Id minus Year selects the part: Day is 2 places after Year and so picks d.
        return TVariant::Int(parts[Id - Year]);
    }
    case Weekday: {
        a.Count(1, 2);
        if (a[0].IsNull())
            return TVariant::Null();
        const int first = a.Has(1) ? static_cast<int>(a.Long(1)) : 1;
        const int w = DayOfWeek(a.DateVal(0)); // 1 = Sunday
        const int f = first == 0 ? 1 : first;
        // Counts from the chosen first day. With Monday (2) as first, Sunday gives (1 - 2 + 7) % 7
        // + 1 = 7; adding 7 keeps the remainder from going negative. A first day of 0 is treated
        // as Sunday.
        return TVariant::Int((w - f + 7) % 7 + 1);
    }
    case DateAdd: {
        a.Count(3, 3);
        if (a[2].IsNull())
            return TVariant::Null();
        const QString iv = a.Str(0).toLower();
        // Fractions are dropped towards zero, so 1.9 adds 1 and -1.9 takes away 1.
        const double n = std::trunc(a.Dbl(1));
        const double d = a.DateVal(2);
        const qint64 k = static_cast<qint64>(n);
        // Years and quarters are turned into months, so AddMonths cuts the day for them too: 29
        // February plus 1 year gives 28 February.
        if (iv == QStringLiteral("yyyy"))
            return TVariant::Date(AddMonths(d, k * 12));
        if (iv == QStringLiteral("q"))
            return TVariant::Date(AddMonths(d, k * 3));
        if (iv == QStringLiteral("m"))
            return TVariant::Date(AddMonths(d, k));
        // All three of these intervals add single days; only "ww" adds weeks.
        if (iv == QStringLiteral("y") || iv == QStringLiteral("d") || iv == QStringLiteral("w"))
            return TVariant::Date(d + n);
        if (iv == QStringLiteral("ww"))
            return TVariant::Date(d + 7 * n);
        if (iv == QStringLiteral("h"))
            return TVariant::Date(IncHour(d, k));
        if (iv == QStringLiteral("n"))
            return TVariant::Date(IncMinute(d, k));
        if (iv == QStringLiteral("s"))
            return TVariant::Date(IncSecond(d, k));
        // Raise throws, so an unknown interval ends here and can't run on into the next case.
        Raise(5, Name);
    }
    case DateDiff: {
        a.Count(3, 5);
        if (a[1].IsNull() || a[2].IsNull())
            return TVariant::Null();
        const QString iv = a.Str(0).toLower();
        const double d1 = a.DateVal(1);
        const double d2 = a.DateVal(2);
        int y1, m1, dd1, h1, mi1, s1, y2, m2, dd2, h2, mi2, s2;
        Decode(d1, y1, m1, dd1, h1, mi1, s1);
        Decode(d2, y2, m2, dd2, h2, mi2, s2);
        // Rounds to whole seconds before dividing, since a time such as 09:00 may be stored a
        // trace too low as a fraction and would otherwise land in the hour before.
        const auto secs = [](double D) { return std::llround(D * SecsPerDay); };
        // Most intervals count the boundaries crossed, not the time elapsed: 31 December to 1
        // January is 1 year, 1 quarter and 1 month. An earlier second date gives a negative
        // result.
        if (iv == QStringLiteral("yyyy"))
            return TVariant::Long(y2 - y1);
        if (iv == QStringLiteral("q"))
            return TVariant::Long((y2 * 4 + (m2 - 1) / 3) - (y1 * 4 + (m1 - 1) / 3));
        if (iv == QStringLiteral("m"))
            return TVariant::Long((y2 * 12 + m2) - (y1 * 12 + m1));
        if (iv == QStringLiteral("y") || iv == QStringLiteral("d"))
            return TVariant::Long(static_cast<qint64>(std::floor(d2) - std::floor(d1)));
        // Counts full spans of seven days, so Saturday to the next day gives 0.
        if (iv == QStringLiteral("w"))
            return TVariant::Long(static_cast<qint64>((std::floor(d2) - std::floor(d1)) / 7));
        if (iv == QStringLiteral("ww")) {
            // Moves both dates back to the Sunday of their week, so the result is the number of
            // Sundays passed: Saturday to the next day gives 1.
            const double s1d = std::floor(d1) - (DayOfWeek(d1) - 1);
            const double s2d = std::floor(d2) - (DayOfWeek(d2) - 1);
            return TVariant::Long(static_cast<qint64>((s2d - s1d) / 7));
        }
        // Each time is reduced to its hour number before subtracting, so 08:59 to 09:01 gives 1.
        if (iv == QStringLiteral("h"))
            return TVariant::Long(secs(d2) / 3600 - secs(d1) / 3600);
        if (iv == QStringLiteral("n"))
            return TVariant::Long(secs(d2) / 60 - secs(d1) / 60);
        if (iv == QStringLiteral("s"))
            return TVariant::Long(secs(d2) - secs(d1));
        Raise(5, Name);
    }
    case DateSerial:
        a.Count(3, 3);
        return TVariant::Date(SerialDate(a.Long(0), a.Long(1), a.Long(2)));
    case TimeSerial: {
        a.Count(3, 3);
        // Parts may run over, as they are simply summed in seconds: 1 hour and 90 minutes is 9000
        // seconds, which is 02:30. Nothing is wrapped at 24 hours, so larger sums carry into days.
        const double s = static_cast<double>(a.Long(0) * 3600 + a.Long(1) * 60 + a.Long(2));
        return TVariant::Date(s / SecsPerDay);
    }
    case FormatDateTime: {
        a.Count(1, 2);
        if (a[0].IsNull())
            Raise(94, Name);
        const double d = a.DateVal(0);
        const qint64 kind = a.Has(1) ? a.Long(1) : 0;
        switch (kind) {
        case 0: return TVariant::Str(FormatDateText(d, F));
        case 1: return TVariant::Str(::FormatDateTime(QStringLiteral("dddddd"), d, F));
        case 2: return TVariant::Str(::FormatDateTime(QStringLiteral("ddddd"), d, F));
        case 3: return TVariant::Str(::FormatDateTime(QStringLiteral("tt"), d, F));
        case 4: return TVariant::Str(::FormatDateTime(QStringLiteral("hh:nn"), d, F));
        default: Raise(5, Name);
        }
    }
    case FormatNumber: {
        a.Count(1, 5);
        if (a[0].IsNull())
            Raise(94, Name);
        const double v = a.Dbl(0);
        // Both a missing digit count and -1 mean 2 decimals.
        const qint64 digits = a.Has(1) && a.Long(1) != -1 ? a.Long(1) : 2;
        const double p = std::pow(10.0, static_cast<double>(digits));
        // Rounds the absolute value and leaves the sign for the end. For -1234.567 this gives
        // 1234.57, grouped as 1,234 with a comma separator, and finally -1,234.57.
        const double r = std::round(std::fabs(v) * p) / p;
        QString text = QString::number(r, 'f', static_cast<int>(digits));
        QString whole = text.section(QLatin1Char('.'), 0, 0);
        const QString frac = text.section(QLatin1Char('.'), 1);
        const bool group = !a.Has(4) || a.Long(4) != 0;
        const bool lead = !a.Has(2) || a.Long(2) != 0;
        // Drops the zero before the point when asked, so 0.5 becomes ".50"; without decimals it
        // stays, or nothing would be left.
        if (!lead && whole == QStringLiteral("0") && digits > 0)
            whole.clear();
        QString out = (group ? GroupDigits(whole, F.ThousandSeparator) : whole);
        if (digits > 0)
            out += (F.DecimalSeparator.isNull() ? QLatin1Char('.') : F.DecimalSeparator) + frac;
        // Testing r as well avoids a signed zero: -0.001 with 2 digits gives 0.00. A nonzero
        // fourth argument puts brackets in place of the minus.
        if (v < 0 && r != 0)
            out = a.Has(3) && a.Long(3) != 0 ? QLatin1Char('(') + out + QLatin1Char(')') : QLatin1Char('-') + out;
        return TVariant::Str(out);
    }
    case MonthName: {
        a.Count(1, 2);
        const qint64 m = a.Long(0);
        if (m < 1 || m > 12)
            Raise(5, Name);
        const bool abbrev = a.Has(1) && a[1].ToBool(F);
        return TVariant::Str(abbrev ? F.ShortMonthNames[static_cast<size_t>(m - 1)] : F.LongMonthNames[static_cast<size_t>(m - 1)]);
    }
    case WeekdayName: {
        a.Count(1, 3);
        const qint64 w = a.Long(0);
        if (w < 1 || w > 7)
            Raise(5, Name);
        const bool abbrev = a.Has(1) && a[1].ToBool(F);
        const qint64 first = a.Has(2) ? a.Long(2) : 1;
        // Turns a day counted from the chosen first day into an index from 0: day 7 with first day
        // 2 gives (6 + 1) % 7 = 0. A first day of 0 acts like 1, as in Weekday.
        const size_t i = static_cast<size_t>((w - 1 + (first == 0 ? 0 : first - 1)) % 7);
        return TVariant::Str(abbrev ? F.ShortDayNames[i] : F.LongDayNames[i]);
    }
    case MsgBox: {
        a.Count(1, 5);
        // The host may leave its dialog callbacks unset, and calling an empty std::function would
        // throw an unrelated exception. The script gets error 70 instead.
        if (!In.Host().MsgBox)
            Raise(70, Name);
        return TVariant::Int(In.Host().MsgBox(a.Str(0), a.Has(1) ? static_cast<int>(a.Long(1)) : 0,
                                              a.Has(2) ? a.Str(2) : QString()));
    }
    case InputBox: {
        a.Count(1, 7);
        if (!In.Host().InputBox)
            Raise(70, Name);
        return In.Host().InputBox(a.Str(0), a.Has(1) ? a.Str(1) : QString(), a.Has(2) ? a.Str(2) : QString());
    }
    case CreateObject:
        a.Count(1, 2);
        return In.CreateObject(a.Str(0));
    default:
        // Reached by an id without a case, including the -1 that BuiltinId returns for an unknown
        // name.
        Raise(5, Name);
    }
}

} // namespace vbscript
