// The settings panel in a panel manager over the real agent object and agent user, logged in
// against the simulated contact-centre and application servers (the main window is a recording
// host): what it shows of the seeded settings and rights, a save's writes in their order with a
// refused one reported by itself, the preferred-terminal request, the columns and heights that
// follow, and an agent without the right. Also the guide loader over the seeded guides and the
// diagnostic text.
#include "agent/gui/sessionpanels/ClientSettingsFrame.h"
#include "agent/gui/sessionpanels/InfoGuideU.h"

#include "agent/gui/sessionpanels/SessionPanelsHostU.h"
#include "agent/gui/sessionpanels/tests/RecordingPanelsHost.h"

#include "agent/core/QxAgentU.h"
#include "agent/core/testsupport/AgentOnSimServer.h"
#include "agent/core/testsupport/AgentUserSupport.h"
#include "agent/core/testsupport/FakeQxAgent.h"
#include "agent/core/testsupport/FakeSessionDialogs.h"
#include "agent/link/AgentRegistryU.h"
#include "agent/session/CurrentUserU.h"
#include "gui/dialogs/DynGroupBox.h"
#include "gui/dialogs/InformationForm.h"
#include "gui/dialogs/QxMainFrmIntf.h"
#include "gui/panels/PanelManagerU.h"
#include "QxCommon/tests/LogCapture.h"
#include "agent/core/testsupport/AgentOnSimServers.h"
#include "sim/appserver/SimAppServer.h"
#include "sim/ccserver/CcServer.h"

#include "testsupport/TestSupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

// This file's own names, apart from those of the test files compiled with it.
namespace ClientSettingsFrameTestFile {

using namespace ixotest;

namespace {

// The main window the refusal dialogs need shown: no peer gives one.
class StandInMainFrm : public IQxMainFrm {
public:
    TContactDataPanelKey* GetPanelKey(const QString&, int) override { return nullptr; }
    TContactDataPanelKey* GetPanelKey(const QString&, const QString&) override { return nullptr; }
    int GetPanelKeyCount(const QString&) override { return 0; }
    bool GetHasValueSet(const QString&) override { return false; }
    TValueSet* GetValueSet(const QString&) override { return nullptr; }
    TQxContact* GetCurrentContact(int) override { return nullptr; }
    TQxContact* GetActiveContact() override { return nullptr; }
    QWidget* Widget() override { return &Window; }
    bool IsVisible() override { return Window.isVisible(); }
    void PostCloseRequest() override {}
    void DestroyObject(QObject* Object) override { Object->deleteLater(); }
    QWidget Window;
};

// A check box takes a click on its box or its text only.
void Click(QAbstractButton* Box) { QTest::mouseClick(Box, Qt::LeftButton, {}, QPoint(6, Box->height() / 2)); }

QStringList InformationTexts()
{
    QStringList r;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* d = qobject_cast<TInformationFrm*>(w); d && d->isVisible())
            r << d->Lines();
    return r;
}

class ClientSettingsPanel : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(LogFile.Started());
        TQxUser::SetProgramParameters(QStringList());
        TAgentRegistry().AddConnection(QStringLiteral("Conn"));
        AppServer.Start();
        for (const char* right : {"clientSetOwn:modify", "guide:view", "ivAll:view", "callIncPull:execute",
                                  "emailIncPush:execute"}) {
            const QStringList r = QString::fromUtf8(right).split(QLatin1Char(':'));
            Right(r[0], r[1]);
        }
        for (const auto& [k, v] : std::initializer_list<std::pair<const char*, const char*>>{
                 {"paus_time_noansw", "45"},
                 {"pref_terminal", "softphone"},
                 {"guide", "9"},
                 {"guide_before_ans", "on"},
                 {"auto_min_supfunc", "on"},
                 {"max_vis_sup_func", "2"},
                 {"acc_call_inc_wl", "on"},
                 {"acc_delay_ciwl", "12"},
                 {"q_logout_memory", "always"},
                 {"tray_q_info", "on"},
                 {"auto_call_answer", "on"},
                 {"max_vis_chat_pan", "2"}})
            SetSetting(QLatin1String(k), QLatin1String(v));
        AppServer.Db().Exec(QStringLiteral("INSERT OR IGNORE INTO client_settings(agent_name, name, value) SELECT "
                                           "'agent1', 'acc_delay_' || d, '0' FROM (SELECT 'ciq' d UNION SELECT 'eiq' "
                                           "UNION SELECT 'eiwl' UNION SELECT 'coq' UNION SELECT 'cowl' UNION SELECT "
                                           "'ccq' UNION SELECT 'ccwl' UNION SELECT 'chiq' UNION SELECT 'chiwl')"));
        TAgentRegistry().SetSupportFunctionDesiredHeight(QStringLiteral("WorkLevel"), 260);
        ASSERT_TRUE(CcServer.Listen());
        ASSERT_TRUE(LogInToSimServers(W.Facades(), Dialogs, Agent, User, AppServer, CcServer));
        User->FExcludedDomainsOnServiceLogin.AddNoChange(QStringLiteral("d_mail"));
        SetSessionPanelsHost(&Host);
        SetMainFrm(&Main);
        Main.Window.show();

