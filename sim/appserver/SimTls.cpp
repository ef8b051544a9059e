/*
 * Makes a key pair and a certificate signed with that same key, and returns both as PEM text held
 * in memory. GenerateSelfSignedIdentity fills in the certificate step by step, signs it last and
 * then writes both objects through memory BIOs. The OpenSSL objects sit in owning pointers, so
 * they are freed also when Check throws half-way.
 */
#include "sim/appserver/SimTls.h"

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <memory>
#include <stdexcept>

namespace simappserver {

namespace {

// The free function is a template argument, so the deleter has no state and must match void(T*).
// BIO_free_all fits; BIO_free returns an int and would not compile here.
template <class T, void (*F)(T*)>
struct TDeleter {
    void operator()(T* p) const { F(p); }
};

using TKey = std::unique_ptr<EVP_PKEY, TDeleter<EVP_PKEY, EVP_PKEY_free>>;
using TCert = std::unique_ptr<X509, TDeleter<X509, X509_free>>;
using TBio = std::unique_ptr<BIO, TDeleter<BIO, BIO_free_all>>;
using TExt = std::unique_ptr<X509_EXTENSION, TDeleter<X509_EXTENSION, X509_EXTENSION_free>>;

void Check(bool Ok, const char* What)
{
    if (!Ok)
        throw std::runtime_error(std::string("Certificate generation failed: ") + What);
}

// The pointer leads into the BIO's own buffer; QByteArray copies the bytes, so the result outlives
// the BIO.
QByteArray BioBytes(BIO* Bio)
{
    char* data = nullptr;
    const long len = BIO_get_mem_data(Bio, &data);
    return QByteArray(data, int(len));
}

// Cert is passed as both issuer and subject because it signs itself. X509_add_ext stores a copy,
// so ext still frees its own.
void AddExtension(X509* Cert, int Nid, const char* Value)
{
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, Cert, Cert, nullptr, nullptr, 0);
    TExt ext(X509V3_EXT_conf_nid(nullptr, &ctx, Nid, Value));
    Check(ext != nullptr, "extension");
    Check(X509_add_ext(Cert, ext.get(), -1) == 1, "add extension");
}

} // namespace

TSimIdentity GenerateSelfSignedIdentity()
{
    TKey key(EVP_EC_gen("P-256"));
    Check(key != nullptr, "key");
    TCert cert(X509_new());
    Check(cert != nullptr, "certificate");
    // The field counts from zero: 2 means X.509 v3, the version that allows extensions.
    Check(X509_set_version(cert.get(), 2) == 1, "version");
    ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), 1);
    // Starting an hour back tolerates a client clock that runs slightly behind; the whole span is
    // 25 hours.
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), 24 * 3600);
    X509_NAME* name = X509_get_subject_name(cert.get());
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>("localhost"), -1, -1, 0);
    X509_NAME_add_entry_by_txt(name, "O", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>("Ixo simulated application server"),
                               -1, -1, 0);
    // The name is copied, so the subject has to be complete before this call.
    Check(X509_set_issuer_name(cert.get(), name) == 1, "issuer");
    Check(X509_set_pubkey(cert.get(), key.get()) == 1, "public key");
    AddExtension(cert.get(), NID_subject_alt_name, "DNS:localhost,IP:127.0.0.1");
    // CA:TRUE and keyCertSign let a client that takes this certificate as its CA accept it as the
    // issuer of itself.
    AddExtension(cert.get(), NID_basic_constraints, "critical,CA:TRUE");
    AddExtension(cert.get(), NID_key_usage, "critical,digitalSignature,keyCertSign");
    // The signature covers all fields set above, so a later change would invalidate it. On success
    // the call returns the signature's length, not 1.
    Check(X509_sign(cert.get(), key.get(), EVP_sha256()) > 0, "signature");

    TSimIdentity id;
    TBio certBio(BIO_new(BIO_s_mem()));
    Check(PEM_write_bio_X509(certBio.get(), cert.get()) == 1, "certificate PEM");
    id.CertificatePem = BioBytes(certBio.get());
    TBio keyBio(BIO_new(BIO_s_mem()));
    Check(PEM_write_bio_PrivateKey(keyBio.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr)
              == 1,
          "key PEM");
    id.PrivateKeyPem = BioBytes(keyBio.get());
    return id;
}

} // namespace simappserver
