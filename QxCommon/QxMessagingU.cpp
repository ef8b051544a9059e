/*
 * Passes owned messages between threads through mutex-guarded queues and lets a sender wait for a
 * reply. A message moves from sender to queue to reader, so it has one owner at a time. A
 * synchronous request shares a reply box with its sender, who posts the request and then waits on
 * the box; a box already read frees a late reply. A thread handles messages from its own queue
 * until it is terminated, and its shutdown sets the flag, posts a null message to wake it and
 * joins.
 */
#include "QxCommon/QxMessagingU.h"

#include "QxCommon/LogU.h"
#include "QxCommon/QxExceptionU.h"

#include <algorithm>
#include <chrono>

namespace {

// How often a wait measured against a clock other than the system clock looks at that clock:
// such a clock moves without telling anyone.
constexpr std::int64_t ForeignClockSliceMs = 2;

} // namespace

// ---------------------------------------------------------------------------------------------
// TQxMessage

void TQxMessage::SendReply(std::unique_ptr<TQxMessage>)
{
    // The default for message types without a way to reply. The reply handed in is freed as the
    // exception leaves.
    throw Exception(QStringLiteral("Abstract Error"));
}

// ---------------------------------------------------------------------------------------------
// TQxQueue

TQxQueue::TQxQueue(const IQxClock& Clock)
    : FClock(Clock), FSteadyClock(dynamic_cast<const TQxSystemClock*>(&Clock) != nullptr)
{
}

TQxQueue::~TQxQueue() = default;

// The caller holds FCS. FCount is set to the size of FQ before the mutex is released, so the two
// must change together. A null message is stored and counted like the others; Shutdown uses one as
// a wake-up.
void TQxQueue::PushLocked(std::unique_ptr<TQxMessage> Msg)
{
    FQ.push_back(std::move(Msg));
    FCount.store(static_cast<int>(FQ.size()), std::memory_order_release);
}

// The caller holds FCS and has made sure that FQ is not empty, as front() on an empty deque is
// undefined. GetMessage pops after WaitForMessage has returned true.
std::unique_ptr<TQxMessage> TQxQueue::PopLocked()
{
    auto msg = std::move(FQ.front());
    FQ.pop_front();
    FCount.store(static_cast<int>(FQ.size()), std::memory_order_release);
    return msg;
}

void TQxQueue::EnQueue(std::unique_ptr<TQxMessage> Msg)
{
    {
        std::lock_guard lock(FCS);
        PushLocked(std::move(Msg));
    }
    // Notified after the mutex is released, so the woken reader does not block on it at once. A
    // message queued before a reader starts to wait is not missed, because the wait checks FQ
    // first.
    FLock.notify_one();
}

// Called with Lock held and returns with it held; true means FQ has a message that PopLocked may
// take.
bool TQxQueue::WaitForMessage(std::unique_lock<std::mutex>& Lock)
{
    const auto queued = [this] { return !FQ.empty(); };
    if (queued())
        return true;
    // Zero polls without waiting, a negative value waits without limit, and a positive one is a
    // limit in milliseconds.
    const int timeOut = TimeOut();
    if (timeOut == 0)
        return false;
    // Counts a reader in FWaiting while it waits and takes it out again on each way out, an
    // exception included. A poll, or a read that finds a message at once, is not counted.
    struct TWaitingMark {
        std::atomic<int>& Count;
        explicit TWaitingMark(std::atomic<int>& C) : Count(C) { Count.fetch_add(1, std::memory_order_release); }
        ~TWaitingMark() { Count.fetch_sub(1, std::memory_order_release); }
    };
    if (timeOut < 0) {
        const TWaitingMark mark(FWaiting);
        FLock.wait(Lock, queued);
        return true;
    }
    // Fixed once, so a wake-up without a message does not lengthen the wait: a time-out of 50
    // starting at 1000 ends at 1050 however often the loop runs.
    const std::int64_t deadline = FClock.NowMs() + timeOut;
    const TWaitingMark mark(FWaiting);
    for (;;) {
        const std::int64_t left = deadline - FClock.NowMs();
        if (left <= 0)
            return queued();
        // The system clock advances along with the wait, so the whole remainder can be slept
        // through. With another clock and 50 left, the wait lasts 2 ms before that clock is read
        // again; with 1 left, it lasts 1 ms.
        const std::int64_t slice = FSteadyClock ? left : std::min(left, ForeignClockSliceMs);
        if (FLock.wait_for(Lock, std::chrono::milliseconds(slice), queued))
            return true;
    }
}

