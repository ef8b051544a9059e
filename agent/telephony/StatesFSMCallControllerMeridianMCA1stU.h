#pragma once
// The states of the Meridian first-party call controller as a table, with the controller's
// dispatch branches: the reference definition the other controllers are patched from.

#include "agent/telephony/FSMCallControllerMeridianMCA1stU.h"

#include <memory>

namespace telephony {

std::shared_ptr<const TControllerDef> MeridianMCA1stControllerDefinition();
// A copy of the reference for a variant to patch.
TControllerDef DeriveMeridianMCA1stControllerDefinition(const QString& VariantName);

} // namespace telephony
