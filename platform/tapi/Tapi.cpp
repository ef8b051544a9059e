/*
 * Routes the program's telephony calls to whichever provider is installed, with a do-nothing
 * provider as the fallback. A line function takes a shared reference to the current provider and
 * forwards its arguments in one expression, so the provider lives until the call returns even if
 * its installer lets go meanwhile. The lock covers the slot and not the forwarded call, so a
 * thread blocked in lineGetMessage does not hold up the others. The provider is looked up afresh
 * for each call, so handles obtained before a change of provider reach the new one.
 */
#include "platform/tapi/Tapi.h"
#include "platform/tapi/TapiProvider.h"

#include <mutex>
#include <thread>

namespace tapi {

namespace {

std::mutex& ProviderLock()
{
    // Built on first use, so a call made while another file's static objects are being constructed
    // still finds a usable mutex.
    static std::mutex lock;
    return lock;
}

// The installed provider is its installer's: the slot only names it, so nothing of a provider
// (its threads, its connection) is left for the program's exit to destroy out of order.
std::weak_ptr<ITapiProvider>& InstalledProvider()
{
    // Touch this slot only with ProviderLock() held: a lock() in one thread and an assignment in
    // another on the same weak_ptr would be a data race.
    static std::weak_ptr<ITapiProvider> provider;
    return provider;
}

// The null provider is never destroyed: a line function called while the program ends still
// finds it.
const std::shared_ptr<ITapiProvider>& NullProvider()
{
    static const auto* provider = new std::shared_ptr<ITapiProvider>(std::make_shared<TNullTapiProvider>());
    return *provider;
}

std::shared_ptr<ITapiProvider> Provider()
{
    std::shared_ptr<ITapiProvider> p;
    {
        std::lock_guard<std::mutex> guard(ProviderLock());
        // lock() gives null both when nothing was installed and when the installed provider has
        // since been destroyed, so the fallback below needs no explicit uninstall.
        p = InstalledProvider().lock();
    }
    return p ? p : NullProvider();
}

} // namespace

// The caller has to keep its own shared_ptr. A provider passed as a temporary expires once the
// call is over, and the null provider answers again; passing nullptr empties the slot to the same
// effect.
void InstallProvider(std::shared_ptr<ITapiProvider> NewProvider)
{
    std::lock_guard<std::mutex> guard(ProviderLock());
    InstalledProvider() = NewProvider;
}

std::shared_ptr<ITapiProvider> CurrentProvider()
{
    return Provider();
}

DWORD WaitForSingleObject(HANDLE Event, DWORD Ms)
{
    if (!Event)
        return WAIT_FAILED;
    // A false from Wait does not tell elapsed time from a Wake(), so both come out as
    // WAIT_TIMEOUT.
    return Event->Wait(Ms) ? WAIT_OBJECT_0 : WAIT_TIMEOUT;
}

// ---------------------------------------------------------------------------------------------

class TNullTapiProvider::TSilentEvent final : public TTapiEvent {
public:
    bool Wait(DWORD Ms) override
    {
        // Sleeping the full time makes a loop that waits on this event behave as on a quiet line;
        // returning at once would make it spin.
        std::this_thread::sleep_for(std::chrono::milliseconds(Ms));
        return false;
    }
};

// Defined here because make_unique needs the complete TSilentEvent, whose body stands just above.
TNullTapiProvider::TNullTapiProvider() : FEvent(std::make_unique<TSilentEvent>()) {}
TNullTapiProvider::~TNullTapiProvider() = default;

LONG TNullTapiProvider::lineInitializeExA(HLINEAPP* lphLineApp, LPCSTR, DWORD* lpdwNumDevs,
                                          DWORD* lpdwAPIVersion,
                                          LINEINITIALIZEEXPARAMS* lpParams)
{
    // All three pointers are checked before anything is written, so a refused call leaves the
    // caller's variables and the handle counter unchanged. lpParams may be null.
    if (!lphLineApp || !lpdwNumDevs || !lpdwAPIVersion)
        return LINEERR_INVALPOINTER;
    *lphLineApp = FNextApp++;
    *lpdwNumDevs = 0;
    *lpdwAPIVersion = TAPI_CURRENT_VERSION;
    // Compared with ==, not tested as a bit: LINEINITIALIZEEXOPTION_USECOMPLETIONPORT is 3 and
    // contains the bit of USEEVENT (2). FEvent keeps ownership of the event handed out.
    if (lpParams && lpParams->dwOptions == LINEINITIALIZEEXOPTION_USEEVENT)
        lpParams->hEvent = FEvent.get();
    return 0;
}

LONG TNullTapiProvider::lineShutdown(HLINEAPP hLineApp)
{
    // No record is kept of issued handles, so any nonzero value is accepted, including one shut
    // down before.
    return hLineApp ? 0 : LINEERR_INVALAPPHANDLE;
}

LONG TNullTapiProvider::lineGetMessage(HLINEAPP, LINEMESSAGE*, DWORD dwTimeout)
{
    // The same answer TAPI gives when no message arrives in time. The message structure is left
    // unwritten, so it must not be read after a nonzero result; a timeout of 0 returns at once.
    if (dwTimeout)
        std::this_thread::sleep_for(std::chrono::milliseconds(dwTimeout));
    return LINEERR_OPERATIONFAILED;
}

// ---------------------------------------------------------------------------------------------
// The line functions go to the provider in force.

LONG lineInitializeExA(HLINEAPP* lphLineApp, void*, void*, LPCSTR lpszFriendlyAppName,
                       DWORD* lpdwNumDevs, DWORD* lpdwAPIVersion,
                       LINEINITIALIZEEXPARAMS* lpLineInitializeExParams)
{
    // The instance handle and the callback are dropped: messages are fetched with lineGetMessage,
    // so a callback passed here is not called.
    return Provider()->lineInitializeExA(lphLineApp, lpszFriendlyAppName, lpdwNumDevs,
                                         lpdwAPIVersion, lpLineInitializeExParams);
}

LONG lineShutdown(HLINEAPP hLineApp) { return Provider()->lineShutdown(hLineApp); }

LONG lineNegotiateAPIVersion(HLINEAPP hLineApp, DWORD dwDeviceID, DWORD dwAPILowVersion,
                             DWORD dwAPIHighVersion, DWORD* lpdwAPIVersion,
                             LINEEXTENSIONID* lpExtensionID)
{
    return Provider()->lineNegotiateAPIVersion(hLineApp, dwDeviceID, dwAPILowVersion,
                                               dwAPIHighVersion, lpdwAPIVersion, lpExtensionID);
}

LONG lineGetDevCaps(HLINEAPP hLineApp, DWORD dwDeviceID, DWORD dwAPIVersion, DWORD dwExtVersion,
                    LINEDEVCAPS* lpLineDevCaps)
{
    return Provider()->lineGetDevCaps(hLineApp, dwDeviceID, dwAPIVersion, dwExtVersion,
                                      lpLineDevCaps);
}

LONG lineGetAddressCaps(HLINEAPP hLineApp, DWORD dwDeviceID, DWORD dwAddressID,
                        DWORD dwAPIVersion, DWORD dwExtVersion, LINEADDRESSCAPS* lpAddressCaps)
{
    return Provider()->lineGetAddressCaps(hLineApp, dwDeviceID, dwAddressID, dwAPIVersion,
                                          dwExtVersion, lpAddressCaps);
}

LONG lineOpen(HLINEAPP hLineApp, DWORD dwDeviceID, HLINE* lphLine, DWORD dwAPIVersion,
              DWORD dwExtVersion, DWORD dwCallbackInstance, DWORD dwPrivileges,
              DWORD dwMediaModes, const LINECALLPARAMS*)
{
    // The call parameters stop here, as they do in lineMakeCall, lineSetupTransfer and
    // lineSetupConference; passing a structure has no effect.
    return Provider()->lineOpen(hLineApp, dwDeviceID, lphLine, dwAPIVersion, dwExtVersion,
                                dwCallbackInstance, dwPrivileges, dwMediaModes);
}

LONG lineClose(HLINE hLine) { return Provider()->lineClose(hLine); }

LONG lineSetStatusMessages(HLINE hLine, DWORD dwLineStates, DWORD dwAddressStates)
{
    return Provider()->lineSetStatusMessages(hLine, dwLineStates, dwAddressStates);
}

LONG lineGetLineDevStatus(HLINE hLine, LINEDEVSTATUS* lpLineDevStatus)
{
    return Provider()->lineGetLineDevStatus(hLine, lpLineDevStatus);
}

LONG lineGetMessage(HLINEAPP hLineApp, LINEMESSAGE* lpMessage, DWORD dwTimeout)
{
    return Provider()->lineGetMessage(hLineApp, lpMessage, dwTimeout);
}

// The user-user text and its size are taken to keep TAPI's signature and go no further; lineDrop
// does the same.
LONG lineAnswer(HCALL hCall, LPCSTR, DWORD) { return Provider()->lineAnswer(hCall); }
LONG lineDrop(HCALL hCall, LPCSTR, DWORD) { return Provider()->lineDrop(hCall); }
LONG lineHold(HCALL hCall) { return Provider()->lineHold(hCall); }
LONG lineUnhold(HCALL hCall) { return Provider()->lineUnhold(hCall); }

LONG lineDial(HCALL hCall, LPCSTR lpszDestAddress, DWORD dwCountryCode)
{
    return Provider()->lineDial(hCall, lpszDestAddress, dwCountryCode);
}

LONG lineMakeCall(HLINE hLine, HCALL* lphCall, LPCSTR lpszDestAddress, DWORD dwCountryCode,
                  const LINECALLPARAMS*)
{
    return Provider()->lineMakeCall(hLine, lphCall, lpszDestAddress, dwCountryCode);
}

LONG lineBlindTransfer(HCALL hCall, LPCSTR lpszDestAddress, DWORD dwCountryCode)
{
    return Provider()->lineBlindTransfer(hCall, lpszDestAddress, dwCountryCode);
}

LONG lineGenerateDigits(HCALL hCall, DWORD dwDigitMode, LPCSTR lpszDigits, DWORD dwDuration)
{
    return Provider()->lineGenerateDigits(hCall, dwDigitMode, lpszDigits, dwDuration);
}

LONG lineSetupTransfer(HCALL hCall, HCALL* lphConsultCall, const LINECALLPARAMS*)
{
    return Provider()->lineSetupTransfer(hCall, lphConsultCall);
}

LONG lineCompleteTransfer(HCALL hCall, HCALL hConsultCall, HCALL* lphConfCall,
                          DWORD dwTransferMode)
{
    return Provider()->lineCompleteTransfer(hCall, hConsultCall, lphConfCall, dwTransferMode);
}

LONG lineSetupConference(HCALL hCall, HLINE hLine, HCALL* lphConfCall, HCALL* lphConsultCall,
                         DWORD dwNumParties, const LINECALLPARAMS*)
{
    return Provider()->lineSetupConference(hCall, hLine, lphConfCall, lphConsultCall,
                                           dwNumParties);
}

LONG lineAddToConference(HCALL hConfCall, HCALL hConsultCall)
{
    return Provider()->lineAddToConference(hConfCall, hConsultCall);
}

LONG lineSwapHold(HCALL hActiveCall, HCALL hHeldCall)
{
    return Provider()->lineSwapHold(hActiveCall, hHeldCall);
}

LONG lineDeallocateCall(HCALL hCall) { return Provider()->lineDeallocateCall(hCall); }

LONG lineGetCallInfo(HCALL hCall, LINECALLINFO* lpCallInfo)
{
    return Provider()->lineGetCallInfo(hCall, lpCallInfo);
}

} // namespace tapi
