#pragma once
// The reading forms the server-to-agent messages share (private to their units).

#include "agent/link/protocol/VevodavevAPIU.h"

#include "QxCommon/QxObjectListU.h"

#include <memory>

namespace agentmsgread {

// Item 0 of the data; the type error for a message without data.
const TKeyValueList& Head(const TVevodavevMsg& M);
// The number when the value is of kind number, else Default.
int OptInt(const TKeyValueList& L, const QString& Name, int Default);
// True only for the exact text "true".
bool Flag(const TKeyValueList& L, const QString& Name);
void AddOwned(TQxObjectList& List, std::unique_ptr<TQxObject> Obj);
// Owning, duplicates accepted; a sorted one by display text, an unsorted one in arrival order.
std::unique_ptr<TQxObjectList> NewOwningList(bool Sorted);
QString DisplayNameOf(const QString& FirstName, const QString& LastName);

} // namespace agentmsgread
