// Fuzz target of the SMS text's quoted-printable form. Any text the agent types is encoded, and
// any 8-bit text the server hands back is decoded with the same mail coder: decoding must take
// anything, and what we encode must be well-formed quoted-printable that decodes to the text.
#include "agent/link/EngineMessagesU.h"

#include <gmime/gmime.h>

#include <QByteArray>
#include <QRegularExpression>
#include <QString>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

[[noreturn]] void Fail(const char* what, const QByteArray& text)
{
    std::fprintf(stderr, "%s: %s\n", what, text.toPercentEncoding().constData());
    std::abort();
}

QByteArray DecodeQuotedPrintable(const QByteArray& In)
{
    GMimeEncoding state;
    g_mime_encoding_init_decode(&state, GMIME_CONTENT_ENCODING_QUOTEDPRINTABLE);
    QByteArray out(static_cast<qsizetype>(g_mime_encoding_outlen(&state, static_cast<size_t>(In.size()))), '\0');
    const size_t n = g_mime_encoding_flush(&state, In.constData(), static_cast<size_t>(In.size()), out.data());
    if (n > static_cast<size_t>(out.size()))
        Fail("decoder wrote beyond its own bound", In);
    out.truncate(static_cast<qsizetype>(n));
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(Data), static_cast<qsizetype>(Size));
    DecodeQuotedPrintable(bytes);

    QString text = QString::fromUtf8(bytes);
    const QString encoded = EncodeSmsText(text);
    const QByteArray wire = encoded.toLatin1();
    for (const QByteArray& line : wire.split('\n')) {
        const QByteArray body = line.endsWith('\r') ? line.chopped(1) : line;
        if (body.contains('\r'))
            Fail("bare carriage return", wire);
        if (body.size() > 76)
            Fail("line longer than 76 characters", wire);
        // Printable ASCII, and tabs, which stand for themselves inside a line.
        for (char c : body)
            if ((static_cast<unsigned char>(c) < 32 && c != '\t') || static_cast<unsigned char>(c) > 126)
                Fail("character outside printable ASCII", wire);
        if (!body.isEmpty() && (body.endsWith(' ') || body.endsWith('\t')))
            Fail("white space at a line end", wire);
    }
    if (wire.contains('\n') && wire.count('\n') != wire.count("\r\n"))
        Fail("line break not CRLF", wire);

    // Line breaks travel in canonical form, so that is what comes back: carriage returns
    // right before a line break belong to it.
    QByteArray decoded = DecodeQuotedPrintable(QByteArray(wire).replace("\r\n", "\n"));
    text.replace(QRegularExpression(QStringLiteral("\r+\n")), QStringLiteral("\n"));
    if (decoded != text.toUtf8())
        Fail("encoded text does not decode to the text", wire);
    return 0;
}
