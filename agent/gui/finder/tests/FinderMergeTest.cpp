// Replies merged into the result rows: an agent and its directory person in one row whatever
// arrives first, OCS replacing or completing a directory twin, the current directory's persons
// only, late replies while OCS is in use, and presence merged into the first matching row.
#include "agent/gui/finder/tests/FinderPersons.h"

#include <gtest/gtest.h>

#include <functional>

// This file's own names, apart from those of the test files compiled with it.
namespace FinderMergeTestFile {

namespace
{

// Merges small replies into a row list and checks which row each person ends up in. The published
// agent user view links agents to attendance ids, and the merge uses that link in both directions,
// from agent to attendance person and back. The tests go from search replies, through the rule for
// dropping late ones, to presence, which is looked up either by scanning the rows or through a
// TPresenceRowIndex that must give the same answer. The view is global, so it is published before
// and withdrawn after each test.
class FinderMerge : public ::testing::Test
{
protected:
    void SetUp() override { UseAttendanceSystem(QStringLiteral("marvin")); }
    // The agents' attendance ids are those of the user's attendance system.
    void UseAttendanceSystem(const QString& System)
    {
        // agent1 has an id only under marvin and agent2 only under ocs. A test that expects agent2
        // to merge therefore has to switch the attendance system to ocs before its first reply.
        auto view = std::make_shared<TAgentUserView>();
        view->UserName = QStringLiteral("agent9");
        view->AttendanceSystem = System;
        view->AgentMappings.push_back(
            {QStringLiteral("agent1"), {{QStringLiteral("marvin"), QStringLiteral("m1001")}}});
        view->AgentMappings.push_back(
            {QStringLiteral("agent2"), {{QStringLiteral("ocs"), QStringLiteral("ad7")}}});
        PublishAgentUserView(view);
    }
    // Withdraws the global view, so that the mappings do not reach tests that run later in the
    // same program.
    void TearDown() override { PublishAgentUserView(nullptr); }

