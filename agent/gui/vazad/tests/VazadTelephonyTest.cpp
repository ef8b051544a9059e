// Client-based telephony through the real program: vazad-headless logs in against the simulated
// servers (in this process) with a connection whose telephony service is an ixo-sim-pbx process
// playing the line's switch; the telephony server's operations work a call for every family
// (offered at the set, answered, held and taken back, dropped), and the program then ends as a
// user ends it, cleanly, its line closed at the switch; a switch killed mid-call is one
// "unregister" with nothing left hanging.
#include "agent/gui/vazad/tests/VazadPeers.h"
#include "platform/registry/tests/TempHives.h"
#include "platform/tapi/TapiService.h"
#include "platform/tapi/TapiServiceAddress.h"
#include "sim/ccserver/CcTelephony.h"
#include "sim/pbx/SimPbxCommands.h"

#include "testsupport/TestSupport.h"
#include "testsupport/BuildTree.h"

#include <QDirIterator>
#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace ixotest;

namespace {

const QStringList LogIn = {"-autoregister", "-l", "agent1", "-p", "secret", "-e", "1001"};

struct TFamily {
    const char* Provider;
    // "muteCall" on one call is refused (11003 notSupported) with no request at the switch.
    bool MuteRefused = false;
};

void PrintTo(const TFamily& F, std::ostream* Os)
{
    *Os << F.Provider;
}

// How the program is ended: the desktop session's SIGTERM, or the window's close (the way out of
// Exit; in the headless program after the server's log-out of the agent).
enum class TEnding { Sigterm, Close };

void PrintTo(TEnding E, std::ostream* Os)
{
    *Os << (E == TEnding::Sigterm ? "SIGTERM" : "the window's close");
}

// One agent's session: the servers, the switch process and the program.
class TSession {
public:
    // Window: the program with its main window (offscreen) in place of the headless one.
    explicit TSession(const QString& Provider, bool Window = false)
        : FRuntimeEnv("XDG_RUNTIME_DIR", FRuntime.path().toUtf8()), FPlatform("QT_QPA_PLATFORM", "offscreen")
    {
        FProvider = Provider;
        FWindow = Window;
    }
    ~TSession()
    {
        for (QProcess* p : {&FVazad, &FPbx})
            if (p->state() != QProcess::NotRunning) {
                p->kill();
                p->waitForFinished(10000);
            }
    }

    ::testing::AssertionResult Start()
    {
        if (auto r = FPeers.Start(FRuntime); !r)
            return r;
        FTel = std::make_unique<ccsim::TCcTelephony>(FPeers.Cc);
        const QString socket = FRuntime.path(QStringLiteral("pbx.sock"));
        TQxRegistry reg;
        reg.SetTAPIProvider(QStringLiteral("Demo"), FProvider);
        reg.SetTAPIDriver(QStringLiteral("Demo"), simpbx::ProviderInfoOf(FProvider));
        TRegistry raw;
        if (!tapi::WriteTapiServiceAddress(raw, HKEY_CURRENT_USER, QStringLiteral("Demo"), socket))
            return ::testing::AssertionFailure() << "cannot write the service's address";

        FPbx.setProcessChannelMode(QProcess::MergedChannels);
        QObject::connect(&FPbx, &QProcess::readyRead, [this] { FPbxOut += QString::fromUtf8(FPbx.readAll()); });
        if (auto r = StartPbx(); !r)
            return r;

        FVazad.setProcessChannelMode(QProcess::MergedChannels);
        QObject::connect(&FVazad, &QProcess::readyRead, [this] { FOut += QString::fromUtf8(FVazad.readAll()); });
        FVazad.start(ixotest::inBuild(FWindow ? QStringLiteral(VAZAD_WINDOW_PROGRAM) : QStringLiteral(VAZAD_PROGRAM)), LogIn);
        // The module connects, the server tells it the agent's GUI registered, the line opens.
        if (!FPeers.Cc.WaitForCount(QStringLiteral("connectTelephony"), 1))
            return ::testing::AssertionFailure() << "no connectTelephony: " << FOut.toStdString();
        if (!waitFor([&] {
                return (FWindow ? FPeers.Cc.Count(QStringLiteral("setWorkLevel")) > 0
                                : FOut.contains(QStringLiteral("start: logged in as agent1"))) ||
                       FVazad.state() == QProcess::NotRunning;
            }))
            return ::testing::AssertionFailure() << "no log-in: " << FOut.toStdString();
        FTel->AgentGUIRegistered(QStringLiteral("agent1"), QStringLiteral("1001"), QStringLiteral("Lund"));
        if (!waitFor([&] { return !FTel->DnStatus().isEmpty(); }))
            return ::testing::AssertionFailure() << "no registerTelephony; switch: " << FPbxOut.toStdString();
        if (FTel->DnStatus() != QLatin1String("ok"))
            return ::testing::AssertionFailure() << "the line was not accepted: " << FTel->DnStatus().toStdString()
                                                 << "\nswitch: " << FPbxOut.toStdString();
        return ::testing::AssertionSuccess();
    }

