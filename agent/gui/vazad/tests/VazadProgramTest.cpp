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
#include "agent/gui/vazad/tests/XsmpPeer.h"

#include "testsupport/TestSupport.h"
#include "testsupport/BuildTree.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>

#include <csignal>
#include <cstdio>

#include <gtest/gtest.h>

using namespace ixotest;

namespace {

const QStringList LogIn = {"-autoregister", "-l", "agent1", "-p", "secret", "-e", "1001"};

TEST(VazadProgram, ASecondStartWakesTheFirstAndEndsAtOnce)
{
    TVazadScratch s;
    ASSERT_TRUE(s.Peers.Start(s.Runtime));

    QProcess first;
    first.setProcessChannelMode(QProcess::MergedChannels);
    QString out;
    QObject::connect(&first, &QProcess::readyRead, [&] { out += QString::fromUtf8(first.readAll()); });
    first.start(ixotest::inBuild(QStringLiteral(VAZAD_PROGRAM)), LogIn);
    ASSERT_TRUE(waitFor([&] { return out.contains(QStringLiteral("start: logged in as agent1")) ||
                                     first.state() == QProcess::NotRunning; }))
        << out.toStdString();
    ASSERT_EQ(first.state(), QProcess::Running) << out.toStdString();

    QProcess second;
    second.setProcessChannelMode(QProcess::MergedChannels);
    second.start(ixotest::inBuild(QStringLiteral(VAZAD_PROGRAM)), LogIn);
    ASSERT_TRUE(second.waitForFinished(60000));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_TRUE(second.readAll().isEmpty());
    ASSERT_TRUE(waitFor([&] { return out.contains(QStringLiteral("window: restored by a second start")); }))
        << out.toStdString();
    EXPECT_EQ(out.count(QStringLiteral("window: restored")), 1);
    // The server saw one session only.
    EXPECT_EQ(s.Peers.Cc.Connections(), 1);

    s.Peers.Cc.Send(QStringLiteral(R"({[event~ok~"F"]~unregister=[(unLock=false~reason=forceUnregister)]})"));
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

// Whether the window's log says it is shown (it writes no account to its output).
bool WindowShown(const TempFolder& Runtime)
{
    QDirIterator it(Runtime.path(QStringLiteral("logs")), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile f(it.next());
        if (f.open(QIODevice::ReadOnly) && f.readAll().contains("mainFrm visible"))
            return true;
    }
    return false;
}

// The desktop session ends (a shutdown, the session's log-out, Ctrl+C in the terminal that started
// it): SIGTERM, SIGHUP or SIGINT takes the normal close without its questions, so the server gets
// the agent's unregister and the program ends with 0; the headless shell and the real main window
// alike.
TEST(VazadProgram, TheEndOfTheDesktopSessionLogsTheAgentOut)
{
    struct Case {
        const char* Name;
        bool Window;
        int Signal;
    };
    for (const Case& c : {Case{"headless, SIGTERM", false, SIGTERM}, Case{"window, SIGTERM", true, SIGTERM},
                          Case{"window, SIGHUP", true, SIGHUP}, Case{"headless, SIGINT", false, SIGINT},
                          Case{"window, SIGINT", true, SIGINT}}) {
        SCOPED_TRACE(c.Name);
        TVazadScratch s;
        ASSERT_TRUE(s.Peers.Start(s.Runtime));
        if (c.Window) {
            // The window's boxes wait for a user: no password-expiry question at the log-in; the
            // log tells when the window shows.
            ccsim::TCcSettings st = s.Peers.Cc.Settings();
            st.PasswordEnabled = false;
            s.Peers.Cc.SetSettings(st);
            TQxRegistry().SetLogLevel(QStringLiteral("Debug"));
        }

        QProcess vazad;
        vazad.setProcessChannelMode(QProcess::MergedChannels);
        QString out;
        QObject::connect(&vazad, &QProcess::readyRead, [&] { out += QString::fromUtf8(vazad.readAll()); });
        vazad.start(ixotest::inBuild(c.Window ? QStringLiteral(VAZAD_WINDOW_PROGRAM) : QStringLiteral(VAZAD_PROGRAM)), LogIn);
        auto loggedIn = [&] {
            return c.Window ? WindowShown(s.Runtime) : out.contains(QStringLiteral("start: logged in as agent1"));
        };
        ASSERT_TRUE(waitFor([&] { return loggedIn() || vazad.state() == QProcess::NotRunning; }, std::chrono::seconds(60)))
            << out.toStdString();
        ASSERT_EQ(vazad.state(), QProcess::Running) << out.toStdString();
        ASSERT_FALSE(Received(s.Peers.Cc, QStringLiteral("unregister")));

        ::kill(pid_t(vazad.processId()), c.Signal);
        ASSERT_TRUE(waitFor([&] { return vazad.state() == QProcess::NotRunning; }, std::chrono::seconds(60))) << out.toStdString();
        EXPECT_EQ(vazad.exitStatus(), QProcess::NormalExit) << out.toStdString();
        EXPECT_EQ(vazad.exitCode(), 0) << out.toStdString();
        EXPECT_TRUE(waitFor([&] { return Received(s.Peers.Cc, QStringLiteral("unregister")); })) << out.toStdString();
    }
}

// An X server of the test's own: Xvfb picks a free display and says which.
class TXServer {
public:
    ~TXServer()
    {
        if (FProcess.state() != QProcess::NotRunning) {
            FProcess.terminate();
            if (!FProcess.waitForFinished(10000))
                FProcess.kill();
            FProcess.waitForFinished();
        }
    }
    bool Start()
    {
        FProcess.start(QStringLiteral("Xvfb"), {"-displayfd", "1", "-screen", "0", "1280x1024x24", "-nolisten", "tcp"});
        QByteArray out;
        waitFor([&] {
            out += FProcess.readAllStandardOutput();
            return out.contains('\n') || FProcess.state() == QProcess::NotRunning;
        });
        FDisplay = QStringLiteral(":") + QString::fromLatin1(out.trimmed());
        return FProcess.state() == QProcess::Running && FDisplay.size() > 1;
    }
    QString Display() const { return FDisplay; }
    // Gone at once, as a crashed X server: every client's connection breaks.
    void Kill()
    {
        FProcess.kill();
        FProcess.waitForFinished();
    }

private:
    QProcess FProcess;
    QString FDisplay;
};

// The session's other ends, under an X server and a session manager of the test's own. The
// session manager's first save (a checkpoint) ends nothing; its "Die", with or without a save
// before it, logs the agent out without a question and ends the program with 0; the X server
// going away logs the agent out on the way out (the platform ends the program with 1). Each sends
// the unregister at once (the times are printed).
TEST(VazadProgram, TheSessionsOtherEndsLogTheAgentOut)
{
    enum class TEnd { Die, SaveThenDie, XServerGone };
    struct Case {
        const char* Name;
        TEnd End;
        int Code;
    };
    for (const Case& c : {Case{"Die without a save", TEnd::Die, 0}, Case{"a shutdown's save, then Die", TEnd::SaveThenDie, 0},
                          Case{"the X server gone", TEnd::XServerGone, 1}}) {
        SCOPED_TRACE(c.Name);
        TTempHives hives;
        TempFolder runtime;
        ScopedEnv runtimeEnv("XDG_RUNTIME_DIR", runtime.path().toUtf8());
        TXServer x;
        ASSERT_TRUE(x.Start());
        vazadtest::TXsmpPeer sm;
        QString error;
        const QByteArray address = sm.Start(&error);
        ASSERT_FALSE(address.isEmpty()) << error.toStdString();
        TVazadPeers peers;
        ASSERT_TRUE(peers.Start(runtime));
        ccsim::TCcSettings st = peers.Cc.Settings();
        st.PasswordEnabled = false;
        peers.Cc.SetSettings(st);
        TQxRegistry().SetLogLevel(QStringLiteral("Debug"));

        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.insert(QStringLiteral("DISPLAY"), x.Display());
        env.insert(QStringLiteral("SESSION_MANAGER"), QString::fromLatin1(address));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        QProcess vazad;
        vazad.setProcessEnvironment(env);
        vazad.setProcessChannelMode(QProcess::MergedChannels);
        QString out;
        QObject::connect(&vazad, &QProcess::readyRead, [&] { out += QString::fromUtf8(vazad.readAll()); });
        vazad.start(ixotest::inBuild(QStringLiteral(VAZAD_WINDOW_PROGRAM)), LogIn);
        // Shown, registered with the session manager, its first save answered.
        ASSERT_TRUE(waitFor([&] {
            return (WindowShown(runtime) && sm.SavesDone() >= 1) || vazad.state() == QProcess::NotRunning;
        })) << out.toStdString();
        ASSERT_EQ(vazad.state(), QProcess::Running) << out.toStdString();
        ASSERT_EQ(sm.Clients(), 1);
        EXPECT_FALSE(Received(peers.Cc, QStringLiteral("unregister")));

        QElapsedTimer t;
        switch (c.End) {
        case TEnd::SaveThenDie:
            sm.SaveYourself(true);
            ASSERT_TRUE(waitFor([&] { return sm.SavesDone() >= 2; })) << out.toStdString();
            EXPECT_FALSE(Received(peers.Cc, QStringLiteral("unregister")));
            [[fallthrough]];
        case TEnd::Die:
            t.start();
            sm.Die();
            break;
        case TEnd::XServerGone:
            t.start();
            x.Kill();
            break;
        }
        ASSERT_TRUE(waitFor([&] { return Received(peers.Cc, QStringLiteral("unregister")); })) << out.toStdString();
        const qint64 ms = t.elapsed();
        // No question waits for an answer: the program ends.
        ASSERT_TRUE(waitFor([&] { return vazad.state() == QProcess::NotRunning; })) << out.toStdString();
        EXPECT_EQ(vazad.exitStatus(), QProcess::NormalExit) << out.toStdString();
        EXPECT_EQ(vazad.exitCode(), c.Code) << out.toStdString();
        std::printf("%s: the unregister reached the server %lld ms after the end began\n", c.Name, ms);
    }
}

// The last lines of the program's logs (what a failure shows).
std::string LogTail(const TempFolder& Runtime, int Lines = 60)
{
    QStringList all;
    QDirIterator it(Runtime.path(QStringLiteral("logs")), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile f(it.next());
        if (f.open(QIODevice::ReadOnly))
            all += QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
    }
    return all.mid(std::max(0, int(all.size()) - Lines)).join(QLatin1Char('\n')).toStdString();
}

// Both servers in a process of their own (ixo-sim-contactcentre), which the test can stop
// (SIGSTOP: both fall silent, their connections stay open) and let go on; its record is its
// output. It writes connection "Demo" into the test's user hive.
class TSimProcess {
public:
    ~TSimProcess()
    {
        if (FProcess.state() != QProcess::NotRunning) {
            ::kill(pid_t(FProcess.processId()), SIGCONT);
            FProcess.kill();
            FProcess.waitForFinished(10000);
        }
    }
    ::testing::AssertionResult Start(const TTempHives& Hives, const TempFolder& Runtime)
    {
        QFile scenario(Runtime.path(QStringLiteral("cc.scenario")));
        if (!scenario.open(QIODevice::WriteOnly) || scenario.write("set passwordEnabled off\n") < 0)
            return ::testing::AssertionFailure() << "cannot write the scenario";
        scenario.close();
        const QString ports = Runtime.path(QStringLiteral("ports"));
        FProcess.setProcessChannelMode(QProcess::MergedChannels);
        QObject::connect(&FProcess, &QProcess::readyRead, [this] { FOut += QString::fromUtf8(FProcess.readAll()); });
        FProcess.start(ixotest::inBuild(QStringLiteral(SIM_CONTACTCENTRE_PROGRAM)),
                       {"--record", "--scenario", scenario.fileName(), "--ports-file", ports, "--cert-out",
                        Runtime.path(QStringLiteral("server.pem")), "--hive", Hives.HkcuPath()});
        if (!waitFor([&] { return QFileInfo(ports).size() > 0 || FProcess.state() == QProcess::NotRunning; }) ||
            FProcess.state() != QProcess::Running)
            return ::testing::AssertionFailure() << "the simulator did not start: " << FOut.toStdString();
        TQxRegistry reg;
        reg.SetLogFilePath(Runtime.path(QStringLiteral("logs")));
        reg.SetLogLevel(QStringLiteral("Debug"));
        return ::testing::AssertionSuccess();
    }
    void Stop() { ::kill(pid_t(FProcess.processId()), SIGSTOP); }
    void Continue() { ::kill(pid_t(FProcess.processId()), SIGCONT); }
    // The agent's unregister, or its connection's close, is in the record.
    bool AgentGone() const
    {
        for (const QString& line : FOut.split(QLatin1Char('\n')))
            if ((line.startsWith(QLatin1String("ccs recv")) && line.contains(QLatin1String("unregister=")))
                || line.startsWith(QLatin1String("ccs closed agent1")))
                return true;
        return false;
    }
    bool Unregistered() const { return FOut.contains(QRegularExpression(QStringLiteral("^ccs recv .*unregister="), QRegularExpression::MultilineOption)); }
    const QString& Record() const { return FOut; }

private:
    QProcess FProcess;
    QString FOut;
};

// The servers fall silent (the simulator stopped) while the agent works: the desktop session's end
// (SIGTERM; the session manager's "Die") still ends the program within 15 s with 0, no box waits
// for a user, and once the servers go on they find the agent gone (its unregister, or its
// connections closed). The times are printed.
TEST(VazadProgram, TheSessionsEndWithSilentServersIsBounded)
{
    enum class TEnd { Headless, Window, WindowDie };
    struct Case {
        const char* Name;
        TEnd End;
    };
    for (const Case& c : {Case{"headless, SIGTERM", TEnd::Headless}, Case{"window, SIGTERM", TEnd::Window},
                          Case{"window, the session manager's Die", TEnd::WindowDie}}) {
        SCOPED_TRACE(c.Name);
        TTempHives hives;
        TempFolder runtime;
        ScopedEnv runtimeEnv("XDG_RUNTIME_DIR", runtime.path().toUtf8());
        TSimProcess sim;
        ASSERT_TRUE(sim.Start(hives, runtime));

        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        TXServer x;
        vazadtest::TXsmpPeer sm;
        if (c.End == TEnd::WindowDie) {
            ASSERT_TRUE(x.Start());
            QString error;
            const QByteArray address = sm.Start(&error);
            ASSERT_FALSE(address.isEmpty()) << error.toStdString();
            env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
            env.insert(QStringLiteral("DISPLAY"), x.Display());
            env.insert(QStringLiteral("SESSION_MANAGER"), QString::fromLatin1(address));
        } else {
            env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        }
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        QProcess vazad;
        vazad.setProcessEnvironment(env);
        vazad.setProcessChannelMode(QProcess::MergedChannels);
        QString out;
        QObject::connect(&vazad, &QProcess::readyRead, [&] { out += QString::fromUtf8(vazad.readAll()); });
        const bool window = c.End != TEnd::Headless;
        vazad.start(ixotest::inBuild(window ? QStringLiteral(VAZAD_WINDOW_PROGRAM) : QStringLiteral(VAZAD_PROGRAM)), LogIn);
        ASSERT_TRUE(waitFor([&] {
            const bool up = window ? WindowShown(runtime) : out.contains(QStringLiteral("start: logged in as agent1"));
            return (up && (c.End != TEnd::WindowDie || sm.SavesDone() >= 1)) || vazad.state() == QProcess::NotRunning;
        })) << out.toStdString();
        ASSERT_EQ(vazad.state(), QProcess::Running) << out.toStdString() << sim.Record().toStdString();
        if (c.End == TEnd::WindowDie) {
            // The session manager's messages are read by the loop: one that comes while a call of
            // the start still waits on the server waits for that call's own time-out. A
            // checkpoint answered first: the start's calls are over. (A signal cuts such a wait:
            // SIGTERM needs none of this.)
            sm.SaveYourself(false);
            ASSERT_TRUE(waitFor([&] { return sm.SavesDone() >= 2 || vazad.state() == QProcess::NotRunning; }))
                << out.toStdString();
        }

        sim.Stop();
        QElapsedTimer t;
        t.start();
        if (c.End == TEnd::WindowDie)
            sm.Die();
        else
            ::kill(pid_t(vazad.processId()), SIGTERM);
        ASSERT_TRUE(waitFor([&] { return vazad.state() == QProcess::NotRunning; })) << out.toStdString() << LogTail(runtime);
        const qint64 ms = t.elapsed();
        EXPECT_LT(ms, 15000);
        EXPECT_EQ(vazad.exitStatus(), QProcess::NormalExit) << out.toStdString();
        EXPECT_EQ(vazad.exitCode(), 0) << out.toStdString();
        EXPECT_FALSE(out.contains(QStringLiteral("took too long"))) << out.toStdString();

        sim.Continue();
        EXPECT_TRUE(waitFor([&] { return sim.AgentGone(); })) << sim.Record().toStdString();
        std::printf("%s: ended %lld ms after the end began; the server then found the agent %s\n", c.Name, ms,
                    sim.Unregistered() ? "unregistered" : "disconnected");
    }
}

// The session bus going away before the session's end: reported once, on standard error and in
// the log; the program runs on, and SIGTERM still logs the agent out.
TEST(VazadProgram, ALostSessionBusIsReportedOnce)
{
    TVazadScratch s;
    ASSERT_TRUE(s.Peers.Start(s.Runtime));
    QProcess daemon;
    daemon.start(QStringLiteral("dbus-daemon"), {"--session", "--nofork", "--print-address=1"});
    ASSERT_TRUE(daemon.waitForStarted());
    ASSERT_TRUE(waitFor([&] { return daemon.canReadLine() || daemon.state() == QProcess::NotRunning; }));
    const QString address = QString::fromUtf8(daemon.readLine()).trimmed();
    ASSERT_FALSE(address.isEmpty());

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), address);
    QProcess vazad;
    vazad.setProcessEnvironment(env);
    QString out;
    QString err;
    QObject::connect(&vazad, &QProcess::readyReadStandardOutput, [&] { out += QString::fromUtf8(vazad.readAllStandardOutput()); });
    QObject::connect(&vazad, &QProcess::readyReadStandardError, [&] { err += QString::fromUtf8(vazad.readAllStandardError()); });
    vazad.start(ixotest::inBuild(QStringLiteral(VAZAD_PROGRAM)), LogIn);
    ASSERT_TRUE(waitFor([&] {
        return out.contains(QStringLiteral("start: logged in as agent1")) || vazad.state() == QProcess::NotRunning;
    })) << out.toStdString();
    ASSERT_EQ(vazad.state(), QProcess::Running) << out.toStdString() << err.toStdString();

