#pragma once
// A small web server on 127.0.0.1 (a free port) serving the pages web panels are tested with, and
// recording every request (method, path, query, headers, body) for the tests to read back.
//
// Pages: "/form.html" (a text input and a textarea; Enter submits to "/submitted"),
// "/open.html" (a link opening "/popup.html" with window.open), "/status/<code>" (that status
// with a small body), "/links.html" (file:, mailto: and tel: links), "/portal" (shows "phrase"
// and the POST body), "/survey" (POSTed log-in setting a session cookie, then a page whose pop-up
// "/survey/popup" needs the cookie), "/agent.html", "/page.html" (a plain page), "/private.html"
// (HTTP Basic authentication, realm "Intranet": user "agent1", password "p&w:1"; else 401),
// "/big.html" (about 50 KB).

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>

#include <memory>
#include <mutex>

namespace simweb {

struct TRequest {
    QString Method;
    QString Path;
    QString Query; // as sent, percent-encoded
    QMap<QString, QString> Headers; // names in lower case
    QByteArray Body;
};

class TSimWebServer {
public:
    TSimWebServer();
    ~TSimWebServer();
    // Listens on loopback port Port (0: a free one); false when it cannot.
    bool Start(int Port = 0);
    void Stop();
    int Port() const { return FPort; }
    // "http://127.0.0.1:<port>" + Path.
    QString Url(const QString& Path) const;
    QList<TRequest> Requests() const;
    // The requests to Path so far.
    QList<TRequest> RequestsTo(const QString& Path) const;

private:
    struct TImpl;
    std::unique_ptr<TImpl> FImpl;
    int FPort = 0;
};

} // namespace simweb
