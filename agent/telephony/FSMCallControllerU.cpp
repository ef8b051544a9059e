/*
 * Carries what the call controllers share: the link to the TelePort, the start-up and closing
 * exchanges with it, the routing of messages and the record of the operation in progress.
 * ConnectTelephony must precede RegisterTelephony, which encrypts the session key with the public
 * key it stored. What goes out passes SendMsgToTelePort, where events are mapped, end the
 * operation they answer and have their contact ids checked. Operations of the agent and of the
 * server have separate slots, and failures are filled in from the agent's. The pointers shared by
 * the module are atomic, and the stop routine has its own lock.
 */
#include "agent/telephony/FSMCallControllerU.h"

#include "agent/telephony/QxCallListU.h"
#include "agent/telephony/TelePortU.h"
#include "agent/telephony/TelephonyEndpointsU.h"

#include "agent/link/Des3EncryptU.h"
#include "agent/link/EngineMessagesU.h"

#include "QxCommon/CodePagesU.h"
#include "QxCommon/LogU.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

// Inside the namespace, the operation names are the telephony module's (the agent core has
// requests of the same names).
namespace telephony {
namespace {

// The dynamic_cast makes descendants of the event match too, and a plain function template lets
// the rule table store its address.
template <class T>
bool Is(const TTelephonyEventMsg& Event)
{
    return dynamic_cast<const T*>(&Event) != nullptr;
}

using TEventTest = bool (*)(const TTelephonyEventMsg&);

// An operation is matched by its exact class name, and one passing test among Events is enough.
struct TClearRule {
    QString Operation;
    std::vector<TEventTest> Events; // the event or a descendant of it
};

// Which events answer which operation in progress.
const std::vector<TClearRule>& ClearRules()
{
    // One rule for each operation. An operation added without a rule is not cleared by any event:
    // it stays active until a failure ends it or another operation takes its slot.
    static const std::vector<TClearRule> rules = {
        {MAcceptIncCall::StaticClassName(), {&Is<MCallConnected>}},
        {MAlternateCalls::StaticClassName(), {&Is<MCallsAlternated>}},
        {MDirectTransferCall::StaticClassName(), {&Is<MCallDropped>}},
        {MDropCall::StaticClassName(), {&Is<MCallDropped>}},
        {MInitiateInquiry::StaticClassName(), {&Is<MBusyDetected>, &Is<MRingbackDetected>, &Is<MSpecialInfoDetected>}},
        {MInitiateAssoc::StaticClassName(), {&Is<MAssocInitiated>}},
        {MInitiatePark::StaticClassName(), {&Is<MParkInitiated>}},
        {MInitiatePlaceInQueue::StaticClassName(), {&Is<MPlaceInQueueInitiated>}},
        {MMakeCall::StaticClassName(), {&Is<MOffHook>}},
        {MMakeConference::StaticClassName(), {&Is<MConferenceCompleted>}},
        {MMakeConferenceAssoc::StaticClassName(), {&Is<MConferenceAssocCompleted>}},
        {MMuteCall::StaticClassName(), {&Is<MCallMuted>}},
        {MParkContact::StaticClassName(), {&Is<MContactParked>}},
        {MPlaceInQueue::StaticClassName(), {&Is<MPlacedInQueue>}},
        {MRetrieveCall::StaticClassName(), {&Is<MCallRetrieved>}},
        {MRetrieveCallAssoc::StaticClassName(), {&Is<MCallAssocRetrieved>}},
        {MRetrieveAssoc::StaticClassName(), {&Is<MAssocRetrieved>}},
        {MRetrievePark::StaticClassName(), {&Is<MParkRetrieved>}},
        {MRetrievePlaceInQueue::StaticClassName(), {&Is<MPlaceInQueueRetrieved>}},
        {MSendDtmf::StaticClassName(), {&Is<MDtmfSent>}},
        {MTransferCall::StaticClassName(), {&Is<MCallTransferred>}},
        {MTransferCallAssoc::StaticClassName(), {&Is<MCallAssocTransferred>}},
        {MUnMuteCall::StaticClassName(), {&Is<MCallUnMuted>}},
    };
    return rules;
}

bool Clears(const QString& Operation, const TTelephonyEventMsg& Event)
{
    for (const TClearRule& rule : ClearRules()) {
        // The search stops at the first rule with this name, so a second rule for the same
        // operation would have no effect. MInitiateInquiry shows a rule with several answers:
        // busy, ringback or special information each clear it.
        if (rule.Operation != Operation)
            continue;
        for (TEventTest test : rule.Events)
            if (test(Event))
                return true;
        return false;
    }
    return false;
}

// The operations whose failure means the call has gone when its state (one of the two for the
// two-call ones) is idle or none.
bool FirstCallGone(const QString& Operation)
{
    static const QStringList operations = {
        MAcceptIncCall::StaticClassName(),   MDropCall::StaticClassName(),
        MMuteCall::StaticClassName(),        MUnMuteCall::StaticClassName(),
        MDirectTransferCall::StaticClassName(), MInitiateInquiry::StaticClassName(),
        MInitiateAssoc::StaticClassName(),   MInitiatePark::StaticClassName(),
        MInitiatePlaceInQueue::StaticClassName(), MSendDtmf::StaticClassName(),
        MParkContact::StaticClassName(),     MPlaceInQueue::StaticClassName(),
        MRetrieveCall::StaticClassName(),    MRetrieveCallAssoc::StaticClassName(),
    };
    return operations.contains(Operation);
}

bool EitherCallGone(const QString& Operation)
{
    static const QStringList operations = {
        MMakeConference::StaticClassName(),
        MMakeConferenceAssoc::StaticClassName(),
        MTransferCall::StaticClassName(),
        MTransferCallAssoc::StaticClassName(),
    };
    return operations.contains(Operation);
}

bool IdleOrNone(const QString& State)
{
    // CallStateOf gives "none" for id 0 and when there is no call list, so those cases count as a
    // call that has gone.
    return State == QLatin1StringView("idle") || State == QLatin1StringView("none");
}

// Neither pointer is owned here. They are atomic because the controller's thread and other threads
// may use them at the same time, but that does not keep the objects alive: whoever sets one must
// see to its lifetime.
std::atomic<TFSMCallController*> GController{nullptr};
std::atomic<const ITelephonyAgentUser*> GAgentUser{nullptr};

// Guards the routine below, since a std::function cannot be replaced by one thread while another
// copies it.
std::mutex GStopLock;
TStopTelephonyRoutine& StopRoutine()
{
    static TStopTelephonyRoutine routine;
    return routine;
}

} // namespace
} // namespace telephony

