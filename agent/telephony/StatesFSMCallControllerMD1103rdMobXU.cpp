/*
 * Builds the state table of one controller by taking a derived copy of the MD110 third-party table
 * and replacing or inserting rows by key. Most patches concern the way back to the first call:
 * DropPauseUnhold sends the drop, waits and sends the unhold, and SRetrieveInitiated then collects
 * the two answers. The fields FContactIdInquiry and FWaitToTransfer of that state link its rows,
 * holding the inquiry id and the fact that the first call is already back. The patches depend on
 * their order, since several inserts use a row added just before as their anchor.
 */
#include "agent/telephony/StatesFSMCallControllerMD1103rdMobXU.h"

#include "agent/telephony/ControllerRowsU.h"
#include "agent/telephony/StatesFSMCallControllerMD1101stU.h"
#include "agent/telephony/StatesFSMCallControllerMD1103rdU.h"
#include "agent/telephony/StatesFSMCallControllerMeridianMCA1stU.h"

namespace telephony
{

namespace
{

using namespace ctlrows;

// Drop, pause and unhold: the inquiry call's drop goes to that call at once (a missing call is
// not reported), then after the pause the first call's unhold is forwarded (a missing first call
// is 11001 noCall). The controller handles nothing else meanwhile.
void DropPauseUnhold(C& X, int Inquiry, int First)
{
    HandTo(X, BuildDrop(X, Inquiry), Inquiry);
    X.C.Pause(KMobXUnholdPauseMs);
    X.ForwardNew(std::make_unique<MUnMuteCall>(&X.C, First), First);
}

// Serves both SCall and SInquiryCallActive, so a change here alters the retrieve in the two states
// alike.
TCtlRow RetrieveDropPauseUnholdRow()
{
    return Row(Is<MRetrieveCall>(),
               [](C& X) {
                   auto* op = X.As<MRetrieveCall>();
                   const int inquiry = op->ContactIdInquiry();
                   const int first = op->ContactIdFirst();
                   // Both ids are copied out before this, so nothing in the sequence that follows
                   // needs the retrieve message.
                   X.Discard();
                   DropPauseUnhold(X, inquiry, first);
               },
               ToS(QStringLiteral("SRetrieveInitiated"), [](C& X) {
                   // The new state starts with the drop marked as performed and remembers the
                   // inquiry id, which RetrieveInquiryId falls back on when the call list no
                   // longer names an inquiry call.
                   return TStateArgs{{QStringLiteral("FDropCallPerformed"), true},
                                     {QStringLiteral("FContactIdInquiry"), X.As<MRetrieveCall>()->ContactIdInquiry()}};
               }));
}

// The inquiry call of the retrieve: the listed one, else the one the retrieve named.
int RetrieveInquiryId(C& X)
{
    // An id of 0 means that no inquiry call is listed. With 0 listed and 7 in the field the result
    // is 7; with 8 listed the field is not looked at.
    const int inquiry = X.InquiryCid();
    return inquiry != 0 ? inquiry : X.S.Field(QStringLiteral("FContactIdInquiry")).toInt();
}

// True once the first call's unhold was confirmed while the inquiry call had not yet ended; the
// unmuted.first.wait row sets it.
bool WaitToTransfer(C& X)
{
    return X.S.Field(QStringLiteral("FWaitToTransfer")).toBool();
}

TControllerDef Build()
{
    // The patches go to a copy, so the third-party definition that other controllers share stays
    // unchanged.
    TControllerDef def = DeriveMD1103rdControllerDefinition(QStringLiteral("TFSMCallControllerMD1103rdMobX"));
    TMachineDef<C>& M = def.Machine;
    // The third-party table makes its inquiry call without a destination, so the row that passes
    // one is fetched from this earlier definition.
    const TMachineDef<C>& reference = MeridianMCA1stControllerDefinition()->Machine;
    const QString call = QStringLiteral("SCall");
    const auto inquirysEvent = [](C& X) { return X.IsInquiry(X.Cid()); };
    const auto firstsEvent = [](C& X) { return X.IsFirst(X.Cid()); };

    // SCall: mute refused; a drop of the inquiry call takes the first call back; the inquiry
    // call is made with its destination; a retrieve drops, pauses and unholds.
    M.ReplaceRow(call, QStringLiteral("callOperation"),
                 Row(Is<MDirectTransferCall, MUnMuteCall>(QStringLiteral("MDirectTransferCall|MUnMuteCall")), Forward));
    // The three inserts form a chain: each names the row before it, giving sendDtmf, mute,
    // dropCall.inquiry, dropCall. They must stay in this sequence, and the guarded drop must
    // precede the plain one, which would otherwise take the inquiry call's drop as well.
    M.InsertRowAfter(call, QStringLiteral("sendDtmf"), QStringLiteral("mute"), MuteRefusalRow(Is<MMuteCall>()));
    M.InsertRowAfter(call, QStringLiteral("mute"), QStringLiteral("dropCall.inquiry"),
                     Row(
                         Is<MDropCall>(),
                         [](C& X) {
                             // The ids are read first because the drop message itself is moved to
                             // the inquiry call. Unlike the retrieve, no new drop has to be built.
                             const int inquiry = X.Cid();
                             const int first = X.FirstCid();
                             HandTo(X, std::move(X.Msg), inquiry);
                             X.C.Pause(KMobXUnholdPauseMs);
                             X.ForwardNew(std::make_unique<MUnMuteCall>(&X.C, first), first);
                         },
                         Same<C>(), G(QStringLiteral("inquiry call's"), inquirysEvent)));
    M.InsertRowAfter(call, QStringLiteral("dropCall.inquiry"), QStringLiteral("dropCall"), Row(Is<MDropCall>(), Forward));
    M.ReplaceRow(call, QStringLiteral("initiateInquiry"), reference.State(call).Rows.At(QStringLiteral("initiateInquiry")));
    M.ReplaceRow(call, QStringLiteral("retrieve.drop"), RetrieveDropPauseUnholdRow());

    // SRetrieveInitiated: the retrieve is reported once the first call is back and the inquiry
    // call has ended, in either order.
    const QString retrieve = QStringLiteral("SRetrieveInitiated");
    // Suppose first call 5 and inquiry call 7. If 7 is already idle when 5's unhold is confirmed,
    // MCallRetrieved(5, 7) goes out here and the state becomes SCall. If not, the next row notes
    // the wait and 7's drop finishes the job.
    M.ReplaceRow(retrieve, QStringLiteral("unmuted.first"),
                 Row(
                     Is<MCallUnMuted>(),
                     [](C& X) {
                         Send(X, std::make_unique<MCallRetrieved>(&X.C, X.Cid(), RetrieveInquiryId(X)));
                         X.Discard();
                     },
                     ToS(call), G(QStringLiteral("first call's; inquiry call idle"), [](C& X) {
                         return X.IsFirst(X.Cid()) && X.IsIdle(RetrieveInquiryId(X));
                     })));
    // This guard is wider than the one of unmuted.first, so the row has to come after it; placed
    // ahead, it would wait for a drop that has already happened.
    M.InsertRowAfter(retrieve, QStringLiteral("unmuted.first"), QStringLiteral("unmuted.first.wait"),
                     Row(
                         Is<MCallUnMuted>(),
                         [](C& X) {
                             X.S.SetField(QStringLiteral("FWaitToTransfer"), true);
                             X.LogState(TLogType::Debug,
                                        QStringLiteral("Waiting for CallDropped on inquiryCall before transfer to SCall"));
                             X.Discard();
                         },
                         Same<C>(), G(QStringLiteral("first call's"), firstsEvent)));
    M.ReplaceRow(retrieve, QStringLiteral("dropped.inquiry"),
                 Row(
                     Is<MCallDropped>(),
                     [](C& X) {
                         const bool wait = WaitToTransfer(X);
                         X.LogState(TLogType::Debug, QStringLiteral("CallDropped on inquiryCall now transfer to SCall"),
                                    {wait ? QStringLiteral("-1") : QStringLiteral("0"), X.Msg->ToString()});
                         // Without the flag the drop came first: nothing is reported, the state
                         // stays, and the later unhold confirmation completes the retrieve through
                         // unmuted.first. The event belongs to the inquiry call here, so the first
                         // call's id comes from the list.
                         if (wait)
                             Send(X, std::make_unique<MCallRetrieved>(&X.C, X.FirstCid(), X.Cid()));
                         X.Discard();
                     },
                     Choose<C>(QStringLiteral("SCall|same"),
                               [](C& X) { return WaitToTransfer(X) ? QStringLiteral("SCall") : QStringLiteral("same"); }),
                     G(QStringLiteral("inquiry call's"), inquirysEvent)));

    // Mute refused with one call as well.
    const QString originalDropped = QStringLiteral("SInquiryOriginalPartDropped");
    // The joint row for drop and mute is split: the drop is still forwarded, while mute gets a
    // refusal row of its own.
    M.ReplaceRow(originalDropped, QStringLiteral("dropMute"), Row(Is<MDropCall>(), Forward));
    M.InsertRowAfter(originalDropped, QStringLiteral("dropMute"), QStringLiteral("mute"),
                     MuteRefusalRow(Is<MMuteCall>()));

    M.ReplaceRow(QStringLiteral("SInquiryCallActive"), QStringLiteral("retrieve"), RetrieveDropPauseUnholdRow());
    return def;
}

} // namespace

std::shared_ptr<const TControllerDef> MD1103rdMobXControllerDefinition()
{
    // Built on the first call and shared from then on; the static initialisation is thread-safe,
    // and the const pointer keeps callers from patching the table.
    static const std::shared_ptr<const TControllerDef> def = std::make_shared<const TControllerDef>(Build());
    return def;
}

} // namespace telephony
