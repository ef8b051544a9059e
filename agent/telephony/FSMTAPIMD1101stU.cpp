/*
 * Makes MD110 first-party call machines: every creator goes through Create, so the kind and the
 * address are all that sets one machine apart from another.
 */
#include "agent/telephony/FSMTAPIMD1101stU.h"

#include "agent/telephony/StatesFSMTAPIMD1101stU.h"

namespace telephony
{

std::unique_ptr<TFSMTAPI> TFSMTAPIMD1101st::Create(TCallKind Kind, const QString& DestAddress,
                                                   const IQxClock& Clock)
{
    // The definition's check runs when this is first reached, not at program start, so a wrong
    // state name shows up with the first call.
    static const TTapiMachineFactory factory = TapiMachineFactory(MD1101stTapiDefinition());
    return factory(Kind, DestAddress, Clock);
}

std::unique_ptr<TFSMTAPI> TFSMTAPIMD1101st::CreateCall(const IQxClock& Clock)
{
    return Create(TCallKind::Normal, QString(), Clock);
}

std::unique_ptr<TFSMTAPI> TFSMTAPIMD1101st::CreateConferenceCall(const IQxClock& Clock)
{
    return Create(TCallKind::Conference, QString(), Clock);
}

std::unique_ptr<TFSMTAPI> TFSMTAPIMD1101st::CreateInquiryCall(const QString& DestAddress,
                                                              const IQxClock& Clock)
{
    return Create(TCallKind::InquiryDial, DestAddress, Clock);
}

} // namespace telephony
