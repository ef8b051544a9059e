/*
 * Provides the link's two ciphers: a triple DES cipher that keeps data at its original length, and
 * RSA on decimal numbers for short messages such as a key. The DES class derives its start value
 * and three OpenSSL contexts from the key once, in its constructor, and each call then starts
 * afresh from that state. The RSA class reads its numbers from texts of the form
 * {modulus,exponent}, the same form GenerateKeyPair writes. Failed checks end in an EQxException,
 * and key material is wiped after use in several places.
 */
#include "agent/link/Des3EncryptU.h"

#include "QxCommon/QxExceptionU.h"

#include <openssl/bn.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <array>
#include <cstring>

namespace {

const QString Module = QStringLiteral("Des3EncryptU");

using TBlock = std::array<unsigned char, 8>;

// Freeing the context also clears the key schedule it holds, so the cipher contexts need no wiping
// of their own.
struct TCtxFree {
    void operator()(EVP_CIPHER_CTX* C) const { EVP_CIPHER_CTX_free(C); }
};
using TCtx = std::unique_ptr<EVP_CIPHER_CTX, TCtxFree>;

// Clears the number before freeing it, because this type also holds the secret exponent and the
// primes.
struct TBnFree {
    void operator()(BIGNUM* B) const { BN_clear_free(B); }
};
using TBn = std::unique_ptr<BIGNUM, TBnFree>;

struct TBnCtxFree {
    void operator()(BN_CTX* C) const { BN_CTX_free(C); }
};
using TBnCtx = std::unique_ptr<BN_CTX, TBnCtxFree>;

[[noreturn]] void Fail(const QString& Procedure, const QString& Message)
{
    throw EQxException(Module, Procedure, Message);
}

// Both ciphers are fetched on the first call, whichever is asked for, and kept for the life of the
// process. Any name other than "cbc" selects ECB. A failed fetch stays null, so later requests for
// that cipher throw as well.
const EVP_CIPHER* Cipher(const char* Name)
{
    // Fetched once; the default provider carries three-key triple DES in both modes.
    static EVP_CIPHER* cbc = EVP_CIPHER_fetch(nullptr, "DES-EDE3-CBC", nullptr);
    static EVP_CIPHER* ecb = EVP_CIPHER_fetch(nullptr, "DES-EDE3-ECB", nullptr);
    const EVP_CIPHER* c = std::strcmp(Name, "cbc") == 0 ? cbc : ecb;
    if (!c)
        Fail(QStringLiteral("Cipher"), QStringLiteral("Triple DES is not available"));
    return c;
}

TCtx NewCtx(const EVP_CIPHER* C, const unsigned char* Key, const unsigned char* Iv, int Enc)
{
    TCtx ctx(EVP_CIPHER_CTX_new());
    if (!ctx || EVP_CipherInit_ex2(ctx.get(), C, Key, Iv, Enc, nullptr) != 1)
        Fail(QStringLiteral("Create"), QStringLiteral("Cipher initialisation failed"));
    // Without this, encryption would add a padding block and decryption would hold back the last
    // block. Run depends on getting out exactly as many bytes as it puts in.
    EVP_CIPHER_CTX_set_padding(ctx.get(), 0);
    return ctx;
}

} // namespace

// Replaces Key with 8 random bytes. When the random source fails it throws before touching Key, so
// the caller's old value stays.
void GenerateSessionKey(QByteArray& Key)
{
    TBlock fresh;
    if (RAND_bytes(fresh.data(), static_cast<int>(fresh.size())) != 1)
        Fail(QStringLiteral("GenerateSessionKey"), QStringLiteral("No random bytes available"));
    // The system's random source needs no chaining with earlier keys, so no key is kept here.
    Key = QByteArray(reinterpret_cast<const char*>(fresh.data()), static_cast<qsizetype>(fresh.size()));
    // Clears the stack copy. OPENSSL_cleanse is used because a plain memset on a dying variable
    // may be optimised away.
    OPENSSL_cleanse(fresh.data(), fresh.size());
}

