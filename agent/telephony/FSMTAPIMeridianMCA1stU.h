#pragma once
// The TAPI machine of the Meridian first-party PBX ("Meridian 1:st party MCA" and "Meridian
// 1:st party"), and its CTIA twin ("Meridian 1:st party CTIA"), which behaves the same and writes
// its own states unit in "No translation for event".

#include "agent/telephony/FSMTAPIU.h"

namespace telephony {

class TFSMTAPIMeridianMCA1st {
public:
    static std::unique_ptr<TFSMTAPI> CreateCall(const IQxClock& Clock = TQxSystemClock::Instance());
    static std::unique_ptr<TFSMTAPI> CreateConferenceCall(const IQxClock& Clock = TQxSystemClock::Instance());
    static std::unique_ptr<TFSMTAPI> CreateInquiryCall(const QString& DestAddress,
                                                       const IQxClock& Clock = TQxSystemClock::Instance());
    static std::unique_ptr<TFSMTAPI> Create(TCallKind Kind, const QString& DestAddress, const IQxClock& Clock);
};

class TFSMTAPIMeridianCTIA1st {
public:
    static std::unique_ptr<TFSMTAPI> Create(TCallKind Kind, const QString& DestAddress, const IQxClock& Clock);
};

// The CTIA definition: the reference with its own states and module name.
std::shared_ptr<const TTapiMachineDef> MeridianCTIA1stTapiDefinition();

} // namespace telephony
