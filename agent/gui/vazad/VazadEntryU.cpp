#include "agent/gui/vazad/VazadEntryU.h"

#include "agent/core/LargeDataU.h"
#include "agent/automation/QxAgentCOMStartU.h"
#include "agent/core/QxAgentProgramU.h"
#include "agent/core/QxAgentU.h"

#include "QxCommon/LogU.h"
#include "QxCommon/QxRegistryU.h"
#include "platform/appserver/SocketConnection.h"
#include "platform/singleinstance/SingleInstance.h"
#include "platform/sound/QtSoundPlayer.h"
#include "platform/sound/SoundScheme.h"
#include "QxCommon/OSAPIU.h"
#include "QxCommon/ProgramOptionsU.h"
#include "agent/session/QxUserU.h"

#include <QApplication>
#include <QDBusConnection>
#include <QFont>
#include <QFontDatabase>
#include <QEvent>
#include <QGuiApplication>
#include <QSocketNotifier>
#include <QTimer>
#include <QWidget>

#include <X11/Xlib.h>

#include <cstdio>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <thread>
#include <fcntl.h>
#include <semaphore.h>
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

// How long each application-server reply is waited for once an end signal came (the main
// window's way out waits as long): a call that waits when the signal comes holds the loop up no
// longer.
constexpr int EndReplyWaitMs = 3000;
sem_t EndGuardArmed;

void OnEndSignal(int)
{
    const int saved = errno;
    const char b = 1;
    [[maybe_unused]] const ssize_t n = ::write(SignalFds[1], &b, 1);
    appserver::CutReplyWaits(EndReplyWaitMs);
    ::sem_post(&EndGuardArmed);
    errno = saved;
}

// Sends SIGTERM, SIGHUP and SIGINT (Ctrl+C in the terminal that started the program) to Handler
// through the loop; the previous handlers come back with the object.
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
        ::sigaction(SIGINT, &sa, &FOldInt);
        FInstalled = true;
    }
    ~TEndSignals()
    {
        if (FInstalled) {
            ::sigaction(SIGTERM, &FOldTerm, nullptr);
            ::sigaction(SIGHUP, &FOldHup, nullptr);
            ::sigaction(SIGINT, &FOldInt, nullptr);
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
    struct sigaction FOldInt {};
    bool FInstalled = false;
};

// The X connection lost: the platform ends the program, from the loop (Qt calls exit()) or from
// whichever thread meets it first in Xlib (whose handler calls exit() as well). Both come to
// LogOutAndEnd while the loop runs: the first logs the agent out at the server, without the
// window, which can no longer be drawn nor ask anything, and ends the process at once (what exit()
// would run next, the objects' destructors, would race the other threads still using them); a
// later one waits for that end. The log files are written unbuffered: nothing is lost.
std::atomic<bool> GLoopRunning{false};
std::atomic<bool> GEnding{false};
XIOErrorHandler GPlatformXIOError = nullptr;

[[noreturn]] void LogOutAndEnd()
{
    if (GEnding.exchange(true))
        for (;;)
            ::pause();
    std::fprintf(stderr, "vazad: the X connection is lost: the agent is logged out\n");
    if (TQxAgent* agent = QxAgent())
        agent->UnregisterAgent();
    std::fflush(nullptr);
    ::_exit(1);
}

void LeftByExit()
{
    if (GLoopRunning.load())
        LogOutAndEnd();
}

int XConnectionLost(Display* Dpy)
{
    if (GLoopRunning.load())
        LogOutAndEnd();
    return GPlatformXIOError ? GPlatformXIOError(Dpy) : 0;
}

// The session bus gone (the desktop session ending, the bus daemon ended): automation clients can
// no longer reach the agent. Noticed through the bus library's local "Disconnected" signal and,
// should that not come, a look every second; reported once, on standard error and in the
// program's log. The program runs on.
class TSessionBusWatch : public QObject {
    Q_OBJECT
public:
    explicit TSessionBusWatch(QDBusConnection Bus) : FBus(std::move(Bus))
    {
        FBus.connect(QString(), QStringLiteral("/org/freedesktop/DBus/Local"), QStringLiteral("org.freedesktop.DBus.Local"),
                     QStringLiteral("Disconnected"), this, SLOT(Lost()));
        FLook.setInterval(1000);
        connect(&FLook, &QTimer::timeout, this, [this] {
            if (!FBus.isConnected())
                Lost();
        });
        FLook.start();
    }

public Q_SLOTS:
    void Lost()
    {
        if (FReported)
            return;
        FReported = true;
        FLook.stop();
        const QString text = QStringLiteral("The session bus is gone: automation clients can no longer reach the agent");
        std::fprintf(stderr, "vazad: %s\n", qPrintable(text));
        if (TQxMasterLogger* master = MasterLogger())
            master->WriteToLog(QStringLiteral("Vazad"), LOG_LVL_ERROR, text);
    }

private:
    QDBusConnection FBus;
    QTimer FLook;
    bool FReported = false;
};

// Once the program's end has begun it ends within EndGuardMs, whatever its peers do: the orderly
// end waits a short while at most on each server, and should it still be running then (a peer or
// a thread that holds it up in a way no wait bounds), this ends the process from a thread of its
// own. The servers see the connections close. Exit code 1: the orderly end did not finish. Armed
// by the end signals themselves (the loop may be held up when they come) and by the loop.
constexpr int EndGuardMs = 12000;

class TEndGuard {
public:
    TEndGuard()
    {
        ::sem_init(&EndGuardArmed, 0, 0);
        FThread = std::thread([this] { Run(); });
    }
    TEndGuard(const TEndGuard&) = delete;
    TEndGuard& operator=(const TEndGuard&) = delete;
    ~TEndGuard()
    {
        Disarm();
        ::sem_destroy(&EndGuardArmed);
    }

    // The end has begun: the first call starts the count (from a signal handler: sem_post).
    void Arm() { ::sem_post(&EndGuardArmed); }

    // The end is over (before what the guard's report needs goes).
    void Disarm()
    {
        {
            std::lock_guard lock(FLock);
            FDisarmed = true;
        }
        FChanged.notify_all();
        ::sem_post(&EndGuardArmed);
        if (FThread.joinable())
            FThread.join();
    }

private:
    void Run()
    {
        while (::sem_wait(&EndGuardArmed) != 0 && errno == EINTR) {
        }
        std::unique_lock lock(FLock);
        const auto due = std::chrono::steady_clock::now() + std::chrono::milliseconds(EndGuardMs);
        if (FChanged.wait_until(lock, due, [this] { return FDisarmed; }))
            return;
        const char* text = "The program's end took too long: the process ends now";
        std::fprintf(stderr, "vazad: %s\n", text);
        std::fflush(stderr);
        if (TQxMasterLogger* master = MasterLogger())
            master->WriteToLog(QStringLiteral("Vazad"), LOG_LVL_ERROR, QString::fromLatin1(text));
        ::_exit(1);
    }

    std::mutex FLock;
    std::condition_variable FChanged;
    std::thread FThread;
    bool FDisarmed = false;
};

// The platform's quit (the session manager's "Die", with or without a save before it) reaches the
// application as a Quit event, which would ask the windows to close: the main window's close asks
// the agent whether to end. Ended sees it first and takes it unless the program ends already.
class TPlatformQuit : public QObject {
public:
    explicit TPlatformQuit(std::function<bool()> Ended) : FEnded(std::move(Ended)) {}

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override
    {
        return Event->type() == QEvent::Quit && Watched == QCoreApplication::instance() && FEnded();
    }

private:
    std::function<bool()> FEnded;
};

} // namespace