// Key ends up empty in every case. Other QByteArrays that shared its data keep their bytes, so
// each holder has to wipe its own.
void WipeKey(QByteArray& Key)
{
    if (!Key.isEmpty() && !Key.isDetached())
        Key.detach(); // a shared copy is not ours to wipe: wiping ours must not touch it
    if (!Key.isEmpty())
        OPENSSL_cleanse(Key.data(), static_cast<size_t>(Key.size()));
    Key.clear();
}

QString LinkCipherNotice()
{
    return QStringLiteral("Link cipher: legacy triple DES stream with an RSA-wrapped session key, "
                          "kept for the server's protocol; it is not a strong protection");
}

// ---------------------------------------------------------------------------------------------
// TDesEncryptDecrypt

struct TDesEncryptDecrypt::TImpl {
    TCtx Encryptor;  // CBC, encrypting, restarted from Iv on every call
    TCtx Decryptor;  // CBC, decrypting
    TCtx Block;      // single-block encryption for the tail's feedback
    // The zero block encrypted under the key. It is set once by the constructor and then stays
    // fixed as the starting point of every Run.
    TBlock Iv{};

    void EncryptBlock(const unsigned char* In, unsigned char* Out)
    {
        int n = 0;
        EVP_EncryptUpdate(Block.get(), Out, &n, In, 8);
    }

    // Processes Count bytes from A to B without changing the length; A and B may be the same
    // buffer. Whole blocks go through CBC, and the remaining 1 to 7 bytes are XORed with the
    // encryption of the last ciphertext block. Since each call restarts from Iv, data must be
    // decrypted in the same portions in which it was encrypted.
    void Run(bool Encrypt, const unsigned char* A, unsigned char* B, qsizetype Count)
    {
        // Rounds down to a multiple of 8: a Count of 20 gives 16 bytes in whole blocks and a tail
        // of 4. A Count of 5 gives no whole block, so the tail takes its feedback from Iv. A Count
        // of 0 does nothing.
        const qsizetype full = Count & ~qsizetype(7);
        const qsizetype tail = Count - full;
        TBlock cv = Iv;
        if (full > 0) {
            // The last ciphertext block feeds the tail; on decryption it is input and may be
            // overwritten in place, so it is kept first.
            if (!Encrypt && tail > 0)
                std::memcpy(cv.data(), A + full - 8, 8);
            EVP_CIPHER_CTX* ctx = Encrypt ? Encryptor.get() : Decryptor.get();
            // Null cipher and key keep those already loaded; only the start value is reset.
            // Without this the chaining would continue from the previous call.
            EVP_CipherInit_ex2(ctx, nullptr, nullptr, Iv.data(), Encrypt ? 1 : 0, nullptr);
            int n = 0;
            EVP_CipherUpdate(ctx, B, &n, A, static_cast<int>(full));
            // When encrypting, the last ciphertext block exists only after the update, so it is
            // taken from the output.
            if (Encrypt && tail > 0)
                std::memcpy(cv.data(), B + full - 8, 8);
        }
        if (tail > 0) {
            TBlock stream;
            // Encryption is used in both directions, because XOR with the same stream both hides
            // and restores the tail.
            EncryptBlock(cv.data(), stream.data());
            for (qsizetype i = 0; i < tail; ++i)
                B[full + i] = static_cast<unsigned char>(A[full + i] ^ stream[static_cast<size_t>(i)]);
            OPENSSL_cleanse(stream.data(), stream.size());
        }
        OPENSSL_cleanse(cv.data(), cv.size());
    }

    ~TImpl() { OPENSSL_cleanse(Iv.data(), Iv.size()); }
};

