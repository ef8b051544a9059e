// Server-to-agent messages: wire text → parser → the GUI port's registry → the message object,
// read after the parsed message is gone; or the exact refusal.
#include "agent/link/AgentMessagesU.h"

#include "agent/model/DomainU.h"
#include "agent/link/GuiProtocolU.h"
#include "agent/link/protocol/ParserU.h"

#include "sim/ccserver/MessageCatalogue.h"

#include "QxCommon/CodePagesU.h"

#include "testsupport/TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <thread>
#include <set>
#include <ostream>

using ccsim::TCatalogueMessage;

namespace ccsim {
// googletest finds PrintTo by the namespace of its argument, so it has to stand in ccsim beside
// TCatalogueMessage. Without it a failing row would be shown as the raw bytes of the struct
// instead of its name.
void PrintTo(const TCatalogueMessage& M, std::ostream* Os) { *Os << M.Name; }
} // namespace ccsim

// This file's own names, apart from those of the test files compiled with it.
namespace AgentMessagesTestFile {

namespace {

class NullPort : public IQxMsgHandler {
public:
    void Post(std::unique_ptr<TQxMessage>) override {}
};

// Takes wire text through the same steps as a received message: register the classes, parse, let
// TGUIProtocol pick and build the class. The result may be null when no class is registered for
// the identifier; a refusal comes out as an Exception. The calls in these tests leave Port null,
// so the built objects have no reply-to.
std::unique_ptr<TQxMessage> Build(const QString& Text, IQxMsgHandler* Port = nullptr)
{
    // Done on each call, so a test can run alone or in any order without relying on another one to
    // have registered the classes.
    RegisterAgentMessages();
    auto parsed = TParser().ParseMessage(Text);
    // A text that does not parse is a mistake in the test data, not a refusal. It is thrown as
    // std::runtime_error, which a handler for Exception does not catch, so it cannot pass for an
    // expected refusal in the Catalogue test.
    if (!parsed)
        throw std::runtime_error("fixture does not parse: " + Text.toStdString());
    auto obj = TGUIProtocol::APIToOwnerMsg(*parsed, Port);
    // Everything read afterwards comes from the object's own copies.
    parsed.reset();
    return obj;
}

// Joins the display texts in list order, so the result also pins the sorting: the two chat entries
// must come out as "12:00:01 Ann Hi there,12:00:05 Bob Hello".
QString Names(const TQxObjectList& L)
{
    QStringList out;
    for (int i = 0; i < L.Count(); ++i)
        out << L.Objects(i)->DisplayText();
    return out.join(QLatin1Char(','));
}

QString B(bool V) { return V ? QStringLiteral("1") : QStringLiteral("0"); }

// The fields each class keeps, as one line.
QString Describe(TQxMessage& M)
{
    // The parts are joined by ';' in the order they are added here, and Expected compares the
    // whole line. Adding, dropping or moving a part means changing the expected text of that class
    // too.
    QStringList f;
    // Stands outside the chain below because it applies to a base class. Messages not built on
    // TMsgToQxAgent get no unlock part, which is why the expected lines of deleteEmailsStatus,
    // spResult and spellCheckResult start with their own fields.
    if (auto* m = dynamic_cast<TMsgToQxAgent*>(&M))
        f << QStringLiteral("unlock=") + B(m->Unlocking());
    // The first matching cast wins, and a cast also matches derived classes, so a class must be
    // tested before any base of it that has its own branch. A class without a branch yields at
    // most its unlock part. The state's sections are dereferenced unchecked here, so a sample
    // described by this branch must carry all of them and at least one contact.
    if (auto* m = dynamic_cast<MState*>(&M)) {
        f << m->StateName();
        // Probes five function indexes in the order 3, 61, 0, 1, 64. The sample's "fun=11100"
        // therefore means that 3, 61 and 0 are active while 1 and 64 are not.
        f << QStringLiteral("fun=") + B(m->FunctionList()->IsActive(3)) + B(m->FunctionList()->IsActive(61))
                 + B(m->FunctionList()->IsActive(0)) + B(m->FunctionList()->IsActive(1)) + B(m->FunctionList()->IsActive(64));
        // The sample gives "data=1,30,-2147483647,dial1,Sale|No sale": the wrap-up time reads as
        // VevodavevBadInteger, and the feedback types are joined by '|' so that their number and
        // order show. The last two texts go into one arg call, so a '%' inside the first is not
        // taken for a placeholder.
        const TFunctionData& d = *m->FunctionData();
        f << QStringLiteral("data=%1,%2,%3,%4,%5").arg(B(d.StartAutoAnswer)).arg(d.ExtensionTime).arg(d.WrapupTime)
                 .arg(d.DialerDomain, d.FeedbackTypes->join(QLatin1Char('|')));
        f << QStringLiteral("status=%1,%2,%3").arg(m->AgentStatus()->AgentStatus, B(m->AgentStatus()->StartStatusTimer))
                 .arg(m->AgentStatus()->PresenceType);
        // An empty text still keeps its comma: "wl=0,on,off," ends in one because EmailIncPush is
        // empty in the sample.
        f << QStringLiteral("wl=%1,%2,%3,%4").arg(m->WorkLevelData()->WorkLevel).arg(m->WorkLevelData()->CallIncPush,
                 m->WorkLevelData()->CallIncInq, m->WorkLevelData()->EmailIncPush);
        f << QStringLiteral("contacts=%1:%2").arg(m->ContactList()->Count()).arg(m->ContactList()->Contact(0)->ContactId());
        f << QStringLiteral("vistrel=%1,%2").arg(m->VistrelData()->ContactId).arg(m->VistrelData()->PopEvent);
    } else if (auto* m = dynamic_cast<MAnnounceContact*>(&M)) {
        f << m->Domain() << QString::number(m->Contact()->ContactId())
          << m->Contact()->UdataList().GetAsString(QStringLiteral("customerName"));
    } else if (auto* m = dynamic_cast<MAnnounceVIPContact*>(&M)) {
        // One class serves two identifiers. Announce is what tells them apart: 1 for
        // announceVIPContact, 0 for removeVIPContact.
        f << B(m->Announce()) << m->DomainName() << m->DomainDistribution() << QString::number(m->Count())
          << m->AnnounceType();
    } else if (auto* m = dynamic_cast<MCampInfo*>(&M)) {
        f << QString::number(m->CallsInProgress()) << QString::number(m->ReadyAgents());
    } else if (auto* m = dynamic_cast<MContactDataKeyChanged*>(&M)) {
        f << QString::number(m->ContactId()) << m->KeyName() << m->NewValue();
    } else if (auto* m = dynamic_cast<MContactDeliveryFailed*>(&M)) {
        f << QString::number(m->ContactId());
    } else if (auto* m = dynamic_cast<MDeliverDataSrv*>(&M)) {
        f << QString::number(m->ContactId()) << m->Id() << QString::number(m->Size()) << m->Text() << m->DataName();
    } else if (auto* m = dynamic_cast<MDeliverMail*>(&M)) {
        // The last part is NoLog. It is 1 for mail; for chat, in the next branch, it depends on
        // the published view.
        f << QString::number(m->ContactID()) << m->Text() << QString::number(m->Progress()) << B(m->IsLast())
          << B(m->NoLog());
    } else if (auto* m = dynamic_cast<MDeliverChatEntry*>(&M)) {
        f << QString::number(m->ContactID()) << Names(m->EntryList()) << B(m->NoLog());
    } else if (auto* m = dynamic_cast<MDeliverChatPenStatus*>(&M)) {
        f << QString::number(m->ContactID()) << B(m->IsTyping());
    } else if (auto* m = dynamic_cast<MGetDataSrv*>(&M)) {
        f << m->Id() << m->DataName() << QString::number(m->Mode());
    } else if (auto* m = dynamic_cast<MEvent*>(&M)) {
        f << m->Funct();
    } else if (auto* m = dynamic_cast<MLogoutStatus*>(&M)) {
        f << m->Result();
    } else if (auto* m = dynamic_cast<MUserMessage*>(&M)) {
        f << m->DisplayName() << m->Text() << m->ReplyAddress() << m->ConfirmWhenRead();
    } else if (auto* m = dynamic_cast<MUserMessageRead*>(&M)) {
        f << m->ReadByAgentName() << m->DisplayName();
    } else if (auto* m = dynamic_cast<MForcedDomainStatus*>(&M)) {
        f << m->DisplayName() << m->DomainGuiName() << m->Text() << B(m->ShowMessage());
    } else if (auto* m = dynamic_cast<MDialerAgentBorrowed*>(&M)) {
        f << m->ServiceName();
    } else if (auto* m = dynamic_cast<MDialerAgentReturned*>(&M)) {
        f << m->DomainName() << m->DomainGuiName();
    } else if (auto* m = dynamic_cast<MOpFailed*>(&M)) {
        // Any severity other than minor prints as major. A message without parameters has a null
        // list, printed as "none", so it can be told from an empty list.
        f << QString::number(m->ErrorId()) << m->Funct() << m->Reason()
          << (m->Severity() == TSeverity::minor ? QStringLiteral("minor") : QStringLiteral("major"))
          << (m->ParameterList() ? m->ParameterList()->APIText() : QStringLiteral("none"));
    } else if (auto* m = dynamic_cast<MRemoveContactFromDomain*>(&M)) {
        f << QString::number(m->ContactId()) << m->Domain();
    } else if (auto* m = dynamic_cast<MServiceDomainStatus*>(&M)) {
        // Lists each service with its own domains, so the same domain may appear under several
        // services with different states: the sample has Phone.sales=1 and Mail.sales=0.
        for (int s = 0; s < m->ServiceCount(); ++s)
            for (int d = 0; d < m->DomainCount(s); ++d)
                f << m->Services(s) + QLatin1Char('.') + m->Domains(s, d) + QLatin1Char('=') + B(m->DomainState(s, d));
        // Looks up "MAIL" although the service is listed as "Mail"; the expected index 1 shows
        // that letter case does not matter for the search.
        f << QString::number(m->GetServiceIndex(QStringLiteral("MAIL"))) << B(m->GetDomainStateByDbName(QStringLiteral("sales")));
    } else if (auto* m = dynamic_cast<MUnregister*>(&M)) {
        f << m->Reason();
    } else if (auto* m = dynamic_cast<MPlaceInQueueStatus*>(&M)) {
        // The sample's domain is empty and its trend value is -2147483647, the number
        // VevodavevBadInteger stands for, so the expected line is "bob;;4;-2147483647;2".
        f << m->AgentName() << m->Domain() << QString::number(m->AgentsNonPaused())
          << QString::number(m->TrendValueQTime()) << QString::number(m->EstimatedQPos());
    } else if (auto* m = dynamic_cast<MDeleteEmailsStatus*>(&M)) {
        // Both slashes are written even when a part is empty, so an entry without a value ends in
        // one, as in "32/closed/".
        for (int i = 0; i < m->ClosedEmails().Count(); ++i) {
            TQxObject* o = m->ClosedEmails().Objects(i);
            f << o->DBName() + QLatin1Char('/') + o->GuiName() + QLatin1Char('/') + o->Value();
        }
    } else if (auto* m = dynamic_cast<MQueueInfo*>(&M)) {
        for (int i = 0; i < m->QueueCount(); ++i) {
            auto* d = static_cast<TDomainInfo*>(m->QueueInfoList().Objects(i));
            f << QStringLiteral("%1:%2,%3,%4").arg(d->DBName()).arg(d->NumberOfAvailableAgents()).arg(d->EstQueueTime())
                     .arg(d->EstQueuePosition());
        }
    } else if (auto* m = dynamic_cast<TPersonMessage*>(&M)) {
        // This branch takes every class derived from TPersonMessage. The person's class name is
        // part of the text because the source decides which person class is built, as with
        // TMarvinPerson and TADPerson in lineStatus.
        for (int i = 0; i < m->PersonCount(); ++i)
            f << m->Person(i)->ClassName() + QLatin1Char(':') + m->Person(i)->DBName() + QLatin1Char(':')
                     + QString::number(m->Person(i)->LineStatus());
        // MSearchResult is itself a TPersonMessage and so has already landed in this branch; a
        // later branch of its own would not be reached. Its two extra numbers are added after the
        // persons.
        if (auto* s = dynamic_cast<MSearchResult*>(&M))
            f << QString::number(s->SearchId()) << QString::number(s->Source());
    } else if (auto* m = dynamic_cast<MucPresenceTypes*>(&M)) {
        f << QString::number(m->Source()) << m->UcDirectoryName();
        for (int i = 0; i < m->PresenceTypeCount(); ++i) {
            TQxObject* o = m->PresenceTypesList().Objects(i);
            f << o->DBName() + QLatin1Char('/') + o->GuiName() + QLatin1Char('/') + o->Value();
        }
    } else if (auto* m = dynamic_cast<MFutureActivities*>(&M)) {
        f << m->RecordId() << m->Source() << m->CalendarSyncStatus();
        // Reads the first activity without looking at the count, so a sample described here needs
        // at least one. The same holds for the operator messages below.
        auto* a = static_cast<TUcFutureActivity*>(m->FutureActivitiesList()->Objects(0));
        f << a->ActivityId() << a->PresenceGuiName() << QString::number(a->PresenceType()) << a->PresenceStopTime()
          << B(a->Modifiable());
    } else if (auto* m = dynamic_cast<MOperatorMessages*>(&M)) {
        f << m->UserId() << m->SourceType();
        auto* o = static_cast<TOperatorMessage*>(m->OperatorMessageList().Objects(0));
        f << o->MessageId() << o->MessageText() << o->UserId() << QString::number(o->LastChangedTime())
          << o->LastChangingAgentName();
    } else if (auto* m = dynamic_cast<MSpResult*>(&M)) {
        f << m->SPName() << m->FunctionName() << m->RequestId() << QString::number(m->ResultCode())
          << m->OutParams()->APIText() << m->DataSet()->APIText();
    } else if (auto* m = dynamic_cast<MSpellCheckResult*>(&M)) {
        // The list's text has one suggestion per line. Trimming drops the final line break, which
        // would otherwise leave a trailing '|'. Repeated suggestions stay: the sample gives
        // "the|ten|the". A null list prints as "none".
        f << m->Word() << (m->Suggestions() ? m->Suggestions()->Text().trimmed().replace(QLatin1Char('\n'), QLatin1Char('|'))
                                            : QStringLiteral("none"));
    } else if (auto* m = dynamic_cast<MInquiryAgentInfo*>(&M)) {
        f << m->SubAreaName() << m->DomainName() << m->Skill() << QString::number(m->AgentsNonPaused())
          << QString::number(m->ReadyAgents());
    }
    return f.join(QLatin1Char(';'));
}

// What each valid catalogue message must give (class; fields), written from what the server sent.
const std::map<std::string, std::pair<const char*, const char*>> Expected = {
    {"announceContact", {"MAnnounceContact", "unlock=0;sales;4711;Ann"}},
    {"campInfo", {"MCampInfo", "unlock=0;3;7"}},
    {"contactDataKeyChanged", {"MContactDataKeyChanged", "unlock=0;12;orderNo;A-17"}},
    {"contactDeliveryFailed", {"MContactDeliveryFailed", "unlock=1;12"}},
    {"deliverData", {"MDeliverDataSrv", "unlock=0;0;doc-1;5;hello;attachment"}},
    {"deliverMail", {"MDeliverMail", "unlock=0;77;Dear Sir,;50;0;1"}},
    // Sorted by display text (time stamp first).
    {"deliverChatEntry", {"MDeliverChatEntry", "unlock=0;88;12:00:01 Ann Hi there,12:00:05 Bob Hello;1"}},
    {"deliverChatPenStatus", {"MDeliverChatPenStatus", "unlock=0;88;1"}},
    {"getData", {"MGetDataSrv", "unlock=0;42;attachment;1"}},
    {"eventMsg", {"MEvent", "unlock=0;refreshQueues"}},
    {"logoutStatus", {"MLogoutStatus", "unlock=1;ok"}},
    {"message", {"MUserMessage", "unlock=0;Bob Berg;Lunch?;bob;true"}},
    {"messageRead", {"MUserMessageRead", "unlock=0;bob;Bob"}},
    {"forcedDomainStatus",
     {"MForcedDomainStatus", "unlock=0;Sue Super;sales;You have been logged in to sales.\r\n\r\nBye;1"}},
    {"dialerAgentBorrowed", {"MDialerAgentBorrowed", "unlock=0;Outbound"}},
    {"dialerAgentReturned", {"MDialerAgentReturned", "unlock=0;undefined;- Personal queue/waiting list -"}},
    {"operationFailed", {"MOpFailed", "unlock=1;7;createCall;busy;minor;(destinationAdress=\"555\")"}},
    {"agentGUIState",
     {"MState", "unlock=1;ready;fun=11100;data=1,30,-2147483647,dial1,Sale|No sale;status=ready,0,5;wl=0,on,off,;"
                "contacts=1:5;vistrel=5,afterNormalAccept"}},
    {"removeContactFromDomain", {"MRemoveContactFromDomain", "unlock=0;4711;sales"}},
    {"serviceDomainStatus", {"MServiceDomainStatus", "unlock=0;Phone.sales=1;Phone.support=0;Mail.sales=0;1;0"}},
    {"unregister", {"MUnregister", "unlock=0;loggedOutBySupervisor"}},
    {"announceVIPContact", {"MAnnounceVIPContact", "unlock=0;1;sales;push;2;vip"}},
    {"removeVIPContact", {"MAnnounceVIPContact", "unlock=0;0;sales;push;1;vip"}},
    {"placeInQueueStatus", {"MPlaceInQueueStatus", "unlock=0;bob;;4;-2147483647;2"}},
    {"deleteEmailsStatus", {"MDeleteEmailsStatus", "31/agent/bob;32/closed/"}},
    {"queueInfo", {"MQueueInfo", "unlock=1;sales:3,40,-2147483647;support:-2147483647,-2147483647,1"}},
    {"searchResult", {"MSearchResult", "unlock=0;TPhonebookPerson:2|17:0;TPhonebookPerson:2|18:0;9;2"}},
    {"userPresence", {"MUserPresence", "unlock=0;TOCSPerson:4|u1:0"}},
    {"ucPresenceTypes", {"MucPresenceTypes", "unlock=0;6;Corp;L1/Lunch/true"}},
    // The repeated marvin record is left out; the same id from another source is not; an item
    // without source is skipped.
    {"lineStatus", {"MLineStatus", "unlock=0;TMarvinPerson:5|m1:2;TADPerson:3|m1:0"}},
    // Sorted by display text.
    {"extendedUserInfo", {"MExtendedUserInfo", "unlock=0;TADPerson:3|a:0;TADPerson:3|z:0"}},
    {"futureActivities", {"MFutureActivities", "unlock=0;u1;cmg;ok;a1;Out;46085437;20260304 12:00:00;1"}},
    {"operatorMessages", {"MOperatorMessages", "unlock=0;bob;agent;m1;Back at 3;bob;0;sue"}},
    {"spResult", {"MSpResult", "sp_x;Load;3;0;(out1=\"v\");rows=[(a=1)~(a=2)]"}},
    {"spellCheckResult", {"MSpellCheckResult", "teh;the|ten|the"}},
    {"inquiryAgentInfo", {"MInquiryAgentInfo", "unlock=0;North;sales;french;2;1"}},
};

class Catalogue : public testing::TestWithParam<TCatalogueMessage> {};

TEST_P(Catalogue, BuildsItsClassOrIsRefused)
{
    const TCatalogueMessage& row = GetParam();
    // Clears a view that an earlier test may have published. The expected lines hold for no view:
    // the domain is written "sales" and not a GUI name, and the chat entry has NoLog 1.
    PublishAgentUserView(nullptr);
    const QString text = QString::fromUtf8(row.Text);
    if (row.Refusal) {
        try {
            // The result is dropped, since only the exception counts. Without one, FAIL ends the
            // test at once.
            Build(text);
            FAIL() << "built a message";
        } catch (const Exception& e) {
            // Only the start of the message is compared, so the catalogue may leave out the
            // variable end of a refusal text.
            EXPECT_TRUE(e.Message().startsWith(QLatin1String(row.Refusal))) << e.Message().toStdString();
        }
        return;
    }
    // Expected is keyed by the sample's name, not by its wire identifier. A valid sample without
    // an entry fails here instead of going unchecked.
    const auto it = Expected.find(row.Name);
    ASSERT_NE(it, Expected.end()) << "no expectation for " << row.Name;
    auto obj = Build(text);
    ASSERT_TRUE(obj);
    EXPECT_EQ(obj->ClassName(), QLatin1String(it->second.first));
    EXPECT_EQ(Describe(*obj), QString::fromUtf8(it->second.second));
}

// The sample's name becomes part of the test name, so it may hold only letters, digits and
// underscores, and must occur once in the catalogue.
INSTANTIATE_TEST_SUITE_P(Rows, Catalogue, testing::ValuesIn(ccsim::MessageCatalogue()),
                         [](const testing::TestParamInfo<TCatalogueMessage>& I) { return std::string(I.param.Name); });

TEST(AgentMessages, EveryIdentifierOfThePortsTableHasItsClassButUnregisterClient)
{
    RegisterAgentMessages();
    std::set<std::string> withSample;
    // Refused samples do not count: an identifier whose samples are all refused would have no
    // proof that its class can be built.
    for (const auto& m : ccsim::MessageCatalogue())
        if (!m.Refusal)
            withSample.insert(m.Identifier);
    for (const auto& row : TGUIProtocol::IncomingIdentifiers()) {
        SCOPED_TRACE(row.Identifier);
        const std::string id = row.Identifier;
        if (id == "initRequest" || id == "connectAgentGUI" || id == "registerAgentGUI")
            continue;  // the session replies
        EXPECT_TRUE(withSample.count(row.Identifier)) << "no sample";
        // Looks for the identifier among sample names, so the class is compared only where a
        // sample is named like its identifier. For other identifiers this check is skipped, and
        // the Catalogue test compares the class.
        const auto it = Expected.find(row.Identifier);
        if (it != Expected.end()) {
            EXPECT_STREQ(it->second.first, row.ClassName);
        }
    }
    // The text parses, as Build would throw otherwise, and no object comes back. An identifier
    // without a class thus gives null and not an exception.
    EXPECT_FALSE(Build(QStringLiteral(R"({[event~ok~"F"]~unregisterClient=[(unLock=false)]})")));
}

TEST(AgentMessages, EmptyStateAndTheEdgesOfTheState)
{
    // Without data every section pointer is null, so code that reads a state has to check each
    // section before using it.
    MState empty(nullptr, nullptr);
    EXPECT_EQ(empty.StateName(), QString());
    EXPECT_FALSE(empty.Unlocking());
    EXPECT_FALSE(empty.FunctionList() || empty.FunctionData() || empty.AgentStatus() || empty.WorkLevelData()
                 || empty.ContactList() || empty.VistrelData());

    // A message with only the first entry list sets the name and the unlock flag. The missing
    // sections stay null; they are not replaced by empty objects.
    auto head = Build(QStringLiteral(R"({[event~ok~"F"]~agentGUIState=[(stateName=idle~unLock=false)]})"));
    auto* s = dynamic_cast<MState*>(head.get());
    ASSERT_TRUE(s);
    EXPECT_EQ(s->StateName(), QStringLiteral("idle"));
    EXPECT_FALSE(s->FunctionList() || s->ContactList());

    // The second funList replaces the first; "Queue" is no work level; no feedback types; a
    // literal extension time is "not given".
    auto twice = Build(QStringLiteral(
        R"({[event~ok~"F"]~agentGUIState=[(unLock=false)~funList=[<acceptIncCall>]~funList=[<activateAgent>]~workLevelData=[(callIncPush=on)~(workLevel=Queue)]~funData=[(extensionTime="5")]]})"));
    // In the result, index 0 is off and index 2 is on, so the two lists are not merged.
    // callIncPush=on was sent ahead of the work level, yet the field reads back empty. The dialer
    // domain was not sent and reads "notConnected".
    auto* t = static_cast<MState*>(twice.get());
    EXPECT_FALSE(t->FunctionList()->IsActive(0));
    EXPECT_TRUE(t->FunctionList()->IsActive(2));
    EXPECT_EQ(t->WorkLevelData()->WorkLevel, wlUnknown);
    EXPECT_EQ(t->WorkLevelData()->CallIncPush, QString());
    EXPECT_FALSE(t->FunctionData()->HasFeedbackTypes);
    EXPECT_EQ(t->FunctionData()->ExtensionTime, VevodavevBadInteger);
    EXPECT_EQ(t->FunctionData()->DialerDomain, QStringLiteral("notConnected"));
}

TEST(AgentMessages, ExtractsHandOverAndLeaveTheMessageEmptyOrNone)
{
    auto state = Build(QString::fromUtf8(ccsim::FindCatalogueMessage(QStringLiteral("agentGUIState"))->Text));
    auto* s = static_cast<MState*>(state.get());
    // Extracting moves ownership to the caller: the message's getter gives null afterwards, and
    // the list must still be usable once the message is gone, hence the reset before it is read.
    auto list = s->ExtractContactList();
    auto funs = s->ExtractFunctionList();
    EXPECT_FALSE(s->ContactList());
    EXPECT_FALSE(s->FunctionList());
    state.reset();
    EXPECT_EQ(list->Contact(0)->ContactId(), 5);
    EXPECT_TRUE(funs->IsActive(3));

    auto search = Build(QString::fromUtf8(ccsim::FindCatalogueMessage(QStringLiteral("searchResult"))->Text));
    auto persons = static_cast<MSearchResult*>(search.get())->ExtractPersons();
    // After the persons are taken the count must still be callable and give 0, not fail on a
    // missing list. The queue info below keeps the same rule.
    EXPECT_EQ(static_cast<MSearchResult*>(search.get())->PersonCount(), 0);
    search.reset();
    EXPECT_EQ(persons->Count(), 2);

    auto queue = Build(QString::fromUtf8(ccsim::FindCatalogueMessage(QStringLiteral("queueInfo"))->Text));
    auto domains = static_cast<MQueueInfo*>(queue.get())->ExtractQueueInfo();
    EXPECT_EQ(static_cast<MQueueInfo*>(queue.get())->QueueCount(), 0);
    queue.reset();
    EXPECT_EQ(domains->Count(), 2);

    auto sp = Build(QString::fromUtf8(ccsim::FindCatalogueMessage(QStringLiteral("spResult"))->Text));
    // Both parts are taken before the message is freed, as each has to outlive it independently of
    // the other.
    auto out = static_cast<MSpResult*>(sp.get())->ExtractOutParams();
    auto rows = static_cast<MSpResult*>(sp.get())->ExtractDataSet();
    sp.reset();
    EXPECT_EQ(out->GetAsString(QStringLiteral("out1")), QStringLiteral("v"));
    EXPECT_EQ(rows->Count(), 2);

    auto announce = Build(QString::fromUtf8(ccsim::FindCatalogueMessage(QStringLiteral("announceContact"))->Text));
    auto contact = static_cast<MAnnounceContact*>(announce.get())->ExtractContact();
    announce.reset();
    EXPECT_EQ(contact->ContactId(), 4711);

    auto future = Build(QString::fromUtf8(ccsim::FindCatalogueMessage(QStringLiteral("futureActivities"))->Text));
    auto activities = static_cast<MFutureActivities*>(future.get())->ExtractFutureActivities();
    future.reset();
    EXPECT_EQ(activities->Count(), 1);

    // A widget posted for destruction and never handled is freed with the message.
    auto* obj = new QObject;
    bool gone = false;
    // The message owns the widget and frees it at the closing brace. The destroyed signal is
    // delivered directly, so the flag is set by the next line; obj dangles from then on and must
    // not be used.
    QObject::connect(obj, &QObject::destroyed, [&gone] { gone = true; });
    { MDestroyObject m(std::unique_ptr<QObject>{obj}); }
    EXPECT_TRUE(gone);
}

struct ProgressRow {
    const char* name;
    quint32 soFar, size;
    int progress;
};
void PrintTo(const ProgressRow& R, std::ostream* Os) { *Os << R.name; }
class Progress : public testing::TestWithParam<ProgressRow> {};
// Checks the percentage soFar of size, which is worked out by a static function and so needs no
// message.
TEST_P(Progress, RoundsHalvesToEvenAndStaysInRange)
{
    EXPECT_EQ(MDeliverMail::ProgressOf(GetParam().soFar, GetParam().size), GetParam().progress);
}
// 1 of 8 is 12.5 and gives 12, while 3 of 8 is 37.5 and gives 38: a half goes to the even
// neighbour, where plain rounding up would give 13. Size 0 counts as complete, which also avoids a
// division by zero, and 30 of 10 is capped at 100. 50,000,000 times 100 does not fit 32 bits, so
// the product needs a wider type.
const ProgressRow ProgressRows[] = {
    {"Whole", 10, 10, 100},          {"Half", 5, 10, 50},          {"HalfUpToEven", 1, 8, 12},  // 12.5
    {"HalfStaysEven", 3, 8, 38},     // 37.5
    {"EmptyMail", 0, 0, 100},        {"PastTheEnd", 30, 10, 100},
    {"BeyondFortyTwoMegabytes", 50'000'000u, 100'000'000u, 50}, {"FullRange", 4'294'967'295u, 4'294'967'295u, 100},
};
INSTANTIATE_TEST_SUITE_P(Rows, Progress, testing::ValuesIn(ProgressRows),
                         [](const testing::TestParamInfo<ProgressRow>& I) { return std::string(I.param.name); });

TEST(AgentMessages, MailTextIsServerBytesInTheAnsiCodePage)
{
    const QString text = QString::fromUtf8(R"({[event~ok~"F"]~deliverMail=[(unLock=false~contactId=1~size=1~soFar=1~text="é€")]})");
    // The code page is shared by the whole process, so it is put back at the end. The checks in
    // between are EXPECT and not ASSERT, so that a failed one still reaches the restore.
    const int saved = AnsiCodePage();
    // The text is turned into bytes of the current code page and each byte becomes one character
    // of the same value. Latin-1 has 'é' as E9 but no euro sign, which becomes '?'.
    SetAnsiCodePage(CP_LATIN1);
    EXPECT_EQ(static_cast<MDeliverMail*>(Build(text).get())->Text(), QStringLiteral(u"\u00e9?"));
    // In UTF-8 'é' is the two bytes C3 A9 and the euro sign the three bytes E2 82 AC, so two
    // characters sent are five characters read.
    SetAnsiCodePage(CP_UTF8);
    EXPECT_EQ(static_cast<MDeliverMail*>(Build(text).get())->Text(),
              QStringLiteral(u"\u00c3\u00a9\u00e2\u0082\u00ac"));
    // Windows-1252 has the euro sign at 80, so it arrives as U+0080 and not as U+20AC.
    SetAnsiCodePage(CP_WIN1252);
    EXPECT_EQ(static_cast<MDeliverMail*>(Build(text).get())->Text(), QStringLiteral(u"\u00e9\u0080"));
    SetAnsiCodePage(saved);
}

TEST(AgentMessages, DataIdsAndModes)
{
    // No id is sent, so the contact id 42 takes its place. The catalogue's deliverData sample
    // shows the other case: contact 0 with the id "doc-1".
    auto d = Build(QStringLiteral(
        R"({[event~ok~"F"]~deliverData=[(unLock=false~contactId=42~size=1~soFar=1~text="x"~dataName=doc)]})"));
    EXPECT_EQ(static_cast<MDeliverDataSrv*>(d.get())->Id(), QStringLiteral("42"));
    // A word other than "continue", such as "next" or "Clear", does not raise an error but gives
    // dmContinue as well; "cancel" below gives dmCancel.
    for (const char* mode : {"continue", "next", "Clear"}) {
        auto g = Build(QStringLiteral(R"({[event~ok~"F"]~getData=[(unLock=false~id="a"~dataName=doc~mode=%1)]})")
                           .arg(QLatin1String(mode)));
        EXPECT_EQ(static_cast<MGetDataSrv*>(g.get())->Mode(), dmContinue) << mode;
    }
    auto c = Build(QStringLiteral(R"({[event~ok~"F"]~getData=[(unLock=false~id="a"~dataName=doc~mode=cancel)]})"));
    EXPECT_EQ(static_cast<MGetDataSrv*>(c.get())->Mode(), dmCancel);
    // Built locally and not from a message: no size is passed, so 3 is the length of the text, and
    // the unlock flag is off.
    MDeliverDataSrv local(nullptr, QStringLiteral("abc"), QStringLiteral("doc"), QStringLiteral("id1"));
    EXPECT_EQ(local.Size(), 3);
    EXPECT_FALSE(local.Unlocking());
}

TEST(AgentMessages, SpellCheckWithoutSuggestionsAndOperationFailureVariants)
{
    // For a correctly spelt word the message keeps no word, although "the" was sent. Only a result
    // of false fills Word.
    auto right = Build(QStringLiteral(R"({[event~ok~"F"]~spellCheckResult=[(result=true~word="the")]})"));
    EXPECT_EQ(static_cast<MSpellCheckResult*>(right.get())->Word(), QString());
    auto wrong = Build(QStringLiteral(R"({[event~ok~"F"]~spellCheckResult=[(result=false~word="teh")]})"));
    EXPECT_EQ(static_cast<MSpellCheckResult*>(wrong.get())->Word(), QStringLiteral("teh"));
    EXPECT_FALSE(static_cast<MSpellCheckResult*>(wrong.get())->Suggestions());

    // "Minor" with a capital is not recognised and counts as major, so the comparison respects
    // letter case. No parameters are given, and the list is null.
    auto capital = Build(ccsim::OperationFailedText(QStringLiteral("createCall"), QStringLiteral("busy"), 0,
                                                    QStringLiteral("Minor")));
    auto* op = static_cast<MOpFailed*>(capital.get());
    EXPECT_EQ(op->Severity(), TSeverity::major);
    EXPECT_FALSE(op->ParameterList());
    auto params = Build(ccsim::OperationFailedText(QStringLiteral("sendMessage"), QStringLiteral("not found"), 3,
                                                   QString(), {{QStringLiteral("destinationAdress"), QStringLiteral("bob")}}));
    op = static_cast<MOpFailed*>(params.get());
    EXPECT_EQ(op->Reason(), QStringLiteral("not found"));
    EXPECT_EQ(op->ErrorId(), 3);
    ASSERT_TRUE(op->ParameterList());
    EXPECT_EQ(op->ParameterList()->GetAsString(QStringLiteral("destinationAdress")), QStringLiteral("bob"));
    // The failure record carries the same values with its own severity type; an empty severity
    // text gives Major. Its parameter list is the message's own list and not a copy, as the
    // comparison below shows.
    const TOpFailure failure = op->Failure();
    EXPECT_EQ(failure.Funct, QStringLiteral("sendMessage"));
    EXPECT_EQ(failure.Severity, TOpFailedSeverity::Major);
    EXPECT_EQ(failure.ParameterList, op->ParameterList());
}

TEST(AgentMessages, ConstructorsReadThePublishedView)
{
    // The view has to be published before the messages are built, since they look up names while
    // they are constructed.
    auto view = std::make_shared<TAgentUserView>();
    view->UserName = QStringLiteral("ann");
    view->DomainGuiNames.insert(QStringLiteral("sales"), QStringLiteral("Sales"));
    view->UcDirectoryGuiNames.insert(QStringLiteral("Corp"), QStringLiteral("Corporate"));
    view->AgentMappings = {{QStringLiteral("ann"), {{QStringLiteral("ocs"), QStringLiteral("me")}}}};
    view->LogSensitive = [] { return true; };
    PublishAgentUserView(view);

    auto forced = Build(QString::fromUtf8(ccsim::FindCatalogueMessage(QStringLiteral("forcedDomainStatus"))->Text));
    EXPECT_EQ(static_cast<MForcedDomainStatus*>(forced.get())->Text(),
              QStringLiteral("You have been logged in to Sales.\r\n\r\nBye"));
    // Without a message text from the server the sentence stands alone, with no blank line after
    // it.
    auto logout = Build(QStringLiteral(
        R"({[event~ok~"F"]~forcedDomainStatus=[(unLock=false~action=logoutFromDomain~domainName=sales)]})"));
    EXPECT_EQ(static_cast<MForcedDomainStatus*>(logout.get())->Text(), QStringLiteral("You have been logged out from Sales."));

    auto chat = Build(QString::fromUtf8(ccsim::FindCatalogueMessage(QStringLiteral("deliverChatEntry"))->Text));
    // The published view allows sensitive logging, so the chat entry may be logged. In the
    // Catalogue test, with no view, the same message has NoLog 1.
    EXPECT_FALSE(chat->NoLog());

    // The own entry is left out, unless a UC directory clears the mapped names first.
    const QString search = QStringLiteral(
        R"({[event~ok~"F"]~searchResult=[(unLock=false~searchId=1~resultComplete=true~lastPart=true~source=ad~resultCode=0%1)~(recordId="me"~givenName="Ann")~(recordId="you")]})");
    // The two searches differ only in the text put in for %1. Here ann is mapped to "me", so of
    // the records "me" and "you" one is left.
    auto own = Build(search.arg(QString()));
    EXPECT_EQ(static_cast<MSearchResult*>(own.get())->PersonCount(), 1);
    auto uc = Build(search.arg(QStringLiteral(R"(~ucDirectoryName="Corp")")));
    auto* ucResult = static_cast<MSearchResult*>(uc.get());
    ASSERT_EQ(ucResult->PersonCount(), 2);
    EXPECT_EQ(ucResult->Person(0)->Directory(), QStringLiteral("Corporate"));
    EXPECT_EQ(ucResult->Person(0)->MappedAgentName(), QString());
    // Capitals and unknown words are directory persons.
    auto capitals = Build(QStringLiteral(
        R"({[event~ok~"F"]~searchResult=[(unLock=false~searchId=1~resultComplete=true~lastPart=true~source=AD~resultCode=0)~(recordId="x")]})"));
    EXPECT_EQ(static_cast<MSearchResult*>(capitals.get())->Person(0)->ClassName(), QStringLiteral("TADPerson"));
    // Takes the view away again so that tests running later do not see ann's names.
    PublishAgentUserView(nullptr);
}

} // namespace

namespace {

// The port thread builds messages that read the agent-user view while the GUI thread publishes
// new ones (the session's load, the mappings' load): each message sees one whole view.
TEST(AgentMessages, BuildingWhileANewViewIsPublished)
{
    RegisterAgentMessages();
    // Every name in a view carries the same number N, and the mapping's key is the view's own user
    // name. A message that mixed two views would therefore show it.
    auto viewNamed = [](int N) {
        auto v = std::make_shared<TAgentUserView>();
        v->UserName = QStringLiteral("agent%1").arg(N);
        v->DomainGuiNames.insert(QStringLiteral("sales"), QStringLiteral("Sales %1").arg(N));
        v->UcDirectoryGuiNames.insert(QStringLiteral("Corp"), QStringLiteral("Corp %1").arg(N));
        v->AgentMappings = {{v->UserName, {{QStringLiteral("ocs"), QStringLiteral("me")}}}};
        return v;
    };
    // Published before the thread starts. Otherwise the first messages could be built with no
    // view, read "sales" unchanged and be counted as mismatches.
    PublishAgentUserView(viewNamed(0));
    const QString forced = QString::fromUtf8(ccsim::FindCatalogueMessage(QStringLiteral("forcedDomainStatus"))->Text);
    // The UC directory clears the mapped names, so "me" is not left out and both records must
    // arrive whichever view is current.
    const QString search = QStringLiteral(
        R"({[event~ok~"F"]~searchResult=[(unLock=false~searchId=1~resultComplete=true~lastPart=true~source=ocs~resultCode=0~ucDirectoryName="Corp")~(recordId="me")~(recordId="you")]})");
    std::atomic<bool> stop{false};
    // Publishes a newly made view as fast as it can until told to stop, each replacing the one a
    // message may be reading at that moment.
    std::thread gui([&] {
        for (int n = 1; !stop.load(); ++n)
            PublishAgentUserView(viewNamed(n % 50));
    });
    int mismatches = 0;
    for (int i = 0; i < 300; ++i) {
        auto f = Build(forced);
        // Inside the loop gui is the domain's name and hides the thread of the same name. Any
        // number after "Sales " is accepted, since it is open which view was current.
        const QString gui = static_cast<MForcedDomainStatus*>(f.get())->DomainGuiName();
        mismatches += gui.startsWith(QStringLiteral("Sales ")) ? 0 : 1;
        auto s = Build(search);
        auto* r = static_cast<MSearchResult*>(s.get());
        mismatches += r->PersonCount() == 2 ? 0 : 1;
        // Both persons belong to one message, so their directories must match. "Corp 7" beside
        // "Corp 8" would mean that the view was read again between them.
        mismatches += r->Person(0)->Directory() == r->Person(1)->Directory() ? 0 : 1;
    }
    // The thread has to be joined before it goes out of scope, as destroying a joinable
    // std::thread ends the program. Mismatches are therefore counted in the loop and checked only
    // after the join.
    stop = true;
    gui.join();
    EXPECT_EQ(mismatches, 0);
    // Comes after the join, or the thread could publish one more view that would stay for later
    // tests.
    PublishAgentUserView(nullptr);
}

} // namespace

} // namespace AgentMessagesTestFile
