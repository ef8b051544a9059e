/*
 * Runs the thread behind one server connection: a loop that carries out queued owner messages,
 * waits in poll on the socket and on an eventfd that Post signals, and ticks the keep-alive.
 * Received bytes pass through DecryptMsgs once encryption is on, then through the parser and
 * HandlePortMsg; what that does not consume is translated and goes to the waiting synchronous
 * request or to the owner. FMsgToReply and FMsgSent are set together after a successful send and
 * cleared together by AnswerWaiting; while they are set the queue is left alone. Opening a socket
 * resets the mode and the buffers, so it must come before the requests that use the connection.
 */
#include "agent/link/PortU.h"

#include "QxCommon/LogU.h"
#include "QxCommon/QxExceptionU.h"
#include "QxCommon/QxRegistryU.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <utility>

// ---------------------------------------------------------------------------------------------
// TQxPort

namespace {

// The caller makes sure that four bytes exist from At on; nothing is checked here. The bytes 00 00
// 01 02 give 258.
quint32 BigEndian32(const QByteArray& B, qsizetype At)
{
    const auto* u = reinterpret_cast<const uchar*>(B.constData() + At);
    // Each byte is widened to quint32 before the shift: as a plain int, a first byte of 128 or
    // more shifted by 24 would run into the sign bit.
    return (quint32(u[0]) << 24) | (quint32(u[1]) << 16) | (quint32(u[2]) << 8) | quint32(u[3]);
}

// Logged in place of a frame's content, so the entry shows that a frame came but not what it held.
const QString Stars = QStringLiteral("***");

// One receive never asks for more than this, whatever a frame header claims.
constexpr int MaxReadSize = 1 << 20;

// An Exception hands over its own QString message; anything else is read from what() as UTF-8.
QString ExceptionText(const std::exception& E)
{
    if (const auto* e = dynamic_cast<const Exception*>(&E))
        return e->Message();
    return QString::fromUtf8(E.what());
}

// Exceptions from outside the Exception family share one fixed name, so the log does not tell
// their real type.
QString ExceptionClass(const std::exception& E)
{
    if (const auto* e = dynamic_cast<const Exception*>(&E))
        return e->ClassName();
    return QStringLiteral("std::exception");
}

} // namespace

// The thread id is taken here, so it is the creator's, which Execute logs as the parent. A clock
// that is not a TQxSystemClock may be moved by hand, which shortens the loop's waits. The eventfd
// is non-blocking, so neither Post nor the loop can hang on it; if it cannot be created it is -1,
// and the loop then notices a posted message when its wait runs out.
TQxPort::TQxPort(IQxMsgHandler* Owner, const IQxClock& Clock)
    : TQxThread(Clock),
      FParser(std::make_unique<TParser>()),
      FSocketObj(std::make_unique<TQxSocket>()),
      FAppMainThreadId(TQxMasterLogger::CurrentThreadId()),
      FOwner(Owner),
      FClock(Clock),
      FSteadyClock(dynamic_cast<const TQxSystemClock*>(&Clock) != nullptr),
      FWakeFd(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC))
{
    PortLog(false, QStringLiteral("Create"), QStringLiteral("finished"));
}

TQxPort::~TQxPort()
{
    // Has to come first: the steps below touch the queue, the waiting request and the socket
    // without a lock, which is right only once the loop has ended.
    Shutdown();
    PortLog(false, QStringLiteral("Destroy"), QStringLiteral("Socket thread being destroyed"));
    // The body has ended: nobody else reads the queue now. Requests that will never be carried
    // out are answered with nothing, so their senders stop waiting.
    AnswerWaiting(nullptr);
    // The queue is tested before each WaitForMsg, so an empty one ends the loop instead of
    // blocking the destructor.
    while (MsgInQ()) {
        auto msg = MsgHandler()->WaitForMsg();
        if (auto* sync = dynamic_cast<TSyncMsg*>(msg.get()))
            sync->SendReply(nullptr);
    }
    StopKeepAlive();
    FSocketObj.reset();
    if (FWakeFd >= 0)
        ::close(FWakeFd);
}

void TQxPort::Post(std::unique_ptr<TQxMessage> Msg)
{
    // Queued first, signalled second. The other way round the loop could wake, drain the signal,
    // find nothing and sleep through a whole wait with the message in the queue.
    TQxThread::Post(std::move(Msg));
    if (FWakeFd >= 0) {
        const quint64 one = 1;
        // The result can be ignored: the counter of an eventfd adds up, and a write that would
        // block means it is far above zero, so the loop is woken anyway.
        [[maybe_unused]] const ssize_t n = ::write(FWakeFd, &one, sizeof one);
    }
}

