// The statistics panel and the status overview in a panel manager over the real agent object and
// agent user, logged in against the simulated contact-centre and application servers (the main
// window is a recording host): the figures and campaigns of the day, faults of either provider,
// the remembered campaign and collapsed groups; the overview's filters as the server receives
// them, the radio buttons, presence texts, Update keeping the agent, the comment column and the
// failures.
#include "agent/gui/sessionpanels/AgentStatusFrame.h"
#include "agent/gui/sessionpanels/StatisticsFrame.h"

#include "agent/gui/sessionpanels/SessionPanelsHostU.h"
#include "agent/gui/sessionpanels/tests/RecordingPanelsHost.h"

#include "QxCommon/SysUtilsU.h"
#include "QxCommon/tests/LogCapture.h"
#include "agent/core/QxAgentU.h"
#include "agent/core/testsupport/AgentOnSimServer.h"
#include "agent/core/testsupport/AgentOnSimServers.h"
#include "agent/core/testsupport/AgentUserSupport.h"
#include "agent/core/testsupport/FakeQxAgent.h"
#include "agent/core/testsupport/FakeSessionDialogs.h"
#include "agent/link/AgentRegistryU.h"
#include "agent/model/AreaU.h"
#include "agent/model/RealAgentU.h"
#include "agent/model/StatisticsU.h"
#include "agent/session/CurrentUserU.h"
#include "gui/dialogs/DynGroupBox.h"
#include "gui/dialogs/InformationForm.h"
#include "gui/dialogs/QxMainFrmIntf.h"
#include "gui/grid/QxGridFrameU.h"
#include "gui/panels/PanelManagerU.h"
#include "sim/appserver/SimAppServer.h"
#include "sim/ccserver/CcServer.h"

#include "testsupport/TestSupport.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <ostream>

