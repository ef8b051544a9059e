// The interaction view offscreen over the real agent object and agent user, logged in against the
// simulated contact-centre and application servers: a manual search (newest first, captions from
// the descriptions), the area choice, the result codes the server answers, the automatic search
// of an active contact and its cache, a result cleared, and the database's failures. The main
// window is a stand-in (it gives the descriptions read from the server, as the main window does).
#include "agent/gui/interaction/InteractionViewFrame.h"

#include "agent/core/QxAgentU.h"
#include "agent/core/testsupport/AgentOnSimServers.h"
#include "agent/core/testsupport/FakeQxAgent.h"
#include "agent/core/testsupport/FakeSessionDialogs.h"
#include "agent/link/AgentRegistryU.h"
#include "agent/model/ContactDataGuiNameListU.h"
#include "agent/model/ContactU.h"
#include "agent/session/CurrentUserU.h"
#include "gui/dialogs/InformationForm.h"
#include "gui/dialogs/QxMainFrmIntf.h"
#include "gui/grid/Grids.h"
#include "gui/grid/QxGridFrameU.h"
#include "sim/appserver/SimAppServer.h"
#include "sim/appserver/SimInteractionView.h"
#include "sim/ccserver/CcContactModel.h"
#include "sim/ccserver/CcServer.h"

#include "QxCommon/tests/LogCapture.h"
#include "testsupport/TestSupport.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace ixotest;

namespace {

// The main window's part the view reads: descriptions and the active contact.
class StandInMain : public IQxMainFrm {
public:
    TContactDataPanelKey* GetPanelKey(const QString&, int) override { return nullptr; }
    TContactDataPanelKey* GetPanelKey(const QString&, const QString&) override { return nullptr; }
    int GetPanelKeyCount(const QString&) override { return 0; }
    bool GetHasValueSet(const QString&) override { return false; }
    TValueSet* GetValueSet(const QString&) override { return nullptr; }
    TQxContact* GetCurrentContact(int) override { return nullptr; }
    TQxContact* GetActiveContact() override { return QxAgent() ? QxAgent()->ActiveContact() : nullptr; }
    QWidget* Widget() override { return &Window; }
    bool IsVisible() override { return true; }
    void PostCloseRequest() override {}
    void DestroyObject(QObject* Object) override { Object->deleteLater(); }
    QString GetGuiDescForContactData(const QString& SourceType, const QString& Key) const override
    {
        return Names ? Names->GetGuiDescByDBName(SourceType, Key) : QString();
    }
    QWidget Window;
    std::unique_ptr<TContactDataGuiNameList> Names;
};

class InteractionViewOnServers : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(LogFile.Started());
        TQxUser::SetProgramParameters(QStringList());
        TAgentRegistry().AddConnection(QStringLiteral("Conn"));
        AppServer.Start();
        ASSERT_TRUE(CcServer.Listen());
        ASSERT_TRUE(LogInToSimServers(W.Facades(), Dialogs, Agent, User, AppServer, CcServer));
        Main.Names = TContactDataGuiNameList::CreateFromDB();
        SetMainFrm(&Main);
        Panel = new TInteractionViewFrm(nullptr);
        Panel->OnCreate();
        Panel->resize(700, 500);
    }
    void TearDown() override
    {
        CloseInformation();
        if (Panel)
            Panel->OnDestroy();
        delete Panel;
        SetMainFrm(nullptr);
        SetQxAgent(nullptr);
        Agent.reset();
        TQxUser::SetProgramParameters(std::nullopt);
    }
    void WaitSearch()
    {
        ASSERT_TRUE(waitFor([this] { return !Panel->SearchRunning(); }));
    }
    void SearchBy(const QString& Key, const QString& Value)
    {
        const int at = Panel->cbKey[0]->findData(Key);
        ASSERT_GE(at, 0) << Key.toStdString();
        Panel->cbKey[0]->setCurrentIndex(at);
        Panel->cbKeyChange(0);
        Panel->edtSearchValue[0]->setText(Value);
        ASSERT_TRUE(Panel->actSearch->isEnabled());
        Panel->actSearch->trigger();
        WaitSearch();
    }
    QStringList Column(int Col) const
    {
        QStringList out;
        for (int r = 1; r < Panel->cggResult->RowCount(); ++r)
            if (Panel->RowInteraction(r))
                out << Panel->cggResult->Cells(Col, r);
        return out;
    }
    int Opens() const { return int(AppServer.Received().filter(QStringLiteral("open IvInteractionGet4Provider")).size()); }
    QStringList InformationTexts() const
    {
        QStringList out;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* f = qobject_cast<TInformationFrm*>(w); f && f->isVisible())
                out << f->Lines().replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
        return out;
    }
    void CloseInformation()
    {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* f = qobject_cast<TInformationFrm*>(w))
                delete f;
    }
    // The server makes a call with this data the active contact.
    void ActivateCall(int ContactId, const QList<QPair<QString, QString>>& Data)
    {
        ccsim::TCcContact c;
        c.ContactId = ContactId;
        c.Type = QStringLiteral("inbound");
        c.Data << Data;
        Model.SetContacts({c});
        Model.SendState();
        ASSERT_TRUE(waitFor(
            [&] { return Agent->ActiveContact() && Agent->ActiveContact()->ContactId() == ContactId; }));
    }

    TLogCapture LogFile;
    simappserver::TSimAppServer AppServer;
    ccsim::TCcServer CcServer;
    ccsim::TCcContactModel Model{CcServer};
    FakeAgentWorld W;
    FakeSessionDialogs Dialogs;
    std::unique_ptr<TQxAgent> Agent;
    TAgentUser* User = nullptr;
    StandInMain Main;
    TInteractionViewFrm* Panel = nullptr;
};

