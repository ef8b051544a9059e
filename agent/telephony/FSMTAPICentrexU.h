#pragma once
// The TAPI machine of the Centrex first-party line ("Centrex 1:st party"): its definition's
// machine, one per call. A call made for an inquiry (CreateInquiryCall, or a normal call whose
// generic machine passes the inquiry-call flag) has IsInquiryCall set.

#include "agent/telephony/FSMTAPIU.h"

namespace telephony
{

class TFSMTAPICentrex
{
public:
    static std::unique_ptr<TFSMTAPI> CreateCall(const IQxClock& Clock = TQxSystemClock::Instance());
    // A normal call with the generic machine's inquiry-call flag.
    static std::unique_ptr<TFSMTAPI> CreateCall(bool InquiryCall, const IQxClock& Clock = TQxSystemClock::Instance());
    static std::unique_ptr<TFSMTAPI> CreateConferenceCall(const IQxClock& Clock = TQxSystemClock::Instance());
    static std::unique_ptr<TFSMTAPI> CreateInquiryCall(const QString& DestAddress,
                                                       const IQxClock& Clock = TQxSystemClock::Instance());
    static std::unique_ptr<TFSMTAPI> Create(TCallKind Kind, const QString& DestAddress,
                                            const IQxClock& Clock);
};

} // namespace telephony
