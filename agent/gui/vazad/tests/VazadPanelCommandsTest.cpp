// The main window's panel commands as the program runs them: the entry's window (the real TMainFrm
// with the session's agent user, offscreen) logged in against the simulated contact-centre and
// application servers in this process. Rights, configurations, activities and guides are rows of
// the application server's data. The panels of the kinds in RecordedKinds are recording ones:
// these tests check what the window asks of a panel (its sources, searches, the keys it offers,
// what it hands on), which no peer records; each panel's own answer is tested with the program's
// panel in its room and in the other window tests here. The contact-data, statistics, status
// overview, settings and conversations panels are the program's own.
#include "agent/gui/vazad/VazadWindowU.h"
#include "agent/gui/vazad/tests/VazadWindowFixture.h"

#include "agent/core/ObjectRefU.h"
#include "agent/core/QxAgentU.h"
#include "agent/gui/contactdata/UdataFrame.h"
#include "agent/gui/main/MainForm.h"
#include "agent/gui/maincores/MainPanelsU.h"
#include "agent/gui/sessionpanels/AgentStatusFrame.h"
#include "agent/gui/sessionpanels/ClientSettingsFrame.h"
#include "agent/gui/mainpanels/ConversationFrame.h"
#include "gui/grid/QxGridFrameU.h"
#include "agent/gui/sessionpanels/StatisticsFrame.h"
#include "agent/model/ConversationU.h"
#include <QTableWidget>
#include "agent/session/CurrentUserU.h"
#include "gui/dialogs/LogFileFormsU.h"
#include "gui/panels/PanelManagerU.h"

#include "QxCommon/LogU.h"
#include "QxCommon/QxDialogsU.h"
#include "QxCommon/QxMessagingU.h"
#include "platform/registry/tests/TempHives.h"
#include "sim/ccserver/CcContactModel.h"
#include "sim/ccserver/CcMessages.h"

#include "testsupport/TestSupport.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QDirIterator>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>

#include <gtest/gtest.h>

#include <optional>

