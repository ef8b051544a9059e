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

#include <QDirIterator>
#include <QFile>
#include <QProcess>

#include <csignal>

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

bool Received(const ccsim::TCcServer& Cc, const QString& Identifier)
{
    for (const ccsim::TCcRecord& r : Cc.Received())
        if (r.Identifier == Identifier)
            return true;
    return false;
}

// The desktop session ends (a shutdown, the session's log-out): SIGTERM or SIGHUP takes the normal
// close without its questions, so the server gets the agent's unregister and the program ends
// with 0; the headless shell and the real main window alike.
TEST(VazadProgram, TheEndOfTheDesktopSessionLogsTheAgentOut)
{
    struct Case {
        const char* Name;
        bool Window;
        int Signal;
    };
    for (const Case& c : {Case{"headless, SIGTERM", false, SIGTERM}, Case{"window, SIGTERM", true, SIGTERM},
                          Case{"window, SIGHUP", true, SIGHUP}}) {
        SCOPED_TRACE(c.Name);
        TTempHives hives;
        TempFolder runtime;
        ScopedEnv runtimeEnv("XDG_RUNTIME_DIR", runtime.path().toUtf8());
        ScopedEnv platform("QT_QPA_PLATFORM", "offscreen");
        TVazadPeers peers;
        ASSERT_TRUE(peers.Start(runtime));
        if (c.Window) {
            // The window's boxes wait for a user: no password-expiry question at the log-in; the
            // log tells when the window shows.
            ccsim::TCcSettings st = peers.Cc.Settings();
            st.PasswordEnabled = false;
            peers.Cc.SetSettings(st);
            TQxRegistry().SetLogLevel(QStringLiteral("Debug"));
        }

        QProcess vazad;
        vazad.setProcessChannelMode(QProcess::MergedChannels);
        QString out;
        QObject::connect(&vazad, &QProcess::readyRead, [&] { out += QString::fromUtf8(vazad.readAll()); });
        vazad.start(c.Window ? QStringLiteral(VAZAD_WINDOW_PROGRAM) : QStringLiteral(VAZAD_PROGRAM), LogIn);
        // The window writes no account to its output: it is logged in once its log says it is shown.
        auto loggedIn = [&] {
            if (!c.Window)
                return out.contains(QStringLiteral("start: logged in as agent1"));
            QDirIterator it(runtime.path(QStringLiteral("logs")), QDir::Files, QDirIterator::Subdirectories);
            while (it.hasNext()) {
                QFile f(it.next());
                if (f.open(QIODevice::ReadOnly) && f.readAll().contains("mainFrm visible"))
                    return true;
            }
            return false;
        };
        ASSERT_TRUE(waitFor([&] { return loggedIn() || vazad.state() == QProcess::NotRunning; }, std::chrono::seconds(60)))
            << out.toStdString();
        ASSERT_EQ(vazad.state(), QProcess::Running) << out.toStdString();
        ASSERT_FALSE(Received(peers.Cc, QStringLiteral("unregister")));

        ::kill(pid_t(vazad.processId()), c.Signal);
        ASSERT_TRUE(waitFor([&] { return vazad.state() == QProcess::NotRunning; }, std::chrono::seconds(60))) << out.toStdString();
        EXPECT_EQ(vazad.exitStatus(), QProcess::NormalExit) << out.toStdString();
        EXPECT_EQ(vazad.exitCode(), 0) << out.toStdString();
        EXPECT_TRUE(waitFor([&] { return Received(peers.Cc, QStringLiteral("unregister")); })) << out.toStdString();
    }
}

// SIGTERM while the start waits for the user's log-in dialog: the dialog closes, the start ends,
// and so does the program, with 0 and nothing registered.
TEST(VazadProgram, TheEndOfTheDesktopSessionDuringTheLogInEndsCleanly)
{
    TTempHives hives;
    TempFolder runtime;
    ScopedEnv runtimeEnv("XDG_RUNTIME_DIR", runtime.path().toUtf8());
    ScopedEnv platform("QT_QPA_PLATFORM", "offscreen");
    TVazadPeers peers;
    ASSERT_TRUE(peers.Start(runtime));

    QProcess vazad;
    vazad.setProcessChannelMode(QProcess::MergedChannels);
    vazad.start(QStringLiteral(VAZAD_WINDOW_PROGRAM), QStringList());
    ASSERT_TRUE(waitFor([&] { return peers.Cc.Connections() > 0 || vazad.state() == QProcess::NotRunning; }, std::chrono::seconds(60)));
    ASSERT_EQ(vazad.state(), QProcess::Running) << vazad.readAll().toStdString();
    ::kill(pid_t(vazad.processId()), SIGTERM);
    ASSERT_TRUE(waitFor([&] { return vazad.state() == QProcess::NotRunning; }, std::chrono::seconds(60)));
    EXPECT_EQ(vazad.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(vazad.exitCode(), 0) << vazad.readAll().toStdString();
    EXPECT_FALSE(Received(peers.Cc, QStringLiteral("registerAgentGUI")));
}

// The standard options answer without starting (no display, no settings needed); an unknown
// option is named on standard error and the start goes on as before; a start that fails ends
// with 1.
TEST(VazadProgram, HelpVersionUnknownOptionsAndAFailedStart)
{
    struct Case {
        QStringList Args;
        int Code;
        const char* Out;
        const char* Err;
    };
    const Case cases[] = {
        {{"--help"}, 0, "Usage: vazad ", ""},
        {{"-l", "agent1", "--help"}, 0, "  -autoregister ", ""},
        {{"--version"}, 0, "vazad (Ixo Vazad) ", ""},
        // No connection is configured: the start fails, after naming the stray option; the
        // password's neighbours are options and values, never named.
        {{"--no-such", "-l", "agent1", "-p", "secret"}, 1, "start: failed", "vazad: unknown option '--no-such'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Args.join(' ').toStdString());
        TTempHives hives;
        TempFolder runtime;
        ScopedEnv runtimeEnv("XDG_RUNTIME_DIR", runtime.path().toUtf8());
        ScopedEnv platform("QT_QPA_PLATFORM", "offscreen");
        QProcess p;
        p.start(QStringLiteral(VAZAD_PROGRAM), c.Args);
        ASSERT_TRUE(p.waitForFinished(60000));
        const QString out = QString::fromUtf8(p.readAllStandardOutput());
        const QString err = QString::fromUtf8(p.readAllStandardError());
        EXPECT_EQ(p.exitCode(), c.Code) << out.toStdString() << err.toStdString();
        EXPECT_TRUE(out.contains(QLatin1String(c.Out))) << out.toStdString();
        EXPECT_TRUE(err.contains(QLatin1String(c.Err))) << err.toStdString();
        EXPECT_FALSE(err.contains(QStringLiteral("secret")));
        EXPECT_FALSE(err.contains(QStringLiteral("'agent1'")));
    }
}

} // namespace
