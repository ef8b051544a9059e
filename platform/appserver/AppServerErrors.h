#pragma once
// What a call to the application server can raise. Three kinds:
//  - the link is down or broke during the call: ESocketError (QxCommon/QxExceptionU.h);
//  - the server refused the call with a code: ERemoteError, an EOleException carrying the code
//    (E_UNEXPECTED, E_FAIL, ...); a database time-out arrives this way with the text
//    "Timeout expired";
//  - anything else the server reports, and mistakes on this side (an unknown parameter or
//    field): EAppServerError / EDatabaseError.

#include "QxCommon/QxExceptionU.h"

#include <cstdint>

namespace appserver {

using HRESULT = std::int32_t;

inline constexpr HRESULT S_OK = 0;
inline constexpr HRESULT E_UNEXPECTED = HRESULT(0x8000FFFFu);
inline constexpr HRESULT E_FAIL = HRESULT(0x80004005u);
inline constexpr HRESULT DISP_E_UNKNOWNNAME = HRESULT(0x80020006u);
inline constexpr HRESULT DISP_E_TYPEMISMATCH = HRESULT(0x80020005u);
inline constexpr HRESULT DISP_E_BADPARAMCOUNT = HRESULT(0x8002000Eu);

// The message a database time-out carries; the lost-connection check lets it pass.
inline const QString TimeoutExpiredText() { return QStringLiteral("Timeout expired"); }

class ERemoteError : public EOleException {
public:
    ERemoteError(const QString& Message, HRESULT ErrorCode)
        : EOleException(Message), FErrorCode(ErrorCode)
    {
    }
    QString ClassName() const override { return QStringLiteral("EOleException"); }
    int ErrorCode() const override { return FErrorCode; }

private:
    HRESULT FErrorCode;
};

class EAppServerError : public Exception {
public:
    using Exception::Exception;
    QString ClassName() const override { return QStringLiteral("EAppServerError"); }
};

class EDatabaseError : public Exception {
public:
    using Exception::Exception;
    QString ClassName() const override { return QStringLiteral("EDatabaseError"); }
};

} // namespace appserver
