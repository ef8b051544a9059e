// Vazad's main window as the program makes it: the entry's window (the real TMainFrm with the
// session's agent user, its grid and its timers, offscreen) logged in against the simulated
// contact-centre and application servers in this process. The server's states drive it over the
// wire; rights and configurations are rows of the application server's data, read by the agent
// user as at log-in. Timers are ticked through the window's own handlers instead of waited for.
// Only the user's answers to boxes are scripted (no peer gives them).
#include "agent/gui/vazad/VazadWindowU.h"
#include "agent/gui/vazad/tests/VazadWindowFixture.h"

#include "agent/model/AgentUserViewU.h"
#include "agent/model/ContactU.h"
#include "agent/session/CurrentUserU.h"
#include "agent/core/QxAgentU.h"
#include "agent/session/QxUserU.h"
#include "gui/grid/Grids.h"
#include "agent/gui/main/MainForm.h"
#include "agent/gui/mainpanels/FeedbackFrame.h"
#include "agent/gui/main/LightReminderForm.h"
#include "agent/gui/phonebook/PhonebookAdminForm.h"
#include "agent/gui/sessionpanels/ClientSettingsFrame.h"
#include "gui/panels/PanelManagerU.h"
#include "agent/gui/maincores/MainPanelsU.h"

#include "QxCommon/AgentConstantsU.h"
#include "QxCommon/LogU.h"
#include "QxCommon/QxDialogsU.h"
#include "platform/registry/tests/TempHives.h"
#include "sim/ccserver/CcContactModel.h"
#include "sim/ccserver/CcMessages.h"

#include "testsupport/BuildTree.h"
#include "testsupport/TestSupport.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDirIterator>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <stdexcept>

// This file's own names, apart from those of the test files compiled with it.
namespace VazadMainWindowTestFile {

using namespace ixotest;

namespace {

class VazadMainWindow : public TVazadWindowTest {
protected:
    // The agent user reads its rights and configurations again, as at log-in.
    void Reread()
    {
        TAgentUser* u = dynamic_cast<TAgentUser*>(Frm->Agent()->AgentUser());
        ASSERT_NE(u, nullptr);
        u->GetAccessFunctions();
        u->RefreshConfigSettings(QStringLiteral("agent"));
    }

    void Start()
    {
        TVazadWindowTest::Start();
        // The clocks the tests look at move only when a test ticks them (RunTimer runs the handler):
        // their timers run as the window starts and stops them, but their ticks are held.
        for (const char* t : {"WrapupTimer", "AgentStatusTimer", "NeverArrivedTimer", "ReminderDialogTimer"})
            Frm->Timer(QLatin1String(t))->blockSignals(true);
    }
    void Apply(const ccsim::TCcState& State, const QStringList& Functions = {}) { ApplyState(State, Functions); }

