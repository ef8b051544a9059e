/*
 * Sends a script's HTTP requests and hands back the answers, turning Qt's asynchronous network
 * calls into a blocking one. open checks the address and stores the request, setRequestHeader adds
 * to it, and send posts it to one network thread shared by the process, then sleeps on a condition
 * variable. The threads meet in a TExchange: the network side fills it and sets Finished, and the
 * script's side copies the result out for the response getters. FReadyState keeps the calls in
 * order: open sets 1, which setRequestHeader and send require, and send leaves 4, so each request
 * needs its own open.
 */
#include "platform/script/objects/XmlHttp.h"

#include "platform/script/HostError.h"
#include "platform/script/ScriptControl.h"
#include "platform/script/objects/CommandLine.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QStringDecoder>
#include <QThread>
#include <QUrl>

#include <condition_variable>
#include <memory>
#include <mutex>

namespace script {

namespace {

// The outcome of one request, filled on the network thread.
struct TExchange {
    std::mutex Lock;
    std::condition_variable Done;
    // The predicate for Done: the waiting thread reads the answer only once this is true.
    bool Finished = false;
    bool Failed = false;
    bool TimedOut = false;
    QString Error;
    int Status = 0;
    QString StatusText;
    // Grows on the network thread without the lock while data arrives; the script's thread reads
    // it only after seeing Finished under the lock.
    QByteArray Body;
    QList<QPair<QByteArray, QByteArray>> Headers;
    QNetworkReply* Reply = nullptr; // network thread only
    bool Cancelled = false;
};

// One network thread for every request of the process.
class TNetworkThread {
public:
    static TNetworkThread& Instance()
    {
        static TNetworkThread t;
        return t;
    }
    QObject* Context() const { return FContext; }
    QNetworkAccessManager* Manager() const { return FManager; }

private:
    // The thread has to be started before the blocking call, which would otherwise never return.
    // The manager is built inside that call because a QObject must live in its parent's thread,
    // and blocking means FManager is set before anyone gets the instance.
    TNetworkThread()
    {
        FThread.start();
        FContext = new QObject;
        FContext->moveToThread(&FThread);
        QMetaObject::invokeMethod(
            FContext, [this] {
                FManager = new QNetworkAccessManager(FContext);
                FManager->setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
            },
            Qt::BlockingQueuedConnection);
    }
    ~TNetworkThread()
    {
        // Deletes the manager too, as FContext's child, on the thread both live in. This comes
        // before quit because the call needs a running event loop.
        QMetaObject::invokeMethod(FContext, [this] { delete FContext; }, Qt::BlockingQueuedConnection);
        FThread.quit();
        FThread.wait();
    }
    QThread FThread;
    QObject* FContext = nullptr;
    QNetworkAccessManager* FManager = nullptr;
};

} // namespace

void TXmlHttp::open(const QString& Method, const QString& Url, bool Async)
{
    open(Method, Url, Async, QString(), QString());
}

void TXmlHttp::open(const QString& Method, const QString& Url, bool Async, const QString& User, const QString& Password)
{
    Q_UNUSED(Async);
    const QUrl url(Url);
    if (!url.isValid() || (url.scheme() != QStringLiteral("http") && url.scheme() != QStringLiteral("https"))) {
        RaiseHostError(5, QStringLiteral("Invalid procedure call or argument"));
        return;
    }
    FMethod = Method.toUpper();
    FUrl = Url;
    FUser = User;
    FPassword = Password;
    // Headers and answer of an earlier request are dropped so that the object can be used again;
    // the time-out stays as SetTimeouts left it.
    FHeaders.clear();
    FReadyState = 1;
    FStatus = 0;
    FStatusText.clear();
    FBody.clear();
    FAnswerHeaders.clear();
}

void TXmlHttp::setRequestHeader(const QString& Name, const QString& Value)
{
    if (FReadyState != 1) {
        RaiseHostError(5, QStringLiteral("Invalid procedure call or argument"));
        return;
    }
    // The order matters: send applies these with setRawHeader, so of two values for one name the
    // later wins.
    FHeaders.append({Name.toUtf8(), Value.toUtf8()});
}

void TXmlHttp::SetTimeouts(int Resolve, int Connect, int Send, int Receive)
{
    // One limit serves all four phases: 5000, 60000, 30000, 30000 gives 60000 ms. When none is
    // above zero, the former limit stays.
    const int longest = std::max({Resolve, Connect, Send, Receive});
    if (longest > 0)
        FTimeOutMs = longest;
}

void TXmlHttp::send(const QVariant& Body)
{
    if (FReadyState != 1) {
        RaiseHostError(5, QStringLiteral("Invalid procedure call or argument"));
        return;
    }
    QUrl url(FUrl);
    // The name and password given to open go into this local copy; the log lines below are built
    // from FUrl.
    if (!FUser.isEmpty()) {
        url.setUserName(FUser);
        url.setPassword(FPassword);
    }
    QNetworkRequest request(url);
    for (const auto& [name, value] : FHeaders)
        request.setRawHeader(name, value);
    const QByteArray body = Body.isValid() && Body.typeId() != QMetaType::Nullptr ? Body.toString().toUtf8() : QByteArray();
    // Tested after the script's headers are applied, so a Content-Type of its own wins over this
    // default.
    if (!body.isEmpty() && !request.hasRawHeader("Content-Type"))
        request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("text/plain;charset=UTF-8"));
    request.setTransferTimeout(FTimeOutMs);

