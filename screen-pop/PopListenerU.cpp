#include "screen-pop/PopListenerU.h"

#include <QHostAddress>
#include <QUrl>

#include <httplib.h>

#include <malloc.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// Serves each connection on a thread of its own, at most Max at once; more wait in their order.
// A slot frees within the time-outs (idle keep-alive, read), so a waiting connection is served
// soon; a pool of a few threads would let a handful of idle browser connections hold up a pop.
class TConnectionQueue : public httplib::TaskQueue {
public:
    TConnectionQueue(size_t Max, std::function<void(const QString&)> Log) : FMax(Max), FLog(std::move(Log)) {}
    ~TConnectionQueue() override { shutdown(); }

    void enqueue(std::function<void()> Fn) override
    {
        std::unique_lock<std::mutex> l(FLock);
        Reap();
        if (FShutdown)
            return;
        FPending.push_back(std::move(Fn));
        if (FRunning < FMax) {
            ++FRunning;
            std::thread t([this] { Work(); });
            const std::thread::id id = t.get_id();
            FThreads.emplace(id, std::move(t));
            return;
        }
        const auto now = std::chrono::steady_clock::now();
        if (FLog && (!FLogged || now - FLastLog >= std::chrono::minutes(1))) {
            FLogged = true;
            FLastLog = now;
            const size_t waiting = FPending.size();
            l.unlock();
            FLog(QStringLiteral("Http server: %1 connections are being served, %2 waiting").arg(FMax).arg(waiting));
        }
    }

    void shutdown() override
    {
        std::map<std::thread::id, std::thread> threads;
        {
            std::lock_guard<std::mutex> l(FLock);
            FShutdown = true;
            threads.swap(FThreads);
            FFinished.clear();
        }
        // Connections already accepted are still served, as the library's own pool does.
        for (auto& [id, t] : threads)
            if (t.joinable())
                t.join();
    }

private:
    void Work()
    {
        for (;;) {
            std::function<void()> fn;
            {
                std::lock_guard<std::mutex> l(FLock);
                if (FPending.empty()) {
                    --FRunning;
                    FFinished.push_back(std::this_thread::get_id());
                    return;
                }
                fn = std::move(FPending.front());
                FPending.pop_front();
            }
            fn();
        }
    }

    // Joins the threads that have ended (called with the lock held; they hold it no more).
    void Reap()
    {
        for (const std::thread::id& id : FFinished) {
            auto it = FThreads.find(id);
            if (it == FThreads.end())
                continue;
            it->second.join();
            FThreads.erase(it);
        }
        FFinished.clear();
    }

    const size_t FMax;
    std::function<void(const QString&)> FLog;
    std::mutex FLock;
    std::deque<std::function<void()>> FPending;
    std::map<std::thread::id, std::thread> FThreads;
    std::vector<std::thread::id> FFinished;
    size_t FRunning = 0;
    bool FShutdown = false;
    bool FLogged = false;
    std::chrono::steady_clock::time_point FLastLog;
};

constexpr int IdleTimeOut = 2; // seconds
std::atomic<int> GIdleTimeOut{IdleTimeOut};

// A body this large is "large": once no large body is held any more, the memory the burst took
// is handed back to the system.
constexpr size_t LargeBody = 1u << 20;
// A body without a length is counted against the bound as it grows, in steps of this size. Its
// first step is its buffer's first size: as large as the blocks the program maps on their own
// (main), so no part of it is left behind in a connection thread's heap.
constexpr size_t BodyStep = 256u << 10;

// A form from its head's arrival to its answer: what it counts against the bound on the forms
// held at once, and its body while it is read.
struct TForm {
    std::uint64_t Arrival = 0;
    // Under the budget's lock.
    size_t Held = 0;
    bool Reading = true;
    bool Large = false;
    // Refused for the bound: its body is dropped (the rest of it read and dropped too) and it is
    // answered 503. Set under the budget's lock.
    std::atomic<bool> Refused{false};
    // The body read so far: its own thread appends, the thread of an earlier form that takes its
    // room frees it.
    std::mutex BodyLock;
    std::string Body;
};

// The forms held by the requests being served, counted together for both servers. Forms are
// admitted in the order their heads arrived: a form holds what it has counted, and while it is
// read an earlier form that needs more room takes it from the latest forms still being read (they
// are refused, latest first); a form that would need room of an earlier one is refused itself. A
// form with a length counts it whole on arrival; one without (chunked) as it grows. So the
// earliest forms that fit together are served, however their bodies interleave, and a form read
// to its end is no longer refused.
class TBodyBudget {
public:
    explicit TBodyBudget(std::function<void(const QString&)>& Log) : FLog(Log) {}