    QPushButton* ExtendButton() const { return Frm->findChild<QPushButton*>(QStringLiteral("btnWrapupExtend")); }
    int Requests(const QString& Identifier) const { return int(Received(Identifier).size()); }
};

ccsim::TCcState Named(const char* Name)
{
    ccsim::TCcState s;
    s.StateName = QLatin1String(Name);
    return s;
}

ccsim::TCcContact WrapupCall(int Id)
{
    ccsim::TCcContact c;
    c.ContactId = Id;
    c.Status = QStringLiteral("wrapup");
    c.Type = QStringLiteral("inbound");
    return c;
}

// Every action the window makes has a handler of its own, bound where its topic is (no action is
// made to only log that its command is missing), and the window's start logs no such command.
TEST_F(VazadMainWindow, EveryActionRunsItsOwnHandler)
{
    Start();
    ASSERT_FALSE(Frm->ActionList().empty());
    QStringList without;
    QSet<QString> names;
    for (const TFrmAction* a : Frm->ActionList()) {
        EXPECT_FALSE(names.contains(a->objectName())) << a->objectName().toStdString();
        names.insert(a->objectName());
        if (!a->OnExecute)
            without << a->objectName();
        EXPECT_EQ(Frm->Action(a->objectName()), a);
    }
    EXPECT_TRUE(without.isEmpty()) << without.join(QStringLiteral(", ")).toStdString();
    EXPECT_FALSE(LogText().contains(QStringLiteral("not built")));
}

// Every action and timer name the code gives the window is one it makes: read from the agent's
// sources, the names passed as they stand to a look-up (anywhere, tests too), the main window's
// own tables of action names (main and maincores) and its timers' names. A name it does not make
// throws, naming it; only a name from outside is looked for without (automation, stored buttons).
TEST_F(VazadMainWindow, EveryActionAndTimerNameTheCodeGivesIsMade)
{
    Start();
    const QString agent = ixotest::inBuild(QStringLiteral(IXO_AGENT_SOURCE_DIR));
    const QRegularExpression lookUp(QStringLiteral(
        R"re(\b(Action|FindAction|Timer|RunTimer|RunActionHandler|ExecuteAction)\(\s*(?:QStringLiteral\(|QLatin1String\(|QLatin1StringView\()?"(\w+)")re"));
    const QRegularExpression actionName(QStringLiteral(R"re("(act[A-Z]\w*)")re"));
    const QRegularExpression timerName(QStringLiteral(R"re("(\w+Timer)")re"));
    QSet<QString> actions, timers;
    QDirIterator files(agent, {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = files.next();
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
        const QString text = QString::fromUtf8(f.readAll());
        for (const auto& m : lookUp.globalMatch(text))
            (m.captured(1).endsWith(QLatin1String("Timer")) ? timers : actions).insert(m.captured(2));
        const QString rel = path.mid(agent.size() + 1);
        const bool window = (rel.startsWith(QLatin1String("gui/main/")) || rel.startsWith(QLatin1String("gui/maincores/")))
                            && !rel.contains(QLatin1String("/tests/"));
        if (!window)
            continue;
        // Handlers and guards are named after their action or timer with "Execute" or "Timer" after.
        for (const auto& m : actionName.globalMatch(text))
            if (!m.captured(1).endsWith(QLatin1String("Execute")))
                actions.insert(m.captured(1));
        if (rel.startsWith(QLatin1String("gui/main/MainForm")))
            for (const auto& m : timerName.globalMatch(text))
                if (!m.captured(1).endsWith(QLatin1String("TimerTimer")))
                    timers.insert(m.captured(1));
    }
    // The walk found the names the code gives (a moved folder would leave it empty).
    ASSERT_TRUE(actions.contains(QStringLiteral("actWriteMail")) && actions.contains(QStringLiteral("actTerminateWrapup")));
    ASSERT_TRUE(timers.contains(QStringLiteral("WrapupTimer")) && timers.contains(QStringLiteral("AutomaticLogoutTimer")));
    for (const QString& n : actions)
        EXPECT_NO_THROW(Frm->Action(n)) << n.toStdString();
    for (const QString& n : timers)
        EXPECT_NO_THROW(Frm->Timer(n)) << n.toStdString();
    // Names held apart from the look-ups, so that the walk above does not take them for given ones.
    const QString noAction = QStringLiteral("actNoSuch"), noTimer = QStringLiteral("NoSuchTimer");
    for (const auto& look : {std::function<void()>([&] { Frm->Action(noAction); }),
                             std::function<void()>([&] { Frm->Timer(noTimer); })}) {
        try {
            look();
            ADD_FAILURE() << "an unknown name was found";
        } catch (const std::logic_error& e) {
            EXPECT_TRUE(QString::fromUtf8(e.what()).contains(QLatin1String("NoSuch"))) << e.what();
        }
    }
    EXPECT_EQ(Frm->FindAction(noAction), nullptr);
}

// Wrap-up by the function data: a time of 0 or more starts it (clock and extend button), the
// extensions only with the right "wrapupTime", a negative or absent count meaning unlimited.
TEST_F(VazadMainWindow, WrapupFollowsTheFunctionDataAndTheWrapupRight)
{
    Start();
    struct Row {
        int Wrapup;
        std::optional<int> Extensions;
        int Unlimited; // the extensions the button grants with the right: -1 unlimited
    };
    const Row rows[] = {{-1, std::nullopt, 0}, {0, std::nullopt, -1}, {30, -5, -1}, {30, 0, 0}, {30, 3, 3}, {0, 3, 3}};
    for (bool right : {false, true}) {
        if (right)
            Right(QStringLiteral("wrapupTime"));
        else
            NoRight(QStringLiteral("wrapupTime"));
        Reread();
        for (const Row& r : rows) {
            SCOPED_TRACE(testing::Message() << "right " << right << ", wrap-up " << r.Wrapup << ", extensions "
                                            << (r.Extensions ? QString::number(*r.Extensions).toStdString() : "absent"));
            // The status clock restarts first (that ends a running wrap-up), then the function data.
            ccsim::TCcState s;
            s.StateName = QStringLiteral("wrapup");
            s.AgentStatus = QStringLiteral("wrapup");
            s.StartStatusTimer = true;
            s.WrapupTime = r.Wrapup;
            s.WrapupExtensions = r.Extensions;
            s.ExtensionTime = 20;
            Apply(s);
            const bool started = r.Wrapup >= 0;
            EXPECT_EQ(Frm->Timer(QStringLiteral("WrapupTimer"))->isActive(), started);
            EXPECT_EQ(Frm->Timer(QStringLiteral("AgentStatusTimer"))->isActive(), !started);
            const bool extend = started && right && r.Unlimited != 0;
            EXPECT_EQ(ExtendButton()->isVisibleTo(Frm), extend);
            EXPECT_EQ(ExtendButton()->isEnabled(), extend);
            if (r.Wrapup == 30) {
                EXPECT_TRUE(Frm->StatusText().endsWith(QStringLiteral("   00:30"))) << Frm->StatusText().toStdString();
            }
        }
    }
}

// A wrap-up time of 0 ends the wrap-up on the timer's first tick: "terminateWrapup" goes for the
// contact in wrap-up.
TEST_F(VazadMainWindow, AWrapupOfZeroEndsOnTheFirstTick)
{
    Start();
    Model.SetContacts({WrapupCall(61)});
    ccsim::TCcState s;
    s.StateName = QStringLiteral("wrapup");
    s.AgentStatus = QStringLiteral("wrapup");
    s.WrapupTime = 0;
    s.WithContactList = true;
    s.Contacts = {WrapupCall(61)};
    Apply(s, {QStringLiteral("terminateWrapup")});
    ASSERT_TRUE(Frm->Timer(QStringLiteral("WrapupTimer"))->isActive());
    Frm->RunTimer(QStringLiteral("WrapupTimer"));
    ASSERT_TRUE(waitFor([this] { return Requests(QStringLiteral("terminateWrapup")) == 1; }));
    EXPECT_EQ(Model.Received().back().Field(QStringLiteral("contactId")), "61");
    EXPECT_FALSE(Frm->Timer(QStringLiteral("WrapupTimer"))->isActive());
}

// "delayNeverArrived": the action waits, disabled, for the configured delay (1 s when the
// configuration is missing, 0 or not a number); the state's own step leaves it waiting, and the
// timer's tick puts it on its button, enabled.
TEST_F(VazadMainWindow, NeverArrivedWaitsForTheConfiguredDelay)
{
    Start();
    struct Row {
        std::optional<QString> Delay;
        int Ms;
    };
    const Row rows[] = {{std::nullopt, 1000}, {QStringLiteral("0"), 1000}, {QStringLiteral("x"), 1000},
                        {QStringLiteral("5"), 5000}};
    QTimer* never = Frm->Timer(QStringLiteral("NeverArrivedTimer"));
    TFrmAction* action = Frm->Action(QStringLiteral("actNeverArrived"));
    for (const Row& r : rows) {
        SCOPED_TRACE(r.Delay.value_or(QStringLiteral("(missing)")).toStdString());
        Config(QStringLiteral("emailNotReceivedDelay"), r.Delay);
        Reread();
        // Without the function the timer stops.
        Apply(Named("talk"));
        EXPECT_FALSE(never->isActive());
        ccsim::TCcState s;
        s.StateName = QStringLiteral("talk");
        s.DelayNeverArrived = true;
        Apply(s, {QStringLiteral("neverArrived")});
        EXPECT_TRUE(never->isActive());
        EXPECT_EQ(never->interval(), r.Ms);
        EXPECT_FALSE(action->isEnabled());
        Frm->RunTimer(QStringLiteral("NeverArrivedTimer"));
        EXPECT_FALSE(never->isActive());
        EXPECT_TRUE(action->isEnabled());
        EXPECT_EQ(Frm->MainButton(3)->text(), action->text());
        // The next state with the function keeps it as it is (no second wait).
        s.DelayNeverArrived.reset();
        Apply(s, {QStringLiteral("neverArrived")});
        EXPECT_TRUE(action->isEnabled());
        EXPECT_FALSE(never->isActive());
    }
}

// In light mode a granted "dropCall" starts the reminder that a call may still be in progress
// (interval from the configuration, 180 s by default); without the function it stops.
TEST_F(VazadMainWindow, LightModeRemindsOfACallInProgress)
{
    Cc([](ccsim::TCcSettings& S) { S.TelephonyResult = QStringLiteral("lightMode"); });
    Config(QStringLiteral("reminderDialogInterval"), QStringLiteral("7"));
    Start();
    // As read at this log-in, whatever an earlier test of the same process left in the user's
    // settings cache.
    Reread();
    ASSERT_TRUE(Frm->Agent()->LightMode());
    QTimer* reminder = Frm->Timer(QStringLiteral("ReminderDialogTimer"));
    Apply(Named("talk"), {QStringLiteral("dropCall")});
    EXPECT_TRUE(reminder->isActive());
    EXPECT_EQ(reminder->interval(), 7000);
    Apply(Named("idle"));
    EXPECT_FALSE(reminder->isActive());
    Config(QStringLiteral("reminderDialogInterval"), std::nullopt);
    Reread();
    Apply(Named("talk"), {QStringLiteral("dropCall")});
    EXPECT_EQ(reminder->interval(), 180000);
}

// The reminder itself: a new dialog each time; no answer in time pauses, then drops; "Yes" asks
// again while the call is still the active one and goes quietly once it has ended; "No" drops.
TEST_F(VazadMainWindow, LightModeReminderDropsOnNoOrTimeOutAndGoesQuietlyAfterTheCall)
{
    Cc([](ccsim::TCcSettings& S) { S.TelephonyResult = QStringLiteral("lightMode"); });
    Config(QStringLiteral("reminderDialogTimeout"), QStringLiteral("0"));
    Start();
    Reread();
    ccsim::TCcContact call;
    call.ContactId = 31;
    call.Status = QStringLiteral("active");
    call.Type = QStringLiteral("inbound");
    const auto reminder = [this, call]() -> TLightReminderFrm* {
        Model.SetContacts({call});
        Model.SendState();
        if (!waitFor([this] { return Frm->GetActiveContact() && Frm->GetActiveContact()->ContactId() == 31; })) {
            ADD_FAILURE() << "call 31 not active: " << Boxes.Texts().join(QLatin1Char('|')).toStdString();
            return nullptr;
        }
        const QWidgetList tops = QApplication::topLevelWidgets();
        const QSet<QWidget*> before(tops.begin(), tops.end());
        Frm->RunTimer(QStringLiteral("ReminderDialogTimer"));
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<TLightReminderFrm*>(w); d && !before.contains(w) && d->isVisible()) {
                // Their ticks are the test's to give.
                d->ReminderTimeoutTimer->blockSignals(true);
                d->ReminderRepeatTimer->blockSignals(true);
                return d;
            }
        return nullptr;
    };
    auto ids = [this] {
        QStringList out;
        for (const ccsim::TCcRequest& r : Model.Received())
            if (r.Identifier == QLatin1String("pauseAgent") || r.Identifier == QLatin1String("dropCall"))
                out << r.Identifier;
        return out;
    };

    TLightReminderFrm* first = reminder();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->ContactId(), 31);
    EXPECT_EQ(first->Lines(), "Is there still a call in progress?");
    EXPECT_EQ(first->btnOk->text(), "Yes");
    EXPECT_EQ(first->btnCancel->text(), "No");
    // A time-out below 1 s counts as 15 s, for both timers.
    EXPECT_TRUE(first->ReminderTimeoutTimer->isActive());
    EXPECT_EQ(first->ReminderTimeoutTimer->interval(), 15000);
    EXPECT_EQ(first->ReminderRepeatTimer->interval(), 15000);
    first->ReminderTimeoutTimerTimer();
    ASSERT_TRUE(waitFor([&] { return ids().size() == 2; }));
    EXPECT_EQ(ids(), (QStringList{"pauseAgent", "dropCall"}));
    EXPECT_FALSE(first->isVisible());
    // Back from the pause (a long one logs the agent out).
    Model.SetPaused(false);

