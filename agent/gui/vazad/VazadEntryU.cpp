#include "agent/gui/vazad/VazadEntryU.h"

#include "agent/core/LargeDataU.h"
#include "agent/automation/QxAgentCOMStartU.h"
#include "agent/core/QxAgentProgramU.h"
#include "agent/core/QxAgentU.h"

#include "QxCommon/LogU.h"
#include "QxCommon/QxRegistryU.h"
#include "platform/singleinstance/SingleInstance.h"
#include "platform/sound/QtSoundPlayer.h"
#include "platform/sound/SoundScheme.h"
#include "QxCommon/OSAPIU.h"
#include "QxCommon/ProgramOptionsU.h"
#include "agent/session/QxUserU.h"

#include <QApplication>
#include <QFont>
#include <QFontDatabase>
#include <QSessionManager>
#include <QSocketNotifier>
#include <QTimer>
#include <QWidget>

#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

const TProgramUsage Usage = {
    "vazad", "Ixo Vazad", "the contact-centre agent's program",
    "[-c CONNECTION] [-autoregister|-autologin] [-l USER] [-p PASSWORD] [-e EXTENSION] [-t TICKET] [-m]\n"
    "             [-sso|-nosso] [-automation]",
    "  -c CONNECTION   log in through this connection (as Tessaly names it)\n"
    "  -autoregister   log in and register at once with -l, -p and -e\n"
    "  -autologin      log in at once with the remembered user\n"
    "  -l USER         the agent's user name\n"
    "  -p PASSWORD     the agent's password\n"
    "  -e EXTENSION    the extension (directory number) to register on\n"
    "  -t TICKET       log in with a ticket\n"
    "  -m              monitor only\n"
    "  -sso, -nosso    use single sign-on, or not\n"
    "  -automation     started by the session bus for an automation client\n"};

// The signals that end a desktop session reach the event loop through a socket pair: the handler
// only writes a byte, the loop does the rest.
int SignalFds[2] = {-1, -1};

void OnEndSignal(int)
{
    const char b = 1;
    [[maybe_unused]] const ssize_t n = ::write(SignalFds[1], &b, 1);
}

// Sends SIGTERM and SIGHUP to Handler through the loop; the previous handlers come back with the
// object.
class TEndSignals {
public:
    explicit TEndSignals(std::function<void()> Handler)
    {
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, SignalFds) != 0)
            return;
        ::fcntl(SignalFds[1], F_SETFL, O_NONBLOCK);
        FNotifier = std::make_unique<QSocketNotifier>(SignalFds[0], QSocketNotifier::Read);
        QObject::connect(FNotifier.get(), &QSocketNotifier::activated, FNotifier.get(), [H = std::move(Handler)] {
            char b[16];
            [[maybe_unused]] const ssize_t n = ::read(SignalFds[0], b, sizeof b);
            H();
        });
        struct sigaction sa {};
        sa.sa_handler = OnEndSignal;
        sigemptyset(&sa.sa_mask);
        sa.sa_flags = SA_RESTART;
        ::sigaction(SIGTERM, &sa, &FOldTerm);
        ::sigaction(SIGHUP, &sa, &FOldHup);
        FInstalled = true;
    }
    ~TEndSignals()
    {
        if (FInstalled) {
            ::sigaction(SIGTERM, &FOldTerm, nullptr);
            ::sigaction(SIGHUP, &FOldHup, nullptr);
        }
        FNotifier.reset();
        for (int& fd : SignalFds)
            if (fd >= 0) {
                ::close(fd);
                fd = -1;
            }
    }
    TEndSignals(const TEndSignals&) = delete;
    TEndSignals& operator=(const TEndSignals&) = delete;

private:
    std::unique_ptr<QSocketNotifier> FNotifier;
    struct sigaction FOldTerm {};
    struct sigaction FOldHup {};
    bool FInstalled = false;
};

} // namespace