TDesEncryptDecrypt::TDesEncryptDecrypt(const QByteArray& Key)
    : FKey(Key.constData(), Key.size()), // a copy of our own, wiped when the cipher goes
      FImpl(std::make_unique<TImpl>())
{
    // The key's byte count is taken as its size in bits: only its first size/8 bytes key the
    // cipher, the rest of the 24 key bytes are zero.
    const qsizetype bits = Key.size();
    // The upper limit also guards the copy below: 192 / 8 = 24 bytes, the size of k. Sizes that
    // are a multiple of 4 but not of 8 pass and round down, so 12 copies one byte.
    if (bits <= 0 || bits % 4 != 0 || bits > 192)
        Fail(QStringLiteral("Create"), QStringLiteral("Invalid key size"));
    std::array<unsigned char, 24> k{};
    std::memcpy(k.data(), Key.constData(), static_cast<size_t>(bits / 8));
    // Up to size 128 at most 16 bytes are filled, so the third 8-byte part repeats the first, the
    // two-key form of triple DES. Size 160 fills 20 bytes and leaves the last four zero.
    if (bits <= 128)
        std::memcpy(k.data() + 16, k.data(), 8);

    // The order matters: the ECB context has to exist before it can produce Iv, and both CBC
    // contexts are created with that Iv.
    FImpl->Block = NewCtx(Cipher("ecb"), k.data(), nullptr, 1);
    const TBlock zero{};
    FImpl->EncryptBlock(zero.data(), FImpl->Iv.data());
    FImpl->Encryptor = NewCtx(Cipher("cbc"), k.data(), FImpl->Iv.data(), 1);
    FImpl->Decryptor = NewCtx(Cipher("cbc"), k.data(), FImpl->Iv.data(), 0);
    OPENSSL_cleanse(k.data(), k.size());
}

TDesEncryptDecrypt::~TDesEncryptDecrypt()
{
    WipeKey(FKey);
}

// B must have room for Count bytes. Use either the same buffer as A or one that does not overlap
// it.
void TDesEncryptDecrypt::EncryptPtr(const void* A, void* B, qsizetype Count)
{
    FImpl->Run(true, static_cast<const unsigned char*>(A), static_cast<unsigned char*>(B), Count);
}

void TDesEncryptDecrypt::DecryptPtr(const void* A, void* B, qsizetype Count)
{
    FImpl->Run(false, static_cast<const unsigned char*>(A), static_cast<unsigned char*>(B), Count);
}

QByteArray TDesEncryptDecrypt::Encrypt(const QByteArray& Data)
{
    // The buffer may start uninitialised because Run writes whole blocks and tail, which together
    // cover its full size.
    QByteArray out(Data.size(), Qt::Uninitialized);
    EncryptPtr(Data.constData(), out.data(), Data.size());
    return out;
}

QByteArray TDesEncryptDecrypt::Decrypt(const QByteArray& Data)
{
    QByteArray out(Data.size(), Qt::Uninitialized);
    DecryptPtr(Data.constData(), out.data(), Data.size());
    return out;
}

// Puts the plain length in front as four bytes, high byte first, and leaves them unencrypted so
// that a receiver can read the size before decrypting. A text of 300 bytes gives 00 00 01 2C and a
// frame of 304 bytes.
QByteArray TDesEncryptDecrypt::EncryptFrame(const QByteArray& Plain)
{
    const quint32 len = static_cast<quint32>(Plain.size());
    QByteArray out(Plain.size() + 4, Qt::Uninitialized);
    out[0] = char(len >> 24);
    out[1] = char(len >> 16);
    out[2] = char(len >> 8);
    out[3] = char(len);
    EncryptPtr(Plain.constData(), out.data() + 4, Plain.size());
    return out;
}

// ---------------------------------------------------------------------------------------------
// TRSACrypto

struct TRSACrypto::TImpl {
    // D stays null when the object was built from a public key alone, and Decrypt tests for that.
    TBn N, E, D;
};

