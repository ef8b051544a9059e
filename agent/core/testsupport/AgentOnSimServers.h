#pragma once
// agent1 logged in as the program logs in: the real agent object and agent user, the contact-centre
// simulator (listening already) pointing the agent at the application-server simulator, the
// certificate trusted, the log-in dialog answered with agent1/secret on extension 1001.

#include "agent/core/QxAgentU.h"
#include "agent/core/testsupport/AgentOnSimServer.h"
#include "agent/core/testsupport/AgentUserSupport.h"
#include "agent/core/testsupport/FakeSessionDialogs.h"
#include "agent/session/CurrentUserU.h"
#include "sim/appserver/SimAppServer.h"
#include "sim/ccserver/CcServer.h"

#include <gtest/gtest.h>

#include <memory>

namespace ixotest {

// Facades: the agent's (its user factory is set here); Agent and User are filled and the agent made
// the current one.
inline ::testing::AssertionResult LogInToSimServers(TQxAgentFacades Facades, FakeSessionDialogs& Dialogs,
                                                    std::unique_ptr<TQxAgent>& Agent, TAgentUser*& User,
                                                    simappserver::TSimAppServer& AppServer, ccsim::TCcServer& CcServer)
{
    ccsim::TCcSettings st = CcServer.Settings();
    st.AppSrvPortNumber = AppServer.Port();
    st.AppSrvPingTime = 30;
    CcServer.SetSettings(st);
    CcServer.AddUser({QStringLiteral("agent1"), QStringLiteral("secret")});
    Facades.AgentUserFactory = AgentUserInto(&Dialogs, User);
    Agent = std::make_unique<TQxAgent>(Facades);
    SetQxAgent(Agent.get());
    User->FConnectionName = QStringLiteral("Conn");
    TrustAppServerCertificate(AppServer.CertificatePem());
    Agent->SetAppSrvAddress(QStringLiteral("localhost"));
    if (::testing::AssertionResult connected = ConnectAgentToServer(*Agent, CcServer); !connected)
        return connected;
    FakeSessionDialogs::TLoginAnswer a;
    a.Info.UserId = QStringLiteral("agent1");
    a.Info.Password = QStringLiteral("secret");
    a.Info.Dn = QStringLiteral("1001");
    Dialogs.LoginAnswers.push_back(a);
    if (!Agent->ConnectAndRegister())
        return ::testing::AssertionFailure() << "agent1 did not register";
    return ::testing::AssertionSuccess();
}

} // namespace ixotest
