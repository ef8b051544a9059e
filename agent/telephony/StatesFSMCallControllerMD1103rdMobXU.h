#pragma once
// The states of the MD110 mobile-extension call controller: the MD110 third-party controller
// whose return to the first call drops the inquiry call, waits 4000 ms and then takes the first
// call off hold (a retrieve, or a drop of the inquiry call), whose retrieve waits for both the
// unhold and the inquiry call's end, that refuses mute with one call as well, and whose inquiry
// calls are made with their destination (the switch makes the consultation call).

#include "agent/telephony/FSMCallControllerMeridianMCA1stU.h"

#include <memory>

namespace telephony
{

std::shared_ptr<const TControllerDef> MD1103rdMobXControllerDefinition();

// The pause between the inquiry call's drop and the first call's unhold.
constexpr int KMobXUnholdPauseMs = 4000;

} // namespace telephony
