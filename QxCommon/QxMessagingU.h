#pragma once
// Message passing between threads. Every thread talks to the others by handing over message
// objects: a message is created by the sender, posted into the receiver's queue and from then on
// belongs to whoever takes it out (std::unique_ptr all the way).
//
//  - TQxQueue: FIFO with a blocking read bounded by TimeOut (10000 ms). A nullptr message may be
//    queued; it comes out like a time-out and serves to wake a waiting reader.
//  - TSyncMsg: a request whose sender blocks until the answer arrives in the request's one-shot
//    reply box (TRaRudiBox). The box is shared by the sender and the request, so a reply that
//    comes after the sender gave up is freed on arrival and the box itself goes with the last of
//    the two.
//  - TAsyncMsg: a message whose replies are posted to the handler it names.
//  - TQxMsgHandler: one queue, read by one thread; TQxMsgHandlerGUI also wakes the GUI thread
//    with window message 0x471 per posted message, and the window drains the queue.
//  - TQxThread: a worker thread with its own handler; deleting it stops it.

#include "QxCommon/QxClockU.h"
#include "QxCommon/SystemU.h"
#include "platform/winmsg/WinMsg.h"

#include <QString>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <new>
#include <thread>
#include <utility>

class TQxMessage;
class TSyncMsg;

// Everything messages can be posted to. Handlers are owned by whoever created them and are never
// freed through this interface, so references to it may be copied freely across threads.
class IQxMsgHandler {
public:
    // Takes the message over; a nullptr message wakes the reader.
    virtual void Post(std::unique_ptr<TQxMessage> Msg) = 0;

protected:
    ~IQxMsgHandler() = default;
};

class TQxMessage : public TObject {
public:
    TQxMessage() = default;
    ~TQxMessage() override = default;
    TQxMessage(const TQxMessage&) = delete;
    TQxMessage& operator=(const TQxMessage&) = delete;

    QString ClassName() const override { return QStringLiteral("TQxMessage"); }

    // A silent message: code that logs the messages it passes on writes only the class name.
    bool NoLog() const { return FNoLog; }
    void SetNoLog(bool Value) { FNoLog = Value; }

    // Delivers a reply to whoever sent this message. A message kind without a reply path throws
    // the abstract-method error.
    virtual void SendReply(std::unique_ptr<TQxMessage> Msg);
    // The message's text for the log.
    virtual QString LogString() const { return QString(); }

    // The way to dispose of a message taken out of a queue. An unanswered synchronous request is
    // not freed: EQxException "No reply sent!" (module: the request's class name, procedure
    // "Destroy") reaches the caller and Msg still holds the request, to be answered or freed
    // with TSyncMsg::FreeUnsent. Anything else is freed and Msg left empty.
    static void Free(std::unique_ptr<TQxMessage>& Msg);

private:
    bool FNoLog = false;
};

class TQxQueue : public TObject {
public:
    static constexpr int DefaultTimeOut = 10000;

    // Clock: what time-outs are measured against (tests hand in a clock they move).
    explicit TQxQueue(const IQxClock& Clock = TQxSystemClock::Instance());
    // Messages still queued are freed with the queue.
    ~TQxQueue() override;
    TQxQueue(const TQxQueue&) = delete;
    TQxQueue& operator=(const TQxQueue&) = delete;

    QString ClassName() const override { return QStringLiteral("TQxQueue"); }

    // Any thread. nullptr is queued like any message.
    virtual void EnQueue(std::unique_ptr<TQxMessage> Msg);
    // The queue's reading thread: the oldest message, or nullptr after TimeOut ms (or a failed
    // wait, or a queued nullptr). TimeOut 0 does not wait; a negative TimeOut waits without limit.
    virtual std::unique_ptr<TQxMessage> GetMessage();

    // Hints only: another thread may change the queue right after.
    bool Empty() const { return FCount.load(std::memory_order_acquire) == 0; }
    int Length() const { return FCount.load(std::memory_order_acquire); }

    int TimeOut() const { return FTimeOut.load(std::memory_order_relaxed); }
    void SetTimeOut(int Value) { FTimeOut.store(Value, std::memory_order_relaxed); }

    // The reader is blocked in GetMessage with its deadline fixed: a message queued or a clock
    // moved from now on is what it sees. Lets a test wait for a thread to reach its wait instead
    // of guessing how long that takes.
    bool Waiting() const { return FWaiting.load(std::memory_order_acquire) > 0; }

protected:
    // With FCS held: waits until a message is queued or TimeOut passes; true when one is queued.
    bool WaitForMessage(std::unique_lock<std::mutex>& Lock);
    // With FCS held and the queue not empty.
    std::unique_ptr<TQxMessage> PopLocked();
    void PushLocked(std::unique_ptr<TQxMessage> Msg);

    mutable std::mutex FCS;
    std::condition_variable FLock; // signalled while FQ holds a message
    std::deque<std::unique_ptr<TQxMessage>> FQ;

private:
    // With FCS held, once the reader is done waiting.
    virtual void AfterRead() {}

