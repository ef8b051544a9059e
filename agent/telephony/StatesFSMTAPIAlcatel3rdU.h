#pragma once
// The states of the Alcatel third-party TAPI machine: the Meridian first-party definition without
// direct transfer, a parked call that waits in a state of its own to come back before an inquiry
// or a place in queue goes on, a parked call answered again, and the switch's hold and
// conference events taken as acknowledgements.

#include "agent/telephony/FSMTAPIU.h"

#include <memory>

namespace telephony
{

std::shared_ptr<const TTapiMachineDef> AlcatelThirdTapiDefinition();

} // namespace telephony
