#pragma once
// The stream encryption of the server connections, kept whole in this one unit because the server
// reads exactly these bytes: session keys, the triple-DES stream cipher and the textbook RSA that
// wraps the session key.
//
// This is a legacy scheme. The block cipher is keyed from the key's byte count taken as a bit
// count (an 8-byte session key keys the cipher with its first byte only), the start value is
// fixed per key, and the RSA has no padding. It is kept because the contact-centre server speaks
// it; the port logs that the link cipher is a legacy one when it starts.
//
// Frame on an encrypted connection: 4-byte big-endian length N, then N bytes of ciphertext (the
// cipher adds no padding). Every Encrypt/Decrypt call starts again from the start value, so equal
// messages give equal frames.

#include "QxCommon/SystemU.h"

#include <QByteArray>
#include <QString>

#include <memory>

// A new 8-byte session key from the system's cryptographic random source. Nothing of it is kept
// here; whoever holds a key wipes it with WipeKey once it is no longer needed.
void GenerateSessionKey(QByteArray& Key);

// Overwrites the key's bytes with zeros and empties it. A buffer shared with another copy is
// left to that copy's holder.
void WipeKey(QByteArray& Key);

// The text the port logs once when it starts.
QString LinkCipherNotice();

class TDesEncryptDecrypt : public TObject {
public:
    // Key: L bytes, L a positive multiple of 4 and at most 192; anything else raises EQxException
    // "Invalid key size".
    explicit TDesEncryptDecrypt(const QByteArray& Key);
    ~TDesEncryptDecrypt() override;
    TDesEncryptDecrypt(const TDesEncryptDecrypt&) = delete;
    TDesEncryptDecrypt& operator=(const TDesEncryptDecrypt&) = delete;

    QString ClassName() const override { return QStringLiteral("TDesEncryptDecrypt"); }

    const QByteArray& Key() const { return FKey; }

    // The whole byte string in one go; the result has the same length.
    QByteArray Encrypt(const QByteArray& Data);
    QByteArray Decrypt(const QByteArray& Data);
    // The same from buffer A into buffer B (which may be A).
    void EncryptPtr(const void* A, void* B, qsizetype Count);
    void DecryptPtr(const void* A, void* B, qsizetype Count);

    // The 4-byte length and the ciphertext of one message, as it goes on the wire.
    QByteArray EncryptFrame(const QByteArray& Plain);

private:
    struct TImpl;
    QByteArray FKey;
    std::unique_ptr<TImpl> FImpl; // the two cipher objects (encryptor, decryptor) and the start value
};

// Textbook RSA over decimal key texts "{n,e}" (public) and "{n,d}" (secret).
class TRSACrypto : public TObject {
public:
    // A key text that does not hold two decimal numbers in that shape, or whose numbers are
    // beyond MaxKeyBits, raises EQxException.
    explicit TRSACrypto(const QString& PublicKey);
    TRSACrypto(const QString& PublicKey, const QString& SecretKey);
    ~TRSACrypto() override;
    TRSACrypto(const TRSACrypto&) = delete;
    TRSACrypto& operator=(const TRSACrypto&) = delete;

    QString ClassName() const override { return QStringLiteral("TRSACrypto"); }

    // Larger keys are refused: one encryption with a huge modulus and exponent would take
    // seconds of CPU, and no server key is anywhere near this.
    static constexpr int MaxKeyBits = 8192;

    // m^e mod n of the big-endian number the input forms, in decimal; "0" for an empty input. In
    // the text form each character is one byte (a character above U+00FF raises EQxException).
    QString Encrypt(const QString& Message) const;
    QByteArray Encrypt(const QByteArray& Data) const;
    // c^d mod n of a decimal text, as the fewest big-endian bytes; empty for "0". Needs the
    // secret key (EQxException without one, or for a text that is not a decimal number).
    QString Decrypt(const QString& CipheredMessage) const;
    QByteArray Decrypt(const QByteArray& CipheredMessage) const;

    // A new key pair of the given modulus size for a test peer: {n,e} and {n,d}.
    static void GenerateKeyPair(int Bits, QString& PublicKey, QString& SecretKey);

private:
    struct TImpl;
    std::unique_ptr<TImpl> FImpl; // n, e, d
};
