#pragma once
// Starting the real vistrel program and waiting until it serves: its pop listener on the port
// the machine's settings give and its automation name on the session bus.

#include "screen-pop/UnitQxVistrel.h"
#include "testsupport/TestSupport.h"

#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QHostAddress>
#include <QProcess>
#include <QTcpSocket>

#include <csignal>
#include <sys/prctl.h>

namespace poptest {

inline bool PortOpen(int Port)
{
    QTcpSocket s;
    s.connectToHost(QHostAddress::LocalHost, static_cast<quint16>(Port));
    return s.waitForConnected(200);
}

inline bool VistrelOnTheBus()
{
    return QDBusConnection::sessionBus().interface()->isServiceRegistered(QString::fromLatin1(VistrelProgId)).value();
}

// Starts Program in P (its errors on ours) and waits until it listens on Port and owns its name.
// The program ends with the test: a test that dies leaves no listener holding the runner's output.
inline ::testing::AssertionResult StartServingProgram(QProcess& P, const QString& Program, int Port)
{
    P.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    P.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
    P.start(Program, {});
    if (!P.waitForStarted())
        return ::testing::AssertionFailure() << "not started";
    if (!ixotest::waitFor([&] { return PortOpen(Port); }))
        return ::testing::AssertionFailure() << "no listener";
    if (!ixotest::waitFor(VistrelOnTheBus))
        return ::testing::AssertionFailure() << "not on the session bus";
    return ::testing::AssertionSuccess();
}

} // namespace poptest
