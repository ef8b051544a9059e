// Fuzz target of the RTF-to-HTML conversion: any RTF gives HTML whose attribute values hold no
// raw quotation mark or "<" (a font name cannot open an element).
#include "agent/mail/Rtf2HtmlU.h"

#include "QxCommon/SystemU.h"

#include <QGuiApplication>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size)
{
    const QByteArray rtf(reinterpret_cast<const char*>(Data), static_cast<qsizetype>(Size));
    QString html;
    try {
        html = RtfToHtml(rtf, QStringLiteral("RARUDI"));
    } catch (const Exception&) {
        return 0;
    }
    const QString marker = QStringLiteral(" style=\"");
    for (qsizetype at = html.indexOf(marker); at >= 0; at = html.indexOf(marker, at + 1)) {
        const qsizetype start = at + marker.size();
        const qsizetype end = html.indexOf(QLatin1Char('"'), start);
        if (end < 0 || html.mid(start, end - start).contains(QLatin1Char('<')) || (end + 1 >= html.size() || html[end + 1] != QLatin1Char('>'))) {
            std::fprintf(stderr, "attribute value broken out of:\n%s\n", html.toUtf8().constData());
            std::abort();
        }
    }
    return 0;
}
