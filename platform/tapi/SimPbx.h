#pragma once
// A simulated PBX behind the line functions, for tests and demonstrations.
//
//  - Devices: provider information, switch information, line name, addresses (address 0 is the
//    extension), in-service state, and the errors chosen functions give for the device.
//  - Policies per function name ("lineAnswer", "lineOpen", ...): normal, an immediate error, an
//    asynchronous success or error (LINE_REPLY), or no reply at all; for the call requests also
//    per call and for a number of uses ("the drop of the inquiry call fails once").
//  - Requests fail with LINEERR_INVALCALLSTATE when a call is in a state the profile does not
//    allow for them; lineDeallocateCall only takes an idle call.
//  - Conferences: the parties a conference request conferenced are linked to the conference
//    call; dropping it takes them to IDLE. A new digit generation on a call cancels the running
//    one (LINE_GENERATE CANCEL), as TAPI does.
//  - Profiles (PbxProfile.h): the call states a real switch reports after each request.
//  - Scripted events: an offering call with or without caller id, a call started at the
//    telephone set, the far end answers, is busy or hangs up, the line goes out of service,
//    device-specific notices, any raw line message.
//  - A log of every request the program made, and an injectable clock: messages become due
//    "delayMs" after what caused them, on that clock.
//
// Line messages go to the line open on the call's device (none while no line is open); device
// state messages only for the states the program asked for with lineSetStatusMessages.
// Thread-safe: the program's driver thread and the test thread use it at once.

#include "platform/tapi/PbxProfile.h"
#include "platform/tapi/TapiProvider.h"

#include "QxCommon/QxClockU.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace tapi {

struct TSimDevice {
    QString ProviderInfo = QStringLiteral("Simulated PBX Service Provider");
    QString SwitchInfo = QStringLiteral("Simulated switch");
    QString LineName = QStringLiteral("Line 1000");
    QStringList Addresses{QStringLiteral("1000")};
    QStringList Terminals;
    bool InService = true;
    // The device comes into service this long after lineOpen (provider clock): before,
    // lineGetLineDevStatus shows it neither CONNECTED nor INSERVICE.
    int InServiceAfterOpenMs = 0;
    // The errors the device's functions give (0: none).
    LONG NegotiateError = 0;
    LONG DevCapsError = 0;
    LONG AddressCapsError = 0;
    LONG OpenError = 0;
    LONG DevStatusError = 0;
};

enum class TSimPolicyKind {
    Normal,         // what the profile says
    ImmediateError, // the function returns Error at once
    AsyncSuccess,   // accepted, LINE_REPLY success, and no call states
    AsyncError,     // accepted, LINE_REPLY with Error
    NoReply,        // accepted, never answered
};

struct TSimPolicy {
    TSimPolicyKind Kind = TSimPolicyKind::Normal;
    LONG Error = 0;
    // An asynchronous success or error: its LINE_REPLY comes this long after the request, on the
    // provider's clock.
    int DelayMs = 0;
};

// One request the program made: the function, its arguments as text, its result.
struct TSimRequest {
    QString Function;
    QStringList Args;
    LONG Result = 0;
    std::int64_t AtMs = 0; // on the provider's clock
    std::int64_t AtUs = 0; // real time (steady clock, microseconds), for latency measurements
};

enum class TCallerIdDelivery {
    Notice,   // in the call information, announced by LINE_CALLINFO (CALLERID)
    InfoOnly, // in the call information from the start, never announced
    Later,    // only once DeliverCallerId is called
};

struct TSimOffer {
    QString CallerId; // empty: the caller's number is not known
    QString CallerName;
    TCallerIdDelivery Delivery = TCallerIdDelivery::Notice;
    int NoticeDelayMs = 0;
    DWORD Device = 0;
};

class TSimPbxProvider final : public ITapiProvider {
public:
    explicit TSimPbxProvider(const IQxClock& Clock = TQxSystemClock::Instance());
    ~TSimPbxProvider() override;

    // ---- configuration
    void SetDevices(const std::vector<TSimDevice>& Devices);
    DWORD AddDevice(const TSimDevice& Device);
    TSimDevice Device(DWORD Index) const;
    void SetDevice(DWORD Index, const TSimDevice& Device);
    // The result lineInitializeExA gives (0: succeeds).
    void SetInitializeError(LONG Error);
    // The API version lineInitializeExA reports (TAPI_CURRENT_VERSION unless set).
    void SetReportedApiVersion(DWORD Version);
    void SetPolicy(const QString& Function, TSimPolicy Policy);
    // A policy of a call request that applies only to requests on Call (0: any call), and only
    // Times times (0: every time). Such policies are looked at before the function's own, in the
    // order they were added; one whose uses are spent is gone.
    void AddPolicy(const QString& Function, TSimPolicy Policy, HCALL Call, int Times = 0);
    void ClearPolicies();
    void SetProfile(const TPbxProfile& Profile);
    // False when no profile has that name.
    bool SetProfile(const QString& Name);