std::unique_ptr<TQxMessage> TQxQueue::GetMessage()
{
    std::unique_ptr<TQxMessage> msg;
    QString failure;
    bool failed = false;
    {
        // Locked inside the try block, so a failure of lock() itself is also caught and reported.
        std::unique_lock lock(FCS, std::defer_lock);
        try {
            lock.lock();
            if (WaitForMessage(lock))
                msg = PopLocked();
        } catch (const std::exception& e) {
            failed = true;
            failure = QString::fromUtf8(e.what());
        }
        // Runs in the same hold of the mutex as the read, after a time-out too, so no EnQueue can
        // slip in between the read and AfterRead. After a failed lock() the mutex is not held and
        // the call is skipped.
        if (lock.owns_lock())
            AfterRead();
    }
    if (failed) {
        // Never out of here: a failed wait means "nothing to do now", like a time-out.
        const QString module = ClassName();
        Log(TLogType::Debug, module, QStringLiteral("GetMessage"),
            QStringLiteral("Exception in FLock.WaitFor"), {failure, QString::number(TimeOut())});
        Log(TLogType::Debug, module, QStringLiteral("GetMessage"),
            QStringLiteral("Unexpected breakout from message loop"), {QStringLiteral("Error")});
    }
    // Null can mean a time-out, a failure or a null message that was queued; the caller cannot
    // tell them apart.
    return msg;
}

// ---------------------------------------------------------------------------------------------
// TRaRudiBox

void TRaRudiBox::EnQueue(std::unique_ptr<TQxMessage> Msg)
{
    // A reply that comes after the reader has returned is freed here, outside the lock.
    std::unique_ptr<TQxMessage> late;
    {
        std::lock_guard lock(FCS);
        if (FRead) {
            late = std::move(Msg);
        } else {
            PushLocked(std::move(Msg));
            // Set for a reply that went into the queue; a late one leaves it as it was.
            FReplySent = true;
        }
    }
    FLock.notify_one();
}

bool TRaRudiBox::Read() const
{
    std::lock_guard lock(FCS);
    return FRead;
}

bool TRaRudiBox::ReplySent() const
{
    std::lock_guard lock(FCS);
    return FReplySent;
}

// ---------------------------------------------------------------------------------------------
// TSyncMsg

TSyncMsg::TSyncMsg(const IQxClock& Clock) : FReplyBox(std::make_shared<TRaRudiBox>(Clock)) {}

// In this destructor the descendant's part is already gone, so ClassName() can no longer give its
// name; the one that SendSync saved in FSentAs is preferred. A destructor must not throw, hence a
// log entry where Free raises an exception.
TSyncMsg::~TSyncMsg()
{
    if (FReplySent.load(std::memory_order_acquire))
        return;
    // The last resort: the request was destroyed without Free. The sender's box times out.
    if (TQxMasterLogger* master = MasterLogger())
        master->WriteToLog(FSentAs.isEmpty() ? ClassName() : FSentAs, LOG_LVL_ERROR,
                           QStringLiteral("Error in Destroy: No reply sent!"));
}

// Null and messages other than TSyncMsg are simply released. Msg is taken by reference so that it
// still holds the message after a throw; HandleMessage relies on this in its catch block.
void TQxMessage::Free(std::unique_ptr<TQxMessage>& Msg)
{
    if (const auto* sync = dynamic_cast<const TSyncMsg*>(Msg.get()); sync && !sync->ReplySent()) {
        // The message stays with the caller: nothing is released before the failure is known.
        throw EQxException(sync->ClassName(), QStringLiteral("Destroy"),
                           QStringLiteral("No reply sent!"));
    }
    Msg.reset();
}

void TSyncMsg::Free(std::unique_ptr<TSyncMsg>& Msg)
{
    if (Msg && !Msg->ReplySent())
        throw EQxException(Msg->ClassName(), QStringLiteral("Destroy"),
                           QStringLiteral("No reply sent!"));
    Msg.reset();
}

void TSyncMsg::SendReply(std::unique_ptr<TQxMessage> Msg)
{
    // Any call counts as the reply, even with a null message or one the box drops as late, so Free
    // and the destructor have nothing more to report.
    FReplySent.store(true, std::memory_order_release);
    FReplyBox->EnQueue(std::move(Msg));
}

bool TSyncMsg::IsValidReply(const TQxMessage*) const
{
    return true;
}