    // A form whose head has arrived, its place after those before it.
    std::shared_ptr<TForm> Arrive()
    {
        auto form = std::make_shared<TForm>();
        std::lock_guard<std::mutex> l(FLock);
        form->Arrival = ++FArrivals;
        FForms.emplace(form->Arrival, form);
        return form;
    }

    // Room for Total bytes of Form in all; false when the form is refused (it holds nothing then).
    bool Reach(TForm& Form, size_t Total)
    {
        std::vector<std::shared_ptr<TForm>> squeezed;
        {
            std::unique_lock<std::mutex> l(FLock);
            if (Form.Refused.load())
                return false;
            if (Total <= Form.Held)
                return true;
            const size_t need = Total - Form.Held;
            size_t free = TPopListener::MaxBodiesInFlight - FHeld;
            if (need > free) {
                size_t later = 0;
                for (auto it = FForms.rbegin(); it != FForms.rend() && it->first > Form.Arrival; ++it)
                    if (it->second->Reading && !it->second->Refused.load())
                        later += it->second->Held;
                const size_t held = FHeld;
                if (need > free + later) {
                    RefuseLocked(Form);
                    Logged(l, held);
                    return false;
                }
                for (auto it = FForms.rbegin(); free < need && it->first > Form.Arrival; ++it) {
                    TForm& f = *it->second;
                    if (!f.Reading || f.Refused.load() || f.Held == 0)
                        continue;
                    free += f.Held;
                    RefuseLocked(f);
                    squeezed.push_back(it->second);
                }
                Take(Form, Total);
                Logged(l, held);
            } else {
                Take(Form, Total);
            }
        }
        // Their threads see the refusal at their next piece; the memory goes now.
        for (const std::shared_ptr<TForm>& f : squeezed) {
            std::lock_guard<std::mutex> b(f->BodyLock);
            std::string().swap(f->Body);
        }
        return true;
    }

    // Form's body has been read whole, Length bytes: it is no longer refused, and holds its length.
    void EndReading(TForm& Form, size_t Length)
    {
        std::lock_guard<std::mutex> l(FLock);
        Form.Reading = false;
        if (Form.Held > Length) {
            FHeld -= Form.Held - Length;
            Form.Held = Length;
        }
    }

    // Form has been answered.
    void Leave(TForm& Form)
    {
        bool trim = false;
        {
            std::lock_guard<std::mutex> l(FLock);
            FForms.erase(Form.Arrival);
            FHeld -= Form.Held;
            Form.Held = 0;
            if (Form.Large)
                trim = --FLarge == 0;
        }
        // The bodies, their decoded copies and the threads' buffers were freed in many pieces and
        // by many threads; the allocator keeps such memory for the next request unless told.
        if (trim)
            ::malloc_trim(0);
    }

private:
    void Take(TForm& Form, size_t Total)
    {
        if (!Form.Large && Total >= LargeBody) {
            Form.Large = true;
            ++FLarge;
        }
        FHeld += Total - Form.Held;
        Form.Held = Total;
    }

    void RefuseLocked(TForm& Form)
    {
        Form.Refused.store(true);
        FHeld -= Form.Held;
        Form.Held = 0;
    }

    // Tells of a refusal, at most once a minute; unlocks L.
    void Logged(std::unique_lock<std::mutex>& L, size_t Held)
    {
        const auto now = std::chrono::steady_clock::now();
        if (!FLog || (FLogged && now - FLastLog < std::chrono::minutes(1)))
            return;
        FLogged = true;
        FLastLog = now;
        L.unlock();
        FLog(QStringLiteral("Http server: %1 bytes of forms are being served, a form refused (503)").arg(Held));
    }

    std::function<void(const QString&)>& FLog;
    std::mutex FLock;
    std::map<std::uint64_t, std::shared_ptr<TForm>> FForms; // by arrival
    std::uint64_t FArrivals = 0;
    size_t FHeld = 0;
    size_t FLarge = 0;
    bool FLogged = false;
    std::chrono::steady_clock::time_point FLastLog;
};

