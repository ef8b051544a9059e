/*
 * Builds the state table and dispatch of a third-party controller from the derived Meridian
 * definition, and hands out derived copies for further patching. A direct transfer is refused in
 * the dispatch, before the state machine sees it, while the mute refusals are rows of the single
 * states. Patches shared with the first-party MD110 controller are applied to the same definition
 * between the local ones.
 */
#include "agent/telephony/StatesFSMCallControllerMD1103rdU.h"

#include "agent/telephony/ControllerRowsU.h"
#include "agent/telephony/StatesFSMCallControllerMD1101stU.h"
#include "agent/telephony/StatesFSMCallControllerMeridianMCA1stU.h"

namespace telephony
{

namespace
{

using namespace ctlrows;

TControllerDef Build()
{
    TControllerDef def =
        DeriveMeridianMCA1stControllerDefinition(QStringLiteral("TFSMCallControllerMD1103rd"));
    def.StartedText = QStringLiteral(" Switch: MD110 3:rd party");
    // Placed ahead of the telephony entry so that the refusal gets the message first; behind it,
    // the general entry could take the direct transfer.
    def.Dispatch.InsertBefore(QStringLiteral("telephony"), QStringLiteral("directTransferCall"),
                              DirectTransferRefusal());
    TMachineDef<C>& M = def.Machine;
    PatchSingleFailureRow(def);
    PatchInquiryWithoutDestination(def);

    // A special inquiry is reported at its ringback, as the reference does at the connection.
    M.ReplaceRow(QStringLiteral("SCall"), QStringLiteral("ringback.special"),
                 Row(
                     Is<MRingbackDetected>(),
                     [](C& X) {
                         Send(X,
                              std::make_unique<MSpecialInquiryInitiated>(&X.C, X.FirstCid(), X.InquiryCid()));
                         X.Discard();
                     },
                     Choose<C>(QStringLiteral("SInquiryCallActive|same"),
                               [](C& X) {
                                   // Only the inquiry call's own ringback changes the state; the
                                   // ringback of another call leaves the controller in SCall.
                                   return X.IsInquiry(X.Cid()) ? QStringLiteral("SInquiryCallActive")
                                                               : QStringLiteral("same");
                               }),
                     G(QStringLiteral("initiate-special"), InitiateSpecial)));

    const QString inquiryActive = QStringLiteral("SInquiryCallActive");
    // The joint drop and mute row is narrowed to the drop, which leaves mute to the refusal row
    // inserted after it.
    M.ReplaceRow(inquiryActive, QStringLiteral("dropMute"), Row(Is<MDropCall>(), Forward));
    M.InsertRowAfter(inquiryActive, QStringLiteral("dropMute"), QStringLiteral("mute"),
                     MuteRefusalRow(Is<MMuteCall>()));
    PatchInquiryMutedRow(def);

    M.ReplaceRow(QStringLiteral("SFirstCallActive"), QStringLiteral("mute"), MuteRefusalRow(Is<MMuteCall>()));
    PatchOneStepConferenceTransfer(def);

    const auto muteOps = Is<MMuteCall, MUnMuteCall>(QStringLiteral("MMuteCall|MUnMuteCall"));
    M.InsertRowBefore(QStringLiteral("SConference"), QStringLiteral("callOperation.conference"),
                      QStringLiteral("muteUnmute"), MuteRefusalRow(muteOps));
    // One refusal row takes the place of three. It is inserted before the removals because it uses
    // the row "mute" as its anchor, which is gone afterwards.
    for (const char* state : {"SConferencePartTerminated1", "SConferencePartTerminated2"}) {
        const QString name = QString::fromLatin1(state);
        M.InsertRowBefore(name, QStringLiteral("mute"), QStringLiteral("muteUnmute"),
                          MuteRefusalRow(muteOps));
        for (const char* key : {"mute", "unmute.parked", "unmute"})
            M.RemoveRow(name, QString::fromLatin1(key));
    }
    return def;
}

} // namespace

// The first function selects the message by its dynamic type, which is what makes the unchecked
// static_cast in the second one valid.
TCtlDispatch DirectTransferRefusal()
{
    return TCtlDispatch{
        [](const TQxMessage& M) { return dynamic_cast<const MDirectTransferCall*>(&M) != nullptr; },
        [](TFSMCallControllerMeridianMCA1st& Ctl, std::unique_ptr<TQxMessage> M) {
            // The scope has to exist before the failure is created, so that the failure can name
            // this operation. It refers to the message owned by the parameter M, which outlives
            // it.
            TFSMCallController::TOperationScope operation(Ctl, *static_cast<MDirectTransferCall*>(M.get()));
            Ctl.SendMsgToTelePort(Ctl.CreateOpFailedMsg(11003, TReason::notSupported));
        }};
}

std::shared_ptr<const TControllerDef> MD1103rdControllerDefinition()
{
    static const std::shared_ptr<const TControllerDef> def = std::make_shared<const TControllerDef>(Build());
    return def;
}

TControllerDef DeriveMD1103rdControllerDefinition(const QString& VariantName)
{
    const TControllerDef& base = *MD1103rdControllerDefinition();
    // The copy keeps the started text and the dispatch with its refusal; only the machine is
    // replaced by one derived under the new name.
    TControllerDef def = base;
    def.Machine = base.Machine.Derive(VariantName);
    return def;
}

} // namespace telephony