using namespace telephony;

// ---------------------------------------------------------------------------------------------
// Module-wide

void SetTelephonyAgentUser(const ITelephonyAgentUser* AgentUser)
{
    // Only the address is kept, so the object must live until another one or null is set.
    GAgentUser.store(AgentUser);
}

const ITelephonyAgentUser* TelephonyAgentUser()
{
    return GAgentUser.load();
}

void SetStopTelephonyRoutine(TStopTelephonyRoutine Routine)
{
    std::lock_guard lock(GStopLock);
    StopRoutine() = std::move(Routine);
}

TFSMCallController* FSMCallController()
{
    return GController.load();
}

void SetFSMCallController(TFSMCallController* Controller)
{
    GController.store(Controller);
}

// ---------------------------------------------------------------------------------------------
// TActiveOperation

TActiveOperation::TActiveOperation(const TTelephonyOpMsg& Msg)
    : FContactId1(Msg.ContactId()), FOperation(Msg.ClassName())
{
    // Ids and class name are copied, so the record stays valid after the message has been passed
    // on. The second id and the address keep their defaults for messages of other kinds.
    if (const auto* two = dynamic_cast<const TTelephonyTwoCallsOpMsg*>(&Msg))
        FContactId2 = two->ContactIdSecondCall();
    if (const auto* inquiry = dynamic_cast<const telephony::MInitiateInquiry*>(&Msg))
        FDestAddress = inquiry->DestAddress();
}

// ---------------------------------------------------------------------------------------------
// TFSMCallController

TFSMCallController::TFSMCallController(const IQxClock& Clock) : TQxFsm(Clock)
{
    // The controller is published before the port is linked or started, so that a message the port
    // posts at once can find it.
    SetFSMCallController(this);
    SetCallControllerEndpoint(this);
    MsgHandler()->SetTimeOut(QueueTimeOut);
    FTransferTimeoutTime = 0;
    // A port left running by an earlier controller is taken over with a change of owner; one is
    // made and started only when there is none.
    if (TTelePort* port = TelePort()) {
        port->SetOwner(this);
    } else {
        auto created = std::make_unique<TTelePort>(this, Clock);
        // SetTelePort takes the ownership, so a plain pointer is kept for the start. Starting
        // comes last, when the port can already be found through TelePort().
        TTelePort* started = created.get();
        SetTelePort(std::move(created));
        started->Start();
    }
}

