// The agent object against the simulated contact-centre server over a real socket and the real
// GUI port: the init request, a locked command answered by states, states kept until the main
// window is ready and a pop, the server's unregister, a dropped link, a refused message, and large
// data both ways. The simulator runs on its own thread; this thread is the GUI thread.
#include "agent/core/QxAgentU.h"

#include "agent/link/EngineMessagesU.h"
#include "agent/link/GuiPortU.h"
#include "agent/core/LargeDataU.h"
#include "agent/link/PortU.h"
#include "agent/core/testsupport/FakeQxAgent.h"

#include "sim/ccserver/CcLargeData.h"
#include "sim/ccserver/CcServer.h"
#include "agent/core/testsupport/AgentOnSimServer.h"

#include "platform/registry/tests/TempHives.h"

#include "testsupport/TestSupport.h"

#include <gtest/gtest.h>

// This file's own names, apart from those of the test files compiled with it.
namespace AgentHarnessTestFile {

using namespace ixotest;

namespace {

// Opens a server message and leaves its brace open, so each text appended to it must end with "}".
const QString H = QStringLiteral(R"({[event~ok~"F"]~)");

// A complete state message with no contact list, which the journal of the fake world shows as
// "contacts -1".
QString State(const QString& Name, bool Unlock)
{
    return H + QStringLiteral(R"(agentGUIState=[(stateName="%1"~unLock=%2)]})").arg(Name, Unlock ? "true" : "false");
}

// Gives each test an agent already connected to a listening simulator. The server must listen
// before the agent connects, and a failed ASSERT in SetUp keeps the test body from running.
class AgentHarness : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Server.Listen());
        Agent = std::make_unique<TQxAgent>(W.Facades());
        SetQxAgent(Agent.get());
        ASSERT_TRUE(ixotest::ConnectAgentToServer(*Agent, Server));
    }
    // The agent goes first, while the server and the fake world whose facades it was given still
    // exist.
    void TearDown() override { Agent.reset(); }

    TTempHives Hives;
    ccsim::TCcServer Server;
    FakeAgentWorld W;
    std::unique_ptr<TQxAgent> Agent;
};

TEST_F(AgentHarness, InitRequestSetsTheQueueTimeOut)
{
    const auto rec = Server.Received();
    ASSERT_FALSE(rec.empty());
    EXPECT_EQ(rec[0].Identifier, "initRequest");
    EXPECT_TRUE(rec[0].Text.contains(QStringLiteral("agentGUI")));
    // The server's setting is in seconds and the agent's time-out in milliseconds, so a setting of
    // 30 would be expected as 30000.
    EXPECT_EQ(Agent->TimeOut(), Server.Settings().TimeoutRequestToServer * 1000);
}

TEST_F(AgentHarness, LockedCommandAnsweredByStates)
{
    // The one command is answered by two states, and the second carries unLock=true. Both must be
    // in the journal when the locked call returns.
    Server.On(QStringLiteral("acceptIncCall"), [](ccsim::TCcSession& S) {
        S.Send(State(QStringLiteral("ringing"), false));
        S.Send(State(QStringLiteral("talk"), true));
    });
    EXPECT_TRUE(Agent->SendLockAndWait(std::make_unique<MAcceptIncCall>(5)));
    EXPECT_EQ(W.J.With("automation: StateChanged"),
              (QStringList{"automation: StateChanged ringing contacts -1", "automation: StateChanged talk contacts -1"}));
    EXPECT_EQ(Server.Count(QStringLiteral("acceptIncCall")), 1);
}