// This file's own names, apart from those of the test files compiled with it.
namespace StatisticsPanelsTestFile {

using namespace ixotest;

namespace
{

// ---- the model's arithmetic

struct AverageCase {
    const char* Name;
    // Seconds of task and consultation time, the number of calls they are spread over, and the
    // expected whole seconds.
    int Task, Consult, Calls, Expect;
};
// ctest lists a row by its name.
[[maybe_unused]] void PrintTo(const AverageCase& Row, std::ostream* Out) { *Out << Row.Name; }

class StatisticsAverage : public ::testing::TestWithParam<AverageCase>
{
};

// The two times are added and divided by the calls. An exact half goes to the even neighbour: 5/2
// = 2.5 gives 2, 7/2 = 3.5 gives 4, and (4 + 5)/2 = 4.5 gives 4. No calls gives 0 instead of a
// division by zero.
TEST_P(StatisticsAverage, RoundsHalvesToEven)
{
    const AverageCase& c = GetParam();
    EXPECT_EQ(TStatistics::AverageSeconds(c.Task, c.Consult, c.Calls), c.Expect);
}

// The last argument turns each row's Name into the test's name, so names must be unique and free
// of blanks and punctuation.
INSTANTIATE_TEST_SUITE_P(Cases, StatisticsAverage,
                         ::testing::Values(AverageCase{"NoCalls", 9, 3, 0, 0},
                                           AverageCase{"HalfDown", 5, 0, 2, 2},
                                           AverageCase{"HalfUp", 7, 0, 2, 4},
                                           AverageCase{"WithConsult", 3, 0, 2, 2},
                                           AverageCase{"ConsultAdded", 4, 5, 2, 4}),
                         [](const auto& I) { return std::string(I.param.Name); });

TEST(CampaignStatistics, HitRateInTheUsersNumberFormat)
{
    // The 3 and the 1 are the closed and the declined calls: 3 / (3 + 1) is 75 percent, and the
    // base shown is their sum, 4. With both at zero the rate is 0.0 and nothing is divided by
    // zero.
    EXPECT_EQ(TCampaignStatistics(QStringLiteral("c"), QStringLiteral("C"), 0, 0, 3, 1, 0).GetHitrate(),
              QStringLiteral("75.0% of 4"));
    EXPECT_EQ(TCampaignStatistics(QString(), QStringLiteral("All"), 0, 0, 0, 0, 0).GetHitrate(),
              QStringLiteral("0.0% of 0"));
    // The separator is shared by the whole process. The text is built while the comma is set and
    // compared only after the old value is back, so later tests keep their number format.
    const QChar was = FormatSettings().DecimalSeparator;
    FormatSettings().DecimalSeparator = QLatin1Char(',');
    const QString sv =
        TCampaignStatistics(QStringLiteral("c"), QStringLiteral("C"), 0, 0, 3, 1, 0).GetHitrate();
    FormatSettings().DecimalSeparator = was;
    EXPECT_EQ(sv, QStringLiteral("75,0% of 4"));
}

// ---- the panels against the simulated servers

// The main window information dialogs open over: shown, its window the test's.
class TShownMainFrm : public IQxMainFrm
{
public:
    // Not owned. SetUp points it at the fixture's Window, and TearDown withdraws the whole main
    // form before that window is deleted.
    QWidget* Frame = nullptr;
    TContactDataPanelKey* GetPanelKey(const QString&, int) override { return nullptr; }
    TContactDataPanelKey* GetPanelKey(const QString&, const QString&) override { return nullptr; }
    int GetPanelKeyCount(const QString&) override { return 0; }
    bool GetHasValueSet(const QString&) override { return false; }
    TValueSet* GetValueSet(const QString&) override { return nullptr; }
    TQxContact* GetCurrentContact(int) override { return nullptr; }
    TQxContact* GetActiveContact() override { return nullptr; }
    QWidget* Widget() override { return Frame; }
    bool IsVisible() override { return true; }
    void PostCloseRequest() override {}
    // Deletes at once, not through the event loop, so the caller must not touch the object
    // afterwards.
    void DestroyObject(QObject* Object) override { delete Object; }
};

// Logs a real agent in against both simulated servers and provides a panel manager in a shown
// window. Tests open panels by name, change the application server's database to alter what the
// next read returns, and inspect widgets, the log and the recorded provider calls.
class StatisticsPanels : public ::testing::Test
{
protected:
    // The order matters: the servers must run and hold their data before the login, and the host
    // and agent must be in place before a panel opens. A failed ASSERT here skips the test body,
    // but TearDown still runs.
    void SetUp() override
    {
        ASSERT_TRUE(LogFile.Started());
        TQxUser::SetProgramParameters(QStringList());
        TAgentRegistry().AddConnection(QStringLiteral("Conn"));
        // The remembered campaign is static and outlives a panel, so a choice made in an earlier
        // test of the same process would otherwise show up here.
        TStatisticsFrm::SetRememberedCampaign(QString());
        AppServer.Start();
        // The simulated contact-centre server names the agent's area "default": Root's rows move
        // there.
        AppServer.Db().Exec(QStringLiteral(
            "INSERT INTO orgareas(orgarea_name, gui_description) VALUES ('default', 'Default');"
            "UPDATE agents SET orgarea_name = 'default' WHERE name = 'agent1';"
            "UPDATE subareas SET orgarea_name = 'default' WHERE orgarea_name = 'Root';"
            "UPDATE area_objects SET orgarea_name = 'default' WHERE orgarea_name = 'Root';"
            "UPDATE domains SET orgarea_name = 'default' WHERE orgarea_name = 'Root';"
            "UPDATE agent_overview SET orgarea_name = 'default' WHERE orgarea_name = 'Root';"));
        ASSERT_TRUE(CcServer.Listen());
        // Fills Agent and User, on which the panels and the tests below rely.
        ASSERT_TRUE(LogInToSimServers(W.Facades(), Dialogs, Agent, User, AppServer, CcServer));
        SetSessionPanelsHost(&Host);
        Window = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(Window.get());
        Mgr = new TPanelManager;
        // The layout makes the window the manager's parent, so the manager and its panels are
        // deleted with Window and Mgr needs no delete of its own.
        layout->addWidget(Mgr);
        Window->resize(500, 800);
        Mgr->Initialize(1);
        Window->show();
        Main.Frame = Window.get();
        SetMainFrm(&Main);
    }
    // Takes things down from the user inward: the main form goes before the window it points to,
    // and the window with its panels goes while the host and the agent still exist, as panels may
    // use both while closing.
    void TearDown() override
    {
        SetMainFrm(nullptr);
        Window.reset();
        SetSessionPanelsHost(nullptr);
        // The global pointer is cleared before the agent is deleted, so it never points to a dead
        // object.
        SetQxAgent(nullptr);
        Agent.reset();
        TQxUser::SetProgramParameters(std::nullopt);
    }
    TStatisticsFrm* OpenStatistics()
    {
        // The cast is unchecked: it relies on the panel class passed here being the type returned.
        // The name is the key that Close needs later.
        return static_cast<TStatisticsFrm*>(Mgr->RegisterPanel(
            PanelClass<TStatisticsFrm>(), QStringLiteral("Statistics"), nullptr, ppRRBal, true));
    }
    TAgentStatusFrm* OpenOverview()
    {
        return static_cast<TAgentStatusFrm*>(Mgr->RegisterPanel(
            PanelClass<TAgentStatusFrm>(), QStringLiteral("AgentStatusOverview"), nullptr, ppRRBal, true));
    }
    // Removes the panel and then delivers the pending deferred deletes. The tests do not return to
    // the event loop in between, so without this a panel deleted later could still be alive when
    // its stored state is checked or a new one opened.
    void Close(const QString& Name)
    {
        Mgr->UnregisterPanel(Name);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Reads a value by its row label. An unknown label gives a text of its own, so a missing row
    // is told apart from a row that is empty, and the test fails without following a null pointer.
    static QString V(TStatisticsFrm* P, const char* Label)
    {
        QLabel* l = P->Value(QString::fromUtf8(Label));
        return l ? l->text() : QStringLiteral("<no row>");
    }
    static QStringList Items(QComboBox* Box)
    {
        QStringList r;
        for (int i = 0; i < Box->count(); ++i)
            r << Box->itemText(i);
        return r;
    }
    // Makes the next call of the named provider fail once. As Remaining is 1, the call after that
    // is answered normally, so a test can go on to check recovery without clearing anything.
    void Fault(const QString& Provider, const QString& Kind = QStringLiteral("remote"))
    {
        simappserver::TSimFault f;
        f.Target = Provider;
        f.Kind = Kind;
        f.Message = QStringLiteral("Deadlock victim");
        f.Remaining = 1;
        AppServer.AddFault(f);
    }
    // Parameter texts of the overview searches the server has received, oldest first, so index n
    // belongs to search n + 1 of the test. Callers use value(), which yields an empty text if the
    // search was never made.
    QStringList OverviewCalls()
    {
        QStringList r;
        const simappserver::TSimResult res =
            AppServer.Db().Query(QStringLiteral("SELECT params FROM provider_calls WHERE provider = "
                                                "'RealGetAllAgentStatusByAgentProvider' ORDER BY id"));
        for (const auto& row : res.Rows)
            r << row[0].toString();
        return r;
    }
    // Texts of one grid column from top to bottom. Row 0 is the header, so data starts at 1; an
    // empty grid gives an empty list whatever its row count.
    QStringList Column(TAgentStatusFrm* P, int Col) const
    {
        QStringList r;
        for (int row = 1; !P->cggAgents->IsEmpty() && row < P->cggAgents->RowCount(); ++row)
            r << P->cggAgents->Cells(Col, row);
        return r;
    }
    // Text of the first information dialog found under the window, or an empty string if there is
    // none. An earlier dialog must be deleted before a test can show that no new one appeared.
    QString Information() const
    {
        for (auto* f : Window->findChildren<TInformationFrm*>())
            return f->memInformation->toPlainText();
        return {};
    }

    // Members are destroyed in reverse order, so the log capture outlives the servers, and the
    // servers outlive the agent and the dialogs.
    TLogCapture LogFile;
    simappserver::TSimAppServer AppServer;
    ccsim::TCcServer CcServer;
    FakeAgentWorld W;
    FakeSessionDialogs Dialogs;
    std::unique_ptr<TQxAgent> Agent;
    // Set by the login and not deleted here.
    TAgentUser* User = nullptr;
    RecordingHost Host;
    std::unique_ptr<QWidget> Window;
    TPanelManager* Mgr = nullptr;
    TShownMainFrm Main;
};

TEST_F(StatisticsPanels, ShowsTheFiguresAndTheCampaignsWithAllFirst)
{
    TStatisticsFrm* p = OpenStatistics();
    ASSERT_TRUE(p);
    ASSERT_TRUE(waitFor([&] { return p->Caption() == QStringLiteral("Statistics today"); }));
    // The second row of agent1 counts.
    EXPECT_EQ(V(p, "Time in work level:"), QStringLiteral("00:12:34"));
    // Hours run on past a day: 90000 seconds show as 25:00:00, not as one hour.
    EXPECT_EQ(V(p, "Total time in queue:"), QStringLiteral("25:00:00"));
    EXPECT_EQ(V(p, "Total time in private:"), QStringLiteral("00:02:05"));
    EXPECT_EQ(V(p, "Calls made without task:"), QStringLiteral("4"));
    EXPECT_EQ(V(p, "Average task time answered calls:"), QStringLiteral("00:00:02"));
    EXPECT_EQ(V(p, "Task time incoming email:"), QStringLiteral("01:02:05"));
    EXPECT_EQ(V(p, "Handled chats:"), QStringLiteral("7"));
    EXPECT_EQ(V(p, "Callback calls made:"), QStringLiteral("4"));
    EXPECT_EQ(V(p, "Task time campaign:"), QStringLiteral("00:30:00"));
    // Sorted by display name behind the sums.
    EXPECT_EQ(Items(p->cbSelectCamp), (QStringList{"All", "Spring campaign", "Winter offer"}));
    EXPECT_EQ(p->cbSelectCamp->currentText(), QStringLiteral("All"));
    // "All" adds up the campaigns. Winter offer has 3 closed and 1 declined, Spring campaign 1 and
    // 3, which makes 4 closed and 4 declined and a hit rate of 4 / 8.
    EXPECT_EQ(V(p, "Campaign calls made:"), QStringLiteral("15"));
    EXPECT_EQ(V(p, "Close:"), QStringLiteral("4"));
    EXPECT_EQ(V(p, "Declined:"), QStringLiteral("4"));
    EXPECT_EQ(V(p, "Inapplicable:"), QStringLiteral("2"));
    EXPECT_EQ(V(p, "Hitrate:"), QStringLiteral("50.0% of 8"));
    EXPECT_EQ(p->Value(QStringLiteral("Hitrate:"))->toolTip(), QStringLiteral("Close/(Close+Decline)"));
    // Index 2 is "Winter offer"; choosing it swaps the campaign values without another Update.
    p->cbSelectCamp->setCurrentIndex(2);
    EXPECT_EQ(V(p, "Hitrate:"), QStringLiteral("75.0% of 4"));
    EXPECT_EQ(V(p, "Campaign calls changed to incoming calls:"), QStringLiteral("1"));
    // Typed text that names no campaign empties the six values.
    p->cbSelectCamp->setEditText(QStringLiteral("Win"));
    for (const char* l : {"Campaign calls made:", "Campaign calls changed to incoming calls:", "Close:",
                          "Declined:", "Inapplicable:", "Hitrate:"})
        EXPECT_EQ(V(p, l), QString()) << l;
    // A first opening shows six collapsed groups, captions ending in a blank.
    for (TDynGroupBox* g : p->Groups()) {
        EXPECT_FALSE(g->Checked()) << g->objectName().toStdString();
        EXPECT_TRUE(g->Caption().endsWith(QLatin1Char(' ')));
    }
    EXPECT_EQ(p->dgbCalls->Caption(), QStringLiteral("Incoming calls "));
}

// The panel is destroyed in between, so the campaign and the open groups must be kept outside it.
// Two groups are opened and a third is checked as still collapsed, which shows that each group has
// its own state.
TEST_F(StatisticsPanels, RemembersTheCampaignAndTheGroupsAcrossPanels)
{
    TStatisticsFrm* p = OpenStatistics();
    ASSERT_TRUE(p);
    p->cbSelectCamp->setCurrentIndex(2);
    p->dgbMail->SetChecked(true);
    p->dgbCamp->SetChecked(true);
    Close(QStringLiteral("Statistics"));

    p = OpenStatistics();
    ASSERT_TRUE(p);
    EXPECT_EQ(p->cbSelectCamp->currentText(), QStringLiteral("Winter offer"));
    EXPECT_EQ(V(p, "Hitrate:"), QStringLiteral("75.0% of 4"));
    EXPECT_TRUE(p->dgbMail->Checked());
    EXPECT_TRUE(p->dgbCamp->Checked());
    EXPECT_FALSE(p->dgbGeneral->Checked());
    // Still chosen after Update; "All" once the campaign is gone.
    p->btnUpdate->click();
    EXPECT_EQ(p->cbSelectCamp->currentText(), QStringLiteral("Winter offer"));
    AppServer.Db().Exec(
        QStringLiteral("DELETE FROM agent_campaign_statistics WHERE campaign_name = 'Winter'"));
    // With Winter gone the choice cannot be restored. The remembered name is cleared as well, and
    // "All" now covers just the Spring campaign: 1 closed of 4 is 25.0%.
    p->btnUpdate->click();
    EXPECT_EQ(p->cbSelectCamp->currentText(), QStringLiteral("All"));
    EXPECT_EQ(TStatisticsFrm::RememberedCampaign(), QString());
    EXPECT_EQ(V(p, "Hitrate:"), QStringLiteral("25.0% of 4"));
}

// The two reads fail independently. A failed read of the agent's figures leaves the old ones on
// screen, while a failed campaign read leaves only "All" with zero sums.
TEST_F(StatisticsPanels, AFaultInEitherProviderIsLoggedAndKeepsWhatWasRead)
{
    TStatisticsFrm* p = OpenStatistics();
    ASSERT_TRUE(p);
    // Changes the stored time so that old and new figures differ: 25:00:00 means the old value was
    // kept, 00:01:00 that the 60 seconds were read.
    AppServer.Db().Exec(QStringLiteral("UPDATE agent_statistics SET sum_time_worklevel_q = 60"));
    Fault(QStringLiteral("RealGetAgentStatusByAgentProvider"));
    p->btnUpdate->click();
    EXPECT_TRUE(LogFile.Text().contains(QStringLiteral("Failed to get Vazad statistics")));
    EXPECT_EQ(V(p, "Total time in queue:"), QStringLiteral("25:00:00"));
    // The campaigns were read all the same.
    EXPECT_EQ(p->cbSelectCamp->count(), 3);

    Fault(QStringLiteral("RealGetAgentCampaignStatusByAgentProvider"));
    // This Update reads the agent's figures successfully, as the earlier fault is used up, and
    // fails only on the campaigns.
    p->btnUpdate->click();
    EXPECT_TRUE(LogFile.Text().contains(QStringLiteral("Failed to get campaign statistics")));
    EXPECT_EQ(V(p, "Total time in queue:"), QStringLiteral("00:01:00"));
    EXPECT_EQ(Items(p->cbSelectCamp), QStringList{"All"});
    EXPECT_EQ(V(p, "Hitrate:"), QStringLiteral("0.0% of 0"));
}

TEST_F(StatisticsPanels, StoresItsHeightOnlyWithAutoMinimising)
{
    TStatisticsFrm* p = OpenStatistics();
    ASSERT_TRUE(p);
    // The same height is set in both rounds, so the setting alone decides whether closing stores
    // it. The first round must leave 0 in the registry.
    p->SetDesiredHeight(333);
    Close(QStringLiteral("Statistics"));
    EXPECT_EQ(TAgentRegistry().GetSupportFunctionDesiredHeight(QStringLiteral("Statistics")), 0);
    AppServer.Db().Exec(QStringLiteral("INSERT OR REPLACE INTO client_settings(agent_name, name, value) "
                                       "VALUES ('agent1', 'auto_min_supfunc', 'on')"));
    // The setting was written after the login, so the user has to read the configuration again
    // before the panel is reopened.
    User->UpdateClientConfigurations();
    p = OpenStatistics();
    ASSERT_TRUE(p);
    p->SetDesiredHeight(333);
    Close(QStringLiteral("Statistics"));
    EXPECT_EQ(TAgentRegistry().GetSupportFunctionDesiredHeight(QStringLiteral("Statistics")), 333);
}

// Each search is checked twice: by the parameters the server recorded and by the agents listed.
// The calls are counted from 0 across the whole test, so an added or removed search shifts every
// later index.
TEST_F(StatisticsPanels, OverviewFiltersReachTheServer)
{
    TAgentStatusFrm* p = OpenOverview();
    ASSERT_TRUE(p);
    ASSERT_TRUE(waitFor([&] { return p->Caption() == QStringLiteral("Vazad status overview"); }));
    EXPECT_EQ(Items(p->cbSubArea), (QStringList{"[All]", "Sales desk", "Support desk", "[Without subarea]"}));
    // Before a search the filters show and the agent list is hidden. isVisibleTo asks relative to
    // the panel, so the state of the windows around it does not matter.
    EXPECT_TRUE(p->pnlCenter->isVisibleTo(p));
    EXPECT_FALSE(p->pnlAgents->isVisibleTo(p));

    p->cbSubArea->setCurrentText(QStringLiteral("Sales desk"));
    // Groups and skills follow the chosen sub-area. The blank first entry stands for no filter.
    EXPECT_EQ(Items(p->cbGroup), (QStringList{"", "Front line"}));
    EXPECT_EQ(Items(p->cbSkill), (QStringList{"", "English"}));
    // A skill, then a group: both kept.
    p->cbSkill->setCurrentText(QStringLiteral("English"));
    p->cbGroup->setCurrentText(QStringLiteral("Front line"));
    ASSERT_TRUE(p->SelectedGroup() && p->SelectedSkill());
    p->btnSearchAgent->click();
    EXPECT_TRUE(p->pnlAgents->isVisibleTo(p));
    // The server gets database names, g_front and sk_en, not the texts shown in the boxes, and an
    // unused filter goes out as NULL.
    EXPECT_EQ(OverviewCalls().value(0),
              QStringLiteral("@agent_name=agent1; @domain_name=NULL; @group_name=g_front; "
                             "@include_unregistered=1; @include_worklevel_private=1; @skill_name=sk_en; "
                             "@subarea_name=Sales"));
    EXPECT_EQ(Column(p, 1), QStringList{"bnord"});

    // A queue clears group and skill.
    p->btnNewSearch->click();
    p->cbSubArea->setCurrentText(QStringLiteral("Support desk"));
    p->cbGroup->setCurrentText(QStringLiteral("Front line"));
    EXPECT_EQ(Items(p->cbDomain), (QStringList{"", "Support queue"}));
    // Choosing a queue must empty both the box and the selected group behind it; otherwise the
    // search would still send the group.
    p->cbDomain->setCurrentText(QStringLiteral("Support queue"));
    EXPECT_EQ(p->cbGroup->currentText(), QString());
    EXPECT_EQ(p->SelectedGroup(), nullptr);
    p->btnSearchAgent->click();
    EXPECT_TRUE(
        OverviewCalls().value(1).contains(QStringLiteral("@domain_name=d_support; @group_name=NULL")));
    EXPECT_EQ(Column(p, 1), QStringList{"aberg"});

    // "[All]" asks for every sub-area; the include flags follow the radio buttons.
    p->btnNewSearch->click();
    p->cbSubArea->setCurrentText(QStringLiteral("[All]"));
    p->btnSearchAgent->click();
    EXPECT_TRUE(OverviewCalls().value(2).contains(QStringLiteral("@subarea_name=NULL")));
    EXPECT_EQ(Column(p, 1), (QStringList{"aberg", "bnord", "clund", "dek"}));
    // Clicking a radio button searches by itself: calls 3 to 5 arrive without the search button.
    // Here dek, who is not logged in, drops out of the list.
    p->rbOnlyLoggedIn->click();
    EXPECT_TRUE(OverviewCalls().value(3).contains(
        QStringLiteral("@include_unregistered=0; @include_worklevel_private=1")));
    EXPECT_EQ(Column(p, 1), (QStringList{"aberg", "bnord", "clund"}));
    // Only ready agents also means only registered ones, so the flag stays 0.
    p->rbOnlyReady->click();
    EXPECT_TRUE(OverviewCalls().value(4).contains(QStringLiteral("@include_unregistered=0")));
    EXPECT_EQ(Column(p, 1), QStringList{"aberg"});
    p->rbAll->click();
    EXPECT_TRUE(OverviewCalls().value(5).contains(QStringLiteral("@include_unregistered=1")));
}

TEST_F(StatisticsPanels, OverviewRowsShowStatusPresenceAndStopTime)
{
    // A stop time on the current day is shown as the time alone, so clund's must be built from
    // today's date; bnord's lies on another day and shows the date.
    const QString today = QDate::currentDate().toString(QStringLiteral("yyyyMMdd"));
    AppServer.Db().Exec(QStringLiteral("UPDATE agent_overview SET presence_stop_time = '%1 16:45:00', "
                                       "presence_stop_time_passed = 0 WHERE agent_name = 'clund'")
                            .arg(today));
    AppServer.Db().Exec(QStringLiteral(
        "UPDATE agent_overview SET presence_type_id = 7, presence_comment = 'Course', presence_stop_time = "
        "'20991231 08:00:00', presence_stop_time_other_day = 1, presence_stop_time_passed = 1 WHERE "
        "agent_name = 'bnord'"));
    TAgentStatusFrm* p = OpenOverview();
    ASSERT_TRUE(p);
    p->btnSearchAgent->click();
    ASSERT_EQ(Column(p, 1), (QStringList{"aberg", "bnord", "clund", "dek"}));
    EXPECT_EQ(Column(p, 2), (QStringList{"Anna", "Bo", "Cecilia", "David"}));
    // The presence type 7 given to bnord has no text of its own and shows as "Unknown". The agent
    // dek is not logged in, and its status cells stay empty.
    EXPECT_EQ(Column(p, 4), (QStringList{"Ready", "Unknown", "Lunch", ""}));
    EXPECT_EQ(Column(p, 5), (QStringList{"", "2099-12-31", "16:45", ""}));
    EXPECT_EQ(Column(p, 6), (QStringList{"", "Course", "Back after lunch", ""}));
    EXPECT_EQ(Column(p, 7), (QStringList{"Queue", "Queue", "Private", ""}));
    EXPECT_EQ(p->Agents().Agent(0)->DisplayText(), QStringLiteral("Anna Berg(aberg)"));
    EXPECT_EQ(p->Agents().Agent(1)->DisplayFullTime(), QStringLiteral("2099-12-31 08:00"));

    // The hint over a stop time shows date and time.
    p->show();
    // Mouse moves only reach the grid once the window is really on screen.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Window.get()));
    TStringGrid* g = p->cggAgents->Grid;
    // Column 5, row 2 is bnord's stop time, as row 0 is the header and aberg has row 1. The cell
    // shows only the date, so the hint adds the time.
    const QRect r = g->CellRect(5, 2);
    QTest::mouseMove(g->viewport(), r.center());
    ASSERT_TRUE(waitFor([&] { return g->toolTip() == QStringLiteral("2099-12-31 08:00"); }));
    // Moving to a column without a hint in the same row must clear the tooltip, not leave the old
    // one standing.
    QTest::mouseMove(g->viewport(), g->CellRect(1, 2).center());
    ASSERT_TRUE(waitFor([&] { return g->toolTip().isEmpty(); }));
}

TEST_F(StatisticsPanels, UpdateKeepsTheAgentAndANarrowPanelKeepsTheCommentColumn)
{
    TAgentStatusFrm* p = OpenOverview();
    ASSERT_TRUE(p);
    p->btnSearchAgent->click();
    // Agent(2) is clund, counted from 0. A result above 0 means the agent was found on a data row.
    ASSERT_GT(p->cggAgents->GoToObject(p->Agents().Agent(2)), 0);
    // Changes another agent's row, so the "Ready" checked below proves that Update really read the
    // data again and did not just keep the old list.
    AppServer.Db().Exec(
        QStringLiteral("UPDATE agent_overview SET agent_status = 'ready' WHERE agent_name = 'bnord'"));
    p->btnUpdate->click();
    // The agent is compared by database name, not by pointer, so the check does not depend on
    // Update keeping the same objects. The grid's current row must name the same agent as the
    // selection.
    ASSERT_TRUE(p->SelectedAgent());
    EXPECT_EQ(p->SelectedAgent()->DBName(), QStringLiteral("clund"));
    EXPECT_EQ(p->RowAgent(p->cggAgents->Grid->Row())->DBName(), QStringLiteral("clund"));
    EXPECT_EQ(Column(p, 4).value(1), QStringLiteral("Ready"));

    Window->resize(120, 800);
    // Lets the resize reach the layout before the columns are fitted to the new width.
    QCoreApplication::processEvents();
    p->FitAgentColumns();
    // The least comment width, or its header's where that is wider.
    EXPECT_EQ(p->cggAgents->Grid->ColWidths(6), p->cggAgents->Grid->HeaderFloor(6, 64));
}

// Covers two kinds of failure: a call that fails outright is logged and shown in a dialog, while a
// call that returns a non-zero code is only logged. Both leave the grid empty.
TEST_F(StatisticsPanels, OverviewFailuresAreLoggedAndShown)
{
    TAgentStatusFrm* p = OpenOverview();
    ASSERT_TRUE(p);
    Fault(QStringLiteral("RealGetAllAgentStatusByAgentProvider"));
    p->btnSearchAgent->click();
    EXPECT_TRUE(LogFile.Text().contains(QStringLiteral("Could not get agentlist from Database")));
    EXPECT_EQ(Information(), QStringLiteral("Could not get list of agents from database"));
    EXPECT_TRUE(Column(p, 1).isEmpty());

    // A non-zero return value: an empty grid and an error entry, no message.
    qDeleteAll(Window->findChildren<TInformationFrm*>());
    // Built by hand because Fault has no way to set a return code. Kind keeps its default, so the
    // code alone marks the failure.
    simappserver::TSimFault f;
    f.Target = QStringLiteral("RealGetAllAgentStatusByAgentProvider");
    f.Code = 4;
    f.Message = QStringLiteral("No such filter");
    f.Remaining = 1;
    AppServer.AddFault(f);
    p->btnUpdate->click();
    EXPECT_TRUE(Column(p, 1).isEmpty());
    EXPECT_TRUE(LogFile.Text().contains(
        QStringLiteral("cdsRealGetAgentsByStatusAndFilter returned 4: No such filter")));
    // This holds only because the first dialog was deleted above; its text would otherwise be
    // found again.
    EXPECT_EQ(Information(), QString());
    // The fault is used up, so the same search now lists all four agents: a failure does not stop
    // later updates.
    p->btnUpdate->click();
    EXPECT_EQ(Column(p, 1).size(), 4);
}

} // namespace

} // namespace StatisticsPanelsTestFile
