/*
 * Turns a make-call operation, the call mode and the arguments into a plan: either one message to
 * send, or no message plus a result and a log text. BuildMakeCallRequest runs its guards first
 * (number length, missing person, mode, missing contact) and only then lets a switch create the
 * message, because the switch uses the person and the contact id unchecked. Make mode creates a
 * new call, while inquiry mode consults alongside the active contact. Nothing is sent here and no
 * state is kept between calls.
 */
#include "agent/gui/maincores/MakeCallBuilderU.h"

#include "agent/link/EngineMessagesU.h"

namespace {

const QString Repeat = QStringLiteral("repeat");

// For the inquiries that take no option from the arguments. The inquiry to a number works out its
// own, since an option given there may have to win.
QString InquiryOption(bool InqAwaitReady) { return InqAwaitReady ? Repeat : QString(); }

// An inquiry and a direct transfer name the active contact; without one nothing can be sent.
TMakeCallPlan NoActiveContact(TMakeCallOp Op)
{
    TMakeCallPlan plan;
    plan.Result = false;
    plan.LogText = MakeCallFailureText(Op);
    return plan;
}

TMakeCallPlan Send(TQxMessage* Msg)
{
    // The plan takes ownership of Msg, so pass a freshly created message. Result keeps its default
    // true and LogText stays empty.
    TMakeCallPlan plan;
    plan.Request.reset(Msg);
    return plan;
}

// Calls to a person of an external attendance system go to the number the system forwards to:
// telepo names it in the operation's destination, the others by the person's extension.
TQxMessage* CallThrough(const TCasCallTarget& P, const TMakeCallArgs& A, const QString& SourceType)
{
    const QString casType = PersonSourceName(P.Source);
    QString destination;
    // With Extension "123" and ExnComplNum "08123", the complete number is used when
    // UseCompleteExtension is set. With the flag off or ExnComplNum empty the destination is
    // "123".
    if (P.Source == dsTelepo)
        destination = A.Destination;
    else
        destination = A.UseCompleteExtension && !P.ExnComplNum.isEmpty() ? P.ExnComplNum : P.Extension;
    return new MCreateCallBreakThrough(P.RecId, casType, A.UcDirName, A.UcDirAccessId, destination, QString(),
                                       P.HasPresence ? P.PresenceComment : QString(),
                                       P.HasPresence ? P.PresenceStopTime : QString(),
                                       P.HasPresence ? P.PresenceType : 0, SourceType);
}

} // namespace

TMakeCallMode MakeCallModeOf(bool MakeCallEnabled, bool InquiryEnabled)
{
    // Make wins when both are enabled, so inquiry mode implies that make-call is disabled.
    if (MakeCallEnabled)
        return TMakeCallMode::mcmMake;
    return InquiryEnabled ? TMakeCallMode::mcmInquiry : TMakeCallMode::mcmNone;
}

QString MakeCallOpName(TMakeCallOp Op)
{
    switch (Op) {
    case TMakeCallOp::mcoToNumber: return QStringLiteral("MakeCallToNumber");
    case TMakeCallOp::mcoByRequirement: return QStringLiteral("MakeCallByRequirement");
    case TMakeCallOp::mcoToAgent: return QStringLiteral("MakeCallToAgent");
    case TMakeCallOp::mcoThroughToAgent: return QStringLiteral("MakeCallThroughToAgent");
    case TMakeCallOp::mcoThroughToForwardedInCas: return QStringLiteral("MakeCallThroughToForwardedInCas");
    case TMakeCallOp::mcoDirectTransfer: return QStringLiteral("DirectTransferCall");
    }
    return {};
}

QString MakeCallFailureText(TMakeCallOp Op)
{
    switch (Op) {
    case TMakeCallOp::mcoToNumber: return QStringLiteral("Failed to make call");
    case TMakeCallOp::mcoByRequirement: return QStringLiteral("Failed to make call by requirement");
    case TMakeCallOp::mcoToAgent: return QStringLiteral("Failed to make agent to agent call");
    case TMakeCallOp::mcoThroughToAgent: return QStringLiteral("Failed to call through to agent");
    case TMakeCallOp::mcoThroughToForwardedInCas: return QStringLiteral("Failed to call through");
    case TMakeCallOp::mcoDirectTransfer: return QStringLiteral("Failed to direct transfer call");
    }
    return {};
}

