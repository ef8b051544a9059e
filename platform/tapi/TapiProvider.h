#pragma once
// What serves the line functions of Tapi.h: one provider per process. The simulated PBX
// (SimPbx.h) serves tests and demonstrations; the null provider, in force until another is
// installed, initialises and reports no line devices.

#include "platform/tapi/Tapi.h"

#include <memory>

namespace tapi {

class ITapiProvider {
public:
    virtual ~ITapiProvider() = default;

    virtual LONG lineInitializeExA(HLINEAPP* lphLineApp, LPCSTR lpszFriendlyAppName,
                                   DWORD* lpdwNumDevs, DWORD* lpdwAPIVersion,
                                   LINEINITIALIZEEXPARAMS* lpParams) = 0;
    virtual LONG lineShutdown(HLINEAPP hLineApp) = 0;
    virtual LONG lineNegotiateAPIVersion(HLINEAPP hLineApp, DWORD dwDeviceID, DWORD dwLow,
                                         DWORD dwHigh, DWORD* lpdwAPIVersion,
                                         LINEEXTENSIONID* lpExtensionID) = 0;
    virtual LONG lineGetDevCaps(HLINEAPP hLineApp, DWORD dwDeviceID, DWORD dwAPIVersion,
                                DWORD dwExtVersion, LINEDEVCAPS* lpLineDevCaps) = 0;
    virtual LONG lineGetAddressCaps(HLINEAPP hLineApp, DWORD dwDeviceID, DWORD dwAddressID,
                                    DWORD dwAPIVersion, DWORD dwExtVersion,
                                    LINEADDRESSCAPS* lpAddressCaps) = 0;
    virtual LONG lineOpen(HLINEAPP hLineApp, DWORD dwDeviceID, HLINE* lphLine,
                          DWORD dwAPIVersion, DWORD dwExtVersion, DWORD dwCallbackInstance,
                          DWORD dwPrivileges, DWORD dwMediaModes) = 0;
    virtual LONG lineClose(HLINE hLine) = 0;
    virtual LONG lineSetStatusMessages(HLINE hLine, DWORD dwLineStates,
                                       DWORD dwAddressStates) = 0;
    virtual LONG lineGetLineDevStatus(HLINE hLine, LINEDEVSTATUS* lpLineDevStatus) = 0;
    virtual LONG lineGetMessage(HLINEAPP hLineApp, LINEMESSAGE* lpMessage, DWORD dwTimeout) = 0;

    virtual LONG lineAnswer(HCALL hCall) = 0;
    virtual LONG lineDrop(HCALL hCall) = 0;
    virtual LONG lineHold(HCALL hCall) = 0;
    virtual LONG lineUnhold(HCALL hCall) = 0;
    virtual LONG lineDial(HCALL hCall, LPCSTR lpszDestAddress, DWORD dwCountryCode) = 0;
    virtual LONG lineMakeCall(HLINE hLine, HCALL* lphCall, LPCSTR lpszDestAddress,
                              DWORD dwCountryCode) = 0;
    virtual LONG lineBlindTransfer(HCALL hCall, LPCSTR lpszDestAddress, DWORD dwCountryCode) = 0;
    virtual LONG lineGenerateDigits(HCALL hCall, DWORD dwDigitMode, LPCSTR lpszDigits,
                                    DWORD dwDuration) = 0;
    virtual LONG lineSetupTransfer(HCALL hCall, HCALL* lphConsultCall) = 0;
    virtual LONG lineCompleteTransfer(HCALL hCall, HCALL hConsultCall, HCALL* lphConfCall,
                                      DWORD dwTransferMode) = 0;
    virtual LONG lineSetupConference(HCALL hCall, HLINE hLine, HCALL* lphConfCall,
                                     HCALL* lphConsultCall, DWORD dwNumParties) = 0;
    virtual LONG lineAddToConference(HCALL hConfCall, HCALL hConsultCall) = 0;
    virtual LONG lineSwapHold(HCALL hActiveCall, HCALL hHeldCall) = 0;
    virtual LONG lineDeallocateCall(HCALL hCall) = 0;
    virtual LONG lineGetCallInfo(HCALL hCall, LINECALLINFO* lpCallInfo) = 0;
};

// Makes Provider serve the line functions from now on; nullptr brings back the null provider.
// Calls in progress finish with the provider they started with. The installer keeps the provider:
// installing names it without owning it, and once its last owner lets it go the null provider
// answers again. End what uses a provider (the line driver) before letting it go.
void InstallProvider(std::shared_ptr<ITapiProvider> Provider);
std::shared_ptr<ITapiProvider> CurrentProvider();

// No line devices. Initialisation succeeds (with an event that is never signalled) and reports
// none; every device, line and call function fails as TAPI does for an unknown device or handle.
class TNullTapiProvider final : public ITapiProvider {
public:
    TNullTapiProvider();
    ~TNullTapiProvider() override;

