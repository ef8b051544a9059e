// The main window's alert for an offered contact, its automatic answer and the keypad's operator
// keys, on the real agent object against the simulated server over a real socket; sounds, the
// foreground and the task-bar flash recorded. Also the handler every slot enters through.
#include "agent/gui/main/MainForm.h"
#include "agent/gui/main/tests/MainFormHarness.h"

#include "agent/gui/logout/AttendantMsgFrame.h"
#include "agent/gui/logout/LogoutForm.h"
#include "gui/panels/BasePanelU.h"
#include "gui/dialogs/DynGroupBox.h"

#include "sim/ccserver/CcMessages.h"

#include "QxCommon/OSAPIU.h"
#include "QxCommon/QxExceptionU.h"
#include "QxCommon/gui/ForegroundWindowU.h"
#include "QxCommon/gui/OSAPIGuiU.h"
#include "platform/registry/Registry.h"
#include "platform/sound/SoundPlayer.h"
#include "platform/sound/SoundScheme.h"

#include <QApplication>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <ostream>

using namespace ixotest;
using namespace mainformtest;

namespace {

// Builds a contact with an id and a type, the two fields the alert tests use. The default type
// serves the call tests; the mail tests pass "emailserver" so that the offer concerns button 6
// instead of button 2.
ccsim::TCcContact Contact(int Id, const QString& Type = QStringLiteral("ivr"))
{
    ccsim::TCcContact c;
    c.ContactId = Id;
    c.Type = Type;
    return c;
}

// An offered contact: the functions granted and the contact.
QString Offer(const QStringList& Functions, const ccsim::TCcContact& C, bool Unlock = false,
              std::optional<bool> AutoAnswer = std::nullopt)
{
    ccsim::TCcState s;
    s.StateName = QStringLiteral("offered");
    s.Unlock = Unlock;
    s.Functions = Functions;
    // Left without a value unless a test passes one. Only the zero-delay test does, because there
    // the window has to start its own automatic answer; the other tests run the AutoAnswerTimer
    // handler by hand.
    s.StartAutoAnswer = AutoAnswer;
    s.WithContactList = true;
    s.Contacts = {C};
    return s.Text();
}

// The state that ends an offer: it lists the same contact but grants only dropCall, so both answer
// functions are withdrawn. Unlock is true where a server handler sends it in reply to a request,
// and false where a test sends it unprompted.
QString Talking(int Id, bool Unlock)
{
    ccsim::TCcState s;
    s.StateName = QStringLiteral("talking");
    s.Unlock = Unlock;
    s.Functions = QStringList{QStringLiteral("dropCall")};
    s.WithContactList = true;
    s.Contacts = {Contact(Id)};
    return s.Text();
}

// Puts recorders in place of the sound player, the foreground call and the task-bar flash. These
// are installed as plain pointers to members of the fixture, so they have to be taken out again
// before the fixture is destroyed.
class MainFormAlert : public MainFormHarness {
protected:
    void SetUp() override
    {
        // The base comes first because Frm is used further down in this method, ahead of any call
        // to Start, and has to exist by then.
        MainFormHarness::SetUp();
        SetSoundPlayer(&Sounds);
        SetForegroundWindowImpl(&Foreground);
        SetTaskbarFlash(&Flash);
        // A profile with a sound scheme; the window registers its events with a default ring.
        EnsureUserSoundScheme();
        // Four bytes are enough for the ring file: the recording player keeps the path and nothing
        // has to decode the sound. If the file can't be opened, the assertion fails SetUp and the
        // test body doesn't run.
        QFile ring(Dir.path(QStringLiteral("BRISKO_Ringing.wav")));
        ASSERT_TRUE(ring.open(QIODevice::WriteOnly));
        ring.write("RIFF");
        ring.close();
        // Points the window at the folder just filled. Rings compares full paths below this same
        // folder, so a different folder here would make each ring count zero.
        Frm->SoundsDir = Dir.path();
    }
    void TearDown() override
    {
        // The base is torn down while the recorders are still installed, so whatever happens
        // during its shutdown still reaches live objects. The pointers are cleared afterwards, in
        // the reverse order of SetUp.
        MainFormHarness::TearDown();
        SetTaskbarFlash(nullptr);
        SetForegroundWindowImpl(nullptr);
        SetSoundPlayer(nullptr);
    }
    // Sends a state and waits until the window applied it.
    void Apply(const QString& Text, const std::function<bool()>& Applied)
    {
        Server.Send(Text);
        // Applied has to be false before the state is sent and become true through it, otherwise
        // the wait ends at once and the next checks look at the old state. A timeout fails the
        // test but returns from this helper only; the calling test goes on.
        ASSERT_TRUE(waitFor(Applied));
    }
    // Filters the recorded sounds by the full path of the ring file and keeps repeats, so the size
    // of the result is the number of rings. Other sounds don't count, and beeps are counted apart
    // in Sounds.Beeps.
    QStringList Rings() const
    {
        QStringList r;
        for (const QString& f : Sounds.Played())
            if (f == Dir.path(QStringLiteral("BRISKO_Ringing.wav")))
                r << f;
        return r;
    }

