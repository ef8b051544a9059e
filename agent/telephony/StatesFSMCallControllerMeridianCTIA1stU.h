#pragma once
// The states of the Meridian first-party CTIA call controller: the reference with its swap of
// the two calls done as a hold of the active call, then an unhold of the other (the switch has no
// swap).

#include "agent/telephony/FSMCallControllerMeridianMCA1stU.h"

#include <memory>

namespace telephony {

std::shared_ptr<const TControllerDef> MeridianCTIA1stControllerDefinition();

} // namespace telephony