    const QString gone = QStringLiteral("The session bus is gone");
    daemon.terminate();
    ASSERT_TRUE(daemon.waitForFinished(10000));
    ASSERT_TRUE(waitFor([&] { return err.contains(gone); })) << err.toStdString();
    ASSERT_EQ(vazad.state(), QProcess::Running);
    // A state from the server is handled as before.
    const qsizetype states = out.count(QStringLiteral("state: "));
    s.Peers.Cc.Send(QStringLiteral(R"({[event~ok~"F"]~agentGUIState=[(stateName="idle"~unLock=false)~funList=[<pauseAgent>]~contactList=[]]})"));
    ASSERT_TRUE(waitFor([&] { return out.count(QStringLiteral("state: ")) > states; })) << out.toStdString();
    ::kill(pid_t(vazad.processId()), SIGTERM);
    ASSERT_TRUE(waitFor([&] { return vazad.state() == QProcess::NotRunning; })) << out.toStdString();
    EXPECT_EQ(vazad.exitCode(), 0) << err.toStdString();
    EXPECT_TRUE(waitFor([&] { return Received(s.Peers.Cc, QStringLiteral("unregister")); }));
    EXPECT_EQ(err.count(gone), 1) << err.toStdString();
    int logged = 0;
    QDirIterator it(s.Runtime.path(QStringLiteral("logs")), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile f(it.next());
        if (f.open(QIODevice::ReadOnly))
            logged += int(f.readAll().count(gone.toUtf8()));
    }
    EXPECT_EQ(logged, 1);
}

