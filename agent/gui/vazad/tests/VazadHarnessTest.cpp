// Vazad's start as the program runs it, in-process: the headless shell with the session's agent
// user and a command-line log-in, against the simulated contact-centre and application servers on
// threads of their own (this thread is the GUI thread and blocks in their calls). Telephony is a
// stand-in that answers "ok" with the contact-centre server's port, so the GUI connection and its
// init request are the agent's own.
#include "agent/gui/vazad/HeadlessShellU.h"

#include "agent/link/AgentRegistryU.h"
#include "agent/link/EngineMessagesU.h"
#include "agent/core/QxAgentU.h"
#include "agent/session/QxUserU.h"
#include "agent/core/testsupport/FakeQxAgent.h"

#include "QxCommon/LogU.h"
#include "QxCommon/QxRegistryU.h"
#include "QxCommon/CodePagesU.h"
#include "QxCommon/md5.h"
#include "platform/registry/Registry.h"
#include "platform/registry/tests/TempHives.h"
#include "sim/appserver/SimAppServer.h"
#include "sim/ccserver/CcServer.h"

#include "testsupport/TestSupport.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>

#include <gtest/gtest.h>

#include <ostream>

// This file's own names, apart from those of the test files compiled with it.
namespace VazadHarnessTestFile {

using namespace ixotest;

namespace {

// Opens every message the tests send and leaves "({" open, so each body appended to it has to end
// with "})".
const QString H = QStringLiteral(R"({[event~ok~"F"]~)");

// Each test gets servers, registry entries and folders of its own. SetUp prepares all of it but
// creates no shell, so a test can still change the servers before it calls Start().
class VazadHarness : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The order matters: the application server's port goes into the contact-centre settings
        // before Listen(), and Cc.Port() is read only after it, for the registry and for
        // Telephony.
        AppServer.Start();
        Cc.AddUser({QStringLiteral("agent1"), QStringLiteral("secret")});
        ccsim::TCcSettings st = Cc.Settings();
        st.AppSrvPortNumber = AppServer.Port();
        Cc.SetSettings(st);
        ASSERT_TRUE(Cc.Listen());

        TQxRegistry reg;
        reg.AddConnection(QStringLiteral("Demo"));
        reg.SetTAPIProvider(QStringLiteral("Demo"), QString());
        reg.AddConnectionEndPoint(QStringLiteral("Demo"), QStringLiteral("127.0.0.1"), Cc.Port());
        // The command line below has no "-c", so the connection is named here.
        reg.SetDefaultConnection(QStringLiteral("Demo"));
        reg.SetLogFilePath(Logs.path());
        QFile ca(Root.path(QStringLiteral("ca.pem")));
        ASSERT_TRUE(ca.open(QIODevice::WriteOnly));
        ca.write(AppServer.CertificatePem());
        // Closed before its path is recorded, so the buffered certificate is on disk by the time
        // the shell looks for it.
        ca.close();
        TRegistry raw;
        ASSERT_TRUE(raw.OpenKey(QStringLiteral("\\Software\\Ixo\\AppServer"), true));
        raw.WriteString(QStringLiteral("CACertificates"), ca.fileName());
        raw.CloseKey();

        Telephony.Results = {QStringLiteral("ok")};
        Telephony.ServerPort = Cc.Port();
        // These parameters are static and outlive the fixture, so TearDown has to take them back
        // or the next test would start with them.
        TQxUser::SetProgramParameters(QStringList{"-autoregister", "-l", "agent1", "-p", "secret", "-e", "1001"});
    }
    void TearDown() override
    {
        // The shell goes first, while the servers, the fakes and the parameters it was started
        // with are still there. This also runs when an assertion in SetUp failed; the pointer is
        // then null and the reset does nothing.
        Shell.reset();
        TQxUser::SetProgramParameters(std::nullopt);
    }

    // The log-in is over, well or badly, when Create() returns, which is why tests check
    // Terminated() right after this. The callbacks capture the fixture and Telephony is passed by
    // address, so both must outlive the shell.
    void Start()
    {
        THeadlessShell::TOptions o;
        o.Out = [this](const QString& Line) { Lines << Line; };
        o.Telephony = &Telephony;
        // Replaces just these two facades and leaves the others as the shell filled them in.
        o.AdjustFacades = [this](TQxAgentFacades& F) {
            F.PopperFactory = Fakes.Facades().PopperFactory;
            F.PopRegistration = &Fakes.Registration;
        };
        Shell = std::make_unique<THeadlessShell>(std::move(o));
        Shell->Create();
    }

    // Every log file's text.
    QString LogText() const
    {
        QString all;
        QDirIterator it(Logs.path(), QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile f(it.next());
            // A file that does not open is skipped silently, so a caller looking for the absence
            // of a text must first check that the result is not empty.
            if (f.open(QIODevice::ReadOnly))
                all += QString::fromUtf8(f.readAll());
        }
        return all;
    }
    QString Out() const { return Lines.join(QLatin1Char('\n')); }

