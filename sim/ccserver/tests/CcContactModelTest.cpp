// The simulated server's contact model seen from a bare socket: an offer, the switch's answers that
// move contacts and functions, a scripted refusal and silence, the pushed key change, the fields
// recorded.
#include "sim/ccserver/CcContactModel.h"
#include "sim/ccserver/CcFeedbackOffers.h"
#include "sim/ccserver/CcServer.h"
#include "sim/ccserver/Scenario.h"

#include "agent/link/QxSocketU.h"

#include "testsupport/TestSupport.h"

#include <gtest/gtest.h>

#include <chrono>

// This file's own names, apart from those of the test files compiled with it.
namespace CcContactModelTestFile {

using namespace ccsim;

namespace {

// Everything read until it holds Part, or 5 s pass.
QString ReadUntil(TQxSocket& S, const QString& Part)
{
    // Decoding the whole buffer on each round, and not each part by itself, keeps a multi-byte
    // character intact when a read ends in the middle of it.
    QByteArray all;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!QString::fromUtf8(all).contains(Part) && std::chrono::steady_clock::now() < end) {
        if (!S.DoDataToRead(50))
            continue;
        int n = 0;
        QByteArray part;
        // An error or an empty read ends the wait early; the caller then judges the text that came
        // before it.
        if (S.DoReceiveData(n, part, -1) != 0 || n == 0)
            break;
        all += part;
    }
    return QString::fromUtf8(all);
}

// One server, its contact model and one bare client socket, connected before each test body runs.
// Model is built from Server and therefore has to be declared after it.
struct ContactModel : ::testing::Test {
    void SetUp() override
    {
        ASSERT_TRUE(Server.Listen());
        ASSERT_EQ(Socket.DoStartCom(QStringLiteral("127.0.0.1"), Server.Port()), 0);
        // Offers are pushed from the test's side, so the server must have the connection before
        // the first one is made.
        ASSERT_TRUE(ixotest::waitFor([this] { return Server.Connected(); }));
    }
    // Sends the text as it stands, in the wire format. The ASSERT ends this helper only, so after
    // a failed send the test goes on to its next check.
    void Request(const char* Text) { ASSERT_EQ(Socket.DoSendData(QByteArray(Text), false), 0); }
    TCcServer Server;
    TCcContactModel Model{Server};
    TQxSocket Socket;
};

// Follows one call through offer, answer, inquiry and cancelled inquiry. The wire text is checked
// for the first two steps and the model's own contacts for the last two.
TEST_F(ContactModel, OffersThenAnswersAsASwitch)
{
    TCcOffer o;
    o.ContactId = 5;
    o.StartAutoAnswer = true;
    Model.OfferCall(o);
    // "]]}" closes a state message, so the wait ends when the whole offer is in.
    const QString offer = ReadUntil(Socket, QStringLiteral("]]}"));
    // A state the server pushes by itself carries unLock=false; one that answers a request carries
    // unLock=true, which the later waits use to find the answer.
    EXPECT_TRUE(offer.contains("unLock=false")) << offer.toStdString();
    EXPECT_TRUE(offer.contains("funList=[<pauseAgent~acceptIncCall>]")) << offer.toStdString();
    EXPECT_TRUE(offer.contains("funData=[(startAutoAnswer=true)]")) << offer.toStdString();
    // A call on its own is in no association: a real server marks "main" only for a pair.
    EXPECT_TRUE(offer.contains("contactId=5~udataChanged=true~contactStatus=active~currentContactsType=inbound~assocType=notAllowed"))
        << offer.toStdString();

    Request(R"({[event~ok~"F"]~acceptIncCall=[(contactId=5)]})");
    const QString answered = ReadUntil(Socket, QStringLiteral("unLock=true"));
    EXPECT_TRUE(answered.contains("dropCall~muteCall~startRecordCall~initiateInquiry~parkContact"))
        << answered.toStdString();
    // An inquiry puts the call on hold, paired with the new one.
    Request(R"({[event~ok~"F"]~initiateInquiry=[(contactId=5~contactSourceType=consultOutbound~destinationAddress="555")]})");
    // The inquiry becomes a second contact whose id the request did not give, so the test takes
    // that id from the model.
    ASSERT_TRUE(ixotest::waitFor([this] { return Model.Contacts().size() == 2; }));
    // A copy, so the inquiry's id is still at hand for the cancel and the pair can be compared
    // within one snapshot.
    const std::vector<TCcContact> c = Model.Contacts();
    EXPECT_EQ(c[0].Status, "onHold");
    // The held call points to the inquiry through PairedContactId. The first call is "main" and
    // the inquiry "sub", and with the pair in place transferContact is granted.
    EXPECT_EQ(c[0].PairedContactId, c[1].ContactId);
    EXPECT_EQ(c[0].Assoc, "main");
    EXPECT_EQ(c[1].Assoc, "sub");
    EXPECT_TRUE(Model.Functions().contains("transferContact"));
    // An ASSERT, because the next lines index the second request. The first is acceptIncCall, the
    // second initiateInquiry.
    ASSERT_EQ(Model.Received().size(), 2u);
    // Field gives the bare value: the quotes around "555" on the wire are gone, and
    // consultOutbound, sent without quotes, reads the same way.
    EXPECT_EQ(Model.Received()[1].Field("destinationAddress"), "555");
    EXPECT_EQ(Model.Received()[1].Field("contactSourceType"), "consultOutbound");
    // The inquiry cancelled: the call is on its own again, in no association.
    Request(QStringLiteral(R"({[event~ok~"F"]~cancelInquiry=[(contactId=%1)]})").arg(c[1].ContactId).toUtf8().constData());
    // Cancelling removes the inquiry and also clears the first call's side of the pair: its
    // association returns to notAllowed and its paired id to 0.
    ASSERT_TRUE(ixotest::waitFor([this] { return Model.Contacts().size() == 1; }));
    EXPECT_EQ(Model.Contacts()[0].Assoc, "notAllowed");
    EXPECT_EQ(Model.Contacts()[0].PairedContactId, 0);
}

// Three equal requests get three different treatments, because the scripted answers for a function
// are used up in the order they were added and the model's normal answer follows.
TEST_F(ContactModel, RefusesOnceThenFallsSilentThenSwitches)
{
    // Puts a contact straight into the model without an offer, so there is no offer message to
    // read before the first answer. The requests name it as contact 0.
    Model.SetContacts({TCcContact{}});
    Model.Script("dropCall", TCcAnswerKind::Refuse, "busy", 1);
    // The last argument is how many requests the entry covers. With 1 and 1, request one is
    // refused, request two gets no answer and request three is handled normally.
    Model.Script("dropCall", TCcAnswerKind::Silence, QString(), 1);
    Request(R"({[event~ok~"F"]~dropCall=[(contactId=0)]})");
    // A refusal ends in "()]}" and has no "]]}" to wait for, hence the shorter mark.
    const QString refused = ReadUntil(Socket, QStringLiteral("]}"));
    EXPECT_TRUE(refused.contains(R"(operationFailed=[(unLock=true~function="dropCall"~reason="busy")~()])"))
        << refused.toStdString();
    // Nothing is read between these two requests, since the first of them is met with silence. The
    // next text to arrive therefore belongs to the third request.
    Request(R"({[event~ok~"F"]~dropCall=[(contactId=0)]})");
    Request(R"({[event~ok~"F"]~dropCall=[(contactId=0)]})");
    const QString third = ReadUntil(Socket, QStringLiteral("unLock=true"));
    EXPECT_TRUE(third.contains("agentGUIState")) << third.toStdString();
    // The refused and the unanswered request are recorded as well; scripting changes the answer,
    // not the record.
    EXPECT_EQ(Model.Received().size(), 3u);
    EXPECT_TRUE(Model.Contacts().empty());
}

// A work item is shown in its reader once accepted ("showMail"), not while offered and not after it
// is closed; an accepted mail without the mail service is granted no showing.
TEST_F(ContactModel, GrantsShowingAnAcceptedWorkItem)
{
    TCcOffer item;
    item.ContactId = 41;
    // The subContactType is what sets this mail apart from the plain mail 42 further down, which
    // is never granted showMail.
    item.Data = {{QStringLiteral("subContactType"), QStringLiteral("workItem")},
                 {QStringLiteral("workItem"), QStringLiteral("Answer the review")}};
    Model.OfferMail(item);
    const QString offer = ReadUntil(Socket, QStringLiteral("]]}"));
    EXPECT_TRUE(offer.contains("acceptContact")) << offer.toStdString();
    EXPECT_FALSE(offer.contains("showMail")) << offer.toStdString();

    Request(R"({[event~ok~"F"]~acceptContact=[(contactId=41)]})");
    const QString accepted = ReadUntil(Socket, QStringLiteral("unLock=true"));
    EXPECT_TRUE(accepted.contains("dropContact~parkContact~neverArrived~showMail")) << accepted.toStdString();

    Request(R"({[event~ok~"F"]~dropContact=[(contactId=41)]})");
    // A dropped work item leaves the model without a terminateWrapup, and its showMail function
    // goes with it.
    ASSERT_TRUE(ixotest::waitFor([this] { return Model.Contacts().empty(); }));
    EXPECT_FALSE(Model.Functions().contains("showMail"));

    Model.OfferMail(42);
    ReadUntil(Socket, QStringLiteral("]]}"));
    Request(R"({[event~ok~"F"]~acceptContact=[(contactId=42)]})");
    // dropContact among the functions is the sign that the acceptance has been handled; without
    // this wait the missing showMail could simply mean that nothing had happened yet.
    ASSERT_TRUE(ixotest::waitFor([this] { return Model.Functions().contains("dropContact"); }));
    EXPECT_FALSE(Model.Functions().contains("showMail"));
}

TEST_F(ContactModel, PushesAKeyChangeAndKeepsTheValue)
{
    // The mail is offered without a subject, so the value found in the state later can only come
    // from the push.
    Model.OfferMail(9);
    ReadUntil(Socket, QStringLiteral("]]}"));
    Model.PushContactDataKeyChanged(9, "subject", "Re: order");
    // Waits for the end of the pushed value, so the check of the full message below does not run
    // on half a message.
    const QString pushed = ReadUntil(Socket, QStringLiteral("order\")"));
    EXPECT_TRUE(pushed.contains(R"(contactDataKeyChanged=[(unLock=false~contactId=9~keyName=subject~newValue="Re: order")])"))
        << pushed.toStdString();
    // The new value is stored with the contact as well as sent. The mail is still waiting for
    // acceptance, so acceptContact stays granted.
    EXPECT_TRUE(Model.StateText(false).contains(R"(subject="Re: order")")) << Model.StateText(false).toStdString();
    EXPECT_TRUE(Model.Functions().contains("acceptContact"));
}

TEST(ContactModelScenario, InstallsOffersAndScripts)
{
    TCcServer server;
    quint16 port = 0;
    QString error;
    // Scenario lines are read in order: an offer ahead of "contacts on" is an error, reported with
    // a line number that starts at 1.
    EXPECT_FALSE(LoadScenario(server, "on connect offer call 7", port, error));
    EXPECT_EQ(error, "line 1: \"offer\" needs \"contacts on\" first");
    // The words after the key in a push line form one value without quotes: "push 7 note called
    // back" sets note to "called back".
    ASSERT_TRUE(LoadScenario(server,
                             "contacts on\n"
                             "script dropCall refuse busy 1\n"
                             "on connect offer call 7 autoanswer\n"
                             "on acceptIncCall push 7 note called back\n",
                             port, error))
        << error.toStdString();
    // A refusal without its reason is rejected. The lines loaded just before stay in force, as the
    // exchange below shows.
    EXPECT_FALSE(LoadScenario(server, "script dropCall refuse", port, error));
    // A bare "state" is the model's; with words it is a state line of its own.
    TCcServer other;
    // Loaded into a server of its own that never listens: the check is that both forms of "state"
    // are accepted, and the scenario under test is left alone.
    EXPECT_TRUE(LoadScenario(other, "contacts on\non connect state\non pauseAgent state paused", port, error))
        << error.toStdString();
    ASSERT_TRUE(server.Listen());
    TQxSocket socket;
    ASSERT_EQ(socket.DoStartCom(QStringLiteral("127.0.0.1"), server.Port()), 0);
    const QString offer = ReadUntil(socket, QStringLiteral("]]}"));
    EXPECT_TRUE(offer.contains("startAutoAnswer=true")) << offer.toStdString();
    ASSERT_EQ(socket.DoSendData(R"({[event~ok~"F"]~acceptIncCall=[(contactId=7)]})", false), 0);
    EXPECT_TRUE(ReadUntil(socket, QStringLiteral("called back")).contains(R"(keyName=note~newValue="called back")"));
    // The script from the scenario applies to this first dropCall, so the reply is a refusal with
    // the reason "busy".
    ASSERT_EQ(socket.DoSendData(R"({[event~ok~"F"]~dropCall=[(contactId=7)]})", false), 0);
    EXPECT_TRUE(ReadUntil(socket, QStringLiteral("busy")).contains("operationFailed"));
}

// Takes a call from a scenario line through accept, park and activate, with the functions granted
// changing on the way.
TEST(ContactModelScenario, OffersACallWithItsDataAndActivatesItFromThePark)
{
    TCcServer server;
    quint16 port = 0;
    QString error;
    // Data words must be key=value pairs; a bare word is refused for a mail and for a call alike.
    EXPECT_FALSE(LoadScenario(server, "contacts on\non connect offer mail 9 subject", port, error));
    EXPECT_FALSE(LoadScenario(server, "contacts on\non connect offer call 9 novalue", port, error));
    ASSERT_TRUE(LoadScenario(server, "contacts on\non connect offer call 7 contactSourceType=inbound Ani=+4681234\n",
                             port, error))
        << error.toStdString();
    ASSERT_TRUE(server.Listen());
    TQxSocket socket;
    ASSERT_EQ(socket.DoStartCom(QStringLiteral("127.0.0.1"), server.Port()), 0);
    const QString offer = ReadUntil(socket, QStringLiteral("]]}"));
    EXPECT_TRUE(offer.contains(R"(contactSourceType="inbound"~Ani="+4681234")")) << offer.toStdString();
    ASSERT_EQ(socket.DoSendData(R"({[event~ok~"F"]~acceptIncCall=[(contactId=7)]})", false), 0);
    // Takes the answer to the accept off the socket first. Left unread, its \"]]}\" would end the
    // next wait, and the accepted state would be taken for the parked one.
    ReadUntil(socket, QStringLiteral("unLock=true"));
    ASSERT_EQ(socket.DoSendData(R"({[event~ok~"F"]~parkContact=[(contactId=7)]})", false), 0);
    const QString parked = ReadUntil(socket, QStringLiteral("]]}"));
    EXPECT_TRUE(parked.contains("contactStatus=parked")) << parked.toStdString();
    EXPECT_TRUE(parked.contains("activateContact")) << parked.toStdString();
    ASSERT_EQ(socket.DoSendData(R"({[event~ok~"F"]~activateContact=[(contactId=7)]})", false), 0);
    const QString active = ReadUntil(socket, QStringLiteral("]]}"));
    EXPECT_TRUE(active.contains("contactId=7~udataChanged=true~contactStatus=active")) << active.toStdString();
    // activateContact is granted while the call is parked and withdrawn once it is active again.
    EXPECT_FALSE(active.contains("activateContact")) << active.toStdString();
}

// An offer names the contact's type and distribution apart from its data (a mail may carry data
// too); "feedback" grants the function with the outcomes and sends the state, until the outcome.
TEST(ContactModelScenario, OffersAnyKindAndItsFeedbackTypes)
{
    TCcServer server;
    quint16 port = 0;
    QString error;
    // The feedback line needs at least its outcomes, and takes one number of minutes after them,
    // not two.
    EXPECT_FALSE(LoadScenario(server, "contacts on\non connect feedback", port, error));
    EXPECT_FALSE(LoadScenario(server, "contacts on\non connect feedback busy 3 4", port, error));
    // currentContactsType and distribution set the contact's own fields, while the other pairs,
    // such as campaignName, travel as its data.
    ASSERT_TRUE(LoadScenario(server,
                             "contacts on\n"
                             "on connect offer call 9 currentContactsType=campaign campaignName=Spring\n"
                             "on connect offer mail 10 distribution=pull subContactType=workItem\n"
                             "on acceptIncCall feedback busy,noAnswer 30\n",
                             port, error))
        << error.toStdString();
    ASSERT_TRUE(server.Listen());
    TQxSocket socket;
    ASSERT_EQ(socket.DoStartCom(QStringLiteral("127.0.0.1"), server.Port()), 0);
    // Both offers are sent on connect. This mark is the end of the second one's data, so the
    // collected text holds both.
    const QString offers = ReadUntil(socket, QStringLiteral("workItem\")]]]}"));
    EXPECT_TRUE(offers.contains(R"(contactId=9~udataChanged=true~contactStatus=active~currentContactsType=campaign)"))
        << offers.toStdString();
    // Call 9 names no distribution and gets "push"; mail 10 asks for "pull" and gets it.
    EXPECT_TRUE(offers.contains(R"(media="call"~distribution="push"~campaignName="Spring")")) << offers.toStdString();
    EXPECT_TRUE(offers.contains(R"(currentContactsType=emailserver)")) << offers.toStdString();
    EXPECT_TRUE(offers.contains(R"(media="email"~distribution="pull"~subContactType="workItem")")) << offers.toStdString();
    ASSERT_EQ(socket.DoSendData(R"({[event~ok~"F"]~acceptIncCall=[(contactId=9)]})", false), 0);
    // Waits for the feedback data itself and not for unLock=true, which the answer to the accept
    // could satisfy before the outcomes arrive.
    const QString granted = ReadUntil(socket, QStringLiteral("reestablishLaterMinutes"));
    // "busy,noAnswer 30" in the scenario turns into two quoted outcomes and
    // reestablishLaterMinutes=30.
    EXPECT_TRUE(granted.contains(R"(funData=[(reestablishLaterMinutes=30)~[<"busy"~"noAnswer">]])")) << granted.toStdString();
    EXPECT_TRUE(granted.contains("~feedback>]")) << granted.toStdString();
}

// A work item offered with its data; its acceptance carries the pop event asked for. Another
// agent's message, its receipt and an administrator's message from scenario lines.
TEST(ContactModelScenario, OffersAWorkItemAndPassesInstantMessages)
{
    TCcServer server;
    quint16 port = 0;
    QString error;
    // The refused lines are a message without text, a receipt with a first name but no last name,
    // minutes without a value and a contact id that is not a number.
    EXPECT_FALSE(LoadScenario(server, "contacts on\non connect im bob", port, error));
    EXPECT_FALSE(LoadScenario(server, "contacts on\non connect imread bob Bob", port, error));
    EXPECT_FALSE(LoadScenario(server, "contacts on\non connect feedbacktypes 6 busy minutes", port, error));
    EXPECT_FALSE(LoadScenario(server, "contacts on\non connect feedbacktypes x busy", port, error));
    ASSERT_TRUE(LoadScenario(server,
                             "contacts on\non connect offer mail 6 subContactType=workItem workItem=\"Call back\"\n"
                             "on acceptContact im bob \"Lunch at noon?\" confirm\n"
                             "on acceptContact imread bob Bob Berg\n"
                             "on acceptContact admin sue \"Queue is long\"\n"
                             "on acceptContact feedbacktypes 6 busy,noAnswer minutes=30\n",
                             port, error))
        << error.toStdString();
    ASSERT_TRUE(server.Listen());
    TQxSocket socket;
    ASSERT_EQ(socket.DoStartCom(QStringLiteral("127.0.0.1"), server.Port()), 0);
    const QString offer = ReadUntil(socket, QStringLiteral("]]}"));
    EXPECT_TRUE(offer.contains(R"(subContactType="workItem"~workItem="Call back")")) << offer.toStdString();
    EXPECT_TRUE(offer.contains("currentContactsType=emailserver")) << offer.toStdString();
    ASSERT_EQ(socket.DoSendData(R"({[event~ok~"F"]~acceptContact=[(contactId=6)]})", false), 0);
    // The administrator's text stands third of the four acceptContact lines, so the messages of
    // the two lines before it are in the same collected text.
    QString rest = ReadUntil(socket, QStringLiteral("Queue is long"));
    // The state with the feedback types may come in the same read.
    if (!rest.contains(QStringLiteral("noAnswer")))
        rest += ReadUntil(socket, QStringLiteral("noAnswer"));
    // The scenario gives no names for bob, so his agent name serves as the first name and the last
    // name is empty. The word confirm becomes confirmWhenRead=true.
    EXPECT_TRUE(rest.contains(R"(message=[(sourceAgentName="bob"~firstName="bob"~lastName=""~text="Lunch at noon?"~confirmWhenRead=true~sourceType=agent)"))
        << rest.toStdString();
    EXPECT_TRUE(rest.contains(R"(messageRead=[(readByAgentName="bob"~firstName="Bob"~lastName="Berg")"))
        << rest.toStdString();
    // An administrator's message travels as a forcedDomainStatus with showMessage=true, not as the
    // message event used between agents.
    EXPECT_TRUE(rest.contains(R"(forcedDomainStatus=[(firstName="sue")")) << rest.toStdString();
    EXPECT_TRUE(rest.contains("showMessage=true")) << rest.toStdString();
    EXPECT_TRUE(rest.contains("reestablishLaterMinutes=30")) << rest.toStdString();
}

} // namespace

