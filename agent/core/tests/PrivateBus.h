#pragma once
// A session bus of a test's own: a bus daemon whose configuration has a scratch folder as its only
// service folder, so that a test decides which programs the bus can start.

#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QFile>
#include <QProcess>

#include <memory>

inline void WriteText(const QString& Path, const QByteArray& Text)
{
    QFile f(Path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(Text);
}

// A session bus of its own: a configuration whose only service folder is in the scratch folder.
class TPrivateBus {
public:
    explicit TPrivateBus(const QString& Folder)
        : FServices(Folder + QStringLiteral("/services"))
        , FName(QStringLiteral("vistrelper-test-%1").arg(++FSerial))
    {
        QDir().mkpath(FServices);
        const QString config = Folder + QStringLiteral("/session.conf");
        WriteText(config, QStringLiteral(
            "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
            " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
            "<busconfig>\n  <type>session</type>\n  <keep_umask/>\n"
            "  <listen>unix:dir=%1</listen>\n  <servicedir>%2</servicedir>\n"
            "  <policy context=\"default\">\n    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
            "    <allow eavesdrop=\"true\"/>\n    <allow own=\"*\"/>\n  </policy>\n</busconfig>\n")
            .arg(Folder, FServices).toUtf8());
        FDaemon.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        FDaemon.start(QStringLiteral("dbus-daemon"), {QStringLiteral("--config-file=") + config, QStringLiteral("--nofork"),
                                                      QStringLiteral("--print-address=1")});
        if (!FDaemon.waitForStarted() || !FDaemon.waitForReadyRead(60000))
            return;
        FAddress = QString::fromUtf8(FDaemon.readLine()).trimmed();
        FConnection = std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(FAddress, FName));
    }
    ~TPrivateBus()
    {
        FConnection.reset();
        QDBusConnection::disconnectFromBus(FName);
        FDaemon.terminate();
        if (!FDaemon.waitForFinished(10000))
            FDaemon.kill();
    }

    QString Address() const { return FAddress; }
    bool Up() const { return FConnection && FConnection->isConnected(); }
    QString Services() const { return FServices; }
    QDBusConnection& Connection() { return *FConnection; }
    // The name of the test's connection; the popper's objects are made on it.
    QString Name() const { return FName; }
    bool Owned(const QString& Service) { return FConnection->interface()->isServiceRegistered(Service).value(); }
    void Activated(const QString& Service, const QString& Exec)
    {
        WriteText(FServices + QStringLiteral("/") + Service + QStringLiteral(".service"),
                  QStringLiteral("[D-BUS Service]\nName=%1\nExec=%2\n").arg(Service, Exec).toUtf8());
    }

private:
    static inline int FSerial = 0;
    QString FServices;
    QString FName;
    QString FAddress;
    QProcess FDaemon;
    std::unique_ptr<QDBusConnection> FConnection;
};

