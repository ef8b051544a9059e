#pragma once
// The base of the line-level call controller, the state machine that coordinates the agent's
// calls (one variant per PBX type derives from it and brings its states and thread body).
//
// The base holds what every variant shares: the controller's part of the start-up exchange with
// the telephony server (init request, socket, connect, register, unregister), the bookkeeping of
// the operation in progress from which every failure report is completed, and the forwarding of
// events and failures to the server through the telephony port.
//
// Threads: everything runs on the controller's thread, except the start-up requests (InitRequest,
// OpenSocketConnection, CloseSocketConnection, ConnectTelephony), which start-up calls on its own
// thread before the controller's thread is started.

#include "agent/telephony/QxFsmU.h"
#include "agent/telephony/TelephonyMsgU.h"
#include "agent/telephony/TelephonyServerMsgU.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>

// An operation in progress.
class TActiveOperation : public TObject {
public:
    // Contact ids (the second only of a two-call operation), the destination address of an
    // inquiry, and the operation's class name.
    explicit TActiveOperation(const telephony::TTelephonyOpMsg& Msg);

    QString ClassName() const override { return QStringLiteral("TActiveOperation"); }

    int ContactId1() const { return FContactId1; }
    void SetContactId1(int Value) { FContactId1 = Value; }
    int ContactId2() const { return FContactId2; }
    void SetContactId2(int Value) { FContactId2 = Value; }
    QString DestAddress() const { return FDestAddress; }
    void SetDestAddress(const QString& Value) { FDestAddress = Value; }
    QString Operation() const { return FOperation; }
    void SetOperation(const QString& Value) { FOperation = Value; }

private:
    int FContactId1 = 0;
    int FContactId2 = 0;
    QString FDestAddress;
    QString FOperation;
};

// What the controller needs of the logged-in agent user for its init request; the agent user
// installs itself (none: empty texts).
class ITelephonyAgentUser {
public:
    virtual QString ProductName() const = 0;
    virtual QString VersionNumber() const = 0;
    virtual QString Company() const = 0;

protected:
    ~ITelephonyAgentUser() = default;
};

void SetTelephonyAgentUser(const ITelephonyAgentUser* AgentUser);
const ITelephonyAgentUser* TelephonyAgentUser();

// Telephony's stop, installed by telephony start-up; the controller calls it on its own thread
// when the module unregisters itself, so the routine must not free the controller there. Without
// one, the controller only ends its own loop.
using TStopTelephonyRoutine = std::function<void()>;
void SetStopTelephonyRoutine(TStopTelephonyRoutine Routine);

class TFSMCallController : public TQxFsm {
public:
    // The client name of the module's init request.
    static constexpr const char* ClientName = "telephonyModule";
    // Reply time-out of opening the socket.
    static constexpr int OpenSocketTimeOut = 120000;
    // The controller's queue time-out.
    static constexpr int QueueTimeOut = 2000;
    // The pause that a "," in DTMF digits stands for.
    static constexpr int DtmfPauseMs = 500;
    // How long an initiated transfer may take.
    static constexpr int TransferTimeOutMs = 5000;

    // Created suspended. Becomes the program's controller; creates and starts the telephony port
    // when there is none (with this controller as owner), or takes the existing one over.
    explicit TFSMCallController(const IQxClock& Clock = TQxSystemClock::Instance());
    // Ends the port too when TerminatePortOnDestroy is set.
    ~TFSMCallController() override;

    QString ClassName() const override { return QStringLiteral("TFSMCallController"); }

    bool TerminatePortOnDestroy() const { return FTerminatePortOnDestroy; }
    void SetTerminatePortOnDestroy(bool Value) { FTerminatePortOnDestroy = Value; }

    // --- Start-up exchange (start-up's thread) ---------------------------------------------

    // The module's "initRequest": the reply's result ("none" without a valid reply); the reply's
    // end points are appended to NewConnectionEndPointList.
    QString InitRequest(const QString& WorkPlaceId, QStringList& NewConnectionEndPointList);
    // "ok", or "error" with the socket error in ConnectionErrCode; "none" and -1 without a reply.
    QString OpenSocketConnection(const QString& PortAddress, int PortNumber, int& ConnectionErrCode);
    // The reply's result, "none" without one.
    QString CloseSocketConnection();
    // "connectTelephony": the reply's result and error id (ErrId), and the server's public key
    // kept for the registration; "none" and -1 without a valid reply.
    QString ConnectTelephony(const QString& DN, const QString& ProviderInfo,
                             const QString& TelephonyResult, int& ErrId);

    // --- Registration (controller's thread) --------------------------------------------------

    // A fresh session key for the port, sent RSA-wrapped with "registerTelephony" (DnStatus ok
    // when ErrorCode is 0). The key itself is never written anywhere.
    void RegisterTelephony(int ErrorCode);
    // RSA encryption with the server's public key.
    QByteArray Encrypt(const QByteArray& Bytes) const;
    // "unregister" to the server through the port, which then closes and ends.
    void UnregisterTelephonyModule();

    // --- Routing -----------------------------------------------------------------------------