    // Wraps one person in a reply of its own, so consecutive calls act as replies arriving one
    // after the other. The reply is destroyed on return, so the rows cannot depend on it
    // afterwards. Empty Dir and Current stand for a search without a directory name.
    void Merge(TPersonDataSource Source, std::unique_ptr<TPerson> P, const QString& Dir = QString(),
               const QString& Current = QString())
    {
        std::vector<std::unique_ptr<TPerson>> v;
        v.push_back(std::move(P));
        auto reply = ReplyOf(std::move(v));
        MergeSearchReply(Rows, *reply, Source, Dir, Current, true);
    }
    TRowList Rows;
};

// The agent's reply carries no attendance id; m1001 comes from the view's mapping for agent1. That
// id is what lets the later marvin reply find this row.
TEST_F(FinderMerge, AgentThenItsMarvinPersonIsOneRow)
{
    Merge(dsAgent, PersonOf("agent", R"(~givenName="Anna"~isRegistered=1~agentStatus="ready")", "agent1"));
    ASSERT_EQ(Rows.RowCount(), 1);
    // The reference is used again after the marvin reply, so the merge has to complete this same
    // row object; replacing it would leave the reference dangling.
    auto& a = static_cast<TQxPerson&>(*Rows.Rows[0]);
    EXPECT_EQ(a.CasId(), QStringLiteral("m1001"));
    EXPECT_FALSE(a.PresenceComplete());
    Merge(dsMarvin, PersonOf("marvin", R"(~presenceId=4~sn="Berg"~messageAddress="m@x")", "m1001"));
    ASSERT_EQ(Rows.RowCount(), 1) << "the mapped agent once";
    EXPECT_EQ(a.MappedSource(), dsMarvin);
    EXPECT_EQ(a.CasPerson()->RecordID(), QStringLiteral("m1001"));
    EXPECT_EQ(a.SurName(), QStringLiteral("Berg"));
    // An equal surname is no reason to merge: the phone book person has no mapping to the agent
    // and gets a second row.
    Merge(dsPhoneBook, PersonOf("phonebook", R"(~sn="Berg")", "pb1"));
    EXPECT_EQ(Rows.RowCount(), 2);
}

// The mapping is used backwards here: m1001 leads to agent1, so the row is built as an agent row
// before any agent reply has come.
TEST_F(FinderMerge, MarvinPersonFirstBecomesTheAgentsRow)
{
    Merge(dsMarvin, PersonOf("marvin", R"(~presenceId=4~sn="Berg")", "m1001"));
    ASSERT_EQ(Rows.RowCount(), 1);
    auto* a = dynamic_cast<TQxPerson*>(Rows.Rows[0].get());
    ASSERT_NE(a, nullptr);
    // The row's key is the agent's and not the marvin id, which is how the agent's own reply finds
    // it afterwards.
    EXPECT_EQ(a->DBName(), QStringLiteral("1|agent1"));
    Merge(dsAgent, PersonOf("agent", R"(~isRegistered=1~agentStatus="ready")", "agent1"));
    EXPECT_EQ(Rows.RowCount(), 1);
    // Complete only now that both halves have arrived; in the test before, the agent's reply alone
    // left it false.
    EXPECT_TRUE(a->PresenceComplete());
    EXPECT_TRUE(a->IsRegistered());
}

TEST_F(FinderMerge, MarvinPersonOfADirectoryStaysApartAndOtherDirectoriesAreDropped)
{
    Merge(dsAgent, PersonOf("agent", R"(~isRegistered=1)", "agent1"));
    // m1001 is agent1's mapped id and would merge without a directory name. Here the reply's
    // directory equals the current one, so the person is shown, but in a row of its own.
    Merge(dsMarvin, PersonOf("marvin", R"(~sn="Berg")", "m1001"), QStringLiteral("north"),
          QStringLiteral("north"));
    EXPECT_EQ(Rows.RowCount(), 2) << "with a directory name the mapped person is not merged";
    Merge(dsMarvin, PersonOf("marvin", R"(~sn="Berg")", "m1002"), QStringLiteral("south"),
          QStringLiteral("north"));
    EXPECT_EQ(Rows.RowCount(), 2) << "another directory's persons are not shown";
}

// The AD and OCS persons share the id ad7, which is agent2's id under ocs. The AD person fills the
// merged place first and the OCS person then takes it over, so CasPerson() is read anew after each
// merge instead of being kept.
TEST_F(FinderMerge, AdThenOcsForAnAgentsMergedPerson)
{
    UseAttendanceSystem(QStringLiteral("ocs"));
    Merge(dsAgent, PersonOf("agent", R"(~givenName="Anna")", "agent2"));
    Merge(dsAD, PersonOf("ad", R"(~office="B4")", "ad7"));
    ASSERT_EQ(Rows.RowCount(), 1);
    auto& a = static_cast<TQxPerson&>(*Rows.Rows[0]);
    ASSERT_NE(a.CasPerson(), nullptr);
    EXPECT_EQ(a.CasPerson()->ClassName(), QStringLiteral("TADPerson"));
    Merge(dsOCS, PersonOf("ocs", R"(~presenceId=3500~sipUri="sip:anna")", "ad7"));
    ASSERT_EQ(Rows.RowCount(), 1);
    EXPECT_EQ(a.CasPerson()->ClassName(), QStringLiteral("TOCSPerson"));
    EXPECT_EQ(a.MappedSource(), dsOCS);
}

// No agent is mapped to ad8, so this is the same replacement between plain rows: the OCS person
// takes the AD row with its record id. ad9 has no such row and is added, which makes two.
TEST_F(FinderMerge, OcsReplacesItsDirectoryRow)
{
    Merge(dsAD, PersonOf("ad", R"(~sn="Lund")", "ad8"));
    Merge(dsOCS, PersonOf("ocs", R"(~presenceId=3500~sipUri="sip:lund")", "ad8"));
    ASSERT_EQ(Rows.RowCount(), 1);
    EXPECT_EQ(Rows.Rows[0]->ClassName(), QStringLiteral("TOCSPerson"));
    Merge(dsOCS, PersonOf("ocs", R"(~presenceId=3500)", "ad9"));
    EXPECT_EQ(Rows.RowCount(), 2);
}

// The agent's reply is accepted while the search runs and dropped once the final replies are in,
// but only with dsOCS among the sources. The second set, without OCS, drops nothing from the agent
// source.
TEST_F(FinderMerge, LateRepliesWhileOcsIsInUse)
{
    TFinderSources s;
    s.SetSources({dsAgent, dsAD, dsOCS});
    s.StartSearch();
    EXPECT_FALSE(DropSearchReply(s, dsAgent));
    s.Final(dsAgent, 0, false);
    s.Final(dsAD, 0, false);
    EXPECT_TRUE(DropSearchReply(s, dsAgent));
    EXPECT_FALSE(DropSearchReply(s, dsAD)) << "the directory's replies always merge";
    TFinderSources noOcs;
    noOcs.SetSources({dsAgent, dsAD});
    EXPECT_FALSE(DropSearchReply(noOcs, dsAgent));
}

// MergePresence returns the index of the row it changed, or -1 when no row matches. Row 0 holds
// m1001 inside the agent and row 1 holds it directly, so the result 0 and the unchanged type 4 in
// row 1 show that the search stops at the first match.
TEST_F(FinderMerge, PresenceGoesToTheFirstMatchingRowOnly)
{
    Merge(dsAgent, PersonOf("agent", R"(~presenceId=0)", "agent1"));
    Merge(dsMarvin, PersonOf("marvin", R"(~presenceId=4)", "m1001"));
    // A second, unmerged row of the same marvin person (another search's).
    Rows.AddRow(PersonOf("marvin", R"(~presenceId=4)", "m1001"));
    auto fresh = PersonOf("marvin", R"(~presenceId=9~presenceGuiDesc="Away"~forwarded=1)", "m1001");
    EXPECT_EQ(MergePresence(Rows, *fresh), 0);
    auto& a = static_cast<TQxPerson&>(*Rows.Rows[0]);
    EXPECT_EQ(a.CasPerson()->Presence()->PresenceType(), 9);
    EXPECT_TRUE(a.OwnPresence()->Forwarded()) << "the agent takes the merged person's forwarding";
    EXPECT_EQ(Rows.Rows[1]->Presence()->PresenceType(), 4);
    auto stranger = PersonOf("marvin", R"(~presenceId=9)", "m7777");
    EXPECT_EQ(MergePresence(Rows, *stranger), -1);
}

TEST_F(FinderMerge, TheRowIndexFindsTheRowsTheScanFinds)
{
    // Rows reached through a merged person (attendance id, OCS SIP URI), directly (class and
    // record id, an OCS row's SIP URI), a second row of the same person, and none.
    UseAttendanceSystem(QStringLiteral("ocs"));
    // The rows become 0 for agent2 with ad7 merged in, 1 for ad8, 2 and 3 for the two m1001
    // persons and 4 for agent5. AddRow puts a person in without merging, which is what allows the
    // duplicate.
    Merge(dsAgent, PersonOf("agent", R"(~givenName="Anna")", "agent2"));
    Merge(dsOCS, PersonOf("ocs", R"(~presenceId=3500~sipUri="sip:anna")", "ad7"));
    Rows.AddRow(PersonOf("ocs", R"(~presenceId=3500~sipUri="sip:lund")", "ad8"));
    Rows.AddRow(PersonOf("marvin", R"(~presenceId=4)", "m1001"));
    Rows.AddRow(PersonOf("marvin", R"(~presenceId=4)", "m1001"));
    Rows.AddRow(PersonOf("agent", R"(~presenceId=0)", "agent5"));
    // Some replies carry a SIP URI as their record id, so the lookup has to compare it with a
    // row's URI as well as with its id. The ad person with id m1001 checks that the class counts
    // too. The fourth entry is used again by its position below.
    const std::pair<const char*, std::unique_ptr<TPerson>> replies[] = {
        {"merged by id", PersonOf("ocs", R"(~presenceId=6000)", "ad7")},
        {"merged by SIP URI", PersonOf("ocs", R"(~presenceId=6000)", "sip:anna")},
        {"OCS row by SIP URI", PersonOf("ocs", R"(~presenceId=6000)", "sip:lund")},
        {"first of two", PersonOf("marvin", R"(~presenceId=9)", "m1001")},
        {"agent", PersonOf("agent", R"(~presenceId=0)", "agent5")},
        {"another class", PersonOf("ad", R"(~presenceId=9)", "m1001")},
        {"nobody", PersonOf("marvin", R"(~presenceId=9)", "m7777")}};
    // Built once all rows are in place, since an index describes the rows as they were when it was
    // made.
    TPresenceRowIndex index(Rows);
    for (const auto& [name, r] : replies) {
        bool scanThrough = false, indexThrough = false;
        const int scan = FindPresenceRow(Rows, *r, scanThrough);
        // The scan is the reference: the index must agree on the row and also on the flag set
        // alongside it, including for the reply that matches nobody.
        EXPECT_EQ(index.Find(Rows, *r, indexThrough), scan) << name;
        EXPECT_EQ(indexThrough, scanThrough) << name;
    }
    // The first of the two marvin rows takes the merge, the second keeps its state.
    bool through = false;
    const int first = FindPresenceRow(Rows, *replies[3].second, through);
    ASSERT_GE(first, 0);
    EXPECT_EQ(MergePresence(Rows, index, *replies[3].second), first);
    EXPECT_EQ(Rows.Rows[std::size_t(first)]->Presence()->PresenceType(), 9);
    EXPECT_EQ(Rows.Rows[std::size_t(first) + 1]->Presence()->PresenceType(), 4);
}

TEST_F(FinderMerge, TheKeptRowIndexServesWhileTheRowsStay)
{
    // Kept from reply to reply: presence merged through it leaves it fitting and finding what a
    // scan finds; rows sorted, removed, replaced or added make it unfit.
    const auto fill = [this] {
        // Clears the list first, because the test calls this again before each change. It leaves
        // three rows: agent1 with m1001 merged in, m1002, and the OCS person ad8.
        Rows.Rows.clear();
        Merge(dsAgent, PersonOf("agent", R"(~presenceId=0)", "agent1"));
        Merge(dsMarvin, PersonOf("marvin", R"(~presenceId=4)", "m1001"));
        Rows.AddRow(PersonOf("marvin", R"(~presenceId=4)", "m1002"));
        Rows.AddRow(PersonOf("ocs", R"(~presenceId=3500~sipUri="sip:lund")", "ad8"));
    };
    fill();
    TPresenceRowIndex index(Rows);
    // m1001 comes twice so that the index is also used after its own row has been changed by a
    // merge. The expected rows are 0, 1 and 0.
    for (const char* id : {"m1001", "m1002", "m1001"}) {
        auto r = PersonOf("marvin", R"(~presenceId=9)", id);
        bool through = false;
        const int scan = FindPresenceRow(Rows, *r, through);
        EXPECT_EQ(MergePresence(Rows, index, *r), scan) << id;
        EXPECT_TRUE(index.Fits(Rows)) << "after merging " << id;
    }
    using TChange = std::function<void(TRowList&)>;
    // Sorting and replacing leave three rows as before, so a check of the row count alone would
    // not notice them. The swap exchanges the first and last rows and relies on the three rows
    // from fill.
    const std::pair<const char*, TChange> changes[] = {
        {"sorted", [](TRowList& R) { std::swap(R.Rows[0], R.Rows[2]); }},
        {"last removed", [](TRowList& R) { R.Rows.pop_back(); }},
        {"row replaced", [](TRowList& R) { R.ReplaceRow(1, PersonOf("marvin", R"(~presenceId=4)", "m1003")); }},
        {"row added", [](TRowList& R) { R.AddRow(PersonOf("marvin", R"(~presenceId=4)", "m1003")); }}};
    for (const auto& [name, change] : changes) {
        fill();
        // Made after fill, which has just discarded the rows of the previous round; an older index
        // would not fit for that reason alone.
        const TPresenceRowIndex kept(Rows);
        ASSERT_TRUE(kept.Fits(Rows)) << name;
        change(Rows);
        EXPECT_FALSE(kept.Fits(Rows)) << name;
        // Built again, it finds the moved row where the scan does.
        auto r = PersonOf("ocs", R"(~presenceId=6000)", "sip:lund");
        bool scanThrough = false, indexThrough = false;
        // After the swap the sip:lund row is the first one, and after the removal it is gone. In
        // both cases a new index and the scan have to agree.
        EXPECT_EQ(TPresenceRowIndex(Rows).Find(Rows, *r, indexThrough), FindPresenceRow(Rows, *r, scanThrough))
            << name;
    }
}

// A completion reply fills in rows but never adds any here: m1001 reaches row 0 through agent1's
// mapping, while m5 has no row and is left out. The returned list names the changed rows, hence
// {0}. The surname read at the end comes from the marvin person, as the agent's reply had none.
TEST_F(FinderMerge, CompletionUpdatesRowsThatExist)
{
    Merge(dsAgent, PersonOf("agent", R"(~givenName="Anna")", "agent1"));
    std::vector<std::unique_ptr<TPerson>> v;
    v.push_back(PersonOf("marvin", R"(~sn="Berg")", "m1001"));
    v.push_back(PersonOf("marvin", R"(~sn="Nobody")", "m5"));
    auto reply = ReplyOf(std::move(v));
    EXPECT_EQ(MergeCompletionReply(Rows, *reply, dsMarvin), QList<int>{0});
    EXPECT_EQ(Rows.RowCount(), 1);
    EXPECT_EQ(Rows.Rows[0]->SurName(), QStringLiteral("Berg"));
}

} // namespace

} // namespace FinderMergeTestFile
