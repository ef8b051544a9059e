#pragma once
// The states of the MD110 first-party call controller: a direct transfer through a placeholder
// inquiry call (contact id 42) the controller drops as soon as it rings or connects, the server's
// own drop ignored (the switch reports the end of a call), inquiry calls made without a
// destination, and a conference or transfer asked for with the first call active sent at once.

#include "agent/telephony/FSMCallControllerMeridianMCA1stU.h"

#include <memory>

namespace telephony
{

std::shared_ptr<const TControllerDef> MD1101stControllerDefinition();

// The patches the MD110 and Centrex controllers share, written once.
// SNoCall: one failure row (complete and send; no call list cleared for a parked make call).
void PatchSingleFailureRow(TControllerDef& Def);
// SCall: the inquiry call made without a destination (CreateInquiryCallInitialNormal); the
// first call's drop during the set-up leaves it listed.
void PatchInquiryWithoutDestination(TControllerDef& Def);
// The mute refusal: Debug "Operation invalid in state", 11003 notSupported, discarded.
TCtlRow MuteRefusalRow(TNamedTest<TCtlCtx> Matcher);
// SInquiryCallActive: the inquiry call's MCallMuted enters SMuted whatever the operation.
void PatchInquiryMutedRow(TControllerDef& Def);
// SFirstCallActive and SMuted: a conference or transfer goes to the calls at once.
void PatchOneStepConferenceTransfer(TControllerDef& Def);

} // namespace telephony