IQxMsgHandler* TQxPort::Owner() const
{
    return FOwner.load();
}

// The former owner must outlive a send already under way, because SendToOwner loads the pointer
// and then posts through it.
void TQxPort::SetOwner(IQxMsgHandler* Value)
{
    FOwner.store(Value);
}

QByteArray TQxPort::EncryptionKey() const
{
    // Held while the key is read, so that SetEncryptionKey cannot replace the cipher meanwhile.
    // Without a cipher the result is empty.
    std::lock_guard lock(FKeyLock);
    return FEncryptDecrypt ? FEncryptDecrypt->Key() : QByteArray();
}

void TQxPort::SetEncryptionKey(const QByteArray& Value)
{
    // Built before the lock is taken, so the port thread's encrypting and decrypting does not wait
    // for the key set-up. If the constructor throws, the old cipher stays in place.
    std::unique_ptr<TDesEncryptDecrypt> cipher;
    if (!Value.isEmpty())
        cipher = std::make_unique<TDesEncryptDecrypt>(Value);
    std::lock_guard lock(FKeyLock);
    FEncryptDecrypt = std::move(cipher);
}

// ---------------------------------------------------------------------------------------------
// Logging

bool TQxPort::SensitiveLoggingOn() const
{
    // Read from the settings at most once a second.
    const std::int64_t now = TQxSystemClock::Instance().NowMs();
    // The initial -1 forces a read on the first call. After a read at 5000 ms the calls up to 5999
    // get the kept value, and the one at 6000 reads again.
    if (FSensitiveCheckedMs < 0 || now - FSensitiveCheckedMs >= 1000) {
        try {
            TQxRegistry reg;
            FSensitiveOn = reg.GetLogSensitive();
        } catch (const std::exception&) {
            // Settings that cannot be read count as "off", so customer data stays masked.
            FSensitiveOn = false;
        }
        // Set after a failed read as well, otherwise each log entry would try the settings again.
        FSensitiveCheckedMs = now;
    }
    return FSensitiveOn;
}

void TQxPort::PortLog(bool Error, const QString& Function, const QString& Description,
                      const QStringList& Params) const
{
    if (!MyLog())
        return;
    QStringList params;
    params.reserve(Params.size());
    for (const QString& p : Params) {
        // Starts from the strictest form. A parameter that this leaves unchanged holds nothing to
        // mask and skips the rest.
        QString all = MaskSensitive(p);
        if (all != p) {
            // Credentials go whatever the setting; customer data only when it is off.
            QString credentials = MaskCredentials(p);
            // The two forms differ only if something besides credentials was masked; the setting
            // is consulted just for that case.
            if (credentials != all && SensitiveLoggingOn())
                all = std::move(credentials);
        }
        params << all;
    }
    Log(Error ? TLogType::Error : TLogType::Debug, QStringLiteral("PortU.") + ClassName(), Function,
        Description, params);
}

// ---------------------------------------------------------------------------------------------
// The loop

