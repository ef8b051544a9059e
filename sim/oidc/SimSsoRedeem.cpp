/*
 * Redeems a single sign-on code at an identity provider, using blocking HTTP requests. RedeemCode
 * first fetches the provider's discovery document, posts the code and verifier to the token
 * endpoint named there, and then reads the user from the returned id token. The verifier sent must
 * be the one whose challenge went into the sign-in, so NewCodeVerifier and CodeChallenge come
 * earlier in the flow. Nothing is kept between calls, and failures come back as text in the
 * result.
 */
#include "sim/oidc/SimSsoRedeem.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSslSocket>
#include <QUrl>
#include <QUrlQuery>

#include <openssl/rand.h>

#include <memory>

namespace simoidc {

namespace {

// The unpadded URL-safe form that PKCE and JWT use, shared by the verifier, the challenge and the
// decoding of the token's claims.
const auto Base64Url = QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals;

// Failure is filled only when no HTTP answer came. With an error status it stays empty, so callers
// have to look at Status as well.
struct THttpAnswer {
    int Status = 0; // 0: no answer
    QByteArray Body;
    QString Failure;
};

// One HTTP/1.0 exchange on a blocking socket: the peer answers unchunked and closes, which is all
// a server needs for two small requests to the provider.
THttpAnswer Exchange(const QUrl& Url, const QByteArray& Method, const QByteArray& Body, int TimeoutMs)
{
    THttpAnswer a;
    const bool tls = Url.scheme() == QLatin1String("https");
    if (!tls && Url.scheme() != QLatin1String("http")) {
        a.Failure = QStringLiteral("unsupported address");
        return a;
    }
    // One deadline covers connecting, writing and reading: if connecting takes 5 s of 30, 25 s
    // remain for the rest.
    const QDeadlineTimer deadline(TimeoutMs);
    QSslSocket socket;
    const quint16 port = quint16(Url.port(tls ? 443 : 80));
    if (tls)
        socket.connectToHostEncrypted(Url.host(), port);
    else
        socket.connectToHost(Url.host(), port);
    // For https this waits for the whole TLS handshake, so a certificate that fails verification
    // ends here too.
    if (!(tls ? socket.waitForEncrypted(int(deadline.remainingTime())) : socket.waitForConnected(int(deadline.remainingTime())))) {
        a.Failure = QStringLiteral("provider not reachable: ") + socket.errorString();
        return a;
    }
    QByteArray head = Method + ' ' + Url.path(QUrl::FullyEncoded).toLatin1();
    if (Url.hasQuery())
        head += '?' + Url.query(QUrl::FullyEncoded).toLatin1();
    head += " HTTP/1.0\r\nHost: " + Url.authority(QUrl::FullyEncoded).toLatin1() + "\r\nAccept: application/json\r\n";
    if (!Body.isEmpty())
        head += "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: " + QByteArray::number(Body.size()) +
                "\r\n";
    socket.write(head + "\r\n" + Body);
    QByteArray in;
    // Pending output is flushed before waiting for input. The loop ends when the peer closes or
    // time runs out, and the readAll after it collects bytes that arrived together with the close.
    while (socket.state() == QAbstractSocket::ConnectedState && !deadline.hasExpired()) {
        if (socket.bytesToWrite() > 0)
            socket.waitForBytesWritten(int(deadline.remainingTime()));
        else if (socket.waitForReadyRead(int(deadline.remainingTime())))
            in += socket.readAll();
    }
    in += socket.readAll();
    const qsizetype end = in.indexOf("\r\n\r\n");
    // "HTTP/1.1 200" is 12 characters long, with the status at offset 9; anything shorter has no
    // status to read.
    if (!in.startsWith("HTTP/1.") || end < 0 || in.size() < 12) {
        a.Failure = QStringLiteral("no answer from the provider");
        return a;
    }
    a.Status = in.mid(9, 3).toInt();
    a.Body = in.mid(end + 4);
    return a;
}

QString WithoutTrailingSlash(QString S)
{
    while (S.endsWith(QLatin1Char('/')))
        S.chop(1);
    return S;
}

} // namespace

QString NewCodeVerifier()
{
    unsigned char bytes[32];
    // An empty verifier tells the caller that no random bytes could be had.
    if (RAND_bytes(bytes, sizeof bytes) != 1)
        return QString();
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(bytes), sizeof bytes).toBase64(Base64Url));
}

