/*
 * Builds the mobile-extension state table from the MD110 third-party one, mostly by undoing
 * additions of that definition. Rows, start arguments and fallback that depend on FMakeCallSent
 * are removed or replaced together, partly with the Meridian originals. The inquiry then ends at
 * the hold, with no MLineMakeCall posted from this machine.
 */
#include "agent/telephony/StatesFSMTAPIMD1103rdMobXU.h"

#include "agent/telephony/StatesFSMTAPIMD1103rdU.h"
#include "agent/telephony/StatesFSMTAPIMeridianMCA1stU.h"
#include "agent/telephony/TapiRowsU.h"

namespace telephony
{

namespace
{

using namespace taprows;

TTapiMachineDef Build()
{
    TTapiMachineDef def = DeriveMD1103rdTapiDefinition(QStringLiteral("TFSMTAPIMD1103rdMobX"),
                                                       QStringLiteral("StatesFSMTAPIMD1103rdMobXU"));
    TMachineDef<C>& M = def.Machine;
    const TTapiMachineDef& reference = *MeridianMCA1stTapiDefinition();
    const QString dropInitiated = QStringLiteral("SDropInitiated");

    // The initial state keeps no record of the make call: a drop always waits for the next
    // progress event.
    const QString initialNormal = QStringLiteral("SInitialNormal");
    // The third-party row would set FMakeCallSent, a field the start arguments below no longer
    // supply.
    M.ReplaceRow(initialNormal, QStringLiteral("makeCall"),
                 reference.Machine.State(initialNormal).Rows.At(QStringLiteral("makeCall")));
    // This row and the next test the make call record, so they go with it.
    M.RemoveRow(initialNormal, QStringLiteral("dropCall.sent.telephony"));
    M.RemoveRow(initialNormal, QStringLiteral("dropCall.sent"));
    // The replaced row went to SIdle; this one waits in SDropInitiated.
    M.ReplaceRow(initialNormal, QStringLiteral("dropCall.telephony"),
                 Row(IsP<MDropCall>(), Ack, To<C>(dropInitiated),
                     Test<C>(QStringLiteral("Origin is telephony"),
                             [](C& X) { return X.As<MDropCall>()->Origin() == TOrigin::telephony; })));
    M.ReplaceRow(initialNormal, QStringLiteral("dropCall"),
                 Row(
                     IsP<MDropCall>(),
                     [](C& X) { X.ReplyWith(std::make_unique<MNotifyOfDrop>(&X.M, X.P->ContactId())); },
                     To<C>(dropInitiated)));

    // The hold only parks the call: the switch makes the consultation call itself.
    M.ReplaceRow(QStringLiteral("SInquiryInitiated"), QStringLiteral("onHold"),
                 Row(
                     IsP<MOnHold>(),
                     [](C& X) { X.ReplyWith(std::make_unique<MCallMuted>(&X.M, X.P->ContactId())); },
                     To<C>(QStringLiteral("SParked"))));

    // A parked call refuses an inquiry (the default row).
    M.RemoveRow(QStringLiteral("SParked"), QStringLiteral("initiateInquiry"));

    // The fallback and its log text describe the same transition, so both are taken out.
    def.ReplyErrorFallback.Remove(initialNormal);
    def.ReplyErrorFallbackLog = {};
    // Replaces the third-party start function, which adds FMakeCallSent and FInquiryMachine.
    def.Initial = reference.Initial;
    return def;
}

} // namespace

// Built once at first use, then shared unchanged.
std::shared_ptr<const TTapiMachineDef> MD1103rdMobXTapiDefinition()
{
    static const std::shared_ptr<const TTapiMachineDef> def =
        std::make_shared<const TTapiMachineDef>(Build());
    return def;
}

} // namespace telephony
