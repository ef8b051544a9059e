// The vazad program as a user starts it: a first start logs in from the command line against the
// simulated servers (in this process, on their own threads) and keeps running; a second start
// while it runs ends at once with exit code 0 and no output, and the first restores its window;
// the administrator's log-out ends the first with exit code 0.
#include "QxCommon/QxRegistryU.h"
#include "platform/registry/Registry.h"
#include "platform/registry/tests/TempHives.h"
#include "sim/appserver/SimAppServer.h"
#include "sim/ccserver/CcServer.h"
#include "agent/gui/vazad/tests/VazadPeers.h"

#include "testsupport/TestSupport.h"

#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

using namespace ixotest;

namespace {

const QStringList LogIn = {"-autoregister", "-l", "agent1", "-p", "secret", "-e", "1001"};

TEST(VazadProgram, ASecondStartWakesTheFirstAndEndsAtOnce)
{
    TTempHives hives;
    TempFolder runtime;
    ScopedEnv runtimeEnv("XDG_RUNTIME_DIR", runtime.path().toUtf8());
    ScopedEnv platform("QT_QPA_PLATFORM", "offscreen");
    TVazadPeers peers;
    ASSERT_TRUE(peers.Start(runtime));

    QProcess first;
    first.setProcessChannelMode(QProcess::MergedChannels);
    QString out;
    QObject::connect(&first, &QProcess::readyRead, [&] { out += QString::fromUtf8(first.readAll()); });
    first.start(QStringLiteral(VAZAD_PROGRAM), LogIn);
    ASSERT_TRUE(waitFor([&] { return out.contains(QStringLiteral("start: logged in as agent1")) ||
                                     first.state() == QProcess::NotRunning; }))
        << out.toStdString();
    ASSERT_EQ(first.state(), QProcess::Running) << out.toStdString();

    QProcess second;
    second.setProcessChannelMode(QProcess::MergedChannels);
    second.start(QStringLiteral(VAZAD_PROGRAM), LogIn);
    ASSERT_TRUE(second.waitForFinished(60000));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_TRUE(second.readAll().isEmpty());
    ASSERT_TRUE(waitFor([&] { return out.contains(QStringLiteral("window: restored by a second start")); }))
        << out.toStdString();
    EXPECT_EQ(out.count(QStringLiteral("window: restored")), 1);
    // The server saw one session only.
    EXPECT_EQ(peers.Cc.Connections(), 1);

    peers.Cc.Send(QStringLiteral(R"({[event~ok~"F"]~unregister=[(unLock=false~reason=forceUnregister)]})"));
    ASSERT_TRUE(waitFor([&] { return first.state() == QProcess::NotRunning; })) << out.toStdString();
    EXPECT_EQ(first.exitCode(), 0);
    EXPECT_TRUE(out.contains(QStringLiteral("[14009]"))) << out.toStdString();
}

} // namespace
