/*
 * Makes Alcatel call machines, all from AlcatelThirdTapiDefinition: the three named creators only
 * choose the kind and address, and Create passes them to one shared factory.
 */
#include "agent/telephony/FSMTAPIAlcatel3rdU.h"

#include "agent/telephony/StatesFSMTAPIAlcatel3rdU.h"

namespace telephony
{

std::unique_ptr<TFSMTAPI> TFSMTAPIAlcatel3rd::Create(TCallKind Kind, const QString& DestAddress,
                                                     const IQxClock& Clock)
{
    // Built on the first call, when TapiMachineFactory checks the definition; if that throws
    // std::logic_error the static stays unset and the next call tries again.
    static const TTapiMachineFactory factory = TapiMachineFactory(AlcatelThirdTapiDefinition());
    return factory(Kind, DestAddress, Clock);
}

std::unique_ptr<TFSMTAPI> TFSMTAPIAlcatel3rd::CreateCall(const IQxClock& Clock)
{
    return Create(TCallKind::Normal, QString(), Clock);
}

std::unique_ptr<TFSMTAPI> TFSMTAPIAlcatel3rd::CreateConferenceCall(const IQxClock& Clock)
{
    return Create(TCallKind::Conference, QString(), Clock);
}

std::unique_ptr<TFSMTAPI> TFSMTAPIAlcatel3rd::CreateInquiryCall(const QString& DestAddress,
                                                                const IQxClock& Clock)
{
    return Create(TCallKind::InquiryDial, DestAddress, Clock);
}

} // namespace telephony
