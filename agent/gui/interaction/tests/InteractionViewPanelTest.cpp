// The interaction view offscreen over the real agent object and agent user, logged in against the
// simulated contact-centre and application servers: a manual search (newest first, captions from
// the descriptions), the area choice, the result codes the server answers, the automatic search
// of an active contact and its cache, a result cleared, and the database's failures. The main
// window is a stand-in (it gives the descriptions read from the server, as the main window does).
#include "agent/gui/interaction/InteractionViewFrame.h"
#include "agent/gui/interaction/OkCancelIVEraseContactForm.h"

#include "agent/core/QxAgentU.h"
#include "agent/core/testsupport/AgentOnSimServers.h"
#include "agent/core/testsupport/FakeQxAgent.h"
#include "agent/core/testsupport/FakeSessionDialogs.h"
#include "agent/gui/interaction/InteractionViewChat.h"
#include "agent/gui/interaction/InteractionViewData.h"
#include "agent/gui/interaction/InteractionViewSMS.h"
#include "agent/link/AgentRegistryU.h"
#include "agent/model/ContactDataGuiNameListU.h"
#include "agent/model/ContactU.h"
#include "agent/session/CurrentUserU.h"
#include "gui/dialogs/DateTimePickerU.h"
#include "gui/dialogs/InformationForm.h"
#include "gui/dialogs/QxMainFrmIntf.h"
#include "gui/grid/Grids.h"
#include "gui/grid/QxGridFrameU.h"
#include "gui/panels/PanelManagerU.h"
#include "platform/shell/ShellU.h"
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
#include <QDate>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <gtest/gtest.h>

