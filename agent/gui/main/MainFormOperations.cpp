// The contact actions' handlers: answer, accept, drop, park, transfer, conference, alternate,
// retrieve, mute, record, never arrived, voice mail and associate. They share one shape (the
// operations' table): take the contacts, build the request, send it locked, log a refusal. The
// locked send handles server messages while it waits, so a state can replace the contact list
// under a handler: handlers read contacts only when they build the request and keep ids after.
#include "agent/gui/main/MainForm.h"

#include "agent/model/ContactU.h"
#include "agent/session/CurrentUserU.h"
#include "agent/link/EngineMessagesU.h"
#include "agent/automation/QxAgentCOMStartU.h"
#include "agent/automation/QxAgentCOMU.h"
#include "agent/core/QxAgentU.h"
#include "gui/grid/Grids.h"
#include "agent/gui/maincores/CurrentContactsCoreU.h"
#include "agent/gui/maincores/MainPanelsU.h"

#include "QxCommon/AgentConstantsU.h"
#include "QxCommon/QxDialogsU.h"

#include <QPointer>

namespace {

// Must equal the id under which actUnifinderExecute registers the finder, otherwise UniFinderPanel
// finds nothing and a second lookup there would not see the open panel.
const QString UniFinderName = QStringLiteral("UniFinder");

} // namespace

void TMainFrm::InitContactOperations()
{
    // Pairs an action's name with a member function. The handlers share one signature, so a new
    // entry has to take no arguments and return nothing.
    const std::pair<const char*, void (TMainFrm::*)()> handlers[] = {
        {"actAnswer", &TMainFrm::actAnswerExecute},
        {"actDrop", &TMainFrm::actDropExecute},
        {"actDropContact", &TMainFrm::actDropContactExecute},
        {"actPark", &TMainFrm::actParkExecute},
        {"actTransferContact", &TMainFrm::actTransferContactExecute},
        {"actConference", &TMainFrm::actConferenceExecute},
        {"actRetrieveContact", &TMainFrm::actRetrieveContactExecute},
        {"actAlternate", &TMainFrm::actAlternateExecute},
        {"actMute", &TMainFrm::actMuteExecute},
        {"actUnmute", &TMainFrm::actUnmuteExecute},
        {"actCancelInquiry", &TMainFrm::actCancelInquiryExecute},
        {"actCancelOutCall", &TMainFrm::actCancelOutCallExecute},
        {"actAcceptContact", &TMainFrm::actAcceptContactExecute},
        {"actAcceptIncCallUnknown", &TMainFrm::actAcceptIncCallUnknownExecute},
        {"actNeverArrived", &TMainFrm::actNeverArrivedExecute},
        {"actStartRecord", &TMainFrm::actStartRecordExecute},
        {"actStopRecord", &TMainFrm::actStopRecordExecute},
        {"actCreateCallToAAP", &TMainFrm::actCreateCallToAAPExecute},
        {"actAssociate", &TMainFrm::actAssociateExecute},
        {"actRescheduleContact", &TMainFrm::actRescheduleContactExecute},
        {"actTwitter", &TMainFrm::actTwitterExecute},
        {"actMakeCall", &TMainFrm::actMakeCallExecute},
        {"actInquiryPlaceInQ", &TMainFrm::actInquiryPlaceInQExecute},
        {"actActivateContact", &TMainFrm::actActivateContactExecute},
        {"actAskForContact", &TMainFrm::actAskForContactExecute},
    };
    // A name without an action in the window is skipped. The member pointer is copied into the
    // lambda (h = handler) because the table ends with this method, while the lambda lives on in
    // the action.
    for (const auto& [name, handler] : handlers)
        if (TFrmAction* a = Action(QLatin1String(name)))
            a->OnExecute = [this, h = handler] { (this->*h)(); };
    // The key, button and automation's activation go through the table too (a refusal is logged).
    if (TFrmAction* a = Action(QStringLiteral("actActivate")))
        a->OnExecute = [this] { RunContactOperation(TContactOp::coActivate); };
}

