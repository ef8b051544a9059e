/*
 * Checks, table by table, how granted functions, rights and settings become button bindings,
 * enabled actions, shortcuts, effects and timer intervals. A state row is computed in two passes,
 * first with an earlier function list and then with the one under test, because some bindings
 * depend on what was there before. Function-data rows need a single call and list each expected
 * result. The remaining tests cover the reminder timer and the arithmetic of intervals at its
 * limits.
 */
#include "agent/gui/main/ActionStatesU.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>

// This file's own names, apart from those of the test files compiled with it.
namespace ActionStatesTestFile {

namespace {

using A = TMainAction;
using Buttons = std::array<A, MainButtonCount>;

// Collects the enabled actions by value, starting at 1, so value 0 is never reported.
std::set<A> EnabledSet(const TActionState& s)
{
    std::set<A> out;
    for (int i = 1; i < MainActionCount; ++i)
        if (s.Enabled[std::size_t(i)])
            out.insert(A(i));
    return out;
}

// Sets are compared as text so that a failure prints action names instead of enum numbers. The set
// is sorted, so the order in which a row lists its actions does not matter.
std::string Describe(const std::set<A>& s)
{
    std::string out;
    for (A a : s)
        out += MainActionName(a).toStdString() + " ";
    return out;
}

// Each action is written next to its button, which shows at once which button differs in a failed
// comparison.
std::string Describe(const Buttons& b)
{
    std::string out;
    for (int i = 0; i < MainButtonCount; ++i)
        out += MainButtonName(i).toStdString() + "=" + MainActionName(b[i]).toStdString() + " ";
    return out;
}

// The agent of most rows: may pause, a presence message to choose.
TSetStateInput BaseInput()
{
    TSetStateInput in;
    // These two inputs enable nothing by themselves: NothingGranted runs with both and expects no
    // enabled action.
    in.ExecuteRights = {QStringLiteral("presenceMsg")};
    in.AttendantMessagesAvailable = true;
    return in;
}

// The bindings expected when no function is granted, one entry for each button index. Rows state
// only their differences from it, by way of With.
const Buttons Reset{A::actOpenAttendantMsg, A::actAnswer,   A::actMakeCall,        A::actDrop,
                    A::actActivate,         A::actAcceptContact, A::actInquiryPlaceInQ, A::actDropContact};

// Works on a copy, so Reset stays as it is for the next row. Should a button be listed twice, the
// later pair stands.
Buttons With(Buttons b, std::initializer_list<std::pair<TMainButton, A>> changes)
{
    for (const auto& [button, action] : changes)
        b[button] = action;
    return b;
}

// One case of the table. A null context leaves the input of BaseInput unchanged, and a null more
// means that buttons and enabled actions are the whole check.
struct StateRow {
    const char* name;
    TFunctionSet previous;  // the list before (from a fresh window)
    TFunctionSet functions; // the list under test
    std::function<void(TSetStateInput&)> context;
    Buttons buttons;
    std::set<A> enabled;
    std::function<void(const TSetStateResult&)> more;
};
// GoogleTest finds this by argument type and prints the row's name; without it a failure would
// show the raw bytes of the struct.
void PrintTo(const StateRow& r, std::ostream* os) { *os << r.name; }

TSetStateResult RunRow(const StateRow& r)
{
    TSetStateInput in = BaseInput();
    if (r.context)
        r.context(in);
    // Copied after the context ran, so rights, active contact and flags are the same in both
    // passes and only the function list differs.
    TSetStateInput before = in;
    before.Functions = r.previous;
    // Runs even when the earlier list is empty, so the second pass starts from a computed state
    // and not from Initial. Of the first pass only the state goes on; its effects are dropped.
    // AlternateCallsKeepsThreeSevenEight depends on this: buttons three, seven and eight keep
    // their bindings from the first pass although those actions are no longer enabled.
    const TActionState previous = ComputeSetState(before, TActionState::Initial()).State;
    in.Functions = r.functions;
    return ComputeSetState(in, previous);
}

class SetStateTable : public testing::TestWithParam<StateRow> {};

// The expectations do not stop at the first failure, so one run shows wrong buttons and wrong
// actions together.
TEST_P(SetStateTable, BindsButtonsAndEnablesActions)
{
    const StateRow& r = GetParam();
    const TSetStateResult res = RunRow(r);
    EXPECT_EQ(Describe(res.State.Buttons), Describe(r.buttons));
    EXPECT_EQ(Describe(EnabledSet(res.State)), Describe(r.enabled));
    if (r.more)
        r.more(res);
}

QKeySequence K(Qt::Key k) { return QKeySequence(k); }

// Makes a chat the active contact, type and medium alike, for the rows about ending one.
void OnChat(TSetStateInput& in)
{
    in.HasActiveContact = true;
    in.ActiveType = ctChat;
    in.ActiveMedia = QStringLiteral("chat");
}

// The columns are name, earlier functions, functions under test, context, buttons, enabled actions
// and further checks. An empty earlier list stands for a window that had nothing granted yet.
const StateRow StateRows[] = {
    {"NothingGranted", {}, {}, nullptr, Reset, {},
     [](const TSetStateResult& r) {
         EXPECT_TRUE(r.Effects.StopAlert);
         // A shortcut stays listed while its action is disabled: nothing is enabled in this row,
         // yet actAnswer has F2.
         EXPECT_EQ(r.State.ShortCuts.value(A::actAnswer), K(Qt::Key_F2));
         EXPECT_EQ(r.State.ShortCuts.value(A::actAcceptIncCallUnknown), K(Qt::Key_F13));
         EXPECT_EQ(r.State.MenuMuteCaption, QStringLiteral("Mute on"));
         EXPECT_EQ(r.State.DropContactCaption, QStringLiteral("Close"));
         EXPECT_FALSE(r.State.WorkLevelEnabled);
     }},
    {"ReadyAgent", {}, {afPauseAgent, afCreateCall, afSetWorkLevel}, nullptr,
     With(Reset, {{btnOne, A::actPause}}),
     {A::actPause, A::actMakeCall, A::actOpenAttendantMsg, A::actOpenAttendantMsgMenu},
     [](const TSetStateResult& r) {
         // afSetWorkLevel adds no action to the enabled set; it shows only in this flag.
         EXPECT_TRUE(r.State.WorkLevelEnabled);
         EXPECT_TRUE(r.Effects.AttendantMsgEnabled);
         EXPECT_FALSE(r.Effects.CallIncomingContact);
     }},
    {"PausedWithoutPresenceRight", {}, {afActivateAgent},
     [](TSetStateInput& in) { in.ExecuteRights.clear(); }, With(Reset, {{btnOne, A::actOpenAttendantMsg}}),
     {A::actActivate}, nullptr},
    {"AcceptIncCallAndAcceptContactIsAnAccept", {}, {afAcceptIncCall, afAcceptContact}, nullptr, Reset,
     {A::actAcceptContact},
     [](const TSetStateResult& r) {
         // With both functions granted only actAcceptContact is enabled, not actAnswer, but the
         // contact still counts as an incoming call and the alert is not stopped.
         EXPECT_TRUE(r.Effects.CallIncomingContact);
         EXPECT_TRUE(r.Effects.ResetAnswerFont);
         EXPECT_FALSE(r.Effects.StopAlert);
         EXPECT_EQ(r.State.ShortCuts.value(A::actAcceptContact), K(Qt::Key_F10));
         EXPECT_EQ(r.State.ActionForKey(K(Qt::Key_F10)), A::actAcceptContact);
         // The lookup by key skips disabled actions: actAnswer is not enabled here, so F2 finds
         // nothing.
         EXPECT_EQ(r.State.ActionForKey(K(Qt::Key_F2)), A::None);
     }},
    {"IncomingCall", {}, {afAcceptIncCall}, nullptr, Reset, {A::actAnswer},
     [](const TSetStateResult& r) {
         EXPECT_TRUE(r.Effects.CallIncomingContact);
         EXPECT_TRUE(r.Effects.ResetAcceptFont);
         EXPECT_EQ(r.State.ActionForKey(K(Qt::Key_F2)), A::actAnswer);
     }},
    {"AcceptIncCallUnknownSwapsF2AndF13", {}, {afAcceptIncCall, afAcceptIncCallUnknown}, nullptr,
     With(Reset, {{btnTwo, A::actAcceptIncCallUnknown}}), {A::actAnswer, A::actAcceptIncCallUnknown},
     [](const TSetStateResult& r) {
         // F2 moves to the accept of an unknown caller and actAnswer takes F13, the reverse of
         // what NothingGranted expects. The answer entry of the menu follows F2.
         EXPECT_EQ(r.State.ShortCuts.value(A::actAnswer), K(Qt::Key_F13));
         EXPECT_EQ(r.State.ShortCuts.value(A::actAcceptIncCallUnknown), K(Qt::Key_F2));
         EXPECT_EQ(r.State.MenuAnswer, A::actAcceptIncCallUnknown);
     }},
    {"UnknownGoneGivesF2Back", {afAcceptIncCall, afAcceptIncCallUnknown}, {afAcceptIncCall}, nullptr, Reset,
     {A::actAnswer},
     [](const TSetStateResult& r) {
         // The first pass left the two keys swapped. The second has to undo that, so the swap must
         // not be carried over with the previous state.
         EXPECT_EQ(r.State.ShortCuts.value(A::actAnswer), K(Qt::Key_F2));
         EXPECT_EQ(r.State.MenuAnswer, A::actAnswer);
     }},
    {"AlternateCallsKeepsThreeSevenEight", {afRetrieveContact, afTransferContact, afMakeConference},
     {afAlternateCalls}, nullptr,
     With(Reset, {{btnThree, A::actRetrieveContact}, {btnFour, A::actAlternate}, {btnSeven, A::actTransferContact},
                  {btnEight, A::actConference}}),
     {A::actAlternate}, nullptr},
    {"WithoutAlternateThreeSevenEightReset", {afRetrieveContact, afTransferContact, afMakeConference}, {}, nullptr,
     Reset, {}, nullptr},
    {"FeedbackAndCloseEndWithF11OnClose", {}, {afFeedback, afDropContact}, nullptr, Reset,
     {A::actFeedback, A::actDropContact},
     [](const TSetStateResult& r) {
         // When both are granted, closing keeps F11 and the eighth button, and feedback moves to
         // F14 and is hinted at by the button's arrow.
         EXPECT_EQ(r.State.ShortCuts.value(A::actDropContact), K(Qt::Key_F11));
         EXPECT_EQ(r.State.ShortCuts.value(A::actFeedback), K(Qt::Key_F14));
         EXPECT_TRUE(r.State.EightMenuArrow);
         // value() gives an empty string when the log has fewer than two entries, so a missing
         // entry fails the comparison and does not stop the test program.
         EXPECT_EQ(r.Effects.DebugLog.value(1), QStringLiteral("Feedback Active"));
     }},
    {"FeedbackAloneTakesF11", {}, {afFeedback}, nullptr, With(Reset, {{btnEight, A::actFeedback}}),
     {A::actFeedback},
     [](const TSetStateResult& r) {
         EXPECT_EQ(r.State.ActionForKey(K(Qt::Key_F11)), A::actFeedback);
         // actDropContact must have lost its key altogether, or F11 would be listed for two
         // actions.
         EXPECT_FALSE(r.State.ShortCuts.contains(A::actDropContact));
     }},
    {"FeedbackGoneClosesItsPanel", {afFeedback}, {}, [](TSetStateInput& in) { in.FeedbackPanelOpen = true; }, Reset,
     {},
     [](const TSetStateResult& r) {
         // The panel is marked open in both passes, but only the second lacks afFeedback, and that
         // is what asks for the closing.
         EXPECT_EQ(r.Effects.Feedback, TFeedbackStep::Close);
         EXPECT_FALSE(r.State.EightMenuArrow);
         EXPECT_FALSE(r.Effects.FeedbackEnableSendingNoReschedule);
     }},
    {"FeedbackReopenedFromCache", {}, {afFeedback},
     [](TSetStateInput& in) {
         // The function list is that of FeedbackAloneTakesF11. The active contact with cached
         // feedback makes the difference: the panel is to be opened again from the cache.
         in.HasActiveContact = true;
         in.ActiveContactId = 7;
         in.FeedbackCachedForActive = true;
     },
     With(Reset, {{btnEight, A::actFeedback}}), {A::actFeedback},
     [](const TSetStateResult& r) {
         EXPECT_EQ(r.Effects.Feedback, TFeedbackStep::OpenFromCache);
         EXPECT_TRUE(r.Effects.FeedbackEnableSendingNoReschedule);
     }},
    {"FeedbackCloseAndBothMutePutF14OnTwo", {}, {afFeedback, afDropContact, afMuteCall, afUnMuteCall}, nullptr,
     Reset, {A::actFeedback, A::actDropContact, A::actMute, A::actUnmute},
     [](const TSetStateResult& r) {
         EXPECT_EQ(r.State.ShortCuts.value(A::actFeedback), K(Qt::Key_F14));
         EXPECT_EQ(r.State.ShortCuts.value(A::actMute), K(Qt::Key_F14));
         // Feedback and mute both hold F14 here and both are enabled, so the lookup has to choose:
         // feedback wins. Unmuting has F8 to itself and also takes the menu entry.
         EXPECT_EQ(r.State.ActionForKey(K(Qt::Key_F14)), A::actFeedback);
         EXPECT_EQ(r.State.ActionForKey(K(Qt::Key_F8)), A::actUnmute);
         EXPECT_EQ(r.State.MenuMute, A::actUnmute);
     }},
    {"ChatWrapupShowsDropAndTerminate", {}, {afDropContact}, OnChat,
     With(Reset, {{btnFour, A::actTerminateWrapup}}), {A::actDropContact},
     [](const TSetStateResult& r) {
         // For a chat the caption is "Drop", where NothingGranted expects "Close". Button four
         // already shows actTerminateWrapup, though it stays disabled until afTerminateWrapup is
         // granted.
         EXPECT_EQ(r.State.DropContactCaption, QStringLiteral("Drop"));
         EXPECT_FALSE(r.Effects.ActivateChatPanels);
     }},
    {"ChatWrapupTerminateGranted", {}, {afDropContact, afTerminateWrapup}, OnChat,
     With(Reset, {{btnFour, A::actTerminateWrapup}}), {A::actDropContact, A::actTerminateWrapup},
     [](const TSetStateResult& r) { EXPECT_TRUE(r.Effects.ActivateChatPanels); }},
    {"TerminateWrapupNotForACall", {}, {afTerminateWrapup},
     [](TSetStateInput& in) {
         // The function alone is not enough: with an inbound call active, the action is neither
         // bound to a button nor enabled.
         in.HasActiveContact = true;
         in.ActiveType = ctInbound;
         in.ActiveMedia = QStringLiteral("call");
     },
     Reset, {}, nullptr},
    {"MailCloseWaitsForTheReply", {}, {afDropContact},
     [](TSetStateInput& in) {
         in.HasActiveContact = true;
         in.ActiveType = ctMailServer;
         in.ActiveMedia = QStringLiteral("email");
         // afDropContact is granted, but this flag holds the closing back, so the enabled set
         // stays empty.
         in.MailMayClose = false;
     },
     Reset, {}, nullptr},
    {"WorkItemClosesWhateverPanels", {}, {afDropContact},
     [](TSetStateInput& in) {
         in.HasActiveContact = true;
         in.ActiveType = ctMailServer;
         // Overrides the false MailMayClose below, which by itself would keep the contact open as
         // in the row before.
         in.ActiveIsWorkItem = true;
         in.MailMayClose = false;
     },
     Reset, {A::actDropContact}, nullptr},
    {"MuteGranted", {}, {afMuteCall}, nullptr, Reset, {A::actMute},
     [](const TSetStateResult& r) {
         // The action that can be used now gets F8 and its counterpart waits on F14. The next row
         // expects the same pair turned round, starting from a state where muting was granted.
         EXPECT_EQ(r.State.ShortCuts.value(A::actMute), K(Qt::Key_F8));
         EXPECT_EQ(r.State.ShortCuts.value(A::actUnmute), K(Qt::Key_F14));
         EXPECT_EQ(r.State.MenuMute, A::actMute);
         EXPECT_EQ(r.State.MenuMuteCaption, QStringLiteral("Mute on"));
     }},
    {"MutedShowsMuteOff", {afMuteCall}, {afUnMuteCall}, nullptr, Reset, {A::actUnmute},
     [](const TSetStateResult& r) {
         EXPECT_EQ(r.State.ShortCuts.value(A::actUnmute), K(Qt::Key_F8));
         EXPECT_EQ(r.State.ShortCuts.value(A::actMute), K(Qt::Key_F14));
         EXPECT_EQ(r.State.MenuMute, A::actUnmute);
         EXPECT_EQ(r.State.MenuMuteCaption, QStringLiteral("Mute off"));
     }},
    {"CallEndedMuteOnAgain", {afUnMuteCall}, {}, nullptr, Reset, {},
     [](const TSetStateResult& r) { EXPECT_EQ(r.State.MenuMuteCaption, QStringLiteral("Mute on")); }},
    {"CancelOutCallWithoutRight", {}, {afCancelOutCall, afDropCall}, nullptr, Reset, {A::actDrop}, nullptr},
    {"CancelOutCallWithRight", {}, {afCancelOutCall, afDropCall},
     [](TSetStateInput& in) { in.UseRights << QStringLiteral("cancelOutCall"); },
     With(Reset, {{btnFour, A::actCancelOutCall}}), {A::actDrop, A::actCancelOutCall}, nullptr},
    {"ParkCallByRight", {}, {afParkContact, afActivateContactAndPark},
     [](TSetStateInput& in) {
         // The medium decides which right counts. Here the medium is a call and the rights are for
         // calls, so both park functions take effect.
         in.HasActiveContact = true;
         in.ActiveMedia = QStringLiteral("call");
         in.ActiveType = ctInbound;
         in.ExecuteRights << QStringLiteral("parkCall");
         in.UseRights << QStringLiteral("parkCall");
     },
     With(Reset, {{btnSix, A::actPark}}), {A::actPark, A::actActivateContact},
     [](const TSetStateResult& r) { EXPECT_TRUE(r.Effects.SixFontWindowText); }},
    {"ParkMailWithoutMailRight", {}, {afParkContact, afActivateContactAndPark},
     [](TSetStateInput& in) {
         // The rights are those of the row before, but parkCall does not cover an e-mail, so
         // neither park function enables anything.
         in.HasActiveContact = true;
         in.ActiveMedia = QStringLiteral("email");
         in.ActiveType = ctMailServer;
         in.ExecuteRights << QStringLiteral("parkCall");
         in.UseRights << QStringLiteral("parkCall");
     },
     Reset, {}, nullptr},
    {"RescheduleWinsOverPark", {}, {afParkContact, afRescheduleContact},
     [](TSetStateInput& in) {
         // Both actions end up enabled, but button six can show only one of them, and it shows the
         // reschedule.
         in.HasActiveContact = true;
         in.ActiveMedia = QStringLiteral("chat");
         in.ExecuteRights << QStringLiteral("parkChat");
         in.UseRights << QStringLiteral("rescheduleCall");
     },
     With(Reset, {{btnSix, A::actRescheduleContact}}), {A::actPark, A::actRescheduleContact}, nullptr},
    {"AskForContactPlain", {}, {afAskForContact}, nullptr, Reset, {A::actAskForContact},
     [](const TSetStateResult& r) { EXPECT_TRUE(r.Effects.AskForContactEnabled); }},
    {"AskForContactNotReadyWithoutRight", {}, {afAskForContactNotReady}, nullptr, Reset, {}, nullptr},
    {"AskForContactNotReadyWithRight", {}, {afAskForContactNotReady},
     [](TSetStateInput& in) { in.UseRights << QStringLiteral("askConNotReady"); }, Reset, {A::actAskForContact},
     nullptr},
    {"AskForContactAndParkNeedsParking", {}, {afAskForContactAndPark},
     [](TSetStateInput& in) {
         // The right to ask while not ready is there, but the active call could not be parked for
         // want of parkCall, so the action stays disabled.
         in.UseRights << QStringLiteral("askConNotReady");
         in.HasActiveContact = true;
         in.ActiveMedia = QStringLiteral("call");
     },
     Reset, {}, nullptr},
    {"AskForContactAndParkParkable", {}, {afAskForContactAndPark},
     [](TSetStateInput& in) {
         in.UseRights << QStringLiteral("askConNotReady");
         // The one difference from the row before, and enough to enable the action.
         in.ExecuteRights << QStringLiteral("parkCall");
         in.HasActiveContact = true;
         in.ActiveMedia = QStringLiteral("call");
     },
     Reset, {A::actAskForContact}, nullptr},
    {"PauseWhileAutomaticPauseRuns", {}, {}, [](TSetStateInput& in) { in.PauseTimerActive = true; },
     With(Reset, {{btnOne, A::actPause}}), {A::actPause}, nullptr},
    {"NeverArrivedFirstTime", {}, {afNeverArrived},
     [](TSetStateInput& in) { in.EmailNotReceivedDelay = QStringLiteral("20"); },
     With(Reset, {{btnThree, A::actNeverArrived}}), {A::actNeverArrived},
     [](const TSetStateResult& r) {
         // The setting is logged as the text that was configured, not as computed milliseconds.
         EXPECT_TRUE(r.Effects.DebugLog.contains(QStringLiteral("NeverArrived activated in this time: 20")));
     }},
    {"NeverArrivedWaitsForItsTimer", {}, {afNeverArrived},
     [](TSetStateInput& in) { in.NeverArrivedTimerActive = true; },
     With(Reset, {{btnThree, A::actNeverArrived}}), {},
     [](const TSetStateResult& r) { EXPECT_EQ(r.Effects.DebugLog.size(), 1); }},
    {"NeverArrivedAgainStaysWithoutNewEntry", {afNeverArrived}, {afNeverArrived}, nullptr,
     With(Reset, {{btnThree, A::actNeverArrived}}), {A::actNeverArrived},
     [](const TSetStateResult& r) { EXPECT_EQ(r.Effects.DebugLog.size(), 1); }},
    {"NeverArrivedGoneStopsItsTimer", {afNeverArrived}, {}, nullptr, Reset, {},
     [](const TSetStateResult& r) { EXPECT_TRUE(r.Effects.StopNeverArrivedTimer); }},
    {"AssociateTakesThree", {}, {afCreateCall, afAssocCalls},
     [](TSetStateInput& in) { in.UseRights << QStringLiteral("associateCall"); },
     With(Reset, {{btnThree, A::actAssociate}}), {A::actMakeCall},
     [](const TSetStateResult& r) { EXPECT_TRUE(r.Effects.AllowAssociation); }},
    {"InquiryCallLastBindingWins", {}, {afCancelInquiry, afAlternateCalls, afDropCall, afTransferContact,
                                        afMakeConference, afInitiateInquiry},
     nullptr,
     With(Reset, {{btnFour, A::actDrop}, {btnSeven, A::actTransferContact}, {btnEight, A::actConference}}),
     {A::actCancelInquiry, A::actAlternate, A::actDrop, A::actTransferContact, A::actConference,
      A::actInquiryPlaceInQ},
     nullptr},
    {"SmallButtonFunctions", {}, {afStartRecord, afCreateCallToAAP, afAnnounceAAPMessage, afCoBrowse, afCobConfig,
                                  afSendSms, afDTMF, afShowDomainStatus},
     nullptr, Reset,
     {A::actStartRecord, A::actCreateCallToAAP, A::actCoBrowse, A::actCoBrowseStop, A::actCobConfig, A::actWriteSms,
      A::actDTMF, A::actDomainState},
     [](const TSetStateResult& r) {
         // Functions and actions do not match one to one here. afAnnounceAAPMessage appears only
         // as this effect, while co-browsing enables both its start and its stop.
         EXPECT_TRUE(r.Effects.AnnounceAAPMessage);
         // DTMF and domain status are granted, so their panels must not be taken away.
         EXPECT_FALSE(r.Effects.RemoveDtmfPanel);
         EXPECT_FALSE(r.Effects.CloseDomainStatePanel);
     }},
};

// Row names become parts of test names, so they have to be unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(Rows, SetStateTable, testing::ValuesIn(StateRows),
                         [](const testing::TestParamInfo<StateRow>& info) { return std::string(info.param.name); });

// The light-mode reminder runs while a call may be dropped and no dialer service takes it over.
TEST(ActionStatesTest, ReminderTimerFollowsTheDropCallFunction)
{
    // The inputs come first, then the expected step and its interval, which is 0 unless the timer
    // starts.
    struct Row {
        const char* name;
        bool light, dialer, running, drop;
        const char* interval;
        TTimerStep step;
        int ms;
    };
    // Starting needs light mode, no dialer service, no running timer and a call that may be
    // dropped; the rows take these away one at a time. An interval of "30" gives 30 * 1000 = 30000
    // ms, while an empty, non-numeric or zero one gives 180000 ms. The timer is stopped only when
    // it runs and the call is gone.
    for (const Row& r : {Row{"light, missing interval", true, false, false, true, "", TTimerStep::Start, 180000},
                         Row{"light, 30 s", true, false, false, true, "30", TTimerStep::Start, 30000},
                         Row{"light, not a number", true, false, false, true, "abc", TTimerStep::Start, 180000},
                         Row{"light, zero", true, false, false, true, "0", TTimerStep::Start, 180000},
                         Row{"already running", true, false, true, true, "30", TTimerStep::Keep, 0},
                         Row{"dialer service on", true, true, false, true, "30", TTimerStep::Keep, 0},
                         Row{"client-based", false, false, false, true, "30", TTimerStep::Keep, 0},
                         Row{"call gone", true, false, true, false, "30", TTimerStep::Stop, 0}}) {
        // All rows share one test, so this adds the row's name to a failure message.
        SCOPED_TRACE(r.name);
        TSetStateInput in = BaseInput();
        in.LightMode = r.light;
        in.DialerServiceOn = r.dialer;
        in.ReminderTimerActive = r.running;
        in.ReminderDialogInterval = QLatin1String(r.interval);
        if (r.drop)
            in.Functions = {afDropCall};
        const TSetStateResult res = ComputeSetState(in, TActionState::Initial());
        EXPECT_EQ(res.Effects.ReminderTimer, r.step);
        EXPECT_EQ(res.Effects.ReminderInterval, r.ms);
    }
}

// ---- function data --------------------------------------------------------------------------

constexpr int Absent = -2147483647;

// Input, context and then the expected results. An empty autoAnswer means that no automatic answer
// is started, which differs from a delay of zero.
struct DataRow {
    const char* name;
    TFunctionDataInput data;
    TFunctionDataContext ctx;
    bool startWrapup;
    int seconds, extensions, extensionTime;
    bool extendButton;
    std::optional<int> autoAnswer;
    int neverArrivedMs; // 0: not delayed
};
void PrintTo(const DataRow& r, std::ostream* os) { *os << r.name; }

// Values left out stay Absent and not -1, because -1 extensions has a meaning of its own:
// unlimited.
TFunctionDataInput Data(int wrapup, int extensions = Absent, int extensionTime = Absent)
{
    TFunctionDataInput d;
    d.WrapupTime = wrapup;
    d.WrapupExtensions = extensions;
    d.ExtensionTime = extensionTime;
    return d;
}
TFunctionDataContext Right(bool right = true)
{
    TFunctionDataContext c;
    c.HasWrapupTimeRight = right;
    return c;
}
TFunctionDataInput AutoAnswer()
{
    TFunctionDataInput d;
    d.StartAutoAnswer = true;
    return d;
}
// The delay is in seconds: the rows expect 5 to become 5000 ms.
TFunctionDataContext AutoAccept(bool accept, int delay)
{
    TFunctionDataContext c;
    c.ActiveAutoAccept = accept;
    c.ActiveAutoAcceptDelay = delay;
    return c;
}
TFunctionDataInput NeverArrived()
{
    TFunctionDataInput d;
    d.DelayNeverArrived = true;
    return d;
}
// The setting is passed as text, so that rows can also try an empty one or one that is no number.
TFunctionDataContext Delay(const char* text)
{
    TFunctionDataContext c;
    c.EmailNotReceivedDelay = QLatin1String(text);
    return c;
}
TFunctionDataContext TimerRunning()
{
    // Built on Right(), so WrapupWhileItsTimerRuns differs from Wrapup30ThreeExtensions in the
    // running timer alone.
    TFunctionDataContext c = Right();
    c.WrapupTimerActive = true;
    return c;
}

class FunctionDataTable : public testing::TestWithParam<DataRow> {};

TEST_P(FunctionDataTable, StartsWhatTheDataAsksFor)
{
    const DataRow& r = GetParam();
    const TFunctionDataResult res = ComputeFunctionData(r.data, r.ctx);
    EXPECT_EQ(res.StartWrapup, r.startWrapup);
    EXPECT_EQ(res.WrapupSeconds, r.seconds);
    EXPECT_EQ(res.WrapupExtensions, r.extensions);
    EXPECT_EQ(res.ExtensionTime, r.extensionTime);
    EXPECT_EQ(res.ShowExtendButton, r.extendButton);
    // Data that asks for an automatic answer stops the previous one in any case, even when the
    // contact is not to be accepted and no new interval follows.
    EXPECT_EQ(res.StopAutoAnswer, r.data.StartAutoAnswer);
    EXPECT_EQ(res.AutoAnswerInterval, r.autoAnswer);
    // The expected interval doubles as the flag, since the delays in the table are never 0 when
    // one is wanted.
    EXPECT_EQ(res.DelayNeverArrived, r.neverArrivedMs != 0);
    EXPECT_EQ(res.NeverArrivedInterval, r.neverArrivedMs);
}

// A wrap-up of 0 seconds still starts, an absent one does not. With the right, absent extensions
// become -1; without it the count and the extension time become 0, so Data(30, 3, 30) gives 30, 0,
// 0. The extend button shows for 3 and for -1 but not for 0. An automatic answer delay of 0
// becomes 1 ms, and an unreadable e-mail delay becomes 1000 ms.
const DataRow DataRows[] = {
    {"WrapupZeroStartsAndEndsOnFirstTick", Data(0), Right(false), true, 0, 0, 0, false, std::nullopt, 0},
    {"Wrapup30ThreeExtensions", Data(30, 3, 30), Right(), true, 30, 3, 30, true, std::nullopt, 0},
    {"WrapupAbsentStartsNothing", Data(Absent, 3, 30), Right(), false, 0, 0, 0, false, std::nullopt, 0},
    {"WrapupWhileItsTimerRuns", Data(30, 3, 30), TimerRunning(), false, 0, 0, 0, false, std::nullopt, 0},
    {"ExtensionsMinusOneUnlimited", Data(30, -1, 20), Right(), true, 30, -1, 20, true, std::nullopt, 0},
    {"ExtensionsAbsentUnlimited", Data(30), Right(), true, 30, -1, 0, true, std::nullopt, 0},
    {"ExtensionsWithoutRight", Data(30, 3, 30), Right(false), true, 30, 0, 0, false, std::nullopt, 0},
    {"ExtensionsAbsentWithoutRight", Data(30), Right(false), true, 30, 0, 0, false, std::nullopt, 0},
    {"ExtensionsZero", Data(30, 0, 30), Right(), true, 30, 0, 30, false, std::nullopt, 0},
    {"AutoAnswerDelayZeroIsOneMs", AutoAnswer(), AutoAccept(true, 0), false, 0, 0, 0, false, 1, 0},
    {"AutoAnswerDelayFive", AutoAnswer(), AutoAccept(true, 5), false, 0, 0, 0, false, 5000, 0},
    {"AutoAnswerNotToBeAccepted", AutoAnswer(), AutoAccept(false, 5), false, 0, 0, 0, false, std::nullopt, 0},
    {"EmailNotReceivedDelayAbcIs1000Ms", NeverArrived(), Delay("abc"), false, 0, 0, 0, false, std::nullopt, 1000},
    {"EmailNotReceivedDelayMissing", NeverArrived(), Delay(""), false, 0, 0, 0, false, std::nullopt, 1000},
    {"EmailNotReceivedDelay20", NeverArrived(), Delay("20"), false, 0, 0, 0, false, std::nullopt, 20000},
};

INSTANTIATE_TEST_SUITE_P(Rows, FunctionDataTable, testing::ValuesIn(DataRows),
                         [](const testing::TestParamInfo<DataRow>& info) { return std::string(info.param.name); });

TEST(ActionStatesTest, IntervalsAreComputedIn64BitsAndClamped)
{
    // 71583 * 60000 is 4294980000, which is 12704 more than 32 bits can hold. A 32-bit product
    // would therefore give a timer of some 12.7 seconds instead of the longest one allowed.
    EXPECT_EQ(ConfigIntervalMs(QStringLiteral("71583"), 60000, 5), MaxTimerInterval)
        << "71,583 minutes wrap 32 bits to 12.7 s";
    EXPECT_EQ(ConfigIntervalMs(QStringLiteral("20"), 60000, 5), 1200000);
    // A negative number and one too long to be read both give the third argument as it stands, not
    // multiplied by the unit.
    EXPECT_EQ(ConfigIntervalMs(QStringLiteral("-3"), 1000, 5), 5);
    EXPECT_EQ(ConfigIntervalMs(QStringLiteral("99999999999999999999"), 1000, 5), 5);
    // The largest int times 1000 has to be held at the maximum, and a negative value ends at 0
    // because this function takes no fallback.
    EXPECT_EQ(ClampedIntervalMs(2147483647, 1000), MaxTimerInterval);
    EXPECT_EQ(ClampedIntervalMs(-5, 1000), 0);
}

} // namespace

} // namespace ActionStatesTestFile
