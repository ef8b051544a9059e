// Connect, log-in and registration against the simulated application server: the salted digest,
// every "Register4" outcome, the registry values and log headers of a log-in, the preferred
// terminal, and no password or digest in the log.
#include "agent/core/QxAgentU.h"

#include "agent/link/AgentRegistryU.h"
#include "agent/model/AppSrvConnU.h"
#include "agent/core/testsupport/FakeQxAgent.h"

#include "QxCommon/tests/LogCapture.h"
#include "sim/appserver/SimAppServer.h"

#include "testsupport/TestSupport.h"

#include <QFile>
#include <QHostAddress>
#include <QSslCertificate>
#include <QTcpServer>

#include <gtest/gtest.h>

#include <ostream>

// This file's own names, apart from those of the test files compiled with it.
namespace AgentLoginTestFile {

using namespace ixotest;

namespace {

// One log-in case: what is typed, how the seeded agent is altered, and what must follow.
struct LoginRow {
    const char* Name;
    QString Password;     // what the agent types
    QString Sql;          // the seeded agent's state
    bool Ok;
    QString Box;          // the code in the box; empty: none
    bool MustChange;
    QString SsoAuth = {}; // a pending single-sign-on entry: the log-in sends no digest
};
// Lets GoogleTest name the row in its messages instead of dumping the bytes of the struct.
void PrintTo(const LoginRow& R, std::ostream* Os) { *Os << R.Name; }

// Sets up an agent, a fake GUI port and a simulated application server, but does not log in: each
// test adjusts the user, the registry or the database first and then calls Run.
class AgentLoginBase : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Comes first because the certificate and the port number are read from the running server
        // below.
        Server.Start();
        Agent = std::make_unique<TQxAgent>(W.Facades());
        SetQxAgent(Agent.get());
        appserver::TTransportSettings s;
        // The simulator's certificate is made a trusted authority for this connection, so that TLS
        // verification can succeed against it.
        s.CaCertificates = QSslCertificate::fromData(Server.CertificatePem());
        AppSrvConn()->DM().scktConnQxAppSrv.SetTransportSettings(s);
        Agent->SetAppSrvAddress(QStringLiteral("localhost"));
        W.User->AppSrvPortValue = Server.Port();
        Port = std::make_unique<FakeGuiPort>(W.J, Agent.get());
        Port->Start();
        Agent->SetRequestHandler(Port.get());
    }
    void TearDown() override
    {
        // The agent and the port point at each other: the agent lets go of the port first, then
        // the port goes, and the agent last.
        Agent->SetRequestHandler(nullptr);
        Port.reset();
        Agent.reset();
    }

    // Declared first, so the log and the hives are in place before the server and the agent are
    // made, and are taken down after them.
    TLogCapture Log; // also the registry hives
    simappserver::TSimAppServer Server;
    FakeAgentWorld W;
    std::unique_ptr<TQxAgent> Agent;
    std::unique_ptr<FakeGuiPort> Port;

    // The whole step; false also for the start-up abort.
    bool Run()
    {
        // A start-up abort and a plain refusal both come out as false; tests tell them apart by
        // the boxes and the journal.
        try {
            return Agent->ConnectAndRegister();
        } catch (const EStartupAbort&) {
            return false;
        }
    }
};

class AgentLogin : public AgentLoginBase, public ::testing::WithParamInterface<LoginRow> {};

