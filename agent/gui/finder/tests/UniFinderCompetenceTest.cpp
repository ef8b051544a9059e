// The Competence tab through the real panel against the simulated server: the rows of a
// sub-area for a call, the marked queue's figures asked once after the marking tick and shown
// (unknown figures empty), and the agent figures shown only for the matching requirement.
#include "agent/gui/finder/tests/FinderPanelOnServer.h"

#include "agent/link/EngineMessagesU.h"
#include "agent/model/AreaU.h"
#include "agent/model/DomainU.h"
#include "sim/ccserver/CcQueueQueries.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>

#include <gtest/gtest.h>

namespace
{

class FinderCompetence : public FinderPanelOnServer
{
protected:
    void SetUp() override
    {
        Queries.Install(Server);
        FinderPanelOnServer::SetUp();
        Area = std::make_unique<TOrgArea>(QStringLiteral("area1"), QStringLiteral("Area"));
        Sales = new TSubArea(QStringLiteral("sub1"), QStringLiteral("Sales"), Area.get());
        Area->InsertSubArea(Sales);
        Sales->Skills().Add(new TQxObject(QString(), QStringLiteral("sk1"), nullptr, QStringLiteral("English"), true));
        auto domain = [&](const char* Name, const char* Gui, const char* Media, const char* Info, const char* Dynamic) {
            return new TDomain(QString::fromLatin1(Name), Area.get(), QString::fromLatin1(Gui),
                               QString::fromLatin1(Media), QStringLiteral("incoming"), QStringLiteral("push"),
                               QString::fromLatin1(Info), QString::fromLatin1(Dynamic), true, 0, 0, false);
        };
        Sales->Domains().Add(domain("q1", "Order Desk", "call", "Orders by phone", "static"));
        Sales->Domains().Add(domain("q2", "Mail Orders", "email", "", "static"));
        Sales->Domains().Add(domain("q3", "Agents", "call", "", "agents"));
        delete Panel;
        TFinderSession s;
        s.UserName = QStringLiteral("agent9");
        s.CanUse = [](const QString&) { return true; };
        s.Config = [](const QString&) { return QString(); };
        s.Setting = [](const QString&) { return QString(); };
        s.Send = [this](std::unique_ptr<TQxMessage> M) {
            if (dynamic_cast<MGetQueueInfo*>(M.get()))
                ++QueueInfoSent;
            Agent->Send(std::move(M));
        };
        s.NowMs = [this] { return ClockMs; };
        s.ActiveContact = [this] { return Agent->ActiveContact(); };
        s.Contacts = [this] { return Agent->CurrentContactList(); };
        s.OrgArea = [this] { return Area.get(); };
        Panel = new TUniFinderFrm2(nullptr, s);
        Panel->OnCreate();
        Panel->Initialize();
        // The main window's pass-through of the figures.
        W.Main.OnQueueInfo = [this](const MQueueInfo& M) {
            if (Panel)
                Panel->SetQueueInfo(const_cast<MQueueInfo&>(M).ExtractQueueInfo());
        };
        W.Main.OnInquiryAgentInfo = [this](const MInquiryAgentInfo& M) {
            if (Panel)
                Panel->SetInquiryAgentInfo(M.SubAreaName(), M.DomainName(), M.Skill(), M.AgentsNonPaused(),
                                           M.ReadyAgents());
        };
    }
    void TearDown() override
    {
        delete Panel;
        Panel = nullptr;
        Sales->FreeObjects();
        FinderPanelOnServer::TearDown();
    }
    QStringList Names() const
    {
        QStringList out;
        for (int r = 1; r < Panel->qxgQueue1->RowCount(); ++r)
            if (Panel->qxgQueue1->QxObjects(r))
                out << Panel->qxgQueue1->Cells(2, r);
        return out;
    }
    int Sent(const QString& Identifier, std::size_t Mark) const
    {
        return int(ReceivedSince(Mark, Identifier).size());
    }