TEST_F(ContactModel, OffersAChatThenConnectsItWhenAccepted)
{
    // The second argument asks for automatic answering. A chat is accepted with acceptContact,
    // where a call is granted acceptIncCall.
    Model.OfferChat(12, true);
    const QString offer = ReadUntil(Socket, QStringLiteral("]]}"));
    EXPECT_TRUE(offer.contains("unLock=false")) << offer.toStdString();
    EXPECT_TRUE(offer.contains("funList=[<pauseAgent~acceptContact>]")) << offer.toStdString();
    EXPECT_TRUE(offer.contains("funData=[(startAutoAnswer=true)]")) << offer.toStdString();
    EXPECT_TRUE(offer.contains("contactId=12~udataChanged=true~contactStatus=active~currentContactsType=chat"))
        << offer.toStdString();
    EXPECT_TRUE(offer.contains(R"(media="chat")")) << offer.toStdString();
    // Without automatic answering the offer carries no function data.
    Model.OfferChat(13);
    // Chat 12 is still waiting with its automatic answering when chat 13 is offered, and yet the
    // new state must not repeat startAutoAnswer.
    EXPECT_FALSE(ReadUntil(Socket, QStringLiteral("]]}")).contains("startAutoAnswer"));

    Request(R"({[event~ok~"F"]~acceptContact=[(contactId=12)]})");
    const QString answered = ReadUntil(Socket, QStringLiteral("unLock=true"));
    EXPECT_TRUE(answered.contains("dropContact~parkContact")) << answered.toStdString();
    // The two offers came from the server's side and are not counted; the record holds requests
    // from the agent.
    ASSERT_EQ(Model.Received().size(), 1u);
    EXPECT_EQ(Model.Received()[0].Identifier, "acceptContact");
    EXPECT_EQ(Model.Received()[0].Field("contactId"), "12");
}

