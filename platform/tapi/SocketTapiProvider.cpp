/*
 * Carries the TAPI line functions over a Unix-domain stream socket to a telephony service. A
 * function encodes its arguments into a request frame, and Call stamps it with a sequence number,
 * sends it and blocks until the reader thread hands over the reply with that number. Line messages
 * from the service land in a queue that lineGetMessage empties, and a LINE_REPLY first fills in
 * the handle locations its request left behind. lineInitializeExA has to come first because it
 * makes the connection; the lineShutdown of the last application handle ends it. When the
 * connection breaks, waiting requests fail, made-up messages tell the program, and a watch thread
 * probes for the service's return without reconnecting by itself.
 */
#include "platform/tapi/SocketTapiProvider.h"

#include "platform/tapi/TapiWire.h"

#include "QxCommon/LogU.h"

#include <QFile>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <thread>

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace tapi {

using namespace wire;

namespace {

const QString kModule = QStringLiteral("SocketTapiProvider");

// A reply's results: the reader positioned after the result.
struct TReply {
    // A reply that was never filled in reads as a failure, not as success.
    LONG Result = LINEERR_OPERATIONFAILED;
    QByteArray Body;
    // Offset in Body of the first byte after the result; Body keeps the whole frame, so it is not
    // 0.
    int At = 0;
};

// Tells the functions whose positive result is a request id to be answered later by a LINE_REPLY.
// It relies on the order of TFunction's values: one added after Answer counts as such a request
// unless it is excluded here.
bool IsCallRequest(TFunction F)
{
    return F >= TFunction::Answer && F != TFunction::DeallocateCall && F != TFunction::GetCallInfo;
}

} // namespace

// The connection and its threads. FLock guards the connection state, the waits, the pending
// requests and the message queue; FWriteLock keeps the frames of several threads apart on the
// socket. Neither Disconnect, Lose, Handshake nor Call may be entered with FLock held, since each
// takes it itself and the mutex is not recursive.
class TSocketTapiProvider::TImpl {
public:
    explicit TImpl(const QString& Path) : FPath(Path), FEvent(this) {}
    ~TImpl()
    {
        // The watch is moved out under the lock but joined without it, because it needs FLock to
        // see FWatchStop and would otherwise never end. FWatchStop is set before Disconnect so
        // that a loss noticed in between cannot start another watch.
        std::thread watch;
        {
            std::lock_guard lock(FLock);
            FWatchStop = true;
            watch = std::move(FWatch);
        }
        // Ends the watch's pause between two probes; one that is inside a handshake sees the flag
        // at its next 50 ms poll.
        FChanged.notify_all();
        if (watch.joinable())
            watch.join();
        Disconnect();
    }

    // The event of lineInitializeExA: signalled while a message waits here.
    class TEvent final : public TTapiEvent {
    public:
        explicit TEvent(TImpl* Owner) : FOwner(Owner) {}
        // True only when a message is queued. A time-out and a Wake both give false, and the Wake
        // is used up by the wait that sees it; one that comes before the wait makes that wait
        // return at once.
        bool Wait(DWORD Ms) override
        {
            std::unique_lock lock(FOwner->FLock);
            const bool got = FOwner->FChanged.wait_for(lock, std::chrono::milliseconds(Ms), [&] {
                return !FOwner->FQueue.empty() || FWoken;
            });
            const bool signalled = !FOwner->FQueue.empty();
            FWoken = false;
            return got && signalled;
        }
        void Wake() override
        {
            {
                std::lock_guard lock(FOwner->FLock);
                FWoken = true;
            }
            FOwner->FChanged.notify_all();
        }
        // Kept as a flag and not just a notification, so a Wake with nobody waiting is not lost.
        bool FWoken = false; // guarded by the owner's lock

    private:
        TImpl* FOwner;
    };

    // A request in flight, shared between the thread blocked in Call and FWaits, through which the
    // reader reaches it. Done with Failed set means that the connection ended before a reply was
    // taken.
    struct TWait {
        TFunction Function = TFunction::InitializeEx;
        bool Done = false;
        bool Failed = false;
        TReply Reply;
        HCALL* Out1 = nullptr;
        HCALL* Out2 = nullptr;
    };
    // Where an accepted request's new handles go. The caller's locations must stay valid until its
    // LINE_REPLY has come, as the reader thread writes to them then; on a loss they are left
    // unwritten.
    struct TPending {
        HCALL* Out1 = nullptr;
        HCALL* Out2 = nullptr;
    };

    // A connection to the service: its socket, the peer checked, the hello sent and the welcome
    // read (within the reply time-out, given up early when the watch is told to end); -1 with
    // Error otherwise.
    int Handshake(QString& Error, QString& Name)
    {
        // Leaves the connection state alone, so the watch can run it as a probe while Connect uses
        // it for the real connection. The descriptor returned belongs to the caller; the failing
        // paths after this point close it themselves.
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0) {
            Error = QString::fromLocal8Bit(std::strerror(errno));
            return -1;
        }
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        const QByteArray path = QFile::encodeName(FPath);
        // The comparison leaves room for the terminating zero that the cleared structure supplies:
        // where sun_path has 108 bytes, as on Linux, a path of 107 passes and one of 108 is
        // refused.
        if (path.isEmpty() || path.size() >= qsizetype(sizeof(addr.sun_path))) {
            ::close(fd);
            Error = QStringLiteral("no usable socket path");
            return -1;
        }
        std::memcpy(addr.sun_path, path.constData(), std::size_t(path.size()));
        if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0) {
            Error = QString::fromLocal8Bit(std::strerror(errno));
            ::close(fd);
            return -1;
        }
        // Compared before the hello goes out, so a service of another user is sent nothing.
        if (PeerUid(fd) != long(::geteuid())) {
            ::close(fd);
            Error = QStringLiteral("the service runs as another user");
            return -1;
        }
        if (!WriteFrame(fd, TWriter(TKind::Hello).Bytes(Magic, 8).U8(std::uint8_t(TRole::Line)).Frame())) {
            ::close(fd);
            Error = QStringLiteral("the service closed the connection");
            return -1;
        }
        // The welcome, within the reply time-out.
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ReplyTimeoutMs());
        // Polled in slices of 50 ms so that the end of the watch is noticed long before the reply
        // time-out. The loop ends on data, on a hang-up (ReadFrame then gives the reason) or on a
        // poll error, which is -1 and fails below like a time-out.
        pollfd p{fd, POLLIN, 0};
        int ready = 0;
        while (ready == 0 && std::chrono::steady_clock::now() < until && !WatchStopped())
            ready = ::poll(&p, 1, 50);
        if (ready != 1) {
            ::close(fd);
            Error = QStringLiteral("the service does not answer");
            return -1;
        }
        QString readError;
        const std::optional<QByteArray> welcome = ReadFrame(fd, readError);
        // The emptiness test has to come before at(0), which needs a first byte.
        bool ok = welcome && !welcome->isEmpty() && TKind(welcome->at(0)) == TKind::Welcome;
        if (ok) {
            TReader r(*welcome, 1);
            // The service repeats the magic of the hello. The name is read even after a mismatch,
            // but it counts only when the whole check succeeds.
            ok = r.Bytes() == QByteArray(Magic, 8);
            Name = QString::fromUtf8(r.Text());
            ok = ok && !r.Failed();
        }
        if (!ok) {
            ::close(fd);
            // A frame that came but was no welcome is told apart from a failed read, which has its
            // own text.
            Error = welcome ? QStringLiteral("not a telephony service") : readError;
            return -1;
        }
        return fd;
    }

    // Makes a new connection in place of whatever is left of the old one; any failure gives
    // LINEERR_NODRIVER, with the reason in Error.
    LONG Connect(QString& Error)
    {
        // Needed after a loss too: the old reader must be joined before FReader is assigned again,
        // since assigning to a joinable std::thread terminates the program, and Lose leaves the
        // old socket open.
        Disconnect();
        QString name;
        const int fd = Handshake(Error, name);
        if (fd < 0)
            return LINEERR_NODRIVER;
        {
            std::lock_guard lock(FLock);
            FFd = fd;
            FConnected = true;
            FLost = false;
            FLostReason.clear();
            FServiceName = name;
            // Cleared before the reader starts, so no message of the new connection is thrown
            // away. What the old connection left unread is dropped here, its out-of-service
            // messages included; the pending log entry is kept.
            FQueue.clear();
            FPending.clear();
            FLines.clear();
        }
        // A watch still trying sees the connection and ends.
        FChanged.notify_all();
        FReader = std::thread([this, fd] { ReadLoop(fd); });
        return 0;
    }

    // Ends the connection on purpose and reports no loss. It must not run on the reader thread,
    // which it joins.
    void Disconnect()
    {
        int fd = -1;
        {
            std::lock_guard lock(FLock);
            fd = FFd;
            FFd = -1;
            // Cleared before the socket is shut down: the reader's read then fails and calls Lose,
            // which returns at once because FConnected is false.
            FConnected = false;
            // Threads blocked in Call return now instead of waiting for their time-out.
            for (auto& [seq, wait] : FWaits) {
                wait->Done = true;
                wait->Failed = true;
            }
        }
        FChanged.notify_all();
        // The order matters: shutdown wakes the reader from its blocking read, the join waits
        // until it has let go of the descriptor, and only then is it closed. Closed earlier, its
        // number could be given to another file while the reader still used it.
        if (fd >= 0)
            ::shutdown(fd, SHUT_RDWR);
        if (FReader.joinable())
            FReader.join();
        if (fd >= 0)
            ::close(fd);
    }

    // Reports the service lost, once per connection.
    void Lose(const QString& Reason)
    {
        // Runs on the reader thread or on one that made a request, whichever notices first. It may
        // therefore not join the reader or close the socket; it shuts the socket down and leaves
        // the rest to Disconnect.
        int fd = -1;
        QStringList lines;
        {
            std::lock_guard lock(FLock);
            // The test and the setting of FLost happen under one lock, so of several threads
            // noticing the same loss one reports it.
            if (!FConnected || FLost)
                return;
            FLost = true;
            FLostReason = Reason;
            fd = FFd;
            for (auto& [seq, wait] : FWaits) {
                wait->Done = true;
                wait->Failed = true;
            }
            // Each accepted request still gets its LINE_REPLY, as a failure, so a program waiting
            // for one is not left hanging. With two requests pending and one line open, three
            // messages are queued: the two replies first, then the line's OUTOFSERVICE.
            for (const auto& [id, pending] : FPending)
                FQueue.push_back(LINEMESSAGE{0, LINE_REPLY, 0, id, DWORD(LINEERR_OPERATIONFAILED), 0});
            FPending.clear();
            for (const auto& [line, callback] : FLines) {
                // Has the form of the switch's own message, callback instance included, so the
                // program needs no separate path for a lost service.
                FQueue.push_back(LINEMESSAGE{line, LINE_LINEDEVSTATE, callback, LINEDEVSTATE_OUTOFSERVICE, 0, 0});
                lines << QString::number(line);
            }
        }
        {
            // Written by the thread that takes the line messages (the reader has no log of its own).
            std::lock_guard lock(FLock);
            FPendingLog = {QStringLiteral("Telephony service lost: ") + Reason, QStringLiteral("Socket: ") + FPath,
                           QStringLiteral("Lines out of service: ") + lines.join(QLatin1Char(' '))};
        }
        FChanged.notify_all();
        if (fd >= 0)
            ::shutdown(fd, SHUT_RDWR);
        // Called after FLock is released, so the listener may use functions that take it, such as
        // LostReason.
        Tell(false);
        StartWatch();
    }

    // The listener runs with FListenerLock held and so must not call SetServiceListener. A loss
    // may be told on the reader thread, which cannot join itself, so reconnecting from that call
    // is not possible; it belongs on another thread.
    void Tell(bool Available)
    {
        std::lock_guard lock(FListenerLock);
        if (FListener)
            FListener(Available);
    }

    bool WatchStopped() const
    {
        std::lock_guard lock(FLock);
        return FWatchStop;
    }

    // The watch for the lost service's return (one at a time).
    void StartWatch()
    {
        // Joining under FLock cannot block for long: a watch clears FWatching under this lock as
        // its last act, so one found not watching no longer needs the lock.
        std::lock_guard lock(FLock);
        if (FWatching || FWatchStop)
            return;
        // A watch that ended has nothing left to do but return.
        if (FWatch.joinable())
            FWatch.join();
        FWatching = true;
        const std::int64_t due = FClock->NowMs() + FirstProbeDelayMs;
        FWatch = std::thread([this, due] { Watch(due); });
    }

    // Probes with a full handshake, closes that connection at once and tells the listener; the
    // program reconnects through lineInitializeExA. The pause doubles after each failure up to the
    // longest: if the two constants were 500 and 3000, the pauses would be 500, 1000, 2000, 3000
    // and 3000 ms.
    void Watch(std::int64_t Due)
    {
        // Only the system clock advances with the real time that wait_for sleeps, so only then can
        // the whole remaining pause be slept in one go.
        const bool systemClock = dynamic_cast<const TQxSystemClock*>(FClock) != nullptr;
        int delay = FirstProbeDelayMs;
        for (;;) {
            {
                // Held for the pause only; the handshake below takes the lock itself and may last
                // as long as the reply time-out.
                std::unique_lock lock(FLock);
                for (;;) {
                    // Ended with the provider, or connected again meanwhile.
                    if (FWatchStop || (FConnected && !FLost)) {
                        FWatching = false;
                        return;
                    }
                    const std::int64_t now = FClock->NowMs();
                    if (now >= Due)
                        break;
                    // A clock the test moves is looked at every 2 ms.
                    FChanged.wait_for(lock, std::chrono::milliseconds(systemClock ? Due - now : 2));
                }
            }
            QString error, name;
            const int fd = Handshake(error, name);
            // Counted once the handshake is over, successful or not, so a probe still running is
            // not in the number.
            FProbes.fetch_add(1);
            if (fd >= 0) {
                ::close(fd);
                Tell(true);
                // Once FWatching is cleared, StartWatch may join this thread and start another, so
                // nothing may follow.
                std::lock_guard lock(FLock);
                FWatching = false;
                return;
            }
            delay = std::min(delay * 2, LongestProbeDelayMs);
            // Counted from the end of the failed probe, so a slow handshake does not shorten the
            // pause.
            Due = FClock->NowMs() + delay;
        }
    }

    // The loss's log entry, once, on the calling thread.
    void WritePendingLog()
    {
        QStringList entry;
        {
            std::lock_guard lock(FLock);
            // Swapping takes the entry away under the lock: one thread gets it, and it is written
            // without FLock held.
            entry.swap(FPendingLog);
        }
        if (!entry.isEmpty())
            Log(TLogType::Error, kModule, QStringLiteral("Lose"), entry[0], entry.mid(1));
    }

    // The only reader of the connection once the handshake is done. It gets the descriptor by
    // value because Disconnect sets FFd to -1 while this loop may still be reading. After a
    // Disconnect its call of Lose has no effect.
    void ReadLoop(int Fd)
    {
        for (;;) {
            QString error;
            const std::optional<QByteArray> frame = ReadFrame(Fd, error);
            if (!frame) {
                Lose(error);
                return;
            }
            if (!Handle(*frame, error)) {
                Lose(error);
                return;
            }
        }
    }

    // One frame from the service; false with Error when it breaks the protocol.
    bool Handle(const QByteArray& Frame, QString& Error)
    {
        const auto kind = TKind(Frame.at(0));
        TReader r(Frame, 1);
        if (kind == TKind::Reply) {
            const std::uint32_t seq = r.U32();
            const LONG result = r.I32();
            if (r.Failed()) {
                Error = QStringLiteral("a short reply");
                return false;
            }
            {
                std::lock_guard lock(FLock);
                auto it = FWaits.find(seq);
                // Cannot be a late reply on a working connection: a request that times out gives
                // the connection up.
                if (it == FWaits.end()) {
                    Error = QStringLiteral("a reply to no request");
                    return false;
                }
                TWait& w = *it->second;
                w.Reply.Result = result;
                w.Reply.Body = Frame;
                // The kind is at offset 0, the sequence number at 1 to 4 and the result at 5 to 8,
                // so the function's own results start at 9.
                w.Reply.At = 9;
                w.Done = true;
                // The request's LINE_REPLY may follow at once: its handles' locations are known
                // before the reader takes the next frame.
                if (result > 0 && IsCallRequest(w.Function))
                    FPending[DWORD(result)] = TPending{w.Out1, w.Out2};
            }
            FChanged.notify_all();
            return true;
        }
        if (kind == TKind::Message) {
            // Six words of the message, a count and up to two handles. With two handles the frame
            // has 1 + 7 * 4 + 2 * 4 = 37 bytes.
            LINEMESSAGE m{};
            m.hDevice = r.U32();
            m.dwMessageID = r.U32();
            m.dwCallbackInstance = r.U32();
            m.dwParam1 = r.U32();
            m.dwParam2 = r.U32();
            m.dwParam3 = r.U32();
            const std::uint32_t count = r.U32();
            // The count is checked before the loop because the array below has two places.
            if (r.Failed() || count > 2) {
                Error = QStringLiteral("a malformed line message");
                return false;
            }
            HCALL handles[2] = {0, 0};
            for (std::uint32_t i = 0; i < count; ++i)
                handles[i] = r.U32();
            // Bytes left over break the protocol just as missing ones do.
            if (r.Failed() || !r.AtEnd()) {
                Error = QStringLiteral("a malformed line message");
                return false;
            }
            {
                std::lock_guard lock(FLock);
                // The handles are written before the message is queued, so they are in place when
                // the program takes its LINE_REPLY. A reply whose id is not pending is passed on
                // all the same.
                if (m.dwMessageID == LINE_REPLY) {
                    auto it = FPending.find(m.dwParam1);
                    if (it != FPending.end()) {
                        if (count > 0 && it->second.Out1)
                            *it->second.Out1 = handles[0];
                        if (count > 1 && it->second.Out2)
                            *it->second.Out2 = handles[1];
                        FPending.erase(it);
                    }
                }
                FQueue.push_back(m);
            }
            FChanged.notify_all();
            return true;
        }
        // Makes the reader give the connection up.
        Error = QStringLiteral("an unexpected frame of kind %1").arg(int(kind));
        return false;
    }

    // A request and its reply; nothing when the service is not there or was lost meanwhile.
    std::optional<TReply> Call(TFunction Function, const TWriter& Request, HCALL* Out1 = nullptr, HCALL* Out2 = nullptr)
    {
        // Must not run on the reader thread, which would then wait for a reply that it alone can
        // read.
        auto wait = std::make_shared<TWait>();
        wait->Function = Function;
        wait->Out1 = Out1;
        wait->Out2 = Out2;
        std::uint32_t seq = 0;
        int fd = -1;
        {
            std::lock_guard lock(FLock);
            if (!FConnected || FLost)
                return std::nullopt;
            seq = FNextSeq++;
            // Entered before the frame is written: the reply may arrive before this thread starts
            // waiting, and Handle takes a number without a wait for a broken protocol.
            FWaits[seq] = wait;
            fd = FFd;
        }
        QByteArray frame = Request.Frame();
        // The sequence number is the request's first field, after the kind.
        for (int i = 0; i < 4; ++i)
            frame[5 + i] = char((seq >> (8 * i)) & 0xFF);
        bool written;
        {
            // A lock of its own, so that a write that blocks does not keep the reader from taking
            // replies and messages.
            std::lock_guard write(FWriteLock);
            written = WriteFrame(fd, frame);
        }
        // Lose also marks this request's wait as failed, so the wait below returns at once.
        if (!written)
            Lose(QStringLiteral("the request could not be written"));
        std::unique_lock lock(FLock);
        const int timeout = FReplyTimeoutMs;
        // Measured in real time, not on the clock given to SetClock.
        const bool done = FChanged.wait_for(lock, std::chrono::milliseconds(timeout), [&] { return wait->Done; });
        FWaits.erase(seq);
        if (!done) {
            // Lose takes FLock itself. The whole connection is given up because a reply arriving
            // later would find no wait.
            lock.unlock();
            Lose(QStringLiteral("%1 had no reply within %2 ms").arg(FunctionName(Function)).arg(timeout));
            return std::nullopt;
        }
        if (wait->Failed)
            return std::nullopt;
        return wait->Reply;
    }

    static TWriter Request(TFunction Function)
    {
        // Starts a request with 0 where the sequence number goes; Call puts the real one in. Code
        // that builds a request without this function has to begin with the same fields.
        TWriter w(TKind::Request);
        w.U32(0).U8(std::uint8_t(Function));
        return w;
    }

    // A request whose result is all: its result, or LINEERR_OPERATIONFAILED without a service.
    LONG Simple(TFunction Function, const TWriter& W)
    {
        // Does not tell a lost service from a request that the service itself answered with
        // LINEERR_OPERATIONFAILED.
        const std::optional<TReply> reply = Call(Function, W);
        return reply ? reply->Result : LINEERR_OPERATIONFAILED;
    }

    // A variable-size structure: the service fills one of dwTotalSize bytes, its used bytes come back.
    template <class T>
    LONG Struct(TFunction Function, TWriter W, T* S)
    {
        if (!S)
            return LINEERR_INVALPOINTER;
        // Refused here without a round trip, as the fixed part alone would not fit.
        if (S->dwTotalSize < sizeof(T))
            return LINEERR_STRUCTURETOOSMALL;
        // The size goes behind the function's own fields. However large the caller's buffer is,
        // the service is asked for at most half of MaxFrame.
        W.U32(std::min<DWORD>(S->dwTotalSize, MaxFrame / 2));
        const std::optional<TReply> reply = Call(Function, W);
        if (!reply)
            return LINEERR_OPERATIONFAILED;
        if (reply->Result != 0)
            return reply->Result;
        TReader r(reply->Body, reply->At);
        const QByteArray bytes = r.Bytes();
        // Checked against the caller's real size, as the copy below writes that many bytes into
        // its buffer; fewer than the fixed part would leave fields unset.
        if (r.Failed() || bytes.size() < qsizetype(sizeof(T)) || bytes.size() > qsizetype(S->dwTotalSize)) {
            Lose(QStringLiteral("%1 came back malformed").arg(FunctionName(Function)));
            return LINEERR_OPERATIONFAILED;
        }
        // The copy overwrites dwTotalSize with the service's value, which may be the capped one.
        // The field describes the caller's buffer, so the caller's number is put back.
        const DWORD total = S->dwTotalSize;
        std::memcpy(static_cast<void*>(S), bytes.constData(), std::size_t(bytes.size()));
        S->dwTotalSize = total;
        // Offsets and sizes that point outside what came are cut off by the readers' bounds (the
        // driver reads strings up to the structure's used size).
        if (S->dwUsedSize > DWORD(bytes.size()))
            S->dwUsedSize = DWORD(bytes.size());
        return 0;
    }

    int ReplyTimeoutMs() const
    {
        // Not for use inside Call, which already holds FLock there and reads the field directly.
        std::lock_guard lock(FLock);
        return FReplyTimeoutMs;
    }

    // Never changes after construction, so it is read without the lock.
    const QString FPath;
    mutable std::mutex FLock;
    std::mutex FWriteLock;
    // One condition serves replies, queued messages and the watch. Waiters of different kinds
    // share it, so it takes notify_all; notify_one could wake one that has nothing to do.
    std::condition_variable FChanged;
    TEvent FEvent;
    std::thread FReader;
    // Stays open after a loss, already shut down, until Disconnect closes it.
    int FFd = -1;
    // Remains true after a loss: the service is usable only while FConnected is true and FLost is
    // false.
    bool FConnected = false;
    bool FLost = false;
    QString FLostReason;
    QStringList FPendingLog;
    QString FServiceName;
    // Limits both the wait for the welcome and the wait for each reply.
    int FReplyTimeoutMs = 10000;
    // The watch for a lost service's return.
    const IQxClock* FClock = &TQxSystemClock::Instance();
    std::thread FWatch;
    bool FWatching = false;
    bool FWatchStop = false;
    std::atomic<int> FProbes{0};
    std::mutex FListenerLock;
    TServiceListener FListener;
    // Not reset by Connect, so requests of the old and the new connection do not share numbers.
    std::uint32_t FNextSeq = 1;
    std::map<std::uint32_t, std::shared_ptr<TWait>> FWaits;
    // Accepted requests without their LINE_REPLY so far, by request id.
    std::map<DWORD, TPending> FPending;
    std::map<HLINE, DWORD> FLines; // open lines and their callback instances
    // Application handles in use. lineGetMessage and lineShutdown refuse any other, and when the
    // last one goes the connection is closed.
    std::set<HLINEAPP> FApps;
    // One queue for all application handles: lineGetMessage gives the front message to whichever
    // valid handle asks.
    std::deque<LINEMESSAGE> FQueue;
};