TMakeCallPlan BuildMakeCallRequest(TMakeCallOp Op, TMakeCallMode Mode, const TMakeCallArgs& A, bool InqAwaitReady)
{
    // The length is checked before anything else, whatever the mode.
    if (Op == TMakeCallOp::mcoToNumber && A.Number.size() > MaxPhoneNumberLength) {
        // 80 characters pass and 81 are refused, even in mode none. The text is specific to the
        // length, so it does not come from MakeCallFailureText.
        TMakeCallPlan plan;
        plan.Result = false;
        plan.LogText = QStringLiteral("Failed to make call, phone number too long");
        return plan;
    }
    // A default plan has no request, Result true and no log text, so the operation ends quietly.
    // The check also guards the dereference of Person in the switch below.
    if (Op == TMakeCallOp::mcoThroughToForwardedInCas && !A.Person)
        return {};
    const bool make = Mode == TMakeCallMode::mcmMake;
    // A direct transfer hands over an existing contact, so in make mode it gets the same quiet
    // plan as an operation without a mode.
    if (Mode == TMakeCallMode::mcmNone || (make && Op == TMakeCallOp::mcoDirectTransfer))
        return {};
    const bool needsContact = !make && (Op == TMakeCallOp::mcoToNumber || Op == TMakeCallOp::mcoByRequirement
                                        || Op == TMakeCallOp::mcoToAgent || Op == TMakeCallOp::mcoDirectTransfer);
    if (needsContact && A.ActiveContactId == 0)
        return NoActiveContact(Op);

    switch (Op) {
    case TMakeCallOp::mcoToNumber:
        if (make)
            return Send(new MCreateCall(QStringLiteral("outbound"), QString(), A.Number, A.Option));
        // "voicemail" is passed on even when InqAwaitReady is set; another option, or an empty
        // one, is then replaced by "repeat". With InqAwaitReady off the option goes through
        // unchanged.
        return Send(new MInitiateInquiry(A.ActiveContactId, QStringLiteral("consultOutbound"), QString(), A.Number,
                                         A.Option != QLatin1String("voicemail") && InqAwaitReady ? Repeat : A.Option));
    case TMakeCallOp::mcoByRequirement:
        if (make)
            return Send(new MCreateCallByRequirement(A.SubAreaName, A.DomainName, A.Group, A.Skill));
        return Send(new MInitiateInquiryByRequirement(A.ActiveContactId, A.SubAreaName, A.DomainName, A.Group,
                                                      A.Skill, InquiryOption(InqAwaitReady)));
    case TMakeCallOp::mcoToAgent:
        if (make)
            return Send(new MCreateCall(QStringLiteral("agentToAgent"), A.AgentName, QString(), QString()));
        return Send(new MInitiateInquiry(A.ActiveContactId, QStringLiteral("consultAgent"), A.AgentName, QString(),
                                         InquiryOption(InqAwaitReady)));
    case TMakeCallOp::mcoThroughToAgent:
        // Both modes use the same message and differ only in the source type. No contact id is
        // passed, which matches needsContact leaving the call-through operations out.
        return Send(new MCreateCallBreakThrough(A.AgentName, make ? QStringLiteral("agentToAgent")
                                                                  : QStringLiteral("consultAgent")));
    case TMakeCallOp::mcoThroughToForwardedInCas:
        return Send(CallThrough(*A.Person, A, make ? QStringLiteral("outbound") : QStringLiteral("consultOutbound")));
    case TMakeCallOp::mcoDirectTransfer:
        return Send(new MDirectTransferCall(A.ActiveContactId, A.Number, A.Option));
    }
    // A new operation without a case above would end here as a quiet plan with Result true, so
    // extend this switch along with the two text switches.
    return {};
}
