/*
 * Makes Centrex call machines through one factory in Create; the creators differ in the call kind,
 * which decides the first state and the inquiry flag.
 */
#include "agent/telephony/FSMTAPICentrexU.h"

#include "agent/telephony/StatesFSMTAPICentrexU.h"

namespace telephony
{

std::unique_ptr<TFSMTAPI> TFSMTAPICentrex::Create(TCallKind Kind, const QString& DestAddress,
                                                  const IQxClock& Clock)
{
    static const TTapiMachineFactory factory = TapiMachineFactory(CentrexTapiDefinition());
    return factory(Kind, DestAddress, Clock);
}

std::unique_ptr<TFSMTAPI> TFSMTAPICentrex::CreateCall(const IQxClock& Clock)
{
    return Create(TCallKind::Normal, QString(), Clock);
}

std::unique_ptr<TFSMTAPI> TFSMTAPICentrex::CreateCall(bool InquiryCall, const IQxClock& Clock)
{
    // Inquiry carries no address, unlike InquiryDial, which is made with the number to call; both
    // reach the definition's Initial and InquiryFlag as different kinds.
    return Create(InquiryCall ? TCallKind::Inquiry : TCallKind::Normal, QString(), Clock);
}

std::unique_ptr<TFSMTAPI> TFSMTAPICentrex::CreateConferenceCall(const IQxClock& Clock)
{
    return Create(TCallKind::Conference, QString(), Clock);
}

std::unique_ptr<TFSMTAPI> TFSMTAPICentrex::CreateInquiryCall(const QString& DestAddress, const IQxClock& Clock)
{
    return Create(TCallKind::InquiryDial, DestAddress, Clock);
}

} // namespace telephony
