// The automation port wired into the central agent object: requests the agent takes from its
// queue reach the port's executor, its state messages bring the automation contacts up to date,
// and its pop moments reach the advised objects as the running contact's path.

#include "agent/automation/QxAgentCOMRequestsU.h"
#include "agent/core/QxAgentU.h"
#include "agent/core/VistrelU.h"

#include "agent/link/AgentMessagesU.h"
#include "agent/link/GuiProtocolU.h"
#include "agent/link/protocol/ParserU.h"
#include "agent/core/testsupport/FakeQxAgent.h"

#include "testsupport/TestSupport.h"

#include <gtest/gtest.h>

// This file's own names, apart from those of the test files compiled with it.
namespace AgentAutomationTestFile {

using namespace ixotest;

namespace {

class TRecordingExecutor : public ICOMExecutor {
public:
    TCOMResult ExecuteCOMMsg(const TCOMRequest& Msg) override
    {
        Seen << Msg.ClassName();
        return {true, QString()};
    }
    QStringList Seen;
};

class AgentAutomationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        W.Settings["pop_after_answ"] = "on";
        TQxAgentFacades f = W.Facades();
        f.Automation = &port;
        Agent = std::make_unique<TQxAgent>(std::move(f));
        SetQxAgent(Agent.get());
        port.SetAgent(Agent.get(), &executor);
    }
    void TearDown() override
    {
        port.SetAgent(nullptr, nullptr);
        Agent.reset();
    }

    FakeAgentWorld W;
    TRecordingExecutor executor;
    TCOMPort port{nullptr, nullptr};
    std::unique_ptr<TQxAgent> Agent;
};

} // namespace

TEST_F(AgentAutomationTest, RequestsStatesAndPopsPassThroughThePort)
{
    // A request the agent takes from its queue is answered by the port's executor.
    auto request = std::make_unique<TCOMRequest>("TMethodEnabled", QVariantList{20});
    Agent->HandleOneMsg(std::move(request));
    EXPECT_EQ(executor.Seen, QStringList{"TMethodEnabled"});

    // An advised object's events, as its event thread fires them.
    std::mutex lock;
    QStringList fired;
    auto link = std::make_shared<TCOMObjectLink>([&](const TAgentCOMEvent& E) {
        std::lock_guard<std::mutex> l(lock);
        fired << (E.Event == TEventType::etVistrel ? "vistrel " + E.FPopContactPath + " " + E.FPopReason : "state");
    });
    port.Add(link);
    Agent->HandleOneMsg(ServerMessage(
        R"(agentGUIState=[(stateName="talk"~unLock=false)~funList=[<acceptIncCall>]~)"
        R"(contactList=[[(contactId=5~udataChanged=true~contactStatus=active~currentContactsType=ivr~assocType=main)~(media=call~direction=incoming)]]~)"
        R"(vistrel=[(contactId=5~vistrelEvent=afterNormalAccept)]])",
        Agent.get()));
    ASSERT_TRUE(waitFor([&] { return port.EventsPending() == 0; }));
    EXPECT_EQ(port.ContactList().Count(), 1);
    ASSERT_TRUE(port.ContactList().RunningContact());
    EXPECT_EQ(port.ContactList().RunningContact()->ContactId(), "5");
    std::lock_guard<std::mutex> l(lock);
    EXPECT_TRUE(fired.contains("state"));
    EXPECT_TRUE(fired.contains("vistrel /TContact/5 afterNormalAccept")) << fired.join(" | ").toStdString();
    port.Remove(link);
}

TEST(AgentAutomationFactoryTest, ThePopperIsTheAgentsScreenPopper)
{
    // Made suspended: nothing reaches the bus.
    TScreenPopperFactory factory = TVistrelper::Factory([] { return QStringLiteral("rule.js"); });
    std::unique_ptr<IScreenPopper> popper = factory(nullptr, false);
    ASSERT_TRUE(popper);
    EXPECT_EQ(popper->DoPop({"a=1"}, "Treat"), VistrelMissing);
}

} // namespace AgentAutomationTestFile
