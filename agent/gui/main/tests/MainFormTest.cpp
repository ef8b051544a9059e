// The main window on the real agent object against the simulated contact-centre server over a
// real socket (the simulator on its own thread, this thread the GUI thread, offscreen): start-up,
// status and pause by key, the close request with the server's log-out status, the lost link, a
// failed start; and the start-up's pure rules (caption, columns, masked command line, warnings).
#include "agent/gui/main/MainForm.h"

#include "agent/core/GuiPortU.h"
#include "agent/core/PortU.h"
#include "agent/core/QxAgentU.h"
#include "agent/core/testsupport/FakeQxAgent.h"

#include "sim/ccserver/CcServer.h"

#include "platform/registry/tests/TempHives.h"

#include "testsupport/FakeClock.h"
#include "testsupport/TestSupport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTimer>

#include <gtest/gtest.h>

#include <ostream>

using namespace ixotest;

namespace {

const QString H = QStringLiteral(R"({[event~ok~"F"]~)");

QString State(const QString& Name, const QString& Functions, const QString& Status, bool Unlock,
              const QString& Reason = QString())
{
    QString s = H + QStringLiteral(R"(agentGUIState=[(stateName="%1"~unLock=%2)~funList=[<%3>])")
                        .arg(Name, Unlock ? "true" : "false", Functions);
    if (!Status.isEmpty())
        s += QStringLiteral(R"(~agentStatusData=[(agentStatus=%1~startStatusTimer=true~reason="%2")])").arg(Status, Reason);
    return s + QStringLiteral("]}");
}

// The window with the session scripted and the log-out dialog answered by the test.
class TestMainFrm : public TMainFrm {
public:
    explicit TestMainFrm(const IQxClock& Clock) : TMainFrm(nullptr, Clock) {}
    QMap<QString, QString> Configs;       // server configurations
    QMap<QString, QString> ClientConfigs; // client configurations
    QStringList Rights;                   // "use:message", "view:guide"
    QStringList Dialogs;                  // texts of the log-out dialog
    bool DialogAnswer = true;
    int LoginMessages = 0;
    std::function<void()> OnDialog;
    QStringList Seams() const { return FSeamCalls; }
    QString Cache(const QString& Section, const QString& Name) const { return GetCacheValue(Section, Name); }

protected:
    QString GetClientConfig(const QString& Name) const override { return ClientConfigs.value(Name); }
    QString UserConfig(const QString& Name) const override { return Configs.value(Name); }
    bool HasAccess(TAccessLevel Level, const QString& Name) const override
    {
        return Rights.contains((Level == alView ? QStringLiteral("view:") : QStringLiteral("use:")) + Name);
    }
    QString EmailAddress() const override { return Configs.value(QStringLiteral("email")); }
    bool LanguageWasReset() const override { return false; }
    QStringList ProgramArguments() const override
    {
        return {QStringLiteral("vazad"), QStringLiteral("-l"), QStringLiteral("agent1"), QStringLiteral("-p"),
                QStringLiteral("secret")};
    }
    bool ShowLogoutDialog(const QString& Text) override
    {
        Dialogs << Text;
        if (OnDialog)
            OnDialog();
        return DialogAnswer;
    }
    // The log-in message is read from the application server, which these tests leave out.
    void PostShowLoginMessage() override { ++LoginMessages; }
    QPoint StoredPosition() const override { return QPoint(0, 0); }
    bool StoredMaximized() const override { return false; }
    void StorePosition(const QPoint&, bool) override {}
    void StoreQueueStatusOpen(bool) override {}
};

class MainFormHarness : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Server.Listen());
        // Server-based start: the GUI connection opens and asks its init request inside the
        // telephony start, as the telephony room does.
        W.Telephony.Results = {QStringLiteral("server_based")};
        W.Telephony.OnServerBased = [this](QString& Result) {
            auto open = std::make_unique<TOpenSocketMsg>(QStringLiteral("127.0.0.1"), Server.Port());
            open->ReplyBox().SetTimeOut(60000);
            if (!dynamic_cast<TOpenSocketReply*>(QxAgent()->SendSync(std::move(open)).get())) {
                Result = QStringLiteral("error");
                return;
            }
            QStringList endPoints;
            if (QxAgent()->InitRequest(QStringLiteral("wp1"), endPoints, QStringLiteral("agentGUI")) != "ok")
                Result = QStringLiteral("error");
        };
    }
    void TearDown() override
    {
        Frm.reset();
        SetQxAgent(nullptr);
        Agent.reset();
    }

    TQxAgentFacades Facades(bool ConnectOk = true)
    {
        TQxAgentFacades f = W.Facades();
        f.ConnectAndRegister = [ConnectOk](TQxAgent&) { return ConnectOk; };
        return f;
    }

    void Start(bool ConnectOk = true)
    {
        Frm->FormCreate(Facades(ConnectOk), Agent);
        if (!W.App.Terminated())
            Frm->show();
    }

    void Press(int Key)
    {
        QKeyEvent press(QEvent::KeyPress, Key, Qt::NoModifier);
        QApplication::sendEvent(Frm->MainButton(3), &press);
    }

    TTempHives Hives;
    ccsim::TCcServer Server;
    FakeAgentWorld W;
    FakeClock Clock{1000000};
    std::unique_ptr<TQxAgent> Agent;
    std::unique_ptr<TestMainFrm> Frm = std::make_unique<TestMainFrm>(Clock);
};

