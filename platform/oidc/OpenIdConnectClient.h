#pragma once
// The OpenID Connect client of single sign-on: runs the authorisation code flow in the user's
// browser and hands back one-time authorisation codes for the server to redeem.
//
// The client id and scope are settings ("ClientId", "Scope" under Software\Ixo\OpenIdConnect,
// the machine's value before the user's). The PKCE challenge comes from the server, which holds
// the verifier; the client sends it as given and never sees a token.
//
// Login blocks the calling thread until the browser log-in ends or the time-out passes; the
// network work runs on a thread of its own and the caller's events are not dispatched meanwhile,
// so nothing else of the program runs inside a log-in. Every failure is an EOpenIdConnect.
// Codes and states never reach a log or an exception text.

#include "QxCommon/SystemU.h"

#include <QString>
#include <QStringList>

#include <memory>

class EOpenIdConnect : public Exception {
public:
    using Exception::Exception;
    QString ClassName() const override { return QStringLiteral("EOpenIdConnect"); }
};

struct TOpenIdLoginResult {
    QStringList Codes;
    // Where the browser was sent back to ("http://127.0.0.1:<port>/"): the redirect URI that the
    // codes were issued for, needed again to redeem them.
    QString LandingPage;
};

class IIxoOpenIdConnectClient {
public:
    virtual ~IIxoOpenIdConnectClient() = default;
    // Authority: the provider's issuer (https; http only on a loopback host). Company: only
    // logged (the authority and the client id name the provider). Challenge: the S256 PKCE
    // challenge, 43-128 base64url characters. TimeoutMs covers the whole call. The redirect
    // listener takes the first free port of Port..Port+PortSpan-1 (a span below 1 counts as 1).
    // Count codes are asked for: the first request interactively, the others silently.
    virtual TOpenIdLoginResult Login(const QString& Authority, const QString& Company, const QString& Challenge,
                                     int TimeoutMs, int Port, int PortSpan, int Count) = 0;
};

inline constexpr auto OpenIdSettingsKey = "Software\\Ixo\\OpenIdConnect";

// Makes a client from the settings; raises EOpenIdConnect when no client id is set.
std::unique_ptr<IIxoOpenIdConnectClient> CreateOpenIdConnectClient();
