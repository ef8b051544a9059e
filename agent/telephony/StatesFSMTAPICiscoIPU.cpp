/*
 * Builds the state table for calls on a Cisco IP switch by editing a derived copy of the Meridian
 * first-party definition. Inquiry requests lose their rows, since the inquiry runs as a separate
 * call, and events carrying the placeholder's contact id are caught ahead of the ordinary rows. A
 * place in queue by drop runs in two steps: SParked posts the unhold and moves to
 * SPlaceInQInitiated, and the drop goes out there once MConnected arrives. The last lines keep the
 * fallback table in step with the states that were removed and added.
 */
#include "agent/telephony/StatesFSMTAPICiscoIPU.h"

#include "agent/telephony/StatesFSMTAPIMeridianMCA1stU.h"
#include "agent/telephony/TapiRowsU.h"

namespace telephony
{

namespace
{

using namespace taprows;

// The contact id of the controller's placeholder inquiry call.
constexpr int Placeholder = 42;

// Tests the contact id of the message in hand, not a property of the machine, so one state can
// treat two calls differently.
TNamedTest<C> IsPlaceholder()
{
    return Test<C>(QStringLiteral("contact id 42"), [](C& X) { return X.P->ContactId() == Placeholder; });
}

// Many edits use a key inserted just before as their anchor, such as dropCall.telephony, then
// dropCall, or connected, idle.placeholder, idle. Moving one of them means moving its followers.
TTapiMachineDef Build()
{
    TTapiMachineDef def = DeriveMeridianMCA1stTapiDefinition(QStringLiteral("TFSMTAPICiscoIP"),
                                                             QStringLiteral("StatesFSMTAPICiscoIPU"));
    TMachineDef<C>& M = def.Machine;
    const QString initialNormal = QStringLiteral("SInitialNormal");
    const QString initialInquiry = QStringLiteral("SInitialInquiry");
    const QString established = QStringLiteral("SCallEstablished");
    const QString parked = QStringLiteral("SParked");
    const QString placeInQ = QStringLiteral("SPlaceInQInitiated");
    const QString dropInitiated = QStringLiteral("SDropInitiated");

    // A call can be dropped before its first event (the drop goes out at the first progress);
    // the switch reports dialling first.
    M.InsertRowAfter(initialNormal, QStringLiteral("sendDtmf"), QStringLiteral("dropCall.telephony"),
                     Row(IsP<MDropCall>(), Ack, To<C>(dropInitiated),
                         Test<C>(QStringLiteral("Origin is telephony"),
                                 [](C& X) { return X.As<MDropCall>()->Origin() == TOrigin::telephony; })));
    // Takes the drops that the telephony test above let pass and answers them with MNotifyOfDrop.
    // Neither row posts MLineDrop.
    M.InsertRowAfter(initialNormal, QStringLiteral("dropCall.telephony"), QStringLiteral("dropCall"),
                     Row(IsP<MDropCall>(),
                         [](C& X) { X.ReplyWith(std::make_unique<MNotifyOfDrop>(&X.M, X.P->ContactId())); },
                         To<C>(dropInitiated)));
    // The reply is MOffHook, not a translated MDialing, so that it agrees with the state entered.
    M.InsertRowAfter(initialNormal, QStringLiteral("dialtone"), QStringLiteral("dialing"),
                     Row(IsP<MDialing>(),
                         [](C& X) { X.ReplyWith(std::make_unique<MOffHook>(&X.M, X.P->ContactId())); },
                         To<C>(QStringLiteral("SOffHook"))));
    M.RemoveRow(initialNormal, QStringLiteral("onHold"));

    // The inquiry call refuses every operation (the default row, MDropCall included); the placeholder is dropped at its dial tone and
    // its end does not end the machine.
    M.RemoveRow(initialInquiry, QStringLiteral("dropCall.telephony"));
    // Both drop rows have to go: either one left behind would still accept some drops of the
    // inquiry call.
    M.RemoveRow(initialInquiry, QStringLiteral("dropCall"));
    // Must stand before the plain dialtone row. A dial tone for contact 42 posts MLineDrop and
    // keeps the state; one for contact 43 fails the test and reaches the ordinary row.
    M.InsertRowBefore(initialInquiry, QStringLiteral("dialtone"), QStringLiteral("dialtone.placeholder"),
                      Row(IsP<MDialtone>(), PostSimple<MLineDrop>(), Same<C>(), IsPlaceholder()));
    M.InsertRowAfter(initialInquiry, QStringLiteral("dialtone"), QStringLiteral("connected"),
                     Row(IsP<MConnected>(), Translate, To<C>(established)));
    // Must come before idle, which has no test: otherwise the placeholder's end would take the
    // machine to SIdle while the real inquiry call is still awaited.
    M.InsertRowAfter(initialInquiry, QStringLiteral("connected"), QStringLiteral("idle.placeholder"),
                     Row(IsP<MIdle>(), Ack, Same<C>(), IsPlaceholder()));
    M.InsertRowAfter(initialInquiry, QStringLiteral("idle.placeholder"), QStringLiteral("idle"),
                     Row(IsP<MIdle>(), Translate, To<C>(QStringLiteral("SIdle"))));
    // The key keeps its old name although the row now matches MConferenced as well; the row below
    // uses it as its anchor.
    M.ReplaceRow(QStringLiteral("SInitialConference"), QStringLiteral("onHoldPendTransfer"),
                 Row(IsAny<MOnHoldPendTransfer, MConferenced>(QStringLiteral("MOnHoldPendTransfer|MConferenced")), Ack));
    M.InsertRowAfter(QStringLiteral("SInitialConference"), QStringLiteral("onHoldPendTransfer"), QStringLiteral("idle"),
                     Row(IsP<MIdle>(), Translate, To<C>(QStringLiteral("SIdle"))));

    // No inquiry here: the default row refuses it.
    M.RemoveRow(established, QStringLiteral("initiateInquiry"));
    M.ReplaceRow(established, QStringLiteral("connected"),
                 Row(IsAny<MConnected, MConferenced>(QStringLiteral("MConnected|MConferenced")), Ack));

    M.RemoveRow(parked, QStringLiteral("initiateInquiry"));
    // The transfer is posted while the call is still held, and with no target state the call stays
    // in SParked. The return type is spelled out because the lambda must yield a pointer to the
    // base message.
    M.ReplaceRow(parked, QStringLiteral("directTransferCall"),
                 Row(IsP<MDirectTransferCall>(), PostAck<MDirectTransferCall>([](C& X, MDirectTransferCall& Op) -> std::unique_ptr<TTAPIOpMsg> {
                         return std::make_unique<MLineBlindTransfer>(&X.M, X.P->ContactId(), Op.DestAddress());
                     })));
    M.ReplaceRow(parked, QStringLiteral("placeInQueue.dropCall"),
                 Row(IsP<MPlaceInQueue>(), PostSimple<MLineUnhold>(),
                     To<C>(placeInQ,
                           [](C& X) {
                               // The method is copied into the state now, because by the time the
                               // call is back the message in hand is MConnected.
                               return TStateArgs{{QStringLiteral("FContactIdInquiry"), 0},
                                                 {QStringLiteral("FDestAddress"), QString()},
                                                 {QStringLiteral("FOperation"), MPlaceInQueue::StaticClassName()},
                                                 {QStringLiteral("FPlaceInQueueMethod"), X.As<MPlaceInQueue>()->Method()}};
                           }),
                     MethodIsDropCall()));

    M.DropState(QStringLiteral("SInquiryDirectTransferPlaceInQInitiated"));
    auto& place = M.AddState(placeInQ);
    place.Rows
        .Add(QStringLiteral("idle"), M.Stamp(Row(IsP<MIdle>(), Translate, To<C>(QStringLiteral("SIdle")))))
        .Add(QStringLiteral("connected"), M.Stamp(Row(
                                              IsP<MConnected>(),
                                              [](C& X) {
                                                  // The call returns to SCallEstablished, not SIdle,
                                                  // since the drop has only been requested at this
                                                  // point.
                                                  X.Post(std::make_unique<MLineDrop>(&X.M, X.P->ContactId()));
                                                  X.ReplyWith(std::make_unique<MCallUnMuted>(&X.M, X.P->ContactId()));
                                              },
                                              To<C>(established))));
    // Added last, so that the two specific rows are met before the general ones.
    AddTapiDefaultRows(place);

    // Only the entry of the dropped state goes; the other derived fallbacks stay in force.
    def.ReplyErrorFallback.Remove(QStringLiteral("SInquiryDirectTransferPlaceInQInitiated"));
    // A failed unhold puts the call back in SParked, as it is still on hold.
    def.ReplyErrorFallback.Add(placeInQ, parked);
    return def;
}

} // namespace

// One immutable definition, built at the first call and shared by all callers.
std::shared_ptr<const TTapiMachineDef> CiscoIPTapiDefinition()
{
    static const std::shared_ptr<const TTapiMachineDef> def = std::make_shared<const TTapiMachineDef>(Build());
    return def;
}

} // namespace telephony
