#pragma once
// The states of the Meridian third-party call controller: no alternating (the three states only
// alternating reaches are gone; the dispatch refuses it), the conference call made with every
// inquiry, and a transfer made as a conference the agent's leg then leaves (one more state for the
// third drop).

#include "agent/telephony/FSMCallControllerMeridianMCA1stU.h"

#include <memory>

namespace telephony {

std::shared_ptr<const TControllerDef> MeridianThirdControllerDefinition();

// The refusal of MAlternateCalls in the dispatch (11003 notSupported); NameOperation also names
// the refused operation in the failure, whatever the active operation is.
TCtlDispatch AlternateRefusal(bool NameOperation);

} // namespace telephony
