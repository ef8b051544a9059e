// Vazad's main window under a flood of state messages from the simulated contact-centre server,
// plain and encrypted: the server link stops reading while the window is far behind, so the
// process's memory stays flat (the rest of the flood waits in TCP), and the agent's key (F7, activate) still
// reaches the server within a second. The server writes the flood as its socket takes it and
// keeps reading meanwhile; the process's memory is the window's, the agent's and the servers'
// (whose flood buffers are bounded).
//
// The count is IXO_FLOOD_MESSAGES (20,000 unless set, 2,000 in the sanitizer builds, which check
// no limits); bench/vazadflood runs it with 500,000 and prints the figures.
#include "agent/gui/vazad/VazadWindowU.h"
#include "agent/gui/vazad/tests/VazadPeers.h"

#include "agent/gui/main/MainForm.h"
#include "agent/session/QxUserU.h"

#include "QxCommon/LogU.h"
#include "QxCommon/QxDialogsU.h"
#include "platform/registry/tests/TempHives.h"

#include "sim/ccserver/CcMessages.h"
#include "testsupport/TestSupport.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QKeyEvent>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>

using namespace ixotest;

namespace {

#ifdef VAZAD_FLOOD_SANITIZED
constexpr bool Sanitized = true;
constexpr int DefaultCount = 2000;
#else
constexpr bool Sanitized = false;
constexpr int DefaultCount = 20000;
#endif

// The process's resident memory in KiB.
qint64 RssKb()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

qint64 NowMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

struct TFloodFigures {
    qint64 Sent = 0;
    qint64 RssStartKb = 0, RssEndKb = 0, RssPeakKb = 0;
    qint64 KeyMs = -1;
    qint64 Ms = 0;
    QString Error;
    QString Text() const
    {
        return QStringLiteral("%1 messages in %2 s (%3/s); RSS start %4 MiB, end %5 MiB, peak %6 MiB; F7 to the "
                              "server in %7 ms%8")
            .arg(Sent)
            .arg(Ms / 1000.0, 0, 'f', 1)
            .arg(Ms > 0 ? Sent * 1000 / Ms : 0)
            .arg(RssStartKb / 1024.0, 0, 'f', 1)
            .arg(RssEndKb / 1024.0, 0, 'f', 1)
            .arg(RssPeakKb / 1024.0, 0, 'f', 1)
            .arg(KeyMs)
            .arg(Error.isEmpty() ? QString() : QStringLiteral("; ") + Error);
    }
};

QString FloodState(const QStringList& Functions, bool Unlock, const QString& Status = QStringLiteral("paused"))
{
    ccsim::TCcState s;
    s.StateName = Status;
    s.Unlock = Unlock;
    s.Functions = Functions;
    s.AgentStatus = Status;
    s.WorkLevel = QStringLiteral("queue");
    s.ServiceLevels = {{QStringLiteral("callIncPush"), QStringLiteral("true")},
                       {QStringLiteral("emailIncPush"), QStringLiteral("false")}};
    return s.Text();
}

// Floods Count states (activate allowed) while the window's own loop runs; once half the flood
// is out and the window shows its states, F7 is pressed (queued behind what the loop has to do,
// as a key is) and timed to the server's record of "activateAgent" (answered by an unlocking
// state). Once the flood is out and F7 answered, a marker state (pause allowed) tells that the
// window has handled it all. Memory is sampled
// every few milliseconds meanwhile; real time only bounds the whole run.
TFloodFigures RunFlood(ccsim::TCcServer& Cc, TMainFrm& Frm, qint64 Count)
{
    TFloodFigures f;
    const QStringList activate{QStringLiteral("activateAgent"), QStringLiteral("createCall")};
    std::atomic<qint64> keyArrived{-1};
    Cc.On(QStringLiteral("activateAgent"), [&keyArrived, activate](ccsim::TCcSession& S) {
        if (keyArrived.load() < 0)
            keyArrived.store(NowMs());
        S.Send(FloodState(activate, true));
    });
    TFrmAction* activateAction = Frm.Action(QStringLiteral("actActivate"));
    TFrmAction* pauseAction = Frm.Action(QStringLiteral("actPause"));
    const qint64 sentBefore = Cc.FloodSent();
    f.RssStartKb = f.RssPeakKb = RssKb();
    const qint64 started = NowMs();
    qint64 keyPressed = -1;
    bool markerSent = false;
    QEventLoop loop;
    QTimer tick;
    tick.setInterval(2);
    QObject::connect(&tick, &QTimer::timeout, &loop, [&] {
        f.RssPeakKb = std::max(f.RssPeakKb, RssKb());
        f.Sent = Cc.FloodSent() - sentBefore;
        if (keyPressed < 0 && f.Sent >= Count / 2 && activateAction->isEnabled()) {
            keyPressed = NowMs();
            QCoreApplication::postEvent(&Frm, new QKeyEvent(QEvent::KeyPress, Qt::Key_F7, Qt::NoModifier));
        }
        // Only once the server has answered F7: its answer (a paused state without pause
        // allowed) must not overtake the marker, or the window would wait in vain for the marker's
        // pause until the automatic log-out after a minute's pause ended the session.
        if (!markerSent && f.Sent >= Count && keyArrived.load() >= 0) {
            markerSent = true;
            Cc.Send(FloodState({QStringLiteral("pauseAgent")}, true, QStringLiteral("ready")));
        }
        if (markerSent && pauseAction->isEnabled())
            loop.quit();
        if (!Cc.Connected()) {
            f.Error = QStringLiteral("the link was lost");
            loop.quit();
        }
    });
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, &loop, [&] {
        f.Error = QStringLiteral("not done within the guard's time");
        loop.quit();
    });
    guard.start(std::chrono::minutes(30));
    tick.start();
    Cc.Flood(FloodState(activate, false), int(Count));
    loop.exec();
    f.Ms = NowMs() - started;
    f.RssEndKb = RssKb();
    f.RssPeakKb = std::max(f.RssPeakKb, f.RssEndKb);
    if (keyPressed >= 0 && keyArrived.load() >= 0)
        f.KeyMs = keyArrived.load() - keyPressed;
    else if (f.Error.isEmpty())
        f.Error = QStringLiteral("F7 never reached the server (%1 activateAgent recorded)").arg(Cc.Count(QStringLiteral("activateAgent")));
    return f;
}

