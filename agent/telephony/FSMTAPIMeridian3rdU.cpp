/*
 * Makes Meridian third-party call machines: the named creators supply kind and address, and Create
 * feeds them to a single factory.
 */
#include "agent/telephony/FSMTAPIMeridian3rdU.h"

#include "agent/telephony/StatesFSMTAPIMeridian3rdU.h"

namespace telephony {

std::unique_ptr<TFSMTAPI> TFSMTAPIMeridian3rd::Create(TCallKind Kind, const QString& DestAddress, const IQxClock& Clock)
{
    // Initialised by the first caller while others wait; an exception from the definition's check
    // reaches that caller and leaves the factory to be built again.
    static const TTapiMachineFactory factory = TapiMachineFactory(MeridianThirdTapiDefinition());
    return factory(Kind, DestAddress, Clock);
}

std::unique_ptr<TFSMTAPI> TFSMTAPIMeridian3rd::CreateCall(const IQxClock& Clock)
{
    return Create(TCallKind::Normal, QString(), Clock);
}

std::unique_ptr<TFSMTAPI> TFSMTAPIMeridian3rd::CreateConferenceCall(const IQxClock& Clock)
{
    return Create(TCallKind::Conference, QString(), Clock);
}

std::unique_ptr<TFSMTAPI> TFSMTAPIMeridian3rd::CreateInquiryCall(const QString& DestAddress, const IQxClock& Clock)
{
    return Create(TCallKind::InquiryDial, DestAddress, Clock);
}

} // namespace telephony