void TQxPort::Execute()
{
    // A descendant may have given the thread a log of its own already.
    if (!MyLog())
        JoinCreatorLog();
    PortLog(false, QStringLiteral("Execute"), QStringLiteral("Started"),
            {QStringLiteral("ThreadId: ") + QString::number(ThreadID()),
             QStringLiteral("ParentThreadId: ") + QString::number(FAppMainThreadId)});
    PortLog(false, QStringLiteral("Execute"), LinkCipherNotice());

    while (!Terminated()) {
        // While a request waits for its reply the queue is not read, so a second request cannot go
        // out and take the first one's answer.
        if (!FMsgSent && MsgInQ()) {
            auto msg = MsgHandler()->WaitForMsg();
            if (msg) {
                // Taken before the move: in the handler below msg is already empty.
                const QString cls = msg->ClassName();
                try {
                    HandleQueueMsg(std::move(msg));
                } catch (const std::exception& e) {
                    PortLog(false, QStringLiteral("Execute"), QStringLiteral("Exception HandleQueueMsg"),
                            {ExceptionText(e), ExceptionClass(e), cls});
                }
            }
            // HandleQueueMsg itself terminates the thread on MUnregisterAndTerminate; leaving here
            // avoids one more wait.
            if (Terminated())
                break;
        }
        // Runs before the wait is worked out: giving up an expired request frees the queue, and
        // the next line then sees that more work is ready.
        CheckReplyExpired();

        int wait = (!FMsgSent && MsgInQ()) ? 0 : LoopWaitMs;
        // The wait is cut to the next tick: due in 40 ms gives 40 instead of 100, and an overdue
        // tick gives 0.
        if (KeepAliveRunning())
            wait = static_cast<int>(std::clamp<std::int64_t>(FNextPingMs - FClock.NowMs(), 0, wait));
        if (!FSteadyClock)
            wait = std::min(wait, 2); // a clock moved by hand is looked at often
        WaitForActivity(wait);

        try {
            // Comes after the socket was read, so an answer that arrived in this pass clears the
            // count before the tick judges it.
            CheckKeepAliveDue();
        } catch (const std::exception& e) {
            PortLog(false, QStringLiteral("Execute"), QStringLiteral("PeekMessage"),
                    {ExceptionText(e), ExceptionClass(e)});
        }
    }
    PortLog(false, QStringLiteral("Execute"), QStringLiteral("Thread terminated"));
}

bool TQxPort::OwnerBehind() const
{
    // An owner that is not a TQxMsgHandler has no queue to look at and never counts as behind.
    const auto* owner = dynamic_cast<const TQxMsgHandler*>(FOwner.load());
    return owner && owner->Queued() >= MaxOwnerBacklog;
}

void TQxPort::WaitForActivity(int TimeoutMs)
{
    // Filled from the front: the wake-up descriptor, if there is one, is entry 0 and the socket,
    // if polled, is the last. The checks after the poll rely on this order.
    pollfd fds[2];
    int n = 0;
    if (FWakeFd >= 0)
        fds[n++] = pollfd{FWakeFd, POLLIN, 0};
    // An owner far behind is not given more: the socket is left unread until it catches up.
    const bool behind = OwnerBehind();
    // Nothing signals the port when the owner takes a message, so its queue has to be looked at
    // again soon.
    if (behind)
        TimeoutMs = std::min(TimeoutMs, BacklogWaitMs);
    const int sock = FSocketObj && !behind ? FSocketObj->Handle() : -1;
    if (behind && !FHeldBack && FSocketObj && FSocketObj->Handle() >= 0) {
        // A poll without waiting tells whether bytes really lie unread. Just being behind is not
        // enough to excuse a missing keep-alive answer. Once set, the flag stays until the next
        // tick uses it or the keep-alive stops.
        pollfd unread{FSocketObj->Handle(), POLLIN, 0};
        FHeldBack = ::poll(&unread, 1, 0) > 0 && (unread.revents & POLLIN);
    }
    if (sock >= 0)
        fds[n++] = pollfd{sock, POLLIN, 0};
    int r;
    // A signal can interrupt poll without any event; the wait then starts over with the full
    // time-out.
    do {
        r = ::poll(fds, static_cast<nfds_t>(n), TimeoutMs);
    } while (r < 0 && errno == EINTR);
    if (r <= 0)
        return;
    if (FWakeFd >= 0 && (fds[0].revents & POLLIN))
        DrainWakeUp();
    // POLLHUP and POLLERR arrive without being asked for. They go to HandleTCPMsg too, whose
    // receive finds the closed connection; left alone, they would make each following poll return
    // at once.
    if (sock >= 0 && (fds[n - 1].revents & (POLLIN | POLLHUP | POLLERR))) {
        try {
            HandleTCPMsg();
        } catch (const std::exception& e) {
            PortLog(false, QStringLiteral("Execute"), QStringLiteral("Exception HandleTCPMsg"),
                    {ExceptionText(e), ExceptionClass(e)});
        }
    }
}

void TQxPort::DrainWakeUp()
{
    // One read of eight bytes resets the counter, however many posts it stands for. No message is
    // lost by that, as the loop asks the queue itself and does not wait while more is ready.
    quint64 count = 0;
    [[maybe_unused]] const ssize_t n = ::read(FWakeFd, &count, sizeof count);
}

void TQxPort::SendToOwner(std::unique_ptr<TQxMessage> Msg)
{
    // Loaded once, so the test and the call use the same owner. Without an owner the message is
    // destroyed here.
    if (IQxMsgHandler* owner = FOwner.load())
        owner->Post(std::move(Msg));
}

