// Vistrel's entry: one instance per user session (a second start hands its pop request to the
// first and ends), the automation server's switches, then the hidden main window.

#include "QxCommon/ProgramOptionsU.h"
#include "QxCommon/gui/QxMessageBoxDialogsU.h"
#include "platform/automation/Automation.h"
#include "platform/singleinstance/SingleInstance.h"
#include "screen-pop/QxCommandLineParamsU.h"
#include "screen-pop/QxVistrel_Main.h"
#include "screen-pop/UnitQxVistrel.h"

#include <QDBusConnection>
#include <QTimer>

#include <functional>

#include <malloc.h>

#include <cstdio>

namespace {

const TProgramUsage Usage = {
    "vistrel", "Ixo Vistrel", "the screen-pop program",
    "[norvanefarlanepop:POP] [/regserver|/unregserver|/regserverperuser|/unregserverperuser|-automation]",
    "  norvanefarlanepop:POP  hand a pop request from the browser-based agent to the running program\n"
    "  /regserver             register the automation server for this user (the package's\n"
    "                         activation file serves every user)\n"
    "  /unregserver           remove that registration\n"
    "  /regserverperuser      the same as /regserver\n"
    "  /unregserverperuser    the same as /unregserver\n"
    "  -automation            started by the session bus for an automation client\n"};

// Calls Ended once the bus connection is lost: on the bus library's local "Disconnected" signal,
// and, should that not reach the program, when a look every second finds the connection closed.
class TBusWatch : public QObject {
    Q_OBJECT
public:
    TBusWatch(QDBusConnection Bus, QObject* Parent, std::function<void()> Ended)
        : QObject(Parent), FBus(std::move(Bus)), FEnded(std::move(Ended))
    {
        FBus.connect(QString(), QStringLiteral("/org/freedesktop/DBus/Local"), QStringLiteral("org.freedesktop.DBus.Local"),
                     QStringLiteral("Disconnected"), this, SLOT(Lost()));
        auto* look = new QTimer(this);
        look->setInterval(1000);
        connect(look, &QTimer::timeout, this, [this] {
            if (!FBus.isConnected())
                Lost();
        });
        look->start();
    }

public Q_SLOTS:
    void Lost()
    {
        if (FDone)
            return;
        FDone = true;
        FEnded();
    }

private:
    QDBusConnection FBus;
    std::function<void()> FEnded;
    bool FDone = false;
};

void EndWhenBusGone(const QDBusConnection& Bus, QObject* Parent, std::function<void()> Ended)
{
    new TBusWatch(Bus, Parent, std::move(Ended));
}

} // namespace

int main(int argc, char** argv)
{
    // Before anything starts, the forwarding to a running instance included: a word with a dash,
    // or a slash as Windows writes options ("/?"), that is no switch of ours is unknown (a pop
    // request from the browser starts with neither).
    const auto unknown = [](const QStringList& Words) {
        QStringList unknown;
        for (const QString& w : Words)
            if ((w.startsWith(QLatin1Char('-')) || w.startsWith(QLatin1Char('/')))
                && automation::ServerSwitchOf(w) == automation::TServerSwitch::None)
                unknown << w;
        return unknown;
    };
    if (const std::optional<int> answered = AnswerCommandLine(argc, argv, Usage, unknown))
        return *answered;

    // The program runs all day and now and then takes a large request on a thread of its own.
    // Blocks of 256 KiB and more are mapped on their own and go back to the system when freed; by
    // default the allocator raises that bound to the largest block freed so far and keeps such
    // blocks in its per-thread heaps, so the memory of a large request would stay with the
    // program.
    ::mallopt(M_MMAP_THRESHOLD, 256 * 1024);

    QStringList params;
    for (int i = 1; i < argc; ++i)
        params << QString::fromLocal8Bit(argv[i]);
    params = WithoutQtOptions(params);

    // The lock of the user's private runtime folder (the same as Vazad's); pops reach a running
    // instance over its listener, so this one only holds the lock.
    singleinstance::TSingleInstance instance(QStringLiteral("QxVistrelMutex"));
    if (!instance.Acquire(false)) {
        ForwardPopToRunningInstance(params);
        return 0;
    }

    const QString service = QString::fromLatin1(VistrelProgId);
    const automation::TServerSwitch serverSwitch = automation::FindServerSwitch(params);
    if (serverSwitch != automation::TServerSwitch::None && serverSwitch != automation::TServerSwitch::Automation) {
        QCoreApplication app(argc, argv);
        // Every registration is the running user's own, in the user's data folder, root's
        // included: the package installs the activation file that serves all users, and a file
        // written into the system's folders would be one the package manager does not know.
        const bool perUser = true;
        QString error;
        const bool ok = serverSwitch == automation::TServerSwitch::RegServer
                                || serverSwitch == automation::TServerSwitch::RegServerPerUser
                            ? automation::RegisterServer(service, QCoreApplication::applicationFilePath(), perUser, &error)
                            : automation::UnregisterServer(service, perUser, &error);
        if (!ok)
            std::fprintf(stderr, "vistrel: %s\n", qPrintable(error));
        return ok ? 0 : 1;
    }

    TVistrelApplication app(argc, argv);
    app.setQuitOnLastWindowClosed(false);
    QGuiApplication::setDesktopFileName(QStringLiteral("vistrel-pop"));
    TQxMessageBoxDialogs dialogs;
    SetQxDialogs(&dialogs);
    int rc = 0;
    {
        TForm1 form(params);
        EndProgramWithForm(form);
        const auto end = [] { QCoreApplication::exit(0); };

        QString error;
        if (!form.AutomationServer().Publish(QDBusConnection::sessionBus(), &error))
            form.LogStr(QStringLiteral("Automation server not available: ") + error);
        else if (serverSwitch == automation::TServerSwitch::Automation) {
            // Started by the bus for a client: ends when the last object it served is released,
            // and when the bus itself is gone (no client can reach it any more).
            QObject::connect(&form.AutomationServer(), &automation::TAutomationServer::LastObjectReleased, &app, end,
                             Qt::QueuedConnection);
            EndWhenBusGone(QDBusConnection::sessionBus(), &form, [&form] {
                form.LogStr(QStringLiteral("The session bus is gone: ending"));
                QCoreApplication::exit(0);
            });
        }
        rc = app.exec();
    }
    SetQxDialogs(nullptr);
    return rc;
}

#include "VistrelMain.moc"