int VazadMain(int argc, char** argv, const TVazadMainWindowFactory& Factory)
{
    // Answered before the application object, which needs a display.
    if (const std::optional<int> answered = AnswerStandardOptions(argc, argv, Usage))
        return *answered;

    // The web panels' engine shares the window's OpenGL contexts: set before the application.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("vazad"));
    // The launcher and the window system match the windows to vazad.desktop by this name.
    QGuiApplication::setDesktopFileName(QStringLiteral("vazad"));
    // After Qt took its own options (-platform, -style, ...) out.
    ReportUnknownOptions(Usage.Program, TQxUser::UnknownCommandLineOptions(QCoreApplication::arguments().mid(1)));

    // Before anything is logged or shown: a second start only wakes the first.
    singleinstance::TSingleInstance instance(QString::fromLatin1(VazadInstanceKey));
    if (!instance.Acquire()) {
        instance.NotifyHolder();
        return 0;
    }

    // The master logger exists before the first log (level none, no file until the log-in sets
    // one up) and outlives every window; it is freed last, after waiting for logging threads.
    auto master = std::make_unique<TQxMasterLogger>(QStringLiteral("Vazad"));
    CopyLegacySettings();
    LoadProgramStartTables();

    // A fresh profile has no sound scheme to register the program's events in; the player rings.
    EnsureUserSoundScheme();
    TQtSoundPlayer sounds;
    SetSoundPlayer(&sounds);

    // Forms that use the default font follow the desktop's general font.
    QFont font = QApplication::font();
    font.setFamily(QFontDatabase::systemFont(QFontDatabase::GeneralFont).family());
    QApplication::setFont(font);
    // No display name: the window system would append it to the main window's exact caption.

    // The automation objects and their bus name come before the main window, so that a client the
    // bus started this program for finds them; a program the bus started ends at the last release.
    // A last release during the start (which may run dialogs of its own) must not end their loops;
    // it ends the program once the start is over (a quit before the loop runs would be lost).
    bool loopRunning = false;
    bool released = false;
    bool releaseEnded = false;
    std::unique_ptr<TAgentAutomation> automation =
        StartAgentAutomation(QDBusConnection::sessionBus(), StartedByBus(QCoreApplication::arguments().mid(1)));
    if (automation)
        QObject::connect(automation.get(), &TAgentAutomation::LastObjectReleased, &app, [&] {
            // Ends the loop as the program's own end does, without asking the windows to close:
            // the window's close asks the user, and no one is there.
            if (loopRunning) {
                releaseEnded = true;
                QCoreApplication::exit(0);
            } else {
                released = true;
            }
        });

    int code = 0;
    {
        std::unique_ptr<IVazadMainWindow> window = Factory();
        QObject::connect(&instance, &singleinstance::TSingleInstance::RestoreRequested, &app,
                         [w = window.get()] { w->RestoreFromSecondStart(); });
        // The desktop session's end: once running, the window closes without questions; during the
        // start the dialog that waits (the log-in) is closed, which ends the start, and a start
        // that got through anyway is closed the same way right after.
        bool endRequested = false;
        // During the start, every dialog that comes up from then on is closed as well.
        QTimer closeDialogs;
        closeDialogs.setInterval(50);
        QObject::connect(&closeDialogs, &QTimer::timeout, &app, [&] {
            if (loopRunning)
                closeDialogs.stop();
            else if (QWidget* modal = QApplication::activeModalWidget())
                modal->close();
        });
        auto endSession = [&] {
            endRequested = true;
            if (loopRunning) {
                window->EndSession();
                return;
            }
            if (QWidget* modal = QApplication::activeModalWidget())
                modal->close();
            closeDialogs.start();
        };
        TEndSignals endSignals(endSession);
        const QMetaObject::Connection commit = QObject::connect(
            &app, &QGuiApplication::commitDataRequest, &app, [&](QSessionManager&) { endSession(); });
        const QMetaObject::Connection quitting = QObject::connect(&app, &QCoreApplication::aboutToQuit, &app, [&] {
            // A quit that came neither through the window nor the last release (the session
            // manager's): the same end.
            if (loopRunning && !releaseEnded && !window->Terminated())
                window->EndSession();
        });
        window->Create();
        if (!window->Terminated()) {
            loopRunning = true;
            // Released during the start: the loop first delivers what is queued, then ends.
            if (released)
                QMetaObject::invokeMethod(&app, [&] {
                    releaseEnded = true;
                    QCoreApplication::exit(0);
                }, Qt::QueuedConnection);
            if (endRequested)
                QMetaObject::invokeMethod(&app, [&] { window->EndSession(); }, Qt::QueuedConnection);
            code = QApplication::exec();
            loopRunning = false;
        } else if (!endRequested) {
            code = 1; // the start failed or was given up
        }
        QObject::disconnect(commit);
        QObject::disconnect(quitting);
    }
    // What the window left behind: the agent object (normally gone with the window) and the
    // large-data cache.
    if (TQxAgent* agent = QxAgent()) {
        SetQxAgent(nullptr);
        delete agent;
    }
    automation.reset();
    SetSoundPlayer(nullptr);
    DeleteLargeDataCache();
    master.reset();
    return code;
}
