/*
 * Runs programs with piped streams for Exec, and reads and changes environment variables and
 * registry values for scripts. ExecCommandLine starts a QProcess and gives it to a TWshExec, whose
 * three streams share that one process and poll it without an event loop until the run's deadline.
 * TWshEnvironment works on the host's own environment or on a registry key, depending on its kind.
 * The registry functions first split a name with ParseRegName, then go through TRegistry, and
 * report failures with RaiseHostError.
 */
#include "platform/script/objects/WshExec.h"

#include "platform/registry/RegHive.h"
#include "platform/registry/Registry.h"
#include "platform/registry/WinPath.h"
#include "platform/script/HostError.h"
#include "platform/script/ScriptControl.h"
#include "platform/script/objects/CommandLine.h"
#include "platform/script/objects/WshShell.h"

#include <QFileInfo>
#include <QProcessEnvironment>
#include <QStandardPaths>

#include <atomic>
#include <chrono>

namespace script {

namespace {

constexpr int FileNotFound = -2147024894;

// A steady clock, so setting the system time neither shortens nor extends a run.
bool Expired(const TScriptControl& Control) { return std::chrono::steady_clock::now() >= Control.RunDeadline(); }

std::atomic<int> GKept{0};

// A program whose Exec object went while it ran: it runs on and is freed when it ends.
void KeepRunning(QProcess* Process)
{
    // Without this the process would be deleted as a child of the exec object, and QProcess kills
    // a program that is still running when it is destroyed.
    Process->setParent(nullptr);
    ++GKept;
    // Tied to destruction rather than to the program's end, so the count covers the QProcess
    // object's whole life.
    QObject::connect(Process, &QObject::destroyed, [] { --GKept; });
    QObject::connect(Process, &QProcess::finished, Process, &QObject::deleteLater);
    // The program may have ended before the connection above was made; its finished signal would
    // then never come. A second deleteLater does no harm.
    if (Process->state() == QProcess::NotRunning)
        Process->deleteLater();
}

} // namespace

int KeptPrograms() { return GKept.load(); }

// Tags the object with a dynamic property and returns it, so a creating call can wrap its new
// object directly; null passes through.
QObject* ScriptOwned(QObject* Object)
{
    if (Object)
        Object->setProperty("vbScriptOwned", true);
    return Object;
}

// --- Exec ------------------------------------------------------------------------------------------

TWshExecStream::TWshExecStream(TWshExec& Exec, QProcess::ProcessChannel Channel, bool Input)
    : QObject(&Exec), FExec(Exec), FChannel(Channel), FInput(Input)
{
}

// Input says what the caller needs: true to write, false to read. On a mismatch the error is
// already raised, and the caller just returns.
bool TWshExecStream::RequireInput(bool Input)
{
    if (Input != FInput) {
        // The classic streams answer "Bad file mode" when read the wrong way.
        RaiseHostError(54, QStringLiteral("Bad file mode"));
        return false;
    }
    return true;
}

// Reads into FBuffer until enough is there: a negative Bytes waits for a newline, otherwise for
// that many bytes. It also returns at the program's end, with FEnded set, or at the deadline, with
// FEnded still false, so callers must cope with a short buffer.
void TWshExecStream::Fill(qsizetype Bytes)
{
    QProcess* p = FExec.Process();
    const auto enough = [&] { return Bytes < 0 ? FBuffer.contains('\n') : FBuffer.size() >= Bytes; };
    while (!FEnded && !enough()) {
        // Set before each read, because the other output stream shares this process and may have
        // switched the channel.
        p->setReadChannel(FChannel);
        const QByteArray more = p->readAll();
        if (!more.isEmpty()) {
            FBuffer += more;
            continue;
        }
        if (p->state() == QProcess::NotRunning) {
            // Output can arrive between the empty read above and the program's end, so the channel
            // is drained once more before the stream counts as ended.
            p->setReadChannel(FChannel);
            FBuffer += p->readAll();
            FEnded = true;
            break;
        }
        if (!FExec.BeforeDeadline())
            return;
        // No event loop: the wait itself reads the pipes.
        if (!p->waitForReadyRead(50))
            p->waitForFinished(0);
    }
}

bool TWshExecStream::AtEndOfStream()
{
    if (!RequireInput(false))
        return true;
    // Blocks until a byte arrives or the program ends, since the answer is not known sooner. After
    // the deadline an empty buffer still gives false.
    Fill(1);
    return FBuffer.isEmpty() && FEnded;
}

QString TWshExecStream::ReadLine()
{
    if (!RequireInput(false))
        return QString();
    Fill(-1);
    // Only a real end raises the error; a deadline with nothing buffered gives an empty line.
    if (FBuffer.isEmpty() && FEnded) {
        RaiseHostError(62, QStringLiteral("Input past end of file"));
        return QString();
    }
    // With "ab\r\ncd" buffered, the newline is at 3: the line is "ab" and "cd" stays. If the
    // program then ends, no newline is found and the next call takes "cd" whole.
    qsizetype n = FBuffer.indexOf('\n');
    QByteArray line = n < 0 ? FBuffer : FBuffer.left(n);
    FBuffer.remove(0, n < 0 ? FBuffer.size() : n + 1);
    if (line.endsWith('\r'))
        line.chop(1);
    return QString::fromLocal8Bit(line);
}

QString TWshExecStream::ReadAll()
{
    if (!RequireInput(false))
        return QString();
    // No buffer reaches this size, so the call waits for the program's end or the deadline.
    Fill(std::numeric_limits<qsizetype>::max());
    const QString text = QString::fromLocal8Bit(FBuffer);
    FBuffer.clear();
    return text;
}

QString TWshExecStream::Read(int Characters)
{
    if (!RequireInput(false))
        return QString();
    if (Characters < 0) {
        RaiseHostError(5, QStringLiteral("Invalid procedure call or argument"));
        return QString();
    }
    // At the end of the output fewer may come back, or an empty string, without the error ReadLine
    // raises.
    Fill(Characters);
    const QByteArray part = FBuffer.left(Characters);
    FBuffer.remove(0, part.size());
    return QString::fromLocal8Bit(part);
}

void TWshExecStream::Write(const QString& Text)
{
    if (!RequireInput(true))
        return;
    QProcess* p = FExec.Process();
    // Text written after Close or after the program's end is dropped silently.
    if (FEnded || p->state() == QProcess::NotRunning)
        return;
    p->write(Text.toLocal8Bit());
    // With no event loop running, the data goes out during this wait.
    p->waitForBytesWritten(1000);
}

void TWshExecStream::WriteLine(const QString& Text) { Write(Text + QStringLiteral("\r\n")); }

void TWshExecStream::Close()
{
    if (FInput) {
        // The program now sees the end of its input, which one that reads everything before
        // answering needs. Closing an output stream does nothing.
        FExec.Process()->closeWriteChannel();
        FEnded = true;
    }
}

// Takes ownership of a process that must already be started. The streams make themselves children
// of this object in their own constructor.
TWshExec::TWshExec(TScriptControl& Control, QProcess* Process) : FControl(Control), FProcess(Process)
{
    FProcess->setParent(this);
    // Stored now, as QProcess reports 0 once the program has ended.
    FPid = static_cast<int>(FProcess->processId());
    FStdOut = new TWshExecStream(*this, QProcess::StandardOutput, false);
    FStdErr = new TWshExecStream(*this, QProcess::StandardError, false);
    // QProcess has no read channel for input, so the value here is a filler: reads on this stream
    // are refused before it is used.
    FStdIn = new TWshExecStream(*this, QProcess::StandardOutput, true);
}

TWshExec::~TWshExec()
{
    // A program outlives the script's object; one that has ended is freed with it as a child.
    if (FProcess->state() != QProcess::NotRunning)
        KeepRunning(FProcess);
}

bool TWshExec::BeforeDeadline() const
{
    if (!Expired(FControl))
        return true;
    // Interrupts the script as well as ending the wait, so partial data does not let it carry on
    // past its time.
    FControl.Interrupt();
    return false;
}

int TWshExec::Status()
{
    // Refreshes the state without blocking; otherwise a program that has ended could still show as
    // running.
    FProcess->waitForFinished(0);
    return FProcess->state() == QProcess::NotRunning ? 1 : 0;
}

int TWshExec::ExitCode()
{
    // 0 also means still running, so a script has to look at Status first.
    if (Status() == 0)
        return 0;
    // A crash adds 128, as shells do for death by signal: 9 gives 137.
    return FProcess->exitStatus() == QProcess::CrashExit ? 128 + FProcess->exitCode() : FProcess->exitCode();
}

void TWshExec::Terminate()
{
    if (FProcess->state() == QProcess::NotRunning)
        return;
    // Asks first and kills only after two seconds, so the call can block for about four in all.
    FProcess->terminate();
    if (!FProcess->waitForFinished(2000)) {
        FProcess->kill();
        FProcess->waitForFinished(2000);
    }
}

QObject* ExecCommandLine(const QString& Command, TScriptControl& Control)
{
    // Variables are expanded first, so the split sees their values.
    const TCommandLine cl = SplitWinCommandLine(ExpandWinEnvironmentStrings(Command).trimmed());
    if (cl.Program.isEmpty()) {
        RaiseHostError(5, QStringLiteral("Invalid procedure call or argument"));
        return nullptr;
    }
    const bool windowsPath = cl.Program.contains(QLatin1Char('\\'))
                             || (cl.Program.size() >= 2 && cl.Program.at(1) == QLatin1Char(':'));
    QString program = windowsPath ? WinPathToLocal(cl.Program) : cl.Program;
    // A bare name is looked up in PATH; findExecutable gives an empty string when there is none,
    // which the next check catches.
    if (!program.contains(QLatin1Char('/')))
        program = QStandardPaths::findExecutable(program);
    const QFileInfo info(program);
    // The isFile test keeps out folders, which can carry the executable bit.
    if (program.isEmpty() || !info.isFile() || !info.isExecutable()) {
        RaiseHostError(FileNotFound, QStringLiteral("The system cannot find the file specified."));
        return nullptr;
    }
    auto* p = new QProcess;
    p->setProgram(program);
    p->setArguments(cl.Arguments);
    p->start();
    if (!p->waitForStarted(10000)) {
        // Nothing owns the process until TWshExec takes it, so a failed start has to free it here.
        delete p;
        RaiseHostError(FileNotFound, QStringLiteral("The system cannot find the file specified."));
        return nullptr;
    }
    Control.Log(QStringLiteral("Exec %1, %2 arguments, pid %3").arg(program).arg(cl.Arguments.size()).arg(p->processId()));
    return ScriptOwned(new TWshExec(Control, p));
}

// --- Environment -------------------------------------------------------------------------------------

namespace {

struct TEnvKey {
    HKEY Root;
    const char* Path;
};

// Gives the registry key behind a kind, and nullopt for PROCESS. The members below read nullopt as
// the host's own environment, which holds because ValidKind is checked before an object is made.
// Kind must already be in upper case.
std::optional<TEnvKey> EnvKeyOf(const QString& Kind)
{
    if (Kind == QStringLiteral("SYSTEM"))
        return TEnvKey{HKEY_LOCAL_MACHINE, "SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Environment"};
    if (Kind == QStringLiteral("USER"))
        return TEnvKey{HKEY_CURRENT_USER, "Environment"};
    if (Kind == QStringLiteral("VOLATILE"))
        return TEnvKey{HKEY_CURRENT_USER, "Volatile Environment"};
    return std::nullopt;
}

} // namespace

bool TWshEnvironment::ValidKind(const QString& Kind)
{
    return Kind == QStringLiteral("PROCESS") || EnvKeyOf(Kind).has_value();
}

// Builds the whole list to count it, so it agrees with what a script enumerates.
int TWshEnvironment::Count() const { return static_cast<int>(_NewEnum().size()); }

QString TWshEnvironment::Item(const QString& Name) const
{
    if (Name.isEmpty() || Name.contains(QLatin1Char('=')))
        return QString();
    if (const std::optional<TEnvKey> key = EnvKeyOf(FKind)) {
        TRegistry r(KEY_READ);
        r.SetRootKey(key->Root);
        TRegValue value;
        bool found = false;
        // A name missing from the registry key falls back to the host's environment, so Item can
        // answer for a name that _NewEnum does not list for this kind.
        if (r.ReadKeyValue(QLatin1Char('\\') + QString::fromLatin1(key->Path), Name, value, found) && found)
            return value.Text;
    }
    return qEnvironmentVariable(Name.toLocal8Bit().constData());
}

void TWshEnvironment::SetItem(const QString& Name, const QString& Value)
{
    if (Name.isEmpty() || Name.contains(QLatin1Char('='))) {
        RaiseHostError(5, QStringLiteral("Invalid procedure call or argument"));
        return;
    }
    if (const std::optional<TEnvKey> key = EnvKeyOf(FKind)) {
        TRegistry r;
        r.SetRootKey(key->Root);
        try {
            // Creates the key if it is missing. The throw sends a refusal to the same handler as a
            // failed write.
            if (!r.OpenKey(QLatin1Char('\\') + QString::fromLatin1(key->Path), true))
                throw ERegistryException(QString());
            r.WriteString(Name, Value);
        } catch (const Exception&) {
            RaiseHostError(70, QStringLiteral("Permission denied"));
        }
        return;
    }
    // Changes the environment of the whole host process: it outlasts the script, and programs
    // started later inherit it.
    qputenv(Name.toLocal8Bit().constData(), Value.toLocal8Bit());
}

void TWshEnvironment::Remove(const QString& Name)
{
    if (const std::optional<TEnvKey> key = EnvKeyOf(FKind)) {
        TRegistry r;
        r.SetRootKey(key->Root);
        try {
            // A missing key or variable is passed over without an error.
            if (r.OpenKey(QLatin1Char('\\') + QString::fromLatin1(key->Path), false))
                r.DeleteValue(Name);
        } catch (const Exception&) {
            RaiseHostError(70, QStringLiteral("Permission denied"));
        }
        return;
    }
    qunsetenv(Name.toLocal8Bit().constData());
}

QVariantList TWshEnvironment::_NewEnum() const
{
    QVariantList out;
    if (const std::optional<TEnvKey> key = EnvKeyOf(FKind)) {
        TRegistry r(KEY_READ);
        r.SetRootKey(key->Root);
        // A key that cannot be opened gives an empty list, not the host's variables.
        if (r.OpenKeyReadOnly(QLatin1Char('\\') + QString::fromLatin1(key->Path))) {
            QStringList names;
            r.GetValueNames(names);
            for (const QString& n : names)
                out << QVariant(n + QLatin1Char('=') + r.ReadString(n));
        }
        return out;
    }
    const QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const QString& n : env.keys())
        out << QVariant(n + QLatin1Char('=') + env.value(n));
    return out;
}

