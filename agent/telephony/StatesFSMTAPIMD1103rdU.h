#pragma once
// The states of the MD110 third-party TAPI machine: the MD110 first-party inquiry (a hold, then
// the call), no direct transfer, a place in queue from a parked call, and an initial state that
// remembers whether a call was made.

#include "agent/telephony/FSMTAPIU.h"

#include <memory>

namespace telephony
{

std::shared_ptr<const TTapiMachineDef> MD1103rdTapiDefinition();
// A fresh copy, for the mobile-extension variant to patch.
TTapiMachineDef DeriveMD1103rdTapiDefinition(const QString& VariantName, const QString& Module);

} // namespace telephony
