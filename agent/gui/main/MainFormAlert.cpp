// The main window's alert for an offered contact (front or task-bar flash, flashing answer
// button, ring), its automatic answer, the mail's never-arrived delay, the light-mode reminder
// and the numeric keypad as operator keys. SetState and CheckFunctionData start and stop the
// timers; their handlers are here.
#include "agent/gui/main/MainForm.h"
#include "agent/gui/main/LightReminderForm.h"
#include "agent/gui/main/AnnouncerU.h"

#include "agent/link/AgentMessagesU.h"
#include "agent/model/ContactU.h"
#include "agent/link/EngineMessagesU.h"
#include "agent/automation/QxAgentCOMU.h"
#include "agent/core/QxAgentU.h"
#include "gui/grid/Grids.h"

#include "QxCommon/MailClassesU.h"
#include "QxCommon/OSAPIU.h"
#include "QxCommon/gui/ForegroundWindowU.h"
#include "QxCommon/gui/OSAPIGuiU.h"

#include <QApplication>
#include <QStringList>
#include <QKeyEvent>
#include <QPushButton>
#include <QTimer>

#include <algorithm>

namespace {

const QString RingIn = QStringLiteral("RingIn");

// The font the button row shows: the buttons' parent's (the desktop's font on this platform, where
// the design's 8-point form font came from the form).
QFont RowFont(const QPushButton* Button)
{
    return Button->parentWidget() ? Button->parentWidget()->font() : QApplication::font();
}

// The flashing font: Size in bold, or the row's font, whichever the button does not show now.
void ToggleFlashFont(QPushButton* Button, int Size)
{
    // The font may grow the button's text, never the button: the row keeps its look.
    if (Button->minimumHeight() != Button->maximumHeight())
        Button->setFixedHeight(Button->height());
    if (Button->font().bold()) {
        Button->setFont(QFont());
        return;
    }
    QFont f = RowFont(Button);
    f.setBold(true);
    f.setItalic(false);
    f.setUnderline(false);
    f.setStrikeOut(false);
    f.setPointSize(Size);
    Button->setFont(f);
}

// Every state resets the button that does not ring: a button already reset is left alone, since
// handing a widget a palette makes it work out its whole inherited palette again.
void ResetFlashFont(QPushButton* Button)
{
    // Back to the row's font: an empty font takes every attribute from the parent.
    if (Button->font() != RowFont(Button))
        Button->setFont(QFont());
    // Black for a live button only: a disabled one keeps the style's grey text.
    // The palette's button text for a live button (a dark desktop palette keeps its light text); a
    // disabled one keeps the style's grey text.
    const QPalette& current = Button->palette();
    const QPalette desktop = QApplication::palette(Button);
    auto own = [&current, &desktop](QPalette::ColorGroup Group) {
        return current.isBrushSet(Group, QPalette::ButtonText) &&
               current.color(Group, QPalette::ButtonText) == desktop.color(Group, QPalette::ButtonText);
    };
    if (!own(QPalette::Active) || !own(QPalette::Inactive)) {
        QPalette p = current;
        p.setColor(QPalette::Active, QPalette::ButtonText, desktop.color(QPalette::Active, QPalette::ButtonText));
        p.setColor(QPalette::Inactive, QPalette::ButtonText, desktop.color(QPalette::Inactive, QPalette::ButtonText));
        Button->setPalette(p);
    }
    Button->setMinimumHeight(0);
    Button->setMaximumHeight(QWIDGETSIZE_MAX);
}

} // namespace

bool TMainFrm::FuncIsActive(TAgentFunction Func) const
{
    return FAgent && FAgent->GetFuncIsActive(Func);
}