void TQxPort::SendProtocolError()
{
    SendToOwner(std::make_unique<TProtocolErrorMsg>(this));
}

void TQxPort::AnswerWaiting(std::unique_ptr<TQxMessage> Reply)
{
    // Cleared even when no request waits. In that case Reply is simply destroyed, so a caller with
    // a message worth keeping must check FMsgToReply first, as HandleTCPMsg does.
    FMsgSent = false;
    if (auto request = std::move(FMsgToReply))
        request->SendReply(std::move(Reply));
}

void TQxPort::CheckReplyExpired()
{
    // A box already read means that its sender has stopped waiting. Without this check FMsgSent
    // could stay set and hold up the queue for as long as the server is silent.
    if (FMsgToReply && FMsgToReply->ReplyBox().Read()) {
        PortLog(false, QStringLiteral("Execute"), QStringLiteral("No reply before the request's time-out"),
                {FMsgToReply->ClassName()});
        AnswerWaiting(nullptr);
    }
}

// ---------------------------------------------------------------------------------------------
// Owner messages

void TQxPort::HandleQueueMsg(std::unique_ptr<TQxMessage> Msg)
{
    // The port's own control messages are picked out by class first; whatever matches none of them
    // is treated as a request for the server at the end.
    if (auto* open = dynamic_cast<TOpenSocketMsg*>(Msg.get())) {
        PortLog(false, QStringLiteral("HandleQueueMsg"), QStringLiteral("Open socket msg received"),
                {open->PortAddress, QString::number(open->PortNumber)});
        if (!FSocketObj)
            FSocketObj = std::make_unique<TQxSocket>();
        // A new connection starts in plain text with nothing left over from the last one; an
        // unregister the server sent on the last one says nothing about this one.
        FEncryptedTCP = false;
        FUnregisterReceived = false;
        ClearBuffers();
        const int code = FSocketObj->DoStartCom(open->PortAddress, open->PortNumber);
        open->SendReply(code == 0 ? std::make_unique<TOpenSocketReply>(QStringLiteral("ok"), 0)
                                  : std::make_unique<TOpenSocketReply>(QStringLiteral("error"), code));
        return;
    }
    if (dynamic_cast<MInitRequest*>(Msg.get())) {
        // Until an "ok" init reply clears this, HandleTCPMsg does not report a closed socket as a
        // broken connection.
        FInitRequested = true;
        FGUICloseSocket = false;
        SendOwnerRequest(std::move(Msg), false, QStringLiteral("InitReq received from Owner"));
        return;
    }
    if (auto* unregister = dynamic_cast<MUnregisterAndTerminate*>(Msg.get())) {
        std::unique_ptr<TVevodavevMsg> api;
        // A failed translation is only logged: the socket is still closed, the sender answered and
        // the thread ended.
        try {
            api = OwnerToAPIMsg(unregister);
        } catch (const std::exception& e) {
            PortLog(false, QStringLiteral("HandleQueueMsg"), QStringLiteral("Exception HandleQueueMsg"),
                    {ExceptionText(e), ExceptionClass(e)});
        }
        if (api) {
            const QString text = FParser->MakeSendMessage(*api);
            PortLog(false, QStringLiteral("HandleQueueMsg"),
                    QStringLiteral("UnregisterAndTerminate received from Owner"), {text});
            // OnlyLog, because the connection is about to be closed on purpose and a
            // broken-connection report would mislead the owner.
            SendToServer(text.toUtf8(), true);
        }
        const int code = FSocketObj ? FSocketObj->DoCloseSocket() : 0;
        StopKeepAlive();
        if (code != 0)
            PortLog(false, QStringLiteral("HandleQueueMsg"), QStringLiteral("Closing the socket failed"),
                    {QString::number(code)});
        // Answered once the socket's close code is known and before Terminate, so the sender gets
        // a real result and not the empty one the destructor gives to leftovers.
        unregister->SendReply(std::make_unique<MUnregisterAndTerminateReply>(
            code == 0 ? QStringLiteral("ok") : QStringLiteral("error"), code));
        FSocketObj.reset();
        Terminate();
        return;
    }
    if (auto* close = dynamic_cast<TCloseSocketMsg*>(Msg.get())) {
        // Marks the coming close as the owner's own, so HandleTCPMsg does not report it as a
        // broken connection. The next MInitRequest takes the mark back.
        FGUICloseSocket = true;
        PortLog(false, QStringLiteral("HandleQueueMsg"), QStringLiteral("Close socket message received"));
        const int code = FSocketObj ? FSocketObj->DoCloseSocket() : 0;
        StopKeepAlive();
        close->SendReply(code == 0 ? std::make_unique<TCloseSocketReply>(QStringLiteral("ok"), 0)
                                   : std::make_unique<TCloseSocketReply>(QStringLiteral("error"), code));
        return;
    }
    SendOwnerRequest(std::move(Msg), false, QStringLiteral("Message from Owner received"));
}