// SIGTERM while the start waits for the user's log-in dialog: the dialog closes, the start ends,
// and so does the program, with 0 and nothing registered.
TEST(VazadProgram, TheEndOfTheDesktopSessionDuringTheLogInEndsCleanly)
{
    TVazadScratch s;
    ASSERT_TRUE(s.Peers.Start(s.Runtime));

    QProcess vazad;
    vazad.setProcessChannelMode(QProcess::MergedChannels);
    vazad.start(ixotest::inBuild(QStringLiteral(VAZAD_WINDOW_PROGRAM)), QStringList());
    ASSERT_TRUE(waitFor([&] { return s.Peers.Cc.Connections() > 0 || vazad.state() == QProcess::NotRunning; }, std::chrono::seconds(60)));
    ASSERT_EQ(vazad.state(), QProcess::Running) << vazad.readAll().toStdString();
    ::kill(pid_t(vazad.processId()), SIGTERM);
    ASSERT_TRUE(waitFor([&] { return vazad.state() == QProcess::NotRunning; }, std::chrono::seconds(60)));
    EXPECT_EQ(vazad.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(vazad.exitCode(), 0) << vazad.readAll().toStdString();
    EXPECT_FALSE(Received(s.Peers.Cc, QStringLiteral("registerAgentGUI")));
}

// The user's settings on a full disk (a small file system of its own, filled, in a mount namespace
// of the program's own): the start writes the end points the server gives, or first brings the
// machine's newer settings over, neither of which can be saved; one box says so in plain words,
// with the file and the system's reason, and the program goes on and logs in.
TEST(VazadProgram, AFullDiskIsSaidInPlainWordsAndTheStartGoesOn)
{
    if (QProcess::execute(QStringLiteral("unshare"), {"-Urm", "true"}) != 0)
        GTEST_SKIP() << "no mount namespace of our own here (unshare -Urm)";
    for (const bool machineNewer : {false, true}) {
        SCOPED_TRACE(machineNewer ? "the machine's newer settings" : "the server's end points");
        TVazadScratch s;
        ASSERT_TRUE(s.Peers.Start(s.Runtime));
        if (machineNewer)
            TQxRegistry().SetHkeyLocalMachineUpdated(QStringLiteral("20990101 00:00:00"));
        const QString full = s.Runtime.path(QStringLiteral("full"));
        ASSERT_TRUE(QDir().mkpath(full));
        const QString hive = full + QStringLiteral("/HKCU.reg");

        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("IXO_REGISTRY_HKCU"), hive);
        QProcess vazad;
        vazad.setProcessEnvironment(env);
        vazad.setProcessChannelMode(QProcess::MergedChannels);
        QString out;
        QObject::connect(&vazad, &QProcess::readyRead, [&] { out += QString::fromUtf8(vazad.readAll()); });
        // A 64 KiB file system holding the user's settings, then filled up.
        const QString script =
            QStringLiteral("mount -t tmpfs -o size=64k ixo-full \"$1\" && cp \"$2\" \"$1/HKCU.reg\" && "
                           "{ cat /dev/zero > \"$1/filler\" 2>/dev/null; shift 2; exec \"$@\"; }");
        vazad.start(QStringLiteral("unshare"), QStringList{"-Urm", "sh", "-c", script, "sh", full, s.Hives.HkcuPath(),
                                                           ixotest::inBuild(QStringLiteral(VAZAD_PROGRAM))} +
                                                   LogIn);
        ASSERT_TRUE(waitFor([&] {
            return out.contains(QStringLiteral("start: logged in as agent1")) || vazad.state() == QProcess::NotRunning;
        }, std::chrono::seconds(60))) << out.toStdString();
        ASSERT_EQ(vazad.state(), QProcess::Running) << out.toStdString();
        const QStringList boxes = out.split(QLatin1Char('\n')).filter(QRegularExpression(QStringLiteral("^box: ")));
        EXPECT_EQ(boxes, QStringList{QStringLiteral("box: The settings cannot be saved because the disk is full: %1: "
                                                    "No space left on device. The program goes on with the settings "
                                                    "it has read.")
                                         .arg(hive)})
            << out.toStdString();
        ::kill(pid_t(vazad.processId()), SIGTERM);
        ASSERT_TRUE(waitFor([&] { return vazad.state() == QProcess::NotRunning; }, std::chrono::seconds(60)))
            << out.toStdString();
        EXPECT_EQ(vazad.exitCode(), 0) << out.toStdString();
        EXPECT_TRUE(waitFor([&] { return Received(s.Peers.Cc, QStringLiteral("unregister")); }));
    }
}

