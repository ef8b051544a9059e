/*
 * Turns the marked object, the dial box and the agent's rights, gathered in one TCallPlanInput,
 * into plans for calling, transferring and queueing. The Plan functions only fill in a TCallStep
 * or TQueuePlan; nothing is dialled or recorded here, so the caller carries out the operation and,
 * if Record is set, the history entry. EvaluateFinderButtons works from the same input and decides
 * which buttons are usable and what they say. The Plan functions do not repeat its checks, so
 * getting a plan does not mean that its button is enabled.
 */
#include "agent/gui/finder/FinderCallPlanU.h"

#include "QxCommon/ConstantsU.h"

namespace
{

bool QuickDial(const TCallPlanInput& In)
{
    return In.QuickAction == qaDialNr || In.QuickAction == qaDialUser;
}

bool Own(const TCallPlanInput& In)
{
    return In.Marked.IsAgent() && In.Marked.RecordID == In.OwnUserName;
}

bool RegisteredAgent(const TMarkedFacts& M)
{
    return M.IsAgent() && M.Registered;
}

} // namespace

bool TCallPlanInput::VoiceMailSelected() const
{
    return SelectedField == fiPersonalVoiceMail;
}

// The first matching rule returns, so the order of the rules decides the result. Later rules rely
// on earlier ones having returned: from rule 3 on, for example, a marked agent is known to have
// HasCas set.
TCallStep PlanCall(const TCallPlanInput& In)
{
    const TMarkedFacts& m = In.Marked;
    TCallStep s;
    if (m.Kind == TMarkedKind::mkQueue) {
        // Returns before any history field is set, so a call to a queue is not recorded.
        s.Op = TCallOp::coByRequirement;
        s.DomainName = m.RecordID;
        return s;
    }
    // 1. A search-box entry counts only while nothing is marked.
    const bool itemTaken = In.SmartItemTaken && !m.Marked();
    // 2. The agent by its user id.
    if (m.IsAgent() && (!m.HasCas || (m.Registered && (In.DialText == m.RecordID || In.DialItems == 0)))) {
        // An agent without HasCas is always handled here; one with it only when registered and
        // either its user id is in the dial box or the box has no items. With a phone number
        // dialled instead, such an agent goes on to the rules below. An agent open to call-through
        // is still called directly when it is "ready" and not forwarded.
        if (!m.CanReceiveCallThrough) {
            s.Op = TCallOp::coToAgent;
            s.AgentName = m.RecordID;
        } else if (m.Forwarded) {
            s.Op = TCallOp::coThroughForwardedInCas;
            s.ThroughCasPerson = true;
            s.UseCompleteExn = In.CompleteExtensionApplies;
        } else if (m.AgentStatus == QLatin1StringView("ready")) {
            s.Op = TCallOp::coToAgent;
            s.AgentName = m.RecordID;
        } else {
            s.Op = TCallOp::coThroughToAgent;
            s.AgentName = m.RecordID;
        }
        s.Record = true;
        s.HistoryField = fiUserID;
        s.HistoryNumber = m.RecordID;
        return s;
    }
    // 3. Quick dial of a user.
    if (itemTaken && In.QuickAction == qaDialUser) {
        s.Op = TCallOp::coToAgent;
        s.AgentName = In.DialText;
        s.Record = true;
        s.MarkItemUsed = true;
        return s;
    }
    // With no field selected (-1) or voice mail selected, recordField leaves a call to a marked
    // object out of the history.
    const bool validField = In.SelectedField >= 0 && In.SelectedField != fiPersonalVoiceMail;
    // Fills the history part of s, which it captures by reference, so it must run before s is
    // returned. With nothing marked, either the taken entry is flagged as used or the typed text
    // is stored under fiPhone; Number counts only for a marked object.
    const auto recordField = [&](const QString& Number) {
        if (!m.Marked()) {
            s.Record = true;
            if (itemTaken) {
                s.MarkItemUsed = true;
            } else {
                s.HistoryField = fiPhone;
                s.HistoryNumber = In.DialText;
            }
        } else if (validField) {
            s.Record = true;
            s.HistoryField = In.SelectedField;
            s.HistoryNumber = Number;
            s.HistoryOnCas = m.IsAgent() && m.HasCas;
        }
    };
    // 4. Through the Telepo attendance system.
    const bool telepo = m.Telepo && (m.Kind == TMarkedKind::mkPerson || (m.IsAgent() && m.HasCas));
    // A Telepo person that is not forwarded passes on to the later rules, as does an agent that is
    // neither forwarded nor open to call-through.
    if (telepo && (m.Forwarded || (m.IsAgent() && m.CanReceiveCallThrough))) {
        if (In.VoiceMailSelected()) {
            s.Op = TCallOp::coToNumber;
            s.Number = m.PreferredNumber;
            s.Option = QStringLiteral("voicemail");
            return s;
        }
        // Destination carries the dialled text here, unlike in rule 5, which leaves it empty.
        // IsAgent alone is enough for ThroughCasPerson, since telepo already demands HasCas of an
        // agent.
        s.Op = TCallOp::coThroughForwardedInCas;
        s.ThroughCasPerson = m.IsAgent();
        s.UseCompleteExn = In.CompleteExtensionApplies;
        s.Destination = In.DialText;
        recordField(In.DialText);
        return s;
    }
    // 5. The forwarded extension or user id.
    if (m.Marked() && m.Forwarded &&
        ((In.SelectedField == fiExtension && In.DialText == m.Extension) || In.SelectedField == fiUserID)) {
        s.Op = TCallOp::coThroughForwardedInCas;
        s.ThroughCasPerson = m.IsAgent() && m.HasCas;
        s.UseCompleteExn = In.CompleteExtensionApplies;
        recordField(In.DialText);
        return s;
    }
    // 6. Without analysis.
    if ((m.Phonebook && !m.AnalyseNumbers) || (itemTaken && !In.SmartItemAnalyse)) {
        s.Op = TCallOp::coToNumber;
        // The leading "=" belongs to the operation only: "12345" is called as "=12345" but handed
        // to recordField as "12345".
        s.Number = QStringLiteral("=") + In.DialText;
        recordField(In.DialText);
        return s;
    }
    // 7. The complete extension.
    if (In.CompleteExtensionApplies && In.SelectedField == fiExtension && In.DialText == m.Extension &&
        !m.ExnComplNum.isEmpty()) {
        // Extension "210" with the complete number "70210" calls and records "70210". The dial
        // text must still equal the extension, so an edited number is dialled as typed.
        s.Op = TCallOp::coToNumber;
        s.Number = m.ExnComplNum;
        recordField(m.ExnComplNum);
        return s;
    }
    // 8. Voice mail (never recorded).
    s.Op = TCallOp::coToNumber;
    if (In.VoiceMailSelected()) {
        s.Number = m.PreferredNumber;
        s.Option = QStringLiteral("voicemail");
        return s;
    }
    // 9.
    s.Number = In.DialText;
    recordField(In.DialText);
    return s;
}