    LONG lineInitializeExA(HLINEAPP* lphLineApp, LPCSTR, DWORD* lpdwNumDevs,
                           DWORD* lpdwAPIVersion, LINEINITIALIZEEXPARAMS* lpParams) override;
    LONG lineShutdown(HLINEAPP hLineApp) override;
    LONG lineNegotiateAPIVersion(HLINEAPP, DWORD, DWORD, DWORD, DWORD*,
                                 LINEEXTENSIONID*) override { return LINEERR_BADDEVICEID; }
    LONG lineGetDevCaps(HLINEAPP, DWORD, DWORD, DWORD, LINEDEVCAPS*) override
    {
        return LINEERR_BADDEVICEID;
    }
    LONG lineGetAddressCaps(HLINEAPP, DWORD, DWORD, DWORD, DWORD, LINEADDRESSCAPS*) override
    {
        return LINEERR_BADDEVICEID;
    }
    LONG lineOpen(HLINEAPP, DWORD, HLINE*, DWORD, DWORD, DWORD, DWORD, DWORD) override
    {
        return LINEERR_BADDEVICEID;
    }
    LONG lineClose(HLINE) override { return LINEERR_INVALLINEHANDLE; }
    LONG lineSetStatusMessages(HLINE, DWORD, DWORD) override { return LINEERR_INVALLINEHANDLE; }
    LONG lineGetLineDevStatus(HLINE, LINEDEVSTATUS*) override { return LINEERR_INVALLINEHANDLE; }
    LONG lineGetMessage(HLINEAPP hLineApp, LINEMESSAGE* lpMessage, DWORD dwTimeout) override;

    LONG lineAnswer(HCALL) override { return LINEERR_INVALCALLHANDLE; }
    LONG lineDrop(HCALL) override { return LINEERR_INVALCALLHANDLE; }
    LONG lineHold(HCALL) override { return LINEERR_INVALCALLHANDLE; }
    LONG lineUnhold(HCALL) override { return LINEERR_INVALCALLHANDLE; }
    LONG lineDial(HCALL, LPCSTR, DWORD) override { return LINEERR_INVALCALLHANDLE; }
    LONG lineMakeCall(HLINE, HCALL*, LPCSTR, DWORD) override { return LINEERR_INVALLINEHANDLE; }
    LONG lineBlindTransfer(HCALL, LPCSTR, DWORD) override { return LINEERR_INVALCALLHANDLE; }
    LONG lineGenerateDigits(HCALL, DWORD, LPCSTR, DWORD) override
    {
        return LINEERR_INVALCALLHANDLE;
    }
    LONG lineSetupTransfer(HCALL, HCALL*) override { return LINEERR_INVALCALLHANDLE; }
    LONG lineCompleteTransfer(HCALL, HCALL, HCALL*, DWORD) override
    {
        return LINEERR_INVALCALLHANDLE;
    }
    LONG lineSetupConference(HCALL, HLINE, HCALL*, HCALL*, DWORD) override
    {
        return LINEERR_INVALCALLHANDLE;
    }
    LONG lineAddToConference(HCALL, HCALL) override { return LINEERR_INVALCONFCALLHANDLE; }
    LONG lineSwapHold(HCALL, HCALL) override { return LINEERR_INVALCALLHANDLE; }
    LONG lineDeallocateCall(HCALL) override { return LINEERR_INVALCALLHANDLE; }
    LONG lineGetCallInfo(HCALL, LINECALLINFO*) override { return LINEERR_INVALCALLHANDLE; }

private:
    class TSilentEvent;
    std::unique_ptr<TSilentEvent> FEvent;
    HLINEAPP FNextApp = 1;
};

} // namespace tapi
