/*
 * Sends one JSON POST and blocks until it ends, by running a local event loop over an asynchronous
 * request. Signals of the reply either restart a single-shot idle timer or quit the loop; when the
 * timer expires it aborts the reply, which quits the loop the same way. The outcome is then sorted
 * into one of four kinds, and a std::exception becomes a Failure instead of reaching the caller.
 */
#include "platform/http/RestTransport.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>

#include <memory>

TQtRestTransport::TQtRestTransport(int ReadTimeoutMs) : FReadTimeoutMs(ReadTimeoutMs) {}

TRestReply TQtRestTransport::Post(const QString& Url, const QByteArray& Body)
{
    TRestReply result;
    try {
        QNetworkAccessManager manager;
        QNetworkRequest request{QUrl(Url)};
        request.setHeader(QNetworkRequest::ContentTypeHeader,
                          QByteArrayLiteral("application/json; charset=utf-8"));
        request.setRawHeader(QByteArrayLiteral("Accept"), QByteArrayLiteral("application/json"));
        // Declared after manager, so the reply is destroyed first; the manager is its parent and
        // would otherwise delete it a second time.
        std::unique_ptr<QNetworkReply> reply(manager.post(request, Body));

        QEventLoop loop;
        QTimer idle;
        idle.setSingleShot(true);
        bool timedOut = false;
        QObject::connect(&idle, &QTimer::timeout, &loop, [&] {
            timedOut = true;
            reply->abort();
        });
        // Any progress restarts the wait: the time-out is for silence, not for the whole reply.
        auto restart = [&idle, this] { idle.start(FReadTimeoutMs); };
        QObject::connect(reply.get(), &QNetworkReply::uploadProgress, &loop, restart);
        QObject::connect(reply.get(), &QNetworkReply::downloadProgress, &loop, restart);
        QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
        restart();
        // A quit sent before the loop runs is lost, so a reply that has already finished must not
        // enter it.
        if (!reply->isFinished())
            loop.exec(QEventLoop::ExcludeUserInputEvents);
        idle.stop();

        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        result.Status = status.isValid() ? status.toInt() : 0;
        // Tested first, because an aborted reply also reports an error and may already have a
        // status.
        if (timedOut) {
            result.Kind = TRestReply::Timeout;
            result.ErrorText = QStringLiteral("Read timed out");
        } else if (reply->error() == QNetworkReply::NoError) {
            result.Kind = TRestReply::Ok;
            result.Body = reply->readAll();
        } else if (result.Status >= 400) {
            // Qt reports 4xx and 5xx as errors but keeps the body readable.
            result.Kind = TRestReply::HttpError;
            result.Body = reply->readAll();
            result.ErrorText = reply->errorString();
        } else {
            result.Kind = TRestReply::Failure;
            result.ErrorText = reply->errorString();
        }
    } catch (const std::exception& e) {
        result = TRestReply{TRestReply::Failure, 0, {}, QString::fromUtf8(e.what())};
    }
    return result;
}