// The standard options answer without starting (no display, no settings needed); an unknown
// option (Windows' "/?" too) or one without its value is named on standard error and ends the
// program with 2 before anything starts, the window's program as well; Qt's own options are no
// unknown ones; a start that fails ends with 1.
TEST(VazadProgram, HelpVersionUnknownOptionsAndAFailedStart)
{
    struct Case {
        QStringList Args;
        int Code;
        const char* Out;
        const char* Err;
        bool Window = false;
    };
    const Case cases[] = {
        {{"--help"}, 0, "Usage: vazad ", ""},
        {{"-h"}, 0, "Usage: vazad ", ""},
        {{"-l", "agent1", "--help"}, 0, "  -autoregister ", ""},
        {{"--version"}, 0, "vazad (Ixo Vazad) ", ""},
        // The stray option is named and nothing starts; the password's neighbours are options
        // and values, never named.
        {{"--no-such", "-l", "agent1", "-p", "secret"}, 2, "", "vazad: unknown option '--no-such'"},
        {{"/?"}, 2, "", "vazad: unknown option '/?'", true},
        {{"-l", "agent1", "-p", "secret", "-c"}, 2, "", "vazad: option '-c' needs a value", true},
        {{"-l", "agent1", "-c"}, 2, "", "vazad: option '-c' needs a value"},
        // A word after a mistyped option may be its value: only the option is named.
        {{"-l", "agent1", "-pw", "/secret"}, 2, "", "vazad: unknown option '-pw'", true},
        // No connection is configured: the start fails; Qt's options went to Qt.
        {{"-l", "agent1", "-platform", "offscreen", "--style=fusion", "-p", "secret"}, 1, "start: failed", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Args.join(' ').toStdString());
        TTempHives hives;
        TempFolder runtime;
        ScopedEnv runtimeEnv("XDG_RUNTIME_DIR", runtime.path().toUtf8());
        // No display: the answers need none (the start that fails gets Qt's option instead).
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
            env.remove(QString::fromLatin1(name));
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(ixotest::inBuild(c.Window ? QStringLiteral(VAZAD_WINDOW_PROGRAM) : QStringLiteral(VAZAD_PROGRAM)), c.Args);
        ASSERT_TRUE(p.waitForFinished(60000));
        const QString out = QString::fromUtf8(p.readAllStandardOutput());
        const QString err = QString::fromUtf8(p.readAllStandardError());
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit) << err.toStdString();
        EXPECT_EQ(p.exitCode(), c.Code) << out.toStdString() << err.toStdString();
        EXPECT_TRUE(out.contains(QLatin1String(c.Out))) << out.toStdString();
        EXPECT_TRUE(err.contains(QLatin1String(c.Err))) << err.toStdString();
        EXPECT_FALSE(err.contains(QStringLiteral("secret")));
        EXPECT_FALSE(err.contains(QStringLiteral("'agent1'")));
        EXPECT_FALSE(err.contains(QStringLiteral("'offscreen'")));
    }
}

} // namespace
