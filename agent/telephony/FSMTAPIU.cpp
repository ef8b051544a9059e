/*
 * Runs the table-driven machine behind one call and keeps the registry that finds the factory for
 * the configured provider. Execute passes each sync envelope to HandleOne, which settles driver
 * errors and disconnects itself and gives other messages to the current state's rows. The rows
 * work on a TTapiCtx, may post requests to the driver and set the reply, which goes back before
 * the state changes. A shared, read-only definition supplies states, translations and fallbacks.
 * The pauses of all machines share one lock and epoch, so EndTapiMachineWaits can end them
 * together.
 */
#include "agent/telephony/FSMTAPIU.h"

#include "agent/telephony/TapiDriverU.h"

#include "QxCommon/LogU.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>

namespace telephony {

namespace {

// A function-local static, like the registry below, so that a registration made during static
// initialisation of another unit finds it already built.
std::mutex& RegistryLock()
{
    static std::mutex lock;
    return lock;
}

std::map<QString, TTapiMachineFactory>& Registry()
{
    static std::map<QString, TTapiMachineFactory> registry;
    return registry;
}

// Call this before taking RegistryLock(): RegisterTapiMachine takes that same mutex, which is not
// recursive, so registering with it held would deadlock.
void EnsureBuiltIns()
{
    static std::once_flag once;
    std::call_once(once, [] { RegisterBuiltInTapiMachines(); });
}

QString SecondContactId(const TTelephonyBaseMsg& Msg)
{
    if (const auto* two = dynamic_cast<const TTelephonyTwoCallsOpMsg*>(&Msg))
        return QString::number(two->ContactIdSecondCall());
    return QStringLiteral("-");
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Rows

std::unique_ptr<TQxMessage> TTapiCtx::Translate() const
{
    return M.TAPIEventToTelephonyEvent(P);
}

// Contact id 0 stands in when the envelope held no message.
void TTapiCtx::ReplyAck()
{
    Reply = std::make_unique<MAck>(&M, P ? P->ContactId() : 0);
}

void TTapiCtx::ReplyFailure(int ErrorNum, TReason Reason)
{
    Reply = M.CreateOpFailedMsg(P ? P->ContactId() : 0, ErrorNum, Reason);
}

void TTapiCtx::Post(std::unique_ptr<TTAPIOpMsg> Request) const
{
    PostToTAPIDriver(std::move(Request));
}

void TTapiCtx::LogError(const QString& Description, const QString& Param) const
{
    Log(TLogType::Error, S.ClassName(), QStringLiteral("HandleSyncMsg"), Description, {Param});
}

TState* TTapiCtx::HandleSync(TTableState<TTapiCtx>& S, TSyncMsg& Msg)
{
    // The engine runs the rows itself; a sync message reaching the state this way is answered.
    Msg.SendReply(std::make_unique<MAck>(S.Owner(), -1));
    return &S;
}

// Gives a state an answer for what its own rows leave over: an operation fails with 11003, an
// event is translated, and the rest is acknowledged. Only the last row expects a null P, hence its
// NIL text.
void AddTapiDefaultRows(TStateDef<TTapiCtx>& State)
{
    State.Rows.Add(QStringLiteral("default.operation"),
                   TTapiRow{IsP<TTelephonyOpMsg>(), {QStringLiteral("-"), {}},
                            [](TTapiCtx& C) {
                                C.LogError(QStringLiteral("Operation invalid in state"), C.P->ToString());
                                C.ReplyFailure(11003, TReason::wrongState);
                            },
                            Same<TTapiCtx>()});
    State.Rows.Add(QStringLiteral("default.event"),
                   TTapiRow{IsP<TTAPIEventMsg>(), {QStringLiteral("-"), {}},
                            [](TTapiCtx& C) {
                                // Translate logs an error of its own when no entry fits, so such
                                // an event leaves two error lines and is answered with
                                // MUnknownEvent.
                                C.ReplyWith(C.Translate());
                                C.LogError(QStringLiteral("Unexpected event"), C.P->ToString());
                            },
                            Same<TTapiCtx>()});
    State.Rows.Add(QStringLiteral("default.other"),
                   TTapiRow{Test<TTapiCtx>(QStringLiteral("any"), {}), {QStringLiteral("-"), {}},
                            [](TTapiCtx& C) {
                                C.LogError(QStringLiteral("Invalid message"), C.P ? C.P->ToString() : QStringLiteral("NIL"));
                                C.ReplyAck();
                            },
                            Same<TTapiCtx>()});
}

QStringList TTapiMachineDef::Describe() const
{
    QStringList lines = Machine.Describe();
    lines << QStringLiteral("module: ") + Module;
    for (const auto& t : Translations.Entries())
        lines << QStringLiteral("translate: ") + t.Key + QStringLiteral(" -> ") + t.Value.To;
    for (const auto& f : ReplyErrorFallback.Entries())
        lines << QStringLiteral("after MLineReplyError: ") + f.Key + QStringLiteral(" -> ") + f.Value;
    for (const auto& f : ReplyErrorFallbackLog.Entries())
        lines << QStringLiteral("after MLineReplyError in ") + f.Key + QStringLiteral(", Debug: ") + f.Value;
    lines << QStringLiteral("MIdle deallocates except in: ") + IdleStates.join(QLatin1Char(','));
    if (IdlePauseMs > 0)
        lines << QStringLiteral("MIdle pauses before the deallocation: ") + QString::number(IdlePauseMs) + QStringLiteral(" ms");
    if (InquiryFlag) {
        QStringList kinds;
        for (const auto& [kind, name] : {std::pair{TCallKind::Normal, "Normal"}, std::pair{TCallKind::Inquiry, "Inquiry"},
                                         std::pair{TCallKind::InquiryDial, "InquiryDial"},
                                         std::pair{TCallKind::Conference, "Conference"}})
            if (InquiryFlag(kind))
                kinds << QLatin1String(name);
        lines << QStringLiteral("IsInquiryCall set for: ") + kinds.join(QLatin1Char(','));
    }
    return lines;
}

// Collects the state names used outside the rows, so that the check covers them as well; a
// misspelt one is then reported when the factory is built and not when a call first needs it.
QStringList TTapiMachineDef::Check() const
{
    QStringList named;
    for (TCallKind kind : {TCallKind::Normal, TCallKind::Conference, TCallKind::InquiryDial})
        named << Initial(kind, QString()).first;
    // The key is the state being left and the value the state entered; both have to exist.
    for (const auto& f : ReplyErrorFallback.Entries())
        named << f.Key << f.Value;
    named << ReplyErrorFallbackLog.Keys() << IdleStates;
    return Machine.Check(named);
}

TTapiMachineDef DeriveTapiDefinition(const TTapiMachineDef& Base, const QString& VariantName, const QString& Module)
{
    // Starts as a full copy, so translations, fallbacks, idle states, pause and inquiry flag stay
    // those of Base; only the machine and the module name are replaced.
    TTapiMachineDef def = Base;
    def.Machine = Base.Machine.Derive(VariantName);
    def.Module = Module;
    return def;
}

TTapiMachineFactory TapiMachineFactory(std::shared_ptr<const TTapiMachineDef> Def)
{
    const QStringList faults = Def->Check();
    if (!faults.isEmpty())
        throw std::logic_error((Def->Machine.Name + QStringLiteral(": ") + faults.join(QStringLiteral("; "))).toStdString());
    // The lambda captures the shared pointer, which keeps the definition alive as long as the
    // factory; each machine then holds its own share.
    return [Def](TCallKind Kind, const QString& DestAddress, const IQxClock& Clock) {
        auto machine = std::make_unique<TFSMTAPI>(Def, Kind, DestAddress, Clock);
        machine->SetClassName(Def->Machine.Name);
        return machine;
    };
}

namespace {

std::mutex GWaitLock;
std::condition_variable GWaitEnded;
// A counter and not a flag: a pause ends when the value differs from the one it started with, so a
// pause begun after the increment is unaffected and nothing has to be reset. Guarded by GWaitLock.
std::uint64_t GWaitEpoch = 0;

} // namespace

void EndTapiMachineWaits()
{
    {
        std::lock_guard lock(GWaitLock);
        ++GWaitEpoch;
    }
    GWaitEnded.notify_all();
}

// Returns true when the full time has passed or Ms is not positive, false when it was cut short.
// EndEarly is called with GWaitLock held, so it must not call Pause or EndTapiMachineWaits, and a
// slow one holds up the other machines' pauses.
bool TFSMTAPI::Pause(int Ms, const std::function<bool()>& EndEarly)
{
    if (Ms <= 0)
        return true;
    const std::int64_t until = Clock().NowMs() + Ms;
    std::unique_lock lock(GWaitLock);
    const std::uint64_t epoch = GWaitEpoch;
    // The clock may be moved by hand: it is looked at again every few milliseconds.
    while (GWaitEpoch == epoch && !Terminated() && !(EndEarly && EndEarly())) {
        const std::int64_t left = until - Clock().NowMs();
        if (left <= 0)
            return true;
        // With 200 ms left this waits at most 5 ms, with 3 ms left at most 3. The short slices
        // also bring Terminated() and EndEarly up for another look, as neither notifies the
        // condition variable.
        GWaitEnded.wait_for(lock, std::chrono::milliseconds(std::min<std::int64_t>(left, 5)));
    }
    return false;
}

// ---------------------------------------------------------------------------------------------
// The machine

TFSMTAPI::TFSMTAPI(std::shared_ptr<const TTapiMachineDef> Def, TCallKind Kind, const QString& DestAddress,
                   const IQxClock& Clock)
    : TQxFsm(Clock), FDef(std::move(Def))
{
    // Initial turns the kind and address into a state name and its arguments; FDef is already set
    // by the initialiser list, which MakeState relies on.
    const auto [name, args] = FDef->Initial(Kind, DestAddress);
    ChangeState(MakeState(name, args));
    FInquiryCall = FDef->InquiryFlag && FDef->InquiryFlag(Kind);
}

TFSMTAPI::~TFSMTAPI()
{
    // Comes first because the thread runs this class's Execute and reads FDef, which must not go
    // away while it is still running.
    Shutdown();
    Log(TLogType::Debug, ClassName(), QStringLiteral("Destroy"), QStringLiteral("Closing down - Removing thread from log"),
        {QStringLiteral("ThreadId: ") + QString::number(TQxMasterLogger::CurrentThreadId())});
}

TState* TFSMTAPI::MakeState(const QString& Name, const TStateArgs& Args)
{
    return new TTapiState(this, FDef->Machine.StatePtr(Name), Args);
}

std::unique_ptr<TOperationFailedMsg> TFSMTAPI::CreateOpFailedMsg(int ContactId, int ErrorCode, TReason Reason)
{
    return std::make_unique<TOperationFailedMsg>(this, ErrorCode, ContactId, 0, QString(), QString(), QString(), Reason);
}

// Busy and congestion are both reported as MBusyDetected and a bad address as
// MSpecialInfoDetected; other modes yield a plain acknowledgement.
std::unique_ptr<TQxMessage> TFSMTAPI::HandleDisconnectedMessage(const MDisconnected& Msg)
{
    switch (Msg.DisconnectMode()) {
    case TDisconnectMode::busy:
    case TDisconnectMode::congestion:
        return std::make_unique<MBusyDetected>(this, Msg.ContactId());
    case TDisconnectMode::badAddress:
        return std::make_unique<MSpecialInfoDetected>(this, Msg.ContactId());
    default:
        return std::make_unique<MAck>(this, Msg.ContactId());
    }
}

// The first entry whose test accepts the event wins, so a broad test placed ahead of a narrower
// one hides it.
std::unique_ptr<TQxMessage> TFSMTAPI::TAPIEventToTelephonyEvent(const TTelephonyBaseMsg* Event)
{
    if (Event)
        for (const auto& t : FDef->Translations.Entries())
            if (t.Value.Is(*Event))
                return t.Value.Make(this, *Event);
    Log(TLogType::Error, FDef->Module, QStringLiteral("TAPIEventToTelephonyEvent"),
        QStringLiteral("No translation for event"), {Event ? Event->ClassName() : QStringLiteral("NIL")});
    return std::make_unique<MUnknownEvent>(this, Event ? Event->ContactId() : 0);
}

void TFSMTAPI::HandleOne(std::unique_ptr<TQxMessage> Msg)
{
    if (!Msg)
        return;
    auto* sync = dynamic_cast<TTelephonySyncMsg*>(Msg.get());
    if (!sync) {
        // Not ours to act on: acknowledged with contact id -1 and not logged.
        Msg->SendReply(std::make_unique<MAck>(this, -1));
        return;
    }
    // Takes the message out and leaves the envelope for the reply. The result may be null: the
    // casts below then fail harmlessly and the texts fall back to NIL.
    std::unique_ptr<TTelephonyBaseMsg> p = sync->TakeAsyncMsg();
    // The cast holds because the states given to ChangeState here come from MakeState, directly or
    // through RunRows, and it makes only TTapiState objects.
    auto* state = static_cast<TTapiState*>(State());

    // A driver error bypasses the rows: the asker gets a failure with the driver's code, and the
    // state changes only if the fallback table lists it.
    if (auto* failed = dynamic_cast<MLineReplyError*>(p.get())) {
        auto failure = CreateOpFailedMsg(failed->ContactId(), failed->ErrorCode(), TReason::tapiError);
        failure->SetTapiFunction(failed->TapiOperation());
        sync->SendReply(std::move(failure));
        // Looked up before ChangeState, while the old state can still be asked for its name; the
        // text belongs to FDef, so the pointer outlives the change.
        const QString* log = FDef->ReplyErrorFallbackLog.Find(state->ClassName());
        if (const QString* next = FDef->ReplyErrorFallback.Find(state->ClassName()))
            ChangeState(MakeState(*next));
        if (log)
            Log(TLogType::Debug, ClassName(), QStringLiteral("Execute"), *log, {QString()});
        return;
    }
    // Answered without the rows, so a disconnect never changes the state.
    if (auto* disconnected = dynamic_cast<MDisconnected*>(p.get())) {
        sync->SendReply(HandleDisconnectedMessage(*disconnected));
        return;
    }
    // There is no return here: after the deallocation is posted, MIdle still goes through the
    // rows, which choose the reply and next state.
    if (dynamic_cast<MIdle*>(p.get()) && !FDef->IdleStates.contains(state->ClassName())) {
        auto deallocate = std::make_unique<MLineDeallocateCall>(this, p->ContactId(), 0);
        // The asker is still waiting for its reply during this pause, so IdlePauseMs has to stay
        // well below the 10 s reply time-out. The result is ignored: a pause cut short still posts
        // the deallocation.
        Pause(FDef->IdlePauseMs);
        PostToTAPIDriver(std::move(deallocate));
    }

    // These are copied now because the message is freed and the state replaced before the log line
    // is written.
    const QString before = state->ClassName();
    const QString pClass = p ? p->ClassName() : QStringLiteral("NIL");
    const QString pText = p ? p->ToString() : QStringLiteral("NIL");
    const QString id1 = p ? QString::number(p->ContactId()) : QStringLiteral("-");
    const QString id2 = p ? SecondContactId(*p) : QStringLiteral("-");
    TTapiCtx ctx{*this, *state, p.get(), nullptr, {}};
    TState* next = RunRows(*state, ctx, [this](const QString& Name, const TStateArgs& Args) { return MakeState(Name, Args); });
    // A row may leave the reply unset; without this the asker would get no proper answer.
    if (!ctx.Reply)
        ctx.ReplyAck();
    sync->SendReply(std::move(ctx.Reply));
    p.reset();
    ChangeState(next);
    LogAgent(TLogType::Debug, ClassName(), QStringLiteral("Execute"), id1, id2,
             QStringLiteral("[") + before + QStringLiteral(", ") + pClass + QStringLiteral("] -> ") + State()->ClassName(),
             {pText});
}

void TFSMTAPI::Execute()
{
    if (auto* master = MasterLogger())
        master->AddThreadToLog(TelePortThreadId());
    Log(TLogType::Debug, ClassName(), QStringLiteral("Create"), QStringLiteral("Started"),
        {QStringLiteral("ThreadId: ") + QString::number(ThreadID()) + QStringLiteral(" ParentThreadId: ")
         + QString::number(TelePortThreadId())});
    while (!Terminated()) {
        auto msg = MsgHandler()->WaitForMsg();
        // Going back to the loop test ends the thread after termination, dropping any message just
        // received, and waits again after an empty wake-up.
        if (Terminated() || !msg)
            continue;
        HandleOne(std::move(msg));
    }
}

// ---------------------------------------------------------------------------------------------
// Variants by provider

void RegisterTapiMachine(const QString& Provider, TTapiMachineFactory Factory)
{
    std::lock_guard lock(RegistryLock());
    // A later registration for the same provider replaces the earlier one.
    Registry()[Provider] = std::move(Factory);
}

bool HasTapiMachine(const QString& Provider)
{
    EnsureBuiltIns();
    std::lock_guard lock(RegistryLock());
    return Registry().count(Provider) != 0;
}

std::unique_ptr<TFSMTAPI> CreateTapiMachine(TCallKind Kind, const QString& DestAddress, const IQxClock& Clock)
{
    EnsureBuiltIns();
    TTapiMachineFactory factory;
    {
        std::lock_guard lock(RegistryLock());
        auto it = Registry().find(TapiProvider());
        if (it == Registry().end())
            return nullptr;
        // Copied so that the factory runs after the lock is released: building a machine then
        // blocks no other registry user, and a definition that throws leaves the registry as it
        // was.
        factory = it->second;
    }
    return factory(Kind, DestAddress, Clock);
}

} // namespace telephony