// For a request that was not posted. Marking it as replied keeps the destructor, which runs as
// this returns, from logging a missing reply.
void TSyncMsg::FreeUnsent(std::unique_ptr<TSyncMsg> Msg)
{
    if (!Msg)
        return;
    Msg->FReplyBox.reset();
    Msg->FReplySent.store(true, std::memory_order_release);
}

// ---------------------------------------------------------------------------------------------
// TAsyncMsg

void TAsyncMsg::SendReply(std::unique_ptr<TQxMessage> Msg)
{
    // Where assertions are compiled out, a reply without a handler is freed as this returns.
    Q_ASSERT_X(FReplyTo, "TAsyncMsg::SendReply", "reply to a message without a reply-to handler");
    if (FReplyTo)
        FReplyTo->Post(std::move(Msg));
}

// ---------------------------------------------------------------------------------------------
// TQxMsgHandler

TQxMsgHandler::TQxMsgHandler(const IQxClock& Clock) : FQueue(std::make_unique<TQxQueue>(Clock)) {}

// Lets a descendant bring its own queue, as TQxMsgHandlerGUI does with TGUIQueue. It must not be
// null, since Post uses it unchecked.
TQxMsgHandler::TQxMsgHandler(std::unique_ptr<TQxQueue> Queue) : FQueue(std::move(Queue)) {}

TQxMsgHandler::~TQxMsgHandler() = default;

void TQxMsgHandler::Post(std::unique_ptr<TQxMessage> Msg)
{
    FQueue->EnQueue(std::move(Msg));
}

void TQxMsgHandler::Send(std::unique_ptr<TQxMessage> Msg, IQxMsgHandler* Recipient)
{
    Q_ASSERT_X(Recipient, "TQxMsgHandler::Send", "no recipient");
    if (Recipient)
        Recipient->Post(std::move(Msg));
}

std::unique_ptr<TQxMessage> TQxMsgHandler::SendSync(std::unique_ptr<TSyncMsg> Msg,
                                                    IQxMsgHandler* Recipient)
{
    Q_ASSERT_X(Recipient, "TQxMsgHandler::SendSync", "no recipient");
    if (!Msg)
        return nullptr;
    if (!Recipient) {
        TSyncMsg::FreeUnsent(std::move(Msg));
        return nullptr;
    }
    // The box outlives the request if the recipient frees it before we read.
    const std::shared_ptr<TRaRudiBox> box = Msg->FReplyBox;
    // Saved before Post, because afterwards the recipient owns the request and may already have
    // destroyed it on its own thread.
    Msg->FSentAs = Msg->ClassName();
    Recipient->Post(std::move(Msg));
    // Null when the box times out or the recipient answers with null. A reply that arrives later
    // is freed by the box.
    return box->GetMessage();
}

std::unique_ptr<TQxMessage> TQxMsgHandler::WaitForMsg()
{
    return FQueue->GetMessage();
}

// ---------------------------------------------------------------------------------------------
// TGUIQueue, TQxMsgHandlerGUI

TGUIQueue::TGUIQueue(winmsg::HWND Handle, const IQxClock& Clock) : TQxQueue(Clock), FHandle(Handle)
{
}

void TGUIQueue::EnQueue(std::unique_ptr<TQxMessage> Msg)
{
    // Queued before the window message is posted, so the window finds the message when it handles
    // the wake-up.
    TQxQueue::EnQueue(std::move(Msg));
    // A window that is gone loses the wake-up; the message stays queued.
    winmsg::PostMessage(FHandle, winmsg::WM_QXINCOMINGMAIL, 0, 0);
}

TQxMsgHandlerGUI::TQxMsgHandlerGUI(winmsg::HWND Handle, const IQxClock& Clock)
    : TQxMsgHandler(std::make_unique<TGUIQueue>(Handle, Clock)), FHandle(Handle)
{
}

TQxMsgHandlerGUI::~TQxMsgHandlerGUI()
{
    Log(TLogType::Debug, ClassName(), QStringLiteral("Destroy"), QString(), {QString()});
}

// ---------------------------------------------------------------------------------------------
// TQxThread

TQxThread::TQxThread(const IQxClock& Clock)
    : FMsgHandler(std::make_unique<TQxMsgHandler>(Clock)),
      FCreatorThreadID(TQxMasterLogger::CurrentThreadId())
{
}

TQxThread::~TQxThread()
{
    // Has no effect when operator delete has already called Shutdown; for a local object this is
    // the call that may stop the thread.
    Shutdown();
}