// Unlike PlanCall, this asks nothing about the marked object's kind or state, and Record stays
// false.
TCallStep PlanCallWithoutAnalysis(const TCallPlanInput& In)
{
    TCallStep s;
    s.Op = TCallOp::coToNumber;
    if (In.VoiceMailSelected()) {
        s.Number = QStringLiteral("=") + In.Marked.PreferredNumber;
        s.Option = QStringLiteral("voicemail");
    } else {
        s.Number = QStringLiteral("=") + In.DialText;
    }
    return s;
}

TCallStep PlanCallThroughTelepo(const TCallPlanInput& In)
{
    const TMarkedFacts& m = In.Marked;
    TCallStep s;
    // The empty step has Op coNone, which the caller must expect. Unlike in rule 4 of PlanCall,
    // neither forwarding nor call-through is required.
    if (!m.Telepo || !(m.Kind == TMarkedKind::mkPerson || (m.IsAgent() && m.HasCas)))
        return s;
    if (In.VoiceMailSelected()) {
        s.Op = TCallOp::coToNumber;
        s.Number = m.PreferredNumber;
        s.Option = QStringLiteral("voicemail");
        return s;
    }
    s.Op = TCallOp::coThroughForwardedInCas;
    s.ThroughCasPerson = m.IsAgent();
    s.UseCompleteExn = false;
    s.Destination = In.DialText;
    if (In.SelectedField >= 0 && In.SelectedField != fiPersonalVoiceMail) {
        s.Record = true;
        s.HistoryField = In.SelectedField;
        s.HistoryNumber = In.DialText;
        s.HistoryOnCas = m.IsAgent();
    }
    return s;
}

TCallStep PlanDirectTransfer(const TCallPlanInput& In)
{
    const TMarkedFacts& m = In.Marked;
    TCallStep s;
    s.Op = TCallOp::coDirectTransfer;
    if (m.Marked() && In.DirectoryWithoutLocalPlan && In.SelectedField == fiExtension && In.DialText == m.Extension) {
        // An agent's attendance-system number is preferred when there is one; otherwise the marked
        // object's own complete number is used.
        s.Number = m.IsAgent() && m.HasCas && !m.CasExnComplNum.isEmpty() ? m.CasExnComplNum : m.ExnComplNum;
    } else if (In.VoiceMailSelected()) {
        s.Number = m.PreferredNumber;
        s.Option = QStringLiteral("voicemail");
    } else {
        s.Number = In.DialText;
    }
    return s;
}

