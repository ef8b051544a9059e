#pragma once
// The states of the Meridian first-party TAPI machine as a table: the reference definition the
// other PBX variants of the TAPI machine are patched from.

#include "agent/telephony/FSMTAPIU.h"

#include <memory>

namespace telephony {

// The twelve states, the translation of TAPI events, the fallback after a failed request and the
// MIdle rule. Built once; shared by every machine of the variant.
std::shared_ptr<const TTapiMachineDef> MeridianMCA1stTapiDefinition();
// A fresh copy of the reference, for a variant to patch (its states are its own).
TTapiMachineDef DeriveMeridianMCA1stTapiDefinition(const QString& VariantName, const QString& Module);

} // namespace telephony