// This file's own names, apart from those of the test files compiled with it.
namespace VazadPanelCommandsTestFile {

using namespace ixotest;

namespace {

// A panel of any kind the commands open, recording what the window asks of it.
class TRecordingPanel : public TBasePanel,
                        public IUniFinderPanel,
                        public IInteractionViewPanel,
                        public IInfoGuidePanel,
                        public IConversationsPanel,
                        public ISmsPanel,
                        public IDomainStatePanel {
public:
    TRecordingPanel(TPanelManager* Owner, TMainPanelKind Kind) : TBasePanel(Owner), Kind(Kind)
    {
        // Something to hold the focus.
        Edit = new QLineEdit(this);
    }
    TMainPanelKind Kind;
    QLineEdit* Edit;
    QStringList Calls;
    bool TakeKeys = false;
    TPersonDataSources Sources{dsAgent, dsPhoneBook, dsAD, dsOCS};
    std::function<void(const QString&)> WriteSms;
    TObjectRef* SessionData = nullptr;

    // the finder
    void RefreshData(bool Changed) override { Calls << QStringLiteral("RefreshData %1").arg(Changed); }
    void UpdateContactKey(int, const QString&, const QString&) override {}
    bool PreviewKey(int& Key, Qt::KeyboardModifiers Shift) override
    {
        Calls << QStringLiteral("PreviewKey %1").arg(QKeySequence(int(Shift) | Key).toString());
        return TakeKeys;
    }
    void ShowPanel() override {}
    void UpdateButtons() override {}
    void Initialize() override { Calls << QStringLiteral("Initialize"); }
    TPersonDataSources GetSources() const override { return Sources; }
    void SetSources(const TPersonDataSources& Value) override
    {
        QStringList names;
        for (auto [s, n] : {std::pair{dsAgent, "agent"}, {dsPhoneBook, "phoneBook"}, {dsAD, "ad"}, {dsOCS, "ocs"}})
            if (Value.Contains(s))
                names << QLatin1String(n);
        Calls << QStringLiteral("SetSources ") + names.join(QLatin1Char(','));
        Sources = Value;
    }
    void SetOnComposeMail(std::function<void(const QString&)>) override { Calls << QStringLiteral("SetOnComposeMail"); }
    void SetOnWriteSms(std::function<void(const QString&)> Handler) override
    {
        Calls << QStringLiteral("SetOnWriteSms");
        WriteSms = std::move(Handler);
    }
    // the interaction view
    bool ResultIsFromAutoSearch() const override { return false; }
    int AutoSearchContactId() const override { return 0; }
    void ClearSearchResult() override {}
    void AutoSearch(const QString& Key, const QString& Value) override
    {
        Calls << QStringLiteral("AutoSearch %1=%2").arg(Key, Value);
    }
    void PerformCloseEmail(std::unique_ptr<TAsyncMsg>) override { Calls << QStringLiteral("PerformCloseEmail"); }
    void ClearCloseEmailMsg(std::unique_ptr<TAsyncMsg>) override { Calls << QStringLiteral("ClearCloseEmailMsg"); }
    void UpdateClosedEmailStatus(const TQxObjectList&) override { Calls << QStringLiteral("UpdateClosedEmailStatus"); }
    void EraseInteraction(int Id) override { Calls << QStringLiteral("EraseInteraction %1").arg(Id); }
    // the information guide
    void SetSessionData(TObjectRef* Data) override
    {
        SessionData = Data;
        Calls << QStringLiteral("SetSessionData");
    }
    void SearchGuide(int GuideId, const QStringList& ContactData) override
    {
        Calls << QStringLiteral("SearchGuide %1 %2").arg(GuideId).arg(ContactData.filter(QStringLiteral("Errand=")).join(QLatin1Char(',')));
    }
    // conversations, SMS
    void NewIMReceived(TConversation& Conversation, TConversationEntry& Entry) override
    {
        Calls << QStringLiteral("NewIMReceived %1: %2").arg(Conversation.RemotePartAddress(), Entry.Text());
    }
    void AddPhoneNumber(const QString& PhoneNumber) override { Calls << QStringLiteral("AddPhoneNumber ") + PhoneNumber; }
    // the login-specific queues
    void Init() override { Calls << QStringLiteral("Init"); }
    void NewState(const MServiceDomainStatus&) override {}
};

// The statistics panel and the status overview are the program's own (registered by the window).
const TMainPanelKind RecordedKinds[] = {
    TMainPanelKind::mpkMyContacts,     TMainPanelKind::mpkDTMF,          TMainPanelKind::mpkInteractionView,
    TMainPanelKind::mpkScheduleNewContact, TMainPanelKind::mpkUniFinder, TMainPanelKind::mpkSms,
    TMainPanelKind::mpkInfoGuide, TMainPanelKind::mpkDomainState};

// Every kind the commands open makes a recording panel while this lives.
struct TRecordingFactories {
    TRecordingFactories()
    {
        for (TMainPanelKind k : RecordedKinds)
            SetMainPanelFactory(k, [k](TPanelManager* Owner) -> TBasePanel* { return new TRecordingPanel(Owner, k); });
    }
    ~TRecordingFactories()
    {
        for (TMainPanelKind k : RecordedKinds)
            SetMainPanelFactory(k, nullptr);
    }
};

class VazadPanelCommands : public TVazadWindowTest {
protected:
    // An access function of agent1 at Level ("execute" is use), or none.
    void Right(const QString& Function, bool On = true, const QString& Level = QStringLiteral("execute"))
    {
        NoRight(Function);
        if (On)
            TVazadWindowTest::Right(Function, Level);
    }
    TAgentUser* User() const { return dynamic_cast<TAgentUser*>(Frm->Agent()->AgentUser()); }
    // The agent user reads its rights and settings again, as at log-in.
    void Reread()
    {
        User()->GetAccessFunctions();
        User()->UpdateClientConfigurations();
    }
    // Logged in, the window shown (as the entry shows it) and active.
    void Start()
    {
        TVazadWindowTest::Start();
        QApplication::setActiveWindow(Frm);
    }
    // The contact-centre state with these functions and contacts, applied.
    void State(const QStringList& Functions, const std::vector<ccsim::TCcContact>& Contacts = {},
               const QString& PopEvent = QString(), int PopId = 0)
    {
        Model.SetExtraFunctions(Functions);
        Model.SetContacts(Contacts);
        if (PopEvent.isEmpty()) {
            Model.SendState();
        } else {
            // The model's state with the screen-pop event of the contact.
            ccsim::TCcState s;
            s.StateName = QStringLiteral("talk");
            s.Unlock = false;
            s.Functions = Functions;
            s.WithContactList = true;
            s.Contacts = Contacts;
            s.PopEvent = PopEvent;
            s.PopContactId = PopId;
            Peers.Cc.Send(s.Text());
        }
        const QString last = Functions.isEmpty() ? QString() : Functions.last();
        ASSERT_TRUE(waitFor([&] {
            return (Contacts.empty() ? !Frm->GetActiveContact()
                                     : Frm->GetActiveContact() && Frm->GetActiveContact()->ContactId() == Contacts.front().ContactId)
                && (last.isEmpty() || Frm->Agent()->GetFuncIsActive(StringToAgentFunction(last)));
        }));
    }
    TBasePanel* Panel(const QString& Id) const { return Frm->PanelManager()->GetPanel(Id, false); }
    TRecordingPanel* Recorded(const QString& Id) const { return dynamic_cast<TRecordingPanel*>(Panel(Id)); }
    int PanelsNamed(const QString& Id) const
    {
        int n = 0;
        for (int i = 0; i < Frm->PanelManager()->Count(); ++i)
            if (TBasePanel* p = Frm->PanelManager()->GetPanel(i); p && p->Name() == Id)
                ++n;
        return n;
    }
    static bool HasFocus(const QWidget* W)
    {
        const QWidget* f = QApplication::focusWidget();
        return f && (f == W || W->isAncestorOf(f));
    }
    // Panels closed by themselves are gone once their posted removal ran.
    void CloseAndWait(const QString& Id)
    {
        if (TBasePanel* p = Panel(Id))
            p->SelfClose();
        ASSERT_TRUE(waitFor([&] { return PanelsNamed(Id) == 0; }));
    }

