// The log-out dialog: its activity part from the agent user's lists and rules, the box that stays
// checked when an activity is required, and OK and Cancel against the simulated contact-centre
// server over a real socket (what the server receives, a refusal, an emptied duration).
#include "agent/gui/logout/LogoutForm.h"

#include "agent/gui/logout/AttendantMsgDurationFrame.h"
#include "agent/gui/logout/tests/FakeAttendantHost.h"

#include "agent/core/QxAgentU.h"

#include "agent/link/GuiPortU.h"
#include "agent/link/PortU.h"
#include "agent/core/testsupport/FakeQxAgent.h"
#include "gui/dialogs/DynGroupBox.h"
#include "QxCommon/QxDialogsU.h"
#include "QxCommon/tests/LogCapture.h"
#include "platform/registry/tests/TempHives.h"
#include "sim/ccserver/CcServer.h"
#include "agent/core/testsupport/AgentOnSimServer.h"
#include "testsupport/TestSupport.h"

#include <QAccessible>
#include <QCheckBox>
#include <QLabel>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>

#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <ostream>

// This file's own names, apart from those of the test files compiled with it.
namespace LogoutFormTestFile {

using namespace ixotest;

namespace {

// Turns a row's name into a valid test name: "log-out type available" becomes
// "log_out_type_available". Names must stay distinct after that.
std::string Safe(std::string n)
{
    for (char& c : n)
        if (!std::isalnum(static_cast<unsigned char>(c)))
            c = '_';
    return n;
}

// Lunch (queue, not at log-out), Meeting (log-out, 2 hours), Gone home (log-out only, open end).
void Activities(FakeAttendantHost& H)
{
    H.Add(1, QStringLiteral("Lunch"), true, false, QStringLiteral("fixed"), QStringLiteral("minute"), 30);
    H.Add(2, QStringLiteral("Meeting"), true, true, QStringLiteral("fixed"), QStringLiteral("hour"), 2);
    // The duration type ends in a blank on purpose of the check: the rows below still expect this
    // activity to show as indefinite.
    H.Add(3, QStringLiteral("Gone home"), false, true, QStringLiteral("unlimited "), QStringLiteral("day"), 1);
}

// Names the checked radio button, or "none" as long as no activity has been shown in the frame.
QString Radio(const TAttendantMsgDurationFrm& F)
{
    return F.UnlimitedChecked() ? QStringLiteral("Indefinite")
           : F.DurationChecked() ? QStringLiteral("Duration")
           : F.StopTimeChecked() ? QStringLiteral("Stop time")
                                 : QStringLiteral("none");
}

// One starting state and what the dialog must show for it: box enabled and checked, the selected
// activity, the radio button, the comment and whether OK can be pressed.
struct InitRow {
    const char* name;
    std::function<void(FakeAttendantHost&)> setUp;
    bool enabled, checked;
    const char* item;
    const char* radio;
    const char* comment;
    bool ok;
};
// Failures name the row instead of printing its bytes.
void PrintTo(const InitRow& R, std::ostream* Os) { *Os << R.name; }

class LogoutActivity : public testing::TestWithParam<InitRow> {};

TEST_P(LogoutActivity, Shown)
{
    const InitRow& r = GetParam();
    FakeAttendantHost host;
    // The state must be complete before the dialog is shown, because the first show reads it once.
    r.setUp(host);
    TLogoutFrm dlg;
    // The show event is delivered within this call, so the fields can be checked right away
    // without running the event loop.
    dlg.show();
    EXPECT_EQ(dlg.gbAttendantMessage->isEnabled(), r.enabled);
    EXPECT_EQ(dlg.gbAttendantMessage->Checked(), r.checked);
    EXPECT_EQ(dlg.cbAttendantMsgType->currentText(), QString::fromUtf8(r.item));
    EXPECT_EQ(Radio(*dlg.attMsgDurationFrm), QString::fromUtf8(r.radio));
    EXPECT_EQ(dlg.edtComment->text(), QString::fromUtf8(r.comment));
    EXPECT_EQ(dlg.btnOk->isEnabled(), r.ok);
    // Only the activities allowed at log-out are listed.
    EXPECT_EQ(dlg.cbAttendantMsgType->findText(QStringLiteral("Lunch")), -1);
}

// The rows follow the branches of InitAttendantMessage: no entries, a running activity found or
// not found in the list, and a configured log-out type found or not found. Where nothing is
// listed, the rule that requires an activity has no effect and OK stays enabled.
INSTANTIATE_TEST_SUITE_P(
    Rows, LogoutActivity,
    testing::Values(
        InitRow{"required without an allowed activity", [](FakeAttendantHost& h) { h.Require = true; }, false, false,
                "", "none", "", true},
        InitRow{"current activity with a stop time",
                [](FakeAttendantHost& h) {
                    Activities(h);
                    // Meeting alone would show its 2 hours; the stop time of the running activity
                    // must take over, so "Stop time" is expected and not "Duration".
                    h.SetCurrent(QStringLiteral("Meeting"), QStringLiteral("2026-03-10 15:00:00"), QStringLiteral("room 4"));
                },
                true, true, "Meeting", "Stop time", "room 4", true},
        InitRow{"current activity without a stop time",
                [](FakeAttendantHost& h) {
                    Activities(h);
                    // A running activity with an empty stop time has an open end.
                    h.SetCurrent(QStringLiteral("Gone home"), QString(), QStringLiteral("bye"));
                },
                true, true, "Gone home", "Indefinite", "bye", true},
        InitRow{"current activity not allowed at log-out",
                [](FakeAttendantHost& h) {
                    Activities(h);
                    // Lunch isn't listed at log-out, so its comment isn't taken over. The first
                    // entry, Meeting, is preselected with its own duration, but the box stays
                    // unchecked.
                    h.SetCurrent(QStringLiteral("Lunch"), QString(), QStringLiteral("x"));
                },
                true, false, "Meeting", "Duration", "", true},
        InitRow{"log-out type available",
                [](FakeAttendantHost& h) {
                    Activities(h);
                    // Type 3 is Gone home, which is listed, so the box is checked and the activity
                    // selected.
                    h.LogoutTypeId = 3;
                },
                true, true, "Gone home", "Indefinite", "", true},
        InitRow{"log-out type not available",
                [](FakeAttendantHost& h) {
                    Activities(h);
                    // Type 1 is Lunch, which isn't listed. The box is checked with no selection,
                    // the frame shows no activity, and OK is disabled.
                    h.LogoutTypeId = 1;
                },
                true, true, "", "none", "", false}),
    [](const testing::TestParamInfo<InitRow>& I) { return Safe(I.param.name); });

// The box can't be unchecked while the host requires an activity, and can be once the rule is
// gone.
TEST(LogoutDialog, ARequiredBoxChecksItselfAgain)
{
    FakeAttendantHost host;
    Activities(host);
    host.Require = true;
    TLogoutFrm dlg;
    dlg.show();
    ASSERT_TRUE(dlg.gbAttendantMessage->Checked());
    // The check box is whole (the desktop style's indicator and the caption fit it) and the
    // activity list lies below it.
    QCheckBox* check = dlg.gbAttendantMessage->CheckBox();
    EXPECT_GE(check->height(), check->sizeHint().height());
    EXPECT_GE(check->width(), check->sizeHint().width());
    EXPECT_GT(dlg.cbAttendantMsgType->mapTo(&dlg, QPoint(0, 0)).y(), check->mapTo(&dlg, QPoint(0, check->height() - 1)).y());
    // The click unchecks the box, and the dialog's handler checks it again before the click
    // returns; the list must still be visible afterwards.
    dlg.gbAttendantMessage->CheckBox()->click();
    EXPECT_TRUE(dlg.gbAttendantMessage->Checked());
    EXPECT_TRUE(dlg.cbAttendantMsgType->isVisible());

    // The rule is changed while the dialog is open: the handler asks the host at each click, so
    // the next one is accepted.
    host.Require = false;
    dlg.gbAttendantMessage->CheckBox()->click();
    EXPECT_FALSE(dlg.gbAttendantMessage->Checked());
    EXPECT_TRUE(dlg.btnOk->isEnabled());
}

TEST(LogoutDialog, CaptionResultsAndMessage)
{
    FakeAttendantHost host;
    TLogoutFrm dlg;
    dlg.SetConfirmationMessage(QStringLiteral("Do you want to log out?"));
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Confirm"));
    dlg.show();
    // Escape and, further down, the close box both go through reject and must give 2 instead of
    // QDialog's 0.
    QTest::keyClick(&dlg, Qt::Key_Escape);
    EXPECT_EQ(dlg.result(), TLogoutFrm::mrCancel);
    dlg.show();
    dlg.close();
    EXPECT_EQ(dlg.result(), TLogoutFrm::mrCancel);
    dlg.show();
    dlg.btnOk->click();
    EXPECT_EQ(dlg.result(), TLogoutFrm::mrOk);
    // Without activities the box is disabled, and there is no running activity to clear, so OK
    // closes without a request.
    EXPECT_TRUE(host.Sent.isEmpty());
}

// Checks the names handed to assistive software: the window's comes from its title, the question's
// from the label's text.
TEST(LogoutDialog, AScreenReaderReadsTheCaptionAndTheQuestion)
{
    FakeAttendantHost host;
    TLogoutFrm dlg;
    dlg.SetConfirmationMessage(QStringLiteral("Do you want to log out?"));
    dlg.show();
    QAccessibleInterface* window = QAccessible::queryAccessibleInterface(&dlg);
    ASSERT_TRUE(window);
    EXPECT_EQ(window->role(), QAccessible::Dialog);
    EXPECT_EQ(window->text(QAccessible::Name), QStringLiteral("Confirm"));
    QAccessibleInterface* question = QAccessible::queryAccessibleInterface(dlg.lblConfirmationMessage);
    ASSERT_TRUE(question);
    EXPECT_EQ(question->text(QAccessible::Name), QStringLiteral("Do you want to log out?"));
}

// Records the information boxes instead of opening them, which would block the test. Questions are
// answered with no.
class RecordingDialogs : public IQxDialogs {
public:
    QStringList Shown;
    void ShowInfo(const QString& Text) override { Shown << Text; }
    bool AskYesNo(const QString&) override { return false; }
    bool AskOkCancel(const QString&) override { return false; }
};

// The start of a server message. It opens a brace that the text appended by the handlers has to
// close.
const QString H = QStringLiteral(R"({[event~ok~"F"]~)");

// The dialog's OK against the simulated server: the agent object over a real socket.
class LogoutAgainstServer : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The server has to listen before the agent connects. A failed assertion ends SetUp, and
        // the test body doesn't run.
        ASSERT_TRUE(Server.Listen());
        Agent = std::make_unique<TQxAgent>(W.Facades());
        SetQxAgent(Agent.get());
        ASSERT_TRUE(ixotest::ConnectAgentToServer(*Agent, Server));
        Activities(Host);
        // Sends the dialog's requests through the real agent. The host still records them in Sent
        // first, so a test can look at both ends.
        Host.Send = [this](std::unique_ptr<TQxMessage> Msg) { return Agent->SendLockAndWait(std::move(Msg)); };
        // The switch answers with an unlocking state.
        Server.SetHandler(QStringLiteral("setAttendantMsg"), [](ccsim::TCcSession& S, const TVevodavevMsg&) {
            S.Send(H + QStringLiteral(R"(agentGUIState=[(stateName="paused"~unLock=true)]})"));
        });
        SetQxDialogs(&Dialogs);
    }
    void TearDown() override
    {
        // The dialogs object is a member of the fixture and must not stay registered after it is
        // gone.
        SetQxDialogs(nullptr);
        Agent.reset();
    }
    // Waits for the first request and returns its text. With several requests it still returns the
    // first, so a test of a second one must read the end of the list itself.
    QString Received()
    {
        EXPECT_TRUE(Server.WaitForCount(QStringLiteral("setAttendantMsg"), 1));
        for (const auto& r : Server.Received())
            if (r.Identifier == QLatin1String("setAttendantMsg"))
                return r.Text;
        return {};
    }