    // ---- scripted events
    // A new incoming call on the device (profile sequence "offering"); its handle.
    HCALL OfferCall(const TSimOffer& Offer = TSimOffer());
    // The user lifts the handset of the device's telephone set (profile sequence "startedAtSet",
    // dial tone) and, with Digits, dials them (DIALING): a call of the line the program did not
    // ask for; its handle. What follows is scripted with SetCallState and the far-end events.
    // FirstState, when given, is the call's first state instead (a call the switch sets up on its
    // own, reported first in RINGBACK, say); Digits are then ignored.
    HCALL StartCallAtSet(const QString& Digits = QString(), DWORD Device = 0, DWORD FirstState = 0);
    // A call another application owns on the device (the user dialled from it): DIALTONE, then
    // DIALING; the program sees it only through a line opened with MONITOR (with the profile's
    // ownership rule; without it, as StartCallAtSet). Its handle.
    HCALL CallOfOtherApp(DWORD Device = 0);
    // The caller's number arrives for a call (with a LINE_CALLINFO when Notice).
    void DeliverCallerId(HCALL Call, const QString& CallerId, bool Notice = true, int DelayMs = 0);
    void FarEndAnswers(HCALL Call);
    void FarEndBusy(HCALL Call);
    void FarEndHangsUp(HCALL Call);
    // Any call state, as the switch would report it.
    void SetCallState(HCALL Call, DWORD State, DWORD Mode = 0, int DelayMs = 0);
    // Several states reported at once: all are queued before the application reads the first.
    void SetCallStates(HCALL Call, std::initializer_list<DWORD> States);
    // LINE_LINEDEVSTATE OUTOFSERVICE, and the device is out of service from then on; back in
    // service with INSERVICE.
    void LineOutOfService(DWORD Device = 0);
    void LineBackInService(DWORD Device = 0);
    // LINE_LINEDEVSTATE with any state word.
    void LineDevState(DWORD State, DWORD Device = 0);
    void DevSpecific(DWORD Param1, DWORD Param2, DWORD Param3, DWORD Device = 0);
    // A raw message for the line open on the device (hDevice and dwCallbackInstance as given;
    // dwCallbackInstance 0 takes the line's).
    void Inject(const LINEMESSAGE& Msg, DWORD Device = 0, int DelayMs = 0);

    // ---- observation
    std::vector<TSimRequest> Requests() const;
    // Called with each request as it is logged (under the provider's lock: it must not call back).
    void SetOnRequest(std::function<void(const TSimRequest&)> OnRequest);
    QStringList RequestNames() const;
    int CountRequests(const QString& Function) const;
    void ClearRequests();
    // Waits (real time) until Count requests of the function have been made.
    bool WaitForRequests(const QString& Function, int Count = 1, int TimeoutMs = 60000) const;
    // The call's state as the switch last reported it; 0 for an unknown handle.
    DWORD CallState(HCALL Call) const;
    // The conference call the call is a party of (0: none).
    HCALL ConferenceOf(HCALL Call) const;
    // The far ends that a transfer, or the agent leaving a conference, joined: one entry per join,
    // the far ends' numbers joined by "+".
    QStringList JoinedFarEnds() const;
    // Digit generations ended by a new one (LINE_GENERATE CANCEL).
    int CancelledGenerations() const;
    QList<HCALL> Calls() const;
    // The handle of the call created last (0: none).
    HCALL LastCall() const;
    bool IsLineOpen(DWORD Device = 0) const;
    bool IsInitialized() const;
    // Messages queued and not yet taken (due or not).
    int QueuedMessages() const;
    // Waits (real time) until the program has taken every due message.
    bool WaitUntilDrained(int TimeoutMs = 60000) const;

    // ---- ITapiProvider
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
    class TEvent;
    struct TCall {
        DWORD Device = 0;
        DWORD State = 0;
        DWORD Origin = LINECALLORIGIN_OUTBOUND;
        DWORD CallId = 0;
        QString CallerId;
        QString CallerName;
        bool CallerIdKnown = false;
        QString CalledId;
        HCALL Conference = 0;     // the conference call it is a party of
        HCALL Consults = 0;       // the call a consultation serves (held call or conference call)
        HCALL Joins = 0;          // a blind transfer's leg: the transferred call, which ends with it
        bool Connected = false;   // it has been CONNECTED
        std::uint64_t Generating = 0; // the queued end of its running digit generation (Seq)
        DWORD MediaMode = LINEMEDIAMODE_INTERACTIVEVOICE;
        HLINE Owner = 0;          // with the ownership rule: the program's line that owns it (0: none)
    };
    struct TLine {
        HLINEAPP App = 0;
        DWORD Device = 0;
        DWORD CallbackInstance = 0;
        DWORD LineStates = 0;
        DWORD MediaModes = 0;
        DWORD Privileges = 0;
        std::int64_t OpenedAtMs = 0;
    };
    struct TQueued {
        LINEMESSAGE Msg{};
        HLINE Line = 0;
        std::int64_t DueMs = 0;
        std::uint64_t Seq = 0;
        // Handle locations the request's caller gave, written when its reply is taken.
        HCALL* Out1 = nullptr;
        HCALL Value1 = 0;
        HCALL* Out2 = nullptr;
        HCALL Value2 = 0;
    };
    // The calls a request concerns, by role, and the locations of new handles.
    struct TRoles {
        HCALL Call = 0;
        HCALL Consult = 0;
        HCALL Conference = 0;
    };
    struct TPolicyRule {
        QString Function;
        HCALL Call = 0;
        int Left = 0; // uses left; 0: no limit
        TSimPolicy Policy;
    };

