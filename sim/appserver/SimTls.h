#pragma once
// A throw-away server identity for the simulated server: a fresh P-256 key and a self-signed
// certificate for "localhost" and 127.0.0.1, valid for a day. Clients trust it by taking the
// certificate as their CA.

#include <QByteArray>

namespace simappserver {

struct TSimIdentity {
    QByteArray CertificatePem;
    QByteArray PrivateKeyPem;
};

// Raises std::runtime_error when OpenSSL fails.
TSimIdentity GenerateSelfSignedIdentity();

} // namespace simappserver
