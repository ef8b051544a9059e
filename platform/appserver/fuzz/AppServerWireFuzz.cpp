// Fuzz target of the application-server wire: frames and typed values arrive from the peer. The
// bytes are cut into frames as they would arrive in reads; every value of every document is
// decoded. Nothing may crash or hang, and a decoded value must encode to a form that decodes to
// the same value.
#include "platform/appserver/AppServerWire.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

using namespace appserver;

namespace {

[[noreturn]] void Fail(const char* what, const QJsonValue& value)
{
    const QJsonDocument d(QJsonArray{value});
    std::fprintf(stderr, "%s: %s\n", what, d.toJson(QJsonDocument::Compact).constData());
    std::abort();
}

void CheckValue(const QJsonValue& Value)
{
    QVariant decoded;
    try {
        decoded = wire::FromJson(Value);
    } catch (const EAppServerError&) {
        return;
    }
    const QJsonValue written = wire::ToJson(decoded);
    QVariant again;
    try {
        again = wire::FromJson(written);
    } catch (const EAppServerError&) {
        Fail("written value refused", Value);
    }
    if (wire::ToJson(again) != written)
        Fail("second writing differs", Value);
    if (decoded.typeId() != QMetaType::QDateTime && again != decoded)
        Fail("value changed on the way back", Value);
}

void Walk(const QJsonValue& Value, int Depth)
{
    CheckValue(Value);
    if (Depth > 64)
        return;
    if (Value.isArray())
        for (const QJsonValue& v : Value.toArray())
            Walk(v, Depth + 1);
    else if (Value.isObject()) {
        const QJsonObject o = Value.toObject();
        for (auto it = o.begin(); it != o.end(); ++it)
            Walk(it.value(), Depth + 1);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(Data), static_cast<qsizetype>(Size));
    // The first byte says where the first read ends.
    const qsizetype cut = Size ? static_cast<qsizetype>(Data[0] % Size) : 0;
    wire::TFrameReader reader;
    try {
        for (const QByteArray& read : {bytes.left(cut), bytes.mid(cut)}) {
            reader.Append(read);
            QJsonObject doc;
            while (reader.Next(doc)) {
                Walk(doc, 0);
                // Our own frame of the document is read back whole.
                wire::TFrameReader back;
                back.Append(wire::EncodeFrame(doc));
                QJsonObject copy;
                if (!back.Next(copy) || copy != doc || back.Pending())
                    Fail("own frame not read back", doc);
            }
        }
    } catch (const EAppServerError&) {
        // A broken frame ends the link; that is an answer, not a fault.
    }
    return 0;
}
