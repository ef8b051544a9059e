// The work-level panel in a panel manager over the real agent object and agent user, logged in
// against the simulated contact-centre and application servers (the main window is a recording
// host): captions, rights and bold services, the dialer's exclusivity by clicks only, and OK's
// request in the contact-centre server's record, answered or left unanswered.
#include "agent/gui/sessionpanels/WorkLevelFrame.h"

#include "agent/gui/sessionpanels/SessionPanelsHostU.h"
#include "agent/gui/sessionpanels/tests/RecordingPanelsHost.h"

#include "agent/core/QxAgentU.h"
#include "agent/core/testsupport/AgentOnSimServer.h"
#include "agent/core/testsupport/AgentUserSupport.h"
#include "agent/core/testsupport/FakeQxAgent.h"
#include "agent/core/testsupport/FakeSessionDialogs.h"
#include "agent/link/AgentRegistryU.h"
#include "agent/model/ServicesU.h"
#include "agent/model/WorkLevelU.h"
#include "agent/session/CurrentUserU.h"
#include "gui/panels/PanelManagerU.h"
#include "QxCommon/tests/LogCapture.h"
#include "agent/core/testsupport/AgentOnSimServers.h"
#include "sim/appserver/SimAppServer.h"
#include "sim/ccserver/CcServer.h"

#include "testsupport/TestSupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

// This file's own names, apart from those of the test files compiled with it.
namespace WorkLevelFrameTestFile {

using namespace ixotest;

namespace {

// The common opening of the simulated server's messages. Its brace is left open, so the text put
// after it has to end with the closing one.
const QString H = QStringLiteral(R"({[event~ok~"F"]~)");

// A check box takes a click on its box or its text only.
void Click(QCheckBox* Box) { QTest::mouseClick(Box, Qt::LeftButton, {}, QPoint(6, Box->height() / 2)); }

// Functions goes in as it stands, so several names must already be joined by "~". SetUp sends a
// state with unLock=false, while the answers to setWorkLevel use true, which ends the panel's
// wait.
QString FunctionState(const QString& Functions, bool Unlock)
{
    return H + QStringLiteral(R"(agentGUIState=[(stateName="ready"~unLock=%1)~funList=[<%2>]]})")
                   .arg(Unlock ? "true" : "false", Functions);
}

// Each test gets a logged-in agent, a current level "cwlCalls" with callIncPush and emailIncPush
// on, and an open panel. A fatal failure in SetUp skips the test body but not TearDown, which
// therefore has to cope with a half-built world.
class WorkLevelPanel : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(LogFile.Started());
        // The empty list stays in force until TearDown puts nullopt back, so the setting does not
        // carry over to the next test.
        TQxUser::SetProgramParameters(QStringList());
        TAgentRegistry().AddConnection(QStringLiteral("Conn"));
        AppServer.Start();
        // The services the agent may execute: not callOutPush, callOutPull, callCampPush,
        // callCampPull, chatIncPush.
        AppServer.Db().Exec(QStringLiteral(
            "INSERT INTO access_functions(agent_name, object_class_name, right_name, right_gui_description, "
            "object_class_gui_description) SELECT 'agent1', s, 'execute', 'Execute', s FROM (SELECT 'callIncInquiry' s "
            "UNION SELECT 'callIncPush' UNION SELECT 'callIncPull' UNION SELECT 'emailIncPush' UNION SELECT "
            "'emailIncPull' UNION SELECT 'callCampDialer' UNION SELECT 'chatIncPull')"));
        // Support panels keep their heights.
        AppServer.Db().Exec(QStringLiteral(
            "INSERT OR REPLACE INTO client_settings(agent_name, name, value) VALUES ('agent1', 'auto_min_supfunc', 'on')"));
        // This has to be stored before the panel is registered: the first test expects the panel
        // to come up with this desired height of 260.
        TAgentRegistry().SetSupportFunctionDesiredHeight(QStringLiteral("WorkLevel"), 260);
        ASSERT_TRUE(CcServer.Listen());
        // Both servers must be running by now. The login fills in Agent and User, which the lines
        // below dereference, so a failure has to stop the set-up here.
        ASSERT_TRUE(LogInToSimServers(W.Facades(), Dialogs, Agent, User, AppServer, CcServer));
        Agent->SetServiceList(TServicesList::CreateFromDB(false));
        // The excluded domain comes back at the end of the request as "<d_mail>", where the test
        // of the personal level looks for it.
        User->FExcludedDomainsOnServiceLogin.AddNoChange(QStringLiteral("d_mail"));
        // The agent may set its work level and see the domains' state.
        CcServer.Send(FunctionState(QStringLiteral("setWorkLevel~showDomainStatus"), false));
        // The state arrives through the event loop. Both functions come in the same message, so
        // once showDomainStatus is active the panel can be created with its rights known.
        ASSERT_TRUE(waitFor([this] { return Agent->GetFuncIsActive(afShowDomainStatus); }));