    // Shared with the queued calls, because send may give up and return while the network thread
    // still uses the exchange.
    auto ex = std::make_shared<TExchange>();
    const QByteArray method = FMethod.toUtf8();
    TNetworkThread& net = TNetworkThread::Instance();
    QMetaObject::invokeMethod(net.Context(), [ex, request, method, body, &net] {
        QNetworkReply* reply = net.Manager()->sendCustomRequest(request, method, body);
        {
            std::lock_guard<std::mutex> l(ex->Lock);
            ex->Reply = reply;
            if (ex->Cancelled)
                reply->abort();
        }
        QObject::connect(reply, &QNetworkReply::readyRead, reply, [reply, ex] {
            // Counts what is stored plus what waits to be read, so the limit holds before the new
            // bytes are copied.
            if (reply->bytesAvailable() + ex->Body.size() > MaxAnswer) {
                reply->abort();
                return;
            }
            ex->Body += reply->readAll();
        });
        QObject::connect(reply, &QNetworkReply::finished, reply, [reply, ex] {
            std::lock_guard<std::mutex> l(ex->Lock);
            // Fetches what no readyRead has taken, cut so that Body does not pass MaxAnswer.
            ex->Body += reply->readAll().left(MaxAnswer - ex->Body.size());
            ex->Status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
            ex->StatusText = QString::fromUtf8(reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toByteArray());
            ex->Headers = reply->rawHeaderPairs();
            // A status is an answer; no status means the exchange itself failed.
            ex->Failed = ex->Status == 0;
            ex->TimedOut = reply->error() == QNetworkReply::OperationCanceledError
                           || reply->error() == QNetworkReply::TimeoutError;
            ex->Error = reply->errorString();
            ex->Finished = true;
            ex->Reply = nullptr;
            reply->deleteLater();
            ex->Done.notify_all();
        });
    });

    std::unique_lock<std::mutex> l(ex->Lock);
    // The extra second, 31000 ms in all by default, lets Qt's own transfer time-out report first.
    // That one measures time without progress, so an answer trickling in steadily is given up by
    // this wait instead.
    const auto deadline = std::min(FControl.RunDeadline(), std::chrono::steady_clock::now() + std::chrono::milliseconds(FTimeOutMs + 1000));
    const bool done = ex->Done.wait_until(l, deadline, [&] { return ex->Finished; });
    if (!done) {
        ex->Cancelled = true;
        QMetaObject::invokeMethod(net.Context(), [ex] {
            std::lock_guard<std::mutex> g(ex->Lock);
            if (ex->Reply)
                ex->Reply->abort();
        });
        FReadyState = 4;
        // Tells which limit ended the wait: past the run's deadline the whole run is stopped,
        // otherwise only this request fails with an error.
        const bool runOver = std::chrono::steady_clock::now() >= FControl.RunDeadline();
        FControl.Log(QStringLiteral("HTTP %1 %2 no answer").arg(FMethod, LoggableUrl(QUrl(FUrl))));
        if (runOver)
            FControl.Interrupt();
        else
            RaiseHostError(-2147012894, QStringLiteral("The operation timed out"), FWinHttp ? QStringLiteral("WinHttp.WinHttpRequest") : QStringLiteral("msxml3.dll"));
        return;
    }
    FReadyState = 4;
    FControl.Log(QStringLiteral("HTTP %1 %2 %3").arg(FMethod, LoggableUrl(QUrl(FUrl))).arg(ex->Failed ? QStringLiteral("failed") : QString::number(ex->Status)));
    if (ex->Failed && ex->TimedOut) {
        RaiseHostError(-2147012894, QStringLiteral("The operation timed out"),
                       FWinHttp ? QStringLiteral("WinHttp.WinHttpRequest") : QStringLiteral("msxml3.dll"));
        return;
    }
    if (ex->Failed) {
        RaiseHostError(-2146697211, QStringLiteral("The system cannot locate the resource specified."),
                       FWinHttp ? QStringLiteral("WinHttp.WinHttpRequest") : QStringLiteral("msxml3.dll"));
        return;
    }
    // Reached only with a status, so a 404 arrives here just as a 200 does. After a failure the
    // script still sees what open set: status 0 and an empty body.
    FStatus = ex->Status;
    FStatusText = ex->StatusText;
    FBody = ex->Body;
    FAnswerHeaders = ex->Headers;
}

QString TXmlHttp::responseText() const
{
    QByteArray charset = "UTF-8";
    const QString type = getResponseHeader(QStringLiteral("Content-Type"));
    const qsizetype at = type.indexOf(QStringLiteral("charset="), 0, Qt::CaseInsensitive);
    // Skips the 8 characters of "charset=" and stops at the next parameter: from 'text/html;
    // Charset="windows-1251"; a=b' this takes windows-1251, without the quotes.
    if (at >= 0)
        charset = type.mid(at + 8).section(QLatin1Char(';'), 0, 0).trimmed().remove(QLatin1Char('"')).toLatin1();
    QStringDecoder decoder(charset.constData());
    // A charset name Qt does not know falls back to UTF-8 rather than losing the text.
    if (!decoder.isValid())
        decoder = QStringDecoder(QStringDecoder::Utf8);
    return decoder.decode(FBody);
}

QString TXmlHttp::getResponseHeader(const QString& Name) const
{
    // The first header of that name wins when the answer repeats it; a name not found gives a null
    // string.
    for (const auto& [name, value] : FAnswerHeaders)
        if (QString::fromLatin1(name).compare(Name, Qt::CaseInsensitive) == 0)
            return QString::fromLatin1(value);
    return QString();
}

QString TXmlHttp::getAllResponseHeaders() const
{
    QString all;
    for (const auto& [name, value] : FAnswerHeaders)
        all += QString::fromLatin1(name) + QStringLiteral(": ") + QString::fromLatin1(value) + QStringLiteral("\r\n");
    return all;
}

void TXmlHttp::abort()
{
    // State 0 makes setRequestHeader and send raise an error until the next open.
    FReadyState = 0;
    FStatus = 0;
    FBody.clear();
}

} // namespace script
