/*
 * Plays the server end of an agent link over loopback TCP, with one thread (Run) polling a wake
 * descriptor, the listening socket and the open sessions. Received bytes collect in the session's
 * input buffer, are cut into messages, recorded, then passed to the handler and the actions
 * registered for their identifier. Calls from other threads either change state guarded by FLock
 * or are queued with Post and carried out by Run. Sessions and timed actions belong to the server
 * thread and take no lock. Callbacks, handlers and actions are copied or moved out under FLock and
 * run after it is released, so they may call back into the server.
 */
#include "sim/ccserver/CcServer.h"

#include <atomic>

#include "agent/link/protocol/ParserU.h"

#include "QxCommon/md5.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <optional>

#include <algorithm>
#include <cerrno>

namespace ccsim {

namespace {

QString Bool(bool B)
{
    return B ? QStringLiteral("true") : QStringLiteral("false");
}

QString Lit(const QString& S)
{
    return LiteralAPIText(S);
}

// The end of the first message in Bytes (its closing brace), or -1.
qsizetype MessageEnd(const QByteArray& Bytes)
{
    // Starts at 1 so that Bytes[i - 1] exists. A brace after a backslash is text, not the end: in
    // {a\}b} the brace at index 3 is skipped and 5 is returned.
    for (qsizetype i = 1; i < Bytes.size(); ++i) {
        if (Bytes[i] == '}' && Bytes[i - 1] != '\\')
            return i;
    }
    // ReadSession takes -1 as "wait for more bytes" and leaves the buffer as it is.
    return -1;
}

// B must hold at least four bytes; ReadSession checks that before calling. The bytes 00 00 01 08
// give 264.
quint32 BigEndian32(const QByteArray& B)
{
    const auto* u = reinterpret_cast<const uchar*>(B.constData());
    // Each byte is widened to quint32 before the shift, since a first byte of 0x80 or more would
    // not fit a signed int once shifted by 24.
    return (quint32(u[0]) << 24) | (quint32(u[1]) << 16) | (quint32(u[2]) << 8) | quint32(u[3]);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// TCcSession

void TCcSession::Send(const QString& Text)
{
    if (FFd < 0)
        return;
    const QByteArray plain = Text.toUtf8();
    // A frame has to be encrypted in the order it is written, because the cipher carries on from
    // one frame to the next. Flood copies waiting in FFloodOut were encrypted earlier, and
    // WriteToSession sends them first.
    const QByteArray bytes = FEncrypted ? FCipher->EncryptFrame(plain) : plain;
    std::function<void(const QString&)> writing;
    {
        // FLock is not recursive, so the callback is copied here and called without the lock;
        // otherwise a callback that asks the server for its records would deadlock.
        std::lock_guard lock(FServer->FLock);
        writing = FServer->FOnWriting;
    }
    if (writing)
        writing(Text);
    FServer->WriteToSession(*this, bytes);
    std::function<void(const QString&, bool)> cb;
    {
        std::lock_guard lock(FServer->FLock);
        cb = FServer->FOnSent;
    }
    if (cb)
        cb(Text, FEncrypted);
}

void TCcSession::SendRaw(const QByteArray& Bytes)
{
    if (FFd >= 0)
        FServer->WriteToSession(*this, Bytes);
}

// Only notes the work: Run sees FFloodLeft above zero, asks poll for writability and lets
// FloodSession do the sending. Copies of an earlier flood already encoded in FFloodOut still go
// out, so no message is cut in half. A Count of zero or less just cancels the copies not yet
// encoded.
void TCcSession::Flood(const QString& Text, int Count)
{
    if (FFd < 0)
        return;
    FFloodText = Text.toUtf8();
    FFloodLeft = std::max(Count, 0);
}

// Every call makes a new cipher, so its running state starts afresh; a key set in mid-stream would
// no longer match what the peer has already processed.
void TCcSession::SetSessionKey(const QByteArray& Key)
{
    FSessionKey = Key;
    FCipher = std::make_unique<TDesEncryptDecrypt>(Key);
}

bool TCcSession::SwitchToEncryption()
{
    if (!FCipher || FFd < 0)
        return false;
    // Has to go out while FEncrypted is still false: the peer learns from this plain message that
    // frames follow. Setting the flag first would encrypt the announcement itself.
    Send(QStringLiteral("{[event~ok~\"F\"]~encrypt=[]}"));
    FEncrypted = true;
    return true;
}

// Closes the socket but leaves the object alive: FFd = -1 marks it, and Run removes it with
// CloseSession at the end of its pass. Handlers and loops that still hold a reference to the
// session can therefore go on and test FFd.
void TCcSession::Drop()
{
    if (FFd < 0)
        return;
    ::shutdown(FFd, SHUT_RDWR);
    ::close(FFd);
    FFd = -1;
}

// ---------------------------------------------------------------------------------------------
// TCcServer

std::uint64_t TCcServer::NextSerial()
{
    // Atomic because servers may be constructed on several threads at once; the first one gets 1.
    static std::atomic<std::uint64_t> next{1};
    return next++;
}

// The wake descriptor exists before Listen, so Post can be called at any time. It is non-blocking,
// so neither a write from Post nor the read in Run can hold its thread up.
TCcServer::TCcServer() : FWakeFd(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC))
{
    // Big enough for an 8-byte session key; small enough to make in a blink.
    TRSACrypto::GenerateKeyPair(512, FPublicKey, FSecretKey);
    // The built-in handlers sit in the same map that SetHandler edits, so replacing or removing
    // one needs no special case. They capture this, which holds because the server cannot be
    // copied.
    FHandlers[QStringLiteral("initRequest")] = [this](TCcSession& S, const TVevodavevMsg& M) { HandleInitRequest(S, M); };
    FHandlers[QStringLiteral("connectAgentGUI")] = [this](TCcSession& S, const TVevodavevMsg& M) { HandleConnectAgentGUI(S, M); };
    FHandlers[QStringLiteral("registerAgentGUI")] = [this](TCcSession& S, const TVevodavevMsg& M) { HandleRegisterAgentGUI(S, M); };
    FHandlers[QStringLiteral("keepAlive")] = [this](TCcSession& S, const TVevodavevMsg& M) { HandleKeepAlive(S, M); };
    FHandlers[QStringLiteral("getUcPresenceTypes")] = [this](TCcSession& S, const TVevodavevMsg& M) {
        HandleGetUcPresenceTypes(S, M);
    };
    FHandlers[QStringLiteral("changeContactDataKey")] = [this](TCcSession& S, const TVevodavevMsg& M) {
        HandleChangeContactDataKey(S, M);
    };
}

// The order matters: set the stop flag, wake the poll, join, and only then touch the sessions,
// which belong to the thread until it has ended. Sessions still open are dropped here without the
// FOnClosed callback, since Run returns without calling CloseSession.
TCcServer::~TCcServer()
{
    {
        std::lock_guard lock(FLock);
        FStop = true;
    }
    const quint64 one = 1;
    [[maybe_unused]] const ssize_t n = ::write(FWakeFd, &one, sizeof one);
    // Not joinable when Listen was never called or failed.
    if (FThread.joinable())
        FThread.join();
    for (auto& session : FSessions)
        if (session->FFd >= 0)
            session->Drop();
    if (FListenFd >= 0)
        ::close(FListenFd);
    ::close(FWakeFd);
}

// Starts the thread last, once FListenFd and FPort are set, because Run and the reply code read
// both without a lock. A second call while already listening returns false and changes nothing.
bool TCcServer::Listen(quint16 Port)
{
    if (FListenFd >= 0)
        return false;
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    const int one = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(Port);
    socklen_t len = sizeof addr;
    // With Port 0 the system picks the port at bind, so getsockname reads the real one back into
    // addr for FPort.
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) < 0 || ::listen(fd, 8) < 0
        || ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) < 0) {
        ::close(fd);
        return false;
    }
    FListenFd = fd;
    FPort = ntohs(addr.sin_port);
    FThread = std::thread([this] { Run(); });
    return true;
}