// Runs one row and checks the result, the boxes, the forced password change, the registry, the log
// headers and that the typed password is not in the log.
TEST_P(AgentLogin, RegisterOutcomes)
{
    const LoginRow& r = GetParam();
    // Gives every row the same known password, with a letter outside ASCII so that its encoding
    // counts in the digest. The row's own statement runs afterwards and changes one thing on top.
    Server.Db().Exec(QStringLiteral("UPDATE agents SET password = 'pässword' WHERE name = 'agent1'"));
    if (!r.Sql.isEmpty())
        Server.Db().Exec(r.Sql);
    W.User->PasswordValue = r.Password;
    W.User->Settings[QStringLiteral("pref_terminal")] = QStringLiteral("softphone");
    if (!r.SsoAuth.isEmpty()) {
        W.User->SSO = true;
        W.User->OIDAuth = r.SsoAuth;
    }
    const bool ok = Run();
    EXPECT_EQ(ok, r.Ok);
    // Expected of the refused rows too, so the time stamp must have been fetched even when the
    // log-in fails.
    EXPECT_FALSE(Agent->DbTimeStamp().isEmpty());
    const QStringList boxes = W.J.With("box: ");
    if (r.Box.isEmpty()) {
        EXPECT_TRUE(boxes.isEmpty()) << boxes.join('|').toStdString();
    } else {
        // A refused log-in shows one box with the row's code and ends the application; the ASSERT
        // guards the index on the next line.
        ASSERT_EQ(boxes.size(), 1);
        EXPECT_TRUE(boxes[0].contains(r.Box)) << boxes[0].toStdString();
        EXPECT_TRUE(W.App.Terminated());
    }
    EXPECT_EQ(W.User->MustChange, false) << "a forced change ran and cleared it";
    // The flag is false at the end of every row, so the journal has to show whether the forced
    // change took place.
    EXPECT_EQ(!W.J.With("user: SetNewPassword").isEmpty(), r.MustChange);
    if (r.Ok) {
        TAgentRegistry reg;
        EXPECT_EQ(reg.GetLatestUserId(QStringLiteral("Vazad")), "agent1");
        EXPECT_EQ(reg.GetLastLoginStr(QStringLiteral("Vazad")), "agent1@wp1");
        // Waited for, as the message reaches the port through its own queue and may come after Run
        // has returned.
        ASSERT_TRUE(waitFor([this] { return !W.J.With("port: MSetPreferredTerminal").isEmpty(); }));
        EXPECT_EQ(MyLog()->Header(QStringLiteral("Vazad")), "agent1");
        EXPECT_EQ(MyLog()->Header(QStringLiteral("Extension")), "1001");
        EXPECT_EQ(MyLog()->Header(QStringLiteral("Product")), "Ixo Vazad");
    }
    const QString text = Log.Text();
    // Two rows type "wrong", so any log text containing that word would fail them as well.
    EXPECT_FALSE(text.contains(r.Password));
}

// "PasswordExpired" counts as a success because the change is made during the log-in, while
// "AccountLocked" fails although its password is right.
const LoginRow LoginRows[] = {
    {"Ok", QStringLiteral("pässword"), {}, true, {}, false},
    {"PasswordExpired", QStringLiteral("pässword"), "UPDATE agents SET password_expired = 1", true, {}, true},
    {"AccountLocked", QStringLiteral("pässword"), "UPDATE agents SET locked = 1", false, "[14026]", false},
    {"WrongPassword", QStringLiteral("wrong"), {}, false, "[14017]", false},
    // The server accepts the entry only without a digest ("wrong" would fail a digest check).
    {"SingleSignOnEmptyDigest", QStringLiteral("wrong"), "UPDATE agents SET sso_auth = 'entry-1'", true, {}, false,
     QStringLiteral("entry-1")},
};
// The row's name becomes part of the test's name, so it must be unique and made of letters and
// digits.
INSTANTIATE_TEST_SUITE_P(Rows, AgentLogin, ::testing::ValuesIn(LoginRows),
                         [](const ::testing::TestParamInfo<LoginRow>& I) { return std::string(I.param.Name); });

// The override sent by the server, the level stored on this machine, and which of them the log
// header must show.
struct LogLevelRow {
    const char* Name;
    QString Override; // the server's log-level override
    QString Stored;   // the configured level
    QString Header;   // the level the log starts with
};
void PrintTo(const LogLevelRow& R, std::ostream* Os) { *Os << R.Name; }

class AgentLoginLogLevel : public AgentLoginBase, public ::testing::WithParamInterface<LogLevelRow> {};

TEST_P(AgentLoginLogLevel, OnlyTheExactDebugOverrideWins)
{
    // Stored before the log-in, because the header is compared with the level the log starts with.
    TAgentRegistry().SetLogLevel(GetParam().Stored);
    W.User->LogOverride = GetParam().Override;
    ASSERT_TRUE(Run());
    EXPECT_EQ(MyLog()->Header(QStringLiteral("LogLevel")), GetParam().Header);
}

// Just "debug" in lower case replaces the stored level: "Debug" leaves "Error" in force, and
// "error" leaves "None".
const LogLevelRow LogLevelRows[] = {
    {"ExactDebug", "debug", "Error", "debug"},
    {"OtherCase", "Debug", "Error", "Error"},
    {"OtherWord", "error", "None", "None"},
    {"None", "", "Error", "Error"},
};
INSTANTIATE_TEST_SUITE_P(Rows, AgentLoginLogLevel, ::testing::ValuesIn(LogLevelRows),
                         [](const ::testing::TestParamInfo<LogLevelRow>& I) { return std::string(I.param.Name); });

// ValidDays is the remaining life of the password, Answer what the user replies; Asked and Changed
// are what must come of them.
struct ExpiryRow {
    const char* Name;
    int ValidDays;
    bool Answer;
    bool Asked;
    bool Changed;
};
void PrintTo(const ExpiryRow& R, std::ostream* Os) { *Os << R.Name; }

class AgentLoginExpiry : public AgentLoginBase, public ::testing::WithParamInterface<ExpiryRow> {};

