// The central agent object: creation and destruction, the three ways to ask the server and the
// unlock wait, with the recording fakes and a stand-in port thread.
#include "agent/core/QxAgentU.h"

#include "agent/link/AgentMessagesU.h"
#include "agent/model/AppSrvConnU.h"
#include "agent/link/GuiProtocolU.h"
#include "agent/link/protocol/ParserU.h"
#include "agent/core/testsupport/FakeQxAgent.h"

#include "QxCommon/LogU.h"

#include "testsupport/FakeClock.h"
#include "testsupport/TestSupport.h"

#include <gtest/gtest.h>

#include <thread>

// This file's own names, apart from those of the test files compiled with it.
namespace QxAgentTestFile {

using namespace ixotest;

namespace {

QString State(const QString& Name, bool Unlock)
{
    return QStringLiteral(R"(agentGUIState=[(stateName="%1"~unLock=%2)])").arg(Name, Unlock ? "true" : "false");
}

QString OpFailed(const QString& Reason, bool Unlock = true)
{
    return QStringLiteral(R"(operationFailed=[(unLock=%1~errorId=7~function=answerCall~reason=%2~severity=minor)~(destinationAdress="555")])")
        .arg(Unlock ? "true" : "false", Reason);
}

class QxAgentFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        Agent = std::make_unique<TQxAgent>(W.Facades(), Clock);
        SetQxAgent(Agent.get());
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
    // Posts server messages to the agent from the port's thread when the request arrives.
    void AnswerWith(const QStringList& Bodies)
    {
        // Built here, so a fixture that does not parse fails the test instead of the port thread.
        auto built = std::make_shared<std::vector<std::unique_ptr<TQxMessage>>>();
        for (const QString& b : Bodies) {
            built->push_back(ServerMessage(b, Agent.get()));
            EXPECT_NE(built->back(), nullptr) << b.toStdString();
        }
        Port->OnRequest = [this, built](TQxMessage& Request) {
            if (dynamic_cast<MUnregisterAndTerminate*>(&Request))
                return;
            for (auto& m : *built)
                Agent->Post(std::move(m));
            built->clear();
        };
    }
    QStringList Handled() const
    {
        QStringList r;
        for (const QString& l : W.J.Lines())
            if (l.startsWith(QLatin1String("main: SetState")) || l.startsWith(QLatin1String("info(")) ||
                l.startsWith(QLatin1String("automation:")))
                r << l;
        return r;
    }

    ixotest::FakeClock Clock;
    FakeAgentWorld W;
    std::unique_ptr<TQxAgent> Agent;
    std::unique_ptr<FakeGuiPort> Port;
};

} // namespace

TEST(QxAgentLifeTest, CreationInstallsAndDestructionClearsTheGlobals)
{
    FakeAgentWorld w;
    auto agent = std::make_unique<TQxAgent>(w.Facades());
    EXPECT_NE(AppSrvConn(), nullptr);
    EXPECT_EQ(AgentSessionFacts(), w.User);
    EXPECT_EQ(MainWindowFacade(), &w.Main);
    for (int f = 0; f < 64; ++f)
        EXPECT_FALSE(agent->GetFuncIsActive(static_cast<TAgentFunction>(f))) << f;
    EXPECT_EQ(agent->TimeOut(), 10000);
    // No Initialize: the port, popper and services are none and skipped.
    agent.reset();
    EXPECT_EQ(AppSrvConn(), nullptr);
    EXPECT_EQ(AgentSessionFacts(), nullptr);
    EXPECT_EQ(MainWindowFacade(), nullptr);
}

TEST_F(QxAgentFixture, TwoStatesThenAnUnlockingFailureAreHandledInOrder)
{
    AnswerWith({State("s1", false), State("s2", false), OpFailed("busy")});
    EXPECT_TRUE(Agent->SendLockAndWait(std::make_unique<MAcceptIncCall>(5)));
    const QStringList h = Handled();
    ASSERT_EQ(h.size(), 3);
    EXPECT_EQ(h[0], "automation: StateChanged s1 contacts -1");
    EXPECT_EQ(h[1], "automation: StateChanged s2 contacts -1");
    EXPECT_EQ(h.last(), "automation: OperationFailed answerCall,busy");
    EXPECT_EQ(W.J.With("port:"), QStringList{"port: MAcceptIncCall"});
    EXPECT_FALSE(Agent->Blocked());
}