    // "Yes", then the call ends: the next repeat tick lets the dialog go, sending nothing.
    TLightReminderFrm* second = reminder();
    ASSERT_TRUE(second);
    ASSERT_NE(second, first);
    second->btnOk->click();
    EXPECT_FALSE(second->isVisible());
    EXPECT_TRUE(second->ReminderRepeatTimer->isActive());
    EXPECT_FALSE(second->ReminderTimeoutTimer->isActive());
    // Still the active call: it asks again.
    second->ReminderRepeatTimerTimer();
    EXPECT_TRUE(second->isVisible());
    EXPECT_TRUE(second->ReminderTimeoutTimer->isActive());
    second->btnOk->click();
    Model.SetContacts({});
    Model.SendState();
    ASSERT_TRUE(waitFor([this] { return !Frm->GetActiveContact(); }));
    second->ReminderRepeatTimerTimer();
    EXPECT_FALSE(second->isVisible());
    EXPECT_FALSE(second->ReminderTimeoutTimer->isActive());
    EXPECT_EQ(ids().size(), 2);

    // "No" drops the call.
    TLightReminderFrm* third = reminder();
    ASSERT_TRUE(third);
    third->btnCancel->click();
    ASSERT_TRUE(waitFor([&] { return ids().size() == 3; }));
    EXPECT_EQ(ids().last(), "dropCall");
    EXPECT_FALSE(third->isVisible());
}

// A reminder tick with no active contact (the only call on hold) makes no dialog: nothing is
// shown, no time-out runs behind the agent's back, and the server hears no pause and no drop.
TEST_F(VazadMainWindow, LightModeReminderWithoutAnActiveContactMakesNoDialog)
{
    Cc([](ccsim::TCcSettings& S) { S.TelephonyResult = QStringLiteral("lightMode"); });
    Start();
    ccsim::TCcContact held;
    held.ContactId = 32;
    held.Status = QStringLiteral("onHold");
    held.Type = QStringLiteral("inbound");
    Model.SetContacts({held});
    Model.SetExtraFunctions({QStringLiteral("dropCall")});
    Model.SendState();
    ASSERT_TRUE(waitFor([this] {
        return Frm->Agent()->CurrentContactList() && Frm->Agent()->CurrentContactList()->GetByContactId(32)
            && Frm->Agent()->GetFuncIsActive(afDropCall);
    }));
    ASSERT_EQ(Frm->GetActiveContact(), nullptr);
    ASSERT_TRUE(Frm->Timer(QStringLiteral("ReminderDialogTimer"))->isActive());
    Frm->RunTimer(QStringLiteral("ReminderDialogTimer"));
    EXPECT_FALSE(Frm->Timer(QStringLiteral("ReminderDialogTimer"))->isActive());
    EXPECT_TRUE(Frm->findChildren<TLightReminderFrm*>().isEmpty());
    Settle();
    EXPECT_TRUE(Received(QStringLiteral("pauseAgent")).empty());
    EXPECT_TRUE(Received(QStringLiteral("dropCall")).empty());
}

// Associate with three contacts joins the contact of the grid's focused row to the active one.
TEST_F(VazadMainWindow, AssociateJoinsTheFocusedRow)
{
    Right(QStringLiteral("associateCall"));
    Start();
    ccsim::TCcContact active;
    active.ContactId = 71;
    active.Type = QStringLiteral("inbound");
    ccsim::TCcContact second = active, third = active;
    second.ContactId = 72;
    second.Status = QStringLiteral("parked");
    second.Assoc = QStringLiteral("allowed");
    third.ContactId = 73;
    third.Status = QStringLiteral("parked");
    third.Assoc = QStringLiteral("allowed");
    Model.SetExtraFunctions({QStringLiteral("assocCalls")});
    Model.SetContacts({active, second, third});
    Model.SendState();
    TStringGrid* grid = Frm->CurrentContactsGrid();
    ASSERT_TRUE(waitFor([&] { return grid->RowCount() == 3 && Frm->Agent()->GetFuncIsActive(afAssocCalls); }));
    int row = -1;
    for (int r = 0; r < grid->RowCount(); ++r)
        if (auto* c = static_cast<TQxContact*>(static_cast<TQxObject*>(grid->Objects(0, r))); c && c->ContactId() == 72)
            row = r;
    ASSERT_GE(row, 0);
    // The agent clicks the row.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, grid->CellRect(1, row).center());
    ASSERT_EQ(grid->Row(), row);
    TFrmAction* associate = Frm->Action(QStringLiteral("actAssociate"));
    ASSERT_TRUE(waitFor([&] { return associate->isEnabled(); }));
    ASSERT_TRUE(associate->Execute());
    ASSERT_TRUE(waitFor([this] { return Requests(QStringLiteral("assocCalls")) == 1; }));
    EXPECT_EQ(Model.Received().back().Field(QStringLiteral("contactIdMain")), "71");
    EXPECT_EQ(Model.Received().back().Field(QStringLiteral("contactIdSub")), "72");
}

// The actions that follow the agent user: change password with the server's password check, the
// answer portal with the agent's portals, the survey with its right, its configurations and the
// agent user's survey password (fetched from the application server at log-in).
TEST_F(VazadMainWindow, SessionActionsFollowTheAgentUser)
{
    struct Row {
        const char* Name;
        bool Password;
        bool Portals;
        bool SurveyRight;
        const char* MissingConfig;
        const char* SurveyPassword;
        bool Survey;
    };
    const Row rows[] = {
        {"all", true, true, true, "", "survey", true},
        {"none", false, false, true, "", "", false},
        {"surveyWithoutTheRight", false, true, false, "", "survey", false},
        {"surveyWithoutItsDays", false, true, true, "agentEvalSurveyDays", "survey", false},
        {"surveyWithoutTheSystem", false, true, true, "systemId", "survey", false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.Name);
        Cc([&](ccsim::TCcSettings& S) { S.PasswordEnabled = r.Password; });
        Peers.AppServer.Db().Exec(QStringLiteral("DELETE FROM answer_portals WHERE agent_name = 'agent1'"));
        if (r.Portals)
            Peers.AppServer.Db().Exec(QStringLiteral("INSERT INTO answer_portals(agent_name, portal_id, gui_description, "
                                                     "url) VALUES ('agent1', 7, 'Products', 'https://kb.example.com')"));
        NoRight(QStringLiteral("agentEvalSurvey"));
        if (r.SurveyRight)
            Right(QStringLiteral("agentEvalSurvey"), QStringLiteral("view"));
        for (const char* n : {"agentEvalSurveyAddress", "agentEvalSurveyPort", "agentEvalSurveyUserName",
                              "agentEvalSurveyDays", "systemId"})
            Config(QLatin1String(n), QLatin1String(n) == QLatin1String(r.MissingConfig) ? std::nullopt
                                                                                         : std::optional(QStringLiteral("7")));
        Peers.AppServer.Db().Exec(QStringLiteral("INSERT OR REPLACE INTO settings(name, value) VALUES "
                                                 "('eval_survey_password', '%1')")
                                      .arg(QLatin1String(r.SurveyPassword)));
        // A password about to expire is asked about at log-in: not now.
        Boxes.DefaultAnswer = false;
        Start();
        EXPECT_EQ(Frm->Action(QStringLiteral("actChangePassword"))->isEnabled(), r.Password);
        EXPECT_EQ(Frm->Action(QStringLiteral("actAnswerPortal"))->isEnabled(), r.Portals);
        EXPECT_EQ(Frm->Action(QStringLiteral("actAgentEvalSurvey"))->isEnabled(), r.Survey);
        Close();
    }
}

// The window's start loads the agent mappings of the user's area and publishes them, with a copy
// of the user's presence types (the "cmg" persons' presence names come from it), in the user view
// the message readers use.
TEST_F(VazadMainWindow, StartPublishesTheMappingsAndACopyOfThePresenceTypes)
{
    Start();
    const TAgentUserViewPtr view = CurrentAgentUserView();
    ASSERT_TRUE(view);
    EXPECT_EQ(view->UserName, QStringLiteral("agent1"));
    QStringList mapped;
    for (const auto& [agent, ids] : view->AgentMappings) {
        QStringList pairs;
        for (auto it = ids.cbegin(); it != ids.cend(); ++it)
            pairs << it.key() + QLatin1Char('=') + it.value();
        pairs.sort();
        mapped << agent + QLatin1Char(':') + pairs.join(QLatin1Char(','));
    }
    mapped.sort();
    // The user's area only (not agent9 of "Sales"); agent2's later empty "marvin" id removed its entry.
    EXPECT_EQ(mapped, (QStringList{QStringLiteral("agent1:cmg=c1001,marvin=m1001"), QStringLiteral("agent2:")}));
    EXPECT_EQ(Frm->GetAgentMapping(QStringLiteral("agent1")),
              std::optional(QStringList{QStringLiteral("marvin=m1001"), QStringLiteral("cmg=c1001")}));
    EXPECT_EQ(Frm->GetAgentMapping(QStringLiteral("agent9")), std::nullopt);
    TAgentUser* u = dynamic_cast<TAgentUser*>(Frm->Agent()->AgentUser());
    ASSERT_TRUE(u && u->FAvailableAttendantMessages);
    ASSERT_TRUE(view->AttendantMessages);
    EXPECT_NE(view->AttendantMessages.get(), u->FAvailableAttendantMessages.get()) << "a copy, not the user's own";
    ASSERT_EQ(view->AttendantMessages->Count(), u->FAvailableAttendantMessages->Count());
    ASSERT_GT(view->AttendantMessages->Count(), 0);
    for (int i = 0; i < view->AttendantMessages->Count(); ++i)
        EXPECT_EQ(view->AttendantMessages->Message(i)->GuiName(), u->FAvailableAttendantMessages->Message(i)->GuiName());
    Close();
}

// Counts the window's close events: those during its creation and those after.
struct TCloseWatch : QObject {
    bool eventFilter(QObject*, QEvent* E) override
    {
        if (E->type() == QEvent::Close)
            ++(Creating ? InCreate : Later);
        return false;
    }
    bool Creating = true;
    int InCreate = 0;
    int Later = 0;
};

// The window's creation with a box of the start open: the loop runs while it is (as a modal box's
// does), and the application-server ping, when it runs, is ticked through the window's handler at
// that moment (the tests decide when it comes due). Deepest counts boxes open inside boxes.
class VazadMainWindowStartBoxes : public VazadMainWindow {
protected:
    void CreateWithBoxes(const std::function<bool(const QString& Text)>& PingAt)
    {
        Window = std::make_unique<TVazadWindow>();
        SetQxDialogs(&Boxes);
        Boxes.OnShow = [this, PingAt](TQxScriptedDialogs::TKind, const QString& Text) {
            TMainFrm* frm = Window->Window();
            frm->installEventFilter(&Watch);
            Deepest = std::max(Deepest, ++Open);
            if (PingAt(Text) && frm->Timer(QStringLiteral("PingTimer"))->isActive())
                frm->RunTimer(QStringLiteral("PingTimer"));
            QCoreApplication::processEvents();
            --Open;
        };
        Window->Create();
        Watch.Creating = false;
        Frm = Window->Window();
    }
    void TearDown() override
    {
        if (Window && Window->Window())
            Window->Window()->removeEventFilter(&Watch);
        VazadMainWindow::TearDown();
    }
    // The ping runs hourly unless ticked.
    void SetUp() override
    {
        VazadMainWindow::SetUp();
        Cc([](ccsim::TCcSettings& S) { S.AppSrvPingTime = 3600; });
    }

