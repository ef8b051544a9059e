// The whole connect, log-in and registration step of the real agent object with the real agent
// user, driven from one simulator to the other: the contact-centre server's connect reply names
// the application server's port, the log-in goes through the scripted dialog, the application
// server registers the agent with the password digest and the settings load from it.
#include "agent/session/CurrentUserU.h"

#include "agent/link/AgentRegistryU.h"
#include "agent/model/AppSrvConnU.h"
#include "agent/link/GuiPortU.h"
#include "agent/link/PortU.h"
#include "agent/core/QxAgentU.h"
#include "agent/core/testsupport/AgentUserSupport.h"
#include "agent/core/testsupport/FakeQxAgent.h"
#include "agent/core/testsupport/FakeSessionDialogs.h"

#include "platform/registry/tests/TempHives.h"
#include "sim/appserver/SimAppServer.h"
#include "sim/ccserver/CcServer.h"
#include "agent/core/testsupport/AgentOnSimServer.h"

#include "testsupport/TestSupport.h"

#include <QSslCertificate>

#include <gtest/gtest.h>

// This file's own names, apart from those of the test files compiled with it.
namespace AgentUserHarnessTestFile {

using namespace ixotest;

namespace {

class AgentUserHarness : public ::testing::Test {
protected:
    void SetUp() override
    {
        TQxUser::SetProgramParameters(QStringList());
        TAgentRegistry reg;
        reg.AddConnection(QStringLiteral("Conn"));
        AppServer.Start();
        ASSERT_TRUE(CcServer.Listen());
        ccsim::TCcSettings st = CcServer.Settings();
        st.AppSrvPortNumber = AppServer.Port();
        st.AppSrvPingTime = 30;
        CcServer.SetSettings(st);
        CcServer.AddUser({QStringLiteral("agent1"), QStringLiteral("secret")});

        auto f = W.Facades();
        f.AgentUserFactory = ixotest::AgentUserInto(&Dialogs, User);
        Agent = std::make_unique<TQxAgent>(f);
        SetQxAgent(Agent.get());
        User->FConnectionName = QStringLiteral("Conn");
        ixotest::TrustAppServerCertificate(AppServer.CertificatePem());
        Agent->SetAppSrvAddress(QStringLiteral("localhost"));
        ASSERT_TRUE(ixotest::ConnectAgentToServer(*Agent, CcServer));
    }
    void TearDown() override
    {
        SetQxAgent(nullptr);
        Agent.reset();
        TQxUser::SetProgramParameters(std::nullopt);
    }

    TTempHives Hives;
    simappserver::TSimAppServer AppServer;
    ccsim::TCcServer CcServer;
    FakeAgentWorld W;
    FakeSessionDialogs Dialogs;
    std::unique_ptr<TQxAgent> Agent;
    TAgentUser* User = nullptr;
};

TEST_F(AgentUserHarness, ConnectLoginRegisterAndSettingsAcrossBothSimulators)
{
    FakeSessionDialogs::TLoginAnswer a;
    a.Info.UserId = QStringLiteral("agent1");
    a.Info.Password = QStringLiteral("secret");
    a.Info.Dn = QStringLiteral("1001");
    Dialogs.LoginAnswers.push_back(a);
    ASSERT_TRUE(Agent->ConnectAndRegister()) << W.J.Lines().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(Agent->AppSrvPort(), AppServer.Port());
    EXPECT_EQ(User->UserName(), QStringLiteral("agent1"));
    // The settings came from the application server after its registration.
    EXPECT_EQ(User->GetSetting(QStringLiteral("pref_terminal")), QStringLiteral("desk"));
    EXPECT_TRUE(User->HasCustomWorkLevels());
    const QStringList calls = AppServer.Received();
    EXPECT_LT(calls.indexOf(QStringLiteral("call Register4")),
              calls.indexOf(QStringLiteral("open ClientSettingsGetAllByAgentProvider")));
    // The preferred terminal goes to the contact-centre server, encrypted since the register.
    ASSERT_TRUE(CcServer.WaitForCount(QStringLiteral("setPreferredTerminal"), 1));
    for (const auto& r : CcServer.Received()) {
        if (r.Identifier == QLatin1String("setPreferredTerminal")) {
            EXPECT_TRUE(r.Encrypted);
            EXPECT_TRUE(r.Text.contains(QStringLiteral("desk")));
        }
    }
    EXPECT_EQ(TAgentRegistry().GetLatestUserId(QStringLiteral("Vazad")), QStringLiteral("agent1"));
    EXPECT_EQ(TAgentRegistry().GetLatestDn(TDNStorage::current_user), QStringLiteral("1001"));
}

} // namespace

} // namespace AgentUserHarnessTestFile
