#pragma once
// The TAPI line driver: the only code that talks to TAPI. One thread, one instance while
// client-based telephony runs.
//
// Start-up (on the caller's thread, before Start): Initialize finds the line device of the
// connection's TAPI driver pattern and probes that its line is in service; OpenTapiLine (or
// OpenTapiLineWithDN, for the PBX types that open the line by the agent's extension) opens it.
// Then the thread serves, one of each per cycle: a TAPI line message (waiting up to 10 ms on
// TAPI's event), a request from its queue (waiting up to 10 ms), and the call-info timer.
//
// Requests (TAPIMsgU's MLine* classes) name calls by contact id; the driver finds their TAPI
// handles in the call list, calls one tapi32 function and keeps the asynchronous request until
// its LINE_REPLY. Events go to the calls through the call list by TAPI handle; failures go back
// to the call as MLineReplyError; line loss and device-specific notices go to the call
// controller.
//
// Other threads reach the driver only through PostToTAPIDriver. The driver clears that route
// when it ends, so a post after its end is a logged no-op.

#include "agent/telephony/QxTAPIOperationsListU.h"
#include "agent/telephony/TAPIMsgU.h"

#include "QxCommon/QxClockU.h"
#include "QxCommon/QxMessagingU.h"

#include "platform/tapi/Tapi.h"

#include <QString>

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>

namespace tapi {
class ITapiProvider;
}

namespace telephony {

// Error numbers of MLineReplyError.
inline constexpr int TapiErrNoCallHandle = 11001;
inline constexpr int TapiErrGeneral = 11002;
inline constexpr int TapiErrResourceUnavailable = 11010;
inline constexpr int TapiErrAllocated = 11011;
// Results of start-up.
inline constexpr int TapiStartInitFailed = 11005;
inline constexpr int TapiStartNoDevice = 11006;
inline constexpr int TapiStartLineFailed = 11007;

// LINEERR_ALLOCATED 11011, LINEERR_RESOURCEUNAVAIL 11010, any other code 11002.
int TapiErrorToErrorNum(std::int32_t Code);
// A mode equal to one LINEDISCONNECTMODE_ flag gives that flag's value; any other unknown.
TDisconnectMode ToDisconnectMode(tapi::DWORD Mode);

class TTAPIDriver : public TQxThread {
public:
    // TimerClock: what the 700 ms wait for a new call's caller number runs on.
    explicit TTAPIDriver(const IQxClock& TimerClock = TQxSystemClock::Instance());
    // Stops the thread, then (after the shut-down pause) closes the line and shuts TAPI down.
    ~TTAPIDriver() override;

    QString ClassName() const override { return QStringLiteral("TTAPIDriver"); }
    // Queues the request and wakes the loop's wait for TAPI.
    void Post(std::unique_ptr<TQxMessage> Msg) override;

    // Initialises TAPI and selects the first line device whose provider information matches the
    // regular expression SoughtProvider: 0 ("ok"), 11007 (matched, line not usable), 11006 (no
    // device, or an invalid pattern), 11005 (TAPI failed); TelephonyResult "startupFailed" for
    // the failures.
    int Initialize(const QString& SoughtProvider, int StartupDelay, QString& DN,
                   QString& ProviderInfo, QString& TelephonyResult);
    bool IsCurrentLineDeviceInService(int StartupDelay);
    // 0, or 11007 when the line did not open.
    int OpenTapiLine(tapi::DWORD Priviliges, tapi::DWORD MediaMode);
    // Selects the device anew by provider and extension; -1 when none fits.
    int OpenTapiLineWithDN(const QString& SoughtProvider, const QString& SoughtDN,
                           tapi::DWORD Priviliges, tapi::DWORD MediaMode);
    QString SelectedTAPIDeviceDN() const { return FSelectedTAPIDeviceDN; }

    // The pause before the line is closed at the end (3000 ms).
    void SetShutdownDelayMs(int Value) { FShutdownDelayMs = Value; }
    // Passes of the thread's loop so far (any thread). Each pass looks at TAPI, the queue and the
    // timer once: two more passes after a clock move mean the thread has seen it.
    std::uint64_t Rounds() const { return FRounds.load(std::memory_order_acquire); }

    // State, for start-up and tests (read before Start or after the thread ended).
    int SelectedTAPIDevice() const { return FSelectedTAPIDevice; }
    tapi::HLINE Line() const { return FLine; }
    tapi::HLINEAPP LineApp() const { return FLineApp; }
    tapi::DWORD Version() const { return FVersion; }
    tapi::DWORD NumOfDevices() const { return FNumOfDevices; }

protected:
    void Execute() override;

private:
    // Start-up
    int LineInitialize();
    void NegotiateApiVersion(tapi::DWORD Device);
    struct TBuffer;
    int GetDevCaps(tapi::DWORD Device, TBuffer& Caps);
    // Negotiates the version for Device and reads its capabilities; false (logged under Fn) when
    // they cannot be read, and the search goes on with the next device.
    bool ReadDevice(const QString& Fn, tapi::DWORD Device, TBuffer& Caps);
    int GetAddressCaps(tapi::DWORD Device, tapi::DWORD Address, TBuffer& Caps);
    int GetLineDevStatus(TBuffer& Status);
    void SetStatusMessages();
    void CloseLine();
    void ShutdownLineApp();