// Does not connect; the path is first used by lineInitializeExA.
TSocketTapiProvider::TSocketTapiProvider(const QString& SocketPath) : FImpl(std::make_unique<TImpl>(SocketPath)) {}

TSocketTapiProvider::~TSocketTapiProvider() = default;

void TSocketTapiProvider::SetReplyTimeoutMs(int Ms)
{
    std::lock_guard lock(FImpl->FLock);
    FImpl->FReplyTimeoutMs = Ms;
}

// Keeps a pointer, so the clock must outlive the provider. It should be set before a loss: a
// running watch has its due time on the old clock and chose its way of waiting when it started.
void TSocketTapiProvider::SetClock(const IQxClock& Clock)
{
    std::lock_guard lock(FImpl->FLock);
    FImpl->FClock = &Clock;
}

// Waits for a listener that is running just now, so after the return the old one is not called any
// more.
void TSocketTapiProvider::SetServiceListener(TServiceListener Listener)
{
    std::lock_guard lock(FImpl->FListenerLock);
    FImpl->FListener = std::move(Listener);
}

int TSocketTapiProvider::ServiceProbes() const
{
    return FImpl->FProbes.load();
}

QString TSocketTapiProvider::SocketPath() const
{
    return FImpl->FPath;
}

QString TSocketTapiProvider::ServiceName() const
{
    std::lock_guard lock(FImpl->FLock);
    return FImpl->FServiceName;
}