TEST_F(InteractionViewOnServers, ManualSearchShowsTheMatchesNewestFirstWithTheirTexts)
{
    // The grid's captions come from the descriptions; column 5's header tip names both agents.
    EXPECT_EQ(Panel->cggResult->Captions(6), QStringLiteral("Case"));
    EXPECT_EQ(Panel->cggResult->Captions(9), QStringLiteral("Subject"));
    EXPECT_EQ(Panel->SearchKey(0), QStringLiteral("ivInteractionTimeStart"));
    EXPECT_EQ(Panel->SearchValueType(0), ivcore::svtDate);
    // Keys sorted by their names after an empty entry.
    EXPECT_EQ(Panel->cbKey[0]->itemText(0), QString());
    EXPECT_EQ(Panel->cbKey[0]->itemText(1), QStringLiteral("Agent"));

    // A list key with nothing chosen: nothing to search.
    Panel->cbKey[0]->setCurrentIndex(Panel->cbKey[0]->findData(QStringLiteral("ivAgentName")));
    Panel->cbKeyChange(0);
    EXPECT_EQ(Panel->SearchValueType(0), ivcore::svtCombo);
    EXPECT_FALSE(Panel->actSearch->isEnabled());
    SearchBy(QStringLiteral("CustomerNo"), QStringLiteral("1002"));
    EXPECT_EQ(Column(2), (QStringList{QStringLiteral("20240115 10:00:00")})) << "the South row is another area";
    EXPECT_EQ(Panel->lblResult->text(), QStringLiteral("1 of 1 records"));
    EXPECT_EQ(Column(1), QStringList{QStringLiteral("inbound")});
    EXPECT_EQ(Column(3), QStringList{QStringLiteral("Closed")});
    EXPECT_EQ(Column(8), QStringList{QStringLiteral("+4685550101")});

    // Every row of the area by its case numbers' common part, newest first; statuses as texts.
    Panel->chAdvanced->setChecked(true);
    Panel->chAdvancedClick();
    SearchBy(QStringLiteral("ivCid"), QStringLiteral("C-"));
    EXPECT_EQ(Panel->lblResult->text(), QStringLiteral("0 of 0 records")) << "exact without Contains";
    Panel->cbSearchOption[0]->setCurrentIndex(1);
    Panel->actSearch->trigger();
    WaitSearch();
    const QStringList dates = Column(2);
    ASSERT_EQ(dates.size(), 16);
    EXPECT_EQ(dates.front(), QStringLiteral("20240116 09:00:00"));
    QStringList sorted = dates;
    std::sort(sorted.begin(), sorted.end(), std::greater<>());
    EXPECT_EQ(dates, sorted);
    const QStringList types = Column(1);
    EXPECT_TRUE(types.contains(QStringLiteral("facebook")));
    EXPECT_TRUE(types.contains(QStringLiteral("workitem")));
    EXPECT_TRUE(Column(4).contains(QStringLiteral("20240201")));
    // "Contains" escapes the pattern's wildcards: "%_" matches only itself.
    SearchBy(QStringLiteral("CustomerNo"), QStringLiteral("%_"));
    EXPECT_EQ(Column(1), QStringList{QStringLiteral("chat")});
}