    TempFolder Dir;
    TRecordingSoundPlayer Sounds;
    TRecordingForegroundWindow Foreground;
    TRecordingTaskbarFlash Flash;
};

// ---- the alert ---------------------------------------------------------------------------------

struct AlertRow {
    const char* Name;
    // The first three become the client settings auto_activate_tl, flash_tl and sound_tl.
    // WindowActive is no setting: it says whether the main window or another one is active when
    // the offer arrives.
    bool AutoActivate, FlashButton, Sound, WindowActive;
    // expected
    int ForegroundCalls;
    // FlashMinimized is expected only where the window is inactive and auto_activate_tl is off.
    // For example, SoundWindowInactive expects the task-bar flash and no foreground call, while
    // AutoActivateSoundWindowInactive expects one foreground call and no flash.
    bool FlashMinimized, FlashButtonTimer, SoundTimer;
};
// GoogleTest finds this overload through the argument's type and prints the row's name in its
// messages; without it the row would be shown as raw bytes.
void PrintTo(const AlertRow& R, std::ostream* Os) { *Os << R.Name; }

class MainFormAlertRows : public MainFormAlert, public ::testing::WithParamInterface<AlertRow> {};

// Runs one offer from start to end for each row: the settings, which window is active, the offer
// with its alert, and then the withdrawal that must undo everything. The activation is settled
// before the offer is sent, because the expected task-bar flash depends on it.
TEST_P(MainFormAlertRows, OfferedCallAlertsAsTheSettingsSay)
{
    const AlertRow& r = GetParam();
    auto on = [](bool B) { return B ? QStringLiteral("on") : QStringLiteral("off"); };
    Frm->ClientConfigs = {{"auto_activate_tl", on(r.AutoActivate)}, {"flash_tl", on(r.FlashButton)},
                          {"sound_tl", on(r.Sound)}};
    Start();
    ASSERT_TRUE(Frm->Initialized());
    // A second top-level window that takes the activation away from the main window. In rows with
    // WindowActive it isn't shown at all.
    QWidget other;
    if (r.WindowActive) {
        Frm->activateWindow();
        ASSERT_TRUE(waitFor([&] { return Frm->isActiveWindow(); }));
    } else {
        other.show();
        other.activateWindow();
        ASSERT_TRUE(waitFor([&] { return other.isActiveWindow(); }));
    }
    Apply(Offer({"acceptIncCall"}, Contact(7)), [&] { return Frm->MainButton(2)->isEnabled(); });
    EXPECT_EQ(int(Foreground.Calls.size()), r.ForegroundCalls);
    EXPECT_EQ(Frm->Timer("flashMinimizedTimer")->isActive(), r.FlashMinimized);
    EXPECT_EQ(Frm->Timer("FlashAnswerButtonTimer")->isActive(), r.FlashButton);
    // The interval is checked in each row, also where the timer isn't running, so it may not
    // depend on the settings. The same goes for the 5000 ms of the sound timer.
    EXPECT_EQ(Frm->Timer("FlashAnswerButtonTimer")->interval(), 500);
    EXPECT_EQ(Frm->Timer("IncomingCallSoundTimer")->isActive(), r.SoundTimer);
    EXPECT_EQ(Frm->Timer("IncomingCallSoundTimer")->interval(), 5000);
    // One ring at once, another on each tick; never the warning beep.
    EXPECT_EQ(Rings().size(), r.Sound ? 1 : 0) << Sounds.Played().join(", ").toStdString();
    // Running the tick by hand avoids a wait of five seconds. The ring count goes from 1, played
    // with the offer itself, to 2, so the handler has to play the sound again and not merely keep
    // the timer alive.
    if (r.Sound) {
        Frm->RunTimer("IncomingCallSoundTimer");
        EXPECT_EQ(Rings().size(), 2);
    }
    if (r.FlashMinimized) {
        Frm->RunTimer("flashMinimizedTimer");
        ASSERT_FALSE(Flash.Calls.empty());
        EXPECT_EQ(Flash.Calls.back().Form, Frm.get());
        EXPECT_TRUE(Flash.Calls.back().On);
    }
    EXPECT_EQ(Sounds.Beeps, 0);

    // Answered elsewhere: no answer function any more, the alert ends.
    Apply(Talking(7, false), [&] { return !Frm->MainButton(2)->isEnabled(); });
    for (const char* t : {"flashMinimizedTimer", "FlashAnswerButtonTimer", "IncomingCallSoundTimer", "AutoAnswerTimer"})
        EXPECT_FALSE(Frm->Timer(t)->isActive()) << t;
    // This holds for all rows, including those where the task bar did not flash: ending the alert
    // has to send a switch-off in any case. A change that sends it only after a flash would fail
    // in a row such as AllOffWindowActive.
    ASSERT_FALSE(Flash.Calls.empty());
    EXPECT_FALSE(Flash.Calls.back().On);
    // The reset font leaves the now disabled button grey, as the style draws it.
    EXPECT_EQ(Frm->MainButton(2)->palette().color(QPalette::Disabled, QPalette::ButtonText),
              QApplication::palette(Frm->MainButton(2)).color(QPalette::Disabled, QPalette::ButtonText));
    // Reset whether it flashed or not: the font of the rest of the row, the palette's button text
    // (black on the light test palette) when live.
    for (int b : {2, 6}) {
        // Buttons 2 and 6 are the two that an offer can make flash. Button 1 takes no part in the
        // alert, so its font serves as the reference for the reset one.
        const QAbstractButton* button = Frm->MainButton(b);
        EXPECT_FALSE(button->font().bold()) << b;
        EXPECT_EQ(button->font(), Frm->MainButton(1)->font()) << b;
        for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive})
            EXPECT_EQ(button->palette().color(g, QPalette::ButtonText), QColor(Qt::black)) << b;
    }
}

