/*
 * Runs a single sign-on log-in through the browser and hands back authorisation codes. Login
 * checks its arguments and starts a thread, on which TLoginWorker reads the discovery document,
 * binds a loopback port and builds the first request address. The caller waits for that address,
 * opens the browser, then waits again until the worker has the codes asked for, has failed, or the
 * deadline passes. Once started, the two sides exchange data only through TLoginShared, under its
 * mutex. When a redirect brings a code, the worker answers with the next request or a closing
 * page.
 */
#include "platform/oidc/OpenIdConnectClient.h"

#include "platform/oidc/OidcResponses.h"

#include "QxCommon/LogU.h"
#include "platform/registry/Registry.h"
#include "platform/shell/ShellU.h"

#include <QEventLoop>
#include <QHash>
#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QUrl>

#include <openssl/rand.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>

namespace {

const QString LogModule = QStringLiteral("TIxoOpenIdConnectClient");

constexpr qsizetype MaxRequestHead = 8 * 1024;
constexpr qint64 MaxDiscoveryDocument = 1024 * 1024;

// The machine-wide value wins over the user's; a missing key, a missing value and one that is
// blank after trimming all fall through to the next root. Empty when neither has it.
QString ReadSetting(const QString& Name)
{
    for (HKEY root : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER}) {
        TRegistry reg(KEY_READ);
        reg.SetRootKey(root);
        if (!reg.OpenKeyReadOnly(QString::fromLatin1(OpenIdSettingsKey)) || !reg.ValueExists(Name))
            continue;
        const QString value = reg.ReadString(Name).trimmed();
        if (!value.isEmpty())
            return value;
    }
    return QString();
}

// The scope always carries "openid": without it the provider runs plain OAuth and the server
// gets no identity.
QString NormalisedScope(const QString& Scope)
{
    // An empty setting gives "openid" alone, and "email profile" gives "openid email profile"; a
    // scope that already has the word keeps its order.
    QStringList words = Scope.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    if (!words.contains(QStringLiteral("openid")))
        words.prepend(QStringLiteral("openid"));
    return words.join(QLatin1Char(' '));
}

bool IsBase64Url(const QString& Text)
{
    static const QRegularExpression re(QStringLiteral("^[A-Za-z0-9_-]*$"));
    return re.match(Text).hasMatch();
}

QByteArray FreshState()
{
    // 16 random bytes become 22 characters once the two padding signs are left out, and the
    // base64url alphabet needs no escaping in a query.
    unsigned char bytes[16];
    if (RAND_bytes(bytes, sizeof bytes) != 1)
        throw EOpenIdConnect(QStringLiteral("No random numbers for the log-in state"));
    return QByteArray(reinterpret_cast<const char*>(bytes), sizeof bytes)
        .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
}

// A provider's error word as it may appear in a message: its own characters only.
QString SafeErrorWord(const QString& Word)
{
    QString out;
    // Cut to 64 characters before filtering; "a<b>c" becomes "abc", and a word with nothing left
    // reads "unknown".
    for (QChar c : Word.left(64))
        if (c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('-') || c == QLatin1Char('.'))
            out += c;
    return out.isEmpty() ? QStringLiteral("unknown") : out;
}

// Copied into the worker thread. Ports from Port to Port + PortSpan - 1 are tried, and Count codes
// are fetched.
struct TLoginParams {
    QString Authority;
    QString Challenge;
    QString ClientId;
    QString Scope;
    int Port = 0;
    int PortSpan = 1;
    int Count = 1;
};

// What the worker thread and the waiting caller share.
struct TLoginShared {
    // Held for each read and write of the fields below. Changed is notified after Ready or Done
    // turns true, and the waiter tests those flags again, as a wake-up may be spurious.
    std::mutex Mutex;
    std::condition_variable Changed;
    bool Ready = false; // listener bound, first request known
    bool Done = false;
    QUrl FirstUrl;
    QString Error; // set when the log-in failed
    QStringList Codes;
    QString LandingPage;
};

