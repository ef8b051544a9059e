// Every request class written to the byte, through the GUI port's writer.
#include "agent/link/EngineMessagesU.h"
#include "agent/link/GuiProtocolU.h"
#include "agent/link/protocol/ParserU.h"

#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <ostream>

// This file's own names, apart from those of the test files compiled with it.
namespace EngineMessagesTestFile {

namespace {

// The agent user's part in two requests: a masking value and one client setting.
class FakeAgentUser : public IRequestAgentUser {
public:
    // Zero is the neutral mask: x ^ 0 gives x, so a test that doesn't set this field sees plain
    // character codes.
    int XorValue = 0;
    // Null until a test sets it. The tests use "1" and "0", and MPlaceInQueue reacts to the
    // difference.
    QString RecallDirectOnFirstBusy;
    // XOR is its own inverse, so applying the same mask a second time gives the value back.
    int XorWithDTMFXorValue(int Value) const override { return Value ^ XorValue; }
    // One setting name is answered from the field. Any other name yields a null string, so a
    // request that asks for a different setting sees it as unset.
    QString GetSetting(const QString& Name) const override
    {
        return Name == QLatin1StringView("recallDirectOnFirstBusy") ? RecallDirectOnFirstBusy : QString();
    }
};

// Registers a fake agent user for the length of one test and takes it back at the end, even when
// an ASSERT leaves the test early. The registration is global, so a leftover one would change
// later tests: the MSendDtmf row in the table expects unmasked codes. Scopes must not be nested,
// because the destructor sets null and doesn't restore an earlier user.
struct AgentUserScope {
    // The registered pointer is the address of this member, so a copied or moved scope would leave
    // the registration pointing at the first object.
    FakeAgentUser user;
    AgentUserScope() { SetRequestAgentUser(&user); }
    // The destructor body runs before the members are destroyed, so the pointer is withdrawn while
    // the user object still exists.
    ~AgentUserScope() { SetRequestAgentUser(nullptr); }
};

// Gives the exact text a message would have on the wire, by converting it to the protocol's
// message and letting the parser's writer format that. The message stays with the caller, but the
// conversion may move lists out of it, so call this once per message.
QString Written(TQxMessage& msg)
{
    auto api = TGUIProtocol::OwnerToAPIMsg(&msg);
    // A message with no protocol form gives a marker that matches no expected text. The row then
    // fails with a readable difference instead of dereferencing null.
    return api ? TParser().MakeSendMessage(*api) : QStringLiteral("<none>");
}

// Owning variant, chosen when a row hands over its freshly made message. It takes the text first
// and disposes of the message afterwards, since synchronous messages have to go through FreeUnsent
// and not a plain delete.
QString Written(std::unique_ptr<TQxMessage> msg)
{
    const QString text = Written(*msg);
    // The cast gives null for a message that isn't a TSyncMsg. Such a message is simply destroyed
    // with msg when the function returns.
    if (auto* sync = dynamic_cast<TSyncMsg*>(msg.get())) {
        // Ownership must leave msg before the new pointer takes the same object, or both would
        // delete it. The return value can be dropped because sync already holds the address.
        msg.release();
        TSyncMsg::FreeUnsent(std::unique_ptr<TSyncMsg>(sync));
    }
    return text;
}

// Builds a list of quoted values for the rows that take one. The rows dereference the result
// inside the constructor call, so the list is gone at the end of that expression, before the
// message is written. A message class therefore has to keep its own copy.
std::unique_ptr<TKeyValueList> Pairs(std::initializer_list<std::pair<const char*, const char*>> literals)
{
    auto l = std::make_unique<TKeyValueList>();
    // Keys are plain Latin-1 names, while values are read as UTF-8 so that a name such as "Åsa"
    // survives. The expected texts show the pairs in the order given here.
    for (const auto& [k, v] : literals)
        l->SetAsLiteral(QString::fromLatin1(k), QString::fromUtf8(v));
    return l;
}

// One line of the tables: a name, a way to build the message and the text it must produce. The row
// holds a factory and not a message because GoogleTest copies its parameters and an owning pointer
// can't be copied. It also means that the constructor runs inside the test, not while the tables
// are being registered.
struct Row {
    const char* name;
    // Each call must return a new message, because the test consumes the one it gets.
    std::function<std::unique_ptr<TQxMessage>()> make;
    // UTF-8 bytes, compared after decoding. Both pointers in a row refer to string literals, so
    // they stay valid for the whole run.
    const char* text;
};

// Rows print as their names, so test names stay the same from run to run.
void PrintTo(const Row& Row, std::ostream* Os) { *Os << Row.name; }

// Needs no state of its own. It ties the one test body below to the three tables that feed it.
class RequestWritten : public testing::TestWithParam<Row> {};

// Turns a row's name into a test name. GoogleTest takes only letters, digits and underscores
// there, so "MCreateCall agent" becomes "MCreateCall_agent". Names must also stay unique within a
// table after this step: "a b" and "a-b" would both become "a_b" and clash.
std::string RowName(const testing::TestParamInfo<Row>& info)
{
    std::string name = info.param.name;
    for (char& c : name) {
        // isalnum is undefined for negative values other than EOF, and a plain char above 127 may
        // be negative. The cast keeps the argument in range.
        if (!std::isalnum(static_cast<unsigned char>(c)))
            c = '_';
    }
    return name;
}

const QString Q = QStringLiteral("\"");

} // namespace

// Runs once per row. The comparison pins field order, quoting, escaping and left-out fields, so a
// change to any of these in a request class shows up here as a text difference.
TEST_P(RequestWritten, ToTheByte)
{
    const Row& row = GetParam();
    // The message is built, written and freed within this one call, so nothing is carried from row
    // to row.
    const QString text = Written(row.make());
    EXPECT_EQ(text, QString::fromUtf8(row.text));
    // Whatever the agent writes, the grammar accepts.
    EXPECT_TRUE(TParser().ParseMessage(text)) << text.toStdString();
}

// Wraps the second argument in a lambda, so the expression is evaluated on each call and not when
// the table is built. It must yield a raw pointer, which is why rows with a factory function call
// release(). The preprocessor splits arguments at commas that aren't inside parentheses, and
// braces don't protect them: a declaration such as "int a, b;" in an inline lambda would break the
// row.
#define ROW(name, make, text) Row{name, [] { return std::unique_ptr<TQxMessage>(make); }, text}

// Session start and end. The first four rows carry the head "request" and the last two "event",
// the head that the other two tables use throughout. In the registration rows an empty mode or
// organisation area drops its field, whereas an empty ssoCode, dn or locationName is still written
// as "". The attendance login appears only in the second registration row.
INSTANTIATE_TEST_SUITE_P(
    Session, RequestWritten,
    testing::Values(
        ROW("MInitRequest", new MInitRequest("WS12", "agentGUI", "Vazad", "1.0", ""),
            R"({[request~ok~"F"]~initRequest=[(workPlaceId="WS12"~client=agentGUI~product="Vazad"~version="1.0"~farlaneUrlCompanyName="")]})"),
        ROW("MConnectAgentGUIReq", new MConnectAgentGUIReq, R"({[request~ok~"F"]~connectAgentGUI=[]})"),
        ROW("MRegisterAgentGUIReq",
            new MRegisterAgentGUIReq("agent7", "d1g3st", "4711", "Floor 2", "", "", "", "KEY", "normal", "",
                                     "", "", false),
            R"({[request~ok~"F"]~registerAgentGUI=[(userName="agent7"~password="d1g3st"~dn="4711"~locationName="Floor 2"~mode=normal~ssoCode=""~ssoLandingPage=""~encryptionKey="KEY")~clientSupportedFunctions=[(operatorFuncs=true~interactionView=true~recordingOnDemand=true~quickText=true~dialerAgentBorrow=true)]]})"),
        ROW("MRegisterAgentGUIReq with attendance and area",
            new MRegisterAgentGUIReq("a", "p", "", "", "casU", "casP", "casD", "K", "", "code", "land", "Area 1", true),
            R"({[request~ok~"F"]~registerAgentGUI=[(userName="a"~password="p"~dn=""~locationName=""~orgArea="Area 1"~ssoCode="code"~ssoLandingPage="land"~encryptionKey="K"~attendanceSystemUserName="casU"~attendanceSystemPassword="casP"~attendanceSystemUserDomain="casD")~clientSupportedFunctions=[(operatorFuncs=true~interactionView=true~recordingOnDemand=true~quickText=true~dialerAgentBorrow=true)]]})"),
        ROW("MUnregisterAndTerminate", new MUnregisterAndTerminate, R"({[event~ok~"F"]~unregister=[]})"),
        ROW("MLogoutStatusRequest", new MLogoutStatusRequest, R"({[event~ok~"F"]~logoutStatusRequest=[]})")),
    RowName);

// Calls, queues and contact data. Identifiers go out bare and free text in quotes, with a closing
// brace inside text escaped: x}y becomes x\}y. Empty optional values drop their field, but the
// surrounding list stays, so a requirement call with nothing set still writes [()]. For
// MPlaceInQueue, a domain target writes no recall fields, and suppressDirectRecall follows only
// when withRecall is true. Without an agent user "12#" is sent as the character codes 49,50,35.
INSTANTIATE_TEST_SUITE_P(
    ContactAndCall, RequestWritten,
    testing::Values(
        ROW("MAcceptIncCall", new MAcceptIncCall(4711), R"({[event~ok~"F"]~acceptIncCall=[(contactId=4711)]})"),
        ROW("MAcceptContact", new MAcceptContact(1), R"({[event~ok~"F"]~acceptContact=[(contactId=1)]})"),
        ROW("MActivateContact", new MActivateContact(2), R"({[event~ok~"F"]~activateContact=[(contactId=2)]})"),
        ROW("MCancelInquiry", new MCancelInquiry(3), R"({[event~ok~"F"]~cancelInquiry=[(contactId=3)]})"),
        ROW("MCancelOutCall", new MCancelOutCall(4), R"({[event~ok~"F"]~cancelOutCall=[(contactId=4)]})"),
        ROW("MDropCall", new MDropCall(4711), R"({[event~ok~"F"]~dropCall=[(contactId=4711)]})"),
        ROW("MDropContact", new MDropContact(-5), R"({[event~ok~"F"]~dropContact=[(contactId=-5)]})"),
        ROW("MMuteCall", new MMuteCall(6), R"({[event~ok~"F"]~muteCall=[(contactId=6)]})"),
        ROW("MUnmuteCall", new MUnmuteCall(7), R"({[event~ok~"F"]~unmuteCall=[(contactId=7)]})"),
        ROW("MNeverArrived", new MNeverArrived(8), R"({[event~ok~"F"]~neverArrived=[(contactId=8)]})"),
        ROW("MParkContact", new MParkContact(9), R"({[event~ok~"F"]~parkContact=[(contactId=9)]})"),
        ROW("MStartRecordCall", new MStartRecordCall(10), R"({[event~ok~"F"]~startRecordCall=[(contactId=10)]})"),
        ROW("MStopRecordCall", new MStopRecordCall(11), R"({[event~ok~"F"]~stopRecordCall=[(contactId=11)]})"),
        ROW("MTerminateWrapup", new MTerminateWrapup(12), R"({[event~ok~"F"]~terminateWrapup=[(contactId=12)]})"),
        ROW("MAlternateCalls", new MAlternateCalls(1, 2), R"({[event~ok~"F"]~alternateCalls=[(contactId1=1~contactId2=2)]})"),
        ROW("MMakeConference", new MMakeConference(3, 4), R"({[event~ok~"F"]~makeConference=[(contactId1=3~contactId2=4)]})"),
        ROW("MRetrieveContact", new MRetrieveContact(5, 6), R"({[event~ok~"F"]~retrieveContact=[(contactId1=5~contactId2=6)]})"),
        ROW("MTransferContact", new MTransferContact(7, 8), R"({[event~ok~"F"]~transferContact=[(contactId1=7~contactId2=8)]})"),
        ROW("MAssocCalls", new MAssocCalls(9, 10), R"({[event~ok~"F"]~assocCalls=[(contactIdMain=9~contactIdSub=10)]})"),
        ROW("MAcceptIncCallUnknown", new MAcceptIncCallUnknown, R"({[event~ok~"F"]~acceptIncCallUnknown=[]})"),
        ROW("MActivateAgent", new MActivateAgent, R"({[event~ok~"F"]~activateAgent=[]})"),
        ROW("MAskForVIPContact", new MAskForVIPContact, R"({[event~ok~"F"]~askForVIPContact=[]})"),
        ROW("MCancelRepeat", new MCancelRepeat, R"({[event~ok~"F"]~cancelRepeat=[]})"),
        ROW("MPauseAgent", new MPauseAgent, R"({[event~ok~"F"]~pauseAgent=[]})"),
        ROW("MGetServiceDomainStatus", new MGetServiceDomainStatus, R"({[event~ok~"F"]~getServiceDomainStatus=[]})"),
        ROW("MAskForContact", new MAskForContact(4711, "sales"), R"({[event~ok~"F"]~askForContact=[(contactId=4711~domainName=sales)]})"),
        ROW("MCreateCall agent", new MCreateCall("agentToAgent", "agent7", "", ""),
            R"({[event~ok~"F"]~createCall=[(contactSourceType=agentToAgent~agentName="agent7")]})"),
        ROW("MCreateCall all", new MCreateCall("extern", "", "+46 8 123", "withRecording"),
            R"({[event~ok~"F"]~createCall=[(contactSourceType=extern~destinationAddress="+46 8 123"~option=withRecording)]})"),
        ROW("MCreateCallByRequirement", new MCreateCallByRequirement("North", "sales", "", "swedish"),
            R"({[event~ok~"F"]~createCallByRequirement=[(subAreaName="North"~domainName=sales~skill=swedish)]})"),
        ROW("MCreateCallByRequirement empty", new MCreateCallByRequirement("", "", "", ""),
            R"({[event~ok~"F"]~createCallByRequirement=[()]})"),
        ROW("MCreateCallToAAP", new MCreateCallToAAP("555", "1,2", 3),
            R"({[event~ok~"F"]~createCallToAAP=[(destinationAddress="555"~delay=3~digits="1,2"~cryptMethod=none)]})"),
        ROW("MCreateCallBreakThrough consultAgent", new MCreateCallBreakThrough("agent7", "consultAgent"),
            R"({[event~ok~"F"]~createCallBreakThrough=[(contactSourceType=consultAgent~agentName="agent7")]})"),
        ROW("MCreateCallBreakThrough attendance",
            new MCreateCallBreakThrough("c1", "marvin", "dir", "acc", "555", "12", "away", "17:00", 3, "attendance"),
            R"({[event~ok~"F"]~createCallBreakThrough=[(contactSourceType=attendance~destinationAddress="555"~type=3~casId="c1"~casType=marvin~ucDirectoryName="dir"~ucDirectoryAccessId="acc"~extension="12"~comment="away"~stopTime="17:00")]})"),
        ROW("MDirectTransferCall", new MDirectTransferCall(1, "555", ""),
            R"({[event~ok~"F"]~directTransferCall=[(contactId=1~destinationAddress="555")]})"),
        ROW("MInitiateInquiry", new MInitiateInquiry(1, "agentToAgent", "agent7", "", "conf"),
            R"({[event~ok~"F"]~initiateInquiry=[(contactId=1~contactSourceType=agentToAgent~agentName="agent7"~option=conf)]})"),
        ROW("MInitiateInquiryByRequirement", new MInitiateInquiryByRequirement(1, "", "sales", "g1", "", ""),
            R"({[event~ok~"F"]~initiateInquiryByRequirement=[(contactId=1~domainName=sales~group=g1)]})"),
        ROW("MPlaceInQueue plain", new MPlaceInQueue(1, "sales", "", true, true),
            R"({[event~ok~"F"]~placeInQueue=[(contactId=1~predefTargetDomain=sales)]})"),
        ROW("MPlaceInQueue agent", new MPlaceInQueue(1, "", "agent7", true, false),
            R"({[event~ok~"F"]~placeInQueue=[(contactId=1~predefTargetAgentName="agent7"~withRecall=true~suppressDirectRecall=false)]})"),
        ROW("MPlaceInQueue agent without recall", new MPlaceInQueue(1, "", "agent7", false, true),
            R"({[event~ok~"F"]~placeInQueue=[(contactId=1~predefTargetAgentName="agent7"~withRecall=false)]})"),
        ROW("MPlaceInQueue user extension", MPlaceInQueue::CreateForUE(1, "123", "r9", "ad", "dir", true, true).release(),
            R"({[event~ok~"F"]~placeInQueue=[(contactId=1~userExtension="123"~recordId="r9"~source=ad~ucDirectoryName="dir"~withRecall=true~suppressDirectRecall=true)]})"),
        ROW("MGetPlaceInQueueStatus", MGetPlaceInQueueStatus::CreateForAgent(4711, "agent7").release(),
            R"({[event~ok~"F"]~getPlaceInQueueStatus=[(contactId=4711~agentName="agent7")]})"),
        ROW("MSendDtmf without agent user", new MSendDtmf("12#"),
            R"({[event~ok~"F"]~sendDtmf=[(digits="49,50,35"~cryptMethod=internal)]})"),
        ROW("MSetDtmfKey", new MSetDtmfKey("c2VjcmV0"), R"({[event~ok~"F"]~setDtmfKey=[(encryptionKey="c2VjcmV0")]})"),
        ROW("MChangeContactData", new MChangeContactData(4711, *Pairs({{"name", "Åsa"}, {"note", "x}y"}})),
            "{[event~ok~\"F\"]~changeContactData=[4711~(name=\"\xc3\x85sa\"~note=\"x\\}y\")]}"),
        ROW("MChangeContactDataKey", new MChangeContactDataKey(4711, "customerNo", "42"),
            R"({[event~ok~"F"]~changeContactDataKey=[(contactId=4711~keyName=customerNo~newValue="42")]})"),
        ROW("MScheduleNewContact", new MScheduleNewContact(*Pairs({{"phone", "555"}})),
            R"({[event~ok~"F"]~addCallback=[(phone="555")]})"),
        ROW("MFeedback", new MFeedback(*Pairs({{"outcome", "sold"}})), R"({[event~ok~"F"]~feedback=[(outcome="sold")]})"),
        ROW("MSubscribeWL", new MSubscribeWL("sales", {"customerNo", "name"}),
            R"({[event~ok~"F"]~subscribeWL=[(domainName=sales)~<customerNo~name>]})"),
        ROW("MUnsubscribeWLs", new MUnsubscribeWLs({"sales", "support"}), R"({[event~ok~"F"]~unsubscribeWLs=[<sales~support>]})"),
        ROW("MConnectDialer", new MConnectDialer("camp1"), R"({[event~ok~"F"]~connectDialer=[(domainName=camp1)]})"),
        ROW("MDialerConnectionVerified", new MDialerConnectionVerified(false),
            R"({[event~ok~"F"]~dialerConnectionVerified=[(connected=false)]})"),
        ROW("MSetWorkLevel", [] {
                // A local list that ends with this lambda, while the message is written later, so
                // the request can't rely on a reference to it.
                TKeyValueList services;
                services.SetAsIdentifier(QStringLiteral("callIncPush"), QStringLiteral("on"));
                services.SetAsIdentifier(QStringLiteral("emailIncPull"), QStringLiteral("off"));
                // The custom level is expected behind the service pairs in the same list, and the
                // queue names follow as a list of their own.
                return new MSetWorkLevel(services, {"q1", "q2"}, "Lunch");
            }(),
            R"({[event~ok~"F"]~setWorkLevel=[(callIncPush=on~emailIncPull=off~customWorkLevel="Lunch")~<q1~q2>]})"),
        ROW("MSetServiceDomainStatus", [] {
                // Covers order and repeats: b is added before a, yet [a~b] is expected, and adding
                // b a second time doesn't double it.
                auto* m = new MSetServiceDomainStatus;
                m->SetDomains(QStringLiteral("s1"), QStringLiteral("b"), true);
                m->SetDomains(QStringLiteral("s1"), QStringLiteral("a"), true);
                // Switching off a domain that was never on still records the service, so s2 is
                // written with an empty list.
                m->SetDomains(QStringLiteral("s2"), QStringLiteral("x"), false);
                m->SetDomains(QStringLiteral("s1"), QStringLiteral("b"), true);
                return m;
            }(),
            R"({[event~ok~"F"]~setServiceDomainStatus=[s1=[a~b]~s2=[]]})"),
        ROW("MSetServiceDomainStatus removal", [] {
                // Taking away the last domain must leave s1=[] in the message. The service doesn't
                // disappear with its domains.
                auto* m = new MSetServiceDomainStatus;
                m->SetDomains(QStringLiteral("s1"), QStringLiteral("a"), true);
                m->SetDomains(QStringLiteral("s1"), QStringLiteral("a"), false);
                return m;
            }(),
            R"({[event~ok~"F"]~setServiceDomainStatus=[s1=[]]})")),
    RowName);

// Presence, directory, messaging and data transfer, where many rows show which of two competing
// values wins. A duration of 30 replaces the stop time "13:00", while a duration of 0 lets the
// stop time through. A presence string id such as "away" replaces the numeric type 3. MDeliverData
// sends "4711" as contactId but "mail-7" as a quoted id. MGetMail writes continue=true when its
// flag is false and omits the field when it is true.
INSTANTIATE_TEST_SUITE_P(
    PresenceDirectoryMessagingData, RequestWritten,
    testing::Values(
        ROW("MSetAttendantMessage stop time", new MSetAttendantMessage(2, "lunch", "13:00", 0, ""),
            R"({[event~ok~"F"]~setAttendantMsg=[(type=2~comment="lunch"~stopTime="13:00")]})"),
        ROW("MSetAttendantMessage duration", new MSetAttendantMessage(2, "", "13:00", 30, "minutes"),
            R"({[event~ok~"F"]~setAttendantMsg=[(type=2~comment=""~duration=30~durationUnit=minutes)]})"),
        ROW("MSetAttendantMessage clear", MSetAttendantMessage::CreateClear().release(), R"({[event~ok~"F"]~setAttendantMsg=[]})"),
        ROW("MSetAttendantMessageCas string id", new MSetAttendantMessageCas("c1", "marvin", "dir", "acc", "12", 3, "out", "", "away"),
            R"({[event~ok~"F"]~setAttendantMsgCas=[(casId="c1"~casType="marvin"~extension="12"~ucDirectoryName="dir"~ucDirectoryAccessId="acc"~casPresenceStrId="away"~comment="out"~stopTime="")]})"),
        ROW("MSetAttendantMessageCas type", new MSetAttendantMessageCas("c1", "marvin", "", "", "12", 3, "out", "17", ""),
            R"({[event~ok~"F"]~setAttendantMsgCas=[(casId="c1"~casType="marvin"~extension="12"~type=3~comment="out"~stopTime="17")]})"),
        ROW("MSetAttendantMessageCas clear", MSetAttendantMessageCas::CreateClear("c1", "marvin", "", "", "12").release(),
            R"({[event~ok~"F"]~setAttendantMsgCas=[(casId="c1"~casType="marvin"~extension="12")]})"),
        ROW("MSetAttendantMessageCasMulti", new MSetAttendantMessageCasMulti("marvin", "", "", 1, "c", "s", "", {"c1", "c2"}),
            R"({[event~ok~"F"]~setAttendantMsgCasMulti=[(casType="marvin"~type=1~comment="c"~stopTime="s")~<"c1"~"c2">]})"),
        ROW("MSetAttendantMessageCasMulti clear", MSetAttendantMessageCasMulti::CreateClear("marvin", "dir", "acc", {"c1"}).release(),
            R"({[event~ok~"F"]~setAttendantMsgCasMulti=[(casType="marvin"~ucDirectoryName="dir"~ucDirectoryAccessId="acc")~<"c1">]})"),
        ROW("MSetPresenceMessage", new MSetPresenceMessage("agent7", 1, "meeting", "15:00"),
            R"({[event~ok~"F"]~setPresenceMsg=[(agentName="agent7"~type=1~comment="meeting"~stopTime="15:00")]})"),
        ROW("MSetPresenceMessageMulti", new MSetPresenceMessageMulti(1, "c", "s", {"a1", "a2"}),
            R"({[event~ok~"F"]~setPresenceMsgMulti=[(type=1~comment="c"~stopTime="s")~<"a1"~"a2">]})"),
        ROW("MClearPresenceMessage", new MClearPresenceMessage("agent7"), R"({[event~ok~"F"]~clearPresenceMsg=[(agentName="agent7")]})"),
        ROW("MClearPresenceMessageMulti", new MClearPresenceMessageMulti({"a1", "a2"}),
            R"({[event~ok~"F"]~clearPresenceMsgMulti=[<"a1"~"a2">]})"),
        ROW("MAddFutureActivity string id", new MAddFutureActivity("u1", "marvin", "away", 5, "c", "t0", "t1", "dir"),
            R"({[event~ok~"F"]~addFutureActivity=[(casUserId="u1"~casType="marvin"~ucDirectoryName="dir"~casPresenceStrId="away"~presenceComment="c"~startTime="t0"~stopTime="t1")]})"),
        ROW("MAddFutureActivity id", new MAddFutureActivity("u1", "marvin", "", 5, "c", "t0", "t1", ""),
            R"({[event~ok~"F"]~addFutureActivity=[(casUserId="u1"~casType="marvin"~presenceId=5~presenceComment="c"~startTime="t0"~stopTime="t1")]})"),
        ROW("MChangeFutureActivity", new MChangeFutureActivity("u1", "marvin", "a9", "c", "t0", "t1", ""),
            R"({[event~ok~"F"]~changeFutureActivity=[(casUserId="u1"~casType="marvin"~activityId="a9"~presenceComment="c"~startTime="t0"~stopTime="t1")]})"),
        ROW("MDeleteFutureActivity", new MDeleteFutureActivity("u1", "marvin", "a9", "dir"),
            R"({[event~ok~"F"]~deleteFutureActivity=[(casUserId="u1"~casType="marvin"~ucDirectoryName="dir"~activityId="a9")]})"),
        ROW("MGetFutureActivities", new MGetFutureActivities("r1", "marvin", ""),
            R"({[event~ok~"F"]~getFutureActivities=[(recordId="r1"~source=marvin)]})"),
        ROW("MCallForward on", new MCallForward("u1", "marvin", "dir", "acc", "", 2, "555"),
            R"({[event~ok~"F"]~callForward=[(casType=marvin~casUserId="u1"~callForwardingType=2~callForwardingActivate=1~ucDirectoryName="dir"~ucDirectoryAccessId="acc"~destination="555")]})"),
        ROW("MCallForward clear", MCallForward::CreateClear("u1", "marvin", "", "", "12", 2).release(),
            R"({[event~ok~"F"]~callForward=[(casType=marvin~casExtension="12"~callForwardingType=2~callForwardingActivate=0)]})"),
        ROW("MGetUserPresence ad drops the directory", new MGetUserPresence("ad", "dir", "acc", {"u1", "u2"}),
            R"({[event~ok~"F"]~getUserPresence=[[(source=ad)~<"u1"~"u2">]]})"),
        ROW("MGetUserPresence telepo", new MGetUserPresence("telepo", "dir", "acc", {"u1"}),
            R"({[event~ok~"F"]~getUserPresence=[[(source=telepo~ucDirectoryName="dir"~ucDirectoryAccessId="acc")~<"u1">]]})"),
        ROW("MGetUcPresenceTypes telepo", new MGetUcPresenceTypes("telepo", "dir"),
            R"({[event~ok~"F"]~getUcPresenceTypes=[(source=telepo)]})"),
        ROW("MGetUcPresenceTypes marvin", new MGetUcPresenceTypes("marvin", "dir"),
            R"({[event~ok~"F"]~getUcPresenceTypes=[(source=marvin~ucDirectoryName="dir")]})"),
        ROW("MGetOperatorMessages", new MGetOperatorMessages("u1", "marvin", "dir", "acc"),
            R"({[event~ok~"F"]~getOperatorMessages=[(userId="u1"~sourceType=marvin~ucDirectoryName="dir"~ucDirectoryAccessId="acc")]})"),
        ROW("MGetOperatorMessages user extension", MGetOperatorMessages::CreateForUE("u1", "pbx", "userExtension", "dir").release(),
            R"({[event~ok~"F"]~getOperatorMessages=[(userId="u1"~sourceType=userExtension~userSource="pbx"~ucDirectoryName="dir")]})"),
        ROW("MForceUnregisterUser", new MForceUnregisterUser("agent7"), R"({[event~ok~"F"]~forceUnregisterUser=[(agentName="agent7")]})"),
        ROW("MGetExtendedUserInfo", new MGetExtendedUserInfo({"u1"}), R"({[event~ok~"F"]~getExtendedUserInfo=[<"u1">]})"),
        ROW("MGetLineStatus", [] {
                // Each number becomes a key-value list of its own, placed by index, and the
                // expected text shows them in index order.
                TMetaList dns;
                auto a = std::make_unique<TKeyValueList>();
                a->SetAsLiteral(QStringLiteral("dn"), QStringLiteral("100"));
                auto b = std::make_unique<TKeyValueList>();
                b->SetAsLiteral(QStringLiteral("dn"), QStringLiteral("200"));
                // The move hands each list to dns, leaving a and b null, so they mustn't be used
                // after this.
                dns.SetAsKeyValueList(0, std::move(a));
                dns.SetAsKeyValueList(1, std::move(b));
                return new MGetLineStatus(dns);
            }(),
            R"({[event~ok~"F"]~getLineStatus=[(dn="100")~(dn="200")]})"),
        ROW("MGetQueueInfo", new MGetQueueInfo({"sales", "support"}, {"waiting", "agents"}),
            R"({[event~ok~"F"]~getQueueInfo=[<sales~support>~<waiting~agents>]})"),
        ROW("MGetInquiryAgentInfo", new MGetInquiryAgentInfo("North", "", "swedish"),
            R"({[event~ok~"F"]~getInquiryAgentInfo=[(subAreaName="North"~skill=swedish)]})"),
        ROW("MSearchUserInfo", [] {
                // One search condition: a field name and a pattern. Conditions are the
                // constructor's first argument but come last in the message, after the ids and the
                // result columns.
                auto columns = std::make_unique<TMetaList>();
                auto c = std::make_unique<TKeyValueList>();
                c->SetAsLiteral(QStringLiteral("field"), QStringLiteral("lastName"));
                c->SetAsLiteral(QStringLiteral("value"), QStringLiteral("Ek*"));
                columns->SetAsKeyValueList(0, std::move(c));
                // The request takes over the condition list. The many empty strings are optional
                // filters, and the expected text has no field for them.
                return new MSearchUserInfo(std::move(columns), "", "", "sales", {1, 2}, {"firstName", "phone"}, "and",
                                           true, false, "", "", 9, "", false, "all", "email", "", "", "");
            }(),
            R"({[event~ok~"F"]~searchUserInfo=[(searchId=9~logicalOperator="and"~domainName=sales~includeUnregistered=true~onlyReady=false~inquirableSubset=false~pqSubset=all~noDuplicateField="email")~<1~2>~<"firstName"~"phone">~(field="lastName"~value="Ek*")]})"),
        ROW("MSearchUserInfoMultiText", new MSearchUserInfoMultiText(3, "", "", "", "", "", false, true, false, "", "ad",
                                                                     "dir", "ek", {7}, true),
            R"({[event~ok~"F"]~searchUserInfoMultiText=[(searchId=3~includeUnregistered=false~onlyReady=true~inquirableSubset=false~source=ad~ucDirectoryName="dir"~searchText="ek"~phoneticSearch=true)~<7>]})"),
        ROW("MMessage", new MMessage("agent", "agent7", "hi \"there\"", "", "", true),
            R"({[event~ok~"F"]~message=[(destinationType=agent~destinationAddress="agent7"~text="hi \"there\""~confirmWhenRead=true)]})"),
        ROW("MMessageRead", new MMessageRead("agent7"), R"({[event~ok~"F"]~messageRead=[(destinationAgentName="agent7")]})"),
        ROW("MSendChatEntry", new MSendChatEntry(4711, "Hello {all} with a quote \"ok\""),
            R"({[event~ok~"F"]~sendChatEntry=[(contactId=4711~text="Hello \{all\} with a quote \"ok\"")]})"),
        ROW("MSendChatPenStatus", new MSendChatPenStatus(4711, true),
            R"({[event~ok~"F"]~sendChatPenStatus=[(contactId=4711~status=on)]})"),
        ROW("MSendChatPenStatus off", new MSendChatPenStatus(4711, false),
            R"({[event~ok~"F"]~sendChatPenStatus=[(contactId=4711~status=off)]})"),
        ROW("MSendSms", new MSendSms("+46701234567", "Hej p\u00e5 dig = 100%", ""),
            R"({[event~ok~"F"]~sendSms=[(destAddress="+46701234567"~smsText="Hej p=C3=A5 dig =3D 100%")]})"),
        ROW("MSendSms with origin", new MSendSms("1", "a", "2"),
            R"({[event~ok~"F"]~sendSms=[(destAddress="1"~smsText="a"~origAddress="2")]})"),
        ROW("MSendMail", new MSendMail({"a@x.se;b@x.se", "c@x.se;;d@x.se", "e@x.se;"}, "me@x.se", 4711, ""),
            R"({[event~ok~"F"]~sendMail=[<"a@x.se"~"b@x.se"~"c@x.se"~"e@x.se">~(from="me@x.se"~contactId=4711)]})"),
        ROW("MSendMail new", new MSendMail({"a@x.se"}, "me@x.se", 0, "m1"),
            R"({[event~ok~"F"]~sendMail=[<"a@x.se">~(from="me@x.se"~id="m1")]})"),
        ROW("MGetMail continue", new MGetMail(4711, false), R"({[event~ok~"F"]~getMail=[(contactId=4711~continue=true)]})"),
        ROW("MGetMail restart", new MGetMail(4711, true), R"({[event~ok~"F"]~getMail=[(contactId=4711)]})"),
        ROW("MSendCopy", new MSendCopy("boss@x.se", 4711), R"({[event~ok~"F"]~sendCopy=[(to="boss@x.se"~contactId=4711)]})"),
        ROW("MDeleteEmails", new MDeleteEmails({"4711", "4712"}), R"({[event~ok~"F"]~deleteEmails=[<4711~4712>]})"),
        ROW("MDeliverData contact", new MDeliverData("4711", 20000, 8192, "emailSend", "chunk"),
            R"({[event~ok~"F"]~deliverData=[(contactId=4711~size=20000~soFar=8192~dataName=emailSend~text="chunk")]})"),
        ROW("MDeliverData id", new MDeliverData("mail-7", 5, 5, "emailSend", "x"),
            R"({[event~ok~"F"]~deliverData=[(id="mail-7"~size=5~soFar=5~dataName=emailSend~text="x")]})"),
        ROW("MGetData contact", new MGetData(4711, "emailRecv", dmContinue),
            R"({[event~ok~"F"]~getData=[(contactId=4711~dataName=emailRecv~mode=continue)]})"),
        ROW("MGetData id", new MGetData(QStringLiteral("m1"), "emailRecv", dmClear),
            R"({[event~ok~"F"]~getData=[(id="m1"~dataName=emailRecv~mode=clear)]})"),
        ROW("MGetData cancel", new MGetData(0, "emailRecv", dmCancel),
            R"({[event~ok~"F"]~getData=[(id=""~dataName=emailRecv~mode=cancel)]})"),
        ROW("MSpellCheck", new MSpellCheck("sv", {"hej", "d\u00e5"}),
            "{[event~ok~\"F\"]~spellCheck=[(language=\"sv\")~<\"hej\"~\"d\xc3\xa5\">]}"),
        ROW("MAddPersonalWord", new MAddPersonalWord("sv", "Ixo"), R"({[event~ok~"F"]~addPersonalWord=[(language="sv"~wordToAdd="Ixo")]})"),
        ROW("MCallStoredProc out only", [] {
                // With output parameters only, the place of the input parameters stays in the
                // message as an empty element. That is the double ~~ in the expected text, and it
                // keeps outParams in third position.
                auto* m = new MCallStoredProc(QStringLiteral("OpMsgGet"));
                // The request id is a plain field set after construction. The rows that leave it
                // alone expect requestId="".
                m->FRequestId = QStringLiteral("17");
                m->AddOutParam(QStringLiteral("@text"), QStringLiteral("varchar"));
                return m;
            }(),
            R"({[event~ok~"F"]~callStoredProc=[(name="OpMsgGet"~requestId="17")~~outParams=[(name="@text"~type="varchar")]]})"),
        ROW("MCallStoredProc in and out", [] {
                auto* m = new MCallStoredProc(QStringLiteral("OpMsgAdd"));
                // The type of the argument decides the form: the text goes out quoted as "agent7",
                // the number bare as 42. Parameters keep the order in which they were added.
                m->AddInParam(QStringLiteral("agent7"));
                m->AddInParam(42);
                m->AddOutParam(QStringLiteral("@id"), QStringLiteral("int"));
                return m;
            }(),
            R"({[event~ok~"F"]~callStoredProc=[(name="OpMsgAdd"~requestId="")~inParams=["agent7"~42]~outParams=[(name="@id"~type="int")]]})"),
        ROW("MCallStoredProc nothing", new MCallStoredProc(QStringLiteral("P")),
            R"({[event~ok~"F"]~callStoredProc=[(name="P"~requestId="")]})"),
        ROW("MBriskoSettingsChanged", new MBriskoSettingsChanged("telephony"),
            R"({[event~ok~"F"]~briskoSettingsChanged=[<telephony>]})"),
        ROW("MSetPreferredTerminal", new MSetPreferredTerminal("softphone"),
            R"({[event~ok~"F"]~setPreferredTerminal=[(type=softphone)]})"),
        ROW("MStopCobrowsing", new MStopCobrowsing("k1"), R"({[event~ok~"F"]~stopCobrowsing=[(sessionKey="k1")]})")),
    RowName);