    TCloseWatch Watch;
    int Open = 0;
    int Deepest = 0;
};

// The application server answers the registration only after the reply time-out (shortened here
// through the link's setting; the program waits 60 s): the start ends with one box, naming the
// application server. While that box is open the ping, overdue after the long wait, finds the link
// gone: that is no second box, and the window's close does not run inside its creation.
TEST_F(VazadMainWindowStartBoxes, ARegistrationAnsweredTooLateEndsTheStartWithOneBox)
{
    TRegistry settings;
    ASSERT_TRUE(settings.OpenKey(QStringLiteral("\\Software\\Ixo\\AppServer"), true));
    settings.WriteInteger(QStringLiteral("ReplyTimeout"), 300);
    settings.CloseKey();
    simappserver::TSimFault late;
    late.Target = QStringLiteral("Register4");
    late.DelayMs = 600000;
    Peers.AppServer.AddFault(late);

    CreateWithBoxes([](const QString&) { return true; });
    EXPECT_TRUE(Window->Terminated());
    EXPECT_EQ(Boxes.Texts(), QStringList{QStringLiteral("Could not connect to Application Server \"127.0.0.1\" at port "
                                                        "\"%1\". Ixo Vazad is terminated. [14017]")
                                             .arg(Peers.AppServer.Port())});
    EXPECT_EQ(Deepest, 1);
    EXPECT_EQ(Watch.InCreate, 0);
    // What the creation left to the loop shows nothing more either.
    QCoreApplication::processEvents();
    EXPECT_EQ(Boxes.Texts().size(), 1) << Boxes.Texts().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(Watch.Later, 0);
    EXPECT_EQ(Peers.AppServer.Received().filter(QStringLiteral("call Register4")).size(), 1);
}

// A start that gets through after its ping failed during a box of the start (the password's
// expiry question): the lost link is told, and the window closed, once the creation has ended.
TEST_F(VazadMainWindowStartBoxes, ALinkLostDuringAStartThatGetsThroughIsToldAfterTheCreation)
{
    Cc([](ccsim::TCcSettings& S) {
        S.PasswordEnabled = true;
        S.PwdValidDays = 5;
    });
    simappserver::TSimFault ping;
    ping.Target = QStringLiteral("Ping");
    ping.Kind = QStringLiteral("other");
    Peers.AppServer.AddFault(ping);
    Boxes.DefaultAnswer = false;

    CreateWithBoxes([](const QString& Text) { return Text.startsWith(QLatin1String("Your password expires")); });
    ASSERT_FALSE(Window->Terminated()) << Boxes.Texts().join(QLatin1Char('\n')).toStdString();
    ASSERT_TRUE(Frm->Initialized());
    EXPECT_EQ(Watch.InCreate, 0);
    EXPECT_EQ(Boxes.Texts().size(), 1) << Boxes.Texts().join(QLatin1Char('\n')).toStdString();
    ASSERT_TRUE(waitFor([this] { return Window->Terminated(); }));
    EXPECT_EQ(Boxes.Texts().mid(1), QStringList{QStringLiteral("Connection to Ixo Server has been lost. Ixo Vazad is terminated.")});
    EXPECT_EQ(Watch.Later, 1);
}

// Ctrl+T opens the address-book window for the logged-in agent: one window, brought back by the
// next Ctrl+T after it was hidden, and gone with the main window.
TEST_F(VazadMainWindow, CtrlTOpensTheAddressBooks)
{
    Start();
    Frm->show();
    QApplication::setActiveWindow(Frm);
    QTest::keyClick(Frm, Qt::Key_T, Qt::ControlModifier);
    ASSERT_TRUE(waitFor([] { return PhonebookAdminWindow() && PhonebookAdminWindow()->isVisible(); }));
    TPhonebookAdminFrm* books = PhonebookAdminWindow();
    ASSERT_EQ(books->tvBooks->topLevelItemCount(), 1);
    EXPECT_EQ(books->tvBooks->topLevelItem(0)->text(0), QStringLiteral("My contacts"));
    books->btnClose->click();
    EXPECT_FALSE(books->isVisible());
    QApplication::setActiveWindow(Frm);
    QTest::keyClick(Frm, Qt::Key_T, Qt::ControlModifier);
    EXPECT_EQ(PhonebookAdminWindow(), books);
    EXPECT_TRUE(books->isVisible());
    Close();
    EXPECT_EQ(PhonebookAdminWindow(), nullptr);
}

// The settings command opens the settings panel in the function area; a setting changed there and
// confirmed reaches the application server, and the panel closes while the window stays.
TEST_F(VazadMainWindow, ShiftCtrlOOpensTheSettingsAndOkWritesThem)
{
    Right(QStringLiteral("clientSetOwn"), QStringLiteral("modify"));
    Start();
    Frm->show();
    QApplication::setActiveWindow(Frm);
    QTest::keyClick(Frm, Qt::Key_O, Qt::ShiftModifier | Qt::ControlModifier);
    TPanelManager* area = Frm->PanelManager();
    ASSERT_TRUE(waitFor([area] { return area->GetPanel(QStringLiteral("Settings"), false) != nullptr; }));
    auto* panel = qobject_cast<TClientSettingsFrm*>(area->GetPanel(QStringLiteral("Settings"), false));
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->Caption(), QStringLiteral("Settings"));
    const bool flash = panel->cbFlash->isChecked();
    QTest::mouseClick(panel->cbFlash, Qt::LeftButton, {}, QPoint(6, panel->cbFlash->height() / 2));
    QTest::mouseClick(panel->btnClose, Qt::LeftButton);
    const QString written = QStringLiteral("setting flash_tl = %1").arg(flash ? "off" : "on");
    EXPECT_TRUE(waitFor([&] { return Peers.AppServer.Received().contains(written); }));
    EXPECT_TRUE(waitFor([area] { return !area->GetPanel(QStringLiteral("Settings"), false); }));
    EXPECT_TRUE(Frm->isVisible());
    Close();
}

