/*
 * Checks the keys made by TMD5 in two ways: against fixed digests written in the tests, and
 * against OpenSSL's own MD5, which serves as an independent reference for inputs with no published
 * answer. The last two tests look at the form of the key and at how strictly a given key is
 * compared.
 */
#include "QxCommon/md5.h"

#include <openssl/evp.h>

#include <QRandomGenerator>

#include <gtest/gtest.h>

namespace {

// Reference key for the same bytes: the 16-byte digest in hex gives 32 characters. The check is an
// EXPECT because a gtest ASSERT returns without a value and would not compile here.
QString OpenSslKey(const QByteArray& data)
{
    unsigned char d[EVP_MAX_MD_SIZE];
    unsigned int n = 0;
    EXPECT_EQ(EVP_Digest(data.constData(), std::size_t(data.size()), d, &n, EVP_md5(), nullptr), 1);
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(d), int(n)).toHex());
}

struct Vector {
    const char* name;
    QByteArray input;
    const char* key;
};

} // namespace

TEST(MD5, MatchesTheRfc1321TestSuite)
{
    const Vector rows[] = {
        {"empty", QByteArray(""), "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"alphabet", "abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"alphanumerics", "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
         "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"digits", "12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(TMD5::CreateKey(r.input), QLatin1String(r.key));
    }
}

TEST(MD5, DigestsTheLatin1BytesOfAText)
{
    // One byte per letter in Latin-1, where UTF-8 would give six; the size check also shows that
    // the literal was compiled as three characters.
    const QByteArray latin1 = QStringLiteral(u"åäö").toLatin1();
    ASSERT_EQ(latin1.size(), 3);
    EXPECT_EQ(TMD5::CreateKey(latin1), QLatin1String("bc2d3829bdb7824cfec251d190189d65"));
}

// Every length around the padding boundaries (55/56 bytes leave room for the length or not,
// 64 fills a block) and a few multi-block sizes, on random bytes including 0x80 and 0x00.
TEST(MD5, AgreesWithOpenSslOnEveryTailLength)
{
    // The fixed seed gives the same bytes on each run, so a failing length can be reproduced.
    QRandomGenerator rng(20240611);
    for (int len : {0, 1, 54, 55, 56, 57, 63, 64, 65, 119, 120, 127, 128, 129, 1000, 65536, 65537}) {
        SCOPED_TRACE(len);
        QByteArray data(len, Qt::Uninitialized);
        for (char& c : data)
            c = char(rng.bounded(256));
        EXPECT_EQ(TMD5::CreateKey(data), OpenSslKey(data));
    }
    for (int len = 0; len <= 200; ++len) {
        // The fill byte cycles through 0x80, 0x81 and 0x82: length 56 gets 0x82, length 57 gets
        // 0x80.
        const QByteArray data(len, char(0x80 + len % 3));
        ASSERT_EQ(TMD5::CreateKey(data), OpenSslKey(data)) << "length " << len;
    }
}

TEST(MD5, KeyIsThirtyTwoLowercaseHexDigits)
{
    const QString key = TMD5::CreateKey("password20240611120000");
    ASSERT_EQ(key.size(), 32);
    for (QChar c : key)
        EXPECT_TRUE((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f')) << int(c.unicode());
}

TEST(MD5, CompareIsExactAndCaseSensitive)
{
    const QByteArray s = "secret1234";
    const QString key = TMD5::CreateKey(s);
    EXPECT_TRUE(TMD5::CreateAndCompareKey(s, key));
    EXPECT_FALSE(TMD5::CreateAndCompareKey(s, key.toUpper()));
    // A correct but shortened key must not pass as a prefix match.
    EXPECT_FALSE(TMD5::CreateAndCompareKey(s, key.left(31)));
    EXPECT_FALSE(TMD5::CreateAndCompareKey("secret1235", key));
}
