// ixo-sim-vistrel-fake [--scenario FILE] [--record FILE] [-automation]
// Serves the simulated Vistrel on the session bus until its bus goes, a scenario rule ends it,
// or (started by the bus, "-automation") its last object is released.

#include "sim/vistrel-fake/VistrelFake.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QTimer>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QString scenario, record;
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        if (args.at(i) == QStringLiteral("--scenario") && i + 1 < args.size())
            scenario = args.at(++i);
        else if (args.at(i) == QStringLiteral("--record") && i + 1 < args.size())
            record = args.at(++i);
    }
    const bool byBus = automation::FindServerSwitch(args.mid(1)) == automation::TServerSwitch::Automation;
    try {
        vistrelfake::TFakeVistrel fake(scenario, record);
        QString error;
        if (!fake.Server().Publish(QDBusConnection::sessionBus(), &error)) {
            std::fprintf(stderr, "%s\n", qPrintable(error));
            return 1;
        }
        if (byBus)
            QObject::connect(&fake.Server(), &automation::TAutomationServer::LastObjectReleased, &app,
                             [] { QCoreApplication::exit(0); });
        // A private test bus that goes away takes the fake with it.
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, &app, [] {
            if (!QDBusConnection::sessionBus().isConnected())
                QCoreApplication::exit(0);
        });
        watch.start(500);
        return app.exec();
    } catch (const Exception& e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.Message()));
        return 1;
    }
}