// --- Registry --------------------------------------------------------------------------------------------

namespace {

struct TRegName {
    QList<HKEY> ReadRoots; // in the order looked in
    HKEY WriteRoot = HKEY_CURRENT_USER;
    QString Key;           // below the root, from its top ("\…")
    QString Value;         // empty: the default value
    bool IsKey = false;    // the name ends in "\"
};

// Splits a name into root, key and value. "HKCU\Software\App\Size" gives key "\Software\App" and
// value "Size"; with a trailing backslash, "HKCU\Software\App\" gives the same key, an empty value
// and IsKey. An unknown root, or a root with no backslash after it, gives nullopt.
std::optional<TRegName> ParseRegName(const QString& Name)
{
    const qsizetype slash = Name.indexOf(QLatin1Char('\\'));
    if (slash <= 0)
        return std::nullopt;
    const QString root = Name.left(slash).toUpper();
    QString rest = Name.mid(slash + 1);
    TRegName n;
    QString prefix;
    if (root == QStringLiteral("HKCU") || root == QStringLiteral("HKEY_CURRENT_USER")) {
        n.ReadRoots = {HKEY_CURRENT_USER};
    } else if (root == QStringLiteral("HKLM") || root == QStringLiteral("HKEY_LOCAL_MACHINE")) {
        n.ReadRoots = {HKEY_LOCAL_MACHINE};
        n.WriteRoot = HKEY_LOCAL_MACHINE;
    } else if (root == QStringLiteral("HKCR") || root == QStringLiteral("HKEY_CLASSES_ROOT")) {
        // The classes are the user's over the machine's.
        n.ReadRoots = {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE};
        // WriteRoot keeps its default, so writes and deletions under HKCR touch only the user's
        // classes.
        prefix = QStringLiteral("Software\\Classes\\");
    } else {
        return std::nullopt;
    }
    n.IsKey = rest.endsWith(QLatin1Char('\\'));
    if (n.IsKey)
        rest.chop(1);
    const qsizetype last = rest.lastIndexOf(QLatin1Char('\\'));
    if (n.IsKey) {
        n.Key = rest;
    } else {
        n.Key = last < 0 ? QString() : rest.left(last);
        n.Value = last < 0 ? rest : rest.mid(last + 1);
    }
    n.Key = QLatin1Char('\\') + prefix + n.Key;
    // For a value directly below the root, such as "HKCU\Name", this leaves an empty key, meaning
    // the root itself.
    if (n.Key.endsWith(QLatin1Char('\\')))
        n.Key.chop(1);
    return n;
}

QVariantList BytesOf(const QByteArray& Data)
{
    QVariantList l;
    // The step through unsigned char keeps bytes in 0 to 255; a signed char would turn 0xFF into
    // -1.
    for (char c : Data)
        l << QVariant(static_cast<int>(static_cast<unsigned char>(c)));
    return l;
}

QVariant ValueOf(const TRegValue& V)
{
    switch (V.Type) {
    case REG_SZ:
        return V.Text;
    case REG_EXPAND_SZ:
        return ExpandWinEnvironmentStrings(V.Text);
    case REG_DWORD:
        // Comes back signed: 0xFFFFFFFF reads as -1.
        if (!V.KeepRaw)
            return static_cast<int>(V.Dword);
        return BytesOf(V.RawData());
    case REG_MULTI_SZ: {
        const QByteArray raw = V.RawData();
        // The raw data is UTF-16, two bytes a character.
        QString all(reinterpret_cast<const QChar*>(raw.constData()), raw.size() / 2);
        // The stored list ends in extra nulls. Without stripping them, "a", null, "b", null, null
        // would split into "a", "b" and empty strings instead of just two entries.
        while (all.endsWith(QChar(0)))
            all.chop(1);
        QVariantList l;
        if (!all.isEmpty())
            for (const QString& s : all.split(QChar(0)))
                l << s;
        return l;
    }
    default:
        return BytesOf(V.RawData());
    }
}

} // namespace