// A dropped call goes to wrap-up with the settings' time and extensions; every new status restarts
// the agent's clock and a repeated one does not; without a wrap-up time the call goes at once.
TEST_F(ContactModel, ADroppedCallGoesToWrapUpAndEachNewStatusRestartsTheClock)
{
    // Starts from the settings in force, so the three values set here are the only ones that
    // change.
    TCcSettings st = Server.Settings();
    st.WrapupTime = 20;
    st.WrapupExtensions = 2;
    st.ExtensionTime = 30;
    Server.SetSettings(st);
    TCcOffer o;
    o.ContactId = 5;
    Model.OfferCall(o);
    const QString offer = ReadUntil(Socket, QStringLiteral("]]}"));
    EXPECT_TRUE(offer.contains("agentStatus=ready~startStatusTimer=true")) << offer.toStdString();
    Request(R"({[event~ok~"F"]~acceptIncCall=[(contactId=5)]})");
    const QString talking = ReadUntil(Socket, QStringLiteral("unLock=true"));
    EXPECT_TRUE(talking.contains("agentStatus=onCall~startStatusTimer=true")) << talking.toStdString();
    Request(R"({[event~ok~"F"]~muteCall=[(contactId=5)]})");
    // unmuteCall is granted once the call is muted, which makes it the mark of that state. The
    // agent is onCall before and after, so the timer is not restarted.
    const QString muted = ReadUntil(Socket, QStringLiteral("unmuteCall"));
    EXPECT_TRUE(muted.contains("agentStatus=onCall~startStatusTimer=false")) << muted.toStdString();
    Request(R"({[event~ok~"F"]~dropCall=[(contactId=5)]})");
    const QString wrapup = ReadUntil(Socket, QStringLiteral("contactStatus=wrapup"));
    // The three settings above come out one to one: 20 seconds' worth of wrapupTime is not
    // converted, and the 2 extensions and the extension time of 30 follow it unchanged.
    EXPECT_TRUE(wrapup.contains("funData=[(wrapupTime=20~wrapupExtensions=2~extensionTime=30)]")) << wrapup.toStdString();
    EXPECT_TRUE(wrapup.contains("agentStatus=wrapup~startStatusTimer=true")) << wrapup.toStdString();
    EXPECT_TRUE(wrapup.contains("terminateWrapup")) << wrapup.toStdString();
    Request(R"({[event~ok~"F"]~terminateWrapup=[(contactId=5)]})");
    ASSERT_TRUE(ixotest::waitFor([this] { return Model.Contacts().empty(); }));
    // With the contact gone the agent returns to ready. That is a new status, so the clock
    // restarts, and the wrap-up data is no longer sent.
    const QString ready = ReadUntil(Socket, QStringLiteral("agentStatus=ready"));
    EXPECT_TRUE(ready.contains("agentStatus=ready~startStatusTimer=true")) << ready.toStdString();
    EXPECT_FALSE(ready.contains("wrapupTime")) << ready.toStdString();

    st.WrapupTime = 0;
    Server.SetSettings(st);
    // Contact id 5 can be offered again because the first call with that id has left the model.
    Model.OfferCall(o);
    ReadUntil(Socket, QStringLiteral("]]}"));
    Request(R"({[event~ok~"F"]~acceptIncCall=[(contactId=5)]})");
    ReadUntil(Socket, QStringLiteral("unLock=true"));
    Request(R"({[event~ok~"F"]~dropCall=[(contactId=5)]})");
    // No terminateWrapup is sent in this round, so an empty model shows that the drop alone
    // removed the call.
    ASSERT_TRUE(ixotest::waitFor([this] { return Model.Contacts().empty(); }));
}

