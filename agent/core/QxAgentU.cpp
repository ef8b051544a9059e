/*
 * Builds and tears down the agent object and carries its messages. Outgoing messages go to
 * FRequestHandler if one is set, otherwise to the GUI port. Incoming ones are taken from the queue
 * either by WMIncomingMail or, while a caller waits for an unlocking message, by
 * WaitForUnlockingMsg. The two share FBlocked, which keeps the first out while the second runs,
 * and FUnlockWatch, a one-time callback that either of them may answer. The destructor ends the
 * threads before it frees what they use.
 */
#include "agent/core/QxAgentU.h"

#include "agent/link/AgentMessagesU.h"
#include "agent/model/AppSrvConnU.h"
#include "agent/model/ContactU.h"
#include "agent/link/EngineMessagesU.h"
#include "agent/link/GuiPortU.h"
#include "agent/core/LargeDataU.h"
#include "agent/link/QxAgentOpFailedU.h"
#include "agent/model/ServicesU.h"
#include "agent/core/StoredProcedureHandlerU.h"

#include "QxCommon/LogU.h"

#include <atomic>
#include <optional>
#include <utility>

namespace {
// Does not own the agent. The constructor body below does not fill it, so SetQxAgent must be
// called separately; the destructor clears it only if it still points to the agent being
// destroyed.
std::atomic<TQxAgent*> g_Agent{nullptr};
}

TQxAgent* QxAgent()
{
    return g_Agent.load();
}

void SetQxAgent(TQxAgent* Agent)
{
    g_Agent.store(Agent);
}

// What the operation-failure handling touches: the main window, the information dialog and the
// agent user.
class TQxAgentOpFailedEnv final : public IOpFailedEnv {
public:
    explicit TQxAgentOpFailedEnv(TQxAgent& Agent) : FAgent(Agent) {}

    void SetAdInvalidCredentials(bool Value) override { FAgent.Facades().MainFrm->SetAdInvalidCredentials(Value); }
    void SetMarvinInvalidUserId() override { FAgent.Facades().MainFrm->SetMarvinInvalidUserId(); }
    void SetCMGInvalidUserId() override { FAgent.Facades().MainFrm->SetCMGInvalidUserId(); }
    void AskForContactFailed(int ContactId) override { FAgent.Facades().MainFrm->AskForContactFailed(ContactId); }
    void ActivateContactFailed(int ContactId) override { FAgent.Facades().MainFrm->ActivateContactFailed(ContactId); }
    void ShowInformation(const QString& Text, int Flags) override
    {
        if (FAgent.Facades().Information)
            FAgent.Facades().Information->ShowInformation(QString(), Text, Flags);
    }
    QString CustomerAttendanceSystem() const override { return User() ? User()->CustomerAttendanceSystem() : QString(); }
    void SetOcsEnabled(bool Value) override
    {
        if (User())
            User()->SetOcsEnabled(Value);
    }
    QString AAPPollNumber() const override { return User() ? User()->AAPPollNumber() : QString(); }
    QString AAPLoginDTMF() const override { return User() ? User()->AAPLoginDTMF() : QString(); }
    bool HasExternalDirectories() const override { return User() && User()->HasExternalDirectories(); }
    void AddConversationEntry(const QString& MessageSender, const QString& RemotePartAddress,
                              const QString& RemotePartDisplayName, const QString& RemotePartSource,
                              const QString& Text, bool ConfirmWhenRead, bool IsMessageReceipt) override
    {
        if (User())
            User()->AddConversationEntry(MessageSender, RemotePartAddress, RemotePartDisplayName, RemotePartSource,
                                         Text, ConfirmWhenRead, IsMessageReceipt);
    }

private:
    // Asked anew on each call and not kept, because the agent has no user when no factory was
    // given. The methods above then return empty values or do nothing.
    IQxAgentUser* User() const { return FAgent.AgentUser(); }
    TQxAgent& FAgent;
};

// ---------------------------------------------------------------------------------------------
// Creation and destruction