namespace {

// The decimal number between Open and the first Close after it.
TBn ReadKeyNumber(const QString& Text, QChar Open, QChar Close)
{
    // With the text {3233,17}, the pair '{' and ',' yields 3233, and ',' and '}' yields 17. A
    // missing delimiter leaves the digits empty and is refused as invalid text.
    const qsizetype a = Text.indexOf(Open);
    const qsizetype b = a < 0 ? -1 : Text.indexOf(Close, a + 1);
    const QString digits = b < 0 ? QString() : Text.mid(a + 1, b - a - 1).trimmed();
    bool ok = !digits.isEmpty();
    for (const QChar c : digits)
        ok = ok && c >= QLatin1Char('0') && c <= QLatin1Char('9');
    if (!ok)
        Fail(QStringLiteral("TRSACrypto.Create"), QStringLiteral("Invalid key text"));
    // A decimal digit carries log2(10) bits: refuse long texts before reading them at all.
    const qsizetype maxDigits = TRSACrypto::MaxKeyBits * 30103 / 100000 + 2;
    TBn bn;
    // A text that is too long leaves bn null and so reaches the same refusal as a number with too
    // many bits. The digit limit is a rough bound with some slack: for 2048 bits it would be 616 +
    // 2 = 618 digits. The bit count after it is exact.
    if (digits.size() <= maxDigits) {
        BIGNUM* read = nullptr;
        BN_dec2bn(&read, digits.toLatin1().constData());
        bn.reset(read);
    }
    if (!bn || BN_num_bits(bn.get()) > TRSACrypto::MaxKeyBits)
        Fail(QStringLiteral("TRSACrypto.Create"),
             QStringLiteral("Key larger than %1 bits refused").arg(TRSACrypto::MaxKeyBits));
    return bn;
}

// Checks every character first, because BN_dec2bn stops quietly at the first non-digit and would
// accept just the beginning of a text.
TBn ReadDecimal(const QByteArray& Text)
{
    bool ok = !Text.isEmpty();
    for (const char c : Text)
        ok = ok && c >= '0' && c <= '9';
    if (!ok)
        Fail(QStringLiteral("TRSACrypto.Decrypt"), QStringLiteral("Not a decimal number"));
    BIGNUM* bn = nullptr;
    BN_dec2bn(&bn, Text.constData());
    return TBn(bn);
}

// Reads the bytes as one big-endian number, raises it to Exp modulo N and returns the result as
// decimal text. The single byte 65 with exponent 3 and modulus 3233 gives "3053". The number must
// be smaller than N for decryption to give it back.
QByteArray ModExp(const unsigned char* Bytes, int Size, const BIGNUM* Exp, const BIGNUM* N)
{
    TBn m(BN_bin2bn(Bytes, Size, nullptr));
    TBn c(BN_new());
    TBnCtx ctx(BN_CTX_new());
    if (!m || !c || !ctx || BN_mod_exp(c.get(), m.get(), Exp, N, ctx.get()) != 1)
        Fail(QStringLiteral("TRSACrypto"), QStringLiteral("Modular exponentiation failed"));
    char* dec = BN_bn2dec(c.get());
    QByteArray out(dec);
    // BN_bn2dec allocates the text, so it is released with OpenSSL's own function once QByteArray
    // has copied it.
    OPENSSL_free(dec);
    return out;
}

} // namespace

TRSACrypto::TRSACrypto(const QString& PublicKey) : FImpl(std::make_unique<TImpl>())
{
    FImpl->N = ReadKeyNumber(PublicKey, QLatin1Char('{'), QLatin1Char(','));
    FImpl->E = ReadKeyNumber(PublicKey, QLatin1Char(','), QLatin1Char('}'));
}

// The modulus comes from PublicKey. Only the exponent is read from SecretKey, and its first number
// is not compared, so both texts must belong to the same pair.
TRSACrypto::TRSACrypto(const QString& PublicKey, const QString& SecretKey) : TRSACrypto(PublicKey)
{
    FImpl->D = ReadKeyNumber(SecretKey, QLatin1Char(','), QLatin1Char('}'));
}

TRSACrypto::~TRSACrypto() = default;

QByteArray TRSACrypto::Encrypt(const QByteArray& Data) const
{
    return ModExp(reinterpret_cast<const unsigned char*>(Data.constData()), static_cast<int>(Data.size()),
                  FImpl->E.get(), FImpl->N.get());
}

