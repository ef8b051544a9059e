// The agent filter through the real panel against the simulated server: the hint line by login
// state, boxes and level; the skill and queue boxes and the choices they keep; and what a search
// with the filter sends.
#include "agent/gui/finder/tests/FinderPanelOnServer.h"

#include "agent/model/AreaU.h"
#include "agent/model/DomainU.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>

#include <gtest/gtest.h>

namespace
{

class FinderAgentFilter : public FinderPanelOnServer
{
protected:
    void SetUp() override
    {
        FinderPanelOnServer::SetUp();
        Area = std::make_unique<TOrgArea>(QStringLiteral("area1"), QStringLiteral("Area"));
        Sales = new TSubArea(QStringLiteral("sub1"), QStringLiteral("Sales"), Area.get());
        Support = new TSubArea(QStringLiteral("sub2"), QStringLiteral("Support"), Area.get());
        Area->InsertSubArea(Sales);
        Area->InsertSubArea(Support);
        Sales->Skills().Add(new TQxObject(QString(), QStringLiteral("sk2"), nullptr, QStringLiteral("Spanish"), true));
        Sales->Skills().Add(new TQxObject(QString(), QStringLiteral("sk1"), nullptr, QStringLiteral("English"), true));
        Support->Skills().Add(new TQxObject(QString(), QStringLiteral("sk1"), nullptr, QStringLiteral("English"), true));
        auto domain = [&](const char* Name, const char* Gui, const char* Distribution, const char* Dynamic) {
            return new TDomain(QString::fromLatin1(Name), Area.get(), QString::fromLatin1(Gui), QStringLiteral("call"),
                               QStringLiteral("incoming"), QString::fromLatin1(Distribution), QString(),
                               QString::fromLatin1(Dynamic), true, 0, 0, false);
        };
        Sales->Domains().Add(domain("q1", "Orders", "push", "static"));
        Sales->Domains().Add(domain("q2", "Callbacks", "pull", "static"));
        Sales->Domains().Add(domain("q3", "Agents", "push", "agents"));
        delete Panel;
        Panel = nullptr;
        Panel = MakeFilterPanel();
    }
    void TearDown() override
    {
        delete Panel;
        Panel = nullptr;
        for (TSubArea* s : {Sales, Support})
            s->FreeObjects();
        FinderPanelOnServer::TearDown();
    }
    TUniFinderFrm2* MakeFilterPanel()
    {
        TFinderSession s;
        s.UserName = QStringLiteral("agent9");
        s.AttendanceSystem = QStringLiteral("marvin");
        s.MarvinEnabled = true;
        s.CanUse = [](const QString&) { return true; };
        s.Config = [](const QString&) { return QString(); };
        s.Setting = [](const QString&) { return QString(); };
        s.Send = [this](std::unique_ptr<TQxMessage> M) { Agent->Send(std::move(M)); };
        s.NowMs = [this] { return ClockMs; };
        s.ActiveContact = [this] { return Agent->ActiveContact(); };
        s.Contacts = [this] { return Agent->CurrentContactList(); };
        s.OrgArea = [this] { return Area.get(); };
        auto* p = new TUniFinderFrm2(nullptr, s);
        p->OnCreate();
        p->Initialize();
        return p;
    }
    void Choose(QComboBox* Box, int Index)
    {
        Box->setCurrentIndex(Index);
        Q_EMIT Box->activated(Index);
    }
    QStringList Items(QComboBox* Box) const
    {
        QStringList out;
        for (int i = 0; i < Box->count(); ++i)
            out << Box->itemText(i);
        return out;
    }

    std::unique_ptr<TOrgArea> Area;
    TSubArea* Sales = nullptr;
    TSubArea* Support = nullptr;
};

} // namespace

TEST_F(FinderAgentFilter, HintFollowsLoginStateBoxesAndLevel)
{
    EXPECT_EQ(Panel->lblFilterHint->text(), QStringLiteral("Find all agents. Subarea: [All]"));
    // The choices work while the box is checked.
    Panel->dgbQxFilter->setChecked(true);
    struct Case {
        QRadioButton* Login;
        bool Inq, PQ;
        const char* Text;
    };
    // (The boxes count only while enabled; no contact here, so they are enabled by hand.)
    const Case cases[] = {
        {Panel->rbLoggedIn, false, false, "Find logged in agents"},
        {Panel->rbLoggedIn, true, false, "Find logged in agents working with enquiry"},
        {Panel->rbLoggedIn, false, true, "Find logged in agents available for placement in personal queue"},
        {Panel->rbOnlyReady, true, true,
         "Find ready agents working with enquiry or available for placement in personal queue"},
        {Panel->rbOnlyReady, false, false, "Find ready agents"},
        {Panel->rbAll, true, true, "Find all agents"},
    };
    for (const Case& c : cases) {
        c.Login->click();
        // Without an active contact the two boxes stay disabled.
        EXPECT_FALSE(Panel->chAndInq->isEnabled());
        Panel->SetLoginStateBoxes(true);
        Panel->chAndInq->setChecked(c.Inq);
        Panel->chAndQable->setChecked(c.PQ);
        Panel->UpdateFilterHint(false);
        EXPECT_EQ(Panel->lblFilterHint->text(), QString::fromLatin1(c.Text) + QStringLiteral(". Subarea: [All]"))
            << c.Text;
    }
    // The level adds the skill or the queue ("Waiting list" for a pull queue).
    Panel->rbAll->click();
    Choose(Panel->cbSub2, 1);
    Panel->SetFilterLevel(1);
    EXPECT_EQ(Panel->lblFilterHint->text(), QStringLiteral("Find all agents. Subarea: Sales, Skill: [All]"));
    Choose(Panel->cbSkill2, 1);
    EXPECT_EQ(Panel->lblFilterHint->text(), QStringLiteral("Find all agents. Subarea: Sales, Skill: English"));
    Panel->SetFilterLevel(2);
    EXPECT_EQ(Panel->lblFilterHint->text(),
              QStringLiteral("Find all agents. Subarea: Sales, Queue or waiting list: [All]"));
    const int pull = Panel->cbQueue2->findData(QStringLiteral("q2"));
    ASSERT_GT(pull, 0);
    Choose(Panel->cbQueue2, pull);
    EXPECT_TRUE(Panel->lblFilterHint->text().startsWith(
        QStringLiteral("Find all agents. Subarea: Sales, Waiting list: ")))
        << Panel->lblFilterHint->text().toStdString();
    Choose(Panel->cbQueue2, Panel->cbQueue2->findData(QStringLiteral("q1")));
    EXPECT_TRUE(Panel->lblFilterHint->text().startsWith(QStringLiteral("Find all agents. Subarea: Sales, Queue: ")));
}