TOperatorFunctions TMainFrm::GrantedOperatorFunctions() const
{
    TOperatorFunctions f;
    f.AcceptIncCall = FuncIsActive(afAcceptIncCall);
    f.AcceptIncCallUnknown = FuncIsActive(afAcceptIncCallUnknown);
    f.TransferContact = FuncIsActive(afTransferContact);
    f.DropCall = FuncIsActive(afDropCall);
    f.CancelInquiry = FuncIsActive(afCancelInquiry);
    f.RetrieveContact = FuncIsActive(afRetrieveContact);
    f.AlternateCalls = FuncIsActive(afAlternateCalls);
    return f;
}

void TMainFrm::RunActionHandler(const QString& Name)
{
    TFrmAction* a = Action(Name);
    if (a && a->OnExecute)
        a->OnExecute();
    else
        LogDebug(QStringLiteral("FormKeyDown"), QStringLiteral("No handler for ") + Name);
}

namespace {

// A contact the agent is to make or that goes out: a call-back, a campaign or dialer call, an
// outgoing or enquiry call out.
bool GoesOut(const TQxContact& C)
{
    switch (C.CurrentContactsType()) {
    case ctOutbound:
    case ctCallback:
    case ctCampaign:
    case ctDialer:
    case ctDialerCalling:
    case ctConsultOutbound:
    case ctAgentToAgentOut:
    case ctConsultAgentOut: return true;
    default: return C.GetUdataValue(QStringLiteral("direction")) == QLatin1String("outgoing");
    }
}

// The sender as a screen reader says it: the name of "Name <address>", else the address.
QString SenderName(const QString& From)
{
    const TMailAddressList list = ParseMailAddressList(From);
    if (list.empty())
        return From.trimmed();
    return list.front().Name.isEmpty() ? list.front().Address : list.front().Name;
}

} // namespace

QString TMainFrm::IncomingContactAnnouncement()
{
    // The contact offered is the newest of the list while it is active: the others are being
    // worked, parked or wrapped up. Each is announced once, when it comes; an alert repeated by
    // a later state (an offer still waiting while a chat goes to wrap-up) announces nothing.
    TCurrentContactList* list = FAgent ? FAgent->CurrentContactList() : nullptr;
    QSet<int> present;
    for (int i = 0; list && i < list->Count(); ++i)
        present.insert(list->Contact(i)->ContactId());
    FAnnouncedContacts.intersect(present);
    TQxContact* c = list && list->Count() > 0 ? list->Contact(list->Count() - 1) : nullptr;
    if (!c || c->ContactStatus() != csActive || FAnnouncedContacts.contains(c->ContactId()))
        return QString();
    FAnnouncedContacts.insert(c->ContactId());
    return ContactAnnouncement(*c);
}

QString TMainFrm::ContactAnnouncement(const TQxContact& C) const
{
    // The way it goes and its type, then what names it: the texts its row in the grid shows,
    // and what a mail, a chat or a call is known by where the grid shows none of it.
    const bool out = GoesOut(C);
    QStringList parts{out ? QStringLiteral("Outgoing contact") : QStringLiteral("Incoming contact"),
                      C.CurrentContactsTypeAsString()};
    const QString sourceType = C.ContactSourceType();
    if (FCSTCurrentKeysList && C.CurrentContactsType() != ctUnknown)
        for (int col = 3; sgCurrentContacts && col < sgCurrentContacts->ColCount(); ++col) {
            const QString key = FCSTCurrentKeysList->GetCurrentKey(sourceType, col - 3);
            if (!key.isEmpty())
                parts << C.GetUdataValueGUIName(key);
        }
    const auto add = [&parts](const QString& Text) {
        if (!Text.trimmed().isEmpty() && !parts.contains(Text.trimmed()))
            parts << Text.trimmed();
    };
    switch (C.CurrentContactsType()) {
    case ctMailServer:
        add(SenderName(C.GetUdataValue(QStringLiteral("emailHdrFrom"))));
        add(C.GetUdataValueGUIName(QStringLiteral("emailHdrSubject")));
        break;
    case ctChat: add(C.GetUdataValueGUIName(QStringLiteral("customerName"))); break;
    default:
        add(C.GetUdataValueGUIName(QStringLiteral("customerName")));
        add(C.GetUdataValueGUIName(out ? QStringLiteral("outgoingAddress") : QStringLiteral("Ani")));
        break;
    }
    parts.removeAll(QString());
    return parts.join(QStringLiteral(", "));
}

