// Message passing between threads: order and ownership under concurrency, time-outs, late
// replies, worker threads and the GUI thread's drain.
#include "QxCommon/QxMessagingU.h"
#include "QxCommon/QxExceptionU.h"

#include "LogCapture.h"

#include "QxCommon/LogU.h"
#include "testsupport/FakeClock.h"
#include "testsupport/TestSupport.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QThread>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <random>
#include <thread>
#include <vector>

// This file's own names, apart from those of the test files compiled with it.
namespace QxMessagingTestFile {

using namespace std::chrono_literals;

namespace {

// Counts its live instances, so a test sees every message freed exactly once.
std::atomic<int> gLive{0};

class TCounted : public TAsyncMsg {
public:
    explicit TCounted(int Producer = 0, int Seq = 0, IQxMsgHandler* From = nullptr)
        : TAsyncMsg(From), FProducer(Producer), FSeq(Seq)
    {
        ++gLive;
    }
    ~TCounted() override { --gLive; }
    QString ClassName() const override { return QStringLiteral("TCounted"); }
    int FProducer;
    int FSeq;
};

class TRequest : public TSyncMsg {
public:
    explicit TRequest(int Value = 0, const IQxClock& Clock = TQxSystemClock::Instance())
        : TSyncMsg(Clock), FValue(Value)
    {
        ++gLive;
    }
    ~TRequest() override { --gLive; }
    QString ClassName() const override { return QStringLiteral("TRequest"); }
    int FValue;
};

template <class T>
T* As(const std::unique_ptr<TQxMessage>& M)
{
    return dynamic_cast<T*>(M.get());
}

class MessagingTest : public ::testing::Test {
protected:
    void SetUp() override { gLive = 0; }
    void TearDown() override { EXPECT_EQ(gLive.load(), 0) << "messages leaked or freed twice"; }
};

// A clock the test moves, which tells how often it has been read: a waiter has fixed its deadline
// once it has read the clock twice (deadline, then time left).
class TWatchedClock : public IQxClock {
public:
    std::int64_t NowMs() const override
    {
        ++FReads;
        return FClock.NowMs();
    }
    void advance(std::int64_t Ms) { FClock.advance(Ms); }
    bool WaiterIsWaiting() const
    {
        return ixotest::waitFor([this] { return FReads.load() >= 2; });
    }
    // The waiter has looked at the clock twice more since now: it saw the time as it is and
    // went on waiting (a waiter that gave up reads it no more).
    bool WaiterWaitsOn() const
    {
        const int seen = FReads.load();
        return ixotest::waitFor([&] { return FReads.load() >= seen + 2; });
    }
    // Moves far ahead, so that no waiter of a failed test is left blocked.
    void Release() { FClock.advance(1000000000); }

private:
    mutable std::atomic<int> FReads{0};
    ixotest::FakeClock FClock;
};

// Runs F on another thread and tells whether it has returned yet. Unblock, if given, is called
// before waiting for F at the end, so a failed test does not hang.
class Background {
public:
    template <class F>
    explicit Background(F f, std::function<void()> Unblock = {})
        : FUnblock(std::move(Unblock)), FFuture(std::async(std::launch::async, std::move(f)))
    {
    }
    ~Background()
    {
        if (FUnblock)
            FUnblock();
    }
    bool Done() const { return FFuture.wait_for(0ms) == std::future_status::ready; }
    bool WaitDone(std::chrono::milliseconds Limit = 60000ms) const
    {
        return FFuture.wait_for(Limit) == std::future_status::ready;
    }

private:
    std::function<void()> FUnblock;
    std::future<void> FFuture;
};

} // namespace

// ---------------------------------------------------------------------------------------------
// Queue

TEST_F(MessagingTest, ConcurrentProducersKeepTheirOrderAndNothingIsLost)
{
    constexpr int producers = 4;
    constexpr int perProducer = 5000;
    TQxQueue q;
    std::vector<std::thread> threads;
    for (int p = 0; p < producers; ++p)
        threads.emplace_back([&q, p] {
            for (int i = 0; i < perProducer; ++i)
                q.EnQueue(std::make_unique<TCounted>(p, i));
        });

    std::vector<int> next(producers, 0);
    int received = 0;
    while (received < producers * perProducer) {
        auto m = q.GetMessage();
        ASSERT_NE(m, nullptr) << "queue timed out with messages outstanding";
        auto* c = As<TCounted>(m);
        ASSERT_NE(c, nullptr);
        ASSERT_EQ(c->FSeq, next[c->FProducer]) << "producer " << c->FProducer << " out of order";
        ++next[c->FProducer];
        ++received;
    }
    for (auto& t : threads)
        t.join();
    EXPECT_TRUE(q.Empty());
    EXPECT_EQ(q.Length(), 0);
    q.SetTimeOut(0);
    EXPECT_EQ(q.GetMessage(), nullptr);
}

TEST_F(MessagingTest, QueueFreesWhatIsStillQueued)
{
    {
        TQxQueue q;
        q.EnQueue(std::make_unique<TCounted>());
        q.EnQueue(std::make_unique<TCounted>());
        EXPECT_EQ(q.Length(), 2);
        EXPECT_FALSE(q.Empty());
        EXPECT_EQ(gLive.load(), 2);
    }
    EXPECT_EQ(gLive.load(), 0);
}

TEST_F(MessagingTest, EmptyQueueTimesOutAfterItsTimeOut)
{
    TQxQueue q;
    EXPECT_EQ(q.TimeOut(), 10000);
    q.SetTimeOut(10);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(q.GetMessage(), nullptr);
    const auto took = std::chrono::steady_clock::now() - start;
    // The queue counts whole milliseconds, so the wait can end up to one short of the ten.
    EXPECT_GE(took, 9ms);
    EXPECT_LT(took, 60000ms); // a hang guard only
}

TEST_F(MessagingTest, QueuedNullWakesTheReaderAndComesOutAsNull)
{
    TQxQueue q;
    q.SetTimeOut(60000);
    Background reader([&q] {
        auto first = q.GetMessage();
        EXPECT_EQ(first, nullptr);
        auto second = q.GetMessage();
        EXPECT_NE(As<TCounted>(second), nullptr);
    });
    ASSERT_TRUE(ixotest::waitFor([&] { return q.Waiting(); }));
    q.EnQueue(nullptr);
    q.EnQueue(std::make_unique<TCounted>());
    EXPECT_TRUE(reader.WaitDone());
    EXPECT_TRUE(q.Empty());
}

TEST_F(MessagingTest, QueueTimeOutFollowsTheInjectedClock)
{
    TWatchedClock clock;
    TQxQueue q(clock);
    Background reader([&q] { EXPECT_EQ(q.GetMessage(), nullptr); }, [&] { clock.Release(); });
    ASSERT_TRUE(clock.WaiterIsWaiting());
    clock.advance(9999);
    EXPECT_TRUE(clock.WaiterWaitsOn()) << "returned before the 10000 ms default passed";
    clock.advance(1);
    EXPECT_TRUE(reader.WaitDone());
}

// ---------------------------------------------------------------------------------------------
// Messages, reply box, SendSync

TEST_F(MessagingTest, PlainMessageHasNoReplyPath)
{
    TQxMessage m;
    EXPECT_FALSE(m.NoLog());
    EXPECT_TRUE(m.LogString().isEmpty());
    try {
        m.SendReply(std::make_unique<TCounted>());
        FAIL() << "SendReply on a plain message must fail";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Abstract Error"));
    }
}

TEST_F(MessagingTest, AsyncReplyGoesToTheSendersHandler)
{
    TQxMsgHandler sender;
    sender.SetTimeOut(0);
    auto request = std::make_unique<TCounted>(1, 0, &sender);
    request->SendReply(std::make_unique<TCounted>(2, 0));
    auto reply = sender.WaitForMsg();
    ASSERT_NE(As<TCounted>(reply), nullptr);
    EXPECT_EQ(As<TCounted>(reply)->FProducer, 2);
}

// A worker that answers every request with a TCounted carrying the request's value, optionally
// after a pause.
class TAnswering : public TQxThread {
public:
    QString ClassName() const override { return QStringLiteral("TAnswering"); }
    std::atomic<int> FAnswered{0};

protected:
    void HandleMessage(std::unique_ptr<TQxMessage> Msg) override
    {
        auto* request = dynamic_cast<TRequest*>(Msg.get());
        if (!request)
            return;
        // Counted before the reply: the sender may check the count as soon as it has its answer.
        ++FAnswered;
        request->SendReply(std::make_unique<TCounted>(request->FValue));
    }
};

TEST_F(MessagingTest, SendSyncFromManyThreadsGetsEachItsOwnAnswer)
{
    auto server = TQxThread::CreateStarted<TAnswering>();
    constexpr int clients = 4;
    constexpr int perClient = 200;
    std::vector<std::thread> threads;
    std::atomic<int> wrong{0};
    for (int c = 0; c < clients; ++c)
        threads.emplace_back([&, c] {
            TQxMsgHandler me;
            for (int i = 0; i < perClient; ++i) {
                const int value = c * 100000 + i;
                auto reply = me.SendSync(std::make_unique<TRequest>(value), server.get());
                auto* answer = As<TCounted>(reply);
                if (!answer || answer->FProducer != value)
                    ++wrong;
            }
        });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_EQ(server->FAnswered.load(), clients * perClient);
}

TEST_F(MessagingTest, SendSyncWaitsForTheReplyBoxTimeOut)
{
    struct Row {
        const char* name;
        int boxTimeOut; // 0: leave the default
        int expected;
    };
    for (const Row& row : {Row{"default", 0, 10000}, Row{"automation call", 12000, 12000}}) {
        SCOPED_TRACE(row.name);
        TWatchedClock clock;
        TQxMsgHandler sender;
        TQxMsgHandler silent; // never answers
        auto request = std::make_unique<TRequest>(1, clock);
        if (row.boxTimeOut)
            request->ReplyBox().SetTimeOut(row.boxTimeOut);
        EXPECT_EQ(request->ReplyBox().TimeOut(), row.expected);

        std::unique_ptr<TQxMessage> reply = std::make_unique<TCounted>();
        Background waiter([&] { reply = sender.SendSync(std::move(request), &silent); },
                          [&] { clock.Release(); });
        ASSERT_TRUE(clock.WaiterIsWaiting());
        clock.advance(row.expected - 1);
        EXPECT_TRUE(clock.WaiterWaitsOn()) << "returned before its time-out";
        clock.advance(1);
        ASSERT_TRUE(waiter.WaitDone());
        EXPECT_EQ(reply, nullptr);

        // The unanswered request is still with the recipient, which disposes of it.
        silent.SetTimeOut(0);
        auto held = silent.WaitForMsg();
        ASSERT_NE(As<TRequest>(held), nullptr);
        TSyncMsg::FreeUnsent(std::unique_ptr<TSyncMsg>(static_cast<TSyncMsg*>(held.release())));
    }
}

TEST_F(MessagingTest, LateReplyIsFreedOnArrival)
{
    TWatchedClock clock;
    TQxMsgHandler sender;
    TQxMsgHandler receiver;
    receiver.SetTimeOut(0);

    std::unique_ptr<TQxMessage> reply;
    Background waiter([&] { reply = sender.SendSync(std::make_unique<TRequest>(7, clock), &receiver); },
                      [&] { clock.Release(); });
    ASSERT_TRUE(clock.WaiterIsWaiting());
    clock.advance(15000);
    ASSERT_TRUE(waiter.WaitDone());
    EXPECT_EQ(reply, nullptr);

    auto taken = receiver.WaitForMsg();
    auto* request = As<TRequest>(taken);
    ASSERT_NE(request, nullptr);
    EXPECT_TRUE(request->ReplyBox().Read());
    EXPECT_EQ(gLive.load(), 1);
    request->SendReply(std::make_unique<TCounted>(7));
    EXPECT_EQ(gLive.load(), 1) << "the late reply must be freed as it arrives";
    EXPECT_FALSE(request->ReplyBox().ReplySent());
    EXPECT_EQ(request->ReplyBox().Length(), 0);
    taken.reset(); // answered, so no complaint
}

TEST_F(MessagingTest, ReplyBeforeTheReaderWaitsIsKept)
{
    TQxMsgHandler receiver;
    receiver.SetTimeOut(0);
    auto request = std::make_unique<TRequest>(3);
    auto& box = request->ReplyBox();
    receiver.Post(std::move(request));
    auto taken = receiver.WaitForMsg();
    As<TRequest>(taken)->SendReply(std::make_unique<TCounted>(3));
    EXPECT_TRUE(box.ReplySent());
    auto reply = box.GetMessage(); // the request still holds the box
    ASSERT_NE(As<TCounted>(reply), nullptr);
    EXPECT_TRUE(box.Read());
}

// The reply and the sender's time-out race each other: whichever way it falls, every message and
// box is freed exactly once (the sanitizer builds watch the box).
TEST_F(MessagingTest, ReplyRacingTheTimeOutLeaksNothing)
{
    TQxMsgHandler receiver;
    receiver.SetTimeOut(1000);
    std::atomic<bool> stop{false};
    std::thread replier([&] {
        std::mt19937 rng(42);
        for (;;) {
            // Every request posted before the stop is answered: none may be freed unanswered.
            auto m = receiver.WaitForMsg();
            if (!m && stop.load())
                return;
            if (auto* r = As<TRequest>(m)) {
                std::this_thread::sleep_for(std::chrono::microseconds(rng() % 1500));
                r->SendReply(std::make_unique<TCounted>(r->FValue));
            }
        }
    });
    TQxMsgHandler sender;
    int answered = 0;
    for (int i = 0; i < 300; ++i) {
        auto request = std::make_unique<TRequest>(i);
        request->ReplyBox().SetTimeOut(1);
        auto reply = sender.SendSync(std::move(request), &receiver);
        if (reply) {
            EXPECT_EQ(As<TCounted>(reply)->FProducer, i);
            ++answered;
        }
    }
    stop = true;
    receiver.Post(nullptr);
    replier.join();
    RecordProperty("answered", answered);
}

TEST_F(MessagingTest, UnsentRequestIsDisposedOfQuietly)
{
    auto request = std::make_unique<TRequest>();
    TSyncMsg::FreeUnsent(std::move(request));
    EXPECT_EQ(gLive.load(), 0);
    TSyncMsg::FreeUnsent(nullptr);
}

TEST_F(MessagingTest, SendSyncToNoRecipientFailsWithoutWaiting)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    TQxMsgHandler sender;
    std::unique_ptr<TQxMessage> reply = std::make_unique<TCounted>();
    // A programming error: debug builds stop; release builds give no reply and free the request.
    EXPECT_DEBUG_DEATH(reply = sender.SendSync(std::make_unique<TRequest>(), nullptr), "no recipient");
#ifdef QT_NO_DEBUG
    EXPECT_EQ(reply, nullptr);
#endif
}