TCallStep PlanDirectTransferWithoutAnalysis(const TCallPlanInput& In)
{
    TCallStep s;
    s.Op = TCallOp::coDirectTransfer;
    s.Number = QStringLiteral("=") + In.DialText;
    return s;
}

TQueuePlan PlanQueueMarked(const TCallPlanInput& In, const QString& CurrentUcDir)
{
    const TMarkedFacts& m = In.Marked;
    TQueuePlan q;
    // A registered agent is queued by name and the dialled number is ignored. An unregistered
    // agent takes the extension path below.
    if (RegisteredAgent(m)) {
        q.AgentName = m.RecordID;
        q.SuppressDirectRecall =
            m.AgentStatus == QLatin1StringView("onCall") || m.AgentStatus == QLatin1StringView("paused");
        q.WithRecall = !In.NoRecallRequested && In.ContactMedia == QLatin1StringView("call");
        return q;
    }
    q.ForUE = true;
    q.UserExtension =
        In.SelectedField == fiExtension && !m.ExnComplNum.isEmpty() ? m.ExnComplNum : In.DialText;
    // LineBusy counts only while the extension is selected; TelepoOnThePhone counts whichever
    // field is selected, but not for agents.
    q.SuppressDirectRecall =
        (m.LineBusy && In.SelectedField == fiExtension) || (m.Telepo && !m.IsAgent() && m.TelepoOnThePhone);
    q.RecordId = m.RecordID;
    q.Source = m.SourceWire;
    if (m.SourceWire == QLatin1StringView("marvin") || m.SourceWire == QLatin1StringView("telepo"))
        q.UcDirName = CurrentUcDir;
    q.WithRecall = true;
    return q;
}

// ForUE stays false, and either AgentName or Domain is filled, never both.
TQueuePlan PlanQueueChosen(bool PersonalQueue, const QString& OwnUserName, const QString& Domain)
{
    TQueuePlan q;
    if (PersonalQueue)
        q.AgentName = OwnUserName;
    else
        q.Domain = Domain;
    q.WithRecall = false;
    q.SuppressDirectRecall = true;
    return q;
}

QString ToQInfoPersonalQueueText()
{
    return QStringLiteral("The call will not be placed in queue on the selected number,\r\nbut in the agents personal queue");
}
QString ToQInfoForwardedText()
{
    return QStringLiteral("Calls cannot be placed in queue on a forwarded extension");
}
QString ToQInfoNoAnalysisText()
{
    return QStringLiteral("The selected person belongs to a phonebook that is configured for calls to be made \r\n"
                          "without number analysis and therefore queueing calls might not work");
}
QString ToQInfoModifiedText()
{
    return QStringLiteral("Calls cannot be placed in queue on a modified phone number");
}

