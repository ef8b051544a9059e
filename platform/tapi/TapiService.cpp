/*
 * Serves the line functions of one provider to other processes of the same user over a Unix
 * socket, and holds the client for the service's text commands. An acceptor thread gives each
 * connection a reader thread, which checks the greeting and then answers requests or commands in
 * turn. A line connection also gets a pump thread that fetches provider messages and sends them
 * unasked. Both threads share the connection's table of usages and pending handles under one lock,
 * which also keeps a request's reply ahead of the LINE_REPLY that completes it. Listen comes
 * before Stop, and Stop joins every thread.
 */
#include "platform/tapi/TapiService.h"

#include "platform/tapi/TapiServiceAddress.h"
#include "platform/tapi/TapiWire.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <list>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace tapi {

using namespace wire;

namespace {

// The handle locations of one asynchronous request, written when its LINE_REPLY is taken.
struct THandles {
    // The provider is given the addresses of these elements and may write them after the call has
    // returned, so the object must neither move nor die before its LINE_REPLY has been taken. An
    // element the provider was given no address for stays 0.
    HCALL H[2] = {0, 0};
    int Count = 0;
};

} // namespace

// FLock guards the connection list and the control handler; each connection has locks of its own.
// No thread is joined while FLock is held, because a reader takes it to copy the handler and the
// join would then wait forever.
class TTapiService::TImpl {
public:
    // One accepted client. The acceptor starts Reader, and Reader starts Pump once the greeting is
    // done. Where both locks are needed, Lock is taken before WriteLock; keep that order.
    struct TConn {
        int Fd = -1;
        TRole Role = TRole::Line;
        std::thread Reader;
        std::thread Pump;
        // Asks both threads to finish. It is set without Lock, so a waiter can miss the
        // notification that follows and needs a time limit.
        std::atomic<bool> Stop{false};
        // Set by Reader as its last act; from then on the acceptor may join and destroy the
        // connection.
        std::atomic<bool> Ended{false};
        std::mutex Lock;              // apps, handles; held across a provider call and its reply
        // Keeps frames whole when Reader and Pump write to the same socket.
        std::mutex WriteLock;
        std::condition_variable AppsChanged;
        // The usages this client opened, each with the event the provider returned for it. Pump
        // asks for messages only for handles found here.
        std::map<HLINEAPP, TTapiEvent*> Apps;
        std::map<DWORD, std::unique_ptr<THandles>> Handles; // by request id
    };

    TImpl(std::shared_ptr<ITapiProvider> Provider, const QString& Name) : FProvider(std::move(Provider)), FName(Name) {}

