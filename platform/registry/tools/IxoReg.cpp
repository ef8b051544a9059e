// ixo-reg: reads and changes the registry hives from the command line, for administrators and
// tests. It takes the same lock and replaces the files the same way the programs do, so it can
// run while they do.
#include "platform/registry/RegHive.h"
#include "platform/registry/RegText.h"
#include "platform/registry/Registry.h"

#include <QCoreApplication>
#include <QFile>
#include <QSaveFile>
#include <QTextStream>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

// Carries out one registry command per run and hands its result to the shell as the exit status.
// The first argument picks a command function, and what that function returns is what main
// returns. Commands that take a KEY first go through a common parsing step, which has already
// printed its message when it fails, so they return its status unchanged. The tree of a hive is
// touched only inside callbacks passed to its read and write calls. Arguments and data are checked
// before a write starts, so a wrong command line leaves the hives as they were.
enum TExit { exOk = 0, exNotFound = 1, exUsage = 2, exFailed = 3 };

const char* const kHelp =
    "Usage: ixo-reg COMMAND ARGUMENTS\n"
    "\n"
    "Reads and changes the registry hives of the Ixo programs.\n"
    "\n"
    "Commands:\n"
    "  query KEY [NAME]          print the value NAME of KEY (texts as they are, numbers in\n"
    "                            decimal, other types as hex bytes), or the whole key with its\n"
    "                            subkeys in the registry export format when NAME is left out\n"
    "  set KEY NAME TYPE DATA    write a value, creating KEY when missing; TYPE is REG_SZ,\n"
    "                            REG_EXPAND_SZ, REG_DWORD (decimal or 0x-hex) or REG_BINARY\n"
    "                            (hex bytes, e.g. 01,ff,20)\n"
    "  delete KEY [NAME]         delete the value NAME, or KEY with all its subkeys\n"
    "  import FILE               apply a registry export file (.reg, UTF-8 or UTF-16LE); when\n"
    "                            a hive it names cannot be written, nothing is imported\n"
    "  export KEY FILE           write KEY with its subkeys to FILE (\"-\": standard output)\n"
    "                            as the registry editor writes it (UTF-16LE, CR LF); a failed\n"
    "                            export leaves FILE as it was\n"
    "  --help                    show this text\n"
    "\n"
    "KEY begins with its root: HKEY_CURRENT_USER (HKCU) or HKEY_LOCAL_MACHINE (HKLM), e.g.\n"
    "HKCU\\Software\\Ixo\\Logging. The empty NAME \"\" is the key's default value.\n"
    "\n"
    "Hives: HKEY_LOCAL_MACHINE in /etc/ixo/HKLM.reg, HKEY_CURRENT_USER in\n"
    "$XDG_CONFIG_HOME/ixo/HKCU.reg; the variables IXO_REGISTRY_HKLM and IXO_REGISTRY_HKCU name\n"
    "other files.\n"
    "\n"
    "Exit status: 0 done, 1 key or value not found, 2 wrong usage or malformed file, 3 the hive\n"
    "could not be read or written.\n";

// The stream is built at first use and buffers its text; its destructor writes out what is left as
// the process exits normally. Ending the process with _exit or abort would lose messages.
QTextStream& Err()
{
    static QTextStream s(stderr);
    return s;
}

QTextStream& Out()
{
    static QTextStream s(stdout);
    return s;
}

// Returns the status as well as printing, so that a caller can report and leave in one statement.
int Usage(const QString& Why)
{
    Err() << "ixo-reg: " << Why << "\n" << "Try 'ixo-reg --help'.\n";
    return exUsage;
}

// Compares full names only, case included, so "HKCU" gives 0 here. The 0 doubles as "no such
// root", which callers test for.
HKEY RootOf(const QString& Name)
{
    if (Name == QLatin1String("HKEY_CURRENT_USER"))
        return HKEY_CURRENT_USER;
    if (Name == QLatin1String("HKEY_LOCAL_MACHINE"))
        return HKEY_LOCAL_MACHINE;
    return 0;
}

