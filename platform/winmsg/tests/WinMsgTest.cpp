// Posted window messages: delivery on the receiver's thread in posting order, and posts to a
// receiver that has gone.
#include "platform/winmsg/WinMsg.h"

#include "testsupport/TestSupport.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>
#include <tuple>
#include <vector>

using namespace winmsg;

namespace {

using TSeen = std::tuple<UINT, WPARAM, LPARAM>;

// A receiver of the kind the main window is: an object of its own class holding a handle.
class TReceiver : public QObject {
public:
    TReceiver() : FHandle(this) {}
    HWND Handle() const { return FHandle.Handle(); }
    std::vector<TSeen> FSeen;
    std::vector<QThread*> FThreads;

protected:
    void customEvent(QEvent* Event) override
    {
        const auto* m = TWindowMessageEvent::From(Event);
        if (!m)
            return;
        FSeen.emplace_back(m->Msg(), m->WParam(), m->LParam());
        FThreads.push_back(QThread::currentThread());
    }

private:
    // Declared last, so destroyed first: the receiver is unregistered before its vectors go.
    TWindowHandle FHandle;
};

} // namespace

TEST(WinMsgTest, NumbersOfTheProgramsWindowMessages)
{
    // Each number is an offset from WM_USER, 0x400 or 1024: 113 more gives 1137, which is 0x471.
    EXPECT_EQ(WM_QXINCOMINGMAIL, 0x471u);
    EXPECT_EQ(WM_QXINCOMINGMAIL, 1137u);
    EXPECT_EQ(WM_QXSHUTDOWN, 1026u);
    EXPECT_EQ(WM_QXSHUTDOWNNOFLASH, 1028u);
    EXPECT_EQ(WM_QXSHUTDOWNNOFLASH, 0x404u);
    EXPECT_EQ(WM_QXREMOVEPANEL, 0x401u);
    EXPECT_EQ(WM_QXSETCOLUMNS, 0x402u);
    EXPECT_EQ(WM_QXDEFERRED3, 0x403u);
    EXPECT_EQ(WM_QXTRAYICON, 1025u);
    EXPECT_EQ(WM_QXMEMOCTRLENTER, 1073u);
}

TEST(WinMsgTest, PostsFromOtherThreadsArriveInOrderOnTheReceiversThread)
{
    TReceiver window;
    ASSERT_NE(window.Handle(), 0u);
    EXPECT_TRUE(IsWindow(window.Handle()));

    // The thread gets a copy of the handle, not the receiver. The negative lParam values check
    // that the sign survives the trip.
    std::thread poster([h = window.Handle()] {
        for (int i = 0; i < 50; ++i)
            EXPECT_TRUE(PostMessage(h, WM_USER + 113, WPARAM(i), LPARAM(-i)));
    });
    // All 50 posts are finished before this thread runs its event loop, so anything already seen
    // would have been delivered directly on the posting thread.
    poster.join();
    EXPECT_TRUE(window.FSeen.empty()) << "posted messages are delivered later, by the event loop";
    // Asserted, because the loop below indexes 50 entries.
    ASSERT_TRUE(ixotest::waitFor([&] { return window.FSeen.size() == 50; }));
    for (int i = 0; i < 50; ++i)
        EXPECT_EQ(window.FSeen[i], TSeen(0x471, WPARAM(i), LPARAM(-i)));
    for (auto* t : window.FThreads)
        EXPECT_EQ(t, QThread::currentThread());
}

TEST(WinMsgTest, PostToAReceiverThatIsGoneIsDropped)
{
    HWND gone = 0;
    {
        // The handler fails the test if it ever runs; the message posted below is still queued
        // when the window is destroyed.
        TMessageWindow window([](UINT, WPARAM, LPARAM) { ADD_FAILURE() << "delivered to a gone window"; });
        gone = window.Handle();
        EXPECT_TRUE(PostMessage(gone, WM_QXSHUTDOWN, 1, 0)); // pending when the window goes
    }
    EXPECT_FALSE(IsWindow(gone));
    EXPECT_FALSE(PostMessage(gone, WM_QXSHUTDOWN, 0, 0));
    EXPECT_FALSE(PostMessage(0, WM_QXSHUTDOWN, 0, 0));
    // Gives the pending message its chance to arrive. It left the queue with the window, so the
    // handler must stay silent.
    QCoreApplication::processEvents();

    // A handle is never handed out again, so a stale one cannot reach a newer window.
    TMessageWindow next;
    EXPECT_NE(next.Handle(), gone);
}

TEST(WinMsgTest, ReceiverGoingWhileAnotherThreadPostsIsSafe)
{
    // Starts as 0, which names no window, so posts made before the first round count as dropped.
    std::atomic<HWND> target{0};
    std::atomic<bool> stop{false};
    std::atomic<int> dropped{0};
    std::thread poster([&] {
        while (!stop.load())
            if (!PostMessage(target.load(), WM_QXINCOMINGMAIL))
                ++dropped;
    });
    // Needs no atomic: the windows live on this thread, so their handler runs here too.
    int delivered = 0;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // At least 50 windows come and go. If the poster has seen no drop by then, rounds continue
    // until it has or five seconds have passed, so a thread that starts late does not fail the
    // test.
    for (int round = 0; round < 50 || (dropped.load() == 0 && std::chrono::steady_clock::now() < until);
         ++round) {
        auto window = std::make_unique<TMessageWindow>([&](UINT, WPARAM, LPARAM) { ++delivered; });
        target = window->Handle();
        QCoreApplication::processEvents();
        // The window goes while the poster may be using its handle. The target keeps the old
        // number until the next round, so posts in between are refused.
        window.reset();
        QCoreApplication::processEvents();
    }
    stop = true;
    poster.join();
    EXPECT_GT(dropped.load(), 0);
}

TEST(WinMsgTest, ReceiverOnAnotherThreadGetsItsMessagesThere)
{
    std::promise<HWND> ready;
    std::vector<TSeen> seen;
    std::thread::id seenOn;
    std::thread gui([&] {
        QEventLoop loop;
        // Created on this thread, so its messages are delivered here. Declared after the loop, it
        // is destroyed before the loop its handler refers to.
        TMessageWindow window([&](UINT Msg, WPARAM W, LPARAM L) {
            seen.emplace_back(Msg, W, L);
            seenOn = std::this_thread::get_id();
            if (Msg == WM_QXSHUTDOWN)
                loop.quit();
        });
        // Handed out only once the window is registered. Messages posted before exec starts wait
        // in the queue, so quit is called on a running loop.
        ready.set_value(window.Handle());
        loop.exec();
    });
    // Read before the join, after which the thread object no longer has this id.
    const std::thread::id guiId = gui.get_id();
    const HWND window = ready.get_future().get();
    EXPECT_TRUE(PostMessage(window, WM_QXSHUTDOWNNOFLASH, 7, 0));
    EXPECT_TRUE(PostMessage(window, WM_QXSHUTDOWN, 0, 0));
    // Once joined, the thread can no longer write seen and seenOn, so they are read without a
    // lock.
    gui.join();
    EXPECT_EQ(seen, (std::vector<TSeen>{TSeen(1028, 7, 0), TSeen(1026, 0, 0)}));
    EXPECT_EQ(seenOn, guiId);
    EXPECT_FALSE(IsWindow(window));
}
