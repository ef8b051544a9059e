#pragma once
// The states of the Meridian third-party TAPI machine: the Meridian first-party definition with
// conferences made by the TAPI conference requests, a state for a conferenced call, and a call
// that connects while idle dropped.

#include "agent/telephony/FSMTAPIU.h"

#include <memory>

namespace telephony {

std::shared_ptr<const TTapiMachineDef> MeridianThirdTapiDefinition();

} // namespace telephony
