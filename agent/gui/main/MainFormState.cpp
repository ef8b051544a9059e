// The server's function list applied to the window's actions and main buttons, and the agent's
// calls into the window (actions by name, tray balloons, information boxes).
#include "agent/gui/main/MainForm.h"

#include "agent/gui/sessionpanels/WorkLevelFrame.h"

#include "agent/link/AgentMessagesU.h"
#include "agent/model/ContactU.h"
#include "agent/core/QxAgentU.h"
#include "agent/gui/contactdata/UdataFrame.h"
#include "agent/gui/main/ActionStatesU.h"
#include "agent/gui/maincores/MainPanelsU.h"

#include "QxCommon/AgentConstantsU.h"

#include <QComboBox>
#include <QPointer>
#include <QPushButton>
#include <QSystemTrayIcon>
#include <QToolButton>
#include <QTimer>

void TMainFrm::SetState(const TFunctionList* Functions, const QString& PopEvent)
{
    if (!Functions)
        return;
    const QString fn = QStringLiteral("SetState");
    // The control that has the focus now: disabling a focused button below takes it away.
    QPointer<QWidget> rememberedFocus = focusWidget();
    const bool hadFocus = rememberedFocus != nullptr;
    // Everything but the timers' running state is recomputed from the list (the pure core);
    // here only its result is put on the actions and buttons.
    TSetStateInput in;
    in.Functions = TFunctionSet::FromList(Functions);
    TQxContact* active = FAgent ? FAgent->ActiveContact() : nullptr;
    in.HasActiveContact = active != nullptr;
    if (active) {
        in.ActiveType = active->CurrentContactsType();
        in.ActiveContactId = active->ContactId();
        in.ActiveMedia = active->Media();
        in.ActiveIsWorkItem = active->IsWorkItem();
        // A mail contact is closed by sending its reply: while its read panel has one, or another
        // write panel of the contact can send, it may not be closed.
        if (in.ActiveType == ctMailServer && !in.ActiveIsWorkItem)
            if (IMailReadPanel* reader = GetReadPanel(false, false, QString(), false)) {
                IMailWritePanel* writer = GetReplyPanel(reader, false, false);
                in.MailMayClose = !writer && !HasOtherWritePanel(active->ContactId(), nullptr, true);
            }
    }
    // Made once: each state asks for all of them. The right "execute" is level "use".
    static const QString rights[] = {QStringLiteral("parkEmail"),      QStringLiteral("parkCall"),
                                     QStringLiteral("parkChat"),       QStringLiteral("associateCall"),
                                     QStringLiteral("cancelOutCall"),  QStringLiteral("askConNotReady"),
                                     QStringLiteral("rescheduleCall"), QStringLiteral("presenceMsg")};
    for (const QString& r : rights) {
        if (HasAccess(alUse, r)) {
            in.UseRights.insert(r);
            in.ExecuteRights.insert(r);
        }
    }
    in.AttendantMessagesAvailable = AttendantMessagesAvailable();
    in.PauseTimerActive = Timer(QStringLiteral("PauseTimer"))->isActive();
    in.NeverArrivedTimerActive = Timer(QStringLiteral("NeverArrivedTimer"))->isActive();
    in.ReminderTimerActive = Timer(QStringLiteral("ReminderDialogTimer"))->isActive();
    in.LightMode = FAgent && FAgent->LightMode();
    in.DialerServiceOn = ServiceOn(QStringLiteral("callCampDialer"));
    in.EmailNotReceivedDelay = UserConfig(QStringLiteral("emailNotReceivedDelay"));
    in.ReminderDialogInterval = UserConfig(QStringLiteral("reminderDialogInterval"));
    in.FeedbackPanelOpen = !FCurrentFeedbackFrameName.isEmpty() && FindMainPanel(FCurrentFeedbackFrameName);
    in.FeedbackCachedForActive = active && FFeedbackCache.HasCacheData(active->ContactId())
                                 && FFeedbackCache.CacheData(active->ContactId()).WindowOpened();
    TSetStateResult result = ComputeSetState(in, FActionState);
    FActionState = std::move(result.State);
    FAnnounceAAPMessage = result.Effects.AnnounceAAPMessage;
    FAllowAssociation = result.Effects.AllowAssociation;
    for (const QString& line : result.Effects.DebugLog)
        LogDebug(fn, line);
    // In the order of the steps: the work-level box, then the alert of an offered contact with
    // its answer and accept actions, and only then the other actions.
    cbWorkLevel->setEnabled(FActionState.WorkLevelEnabled);
    UpdateWorkLevelCombo();
    if (TWorkLevelFrm* panel = WorkLevelPanel())
        panel->SetOkEnabled(FActionState.WorkLevelEnabled);
    if (auto* contactData = qobject_cast<TContactDataFrm*>(FindMainPanel(QStringLiteral("ContactData"))))
        contactData->SetButtonStates();
    for (const char* name : {"CampaignData1", "CampaignData2"})
        if (auto* campaign = dynamic_cast<ICampaignDataPanel*>(FindMainPanel(QLatin1String(name))))
            campaign->UpdateButtons();
    if (result.Effects.CallIncomingContact) {
        IncomingContact();
        if (IPCROverview* overview = PCROverview(); overview && overview->IsVisible())
            overview->RefreshNewContact();
    }
    ApplyFeedbackStep(result.Effects.Feedback);
    const auto apply = [this](TMainAction A) {
        TFrmAction* act = MainActionObject(A);
        if (!act)
            return;
        act->setEnabled(FActionState.IsEnabled(A));
        // A new short-cut re-registers the action's key with the application: only a changed one.
        // The window gives its actions one key each, so the first is the one to compare.
        if (auto key = FActionState.ShortCuts.constFind(A); key != FActionState.ShortCuts.constEnd())
            if (act->shortcut() != *key)
                act->setShortcut(*key);
    };
    apply(TMainAction::actAnswer);
    apply(TMainAction::actAcceptContact);
    for (int i = 0; i < MainActionCount; ++i) {
        const auto a = static_cast<TMainAction>(i);
        if (a != TMainAction::None && a != TMainAction::actAnswer && a != TMainAction::actAcceptContact)
            apply(a);
    }
    Action(QStringLiteral("actDropContact"))->setText(FActionState.DropContactCaption.isEmpty()
                                                          ? QStringLiteral("Close")
                                                          : FActionState.DropContactCaption);
    for (int b = 0; b < MainButtonCount; ++b) {
        const TMainAction a = FActionState.Buttons[size_t(b)];
        QAbstractButton* button = MainButton(b + 1);
        TFrmAction* act = a == TMainAction::None ? nullptr : MainActionObject(a);
        if (act && FButtonActions.value(button) != act) {
            LinkButton(button, act);
            FButtonActions.insert(button, act);
        }
    }
    // The light-mode reminder that a call may still be in progress, and the delayed "never arrived".
    QTimer* reminder = Timer(QStringLiteral("ReminderDialogTimer"));
    if (result.Effects.ReminderTimer == TTimerStep::Start) {
        reminder->setInterval(result.Effects.ReminderInterval);
        reminder->start();
    } else if (result.Effects.ReminderTimer == TTimerStep::Stop) {
        reminder->stop();
    }
    if (result.Effects.StopNeverArrivedTimer)
        Timer(QStringLiteral("NeverArrivedTimer"))->stop();
    ApplyPanelCommandEffects(result.Effects);
    // Park and reschedule draw their caption in the window's text colour while live; disabled (the
    // button goes back to Accept with the next state) it keeps the style's grey.
    if (result.Effects.SixFontWindowText) {
        QPalette p = btnSix->palette();
        for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive})
            p.setColor(g, QPalette::ButtonText, palette().color(g, QPalette::WindowText));
        btnSix->setPalette(p);
    }
    if (result.Effects.StopAlert)
        FlashTaskbar(false);
    AlertStateChanged(result.Effects);
    SetAttendantMsgEnabled(result.Effects.AttendantMsgEnabled);
    UpdateChatPanelsForState(result.Effects.ActivateChatPanels);
    // The contact panels by state: dialer, mail, then the work item (the pop event is its alone:
    // it never alerts).
    UpdateDialerCampaignState(*Functions);
    UpdateMailPanels(*Functions);
    UpdateWorkItemPanel(*Functions, PopEvent);
    if (TWorkLevelFrm* panel = WorkLevelPanel())
        panel->SetDomainStateEnabled(FActionState.IsEnabled(TMainAction::actDomainState));
    ApplyWaitingListEffects(result.Effects);
    RestoreFocusAfterState(rememberedFocus, hadFocus);
    ApplyButtonFunctions(false);
    UpdateCallAndInquiryButtons();
    UpdateAssociateAction();
    if (result.Effects.FeedbackEnableSendingNoReschedule)
        if (auto* feedback = dynamic_cast<IFeedbackPanel*>(FindMainPanel(FCurrentFeedbackFrameName)))
            feedback->EnableSendFeedback();
}

