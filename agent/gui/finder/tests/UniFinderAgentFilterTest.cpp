// The agent filter through the real panel against the simulated server: the hint line by login
// state, boxes and level; the skill and queue boxes and the choices they keep; and what a search
// with the filter sends.
#include "agent/gui/finder/tests/FinderPanelOnServer.h"

#include "agent/gui/finder/FinderShapeU.h"
#include "agent/gui/maincores/WaitingListsHostU.h"
#include "agent/model/AreaU.h"
#include "agent/model/DomainU.h"

#include "QxCommon/gui/QxGuiUtilsU.h"

#include <QAbstractItemDelegate>
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPainter>
#include <QRadioButton>
#include <QStyleOptionViewItem>
#include <QtTest/QTest>

#include <gtest/gtest.h>

// This file's own names, apart from those of the test files compiled with it.
namespace UniFinderAgentFilterTestFile {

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
    // Such a plain search finds a registered agent who is paused (Cecilia Carlsson) as a server
    // does: "onlyReady" narrows only a search of the logged-in agents.
    ASSERT_TRUE(waitFor([this] { return !SearchRunning(); }));
    ClockMs += 2000;
    Search(QStringLiteral("Carlsson"));
    EXPECT_TRUE(RowKeys().contains(QStringLiteral("1|agent3"))) << RowKeys().join(QLatin1Char(',')).toStdString();
}

// ---- the filter's forms, frames, lines, queue box and "Show agents"

namespace
{

class QueueIconHost : public IWaitingListsHost
{
public:
    TQxAgent* Agent() const override { return nullptr; }
    QPixmap DomainIcon(const QString& Media, const QString&, const QString&, const QString& Status) override
    {
        Asked << Media + QLatin1Char('/') + Status;
        QPixmap pm(16, 16);
        pm.fill(Qt::red);
        return pm;
    }
    bool WLCloseEmail(std::unique_ptr<MDeleteEmails>) override { return false; }
    bool HasUseRight(const QString&) const override { return false; }
    QString ClientConfig(const QString&) const override { return {}; }
    bool DateTimeGetNow(QDateTime&) const override { return false; }
    QStringList Asked;
};

} // namespace

// The narrow form with the login-state column beside the frames, the narrow form in a column too
// narrow for that (the column below the frames), the wide form: the frames where the form puts
// them, and every choice with its caption whole inside the box (a bare circle names nothing).
TEST_F(FinderAgentFilter, TheWideAndNarrowFormsPlaceTheFramesAndCaptions)
{
    struct Case {
        const char* Name;
        int Width;
        bool Wide;
        int Top, SubBox;
        bool Below;
    };
    const Case cases[] = {{"narrow", 560, false, 15, 80, false},
                          {"narrow column", 330, false, 15, 80, true},
                          {"wide", 800, true, 30, 145, false}};
    Panel->show();
    Panel->dgbQxFilter->setChecked(true);
    for (const Case& c : cases) {
        Panel->resize(c.Width, 700);
        ASSERT_TRUE(waitFor([&] { return Panel->Maximized() == c.Wide && Panel->width() == c.Width; }))
            << c.Name;
        EXPECT_EQ(Panel->rbLoggedIn->text(), QStringLiteral("Only logged in")) << c.Name;
        EXPECT_EQ(Panel->rbLoggedIn->toolTip(), c.Wide ? QString() : QStringLiteral("Only logged in"))
            << c.Name;
        EXPECT_EQ(Panel->chAndQable->text(), QStringLiteral("Placement in personal queue")) << c.Name;
        EXPECT_EQ(Panel->chAndInq->toolTip(),
                  c.Wide ? QStringLiteral("Restrict search to agents working with enquiry.")
                         : QStringLiteral("Working with enquiry"))
            << c.Name;
        EXPECT_EQ(Panel->shpS2_r->y(), c.Top) << c.Name;
        EXPECT_EQ(Panel->cbSub2->width(), c.SubBox) << c.Name;
        EXPECT_EQ(Panel->shpS2_r->width(), c.SubBox + 13) << c.Name;
        EXPECT_EQ(Panel->cbSub2->y(), c.Top + 16) << c.Name;
        EXPECT_EQ(Panel->shpG2_r->x(), Panel->shpS2_r->geometry().right() + 1 + 17) << c.Name;
        EXPECT_EQ(Panel->cbSkill2->width(), Panel->shpG2_r->width() - 14) << c.Name;
        if (c.Wide) {
            // At least 253 pixels kept right of the skill frame, more where the captions need it.
            EXPECT_LE(Panel->shpG2_r->geometry().right() + 1, Panel->dgbQxFilter->width() - 253);
            EXPECT_EQ(Panel->shpQ2_r->x(), Panel->shpG2_r->x()) << "below the skill frame";
            EXPECT_EQ(Panel->shpQ2_r->width(), Panel->shpG2_r->width());
        } else {
            EXPECT_EQ(Panel->shpQ2_r->x(), Panel->shpS2_r->x() + 10);
            EXPECT_EQ(Panel->cbQueue2->width(), 80);
        }
        // The login column 10 pixels right of the skill frame, or below the queue frame at the
        // box's left (the skill frame then reaching to 8 pixels from the box's edge): the radio
        // buttons 8, the boxes 22 pixels in.
        const int x0 = c.Below ? 8 : Panel->shpG2_r->geometry().right() + 1 + 10;
        EXPECT_EQ(Panel->rbAll->x(), x0 + 8) << c.Name;
        EXPECT_EQ(Panel->chAndInq->x(), x0 + 22) << c.Name;
        if (c.Below) {
            EXPECT_GT(Panel->rbAll->y(), Panel->shpQ2_r->geometry().bottom()) << c.Name;
            EXPECT_EQ(Panel->shpG2_r->geometry().right() + 1, Panel->dgbQxFilter->width() - 8) << c.Name;
        } else {
            EXPECT_EQ(Panel->rbAll->y(), Panel->shpS2_r->y()) << c.Name;
        }
        for (QAbstractButton* b : {static_cast<QAbstractButton*>(Panel->rbAll),
                                   static_cast<QAbstractButton*>(Panel->rbLoggedIn),
                                   static_cast<QAbstractButton*>(Panel->rbOnlyReady),
                                   static_cast<QAbstractButton*>(Panel->chAndInq),
                                   static_cast<QAbstractButton*>(Panel->chAndQable)}) {
            EXPECT_GE(b->width(), b->sizeHint().width()) << c.Name << " " << b->text().toStdString();
            EXPECT_LE(b->geometry().right(), Panel->dgbQxFilter->width()) << c.Name << " " << b->text().toStdString();
        }
        EXPECT_GT(Panel->lblFilterHint->y(),
                  std::max(Panel->shpQ2_r->geometry().bottom(), Panel->chAndQable->geometry().bottom()))
            << c.Name;
    }
}