    // Claims the path, then starts accepting. Members are set only once every system call has
    // succeeded, so a failed attempt leaves FListen at -1 and Stop has nothing to do. Call Stop
    // before listening again: FAcceptor must not still be running when it is assigned.
    bool Listen(const QString& Path, QString& Error)
    {
        const QByteArray path = QFile::encodeName(Path);
        sockaddr_un addr{};
        // The size must stay below that of sun_path to leave room for the closing zero byte, which
        // the zeroed addr supplies. With a sun_path of 108 bytes the longest usable path has 107.
        if (path.isEmpty() || path.size() >= qsizetype(sizeof(addr.sun_path))) {
            Error = QStringLiteral("no usable socket path");
            return false;
        }
        // The runtime folder's sockets live in a folder of the user's own.
        const QString folder = QFileInfo(Path).absolutePath();
        // Only the runtime folder is created, open to its owner alone; a missing folder elsewhere
        // makes bind fail. EEXIST is accepted because another process may make the folder between
        // the test and mkdir.
        if (folder == TapiServiceRuntimeFolder() && !QFileInfo::exists(folder)) {
            if (::mkdir(QFile::encodeName(folder).constData(), 0700) != 0 && errno != EEXIST) {
                Error = QStringLiteral("cannot make %1: %2").arg(folder, QString::fromLocal8Bit(std::strerror(errno)));
                return false;
            }
        }
        addr.sun_family = AF_UNIX;
        std::memcpy(addr.sun_path, path.constData(), std::size_t(path.size()));
        // A socket file nobody listens on is a stale one.
        struct stat st {};
        // lstat does not follow links, so a symbolic link at the path is refused like any other
        // file that is not a socket, and is not unlinked.
        if (::lstat(path.constData(), &st) == 0) {
            if (!S_ISSOCK(st.st_mode)) {
                Error = QStringLiteral("%1 is not a socket").arg(Path);
                return false;
            }
            // A successful connect proves that a service is listening, and its socket must stay.
            // If the connect fails, the file is removed, since bind refuses a path that exists.
            const int probe = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
            const bool live = probe >= 0 && ::connect(probe, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) == 0;
            if (probe >= 0)
                ::close(probe);
            if (live) {
                Error = QStringLiteral("another service listens on %1").arg(Path);
                return false;
            }
            ::unlink(path.constData());
        }
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        // The mode is narrowed between bind and listen: until listen is called connects are
        // refused, so no client gets in under the wider mode that bind may have left.
        if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0 ||
            ::chmod(path.constData(), 0600) != 0 || ::listen(fd, 8) != 0) {
            Error = QString::fromLocal8Bit(std::strerror(errno));
            if (fd >= 0)
                ::close(fd);
            return false;
        }
        // A byte in this pipe ends the acceptor's poll, which has no time limit and would
        // otherwise sleep until the next client.
        if (::pipe2(FWake, O_CLOEXEC) != 0) {
            Error = QString::fromLocal8Bit(std::strerror(errno));
            ::close(fd);
            return false;
        }
        // Set before the thread starts, because AcceptLoop reads FListen at once.
        FListen = fd;
        FPath = Path;
        FAcceptor = std::thread([this] { AcceptLoop(); });
        return true;
    }

    // Ends the acceptor first so that no connection can be added, then every connection, then the
    // descriptors and the socket file. A second call returns at once. It must not be called from a
    // control handler: that runs on a reader thread, which would have to join itself.
    void Stop()
    {
        if (FListen < 0)
            return;
        const char c = 0;
        [[maybe_unused]] const ssize_t n = ::write(FWake[1], &c, 1);
        if (FAcceptor.joinable())
            FAcceptor.join();
        std::list<std::unique_ptr<TConn>> conns;
        {
            // The list is taken out under the lock and worked through without it, since a reader
            // may need FLock to finish its current command.
            std::lock_guard lock(FLock);
            conns.swap(FConns);
        }
        for (auto& c : conns)
            EndConn(*c);
        conns.clear();
        ::close(FListen);
        ::close(FWake[0]);
        ::close(FWake[1]);
        FListen = -1;
        ::unlink(QFile::encodeName(FPath).constData());
    }

    // Wakes whatever the two threads may be blocked in, then joins them. The shutdown ends a read
    // or write on the socket, and the notification and the events end Pump's waits. Reader is
    // joined first because it is the one that assigns Pump. The descriptor is closed last, so its
    // number cannot be reused while a thread still uses it.
    void EndConn(TConn& C)
    {
        C.Stop = true;
        ::shutdown(C.Fd, SHUT_RDWR);
        C.AppsChanged.notify_all();
        {
            std::lock_guard lock(C.Lock);
            for (auto& [app, event] : C.Apps)
                if (event)
                    event->Wake();
        }
        if (C.Reader.joinable())
            C.Reader.join();
        if (C.Pump.joinable())
            C.Pump.join();
        ::close(C.Fd);
    }

    void AcceptLoop()
    {
        for (;;) {
            pollfd p[2] = {{FListen, POLLIN, 0}, {FWake[0], POLLIN, 0}};
            if (::poll(p, 2, -1) < 0) {
                if (errno == EINTR)
                    continue;
                return;
            }
            // Looked at before the listening socket, so a client arriving together with the wake
            // byte is not taken on during Stop.
            if (p[1].revents)
                return;
            if (!(p[0].revents & POLLIN))
                continue;
            const int fd = ::accept4(FListen, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0)
                continue;
            // Only processes running under this process's effective user are served; others are
            // closed without a greeting.
            if (PeerUid(fd) != long(::geteuid())) {
                ::close(fd);
                continue;
            }
            auto conn = std::make_unique<TConn>();
            conn->Fd = fd;
            TConn* c = conn.get();
            // Collected under FLock but joined after it is released. Clearing happens only when a
            // new client arrives, so an ended connection keeps its descriptor until then or until
            // Stop.
            std::list<std::unique_ptr<TConn>> ended;
            {
                std::lock_guard lock(FLock);
                // Connections that ended are joined here, outside their own threads.
                for (auto it = FConns.begin(); it != FConns.end();) {
                    if ((*it)->Ended) {
                        ended.push_back(std::move(*it));
                        it = FConns.erase(it);
                    } else {
                        ++it;
                    }
                }
                FConns.push_back(std::move(conn));
            }
            for (auto& e : ended)
                EndConn(*e);
            // The raw pointer stays good because the list owns the object through a unique_ptr,
            // and only this thread, or Stop after joining it, removes entries.
            c->Reader = std::thread([this, c] { Serve(*c); });
        }
    }

    bool Send(TConn& C, const QByteArray& Frame)
    {
        std::lock_guard lock(C.WriteLock);
        return WriteFrame(C.Fd, Frame);
    }

    // The reader thread's whole life: greeting, request loop, clean-up. Any failure leaves the
    // loop, and the clean-up below runs on every path, even when the greeting was refused.
    void Serve(TConn& C)
    {
        QString error;
        std::optional<QByteArray> hello = ReadFrame(C.Fd, error);
        bool ok = hello && TKind(hello->at(0)) == TKind::Hello;
        if (ok) {
            // Byte 0 of a frame is its kind, so the fields start at offset 1.
            TReader r(*hello, 1);
            ok = r.Bytes() == QByteArray(Magic, 8);
            const auto role = r.U8();
            ok = ok && !r.Failed() && (role == std::uint8_t(TRole::Line) || role == std::uint8_t(TRole::Control));
            C.Role = TRole(role);
        }
        if (ok)
            ok = Send(C, TWriter(TKind::Welcome).Bytes(Magic, 8).Text(FName.toUtf8()).Frame());
        // A control connection opens no usages and so needs no Pump. Starting it after Welcome
        // keeps that the first frame a client reads.
        if (ok && C.Role == TRole::Line) {
            FLineConnections++;
            C.Pump = std::thread([this, &C] { Pump(C); });
        }
        while (ok && !C.Stop) {
            std::optional<QByteArray> frame = ReadFrame(C.Fd, error);
            if (!frame)
                break;
            const auto kind = TKind(frame->at(0));
            if (C.Role == TRole::Control && kind == TKind::Control) {
                TReader r(*frame, 1);
                const QString command = QString::fromUtf8(r.Text());
                if (r.Failed())
                    break;
                // The handler is copied so that it runs without FLock: a slow command does not
                // hold up the acceptor, and the handler may itself be replaced meanwhile. It runs
                // on this connection's thread, so two control clients can be in it at once.
                TControlHandler handler;
                {
                    std::lock_guard lock(FLock);
                    handler = FControl;
                }
                const QString answer = handler ? handler(command) : QStringLiteral("error no control");
                ok = Send(C, TWriter(TKind::ControlReply).Text(answer.toUtf8()).Frame());
            } else if (C.Role == TRole::Line && kind == TKind::Request) {
                ok = Dispatch(C, *frame);
            } else {
                // A kind that does not fit the role ends the connection, for example a Request
                // sent on a control connection.
                break;
            }
        }
        // The connection's usages end with it.
        C.Stop = true;
        C.AppsChanged.notify_all();
        // Emptying the table under the lock makes Pump's next look-up fail, so it stops asking the
        // provider for these usages before they are shut down.
        std::map<HLINEAPP, TTapiEvent*> apps;
        {
            std::lock_guard lock(C.Lock);
            apps.swap(C.Apps);
            C.Handles.clear();
        }
        for (auto& [app, event] : apps) {
            if (event)
                event->Wake();
            FProvider->lineShutdown(app);
        }
        if (C.Role == TRole::Line && hello)
            FLineConnections--;
        C.Ended = true;
    }

    // Sends the line messages of the connection's usages as they become due.
    void Pump(TConn& C)
    {
        while (!C.Stop) {
            // A copy, so that the lock is free between messages and requests can be served while a
            // long queue is sent.
            std::vector<std::pair<HLINEAPP, TTapiEvent*>> apps;
            {
                std::unique_lock lock(C.Lock);
                if (C.Apps.empty()) {
                    // The limit of 50 ms covers a notification sent between the test of the
                    // condition and the start of the wait, which would otherwise be lost.
                    C.AppsChanged.wait_for(lock, std::chrono::milliseconds(50), [&] { return C.Stop || !C.Apps.empty(); });
                    continue;
                }
                apps.assign(C.Apps.begin(), C.Apps.end());
            }
            for (const auto& [app, event] : apps) {
                for (;;) {
                    QByteArray frame;
                    {
                        std::lock_guard lock(C.Lock);
                        // The usage may have been shut down since the copy was made. Shutdown
                        // erases it under this same lock, so the test holds for the call below.
                        if (!C.Apps.count(app))
                            break;
                        LINEMESSAGE m{};
                        // A timeout of 0 keeps the call from waiting for a message while the lock
                        // is held. Any nonzero result ends this usage's turn.
                        if (FProvider->lineGetMessage(app, &m, 0) != 0)
                            break;
                        TWriter w(TKind::Message);
                        w.U32(m.hDevice).U32(m.dwMessageID).U32(m.dwCallbackInstance).U32(m.dwParam1).U32(m.dwParam2).U32(
                            m.dwParam3);
                        // Taking a LINE_REPLY is the moment the provider fills the handle
                        // locations, so they are read and released only after lineGetMessage. If
                        // lineMakeCall returned 7, the reply with dwParam1 7 finds entry 7 and the
                        // frame ends with count 1 and the new call's handle. Other messages end
                        // with count 0.
                        std::unique_ptr<THandles> handles;
                        if (m.dwMessageID == LINE_REPLY) {
                            auto it = C.Handles.find(m.dwParam1);
                            if (it != C.Handles.end()) {
                                handles = std::move(it->second);
                                C.Handles.erase(it);
                            }
                        }
                        w.U32(handles ? std::uint32_t(handles->Count) : 0);
                        for (int i = 0; handles && i < handles->Count; ++i)
                            w.U32(handles->H[i]);
                        frame = w.Frame();
                        // Sent under the lock: a reply written meanwhile comes before its LINE_REPLY.
                        if (!Send(C, frame)) {
                            // The shutdown also ends Reader's blocked read, and Reader then does
                            // the clean-up for the connection.
                            C.Stop = true;
                            ::shutdown(C.Fd, SHUT_RDWR);
                            return;
                        }
                    }
                }
            }
            // Only the first usage's event is waited on, so the wait is kept short: messages for
            // the other usages are found on the next round.
            if (!apps.empty() && apps.front().second)
                apps.front().second->Wait(20);
        }
    }

    // Writes the result and, on success only, the part of the structure in use. The length is held
    // between the fixed part and the buffer: with a fixed part of 200 bytes and a buffer of 1000,
    // a dwUsedSize of 0 sends 200, 600 sends 600 and 5000 sends 1000.
    template <class T>
    void StructReply(TWriter& W, LONG Result, const std::vector<char>& Buf)
    {
        W.I32(Result);
        if (Result != 0)
            return;
        const auto* s = reinterpret_cast<const T*>(Buf.data());
        const DWORD used = std::min<DWORD>(std::max<DWORD>(s->dwUsedSize, sizeof(T)), DWORD(Buf.size()));
        W.Bytes(Buf.data(), used);
    }

    // A Total below the fixed part is raised to it, so the provider can fill the fixed fields and
    // StructReply can read dwUsedSize whatever the client asked for. dwTotalSize tells the
    // provider the real size of the buffer.
    template <class T>
    static std::vector<char> StructBuffer(DWORD Total)
    {
        std::vector<char> buf(std::max<std::size_t>(Total, sizeof(T)), 0);
        reinterpret_cast<T*>(buf.data())->dwTotalSize = DWORD(buf.size());
        return buf;
    }

    // One request; false when it breaks the protocol or the reply cannot be written.
    bool Dispatch(TConn& C, const QByteArray& Frame)
    {
        TReader r(Frame, 1);
        // The client's own number for the request, returned unchanged at the head of the reply.
        const std::uint32_t seq = r.U32();
        const auto f = TFunction(r.U8());
        // The function arrives as a plain byte, so its range is tested before the switch relies on
        // it.
        if (r.Failed() || std::uint8_t(f) < 1 || f > TFunction::Last)
            return false;
        ITapiProvider& p = *FProvider;
        TWriter w(TKind::Reply);
        w.U32(seq);
        // Held until the reply is sent. Otherwise Pump could take the LINE_REPLY of a request
        // whose handles are not yet stored, or send it before the client has learned the request
        // id.
        std::lock_guard lock(C.Lock);
        // On the heap because the provider keeps the addresses of its elements; moving the pointer
        // into the table later leaves them where they are.
        auto handles = std::make_unique<THandles>();
        LONG result = 0;
        bool async = false;
        switch (f) {
        case TFunction::InitializeEx: {
            const QByteArray name = r.Text();
            if (r.Failed())
                return false;
            HLINEAPP app = 0;
            DWORD devices = 0, version = 0;
            LINEINITIALIZEEXPARAMS params{};
            params.dwTotalSize = sizeof(params);
            // Asks for delivery by event, which gives Pump something to wait on; the event comes
            // back in params.hEvent.
            params.dwOptions = LINEINITIALIZEEXOPTION_USEEVENT;
            result = p.lineInitializeExA(&app, name.constData(), &devices, &version, &params);
            w.I32(result);
            if (result == 0) {
                C.Apps[app] = params.hEvent;
                C.AppsChanged.notify_all();
                w.U32(app).U32(devices).U32(version);
            }
            break;
        }
        case TFunction::Shutdown: {
            const HLINEAPP app = r.U32();
            if (r.Failed())
                return false;
            // A client can shut down only usages it opened on this connection.
            if (!C.Apps.count(app)) {
                w.I32(LINEERR_INVALAPPHANDLE);
                break;
            }
            C.Apps.erase(app);
            w.I32(p.lineShutdown(app));
            break;
        }
        case TFunction::NegotiateAPIVersion: {
            const DWORD app = r.U32(), dev = r.U32(), lo = r.U32(), hi = r.U32();
            if (r.Failed())
                return false;
            DWORD version = 0;
            LINEEXTENSIONID ext{};
            result = p.lineNegotiateAPIVersion(app, dev, lo, hi, &version, &ext);
            // Version and extension are written even on failure, so this reply has one fixed
            // layout. Open does the same with its line handle.
            w.I32(result).U32(version).U32(ext.dwExtensionID0).U32(ext.dwExtensionID1).U32(ext.dwExtensionID2).U32(
                ext.dwExtensionID3);
            break;
        }
        case TFunction::GetDevCaps: {
            const DWORD app = r.U32(), dev = r.U32(), api = r.U32(), ext = r.U32(), total = r.U32();
            // Bounds the buffer a client can make the service allocate, and leaves room in the
            // reply frame for the other fields.
            if (r.Failed() || total > MaxFrame / 2)
                return false;
            auto buf = StructBuffer<LINEDEVCAPS>(total);
            StructReply<LINEDEVCAPS>(w, p.lineGetDevCaps(app, dev, api, ext, reinterpret_cast<LINEDEVCAPS*>(buf.data())), buf);
            break;
        }
        case TFunction::GetAddressCaps: {
            const DWORD app = r.U32(), dev = r.U32(), address = r.U32(), api = r.U32(), ext = r.U32(), total = r.U32();
            if (r.Failed() || total > MaxFrame / 2)
                return false;
            auto buf = StructBuffer<LINEADDRESSCAPS>(total);
            StructReply<LINEADDRESSCAPS>(
                w, p.lineGetAddressCaps(app, dev, address, api, ext, reinterpret_cast<LINEADDRESSCAPS*>(buf.data())), buf);
            break;
        }
        case TFunction::Open: {
            const DWORD app = r.U32(), dev = r.U32(), api = r.U32(), ext = r.U32(), cb = r.U32(), priv = r.U32(),
                        media = r.U32();
            if (r.Failed())
                return false;
            HLINE line = 0;
            result = p.lineOpen(app, dev, &line, api, ext, cb, priv, media);
            w.I32(result).U32(line);
            break;
        }
        case TFunction::Close: {
            const DWORD line = r.U32();
            if (r.Failed())
                return false;
            w.I32(p.lineClose(line));
            break;
        }
        case TFunction::SetStatusMessages: {
            const DWORD line = r.U32(), states = r.U32(), addressStates = r.U32();
            if (r.Failed())
                return false;
            w.I32(p.lineSetStatusMessages(line, states, addressStates));
            break;
        }
        case TFunction::GetLineDevStatus: {
            const DWORD line = r.U32(), total = r.U32();
            if (r.Failed() || total > MaxFrame / 2)
                return false;
            auto buf = StructBuffer<LINEDEVSTATUS>(total);
            StructReply<LINEDEVSTATUS>(w, p.lineGetLineDevStatus(line, reinterpret_cast<LINEDEVSTATUS*>(buf.data())), buf);
            break;
        }
        case TFunction::GetCallInfo: {
            const DWORD call = r.U32(), total = r.U32();
            if (r.Failed() || total > MaxFrame / 2)
                return false;
            auto buf = StructBuffer<LINECALLINFO>(total);
            StructReply<LINECALLINFO>(w, p.lineGetCallInfo(call, reinterpret_cast<LINECALLINFO*>(buf.data())), buf);
            break;
        }
        case TFunction::DeallocateCall: {
            const DWORD call = r.U32();
            if (r.Failed())
                return false;
            w.I32(p.lineDeallocateCall(call));
            break;
        }
        // The requests that complete later through a LINE_REPLY. Each begins with one handle, a
        // call except for MakeCall, where the same field is the line. When a field is missing the
        // provider is not called, and the test after the inner switch ends the connection.
        default: {
            async = true;
            const HCALL call = r.U32();
            switch (f) {
            case TFunction::Answer:
                result = r.Failed() ? 0 : p.lineAnswer(call);
                break;
            case TFunction::Drop:
                result = r.Failed() ? 0 : p.lineDrop(call);
                break;
            case TFunction::Hold:
                result = r.Failed() ? 0 : p.lineHold(call);
                break;
            case TFunction::Unhold:
                result = r.Failed() ? 0 : p.lineUnhold(call);
                break;
            case TFunction::Dial: {
                // Keeps a null pointer apart from an empty string, so the provider sees the
                // argument the client passed.
                bool null = false;
                const QByteArray dest = r.Text(&null);
                const DWORD cc = r.U32();
                if (!r.Failed())
                    result = p.lineDial(call, null ? nullptr : dest.constData(), cc);
                break;
            }
            case TFunction::MakeCall: {
                const bool out = r.U8() != 0;
                bool null = false;
                const QByteArray dest = r.Text(&null);
                const DWORD cc = r.U32();
                // The count stays 1 even when the client wants no handle: the provider then gets a
                // null location, and the LINE_REPLY carries a 0 in that place.
                handles->Count = 1;
                if (!r.Failed())
                    result = p.lineMakeCall(call, out ? &handles->H[0] : nullptr, null ? nullptr : dest.constData(), cc);
                break;
            }
            case TFunction::BlindTransfer: {
                bool null = false;
                const QByteArray dest = r.Text(&null);
                const DWORD cc = r.U32();
                if (!r.Failed())
                    result = p.lineBlindTransfer(call, null ? nullptr : dest.constData(), cc);
                break;
            }
            case TFunction::GenerateDigits: {
                const DWORD mode = r.U32();
                bool null = false;
                const QByteArray digits = r.Text(&null);
                const DWORD duration = r.U32();
                if (!r.Failed())
                    result = p.lineGenerateDigits(call, mode, null ? nullptr : digits.constData(), duration);
                break;
            }
            case TFunction::SetupTransfer: {
                const bool out = r.U8() != 0;
                handles->Count = 1;
                if (!r.Failed())
                    result = p.lineSetupTransfer(call, out ? &handles->H[0] : nullptr);
                break;
            }
            case TFunction::CompleteTransfer: {
                const HCALL consult = r.U32();
                const bool out = r.U8() != 0;
                const DWORD mode = r.U32();
                handles->Count = 1;
                if (!r.Failed())
                    result = p.lineCompleteTransfer(call, consult, out ? &handles->H[0] : nullptr, mode);
                break;
            }
            case TFunction::SetupConference: {
                const HLINE line = r.U32();
                const bool conf = r.U8() != 0;
                const bool consult = r.U8() != 0;
                const DWORD parties = r.U32();
                // The order is fixed: the conference call's handle comes first, the consultation
                // call's second.
                handles->Count = 2;
                if (!r.Failed())
                    result = p.lineSetupConference(call, line, conf ? &handles->H[0] : nullptr,
                                                   consult ? &handles->H[1] : nullptr, parties);
                break;
            }
            case TFunction::AddToConference: {
                const HCALL consult = r.U32();
                if (!r.Failed())
                    result = p.lineAddToConference(call, consult);
                break;
            }
            case TFunction::SwapHold: {
                const HCALL held = r.U32();
                if (!r.Failed())
                    result = p.lineSwapHold(call, held);
                break;
            }
            default:
                return false;
            }
            if (r.Failed())
                return false;
            w.I32(result);
            break;
        }
        }
        // A positive result is the id of a request still under way, so its locations are kept
        // until that LINE_REPLY. With 0 or a negative error no reply is awaited, and they are
        // freed on return.
        if (async && result > 0 && handles->Count > 0)
            C.Handles[DWORD(result)] = std::move(handles);
        return Send(C, w.Frame());
    }

    std::shared_ptr<ITapiProvider> FProvider;
    const QString FName;
    mutable std::mutex FLock;
    TControlHandler FControl;
    std::list<std::unique_ptr<TConn>> FConns;
    std::thread FAcceptor;
    // Doubles as the sign that the service is running: -1 before Listen and after Stop.
    int FListen = -1;
    int FWake[2] = {-1, -1};
    QString FPath;
    std::atomic<int> FLineConnections{0};
};

