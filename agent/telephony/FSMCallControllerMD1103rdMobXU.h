#pragma once
// The line-level call controller of the MD110 mobile extension ("MD110 Mobile Extension"): the
// table-driven controller run with its definition (StatesFSMCallControllerMD1103rdMobXU).

#include "agent/telephony/FSMCallControllerMeridianMCA1stU.h"

namespace telephony
{

class TFSMCallControllerMD1103rdMobX
{
public:
    static std::unique_ptr<TFSMCallController> Create(const IQxClock& Clock = TQxSystemClock::Instance());
};

} // namespace telephony
