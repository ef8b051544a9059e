// What a hand-over between threads costs: every server message, telephony event and automation
// call crosses threads through these queues.
//
//  - PingPong: one message to another thread and one back, through handlers, against the same
//    round trip through a bare mutex and condition variable (the floor for a blocking hand-off),
//    with unbounded and with bounded waits.
//  - GuiWakeUp: a worker posts to the GUI thread's handler and waits until the drain has handled
//    the message, against a queued QMetaObject::invokeMethod doing the same.
//  - MillionMessages: four producers, one reader, one million messages; none may be lost.
#include "QxCommon/QxMessagingU.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QObject>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

namespace {

class TSeqMsg : public TQxMessage {
public:
    TSeqMsg(int Producer, int Seq) : FProducer(Producer), FSeq(Seq) {}
    int FProducer;
    int FSeq;
};

void BM_PingPong_QxMsgHandler(benchmark::State& state)
{
    TQxMsgHandler a;
    TQxMsgHandler b;
    std::thread echo([&] {
        for (;;) {
            auto m = b.WaitForMsg();
            if (!m)
                return; // nullptr ends the echo
            a.Post(std::move(m));
        }
    });
    for (auto _ : state) {
        b.Post(std::make_unique<TQxMessage>());
        auto back = a.WaitForMsg();
        benchmark::DoNotOptimize(back.get());
    }
    b.Post(nullptr);
    echo.join();
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PingPong_QxMsgHandler)->UseRealTime();

// One slot per direction, handed over under a mutex with a condition variable.
struct TSlot {
    std::mutex M;
    std::condition_variable CV;
    bool Full = false;
    int Value = 0;

    void Put(int V)
    {
        {
            std::lock_guard l(M);
            Value = V;
            Full = true;
        }
        CV.notify_one();
    }
    int Take()
    {
        std::unique_lock l(M);
        CV.wait(l, [this] { return Full; });
        Full = false;
        return Value;
    }
};

void BM_PingPong_MutexCondVar(benchmark::State& state)
{
    TSlot toB;
    TSlot toA;
    std::thread echo([&] {
        for (;;) {
            const int v = toB.Take();
            if (v < 0)
                return;
            toA.Put(v);
        }
    });
    int i = 0;
    for (auto _ : state) {
        toB.Put(++i);
        benchmark::DoNotOptimize(toA.Take());
    }
    toB.Put(-1);
    echo.join();
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PingPong_MutexCondVar)->UseRealTime();

// The same with the waits bounded, as every queue wait is: the difference to the above is the
// kernel timer that a bounded wait arms.
struct TTimedSlot : TSlot {
    int TakeWithin(std::chrono::milliseconds Limit)
    {
        std::unique_lock l(M);
        if (!CV.wait_for(l, Limit, [this] { return Full; }))
            return 0;
        Full = false;
        return Value;
    }
};

void BM_PingPong_MutexCondVarTimed(benchmark::State& state)
{
    using namespace std::chrono_literals;
    TTimedSlot toB;
    TTimedSlot toA;
    std::thread echo([&] {
        for (;;) {
            const int v = toB.TakeWithin(10000ms);
            if (v < 0)
                return;
            if (v > 0)
                toA.Put(v);
        }
    });
    int i = 0;
    for (auto _ : state) {
        toB.Put(++i);
        benchmark::DoNotOptimize(toA.TakeWithin(10000ms));
    }
    toB.Put(-1);
    echo.join();
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PingPong_MutexCondVarTimed)->UseRealTime();

// A thread with an event loop standing in for the GUI thread, holding a window, a GUI handler
// bound to it and a plain context object for invokeMethod.
class TGuiThread {
public:
    TGuiThread()
    {
        std::promise<void> ready;
        FThread = std::thread([this, &ready] {
            QEventLoop loop;
            FLoop = &loop;
            QObject context;
            winmsg::TMessageWindow window([this](winmsg::UINT Msg, winmsg::WPARAM, winmsg::LPARAM) {
                if (Msg != winmsg::WM_QXINCOMINGMAIL)
                    return;
                while (FAgent->MsgInQ())
                    if (auto m = FAgent->WaitForMsg())
                        Handled();
            });
            TQxMsgHandlerGUI agent(window.Handle());
            FAgent = &agent;
            FContext = &context;
            ready.set_value();
            loop.exec();
            FAgent = nullptr;
        });
        ready.get_future().wait();
    }
    ~TGuiThread()
    {
        QMetaObject::invokeMethod(FContext, [this] { FLoop->quit(); }, Qt::QueuedConnection);
        FThread.join();
    }

    void Handled()
    {
        FHandled.fetch_add(1, std::memory_order_release);
        FHandled.notify_one();
    }
    void WaitHandled(long Count)
    {
        for (long seen = FHandled.load(std::memory_order_acquire); seen < Count;
             seen = FHandled.load(std::memory_order_acquire))
            FHandled.wait(seen, std::memory_order_acquire);
    }

    std::atomic<long> FHandled{0};
    TQxMsgHandlerGUI* FAgent = nullptr;
    QObject* FContext = nullptr;

private:
    QEventLoop* FLoop = nullptr;
    std::thread FThread;
};

void BM_GuiWakeUp_GUIQueue(benchmark::State& state)
{
    TGuiThread gui;
    long expected = 0;
    for (auto _ : state) {
        gui.FAgent->Post(std::make_unique<TQxMessage>());
        gui.WaitHandled(++expected);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_GuiWakeUp_GUIQueue)->UseRealTime();

void BM_GuiWakeUp_InvokeMethodQueued(benchmark::State& state)
{
    TGuiThread gui;
    long expected = 0;
    for (auto _ : state) {
        QMetaObject::invokeMethod(gui.FContext, [&gui] { gui.Handled(); }, Qt::QueuedConnection);
        gui.WaitHandled(++expected);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_GuiWakeUp_InvokeMethodQueued)->UseRealTime();

void BM_MillionMessages(benchmark::State& state)
{
    constexpr int producers = 4;
    constexpr int perProducer = 250000;
    long lost = 0;
    long outOfOrder = 0;
    for (auto _ : state) {
        TQxMsgHandler reader;
        std::vector<std::thread> threads;
        for (int p = 0; p < producers; ++p)
            threads.emplace_back([&reader, p] {
                for (int i = 0; i < perProducer; ++i)
                    reader.Post(std::make_unique<TSeqMsg>(p, i));
            });
        std::vector<int> next(producers, 0);
        int received = 0;
        while (received < producers * perProducer) {
            auto m = reader.WaitForMsg();
            if (!m)
                break; // a time-out here means messages were lost
            auto* s = static_cast<TSeqMsg*>(m.get());
            if (s->FSeq != next[s->FProducer])
                ++outOfOrder;
            next[s->FProducer] = s->FSeq + 1;
            ++received;
        }
        for (auto& t : threads)
            t.join();
        lost += producers * perProducer - received;
    }
    state.counters["lost"] = static_cast<double>(lost);
    state.counters["outOfOrder"] = static_cast<double>(outOfOrder);
    if (lost != 0 || outOfOrder != 0)
        state.SkipWithError("messages lost or out of order");
    state.SetItemsProcessed(state.iterations() * producers * perProducer);
}
BENCHMARK(BM_MillionMessages)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv); // event loops need the application object
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
