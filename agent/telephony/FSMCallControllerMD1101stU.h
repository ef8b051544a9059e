#pragma once
// The line-level call controller of the MD110 first-party PBX ("MD110 1:st party"): the
// table-driven controller run with its definition (StatesFSMCallControllerMD1101stU).

#include "agent/telephony/FSMCallControllerMeridianMCA1stU.h"

namespace telephony
{

class TFSMCallControllerMD1101st
{
public:
    static std::unique_ptr<TFSMCallController> Create(const IQxClock& Clock = TQxSystemClock::Instance());
};

} // namespace telephony
