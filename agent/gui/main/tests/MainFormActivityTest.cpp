// The window's refresh of an open activity panel from states and statuses, the refuse-call action's
// right, and the Twitter command, on the real agent object against the simulated contact-centre
// server over a real socket.
#include "agent/gui/main/tests/MainFormHarness.h"

#include "agent/gui/logout/AttendantMsgFrame.h"
#include "agent/gui/maincores/MainPanelsU.h"

#include "QxCommon/AgentConstantsU.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

#include <ostream>

// This file's own names, apart from those of the test files compiled with it.
namespace MainFormActivityTestFile {

using namespace ixotest;
using namespace mainformtest;

namespace {

// ---- actions that need a right --------------------------------------------------------------------

struct RightRow {
    // Becomes the last part of the test's name, so it may hold only letters, digits and
    // underscores and must be unique among the rows.
    const char* Name;
    // Function names joined by "~", as they go between the angle brackets of funList. Each row
    // includes dropCall, because the test waits for that function.
    const char* Functions;
    const char* Media;  // the active call's medium, "" for no contact
    QStringList Rights;
    const char* Action;
    int Button;        // the main button it goes on when enabled
    const char* Caption;
    // Expected for the action and for the caption alike: a row with false also demands that the
    // button does not carry the caption.
    bool Enabled;
};
// GoogleTest finds this by the argument's namespace and prints the row's name in place of its raw
// bytes.
void PrintTo(const RightRow& R, std::ostream* Os) { *Os << R.Name; }

class MainFormActionRights : public MainFormHarness, public ::testing::WithParamInterface<RightRow> {};

// Sends one state with the row's functions and checks the action and its button, then a second
// state without the function while the right is still held. The park rows show that the right
// depends on the medium: use:parkEmail enables parking for an email but not for a call.
TEST_P(MainFormActionRights, TheActionNeedsTheFunctionAndTheRight)
{
    const RightRow& r = GetParam();
    Frm->Rights = r.Rights;
    Start();
    ASSERT_TRUE(Frm->Initialized());
    QString contacts;
    // An empty medium leaves the contact list out of the message altogether, so the refuse-call
    // rows run without a contact.
    if (*r.Media)
        contacts = QStringLiteral(R"(~contactList=[[(contactId=5~udataChanged=true~contactStatus=active~)"
                                  R"(currentContactsType=outbound~assocType=main)~(media=%1)]])")
                       .arg(QLatin1String(r.Media));
    Server.Send(H + QStringLiteral(R"(agentGUIState=[(stateName="talk"~unLock=false)~funList=[<%1>]%2]})")
                        .arg(QLatin1String(r.Functions), contacts));
    // The state arrives over a socket, so the test waits until dropCall is active before looking
    // at the action. Without the wait, the rows that expect a disabled action could pass before
    // the message was handled.
    ASSERT_TRUE(waitFor([this] { return Frm->Agent()->GetFuncIsActive(afDropCall); }));
    EXPECT_EQ(Frm->Action(QLatin1String(r.Action))->isEnabled(), r.Enabled);
    // Compares two truth values: the caption must be on the button exactly when the row expects
    // the action to be enabled.
    EXPECT_EQ(Frm->MainButton(r.Button)->text() == QLatin1String(r.Caption), r.Enabled)
        << Frm->MainButton(r.Button)->text().toStdString();
    // Without the function the right alone does nothing.
    Server.Send(State("talk", "dropCall~muteCall", "", false));
    // No row lists muteCall, so its becoming active proves that the second state has been handled.
    ASSERT_TRUE(waitFor([this] { return Frm->Agent()->GetFuncIsActive(afMuteCall); }));
    EXPECT_FALSE(Frm->Action(QLatin1String(r.Action))->isEnabled());
}

INSTANTIATE_TEST_SUITE_P(
    Rights, MainFormActionRights,
    ::testing::Values(
        RightRow{"RefuseCallWithTheRight", "dropCall~cancelOutCall", "", {QStringLiteral("use:cancelOutCall")},
                 "actCancelOutCall", 4, "Refuse call", true},
        RightRow{"RefuseCallWithoutTheRight", "dropCall~cancelOutCall", "", {}, "actCancelOutCall", 4, "Refuse call",
                 false},
        RightRow{"ParkACallWithTheCallRight", "dropCall~parkContact", "call", {QStringLiteral("use:parkCall")},
                 "actPark", 6, "Park", true},
        RightRow{"ParkACallWithTheMailRight", "dropCall~parkContact", "call", {QStringLiteral("use:parkEmail")},
                 "actPark", 6, "Park", false},
        RightRow{"ParkAMailWithTheMailRight", "dropCall~parkContact", "email", {QStringLiteral("use:parkEmail")},
                 "actPark", 6, "Park", true}),
    [](const ::testing::TestParamInfo<RightRow>& I) { return std::string(I.param.Name); });

// ---- the activity panel --------------------------------------------------------------------------

// The window with the activities' presence given by the test and its panel refreshes counted.
class ActivityMainFrm : public TestMainFrm {
public:
    using TestMainFrm::TestMainFrm;
    // Answers AttendantMessagesAvailable(). A test may change it while the window is running; the
    // tests then send a new state before they look at the action again.
    bool Activities = false;
    int Refreshes = 0;
    bool AttendantMessagesAvailable() const override { return Activities; }
    void RefreshAttendantMsgPanel() override
    {
        // Counts the call and then lets the real refresh run, so the panel behaves as it does in
        // the plain test window.
        ++Refreshes;
        TestMainFrm::RefreshAttendantMsgPanel();
    }
};

class MainFormActivityPanel : public MainFormHarness {
protected:
    void SetUp() override
    {
        // The window is created before the harness's own SetUp and must still be the one in Frm
        // afterwards, because Window() casts to this class without a check.
        Frm = std::make_unique<ActivityMainFrm>(Clock);
        MainFormHarness::SetUp();
    }
    ActivityMainFrm* Window() const { return static_cast<ActivityMainFrm*>(Frm.get()); }
    TAttendantMsgFrm* OpenPanel()
    {
        // Opens the panel through the window's own command and then looks it up by name. The
        // result is null if no such panel exists or if it has another type, so callers assert on
        // it first.
        Frm->actOpenAttendantMsgExecute();
        return dynamic_cast<TAttendantMsgFrm*>(Frm->PanelManager()->GetPanel(QStringLiteral("AttendantMsg"), false));
    }
    // A paused status with the activity (type 0: none) and the functions.
    QString Paused(int Type, const QString& Functions = QStringLiteral("activateAgent"))
    {
        // The comment and the stop time are sent for type 0 as well, so the type alone tells a
        // pause with an activity from one without. Functions goes in first because arg() fills the
        // lowest place marker.
        return H + QStringLiteral(R"(agentGUIState=[(stateName="paused"~unLock=false)~funList=[<%1>]~)"
                                  R"(agentStatusData=[(agentStatus=paused~startStatusTimer=true~reason="manual"~)"
                                  R"(presenceType=%2~presenceComment="room 4"~presenceStopTime="2026-03-10 15:00:00")]]})")
                       .arg(Functions)
                       .arg(Type);
    }
};

// The states are ordered so that the expected value flips each time: off, on, off, on. Each wait
// therefore has to see a real change; two enabling states in a row would let the second wait pass
// at once.
TEST_F(MainFormActivityPanel, OkFollowsWhetherTheAgentMayPauseOrActivate)
{
    Start();
    TAttendantMsgFrm* panel = OpenPanel();
    ASSERT_NE(panel, nullptr);
    // This session has no activities: nothing to send until a state says otherwise.
    EXPECT_FALSE(panel->btnOk->isEnabled());
    Server.Send(State("ready", "pauseAgent", "ready", false));
    EXPECT_TRUE(waitFor([panel] { return panel->btnOk->isEnabled(); }));
    Server.Send(State("talk", "dropCall", "", false));
    EXPECT_TRUE(waitFor([panel] { return !panel->btnOk->isEnabled(); }));
    Server.Send(State("paused", "activateAgent", "paused", false));
    EXPECT_TRUE(waitFor([panel] { return panel->btnOk->isEnabled(); }));
}

TEST_F(MainFormActivityPanel, TheOpenedPanelIsShownInTheFunctionArea)
{
    Start();
    TAttendantMsgFrm* panel = OpenPanel();
    ASSERT_NE(panel, nullptr);
    // Showing and laying out the panel may need the event loop, so the test waits before it reads
    // visibility and geometry.
    EXPECT_TRUE(waitFor([panel] { return panel->isVisible(); }));
    EXPECT_TRUE(panel->btnOk->isVisible());
    EXPECT_TRUE(panel->cbAttendantMsgType->isVisible());
    // The panel's rectangle in the window's coordinates; mapTo() requires the window to be an
    // ancestor of the panel. The height is checked separately because a panel squeezed to a thin
    // strip would still lie inside the window.
    const QRect r(panel->mapTo(Frm.get(), QPoint(0, 0)), panel->size());
    EXPECT_TRUE(Frm->rect().contains(r)) << r.x() << "," << r.y() << " " << r.width() << "x" << r.height();
    EXPECT_GT(r.height(), 50);
}

TEST_F(MainFormActivityPanel, APauseWithAnActivityRefreshesTheOpenPanel)
{
    Start();
    // Without a panel nothing is refreshed, and nothing fails.
    Server.Send(Paused(2));
    ASSERT_TRUE(waitFor([this] { return Frm->StatusText().startsWith(QLatin1String("Paused")); }));
    ASSERT_NE(OpenPanel(), nullptr);
    // Opening the panel may refresh it too, so the later counts are measured from here and not
    // from zero.
    const int before = Window()->Refreshes;
    // The agent is already paused, so the status text cannot show that this message has arrived.
    // The added createCall function gives the test something to wait for. Type 0 means no
    // activity, so the count must not move.
    Server.Send(Paused(0, QStringLiteral("activateAgent~createCall")));
    ASSERT_TRUE(waitFor([this] { return Frm->Agent()->GetFuncIsActive(afCreateCall); }));
    EXPECT_EQ(Window()->Refreshes, before);
    Server.Send(Paused(2));
    // Demands exactly one refresh for one status; a second refresh from the same message would
    // break the equality, here or in the check after the ready state.
    EXPECT_TRUE(waitFor([this, before] { return Window()->Refreshes == before + 1; }));
    // Ready again: the activity ended, the status refreshes nothing.
    Server.Send(State("ready", "pauseAgent", "ready", false));
    ASSERT_TRUE(waitFor([this] { return Frm->StatusText().startsWith(QLatin1String("Ready")); }));
    EXPECT_EQ(Window()->Refreshes, before + 1);
}

// Goes through three cases: the right without activities, both together, and activities without
// the right. Only the middle one enables the action.
TEST_F(MainFormActivityPanel, TheActivityActionNeedsTheRightAndActivitiesOfTheWorkLevel)
{
    Frm->Rights << QStringLiteral("use:presenceMsg");
    Start();
    Server.Send(State("ready", "pauseAgent", "ready", false));
    ASSERT_TRUE(waitFor([this] { return Frm->Agent()->GetFuncIsActive(afPauseAgent); }));
    EXPECT_FALSE(Frm->Action(QStringLiteral("actOpenAttendantMsg"))->isEnabled());
    Window()->Activities = true;
    // createCall is added here and dropped again in the last state, so that each message has a
    // visible effect to wait for. The agent stays ready throughout, and the status would not tell
    // these messages apart.
    Server.Send(State("ready", "pauseAgent~createCall", "ready", false));
    ASSERT_TRUE(waitFor([this] { return Frm->Agent()->GetFuncIsActive(afCreateCall); }));
    EXPECT_TRUE(Frm->Action(QStringLiteral("actOpenAttendantMsg"))->isEnabled());
    Frm->Rights.clear();
    Server.Send(State("ready", "pauseAgent", "ready", false));
    ASSERT_TRUE(waitFor([this] { return !Frm->Agent()->GetFuncIsActive(afCreateCall); }));
    EXPECT_FALSE(Frm->Action(QStringLiteral("actOpenAttendantMsg"))->isEnabled());
}

// ---- Twitter ----------------------------------------------------------------------------------

// The web panel "URL_TwitterFrame" as the window finds it.
class WebPanel : public TBasePanel, public IWebPanel {
public:
    explicit WebPanel(TPanelManager* Owner) : TBasePanel(Owner) {}
    // Starts false, so finding it true later proves that the Twitter command switched it on
    // through IWebPanel.
    bool AllowNewWindows = false;
    void SetAllowNewWindows(bool Value) override { AllowNewWindows = Value; }
    void Navigate(const QString&, const QString&, const QString&) override {}
};

// The window with its web panels faked: ShowURL records the call and opens the panel.
class TwitterMainFrm : public TestMainFrm {
public:
    using TestMainFrm::TestMainFrm;
    // One line for each ShowURL call: address, panel id, panel title and "focus" or "-".
    QStringList Shown;
    bool ShowURL(const QString& URL, const QString& PanelId, const QString& PanelName, bool PanelFocus,
                 const QString&, const QString&) override
    {
        // The form of arg() with several strings fills all four places in one pass, so percent
        // signs in an address, as in "ann%20b", are not taken for place markers.
        Shown << QStringLiteral("%1 | %2 | %3 | %4").arg(URL, PanelId, PanelName, PanelFocus ? "focus" : "-");
        // The panel is registered under "URL_" plus the id, so "TwitterFrame" becomes
        // "URL_TwitterFrame", the name the test looks up. A second call with the same id finds the
        // panel and does not register another.
        if (!PanelManager()->GetPanel(QStringLiteral("URL_") + PanelId, false))
            PanelManager()->RegisterPanel(PanelClass<WebPanel>(), QStringLiteral("URL_") + PanelId, nullptr, ppRRBal,
                                          PanelFocus);
        return true;
    }
};

struct TwitterRow {
    const char* Name;
    // Two parts split at the first "|": the contact type, then its data fields joined by "~".
    const char* Contact;  // the active contact's data, "" for none
    const char* Shown;
};
void PrintTo(const TwitterRow& R, std::ostream* Os) { *Os << R.Name; }

class MainFormTwitter : public MainFormHarness, public ::testing::WithParamInterface<TwitterRow> {
protected:
    void SetUp() override
    {
        // Created before the harness's SetUp, as Twitter() relies on Frm holding this class.
        Frm = std::make_unique<TwitterMainFrm>(Clock);
        MainFormHarness::SetUp();
    }
    TwitterMainFrm* Twitter() const { return static_cast<TwitterMainFrm*>(Frm.get()); }
};

// Runs the command with or without an active contact and checks the address, the title and the
// panel that result. The configured address ends in a slash, and the query is added straight after
// it.
TEST_P(MainFormTwitter, TwitterOpensTheWindowAtTheContactsTweet)
{
    const TwitterRow& r = GetParam();
    Frm->Configs[QStringLiteral("twitterWindowAddress")] = QStringLiteral("https://tw.example/");
    Start();
    if (*r.Contact) {
        // For "inbound|media=call~..." the first section gives currentContactsType=inbound, and
        // everything after the bar becomes the data. The contact id is 9 in each row, which is
        // where contactId=9 in the expected addresses comes from.
        Server.Send(H + QStringLiteral(R"(agentGUIState=[(stateName="talk"~unLock=false)~funList=[<dropContact>]~)"
                                       R"(contactList=[[(contactId=9~udataChanged=true~contactStatus=active~)"
                                       R"(currentContactsType=%1~assocType=main)~(%2)]]]})")
                                .arg(QString::fromLatin1(r.Contact).section(QLatin1Char('|'), 0, 0),
                                     QString::fromLatin1(r.Contact).section(QLatin1Char('|'), 1)));
        ASSERT_TRUE(waitFor([this] { return Frm->Agent()->ActiveContact() != nullptr; }));
        // The contact's arrival may itself have opened web panels. Clearing the list makes the
        // size check below count the command's call alone.
        Twitter()->Shown.clear();
    }
    Frm->actTwitterExecute();
    ASSERT_EQ(Twitter()->Shown.size(), 1);
    EXPECT_EQ(Twitter()->Shown.first(), QLatin1String(r.Shown));
    auto* web = dynamic_cast<WebPanel*>(Frm->PanelManager()->GetPanel(QStringLiteral("URL_TwitterFrame"), false));
    ASSERT_NE(web, nullptr);
    EXPECT_TRUE(web->AllowNewWindows);
}

// What counts is workItemSource=twitter, not the medium: the inquiry is a call and still gets the
// query, with an empty agent because it has no agentName. The last row has a sender but no such
// source, so the sender is ignored and the plain address opens. The customer is percent-encoded in
// the address ("ann%20b") but keeps its space in the title ("@ann b").
INSTANTIATE_TEST_SUITE_P(
    Contacts, MainFormTwitter,
    ::testing::Values(
        TwitterRow{"NoContact", "", "https://tw.example/ | TwitterFrame | @ - Twitter | focus"},
        TwitterRow{"Tweet",
                   R"(emailserver|media=email~subContactType=workItem~workItemSource=twitter~emailHdrFrom="ann b"~agentName=agent1)",
                   "https://tw.example/?customer=ann%20b&agent=agent1&contactId=9 | TwitterFrame | @ann b - Twitter | focus"},
        TwitterRow{"InquiryOnATweet", R"(consultAgentIn|media=call~workItemSource=twitter~emailHdrFrom="ann")",
                   "https://tw.example/?customer=ann&agent=&contactId=9 | TwitterFrame | @ann - Twitter | focus"},
        TwitterRow{"OtherContact", R"(inbound|media=call~emailHdrFrom="bob")",
                   "https://tw.example/ | TwitterFrame | @ - Twitter | focus"}),
    [](const ::testing::TestParamInfo<TwitterRow>& I) { return std::string(I.param.Name); });

// ---- campaign data panels and the end of a contact -------------------------------------------

class CampaignPanel : public TBasePanel, public ICampaignDataPanel {
public:
    explicit CampaignPanel(TPanelManager* Owner) : TBasePanel(Owner) {}
    // Grows with each Bind on the same panel object, so several entries show that the panel was
    // reused and not opened anew.
    QStringList Binds;
    void Bind(int ContactId, const QString& PanelName, const QStringList& Info) override
    {
        // Contact id, title and keys, with the keys joined by commas: "11 Customer Name,Notes".
        Binds << QStringLiteral("%1 %2 %3").arg(ContactId).arg(PanelName, Info.join(QLatin1Char(',')));
    }
    void UpdateButtons() override {}
    void UpdateData() override {}
    void UpdateContactKey(int, const QString&, const QString&) override {}
};

struct Overview : IPCROverview {
    bool Visible = true;
    // Goes up when the window reports the end of a contact. Visibility is not checked here, so the
    // window has to do that before it calls.
    int Refreshes = 0;
    bool IsVisible() const override { return Visible; }
    void RefreshEndOfContact() override { ++Refreshes; }
};

// The window with the campaigns' windows and the overview given by the test.
class CampaignMainFrm : public TestMainFrm {
public:
    using TestMainFrm::TestMainFrm;
    QMap<QString, QStringList> Windows;  // "Spring1" -> title, keys ...
    // Not owned. While it is null, the window reports that there is no overview.
    Overview* Over = nullptr;
    IPCROverview* PCROverview() const override { return Over; }
protected:
    // Looks up the campaign name with the index appended, so "Spring" and 1 give "Spring1". The
    // first entry of the list is the title and the rest are the keys. With no entry it returns
    // false and leaves Info and Name untouched.
    bool CampaignDataWindow(const QString& Campaign, int Index, QStringList& Info, QString& Name) override
    {
        const QStringList w = Windows.value(Campaign + QString::number(Index));
        if (w.isEmpty())
            return false;
        Name = w.first();
        Info = w.mid(1);
        return true;
    }
};

class MainFormCampaignData : public MainFormHarness {
protected:
    void SetUp() override
    {
        Frm = std::make_unique<CampaignMainFrm>(Clock);
        MainFormHarness::SetUp();
        // Makes the window build CampaignPanel for campaign data, so the tests can read what was
        // bound.
        SetMainPanelFactory(TMainPanelKind::mpkCampaignData, PanelClass<CampaignPanel>());
    }
    void TearDown() override
    {
        MainFormHarness::TearDown();
        // An empty factory replaces the fake one after the harness has finished, so the fake is
        // not carried over into other tests.
        SetMainPanelFactory(TMainPanelKind::mpkCampaignData, {});
    }
    CampaignMainFrm* Window() const { return static_cast<CampaignMainFrm*>(Frm.get()); }
    // Panels are numbered from 1, as in "CampaignData1". Null means that the panel is not open,
    // which the test uses to check closing.
    CampaignPanel* Panel(int N) const
    {
        return dynamic_cast<CampaignPanel*>(
            Frm->PanelManager()->GetPanel(QStringLiteral("CampaignData%1").arg(N), false));
    }
    // Makes a contact active and returns once the agent object knows it. Give each call in a test
    // a new id: with the id of the contact already active, the wait would end before the message
    // was handled. A failed assert here leaves this helper but not the calling test.
    void Active(int Id, const char* Type, const char* Data)
    {
        Server.Send(H + QStringLiteral(R"(agentGUIState=[(stateName="talk"~unLock=false)~funList=[<dropCall>]~)"
                                       R"(contactList=[[(contactId=%1~udataChanged=true~contactStatus=active~)"
                                       R"(currentContactsType=%2~assocType=main)~(media=call~%3)]]]})")
                        .arg(Id)
                        .arg(QLatin1String(Type), QLatin1String(Data)));
        ASSERT_TRUE(waitFor([this, Id] {
            return Frm->Agent()->ActiveContact() && Frm->Agent()->ActiveContact()->ContactId() == Id;
        }));
    }
};

// Follows one session through five contact changes: two campaign contacts, an inbound one, no
// contact, and an inbound one that ends while the overview is hidden.
TEST_F(MainFormCampaignData, ACampaignContactOpensItsCampaignsPanelsAndAnyOtherClosesThem)
{
    Window()->Windows[QStringLiteral("Spring1")] = {QStringLiteral("Customer"), QStringLiteral("Name"),
                                                   QStringLiteral("Notes")};
    Overview over;
    Window()->Over = &over;
    Start();
    Active(11, "campaign", R"(campaignName="Spring")");
    // There is no wait here, so the panel has to be open by the time the contact is seen as
    // active.
    ASSERT_NE(Panel(1), nullptr);
    EXPECT_EQ(Panel(1)->Caption(), "Customer");
    EXPECT_EQ(Panel(1)->Binds, QStringList{QStringLiteral("11 Customer Name,Notes")});
    // The campaign has no second window.
    EXPECT_EQ(Panel(2), nullptr);
    // The next campaign contact binds the same panel.
    Active(12, "dialer", R"(campaignName="Spring")");
    // The type "dialer" is treated like "campaign". The last entry is read because the first
    // contact's binding is still in the list.
    ASSERT_NE(Panel(1), nullptr);
    EXPECT_EQ(Panel(1)->Binds.last(), "12 Customer Name,Notes");
    Active(13, "inbound", R"(Ani="555")");
    EXPECT_TRUE(waitFor([this] { return Panel(1) == nullptr; }));
    // Moving from one contact straight to another is not an end of contact, so nothing has been
    // counted yet.
    EXPECT_EQ(over.Refreshes, 0);
    // No active contact: the visible overview refreshes its end of contact, a hidden one does not.
    const QString none = H + QStringLiteral(R"(agentGUIState=[(stateName="ready"~unLock=false)~funList=[<pauseAgent>]~contactList=[]]})");
    Server.Send(none);
    ASSERT_TRUE(waitFor([this] { return Frm->Agent()->ActiveContact() == nullptr; }));
    EXPECT_EQ(over.Refreshes, 1);
    over.Visible = false;
    // Another contact has to become active first, otherwise the second empty list would not end
    // anything. The count staying at 1 then comes from the overview being hidden.
    Active(14, "inbound", R"(Ani="556")");
    Server.Send(none);
    ASSERT_TRUE(waitFor([this] { return Frm->Agent()->ActiveContact() == nullptr; }));
    EXPECT_EQ(over.Refreshes, 1);
}

} // namespace

} // namespace MainFormActivityTestFile