// Order matters: Call is settled before calling without analysis, calling through Telepo and
// direct transfer, which build on it, and ToQ before its extras and info text. An input without an
// Active callback counts every access function as active.
TFinderButtonStates EvaluateFinderButtons(const TCallPlanInput& In)
{
    const TMarkedFacts& m = In.Marked;
    TFinderButtonStates b;
    const bool own = Own(In);
    const bool vm = In.VoiceMailSelected();
    // 1-4.
    const bool canMail = m.Marked() && m.CanReceiveMail && !own;
    const bool quickFocused = QuickDial(In) && In.SmartBoxFocused;
    // An agent's user id cannot be dialled while the agent is on a call, forwarded or not
    // registered. Dialling a phone number instead lifts this, because DialText then differs from
    // Uid.
    const bool unreachableUid = m.Marked() && In.DialText == m.Uid && m.IsAgent() &&
                                (m.AgentStatus == QLatin1StringView("onCall") || m.Forwarded || !m.Registered);
    const bool dialable = !In.DialText.isEmpty() && !unreachableUid;
    // 5.
    b.CallToVoiceMail = In.CallToVoiceMail;
    // 6, 7.
    if (m.Kind == TMarkedKind::mkQueue) {
        b.Call = In.IsActive(afCreateCall) || In.IsActive(afInitiateInquiry);
    } else if (dialable) {
        // With nothing marked, typed text enables a call only through a focused quick dial or the
        // voice mail route.
        const bool notOwn = m.Marked() && !own;
        const bool byCall = In.IsActive(afCreateCall) &&
                            (quickFocused || (notOwn && (m.CanReceiveCall ||
                                                         (m.CanReceiveCallThrough && In.CanCallBreakThrough))));
        // A registered agent without extension services needs CanReceiveInquiry itself; for others
        // CanReceiveCall or CanReceiveCallThrough will do. The break-through right is asked for
        // calls, not for enquiries.
        const bool byInquiry =
            In.IsActive(afInitiateInquiry) &&
            (quickFocused ||
             (notOwn && (m.CanReceiveInquiry || (!(RegisteredAgent(m) && !m.HasExtensionServices) &&
                                                 (m.CanReceiveCall || m.CanReceiveCallThrough)))));
        b.Call = (b.CallToVoiceMail && vm) || byCall || byInquiry;
    }
    // 8.
    b.CallWithoutAnalysis =
        (b.Call && m.Marked() && In.SelectedField >= 0 && In.SelectedField != fiUserID) || QuickDial(In);
    // 9.
    b.CallThroughTelepo = b.Call && m.Telepo && (m.Kind == TMarkedKind::mkPerson || (m.IsAgent() && m.HasCas)) &&
                          In.SelectedField >= 0 && In.SelectedField != fiUserID && !vm &&
                          (m.CanReceiveCall || m.CanReceiveInquiry);
    // 10.
    b.DirectTransfer = In.DirectTransferRight && In.IsActive(afDirectTransferCall) &&
                       ((In.CallToVoiceMail && vm) || (b.Call && !RegisteredAgent(m)));
    // 11.
    b.Mail = canMail && In.IsActive(afSendMail);
    // 12.
    const bool queueActive =
        In.IsActive(afPlaceInQueue) || In.IsActive(afPlaceInInqPQ) || In.IsActive(afPlaceInPQ);
    const bool isCall = In.ContactMedia == QLatin1StringView("call");
    const bool dialUnchanged = In.SelectedIsPhoneField && In.DialText == In.SelectedNumber;
    if (m.Marked() && queueActive) {
        if (m.Kind == TMarkedKind::mkQueue) {
            b.ToQ = In.QueueCanPlace;
        } else {
            const bool mail = m.HasEmailServices && In.CanEnQMailP && In.ContactIsMailServer;
            const bool chat = m.HasChatServices &&
                              (In.CanEnQChatP || (In.CanEnQChatPInq && m.HasInquiryServices)) &&
                              In.ContactIsChat && !own;
            const bool call =
                isCall && !own && !m.Forwarded &&
                ((m.HasCallServices && (In.CanEnQCallP || (In.CanEnQCallPInq && m.HasInquiryServices))) ||
                 m.HasExtensionServices);
            // Forwarding blocks this route only for Telepo objects or the extension field: a
            // forwarded person outside Telepo can still be queued on an unchanged mobile number.
            // Registered agents are left out because PlanQueueMarked queues them by name.
            const bool number = isCall && !RegisteredAgent(m) && dialUnchanged &&
                                ((m.Telepo || In.SelectedField == fiExtension) ? !m.Forwarded : true);
            b.ToQ = mail || chat || call || number;
        }
    }
    // 13.
    b.ToQExtras = b.ToQ && m.IsAgent();
    // 14.
    if (queueActive && In.ContactIsIvr && m.Marked()) {
        if (RegisteredAgent(m)) {
            // Shown when a phone number is selected, since PlanQueueMarked will not use that
            // number for a registered agent.
            if (b.ToQ && In.SelectedIsPhoneField)
                b.ToQInfo = ToQInfoPersonalQueueText();
            else if (m.Forwarded)
                b.ToQInfo = ToQInfoForwardedText();
        } else if (m.Phonebook && !m.AnalyseNumbers) {
            b.ToQInfo = ToQInfoNoAnalysisText();
        } else if (In.SelectedIsPhoneField) {
            if (In.DialText != In.SelectedNumber)
                b.ToQInfo = ToQInfoModifiedText();
            else if (m.Forwarded && (m.Telepo || In.SelectedField == fiExtension))
                b.ToQInfo = ToQInfoForwardedText();
        }
    }
    // 15.
    b.CallDefault = In.CanHaveDefaultBtn && (!canMail || In.CurrentColumnNotMail);
    // The captions (the call buttons of the Person tab).
    if (In.IsActive(afInitiateInquiry)) {
        // If both functions are active, the enquiry captions win. Only the call branch asks for
        // the break-through right before showing the glyph.
        b.CallThroughGlyph = m.CanReceiveCallThrough && !vm;
        b.CallCaption = b.CallThroughGlyph ? QStringLiteral("Enquire through") : QStringLiteral("Enquiry");
        b.CallButtonCaption = QStringLiteral("Enquiry");
        b.TelepoCaption = QStringLiteral("Enquire through");
    } else {
        b.CallThroughGlyph = m.CanReceiveCallThrough && !vm && In.CanCallBreakThrough;
        b.CallCaption = b.CallThroughGlyph ? QStringLiteral("Call through") : QStringLiteral("Make call");
        b.CallButtonCaption = QStringLiteral("Make call");
        b.TelepoCaption = QStringLiteral("Call through");
    }
    return b;
}
