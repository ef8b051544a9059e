/*
 * Turns TAPI structures into log text with one label and value per line. Each structure function
 * fills a local TLines and returns its text; numbers go through Num, flag words through Flags with
 * the family that names their bits, and strings through TapiStringField, which relies on
 * TapiString for the bounds. Strings lie behind the fixed part of a structure, at offsets from its
 * start. The caller must therefore pass the structure in the buffer TAPI filled, with dwTotalSize
 * giving that buffer's size; a copy of the struct alone would lose them.
 */
#include "agent/telephony/TapiTextsU.h"

#include "QxCommon/CodePagesU.h"

#include <algorithm>
#include <cstring>

namespace telephony {

using namespace tapi;
using F = TTapiFlagFamily;

// Checks the offset, cuts the size down to what the buffer still holds, and looks for the zero
// only within that. With BufferSize 100, Offset 90 and Size 20, room is 10, so the bytes 90 to 99
// are the last that can be read.
QString TapiString(const void* Base, DWORD BufferSize, DWORD Size, DWORD Offset)
{
    // Offset must be below BufferSize because the subtraction that follows is unsigned: offset 120
    // in a buffer of 100 would wrap to a huge room.
    if (!Base || Size == 0 || Offset >= BufferSize)
        return QString();
    const DWORD room = std::min<DWORD>(Size, BufferSize - Offset);
    const char* start = static_cast<const char*>(Base) + Offset;
    // A search with a limit, since a field may fill its size without a terminating zero; then the
    // full room is the text.
    const void* zero = std::memchr(start, 0, room);
    const int length = zero ? int(static_cast<const char*>(zero) - start) : int(room);
    return AnsiToString(QByteArray(start, length));
}

QString TapiStringField(const void* Base, DWORD BufferSize, DWORD Size, DWORD Offset)
{
    const QString text = TapiString(Base, BufferSize, Size, Offset);
    return text + QStringLiteral(" : ") + QString::number(text.size()) + QLatin1Char(',')
           + QString::number(Size);
}

QString TapiFlagNames(TTapiFlagFamily Family, DWORD Value)
{
    return FlagWordText(Family, Value);
}

namespace {

// Comes in front of the label's own leading blanks: a label with four of them starts its text
// after 18 blanks.
const QString kIndent(14, QLatin1Char(' '));

// Label-value lines; the first one without indent unless every line has one.
class TLines {
public:
    explicit TLines(bool IndentAll) : FIndentNext(IndentAll) {}
    // The line break follows the value, so a value that itself consists of lines, such as that of
    // DialParamsText, leaves an empty line behind it. Its inner lines get no indent here and must
    // bring their own.
    void Add(const QString& Label, const QString& Value)
    {
        if (FIndentNext)
            FText += kIndent;
        FIndentNext = true;
        FText += Label + Value + QLatin1Char('\n');
    }
    void Num(const QString& Label, DWORD Value) { Add(Label, QString::number(Value)); }
    // The family decides which names the bits get; one that doesn't belong to the field would
    // yield plausible but false names.
    void Flags(const QString& Label, TTapiFlagFamily Family, DWORD Value)
    {
        Add(Label, TapiFlagNames(Family, Value));
    }
    // Refers to the member, so it holds only while the object lives; the functions below return
    // QString by value and thus hand out a copy.
    const QString& Text() const { return FText; }

private:
    QString FText;
    // Starts as the constructor's argument and stays true from the first Add on, so an object
    // serves for one text only.
    bool FIndentNext;
};

// Entry N of a text made of entries of EntrySize bytes that follow one another; an entry that
// would lie outside the text is shown empty.
template <class T>
QString EntryField(const T& S, DWORD N, DWORD EntrySize, DWORD TextSize, DWORD TextOffset)
{
    // 64 bits wide so that a large N times EntrySize can't wrap and land back inside the text.
    const quint64 at = quint64(N) * EntrySize;
    // An entry is taken only if it fits whole. With EntrySize 16 and TextSize 40, entry 1 ends at
    // 32 and is read; entry 2 would end at 48, gets size 0 and is shown as " : 0,0".
    const DWORD size = at + EntrySize <= TextSize ? EntrySize : 0;
    return TapiStringField(S, size, size ? TextOffset + DWORD(at) : 0);
}

} // namespace

// The first line is indented too, although callers put the text behind a label: "MinDialParams "
// is followed on its line by 17 more blanks and "dwDialPause: ". There are no strings in it, so no
// buffer size is needed.
QString DialParamsText(const LINEDIALPARAMS& P)
{
    TLines t(true);
    t.Num(QStringLiteral("   dwDialPause: "), P.dwDialPause);
    t.Num(QStringLiteral("   dwDialSpeed: "), P.dwDialSpeed);
    t.Num(QStringLiteral("   dwDigitDuration: "), P.dwDigitDuration);
    t.Num(QStringLiteral("   dwWaitForDialtone: "), P.dwWaitForDialtone);
    return t.Text();
}

// The first line stays flush and the others get the indent. C is also the base address for the
// strings, hence the reference.
QString DeviceCapsText(const LINEDEVCAPS& C)
{
    TLines t(false);
    t.Add(QStringLiteral("Provider: "), TapiStringField(C, C.dwProviderInfoSize, C.dwProviderInfoOffset));
    t.Add(QStringLiteral("Switch: "), TapiStringField(C, C.dwSwitchInfoSize, C.dwSwitchInfoOffset));
    t.Num(QStringLiteral("dwPermanentLineID "), C.dwPermanentLineID);
    t.Add(QStringLiteral("LineName: "), TapiStringField(C, C.dwLineNameSize, C.dwLineNameOffset));
    t.Flags(QStringLiteral("dwStringFormat "), F::STRINGFORMAT, C.dwStringFormat);
    t.Flags(QStringLiteral("dwAddressModes "), F::LINEADDRESSMODE, C.dwAddressModes);
    t.Num(QStringLiteral("dwNumAddresses "), C.dwNumAddresses);
    t.Flags(QStringLiteral("dwBearerModes "), F::LINEBEARERMODE, C.dwBearerModes);
    t.Num(QStringLiteral("dwMaxRate "), C.dwMaxRate);
    t.Flags(QStringLiteral("dwMediaModes "), F::LINEMEDIAMODE, C.dwMediaModes);
    t.Flags(QStringLiteral("dwGenerateToneModes "), F::LINETONEMODE, C.dwGenerateToneModes);
    t.Num(QStringLiteral("dwGenerateToneMaxNumFreq "), C.dwGenerateToneMaxNumFreq);
    t.Flags(QStringLiteral("dwGenerateDigitModes "), F::LINEDIGITMODE, C.dwGenerateDigitModes);
    t.Num(QStringLiteral("dwMonitorToneMaxNumFreq "), C.dwMonitorToneMaxNumFreq);
    t.Num(QStringLiteral("dwMonitorToneMaxNumEntries "), C.dwMonitorToneMaxNumEntries);
    t.Num(QStringLiteral("dwMonitorDigitModes "), C.dwMonitorDigitModes);
    t.Num(QStringLiteral("dwGatherDigitsMinTimeout "), C.dwGatherDigitsMinTimeout);
    t.Num(QStringLiteral("dwGatherDigitsMaxTimeout "), C.dwGatherDigitsMaxTimeout);
    t.Num(QStringLiteral("dwMedCtlDigitMaxListSize "), C.dwMedCtlDigitMaxListSize);
    t.Num(QStringLiteral("dwMedCtlMediaMaxListSize "), C.dwMedCtlMediaMaxListSize);
    t.Num(QStringLiteral("dwMedCtlToneMaxListSize "), C.dwMedCtlToneMaxListSize);
    t.Num(QStringLiteral("dwMedCtlCallStateMaxListSize "), C.dwMedCtlCallStateMaxListSize);
    t.Flags(QStringLiteral("dwDevCapFlags "), F::LINEDEVCAPFLAGS, C.dwDevCapFlags);
    t.Num(QStringLiteral("dwMaxNumActiveCalls "), C.dwMaxNumActiveCalls);
    t.Flags(QStringLiteral("dwAnswerMode "), F::LINEANSWERMODE, C.dwAnswerMode);
    t.Num(QStringLiteral("dwRingModes "), C.dwRingModes);
    t.Flags(QStringLiteral("dwLineStates "), F::LINEDEVSTATE, C.dwLineStates);
    t.Num(QStringLiteral("dwUUIAcceptSize "), C.dwUUIAcceptSize);
    t.Num(QStringLiteral("dwUUIAnswerSize "), C.dwUUIAnswerSize);
    t.Num(QStringLiteral("dwUUIMakeCallSize "), C.dwUUIMakeCallSize);
    t.Num(QStringLiteral("dwUUIDropSize "), C.dwUUIDropSize);
    t.Num(QStringLiteral("dwUUISendUserUserInfoSize "), C.dwUUISendUserUserInfoSize);
    t.Num(QStringLiteral("dwUUICallInfoSize "), C.dwUUICallInfoSize);
    t.Add(QStringLiteral("MinDialParams "), DialParamsText(C.MinDialParams));
    t.Add(QStringLiteral("MaxDialParams "), DialParamsText(C.MaxDialParams));
    t.Add(QStringLiteral("DefaultDialParams "), DialParamsText(C.DefaultDialParams));
    t.Num(QStringLiteral("dwNumTerminals "), C.dwNumTerminals);
    t.Num(QStringLiteral("dwTerminalTextEntrySize "), C.dwTerminalTextEntrySize);
    // The count sets the number of lines, not what is read: with 3 terminals, an entry size of 16
    // and a text size of 32, terminals 0 and 1 show their text and terminal 2 shows " : 0,0".
    for (DWORD n = 0; n < C.dwNumTerminals; ++n)
        t.Add(QStringLiteral("Terminal: ") + QString::number(n) + QStringLiteral(" dwTerminalText:"),
              EntryField(C, n, C.dwTerminalTextEntrySize, C.dwTerminalTextSize, C.dwTerminalTextOffset));
    // Read as ANSI text like the others, so binary data shows only up to its first zero byte,
    // while the number after the comma still gives the whole size.
    t.Add(QStringLiteral("dwDevSpecific:"), TapiStringField(C, C.dwDevSpecificSize, C.dwDevSpecificOffset));
    t.Flags(QStringLiteral("dwLineFeatures "), F::LINEFEATURE, C.dwLineFeatures);
    return t.Text();
}

// Here the first line is indented as well, so the block keeps its alignment when it is placed
// after other lines.
QString AddressCapsText(const LINEADDRESSCAPS& A)
{
    TLines t(true);
    t.Num(QStringLiteral("    dwLineDeviceID: "), A.dwLineDeviceID);
    t.Add(QStringLiteral("    dwAddress: "), TapiStringField(A, A.dwAddressSize, A.dwAddressOffset));
    t.Flags(QStringLiteral("    dwAddressSharing: "), F::LINEADDRESSSHARING, A.dwAddressSharing);
    t.Flags(QStringLiteral("    dwAddressStates: "), F::LINEADDRESSSTATE, A.dwAddressStates);
    t.Flags(QStringLiteral("    dwCallInfoStates: "), F::LINECALLINFOSTATE, A.dwCallInfoStates);
    // The five party flag words, from caller to redirecting, share one family because the same
    // bits say which parts of a party's identity are known.
    t.Flags(QStringLiteral("    dwCallerIDFlags: "), F::LINECALLPARTYID, A.dwCallerIDFlags);
    t.Flags(QStringLiteral("    dwCalledIDFlags: "), F::LINECALLPARTYID, A.dwCalledIDFlags);
    t.Flags(QStringLiteral("    dwConnectedIDFlags: "), F::LINECALLPARTYID, A.dwConnectedIDFlags);
    t.Flags(QStringLiteral("    dwRedirectionIDFlags: "), F::LINECALLPARTYID, A.dwRedirectionIDFlags);
    t.Flags(QStringLiteral("    dwRedirectingIDFlags: "), F::LINECALLPARTYID, A.dwRedirectingIDFlags);
    t.Flags(QStringLiteral("    dwCallStates: "), F::LINECALLSTATE, A.dwCallStates);
    t.Flags(QStringLiteral("    dwDialToneModes: "), F::LINEDIALTONEMODE, A.dwDialToneModes);
    t.Flags(QStringLiteral("    dwBusyModes: "), F::LINEBUSYMODE, A.dwBusyModes);
    t.Flags(QStringLiteral("    dwSpecialInfo: "), F::LINESPECIALINFO, A.dwSpecialInfo);
    t.Flags(QStringLiteral("    dwDisconnectModes: "), F::LINEDISCONNECTMODE, A.dwDisconnectModes);
    t.Num(QStringLiteral("    dwMaxNumActiveCalls: "), A.dwMaxNumActiveCalls);
    t.Num(QStringLiteral("    dwMaxNumOnHoldCalls: "), A.dwMaxNumOnHoldCalls);
    t.Num(QStringLiteral("    dwMaxNumOnHoldPendingCalls: "), A.dwMaxNumOnHoldPendingCalls);
    t.Num(QStringLiteral("    dwMaxNumConference: "), A.dwMaxNumConference);
    t.Num(QStringLiteral("    dwMaxNumTransConf: "), A.dwMaxNumTransConf);
    t.Flags(QStringLiteral("    dwAddrCapFlags: "), F::LINEADDRCAPFLAGS, A.dwAddrCapFlags);
    t.Flags(QStringLiteral("    dwCallFeatures: "), F::LINECALLFEATURE, A.dwCallFeatures);
    t.Flags(QStringLiteral("    dwRemoveFromConfCaps: "), F::LINEREMOVEFROMCONF, A.dwRemoveFromConfCaps);
    // The field holds call states, so it takes the names of LINECALLSTATE and not those of a
    // family of its own.
    t.Flags(QStringLiteral("    dwRemoveFromConfState: "), F::LINECALLSTATE, A.dwRemoveFromConfState);
    t.Flags(QStringLiteral("    dwTransferModes: "), F::LINETRANSFERMODE, A.dwTransferModes);
    t.Flags(QStringLiteral("    dwParkModes: "), F::LINEPARKMODE, A.dwParkModes);
    t.Flags(QStringLiteral("    dwForwardModes: "), F::LINEFORWARDMODE, A.dwForwardModes);
    t.Num(QStringLiteral("    dwMaxForwardEntries: "), A.dwMaxForwardEntries);
    t.Num(QStringLiteral("    dwMaxSpecificEntries: "), A.dwMaxSpecificEntries);
    t.Num(QStringLiteral("    dwMinFwdNumRings: "), A.dwMinFwdNumRings);
    t.Num(QStringLiteral("    dwMaxFwdNumRings: "), A.dwMaxFwdNumRings);
    t.Num(QStringLiteral("    dwMaxCallCompletions: "), A.dwMaxCallCompletions);
    t.Flags(QStringLiteral("    dwCallCompletionConds: "), F::LINECALLCOMPLCOND, A.dwCallCompletionConds);
    t.Flags(QStringLiteral("    dwCallCompletionModes: "), F::LINECALLCOMPLMODE, A.dwCallCompletionModes);
    t.Num(QStringLiteral("    dwNumCompletionMessages: "), A.dwNumCompletionMessages);
    t.Num(QStringLiteral("    dwCompletionMsgTextEntrySize: "), A.dwCompletionMsgTextEntrySize);
    t.Num(QStringLiteral("    dwCompletionMsgTextSize: "), A.dwCompletionMsgTextSize);
    t.Num(QStringLiteral("    dwCompletionMsgTextOffset: "), A.dwCompletionMsgTextOffset);
    // With a count of 0 no line is written; an entry past dwCompletionMsgTextSize still gets its
    // numbered line, with an empty text.
    for (DWORD n = 0; n < A.dwNumCompletionMessages; ++n)
        t.Add(QStringLiteral("    CompletionMsg: ") + QString::number(n)
                  + QStringLiteral(" dwCompletionMsgText:"),
              EntryField(A, n, A.dwCompletionMsgTextEntrySize, A.dwCompletionMsgTextSize,
                         A.dwCompletionMsgTextOffset));
    t.Flags(QStringLiteral("    dwAddressFeatures: "), F::LINEADDRFEATURE, A.dwAddressFeatures);
    return t.Text();
}

// Laid out like DeviceCapsText; the levels and the ring mode are shown as plain numbers.
QString LineDevStatusText(const LINEDEVSTATUS& S)
{
    TLines t(false);
    t.Num(QStringLiteral("dwNumOpens: "), S.dwNumOpens);
    t.Flags(QStringLiteral("dwOpenMediaModes: "), F::LINEMEDIAMODE, S.dwOpenMediaModes);
    t.Num(QStringLiteral("dwNumActiveCalls: "), S.dwNumActiveCalls);
    t.Num(QStringLiteral("dwNumOnHoldCalls: "), S.dwNumOnHoldCalls);
    t.Num(QStringLiteral("dwNumOnHoldPendCalls: "), S.dwNumOnHoldPendCalls);
    t.Flags(QStringLiteral("dwLineFeatures: "), F::LINEFEATURE, S.dwLineFeatures);
    t.Num(QStringLiteral("dwNumCallCompletions: "), S.dwNumCallCompletions);
    t.Num(QStringLiteral("dwRingMode: "), S.dwRingMode);
    t.Num(QStringLiteral("dwSignalLevel: "), S.dwSignalLevel);
    t.Num(QStringLiteral("dwBatteryLevel: "), S.dwBatteryLevel);
    t.Flags(QStringLiteral("dwRoamMode: "), F::LINEROAMMODE, S.dwRoamMode);
    t.Flags(QStringLiteral("dwDevStatusFlags: "), F::LINEDEVSTATUSFLAGS, S.dwDevStatusFlags);
    t.Add(QStringLiteral("dwTerminalModes: "), TapiStringField(S, S.dwTerminalModesSize, S.dwTerminalModesOffset));
    t.Add(QStringLiteral("dwDevSpecific: "), TapiStringField(S, S.dwDevSpecificSize, S.dwDevSpecificOffset));
    t.Add(QStringLiteral("dwAppInfo: "), TapiStringField(S, S.dwAppInfoSize, S.dwAppInfoOffset));
    return t.Text();
}

// Each party of the call gets its flags first, then its number and name, since the flags tell
// whether the two strings mean anything.
QString CallInfoText(const LINECALLINFO& I)
{
    TLines t(false);
    // Binds I, so a call names just the size and the offset; both must come from the same field,
    // as a mixed pair would show other text under the label.
    auto str = [&](const QString& Label, DWORD Size, DWORD Offset) {
        t.Add(Label, TapiStringField(I, Size, Offset));
    };
    t.Num(QStringLiteral("dwLineDeviceID: "), I.dwLineDeviceID);
    t.Num(QStringLiteral("dwAddressID: "), I.dwAddressID);
    t.Flags(QStringLiteral("dwBearerMode: "), F::LINEBEARERMODE, I.dwBearerMode);
    t.Num(QStringLiteral("dwRate: "), I.dwRate);
    t.Flags(QStringLiteral("dwMediaMode: "), F::LINEMEDIAMODE, I.dwMediaMode);
    t.Num(QStringLiteral("dwAppSpecific: "), I.dwAppSpecific);
    t.Num(QStringLiteral("dwCallID: "), I.dwCallID);
    t.Num(QStringLiteral("dwRelatedCallID: "), I.dwRelatedCallID);
    t.Flags(QStringLiteral("dwCallParamFlags: "), F::LINECALLPARAMFLAGS, I.dwCallParamFlags);
    t.Flags(QStringLiteral("dwCallStates: "), F::LINECALLSTATE, I.dwCallStates);
    t.Flags(QStringLiteral("dwMonitorDigitModes: "), F::LINEDIGITMODE, I.dwMonitorDigitModes);
    t.Flags(QStringLiteral("dwMonitorMediaModes: "), F::LINEMEDIAMODE, I.dwMonitorMediaModes);
    t.Add(QStringLiteral("DialParams: "), DialParamsText(I.DialParams));
    t.Flags(QStringLiteral("dwOrigin: "), F::LINECALLORIGIN, I.dwOrigin);
    t.Flags(QStringLiteral("dwReason: "), F::LINECALLREASON, I.dwReason);
    t.Num(QStringLiteral("dwCompletionID: "), I.dwCompletionID);
    t.Num(QStringLiteral("dwNumOwners: "), I.dwNumOwners);
    t.Num(QStringLiteral("dwNumMonitors: "), I.dwNumMonitors);
    t.Num(QStringLiteral("dwCountryCode: "), I.dwCountryCode);
    t.Num(QStringLiteral("dwTrunk: "), I.dwTrunk);
    t.Flags(QStringLiteral("dwCallerIDFlags: "), F::LINECALLPARTYID, I.dwCallerIDFlags);
    // The label is spelled dwCallerId, unlike the field; a log search has to use this spelling.
    str(QStringLiteral("dwCallerId: "), I.dwCallerIDSize, I.dwCallerIDOffset);
    str(QStringLiteral("dwCallerIDName: "), I.dwCallerIDNameSize, I.dwCallerIDNameOffset);
    t.Flags(QStringLiteral("dwCalledIDFlags: "), F::LINECALLPARTYID, I.dwCalledIDFlags);
    str(QStringLiteral("dwCalledID: "), I.dwCalledIDSize, I.dwCalledIDOffset);
    str(QStringLiteral("dwCalledIDName: "), I.dwCalledIDNameSize, I.dwCalledIDNameOffset);
    t.Flags(QStringLiteral("dwConnectedIDFlags: "), F::LINECALLPARTYID, I.dwConnectedIDFlags);
    str(QStringLiteral("dwConnectedID: "), I.dwConnectedIDSize, I.dwConnectedIDOffset);
    str(QStringLiteral("dwConnectedIDName: "), I.dwConnectedIDNameSize, I.dwConnectedIDNameOffset);
    t.Flags(QStringLiteral("dwRedirectionIDFlags: "), F::LINECALLPARTYID, I.dwRedirectionIDFlags);
    str(QStringLiteral("dwRedirectionID: "), I.dwRedirectionIDSize, I.dwRedirectionIDOffset);
    str(QStringLiteral("dwRedirectionIDName: "), I.dwRedirectionIDNameSize, I.dwRedirectionIDNameOffset);
    t.Flags(QStringLiteral("dwRedirectingIDFlags: "), F::LINECALLPARTYID, I.dwRedirectingIDFlags);
    str(QStringLiteral("dwRedirectingID: "), I.dwRedirectingIDSize, I.dwRedirectingIDOffset);
    str(QStringLiteral("dwRedirectingIDName: "), I.dwRedirectingIDNameSize, I.dwRedirectingIDNameOffset);
    str(QStringLiteral("dwAppName: "), I.dwAppNameSize, I.dwAppNameOffset);
    str(QStringLiteral("dwDisplayableAddress: "), I.dwDisplayableAddressSize, I.dwDisplayableAddressOffset);
    str(QStringLiteral("dwCalledParty: "), I.dwCalledPartySize, I.dwCalledPartyOffset);
    str(QStringLiteral("dwComment: "), I.dwCommentSize, I.dwCommentOffset);
    str(QStringLiteral("dwDisplay: "), I.dwDisplaySize, I.dwDisplayOffset);
    // User-user information and the two compatibility elements need not be text; what is shown
    // ends at the first zero byte.
    str(QStringLiteral("dwUserUserInfo: "), I.dwUserUserInfoSize, I.dwUserUserInfoOffset);
    str(QStringLiteral("dwHighLevelComp: "), I.dwHighLevelCompSize, I.dwHighLevelCompOffset);
    str(QStringLiteral("dwLowLevelComp: "), I.dwLowLevelCompSize, I.dwLowLevelCompOffset);
    str(QStringLiteral("dwChargingInfo: "), I.dwChargingInfoSize, I.dwChargingInfoOffset);
    return t.Text();
}

} // namespace telephony