        Window = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(Window.get());
        Mgr = new TPanelManager;
        layout->addWidget(Mgr);
        Window->resize(520, 760);
        Mgr->Initialize(1);
        Window->show();
    }
    void TearDown() override
    {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<TInformationFrm*>(w))
                delete w;
        Window.reset();
        SetMainFrm(nullptr);
        SetSessionPanelsHost(nullptr);
        SetQxAgent(nullptr);
        Agent.reset();
        TQxUser::SetProgramParameters(std::nullopt);
    }
    void Right(const QString& Function, const QString& Level)
    {
        AppServer.Db().Exec(QStringLiteral("INSERT INTO access_functions(agent_name, object_class_name, right_name, "
                                           "right_gui_description, object_class_gui_description) VALUES "
                                           "('agent1', '%1', '%2', '%2', '%1')")
                                .arg(Function, Level));
    }
    void SetSetting(const QString& Name, const QString& Value)
    {
        AppServer.Db().Exec(QStringLiteral("INSERT OR REPLACE INTO client_settings(agent_name, name, value) "
                                           "VALUES ('agent1', '%1', '%2')")
                                .arg(Name, Value));
    }
    void Open()
    {
        Panel = static_cast<TClientSettingsFrm*>(
            Mgr->RegisterPanel(PanelClass<TClientSettingsFrm>(), QStringLiteral("Settings"), nullptr, ppRRBal, true));
        ASSERT_TRUE(Panel);
    }
    QStringList Written() const { return AppServer.Received().filter(QRegularExpression(QStringLiteral("^setting "))); }
    bool Gone() { return waitFor([this] { return !Mgr->GetPanel(QStringLiteral("Settings"), false); }); }
    bool TerminalRequested() const
    {
        for (const auto& r : CcServer.Received())
            if (r.Identifier == QLatin1String("setPreferredTerminal") && r.Text.contains(QStringLiteral("skypeForBusiness")))
                return true;
        return false;
    }

    TLogCapture LogFile;
    simappserver::TSimAppServer AppServer;
    ccsim::TCcServer CcServer;
    FakeAgentWorld W;
    FakeSessionDialogs Dialogs;
    std::unique_ptr<TQxAgent> Agent;
    TAgentUser* User = nullptr;
    RecordingHost Host;
    StandInMainFrm Main;
    std::unique_ptr<QWidget> Window;
    TPanelManager* Mgr = nullptr;
    TClientSettingsFrm* Panel = nullptr;
};

