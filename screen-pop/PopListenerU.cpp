#include "screen-pop/PopListenerU.h"

#include <QHostAddress>
#include <QUrl>

#include <httplib.h>

#include <malloc.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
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
// A body without a length is counted against the bound in steps of this size.
constexpr size_t BodyStep = 1u << 20;

// The form bodies held by the requests being served, counted together for both servers.
class TBodyBudget {
public:
    explicit TBodyBudget(std::function<void(const QString&)>& Log) : FLog(Log) {}

    // Counts N more bytes for a request that holds Held already; false (and nothing counted) when
    // the sum would pass the bound.
    bool Take(size_t N, size_t Held)
    {
        std::unique_lock<std::mutex> l(FLock);
        if (FHeld + N > TPopListener::MaxBodiesInFlight) {
            const auto now = std::chrono::steady_clock::now();
            if (!FLog || (FLogged && now - FLastLog < std::chrono::minutes(1)))
                return false;
            FLogged = true;
            FLastLog = now;
            const size_t held = FHeld;
            l.unlock();
            FLog(QStringLiteral("Http server: %1 bytes of forms are being served, a form refused (503)").arg(held));
            return false;
        }
        if (Held < LargeBody && Held + N >= LargeBody)
            ++FLarge;
        FHeld += N;
        return true;
    }

    // The request that held Held bytes has been served.
    void Give(size_t Held)
    {
        bool trim = false;
        {
            std::lock_guard<std::mutex> l(FLock);
            FHeld -= Held;
            if (Held >= LargeBody)
                trim = --FLarge == 0;
        }
        // The bodies, their decoded copies and the threads' buffers were freed in many pieces and
        // by many threads; the allocator keeps such memory for the next request unless told.
        if (trim)
            ::malloc_trim(0);
    }

private:
    std::function<void(const QString&)>& FLog;
    std::mutex FLock;
    size_t FHeld = 0;
    size_t FLarge = 0;
    bool FLogged = false;
    std::chrono::steady_clock::time_point FLastLog;
};

// What one request counts against the budget, given back when it has been served.
class TBodyHold {
public:
    explicit TBodyHold(TBodyBudget& Budget) : FBudget(Budget) {}
    ~TBodyHold()
    {
        if (FHeld)
            FBudget.Give(FHeld);
    }
    TBodyHold(const TBodyHold&) = delete;
    TBodyHold& operator=(const TBodyHold&) = delete;

    // Room for Total bytes in all.
    bool Reach(size_t Total)
    {
        if (Total <= FHeld)
            return true;
        if (!FBudget.Take(Total - FHeld, FHeld))
            return false;
        FHeld = Total;
        return true;
    }
    size_t Held() const { return FHeld; }

private:
    TBodyBudget& FBudget;
    size_t FHeld = 0;
};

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
                return httplib::Server::HandlerResponse::Handled;
            }
            return httplib::Server::HandlerResponse::Unhandled;
        });
        S.Get(".*", [this](const httplib::Request& Req, httplib::Response& Res) { Answer(Res, Serve(RequestOf(Req))); });
        S.Post(".*", [this](const httplib::Request& Req, httplib::Response& Res, const httplib::ContentReader& Reader) {
            // The body is read whatever its type, so the connection can serve the next request;
            // only a form's is kept, counted against the bound on the forms held at once. A form
            // beyond that bound is read and dropped (the client gets its answer, not a reset). A
            // body without a length (chunked) that grows beyond the bound on one body is refused
            // there and the connection closed with the rest unread.
            TBodyHold hold(Budget);
            TRequest r = RequestOf(Req);
            const bool form = Req.get_header_value("Content-Type").rfind("application/x-www-form-urlencoded", 0) == 0;
            bool busy = false;
            std::string body;
            if (form && Req.has_header("Content-Length")) {
                // At most MaxBody: a longer one was refused from the head.
                const size_t n = std::strtoull(Req.get_header_value("Content-Length").c_str(), nullptr, 10);
                if (hold.Reach(n))
                    body.reserve(n);
                else
                    busy = true;
            }
            size_t length = 0;
            bool tooLong = false;
            const bool read = Reader([&](const char* Data, size_t Length) {
                length += Length;
                if (length > MaxBody) {
                    tooLong = true;
                    return false;
                }
                if (form && !busy) {
                    if (body.size() + Length > hold.Held()
                        && !hold.Reach(std::min(MaxBody, std::max(body.size() + Length, hold.Held() + BodyStep)))) {
                        busy = true;
                        std::string().swap(body);
                        return true;
                    }
                    body.append(Data, Length);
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
            if (busy) {
                Res.status = 503;
                Res.set_header("Retry-After", "1");
                return;
            }
            if (form) {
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