        // The configured level is looked up by its database name, the personal one by the name
        // shown to the agent. In a request the personal level appears under its database name,
        // "builtinUnique".
        Calls = Level(QStringLiteral("cwlCalls"), false);
        Personal = Level(QStringLiteral("[agent1]"), true);
        ASSERT_TRUE(Calls && Personal);
        // The host's answers must be in place before the panel is registered, as the boxes are
        // expected to show them from the start. A test that changes Host.On later has to call
        // SetCurrentCustomWorkLevel for the boxes to follow.
        Host.Current = Calls;
        Host.On = {{QStringLiteral("callIncPush"), true}, {QStringLiteral("emailIncPush"), true}};
        SetSessionPanelsHost(&Host);

        Window = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(Window.get());
        // Adding the manager to the layout makes it a child of Window, so Window owns it; Mgr and
        // Panel are plain pointers that must not be used once Window is reset.
        Mgr = new TPanelManager;
        layout->addWidget(Mgr);
        Window->resize(500, 700);
        Mgr->Initialize(1);
        Window->show();
        // The cast is not checked at run time; it holds because the class registered here is
        // TWorkLevelFrm itself.
        Panel = static_cast<TWorkLevelFrm*>(
            Mgr->RegisterPanel(PanelClass<TWorkLevelFrm>(), QStringLiteral("WorkLevel"), nullptr, ppRRBal, true));
        ASSERT_TRUE(Panel);
    }
    void TearDown() override
    {
        // The window goes first, while the host and the agent its panel works with still exist.
        // The global pointers are then cleared before their objects go. A test may have reset
        // Window already; a second reset does nothing.
        Window.reset();
        SetSessionPanelsHost(nullptr);
        SetQxAgent(nullptr);
        Agent.reset();
        TQxUser::SetProgramParameters(std::nullopt);
    }
    // The first level with the name wins. If the user has no list of levels, the loop does not
    // start and the result is null, which SetUp catches with its assertion.
    TCustomWorkLevel* Level(const QString& Name, bool ByGui) const
    {
        for (int i = 0; User->FCustomWorkLevels && i < User->FCustomWorkLevels->Count(); ++i)
            if (TCustomWorkLevel* l = User->FCustomWorkLevels->WorkLevel(i); (ByGui ? l->GuiName() : l->DBName()) == Name)
                return l;
        return nullptr;
    }
    // Object names come in the order of Panel->Boxes, which expected lists must follow. It differs
    // from the order of the request: here the chat boxes come after the campaign dialer, there
    // before the outgoing calls.
    QStringList Checked() const
    {
        QStringList r;
        for (QCheckBox* b : Panel->Boxes)
            if (b->isChecked())
                r << b->objectName();
        return r;
    }
    // Later messages overwrite earlier ones, so the last request is returned. With no request the
    // text is empty and the callers' contains checks fail.
    QString LastSetWorkLevel() const
    {
        QString t;
        for (const auto& r : CcServer.Received())
            if (r.Identifier == QLatin1String("setWorkLevel"))
                t = r.Text;
        return t;
    }
    // The panel closes through the event loop, so this polls the manager by name and does not
    // touch Panel. It returns false if the panel is still there when the wait runs out.
    bool Gone() { return waitFor([this] { return !Mgr->GetPanel(QStringLiteral("WorkLevel"), false); }); }

    // Declared first and so destroyed last: the log capture outlives the servers and the agent
    // below.
    TLogCapture LogFile;
    simappserver::TSimAppServer AppServer;
    ccsim::TCcServer CcServer;
    FakeAgentWorld W;
    FakeSessionDialogs Dialogs;
    std::unique_ptr<TQxAgent> Agent;
    TAgentUser* User = nullptr;
    RecordingHost Host;
    // Both point into the user's own list of levels and are not owned here. Tests compare them by
    // address with what the host was asked for.
    TCustomWorkLevel* Calls = nullptr;
    TCustomWorkLevel* Personal = nullptr;
    std::unique_ptr<QWidget> Window;
    TPanelManager* Mgr = nullptr;
    TWorkLevelFrm* Panel = nullptr;
};