TEST_F(FinderAgentFilter, TheFilterPushesTheResultDownInAShortPanel)
{
    // The search row, the fields and the checked filter keep their heights; the result below
    // them gives way, its column header whole below the filter's last line. (Wide at the least
    // height the call information above takes what the medium size's header row needs: the case
    // runs at the small size.)
    struct Case {
        const char* Name;
        int Width, Height;
        QAction* Size;
    };
    const Case cases[] = {{"narrow, least height", 560, 600, Panel->pmiDisplayMedium},
                          {"wide, least height", 1000, 600, Panel->pmiDisplaySmall},
                          {"wide, tall", 1000, 900, Panel->pmiDisplayLarge}};
    Panel->show();
    Panel->dgbQxFilter->setChecked(true);
    for (const Case& c : cases) {
        c.Size->trigger();
        Panel->resize(c.Width, c.Height);
        ASSERT_TRUE(waitFor([&] { return Panel->width() == c.Width && Panel->height() == c.Height; })) << c.Name;
        QApplication::processEvents();
        const QRect box = Panel->dgbQxFilter->geometry();
        const QRect result = Panel->pnlResult->geometry();
        EXPECT_GE(box.height(), Panel->lblFilterHint->geometry().bottom() + 6) << c.Name;
        EXPECT_EQ(box.height(), Panel->dgbQxFilter->minimumHeight()) << c.Name;
        EXPECT_GT(result.top(), box.bottom()) << c.Name;
        EXPECT_GT(box.top(), Panel->sbfFind->parentWidget()->geometry().bottom()) << c.Name;
        // The grid's header row below the filter, inside the page.
        const QWidget* grid = Panel->qxgPersons->Grid;
        const QPoint gridTop = grid->mapTo(Panel->tsPerson, QPoint(0, 0));
        EXPECT_GT(gridTop.y(), box.bottom()) << c.Name;
        EXPECT_LE(gridTop.y() + Panel->qxgPersons->Grid->RowHeights(0), Panel->tsPerson->height()) << c.Name;
    }
}

TEST_F(FinderAgentFilter, TheLevelsFrameAndTheLoginLinesTakeTheFocusColour)
{
    Panel->resize(800, 700);
    Panel->show();
    Panel->activateWindow();
    QApplication::setActiveWindow(Panel);
    Panel->dgbQxFilter->setChecked(true);
    const QColor hot = Panel->LineColor();
    const QColor cold = Panel->ColdLineColor();
    ASSERT_NE(hot, cold);
    // A press on the queue frame's label focuses the queue box: level queue.
    QTest::mousePress(Panel->lblQueue2, Qt::LeftButton, {}, QPoint(2, 2));
    ASSERT_TRUE(waitFor([&] { return Panel->FilterLevel() == 2; }));
    EXPECT_EQ(Panel->shpQ2_r->PenColor(), hot);
    EXPECT_TRUE(Panel->shpQ2_r->BrushColor().isValid());
    EXPECT_EQ(Panel->shpQ2_l1->PenColor(), hot);
    EXPECT_EQ(Panel->shpS2_r->PenColor(), cold);
    EXPECT_FALSE(Panel->shpS2_r->BrushColor().isValid());
    EXPECT_EQ(Panel->shpG2_l->PenColor(), cold);
    // With Ctrl the press does nothing.
    QTest::mousePress(Panel->shpG2_r, Qt::LeftButton, Qt::ControlModifier, QPoint(3, 3));
    EXPECT_EQ(Panel->FilterLevel(), 2);

    auto colours = [&] {
        QList<bool> out;
        for (const TFinderShape* s : Panel->FilterLines)
            out << (s->PenColor() == hot);
        return out;
    };
    // Without an active contact every login line stays cold.
    Panel->rbLoggedIn->click();
    EXPECT_EQ(colours(), QList<bool>(8, false));
    ActivateCall(301, QStringLiteral("inbound"), {{QStringLiteral("Ani"), QStringLiteral("555")}});
    // LoggedIn1, LoggedIn2, Ready2, H1, H2, H3, V1, V2.
    Panel->rbLoggedIn->click();
    EXPECT_EQ(colours(), (QList<bool>{true, true, false, true, true, true, true, true}));
    Panel->rbOnlyReady->click();
    EXPECT_EQ(colours(), (QList<bool>{false, false, true, true, true, true, true, true}));
    Panel->rbAll->click();
    EXPECT_EQ(colours(), QList<bool>(8, false));
}