// ---- the feedback menu -----------------------------------------------------------------------------

ccsim::TCcContact FeedbackContact(int Id, const char* Source)
{
    ccsim::TCcContact c;
    c.ContactId = Id;
    c.Status = QStringLiteral("active");
    c.Type = QLatin1String(Source);
    c.Data = {{QStringLiteral("contactSourceType"), QLatin1String(Source)}, {QStringLiteral("campaignName"), QStringLiteral("Spring")}};
    return c;
}

TFeedbackFrm* FeedbackPanel(TMainFrm* Frm, int Id)
{
    return dynamic_cast<TFeedbackFrm*>(
        Frm->PanelManager()->GetPanel(QStringLiteral("Feedback%1").arg(Id), false));
}

// The menu lists the campaign's own outcomes from the application server; busy goes to the server
// at once, re-establish later opens the contact's panel; a call-back's outcomes open its panel.
TEST_F(VazadMainWindow, FeedbackMenuSendsACampaignOutcomeAtOnceAndOpensTheCallBacksPanel)
{
    Peers.AppServer.Db().Exec(QStringLiteral(
        "INSERT INTO campaign_feedback_reasons(campaign_name, feedback, reason, gui_description) VALUES "
        "('Spring', 'declined', 'dear', 'Too dear'), ('Spring', 'close', 'sold', 'Sold')"));
    Start();
    Model.SetFeedbackTypes(QStringList{"reestablishLater", "busy", "close", "noAnswer"}, 30);
    Model.SetExtraFunctions({QStringLiteral("feedback")});
    Model.SetContacts({FeedbackContact(12, "campaign")});
    Model.SendState();
    QMenu* menu = Frm->FeedbackMenu();
    ASSERT_TRUE(waitFor([menu] { return menu->actions().size() == 10; }));
    QStringList items;
    for (QAction* a : menu->actions())
        items << a->text() + (a->isEnabled() ? "" : " (off)");
    EXPECT_EQ(items, (QStringList{"No answer", "Answering machine (off)", "Busy", "Fax or modem tone... (off)",
                                  "Number changed... (off)", "Reestablish later...", "Call refusal... (off)",
                                  "Telephony error (off)", "Close - Sold", "Declined - Too dear (off)"}));
    ASSERT_TRUE(Frm->FeedbackCache().HasCacheData(12));
    EXPECT_EQ(*Frm->FeedbackCache().CacheData(12).FeedbackTypes(),
              (QStringList{"busy", "close", "noAnswer", "reestablishLater"}));
    EXPECT_EQ(Frm->FeedbackCache().CacheData(12).ReestablishLaterMinutes(), 30);

    // F11 pops the menu up under the feedback button.
    QTest::keyClick(Frm->MainButton(3), Qt::Key_F11);
    EXPECT_TRUE(menu->isVisible());
    menu->hide();

    // "Reestablish later..." asks for more: the contact's panel in campaign mode, only the new
    // number, "personally" and the start time; OK waits for a number, and the field keeps digits.
    menu->actions().at(5)->trigger();
    TFeedbackFrm* panel = FeedbackPanel(Frm, 12);
    ASSERT_TRUE(panel);
    EXPECT_EQ(panel->Caption(), "Feedback - Reestablish later");
    EXPECT_EQ(panel->Mode(), ctCampaign);
    EXPECT_FALSE(panel->pnlStatus->isVisibleTo(panel));
    EXPECT_TRUE(panel->edtOutgoingAddress->isEnabled());
    EXPECT_TRUE(panel->chReestablishPersonally->isEnabled());
    EXPECT_FALSE(panel->dtpStopDate->isVisibleTo(panel));
    EXPECT_FALSE(panel->btnOk->isEnabled());
    QTest::keyClicks(panel->edtOutgoingAddress, QStringLiteral("12a3"));
    EXPECT_EQ(panel->edtOutgoingAddress->text(), "123");
    EXPECT_TRUE(panel->btnOk->isEnabled());
    EXPECT_TRUE(Frm->FeedbackCache().CacheData(12).WindowOpened());

    // Shift+Ctrl+B: busy goes to the server at once; the panel and the cache entry go.
    QTest::keyClick(Frm->MainButton(3), Qt::Key_B, Qt::ShiftModifier | Qt::ControlModifier);
    ASSERT_EQ(Requests(QStringLiteral("feedback")), 1);
    EXPECT_EQ(Model.Received().back().Fields,
              (std::map<QString, QString>{{"status", "busy"}, {"contactId", "12"}, {"reason", ""}}));
    EXPECT_FALSE(Frm->FeedbackCache().HasCacheData(12));
    EXPECT_TRUE(waitFor([this] { return !FeedbackPanel(Frm, 12); }));

    // A call-back's feedback types open its panel with them; its busy opens that panel again and
    // sends nothing.
    Model.SetFeedbackTypes(QStringList{"busy", "wrongNumber"});
    Model.SetContacts({FeedbackContact(13, "callback")});
    Model.SendState();
    ASSERT_TRUE(waitFor([this] { return FeedbackPanel(Frm, 13) != nullptr; }));
    TFeedbackFrm* callBack = FeedbackPanel(Frm, 13);
    EXPECT_EQ(callBack->Mode(), ctCallback);
    QStringList statuses;
    for (int i = 0; i < callBack->cbStatus->count(); ++i)
        statuses << callBack->cbStatus->itemText(i);
    EXPECT_EQ(statuses, (QStringList{"Busy", "End contact - Wrong number"}));
    EXPECT_FALSE(callBack->btnOk->isEnabled());
    ASSERT_EQ(menu->actions().size(), 11);
    EXPECT_EQ(menu->actions().at(6)->text(), "End contact - Wrong number...");
    QTest::keyClick(Frm->MainButton(3), Qt::Key_B, Qt::ShiftModifier | Qt::ControlModifier);
    EXPECT_EQ(callBack->cbStatus->currentText(), "Busy");
    EXPECT_EQ(callBack->FeedbackStatus(), fsBusy);
    EXPECT_TRUE(callBack->btnOk->isEnabled());
    EXPECT_EQ(Requests(QStringLiteral("feedback")), 1);

    // OK sends the outcome item by item; the cache record goes.
    QTest::mouseClick(callBack->btnOk, Qt::LeftButton);
    ASSERT_TRUE(waitFor([this] { return Requests(QStringLiteral("feedback")) == 2; }));
    EXPECT_EQ(Model.Received().back().Fields,
              (std::map<QString, QString>{{"status", "busy"}, {"contactId", "13"}, {"Cid", ""}, {"taskNumber", ""},
                                          {"outcome", ""}, {"comment", ""}}));
    EXPECT_FALSE(Frm->FeedbackCache().HasCacheData(13));
}