void TCcServer::SetSettings(const TCcSettings& Settings)
{
    std::lock_guard lock(FLock);
    FSettings = Settings;
}

TCcSettings TCcServer::Settings() const
{
    std::lock_guard lock(FLock);
    return FSettings;
}

void TCcServer::AddUser(const TCcUser& User)
{
    std::lock_guard lock(FLock);
    FUsers.push_back(User);
}

void TCcServer::SetAnswerKeepAlive(bool Value)
{
    std::lock_guard lock(FLock);
    FSettings.AnswerKeepAlive = Value;
}

void TCcServer::SetReply(const QString& Identifier, const QString& Text)
{
    std::lock_guard lock(FLock);
    FReplies[Identifier] = Text;
}

// Without a handler a request is still recorded and its On actions still run; it just gets no
// built-in answer. A message already being handled keeps the copy of the handler it started with.
void TCcServer::SetHandler(const QString& Identifier, TCcHandler Handler)
{
    std::lock_guard lock(FLock);
    if (Handler)
        FHandlers[Identifier] = std::move(Handler);
    else
        FHandlers.erase(Identifier);
}

// Entries are never removed, so an action runs for every matching message. Several actions for one
// identifier run in the order they were added.
void TCcServer::On(const QString& Identifier, TCcAction Action)
{
    std::lock_guard lock(FLock);
    FOn.emplace(Identifier, std::move(Action));
}

// Keeps the delay, not a due time, since the clock starts only when Accept takes the next
// connection. With Ms 50 and a connection accepted at 1000, the action is due at 1050.
void TCcServer::After(int Ms, TCcAction Action)
{
    std::lock_guard lock(FLock);
    FAfter.emplace_back(Ms, std::move(Action));
}

// Takes no lock because FTimed is used by the server thread alone; from another thread, use Post
// instead.
void TCcServer::Later(int Ms, TCcAction Action)
{
    FTimed.push_back(TTimed{NowMs() + Ms, std::move(Action)});
}

