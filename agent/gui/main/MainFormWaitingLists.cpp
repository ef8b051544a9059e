// The waiting lists as the main window drives them: announced and removed contacts handed to the
// domain's panel and the merged waiting list, panels opened and closed as the agent's queues
// change, VIP announcements (sound, the window in front, the queue-status window and the VIP
// dialog), the queue-status window's commands, and the reactions to failed deliveries.
//
// Panels are found by name each time: a locked send elsewhere may have closed any of them.
#include "agent/gui/main/MainForm.h"
#include "agent/gui/main/VipContactAnnounceForm.h"
#include "agent/gui/maincores/WaitingListsHostU.h"
#include "agent/gui/PictureHandleU.h"

#include "agent/core/QxAgentU.h"
#include "agent/link/AgentMessagesU.h"
#include "agent/link/AgentRegistryU.h"
#include "agent/link/EngineMessagesU.h"
#include "agent/model/ContactU.h"
#include "agent/gui/sessionpanels/QueueStatusForm.h"
#include "gui/grid/Grids.h"
#include "gui/panels/PanelManagerU.h"

#include "QxCommon/LogU.h"
#include "QxCommon/OSAPIU.h"
#include "QxCommon/gui/ForegroundWindowU.h"

#include <QTimer>
#include <QToolButton>

namespace {

// Connects messages about queues and contacts to the panels in pmFuncArea. A domain is shown by a
// panel registered under its own name or by the merged list, and ServiceDomainStatus settles
// which: with the merged panel open it closes the single ones it replaces, otherwise it closes
// those of logged-out domains. Announced contacts then go to whichever panel shows their domain.
// Panels reach back through the host object, which is registered as a plain pointer and itself
// holds one to the window, so RemoveWaitingListsHost must run while both still exist. VIP
// announcements run the queue-status actions, so BindWaitingListActions has to come first.
const QString MergedWaitingList = QStringLiteral("MergedWaitingList");

// Carries over the contact id and a copy of the Udata list, so that two panels can each own a
// contact object for the same id.
std::unique_ptr<TWaitingListContact> CopyOf(const TWaitingListContact& Contact)
{
    return std::make_unique<TWaitingListContact>(Contact.ContactId(), TKeyValueList::CreateCopy(Contact.UdataList()));
}

} // namespace

// The waiting lists' and phone panels' view of the window.
class TMainFrmWaitingListsHost : public IWaitingListsHost {
public:
    explicit TMainFrmWaitingListsHost(TMainFrm* Frm) : FFrm(Frm) {}
    TQxAgent* Agent() const override { return FFrm->Agent(); }
    QPixmap DomainIcon(const QString& Media, const QString& Direction, const QString& Distribution,
                       const QString& Status) override
    {
        return PicturePixmap(FFrm->GetDomainIcon(Media, Direction, Distribution, Status));
    }
    // Takes over Msg and waits for the answer to the locked send. With no agent nothing is sent,
    // and the result is false as for a failed send.
    bool WLCloseEmail(std::unique_ptr<MDeleteEmails> Msg) override
    {
        TQxAgent* agent = FFrm->Agent();
        const bool ok = agent && agent->SendLockAndWait(std::move(Msg));
        if (!ok)
            Log(TLogType::Debug, QStringLiteral("TMainFrm"), QStringLiteral("PerformCloseEmail"),
                QStringLiteral("Failed to close email from waitinglist"));
        return ok;
    }
    bool HasUseRight(const QString& Function) const override { return FFrm->HasAccess(alUse, Function); }
    QString ClientConfig(const QString& Name) const override { return FFrm->GetClientConfig(Name); }
    bool DateTimeGetNow(QDateTime& Now) const override
    {
        // Now is overwritten even when the result is false, so a caller must test the result
        // before using the time.
        Now = FFrm->ServerDateTime();
        return Now.isValid();
    }

private:
    // Not owned: the window owns this host and has to outlive every call made through it.
    TMainFrm* FFrm;
};


void TMainFrm::InstallWaitingListsHost()
{
    FWaitingListsHost = std::make_unique<TMainFrmWaitingListsHost>(this);
    SetWaitingListsHost(FWaitingListsHost.get());
}