    const IQxClock& FClock;
    const bool FSteadyClock; // the system clock: one wait; any other: short slices
    std::atomic<int> FTimeOut{DefaultTimeOut};
    std::atomic<int> FCount{0};
    std::atomic<int> FWaiting{0};
};

// The one-shot reply box of a TSyncMsg: one replier, one waiting reader. Once the reader has
// returned from its wait (with the reply or after its time-out), a reply put in later is freed at
// once. The box lives as long as either side still holds it.
class TRaRudiBox : public TQxQueue {
public:
    using TQxQueue::TQxQueue;
    QString ClassName() const override { return QStringLiteral("TRaRudiBox"); }

    // The replying side. The waiting side reads with GetMessage.
    void EnQueue(std::unique_ptr<TQxMessage> Msg) override;

    // The reader has returned from its wait.
    bool Read() const;
    // A reply was put in while the reader still waited.
    bool ReplySent() const;

private:
    void AfterRead() override { FRead = true; }

    bool FRead = false;      // guarded by FCS
    bool FReplySent = false; // guarded by FCS
};

class TSyncMsg : public TQxMessage {
public:
    // Clock: what the reply box's time-out is measured against.
    explicit TSyncMsg(const IQxClock& Clock = TQxSystemClock::Instance());
    // Requests are disposed of with TQxMessage::Free, which refuses an unanswered one, or with
    // FreeUnsent. Destroying an unanswered request any other way still releases it (a destructor
    // cannot raise) and writes "No reply sent!" to the log at error level, in every build.
    ~TSyncMsg() override;

    QString ClassName() const override { return QStringLiteral("TSyncMsg"); }

    // Answers the request; the reply goes to the waiting sender, who owns it from then on.
    void SendReply(std::unique_ptr<TQxMessage> Msg) override;
    // Whether an incoming message is the answer this request waits for.
    virtual bool IsValidReply(const TQxMessage* Msg) const;

    // Set its TimeOut before sending when the default 10000 ms does not fit.
    TRaRudiBox& ReplyBox() const { return *FReplyBox; }
    bool ReplySent() const { return FReplySent.load(std::memory_order_acquire); }

    // Disposes of a request that will never be answered (for instance one its creator carried out
    // itself instead of posting it), without the unanswered check.
    static void FreeUnsent(std::unique_ptr<TSyncMsg> Msg);
    // TQxMessage::Free for a request held as such.
    static void Free(std::unique_ptr<TSyncMsg>& Msg);

private:
    friend class TQxMsgHandler;

    std::shared_ptr<TRaRudiBox> FReplyBox;
    std::atomic<bool> FReplySent{false};
    // The full class name, taken while the whole object still exists (the destructor only sees
    // this class), for the unanswered report.
    QString FSentAs;
};

class TAsyncMsg : public TQxMessage {
public:
    // From: where replies go; may be nullptr for a message nobody answers. Not owned.
    explicit TAsyncMsg(IQxMsgHandler* From = nullptr) : FReplyTo(From) {}

    QString ClassName() const override { return QStringLiteral("TAsyncMsg"); }

    // Posts the reply to the handler given at creation.
    void SendReply(std::unique_ptr<TQxMessage> Msg) override;
    IQxMsgHandler* ReplyTo() const { return FReplyTo; }

private:
    IQxMsgHandler* FReplyTo;
};

// An end point with one queue, read by exactly one thread. The queue is freed with the handler;
// the owner frees the handler only when no thread can be waiting on it any more.
class TQxMsgHandler : public TObject, public IQxMsgHandler {
public:
    explicit TQxMsgHandler(const IQxClock& Clock = TQxSystemClock::Instance());
    ~TQxMsgHandler() override;
    TQxMsgHandler(const TQxMsgHandler&) = delete;
    TQxMsgHandler& operator=(const TQxMsgHandler&) = delete;

    QString ClassName() const override { return QStringLiteral("TQxMsgHandler"); }

    void Post(std::unique_ptr<TQxMessage> Msg) override;
    // Hands Msg to the recipient.
    void Send(std::unique_ptr<TQxMessage> Msg, IQxMsgHandler* Recipient);
    // Posts the request and waits on its reply box: the reply (owned by the caller), or nullptr
    // when the box's time-out passed first.
    std::unique_ptr<TQxMessage> SendSync(std::unique_ptr<TSyncMsg> Msg, IQxMsgHandler* Recipient);
    // The next message, or nullptr after the queue's time-out (or a failed wait, or a queued
    // nullptr). Only the handler's reading thread calls it.
    std::unique_ptr<TQxMessage> WaitForMsg();

