/*
 * Drives the TQxFsm state machine with small stub states, partly by direct calls and partly on its
 * own thread. A message posted to a machine goes to the current state, and the state pointer that
 * the handler returns becomes the next state. Synchronous requests travel as an envelope around an
 * asynchronous message, and the sender blocks until a reply or a time-out. Static counters bumped
 * in destructors show who frees what, while log capture and polling let the test thread follow the
 * machine's thread. The last two tests need no machine: they check the dial character filter and
 * the module-wide values.
 */
#include "agent/telephony/QxFsmU.h"
#include "agent/telephony/TelephonyMsgU.h"

#include "agent/telephony/tests/TelephonyLogCapture.h"

#include "testsupport/FakeClock.h"
#include "testsupport/TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>

// This file's own names, apart from those of the test files compiled with it.
namespace QxFsmTestFile {

using namespace std::chrono_literals;
using telephony::MAck;
using telephony::TTelephonyBaseMsg;
using telephony::TTelephonySyncMsg;

namespace {

// Atomic because destructors can run on a machine's thread while the test thread reads. The
// fixture sets both counters back to zero before a test, so an expected count holds for that test
// alone.
std::atomic<int> StatesFreed{0};
std::atomic<int> WrappedFreed{0};

// Stands for the message wrapped in an envelope. Its destructor is the only trace of who freed it
// and how often, so a leak shows as 0 and a double free as 2.
class TCountedMsg : public TTelephonyBaseMsg {
public:
    IXO_TELEPHONY_CLASS(TCountedMsg)
    using TTelephonyBaseMsg::TTelephonyBaseMsg;
    ~TCountedMsg() override { ++WrappedFreed; }
};

// Base of the stub states; the count rises when the machine drops a replaced state or is itself
// destroyed.
class TTestState : public TState {
public:
    using TState::TState;
    ~TTestState() override { ++StatesFreed; }
};

class SBusy : public TTestState {
public:
    using TTestState::TTestState;
    QString ClassName() const override { return QStringLiteral("SBusy"); }
    TState* HandleMessage(std::unique_ptr<TAsyncMsg>) override { return this; }
    // Replies without taking the wrapped message out, so the envelope still owns it. SIdle does
    // the opposite, and the two envelope tests rest on that difference.
    TState* HandleSyncMsg(TSyncMsg& Msg) override
    {
        Msg.SendReply(std::make_unique<MAck>(nullptr, -1));
        return this;
    }
};

// Goes busy on any asynchronous message; answers an envelope with MAck for the wrapped call,
// taking the wrapped message over.
class SIdle : public TTestState {
public:
    using TTestState::TTestState;
    QString ClassName() const override { return QStringLiteral("SIdle"); }
    // Returning a new object hands it to the machine, which frees the old state. Returning this,
    // as the other handlers do, means no change.
    TState* HandleMessage(std::unique_ptr<TAsyncMsg>) override { return new SBusy(Owner()); }
    TState* HandleSyncMsg(TSyncMsg& Msg) override
    {
        auto* envelope = dynamic_cast<TTelephonySyncMsg*>(&Msg);
        // The local owner lives until the end of the method, past SendReply, so the sender can
        // have its answer before the wrapped message is freed. A message for contact 42 is
        // answered with MAck 42; with nothing wrapped the answer carries -1.
        const auto wrapped = envelope ? envelope->TakeAsyncMsg() : nullptr;
        Msg.SendReply(std::make_unique<MAck>(nullptr, wrapped ? wrapped->ContactId() : -1));
        return this;
    }
};

class TTestFsm : public TQxFsm {
public:
    // The queue time-out of ten seconds is long enough to keep idle time-outs out of the way
    // unless a test asks for a short one.
    explicit TTestFsm(int TimeOutMs = 10000)
    {
        MsgHandler()->SetTimeOut(TimeOutMs);
        // The start state is in place before the thread can run, so the first message already
        // finds a state to handle it.
        ChangeState(new SIdle(this));
    }
    QString ClassName() const override { return QStringLiteral("TTestFsm"); }
    // Written on the machine's thread and polled from the test thread.
    std::atomic<int> TimeOuts{0};

protected:
    void Execute() override { RunMachine(); }
    void HandleTimeOut() override { ++TimeOuts; }
};

class QxFsmTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        StatesFreed = 0;
        WrappedFreed = 0;
        // Without a working capture the log checks below would each wait out their full minute, so
        // the test stops here.
        ASSERT_TRUE(FLog.Started());
    }
    // Polls, since the text is written by another thread, and returns as soon as it appears. Only
    // a missing text costs the whole 60 seconds, so checks that a text is absent read FLog
    // directly.
    bool LogHas(const QString& Text) const
    {
        return ixotest::waitFor([&] { return FLog.Text().contains(Text); }, 60000ms);
    }

    TTelephonyLogCapture FLog;
};

} // namespace