void TMainFrm::RemoveWaitingListsHost()
{
    // Clears the registration only if it is still this window's own host; one set by somebody else
    // in the meantime stays in place.
    if (WaitingListsHost() == FWaitingListsHost.get())
        SetWaitingListsHost(nullptr);
}

// ---- announcements ------------------------------------------------------------------------------

void TMainFrm::AnnounceContact(const QString& Domain, std::unique_ptr<TWaitingListContact> Contact)
{
    auto* own = dynamic_cast<IWaitingListPanel*>(FindMainPanel(Domain));
    auto* merged = dynamic_cast<IMergedWaitingListPanel*>(FindMainPanel(MergedWaitingList));
    // A merged list without this domain counts as absent, so the branches below need only test the
    // pointers.
    if (merged && !merged->HasDomain(Domain))
        merged = nullptr;
    // One contact, one owner: while both show the domain (a subscription change under way) the
    // domain's own panel gets a copy. A contact nobody takes goes with this call.
    if (Contact) {
        if (own && merged) {
            // The copy has to be made before the move in the next line, which leaves Contact
            // empty.
            own->AnnounceContact(CopyOf(*Contact));
            merged->AnnounceContact(std::move(Contact), Domain);
        } else if (own) {
            own->AnnounceContact(std::move(Contact));
        } else if (merged) {
            merged->AnnounceContact(std::move(Contact), Domain);
        }
    }
    // Played whatever happened above, also for a null contact or when no panel took it.
    PlayAppEventSound(QStringLiteral("BriskoAnnounceVLContact"), false);
}

void TMainFrm::RemoveContactFromDomain(const QString& Domain, int ContactId)
{
    if (auto* own = dynamic_cast<IWaitingListPanel*>(FindMainPanel(Domain)))
        own->RemoveContact(ContactId);
    // Both places are cleared, not just the first found, because AnnounceContact may have given
    // each of them its own object for this id.
    if (auto* merged = dynamic_cast<IMergedWaitingListPanel*>(FindMainPanel(MergedWaitingList));
        merged && merged->HasDomain(Domain))
        merged->RemoveContact(ContactId);
}

// An announcement plays the sound, brings up the window and the queue-status window, and may open
// the dialog. A withdrawal only updates the queue-status window, if there is one, and cancels an
// open dialog.
void TMainFrm::AnnounceVIPContact(const QString& DomainName, const QString& Distribution, const QString& AnnounceType,
                                  bool Announce, int Count)
{
    if (Announce) {
        PlayAppEventSound(QStringLiteral("BriskoVIP"), false);
        // Only the minimized bit is removed, so a window that was maximized before comes back
        // maximized.
        if (isMinimized())
            setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
        ForceForegroundWindow(this);
        // Runs before the test of FQueueStatusFrm below: the action's handler creates the window
        // if needed, so that even the first announcement has somewhere to be shown.
        Action(QStringLiteral("actShowQStatus"))->Execute();
    }
    if (FQueueStatusFrm)
        FQueueStatusFrm->AnnounceVIP(DomainName, Count, Announce);
    if (!Announce) {
        if (vipAnnounceForm)
            vipAnnounceForm->Cancel();
        return;
    }
    // An empty type counts as "dialogue"; with any other type the announcement ends here, after
    // the sound and the windows.
    if (!AnnounceType.isEmpty() && AnnounceType != QLatin1String("dialogue"))
        return;
    // One dialog serves successive announcements: while it is still open, a second VIP contact
    // replaces the distribution shown and brings the same dialog to the front.
    if (!vipAnnounceForm)
        vipAnnounceForm = new TVipContactAnnounceFrm(*this);
    vipAnnounceForm->SetDomainDistribution(Distribution);
    // Accepting depends on whether parking is possible at this moment; the state is read again on
    // each announcement.
    vipAnnounceForm->SetCanAccept(Action(QStringLiteral("actPark"))->isEnabled());
    vipAnnounceForm->show();
    vipAnnounceForm->raise();
    vipAnnounceForm->activateWindow();
}

TVipContactAnnounceFrm* TMainFrm::VipAnnounceForm() const
{
    return vipAnnounceForm;
}

