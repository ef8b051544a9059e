/*
 * Turns the granted functions of a state message into a new command state plus a list of effects,
 * without touching a window or a timer. ComputeSetState copies the previous state, resets most
 * buttons to defaults and then walks through the functions in a fixed order, where a later binding
 * of a button replaces an earlier one. ComputeFunctionData works separately on the timing data of
 * a message and returns what to start or stop. Both take everything they need as arguments and
 * share no state; the interval helpers keep their timer values within the range of an int.
 */
#include "agent/gui/main/ActionStatesU.h"

#include "agent/link/AgentMessagesU.h"

#include <algorithm>

using A = TMainAction;

TFunctionSet::TFunctionSet(std::initializer_list<TAgentFunction> Functions)
{
    for (TAgentFunction f : Functions)
        Add(f);
}

// A null list gives the empty set, which ComputeSetState treats as nothing granted. The loop ends
// at 64 or at afUnknown, whichever is lower, because the set has one bit per function in a 64-bit
// word.
TFunctionSet TFunctionSet::FromList(const TFunctionList* List)
{
    TFunctionSet s;
    if (!List)
        return s;
    for (int f = 0; f < 64 && f < int(afUnknown); ++f)
        if (List->IsActive(f))
            s.Add(TAgentFunction(f));
    return s;
}

void TFunctionSet::Add(TAgentFunction F)
{
    // Shifting a 64-bit value by 64 or more is undefined, so a larger function value is dropped
    // here, and Has answers false for it.
    if (F < 64)
        FBits |= std::uint64_t(1) << F;
}

namespace {
// Indexed by the numeric value of TMainAction, so the order must match the enum. A name left out
// would shift all names after it and leave a null pointer in the last entry.
const char* const ActionNames[MainActionCount] = {
    "None",
    "actPause",
    "actOpenAttendantMsg",
    "actOpenAttendantMsgMenu",
    "actAnswer",
    "actAcceptIncCallUnknown",
    "actMakeCall",
    "actNeverArrived",
    "actRetrieveContact",
    "actAssociate",
    "actDrop",
    "actCancelInquiry",
    "actAlternate",
    "actTerminateWrapup",
    "actCancelOutCall",
    "actActivate",
    "actAcceptContact",
    "actPark",
    "actRescheduleContact",
    "actInquiryPlaceInQ",
    "actTransferContact",
    "actDropContact",
    "actFeedback",
    "actConference",
    "actDTMF",
    "actMute",
    "actUnmute",
    "actStartRecord",
    "actStopRecord",
    "actActivateContact",
    "actAskForContact",
    "actCreateCallToAAP",
    "actCobConfig",
    "actCoBrowse",
    "actCoBrowseStop",
    "actWriteSms",
    "actDomainState",
};
const char* const ButtonNames[MainButtonCount] = {"btnOne", "btnTwo",  "btnThree", "btnFour",
                                                  "btnFive", "btnSix", "btnSeven", "btnEight"};

QKeySequence Key(Qt::Key K) { return QKeySequence(K); }
} // namespace

QString MainActionName(TMainAction A)
{
    const int i = int(A);
    return i >= 0 && i < MainActionCount ? QLatin1String(ActionNames[i]) : QString();
}

// GoogleTest finds this overload by argument-dependent lookup and prints the action's name in
// failure messages.
void PrintTo(TMainAction A, std::ostream* os) { *os << MainActionName(A).toStdString(); }

QString MainButtonName(int Button)
{
    return Button >= 0 && Button < MainButtonCount ? QLatin1String(ButtonNames[Button]) : QString();
}