TEST_F(QxFsmTest, ChangeStateKeepsTheSameObjectAndFreesAReplacedOneOnce)
{
    auto fsm = std::make_unique<TTestFsm>();
    TState* first = fsm->State();
    // Setting the state that is already current must not free it, or the machine would be left
    // with a dangling pointer.
    fsm->ChangeState(first);
    EXPECT_EQ(fsm->State(), first);
    EXPECT_EQ(StatesFreed, 0);

    auto* second = new SBusy(fsm.get());
    // The machine owns second from here on; the SIdle it replaces is the one state counted as
    // freed.
    fsm->ChangeState(second);
    EXPECT_EQ(fsm->State(), second);
    EXPECT_EQ(StatesFreed, 1);

    fsm.reset();
    EXPECT_EQ(StatesFreed, 2) << "the current state goes with the machine";
}

TEST_F(QxFsmTest, EveryMessageChangesStateAndIsLogged)
{
    auto fsm = TQxThread::CreateStarted<TTestFsm>();
    // The start is awaited first, so the lines looked for below come from a running machine.
    ASSERT_TRUE(LogHas(QStringLiteral("Started")));
    fsm->Post(std::make_unique<telephony::MCallConnected>(nullptr, 7));
    EXPECT_TRUE(LogHas(QStringLiteral("[SIdle, MCallConnected] -> SBusy")));
    fsm->Post(std::make_unique<telephony::MCallDropped>(nullptr, 7));
    EXPECT_TRUE(LogHas(QStringLiteral("[SBusy, MCallDropped] -> SBusy")));
    // Two messages but one replacement: SIdle gave way to SBusy, and SBusy then returned itself.
    EXPECT_EQ(StatesFreed, 1);

    // A message that is neither asynchronous nor synchronous leaves the state alone.
    fsm->Post(std::make_unique<TQxMessage>());
    EXPECT_TRUE(LogHas(QStringLiteral("Invalid message received")));
    // The machine goes before the log is searched for the absent transition, so a late line from
    // it cannot slip past the check.
    fsm.reset();
    EXPECT_FALSE(FLog.Text().contains(QStringLiteral("TQxMessage] ->")));
}

TEST_F(QxFsmTest, EnvelopeIsAnsweredOnceAndItsMessageFreedByTheReceiver)
{
    auto fsm = TQxThread::CreateStarted<TTestFsm>();
    TQxMsgHandler sender;
    // Blocks until SIdle answers. The id 42 goes in with the wrapped message and must come back in
    // the MAck.
    auto reply = sender.SendSync(
        std::make_unique<TTelephonySyncMsg>(std::make_unique<TCountedMsg>(nullptr, 42)), fsm.get());
    ASSERT_NE(reply, nullptr);
    auto* ack = dynamic_cast<MAck*>(reply.get());
    ASSERT_NE(ack, nullptr) << reply->ClassName().toStdString();
    EXPECT_EQ(ack->ContactId(), 42);
    // The state frees what it took out once it has answered.
    EXPECT_TRUE(ixotest::waitFor([] { return WrappedFreed == 1; }, 60000ms));
    EXPECT_TRUE(LogHas(QStringLiteral("[SIdle, TTelephonySyncMsg] -> SIdle")));
}

TEST_F(QxFsmTest, EnvelopeLeftUntakenFreesItsMessageWithTheRequest)
{
    auto fsm = std::make_unique<TTestFsm>();
    // The state is swapped before Start, while no other thread uses the machine; this is why
    // CreateStarted is not used here.
    fsm->ChangeState(new SBusy(fsm.get()));
    fsm->Start();
    TQxMsgHandler sender;
    auto reply = sender.SendSync(
        std::make_unique<TTelephonySyncMsg>(std::make_unique<TCountedMsg>(nullptr, 3)), fsm.get());
    ASSERT_NE(dynamic_cast<MAck*>(reply.get()), nullptr);
    // Nobody took the message out, so it can only be freed along with its envelope. That may
    // happen after the reply has reached the sender, hence the wait.
    EXPECT_TRUE(ixotest::waitFor([] { return WrappedFreed == 1; }, 60000ms));
}

TEST_F(QxFsmTest, RequestTheStateLeavesUnansweredIsReportedAndAnsweredWithNothing)
{
    class SSilent : public TTestState {
    public:
        using TTestState::TTestState;
        QString ClassName() const override { return QStringLiteral("SSilent"); }
        TState* HandleMessage(std::unique_ptr<TAsyncMsg>) override { return this; }
        // Returns without calling SendReply, which leaves the request to be answered with null by
        // the machinery around the state.
        TState* HandleSyncMsg(TSyncMsg&) override { return this; }
    };
    auto fsm = std::make_unique<TTestFsm>();
    fsm->ChangeState(new SSilent(fsm.get()));
    fsm->Start();
    TQxMsgHandler sender;
    auto request = std::make_unique<TTelephonySyncMsg>(std::make_unique<TCountedMsg>(nullptr, 5));
    request->ReplyBox().SetTimeOut(120000); // waiting this long would mean nobody answered
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(sender.SendSync(std::move(request), fsm.get()), nullptr);
    // The box would wait 120 seconds, so coming back within 60 proves that a null answer was sent
    // and that the null is not a time-out.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 60s);
    EXPECT_TRUE(LogHas(QStringLiteral("Error in Destroy: No reply sent!")));
}