    TRecordingFactories Factories;
};

// An active incoming call (contact data "media" "call") with more contact data.
ccsim::TCcContact ActiveCall(int Id, const QList<QPair<QString, QString>>& Data = {})
{
    ccsim::TCcContact c;
    c.ContactId = Id;
    c.Status = QStringLiteral("active");
    c.Type = QStringLiteral("inbound");
    c.Data += Data;
    return c;
}

// Each command opens its panel under its id, of its kind, with its caption, focused while the
// window is visible (conversations only shown); run again it shows the same panel.
TEST_F(VazadPanelCommands, EachCommandOpensOnePanelWithItsCaptionAndFocus)
{
    Right(QStringLiteral("callOutPush"));
    Right(QStringLiteral("message"));
    Start();
    State({QStringLiteral("sendDtmf"), QStringLiteral("sendSms"), QStringLiteral("createCall"),
           QStringLiteral("initiateInquiry"), QStringLiteral("showDomainStatus")});
    struct Row {
        const char* Action;
        const char* Id;
        std::optional<TMainPanelKind> Kind; // none: the window's own panel class
        const char* Caption;
        bool Focus;
    };
    const Row rows[] = {
        {"actContactData", "ContactData", std::nullopt, "Contact data", true},
        {"actMyContacts", "MyContacts", TMainPanelKind::mpkMyContacts, "My contacts", true},
        {"actDTMF", "DTMF", TMainPanelKind::mpkDTMF, "DTMF", true},
        {"actStatistics", "Statistics", std::nullopt, "Statistics today", true},
        {"actAgentStatusOverview", "AgentStatusOverview", std::nullopt, "Vazad status overview", true},
        {"actSettings", "Settings", std::nullopt, "Settings", true},
        {"actConversations", "Conversations", std::nullopt, "Conversations", false},
        {"actInteractionView", "InteractionView", TMainPanelKind::mpkInteractionView, "Interaction View", true},
        {"actScheduleNewContact", "ScheduleNewContact", TMainPanelKind::mpkScheduleNewContact,
         "Schedule new contact", true},
        {"actUnifinder", "UniFinder", TMainPanelKind::mpkUniFinder, "Unifinder", true},
        {"actMakeCall", "UniFinder", TMainPanelKind::mpkUniFinder, "Unifinder", true},
        {"actInquiryPlaceInQ", "UniFinder", TMainPanelKind::mpkUniFinder, "Unifinder", true},
        {"actSendMessage", "UniFinder", TMainPanelKind::mpkUniFinder, "Unifinder", true},
        {"actWriteSms", "NewSMS0", TMainPanelKind::mpkSms, "New sms", true},
        {"actDomainState", "DomainState", TMainPanelKind::mpkDomainState, "Login specific queues", true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.Action);
        TFrmAction* action = Frm->Action(QLatin1String(r.Action));
        ASSERT_TRUE(action->isEnabled());
        // The focus starts elsewhere: on the main menu button.
        Frm->findChild<QWidget*>(QStringLiteral("btnMainMenu"))->setFocus();
        ASSERT_TRUE(action->Execute());
        TBasePanel* panel = Panel(QLatin1String(r.Id));
        ASSERT_TRUE(panel);
        if (r.Kind) {
            auto* recorded = dynamic_cast<TRecordingPanel*>(panel);
            ASSERT_TRUE(recorded);
            EXPECT_EQ(recorded->Kind, *r.Kind);
        } else if (QLatin1String(r.Id) == QLatin1String("Conversations")) {
            EXPECT_TRUE(qobject_cast<TConversationFrm*>(panel));
        } else if (QLatin1String(r.Id) == QLatin1String("ContactData")) {
            EXPECT_TRUE(qobject_cast<TContactDataFrm*>(panel));
        } else if (QLatin1String(r.Id) == QLatin1String("Statistics")) {
            EXPECT_TRUE(qobject_cast<TStatisticsFrm*>(panel));
        } else if (QLatin1String(r.Id) == QLatin1String("AgentStatusOverview")) {
            EXPECT_TRUE(qobject_cast<TAgentStatusFrm*>(panel));
        } else {
            EXPECT_TRUE(qobject_cast<TClientSettingsFrm*>(panel));
        }
        EXPECT_EQ(panel->Caption(), QLatin1String(r.Caption));
        EXPECT_EQ(HasFocus(panel), r.Focus);
        // Again: the same panel, shown; only SMS numbers further panels.
        if (QLatin1String(r.Id) != QLatin1String("NewSMS0")) {
            ASSERT_TRUE(action->Execute());
            EXPECT_EQ(Panel(QLatin1String(r.Id)), panel);
            EXPECT_EQ(PanelsNamed(QLatin1String(r.Id)), 1);
        }
    }
    // The finder was made once, its rule applied once.
    EXPECT_EQ(Recorded(QStringLiteral("UniFinder"))->Calls.count(QStringLiteral("Initialize")), 1);
    // The login-specific queues asked the server once, when the panel was made.
    EXPECT_EQ(Recorded(QStringLiteral("DomainState"))->Calls.count(QStringLiteral("Init")), 1);
}

// Write SMS numbers its panels by the first free number; the finder's write-SMS event opens one with
// the number; a closed panel's number is taken again.
TEST_F(VazadPanelCommands, SmsPanelsAreNumberedFromTheFirstFreeNumber)
{
    Start();
    State({QStringLiteral("sendSms")});
    TFrmAction* sms = Frm->Action(QStringLiteral("actWriteSms"));
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(sms->Execute());
    EXPECT_EQ(Panel(QStringLiteral("NewSMS0"))->Caption(), "New sms");
    EXPECT_EQ(Panel(QStringLiteral("NewSMS1"))->Caption(), "New sms 2");
    EXPECT_EQ(Panel(QStringLiteral("NewSMS2"))->Caption(), "New sms 3");
    EXPECT_TRUE(HasFocus(Panel(QStringLiteral("NewSMS2"))));
    EXPECT_TRUE(Recorded(QStringLiteral("NewSMS0"))->Calls.isEmpty());
    CloseAndWait(QStringLiteral("NewSMS1"));
    // From the finder, with a number.
    ASSERT_TRUE(Frm->Action(QStringLiteral("actUnifinder"))->Execute());
    TRecordingPanel* finder = Recorded(QStringLiteral("UniFinder"));
    ASSERT_TRUE(finder && finder->WriteSms);
    finder->WriteSms(QStringLiteral("+4670123"));
    ASSERT_TRUE(Recorded(QStringLiteral("NewSMS1")));
    EXPECT_EQ(Panel(QStringLiteral("NewSMS1"))->Caption(), "New sms 2");
    EXPECT_EQ(Recorded(QStringLiteral("NewSMS1"))->Calls, QStringList{"AddPhoneNumber +4670123"});
    // A blank number adds none.
    finder->WriteSms(QStringLiteral("  "));
    ASSERT_TRUE(Recorded(QStringLiteral("NewSMS3")));
    EXPECT_TRUE(Recorded(QStringLiteral("NewSMS3"))->Calls.isEmpty());
}

// The finder searches every source only with the right "ucSearch" and an attendance system it can
// reach; otherwise only agents and phone books. Then its phone books, then Initialize; a call's
// finder refreshes.
TEST_F(VazadPanelCommands, FinderSourcesFollowTheRightAndTheAttendanceSystem)
{
    struct Row {
        const char* Cas;
        bool Mapped; // the agent has its Marvin and CMG user ids (no external directories here)
        bool Right;
        bool AdInvalid;
        bool All;
    };
    const Row rows[] = {
        {"none", true, true, false, true},    {"none", true, false, false, false},
        {"ocs", true, true, false, true},     {"ocs", true, true, true, false},
        {"marvin", true, true, false, true},  {"marvin", false, true, false, false},
        {"cmg", true, true, false, true},     {"cmg", false, true, false, false},
    };
    QString cas;
    bool mapped = true;
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.Cas << " mapped " << r.Mapped << " right " << r.Right << " AD invalid "
                                        << r.AdInvalid);
        Right(QStringLiteral("ucSearch"), r.Right);
        if (cas != QLatin1String(r.Cas) || mapped != r.Mapped) {
            Close();
            cas = QLatin1String(r.Cas);
            mapped = r.Mapped;
            Cc([&](ccsim::TCcSettings& S) { S.CasType = cas; });
            Peers.AppServer.Db().Exec(QStringLiteral("DELETE FROM agent_cas_user_ids WHERE agent_name = 'agent1'"));
            if (mapped)
                Peers.AppServer.Db().Exec(QStringLiteral("INSERT INTO agent_cas_user_ids(orgarea_name, agent_name, "
                                                         "cas_type, cas_user_id) VALUES ('Root', 'agent1', 'marvin', "
                                                         "'m1001'), ('Root', 'agent1', 'cmg', 'c1001')"));
            Start();
        } else {
            Reread();
        }
        Frm->SetAdInvalidCredentials(r.AdInvalid);
        if (Panel(QStringLiteral("UniFinder")))
            CloseAndWait(QStringLiteral("UniFinder"));
        ASSERT_TRUE(Frm->Action(QStringLiteral("actUnifinder"))->Execute());
        TRecordingPanel* finder = Recorded(QStringLiteral("UniFinder"));
        ASSERT_TRUE(finder);
        QStringList expected{"SetOnComposeMail", "SetOnWriteSms"};
        if (!r.All)
            expected << "SetSources agent,phoneBook";
        // Then its phone books: the agent has none ("uf_phonebooks"), so the phone-book source goes.
        expected << (r.All ? "SetSources agent,ad,ocs" : "SetSources agent") << "Initialize";
        EXPECT_EQ(finder->Calls, expected);
    }
    // With an active call the finder refreshes its data.
    State({}, {ActiveCall(41)});
    ASSERT_TRUE(Frm->Action(QStringLiteral("actUnifinder"))->Execute());
    EXPECT_EQ(Recorded(QStringLiteral("UniFinder"))->Calls.last(), "RefreshData 1");
}