TActionState TActionState::Initial()
{
    TActionState s;
    s.Buttons = {A::actPause,  A::actAnswer,        A::actMakeCall,        A::actDrop,
                 A::actActivate, A::actAcceptContact, A::actInquiryPlaceInQ, A::actDropContact};
    s.ShortCuts[A::actAnswer] = Key(Qt::Key_F2);
    // F13 and F14 hold the action of a pair that does not have the working key at the moment.
    // ComputeSetState swaps them: F2 and F13 between answer and accept unknown, F8 and F14 between
    // mute and unmute.
    s.ShortCuts[A::actAcceptIncCallUnknown] = Key(Qt::Key_F13);
    s.ShortCuts[A::actAcceptContact] = Key(Qt::Key_F10);
    s.ShortCuts[A::actDropContact] = Key(Qt::Key_F11);
    s.ShortCuts[A::actFeedback] = Key(Qt::Key_F14);
    s.ShortCuts[A::actMute] = Key(Qt::Key_F8);
    s.ShortCuts[A::actUnmute] = Key(Qt::Key_F14);
    s.DropContactCaption = QStringLiteral("Close");
    s.MenuMuteCaption = QStringLiteral("Mute on");
    return s;
}

TMainAction TActionState::ActionForKey(const QKeySequence& K) const
{
    for (int i = 1; i < MainActionCount; ++i) {
        const TMainAction a = TMainAction(i);
        // Disabled actions are passed over, so several actions may be registered for one key as
        // long as the state enables only the one that is meant. If two are enabled, the earlier in
        // the enum wins.
        if (IsEnabled(a) && ShortCuts.value(a) == K)
            return a;
    }
    return A::None;
}

// The comparison is exact and case-sensitive; an empty or other medium can never be parked,
// whatever the rights.
bool MediumParkable(const QString& Media, const QSet<QString>& Rights)
{
    if (Media == QLatin1String("email"))
        return Rights.contains(QStringLiteral("parkEmail"));
    if (Media == QLatin1String("call"))
        return Rights.contains(QStringLiteral("parkCall"));
    if (Media == QLatin1String("chat"))
        return Rights.contains(QStringLiteral("parkChat"));
    return false;
}

bool CanParkActiveContact(const TSetStateInput& In)
{
    return In.HasActiveContact && MediumParkable(In.ActiveMedia, In.ExecuteRights);
}

// Negative factors count as 0. For example 180 × 1000 gives 180000, while 3000000 × 1000 =
// 3000000000 exceeds an int and is cut to 2147483647.
int ClampedIntervalMs(qint64 Count, qint64 UnitMs)
{
    // Both factors stay far below 2^31 after the clamp below, so the product cannot overflow.
    const qint64 c = std::clamp<qint64>(Count, 0, MaxTimerInterval);
    const qint64 u = std::clamp<qint64>(UnitMs, 0, MaxTimerInterval);
    return int(std::min<qint64>(c * u, MaxTimerInterval));
}

int ConfigIntervalMs(const QString& Value, qint64 UnitMs, int DefaultMs)
{
    bool ok = false;
    const qint64 n = Value.trimmed().toLongLong(&ok);
    // Text too large for 64 bits also fails to parse and so yields DefaultMs, not the maximum. "
    // 90 " with a unit of 1000 gives 90000; "0" and "" give the default.
    if (!ok || n <= 0)
        return DefaultMs;
    return ClampedIntervalMs(n, UnitMs);
}

