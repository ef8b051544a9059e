/*
 * Builds the MD110 first-party state table from a derived copy of the Meridian one. Its main
 * change is to split operations that need the line in another condition first: the row posts a
 * hold or unhold, stores the request in the fields of a waiting state, and the confirming event
 * there posts the real request. SInquiryInitiated waits for MOnHold before the inquiry call is
 * made, and SDirectTransferPlaceInQInitiated waits for MConnected before the transfer or drop. If
 * the hold or unhold fails, the fallback table leads back to the state the call came from.
 */
#include "agent/telephony/StatesFSMTAPIMD1101stU.h"

#include "agent/telephony/StatesFSMTAPIMeridianMCA1stU.h"
#include "agent/telephony/TapiRowsU.h"

namespace telephony
{

namespace
{

using namespace taprows;

// The Centrex definition takes this state under the same literal name, so a rename has to be made
// in both.
const QString KDirect = QStringLiteral("SDirectTransferPlaceInQInitiated");

// Dest and Method run when the row fires, while the request is still the message in hand;
// Operation is fixed at build time. A direct transfer to 200 gives FDestAddress 200,
// MDirectTransferCall's class name and no method. Being plain function pointers, they accept only
// lambdas without captures.
std::function<TStateArgs(C&)> DirectArgs(QString (*Dest)(C&), const QString& Operation, QString (*Method)(C&))
{
    return [=](C& X) {
        return TStateArgs{{QStringLiteral("FContactIdInquiry"), 0},
                          {QStringLiteral("FDestAddress"), Dest(X)},
                          {QStringLiteral("FOperation"), Operation},
                          {QStringLiteral("FPlaceInQueueMethod"), Method(X)}};
    };
}

// Fills whichever argument the operation has no use for: the method of a direct transfer, the
// destination of a place in queue.
QString NoText(C&)
{
    return QString();
}

// The inquiry call's request, under its contact id: its LINE_REPLY handle and a failure reach that call.
std::unique_ptr<TTAPIOpMsg> InquiryMakeCall(C& X, int ContactIdInquiry, const QString& DestAddress)
{
    return std::make_unique<MLineMakeCall>(&X.M, ContactIdInquiry, DestAddress);
}

// Returns its own copy, so the Meridian definition is not altered by these edits.
TTapiMachineDef Build()
{
    TTapiMachineDef def = DeriveMeridianMCA1stTapiDefinition(QStringLiteral("TFSMTAPIMD1101st"),
                                                             QStringLiteral("StatesFSMTAPIMD1101stU"));
    TMachineDef<C>& M = def.Machine;
    const QString idle = QStringLiteral("SIdle");
    const QString established = QStringLiteral("SCallEstablished");
    const QString parked = QStringLiteral("SParked");
    const QString dropInitiated = QStringLiteral("SDropInitiated");

    // A drop before any call progress goes out with the next progress event.
    const QString initialNormal = QStringLiteral("SInitialNormal");
    M.InsertRowBefore(initialNormal, QStringLiteral("makeCall"), QStringLiteral("dropCall.telephony"),
                      Row(IsP<MDropCall>(), Ack, To<C>(dropInitiated),
                          Test<C>(QStringLiteral("Origin is telephony"),
                                  [](C& X) { return X.As<MDropCall>()->Origin() == TOrigin::telephony; })));
    // Needs the dropCall.telephony row inserted just above as its anchor, and has to follow it
    // because it accepts any origin.
    M.InsertRowAfter(initialNormal, QStringLiteral("dropCall.telephony"), QStringLiteral("dropCall"),
                     Row(
                         IsP<MDropCall>(),
                         [](C& X) { X.ReplyWith(std::make_unique<MNotifyOfDrop>(&X.M, X.P->ContactId())); },
                         To<C>(dropInitiated)));
    // A call may ring without an earlier dial tone or dialling event, so the initial state can go
    // straight to SOnePart.
    M.InsertRowAfter(initialNormal, QStringLiteral("dialtone"), QStringLiteral("ringback"),
                     Row(IsP<MRingback>(), Translate, To<C>(QStringLiteral("SOnePart"))));
    M.RemoveRow(initialNormal, QStringLiteral("onHold"));

    const QString initialInquiry = QStringLiteral("SInitialInquiry");
    // Drops are no longer accepted here. The Centrex and MD110 third-party definitions take this
    // whole state, so they share the effect.
    M.RemoveRow(initialInquiry, QStringLiteral("dropCall.telephony"));
    M.RemoveRow(initialInquiry, QStringLiteral("dropCall"));

    // The inquiry starts with a hold; the inquiry call is made when the hold is confirmed.
    M.ReplaceRow(established, QStringLiteral("initiateInquiry"),
                 Row(IsP<MInitiateInquiry>(), PostSimple<MLineHold>(),
                     To<C>(QStringLiteral("SInquiryInitiated"), [](C& X) {
                         // The request is saved in the state because the message in hand will be
                         // MOnHold when the call is made.
                         auto* op = X.As<MInitiateInquiry>();
                         return TStateArgs{{QStringLiteral("FContactIdInquiry"), op->ContactIdInquiry()},
                                           {QStringLiteral("FDestAddress"), op->DestAddress()}};
                     })));
    M.ReplaceRow(established, QStringLiteral("connected"),
                 Row(IsAny<MConnected, MConferenced>(QStringLiteral("MConnected|MConferenced")), Ack));

    // The parked call is already on hold, so the inquiry call is requested at once and the state
    // stays SParked. The third-party definition copies this row by its key.
    M.ReplaceRow(parked, QStringLiteral("initiateInquiry"), Row(IsP<MInitiateInquiry>(), [](C& X) {
                     auto* op = X.As<MInitiateInquiry>();
                     X.Post(InquiryMakeCall(X, op->ContactIdInquiry(), op->DestAddress()));
                     X.ReplyAck();
                 }));
    // The unhold goes first; the destination waits in FDestAddress until MConnected.
    M.ReplaceRow(
        parked, QStringLiteral("directTransferCall"),
        Row(IsP<MDirectTransferCall>(), PostSimple<MLineUnhold>(),
            To<C>(KDirect, DirectArgs([](C& X) { return X.As<MDirectTransferCall>()->DestAddress(); },
                                      MDirectTransferCall::StaticClassName(), NoText))));
    M.ReplaceRow(parked, QStringLiteral("placeInQueue.dropCall"),
                 Row(IsP<MPlaceInQueue>(), PostSimple<MLineUnhold>(),
                     To<C>(KDirect, DirectArgs(NoText, MPlaceInQueue::StaticClassName(),
                                               [](C& X) { return X.As<MPlaceInQueue>()->Method(); })),
                     MethodIsDropCall()));

    // Entered from SCallEstablished with the hold posted; leaves for SParked when the hold is
    // confirmed.
    auto& inquiry = M.AddState(QStringLiteral("SInquiryInitiated"));
    // Operations meet the default row (11003 wrongState).
    inquiry.Rows.Add(QStringLiteral("idle"), Row(IsP<MIdle>(), Translate, To<C>(idle)))
        .Add(QStringLiteral("onHold"),
             Row(
                 IsP<MOnHold>(),
                 [](C& X) {
                     // The two messages name different calls. If call 5 starts inquiry 6,
                     // MLineMakeCall carries 6 from the saved field, while MCallMuted carries 5
                     // from the hold event.
                     X.Post(InquiryMakeCall(X, X.S.Field(QStringLiteral("FContactIdInquiry")).toInt(),
                                            X.S.Field(QStringLiteral("FDestAddress")).toString()));
                     X.ReplyWith(std::make_unique<MCallMuted>(&X.M, X.P->ContactId()));
                 },
                 To<C>(parked)));
    AddTapiDefaultRows(inquiry);

    // The reference's inquiry case is gone: only direct transfer and place in queue remain.
    M.DropState(QStringLiteral("SInquiryDirectTransferPlaceInQInitiated"));
    auto& direct = M.AddState(KDirect);
    // Compares class names, so the rows entering this state must store StaticClassName() in
    // FOperation.
    const auto operationIs = Test<C>(QStringLiteral("FOperation is MDirectTransferCall"), [](C& X) {
        return X.S.Field(QStringLiteral("FOperation")).toString() == MDirectTransferCall::StaticClassName();
    });
    // Wraps a request so that it is posted and the call then reported as unmuted. Make is captured
    // by value because the row keeps the handler long after Build has returned.
    auto unmutedAfter = [](std::function<std::unique_ptr<TTAPIOpMsg>(C&)> Make) {
        return [Make](C& X) {
            X.Post(Make(X));
            X.ReplyWith(std::make_unique<MCallUnMuted>(&X.M, X.P->ContactId()));
        };
    };
    // The tested connected.directTransfer row must precede connected, which would otherwise turn
    // every transfer into a drop.
    direct.Rows.Add(QStringLiteral("idle"), Row(IsP<MIdle>(), Translate, To<C>(idle)))
        .Add(QStringLiteral("connected.directTransfer"),
             Row(IsP<MConnected>(), unmutedAfter([](C& X) -> std::unique_ptr<TTAPIOpMsg> {
                     return std::make_unique<MLineBlindTransfer>(
                         &X.M, X.P->ContactId(), X.S.Field(QStringLiteral("FDestAddress")).toString());
                 }),
                 To<C>(established), operationIs))
        .Add(QStringLiteral("connected"),
             Row(IsP<MConnected>(), unmutedAfter([](C& X) -> std::unique_ptr<TTAPIOpMsg> {
                     // Reached when FOperation is not a direct transfer, that is, for a place in
                     // queue by drop.
                     return std::make_unique<MLineDrop>(&X.M, X.P->ContactId());
                 }),
                 To<C>(established)));
    AddTapiDefaultRows(direct);

    def.ReplyErrorFallback = {};
    // A failed unhold leaves the call parked.
    def.ReplyErrorFallback.Add(KDirect, parked);
    // A failed hold leaves the call in conversation, so no inquiry call is made.
    def.ReplyErrorFallback.Add(QStringLiteral("SInquiryInitiated"), established);
    return def;
}

} // namespace

// The Centrex and MD110 third-party builds also read from this shared definition, so a change to
// its states can reach them too.
std::shared_ptr<const TTapiMachineDef> MD1101stTapiDefinition()
{
    static const std::shared_ptr<const TTapiMachineDef> def =
        std::make_shared<const TTapiMachineDef>(Build());
    return def;
}

} // namespace telephony