// Keys go to the finder first: Ctrl+E whenever it is shown, Shift+Ctrl+T, Shift+Ctrl+M and
// Ctrl+Alt+Q only while it holds the focus; a key it takes opens nothing.
TEST_F(VazadPanelCommands, KeysAreFirstOfferedToTheFinder)
{
    Right(QStringLiteral("message"));
    Start();
    State({QStringLiteral("sendSms"), QStringLiteral("sendMail")});
    ASSERT_TRUE(Frm->Action(QStringLiteral("actUnifinder"))->Execute());
    TRecordingPanel* finder = Recorded(QStringLiteral("UniFinder"));
    ASSERT_TRUE(finder && HasFocus(finder));
    finder->TakeKeys = true;
    finder->Calls.clear();
    ASSERT_TRUE(Frm->Action(QStringLiteral("actWriteSms"))->Execute());
    ASSERT_TRUE(Frm->Action(QStringLiteral("actWriteMail"))->Execute());
    ASSERT_TRUE(Frm->Action(QStringLiteral("actSendMessage"))->Execute());
    ASSERT_TRUE(Frm->Action(QStringLiteral("actQuickText"))->Execute());
    EXPECT_EQ(finder->Calls, (QStringList{"PreviewKey Ctrl+Shift+T", "PreviewKey Ctrl+Shift+M", "PreviewKey Ctrl+E",
                                          "PreviewKey Ctrl+Alt+Q"}));
    EXPECT_FALSE(Panel(QStringLiteral("NewSMS0")));
    EXPECT_FALSE(Panel(QStringLiteral("NewMail0")));
    // The focus elsewhere: SMS goes on without asking it; Ctrl+E still asks.
    Frm->findChild<QWidget*>(QStringLiteral("btnMainMenu"))->setFocus();
    finder->Calls.clear();
    ASSERT_TRUE(Frm->Action(QStringLiteral("actWriteSms"))->Execute());
    EXPECT_TRUE(Panel(QStringLiteral("NewSMS0")));
    ASSERT_TRUE(Frm->Action(QStringLiteral("actSendMessage"))->Execute());
    EXPECT_EQ(finder->Calls, QStringList{"PreviewKey Ctrl+E"});
}

