#pragma once
// Vazad's program entry. One Vazad per user: a second start hands the restore word to the running
// one and ends with exit code 0, making no window and writing no log. The first sets the
// application's title and default font, makes the main window through the factory it is given,
// lets it run its creation handler (which builds and starts the agent object) and runs the event
// loop until the application terminates.
//
// The factory is the seam between the entry and the main window: the program's main passes the
// window it is built with (the headless shell of HeadlessShellU until the real window exists).

#include <functional>
#include <memory>

// The main window as the entry meets it.
class IVazadMainWindow {
public:
    virtual ~IVazadMainWindow() = default;
    // The creation handler: splash, the "AgentGUI" log, the agent object and its start. A start
    // that fails or is cancelled leaves Terminated() true and the entry ends without a loop.
    virtual void Create() = 0;
    // A second start asked for the window: restore the application and raise the window.
    virtual void RestoreFromSecondStart() = 0;
    // The application was asked to end (a quit asked for before the loop runs would be lost).
    virtual bool Terminated() const = 0;
    // The desktop session ends (SIGTERM, SIGHUP, the session manager's quit): the normal close
    // without its questions (settings saved, the agent unregistered, no log-out activity asked
    // for), then the application ends. Called once the start is over; a second call does nothing.
    virtual void EndSession() = 0;
};

using TVazadMainWindowFactory = std::function<std::unique_ptr<IVazadMainWindow>()>;

// The application title the windows, task bar and tray show.
inline constexpr const char* VazadTitle = "Ixo Vazad";
// The single-instance key, also the restore word a second start sends.
inline constexpr const char* VazadInstanceKey = "QxAgentMutex";

// The whole program: the exit code. Needs no application object yet (it makes the QApplication).
// "--help" and "--version" are answered before anything starts; unknown options are named on
// standard error. A start that fails ends with exit code 1; the end of the desktop session, also
// during the start, with 0.
int VazadMain(int argc, char** argv, const TVazadMainWindowFactory& Factory);
