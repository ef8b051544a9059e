/*
 * Checks and parses what arrives from outside during a log-in, without keeping state or touching
 * the network: the discovery document, the redirect's request line and endpoint addresses. Input
 * that does not fit is refused through the return value, as false, a message or nothing.
 * ReadProviderConfiguration builds on the endpoint and slash helpers, while
 * AuthorizationRequestUrl works in the other direction and makes the address the browser is sent
 * to.
 */
#include "platform/oidc/OidcResponses.h"

#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>

namespace {

// The name is compared first because QHostAddress reads only address literals and is null for
// "localhost".
bool IsLoopbackHost(const QString& Host)
{
    if (Host.compare(QLatin1StringView("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress address(Host);
    return !address.isNull() && address.isLoopback();
}

} // namespace

bool IsAcceptableEndpoint(const QUrl& Url)
{
    if (!Url.isValid() || Url.isRelative() || Url.host().isEmpty())
        return false;
    const QString scheme = Url.scheme().toLower();
    return scheme == QLatin1StringView("https") || (scheme == QLatin1StringView("http") && IsLoopbackHost(Url.host()));
}

QString WithoutTrailingSlash(QString Text)
{
    while (Text.endsWith(QLatin1Char('/')))
        Text.chop(1);
    return Text;
}

// Config is filled while the checks go on, so it is to be used only after an empty return; a
// refusal can leave the issuer already set.
QString ReadProviderConfiguration(const QByteArray& Body, const QString& Authority, TProviderConfiguration& Config)
{
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(Body, &parseError);
    if (parseError.error != QJsonParseError::NoError || !doc.isObject())
        return QStringLiteral("The identity provider's configuration is not a JSON object");
    const QJsonObject config = doc.object();
    Config.Issuer = config.value(QStringLiteral("issuer")).toString();
    if (Config.Issuer.isEmpty() || WithoutTrailingSlash(Config.Issuer) != WithoutTrailingSlash(Authority))
        return QStringLiteral("The identity provider names another issuer than the authority %1").arg(Authority);
    // Strict parsing turns a malformed address into an invalid URL, as a missing one is, and the
    // next check refuses both.
    Config.AuthorizationEndpoint =
        QUrl(config.value(QStringLiteral("authorization_endpoint")).toString(), QUrl::StrictMode);
    if (!IsAcceptableEndpoint(Config.AuthorizationEndpoint))
        return QStringLiteral("The identity provider's authorization endpoint is not an https address");
    const QJsonValue methods = config.value(QStringLiteral("code_challenge_methods_supported"));
    // A provider that does not state its methods is let through; one that lists them without S256,
    // or gives something other than an array, is refused.
    if (!methods.isUndefined() && !methods.toArray().contains(QJsonValue(QStringLiteral("S256"))))
        return QStringLiteral("The identity provider does not support the S256 code challenge");
    return QString();
}

std::optional<QHash<QString, QString>> ReadRedirectRequest(const QByteArray& RequestLine)
{
    const QList<QByteArray> parts = RequestLine.split(' ');
    if (parts.size() != 3 || parts[0] != "GET" || !parts[2].startsWith("HTTP/1."))
        return std::nullopt;
    const QByteArray target = parts[1];
    const qsizetype mark = target.indexOf('?');
    if (mark < 0 || target.left(mark) != "/")
        return std::nullopt;
    QHash<QString, QString> params;
    for (const QByteArray& pair : target.mid(mark + 1).split('&')) {
        if (pair.isEmpty())
            continue;
        const qsizetype eq = pair.indexOf('=');
        QByteArray name = eq < 0 ? pair : pair.left(eq);
        QByteArray value = eq < 0 ? QByteArray() : pair.mid(eq + 1);
        // Done before percent-decoding, so that "%2B" still ends as a plus: "a+b%2Bc" becomes "a
        // b+c".
        name.replace('+', ' ');
        value.replace('+', ' ');
        // Names are compared decoded, so "st%61te" counts as a repeat of "state".
        const QString key = QUrl::fromPercentEncoding(name);
        // A repeated parameter could mean one thing here and another at the provider.
        if (params.contains(key))
            return std::nullopt;
        params.insert(key, QUrl::fromPercentEncoding(value));
    }
    return params;
}

QUrl AuthorizationRequestUrl(const QUrl& Endpoint, const QString& Query)
{
    QUrl url = Endpoint;
    const QString existing = url.query(QUrl::FullyEncoded);
    url.setQuery(existing.isEmpty() ? Query : existing + QLatin1Char('&') + Query);
    return url;
}
