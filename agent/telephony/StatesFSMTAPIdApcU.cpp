#include "agent/telephony/StatesFSMTAPIdApcU.h"

#include "agent/telephony/StatesFSMTAPIAlcatel3rdU.h"
#include "agent/telephony/StatesFSMTAPIMeridianMCA1stU.h"
#include "agent/telephony/TapiRowsU.h"

namespace telephony
{

namespace
{

using namespace taprows;

TNamedTest<C> DropNotSent()
{
    return Test<C>(QStringLiteral("FDropMsgSent is false"),
                   [](C& X) { return !X.S.Field(QStringLiteral("FDropMsgSent")).toBool(); });
}

void DropOnce(C& X)
{
    X.Post(std::make_unique<MLineDrop>(&X.M, X.P->ContactId()));
    X.S.SetField(QStringLiteral("FDropMsgSent"), true);
    X.ReplyAck();
}

// A row of the Alcatel definition, as this variant's own.
TTapiRow AlcatelRow(const TTapiMachineDef& Alcatel, const QString& State, const QString& Key)
{
    TTapiRow row = Alcatel.Machine.State(State).Rows.At(Key);
    row.PatchedBy.clear();
    return row;
}

TTapiMachineDef Build()
{
    TTapiMachineDef def = DeriveMeridianMCA1stTapiDefinition(QStringLiteral("TFSMTAPIdApc"),
                                                             QStringLiteral("StatesFSMTAPIdApcU"));
    TMachineDef<C>& M = def.Machine;
    const TTapiMachineDef& alcatel = *AlcatelThirdTapiDefinition();
    const QString established = QStringLiteral("SCallEstablished");
    const QString parked = QStringLiteral("SParked");
    const QString dropInitiated = QStringLiteral("SDropInitiated");
    const QString inquiryState = QStringLiteral("SInquiryPlaceInQInitiated");

    // Only a call dialled as an inquiry is one; the flag never changes.
    def.InquiryFlag = [](TCallKind Kind) { return Kind == TCallKind::InquiryDial; };

    // An inquiry call is dropped once the far end is reached (the switch refuses the drop of a
    // consultation call still being dialled).
    M.InsertRowBefore(QStringLiteral("SOffHook"), QStringLiteral("dropCall"), QStringLiteral("dropCall.inquiry"),
                      Row(IsP<MDropCall>(), Ack, To<C>(dropInitiated),
                          Test<C>(QStringLiteral("IsInquiryCall"), [](C& X) { return X.M.IsInquiryCall(); })));
    M.InsertRowBefore(dropInitiated, QStringLiteral("progress.first"), QStringLiteral("dialling.first"),
                      Row(IsAny<MDialtone, MDialing, MProceeding>(QStringLiteral("MDialtone|MDialing|MProceeding")),
                          DropOnce, Same<C>(),
                          Test<C>(QStringLiteral("FDropMsgSent is false; not IsInquiryCall"), [](C& X) {
                              return !X.S.Field(QStringLiteral("FDropMsgSent")).toBool() && !X.M.IsInquiryCall();
                          })));
    M.ReplaceRow(dropInitiated, QStringLiteral("progress.first"),
                 Row(IsAny<MRingback, MSpecialInfo, MBusy, MConnected>(
                         QStringLiteral("MRingback|MSpecialInfo|MBusy|MConnected")),
                     DropOnce, Same<C>(), DropNotSent()));

    // No direct transfer: the default row refuses it.
    M.RemoveRow(established, QStringLiteral("directTransferCall"));
    M.RemoveRow(parked, QStringLiteral("directTransferCall"));

    // SParked: the call comes back first, then the inquiry or the drop into the queue goes on.
    M.ReplaceRow(parked, QStringLiteral("initiateInquiry"), AlcatelRow(alcatel, parked, QStringLiteral("initiateInquiry")));
    M.ReplaceRow(parked, QStringLiteral("placeInQueue.dropCall"),
                 AlcatelRow(alcatel, parked, QStringLiteral("placeInQueue.dropCall")));
    M.DropState(QStringLiteral("SInquiryDirectTransferPlaceInQInitiated"));
    M.TakeState(alcatel.Machine, inquiryState);

    // A call that connects after its end was seen is dropped.
    M.InsertRowBefore(QStringLiteral("SIdle"), QStringLiteral("event"), QStringLiteral("connected"),
                      Row(IsP<MConnected>(), PostSimple<MLineDrop>()));

    def.ReplyErrorFallback.Remove(QStringLiteral("SInquiryDirectTransferPlaceInQInitiated"));
    def.ReplyErrorFallback.Add(inquiryState, parked);
    return def;
}

} // namespace

std::shared_ptr<const TTapiMachineDef> DapcTapiDefinition()
{
    static const std::shared_ptr<const TTapiMachineDef> def = std::make_shared<const TTapiMachineDef>(Build());
    return def;
}

} // namespace telephony