// Gives null for a root without a hive. ParseKey turns that into a usage error; Import checks
// RootOf beforehand because it uses the pointer untested.
std::shared_ptr<THive> HiveFor(const QString& RootName)
{
    const HKEY root = RootOf(RootName);
    if (!root)
        return nullptr;
    return THive::ForPath(TRegistry::HivePath(root), RootName, root == HKEY_CURRENT_USER);
}

int Failed(const QString& Error)
{
    Err() << "ixo-reg: " << Error << "\n";
    return exFailed;
}

int NotFound()
{
    Err() << "ixo-reg: not found\n";
    return exNotFound;
}

// A KEY argument: its root's name, the path below the root and the root's hive.
struct TKeyArg {
    QString Root;
    QStringList Path;
    // Keeps the hive alive for as long as the command works with it.
    std::shared_ptr<THive> Hive;
};

// On false the message is already printed and Exit holds the status to return; on true Exit is
// left as it was. The parameter Out hides the stream function of the same name in here.
bool ParseKey(const QString& Key, TKeyArg& Out, int& Exit)
{
    // SplitRegPath has to run first, since it fills the root name that HiveFor looks up; the ||
    // keeps that order.
    if (!SplitRegPath(Key, Out.Root, Out.Path) || !(Out.Hive = HiveFor(Out.Root))) {
        Exit = Usage(QStringLiteral("unknown root in \"%1\" (HKCU or HKLM)").arg(Key));
        return false;
    }
    if (Out.Path.size() > kRegMaxKeyDepth) {
        Exit = Failed(QStringLiteral("key deeper than %1 levels").arg(kRegMaxKeyDepth));
        return false;
    }
    // Stops at a hive that did not load, before a command reads from it or writes to it. This is
    // the only report, as main silences the hive's own reporter.
    const QString error = Out.Hive->LoadError();
    if (!error.isEmpty()) {
        Exit = Failed(error);
        return false;
    }
    return true;
}

QString DataText(const TRegValue& V)
{
    if (V.Type == REG_SZ || V.Type == REG_EXPAND_SZ)
        return V.Text;
    // A number marked KeepRaw falls through and is shown as its raw bytes instead.
    if (V.Type == REG_DWORD && !V.KeepRaw)
        return QString::number(V.Dword);
    QStringList bytes;
    // Two digits a byte with commas between, so the bytes 01 FF print as "01,ff", a form that the
    // set command takes back as REG_BINARY.
    for (char c : V.RawData())
        bytes << QStringLiteral("%1").arg(uchar(c), 2, 16, QLatin1Char('0'));
    return bytes.join(QLatin1Char(','));
}

// The path as stored (the case of the hive, not of the command line).
QStringList StoredPath(const TRegKeyNode& Root, const QStringList& Path)
{
    QStringList out;
    const TRegKeyNode* n = &Root;
    for (const QString& part : Path) {
        // Once a part is missing the node stays null, and the remaining parts keep the spelling of
        // the command line.
        n = n ? n->Child(part) : nullptr;
        out << (n ? n->Name : part);
    }
    return out;
}

int Query(const QStringList& Args)
{
    if (Args.size() < 1 || Args.size() > 2)
        return Usage(QStringLiteral("query takes KEY [NAME]"));
    TKeyArg key;
    int exit = exOk;
    if (!ParseKey(Args[0], key, exit))
        return exit;
    // Assumed until the callback has printed something, so a missing key and a missing value both
    // end in NotFound below.
    exit = exNotFound;
    key.Hive->Read([&](const TRegKeyNode& Root) {
        const TRegKeyNode* node = Root.Find(key.Path);
        if (!node)
            return;
        if (Args.size() == 2) {
            if (const TRegValue* v = node->Value(Args[1])) {
                Out() << DataText(*v) << "\n";
                exit = exOk;
            }
            return;
        }
        Out() << QString::fromUtf8(SerializeRegKey(*node, key.Root, StoredPath(Root, key.Path), false));
        exit = exOk;
    });
    return exit == exNotFound ? NotFound() : exit;
}

