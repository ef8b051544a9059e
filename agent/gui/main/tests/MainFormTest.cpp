// The main window on the real agent object against the simulated contact-centre server over a
// real socket (the simulator on its own thread, this thread the GUI thread, offscreen): start-up,
// status and pause by key, the close request with the server's log-out status, the lost link, a
// failed start; and the start-up's pure rules (caption, columns, masked command line, warnings).
#include "agent/gui/main/tests/MainFormHarness.h"

#include "sim/ccserver/CcMessages.h"

#include "agent/model/ContactU.h"
#include "agent/link/GuiPortU.h"
#include "agent/link/PortU.h"
#include "agent/core/QxAgentU.h"
#include "agent/model/WorkLevelU.h"
#include "agent/core/testsupport/FakeQxAgent.h"

#include "sim/ccserver/CcServer.h"

#include "platform/registry/tests/TempHives.h"

#include "testsupport/FakeClock.h"
#include "testsupport/TestSupport.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QComboBox>
#include <QApplication>
#include <QKeyEvent>
#include <QFrame>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QToolButton>
#include <QHelpEvent>
#include <QTimer>
#include <QToolTip>
#include <QWindow>

#include <gtest/gtest.h>

#include <ostream>

// This file's own names, apart from those of the test files compiled with it.
namespace MainFormTestFile {

using namespace ixotest;
using namespace mainformtest;

namespace {

// Covers a whole start: the settings given beforehand decide the caption and the actions, and only
// the server's first state brings the buttons and the status clock to life.
TEST_F(MainFormHarness, StartsInitialisedWithTheRightsAndTheStateThatCameFirst)
{
    // Set before Start(), as the caption is built and the actions are switched during it. Company
    // and e-mail both appear in the caption checked below.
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
    // Nothing is timed yet: the status clock starts with the first state from the server.
    EXPECT_FALSE(Frm->Timer("AgentStatusTimer")->isActive());
    // The state from the server reaches the buttons and the status field.
    Server.Send(State("ready", "pauseAgent~createCall", "ready", false));
    // The prefix leaves the last digit of the seconds open, so the wait does not depend on the
    // exact count shown.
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
    // The test's clock went forward by 1000 ms and one tick redrew the field, so it shows one
    // second.
    EXPECT_TRUE(Frm->StatusText().endsWith("00:01")) << Frm->StatusText().toStdString();
}

TEST_F(MainFormHarness, F6PausesAtTheServerAndTheFieldTurnsYellow)
{
    // The simulated server answers a pause request only through this handler. It is registered
    // before the start, so the answer is ready when the key is pressed.
    Server.On(QStringLiteral("pauseAgent"), [](ccsim::TCcSession& S) {
        S.Send(State("paused", "activateAgent~createCall", "paused", true));
    });
    Start();
    Server.Send(State("ready", "pauseAgent~createCall", "ready", false));
    // F6 runs the pause action, which does nothing while disabled, so the state that enables it
    // has to arrive before the key is pressed.
    ASSERT_TRUE(waitFor([this] { return Frm->Action("actPause")->isEnabled(); }));
    Press(Qt::Key_F6);
    // There is no wait after the key: the request, the server's answer and the new display are all
    // expected by the time Press() returns.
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

// Button 3 serves two actions in turn. When it moves from one to the other, the links to the
// earlier one must be cut, or that action's later changes would show on the button and a click
// would run both.
TEST_F(MainFormHarness, AButtonMovedBackToAnActionShowsAndRunsOnlyThatOne)
{
    Start();
    TFrmAction* makeCall = Frm->Action("actMakeCall");
    TFrmAction* retrieve = Frm->Action("actRetrieveContact");
    Server.Send(State("ready", "createCall", "ready", false));
    ASSERT_TRUE(waitFor([&] { return makeCall->isEnabled(); }));
    // With both functions offered, the button goes to retrieving the contact; with createCall
    // alone it goes back to making a call.
    Server.Send(State("ready", "createCall~retrieveContact", "ready", false));
    ASSERT_TRUE(waitFor([&] { return retrieve->isEnabled(); }));
    EXPECT_EQ(Frm->MainButton(3)->text(), retrieve->text());
    Server.Send(State("ready", "createCall", "ready", false));
    ASSERT_TRUE(waitFor([&] { return !retrieve->isEnabled(); }));
    QAbstractButton* three = Frm->MainButton(3);
    EXPECT_EQ(three->text(), makeCall->text());
    EXPECT_TRUE(three->isEnabled());
    // The action it showed before changes: the button keeps its own.
    retrieve->setText(QStringLiteral("Retrieve now"));
    // The retrieve action is changed by hand while the button belongs to the call action. A link
    // left over from before would carry the new text or state to the button.
    retrieve->setEnabled(true);
    EXPECT_EQ(three->text(), makeCall->text());
    makeCall->setEnabled(false);
    EXPECT_FALSE(three->isEnabled());
    // Enabled again because click() does nothing on a disabled button.
    makeCall->setEnabled(true);
    QStringList ran;
    // The actions' own work is replaced by a note in the list, so the clicks show which action ran
    // without a request to the server.
    makeCall->OnExecute = [&ran] { ran << "makeCall"; };
    retrieve->OnExecute = [&ran] { ran << "retrieve"; };
    three->click();
    EXPECT_EQ(ran, QStringList{"makeCall"});
    // Back on the other action it shows that one as it is now, and runs only it.
    Server.Send(State("ready", "createCall~retrieveContact", "ready", false));
    // Waits for the text and not for the action's enabled state: the action was already enabled by
    // hand above, so that wait would end before the state arrived.
    ASSERT_TRUE(waitFor([&] { return three->text() == QStringLiteral("Retrieve now"); }));
    three->click();
    EXPECT_EQ(ran, (QStringList{"makeCall", "retrieve"}));
}

// A pause that the server sets for an unanswered contact runs down by itself. The configured 2
// shows as 00:02, the first tick brings it to 00:01 without a request, and the second reaches the
// end and sends activateAgent once.
TEST_F(MainFormHarness, AutomaticPauseCountsDownThenActivates)
{
    Frm->ClientConfigs = {{"paus_time_noansw", "2"}};
    Start();
    Server.On(QStringLiteral("activateAgent"),
              [](ccsim::TCcSession& S) { S.Send(State("ready", "pauseAgent", "ready", true)); });
    Server.Send(State("paused", "activateAgent", "paused", false, "noAnswer"));
    ASSERT_TRUE(waitFor([this] { return Frm->Timer("PauseTimer")->isActive(); }));
    // One clock at a time: during the countdown the timer that counts upwards stands still.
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
    // Whether the program ends. In the refusing row it must still be running after the question.
    bool Closes;
};
void PrintTo(const CloseRow& R, std::ostream* Os) { *Os << R.Name; }

class MainFormClose : public MainFormHarness, public ::testing::WithParamInterface<CloseRow> {};

// Follows a close from the pause through the server's answer to the question. The window asks the
// server only once, although the confirmed close passes through the window again.
TEST_P(MainFormClose, AsksTheServerThenConfirms)
{
    const CloseRow& r = GetParam();
    Server.On(QStringLiteral("pauseAgent"), [](ccsim::TCcSession& S) {
        S.Send(State("paused", "activateAgent", "paused", true));
    });
    // The handler keeps its own copy of the word, as it runs on the simulator's thread and not
    // inside this function.
    const QString answer = r.Answer;
    Server.On(QStringLiteral("logoutStatusRequest"), [answer](ccsim::TCcSession& S) {
        S.Send(H + QStringLiteral(R"(logoutStatus=[(unLock=true~result=%1)]})").arg(answer));
    });
    Start();
    Frm->DialogAnswer = r.Ok;
    Frm->close();
    // The question comes only after the pause and the server's answer, through the event loop, so
    // close() returns before there is a dialog to check.
    ASSERT_TRUE(waitFor([this] { return !Frm->Dialogs.isEmpty(); }, std::chrono::milliseconds(15000)))
        << W.J.Lines().join("\n").toStdString();
    // Let the posted second close run to its end.
    waitFor([this] { return W.App.Terminated(); }, std::chrono::milliseconds(300));
    // The wait above is not asserted, because in the refusing row the program never ends and the
    // wait simply runs out. The whole list is compared, so a second dialog would fail too.
    EXPECT_EQ(Frm->Dialogs, QStringList{r.Dialog});
    EXPECT_EQ(Server.Count(QStringLiteral("logoutStatusRequest")), 1);
    // Whatever word the server gave, the stored status is back at "none" afterwards, so an old
    // answer cannot reach the next close.
    EXPECT_EQ(Frm->LogoutStatus(), "none");
    EXPECT_EQ(W.App.Terminated(), r.Closes);
    if (r.Closes) {
        EXPECT_EQ(W.J.With("automation: Unregister"), QStringList{"automation: Unregister normal"});
        // The small buttons' functions are stored on close only.
        EXPECT_EQ(Frm->Cache("mainButtons", "btn1Small"), "6");
        EXPECT_EQ(Frm->Cache("mainButtons", "btn6Small"), "7");
        ASSERT_TRUE(Server.WaitForCount(QStringLiteral("unregister"), 1));
        EXPECT_EQ(Server.Count(QStringLiteral("unregister")), 1);
    } else {
        // Refused: the agent stays paused and the next close asks the server again.
        EXPECT_FALSE(Frm->LostConnectionIndication());
        EXPECT_TRUE(Frm->StatusText().startsWith("Paused"));
    }
}

// Each dialog text is the warning for the server's word followed by the plain question.
// "somethingElse" and "none" have no warning, so the question stands alone.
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
// The row's name becomes part of the test's name. GoogleTest accepts only letters, digits and
// underscores there, and each name must be unique within the suite.
INSTANTIATE_TEST_SUITE_P(Rows, MainFormClose, ::testing::ValuesIn(CloseRows),
                         [](const ::testing::TestParamInfo<CloseRow>& I) { return std::string(I.param.Name); });

// The server falls silent on the log-out question: after the wait the plain question, asked once.
TEST_F(MainFormHarness, SilenceOnTheLogoutQuestionAsksPlainly)
{
    // Only the pause gets an answer. No handler is set for logoutStatusRequest, so the close has
    // to wait until the agent's time limit runs out.
    Server.On(QStringLiteral("pauseAgent"), [](ccsim::TCcSession& S) {
        S.Send(State("paused", "activateAgent", "paused", true));
    });
    Start();
    Server.Send(State("ready", "pauseAgent", "ready", false));
    ASSERT_TRUE(waitFor([this] { return Frm->Action("actPause")->isEnabled(); }));
    // Shortened only now, so that the start and the first state keep the agent's usual limit and
    // just the close runs into this one.
    Agent->SetTimeOut(300);
    Frm->close();
    ASSERT_TRUE(waitFor([this] { return !Frm->Dialogs.isEmpty(); }, std::chrono::milliseconds(15000)));
    waitFor([this] { return W.App.Terminated(); }, std::chrono::milliseconds(300));
    EXPECT_EQ(Frm->Dialogs, QStringList{"Exit Ixo Vazad?"});
    // The request went out once, and it is not repeated after the wait ran out.
    EXPECT_EQ(Server.Count(QStringLiteral("logoutStatusRequest")), 1);
    EXPECT_TRUE(W.App.Terminated());
}

// The server is silent on Exit's pause: the window goes on while it waits and says so in its
// title; then the plain question at once, the server not asked again.
TEST_F(MainFormHarness, SilenceOnThePauseAsksPlainlyAtOnce)
{
    // No handler is set for pauseAgent here, so already the first step of the close gets no
    // answer.
    Start();
    Server.Send(State("ready", "pauseAgent", "ready", false));
    ASSERT_TRUE(waitFor([this] { return Frm->Action("actPause")->isEnabled(); }));
    Agent->SetTimeOut(300);
    // Kept for the comparison below, as the close adds its note to the end of the title.
    const QString title = Frm->windowTitle();
    Frm->close();
    EXPECT_EQ(Frm->windowTitle(), title + " - Waiting for the server to pause the agent");
    // Checked straight after close(): the call has returned while the wait is still on, and the
    // question may not come before the wait ends.
    EXPECT_TRUE(Frm->Dialogs.isEmpty());
    ASSERT_TRUE(waitFor([this] { return !Frm->Dialogs.isEmpty(); }, std::chrono::milliseconds(15000)));
    waitFor([this] { return W.App.Terminated(); }, std::chrono::milliseconds(300));
    EXPECT_EQ(Frm->Dialogs, QStringList{"Exit Ixo Vazad?"});
    EXPECT_EQ(Server.Count(QStringLiteral("pauseAgent")), 1);
    // A server that did not answer the pause is not asked for the log-out status as well; that
    // would cost the user a second wait.
    EXPECT_EQ(Server.Count(QStringLiteral("logoutStatusRequest")), 0);
    EXPECT_TRUE(W.App.Terminated());
}

// An active contact is warned about without asking the server.
TEST_F(MainFormHarness, ActiveContactIsWarnedAboutWithoutARequest)
{
    Server.On(QStringLiteral("pauseAgent"), [](ccsim::TCcSession& S) {
        S.Send(State("paused", "activateAgent", "paused", true));
    });
    Start();
    // Written out by hand, as the contact's details matter: contactStatus=active makes it the
    // agent's active contact, which the wait below looks for.
    Server.Send(H + QStringLiteral(R"(agentGUIState=[(stateName="talk"~unLock=false)~funList=[<pauseAgent>]~)"
                                   R"(contactList=[[(contactId=5~udataChanged=true~contactStatus=active~)"
                                   R"(currentContactsType=ivr~assocType=main)~(media=call~direction=incoming)]]]})"));
    ASSERT_TRUE(waitFor([this] { return Agent->ActiveContact() != nullptr; }));
    // The user refuses, so the program must still be running at the end.
    Frm->DialogAnswer = false;
    Frm->close();
    ASSERT_TRUE(waitFor([this] { return !Frm->Dialogs.isEmpty(); }, std::chrono::milliseconds(15000)));
    EXPECT_EQ(Frm->Dialogs,
              QStringList{"You have an active contact that will be terminated if you log out.\r\n\r\nExit Ixo Vazad?"});
    // The warning comes from what the agent object already knows, so no question goes to the
    // server although it would be reachable.
    EXPECT_EQ(Server.Count(QStringLiteral("logoutStatusRequest")), 0);
    EXPECT_FALSE(W.App.Terminated());
}

// ---- the configurable small buttons ---------------------------------------------------------------

struct StoredButtonsRow {
    const char* Name;
    QMap<QString, QString> Cache; // "mainButtons" entries before the start
    // The expected functions in the order of the buttons: the entry at index 0 belongs to button
    // 1.
    TButtonNumbers Numbers;
};
void PrintTo(const StoredButtonsRow& R, std::ostream* Os) { *Os << R.Name; }
class MainFormStoredButtons : public MainFormHarness, public ::testing::WithParamInterface<StoredButtonsRow> {};

// The entries are put into the cache before Start(), because the start is what reads them.
TEST_P(MainFormStoredButtons, LoadedAtStart)
{
    for (auto it = GetParam().Cache.begin(); it != GetParam().Cache.end(); ++it)
        Frm->Store("mainButtons", it.key(), it.value());
    Start();
    // Buttons count from 1 and the array from 0, so a stored btn2Small is compared with
    // Numbers[1].
    for (int p = 1; p <= SmallButtonCount; ++p)
        EXPECT_EQ(Frm->ButtonFunction(p), GetParam().Numbers[size_t(p - 1)]) << "btn" << p << "Small";
}

// A single entry replaces only its own button: "9" for button 2 turns 6, 2, 1 into 6, 9, 1. The
// same function on two buttons is kept. In the last row the valid 8 for button 1 is dropped
// together with the broken entry.
const StoredButtonsRow StoredButtonsRows[] = {
    {"NothingStored", {}, {6, 2, 1, 5, 3, 7}},
    {"OneStored", {{"btn2Small", "9"}}, {6, 9, 1, 5, 3, 7}},
    {"TwoAlike", {{"btn5Small", "6"}}, {6, 2, 1, 5, 6, 7}},
    // A broken entry after a good one: all six go back to the defaults.
    {"NotANumberRestoresAll", {{"btn1Small", "8"}, {"btn3Small", "x"}}, {6, 2, 1, 5, 3, 7}},
};
INSTANTIATE_TEST_SUITE_P(Rows, MainFormStoredButtons, ::testing::ValuesIn(StoredButtonsRows),
                         [](const ::testing::TestParamInfo<StoredButtonsRow>& I) { return std::string(I.param.Name); });

// Goes through a call's states on small button 4, which has the mute function by default. The
// functions the server offers decide the hint, the pressed look and whether the button can be
// used.
TEST_F(MainFormHarness, MuteButtonFollowsTheCallThroughTheStates)
{
    Start();
    QAbstractButton* mute = Frm->SmallButton(4);
    struct Step {
        // The function the server offers in this state. Offering unmuteCall means the call is
        // muted now, so the button is down and its hint names the way back.
        const char* Functions;
        QString Tip;
        bool Down, Enabled;
    };
    const Step steps[] = {
        {"muteCall", "Mute on", false, true},
        {"unmuteCall", "Mute off", true, true},
        {"pauseAgent", "Mute on", false, false}, // the call ended
    };
    for (const Step& s : steps) {
        Server.Send(State("onCall", QLatin1String(s.Functions), QString(), false));
        // Both conditions are needed: "Mute on" is the hint of the first and of the last step, and
        // only the enabled state tells them apart.
        ASSERT_TRUE(waitFor([&] { return mute->toolTip() == s.Tip && mute->isEnabled() == s.Enabled; }))
            << s.Functions << ": " << mute->toolTip().toStdString();
        EXPECT_TRUE(mute->isCheckable());
        EXPECT_EQ(mute->isChecked(), s.Down) << s.Functions;
        // The panel behind the button carries the same hint, so that it can also be read while the
        // button is disabled.
        EXPECT_EQ(Frm->SmallButtonPanel(4)->toolTip(), s.Tip);
    }
}

// A state that changes nothing for a button still puts back what the agent changed on it: a click
// toggles a checkable button before its action runs.
TEST_F(MainFormHarness, AnUnchangedStateStillSetsTheSmallButtonRight)
{
    Start();
    QAbstractButton* mute = Frm->SmallButton(4);
    int states = 0;
    auto sendMuteState = [&] {
        // Pausing comes and goes so every state is seen to arrive.
        const bool odd = ++states % 2 != 0;
        // The mute function is the same in every state; only pauseAgent alternates. The first call
        // sends it and the second does not, so each state makes a visible change on actPause to
        // wait for.
        Server.Send(State("onCall", odd ? QStringLiteral("muteCall~pauseAgent") : QStringLiteral("muteCall"), QString(),
                          false));
        return waitFor([&] { return Frm->Action("actPause")->isEnabled() == odd; });
    };
    ASSERT_TRUE(sendMuteState());
    ASSERT_TRUE(mute->isEnabled());
    ASSERT_FALSE(mute->isChecked());
    // Stands for the toggle that a click makes, without running the action. The button now
    // disagrees with the unmuted call.
    mute->setChecked(true);
    ASSERT_TRUE(sendMuteState());
    // The second state is the same as the first for this button, yet it must set the check mark
    // again instead of skipping the button as unchanged.
    EXPECT_FALSE(mute->isChecked());
    EXPECT_EQ(mute->toolTip(), "Mute on");
}

// The function menu has to open on a disabled button too, since a button without a usable function
// is the one a user is likely to reassign. The test then assigns a function, checks what follows
// it and restores the defaults.
TEST_F(MainFormHarness, RightClickOnADisabledButtonChoosesItsFunction)
{
    Start();
    QAbstractButton* b = Frm->SmallButton(4);
    ASSERT_FALSE(b->isEnabled());
    const QPoint at(5, 5);
    // The event is built and sent directly to the button, so the test does not depend on the
    // pointer's position or on the window being in front.
    QMouseEvent up(QEvent::MouseButtonRelease, at, b->mapToGlobal(at), Qt::RightButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(b, &up);
    ASSERT_TRUE(Frm->ButtonFunctionMenu()->isVisible());
    // The menu is shared by the small buttons, so it has to remember which one it was opened for;
    // the chosen function goes to that button.
    EXPECT_EQ(Frm->ButtonMenuTarget(), b);
    QStringList items;
    for (QAction* a : Frm->ButtonFunctionMenu()->actions())
        items << (a->isSeparator() ? QStringLiteral("-") : a->text());
    // The whole list is compared, so the order of the entries and the place of the separator count
    // as well.
    EXPECT_EQ(items, (QStringList{"Co-browsing", "Recording", "Voice mail", "Address book", "Mute call", "DTMF",
                                  "Send message", "Compose email", "New sms", "Unifinder", "Schedule new contact",
                                  "-", "Restore to default functions"}));
    Frm->ButtonFunctionMenu()->hide();
    // Finds an entry by its object name, which does not depend on the text shown in the menu.
    auto item = [this](const char* Name) {
        return Frm->ButtonFunctionMenu()->findChild<QAction*>(QLatin1String(Name));
    };
    // DTMF, as button 1 already has: two buttons alike.
    item("pmiDTMF")->trigger();
    // Function 6 is the DTMF one, which button 1 has by default. Button 4 had 5, the mute
    // function, and with it loses its name and its being checkable.
    EXPECT_EQ(Frm->ButtonFunction(4), 6);
    EXPECT_EQ(b->accessibleName(), "DTMF");
    EXPECT_FALSE(b->isCheckable());
    EXPECT_EQ(Frm->ButtonFunction(1), 6);
    // A disabled button shows its panel's hint.
    EXPECT_FALSE(b->isEnabled());
    EXPECT_EQ(b->toolTip(), Frm->SmallButtonPanel(4)->toolTip());
    // Nothing is stored before the window closes.
    EXPECT_TRUE(Frm->Cache("mainButtons", "btn4Small").isEmpty());
    // A left click on the panel opens nothing.
    Frm->ButtonFunctionMenu()->hide();
    QMouseEvent left(QEvent::MouseButtonRelease, at, b->mapToGlobal(at), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(b, &left);
    // The menu was hidden just before the left click, so a visible menu here could only have been
    // opened by that click.
    EXPECT_FALSE(Frm->ButtonFunctionMenu()->isVisible());
    item("pmiRestoreDefaults")->trigger();
    // Back from 6 to this button's default, 5, and with it comes the mute hint.
    EXPECT_EQ(Frm->ButtonFunction(4), 5);
    EXPECT_EQ(b->toolTip(), "Mute on");
}

// A reason that contains markup must be shown letter by letter. Qt displays a tool tip that looks
// like markup as rich text, so the text has to be escaped before it becomes the hint.
TEST_F(MainFormHarness, CoBrowseRefusalShowsAsTextOnThePanel)
{
    Start();
    Server.Send(State("ready", "pauseAgent", "ready", false));
    ASSERT_TRUE(waitFor([this] { return Frm->Action("actPause")->isEnabled(); }));
    // Button 3 has the co-browsing function by default. It must be disabled here, as the hint of
    // its panel is the one that matters then.
    ASSERT_FALSE(Frm->SmallButton(3)->isEnabled());
    // The server's refusal reason comes as the active contact's data.
    ccsim::TCcState s;
    s.StateName = QStringLiteral("talk");
    s.Functions = QStringList{QStringLiteral("pauseAgent")};
    s.WithContactList = true;
    ccsim::TCcContact c;
    c.ContactId = 7;
    c.Data << qMakePair(QStringLiteral("coopErrorReason"), QStringLiteral("<img src=http://x/y.png>"));
    s.Contacts = {c};
    Server.Send(s.Text());
    ASSERT_TRUE(waitFor([this] { return Agent->ActiveContact() != nullptr; }));
    // Called directly, so that the hints are worked out again from the contact's data now that the
    // contact is known to have arrived.
    Frm->RefreshButtons();
    const QString tip = Frm->SmallButtonPanel(3)->toolTip();
    // The escaped form must be there and the raw one must not; either check alone would let a text
    // pass that holds both.
    EXPECT_TRUE(tip.contains("&lt;img")) << tip.toStdString();
    EXPECT_FALSE(tip.contains("<img")) << tip.toStdString();
    // Disabled, the button shows the same.
    EXPECT_EQ(Frm->SmallButton(3)->toolTip(), tip);
    // The same state without its contact: once the active contact is gone, its reason must go from
    // the hint as well.
    s.Contacts.clear();
    Server.Send(s.Text());
    ASSERT_TRUE(waitFor([this] { return Agent->ActiveContact() == nullptr; }));
    Frm->RefreshButtons();
    EXPECT_EQ(Frm->SmallButtonPanel(3)->toolTip(), "Start co-browsing");
}

// ---- work level ------------------------------------------------------------------------------------

struct FillRow {
    const char* Name;
    QStringList Rights;
    // The texts expected in the box, in their order.
    QStringList Items;
};
void PrintTo(const FillRow& R, std::ostream* Os) { *Os << R.Name; }
class MainFormWorkLevelFill : public ::testing::TestWithParam<FillRow> {};

// Needs neither a server nor a start: the levels and rights are set on a window made directly, and
// the box is filled by hand.
TEST_P(MainFormWorkLevelFill, ListsWhatTheRightsAllow)
{
    FakeClock clock;
    TestMainFrm frm(clock);
    frm.Levels = DemoLevels();
    frm.Rights = GetParam().Rights;
    frm.FillWorkLevelCombo();
    EXPECT_EQ(BoxItems(frm.WorkLevelBox()), GetParam().Items);
    EXPECT_GE(frm.WorkLevelBox()->view()->minimumWidth(), 186);
}

// One "use:" right for a service of the level is enough to offer it: Queue appears with
// callIncPush, chatIncPull or callCampDialer alone. Inquiry needs callIncInquiry, while Private
// and Lunch are listed without any right.
const FillRow FillRows[] = {
    {"NoServiceRights", {}, {"Private", "Lunch"}},
    {"IncomingPush", {"use:callIncPush"}, {"Queue", "Private", "Lunch"}},
    {"ChatPullOnly", {"use:chatIncPull"}, {"Queue", "Private", "Lunch"}},
    {"InquiryOnly", {"use:callIncInquiry"}, {"Inquiry", "Private", "Lunch"}},
    {"ViewRightIsNotEnough", {"view:callIncPush", "view:callIncInquiry"}, {"Private", "Lunch"}},
    {"Both", {"use:callCampDialer", "use:callIncInquiry"}, {"Queue", "Inquiry", "Private", "Lunch"}},
};
INSTANTIATE_TEST_SUITE_P(Rows, MainFormWorkLevelFill, ::testing::ValuesIn(FillRows),
                         [](const ::testing::TestParamInfo<FillRow>& I) { return std::string(I.param.Name); });

// Separates the two ways a level changes. One that comes from the server is only displayed, while
// one chosen in the box is sent; mixing them up would send the server's own level back to it.
TEST_F(MainFormHarness, ChoosingAWorkLevelSendsItsServicesAndTheSameLevelNothing)
{
    Frm->Levels = DemoLevels();
    // Three rights are held, but the request checked below switches on only two of their services.
    Frm->Rights = {"use:callIncPush", "use:callCampDialer", "use:emailIncPull"};
    // Every request is answered with level q, including the one the start makes itself.
    Server.On(QStringLiteral("setWorkLevel"), [](ccsim::TCcSession& S) { S.Send(LevelState("q", true)); });
    Start();
    // What the start itself requested (once) is not the box's.
    ASSERT_TRUE(Server.WaitForCount(QStringLiteral("setWorkLevel"), 1));
    // The simulator's answer to it comes on its own thread: let it land before the test's own.
    ASSERT_TRUE(waitFor([this] { return Frm->CurrentWorkLevel() && Frm->CurrentWorkLevel()->DBName() == "q"; }));
    // The later checks count from here, as the start has already sent a request of its own.
    const int atStart = Server.Count(QStringLiteral("setWorkLevel"));
    Frm->FillWorkLevelCombo();
    QComboBox* box = Frm->WorkLevelBox();
    // The initial private level is only shown, never requested.
    Frm->SetInitialWorkLevelToPrivate();
    EXPECT_EQ(box->currentText(), "Private");
    Server.Send(LevelState("priv", false));
    ASSERT_TRUE(waitFor([this] { return Frm->CurrentWorkLevel() && Frm->CurrentWorkLevel()->DBName() == "priv"; }));
    EXPECT_EQ(Frm->CurrentWorkLevel()->DBName(), "priv");
    EXPECT_EQ(Server.Count(QStringLiteral("setWorkLevel")), atStart);
    // The tray's hint follows, as text.
    const QString tray = QString(Frm->TrayHint()).replace(QChar::Nbsp, QLatin1Char(' '));
    EXPECT_TRUE(tray.contains("Work level: Private")) << tray.toStdString();
    EXPECT_TRUE(tray.startsWith("<p>Ixo Vazad<br")) << tray.toStdString();
    // The same level again sends nothing.
    Q_EMIT box->currentIndexChanged(box->currentIndex());
    // The signal was emitted by hand because QComboBox does not emit it when the index stays the
    // same. The window itself has to notice that the level is already the current one.
    EXPECT_EQ(Server.Count(QStringLiteral("setWorkLevel")), atStart);
    EXPECT_TRUE(box->isEnabled());
    // Another level: the exact service list, answered inside the wait.
    box->setCurrentIndex(box->findText("Queue"));
    // Asserted without a wait: the request is sent and answered before setCurrentIndex() returns.
    ASSERT_EQ(Server.Count(QStringLiteral("setWorkLevel")), atStart + 1);
    QString sent;
    // Goes through all records and keeps the last match, as the start's own setWorkLevel comes
    // earlier in the list.
    for (const ccsim::TCcRecord& r : Server.Received())
        if (r.Identifier == "setWorkLevel")
            sent = r.Text;
    // Each service is listed, also those that are off. emailIncPull is false although the right is
    // held, so a right alone does not switch a service on. callCampDialer carries the word
    // "personal" in place of true.
    EXPECT_TRUE(sent.contains(
        R"(setWorkLevel=[(callIncInquiry=false~callIncPush=true~callIncPull=false~emailIncPush=false~emailIncPull=false~)"
        R"(chatIncPush=false~chatIncPull=false~callOutPush=false~callOutPull=false~callCampPush=false~callCampPull=false~)"
        R"(callCampDialer=personal~customWorkLevel="q")~<>])"))
        << sent.toStdString();
    EXPECT_EQ(Frm->CurrentWorkLevel()->DBName(), "q");
    EXPECT_EQ(box->currentText(), "Queue");
    EXPECT_TRUE(Frm->ServiceOn("callIncPush"));
    EXPECT_TRUE(Frm->ServiceOn("callCampDialer"));
    EXPECT_FALSE(Frm->ServiceOn("emailIncPull"));
    EXPECT_TRUE(box->isEnabled());
    // A level name with markup reaches the tray's hint as text.
    Frm->CurrentWorkLevel()->SetGuiName(QStringLiteral("<b>Q</b>"));
    // The level was only renamed in memory. Sending it again makes the window build the tray's
    // hint anew with the new name.
    Server.Send(LevelState("q", false));
    ASSERT_TRUE(waitFor([this] { return Frm->TrayHint().contains("&lt;b&gt;Q"); })) << Frm->TrayHint().toStdString();
}

// A borrowed level is temporary and must not be stored as the user's own. The test moves through
// priv, borrowed, q and borrowed twice, then closes and looks at which level was saved.
TEST_F(MainFormHarness, BorrowedLevelShowsThenCloseSavesTheLevelFromBefore)
{
    Frm->Levels = DemoLevels();
    Server.On(QStringLiteral("pauseAgent"),
              [](ccsim::TCcSession& S) { S.Send(State("paused", "activateAgent", "paused", true)); });
    Server.On(QStringLiteral("logoutStatusRequest"), [](ccsim::TCcSession& S) {
        S.Send(H + QStringLiteral(R"(logoutStatus=[(unLock=true~result=none)]})"));
    });
    Start();
    // The start's request has to be counted before the helper below takes its numbers, or it would
    // look like an answer to a level sent by the server.
    ASSERT_TRUE(Server.WaitForCount(QStringLiteral("setWorkLevel"), 1)); // the start's own
    Frm->FillWorkLevelCombo();
    QComboBox* box = Frm->WorkLevelBox();
    // Sends a level from the server and succeeds only if it becomes the current one without the
    // window sending a request in return.
    auto level = [this](const char* Db) {
        const int before = Server.Count(QStringLiteral("setWorkLevel"));
        Server.Send(LevelState(QLatin1String(Db), false));
        return waitFor([this, Db] { return Frm->CurrentWorkLevel() && Frm->CurrentWorkLevel()->DBName() == Db; }) &&
               Server.Count(QStringLiteral("setWorkLevel")) == before;
    };
    ASSERT_TRUE(level("priv"));
    ASSERT_TRUE(level("builtinBorrowed"));
    EXPECT_EQ(box->currentText(), "Borrowed from dialer");
    // Kept to compare the object itself later: a second borrowing must not make another one.
    TCustomWorkLevel* placeholder = Frm->CurrentWorkLevel();

    // A second borrowing reuses the placeholder and keeps the level from before the first.
    ASSERT_TRUE(level("q"));
    EXPECT_EQ(BoxItems(box), (QStringList{"Private", "Lunch"})); // no queue rights: not offered
    ASSERT_TRUE(level("builtinBorrowed"));
    // Borrowed while already borrowed: taking the current level as the one from before would now
    // remember the placeholder and lose q.
    ASSERT_TRUE(level("builtinBorrowed"));
    EXPECT_EQ(Frm->CurrentWorkLevel(), placeholder);
    EXPECT_EQ(BoxItems(box).count("Borrowed from dialer"), 1);
    Frm->close();
    ASSERT_TRUE(waitFor([this] { return W.App.Terminated(); }, std::chrono::milliseconds(15000)));
    // The last level of the user's own before the borrowing was q, so this is what the close
    // saves, even though the box does not offer it with these rights.
    EXPECT_EQ(Frm->SavedWorkLevel, "q");
}

// A form made after the window: counts the hint events that reach it.
struct HintProbe : QWidget {
    int Seen = 0;
    // An event filter on the application sees an event before the widget does. When it holds the
    // hint back, this function is not reached and the count stays as it was.
    bool event(QEvent* E) override
    {
        if (E->type() == QEvent::ToolTip)
            ++Seen;
        return QWidget::event(E);
    }
};

// The choice must also hold for windows that did not exist when it was read, so the probe is made
// only after the start.
TEST_F(MainFormHarness, HintsOffFromTheLastSessionHoldForFormsMadeLater)
{
    Frm->Store("main", "noHint", "T");
    Start();
    EXPECT_FALSE(Frm->Action("actShowHints")->isChecked());
    HintProbe later;
    later.setToolTip(QStringLiteral("a hint"));
    later.show();
    // Sends one hint event and tells whether it reached the probe, comparing with the count before
    // so that earlier hints do not matter.
    auto hint = [&later] {
        const int before = later.Seen;
        QHelpEvent e(QEvent::ToolTip, QPoint(1, 1), later.mapToGlobal(QPoint(1, 1)));
        QApplication::sendEvent(&later, &e);
        return later.Seen > before;
    };
    EXPECT_FALSE(hint());
    // The menu item turns them on again, and the choice is remembered.
    Frm->Action("actShowHints")->trigger();
    EXPECT_TRUE(Frm->Action("actShowHints")->isChecked());
    EXPECT_TRUE(hint());
    // Hints on is stored as an empty entry and hints off as "T".
    EXPECT_EQ(Frm->Cache("main", "noHint"), "");
    Frm->Action("actShowHints")->trigger();
    EXPECT_FALSE(hint());
    EXPECT_EQ(Frm->Cache("main", "noHint"), "T");
    // The hint allowed above may still be showing, and it is shared by the whole application, so
    // it is taken away before the next test.
    QToolTip::hideText();
}

TEST(MainFormOnTop, TheSettingKeepsEveryFormAboveAndOffReleasesThem)
{
    FakeClock clock;
    TestMainFrm frm(clock);
    frm.show();
    QWidget other;
    other.show();
    // The second widget has no tie to the main window, so it shows that the setting reaches the
    // program's other top-level windows too.
    const QWidget* forms[] = {&frm, &other};
    // The order matters: the flag is set, released and set again, the last time with a capital
    // letter, which must count the same.
    for (const char* setting : {"on", "off", "On"}) {
        frm.ClientConfigs = {{"always_on_top", QLatin1String(setting)}};
        // Called directly in place of a real loss of focus, which an offscreen run cannot be
        // relied on to give.
        frm.ApplicationDeactivate();
        const bool on = QString::fromLatin1(setting).compare("on", Qt::CaseInsensitive) == 0;
        for (const QWidget* w : forms) {
            EXPECT_EQ(w->windowHandle()->flags().testFlag(Qt::WindowStaysOnTopHint), on) << setting;
            // Changing a widget's window flags hides it in Qt, so a window that was not shown
            // again afterwards would fail here.
            EXPECT_TRUE(w->isVisible()) << setting;
        }
    }
}

// A lost link ends the program by itself: the user gets one message, and the question of a normal
// close is left out because there is no choice to make.
TEST_F(MainFormHarness, DroppedLinkEndsWithOneBoxAndNoQuestion)
{
    Start();
    Server.Drop();
    ASSERT_TRUE(waitFor([this] { return W.App.Terminated(); }));
    EXPECT_EQ(W.J.With("box: "), QStringList{"box: Connection to Ixo Server has been lost. Ixo Vazad is terminated."});
    EXPECT_TRUE(Frm->Dialogs.isEmpty());
    EXPECT_TRUE(Frm->LostConnectionIndication());
    // Two announcements are expected in this order, one for the lost link and one for the close
    // that follows it.
    EXPECT_EQ(W.J.With("automation: Unregister"),
              (QStringList{"automation: Unregister serverShutdown", "automation: Unregister normal"}));
    // A second shut-down message is ignored.
    winmsg::PostMessage(Frm->Handle(), winmsg::WM_QXSHUTDOWN, 1, 0);
    // The message is only posted, so the event loop has to run once before its absence of effect
    // means anything.
    QCoreApplication::processEvents();
    EXPECT_EQ(W.J.With("box: ").size(), 1);
}

TEST_F(MainFormHarness, AutomaticLogoutAfterALongPause)
{
    // 71,583 minutes are 4,294,980,000 ms, which is 12,704 more than 32 bits can count. Cut to 32
    // bits, the delay would shrink to those 12.7 seconds.
    Frm->ClientConfigs = {{"automaticLogoutTimeManual", "71583"}};
    Start();
    Server.Send(State("paused", "activateAgent", "paused", false, "manual"));
    ASSERT_TRUE(waitFor([this] { return Frm->Timer("AutomaticLogoutTimer")->isActive(); }));
    // 71,583 minutes do not fit a timer: the longest interval, not a wrapped 12.7 s.
    EXPECT_EQ(Frm->Timer("AutomaticLogoutTimer")->interval(), std::numeric_limits<int>::max());
    // The timer is fired by hand, as its real interval is about 24.8 days.
    Frm->RunTimer("AutomaticLogoutTimer");
    ASSERT_TRUE(waitFor([this] { return W.App.Terminated(); }));
    ASSERT_EQ(W.J.With("box: ").size(), 1) << W.J.Lines().join("\n").toStdString();
    EXPECT_TRUE(W.J.With("box: ")[0].contains("[14038]")) << W.J.Lines().join("\n").toStdString();
    // The user is away by definition, so a question would stay unanswered and keep the program
    // from ending.
    EXPECT_TRUE(Frm->Dialogs.isEmpty());
}

TEST_F(MainFormHarness, FailedStartShowsNoWindowAndReportsOnce)
{
    Frm->FormCreate(Facades(false), Agent);
    EXPECT_TRUE(W.App.Terminated());
    EXPECT_FALSE(Frm->Initialized());
    // The reason differs from the "normal" of an ordinary close, and it is announced while the
    // window is still being made.
    EXPECT_EQ(W.J.With("automation: Unregister"), QStringList{"automation: Unregister initializeFailed"});
    // Shown all the same (as the entry might): it stops there and reports nothing again.
    Frm->show();
    EXPECT_EQ(W.J.With("automation: Unregister").size(), 1);
}

// Two actions may share a key. The one that comes first in the window's list runs, and a disabled
// one is passed over so that the key still reaches the next.
TEST(MainFormKeys, AKeyOnTwoEnabledActionsRunsTheFirstInListOrder)
{
    FakeClock clock;
    TestMainFrm frm(clock);
    QStringList ran;
    for (const char* n : {"actFeedback", "actDropContact"}) {
        // No server takes part here, so the actions are enabled by hand and only note their names.
        frm.Action(n)->setEnabled(true);
        frm.Action(n)->OnExecute = [&ran, n] { ran << n; };
    }
    frm.Action("actFeedback")->setShortcut(QKeySequence(Qt::Key_F11));
    frm.Action("actDropContact")->setShortcut(QKeySequence(Qt::Key_F11));
    QKeyEvent f11(QEvent::KeyPress, Qt::Key_F11, Qt::NoModifier);
    // The key goes to a button and not to the window itself, so the window must also catch keys
    // pressed while one of its controls has the focus.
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
    // Company and e-mail may be empty; the caption then leaves out their separators too.
    QString Company, EMail, Caption;
};
void PrintTo(const CaptionRow& R, std::ostream* Os) { *Os << R.Name; }
class Caption : public ::testing::TestWithParam<CaptionRow> {};
TEST_P(Caption, Built)
{
    const CaptionRow& r = GetParam();
    EXPECT_EQ(TMainFrm::BuildCaption(r.Light, r.Company, "agent1", "1001", r.EMail), r.Caption);
}
// The company stands before the colon and the e-mail comes last. With both missing only "agent1,
// 1001" is left in the brackets, and light mode changes just the part in front of them.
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
    // The stored number is limited by the width: 5 gives 3 columns at 1280, and 2 gives 1 at 600.
    // An empty entry or one that is not a number gives 2 at 1280.
    EXPECT_EQ(TMainFrm::VisibleColumnsFor(1280, "5"), 3);
    EXPECT_EQ(TMainFrm::VisibleColumnsFor(1280, ""), 2);
    EXPECT_EQ(TMainFrm::VisibleColumnsFor(1280, "abc"), 2);
    EXPECT_EQ(TMainFrm::VisibleColumnsFor(600, "2"), 1);
    // The values after -p and -t are both replaced by the mask, while the switches and the other
    // values stay readable. A space follows each part, also the last.
    EXPECT_EQ(TMainFrm::MaskedStartupParameters({"vazad", "-l", "agent1", "-p", "secret", "-t", "tok", "-e", "1001"}),
              "vazad -l agent1 -p *** -t *** -e 1001 ");
    // The warning ends with an empty line so that the question can be put straight behind it.
    // "none" and an unknown word give an empty text, which leaves the plain question.
    EXPECT_EQ(TMainFrm::LogoutWarning("activeContacts"),
              "You have an active contact that will be terminated if you log out.\r\n\r\n");
    EXPECT_EQ(TMainFrm::LogoutWarning("none"), "");
    EXPECT_EQ(TMainFrm::LogoutWarning("whatever"), "");
}

} // namespace

} // namespace MainFormTestFile