TEST_F(AgentHarness, StatesBeforeAndAfterInitializedWithAPop)
{
    W.User->Settings[QStringLiteral("pop_after_answ")] = QStringLiteral("on");
    Agent->CreateScreenPopper();
    // While the main window is not ready a state is kept instead of handled; this has to be set
    // before the server sends.
    W.Main.IsInitialized = false;
    // The contact and the pop event name the same contactId, 5, which is how the pop gets this
    // contact's data.
    Server.Send(H + QStringLiteral(
                        R"(agentGUIState=[(stateName="talk"~unLock=false)~funList=[<acceptIncCall>]~)"
                        R"(contactList=[[(contactId=5~udataChanged=true~contactStatus=active~currentContactsType=ivr~assocType=main)~(media=call~customerName="Ann")]]~)"
                        R"(vistrel=[(contactId=5~vistrelEvent=afterNormalAccept)]]})"));
    // Waiting for the kept message comes first: the check after it would also pass if the message
    // had simply not arrived yet.
    ASSERT_TRUE(waitFor([this] { return Agent->InitialStateMsgCount() == 1; }));
    EXPECT_TRUE(W.J.With("main: SetContactData").isEmpty());
    W.Main.IsInitialized = true;
    // Plays the kept state: the main window gets its one contact, and the pop's reason carries the
    // vistrelEvent of the message.
    Agent->HandleInitialStateMessages();
    EXPECT_EQ(W.J.With("main: SetContactData"), QStringList{"main: SetContactData 1"});
    EXPECT_EQ(W.J.With("popper: Pop"), QStringList{"popper: Pop Treat popEvent=afterNormalAccept"});
    EXPECT_TRUE(W.Popper->LastPop.contains(QStringLiteral("customerName=Ann")));
    // With the window ready, a state is handled as it arrives, without another call to
    // HandleInitialStateMessages.
    Server.Send(State(QStringLiteral("wrapup"), false));
    ASSERT_TRUE(waitFor([this] { return !W.J.With("automation: StateChanged wrapup").isEmpty(); }));
}

TEST_F(AgentHarness, ServerUnregisterEndsTheSession)
{
    Server.Send(H + QStringLiteral(R"(unregister=[(unLock=false~reason=forceUnregister)]})"));
    ASSERT_TRUE(waitFor([this] { return W.App.Terminated(); }));
    // Exactly one box may appear; the ASSERT also guards the index used below.
    ASSERT_EQ(W.J.With("box: ").size(), 1);
    EXPECT_TRUE(W.J.With("box: ")[0].contains(QStringLiteral("[14009]")));
    EXPECT_TRUE(Agent->UnregisterDone());
    EXPECT_TRUE(Server.WaitForDisconnect());
    // Automation clients must hear of the end before the box is shown, since a box can stay open
    // for as long as the user likes.
    EXPECT_LT(W.J.IndexOf("automation: Unregister forceUnregister"), W.J.IndexOf(W.J.With("box: ")[0]));
}

TEST_F(AgentHarness, DroppedLinkShutsDownOnce)
{
    Server.Drop();
    ASSERT_TRUE(waitFor([this] { return W.Main.LostConnectionIndication(); }));
    // Comparing with a list of one entry proves that the shutdown ran once and not merely that it
    // ran.
    EXPECT_EQ(W.J.With("main: 1026"), QStringList{"main: 1026(0)"});
    EXPECT_EQ(W.J.With("user: Connected"), QStringList{"user: Connected 0"});
}

TEST_F(AgentHarness, RefusedMessageIsSkippedAndTheLinkStays)
{
    // "maybe" is no truth value, so this message is refused. The good one follows on the same
    // link: once it has arrived the bad one has been dealt with, and its absence from the journal
    // means something.
    Server.Send(H + QStringLiteral(R"(agentGUIState=[(stateName="bad"~unLock=maybe)]})"));
    Server.Send(State(QStringLiteral("good"), false));
    ASSERT_TRUE(waitFor([this] { return !W.J.With("automation: StateChanged good").isEmpty(); }));
    EXPECT_TRUE(W.J.With("automation: StateChanged bad").isEmpty());
    EXPECT_FALSE(W.Main.LostConnectionIndication());
}

// Receives the data "emailRecv" of contact 77 and hands the text to the test through Out, which
// must outlive the transfer. The value is copied before the base's WhenDone runs, and the tests
// keep no pointer to the receiver.
class TextReceiver : public TLargeDataReceiver {
public:
    TextReceiver(TQxAgent& A, QString* Out) : TLargeDataReceiver(A, 77, QStringLiteral("emailRecv"), false, nullptr), FOut(Out) {}

protected:
    void WhenDone() override
    {
        *FOut = Value();
        TLargeDataReceiver::WhenDone();
    }

private:
    QString* FOut;
};