TQxAgent::TQxAgent(const TQxAgentFacades& Facades, const IQxClock& Clock)
    : TQxMsgHandlerGUI(Facades.MainFrm ? Facades.MainFrm->Handle() : 0, Clock), FFacades(Facades)
{
    // Applies until InitRequest puts the server's own time-out in its place.
    SetTimeOut(InitialTimeOut);
    if (FFacades.MainFrm)
        SetMainWindowFacade(FFacades.MainFrm);
    FLargeDataSenderList = std::make_unique<TLargeDataSenderList>();
    FLargeDataReceiverList = std::make_unique<TLargeDataReceiverList>();
    // The connection registers itself as the program's; its loss goes to the main window.
    FAppSrvConn = new TAppSrvConn(FFacades.MainFrm ? FFacades.MainFrm->Handle() : 0);
    FCurrentContactList = std::make_unique<TCurrentContactList>();
    if (FFacades.AgentUserFactory) {
        FAgentUser = FFacades.AgentUserFactory();
        SetAgentSessionFacts(FAgentUser.get());
    }
    FStoredProcedureHandler = std::make_unique<TStoredProcedureHandler>(
        [this](std::unique_ptr<TQxMessage> Msg) { Send(std::move(Msg)); },
        [this](const QString& Text) {
            if (FFacades.Information)
                FFacades.Information->ShowInformation(QString(), Text, 0);
        });
    FOpFailedEnv = std::make_unique<TQxAgentOpFailedEnv>(*this);
}

TQxAgent::~TQxAgent()
{
    // The threads that post to the queue and read the agent user end first.
    try {
        FGUIPort.reset();
        FVistrelper.reset();
    } catch (...) {
    }
    // A block of its own, so that an exception while the threads end does not skip this clean-up.
    // One thrown in here skips the remaining numbered steps, but not the resets after the catch.
    try {
        // 1. the agent user (its global first)
        if (AgentSessionFacts() == FAgentUser.get())
            SetAgentSessionFacts(nullptr);
        FAgentUser.reset();
        // 2. the application-server connection this agent made (unregisters itself as the
        // program's)
        delete FAppSrvConn;
        FAppSrvConn = nullptr;
        // 3. the queue: what is still queued goes now
        while (MsgInQ()) {
            const int keep = TimeOut();
            // With a time-out of zero WaitForMsg takes only what is already there. The messages
            // are destroyed without being handled, and a null ends the loop even if MsgInQ still
            // reports something.
            SetTimeOut(0);
            auto m = WaitForMsg();
            SetTimeOut(keep);
            if (!m)
                break;
        }
        // 4. large-data transfers
        TLargeDataSenderList::FreeAll(FLargeDataSenderList);
        TLargeDataReceiverList::FreeAll(FLargeDataReceiverList);
        // 5. GUI port (ended above)
        // 6. services
        TQxObjectList::FreeAll(FServices.release());
        // 7. screen popper (ended above)
        // 8. current contacts
        FActiveContact = nullptr;
        FCurrentContactList.reset();
        // 9. the kept state messages
        FInitialStateMsgList.clear();
    } catch (...) {
    }
    FOpFailedEnv.reset();
    FStoredProcedureHandler.reset();
    FFunctionList.reset();
    // Cleared only if it is still this agent's window, so a facade set by someone else in the
    // meantime stays in place.
    if (MainWindowFacade() == FFacades.MainFrm)
        SetMainWindowFacade(nullptr);
    if (QxAgent() == this)
        SetQxAgent(nullptr);
}

void TQxAgent::LogError(const QString& Function, const QString& Description, const QStringList& Params) const
{
    Log(TLogType::Error, ClassName(), Function, Description, Params);
}

void TQxAgent::LogDebug(const QString& Function, const QString& Description, const QStringList& Params) const
{
    Log(TLogType::Debug, ClassName(), Function, Description, Params);
}

// ---------------------------------------------------------------------------------------------
// Parts made by the start-up

void TQxAgent::StartGUIPort(std::unique_ptr<TGUIPort> Port)
{
    FGUIPort = Port ? std::move(Port) : std::make_unique<TGUIPort>(this);
    FGUIPort->Start();
}

void TQxAgent::CreateScreenPopper()
{
    FPopAsThread = true;
    // Without a factory FVistrelper stays null; SendVistrelper then drops its messages and DoPop
    // answers 18008.
    if (FFacades.PopperFactory)
        FVistrelper = FFacades.PopperFactory(this, FPopAsThread);
}

void TQxAgent::SendVistrelper(std::unique_ptr<TQxMessage> Msg)
{
    if (FVistrelper)
        FVistrelper->Post(std::move(Msg));
}

