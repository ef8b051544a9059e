#pragma once
// The line-level call controller of the Communication Server 1000 ("Communication Server 1000"): the table-driven controller run with its
// definition (StatesFSMCallControllerCS1000U).

#include "agent/telephony/FSMCallControllerMeridianMCA1stU.h"

namespace telephony {

class TFSMCallControllerCS1000 {
public:
    static std::unique_ptr<TFSMCallController> Create(const IQxClock& Clock = TQxSystemClock::Instance());
};

} // namespace telephony
