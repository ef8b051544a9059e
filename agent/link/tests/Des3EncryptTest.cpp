// The link cipher against a block-by-block reference built on OpenSSL's own triple-DES block, the
// published DES answer for the all-zero key, the frame layout, key sizes and the RSA key wrap.
#include "agent/link/Des3EncryptU.h"

#include "QxCommon/QxExceptionU.h"

#include <gtest/gtest.h>

// The reference uses the one-block triple-DES routine that OpenSSL still ships for old code.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#include <openssl/des.h>
#include <openssl/rand.h>

#include <QRandomGenerator>

namespace {

// The stream cipher written out as the server implements it: keys from the byte count taken as
// bits, start value E(0), CBC over whole blocks, the tail XORed with E(last ciphertext block).
struct TReference {
    DES_key_schedule K1, K2, K3;
    DES_cblock Iv;

    explicit TReference(const QByteArray& Key)
    {
        unsigned char k[24] = {};
        memcpy(k, Key.constData(), static_cast<size_t>(Key.size() / 8));
        if (Key.size() <= 128)
            memcpy(k + 16, k, 8);
        DES_set_key_unchecked(reinterpret_cast<const_DES_cblock*>(k), &K1);
        DES_set_key_unchecked(reinterpret_cast<const_DES_cblock*>(k + 8), &K2);
        DES_set_key_unchecked(reinterpret_cast<const_DES_cblock*>(k + 16), &K3);
        DES_cblock zero = {};
        Block(zero, Iv, DES_ENCRYPT);
    }
    void Block(const DES_cblock& In, DES_cblock& Out, int Enc)
    {
        DES_ecb3_encrypt(const_cast<DES_cblock*>(&In), &Out, &K1, &K2, &K3, Enc);
    }
    QByteArray Run(const QByteArray& Data, bool Encrypt)
    {
        QByteArray out(Data.size(), '\0');
        DES_cblock cv;
        memcpy(cv, Iv, 8);
        qsizetype i = 0;
        for (; i + 8 <= Data.size(); i += 8) {
            DES_cblock in, res;
            memcpy(in, Data.constData() + i, 8);
            if (Encrypt) {
                for (int j = 0; j < 8; ++j)
                    in[j] ^= cv[j];
                Block(in, res, DES_ENCRYPT);
                memcpy(cv, res, 8);
            } else {
                Block(in, res, DES_DECRYPT);
                for (int j = 0; j < 8; ++j)
                    res[j] ^= cv[j];
                memcpy(cv, in, 8);
            }
            memcpy(out.data() + i, res, 8);
        }
        if (i < Data.size()) {
            DES_cblock stream;
            Block(cv, stream, DES_ENCRYPT);
            for (qsizetype j = 0; i + j < Data.size(); ++j)
                out[i + j] = char(Data[i + j] ^ stream[j]);
        }
        return out;
    }
};
#pragma GCC diagnostic pop

QByteArray RandomBytes(qsizetype N)
{
    QByteArray b(N, '\0');
    for (auto& c : b)
        c = char(QRandomGenerator::global()->bounded(256));
    return b;
}

} // namespace

TEST(Des3Encrypt, MatchesTheBlockByBlockReferenceForKeySizesAndLengths)
{
    // 8: the session key (first byte only); 16: two bytes; 132: 16 bytes with K3 = zero bytes 16-23
    // (above 128 bits); 192: all three keys distinct.
    for (const int keySize : {4, 8, 16, 132, 192}) {
        const QByteArray key = RandomBytes(keySize);
        TDesEncryptDecrypt cipher(key);
        TReference ref(key);
        for (int len = 0; len <= 41; ++len) {
            SCOPED_TRACE(testing::Message() << "key " << keySize << " bytes, message " << len << " bytes");
            const QByteArray plain = RandomBytes(len);
            const QByteArray c = cipher.Encrypt(plain);
            ASSERT_EQ(c.size(), len);
            EXPECT_EQ(c, ref.Run(plain, true));
            EXPECT_EQ(cipher.Decrypt(c), plain);
            EXPECT_EQ(ref.Run(c, false), plain);
        }
    }
}

TEST(Des3Encrypt, KnownAnswerOfTheAllZeroKey)
{
    // A session key whose first byte is 0 keys all three DES keys with zeros. DES under the zero
    // key maps 0 to 8CA64DE9C1B123A7, which is then the start value; so a block equal to the start
    // value enciphers to E(0) again.
    const QByteArray e0 = QByteArray::fromHex("8ca64de9c1b123a7");
    TDesEncryptDecrypt cipher(QByteArray::fromHex("00ffffffffffffff"));
    EXPECT_EQ(cipher.Encrypt(e0), e0);
}

TEST(Des3Encrypt, FramesAreLengthPrefixedAndRepeatable)
{
    QByteArray key;
    GenerateSessionKey(key);
    TDesEncryptDecrypt cipher(key);
    const QByteArray msg = "{[a~ok]~b}"; // 10 bytes
    const QByteArray eleven = msg + "x";
    const QByteArray frame = cipher.EncryptFrame(eleven);
    ASSERT_EQ(frame.size(), 15);
    EXPECT_EQ(frame.left(4), QByteArray::fromHex("0000000b"));
    EXPECT_EQ(frame.mid(4), cipher.Encrypt(eleven));
    // Each call starts from the start value: equal messages, equal frames.
    EXPECT_EQ(cipher.EncryptFrame(eleven), frame);

    QByteArray inPlace = eleven;
    cipher.EncryptPtr(inPlace.constData(), inPlace.data(), inPlace.size());
    EXPECT_EQ(inPlace, frame.mid(4));
    cipher.DecryptPtr(inPlace.constData(), inPlace.data(), inPlace.size());
    EXPECT_EQ(inPlace, eleven);
}