// Hashes the verifier's characters, not the 32 bytes behind them, because the provider repeats the
// hash on the text it is sent.
QString CodeChallenge(const QString& Verifier)
{
    return QString::fromLatin1(
        QCryptographicHash::hash(Verifier.toLatin1(), QCryptographicHash::Sha256).toBase64(Base64Url));
}

TSsoRedemption RedeemCode(const TSsoProvider& Provider, const QString& Code, const QString& RedirectUri, int TimeoutMs)
{
    TSsoRedemption r;
    const QString issuer = WithoutTrailingSlash(Provider.Authority);
    const THttpAnswer discovery =
        Exchange(QUrl(issuer + QStringLiteral("/.well-known/openid-configuration")), "GET", QByteArray(), TimeoutMs);
    const QJsonObject config = QJsonDocument::fromJson(discovery.Body).object();
    const QUrl tokenEndpoint(config.value(QStringLiteral("token_endpoint")).toString());
    // A body that is not JSON gives an empty object and so an invalid address. A relative address
    // is refused because Exchange needs a scheme and a host.
    if (discovery.Status != 200 || !tokenEndpoint.isValid() || tokenEndpoint.isRelative()) {
        r.Error = discovery.Failure.isEmpty() ? QStringLiteral("no token endpoint") : discovery.Failure;
        return r;
    }

    QUrlQuery form;
    // QUrlQuery leaves a plus sign as it is, and form decoding would read it as a space. Encoding
    // the value first turns "a+b" into "a%2Bb".
    const auto add = [&form](const QString& Name, const QString& Value) {
        form.addQueryItem(Name, QString::fromLatin1(QUrl::toPercentEncoding(Value)));
    };
    add(QStringLiteral("grant_type"), QStringLiteral("authorization_code"));
    add(QStringLiteral("code"), Code);
    add(QStringLiteral("redirect_uri"), RedirectUri);
    add(QStringLiteral("client_id"), Provider.ClientId);
    add(QStringLiteral("code_verifier"), Provider.Verifier);
    const THttpAnswer token = Exchange(tokenEndpoint, "POST", form.query(QUrl::FullyEncoded).toLatin1(), TimeoutMs);
    const QJsonObject answer = QJsonDocument::fromJson(token.Body).object();
    if (token.Status != 200) {
        // The provider's own error word comes first, then the transport failure, and last the bare
        // status, such as "HTTP 500".
        r.Error = answer.value(QStringLiteral("error")).toString();
        if (r.Error.isEmpty())
            r.Error = token.Failure.isEmpty() ? QStringLiteral("HTTP %1").arg(token.Status) : token.Failure;
        return r;
    }

    // The token came straight from the provider's endpoint, so its claims are read as they are.
    const QList<QByteArray> parts = answer.value(QStringLiteral("id_token")).toString().toLatin1().split('.');
    // The claims are the middle of three dot-separated parts. Any other count gives empty claims,
    // without issuer, audience or subject.
    const QJsonObject claims =
        parts.size() == 3 ? QJsonDocument::fromJson(QByteArray::fromBase64(parts[1], Base64Url)).object() : QJsonObject();
    const QJsonValue aud = claims.value(QStringLiteral("aud"));
    // A JWT audience may be a single string or a list; in a list it is enough that the client is
    // among the entries.
    const bool forUs = aud.isArray() ? aud.toArray().contains(Provider.ClientId) : aud.toString() == Provider.ClientId;
    if (WithoutTrailingSlash(claims.value(QStringLiteral("iss")).toString()) != issuer || !forUs) {
        r.Error = QStringLiteral("id token not issued for this client");
        return r;
    }
    r.Subject = claims.value(QStringLiteral("sub")).toString();
    r.Ok = !r.Subject.isEmpty();
    if (!r.Ok)
        r.Error = QStringLiteral("id token without subject");
    return r;
}

} // namespace simoidc