// A call-back offered by type carries its source type (an offer of another type is refused);
// dropped, it stays in wrap-up granting the outcome and the reschedule with the feedback data; the
// outcome, recorded with each item's kind, ends it with an unlocking state without the contact.
TEST(ContactModelScenario, OffersACallBackByType)
{
    TCcServer server;
    quint16 port = 0;
    QString error;
    // type= accepts callback here but not inbound; an ordinary inbound call is offered with
    // contactSourceType=inbound as data instead.
    EXPECT_FALSE(LoadScenario(server, "contacts on\non connect offer call 8 type=inbound", port, error));
    ASSERT_TRUE(LoadScenario(server, "contacts on\non connect offer call 8 type=callback outgoingAddress=555 Errand=E1\n",
                             port, error))
        << error.toStdString();
    ASSERT_TRUE(server.Listen());
    TQxSocket socket;
    ASSERT_EQ(socket.DoStartCom(QStringLiteral("127.0.0.1"), server.Port()), 0);
    const QString offer = ReadUntil(socket, QStringLiteral("]]}"));
    EXPECT_TRUE(offer.contains("currentContactsType=callback")) << offer.toStdString();
    // The one word type=callback sets two things: the contact's type and a contactSourceType
    // placed ahead of the data given in the line.
    EXPECT_TRUE(offer.contains(R"(contactSourceType="callback"~outgoingAddress="555"~Errand="E1")")) << offer.toStdString();
}