// Four yes-or-no inputs give sixteen rows, and each combination appears once; a further setting
// would double the table. The row's name becomes part of the test's name, so it must be unique and
// may hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Settings, MainFormAlertRows,
    ::testing::Values(AlertRow{"AllOffWindowActive", false, false, false, true, 0, false, false, false},
                      AlertRow{"AllOffWindowInactiveFlashesTheTaskBar", false, false, false, false, 0, true, false, false},
                      AlertRow{"AutoActivateComesToTheFront", true, false, false, false, 1, false, false, false},
                      AlertRow{"FlashAndSoundWindowActive", false, true, true, true, 0, false, true, true},
                      AlertRow{"AllOnWindowInactive", true, true, true, false, 1, false, true, true},
                      // The rest of auto_activate_tl x flash_tl x sound_tl x window active.
                      AlertRow{"SoundWindowActive", false, false, true, true, 0, false, false, true},
                      AlertRow{"SoundWindowInactive", false, false, true, false, 0, true, false, true},
                      AlertRow{"FlashWindowActive", false, true, false, true, 0, false, true, false},
                      AlertRow{"FlashWindowInactive", false, true, false, false, 0, true, true, false},
                      AlertRow{"FlashAndSoundWindowInactive", false, true, true, false, 0, true, true, true},
                      AlertRow{"AutoActivateWindowActive", true, false, false, true, 1, false, false, false},
                      AlertRow{"AutoActivateSoundWindowActive", true, false, true, true, 1, false, false, true},
                      AlertRow{"AutoActivateSoundWindowInactive", true, false, true, false, 1, false, false, true},
                      AlertRow{"AutoActivateFlashWindowActive", true, true, false, true, 1, false, true, false},
                      AlertRow{"AutoActivateFlashWindowInactive", true, true, false, false, 1, false, true, false},
                      AlertRow{"AllOnWindowActive", true, true, true, true, 1, false, true, true}),
    [](const ::testing::TestParamInfo<AlertRow>& I) { return std::string(I.param.Name); });

// Drives the flash by hand, one tick for bold and one for normal. A mail offer grants
// acceptContact, which concerns button 6, so button 2 has to stay untouched throughout.
TEST_F(MainFormAlert, TheAcceptButtonFlashesItsFontAndKeepsItsSize)
{
    Frm->ClientConfigs = {{"flash_tl", "on"}};
    Start();
    Apply(Offer({"acceptContact"}, Contact(8, "emailserver")), [&] { return Frm->MainButton(6)->isEnabled(); });
    QAbstractButton* six = Frm->MainButton(6);
    // Taken before the first tick, as the size to compare with once the font is bold.
    const QSize size = six->size();
    ASSERT_TRUE(Frm->Timer("FlashAnswerButtonTimer")->isActive());
    Frm->RunTimer("FlashAnswerButtonTimer");
    EXPECT_TRUE(six->font().bold());
    EXPECT_EQ(six->font().pointSize(), 10);
    // Lets pending layout work run before the size is compared. Without it a button that grows
    // with its bold font could still report the old size.
    QApplication::processEvents();
    EXPECT_EQ(six->size(), size);
    Frm->RunTimer("FlashAnswerButtonTimer");
    EXPECT_FALSE(six->font().bold());
    EXPECT_EQ(six->font(), Frm->MainButton(1)->font());
    // Two ticks complete one flash but don't end it: the timer goes on as long as the offer
    // stands.
    EXPECT_TRUE(Frm->Timer("FlashAnswerButtonTimer")->isActive());
    // The answer button stays as it was.
    EXPECT_FALSE(Frm->MainButton(2)->font().bold());
}