// The action is queued before the wake-up is written, so the thread finds it when it wakes.
// Several posts may share one wake-up, as Run takes the whole queue at once. An action that finds
// no open current connection at that moment is discarded, not kept for the next one.
void TCcServer::Post(TCcAction Action)
{
    {
        std::lock_guard lock(FLock);
        FPosted.push_back(std::move(Action));
    }
    const quint64 one = 1;
    [[maybe_unused]] const ssize_t n = ::write(FWakeFd, &one, sizeof one);
}

void TCcServer::Send(const QString& Text)
{
    Post([Text](TCcSession& S) { S.Send(Text); });
}

void TCcServer::SendToUser(const QString& UserName, const QString& Text)
{
    // The look-up is done inside the posted action because FSessions may only be read on the
    // server thread. UserName and Text are captured by value, as the caller's strings may be gone
    // by then.
    Post([this, UserName, Text](TCcSession& Current) {
        TCcSession* s = SessionOf(UserName);
        (s ? *s : Current).Send(Text);
    });
}

void TCcServer::SendToRole(const QString& Role, const QString& Text)
{
    Post([this, Role, Text](TCcSession& Current) {
        // Accept appends new sessions at the end, so walking backwards finds the newest one with
        // the role first.
        for (auto it = FSessions.rbegin(); it != FSessions.rend(); ++it)
            if ((*it)->FFd >= 0 && (*it)->Role() == Role) {
                (*it)->Send(Text);
                return;
            }
        Current.Send(Text);
    });
}

void TCcServer::SendRaw(const QByteArray& Bytes)
{
    Post([Bytes](TCcSession& S) { S.SendRaw(Bytes); });
}

void TCcServer::Flood(const QString& Text, int Count)
{
    Post([Text, Count](TCcSession& S) { S.Flood(Text, Count); });
}

std::int64_t TCcServer::FloodSent() const
{
    return FFloodSent.load();
}

TCcSession* TCcServer::SessionOf(const QString& UserName)
{
    // Connections that have not registered carry an empty name, so an empty UserName would
    // otherwise match one of them.
    if (UserName.isEmpty())
        return nullptr;
    for (auto& session : FSessions)
        if (session->UserName() == UserName)
            return session.get();
    return nullptr;
}

void TCcServer::Drop()
{
    Post([](TCcSession& S) { S.Drop(); });
}

std::vector<TCcRecord> TCcServer::Received() const
{
    std::lock_guard lock(FLock);
    return FReceived;
}

// Pred runs with FLock held, so it must look only at the vector it is given; calling Count or
// Received from it would deadlock. It is checked at once, then after each notification from
// Record, Accept or CloseSession, and the result is its last value, even after a timeout.
bool TCcServer::WaitFor(const std::function<bool(const std::vector<TCcRecord>&)>& Pred,
                        std::chrono::milliseconds Timeout) const
{
    std::unique_lock lock(FLock);
    return FChanged.wait_for(lock, Timeout, [&] { return Pred(FReceived); });
}

bool TCcServer::WaitForCount(const QString& Identifier, int Count, std::chrono::milliseconds Timeout) const
{
    return WaitFor(
        [&](const std::vector<TCcRecord>& R) {
            return std::count_if(R.begin(), R.end(), [&](const TCcRecord& X) { return X.Identifier == Identifier; })
                   >= Count;
        },
        Timeout);
}

int TCcServer::Count(const QString& Identifier) const
{
    std::lock_guard lock(FLock);
    return static_cast<int>(std::count_if(FReceived.begin(), FReceived.end(),
                                          [&](const TCcRecord& X) { return X.Identifier == Identifier; }));
}

// Also returns true straight away when no connection has been accepted yet, so wait for a
// connection or a message first if that matters.
bool TCcServer::WaitForDisconnect(std::chrono::milliseconds Timeout) const
{
    std::unique_lock lock(FLock);
    return FChanged.wait_for(lock, Timeout, [&] { return !FConnected; });
}

bool TCcServer::Connected() const
{
    std::lock_guard lock(FLock);
    return FConnected;
}

int TCcServer::Connections() const
{
    std::lock_guard lock(FLock);
    return FConnections;
}

void TCcServer::SetOnReceived(std::function<void(const TCcRecord&)> Callback)
{
    std::lock_guard lock(FLock);
    FOnReceived = std::move(Callback);
}

void TCcServer::SetOnWriting(std::function<void(const QString&)> Callback)
{
    std::lock_guard lock(FLock);
    FOnWriting = std::move(Callback);
}

void TCcServer::SetOnSent(std::function<void(const QString&, bool)> Callback)
{
    std::lock_guard lock(FLock);
    FOnSent = std::move(Callback);
}

void TCcServer::SetOnClosed(std::function<void(const QString&)> Callback)
{
    std::lock_guard lock(FLock);
    FOnClosed = std::move(Callback);
}

QString TCcServer::PasswordDigest(const QString& Password, const QString& TimeStamp)
{
    return TMD5::CreateKey(Password.toLatin1() + TimeStamp.toLatin1());
}

// The steady clock keeps due times right when the system time is changed.
std::int64_t TCcServer::NowMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// ---------------------------------------------------------------------------------------------
// The server's thread