TEST_F(ClientSettingsPanel, ShowsTheStoredSettingsByTheAgentsRights)
{
    Open();
    // A pause of 45 is on with 45 seconds; an empty one off with 30.
    EXPECT_TRUE(Panel->dgbAutoPause->Checked());
    EXPECT_TRUE(Panel->cbAutoPauseNoAnsw->isChecked());
    EXPECT_EQ(Panel->udAutoPauseNoAnsw->Text(), QStringLiteral("45"));
    EXPECT_FALSE(Panel->cbAutoPauseDelfai->isChecked());
    EXPECT_EQ(Panel->udAutoPauseDelfai->Text(), QStringLiteral("30"));
    // Automatic answering: the group is on, each row enabled by its function, the delay shown.
    EXPECT_TRUE(Panel->dgbAutoAnswer->Checked());
    EXPECT_TRUE(Panel->cbAcc[1]->isChecked());
    EXPECT_EQ(Panel->udDelay[1]->Text(), QStringLiteral("12"));
    const bool enabled[] = {true, true, true, false, false, false, false, false, false, false};
    for (size_t i = 0; i < Panel->cbAcc.size(); ++i)
        EXPECT_EQ(Panel->cbAcc[i]->isEnabled(), enabled[i]) << Panel->cbAcc[i]->objectName().toStdString();
    // The seeded guides; the stored one ("9", the second) found and checked, before answering.
    EXPECT_FALSE(Panel->dgbAutoGuide->isHidden());
    EXPECT_EQ(Panel->cbGuide->count(), 2);
    EXPECT_EQ(Panel->cbGuide->currentText(), QStringLiteral("Opening hours"));
    EXPECT_TRUE(Panel->dgbAutoGuide->Checked());
    EXPECT_TRUE(Panel->rbGuidePreAns->isChecked());
    EXPECT_FALSE(Panel->dgbAutoIV->isHidden());
    // The seeded portals, none stored: the group is shown unchecked.
    EXPECT_FALSE(Panel->dgbFAQ->isHidden());
    EXPECT_EQ(Panel->cbFAQ->count(), 2);
    EXPECT_FALSE(Panel->dgbFAQ->Checked());
    EXPECT_EQ(Panel->cbPreferredTerminal->currentText(), QStringLiteral("Softphone"));
    // A browser this computer does not have: the hint says so in this system's words.
    const int explorer = Panel->cbPreferredBrowser->findText(QStringLiteral("Internet Explorer"));
    ASSERT_GT(explorer, 0);
    Panel->cbPreferredBrowser->setCurrentIndex(explorer);
    Q_EMIT Panel->cbPreferredBrowser->activated(explorer);
    EXPECT_FALSE(Panel->imgBrowserInfo->isHidden());
    EXPECT_EQ(Panel->imgBrowserInfo->toolTip(),
              QStringLiteral("The selected web browser cannot be found among the installed applications.\n"
                             "The default browser will be used.[14070]"));
    EXPECT_TRUE(Panel->dgbQLogoutMemory->Checked());
    EXPECT_TRUE(Panel->rbQMemoryAlways->isChecked());
    // The agent's phone books, the personal one first; the from addresses of its mail accounts.
    ASSERT_GT(Panel->clbPhonebooks->count(), 1);
    EXPECT_EQ(Panel->clbPhonebooks->item(0)->text(), QStringLiteral("-Personal phonebook-"));
    EXPECT_GE(Panel->cbUfEmailFromAddress->findText(QStringLiteral("press@example.com")), 0);
    EXPECT_EQ(Panel->cbUfEmailFromAddress->currentIndex(), -1);
    // Mail options need a mail service.
    EXPECT_TRUE(Panel->gbEmail->isEnabled());
    EXPECT_TRUE(Panel->btnCancel->isEnabled());
    EXPECT_EQ(Panel->Caption(), QStringLiteral("Settings"));
}

TEST_F(ClientSettingsPanel, OkWritesTheChangesInOrderAndReportsARefusalByItself)
{
    Open();
    // Activation, pause off, Teams, one pop moment, queue memory off; the second write (the
    // terminal) is refused.
    Click(Panel->cbAutoActivate);
    Click(Panel->cbAutoPauseNoAnsw);
    Panel->cbPreferredTerminal->setCurrentIndex(3);
    Click(Panel->cbPop[2]);
    Panel->dgbQLogoutMemory->SetChecked(false);
    Panel->memMailSignature->setPlainText(QStringLiteral("Kind regards"));
    simappserver::TSimFault refuse;
    refuse.Target = QStringLiteral("ClientSettingsChangeByAgent");
    refuse.Code = 2;
    refuse.Skip = 1;
    refuse.Remaining = 1;
    AppServer.AddFault(refuse);
    AppServer.ClearReceived();

    QTest::mouseClick(Panel->btnClose, Qt::LeftButton);
    // "pref_terminal" came second and was refused: reported, the others written in order.
    EXPECT_EQ(Written(), (QStringList{"setting auto_activate_tl = on", "setting pop_before_answ = off", "setting pop_after_answ = off",
                                      "setting pop_contact_act = on", "setting pop_contact_drop = off",
                                      "setting pop_end_contact = off", "setting deact_on_accept = off",
                                      "setting deact_on_end = off", "setting always_on_top = off",
                                      "setting auto_max_supfun = off",
                                      "setting inq_await_ready = off", "setting q_logout_memory = never",
                                      "setting tray_q_info_flsh = off", "setting iv_act_bef_ans = off",
                                      "setting iv_act_aft_ans = off", "setting paus_time_noansw = -45",
                                      "setting paus_time_delfai = -30", "setting email_signature = Kind regards"}))
        << Written().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(InformationTexts(),
              QStringList{QStringLiteral("The changes to \"Handle Ixo calls in\" could not be saved because: "
                                         "The parameter does not exist.")});
    EXPECT_FALSE(TerminalRequested());
    // Reloaded after the writes; the excluded domains emptied with the memory off.
    const QStringList received = AppServer.Received();
    EXPECT_GT(received.lastIndexOf(QStringLiteral("open ClientSettingsGetAllByAgentProvider")),
              received.lastIndexOf(QRegularExpression(QStringLiteral("^setting "))));
    EXPECT_EQ(User->GetSetting(QStringLiteral("paus_time_noansw")), QStringLiteral("-45"));
    EXPECT_TRUE(User->ExcludedDomainsOnServiceLogin().isEmpty());
    // The tray was on and the queue status not shown: shown and hidden once.
    EXPECT_EQ(Host.Actions, (QStringList{"actShowQStatus", "actHideQStatus"}));
    EXPECT_TRUE(Gone());
    EXPECT_TRUE(LogFile.Text().contains(QStringLiteral("Client settings after closing settings form:")));
    EXPECT_TRUE(LogFile.Text().contains(QStringLiteral("pref_terminal could not be set to ")));
}