// Covers what the tables can't, since they run without an agent user: the mask and the setting
// that this user supplies. Both take effect in the constructors, so each value is set before the
// request is built, and the result is read from the request's fields without converting it.
TEST(EngineMessages, AgentUserMasksDtmfAndForcesSuppressedRecall)
{
    AgentUserScope scope;
    // 0x5A is 90 in decimal, the number used in the sums below.
    scope.user.XorValue = 0x5A;
    MSendDtmf dtmf(QStringLiteral("1*9"));
    // '1' 49 ^ 90 = 107, '*' 42 ^ 90 = 112, '9' 57 ^ 90 = 99.
    EXPECT_EQ(dtmf.FXoredDigits, QStringLiteral("107,112,99"));

    // The caller passes false for suppression in both requests. With the setting at "1" the field
    // becomes true all the same, and with "0" the caller's false stands.
    scope.user.RecallDirectOnFirstBusy = QStringLiteral("1");
    MPlaceInQueue forced(1, QString(), QStringLiteral("agent7"), true, false);
    EXPECT_TRUE(forced.FSuppressDirectRecall);
    scope.user.RecallDirectOnFirstBusy = QStringLiteral("0");
    MPlaceInQueue kept(1, QString(), QStringLiteral("agent7"), true, false);
    EXPECT_FALSE(kept.FSuppressDirectRecall);

    // A request for a user extension has neither an agent nor a domain as its target, so both
    // names must stay empty.
    auto ue = MPlaceInQueue::CreateForUE(1, QStringLiteral("123"), QString(), QStringLiteral("ad"), QString(), false, false);
    EXPECT_TRUE(ue->FPredefTargetAgentName.isEmpty());
    EXPECT_TRUE(ue->FPredefTargetDomain.isEmpty());
}