// The order of the steps is the priority of the bindings: every step may take a button from an
// earlier one, but the earlier action stays enabled unless a step disables it. With
// afCancelInquiry and afDropCall both granted, btnFour first gets actCancelInquiry and ends with
// actDrop, while both actions are enabled. Moving a step therefore changes what the buttons do.
TSetStateResult ComputeSetState(const TSetStateInput& In, const TActionState& Previous)
{
    TSetStateResult r;
    TActionState& s = r.State;
    TSetStateEffects& e = r.Effects;
    // Starting from a copy lets whatever no step writes, such as a short-cut or a skipped binding,
    // survive from the previous message. Effects start from their defaults instead, so they never
    // carry over.
    s = Previous;
    auto has = [&](TAgentFunction f) { return In.Functions.Has(f); };
    auto use = [&](const char* right) { return In.UseRights.contains(QLatin1String(right)); };
    auto bind = [&](TMainButton b, TMainAction a) { s.Buttons[b] = a; };
    auto enable = [&](TMainAction a, bool on) { s.Enabled[std::size_t(a)] = on; };
    const bool activeChat = In.HasActiveContact && In.ActiveType == ctChat;
    const bool alternate = has(afAlternateCalls);

    e.DebugLog << QStringLiteral("New FunctionList received");

    // 2. reset
    bind(btnTwo, A::actAnswer);
    enable(A::actAnswer, false);
    // While alternating is possible, btnThree, btnSeven and btnEight keep what they carried
    // before, unless a granted function further down claims them.
    if (!alternate)
        bind(btnThree, A::actMakeCall);
    enable(A::actMakeCall, false);
    bind(btnFour, A::actDrop);
    enable(A::actDrop, false);
    bind(btnFive, A::actActivate);
    enable(A::actActivate, false);
    if (!has(afUnMuteCall))
        bind(btnSix, A::actAcceptContact);
    enable(A::actAcceptContact, false);
    if (!alternate)
        bind(btnSeven, A::actInquiryPlaceInQ);
    enable(A::actInquiryPlaceInQ, false);
    if (!alternate)
        bind(btnEight, A::actDropContact);
    enable(A::actDropContact, false);

    // 3. work level
    s.WorkLevelEnabled = has(afSetWorkLevel);

    // 4. feedback
    if (has(afFeedback)) {
        e.DebugLog << QStringLiteral("Feedback Active");
        bind(btnEight, A::actFeedback);
        s.EightMenuArrow = true;
        enable(A::actFeedback, true);
        // Feedback takes F11 from closing the contact. If afDropContact is granted as well, step
        // 11 gives F11 and btnEight back to actDropContact and moves feedback to F14, but the menu
        // arrow stays.
        s.ShortCuts.remove(A::actDropContact);
        s.ShortCuts[A::actFeedback] = Key(Qt::Key_F11);
        if (In.FeedbackPanelOpen)
            e.Feedback = TFeedbackStep::EnableSending;
        else if (In.FeedbackCachedForActive && In.HasActiveContact)
            e.Feedback = TFeedbackStep::OpenFromCache;
    } else {
        enable(A::actFeedback, false);
        s.EightMenuArrow = false;
        if (In.FeedbackPanelOpen)
            e.Feedback = TFeedbackStep::Close;
    }
    // Remembered for step 28, which restricts sending from the feedback panel when rescheduling is
    // not possible.
    const bool feedbackOpen = e.Feedback == TFeedbackStep::EnableSending || e.Feedback == TFeedbackStep::OpenFromCache;

    // 5. answer and accept
    if (has(afAcceptIncCall) || has(afAcceptContact)) {
        e.CallIncomingContact = true;
        // Accepting a contact has precedence: with both functions granted, only actAcceptContact
        // is enabled and actAnswer is switched off. Just the button that is not in use gets its
        // font reset.
        if (has(afAcceptContact)) {
            bind(btnSix, A::actAcceptContact);
            s.MenuAccept = A::actAcceptContact;
            enable(A::actAcceptContact, true);
            s.ShortCuts[A::actAcceptContact] = Key(Qt::Key_F10);
            enable(A::actAnswer, false);
            e.ResetAnswerFont = true;
        } else {
            bind(btnTwo, A::actAnswer);
            enable(A::actAnswer, true);
            enable(A::actAcceptContact, false);
            e.ResetAcceptFont = true;
        }
    } else {
        enable(A::actAnswer, false);
        enable(A::actAcceptContact, false);
        e.ResetAnswerFont = e.ResetAcceptFont = true;
        e.StopAlert = true;
    }

    // 6. - 9.
    if (has(afActivateAgent)) {
        bind(btnFive, A::actActivate);
        enable(A::actActivate, true);
    } else
        enable(A::actActivate, false);
    if (has(afCancelInquiry)) {
        bind(btnFour, A::actCancelInquiry);
        enable(A::actCancelInquiry, true);
    } else
        enable(A::actCancelInquiry, false);
    if (alternate) {
        bind(btnFour, A::actAlternate);
        enable(A::actAlternate, true);
    } else
        enable(A::actAlternate, false);
    if (has(afCreateCall)) {
        bind(btnThree, A::actMakeCall);
        enable(A::actMakeCall, true);
    } else {
        enable(A::actMakeCall, false);
        e.HidePhonebookCallDialog = true;
    }

    // 10. drop call, and the light-mode reminder
    if (has(afDropCall)) {
        bind(btnFour, A::actDrop);
        enable(A::actDrop, true);
        // A running reminder is left alone, so repeated state messages do not keep pushing it
        // back. Without a usable configured value it starts with 180000 ms, three minutes.
        if (In.LightMode && !In.DialerServiceOn && !In.ReminderTimerActive) {
            e.ReminderTimer = TTimerStep::Start;
            e.ReminderInterval = ConfigIntervalMs(In.ReminderDialogInterval, 1000, 180000);
        }
    } else {
        enable(A::actDrop, false);
        e.ReminderTimer = TTimerStep::Stop;
    }

    // 11. drop (close) contact
    if (has(afDropContact)) {
        bind(btnEight, A::actDropContact);
        enable(A::actDropContact, true);
        s.DropContactCaption = QStringLiteral("Close");
        s.ShortCuts[A::actFeedback] = Key(Qt::Key_F14);
        s.ShortCuts[A::actDropContact] = Key(Qt::Key_F11);
        if (activeChat) {
            s.DropContactCaption = QStringLiteral("Drop");
            // This only binds the button; whether actTerminateWrapup is enabled depends on
            // afTerminateWrapup, further down.
            bind(btnFour, A::actTerminateWrapup);
        } else if (In.HasActiveContact && In.ActiveType == ctMailServer && !In.ActiveIsWorkItem)
            enable(A::actDropContact, In.MailMayClose);
    } else {
        enable(A::actDropContact, false);
        s.DropContactCaption = QStringLiteral("Close");
    }

    // 12. - 16.
    if (has(afDTMF))
        enable(A::actDTMF, true);
    else {
        enable(A::actDTMF, false);
        e.RemoveDtmfPanel = true;
    }
    if (has(afInitiateInquiry) || has(afPlaceInQueue))
        enable(A::actInquiryPlaceInQ, true);
    else {
        enable(A::actInquiryPlaceInQ, false);
        // An inquiry that can still be cancelled does not by itself ask for the dialog to be
        // hidden. The missing afCreateCall may already have set the flag, and nothing here clears
        // it.
        if (!has(afCancelInquiry))
            e.HidePhonebookCallDialog = true;
    }
    // afSendChatEntry is enough alone, even without an active chat; afTerminateWrapup counts only
    // together with one.
    e.ActivateChatPanels = (has(afTerminateWrapup) && activeChat) || has(afSendChatEntry);
    if (has(afTerminateWrapup) && activeChat) {
        bind(btnFour, A::actTerminateWrapup);
        enable(A::actTerminateWrapup, true);
    } else
        enable(A::actTerminateWrapup, false);
    // The last claim on btnEight, so a conference displaces both feedback and closing the contact.
    if (has(afMakeConference)) {
        bind(btnEight, A::actConference);
        enable(A::actConference, true);
    } else
        enable(A::actConference, false);

    // 17. mute
    if (has(afMuteCall) || has(afUnMuteCall)) {
        enable(A::actMute, false);
        enable(A::actUnmute, false);
        if (has(afMuteCall)) {
            enable(A::actMute, true);
            s.ShortCuts[A::actMute] = Key(Qt::Key_F8);
            s.ShortCuts[A::actUnmute] = Key(Qt::Key_F14);
            s.MenuMute = A::actMute;
            s.MenuMuteCaption = QStringLiteral("Mute on");
        } else
            enable(A::actMute, false);
        // Handled after mute so that unmute wins the F8 key and the menu item when both are
        // granted; both actions then remain enabled.
        if (has(afUnMuteCall)) {
            enable(A::actUnmute, true);
            s.ShortCuts[A::actUnmute] = Key(Qt::Key_F8);
            s.ShortCuts[A::actMute] = Key(Qt::Key_F14);
            s.MenuMute = A::actUnmute;
            s.MenuMuteCaption = QStringLiteral("Mute off");
        } else
            enable(A::actUnmute, false);
    } else {
        enable(A::actMute, false);
        enable(A::actUnmute, false);
        s.MenuMuteCaption = QStringLiteral("Mute on");
    }

    // 18. recording
    enable(A::actStartRecord, has(afStartRecord));
    enable(A::actStopRecord, has(afStopRecord));

    // 19. never arrived: while the delayed timer runs the action waits for it
    if (has(afNeverArrived)) {
        // An already enabled action needs only its button. With the timer running, the enabled
        // state is carried over unchanged, so a new list does not cut the delay short.
        if (Previous.IsEnabled(A::actNeverArrived) || In.NeverArrivedTimerActive)
            bind(btnThree, A::actNeverArrived);
        else {
            e.DebugLog << QStringLiteral("NeverArrived activated in this time: ") + In.EmailNotReceivedDelay;
            bind(btnThree, A::actNeverArrived);
            enable(A::actNeverArrived, true);
        }
    } else {
        e.StopNeverArrivedTimer = true;
        enable(A::actNeverArrived, false);
    }

    // 20. pause, or the activity menu
    if (has(afPauseAgent) || In.PauseTimerActive) {
        bind(btnOne, A::actPause);
        enable(A::actPause, true);
    } else {
        enable(A::actPause, false);
        bind(btnOne, A::actOpenAttendantMsg);
    }

    // 21. - 24.
    if (has(afRetrieveContact)) {
        bind(btnThree, A::actRetrieveContact);
        enable(A::actRetrieveContact, true);
    } else
        enable(A::actRetrieveContact, false);
    if (has(afTransferContact)) {
        bind(btnSeven, A::actTransferContact);
        enable(A::actTransferContact, true);
    } else
        enable(A::actTransferContact, false);
    // Accepting an unknown call takes btnTwo, the menu item and F2 from actAnswer. The else branch
    // must restore the key and menu item, since both would otherwise persist from the previous
    // state.
    if (has(afAcceptIncCallUnknown)) {
        bind(btnTwo, A::actAcceptIncCallUnknown);
        enable(A::actAcceptIncCallUnknown, true);
        s.MenuAnswer = A::actAcceptIncCallUnknown;
        s.ShortCuts[A::actAnswer] = Key(Qt::Key_F13);
        s.ShortCuts[A::actAcceptIncCallUnknown] = Key(Qt::Key_F2);
    } else {
        enable(A::actAcceptIncCallUnknown, false);
        s.ShortCuts[A::actAnswer] = Key(Qt::Key_F2);
        s.ShortCuts[A::actAcceptIncCallUnknown] = Key(Qt::Key_F13);
        s.MenuAnswer = A::actAnswer;
    }
    // Needs the function and the right together. It is the last claim on btnFour, ahead of
    // dropping, alternating and ending a wrap-up.
    if (has(afCancelOutCall) && use("cancelOutCall")) {
        bind(btnFour, A::actCancelOutCall);
        enable(A::actCancelOutCall, true);
    } else
        enable(A::actCancelOutCall, false);

    // 25. - 28.
    const bool canPark = CanParkActiveContact(In);
    // Activating with parking checks the medium against the "use" rights, whereas canPark checks
    // the "execute" rights, so the two conditions can differ for the same contact.
    enable(A::actActivateContact,
           has(afActivateContact)
               || (has(afActivateContactAndPark) && In.HasActiveContact && MediumParkable(In.ActiveMedia, In.UseRights)));
    e.AskForContactEnabled = has(afAskForContact) || (has(afAskForContactNotReady) && use("askConNotReady"))
        || (has(afAskForContactAndPark) && canPark && use("askConNotReady"));
    enable(A::actAskForContact, e.AskForContactEnabled);
    if (has(afParkContact) && canPark) {
        bind(btnSix, A::actPark);
        enable(A::actPark, true);
        e.SixFontWindowText = true;
    } else
        enable(A::actPark, false);
    // Comes after parking and accepting, so rescheduling wins btnSix when several of them are
    // granted.
    if (has(afRescheduleContact) && use("rescheduleCall")) {
        bind(btnSix, A::actRescheduleContact);
        enable(A::actRescheduleContact, true);
        e.SixFontWindowText = true;
    } else {
        enable(A::actRescheduleContact, false);
        e.FeedbackEnableSendingNoReschedule = feedbackOpen;
    }

    // 29. - 32.
    enable(A::actCreateCallToAAP, has(afCreateCallToAAP));
    e.AnnounceAAPMessage = has(afAnnounceAAPMessage);
    e.AttendantMsgEnabled = has(afPauseAgent) || has(afActivateAgent);
    // Three conditions must meet: a pause or activate function, the presenceMsg right and an
    // available message. btnOne may thus already carry actOpenAttendantMsg while it is disabled.
    const bool attendant = e.AttendantMsgEnabled && In.ExecuteRights.contains(QStringLiteral("presenceMsg"))
        && In.AttendantMessagesAvailable;
    enable(A::actOpenAttendantMsg, attendant);
    enable(A::actOpenAttendantMsgMenu, attendant);
    e.AllowAssociation = has(afAssocCalls) && use("associateCall");
    // The last claim on btnThree, ahead of retrieving a contact, never arrived and making a call.
    if (e.AllowAssociation)
        bind(btnThree, A::actAssociate);
    enable(A::actCobConfig, has(afCobConfig));
    enable(A::actCoBrowse, has(afCoBrowse));
    enable(A::actCoBrowseStop, has(afCoBrowse));
    enable(A::actWriteSms, has(afSendSms));

    // 35. queue state
    enable(A::actDomainState, has(afShowDomainStatus));
    e.CloseDomainStatePanel = !has(afShowDomainStatus);
    return r;
}

