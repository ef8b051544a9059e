#include "agent/telephony/FSMCallU.h"

#include "agent/telephony/TelephonyEndpointsU.h"

#include "QxCommon/LogU.h"

#include <mutex>

namespace telephony {

namespace {

// The machines' threads start with the first message the call is handed (its own thread starts
// the TAPI machine's): a record made ahead of its use (a placeholder, the conference call) costs
// its maker no thread starts, and one never used none at all. A record let go before it ever
// ran (the placeholder and the conference call at every drop) handles its deletion on the
// caller's thread: no thread is started only to end, nor joined later on the next call's way.
// It is let go after its linger on the clock, as a running one would be.
class TCallMachine final : public ICallMachine {
public:
    explicit TCallMachine(std::unique_ptr<TFSMCall> Machine) : FMachine(std::move(Machine)) {}
    void Post(std::unique_ptr<TQxMessage> Msg) override
    {
        std::lock_guard<std::mutex> guard(FLock);
        if (FEnded)
            return; // what still arrives for a call ended unstarted goes, as its linger would let it
        if (!FStarted && Msg && dynamic_cast<MDeleteCall*>(Msg.get())) {
            FMachine->HandleOne(std::move(Msg));
            FEnded = FLingering = true;
            return;
        }
        FMachine->Post(std::move(Msg));
        if (!FStarted) {
            FStarted = true;
            FMachine->Start();
        }
    }
    void Start() override {}
    void Discard() override
    {
        // The call now belongs to another record: end without a word to the TAPI call.
        FMachine->Terminate();
        {
            std::lock_guard<std::mutex> guard(FLock);
            if (!FStarted) {
                FEnded = true;
                return;
            }
        }
        Post(nullptr);
    }
    bool Finished() const override
    {
        std::lock_guard<std::mutex> guard(FLock);
        if (FEnded)
            return !FLingering || FMachine->Terminated() || FMachine->LingerOver();
        return FMachine->Finished();
    }

private:
    std::unique_ptr<TFSMCall> FMachine;
    mutable std::mutex FLock;
    bool FStarted = false;
    bool FEnded = false;
    bool FLingering = false;
};

} // namespace

// ---------------------------------------------------------------------------------------------
// Rows

TQxMessage* TCallCtx::Reply()
{
    if (!Asked) {
        Asked = true;
        R = Machine.AskTapi(std::move(M));
        if (auto* event = dynamic_cast<TTelephonyEventMsg*>(R.get()))
            Machine.SetHandled(event->ClassName(), event->ToString());
    }
    return R.get();
}

void TCallCtx::Record()
{
    if (auto* base = dynamic_cast<TTelephonyBaseMsg*>(R.get()))
        Machine.SetHandled(base->ClassName(), base->ToString());
}

void TCallCtx::PostR()
{
    Machine.PostToController(std::move(R));
}

TState* TCallCtx::HandleSync(TTableState<TCallCtx>& S, TSyncMsg& Msg)
{
    Msg.SendReply(nullptr);
    return &S;
}

// ---------------------------------------------------------------------------------------------
// The machine

TFSMCall::TFSMCall(std::shared_ptr<TQxCall> Owner, TCallKind Kind, const QString& DestAddress,
                   std::unique_ptr<TFSMTAPI> Tapi, const IQxClock& Clock, bool StartTapi)
    : TQxFsm(Clock), FDef(CallMachineDefinition()), FOwner(std::move(Owner)), FFSMTAPI(std::move(Tapi)), FKind(Kind)
{
    switch (Kind) {
    case TCallKind::Conference:
        ChangeState(MakeState(QStringLiteral("SInitialConference")));
        break;
    case TCallKind::InquiryDial:
        ChangeState(MakeState(QStringLiteral("SInitialInquiry"),
                              {{QStringLiteral("FDestAddress"), DestAddress}, {QStringLiteral("FNotifyOfDrop"), false}}));
        break;
    default:
        ChangeState(MakeState(QStringLiteral("SInitialNormal"), {{QStringLiteral("FNotifyOfDrop"), false}}));
        break;
    }
    if (FFSMTAPI && StartTapi)
        FFSMTAPI->Start();
}

TFSMCall::~TFSMCall()
{
    Shutdown();
    Log(TLogType::Debug, ClassName(), QStringLiteral("Destroy"), QStringLiteral("Closing down - Removing thread from log"),
        {QStringLiteral("ThreadId: ") + QString::number(TQxMasterLogger::CurrentThreadId())});
    // The TAPI machine's thread is ended and joined by its destructor.
    FFSMTAPI.reset();
}

TState* TFSMCall::MakeState(const QString& Name, const TStateArgs& Args)
{
    return new TCallState(this, FDef->Machine.StatePtr(Name), Args);
}

std::unique_ptr<TOperationFailedMsg> TFSMCall::CreateOpFailedMsg(int ContactId, int ErrorCode, TReason Reason)
{
    return std::make_unique<TOperationFailedMsg>(this, ErrorCode, ContactId, 0, QString(), QString(), QString(), Reason);
}

std::unique_ptr<TQxMessage> TFSMCall::AskTapi(std::unique_ptr<TTelephonyBaseMsg> M)
{
    if (!FFSMTAPI)
        return nullptr;
    return SendSync(std::make_unique<TTelephonySyncMsg>(std::move(M), Clock()), FFSMTAPI.get());
}

void TFSMCall::PostToController(std::unique_ptr<TQxMessage> Msg)
{
    if (Msg)
        PostToCallController(std::move(Msg));
}

void TFSMCall::Linger()
{
    // Messages still arriving for the call are let go; the reaper's stop ends the wait early.
    while (!Terminated() && Clock().NowMs() < FLingerUntil)
        MsgHandler()->WaitForMsg();
}

void TFSMCall::HandleOne(std::unique_ptr<TQxMessage> Msg)
{
    const QString fn = QStringLiteral("Execute");
    if (!Msg)
        return;
    if (auto* del = dynamic_cast<MDeleteCall*>(Msg.get())) {
        // A first call replaced before it began; an inquiry call made in the normal initial
        // state (the placeholder 42 among them) removed after its inquiry failed is no such call.
        if (State()->ClassName() == QLatin1StringView("SInitialNormal") && del->ContactId() != 42 && FKind != TCallKind::Inquiry)
            PostToController(CreateOpFailedMsg(del->ContactId(), 11004, TReason::incomingCall));
        FDeleted = true;
        FLingerUntil = Clock().NowMs() + LingerMs;
        Log(TLogType::Debug, ClassName(), fn, QStringLiteral("Call deleted - ending after the linger"),
            {QString::number(del->ContactId())});
        return;
    }
    if (auto* update = dynamic_cast<MUpdateContactId*>(Msg.get())) {
        Log(TLogType::Debug, ClassName(), fn, QStringLiteral("Got message"), {update->ToString()});
        if (ContactId() == update->ContactIdOld()) {
            SetContactId(update->ContactIdNew());
            PostToController(std::make_unique<MContactIdUpdated>(this, update->ContactIdOld(), update->ContactIdNew()));
        } else {
            auto failure = std::make_unique<TOperationFailedMsg>(this, 11001, update->ContactIdOld(), update->ContactIdNew(),
                                                                 QString(), QStringLiteral("none"), QStringLiteral("none"),
                                                                 TReason::noCall);
            failure->SetActiveOperation(MUpdateContactId::StaticClassName());
            PostToController(std::move(failure));
        }
        return;
    }
    auto* base = dynamic_cast<TTelephonyBaseMsg*>(Msg.get());
    if (!base) {
        Log(TLogType::Error, ClassName(), fn, QStringLiteral("Invalid message received"));
        return;
    }
    std::unique_ptr<TTelephonyBaseMsg> m(static_cast<TTelephonyBaseMsg*>(Msg.release()));
    auto* state = static_cast<TCallState*>(State());
    const QString before = state->ClassName();
    TCallCtx ctx{*this, *state, nullptr, m->ClassName(), m->ToString(),
                 dynamic_cast<TTelephonyOpMsg*>(m.get()) != nullptr, dynamic_cast<TTAPIEventMsg*>(m.get()) != nullptr,
                 m->ContactId(), nullptr, false, {}};
    if (ctx.MIsOperation)
        SetHandled(ctx.MClass, ctx.MText);
    const auto* two = dynamic_cast<const TTelephonyTwoCallsOpMsg*>(m.get());
    LogAgent(TLogType::Debug, ClassName(), fn, QString::number(ctx.MContactId),
             two ? QString::number(two->ContactIdSecondCall()) : QStringLiteral("-"),
             QStringLiteral("Received message is sent on to FSMTAPI for handling"), {ctx.MText});
    ctx.M = std::move(m);
    TState* next = RunRows(*state, ctx, [this](const QString& Name, const TStateArgs& Args) { return MakeState(Name, Args); });
    ChangeState(next);
    Log(TLogType::Debug, ClassName(), fn,
        QStringLiteral("[") + before + QStringLiteral(", ") + FHandledMessage + QStringLiteral("] -> ") + State()->ClassName(),
        {QStringLiteral("Message parameters: ") + FHandledMessageParam, QStringLiteral(" Original message: ") + ctx.MText});
}

void TFSMCall::Execute()
{
    // The TAPI machine not started with this one starts now (once only).
    if (FFSMTAPI && !Terminated())
        FFSMTAPI->Start();
    if (auto* master = MasterLogger())
        master->AddThreadToLog(TelePortThreadId());
    LogAgent(TLogType::Debug, ClassName(), QStringLiteral("Execute"), QString::number(ContactId()), QStringLiteral("-"),
             QStringLiteral("Started"),
             {QStringLiteral("ThreadId: ") + QString::number(ThreadID()), QStringLiteral(" Switch: ") + TapiProvider()});
    while (!Terminated() && !FDeleted) {
        auto msg = MsgHandler()->WaitForMsg();
        if (Terminated() || !msg)
            continue;
        HandleOne(std::move(msg));
    }
    if (FDeleted)
        Linger();
    FFinished.store(true);
}

TCallMachineFactory MakeCallMachineFactory(const IQxClock& Clock)
{
    const IQxClock* clock = &Clock;
    return [clock](const std::shared_ptr<TQxCall>& Call, TCallKind Kind, int, const QString& DestAddress)
               -> std::unique_ptr<ICallMachine> {
        auto tapi = CreateTapiMachine(Kind, DestAddress, *clock);
        if (!tapi)
            return nullptr;
        return std::make_unique<TCallMachine>(
            std::make_unique<TFSMCall>(Call, Kind, DestAddress, std::move(tapi), *clock, false));
    };
}

} // namespace telephony
