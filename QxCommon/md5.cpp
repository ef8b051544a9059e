/*
 * Computes MD5 digests through QCryptographicHash and turns them into text keys.
 * CreateAndCompareKey uses CreateKey, which uses Digest, so bytes, text and comparison rest on one
 * computation.
 */
#include "QxCommon/md5.h"

#include <QCryptographicHash>

#include <cstring>

// The digest itself is Qt's: one well-tested implementation for every caller.
TMD5::TDigest TMD5::Digest(const void* Data, std::size_t Size)
{
    const QByteArray d = QCryptographicHash::hash(
        QByteArrayView(static_cast<const char*>(Data), qsizetype(Size)), QCryptographicHash::Md5);
    TDigest out;
    std::memcpy(out.data(), d.constData(), out.size());
    return out;
}

QString TMD5::CreateKey(const QByteArray& Str)
{
    static constexpr char HexDigits[] = "0123456789abcdef";
    const TDigest d = Digest(Str.constData(), std::size_t(Str.size()));
    // The loop overwrites all 32 places, two for each of the 16 bytes: 0xa7 gives "a", then "7".
    QString key(32, Qt::Uninitialized);
    QChar* out = key.data();
    for (std::uint8_t byte : d) {
        *out++ = QLatin1Char(HexDigits[byte >> 4]);
        *out++ = QLatin1Char(HexDigits[byte & 0x0f]);
    }
    return key;
}

bool TMD5::CreateAndCompareKey(const QByteArray& Str, const QString& Key)
{
    return CreateKey(Str) == Key;
}