int Set(const QStringList& Args)
{
    if (Args.size() != 4)
        return Usage(QStringLiteral("set takes KEY NAME TYPE DATA"));
    TKeyArg key;
    int exit = exOk;
    if (!ParseKey(Args[0], key, exit))
        return exit;
    TRegValue v;
    v.Name = Args[1];
    const QString type = Args[2].toUpper();
    const QString data = Args[3];
    if (type == QLatin1String("REG_SZ") || type == QLatin1String("REG_EXPAND_SZ")) {
        v.Type = type == QLatin1String("REG_SZ") ? REG_SZ : REG_EXPAND_SZ;
        v.Text = data;
    } else if (type == QLatin1String("REG_DWORD")) {
        bool ok = false;
        const qlonglong n = data.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)
            ? qlonglong(data.mid(2).toULongLong(&ok, 16))
            : data.toLongLong(&ok, 10);
        // A decimal may be given signed or unsigned: -1 and 4294967295 both pass and store the
        // same 32 bits, while 4294967296 is refused.
        if (!ok || n < -2147483648LL || n > 4294967295LL)
            return Usage(QStringLiteral("REG_DWORD data must be a 32-bit number"));
        v.Type = REG_DWORD;
        v.Dword = std::uint32_t(n);
    } else if (type == QLatin1String("REG_BINARY")) {
        // Commas and blanks are only separators, so "01,ff,20" and "01ff20" give the same three
        // bytes. Empty data gives an empty value.
        QString hex = data;
        hex.remove(QLatin1Char(','));
        hex.remove(QLatin1Char(' '));
        const QByteArray bytes = QByteArray::fromHex(hex.toLatin1());
        if (hex.size() % 2 != 0 || bytes.size() * 2 != hex.size())
            return Usage(QStringLiteral("REG_BINARY data must be hex bytes"));
        v.Type = REG_BINARY;
        v.Data = bytes;
    } else {
        return Usage(QStringLiteral("unknown type \"%1\"").arg(Args[2]));
    }
    QString error;
    // The value is complete by now; the callback only creates the missing keys of the path and
    // puts it in place.
    if (!key.Hive->Write([&](TRegKeyNode& Root) {
            Root.Ensure(key.Path).SetValue(v);
            return true;
        }, &error))
        return Failed(error);
    return exOk;
}

int Delete(const QStringList& Args)
{
    if (Args.size() < 1 || Args.size() > 2)
        return Usage(QStringLiteral("delete takes KEY [NAME]"));
    TKeyArg key;
    int exit = exOk;
    if (!ParseKey(Args[0], key, exit))
        return exit;
    // An empty path is the bare root. With a NAME it is allowed, since a root can have values to
    // delete.
    if (Args.size() == 1 && key.Path.isEmpty())
        return Usage(QStringLiteral("a root key cannot be deleted"));
    bool found = false;
    QString error;
    const bool ok = key.Hive->Write([&](TRegKeyNode& Root) {
        // Set afresh in each run of the callback, so the answer comes from the latest run. It is
        // also returned, telling Write whether anything was removed.
        found = false;
        if (Args.size() == 1)
            found = Root.Remove(key.Path);
        else if (TRegKeyNode* n = Root.Find(key.Path))
            found = n->RemoveValue(Args[1]);
        return found;
    }, &error);
    // A failed write is reported before a missing key, so status 1 means that the hive was usable
    // and the entry was not there.
    if (!ok)
        return Failed(error);
    if (!found)
        return NotFound();
    return exOk;
}