    TTempHives Hives;
    // Declared before the agent and so destroyed after it, as are the facades from W that the
    // agent was built with.
    ccsim::TCcServer Server;
    FakeAgentWorld W;
    std::unique_ptr<TQxAgent> Agent;
    FakeAttendantHost Host;
    RecordingDialogs Dialogs;
};

TEST_F(LogoutAgainstServer, FortyFiveMinutes)
{
    TLogoutFrm dlg;
    dlg.show();
    dlg.gbAttendantMessage->SetChecked(true);
    // Lunch isn't listed, so index 0 is Meeting and the request carries type 2.
    dlg.cbAttendantMsgType->setCurrentIndex(0);
    // Unit and value are set before the duration is checked, which makes the frame recompute from
    // both. They replace Meeting's own 2 hours.
    dlg.attMsgDurationFrm->SetTimeUnit(tuMinute);
    dlg.attMsgDurationFrm->SetDurationValue(45);
    dlg.attMsgDurationFrm->SetDurationChecked(true);
    dlg.edtComment->setText(QStringLiteral("dentist"));
    dlg.btnOk->click();
    EXPECT_EQ(dlg.result(), TLogoutFrm::mrOk);
    const QString text = Received();
    EXPECT_TRUE(text.contains(QStringLiteral("setAttendantMsg=[(type=2~comment=\"dentist\"~duration=45~durationUnit=minute)]")))
        << text.toStdString();
    // A duration and a stop time exclude each other in the request.
    EXPECT_FALSE(text.contains(QStringLiteral("stopTime")));
}

