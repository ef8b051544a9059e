// The finder panel offscreen with a real agent object and GUI port against the simulated
// contact-centre server and its directory: typed searches and their requests, replies merged into
// one grid, the one-second gate, a panel closed while its search processes events, marking a
// merged agent and the requests of the marked-person tick, presence merged into the agent's row.
// The main window's reply rows are stood in for by the fake main window's hooks (they pass the
// replies on as the main window does). Timers are driven by their handlers.
#include "agent/gui/finder/tests/FinderPanelOnServer.h"

#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTimer>

#include <gtest/gtest.h>

// This file's own names, apart from those of the test files compiled with it.
namespace UniFinderPanelTestFile {

namespace
{

TEST_F(FinderPanelOnServer, TypedSearchMergesAnAgentWithItsMarvinPerson)
{
    const auto mark = Server.Received().size();
    Search(QStringLiteral("Andersson Alice"));
    const QString sent = LastText(QStringLiteral("searchUserInfo"));
    ASSERT_FALSE(sent.isEmpty());
    EXPECT_TRUE(sent.contains(QStringLiteral("field=\"sn\""))) << sent.toStdString();
    EXPECT_TRUE(sent.contains(QStringLiteral("field=\"givenName\""))) << sent.toStdString();
    EXPECT_TRUE(sent.contains(QStringLiteral("and"))) << sent.toStdString();
    EXPECT_EQ(ReceivedSince(mark, QStringLiteral("searchUserInfo")).size(), 1);
    QStringList keys = RowKeys();
    EXPECT_EQ(keys.count(QStringLiteral("1|agent1")), 1) << keys.join(QLatin1Char(',')).toStdString();
    EXPECT_FALSE(keys.contains(QStringLiteral("5|m1001"))) << "the marvin person is merged into its agent";
    // The "cmg" source is not the user's attendance system: its persons come as plain rows, and may
    // come after the search is done (they are not waited for).
    EXPECT_TRUE(waitFor([this] { return RowKeys().contains(QStringLiteral("6|c1001")); }));
    keys = RowKeys();
    auto* agent =
        dynamic_cast<TQxPerson*>(Panel->RowPerson(int(keys.indexOf(QStringLiteral("1|agent1"))) + 1));
    ASSERT_NE(agent, nullptr);
    ASSERT_NE(agent->CasPerson(), nullptr);
    EXPECT_EQ(agent->CasPerson()->RecordID(), QStringLiteral("m1001"));
    EXPECT_EQ(Panel->sbStatus[2]->text(), QStringLiteral("One match"))
        << "the agent row, when the search was done";
    // The grid shows the fields: Surname, First name, Status, Extension, Phone number, Email.
    EXPECT_EQ(Panel->qxgPersons->Captions(1), QStringLiteral("Surname"));
    EXPECT_EQ(Panel->qxgPersons->Captions(4), QStringLiteral("Extension"));
}

TEST_F(FinderPanelOnServer, ASecondSearchWithinASecondWaitsForTheTick)
{
    Search(QStringLiteral("Berg"));
    const auto mark = Server.Received().size();
    Panel->sbfFind->setText(QStringLiteral("Dahl"));
    Panel->pbnQuickFindClick();
    EXPECT_TRUE(Panel->tmrReSearch->isActive());
    EXPECT_EQ(Panel->tmrReSearch->interval(), 500);
    EXPECT_TRUE(ReceivedSince(mark, QStringLiteral("searchUserInfo")).isEmpty());
    ClockMs += 1500;
    Panel->tmrReSearchTimer();
    ASSERT_TRUE(waitFor([this] { return !SearchRunning(); }, std::chrono::milliseconds(5000)))
        << Panel->pbxSearch->isHidden() << Panel->Sources().Busy().Contains(dsAgent)
        << Panel->Sources().Busy().Contains(dsMarvin)
        << LastText(QStringLiteral("searchUserInfo")).toStdString()
        << W.J.With("main: UpdateSearchResult").size();
    ASSERT_TRUE(waitFor([&] { return ReceivedSince(mark, QStringLiteral("searchUserInfo")).size() == 1; }));
    EXPECT_TRUE(RowKeys().contains(QStringLiteral("6|c2001")));
}

TEST_F(FinderPanelOnServer, PanelClosedWhileItsSearchProcessesEventsSendsNothing)
{
    const auto mark = Server.Received().size();
    Panel->sbfFind->setText(QStringLiteral("Berg"));
    QPointer<TUniFinderFrm2> p(Panel);
    // An event waiting in the queue closes the panel while the search processes events.
    QTimer::singleShot(0, [this] {
        delete Panel;
        Panel = nullptr;
    });
    p->StartSearch();
    EXPECT_TRUE(p.isNull());
    QCoreApplication::processEvents();
    EXPECT_TRUE(ReceivedSince(mark, QStringLiteral("searchUserInfo")).isEmpty());
}

TEST_F(FinderPanelOnServer, MarkingAMergedAgentAsksItsDataAfterTheTick)
{
    Search(QStringLiteral("Andersson Alice"));
    const int row = int(RowKeys().indexOf(QStringLiteral("1|agent1"))) + 1;
    ASSERT_GT(row, 0);
    const auto mark = Server.Received().size();
    Panel->SetResultSelectionHidden(false);
    Panel->qxgPersons->SelectRow(row);
    Panel->ResultSelectionChanged();
    EXPECT_TRUE(Panel->tmrMarkedPerson->isActive());
    EXPECT_EQ(Panel->tmrMarkedPerson->interval(), 300);
    // Marking the same person again restarts nothing.
    Panel->tmrMarkedPerson->stop();
    Panel->ResultSelectionChanged();
    EXPECT_FALSE(Panel->tmrMarkedPerson->isActive());
    Panel->tmrMarkedPersonTimer();
    ASSERT_TRUE(waitFor([&] { return ReceivedSince(mark, QStringLiteral("getLineStatus")).size() == 1; }));
    const QStringList sent = ReceivedSince(mark);
    EXPECT_EQ(sent.count(QStringLiteral("getUserPresence")), 1) << sent.join(QLatin1Char(',')).toStdString();
    // The agent's own, its marvin person's, and those this system keeps for the marvin person.
    EXPECT_EQ(sent.count(QStringLiteral("getOperatorMessages")), 3)
        << sent.join(QLatin1Char(',')).toStdString();
    EXPECT_TRUE(LastText(QStringLiteral("getUserPresence")).contains(QStringLiteral("m1001")));
    // Without a call the marked agent's queue position is not asked.
    EXPECT_EQ(sent.count(QStringLiteral("getPlaceInQueueStatus")), 0);
    // Without "1" no line status is asked.
    LineStatus = QStringLiteral("true");
    Panel->tmrMarkedPersonTimer();
    ASSERT_TRUE(waitFor([&] { return ReceivedSince(mark, QStringLiteral("getUserPresence")).size() == 2; }));
    EXPECT_EQ(ReceivedSince(mark, QStringLiteral("getLineStatus")).size(), 1);
}

TEST_F(FinderPanelOnServer, ACompletionSearchDuringASearchLeavesTheSearchsRepliesDelivered)
{
    Panel->sbfFind->setText(QStringLiteral("Andersson Alice"));
    Panel->pbnQuickFindClick();
    ASSERT_TRUE(SearchRunning());
    // Under the panel's own name this search would replace the running one, whose sources would
    // stay busy for good.
    Panel->RequestMergedPerson(dsMarvin, QStringLiteral("m1001"));
    ASSERT_TRUE(waitFor([this] { return !SearchRunning(); }));
    EXPECT_TRUE(RowKeys().contains(QStringLiteral("1|agent1")));
    EXPECT_EQ(Panel->sbStatus[2]->text(), QStringLiteral("One match"));
}

TEST_F(FinderPanelOnServer, PresenceRepliesUpdateTheMergedRowOnly)
{
    Search(QStringLiteral("Andersson Alice"));
    const int row = int(RowKeys().indexOf(QStringLiteral("1|agent1"))) + 1;
    ASSERT_GT(row, 0);
    Panel->SetResultSelectionHidden(false);
    Panel->qxgPersons->SelectRow(row);
    Panel->ResultSelectionChanged();
    Panel->tmrMarkedPersonTimer();
    // The presence reply of the marvin person lands in the agent's merged person.
    ASSERT_TRUE(waitFor([this] { return !Panel->Sources().Busy().Contains(dsMarvin); }));
    auto* agent = dynamic_cast<TQxPerson*>(Panel->RowPerson(row));
    ASSERT_NE(agent, nullptr);
    ASSERT_NE(agent->CasPerson(), nullptr);
    EXPECT_EQ(Panel->Sources()[dsMarvin].Search, ssOkay);
    // The merged rows' redraw is not left held back.
    EXPECT_FALSE(Panel->qxgPersons->Grid->Updating());
    // A reply for another directory is ignored.
    TQxObjectList other;
    other.SetOwnsObjects(false);
    const int before = agent->CasPerson()->Presence() ? agent->CasPerson()->Presence()->PresenceType() : -99;
    Panel->SetUserPresence(&other, dsMarvin, true, 0, QStringLiteral("south"));
    EXPECT_EQ(agent->CasPerson()->Presence() ? agent->CasPerson()->Presence()->PresenceType() : -99, before);
}

// The rows found by presence ids are kept from one reply to the next: after the grid is sorted
// (the merged agent's row moved) and after a new search, a pushed presence still reaches the
// agent's row.
TEST_F(FinderPanelOnServer, PresenceFollowsTheAgentsRowThroughASortAndANewSearch)
{
    const auto rowOfAgent = [this] { return int(RowKeys().indexOf(QStringLiteral("1|agent1"))) + 1; };
    const auto markAgent = [&] {
        Panel->SetResultSelectionHidden(false);
        Panel->qxgPersons->SelectRow(rowOfAgent());
        Panel->ResultSelectionChanged();
        Panel->tmrMarkedPersonTimer();
        ASSERT_TRUE(waitFor([this] { return !Panel->Sources().Busy().Contains(dsMarvin); }));
    };
    const auto push = [this](const char* Type) {
        std::vector<QString> pushes;
        QString error;
        ASSERT_TRUE(Directory.SetPresence(QStringLiteral("marvin"), QStringLiteral("m1001"), QLatin1String(Type),
                                          QString(), QString(), pushes, error))
            << error.toStdString();
        ASSERT_FALSE(pushes.empty()) << "m1001 is watched";
        for (const QString& t : pushes)
            Server.Send(t);
    };
    const auto agentPresence = [&] {
        const auto* a = dynamic_cast<TQxPerson*>(Panel->RowPerson(rowOfAgent()));
        return a && a->CasPerson() && a->CasPerson()->Presence() ? a->CasPerson()->Presence()->PresenceType() : -99;
    };
    Search(QStringLiteral("A"));
    ASSERT_GT(Panel->qxgPersons->RowCount(), 2) << RowKeys().join(QLatin1Char(' ')).toStdString();
    markAgent();
    push("7");
    ASSERT_TRUE(waitFor([&] { return agentPresence() == 7; }));
    // Sorted so that the agent's row moves.
    const int before = rowOfAgent();
    for (int c = 0; c < Panel->qxgPersons->ColCount() && rowOfAgent() == before; ++c)
        for (bool forward : {true, false})
            if (rowOfAgent() == before)
                Panel->qxgPersons->Sort(c, forward);
    ASSERT_NE(rowOfAgent(), before) << RowKeys().join(QLatin1Char(' ')).toStdString();
    push("8");
    EXPECT_TRUE(waitFor([&] { return agentPresence() == 8; })) << "after the sort";
    // A new search: other persons in the rows.
    Search(QStringLiteral("Andersson Alice"));
    markAgent();
    push("9");
    EXPECT_TRUE(waitFor([&] { return agentPresence() == 9; })) << "after a new search";
}

// A new call looks up its caller by the key its data names; the number loses "+" and its country
// code. A second activation of the same call and data changes of the call search nothing again.
TEST_F(FinderPanelOnServer, ANewCallSearchesItsCallerOnce)
{
    const auto mark = Server.Received().size();
    ActivateCall(7, QStringLiteral("inbound"),
                 {{QStringLiteral("ufSearchKeyCalledPart"), QStringLiteral("Ani")},
                  {QStringLiteral("Ani"), QStringLiteral("+468551002")}});
    Panel->RefreshData(true);
    ASSERT_TRUE(waitFor([this] { return !SearchRunning(); }));
    ASSERT_EQ(ReceivedSince(mark, QStringLiteral("searchUserInfo")).size(), 1);
    const QString sent = LastText(QStringLiteral("searchUserInfo"));
    for (const char* field : {"telephoneNumber", "extension", "mobile", "homePhone", "exchange", "pager"})
        EXPECT_TRUE(sent.contains(QStringLiteral("field=\"%1\"").arg(QLatin1String(field))))
            << sent.toStdString();
    EXPECT_TRUE(sent.contains(QStringLiteral("\"8551002\""))) << sent.toStdString();
    EXPECT_FALSE(sent.contains(QStringLiteral("468551002"))) << sent.toStdString();
    EXPECT_EQ(Panel->AutoSearchMadeForContactId(), 7);
    ASSERT_EQ(Panel->OngoingCalls().size(), 1u);
    EXPECT_FALSE(Panel->OngoingCalls()[0].Enquiry);
    Panel->RefreshData(true);
    Panel->UpdateContactKey(7, QStringLiteral("Ani"), QStringLiteral("123"));
    QCoreApplication::processEvents();
    EXPECT_EQ(ReceivedSince(mark, QStringLiteral("searchUserInfo")).size(), 1);
    // The call ended: it leaves the list.
    Model.SetContacts({});
    Model.SendState();
    ASSERT_TRUE(waitFor([this] { return Agent->ActiveContact() == nullptr; }));
    Panel->RefreshData(true);
    EXPECT_TRUE(Panel->OngoingCalls().empty());
}

// The caller found by the calling number is kept for the call when it is the only row.
TEST_F(FinderPanelOnServer, TheOnlyPersonFoundByTheCallingNumberIsKeptForTheCall)
{
    ActivateCall(8, QStringLiteral("inbound"),
                 {{QStringLiteral("ufSearchKeyCallingPart"), QStringLiteral("Ani")},
                  {QStringLiteral("Ani"), QStringLiteral("1002")}});
    Panel->RefreshData(true);
    ASSERT_TRUE(waitFor([this] { return !SearchRunning(); }));
    ASSERT_EQ(RowKeys(), QStringList{QStringLiteral("5|m1002")});
    EXPECT_EQ(Panel->AutoSearchMadeForContactId(), 0) << "a calling-party search is not the contact's own";
    ASSERT_EQ(Panel->OngoingCalls().size(), 1u);
    ASSERT_NE(Panel->OngoingCalls()[0].Person, nullptr);
    EXPECT_EQ(Panel->OngoingCalls()[0].Person->RecordID(), QStringLiteral("m1002"));
}

// Which calls search whom: a DID call for another agent searches that agent by record id and asks
// its personal-queue status; one for the agent itself, and an outgoing call, search nothing.
TEST_F(FinderPanelOnServer, AgentAndNoSearchCases)
{
    struct Case {
        const char* Type;
        const char* Did;
        bool Searches;
    };
    int id = 20;
    for (const Case& c : {Case{"inbound", "agent1", true}, Case{"inbound", "agent9", false},
                          Case{"outbound", "agent1", false}}) {
        SCOPED_TRACE(std::string(c.Type) + " " + c.Did);
        const auto mark = Server.Received().size();
        ActivateCall(++id, QLatin1String(c.Type),
                     {{QStringLiteral("ufSearchKeyCalledPart"), QStringLiteral("didAgentName")},
                      {QStringLiteral("didAgentName"), QLatin1String(c.Did)}});
        Panel->RefreshData(true);
        ASSERT_TRUE(waitFor([this] { return !SearchRunning(); }));
        if (!c.Searches) {
            QCoreApplication::processEvents();
            EXPECT_TRUE(ReceivedSince(mark, QStringLiteral("searchUserInfo")).isEmpty());
            continue;
        }
        ASSERT_TRUE(waitFor(
            [&] { return ReceivedSince(mark, QStringLiteral("getPlaceInQueueStatus")).size() == 1; }));
        const QString sent = LastText(QStringLiteral("searchUserInfo"));
        EXPECT_TRUE(sent.contains(QStringLiteral("field=\"recordId\""))) << sent.toStdString();
        EXPECT_TRUE(sent.contains(QStringLiteral("agent1"))) << sent.toStdString();
        EXPECT_TRUE(RowKeys().contains(QStringLiteral("1|agent1")))
            << sent.toStdString() << RowKeys().join(QLatin1Char(',')).toStdString();
        EXPECT_EQ(Panel->AutoSearchMadeForContactId(), id);
    }
}

} // namespace

} // namespace UniFinderPanelTestFile