void TCcServer::Run()
{
    for (;;) {
        {
            std::lock_guard lock(FLock);
            if (FStop)
                return;
        }
        // Sleeps at most 100 ms, or less when a timed action is due sooner. With now at 1000 and
        // actions due at 1030 and 1080, the first lowers the timeout to 30 and the second leaves
        // it there; an overdue action gives 0.
        int timeout = 100;
        const std::int64_t now = NowMs();
        for (const TTimed& t : FTimed)
            timeout = static_cast<int>(std::clamp<std::int64_t>(t.DueMs - now, 0, timeout));

        // The first two entries are fixed, so the session at index i in polled has its entry at i
        // + 2. Both lists are filled together and must stay in step.
        std::vector<pollfd> fds = {{FWakeFd, POLLIN, 0}, {FListenFd, POLLIN, 0}};
        std::vector<TCcSession*> polled;
        for (auto& session : FSessions) {
            // Writability is asked for only while a flood has something to send: an idle socket is
            // nearly always writable, and poll would then return at once on every pass.
            const bool flooding = session->FFloodLeft > 0 || !session->FFloodOut.isEmpty();
            fds.push_back({session->FFd, short(POLLIN | (flooding ? POLLOUT : 0)), 0});
            polled.push_back(session.get());
        }
        int r;
        do {
            r = ::poll(fds.data(), fds.size(), timeout);
        } while (r < 0 && errno == EINTR);

        if (fds[0].revents & POLLIN) {
            quint64 count;
            [[maybe_unused]] const ssize_t n = ::read(FWakeFd, &count, sizeof count);
            std::vector<TCcAction> posted;
            {
                std::lock_guard lock(FLock);
                // Swapping empties the queue under the lock and lets the actions run without it,
                // so an action may itself call Post; what it adds runs on a later pass.
                posted.swap(FPosted);
            }
            for (TCcAction& a : posted) {
                if (FSession && FSession->FFd >= 0)
                    a(*FSession);
            }
        }
        if (fds[1].revents & POLLIN)
            Accept();
        // Goes through polled, not FSessions, because Accept may just have added a session that
        // has no poll entry. The pointers stay good since sessions are held by unique_ptr and
        // removed only at the end of the pass. The FFd test skips those an action has dropped
        // meanwhile.
        for (std::size_t i = 0; i < polled.size(); ++i) {
            if (polled[i]->FFd >= 0 && fds[i + 2].fd == polled[i]->FFd
                && (fds[i + 2].revents & (POLLIN | POLLHUP | POLLERR)))
                ReadSession(*polled[i]);
            if (polled[i]->FFd >= 0 && fds[i + 2].fd == polled[i]->FFd && (fds[i + 2].revents & POLLOUT))
                FloodSession(*polled[i]);
        }

        const std::int64_t after = NowMs();
        // Due actions are moved out before any runs, because an action may call Later, and adding
        // to FTimed would invalidate the iterator. They run in the order they were added, not by
        // due time.
        std::vector<TCcAction> due;
        for (auto it = FTimed.begin(); it != FTimed.end();) {
            if (it->DueMs <= after) {
                due.push_back(std::move(it->Action));
                it = FTimed.erase(it);
            } else {
                ++it;
            }
        }
        for (TCcAction& a : due) {
            if (FSession && FSession->FFd >= 0)
                a(*FSession);
        }
        // Collected first, as CloseSession erases from FSessions and would upset a loop over it.
        std::vector<TCcSession*> closed;
        for (auto& session : FSessions)
            if (session->FFd < 0)
                closed.push_back(session.get());
        for (TCcSession* session : closed)
            CloseSession(session);
    }
}

// Makes the new connection the current one, arms the After actions and then runs those tied to
// "connect". They run at once on the server thread, before anything is read from the client.
void TCcServer::Accept()
{
    const int fd = ::accept4(FListenFd, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0)
        return;
    // Sends small messages at once rather than letting TCP hold them back to join them with later
    // ones.
    const int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    FSessions.push_back(std::make_unique<TCcSession>());
    FSession = FSessions.back().get();
    FSession->FServer = this;
    FSession->FFd = fd;
    std::vector<TCcAction> onConnect;
    {
        std::lock_guard lock(FLock);
        FSession->FNumber = ++FConnections;
        FConnected = true;
        // One reading of the clock serves all the After actions, so their delays count from the
        // same moment. Clearing FAfter makes them apply to this connection only.
        const std::int64_t now = NowMs();
        for (auto& [ms, action] : FAfter)
            FTimed.push_back(TTimed{now + ms, std::move(action)});
        FAfter.clear();
        const auto range = FOn.equal_range(QStringLiteral("connect"));
        for (auto it = range.first; it != range.second; ++it)
            onConnect.push_back(it->second);
    }
    FChanged.notify_all();
    TCcSession& accepted = *FSession;
    for (TCcAction& a : onConnect) {
        // An earlier action may have dropped the connection.
        if (accepted.FFd >= 0)
            a(accepted);
    }
}