// A pop event due for the interaction view's automatic search runs it once with the contact's key
// and value; the command run again only focuses the panel.
TEST_F(VazadPanelCommands, TheInteractionViewSearchesOnceAtItsPopEvent)
{
    Setting(QStringLiteral("iv_act_aft_ans"), QStringLiteral("on"));
    Start();
    State({}, {ActiveCall(51, {{QStringLiteral("ivSearchKey"), QStringLiteral("customerId")},
                               {QStringLiteral("ivSearchValue"), QStringLiteral("7788")}})},
          QStringLiteral("afterNormalAccept"), 51);
    ASSERT_TRUE(waitFor([this] { return Recorded(QStringLiteral("InteractionView")) != nullptr; }));
    TRecordingPanel* view = Recorded(QStringLiteral("InteractionView"));
    EXPECT_EQ(view->Calls, QStringList{"AutoSearch customerId=7788"});
    EXPECT_EQ(Frm->Action(QStringLiteral("actInteractionView"))->Tag(), 0);
    Frm->findChild<QWidget*>(QStringLiteral("btnMainMenu"))->setFocus();
    ASSERT_TRUE(Frm->Action(QStringLiteral("actInteractionView"))->Execute());
    EXPECT_EQ(view->Calls.size(), 1);
    EXPECT_TRUE(HasFocus(view));
}