TFunctionDataInput TFunctionDataInput::From(const TFunctionData& Data)
{
    TFunctionDataInput d;
    d.WrapupTime = Data.WrapupTime;
    d.WrapupExtensions = Data.WrapupExtensions;
    d.ExtensionTime = Data.ExtensionTime;
    d.StartAutoAnswer = Data.StartAutoAnswer;
    d.DelayNeverArrived = Data.DelayNeverArrived;
    return d;
}

// Handles wrap-up, automatic answer and the delayed never-arrived action independently, so one
// message can start several of them. Fields of a part that does not apply keep their defaults.
TFunctionDataResult ComputeFunctionData(const TFunctionDataInput& Data, const TFunctionDataContext& Ctx)
{
    TFunctionDataResult r;
    // The extensions belong to the wrap-up being started: a message without wrap-up data (or
    // one arriving while the countdown runs) must not hand out a fresh set of extensions.
    if (Data.WrapupTime >= 0 && !Ctx.WrapupTimerActive) {
        r.StartWrapup = true;
        r.WrapupSeconds = Data.WrapupTime;
        if (Ctx.HasWrapupTimeRight) {
            r.ExtensionTime = std::max(Data.ExtensionTime, 0);
            // Every negative count becomes -1, so -5 means unlimited and shows the extend button,
            // 2 allows two extensions, and 0 hides the button. Without the right the count stays
            // 0.
            r.WrapupExtensions = Data.WrapupExtensions < 0 ? -1 : Data.WrapupExtensions;
        }
        r.ShowExtendButton = r.WrapupExtensions != 0;
    }
    if (Data.StartAutoAnswer) {
        // The old timer is stopped even when the active contact is not accepted automatically; the
        // empty interval then means no restart. A delay of 3 gives 3000 ms, and 0 or less gives 1
        // ms, practically at once.
        r.StopAutoAnswer = true;
        if (Ctx.ActiveAutoAccept)
            r.AutoAnswerInterval = Ctx.ActiveAutoAcceptDelay > 0 ? ClampedIntervalMs(Ctx.ActiveAutoAcceptDelay, 1000) : 1;
    }
    if (Data.DelayNeverArrived) {
        r.DelayNeverArrived = true;
        r.DebugLog << QStringLiteral("NeverArrived activated in this time: ") + Ctx.EmailNotReceivedDelay;
        // A missing or unusable setting falls back to one second, while "5" gives 5000 ms.
        r.NeverArrivedInterval = ConfigIntervalMs(Ctx.EmailNotReceivedDelay, 1000, 1000);
    }
    return r;
}