// Stays true until a later lineInitializeExA connects again, and is false before the first
// connection.
bool TSocketTapiProvider::Lost() const
{
    std::lock_guard lock(FImpl->FLock);
    return FImpl->FLost;
}

QString TSocketTapiProvider::LostReason() const
{
    std::lock_guard lock(FImpl->FLock);
    return FImpl->FLostReason;
}

// ---------------------------------------------------------------------------------------------
// Device and line functions

LONG TSocketTapiProvider::lineInitializeExA(HLINEAPP* lphLineApp, LPCSTR lpszFriendlyAppName, DWORD* lpdwNumDevs,
                                            DWORD* lpdwAPIVersion, LINEINITIALIZEEXPARAMS* lpParams)
{
    // Checked before connecting, since the results could not be handed over afterwards.
    if (!lphLineApp || !lpdwNumDevs || !lpdwAPIVersion)
        return LINEERR_INVALPOINTER;
    // A second application handle shares the existing connection; after a loss this call is what
    // connects again.
    bool connected;
    {
        std::lock_guard lock(FImpl->FLock);
        connected = FImpl->FConnected && !FImpl->FLost;
    }
    if (!connected) {
        QString error;
        if (const LONG r = FImpl->Connect(error); r != 0) {
            Log(TLogType::Error, kModule, QStringLiteral("lineInitializeExA"),
                QStringLiteral("No telephony service: ") + error, {QStringLiteral("Socket: ") + FImpl->FPath});
            return r;
        }
    }
    auto w = TImpl::Request(TFunction::InitializeEx);
    w.Text(lpszFriendlyAppName);
    const std::optional<TReply> reply = FImpl->Call(TFunction::InitializeEx, w);
    if (!reply)
        return LINEERR_OPERATIONFAILED;
    if (reply->Result != 0)
        return reply->Result;
    TReader r(reply->Body, reply->At);
    const HLINEAPP app = r.U32();
    const DWORD devices = r.U32();
    const DWORD version = r.U32();
    // A reply too short for its fields means that the two ends no longer agree on the format, so
    // the connection is given up.
    if (r.Failed()) {
        FImpl->Lose(QStringLiteral("lineInitializeExA came back malformed"));
        return LINEERR_OPERATIONFAILED;
    }
    {
        std::lock_guard lock(FImpl->FLock);
        FImpl->FApps.insert(app);
    }
    *lphLineApp = app;
    *lpdwNumDevs = devices;
    *lpdwAPIVersion = version;
    // The event is a member of the provider: the caller must not free it or use it after the
    // provider is gone. With any other option value hEvent is left as it was.
    if (lpParams && lpParams->dwOptions == LINEINITIALIZEEXOPTION_USEEVENT)
        lpParams->hEvent = &FImpl->FEvent;
    return 0;
}