int TQxAgent::DoPop(const QStringList& ContactData, const QString& Reason)
{
    return FVistrelper ? FVistrelper->DoPop(ContactData, Reason) : 18008;
}

void TQxAgent::DisconnectFromAppSrv()
{
    LogDebug(QStringLiteral("DisconnectFromAppSrv"), QStringLiteral("disconnecting from AppSrv"));
    if (AppSrvConn())
        AppSrvConn()->DisconnectFromAppSrv();
}

QByteArray TQxAgent::EncryptionKey() const
{
    return FGUIPort ? FGUIPort->EncryptionKey() : QByteArray();
}

void TQxAgent::SetEncryptionKey(const QByteArray& Value)
{
    // Without a GUI port the value is dropped, so StartGUIPort has to come first.
    if (FGUIPort)
        FGUIPort->SetEncryptionKey(Value);
}

// ---------------------------------------------------------------------------------------------
// State

bool TQxAgent::GetFuncIsActive(TAgentFunction Func) const
{
    return FFunctionList && FFunctionList->IsActive(static_cast<int>(Func));
}

void TQxAgent::SetCurrentContactList(std::unique_ptr<TCurrentContactList> List)
{
    FCurrentContactList = std::move(List);
}

void TQxAgent::SetServiceList(std::unique_ptr<TServicesList> List)
{
    // release() gives the old list to FreeAll, so the unique_ptr does not delete it a second time
    // when the new list moves in.
    TQxObjectList::FreeAll(FServices.release());
    FServices = std::move(List);
}

void TQxAgent::HandleOpFailedMsg(const MOpFailed& Msg)
{
    ::HandleOpFailedMsg(Msg.Failure(), *FOpFailedEnv);
}

// ---------------------------------------------------------------------------------------------
// Requests and waits

void TQxAgent::Send(std::unique_ptr<TQxMessage> Msg)
{
    // A request handler takes precedence over the GUI port, here and in SendSync. With neither,
    // the message is logged and destroyed, and the caller is not told.
    if (FRequestHandler) {
        FRequestHandler->Post(std::move(Msg));
        return;
    }
    if (!FGUIPort) {
        LogError(QStringLiteral("Send"), QStringLiteral("No GUI port"), {Msg ? Msg->ClassName() : QString()});
        return;
    }
    FGUIPort->Post(std::move(Msg));
}

std::unique_ptr<TQxMessage> TQxAgent::SendSync(std::unique_ptr<TSyncMsg> Msg)
{
    if (FRequestHandler)
        return TQxMsgHandler::SendSync(std::move(Msg), FRequestHandler);
    if (!FGUIPort) {
        LogError(QStringLiteral("SendSync"), QStringLiteral("No GUI port"), {Msg ? Msg->ClassName() : QString()});
        // An unsent synchronous message is disposed of through FreeUnsent. The null returned next
        // looks to callers like a missing reply; InitRequest, for one, turns it into "none".
        TSyncMsg::FreeUnsent(std::move(Msg));
        return nullptr;
    }
    return TQxMsgHandler::SendSync(std::move(Msg), FGUIPort.get());
}

// True means that an unlocking message came, not that the request succeeded: an MOpFailed with an
// ordinary reason also gives true, and FLastWaitRefused tells the difference. False means a
// time-out or the reason "autoAnswerNeeded".
bool TQxAgent::SendLockAndWait(std::unique_ptr<TQxMessage> Msg)
{
    Send(std::move(Msg));
    return WaitForUnlockingMsg();
}

void TQxAgent::SendWatchingUnlock(std::unique_ptr<TQxMessage> Msg, std::function<void(bool)> Unlocked)
{
    // Set before sending, so that an answer arriving during Send already finds it. There is room
    // for one watch only; a new one replaces the old.
    FUnlockWatch = std::move(Unlocked);
    Send(std::move(Msg));
}