void TMainFrm::RestoreFocusAfterState(QWidget* Remembered, bool HadFocus)
{
    if (!isVisible() || !isActiveWindow())
        return;
    // Qt hands the focus of a control that is disabled, hidden or freed on to the next one, where
    // the window would be left with no focused control: that hand-on counts as none.
    const auto usable = [this](QWidget* W) { return W && W->isEnabled() && W->isVisible() && isAncestorOf(W); };
    QWidget* now = focusWidget();
    const bool none = !now || (HadFocus && now != Remembered && !usable(Remembered));
    if (!none)
        return;
    QWidget* target = btnMainMenu;
    if (usable(Remembered)) {
        TBasePanel* maximised = pmFuncArea ? pmFuncArea->MaximizedPanel() : nullptr;
        if (!maximised || maximised->isAncestorOf(Remembered))
            target = Remembered;
    }
    if (target && target != now)
        target->setFocus(Qt::OtherFocusReason);
}

TFrmAction* TMainFrm::MainActionObject(TMainAction A)
{
    // Actions are made with the window and live as long as it: a name is looked up once.
    TFrmAction*& act = FMainActionObjects[size_t(A)];
    if (!act)
        act = Action(MainActionName(A));
    return act;
}

// ---- seams: what the later views fill in ---------------------------------------------------------

