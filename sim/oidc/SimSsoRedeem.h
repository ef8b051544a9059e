#pragma once
// What a simulated server does with a single sign-on code: it keeps a PKCE verifier of its own
// (the agent only ever sees its challenge) and redeems each code the agent hands it at the
// identity provider's token endpoint, with the landing page the code was issued for as redirect
// URI. The subject of the id token that comes back is the agent's user name.
//
// Codes, the verifier and the tokens are never part of a result text.

#include <QString>

namespace simoidc {

struct TSsoProvider {
    QString Authority;                              // the provider's issuer
    QString ClientId = QStringLiteral("ixo-agent"); // the client the codes were issued to
    QString Verifier;                               // the PKCE verifier behind the challenge
};

// A fresh verifier: 32 random bytes as base64url (43 characters).
QString NewCodeVerifier();
// The S256 challenge of a verifier.
QString CodeChallenge(const QString& Verifier);

struct TSsoRedemption {
    bool Ok = false;
    QString Subject; // the id token's "sub"
    QString Error;   // the provider's error word, or what went wrong on the way
};

// Discovery, then the token request (blocking, any thread; at most TimeoutMs for each of the two
// exchanges). The id token's issuer must be the authority and its audience the client.
TSsoRedemption RedeemCode(const TSsoProvider& Provider, const QString& Code, const QString& RedirectUri,
                          int TimeoutMs = 30000);

} // namespace simoidc
