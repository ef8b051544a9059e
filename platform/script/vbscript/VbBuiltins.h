#pragma once
// The language's built-in functions.

#include "platform/script/vbscript/VbVariant.h"

#include <vector>

namespace vbscript {

class TInterpreter;

// The built-in's number by lower-case name; -1 when there is none.
int BuiltinId(const QString& LName);
TVariant Builtin(int Id, std::vector<TVariant>& Args, TInterpreter& In, const QString& Name);
// Whether the built-in looks at its arguments as they are (an object as an object: TypeName,
// IsObject, Array ...); every other one takes an object's default member.
bool BuiltinTakesObjects(int Id);

} // namespace vbscript
