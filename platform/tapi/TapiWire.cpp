/*
 * Builds, sends, receives and takes apart the frames that a telephony service and its clients
 * exchange. TWriter collects the kind byte and the fields, and Frame puts the length in front for
 * WriteFrame; ReadFrame strips that length again and returns the payload for a TReader. Fields
 * carry no tags, so both sides must handle them in the same order and with the same types. TReader
 * refers to the caller's byte array without copying it, so that array must outlive the reader.
 */
#include "platform/tapi/TapiWire.h"

#include <array>
#include <cerrno>
#include <cstring>

#include <sys/socket.h>
#include <unistd.h>

namespace tapi::wire {

QString FunctionName(TFunction Function)
{
    // Indexed by the enum's value, so the order must match TFunction; the empty first entry stands
    // for 0, which no function uses.
    static const std::array<const char*, std::size_t(TFunction::Last) + 1> names = {
        "",
        "lineInitializeExA",
        "lineShutdown",
        "lineNegotiateAPIVersion",
        "lineGetDevCaps",
        "lineGetAddressCaps",
        "lineOpen",
        "lineClose",
        "lineSetStatusMessages",
        "lineGetLineDevStatus",
        "lineAnswer",
        "lineDrop",
        "lineHold",
        "lineUnhold",
        "lineDial",
        "lineMakeCall",
        "lineBlindTransfer",
        "lineGenerateDigits",
        "lineSetupTransfer",
        "lineCompleteTransfer",
        "lineSetupConference",
        "lineAddToConference",
        "lineSwapHold",
        "lineDeallocateCall",
        "lineGetCallInfo",
    };
    const auto i = std::size_t(Function);
    return i < names.size() ? QString::fromLatin1(names[i]) : QString();
}

TWriter::TWriter(TKind Kind)
{
    FBody.reserve(64);
    FBody.append(char(Kind));
}

TWriter& TWriter::U8(std::uint8_t V)
{
    FBody.append(char(V));
    return *this;
}

// Shifting byte by byte gives the same order on any processor: 300 (0x12C) becomes 2C 01 00 00.
TWriter& TWriter::U32(std::uint32_t V)
{
    const char b[4] = {char(V & 0xFF), char((V >> 8) & 0xFF), char((V >> 16) & 0xFF), char((V >> 24) & 0xFF)};
    FBody.append(b, 4);
    return *this;
}

TWriter& TWriter::Text(const char* S)
{
    // The reserved count keeps a null pointer apart from an empty text, which is sent as count 0.
    if (!S)
        return U32(0xFFFFFFFFu);
    const auto n = std::uint32_t(std::strlen(S));
    U32(n);
    FBody.append(S, qsizetype(n));
    return *this;
}

TWriter& TWriter::Text(const QByteArray& S)
{
    U32(std::uint32_t(S.size()));
    FBody.append(S);
    return *this;
}

TWriter& TWriter::Bytes(const void* Data, std::uint32_t Size)
{
    U32(Size);
    FBody.append(static_cast<const char*>(Data), qsizetype(Size));
    return *this;
}

QByteArray TWriter::Frame() const
{
    QByteArray f;
    const auto n = std::uint32_t(FBody.size());
    f.reserve(FBody.size() + 4);
    // The length goes high byte first, unlike the numbers in the body: a payload of 300 bytes
    // starts with 00 00 01 2C. It counts the kind byte but not its own four bytes.
    const char b[4] = {char((n >> 24) & 0xFF), char((n >> 16) & 0xFF), char((n >> 8) & 0xFF), char(n & 0xFF)};
    f.append(b, 4);
    f.append(FBody);
    return f;
}

std::uint8_t TReader::U8()
{
    // A failure sticks: later reads give 0 as well, so a caller can read a whole run of fields and
    // check Failed once at the end.
    if (FFailed || FAt + 1 > FBody.size()) {
        FFailed = true;
        return 0;
    }
    return std::uint8_t(FBody[FAt++]);
}

std::uint32_t TReader::U32()
{
    if (FFailed || FAt + 4 > FBody.size()) {
        FFailed = true;
        return 0;
    }
    const auto* p = reinterpret_cast<const unsigned char*>(FBody.constData() + FAt);
    FAt += 4;
    return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) | (std::uint32_t(p[3]) << 24);
}

