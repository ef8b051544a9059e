#pragma once
// Readable texts of TAPI's structures and flag words, for the driver's log entries and the
// provider information it reports at start-up. Diagnostic only: nothing parses them.

#include "platform/tapi/Tapi.h"
#include "platform/tapi/TapiFlagNames.h"

#include <QString>

namespace telephony {

// The ANSI text of a structure's string field: read up to its terminating zero, never beyond the
// field's size nor beyond the structure's buffer (BufferSize bytes from Base); empty for size 0.
QString TapiString(const void* Base, tapi::DWORD BufferSize, tapi::DWORD Size, tapi::DWORD Offset);

// The field as the texts show it: the text, " : ", its number of characters, ",", the size.
QString TapiStringField(const void* Base, tapi::DWORD BufferSize, tapi::DWORD Size,
                        tapi::DWORD Offset);

// The same for a structure whose dwTotalSize gives its buffer.
template <class T>
QString TapiString(const T& S, tapi::DWORD Size, tapi::DWORD Offset)
{
    return TapiString(&S, S.dwTotalSize, Size, Offset);
}
template <class T>
QString TapiStringField(const T& S, tapi::DWORD Size, tapi::DWORD Offset)
{
    return TapiStringField(&S, S.dwTotalSize, Size, Offset);
}

// The names of the bits set in a flag word of the family, each followed by one blank.
QString TapiFlagNames(tapi::TTapiFlagFamily Family, tapi::DWORD Value);

QString DeviceCapsText(const tapi::LINEDEVCAPS& Caps);
QString AddressCapsText(const tapi::LINEADDRESSCAPS& Caps);
QString LineDevStatusText(const tapi::LINEDEVSTATUS& Status);
QString CallInfoText(const tapi::LINECALLINFO& Info);
QString DialParamsText(const tapi::LINEDIALPARAMS& Params);

} // namespace telephony
