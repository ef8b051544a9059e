#pragma once
// The states of the dApc TAPI machine: the Meridian first-party definition without direct
// transfer, an inquiry call's drop held back until the call has got past dialling, a parked call
// that waits to come back before an inquiry or a place in queue goes on (the Alcatel machine's
// state), and a call that connects while the machine is idle dropped.

#include "agent/telephony/FSMTAPIU.h"

#include <memory>

namespace telephony
{

std::shared_ptr<const TTapiMachineDef> DapcTapiDefinition();

} // namespace telephony
