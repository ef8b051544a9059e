#pragma once
// The locations of each organisation, as the registration reply delivers them.

#include "QxCommon/ClassesU.h"
#include "QxCommon/QxObjectListU.h"
#include "QxCommon/QxObjectU.h"

#include <memory>

class TOrgLocations : public TQxObject {
public:
    // DB name the organisation's database name, GUI name its display name (may be empty).
    TOrgLocations(const QString& OrgDbName, const QString& OrgGuiName);
    TOrgLocations(const TOrgLocations& Template, TQxObject* NewOwner = nullptr);
    ~TOrgLocations() override;

    QString ClassName() const override { return QStringLiteral("TOrgLocations"); }
    std::unique_ptr<TQxObject> Clone() const override;

    // Sorted, case-sensitive, without duplicates.
    TStringList& Locations() { return *FLocations; }
    const TStringList& Locations() const { return *FLocations; }
    // The location at Index in sorted order.
    QString GetItem(int Index) const;

private:
    std::unique_ptr<TStringList> FLocations;
};

// Owns its objects.
class TOrgLocationList : public TQxObjectList {
public:
    TOrgLocationList();
    QString ClassName() const override { return QStringLiteral("TOrgLocationList"); }
    TOrgLocations* GetItem(int Index) const;
};