TEST_F(MainFormHarness, StartsInitialisedWithTheRightsAndTheStateThatCameFirst)
{
    Frm->Configs = {{"companyName", "Demo Company"}, {"email", "agent1@demo.example"}, {"twitterEnabled", "true"}};
    Frm->Rights = {"use:message", "use:callOutPush"};
    Start();
    ASSERT_TRUE(Frm->Initialized());
    EXPECT_EQ(Frm->windowTitle(), "Ixo Vazad [Demo Company: agent1, 1001, agent1@demo.example]");
    EXPECT_TRUE(Frm->Action("actSendMessage")->isEnabled());
    EXPECT_FALSE(Frm->Action("actInfoGuide")->isEnabled());
    EXPECT_TRUE(Frm->Action("actScheduleNewContact")->isEnabled());
    EXPECT_FALSE(Frm->Action("actTwitter")->isEnabled()); // only "1" switches it on
    EXPECT_TRUE(Frm->FormShowRan());
    EXPECT_EQ(Frm->LoginMessages, 1);
    EXPECT_FALSE(Frm->Timer("AgentStatusTimer")->isActive());
    // The state from the server reaches the buttons and the status field.
    Server.Send(State("ready", "pauseAgent~createCall", "ready", false));
    ASSERT_TRUE(waitFor([this] { return Frm->StatusText().startsWith("Ready   00:0"); }));
    EXPECT_TRUE(Frm->MainButton(1)->isEnabled());
    EXPECT_EQ(Frm->MainButton(1)->text(), "Pause");
    EXPECT_EQ(Frm->MainButton(3)->text(), "Make call...");
    EXPECT_FALSE(Frm->MainButton(2)->isEnabled());
    EXPECT_TRUE(Frm->Timer("AgentStatusTimer")->isActive());
    EXPECT_EQ(Frm->Timer("AgentStatusTimer")->interval(), 1000);
    // The clock counts when its timer ticks (the test ticks it).
    Clock.advance(1000);
    Frm->RunTimer("AgentStatusTimer");
    EXPECT_TRUE(Frm->StatusText().endsWith("00:01")) << Frm->StatusText().toStdString();
}