TEST_F(InteractionViewOnServers, ResultCodesOfTheServerShowTheirTexts)
{
    AppServer.Db().Exec(QStringLiteral("UPDATE iv_agents SET max_rows = 3 WHERE agent_name = 'agent1'"));
    Panel->chAdvanced->setChecked(true);
    Panel->cbSearchOption[0]->setCurrentIndex(1);
    SearchBy(QStringLiteral("ivCid"), QStringLiteral("C-"));
    EXPECT_EQ(Column(2).size(), 3);
    EXPECT_EQ(Panel->lblResult->text(), QStringLiteral("3 of 16 records"));
    EXPECT_FALSE(Panel->imgWarning->isHidden());
    EXPECT_TRUE(Panel->imgWarning->toolTip().contains(QStringLiteral("configured to 3")));
    EXPECT_GT(Panel->lblResult->x(), Panel->imgWarning->geometry().right()) << "the label starts right of the icon";

    AppServer.Db().Exec(QStringLiteral("DELETE FROM iv_agents"));
    SearchBy(QStringLiteral("ivCid"), QStringLiteral("C-1"));
    EXPECT_EQ(Panel->lblResult->text(), QStringLiteral("The agent does not exist in Interaction View Database."));
    EXPECT_TRUE(Panel->imgWarning->isHidden());
    EXPECT_TRUE(Panel->actSearch->isEnabled());
    EXPECT_TRUE(Panel->aniWait->isHidden());

    // The database blocked: the dialog after every manual search, the label kept.
    AppServer.Db().SetSetting(QStringLiteral("iv_blocked"), QStringLiteral("1"));
    SearchBy(QStringLiteral("ivCid"), QStringLiteral("C-1"));
    SearchBy(QStringLiteral("ivCid"), QStringLiteral("C-2"));
    EXPECT_EQ(InformationTexts().count(ivcore::BlockedText()), 2);
    EXPECT_EQ(Panel->lblResult->text(), QStringLiteral("The agent does not exist in Interaction View Database."));
}

TEST_F(InteractionViewOnServers, DatabaseFailuresEndInTheirDialogsOrTheDatabaseException)
{
    simappserver::TSimFault timeout;
    timeout.Target = QStringLiteral("IvInteractionGet4Provider");
    timeout.Kind = QStringLiteral("timeout");
    timeout.Remaining = 1;
    AppServer.AddFault(timeout);
    SearchBy(QStringLiteral("ivCid"), QStringLiteral("C-1"));
    EXPECT_TRUE(InformationTexts().contains(ivcore::TimeoutText()));
    EXPECT_EQ(Panel->lblResult->text(), QStringLiteral("0 of 0 records"));
    CloseInformation();

    simappserver::TSimFault remote = timeout;
    remote.Kind = QStringLiteral("remote");
    remote.Message = QStringLiteral("Login failed for user");
    AppServer.AddFault(remote);
    SearchBy(QStringLiteral("ivCid"), QStringLiteral("C-1"));
    EXPECT_TRUE(InformationTexts().contains(
        QStringLiteral("Connection with the database failed.\r\n\r\n[Login failed for user]")))
        << InformationTexts().join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(Column(2).isEmpty());
    EXPECT_TRUE(Panel->actSearch->isEnabled());

}