// Only forgets the pointer, without deleting the form. The next announcement then makes a new one,
// where a pointer left behind would be used after the form is gone.
void TMainFrm::AnnounceVIPFormClosed()
{
    vipAnnounceForm = nullptr;
}

// ---- the agent's queues -------------------------------------------------------------------------

void TMainFrm::ServiceDomainStatus(const MServiceDomainStatus& Msg)
{
    if (auto* state = dynamic_cast<IDomainStatePanel*>(FindMainPanel(QStringLiteral("DomainState"))))
        state->NewState(Msg);
    if (auto* dialer = dynamic_cast<IDialerCampaignPanel*>(FindMainPanel(QStringLiteral("DialerCampaign"))))
        dialer->SetAvailableCampaigns(Msg);
    if (auto* merged = dynamic_cast<IMergedWaitingListPanel*>(FindMainPanel(MergedWaitingList))) {
        // The pull services' logged-in domains, each service's pseudo-domains after them.
        static const struct {
            const char* Service;
            const char* Agent;
            const char* Default;
        } pull[] = {{"callIncPull", "ag_callincpull", "def_callincpull"},
                    {"callOutPull", "ag_calloutpull", "def_calloutpull"}};
        QStringList names;
        for (const auto& p : pull) {
            // A negative index means the message does not hold this service, and its
            // pseudo-domains are left out too. With callIncPull present, "A" logged in and "B"
            // not, and callOutPull absent, names becomes A, ag_callincpull, def_callincpull.
            const int s = Msg.GetServiceIndex(QLatin1String(p.Service));
            if (s < 0)
                continue;
            for (int d = 0; d < Msg.DomainCount(s); ++d)
                if (Msg.DomainState(s, d))
                    names << Msg.Domains(s, d);
            names << QLatin1String(p.Agent) << QLatin1String(p.Default);
        }
        // The merged list takes these domains over, so their single panels close before it
        // subscribes; otherwise a domain would be shown twice.
        for (const QString& name : names)
            if (TBasePanel* own = FindMainPanel(name))
                own->SelfClose();
        merged->Subscribe(names);
        return;
    }
    QStringList closed;
    // Without a merged list, a panel whose domain is no longer logged in is closed. Only names
    // that really had a panel are collected, so the unsubscribe message is not sent when nothing
    // closed.
    for (int s = 0; s < Msg.ServiceCount(); ++s)
        for (int d = 0; d < Msg.DomainCount(s); ++d) {
            if (Msg.DomainState(s, d))
                continue;
            const QString name = Msg.Domains(s, d);
            if (TBasePanel* own = FindMainPanel(name)) {
                own->SelfClose();
                closed << name;
            }
        }
    if (!closed.isEmpty() && FAgent)
        FAgent->Send(std::make_unique<MUnsubscribeWLs>(closed));
}

// Looks for the domain in its own panel first, then in the merged list, and registers a new
// waiting-list panel only if neither shows it. If there is no factory either, the call just brings
// the window to the front.
void TMainFrm::OpenDomain(const QString& DomainName, const QString& GuiName)
{
    TBasePanel* panel = FindMainPanel(DomainName);
    if (panel) {
        panel->ShowPanel();
    } else {
        TBasePanel* mergedPanel = FindMainPanel(MergedWaitingList);
        auto* merged = dynamic_cast<IMergedWaitingListPanel*>(mergedPanel);
        if (merged && merged->HasDomain(DomainName)) {
            panel = mergedPanel;
        } else if (TBasePanelClass factory = MainPanelFactory(TMainPanelKind::mpkWaitingList)) {
            panel = pmFuncArea->RegisterPanel(factory, DomainName, nullptr, ppRRBal, false);
            if (auto* list = dynamic_cast<IWaitingListPanel*>(panel)) {
                list->Subscribe(DomainName, GuiName);
                // SetAskForContactEnabled reaches only panels that exist when it runs, so a new
                // one has to fetch the current state itself.
                list->SetAskForContactEnabled(Action(QStringLiteral("actAskForContact"))->isEnabled());
            }
            if (panel)
                panel->SetCaption(GuiName);
        }
        // A panel that is new or merged is shown and focused only while the window is visible; one
        // already open under the domain's name took the branch above.
        if (panel && isVisible()) {
            panel->ShowPanel();
            panel->SetFocus();
        }
    }
    ForceForegroundWindow(this);
}