TEST_F(MainFormHarness, F6PausesAtTheServerAndTheFieldTurnsYellow)
{
    Server.On(QStringLiteral("pauseAgent"), [](ccsim::TCcSession& S) {
        S.Send(State("paused", "activateAgent~createCall", "paused", true));
    });
    Start();
    Server.Send(State("ready", "pauseAgent~createCall", "ready", false));
    ASSERT_TRUE(waitFor([this] { return Frm->Action("actPause")->isEnabled(); }));
    Press(Qt::Key_F6);
    EXPECT_EQ(Server.Count(QStringLiteral("pauseAgent")), 1);
    EXPECT_TRUE(Frm->StatusText().startsWith("Paused   ")) << Frm->StatusText().toStdString();
    EXPECT_EQ(Frm->StatusField()->palette().color(QPalette::Base), QColor(252, 231, 143));
    EXPECT_TRUE(Frm->Action("actActivate")->isEnabled());
    EXPECT_FALSE(Frm->Action("actPause")->isEnabled());
    EXPECT_EQ(Frm->MainButton(5)->text(), "Activate");
    EXPECT_TRUE(Frm->MainButton(5)->isEnabled());
    // F6 again finds the pause disabled: nothing is sent.
    Press(Qt::Key_F6);
    EXPECT_EQ(Server.Count(QStringLiteral("pauseAgent")), 1);
}

TEST_F(MainFormHarness, AutomaticPauseCountsDownThenActivates)
{
    Frm->ClientConfigs = {{"paus_time_noansw", "2"}};
    Start();
    Server.On(QStringLiteral("activateAgent"),
              [](ccsim::TCcSession& S) { S.Send(State("ready", "pauseAgent", "ready", true)); });
    Server.Send(State("paused", "activateAgent", "paused", false, "noAnswer"));
    ASSERT_TRUE(waitFor([this] { return Frm->Timer("PauseTimer")->isActive(); }));
    EXPECT_FALSE(Frm->Timer("AgentStatusTimer")->isActive());
    EXPECT_TRUE(Frm->StatusText().endsWith("00:02")) << Frm->StatusText().toStdString();
    Clock.advance(1000);
    Frm->RunTimer("PauseTimer");
    EXPECT_EQ(Server.Count(QStringLiteral("activateAgent")), 0);
    EXPECT_TRUE(Frm->StatusText().endsWith("00:01")) << Frm->StatusText().toStdString();
    Clock.advance(1000);
    Frm->RunTimer("PauseTimer");
    EXPECT_EQ(Server.Count(QStringLiteral("activateAgent")), 1);
    EXPECT_TRUE(Frm->StatusText().startsWith("Ready")) << Frm->StatusText().toStdString();
}

struct CloseRow {
    const char* Name;
    QString Answer; // the server's log-out status word; empty: no answer record sent
    bool Ok;        // the user's answer
    QString Dialog; // the dialog's text
    bool Closes;
};
void PrintTo(const CloseRow& R, std::ostream* Os) { *Os << R.Name; }

class MainFormClose : public MainFormHarness, public ::testing::WithParamInterface<CloseRow> {};

TEST_P(MainFormClose, AsksTheServerThenConfirms)
{
    const CloseRow& r = GetParam();
    Server.On(QStringLiteral("pauseAgent"), [](ccsim::TCcSession& S) {
        S.Send(State("paused", "activateAgent", "paused", true));
    });
    const QString answer = r.Answer;
    Server.On(QStringLiteral("logoutStatusRequest"), [answer](ccsim::TCcSession& S) {
        S.Send(H + QStringLiteral(R"(logoutStatus=[(unLock=true~result=%1)]})").arg(answer));
    });
    Start();
    Frm->DialogAnswer = r.Ok;
    Frm->close();
    ASSERT_TRUE(waitFor([this] { return !Frm->Dialogs.isEmpty(); }, std::chrono::milliseconds(15000)))
        << W.J.Lines().join("\n").toStdString();
    // Let the posted second close run to its end.
    waitFor([this] { return W.App.Terminated(); }, std::chrono::milliseconds(300));
    EXPECT_EQ(Frm->Dialogs, QStringList{r.Dialog});
    EXPECT_EQ(Server.Count(QStringLiteral("logoutStatusRequest")), 1);
    EXPECT_EQ(Frm->LogoutStatus(), "none");
    EXPECT_EQ(W.App.Terminated(), r.Closes);
    if (r.Closes) {
        EXPECT_EQ(W.J.With("automation: Unregister"), QStringList{"automation: Unregister normal"});
        ASSERT_TRUE(Server.WaitForCount(QStringLiteral("unregister"), 1));
        EXPECT_EQ(Server.Count(QStringLiteral("unregister")), 1);
    } else {
        // Refused: the agent stays paused and the next close asks the server again.
        EXPECT_FALSE(Frm->LostConnectionIndication());
        EXPECT_TRUE(Frm->StatusText().startsWith("Paused"));
    }
}

