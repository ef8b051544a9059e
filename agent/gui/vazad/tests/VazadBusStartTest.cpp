// The vazad program started by the session bus for an automation client: the client's
// CreateInstance on "QxAgent.TQxAgentCOM" starts it with "-automation" (the bus's activation file),
// gets its object, and once the client releases it the agent unregisters, the program ends and
// the name is free again.
#include "QxCommon/QxRegistryU.h"
#include "agent/automation/QxAgentTypeLibU.h"
#include "agent/automation/tests/PrivateBus.h"
#include "platform/registry/Registry.h"
#include "platform/registry/tests/TempHives.h"
#include "sim/appserver/SimAppServer.h"
#include "sim/ccserver/CcServer.h"
#include "agent/gui/vazad/tests/VazadPeers.h"

#include "testsupport/TestSupport.h"
#include "testsupport/BuildTree.h"

#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDirIterator>
#include <QFile>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <ostream>

using namespace ixotest;
namespace tl = qxagenttypelib;

namespace {

struct TBusStartCase {
    const char* Name;
    bool ReleaseAfterLogIn; // else at once, while the program still logs in
    bool RealWindow;        // vazad with its main window, else the headless shell
};
void PrintTo(const TBusStartCase& C, std::ostream* Os) { *Os << C.Name; }

class VazadBusStart : public ::testing::TestWithParam<TBusStartCase> {};

TEST_P(VazadBusStart, TheBusStartsTheProgramWhichEndsAtItsClientsLastRelease)
{
    TVazadScratch s;
    ASSERT_TRUE(s.Peers.Start(s.Runtime));
    if (GetParam().RealWindow) {
        // The window's boxes wait for a user: no password-expiry question at the log-in.
        ccsim::TCcSettings st = s.Peers.Cc.Settings();
        st.PasswordEnabled = false;
        s.Peers.Cc.SetSettings(st);
        TQxRegistry().SetLogLevel(QStringLiteral("Debug"));
    }

    TPrivateBus bus(s.Runtime.path(QStringLiteral("bus")));
    ASSERT_TRUE(bus.Up());
    // What the installed activation file starts, with the test's log-in and a record of the run.
    const QString pidFile = s.Runtime.path(QStringLiteral("vazad.pid"));
    const QString outFile = s.Runtime.path(QStringLiteral("vazad.out"));
    const QString script = s.Runtime.path(QStringLiteral("vazad.sh"));
    WriteText(script, QStringLiteral("#!/bin/sh\necho $$ > '%1'\nexec '%2' -automation -autoregister -l agent1 -p secret -e 1001 "
                                     ">'%3' 2>&1\n")
                          .arg(pidFile, ixotest::inBuild(GetParam().RealWindow ? QStringLiteral(VAZAD_WINDOW_PROGRAM) : QStringLiteral(VAZAD_PROGRAM)), outFile)
                          .toUtf8());
    QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    bus.Activated(QStringLiteral("QxAgent.TQxAgentCOM"), script);
    EXPECT_FALSE(bus.Owned(QStringLiteral("QxAgent.TQxAgentCOM")));

    QDBusConnection client = bus.Connection();
    const QDBusMessage created = client.call(QDBusMessage::createMethodCall(QStringLiteral("QxAgent.TQxAgentCOM"),
                                                                             QStringLiteral("/TQxAgentCOM"),
                                                                             QString::fromLatin1(tl::ClassFactory),
                                                                             QStringLiteral("CreateInstance")),
                                             QDBus::Block, 60000);
    ASSERT_EQ(created.type(), QDBusMessage::ReplyMessage) << created.errorMessage().toStdString();
    const QString obj = created.arguments().value(0).value<QDBusObjectPath>().path();
    EXPECT_EQ(obj, "/TQxAgentCOM/1");
    const QString host = created.service();
    auto output = [&] {
        QFile f(outFile);
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    };
    auto release = [&] {
        const QDBusMessage released = client.call(
            QDBusMessage::createMethodCall(host, obj, QString::fromLatin1(tl::ObjectInterface), QStringLiteral("Release")),
            QDBus::Block, 60000);
        EXPECT_EQ(released.type(), QDBusMessage::ReplyMessage) << released.errorMessage().toStdString();
    };
    // The window writes no account to its output: it is logged in once its log says it is shown.
    auto loggedIn = [&] {
        if (!GetParam().RealWindow)
            return output().contains(QStringLiteral("start: logged in as agent1"));
        QDirIterator it(s.Runtime.path(QStringLiteral("logs")), QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile f(it.next());
            if (f.open(QIODevice::ReadOnly) && f.readAll().contains("mainFrm visible"))
                return true;
        }
        return false;
    };
    if (!GetParam().ReleaseAfterLogIn)
        release();
    // The program logs in behind the object; its loop then runs.
    ASSERT_TRUE(waitFor(loggedIn, std::chrono::milliseconds(60000)))
        << output().toStdString() << [&] {
               QFile f(s.Runtime.path(QStringLiteral("logs/Vazad_agent1_AgentGUI_1.log")));
               return f.open(QIODevice::ReadOnly) ? f.readAll().right(3000).toStdString() : std::string();
           }();
    bool pidOk = false;
    QFile pf(pidFile);
    ASSERT_TRUE(pf.open(QIODevice::ReadOnly));
    const pid_t pid = QString::fromUtf8(pf.readAll()).trimmed().toInt(&pidOk);
    ASSERT_TRUE(pidOk);
    // A program left over by a failed check does not outlive the test.
    struct TReaper {
        pid_t Pid;
        ~TReaper()
        {
            if (kill(Pid, 0) == 0)
                kill(Pid, SIGKILL);
        }
    } reaper{pid};

    if (qEnvironmentVariableIsSet("IXO_SHOW_OUTPUT"))
        std::printf("%s\n", qPrintable(output()));
    if (GetParam().ReleaseAfterLogIn) {
        EXPECT_EQ(kill(pid, 0), 0) << "ended before the release";
        // The release goes to the program that answered; it is the last, and the program ends.
        release();
    }
    EXPECT_TRUE(waitFor([&] { return kill(pid, 0) != 0; }, std::chrono::milliseconds(60000))) << output().toStdString();
    EXPECT_FALSE(bus.Owned(QStringLiteral("QxAgent.TQxAgentCOM")));
    // The last release of a logged-in agent saves and unregisters it at the server.
    if (GetParam().ReleaseAfterLogIn) {
        EXPECT_EQ(s.Peers.Cc.Count(QStringLiteral("unregister")), 1);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, VazadBusStart,
                         ::testing::Values(TBusStartCase{"ReleasedAfterTheLogIn", true, false},
                                           TBusStartCase{"ReleasedDuringTheStart", false, false},
                                           TBusStartCase{"WindowReleasedAfterTheLogIn", true, true}),
                         [](const auto& Info) { return std::string(Info.param.Name); });

} // namespace
