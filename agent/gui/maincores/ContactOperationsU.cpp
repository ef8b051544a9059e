/*
 * Answers, for one contact operation, which contacts it needs, which texts go into its log entries
 * and which request message it sends. ContactOpRow finds the operation's row in a constant table,
 * and the text and need functions read their answer from that row. ContactOpRequest asks
 * ContactOpHasContacts first and picks the message class in its own switch, so a new operation
 * needs both a table row and a case there. Nothing is kept between calls: the ids passed in are
 * all these functions know of the contacts.
 */
#include "agent/gui/maincores/ContactOperationsU.h"

#include "agent/link/EngineMessagesU.h"

namespace {

// Rows are looked up by Op, so their order is free except for the first one, which ContactOpRow
// falls back to. Unused texts must be "" and not null, because ContactOpFunction reads the first
// character of FailureFunction.
const TContactOpRow Rows[] = {
    {TContactOp::coAnswer, "actAnswer", cnActive, "Failed to answer call", "", "Active contact is nil"},
    {TContactOp::coActivate, "actActivate", cnNone, "Failed to activate Vazad", "", ""},
    {TContactOp::coDrop, "actDrop", cnActive, "Failed to drop call", "", "Active contact is nil"},
    {TContactOp::coDropContact, "actDropContact", cnActive, "Failed to drop contact", "", "ActiveContact is nil"},
    {TContactOp::coPark, "actPark", cnActive, "Failed to park contact", "", "Active contact is nil"},
    {TContactOp::coTransfer, "actTransferContact", cnMainAndInquiry, "Failed to transfer contact", "", ""},
    {TContactOp::coConference, "actConference", cnMainAndInquiry, "Failed to make conference", "makeConferenceMsg", ""},
    {TContactOp::coRetrieve, "actRetrieveContact", cnMainAndInquiry, "Failed to retrieve contact", "actRetrieveExecute", ""},
    {TContactOp::coAlternate, "actAlternate", cnOnHold, "Failed to alternate calls", "", "ContactOnHold is nil"},
    {TContactOp::coMute, "actMute", cnActive, "Failed to mute call", "", "Active contact is nil"},
    {TContactOp::coUnmute, "actUnmute", cnActive, "Failed to unmute call", "", "Active contact is nil"},
    {TContactOp::coCancelInquiry, "actCancelInquiry", cnActive, "", "", ""},
    {TContactOp::coCancelOutCall, "actCancelOutCall", cnActive, "Failed to send cancel outgoing call", "", "Active contact is nil"},
    {TContactOp::coAcceptContact, "actAcceptContact", cnActive, "Failed to accept contact", "", "Active contact is nil"},
    {TContactOp::coAcceptIncCallUnknown, "actAcceptIncCallUnknown", cnNone, "Failed to answer light call", "", ""},
    {TContactOp::coNeverArrived, "actNeverArrived", cnActive, "Failed to send never arrived", "", "Active contact is nil"},
    {TContactOp::coStartRecord, "actStartRecord", cnActive, "Failed to record call", "", "Active contact is nil"},
    {TContactOp::coStopRecord, "actStopRecord", cnActive, "Failed to stop recording", "", "Active contact is nil"},
    {TContactOp::coCreateCallToAAP, "actCreateCallToAAP", cnNone, "Failed to get voice mail", "", ""},
};

// Id 0 counts as missing: 12 gives "MainContact exists. ContactID: 12.", 0 gives "MainContact does
// not exists.".
QString Exists(const char* Name, int Id)
{
    return Id ? QStringLiteral("%1 exists. ContactID: %2.").arg(QLatin1String(Name)).arg(Id)
              : QStringLiteral("%1 does not exists.").arg(QLatin1String(Name));
}

} // namespace

// The reference points into the constant table, so callers may keep it.
const TContactOpRow& ContactOpRow(TContactOp Op)
{
    for (const TContactOpRow& r : Rows)
        if (r.Op == Op)
            return r;
    // Reached only by a value that has no row. Such a value takes the need and the texts of
    // coAnswer, so an enumerator added without a row would silently behave like that one here.
    return Rows[0];
}

QString ContactOpFunction(TContactOp Op)
{
    const TContactOpRow& r = ContactOpRow(Op);
    // coAnswer has no name of its own and yields "actAnswerExecute". coRetrieve needs its explicit
    // "actRetrieveExecute", since its action would give "actRetrieveContactExecute".
    return *r.FailureFunction ? QLatin1String(r.FailureFunction) : QLatin1String(r.Action) + QStringLiteral("Execute");
}

