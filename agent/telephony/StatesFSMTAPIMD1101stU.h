#pragma once
// The states of the MD110 first-party TAPI machine: the Meridian first-party definition with an
// inquiry made by a hold and then a new call, and a direct transfer or place in queue from a
// parked call carried out once the call is back.

#include "agent/telephony/FSMTAPIU.h"

#include <memory>

namespace telephony
{

std::shared_ptr<const TTapiMachineDef> MD1101stTapiDefinition();

} // namespace telephony