    // Hands Msg to the call with the contact id. False when there is no such call (nor a call
    // list): Msg then stays with the caller.
    bool SendMsgToCall(std::unique_ptr<TQxMessage>& Msg, int ContactId);
    // Events and failures to the server (see the algorithm in the unit).
    void SendMsgToTelePort(std::unique_ptr<TQxMessage> Msg);

    // --- Failures ----------------------------------------------------------------------------

    // A failure of the operation in progress (which it ends).
    std::unique_ptr<telephony::TOperationFailedMsg> CreateOpFailedMsg(int ErrorCode,
                                                                      telephony::TReason Reason);
    // Completes a call's failure from the operation in progress.
    void UpdateOpFailedMsg(telephony::TOperationFailedMsg& Msg);
    // Sends the digits run by run (each "," a pause of DtmfPauseMs).
    void HandleDTMFMessage(std::unique_ptr<telephony::MSendDtmf> Msg);
    // Answers with failure 11003 notSupported.
    void HandleUnknownOperationMsg(std::unique_ptr<telephony::MUnknownOperation> Msg);
    virtual void HandleDevSpecificMsg(const telephony::MDevSpecific& Msg);

    // --- The operation in progress -----------------------------------------------------------

    // Whether the active (server) operation is exactly of the class (descendants do not match).
    bool ActiveOperationIs(const QString& OperationClassName) const;
    bool ActiveServerOperationIs(const QString& OperationClassName) const;
    template <class T>
    bool ActiveOperationIs() const
    {
        return ActiveOperationIs(T::StaticClassName());
    }
    template <class T>
    bool ActiveServerOperationIs() const
    {
        return ActiveServerOperationIs(T::StaticClassName());
    }
    // MInitiatePark, MInitiatePlaceInQueue or MInitiateAssoc.
    bool ActiveOperationIsInitiateSpecial() const;
    // MRetrievePark, MRetrievePlaceInQueue or MRetrieveAssoc.
    bool ActiveOperationIsRetrieveSpecial() const;
    // Records an operation of origin gui (active operation) or server (active server
    // operation); origin telephony changes nothing.
    void SetActiveOperation(const telephony::TTelephonyOpMsg& Msg);
    // An operation handed to the controller, recorded as the active one for as long as it is
    // handled (SetActiveOperation). When the handling refuses an operation of origin gui (a
    // failure is built from it), the operations in progress before it are put back as they were:
    // a refused request never takes the place of the one the switch is still answering.
    class TOperationScope {
    public:
        TOperationScope(TFSMCallController& Controller, const telephony::TTelephonyOpMsg& Msg);
        ~TOperationScope();
        TOperationScope(const TOperationScope&) = delete;
        TOperationScope& operator=(const TOperationScope&) = delete;

    private:
        TFSMCallController& FController;
    };
    // Ends the active operation when Event answers it; MCallDropped also ends a server's
    // MDropCall.
    void ClearActiveOperation(const telephony::TTelephonyEventMsg& Event);
    // The event to send: a generic retrieve or special-inquiry answer becomes the one the active
    // operation asks for.
    std::unique_ptr<telephony::TTelephonyEventMsg> MapSpecialEventMsg(
        std::unique_ptr<telephony::TTelephonyEventMsg> Event);

    TActiveOperation* ActiveOperation() const { return FActiveOperation.get(); }
    TActiveOperation* ActiveServerOperation() const { return FActiveServerOperation.get(); }

    // False for 0, 42 (a placeholder inquiry call) and 56 (a new conference call).
    static bool IsValidBriskoContactId(int ContactId);

    // Arms the transfer deadline: now + TransferTimeOutMs on the controller's clock.
    void SetTransferTimeoutTime();
    // The deadline in ms on Clock(); 0 when none is armed.
    std::int64_t TransferTimeoutTime() const { return FTransferTimeoutTime; }

    QString PublicKey() const { return FPublicKey; }

protected:
    // The current call state text of a contact id for a failure report ("none" for 0, or when
    // there is no call list).
    static QString CallStateOf(int ContactId);
    // Sleeps Ms on the controller's clock.
    void Pause(int Ms);
    // Telephony's stop after the module unregistered itself: the installed routine, or without
    // one the end of this controller's loop.
    void StopTelephony();

    std::int64_t FTransferTimeoutTime = 0;

private:
    void BeginOperation(const telephony::TTelephonyOpMsg& Msg);
    void EndOperation();

    std::unique_ptr<TActiveOperation> FActiveOperation;
    std::unique_ptr<TActiveOperation> FActiveServerOperation;
    // The operation in hand (TOperationScope): the one recorded for it, whether a failure was
    // built from it, and the operations in progress before it.
    bool FInOperation = false;
    const TActiveOperation* FOperationInHand = nullptr;
    bool FOperationRefused = false;
    std::unique_ptr<TActiveOperation> FOperationBefore;
    std::unique_ptr<TActiveOperation> FServerOperationBefore;
    bool FTerminatePortOnDestroy = true;
    QString FPublicKey;
};

// The program's call controller (nullptr when there is none): set by the constructor, cleared
// by telephony stop, a failed start and the controller's end.
TFSMCallController* FSMCallController();
void SetFSMCallController(TFSMCallController* Controller);