class VazadFlood : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Peers.Start(Folder));
        ccsim::TCcSettings s = Peers.Cc.Settings();
        s.PasswordEnabled = false;
        s.Encryption = GetParam();
        Peers.Cc.SetSettings(s);
        TQxUser::SetProgramParameters(
            QStringList{"-autoregister", "-c", "Demo", "-l", "agent1", "-p", "secret", "-e", "1001"});
    }
    void TearDown() override
    {
        Window.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        TQxUser::SetProgramParameters(std::nullopt);
    }

    TTempHives Hives;
    TempFolder Runtime;
    ScopedEnv RuntimeEnv{"XDG_RUNTIME_DIR", Runtime.path().toUtf8()};
    TempFolder Folder;
    TQxMasterLogger Master{QStringLiteral("Vazad")};
    TVazadPeers Peers;
    TQxScriptedDialogs Boxes;
    std::unique_ptr<TVazadWindow> Window;
};

TEST_P(VazadFlood, MemoryStaysFlatAndAKeyGetsThrough)
{
    Window = std::make_unique<TVazadWindow>();
    SetQxDialogs(&Boxes);
    Window->Create();
    ASSERT_FALSE(Window->Terminated()) << Boxes.Texts().join(QLatin1Char('\n')).toStdString();
    ASSERT_TRUE(Window->Window()->Initialized());

    const qint64 count = qEnvironmentVariableIntValue("IXO_FLOOD_MESSAGES") > 0
                             ? qEnvironmentVariableIntValue("IXO_FLOOD_MESSAGES")
                             : DefaultCount;
    const TFloodFigures f = RunFlood(Peers.Cc, *Window->Window(), count);
    std::printf("%s: %s\n", GetParam() ? "encrypted" : "plain", qPrintable(f.Text()));
    RecordProperty("rss_start_kb", std::to_string(f.RssStartKb));
    RecordProperty("rss_end_kb", std::to_string(f.RssEndKb));
    RecordProperty("rss_peak_kb", std::to_string(f.RssPeakKb));
    RecordProperty("key_ms", std::to_string(f.KeyMs));
    RecordProperty("flood_ms", std::to_string(f.Ms));
    ASSERT_TRUE(f.Error.isEmpty()) << f.Text().toStdString();
    EXPECT_EQ(f.Sent, count);
    if (!Sanitized) {
        // Flat: the whole flood holds no more than a bounded backlog.
        EXPECT_LT(f.RssPeakKb - f.RssStartKb, 20 * 1024) << f.Text().toStdString();
        EXPECT_LT(f.KeyMs, 1000) << f.Text().toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Link, VazadFlood, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& I) { return I.param ? "Encrypted" : "Plain"; });

} // namespace