QString ContactOpMissingText(TContactOp Op, const TContactOpContacts& C)
{
    const TContactOpRow& r = ContactOpRow(Op);
    switch (r.Need) {
    case cnNone: return {};
    // coCancelInquiry has an empty Missing text, so the result is empty even with no active
    // contact. An empty text therefore does not prove that the contacts are there;
    // ContactOpHasContacts does.
    case cnActive: return C.ActiveId ? QString() : QLatin1String(r.Missing);
    case cnOnHold: return C.OnHoldId ? QString() : QLatin1String(r.Missing);
    case cnMainAndInquiry: break;
    }
    // Both ids are needed; past this point at least one is 0, and the text names the state of
    // each.
    if (C.MainId && C.InquiryId)
        return {};
    // Transfer has its own wording: main 5 and inquiry 0 give "MainContact exists. ContactID: 5.
    // InquiryContact does not exists."
    if (Op == TContactOp::coTransfer)
        return Exists("MainContact", C.MainId) + QLatin1Char(' ') + Exists("InquiryContact", C.InquiryId);
    // Conference and retrieve get this form: main 5 and inquiry 0 give "MainContact exist.
    // ContactId: 5. InquiryContact does not exist". The space between the halves belongs to the
    // first one.
    return (C.MainId ? QStringLiteral("MainContact exist. ContactId: %1. ").arg(C.MainId)
                     : QStringLiteral("MainContact does not exist. "))
           + (C.InquiryId ? QStringLiteral("InquiryContact exist. ContactId: %1").arg(C.InquiryId)
                          : QStringLiteral("InquiryContact does not exist"));
}

bool ContactOpHasContacts(TContactOp Op, const TContactOpContacts& C)
{
    switch (ContactOpRow(Op).Need) {
    case cnNone: return true;
    case cnActive: return C.ActiveId != 0;
    case cnOnHold: return C.OnHoldId != 0;
    case cnMainAndInquiry: return C.MainId != 0 && C.InquiryId != 0;
    }
    // A need outside the enumeration counts as not met, so no request is built for it.
    return false;
}

std::unique_ptr<TQxMessage> ContactOpRequest(TContactOp Op, const TContactOpContacts& C, const TAAPData& AAP)
{
    // Callers must check for null before sending, as this is how a missing contact is reported.
    if (!ContactOpHasContacts(Op, C))
        return nullptr;
    const int a = C.ActiveId;
    switch (Op) {
    case TContactOp::coAnswer: return std::make_unique<MAcceptIncCall>(a);
    case TContactOp::coActivate: return std::make_unique<MActivateAgent>();
    case TContactOp::coDrop: return std::make_unique<MDropCall>(a);
    case TContactOp::coDropContact: return std::make_unique<MDropContact>(a);
    case TContactOp::coPark: return std::make_unique<MParkContact>(a);
    case TContactOp::coTransfer: return std::make_unique<MTransferContact>(C.MainId, C.InquiryId);
    case TContactOp::coConference: return std::make_unique<MMakeConference>(C.MainId, C.InquiryId);
    case TContactOp::coRetrieve: return std::make_unique<MRetrieveContact>(C.MainId, C.InquiryId);
    // The order of the arguments matters: the paired contact of the held one comes first, the held
    // one second.
    case TContactOp::coAlternate: return std::make_unique<MAlternateCalls>(C.OnHoldPairedId, C.OnHoldId);
    case TContactOp::coMute: return std::make_unique<MMuteCall>(a);
    case TContactOp::coUnmute: return std::make_unique<MUnmuteCall>(a);
    case TContactOp::coCancelInquiry: return std::make_unique<MCancelInquiry>(a);
    case TContactOp::coCancelOutCall: return std::make_unique<MCancelOutCall>(a);
    case TContactOp::coAcceptContact: return std::make_unique<MAcceptContact>(a);
    case TContactOp::coAcceptIncCallUnknown: return std::make_unique<MAcceptIncCallUnknown>();
    case TContactOp::coNeverArrived: return std::make_unique<MNeverArrived>(a);
    case TContactOp::coStartRecord: return std::make_unique<MStartRecordCall>(a);
    case TContactOp::coStopRecord: return std::make_unique<MStopRecordCall>(a);
    // This operation needs no contact, so the request is built whatever AAP holds. A caller must
    // pass AAP here, because the default argument has empty strings and a delay of 0.
    case TContactOp::coCreateCallToAAP:
        return std::make_unique<MCreateCallToAAP>(AAP.PollNumber, AAP.LoginDTMF, AAP.LoginDTMFDelay);
    }
    return nullptr;
}