// A call-back re-established later: a time window that ends where it starts is refused and nothing
// goes out; one minute later all nine items go, the personal route as the agent's user name.
TEST_F(VazadMainWindow, CallBackReestablishLaterSendsTheTimeWindowAndThePersonalRoute)
{
    Start();
    Model.SetFeedbackTypes(QStringList{"reestablishLater"});
    Model.SetExtraFunctions({QStringLiteral("feedback")});
    Model.SetContacts({FeedbackContact(15, "callback")});
    Model.SendState();
    ASSERT_TRUE(waitFor([this] { return FeedbackPanel(Frm, 15) != nullptr; }));
    TFeedbackFrm* panel = FeedbackPanel(Frm, 15);
    panel->cbStatus->setCurrentIndex(panel->cbStatus->findText(QStringLiteral("Reestablish later")));
    ASSERT_EQ(panel->FeedbackStatus(), fsReestablishLater);
    EXPECT_TRUE(panel->cbDomain->isEnabled());
    EXPECT_TRUE(panel->dtpStopDate->isVisibleTo(panel));
    QTest::keyClicks(panel->edtOutgoingAddress, QStringLiteral("555"));
    EXPECT_FALSE(panel->btnOk->isEnabled()); // no route yet
    panel->cbDomain->setCurrentIndex(panel->cbDomain->findText(TFeedbackFrm::PersonalQueueText()));
    EXPECT_TRUE(panel->btnOk->isEnabled());
    const QDate day = panel->dtpStartDate->date();
    panel->dtpStopDate->setDate(day);
    panel->dtpStartTime->setTime(QTime(10, 0));
    panel->dtpStopTime->setTime(QTime(10, 0));
    panel->btnOkClick();
    EXPECT_EQ(Requests(QStringLiteral("feedback")), 0);
    EXPECT_TRUE(Frm->FeedbackCache().HasCacheData(15));

    // Return with the focus inside the panel is OK, its default.
    panel->dtpStopTime->setTime(QTime(10, 1));
    Frm->show();
    Frm->activateWindow();
    ASSERT_TRUE(waitFor([this] { return Frm->isActiveWindow(); }));
    panel->edtOutgoingAddress->setFocus();
    ASSERT_TRUE(waitFor([&] { return panel->edtOutgoingAddress->hasFocus(); }));
    QTest::keyClick(panel->edtOutgoingAddress, Qt::Key_Return);
    ASSERT_TRUE(waitFor([this] { return Requests(QStringLiteral("feedback")) == 1; }));
    const QString date = day.toString(QStringLiteral("yyyy-MM-dd"));
    // The empty "predefTargetDomain" identifier is not among the fields the simulator records.
    EXPECT_EQ(Model.Received().back().Fields,
              (std::map<QString, QString>{{"status", "reestablishLater"}, {"contactId", "15"}, {"Cid", ""},
                                          {"taskNumber", ""}, {"outcome", ""}, {"comment", ""},
                                          {"outgoingAddress", "555"},
                                          {"predefTargetAgentName", "agent1"},
                                          {"dateTimeStart", date + " 10:00:00"}, {"dateTimeStop", date + " 10:01:00"}}));
    EXPECT_FALSE(Frm->FeedbackCache().HasCacheData(15));
}