    // The loop
    void GetAndHandleTAPIMessage();
    void HandleOperationRequestMsg(const TQxMessage& Msg);
    void CheckCallInfoTimer();

    // Requests
    void AnswerCall(const TTAPIOpMsg& Msg);
    void DropCall(const TTAPIOpMsg& Msg);
    void HoldCall(const TTAPIOpMsg& Msg);
    void UnHoldCall(const TTAPIOpMsg& Msg);
    void Dial(const MLineDial& Msg);
    void MakeCall(const MLineMakeCall& Msg);
    void BlindTransfer(const MLineBlindTransfer& Msg);
    void GenerateDigits(const MLineGenerateDigits& Msg);
    void SetUpTransfer(const MLineSetUpTransfer& Msg);
    void CompleteTransfer(const MLineCompleteTransfer& Msg);
    void SetUpConference(const MLineSetUpConference& Msg);
    void AddToConference(const MLineAddToConference& Msg);
    void SwapHold(const MLineSwapHold& Msg);
    void DeallocateCall(const MLineDeallocateCall& Msg);
    void DropCallByCallHandle(int ContactId, tapi::HCALL Call);
    // The pattern of the asynchronous requests: look up the handles of LookUps (11001 to the
    // primary call when one has none), call TAPI, keep the request or report its failure.
    struct TRequest;
    void AsyncRequest(const TRequest& Request);
    // The same for a request that makes a new call: TAPI writes its handle into *Location when
    // the request completes, so Location is kept until the request's reply.
    void AsyncRequestForNewCall(const TRequest& Request, std::unique_ptr<tapi::HCALL> Location);
    void SendReplyError(int ContactId, int ErrorCode, const QString& Operation);

    // TAPI messages
    void HandleLineCallStateMessage(const tapi::LINEMESSAGE& Msg);
    void HandleLineCallInfo(const tapi::LINEMESSAGE& Msg);
    void HandleLineReplyMessage(const tapi::LINEMESSAGE& Msg);
    void HandleLineGenerateMessage(const tapi::LINEMESSAGE& Msg);
    void HandleLineDevStateMessage(const tapi::LINEMESSAGE& Msg);
    void HandleLineDevSpecificMessage(const tapi::LINEMESSAGE& Msg);
    void OfferIncomingCall();
    int GetCallInfo(tapi::HCALL Call, TBuffer& Info);
    QString GetCallerNumber(tapi::HCALL Call);

    // The start-up and shut-down pauses, on the timer clock.
    void PauseOnTimerClock(int Ms) const;
    void StartCallInfoTimer(std::int64_t Due);
    void KillCallInfoTimer();

    const IQxClock& FTimerClock;
    // The provider TAPI was initialised with, kept while the driver lives: its event and its line
    // outlive whatever its installer does meanwhile, until the line is closed and TAPI shut down.
    std::shared_ptr<tapi::ITapiProvider> FProvider;
    tapi::HLINEAPP FLineApp = 0;
    tapi::HANDLE FTapiEventHandle = nullptr;
    // The same event for posting threads (set once TAPI is initialised).
    std::atomic<tapi::TTapiEvent*> FWakeEvent{nullptr};
    tapi::DWORD FNumOfDevices = 0;
    tapi::DWORD FVersion = 0;
    int FSelectedTAPIDevice = -1;
    QString FSelectedTAPIDeviceDN;
    tapi::HLINE FLine = 0;
    std::unique_ptr<TQxTAPIOperationsList> FTAPIOperationsList;
    // The call-info timer: identifier (0: none) and when it fires on the timer clock.
    unsigned FCallInfoTimer = 0;
    unsigned FNextTimerId = 1;
    std::int64_t FCallInfoDue = 0;
    std::atomic<std::uint64_t> FRounds{0};
    tapi::HCALL FIncomingCall = 0;
    // Where TAPI writes the handles of a set-up conference.
    tapi::HCALL FTAPICallIdConferenceSetUpConf = 0;
    tapi::HCALL FTAPICallIdInquirySetUpConf = 0;
    // Where TAPI writes the new call handle of lineMakeCall, lineSetupTransfer and
    // lineCompleteTransfer, kept by request identifier until the request's LINE_REPLY.
    std::map<int, std::unique_ptr<tapi::HCALL>> FHandleLocations;
    int FShutdownDelayMs = 3000;
};

// The running driver (nullptr when there is none); for start-up and stop.
TTAPIDriver* GlobalTAPIDriver();
// Hands a request to the driver; false (Msg freed, a Debug entry written) when there is none.
bool PostToTAPIDriver(std::unique_ptr<TQxMessage> Msg);
// Tests of the machines: requests go to Receiver instead of the driver (nullptr: back to the
// driver).
void SetTAPIDriverStandIn(IQxMsgHandler* Receiver);

} // namespace telephony