TEST_F(AgentHarness, LargeDataBothWays)
{
    TempFolder cache;
    // Points the cache folder at a temporary one for this test, so that nothing is written to the
    // user's own.
    ScopedEnv env("XDG_CACHE_HOME", cache.path().toUtf8());
    // Receive 20,000 characters in chunks as the agent asks.
    const QString whole = QString(20000, QLatin1Char('m'));
    // Shared with the handler, which the server keeps and calls once per chunk; a captured plain
    // int would be a constant copy.
    auto soFar = std::make_shared<int>(0);
    Server.SetHandler(QStringLiteral("getData"), [whole, soFar](ccsim::TCcSession& S, const TVevodavevMsg&) {
        // The 20,000 characters go out as 8192, 8192 and 3616, with soFar at 8192, 16384 and
        // 20000, hence the three requests expected below.
        const int n = std::min(8192, static_cast<int>(whole.size()) - *soFar);
        *soFar += n;
        // soFar already counts this chunk, so its text starts at soFar - n: the second chunk is
        // sent with 16384 and starts at 8192.
        S.Send(H + QStringLiteral("deliverData=[(unLock=false~contactId=77~dataName=emailRecv~size=%1~soFar=%2~text=\"%3\")]}")
                       .arg(whole.size())
                       .arg(*soFar)
                       .arg(whole.mid(*soFar - n, n)));
    });
    QString got;
    new TextReceiver(*Agent, &got);
    ASSERT_TRUE(waitFor([&] { return !got.isEmpty(); }));
    EXPECT_EQ(got, whole);
    EXPECT_EQ(Server.Count(QStringLiteral("getData")), 3);

    // Send 8,193 characters: the server asks for the second chunk.
    Server.On(QStringLiteral("deliverData"), [](ccsim::TCcSession& S) {
        S.Send(H + QStringLiteral("getData=[(unLock=false~contactId=78~dataName=emailSend~mode=continue)]}"));
    });
    // 8193 is one character more than a chunk holds, the shortest text that needs a second one.
    new TLargeDataSender(*Agent, 78, QStringLiteral("emailSend"), QString(8193, QLatin1Char('s')), false, nullptr);
    // The first chunk leaves when the agent drains its queue (the event loop runs in waitFor).
    ASSERT_TRUE(waitFor([&] { return Server.Count(QStringLiteral("deliverData")) >= 2; }));
    const auto rec = Server.Received();
    QStringList soFars;
    for (const auto& r : rec)
        if (r.Identifier == QLatin1String("deliverData"))
            soFars << (r.Text.contains(QStringLiteral("soFar=8193")) ? "8193" : r.Text.contains(QStringLiteral("soFar=8192")) ? "8192" : "?");
    EXPECT_EQ(soFars, (QStringList{"8192", "8193"}));
}

TEST_F(AgentHarness, LargeDataThroughTheSimulatorsService)
{
    TempFolder cache;
    ScopedEnv env("XDG_CACHE_HOME", cache.path().toUtf8());
    ccsim::TCcLargeData data(Server);
    // A pair that would straddle the first chunk's end, quotes and a backslash on the way.
    const QString whole = QString(8191, QLatin1Char('r')) + QString::fromUtf8("\xF0\x9F\x98\x80") + QStringLiteral("\"q\\") +
                          QString(11000, QLatin1Char('q'));
    // The text has 8191 + 2 + 3 + 11000 = 19196 UTF-16 units, the pair taking units 8192 and 8193.
    // That is three chunks whether the first one ends before the pair or not.
    data.Offer(77, QStringLiteral("emailRecv"), whole);
    QString got;
    new TextReceiver(*Agent, &got);
    ASSERT_TRUE(waitFor([&] { return !got.isEmpty(); }));
    EXPECT_EQ(got, whole);
    EXPECT_EQ(Server.Count(QStringLiteral("getData")), 3);

    const QString out = QString(8193, QLatin1Char('s'));
    new TLargeDataSender(*Agent, 78, QStringLiteral("emailSend"), out, false, nullptr);
    ASSERT_TRUE(waitFor([&] { return data.Complete(78, QStringLiteral("emailSend")); }));
    // Complete alone would not show a lost or doubled character; the joined chunks must equal what
    // was sent.
    EXPECT_EQ(data.Delivered(78, QStringLiteral("emailSend")), out);
    EXPECT_EQ(data.Cancels(), 0);
}

} // namespace

} // namespace AgentHarnessTestFile
