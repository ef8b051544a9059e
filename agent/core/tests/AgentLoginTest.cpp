// Connect, log-in and registration against the simulated application server: the salted digest,
// every "Register4" outcome, the registry values and log headers of a log-in, the preferred
// terminal, and no password or digest in the log.
#include "agent/core/QxAgentU.h"

#include "agent/core/AgentRegistryU.h"
#include "agent/core/AppSrvConnU.h"
#include "agent/core/testsupport/FakeQxAgent.h"

#include "QxCommon/tests/LogCapture.h"
#include "sim/appserver/SimAppServer.h"

#include "testsupport/TestSupport.h"

#include <QSslCertificate>

#include <gtest/gtest.h>

#include <ostream>

using namespace ixotest;

namespace {

struct LoginRow {
    const char* Name;
    QString Password;     // what the agent types
    QString Sql;          // the seeded agent's state
    bool Ok;
    QString Box;          // the code in the box; empty: none
    bool MustChange;
};
void PrintTo(const LoginRow& R, std::ostream* Os) { *Os << R.Name; }

class AgentLogin : public ::testing::TestWithParam<LoginRow> {
protected:
    void SetUp() override
    {
        Server.Start();
        Agent = std::make_unique<TQxAgent>(W.Facades());
        SetQxAgent(Agent.get());
        appserver::TTransportSettings s;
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
        Agent->SetRequestHandler(nullptr);
        Port.reset();
        Agent.reset();
    }

    TLogCapture Log; // also the registry hives
    simappserver::TSimAppServer Server;
    FakeAgentWorld W;
    std::unique_ptr<TQxAgent> Agent;
    std::unique_ptr<FakeGuiPort> Port;
};

TEST_P(AgentLogin, RegisterOutcomes)
{
    const LoginRow& r = GetParam();
    Server.Db().Exec(QStringLiteral("UPDATE agents SET password = 'pässword' WHERE name = 'agent1'"));
    if (!r.Sql.isEmpty())
        Server.Db().Exec(r.Sql);
    W.User->PasswordValue = r.Password;
    W.User->Settings[QStringLiteral("pref_terminal")] = QStringLiteral("softphone");
    bool ok = false;
    try {
        ok = Agent->ConnectAndRegister();
    } catch (const EStartupAbort&) {
        ok = false;
    }
    EXPECT_EQ(ok, r.Ok);
    EXPECT_FALSE(Agent->DbTimeStamp().isEmpty());
    const QStringList boxes = W.J.With("box: ");
    if (r.Box.isEmpty()) {
        EXPECT_TRUE(boxes.isEmpty()) << boxes.join('|').toStdString();
    } else {
        ASSERT_EQ(boxes.size(), 1);
        EXPECT_TRUE(boxes[0].contains(r.Box)) << boxes[0].toStdString();
        EXPECT_TRUE(W.App.Terminated());
    }
    EXPECT_EQ(W.User->MustChange, false) << "a forced change ran and cleared it";
    EXPECT_EQ(!W.J.With("user: SetNewPassword").isEmpty(), r.MustChange);
    if (r.Ok) {
        TAgentRegistry reg;
        EXPECT_EQ(reg.GetLatestUserId(QStringLiteral("Vazad")), "agent1");
        EXPECT_EQ(reg.GetLastLoginStr(QStringLiteral("Vazad")), "agent1@wp1");
        ASSERT_TRUE(waitFor([this] { return !W.J.With("port: MSetPreferredTerminal").isEmpty(); }));
        EXPECT_EQ(MyLog()->Header(QStringLiteral("Vazad")), "agent1");
        EXPECT_EQ(MyLog()->Header(QStringLiteral("Extension")), "1001");
        EXPECT_EQ(MyLog()->Header(QStringLiteral("Product")), "Ixo Vazad");
    }
    const QString text = Log.Text();
    EXPECT_FALSE(text.contains(r.Password));
}

const LoginRow LoginRows[] = {
    {"Ok", QStringLiteral("pässword"), {}, true, {}, false},
    {"PasswordExpired", QStringLiteral("pässword"), "UPDATE agents SET password_expired = 1", true, {}, true},
    {"AccountLocked", QStringLiteral("pässword"), "UPDATE agents SET locked = 1", false, "[14026]", false},
    {"WrongPassword", QStringLiteral("wrong"), {}, false, "[14017]", false},
};
INSTANTIATE_TEST_SUITE_P(Rows, AgentLogin, ::testing::ValuesIn(LoginRows),
                         [](const ::testing::TestParamInfo<LoginRow>& I) { return std::string(I.param.Name); });

} // namespace
