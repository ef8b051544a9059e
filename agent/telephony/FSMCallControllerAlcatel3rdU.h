#pragma once
// The line-level call controller of the Alcatel third-party line ("Alcatel 3:rd party"): the table-driven
// controller run with its definition (StatesFSMCallControllerAlcatel3rdU).

#include "agent/telephony/FSMCallControllerMeridianMCA1stU.h"

namespace telephony
{

class TFSMCallControllerAlcatel3rd
{
public:
    static std::unique_ptr<TFSMCallController> Create(const IQxClock& Clock = TQxSystemClock::Instance());
};

} // namespace telephony