// The handle is given up whatever the service answers, so an error result does not mean that it
// can be used again. With the service already lost the result is 0.
LONG TSocketTapiProvider::lineShutdown(HLINEAPP hLineApp)
{
    bool lost;
    {
        std::lock_guard lock(FImpl->FLock);
        if (!FImpl->FApps.count(hLineApp))
            return LINEERR_INVALAPPHANDLE;
        lost = FImpl->FLost || !FImpl->FConnected;
    }
    LONG result = 0;
    if (!lost) {
        auto w = TImpl::Request(TFunction::Shutdown);
        w.U32(hLineApp);
        result = FImpl->Simple(TFunction::Shutdown, w);
        std::lock_guard lock(FImpl->FLock);
        // Lost meanwhile: there is nothing left to shut down.
        if (FImpl->FLost)
            result = 0;
    }
    bool last;
    {
        std::lock_guard lock(FImpl->FLock);
        FImpl->FApps.erase(hLineApp);
        last = FImpl->FApps.empty();
    }
    // Done without FLock, because Disconnect joins the reader, which may be waiting for that lock.
    if (last)
        FImpl->Disconnect();
    return result;
}

LONG TSocketTapiProvider::lineNegotiateAPIVersion(HLINEAPP hLineApp, DWORD dwDeviceID, DWORD dwLow, DWORD dwHigh,
                                                  DWORD* lpdwAPIVersion, LINEEXTENSIONID* lpExtensionID)
{
    auto w = TImpl::Request(TFunction::NegotiateAPIVersion);
    w.U32(hLineApp).U32(dwDeviceID).U32(dwLow).U32(dwHigh);
    const std::optional<TReply> reply = FImpl->Call(TFunction::NegotiateAPIVersion, w);
    if (!reply)
        return LINEERR_OPERATIONFAILED;
    if (reply->Result != 0)
        return reply->Result;
    TReader r(reply->Body, reply->At);
    const DWORD version = r.U32();
    // The initialisers in braces are evaluated left to right, so the four words are read in the
    // order they were sent; arguments of an ordinary function call would not guarantee that.
    LINEEXTENSIONID ext{r.U32(), r.U32(), r.U32(), r.U32()};
    if (r.Failed()) {
        FImpl->Lose(QStringLiteral("lineNegotiateAPIVersion came back malformed"));
        return LINEERR_OPERATIONFAILED;
    }
    // Both results are optional for the caller, but the reply must contain them anyway.
    if (lpdwAPIVersion)
        *lpdwAPIVersion = version;
    if (lpExtensionID)
        *lpExtensionID = ext;
    return 0;
}

