#pragma once
// The line-level call controller of the Cisco IP line ("Cisco IP"): the table-driven
// controller run with its definition (StatesFSMCallControllerCiscoIPU).

#include "agent/telephony/FSMCallControllerMeridianMCA1stU.h"

namespace telephony
{

class TFSMCallControllerCiscoIP
{
public:
    static std::unique_ptr<TFSMCallController> Create(const IQxClock& Clock = TQxSystemClock::Instance());
};

} // namespace telephony
