/*
 * Makes the mobile extension's call machines from MD1103rdMobXTapiDefinition, with one factory in
 * Create serving the normal, conference and inquiry creators.
 */
#include "agent/telephony/FSMTAPIMD1103rdMobXU.h"

#include "agent/telephony/StatesFSMTAPIMD1103rdMobXU.h"

namespace telephony
{

std::unique_ptr<TFSMTAPI> TFSMTAPIMD1103rdMobX::Create(TCallKind Kind, const QString& DestAddress,
                                                   const IQxClock& Clock)
{
    // This static belongs to this Create alone: the mobile extension's definition is checked and
    // kept apart from the one TFSMTAPIMD1103rd uses, even though the code has the same form.
    static const TTapiMachineFactory factory = TapiMachineFactory(MD1103rdMobXTapiDefinition());
    return factory(Kind, DestAddress, Clock);
}

std::unique_ptr<TFSMTAPI> TFSMTAPIMD1103rdMobX::CreateCall(const IQxClock& Clock)
{
    return Create(TCallKind::Normal, QString(), Clock);
}

std::unique_ptr<TFSMTAPI> TFSMTAPIMD1103rdMobX::CreateConferenceCall(const IQxClock& Clock)
{
    return Create(TCallKind::Conference, QString(), Clock);
}

std::unique_ptr<TFSMTAPI> TFSMTAPIMD1103rdMobX::CreateInquiryCall(const QString& DestAddress,
                                                              const IQxClock& Clock)
{
    return Create(TCallKind::InquiryDial, DestAddress, Clock);
}

} // namespace telephony
