/*
 * Derives a TAPI machine definition from the Meridian first-party one and patches its rows by
 * state and key. The main change concerns a parked call: an inquiry or a drop into the queue first
 * posts MLineUnhold and then waits in SInquiryPlaceInQInitiated. The wish is carried in that
 * state's fields, and when MConnected arrives FOperation decides between setting up the transfer
 * and dropping the call. Either way the reply is MCallUnMuted and the next state SCallEstablished.
 */
#include "agent/telephony/StatesFSMTAPIAlcatel3rdU.h"

#include "agent/telephony/StatesFSMTAPIMeridianMCA1stU.h"
#include "agent/telephony/TapiRowsU.h"

namespace telephony
{

namespace
{

using namespace taprows;

const QString InquiryPlaceInQ = QStringLiteral("SInquiryPlaceInQInitiated");

// The fields of SInquiryPlaceInQInitiated; only FOperation and FContactIdInquiry are read.
TStateArgs InquiryPlaceInQArgs(int ContactIdInquiry, const QString& DestAddress, const QString& Operation,
                               const QString& Method)
{
    // The fields keep what the operation asked for, because by the time MConnected is handled the
    // operation message is no longer the one being processed.
    return TStateArgs{{QStringLiteral("FContactIdInquiry"), ContactIdInquiry},
                      {QStringLiteral("FDestAddress"), DestAddress},
                      {QStringLiteral("FOperation"), Operation},
                      {QStringLiteral("FPlaceInQueueMethod"), Method}};
}

// Both ways out on MConnected reply with this, and it is the reply that takes the per-call machine
// from SParked back to SCallEstablished.
void Unmuted(C& X)
{
    X.ReplyWith(std::make_unique<MCallUnMuted>(&X.M, X.P->ContactId()));
}

TTapiMachineDef Build()
{
    TTapiMachineDef def = DeriveMeridianMCA1stTapiDefinition(QStringLiteral("TFSMTAPIAlcatel3rd"),
                                                             QStringLiteral("StatesFSMTAPIAlcatel3rdU"));
    TMachineDef<C>& M = def.Machine;
    const QString established = QStringLiteral("SCallEstablished");
    const QString parked = QStringLiteral("SParked");

    // A hold before the call got going is no failure here: the default row logs it.
    M.RemoveRow(QStringLiteral("SInitialNormal"), QStringLiteral("onHold"));

    // The key stays that of the replaced row although the matcher now covers the conference event
    // too.
    M.ReplaceRow(QStringLiteral("SInitialConference"), QStringLiteral("onHoldPendTransfer"),
                 Row(IsAny<MOnHoldPendTransfer, MOnHoldPendConf>(
                         QStringLiteral("MOnHoldPendTransfer|MOnHoldPendConf")),
                     Ack));

    M.RemoveRow(established, QStringLiteral("directTransferCall"));
    M.ReplaceRow(established, QStringLiteral("connected"),
                 Row(IsAny<MConnected, MConferenced>(QStringLiteral("MConnected|MConferenced")), Ack));

    // SParked: the call comes back first, then the inquiry or the drop into the queue goes on.
    M.ReplaceRow(parked, QStringLiteral("initiateInquiry"),
                 Row(IsP<MInitiateInquiry>(), PostSimple<MLineUnhold>(), To<C>(InquiryPlaceInQ, [](C& X) {
                         // For example, an inquiry with contact 7 on parked call 3 stores
                         // FContactIdInquiry 7; the later MConnected of call 3 then posts
                         // MLineSetUpTransfer with 3 and 7.
                         auto* op = X.As<MInitiateInquiry>();
                         return InquiryPlaceInQArgs(op->ContactIdInquiry(), op->DestAddress(),
                                                    MInitiateInquiry::StaticClassName(), QString());
                     })));
    M.RemoveRow(parked, QStringLiteral("directTransferCall"));
    M.ReplaceRow(parked, QStringLiteral("placeInQueue.dropCall"),
                 Row(IsP<MPlaceInQueue>(), PostSimple<MLineUnhold>(),
                     To<C>(InquiryPlaceInQ,
                           [](C& X) {
                               // There is no inquiry call here, so the contact is 0; the row that
                               // completes this operation does not read it.
                               return InquiryPlaceInQArgs(0, QString(), MPlaceInQueue::StaticClassName(),
                                                          X.As<MPlaceInQueue>()->Method());
                           }),
                     MethodIsDropCall()));
    // Answering names no target state: the row only posts MLineAnswer, and what follows depends on
    // the events that come next.
    M.InsertRowBefore(parked, QStringLiteral("idle"), QStringLiteral("acceptIncCall"),
                      Row(IsP<MAcceptIncCall>(), PostSimple<MLineAnswer>()));
    M.InsertRowBefore(parked, QStringLiteral("idle"), QStringLiteral("offering"),
                      Row(IsP<MOffering>(), Translate));

    // A row still naming the dropped state would point to nothing, so this belongs together with
    // the changes to the SParked rows above and to the fallback below.
    M.DropState(QStringLiteral("SInquiryDirectTransferPlaceInQInitiated"));
    auto& inquiry = M.AddState(InquiryPlaceInQ);
    // If the call ends while it is waiting, the "idle" row takes it to SIdle and the stored
    // operation is given up. "connected.inquiry" must stay before "connected", which has no guard
    // and would take inquiries as well, dropping the call instead of setting up the transfer.
    inquiry.Rows
        .Add(QStringLiteral("idle"), M.Stamp(Row(IsP<MIdle>(), Translate, To<C>(QStringLiteral("SIdle")))))
        .Add(QStringLiteral("connected.inquiry"),
             M.Stamp(Row(
                 IsP<MConnected>(),
                 [](C& X) {
                     X.Post(std::make_unique<MLineSetUpTransfer>(
                         &X.M, X.P->ContactId(), X.S.Field(QStringLiteral("FContactIdInquiry")).toInt()));
                     Unmuted(X);
                 },
                 To<C>(established),
                 Test<C>(QStringLiteral("FOperation is MInitiateInquiry"),
                         [](C& X) {
                             return X.S.Field(QStringLiteral("FOperation")).toString() ==
                                    MInitiateInquiry::StaticClassName();
                         }))))
        .Add(QStringLiteral("connected"), M.Stamp(Row(
                                              IsP<MConnected>(),
                                              [](C& X) {
                                                  // Reached for MPlaceInQueue, whose drop could not go
                                                  // out until the call was off hold.
                                                  X.Post(std::make_unique<MLineDrop>(&X.M, X.P->ContactId()));
                                                  Unmuted(X);
                                              },
                                              To<C>(established))));
    // Added last so that the state's own rows are tried before the defaults.
    AddTapiDefaultRows(inquiry);

    // The fallback table is keyed by state name, so the entry of the dropped state goes along with
    // it. The new state falls back to SParked, where the call was before the unhold was posted.
    def.ReplyErrorFallback.Remove(QStringLiteral("SInquiryDirectTransferPlaceInQInitiated"));
    def.ReplyErrorFallback.Add(InquiryPlaceInQ, parked);
    return def;
}

} // namespace

std::shared_ptr<const TTapiMachineDef> AlcatelThirdTapiDefinition()
{
    // Built once, on first use; callers share one const definition, so a variant has to patch a
    // copy.
    static const std::shared_ptr<const TTapiMachineDef> def =
        std::make_shared<const TTapiMachineDef>(Build());
    return def;
}

} // namespace telephony
