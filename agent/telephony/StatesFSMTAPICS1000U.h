#pragma once
// The states of the Communication Server 1000 TAPI machine: the Meridian third-party definition
// with an unhold while a conference is set up, a wait for the digits to be played, and no
// deallocation of a call that goes idle off hook.

#include "agent/telephony/FSMTAPIU.h"

#include <memory>

namespace telephony {

std::shared_ptr<const TTapiMachineDef> CS1000TapiDefinition();

} // namespace telephony