// A dark desktop palette: the reset buttons and the status field keep the palette's light text on
// its dark colours; the paused look pairs its fixed yellow with black.
TEST_F(MainFormAlert, ADarkPaletteKeepsLightTextOnTheButtonsAndTheStatusField)
{
    const QPalette light = QApplication::palette();
    QPalette dark = light;
    for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        dark.setColor(g, QPalette::Window, QColor(0x30, 0x30, 0x30));
        dark.setColor(g, QPalette::WindowText, QColor(0xEE, 0xEE, 0xEE));
        dark.setColor(g, QPalette::Base, QColor(0x20, 0x20, 0x20));
        dark.setColor(g, QPalette::Text, QColor(0xEE, 0xEE, 0xEE));
        dark.setColor(g, QPalette::Button, QColor(0x40, 0x40, 0x40));
        dark.setColor(g, QPalette::ButtonText, QColor(0xF0, 0xF0, 0xF0));
    }
    QApplication::setPalette(dark);
    // The palette belongs to the whole application, so it has to be put back for the tests that
    // follow. Doing it in a destructor covers each way out of the test, including the early return
    // of a failed assertion.
    struct TRestore {
        QPalette P;
        ~TRestore() { QApplication::setPalette(P); }
    } restore{light};
    Start();
    Apply(Offer({"acceptIncCall"}, Contact(7)), [&] { return Frm->MainButton(2)->isEnabled(); });
    // The offer alone isn't enough: withdrawing it makes the window reset buttons 2 and 6, and
    // that reset is where a fixed black text would show up against the dark palette.
    Apply(Talking(7, false), [&] { return !Frm->MainButton(2)->isEnabled(); });
    for (int b : {2, 6})
        EXPECT_EQ(Frm->MainButton(b)->palette().color(QPalette::Active, QPalette::ButtonText), QColor(0xF0, 0xF0, 0xF0)) << b;
    const QWidget* status = Frm->findChild<QWidget*>(QStringLiteral("edtAgentStatus"));
    ASSERT_NE(status, nullptr);
    EXPECT_EQ(status->palette().color(QPalette::Text), QColor(0xEE, 0xEE, 0xEE));
    // The expected background is the palette's Window colour, 0x30, and not its Base colour, 0x20:
    // the status field blends into the window although its text is the normal Text colour.
    EXPECT_EQ(status->palette().color(QPalette::Base), QColor(0x30, 0x30, 0x30));
    // An aid for looking at the result by eye: when the variable holds a file path, a picture of
    // the window is saved there. Unset or empty, it changes nothing, and the result of saving
    // isn't checked.
    if (const QByteArray look = qgetenv("IXO_DARK_LOOK"); !look.isEmpty())
        Frm->grab().save(QString::fromLocal8Bit(look));
}

TEST_F(MainFormAlert, ActivatingTheWindowStopsTheTaskBarFlash)
{
    Start();
    QWidget other;
    other.show();
    other.activateWindow();
    ASSERT_TRUE(waitFor([&] { return other.isActiveWindow(); }));
    Apply(Offer({"acceptIncCall"}, Contact(7)), [&] { return Frm->MainButton(2)->isEnabled(); });
    ASSERT_TRUE(Frm->Timer("flashMinimizedTimer")->isActive());
    Frm->activateWindow();
    // Activation reaches the window as an event, so the test waits for the timer to stop and
    // doesn't check it straight after the call.
    ASSERT_TRUE(waitFor([&] { return !Frm->Timer("flashMinimizedTimer")->isActive(); }));
}

// A screen-pop moment is the work-item panel's: a state that carries one without offering a
// contact rings nothing and starts no alert.
TEST_F(MainFormAlert, APopEventWithoutAnOfferDoesNotAlert)
{
    Frm->ClientConfigs = {{"flash_tl", "on"}, {"sound_tl", "on"}};
    Start();
    // Raised before each state, so the three rounds use the ids 8, 9 and 10. With a repeated id
    // the wait below would be satisfied by the contact of the previous round.
    int id = 7;
    for (const char* event : {"contactDropped", "endOfContact", "afterContact"}) {
        ccsim::TCcState s;
        s.StateName = QStringLiteral("wrapup");
        s.Functions = QStringList{QStringLiteral("dropCall")};
        s.WithContactList = true;
        s.Contacts = {Contact(++id)};
        s.PopEvent = QLatin1String(event);
        s.PopContactId = id;
        Apply(s.Text(), [&] { return Frm->GetActiveContact() && Frm->GetActiveContact()->ContactId() == id; });
        EXPECT_TRUE(Rings().isEmpty()) << event;
        EXPECT_FALSE(Frm->Timer("IncomingCallSoundTimer")->isActive()) << event;
        EXPECT_FALSE(Frm->Timer("FlashAnswerButtonTimer")->isActive()) << event;
    }
}

// ---- automatic answer ---------------------------------------------------------------------------