// This file's own names, apart from those of the test files compiled with it.
namespace InteractionViewPanelTestFile {

using namespace ixotest;

namespace
{

// The main window's part the view reads: descriptions and the active contact.
class StandInMain : public IQxMainFrm
{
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
    // The main window's pass-through to the registered view.
    void IVEraseInteraction(int InteractionId) override
    {
        if (View)
            View->EraseInteraction(InteractionId);
    }
    QWidget Window;
    std::unique_ptr<TContactDataGuiNameList> Names;
    TInteractionViewFrm* View = nullptr;
};

class InteractionViewOnServers : public ::testing::Test
{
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
        // The view in a panel manager, as the main window holds it; detail panels go next to it.
        Window = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(Window.get());
        Mgr = new TPanelManager;
        layout->addWidget(Mgr);
        Window->resize(900, 700);
        Mgr->Initialize(2);
        Window->show();
        Panel = qobject_cast<TInteractionViewFrm*>(Mgr->RegisterPanel(
            PanelClass<TInteractionViewFrm>(), QStringLiteral("InteractionView"), nullptr, ppRRBal, true));
        ASSERT_TRUE(Panel);
        Main.View = Panel;
        SetShellOpener(&Opener);
    }
    void TearDown() override
    {
        CloseInformation();
        SetShellOpener(nullptr);
        Window.reset();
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
    int Opens() const
    {
        return int(AppServer.Received().filter(QStringLiteral("open IvInteractionGet4Provider")).size());
    }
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
    struct TRecordingOpener : IShellOpener {
        bool Open(const QUrl& Url) override
        {
            Opened << Url.toString();
            return true;
        }
        bool OpenWith(const QUrl&) override { return false; }
        QStringList Opened;
    } Opener;
    std::unique_ptr<QWidget> Window;
    TPanelManager* Mgr = nullptr;
    TInteractionViewFrm* Panel = nullptr;

    void SearchAll()
    {
        Panel->chAdvanced->setChecked(true);
        Panel->chAdvancedClick();
        Panel->cbSearchOption[0]->setCurrentIndex(1);
        SearchBy(QStringLiteral("ivCid"), QStringLiteral("C-"));
    }
    void SelectCase(const QString& Cid)
    {
        const int row = int(Column(6).indexOf(Cid)) + 1;
        ASSERT_GT(row, 0) << Cid.toStdString();
        Panel->cggResult->SelectRow(row);
    }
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
    EXPECT_EQ(Column(2), (QStringList{QStringLiteral("20240115 10:00:00")}))
        << "the South row is another area";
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
    EXPECT_GT(Panel->lblResult->x(), Panel->imgWarning->geometry().right())
        << "the label starts right of the icon";
    // Folded, the warning stays, right of the box's caption.
    Panel->ToggleSearchBox();
    EXPECT_FALSE(Panel->imgWarning->isHidden());
    EXPECT_TRUE(Panel->lblResult->isHidden());
    EXPECT_GE(Panel->imgWarning->x(),
              Panel->gbSearch->fontMetrics().horizontalAdvance(Panel->gbSearch->title()))
        << "the icon covers the caption";
    Panel->ToggleSearchBox();

    AppServer.Db().Exec(QStringLiteral("DELETE FROM iv_agents"));
    SearchBy(QStringLiteral("ivCid"), QStringLiteral("C-1"));
    EXPECT_EQ(Panel->lblResult->text(),
              QStringLiteral("The agent does not exist in Interaction View Database."));
    EXPECT_TRUE(Panel->imgWarning->isHidden());
    EXPECT_TRUE(Panel->actSearch->isEnabled());
    EXPECT_TRUE(Panel->aniWait->isHidden());

    // The database blocked: the dialog after every manual search, the label kept.
    AppServer.Db().SetSetting(QStringLiteral("iv_blocked"), QStringLiteral("1"));
    SearchBy(QStringLiteral("ivCid"), QStringLiteral("C-1"));
    SearchBy(QStringLiteral("ivCid"), QStringLiteral("C-2"));
    EXPECT_EQ(InformationTexts().count(ivcore::BlockedText()), 2);
    EXPECT_EQ(Panel->lblResult->text(),
              QStringLiteral("The agent does not exist in Interaction View Database."));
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

TEST_F(InteractionViewOnServers, DeletingAFinishedContactNeedsTheRightAndTakesItsRow)
{
    Panel->chAdvanced->setChecked(true);
    Panel->cbSearchOption[0]->setCurrentIndex(1);
    SearchBy(QStringLiteral("ivCid"), QStringLiteral("C-"));
    const int row = int(Column(6).indexOf(QStringLiteral("C-2"))) + 1;
    ASSERT_GT(row, 0);
    Panel->cggResult->SelectRow(row);
    Panel->pumResultPopup();
    EXPECT_TRUE(Panel->miEraseContact->isVisible());
    EXPECT_FALSE(Panel->miCloseContact->isVisible()) << "a call";
    EXPECT_TRUE(Panel->miViewInfo->isEnabled());

    // The dialog asks; its OK goes through the main window to the view.
    Panel->miEraseContact->trigger();
    TOkCancelIVEraseContactFrm* dlg = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* d = qobject_cast<TOkCancelIVEraseContactFrm*>(w); d && d->isVisible())
            dlg = d;
    ASSERT_NE(dlg, nullptr);
    EXPECT_EQ(dlg->Lines(), QStringLiteral("Do you want to delete the selected contact?"));
    EXPECT_EQ(dlg->windowTitle(), QStringLiteral("Confirm"));
    EXPECT_FALSE(dlg->btnCancel->isHidden());
    EXPECT_EQ(dlg->InteractionId, 2);

    // Without "modify" on "interactionView" the server refuses: the database exception, the row stays.
    AppServer.Db().Exec(
        QStringLiteral("DELETE FROM access_functions WHERE object_class_name = 'interactionView'"));
    EXPECT_THROW(Panel->EraseInteraction(2), EQxDatabaseException);
    EXPECT_TRUE(Column(6).contains(QStringLiteral("C-2")));

    AppServer.Db().Exec(
        QStringLiteral("INSERT INTO access_functions(agent_name, object_class_name, right_name) "
                       "VALUES ('agent1', 'interactionView', 'modify')"));
    dlg->btnOk->click();
    EXPECT_FALSE(Column(6).contains(QStringLiteral("C-2")));
    EXPECT_EQ(Column(6).size(), 15);
    EXPECT_TRUE(AppServer.Db()
                    .Scalar(QStringLiteral("SELECT 1 FROM interactions WHERE interaction_id = 2"))
                    .isNull());
    // Gone from the grid: a second deletion calls nothing.
    const auto calls = AppServer.Received().filter(QStringLiteral("IVInteractionEraseRecord")).size();
    Panel->EraseInteraction(2);
    EXPECT_EQ(AppServer.Received().filter(QStringLiteral("IVInteractionEraseRecord")).size(), calls);
    // A queued mail is not finished: no delete item, the close item instead.
    const int mail = int(Column(6).indexOf(QStringLiteral("C-4"))) + 1;
    Panel->cggResult->SelectRow(mail);
    Panel->pumResultPopup();
    EXPECT_FALSE(Panel->miEraseContact->isVisible());
    EXPECT_TRUE(Panel->miCloseContact->isVisible());
}

TEST_F(InteractionViewOnServers, ContentOfChatsSmsAndWorkItemsOpensByItsKind)
{
    // The chat is read in 3-byte pieces and decoded whole (code page 1252).
    AppServer.Db().SetSetting(QStringLiteral("iv_chunk_size"), QStringLiteral("3"));
    SearchAll();
    SelectCase(QStringLiteral("C-8"));
    ASSERT_TRUE(Panel->actViewContent->isEnabled());
    Panel->actViewContent->trigger();
    auto* chat =
        qobject_cast<TInteractionViewChatFrm*>(Mgr->GetPanel(QStringLiteral("InteractionViewChat"), false));
    ASSERT_NE(chat, nullptr);
    EXPECT_TRUE(chat->memBody->toPlainText().isEmpty()) << "read 10 ms later, after the repaint";
    ASSERT_TRUE(waitFor([&] {
        return chat->memBody->toPlainText() == QString::fromUtf8("Agent: H\xc3\xa5");
    })) << chat->memBody->toPlainText().toStdString();
    EXPECT_TRUE(chat->CanClose());
    EXPECT_GT(AppServer.Received().filter(QStringLiteral("IVChatObjectChunkGet")).size(), 2);

    // A call row empties the open chat 250 ms after the selection settles.
    SelectCase(QStringLiteral("C-2"));
    Panel->cggResult->OnSelChanged(Panel->cggResult);
    EXPECT_TRUE(Panel->tmrViewIVData->isActive());
    EXPECT_EQ(Panel->tmrViewIVData->interval(), 250);
    ASSERT_TRUE(waitFor([&] { return chat->InteractionID() == -1; }));
    EXPECT_TRUE(chat->memBody->toPlainText().isEmpty());

    // An SMS in quoted-printable UTF-8.
    SelectCase(QStringLiteral("C-14"));
    Panel->actViewContent->trigger();
    auto* sms =
        qobject_cast<TInteractionViewSMSFrm*>(Mgr->GetPanel(QStringLiteral("InteractionViewSMS"), false));
    ASSERT_NE(sms, nullptr);
    EXPECT_EQ(sms->memBody->toPlainText(), QString::fromUtf8("Hello \xc3\xa5"));

    // A work item's web link goes to the desktop; one that is no web link does not.
    SelectCase(QStringLiteral("C-11"));
    Panel->actViewContent->trigger();
    EXPECT_EQ(Opener.Opened, QStringList{QStringLiteral("https://social.example.com/post?id=11&lang=en")});
    AppServer.Db().Exec(QStringLiteral(
        "UPDATE interactions SET contentUrl = 'file:///etc/passwd' WHERE interaction_id = 10"));
    SearchAll();
    SelectCase(QStringLiteral("C-10"));
    Panel->actViewContent->trigger();
    EXPECT_EQ(Opener.Opened.size(), 1);

    // A row without details enables neither action.
    SelectCase(QStringLiteral("C-15"));
    Panel->cggResult->OnSelChanged(Panel->cggResult);
    EXPECT_FALSE(Panel->actViewInfo->isEnabled());
    EXPECT_FALSE(Panel->actViewContent->isEnabled());
}

// Failed content reads: a chat whose read the server refuses leaves the text empty, the busy
// picture hidden and the panel closable again, the failure logged with the interaction's id; an SMS
// read that fails (an error or a result other than 0) leaves the text empty, and the same id is not
// read again.
TEST_F(InteractionViewOnServers, FailedContentReadsLeaveThePanelsEmpty)
{
    SearchAll();
    simappserver::TSimFault refused;
    refused.Target = QStringLiteral("IVChatObjectChunkGet1");
    refused.Kind = QStringLiteral("remote");
    refused.Message = QStringLiteral("chat store offline");
    refused.Remaining = 1;
    AppServer.AddFault(refused);
    SelectCase(QStringLiteral("C-8"));
    Panel->actViewContent->trigger();
    auto* chat =
        qobject_cast<TInteractionViewChatFrm*>(Mgr->GetPanel(QStringLiteral("InteractionViewChat"), false));
    ASSERT_NE(chat, nullptr);
    ASSERT_TRUE(waitFor([&] { return LogFile.Text().contains(QLatin1String("chat store offline")); }));
    EXPECT_FALSE(chat->tmrFetchChat->isActive());
    EXPECT_TRUE(chat->memBody->toPlainText().isEmpty());
    EXPECT_TRUE(chat->aniWait->isHidden());
    EXPECT_TRUE(chat->CanClose());
    EXPECT_TRUE(LogFile.Text().contains(QLatin1String("interactionId=8")));

    const struct {
        const char* Name;
        QString Kind;
        int Code;
    } failures[] = {{"server error", QStringLiteral("remote"), 0},
                    {"result not 0", QStringLiteral("none"), 3}};
    for (const auto& f : failures) {
        SCOPED_TRACE(f.Name);
        simappserver::TSimFault fault;
        fault.Target = QStringLiteral("IVSmsObjectGet");
        fault.Kind = f.Kind;
        fault.Code = f.Code;
        fault.Message = QStringLiteral("sms store offline");
        fault.Remaining = 1;
        AppServer.AddFault(fault);
        SelectCase(QStringLiteral("C-14"));
        Panel->actViewContent->trigger();
        auto* sms =
            qobject_cast<TInteractionViewSMSFrm*>(Mgr->GetPanel(QStringLiteral("InteractionViewSMS"), false));
        ASSERT_NE(sms, nullptr);
        EXPECT_EQ(sms->InteractionID(), 14);
        EXPECT_TRUE(sms->memBody->toPlainText().isEmpty());
        // The same id again reads nothing; another row (a call) empties it for the next case.
        const auto calls = AppServer.Received().filter(QStringLiteral("IVSmsObjectGet")).size();
        Panel->actViewContent->trigger();
        EXPECT_EQ(AppServer.Received().filter(QStringLiteral("IVSmsObjectGet")).size(), calls);
        SelectCase(QStringLiteral("C-2"));
        Panel->cggResult->OnSelChanged(Panel->cggResult);
        ASSERT_TRUE(waitFor([&] { return sms->InteractionID() == -1; }));
    }
}

// Keys on the criteria: Return in a date picker and in a list combo searches; Delete and Backspace
// on a key combo clear its key (Search off again). The grid's tips: the Vazad column's header names
// both agents, a row whose content was deleted tells the day.
TEST_F(InteractionViewOnServers, KeysOnTheCriteriaAndTheGridsTips)
{
    auto choose = [this](const QString& Key) {
        const int at = Panel->cbKey[0]->findData(Key);
        ASSERT_GE(at, 0) << Key.toStdString();
        Panel->cbKey[0]->setCurrentIndex(at);
        Panel->cbKeyChange(0);
    };
    choose(QStringLiteral("ivInteractionTimeStart"));
    Panel->dtp[0]->setDate(QDate(2024, 1, 15));
    QTest::keyClick(Panel->dtp[0], Qt::Key_Return);
    WaitSearch();
    EXPECT_EQ(Column(6), QStringList{QStringLiteral("C-2")});

    choose(QStringLiteral("ivInteractionStatus"));
    const int lost = Panel->cbSearchOptions[0]->findText(QStringLiteral("Lost"));
    ASSERT_GE(lost, 0);
    Panel->cbSearchOptions[0]->setCurrentIndex(lost);
    QTest::keyClick(Panel->cbSearchOptions[0], Qt::Key_Return);
    WaitSearch();
    EXPECT_EQ(Column(6), QStringList{QStringLiteral("C-5")});

    for (Qt::Key k : {Qt::Key_Delete, Qt::Key_Backspace}) {
        SCOPED_TRACE(k);
        choose(QStringLiteral("ivCid"));
        Panel->edtSearchValue[0]->setText(QStringLiteral("C-1"));
        ASSERT_TRUE(Panel->actSearch->isEnabled());
        QTest::keyClick(Panel->cbKey[0], k);
        EXPECT_EQ(Panel->cbKey[0]->currentIndex(), -1);
        EXPECT_TRUE(Panel->edtSearchValue[0]->text().isEmpty());
        EXPECT_FALSE(Panel->actSearch->isEnabled());
    }

    SearchAll();
    QString tip;
    Panel->cggResult->OnInfoTip(Panel->cggResult, 5, 0, tip);
    EXPECT_EQ(tip, QStringLiteral("Closing agent/Agent"));
    tip.clear();
    Panel->cggResult->OnInfoTip(Panel->cggResult, 1, int(Column(6).indexOf(QStringLiteral("C-16"))) + 1, tip);
    EXPECT_EQ(tip, QStringLiteral("The interaction content was deleted on ") +
                       QLocale().toString(QDate(2024, 2, 1), QLocale::ShortFormat));
    tip.clear();
    Panel->cggResult->OnInfoTip(Panel->cggResult, 1, int(Column(6).indexOf(QStringLiteral("C-2"))) + 1, tip);
    EXPECT_TRUE(tip.isEmpty()) << tip.toStdString();
}

// A double click on a row opens its data; one on the header opens nothing.
TEST_F(InteractionViewOnServers, DoubleClickBelowTheHeaderOpensTheData)
{
    SearchAll();
    const int row = int(Column(6).indexOf(QStringLiteral("C-2"))) + 1;
    ASSERT_GT(row, 0);
    SelectCase(QStringLiteral("C-2"));
    QWidget* view = Panel->cggResult->Grid->viewport();
    QTest::mouseDClick(view, Qt::LeftButton, Qt::NoModifier, Panel->cggResult->Grid->CellRect(6, 0).center());
    EXPECT_FALSE(Mgr->GetPanel(QStringLiteral("InteractionViewData"), false));
    QTest::mouseDClick(view, Qt::LeftButton, Qt::NoModifier,
                       Panel->cggResult->Grid->CellRect(6, row).center());
    auto* data =
        dynamic_cast<TInteractionViewDataFrm*>(Mgr->GetPanel(QStringLiteral("InteractionViewData"), false));
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->InteractionID(), 2);
}

TEST(DecodeQuotedPrintable, EscapesSoftBreaksAndBrokenEscapes)
{
    EXPECT_EQ(DecodeQuotedPrintable("Hello =C3=A5"), QByteArray("Hello \xc3\xa5"));
    EXPECT_EQ(DecodeQuotedPrintable("a=\r\nb=\nc"), QByteArray("abc"));
    EXPECT_EQ(DecodeQuotedPrintable("=ZZ="), QByteArray("=ZZ="));
}

} // namespace

} // namespace InteractionViewPanelTestFile