    TTempHives Hives;
    TempFolder Runtime;
    ScopedEnv RuntimeEnv{"XDG_RUNTIME_DIR", Runtime.path().toUtf8()};
    TempFolder Root;
    TempFolder Logs;
    TQxMasterLogger Master{QStringLiteral("Vazad")};
    simappserver::TSimAppServer AppServer;
    ccsim::TCcServer Cc;
    FakeAgentWorld Fakes;
    // Takes a member of Fakes, so Fakes must stay declared above it.
    FakeTelephonyStart Telephony{Fakes.J};
    QStringList Lines;
    // Declared last and so destroyed first: its output callback writes to Lines.
    std::unique_ptr<THeadlessShell> Shell;
};

TEST_F(VazadHarness, CommandLineLogInOverEncryptedLinksThenStatesAndTheEnd)
{
    Start();
    ASSERT_FALSE(Shell->Terminated()) << Out().toStdString();
    EXPECT_TRUE(Lines.contains("start: logged in as agent1")) << Out().toStdString();
    // The last of the five messages compared below; once it is there, the earlier ones are
    // recorded too.
    ASSERT_TRUE(Cc.WaitForCount(QStringLiteral("setWorkLevel"), 1));

    // The session start in its order; everything after the registration travels encrypted.
    QStringList order;
    bool encryptedAfterRegister = true;
    bool registered = false;
    for (const auto& r : Cc.Received()) {
        // Other messages are left out of the order but still checked for encryption. A repeat of
        // one of these five would add a sixth entry and fail the comparison.
        if (QStringList{"initRequest", "connectAgentGUI", "registerAgentGUI", "setPreferredTerminal", "setWorkLevel"}
                .contains(r.Identifier))
            order << r.Identifier;
        if (r.Identifier == QLatin1String("initRequest")) {
            EXPECT_TRUE(r.Text.contains(QStringLiteral("client=agentGUI"))) << r.Text.toStdString();
        }
        if (registered)
            encryptedAfterRegister = encryptedAfterRegister && r.Encrypted;
        // Set after the check above, so registerAgentGUI itself may be plain. A plain setWorkLevel
        // after it turns the flag false, and no later message can turn it back.
        registered = registered || r.Identifier == QLatin1String("registerAgentGUI");
    }
    EXPECT_EQ(order, (QStringList{"initRequest", "connectAgentGUI", "registerAgentGUI", "setPreferredTerminal",
                                  "setWorkLevel"}));
    EXPECT_TRUE(encryptedAfterRegister);
    EXPECT_GE(AppServer.TlsConnections(), 1);

    // What the log-in leaves behind.
    TAgentRegistry reg;
    EXPECT_EQ(reg.GetLatestUserId(QStringLiteral("Vazad")), "agent1");
    ASSERT_NE(MyLog(), nullptr);
    EXPECT_EQ(MyLog()->Header(QStringLiteral("Vazad")), "agent1");
    EXPECT_EQ(MyLog()->Header(QStringLiteral("Extension")), "1001");

    // A state after the start reaches the window; the administrator's log-out ends the program.
    Cc.Send(H + QStringLiteral(
                    R"(agentGUIState=[(stateName="talk"~unLock=false)~funList=[<pauseAgent>]~)"
                    R"(contactList=[[(contactId=5~udataChanged=true~contactStatus=active~currentContactsType=ivr~assocType=main)~(media=call)]]]})"));
    // The contactId=5 of the state's contact list comes out as this line.
    ASSERT_TRUE(waitFor([this] { return Lines.contains("contacts: [5]"); })) << Out().toStdString();
    Cc.Send(H + QStringLiteral(R"(unregister=[(unLock=false~reason=forceUnregister)]})"));
    ASSERT_TRUE(waitFor([this] { return Shell->Terminated(); }));
    // Exactly one line may carry the code, so a log-out reported twice fails here.
    EXPECT_EQ(Lines.filter("[14009]").size(), 1);
    EXPECT_TRUE(Cc.WaitForCount(QStringLiteral("unregister"), 1));

    // No log holds the password or either digest made from it.
    const QString stamp = Shell->Agent()->DbTimeStamp();
    // With an empty stamp the last check below would look for a digest of the bare password and
    // prove nothing. The agent can still be asked, as the shell is kept until TearDown.
    ASSERT_FALSE(stamp.isEmpty());
    const QString logs = LogText();
    ASSERT_FALSE(logs.isEmpty());
    EXPECT_FALSE(logs.contains(QStringLiteral("secret")));
    // The two digests use different stamps: this one the contact-centre server's, the next one the
    // agent's DbTimeStamp. Case is ignored because hex digits can be written either way.
    EXPECT_FALSE(logs.contains(ccsim::TCcServer::PasswordDigest(QStringLiteral("secret"), Cc.Settings().TimeStamp),
                               Qt::CaseInsensitive));
    EXPECT_FALSE(logs.contains(TMD5::CreateKey(StringToLatin1(QStringLiteral("secret") + stamp)), Qt::CaseInsensitive));
}