bool TQxAgent::WaitForUnlockingMsg()
{
    // A depth, not a flag: an inner wait started by a handler must leave the outer one blocked,
    // or a nested drain would take the outer wait's unlocking message.
    ++FBlocked;
    // Lowers the depth on every way out, including an exception from a handler; otherwise
    // WMIncomingMail would stay shut out.
    struct TRestore {
        int& Depth;
        ~TRestore() { --Depth; }
    } restore{FBlocked};

    bool result = false;
    bool refused = false;
    bool done = false;
    for (;;) {
        // Once done, only what is already queued is handled; no more waiting.
        if (done && !MsgInQ())
            break;
        std::unique_ptr<TQxMessage> msg;
        if (done) {
            const int keep = TimeOut();
            SetTimeOut(0);
            msg = WaitForMsg();
            SetTimeOut(keep);
            if (!msg)
                break;
        } else {
            // The time-out counts idle time: every message starts it again.
            msg = WaitForMsg();
            if (!msg) {
                LogError(QStringLiteral("WaitForUnlockingMsg"), QStringLiteral("Timeout on request to server"));
                // After a time-out the loop still empties the queue. An unlocking message found
                // then is handled, but result stays false, because only the first one seen before
                // done can set it to true.
                done = true;
                continue;
            }
        }
        // An unlocking message taken here may be the one a watch waits for (sent before this
        // wait's request, it comes first).
        std::optional<bool> watched;
        if (auto* server = dynamic_cast<TMsgToQxAgent*>(msg.get()); server && server->Unlocking()) {
            if (!done) {
                result = true;
                done = true;
                refused = dynamic_cast<MOpFailed*>(server) != nullptr;
            }
            const auto* failed = dynamic_cast<MOpFailed*>(server);
            const bool autoAnswer = failed && failed->Reason() == QLatin1String("autoAnswerNeeded");
            // Also applies to messages drained after done, so a later "autoAnswerNeeded" turns a
            // true result back to false.
            if (autoAnswer)
                result = false;
            if (FUnlockWatch)
                watched = !autoAnswer;
        }
        HandleOneMsg(std::move(msg));
        // The watch is tested again because the handler may have run a nested wait that already
        // answered it. exchange empties the member before the call, so the callback can set a new
        // watch without losing it.
        if (watched && FUnlockWatch)
            std::exchange(FUnlockWatch, nullptr)(*watched);
    }
    // Written only at the end, since nested waits inside HandleOneMsg write the same member; the
    // outermost wait has the last word.
    FLastWaitRefused = refused;
    return result;
}

void TQxAgent::UnregisterAgent()
{
    const QString fn = QStringLiteral("UnregisterAgent");
    if (FUnregisterDone) {
        LogDebug(fn, QStringLiteral("UnregisterAgent already done!"));
        return;
    }
    LogDebug(fn, QStringLiteral("Sending UnregisterAgent msg"));
    std::unique_ptr<TQxMessage> reply = SendSync(std::make_unique<MUnregisterAndTerminate>());
    if (dynamic_cast<MUnregisterAndTerminateReply*>(reply.get())) {
        // Set only on the expected reply, so a failed attempt can be repeated by calling again.
        FUnregisterDone = true;
        LogDebug(fn, QStringLiteral("UnregisterAgent succeeded"));
    } else {
        LogDebug(fn, QStringLiteral("UnregisterAgent failed"));
    }
}

// ---------------------------------------------------------------------------------------------
// Dispatch entry points

void TQxAgent::WMIncomingMail(int MaxMessages)
{
    // A locked wait is running and owns the queue; taking a message here could rob it of its
    // unlocking message.
    if (FBlocked > 0)
        return;
    // Limits the work of one call: with MaxMessages 5 and 8 messages queued, 3 stay for a later
    // call.
    for (int taken = 0; taken < MaxMessages && MsgInQ(); ++taken) {
        const int keep = TimeOut();
        SetTimeOut(0);
        auto msg = WaitForMsg();
        SetTimeOut(keep);
        if (!msg)
            break;
        // What a locked wait would make of it (SendWatchingUnlock's answer).
        std::optional<bool> unlocked;
        // Worked out before HandleOneMsg, which takes the message over. A watch that is first set
        // by the handler is not answered by this same message.
        if (auto* server = dynamic_cast<TMsgToQxAgent*>(msg.get()); server && server->Unlocking() && FUnlockWatch) {
            auto* failed = dynamic_cast<MOpFailed*>(server);
            unlocked = !(failed && failed->Reason() == QLatin1String("autoAnswerNeeded"));
        }
        HandleOneMsg(std::move(msg));
        if (unlocked && FUnlockWatch)
            std::exchange(FUnlockWatch, nullptr)(*unlocked);
        // A handler may have started a locked wait that is still running higher up the stack
        // (a modal box inside it): that wait takes the rest.
        if (FBlocked > 0)
            return;
    }
}