    // The switch's process on the connection's socket (again, after it ended), and its control.
    ::testing::AssertionResult StartPbx()
    {
        const QString socket = FRuntime.path(QStringLiteral("pbx.sock"));
        const qsizetype from = FPbxOut.size();
        FPbx.start(ixotest::inBuild(QStringLiteral(SIM_PBX_PROGRAM)), {QStringLiteral("--type"), FProvider, QStringLiteral("--socket"), socket,
                                                     QStringLiteral("--extension"), QStringLiteral("1001"),
                                                     QStringLiteral("--record")});
        if (!waitFor([&] { return FPbxOut.indexOf(QStringLiteral(" on "), from) >= 0 || FPbx.state() == QProcess::NotRunning; }) ||
            FPbx.state() != QProcess::Running)
            return ::testing::AssertionFailure() << "ixo-sim-pbx did not start: " << FPbxOut.toStdString();
        QString error;
        FControl = std::make_unique<tapi::TTapiControlClient>();
        if (!FControl->Connect(socket, error))
            return ::testing::AssertionFailure() << "no control connection: " << error.toStdString();
        return ::testing::AssertionSuccess();
    }
    // The agent's notices ("information: ...") holding Text.
    int Notices(const QString& Text) const
    {
        int n = 0;
        for (const QString& line : FOut.split(QLatin1Char('\n')))
            if (line.startsWith(QLatin1String("information: ")) && line.contains(Text))
                ++n;
        return n;
    }
    QString Pbx(const QString& Command)
    {
        QString error;
        const QString answer = FControl->Command(Command, error);
        EXPECT_TRUE(answer.startsWith(QLatin1String("ok"))) << Command.toStdString() << ": " << answer.toStdString()
                                                             << error.toStdString();
        return answer.mid(3);
    }
    bool WaitFor(const char* Identifier, int Count = 1)
    {
        return FPeers.Cc.WaitForCount(QString::fromLatin1(Identifier), Count);
    }
    bool WaitForRequest(const char* Function, int Count = 1)
    {
        return Pbx(QStringLiteral("wait %1 %2 30000").arg(QString::fromLatin1(Function)).arg(Count)).isEmpty();
    }
    int Count(const char* Identifier) const { return FPeers.Cc.Count(QString::fromLatin1(Identifier)); }
    // The offered call's contact id, as the module reported it ringing.
    int Offered()
    {
        QString text;
        for (const auto& r : FPeers.Cc.Received())
            if (r.Identifier == QLatin1String("ringingDetected"))
                text = r.Text;
        const int at = text.indexOf(QStringLiteral("contactId="));
        return at < 0 ? 0 : text.mid(at + 10).section(QRegularExpression(QStringLiteral("[^0-9]")), 0, 0).toInt();
    }
    QString Transcript() const
    {
        return QStringLiteral("vazad:\n") + FOut + QStringLiteral("\nswitch:\n") + FPbxOut;
    }
    // Ends the program as a user does and waits for its end (the exit code checked by the caller).
    ::testing::AssertionResult End(TEnding How)
    {
        if (How == TEnding::Sigterm)
            FVazad.terminate();
        else
            FPeers.Cc.Send(QStringLiteral(R"({[event~ok~"F"]~unregister=[(unLock=false~reason=forceUnregister)]})"));
        if (!waitFor([&] { return FVazad.state() == QProcess::NotRunning; }, std::chrono::seconds(30)))
            return ::testing::AssertionFailure() << "the program did not end:\n" << Transcript().toStdString();
        return ::testing::AssertionSuccess();
    }

    TTempHives FHives;
    TempFolder FRuntime;
    ScopedEnv FRuntimeEnv;
    ScopedEnv FPlatform;
    TVazadPeers FPeers;
    std::unique_ptr<ccsim::TCcTelephony> FTel;
    std::unique_ptr<tapi::TTapiControlClient> FControl;
    QProcess FPbx;
    QProcess FVazad;
    QString FOut;
    QString FPbxOut;
    QString FProvider;
    bool FWindow = false;
};

class VazadTelephony : public ::testing::TestWithParam<std::tuple<TFamily, TEnding>> {};

} // namespace

