#pragma once
// The states of the Communication Server 1000 call controller: the Meridian third-party
// controller with its own switch text, a refused alternate that always names itself, no drop
// report of a failed dial in a park or place-in-queue inquiry, and the reference's
// SConferencePartTerminated2.

#include "agent/telephony/FSMCallControllerMeridianMCA1stU.h"

#include <memory>

namespace telephony {

std::shared_ptr<const TControllerDef> CS1000ControllerDefinition();

} // namespace telephony