void TMainFrm::CloseDomains(const QStringList& DomainNames)
{
    // The caller's list stays as it is: the names left over are the ones sent.
    QStringList names = DomainNames;
    // Runs backwards because removeAt shifts the later entries down. With A, B, C and a panel for
    // B only, C is dropped, B is closed, A is dropped, and the message carries B alone.
    for (qsizetype i = names.size() - 1; i >= 0; --i) {
        if (TBasePanel* panel = FindMainPanel(names.at(i)))
            panel->SelfClose();
        else
            names.removeAt(i);
    }
    if (!names.isEmpty() && FAgent)
        FAgent->Send(std::make_unique<MUnsubscribeWLs>(names));
}

void TMainFrm::actMergedWaitingListExecute()
{
    // An open panel is only shown again. A new one starts without domains and asks for the service
    // status, whose answer fills it.
    TBasePanel* panel = FindMainPanel(MergedWaitingList);
    if (panel) {
        panel->ShowPanel();
    } else if (TBasePanelClass factory = MainPanelFactory(TMainPanelKind::mpkMergedWaitingList)) {
        panel = pmFuncArea->RegisterPanel(factory, MergedWaitingList, nullptr, ppRRBal, isVisible());
        if (panel) {
            panel->SetCaption(QStringLiteral("Merged waiting list"));
            if (auto* merged = dynamic_cast<IMergedWaitingListPanel*>(panel))
                merged->SetAskForContactEnabled(Action(QStringLiteral("actAskForContact"))->isEnabled());
            // The answer subscribes the panel (ServiceDomainStatus).
            if (FAgent)
                FAgent->Send(std::make_unique<MGetServiceDomainStatus>());
        }
    }
    // Looked up again: the panel may have gone meanwhile.
    if (TBasePanel* shown = FindMainPanel(MergedWaitingList); shown && isVisible())
        shown->SetFocus();
}

// ---- asking for contacts and failed deliveries -------------------------------------------------

void TMainFrm::SetAskForContactEnabled(bool Value)
{
    // The action is set before the panels, and it also serves as the stored value that panels
    // opened later read.
    Action(QStringLiteral("actAskForContact"))->setEnabled(Value);
    for (int i = 0; pmFuncArea && i < pmFuncArea->Count(); ++i) {
        TBasePanel* p = pmFuncArea->GetPanel(i);
        if (auto* list = dynamic_cast<IWaitingListPanel*>(p))
            list->SetAskForContactEnabled(Value);
        else if (auto* merged = dynamic_cast<IMergedWaitingListPanel*>(p))
            merged->SetAskForContactEnabled(Value);
    }
}

// Passes the asking state on to the action and all waiting lists, then closes the domain-state
// panel if the effects call for it.
void TMainFrm::ApplyWaitingListEffects(const TSetStateEffects& Effects)
{
    SetAskForContactEnabled(Effects.AskForContactEnabled);
    if (Effects.CloseDomainStatePanel)
        if (TBasePanel* state = FindMainPanel(QStringLiteral("DomainState")))
            state->SelfClose();
}

void TMainFrm::AskForContactFailed(int ContactId)
{
    // The domains' own lists only; the first that shows the contact takes the failure.
    for (int i = 0; pmFuncArea && i < pmFuncArea->Count(); ++i) {
        TBasePanel* p = pmFuncArea->GetPanel(i);
        auto* list = dynamic_cast<IWaitingListPanel*>(p);
        // A closing panel is passed over, so it cannot claim the failure in place of one that
        // stays open. The search goes on until a list returns true.
        if (list && !p->Closing() && list->AskForContactFailed(ContactId))
            return;
    }
}

void TMainFrm::ActivateContactFailed(int ContactId)
{
    // Every row of the grid counts, the last one too.
    for (TQxContact* c : CurrentContactRows())
        if (c && c->ContactId() == ContactId)
            c->SetAskedForTimestamp(0);
    // The rows' data changed outside the grid, so it is asked to repaint.
    if (sgCurrentContacts)
        sgCurrentContacts->update();
}

