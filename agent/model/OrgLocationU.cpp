/*
 * Keeps a sorted set of location names per organisation, each object with a list of its own.
 */
#include "agent/model/OrgLocationU.h"

namespace {

std::unique_ptr<TStringList> NewLocationList()
{
    auto l = std::make_unique<TStringList>();
    // Case counts, so "Berlin" and "berlin" are two locations, while a repeated "Berlin" is
    // dropped.
    l->SetCaseSensitive(true);
    l->SetDuplicates(dupIgnore);
    l->SetSorted(true);
    return l;
}

} // namespace

TOrgLocations::TOrgLocations(const QString& OrgDbName, const QString& OrgGuiName)
    : TQxObject(QString(), OrgDbName, nullptr, OrgGuiName, false), FLocations(NewLocationList())
{
}

TOrgLocations::TOrgLocations(const TOrgLocations& Template, TQxObject* NewOwner)
    : TQxObject(Template, NewOwner), FLocations(NewLocationList())
{
    // Copies the strings into a separate list, so a later change to one object leaves the other
    // alone.
    FLocations->AddStrings(*Template.FLocations);
}

TOrgLocations::~TOrgLocations() = default;

std::unique_ptr<TQxObject> TOrgLocations::Clone() const
{
    return std::make_unique<TOrgLocations>(*this);
}

QString TOrgLocations::GetItem(int Index) const
{
    return FLocations->Strings(Index);
}

TOrgLocationList::TOrgLocationList()
{
    SetOwnsObjects(true);
}

TOrgLocations* TOrgLocationList::GetItem(int Index) const
{
    // The cast is unchecked: only TOrgLocations may be added.
    return static_cast<TOrgLocations*>(Objects(Index));
}