QVariant WshRegRead(const QString& Name)
{
    const QString missing = QStringLiteral("Unable to open registry key \"%1\" for reading.").arg(Name);
    const std::optional<TRegName> n = ParseRegName(Name);
    if (!n) {
        RaiseHostError(FileNotFound, QStringLiteral("Invalid root in registry key \"%1\".").arg(Name));
        return QVariant();
    }
    for (HKEY root : n->ReadRoots) {
        TRegistry r(KEY_READ);
        r.SetRootKey(root);
        TRegValue value;
        bool found = false;
        // A named value not found under one root is looked for under the next, while a key name
        // ends at the first root where this call succeeds, default value or not.
        if (r.ReadKeyValue(n->Key, n->Value, value, found)) {
            if (found)
                return ValueOf(value);
            // A key without a default value reads as empty, as the classic shell answers.
            if (n->IsKey)
                return QString();
        }
    }
    RaiseHostError(FileNotFound, missing);
    return QVariant();
}

void WshRegWrite(const QString& Name, const QVariant& Value, const QString& Type)
{
    const std::optional<TRegName> n = ParseRegName(Name);
    if (!n) {
        RaiseHostError(FileNotFound, QStringLiteral("Invalid root in registry key \"%1\".").arg(Name));
        return;
    }
    // Checked before the key is opened, since opening creates it and an unknown type should leave
    // nothing behind.
    const QString type = Type.trimmed().toUpper();
    if (type != QStringLiteral("REG_SZ") && type != QStringLiteral("REG_EXPAND_SZ") && type != QStringLiteral("REG_DWORD")
        && type != QStringLiteral("REG_BINARY")) {
        RaiseHostError(5, QStringLiteral("Invalid procedure call or argument"));
        return;
    }
    TRegistry r;
    r.SetRootKey(n->WriteRoot);
    try {
        if (!r.OpenKey(n->Key, true)) {
            RaiseHostError(70, QStringLiteral("Permission denied"));
            return;
        }
        if (type == QStringLiteral("REG_SZ")) {
            r.WriteString(n->Value, Value.toString());
        } else if (type == QStringLiteral("REG_EXPAND_SZ")) {
            r.WriteExpandString(n->Value, Value.toString());
        } else {
            bool ok = false;
            const qint64 number = Value.toLongLong(&ok);
            // The string types take anything as text; the other two need a number, or text that
            // reads as one, or a list.
            if (!ok && Value.typeId() != QMetaType::QVariantList) {
                RaiseHostError(13, QStringLiteral("Type mismatch"));
                return;
            }
            if (type == QStringLiteral("REG_DWORD")) {
                // Keeps the low 32 bits, so both 4294967295 and -1 are stored as 0xFFFFFFFF.
                r.WriteInteger(n->Value, static_cast<int>(static_cast<quint32>(number)));
            } else if (Value.typeId() == QMetaType::QVariantList) {
                QByteArray bytes;
                // Each element gives one byte, from its low eight bits.
                for (const QVariant& b : Value.toList())
                    bytes.append(static_cast<char>(b.toInt()));
                r.WriteBinaryData(n->Value, bytes);
            } else {
                const quint32 v = static_cast<quint32>(number);
                QByteArray bytes;
                // A plain number becomes four bytes, lowest first: 258 is stored as 02 01 00 00.
                for (int i = 0; i < 4; ++i)
                    bytes.append(static_cast<char>((v >> (8 * i)) & 0xFF));
                r.WriteBinaryData(n->Value, bytes);
            }
        }
    } catch (const Exception&) {
        RaiseHostError(70, QStringLiteral("Permission denied"));
    }
}

