/*
 * Runs a state machine on its own thread. Until it is terminated, RunMachine waits for messages
 * and offers each first to HandleOwnMessage, then through DispatchToState to the current state,
 * whose handler returns the state to be in next. States send through the machine that owns them.
 * The rest is module-wide: a thread id kept in an atomic, two texts under one mutex, and small
 * helpers for dial strings and signs.
 */
#include "agent/telephony/QxFsmU.h"

#include "QxCommon/LogU.h"
#include "QxCommon/QxExceptionU.h"
#include "QxCommon/QxUtilsU.h"

#include <atomic>
#include <mutex>

// ---------------------------------------------------------------------------------------------
// TQxFsm

TQxFsm::TQxFsm(const IQxClock& Clock) : TQxThread(Clock), FClock(Clock) {}

TQxFsm::~TQxFsm()
{
    // The states run on the machine's thread: it must have ended before they go.
    Shutdown();
    FState.reset();
}

// The reply may be null: a recipient that runs DispatchToState answers a request its state left
// unanswered with nullptr.
std::unique_ptr<TQxMessage> TQxFsm::SendSync(std::unique_ptr<TSyncMsg> Msg, IQxMsgHandler* Recipient)
{
    return MsgHandler()->SendSync(std::move(Msg), Recipient);
}

// Takes ownership of NewState and deletes the state held so far. A handler returns the current
// state to stay in it; without the test, reset would delete that very state and keep a pointer to
// it. Null leaves the machine without a state.
void TQxFsm::ChangeState(TState* NewState)
{
    if (NewState == FState.get())
        return;
    FState.reset(NewState);
}

void TQxFsm::JoinTelephonyLog()
{
    // Not once stopping has begun: the thread would stay listed in a log after it ended.
    if (Terminated())
        return;
    // Without a master logger only the joining is skipped; the start is still logged below.
    if (auto* master = MasterLogger())
        master->AddThreadToLog(TelePortThreadId());
    Log(TLogType::Debug, ClassName(), QStringLiteral("Execute"), QStringLiteral("Started"),
        {QStringLiteral("ThreadId: ") + QString::number(ThreadID())});
}

void TQxFsm::DispatchToState(std::unique_ptr<TQxMessage> Msg)
{
    if (!Msg)
        return;
    TState* current = FState.get();
    // The names are taken now because the message, and perhaps the state, no longer exist when the
    // transition is logged.
    const QString before = current ? current->ClassName() : QStringLiteral("nil");
    const QString msgClass = Msg->ClassName();
    TState* next = current;

    if (auto* sync = dynamic_cast<TSyncMsg*>(Msg.get())) {
        if (current)
            next = current->HandleSyncMsg(*sync);
        // The request is freed here, after the state has answered it. One left unanswered is
        // reported by Free (the exception logs itself) and answered with nothing, so that its
        // sender does not wait for a reply that will not come.
        try {
            TQxMessage::Free(Msg);
        } catch (const EQxException&) {
            Msg->SendReply(nullptr);
            Msg.reset();
        }
    } else if (dynamic_cast<TAsyncMsg*>(Msg.get())) {
        // The cast above has proved the type, so ownership can move to a pointer of that type.
        // Without a current state the message is simply freed at the end of this block.
        std::unique_ptr<TAsyncMsg> async(static_cast<TAsyncMsg*>(Msg.release()));
        if (current)
            next = current->HandleMessage(std::move(async));
    } else {
        Log(TLogType::Error, ClassName(), QStringLiteral("Execute"),
            QStringLiteral("Invalid message received"), {msgClass});
        // The state and FLastTransition stay as they were.
        return;
    }

    // The old state may be deleted only here, after its handler has returned. A state A that
    // answers message M with B is logged as "[A, M] -> B"; with no state at all it reads "[nil, M]
    // -> nil".
    ChangeState(next);
    const QString after = FState ? FState->ClassName() : QStringLiteral("nil");
    FLastTransition = QStringLiteral("[") + before + QStringLiteral(", ") + msgClass
                      + QStringLiteral("] -> ") + after;
    Log(TLogType::Debug, ClassName(), QStringLiteral("Execute"), FLastTransition);
}

void TQxFsm::RunMachine()
{
    JoinTelephonyLog();
    while (!Terminated()) {
        auto msg = MsgHandler()->WaitForMsg();
        // Tested again because stopping may have begun during the wait; a message received by then
        // is dropped without reaching a state.
        if (Terminated())
            break;
        if (!msg) {
            HandleTimeOut();
            continue;
        }
        if (HandleOwnMessage(msg))
            continue;
        DispatchToState(std::move(msg));
    }
}

// Claims nothing, so every message goes on to the state. Returning true would end the handling
// there, with no transition logged; the reference leaves the message with RunMachine when the
// answer is false.
bool TQxFsm::HandleOwnMessage(std::unique_ptr<TQxMessage>&)
{
    return false;
}

// ---------------------------------------------------------------------------------------------
// TState

void TState::Send(std::unique_ptr<TQxMessage> Msg, IQxMsgHandler* Recipient)
{
    FOwner->Send(std::move(Msg), Recipient);
}

std::unique_ptr<TQxMessage> TState::SendSync(std::unique_ptr<TSyncMsg> Msg, IQxMsgHandler* Recipient)
{
    return FOwner->SendSync(std::move(Msg), Recipient);
}

// ---------------------------------------------------------------------------------------------
// Module-wide values

namespace {

std::atomic<quint32> GTelePortThreadId{0};

struct TModuleTexts {
    std::mutex Lock;
    QString TapiProvider;
    QString TapiDriverName;
};

// Built on first use. One lock covers both texts, and the getters copy the text while holding it,
// so a caller's copy is unaffected by a later change.
TModuleTexts& ModuleTexts()
{
    static TModuleTexts texts;
    return texts;
}

} // namespace

// Gives 0 until SetTelePortThreadId has stored a value.
quint32 TelePortThreadId()
{
    return GTelePortThreadId.load();
}

void SetTelePortThreadId(quint32 Value)
{
    GTelePortThreadId.store(Value);
}

QString TapiProvider()
{
    std::lock_guard lock(ModuleTexts().Lock);
    return ModuleTexts().TapiProvider;
}

void SetTapiProvider(const QString& Value)
{
    std::lock_guard lock(ModuleTexts().Lock);
    ModuleTexts().TapiProvider = Value;
}

QString TapiDriverName()
{
    std::lock_guard lock(ModuleTexts().Lock);
    return ModuleTexts().TapiDriverName;
}

void SetTapiDriverName(const QString& Value)
{
    std::lock_guard lock(ModuleTexts().Lock);
    ModuleTexts().TapiDriverName = Value;
}

// Keeps digits, star and hash in their order and drops the rest, a leading plus included: "+49
// (89) 12-3#" becomes "4989123#".
QString FilterDialDigits(const QString& Text)
{
    static const TCharSet DialChars = TCharSet::Range('0', '9') + TCharSet{u'*', u'#'};
    // Keep mode, the system code page, no case change.
    return FilterCharsBySet(DialChars, Text, 0, 0, 0);
}

bool IsNegative64(std::int64_t Value)
{
    return Value < 0;
}
