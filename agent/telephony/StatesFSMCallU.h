#pragma once
// The nine states of the generic per-call machine as a table (CallMachineDefinition).

#include "agent/telephony/FSMCallU.h"