// What the agent set in a call-back's panel survives a state that withdraws the feedback function:
// the window saves the panel to its cache and closes it, and rebuilds it as it was when the
// function comes back.
TEST_F(VazadMainWindow, FeedbackPanelIsRebuiltAsTheAgentLeftIt)
{
    Start();
    Model.SetFeedbackTypes(QStringList{"numberChanged", "busy"});
    Model.SetExtraFunctions({QStringLiteral("feedback")});
    Model.SetContacts({FeedbackContact(14, "callback")});
    Model.SendState();
    ASSERT_TRUE(waitFor([this] { return FeedbackPanel(Frm, 14) != nullptr; }));
    TFeedbackFrm* panel = FeedbackPanel(Frm, 14);
    panel->cbStatus->setCurrentIndex(panel->cbStatus->findText(QStringLiteral("Number changed")));
    EXPECT_EQ(panel->FeedbackStatus(), fsNumberChanged);
    EXPECT_FALSE(panel->btnOk->isEnabled());
    QTest::keyClicks(panel->edtOutgoingAddress, QStringLiteral("0301 77"));
    EXPECT_TRUE(panel->btnOk->isEnabled());

    Model.SetExtraFunctions({});
    Model.SendState();
    ASSERT_TRUE(waitFor([this] { return FeedbackPanel(Frm, 14) == nullptr; }));
    ASSERT_TRUE(Frm->FeedbackCache().HasCacheData(14));
    EXPECT_EQ(Frm->FeedbackCache().CacheData(14).OutgoingAddress(), "0301 77");

    Model.SetExtraFunctions({QStringLiteral("feedback")});
    Model.SendState();
    ASSERT_TRUE(waitFor([this] { return FeedbackPanel(Frm, 14) != nullptr; }));
    panel = FeedbackPanel(Frm, 14);
    EXPECT_EQ(panel->Mode(), ctCallback);
    EXPECT_EQ(panel->cbStatus->currentText(), "Number changed");
    EXPECT_EQ(panel->edtOutgoingAddress->text(), "0301 77");
    EXPECT_TRUE(panel->btnOk->isEnabled());
    // Call-back mode refuses a changed number without one, and sends nothing.
    panel->edtOutgoingAddress->clear();
    EXPECT_FALSE(panel->btnOk->isEnabled());
    panel->btnOkClick();
    EXPECT_EQ(Requests(QStringLiteral("feedback")), 0);
    EXPECT_TRUE(Frm->FeedbackCache().HasCacheData(14));
}

} // namespace

} // namespace VazadMainWindowTestFile
