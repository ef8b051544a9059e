/*
 * Runs a mock notification server as a child process for a test and reads back what it was sent. A
 * test calls Start first, which waits until the service name is registered on the bus, then makes
 * the code under test send notifications. WaitForCalls polls Calls until enough have arrived; each
 * poll asks the server again over the bus, so the fixture keeps no copy of the list. TearDown ends
 * the process.
 */
#pragma once
// The notification server of python3-dbusmock ("notification_daemon" template) on the test's own
// session bus (the test runs under dbus-run-session), and the calls it received.
#include "testsupport/TestSupport.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QFileInfo>
#include <QProcess>
#include <QVariantList>

#include <gtest/gtest.h>

namespace traytest {

// args holds the values already taken out of their D-Bus variants, in parameter order: in a
// Notify, index 1 is the id to replace and index 4 the body.
struct Call {
    QString method;
    QVariantList args;
};

// The notification server of python3-dbusmock on the test's own session bus.
class NotificationServer : public testing::Test {
protected:
    void Start(const QString& Parameters = QString())
    {
        const QString python = QStringLiteral("/usr/bin/python3");
        if (!QFileInfo::exists(python))
            GTEST_SKIP() << "python3-dbusmock is not installed (scripts/setup)";
        ASSERT_TRUE(QDBusConnection::sessionBus().isConnected()) << "run under dbus-run-session";
        QStringList args{QStringLiteral("-m"), QStringLiteral("dbusmock"), QStringLiteral("--template"),
                         QStringLiteral("notification_daemon")};
        if (!Parameters.isEmpty())
            args << QStringLiteral("-p") << Parameters;
        FMock.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        FMock.start(python, args);
        ASSERT_TRUE(FMock.waitForStarted());
        // A started process is not yet a server: python still has to load the template and claim
        // the name. A call sent before that could find nobody to answer it.
        ASSERT_TRUE(ixotest::waitFor([] {
            return QDBusConnection::sessionBus().interface()->isServiceRegistered(
                QStringLiteral("org.freedesktop.Notifications"));
        })) << "the mock notification server did not come up";
    }
    void TearDown() override
    {
        // Nothing runs here when Start gave up early. Otherwise the server gets ten seconds to end
        // by itself before it is killed.
        if (FMock.state() != QProcess::NotRunning) {
            FMock.terminate();
            if (!FMock.waitForFinished(10000))
                FMock.kill();
        }
    }

    // The calls the server received, in order.
    static QList<Call> Calls()
    {
        QDBusMessage m = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.Notifications"),
                                                        QStringLiteral("/org/freedesktop/Notifications"),
                                                        QStringLiteral("org.freedesktop.DBus.Mock"),
                                                        QStringLiteral("GetCalls"));
        const QDBusMessage reply = QDBusConnection::sessionBus().call(m);
        QList<Call> out;
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
            return out;
        const QDBusArgument arg = reply.arguments().constFirst().value<QDBusArgument>();
        // The reply is an array of structures, each a time stamp, a method name and an array of
        // variants. The argument is read strictly forward, so the begin and end calls must follow
        // this nesting and the stamp must be read even though it is not used.
        arg.beginArray();
        while (!arg.atEnd()) {
            Call c;
            quint64 stamp = 0;
            arg.beginStructure();
            arg >> stamp >> c.method;
            arg.beginArray();
            while (!arg.atEnd()) {
                QDBusVariant v;
                arg >> v;
                c.args << v.variant();
            }
            arg.endArray();
            arg.endStructure();
            // Other calls, such as a query for the capabilities, are dropped, so the indexes and
            // counts in the tests cover these two methods only.
            if (c.method == QLatin1String("Notify") || c.method == QLatin1String("CloseNotification"))
                out << c;
        }
        arg.endArray();
        return out;
    }
    static bool WaitForCalls(int n)
    {
        return ixotest::waitFor([n] { return Calls().size() >= n; });
    }

    QProcess FMock;
};

} // namespace traytest