// Offered at the set, answered by lineAnswer, held and taken back, dropped: what the server hears
// and what the switch was asked, for each family; then the program's end, by SIGTERM or by its
// window's close: exit code 0, the line closed and TAPI shut down at the switch.
TEST_P(VazadTelephony, ACallOfferedAnsweredHeldAndDroppedThenTheProgramEnds)
{
    const TFamily& f = std::get<0>(GetParam());
    TSession s(QString::fromLatin1(f.Provider));
    ASSERT_TRUE(s.Start());

    s.Pbx(QStringLiteral("offer 0461234 Ada Lovelace"));
    ASSERT_TRUE(s.WaitFor("ringingDetected")) << s.Transcript().toStdString();
    const int id = s.Offered();
    ASSERT_GT(id, 0) << s.Transcript().toStdString();

    s.FTel->AcceptIncCall(id);
    ASSERT_TRUE(s.WaitForRequest("lineAnswer")) << s.Transcript().toStdString();
    ASSERT_TRUE(s.WaitFor("callConnected")) << s.Transcript().toStdString();

    s.FTel->MuteCall(id);
    if (f.MuteRefused) {
        ASSERT_TRUE(s.WaitFor("operationFailed")) << s.Transcript().toStdString();
        EXPECT_EQ(s.Pbx(QStringLiteral("count lineHold")), QStringLiteral("0"));
    } else {
        ASSERT_TRUE(s.WaitForRequest("lineHold")) << s.Transcript().toStdString();
        ASSERT_TRUE(s.WaitFor("callMuted")) << s.Transcript().toStdString();
        s.FTel->UnmuteCall(id);
        ASSERT_TRUE(s.WaitForRequest("lineUnhold")) << s.Transcript().toStdString();
        ASSERT_TRUE(s.WaitFor("callUnmuted")) << s.Transcript().toStdString();
    }

    s.FTel->DropCall(id);
    ASSERT_TRUE(s.WaitForRequest("lineDrop")) << s.Transcript().toStdString();
    ASSERT_TRUE(s.WaitFor("callDropped")) << s.Transcript().toStdString();
    EXPECT_EQ(s.Count("callDropped"), 1);
    EXPECT_EQ(s.Count("unregister"), 0) << s.Transcript().toStdString();

    // (Start-up's probe of the device opened and closed the line once already.)
    const int closes = s.Pbx(QStringLiteral("count lineClose")).toInt();
    ASSERT_TRUE(s.End(std::get<1>(GetParam())));
    EXPECT_EQ(s.FVazad.exitStatus(), QProcess::NormalExit) << s.Transcript().toStdString();
    EXPECT_EQ(s.FVazad.exitCode(), 0) << s.Transcript().toStdString();
    EXPECT_EQ(s.Pbx(QStringLiteral("count lineClose")).toInt(), closes + 1) << s.Transcript().toStdString();
    EXPECT_EQ(s.Pbx(QStringLiteral("count lineShutdown")), QStringLiteral("1")) << s.Transcript().toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Families, VazadTelephony,
    ::testing::Combine(
        ::testing::Values(TFamily{"Meridian 1:st party MCA"}, TFamily{"Meridian 1:st party CTIA"}, TFamily{"Meridian 3:rd party"},
                          TFamily{"Communication Server 1000"}, TFamily{"MD110 1:st party"}, TFamily{"MD110 3:rd party"},
                          TFamily{"MD110 Mobile Extension", true}, TFamily{"Centrex 1:st party"},
                          TFamily{"Alcatel 3:rd party"}, TFamily{"Cisco IP"}, TFamily{"dApc"}),
        ::testing::Values(TEnding::Sigterm, TEnding::Close)),
    [](const ::testing::TestParamInfo<std::tuple<TFamily, TEnding>>& I) {
        QString name = QString::fromLatin1(std::get<0>(I.param).Provider);
        name.remove(QRegularExpression(QStringLiteral("[^A-Za-z0-9]")));
        name += std::get<1>(I.param) == TEnding::Sigterm ? QStringLiteral("_Sigterm") : QStringLiteral("_Close");
        return name.toStdString();
    });

// The switch dies with a call up: the module tells the server once ("unregister") and stops
// telephony without waiting on the dead switch (its link closes); the program keeps running and
// ends normally.
TEST(VazadTelephonyService, ASwitchKilledMidCallIsOneUnregisterAndNothingHangs)
{
    TSession s(QStringLiteral("Meridian 1:st party MCA"));
    ASSERT_TRUE(s.Start());
    s.Pbx(QStringLiteral("offer 0461234"));
    ASSERT_TRUE(s.WaitFor("ringingDetected")) << s.Transcript().toStdString();
    const int id = s.Offered();
    s.FTel->AcceptIncCall(id);
    ASSERT_TRUE(s.WaitFor("callConnected")) << s.Transcript().toStdString();

    s.FPbx.kill();
    ASSERT_TRUE(s.FPbx.waitForFinished(10000));
    ASSERT_TRUE(s.WaitFor("unregister")) << s.Transcript().toStdString();
    // The loss is logged once, the server told once.
    auto logged = [&] {
        int n = 0;
        QDirIterator it(s.FRuntime.path(QStringLiteral("logs")), QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile f(it.next());
            if (f.open(QIODevice::ReadOnly))
                n += int(f.readAll().count("Telephony service lost"));
        }
        return n;
    };
    ASSERT_TRUE(waitFor([&] { return logged() >= 1; })) << s.Transcript().toStdString();
    EXPECT_EQ(logged(), 1);
    EXPECT_EQ(s.Count("unregister"), 1) << s.Transcript().toStdString();
    EXPECT_EQ(s.FVazad.state(), QProcess::Running) << s.Transcript().toStdString();
    // The program's end is the normal one.
    s.FVazad.terminate();
    ASSERT_TRUE(waitFor([&] { return s.FVazad.state() == QProcess::NotRunning; })) << s.Transcript().toStdString();
    EXPECT_EQ(s.FVazad.exitCode(), 0) << s.Transcript().toStdString();
}

