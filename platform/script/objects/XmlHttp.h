#pragma once
// "MSXML2.XMLHTTP" (and its other names) and "WinHttp.WinHttpRequest.5.1" over
// QNetworkAccessManager on a network thread of its own. send blocks the script (not by an event
// loop) until the answer, the request's time-out (30 s) or the run's deadline; an asynchronous
// open behaves alike, without callbacks. Certificates are always checked, a redirect from https
// to http is not followed, answers are read up to 16 MiB; an HTTP status is no error.

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QVariant>

namespace script {

class TScriptControl;

class TXmlHttp : public QObject {
    Q_OBJECT
    Q_CLASSINFO("TypeName", "IXMLHTTPRequest")
    Q_PROPERTY(int status READ status)
    Q_PROPERTY(QString statusText READ statusText)
    Q_PROPERTY(QString responseText READ responseText)
    Q_PROPERTY(int readyState READ readyState)
public:
    static constexpr qint64 MaxAnswer = 16 * 1024 * 1024;

    TXmlHttp(TScriptControl& Control, bool WinHttp) : FControl(Control), FWinHttp(WinHttp) {}

    Q_INVOKABLE void open(const QString& Method, const QString& Url, bool Async = false);
    Q_INVOKABLE void open(const QString& Method, const QString& Url, bool Async, const QString& User,
                          const QString& Password);
    Q_INVOKABLE void setRequestHeader(const QString& Name, const QString& Value);
    Q_INVOKABLE void send(const QVariant& Body = QVariant());
    Q_INVOKABLE QString getResponseHeader(const QString& Name) const;
    Q_INVOKABLE QString getAllResponseHeaders() const;
    Q_INVOKABLE void abort();
    // WinHttp: milliseconds for resolving, connecting, sending, receiving (the longest counts).
    Q_INVOKABLE void SetTimeouts(int Resolve, int Connect, int Send, int Receive);
    Q_INVOKABLE bool WaitForResponse(int Seconds = -1) const { Q_UNUSED(Seconds); return FReadyState == 4; }

    int status() const { return FStatus; }
    QString statusText() const { return FStatusText; }
    QString responseText() const;
    int readyState() const { return FReadyState; }

private:
    TScriptControl& FControl;
    bool FWinHttp = false;
    QString FMethod;
    QString FUrl;
    QString FUser;
    QString FPassword;
    QList<QPair<QByteArray, QByteArray>> FHeaders;
    int FTimeOutMs = 30000;
    int FReadyState = 0;
    int FStatus = 0;
    QString FStatusText;
    QByteArray FBody;
    QList<QPair<QByteArray, QByteArray>> FAnswerHeaders;
};

} // namespace script