// A form's place in the budget, from its head's arrival until it has been answered.
class TFormHold {
public:
    explicit TFormHold(TBodyBudget& Budget) : FBudget(Budget), FForm(Budget.Arrive()) {}
    ~TFormHold() { FBudget.Leave(*FForm); }
    TFormHold(const TFormHold&) = delete;
    TFormHold& operator=(const TFormHold&) = delete;

    TBodyBudget& Budget() const { return FBudget; }
    TForm& Form() const { return *FForm; }

private:
    TBodyBudget& FBudget;
    std::shared_ptr<TForm> FForm;
};

// The form whose head this connection's thread has just admitted, for the handler that reads its
// body next on the same thread. It takes its place in the arrival order before the head is judged.
thread_local std::unique_ptr<TFormHold> GArrivedForm;

bool IsForm(const httplib::Request& Req)
{
    return Req.get_header_value("Content-Type").rfind("application/x-www-form-urlencoded", 0) == 0;
}

// The text of a form's name or value: "+" is a blank, %XX a byte, the bytes UTF-8.
QString FormText(const char* Data, qsizetype Size)
{
    QByteArray bytes(Size, Qt::Uninitialized);
    char* out = bytes.data();
    const auto hex = [](char C) {
        return C >= '0' && C <= '9' ? C - '0' : C >= 'a' && C <= 'f' ? C - 'a' + 10 : C >= 'A' && C <= 'F' ? C - 'A' + 10 : -1;
    };
    for (qsizetype i = 0; i < Size; ++i) {
        const char c = Data[i];
        if (c == '+') {
            *out++ = ' ';
        } else if (c == '%' && i + 2 < Size && hex(Data[i + 1]) >= 0 && hex(Data[i + 2]) >= 0) {
            *out++ = static_cast<char>(hex(Data[i + 1]) << 4 | hex(Data[i + 2]));
            i += 2;
        } else {
            *out++ = c;
        }
    }
    return QString::fromUtf8(bytes.constData(), out - bytes.constData());
}

} // namespace

struct TPopListener::TImpl {
    TAdmit Admit;
    TServe Serve;
    std::function<void(const QString&)> Log;
    TBodyBudget Budget{Log};
    std::vector<std::unique_ptr<httplib::Server>> Servers;
    std::vector<std::thread> Threads;

    TRequest RequestOf(const httplib::Request& Req) const
    {
        TRequest r;
        r.Method = QString::fromStdString(Req.method);
        r.RemoteAddress = QString::fromStdString(Req.remote_addr);
        r.HasHost = Req.has_header("Host");
        r.Host = QString::fromStdString(Req.get_header_value("Host"));
        r.HasOrigin = Req.has_header("Origin");
        r.Origin = QString::fromStdString(Req.get_header_value("Origin"));
        r.SecFetchSite = QString::fromStdString(Req.get_header_value("Sec-Fetch-Site"));
        r.Referer = QString::fromStdString(Req.get_header_value("Referer"));
        const std::string& target = Req.target;
        const size_t q = target.find('?');
        if (q != std::string::npos)
            r.Params = ParseForm(QByteArray::fromStdString(target.substr(q + 1)));
        return r;
    }

    static void Answer(httplib::Response& Res, const TResponse& Response)
    {
        Res.status = Response.Status;
        Res.set_content(Response.Body.toStdString(), "text/plain");
    }