TTapiService::TTapiService(std::shared_ptr<ITapiProvider> Provider, const QString& Name)
    : FImpl(std::make_unique<TImpl>(std::move(Provider), Name))
{
}

// The threads must be joined before the members go, since destroying a std::thread that is still
// joinable ends the process.
TTapiService::~TTapiService()
{
    Stop();
}

// A command already running finishes with the handler it started with; an empty handler makes the
// service answer with an error text.
void TTapiService::SetControlHandler(TControlHandler Handler)
{
    std::lock_guard lock(FImpl->FLock);
    FImpl->FControl = std::move(Handler);
}

bool TTapiService::Listen(const QString& SocketPath, QString& Error)
{
    return FImpl->Listen(SocketPath, Error);
}

void TTapiService::Stop()
{
    FImpl->Stop();
}

// Empty until a Listen has succeeded; Stop leaves the last path in place.
QString TTapiService::SocketPath() const
{
    return FImpl->FPath;
}

int TTapiService::LineConnections() const
{
    return FImpl->FLineConnections;
}

// ---------------------------------------------------------------------------------------------

TTapiControlClient::~TTapiControlClient()
{
    Close();
}

void TTapiControlClient::Close()
{
    if (FFd >= 0)
        ::close(FFd);
    FFd = -1;
}