TEST_F(MainFormAlert, AutomaticAnswerWithDelayZeroAnswersOnTheNextTick)
{
    // A delay of "0" doesn't become a timer interval of zero: the test expects 1 ms, so the answer
    // comes through the event loop and not from within the handling of the offer.
    W.Settings = {{"acc_call_inc_q", "on"}, {"acc_delay_ciq", "0"}};
    Frm->ClientConfigs = {{"deact_on_accept", "on"}};
    Server.On(QStringLiteral("acceptIncCall"), [](ccsim::TCcSession& S) { S.Send(Talking(7, true)); });
    Start();
    // Answered on the next tick of this thread's loop, before a test could look at the offer.
    Server.Send(Offer({"acceptIncCall"}, Contact(7), false, true));
    // The minimising is used as the signal because deact_on_accept is on and it follows a
    // successful answer. Once it is seen, the request must already be in the server's record.
    ASSERT_TRUE(waitFor([&] { return Frm->Minimizes == 1; }));
    EXPECT_EQ(Frm->Timer("AutoAnswerTimer")->interval(), 1);
    // Kept in one variable so that both iterators of the search, and the end it is compared with,
    // belong to the same container.
    const auto received = Server.Received();
    const auto it = std::find_if(received.begin(), received.end(),
                                 [](const ccsim::TCcRecord& R) { return R.Identifier == QLatin1String("acceptIncCall"); });
    ASSERT_NE(it, received.end());
    EXPECT_TRUE(it->Text.contains(QStringLiteral("contactId=7"))) << it->Text.toStdString();
    EXPECT_FALSE(Frm->Timer("AutoAnswerTimer")->isActive());
    EXPECT_EQ(Server.Count(QStringLiteral("acceptIncCall")), 1);
}

// Fills in for the finder panel: it counts how often it is shown and does nothing for the other
// calls. PreviewKey returns false, so it claims no keys for itself.
struct FinderProbe : IUniFinderPanel {
    void RefreshData(bool) override {}
    void UpdateContactKey(int, const QString&, const QString&) override {}
    bool PreviewKey(int&, Qt::KeyboardModifiers) override { return false; }
    void ShowPanel() override { ++Shown; }
    void UpdateButtons() override {}
    void Initialize() override {}
    TPersonDataSources GetSources() const override { return {}; }
    void SetSources(const TPersonDataSources&) override {}
    void SetOnComposeMail(std::function<void(const QString&)>) override {}
    void SetOnWriteSms(std::function<void(const QString&)>) override {}
    int Shown = 0;
};

TEST_F(MainFormAlert, AutomaticAnswerOfAMailAcceptsItAndMarksItsReply)
{
    FinderProbe finder;
    Frm->Finder = &finder;
    Server.On(QStringLiteral("acceptContact"), [](ccsim::TCcSession& S) { S.Send(Talking(8, true)); });
    Start();
    Apply(Offer({"acceptContact"}, Contact(8, "emailserver")), [&] { return Frm->MainButton(6)->isEnabled(); });
    Frm->RunTimer("AutoAnswerTimer");
    // Read straight after the tick with no wait, so the test relies on the request having reached
    // the server by the time RunTimer returns. The second count shows that a mail isn't answered
    // with the function meant for calls.
    EXPECT_EQ(Server.Count(QStringLiteral("acceptContact")), 1);
    EXPECT_EQ(Server.Count(QStringLiteral("acceptIncCall")), 0);
    EXPECT_TRUE(Frm->AcceptEmailInitiated());
    // Not minimised, and the finder is shown only after an answered call.
    EXPECT_EQ(Frm->Minimizes, 0);
    EXPECT_EQ(finder.Shown, 0);
}

// The counterpart of the mail test: the same tick on a call sends acceptIncCall, shows the finder
// once and leaves the mail mark unset.
TEST_F(MainFormAlert, AnsweredCallShowsTheOpenFinder)
{
    FinderProbe finder;
    Frm->Finder = &finder;
    Server.On(QStringLiteral("acceptIncCall"), [](ccsim::TCcSession& S) { S.Send(Talking(7, true)); });
    Start();
    Apply(Offer({"acceptIncCall"}, Contact(7)), [&] { return Frm->MainButton(2)->isEnabled(); });
    Frm->RunTimer("AutoAnswerTimer");
    EXPECT_EQ(Server.Count(QStringLiteral("acceptIncCall")), 1);
    EXPECT_EQ(finder.Shown, 1);
    EXPECT_FALSE(Frm->AcceptEmailInitiated());
}

TEST_F(MainFormAlert, RefusedAutomaticAnswerKeepsRingingAndTheAnswerAvailable)
{
    Frm->ClientConfigs = {{"sound_tl", "on"}, {"deact_on_accept", "on"}};
    // The server answers the request, and unlocks the window, but with a failure and no new state.
    // The contact is therefore still on offer when the checks run.
    Server.On(QStringLiteral("acceptIncCall"), [](ccsim::TCcSession& S) {
        S.Send(H + QStringLiteral(R"(operationFailed=[(unLock=true~errorId=7~function=acceptIncCall~reason=notAllowed~severity=minor)~()]})"));
    });
    Start();
    Apply(Offer({"acceptIncCall"}, Contact(7)), [&] { return Frm->MainButton(2)->isEnabled(); });
    Frm->RunTimer("AutoAnswerTimer");
    EXPECT_EQ(Server.Count(QStringLiteral("acceptIncCall")), 1);
    // Stays at zero although deact_on_accept is on: minimising depends on the answer having
    // succeeded, not on its having been sent.
    EXPECT_EQ(Frm->Minimizes, 0);
    EXPECT_TRUE(Frm->Timer("IncomingCallSoundTimer")->isActive());
    EXPECT_TRUE(Frm->MainButton(2)->isEnabled());
}