void WshRegDelete(const QString& Name)
{
    const QString failed = QStringLiteral("Unable to remove registry key \"%1\".").arg(Name);
    const std::optional<TRegName> n = ParseRegName(Name);
    if (!n) {
        RaiseHostError(FileNotFound, QStringLiteral("Invalid root in registry key \"%1\".").arg(Name));
        return;
    }
    TRegistry r;
    r.SetRootKey(n->WriteRoot);
    try {
        // The trailing backslash alone decides between deleting a key and deleting a value.
        if (n->IsKey) {
            if (!r.OpenKey(n->Key, false)) {
                RaiseHostError(FileNotFound, failed);
                return;
            }
            // Like the classic shell: a key with subkeys stays.
            if (r.HasSubKeys()) {
                RaiseHostError(-2147024891, failed);
                return;
            }
            // It was opened only to look for subkeys, and is closed before being deleted by its
            // full name.
            r.CloseKey();
            if (!r.DeleteKey(n->Key))
                RaiseHostError(FileNotFound, failed);
            return;
        }
        // A missing key and a missing value raise the same error, unlike TWshEnvironment::Remove,
        // which ignores both.
        if (!r.OpenKey(n->Key, false) || !r.DeleteValue(n->Value))
            RaiseHostError(FileNotFound, failed);
    } catch (const Exception&) {
        RaiseHostError(70, QStringLiteral("Permission denied"));
    }
}

// --- The shell's members ------------------------------------------------------------------------------------

QObject* TWshShell::Exec(const QString& Command) { return ExecCommandLine(Command, FControl); }

QObject* TWshShell::Environment(const QString& Kind)
{
    // ValidKind and EnvKeyOf compare exactly, so " user " has to become "USER" here.
    const QString kind = Kind.trimmed().toUpper();
    if (!TWshEnvironment::ValidKind(kind)) {
        RaiseHostError(5, QStringLiteral("Invalid procedure call or argument"));
        return nullptr;
    }
    return ScriptOwned(new TWshEnvironment(kind));
}

QVariant TWshShell::RegRead(const QString& Name) { return WshRegRead(Name); }

void TWshShell::RegWrite(const QString& Name, const QVariant& Value, const QString& Type)
{
    WshRegWrite(Name, Value, Type);
}

void TWshShell::RegDelete(const QString& Name) { WshRegDelete(Name); }

} // namespace script
