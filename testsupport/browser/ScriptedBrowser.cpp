/*
 * Plays the browser's part in a web log-in, synchronously. Visit() turns redirects and POST forms
 * into the next request until a page offers neither, another status ends it or the step limit is
 * reached, and leaves the last body and the trail of URLs in the object. Cookies live in the
 * object's own network manager, so they carry over between visits. Get() and Post() make one
 * request outside that state, and RawHttpStatus() writes to a bare socket instead. Replies are
 * awaited in a nested event loop, so other events of the calling thread run meanwhile.
 */
#include "testsupport/browser/ScriptedBrowser.h"

#include <QEventLoop>
#include <QHostAddress>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QTimer>
#include <QUrlQuery>

namespace ixotest {

namespace {

QNetworkReply* Wait(QNetworkReply* Reply)
{
    QEventLoop loop;
    QObject::connect(Reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QTimer guard;
    guard.setSingleShot(true);
    // abort() makes the reply emit finished, so a silent peer ends the loop after 60 s and the
    // caller reads status 0 if no answer had begun.
    QObject::connect(&guard, &QTimer::timeout, Reply, &QNetworkReply::abort);
    guard.start(60000);
    // For a reply already finished the signal is past, and the loop would have nothing to end it.
    if (!Reply->isFinished())
        loop.exec();
    return Reply;
}

QNetworkRequest Request(const QUrl& Url)
{
    QNetworkRequest request(Url);
    // Without this Qt may follow redirects itself, and Visit() would not see the 3xx answers it
    // works on.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    return request;
}

QString HtmlDecoded(QString Text)
{
    Text.replace(QStringLiteral("&#x2F;"), QStringLiteral("/"));
    Text.replace(QStringLiteral("&#39;"), QStringLiteral("'"));
    Text.replace(QStringLiteral("&quot;"), QStringLiteral("\""));
    Text.replace(QStringLiteral("&lt;"), QStringLiteral("<"));
    Text.replace(QStringLiteral("&gt;"), QStringLiteral(">"));
    // Must come last: "&amp;lt;" stands for the text "&lt;", and decoding the ampersand first
    // would turn it into "<".
    Text.replace(QStringLiteral("&amp;"), QStringLiteral("&"));
    return Text;
}

QString Attribute(const QString& Tag, const QString& Name)
{
    const QRegularExpression re(Name + QStringLiteral("\\s*=\\s*\"([^\"]*)\""), QRegularExpression::CaseInsensitiveOption);
    const auto m = re.match(Tag);
    return m.hasMatch() ? HtmlDecoded(m.captured(1)) : QString();
}

} // namespace

ScriptedBrowser::ScriptedBrowser(QString Login, QString Password) : FLogin(std::move(Login)), FPassword(std::move(Password))
{
    FNam.setCookieJar(new QNetworkCookieJar(&FNam));
}

// Each pass sends one request, so a form page and its submission count as two steps. When the
// steps run out in the middle of a chain, the result is the last status seen, such as 302.
int ScriptedBrowser::Visit(const QUrl& Start, int MaxSteps)
{
    QUrl url = Start;
    QByteArray post;
    bool isPost = false;
    int status = 0;
    for (int step = 0; step < MaxSteps; ++step) {
        // Noted before sending, so a URL that can't be reached is in the list too.
        FRequested.append(url);
        QNetworkRequest request = Request(url);
        QNetworkReply* reply;
        if (isPost) {
            request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/x-www-form-urlencoded"));
            reply = Wait(FNam.post(request, post));
        } else {
            reply = Wait(FNam.get(request));
        }
        status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        FLastBody = reply->readAll();
        FLastUrl = url;
        const QByteArray location = reply->rawHeader("Location");
        reply->deleteLater();
        // A redirect that answers a POST is followed with a GET; only a form found below sets this
        // again.
        isPost = false;
        if (status >= 300 && status < 400 && !location.isEmpty()) {
            // Location may be relative: "c" received from "/a/b" leads to "/a/c".
            const QUrl next = url.resolved(QUrl::fromEncoded(location));
            const QUrlQuery nextQuery(next);
            const bool callback = nextQuery.hasQueryItem(QStringLiteral("code")) || nextQuery.hasQueryItem(QStringLiteral("error"));
            // A refused callback is not requested: it is missing from Requested(), and LastUrl()
            // stays at the page that redirected to it.
            if (callback && BeforeCallback && !BeforeCallback(next))
                return status;
            url = next;
            continue;
        }
        if (status != 200)
            return status;
        const QString page = QString::fromUtf8(FLastBody);
        // The lazy match ends at the first closing tag, so two forms on a page stay apart, and the
        // dot option lets a form span lines.
        static const QRegularExpression formRe(QStringLiteral("<form([^>]*)>(.*?)</form>"),
                                               QRegularExpression::CaseInsensitiveOption |
                                                   QRegularExpression::DotMatchesEverythingOption);
        QRegularExpressionMatchIterator forms = formRe.globalMatch(page);
        bool submitted = false;
        while (forms.hasNext() && !submitted) {
            const auto form = forms.next();
            // A form without a method attribute yields an empty string here and is passed over
            // like a GET form.
            if (Attribute(form.captured(1), QStringLiteral("method")).toLower() != QLatin1StringView("post"))
                continue;
            QUrlQuery fields;
            static const QRegularExpression inputRe(QStringLiteral("<input([^>]*)>"), QRegularExpression::CaseInsensitiveOption);
            QRegularExpressionMatchIterator inputs = inputRe.globalMatch(form.captured(2));
            while (inputs.hasNext()) {
                const QString tag = inputs.next().captured(1);
                const QString name = Attribute(tag, QStringLiteral("name"));
                // Inputs without a name are not part of a submission.
                if (name.isEmpty())
                    continue;
                QString value = Attribute(tag, QStringLiteral("value"));
                if (name == QLatin1StringView("login"))
                    value = FLogin;
                else if (name == QLatin1StringView("password"))
                    value = FPassword;
                // QUrlQuery leaves a "+" as it is, and a form decoder would read it as a space.
                // Encoding first sends "a+b" as "a%2Bb".
                fields.addQueryItem(QString::fromLatin1(QUrl::toPercentEncoding(name)),
                                    QString::fromLatin1(QUrl::toPercentEncoding(value)));
            }
            // The action is resolved against the page's URL, so an empty or absent one posts back
            // to the page itself.
            url = url.resolved(QUrl(Attribute(form.captured(1), QStringLiteral("action"))));
            post = fields.query(QUrl::FullyEncoded).toLatin1();
            isPost = true;
            submitted = true;
        }
        if (!submitted)
            return status;
    }
    return status;
}

// Without Nam a temporary manager serves the call, so no cookies are shared with other requests;
// pass one to keep a session. The reply is deleted before that manager goes out of scope, as the
// manager owns its replies.
int ScriptedBrowser::Get(const QUrl& Url, QByteArray* Body, QNetworkAccessManager* Nam)
{
    QNetworkAccessManager own;
    QNetworkReply* reply = Wait((Nam ? Nam : &own)->get(Request(Url)));
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (Body)
        *Body = reply->readAll();
    delete reply;
    return status;
}

// Form is sent as it stands, so the caller must have percent-encoded its names and values.
int ScriptedBrowser::Post(const QUrl& Url, const QByteArray& Form, QByteArray* Body, QNetworkAccessManager* Nam)
{
    QNetworkAccessManager own;
    QNetworkRequest request = Request(Url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/x-www-form-urlencoded"));
    QNetworkReply* reply = Wait((Nam ? Nam : &own)->post(request, Form));
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (Body)
        *Body = reply->readAll();
    delete reply;
    return status;
}

int RawHttpStatus(quint16 Port, const QByteArray& Raw)
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, Port);
    if (!socket.waitForConnected(10000))
        return 0;
    socket.write(Raw);
    QByteArray answer;
    while (!answer.contains("\r\n") && socket.waitForReadyRead(10000))
        answer += socket.readAll();
    const QList<QByteArray> parts = answer.left(answer.indexOf("\r\n")).split(' ');
    return parts.size() >= 2 ? parts[1].toInt() : 0;
}

} // namespace ixotest