TEST_F(MainFormAlert, AutomaticAnswerWithoutAnAnswerFunctionSendsNothing)
{
    Start();
    // The contact is there, but the server grants neither answer any more.
    Apply(Talking(7, false), [&] { return Frm->GetActiveContact() != nullptr; });
    Frm->RunTimer("AutoAnswerTimer");
    // Without any contact it says so.
    ccsim::TCcState idle;
    // No functions and an empty contact list, so the window drops its active contact. The second
    // tick thereby takes another path than the first, which had a contact but no right to answer
    // it.
    idle.StateName = QStringLiteral("idle");
    idle.Functions = QStringList{};
    idle.WithContactList = true;
    Apply(idle.Text(), [&] { return Frm->GetActiveContact() == nullptr; });
    Frm->RunTimer("AutoAnswerTimer");
    // A round trip that is answered proves the two ticks sent nothing before it.
    Server.On(QStringLiteral("pauseAgent"), [](ccsim::TCcSession& S) { S.Send(State("paused", "", "", true)); });
    // The idle state granted no functions, so the action is enabled by hand for the round trip.
    // Both counts are read after it because requests on one connection arrive in the order they
    // were sent.
    Frm->Action("actPause")->setEnabled(true);
    Frm->actPauseExecute();
    EXPECT_EQ(Server.Count(QStringLiteral("acceptIncCall")), 0);
    EXPECT_EQ(Server.Count(QStringLiteral("acceptContact")), 0);
}

TEST_F(MainFormAlert, NeverArrivedDelayEndsOnTheThirdButtonAndTheReminderNeedsAContact)
{
    Start();
    // Started by hand so that the later check means something: on a timer that was not running,
    // "inactive" would hold without the handler doing anything. The reminder timer below is
    // started for the same reason.
    Frm->Timer("NeverArrivedTimer")->start();
    Frm->RunTimer("NeverArrivedTimer");
    EXPECT_FALSE(Frm->Timer("NeverArrivedTimer")->isActive());
    EXPECT_TRUE(Frm->Action("actNeverArrived")->isEnabled());
    EXPECT_TRUE(Frm->MainButton(3)->isEnabled());
    EXPECT_EQ(Frm->MainButton(3)->text(), Frm->Action("actNeverArrived")->text());
    // No active contact (and no reminder window here): the tick only stops the timer.
    Frm->Timer("ReminderDialogTimer")->start();
    Frm->RunTimer("ReminderDialogTimer");
    EXPECT_FALSE(Frm->Timer("ReminderDialogTimer")->isActive());
}

// ---- operator keys ------------------------------------------------------------------------------

struct KeyRow {
    const char* Name;
    const char* Functions;      // granted, "~"-joined
    int Key;
    Qt::KeyboardModifiers Modifiers;
    const char* Request;        // the request the server receives, "" none
    const char* EditGets;       // text of the focused edit afterwards
};
void PrintTo(const KeyRow& R, std::ostream* Os) { *Os << R.Name; }

class MainFormOperatorKeys : public MainFormAlert, public ::testing::WithParamInterface<KeyRow> {};

// Presses one key in a text field of the main window and checks both outcomes: which operation
// ran, and what the field received. A key that runs an operation must not type as well, and one
// that runs nothing must type as usual.
TEST_P(MainFormOperatorKeys, KeypadKeyRunsTheGrantedOperation)
{
    const KeyRow& r = GetParam();
    // The handlers of the contact operations are another room's; here each sends its request.
    const QMap<QString, QString> requests = {{"actAnswer", "acceptIncCall"},
                                             {"actAcceptIncCallUnknown", "acceptIncCallUnknown"},
                                             {"actTransferContact", "transferContact"},
                                             {"actDrop", "dropCall"},
                                             {"actCancelInquiry", "cancelInquiry"},
                                             {"actRetrieveContact", "retrieveContact"},
                                             {"actAlternate", "alternateCalls"}};
    QStringList ran;
    // The name is captured by value because the iterator moves on, while the list is captured by
    // reference so that all handlers write to the same one.
    for (auto it = requests.begin(); it != requests.end(); ++it)
        Frm->Action(it.key())->OnExecute = [&ran, name = it.value()] { ran << name; };
    Start();
    const QStringList granted = QString::fromLatin1(r.Functions).split(QLatin1Char('~'), Qt::SkipEmptyParts);
    // Waits for the contact and not for a button, because the rows grant different functions and
    // no single button is enabled in all of them.
    Apply(Offer(granted, Contact(7)), [&] { return Frm->GetActiveContact() != nullptr; });
    // A panel's edit field inside the main window has the focus.
    auto* edit = new QLineEdit(Frm->PanelManager());
    edit->show();
    Frm->activateWindow();
    edit->setFocus();
    ASSERT_TRUE(waitFor([&] { return QApplication::focusWidget() == edit; }));
    const QString text = OperatorKeyText(r.Key);
    // The text travels with the key, as it would from a keyboard; a text field inserts that text,
    // so without it the rows expecting "+" could not pass. sendEvent delivers at once, which is
    // why the results are checked without a wait.
    QKeyEvent press(QEvent::KeyPress, r.Key, r.Modifiers, text);
    QApplication::sendEvent(edit, &press);
    // Compares the whole list, so a second operation started by the same key fails the row too. An
    // empty Request stands for an empty list, not for a list with an empty name.
    EXPECT_EQ(ran, QString::fromLatin1(r.Request).isEmpty() ? QStringList() : QStringList{QString::fromLatin1(r.Request)});
    EXPECT_EQ(edit->text(), QString::fromLatin1(r.EditGets));
}