void TQxPort::SendOwnerRequest(std::unique_ptr<TQxMessage> Msg, bool OnlyLog, const QString& Description)
{
    std::unique_ptr<TVevodavevMsg> api;
    try {
        // If this throws or returns nullptr, api stays empty, nothing is sent and a synchronous
        // sender is answered with nothing below.
        api = OwnerToAPIMsg(Msg.get());
    } catch (const std::exception& e) {
        PortLog(false, QStringLiteral("HandleQueueMsg"), QStringLiteral("Exception HandleQueueMsg"),
                {ExceptionText(e), ExceptionClass(e), Msg->ClassName()});
    }
    bool sent = false;
    if (api) {
        const QString text = FParser->MakeSendMessage(*api);
        // A request marked NoLog shows its class name and not its text.
        PortLog(false, QStringLiteral("HandleQueueMsg"), Description,
                {Msg->NoLog() ? Msg->ClassName() : text});
        sent = SendToServer(text.toUtf8(), OnlyLog);
    }
    if (auto* sync = dynamic_cast<TSyncMsg*>(Msg.get())) {
        // Ownership passes from the general pointer to one of the synchronous type; the release
        // that follows keeps the object from being deleted twice. An asynchronous message stays in
        // Msg and ends with this call.
        std::unique_ptr<TSyncMsg> request(sync);
        Msg.release();
        if (sent) {
            // Storing the request after the send is early enough, since replies are read by this
            // same thread. It also means that a failed send, which calls AnswerWaiting, does not
            // find this request there.
            FMsgToReply = std::move(request);
            FMsgSent = true;
        } else {
            // Nothing went out, so no reply can come: the sender is answered with nothing now.
            request->SendReply(nullptr);
        }
    }
}

bool TQxPort::SendToServer(const QByteArray& Bytes, bool OnlyLog)
{
    // Starts as a failure, so a missing socket, or encrypted mode without a cipher, ends in the
    // error path and nothing goes out in plain text.
    int code = 1;
    const bool encrypted = FEncryptedTCP;
    if (FSocketObj) {
        if (encrypted) {
            std::unique_lock lock(FKeyLock);
            if (FEncryptDecrypt) {
                const QByteArray cipherText = FEncryptDecrypt->Encrypt(Bytes);
                // The lock covers the cipher alone; kept during the send, it would make
                // SetEncryptionKey wait for the network.
                lock.unlock();
                code = FSocketObj->DoSendData(cipherText, true);
            }
        } else {
            code = FSocketObj->DoSendData(Bytes, false);
        }
    }
    if (code == 0)
        return true;

    const QString text = QString::fromUtf8(Bytes);
    if (OnlyLog) {
        PortLog(false, QStringLiteral("DoSendData"), QStringLiteral("Send to server failed"), {text});
    } else {
        SendToOwner(std::make_unique<TConnectionBrokenMsg>(QStringLiteral("Socket Closed"), code, this));
        PortLog(true, QStringLiteral("DoSendData"),
                QStringLiteral("Message from Owner could not be sent on socket!"),
                {QString::number(code), text});
    }
    StopKeepAlive();
    AnswerWaiting(nullptr);
    if (FSocketObj && FSocketObj->IsConnected())
        FSocketObj->DoCloseSocket();
    return false;
}

// ---------------------------------------------------------------------------------------------
// Received data

int TQxPort::NextReadSize() const
{
    // With a frame's length known, just the rest of that frame is asked for. A header of 100 with
    // 24 bytes held (4 of header, 20 of content) gives 100 + 4 - 24 = 80. The clamp keeps the
    // request between 1 byte and MaxReadSize.
    if (FEncryptedTCP && FPartialEncrypted.size() >= 4) {
        const qint64 missing = qint64(BigEndian32(FPartialEncrypted, 0)) + 4 - FPartialEncrypted.size();
        return static_cast<int>(std::clamp<qint64>(missing, 1, MaxReadSize));
    }
    return TQxSocket::DefaultReadSize;
}

