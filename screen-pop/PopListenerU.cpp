#include "screen-pop/PopListenerU.h"

#include <QHostAddress>
#include <QUrl>

#include <httplib.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

struct TPopListener::TImpl {
    TAdmit Admit;
    TServe Serve;
    std::vector<std::unique_ptr<httplib::Server>> Servers;
    std::vector<std::thread> Threads;

    TRequest RequestOf(const httplib::Request& Req) const
    {
        TRequest r;
        r.Method = QString::fromStdString(Req.method);
        r.RemoteAddress = QString::fromStdString(Req.remote_addr);
        r.HasHost = Req.has_header("Host");
        r.Host = QString::fromStdString(Req.get_header_value("Host"));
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
        S.new_task_queue = [] { return new httplib::ThreadPool(4); };
        S.set_keep_alive_timeout(2);
        S.set_tcp_nodelay(true); // small answers must not wait for the next packet
        S.set_pre_routing_handler([this](const httplib::Request& Req, httplib::Response& Res) {
            if (const std::optional<TResponse> refusal = Admit(RequestOf(Req))) {
                Answer(Res, *refusal);
                return httplib::Server::HandlerResponse::Handled;
            }
            return httplib::Server::HandlerResponse::Unhandled;
        });
        S.Get(".*", [this](const httplib::Request& Req, httplib::Response& Res) { Answer(Res, Serve(RequestOf(Req))); });
        S.Post(".*", [this](const httplib::Request& Req, httplib::Response& Res, const httplib::ContentReader& Reader) {
            TRequest r = RequestOf(Req);
            if (Req.get_header_value("Content-Type").rfind("application/x-www-form-urlencoded", 0) == 0) {
                std::string body;
                bool tooLong = false;
                Reader([&](const char* Data, size_t Length) {
                    if (body.size() + Length > MaxBody) {
                        tooLong = true;
                        return false;
                    }
                    body.append(Data, Length);
                    return true;
                });
                if (tooLong) {
                    Res.status = 413;
                    return;
                }
                r.Params += ParseForm(QByteArray::fromStdString(body));
            }
            Answer(Res, Serve(r));
        });
    }
};

TPopListener::TPopListener(TAdmit Admit, TServe Serve) : FImpl(std::make_unique<TImpl>())
{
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

bool TPopListener::Listening() const { return !FImpl->Servers.empty(); }

QList<QPair<QString, QString>> TPopListener::ParseForm(const QByteArray& Text)
{
    QList<QPair<QString, QString>> params;
    for (QByteArray field : Text.split('&')) {
        if (field.isEmpty())
            continue;
        field.replace('+', ' ');
        const qsizetype eq = field.indexOf('=');
        const QByteArray name = eq < 0 ? field : field.left(eq);
        const QByteArray value = eq < 0 ? QByteArray() : field.mid(eq + 1);
        params.append({QString::fromUtf8(QByteArray::fromPercentEncoding(name)),
                       QString::fromUtf8(QByteArray::fromPercentEncoding(value))});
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
