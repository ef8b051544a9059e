#pragma once
// A browser as a test drives it: GETs a page, follows redirects itself (so a test can see and
// forge each hop), keeps cookies, and submits the first POST form of a page with the login and
// password filled in. Blocking: each request runs a local event loop on the calling thread.

#include <QByteArray>
#include <QList>
#include <QNetworkAccessManager>
#include <QNetworkCookieJar>
#include <QString>
#include <QUrl>

#include <functional>

namespace ixotest {

class ScriptedBrowser {
public:
    // Login and Password go into the form fields named "login" and "password".
    ScriptedBrowser(QString Login = QStringLiteral("agent"), QString Password = QStringLiteral("secret"));

    // Called before a redirect that carries an authorisation answer ("code" or "error") is
    // followed; returning false stops the visit there (the browser does nothing any more).
    std::function<bool(const QUrl& Url)> BeforeCallback;

    // Follows Url to its last page (at most MaxSteps requests); the last status, 0 when the
    // peer could not be reached.
    int Visit(const QUrl& Url, int MaxSteps = 40);

    // Every URL requested, in order.
    const QList<QUrl>& Requested() const { return FRequested; }
    const QByteArray& LastBody() const { return FLastBody; }
    const QUrl& LastUrl() const { return FLastUrl; }

    // One plain request (no redirect followed): the status and, in Body, the body.
    static int Get(const QUrl& Url, QByteArray* Body = nullptr, QNetworkAccessManager* Nam = nullptr);
    static int Post(const QUrl& Url, const QByteArray& Form, QByteArray* Body = nullptr,
                    QNetworkAccessManager* Nam = nullptr);

private:
    QNetworkAccessManager FNam;
    QString FLogin;
    QString FPassword;
    QList<QUrl> FRequested;
    QByteArray FLastBody;
    QUrl FLastUrl;
};

// Sends Raw to 127.0.0.1:Port and returns the status of the answer (0 when none).
int RawHttpStatus(quint16 Port, const QByteArray& Raw);

} // namespace ixotest