TEST(Des3Encrypt, SessionKeysUseOnlyTheirFirstByte)
{
    TDesEncryptDecrypt a(QByteArray::fromHex("4100000000000000"));
    TDesEncryptDecrypt b(QByteArray::fromHex("41ffeeddccbbaa99"));
    TDesEncryptDecrypt c(QByteArray::fromHex("4200000000000000"));
    const QByteArray msg = "{[event~ok~\"F\"]~dropCall=[(contactId=1)]}";
    EXPECT_EQ(a.Encrypt(msg), b.Encrypt(msg));
    EXPECT_NE(a.Encrypt(msg), c.Encrypt(msg));
}

TEST(Des3Encrypt, RefusesKeySizesTheCipherCannotTake)
{
    for (const int size : {0, 3, 7, 10, 196, 200}) {
        SCOPED_TRACE(size);
        try {
            TDesEncryptDecrypt bad(QByteArray(size, 'k'));
            ADD_FAILURE() << "accepted";
        } catch (const EQxException& e) {
            EXPECT_EQ(e.Message(), QStringLiteral("Invalid key size"));
        }
    }
    EXPECT_NO_THROW(TDesEncryptDecrypt{QByteArray(4, 'k')});
    EXPECT_NO_THROW(TDesEncryptDecrypt{QByteArray(192, 'k')});
}

TEST(Des3Encrypt, SessionKeysAreFreshEightByteKeys)
{
    QByteArray k1, k2;
    GenerateSessionKey(k1);
    GenerateSessionKey(k2);
    EXPECT_EQ(k1.size(), 8);
    EXPECT_EQ(k2.size(), 8);
    EXPECT_NE(k1, k2);
}

TEST(RSACrypto, TextbookKnownAnswer)
{
    // n = 61 * 53, e = 17, d = 2753: 65 ("A") enciphers to 2790.
    const TRSACrypto rsa(QStringLiteral("{3233,17}"), QStringLiteral("{3233,2753}"));
    EXPECT_EQ(rsa.Encrypt(QStringLiteral("A")), QStringLiteral("2790"));
    EXPECT_EQ(rsa.Decrypt(QStringLiteral("2790")), QStringLiteral("A"));
    EXPECT_EQ(rsa.Encrypt(QString()), QStringLiteral("0"));
    EXPECT_EQ(rsa.Encrypt(QByteArray()), QByteArray("0"));
    EXPECT_EQ(rsa.Decrypt(QStringLiteral("0")), QString());
    // Leading zero bytes vanish: the input is read as one big-endian number.
    EXPECT_EQ(rsa.Encrypt(QByteArray("\0A", 2)), QByteArray("2790"));
}

TEST(RSACrypto, WrapsASessionKeyForTheHolderOfTheSecretKey)
{
    QString pub, sec;
    TRSACrypto::GenerateKeyPair(512, pub, sec);
    ASSERT_TRUE(pub.startsWith(QLatin1Char('{')) && pub.endsWith(QStringLiteral(",65537}")));
    QByteArray key;
    GenerateSessionKey(key);
    key[0] = 0x17; // no leading zero byte, so the unwrapped number has all eight bytes
    const QByteArray wrapped = TRSACrypto(pub).Encrypt(key);
    for (const char c : wrapped)
        ASSERT_TRUE(c >= '0' && c <= '9');
    EXPECT_EQ(TRSACrypto(pub, sec).Decrypt(wrapped), key);
}

TEST(RSACrypto, RefusesWhatItCannotRead)
{
    EXPECT_THROW(TRSACrypto{QString()}, EQxException);
    EXPECT_THROW(TRSACrypto{QStringLiteral("{12a,3}")}, EQxException);
    EXPECT_THROW(TRSACrypto{QStringLiteral("{3233,17")}, EQxException);
    const TRSACrypto publicOnly(QStringLiteral("{3233,17}"));
    EXPECT_THROW(publicOnly.Decrypt(QStringLiteral("2790")), EQxException);
    EXPECT_THROW(publicOnly.Encrypt(QStringLiteral("\u0100")), EQxException);
    const TRSACrypto both(QStringLiteral("{3233,17}"), QStringLiteral("{3233,2753}"));
    EXPECT_THROW(both.Decrypt(QStringLiteral("27x0")), EQxException);
}

TEST(RSACrypto, RefusesKeysBeyondTheSizeLimit)
{
    // 10^2466 has 8192 bits; a key text of 3,000-digit numbers would cost seconds per Encrypt.
    const QString limit = QLatin1Char('1') + QString(2466, QLatin1Char('0'));
    const QString huge(3000, QLatin1Char('9'));
    EXPECT_NO_THROW(TRSACrypto{QLatin1Char('{') + limit + QStringLiteral(",65537}")});
    for (const QString& key : {QLatin1Char('{') + huge + QLatin1Char(',') + huge + QLatin1Char('}'),
                               QLatin1Char('{') + limit + QLatin1Char('9') + QStringLiteral(",3}"),
                               QStringLiteral("{3233,") + huge + QLatin1Char('}')}) {
        try {
            TRSACrypto rsa(key);
            ADD_FAILURE() << "accepted a key of " << key.size() << " characters";
        } catch (const EQxException& e) {
            EXPECT_EQ(e.Message(), QStringLiteral("Key larger than 8192 bits refused"));
        }
    }
}
