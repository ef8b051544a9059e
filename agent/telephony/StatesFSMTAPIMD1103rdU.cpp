/*
 * Builds the MD110 third-party state table from the Meridian first-party one, taking the
 * hold-then-call inquiry from the MD110 first-party definition. Its own addition is a record in
 * the initial state of whether a call may already exist. FMakeCallSent and FInquiryMachine are
 * supplied by the start function, the makeCall row updates the first, and the drop rows read both
 * to choose between SDropInitiated and SIdle. The mobile-extension definition starts from this
 * result and takes that record out again, so the two have to be changed together.
 */
#include "agent/telephony/StatesFSMTAPIMD1103rdU.h"

#include "agent/telephony/StatesFSMTAPIMD1101stU.h"
#include "agent/telephony/StatesFSMTAPIMeridianMCA1stU.h"
#include "agent/telephony/TapiRowsU.h"

namespace telephony
{

namespace
{

using namespace taprows;

const QString KPlaceInQ = QStringLiteral("SPlaceInQInitiated");

// A drop in the initial state goes out with the next progress event once a call may exist: after
// the make call, and always on a machine made for an inquiry call (the first call's machine makes
// that call, so this machine never sees MMakeCall; a consultation whose machine went idle could no
// longer be dropped).
bool CallMayExist(C& X)
{
    return X.S.Field(QStringLiteral("FMakeCallSent")).toBool() ||
           X.S.Field(QStringLiteral("FInquiryMachine")).toBool();
}

// The reply for drops of any origin but telephony, whose rows merely acknowledge.
void NotifyOfDrop(C& X)
{
    X.ReplyWith(std::make_unique<MNotifyOfDrop>(&X.M, X.P->ContactId()));
}

TNamedTest<C> Telephony()
{
    return Test<C>(QStringLiteral("Origin is telephony"),
                   [](C& X) { return X.As<MDropCall>()->Origin() == TOrigin::telephony; });
}

// TakeState brings in a whole state, so it comes before any edit of single rows in that state; an
// earlier edit would be lost.
TTapiMachineDef Build()
{
    TTapiMachineDef def = DeriveMeridianMCA1stTapiDefinition(QStringLiteral("TFSMTAPIMD1103rd"),
                                                             QStringLiteral("StatesFSMTAPIMD1103rdU"));
    TMachineDef<C>& M = def.Machine;
    const TMachineDef<C>& md110 = MD1101stTapiDefinition()->Machine;
    const QString idle = QStringLiteral("SIdle");
    const QString established = QStringLiteral("SCallEstablished");
    const QString parked = QStringLiteral("SParked");
    const QString dropInitiated = QStringLiteral("SDropInitiated");

    // The MD110 first-party inquiry.
    M.TakeState(md110, QStringLiteral("SInitialInquiry"));
    M.TakeState(md110, established);
    M.TakeState(md110, QStringLiteral("SInquiryInitiated"));

    const QString initialNormal = QStringLiteral("SInitialNormal");
    // No target state is given, so the machine stays in SInitialNormal with the flag set, and a
    // drop arriving before any progress finds it.
    M.ReplaceRow(initialNormal, QStringLiteral("makeCall"), Row(IsP<MMakeCall>(), [](C& X) {
                     auto* op = X.As<MMakeCall>();
                     X.Post(std::make_unique<MLineMakeCall>(&X.M, op->ContactId(), op->DestAddress()));
                     X.S.SetField(QStringLiteral("FMakeCallSent"), true);
                     X.ReplyAck();
                 }));
    const auto sent =
        Test<C>(QStringLiteral("FMakeCallSent set (or an inquiry call's machine)"), CallMayExist);
    // Both conditions sit in one test because a row is chosen by a single test.
    const auto sentTelephony =
        Test<C>(QStringLiteral("FMakeCallSent set (or an inquiry call's machine); Origin is telephony"),
                [](C& X) { return CallMayExist(X) && X.As<MDropCall>()->Origin() == TOrigin::telephony; });
    // Four drop rows run from the narrowest test to none. On an ordinary call a telephony drop
    // before makeCall fails both sent tests and goes to SIdle; after makeCall the same drop
    // matches here and goes to SDropInitiated. An inquiry machine matches one of the first two
    // from the start.
    M.InsertRowAfter(initialNormal, QStringLiteral("makeCall"), QStringLiteral("dropCall.sent.telephony"),
                     Row(IsP<MDropCall>(), Ack, To<C>(dropInitiated), sentTelephony));
    M.InsertRowAfter(initialNormal, QStringLiteral("dropCall.sent.telephony"),
                     QStringLiteral("dropCall.sent"),
                     Row(IsP<MDropCall>(), NotifyOfDrop, To<C>(dropInitiated), sent));
    // No call has been requested yet, so there is no progress event to wait for and the machine
    // can go idle at once.
    M.InsertRowAfter(initialNormal, QStringLiteral("dropCall.sent"), QStringLiteral("dropCall.telephony"),
                     Row(IsP<MDropCall>(), Ack, To<C>(idle), Telephony()));
    M.InsertRowAfter(initialNormal, QStringLiteral("dropCall.telephony"), QStringLiteral("dropCall"),
                     Row(IsP<MDropCall>(), NotifyOfDrop, To<C>(idle)));
    M.RemoveRow(initialNormal, QStringLiteral("onHold"));

    // A dial tone is acknowledged here too and does not move the call out of SOffHook.
    M.ReplaceRow(
        QStringLiteral("SOffHook"), QStringLiteral("dialingProceeding"),
        Row(IsAny<MDialing, MProceeding, MDialtone>(QStringLiteral("MDialing|MProceeding|MDialtone")), Ack));

    // No direct transfer; a place in queue unholds and drops once the call is back.
    M.ReplaceRow(parked, QStringLiteral("initiateInquiry"),
                 md110.State(parked).Rows.At(QStringLiteral("initiateInquiry")));
    M.RemoveRow(parked, QStringLiteral("directTransferCall"));
    // Only the unhold is posted now; the drop has to wait for the state below to see MConnected.
    M.ReplaceRow(parked, QStringLiteral("placeInQueue.dropCall"),
                 Row(IsP<MPlaceInQueue>(), PostSimple<MLineUnhold>(),
                     To<C>(KPlaceInQ,
                           [](C& X) {
                               return TStateArgs{
                                   {QStringLiteral("FOperation"), MPlaceInQueue::StaticClassName()},
                                   {QStringLiteral("FPlaceInQueueMethod"), X.As<MPlaceInQueue>()->Method()}};
                           }),
                     MethodIsDropCall()));

    M.DropState(QStringLiteral("SInquiryDirectTransferPlaceInQInitiated"));
    // Waits for the unheld call to come back. If the call ends meanwhile, the idle row finishes
    // without posting a drop.
    auto& placeInQ = M.AddState(KPlaceInQ);
    placeInQ.Rows.Add(QStringLiteral("idle"), Row(IsP<MIdle>(), Translate, To<C>(idle)))
        .Add(QStringLiteral("connected"),
             Row(
                 IsP<MConnected>(),
                 [](C& X) {
                     X.Post(std::make_unique<MLineDrop>(&X.M, X.P->ContactId()));
                     X.ReplyWith(std::make_unique<MCallUnMuted>(&X.M, X.P->ContactId()));
                 },
                 To<C>(established)));
    AddTapiDefaultRows(placeInQ);

    // Starts from an empty table, so the entries below are the complete set for this machine.
    def.ReplyErrorFallback = {};
    def.ReplyErrorFallback.Add(QStringLiteral("SInquiryInitiated"), established);
    def.ReplyErrorFallback.Add(KPlaceInQ, parked);
    // A request that fails in the initial state, such as the make call, moves the machine to
    // SDropInitiated instead of leaving it there with FMakeCallSent set.
    def.ReplyErrorFallback.Add(initialNormal, dropInitiated);
    def.ReplyErrorFallbackLog.Add(initialNormal,
                                  QStringLiteral("LineReplyError in SInitialNormal -> SDropInitiated"));

    // Copies the derived start function before def.Initial is overwritten, and the lambda holds
    // that copy by value. Calling def.Initial from inside would call the lambda itself.
    const auto initial = def.Initial;
    def.Initial = [initial](TCallKind Kind, const QString& DestAddress) -> std::pair<QString, TStateArgs> {
        auto start = initial(Kind, DestAddress);
        // Other start states pass through unchanged, as only the rows of SInitialNormal read these
        // fields.
        if (start.first == QLatin1StringView("SInitialNormal")) {
            start.second.insert(QStringLiteral("FMakeCallSent"), false);
            // An Inquiry call starting here gets FMakeCallSent false and FInquiryMachine true, so
            // CallMayExist holds from its first message. InquiryDial does not get the mark.
            if (Kind == TCallKind::Inquiry)
                start.second.insert(QStringLiteral("FInquiryMachine"), true);
        }
        return start;
    };
    return def;
}

} // namespace

// Built once, on demand, and const, so definitions derived from it cannot disturb it.
std::shared_ptr<const TTapiMachineDef> MD1103rdTapiDefinition()
{
    static const std::shared_ptr<const TTapiMachineDef> def =
        std::make_shared<const TTapiMachineDef>(Build());
    return def;
}

// Hands out a separate definition under the variant's name for the caller to edit; the shared
// third-party one stays as it is.
TTapiMachineDef DeriveMD1103rdTapiDefinition(const QString& VariantName, const QString& Module)
{
    return DeriveTapiDefinition(*MD1103rdTapiDefinition(), VariantName, Module);
}

} // namespace telephony
