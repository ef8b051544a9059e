#pragma once
// The agent model against the simulated application server: connected, agent1 registered on the
// link, with a fake session and main window installed.

#include "agent/model/tests/AppSrvFixture.h"
#include "agent/core/testsupport/FakeAgentFacades.h"

class ModelFixture : public AppSrvFixture {
protected:
    void SetUp() override
    {
        AppSrvFixture::SetUp();
        ASSERT_TRUE(Connect());
        ASSERT_EQ(Register(QStringLiteral("agent1"), QStringLiteral("sso-agent1")), QStringLiteral("ok"));
    }

    // How many times the provider was opened since the last ClearReceived.
    int Opens(const QString& Provider) const
    {
        return int(Server.Received().count(QStringLiteral("open ") + Provider));
    }

    void Fault(const QString& Provider, const QString& Message = QStringLiteral("Disk full"))
    {
        simappserver::TSimFault f;
        f.Target = Provider;
        f.Code = 7;
        f.Message = Message;
        f.Remaining = 1;
        Server.AddFault(f);
    }

    ixotest::FakeSessionFacts Session;
    ixotest::FakeMainWindow MainWindow;
};
