#pragma once
// The states of the Centrex TAPI machine: an inquiry call that cannot be dropped while off hook
// and moves on at busy or special information, an offered call that remembers its answer (a
// server's drop before it goes out at once), a drop in the initial state, the MD110 first-party
// direct transfer and place in queue from a parked call, no inquiry from a parked call, and a
// 100 ms pause before an idle call is deallocated.

#include "agent/telephony/FSMTAPIU.h"

#include <memory>

namespace telephony
{

std::shared_ptr<const TTapiMachineDef> CentrexTapiDefinition();

// The pause before an idle call's deallocation.
constexpr int KCentrexIdlePauseMs = 100;

} // namespace telephony
