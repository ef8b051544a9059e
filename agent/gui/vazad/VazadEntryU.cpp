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

#include <QApplication>
#include <QFont>
#include <QFontDatabase>

int VazadMain(int argc, char** argv, const TVazadMainWindowFactory& Factory)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("vazad"));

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
    std::unique_ptr<TAgentAutomation> automation =
        StartAgentAutomation(QDBusConnection::sessionBus(), StartedByBus(QCoreApplication::arguments().mid(1)));
    if (automation)
        QObject::connect(automation.get(), &TAgentAutomation::LastObjectReleased, &app, [&] {
            // Ends the loop as the program's own end does, without asking the windows to close:
            // the window's close asks the user, and no one is there.
            if (loopRunning)
                QCoreApplication::exit(0);
            else
                released = true;
        });

    int code = 0;
    {
        std::unique_ptr<IVazadMainWindow> window = Factory();
        QObject::connect(&instance, &singleinstance::TSingleInstance::RestoreRequested, &app,
                         [w = window.get()] { w->RestoreFromSecondStart(); });
        window->Create();
        if (!window->Terminated()) {
            loopRunning = true;
            // Released during the start: the loop first delivers what is queued, then ends.
            if (released)
                QMetaObject::invokeMethod(&app, [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
            code = QApplication::exec();
            loopRunning = false;
        }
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