LONG TSocketTapiProvider::lineGetDevCaps(HLINEAPP hLineApp, DWORD dwDeviceID, DWORD dwAPIVersion, DWORD dwExtVersion,
                                         LINEDEVCAPS* lpLineDevCaps)
{
    auto w = TImpl::Request(TFunction::GetDevCaps);
    // Struct adds the size of the caller's buffer behind these fields.
    w.U32(hLineApp).U32(dwDeviceID).U32(dwAPIVersion).U32(dwExtVersion);
    return FImpl->Struct(TFunction::GetDevCaps, w, lpLineDevCaps);
}

LONG TSocketTapiProvider::lineGetAddressCaps(HLINEAPP hLineApp, DWORD dwDeviceID, DWORD dwAddressID,
                                             DWORD dwAPIVersion, DWORD dwExtVersion, LINEADDRESSCAPS* lpAddressCaps)
{
    auto w = TImpl::Request(TFunction::GetAddressCaps);
    w.U32(hLineApp).U32(dwDeviceID).U32(dwAddressID).U32(dwAPIVersion).U32(dwExtVersion);
    return FImpl->Struct(TFunction::GetAddressCaps, w, lpAddressCaps);
}

LONG TSocketTapiProvider::lineOpen(HLINEAPP hLineApp, DWORD dwDeviceID, HLINE* lphLine, DWORD dwAPIVersion,
                                   DWORD dwExtVersion, DWORD dwCallbackInstance, DWORD dwPrivileges,
                                   DWORD dwMediaModes)
{
    if (!lphLine)
        return LINEERR_INVALPOINTER;
    auto w = TImpl::Request(TFunction::Open);
    w.U32(hLineApp).U32(dwDeviceID).U32(dwAPIVersion).U32(dwExtVersion).U32(dwCallbackInstance).U32(dwPrivileges).U32(
        dwMediaModes);
    const std::optional<TReply> reply = FImpl->Call(TFunction::Open, w);
    if (!reply)
        return LINEERR_OPERATIONFAILED;
    if (reply->Result != 0)
        return reply->Result;
    TReader r(reply->Body, reply->At);
    const HLINE line = r.U32();
    if (r.Failed()) {
        FImpl->Lose(QStringLiteral("lineOpen came back malformed"));
        return LINEERR_OPERATIONFAILED;
    }
    {
        std::lock_guard lock(FImpl->FLock);
        // Lose needs the callback instance to address the line's OUTOFSERVICE message.
        FImpl->FLines[line] = dwCallbackInstance;
    }
    *lphLine = line;
    return 0;
}