// Takes the block from the global operator new, to match the global operator delete that releases
// it below.
void* TQxThread::operator new(std::size_t Size)
{
    return ::operator new(Size);
}

void TQxThread::operator delete(TQxThread* Thread, std::destroying_delete_t)
{
    // The body must have ended before a descendant's members are destroyed.
    Thread->Shutdown();
    // Taken while the object is alive, because the cast needs its type information. It gives the
    // start of the most derived object, which is the block to free.
    void* whole = dynamic_cast<void*>(Thread);
    Thread->~TQxThread();
    ::operator delete(whole);
}

void TQxThread::Start()
{
    // A second Start, or one after Shutdown, does nothing. The exchange lets one of two
    // simultaneous callers create the thread.
    if (FStopped.load() || FStarted.exchange(true))
        return;
    FThread = std::thread([this] {
        FThreadID.store(TQxMasterLogger::CurrentThreadId());
        // Set after FThreadID, so the identifier is in place when Start sees this flag and
        // returns.
        FRunning.store(true);
        FRunning.notify_all();
        Run();
    });
    // ThreadID is known once Start returns, as it is for a platform thread.
    FRunning.wait(false);
}

// An exception that left the thread function would end the program through std::terminate, so it
// is logged here and the thread just ends.
void TQxThread::Run()
{
    try {
        Execute();
    } catch (const std::exception& e) {
        Log(TLogType::Error, ClassName(), QStringLiteral("Execute"),
            QStringLiteral("Thread body ended by an exception"), {ExceptionClassName(e),
            QString::fromUtf8(e.what())});
    } catch (...) {
        Log(TLogType::Error, ClassName(), QStringLiteral("Execute"),
            QStringLiteral("Thread body ended by an exception"));
    }
}

void TQxThread::Shutdown()
{
    // The first caller does the work. A second one returns at once, even while the first is still
    // waiting for the thread.
    if (FStopped.exchange(true))
        return;
    const quint32 tid = FThreadID.load();
    if (tid != 0) {
        // FStopped is already set, and JoinCreatorLog tests it under the same lock: the thread
        // either joined the log before and is removed here, or sees the flag and stays out.
        std::lock_guard lock(FLogLock);
        if (auto* master = MasterLogger())
            master->RemoveThreadFromLog(tid);
    }
    // Flag first, then wake: a body woken before the flag is set would wait a whole time-out more.
    Terminate();
    // The null message ends a wait in WaitForMsg; Execute then skips HandleMessage and tests
    // Terminated again.
    Post(nullptr);
    if (FThread.joinable()) {
        // Joining itself would be a deadlock, so the thread is let go instead.
        if (FThread.get_id() == std::this_thread::get_id()) {
            Q_ASSERT_X(false, "TQxThread::Shutdown", "a thread cannot wait for itself");
            FThread.detach();
        } else {
            FThread.join();
        }
    }
}

void TQxThread::JoinCreatorLog()
{
    // Not once stopping has begun: the thread would stay listed in a log after it ended.
    std::lock_guard lock(FLogLock);
    if (FStopped.load())
        return;
    if (auto* master = MasterLogger())
        master->AddThreadToLog(FCreatorThreadID);
}

void TQxThread::Post(std::unique_ptr<TQxMessage> Msg)
{
    FMsgHandler->Post(std::move(Msg));
}

void TQxThread::Send(std::unique_ptr<TQxMessage> Msg, IQxMsgHandler* Recipient)
{
    FMsgHandler->Send(std::move(Msg), Recipient);
}

void TQxThread::Execute()
{
    JoinCreatorLog();
    Log(TLogType::Debug, ClassName(), QStringLiteral("Execute"), QStringLiteral("Started"));
    // The flag is tested between messages: the one in hand is finished, while those still queued
    // at termination are not handled. A null from WaitForMsg just leads to the next test.
    while (!Terminated()) {
        auto msg = FMsgHandler->WaitForMsg();
        if (msg)
            HandleMessage(std::move(msg));
    }
}

void TQxThread::HandleMessage(std::unique_ptr<TQxMessage> Msg)
{
    // Nothing here handles it. Free reports an unanswered request (the exception logs itself);
    // it is then answered with nothing, so its sender stops waiting for a reply that cannot come.
    try {
        TQxMessage::Free(Msg);
    } catch (const EQxException&) {
        // A null reply wakes a sender waiting in SendSync at once and marks the request as
        // replied, so the release that follows logs no second error.
        Msg->SendReply(nullptr);
        Msg.reset();
    }
}