// The callback comes before the erase because it is given the session's user name, which goes with
// the session. FConnected is updated after the erase, so WaitForDisconnect returns only once the
// callback has finished.
void TCcServer::CloseSession(TCcSession* Session)
{
    Session->Drop();
    std::function<void(const QString&)> closed;
    {
        std::lock_guard lock(FLock);
        closed = FOnClosed;
    }
    if (closed)
        closed(Session->UserName());
    const auto it = std::find_if(FSessions.begin(), FSessions.end(), [&](const auto& S) { return S.get() == Session; });
    if (it != FSessions.end())
        FSessions.erase(it);
    // Closing an older connection leaves the current one and its timed actions alone. When the
    // current one closes, the newest remaining session takes its place.
    if (FSession == Session) {
        // The timed actions belonged to the connection that was current.
        FSession = FSessions.empty() ? nullptr : FSessions.back().get();
        FTimed.clear();
    }
    {
        std::lock_guard lock(FLock);
        FConnected = !FSessions.empty();
    }
    FChanged.notify_all();
}

void TCcServer::FloodSession(TCcSession& Session)
{
    // Whole messages are encoded a batch at a time (the cipher runs on in order); the socket
    // takes what it can without waiting.
    constexpr qsizetype Batch = 64 * 1024;
    while (Session.FFd >= 0) {
        // Encodes until the buffer reaches the batch size: with 1000-byte messages it stops after
        // 66 copies, at 66000 bytes, since 65000 is still below 65536. This bounds the memory used
        // however large the count.
        while (Session.FFloodOut.size() < Batch && Session.FFloodLeft > 0) {
            const QByteArray one = Session.FEncrypted ? Session.FCipher->EncryptFrame(Session.FFloodText)
                                                      : Session.FFloodText;
            Session.FFloodOut += one;
            Session.FFloodSizes.push_back(one.size());
            --Session.FFloodLeft;
        }
        if (Session.FFloodOut.isEmpty())
            return;
        ssize_t n;
        do {
            n = ::send(Session.FFd, Session.FFloodOut.constData(), size_t(Session.FFloodOut.size()),
                       MSG_NOSIGNAL | MSG_DONTWAIT);
        } while (n < 0 && errno == EINTR);
        if (n <= 0) {
            // A full socket is no failure: the rest stays in FFloodOut and poll reports when there
            // is room again. Any other error drops the connection.
            if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)
                Session.Drop();
            return;
        }
        FloodWritten(Session, n);
    }
}

// Turns bytes taken by the socket into whole copies. With sizes 100 and 100 and 150 bytes written,
// the first copy is counted and removed and the second has 50 left; the next 50 bytes complete it.
void TCcServer::FloodWritten(TCcSession& Session, qsizetype Bytes)
{
    Session.FFloodOut.remove(0, Bytes);
    while (Bytes > 0 && !Session.FFloodSizes.empty()) {
        qsizetype& first = Session.FFloodSizes.front();
        const qsizetype taken = std::min(first, Bytes);
        first -= taken;
        Bytes -= taken;
        if (first == 0) {
            Session.FFloodSizes.pop_front();
            ++FFloodSent;
        }
    }
}

// Waits for the socket, unlike FloodSession, and writes only the copies already encoded. That ends
// the output on a message boundary, so another message can follow; the copies still in FFloodLeft
// go out later.
void TCcServer::FlushFlood(TCcSession& Session)
{
    while (!Session.FFloodOut.isEmpty() && Session.FFd >= 0) {
        const ssize_t n = ::send(Session.FFd, Session.FFloodOut.constData(), size_t(Session.FFloodOut.size()),
                                 MSG_NOSIGNAL);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            Session.Drop();
            return;
        }
        FloodWritten(Session, n);
    }
}

void TCcServer::WriteToSession(TCcSession& Session, const QByteArray& Bytes)
{
    if (Session.FFd < 0)
        return;
    if (!Session.FFloodOut.isEmpty())
        FlushFlood(Session);
    // Flushing the flood may have dropped the session.
    if (Session.FFd < 0)
        return;
    const char* p = Bytes.constData();
    qsizetype left = Bytes.size();
    while (left > 0) {
        // The socket is a blocking one, so a client that does not read holds up the server thread
        // here. MSG_NOSIGNAL turns a write to a closed connection into an error instead of a
        // signal that would end the process.
        const ssize_t n = ::send(Session.FFd, p, static_cast<size_t>(left), MSG_NOSIGNAL);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            Session.Drop();
            return;
        }
        p += n;
        left -= n;
    }
}