LONG TSocketTapiProvider::lineClose(HLINE hLine)
{
    {
        std::lock_guard lock(FImpl->FLock);
        // Forgotten before the request goes out, so a loss during the close no longer reports this
        // line. Once the service is lost there is nothing left to close there, and the call
        // succeeds.
        FImpl->FLines.erase(hLine);
        if (FImpl->FLost)
            return 0;
    }
    auto w = TImpl::Request(TFunction::Close);
    w.U32(hLine);
    return FImpl->Simple(TFunction::Close, w);
}

LONG TSocketTapiProvider::lineSetStatusMessages(HLINE hLine, DWORD dwLineStates, DWORD dwAddressStates)
{
    auto w = TImpl::Request(TFunction::SetStatusMessages);
    w.U32(hLine).U32(dwLineStates).U32(dwAddressStates);
    return FImpl->Simple(TFunction::SetStatusMessages, w);
}

LONG TSocketTapiProvider::lineGetLineDevStatus(HLINE hLine, LINEDEVSTATUS* lpLineDevStatus)
{
    auto w = TImpl::Request(TFunction::GetLineDevStatus);
    w.U32(hLine);
    return FImpl->Struct(TFunction::GetLineDevStatus, w, lpLineDevStatus);
}

LONG TSocketTapiProvider::lineGetMessage(HLINEAPP hLineApp, LINEMESSAGE* lpMessage, DWORD dwTimeout)
{
    if (!lpMessage)
        return LINEERR_INVALPOINTER;
    // Has to come before the lock below, as it takes FLock too. The thread that fetches messages
    // is thus the one that writes the loss's log entry.
    FImpl->WritePendingLog();
    std::unique_lock lock(FImpl->FLock);
    if (!FImpl->FApps.count(hLineApp))
        return LINEERR_INVALAPPHANDLE;
    // A time-out of 0 just looks. The event's Wake does not end this wait, because only the queue
    // is tested. After a loss the call still works, which is how the made-up messages reach the
    // program.
    if (!FImpl->FChanged.wait_for(lock, std::chrono::milliseconds(dwTimeout), [&] { return !FImpl->FQueue.empty(); }))
        return LINEERR_OPERATIONFAILED;
    *lpMessage = FImpl->FQueue.front();
    FImpl->FQueue.pop_front();
    return 0;
}