QByteArray TQxPort::DecryptMsgs(const QByteArray& Data)
{
    // Frames need not match reads: a read may end inside a frame or its header, so the bytes are
    // joined to what earlier reads left over.
    FPartialEncrypted.append(Data);
    QByteArray plain;
    qsizetype pos = 0;
    int frame = 0;
    std::lock_guard lock(FKeyLock);
    // Walks over the complete frames and removes them in one go afterwards. With frames of 16 and
    // 24 bytes followed by 7 more bytes, pos ends at 20 + 28 = 48 and the 7 wait for the next
    // call.
    while (FPartialEncrypted.size() - pos >= 4) {
        const qint64 len = BigEndian32(FPartialEncrypted, pos);
        if (FPartialEncrypted.size() - pos - 4 < len)
            break;
        // Without a cipher a complete frame is still stepped over, but adds nothing to the result.
        if (FEncryptDecrypt) {
            const qsizetype at = plain.size();
            plain.resize(at + len);
            FEncryptDecrypt->DecryptPtr(FPartialEncrypted.constData() + pos + 4, plain.data() + at, len);
        }
        ++frame;
        PortLog(false, QStringLiteral("DecryptMsgs"),
                QStringLiteral("Encrypted message %1 in buffer").arg(frame), {Stars});
        pos += 4 + len;
    }
    FPartialEncrypted.remove(0, pos);
    return plain;
}

bool TQxPort::ReceiveLimitExceeded()
{
    // The length is judged as soon as the header is there: under the default limit of 64 MiB, a
    // frame that claims 100 MiB ends the connection before its content is collected.
    const qint64 claimed = FEncryptedTCP && FPartialEncrypted.size() >= 4 ? qint64(BigEndian32(FPartialEncrypted, 0)) : 0;
    // The header does not count, so a frame of exactly the limit passes. An empty frame buffer
    // gives -4, which loses to the other size.
    const qint64 held = std::max<qint64>(FMsgBuffer.size(), FPartialEncrypted.size() - 4);
    const qint64 limit = FReceiveLimit.load();
    if (claimed <= limit && held <= limit)
        return false;
    // A message that never ends, or a frame longer than any message: the peer is not speaking the
    // protocol, and waiting for the rest would only grow the buffer.
    PortLog(true, QStringLiteral("HandleTCPMsg"), QStringLiteral("Receive buffer limit exceeded, Disconnecting"),
            {QString::number(std::max(claimed, held)), QString::number(limit)});
    SendProtocolError();
    ConnectionBroken(QStringLiteral("Socket Closed"), 0);
    return true;
}

void TQxPort::ConnectionBroken(const QString& Reason, int ErrorCode)
{
    if (FSocketObj)
        FSocketObj->DoCloseSocket();
    StopKeepAlive();
    AnswerWaiting(nullptr);
    ClearBuffers();
    // Told last, when the socket is closed, the waiting request answered and the buffers empty.
    SendToOwner(std::make_unique<TConnectionBrokenMsg>(Reason, ErrorCode, this));
}

void TQxPort::ClearBuffers()
{
    // Both have to go together: a leftover piece in either would be joined to the first bytes of
    // the next connection.
    FMsgBuffer.clear();
    FPartialEncrypted.clear();
}

