#pragma once
// The states of the dApc call controller: the Meridian first-party controller with direct
// transfer refused in the dispatch, no retrieve while the first call is alone, the retrieve left
// to the switch (it takes the first call off hold itself once the inquiry is dropped), and a make
// or answer the switch refuses for want of resources reported as such.

#include "agent/telephony/FSMCallControllerMeridianMCA1stU.h"

#include <memory>

namespace telephony
{

std::shared_ptr<const TControllerDef> DapcControllerDefinition();

} // namespace telephony
