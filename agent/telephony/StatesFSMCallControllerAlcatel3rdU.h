#pragma once
// The states of the Alcatel third-party call controller: the Meridian first-party controller with
// direct transfer refused in the dispatch, the first call taken back by answering it (the switch
// offers a held call again once its inquiry ends), conference and transfer from the first call
// sent to the calls at once, and mute and unmute refused in a conference.

#include "agent/telephony/FSMCallControllerMeridianMCA1stU.h"

#include <memory>

namespace telephony
{

std::shared_ptr<const TControllerDef> AlcatelThirdControllerDefinition();

} // namespace telephony