// Receives once, then handles every complete message in the buffer; an incomplete one stays in
// FInput until more arrives. The loop tests FFd and FEncrypted afresh each time round, because
// handling one message may drop the connection or switch it to frames.
void TCcServer::ReadSession(TCcSession& Session)
{
    char buf[65536];
    ssize_t n;
    do {
        n = ::recv(Session.FFd, buf, sizeof buf, 0);
    } while (n < 0 && errno == EINTR);
    if (n <= 0) {
        Session.Drop();
        return;
    }
    Session.FInput.append(buf, n);

    while (Session.FFd >= 0 && !Session.FInput.isEmpty()) {
        QByteArray& in = Session.FInput;
        // Once encrypted, input is frames; a message in plain text can still be on its way from
        // before the client saw "encrypt" (a frame never starts with '{': its length would be
        // above 2 GB).
        if (Session.FEncrypted && in[0] != '{') {
            if (in.size() < 4)
                break;
            // The length does not include its own four bytes: 00 00 00 10 means 16 bytes of cipher
            // text, so 20 must be in the buffer. The 64-bit type keeps 4 + len from overflowing
            // for any length.
            const qint64 len = BigEndian32(in);
            if (in.size() - 4 < len)
                break;
            const QByteArray wire = in.left(4 + len);
            in.remove(0, 4 + len);
            HandleText(Session, QString::fromUtf8(Session.FCipher->Decrypt(wire.mid(4))), true, wire);
            continue;
        }
        if (in[0] != '{') {
            // Not a message: recorded as it is and dropped.
            const QByteArray wire = in;
            in.clear();
            // There is no way to tell where such input ends, so the whole buffer goes into one
            // record with an empty identifier. No handler or action runs for it.
            Record(TCcRecord{QString(), QString::fromUtf8(wire), false, wire, Session.FNumber});
            break;
        }
        const qsizetype end = MessageEnd(in);
        if (end < 0)
            break;
        const QByteArray wire = in.left(end + 1);
        in.remove(0, end + 1);
        HandleText(Session, QString::fromUtf8(wire), false, wire);
    }
}

// Stores the record before waking the waiters, so their predicate sees it, and calls the callback
// last, without the lock.
void TCcServer::Record(TCcRecord R)
{
    R.AtUs = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
    std::function<void(const TCcRecord&)> cb;
    {
        std::lock_guard lock(FLock);
        FReceived.push_back(R);
        cb = FOnReceived;
    }
    FChanged.notify_all();
    if (cb)
        cb(R);
}

// Records the message first and answers it afterwards, so a thread in WaitForCount may go on
// before the reply has been sent. Text that does not parse is recorded with an empty identifier
// and goes no further.
void TCcServer::HandleText(TCcSession& Session, const QString& Text, bool Encrypted, const QByteArray& Wire)
{
    const TParser parser;
    const std::unique_ptr<TVevodavevMsg> msg = parser.ParseMessage(Text);
    const QString id = msg && msg->Data() ? msg->Data()->Identifier() : QString();
    Record(TCcRecord{id, Text, Encrypted, Wire, Session.FNumber});
    if (!msg)
        return;

    TCcHandler handler;
    std::vector<TCcAction> actions;
    {
        std::lock_guard lock(FLock);
        const auto h = FHandlers.find(id);
        if (h != FHandlers.end())
            handler = h->second;
        const auto range = FOn.equal_range(id);
        for (auto it = range.first; it != range.second; ++it)
            actions.push_back(it->second);
    }
    // Only the handler is covered: its failure leaves the connection open and the actions below
    // still run. The actions themselves should not throw, as nothing on the server thread would
    // catch it.
    try {
        if (handler)
            handler(Session, *msg);
    } catch (const std::exception&) {
        // A request the built-in handlers cannot read gets no answer, like a server would drop it.
    }
    for (TCcAction& a : actions) {
        if (Session.FFd >= 0)
            a(Session);
    }
}

// Takes FLock through Settings, so it must not be called with the lock held.
QString TCcServer::Fill(const QString& Text, const QString& UserName, const QString& Result) const
{
    QString s = Text;
    TCcSettings settings = Settings();
    s.replace(QStringLiteral("${timeStamp}"), settings.TimeStamp);
    s.replace(QStringLiteral("${publicKey}"), FPublicKey);
    s.replace(QStringLiteral("${port}"), QString::number(FPort));
    s.replace(QStringLiteral("${userName}"), UserName);
    s.replace(QStringLiteral("${result}"), Result);
    return s;
}

// ---------------------------------------------------------------------------------------------
// Built-in handlers

void TCcServer::HandleInitRequest(TCcSession& S, const TVevodavevMsg&)
{
    // Works on one copy of the settings, so a change made meanwhile cannot mix old and new values
    // in a reply.
    const TCcSettings st = Settings();
    QString reply;
    {
        std::lock_guard lock(FLock);
        const auto r = FReplies.find(QStringLiteral("initRequest"));
        if (r != FReplies.end())
            reply = r->second;
    }
    // An empty text set with SetReply counts as none and gives the built-in reply. The lock is
    // already released here, which Fill and Send need.
    if (!reply.isEmpty()) {
        S.Send(Fill(reply, QString(), st.InitResult));
        return;
    }
    QStringList ends = st.EndPoints;
    if (ends.isEmpty())
        ends = {QStringLiteral("127.0.0.1"), QString::number(FPort)};
    QString endList;
    // Takes address and port in pairs, so a last entry without a partner is left out. The entries
    // a, 1, b, 2 become a~1~b~2, with the addresses passed through Lit.
    for (int i = 0; i + 1 < ends.size(); i += 2) {
        if (i > 0)
            endList += QLatin1Char('~');
        endList += Lit(ends[i]) + QLatin1Char('~') + ends[i + 1];
    }
    const TCcSso sso = Sso();
    // The arguments fill the markers by number, not by their place in the text: the end point list
    // is %5 and lands at the very end. Keep the arguments in number order when adding a field.
    S.Send(QStringLiteral("{[reply~ok~\"F\"]~initRequest=[(result=%1~serverPingTime=%2~timeoutRequestToServer=%3"
                          "~encryptedTCPAgent=%4~ssoEnabled=%6~ssoEnforced=%7~farlaneUrlCompanyName=%8"
                          "~ssoAdfsEndpoint=%9~ssoCodeChallenge=%10~ssoLoopbackPort=%11~ssoLoopbackPortSpan=%12"
                          "~ssoLoginTimeout=%13~onlineHelpBaseUrl=\"\")~<%5>]}")
               .arg(st.InitResult)
               .arg(st.ServerPingTime)
               .arg(st.TimeoutRequestToServer)
               .arg(Bool(st.Encryption), endList, Bool(sso.Enabled), Bool(sso.Enforced), Lit(sso.Company),
                    Lit(sso.Authority), Lit(sso.Enabled ? SsoCodeChallenge() : QString()))
               .arg(sso.LoopbackPort)
               .arg(sso.LoopbackPortSpan)
               .arg(sso.LoginTimeout));
}

