/*
 * Makes the TAPI machine of a dApc call: the named creators choose the call kind and, for an
 * inquiry, the address to dial, and hand over to Create.
 */
#include "agent/telephony/FSMTAPIdApcU.h"

#include "agent/telephony/StatesFSMTAPIdApcU.h"

namespace telephony
{

std::unique_ptr<TFSMTAPI> TFSMTAPIdApc::Create(TCallKind Kind, const QString& DestAddress,
                                                     const IQxClock& Clock)
{
    // Built on the first call and reused after that, so the definition's check runs here and a
    // fault in it throws std::logic_error out of Create.
    static const TTapiMachineFactory factory = TapiMachineFactory(DapcTapiDefinition());
    return factory(Kind, DestAddress, Clock);
}

std::unique_ptr<TFSMTAPI> TFSMTAPIdApc::CreateCall(const IQxClock& Clock)
{
    return Create(TCallKind::Normal, QString(), Clock);
}

std::unique_ptr<TFSMTAPI> TFSMTAPIdApc::CreateConferenceCall(const IQxClock& Clock)
{
    return Create(TCallKind::Conference, QString(), Clock);
}

std::unique_ptr<TFSMTAPI> TFSMTAPIdApc::CreateInquiryCall(const QString& DestAddress,
                                                                const IQxClock& Clock)
{
    return Create(TCallKind::InquiryDial, DestAddress, Clock);
}

} // namespace telephony