int VazadMain(int argc, char** argv, const TVazadMainWindowFactory& Factory)
{
    // Answered before the application object, which needs a display. Words that are no option
    // are never named: a mistyped option's value may be a password.
    if (const std::optional<int> answered = AnswerCommandLine(argc, argv, Usage, &TQxUser::UnknownCommandLineOptions,
                                                              &TQxUser::CommandLineOptionsWithoutValue))
        return *answered;

    // The web panels' engine shares the window's OpenGL contexts: set before the application.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("vazad"));
    // The launcher and the window system match the windows to vazad.desktop by this name.
    QGuiApplication::setDesktopFileName(QStringLiteral("vazad"));
    // The program ends through its window's close or the session's end, never because the last
    // window shown closed (a dialog, while the main window is hidden).
    QGuiApplication::setQuitOnLastWindowClosed(false);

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
    std::unique_ptr<TSessionBusWatch> busWatch;
    if (automation)
        busWatch = std::make_unique<TSessionBusWatch>(QDBusConnection::sessionBus());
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
    TEndGuard endGuard;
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
            endGuard.Arm();
            if (loopRunning) {
                window->EndSession();
                return;
            }
            if (QWidget* modal = QApplication::activeModalWidget())
                modal->close();
            closeDialogs.start();
        };
        TEndSignals endSignals(endSession);
        // The session manager's "Die" (a save before it, "commitDataRequest", may be a mere
        // checkpoint and ends nothing). Carried out from the loop, not from inside the session
        // manager's message (and never after this block).
        QObject queuedEnd;
        TPlatformQuit platformQuit([&] {
            if (releaseEnded || window->Terminated())
                return false;
            QMetaObject::invokeMethod(&queuedEnd, [&] { endSession(); }, Qt::QueuedConnection);
            return true;
        });
        app.installEventFilter(&platformQuit);
        const QMetaObject::Connection quitting = QObject::connect(&app, &QCoreApplication::aboutToQuit, &app, [&] {
            // A quit that came neither through the window nor the last release (the session
            // manager's): the same end.
            if (loopRunning && !releaseEnded && !window->Terminated()) {
                endGuard.Arm();
                window->EndSession();
            }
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
            static const bool hooked = std::atexit(LeftByExit) == 0;
            if (hooked && qGuiApp->nativeInterface<QNativeInterface::QX11Application>() && !GPlatformXIOError)
                GPlatformXIOError = XSetIOErrorHandler(XConnectionLost);
            GLoopRunning = hooked;
            code = QApplication::exec();
            GLoopRunning = false;
            loopRunning = false;
        } else if (!endRequested) {
            code = 1; // the start failed or was given up
        }
        app.removeEventFilter(&platformQuit);
        QObject::disconnect(quitting);
        // However the program ends, what follows (the window, the agent and their threads) is
        // bounded too.
        endGuard.Arm();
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
    endGuard.Disarm();
    master.reset();
    return code;
}

#include "VazadEntryU.moc"
