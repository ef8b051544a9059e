/*
 * Builds the state table of a third-party controller in which a transfer is carried out as a
 * conference. Each accepted inquiry creates a conference call beside the inquiry call; a transfer
 * joins the two calls through it, drops the conference call's leg once a call connects, and then
 * counts the drops through STransferOnePartDropped and STransferTwoPartsDropped. Since this extra
 * call also produces events, several states get rows that discard its drop before the general drop
 * rows see it. SInquiryCallActive is filled from scratch, while the other states are patched by
 * key on a derived copy.
 */
#include "agent/telephony/StatesFSMCallControllerMeridian3rdU.h"

#include "agent/telephony/ControllerRowsU.h"
#include "agent/telephony/StatesFSMCallControllerMeridianMCA1stU.h"

namespace telephony {

namespace {

using namespace ctlrows;

bool InquirysEvent(C& X)
{
    return X.IsInquiry(X.Cid());
}
bool ConferencesEvent(C& X)
{
    return X.IsConference(X.Cid());
}

// Takes the conference call's drop out of the normal handling, so it must stand before rows that
// would treat it as the end of a party's call. Text is captured by value because the row outlives
// this function.
TCtlRow DebugDiscardRow(const QString& Text)
{
    return Row(Is<MCallDropped>(),
               [Text](C& X) {
                   X.LogState(TLogType::Debug, Text);
                   X.Discard();
               },
               Same<C>(), G(QStringLiteral("conference call's"), ConferencesEvent));
}

// A transfer made as a conference: MMakeConference from the message's ids to the conference call.
void ConferenceForTransfer(C& X)
{
    // With first call 5, inquiry call 7 and conference call 9, MMakeConference(5, 7, 9) goes to
    // call 9. The ids are read before the message is discarded. The cast is unchecked, so this
    // action belongs only on rows whose message derives from TTelephonyTwoCallsOpMsg.
    const int first = X.Cid();
    const int inquiry = static_cast<TTelephonyTwoCallsOpMsg*>(X.Msg.get())->ContactIdSecondCall();
    X.Discard();
    const int conference = ConferenceCid(X);
    X.ForwardNew(std::make_unique<MMakeConference>(&X.C, first, inquiry, conference), conference);
}

// For rows that match MParkContact or MPlaceInQueue only: a message that is not a park is taken to
// be a place in queue without a further check.
TNamedTest<C> MethodIsTransfer()
{
    return G(QStringLiteral("method transferCall"), [](C& X) {
        if (auto* park = X.As<MParkContact>())
            return park->Method() == QLatin1StringView("transferCall");
        return X.As<MPlaceInQueue>()->Method() == QLatin1StringView("transferCall");
    });
}

// The order of the rows matters: a guarded row such as parkContact.transferCall or
// connected.special stands before the unguarded one for the same message, which handles what is
// left over. The default rows come last.
void BuildInquiryCallActive(TStateDef<C>& S)
{
    S.Rows.Add(QStringLiteral("mute"), Row(Is<MMuteCall>(), [](C& X) { Refuse(X, QString(), 11003, TReason::notSupported); }))
        .Add(QStringLiteral("drop"), Row(Is<MDropCall>(), Forward))
        .Add(QStringLiteral("makeConference"), Row(Is<MMakeConference>(), [](C& X) {
                 // The conference id is written into the message before it is forwarded, so the id
                 // it arrived with is overwritten.
                 const int conference = ConferenceCid(X);
                 X.As<MMakeConference>()->SetContactIdConference(conference);
                 X.Forward(conference);
             }))
        .Add(QStringLiteral("retrieve"),
             Row(Is<MRetrieveCall>(),
                 [](C& X) {
                     // Only the drop of the inquiry call is sent here; the id is read first
                     // because the message is discarded before the drop is built.
                     const int inquiry = X.As<MRetrieveCall>()->ContactIdInquiry();
                     X.Discard();
                     X.ForwardNew(BuildDrop(X, inquiry), inquiry);
                 },
                 ToS(QStringLiteral("SRetrieveInitiated"), [](C& X) {
                     // SRetrieveInitiated is told that the drop has already gone out and which
                     // inquiry call it was for.
                     return TStateArgs{{QStringLiteral("FDropCallPerformed"), true},
                                       {QStringLiteral("FContactIdInquiry"), X.As<MRetrieveCall>()->ContactIdInquiry()}};
                 })))
        .Add(QStringLiteral("transfer"), Row(Is<MTransferCall>(), ConferenceForTransfer, ToS(QStringLiteral("STransferInitiated"))))
        .Add(QStringLiteral("parkContact.transferCall"),
             Row(Is<MParkContact>(), ConferenceForTransfer, ToS(QStringLiteral("STransferInitiated")), MethodIsTransfer()))
        .Add(QStringLiteral("parkContact"),
             Row(Is<MParkContact>(), [](C& X) { Refuse(X, QStringLiteral("Invalid park method"), 11003, TReason::notSupported); }))
        .Add(QStringLiteral("placeInQueue.transferCall"),
             Row(Is<MPlaceInQueue>(), ConferenceForTransfer, ToS(QStringLiteral("STransferInitiated")), MethodIsTransfer()))
        .Add(QStringLiteral("placeInQueue"),
             Row(Is<MPlaceInQueue>(), [](C& X) { Refuse(X, QStringLiteral("Invalid placeInQueue method"), 11003, TReason::notSupported); }))
        .Add(QStringLiteral("connected.conference"),
             Row(Is<MCallConnected>(), ConferenceConnected, ToS(QStringLiteral("SConference")),
                 G(QStringLiteral("conference call's"), ConferencesEvent)))
        .Add(QStringLiteral("connected.special"),
             Row(Is<MCallConnected>(),
                 [](C& X) {
                     // The connection of a special inquiry is turned into its own report and the
                     // connected message is dropped, so the port gets one message, not two.
                     Send(X, std::make_unique<MSpecialInquiryInitiated>(&X.C, X.FirstCid(), X.Cid()));
                     X.Discard();
                 },
                 Same<C>(), G(QStringLiteral("initiate-special"), InitiateSpecial)))
        .Add(QStringLiteral("connected"), Row(Is<MCallConnected>(), ToPort))
        .Add(QStringLiteral("unmutedMuted"), Row(Is<MCallUnMuted, MCallMuted>(QStringLiteral("MCallUnMuted|MCallMuted")), [](C& X) {
                 X.LogState(TLogType::Error, QStringLiteral("Unexpected message"));
                 X.Discard();
             }));
    // The drops as the reference has them.
    const auto& reference = MeridianMCA1stControllerDefinition()->Machine.State(QStringLiteral("SInquiryCallActive")).Rows;
    // The keys run from special cases to general ones, and the rows are added in that order.
    for (const char* key : {"dropped.first.special", "dropped.first", "dropped.inquiry", "dropped", "failed"})
        S.Rows.Add(QString::fromLatin1(key), reference.At(QString::fromLatin1(key)));
    AddControllerDefaultRows(S);
}

} // namespace

// With NameOperation the failure carries the class name of the message as its active operation;
// without it, the failure goes out as CreateOpFailedMsg made it. The flag is captured by value
// because the dispatch entry outlives this call.
TCtlDispatch AlternateRefusal(bool NameOperation)
{
    return TCtlDispatch{[](const TQxMessage& M) { return dynamic_cast<const MAlternateCalls*>(&M) != nullptr; },
                        [NameOperation](TFSMCallControllerMeridianMCA1st& Ctl, std::unique_ptr<TQxMessage> M) {
                            auto* op = static_cast<MAlternateCalls*>(M.get());
                            TFSMCallController::TOperationScope operation(Ctl, *op);
                            auto failure = Ctl.CreateOpFailedMsg(11003, TReason::notSupported);
                            if (NameOperation)
                                failure->SetActiveOperation(op->ClassName());
                            Ctl.SendMsgToTelePort(std::move(failure));
                        }};
}

namespace {

TControllerDef Build()
{
    TControllerDef def = DeriveMeridianMCA1stControllerDefinition(QStringLiteral("TFSMCallControllerMeridian3rd"));
    TMachineDef<C>& M = def.Machine;
    const auto& reference = MeridianMCA1stControllerDefinition()->Machine;

    def.Dispatch.InsertBefore(QStringLiteral("telephony"), QStringLiteral("alternateCalls"), AlternateRefusal(false));
    // These states no longer exist in this table, so a row added later must not name one of them
    // as its target.
    for (const char* name : {"SFirstCallActive", "SMuted", "SAlternatedOrigPartDropped"})
        M.DropState(QString::fromLatin1(name));

    // SCall: every inquiry makes the conference call too; a failed dial drops the inquiry call.
    const QString call = QStringLiteral("SCall");
    // The guard does the real work here: it creates both calls, and the message is forwarded only
    // if both succeed. If one fails or there is no call list, this row does not apply and the
    // message is left to the remaining rows.
    M.ReplaceRow(call, QStringLiteral("initiateInquiry"),
                 Row(Is<MInitiateInquiry>(), Forward, Same<C>(),
                     G(QStringLiteral("CreateInquiryCall and CreateConferenceCall succeed"), [](C& X) {
                         auto* op = X.As<MInitiateInquiry>();
                         auto list = X.List();
                         if (!list)
                             return false;
                         // The two results are stored first and combined afterwards, so the
                         // conference call is attempted even when the inquiry call could not be
                         // made. Joining the calls directly with && would skip it.
                         const bool inquiry = list->CreateInquiryCall(op->ContactIdInquiry(), op->DestAddress());
                         const bool conference = list->CreateConferenceCall();
                         return inquiry && conference;
                     })));
    M.InsertRowBefore(call, QStringLiteral("dropped.other.special"), QStringLiteral("dropped.conference"),
                      DebugDiscardRow(QStringLiteral("ConferenceCall dropped")));
    // Covers a normal inquiry, recognised by the active operation, and a special one.
    const auto inquiring = [](C& X) { return Active<MInitiateInquiry>(X) || InitiateSpecial(X); };
    // This row and the next are both inserted before "failed", which gives failed.dial,
    // failed.inquiry, failed. Swapping the two statements would let the wider failed.inquiry row
    // take the dial failures.
    M.InsertRowBefore(call, QStringLiteral("failed"), QStringLiteral("failed.dial"),
                      Row(Is<TOperationFailedMsg>(),
                          [](C& X) {
                              const int failed = X.Cid();
                              // The id is kept in a local because three messages are involved: the
                              // call gets its drop, the port is told that it ended, and only then
                              // does the failure itself complete the operation.
                              HandTo(X, BuildDrop(X, failed), failed);
                              Send(X, std::make_unique<MCallDropped>(&X.C, failed));
                              X.CompleteAndSend();
                          },
                          Same<C>(), G(QStringLiteral("inquiry being set up; MLineDial failed"), [inquiring](C& X) {
                              return inquiring(X) && X.As<TOperationFailedMsg>()->TapiFunction() == QLatin1StringView("MLineDial");
                          })));
    M.InsertRowBefore(call, QStringLiteral("failed"), QStringLiteral("failed.inquiry"),
                      Row(Is<TOperationFailedMsg>(),
                          [](C& X) {
                              // Other failures of the set-up send no drop; the inquiry call is
                              // just taken off the list, if there is one.
                              if (auto list = X.List())
                                  list->RemoveInquiryCall();
                              X.CompleteAndSend();
                          },
                          Same<C>(), G(QStringLiteral("inquiry being set up"), inquiring)));
    M.ReplaceRow(call, QStringLiteral("failed"), Row(Is<TOperationFailedMsg>(), CompleteAndSend));

    // Keeps the end of the conference call from being handled by the general drop row while a
    // retrieve is under way.
    M.InsertRowBefore(QStringLiteral("SRetrieveInitiated"), QStringLiteral("dropped"), QStringLiteral("dropped.conference"),
                      DebugDiscardRow(QStringLiteral("ConferenceCall dropped")));

    const QString originalDropped = QStringLiteral("SInquiryOriginalPartDropped");
    M.ReplaceRow(originalDropped, QStringLiteral("muted.inquiry"),
                 Row(Is<MCallMuted>(), ToPort, Same<C>(), G(QStringLiteral("inquiry call's"), InquirysEvent)));
    M.InsertRowBefore(originalDropped, QStringLiteral("dropped.inquiry"), QStringLiteral("dropped.conference"),
                      DebugDiscardRow(QStringLiteral("Conference call is dropped")));

    // SInquiryCallActive is built whole for third party (BuildInquiryCallActive); the rows it
    // shares with the reference keep their unmarked form.
    auto& inquiryActive = M.State(QStringLiteral("SInquiryCallActive"));
    // The derived state still holds the reference's rows, so they are cleared before the new set
    // is added.
    inquiryActive.Rows = {};
    BuildInquiryCallActive(inquiryActive);
    // Rows are marked by key: "connected" and "transfer" are stamped, whereas "dropped.first",
    // "failed" and the default rows are left as they are. A new row whose key starts with
    // "dropped" or "default" would be skipped as well.
    for (auto& e : inquiryActive.Rows.Entries())
        if (!e.Key.startsWith(QStringLiteral("dropped")) && !e.Key.startsWith(QStringLiteral("default")) && e.Key != QLatin1StringView("failed"))
            e.Value = M.Stamp(std::move(e.Value));

    // PT2: the unhold goes to the parked call; with none parked it is refused (the reference's
    // forward with id 0 would reach the former inquiry call, which holds 0 since the conference
    // took its id).
    M.ReplaceRow(QStringLiteral("SConferencePartTerminated2"), QStringLiteral("unmute"), Row(Is<MUnMuteCall>(), [](C& X) {
                     X.Discard();
                     X.Failure(11001, TReason::noCall);
                 }));

    // The transfer: the conference call's leg is dropped once a call connects, and the third drop
    // reports it.
    const QString transfer = QStringLiteral("STransferInitiated");
    // The connected message is used up here and not passed to the port; its only effect is the
    // drop sent to the conference call.
    M.InsertRowBefore(transfer, QStringLiteral("muted"), QStringLiteral("connected"), Row(Is<MCallConnected>(), [](C& X) {
                          X.Discard();
                          const int conference = ConferenceCid(X);
                          X.ForwardNew(BuildDrop(X, conference), conference);
                      }));
    for (const char* key : {"failed.inquiryConnected", "failed.firstConnected", "failed.bothParked"})
        M.RemoveRow(transfer, QString::fromLatin1(key));
    // With the three special failure rows removed, a failed transfer completes the operation and
    // returns to SInquiryCallActive, where the two calls can be operated again.
    M.ReplaceRow(transfer, QStringLiteral("failed"), Row(Is<TOperationFailedMsg>(), CompleteAndSend, ToS(QStringLiteral("SInquiryCallActive"))));

    const QString onePart = QStringLiteral("STransferOnePartDropped");
    M.RemoveRow(onePart, QStringLiteral("dropped.placeInQueue"));
    M.RemoveRow(onePart, QStringLiteral("dropped.park"));
    // This second drop reports nothing and moves on. FConfirmed is carried over, so a confirmation
    // that came before this drop still counts at the third one.
    M.ReplaceRow(onePart, QStringLiteral("dropped"),
                 Row(Is<MCallDropped>(), Discard, ToS(QStringLiteral("STransferTwoPartsDropped"), [](C& X) {
                         return TStateArgs{{QStringLiteral("FConfirmed"), X.S.Field(QStringLiteral("FConfirmed")).toBool()}};
                     })));

    // The switch's acceptance is its answer to the add (MTransferConfirmed): the third drop reports
    // the transfer once it came, else waits for it in STransferUnconfirmed. A failure with two legs
    // gone reports each of the two calls that ended.
    auto& twoParts = M.AddState(QStringLiteral("STransferTwoPartsDropped"));
    // Taken from the reference and not from the state patched above: there the dropped row is
    // still the one that ends the transfer. The patched row would lead back into this same state
    // at the third drop.
    twoParts.Rows = reference.State(onePart).Rows;
    M.InsertRowBefore(QStringLiteral("STransferTwoPartsDropped"), QStringLiteral("failed"), QStringLiteral("failed.callGone"),
                      TransferFailedCallGoneRow());
    // The added state needs its own entry here, so that the transfer timeout is set when it is
    // created.
    def.OnCreate.Add(QStringLiteral("STransferTwoPartsDropped"), [](TFSMCallControllerMeridianMCA1st& Ctl) { Ctl.SetTransferTimeoutTime(); });
    return def;
}

} // namespace

std::shared_ptr<const TControllerDef> MeridianThirdControllerDefinition()
{
    // Built once, on the first call, and then shared read-only by the callers.
    static const std::shared_ptr<const TControllerDef> def = std::make_shared<const TControllerDef>(Build());
    return def;
}

} // namespace telephony
