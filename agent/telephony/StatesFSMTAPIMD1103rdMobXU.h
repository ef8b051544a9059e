#pragma once
// The states of the MD110 mobile-extension TAPI machine: the MD110 third-party machine whose
// initial state keeps no record of a make call, whose hold for an inquiry makes no call (the
// switch makes the consultation call, which the inquiry call's own machine dials), and whose
// parked call refuses an inquiry.

#include "agent/telephony/FSMTAPIU.h"

#include <memory>

namespace telephony
{

std::shared_ptr<const TTapiMachineDef> MD1103rdMobXTapiDefinition();

} // namespace telephony