TEST_F(LogoutAgainstServer, IndefiniteAndStopTime)
{
    {
        TLogoutFrm dlg;
        // Set after the dialog is built but before it is shown, which is early enough: the host is
        // read at the first show. Type 3 has an open end, sent as an empty stop time.
        Host.LogoutTypeId = 3;
        dlg.show();
        dlg.btnOk->click();
        EXPECT_TRUE(Received().contains(QStringLiteral("setAttendantMsg=[(type=3~comment=\"\"~stopTime=\"\")]")));
    }
    // With no configured type, Meeting is preselected but the box is unchecked, so the test has to
    // check it before OK sends anything.
    Host.LogoutTypeId = 0;
    TLogoutFrm dlg;
    dlg.show();
    dlg.gbAttendantMessage->SetChecked(true);
    dlg.attMsgDurationFrm->SetStopTimeChecked(true);
    dlg.attMsgDurationFrm->SetStopTime(QStringLiteral("2026-03-11 14:00:00"));
    dlg.btnOk->click();
    // Received would return the request of the first dialog, so the second is awaited by count and
    // read from the end.
    ASSERT_TRUE(Server.WaitForCount(QStringLiteral("setAttendantMsg"), 2));
    EXPECT_TRUE(Server.Received().back().Text.contains(
        QStringLiteral("setAttendantMsg=[(type=2~comment=\"\"~stopTime=\"2026-03-11 14:00:00\")]")))
        << Server.Received().back().Text.toStdString();
}

