/*
 * Runs the table-driven call controller: its thread waits on the queue and gives each message to
 * the first dispatch branch that takes it. Telephony messages go on to the current state's rows,
 * which act through TCtlCtx, the owner of the message while they run. The state the rows return
 * becomes current through ChangeState, and new states come from MakeState. A wait that brings no
 * message tests the transfer deadline instead. A registry under one mutex maps provider names to
 * the factories that build controllers from checked definitions.
 */
#include "agent/telephony/FSMCallControllerMeridianMCA1stU.h"

#include "agent/telephony/StatesFSMCallControllerMeridianMCA1stU.h"

#include "QxCommon/LogU.h"

#include <QDateTime>

#include <map>
#include <optional>
#include <stdexcept>
#include <mutex>

namespace telephony {

// ---------------------------------------------------------------------------------------------
// Rows

int TCtlCtx::FirstCid() const
{
    // The list is fetched anew for each query and held as a shared pointer, so it stays alive
    // until the answer is read. Without a list the id is 0.
    auto list = List();
    return list ? list->FirstCallContactId() : 0;
}

int TCtlCtx::InquiryCid() const
{
    auto list = List();
    return list ? list->InquiryCallContactId() : 0;
}

bool TCtlCtx::IsFirst(int ContactId) const
{
    auto list = List();
    return list && list->IsFirstCall(ContactId);
}

bool TCtlCtx::IsInquiry(int ContactId) const
{
    auto list = List();
    return list && list->IsInquiryCall(ContactId);
}

bool TCtlCtx::IsConference(int ContactId) const
{
    auto list = List();
    return list && list->IsConferenceCall(ContactId);
}

bool TCtlCtx::IsIdle(int ContactId) const
{
    auto list = List();
    // Without a list this answers true, unlike the other tests: no call exists then, so any id
    // counts as idle.
    return !list || list->IsInIdleCallState(ContactId);
}

bool TCtlCtx::IsNone(int ContactId) const
{
    auto list = List();
    return list && list->IsInNoneCallState(ContactId);
}

bool TCtlCtx::IsParked(int ContactId) const
{
    auto list = List();
    return list && list->IsInParkedCallState(ContactId);
}

void TCtlCtx::ToPort()
{
    C.SendMsgToTelePort(std::move(Msg));
}

void TCtlCtx::Forward(int ContactId)
{
    // Msg is null from here on: Cid() then gives 0 and LogState writes NIL, so a row must read
    // what it needs before forwarding.
    std::unique_ptr<TQxMessage> m = std::move(Msg);
    ForwardNew(std::move(m), ContactId);
}

void TCtlCtx::ForwardNew(std::unique_ptr<TQxMessage> Built, int ContactId)
{
    // The pointer goes by reference, so a message that found no call can still be let go here
    // before the failure is reported.
    if (!C.SendMsgToCall(Built, ContactId)) {
        Built.reset();
        Failure(11001, TReason::noCall);
    }
}

void TCtlCtx::Failure(int ErrorNum, TReason Reason)
{
    // CreateOpFailedMsg ends the active operation, so a second Failure from the same row carries
    // no operation and SendMsgToTelePort drops it.
    C.SendMsgToTelePort(C.CreateOpFailedMsg(ErrorNum, Reason));
}

void TCtlCtx::CompleteAndSend()
{
    // A failure raised by a call must get its operation filled in first, as SendMsgToTelePort
    // drops one without it. Other messages go out unchanged.
    if (auto* failure = As<TOperationFailedMsg>())
        C.UpdateOpFailedMsg(*failure);
    ToPort();
}

void TCtlCtx::LogState(TLogType Level, const QString& Description, const QStringList& Params) const
{
    // The text comes from the message only while the context still holds it, so a row that wants
    // it in the log must log before it sends.
    const QStringList params = Params.isEmpty() ? QStringList{Msg ? Msg->ToString() : QStringLiteral("NIL")} : Params;
    Log(Level, S.ClassName(), QStringLiteral("HandleMessage"), Description, params);
}

TState* TCtlCtx::HandleAsync(TTableState<TCtlCtx>& S, std::unique_ptr<TAsyncMsg> Msg)
{
    // The cast relies on MakeState, which passes this controller as the owner of each state it
    // makes.
    auto* owner = static_cast<TFSMCallControllerMeridianMCA1st*>(S.Owner());
    // Both pointers hold the message until release() below, so nothing that can throw or return
    // may come between. A message of another type stays with the parameter, and the rows then run
    // with a null Msg.
    std::unique_ptr<TTelephonyBaseMsg> m(dynamic_cast<TTelephonyBaseMsg*>(Msg.get()));
    if (m)
        Msg.release();
    TCtlCtx ctx{*owner, S, std::move(m), {}};
    return RunRows(S, ctx, [owner](const QString& Name, const TStateArgs& Args) { return owner->MakeState(Name, Args); });
}

void AddControllerDefaultRows(TStateDef<TCtlCtx>& State)
{
    // These rows match by base class, the broadest last, so they belong behind the state's own
    // rows. An operation is refused before it is let go, which lets EndOperation bring back the
    // agent's earlier one.
    State.Rows.Add(QStringLiteral("default.operation"),
                   TCtlRow{Test<TCtlCtx>(QStringLiteral("TTelephonyOpMsg"), [](TCtlCtx& X) { return X.As<TTelephonyOpMsg>() != nullptr; }),
                           {QStringLiteral("-"), {}},
                           [](TCtlCtx& X) {
                               X.LogState(TLogType::Error, QStringLiteral("Operation invalid in state"));
                               X.Failure(11003, TReason::wrongState);
                               X.Discard();
                           },
                           Same<TCtlCtx>()});
    State.Rows.Add(QStringLiteral("default.event"),
                   TCtlRow{Test<TCtlCtx>(QStringLiteral("TTelephonyEventMsg"),
                                         [](TCtlCtx& X) { return X.As<TTelephonyEventMsg>() != nullptr; }),
                           {QStringLiteral("-"), {}},
                           [](TCtlCtx& X) {
                               // Sending the event on also lets it clear the operation it answers,
                               // even in a state that has no row for it.
                               X.LogState(TLogType::Error, QStringLiteral("Unexpected message"));
                               X.ToPort();
                           },
                           Same<TCtlCtx>()});
    State.Rows.Add(QStringLiteral("default.other"),
                   TCtlRow{Test<TCtlCtx>(QStringLiteral("any"), {}), {QStringLiteral("-"), {}},
                           [](TCtlCtx& X) {
                               // Msg can be null here, when HandleAsync was given something other
                               // than a telephony message.
                               X.LogState(TLogType::Error, QStringLiteral("Invalid message"),
                                          {X.Msg ? X.Msg->ClassName() : QStringLiteral("NIL")});
                               X.Discard();
                           },
                           Same<TCtlCtx>()});
}

QStringList TControllerDef::Describe() const
{
    QStringList lines = Machine.Describe();
    lines << QStringLiteral("initial: ") + Initial << QStringLiteral("started: ") + StartedText;
    lines << QStringLiteral("dispatch: ") + Dispatch.Keys().join(QLatin1Char(','));
    lines << QStringLiteral("on create: ") + OnCreate.Keys().join(QLatin1Char(','));
    return lines;
}

QStringList TControllerDef::Check() const
{
    // The initial state and the hook names are checked along with the rows, so a misspelt one
    // shows up now and not when that state is first needed.
    return Machine.Check(QStringList{Initial} + OnCreate.Keys());
}

TCallControllerFactory CallControllerFactory(std::shared_ptr<const TControllerDef> Def, const QString& ClassName)
{
    // The check runs when the factory is made; the controllers it builds later rely on it and do
    // not check again.
    const QStringList faults = Def->Check();
    if (!faults.isEmpty())
        throw std::logic_error((ClassName + QStringLiteral(": ") + faults.join(QStringLiteral("; "))).toStdString());
    return [Def, ClassName](const IQxClock& Clock) -> std::unique_ptr<TFSMCallController> {
        auto controller = std::make_unique<TFSMCallControllerMeridianMCA1st>(Clock, Def);
        controller->SetClassName(ClassName);
        return controller;
    };
}

// ---------------------------------------------------------------------------------------------
// The controller

TFSMCallControllerMeridianMCA1st::TFSMCallControllerMeridianMCA1st(const IQxClock& Clock,
                                                                   std::shared_ptr<const TControllerDef> Def)
    : TFSMCallController(Clock), FDef(Def ? std::move(Def) : MeridianMCA1stControllerDefinition())
{
    // MakeState reads FDef, so the first state can be made only after the members are set.
    ChangeState(MakeState(FDef->Initial));
}

TFSMCallControllerMeridianMCA1st::~TFSMCallControllerMeridianMCA1st()
{
    // The thread runs this class's Execute and reads FDef, so it has to be stopped here: both are
    // gone once the base destructor starts.
    Shutdown();
}

TState* TFSMCallControllerMeridianMCA1st::MakeState(const QString& Name, const TStateArgs& Args)
{
    // The hook runs before the state object exists, and again each time a state of that name is
    // made.
    if (const auto* hook = FDef->OnCreate.Find(Name))
        (*hook)(*this);
    return new TCtlState(this, FDef->Machine.StatePtr(Name), Args);
}

void TFSMCallControllerMeridianMCA1st::HandleDevSpecificMsg(const MDevSpecific& Msg)
{
    if (FDef->DevSpecific)
        FDef->DevSpecific(*this, Msg);
    else
        TFSMCallController::HandleDevSpecificMsg(Msg);
}

void TFSMCallControllerMeridianMCA1st::Dispatch(std::unique_ptr<TQxMessage> Msg)
{
    if (!Msg)
        return;
    // The first branch that takes the message owns it and ends the search, so the order of entries
    // matters. A message that no branch takes is logged and freed on return.
    for (const auto& branch : FDef->Dispatch.Entries())
        if (branch.Value.Takes(*Msg)) {
            branch.Value.Handle(*this, std::move(Msg));
            return;
        }
    Log(TLogType::Error, ClassName(), QStringLiteral("Execute"), QStringLiteral("Invalid message received"), {Msg->ClassName()});
}

void TFSMCallControllerMeridianMCA1st::HandleTelephonyMessage(std::unique_ptr<TTelephonyBaseMsg> Msg)
{
    // Declared outside the test so that the scope lasts until the function ends: its destructor
    // restores the earlier operations if the rows refused this one.
    std::optional<TOperationScope> operation;
    if (auto* op = dynamic_cast<TTelephonyOpMsg*>(Msg.get()))
        operation.emplace(*this, *op);
    // Both names are copied now, since the message is given away and the state may be replaced
    // before the closing entry needs them.
    const QString before = State()->ClassName();
    const QString msgClass = Msg->ClassName();
    const auto* two = dynamic_cast<const TTelephonyTwoCallsOpMsg*>(Msg.get());
    LogAgent(TLogType::Debug, ClassName(), QStringLiteral("Execute"),
             two ? QString::number(two->ContactIdSecondCall()) : QStringLiteral("-"), QString::number(Msg->ContactId()),
             QStringLiteral("[") + before + QStringLiteral(", ") + msgClass + QStringLiteral("]"), {Msg->ToString()});
    TState* next = State()->HandleMessage(std::move(Msg));
    // The state is changed only after its handler has returned, as the rows run on the current
    // state object.
    ChangeState(next);
    Log(TLogType::Debug, ClassName(), QStringLiteral("Execute"),
        QStringLiteral("[") + before + QStringLiteral(", ") + msgClass + QStringLiteral("] -> ") + State()->ClassName());
}

bool IsTransferState(const QString& StateName)
{
    // States are matched by name, so a renamed one drops out here without an error, and
    // CheckTransferTimeout would then just clear its deadline.
    return StateName == QLatin1StringView("STransferInitiated") || StateName == QLatin1StringView("STransferOnePartDropped") ||
           StateName == QLatin1StringView("STransferTwoPartsDropped") || StateName == QLatin1StringView("STransferUnconfirmed");
}

void TFSMCallControllerMeridianMCA1st::CheckTransferTimeout()
{
    // Zero means that no deadline is set. With a deadline of 5000, a clock at 4999 returns here
    // and one at 5000 goes on.
    if (FTransferTimeoutTime == 0 || Clock().NowMs() < FTransferTimeoutTime)
        return;
    std::unique_ptr<TOperationFailedMsg> failure;
    const QString state = State()->ClassName();
    if (IsTransferState(state)) {
        // Not confirmed by the switch, the transfer has failed: the failure is completed from the
        // transfer's operation by the state's failure row, so it answers the server's request.
        // Confirmed, only its calls are left to report: the failure ends the operation and goes
        // nowhere, and with two legs gone the third one's drop reports the transfer.
        const auto* table = dynamic_cast<const TCtlState*>(State());
        const bool confirmed = table && table->Field(QStringLiteral("FConfirmed")).toBool();
        // The unconfirmed failure is built by hand because CreateOpFailedMsg would end the
        // operation before the state's row could complete the message from it.
        if (!confirmed)
            failure = std::make_unique<TOperationFailedMsg>(this, 11001, 0, 0, QString(), QString(), QString(),
                                                            TReason::noCall);
        else if (state != QLatin1StringView("STransferTwoPartsDropped"))
            failure = CreateOpFailedMsg(11001, TReason::noCall);
    }
    if (failure) {
        const QString format = QStringLiteral("yyyy-MM-dd HH:mm:ss");
        const QDateTime now = QDateTime::currentDateTime();
        // The deadline is on the controller's clock but the log shows local time, so only the
        // difference is carried over: deadline 5000 and clock 5300 give the current time less 300
        // ms.
        const QDateTime due = now.addMSecs(FTransferTimeoutTime - Clock().NowMs());
        Log(TLogType::Debug, ClassName(), QStringLiteral("Execute"),
            QStringLiteral("Initiated transfer has timed out and isconsidered to have failed, "),
            {QStringLiteral("Current time = ") + now.toString(format), QStringLiteral("TimeoutTime = ") + due.toString(format)});
    }
    // Cleared before the dispatch, so that a deadline set while the failure is handled is kept.
    FTransferTimeoutTime = 0;
    if (failure)
        Dispatch(std::move(failure));
}

void TFSMCallControllerMeridianMCA1st::Execute()
{
    if (auto* master = MasterLogger())
        master->AddThreadToLog(TelePortThreadId());
    Log(TLogType::Debug, ClassName(), QStringLiteral("Execute"), QStringLiteral("Started"),
        {QStringLiteral("ThreadId: ") + QString::number(ThreadID()) + QStringLiteral(" ParentThreadId: ")
         + QString::number(TelePortThreadId()) + FDef->StartedText});
    while (!Terminated()) {
        auto msg = MsgHandler()->WaitForMsg();
        // Tested again because the end may be ordered during the wait; a message that came with it
        // is freed unhandled.
        if (Terminated())
            break;
        if (!msg) {
            // Tested only after a quiet wait: a busy line delays the time-out.
            CheckTransferTimeout();
            continue;
        }
        Dispatch(std::move(msg));
    }
}

// ---------------------------------------------------------------------------------------------
// Variants by provider

namespace {

std::mutex& ControllerRegistryLock()
{
    static std::mutex lock;
    return lock;
}

std::map<QString, TCallControllerFactory>& ControllerRegistry()
{
    static std::map<QString, TCallControllerFactory> registry;
    return registry;
}

void EnsureBuiltInControllers()
{
    // Callers come here before taking the registry lock, because registration takes that
    // non-recursive mutex itself. RegisterCallController must not call this, or it would enter the
    // same once flag from within and hang.
    static std::once_flag once;
    std::call_once(once, [] { RegisterBuiltInCallControllers(); });
}

} // namespace

void RegisterCallController(const QString& Provider, TCallControllerFactory Factory)
{
    std::lock_guard lock(ControllerRegistryLock());
    // A later registration under the same name replaces the earlier one.
    ControllerRegistry()[Provider] = std::move(Factory);
}

bool HasCallController(const QString& Provider)
{
    EnsureBuiltInControllers();
    std::lock_guard lock(ControllerRegistryLock());
    return ControllerRegistry().count(Provider) != 0;
}

std::unique_ptr<TFSMCallController> CreateCallController(const QString& Provider, const IQxClock& Clock)
{
    EnsureBuiltInControllers();
    TCallControllerFactory factory;
    {
        std::lock_guard lock(ControllerRegistryLock());
        auto it = ControllerRegistry().find(Provider);
        if (it == ControllerRegistry().end())
            return nullptr;
        // The factory is copied so that it runs outside the lock: one that used the registry would
        // otherwise block on it.
        factory = it->second;
    }
    return factory(Clock);
}

} // namespace telephony