// Gives up any earlier connection first, even if the new attempt then fails. FFd is set only after
// the service has answered the greeting with Welcome.
bool TTapiControlClient::Connect(const QString& SocketPath, QString& Error)
{
    Close();
    const QByteArray path = QFile::encodeName(SocketPath);
    sockaddr_un addr{};
    if (path.isEmpty() || path.size() >= qsizetype(sizeof(addr.sun_path))) {
        Error = QStringLiteral("no usable socket path");
        return false;
    }
    addr.sun_family = AF_UNIX;
    std::memcpy(addr.sun_path, path.constData(), std::size_t(path.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0) {
        Error = QString::fromLocal8Bit(std::strerror(errno));
        if (fd >= 0)
            ::close(fd);
        return false;
    }
    QString readError;
    std::optional<QByteArray> welcome;
    // The service's user is checked before anything is sent, so a socket held by another user gets
    // no greeting.
    if (PeerUid(fd) == long(::geteuid()) &&
        WriteFrame(fd, TWriter(TKind::Hello).Bytes(Magic, 8).U8(std::uint8_t(TRole::Control)).Frame()))
        welcome = ReadFrame(fd, readError);
    if (!welcome || TKind(welcome->at(0)) != TKind::Welcome) {
        Error = QStringLiteral("not a telephony service of this user");
        ::close(fd);
        return false;
    }
    FFd = fd;
    return true;
}

// Sends one command and blocks until its answer arrives. An empty answer is a valid result, so
// pass in an empty Error and test that for failure.
QString TTapiControlClient::Command(const QString& Line, QString& Error)
{
    if (FFd < 0) {
        Error = QStringLiteral("not connected");
        return {};
    }
    std::optional<QByteArray> reply;
    if (WriteFrame(FFd, TWriter(TKind::Control).Text(Line.toUtf8()).Frame()))
        reply = ReadFrame(FFd, Error);
    if (reply && TKind(reply->at(0)) == TKind::ControlReply) {
        TReader r(*reply, 1);
        const QString text = QString::fromUtf8(r.Text());
        if (!r.Failed())
            return text;
    }
    if (Error.isEmpty())
        Error = QStringLiteral("the service's answer is malformed");
    // After a failure the connection is dropped, because a late answer left in it would be taken
    // for the answer to the next command. Connect again before going on.
    Close();
    return {};
}

} // namespace tapi