void TMainFrm::actAnswerExecute() { RunContactOperation(TContactOp::coAnswer); }
void TMainFrm::actDropExecute() { RunContactOperation(TContactOp::coDrop); }
void TMainFrm::actDropContactExecute() { RunContactOperation(TContactOp::coDropContact); }
void TMainFrm::actParkExecute() { RunContactOperation(TContactOp::coPark); }
void TMainFrm::actTransferContactExecute() { RunContactOperation(TContactOp::coTransfer); }
void TMainFrm::actConferenceExecute() { RunContactOperation(TContactOp::coConference); }
void TMainFrm::actRetrieveContactExecute() { RunContactOperation(TContactOp::coRetrieve); }
void TMainFrm::actAlternateExecute() { RunContactOperation(TContactOp::coAlternate); }
void TMainFrm::actMuteExecute() { RunContactOperation(TContactOp::coMute); }
void TMainFrm::actUnmuteExecute() { RunContactOperation(TContactOp::coUnmute); }
void TMainFrm::actCancelInquiryExecute() { RunContactOperation(TContactOp::coCancelInquiry); }
void TMainFrm::actCancelOutCallExecute() { RunContactOperation(TContactOp::coCancelOutCall); }
void TMainFrm::actAcceptContactExecute() { RunContactOperation(TContactOp::coAcceptContact); }
void TMainFrm::actAcceptIncCallUnknownExecute() { RunContactOperation(TContactOp::coAcceptIncCallUnknown); }
void TMainFrm::actNeverArrivedExecute() { RunContactOperation(TContactOp::coNeverArrived); }
void TMainFrm::actStartRecordExecute() { RunContactOperation(TContactOp::coStartRecord); }
void TMainFrm::actStopRecordExecute() { RunContactOperation(TContactOp::coStopRecord); }
void TMainFrm::actCreateCallToAAPExecute() { RunContactOperation(TContactOp::coCreateCallToAAP); }

// Runs in two stages: the tests at the top decide at once whether the command may go on, then the
// send closure collects the contact ids, builds the request and waits for the answer. The switch
// at the end decides whether send runs right away or after the edits and the mail reply have been
// dealt with.
void TMainFrm::RunContactOperation(TContactOp Op)
{
    const TContactOpRow& row = ContactOpRow(Op);
    const QString fn = ContactOpFunction(Op);
    if (Op == TContactOp::coStartRecord || Op == TContactOp::coStopRecord) {
        // A second command before the server's answer finds the action disabled: one request.
        TFrmAction* a = Action(QLatin1String(row.Action));
        if (!a || !a->isEnabled())
            return;
        a->setEnabled(false);
    }
    // Cancelling an inquiry depends on the agent's own function state, not on the action's.
    // Without an agent, or with the function inactive, the command ends with no log entry.
    if (Op == TContactOp::coCancelInquiry && !(FAgent && FAgent->GetFuncIsActive(afCancelInquiry)))
        return;

    QPointer<TMainFrm> self(this);
    // A closure because SaveMailReply takes it as a continuation. It may therefore run after this
    // method has returned, so it holds a QPointer, the operation and the log name by value, and
    // looks up its table row again instead of referring to the local one.
    auto send = [self, Op, fn] {
        if (!self)
            return;
        const TContactOpRow& row = ContactOpRow(Op);
        TMainFrm* w = self;
        // The contacts of this moment: earlier steps may have waited and a state replaced the list.
        TContactOpContacts c;
        if (TQxContact* a = w->GetActiveContact())
            c.ActiveId = a->ContactId();
        // The three lookups are independent, as the list may lack one contact and hold another.
        // The paired id comes from the held contact, so it is set together with OnHoldId; an
        // absent contact leaves the default id.
        if (TCurrentContactList* list = w->FAgent ? w->FAgent->CurrentContactList() : nullptr) {
            if (TQxContact* m = list->MainContact())
                c.MainId = m->ContactId();
            if (TQxContact* i = list->InquiryContact())
                c.InquiryId = i->ContactId();
            if (TQxContact* h = list->ContactOnhold()) {
                c.OnHoldId = h->ContactId();
                c.OnHoldPairedId = h->PairedContactId();
            }
        }
        // Two tests with different manners: a text from ContactOpMissingText is logged as an
        // error, while a failed ContactOpHasContacts ends silently. Both stand before the e-mail
        // flag and the automation call below, so an operation that is not sent leaves neither
        // behind.
        const QString missing = ContactOpMissingText(Op, c);
        if (!missing.isEmpty()) {
            w->LogError(fn, missing);
            return;
        }
        if (!ContactOpHasContacts(Op, c))
            return;
        // The flag is raised before the request goes out, so it is already set for messages
        // handled during the wait.
        if (Op == TContactOp::coAcceptContact)
            if (TQxContact* a = w->GetActiveContact(); a && a->CurrentContactsType() == ctMailServer)
                w->FAcceptEmailInitiated = true;
        if (Op == TContactOp::coAnswer) {
            // The window's own automation facade comes first. If it is not a TCOMPort the global
            // COMPort() is tried, and if that gives null too, the notice is skipped and the answer
            // request still goes out.
            TCOMPort* port = dynamic_cast<TCOMPort*>(w->FFacades.Automation);
            if (!port)
                port = COMPort();
            if (port) {
                port->DoAcceptIncCallInitiated();
                w->LogDebug(QStringLiteral("HandleStateMsg"), QStringLiteral("Active X: Reply on state message, ContactDataKeyChanged"));
            }
        }
        // The wait counts a refusal as unlocked in time; for the handler it is a failure all the same.
        const bool ok = w->FAgent && w->FAgent->SendLockAndWait(ContactOpRequest(Op, c, w->AAPData()))
            && !w->FAgent->LastWaitRefused();
        if (!self)
            return;
        if (ok) {
            w->ContactOperationSucceeded(Op);
            return;
        }
        // An empty Failure text in the row means the failure is not logged for this operation.
        if (*row.Failure)
            w->LogDebug(fn, QLatin1String(row.Failure));
        if (Op == TContactOp::coMute || Op == TContactOp::coUnmute)
            w->ApplyButtonFunctions(false);
    };

    // Drop contact, park and transfer pass send to SaveMailReply, so an unsaved reply is dealt
    // with before the contact leaves the agent. The other operations send at once.
    switch (Op) {
    case TContactOp::coDropContact:
    case TContactOp::coPark:
        SaveMailReply(send);
        break;
    // A transfer commits the contact data first, so the edits are on their way before the contact
    // is. The commit can end with the window gone, hence the test of self before the next member
    // call.
    case TContactOp::coTransfer:
        CommitContactDataEdits();
        if (self)
            SaveMailReply(send);
        break;
    default:
        send();
    }
}

