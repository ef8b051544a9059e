// ixo-sim-pbx: the simulated switch as a telephony service of its own. Serves the simulated PBX
// of one provider type on a local socket (the provider Vazad installs when its connection names
// a telephony service), answers control commands on the same socket (scripted events, the
// request log) and, with --record, prints every request and command as it comes. Ends on SIGINT
// or SIGTERM. With --command it is the client instead: the commands go to a switch already running.
#include "platform/tapi/TapiService.h"
#include "platform/tapi/TapiServiceAddress.h"
#include "sim/pbx/SimPbxCommands.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>

#include <csignal>
#include <cstdio>
#include <mutex>
#include <thread>

namespace {

// Serialises Print, which is called from the main thread and the script's thread, and from
// wherever the request callback and the control handler run.
std::mutex OutLock;

// Writes the line and its newline in one printf and flushes under the same lock, so lines from
// different threads do not mix. The flush matters when stdout is a pipe or a file: it would
// otherwise be buffered in blocks, and a reader following the output would see requests late.
void Print(const QString& Line)
{
    std::lock_guard lock(OutLock);
    std::printf("%s\n", Line.toUtf8().constData());
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    // The signals that end the program are waited for below; every thread inherits the mask.
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGINT);
    sigaddset(&stop, SIGTERM);
    // sigwait at the end of main needs these signals blocked, and a thread only inherits the mask
    // in force when it is created. This therefore has to stay ahead of the application object, the
    // service and the script thread.
    pthread_sigmask(SIG_BLOCK, &stop, nullptr);

    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("ixo-sim-pbx"));
    QCommandLineParser cl;
    cl.setApplicationDescription(QStringLiteral("The simulated switch of one provider type, served on a local socket.\n"
                                                "Types: ") +
                                 simpbx::ProviderNames().join(QStringLiteral(", ")));
    cl.addHelpOption();
    const QCommandLineOption type(QStringLiteral("type"), QStringLiteral("The provider type the switch plays."),
                                  QStringLiteral("provider name"));
    const QCommandLineOption socket(QStringLiteral("socket"),
                                    QStringLiteral("A name (a socket in $XDG_RUNTIME_DIR/ixo-tapi) or an absolute "
                                                   "socket path."),
                                    QStringLiteral("address"), QStringLiteral("ixo-sim-pbx"));
    const QCommandLineOption extension(QStringLiteral("extension"), QStringLiteral("The line's extension."),
                                       QStringLiteral("number"), QStringLiteral("1000"));
    const QCommandLineOption record(QStringLiteral("record"),
                                    QStringLiteral("Print each request of the program and each control command."));
    const QCommandLineOption script(QStringLiteral("script"),
                                    QStringLiteral("Run the control commands of this file in order once listening "
                                                   "(\"wait FUNCTION\" lines wait for the program's requests)."),
                                    QStringLiteral("file"));
    const QCommandLineOption ready(QStringLiteral("ready-file"),
                                   QStringLiteral("Write the socket's path here once listening."), QStringLiteral("file"));
    const QCommandLineOption command(QStringLiteral("command"),
                                     QStringLiteral("Send this control command to the switch already serving --socket, "
                                                    "print its answer and end (1 when it is an error)."),
                                     QStringLiteral("line"));
    cl.addOptions({type, socket, extension, record, script, ready, command});
    // process() ends the program by itself for --help and for an unknown option, so the code below
    // sees only well-formed command lines.
    cl.process(app);

    // Client mode returns from inside this block, so it needs no --type and creates no switch. It
    // gives 2 for an address that cannot be resolved, and 1 for a failed connection or a command
    // whose answer does not start with "ok".
    if (cl.isSet(command)) {
        QString path, error;
        if (!tapi::TapiServiceSocketPath(cl.value(socket), path, error)) {
            std::fprintf(stderr, "ixo-sim-pbx: %s\n", qPrintable(error));
            return 2;
        }
        tapi::TTapiControlClient control;
        if (!control.Connect(path, error)) {
            std::fprintf(stderr, "ixo-sim-pbx: no switch on %s: %s\n", qPrintable(path), qPrintable(error));
            return 1;
        }
        int failed = 0;
        // --command may be repeated; the values are sent in the order given over the one
        // connection. A failing command does not stop the later ones, it only makes the exit code
        // 1.
        for (const QString& line : cl.values(command)) {
            // An empty answer means there is no reply to show, so the error text is printed behind
            // "error " instead. It also counts as failed, since it does not start with "ok".
            const QString answer = control.Command(line, error);
            std::printf("%s\n", qPrintable(answer.isEmpty() ? QStringLiteral("error ") + error : answer));
            failed |= answer.startsWith(QLatin1String("ok")) ? 0 : 1;
        }
        return failed;
    }

    const QString provider = cl.value(type);
    const QString profile = simpbx::ProfileOf(provider);
    // --type has no default, so leaving it out gives an empty provider name that meets this same
    // check.
    if (profile.isEmpty()) {
        std::fprintf(stderr, "ixo-sim-pbx: --type is one of: %s\n",
                     qPrintable(simpbx::ProviderNames().join(QStringLiteral(", "))));
        return 2;
    }
    QString path, error;
    if (!tapi::TapiServiceSocketPath(cl.value(socket), path, error)) {
        std::fprintf(stderr, "ixo-sim-pbx: %s\n", qPrintable(error.isEmpty() ? QStringLiteral("no socket") : error));
        return 2;
    }
    auto pbx = std::make_shared<tapi::TSimPbxProvider>();
    if (!pbx->SetProfile(profile)) {
        std::fprintf(stderr, "ixo-sim-pbx: no switch profile \"%s\"\n", qPrintable(profile));
        return 2;
    }
    tapi::TSimDevice device;
    device.ProviderInfo = simpbx::ProviderInfoOf(provider);
    device.SwitchInfo = provider;
    device.LineName = QStringLiteral("Line ") + cl.value(extension);
    device.Addresses = {cl.value(extension)};
    pbx->SetDevices({device});
    const bool recording = cl.isSet(record);
    // The callback is installed before the service listens, so the requests of the first client
    // are printed too.
    if (recording)
        pbx->SetOnRequest([](const tapi::TSimRequest& R) { Print(QStringLiteral("pbx request ") + simpbx::RequestLine(R)); });

    simpbx::TSimPbxCommands commands(pbx);
    std::mutex commandLock;
    // The one way into the command interpreter, used by the service's control connections and by
    // the script thread. commandLock lets one command run at a time, and the scope around it ends
    // before printing, so output is not written with the lock held.
    auto execute = [&](const QString& Line) {
        QString answer;
        {
            std::lock_guard lock(commandLock);
            answer = commands.Execute(Line);
        }
        // The answer to "requests" is the whole request log, whose entries were already printed
        // one by one as they came, so it is left out of the recording.
        if (recording && !Line.startsWith(QLatin1String("requests")))
            Print(QStringLiteral("pbx control ") + Line + QStringLiteral(" -> ") + answer);
        return answer;
    };
    tapi::TTapiService service(pbx, QStringLiteral("ixo-sim-pbx ") + provider);
    // The handler has to be in place before Listen, because a client may send a command as soon as
    // the socket accepts connections.
    service.SetControlHandler(execute);
    if (!service.Listen(path, error)) {
        std::fprintf(stderr, "ixo-sim-pbx: cannot listen on %s: %s\n", qPrintable(path), qPrintable(error));
        return 1;
    }
    Print(QStringLiteral("ixo-sim-pbx: %1 (profile \"%2\", extension %3) on %4")
              .arg(provider, profile, cl.value(extension), path));
    // Written only after Listen has succeeded, so a program that waits for the path in this file
    // finds a socket to connect to. The path is stored in the file system's own encoding, followed
    // by a newline.
    if (cl.isSet(ready)) {
        QFile f(cl.value(ready));
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(QFile::encodeName(path) + '\n') < 0) {
            std::fprintf(stderr, "ixo-sim-pbx: cannot write %s\n", qPrintable(cl.value(ready)));
            return 1;
        }
    }
    std::thread scripted;
    if (cl.isSet(script)) {
        QFile f(cl.value(script));
        if (!f.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "ixo-sim-pbx: cannot read %s\n", qPrintable(cl.value(script)));
            return 2;
        }
        const QStringList lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
        scripted = std::thread([lines, &execute] {
            for (const QString& raw : lines) {
                // Trimming also removes the carriage return of a file with Windows line ends.
                // Blank lines and lines starting with "#" are skipped.
                const QString line = raw.trimmed();
                if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
                    continue;
                // A call a line refers to as "$last" is the one made last.
                QString expanded = line;
                // "last" answers "ok HANDLE" and mid(3) drops the "ok ": with the answer "ok 7",
                // the line "hangup $last" becomes "hangup 7". The query runs for each command
                // line, with or without "$last", so a recording shows it as well.
                expanded.replace(QStringLiteral("$last"), execute(QStringLiteral("last")).mid(3));
                const QString answer = execute(expanded);
                // A wait that fails ends the script, because the lines after it count on the
                // request it waited for. Errors of other commands do not stop it.
                if (answer.startsWith(QLatin1String("error")) && line.startsWith(QLatin1String("wait")))
                    return;
            }
        });
        scripted.detach();
    }
    int signal = 0;
    // The main thread sleeps here until SIGINT or SIGTERM arrives. No Qt event loop runs on it, so
    // anything added to main that depends on timers or queued signals would not be delivered.
    sigwait(&stop, &signal);
    // The service is stopped before the requests are counted for the closing line.
    service.Stop();
    if (recording)
        Print(QStringLiteral("pbx end: %1 requests").arg(pbx->Requests().size()));
    return 0;
}
