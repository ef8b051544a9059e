#pragma once
// TAPI's error codes: the exception a failed tapi32 call becomes, the check that raises it, and
// the program's texts of the LINEERR_, PHONEERR_ and TAPIERR_ codes.

#include "QxCommon/SystemU.h"

#include <QString>

#include <cstdint>

namespace telephony {

class ETapiError : public Exception {
public:
    ETapiError(const QString& Message, std::int32_t Code) : Exception(Message), ErrorCode(Code) {}
    QString ClassName() const override { return QStringLiteral("ETapiError"); }
    // The negative TAPI code that caused it.
    std::int32_t ErrorCode;
};

// The text of a TAPI code; "Unknown TAPI error XXXXXXXX" for a code without one.
QString TapiErrorText(std::int32_t Code);
// Value when it is 0 or positive; raises ETapiError for a negative one.
std::int32_t CheckTapiResult(std::int32_t Value);
// Raises ETapiError "TAPI error: <text of Code>".
[[noreturn]] void RaiseTapiError(std::int32_t Code);
// The code as eight upper-case hexadecimal digits (two's complement).
QString TapiCodeHex(std::int32_t Code);

} // namespace telephony