TEST_F(QxFsmTest, QueueTimeOutIsTheMachinesOwnWork)
{
    // Nothing is posted, so a 20 ms queue time-out has to fire by itself. Asking for more than one
    // shows that it repeats.
    auto fsm = TQxThread::CreateStarted<TTestFsm>(20);
    EXPECT_TRUE(ixotest::waitFor([&] { return fsm->TimeOuts > 1; }, 60000ms));
}

TEST_F(QxFsmTest, SendSyncWithoutAnswerGivesNothingAfterTheReplyBoxTimeOut)
{
    struct TRow {
        const char* Name;
        int BoxTimeOut; // 0: the default
        std::int64_t Expected;
    };
    for (const TRow& row : {TRow{"default", 0, 10000}, TRow{"own time-out", 300, 300}}) {
        SCOPED_TRACE(row.Name);
        // Time moves only through advance(), so waits of 10000 and 300 ms are checked to the
        // millisecond without being sat through.
        ixotest::FakeClock clock;
        TTestFsm fsm;
        TQxMsgHandler silent; // nobody reads it
        auto request = std::make_unique<TTelephonySyncMsg>(std::make_unique<TCountedMsg>(nullptr, 1), clock);
        if (row.BoxTimeOut)
            request->ReplyBox().SetTimeOut(row.BoxTimeOut);
        // Taken before the request is moved into the lambda. Moving the pointer leaves the request
        // itself in place, so the reference stays good while the request is queued.
        TRaRudiBox& box = request->ReplyBox();
        // The machine is not started and serves only as the sender; the call blocks, so it runs on
        // a thread of its own.
        auto waiting = std::async(std::launch::async,
                                  [&, r = std::move(request)]() mutable { return fsm.SendSync(std::move(r), &silent); });
        // A failed assertion must not leave the sender blocked in the future's destructor.
        struct TRelease {
            ixotest::FakeClock& Clock;
            // Declared after the future and therefore destroyed before it: the huge jump ends the
            // wait, and only then does the future's destructor join the sender.
            ~TRelease() { Clock.advance(1000000000); }
        } release{clock};
        // Once the sender waits, its deadline is fixed: the clock moves only now.
        ASSERT_TRUE(ixotest::waitFor([&] { return box.Waiting(); }, 60000ms));
        // Stops one millisecond short of the deadline: 9999 of 10000, or 299 of 300.
        clock.advance(row.Expected - 1);
        const std::int64_t seen = clock.reads();
        // The first read after the jump sees the new time, and a second one shows that the sender
        // did not give up on it but went on waiting.
        ASSERT_TRUE(ixotest::waitFor([&] { return clock.reads() >= seen + 2; }, 60000ms))
            << "gave up before its time-out";
        EXPECT_EQ(waiting.wait_for(0ms), std::future_status::timeout);
        // The last millisecond reaches the deadline exactly, which must be enough to end the wait.
        clock.advance(1);
        ASSERT_EQ(waiting.wait_for(60000ms), std::future_status::ready);
        EXPECT_EQ(waiting.get(), nullptr);
        // The request is still queued: answer it now that its sender has gone.
        auto left = silent.WaitForMsg();
        ASSERT_NE(left, nullptr);
        // The cast needs no check, since the request sent above is the only message in this queue.
        static_cast<TSyncMsg*>(left.get())->SendReply(nullptr);
    }
}

TEST(FilterDialDigitsTest, KeepsOnlyDialCharacters)
{
    struct TRow {
        const char* Name;
        QString Text;
        QString Expected;
    };
    const TRow rows[] = {
        {"international form", QStringLiteral("+46 (8) 123-45 67#"), QStringLiteral("4681234567#")},
        {"star and hash kept in order", QStringLiteral("*12#3"), QStringLiteral("*12#3")},
        {"letters only", QStringLiteral("abc"), QString()},
        {"empty", QString(), QString()},
        {"digits of other scripts", QStringLiteral("1\u0662\u00e92"), QStringLiteral("12")},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.Name);
        EXPECT_EQ(FilterDialDigits(row.Text), row.Expected);
    }
}

TEST(TelephonyValuesTest, ModuleWideValuesReadBackFromAnyThread)
{
    SetTapiProvider(QStringLiteral("Cisco IP"));
    SetTapiDriverName(QStringLiteral("Cisco.*"));
    SetTelePortThreadId(1234);
    // Reading from a second thread shows that the values are shared and not kept per thread. The
    // join comes before the reset, so the reads are over by then.
    std::thread([] {
        EXPECT_EQ(TapiProvider(), QStringLiteral("Cisco IP"));
        EXPECT_EQ(TapiDriverName(), QStringLiteral("Cisco.*"));
        EXPECT_EQ(TelePortThreadId(), 1234u);
    }).join();
    // The values outlive the test, so they are cleared for whatever runs next in the same process.
    SetTapiProvider(QString());
    SetTapiDriverName(QString());
    SetTelePortThreadId(0);
    EXPECT_TRUE(IsNegative64(-1));
    // Zero is the boundary and counts as not negative.
    EXPECT_FALSE(IsNegative64(0));
}

} // namespace QxFsmTestFile
