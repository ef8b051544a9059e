/*
 * Turns the Meridian first-party definition into one for a line that reconnects the first call by
 * itself when the inquiry ends. PatchCall decides what SCall forwards, refuses or answers on the
 * spot, PatchRetrieveInitiated handles the wait for the first call, and Build narrows the
 * operations of the two-call and conference states. Requests that are not possible get a shared
 * refusal row. Outside the machine, a device hook tracks the line current on the controller
 * object.
 */
#include "agent/telephony/StatesFSMCallControllerCentrexU.h"

#include "agent/telephony/ControllerRowsU.h"
#include "agent/telephony/FSMCallControllerCentrexU.h"
#include "agent/telephony/StatesFSMCallControllerMD1101stU.h"
#include "agent/telephony/StatesFSMCallControllerMeridianMCA1stU.h"

namespace telephony
{

namespace
{

using namespace ctlrows;

// The not-supported refusal: Debug "Operation not supported in state", 11003 notSupported.
TCtlRow NotSupportedRow(TNamedTest<C> Matcher)
{
    // The matcher is the only part that differs between uses, so all refusals made here log and
    // report alike.
    return Row(std::move(Matcher), [](C& X) {
        X.LogState(TLogType::Debug, QStringLiteral("Operation not supported in state"));
        X.Failure(11003, TReason::notSupported);
        X.Discard();
    });
}

bool FirstsEvent(C& X)
{
    return X.IsFirst(X.Cid());
}
bool InquirysEvent(C& X)
{
    return X.IsInquiry(X.Cid());
}

// The line current's notices: Param1's top byte 2; bit 2 set means current detected.
void LineCurrent(TFSMCallControllerMeridianMCA1st& Ctl, const MDevSpecific& Msg)
{
    // The qualified call runs the base handling for every device message, before the filter below
    // drops those that are not about line current.
    Ctl.TFSMCallController::HandleDevSpecificMsg(Msg);
    if ((Msg.Param1() >> 24) != 2)
        return;
    // For example, 0x02000004 has top byte 2 and bit 2 set, so the current is detected and the
    // flag becomes false; 0x02000000 means lost and sets it to true; 0x01000004 never gets here.
    const bool detected = (Msg.Param1() & 4u) != 0;
    Log(TLogType::Debug, Ctl.ClassName(), QStringLiteral("HandleDevSpecificMsg"),
        detected ? QStringLiteral("Got Line current detected") : QStringLiteral("Got Line current lost"), {QString()});
    // The hook is declared for the base controller, while the flag belongs to the Centrex class,
    // hence the checked cast.
    if (auto* centrex = dynamic_cast<TFSMCallControllerCentrex*>(&Ctl))
        centrex->SetLineCurrentLostSent(!detected);
}

// Start values for SRetrieveInitiated, read from the retrieve request; failed.unhold later looks
// at FDropCallPerformed to decide on a drop report.
TStateArgs RetrieveArgs(C& X, bool DropCallPerformed)
{
    return TStateArgs{{QStringLiteral("FDropCallPerformed"), DropCallPerformed},
                      {QStringLiteral("FContactIdInquiry"), X.As<MRetrieveCall>()->ContactIdInquiry()}};
}

void PatchCall(TMachineDef<C>& M)
{
    const QString call = QStringLiteral("SCall");
    // MDropCall is left out of this matcher because the three dropCall rows below decide it by
    // contact id.
    M.ReplaceRow(call, QStringLiteral("callOperation"),
                 Row(Is<MDirectTransferCall, MMuteCall, MUnMuteCall>(
                         QStringLiteral("MDirectTransferCall|MMuteCall|MUnMuteCall")),
                     Forward));
    M.InsertRowAfter(call, QStringLiteral("callOperation"), QStringLiteral("dropCall.first"),
                     Row(Is<MDropCall>(), Forward, Same<C>(), G(QStringLiteral("first call's"), FirstsEvent)));
    // The unguarded last resort for drops. With first call 5 and inquiry 7, a drop of 5 is
    // forwarded by dropCall.first, a drop of 99 by dropCall.unknownId, and a drop of 7 ends here
    // with 11003.
    M.InsertRowAfter(call, QStringLiteral("dropCall.first"), QStringLiteral("dropCall"), NotSupportedRow(Is<MDropCall>()));
    // A contact id no call has is no call (11001 noCall), as on every line.
    M.InsertRowBefore(call, QStringLiteral("dropCall"), QStringLiteral("dropCall.unknownId"),
                      Row(Is<MDropCall>(), Forward, Same<C>(), G(QStringLiteral("contact id of no listed call"), [](C& X) {
                              auto list = X.List();
                              // Without a call list every id counts as unknown, so the drop is
                              // forwarded and not refused as unsupported.
                              return !(list && list->IsValidContactId(X.Cid()));
                          })));
    // The inquiry call is made in the normal initial state and dialled with MMakeCall.
    M.ReplaceRow(call, QStringLiteral("initiateInquiry"),
                 Row(
                     Is<MInitiateInquiry>(),
                     [](C& X) {
                         auto* op = X.As<MInitiateInquiry>();
                         const int inquiry = op->ContactIdInquiry();
                         // Built while op is still valid, since Discard gives up the message that
                         // holds the destination address.
                         auto make = std::make_unique<MMakeCall>(&X.C, inquiry, op->DestAddress());
                         X.Discard();
                         X.ForwardNew(std::move(make), inquiry);
                     },
                     Same<C>(), G(QStringLiteral("CreateInquiryCallInitialNormal succeeds"), [](C& X) {
                         auto list = X.List();
                         // The guard itself creates the inquiry call, so the call already exists
                         // when the action forwards MMakeCall to it.
                         return list && list->CreateInquiryCallInitialNormal(X.As<MInitiateInquiry>()->ContactIdInquiry());
                     })));
    // The retrieve never unholds: the switch reconnects the first call when the inquiry ends.
    M.InsertRowBefore(call, QStringLiteral("retrieve.unhold"), QStringLiteral("retrieve.reestablished"),
                      Row(
                          Is<MRetrieveCall>(),
                          [](C& X) {
                              // The retrieve is answered on the spot, without a change of state:
                              // the inquiry leaves the list first, then MCallRetrieved reports
                              // both ids. Without a list only the removal is skipped.
                              auto* op = X.As<MRetrieveCall>();
                              const int first = op->ContactIdFirst();
                              const int inquiry = op->ContactIdInquiry();
                              X.LogState(TLogType::Debug, QStringLiteral("Retrieve Call - First call already reestablished"));
                              if (auto list = X.List())
                                  list->RemoveInquiryCall();
                              Send(X, std::make_unique<MCallRetrieved>(&X.C, first, inquiry));
                              X.Discard();
                          },
                          Same<C>(), G(QStringLiteral("first call connected"), [](C& X) {
                              return IsConnected(X, X.As<MRetrieveCall>()->ContactIdFirst());
                          })));
    // Reached when the first call is not connected yet. The key is kept from the base, but the row
    // sends no request; it discards the message and waits in SRetrieveInitiated.
    M.ReplaceRow(call, QStringLiteral("retrieve.unhold"),
                 Row(Is<MRetrieveCall>(), Discard, ToS(QStringLiteral("SRetrieveInitiated"), [](C& X) { return RetrieveArgs(X, false); }),
                     G(QStringLiteral("inquiry call idle"),
                       [](C& X) { return X.IsIdle(X.As<MRetrieveCall>()->ContactIdInquiry()); })));
}

void PatchRetrieveInitiated(TMachineDef<C>& M)
{
    const QString retrieve = QStringLiteral("SRetrieveInitiated");
    // True when the reason is none of the three that both failure rows below leave alone.
    const auto none = [](C& X) {
        const TReason r = X.As<TOperationFailedMsg>()->Reason();
        return r != TReason::noCall && r != TReason::wrongState && r != TReason::notSupported;
    };
    const auto function = [](C& X) { return X.As<TOperationFailedMsg>()->TapiFunction(); };
    M.ReplaceRow(retrieve, QStringLiteral("dropped.inquiry"),
                 Row(Is<MCallDropped>(), Discard, Same<C>(), G(QStringLiteral("inquiry call's"), InquirysEvent)));
    M.ReplaceRow(retrieve, QStringLiteral("failed"),
                 Row(Is<TOperationFailedMsg>(), CompleteAndSend, Same<C>(),
                     G(QStringLiteral("neither noCall, wrongState nor notSupported; neither MLineDrop nor MLineUnhold"),
                       [=](C& X) {
                           return none(X) && function(X) != QLatin1StringView("MLineDrop") &&
                                  function(X) != QLatin1StringView("MLineUnhold");
                       })));
    M.ReplaceRow(retrieve, QStringLiteral("failed.unhold"),
                 Row(
                     Is<TOperationFailedMsg>(),
                     [](C& X) {
                         // Report and id are read before the operation is completed, so completion
                         // cannot change them. MCallDropped follows the failure only if
                         // FDropCallPerformed is true and the retrieve is not a special one.
                         const bool report = X.S.Field(QStringLiteral("FDropCallPerformed")).toBool() && !RetrieveSpecial(X);
                         const int inquiry = X.InquiryCid();
                         X.CompleteAndSend();
                         if (report)
                             Send(X, std::make_unique<MCallDropped>(&X.C, inquiry));
                     },
                     ToS(QStringLiteral("SCall")),
                     G(QStringLiteral("neither noCall, wrongState nor notSupported; MLineUnhold"),
                       [=](C& X) { return none(X) && function(X) == QLatin1StringView("MLineUnhold"); })));
}

TControllerDef Build()
{
    TControllerDef def = DeriveMeridianMCA1stControllerDefinition(QStringLiteral("TFSMCallControllerCentrex"));
    def.StartedText = QStringLiteral(" Switch: Centrex");
    def.DevSpecific = LineCurrent;
    TMachineDef<C>& M = def.Machine;
    PatchSingleFailureRow(def);
    PatchCall(M);
    PatchRetrieveInitiated(M);

    const QString inquiryActive = QStringLiteral("SInquiryCallActive");
    // The inherited key covered more than the drop; narrowing it to MDropCall leaves mute to the
    // refusal row inserted right after it.
    M.ReplaceRow(inquiryActive, QStringLiteral("dropMute"), Row(Is<MDropCall>(), Forward));
    M.InsertRowAfter(inquiryActive, QStringLiteral("dropMute"), QStringLiteral("mute"), NotSupportedRow(Is<MMuteCall>()));
    M.InsertRowAfter(inquiryActive, QStringLiteral("connected"), QStringLiteral("ringback"),
                     Row(Is<MRingbackDetected>(), ToPort));
    PatchInquiryMutedRow(def);

    M.ReplaceRow(QStringLiteral("SFirstCallActive"), QStringLiteral("mute"), NotSupportedRow(Is<MMuteCall>()));
    PatchOneStepConferenceTransfer(def);

    // A conference refuses mute and unmute; its redirection rows keep the drop only.
    const auto muteOps = Is<MMuteCall, MUnMuteCall>(QStringLiteral("MMuteCall|MUnMuteCall"));
    const QString conference = QStringLiteral("SConference");
    const TStateDef<C>& reference = MeridianMCA1stControllerDefinition()->Machine.State(conference);
    for (const char* key : {"callOperation.conference", "callOperation"}) {
        // Copies the reference row and changes only its matcher, so action, guard and next state
        // stay as they are there, and the reference definition itself is not modified.
        TCtlRow row = reference.Rows.At(QString::fromLatin1(key));
        row.Matcher = Is<MDropCall>();
        M.ReplaceRow(conference, QString::fromLatin1(key), row);
    }
    // Mute and unmute get this far because both callOperation rows now match the drop alone.
    M.InsertRowAfter(conference, QStringLiteral("callOperation"), QStringLiteral("muteUnmute"), NotSupportedRow(muteOps));
    for (const char* state : {"SConferencePartTerminated1", "SConferencePartTerminated2"}) {
        const QString name = QString::fromLatin1(state);
        // The refusal is inserted before the loop removes "mute", which is its anchor.
        M.InsertRowBefore(name, QStringLiteral("mute"), QStringLiteral("muteUnmute"), NotSupportedRow(muteOps));
        for (const char* key : {"mute", "unmute.parked", "unmute"})
            M.RemoveRow(name, QString::fromLatin1(key));
    }
    return def;
}

} // namespace

std::shared_ptr<const TControllerDef> CentrexControllerDefinition()
{
    // Built by the first caller and shared by all later ones, so it must not depend on anything
    // that changes between calls.
    static const std::shared_ptr<const TControllerDef> def = std::make_shared<const TControllerDef>(Build());
    return def;
}

} // namespace telephony