// No guide in the database: no panel. With guides: the panel gets the session's "InfoGuide" data
// (the same holder each log-in lasts), and with an active contact and the setting "guide" it
// searches that guide with the contact's data.
TEST_F(VazadPanelCommands, TheInformationGuideOpensOnlyWithAGuide)
{
    Right(QStringLiteral("guide"), true, QStringLiteral("view"));
    Peers.AppServer.Db().Exec(QStringLiteral("DELETE FROM guides"));
    Start();
    TFrmAction* guide = Frm->Action(QStringLiteral("actInfoGuide"));
    ASSERT_TRUE(guide->Execute());
    EXPECT_FALSE(Panel(QStringLiteral("InfoGuide")));
    EXPECT_EQ(Frm->InfoGuidesBox()->count(), 0);

    Peers.AppServer.Db().Exec(QStringLiteral("INSERT INTO guides(agent_name, guide_id, gui_description_guide, "
                                             "udata_key_1, gui_description_1) VALUES ('agent1', 4, 'Products', "
                                             "'Errand', 'Errand')"));
    Setting(QStringLiteral("guide"), QStringLiteral("4"));
    Reread();
    State({}, {ActiveCall(61, {{QStringLiteral("Errand"), QStringLiteral("999")}})});
    ASSERT_TRUE(guide->Execute());
    TRecordingPanel* panel = Recorded(QStringLiteral("InfoGuide"));
    ASSERT_TRUE(panel);
    EXPECT_EQ(Frm->InfoGuidesBox()->count(), 1);
    EXPECT_EQ(panel->SessionData, User()->GetSessionData(QStringLiteral("InfoGuide")));
    EXPECT_NE(panel->SessionData, User()->GetSessionData(QStringLiteral("Other")));
    EXPECT_EQ(panel->Calls, (QStringList{"SetSessionData", "SearchGuide 4 Errand=999"}));
    EXPECT_TRUE(HasFocus(panel));
}

// Instant messages go to the "Conversations" panel, registered without being shown.
TEST_F(VazadPanelCommands, AConversationMessageRegistersTheConversationsPanelUnshown)
{
    Start();
    // Both columns hold a panel: the new one goes behind the first column's.
    ASSERT_TRUE(Frm->Action(QStringLiteral("actStatistics"))->Execute());
    ASSERT_TRUE(Frm->Action(QStringLiteral("actAgentStatusOverview"))->Execute());
    User()->FIMConversations->AddConversationEntry(QStringLiteral("agent2"), QStringLiteral("agent2"),
                                                   QStringLiteral("Agent Two"), QStringLiteral("agent"),
                                                   QStringLiteral("hello"), false, false);
    auto* panel = qobject_cast<TConversationFrm*>(Panel(QStringLiteral("Conversations")));
    ASSERT_TRUE(panel);
    EXPECT_EQ(panel->Caption(), "Conversations");
    ASSERT_EQ(panel->ListCount(), 1);
    EXPECT_EQ(panel->cggConversations->Cells(1, panel->FirstDataRow()), "Agent Two");
    EXPECT_FALSE(panel->isVisible());
    EXPECT_TRUE(Panel(QStringLiteral("Statistics"))->isVisible());
    EXPECT_TRUE(Panel(QStringLiteral("AgentStatusOverview"))->isVisible());
}

// Schedule new contact run from a panel goes next to that panel.
TEST_F(VazadPanelCommands, ScheduleNewContactFromAPanelGoesNextToIt)
{
    Right(QStringLiteral("callOutPush"));
    Start();
    ASSERT_GE(Frm->PanelManager()->ColumnCount(), 2);
    ASSERT_TRUE(Frm->Action(QStringLiteral("actStatistics"))->Execute());
    ASSERT_TRUE(Frm->Action(QStringLiteral("actAgentStatusOverview"))->Execute());
    auto* first = qobject_cast<TStatisticsFrm*>(Panel(QStringLiteral("Statistics")));
    ASSERT_TRUE(first);
    const int a = first->PanelPosition();
    const int b = Panel(QStringLiteral("AgentStatusOverview"))->PanelPosition();
    ASSERT_NE(a, b);
    // The round robin would go on from the last panel's column to the first one's; from the first
    // panel (a widget inside it ran the command) it goes beside that panel. (Once placed, the
    // panel manager remembers the place for the name.)
    Frm->actScheduleNewContactExecute(first->btnUpdate);
    EXPECT_EQ(Panel(QStringLiteral("ScheduleNewContact"))->PanelPosition(), b);
}