TEST_F(WorkLevelPanel, ShowsTheServicesByRightsFlagsAndLevel)
{
    EXPECT_TRUE(waitFor([this] { return Panel->Caption() == QStringLiteral("Work level"); }));
    EXPECT_EQ(Panel->btnDomainState->text(), QStringLiteral("Login specific queues..."));
    EXPECT_TRUE(Panel->pnlCenter->isEnabled());
    EXPECT_EQ(Panel->Box(QStringLiteral("callIncPush"))->text(), QStringLiteral("Incoming calls, queue"));
    EXPECT_EQ(Panel->Box(QStringLiteral("callCampDialer"))->text(), QStringLiteral("Campaign, dialer"));
    // An inactive service is not in the agent's list: its box shows the service's name.
    EXPECT_EQ(Panel->Box(QStringLiteral("chatIncPull"))->text(), QStringLiteral("chatIncPull"));
    // The enabled boxes must be exactly the seven services given the execute right in SetUp; the
    // other five stay visible but disabled.
    QStringList enabled, bold;
    for (QCheckBox* b : Panel->Boxes) {
        if (b->isEnabled())
            enabled << b->objectName();
        if (b->font().bold())
            bold << b->objectName();
    }
    EXPECT_EQ(enabled, (QStringList{"cbCallIncInq", "cbCallIncPush", "cbCallIncPull", "cbEmailIncPush", "cbEmailIncPull",
                                    "cbCallCampDialer", "cbChatIncPull"}));
    EXPECT_EQ(bold, (QStringList{"cbCallIncPush", "cbEmailIncPush"}));
    EXPECT_EQ(Checked(), (QStringList{"cbCallIncPush", "cbEmailIncPush"}));
    EXPECT_TRUE(Panel->btnOk->isEnabled());
    EXPECT_TRUE(Panel->btnDomainState->isEnabled());
    // The least height is a panel's default at most; in a short area the boxes scroll and the
    // buttons stay in view.
    EXPECT_LE(Panel->minimumHeight(), 376);
    Window->resize(500, 420);
    // Until the panel is shorter than its boxes and buttons together, everything fits and the
    // check on OK below would prove nothing.
    ASSERT_TRUE(waitFor([this] {
        return Panel->height() < Panel->pnlCenter->sizeHint().height() + Panel->pnlButtons->height();
    })) << Panel->height();
    // The button's rectangle is taken into the panel's coordinates, so contains demands that the
    // whole button is in view, not just its upper edge.
    const QRect ok(Panel->btnOk->mapTo(Panel, QPoint(0, 0)), Panel->btnOk->size());
    EXPECT_TRUE(Panel->rect().contains(ok)) << ok.bottom() << " " << Panel->height();
    // The domain-state button runs the window's action.
    QTest::mouseClick(Panel->btnDomainState, Qt::LeftButton);
    EXPECT_EQ(Host.Actions, QStringList{QStringLiteral("actDomainState")});
    // Cancel closes and sends nothing; the height the panel had is kept.
    EXPECT_EQ(Panel->DesiredHeight(), 260);
    // 300 differs from the 260 stored in SetUp, so the value read at the end can only have come
    // from this panel.
    Panel->SetDesiredHeight(300);
    QTest::mouseClick(Panel->btnCancel, Qt::LeftButton);
    EXPECT_TRUE(Gone());
    EXPECT_EQ(CcServer.Count(QStringLiteral("setWorkLevel")), 0);
    // A closed panel is freed with its manager.
    Window.reset();
    // The height is read after the window is destroyed, as that is when it must have reached the
    // registry. Mgr and Panel are dangling from here on.
    EXPECT_EQ(TAgentRegistry().GetSupportFunctionDesiredHeight(QStringLiteral("WorkLevel")), 300);
}

TEST_F(WorkLevelPanel, TheDialerExcludesTheOthersByClicksOnly)
{
    QCheckBox* dialer = Panel->Box(QStringLiteral("callCampDialer"));
    // Checking the dialer must clear callIncPush and emailIncPush, which SetUp had switched on,
    // and must disable the domain-state button.
    Click(dialer);
    EXPECT_EQ(Checked(), QStringList{QStringLiteral("cbCallCampDialer")});
    EXPECT_FALSE(Panel->btnDomainState->isEnabled());
    // Any other box checked by the agent takes the dialer out.
    Panel->Box(QStringLiteral("callIncPull"))->setFocus();
    // Space on a focused check box counts as a click by the agent, so the exclusion has to work
    // from the keyboard as well as by mouse.
    QTest::keyClick(Panel->Box(QStringLiteral("callIncPull")), Qt::Key_Space);
    EXPECT_EQ(Checked(), QStringList{QStringLiteral("cbCallIncPull")});
    EXPECT_TRUE(Panel->btnDomainState->isEnabled());
    // Set by the window, the dialer and another service stay together.
    Host.On = {{QStringLiteral("callCampDialer"), true}, {QStringLiteral("callIncPush"), true}};
    // This sets the boxes from the host's answers without a click, so the exclusion must not step
    // in and drop one of the two.
    Panel->SetCurrentCustomWorkLevel();
    EXPECT_EQ(Checked(), (QStringList{"cbCallIncPush", "cbCallCampDialer"}));
    // Unchecking the dialer changes nothing else.
    Click(dialer);
    // The emailIncPush box that an earlier click cleared does not come back: taking the dialer out
    // restores no former choice.
    EXPECT_EQ(Checked(), QStringList{QStringLiteral("cbCallIncPush")});
}

