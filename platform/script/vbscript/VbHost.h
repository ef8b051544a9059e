#pragma once
// Calls into host objects for the interpreter: slots and invokable methods are methods,
// properties are properties, names compared ignoring case (one lower-case map per
// meta-object). A class names its default member with Q_CLASSINFO("DefaultMember", …), and may
// hand out its elements for For Each with an invokable "_NewEnum" returning a list; else Count
// and Item are used.

#include "platform/script/vbscript/VbVariant.h"

#include <vector>

namespace vbscript {

bool HostHasMember(QObject* Object, const QString& LName);
QString HostDefaultMember(QObject* Object);
// The member's value: a property (without arguments), or the method's result.
TVariant HostGet(QObject* Object, const QString& Name, const std::vector<TVariant>& Args);
// The same on the object Object holds; an object the result gives that the script does not own
// (a part of Object, as a match of its collection) keeps Object alive while the script holds it.
TVariant HostGet(const TVariant& Object, const QString& Name, const std::vector<TVariant>& Args);
// Assigns a property, or calls the invokable "Set<Name>" with the arguments and the value.
void HostPut(QObject* Object, const QString& Name, const std::vector<TVariant>& Args, const TVariant& Value);
// The elements For Each visits; raises 451 when the object is no collection.
std::vector<TVariant> HostElements(QObject* Object);

} // namespace vbscript