// The panels open at the last end come back when the window is shown (a name that is neither a
// panel nor a domain is passed over), and the list is emptied.
TEST_F(VazadPanelCommands, ThePanelsOfTheLastSessionComeBack)
{
    // As the last end left them in the session cache.
    Peers.AppServer.Db().Exec(QStringLiteral("INSERT INTO session_cache_rows(agent_name, category, position, name, "
                                             "value) VALUES ('agent1', 'supFuncsOpen', 1, 'MyContacts', '1'), "
                                             "('agent1', 'supFuncsOpen', 2, 'Statistics', '1'), ('agent1', "
                                             "'supFuncsOpen', 3, 'NoSuchThing', '1'), ('agent1', 'supFuncsOpen', 4, "
                                             "'UniFinder', '1')"));
    Start();
    TStringList& open = User()->FSupFuncsOpen;
    EXPECT_TRUE(Recorded(QStringLiteral("MyContacts")));
    EXPECT_TRUE(qobject_cast<TStatisticsFrm*>(Panel(QStringLiteral("Statistics"))));
    EXPECT_TRUE(Recorded(QStringLiteral("UniFinder")));
    EXPECT_EQ(Frm->PanelManager()->Count(), 3);
    EXPECT_EQ(open.Count(), 0);
}

// The columns remembered from the last session place the panels; the places the panel manager
// learns go back to the agent user at the end and into the session cache.
TEST_F(VazadPanelCommands, RememberedColumnsPlaceThePanelsAndAreSavedAgain)
{
    Peers.AppServer.Db().Exec(QStringLiteral("INSERT INTO session_cache_rows(agent_name, category, position, name, "
                                             "value) VALUES ('agent1', 'supFuncPosition', 1, 'Statistics', '2')"));
    Start();
    ASSERT_GE(Frm->PanelManager()->ColumnCount(), 2);
    ASSERT_TRUE(Frm->Action(QStringLiteral("actStatistics"))->Execute());
    ASSERT_TRUE(Panel(QStringLiteral("Statistics")));
    // Without the remembered column the first panel would take the first column.
    EXPECT_EQ(Panel(QStringLiteral("Statistics"))->PanelPosition(), 2);
    ASSERT_TRUE(Frm->Action(QStringLiteral("actAgentStatusOverview"))->Execute());
    ASSERT_TRUE(Panel(QStringLiteral("AgentStatusOverview")));
    const int other = Panel(QStringLiteral("AgentStatusOverview"))->PanelPosition();
    TStringList& positions = User()->FSupFuncPositions;
    Frm->CloseWithoutQuestions();
    EXPECT_EQ(positions.Values(QStringLiteral("Statistics")), QStringLiteral("2"));
    EXPECT_EQ(positions.Values(QStringLiteral("AgentStatusOverview")), QString::number(other));
    const QString saved = Peers.AppServer.Db()
                              .Scalar(QStringLiteral("SELECT group_concat(name || '=' || value, ',') FROM (SELECT "
                                                     "name, value FROM session_cache_rows WHERE agent_name = 'agent1' "
                                                     "AND category = 'supFuncPosition' ORDER BY name)"))
                              .toString();
    EXPECT_EQ(saved, QStringLiteral("AgentStatusOverview=%1,Statistics=2").arg(other));
}

