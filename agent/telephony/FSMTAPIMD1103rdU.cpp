/*
 * Makes MD110 third-party call machines: a creator picks the kind, Create hands it to the factory,
 * and the definition's Initial turns it into the first state.
 */
#include "agent/telephony/FSMTAPIMD1103rdU.h"

#include "agent/telephony/StatesFSMTAPIMD1103rdU.h"

namespace telephony
{

std::unique_ptr<TFSMTAPI> TFSMTAPIMD1103rd::Create(TCallKind Kind, const QString& DestAddress,
                                                   const IQxClock& Clock)
{
    // Kept for the life of the program; later calls skip the check and only build a machine, each
    // with its own state and clock reference.
    static const TTapiMachineFactory factory = TapiMachineFactory(MD1103rdTapiDefinition());
    return factory(Kind, DestAddress, Clock);
}

std::unique_ptr<TFSMTAPI> TFSMTAPIMD1103rd::CreateCall(const IQxClock& Clock)
{
    return Create(TCallKind::Normal, QString(), Clock);
}

std::unique_ptr<TFSMTAPI> TFSMTAPIMD1103rd::CreateConferenceCall(const IQxClock& Clock)
{
    return Create(TCallKind::Conference, QString(), Clock);
}

std::unique_ptr<TFSMTAPI> TFSMTAPIMD1103rd::CreateInquiryCall(const QString& DestAddress,
                                                              const IQxClock& Clock)
{
    return Create(TCallKind::InquiryDial, DestAddress, Clock);
}

} // namespace telephony