// ---------------------------------------------------------------------------------------------
// Call functions

namespace {

// The same head as TImpl::Request with the call's handle as first argument; a function's further
// arguments follow it.
TWriter CallRequest(TFunction F, HCALL Call)
{
    TWriter w(TKind::Request);
    w.U32(0).U8(std::uint8_t(F)).U32(Call);
    return w;
}

} // namespace

LONG TSocketTapiProvider::lineAnswer(HCALL hCall)
{
    // Gives the service's immediate answer: a positive request id, with the outcome to come as a
    // LINE_REPLY through lineGetMessage, or an error. Simple passes no handle locations, but the
    // request still counts as pending, so a loss answers it too.
    return FImpl->Simple(TFunction::Answer, CallRequest(TFunction::Answer, hCall));
}

LONG TSocketTapiProvider::lineDrop(HCALL hCall)
{
    return FImpl->Simple(TFunction::Drop, CallRequest(TFunction::Drop, hCall));
}

LONG TSocketTapiProvider::lineHold(HCALL hCall)
{
    return FImpl->Simple(TFunction::Hold, CallRequest(TFunction::Hold, hCall));
}

LONG TSocketTapiProvider::lineUnhold(HCALL hCall)
{
    return FImpl->Simple(TFunction::Unhold, CallRequest(TFunction::Unhold, hCall));
}

