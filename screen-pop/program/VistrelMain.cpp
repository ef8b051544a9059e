// Vistrel's entry: one instance per user session (a second start hands its pop request to the
// first and ends), the automation server's switches, then the hidden main window.

#include "QxCommon/gui/QxMessageBoxDialogsU.h"
#include "platform/automation/Automation.h"
#include "screen-pop/NamedMutexU.h"
#include "screen-pop/QxCommandLineParamsU.h"
#include "screen-pop/QxVistrel_Main.h"
#include "screen-pop/UnitQxVistrel.h"

#include <QDBusConnection>

#include <cstdio>

int main(int argc, char** argv)
{
    QStringList params;
    for (int i = 1; i < argc; ++i)
        params << QString::fromLocal8Bit(argv[i]);

    TNamedMutex mutex(QStringLiteral("QxVistrelMutex"));
    if (mutex.AlreadyExists()) {
        ForwardPopToRunningInstance(params);
        return 0;
    }

    const QString service = QString::fromLatin1(VistrelProgId);
    const automation::TServerSwitch serverSwitch = automation::FindServerSwitch(params);
    if (serverSwitch != automation::TServerSwitch::None && serverSwitch != automation::TServerSwitch::Automation) {
        QCoreApplication app(argc, argv);
        const bool perUser = serverSwitch == automation::TServerSwitch::RegServerPerUser
                             || serverSwitch == automation::TServerSwitch::UnregServerPerUser;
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
    TQxMessageBoxDialogs dialogs;
    SetQxDialogs(&dialogs);
    int rc = 0;
    {
        TForm1 form(params);
        QObject::connect(&form, &TForm1::EndRequested, &app, &QCoreApplication::quit, Qt::QueuedConnection);

        QString error;
        if (!form.AutomationServer().Publish(QDBusConnection::sessionBus(), &error))
            form.LogStr(QStringLiteral("Automation server not available: ") + error);
        else if (serverSwitch == automation::TServerSwitch::Automation)
            // Started by the bus for a client: ends when the last object it served is released.
            QObject::connect(&form.AutomationServer(), &automation::TAutomationServer::LastObjectReleased, &app,
                             &QCoreApplication::quit, Qt::QueuedConnection);
        rc = app.exec();
    }
    SetQxDialogs(nullptr);
    return rc;
}
