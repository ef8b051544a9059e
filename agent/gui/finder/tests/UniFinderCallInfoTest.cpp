// The call information through the real panel against the simulated server: a DID call forwarded
// by another agent shows that agent as a link whose click searches it; the marked agent's queue
// position is asked during a call and its row fills only for a position above 0; without a
// contact both grids are empty and one column wide; the single person found for a called party
// is marked at once, for a calling party not.
#include "agent/gui/finder/tests/FinderPanelOnServer.h"

#include "agent/gui/finder/FinderShapeU.h"
#include "sim/ccserver/CcQueueQueries.h"

#include <gtest/gtest.h>

// This file's own names, apart from those of the test files compiled with it.
namespace UniFinderCallInfoTestFile {

namespace
{

class FinderCallInfo : public FinderPanelOnServer
{
protected:
    void SetUp() override
    {
        Queries.Install(Server);
        FinderPanelOnServer::SetUp();
        // The main window's pass-through, by name: the core hands the position before the trend.
        W.Main.OnPlaceInQueueStatus = [this](const QString& Name, int NonPaused, int Position, int Trend) {
            ++QueueReplies;
            if (Panel)
                Panel->SetAgentQueueInfo(Name, NonPaused, Trend, Position);
        };
    }
    QString Left(int C, int R) const { return Panel->sgAttCallInfo1->Cells(C, R); }
    QString Right(int C, int R) const { return Panel->sgAttCallInfo2->Cells(C, R); }