TEST_P(AgentLoginExpiry, ThePasswordExpiryQuestion)
{
    const ExpiryRow& r = GetParam();
    W.User->ValidDays = r.ValidDays;
    // The reply is set beforehand because the question comes up in the middle of Run.
    W.Boxes.Answer = r.Answer;
    ASSERT_TRUE(Run());
    const QStringList asked = W.J.With("ask: ");
    if (r.Asked)
        EXPECT_EQ(asked, QStringList{QStringLiteral("ask: Your password expires in %1 days. Do you want to change it now?")
                                         .arg(r.ValidDays)});
    else
        EXPECT_TRUE(asked.isEmpty());
    // A change needs both the question and a yes: 5 days with yes changes the password, 1 day with
    // no leaves it.
    EXPECT_EQ(!W.J.With("user: ChangePassword").isEmpty(), r.Changed);
}

// "NotExpiring" has the answer yes on purpose: if the question came up at 0 days, a change would
// follow and show too.
const ExpiryRow ExpiryRows[] = {
    {"NotExpiring", 0, true, false, false},
    {"ExpiringChangeNow", 5, true, true, true},
    {"ExpiringLater", 1, false, true, false},
};
INSTANTIATE_TEST_SUITE_P(Rows, AgentLoginExpiry, ::testing::ValuesIn(ExpiryRows),
                         [](const ::testing::TestParamInfo<ExpiryRow>& I) { return std::string(I.param.Name); });

TEST_F(AgentLoginBase, LoginMessagesShowWithTheirAreaInOneInformation)
{
    ASSERT_TRUE(Run());
    Agent->HandleOneMsg(std::make_unique<MShowLoginMsg>());
    // All messages share one dialog, parted by a blank line. The first two are led by their area,
    // as in "Floor 2: Fire drill at 3"; the third has none and stands alone.
    EXPECT_EQ(W.J.With("info("), QStringList{"info(Login message,0): Root: Welcome back\r\n\r\nFloor 2: Fire drill at 3"
                                             "\r\n\r\nKeep your desk tidy"});
    // None: no dialog.
    W.J.Clear();
    // With the journal cleared and the table emptied, any entry found below must come from the
    // second request.
    Server.Db().Exec(QStringLiteral("DELETE FROM login_messages"));
    Agent->HandleOneMsg(std::make_unique<MShowLoginMsg>());
    EXPECT_TRUE(W.J.With("info(").isEmpty());
}

TEST_F(AgentLoginBase, ALogFolderThatCannotBeMadeShowsTheDialogAndTheStartGoesOn)
{
    TempFolder temp;
    // A plain file stands where the log folder's parent would have to be, so creating the folder
    // fails whatever rights the test runs with.
    QFile file(temp.path(QStringLiteral("plain-file")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    const QString folder = temp.path(QStringLiteral("plain-file/logs"));
    TAgentRegistry().SetLogFilePath(folder);
    // The log-in must succeed all the same: the missing folder costs a dialog and not the session.
    EXPECT_TRUE(Run());
    const QStringList info = W.J.With("info(");
    ASSERT_EQ(info.size(), 1);
    EXPECT_TRUE(info[0].startsWith(QStringLiteral("info(,2): Folder for logfiles could not be created.")));
    EXPECT_TRUE(info[0].contains(folder)) << info[0].toStdString();
    // Either entry is taken as the sign that the start went on past the dialog.
    ASSERT_TRUE(waitFor([this] { return !W.J.With("port: MSetPreferredTerminal").isEmpty() ||
                                        !W.J.With("user: GetDbSettings").isEmpty(); }));
}

TEST_F(AgentLoginBase, AnApplicationServerThatCannotBeReachedIsReportedOnce)
{
    // A port nobody listens on.
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    // The system picks a free port; its number is read before close(), since a closed QTcpServer
    // reports port 0.
    W.User->AppSrvPortValue = closed.serverPort();
    closed.close();
    EXPECT_FALSE(Run());
    const QStringList boxes = W.J.With("box: ");
    ASSERT_EQ(boxes.size(), 1) << boxes.join('|').toStdString();
    // The same code as for a wrong password, so the box alone does not tell the two apart; the
    // empty "user: Login" journal below does.
    EXPECT_TRUE(boxes[0].contains(QStringLiteral("[14017]")));
    // Automation is told once, with the reason "initializeFailed", even though no log-in was
    // reached.
    EXPECT_EQ(W.J.With("automation: Unregister"), QStringList{"automation: Unregister initializeFailed"});
    EXPECT_TRUE(W.App.Terminated());
    EXPECT_TRUE(W.J.With("user: Login").isEmpty());
}

} // namespace

} // namespace AgentLoginTestFile