TFSMCallController::~TFSMCallController()
{
    // Unhooked first, so that no new messages are routed here while the thread is being stopped.
    SetCallControllerEndpoint(nullptr);
    // Nothing of this object may run any more (deleting it has stopped the thread already).
    Shutdown();
    // The thread uses both records, so they may be let go only after Shutdown.
    FActiveOperation.reset();
    FActiveServerOperation.reset();
    if (FTerminatePortOnDestroy && TelePort()) {
        // Taking the port out first means that TelePort() no longer hands it out while it is being
        // ended and destroyed.
        auto port = TakeTelePort();
        port->Terminate();
        port.reset();
    } else if (TTelePort* port = TelePort()) {
        // The port outlives this controller: it must not post to it any more (the next
        // controller takes it over).
        if (port->Owner() == this)
            port->SetOwner(nullptr);
    }
    Log(TLogType::Debug, ClassName(), QStringLiteral("Destroy"), QStringLiteral("FSMCallController Terminated"));
    // The pointer is cleared only if it still names this controller; a successor that has already
    // put itself there stays. The exchange writes to its first argument when it fails, hence the
    // local copy.
    TFSMCallController* self = this;
    GController.compare_exchange_strong(self, nullptr);
}

// --- Start-up exchange -----------------------------------------------------------------------

QString TFSMCallController::InitRequest(const QString& WorkPlaceId, QStringList& NewConnectionEndPointList)
{
    // The agent user is optional: without one the request goes out with empty product, version and
    // company.
    const ITelephonyAgentUser* user = TelephonyAgentUser();
    auto request = std::make_unique<MInitRequest>(WorkPlaceId, QString::fromLatin1(ClientName),
                                                  user ? user->ProductName() : QString(),
                                                  user ? user->VersionNumber() : QString(),
                                                  user ? user->Company() : QString());
    // The reply stays null when there is no port; the request is then disposed of through
    // FreeUnsent, and the code below treats this like a wrong reply. The other synchronous
    // requests here follow the same pattern.
    std::unique_ptr<TQxMessage> reply;
    if (TTelePort* port = TelePort())
        reply = SendSync(std::move(request), port);
    else
        TSyncMsg::FreeUnsent(std::move(request));
    if (const auto* init = dynamic_cast<const MInitReply*>(reply.get())) {
        // The end points are appended, so entries the caller already had in the list stay in front
        // of them.
        NewConnectionEndPointList << init->ConnectionEndPointList();
        return init->ResultCode();
    }
    Log(TLogType::Error, ClassName(), QStringLiteral("InitRequest"), QStringLiteral("Got invalid or no reply message"));
    return QStringLiteral("none");
}

QString TFSMCallController::OpenSocketConnection(const QString& PortAddress, int PortNumber,
                                                 int& ConnectionErrCode)
{
    auto request = std::make_unique<TOpenSocketMsg>(PortAddress, PortNumber);
    // The time-out must be in place before SendSync, which does the waiting.
    request->ReplyBox().SetTimeOut(OpenSocketTimeOut);
    std::unique_ptr<TQxMessage> reply;
    if (TTelePort* port = TelePort())
        reply = SendSync(std::move(request), port);
    else
        TSyncMsg::FreeUnsent(std::move(request));
    if (const auto* open = dynamic_cast<const TOpenSocketReply*>(reply.get())) {
        // The port's code is passed on with any valid reply, whatever the result text says; -1 is
        // set further down when no valid reply came.
        ConnectionErrCode = open->ErrorCode;
        Log(TLogType::Debug, ClassName(), QStringLiteral("OpenSocketConnection"), QStringLiteral("Got reply"),
            {open->Result});
        return open->Result;
    }
    Log(TLogType::Error, ClassName(), QStringLiteral("OpenSocketConnection"),
        QStringLiteral("Open socket connection failed"));
    ConnectionErrCode = -1;
    return QStringLiteral("none");
}

QString TFSMCallController::CloseSocketConnection()
{
    auto request = std::make_unique<TCloseSocketMsg>();
    std::unique_ptr<TQxMessage> reply;
    if (TTelePort* port = TelePort())
        reply = SendSync(std::move(request), port);
    else
        TSyncMsg::FreeUnsent(std::move(request));
    // The caller gets just the result text, or "none" without a valid reply; the error code goes
    // only to the log.
    if (const auto* close = dynamic_cast<const TCloseSocketReply*>(reply.get())) {
        Log(TLogType::Error, ClassName(), QStringLiteral("CloseSocketConnection"),
            QStringLiteral("Close socket connection result"), {close->Result, QString::number(close->ErrorCode)});
        return close->Result;
    }
    Log(TLogType::Error, ClassName(), QStringLiteral("CloseSocketConnection"),
        QStringLiteral("Close socket connection failed"));
    return QStringLiteral("none");
}

