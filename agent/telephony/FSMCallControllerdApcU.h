#pragma once
// The line-level call controller of the dApc line ("dApc"): the table-driven
// controller run with its definition (StatesFSMCallControllerdApcU).

#include "agent/telephony/FSMCallControllerMeridianMCA1stU.h"

namespace telephony
{

class TFSMCallControllerdApc
{
public:
    static std::unique_ptr<TFSMCallController> Create(const IQxClock& Clock = TQxSystemClock::Instance());
};

} // namespace telephony