// The activity menu's items show caption and duration apart; a chosen item sets its activity by its
// caption (an unlimited one without duration); an item nobody knows sends nothing, nor does a caller
// that is not a menu item; the activity button pops the menu.
TEST_F(VazadPanelCommands, ActivityItemsSetTheActivityOfTheirCaption)
{
    Peers.Cc.SetHandler(QStringLiteral("setAttendantMsg"), [this](ccsim::TCcSession& S, const TVevodavevMsg&) {
        S.Send(Model.StateText(true));
    });
    Start();
    QMenu* menu = Frm->AttendantMsgMenu();
    ASSERT_TRUE(waitFor([menu] { return menu->actions().size() >= 2; }));
    QAction* lunch = nullptr;
    QAction* meeting = nullptr;
    QStringList texts;
    for (QAction* a : menu->actions()) {
        texts << a->text();
        if (a->data().toString().startsWith(QLatin1String("Lunch$")))
            lunch = a;
        if (a->data().toString().startsWith(QLatin1String("Meeting$")))
            meeting = a;
    }
    ASSERT_TRUE(lunch && meeting) << texts.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(lunch->text(), "Lunch\t30 minutes");
    EXPECT_EQ(menu->actions().last()->text(), QStringLiteral("Other...\t") +
                                                  Frm->Action(QStringLiteral("actOpenAttendantMsg"))->shortcut().toString(QKeySequence::NativeText));
    Frm->AttendantMessageMenuItemSelected(lunch);
    ASSERT_EQ(Sent(QStringLiteral("setAttendantMsg")).size(), 1);
    EXPECT_TRUE(Sent(QStringLiteral("setAttendantMsg")).last().contains(
        QStringLiteral("setAttendantMsg=[(type=1~comment=\"\"~duration=30~durationUnit=minute)]")))
        << Sent(QStringLiteral("setAttendantMsg")).last().toStdString();
    Frm->AttendantMessageMenuItemSelected(meeting);
    ASSERT_EQ(Sent(QStringLiteral("setAttendantMsg")).size(), 2);
    EXPECT_TRUE(Sent(QStringLiteral("setAttendantMsg")).last().contains(
        QStringLiteral("setAttendantMsg=[(type=2~comment=\"\"~stopTime=\"\")]")))
        << Sent(QStringLiteral("setAttendantMsg")).last().toStdString();

    QAction stranger(QStringLiteral("Nap\t5 Minutes"), menu);
    stranger.setData(QStringLiteral("Nap$5 Minutes"));
    menu->addAction(&stranger);
    Frm->AttendantMessageMenuItemSelected(&stranger);
    QPushButton button;
    Frm->AttendantMessageMenuItemSelected(&button);
    // A command's action, which other menus hold, is no item of this one either.
    Frm->AttendantMessageMenuItemSelected(Frm->Action(QStringLiteral("actPause")));
    EXPECT_EQ(Sent(QStringLiteral("setAttendantMsg")).size(), 2);
    EXPECT_TRUE(waitFor([this] {
        const QString log = LogText();
        return log.contains(QStringLiteral("No attendant message corresponding to selected menuItem"))
            && log.contains(QStringLiteral("Nap$5 Minutes"))
            && log.contains(QStringLiteral("Not called by menu selection but by QPushButton"))
            && log.contains(QStringLiteral("Not called by menu selection but by TFrmAction"));
    })) << LogText().right(2000).toStdString();

    // The button beside the main menu's pops the menu (Shift+Ctrl+I does the same).
    State({QStringLiteral("pauseAgent")});
    QAbstractButton* activity = Frm->AttendantMsgButton();
    ASSERT_TRUE(activity && activity->isVisible());
    if (Frm->Action(QStringLiteral("actOpenAttendantMsgMenu"))->isEnabled()) {
        activity->click();
        EXPECT_TRUE(menu->isVisible());
        menu->hide();
    }
}

// A state without DTMF takes the pad away.
TEST_F(VazadPanelCommands, AStateWithoutDtmfClosesThePad)
{
    Start();
    State({QStringLiteral("sendDtmf")});
    ASSERT_TRUE(Frm->Action(QStringLiteral("actDTMF"))->Execute());
    ASSERT_TRUE(Panel(QStringLiteral("DTMF")));
    State({QStringLiteral("pauseAgent")});
    EXPECT_TRUE(waitFor([this] { return PanelsNamed(QStringLiteral("DTMF")) == 0; }));
}

// The log-file commands open their windows, one each, the transfer over the window's upload (idle
// until asked, so closing does not ask about a running transfer).
TEST_F(VazadPanelCommands, TheLogFileCommandsOpenTheirWindows)
{
    Start();
    const auto windows = [] {
        int comment = 0, upload = 0;
        for (QWidget* w : QApplication::topLevelWidgets()) {
            comment += qobject_cast<TLogAgentCommentFrm*>(w) && w->isVisible();
            upload += qobject_cast<TSaveLogFilesFrm*>(w) && w->isVisible();
        }
        return std::pair{comment, upload};
    };
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(Frm->Action(QStringLiteral("actLogAgentComment"))->Execute());
        ASSERT_TRUE(Frm->Action(QStringLiteral("actSaveLogFiles"))->Execute());
    }
    EXPECT_EQ(windows(), (std::pair{1, 1}));
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<TLogAgentCommentFrm*>(w) || qobject_cast<TSaveLogFilesFrm*>(w))
            w->close();
}

} // namespace

} // namespace VazadPanelCommandsTestFile
