#pragma once
// The line-level call controller of the Meridian first-party CTIA PBX ("Meridian 1:st party CTIA"): the table-driven controller run with its
// definition (StatesFSMCallControllerMeridianCTIA1stU).

#include "agent/telephony/FSMCallControllerMeridianMCA1stU.h"

namespace telephony {

class TFSMCallControllerMeridianCTIA1st {
public:
    static std::unique_ptr<TFSMCallController> Create(const IQxClock& Clock = TQxSystemClock::Instance());
};

} // namespace telephony
