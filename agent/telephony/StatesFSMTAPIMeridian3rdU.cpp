/*
 * Builds the table of one Meridian variant by patching a copy of the first-party reference row by
 * row, then shares the result read-only. Rows are addressed by state name and row key, so both
 * must match the reference's spelling. Inquiries are set up as conferences here, which brings
 * MOnHoldPendConf and MConferenced into play. An established or parked call moves to SConferenced
 * on MConferenced, and MConnected brings it back to SCallEstablished.
 */
#include "agent/telephony/StatesFSMTAPIMeridian3rdU.h"

#include "agent/telephony/StatesFSMTAPIMeridianMCA1stU.h"
#include "agent/telephony/TapiRowsU.h"

namespace telephony {

namespace {

using namespace taprows;

// Adds MOnHoldPendConf to the two hold events the reference matches. The established, parked and
// conferenced states share it, so they agree on what counts as a hold.
const auto HoldEvents = [] {
    return IsAny<MOnHold, MOnHoldPendTransfer, MOnHoldPendConf>(QStringLiteral("MOnHold|MOnHoldPendTransfer|MOnHoldPendConf"));
};

// Builds MCallUnMuted directly, because Translate would turn MConnected into MCallConnected and
// report a new connection instead of a call that came back.
void Unmuted(C& X)
{
    X.ReplyWith(std::make_unique<MCallUnMuted>(&X.M, X.P->ContactId()));
}

TTapiMachineDef Build()
{
    TTapiMachineDef def = DeriveMeridianMCA1stTapiDefinition(QStringLiteral("TFSMTAPIMeridian3rd"),
                                                             QStringLiteral("StatesFSMTAPIMeridian3rdU"));
    TMachineDef<C>& M = def.Machine;
    const QString idle = QStringLiteral("SIdle");
    const QString conferenced = QStringLiteral("SConferenced");
    const QString established = QStringLiteral("SCallEstablished");

    // The reference reports MConferenced as MCallUnMuted. Here it becomes MCallMuted, so the row
    // that takes an established call to SConferenced reports it as muted.
    def.Translations.Replace(QStringLiteral("MConferenced"),
                             TTapiTranslation{[](const TQxMessage& Msg) { return dynamic_cast<const MConferenced*>(&Msg) != nullptr; },
                                              [](IQxMsgHandler* R, const TTelephonyBaseMsg& E) -> std::unique_ptr<TTelephonyEventMsg> {
                                                  return std::make_unique<MCallMuted>(R, E.ContactId());
                                              },
                                              MCallMuted::StaticClassName()});

    // The conference is completed by adding the consultation call to it.
    const QString initialConference = QStringLiteral("SInitialConference");
    M.ReplaceRow(initialConference, QStringLiteral("makeConference"),
                 Row(IsP<MMakeConference>(), PostAck<MMakeConference>([](C& X, MMakeConference& Op) -> std::unique_ptr<TTAPIOpMsg> {
                         return std::make_unique<MLineAddToConference>(&X.M, Op.ContactIdInquiry(), Op.ContactIdConference());
                     })));
    // The old row marks the position for the new one, so the insert has to come before the
    // removal.
    M.InsertRowBefore(initialConference, QStringLiteral("onHoldPendTransfer"), QStringLiteral("onHoldPendConf"), Row(IsP<MOnHoldPendConf>(), Ack));
    M.RemoveRow(initialConference, QStringLiteral("onHoldPendTransfer"));
    M.InsertRowAfter(initialConference, QStringLiteral("connected"), QStringLiteral("idle"), Row(IsP<MIdle>(), Translate, To<C>(idle)));

    M.ReplaceRow(established, QStringLiteral("sendDtmf"),
                 Row(IsP<MSendDtmf>(), [](C& X) {
                     auto* op = X.As<MSendDtmf>();
                     X.Post(std::make_unique<MLineGenerateDigits>(&X.M, op->ContactId(), op->Digits()));
                     X.ReplyWith(std::make_unique<MDtmfSent>(&X.M, op->ContactId()));
                 }));
    // Without a row of its own the request falls to the state's default rows; the same goes for
    // transferCall below.
    M.RemoveRow(established, QStringLiteral("alternateCalls"));
    M.ReplaceRow(established, QStringLiteral("initiateInquiry"),
                 Row(IsP<MInitiateInquiry>(), PostAck<MInitiateInquiry>([](C& X, MInitiateInquiry& Op) -> std::unique_ptr<TTAPIOpMsg> {
                         return std::make_unique<MLineSetUpConference>(&X.M, Op.ContactIdFirst(), Op.ContactIdInquiry());
                     })));
    M.RemoveRow(established, QStringLiteral("transferCall"));
    M.ReplaceRow(established, QStringLiteral("onHold"), Row(HoldEvents(), Translate, To<C>(QStringLiteral("SParked"))));
    M.InsertRowAfter(established, QStringLiteral("onHold"), QStringLiteral("conferenced"),
                     Row(IsP<MConferenced>(), Translate, To<C>(conferenced)));

    // Second half of an inquiry begun on a parked call, once the unhold has brought that call
    // back. If contact 5 connects and FContactIdInquiry is 7, MLineSetUpConference(5, 7) is posted
    // and contact 5 is reported unmuted. The test must stay, because other connected rows of this
    // state serve the other operations.
    M.ReplaceRow(QStringLiteral("SInquiryDirectTransferPlaceInQInitiated"), QStringLiteral("connected.inquiry"),
                 Row(IsP<MConnected>(),
                     [](C& X) {
                         X.Post(std::make_unique<MLineSetUpConference>(&X.M, X.P->ContactId(),
                                                                       X.S.Field(QStringLiteral("FContactIdInquiry")).toInt()));
                         Unmuted(X);
                     },
                     To<C>(established),
                     Test<C>(QStringLiteral("FOperation is MInitiateInquiry"), [](C& X) {
                         return X.S.Field(QStringLiteral("FOperation")).toString() == MInitiateInquiry::StaticClassName();
                     })));

    const QString parked = QStringLiteral("SParked");
    M.RemoveRow(parked, QStringLiteral("transferCall"));
    // Acknowledged only: the call was already reported muted when it was parked.
    M.ReplaceRow(parked, QStringLiteral("onHold"), Row(HoldEvents(), Ack));
    // Splits the reference's single "retrieved" row, since MConferenced and MConnected now lead to
    // different states. That row is the anchor for both inserts, so it is removed last.
    M.InsertRowBefore(parked, QStringLiteral("retrieved"), QStringLiteral("conferenced"), Row(IsP<MConferenced>(), Ack, To<C>(conferenced)));
    M.InsertRowBefore(parked, QStringLiteral("retrieved"), QStringLiteral("connected"), Row(IsP<MConnected>(), Unmuted, To<C>(established)));
    M.RemoveRow(parked, QStringLiteral("retrieved"));

    // A call that connects while the machine is idle is dropped.
    M.InsertRowBefore(idle, QStringLiteral("event"), QStringLiteral("connected"), Row(IsP<MConnected>(), PostSimple<MLineDrop>()));

    // The unMuteCall row only posts MLineUnhold; the state is left, and MCallUnMuted reported,
    // when MConnected arrives.
    auto& conf = M.AddState(conferenced);
    conf.Rows.Add(QStringLiteral("unMuteCall"), Row(IsP<MUnMuteCall>(), PostSimple<MLineUnhold>()))
        .Add(QStringLiteral("dropCall"), Row(IsP<MDropCall>(), PostSimple<MLineDrop>()))
        .Add(QStringLiteral("conferenced"), Row(IsP<MConferenced>(), Ack))
        .Add(QStringLiteral("connected"), Row(IsP<MConnected>(), Unmuted, To<C>(established)))
        .Add(QStringLiteral("idle"), Row(IsP<MIdle>(), Translate, To<C>(idle)))
        .Add(QStringLiteral("onHold"), Row(HoldEvents(), Translate, To<C>(parked)));
    AddTapiDefaultRows(conf);
    return def;
}

} // namespace

std::shared_ptr<const TTapiMachineDef> MeridianThirdTapiDefinition()
{
    static const std::shared_ptr<const TTapiMachineDef> def = std::make_shared<const TTapiMachineDef>(Build());
    return def;
}

} // namespace telephony
