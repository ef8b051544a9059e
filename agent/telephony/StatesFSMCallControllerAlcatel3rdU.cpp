/*
 * Derives a controller definition from the Meridian first-party one and edits it by state and row
 * key, so whatever is not touched here behaves as in the base. Build changes the dispatch, which
 * sees a message before the states do, and then lets BuildCall and BuildTwoCalls change the rows;
 * a row joins a matcher, an action, a next state and a guard. Taking back the first call spans two
 * states: SCall answers it or starts waiting, and SRetrieveInitiated uses the field FAnswerSent to
 * keep the answer single. The finished definition is built once and shared as const.
 */
#include "agent/telephony/StatesFSMCallControllerAlcatel3rdU.h"

#include "agent/telephony/ControllerRowsU.h"
#include "agent/telephony/StatesFSMCallControllerMeridianMCA1stU.h"

namespace telephony
{

namespace
{

using namespace ctlrows;

bool FirstsEvent(C& X)
{
    return X.IsFirst(X.Cid());
}
bool InquirysEvent(C& X)
{
    return X.IsInquiry(X.Cid());
}

// Start values for SRetrieveInitiated. FDropCallPerformed is read again when an answer fails and
// decides whether the inquiry is then also reported as dropped; both rows that call this pass
// false.
TStateArgs RetrieveArgs(C& X, bool DropCallPerformed)
{
    return TStateArgs{{QStringLiteral("FDropCallPerformed"), DropCallPerformed},
                      {QStringLiteral("FContactIdInquiry"), X.As<MRetrieveCall>()->ContactIdInquiry()}};
}

// Shared by both retrieve rows of SCall. It tests the inquiry named in the request, so it may be
// called only while the current message is an MRetrieveCall.
bool RetrieveInquiryIdle(C& X)
{
    return X.IsIdle(X.As<MRetrieveCall>()->ContactIdInquiry());
}

// Makes a fresh accept request and forwards it to the call First. Both callers discard the message
// they are handling beforehand, so First has to be a copied id or come from the state.
void AcceptFirst(C& X, int First)
{
    X.ForwardNew(std::make_unique<MAcceptIncCall>(&X.C, First), First);
}

// Failures with these two reasons are kept out of both failure rows that this unit defines for
// SRetrieveInitiated, whatever function failed.
bool NoCallOrWrongState(C& X)
{
    const TReason reason = X.As<TOperationFailedMsg>()->Reason();
    return reason == TReason::noCall || reason == TReason::wrongState;
}

// The name of the request that failed, such as "MLineAnswer". The rows compare it to tell a failed
// answer, which ends the retrieve, from failures the retrieve can outlast.
QString FailedFunction(C& X)
{
    return X.As<TOperationFailedMsg>()->TapiFunction();
}

// A direct transfer is refused before any state sees it: failure 11003 notSupported from the
// active operation of origin gui (for one of origin server, the agent's operation then, or none).
TCtlDispatch DirectTransferRefusal()
{
    // The first function selects the message by its dynamic type, which is what allows the
    // static_cast in the second.
    return TCtlDispatch{
        [](const TQxMessage& M) { return dynamic_cast<const MDirectTransferCall*>(&M) != nullptr; },
        [](TFSMCallControllerMeridianMCA1st& Ctl, std::unique_ptr<TQxMessage> M) {
            // The scope must stay open until the failure message has been created and sent,
            // because that message is built from the controller's active operation. M is a
            // parameter and outlives this local, so the reference handed to the scope stays valid.
            TFSMCallController::TOperationScope operation(Ctl, *static_cast<MDirectTransferCall*>(M.get()));
            Ctl.SendMsgToTelePort(Ctl.CreateOpFailedMsg(11003, TReason::notSupported));
        }};
}

// Edits SCall and SRetrieveInitiated. New rows are placed relative to existing keys, so a row that
// serves as an anchor is removed only after the last insertion that names it.
void BuildCall(TMachineDef<C>& M)
{
    const QString call = QStringLiteral("SCall");
    const QString retrieve = QStringLiteral("SRetrieveInitiated");
    // MDirectTransferCall has no place in this matcher, since the dispatch answers it before a
    // state is asked.
    M.ReplaceRow(call, QStringLiteral("callOperation"),
                 Row(Is<MMuteCall, MUnMuteCall, MDropCall>(QStringLiteral("MMuteCall|MUnMuteCall|MDropCall")),
                     Forward));
    // The retrieve: drop the inquiry, or answer the first call when the switch offers it again (or
    // wait for it to ring).
    M.InsertRowBefore(call, QStringLiteral("retrieve.unhold"), QStringLiteral("retrieve.accept"),
                      Row(
                          Is<MRetrieveCall>(),
                          [](C& X) {
                              // The id is copied out before Discard gives up the request that
                              // holds it.
                              const int first = X.As<MRetrieveCall>()->ContactIdFirst();
                              X.Discard();
                              AcceptFirst(X, first);
                          },
                          ToS(retrieve,
                              [](C& X) {
                                  TStateArgs args = RetrieveArgs(X, false);
                                  // Tells the next state that the answer is already out, so a late
                                  // MRingingDetected is only discarded there.
                                  args.insert(QStringLiteral("FAnswerSent"), true);
                                  return args;
                              }),
                          G(QStringLiteral("inquiry call idle; first call offering"), [](C& X) {
                              auto list = X.List();
                              return RetrieveInquiryIdle(X) && list &&
                                     list->IsInOfferingCallState(X.As<MRetrieveCall>()->ContactIdFirst());
                          })));
    // FAnswerSent is not among these arguments, so it reads as false and the first ringing in
    // SRetrieveInitiated sends the answer.
    M.InsertRowBefore(call, QStringLiteral("retrieve.unhold"), QStringLiteral("retrieve.wait"),
                      Row(Is<MRetrieveCall>(), Discard,
                          ToS(retrieve, [](C& X) { return RetrieveArgs(X, false); }),
                          G(QStringLiteral("inquiry call idle"), RetrieveInquiryIdle)));
    // Safe to remove only now, as both rows above used it as their anchor; from here on a retrieve
    // in SCall no longer unholds.
    M.RemoveRow(call, QStringLiteral("retrieve.unhold"));
    M.RemoveRow(call, QStringLiteral("muted.directTransfer"));
    M.RemoveRow(call, QStringLiteral("dropped.first.inquiryNone"));
    M.InsertRowAfter(call, QStringLiteral("connected"), QStringLiteral("ringing"),
                     Row(Is<MRingingDetected>(), Discard));

    // The end of the inquiry is expected during a retrieve, so it is swallowed and the machine
    // goes on waiting for the first call.
    M.ReplaceRow(
        retrieve, QStringLiteral("dropped.inquiry"),
        Row(Is<MCallDropped>(), Discard, Same<C>(), G(QStringLiteral("inquiry call's"), InquirysEvent)));
    // The first call is answered once: the ringing that made the call list show it offering can
    // reach this state after the retrieve already answered it (a second answer would fail the
    // retrieve at the switch).
    M.InsertRowAfter(retrieve, QStringLiteral("dropped.inquiry"), QStringLiteral("ringing"),
                     Row(
                         Is<MRingingDetected>(),
                         [](C& X) {
                             X.Discard();
                             // Set together with the answer. After retrieve.wait, the first
                             // ringing finds false, sets true and answers; a second one fails the
                             // guard and falls to ringing.answered, which drops it.
                             X.S.SetField(QStringLiteral("FAnswerSent"), true);
                             AcceptFirst(X, X.FirstCid());
                         },
                         Same<C>(), G(QStringLiteral("no answer sent"), [](C& X) {
                             return !X.S.Field(QStringLiteral("FAnswerSent")).toBool();
                         })));
    M.InsertRowAfter(retrieve, QStringLiteral("ringing"), QStringLiteral("ringing.answered"),
                     Row(Is<MRingingDetected>(), Discard));
    // Failures of other functions are passed on without leaving the retrieve. MLineAnswer is
    // excluded because failed.answer handles it with a change of state, and MLineDrop is matched
    // by neither row.
    M.ReplaceRow(
        retrieve, QStringLiteral("failed"),
        Row(Is<TOperationFailedMsg>(), CompleteAndSend, Same<C>(),
            G(QStringLiteral("neither noCall nor wrongState; neither MLineDrop nor MLineAnswer"), [](C& X) {
                return !NoCallOrWrongState(X) && FailedFunction(X) != QLatin1StringView("MLineDrop") &&
                       FailedFunction(X) != QLatin1StringView("MLineAnswer");
            })));
    M.InsertRowBefore(
        retrieve, QStringLiteral("failed.unhold"), QStringLiteral("failed.answer"),
        Row(
            Is<TOperationFailedMsg>(),
            [](C& X) {
                // Both values are taken before CompleteAndSend, so finishing the operation cannot
                // alter them. With FDropCallPerformed true and no special retrieve, the failure
                // goes out first and MCallDropped for the inquiry follows; otherwise the failure
                // goes alone.
                const bool report =
                    X.S.Field(QStringLiteral("FDropCallPerformed")).toBool() && !RetrieveSpecial(X);
                const int inquiry = X.InquiryCid();
                X.CompleteAndSend();
                if (report)
                    Send(X, std::make_unique<MCallDropped>(&X.C, inquiry));
            },
            ToS(call), G(QStringLiteral("neither noCall nor wrongState; MLineAnswer"), [](C& X) {
                return !NoCallOrWrongState(X) && FailedFunction(X) == QLatin1StringView("MLineAnswer");
            })));
    M.RemoveRow(retrieve, QStringLiteral("failed.unhold"));
}

// The inquiry's events while a conference or transfer from the first call is under way.
void BuildTwoCalls(TMachineDef<C>& M)
{
    // The action and the next state are chosen independently. A conference or alternate in
    // progress hides the event from the port, while any other case passes it on; the move to
    // SMuted depends only on whether the event is the inquiry's.
    M.ReplaceRow(QStringLiteral("SInquiryCallActive"), QStringLiteral("muted"),
                 Row(
                     Is<MCallMuted>(),
                     [](C& X) {
                         if (Active<MMakeConference>(X) || Active<MAlternateCalls>(X))
                             X.Discard();
                         else
                             X.ToPort();
                     },
                     Choose<C>(QStringLiteral("SMuted|same"), [](C& X) {
                         return InquirysEvent(X) ? QStringLiteral("SMuted") : QStringLiteral("same");
                     })));

    const QString firstActive = QStringLiteral("SFirstCallActive");
    // Sent to the calls at once, first and inquiry exchanged (the first call is the active one).
    M.InsertRowBefore(firstActive, QStringLiteral("conferenceTransfer"), QStringLiteral("makeConference"),
                      Row(
                          Is<MMakeConference>(),
                          [](C& X) {
                              // With first 5, inquiry 7 and conference 9, the request forwarded is
                              // (7, 5, 9). It is built before Discard because op points into the
                              // message being discarded.
                              auto* op = X.As<MMakeConference>();
                              auto built = std::make_unique<MMakeConference>(&X.C, op->ContactIdInquiry(),
                                                                             op->ContactIdFirst(),
                                                                             op->ContactIdConference());
                              X.Discard();
                              X.ForwardNew(std::move(built), ConferenceCid(X));
                          },
                          Same<C>(), G(QStringLiteral("CreateConferenceCall succeeds"), CreateConference)));
    M.InsertRowBefore(firstActive, QStringLiteral("conferenceTransfer"),
                      QStringLiteral("makeConference.failed"), Row(Is<MMakeConference>(), [](C& X) {
                          X.Discard();
                          X.Failure(11001, TReason::noCall);
                      }));
    M.InsertRowBefore(firstActive, QStringLiteral("conferenceTransfer"), QStringLiteral("transfer"),
                      Row(
                          Is<MTransferCall>(),
                          [](C& X) {
                              // The ids are exchanged as for the conference: first 5 and inquiry 7
                              // go out as (7, 5), addressed to call 7.
                              auto* op = X.As<MTransferCall>();
                              const int first = op->ContactIdFirst();
                              const int inquiry = op->ContactIdInquiry();
                              X.Discard();
                              X.ForwardNew(std::make_unique<MTransferCall>(&X.C, inquiry, first), inquiry);
                          },
                          ToS(QStringLiteral("STransferInitiated"))));
    M.RemoveRow(firstActive, QStringLiteral("conferenceTransfer"));

    // Yields the key together with its row, so that the two states in the loop below get the same
    // reaction: the inquiry's unmute during a conference makes the inquiry the active call.
    const auto inquiryConference = [](const QString& State, const QString& Key) {
        return std::make_pair(Key, Row(Is<MCallUnMuted>(), Discard, ToS(State),
                                       G(QStringLiteral("inquiry call's; active MMakeConference"), [](C& X) {
                                           return InquirysEvent(X) && Active<MMakeConference>(X);
                                       })));
    };
    for (const QString& state : {firstActive, QStringLiteral("SMuted")}) {
        auto [key, row] = inquiryConference(QStringLiteral("SInquiryCallActive"),
                                            QStringLiteral("unmuted.inquiry.conference"));
        M.ReplaceRow(state, key, row);
        M.RemoveRow(state, QStringLiteral("unmuted.inquiry.conferenceFailed"));
        M.RemoveRow(state, QStringLiteral("unmuted.inquiry.transfer"));
    }
    // The counterpart for the first call: if it is the one unmuted while the conference is being
    // made, SMuted gives way to SFirstCallActive. It precedes the alternate row so that the
    // conference case is tested first.
    M.InsertRowBefore(QStringLiteral("SMuted"), QStringLiteral("unmuted.first.alternate"),
                      QStringLiteral("unmuted.first.conference"),
                      Row(Is<MCallUnMuted>(), Discard, ToS(firstActive),
                          G(QStringLiteral("first call's; active MMakeConference"),
                            [](C& X) { return FirstsEvent(X) && Active<MMakeConference>(X); })));

    // A conference refuses mute and unmute; its hold events take the default row.
    const QString conference = QStringLiteral("SConference");
    // Stands ahead of callOperation.conference so that mute and unmute are refused before the
    // general call-operation rows can match them.
    M.InsertRowBefore(conference, QStringLiteral("callOperation.conference"), QStringLiteral("muteUnmute"),
                      Row(Is<MMuteCall, MUnMuteCall>(QStringLiteral("MMuteCall|MUnMuteCall")), [](C& X) {
                          X.LogState(TLogType::Debug, QStringLiteral("Operation invalid in state"));
                          X.Failure(11003, TReason::notSupported);
                          X.Discard();
                      }));
    for (const char* key : {"unmuted.unmute", "unmuted", "muted.mute", "muted"})
        M.RemoveRow(conference, QString::fromLatin1(key));
}

TControllerDef Build()
{
    TControllerDef def =
        DeriveMeridianMCA1stControllerDefinition(QStringLiteral("TFSMCallControllerAlcatel3rd"));
    // M refers into def, so every edit through it is part of the definition returned at the end.
    TMachineDef<C>& M = def.Machine;
    def.StartedText = QStringLiteral(" Switch: Alcatel 3:rd party");
    // Has to precede the telephony entry, or that entry could take the direct transfer first.
    def.Dispatch.InsertBefore(QStringLiteral("telephony"), QStringLiteral("directTransferCall"),
                              DirectTransferRefusal());
    // The same branch with the entry naming the shut-down.
    TCtlDispatch broken = def.Dispatch.At(QStringLiteral("connectionBroken"));
    // Only Handle is exchanged in the copied entry; its matching stays that of the base.
    broken.Handle = [](TFSMCallControllerMeridianMCA1st& Ctl, std::unique_ptr<TQxMessage> Msg) {
        Log(TLogType::Debug, Ctl.ClassName(), QStringLiteral("Execute"),
            QStringLiteral("Got TConnectionBrokenMsg - Closing down Telephony module"));
        // The message is freed before the shutdown begins; nothing below needs it.
        Msg.reset();
        Ctl.StopTelephony();
    };
    def.Dispatch.Replace(QStringLiteral("connectionBroken"), std::move(broken));

    // A failure is always completed and sent (a failed call leaves a parked call listed).
    M.RemoveRow(QStringLiteral("SNoCall"), QStringLiteral("failed.makeCallParked"));
    BuildCall(M);
    BuildTwoCalls(M);
    return def;
}

} // namespace

std::shared_ptr<const TControllerDef> AlcatelThirdControllerDefinition()
{
    // A local static is initialised once, even when several threads make the first call together;
    // later calls return the same const definition.
    static const std::shared_ptr<const TControllerDef> def = std::make_shared<const TControllerDef>(Build());
    return def;
}

} // namespace telephony