TEST_F(FinderAgentFilter, TheQueueBoxDrawsTheQueueIconAndAlternateText)
{
    QueueIconHost host;
    SetWaitingListsHost(&host);
    Panel->cbSub2->setCurrentIndex(Panel->cbSub2->findText(QStringLiteral("Sales")));
    Panel->FillSkillBox();
    ASSERT_GE(Panel->cbQueue2->count(), 3);
    EXPECT_EQ(Panel->cbQueue2->view()->minimumWidth(), ComboItemsWidth(Panel->cbQueue2) + 22);
    EXPECT_EQ(Panel->cbSkill2->view()->minimumWidth(), ComboItemsWidth(Panel->cbSkill2) + 4);
    QImage img(200, 20, QImage::Format_ARGB32);
    img.fill(Qt::white);
    {
        QPainter p(&img);
        QStyleOptionViewItem o;
        o.rect = QRect(0, 0, 200, 20);
        o.palette = Panel->cbQueue2->palette();
        const QModelIndex index = Panel->cbQueue2->model()->index(1, 0);
        Panel->cbQueue2->itemDelegate()->paint(&p, o, index);
    }
    SetWaitingListsHost(nullptr);
    EXPECT_EQ(img.pixelColor(2 + 8, 10), QColor(Qt::red)) << "the icon 2 pixels from the left";
    EXPECT_EQ(img.pixelColor(1, 10), QColor(Qt::white));
    EXPECT_EQ(host.Asked, QStringList{QStringLiteral("call/started")});
    // Some text right of the icon.
    bool ink = false;
    for (int x = 22; x < 120 && !ink; ++x)
        for (int y = 2; y < 18 && !ink; ++y)
            ink = img.pixelColor(x, y) != QColor(Qt::white);
    EXPECT_TRUE(ink);
}

TEST_F(FinderAgentFilter, ShowAgentsOfAMarkedQueueSearchesItsAgents)
{
    Panel->cbSub2->setCurrentIndex(Panel->cbSub2->findText(QStringLiteral("Sales")));
    Panel->FillSkillBox();
    Panel->sbfFind->setText(QStringLiteral("something"));
    const int row = Panel->qxgPersons->AddRow(
        new TQxDomainPerson(QStringLiteral("q2"), QStringLiteral("Callbacks"), QString()));
    Panel->SetResultSelectionHidden(false);
    Panel->qxgPersons->SelectRow(row);
    // The grid's menu offers it for a queue only.
    Panel->qxgPersons->OnMenuPopup(Panel->qxgPersons);
    EXPECT_TRUE(Panel->miShowAgents->isVisible());
    const auto mark = Server.Received().size();
    Panel->miShowAgents->trigger();
    EXPECT_TRUE(Panel->sbfFind->text().isEmpty());
    EXPECT_TRUE(Panel->dgbQxFilter->isChecked());
    EXPECT_EQ(Panel->FilterLevel(), 2);
    EXPECT_EQ(Panel->PrefQueue(), QStringLiteral("q2"));
    EXPECT_EQ(Panel->cbQueue2->currentData().toString(), QStringLiteral("q2"));
    EXPECT_TRUE(Panel->lblFilterHint->text().contains(QStringLiteral("Waiting list")));
    ASSERT_TRUE(waitFor([&] { return !ReceivedSince(mark, QStringLiteral("searchUserInfo")).isEmpty(); }));
    EXPECT_TRUE(LastText(QStringLiteral("searchUserInfo")).contains(QStringLiteral("q2")));
    ASSERT_TRUE(waitFor([&] { return !SearchRunning(); }));
    Search(QStringLiteral("Holm"));
    if (Panel->qxgPersons->RowCount() > 1) {
        Panel->SetResultSelectionHidden(false);
        Panel->qxgPersons->SelectRow(1);
        Panel->qxgPersons->OnMenuPopup(Panel->qxgPersons);
        EXPECT_FALSE(Panel->miShowAgents->isVisible()) << "not for a person";
    }
}

} // namespace UniFinderAgentFilterTestFile