void TQxPort::HandleTCPMsg()
{
    for (;;) {
        int count = 0;
        QByteArray data;
        const int code = FSocketObj->DoReceiveData(count, data, NextReadSize());
        // The caller comes here when poll reported the socket, so a receive that succeeds with no
        // bytes is taken as the server's close.
        if (code != 0 || count == 0) {
            // Each of the three flags marks a close that the owner learns of in another way; with
            // none of them set it comes as a surprise and is reported.
            if (!FInitRequested && !FUnregisterReceived && !FGUICloseSocket) {
                FSocketObj->DoCloseSocket();
                AnswerWaiting(nullptr);
                SendToOwner(std::make_unique<TConnectionBrokenMsg>(QStringLiteral("Socket Closed"), code, this));
                PortLog(false, QStringLiteral("HandleTCPMsg"),
                        QStringLiteral("Socket Close Detected, sending ConnectionBrokenMsg"),
                        {QString::number(code)});
            } else {
                // Reported through the init reply, the unregister or the owner's own close;
                // the socket is closed so that the loop does not keep reading nothing.
                PortLog(false, QStringLiteral("HandleTCPMsg"), QStringLiteral("Socket closed by the server"),
                        {QString::number(code)});
                FSocketObj->DoCloseSocket();
            }
            StopKeepAlive();
            return;
        }

        const QByteArray plain = FEncryptedTCP ? DecryptMsgs(data) : data;
        if (ReceiveLimitExceeded())
            return;
        // Holds what this read brought, while FMsgBuffer carries an unfinished message from one
        // read to the next.
        QByteArray command = plain;
        QString text;
        for (;;) {
            bool found = false;
            try {
                found = FParser->GetNextMsg(text, command, FMsgBuffer);
            } catch (const EQxException& e) {
                // Bytes that do not start a message can never become one: they are dropped.
                PortLog(false, QStringLiteral("HandleTCPMsg"), QStringLiteral("Exception HandleTCPMsg"),
                        {e.Message(), e.ClassName()});
                // Only the plain text is dropped. An unfinished frame in FPartialEncrypted stays,
                // because the frame boundaries are still good.
                FMsgBuffer.clear();
                SendProtocolError();
                break;
            }
            if (!found)
                break;
            auto parsed = FParser->ParseMessage(text);
            if (!parsed) {
                PortLog(false, QStringLiteral("HandleTCPMsg"), QStringLiteral("Failed to parse message"), {text});
                SendProtocolError();
                // One bad message does not cost the ones behind it: the loop goes on with the
                // remaining bytes.
                continue;
            }
            bool switched = false;
            std::unique_ptr<TQxMessage> obj;
            try {
                if (HandlePortMsg(*parsed, switched)) {
                    // Bytes that came in the same read behind the "encrypt" message are already
                    // frames. They are decrypted here, or the parser would take them for plain
                    // text.
                    if (switched)
                        command = DecryptMsgs(command);
                    continue;
                }
                obj = APIToOwnerMsg(*parsed);
            } catch (const std::exception&) {
                // A refused message costs only itself.
                PortLog(true, QStringLiteral("HandleTCPMsg"), QStringLiteral("Parsing of message failed: "), {text});
                // This skips the reply step too: a waiting request keeps waiting for a later
                // message or its expiry.
                continue;
            }
            if (obj) {
                if (obj->NoLog())
                    PortLog(false, QStringLiteral("HandleTCPMsg"), QStringLiteral("\"Silent\" message parsed"),
                            {obj->ClassName()});
                else
                    PortLog(false, QStringLiteral("HandleTCPMsg"), QStringLiteral("Message to client parsed"),
                            {text});
            }
            // A message without an object still ends the wait, with nothing as the answer. An
            // object that the request does not accept as its reply goes to the owner, and the
            // request keeps waiting.
            if (FMsgToReply && (!obj || FMsgToReply->IsValidReply(obj.get())))
                AnswerWaiting(std::move(obj));
            else if (obj)
                SendToOwner(std::move(obj));
        }

        // Checked again because parsing may have moved an unfinished message into FMsgBuffer,
        // which the first check could not see.
        if (ReceiveLimitExceeded())
            return;

        // The rest of an unfinished frame is read at once when it is already there.
        if (!(FEncryptedTCP && !FPartialEncrypted.isEmpty() && FSocketObj->IsConnected()
              && FSocketObj->DoDataToRead(0)))
            return;
    }
}