void TCcServer::HandleConnectAgentGUI(TCcSession& S, const TVevodavevMsg&)
{
    const TCcSettings st = Settings();
    QString reply;
    {
        std::lock_guard lock(FLock);
        const auto r = FReplies.find(QStringLiteral("connectAgentGUI"));
        if (r != FReplies.end())
            reply = r->second;
    }
    if (!reply.isEmpty()) {
        S.Send(Fill(reply, QString(), st.ConnectResult));
        return;
    }
    // The time stamp and public key given here are what the client uses for its registration:
    // HandleRegisterAgentGUI checks the digest against the same time stamp and unwraps the session
    // key with the matching secret key. Changing TimeStamp between the two requests makes a
    // correct password fail.
    S.Send(QStringLiteral("{[reply~ok~\"F\"]~connectAgentGUI=[(result=%1~dn=%2~passwordEnabled=%3"
                          "~redirectAddress=\"\"~tapiDriver=\"\"~telephonyResult=%4~timeStamp=%5~publicKey=%6"
                          "~casType=%8~casLoginRequired=%9~codePage=%7~appSrvPortNumber=%10~appSrvPingTime=%11"
                          "~telephonyCode=%12)]}")
               .arg(st.ConnectResult, Lit(st.Dn), Bool(st.PasswordEnabled), st.TelephonyResult,
                    Lit(st.TimeStamp), Lit(FPublicKey))
               .arg(st.CodePage)
               .arg(Lit(st.CasType), Bool(st.CasLoginRequired))
               .arg(st.AppSrvPortNumber)
               .arg(st.AppSrvPingTime)
               .arg(st.TelephonyCode));
}

