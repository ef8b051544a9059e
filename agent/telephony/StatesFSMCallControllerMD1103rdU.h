#pragma once
// The states of the MD110 third-party call controller: no direct transfer (the dispatch refuses
// it), no mute while one of two calls is active nor in a conference, inquiry calls made without a
// destination, a conference or transfer with the first call active sent at once, and a special
// inquiry reported at its ringback.

#include "agent/telephony/FSMCallControllerMeridianMCA1stU.h"

#include <memory>

namespace telephony
{

std::shared_ptr<const TControllerDef> MD1103rdControllerDefinition();
// A copy for the mobile-extension controller to patch.
TControllerDef DeriveMD1103rdControllerDefinition(const QString& VariantName);

// The refusal of MDirectTransferCall in the dispatch: recorded, then 11003 notSupported naming it.
TCtlDispatch DirectTransferRefusal();

} // namespace telephony