TEST_F(VazadHarness, ALockedPauseIsAnsweredByTheUnlockingState)
{
    // Answers one request with two states, the first still locked. If that one ended the wait,
    // only one "state: " line would be there when SendLockAndWait returns.
    Cc.SetHandler(QStringLiteral("pauseAgent"), [](ccsim::TCcSession& S, const TVevodavevMsg&) {
        S.Send(H + QStringLiteral(R"(agentGUIState=[(stateName="paused"~unLock=false)~funList=[<resumeAgent>]]})"));
        S.Send(H + QStringLiteral(R"(agentGUIState=[(stateName="paused"~unLock=true)~funList=[<resumeAgent>]]})"));
    });
    Start();
    ASSERT_FALSE(Shell->Terminated()) << Out().toStdString();
    // Drops the lines of the log-in, so that only the states answering the pause are counted.
    Lines.clear();
    EXPECT_TRUE(Shell->Agent()->SendLockAndWait(std::make_unique<MPauseAgent>()));
    // Both states were handled inside the wait, in order.
    EXPECT_EQ(Lines.filter("state: "), (QStringList{"state: 1 functions", "state: 1 functions"}));
    EXPECT_TRUE(Cc.Received().back().Encrypted);
}

TEST_F(VazadHarness, ADroppedLinkEndsTheProgramOnce)
{
    Start();
    ASSERT_FALSE(Shell->Terminated()) << Out().toStdString();
    Cc.Drop();
    ASSERT_TRUE(waitFor([this] { return Shell->Terminated(); })) << Out().toStdString();
    // Compares the whole list, so a second box for the same lost link fails the test.
    EXPECT_EQ(Lines.filter("box: "), QStringList{"box: Connection to Ixo Server has been lost. Ixo Vazad is terminated."});
    EXPECT_TRUE(Shell->LostConnectionIndication());
}

// One way to make the log-in fail. An empty Sql or Fault means that step is skipped.
struct RefusalRow {
    const char* Name;
    QString Sql;     // the application server's agent
    QString Fault;   // a method that fails
    QString Box;     // the code the box shows
};
// GoogleTest finds this by the argument's namespace and prints the row's name instead of its raw
// bytes.
void PrintTo(const RefusalRow& R, std::ostream* Os) { *Os << R.Name; }

class VazadHarnessRefusal : public VazadHarness, public ::testing::WithParamInterface<RefusalRow> {};

TEST_P(VazadHarnessRefusal, TheStartEndsWithTheReason)
{
    // The refusal has to be in place before Start(), since the log-in runs inside it.
    if (!GetParam().Sql.isEmpty())
        AppServer.Db().Exec(GetParam().Sql);
    if (!GetParam().Fault.isEmpty()) {
        simappserver::TSimFault f;
        f.Target = GetParam().Fault;
        f.Code = 1;
        AppServer.AddFault(f);
    }
    Start();
    EXPECT_TRUE(Shell->Terminated());
    const QStringList boxes = Lines.filter("box: ");
    // Asserted, not just expected, because boxes[0] is read next.
    ASSERT_EQ(boxes.size(), 1) << Out().toStdString();
    EXPECT_TRUE(boxes[0].contains(GetParam().Box)) << boxes[0].toStdString();
    EXPECT_TRUE(Lines.contains("start: failed"));
    // A successful start ends with setWorkLevel, so a count of 0 shows that the session start did
    // not run to its end.
    EXPECT_EQ(Cc.Count(QStringLiteral("setWorkLevel")), 0);
}

// The first row only runs its SQL and expects [14026]; the second leaves the database alone, makes
// Register4 fail and expects [14017].
const RefusalRow RefusalRows[] = {
    {"AccountLocked", "UPDATE agents SET locked = 1 WHERE name = 'agent1'", {}, "[14026]"},
    {"RegisterFails", {}, "Register4", "[14017]"},
};
// The row's name becomes the end of the test's name, as in
// "Rows/VazadHarnessRefusal.TheStartEndsWithTheReason/AccountLocked", so names must be unique and
// hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Rows, VazadHarnessRefusal, ::testing::ValuesIn(RefusalRows),
                         [](const ::testing::TestParamInfo<RefusalRow>& I) { return std::string(I.param.Name); });

} // namespace

} // namespace VazadHarnessTestFile
