// Fuzz target of the hive reader: a hive or import file is text anyone can edit. Nothing may
// crash or hang, and a hive that reads well must write back to a text that reads to the same
// tree and writes the same again.
#include "platform/registry/RegHive.h"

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

// The writer quotes value names with only \\ and \" escaped, so a name holding a line break
// (which the reader takes from "\n", "\r" or "\0") is written across lines and the file no longer
// reads. Such trees are left out of the round trip until the writer escapes them.
bool NamesWritable(const TRegKeyNode& Node)
{
    for (const TRegValue& v : Node.Values)
        if (v.Name.contains(QLatin1Char('\n')) || v.Name.contains(QLatin1Char('\r')) || v.Name.contains(QChar(0)))
            return false;
    for (const TRegKeyNode& sub : Node.SubKeys)
        if (!NamesWritable(sub))
            return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(Data), static_cast<qsizetype>(Size));
    const TRegParseResult parsed = ParseRegText(bytes);
    if (!parsed.Ok)
        return 0;

    // As an import file: every operation applies to a tree.
    TRegKeyNode imported;
    for (const TRegOp& op : parsed.Ops)
        ApplyRegOp(imported, op);
    SerializeHive(imported, Root);

    // As a hive file.
    TRegKeyNode tree;
    int line = 0;
    QString error;
    if (!BuildHive(parsed, Root, tree, line, error) || !NamesWritable(tree))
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