// Picks the result from a scripted answer, a single sign-on code or the configured users, in that
// order of precedence. An accepted registration then names the session and may switch it to
// encryption before the reply goes out.
void TCcServer::HandleRegisterAgentGUI(TCcSession& S, const TVevodavevMsg& Msg)
{
    const TCcSettings st = Settings();
    const TKeyValueList& head = *Msg.Data()->GetAsKeyValueList(0);
    QString userName = head.GetAsString(QStringLiteral("userName"));
    const QString digest = head.GetAsString(QStringLiteral("password"));
    const QString wrappedKey = head.GetAsString(QStringLiteral("encryptionKey"));
    QString mode = head.GetAsString(QStringLiteral("mode"));
    if (mode.isEmpty())
        mode = QStringLiteral("tapi");

    QString result = QStringLiteral("agentDoesNotExist");
    QString reply;
    std::optional<std::pair<QString, QString>> scripted;
    {
        std::lock_guard lock(FLock);
        std::map<QString, QString> fields;
        for (int i = 0; i < head.Count(); ++i)
            fields[head.GetName(i)] = head.GetAsString(head.GetName(i));
        // Kept for every request, scripted ones included.
        FRegisterRequests.push_back(fields);
        if (!FRegisterQueue.empty()) {
            scripted = FRegisterQueue.front();
            FRegisterQueue.erase(FRegisterQueue.begin());
        }
        // The first user with the name decides; a later one with the same name is never reached.
        // When none matches, the result stays agentDoesNotExist.
        for (const TCcUser& u : FUsers) {
            if (u.UserName == userName) {
                // A server without passwords does not check one.
                result = !st.PasswordEnabled || PasswordDigest(u.Password, st.TimeStamp) == digest
                             ? u.Result
                             : QStringLiteral("passwordNotAccepted");
                break;
            }
        }
        const auto r = FReplies.find(QStringLiteral("registerAgentGUI"));
        if (r != FReplies.end())
            reply = r->second;
    }

    const QString ssoCode = head.GetAsString(QStringLiteral("ssoCode"));
    // Only a server that offers single sign-on redeems codes; without it the digest decides.
    if (!scripted && !ssoCode.isEmpty() && Sso().Enabled)
        result = RedeemSsoCode(ssoCode, head.GetAsString(QStringLiteral("ssoLandingPage")), userName);

    if (scripted) {
        // A scripted answer, whatever the digest.
        S.Send(QStringLiteral("{[reply~ok~\"F\"]~registerAgentGUI=[(result=%1~userName=%2~firstName=\"Ada\""
                              "~lastName=\"Agent\"~emailAddress=\"\"~orgareaName=\"default\"~logLevelOverride=\"\""
                              "~aapPollNumber=\"\"~aapLoginDTMF=\"\"~mode=%3~pwdValidDays=0)~<\"en\"~\"English\">~[]~%4]}")
                   .arg(scripted->first, Lit(userName), mode,
                        scripted->second.isEmpty() ? QStringLiteral("[]~[]") : scripted->second));
        // Leaves before the session is named or a key is set, so even a scripted "ok" keeps the
        // connection plain and SessionOf will not find it. A text set with SetReply is not used
        // either.
        return;
    }
    // An expired password still counts as a registration: the session gets its user name and, if
    // configured, encryption.
    const bool accepted = result == QLatin1StringView("ok") || result == QLatin1StringView("passwordExpired");
    if (accepted)
        S.SetUserName(userName);
    if (accepted && st.Encryption && !wrappedKey.isEmpty()) {
        // The key comes back as the fewest big-endian bytes: leading zero bytes are restored.
        QByteArray key = TRSACrypto(FPublicKey, FSecretKey).Decrypt(wrappedKey.toLatin1());
        // A 6-byte result gets two zero bytes in front. Anything longer than 8 bytes is not used
        // as a key, and the connection stays plain.
        if (key.size() <= 8) {
            key.prepend(QByteArray(8 - key.size(), '\0'));
            S.SetSessionKey(key);
            S.SwitchToEncryption();
        }
    }
    // Comes after the switch on purpose: a replacement text is also sent encrypted, and the
    // registration has taken effect whatever the text says.
    if (!reply.isEmpty()) {
        S.Send(Fill(reply, userName, result));
        return;
    }
    QStringList languages;
    for (const QString& l : st.Languages)
        languages << Lit(l);
    S.Send(QStringLiteral("{[reply~ok~\"F\"]~registerAgentGUI=[(result=%1~userName=%2~firstName=\"Ada\""
                          "~lastName=\"Agent\"~emailAddress=%4~orgareaName=\"default\"~logLevelOverride=\"\""
                          "~aapPollNumber=\"\"~aapLoginDTMF=\"\"~mode=%3~pwdValidDays=%5~chatEntryMaxLength=%6)"
                          "~<%7>~[]~[default=[<\"Stockholm\">]]~[(default=\"Default\")]]}")
               .arg(result, Lit(userName), mode, Lit(st.EmailAddress))
               .arg(st.PwdValidDays)
               .arg(st.ChatEntryMaxLength)
               .arg(languages.join(QLatin1Char('~'))));
}

void TCcServer::HandleKeepAlive(TCcSession& S, const TVevodavevMsg&)
{
    // Read for each request, so SetAnswerKeepAlive can silence a running server and let the
    // client's timeout be tested.
    if (Settings().AnswerKeepAlive)
        S.Send(QStringLiteral("{[reply~ok~\"F\"]~keepAlive=[]}"));
}

} // namespace ccsim

namespace ccsim {

// Each entry serves one registration, on whichever connection it arrives.
void TCcServer::QueueRegisterResult(const QString& Result, const QString& Areas)
{
    std::lock_guard lock(FLock);
    FRegisterQueue.emplace_back(Result, Areas);
}

std::vector<std::map<QString, QString>> TCcServer::RegisterRequests() const
{
    std::lock_guard lock(FLock);
    return FRegisterRequests;
}

void TCcServer::SetPresenceTypes(const QString& Directory, const std::vector<TCcPresenceType>& Types)
{
    std::lock_guard lock(FLock);
    FPresenceTypes[Directory] = Types;
}

// A directory without configured types still gets an answer, holding the leading list alone.
void TCcServer::HandleGetUcPresenceTypes(TCcSession& S, const TVevodavevMsg& Msg)
{
    const TKeyValueList& head = *Msg.Data()->GetAsKeyValueList(0);
    const QString directory = head.GetAsString(QStringLiteral("ucDirectoryName"));
    const QString source = head.GetAsString(QStringLiteral("source"));
    std::vector<TCcPresenceType> types;
    {
        std::lock_guard lock(FLock);
        const auto it = FPresenceTypes.find(directory);
        if (it != FPresenceTypes.end())
            types = it->second;
    }
    QString text = QStringLiteral("{[event~ok~\"F\"]~ucPresenceTypes=[(unLock=false~source=%1~ucDirectoryName=%2)")
                       .arg(source.isEmpty() ? QStringLiteral("telepo") : source, Lit(directory));
    // Each entry is filled in on its own before it is appended, so a percent sign in the text
    // built so far is not taken for a marker.
    for (const TCcPresenceType& t : types)
        text += QStringLiteral("~(available=%1~casPresenceId=%2~casPresenceGuiDesc=%3)")
                    .arg(Bool(t.Available), Lit(t.Id), Lit(t.GuiDesc));
    S.Send(text + QStringLiteral("]}"));
}

} // namespace ccsim
