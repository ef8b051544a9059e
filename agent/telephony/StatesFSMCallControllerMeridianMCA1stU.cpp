/*
 * Builds the reference controller definition: rows for the states, a dispatch list that sorts
 * incoming messages, and actions run when the transfer states are created. A message passes the
 * dispatch first; a telephony message then goes to the current state, where the first row whose
 * message type and guard fit gives the action and the next state. Rows therefore run from special
 * to general, with the default rows added last. An action passes the held message on or discards
 * it, so ids needed afterwards are read beforehand. Variants copy the definition and edit rows by
 * key, so keys and row order matter to them too.
 */
#include "agent/telephony/StatesFSMCallControllerMeridianMCA1stU.h"

#include "agent/telephony/ControllerRowsU.h"
#include "agent/telephony/QxCallListU.h"
#include "agent/telephony/TelePortU.h"
#include "agent/telephony/TelephonyStartU.h"

#include "QxCommon/LogU.h"

namespace telephony {

namespace {

using namespace ctlrows;

// --- SNoCall ---------------------------------------------------------------------------------

void AskForContactId(C& X)
{
    // Runs when neither the event nor the first call has an id. A new id is requested
    // synchronously, given to the first call and then stamped on the event before it goes to the
    // port. The row lets in two event types, so whatever is not MRingingDetected is an MOffHook.
    const QString reason = X.As<MRingingDetected>() ? QStringLiteral("ringingDetected") : QStringLiteral("offHook");
    auto request = std::make_unique<MCreateContactId>(reason, X.C.Clock());
    std::unique_ptr<TQxMessage> reply;
    // Without a port the request is handed to FreeUnsent and reply stays null, which leads to the
    // last error branch below.
    if (TTelePort* port = TelePort())
        reply = X.C.SendSync(std::move(request), port);
    else
        TSyncMsg::FreeUnsent(std::move(request));
    // A dynamic_cast of a null reply gives null as well, so the three branches separate the right
    // reply, a reply of another type and no reply.
    if (auto* created = dynamic_cast<MContactIdCreated*>(reply.get())) {
        if (auto list = X.List())
            list->SetContactId(0, created->ContactId());
    } else if (reply) {
        X.LogState(TLogType::Error, QStringLiteral("No contactId got from VuVev but other message type as reply"),
                   {reply->ClassName()});
    } else {
        X.LogState(TLogType::Error, QStringLiteral("No contactId got from VuVev"), {QString()});
    }
    // Also done after a failed request: the event is not held back, it goes out with whatever id
    // the first call has, which is then still 0.
    X.Msg->SetContactId(X.FirstCid());
    X.ToPort();
}

void BuildNoCall(TStateDef<C>& S)
{
    // Shared by three rows that sort the event by its ids. Event 0 and first call 0 asks for a new
    // id; event 0 and first call 5 puts 5 on the event; an event that already has an id goes to
    // the port as it is.
    const auto ringingOrOffHook = Is<MRingingDetected, MOffHook>(QStringLiteral("MRingingDetected|MOffHook"));
    S.Rows
        .Add(QStringLiteral("makeCall"),
             Row(Is<MMakeCall>(), Forward, Same<C>(), G(QStringLiteral("CreateFirstCall succeeds"), [](C& X) {
                     // This guard does the work: the first call is created here, and the request
                     // is forwarded only if that succeeds. It therefore has a side effect and must
                     // not be evaluated again for the same request. When it fails, the two rows
                     // below tell a missing list from a list that refused the call.
                     auto list = X.List();
                     return list && list->CreateFirstCall(X.Cid());
                 })))
        // Without a call list (a DN the line did not accept) no call can be made: noCall, not busy.
        .Add(QStringLiteral("makeCall.noList"), Row(Is<MMakeCall>(), [](C& X) {
                 X.Failure(11001, TReason::noCall);
                 X.Discard();
             }, Same<C>(), G(QStringLiteral("no call list"), [](C& X) { return X.List() == nullptr; })))
        .Add(QStringLiteral("makeCall.busy"), Row(Is<MMakeCall>(), [](C& X) {
                 // Reached when there is a list but CreateFirstCall refused, which is reported as
                 // an incoming call standing in the way.
                 X.Failure(11004, TReason::incomingCall);
                 X.Discard();
             }))
        .Add(QStringLiteral("dropCall"), Row(Is<MDropCall>(), Forward))
        .Add(QStringLiteral("acceptIncCall"), Row(Is<MAcceptIncCall>(), Forward))
        .Add(QStringLiteral("operation"), Row(Is<TTelephonyOpMsg>(), [](C& X) {
                 // A wide match by base class. The operations that are possible without a call
                 // have their own rows above it, and moving this row up would refuse them as well.
                 X.LogState(TLogType::Error, QStringLiteral("Operation invalid in state"));
                 X.Discard();
                 X.Failure(11003, TReason::noCall);
             }))
        .Add(QStringLiteral("ringingOffHook.ask"),
             Row(ringingOrOffHook, AskForContactId, Same<C>(),
                 G(QStringLiteral("no contact id anywhere"), [](C& X) { return X.Cid() == 0 && X.FirstCid() == 0; })))
        .Add(QStringLiteral("ringingOffHook.first"),
             Row(ringingOrOffHook,
                 [](C& X) {
                     // The row above has taken the case where the first call has no id either, so
                     // a usable id is at hand here.
                     X.Msg->SetContactId(X.FirstCid());
                     X.ToPort();
                 },
                 Same<C>(), G(QStringLiteral("contact id 0"), [](C& X) { return X.Cid() == 0; })))
        .Add(QStringLiteral("ringingOffHook"), Row(ringingOrOffHook, ToPort))
        .Add(QStringLiteral("connected.first"),
             Row(Is<MCallConnected>(), ToPort, ToS(QStringLiteral("SCall")), G(QStringLiteral("first call's event"), [](C& X) {
                     // The guard also repairs the event: an id of 0 is replaced by the first
                     // call's id before the comparison, and the change stays on the message for
                     // the action and for the rows below. With first call 5, an event with id 0
                     // becomes 5, matches and leads to SCall.
                     if (X.Cid() == 0)
                         X.Msg->SetContactId(X.FirstCid());
                     return X.IsFirst(X.Cid());
                 })))
        .Add(QStringLiteral("connected.inquiry"),
             Row(Is<MCallConnected>(), ToPort, ToS(QStringLiteral("SInquiryOriginalPartDropped")),
                 G(QStringLiteral("inquiry call's event"), [](C& X) { return X.IsInquiry(X.Cid()); })))
        .Add(QStringLiteral("connected"), Row(Is<MCallConnected>(), [](C& X) {
                 // The id belongs to neither call. The event is still passed to the port, but the
                 // state stays SNoCall.
                 X.LogState(TLogType::Error, QStringLiteral("EventMsg for unknown call"));
                 X.ToPort();
             }))
        // A drop is reported only for a call the list still holds: a call the controller has
        // already reported and removed (the agent's drop of a conference ends every leg at once)
        // sends its own drop late, and it must not be reported again.
        .Add(QStringLiteral("dropped.valid"),
             Row(Is<MCallDropped>(), ToPort, Same<C>(),
                 G(QStringLiteral("valid contact id; a call of the list has it"), [](C& X) {
                     auto list = X.List();
                     // Both tests are needed. The static one judges the number alone, the list's
                     // one asks whether a call has it; a number that passes the first and not the
                     // second is a late drop and falls to dropped.gone.
                     return TFSMCallController::IsValidBriskoContactId(X.Cid()) && list && list->IsValidContactId(X.Cid());
                 })))
        .Add(QStringLiteral("dropped.gone"),
             Row(Is<MCallDropped>(),
                 [](C& X) {
                     X.LogState(TLogType::Debug, QStringLiteral("Drop of a call no longer listed discarded"),
                                {QStringLiteral("ContactId: ") + QString::number(X.Cid())});
                     X.Discard();
                 },
                 Same<C>(), G(QStringLiteral("valid contact id"), [](C& X) { return TFSMCallController::IsValidBriskoContactId(X.Cid()); })))
        // 56 is a conference call that never got an id: not the first call's drop (the first call
        // may by then be the agent's next contact).
        .Add(QStringLiteral("dropped.conference"),
             Row(Is<MCallDropped>(),
                 [](C& X) {
                     // Has to stand before dropped.repaired, which would put the first call's id
                     // on this event and so report the end of a call that may still be running.
                     X.LogState(TLogType::Debug, QStringLiteral("ConferenceCall dropped"));
                     X.Discard();
                 },
                 Same<C>(), G(QStringLiteral("contact id 56"), [](C& X) { return X.Cid() == 56; })))
        .Add(QStringLiteral("dropped.repaired"),
             Row(Is<MCallDropped>(),
                 [](C& X) {
                     // Logged before the id is replaced, so that ToString still shows the event as
                     // it came in.
                     X.LogState(TLogType::Debug, QStringLiteral("Invalid contactId of message is set to contactId of FirstCall"),
                                {QStringLiteral("Original message: ") + X.Msg->ToString(),
                                 QStringLiteral("FirstCall contactId: ") + QString::number(X.FirstCid())});
                     X.Msg->SetContactId(X.FirstCid());
                     X.ToPort();
                 },
                 Same<C>(),
                 G(QStringLiteral("first call's contact id valid"),
                   [](C& X) { return TFSMCallController::IsValidBriskoContactId(X.FirstCid()); })))
        .Add(QStringLiteral("dropped"), Row(Is<MCallDropped>(), [](C& X) {
                 // Neither the event nor the first call offers a valid id, so there is no call to
                 // report the drop for and it ends here.
                 X.LogState(TLogType::Error, QStringLiteral("Invalid contactId of message could not be set to contactId of FirstCall"),
                            {QStringLiteral("Original message: ") + X.Msg->ToString(),
                             QStringLiteral("FirstCall contactId: ") + QString::number(X.FirstCid())});
                 X.Discard();
             }))
        .Add(QStringLiteral("ringbackSpecialBusy"),
             Row(Is<MRingbackDetected, MSpecialInfoDetected, MBusyDetected>(
                     QStringLiteral("MRingbackDetected|MSpecialInfoDetected|MBusyDetected")),
                 ToPort))
        .Add(QStringLiteral("failed.makeCallParked"),
             Row(Is<TOperationFailedMsg>(),
                 [](C& X) {
                     // The list is emptied before the failure goes out, so the parked call of the
                     // failed MMakeCall is no longer listed when the next request comes. The guard
                     // has read the active operation by then, ahead of its completion.
                     if (auto list = X.List())
                         list->RemoveAllCalls();
                     X.CompleteAndSend();
                 },
                 Same<C>(), G(QStringLiteral("active MMakeCall, call parked"), [](C& X) {
                     return Active<MMakeCall>(X) && X.IsParked(X.Cid());
                 })))
        .Add(QStringLiteral("failed"), Row(Is<TOperationFailedMsg>(), CompleteAndSend));
    // The defaults come last, so the rows above take precedence over them. The other state
    // builders keep to the same order.
    AddControllerDefaultRows(S);
}

// --- SCall -----------------------------------------------------------------------------------

// SRetrieveInitiated's fields: how the retrieve started, and the inquiry call it names.
TStateArgs RetrieveArgs(C& X, bool DropCallPerformed)
{
    // The inquiry call's id is read from the MRetrieveCall, so this has to be evaluated while the
    // request is still held, before the row's action discards it. RetrieveInquiryId falls back on
    // the stored id later.
    return TStateArgs{{QStringLiteral("FDropCallPerformed"), DropCallPerformed},
                      {QStringLiteral("FContactIdInquiry"), X.As<MRetrieveCall>()->ContactIdInquiry()}};
}

QString InquiryActiveOrSame(C& X)
{
    // The event's id decides: ringback or connect of the inquiry call makes it the active one,
    // while the same event for another call leaves the state as it is. The names returned must
    // match the list given to Choose beside it.
    return X.IsInquiry(X.Cid()) ? QStringLiteral("SInquiryCallActive") : QStringLiteral("same");
}

void BuildCall(TStateDef<C>& S)
{
    const QString inquiryOrSame = QStringLiteral("SInquiryCallActive|same");
    S.Rows
        .Add(QStringLiteral("sendDtmf"), Row(Is<MSendDtmf>(), [](C& X) {
                 // Ownership moves from the held message to the typed pointer. The static_cast
                 // holds because the row's matcher has let in nothing but an MSendDtmf.
                 std::unique_ptr<MSendDtmf> dtmf(static_cast<MSendDtmf*>(X.Msg.release()));
                 X.C.HandleDTMFMessage(std::move(dtmf));
             }))
        .Add(QStringLiteral("callOperation"),
             Row(Is<MDirectTransferCall, MMuteCall, MUnMuteCall, MDropCall>(QStringLiteral("MDirectTransferCall|MMuteCall|MUnMuteCall|MDropCall")),
                 Forward))
        .Add(QStringLiteral("initiateInquiry"),
             Row(Is<MInitiateInquiry>(), Forward, Same<C>(), G(QStringLiteral("CreateInquiryCall succeeds"), [](C& X) {
                     // As with makeCall, the guard itself creates the call. The state remains
                     // SCall while the inquiry call is being set up and changes when that call's
                     // ringback or connect arrives.
                     auto* op = X.As<MInitiateInquiry>();
                     auto list = X.List();
                     return list && list->CreateInquiryCall(op->ContactIdInquiry(), op->DestAddress());
                 })))
        .Add(QStringLiteral("initiateInquiry.failed"), Row(Is<MInitiateInquiry>(), [](C& X) {
                 // Covers both a missing list and a refused CreateInquiryCall. The request has not
                 // been forwarded at this point, so there is nothing to undo at the switch.
                 X.Discard();
                 X.Failure(11001, TReason::noCall);
             }))
        .Add(QStringLiteral("retrieve.unhold"),
             Row(Is<MRetrieveCall>(),
                 [](C& X) {
                     // An idle inquiry call needs no drop, so the retrieve is just the unhold of
                     // the first call. With first call 5 and inquiry call 7 idle, MUnMuteCall 5
                     // goes out and FDropCallPerformed is false. If 7 is still alive, the next row
                     // drops 7 with the flag true, and the unhold of 5 waits until that drop is
                     // confirmed.
                     const int first = X.As<MRetrieveCall>()->ContactIdFirst();
                     X.Discard();
                     X.ForwardNew(std::make_unique<MUnMuteCall>(&X.C, first), first);
                 },
                 ToS(QStringLiteral("SRetrieveInitiated"), [](C& X) { return RetrieveArgs(X, false); }),
                 G(QStringLiteral("inquiry call idle"), [](C& X) { return X.IsIdle(X.As<MRetrieveCall>()->ContactIdInquiry()); })))
        .Add(QStringLiteral("retrieve.drop"),
             Row(Is<MRetrieveCall>(),
                 [](C& X) {
                     const int inquiry = X.As<MRetrieveCall>()->ContactIdInquiry();
                     X.Discard();
                     X.ForwardNew(BuildDrop(X, inquiry), inquiry);
                 },
                 ToS(QStringLiteral("SRetrieveInitiated"), [](C& X) { return RetrieveArgs(X, true); })))
        .Add(QStringLiteral("parkContact.dropCall"),
             Row(Is<MParkContact>(),
                 [](C& X) {
                     // Parking is done by dropping the call. The success is not reported here but
                     // by dropped.first.park, once the drop has really happened.
                     const int id = X.Cid();
                     X.Discard();
                     X.ForwardNew(BuildDrop(X, id), id);
                 },
                 Same<C>(),
                 G(QStringLiteral("park method dropCall"),
                   [](C& X) { return X.As<MParkContact>()->Method() == QLatin1StringView("dropCall"); })))
        .Add(QStringLiteral("parkContact"), Row(Is<MParkContact>(), [](C& X) {
                 // Reached by a park method other than dropCall. The transferCall method needs a
                 // second call and is served in the states that have one.
                 X.LogState(TLogType::Error, QStringLiteral("Unknown park method"));
                 X.Failure(11003, TReason::notSupported);
                 X.Discard();
             }))
        // A held call is placed in queue once the switch took it off hold again (its unhold
        // confirmed): until then the caller's hang-up is no placement.
        .Add(QStringLiteral("placeInQueue"), Row(Is<MPlaceInQueue>(), [](C& X) {
                 // Both fields are written anew for each placement, so a confirmation from an
                 // earlier one cannot count for this one. They are set before the request is
                 // forwarded, because the id tested comes from the held message.
                 X.S.SetField(QStringLiteral("FPlaceFromHold"), X.IsParked(X.Cid()));
                 X.S.SetField(QStringLiteral("FPlaceUnheld"), false);
                 X.Forward();
             }))
        .Add(QStringLiteral("twoCallOperation"),
             Row(Is<MAlternateCalls, MMakeConference, MTransferCall>(QStringLiteral("MAlternateCalls|MMakeConference|MTransferCall")),
                 [](C& X) {
                     // These requests need two calls to work on, and in this state the second one
                     // is at most being set up, hence the reason noCall.
                     X.LogState(TLogType::Error, QStringLiteral("Operation invalid in state - Sending OpFailed with reason: noCall"));
                     X.Failure(11003, TReason::noCall);
                     X.Discard();
                 }))
        .Add(QStringLiteral("busySpecial.special"),
             Row(Is<MBusyDetected, MSpecialInfoDetected>(QStringLiteral("MBusyDetected|MSpecialInfoDetected")),
                 [](C& X) {
                     // The special inquiry has ended in busy or an information tone. The agent
                     // gets a failure in place of the event, and the inquiry call is then cleared
                     // away by a drop.
                     X.Failure(11009, TReason::tapiError);
                     X.Discard();
                     const int inquiry = X.InquiryCid();
                     auto list = X.List();
                     // The call may be gone from the list already, and then no drop is sent for
                     // it.
                     if (list && list->IsValidContactId(inquiry))
                         X.ForwardNew(BuildDrop(X, inquiry, TOrigin::telephony), inquiry);
                 },
                 Same<C>(), G(QStringLiteral("initiate-special"), InitiateSpecial)))
        .Add(QStringLiteral("busySpecial"),
             Row(Is<MBusyDetected, MSpecialInfoDetected>(QStringLiteral("MBusyDetected|MSpecialInfoDetected")), ToPort))
        .Add(QStringLiteral("offHook.special"), Row(Is<MOffHook>(), Discard, Same<C>(), G(QStringLiteral("initiate-special"), InitiateSpecial)))
        .Add(QStringLiteral("offHook"), Row(Is<MOffHook>(), ToPort))
        .Add(QStringLiteral("muted.inquiry"),
             Row(Is<MCallMuted>(), Discard, Same<C>(),
                 G(QStringLiteral("inquiry being set up, inquiry call not idle"), [](C& X) {
                     // A hold event that comes while the inquiry call is being set up is taken as
                     // part of that set-up and kept from the port. Once the inquiry call is idle
                     // the set-up no longer explains it, so the event is passed on by a later row.
                     return (Active<MInitiateInquiry>(X) || InitiateSpecial(X)) && !X.IsIdle(X.InquiryCid());
                 })))
        .Add(QStringLiteral("muted.directTransfer"),
             Row(Is<MCallMuted>(), Discard, Same<C>(), G(QStringLiteral("active MDirectTransferCall"), Active<MDirectTransferCall>)))
        .Add(QStringLiteral("muted"), Row(Is<MCallMuted>(), ToPort))
        .Add(QStringLiteral("unmuted.placeInQueue"),
             Row(Is<MCallUnMuted>(),
                 [](C& X) {
                     // The confirmed unhold is noted in the state and not reported. From here on
                     // the end of the call counts as the placement having worked.
                     X.S.SetField(QStringLiteral("FPlaceUnheld"), true);
                     X.Discard();
                 },
                 Same<C>(), G(QStringLiteral("active MPlaceInQueue"), Active<MPlaceInQueue>)))
        .Add(QStringLiteral("unmuted.inquiry"),
             Row(Is<MCallUnMuted>(), Discard, Same<C>(),
                 G(QStringLiteral("inquiry being set up, inquiry call not idle"), [](C& X) {
                     return (Active<MInitiateInquiry>(X) || InitiateSpecial(X)) && !X.IsIdle(X.InquiryCid());
                 })))
        .Add(QStringLiteral("unmuted"), Row(Is<MCallUnMuted>(), ToPort))
        .Add(QStringLiteral("dropped.first.inquiryNone"),
             Row(Is<MCallDropped>(),
                 [](C& X) {
                     // The first call ended before the inquiry call came into being. The prepared
                     // entry is removed, the failed inquiry is reported, and after that the drop
                     // itself goes to the port.
                     if (auto list = X.List())
                         list->RemoveInquiryCall();
                     X.Failure(11001, TReason::noCall);
                     X.ToPort();
                 },
                 ToS(QStringLiteral("SNoCall")),
                 G(QStringLiteral("first call's; active MInitiateInquiry; inquiry call none"), [](C& X) {
                     return X.IsFirst(X.Cid()) && Active<MInitiateInquiry>(X) && X.IsNone(X.InquiryCid());
                 })))
        .Add(QStringLiteral("dropped.first.special"),
             Row(Is<MCallDropped>(),
                 [](C& X) {
                     // The drop request is made ready first, then the failure is reported and the
                     // event discarded, and the request goes out last. The id is kept in a local
                     // because it is needed twice, for building the request and for addressing it.
                     const int inquiry = X.InquiryCid();
                     auto drop = BuildDrop(X, inquiry, TOrigin::telephony);
                     X.Failure(11001, TReason::noCall);
                     X.Discard();
                     X.ForwardNew(std::move(drop), inquiry);
                 },
                 ToS(QStringLiteral("SNoCall")),
                 G(QStringLiteral("first call's; initiate-special"), [](C& X) { return X.IsFirst(X.Cid()) && InitiateSpecial(X); })))
        .Add(QStringLiteral("dropped.first.park"),
             Row(Is<MCallDropped>(),
                 [](C& X) {
                     // For a park the end of the call is the success, so the port receives
                     // MContactParked in place of the drop. It is built first because its id comes
                     // from the event that is then discarded.
                     X.C.SendMsgToTelePort(std::make_unique<MContactParked>(&X.C, X.Cid()));
                     X.Discard();
                 },
                 ToS(QStringLiteral("SNoCall")),
                 G(QStringLiteral("first call's; active MParkContact"), [](C& X) { return X.IsFirst(X.Cid()) && Active<MParkContact>(X); })))
        .Add(QStringLiteral("dropped.first.placeInQueue.notUnheld"),
             Row(Is<MCallDropped>(),
                 [](C& X) {
                     // Must stand before the next row, which would call this a placement. For a
                     // held call FPlaceFromHold is true and FPlaceUnheld is false until
                     // MCallUnMuted arrives: a drop before that is the caller hanging up, so
                     // failure and drop are both reported; a drop after it gives MPlacedInQueue.
                     X.Failure(11001, TReason::noCall);
                     X.ToPort();
                 },
                 ToS(QStringLiteral("SNoCall")),
                 G(QStringLiteral("first call's; active MPlaceInQueue; held, unhold not confirmed"), PlacementNotUnheld)))
        .Add(QStringLiteral("dropped.first.placeInQueue"),
             Row(Is<MCallDropped>(),
                 [](C& X) {
                     // The drop is replaced by the report of the placement, in the same way as for
                     // a park.
                     X.C.SendMsgToTelePort(std::make_unique<MPlacedInQueue>(&X.C, X.Cid()));
                     X.Discard();
                 },
                 ToS(QStringLiteral("SNoCall")),
                 G(QStringLiteral("first call's; active MPlaceInQueue"), [](C& X) { return X.IsFirst(X.Cid()) && Active<MPlaceInQueue>(X); })))
        .Add(QStringLiteral("dropped.first"),
             Row(Is<MCallDropped>(), ToPort, ToS(QStringLiteral("SNoCall")),
                 G(QStringLiteral("first call's"), [](C& X) { return X.IsFirst(X.Cid()); })))
        .Add(QStringLiteral("dropped.other.special"), Row(Is<MCallDropped>(), [](C& X) {
                 // The rows above have taken the first call's drops, so another call has ended
                 // while the special inquiry was under way. The agent sees this as the failed
                 // inquiry and not as a drop.
                 X.Failure(11001, TReason::tapiError);
                 X.Discard();
             }, Same<C>(), G(QStringLiteral("initiate-special"), InitiateSpecial)))
        .Add(QStringLiteral("dropped.other"), Row(Is<MCallDropped>(), ToPort))
        .Add(QStringLiteral("ringback.special"),
             Row(Is<MRingbackDetected>(), Discard, Choose<C>(QStringLiteral("SInquiryCallActive|same"), InquiryActiveOrSame),
                 G(QStringLiteral("initiate-special"), InitiateSpecial)))
        .Add(QStringLiteral("ringback"), Row(Is<MRingbackDetected>(), ToPort, Choose<C>(inquiryOrSame, InquiryActiveOrSame)))
        .Add(QStringLiteral("connected.special"),
             Row(Is<MCallConnected>(),
                 [](C& X) {
                     // For a special inquiry the connect means the inquiry is complete, so this
                     // report replaces it. The state still moves to SInquiryCallActive only if the
                     // event was the inquiry call's.
                     X.C.SendMsgToTelePort(std::make_unique<MSpecialInquiryInitiated>(&X.C, X.FirstCid(), X.InquiryCid()));
                     X.Discard();
                 },
                 Choose<C>(inquiryOrSame, InquiryActiveOrSame), G(QStringLiteral("initiate-special"), InitiateSpecial)))
        .Add(QStringLiteral("connected"), Row(Is<MCallConnected>(), ToPort, Choose<C>(inquiryOrSame, InquiryActiveOrSame)))
        .Add(QStringLiteral("failed"), Row(Is<TOperationFailedMsg>(), [](C& X) {
                 // Tested before CompleteAndSend, since the test depends on the operation still
                 // being the active one. The inquiry call never got going, so its entry leaves the
                 // list and a new inquiry can be started.
                 if (Active<MInitiateInquiry>(X) || InitiateSpecial(X))
                     if (auto list = X.List())
                         list->RemoveInquiryCall();
                 X.CompleteAndSend();
             }));
    AddControllerDefaultRows(S);
}

// --- SRetrieveInitiated ----------------------------------------------------------------------

bool DropPerformed(C& X)
{
    // False when the retrieve began with the unhold, because the inquiry call was already idle;
    // true when the inquiry call had to be dropped first.
    return X.S.Field(QStringLiteral("FDropCallPerformed")).toBool();
}

// The inquiry call's contact id for a retrieve report; without an inquiry call, the one the
// retrieve named (a retrieve after a failed inquiry).
int RetrieveInquiryId(C& X)
{
    const int inquiry = X.InquiryCid();
    return inquiry != 0 ? inquiry : X.S.Field(QStringLiteral("FContactIdInquiry")).toInt();
}

QString FailedFunction(C& X)
{
    return X.As<TOperationFailedMsg>()->TapiFunction();
}

void BuildRetrieveInitiated(TStateDef<C>& S)
{
    S.Rows
        .Add(QStringLiteral("operation"), Row(Is<TTelephonyOpMsg>(), [](C& X) {
                 // A retrieve runs in up to two steps, a drop and an unhold. Another operation in
                 // between is refused as wrongState, which leaves the retrieve undisturbed.
                 X.LogState(TLogType::Error, QStringLiteral("Operation invalid in state"));
                 X.Failure(11003, TReason::wrongState);
                 X.Discard();
             }))
        .Add(QStringLiteral("connectedRingback.special"),
             Row(Is<MCallConnected, MRingbackDetected>(QStringLiteral("MCallConnected|MRingbackDetected")), Discard, Same<C>(),
                 G(QStringLiteral("retrieve-special"), RetrieveSpecial)))
        .Add(QStringLiteral("connectedRingback"),
             Row(Is<MCallConnected, MRingbackDetected>(QStringLiteral("MCallConnected|MRingbackDetected")), ToPort))
        .Add(QStringLiteral("muted.special"), Row(Is<MCallMuted>(), Discard, Same<C>(), G(QStringLiteral("retrieve-special"), RetrieveSpecial)))
        .Add(QStringLiteral("muted"), Row(Is<MCallMuted>(), ToPort))
        .Add(QStringLiteral("unmuted.first"),
             Row(Is<MCallUnMuted>(),
                 [](C& X) {
                     // The first call is off hold, which completes the retrieve. MCallRetrieved
                     // stands in for the plain unhold event and also names the inquiry call that
                     // was given up.
                     X.C.SendMsgToTelePort(std::make_unique<MCallRetrieved>(&X.C, X.Cid(), RetrieveInquiryId(X)));
                     X.Discard();
                 },
                 ToS(QStringLiteral("SCall")), G(QStringLiteral("first call's"), [](C& X) { return X.IsFirst(X.Cid()); })))
        .Add(QStringLiteral("unmuted"), Row(Is<MCallUnMuted>(), [](C& X) {
                 X.LogState(TLogType::Error, QStringLiteral("Unexpected message"));
                 X.ToPort();
             }))
        .Add(QStringLiteral("dropped.first.inquiryIdle"),
             Row(Is<MCallDropped>(),
                 [](C& X) {
                     // The inquiry call's drop was discarded in dropped.inquiry because the
                     // retrieve was to report it. As the retrieve now fails, the drop is made up
                     // for here. With first call 5 and inquiry call 7 the port gets the drop of 7,
                     // the failure, and then the drop of 5.
                     if (DropPerformed(X) && !RetrieveSpecial(X))
                         X.C.SendMsgToTelePort(std::make_unique<MCallDropped>(&X.C, X.InquiryCid()));
                     X.Failure(11001, TReason::noCall);
                     X.ToPort();
                 },
                 ToS(QStringLiteral("SNoCall")),
                 G(QStringLiteral("first call's; inquiry call idle"),
                   [](C& X) { return X.IsFirst(X.Cid()) && X.IsIdle(X.InquiryCid()); })))
        .Add(QStringLiteral("dropped.first"),
             Row(Is<MCallDropped>(),
                 [](C& X) {
                     // The inquiry call is not idle, as the row above has taken that case. The
                     // agent is left with the inquiry call alone, and the next state reflects
                     // this.
                     X.Failure(11001, TReason::noCall);
                     X.ToPort();
                 },
                 ToS(QStringLiteral("SInquiryOriginalPartDropped")),
                 G(QStringLiteral("first call's"), [](C& X) { return X.IsFirst(X.Cid()); })))
        .Add(QStringLiteral("dropped.inquiry"),
             Row(Is<MCallDropped>(),
                 [](C& X) {
                     // Second step of a retrieve that began with a drop: the inquiry call is gone,
                     // so the first call can be taken off hold. The state stays the same and waits
                     // for the first call's MCallUnMuted.
                     X.Discard();
                     const int first = X.FirstCid();
                     X.ForwardNew(std::make_unique<MUnMuteCall>(&X.C, first), first);
                 },
                 Same<C>(), G(QStringLiteral("inquiry call's"), [](C& X) { return X.IsInquiry(X.Cid()); })))
        .Add(QStringLiteral("dropped"), Row(Is<MCallDropped>(), [](C& X) {
                 X.LogState(TLogType::Error, QStringLiteral("EventMsg for unknown call"));
                 X.Discard();
             }))
        .Add(QStringLiteral("failed"),
             Row(Is<TOperationFailedMsg>(), CompleteAndSend, Same<C>(),
                 G(QStringLiteral("not noCall; neither MLineDrop nor MLineUnhold"), [](C& X) {
                     // The failure rows sort by reason and by the function that failed. Neither
                     // noCall nor a drop or unhold: reported, and the state stays. An unhold with
                     // another reason than noCall: back to SCall. What remains, a failed drop or
                     // the reason noCall, leads to SInquiryCallActive if the inquiry call is not
                     // idle, and is discarded if it is.
                     return X.As<TOperationFailedMsg>()->Reason() != TReason::noCall && FailedFunction(X) != QLatin1StringView("MLineDrop")
                            && FailedFunction(X) != QLatin1StringView("MLineUnhold");
                 })))
        .Add(QStringLiteral("failed.unhold"),
             Row(Is<TOperationFailedMsg>(),
                 [](C& X) {
                     // Both values are read before CompleteAndSend, which ends the operation they
                     // depend on. The inquiry call's drop was kept back earlier, so it is sent
                     // now, behind the failure.
                     const bool report = DropPerformed(X) && !RetrieveSpecial(X);
                     const int inquiry = X.InquiryCid();
                     X.CompleteAndSend();
                     if (report)
                         X.C.SendMsgToTelePort(std::make_unique<MCallDropped>(&X.C, inquiry));
                 },
                 ToS(QStringLiteral("SCall")),
                 G(QStringLiteral("not noCall; MLineUnhold"), [](C& X) {
                     return X.As<TOperationFailedMsg>()->Reason() != TReason::noCall && FailedFunction(X) == QLatin1StringView("MLineUnhold");
                 })))
        .Add(QStringLiteral("failed.inquiryActive"),
             Row(Is<TOperationFailedMsg>(), CompleteAndSend, ToS(QStringLiteral("SInquiryCallActive")),
                 G(QStringLiteral("inquiry call not idle"), [](C& X) { return !X.IsIdle(X.InquiryCid()); })))
        .Add(QStringLiteral("failed.inquiryIdle"), Row(Is<TOperationFailedMsg>(), Discard));
    AddControllerDefaultRows(S);
}

// --- The states with a second call -------------------------------------------------------------

// Reads the ids first: the message is passed on or let go by the action.
int ToActivate(C& X)
{
    // Meant for rows that match MAlternateCalls, as the result of the cast is used directly.
    return X.As<MAlternateCalls>()->ContactIdToActivate();
}
int SecondCid(C& X)
{
    // Serves the different requests that carry two calls; 0 means the held message has no second
    // call. It must be called before the message is discarded.
    auto* two = dynamic_cast<TTelephonyTwoCallsOpMsg*>(X.Msg.get());
    return two ? two->ContactIdSecondCall() : 0;
}

// MCallsAlternated with the given ids to the server; the request is let go.
void Alternated(C& X, int Active, int Parked)
{
    // Both ids come in by value and so outlive the discard, even if they were read from the
    // discarded message. Within this function the parameter Active hides the template of the same
    // name that tests the active operation.
    X.Discard();
    Send(X, std::make_unique<MCallsAlternated>(&X.C, Active, Parked));
}

bool FirstsEvent(C& X)
{
    return X.IsFirst(X.Cid());
}
bool InquirysEvent(C& X)
{
    return X.IsInquiry(X.Cid());
}
bool ConferencesEvent(C& X)
{
    return X.IsConference(X.Cid());
}

TCtlRow DroppedUnknownRow()
{
    // Belongs behind the rows for the first and the inquiry call, which leave it the drops of
    // neither. Such a drop is logged and kept from the port.
    return Row(Is<MCallDropped>(), [](C& X) {
        X.LogState(TLogType::Error, QStringLiteral("EventMsg for unknown call"));
        X.Discard();
    });
}

// The inquiry call's MCallUnMuted with a conference, transfer or alternate in progress (shared by
// SFirstCallActive and SMuted).
void AddInquiryUnMutedRows(TStateDef<C>& S)
{
    // Joins the inquiry call test with one more condition and builds the guard's text to match.
    // More is captured by value because the guard is stored in the definition and outlives this
    // call.
    const auto inquiryAnd = [](const QString& Name, std::function<bool(C&)> More) {
        return G(QStringLiteral("inquiry call's; ") + Name, [More](C& X) { return InquirysEvent(X) && More(X); });
    };
    // This is where an operation begun with the wrong call active goes on: the inquiry call is now
    // off hold, and the active operation tells which request has to be sent. The last row, without
    // an operation test, reports a plain unhold and has to stay behind the others.
    S.Rows
        .Add(QStringLiteral("unmuted.inquiry.conference"),
             Row(Is<MCallUnMuted>(),
                 [](C& X) {
                     // The guard has already created the conference call, so its id can be read
                     // here. With first call 5 and inquiry call 7, MMakeConference names 5, 7 and
                     // the conference, and is sent under the conference's id. Completion comes
                     // later, with the conference call's connect in SInquiryCallActive.
                     const int inquiry = X.Cid();
                     X.Discard();
                     const int conference = ConferenceCid(X);
                     X.ForwardNew(std::make_unique<MMakeConference>(&X.C, X.FirstCid(), inquiry, conference), conference);
                 },
                 ToS(QStringLiteral("SInquiryCallActive")),
                 inquiryAnd(QStringLiteral("active MMakeConference; CreateConferenceCall succeeds"),
                            [](C& X) { return Active<MMakeConference>(X) && CreateConference(X); })))
        .Add(QStringLiteral("unmuted.inquiry.conferenceFailed"),
             Row(Is<MCallUnMuted>(),
                 [](C& X) {
                     // Differs from the row above by the missing creation test, so it is reached
                     // when the conference call could not be created.
                     X.Discard();
                     X.Failure(11001, TReason::noCall);
                 },
                 Same<C>(), inquiryAnd(QStringLiteral("active MMakeConference"), Active<MMakeConference>)))
        .Add(QStringLiteral("unmuted.inquiry.transfer"),
             Row(Is<MCallUnMuted>(),
                 [](C& X) {
                     // A new MTransferCall is built because the held message is the unhold event;
                     // the agent's request was let go when the swap began. It is addressed to the
                     // first call.
                     const int inquiry = X.Cid();
                     X.Discard();
                     const int first = X.FirstCid();
                     X.ForwardNew(std::make_unique<MTransferCall>(&X.C, first, inquiry), first);
                 },
                 ToS(QStringLiteral("STransferInitiated")), inquiryAnd(QStringLiteral("active MTransferCall"), Active<MTransferCall>)))
        .Add(QStringLiteral("unmuted.inquiry.alternate"),
             Row(Is<MCallUnMuted>(), [](C& X) { Alternated(X, X.Cid(), X.FirstCid()); }, ToS(QStringLiteral("SInquiryCallActive")),
                 inquiryAnd(QStringLiteral("active MAlternateCalls"), Active<MAlternateCalls>)))
        .Add(QStringLiteral("unmuted.inquiry"), Row(Is<MCallUnMuted>(), ToPort, ToS(QStringLiteral("SInquiryCallActive")), G(QStringLiteral("inquiry call's"), InquirysEvent)));
}

bool ConferenceOrAlternate(C& X)
{
    // While one of these runs, holds and unholds are steps on the way, and the muted rows keep
    // them from the port. The swap is reported as a whole by MCallsAlternated.
    return Active<MMakeConference>(X) || Active<MAlternateCalls>(X);
}

void ToPortUnless(C& X, bool Discarded)
{
    if (Discarded)
        X.Discard();
    else
        X.ToPort();
}

TCtlRow ConnectedConferenceRow()
{
    // Used in the three states that have two separate calls, as the conference may connect in
    // whichever of them the controller is in. It must come before the general connected rows
    // there.
    return Row(Is<MCallConnected>(), ConferenceConnected, ToS(QStringLiteral("SConference")),
               G(QStringLiteral("conference call's"), ConferencesEvent));
}

TCtlRow UnexpectedToPortRow(TNamedTest<C> Matcher)
{
    // The state does not change and the port still gets the event, so the log is the one trace
    // that it was not expected. The matcher is moved in, which lets one factory serve several
    // event types.
    return Row(std::move(Matcher), [](C& X) {
        X.LogState(TLogType::Error, QStringLiteral("Unexpected message"));
        X.ToPort();
    });
}

void BuildInquiryOriginalPartDropped(TStateDef<C>& S)
{
    // The first call is gone and the inquiry call is active. Drop and hold work as for a single
    // call, while requests that need the first call are refused with noCall. A hold leads to
    // SAlternatedOrigPartDropped, the counterpart of this state with the call on hold.
    S.Rows.Add(QStringLiteral("sendDtmf"), Row(Is<MSendDtmf>(), HandleDtmf))
        .Add(QStringLiteral("dropMute"), Row(Is<MDropCall, MMuteCall>(QStringLiteral("MDropCall|MMuteCall")), Forward))
        .Add(QStringLiteral("twoCallOperation"),
             Row(Is<MAlternateCalls, MMakeConference, MTransferCall, MRetrieveCall>(
                     QStringLiteral("MAlternateCalls|MMakeConference|MTransferCall|MRetrieveCall")),
                 RefuseNoCall))
        .Add(QStringLiteral("muted.inquiry"),
             Row(Is<MCallMuted>(), ToPort, ToS(QStringLiteral("SAlternatedOrigPartDropped")), G(QStringLiteral("inquiry call's"), InquirysEvent)))
        .Add(QStringLiteral("muted"), UnexpectedToPortRow(Is<MCallMuted>()))
        .Add(QStringLiteral("dropped.inquiry"),
             Row(Is<MCallDropped>(), [](C& X) { ToPortUnless(X, RetrieveSpecial(X)); }, ToS(QStringLiteral("SNoCall")),
                 G(QStringLiteral("inquiry call's"), InquirysEvent)))
        .Add(QStringLiteral("dropped"), Row(Is<MCallDropped>(), [](C& X) {
                 X.LogState(TLogType::Error, QStringLiteral("Unexpected message"));
                 // The state stays, because the call that ended is not the one it stands for. For
                 // a special retrieve the drop is discarded here too.
                 ToPortUnless(X, RetrieveSpecial(X));
             }))
        .Add(QStringLiteral("failed"), Row(Is<TOperationFailedMsg>(), CompleteAndSend));
    AddControllerDefaultRows(S);
}

// The park or place-in-queue by transfer: an MTransferCall from the message's ids to the first call.
void TransferFromMessage(C& X)
{
    // Both ids come from the request itself and not from the list, so they have to be read before
    // it is discarded.
    const int first = X.Cid();
    const int inquiry = SecondCid(X);
    X.Discard();
    X.ForwardNew(std::make_unique<MTransferCall>(&X.C, first, inquiry), first);
}

TNamedTest<C> MethodIsTransfer()
{
    // For rows that match MParkContact or MPlaceInQueue and no other type: a message that is not
    // the first is taken to be the second without a further test.
    return G(QStringLiteral("method transferCall"), [](C& X) {
        if (auto* park = X.As<MParkContact>())
            return park->Method() == QLatin1StringView("transferCall");
        return X.As<MPlaceInQueue>()->Method() == QLatin1StringView("transferCall");
    });
}

void AddFirstDroppedRows(TStateDef<C>& S)
{
    S.Rows
        .Add(QStringLiteral("dropped.first.special"),
             Row(Is<MCallDropped>(),
                 [](C& X) {
                     // A special inquiry whose call is not connected yet has lost its purpose once
                     // the first call ends. The agent gets the failure and the drop, and the
                     // inquiry call is dropped as well. If it is already connected, the next row
                     // applies and the agent keeps it.
                     const int inquiry = X.InquiryCid();
                     auto drop = BuildDrop(X, inquiry);
                     X.Failure(11001, TReason::noCall);
                     X.ToPort();
                     X.ForwardNew(std::move(drop), inquiry);
                 },
                 ToS(QStringLiteral("SInquiryOriginalPartDropped")),
                 G(QStringLiteral("first call's; initiate-special; inquiry call not connected"),
                   [](C& X) { return FirstsEvent(X) && InitiateSpecial(X) && !IsConnected(X, X.InquiryCid()); })))
        .Add(QStringLiteral("dropped.first"),
             Row(Is<MCallDropped>(), ToPort, ToS(QStringLiteral("SInquiryOriginalPartDropped")), G(QStringLiteral("first call's"), FirstsEvent)))
        .Add(QStringLiteral("dropped.inquiry"),
             Row(Is<MCallDropped>(), ToPort, ToS(QStringLiteral("SCall")), G(QStringLiteral("inquiry call's"), InquirysEvent)))
        .Add(QStringLiteral("dropped"), DroppedUnknownRow());
}

void AddParkPlaceRows(TStateDef<C>& S, std::function<void(C&)> Transfer)
{
    // Park and placement both run as a transfer, and the Transfer action is passed in by the
    // caller. The park or placement remains the active operation, by which ReportTransfer later
    // chooses the report. The rows with the transferCall guard come first; those behind them
    // refuse other methods.
    S.Rows
        .Add(QStringLiteral("parkContact.transferCall"),
             Row(Is<MParkContact>(), Transfer, ToS(QStringLiteral("STransferInitiated")), MethodIsTransfer()))
        .Add(QStringLiteral("parkContact"),
             Row(Is<MParkContact>(), [](C& X) { Refuse(X, QStringLiteral("Invalid park method"), 11003, TReason::notSupported); }))
        .Add(QStringLiteral("placeInQueue.transferCall"),
             Row(Is<MPlaceInQueue>(), Transfer, ToS(QStringLiteral("STransferInitiated")), MethodIsTransfer()))
        .Add(QStringLiteral("placeInQueue"),
             Row(Is<MPlaceInQueue>(), [](C& X) { Refuse(X, QStringLiteral("Invalid placeInQueue method"), 11003, TReason::notSupported); }));
}

TCtlRow RetrieveByDropRow()
{
    return Row(Is<MRetrieveCall>(),
               [](C& X) {
                   // With a live inquiry call the retrieve has to begin with its drop. The flag in
                   // the state arguments below is therefore fixed to true, and SRetrieveInitiated
                   // unholds the first call once the drop is confirmed.
                   const int inquiry = X.As<MRetrieveCall>()->ContactIdInquiry();
                   X.Discard();
                   X.ForwardNew(BuildDrop(X, inquiry), inquiry);
               },
               ToS(QStringLiteral("SRetrieveInitiated"), [](C& X) {
                   // Like RetrieveArgs, this needs the request to be still held when it is
                   // evaluated.
                   return TStateArgs{{QStringLiteral("FDropCallPerformed"), true},
                                     {QStringLiteral("FContactIdInquiry"), X.As<MRetrieveCall>()->ContactIdInquiry()}};
               }));
}

TCtlRow ConnectedSpecialRow()
{
    return Row(Is<MCallConnected>(),
               [](C& X) {
                   // Built before the discard, since the inquiry call's id is taken from the event
                   // itself. The row has to stand behind the conference's connect, or that connect
                   // would be reported as a special inquiry during an initiate-special.
                   Send(X, std::make_unique<MSpecialInquiryInitiated>(&X.C, X.FirstCid(), X.Cid()));
                   X.Discard();
               },
               Same<C>(), G(QStringLiteral("initiate-special"), InitiateSpecial));
}

void BuildInquiryCallActive(TStateDef<C>& S)
{
    // The inquiry call is active and the first call on hold, the position from which conference
    // and transfer can go to the switch directly. A swap to the call that is already active is
    // answered without the switch: with inquiry call 7, a request with id 5 that asks for 7 gives
    // MCallsAlternated(7, 5) at once.
    S.Rows.Add(QStringLiteral("sendDtmf"), Row(Is<MSendDtmf>(), HandleDtmf))
        .Add(QStringLiteral("dropMute"), Row(Is<MDropCall, MMuteCall>(QStringLiteral("MDropCall|MMuteCall")), Forward))
        .Add(QStringLiteral("alternate.active"),
             Row(Is<MAlternateCalls>(), [](C& X) { Alternated(X, ToActivate(X), X.Cid()); }, Same<C>(),
                 G(QStringLiteral("ContactIdToActivate is the inquiry call's"), [](C& X) { return ToActivate(X) == X.InquiryCid(); })))
        .Add(QStringLiteral("alternate"), Row(Is<MAlternateCalls>(), Forward))
        .Add(QStringLiteral("makeConference"),
             Row(Is<MMakeConference>(), [](C& X) { X.Forward(ConferenceCid(X)); }, Same<C>(),
                 G(QStringLiteral("CreateConferenceCall succeeds"), CreateConference)))
        .Add(QStringLiteral("makeConference.failed"), Row(Is<MMakeConference>(), [](C& X) {
                 // The guard of the row above tried to create the conference call and failed. The
                 // request has not left the controller, so reporting the failure is enough.
                 X.Discard();
                 X.Failure(11001, TReason::noCall);
             }))
        .Add(QStringLiteral("retrieve"), RetrieveByDropRow())
        .Add(QStringLiteral("transfer"), Row(Is<MTransferCall>(), Forward, ToS(QStringLiteral("STransferInitiated"))));
    AddParkPlaceRows(S, TransferFromMessage);
    // The order matters for MCallConnected: the conference's own connect completes the conference,
    // a special inquiry's connect gets its own report, and what remains is passed on.
    S.Rows.Add(QStringLiteral("connected.conference"), ConnectedConferenceRow())
        .Add(QStringLiteral("connected.special"), ConnectedSpecialRow())
        .Add(QStringLiteral("connected"), Row(Is<MCallConnected>(), ToPort))
        .Add(QStringLiteral("unmuted.conference"),
             Row(Is<MCallUnMuted>(), Discard, Same<C>(), G(QStringLiteral("active MMakeConference"), Active<MMakeConference>)))
        .Add(QStringLiteral("unmuted.other"),
             Row(Is<MCallUnMuted>(), ToPort, Same<C>(), G(QStringLiteral("not the first call's"), [](C& X) { return !FirstsEvent(X); })))
        .Add(QStringLiteral("unmuted.first.alternate"),
             Row(Is<MCallUnMuted>(), [](C& X) { Alternated(X, X.FirstCid(), X.InquiryCid()); }, ToS(QStringLiteral("SFirstCallActive")),
                 G(QStringLiteral("active MAlternateCalls"), Active<MAlternateCalls>)))
        .Add(QStringLiteral("unmuted.first"), Row(Is<MCallUnMuted>(), ToPort, ToS(QStringLiteral("SFirstCallActive"))))
        .Add(QStringLiteral("muted"),
             Row(Is<MCallMuted>(), [](C& X) { ToPortUnless(X, ConferenceOrAlternate(X)); },
                 Choose<C>(QStringLiteral("SMuted|same"), [](C& X) {
                     // During a conference the inquiry call's hold is a passing step and the state
                     // stays. During a swap the event is kept from the port, but the state still
                     // becomes SMuted. The swap thus works in either order: if the first call's
                     // unhold comes before this hold it ends the swap here, if it comes after, the
                     // same kind of row in SMuted ends it.
                     return InquirysEvent(X) && !Active<MMakeConference>(X) ? QStringLiteral("SMuted") : QStringLiteral("same");
                 })));
    AddFirstDroppedRows(S);
    S.Rows.Add(QStringLiteral("failed"), Row(Is<TOperationFailedMsg>(), CompleteAndSend));
    AddControllerDefaultRows(S);
}

void BuildFirstCallActive(TStateDef<C>& S)
{
    // The first call is active and the inquiry call on hold, the mirror image of
    // SInquiryCallActive. The main difference is that conference and transfer cannot start from
    // here and need a swap first.
    S.Rows.Add(QStringLiteral("sendDtmf"), Row(Is<MSendDtmf>(), HandleDtmf))
        .Add(QStringLiteral("mute"), Row(Is<MMuteCall>(), Forward))
        .Add(QStringLiteral("alternate.active"),
             Row(Is<MAlternateCalls>(), [](C& X) { Alternated(X, ToActivate(X), X.Cid()); }, Same<C>(),
                 G(QStringLiteral("ContactIdToActivate is the first call's"), [](C& X) { return ToActivate(X) == X.FirstCid(); })))
        .Add(QStringLiteral("alternate"), Row(Is<MAlternateCalls>(), Forward))
        .Add(QStringLiteral("conferenceTransfer"),
             Row(Is<MMakeConference, MTransferCall>(QStringLiteral("MMakeConference|MTransferCall")), [](C& X) {
                 // A swap is sent to the switch in place of the request, while the conference or
                 // transfer stays the active operation. With first call 5 and inquiry call 7,
                 // MMakeConference becomes MAlternateCalls(5, 7); MCallUnMuted 7 then meets the
                 // rows added by AddInquiryUnMutedRows, and the conference is sent from there.
                 const int first = X.Cid();
                 const int inquiry = SecondCid(X);
                 X.Discard();
                 X.ForwardNew(std::make_unique<MAlternateCalls>(&X.C, first, inquiry), first);
             }))
        .Add(QStringLiteral("connected.conference"), ConnectedConferenceRow())
        .Add(QStringLiteral("connected"), UnexpectedToPortRow(Is<MCallConnected>()))
        .Add(QStringLiteral("unmuted.other"),
             Row(Is<MCallUnMuted>(), ToPort, Same<C>(), G(QStringLiteral("not the inquiry call's"), [](C& X) { return !InquirysEvent(X); })));
    AddInquiryUnMutedRows(S);
    // Other than in SInquiryCallActive, the state becomes SMuted even while a conference is being
    // made: the first call's hold is half of the swap, and the inquiry call has still to come off
    // hold.
    S.Rows.Add(QStringLiteral("muted"),
               Row(Is<MCallMuted>(), [](C& X) { ToPortUnless(X, ConferenceOrAlternate(X)); },
                   Choose<C>(QStringLiteral("SMuted|same"),
                             [](C& X) { return FirstsEvent(X) ? QStringLiteral("SMuted") : QStringLiteral("same"); })))
        .Add(QStringLiteral("dropped.first"),
             Row(Is<MCallDropped>(), ToPort, ToS(QStringLiteral("SAlternatedOrigPartDropped")), G(QStringLiteral("first call's"), FirstsEvent)))
        .Add(QStringLiteral("dropped.inquiry"),
             Row(Is<MCallDropped>(), ToPort, ToS(QStringLiteral("SCall")), G(QStringLiteral("inquiry call's"), InquirysEvent)))
        .Add(QStringLiteral("dropped"), DroppedUnknownRow())
        .Add(QStringLiteral("failed"), Row(Is<TOperationFailedMsg>(), CompleteAndSend));
    AddControllerDefaultRows(S);
}

void BuildMuted(TStateDef<C>& S)
{
    // Both calls are on hold, either because the agent asked for it or for a moment in the middle
    // of a swap. The unhold of a call decides which state follows, and with an operation active it
    // also sets off that operation's next step.
    S.Rows.Add(QStringLiteral("unmute"), Row(Is<MUnMuteCall>(), Forward))
        .Add(QStringLiteral("alternate"), Row(Is<MAlternateCalls>(), [](C& X) {
                 // With both calls on hold there is none left to park, so the swap is reduced to
                 // the unhold of the wanted call.
                 const int activate = ToActivate(X);
                 X.Discard();
                 X.ForwardNew(std::make_unique<MUnMuteCall>(&X.C, activate), activate);
             }))
        .Add(QStringLiteral("connected.conference"), ConnectedConferenceRow())
        .Add(QStringLiteral("connected"), UnexpectedToPortRow(Is<MCallConnected>()))
        .Add(QStringLiteral("unmuted.other"),
             Row(Is<MCallUnMuted>(), ToPort, Same<C>(),
                 G(QStringLiteral("neither call's"), [](C& X) { return !InquirysEvent(X) && !FirstsEvent(X); })))
        .Add(QStringLiteral("unmuted.first.alternate"),
             Row(Is<MCallUnMuted>(), [](C& X) { Alternated(X, X.Cid(), X.InquiryCid()); }, ToS(QStringLiteral("SFirstCallActive")),
                 G(QStringLiteral("first call's; active MAlternateCalls"), [](C& X) { return FirstsEvent(X) && Active<MAlternateCalls>(X); })))
        .Add(QStringLiteral("unmuted.first"),
             Row(Is<MCallUnMuted>(), ToPort, ToS(QStringLiteral("SFirstCallActive")), G(QStringLiteral("first call's"), FirstsEvent)));
    // The same rows as in SFirstCallActive, so a conference, transfer or swap goes on whether the
    // first call's hold was seen before the inquiry call's unhold or not.
    AddInquiryUnMutedRows(S);
    // If the first call ends, the remaining inquiry call is still on hold, hence
    // SAlternatedOrigPartDropped and not SInquiryOriginalPartDropped. If the inquiry call ends,
    // the first call becomes a single call again, and SCall serves a held call too.
    S.Rows
        .Add(QStringLiteral("dropped.first"),
             Row(Is<MCallDropped>(), ToPort, ToS(QStringLiteral("SAlternatedOrigPartDropped")), G(QStringLiteral("first call's"), FirstsEvent)))
        .Add(QStringLiteral("dropped.inquiry"),
             Row(Is<MCallDropped>(), ToPort, ToS(QStringLiteral("SCall")), G(QStringLiteral("inquiry call's"), InquirysEvent)))
        .Add(QStringLiteral("dropped"), DroppedUnknownRow())
        .Add(QStringLiteral("failed"), Row(Is<TOperationFailedMsg>(), CompleteAndSend));
    AddControllerDefaultRows(S);
}

void BuildAlternatedOrigPartDropped(TStateDef<C>& S)
{
    // The first call is gone and the inquiry call is on hold. A swap is still accepted, because
    // for the agent it is a way to get back to the remaining call; with no second call to park it
    // is sent as an unhold. The other requests for two calls are refused.
    S.Rows.Add(QStringLiteral("alternate"), Row(Is<MAlternateCalls>(), [](C& X) {
                   const int activate = ToActivate(X);
                   X.Discard();
                   X.ForwardNew(std::make_unique<MUnMuteCall>(&X.C, activate), activate);
               }))
        .Add(QStringLiteral("unmute"), Row(Is<MUnMuteCall>(), Forward))
        .Add(QStringLiteral("twoCallOperation"),
             Row(Is<MMakeConference, MTransferCall, MRetrieveCall>(QStringLiteral("MMakeConference|MTransferCall|MRetrieveCall")), RefuseNoCall))
        .Add(QStringLiteral("unmuted.inquiry.alternate"),
             Row(Is<MCallUnMuted>(), [](C& X) { Alternated(X, X.Cid(), X.InquiryCid()); }, ToS(QStringLiteral("SInquiryOriginalPartDropped")),
                 G(QStringLiteral("inquiry call's; active MAlternateCalls"), [](C& X) { return InquirysEvent(X) && Active<MAlternateCalls>(X); })))
        .Add(QStringLiteral("unmuted.inquiry"),
             Row(Is<MCallUnMuted>(), ToPort, ToS(QStringLiteral("SInquiryOriginalPartDropped")), G(QStringLiteral("inquiry call's"), InquirysEvent)))
        .Add(QStringLiteral("unmuted"), UnexpectedToPortRow(Is<MCallUnMuted>()))
        .Add(QStringLiteral("dropped.inquiry"),
             Row(Is<MCallDropped>(), ToPort, ToS(QStringLiteral("SNoCall")), G(QStringLiteral("inquiry call's"), InquirysEvent)))
        .Add(QStringLiteral("dropped"), UnexpectedToPortRow(Is<MCallDropped>()))
        .Add(QStringLiteral("failed"), Row(Is<TOperationFailedMsg>(), CompleteAndSend));
    AddControllerDefaultRows(S);
}

// The conference's events: reported under the conference call's id while the agent's own
// operation asks for them, else kept back.
void AddConferenceEventRows(TStateDef<C>& S)
{
    // The legs' events come under their own ids, but for the port the conference is one call, so
    // the id is replaced before the event is passed on.
    auto asConference = [](C& X) {
        X.Msg->SetContactId(ConferenceCid(X));
        X.ToPort();
    };
    S.Rows
        .Add(QStringLiteral("unmuted.unmute"),
             Row(Is<MCallUnMuted>(), asConference, Same<C>(), G(QStringLiteral("active MUnMuteCall"), Active<MUnMuteCall>)))
        .Add(QStringLiteral("unmuted"), Row(Is<MCallUnMuted>(), Discard))
        .Add(QStringLiteral("muted.mute"), Row(Is<MCallMuted>(), asConference, Same<C>(), G(QStringLiteral("active MMuteCall"), Active<MMuteCall>)))
        .Add(QStringLiteral("muted"), Row(Is<MCallMuted>(), Discard))
        .Add(QStringLiteral("dropped.drop"),
             Row(Is<MCallDropped>(),
                 [](C& X) {
                     // The id is set before RemoveAllCalls, while the conference call is still in
                     // the list. Emptying the list also takes care of the other legs: their late
                     // drops arrive in SNoCall, match no listed call and are discarded there.
                     X.Msg->SetContactId(ConferenceCid(X));
                     if (auto list = X.List())
                         list->RemoveAllCalls();
                     X.ToPort();
                 },
                 ToS(QStringLiteral("SNoCall")), G(QStringLiteral("active MDropCall"), Active<MDropCall>)));
}

void BuildConference(TStateDef<C>& S)
{
    // The same three requests appear in two rows: one for the conference's own id, one for other
    // ids.
    const auto callOps = Is<MDropCall, MMuteCall, MUnMuteCall>(QStringLiteral("MDropCall|MMuteCall|MUnMuteCall"));
    S.Rows.Add(QStringLiteral("callOperation.conference"),
               Row(callOps, Forward, Same<C>(), G(QStringLiteral("the conference call's id"), [](C& X) { return X.Cid() == ConferenceCid(X); })))
        .Add(QStringLiteral("callOperation"), Row(callOps, [](C& X) {
                 // The legs can no longer be handled singly here, so a request that names one of
                 // them is logged and redirected to the conference instead of being refused.
                 X.LogState(TLogType::Error, QStringLiteral("Operation on other call than Conference call"));
                 X.Msg->SetContactId(ConferenceCid(X));
                 X.Forward();
             }));
    AddConferenceEventRows(S);
    // The dropped.drop row added just before has taken the case where the agent ends the
    // conference. This drop is therefore a party leaving, which changes the state but is not
    // reported.
    S.Rows.Add(QStringLiteral("dropped"), Row(Is<MCallDropped>(), Discard, ToS(QStringLiteral("SConferencePartTerminated1"))))
        .Add(QStringLiteral("failed"), Row(Is<TOperationFailedMsg>(), CompleteAndSend));
    AddControllerDefaultRows(S);
}

bool FindConnected(C& X, int& Id)
{
    // Id is filled in by the list and is to be used only when the result is true. Without a list
    // nothing is found.
    auto list = X.List();
    return list && list->FindConnectedCall(Id);
}
bool FindParked(C& X, int& Id)
{
    auto list = X.List();
    return list && list->FindParkedCall(Id);
}

} // namespace

namespace ctlrows {

void ConferenceConnected(C& X)
{
    // SetConferenceContactId gives the conference call the inquiry call's id, which leaves the
    // former inquiry call with 0. From here on the party has to be found by its state, as
    // FindConnected does, and no longer by its id. Without a list the conference is reported with
    // id 0.
    auto list = X.List();
    const int conference = list ? list->SetConferenceContactId() : 0;
    X.Discard();
    Send(X, std::make_unique<MConferenceCompleted>(&X.C, X.FirstCid(), conference));
}

} // namespace ctlrows

namespace {

// The switch accepted the transfer.
bool Confirmed(C& X)
{
    return X.S.Field(QStringLiteral("FConfirmed")).toBool();
}
void Confirm(C& X)
{
    // Noted and not reported, since the transfer counts as done when both calls have ended as
    // well. The flag belongs to the state object, so a change of state has to hand it over.
    X.S.SetField(QStringLiteral("FConfirmed"), true);
    X.Discard();
}
// What the transfer did, as the active operation asked for it.
void ReportTransfer(C& X)
{
    // Park and placement by transfer leave their own request as the active operation, which is how
    // they are told apart here. Both reports name just the first call; the plain transfer names
    // both. The ids do not come from the held message, so callers may discard it first.
    if (Active<MPlaceInQueue>(X))
        Send(X, std::make_unique<MPlacedInQueue>(&X.C, X.FirstCid()));
    else if (Active<MParkContact>(X))
        Send(X, std::make_unique<MContactParked>(&X.C, X.FirstCid()));
    else
        Send(X, std::make_unique<MCallTransferred>(&X.C, X.FirstCid(), X.InquiryCid()));
}

} // namespace

// Both part-terminated states; the second reports the last party's drop.
void BuildConferencePartTerminated(TStateDef<TCtlCtx>& S, bool Second)
{
    // After a party has left, requests still name the conference, but the switch has to be
    // addressed through a remaining call. The rows therefore look up a connected or a parked call
    // and put its id on the request. The two states differ just in how they treat a further drop.
    S.Rows
        .Add(QStringLiteral("drop.connected"),
             Row(Is<MDropCall>(),
                 [](C& X) {
                     // The lookup is made twice because the guard has no way to hand its result to
                     // the action. The guard has ensured that it finds a call, so the 0 does not
                     // reach the request.
                     int id = 0;
                     FindConnected(X, id);
                     X.Msg->SetContactId(id);
                     X.Forward();
                 },
                 Same<C>(), G(QStringLiteral("a call is connected"), [](C& X) {
                     int id = 0;
                     return FindConnected(X, id);
                 })))
        .Add(QStringLiteral("drop"),
             Row(Is<MDropCall>(),
                 [](C& X) {
                     // No call is connected, so there is nothing to drop at the switch and no drop
                     // event to wait for. The controller produces the drop of the conference
                     // itself. It is built before the list is emptied, while the conference's id
                     // can still be found.
                     auto dropped = std::make_unique<MCallDropped>(&X.C, ConferenceCid(X));
                     if (auto list = X.List())
                         list->RemoveAllCalls();
                     Send(X, std::move(dropped));
                     X.Discard();
                 },
                 ToS(QStringLiteral("SNoCall"))))
        // Nothing connected is refused here: the forward would find the former inquiry call,
        // which holds contact id 0 since the conference took its id.
        .Add(QStringLiteral("mute"), Row(Is<MMuteCall>(), [](C& X) {
                 int id = 0;
                 if (!FindConnected(X, id)) {
                     X.Discard();
                     X.Failure(11001, TReason::noCall);
                     return;
                 }
                 X.Msg->SetContactId(id);
                 X.Forward();
             }))
        .Add(QStringLiteral("unmute.parked"),
             Row(Is<MUnMuteCall>(),
                 [](C& X) {
                     // Counterpart of the drop row for a parked call. If none is parked, the next
                     // row forwards the request with the id it came with.
                     int id = 0;
                     FindParked(X, id);
                     X.Msg->SetContactId(id);
                     X.Forward();
                 },
                 Same<C>(), G(QStringLiteral("a call is parked"), [](C& X) {
                     int id = 0;
                     return FindParked(X, id);
                 })))
        .Add(QStringLiteral("unmute"), Row(Is<MUnMuteCall>(), Forward))
        .Add(QStringLiteral("connected"), Row(Is<MCallConnected>(), Discard));
    AddConferenceEventRows(S);
    // One row handles the drops in the second state, so dropped.drop is taken out; it stands
    // earlier and would match first while an MDropCall is active.
    if (Second) {
        S.Rows.Remove(QStringLiteral("dropped.drop"));
        S.Rows.Add(QStringLiteral("dropped"), Row(Is<MCallDropped>(),
                                                  [](C& X) {
                                                      // The last party's drop stands for the end of the
                                                      // conference and is reported under the conference's
                                                      // id, whatever operation is active.
                                                      X.Msg->SetContactId(ConferenceCid(X));
                                                      X.ToPort();
                                                  },
                                                  ToS(QStringLiteral("SNoCall"))));
    } else {
        // Counts the parties through the states. Without a drop by the agent, the first leg's end
        // leads from SConference to SConferencePartTerminated1, the second's to
        // SConferencePartTerminated2, and the third's is reported and leads to SNoCall.
        S.Rows.Add(QStringLiteral("dropped"), Row(Is<MCallDropped>(), Discard, ToS(QStringLiteral("SConferencePartTerminated2"))));
    }
    S.Rows.Add(QStringLiteral("failed"), Row(Is<TOperationFailedMsg>(), CompleteAndSend));
    AddControllerDefaultRows(S);
}

// One call of the transfer has ended and the other's drop is awaited. If the switch has confirmed
// by then, the transfer is reported; if not, STransferUnconfirmed waits for the answer. The three
// confirmed rows act alike and differ in key and guard, since ReportTransfer itself picks the
// report.
void BuildTransferOnePartDropped(TStateDef<TCtlCtx>& S)
{
    S.Rows.Add(QStringLiteral("operation"), Row(Is<TTelephonyOpMsg>(), [](C& X) {
                   Refuse(X, QStringLiteral("Operation invalid in state"), 11003, TReason::wrongState);
               }))
        .Add(QStringLiteral("muted"), Row(Is<MCallMuted>(), Discard))
        .Add(QStringLiteral("confirmed"), Row(Is<MTransferConfirmed>(), Confirm))
        .Add(QStringLiteral("dropped.placeInQueue"),
             Row(Is<MCallDropped>(),
                 [](C& X) {
                     // The drop is not passed on, because the report of the placement already
                     // tells that the call has left the agent.
                     X.Discard();
                     ReportTransfer(X);
                 },
                 ToS(QStringLiteral("SNoCall")), G(QStringLiteral("active MPlaceInQueue; the switch confirmed"), [](C& X) {
                     return Active<MPlaceInQueue>(X) && Confirmed(X);
                 })))
        .Add(QStringLiteral("dropped.park"),
             Row(Is<MCallDropped>(),
                 [](C& X) {
                     X.Discard();
                     ReportTransfer(X);
                 },
                 ToS(QStringLiteral("SNoCall")), G(QStringLiteral("active MParkContact; the switch confirmed"), [](C& X) {
                     return Active<MParkContact>(X) && Confirmed(X);
                 })))
        .Add(QStringLiteral("dropped"), Row(Is<MCallDropped>(),
                                            [](C& X) {
                                                X.Discard();
                                                ReportTransfer(X);
                                            },
                                            ToS(QStringLiteral("SNoCall")), G(QStringLiteral("the switch confirmed"), Confirmed)))
        // Both calls ended and the switch has not accepted the transfer: it is not reported until
        // the switch accepts it; a refusal or the time-out is its failure.
        .Add(QStringLiteral("dropped.unconfirmed"), Row(Is<MCallDropped>(), Discard, ToS(QStringLiteral("STransferUnconfirmed"))))
        .Add(QStringLiteral("failed"),
             Row(Is<TOperationFailedMsg>(),
                 [](C& X) {
                     // Read before CompleteAndSend, so that the result does not depend on what the
                     // completion changes. The drop that led to this state was discarded in the
                     // hope of a successful transfer, so it is made up for now, behind the
                     // failure. One call is expected to be left, hence the else.
                     const int first = X.FirstCid();
                     const int inquiry = X.InquiryCid();
                     const bool firstIdle = X.IsIdle(first);
                     const bool inquiryIdle = X.IsIdle(inquiry);
                     X.CompleteAndSend();
                     if (firstIdle)
                         Send(X, std::make_unique<MCallDropped>(&X.C, first));
                     else if (inquiryIdle)
                         Send(X, std::make_unique<MCallDropped>(&X.C, inquiry));
                 },
                 Choose<C>(QStringLiteral("SInquiryOriginalPartDropped|SCall|same"), [](C& X) {
                     // Must test the same calls in the same order as the action above, so that the
                     // drop reported and the state chosen fit together. If neither call is idle
                     // the state stays and keeps waiting.
                     if (X.IsIdle(X.FirstCid()))
                         return QStringLiteral("SInquiryOriginalPartDropped");
                     return X.IsIdle(X.InquiryCid()) ? QStringLiteral("SCall") : QStringLiteral("same");
                 })));
    AddControllerDefaultRows(S);
}

namespace {

void BuildTransferInitiated(TStateDef<C>& S)
{
    // Builds the rows for a failed transfer, which share message and action and differ in the
    // calls' position and the state that fits it.
    auto failedTo = [](const char* Key, const char* Next, const QString& Guard, std::function<bool(C&)> Fn) {
        return std::make_pair(QString::fromLatin1(Key), Row(Is<TOperationFailedMsg>(), CompleteAndSend, ToS(QString::fromLatin1(Next)), G(Guard, std::move(Fn))));
    };
    // While the transfer runs, the calls' own events are kept back: holds belong to it, and a drop
    // may be its success. What they amounted to is told once, by the report or by the failure.
    S.Rows.Add(QStringLiteral("operation"), Row(Is<TTelephonyOpMsg>(), [](C& X) {
                   Refuse(X, QStringLiteral("Operation invalid in state"), 11003, TReason::wrongState);
               }))
        .Add(QStringLiteral("muted"), Row(Is<MCallMuted>(), Discard))
        .Add(QStringLiteral("confirmed"), Row(Is<MTransferConfirmed>(), Confirm))
        .Add(QStringLiteral("dropped"), Row(Is<MCallDropped>(), Discard, ToS(QStringLiteral("STransferOnePartDropped"), [](C& X) {
                                                // The confirmation may come before the first drop,
                                                // so it is handed to the next state. If it were
                                                // lost, the second drop would find the transfer
                                                // unconfirmed and wait in STransferUnconfirmed for
                                                // an answer that had already come.
                                                return TStateArgs{{QStringLiteral("FConfirmed"), X.S.Field(QStringLiteral("FConfirmed")).toBool()}};
                                            })));
    // A failed transfer puts the controller back where the calls are: inquiry call connected,
    // first call connected or both parked, tried in this order. The rows for a call that is gone
    // and for a position that fits none of these follow after the loop.
    for (auto& [key, row] :
         {failedTo("failed.inquiryConnected", "SInquiryCallActive", QStringLiteral("inquiry call connected"),
                   [](C& X) { return IsConnected(X, X.InquiryCid()); }),
          failedTo("failed.firstConnected", "SFirstCallActive", QStringLiteral("first call connected"),
                   [](C& X) { return IsConnected(X, X.FirstCid()); }),
          failedTo("failed.bothParked", "SMuted", QStringLiteral("both calls parked"),
                   [](C& X) { return X.IsParked(X.InquiryCid()) && X.IsParked(X.FirstCid()); })})
        S.Rows.Add(key, row);
    S.Rows.Add(QStringLiteral("failed.callGone"), TransferFailedCallGoneRow());
    // The calls fit none of the positions above. The failure is still reported so that the request
    // gets its answer, and the state stays.
    S.Rows.Add(QStringLiteral("failed"), Row(Is<TOperationFailedMsg>(), [](C& X) {
                   X.LogState(TLogType::Debug, QStringLiteral("Unexpected state of calls in operationFailed"), {QString()});
                   X.CompleteAndSend();
               }));
    AddControllerDefaultRows(S);
}

} // namespace

// The transfer's failure (the switch's refusal or the time-out) with a call already gone: that
// call's end is reported too, and the state follows the calls left.
TCtlRow TransferFailedCallGoneRow()
{
    // Shown by example with first call 5 and inquiry call 7: if 5 is idle, the failure and the
    // drop of 5 go out and the state is SInquiryOriginalPartDropped; if 7 is idle, its drop and
    // SCall; if both are, two drops and SNoCall. Defined outside the unnamed namespace, it has
    // external linkage.
    return Row(Is<TOperationFailedMsg>(),
               [](C& X) {
                   const int first = X.FirstCid();
                   const int inquiry = X.InquiryCid();
                   const bool firstIdle = X.IsIdle(first);
                   const bool inquiryIdle = X.IsIdle(inquiry);
                   X.CompleteAndSend();
                   // Two separate tests and no else, because here both calls can have ended and
                   // then each has its drop reported.
                   if (firstIdle)
                       Send(X, std::make_unique<MCallDropped>(&X.C, first));
                   if (inquiryIdle)
                       Send(X, std::make_unique<MCallDropped>(&X.C, inquiry));
               },
               Choose<C>(QStringLiteral("SNoCall|SInquiryOriginalPartDropped|SCall"), [](C& X) {
                   const bool firstIdle = X.IsIdle(X.FirstCid());
                   // This case has to be tested first, as the line below looks at the first call
                   // alone. The guard ensures that at least one call is idle, so a live first call
                   // means that the inquiry call is gone.
                   if (firstIdle && X.IsIdle(X.InquiryCid()))
                       return QStringLiteral("SNoCall");
                   return firstIdle ? QStringLiteral("SInquiryOriginalPartDropped") : QStringLiteral("SCall");
               }),
               G(QStringLiteral("a call idle"), [](C& X) { return X.IsIdle(X.FirstCid()) || X.IsIdle(X.InquiryCid()); }));
}

namespace {

// Both calls ended before the switch accepted the transfer: accepted late, it is reported; refused
// or timed out, the failure and both calls' ends are.
void BuildTransferUnconfirmed(TStateDef<C>& S)
{
    // There are two ways out of this state, the switch's confirmation and a failure, and both lead
    // to SNoCall. Further drops are discarded because the ends of both calls have been seen
    // already.
    S.Rows.Add(QStringLiteral("operation"), Row(Is<TTelephonyOpMsg>(), [](C& X) {
                   Refuse(X, QStringLiteral("Operation invalid in state"), 11003, TReason::wrongState);
               }))
        .Add(QStringLiteral("muted"), Row(Is<MCallMuted>(), Discard))
        .Add(QStringLiteral("dropped"), Row(Is<MCallDropped>(), Discard))
        .Add(QStringLiteral("confirmed"), Row(Is<MTransferConfirmed>(),
                                              [](C& X) {
                                                  X.Discard();
                                                  ReportTransfer(X);
                                              },
                                              ToS(QStringLiteral("SNoCall"))))
        .Add(QStringLiteral("failed"), Row(Is<TOperationFailedMsg>(),
                                           [](C& X) {
                                               // The ids are taken before the completion. The first
                                               // call's end is reported in any case, the inquiry
                                               // call's only if it has an id, since 0 stands for no
                                               // call.
                                               const int first = X.FirstCid();
                                               const int inquiry = X.InquiryCid();
                                               X.CompleteAndSend();
                                               Send(X, std::make_unique<MCallDropped>(&X.C, first));
                                               if (inquiry != 0)
                                                   Send(X, std::make_unique<MCallDropped>(&X.C, inquiry));
                                           },
                                           ToS(QStringLiteral("SNoCall"))));
    AddControllerDefaultRows(S);
}

// --- Dispatch --------------------------------------------------------------------------------

template <class T>
std::function<bool(const TQxMessage&)> Takes()
{
    // The dynamic_cast accepts derived types as well, so an entry for a base class also takes its
    // descendants and must stand behind the entries for them.
    return [](const TQxMessage& M) { return dynamic_cast<const T*>(&M) != nullptr; };
}

template <class T>
std::unique_ptr<T> Cast(std::unique_ptr<TQxMessage> M)
{
    // For use behind the matching Takes test, which has established the type; the static_cast does
    // not check it again. Ownership passes to the returned pointer.
    return std::unique_ptr<T>(static_cast<T*>(M.release()));
}

using Ctl = TFSMCallControllerMeridianMCA1st;

void BuildDispatch(TKeyedList<TCtlDispatch>& D)
{
    // The entries are tried in order, and the wide telephony entry stands near the end so that the
    // more specific ones are asked before it. Moving it up would, for example, let a transfer
    // confirmation reach a state without the test for a running transfer.
    D.Add(QStringLiteral("unknownOperation"),
          {Takes<MUnknownOperation>(), [](Ctl& C, std::unique_ptr<TQxMessage> M) { C.HandleUnknownOperationMsg(Cast<MUnknownOperation>(std::move(M))); }});
    D.Add(QStringLiteral("agentGUIRegistered"), {Takes<MAgentGUIRegistered>(), [](Ctl&, std::unique_ptr<TQxMessage> M) {
                                                     // The typed pointer keeps the message alive until
                                                     // the handler has returned, so the values read from
                                                     // it stay valid during the call.
                                                     auto reg = Cast<MAgentGUIRegistered>(std::move(M));
                                                     HandleAgentGUIRegistered(reg->Username(), reg->DN(), reg->LocationName(),
                                                                              reg->LogLevelOverride());
                                                 }});
    D.Add(QStringLiteral("unregister"), {Takes<MUnregister>(), [](Ctl& C, std::unique_ptr<TQxMessage> M) {
                                             M.reset();
                                             C.StopTelephony();
                                         }});
    D.Add(QStringLiteral("toPort"), {[](const TQxMessage& M) {
                                         // These three have no bearing on the state of the calls
                                         // and go to the port without passing the current state.
                                         return dynamic_cast<const MUnregisterTelephony*>(&M) || dynamic_cast<const MDtmfSent*>(&M)
                                                || dynamic_cast<const MContactIdUpdated*>(&M);
                                     },
                                     [](Ctl& C, std::unique_ptr<TQxMessage> M) { C.SendMsgToTelePort(std::move(M)); }});
    // The switch's acceptance of a transfer matters only while one is under way.
    D.Add(QStringLiteral("transferConfirmed"), {Takes<MTransferConfirmed>(), [](Ctl& C, std::unique_ptr<TQxMessage> M) {
              // There may be no current state, hence the test for null. Within a transfer the
              // confirmation takes the normal path to the state's rows; otherwise it is logged and
              // freed when the handler ends.
              const QString state = C.State() ? C.State()->ClassName() : QString();
              if (IsTransferState(state)) {
                  C.HandleTelephonyMessage(Cast<TTelephonyBaseMsg>(std::move(M)));
                  return;
              }
              Log(TLogType::Debug, C.ClassName(), QStringLiteral("Execute"), QStringLiteral("Transfer confirmed outside a transfer"),
                  {state});
          }});
    D.Add(QStringLiteral("devSpecific"), {Takes<MDevSpecific>(), [](Ctl& C, std::unique_ptr<TQxMessage> M) {
                                              // The temporary pointer lives until the call returns
                                              // and then frees the message, so the handler
                                              // receives a reference valid for the duration of the
                                              // call.
                                              C.HandleDevSpecificMsg(*Cast<MDevSpecific>(std::move(M)));
                                          }});
    D.Add(QStringLiteral("updateContactId"), {Takes<MUpdateContactId>(), [](Ctl& C, std::unique_ptr<TQxMessage> M) {
                                                  Log(TLogType::Debug, C.ClassName(), QStringLiteral("Execute"), QStringLiteral("Got message"),
                                                      {static_cast<MUpdateContactId*>(M.get())->ToString()});
                                                  // Read before the message is handed over, as the
                                                  // call is addressed by its old id and not by the new
                                                  // one. The pointer is only looked through here;
                                                  // ownership stays with M until the send.
                                                  const int old = static_cast<MUpdateContactId*>(M.get())->ContactIdOld();
                                                  C.SendMsgToCall(M, old);
                                              }});
    D.Add(QStringLiteral("telephony"), {Takes<TTelephonyBaseMsg>(), [](Ctl& C, std::unique_ptr<TQxMessage> M) {
                                            C.HandleTelephonyMessage(Cast<TTelephonyBaseMsg>(std::move(M)));
                                        }});
    D.Add(QStringLiteral("connectionBroken"), {Takes<TConnectionBrokenMsg>(), [](Ctl& C, std::unique_ptr<TQxMessage> M) {
                                                  // Losing the connection ends in the same way as an
                                                  // MUnregister, with StopTelephony.
                                                  Log(TLogType::Debug, C.ClassName(), QStringLiteral("Execute"), QStringLiteral("Got TConnectionBrokenMsg"));
                                                  M.reset();
                                                  C.StopTelephony();
                                              }});
}

TControllerDef BuildReference()
{
    // The state names are plain strings that link the rows' targets to these entries and to the
    // OnCreate keys below. The compiler does not check them, so a renamed state has to be changed
    // in all these places and in the variants that edit it.
    TControllerDef def;
    def.Machine.Name = QStringLiteral("TFSMCallControllerMeridianMCA1st");
    BuildNoCall(def.Machine.AddState(QStringLiteral("SNoCall")));
    BuildCall(def.Machine.AddState(QStringLiteral("SCall")));
    BuildRetrieveInitiated(def.Machine.AddState(QStringLiteral("SRetrieveInitiated")));
    BuildInquiryOriginalPartDropped(def.Machine.AddState(QStringLiteral("SInquiryOriginalPartDropped")));
    BuildInquiryCallActive(def.Machine.AddState(QStringLiteral("SInquiryCallActive")));
    BuildFirstCallActive(def.Machine.AddState(QStringLiteral("SFirstCallActive")));
    BuildMuted(def.Machine.AddState(QStringLiteral("SMuted")));
    BuildAlternatedOrigPartDropped(def.Machine.AddState(QStringLiteral("SAlternatedOrigPartDropped")));
    BuildConference(def.Machine.AddState(QStringLiteral("SConference")));
    BuildConferencePartTerminated(def.Machine.AddState(QStringLiteral("SConferencePartTerminated1")), false);
    BuildConferencePartTerminated(def.Machine.AddState(QStringLiteral("SConferencePartTerminated2")), true);
    BuildTransferInitiated(def.Machine.AddState(QStringLiteral("STransferInitiated")));
    BuildTransferUnconfirmed(def.Machine.AddState(QStringLiteral("STransferUnconfirmed")));
    BuildTransferOnePartDropped(def.Machine.AddState(QStringLiteral("STransferOnePartDropped")));
    BuildDispatch(def.Dispatch);
    // A transfer not accepted, or not ended, within the time-out has failed.
    def.OnCreate.Add(QStringLiteral("STransferInitiated"), [](Ctl& C) { C.SetTransferTimeoutTime(); });
    // The time-out is set again as each of the three transfer states is created, so the wait for
    // the next step starts afresh. STransferUnconfirmed depends on it in particular: if the switch
    // never answers, the time-out is what ends the state.
    def.OnCreate.Add(QStringLiteral("STransferOnePartDropped"), [](Ctl& C) { C.SetTransferTimeoutTime(); });
    def.OnCreate.Add(QStringLiteral("STransferUnconfirmed"), [](Ctl& C) { C.SetTransferTimeoutTime(); });
    return def;
}

} // namespace

std::shared_ptr<const TControllerDef> MeridianMCA1stControllerDefinition()
{
    // A local static is initialised once, on the first call, and the language makes this hold for
    // concurrent first calls too. Controllers share the one const definition, so it must not carry
    // data of a single call.
    static const std::shared_ptr<const TControllerDef> def = std::make_shared<const TControllerDef>(BuildReference());
    return def;
}

TControllerDef DeriveMeridianMCA1stControllerDefinition(const QString& VariantName)
{
    // The function returns a temporary shared_ptr, but the static behind it keeps the definition
    // alive, so the reference stays valid.
    const TControllerDef& ref = *MeridianMCA1stControllerDefinition();
    // Dispatch and OnCreate are taken over by this copy as they are; just the machine is then
    // replaced by one derived under the variant's name. The caller owns the result and may edit
    // rows and entries in it, while the shared reference remains const.
    TControllerDef def = ref;
    def.Machine = ref.Machine.Derive(VariantName);
    return def;
}

} // namespace telephony