    // All with FLock held.
    LONG Logged(const QString& Function, const QStringList& Args, LONG Result);
    TSimPolicy PolicyOf(const QString& Function) const;
    // The policy of a call request on the calls, a use of a counted one spent.
    TSimPolicy TakePolicy(const QString& Function, const TRoles& Roles);
    // LINEERR_INVALCALLSTATE when a call of the request is in a state the profile's rule for the
    // function does not allow; 0 otherwise.
    LONG CallStateError(const QString& Function, const TRoles& Roles) const;
    // Ends the call's running digit generation with LINE_GENERATE CANCEL (none running: nothing).
    void CancelGeneration(HCALL Call);
    // What a device's function checks first, in this order: an immediate error set for
    // Function, the app's handle, the device number. The error found, if any.
    std::optional<LONG> DeviceRequestError(const QString& Function, HLINEAPP App, DWORD Device) const;
    HLINE LineOfDevice(DWORD Device) const;
    // The line a call's messages go to: the line open on its device, or with the ownership rule
    // its owner, else a line of its device opened with MONITOR (0: none).
    HLINE LineOfCall(const TCall& Call) const;
    // With the ownership rule: the line of the device opened with OWNER whose media modes cover
    // MediaMode (0: none).
    HLINE OwnerFor(DWORD Device, DWORD MediaMode) const;
    // Consultation calls still at dial tone when their time-out is due get BUSY.
    void EndDialToneTimeouts();
    HCALL NewCall(DWORD Device, DWORD Origin);
    void Queue(HLINE Line, DWORD MessageId, DWORD HDevice, DWORD P1, DWORD P2, DWORD P3,
               int DelayMs, HCALL* Out1 = nullptr, HCALL Value1 = 0, HCALL* Out2 = nullptr,
               HCALL Value2 = 0);
    void QueueCallState(HCALL Call, DWORD State, DWORD Mode, int DelayMs);
    // The number at the far end of a call (the number called, or the caller's).
    QString FarEnd(const TCall& Call) const;
    void RunSequence(const QString& Key, const TRoles& Roles, int RequestId, HCALL ReplyHandle,
                     HCALL* Out1, HCALL Value1, HCALL* Out2, HCALL Value2);
    // The common path of the asynchronous functions once the arguments are checked.
    LONG Async(const QString& Function, const QStringList& Args, const QString& SequenceKey,
               TRoles Roles, DWORD NewCallDevice, bool NewCall, bool NewConsult,
               bool NewConference, HCALL* OutCall, HCALL* OutConsult, HCALL* OutConference);
    LONG CallRequest(const QString& Function, HCALL Call, const QStringList& Extra = {});
    bool ValidCall(HCALL Call) const;
    bool HasDueMessage() const;

    const IQxClock& FClock;
    mutable std::mutex FLock;
    mutable std::condition_variable FChanged;
    std::vector<TSimDevice> FDevices;
    std::map<QString, TSimPolicy> FPolicies;
    std::vector<TPolicyRule> FPolicyRules;
    int FGenerateDelayMs = 0; // the running lineGenerateDigits' digit time
    int FCancelledGenerations = 0;
    QStringList FJoined;
    TPbxProfile FProfile;
    LONG FInitializeError = 0;
    DWORD FReportedVersion = TAPI_CURRENT_VERSION;
    std::map<HLINEAPP, std::unique_ptr<TEvent>> FApps;
    std::vector<std::unique_ptr<TEvent>> FRetiredEvents; // kept: a waiter may still hold one
    std::map<HLINE, TLine> FLines;
    std::map<HCALL, TCall> FCalls;
    std::deque<TQueued> FQueue;
    std::vector<std::pair<HCALL, std::int64_t>> FDialToneTimeouts; // consultation call, due (ms)
    std::vector<TSimRequest> FRequests;
    std::function<void(const TSimRequest&)> FOnRequest;
    HLINEAPP FNextApp = 0x100;
    HLINE FNextLine = 0x200;
    HCALL FNextCall = 0x10001;
    HCALL FLastCall = 0;
    LONG FNextRequest = 1;
    std::uint64_t FNextSeq = 1;
    DWORD FNextCallId = 5001;
};

} // namespace tapi
