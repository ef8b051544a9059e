// The simulator's message builders read back by the agent's own message classes, and an answer
// sequence seen through the agent's GUI port: busy, then accepted, then silence.
#include "sim/ccserver/CcMessages.h"
#include "sim/ccserver/CcServer.h"

#include "agent/link/AgentMessagesU.h"
#include "agent/link/ConnectRegisterMessagesU.h"
#include "agent/model/ContactU.h"
#include "agent/link/EngineMessagesU.h"
#include "agent/link/GuiPortU.h"
#include "agent/link/GuiProtocolU.h"
#include "agent/link/PortU.h"
#include "agent/link/protocol/ParserU.h"

#include "testsupport/TestSupport.h"

#include <gtest/gtest.h>

// This file's own names, apart from those of the test files compiled with it.
namespace CcMessagesTestFile {

using namespace ccsim;

namespace {

// Null when the text does not parse. The tests keep the returned message in a variable, because
// the pointers they take from it, such as the state's function data, lead into it.
std::unique_ptr<TQxMessage> AsAgentMessage(const QString& Text)
{
    RegisterAgentMessages();
    auto parsed = TParser().ParseMessage(Text);
    return parsed ? TGUIProtocol::APIToOwnerMsg(*parsed, nullptr) : nullptr;
}

// Fills one state with nearly every kind of record and checks that the agent's class finds each of
// them, then does the same with a state that has only a name. Together they show that a record is
// written when it is set and left out when it is not.
TEST(CcMessages, TheAgentReadsWhatTheBuildersWrite)
{
    TCcState st;
    st.StateName = QStringLiteral("talk");
    st.Unlock = true;
    st.Functions = QStringList{QStringLiteral("acceptIncCall"), QStringLiteral("pauseAgent")};
    st.StartAutoAnswer = true;
    st.AgentStatus = QStringLiteral("ready");
    st.PresenceType = 5;
    st.WorkLevel = QStringLiteral("queue");
    st.ServiceLevels = {{QStringLiteral("callIncPush"), QStringLiteral("on")}};
    // Whether a contact list is written is a matter of its own flag, so that an empty list can be
    // told from none at all.
    st.WithContactList = true;
    // The first contact keeps the default status and the second is on hold; the check on index 1
    // below thus also proves that the order is kept.
    st.Contacts = {TCcContact{5}, TCcContact{6, QStringLiteral("onHold")}};
    // The quotation marks inside the name would end the value early if the builder did not protect
    // them, and the text could then no longer be read as intended.
    st.Contacts[0].Data << qMakePair(QStringLiteral("customerName"), QStringLiteral("Ann \"A\" Berg"));
    st.PopEvent = QStringLiteral("afterNormalAccept");
    st.PopContactId = 5;
    auto m = AsAgentMessage(st.Text());
    auto* state = dynamic_cast<MState*>(m.get());
    ASSERT_NE(state, nullptr) << st.Text().toStdString();
    EXPECT_EQ(state->StateName(), "talk");
    EXPECT_TRUE(state->Unlocking());
    ASSERT_NE(state->ContactList(), nullptr);
    // Fatal, since the next line reads the second contact.
    ASSERT_EQ(state->ContactList()->Count(), 2);
    EXPECT_EQ(state->ContactList()->Contact(1)->ContactStatus(), csOnHold);
    EXPECT_NE(state->FunctionList(), nullptr);
    EXPECT_NE(state->FunctionData(), nullptr);
    EXPECT_NE(state->AgentStatus(), nullptr);
    EXPECT_NE(state->WorkLevelData(), nullptr);
    ASSERT_NE(state->VistrelData(), nullptr);

    // Without records: only the head.
    TCcState bare;
    bare.StateName = QStringLiteral("idle");
    auto b = AsAgentMessage(bare.Text());
    ASSERT_NE(dynamic_cast<MState*>(b.get()), nullptr);
    EXPECT_EQ(dynamic_cast<MState*>(b.get())->ContactList(), nullptr);

    // The reason and result words go through unchanged, so the tests can compare them as plain
    // text.
    auto u = AsAgentMessage(UnregisterText(QStringLiteral("maxRouteFailed")));
    ASSERT_NE(dynamic_cast<MUnregister*>(u.get()), nullptr);
    EXPECT_EQ(dynamic_cast<MUnregister*>(u.get())->Reason(), "maxRouteFailed");
    auto l = AsAgentMessage(LogoutStatusText(QStringLiteral("notAllowed")));
    ASSERT_NE(dynamic_cast<MLogoutStatus*>(l.get()), nullptr);
    EXPECT_EQ(dynamic_cast<MLogoutStatus*>(l.get())->Result(), "notAllowed");
}

// The function data the main window reads, written from values and from a scenario's words,
// read back by the agent's own class; absent values stay absent.
TEST(CcMessages, TheFunctionDataIsWhatTheAgentReads)
{
    // The first word of a scenario state is its name, and the words after it are settings.
    // "wrapup" and "wrapup=0" in this line are therefore two different things, the state and its
    // time.
    TCcState st;
    QString error;
    ASSERT_TRUE(ParseCcState(QStringLiteral("wrapup functions=terminateWrapup wrapup=0 extensions=3 extensiontime=20 "
                                            "reestablish=15 neverarrived=on autoanswer=on feedback=noAnswer,busy "
                                            "dialer=camp1"),
                             st, error))
        << error.toStdString();
    auto m = AsAgentMessage(st.Text());
    auto* state = dynamic_cast<MState*>(m.get());
    ASSERT_NE(state, nullptr) << st.Text().toStdString();
    const TFunctionData* d = state->FunctionData();
    ASSERT_NE(d, nullptr) << st.Text().toStdString();
    // Zero is a real value here and must not be dropped as if nothing had been given; an absent
    // number reads quite differently, as the second half of the test shows.
    EXPECT_EQ(d->WrapupTime, 0);
    EXPECT_EQ(d->WrapupExtensions, 3);
    EXPECT_EQ(d->ExtensionTime, 20);
    EXPECT_EQ(d->ReestablishLaterMinutes, 15);
    EXPECT_TRUE(d->DelayNeverArrived);
    EXPECT_TRUE(d->StartAutoAnswer);
    // Whether feedback types were sent is kept apart from the list itself; "noAnswer,busy" is
    // split at the comma into two entries.
    EXPECT_TRUE(d->HasFeedbackTypes);
    EXPECT_EQ(d->FeedbackTypes, (QStringList{"noAnswer", "busy"}));
    EXPECT_EQ(d->DialerDomain, "camp1");

    TCcState few;
    few.StateName = QStringLiteral("wrapup");
    // A single value is enough to have the function data written; the fields left out must then
    // read as absent.
    few.WrapupTime = 30;
    auto f = AsAgentMessage(few.Text());
    // The cast is tested before it is followed, so a text of the wrong kind ends in the assertion
    // below and not in a crash.
    const TFunctionData* fd = dynamic_cast<MState*>(f.get()) ? dynamic_cast<MState*>(f.get())->FunctionData() : nullptr;
    ASSERT_NE(fd, nullptr) << few.Text().toStdString();
    EXPECT_EQ(fd->WrapupTime, 30);
    // This is what the agent's class holds for a number that was not sent, so neither 0 nor -1
    // would do as the expected value.
    EXPECT_EQ(fd->WrapupExtensions, -2147483647);
    EXPECT_EQ(fd->ExtensionTime, -2147483647);
    EXPECT_FALSE(fd->DelayNeverArrived);
    EXPECT_FALSE(fd->HasFeedbackTypes);
    // An absent dialer domain reads as this word and not as an empty string.
    EXPECT_EQ(fd->DialerDomain, "notConnected");
    for (const char* words : {"ready wrapup=x", "ready neverarrived=maybe"})
        EXPECT_FALSE(ParseCcState(QLatin1String(words), st, error)) << words;
}

TEST(CcMessages, AScenarioStateIsWhatTheAgentReads)
{
    // The same state object is used for every parse in this test, the good and the bad, which is
    // what makes the check on "idle" below worth anything.
    TCcState st;
    QString error;
    ASSERT_TRUE(ParseCcState(QStringLiteral("paused unlock functions=activateAgent,createCall status=paused timer=on "
                                            "reason=manual level=queue custom=cwlQueue "
                                            "services=callIncPush:true,emailIncPush:false"),
                             st, error))
        << error.toStdString();
    auto m = AsAgentMessage(st.Text());
    auto* state = dynamic_cast<MState*>(m.get());
    ASSERT_NE(state, nullptr) << st.Text().toStdString();
    EXPECT_EQ(state->StateName(), "paused");
    EXPECT_TRUE(state->Unlocking());
    ASSERT_NE(state->FunctionList(), nullptr);
    ASSERT_NE(state->AgentStatus(), nullptr);
    EXPECT_EQ(state->AgentStatus()->AgentStatus, "paused");
    EXPECT_TRUE(state->AgentStatus()->StartStatusTimer);
    EXPECT_EQ(state->AgentStatus()->Reason, "manual");
    ASSERT_NE(state->WorkLevelData(), nullptr);
    EXPECT_EQ(state->WorkLevelData()->CustomWorkLevel, "cwlQueue");
    // The service values stay words and do not become booleans, hence the comparison with "true"
    // and "false" as text.
    EXPECT_EQ(state->WorkLevelData()->CallIncPush, "true");
    EXPECT_EQ(state->WorkLevelData()->EmailIncPush, "false");
    EXPECT_EQ(state->ContactList(), nullptr);

    // The name alone: the head only, locked.
    ASSERT_TRUE(ParseCcState(QStringLiteral("idle"), st, error));
    TCcState idle;
    idle.StateName = QStringLiteral("idle");
    // Before this parse the object held the paused state with its rights, level and services.
    // Equal texts prove that parsing starts from a clean state and does not add to the old one.
    EXPECT_EQ(st.Text(), idle.Text());

    struct Row {
        const char* Words;
        const char* Error;
    };
    // The error quotes the very word that could not be read. The last row differs:
    // "custom=cwlQueue" is readable in itself, but is refused because no level goes with it.
    const Row rows[] = {
        {"", "state takes a state name"},
        {"ready locked", "state: cannot read \"locked\""},
        {"ready timer=soon", "state: cannot read \"timer=soon\""},
        {"ready presence=x", "state: cannot read \"presence=x\""},
        {"ready services=callIncPush", "state: cannot read \"services=callIncPush\""},
        {"ready custom=cwlQueue", "state: custom and services need a level"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.Words);
        EXPECT_FALSE(ParseCcState(QString::fromUtf8(r.Words), st, error));
        EXPECT_EQ(error, QString::fromUtf8(r.Error));
    }
}

// Runs the agent's real port against the server: three equal requests, one after the other, must
// use up the prepared replies in their order. The empty third entry stands for a request that is
// counted but not answered.
TEST(CcMessages, AnAnswerSequenceEndsInSilence)
{
    TCcServer server;
    // QString::arg fills the lowest numbered place still open, so the first call sets the result
    // and the second the timeout. "${port}" has no such place and stays in the text.
    const QString reply = QStringLiteral(
        R"({[reply~ok~"F"]~initRequest=[(result=%1~serverPingTime=30~timeoutRequestToServer=%2~encryptedTCPAgent=false)"
        R"(~ssoEnabled=false~ssoEnforced=false~farlaneUrlCompanyName=""~ssoAdfsEndpoint=""~ssoCodeChallenge=""~ssoLoopbackPort=0)"
        R"(~ssoLoopbackPortSpan=0~ssoLoginTimeout=0~onlineHelpBaseUrl="")~<"127.0.0.1"~${port}>]})");
    // The timeouts 10 and 7 differ so that the replies can be told apart by more than their result
    // word.
    SetReplySequence(server, QStringLiteral("initRequest"),
                     {reply.arg(QStringLiteral("maxConcurrentConn")).arg(10), reply.arg(QStringLiteral("ok")).arg(7), QString()});
    ASSERT_TRUE(server.Listen());
    // Has to come before the first reply arrives, since the port can only hand over message
    // classes that are registered.
    RegisterConnectRegisterReplies();
    // Declared before the port and so destroyed after it; the port is given this handler's
    // address.
    TQxMsgHandler owner;
    auto port = TQxThread::CreateStarted<TGUIPort>(&owner);
    // SendSync waits for the port's answer, so the socket has been dealt with before the first
    // request is sent.
    ASSERT_NE(owner.SendSync(std::make_unique<TOpenSocketMsg>(QStringLiteral("127.0.0.1"), server.Port()), port.get()),
              nullptr);
    QStringList results;
    for (int i = 0; i < 3; ++i) {
        auto request = std::make_unique<MInitRequest>(QStringLiteral("wp"), QStringLiteral("agentGUI"), QStringLiteral("p"),
                                                      QStringLiteral("1"), QStringLiteral("c"));
        // Silence is waited out briefly.
        request->ReplyBox().SetTimeOut(i < 2 ? 20000 : 300);
        // The first two requests may take 20 seconds, so that a slow machine does not fail the
        // test, while the third gives up after 300 milliseconds. It then yields no reply, the cast
        // gives null and the entry becomes "none".
        auto r = owner.SendSync(std::move(request), port.get());
        auto* init = dynamic_cast<MInitRequestReply*>(r.get());
        results << (init ? QStringLiteral("%1/%2").arg(init->Result()).arg(init->TimeoutRequestToServer())
                         : QStringLiteral("none"));
    }
    EXPECT_EQ(results, (QStringList{"maxConcurrentConn/10", "ok/7", "none"}));
    // Three requests counted by the server show that the last one did arrive, and that "none"
    // means silence and not a request lost on the way.
    EXPECT_EQ(server.Count(QStringLiteral("initRequest")), 3);
    // Closed through the port while its thread and the owner are both still there.
    owner.SendSync(std::make_unique<TCloseSocketMsg>(), port.get());
}

} // namespace

} // namespace CcMessagesTestFile