TEST(EngineMessages, SessionRequestDetails)
{
    // Held by a unique_ptr because FreeUnsent takes ownership at the end. The conversion only
    // borrows the raw pointer, so the request is still valid after it.
    auto reg = std::make_unique<MRegisterAgentGUIReq>(QStringLiteral("a"), QString(), QString(), QString(),
                                                      QString(), QString(), QString(), QString(),
                                                      QStringLiteral("normal"), QString(), QString(), QString(), false);
    // The time limit belongs to the request's own reply box and is in place from construction,
    // before anything is converted or sent.
    EXPECT_EQ(reg->ReplyBox().TimeOut(), 60000);
    auto api = TGUIProtocol::OwnerToAPIMsg(reg.get());
    // Guards the access below: a null result ends the test here instead of crashing it.
    ASSERT_TRUE(api);
    // Without attendance login and organisation area, with a mode: eight fields.
    EXPECT_EQ(api->Data()->GetAsKeyValueList(0)->Count(), 8);
    // The request is synchronous and never reaches a sender, so it is given back the same way as
    // in Written.
    TSyncMsg::FreeUnsent(std::move(reg));

    // A chunk carries message content, so the request itself must say that it isn't to be logged.
    // The id arrives as text, and an all-digit one is also kept as the number 4711.
    MDeliverData chunk(QStringLiteral("4711"), 1, 1, QStringLiteral("emailSend"), QStringLiteral("secret"));
    EXPECT_TRUE(chunk.NoLog());
    EXPECT_EQ(chunk.FContactId, 4711);
}