TEST_F(InteractionViewOnServers, AutomaticSearchCachesOnTheContactAndReadsTheCacheAgain)
{
    ActivateCall(71, {{QStringLiteral("ivSearchKey"), QStringLiteral("CustomerNo")}});
    const int before = Opens();
    Panel->AutoSearch(QStringLiteral("CustomerNo"), QStringLiteral("1004"));
    WaitSearch();
    EXPECT_EQ(Opens(), before + 1);
    EXPECT_EQ(Column(6), (QStringList{QStringLiteral("C-4"), QStringLiteral("C-6")}));
    EXPECT_TRUE(Panel->ResultIsFromAutoSearch());
    EXPECT_EQ(Panel->AutoSearchContactId(), 71);
    EXPECT_FALSE(Panel->SearchBoxExpanded()) << "the criteria box collapses";
    TQxContact* c = Agent->ActiveContact();
    ASSERT_NE(c, nullptr);
    EXPECT_TRUE(c->AutoSearchIV());
    EXPECT_EQ(c->AutoSearchResultCode(), 0);
    EXPECT_EQ(c->AutoSearchResultSet().Count(), 2);
    // The copies share the rows' area and carry every field.
    auto* copy = static_cast<TInteraction*>(c->AutoSearchResultSet().Objects(0));
    EXPECT_EQ(copy->SharedOrgArea(), Panel->Interactions().Interaction(0)->SharedOrgArea());
    EXPECT_EQ(copy->EmailSubject(), Panel->Interactions().Interaction(0)->EmailSubject());

    // Again for the same contact: from its cache, no call.
    Panel->ClearSearchResult();
    EXPECT_FALSE(Panel->ResultIsFromAutoSearch());
    EXPECT_TRUE(Column(6).isEmpty());
    Panel->AutoSearch(QStringLiteral("CustomerNo"), QStringLiteral("1004"));
    WaitSearch();
    EXPECT_EQ(Opens(), before + 1);
    EXPECT_EQ(Column(6).size(), 2);
}

TEST_F(InteractionViewOnServers, AnAutomaticSearchStoresNothingOnAContactActivatedMeanwhile)
{
    ActivateCall(71, {});
    Panel->AutoSearch(QStringLiteral("CustomerNo"), QStringLiteral("1002"));
    // Another contact becomes active before the search continues.
    ASSERT_TRUE(Panel->SearchRunning());
    ccsim::TCcContact other;
    other.ContactId = 72;
    other.Type = QStringLiteral("inbound");
    Model.SetContacts({other});
    Model.SendState();
    ASSERT_TRUE(waitFor([&] { return Agent->ActiveContact() && Agent->ActiveContact()->ContactId() == 72; }));
    WaitSearch();
    EXPECT_FALSE(Agent->ActiveContact()->AutoSearchIV());
    EXPECT_EQ(Agent->ActiveContact()->AutoSearchResultSet().Count(), 0);
    EXPECT_EQ(Panel->AutoSearchContactId(), 71);
}

TEST_F(InteractionViewOnServers, AreaChoiceReloadsTheKeysOnlyForAnotherArea)
{
    // agent1 may view all areas and owns South beside its own ("default").
    EXPECT_FALSE(Panel->pnlOrgArea->isHidden());
    EXPECT_EQ(Panel->OrgAreaToSearch(), QStringLiteral("default"));
    Panel->cbKey[1]->setCurrentIndex(Panel->cbKey[1]->findData(QStringLiteral("ivCid")));
    Panel->cbKeyChange(1);
    Panel->edtSearchValue[1]->setText(QStringLiteral("C-17"));
    // The same area again resets nothing.
    Panel->SetOrgAreaToSearch(QStringLiteral("default"));
    EXPECT_EQ(Panel->edtSearchValue[1]->text(), QStringLiteral("C-17"));
    const int south = Panel->cbOrgArea->findData(QStringLiteral("South"));
    ASSERT_GE(south, 0);
    Panel->cbOrgArea->setCurrentIndex(south);
    Panel->cbOrgAreaChange();
    EXPECT_TRUE(Panel->rbOrgArea->isChecked());
    EXPECT_EQ(Panel->OrgAreaToSearch(), QStringLiteral("South"));
    EXPECT_TRUE(Panel->edtSearchValue[1]->text().isEmpty());
    SearchBy(QStringLiteral("ivCid"), QStringLiteral("C-17"));
    EXPECT_EQ(Column(6), QStringList{QStringLiteral("C-17")});
}

} // namespace
