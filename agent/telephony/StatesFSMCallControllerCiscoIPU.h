#pragma once
// The states of the Cisco IP call controller: the Meridian first-party controller with a
// placeholder inquiry call (contact id 42) and the conference call listed as soon as the first
// call connects, an inquiry made as a fresh outgoing call, SCall's operations sent to the call
// that is actually connected or held and the end of the calls reported once no call is active,
// and alternate and conference from the first call run as hold, then unhold.

#include "agent/telephony/FSMCallControllerMeridianMCA1stU.h"

#include <memory>

namespace telephony
{

std::shared_ptr<const TControllerDef> CiscoIPControllerDefinition();

} // namespace telephony