    int QueueReplies = 0;
};

TEST_F(FinderCallInfo, ADidCallForwardedByAnotherAgentLinksThatAgent)
{
    ActivateCall(21, QStringLiteral("ivr"),
                 {{QStringLiteral("media"), QStringLiteral("call")},
                  {QStringLiteral("contactSourceType"), QStringLiteral("ivr")},
                  {QStringLiteral("CallSource"), QStringLiteral("forwarded")},
                  {QStringLiteral("subContactType"), QStringLiteral("did")},
                  {QStringLiteral("ufSearchKeyCalledPart"), QStringLiteral("didAgentName")},
                  {QStringLiteral("didAgentName"), QStringLiteral("agent1")}});
    Panel->RefreshData(true);
    ASSERT_TRUE(waitFor([this] { return !SearchRunning(); }));
    EXPECT_EQ(Left(0, 0), QStringLiteral("Forwarded"));
    EXPECT_EQ(Left(0, 4), QStringLiteral("agent1"));
    EXPECT_TRUE(Panel->DrawAgentNameAsLink());
    // The call's frame is the active one.
    EXPECT_EQ(Panel->shAttCallInfo1->PenWidth(), 2);
    EXPECT_EQ(Panel->shAttCallInfo2->PenWidth(), 1);

    Panel->ClearResult();
    ClockMs += 2000;
    const auto mark = Server.Received().size();
    Panel->FollowAgentLink();
    ASSERT_TRUE(waitFor([this] { return !SearchRunning(); }));
    ASSERT_EQ(ReceivedSince(mark, QStringLiteral("searchUserInfo")).size(), 1u);
    EXPECT_TRUE(LastText(QStringLiteral("searchUserInfo")).contains(QStringLiteral("\"agent1\"")));
    EXPECT_TRUE(RowKeys().contains(QStringLiteral("1|agent1"))) << RowKeys().join(',').toStdString();
    // Not an enquiry: no queue position asked for the link.
    EXPECT_TRUE(ReceivedSince(mark, QStringLiteral("getPlaceInQueueStatus")).isEmpty());
}

TEST_F(FinderCallInfo, TheQueuePositionRowFillsOnlyAboveZero)
{
    ActivateCall(22, QStringLiteral("inbound"),
                 {{QStringLiteral("media"), QStringLiteral("call")},
                  {QStringLiteral("contactSourceType"), QStringLiteral("inbound")},
                  {QStringLiteral("CallSource"), QStringLiteral("external")},
                  {QStringLiteral("Ani"), QStringLiteral("0701")}});
    Panel->RefreshData(true);
    ASSERT_TRUE(waitFor([this] { return !SearchRunning(); }));
    EXPECT_EQ(Left(0, 0), QStringLiteral("External"));
    EXPECT_EQ(Left(1, 0), QStringLiteral("0701"));
    EXPECT_EQ(Panel->sgAttCallInfo1->ColCount(), 2);

    Queries.SetPlaceInQueueStatus(1, 0, 5);
    ClockMs += 2000;
    Search(QStringLiteral("Andersson Alice"));
    const int row = int(RowKeys().indexOf(QStringLiteral("1|agent1"))) + 1;
    ASSERT_GT(row, 0);
    const auto mark = Server.Received().size();
    Panel->SetResultSelectionHidden(false);
    Panel->qxgPersons->SelectRow(row);
    Panel->ResultSelectionChanged();
    Panel->tmrMarkedPerson->stop();
    Panel->tmrMarkedPersonTimer();
    ASSERT_TRUE(waitFor([this] { return QueueReplies == 1; }));
    EXPECT_EQ(ReceivedSince(mark, QStringLiteral("getPlaceInQueueStatus")).size(), 1u);
    EXPECT_TRUE(LastText(QStringLiteral("getPlaceInQueueStatus")).contains(QStringLiteral("agent1")));
    // The marked person is shown; position 0 leaves the row empty.
    EXPECT_TRUE(Panel->ValuesForMarkedRowDisplayed());
    EXPECT_TRUE(Right(0, 0).contains(QStringLiteral("Alice"))) << Right(0, 0).toStdString();
    EXPECT_EQ(Right(0, 4), QString());

    Queries.SetPlaceInQueueStatus(1, 3, 5);
    Panel->tmrMarkedPersonTimer();
    ASSERT_TRUE(waitFor([this] { return QueueReplies == 2; }));
    EXPECT_EQ(Right(0, 4), QStringLiteral("Queue pos: 3"));

    // The call ends: both grids empty, the left one column wide, both frames cold.
    Model.SetContacts({});
    Model.SendState();
    ASSERT_TRUE(waitFor([this] { return Agent->ActiveContact() == nullptr; }));
    Panel->RefreshData(true);
    for (int r = 0; r < 5; ++r) {
        EXPECT_EQ(Left(0, r), QString()) << r;
        EXPECT_EQ(Right(0, r), QString()) << r;
    }
    EXPECT_EQ(Panel->sgAttCallInfo1->ColCount(), 1);
    EXPECT_EQ(Panel->shAttCallInfo1->PenWidth(), 1);
    EXPECT_FALSE(Panel->ValuesForMarkedRowDisplayed());
}

TEST_F(FinderCallInfo, TheSingleHitOfACalledPartySearchIsMarked)
{
    ccsim::TCcPerson p{QStringLiteral("agent"),
                       QStringLiteral("agent7"),
                       QString(),
                       QStringLiteral("North"),
                       {},
                       {},
                       {},
                       {}};
    p.Attributes = {{QStringLiteral("givenName"), QStringLiteral("Gunnel")},
                    {QStringLiteral("sn"), QStringLiteral("Ek")},
                    {QStringLiteral("telephoneNumber"), QStringLiteral("0855577123")},
                    {QStringLiteral("isRegistered"), QStringLiteral("1")},
                    {QStringLiteral("agentStatus"), QStringLiteral("ready")}};
    Directory.AddPerson(p);
    // The search key names the called party: the one person found is marked and shown at once.
    ActivateCall(31, QStringLiteral("inbound"),
                 {{QStringLiteral("media"), QStringLiteral("call")},
                  {QStringLiteral("contactSourceType"), QStringLiteral("inbound")},
                  {QStringLiteral("CallSource"), QStringLiteral("external")},
                  {QStringLiteral("ufSearchKeyCalledPart"), QStringLiteral("Ani")},
                  {QStringLiteral("Ani"), QStringLiteral("+46855577123")}});
    Panel->RefreshData(true);
    ASSERT_TRUE(waitFor([this] { return !SearchRunning(); }));
    ASSERT_EQ(RowKeys(), QStringList{QStringLiteral("1|agent7")});
    ASSERT_NE(Panel->MarkedPerson(), nullptr);
    EXPECT_EQ(Panel->MarkedPerson()->RecordID(), QStringLiteral("agent7"));
    EXPECT_EQ(Left(0, 0), QStringLiteral("External"));
    EXPECT_EQ(Left(1, 0), QStringLiteral("+46855577123"));
    // The marked-person tick shows the person beside the call.
    ASSERT_TRUE(Panel->tmrMarkedPerson->isActive());
    Panel->tmrMarkedPerson->stop();
    Panel->tmrMarkedPersonTimer();
    EXPECT_TRUE(Panel->ValuesForMarkedRowDisplayed());
    EXPECT_TRUE(Right(0, 0).contains(QStringLiteral("Gunnel"))) << Right(0, 0).toStdString();

    // A call naming its calling party leaves the single hit unmarked.
    Model.SetContacts({});
    Model.SendState();
    ASSERT_TRUE(waitFor([this] { return Agent->ActiveContact() == nullptr; }));
    Panel->RefreshData(true);
    ActivateCall(32, QStringLiteral("inbound"),
                 {{QStringLiteral("media"), QStringLiteral("call")},
                  {QStringLiteral("contactSourceType"), QStringLiteral("inbound")},
                  {QStringLiteral("CallSource"), QStringLiteral("external")},
                  {QStringLiteral("ufSearchKeyCallingPart"), QStringLiteral("Ani")},
                  {QStringLiteral("Ani"), QStringLiteral("+46855577123")}});
    Panel->RefreshData(true);
    ASSERT_TRUE(waitFor([this] { return !SearchRunning(); }));
    ASSERT_EQ(RowKeys(), QStringList{QStringLiteral("1|agent7")});
    EXPECT_EQ(Panel->MarkedPerson(), nullptr);
}

} // namespace

} // namespace UniFinderCallInfoTestFile