    void Setup(httplib::Server& S)
    {
        S.new_task_queue = [this] { return new TConnectionQueue(MaxConnections, Log); };
        const int idle = GIdleTimeOut.load();
        S.set_keep_alive_timeout(idle);
        S.set_keep_alive_max_count(100);
        S.set_read_timeout(idle, 0);
        S.set_tcp_nodelay(true); // small answers must not wait for the next packet
        S.set_payload_max_length(MaxBody);
        // Runs on the request's head, before any of its body is read. A request refused here
        // leaves its body unread: the connection is closed after the answer, so the body is
        // never read as the next request.
        S.set_pre_routing_handler([this](const httplib::Request& Req, httplib::Response& Res) {
            const bool hasBody = Req.has_header("Transfer-Encoding")
                                 || (Req.has_header("Content-Length") && Req.get_header_value("Content-Length") != "0");
            std::unique_ptr<TFormHold> form = Req.method == "POST" && IsForm(Req) ? std::make_unique<TFormHold>(Budget) : nullptr;
            std::optional<TResponse> refusal = Admit(RequestOf(Req));
            if (!refusal && Req.has_header("Content-Length")) {
                const std::string length = Req.get_header_value("Content-Length");
                char* end = nullptr;
                errno = 0;
                const unsigned long long n = std::strtoull(length.c_str(), &end, 10);
                if (errno == ERANGE || n > MaxBody)
                    refusal = TResponse{413, {}};
            }
            if (refusal) {
                Answer(Res, *refusal);
                if (hasBody)
                    Res.set_header("Connection", "close");
                GArrivedForm.reset();
                return httplib::Server::HandlerResponse::Handled;
            }
            GArrivedForm = std::move(form);
            return httplib::Server::HandlerResponse::Unhandled;
        });
        S.Get(".*", [this](const httplib::Request& Req, httplib::Response& Res) { Answer(Res, Serve(RequestOf(Req))); });
        S.Post(".*", [this](const httplib::Request& Req, httplib::Response& Res, const httplib::ContentReader& Reader) {
            // The body is read whatever its type, so the connection can serve the next request;
            // only a form's is kept, counted against the bound on the forms held at once. A form
            // refused for that bound is read and dropped (the client gets its answer, not a
            // reset). A body without a length (chunked) that grows beyond the bound on one body
            // is refused there and the connection closed with the rest unread.
            std::unique_ptr<TFormHold> hold = std::move(GArrivedForm);
            TRequest r = RequestOf(Req);
            if (IsForm(Req) && !hold)
                hold = std::make_unique<TFormHold>(Budget);
            TForm* form = hold ? &hold->Form() : nullptr;
            size_t reserved = 0;
            size_t kept = 0;
            if (form && Req.has_header("Content-Length")) {
                // At most MaxBody: a longer one was refused from the head.
                const size_t n = std::strtoull(Req.get_header_value("Content-Length").c_str(), nullptr, 10);
                if (Budget.Reach(*form, n)) {
                    reserved = n;
                    std::lock_guard<std::mutex> b(form->BodyLock);
                    if (!form->Refused.load())
                        form->Body.reserve(n);
                }
            }
            size_t length = 0;
            bool tooLong = false;
            const bool read = Reader([&](const char* Data, size_t Length) {
                length += Length;
                if (length > MaxBody) {
                    tooLong = true;
                    return false;
                }
                if (!form || form->Refused.load())
                    return true;
                if (kept + Length > reserved) {
                    const size_t want = std::min(MaxBody, std::max(kept + Length, reserved + BodyStep));
                    if (!Budget.Reach(*form, want)) {
                        std::lock_guard<std::mutex> b(form->BodyLock);
                        std::string().swap(form->Body);
                        return true;
                    }
                    reserved = want;
                }
                std::lock_guard<std::mutex> b(form->BodyLock);
                // Refused meanwhile for an earlier form, which freed what it held.
                if (!form->Refused.load()) {
                    if (form->Body.capacity() < reserved && kept == 0)
                        form->Body.reserve(reserved);
                    form->Body.append(Data, Length);
                    kept += Length;
                }
                return true;
            });
            if (tooLong) {
                Res.status = 413;
                Res.set_header("Connection", "close");
                return;
            }
            // A body that did not come whole (the client gone, the read time-out) is no request.
            if (!read) {
                Res.status = 400;
                Res.set_header("Connection", "close");
                return;
            }
            if (form) {
                Budget.EndReading(*form, kept);
                if (form->Refused.load()) {
                    Res.status = 503;
                    Res.set_header("Retry-After", "1");
                    return;
                }
                // Decoded field by field, the body freed before the request is served.
                std::string body;
                {
                    std::lock_guard<std::mutex> b(form->BodyLock);
                    body.swap(form->Body);
                }
                r.Params += ParseForm(QByteArray::fromRawData(body.data(), static_cast<qsizetype>(body.size())));
                std::string().swap(body);
            }
            Answer(Res, Serve(r));
        });
    }
};

TPopListener::TPopListener(TAdmit Admit, TServe Serve, std::function<void(const QString&)> Log)
    : FImpl(std::make_unique<TImpl>())
{
    FImpl->Log = std::move(Log);
    FImpl->Admit = std::move(Admit);
    FImpl->Serve = std::move(Serve);
}

TPopListener::~TPopListener() { Stop(); }

