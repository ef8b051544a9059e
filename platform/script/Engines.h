#pragma once
// The engines behind the script control.

#include "platform/script/ScriptControl.h"

#include <memory>

namespace script {

std::unique_ptr<IScriptEngine> NewJScriptEngine(TScriptControl& Control);
std::unique_ptr<IScriptEngine> NewVbScriptEngine(TScriptControl& Control);

} // namespace script
