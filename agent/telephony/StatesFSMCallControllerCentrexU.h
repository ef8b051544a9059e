#pragma once
// The states of the Centrex call controller: the line current's notices logged and recorded, an
// inquiry made by sending the new inquiry call MMakeCall, a retrieve that never unholds (the
// switch reconnects the first call when the inquiry call ends; one already connected is reported
// at once), only the first call dropped in SCall, mute refused while one of two calls is active
// and mute and unmute in a conference, and a conference or transfer with the first call active
// sent at once.

#include "agent/telephony/FSMCallControllerMeridianMCA1stU.h"

#include <memory>

namespace telephony
{

std::shared_ptr<const TControllerDef> CentrexControllerDefinition();

} // namespace telephony