TEST_F(ContactModel, ACallBackWaitsInWrapUpForItsOutcome)
{
    TCcOffer o;
    o.ContactId = 8;
    // Fills in both the offer's type and its data, so it has to run before the offer is made.
    ASSERT_TRUE(ApplyOfferType(QStringLiteral("campaign"), o.Type, o.Data));
    Model.OfferCall(o);
    Model.SetFeedbackTypes(QStringList{"busy", "reestablishLater"}, 15);
    ReadUntil(Socket, QStringLiteral("]]}"));
    Request(R"({[event~ok~"F"]~acceptIncCall=[(contactId=8)]})");
    ReadUntil(Socket, QStringLiteral("unLock=true"));
    // The reschedule is withheld while the call is in progress; it is granted with the wrap-up
    // that follows the drop.
    EXPECT_FALSE(Model.Functions().contains("rescheduleContact"));

    Request(R"({[event~ok~"F"]~dropCall=[(contactId=8)]})");
    // The drop is answered with an unlocking state that still lists the contact. The 15 minutes
    // and both outcomes set above are in its function data.
    const QString dropped = ReadUntil(Socket, QStringLiteral("unLock=true"));
    EXPECT_TRUE(dropped.contains("contactStatus=wrapup~currentContactsType=campaign")) << dropped.toStdString();
    EXPECT_TRUE(dropped.contains("feedback~rescheduleContact~changeContactData")) << dropped.toStdString();
    EXPECT_TRUE(dropped.contains(R"(funData=[(reestablishLaterMinutes=15)~[<"busy"~"reestablishLater">]])"))
        << dropped.toStdString();

    Request(R"({[event~ok~"F"]~feedback=[(comment="later"~status=reestablishLater~contactId=8)]})");
    const QString done = ReadUntil(Socket, QStringLiteral("unLock=true"));
    EXPECT_FALSE(done.contains("contactId=8")) << done.toStdString();
    EXPECT_FALSE(done.contains("rescheduleContact")) << done.toStdString();
    EXPECT_FALSE(done.contains("changeContactData")) << done.toStdString();
    // Checked without polling: the answer just read is the state after the outcome, and it no
    // longer holds the contact.
    EXPECT_TRUE(Model.Contacts().empty());
    const TCcRequest feedback = Model.Received().back();
    EXPECT_EQ(feedback.Identifier, "feedback");
    // The kind follows from how the value was written in the request: "later" in quotes is a
    // literal, the bare word reestablishLater an identifier and 8 a number.
    EXPECT_EQ(feedback.Kinds.at("comment"), "literal");
    EXPECT_EQ(feedback.Kinds.at("status"), "identifier");
    EXPECT_EQ(feedback.Kinds.at("contactId"), "number");
}

} // namespace CcContactModelTestFile