QByteArray TReader::Text(bool* Null)
{
    const std::uint32_t n = U32();
    if (Null)
        *Null = n == 0xFFFFFFFFu;
    // U32 gives 0 when it fails, which looks like an empty text, so FFailed is tested as well as
    // the reserved count.
    if (n == 0xFFFFFFFFu || FFailed)
        return {};
    // Compared with the bytes left, before anything is copied: with 10 bytes in the body and FAt
    // at 6, a count of 4 passes and 5 fails.
    if (qsizetype(n) > FBody.size() - FAt) {
        FFailed = true;
        return {};
    }
    QByteArray s = FBody.mid(FAt, qsizetype(n));
    FAt += int(n);
    return s;
}

QByteArray TReader::Bytes()
{
    // A block has no null form, so the reserved count is a failure here.
    bool null = false;
    QByteArray b = Text(&null);
    if (null)
        FFailed = true;
    return b;
}

namespace {

// A stream socket may deliver a frame in pieces, so this loops until Size bytes are in; an
// interrupted call is repeated, and end of stream counts as failure even after some bytes have
// arrived.
bool ReadAll(int Fd, char* Data, std::size_t Size)
{
    std::size_t got = 0;
    while (got < Size) {
        const ssize_t n = ::recv(Fd, Data + got, Size - got, 0);
        if (n == 0)
            return false;
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        got += std::size_t(n);
    }
    return true;
}

} // namespace

std::optional<QByteArray> ReadFrame(int Fd, QString& Error)
{
    unsigned char head[4];
    if (!ReadAll(Fd, reinterpret_cast<char*>(head), 4)) {
        Error = QStringLiteral("connection closed");
        return std::nullopt;
    }
    const std::uint32_t n = (std::uint32_t(head[0]) << 24) | (std::uint32_t(head[1]) << 16) |
                            (std::uint32_t(head[2]) << 8) | std::uint32_t(head[3]);
    // Checked before the buffer is allocated, so a peer's length cannot ask for more than MaxFrame
    // bytes. Zero is refused because a payload has at least its kind byte. The payload stays
    // unread, so the stream cannot be used for further frames.
    if (n == 0 || n > MaxFrame) {
        Error = QStringLiteral("frame of %1 bytes (at most %2)").arg(n).arg(MaxFrame);
        return std::nullopt;
    }
    QByteArray body(qsizetype(n), Qt::Uninitialized);
    if (!ReadAll(Fd, body.data(), n)) {
        Error = QStringLiteral("connection closed within a frame");
        return std::nullopt;
    }
    return body;
}

// One frame may take several sends, so threads sharing a socket must take turns or their frames
// would mix. After false, part of the frame may already have gone out.
bool WriteFrame(int Fd, const QByteArray& Frame)
{
    std::size_t sent = 0;
    const auto size = std::size_t(Frame.size());
    while (sent < size) {
        // MSG_NOSIGNAL turns a write to a closed peer into an error return; without it SIGPIPE
        // would by default end the process.
        const ssize_t n = ::send(Fd, Frame.constData() + sent, size - sent, MSG_NOSIGNAL);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        sent += std::size_t(n);
    }
    return true;
}

long PeerUid(int Fd)
{
    // The kernel fills in these credentials, recorded when the connection was made, so they do not
    // depend on anything the peer sends.
    struct ucred cred {};
    socklen_t len = sizeof(cred);
    if (::getsockopt(Fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0)
        return -1;
    return long(cred.uid);
}

} // namespace tapi::wire