LONG TSocketTapiProvider::lineDial(HCALL hCall, LPCSTR lpszDestAddress, DWORD dwCountryCode)
{
    auto w = CallRequest(TFunction::Dial, hCall);
    w.Text(lpszDestAddress).U32(dwCountryCode);
    return FImpl->Simple(TFunction::Dial, w);
}

LONG TSocketTapiProvider::lineMakeCall(HLINE hLine, HCALL* lphCall, LPCSTR lpszDestAddress, DWORD dwCountryCode)
{
    TWriter w(TKind::Request);
    // The byte after the line says whether the caller wants the handle. The handle comes with the
    // LINE_REPLY, not with this call's result, so lphCall must stay valid until then.
    w.U32(0).U8(std::uint8_t(TFunction::MakeCall)).U32(hLine).U8(lphCall ? 1 : 0).Text(lpszDestAddress).U32(dwCountryCode);
    const std::optional<TReply> reply = FImpl->Call(TFunction::MakeCall, w, lphCall);
    return reply ? reply->Result : LINEERR_OPERATIONFAILED;
}

LONG TSocketTapiProvider::lineBlindTransfer(HCALL hCall, LPCSTR lpszDestAddress, DWORD dwCountryCode)
{
    auto w = CallRequest(TFunction::BlindTransfer, hCall);
    w.Text(lpszDestAddress).U32(dwCountryCode);
    return FImpl->Simple(TFunction::BlindTransfer, w);
}

LONG TSocketTapiProvider::lineGenerateDigits(HCALL hCall, DWORD dwDigitMode, LPCSTR lpszDigits, DWORD dwDuration)
{
    auto w = CallRequest(TFunction::GenerateDigits, hCall);
    w.U32(dwDigitMode).Text(lpszDigits).U32(dwDuration);
    return FImpl->Simple(TFunction::GenerateDigits, w);
}

LONG TSocketTapiProvider::lineSetupTransfer(HCALL hCall, HCALL* lphConsultCall)
{
    auto w = CallRequest(TFunction::SetupTransfer, hCall);
    w.U8(lphConsultCall ? 1 : 0);
    // As with lineMakeCall, the consultation call's handle is written when the LINE_REPLY arrives.
    const std::optional<TReply> reply = FImpl->Call(TFunction::SetupTransfer, w, lphConsultCall);
    return reply ? reply->Result : LINEERR_OPERATIONFAILED;
}

LONG TSocketTapiProvider::lineCompleteTransfer(HCALL hCall, HCALL hConsultCall, HCALL* lphConfCall,
                                               DWORD dwTransferMode)
{
    auto w = CallRequest(TFunction::CompleteTransfer, hCall);
    w.U32(hConsultCall).U8(lphConfCall ? 1 : 0).U32(dwTransferMode);
    const std::optional<TReply> reply = FImpl->Call(TFunction::CompleteTransfer, w, lphConfCall);
    return reply ? reply->Result : LINEERR_OPERATIONFAILED;
}

LONG TSocketTapiProvider::lineSetupConference(HCALL hCall, HLINE hLine, HCALL* lphConfCall, HCALL* lphConsultCall,
                                              DWORD dwNumParties)
{
    auto w = CallRequest(TFunction::SetupConference, hCall);
    w.U32(hLine).U8(lphConfCall ? 1 : 0).U8(lphConsultCall ? 1 : 0).U32(dwNumParties);
    // The order of the two locations matters: the first handle of the LINE_REPLY goes to the
    // conference call, the second to the consultation call.
    const std::optional<TReply> reply = FImpl->Call(TFunction::SetupConference, w, lphConfCall, lphConsultCall);
    return reply ? reply->Result : LINEERR_OPERATIONFAILED;
}

LONG TSocketTapiProvider::lineAddToConference(HCALL hConfCall, HCALL hConsultCall)
{
    // The conference call takes the place of the request's call, and the call to be added follows.
    auto w = CallRequest(TFunction::AddToConference, hConfCall);
    w.U32(hConsultCall);
    return FImpl->Simple(TFunction::AddToConference, w);
}

LONG TSocketTapiProvider::lineSwapHold(HCALL hActiveCall, HCALL hHeldCall)
{
    // The active call comes first and the held one second; the service tells them apart by
    // position only.
    auto w = CallRequest(TFunction::SwapHold, hActiveCall);
    w.U32(hHeldCall);
    return FImpl->Simple(TFunction::SwapHold, w);
}

LONG TSocketTapiProvider::lineDeallocateCall(HCALL hCall)
{
    {
        std::lock_guard lock(FImpl->FLock);
        // The call's handle ended with the service, so a program clearing up after a loss gets
        // success instead of an error for each call.
        if (FImpl->FLost)
            return 0;
    }
    return FImpl->Simple(TFunction::DeallocateCall, CallRequest(TFunction::DeallocateCall, hCall));
}

LONG TSocketTapiProvider::lineGetCallInfo(HCALL hCall, LINECALLINFO* lpCallInfo)
{
    return FImpl->Struct(TFunction::GetCallInfo, CallRequest(TFunction::GetCallInfo, hCall), lpCallInfo);
}

} // namespace tapi
