#pragma once
// What the identity provider and the browser send back to the single sign-on client, read into
// values: the provider's discovery document and the browser's request to the loopback redirect.
// Pure functions of the received bytes; the log-in worker calls them for every answer.

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QUrl>

#include <optional>

// An absolute https URL, or http on a loopback host.
bool IsAcceptableEndpoint(const QUrl& Url);
QString WithoutTrailingSlash(QString Text);

struct TProviderConfiguration {
    QString Issuer;
    QUrl AuthorizationEndpoint;
};

// Reads the discovery document the provider of Authority answered with. Empty on success, else
// the user's message why it is refused (an issuer other than the authority, an endpoint that is
// not https, no S256 code challenge, not a JSON object).
QString ReadProviderConfiguration(const QByteArray& Body, const QString& Authority, TProviderConfiguration& Config);

// The query parameters of the browser's request line "GET /?… HTTP/1.x", percent-decoded ("+" is a
// blank). Nothing for any other method, path or version, and for a parameter given twice.
std::optional<QHash<QString, QString>> ReadRedirectRequest(const QByteArray& RequestLine);

// The provider's authorization endpoint with Query appended to the query it already has.
QUrl AuthorizationRequestUrl(const QUrl& Endpoint, const QString& Query);
