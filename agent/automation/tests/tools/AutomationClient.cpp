// An automation client in a process of its own, for the bus tests: it makes an agent object on the
// given server, advises it, prints the object's path and then waits for its standard input to end.
// The test stops and continues it with signals to play a client that hangs.
//     ixo-test-automation-client <bus address> <server's unique name>
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 3)
        return 2;
    QDBusConnection c = QDBusConnection::connectToBus(QString::fromLocal8Bit(argv[1]), QStringLiteral("client"));
    const QString server = QString::fromLocal8Bit(argv[2]);
    const QDBusMessage made = c.call(QDBusMessage::createMethodCall(server, QStringLiteral("/TQxAgentCOM"),
                                                                     QStringLiteral("Ixo.Automation.ClassFactory"),
                                                                     QStringLiteral("CreateInstance")),
                                     QDBus::Block, 60000);
    const QString path = made.arguments().value(0).value<QDBusObjectPath>().path();
    if (path.isEmpty())
        return 1;
    c.call(QDBusMessage::createMethodCall(server, path, QStringLiteral("Ixo.Automation.ConnectionPoint"), QStringLiteral("Advise")),
           QDBus::Block, 60000);
    std::printf("%s\n", qPrintable(path));
    std::fflush(stdout);
    char line[64];
    while (std::fgets(line, sizeof line, stdin)) {
    }
    return 0;
}