bool TPopListener::Listen(int Port, QString* Error)
{
    Stop();
    const char* hosts[] = {"127.0.0.1", "::1"};
    for (const char* host : hosts) {
        auto server = std::make_unique<httplib::Server>();
        FImpl->Setup(*server);
        if (!server->bind_to_port(host, Port)) {
            if (FImpl->Servers.empty()) {
                if (Error)
                    *Error = QStringLiteral("cannot listen on 127.0.0.1:%1 (%2)").arg(Port).arg(QString::fromLocal8Bit(strerror(errno)));
                return false;
            }
            continue; // no IPv6 loopback here
        }
        FImpl->Servers.push_back(std::move(server));
    }
    for (auto& server : FImpl->Servers)
        FImpl->Threads.emplace_back([s = server.get()] { s->listen_after_bind(); });
    // Stop finds a server only once it runs; the socket itself listens since the bind.
    for (auto& server : FImpl->Servers)
        for (int i = 0; i < 2000 && !server->is_running(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return true;
}

void TPopListener::Stop()
{
    for (auto& server : FImpl->Servers)
        server->stop();
    for (auto& thread : FImpl->Threads)
        thread.join();
    FImpl->Threads.clear();
    FImpl->Servers.clear();
}

void TPopListener::SetIdleTimeOutForTests(int Seconds) { GIdleTimeOut = Seconds > 0 ? Seconds : IdleTimeOut; }

bool TPopListener::Listening() const { return !FImpl->Servers.empty(); }

QList<QPair<QString, QString>> TPopListener::ParseForm(const QByteArray& Text)
{
    // Field by field, each decoded once: a large form is not copied whole on the way.
    QList<QPair<QString, QString>> params;
    const char* text = Text.constData();
    const qsizetype n = Text.size();
    for (qsizetype start = 0; start < n && params.size() < MaxFormFields;) {
        const void* amp = std::memchr(text + start, '&', static_cast<size_t>(n - start));
        const qsizetype end = amp ? static_cast<const char*>(amp) - text : n;
        if (end > start) {
            const void* eq = std::memchr(text + start, '=', static_cast<size_t>(end - start));
            if (!eq) {
                params.append({FormText(text + start, end - start), QString()});
            } else {
                const qsizetype e = static_cast<const char*>(eq) - text;
                params.append({FormText(text + start, e - start), FormText(text + e + 1, end - e - 1)});
            }
        }
        start = end + 1;
    }
    return params;
}

bool TPopListener::IsLoopbackAddress(const QString& Address)
{
    const QHostAddress a(Address);
    return a == QHostAddress(QHostAddress::LocalHost) || a == QHostAddress(QHostAddress::LocalHostIPv6);
}

bool TPopListener::IsLoopbackHost(const QString& Host)
{
    QString host = Host.trimmed().toLower();
    if (host.startsWith(QLatin1Char('['))) {
        const qsizetype close = host.indexOf(QLatin1Char(']'));
        if (close < 0)
            return false;
        const QString rest = host.mid(close + 1);
        if (!rest.isEmpty() && !rest.startsWith(QLatin1Char(':')))
            return false;
        host = host.mid(1, close - 1);
        return QHostAddress(host) == QHostAddress(QHostAddress::LocalHostIPv6);
    }
    const qsizetype colon = host.indexOf(QLatin1Char(':'));
    if (colon >= 0) {
        bool ok = false;
        host.mid(colon + 1).toUInt(&ok);
        if (!ok)
            return false;
        host = host.left(colon);
    }
    return host == QStringLiteral("localhost") || host == QStringLiteral("127.0.0.1");
}

QString TPopListener::OriginOf(const QString& Url)
{
    const QUrl u(Url.trimmed(), QUrl::StrictMode);
    if (!u.isValid() || u.scheme().isEmpty() || u.host().isEmpty())
        return QString();
    QString origin = u.scheme().toLower() + QStringLiteral("://");
    const QString host = u.host().toLower();
    origin += host.contains(QLatin1Char(':')) ? QLatin1Char('[') + host + QLatin1Char(']') : host;
    if (u.port() >= 0)
        origin += QLatin1Char(':') + QString::number(u.port());
    return origin;
}

bool TPopListener::IsLoopbackOrigin(const QString& Origin)
{
    const QUrl u(Origin.trimmed(), QUrl::StrictMode);
    if (!u.isValid() || (u.path() != QString() && u.path() != QStringLiteral("/")))
        return false;
    const QString scheme = u.scheme().toLower();
    if (scheme != QStringLiteral("http") && scheme != QStringLiteral("https"))
        return false;
    const QString host = u.host().toLower();
    return host == QStringLiteral("localhost") || host == QStringLiteral("127.0.0.1")
           || QHostAddress(host) == QHostAddress(QHostAddress::LocalHostIPv6);
}