    bool MsgInQ() const { return !FQueue->Empty(); }
    // Messages queued and not yet taken; any thread.
    int Queued() const { return FQueue->Length(); }
    // The reading thread is blocked waiting for a message (TQxQueue::Waiting).
    bool Waiting() const { return FQueue->Waiting(); }
    int TimeOut() const { return FQueue->TimeOut(); }
    void SetTimeOut(int Value) { FQueue->SetTimeOut(Value); }

protected:
    explicit TQxMsgHandler(std::unique_ptr<TQxQueue> Queue);
    TQxQueue& Queue() const { return *FQueue; }

private:
    std::unique_ptr<TQxQueue> FQueue;
};

// The queue of the GUI thread's handler: every message queued also posts window message 0x471
// (both parameters 0) to the bound window, whose handler drains the queue on the GUI thread.
class TGUIQueue : public TQxQueue {
public:
    explicit TGUIQueue(winmsg::HWND Handle, const IQxClock& Clock = TQxSystemClock::Instance());
    QString ClassName() const override { return QStringLiteral("TGUIQueue"); }

    void EnQueue(std::unique_ptr<TQxMessage> Msg) override;
    winmsg::HWND Handle() const { return FHandle; }

private:
    winmsg::HWND FHandle;
};

// The GUI thread's handler, bound to a window. When the window is gone, posts still queue the
// message; only the wake-up is lost.
class TQxMsgHandlerGUI : public TQxMsgHandler {
public:
    explicit TQxMsgHandlerGUI(winmsg::HWND Handle,
                              const IQxClock& Clock = TQxSystemClock::Instance());
    ~TQxMsgHandlerGUI() override;

    QString ClassName() const override { return QStringLiteral("TQxMsgHandlerGUI"); }
    winmsg::HWND Handle() const { return FHandle; }

private:
    winmsg::HWND FHandle;
};

// A worker thread with its own handler: posting to the thread posts to its handler's queue.
//
// The body is Execute; the default body is the loop every worker follows: join the creator's log,
// write "Started", then until terminated wait for a message and hand each non-null one to
// HandleMessage. The handler's TimeOut bounds how long the loop takes to notice termination.
//
// Stopping a thread is deleting it: before any part of the object is destroyed, the thread leaves
// its log, the termination flag is set, a nullptr message wakes the body and the body is waited
// for; then the handler is freed. For this to happen before a derived class's members go,
// TQxThread must be the first base class of its descendants (the compiler warns otherwise), and a
// descendant that is not freed through delete calls Shutdown() first in its own destructor.
class TQxThread : public TObject, public IQxMsgHandler {
public:
    explicit TQxThread(const IQxClock& Clock = TQxSystemClock::Instance());
    ~TQxThread() override;
    TQxThread(const TQxThread&) = delete;
    TQxThread& operator=(const TQxThread&) = delete;
    // Allocation that pairs with the stopping delete below (out of line, or the compiler takes
    // the pair for a mismatch).
    static void* operator new(std::size_t Size);
    void operator delete(TQxThread* Thread, std::destroying_delete_t);

    // Creates a thread of class T and starts it once it is fully built.
    template <class T, class... Args>
    static std::unique_ptr<T> CreateStarted(Args&&... A)
    {
        auto t = std::make_unique<T>(std::forward<Args>(A)...);
        t->Start();
        return t;
    }

    QString ClassName() const override { return QStringLiteral("TQxThread"); }

    // Starts the body (threads are created suspended). Once only.
    void Start();
    // The first three steps of stopping (leave the log, terminate and wake, wait). Idempotent.
    void Shutdown();

    void Post(std::unique_ptr<TQxMessage> Msg) override;
    void Send(std::unique_ptr<TQxMessage> Msg, IQxMsgHandler* Recipient);
    bool MsgInQ() const { return FMsgHandler->MsgInQ(); }
    TQxMsgHandler* MsgHandler() const { return FMsgHandler.get(); }

    void Terminate() { FTerminated.store(true); }
    bool Terminated() const { return FTerminated.load(); }
    // The body's thread id as the logs know it; 0 before Start.
    quint32 ThreadID() const { return FThreadID.load(); }
    // The id of the thread that created this one; the body joins its log.
    quint32 CreatorThreadID() const { return FCreatorThreadID; }

protected:
    virtual void Execute();
    // The body's first step: share the creator thread's log. Bodies of their own call it too.
    void JoinCreatorLog();
    // Handles one message taken out by the default body; the message is freed afterwards unless
    // passed on. The base handles nothing: it frees the message, answering a request with nothing.
    virtual void HandleMessage(std::unique_ptr<TQxMessage> Msg);

private:
    void Run();

    std::unique_ptr<TQxMsgHandler> FMsgHandler;
    std::thread FThread;
    std::atomic<bool> FTerminated{false};
    std::atomic<quint32> FThreadID{0};
    std::atomic<bool> FRunning{false}; // the body has published its id
    quint32 FCreatorThreadID;
    std::atomic<bool> FStarted{false};
    std::atomic<bool> FStopped{false};
    std::mutex FLogLock; // joining and leaving the log never interleave
};