TEST_F(QxAgentFixture, AutoAnswerNeededMakesTheWaitFalseEvenAfterTheUnlock)
{
    for (bool first : {true, false}) {
        SCOPED_TRACE(first);
        AnswerWith({});
        // Queued before the wait looks, so the second one is drained after the unlock.
        if (!first)
            Agent->Post(ServerMessage(State("s1", true), Agent.get()));
        Agent->Post(ServerMessage(OpFailed("autoAnswerNeeded"), Agent.get()));
        EXPECT_FALSE(Agent->SendLockAndWait(std::make_unique<MAcceptIncCall>(5)));
    }
}

TEST_F(QxAgentFixture, SilenceEndsTheWaitAfterTheIdleTimeOut)
{
    AnswerWith({});
    bool result = true;
    std::thread waiter([&] { result = Agent->SendLockAndWait(std::make_unique<MAcceptIncCall>(5)); });
    // A message that does not unlock starts the idle time again.
    ASSERT_TRUE(waitFor([this] { return Agent->Waiting(); }));
    Agent->Post(ServerMessage(State("s1", false), Agent.get()));
    ASSERT_TRUE(waitFor([this] { return !W.J.With("automation: StateChanged s1").isEmpty(); }));
    ASSERT_TRUE(waitFor([this] { return Agent->Waiting(); }));
    const auto before = Clock.reads();
    ASSERT_TRUE(waitFor([&] { return Clock.reads() > before + 1; }));
    Clock.advance(10000);
    waiter.join();
    EXPECT_FALSE(result);
    EXPECT_FALSE(Agent->Blocked());
}

// A watched request blocks nothing: the call returns at once, and the callback comes once the
// unlocking message has been handled (the states before it first), by the drain or by a locked
// wait that takes it, with what a locked wait would have answered.
TEST_F(QxAgentFixture, AWatchedRequestCallsBackOnceItsUnlockingMessageIsHandled)
{
    std::vector<bool> answers;
    const auto watch = [&](bool Unlocked) {
        answers.push_back(Unlocked);
        W.J.Add(QStringLiteral("watch: called back"));
    };
    AnswerWith({State("s1", false), State("paused", true)});
    Agent->SendWatchingUnlock(std::make_unique<MPauseAgent>(), watch);
    EXPECT_TRUE(answers.empty());
    ASSERT_TRUE(waitFor([&] {
        Agent->WMIncomingMail();
        return !answers.empty();
    }));
    EXPECT_EQ(answers, std::vector<bool>{true});
    const QStringList lines = W.J.Lines();
    EXPECT_LT(lines.indexOf(QStringLiteral("automation: StateChanged paused contacts -1")),
              lines.indexOf(QStringLiteral("watch: called back")));

    answers.clear();
    AnswerWith({OpFailed("autoAnswerNeeded")});
    Agent->SendWatchingUnlock(std::make_unique<MPauseAgent>(), watch);
    ASSERT_TRUE(waitFor([&] {
        Agent->WMIncomingMail();
        return !answers.empty();
    }));
    EXPECT_EQ(answers, std::vector<bool>{false});

    // A locked request made before the answer came: its wait takes the watched unlock first.
    answers.clear();
    AnswerWith({});
    Agent->SendWatchingUnlock(std::make_unique<MPauseAgent>(), watch);
    Agent->Post(ServerMessage(State("paused", true), Agent.get()));
    EXPECT_TRUE(Agent->SendLockAndWait(std::make_unique<MAcceptIncCall>(5)));
    EXPECT_EQ(answers, std::vector<bool>{true});

    // A cancelled watch calls nothing.
    answers.clear();
    Agent->SendWatchingUnlock(std::make_unique<MPauseAgent>(), watch);
    Agent->CancelUnlockWatch();
    Agent->Post(ServerMessage(State("paused", true), Agent.get()));
    Agent->WMIncomingMail();
    EXPECT_TRUE(answers.empty());
}

TEST_F(QxAgentFixture, UnregisterOnceAndRetriedAfterAFailure)
{
    Port->AnswerUnregister = false;
    Agent->UnregisterAgent();
    EXPECT_FALSE(Agent->UnregisterDone());
    Port->AnswerUnregister = true;
    Agent->UnregisterAgent();
    EXPECT_TRUE(Agent->UnregisterDone());
    Agent->UnregisterAgent();
    EXPECT_EQ(W.J.With("port:").size(), 2);
}

} // namespace QxAgentTestFile
