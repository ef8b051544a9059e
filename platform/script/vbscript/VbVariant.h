#pragma once
// The value type of the VBScript interpreter: the language's subtypes with its conversion and
// operator rules. Text and numbers convert by the format settings the interpreter was given
// (the user's locale), dates are the runtime's day counts.

#include "QxCommon/SysUtilsU.h"
#include "platform/script/ObjectKeep.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>

#include <memory>
#include <vector>

namespace vbscript {

// A runtime or compilation failure with the language's number.
struct EVbError {
    int Number = 0;
    QString Description;
    QString Source; // empty: the interpreter's own ("VBScript runtime error")
    int Line = 0;   // 1-based; 0 until the statement that failed is known
    int Column = 0;
};

[[noreturn]] void Raise(int Number, const QString& Name = QString());
// The language's text of a runtime or compilation error number.
QString ErrorText(int Number);

enum class TVt { Empty, Null, Boolean, Byte, Integer, Long, Single, Double, Date, String, Object, Array };

class TVariant;

// An array: its dimensions' element counts (lower bounds are 0) and the elements, row-major with
// the last dimension running fastest.
struct TVArray {
    std::vector<int> Counts;
    std::vector<TVariant> Data;
    // Declared with its sizes (Dim a(5)): Erase empties its elements. Any other array is dynamic
    // and Erase frees it, leaving no dimensions (its bounds are then out of range).
    bool Fixed = false;
};

// A reference to an object: host objects are not owned; objects the script created are, and go
// with the last reference. The engines share the type, so a reference can pass between them.
using TObjRef = script::TObjectRef;

class TVariant {
public:
    TVariant() = default;
    static TVariant Null() { TVariant v; v.FType = TVt::Null; return v; }
    static TVariant Bool(bool B) { TVariant v; v.FType = TVt::Boolean; v.FInt = B ? -1 : 0; return v; }
    static TVariant Byte(int I) { TVariant v; v.FType = TVt::Byte; v.FInt = I; return v; }
    static TVariant Int(int I) { TVariant v; v.FType = TVt::Integer; v.FInt = I; return v; }
    static TVariant Long(qint64 I) { TVariant v; v.FType = TVt::Long; v.FInt = I; return v; }
    static TVariant Single(double D) { TVariant v; v.FType = TVt::Single; v.FDbl = static_cast<float>(D); return v; }
    static TVariant Dbl(double D) { TVariant v; v.FType = TVt::Double; v.FDbl = D; return v; }
    static TVariant Date(double D) { TVariant v; v.FType = TVt::Date; v.FDbl = D; return v; }
    static TVariant Str(const QString& S);
    static TVariant Obj(std::shared_ptr<TObjRef> O) { TVariant v; v.FType = TVt::Object; v.FObj = std::move(O); return v; }
    static TVariant Nothing() { TVariant v; v.FType = TVt::Object; return v; }
    static TVariant Arr(std::shared_ptr<TVArray> A) { TVariant v; v.FType = TVt::Array; v.FArr = std::move(A); return v; }
    // An integer in the smallest of Integer, Long, Double that holds it.
    static TVariant Whole(double D);

    TVt Type() const { return FType; }
    bool IsEmpty() const { return FType == TVt::Empty; }
    bool IsNull() const { return FType == TVt::Null; }
    bool IsObject() const { return FType == TVt::Object; }
    bool IsArray() const { return FType == TVt::Array; }
    bool IsString() const { return FType == TVt::String; }
    bool IsNumeric() const; // Boolean, Byte, Integer, Long, Single, Double, Date
    bool IsIntegral() const { return FType == TVt::Boolean || FType == TVt::Byte || FType == TVt::Integer || FType == TVt::Long; }

    qint64 IntValue() const { return FInt; }
    double DblValue() const { return FDbl; }
    const QString& StrValue() const { return FStr; }
    QObject* Object() const { return FObj ? FObj->Object.data() : nullptr; }
    const std::shared_ptr<TObjRef>& ObjRef() const { return FObj; }
    const std::shared_ptr<TVArray>& Array() const { return FArr; }
    // The array for writing; an array shared with another variable is copied first.
    TVArray& MutableArray();
    // A value ready to store in a variable: arrays copy on assignment.
    TVariant Copied() const;

    // Conversions (raise 13 when impossible, 6 on overflow, 94 on Null where the language does).
    double ToDouble(const TFormatSettings& F) const;
    qint64 ToLong(const TFormatSettings& F) const;       // banker's rounding, Long range
    int ToInteger(const TFormatSettings& F) const;       // banker's rounding, Integer range
    bool ToBool(const TFormatSettings& F) const;
    QString ToStr(const TFormatSettings& F) const;       // Null raises 94
    double ToDate(const TFormatSettings& F) const;
    // Whether the value would convert to a number (Empty does; Null does not).
    bool NumericLike(const TFormatSettings& F) const;

    QString TypeName() const;
    int VarType() const;

private:
    TVt FType = TVt::Empty;
    qint64 FInt = 0;
    double FDbl = 0;
    QString FStr;
    std::shared_ptr<TObjRef> FObj;
    std::shared_ptr<TVArray> FArr;
};

// Text to number by the settings ("&H" hex, "&O" octal, decimal separator of the locale, an
// exponent, blanks around). False when it is not a number.
bool TryParseNumber(const QString& Text, const TFormatSettings& F, double& Value);
// Text to date by the settings, ISO form too.
bool TryParseDate(const QString& Text, const TFormatSettings& F, double& Value);
QString FormatNumberText(double D, const TFormatSettings& F);
QString FormatDateText(double D, const TFormatSettings& F);
double BankersRound(double D);

// The binary operators.
enum class TOp { Pow, Mul, Div, IntDiv, Mod, Add, Sub, Concat, Eq, Ne, Lt, Gt, Le, Ge, Is, And, Or, Xor, Eqv, Imp };

// LiteralA/B: the operand is a literal or a constant, which makes a comparison convert the other
// side to its type.
TVariant BinaryOp(TOp Op, const TVariant& A, const TVariant& B, const TFormatSettings& F, bool LiteralA = false,
                  bool LiteralB = false);
TVariant Negate(const TVariant& A, const TFormatSettings& F);
TVariant Not(const TVariant& A, const TFormatSettings& F);
// -1, 0, 1; Null when either side is Null.
TVariant Compare(const TVariant& A, const TVariant& B, const TFormatSettings& F, bool LiteralA, bool LiteralB,
                 bool TextCompare = false);

// Host values and back: Integer short, Long int, Date QDateTime, Empty invalid, Null nullptr,
// arrays QVariantList, objects QObject*.
QVariant ToQVariant(const TVariant& V);
TVariant FromQVariant(const QVariant& V);

} // namespace vbscript
