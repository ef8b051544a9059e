// Fuzz target of the codec: any bytes may arrive from the server. Nothing may crash or hang, and
// whatever parses must write back to a message that parses to the same model, as the same text,
// and that framing finds whole.
#include "agent/link/protocol/ParserU.h"

#include "../tests/MsgCompare.h"

#include <cstdint>
#include <cstdlib>
#include <cstdio>

namespace {

[[noreturn]] void Fail(const char* what, const QString& text)
{
    std::fprintf(stderr, "%s: %s\n", what, text.toUtf8().constData());
    std::abort();
}

void CheckRoundTrip(const TParser& parser, const QString& text)
{
    auto first = parser.ParseMessage(text);
    if (!first)
        return;
    const QString written = parser.MakeSendMessage(*first);
    auto second = parser.ParseMessage(written);
    if (!second)
        Fail("written message refused", written);
    QString why;
    if (!msgcompare::SameMessage(*first, *second, why))
        Fail(why.toUtf8().constData(), written);
    if (parser.MakeSendMessage(*second) != written)
        Fail("second writing differs", written);
    QByteArray command = written.toUtf8();
    QByteArray buffer;
    QString framed;
    if (!parser.GetNextMsg(framed, command, buffer) || framed != written || !command.isEmpty())
        Fail("framing cut the written message", written);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size)
{
    const TParser parser;
    const QByteArray bytes(reinterpret_cast<const char*>(Data), static_cast<qsizetype>(Size));
    CheckRoundTrip(parser, QString::fromUtf8(bytes));

    // The same bytes as two reads, each whole message parsed as the port would.
    const qsizetype cut = Size ? static_cast<qsizetype>(Data[0] % Size) : 0;
    QByteArray buffer;
    QString msg;
    try {
        for (QByteArray command : {bytes.left(cut), bytes.mid(cut)}) {
            while (parser.GetNextMsg(msg, command, buffer))
                CheckRoundTrip(parser, msg);
        }
    } catch (const EQxException&) {
        // A buffer that does not start with "{" is refused; that is an answer, not a fault.
    }
    return 0;
}