// The finder's pass-throughs and the dialer notices: MainFormFinderNotices.cpp.

namespace {
const char* ActionName(TMainFrmAction A)
{
    switch (A) {
    case TMainFrmAction::InteractionView:
        return "actInteractionView";
    case TMainFrmAction::InfoGuide:
        return "actInfoGuide";
    case TMainFrmAction::AnswerPortal:
        return "actAnswerPortal";
    }
    return "actInteractionView";
}
} // namespace

bool TMainFrm::ActionEnabled(TMainFrmAction A) const { return Action(QLatin1String(ActionName(A)))->isEnabled(); }
int TMainFrm::ActionTag(TMainFrmAction A) const { return Action(QLatin1String(ActionName(A)))->Tag(); }
void TMainFrm::SetActionTag(TMainFrmAction A, int Tag) { Action(QLatin1String(ActionName(A)))->SetTag(Tag); }
void TMainFrm::ExecuteAction(TMainFrmAction A) { Action(QLatin1String(ActionName(A)))->Execute(); }


void TMainFrm::ShowTrayBalloon(const QString& Text)
{
    ShowBalloonHint(Text);
}

void TMainFrm::ShowInformation(const QString& Caption, const QString& Text)
{
    if (FFacades.Information)
        FFacades.Information->ShowInformation(Caption, Text, 0);
}