TEST_F(WorkLevelPanel, OkWithoutAChangeSendsNothing)
{
    // The boxes still match the level, with both of its services on, as in the row
    // "NothingChanged" of WorkLevelCoreTest.cpp. The panel must close without asking the host for
    // a level.
    QTest::mouseClick(Panel->btnOk, Qt::LeftButton);
    EXPECT_TRUE(Gone());
    EXPECT_EQ(CcServer.Count(QStringLiteral("setWorkLevel")), 0);
    EXPECT_TRUE(Host.Requested.isEmpty());
}

TEST_F(WorkLevelPanel, ADeviatingSetIsRequestedAsThePersonalLevel)
{
    // The server answers inside the wait with the state that unlocks it.
    bool panelDuringWait = false;
    // The hook runs when the main window is given a state, which happens inside the wait for the
    // server's answer. States from before the request are left out by the count, so the flag tells
    // whether the panel was still registered while OK was waiting.
    W.Main.OnSetState = [this, &panelDuringWait] {
        if (CcServer.Count(QStringLiteral("setWorkLevel")) > 0)
            panelDuringWait = Mgr->GetPanel(QStringLiteral("WorkLevel"), false) != nullptr;
    };
    // The answer must be registered before OK is clicked, because the click itself waits for it.
    // unLock=true ends the wait, and workLevelData names the services and the level now in force.
    CcServer.On(QStringLiteral("setWorkLevel"), [](ccsim::TCcSession& S) {
        S.Send(H + QStringLiteral(R"(agentGUIState=[(stateName="ready"~unLock=true)~funList=[<setWorkLevel>]~)"
                                  R"(workLevelData=[(emailIncPush=true~callIncInquiry=true)~(workLevel=queue~)"
                                  R"(customWorkLevel="builtinUnique")]]})"));
    });
    // Calls out of the level, enquiry (not in it) in.
    Click(Panel->Box(QStringLiteral("callIncPush")));
    // The boxes now hold callIncInquiry and emailIncPush. Inquiry together with another service
    // gives wlQueue, not wlInquiry.
    Click(Panel->Box(QStringLiteral("callIncInquiry")));
    QTest::mouseClick(Panel->btnOk, Qt::LeftButton);
    EXPECT_TRUE(Gone());
    EXPECT_TRUE(panelDuringWait);
    // One entry with this address means that the host was asked once, and with the user's own
    // personal level rebuilt in place rather than a copy.
    ASSERT_EQ(Host.Requested, QList<TCustomWorkLevel*>{Personal});
    EXPECT_EQ(Personal->WorkLevel(), wlQueue);
    // emailIncPush is sent as "true", since a rebuilt personal level covers all domains; under
    // "cwlCalls" the same service is sent as "personal". Services outside the set are listed as
    // "false", not left out.
    const QString sent = LastSetWorkLevel();
    EXPECT_TRUE(sent.contains(
        QStringLiteral(R"(setWorkLevel=[(callIncInquiry=true~callIncPush=false~callIncPull=false~emailIncPush=true~)"
                       R"(emailIncPull=false~chatIncPush=false~chatIncPull=false~callOutPush=false~callOutPull=false~)"
                       R"(callCampPush=false~callCampPull=false~callCampDialer=false~customWorkLevel="builtinUnique")~)"
                       R"(<d_mail>])")))
        << sent.toStdString();
    // The failure text must be absent here; the test with a silent server expects the same text,
    // so the two belong together if the wording changes.
    EXPECT_FALSE(LogFile.Text().contains(QStringLiteral("Failed to set work level")));
}