// Called from the send closure once the server has accepted the operation. It holds the changes in
// the window that follow a success; operations without any fall through to default.
void TMainFrm::ContactOperationSucceeded(TContactOp Op)
{
    switch (Op) {
    case TContactOp::coAnswer:
        // Minimizing and showing the finder exclude each other: with deact_on_accept on, the
        // finder is not brought forward. An absent finder is not created here either.
        if (IsSettingOn(QStringLiteral("deact_on_accept")))
            showMinimized();
        else if (TBasePanel* p = UniFinderPanel())
            pmFuncArea->ShowPanel(p);
        break;
    case TContactOp::coAcceptContact:
        if (IsSettingOn(QStringLiteral("deact_on_accept")))
            showMinimized();
        // Not tied to the setting above: an open finder is refreshed whether or not the window was
        // just minimized.
        if (IUniFinderPanel* f = UniFinder())
            f->RefreshData(false);
        break;
    case TContactOp::coAcceptIncCallUnknown:
        if (IsSettingOn(QStringLiteral("deact_on_accept")))
            showMinimized();
        break;
    // Transfer and retrieve share this case: an open "Inquiry" panel is asked to close itself, and
    // when there is none nothing happens.
    case TContactOp::coTransfer:
    case TContactOp::coRetrieve:
        if (TBasePanel* p = pmFuncArea->GetPanel(QStringLiteral("Inquiry"), false))
            p->SelfClose();
        break;
    default:
        break;
    }
}

// Looks the panel up without creating it. It also answers null while the function area does not
// exist, so callers need one test for both cases.
TBasePanel* TMainFrm::UniFinderPanel() const
{
    return pmFuncArea ? pmFuncArea->GetPanel(UniFinderName, false) : nullptr;
}

// A dynamic_cast of null gives null, so a null result covers a missing panel as well as a panel
// that is not a finder.
IUniFinderPanel* TMainFrm::UniFinder() const
{
    return dynamic_cast<IUniFinderPanel*>(UniFinderPanel());
}