// Two ways of dealing with lists during conversion. MGetQueueInfo gives its lists away, which
// saves a copy but leaves nothing for a second conversion. MSubscribeWL keeps its own list and can
// be inspected afterwards.
TEST(EngineMessages, ListsHandedOverLeaveTheRequest)
{
    MGetQueueInfo info({QStringLiteral("sales")}, {QStringLiteral("waiting")});
    // The converted message is a temporary that dies with this statement, taking the moved lists
    // with it. Null fields afterwards therefore mean that ownership really passed on, with no
    // dangling pointers left behind.
    ASSERT_TRUE(TGUIProtocol::OwnerToAPIMsg(&info));
    EXPECT_EQ(info.FDomainNameList, nullptr);
    EXPECT_EQ(info.FParameterList, nullptr);

    MSubscribeWL copied(QStringLiteral("sales"), {QStringLiteral("k")});
    ASSERT_TRUE(TGUIProtocol::OwnerToAPIMsg(&copied));
    // An ASSERT and not an EXPECT, because the next line dereferences the pointer.
    ASSERT_NE(copied.FContactDataList, nullptr);
    EXPECT_EQ(copied.FContactDataList->Count(), 1);
}

// Quoted-printable allows lines of at most 76 characters, and white space at the end of a line has
// to be encoded because transports may strip it. The test checks both, and that the text can be
// restored.
TEST(EngineMessages, SmsTextIsQuotedPrintableOfUtf8)
{
    // Only the last space becomes =20. The one between the words is followed by text and stays as
    // it is.
    EXPECT_EQ(EncodeSmsText(QStringLiteral("trailing space ")), QStringLiteral("trailing space=20"));
    // A real line break passes through as CR LF and isn't turned into =0D=0A.
    EXPECT_EQ(EncodeSmsText(QStringLiteral("one\r\ntwo")), QStringLiteral("one\r\ntwo"));
    // At 100 characters the text can't fit on one line, so at least one soft break has to appear.
    const QString longText(100, QLatin1Char('x'));
    const QString encoded = EncodeSmsText(longText);
    // Soft breaks keep lines at 76 characters at most.
    for (const QString& line : encoded.split(QStringLiteral("\r\n")))
        EXPECT_LE(line.size(), 76);
    // An x needs no encoding, so taking out the soft breaks must give exactly the input. The copy
    // is needed because remove() changes the string in place and encoded is const.
    EXPECT_EQ(QString(encoded).remove(QStringLiteral("=\r\n")), longText);

    // White space at the end of a full line is encoded and still kept within 76 characters.
    for (const QString& end : {QStringLiteral("\t "), QStringLiteral("  "), QStringLiteral("x\t")}) {
        // The 74 letters and two more characters fill a line to exactly 76. The last white space
        // then grows from one character to three, which would make 78, so the encoder has to break
        // earlier. The line feed makes that white space the end of a line.
        const QString text = QString(74, QLatin1Char('y')) + end + QStringLiteral("\nnext");
        const QString wire = EncodeSmsText(text);
        // The length counted here includes the "=" of a soft break, since the split removes only
        // the CR LF.
        for (const QString& line : wire.split(QStringLiteral("\r\n")))
            EXPECT_LE(line.size(), 76) << wire.toStdString();
        QString back = wire;
        // Soft breaks must go first: once CR LF had become a line feed, "=\r\n" could no longer be
        // found. Only =20 and =09 need decoding, because the inputs hold nothing else that is
        // escaped.
        back.remove(QStringLiteral("=\r\n")).replace(QStringLiteral("=20"), QStringLiteral(" "))
            .replace(QStringLiteral("=09"), QStringLiteral("\t")).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        EXPECT_EQ(back, text);
    }
}