bool TQxPort::HandlePortMsg(const TVevodavevMsg& Msg, bool& Switched)
{
    Switched = false;
    // A message without data gets an empty identifier, matches none of the cases and is left to
    // the translation.
    const QString id = Msg.Data() ? Msg.Data()->Identifier() : QString();
    if (id == QLatin1StringView("initRequest")) {
        const TKeyValueList& head = *Msg.Data()->GetAsKeyValueList(0);
        // Seconds to milliseconds in 64 bits: 30 gives 30000, while 3000000 gives 3000000000,
        // which would not fit an int and is cut to INT_MAX. A negative value becomes 0, which
        // starts no keep-alive.
        const qint64 period = qint64(head.GetAsInteger(QStringLiteral("serverPingTime"))) * 1000;
        FServerPingTime = static_cast<int>(std::clamp<qint64>(period, 0, INT_MAX));
        // A running keep-alive is not restarted; the new period counts from its next tick on.
        if (!KeepAliveRunning() && FServerPingTime > 0)
            StartKeepAlive(FServerPingTime);
        if (head.GetAsString(QStringLiteral("result")) == QLatin1StringView("ok"))
            FInitRequested = false;
        // Not consumed: the port only takes note of the values, and the message still travels on
        // as the reply to the waiting MInitRequest.
        return false;
    }
    if (id == QLatin1StringView("unregisterClient") || id == QLatin1StringView("unregister")) {
        FUnregisterReceived = true;
        return false;
    }
    if (id == QLatin1StringView("encrypt")) {
        bool haveKey;
        {
            std::lock_guard lock(FKeyLock);
            haveKey = FEncryptDecrypt != nullptr;
        }
        if (!haveKey) {
            PortLog(true, QStringLiteral("HandleTCPMsg"), QStringLiteral("Encryption asked for before a key was set"));
            SendProtocolError();
            // Refused but consumed, so it does not reach the owner as a message; the connection
            // stays in plain text.
            return true;
        }
        // Applies to both directions from here on: SendToServer encrypts and received bytes are
        // read as frames, until the next open resets it.
        FEncryptedTCP = true;
        Switched = true;
        PortLog(false, QStringLiteral("HandleTCPMsg"), QStringLiteral("Encrypted mode"));
        return true;
    }
    if (id == QLatin1StringView("keepAlive")) {
        // One answer clears the whole count, however many keep-alives were still open.
        FServerPingCount = 0;
        return true;
    }
    return false;
}

// ---------------------------------------------------------------------------------------------
// Keep-alive

void TQxPort::StartKeepAlive(int PeriodMs)
{
    FServerPingTime = PeriodMs;
    FServerPingTimer = 1;
    // The first keep-alive goes out a full period from now, not at once.
    FNextPingMs = FClock.NowMs() + PeriodMs;
}

void TQxPort::StopKeepAlive()
{
    // May be called when nothing runs. The count and the held-back mark go as well, so a later
    // start does not inherit missing answers.
    FServerPingTimer = 0;
    FServerPingCount = 0;
    FHeldBack = false;
}

void TQxPort::CheckKeepAliveDue()
{
    if (!KeepAliveRunning())
        return;
    const std::int64_t now = FClock.NowMs();
    if (now < FNextPingMs)
        return;
    // A timer does not catch up: ticks missed while the thread was busy count as one.
    while (FNextPingMs <= now)
        FNextPingMs += std::max(FServerPingTime, 1);
    // Unread bytes held back for the owner may hold the answer: this tick judges nothing, and
    // the keep-alive still goes out (the server may watch for it).
    const bool heldBack = std::exchange(FHeldBack, false);
    if (heldBack && FServerPingCount > 0) {
        if (SendToServer(QByteArray(KeepAliveText), false))
            PortLog(false, QStringLiteral("HandleCheckAlive"),
                    QStringLiteral("CheckAlive sent, the answers held back behind unread messages"),
                    {QString::number(FServerPingCount.load())});
        return;
    }
    HandleCheckAlive();
}

void TQxPort::HandleCheckAlive()
{
    // Three ticks send and raise the count to 3; the fourth finds it there and gives up. With a 30
    // s period started at 0 and no answer, keep-alives go out at 30, 60 and 90 s and the
    // connection ends at 120 s.
    if (FServerPingCount < 3) {
        // Counted before it goes out, so whoever sees the server hold it sees it counted (a
        // failed send stops the keep-alive, which clears the count).
        ++FServerPingCount;
        if (SendToServer(QByteArray(KeepAliveText), false)) {
            PortLog(false, QStringLiteral("HandleCheckAlive"), QStringLiteral("CheckAlive sent"),
                    {QString::number(FServerPingCount.load())});
        }
        return;
    }
    // Logged first: whoever is woken by what follows finds the reason already written.
    PortLog(true, QStringLiteral("HandleCheckAlive"), QStringLiteral("No answer on KeepAlive, Disconnecting"));
    SendToOwner(std::make_unique<TConnectionBrokenMsg>(QStringLiteral("KeepAlive Failed"), 0, this));
    if (FSocketObj)
        FSocketObj->DoCloseSocket();
    StopKeepAlive();
    // Comes after the owner's report, so a sender woken by the empty answer finds the report
    // already posted.
    AnswerWaiting(nullptr);
}