// The network side of one log-in, living on its own thread: discovery, the loopback listener and
// the browser's redirects.
class TLoginWorker : public QObject {
    Q_OBJECT
public:
    TLoginWorker(const TLoginParams& Params, std::shared_ptr<TLoginShared> Shared)
        : FParams(Params), FShared(std::move(Shared))
    {
        connect(&FServer, &QTcpServer::newConnection, this, &TLoginWorker::OnNewConnection);
    }

    void Start()
    {
        const QUrl url(WithoutTrailingSlash(FParams.Authority) + QStringLiteral("/.well-known/openid-configuration"));
        QNetworkRequest request(url);
        // A redirect would let another host answer for the provider.
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
        QNetworkReply* reply = FNam.get(request);
        // abort() ends the reply with an error, so an oversized document reaches OnDiscovery as a
        // failed read.
        connect(reply, &QNetworkReply::downloadProgress, this, [reply](qint64 Received, qint64) {
            if (Received > MaxDiscoveryDocument)
                reply->abort();
        });
        connect(reply, &QNetworkReply::finished, this, [this, reply] {
            // Deletion waits for the event loop, so the reply is still whole while OnDiscovery
            // reads it.
            reply->deleteLater();
            OnDiscovery(reply);
        });
    }

Q_SIGNALS:
    void Finished();

private:
    void OnDiscovery(QNetworkReply* Reply)
    {
        const int status = Reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        // With manual redirects a 3xx is no network error, so the status is tested too; a 302 is
        // reported as "redirected (HTTP 302)" because the reply has no error of its own to
        // describe.
        if (Reply->error() != QNetworkReply::NoError || status != 200) {
            Fail(QStringLiteral("The identity provider's configuration could not be read: %1")
                     .arg(status >= 300 && status < 400 ? QStringLiteral("redirected (HTTP %1)").arg(status)
                                                        : Reply->errorString()));
            return;
        }
        TProviderConfiguration config;
        const QString refusal = ReadProviderConfiguration(Reply->readAll(), FParams.Authority, config);
        if (!refusal.isEmpty()) {
            Fail(refusal);
            return;
        }
        FIssuer = config.Issuer;
        FAuthEndpoint = config.AuthorizationEndpoint;
        // Bound before the browser opens, so no other local program can take the redirect.
        const int last = qMin(65535, FParams.Port + FParams.PortSpan - 1);
        // Stops at the first port that binds. Port 65534 with a span of 5 would end at 65538,
        // which is cut to 65535.
        for (int port = FParams.Port; port <= last && !FServer.isListening(); ++port)
            FServer.listen(QHostAddress::LocalHost, static_cast<quint16>(port));
        if (!FServer.isListening()) {
            Fail(QStringLiteral("No free local port for the log-in between %1 and %2").arg(FParams.Port).arg(last));
            return;
        }
        FRedirectUri = QStringLiteral("http://127.0.0.1:%1/").arg(FServer.serverPort());
        // Needs FRedirectUri, which goes into the query. No connection is handled before this slot
        // returns, so FState is set by the time the first request is read.
        const QUrl first = NextRequestUrl(false);
        std::lock_guard lock(FShared->Mutex);
        FShared->LandingPage = FRedirectUri;
        FShared->FirstUrl = first;
        FShared->Ready = true;
        FShared->Changed.notify_all();
    }

    // A fresh state for every request, so an answer is taken once and a stale one is refused.
    QUrl NextRequestUrl(bool Silent)
    {
        FState = FreshState();
        FSilent = Silent;
        // Encoded values hold sequences such as "%3A". The single arg() call below fills its five
        // places in one pass; chained calls would take that "%3" for a place to fill. The
        // challenge goes in unencoded and relies on Login's check of its characters.
        const auto enc = [](const QString& Text) { return QString::fromLatin1(QUrl::toPercentEncoding(Text)); };
        QString query = QStringLiteral("response_type=code&client_id=%1&redirect_uri=%2&scope=%3&state=%4"
                                       "&code_challenge=%5&code_challenge_method=S256")
                            .arg(enc(FParams.ClientId), enc(FRedirectUri), enc(FParams.Scope), QString::fromLatin1(FState),
                                 FParams.Challenge);
        // Asks the provider to answer from the session it already has, without showing the user
        // anything.
        if (Silent)
            query += QStringLiteral("&prompt=none");
        return AuthorizationRequestUrl(FAuthEndpoint, query);
    }

