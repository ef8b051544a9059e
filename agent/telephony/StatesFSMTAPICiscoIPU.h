#pragma once
// The states of the Cisco IP TAPI machine: the Meridian first-party definition without an inquiry
// at the TAPI level (the controller dials the inquiry as a call of its own), a call dropped before
// its first event, dialling taken as off hook, the placeholder inquiry call (contact id 42) dropped
// at its dial tone, a parked call transferred blind without unhold, and a parked call waiting in a
// state of its own to be dropped into the queue.

#include "agent/telephony/FSMTAPIU.h"

#include <memory>

namespace telephony
{

std::shared_ptr<const TTapiMachineDef> CiscoIPTapiDefinition();

} // namespace telephony