TEST_F(WorkLevelPanel, ByKeysAloneABoxIsChosenAndOkReachedByTab)
{
    CcServer.On(QStringLiteral("setWorkLevel"), [](ccsim::TCcSession& S) { S.Send(FunctionState(QStringLiteral("setWorkLevel"), true)); });
    Window->activateWindow();
    Panel->setFocus();
    QWidget* first = QApplication::focusWidget();
    // The focus arrives through the event loop. The lambda stores the widget it saw, so first is
    // the one that ended the wait.
    ASSERT_TRUE(waitFor([&] { return (first = QApplication::focusWidget()) != nullptr; }));
    auto* box = qobject_cast<QCheckBox*>(first);
    ASSERT_TRUE(box) << "the panel's focus is its first box";
    const bool was = box->isChecked();
    // Toggling one box makes the set differ from the level; without that OK would send nothing and
    // the count at the end would be 0.
    QTest::keyClick(box, Qt::Key_Space);
    EXPECT_NE(box->isChecked(), was);
    // Tab through the boxes to OK, never leaving the panel on the way.
    QStringList passed;
    // The limit of 20 steps ends the loop if OK cannot be reached by Tab. The names passed on the
    // way are kept for the failure message.
    for (int i = 0; i < 20 && QApplication::focusWidget() != Panel->btnOk; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QWidget* now = QApplication::focusWidget();
        passed << (now ? now->objectName() : QStringLiteral("(none)"));
        ASSERT_TRUE(now && Panel->isAncestorOf(now)) << passed.join(QLatin1Char(' ')).toStdString();
    }
    ASSERT_EQ(QApplication::focusWidget(), Panel->btnOk) << passed.join(QLatin1Char(' ')).toStdString();
    QTest::keyClick(Panel->btnOk, Qt::Key_Space);
    EXPECT_TRUE(Gone());
    EXPECT_EQ(CcServer.Count(QStringLiteral("setWorkLevel")), 1);
}

TEST_F(WorkLevelPanel, ALoggedOutServiceOfTheLevelRequestsTheLevelItself)
{
    // The level contains emailIncPush, but the agent is now logged out of it, so its box comes up
    // unchecked after the refresh.
    Host.On.remove(QStringLiteral("emailIncPush"));
    Panel->SetCurrentCustomWorkLevel();
    CcServer.On(QStringLiteral("setWorkLevel"),
                [](ccsim::TCcSession& S) { S.Send(FunctionState(QStringLiteral("setWorkLevel"), true)); });
    // By keys: the panel's focus is its first box the agent may change.
    QApplication::setActiveWindow(Window.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(Window.get()));
    Panel->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), Panel->Box(QStringLiteral("callIncInquiry")));
    // Tab stops at enabled boxes: from callIncInquiry three steps lead over callIncPush and
    // callIncPull to emailIncPush.
    for (int i = 0; i < 3; ++i)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), Panel->Box(QStringLiteral("emailIncPush")));
    // Space checks the box and Return, pressed while the box still has the focus, has to act as
    // OK.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_TRUE(Gone());
    // Checking the missing service completes the configured level, so that level is requested and
    // the personal one is left alone. The level's own domain settings then go out:
    // emailIncPush=personal.
    ASSERT_EQ(Host.Requested, QList<TCustomWorkLevel*>{Calls});
    const QString sent = LastSetWorkLevel();
    EXPECT_TRUE(sent.contains(QStringLiteral("callIncPush=true~callIncPull=false~emailIncPush=personal~")) &&
                sent.contains(QStringLiteral(R"(customWorkLevel="cwlCalls")")))
        << sent.toStdString();
}

TEST_F(WorkLevelPanel, ASilentServerIsLoggedAndThePanelClosesAllTheSame)
{
    // No answer is registered for setWorkLevel in this test, so OK waits until the agent's
    // time-out; the shorter value keeps that wait brief.
    Agent->SetTimeOut(300);
    // Taking callIncPush out makes the set deviate, which is why the log must name the personal
    // level "[agent1]" and not "cwlCalls".
    Click(Panel->Box(QStringLiteral("callIncPush")));
    QTest::mouseClick(Panel->btnOk, Qt::LeftButton);
    EXPECT_TRUE(Gone());
    // The request goes out once and is not repeated after the time-out.
    EXPECT_EQ(CcServer.Count(QStringLiteral("setWorkLevel")), 1);
    const QString log = LogFile.Text();
    EXPECT_TRUE(log.contains(QStringLiteral("Failed to set work level")) && log.contains(QStringLiteral("[agent1]")) &&
                log.contains(QStringLiteral("CreateAndSendSetWorkLevelMsg")))
        << log.toStdString();
}

} // namespace

} // namespace WorkLevelFrameTestFile
