/*
 * Turns a script's command text into a desktop open or a program start. RunCommandLine expands
 * variables, then tries three readings in order: a URL, an existing file or folder that is no
 * program, and a program to start. For the last two, SplitWinCommandLine cuts off the program and
 * SplitWinArguments splits the rest. Every failure is raised through RaiseHostError and followed
 * by a return, so nothing further is tried. Programs that outlive their script go into a list
 * shared between threads, which GKeptLock guards.
 */
#include "platform/script/objects/CommandLine.h"

#include "platform/registry/WinPath.h"
#include "platform/script/HostError.h"
#include "platform/script/ScriptControl.h"
#include "platform/shell/ShellU.h"

#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

#include <chrono>
#include <mutex>
#include <vector>

namespace script {

namespace {

constexpr int FileNotFound = -2147024894;

// Only space and tab part arguments; a line break stays inside the argument it stands in.
bool Blank(QChar C) { return C == QLatin1Char(' ') || C == QLatin1Char('\t'); }

// Programs waited for past the run's deadline run on. The list holds them until their object is
// gone, which is after they end and the event loop frees them: one still running when this
// program exits is left running (a QProcess destructor would kill it) and is still held, not lost.
std::mutex GKeptLock;
std::vector<QProcess*>& Kept()
{
    // The vector itself is never deleted, so a destroyed signal that comes late in the program's
    // exit still finds it.
    static auto* kept = new std::vector<QProcess*>;
    return *kept;
}

// Takes over the process object: the caller must not touch it afterwards, as it may be deleted
// before this returns.
void Keep(QProcess* Process)
{
    // A process that has ended sends no further finished signal, so the deleteLater below would
    // never be called for it.
    if (Process->state() == QProcess::NotRunning) {
        delete Process;
        return;
    }
    {
        std::lock_guard<std::mutex> l(GKeptLock);
        Kept().push_back(Process);
    }
    // The pointer serves only as a value to look up: when destroyed is sent, the QProcess part of
    // the object is already gone.
    QObject::connect(Process, &QObject::destroyed, [Process] {
        std::lock_guard<std::mutex> l(GKeptLock);
        std::erase(Kept(), Process);
    });
    // deleteLater and not delete, as the object is still sending its finished signal at that
    // moment.
    QObject::connect(Process, &QProcess::finished, Process, &QObject::deleteLater);
}

// The desktop's services belong to the GUI thread, not to a script thread.
bool OpenOnHostThread(TScriptControl& Control, const QUrl& Url)
{
    // The lambda writes to this local by reference, so the code relies on OnHostThread returning
    // only after the lambda has run.
    bool opened = false;
    Control.OnHostThread([&] { opened = ShellOpener().Open(Url); });
    return opened;
}

} // namespace

// Walks the text once, gathering the current argument in cur. An unclosed quote runs to the end of
// the text and raises no error.
QStringList SplitWinArguments(const QString& S)
{
    QStringList args;
    QString cur;
    bool inArg = false;
    bool quoted = false;
    for (qsizetype i = 0; i < S.size(); ++i) {
        const QChar c = S.at(i);
        if (!quoted && Blank(c)) {
            if (inArg)
                args << cur;
            cur.clear();
            inArg = false;
            continue;
        }
        // Kept apart from cur being empty, so that a bare pair of quotes still yields an argument:
        // a "" b gives three, the middle one empty.
        inArg = true;
        if (c == QLatin1Char('\\')) {
            qsizetype n = 0;
            while (i + n < S.size() && S.at(i + n) == QLatin1Char('\\'))
                ++n;
            // n is the length of the backslash run. Three backslashes and a quote give one
            // backslash and a literal quote; two and a quote give one backslash, and the quote
            // then toggles quoting.
            if (i + n < S.size() && S.at(i + n) == QLatin1Char('"')) {
                cur += QString(n / 2, QLatin1Char('\\'));
                if (n % 2 == 1) {
                    cur += QLatin1Char('"');
                    i += n; // past the quote
                } else {
                    // Stops on the last backslash of the run; the loop's own step then lands on
                    // the quote.
                    i += n - 1; // the quote is handled next
                }
            } else {
                cur += QString(n, QLatin1Char('\\'));
                i += n - 1;
            }
            continue;
        }
        if (c == QLatin1Char('"')) {
            // The text stays quoted after a doubled quote: "a""b c" is the single argument a"b c.
            if (quoted && i + 1 < S.size() && S.at(i + 1) == QLatin1Char('"')) {
                cur += QLatin1Char('"');
                ++i;
            } else {
                quoted = !quoted;
            }
            continue;
        }
        cur += c;
    }
    if (inArg)
        args << cur;
    return args;
}

// Backslashes have no special meaning in the program part, so a quoted "C:\My Apps\x.exe" /s gives
// that path and one argument. Without the quotes the program would be C:\My.
TCommandLine SplitWinCommandLine(const QString& Text)
{
    TCommandLine cl;
    qsizetype i = 0;
    while (i < Text.size() && Blank(Text.at(i)))
        ++i;
    if (i < Text.size() && Text.at(i) == QLatin1Char('"')) {
        const qsizetype end = Text.indexOf(QLatin1Char('"'), i + 1);
        // With no closing quote the program takes all the remaining text and no arguments are
        // left.
        cl.Program = Text.mid(i + 1, end < 0 ? -1 : end - i - 1);
        i = end < 0 ? Text.size() : end + 1;
    } else {
        const qsizetype start = i;
        while (i < Text.size() && !Blank(Text.at(i)))
            ++i;
        cl.Program = Text.mid(start, i - start);
    }
    cl.Arguments = SplitWinArguments(Text.mid(i));
    return cl;
}

QString LoggableUrl(const QUrl& Url)
{
    QString s = Url.scheme() + QLatin1Char(':');
    if (!Url.host().isEmpty() || Url.scheme() == QStringLiteral("file"))
        s += QStringLiteral("//") + Url.host();
    // The path of a mailto URL is the recipient's address, so only the scheme is logged.
    if (Url.scheme() != QStringLiteral("mailto"))
        s += Url.path();
    return s;
}

int RunCommandLine(const QString& Command, bool Wait, TScriptControl& Control, const QString& WorkingDir)
{
    const QString text = ExpandWinEnvironmentStrings(Command).trimmed();
    // At least two characters must stand before the colon, so the drive in C:\a.exe is not taken
    // for a scheme.
    static const QRegularExpression scheme(QStringLiteral("^([A-Za-z][A-Za-z0-9+.-]+):"));
    const QRegularExpressionMatch m = scheme.match(text);
    // Text with a space in it is treated as a program with arguments, even if it begins like a
    // URL.
    if (m.hasMatch() && !text.contains(QLatin1Char(' '))) {
        const QString s = m.captured(1).toLower();
        if (s != QStringLiteral("http") && s != QStringLiteral("https") && s != QStringLiteral("mailto")
            && s != QStringLiteral("file")) {
            RaiseHostError(5, QStringLiteral("Invalid procedure call or argument"));
            return 0;
        }
        const QUrl url(text);
        Control.Log(QStringLiteral("open ") + LoggableUrl(url));
        if (!OpenOnHostThread(Control, url))
            RaiseHostError(FileNotFound, QStringLiteral("The system cannot find the file specified."));
        return 0;
    }
    const TCommandLine cl = SplitWinCommandLine(text);
    if (cl.Program.isEmpty()) {
        RaiseHostError(5, QStringLiteral("Invalid procedure call or argument"));
        return 0;
    }
    // Only a backslash anywhere or a colon in second place marks a Windows path; a bare name or a
    // /usr/bin path is used as it stands.
    const bool windowsPath = cl.Program.contains(QLatin1Char('\\'))
                             || (cl.Program.size() >= 2 && cl.Program.at(1) == QLatin1Char(':'));
    QString program = windowsPath ? WinPathToLocal(cl.Program) : cl.Program;
    const QFileInfo info(program);
    // Folders are asked for separately because they usually carry the execute permission too.
    // Arguments play no part when the desktop opens the file.
    if (info.exists() && (info.isDir() || !info.isExecutable())) {
        const QUrl url = QUrl::fromLocalFile(info.absoluteFilePath());
        Control.Log(QStringLiteral("open ") + LoggableUrl(url));
        if (!OpenOnHostThread(Control, url))
            RaiseHostError(FileNotFound, QStringLiteral("The system cannot find the file specified."));
        return 0;
    }
    // A bare name is searched for in the PATH, while a name with a slash must itself be an
    // executable file. Both failures leave program empty and meet in the check below.
    if (!program.contains(QLatin1Char('/')))
        program = QStandardPaths::findExecutable(program);
    else if (!info.exists() || !info.isExecutable())
        program.clear();
    if (program.isEmpty()) {
        RaiseHostError(FileNotFound, QStringLiteral("The system cannot find the file specified."));
        return 0;
    }
    // The log gets the number of arguments, not their text.
    const QString lead = QStringLiteral("Run %1, %2 arguments, ").arg(program).arg(cl.Arguments.size());
    if (!Wait) {
        qint64 pid = 0;
        if (!QProcess::startDetached(program, cl.Arguments, WorkingDir, &pid)) {
            RaiseHostError(FileNotFound, QStringLiteral("The system cannot find the file specified."));
            return 0;
        }
        Control.Log(lead + QStringLiteral("no wait, pid %1").arg(pid));
        return 0;
    }
    auto* p = new QProcess;
    p->setProgram(program);
    p->setArguments(cl.Arguments);
    if (!WorkingDir.isEmpty())
        p->setWorkingDirectory(WorkingDir);
    // A program that reads its input gets end of file at once, where an open pipe would keep it
    // waiting for input nobody sends.
    p->setStandardInputFile(QProcess::nullDevice());
    p->start();
    if (!p->waitForStarted(10000)) {
        delete p;
        RaiseHostError(FileNotFound, QStringLiteral("The system cannot find the file specified."));
        return 0;
    }
    // Read while the process runs, since processId gives 0 once it has ended.
    const qint64 pid = p->processId();
    // No event loop: the script waits, the program's output is not read.
    while (!p->waitForFinished(50)) {
        // waitForFinished returns false both when the 50 ms are over and when the process had
        // already ended; the state tells the two apart.
        if (p->state() == QProcess::NotRunning)
            break;
        if (std::chrono::steady_clock::now() >= Control.RunDeadline()) {
            Control.Log(lead + QStringLiteral("wait, pid %1, still running at the script's time-out").arg(pid));
            // Ownership passes to Keep here, so this branch must leave without the delete below.
            Keep(p);
            Control.Interrupt();
            return 0;
        }
    }
    // After a crash exitCode holds the signal number: signal 11 gives 139.
    const int code = p->exitStatus() == QProcess::CrashExit ? 128 + p->exitCode() : p->exitCode();
    delete p;
    Control.Log(lead + QStringLiteral("wait, pid %1, exit code %2").arg(pid).arg(code));
    return code;
}

} // namespace script