TEST_F(ClientSettingsPanel, TeamsIsRequestedColumnsAndHeightsFollow)
{
    // Stored above what the screen allows: the spin shows its limit, and OK writes it.
    SetSetting(QStringLiteral("max_vis_sup_func"), QStringLiteral("9"));
    Open();
    Panel->cbPreferredTerminal->setCurrentIndex(3);
    Click(Panel->cbAutoMinSupFunc);
    Click(Panel->cbAutoMaxSupFunc);
    Panel->dgbTrayQInfo->SetChecked(false);
    AppServer.ClearReceived();
    QTest::mouseClick(Panel->btnClose, Qt::LeftButton);
    const QStringList w = Written();
    EXPECT_TRUE(w.contains(QStringLiteral("setting pref_terminal = skypeForBusiness")));
    EXPECT_TRUE(w.contains(QStringLiteral("setting max_vis_sup_func = %1").arg(Panel->seMaxVisSupFunc->maximum())));
    EXPECT_TRUE(waitFor([this] { return TerminalRequested(); }));
    EXPECT_TRUE(Mgr->AutoMaximizePanels());
    EXPECT_TRUE(Host.Actions.contains(QStringLiteral("ResetTrayIcon")));
    // The heights are cleared; the number of columns reaches the panel manager's own receiver.
    EXPECT_EQ(TAgentRegistry().GetSupportFunctionDesiredHeight(QStringLiteral("WorkLevel")), 0);
    EXPECT_TRUE(waitFor([this] { return Mgr->ColumnCount() == Panel->seMaxVisSupFunc->maximum(); }));
    EXPECT_TRUE(Main.Window.isVisible());
    EXPECT_TRUE(Gone());
}

TEST_F(ClientSettingsPanel, WithoutTheRightEverythingIsGreyAndOkWritesNothing)
{
    AppServer.Db().Exec(QStringLiteral("DELETE FROM access_functions WHERE object_class_name = 'clientSetOwn'"));
    User->GetAccessFunctions();
    Open();
    for (QWidget* w : {static_cast<QWidget*>(Panel->cbFlash), static_cast<QWidget*>(Panel->cbPreferredTerminal),
                       static_cast<QWidget*>(Panel->dgbAutoAnswer), static_cast<QWidget*>(Panel->udDelay[0]),
                       static_cast<QWidget*>(Panel->lblPreferredTerminal), static_cast<QWidget*>(Panel->btnCancel),
                       static_cast<QWidget*>(Panel->rbOnEnd)})
        EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
    EXPECT_FALSE(Panel->clbPhonebooks->item(0)->flags() & Qt::ItemIsEnabled);
    EXPECT_TRUE(Panel->memMailSignature->isReadOnly());
    EXPECT_TRUE(Panel->btnClose->isEnabled());
    AppServer.ClearReceived();
    QTest::mouseClick(Panel->btnClose, Qt::LeftButton);
    EXPECT_TRUE(Written().isEmpty());
    EXPECT_TRUE(Gone());
}