// Outside text (an automation client's domain or key name) can never end or restructure a
// message: a bare text that is no identifier is refused where the request is built or written.
TEST(EngineMessages, OutsideTextCannotRestructureTheMessage)
{
    // Closes the list and the message and then opens a second one. Written bare after domainName=,
    // it would end the request at "sales" and be followed by a dropCall for contact 1.
    const QString hostile = QStringLiteral("sales)]}{[event~ok]~dropCall=[(contactId=1");
    // Requests that take lists of bare names check them in the constructor, so the exception comes
    // before there is any message to send.
    EXPECT_THROW(MUnsubscribeWLs({hostile}), EVevodavevAPITypeError);
    EXPECT_THROW(MSubscribeWL(QStringLiteral("sales"), {hostile}), EVevodavevAPITypeError);
    EXPECT_THROW(MGetQueueInfo({hostile}, {}), EVevodavevAPITypeError);
    // Even a lone separator is refused, since 1~2 would be read as two ids.
    EXPECT_THROW(MDeleteEmails({QStringLiteral("1~2")}), EVevodavevAPITypeError);

    // Single bare fields are checked later: the constructor stores the text and the conversion
    // throws. The object is built outside the EXPECT_THROW so that the test shows which of the two
    // steps refuses.
    MAskForContact ask(1, hostile);
    EXPECT_THROW(TGUIProtocol::OwnerToAPIMsg(&ask), EVevodavevAPITypeError);
    MChangeContactDataKey key(1, hostile, QStringLiteral("v"));
    EXPECT_THROW(TGUIProtocol::OwnerToAPIMsg(&key), EVevodavevAPITypeError);
    // Here the outside text is the service name, which would stand to the left of an equals sign.
    // SetDomains accepts it, and the check again comes with the conversion.
    MSetServiceDomainStatus status;
    status.SetDomains(hostile, QStringLiteral("a"), true);
    EXPECT_THROW(TGUIProtocol::OwnerToAPIMsg(&status), EVevodavevAPITypeError);

    // Literal fields carry any text and stay one field.
    MSendChatEntry chat(1, hostile);
    // The same text in a quoted field is allowed, so this conversion has to succeed.
    auto api = TGUIProtocol::OwnerToAPIMsg(&chat);
    ASSERT_TRUE(api);
    // Writing and parsing again shows what a receiver with the same grammar would see, with
    // escaping applied and undone.
    auto back = TParser().ParseMessage(TParser().MakeSendMessage(*api));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->Data()->GetAsKeyValueList(0)->GetAsLiteral(QStringLiteral("text")), hostile);
    // A count of one shows that the brackets and separators inside the text didn't create a second
    // element.
    EXPECT_EQ(back->Data()->Count(), 1);
}

} // namespace EngineMessagesTestFile