    ccsim::TCcQueueQueries Queries;
    int QueueInfoSent = 0;
    std::unique_ptr<TOrgArea> Area;
    TSubArea* Sales = nullptr;
};

TEST_F(FinderCompetence, AMarkedQueueGetsItsFiguresOnceAfterTheTick)
{
    Queries.SetQueueFigure(QStringLiteral("q1"), QStringLiteral("numberOfAvailableAgents"), 2);
    Queries.SetQueueFigure(QStringLiteral("q1"), QStringLiteral("estQueueTime"), 75);
    Queries.SetInquiryAgents(4, 1);
    ActivateCall(31, QStringLiteral("inbound"), {{QStringLiteral("media"), QStringLiteral("call")}});
    Panel->UpdateButtons();
    Panel->SetActiveTab(Panel->pcTabs->indexOf(Panel->tsComp));
    Panel->cbSub1->setCurrentIndex(Panel->cbSub1->findText(QStringLiteral("Sales")));
    Q_EMIT Panel->cbSub1->activated(Panel->cbSub1->currentIndex());
    // A call contact: no personal queue, the dynamic queue left out, queues before skills.
    EXPECT_EQ(Names(), (QStringList{"Order Desk", "Mail Orders", "English"}));
    // "Queueable" keeps what the call can be placed in.
    Panel->rbShowOnlyQueueable->click();
    EXPECT_EQ(Names(), QStringList{"Order Desk"});
    Panel->rbShowAll->click();
    // The second word's beginning finds the queue; a part inside a word does not.
    Panel->edSearch->setText(QStringLiteral("desk"));
    Panel->FillQueueGrid(true);
    EXPECT_EQ(Names(), QStringList{"Order Desk"});
    Panel->edSearch->setText(QStringLiteral("esk"));
    Panel->FillQueueGrid(false);
    EXPECT_TRUE(Names().isEmpty());
    Panel->edSearch->clear();
    Panel->FillQueueGrid(false);

    const auto mark = Server.Received().size();
    Panel->SetCompFocusRole(2);
    Panel->qxgQueue1->SelectRow(1);
    Panel->qxgQueue1SelectionChanged();
    Panel->qxgQueue1SelectionChanged();
    EXPECT_TRUE(Panel->tmrMarkedQueue->isActive());
    EXPECT_EQ(Panel->tmrMarkedQueue->interval(), 300);
    EXPECT_TRUE(Panel->btnToQ1->isEnabled());
    EXPECT_EQ(Panel->btnToQ1->toolTip(), QStringLiteral("Place the contact in queue Orders by phone"));
    EXPECT_EQ(Panel->btnCall1->toolTip(),
              QStringLiteral("Enquire ready agent in sub area Sales serving queue Orders by phone."));
    // The focus role's own request went before the marking; count from the tick on.
    const int before = QueueInfoSent;
    Panel->tmrMarkedQueue->stop();
    Panel->tmrMarkedQueueTimer();
    ASSERT_TRUE(waitFor([&] { return Panel->lblToQueueQueueTimeValue->text() == QStringLiteral("01:15"); }));
    EXPECT_EQ(QueueInfoSent, before + 1);
    const QString asked = LastText(QStringLiteral("getQueueInfo"));
    for (const char* f : {"numberOfAvailableAgents", "estQueueTime", "estQueuePosition"})
        EXPECT_TRUE(asked.contains(QLatin1String(f))) << asked.toStdString();
    EXPECT_EQ(Panel->lblToQueueAvailableValue->text(), QStringLiteral("2"));
    EXPECT_EQ(Panel->lblToQueueQueuePosValue->text(), QString()); // not known
    ASSERT_TRUE(waitFor([&] { return Panel->lblAgentAvailableValue->text() == QStringLiteral("4"); }));
    EXPECT_EQ(Panel->lblAgentReadyValue->text(), QStringLiteral("1"));
    EXPECT_GE(Sent(QStringLiteral("getInquiryAgentInfo"), mark), 1);
    // Figures of another requirement are not shown.
    Panel->SetInquiryAgentInfo(QStringLiteral("sub9"), QStringLiteral("q9"), QString(), 7, 7);
    EXPECT_EQ(Panel->lblAgentAvailableValue->text(), QStringLiteral("4"));

    // The search edit in the focus role shows "-" and asks no agent figures.
    const auto typed = Server.Received().size();
    Panel->SetCompFocusRole(1);
    EXPECT_EQ(Panel->lblToQueueAvailableValue->text(), QStringLiteral("-"));
    EXPECT_EQ(Panel->lblAgentAvailableValue->text(), QStringLiteral("-"));
    QCoreApplication::processEvents();
    EXPECT_EQ(Sent(QStringLiteral("getInquiryAgentInfo"), typed), 0);
}

TEST_F(FinderCompetence, FavouritesToggleOnTheStarColumn)
{
    Panel->SetActiveTab(Panel->pcTabs->indexOf(Panel->tsComp));
    Panel->cbSub1->setCurrentIndex(Panel->cbSub1->findText(QStringLiteral("Sales")));
    Q_EMIT Panel->cbSub1->activated(Panel->cbSub1->currentIndex());
    ASSERT_EQ(Panel->qxgQueue1->Cells(0, 2), QStringLiteral("1"));
    Panel->qxgQueue1->OnCellClick(Panel->qxgQueue1, 0, 2);
    EXPECT_EQ(Panel->qxgQueue1->Cells(0, 2), QStringLiteral("0"));
    EXPECT_EQ(Panel->FavouriteQueues(), QStringList{"q2"});
    Panel->FillQueueGrid(false);
    EXPECT_EQ(Panel->qxgQueue1->Cells(0, 2), QStringLiteral("0"));
    Panel->qxgQueue1->OnCellClick(Panel->qxgQueue1, 0, 2);
    EXPECT_TRUE(Panel->FavouriteQueues().isEmpty());
}

} // namespace