TEST_F(LogoutAgainstServer, UncheckedWithACurrentActivityClearsIt)
{
    // Lunch is running but isn't listed at log-out, so the box starts unchecked. OK then takes the
    // branch that clears, sent as an empty list.
    Host.SetCurrent(QStringLiteral("Lunch"), QString(), QString());
    TLogoutFrm dlg;
    dlg.show();
    ASSERT_FALSE(dlg.gbAttendantMessage->Checked());
    dlg.btnOk->click();
    EXPECT_TRUE(Received().contains(QStringLiteral("setAttendantMsg=[]")));
    EXPECT_EQ(dlg.result(), TLogoutFrm::mrOk);
}

TEST_F(LogoutAgainstServer, ARefusalStillLogsOut)
{
    TLogCapture log;
    // The switch refuses: the only answer is an unlocking refusal.
    Server.SetHandler(QStringLiteral("setAttendantMsg"), [](ccsim::TCcSession& S, const TVevodavevMsg&) {
        S.Send(H + QStringLiteral(R"(operationFailed=[(unLock=true~errorId=7~function=setAttendantMsg~reason=autoAnswerNeeded~severity=minor)~()]})"));
    });
    TLogoutFrm dlg;
    Host.LogoutTypeId = 2;
    dlg.show();
    dlg.btnOk->click();
    // Called for its check that the request did reach the server; the text isn't needed here.
    Received();
    EXPECT_EQ(dlg.result(), TLogoutFrm::mrOk);
    EXPECT_TRUE(log.Text().contains(QStringLiteral("Failed to set Attendant message")));
}

// Building the request raises before it is sent. The guard around the handler shows the error in a
// box, and done isn't reached: the dialog stays open with result 0 for the agent to correct the
// field.
TEST_F(LogoutAgainstServer, AnEmptiedDurationShowsTheBoxAndSendsNothing)
{
    TLogCapture log;
    TLogoutFrm dlg;
    // Type 2 is Meeting with a fixed duration, so the frame starts on "Duration" and the emptied
    // field is the one that is read.
    Host.LogoutTypeId = 2;
    dlg.show();
    ASSERT_TRUE(dlg.attMsgDurationFrm->DurationChecked());
    dlg.attMsgDurationFrm->seDuration->findChild<QLineEdit*>()->setText(QString());
    dlg.btnOk->click();
    ASSERT_EQ(Dialogs.Shown.size(), 1);
    EXPECT_TRUE(Dialogs.Shown[0].startsWith(QStringLiteral("Ixo Vazad event: ")));
    EXPECT_TRUE(Dialogs.Shown[0].contains(QStringLiteral("Sender = TLogoutFrm")));
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_EQ(dlg.result(), 0);
    EXPECT_EQ(Server.Count(QStringLiteral("setAttendantMsg")), 0);
    // The host records a request before passing it on, so an empty list shows that the dialog
    // didn't even hand one over.
    EXPECT_TRUE(Host.Sent.isEmpty());
}

} // namespace

} // namespace LogoutFormTestFile