void TMainFrm::IncomingContact()
{
    const QString fn = QStringLiteral("IncomingContact");
    // A screen reader speaks the new contact whatever has the focus.
    if (const QString said = IncomingContactAnnouncement(); FAnnouncer && !said.isEmpty())
        FAnnouncer->Announce(said);
    if (IsSettingOn(QStringLiteral("auto_activate_tl"))) {
        ForceForegroundWindow(this);
    } else if (!isActiveWindow()) {
        LogDebug(fn, QStringLiteral("Starting flash minimized timer"));
        Timer(QStringLiteral("flashMinimizedTimer"))->start();
    }
    if (IsSettingOn(QStringLiteral("flash_tl")))
        Timer(QStringLiteral("FlashAnswerButtonTimer"))->start();
    if (IsSettingOn(QStringLiteral("sound_tl"))) {
        Timer(QStringLiteral("IncomingCallSoundTimer"))->start();
        PlayAppEventSound(RingIn, false);
    }
}

void TMainFrm::FlashAnswerButtonTimerTimer()
{
    QTimer* t = Timer(QStringLiteral("FlashAnswerButtonTimer"));
    t->stop();
    // Only a button that can be pressed flashes: a disabled one in the bold font looks enabled.
    if (FuncIsActive(afAcceptIncCall) && btnTwo->isEnabled()) {
        ToggleFlashFont(btnTwo, 14);
    } else if (FuncIsActive(afAcceptContact) && btnSix->isEnabled()) {
        ToggleFlashFont(btnSix, 10);
    } else {
        ResetFlashFont(btnTwo);
        ResetFlashFont(btnSix);
    }
    t->start();
}

void TMainFrm::IncomingCallSoundTimerTimer()
{
    PlayAppEventSound(RingIn, false);
}

void TMainFrm::FlashMinimizedTimerTimer()
{
    FlashTaskbarButton(this, true);
}

void TMainFrm::FormActivate()
{
    Timer(QStringLiteral("flashMinimizedTimer"))->stop();
}

void TMainFrm::AlertStateChanged(const TSetStateEffects& Effects)
{
    if (Effects.StopAlert) {
        for (const char* t : {"FlashAnswerButtonTimer", "IncomingCallSoundTimer", "flashMinimizedTimer", "AutoAnswerTimer"})
            Timer(QLatin1String(t))->stop();
        FlashTaskbarButton(this, false);
    }
    if (Effects.ResetAnswerFont)
        ResetFlashFont(btnTwo);
    if (Effects.ResetAcceptFont)
        ResetFlashFont(btnSix);
}

void TMainFrm::AutoAnswerTimerTimer()
{
    const QString fn = QStringLiteral("AutoAnswerTimerTimer");
    Timer(QStringLiteral("AutoAnswerTimer"))->stop();
    TQxContact* active = GetActiveContact();
    if (!active) {
        LogError(fn, QStringLiteral("Contact is nil"));
        return;
    }
    const int id = active->ContactId();
    if (active->CurrentContactsType() == ctMailServer)
        FAcceptEmailInitiated = true;
    std::unique_ptr<TQxMessage> msg;
    bool call = false;
    if (FuncIsActive(afAcceptIncCall)) {
        msg = std::make_unique<MAcceptIncCall>(id);
        call = true;
        if (auto* port = dynamic_cast<TCOMPort*>(FFacades.Automation)) {
            port->DoAcceptIncCallInitiated();
            LogDebug(QStringLiteral("HandleStateMsg"),
                     QStringLiteral("Active X: Reply on state message, ContactDataKeyChanged"));
        }
    } else if (FuncIsActive(afAcceptContact)) {
        msg = std::make_unique<MAcceptContact>(id);
    }
    // Neither answer is granted any more: there is nothing to ask the server.
    if (!msg) {
        LogDebug(fn, QStringLiteral("No answer function, nothing sent"), {QString::number(id)});
        return;
    }
    LogDebug(fn, QStringLiteral("autoanswering contact with id = "), {QString::number(id)});
    // A state may arrive during the wait and replace the contacts: from here on only the result
    // counts.
    // The server's refusal unlocks the wait too; it is a failed answer all the same.
    if (!FAgent || !FAgent->SendLockAndWait(std::move(msg)) || FAgent->LastWaitRefused()) {
        LogDebug(fn, QStringLiteral("Failed to answer contact"));
        return;
    }
    if (IsSettingOn(QStringLiteral("deact_on_accept")))
        MinimizeApplication();
    else if (call)
        if (IUniFinderPanel* finder = OpenUniFinder())
            finder->ShowPanel();
}