// ---------------------------------------------------------------------------------------------
// Worker threads

namespace {

// Records what its body handles in a member of its own, and keeps touching that member after the
// loop ends: stopping must wait for the body before the member is destroyed.
class TRecording : public TQxThread {
public:
    QString ClassName() const override { return QStringLiteral("TRecording"); }
    std::vector<int> FSeen;
    std::atomic<bool> FRunning{false};
    std::atomic<bool>* FEnded = nullptr;

protected:
    void Execute() override
    {
        FRunning = true;
        TQxThread::Execute();
        std::this_thread::sleep_for(20ms);
        FSeen.push_back(-1);
        if (FEnded)
            *FEnded = true;
    }
    void HandleMessage(std::unique_ptr<TQxMessage> Msg) override
    {
        if (auto* c = As<TCounted>(Msg))
            FSeen.push_back(c->FSeq);
    }
};

} // namespace

TEST_F(MessagingTest, WorkerHandlesMessagesInPostingOrder)
{
    auto worker = TQxThread::CreateStarted<TRecording>();
    for (int i = 0; i < 100; ++i)
        worker->Post(std::make_unique<TCounted>(0, i));
    ASSERT_TRUE(ixotest::waitFor([&] { return !worker->MsgInQ(); }));
    worker->Shutdown();
    ASSERT_EQ(worker->FSeen.size(), 101u);
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(worker->FSeen[i], i);
}

