#pragma once
// The provider that reaches a telephony service over a local socket (TapiWire.h): every line
// function is a request the service answers; line messages come as the service sends them and
// wait here for lineGetMessage, signalling the event of lineInitializeExA.
//
// The connection opens at lineInitializeExA and closes at the last lineShutdown. The service must
// run as the same user (its peer credentials are checked).
//
// A lost service (the connection closed or broken, a frame that breaks the protocol, a reply that
// does not come within the reply time-out) is reported once, as a switch reports a line out of
// service: each open line gets LINE_LINEDEVSTATE OUTOFSERVICE, each request still waiting for its
// LINE_REPLY gets one with LINEERR_OPERATIONFAILED, and a call waiting for its reply returns
// LINEERR_OPERATIONFAILED. From then on requests fail at once with LINEERR_OPERATIONFAILED
// (lineClose, lineDeallocateCall and lineShutdown succeed: there is nothing left to free) until
// the next lineInitializeExA connects again. The loss is logged once, by the thread that takes the
// line messages next.
//
// While the service is lost the provider watches for its return: it tries the socket (a hello and
// the service's welcome, then the connection is closed again) 1 s after the loss, then after
// 2, 4, 8 and 16 s and every 30 s from then on, on its clock. The first try the service answers
// ends the watch; the service listener hears of the loss and of that return once each. The watch
// also ends when a lineInitializeExA connects meanwhile, and with the provider.

#include "platform/tapi/TapiProvider.h"

#include "QxCommon/QxClockU.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

namespace tapi {

class TSocketTapiProvider final : public ITapiProvider {
public:
    // SocketPath: the service's socket (TapiServiceSocketPath).
    explicit TSocketTapiProvider(const QString& SocketPath);
    ~TSocketTapiProvider() override;
    TSocketTapiProvider(const TSocketTapiProvider&) = delete;
    TSocketTapiProvider& operator=(const TSocketTapiProvider&) = delete;

    // How long a request waits for its reply before the service counts as lost (10,000 ms).
    void SetReplyTimeoutMs(int Ms);
    // The clock the watch for a lost service's return waits on (the system clock by default).
    void SetClock(const IQxClock& Clock);
    // Told of the service's loss (Available false, on the thread that met it) and of its return
    // (true, on the watch's thread). Replacing the listener waits for a call to the old one under
    // way, so an empty one set before its owner goes is never called afterwards.
    using TServiceListener = std::function<void(bool Available)>;
    void SetServiceListener(TServiceListener Listener);
    // Tries of the watch so far (any thread).
    int ServiceProbes() const;
    // The back-off of the watch: the first try's delay after the loss, and the longest.
    static constexpr int FirstProbeDelayMs = 1000;
    static constexpr int LongestProbeDelayMs = 30000;
    QString SocketPath() const;
    // The service's name from its welcome (empty before a connection).
    QString ServiceName() const;
    // The service has been lost since the last connection (and is not connected again).
    bool Lost() const;
    // Why it was lost (empty while it is not).
    QString LostReason() const;

    LONG lineInitializeExA(HLINEAPP* lphLineApp, LPCSTR lpszFriendlyAppName, DWORD* lpdwNumDevs,
                           DWORD* lpdwAPIVersion, LINEINITIALIZEEXPARAMS* lpParams) override;
    LONG lineShutdown(HLINEAPP hLineApp) override;
    LONG lineNegotiateAPIVersion(HLINEAPP hLineApp, DWORD dwDeviceID, DWORD dwLow, DWORD dwHigh,
                                 DWORD* lpdwAPIVersion, LINEEXTENSIONID* lpExtensionID) override;
    LONG lineGetDevCaps(HLINEAPP hLineApp, DWORD dwDeviceID, DWORD dwAPIVersion,
                        DWORD dwExtVersion, LINEDEVCAPS* lpLineDevCaps) override;
    LONG lineGetAddressCaps(HLINEAPP hLineApp, DWORD dwDeviceID, DWORD dwAddressID,
                            DWORD dwAPIVersion, DWORD dwExtVersion,
                            LINEADDRESSCAPS* lpAddressCaps) override;
    LONG lineOpen(HLINEAPP hLineApp, DWORD dwDeviceID, HLINE* lphLine, DWORD dwAPIVersion,
                  DWORD dwExtVersion, DWORD dwCallbackInstance, DWORD dwPrivileges,
                  DWORD dwMediaModes) override;
    LONG lineClose(HLINE hLine) override;
    LONG lineSetStatusMessages(HLINE hLine, DWORD dwLineStates, DWORD dwAddressStates) override;
    LONG lineGetLineDevStatus(HLINE hLine, LINEDEVSTATUS* lpLineDevStatus) override;
    LONG lineGetMessage(HLINEAPP hLineApp, LINEMESSAGE* lpMessage, DWORD dwTimeout) override;

    LONG lineAnswer(HCALL hCall) override;
    LONG lineDrop(HCALL hCall) override;
    LONG lineHold(HCALL hCall) override;
    LONG lineUnhold(HCALL hCall) override;
    LONG lineDial(HCALL hCall, LPCSTR lpszDestAddress, DWORD dwCountryCode) override;
    LONG lineMakeCall(HLINE hLine, HCALL* lphCall, LPCSTR lpszDestAddress,
                      DWORD dwCountryCode) override;
    LONG lineBlindTransfer(HCALL hCall, LPCSTR lpszDestAddress, DWORD dwCountryCode) override;
    LONG lineGenerateDigits(HCALL hCall, DWORD dwDigitMode, LPCSTR lpszDigits,
                            DWORD dwDuration) override;
    LONG lineSetupTransfer(HCALL hCall, HCALL* lphConsultCall) override;
    LONG lineCompleteTransfer(HCALL hCall, HCALL hConsultCall, HCALL* lphConfCall,
                              DWORD dwTransferMode) override;
    LONG lineSetupConference(HCALL hCall, HLINE hLine, HCALL* lphConfCall, HCALL* lphConsultCall,
                             DWORD dwNumParties) override;
    LONG lineAddToConference(HCALL hConfCall, HCALL hConsultCall) override;
    LONG lineSwapHold(HCALL hActiveCall, HCALL hHeldCall) override;
    LONG lineDeallocateCall(HCALL hCall) override;
    LONG lineGetCallInfo(HCALL hCall, LINECALLINFO* lpCallInfo) override;

private:
    class TImpl;
    std::unique_ptr<TImpl> FImpl;
};

} // namespace tapi