TEST_F(ClientSettingsPanel, TheLoaderReadsTheSeededGuidesAndFreesTheOldOnes)
{
    QComboBox combo;
    ASSERT_TRUE(TInfoGuideLoader::LoadFromDB(&combo));
    ASSERT_EQ(combo.count(), 2);
    TInfoGuide* products = TInfoGuideLoader::GuideOf(&combo, 0);
    EXPECT_EQ(products->GuiName(), QStringLiteral("Products"));
    EXPECT_EQ(products->Id(), 4);
    ASSERT_EQ(products->Keys.Count(), 7);
    EXPECT_EQ(products->Keys.Key(1)->DBName(), QStringLiteral("Ani"));
    EXPECT_EQ(products->Keys.Key(1)->GuiName(), QStringLiteral("Caller number"));
    EXPECT_EQ(products->Keys.Key(6)->DBName(), QStringLiteral("Channel"));
    // The second guide's third key is empty: the keys end there.
    TInfoGuide* hours = TInfoGuideLoader::GuideOf(&combo, 1);
    ASSERT_EQ(hours->Keys.Count(), 2);
    EXPECT_EQ(hours->Keys.Key(1)->DBName(), QStringLiteral("Office"));
    // Loaded again: the same guides anew (the old ones freed, which ASan would tell).
    ASSERT_TRUE(TInfoGuideLoader::LoadFromDB(&combo));
    EXPECT_EQ(combo.count(), 2);
    EXPECT_EQ(TInfoGuideLoader::GuideOf(&combo, 1)->Id(), 9);
    // No guides for the user: an empty combo box.
    AppServer.Db().Exec(QStringLiteral("DELETE FROM guides"));
    EXPECT_FALSE(TInfoGuideLoader::LoadFromDB(&combo));
    EXPECT_EQ(combo.count(), 0);
}

TEST(ClientSettingsText, ListsTheSettingsInOrderWithRightsAndDefaults)
{
    TAgentJournal j;
    FakeQxAgentUser u(j);
    u.Settings = {{"acc_call_inc_q", "on"}, {"acc_delay_ciq", "5"}, {"flash_tl", "on"}, {"paus_time_noansw", "20"},
                  {"pref_terminal", "softphone"}, {"tray_q_info", "on"}, {"deact_on_end", "on"}, {"sound_tl", "ON"}};
    u.Functions = {QStringLiteral("callOutPush")};
    const QString t = TClientSettingsFrm::GetAllSettingsAsString(u);
    ASSERT_TRUE(t.startsWith("All client settings:\r\n\t")) << t.toStdString();
    const QStringList lines = t.split(QStringLiteral("\r\n\t"));
    auto has = [&](const char* Line) { return lines.contains(QString::fromUtf8(Line)); };
    EXPECT_TRUE(has("Incoming call, queue etc. (cbAccCallIncQ.Checked) = true, "));
    EXPECT_TRUE(has("Incoming call, waiting list (cbAccCallIncWl.Checked) = false, "));
    // The first row has no right to check: nine rows tell whether the agent may use theirs.
    EXPECT_EQ(t.count(QStringLiteral(".Enabled) = ")), 9);
    EXPECT_TRUE(has("Callback, queue (cbAccCallOutQ.Enabled) = true, "));
    EXPECT_TRUE(has("Chat, queue (cbAccChatIncQ.Enabled) = false, "));
    EXPECT_TRUE(has("acc_delay_ciq (udDelayCallIncQ.Position) = 5, "));
    EXPECT_TRUE(has("Flashing button (cbFlash.Checked) = true, "));
    // Only "on" is on, as the settings count it everywhere.
    EXPECT_TRUE(has("Sound signal (cbSound.Checked) = false, "));
    EXPECT_TRUE(has("pref_terminal (cbPreferredTerminal.Text) = softphone, "));
    // A stored pause counts; an empty one is 30 seconds switched off.
    EXPECT_TRUE(has("On non-answered contact after (cbAutoPauseNoAnsw.Checked) = true, "));
    EXPECT_TRUE(has("On non-answered contact after (udAutoPauseNoAnsw.Position) = 20, "));
    EXPECT_TRUE(has("On other errors after (cbAutoPauseDelfai.Checked) = false, "));
    EXPECT_TRUE(has("On other errors after (udAutoPauseDelfai.Position) = -30, "));
    EXPECT_TRUE(has("on ending a contact (rbOnEnd.Checked) = true, "));
    EXPECT_TRUE(has("on accepting a contact (rbOnAccept.Checked) = false, "));
    EXPECT_TRUE(lines.last() == QStringLiteral("tray_q_info_flsh (cbTrayQInfoFlash.Checked) = false, "));
    EXPECT_TRUE(has("tray_q_info (dgbTrayQInfo.Checked) = true, "));
    // Order: the flags, the rights, the delays, then the rest.
    EXPECT_LT(t.indexOf("cbAccChatIncWl.Checked"), t.indexOf("cbAccCallIncWl.Enabled"));
    EXPECT_LT(t.indexOf("cbAccChatIncWl.Enabled"), t.indexOf("udDelayCallIncQ.Position"));
    EXPECT_LT(t.indexOf("udDelayChatIncWl.Position"), t.indexOf("cbAutoActivate.Checked"));
}

} // namespace

} // namespace ClientSettingsFrameTestFile
