#pragma once
// The TAPI machine of the MD110 mobile extension ("MD110 Mobile Extension"): its definition's
// machine, one per call.

#include "agent/telephony/FSMTAPIU.h"

namespace telephony
{

class TFSMTAPIMD1103rdMobX
{
public:
    static std::unique_ptr<TFSMTAPI> CreateCall(const IQxClock& Clock = TQxSystemClock::Instance());
    static std::unique_ptr<TFSMTAPI> CreateConferenceCall(const IQxClock& Clock = TQxSystemClock::Instance());
    static std::unique_ptr<TFSMTAPI> CreateInquiryCall(const QString& DestAddress,
                                                       const IQxClock& Clock = TQxSystemClock::Instance());
    static std::unique_ptr<TFSMTAPI> Create(TCallKind Kind, const QString& DestAddress,
                                            const IQxClock& Clock);
};

} // namespace telephony
