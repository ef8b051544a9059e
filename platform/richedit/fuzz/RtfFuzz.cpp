// Fuzz target of the RTF reader: customers' mail is outside input. Nothing may crash or hang,
// and whatever the reader makes of the bytes must write to RTF that reads back to the same
// document, written the same again.
#include "platform/richedit/Rtf.h"

#include "../tests/RtfDescribe.h"

#include <QGuiApplication>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

[[noreturn]] void Fail(const char* what, const QByteArray& rtf)
{
    std::fprintf(stderr, "%s:\n%s\n", what, rtf.constData());
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(Data), static_cast<qsizetype>(Size));
    QTextDocument doc;
    doc.setDefaultFont(QFont(QStringLiteral("Arial"), 12));
    QTextCursor cur(&doc);
    ReadRtf(cur, bytes);

    const QByteArray written = WriteRtf(doc);
    QTextDocument back;
    back.setDefaultFont(doc.defaultFont());
    QTextCursor backCur(&back);
    if (!ReadRtf(backCur, written))
        Fail("written RTF not read as RTF", written);
    if (rtftest::Describe(back) != rtftest::Describe(doc)) {
        std::fprintf(stderr, "read:\n%s\nread back:\n%s\n", rtftest::Describe(doc).toUtf8().constData(),
                     rtftest::Describe(back).toUtf8().constData());
        Fail("written RTF reads back different", written);
    }
    if (WriteRtf(back) != written)
        Fail("second writing differs", written);
    return 0;
}
