// Fuzz target of the hive reader: a hive or import file is text anyone can edit. Nothing may
// crash or hang, and a hive that reads well must write back to a text that reads to the same
// tree and writes the same again.
#include "platform/registry/RegHive.h"
#include "platform/registry/RegText.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

[[noreturn]] void Fail(const char* what, const QByteArray& text)
{
    std::fprintf(stderr, "%s:\n%s\n", what, text.constData());
    std::abort();
}

const QString Root = QStringLiteral("HKEY_CURRENT_USER");

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(Data), static_cast<qsizetype>(Size));
    const TRegParseResult parsed = ParseRegText(bytes);
    if (!parsed.Ok) {
        TRegKeyNode ignored;
        int line = 0;
        QString error;
        if (ReadHive(bytes, Root, ignored, line, error))
            Fail("one-pass reading takes a refused text", bytes);
        return 0;
    }

    // As an import file: every operation applies to a tree.
    TRegKeyNode imported;
    for (const TRegOp& op : parsed.Ops)
        ApplyRegOp(imported, op);
    SerializeHive(imported, Root);

    // As a hive file.
    TRegKeyNode tree;
    int line = 0;
    QString error;
    const bool built = BuildHive(parsed, Root, tree, line, error);
    // The one-pass reader of hive files takes the same tree or refuses at the same line.
    TRegKeyNode direct;
    int directLine = 0;
    QString directError;
    if (ReadHive(bytes, Root, direct, directLine, directError) != built
        || (built && SerializeHive(direct, Root) != SerializeHive(tree, Root))
        || (!built && (directLine != line || directError != error)))
        Fail("one-pass reading differs", bytes);
    // A key name no section line can hold is refused by the writer before it writes.
    if (!built || !UnwritableKeyName(tree).isEmpty())
        return 0;
    const QByteArray written = SerializeHive(tree, Root);
    const TRegParseResult again = ParseRegText(written);
    if (!again.Ok)
        Fail("written hive refused", written);
    TRegKeyNode second;
    if (!BuildHive(again, Root, second, line, error))
        Fail("written hive does not build", written);
    if (SerializeHive(second, Root) != written)
        Fail("second writing differs", written);
    return 0;
}
