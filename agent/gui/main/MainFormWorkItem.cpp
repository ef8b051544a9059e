// The work-item reader a function list opens, keeps or closes ("WorkItemReader"), and the turn to a
// parked mail or work-item contact that entering its panel asks for. A Facebook item's link opens
// in the browser once, when the item is accepted, and only as a web or mail link.
#include "agent/gui/main/MainForm.h"

#include "agent/core/QxAgentU.h"
#include "agent/gui/mainpanels/WorkItemFrame.h"
#include "agent/link/AgentMessagesU.h"
#include "agent/link/EngineMessagesU.h"
#include "agent/model/ContactU.h"

#include "QxCommon/AgentConstantsU.h"

namespace {

// The name used when a caller gives no panel id. Opening and looking up both go through it, which
// is how UpdateWorkItemPanel finds the reader that OpenWorkItemPanel registered.
const QString WorkItemName = QStringLiteral("WorkItemReader");

// The interface and the panel base are two sides of one object, so a dynamic_cast crosses between
// them. Null stays null.
TBasePanel* PanelOf(IWorkItemPanel* P) { return dynamic_cast<TBasePanel*>(P); }

} // namespace

// With ForceNew a panel is registered without looking for one of the same name; the caller has to
// check first, as OpenWorkItemPanel does. Reuse matters only for the lookup. Null comes back when
// there is no panel area, no factory or no panel of this kind.
IWorkItemPanel* TMainFrm::GetWorkItemPanel(bool ForceNew, const QString& PanelId, bool Reuse)
{
    if (!pmFuncArea)
        return nullptr;
    const QString name = PanelId.isEmpty() ? WorkItemName : PanelId;
    if (!ForceNew)
        return dynamic_cast<IWorkItemPanel*>(pmFuncArea->GetPanel(name, Reuse));
    const TBasePanelClass factory = MainPanelFactory(TMainPanelKind::mpkWorkItem);
    if (!factory)
        return nullptr;
    return dynamic_cast<IWorkItemPanel*>(pmFuncArea->RegisterPanel(factory, name, nullptr, ppRRBal, true));
}

void TMainFrm::UpdateWorkItemPanel(const TFunctionList& Functions, const QString& PopEvent)
{
    IWorkItemPanel* reader = GetWorkItemPanel(false, QString(), false);
    const auto close = [&reader] {
        // A panel already on its way out is not asked to close again. The pointer is dropped in
        // either case, so the code after this treats the reader as gone.
        if (TBasePanel* p = PanelOf(reader); p && !p->Closing())
            p->SelfClose();
        reader = nullptr;
    };
    // The reader of a contact that is not active stays while the agent may write during a call
    // and its contact is still current; entering it then turns to that contact.
    const auto keepOrClose = [&] {
        if (!reader)
            return;
        if (HasAccess(alUse, QStringLiteral("writeDuringCall")) && GetCurrentContact(reader->ContactID()))
            reader->SetTryActivateOnChange(true);
        else
            close();
    };
    QString url;
    TQxContact* c = FAgent ? FAgent->ActiveContact() : nullptr;
    if (!c) {
        keepOrClose();
        return;
    }
    const bool facebook = c->IsFacebookWorkItem(url);
    if (!facebook && !c->IsBasicWorkItem()) {
        url.clear();
        const TCurrentContactsType type = c->CurrentContactsType();
        const bool consultOut = type == ctConsultAgentOut || type == ctConsultOutbound;
        // The agent is consulting about the very item on display, so its reader stays as it is.
        // With the reader on contact 7, a consultation contact 12 paired with 7 ends here.
        if (consultOut && reader && c->PairedContactId() == reader->ContactID())
            return;
        if (type == ctConsultAgentIn && c->OrigContactSourceType() == QLatin1String("emailserver") && c->IsWorkItem()) {
            // OpenWorkItemPanel does nothing while a reader is found, so one that belongs to
            // another contact has to be closed first.
            if (reader && reader->ContactID() != c->ContactId())
                close();
            OpenWorkItemPanel(Functions, url);
        } else {
            keepOrClose();
        }
        return;
    }
    // Not accepted yet: no link.
    if (Functions.IsActive(afAcceptContact))
        url.clear();
    // The reader already shows this contact. Its link is opened only on the update that follows a
    // normal accept, so later updates for the same contact merely bring the panel forward.
    if (reader && reader->ContactID() == c->ContactId()) {
        if (facebook && PopEvent == QLatin1String("afterNormalAccept")) {
            reader->SetUrl(url);
            OpenWorkItemLink(url, QStringLiteral("UpdateWorkItemPanel"));
        }
        // Takes back what keepOrClose may have set while another contact was active; this contact
        // is active again and needs no turning to.
        reader->SetTryActivateOnChange(false);
        PanelOf(reader)->ShowPanel();
        return;
    }
    if (reader)
        close();
    OpenWorkItemPanel(Functions, url);
}

// Can be called repeatedly: it acts only with an active contact, with afShowMail active and with
// no reader open.
void TMainFrm::OpenWorkItemPanel(const TFunctionList& Functions, const QString& Url)
{
    TQxContact* c = FAgent ? FAgent->ActiveContact() : nullptr;
    if (!c || !Functions.IsActive(afShowMail) || GetWorkItemPanel(false, QString(), false))
        return;
    IWorkItemPanel* reader = GetWorkItemPanel(true, QString(), false);
    TBasePanel* panel = PanelOf(reader);
    if (!panel)
        return;
    panel->SetCaption(c->IsFacebookWorkItem() ? QStringLiteral("Facebook") : QStringLiteral("Work item"));
    // The id ties the reader to its contact. UpdateWorkItemPanel compares it on later updates to
    // decide whether the reader stays.
    reader->SetContactID(c->ContactId());
    reader->SetHeader(c->GetUdataValue(QStringLiteral("emailHdrSubject")));
    reader->SetText(c->GetUdataValue(QStringLiteral("workItem")));
    reader->SetUrl(Url);
    // Focus moves only if the window is visible and this panel is the active or maximized one, so
    // an arriving item doesn't take the keyboard from another panel.
    if (isVisible() && (panel == pmFuncArea->ActivePanel() || panel == pmFuncArea->MaximizedPanel()))
        panel->SetFocus();
}

// Asks the server to make a parked contact the active one. Nothing is changed locally here, and a
// refusal or failure is only logged.
void TMainFrm::ActivateEmailContact(int ContactId)
{
    const QString fn = QStringLiteral("ActivateEmailContact");
    if (!FAgent)
        return;
    if (TQxContact* active = FAgent->ActiveContact()) {
        if (active->ContactId() == ContactId)
            return;
        // An agent on a call is not pulled away from it; only a call already in wrap-up may be
        // left for the parked contact.
        if (active->Media() == QLatin1String("call") && active->ContactStatus() != csWrapup)
            return;
    }
    if (!ActivateContactEnabled()) {
        LogDebug(fn, QStringLiteral("Parked contact cannot be activated"), {QString::number(ContactId)});
        return;
    }
    LogDebug(fn, QStringLiteral("Parked contact can be activated"), {QString::number(ContactId)});
    if (!FAgent->SendLockAndWait(std::make_unique<MActivateContact>(ContactId)))
        LogDebug(fn, QStringLiteral("Failed to Activate contact"));
}
