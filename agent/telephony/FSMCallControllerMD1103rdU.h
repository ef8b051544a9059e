#pragma once
// The line-level call controller of the MD110 third-party PBX ("MD110 3:rd party"): the
// table-driven controller run with its definition (StatesFSMCallControllerMD1103rdU).

#include "agent/telephony/FSMCallControllerMeridianMCA1stU.h"

namespace telephony
{

class TFSMCallControllerMD1103rd
{
public:
    static std::unique_ptr<TFSMCallController> Create(const IQxClock& Clock = TQxSystemClock::Instance());
};

} // namespace telephony
