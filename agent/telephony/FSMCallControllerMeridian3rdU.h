#pragma once
// The line-level call controller of the Meridian third-party PBX ("Meridian 3:rd party"): the table-driven controller run with its
// definition (StatesFSMCallControllerMeridian3rdU).

#include "agent/telephony/FSMCallControllerMeridianMCA1stU.h"

namespace telephony {

class TFSMCallControllerMeridian3rd {
public:
    static std::unique_ptr<TFSMCallController> Create(const IQxClock& Clock = TQxSystemClock::Instance());
};

} // namespace telephony
