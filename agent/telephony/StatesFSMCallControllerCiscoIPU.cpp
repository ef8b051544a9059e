/*
 * Builds the call controller definition for a Cisco IP line by deriving the Meridian one and
 * changing its state table. Rows have keys and are tried in order, so a guarded row must stand
 * ahead of the broader one that would otherwise take its message. SNoCall gets an action that
 * lists a placeholder inquiry call and a conference call, SCall is emptied and filled again, and
 * the two-call states get rows that chain a hold to an unhold. The call list is the shared state:
 * guards read it and actions change it. The finished definition is built once and handed out
 * read-only.
 */
#include "agent/telephony/StatesFSMCallControllerCiscoIPU.h"

#include "agent/telephony/ControllerRowsU.h"
#include "agent/telephony/StatesFSMCallControllerMeridianMCA1stU.h"

namespace telephony
{

namespace
{

using namespace ctlrows;

// The placeholder inquiry call's contact id, and the conference call's before it has one.
constexpr int KPlaceholder = 42;
constexpr int KConference = 56;

// Key of the state field that remembers the first call's drop while other calls are still ending:
// DroppedEntry sets it and Waiting reads it.
const QString KFirstDropped = QStringLiteral("FFirstCallHasBeenDropped");

bool FirstsEvent(C& X)
{
    return X.IsFirst(X.Cid());
}
// Holds for the placeholder too while that is the listed inquiry call, so a row meant for a real
// inquiry call must rule out 42 itself or stand after a row that has taken it.
bool InquirysEvent(C& X)
{
    return X.IsInquiry(X.Cid());
}
// Asks about the listed inquiry call and not about the message's call, so it can guard a first
// call's event: true as long as no real inquiry call has taken the placeholder's place.
bool PlaceholderInquiry(C& X)
{
    return X.InquiryCid() == KPlaceholder;
}
// Without a call list the answer is false, and a first call's drop is then handled as the end of
// the last call.
bool AnyActive(C& X)
{
    auto list = X.List();
    return list && list->AnyCallActive();
}
// Id is an output that counts only when the result is true. Without a list it is not written,
// which is why the callers start it at 0 and change the message only after a true result.
bool FindConnected(C& X, int& Id)
{
    auto list = X.List();
    return list && list->FindConnectedCall(Id);
}
bool FindParked(C& X, int& Id)
{
    auto list = X.List();
    return list && list->FindParkedCall(Id);
}
void RemoveBoth(C& X)
{
    if (auto list = X.List()) {
        list->RemoveConferenceCall();
        list->RemoveInquiryCall();
    }
}
void RemoveConference(C& X)
{
    if (auto list = X.List())
        list->RemoveConferenceCall();
}
// The placeholder's and the conference call's hold events are the first call's to the server.
void ToPortAsFirst(C& X)
{
    // With the first call at id 7, a hold event for 42 or 56 goes out as 7, while one for a real
    // inquiry call such as 9 keeps its own id.
    if (X.Cid() == KPlaceholder || X.Cid() == KConference)
        X.Msg->SetContactId(X.FirstCid());
    X.ToPort();
}

// --- SNoCall ---------------------------------------------------------------------------------

void PatchNoCall(TMachineDef<C>& M)
{
    const QString noCall = QStringLiteral("SNoCall");
    // The placeholder inquiry call and the conference call are listed as soon as the first call connects.
    TCtlRow first = M.State(noCall).Rows.At(QStringLiteral("connected.first"));
    // Only the action of the copied row is replaced, its matcher, guard and next state stay. The
    // two entries are made before the event goes to the port, so they are already listed when the
    // connection is reported.
    first.Action = [](C& X) {
        if (auto list = X.List()) {
            list->CreateInquiryCall(KPlaceholder, QString());
            list->CreateConferenceCall();
        }
        X.ToPort();
    };
    first.PatchedBy.clear();
    M.ReplaceRow(noCall, QStringLiteral("connected.first"), first);
    // An inquiry call that connects here has outlived the first call, for example after
    // dropped.first.inquiry in SCall, so the controller goes on in SInquiryOriginalPartDropped.
    M.ReplaceRow(noCall, QStringLiteral("connected.inquiry"),
                 Row(Is<MCallConnected>(), ToPort, ToS(QStringLiteral("SInquiryOriginalPartDropped")),
                     G(QStringLiteral("inquiry call's event; valid contact id"), [](C& X) {
                         return InquirysEvent(X) && TFSMCallController::IsValidBriskoContactId(X.Cid());
                     })));
    // Reached only when the row before it refused the contact id. The event is swallowed and the
    // state kept, as no later request could name such a call.
    M.InsertRowAfter(noCall, QStringLiteral("connected.inquiry"), QStringLiteral("connected.inquiry.invalid"),
                     Row(Is<MCallConnected>(), Discard, Same<C>(),
                         G(QStringLiteral("inquiry call's event"), InquirysEvent)));
    M.ReplaceRow(noCall, QStringLiteral("connected"), Row(Is<MCallConnected>(), [](C& X) {
                     X.LogState(TLogType::Error, QStringLiteral("EventMsg for unknown call"));
                     X.Discard();
                 }));
    // Every drop ends the placeholder and the conference call after its own row.
    for (const char* key : {"dropped.valid", "dropped.gone", "dropped.conference", "dropped.repaired", "dropped"}) {
        TCtlRow row = M.State(noCall).Rows.At(QString::fromLatin1(key));
        // The capture copies the old action before row.Action is overwritten, so the wrapper calls
        // the row's former action and not itself.
        row.Action = [inner = row.Action](C& X) {
            inner(X);
            RemoveBoth(X);
        };
        row.PatchedBy.clear();
        M.ReplaceRow(noCall, QString::fromLatin1(key), row);
    }
    // The placeholder's own end after the calls' end was reported (the first call's drop saw no
    // call active any more): not the first call's drop a second time.
    M.InsertRowBefore(noCall, QStringLiteral("dropped.valid"), QStringLiteral("dropped.placeholder"),
                      Row(
                          Is<MCallDropped>(),
                          [](C& X) {
                              X.LogState(TLogType::Debug, QStringLiteral("Placeholder inquiry call dropped"));
                              X.Discard();
                              // This row is added after the loop above and so is not wrapped by
                              // it; it has to clear the list itself.
                              RemoveBoth(X);
                          },
                          Same<C>(),
                          G(QStringLiteral("contact id 42"), [](C& X) { return X.Cid() == KPlaceholder; })));
    M.InsertRowBefore(noCall, QStringLiteral("ringbackSpecialBusy"),
                      QStringLiteral("ringbackSpecialBusy.invalid"),
                      Row(
                          Is<MRingbackDetected, MSpecialInfoDetected, MBusyDetected>(
                              QStringLiteral("MRingbackDetected|MSpecialInfoDetected|MBusyDetected")),
                          [](C& X) {
                              // The id is read before Discard gives up the message that carries
                              // it, and the drop is then addressed to that same id. The row must
                              // stand ahead of ringbackSpecialBusy, which would otherwise take the
                              // event.
                              const int id = X.Cid();
                              X.Discard();
                              X.ForwardNew(BuildDrop(X, id), id);
                          },
                          Same<C>(), G(QStringLiteral("inquiry call's event; invalid contact id"), [](C& X) {
                              return InquirysEvent(X) && !TFSMCallController::IsValidBriskoContactId(X.Cid());
                          })));
}

// --- SCall -----------------------------------------------------------------------------------

// The Debug entry every drop row writes first; the first call's also records its drop.
std::function<void(C&)> DroppedEntry(const QString& Which, std::function<void(C&)> Then)
{
    return [Which, Then](C& X) {
        X.LogState(TLogType::Debug, Which, {QString()});
        // The flag hangs on the log text: this literal and the text named first in
        // AddCallDroppedRows must stay equal, or the first call's drop is no longer recorded and
        // Waiting stays true.
        if (Which == QLatin1StringView("First call dropped"))
            X.S.SetField(KFirstDropped, true);
        Then(X);
    };
}
std::function<void(C&)> StillActive(const QString& Which, std::function<void(C&)> Then)
{
    return [Which, Then](C& X) {
        X.LogState(TLogType::Debug, QStringLiteral("There are still active calls"), {Which});
        Then(X);
    };
}
// The end of the calls may be reported only when both conditions have cleared: no call is active
// and the first call's drop has been seen. A placeholder's drop that arrives before the first
// call's is therefore held back even when nothing is active any more.
bool Waiting(C& X)
{
    return AnyActive(X) || !X.S.Field(KFirstDropped).toBool();
}
// The end of the calls under the first call's contact id.
void EndAsFirst(C& X)
{
    // The last event may belong to the placeholder or the conference call, whose ids mean nothing
    // to the server, so it is renamed before it is sent. If 7 was dropped first and 42 ends last,
    // the server gets a single MCallDropped for 7.
    X.Msg->SetContactId(X.FirstCid());
    RemoveBoth(X);
    X.ToPort();
}

// Fills in SCall's rows for MCallDropped, from the narrowest guard to the row without one. The
// first call's rows come first, those for a running operation ahead of the general ones, then the
// inquiry call's, the placeholder's and last any other call's. Moving a general row up would hide
// the ones behind it.
void AddCallDroppedRows(TStateDef<C>& S, const TMachineDef<C>& M)
{
    const QString first = QStringLiteral("First call dropped");
    const QString inquiry = QStringLiteral("Inquiry call dropped");
    const QString conference = QStringLiteral("Conference call dropped");
    const QString noCall = QStringLiteral("SNoCall");
    const auto firstAnd = [](const QString& Name, std::function<bool(C&)> More) {
        return G(QStringLiteral("first call's; ") + Name, [More](C& X) { return FirstsEvent(X) && More(X); });
    };
    const auto placeholderAnd = [](const QString& Name, std::function<bool(C&)> More) {
        return G(QStringLiteral("inquiry call's, contact id 42; ") + Name,
                 [More](C& X) { return InquirysEvent(X) && X.Cid() == KPlaceholder && More(X); });
    };
    const auto add = [&](const char* Key, std::function<void(C&)> Action, TNext<C> Next,
                         TNamedTest<C> Guard) {
        S.Rows.Add(QString::fromLatin1(Key),
                   M.Stamp(Row(Is<MCallDropped>(), std::move(Action), std::move(Next), std::move(Guard))));
    };
    add("dropped.first.inquiry",
        DroppedEntry(first,
                     [](C& X) {
                         // Only the conference entry goes. The inquiry call being made stays
                         // listed, so that SNoCall can still recognise its events by id.
                         RemoveConference(X);
                         X.ToPort();
                     }),
        ToS(noCall), firstAnd(QStringLiteral("active MInitiateInquiry"), Active<MInitiateInquiry>));
    add("dropped.first.special",
        DroppedEntry(first,
                     [](C& X) {
                         // The id and the drop message are prepared before the failure is reported
                         // and the event discarded. The server learns of the failed inquiry, and
                         // the inquiry call itself is then told to end.
                         const int id = X.InquiryCid();
                         auto drop = BuildDrop(X, id, TOrigin::telephony);
                         RemoveConference(X);
                         X.Failure(11001, TReason::noCall);
                         X.Discard();
                         X.ForwardNew(std::move(drop), id);
                     }),
        ToS(noCall), firstAnd(QStringLiteral("initiate-special"), InitiateSpecial));
    add("dropped.first.park",
        DroppedEntry(first,
                     [](C& X) {
                         // While a park is running, the first call's disappearance is the sign
                         // that it worked, so MContactParked is sent in place of the drop. It is
                         // built before Discard because it takes its id from the event.
                         Send(X, std::make_unique<MContactParked>(&X.C, X.Cid()));
                         X.Discard();
                         RemoveBoth(X);
                     }),
        ToS(noCall), firstAnd(QStringLiteral("active MParkContact"), Active<MParkContact>));
    // Must precede dropped.first.placeInQueue, whose guard also fits this case. A call lost while
    // its unhold is unconfirmed was not placed in the queue, so the operation fails and the end of
    // the call is reported.
    add("dropped.first.placeInQueue.notUnheld",
        DroppedEntry(first,
                     [](C& X) {
                         X.Failure(11001, TReason::noCall);
                         EndAsFirst(X);
                     }),
        ToS(noCall), G(QStringLiteral("first call's; active MPlaceInQueue; held, unhold not confirmed"), PlacementNotUnheld));
    add("dropped.first.placeInQueue",
        DroppedEntry(first,
                     [](C& X) {
                         Send(X, std::make_unique<MPlacedInQueue>(&X.C, X.Cid()));
                         X.Discard();
                         RemoveBoth(X);
                     }),
        ToS(noCall), firstAnd(QStringLiteral("active MPlaceInQueue"), Active<MPlaceInQueue>));
    // Nothing is sent and SCall is kept, since the calls have not all ended. The recorded drop
    // lets a later placeholder or other drop pass Waiting and report the end through EndAsFirst.
    add("dropped.first.waiting", DroppedEntry(first, StillActive(first, Discard)), Same<C>(),
        firstAnd(QStringLiteral("a call still active; inquiry call 42"),
                 [](C& X) { return AnyActive(X) && PlaceholderInquiry(X); }));
    // Reached when the active call is not covered by a placeholder, that is, when a real inquiry
    // call is listed. The first call's drop is then reported at once, and the inquiry entry is
    // kept for SNoCall.
    add("dropped.first.stillActive",
        DroppedEntry(first, StillActive(first,
                                        [](C& X) {
                                            RemoveConference(X);
                                            X.ToPort();
                                        })),
        ToS(noCall), firstAnd(QStringLiteral("a call still active"), AnyActive));
    add("dropped.first",
        DroppedEntry(first,
                     [](C& X) {
                         RemoveBoth(X);
                         X.ToPort();
                     }),
        ToS(noCall), G(QStringLiteral("first call's"), FirstsEvent));
    // A special inquiry that is lost is answered with a failure and not with a drop. The first
    // call goes on, so the state does not change.
    add("dropped.inquiry.special",
        DroppedEntry(inquiry,
                     [](C& X) {
                         X.Failure(11001, TReason::tapiError);
                         X.Discard();
                     }),
        Same<C>(), G(QStringLiteral("inquiry call's; initiate-special"), [](C& X) {
            return InquirysEvent(X) && InitiateSpecial(X);
        }));
    add("dropped.inquiry", DroppedEntry(inquiry, ToPort), Same<C>(),
        G(QStringLiteral("inquiry call's; contact id not 42"),
          [](C& X) { return InquirysEvent(X) && X.Cid() != KPlaceholder; }));
    add("dropped.placeholder.waiting", DroppedEntry(inquiry, StillActive(inquiry, Discard)), Same<C>(),
        placeholderAnd(QStringLiteral("a call still active or first call not dropped"), Waiting));
    // The guard names just the inquiry call, but other ids were taken by dropped.inquiry and the
    // unfinished cases by the row before, so only 42 with all calls ended gets here.
    add("dropped.placeholder", DroppedEntry(inquiry, EndAsFirst), ToS(noCall),
        G(QStringLiteral("inquiry call's"), InquirysEvent));
    add("dropped.other.waiting", DroppedEntry(conference, StillActive(conference, Discard)), Same<C>(),
        G(QStringLiteral("a call still active or first call not dropped"), Waiting));
    // The empty guard takes what is left, a drop of neither the first nor the inquiry call, once
    // no call is active and the first call's drop is on record.
    add("dropped.other", DroppedEntry(conference, EndAsFirst), ToS(noCall), G(QStringLiteral("-"), {}));
}

void RebuildCall(TMachineDef<C>& M)
{
    const QString call = QStringLiteral("SCall");
    // A copy, not a reference: the rows are emptied two lines below in the machine itself, and
    // keep still has to read the old ones.
    const TStateDef<C> ref = M.State(call);
    TStateDef<C>& S = M.State(call);
    S.Rows = {};
    // Rows made here are stamped by the machine; those taken over by keep go in as they were. The
    // order of the add and keep calls is the order in which the rows are tried.
    const auto add = [&](const QString& Key, TCtlRow R) { S.Rows.Add(Key, M.Stamp(std::move(R))); };
    // A row the state keeps as the reference has it.
    const auto keep = [&](const char* Key) {
        S.Rows.Add(QString::fromLatin1(Key), ref.Rows.At(QString::fromLatin1(Key)));
    };

    // The digits go to the call that is connected at the moment, whatever id the server named. If
    // none is connected, the message keeps its own id.
    add(QStringLiteral("sendDtmf"), Row(Is<MSendDtmf>(), [](C& X) {
            int id = 0;
            if (FindConnected(X, id))
                X.Msg->SetContactId(id);
            HandleDtmf(X);
        }));
    add(QStringLiteral("directTransferCall"), Row(Is<MDirectTransferCall>(), Forward));
    // Only the calls the list knows are redirected (the first call, the inquiry, the placeholder
    // and the conference call): a stale drop from the server names a call long gone and must not
    // end the live one.
    add(QStringLiteral("callOperation.unknownId"),
        Row(Is<MDropCall, MMuteCall, MUnMuteCall>(QStringLiteral("MDropCall|MMuteCall|MUnMuteCall")),
            [](C& X) { Refuse(X, QStringLiteral("Operation on a call the list does not hold"), 11001, TReason::noCall); },
            Same<C>(), G(QStringLiteral("contact id of no listed call"), [](C& X) {
                const int id = X.Cid();
                auto list = X.List();
                return id != KPlaceholder && id != KConference && !(list && list->IsValidContactId(id));
            })));
    // An unhold is meant for the call on hold, so a request for 42 while 7 is parked is sent to 7.
    add(QStringLiteral("unmute"), Row(Is<MUnMuteCall>(), [](C& X) {
            int id = 0;
            if (FindParked(X, id))
                X.Msg->SetContactId(id);
            X.Forward();
        }));
    // The counterpart for the connected call: a hold or drop naming the conference's 56 while 7 is
    // connected acts on 7.
    add(QStringLiteral("dropMute"),
        Row(Is<MDropCall, MMuteCall>(QStringLiteral("MDropCall|MMuteCall")), [](C& X) {
            int id = 0;
            if (FindConnected(X, id))
                X.Msg->SetContactId(id);
            X.Forward();
        }));
    add(QStringLiteral("initiateInquiry.busy"),
        Row(
            Is<MInitiateInquiry>(),
            [](C& X) {
                X.Discard();
                auto failure = X.C.CreateOpFailedMsg(11201, TReason::resourceUnavailable);
                int id = 0;
                // The refusal also tells the server how the existing call stands. Connected is
                // asked first, so it wins when one call is connected and another on hold; with
                // neither, State1 is left unset.
                if (FindConnected(X, id))
                    failure->SetState1(QStringLiteral("connected"));
                else if (FindParked(X, id))
                    failure->SetState1(QStringLiteral("onhold"));
                Send(X, std::move(failure));
            },
            Same<C>(), G(QStringLiteral("inquiry call active"), [](C& X) {
                auto list = X.List();
                return list && list->IsActiveCall(X.InquiryCid());
            })));
    // A fresh outgoing call; after a conference the conference call becomes the first call first.
    add(QStringLiteral("initiateInquiry"), Row(Is<MInitiateInquiry>(), [](C& X) {
            // op points into the message, so the id and the address are copied out before Discard
            // ends it.
            auto* op = X.As<MInitiateInquiry>();
            const int inquiry = op->ContactIdInquiry();
            const QString dest = op->DestAddress();
            auto list = X.List();
            // The swap must come before the new inquiry call is created, so that the inquiry is
            // made beside the call that goes on and not beside the old first call.
            if (list && list->IsActiveCall(list->ConferenceCallContactId())) {
                X.LogState(TLogType::Debug, QStringLiteral("Trying to swap firstCall for conferenceCall"),
                           {QString()});
                list->SwapFirstCallForConferenceCall();
            }
            X.Discard();
            // If there is no list or it cannot take the call, the operation fails and no MMakeCall
            // is sent, so no call is started that the list does not know.
            if (!list || !list->CreateInquiryCallInitialNormal(inquiry)) {
                X.Failure(11001, TReason::noCall);
                return;
            }
            X.ForwardNew(std::make_unique<MMakeCall>(&X.C, inquiry, dest), inquiry);
        }));
    // Former rows that are not named by any keep are gone from SCall. The guarded muted and
    // off-hook rows stay ahead of the general ones added below.
    for (const char* key : {"retrieve.unhold", "retrieve.drop", "parkContact.dropCall", "parkContact",
                            "placeInQueue", "twoCallOperation", "busySpecial.special", "busySpecial",
                            "offHook.special", "offHook", "muted.inquiry", "muted.directTransfer"})
        keep(key);
    add(QStringLiteral("muted"), Row(Is<MCallMuted>(), ToPortAsFirst));
    keep("unmuted.placeInQueue");
    keep("unmuted.inquiry");
    add(QStringLiteral("unmuted"), Row(Is<MCallUnMuted>(), ToPortAsFirst));
    AddCallDroppedRows(S, M);
    keep("ringback.special");
    keep("ringback");
    // Must stand before connected.special and connected.inquiry, whose guards also accept 42;
    // otherwise the placeholder would move the controller to SInquiryCallActive with no real
    // inquiry call.
    add(QStringLiteral("connected.placeholder"),
        Row(Is<MCallConnected>(), Discard, Same<C>(),
            G(QStringLiteral("inquiry call's; contact id 42"),
              [](C& X) { return InquirysEvent(X) && X.Cid() == KPlaceholder; })));
    add(QStringLiteral("connected.special"),
        Row(
            Is<MCallConnected>(),
            [](C& X) {
                Send(X, std::make_unique<MSpecialInquiryInitiated>(&X.C, X.FirstCid(), X.InquiryCid()));
                X.Discard();
            },
            ToS(QStringLiteral("SInquiryCallActive")),
            G(QStringLiteral("inquiry call's; initiate-special"),
              [](C& X) { return InquirysEvent(X) && InitiateSpecial(X); })));
    add(QStringLiteral("connected.inquiry"),
        Row(Is<MCallConnected>(), ToPort, ToS(QStringLiteral("SInquiryCallActive")),
            G(QStringLiteral("inquiry call's"), InquirysEvent)));
    add(QStringLiteral("connected"), Row(Is<MCallConnected>(), Discard));
    keep("failed");
    AddControllerDefaultRows(S);
}

// --- Alternate and conference by hold and retrieve ----------------------------------------------

void MuteToPark(C& X)
{
    // First half of an alternate: only the hold is sent here. The muted rows of the two states
    // below see MAlternateCalls still active and send the unhold of the other call.
    const int park = X.As<MAlternateCalls>()->ContactIdToPark();
    X.Discard();
    X.ForwardNew(std::make_unique<MMuteCall>(&X.C, park), park);
}
bool ConferenceOrAlternate(C& X)
{
    return Active<MMakeConference>(X) || Active<MAlternateCalls>(X);
}

void PatchTwoCalls(TMachineDef<C>& M)
{
    const QString inquiryActive = QStringLiteral("SInquiryCallActive");
    M.ReplaceRow(inquiryActive, QStringLiteral("alternate"), Row(Is<MAlternateCalls>(), MuteToPark));
    M.ReplaceRow(inquiryActive, QStringLiteral("muted"),
                 Row(
                     Is<MCallMuted>(),
                     [](C& X) {
                         // Worked out before the event is given up. With first 7 and inquiry 9, an
                         // alternate that parks 9 brings MCallMuted for 9: the event is swallowed,
                         // MUnMuteCall goes to 7 and the state becomes SMuted.
                         const bool retrieveFirst = InquirysEvent(X) && Active<MAlternateCalls>(X);
                         if (ConferenceOrAlternate(X))
                             X.Discard();
                         else
                             X.ToPort();
                         if (retrieveFirst) {
                             const int first = X.FirstCid();
                             X.ForwardNew(std::make_unique<MUnMuteCall>(&X.C, first), first);
                         }
                     },
                     Choose<C>(QStringLiteral("SMuted|same"), [](C& X) {
                         // A hold of the inquiry call during a conference is only a step of it and
                         // leaves the state as it is, as does the hold of any other call.
                         return InquirysEvent(X) && !Active<MMakeConference>(X) ? QStringLiteral("SMuted")
                                                                                : QStringLiteral("same");
                     })));

    const QString firstActive = QStringLiteral("SFirstCallActive");
    M.ReplaceRow(firstActive, QStringLiteral("alternate"), Row(Is<MAlternateCalls>(), MuteToPark));
    M.InsertRowBefore(firstActive, QStringLiteral("conferenceTransfer"), QStringLiteral("makeConference"),
                      Row(Is<MMakeConference>(), [](C& X) {
                          // A conference starts by holding the active first call;
                          // muted.first.conferenceAlternate continues it by retrieving the inquiry
                          // call.
                          const int first = X.As<MMakeConference>()->ContactIdFirst();
                          X.Discard();
                          X.ForwardNew(std::make_unique<MMuteCall>(&X.C, first), first);
                      }));
    M.InsertRowBefore(firstActive, QStringLiteral("conferenceTransfer"), QStringLiteral("transfer"),
                      Row(
                          Is<MTransferCall>(),
                          [](C& X) {
                              // The two ids change places: a transfer naming first 7 and inquiry 9
                              // goes out as 9 and 7, addressed to 9.
                              auto* op = X.As<MTransferCall>();
                              const int first = op->ContactIdFirst();
                              const int inquiry = op->ContactIdInquiry();
                              X.Discard();
                              X.ForwardNew(std::make_unique<MTransferCall>(&X.C, inquiry, first), inquiry);
                          },
                          ToS(QStringLiteral("STransferInitiated"))));
    // conferenceTransfer served as the anchor for both rows inserted above, so it can be removed
    // only now.
    M.RemoveRow(firstActive, QStringLiteral("conferenceTransfer"));
    M.RemoveRow(firstActive, QStringLiteral("unmuted.inquiry.transfer"));
    M.InsertRowBefore(firstActive, QStringLiteral("muted"), QStringLiteral("muted.first.conferenceAlternate"),
                      Row(
                          Is<MCallMuted>(),
                          [](C& X) {
                              X.Discard();
                              const int inquiry = X.InquiryCid();
                              X.ForwardNew(std::make_unique<MUnMuteCall>(&X.C, inquiry), inquiry);
                          },
                          ToS(QStringLiteral("SMuted")),
                          G(QStringLiteral("first call's; active MMakeConference or MAlternateCalls"),
                            [](C& X) { return FirstsEvent(X) && ConferenceOrAlternate(X); })));
    M.InsertRowBefore(firstActive, QStringLiteral("muted"), QStringLiteral("muted.first"),
                      Row(Is<MCallMuted>(), ToPort, ToS(QStringLiteral("SMuted")),
                          G(QStringLiteral("first call's"), FirstsEvent)));
    // What is left are holds of calls other than the first. They are steps of a running conference
    // or alternate and stay inside, or else they are reported.
    M.ReplaceRow(firstActive, QStringLiteral("muted"), Row(Is<MCallMuted>(), [](C& X) {
                     if (ConferenceOrAlternate(X))
                         X.Discard();
                     else
                         X.ToPort();
                 }));
}

// An MDtmfSent of the placeholder or of the conference call before it has an id goes out as the
// first call's (with 42 or 56 the port would take it for a broken contact and stop telephony).
TCtlDispatch PlaceholderDtmfSent()
{
    return TCtlDispatch{[](const TQxMessage& M) {
                            auto* dtmf = dynamic_cast<const MDtmfSent*>(&M);
                            return dtmf &&
                                   (dtmf->ContactId() == KPlaceholder || dtmf->ContactId() == KConference);
                        },
                        [](TFSMCallControllerMeridianMCA1st& Ctl, std::unique_ptr<TQxMessage> M) {
                            // The matcher has already proved the type, so the static_cast holds.
                            // The id is changed before the message is moved to the port.
                            if (auto list = GlobalCallList())
                                static_cast<MDtmfSent*>(M.get())->SetContactId(list->FirstCallContactId());
                            Ctl.SendMsgToTelePort(std::move(M));
                        }};
}

TControllerDef Build()
{
    TControllerDef def =
        DeriveMeridianMCA1stControllerDefinition(QStringLiteral("TFSMCallControllerCiscoIP"));
    TMachineDef<C>& M = def.Machine;
    def.StartedText = QStringLiteral(" Switch: Cisco 3:rd party");
    // Has to stand ahead of toPort, which would otherwise send the message on with its placeholder
    // id.
    def.Dispatch.InsertBefore(QStringLiteral("toPort"), QStringLiteral("dtmfSent.placeholder"),
                              PlaceholderDtmfSent());
    PatchNoCall(M);
    RebuildCall(M);
    PatchTwoCalls(M);
    return def;
}

} // namespace

std::shared_ptr<const TControllerDef> CiscoIPControllerDefinition()
{
    // Built on the first call and kept for the life of the program; the language runs this
    // initialisation once even if several threads get here together.
    static const std::shared_ptr<const TControllerDef> def = std::make_shared<const TControllerDef>(Build());
    return def;
}

} // namespace telephony
