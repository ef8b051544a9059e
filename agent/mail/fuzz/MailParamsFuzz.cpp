// Fuzz target of the parameters and file names of received parts. Input: a header value, a
// parameter name and a library file name, one per line.
#include "agent/mail/MailMimeU.h"

#include <QStringList>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(Data), static_cast<qsizetype>(Size));
    const QStringList lines = text.split(QLatin1Char('\n'));
    const QString header = lines.value(0);
    const QString name = lines.value(1);
    (void)GetExtendedParam(header, name);
    TPartNaming n;
    n.Disposition = header;
    n.ContentType = QStringLiteral("application/octet-stream; ") + header.mid(header.indexOf(QLatin1Char(';')) + 1);
    n.LibraryName = lines.value(2);
    n.MediaType = lines.value(3).isEmpty() ? QStringLiteral("application/pdf") : lines.value(3);
    const QString file = AttachmentFileName(n, static_cast<int>(Size % 1000));
    bool ok = !file.isEmpty() && file != QLatin1String(".") && file != QLatin1String("..") && file.toUtf8().size() <= 255;
    for (qsizetype i = 0; i < file.size(); ++i) {
        const QChar c = file[i];
        // A pair is one character; a lone half cannot be written.
        if (c.isHighSurrogate() && i + 1 < file.size() && file[i + 1].isLowSurrogate()) {
            ++i;
            continue;
        }
        if (c.unicode() < 32 || c == QLatin1Char('/') || c == QLatin1Char('\\') || c.isSurrogate())
            ok = false;
    }
    if (!ok) {
        std::fprintf(stderr, "invalid file name: %s\n", file.toUtf8().constData());
        std::abort();
    }
    (void)BoundedMailAttachmentName(n.LibraryName);
    return 0;
}
