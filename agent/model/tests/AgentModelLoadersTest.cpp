// Domain status, services and custom work levels loaded from the simulated application server.
#include "agent/model/tests/ModelFixture.h"

#include "agent/model/AgentDomainsU.h"
#include "agent/model/DBToolsU.h"
#include "agent/model/PersonU.h"
#include "agent/model/ModelDBU.h"
#include "agent/model/ServicesU.h"
#include "agent/model/WorkLevelU.h"

// This file's own names, apart from those of the test files compiled with it.
namespace AgentModelLoadersTestFile {

namespace {

// Adds nothing to the fixture; the derived class gives these tests a suite name of their own.
class AgentModelLoadersTest : public ModelFixture {};

// Lets one comparison check number, order and names of a list's items. A mode other than smDB
// yields the display names.
QStringList Names(const TQxObjectList& List, TShowMode Mode = smDB)
{
    QStringList out;
    for (TQxObject* o : List)
        out << (Mode == smDB ? o->DBName() : o->GuiName());
    return out;
}

} // namespace

TEST_F(AgentModelLoadersTest, DomainStatus)
{
    auto all = TAgentDomainList::CreateFromDb(QString(), QString(), QString());
    // Fatal on a mismatch, because the checks below index the items 0 to 2.
    ASSERT_EQ(Names(*all), QStringList({QStringLiteral("d_support"), QStringLiteral("d_mail"), QStringLiteral("ag_callcampdial")}));
    TAgentDomain* support = all->Domain(0);
    EXPECT_EQ(support->GuiName(), QStringLiteral("Support queue"));
    EXPECT_TRUE(support->AgentLoggedIn());
    EXPECT_EQ(support->AgentsNonPaused(), 3);
    EXPECT_EQ(support->AgentsReady(), 2);
    EXPECT_EQ(support->ContactsInDomain(), 4);
    EXPECT_TRUE(support->SLev1Fulfilled());
    EXPECT_FALSE(support->SLev2Fulfilled());
    EXPECT_EQ(support->EstimatedQTime(), 45);
    EXPECT_EQ(support->LongestQTime(), 120);
    // The mail domain has nothing waiting; together with the 4 above and the 12 below this shows
    // that each row gets its own count.
    EXPECT_EQ(all->Domain(1)->ContactsInDomain(), 0);
    // The dialer's domain counts its waiting records.
    EXPECT_EQ(all->Domain(2)->ContactsInDomain(), 12);
    EXPECT_EQ(all->Domain(2)->CampaignStatus(), QStringLiteral("started"));

    // Clearing the announcement counts both service levels as met.
    support->SetIsAnnounced(true);
    EXPECT_TRUE(support->WantsAttention());
    // The second service level was unmet above, so the true expected next can only come from this
    // call.
    support->SetIsAnnounced(false);
    EXPECT_TRUE(support->SLev2Fulfilled());
    EXPECT_FALSE(support->WantsAttention());

    // The icon itself is not looked at. What counts is that both calls reach the main window,
    // which records them in order with their arguments.
    support->Icon();
    all->Domain(2)->OpenDomain();
    EXPECT_EQ(MainWindow.Calls, QStringList({QStringLiteral("GetDomainIcon call,incoming,push,"),
                                             QStringLiteral("OpenDomain ag_callcampdial,Campaign dialer")}));

    // Filters: the arguments go in their order, an empty one matches every row.
    all->FillFromDB(QStringLiteral("call"), QString(), QString());
    EXPECT_EQ(Names(*all), QStringList({QStringLiteral("d_support"), QStringLiteral("ag_callcampdial")}));
    // The three filters apply together: the support domain is a call domain too, but drops out on
    // direction and distribution.
    all->FillFromDB(QStringLiteral("call"), QStringLiteral("campaign"), QStringLiteral("dialer"));
    EXPECT_EQ(Names(*all), QStringList{QStringLiteral("ag_callcampdial")});
    // With the media left empty the other two must still be matched as direction and distribution;
    // only the mail domain is incoming and pull.
    all->FillFromDB(QString(), QStringLiteral("incoming"), QStringLiteral("pull"));
    EXPECT_EQ(Names(*all), QStringList{QStringLiteral("d_mail")});

    // A database error empties the list and is logged.
    Fault(QStringLiteral("RealGetDomainStatusByAgentProvider"));
    all->FillFromDB(QString(), QString(), QString());
    // The list held one domain before the fault, so a count of 0 shows that the failed load
    // cleared it.
    EXPECT_EQ(all->Count(), 0);
    EXPECT_TRUE(LogFile.Text().contains(QStringLiteral("Failed to get domains")));
}

TEST_F(AgentModelLoadersTest, Services)
{
    // The data holds 12 services, one of them inactive. The missing entry in the second list is
    // chatIncPull, which is why it is looked up in both.
    auto all = TServicesList::CreateFromDB(true);
    EXPECT_EQ(all->Count(), 12);
    auto active = TServicesList::CreateFromDB(false);
    EXPECT_EQ(active->Count(), 11);
    EXPECT_EQ(active->GetByDBName(QStringLiteral("chatIncPull")), nullptr);
    auto* pull = static_cast<TService*>(all->GetByDBName(QStringLiteral("chatIncPull")));
    ASSERT_NE(pull, nullptr);
    EXPECT_EQ(pull->GuiName(), QStringLiteral("Incoming chat, waiting list"));
    EXPECT_EQ(pull->Media(), QStringLiteral("chat"));

    // Outgoing mail with push is a combination that has no display name, so loading this row must
    // raise the conversion error.
    Server.Db().Exec(QStringLiteral(
        "INSERT INTO services VALUES ('emailOutPush', 'Mail out', 'email', 'outgoing', 'push', 1)"));
    // A try block instead of EXPECT_THROW, since the message is checked as well. ADD_FAILURE only
    // records the failure and throws nothing, so the handler does not swallow it.
    try {
        TServicesList::CreateFromDB(true);
        ADD_FAILURE() << "no error";
    } catch (const EConvertError& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Unknown service type email,outgoing,push"));
    }
    Fault(QStringLiteral("ServiceGetAllProvider"));
    // The unknown service is still in the table, yet the database exception is expected: the
    // provider fails before a row is converted.
    EXPECT_THROW(TServicesList::CreateFromDB(true), EQxDatabaseException);
}

TEST_F(AgentModelLoadersTest, CustomWorkLevels)
{
    // Seven rows for five names. The two rows of B and the two of C are not adjacent, A has no
    // service, and X carries a word that is no base level.
    Server.Db().Exec(QStringLiteral(
        "DELETE FROM custom_worklevels;"
        "INSERT INTO custom_worklevels VALUES "
        "('agent1', 'wB', 'B', 'queue', 'callIncPush', 1),"
        "('agent1', 'wA', 'a', 'private', NULL, 0),"
        "('agent1', 'wC', 'C', 'inquiry', 'callIncInquiry', 1),"
        "('agent1', 'wX', 'X', 'holiday', 'callIncPush', 1),"
        "('agent1', 'wD', 'D', 'queue', 'callCampDialer', 1),"
        "('agent1', 'wC', 'C', 'inquiry', 'chatIncPush', 0),"
        "('agent1', 'wB', 'B', 'queue', 'emailIncPush', 0)"));
    auto list = TCustomWorkLevelList::CreateFromDb();
    // B and D are queue levels, C is an enquiry level and a is private. The name a comes last
    // although it would sort first, because the group outranks the name; X is absent.
    ASSERT_EQ(Names(*list, smGui), QStringList({QStringLiteral("B"), QStringLiteral("D"), QStringLiteral("C"), QStringLiteral("a")}));
    TCustomWorkLevel* b = list->WorkLevel(0);
    EXPECT_EQ(b->DBName(), QStringLiteral("wB"));
    // The services come from the first and the last row inserted and keep that order within the
    // one object.
    EXPECT_EQ(Names(b->AssociatedServices()), QStringList({QStringLiteral("callIncPush"), QStringLiteral("emailIncPush")}));
    EXPECT_EQ(b->GetServiceLoginLevel(QStringLiteral("callIncPush")), QStringLiteral("true"));
    // Associated, but with a domain flag of 0, hence "personal" and not "false".
    EXPECT_EQ(b->GetServiceLoginLevel(QStringLiteral("emailIncPush")), QStringLiteral("personal"));
    EXPECT_EQ(b->GetServiceLoginLevel(QStringLiteral("chatIncPush")), QStringLiteral("false"));
    // The dialer's row has the flag 1, which would give "true" for another service.
    EXPECT_EQ(list->WorkLevel(1)->GetServiceLoginLevel(QStringLiteral("callCampDialer")), QStringLiteral("personal"));
    // An enquiry level with two services is one object.
    EXPECT_EQ(list->WorkLevel(2)->AssociatedServices().Count(), 2);
    // A NULL service name creates the level but no service entry.
    EXPECT_EQ(list->WorkLevel(3)->AssociatedServices().Count(), 0);
    EXPECT_EQ(list->GetWorkLevelForCustomWorkLevel(QStringLiteral("C")), wlInquiry);
    // X was left out of the list, so the lookup finds nothing and falls back to wlUnknown.
    EXPECT_EQ(list->GetWorkLevelForCustomWorkLevel(QStringLiteral("X")), wlUnknown);

    // The loader sends the session's user name as a query parameter, so changing it here is enough
    // to make the server refuse the query.
    Session.User = QStringLiteral("mallory");
    try {
        TCustomWorkLevelList::CreateFromDb();
        ADD_FAILURE() << "no error";
    } catch (const EQxDatabaseException& e) {
        // The server's own text must arrive unchanged in the exception, which the loader does not
        // catch.
        EXPECT_EQ(e.ErrorMsg(), QStringLiteral("User mallory is not the agent of this connection"));
    }
}

// The agent mappings as the main window loads them: rows in order, a known agent updated, an empty
// id removing that system's entry; the agent a directory person belongs to answered from them.
TEST_F(AgentModelLoadersTest, AgentMappingsOfTheUsersArea)
{
    // Adds to the mappings the fixture already holds: the cmg id c1001 of agent1, expected below,
    // is not among these rows.
    Server.Db().Exec(QStringLiteral(
        "INSERT INTO agent_cas_user_ids(orgarea_name, agent_name, cas_type, cas_user_id) VALUES "
        "('Root', 'agent2', 'cmg', 'c2002'), ('Root', 'agent1', 'marvin', 'm1009'), ('Root', 'agent2', 'marvin', '')"));
    auto list = TAgentMappingList::CreateFromDb(QStringLiteral("agent1"));
    ASSERT_EQ(list->Count(), 2);  // another area's agent9 is left out
    EXPECT_EQ(list->Mapping(0)->DBName(), QStringLiteral("agent1"));
    EXPECT_EQ(list->Mapping(0)->MappingList(), (QStringList{QStringLiteral("marvin=m1009"), QStringLiteral("cmg=c1001")}));
    // The second row for agent2 has an empty marvin id and leaves no entry, so only cmg remains.
    EXPECT_EQ(list->Mapping(1)->MappingList(), QStringList{QStringLiteral("cmg=c2002")});

    TAgentUserView view;
    // Copies the mappings into the view, as the lookups below are answered from the view's own
    // data and not from the list.
    for (int i = 0; i < list->Count(); ++i)
        view.AgentMappings.emplace_back(list->Mapping(i)->DBName(), list->Mapping(i)->Ids());
    EXPECT_EQ(view.GetMappedAgent(dsMarvin, QStringLiteral("m1009")), QStringLiteral("agent1"));
    EXPECT_EQ(view.GetMappedAgent(dsCmg, QStringLiteral("c2002")), QStringLiteral("agent2"));
    // An id that no agent is mapped to gives an empty name, not an error.
    EXPECT_EQ(view.GetMappedAgent(dsMarvin, QStringLiteral("m1002")), QString());
    // A person with an empty record id belongs to nobody.
    EXPECT_EQ(view.GetMappedAgent(dsMarvin, QString()), QString());

    // A failing provider: logged, the list stays empty, nothing raised.
    Fault(QStringLiteral("AgentCasUserIdGetAllByCurrentProvider"));
    // The same call returned two mappings above, so the 0 is the effect of the fault.
    EXPECT_EQ(TAgentMappingList::CreateFromDb(QStringLiteral("agent1"))->Count(), 0);
}

} // namespace AgentModelLoadersTestFile
