#include "agent/telephony/StatesFSMCallControllerdApcU.h"

#include "agent/telephony/ControllerRowsU.h"
#include "agent/telephony/StatesFSMCallControllerMeridianMCA1stU.h"

namespace telephony
{

namespace
{

using namespace ctlrows;

// A direct transfer is refused before any state sees it: failure 11003 notSupported, named
// "directTransferCall" whatever its origin.
TCtlDispatch DirectTransferRefusal()
{
    return TCtlDispatch{
        [](const TQxMessage& M) { return dynamic_cast<const MDirectTransferCall*>(&M) != nullptr; },
        [](TFSMCallControllerMeridianMCA1st& Ctl, std::unique_ptr<TQxMessage> M) {
            auto* op = static_cast<MDirectTransferCall*>(M.get());
            TFSMCallController::TOperationScope operation(Ctl, *op);
            auto failure = Ctl.CreateOpFailedMsg(11003, TReason::notSupported);
            failure->SetActiveOperation(op->ClassName());
            Ctl.SendMsgToTelePort(std::move(failure));
        }};
}

TControllerDef Build()
{
    TControllerDef def = DeriveMeridianMCA1stControllerDefinition(QStringLiteral("TFSMCallControllerdApc"));
    TMachineDef<C>& M = def.Machine;
    def.StartedText = QStringLiteral(" Switch: dApc");
    def.Dispatch.InsertBefore(QStringLiteral("telephony"), QStringLiteral("directTransferCall"),
                              DirectTransferRefusal());

    // The switch refuses a make or an answer for want of resources (LINEERR_RESOURCEUNAVAIL).
    M.InsertRowBefore(QStringLiteral("SNoCall"), QStringLiteral("failed"), QStringLiteral("failed.resourceUnavailable"),
                      Row(
                          Is<TOperationFailedMsg>(),
                          [](C& X) {
                              X.As<TOperationFailedMsg>()->SetReason(TReason::resourceUnavailable);
                              X.CompleteAndSend();
                          },
                          Same<C>(), G(QStringLiteral("active MMakeCall or MAcceptIncCall; error 11010"), [](C& X) {
                              return (Active<MMakeCall>(X) || Active<MAcceptIncCall>(X)) &&
                                     X.As<TOperationFailedMsg>()->ErrorNum() == 11010;
                          })));

    // No retrieve while the first call is alone.
    const QString call = QStringLiteral("SCall");
    M.InsertRowBefore(call, QStringLiteral("retrieve.unhold"), QStringLiteral("retrieve"),
                      Row(Is<MRetrieveCall>(), [](C& X) {
                          X.Failure(11003, TReason::wrongState);
                          X.Discard();
                      }));
    M.RemoveRow(call, QStringLiteral("retrieve.unhold"));
    M.RemoveRow(call, QStringLiteral("retrieve.drop"));

    // The switch takes the first call off hold once the inquiry is dropped: its MCallUnMuted
    // completes the retrieve.
    M.ReplaceRow(QStringLiteral("SRetrieveInitiated"), QStringLiteral("dropped.inquiry"),
                 Row(Is<MCallDropped>(), Discard, Same<C>(),
                     G(QStringLiteral("inquiry call's"), [](C& X) { return X.IsInquiry(X.Cid()); })));
    return def;
}

} // namespace

std::shared_ptr<const TControllerDef> DapcControllerDefinition()
{
    static const std::shared_ptr<const TControllerDef> def = std::make_shared<const TControllerDef>(Build());
    return def;
}

} // namespace telephony