TEST_F(FinderAgentFilter, SkillAndQueueBoxesKeepThePreferredChoice)
{
    EXPECT_EQ(Items(Panel->cbSub2), (QStringList{QStringLiteral("[All]"), QStringLiteral("Sales"),
                                                 QStringLiteral("Support")}));
    Choose(Panel->cbSub2, 1);
    // Sorted, an empty entry first; only the static queues.
    EXPECT_EQ(Items(Panel->cbSkill2), (QStringList{QString(), QStringLiteral("English"), QStringLiteral("Spanish")}));
    EXPECT_EQ(Items(Panel->cbQueue2), (QStringList{QString(), QStringLiteral("Callbacks"), QStringLiteral("Orders")}));
    Choose(Panel->cbSkill2, 2);
    Choose(Panel->cbQueue2, 2);
    EXPECT_EQ(Panel->PrefSkill(), QStringLiteral("sk2"));
    EXPECT_EQ(Panel->PrefQueue(), QStringLiteral("q1"));
    // A sub-area without them shows the empty entries and keeps the preferences.
    Choose(Panel->cbSub2, 2);
    EXPECT_EQ(Panel->cbSkill2->currentIndex(), 0);
    EXPECT_EQ(Panel->cbQueue2->currentIndex(), 0);
    EXPECT_EQ(Panel->PrefSkill(), QStringLiteral("sk2"));
    Choose(Panel->cbSub2, 1);
    EXPECT_EQ(Panel->cbSkill2->currentData().toString(), QStringLiteral("sk2"));
    EXPECT_EQ(Panel->cbQueue2->currentData().toString(), QStringLiteral("q1"));
}

TEST_F(FinderAgentFilter, SearchWithTheFilterSendsItsChoices)
{
    Choose(Panel->cbSub2, 1);
    Choose(Panel->cbSkill2, 1);
    Panel->SetFilterLevel(1);
    // Checking the box with an empty search box lists the agents the filter lets through.
    auto mark = Server.Received().size();
    Panel->dgbQxFilter->setChecked(true);
    ASSERT_TRUE(waitFor([&] { return ReceivedSince(mark, QStringLiteral("searchUserInfo")).size() == 1; }));
    QString sent = LastText(QStringLiteral("searchUserInfo"));
    EXPECT_TRUE(sent.contains(QStringLiteral("sub1"))) << sent.toStdString();
    EXPECT_TRUE(sent.contains(QStringLiteral("sk1"))) << sent.toStdString();
    EXPECT_TRUE(sent.contains(QStringLiteral("source=agent"))) << sent.toStdString();
    EXPECT_TRUE(sent.contains(QStringLiteral("includeUnregistered=true"))) << sent.toStdString();
    ASSERT_TRUE(waitFor([this] { return !SearchRunning(); }));
    // "Only ready" searches at once: ready agents only, no unregistered ones.
    ClockMs += 2000;
    mark = Server.Received().size();
    Panel->rbOnlyReady->click();
    ASSERT_TRUE(waitFor([&] { return ReceivedSince(mark, QStringLiteral("searchUserInfo")).size() == 1; }));
    sent = LastText(QStringLiteral("searchUserInfo"));
    const TFilterParams p = Panel->FilterParams();
    EXPECT_TRUE(p.OnlyReady);
    EXPECT_FALSE(p.IncludeUnregistered);
    EXPECT_FALSE(p.Inquirable);
    EXPECT_EQ(p.Skill, QStringLiteral("sk1"));
    EXPECT_TRUE(sent.contains(QStringLiteral("includeUnregistered=false"))) << sent.toStdString();
    EXPECT_TRUE(sent.contains(QStringLiteral("onlyReady=true"))) << sent.toStdString();
    ASSERT_TRUE(waitFor([this] { return !SearchRunning(); }));
    // Unchecked: every agent, ready or not, and no filter choices.
    Panel->dgbQxFilter->setChecked(false);
    const TFilterParams none = Panel->FilterParams();
    EXPECT_TRUE(none.SubArea.isEmpty());
    EXPECT_TRUE(none.IncludeUnregistered);
    EXPECT_TRUE(none.OnlyReady);
}
