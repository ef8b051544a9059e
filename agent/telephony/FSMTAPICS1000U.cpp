/*
 * Makes CS1000 call machines: each named creator fixes a call kind and ends in Create, which holds
 * the one factory for CS1000TapiDefinition.
 */
#include "agent/telephony/FSMTAPICS1000U.h"

#include "agent/telephony/StatesFSMTAPICS1000U.h"

namespace telephony {

std::unique_ptr<TFSMTAPI> TFSMTAPICS1000::Create(TCallKind Kind, const QString& DestAddress, const IQxClock& Clock)
{
    // Static, so the definition is checked once and not for each call; C++ makes this first
    // initialisation safe between threads.
    static const TTapiMachineFactory factory = TapiMachineFactory(CS1000TapiDefinition());
    return factory(Kind, DestAddress, Clock);
}

std::unique_ptr<TFSMTAPI> TFSMTAPICS1000::CreateCall(const IQxClock& Clock)
{
    return Create(TCallKind::Normal, QString(), Clock);
}

std::unique_ptr<TFSMTAPI> TFSMTAPICS1000::CreateConferenceCall(const IQxClock& Clock)
{
    return Create(TCallKind::Conference, QString(), Clock);
}

std::unique_ptr<TFSMTAPI> TFSMTAPICS1000::CreateInquiryCall(const QString& DestAddress, const IQxClock& Clock)
{
    return Create(TCallKind::InquiryDial, DestAddress, Clock);
}

} // namespace telephony
