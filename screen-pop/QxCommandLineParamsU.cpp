/*
 * Takes the pop payload out of the command line and posts it to the local listener as a form.
 * ForwardPopToRunningInstance joins the steps and returns silently when the payload, the settings
 * or the port is unusable.
 */
#include "screen-pop/QxCommandLineParamsU.h"

#include "platform/automation/Automation.h"
#include "screen-pop/PopStringU.h"
#include "screen-pop/QxRegistryU.h"

#include <QUrl>

#include <httplib.h>

QString GetPopPayload(const QStringList& Params, const TLogErrorFunc& LogError)
{
    QStringList params;
    // Automation switches go first, so they don't count against the single parameter allowed
    // below.
    for (const QString& p : Params)
        if (automation::ServerSwitchOf(p) == automation::TServerSwitch::None)
            params << p;
    if (params.isEmpty())
        return QString();
    if (params.size() > 1) {
        if (LogError)
            LogError(QStringLiteral("Ixo Vistrel was called with invalid parameters"), 18013);
        return QString();
    }
    const QString param = params.first();
    const QString prefix = QString::fromLatin1(PopUrlPrefix);
    // The prefix may stand anywhere; what precedes it is dropped and the rest returned undecoded.
    const qsizetype p = param.indexOf(prefix);
    if (p < 0) {
        if (LogError)
            LogError(QStringLiteral("Ixo Vistrel was called with invalid parameters: ") + PopLogText(param), 18012);
        return QString();
    }
    return param.mid(p + prefix.size());
}

QByteArray PopFormBody(const QString& Payload)
{
    // Encoding keeps the payload one field: "a=1;b+c" becomes "popString=a%3D1%3Bb%2Bc". A bare
    // "+" would be read as a blank.
    return QByteArrayLiteral("popString=") + QUrl::toPercentEncoding(Payload);
}

void ForwardPopToRunningInstance(const QStringList& Params)
{
    const QString payload = GetPopPayload(Params);
    if (payload.isEmpty())
        return;
    int port = 0;
    try {
        vistrel::TQxRegistry settings;
        port = settings.VistrelPort();
    } catch (const std::exception&) {
        return;
    }
    if (port <= 0 || port > 65535)
        return;
    httplib::Client client("localhost", port);
    client.set_connection_timeout(2, 0);
    client.set_read_timeout(10, 0);
    const QByteArray body = PopFormBody(payload);
    // The result is not looked at, so the caller learns nothing of a failed post.
    client.Post("/", body.constData(), static_cast<size_t>(body.size()), "application/x-www-form-urlencoded");
}
