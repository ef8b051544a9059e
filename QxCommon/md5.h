#pragma once
// MD5 (RFC 1321, computed by Qt) for the password proofs of log-in and registration and the
// co-browsing digest.
// Callers digest bytes: texts are turned into Latin-1 bytes (code page 28591) before they get here.

#include "QxCommon/SystemU.h"

#include <QByteArray>
#include <QString>

#include <array>
#include <cstddef>
#include <cstdint>

class TMD5 : public TObject {
public:
    using TDigest = std::array<std::uint8_t, 16>;

    QString ClassName() const override { return QStringLiteral("TMD5"); }

    // The 16 digest bytes of Size bytes at Data.
    static TDigest Digest(const void* Data, std::size_t Size);

    // The digest of Str as 32 lowercase hexadecimal digits, high nibble first.
    static QString CreateKey(const QByteArray& Str);

    // True when CreateKey(Str) equals Key exactly; an upper-case Key never matches.
    static bool CreateAndCompareKey(const QByteArray& Str, const QString& Key);
};
