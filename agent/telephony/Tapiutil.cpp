/*
 * Translates TAPI result codes into texts and exceptions. CheckTapiResult lets 0 and positive
 * results through and hands a negative one to RaiseTapiError, which asks TapiErrorText for the
 * wording; that picks one of three tables by the code's range and falls back on TapiCodeHex when
 * there is no text. An entry is found by its position alone, so one left out or inserted would
 * shift the texts of the codes after it; a code without text has to keep its nullptr.
 */
#include "agent/telephony/Tapiutil.h"

#include <cstring>

namespace telephony {

namespace {

// From 0x80000001 on, one entry per code; nullptr: no text.
const char* const kLineErrors[] = {
    "The line device is already in use", // 0x80000001
    "Invalid line device ID", // 0x80000002
    "The requested bearer mode is unavailable", // 0x80000003
    nullptr, // 0x80000004
    "No call appearance available", // 0x80000005
    "Too many call completions outstanding", // 0x80000006
    "The conference is full", // 0x80000007
    "The ''$'' dial modifier is not supported", // 0x80000008
    "The ''W'' dial modifier is not supported", // 0x80000009
    "The ''?'' dial modifier is not supported", // 0x8000000A
    "The ''@'' dial modifier is not supported", // 0x8000000B
    "Incompatible API version", // 0x8000000C
    "Incompatible extension version", // 0x8000000D
    "The TAPI configuration information is unusable", // 0x8000000E
    "The line device is already in use", // 0x8000000F
    "The phone number is invalid or not properly formatted", // 0x80000010
    "Invalid address ID", // 0x80000011
    "Invalid address mode", // 0x80000012
    "Operation not permitted in current address state", // 0x80000013
    "Invalid TAPI line application handle", // 0x80000014
    "Invalid application name", // 0x80000015
    "Invalid bearer mode", // 0x80000016
    "Invalid call completion mode", // 0x80000017
    "Invalid call handle", // 0x80000018
    "Invalid LINECALLPARAMS structure", // 0x80000019
    "Invalid call privilege", // 0x8000001A
    "Invalid call select parameter", // 0x8000001B
    "Operation not permitted in current call state", // 0x8000001C
    "Invalid call state list", // 0x8000001D
    "Invalid calling card ID", // 0x8000001E
    "Invalid call completion ID", // 0x8000001F
    "Invalid conference call handle", // 0x80000020
    "Invalid consultation call handle", // 0x80000021
    "Invalid country code", // 0x80000022
    "Invalid device class identifier", // 0x80000023
    "Invalid device handle", // 0x80000024
    "Invalid dialing parameters", // 0x80000025
    "Invalid digit list", // 0x80000026
    "Invalid digit mode", // 0x80000027
    "Invalid digits", // 0x80000028
    "Invalid extension version", // 0x80000029
    "Invalid group pickup ID", // 0x8000002A
    "Invalid line handle", // 0x8000002B
    "Operation not permitted in current line state", // 0x8000002C
    "Invalid location ID", // 0x8000002D
    "Invalid media list", // 0x8000002E
    "Invalid media mode", // 0x8000002F
    "Invalid message ID", // 0x80000030
    nullptr, // 0x80000031
    "Invalid parameter", // 0x80000032
    "Invalid park ID", // 0x80000033
    "Invalid park mode", // 0x80000034
    "Invalid pointer", // 0x80000035
    "Invalid call privilege selection", // 0x80000036
    "Invalid rate", // 0x80000037
    "Invalid request mode", // 0x80000038
    "Invalid terminal ID", // 0x80000039
    "Invalid terminal mode", // 0x8000003A
    "Invalid timeout value", // 0x8000003B
    "Invalid tone", // 0x8000003C
    "Invalid tone list", // 0x8000003D
    "Invalid tone mode", // 0x8000003E
    "Invalid transfer mode", // 0x8000003F
    "No device matches the specified requirements", // 0x80000040
    "The call is not part of a conference", // 0x80000041
    "The device was removed, or the device class is not recognized", // 0x80000042
    "The service provider was removed", // 0x80000043
    "Insufficient memory available to complete the operation", // 0x80000044
    "No Assisted Telephony requests are pending", // 0x80000045
    "The application is does not have OWNER privilege on the call", // 0x80000046
    "The application is not registered to handle requests", // 0x80000047
    "The operation failed for unspecified reasons", // 0x80000048
    "The operation is not supported by the underlying service provider", // 0x80000049
    "The requested data rate is not available", // 0x8000004A
    "A resource needed to fulfill the request is not available", // 0x8000004B
    "The request queue is already full", // 0x8000004C
    "The application failed to allocate sufficient memory for the minimum structure size", // 0x8000004D
    "The call handoff failed because the specified target was not found", // 0x8000004E
    "No higher priority target exists for the call handoff", // 0x8000004F
    "The telephony service has not been initialized", // 0x80000050
    "The amount of user-user info exceeds the maximum permitted", // 0x80000051
    "The operation cannot be completed until all TAPI applications call lineShutdown", // 0x80000052
    "You are not permitted to call this number", // 0x80000053
    "The calling card number or other billing information was rejected", // 0x80000054
    "Invalid device-specific feature", // 0x80000055
    "You cannot have two instances of the same service provider", // 0x80000056
    "Invalid agent ID", // 0x80000057
    "Invalid agent group", // 0x80000058
    "Invalid agent password", // 0x80000059
    "Invalid agent state", // 0x8000005A
    "Invalid agent activity", // 0x8000005B
    "The '':'' dial modifier is not supported", // 0x8000005C
};

// From 0x90000001 on, one entry per code; nullptr: no text.
const char* const kPhoneErrors[] = {
    "The phone device is already in use", // 0x90000001
    "Invalid phone device ID", // 0x90000002
    "Incompatible API version", // 0x90000003
    "Incompatible extension version", // 0x90000004
    "The TAPI configuration information is unusable", // 0x90000005
    "The phone device is already in use", // 0x90000006
    "Invalid TAPI phone application handle", // 0x90000007
    "Invalid application name", // 0x90000008
    "Invalid button or lamp ID", // 0x90000009
    "Invalid button mode", // 0x9000000A
    "Invalid button state", // 0x9000000B
    "Invalid data segment ID", // 0x9000000C
    "Invalid device class identifier", // 0x9000000D
    "Invalid extension version", // 0x9000000E
    "Invalid hookswitch device ID", // 0x9000000F
    "Invalid hookswitch mode", // 0x90000010
    "Invalid lamp mode", // 0x90000011
    "Invalid parameter", // 0x90000012
    "Invalid phone handle", // 0x90000013
    "Operation not permitted in current phone state", // 0x90000014
    "Invalid pointer", // 0x90000015
    "Invalid privilege", // 0x90000016
    "Invalid ring mode", // 0x90000017
    "The device was removed, or the device class is not recognized", // 0x90000018
    "The service provider was removed", // 0x90000019
    "Insufficient memory available to complete the operation", // 0x9000001A
    "The application is does not have OWNER privilege on the phone", // 0x9000001B
    "The operation failed for unspecified reasons", // 0x9000001C
    "The operation is not supported by the underlying service provider", // 0x9000001D
    nullptr, // 0x9000001E
    "A resource needed to fulfill the request is not available", // 0x9000001F
    "The request queue is already full", // 0x90000020
    "The application failed to allocate sufficient memory for the minimum structure size", // 0x90000021
    "The telephony service has not been initialized", // 0x90000022
    "The operation cannot be completed until all TAPI applications call phoneShutdown", // 0x90000023
};

// From -1 down.
const char* const kTapiErrors[] = {
    "The call was disconnected", // -1
    "No program is available to handle the request", // -2
    "The queue of call requests is full", // -3
    "The phone number is invalid or improperly formatted", // -4
    "Invalid window handle", // -5
    "Invalid device class", // -6
    "Invalid device ID", // -7
    "The device class is unavailable", // -8
    "The specified device is unavailable", // -9
    "The device is already in use", // -10
    "The called number is busy", // -11
    "The called party does not answer", // -12
    "The called number could not be reached", // -13
    "Unknown window handle", // -14
    "Unknown request ID", // -15
    "The request failed for unspecified reasons", // -16
    "The request was cancelled", // -17
    "Invalid pointer", // -18
};
// N is deduced from the array, so a table that grows at its end needs no other change. The index
// is signed and 64 bits wide, so a code just below the first entry arrives as a negative number:
// 0x80000000 gives -1 and thereby nullptr.
template <std::size_t N>
const char* Entry(const char* const (&Table)[N], std::int64_t Index)
{
    // nullptr has two sources, an index outside the table and an entry that holds nullptr; the
    // caller treats both alike.
    return Index >= 0 && Index < std::int64_t(N) ? Table[Index] : nullptr;
}

} // namespace

// The cast keeps the bit pattern of a negative code, so -1 becomes FFFFFFFF; the width of 8 and
// the fill character keep leading zeros, so 5 gives 00000005. arg writes the digits above 9 in
// lower case, hence toUpper.
QString TapiCodeHex(std::int32_t Code)
{
    return QStringLiteral("%1").arg(static_cast<quint32>(Code), 8, 16, QLatin1Char('0')).toUpper();
}

// Several codes share one wording, for example 0x80000001 and 0x8000000F, so the text can't be
// turned back into a code.
QString TapiErrorText(std::int32_t Code)
{
    // Not an error: 0 and positive values alike get the C library's text for error number 0, which
    // comes in the local encoding.
    if (Code >= 0)
        return QString::fromLocal8Bit(std::strerror(0));
    const quint32 v = static_cast<quint32>(Code);
    // The line and phone ranges count up from their first code. 0x90000012 has the bit 0x10000000
    // and gives index 17, "Invalid parameter"; 0x80000018 lacks it and gives index 23, "Invalid
    // call handle".
    const char* text = nullptr;
    // Must come before the test of bit 0x10000000, which the small negative codes have set too and
    // which would send them far past the end of the phone table. Code -18 is 0xFFFFFFEE, takes
    // this branch and gets index 17, "Invalid pointer"; -19 gets index 18, one past the end, and
    // so has no text.
    if (v >= 0xFFFF0001u)
        text = Entry(kTapiErrors, -std::int64_t(Code) - 1);
    else if (v & 0x10000000u)
        text = Entry(kPhoneErrors, std::int64_t(v) - 0x90000001LL);
    else
        text = Entry(kLineErrors, std::int64_t(v) - 0x80000001LL);
    // Reached for a gap in a table as well as for codes beyond its ends: 0x80000004 gives "Unknown
    // TAPI error 80000004".
    if (!text)
        return QStringLiteral("Unknown TAPI error %1").arg(TapiCodeHex(Code));
    return QString::fromLatin1(text);
}

// Hands the value back unchanged so that a call can be wrapped in it and its result used at once;
// in TAPI a positive result can be the ID of an asynchronous request, which is needed to match the
// later reply.
std::int32_t CheckTapiResult(std::int32_t Value)
{
    if (Value < 0)
        RaiseTapiError(Value);
    return Value;
}

// Meant for a negative code: 0 or a positive one would be thrown as well, with the text for no
// error.
void RaiseTapiError(std::int32_t Code)
{
    // The exception carries the number beside the message, so a handler can tell codes apart
    // without reading the text. 0x80000048 gives "TAPI error: The operation failed for unspecified
    // reasons".
    throw ETapiError(QStringLiteral("TAPI error: %1").arg(TapiErrorText(Code)), Code);
}

} // namespace telephony