void TMainFrm::ContactDeliveryFailed(int ContactId)
{
    // The waiting list is told first, whatever the contact's kind; the mail download is aborted
    // only if the id belongs to a current contact that is an e-mail.
    AskForContactFailed(ContactId);
    if (TQxContact* c = GetCurrentContact(ContactId); c && c->IsEmail())
        AbortMailDownload();
}

void TMainFrm::HandleDeliverContactFailed(const QString& Reason)
{
    // A time counts as set when the text is neither empty nor begins with a minus: "30" and "0"
    // do, "-1" does not.
    const auto isPauseTimeSet = [this](const char* Name) {
        const QString v = GetClientConfig(QLatin1String(Name));
        return !v.isEmpty() && !v.startsWith(QLatin1Char('-'));
    };
    if ((Reason == QLatin1String("noAnswer") && isPauseTimeSet("paus_time_noansw"))
        || (Reason == QLatin1String("contactDeliveryFailed") && isPauseTimeSet("paus_time_delfai")))
        FEngagePauseTimer = Reason;
    else
        FEngagePauseTimer.clear();
}

// ---- the queue-status window --------------------------------------------------------------------

void TMainFrm::BindWaitingListActions()
{
    Action(QStringLiteral("actShowQStatus"))->OnExecute = [this] { actShowQStatusExecute(); };
    Action(QStringLiteral("actHideQStatus"))->OnExecute = [this] { actHideQStatusExecute(); };
    Action(QStringLiteral("actMergedWaitingList"))->OnExecute = [this] { actMergedWaitingListExecute(); };
}

void TMainFrm::actShowQStatusExecute()
{
    // Creates the window on first use, so the refresh at the end finds it. The button and the hide
    // action switch over together: from now on the button hides the window.
    TQueueFrm* queue = EnsureQueueStatusForm();
    queue->show();
    if (IsSettingOn(QStringLiteral("always_on_top")))
        ApplicationDeactivate();
    TFrmAction* hide = Action(QStringLiteral("actHideQStatus"));
    hide->setEnabled(true);
    SetQueueButtonAction(hide);
    actUpdateQStatusExecute();
}

void TMainFrm::actHideQStatusExecute()
{
    if (!FQueueStatusFrm)
        return;
    // The window is hidden, not destroyed, so FQueueStatusFrm stays valid and goes on receiving
    // refreshes and VIP announcements.
    FQueueStatusFrm->hide();
    SetQueueButtonAction(Action(QStringLiteral("actShowQStatus")));
    Action(QStringLiteral("actHideQStatus"))->setEnabled(false);
}

void TMainFrm::SetQueueButtonAction(TFrmAction* A)
{
    // The button shows the action's picture and a screen reader names it by the action's hint:
    // the name follows the action now on the button only.
    for (const char* name : {"actShowQStatus", "actHideQStatus"})
        disconnect(Action(QLatin1String(name)), &QAction::changed, btnQueueStat, nullptr);
    btnQueueStat->setDefaultAction(A);
    NameByHint(btnQueueStat);
}

void TMainFrm::actUpdateQStatusExecute()
{
    // Does nothing until the window has been made; a hidden one is refreshed as well.
    if (FQueueStatusFrm)
        QueueStatusRefresh();
}

void TMainFrm::OpenAnnouncedDomain()
{
    // Needs a visible window, not merely an existing one, since it may have been made only to feed
    // the tray.
    if (FQueueStatusFrm && FQueueStatusFrm->isVisible())
        FQueueStatusFrm->FindFirstAnnouncedVIPAndOpen();
}

TQueueFrm* TMainFrm::QueueStatusFrm() const
{
    return FQueueStatusFrm;
}

bool TMainFrm::StoredQueueStatusOpen() const
{
    TAgentRegistry r;
    return r.GetQueueStatusOpen();
}

void TMainFrm::RestoreQueueStatusWindow()
{
    // A window stored as open is shown again. Otherwise it is made only if the tray setting needs
    // it, and with neither it is not created here.
    TFrmAction* show = Action(QStringLiteral("actShowQStatus"));
    if (StoredQueueStatusOpen()) {
        show->Execute();
    } else if (IsSettingOn(QStringLiteral("tray_q_info"))) {
        // Made but hidden: the window feeds the tray icon.
        show->Execute();
        Action(QStringLiteral("actHideQStatus"))->Execute();
    }
}