// The switch's service restarted mid-shift on the same socket: the agent is told once that it was
// lost; Vazad tries the socket again and, once the service answers, starts telephony as at start
// (the telephony server connected again, the line opened at the switch, telephony registered) and
// tells the agent once that the line is open again; calls work again, and the program ends cleanly.
TEST(VazadTelephonyService, AServiceStartedAgainBringsTheLineBack)
{
    const QString lost = QStringLiteral("connection to the telephony service has been lost");
    const QString back = QStringLiteral("the telephone line is open again");
    TSession s(QStringLiteral("Meridian 1:st party MCA"));
    ASSERT_TRUE(s.Start());
    s.Pbx(QStringLiteral("offer 0461234"));
    ASSERT_TRUE(s.WaitFor("ringingDetected")) << s.Transcript().toStdString();
    s.FTel->AcceptIncCall(s.Offered());
    ASSERT_TRUE(s.WaitFor("callConnected")) << s.Transcript().toStdString();

    s.FPbx.kill();
    ASSERT_TRUE(s.FPbx.waitForFinished(10000));
    ASSERT_TRUE(s.WaitFor("unregister")) << s.Transcript().toStdString();
    ASSERT_TRUE(waitFor([&] { return s.Notices(lost) >= 1; })) << s.Transcript().toStdString();

    ASSERT_TRUE(s.StartPbx());
    // Start-up's probe of the device opens the line once, then the line is opened for good.
    ASSERT_TRUE(s.WaitForRequest("lineOpen", 2)) << s.Transcript().toStdString();
    ASSERT_TRUE(s.WaitFor("registerTelephony", 2)) << s.Transcript().toStdString();
    ASSERT_TRUE(waitFor([&] { return s.FTel->DnStatus() == QLatin1String("ok"); })) << s.Transcript().toStdString();
    ASSERT_TRUE(waitFor([&] { return s.Notices(back) >= 1; })) << s.Transcript().toStdString();
    EXPECT_EQ(s.Count("connectTelephony"), 2);

    // A call on the line that came back.
    s.Pbx(QStringLiteral("offer 0461235"));
    ASSERT_TRUE(s.WaitFor("ringingDetected", 2)) << s.Transcript().toStdString();
    s.FTel->AcceptIncCall(s.Offered());
    ASSERT_TRUE(s.WaitForRequest("lineAnswer")) << s.Transcript().toStdString();
    ASSERT_TRUE(s.WaitFor("callConnected", 2)) << s.Transcript().toStdString();

    EXPECT_EQ(s.Notices(lost), 1) << s.Transcript().toStdString();
    EXPECT_EQ(s.Notices(back), 1) << s.Transcript().toStdString();
    EXPECT_EQ(s.Count("unregister"), 1) << s.Transcript().toStdString();
    ASSERT_TRUE(s.End(TEnding::Sigterm));
    EXPECT_EQ(s.FVazad.exitCode(), 0) << s.Transcript().toStdString();
}

// The program with its main window ends as cleanly: SIGTERM with the line open, exit code 0, the
// line closed and TAPI shut down at the switch.
TEST(VazadTelephonyService, TheWindowedProgramEndsCleanlyWithTheLineOpen)
{
    TSession s(QStringLiteral("Cisco IP"), true);
    ASSERT_TRUE(s.Start());
    const int closes = s.Pbx(QStringLiteral("count lineClose")).toInt();
    ASSERT_TRUE(s.End(TEnding::Sigterm));
    EXPECT_EQ(s.FVazad.exitStatus(), QProcess::NormalExit) << s.Transcript().toStdString();
    EXPECT_EQ(s.FVazad.exitCode(), 0) << s.Transcript().toStdString();
    EXPECT_EQ(s.Pbx(QStringLiteral("count lineClose")).toInt(), closes + 1) << s.Transcript().toStdString();
    EXPECT_EQ(s.Pbx(QStringLiteral("count lineShutdown")), QStringLiteral("1")) << s.Transcript().toStdString();
}