// Links the active contact with one from the grid. The rows are reduced to status and association
// type, AssociationCandidate picks an index from them and the focused row, and the contact behind
// that index is checked again before the request goes out.
void TMainFrm::actAssociateExecute()
{
    const QString fn = QStringLiteral("actAssociateExecute");
    TQxContact* active = GetActiveContact();
    if (!active)
        return;
    const std::vector<int> ids = GridContactIds();
    std::vector<TAssocCandidateKey> rows;
    int focused = -1;
    const int focusedId = FocusedGridContactId();
    for (size_t i = 0; i < ids.size(); ++i) {
        TQxContact* c = GetCurrentContact(ids[i]);
        // A contact that can no longer be found gets an empty key instead of being left out, so
        // rows[i] keeps describing ids[i].
        rows.push_back(c ? TAssocCandidateKey{c->ContactStatus(), c->ContactAssocType()} : TAssocCandidateKey{});
        // The focus is matched by id because GridContactIds drops empty rows, so grid row numbers
        // do not fit. With grid rows 7, empty, 9 and the focus on row 2, ids is {7, 9} and focused
        // becomes 1. No match leaves -1.
        if (ids[i] == focusedId)
            focused = int(i);
    }
    const int index = AssociationCandidate(rows, focused);
    // An index outside the list, -1 included, means no candidate and ends the command without a
    // message.
    TQxContact* candidate = index >= 0 && index < int(ids.size()) ? GetCurrentContact(ids[size_t(index)]) : nullptr;
    if (!candidate)
        return;
    // The active contact cannot be associated with itself, so this is just logged; a candidate
    // whose type is not catAllowed is reported to the user.
    if (candidate->ContactStatus() == csActive) {
        LogDebug(fn, QStringLiteral("Active contact selected - do nothing"));
        return;
    }
    if (candidate->ContactAssocType() != catAllowed) {
        ShowInformation(QString(), QStringLiteral("Association not available for this contact"));
        return;
    }
    // No agent, a failed wait and a refusal end in the same log entry. Both contacts are reduced
    // to ids before the wait and not touched after it.
    if (!FAgent || !FAgent->SendLockAndWait(std::make_unique<MAssocCalls>(active->ContactId(), candidate->ContactId()))
        || FAgent->LastWaitRefused())
        LogDebug(fn, QStringLiteral("Failed to associate calls"));
}

void TMainFrm::actRescheduleContactExecute()
{
    const QString fn = QStringLiteral("actRescheduleContactExecute");
    // The pause is asked for when its function is active. If it fails, that is logged and the
    // rescheduling goes on all the same.
    if (FAgent && FAgent->GetFuncIsActive(afPauseAgent)
        && (!FAgent->SendLockAndWait(std::make_unique<MPauseAgent>()) || FAgent->LastWaitRefused()))
        LogDebug(fn, QStringLiteral("Failed to pause Vazad"));
    // Read after the pause's wait: a state may have replaced the contacts meanwhile.
    TQxContact* active = GetActiveContact();
    // Without an active contact the source is empty, which matches neither word below; that is why
    // the branch can use active without testing it again.
    const QString source = active ? active->GetUdataValue(QStringLiteral("contactSourceType")) : QString();
    const bool focus = isVisible();
    if (source == QLatin1String("callback") || source == QLatin1String("campaign")) {
        // The contact's id is part of the name, so each contact has a feedback panel of its own:
        // contact 42 gives "Feedback42". If it is already open it is shown and its values are left
        // alone.
        const QString name = QStringLiteral("Feedback") + QString::number(active->ContactId());
        TBasePanel* panel = pmFuncArea->GetPanel(name, false);
        if (panel) {
            pmFuncArea->ShowPanel(panel);
            return;
        }
        if (TBasePanelClass factory = MainPanelFactory(TMainPanelKind::mpkFeedback))
            panel = pmFuncArea->RegisterPanel(factory, name, nullptr, ppRRBal, focus);
        // Also catches the case without a factory: panel is still null then, the cast gives null
        // and the command ends before the caption is set.
        auto* feedback = dynamic_cast<IFeedbackPanel*>(panel);
        if (!feedback)
            return;
        panel->SetCaption(QStringLiteral("Feedback"));
        if (source == QLatin1String("campaign"))
            feedback->ConfigForCampaign(fsReestablishLater);
        else
            feedback->ConfigForCallBack(fsReestablishLater);
        feedback->SetValuesForReschedule();
        return;
    }
    const QString name = QStringLiteral("ScheduleNewContact");
    TBasePanel* panel = pmFuncArea->GetPanel(name, false);
    if (panel)
        pmFuncArea->ShowPanel(panel);
    else if (TBasePanelClass factory = MainPanelFactory(TMainPanelKind::mpkScheduleNewContact)) {
        panel = pmFuncArea->RegisterPanel(factory, name, nullptr, ppRRBal, focus);
        if (panel)
            panel->SetCaption(QStringLiteral("Schedule new contact"));
    }
    // Reached for an open panel and for a new one, so here, unlike with the feedback panel, the
    // reschedule values are set again each time. A null panel gives a null cast.
    if (auto* schedule = dynamic_cast<IScheduleNewContactPanel*>(panel))
        schedule->SetValuesForReschedule();
}

