/*
 * Builds the call controller definition for a first-party MD110 line by deriving the Meridian one
 * and replacing, inserting and removing rows by key. Direct transfers run with a placeholder
 * inquiry call whose events are kept from the server, conferences and transfers go out in one
 * step, and the loss of a call during a conference is followed by the state of the remaining one.
 * Two dispatch entries act before any state does, on server drops and on a broken connection. The
 * patches with external linkage take a whole definition, so they can be applied to other
 * controllers as well.
 */
#include "agent/telephony/StatesFSMCallControllerMD1101stU.h"

#include "agent/telephony/ControllerRowsU.h"
#include "agent/telephony/StatesFSMCallControllerMeridianMCA1stU.h"
#include "agent/telephony/TelePortU.h"

namespace telephony
{

namespace
{

using namespace ctlrows;

// The contact id of the direct transfer's placeholder inquiry call (no real contact carries it).
constexpr int KPlaceholder = 42;

bool FirstsEvent(C& X)
{
    return X.IsFirst(X.Cid());
}
bool InquirysEvent(C& X)
{
    return X.IsInquiry(X.Cid());
}
// The placeholder's event: the inquiry call's while a direct transfer runs, or one of id 42.
bool PlaceholdersEvent(C& X)
{
    // The message must belong to the listed inquiry call in both cases. During a direct transfer
    // any id it carries counts as the placeholder's; afterwards only 42 does.
    return InquirysEvent(X) && (Active<MDirectTransferCall>(X) || X.Cid() == KPlaceholder);
}
// Used as a row guard although it changes the list: testing it creates the inquiry entry, and a
// true result means the entry exists before the action runs. It must not be tested just to look,
// and false, also without a list, leaves the message to the rows behind.
bool CreateInquiryInitialNormal(C& X, int ContactId)
{
    auto list = X.List();
    return list && list->CreateInquiryCallInitialNormal(ContactId);
}
// Keeps the event from the server and asks for its call to be ended. The id is read first because
// Discard gives up the message it comes from.
void DropEventsCall(C& X)
{
    const int id = X.Cid();
    X.Discard();
    X.ForwardNew(BuildDrop(X, id), id);
}

void PatchNoCall(TMachineDef<C>& M)
{
    const QString noCall = QStringLiteral("SNoCall");
    // A late end of the placeholder would otherwise fall to the rows for real calls and be handled
    // as one more dropped call.
    M.InsertRowBefore(noCall, QStringLiteral("dropped.valid"), QStringLiteral("dropped.placeholder"),
                      Row(Is<MCallDropped>(), Discard, Same<C>(),
                          G(QStringLiteral("contact id 42"), [](C& X) { return X.Cid() == KPlaceholder; })));
}

void PatchCall(TMachineDef<C>& M)
{
    const QString call = QStringLiteral("SCall");
    M.ReplaceRow(call, QStringLiteral("callOperation"),
                 Row(Is<MMuteCall, MUnMuteCall, MDropCall>(QStringLiteral("MMuteCall|MUnMuteCall|MDropCall")),
                     Forward));
    // The guard creates the placeholder, so the request is forwarded only when the list holds an
    // inquiry call to which the transfer's events can be matched.
    M.InsertRowAfter(call, QStringLiteral("callOperation"), QStringLiteral("directTransferCall"),
                     Row(Is<MDirectTransferCall>(), Forward, Same<C>(),
                         G(QStringLiteral("CreateInquiryCallInitialNormal 42 succeeds"),
                           [](C& X) { return CreateInquiryInitialNormal(X, KPlaceholder); })));
    // Without a guard, and so only right behind the row above: it answers the request whose
    // placeholder could not be created, and nothing is forwarded.
    M.InsertRowAfter(call, QStringLiteral("directTransferCall"), QStringLiteral("directTransferCall.failed"),
                     Row(Is<MDirectTransferCall>(), [](C& X) {
                         X.Discard();
                         X.Failure(11001, TReason::noCall);
                     }));
    M.InsertRowBefore(call, QStringLiteral("dropped.first.special"), QStringLiteral("dropped.placeholder"),
                      Row(Is<MCallDropped>(), Discard, Same<C>(),
                          G(QStringLiteral("inquiry call's; active MDirectTransferCall or contact id 42"),
                            PlaceholdersEvent)));
    // Ringback or connection of the placeholder must not reach the rows for real inquiry calls,
    // which stand behind this one. It is answered with a drop of that call.
    M.InsertRowBefore(
        call, QStringLiteral("ringback.special"), QStringLiteral("ringbackConnected.placeholder"),
        Row(Is<MRingbackDetected, MCallConnected>(QStringLiteral("MRingbackDetected|MCallConnected")),
            DropEventsCall, Same<C>(),
            G(QStringLiteral("inquiry call's; active MDirectTransferCall or contact id 42"),
              PlaceholdersEvent)));
}

// A wrongState failure is taken as a noCall one.
void PatchRetrieveInitiated(TMachineDef<C>& M)
{
    const QString retrieve = QStringLiteral("SRetrieveInitiated");
    // Both replaced rows ask this first, so a failure with noCall or wrongState passes them and is
    // left to the other failed rows. The matcher has made sure that the message is a
    // TOperationFailedMsg before As is used.
    const auto neither = [](C& X) {
        const TReason r = X.As<TOperationFailedMsg>()->Reason();
        return r != TReason::noCall && r != TReason::wrongState;
    };
    const auto function = [](C& X) { return X.As<TOperationFailedMsg>()->TapiFunction(); };
    // The guards capture both helpers by value because the rows outlive this function. A failed
    // MLineDrop or MLineUnhold is kept out of this row, since each has a row of its own.
    M.ReplaceRow(
        retrieve, QStringLiteral("failed"),
        Row(Is<TOperationFailedMsg>(), CompleteAndSend, Same<C>(),
            G(QStringLiteral("neither noCall nor wrongState; neither MLineDrop nor MLineUnhold"), [=](C& X) {
                return neither(X) && function(X) != QLatin1StringView("MLineDrop") &&
                       function(X) != QLatin1StringView("MLineUnhold");
            })));
    M.ReplaceRow(retrieve, QStringLiteral("failed.unhold"),
                 Row(
                     Is<TOperationFailedMsg>(),
                     [](C& X) {
                         // The answer and the inquiry's id are fixed before CompleteAndSend, so
                         // that ending the operation cannot change them. If the inquiry call was
                         // already dropped for a plain retrieve, the server gets the failure first
                         // and then the MCallDropped that had been held back.
                         const bool report =
                             X.S.Field(QStringLiteral("FDropCallPerformed")).toBool() && !RetrieveSpecial(X);
                         const int inquiry = X.InquiryCid();
                         X.CompleteAndSend();
                         if (report)
                             Send(X, std::make_unique<MCallDropped>(&X.C, inquiry));
                     },
                     ToS(QStringLiteral("SCall")),
                     G(QStringLiteral("neither noCall nor wrongState; MLineUnhold"),
                       [=](C& X) { return neither(X) && function(X) == QLatin1StringView("MLineUnhold"); })));
}

void PatchAlternatedOrigPartDropped(TMachineDef<C>& M)
{
    const QString state = QStringLiteral("SAlternatedOrigPartDropped");
    // In this state the first call has already gone, so another drop under its id is only logged
    // and the state kept.
    M.InsertRowAfter(state, QStringLiteral("dropped.inquiry"), QStringLiteral("dropped.first"),
                     Row(
                         Is<MCallDropped>(),
                         [](C& X) {
                             X.LogState(
                                 TLogType::Debug,
                                 QStringLiteral("Unknown FirstCall is dropped, message is not sent on"));
                             X.Discard();
                         },
                         Same<C>(), G(QStringLiteral("first call's"), FirstsEvent)));
    M.InsertRowAfter(state, QStringLiteral("dropped"), QStringLiteral("offHook"),
                     Row(Is<MOffHook>(), DropEventsCall));
}

// The loss of a call while a conference (or, in SMuted, an alternate) is being made: the other
// call's state follows the drop to the server.
void PatchLossDuringConference(TMachineDef<C>& M)
{
    const QString firstActive = QStringLiteral("SFirstCallActive");
    const QString muted = QStringLiteral("SMuted");
    M.ReplaceRow(firstActive, QStringLiteral("dropped.inquiry"),
                 Row(
                     Is<MCallDropped>(),
                     [](C& X) {
                         // Asked before the drop is sent on. The order to the server is the
                         // inquiry call's drop first, then MCallUnMuted for the first call, which
                         // is the one still active here.
                         const bool conference = Active<MMakeConference>(X);
                         X.ToPort();
                         if (conference)
                             Send(X, std::make_unique<MCallUnMuted>(&X.C, X.FirstCid()));
                     },
                     ToS(QStringLiteral("SCall")), G(QStringLiteral("inquiry call's"), InquirysEvent)));
    M.ReplaceRow(muted, QStringLiteral("dropped.first"),
                 Row(
                     Is<MCallDropped>(),
                     [](C& X) {
                         // The same scheme with both calls held: after the first call's drop,
                         // MCallMuted tells the server that the inquiry call is still on hold.
                         const bool report = Active<MMakeConference>(X) || Active<MAlternateCalls>(X);
                         X.ToPort();
                         if (report)
                             Send(X, std::make_unique<MCallMuted>(&X.C, X.InquiryCid()));
                     },
                     ToS(QStringLiteral("SAlternatedOrigPartDropped")),
                     G(QStringLiteral("first call's"), FirstsEvent)));
}

// The server's drop is not recorded and reaches no state: the switch reports the end of a call.
TCtlDispatch ServerDropIgnored()
{
    // Only drops with origin server are matched. A drop the controller makes with another origin
    // passes on to the states, so it can still end a call.
    return {[](const TQxMessage& M) {
                const auto* drop = dynamic_cast<const MDropCall*>(&M);
                return drop && drop->Origin() == TOrigin::server;
            },
            [](TFSMCallControllerMeridianMCA1st& Ctl, std::unique_ptr<TQxMessage> M) {
                Log(TLogType::Debug, Ctl.ClassName(), QStringLiteral("Execute"),
                    QStringLiteral("Received dropCall from server. The message is ignored since "
                                   "ServiceProvider detects when call is dropped."),
                    {QString()});
                M.reset();
            }};
}

TCtlDispatch ConnectionBrokenClosesDown()
{
    return {[](const TQxMessage& M) { return dynamic_cast<const TConnectionBrokenMsg*>(&M) != nullptr; },
            [](TFSMCallControllerMeridianMCA1st& Ctl, std::unique_ptr<TQxMessage> M) {
                Log(TLogType::Debug, Ctl.ClassName(), QStringLiteral("Execute"),
                    QStringLiteral("Got TConnectionBrokenMsg - Closing down Telephony module"));
                // The message is released before the shutdown starts, so nothing of it is left
                // while StopTelephony runs.
                M.reset();
                Ctl.StopTelephony();
            }};
}

TControllerDef Build()
{
    TControllerDef def =
        DeriveMeridianMCA1stControllerDefinition(QStringLiteral("TFSMCallControllerMD1101st"));
    def.StartedText = QStringLiteral(" Switch: MD110 1:st party");
    // Must stand ahead of the telephony entry, which would otherwise take the server's drop and
    // hand it to the states.
    def.Dispatch.InsertBefore(QStringLiteral("telephony"), QStringLiteral("dropCall.server"),
                              ServerDropIgnored());
    def.Dispatch.Replace(QStringLiteral("connectionBroken"), ConnectionBrokenClosesDown());
    TMachineDef<C>& M = def.Machine;
    PatchNoCall(M);
    PatchSingleFailureRow(def);
    PatchInquiryWithoutDestination(def);
    PatchCall(M);
    PatchRetrieveInitiated(M);
    PatchInquiryMutedRow(def);
    PatchOneStepConferenceTransfer(def);
    PatchLossDuringConference(M);
    PatchAlternatedOrigPartDropped(M);
    return def;
}

} // namespace

void PatchInquiryWithoutDestination(TControllerDef& Def)
{
    // The first call's machine makes the inquiry call once the first call is held.
    Def.Machine.ReplaceRow(QStringLiteral("SCall"), QStringLiteral("initiateInquiry"),
                           Row(Is<MInitiateInquiry>(), Forward, Same<C>(),
                               G(QStringLiteral("CreateInquiryCallInitialNormal succeeds"), [](C& X) {
                                   // Creating the inquiry entry is the test itself:
                                   // MInitiateInquiry is forwarded only once the list holds a call
                                   // under its ContactIdInquiry.
                                   return CreateInquiryInitialNormal(
                                       X, X.As<MInitiateInquiry>()->ContactIdInquiry());
                               })));
    Def.Machine.RemoveRow(QStringLiteral("SCall"), QStringLiteral("dropped.first.inquiryNone"));
}

// Makes the row that refuses an operation; the caller's matcher decides which messages it takes.
// The server gets failure 11003 with notSupported, and nothing is forwarded to the call.
TCtlRow MuteRefusalRow(TNamedTest<TCtlCtx> Matcher)
{
    return Row(std::move(Matcher), [](C& X) {
        X.LogState(TLogType::Debug, QStringLiteral("Operation invalid in state"));
        X.Failure(11003, TReason::notSupported);
        X.Discard();
    });
}

// Leaves SNoCall one unguarded way to treat a failure: whatever operation was running, it is
// completed and the message sent on.
void PatchSingleFailureRow(TControllerDef& Def)
{
    Def.Machine.RemoveRow(QStringLiteral("SNoCall"), QStringLiteral("failed.makeCallParked"));
    Def.Machine.ReplaceRow(QStringLiteral("SNoCall"), QStringLiteral("failed"),
                           Row(Is<TOperationFailedMsg>(), CompleteAndSend));
}

// A hold reported during a conference or an alternate is a step of that operation and stays
// inside; any other is the server's to know. The next state depends only on whose call was held,
// so the inquiry call's hold leads to SMuted in both cases.
void PatchInquiryMutedRow(TControllerDef& Def)
{
    Def.Machine.ReplaceRow(QStringLiteral("SInquiryCallActive"), QStringLiteral("muted"),
                           Row(
                               Is<MCallMuted>(),
                               [](C& X) {
                                   if (Active<MMakeConference>(X) || Active<MAlternateCalls>(X))
                                       X.Discard();
                                   else
                                       X.ToPort();
                               },
                               Choose<C>(QStringLiteral("SMuted|same"), [](C& X) {
                                   return InquirysEvent(X) ? QStringLiteral("SMuted")
                                                           : QStringLiteral("same");
                               })));
}

void PatchOneStepConferenceTransfer(TControllerDef& Def)
{
    TMachineDef<C>& M = Def.Machine;
    const QString firstActive = QStringLiteral("SFirstCallActive");
    const QString muted = QStringLiteral("SMuted");
    // With the first call active, the conference's and the transfer's first call is the inquiry.
    M.InsertRowBefore(firstActive, QStringLiteral("conferenceTransfer"), QStringLiteral("makeConference"),
                      Row(
                          Is<MMakeConference>(),
                          [](C& X) {
                              // The values are copied out before Discard ends the message op
                              // points into. A conference of first 7 and second 9 goes out as 9
                              // and 7 with the conference id unchanged, addressed to the
                              // conference call that the guard has just created.
                              auto* op = X.As<MMakeConference>();
                              const int first = op->ContactId();
                              const int inquiry = op->ContactIdSecondCall();
                              const int conference = op->ContactIdConference();
                              X.Discard();
                              X.ForwardNew(
                                  std::make_unique<MMakeConference>(&X.C, inquiry, first, conference),
                                  ConferenceCid(X));
                          },
                          Same<C>(), G(QStringLiteral("CreateConferenceCall succeeds"), CreateConference)));
    // Reached when CreateConference returned false; it must follow directly, as it has no guard
    // and would otherwise hide the row that does the work.
    M.InsertRowAfter(firstActive, QStringLiteral("makeConference"), QStringLiteral("makeConference.failed"),
                     Row(Is<MMakeConference>(), [](C& X) {
                         X.Discard();
                         X.Failure(11001, TReason::noCall);
                     }));
    M.InsertRowAfter(firstActive, QStringLiteral("makeConference.failed"), QStringLiteral("transfer"),
                     Row(
                         Is<MTransferCall>(),
                         [](C& X) {
                             // As with the conference, the ids change places: first 7 and inquiry
                             // 9 become 9 and 7, and the request goes to 9, the held call.
                             auto* op = X.As<MTransferCall>();
                             const int first = op->ContactIdFirst();
                             const int inquiry = op->ContactIdInquiry();
                             X.Discard();
                             X.ForwardNew(std::make_unique<MTransferCall>(&X.C, inquiry, first), inquiry);
                         },
                         ToS(QStringLiteral("STransferInitiated"))));
    // Removed last, because makeConference was inserted with this row as its anchor.
    M.RemoveRow(firstActive, QStringLiteral("conferenceTransfer"));
    for (const QString& state : {firstActive, muted}) {
        // An inquiry call retrieved while a conference is being made is the active one again, so
        // the state follows it, but the server is not told of the step.
        M.ReplaceRow(state, QStringLiteral("unmuted.inquiry.conference"),
                     Row(Is<MCallUnMuted>(), Discard, ToS(QStringLiteral("SInquiryCallActive")),
                         G(QStringLiteral("inquiry call's; active MMakeConference"),
                           [](C& X) { return InquirysEvent(X) && Active<MMakeConference>(X); })));
        M.RemoveRow(state, QStringLiteral("unmuted.inquiry.conferenceFailed"));
        M.RemoveRow(state, QStringLiteral("unmuted.inquiry.transfer"));
    }
    // The mirror case for the first call, placed ahead of the alternate's row: the unhold is
    // swallowed and the controller goes to SFirstCallActive.
    M.InsertRowBefore(muted, QStringLiteral("unmuted.first.alternate"),
                      QStringLiteral("unmuted.first.conference"),
                      Row(Is<MCallUnMuted>(), Discard, ToS(firstActive),
                          G(QStringLiteral("first call's; active MMakeConference"),
                            [](C& X) { return FirstsEvent(X) && Active<MMakeConference>(X); })));
}

std::shared_ptr<const TControllerDef> MD1101stControllerDefinition()
{
    // Built at the first request and shared from then on; being const, it cannot be patched by
    // those who receive it.
    static const std::shared_ptr<const TControllerDef> def = std::make_shared<const TControllerDef>(Build());
    return def;
}

} // namespace telephony