int Import(const QStringList& Args)
{
    if (Args.size() != 1)
        return Usage(QStringLiteral("import takes FILE"));
    QFile f(Args[0]);
    if (!f.open(QIODevice::ReadOnly))
        return Failed(Args[0] + QStringLiteral(": ") + f.errorString());
    // The whole file is parsed before any hive is opened, so a syntax error on its last line still
    // changes nothing.
    const TRegParseResult parsed = ParseRegText(f.readAll());
    if (!parsed.Ok) {
        Err() << "ixo-reg: " << Args[0] << ":" << parsed.ErrorLine << ": " << parsed.Error << "\n";
        return exUsage;
    }
    // Every hive named is locked and its new file written before any is replaced: an import
    // that cannot write one of them changes none.
    QStringList roots;
    for (const TRegOp& op : parsed.Ops) {
        if (!RootOf(op.Root)) {
            Err() << "ixo-reg: " << Args[0] << ":" << op.Line << ": no hive for " << op.Root << "\n";
            return exUsage;
        }
        // Each root is taken once, in order of first appearance, so a hive gets one change however
        // many operations name it.
        if (!roots.contains(op.Root))
            roots << op.Root;
    }
    // Owns the hives while the changes below hold plain pointers to them; it must live until
    // WriteAll has returned.
    std::vector<std::shared_ptr<THive>> hives;
    std::vector<THive::TChange> changes;
    for (const QString& root : roots) {
        hives.push_back(HiveFor(root));
        // Runs after the loop has ended, hence the copy of the root's name. Operations are applied
        // in file order, so a deletion followed by a value for the same key leaves that value.
        changes.push_back({hives.back().get(), [&parsed, root](TRegKeyNode& Root) {
                               for (const TRegOp& op : parsed.Ops)
                                   if (op.Root == root)
                                       ApplyRegOp(Root, op);
                               return true;
                           }});
    }
    QString error;
    if (!THive::WriteAll(changes, &error))
        return Failed(error + QStringLiteral("; nothing was imported"));
    return exOk;
}

int Export(const QStringList& Args)
{
    if (Args.size() != 2)
        return Usage(QStringLiteral("export takes KEY FILE"));
    TKeyArg key;
    int exit = exOk;
    if (!ParseKey(Args[0], key, exit))
        return exit;
    QByteArray text;
    bool found = false;
    // Only the text leaves the callback, not the node. The target is opened after this, so a
    // missing key never touches FILE.
    key.Hive->Read([&](const TRegKeyNode& Root) {
        if (const TRegKeyNode* node = Root.Find(key.Path)) {
            found = true;
            text = SerializeRegExport(*node, key.Root, StoredPath(Root, key.Path));
        }
    });
    if (!found)
        return NotFound();
    // The bytes are already encoded and go out unchanged through stdio, not through the text
    // stream. The flush is checked here so that a full disk shows in the exit status.
    if (Args[1] == QLatin1String("-")) {
        if (fwrite(text.constData(), 1, size_t(text.size()), stdout) != size_t(text.size())
            || fflush(stdout) != 0)
            return Failed(QStringLiteral("standard output: ") + QString::fromLocal8Bit(strerror(errno)));
        return exOk;
    }
    // The old file stays until the new one is whole on disk.
    QSaveFile f(Args[1]);
    if (!f.open(QIODevice::WriteOnly))
        return Failed(Args[1] + QStringLiteral(": ") + f.errorString());
    // Cleared so that an old error is not blamed on this write, and copied right after it because
    // later calls may change it. When neither the write nor the commit left a number, the file
    // object's own text is used.
    errno = 0;
    const bool written = f.write(text) == text.size() && f.flush();
    const int writeErrno = errno;
    if (!written || !f.commit()) {
        const int err = writeErrno ? writeErrno : errno;
        f.cancelWriting();
        return Failed(Args[1] + QStringLiteral(": ")
                      + (err ? QString::fromLocal8Bit(strerror(err)) : f.errorString()));
    }
    return exOk;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // Without the program name and, after takeFirst, without the command, so each function counts
    // only its own arguments.
    QStringList args = app.arguments().mid(1);
    if (args.isEmpty())
        return Usage(QStringLiteral("no command"));
    const QString command = args.takeFirst();
    if (command == QLatin1String("--help") || command == QLatin1String("-h")) {
        Out() << kHelp;
        return exOk;
    }
    // Reports of a malformed hive come back through LoadError; print them once, here.
    THive::SetErrorReporter([](const QString&) {});
    if (command == QLatin1String("query"))
        return Query(args);
    if (command == QLatin1String("set"))
        return Set(args);
    if (command == QLatin1String("delete"))
        return Delete(args);
    if (command == QLatin1String("import"))
        return Import(args);
    if (command == QLatin1String("export"))
        return Export(args);
    return Usage(QStringLiteral("unknown command \"%1\"").arg(command));
}