TEST_F(MessagingTest, DeletingAWaitingWorkerWakesAndWaitsForIt)
{
    std::atomic<bool> ended{false};
    auto worker = std::make_unique<TRecording>();
    worker->FEnded = &ended;
    worker->MsgHandler()->SetTimeOut(60000);
    worker->Start();
    ASSERT_TRUE(ixotest::waitFor([&] { return worker->FRunning.load(); }));
    ASSERT_TRUE(ixotest::waitFor([&] { return worker->MsgHandler()->Waiting(); }));
    worker->Post(std::make_unique<TCounted>());
    const auto start = std::chrono::steady_clock::now();
    worker.reset();
    EXPECT_TRUE(ended.load()) << "the body still ran after the thread was freed";
    EXPECT_LT(std::chrono::steady_clock::now() - start, 30000ms)
        << "stopping waited for the queue's time-out instead of waking the body";
}

TEST_F(MessagingTest, WorkerThatNeverStartedIsFreedQuietly)
{
    auto worker = std::make_unique<TRecording>();
    worker->Post(std::make_unique<TCounted>());
    EXPECT_EQ(worker->ThreadID(), 0u);
    worker.reset();
}

TEST_F(MessagingTest, RequestNobodyHandlesIsAnsweredWithNothing)
{
    auto worker = TQxThread::CreateStarted<TQxThread>();
    TQxMsgHandler sender;
    auto request = std::make_unique<TRequest>();
    request->ReplyBox().SetTimeOut(120000); // waiting this long would mean nobody answered
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(sender.SendSync(std::move(request), worker.get()), nullptr);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(60));
    worker.reset();
}