namespace {

bool UsablePublicKey(const QString& Key)
{
    // The constructor is the test: it throws for a key it does not accept, and the object itself
    // is not needed.
    try {
        TRSACrypto check(Key);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

} // namespace

QString TFSMCallController::ConnectTelephony(const QString& DN, const QString& ProviderInfo,
                                             const QString& TelephonyResult, int& ErrId)
{
    // ErrId works both ways: its value on entry is sent with the request, and it comes back as the
    // reply's error, or as -1 when the reply or the key is refused.
    auto request = std::make_unique<MConnectTelephony>(DN, ErrId, ProviderInfo, TelephonyResult);
    std::unique_ptr<TQxMessage> reply;
    if (TTelePort* port = TelePort())
        reply = SendSync(std::move(request), port);
    else
        TSyncMsg::FreeUnsent(std::move(request));
    if (const auto* connect = dynamic_cast<const MConnectTelephonyReply*>(reply.get())) {
        ErrId = connect->ErrorId();
        // Stored before the test and cleared again on refusal, so a refused key does not stay
        // behind for Encrypt.
        FPublicKey = connect->PublicKey();
        if (!FPublicKey.isEmpty() && !UsablePublicKey(FPublicKey)) {
            // A key we cannot or will not use would fail the registration later, and a huge one
            // would hold this thread for seconds: the connect fails here, saying why.
            Log(TLogType::Error, ClassName(), QStringLiteral("ConnectTelephony"),
                QStringLiteral("Server public key refused"), {QString::number(FPublicKey.size()) + QStringLiteral(" characters")});
            FPublicKey.clear();
            ErrId = -1;
            return QStringLiteral("none");
        }
        return connect->ResultCode();
    }
    Log(TLogType::Error, ClassName(), QStringLiteral("ConnectTelephony"), QStringLiteral("Got invalid reply message"));
    ErrId = -1;
    return QStringLiteral("none");
}

// --- Registration ----------------------------------------------------------------------------

void TFSMCallController::RegisterTelephony(int ErrorCode)
{
    // The new session key goes two ways: plain to the port, and encrypted with the server's public
    // key in the registration message. The port must have it before that message is sent.
    QByteArray key;
    GenerateSessionKey(key);
    TTelePort* port = TelePort();
    if (port)
        port->SetEncryptionKey(key);
    const QString wrapped = AnsiToString(Encrypt(key));
    // The plain bytes are wiped only now because both SetEncryptionKey and Encrypt need them; from
    // here on just the encrypted text is used.
    WipeKey(key);
    // Any code other than 0 still sends a registration, with the status dnNotAcceptedByTelephony,
    // so the refusal is reported too.
    auto msg = std::make_unique<MRegisterTelephony>(
        this, ErrorCode == 0 ? TDnStatus::ok : TDnStatus::dnNotAcceptedByTelephony, wrapped);
    if (port)
        Send(std::move(msg), port);
}

QByteArray TFSMCallController::Encrypt(const QByteArray& Bytes) const
{
    // The key is parsed anew on each call from what ConnectTelephony stored, and a key that cannot
    // be used makes the constructor throw.
    return TRSACrypto(FPublicKey).Encrypt(Bytes);
}

void TFSMCallController::UnregisterTelephonyModule()
{
    Log(TLogType::Debug, ClassName(), QStringLiteral("UnregisterTelephony"),
        QStringLiteral("Sending synchronous MUnregisterAndTerminate to TelePort"));
    // The exchange is synchronous so that the port has answered, or the wait has ended, before a
    // caller goes on to StopTelephony. The outcome is only logged, so stopping goes ahead after a
    // failure as well.
    auto request = std::make_unique<MUnregisterAndTerminate>();
    std::unique_ptr<TQxMessage> reply;
    if (TTelePort* port = TelePort())
        reply = SendSync(std::move(request), port);
    else
        TSyncMsg::FreeUnsent(std::move(request));
    Log(TLogType::Debug, ClassName(), QStringLiteral("UnregisterTelephony"),
        dynamic_cast<const MUnregisterAndTerminateReply*>(reply.get())
            ? QStringLiteral("Unregister telephony succeeded")
            : QStringLiteral("Unregister telephony failed"));
}

// --- Routing ---------------------------------------------------------------------------------

bool TFSMCallController::SendMsgToCall(std::unique_ptr<TQxMessage>& Msg, int ContactId)
{
    // No list (before start-up, after stop or a failed line open): no call has the id.
    const std::shared_ptr<TQxCallList> list = GlobalCallList();
    // Holding the shared pointer keeps the list alive during the send even if telephony stops
    // meanwhile. On false the caller decides what becomes of Msg.
    return list && list->SendToContactId(Msg, ContactId);
}

void TFSMCallController::SendMsgToTelePort(std::unique_ptr<TQxMessage> Msg)
{
    if (!Msg)
        return;
    const QString function = QStringLiteral("SendMsgToTelePort");

    // This message is not passed on: it stands for the whole closing sequence, first the
    // synchronous unregistering and then the stop, which would otherwise end the controller before
    // the port was told.
    if (dynamic_cast<MUnregisterTelephony*>(Msg.get())) {
        Msg.reset();
        UnregisterTelephonyModule();
        StopTelephony();
        return;
    }
    // A failure without an operation answers no request. This also stops repeated failures, since
    // CreateOpFailedMsg empties the slot the first time.
    if (auto* failure = dynamic_cast<TOperationFailedMsg*>(Msg.get()); failure && failure->ActiveOperation().isEmpty()) {
        Log(TLogType::Error, ClassName(), function,
            QStringLiteral("TOperationFailedMsg contains no active operation - Message is not sent"),
            {failure->ToString()});
        return;
    }
    if (dynamic_cast<TTelephonyEventMsg*>(Msg.get())) {
        // The message moves to a pointer of the event type because mapping may replace the object
        // with another one.
        std::unique_ptr<TTelephonyEventMsg> event(static_cast<TTelephonyEventMsg*>(Msg.release()));
        // Mapping must come before clearing. With MRetrievePark active, MCallRetrieved turns into
        // MParkRetrieved, the event that operation's rule waits for; cleared the other way round,
        // the operation would stay active.
        event = MapSpecialEventMsg(std::move(event));
        ClearActiveOperation(*event);
        // An event with two calls needs both ids valid. One bad id stops telephony for the whole
        // line, and the event itself is not sent.
        bool valid = IsValidBriskoContactId(event->ContactId());
        if (const auto* two = dynamic_cast<const TTelephonyTwoCallsEventMsg*>(event.get()))
            valid = valid && IsValidBriskoContactId(two->ContactIdSecondCall());
        if (!valid) {
            Log(TLogType::Error, ClassName(), function,
                QStringLiteral("Message contains invalid ContactId - Unregistering telephony"), {event->ToString()});
            event.reset();
            UnregisterTelephonyModule();
            StopTelephony();
            return;
        }
        Msg = std::move(event);
    }

    // Null for messages outside the telephony family, which are logged by class name alone. The
    // entry is written before Send, which takes the message.
    const auto* base = dynamic_cast<const TTelephonyBaseMsg*>(Msg.get());
    Log(TLogType::Debug, ClassName(), function,
        QStringLiteral("Sending message ") + Msg->ClassName() + QStringLiteral(" to TelePort"),
        {base ? base->ToString() : Msg->ClassName()});
    // With no port the message is simply freed on return.
    if (TTelePort* port = TelePort())
        Send(std::move(Msg), port);
}

void TFSMCallController::StopTelephony()
{
    TStopTelephonyRoutine routine;
    {
        // The routine is copied under the lock and run after it is released, so a routine that
        // itself sets the stop routine or stops telephony again does not block on the lock.
        std::lock_guard lock(GStopLock);
        routine = StopRoutine();
    }
    // With no routine set, the controller ends only itself.
    if (routine)
        routine();
    else
        Terminate();
}

// --- Failures --------------------------------------------------------------------------------

QString TFSMCallController::CallStateOf(int ContactId)
{
    // Id 0 means that there is no such contact, as for the second call of a one-call operation, so
    // the list is not asked.
    if (ContactId == 0)
        return QStringLiteral("none");
    const std::shared_ptr<TQxCallList> list = GlobalCallList();
    return list ? list->GetCurrentCallState(ContactId) : QStringLiteral("none");
}

std::unique_ptr<TOperationFailedMsg> TFSMCallController::CreateOpFailedMsg(int ErrorCode, TReason Reason)
{
    // Building the failure ends the operations of both sides, whether or not the message is sent
    // afterwards.
    FActiveServerOperation.reset();
    int id1 = 0;
    int id2 = 0;
    QString operation;
    if (FActiveOperation) {
        // Comparing addresses shows that the slot still holds the operation now being handled, so
        // this failure refuses it. If MDropCall is refused while MMakeCall was active, the failure
        // names MDropCall and EndOperation puts MMakeCall back.
        if (FInOperation && FActiveOperation.get() == FOperationInHand)
            FOperationRefused = true;
        id1 = FActiveOperation->ContactId1();
        id2 = FActiveOperation->ContactId2();
        operation = FActiveOperation->Operation();
        FActiveOperation.reset();
    }
    // The call states are read now, so the failure shows the calls as they are when it is
    // reported.
    auto msg = std::make_unique<TOperationFailedMsg>(this, ErrorCode, id1, id2, QString(), CallStateOf(id1),
                                                     CallStateOf(id2), Reason);
    msg->SetActiveOperation(operation);
    return msg;
}

void TFSMCallController::UpdateOpFailedMsg(TOperationFailedMsg& Msg)
{
    if (ActiveOperationIs<telephony::MDropCall>() && ActiveServerOperationIs<telephony::MDropCall>()) {
        // The agent and the server both asked for the drop: the failure is not reported.
        Msg.SetActiveOperationForUnknownOperation(QString());
        FActiveServerOperation.reset();
        return;
    }
    QString operation;
    int id1 = 0;
    int id2 = 0;
    if (FActiveOperation) {
        operation = FActiveOperation->Operation();
        id1 = FActiveOperation->ContactId1();
        id2 = FActiveOperation->ContactId2();
    }
    const QString state1 = CallStateOf(id1);
    const QString state2 = CallStateOf(id2);
    Msg.SetActiveOperation(operation);
    // An id of 0 is not written, so a contact id the call itself put into the failure is kept.
    if (id1 != 0)
        Msg.SetContactId1(id1);
    if (id2 != 0)
        Msg.SetContactId2(id2);
    Msg.SetState1(state1);
    Msg.SetState2(state2);
    // The reason is replaced when the call turns out to have gone. With a live first call and an
    // idle second one, a failed MTransferCall becomes noCall, while a failed MDropCall keeps its
    // reason because only its first call counts.
    if ((FirstCallGone(operation) && IdleOrNone(state1))
        || (EitherCallGone(operation) && (IdleOrNone(state1) || IdleOrNone(state2))))
        Msg.SetReason(TReason::noCall);
    // No refusal is flagged here, unlike in CreateOpFailedMsg: the failure answers the operation
    // itself, so EndOperation brings nothing earlier back.
    FActiveOperation.reset();
}

void TFSMCallController::HandleDTMFMessage(std::unique_ptr<telephony::MSendDtmf> Msg)
{
    if (!Msg)
        return;
    const QString digits = Msg->Digits();
    const int contactId = Msg->ContactId();
    const TOrigin origin = Msg->Origin();
    // Each run goes to the call as a message of its own with the original contact and origin. If
    // the call is missing, at most one failure gets out, as the first one uses up the active
    // operation.
    auto sendRun = [&](const QString& Run) {
        // Empty runs are skipped, so a comma at either end or a doubled one only adds a pause.
        if (Run.isEmpty())
            return;
        std::unique_ptr<TQxMessage> run = std::make_unique<telephony::MSendDtmf>(this, contactId, Run, origin);
        if (!SendMsgToCall(run, contactId)) {
            SendMsgToTelePort(CreateOpFailedMsg(11001, TReason::noCall));
            run.reset();
        }
    };
    QString run;
    // A comma is a pause and is not sent as a digit: "12,,3" sends 12, waits twice DtmfPauseMs and
    // sends 3. The wait blocks this thread, so other messages stay in the queue meanwhile.
    for (QChar c : digits) {
        if (c == QLatin1Char(',')) {
            sendRun(run);
            run.clear();
            Pause(DtmfPauseMs);
        } else {
            run += c;
        }
    }
    // Sends what follows the last comma, or the whole string when it has none.
    sendRun(run);
}

void TFSMCallController::HandleUnknownOperationMsg(std::unique_ptr<MUnknownOperation> Msg)
{
    if (!Msg)
        return;
    // Built directly and not through CreateOpFailedMsg, so the operation in progress is left
    // alone. It names the requested operation, without which SendMsgToTelePort would drop it.
    auto failure = std::make_unique<TOperationFailedMsg>(this, 11003, 0, 0, QString(), QString(), QString(),
                                                         TReason::notSupported);
    failure->SetActiveOperationForUnknownOperation(Msg->RequestedOperation());
    SendMsgToTelePort(std::move(failure));
}

void TFSMCallController::HandleDevSpecificMsg(const MDevSpecific&)
{
    Log(TLogType::Debug, ClassName(), QStringLiteral("HandleDevSpecificMsg"), QStringLiteral("Got DevSpecificMsg"));
}

// --- The operation in progress ---------------------------------------------------------------

bool TFSMCallController::ActiveOperationIs(const QString& OperationClassName) const
{
    // The exact class name is compared, so an operation derived from the one asked for does not
    // count.
    return FActiveOperation && FActiveOperation->Operation() == OperationClassName;
}

bool TFSMCallController::ActiveServerOperationIs(const QString& OperationClassName) const
{
    return FActiveServerOperation && FActiveServerOperation->Operation() == OperationClassName;
}

bool TFSMCallController::ActiveOperationIsInitiateSpecial() const
{
    // These are the three operations for which MapSpecialEventMsg turns MSpecialInquiryInitiated
    // into an event of their own.
    return ActiveOperationIs<MInitiatePark>() || ActiveOperationIs<MInitiatePlaceInQueue>()
           || ActiveOperationIs<MInitiateAssoc>();
}

bool TFSMCallController::ActiveOperationIsRetrieveSpecial() const
{
    // MRetrieveCallAssoc does not count here, although MapSpecialEventMsg gives it its own event
    // too.
    return ActiveOperationIs<MRetrievePark>() || ActiveOperationIs<MRetrievePlaceInQueue>()
           || ActiveOperationIs<MRetrieveAssoc>();
}

void TFSMCallController::SetActiveOperation(const TTelephonyOpMsg& Msg)
{
    // The origin picks the slot, and a new operation overwrites what the slot held. Any other
    // origin leaves both slots as they were.
    switch (Msg.Origin()) {
    case TOrigin::server:
        FActiveServerOperation = std::make_unique<TActiveOperation>(Msg);
        Log(TLogType::Debug, ClassName(), QStringLiteral("SetActiveOperation"),
            QStringLiteral("ActiveServerOperation is set to: ") + Msg.ClassName());
        break;
    case TOrigin::gui:
        FActiveOperation = std::make_unique<TActiveOperation>(Msg);
        Log(TLogType::Debug, ClassName(), QStringLiteral("SetActiveOperation"),
            QStringLiteral("ActiveOperation is set to: ") + Msg.ClassName());
        break;
    default:
        break;
    }
}

namespace {

std::unique_ptr<TActiveOperation> CopyOf(const std::unique_ptr<TActiveOperation>& Operation)
{
    // A real copy is needed because the original stays active in its slot until the new operation
    // overwrites it.
    return Operation ? std::make_unique<TActiveOperation>(*Operation) : nullptr;
}

} // namespace

TFSMCallController::TOperationScope::TOperationScope(TFSMCallController& Controller, const TTelephonyOpMsg& Msg)
    : FController(Controller)
{
    // Tying the pair to a scope makes EndOperation run on every way out of the handling,
    // exceptions included.
    FController.BeginOperation(Msg);
}

TFSMCallController::TOperationScope::~TOperationScope()
{
    FController.EndOperation();
}

void TFSMCallController::BeginOperation(const TTelephonyOpMsg& Msg)
{
    // Only an operation from the agent can be taken back; one from the server is recorded without
    // saving what was there before.
    FInOperation = Msg.Origin() == TOrigin::gui;
    FOperationRefused = false;
    if (FInOperation) {
        // Saved before SetActiveOperation overwrites the slot. The server's operation is saved
        // too, because a refusal through CreateOpFailedMsg clears both.
        FOperationBefore = CopyOf(FActiveOperation);
        FServerOperationBefore = CopyOf(FActiveServerOperation);
    }
    SetActiveOperation(Msg);
    // Kept only to be compared with the slot's address, not to be read through: the record may be
    // deleted while the operation is still being handled.
    FOperationInHand = FInOperation ? FActiveOperation.get() : nullptr;
}

void TFSMCallController::EndOperation()
{
    // A refused operation must not wipe out the one still waiting for its answer from the switch,
    // so both slots go back to what BeginOperation saved.
    if (FInOperation && FOperationRefused) {
        FActiveOperation = std::move(FOperationBefore);
        FActiveServerOperation = std::move(FServerOperationBefore);
        Log(TLogType::Debug, ClassName(), QStringLiteral("SetActiveOperation"),
            QStringLiteral("Operation refused - ActiveOperation is set back to: ")
                + (FActiveOperation ? FActiveOperation->Operation() : QStringLiteral("none")));
    }
    // Reset after every operation, so that a failure caused by a later event is not taken for a
    // refusal.
    FInOperation = false;
    FOperationRefused = false;
    FOperationInHand = nullptr;
    FOperationBefore.reset();
    FServerOperationBefore.reset();
}

void TFSMCallController::ClearActiveOperation(const TTelephonyEventMsg& Event)
{
    const QString function = QStringLiteral("ClearActiveOperation");
    if (FActiveOperation) {
        const QString operation = FActiveOperation->Operation();
        if (Clears(operation, Event)) {
            Log(TLogType::Debug, ClassName(), function,
                QStringLiteral("ActiveOperation ") + operation + QStringLiteral(" is cleared by ") + Event.ClassName());
            FActiveOperation.reset();
        } else {
            Log(TLogType::Debug, ClassName(), function,
                QStringLiteral("ActiveOperation \r\n") + operation + QStringLiteral("\r\n")
                    + QStringLiteral(" is NOT cleared by ") + Event.ClassName());
        }
    }
    // The server's slot has this single event rule. It is tested apart from the agent's because
    // one MCallDropped can end the drops of both sides.
    if (ActiveServerOperationIs<telephony::MDropCall>() && Is<MCallDropped>(Event)) {
        Log(TLogType::Debug, ClassName(), function,
            QStringLiteral("ActiveServerOperation ") + FActiveServerOperation->Operation()
                + QStringLiteral(" is cleared by ") + Event.ClassName());
        FActiveServerOperation.reset();
    }
}

std::unique_ptr<TTelephonyEventMsg> TFSMCallController::MapSpecialEventMsg(std::unique_ptr<TTelephonyEventMsg> Event)
{
    if (!Event)
        return Event;
    // Several operations end in the same MCallRetrieved, and the active operation tells which one
    // is meant. The replacement takes over both contact ids, and the original is freed on return.
    if (const auto* retrieved = dynamic_cast<const MCallRetrieved*>(Event.get())) {
        const int first = retrieved->ContactIdFirst();
        const int inquiry = retrieved->ContactIdInquiry();
        if (ActiveOperationIs<MRetrieveAssoc>())
            return std::make_unique<MAssocRetrieved>(this, first, inquiry);
        if (ActiveOperationIs<MRetrieveCallAssoc>())
            return std::make_unique<MCallAssocRetrieved>(this, first, inquiry);
        if (ActiveOperationIs<MRetrievePark>())
            return std::make_unique<MParkRetrieved>(this, first, inquiry);
        if (ActiveOperationIs<MRetrievePlaceInQueue>())
            return std::make_unique<MPlaceInQueueRetrieved>(this, first, inquiry);
        // A plain retrieve keeps its own event, which is the one the rule for MRetrieveCall
        // expects.
        return Event;
    }
    if (const auto* special = dynamic_cast<const MSpecialInquiryInitiated*>(Event.get())) {
        const int first = special->ContactIdFirst();
        const int inquiry = special->ContactIdInquiry();
        if (ActiveOperationIs<MInitiatePark>())
            return std::make_unique<MParkInitiated>(this, first, inquiry);
        if (ActiveOperationIs<MInitiatePlaceInQueue>())
            return std::make_unique<MPlaceInQueueInitiated>(this, first, inquiry);
        if (ActiveOperationIs<MInitiateAssoc>())
            return std::make_unique<MAssocInitiated>(this, first, inquiry);
    }
    // An MSpecialInquiryInitiated that comes with none of the three operations active also leaves
    // here unchanged.
    return Event;
}

bool TFSMCallController::IsValidBriskoContactId(int ContactId)
{
    // Three values are refused: 41 passes, 42 does not. An event with a refused id makes
    // SendMsgToTelePort end telephony, so a change here reaches far beyond a single message.
    return ContactId != 0 && ContactId != 42 && ContactId != 56;
}

void TFSMCallController::SetTransferTimeoutTime()
{
    // An absolute time on the controller's clock, which CheckTransferTimeout compares with the
    // same clock. Setting it again moves the deadline, and 0 is kept for "none set".
    FTransferTimeoutTime = Clock().NowMs() + TransferTimeOutMs;
}

void TFSMCallController::Pause(int Ms)
{
    // The wait ends early when the controller is told to end (telephony stops); a clock moved by
    // hand is looked at every 2 ms.
    const bool system = dynamic_cast<const TQxSystemClock*>(&Clock()) != nullptr;
    // The end is fixed once and the rest is worked out again after each sleep, so sleeping too
    // long does not add up. On the system clock a wait of 50 ms takes steps of at most 20, 20 and
    // 10 ms, which bounds the delay in noticing Terminated().
    const std::int64_t until = Clock().NowMs() + Ms;
    for (std::int64_t left = Ms; left > 0 && !Terminated(); left = until - Clock().NowMs())
        std::this_thread::sleep_for(std::chrono::milliseconds(system ? std::min<std::int64_t>(left, 20) : 2));
}