QString TRSACrypto::Encrypt(const QString& Message) const
{
    QByteArray bytes;
    bytes.reserve(Message.size());
    for (const QChar c : Message) {
        // One character has to fit one byte, since the cast below would drop the higher bits.
        // U+00E9 passes as E9, while U+20AC is refused.
        if (c.unicode() > 0xFF)
            Fail(QStringLiteral("TRSACrypto.Encrypt"), QStringLiteral("Character outside one byte"));
        bytes.append(char(c.unicode()));
    }
    return QString::fromLatin1(Encrypt(bytes));
}

QByteArray TRSACrypto::Decrypt(const QByteArray& CipheredMessage) const
{
    if (!FImpl->D)
        Fail(QStringLiteral("TRSACrypto.Decrypt"), QStringLiteral("No secret key"));
    const TBn c = ReadDecimal(CipheredMessage.trimmed());
    TBn m(BN_new());
    TBnCtx ctx(BN_CTX_new());
    if (!m || !ctx || BN_mod_exp(m.get(), c.get(), FImpl->D.get(), FImpl->N.get(), ctx.get()) != 1)
        Fail(QStringLiteral("TRSACrypto.Decrypt"), QStringLiteral("Modular exponentiation failed"));
    // Sized to the number's shortest form, so zero bytes at the front of the original message do
    // not reappear and the number 0 gives an empty array.
    QByteArray out(BN_num_bytes(m.get()), Qt::Uninitialized);
    BN_bn2bin(m.get(), reinterpret_cast<unsigned char*>(out.data()));
    return out;
}

// Each decrypted byte becomes the character of the same code, which reverses the conversion in the
// text form of Encrypt.
QString TRSACrypto::Decrypt(const QString& CipheredMessage) const
{
    return QString::fromLatin1(Decrypt(CipheredMessage.toLatin1()));
}

void TRSACrypto::GenerateKeyPair(int Bits, QString& PublicKey, QString& SecretKey)
{
    TBnCtx ctx(BN_CTX_new());
    TBn p(BN_new()), q(BN_new()), n(BN_new()), phi(BN_new()), d(BN_new()), e(BN_new());
    TBn p1(BN_new()), q1(BN_new());
    BN_set_word(e.get(), 65537);
    for (;;) {
        // The second prime takes the remainder, so an odd size is not cut short: 1025 bits give
        // 512 and 513.
        if (BN_generate_prime_ex(p.get(), Bits / 2, 0, nullptr, nullptr, nullptr) != 1
            || BN_generate_prime_ex(q.get(), Bits - Bits / 2, 0, nullptr, nullptr, nullptr) != 1)
            Fail(QStringLiteral("TRSACrypto.GenerateKeyPair"), QStringLiteral("No prime"));
        BN_mul(n.get(), p.get(), q.get(), ctx.get());
        BN_sub(p1.get(), p.get(), BN_value_one());
        BN_sub(q1.get(), q.get(), BN_value_one());
        BN_mul(phi.get(), p1.get(), q1.get(), ctx.get());
        // Starts over with new primes when both are equal, since phi would then be wrong, or when
        // e has no inverse modulo phi. The call that tests for the inverse also stores it in d,
        // the secret exponent.
        if (BN_cmp(p.get(), q.get()) != 0 && BN_mod_inverse(d.get(), e.get(), phi.get(), ctx.get()))
            break;
    }
    auto dec = [](const BIGNUM* B) {
        char* t = BN_bn2dec(B);
        QString s = QString::fromLatin1(t);
        OPENSSL_free(t);
        return s;
    };
    const QString nText = dec(n.get());
    // Both texts carry the modulus first, so either one matches the layout that ReadKeyNumber
    // expects.
    PublicKey = QLatin1Char('{') + nText + QLatin1Char(',') + dec(e.get()) + QLatin1Char('}');
    SecretKey = QLatin1Char('{') + nText + QLatin1Char(',') + dec(d.get()) + QLatin1Char('}');
}