    void OnNewConnection()
    {
        while (QTcpSocket* socket = FServer.nextPendingConnection()) {
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] { OnReadyRead(socket); });
        }
    }

    void OnReadyRead(QTcpSocket* Socket)
    {
        QByteArray& head = FHeads[Socket];
        // Reads at most one byte past the limit, enough to tell that a head is too long: with 8000
        // bytes held, 193 more are taken.
        head += Socket->read(MaxRequestHead + 1 - head.size());
        const qsizetype end = head.indexOf("\r\n\r\n");
        if (end < 0) {
            if (head.size() > MaxRequestHead) {
                Reply(Socket, 431, QByteArrayLiteral("Request Header Fields Too Large"));
            }
            return;
        }
        const QByteArray requestLine = head.left(head.indexOf("\r\n"));
        // head refers into FHeads and is gone after this, which is why the request line is taken
        // out first.
        FHeads.remove(Socket);
        // Later bytes on this socket must not start a second request. The deleteLater connection
        // has the socket itself as receiver and stays.
        Socket->disconnect(this);
        HandleRequest(Socket, requestLine);
    }

    void HandleRequest(QTcpSocket* Socket, const QByteArray& RequestLine)
    {
        const std::optional<QHash<QString, QString>> request = FDone ? std::nullopt : ReadRedirectRequest(RequestLine);
        if (!request) {
            Reply(Socket, 400, QByteArrayLiteral("Bad Request"));
            return;
        }
        // A request without a state yields an empty text below, which cannot equal FState; "iss"
        // is compared only when it is present.
        const QHash<QString, QString>& params = *request;
        // Only the answer to the outstanding request counts: any other local process that finds
        // the port can neither end nor steer the log-in.
        if (params.value(QStringLiteral("state")) != QString::fromLatin1(FState) ||
            (params.contains(QStringLiteral("iss")) && params.value(QStringLiteral("iss")) != FIssuer)) {
            Reply(Socket, 400, QByteArrayLiteral("Bad Request"));
            return;
        }
        const QString code = params.value(QStringLiteral("code"));
        const QString error = params.value(QStringLiteral("error"));
        if (!code.isEmpty()) {
            bool last = false;
            {
                // Locked in a scope of its own because Succeed takes the same non-recursive mutex.
                // With Count 3, the first and second codes each lead to another silent request and
                // the third ends the log-in.
                std::lock_guard lock(FShared->Mutex);
                FShared->Codes.append(code);
                last = FShared->Codes.size() >= FParams.Count;
            }
            if (!last) {
                Redirect(Socket, NextRequestUrl(true));
                return;
            }
            // Sent before Succeed, which ends the worker's loop and with it the socket.
            FinalPage(Socket, true);
            Succeed();
            return;
        }
        if (!error.isEmpty()) {
            static const QStringList needsUser = {QStringLiteral("interaction_required"),
                                                  QStringLiteral("login_required"),
                                                  QStringLiteral("consent_required")};
            // A silent request that the provider cannot answer without the user is repeated with
            // its pages allowed. That clears FSilent, so the same error a second time ends the
            // log-in.
            if (FSilent && needsUser.contains(error)) {
                Redirect(Socket, NextRequestUrl(false));
                return;
            }
            FinalPage(Socket, false);
            Fail(QStringLiteral("The identity provider refused the log-in: %1").arg(SafeErrorWord(error)));
            return;
        }
        Reply(Socket, 400, QByteArrayLiteral("Bad Request"));
    }

    // Waits up to two seconds for the bytes to leave, since after a final page the worker and its
    // sockets go away and an unsent answer would be lost.
    void Write(QTcpSocket* Socket, const QByteArray& Response)
    {
        Socket->write(Response);
        Socket->flush();
        Socket->waitForBytesWritten(2000);
        Socket->disconnectFromHost();
    }

    // Also called for a head that never completed, so it drops the buffer and the connection to
    // this itself; for requests from HandleRequest both are already gone.
    void Reply(QTcpSocket* Socket, int Status, const QByteArray& Reason)
    {
        FHeads.remove(Socket);
        Socket->disconnect(this);
        Write(Socket, "HTTP/1.1 " + QByteArray::number(Status) + ' ' + Reason +
                          "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
    }

    void Redirect(QTcpSocket* Socket, const QUrl& Url)
    {
        Write(Socket, "HTTP/1.1 302 Found\r\nLocation: " + Url.toEncoded() +
                          "\r\nCache-Control: no-store\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
    }

    // A fixed page: nothing of the request is echoed back to the browser.
    void FinalPage(QTcpSocket* Socket, bool Success)
    {
        const QByteArray body =
            Success ? QByteArrayLiteral("<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>Logged in</title></head>"
                                        "<body><p>You are logged in. Close this page and return to the agent program.</p>"
                                        "</body></html>")
                    : QByteArrayLiteral("<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>Not logged in</title>"
                                        "</head><body><p>The log-in did not succeed. Close this page and return to the "
                                        "agent program.</p></body></html>");
        Write(Socket, "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\nCache-Control: no-store\r\n"
                      "Content-Length: " +
                          QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
    }

    void Fail(const QString& Error)
    {
        {
            // Written before Succeed sets Done, because the caller reads Error once it wakes; the
            // lock is released first, as Succeed takes it again.
            std::lock_guard lock(FShared->Mutex);
            FShared->Error = Error;
        }
        Succeed();
    }

    // The common end of both outcomes, Fail included: Done says only that the log-in is over, and
    // Error tells whether it failed. FDone turns away requests on connections accepted before the
    // listener closed.
    void Succeed()
    {
        FDone = true;
        FServer.close();
        std::lock_guard lock(FShared->Mutex);
        FShared->Done = true;
        FShared->Changed.notify_all();
        Q_EMIT Finished();
    }

    TLoginParams FParams;
    std::shared_ptr<TLoginShared> FShared;
    QNetworkAccessManager FNam;
    QTcpServer FServer;
    QHash<QTcpSocket*, QByteArray> FHeads;
    QString FIssuer;
    QUrl FAuthEndpoint;
    QString FRedirectUri;
    QByteArray FState;
    bool FSilent = false;
    bool FDone = false;
};

class TIxoOpenIdConnectClient : public IIxoOpenIdConnectClient {
public:
    TIxoOpenIdConnectClient(QString ClientId, QString Scope) : FClientId(std::move(ClientId)), FScope(std::move(Scope)) {}

    TOpenIdLoginResult Login(const QString& Authority, const QString& Company, const QString& Challenge,
                             int TimeoutMs, int Port, int PortSpan, int Count) override
    {
        Log(TLogType::Debug, LogModule, QStringLiteral("Login"), QStringLiteral("Single sign-on log-in"),
            {QStringLiteral("Company: ") + Company, QStringLiteral("Authority: ") + Authority});
        if (!IsAcceptableEndpoint(QUrl(Authority, QUrl::StrictMode)))
            throw EOpenIdConnect(
                QStringLiteral("The identity provider's address must be an https address: %1").arg(Authority));
        if (Challenge.size() < 43 || Challenge.size() > 128 || !IsBase64Url(Challenge))
            throw EOpenIdConnect(QStringLiteral("The code challenge is not 43 to 128 base64url characters"));
        if (TimeoutMs <= 0)
            throw EOpenIdConnect(QStringLiteral("The log-in time-out must be positive"));
        if (Count < 1)
            throw EOpenIdConnect(QStringLiteral("At least one authorisation code must be asked for"));
        if (Port < 1 || Port > 65535)
            throw EOpenIdConnect(QStringLiteral("The local port %1 is not a port number").arg(Port));

        TLoginParams params;
        params.Authority = Authority;
        params.Challenge = Challenge;
        params.ClientId = FClientId;
        params.Scope = FScope;
        params.Port = Port;
        params.PortSpan = qMax(1, PortSpan);
        params.Count = Count;

        // One deadline for both waits: if discovery takes 10 of 60 seconds, 50 are left for the
        // browser.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(TimeoutMs);
        auto shared = std::make_shared<TLoginShared>();
        std::unique_ptr<QThread> thread(QThread::create([params, shared] {
            // Built inside the thread, so that its listener and network manager belong to that
            // thread and the loop below delivers their signals.
            TLoginWorker worker(params, shared);
            QEventLoop loop;
            // Queued, so the loop quits only after Succeed has returned and let go of the mutex.
            QObject::connect(&worker, &TLoginWorker::Finished, &loop, &QEventLoop::quit, Qt::QueuedConnection);
            worker.Start();
            loop.exec();
        }));
        thread->start();
        const auto stop = [&thread] {
            // quit() also ends the local loop the thread runs, and wait() returns once the worker
            // is destroyed. The mutex must not be held here: the worker may be blocked on it, and
            // the wait would then not end.
            thread->quit();
            thread->wait();
        };

        std::unique_lock lock(shared->Mutex);
        shared->Changed.wait_until(lock, deadline, [&] { return shared->Ready || shared->Done; });
        if (shared->Ready && !shared->Done) {
            const QUrl first = shared->FirstUrl;
            // Released while the browser opens, so that the worker can store codes meanwhile.
            lock.unlock();
            // The URL carries the state: it goes to the opener only, never through the shell's
            // logging of refused names.
            if (!ShellOpener().Open(first)) {
                stop();
                throw EOpenIdConnect(QStringLiteral("The browser could not be opened for the log-in"));
            }
            lock.lock();
            shared->Changed.wait_until(lock, deadline, [&] { return shared->Done; });
        }
        TOpenIdLoginResult result;
        // Copied under the lock, as the worker may still be running after a time-out.
        result.Codes = shared->Codes;
        result.LandingPage = shared->LandingPage;
        const bool done = shared->Done;
        const QString error = shared->Error;
        lock.unlock();
        stop();

        if (!error.isEmpty())
            throw EOpenIdConnect(error);
        // Codes that came in before the deadline are returned even when they are fewer than Count.
        if (!done && result.Codes.isEmpty())
            throw EOpenIdConnect(QStringLiteral("The log-in in the browser did not end within %1 seconds")
                                     .arg(TimeoutMs / 1000.0));
        return result;
    }

private:
    QString FClientId;
    QString FScope;
};

} // namespace

// The settings are read once, here. Registry errors are turned into EOpenIdConnect, so a caller
// meets the same class as for a missing client id. The scope may be unset, since an empty one
// becomes "openid".
std::unique_ptr<IIxoOpenIdConnectClient> CreateOpenIdConnectClient()
{
    QString clientId;
    QString scope;
    try {
        clientId = ReadSetting(QStringLiteral("ClientId"));
        scope = ReadSetting(QStringLiteral("Scope"));
    } catch (const Exception& E) {
        throw EOpenIdConnect(QStringLiteral("The single sign-on settings could not be read: %1").arg(E.Message()));
    }
    if (clientId.isEmpty())
        throw EOpenIdConnect(QStringLiteral("No single sign-on client id is set (\"ClientId\" under %1)")
                                 .arg(QString::fromLatin1(OpenIdSettingsKey)));
    return std::make_unique<TIxoOpenIdConnectClient>(clientId, NormalisedScope(scope));
}

#include "OpenIdConnectClient.moc"