void TMainFrm::actTwitterExecute()
{
    TQxContact* active = GetActiveContact();
    QString query;
    QString sender;
    // Both calls receive query to fill in, and IsInquiryOnTweet is asked when IsTweet says no. If
    // neither applies, query is cleared so that no leftover text gets into the address.
    if (active && (active->IsTweet(query) || active->IsInquiryOnTweet(query)))
        sender = active->GetUdataValue(QStringLiteral("emailHdrFrom"));
    else
        query.clear();
    ShowURL(UserConfig(QStringLiteral("twitterWindowAddress")) + query, QStringLiteral("TwitterFrame"),
            QStringLiteral("@%1 - Twitter").arg(sender), true, QString(), QString());
    // The panel's id is the frame name passed to ShowURL with "URL_" in front, so the two strings
    // have to change together.
    if (auto* web = dynamic_cast<IWebPanel*>(pmFuncArea->GetPanel(QStringLiteral("URL_TwitterFrame"), false)))
        web->SetAllowNewWindows(true);
}

void TMainFrm::actMakeCallExecute()
{
    // The finder places the call (the make-call family); the action only opens it.
    if (TFrmAction* a = Action(QStringLiteral("actUnifinder")); a && a->OnExecute)
        a->OnExecute();
}

// Opens the same finder as a plain call. Whether a call or an inquiry results is settled later in
// RunMakeCall, from the two actions' enabled states.
void TMainFrm::actInquiryPlaceInQExecute()
{
    actMakeCallExecute();
}

void TMainFrm::actActivateContactExecute()
{
    ::ShowInfo(QStringLiteral("Action not implemented!"));
}

void TMainFrm::actAskForContactExecute()
{
    ::ShowInfo(QStringLiteral("Action not implemented!"));
}

// ---- session and later rooms as the handlers reach them ------------------------------------------

void TMainFrm::CommitContactDataEdits()
{
    CommitUdataChanges();
}

void TMainFrm::SaveMailReply(std::function<void()> Then)
{
    // The reply of the "MailReader" panel, when it can send, is not saved and belongs to a
    // current contact.
    IMailReplyPanel* reply = nullptr;
    // A contact id below 1 means the reply belongs to no contact. GetCurrentContact then rules out
    // a reply whose contact has left the list. If a condition fails, reply stays null and
    // SaveMailReplyThen is still called with the continuation.
    if (IMailReadPanel* reader = GetReadPanel(false, false, QString(), false))
        if (IMailWritePanel* w = GetReplyPanel(reader, false, false);
            w && w->CanSend() && !w->Saved() && w->ContactID() >= 1 && GetCurrentContact(w->ContactID()))
            reply = w;
    SaveMailReplyThen(reply, std::move(Then));
}

// Without an agent, or with an agent user that is not a TAgentUser, the defaults of TAAPData are
// returned. RunContactOperation passes the result along with every request it builds.
TAAPData TMainFrm::AAPData() const
{
    TAAPData d;
    if (auto* u = FAgent ? dynamic_cast<TAgentUser*>(FAgent->AgentUser()) : nullptr) {
        d.PollNumber = u->FAAPPollNumber;
        d.LoginDTMF = u->FAAPLoginDTMF;
        d.LoginDTMFDelay = u->FAAPLoginDTMFDelay;
    }
    return d;
}

// 0 means no focused contact: no grid, a row outside the grid's range, or a row without a contact.
int TMainFrm::FocusedGridContactId() const
{
    if (!sgCurrentContacts || sgCurrentContacts->Row() < 0 || sgCurrentContacts->Row() >= sgCurrentContacts->RowCount())
        return 0;
    const std::vector<TQxContact*> rows = CurrentContactRows();
    TQxContact* c = rows[size_t(sgCurrentContacts->Row())];
    return c ? c->ContactId() : 0;
}

// Keeps the order of the grid but leaves out rows without a contact, so a position in the result
// is not a grid row number.
std::vector<int> TMainFrm::GridContactIds() const
{
    std::vector<int> ids;
    for (TQxContact* c : CurrentContactRows())
        if (c)
            ids.push_back(c->ContactId());
    return ids;
}
