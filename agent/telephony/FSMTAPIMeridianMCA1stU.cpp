/*
 * Makes the machines of two Meridian first-party variants, MCA and CTIA, through a common helper
 * that takes the definition as an argument. The CTIA definition is derived from the MCA one, so a
 * change to the MCA tables can reach both.
 */
#include "agent/telephony/FSMTAPIMeridianMCA1stU.h"

#include "agent/telephony/StatesFSMTAPIMeridianMCA1stU.h"

namespace telephony {

namespace {

std::unique_ptr<TFSMTAPI> Make(std::shared_ptr<const TTapiMachineDef> Def, TCallKind Kind, const QString& DestAddress,
                               const IQxClock& Clock)
{
    // Def is copied, not moved, because its name is read on the next line. This path does not go
    // through TapiMachineFactory, so Make itself runs no Check on the definition.
    auto machine = std::make_unique<TFSMTAPI>(Def, Kind, DestAddress, Clock);
    machine->SetClassName(Def->Machine.Name);
    return machine;
}

} // namespace

std::unique_ptr<TFSMTAPI> TFSMTAPIMeridianMCA1st::Create(TCallKind Kind, const QString& DestAddress, const IQxClock& Clock)
{
    return Make(MeridianMCA1stTapiDefinition(), Kind, DestAddress, Clock);
}

std::unique_ptr<TFSMTAPI> TFSMTAPIMeridianMCA1st::CreateCall(const IQxClock& Clock)
{
    return Create(TCallKind::Normal, QString(), Clock);
}

std::unique_ptr<TFSMTAPI> TFSMTAPIMeridianMCA1st::CreateConferenceCall(const IQxClock& Clock)
{
    return Create(TCallKind::Conference, QString(), Clock);
}

std::unique_ptr<TFSMTAPI> TFSMTAPIMeridianMCA1st::CreateInquiryCall(const QString& DestAddress, const IQxClock& Clock)
{
    return Create(TCallKind::InquiryDial, DestAddress, Clock);
}

std::shared_ptr<const TTapiMachineDef> MeridianCTIA1stTapiDefinition()
{
    // Derived once and shared by the CTIA machines, which hold it by shared pointer.
    static const std::shared_ptr<const TTapiMachineDef> def = std::make_shared<const TTapiMachineDef>(
        DeriveMeridianMCA1stTapiDefinition(QStringLiteral("TFSMTAPIMeridianCTIA1st"),
                                           QStringLiteral("StatesFSMTAPIMeridianCTIA1stU")));
    return def;
}

std::unique_ptr<TFSMTAPI> TFSMTAPIMeridianCTIA1st::Create(TCallKind Kind, const QString& DestAddress, const IQxClock& Clock)
{
    return Make(MeridianCTIA1stTapiDefinition(), Kind, DestAddress, Clock);
}

} // namespace telephony