const Qt::KeyboardModifiers Keypad = Qt::KeypadModifier;
// Where two functions are granted, the row fixes which one wins: with acceptIncCall and
// transferContact, plus answers; with dropCall and cancelInquiry, minus drops. The decimal key has
// two rows because it reports a period or a comma, depending on the keyboard layout.
INSTANTIATE_TEST_SUITE_P(
    Keys, MainFormOperatorKeys,
    ::testing::Values(KeyRow{"PlusAnswers", "acceptIncCall~transferContact", Qt::Key_Plus, Keypad, "acceptIncCall", ""},
                      KeyRow{"PlusAnswersALightCall", "acceptIncCallUnknown~transferContact", Qt::Key_Plus, Keypad,
                             "acceptIncCallUnknown", ""},
                      KeyRow{"PlusTransfers", "transferContact", Qt::Key_Plus, Keypad, "transferContact", ""},
                      KeyRow{"PlusWithNothingGrantedTypes", "dropCall", Qt::Key_Plus, Keypad, "", "+"},
                      KeyRow{"MainKeyboardPlusTypes", "acceptIncCall", Qt::Key_Plus, Qt::NoModifier, "", "+"},
                      KeyRow{"MinusDrops", "dropCall~cancelInquiry", Qt::Key_Minus, Keypad, "dropCall", ""},
                      KeyRow{"MinusCancelsTheInquiry", "cancelInquiry", Qt::Key_Minus, Keypad, "cancelInquiry", ""},
                      KeyRow{"DecimalPeriodRetrieves", "retrieveContact", Qt::Key_Period, Keypad, "retrieveContact", ""},
                      KeyRow{"DecimalCommaRetrieves", "retrieveContact", Qt::Key_Comma, Keypad, "retrieveContact", ""},
                      KeyRow{"DivideAlternates", "alternateCalls", Qt::Key_Slash, Keypad, "alternateCalls", ""}),
    [](const ::testing::TestParamInfo<KeyRow>& I) { return std::string(I.param.Name); });

TEST_F(MainFormAlert, KeypadPlusInTheLogoutDialogIsNotAnOperatorKey)
{
    QStringList ran;
    Frm->Action("actAnswer")->OnExecute = [&ran] { ran << "answer"; };
    Start();
    Apply(Offer({"acceptIncCall"}, Contact(7)), [&] { return Frm->MainButton(2)->isEnabled(); });
    // Shown and not executed, so the test keeps control. The offer is still live and the answer
    // granted, which leaves the window that receives the key as the one thing that differs from
    // the keypad rows.
    TLogoutFrm dialog(Frm.get());
    dialog.show();
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Plus, Qt::KeypadModifier, QStringLiteral("+"));
    QApplication::sendEvent(dialog.edtComment, &press);
    EXPECT_TRUE(ran.isEmpty());
}

// ---- the exception guard ------------------------------------------------------------------------

TEST_F(MainFormAlert, AFailingHandlerReachesTheProgramsHandlerAndNothingOnceTerminating)
{
    Start();
    // Collects the message boxes noted in the journal so far. The list isn't emptied between the
    // steps, so the later checks expect it to stay at 1 where no new box may appear.
    auto boxes = [this] { return W.J.With(QStringLiteral("box: ")); };
    TFrmAction* about = Frm->Action("actAbout");
    about->setEnabled(true);
    about->OnExecute = [] { throw Exception(QStringLiteral("boom")); };
    about->trigger();
    // An assertion and not an expectation, because the next line takes the first element and needs
    // one to exist.
    ASSERT_EQ(boxes().size(), 1) << W.J.Lines().join("\n").toStdString();
    EXPECT_EQ(boxes().first(), "box: Ixo Vazad event: boom, Sender = TMainFrm \rNB! This is recorded in the log");
    // A socket failure is only logged.
    about->OnExecute = [] { throw ESocketError(QStringLiteral("link down")); };
    about->trigger();
    EXPECT_EQ(boxes().size(), 1);
    // Once the program ends, nothing at all.
    W.App.Terminate();
    about->OnExecute = [] { throw Exception(QStringLiteral("late")); };
    about->trigger();
    EXPECT_EQ(boxes().size(), 1);
}

// ---- log-out dialog and activity panel ----------------------------------------------------------

struct LogoutRow {
    const char* Name;
    int Key;        // Escape, or else the OK button
    bool Closes;
};
void PrintTo(const LogoutRow& R, std::ostream* Os) { *Os << R.Name; }