const CloseRow CloseRows[] = {
    {"LastAgentOk", "lastAgent", true,
     "There are contacts in queue or waiting list and you are the only agent left serving them.\r\n\r\nExit Ixo Vazad?",
     true},
    {"ParkedCancel", "parkedContacts", false,
     "You have parked contacts that will be terminated if you log out.\r\n\r\nExit Ixo Vazad?", false},
    {"LastAgentNoQOk", "lastAgentNoQ", true,
     "One or more queues will be left unattended if you log out.\r\n\r\nExit Ixo Vazad?", true},
    {"OtherWordPlain", "somethingElse", true, "Exit Ixo Vazad?", true},
    {"NoneAskedOnce", "none", true, "Exit Ixo Vazad?", true},
};
INSTANTIATE_TEST_SUITE_P(Rows, MainFormClose, ::testing::ValuesIn(CloseRows),
                         [](const ::testing::TestParamInfo<CloseRow>& I) { return std::string(I.param.Name); });

TEST_F(MainFormHarness, DroppedLinkEndsWithOneBoxAndNoQuestion)
{
    Start();
    Server.Drop();
    ASSERT_TRUE(waitFor([this] { return W.App.Terminated(); }));
    EXPECT_EQ(W.J.With("box: "), QStringList{"box: Connection to Ixo Server has been lost. Ixo Vazad is terminated."});
    EXPECT_TRUE(Frm->Dialogs.isEmpty());
    EXPECT_TRUE(Frm->LostConnectionIndication());
    EXPECT_EQ(W.J.With("automation: Unregister"),
              (QStringList{"automation: Unregister serverShutdown", "automation: Unregister normal"}));
    // A second shut-down message is ignored.
    winmsg::PostMessage(Frm->Handle(), winmsg::WM_QXSHUTDOWN, 1, 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(W.J.With("box: ").size(), 1);
}

TEST_F(MainFormHarness, AutomaticLogoutAfterALongPause)
{
    Frm->ClientConfigs = {{"automaticLogoutTimeManual", "71583"}};
    Start();
    Server.Send(State("paused", "activateAgent", "paused", false, "manual"));
    ASSERT_TRUE(waitFor([this] { return Frm->Timer("AutomaticLogoutTimer")->isActive(); }));
    // 71,583 minutes do not fit a timer: the longest interval, not a wrapped 12.7 s.
    EXPECT_EQ(Frm->Timer("AutomaticLogoutTimer")->interval(), std::numeric_limits<int>::max());
    Frm->RunTimer("AutomaticLogoutTimer");
    ASSERT_TRUE(waitFor([this] { return W.App.Terminated(); }));
    ASSERT_EQ(W.J.With("box: ").size(), 1) << W.J.Lines().join("\n").toStdString();
    EXPECT_TRUE(W.J.With("box: ")[0].contains("[14038]")) << W.J.Lines().join("\n").toStdString();
    EXPECT_TRUE(Frm->Dialogs.isEmpty());
}

TEST_F(MainFormHarness, FailedStartShowsNoWindowAndReportsOnce)
{
    Frm->FormCreate(Facades(false), Agent);
    EXPECT_TRUE(W.App.Terminated());
    EXPECT_FALSE(Frm->Initialized());
    EXPECT_EQ(W.J.With("automation: Unregister"), QStringList{"automation: Unregister initializeFailed"});
    // Shown all the same (as the entry might): it stops there and reports nothing again.
    Frm->show();
    EXPECT_EQ(W.J.With("automation: Unregister").size(), 1);
}

TEST(MainFormKeys, AKeyOnTwoEnabledActionsRunsTheFirstInListOrder)
{
    FakeClock clock;
    TestMainFrm frm(clock);
    QStringList ran;
    for (const char* n : {"actFeedback", "actDropContact"}) {
        frm.Action(n)->setEnabled(true);
        frm.Action(n)->OnExecute = [&ran, n] { ran << n; };
    }
    frm.Action("actFeedback")->setShortcut(QKeySequence(Qt::Key_F11));
    frm.Action("actDropContact")->setShortcut(QKeySequence(Qt::Key_F11));
    QKeyEvent f11(QEvent::KeyPress, Qt::Key_F11, Qt::NoModifier);
    QApplication::sendEvent(frm.MainButton(1), &f11);
    EXPECT_EQ(ran, QStringList{"actFeedback"});
    // Disabled, the first gives way to the second.
    frm.Action("actFeedback")->setEnabled(false);
    QApplication::sendEvent(frm.MainButton(1), &f11);
    EXPECT_EQ(ran, (QStringList{"actFeedback", "actDropContact"}));
}

// ---- the start-up's rules -------------------------------------------------------------------------

struct CaptionRow {
    const char* Name;
    bool Light;
    QString Company, EMail, Caption;
};
void PrintTo(const CaptionRow& R, std::ostream* Os) { *Os << R.Name; }
class Caption : public ::testing::TestWithParam<CaptionRow> {};
TEST_P(Caption, Built)
{
    const CaptionRow& r = GetParam();
    EXPECT_EQ(TMainFrm::BuildCaption(r.Light, r.Company, "agent1", "1001", r.EMail), r.Caption);
}
const CaptionRow CaptionRows[] = {
    {"Plain", false, "", "", "Ixo Vazad [agent1, 1001]"},
    {"CompanyAndMail", false, "Demo", "a@b.c", "Ixo Vazad [Demo: agent1, 1001, a@b.c]"},
    {"LightMailOnly", true, "", "a@b.c", "Ixo Vazad Light Mode [agent1, 1001, a@b.c]"},
    {"LightCompanyOnly", true, "Demo", "", "Ixo Vazad Light Mode [Demo: agent1, 1001]"},
};
INSTANTIATE_TEST_SUITE_P(Rows, Caption, ::testing::ValuesIn(CaptionRows),
                         [](const ::testing::TestParamInfo<CaptionRow>& I) { return std::string(I.param.Name); });

TEST(MainFormRules, VisibleColumnsMaskedCommandLineAndWarnings)
{
    EXPECT_EQ(TMainFrm::VisibleColumnsFor(1280, "5"), 3);
    EXPECT_EQ(TMainFrm::VisibleColumnsFor(1280, ""), 2);
    EXPECT_EQ(TMainFrm::VisibleColumnsFor(1280, "abc"), 2);
    EXPECT_EQ(TMainFrm::VisibleColumnsFor(600, "2"), 1);
    EXPECT_EQ(TMainFrm::MaskedStartupParameters({"vazad", "-l", "agent1", "-p", "secret", "-t", "tok", "-e", "1001"}),
              "vazad -l agent1 -p *** -t *** -e 1001 ");
    EXPECT_EQ(TMainFrm::LogoutWarning("activeContacts"),
              "You have an active contact that will be terminated if you log out.\r\n\r\n");
    EXPECT_EQ(TMainFrm::LogoutWarning("none"), "");
    EXPECT_EQ(TMainFrm::LogoutWarning("whatever"), "");
}

} // namespace
