#pragma once
// The framed protocol between the socket provider (SocketTapiProvider.h) and a telephony service
// (TapiService.h), on a Unix stream socket.
//
// A frame is a 4-byte big-endian length N (1..MaxFrame), then N bytes: a kind byte and its body.
// Numbers in a body are 32-bit little-endian; a text is its byte count and its bytes (count
// 0xFFFFFFFF: no text, a null pointer); structures travel as their used bytes.
//
//   Hello    client -> service   "IXOTAPI1", role byte (1 line, 2 control)
//   Welcome  service -> client   "IXOTAPI1", the service's name (text)
//   Request  client -> service   sequence number, function, arguments
//   Reply    service -> client   sequence number, result, results
//   Message  service -> client   a line message (six numbers), then the handles the request it
//                                answers wrote (LINE_REPLY of lineMakeCall, ...): count, values
//   Control  client -> service   a command line (text); ControlReply: its answer (text)
//
// A frame that breaks these rules (unknown kind, short body, a length over MaxFrame, a hello of
// another protocol) ends the connection: the provider reports the service lost.

#include "platform/tapi/Tapi.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>

namespace tapi::wire {

inline constexpr std::uint32_t MaxFrame = 64 * 1024;
inline constexpr char Magic[] = "IXOTAPI1";

enum class TKind : std::uint8_t {
    Hello = 1,
    Welcome = 2,
    Request = 3,
    Reply = 4,
    Message = 5,
    Control = 6,
    ControlReply = 7,
};

enum class TRole : std::uint8_t { Line = 1, Control = 2 };

enum class TFunction : std::uint8_t {
    InitializeEx = 1,
    Shutdown,
    NegotiateAPIVersion,
    GetDevCaps,
    GetAddressCaps,
    Open,
    Close,
    SetStatusMessages,
    GetLineDevStatus,
    Answer,
    Drop,
    Hold,
    Unhold,
    Dial,
    MakeCall,
    BlindTransfer,
    GenerateDigits,
    SetupTransfer,
    CompleteTransfer,
    SetupConference,
    AddToConference,
    SwapHold,
    DeallocateCall,
    GetCallInfo,
    Last = GetCallInfo,
};

// The function's name as the line interface spells it ("lineAnswer").
QString FunctionName(TFunction Function);

class TWriter {
public:
    explicit TWriter(TKind Kind);
    TWriter& U8(std::uint8_t V);
    TWriter& U32(std::uint32_t V);
    TWriter& I32(std::int32_t V) { return U32(std::uint32_t(V)); }
    TWriter& Text(const char* S); // nullptr: no text
    TWriter& Text(const QByteArray& S);
    TWriter& Bytes(const void* Data, std::uint32_t Size);
    // The whole frame, length first.
    QByteArray Frame() const;

private:
    QByteArray FBody;
};

// Reads a frame's body (after the kind byte). Each read past the end sets Failed and gives 0.
class TReader {
public:
    explicit TReader(const QByteArray& Body, int From = 0) : FBody(Body), FAt(From) {}
    std::uint8_t U8();
    std::uint32_t U32();
    std::int32_t I32() { return std::int32_t(U32()); }
    // A text; Null set when none was sent.
    QByteArray Text(bool* Null = nullptr);
    QByteArray Bytes();
    bool Failed() const { return FFailed; }
    bool AtEnd() const { return FAt == FBody.size(); }

private:
    const QByteArray& FBody;
    int FAt;
    bool FFailed = false;
};

// Blocking frame input and output on a socket. ReadFrame: the frame's payload (kind first), or
// nothing on end of stream, an error or a length outside 1..MaxFrame (Error says which).
std::optional<QByteArray> ReadFrame(int Fd, QString& Error);
bool WriteFrame(int Fd, const QByteArray& Frame);

// The user id of the process at the other end of a connected Unix socket (-1: unknown).
long PeerUid(int Fd);

} // namespace tapi::wire
