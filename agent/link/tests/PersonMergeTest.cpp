// The reads that differ by person class, copying, state transfer and merging an agent with the
// directory or attendance-system person that the agent mappings link to it. Persons come from
// search-result wire text, as the finder receives them.
#include "agent/link/AgentMessagesU.h"
#include "agent/link/GuiProtocolU.h"
#include "agent/link/protocol/ParserU.h"
#include "agent/model/PersonU.h"

#include "testsupport/TestSupport.h"

#include <gtest/gtest.h>

#include <ostream>

// This file's own names, apart from those of the test files compiled with it.
namespace PersonMergeTestFile {

namespace
{

// Builds persons from wire text and checks how their reads change with person class, presence and
// merging. PersonOf formats a search reply, sends it through TParser and
// TGUIProtocol::APIToOwnerMsg, and takes the first person out of the reply so that the test owns
// it. The PersonMerge fixture publishes one agent user view before each test, and the mapping
// tests depend on its pairs: agent1 with cmg c1001, agent2 with ocs ad7. Tests read through
// TPerson, or through Agent() where they need members of TQxPerson.
std::unique_ptr<TPerson> PersonOf(const char* Source, const char* Attributes, const char* RecordId = "p1")
{
    // Runs on every PersonOf call, so the registration has to tolerate being repeated within one
    // process.
    RegisterAgentMessages();
    // The three-argument arg() fills its markers in one pass, so a %1 inside an attribute would
    // stay plain text. Attributes must begin with its own ~, because %3 directly follows the
    // quoted record id.
    const QString text =
        QStringLiteral(
            R"({[event~ok~"F"]~searchResult=[(unLock=false~searchId=1~resultComplete=true~lastPart=true~source=%1~resultCode=0)~(recordId="%2"%3)]})")
            .arg(QString::fromLatin1(Source), QString::fromLatin1(RecordId), QString::fromUtf8(Attributes));
    auto parsed = TParser().ParseMessage(text);
    if (!parsed)
        throw std::runtime_error("fixture does not parse");
    auto msg = TGUIProtocol::APIToOwnerMsg(*parsed, nullptr);
    auto list = static_cast<MSearchResult*>(msg.get())->ExtractPersons();
    // The list must give up its objects before it goes out of scope, or the person would be
    // deleted while the returned pointer still refers to it. Only element 0 is taken over, so the
    // reply should hold a single person.
    list->SetOwnsObjects(false);
    return std::unique_ptr<TPerson>(static_cast<TPerson*>(list->Objects(0)));
}

// The cast is unchecked, so this is valid only for a person built with source "agent".
TQxPerson& Agent(const std::unique_ptr<TPerson>& P)
{
    return static_cast<TQxPerson&>(*P);
}

class PersonMerge : public ::testing::Test
{
protected:
    void SetUp() override
    {
        auto view = std::make_shared<TAgentUserView>();
        view->UserName = QStringLiteral("agent9");
        view->AttendanceSystem = QStringLiteral("cmg");
        view->AgentMappings.push_back(
            {QStringLiteral("agent1"), {{QStringLiteral("cmg"), QStringLiteral("c1001")}}});
        // The mapping is keyed "ocs", yet a person from source "ad" with record id ad7 also
        // resolves to agent2, which AgentFoundThenItsAdPersonMergedIn relies on.
        view->AgentMappings.push_back(
            {QStringLiteral("agent2"), {{QStringLiteral("ocs"), QStringLiteral("ad7")}}});
        // Type 12 is the one presence type the view knows. AgentStatusFromTheUsersPresenceTypes
        // uses it as the hit and 13 as the miss.
        auto types = std::make_shared<TAttendantMessageList>();
        types->AddMessage(std::make_unique<TAttendantMessage>(12, QStringLiteral("Lunch"), QString(), false));
        view->AttendantMessages = types;
        PublishAgentUserView(view);
    }
    // The published view is shared by the whole process, so it is cleared to keep it from reaching
    // the next test.
    void TearDown() override { PublishAgentUserView(nullptr); }
};

struct OcsCase {
    int PresenceId;
    TOnlineState State;
};
// GoogleTest finds this by argument-dependent lookup; without it, a failing case would be printed
// as raw bytes.
void PrintTo(const OcsCase& C, std::ostream* Os)
{
    *Os << C.PresenceId;
}

class OcsPresence : public PersonMerge, public ::testing::WithParamInterface<OcsCase>
{
};

TEST_P(OcsPresence, BoundsOfTheOnlineStates)
{
    const QByteArray attrs =
        "~presenceId=" + QByteArray::number(GetParam().PresenceId) + "~telephoneNumber=\"123\"";
    auto p = PersonOf("ocs", attrs.constData());
    ASSERT_NE(p->Presence(), nullptr);
    EXPECT_EQ(p->Presence()->OnlineState(), GetParam().State);
    EXPECT_EQ(p->Status(), OnlineStateText(GetParam().State));
    // The field holds the number of the mapped state, an equals sign and the state's text. The
    // wire id, such as 3000, does not appear in it.
    EXPECT_EQ(p->GetStrValue(fiPresence),
              QStringLiteral("%1=%2").arg(int(GetParam().State)).arg(OnlineStateText(GetParam().State)));
}

// Available begins at 3000, so 2999 is still Offline; Away reaches up to 17999, and 18000 is
// Offline again.
INSTANTIATE_TEST_SUITE_P(Bounds, OcsPresence,
                         ::testing::Values(OcsCase{2999, osOffline}, OcsCase{3000, osAvailable},
                                           OcsCase{17999, osAway}, OcsCase{18000, osOffline}));

TEST_F(PersonMerge, OcsOnThePhoneCallsThrough)
{
    // Presence id 3000 alone means Available, so here it is the token that blocks the direct call,
    // opens the call through and supplies the status text. The second person differs only in the
    // missing token and gives the opposite answers.
    auto p = PersonOf("ocs", R"(~presenceId=3000~presenceToken="on-the-phone"~telephoneNumber="123")");
    EXPECT_FALSE(p->CanReceiveCall());
    EXPECT_TRUE(p->CanReceiveCallThrough());
    EXPECT_EQ(p->Status(), QStringLiteral("In a call"));
    auto free = PersonOf("ocs", R"(~presenceId=3000~telephoneNumber="123")");
    EXPECT_TRUE(free->CanReceiveCall());
    EXPECT_FALSE(free->CanReceiveCallThrough());
}

TEST_F(PersonMerge, TelepoWithoutPresenceId)
{
    auto p = PersonOf("telepo", R"(~telephoneNumber="123")");
    // Without a presence id no presence object is made, so callers must expect null here. The
    // status is then empty, but the telephone number still allows a call.
    EXPECT_EQ(p->Presence(), nullptr);
    EXPECT_FALSE(p->CanChangePresence());
    EXPECT_EQ(p->Status(), QString());
    EXPECT_TRUE(p->CanReceiveCall());
    auto fwd =
        PersonOf("telepo", R"(~presenceId=4~presenceGuiDesc="Away"~forwarded=1~telephoneNumber="123")");
    EXPECT_TRUE(fwd->CanChangePresence());
    EXPECT_FALSE(fwd->CanReceiveCall());
    EXPECT_TRUE(fwd->CanReceiveCallThrough());
    EXPECT_EQ(fwd->Status(), QStringLiteral("Away"));
}

TEST_F(PersonMerge, AgentsThatCannotReceiveACall)
{
    auto fwd = PersonOf("agent", R"(~isRegistered=1~agentStatus="ready"~presenceId=0~forwarded=1)", "agent1");
    EXPECT_TRUE(Agent(fwd).CanReceiveCall()) << "the own presence is not forwarded yet";
    // The forwarded=1 of the wire text does not reach an agent's own presence, so the flag is set
    // on the object directly. That alone turns off receiving calls, although the agent is
    // registered and ready.
    Agent(fwd).OwnPresence()->SetForwarded(true);
    EXPECT_FALSE(fwd->CanReceiveCall());
    EXPECT_FALSE(Agent(fwd).IsReadyForCall());
    EXPECT_FALSE(Agent(fwd).IsBusyAgent());
    // Being ready and having an extension is not enough: without isRegistered the agent cannot
    // receive a call.
    auto unreg = PersonOf("agent", R"(~agentStatus="ready"~extension="100")", "agent2");
    EXPECT_FALSE(unreg->CanReceiveCall());
    auto paused = PersonOf("agent", R"(~isRegistered=1~agentStatus="paused")", "agent3");
    EXPECT_TRUE(Agent(paused).IsBusyAgent());
    EXPECT_TRUE(paused->CanReceiveCallThrough());
    EXPECT_TRUE(paused->CanBeLoggedOut());
    EXPECT_FALSE(paused->CanChangePresence());
    EXPECT_EQ(paused->Status(), QStringLiteral("Paused"));
}

TEST_F(PersonMerge, AgentStatusFromTheUsersPresenceTypes)
{
    auto a = PersonOf("agent", R"(~isRegistered=1~agentStatus="paused"~presenceId=12)", "agent3");
    EXPECT_EQ(a->Status(), QStringLiteral("Lunch"));
    // Type 13 is not among the view's presence types, so the status falls back to the text for
    // agentStatus.
    auto unknown = PersonOf("agent", R"(~isRegistered=1~agentStatus="paused"~presenceId=13)", "agent3");
    EXPECT_EQ(unknown->Status(), QStringLiteral("Paused"));
}

TEST_F(PersonMerge, UnregisteredAgentMadeFromItsCmgPerson)
{
    auto cmg = PersonOf(
        "cmg",
        R"(~presenceId=5~presenceGuiDesc="Meeting"~givenName="Anna"~sn="Berg"~telephoneNumber="08 1"~messageAddress="anna@cmg")",
        "c1001");
    // The agent's identity comes from this mapping, so the checks after it mean nothing unless it
    // resolves.
    ASSERT_EQ(cmg->MappedAgentName(), QStringLiteral("agent1"));
    auto a = TQxPerson::CreateFromPerson(*cmg);
    EXPECT_EQ(a->DBName(), QStringLiteral("1|agent1"));
    EXPECT_EQ(a->RecordID(), QStringLiteral("agent1"));
    EXPECT_EQ(a->Uid(), QStringLiteral("agent1"));
    // The agent takes the mapped name as its address, not the anna@cmg of the attendance person,
    // whose record id c1001 lives on as the CasId.
    EXPECT_EQ(a->MessageAddress(), QStringLiteral("agent1"));
    EXPECT_EQ(a->CasId(), QStringLiteral("c1001"));
    EXPECT_EQ(a->MappedSource(), dsCmg);
    // The attendance data is there in full, but nothing has been heard from the agent itself,
    // hence the two different completeness flags.
    EXPECT_TRUE(a->CasFullInfo());
    EXPECT_FALSE(a->PresenceComplete());
    EXPECT_EQ(a->GivenName(), QStringLiteral("Anna"));
    ASSERT_NE(a->CasPerson(), cmg.get()) << "the merged person is a clone";
    EXPECT_EQ(a->CasPerson()->ClassName(), QStringLiteral("TCmgPerson"));
    // The own presence is empty (-1), so the attendance presence shows.
    EXPECT_EQ(a->OwnPresence()->PresenceType(), -1);
    EXPECT_EQ(a->Presence()->PresenceType(), 5);
    EXPECT_EQ(a->PresenceDisplayStatus(), QStringLiteral("Meeting"));
    EXPECT_TRUE(a->CanReceiveMessage());
    ASSERT_FALSE(a->PhoneNumbers().isEmpty());
    EXPECT_EQ(a->PhoneNumbers().first().Value, QStringLiteral("08 1"));
}

TEST_F(PersonMerge, StateFromAnAgentWithoutPresenceIsAnEmptyOne)
{
    auto a = PersonOf("agent", R"(~presenceId=3~isRegistered=1~agentStatus="ready")", "agent1");
    auto fresher = PersonOf("agent", R"(~agentStatus="paused")", "agent1");
    // The source has neither presenceId nor isRegistered, and its gaps are copied too: type 3
    // becomes 0 and the registration is lost. The presence object itself must stay non-null.
    a->AssignState(*fresher);
    ASSERT_NE(Agent(a).OwnPresence(), nullptr);
    EXPECT_EQ(Agent(a).OwnPresence()->PresenceType(), 0);
    EXPECT_FALSE(Agent(a).IsRegistered());
    EXPECT_EQ(Agent(a).AgentStatus(), QStringLiteral("paused"));
}

TEST_F(PersonMerge, CopiesKeepTheClassAndGateOnIt)
{
    auto marvin = PersonOf("marvin", R"(~presenceId=3~keyword="a|b"~messageAddress="m@x")", "m1001");
    auto clone = marvin->ClonePerson();
    EXPECT_EQ(clone->ClassName(), QStringLiteral("TMarvinPerson"));
    EXPECT_EQ(clone->DBName(), marvin->DBName());
    EXPECT_EQ(clone->MessageAddress(), QStringLiteral("m@x"));
    EXPECT_EQ(clone->KeywordCount(), 2);
    // The clone needs a presence object of its own; a shared one would tie the two persons' state
    // and lifetime together.
    ASSERT_NE(clone->Presence(), marvin->Presence());
    EXPECT_EQ(clone->Presence()->PresenceType(), 3);
    // A descendant's copy of a plain directory person: the texts, not the message address.
    auto ad = PersonOf("ad", R"(~givenName="Bo"~messageAddress="bo@x"~office="B4")", "a1");
    auto target = PersonOf("ocs", R"(~sipUri="sip:bo")", "a1");
    target->CopyFields(*ad);
    EXPECT_EQ(target->GivenName(), QStringLiteral("Bo"));
    EXPECT_EQ(target->MessageAddress(), QString());
    EXPECT_EQ(target->GetStrValue(fiOffice), QStringLiteral("B4"));
    EXPECT_EQ(target->SipUri(), QStringLiteral("sip:bo")) << "only an OCS template brings its own fields";
}

TEST_F(PersonMerge, AgentFoundThenItsAdPersonMergedIn)
{
    auto a = PersonOf("agent", R"(~givenName="Anna"~presenceId=3~extension="100")", "agent2");
    auto ad = PersonOf("ad", R"(~givenName="Annie"~sn="Berg"~office="B4"~telephoneNumber="08 7"~forwarded=1)",
                       "ad7");
    EXPECT_EQ(ad->MappedAgentName(), QStringLiteral("agent2"));
    Agent(a).UpdateFromPerson(*ad, false);
    // Step 1: a search-found agent is complete; without the directory data it takes them now.
    EXPECT_TRUE(Agent(a).CasFullInfo());
    EXPECT_EQ(a->GivenName(), QStringLiteral("Anna")) << "the identity is kept";
    EXPECT_EQ(a->SurName(), QStringLiteral("Berg")) << "the own is kept empty, so the merged person's shows";
    EXPECT_EQ(a->GetStrValue(fiOffice), QStringLiteral("B4"));
    // The source follows the merged person, which came from "ad", and not the "ocs" key of the
    // mapping.
    EXPECT_EQ(Agent(a).MappedSource(), dsAD);
    ASSERT_FALSE(a->PhoneNumbers().isEmpty());
    // The agent has extension 100 of its own, yet the merged person's telephone number is listed
    // first.
    EXPECT_EQ(a->PhoneNumbers().first().Value, QStringLiteral("08 7"));
    // A second full merge of a complete agent with full data changes nothing.
    auto ad2 = PersonOf("ad", R"(~office="C1")", "ad7");
    Agent(a).UpdateFromPerson(*ad2, false);
    EXPECT_EQ(a->GetStrValue(fiOffice), QStringLiteral("B4"));
}

TEST_F(PersonMerge, AgentMadeFromDirectoryTakesFresherAgentThenOcs)
{
    auto ad = PersonOf("ad", R"(~givenName="Annie"~telephoneNumber="08 7")", "ad7");
    auto a = TQxPerson::CreateFromPerson(*ad);
    auto fresher =
        PersonOf("agent", R"(~givenName="Anna"~isRegistered=1~agentStatus="ready"~presenceId=0)", "agent2");
    // This time the argument is an agent, so its name wins: Annie becomes Anna. In the test above,
    // a directory person could not replace the agent's name.
    a->UpdateFromPerson(*fresher, false);
    EXPECT_TRUE(a->PresenceComplete());
    EXPECT_TRUE(a->IsRegistered());
    EXPECT_EQ(a->GivenName(), QStringLiteral("Anna"));
    ASSERT_FALSE(a->PhoneNumbers().isEmpty());
    // Registration puts the agent name on top of the list, ahead of the directory's 08 7.
    EXPECT_EQ(a->PhoneNumbers().first().Name, QStringLiteral("agentName"));
    // Presence of the merged person's OCS twin replaces the merged person (owned, not shared).
    auto ocs = PersonOf("ocs", R"(~presenceId=6000~sipUri="sip:annie"~telephoneNumber="08 7")", "ad7");
    // The merge with the fresher agent set this flag, so it is cleared before the presence update.
    a->SetPresenceComplete(false);
    a->UpdateFromPerson(*ocs, true);
    ASSERT_NE(a->CasPerson(), nullptr);
    EXPECT_EQ(a->CasPerson()->ClassName(), QStringLiteral("TOCSPerson"));
    EXPECT_EQ(a->MappedSource(), dsOCS);
    // An OCS person's presence is addressed by its SIP address, not by the record id ad7.
    EXPECT_EQ(a->CasPresenceUid(), QStringLiteral("sip:annie"));
}

} // namespace

} // namespace PersonMergeTestFile