class MainFormLogout : public MainFormAlert, public ::testing::WithParamInterface<LogoutRow> {};

TEST_P(MainFormLogout, CloseAsksInTheLogoutDialog)
{
    const LogoutRow& r = GetParam();
    // Closing pauses the agent first.
    Server.On(QStringLiteral("pauseAgent"), [](ccsim::TCcSession& S) {
        S.Send(State("paused", "activateAgent", "paused", true));
    });
    Server.On(QStringLiteral("logoutStatusRequest"), [](ccsim::TCcSession& S) {
        S.Send(H + QStringLiteral(R"(logoutStatus=[(unLock=true~result=none)]})"));
    });
    Frm->RealLogoutDialog = true;
    Start();
    QString title, question;
    // Starts as true, the opposite of what is expected, so the check at the end can't pass unless
    // the dialog was really found and read.
    bool groupEnabled = true;
    // The dialog is answered from the loop its exec runs.
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        // Gives null while no modal window is open or while another kind is, and the timer simply
        // tries again 20 ms later.
        auto* dialog = qobject_cast<TLogoutFrm*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        // Stopped before the dialog is answered, so that a further tick can't answer it twice. The
        // texts are copied first as well, since the dialog may be gone once the key or the click
        // is handled.
        poll.stop();
        title = dialog->windowTitle();
        question = dialog->lblConfirmationMessage->text();
        groupEnabled = dialog->gbAttendantMessage->isEnabled();
        if (r.Key == Qt::Key_Escape) {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QApplication::sendEvent(dialog, &press);
        } else {
            dialog->btnOk->click();
        }
    });
    poll.start(20);
    Frm->close();
    // When the program should end, this returns as soon as it does, with 60 seconds as the limit.
    // For Escape it waits the full 300 ms to give an unwanted end time to show. The result is
    // dropped here because Terminated is compared with the row below.
    waitFor([this] { return W.App.Terminated(); }, std::chrono::milliseconds(r.Closes ? 60000 : 300));
    EXPECT_EQ(title, "Confirm");
    EXPECT_EQ(question, "Exit Ixo Vazad?");
    // No activity is allowed at log-out for this agent: nothing to choose.
    EXPECT_FALSE(groupEnabled);
    EXPECT_EQ(W.App.Terminated(), r.Closes);
    EXPECT_EQ(Server.Count(QStringLiteral("setAttendantMsg")), 0);
}

INSTANTIATE_TEST_SUITE_P(Answers, MainFormLogout,
                         ::testing::Values(LogoutRow{"OkLogsOut", Qt::Key_Enter, true},
                                           LogoutRow{"EscapeStays", Qt::Key_Escape, false}),
                         [](const ::testing::TestParamInfo<LogoutRow>& I) { return std::string(I.param.Name); });

TEST_F(MainFormAlert, TheActivityActionOpensOneActivityPanel)
{
    Start();
    Frm->actOpenAttendantMsgExecute();
    TBasePanel* panel = Frm->PanelManager()->GetPanel(QStringLiteral("AttendantMsg"), false);
    ASSERT_NE(panel, nullptr);
    EXPECT_NE(dynamic_cast<TAttendantMsgFrm*>(panel), nullptr);
    EXPECT_EQ(panel->Caption(), "Activity");
    Frm->actOpenAttendantMsgExecute();
    // The second call has to reuse the panel that is already open; the count would be 2 if each
    // call created its own.
    EXPECT_EQ(Frm->PanelManager()->Count(), 1);
}

// ---- the focus after a state -----------------------------------------------------------------

TEST_F(MainFormAlert, AFocusedButtonThatAStateDisablesHandsTheFocusToTheMainMenu)
{
    Start();
    Apply(Offer({"acceptIncCall", "dropCall"}, Contact(7)), [&] { return Frm->MainButton(2)->isEnabled(); });
    QAbstractButton* answer = Frm->MainButton(2);
    Frm->activateWindow();
    answer->setFocus();
    ASSERT_TRUE(waitFor([&] { return QApplication::focusWidget() == answer; }));
    // Answering is no longer granted: the focus goes to the main menu, not to whatever Qt chose.
    Apply(Offer({"dropCall"}, Contact(7)), [&] { return !answer->isEnabled(); });
    EXPECT_EQ(QApplication::focusWidget(), Frm->findChild<QWidget*>(QStringLiteral("btnMainMenu")));

    // A control that keeps its right keeps the focus.
    auto* edit = new QLineEdit(Frm->PanelManager());
    edit->show();
    edit->setFocus();
    ASSERT_TRUE(waitFor([&] { return QApplication::focusWidget() == edit; }));
    // The reverse change, with the focus elsewhere: granting the answer again must not draw the
    // focus to the button or to the main menu.
    Apply(Offer({"acceptIncCall", "dropCall"}, Contact(7)), [&] { return answer->isEnabled(); });
    EXPECT_EQ(QApplication::focusWidget(), edit);
}

} // namespace
