#pragma once
// The TAPI machine of the dApc switch ("dApc"): its definition's
// machine, one per call.

#include "agent/telephony/FSMTAPIU.h"

namespace telephony
{

class TFSMTAPIdApc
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