TEST_F(MessagingTest, ExceptionInTheBodyEndsOnlyTheBody)
{
    class TFailing : public TQxThread {
    protected:
        void HandleMessage(std::unique_ptr<TQxMessage>) override
        {
            throw Exception(QStringLiteral("boom"));
        }
    };
    auto worker = TQxThread::CreateStarted<TFailing>();
    worker->Post(std::make_unique<TCounted>());
    ASSERT_TRUE(ixotest::waitFor([&] { return !worker->MsgInQ(); }));
    worker->Post(std::make_unique<TCounted>()); // nobody reads it now; freed with the handler
    worker.reset();
}

// ---------------------------------------------------------------------------------------------
// GUI thread

TEST_F(MessagingTest, GuiDrainHandlesEveryMessageInOrderOncePerWindowMessage)
{
    int windowMessages = 0;
    int emptyDrains = 0;
    std::vector<int> handled;
    std::unique_ptr<TQxMsgHandlerGUI> agent;
    const QThread* guiThread = QThread::currentThread();
    bool offThread = false;

    winmsg::TMessageWindow mainWindow([&](winmsg::UINT Msg, winmsg::WPARAM W, winmsg::LPARAM L) {
        if (Msg != winmsg::WM_QXINCOMINGMAIL || W != 0 || L != 0)
            return;
        offThread |= QThread::currentThread() != guiThread;
        ++windowMessages;
        if (!agent->MsgInQ())
            ++emptyDrains;
        while (agent->MsgInQ())
            if (auto m = agent->WaitForMsg())
                handled.push_back(As<TCounted>(m)->FSeq);
    });
    agent = std::make_unique<TQxMsgHandlerGUI>(mainWindow.Handle());

    std::thread worker([&] {
        for (int i = 0; i < 100; ++i)
            agent->Post(std::make_unique<TCounted>(0, i));
    });
    worker.join();
    ASSERT_TRUE(ixotest::waitFor([&] { return windowMessages == 100; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(windowMessages, 100);
    EXPECT_FALSE(offThread);
    ASSERT_EQ(handled.size(), 100u);
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(handled[i], i);
    // All 100 were queued before the loop ran: the first drain takes them all.
    EXPECT_EQ(emptyDrains, 99);
    agent.reset();
}

TEST_F(MessagingTest, PostingToAGuiHandlerWhoseWindowIsGoneKeepsTheMessage)
{
    auto window = std::make_unique<winmsg::TMessageWindow>();
    TQxMsgHandlerGUI agent(window->Handle());
    window.reset();
    agent.Post(std::make_unique<TCounted>());
    EXPECT_TRUE(agent.MsgInQ());
    QCoreApplication::processEvents();
    EXPECT_EQ(gLive.load(), 1); // freed with the handler
}

// ---------------------------------------------------------------------------------------------
// What reaches the log

class MessagingLogTest : public MessagingTest {
protected:
    void SetUp() override
    {
        MessagingTest::SetUp();
        ASSERT_TRUE(FLog.Started());
    }
    TLogCapture FLog;
};

TEST_F(MessagingLogTest, TimeOutIsSilentAndTheGuiHandlerNotesItsEnd)
{
    {
        TQxQueue q;
        q.SetTimeOut(10);
        EXPECT_EQ(q.GetMessage(), nullptr);
    }
    EXPECT_FALSE(FLog.Text().contains(QStringLiteral("GetMessage")));
    {
        winmsg::TMessageWindow window;
        TQxMsgHandlerGUI agent(window.Handle());
    }
    EXPECT_TRUE(FLog.Text().contains(QStringLiteral(
        "<Module>: TQxMsgHandlerGUI\r\n<Function>: Destroy\r\n<Description>: \r\n")))
        << FLog.Text().toStdString();
}

TEST_F(MessagingLogTest, WorkerWritesIntoItsCreatorsLogUntilItIsFreed)
{
    auto worker = TQxThread::CreateStarted<TRecording>();
    const quint32 tid = worker->ThreadID();
    EXPECT_NE(tid, TQxMasterLogger::CurrentThreadId());
    ASSERT_TRUE(ixotest::waitFor([&] { return MyLog()->IsUsedByThread(tid); }));
    ASSERT_TRUE(ixotest::waitFor([&] { return FLog.Text().contains(QStringLiteral("<Description>: Started")); }));
    const QString text = FLog.Text();
    EXPECT_TRUE(text.contains(QStringLiteral("<Module>: TRecording\r\n<Function>: Execute\r\n<Description>: Started")));
    EXPECT_TRUE(text.contains(QStringLiteral("<ThreadId>: %1").arg(tid)));
    worker.reset();
    EXPECT_FALSE(MyLog()->IsUsedByThread(tid));
    EXPECT_TRUE(MyLog()->IsUsedByThread(TQxMasterLogger::CurrentThreadId()));
}

TEST_F(MessagingLogTest, UnansweredRequestIsReportedUnderItsOwnName)
{
    TQxMsgHandler sender;
    TQxMsgHandler receiver;
    receiver.SetTimeOut(0);
    auto request = std::make_unique<TRequest>();
    request->ReplyBox().SetTimeOut(0);
    EXPECT_EQ(sender.SendSync(std::move(request), &receiver), nullptr);
    auto taken = receiver.WaitForMsg();
    ASSERT_NE(As<TRequest>(taken), nullptr);
    const int live = gLive;

    // Free refuses, in every build, and the request stays with the code that freed it.
    try {
        TQxMessage::Free(taken);
        ADD_FAILURE() << "freed an unanswered request";
    } catch (const EQxException& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("No reply sent!"));
        EXPECT_EQ(e.Module(), QStringLiteral("TRequest"));
        EXPECT_EQ(e.ProcedureName(), QStringLiteral("Destroy"));
    }
    ASSERT_NE(As<TRequest>(taken), nullptr);
    EXPECT_EQ(gLive, live);
    // Answered (late: the sender has gone), it is freed like any message.
    taken->SendReply(nullptr);
    TQxMessage::Free(taken);
    EXPECT_EQ(taken, nullptr);
    EXPECT_EQ(gLive, live - 1);

    // Destroyed without Free, the request goes and the failure is an error entry under its name.
    auto lost = std::make_unique<TRequest>();
    lost->ReplyBox().SetTimeOut(0);
    EXPECT_EQ(sender.SendSync(std::move(lost), &receiver), nullptr);
    receiver.WaitForMsg().reset();
    const QString text = FLog.Text();
    EXPECT_TRUE(text.contains(QStringLiteral("<Module>: TRequest")) &&
                text.contains(QStringLiteral("Error in Destroy: No reply sent!")))
        << text.toStdString();
}

} // namespace QxMessagingTestFile
