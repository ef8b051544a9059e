/*
 * Makes Cisco IP call machines: the creators turn normal, conference and inquiry calls into a kind
 * and an address for Create, which runs the shared factory.
 */
#include "agent/telephony/FSMTAPICiscoIPU.h"

#include "agent/telephony/StatesFSMTAPICiscoIPU.h"

namespace telephony
{

std::unique_ptr<TFSMTAPI> TFSMTAPICiscoIP::Create(TCallKind Kind, const QString& DestAddress,
                                                     const IQxClock& Clock)
{
    // The factory keeps a shared pointer to the definition, so the machines of all calls read the
    // same tables; a faulty definition throws here.
    static const TTapiMachineFactory factory = TapiMachineFactory(CiscoIPTapiDefinition());
    return factory(Kind, DestAddress, Clock);
}

std::unique_ptr<TFSMTAPI> TFSMTAPICiscoIP::CreateCall(const IQxClock& Clock)
{
    return Create(TCallKind::Normal, QString(), Clock);
}

std::unique_ptr<TFSMTAPI> TFSMTAPICiscoIP::CreateConferenceCall(const IQxClock& Clock)
{
    return Create(TCallKind::Conference, QString(), Clock);
}

std::unique_ptr<TFSMTAPI> TFSMTAPICiscoIP::CreateInquiryCall(const QString& DestAddress,
                                                                const IQxClock& Clock)
{
    return Create(TCallKind::InquiryDial, DestAddress, Clock);
}

} // namespace telephony