void TMainFrm::NeverArrivedTimerTimer()
{
    Timer(QStringLiteral("NeverArrivedTimer"))->stop();
    TFrmAction* never = Action(QStringLiteral("actNeverArrived"));
    LinkButton(btnThree, never);
    FButtonActions.insert(btnThree, never);
    never->setEnabled(true);
    // The next state starts from what the agent sees now.
    FActionState.Buttons[TMainButton::btnThree] = TMainAction::actNeverArrived;
    FActionState.Enabled[size_t(TMainAction::actNeverArrived)] = true;
}

void TMainFrm::ReminderDialogTimerTimer()
{
    Timer(QStringLiteral("ReminderDialogTimer"))->stop();
    TQxContact* active = GetActiveContact();
    // Without an active contact there is nothing to be reminded of: no dialog is made, so no
    // time-out can pause the agent or drop a call behind the agent's back.
    if (!active)
        return;
    if (ILightReminder* reminder = LightReminder())
        reminder->ShowReminder(active->ContactId(), QStringLiteral("Is there still a call in progress?"));
}

ILightReminder* TMainFrm::LightReminder()
{
    bool ok = false;
    const int seconds = UserConfig(QStringLiteral("reminderDialogTimeout")).toInt(&ok);
    return new TLightReminderFrm(*this, ok ? seconds : 0);
}

IUniFinderPanel* TMainFrm::OpenUniFinder() const
{
    return UniFinder();
}

void TMainFrm::MinimizeApplication()
{
    showMinimized();
}

bool TMainFrm::FormKeyDown(QKeyEvent* Key)
{
    bool used = false;
    switch (OperatorKeyAction(Key->key(), Key->modifiers(), GrantedOperatorFunctions())) {
    case TOperatorKeyAction::okaNone: break;
    case TOperatorKeyAction::okaAnswer: RunActionHandler(QStringLiteral("actAnswer")); used = true; break;
    case TOperatorKeyAction::okaAnswerUnknown:
        RunActionHandler(QStringLiteral("actAcceptIncCallUnknown"));
        used = true;
        break;
    case TOperatorKeyAction::okaTransfer: RunActionHandler(QStringLiteral("actTransferContact")); used = true; break;
    case TOperatorKeyAction::okaDropCall: RunActionHandler(QStringLiteral("actDrop")); used = true; break;
    case TOperatorKeyAction::okaCancelInquiry: RunActionHandler(QStringLiteral("actCancelInquiry")); used = true; break;
    case TOperatorKeyAction::okaRetrieve: RunActionHandler(QStringLiteral("actRetrieveContact")); used = true; break;
    case TOperatorKeyAction::okaAlternate: RunActionHandler(QStringLiteral("actAlternate")); used = true; break;
    }
    if (used)
        return true;
    if (pmFuncArea) {
        int k = Key->key();
        if (pmFuncArea->PreviewKey(k, Key->modifiers()))
            return true;
    }
    return false;
}
