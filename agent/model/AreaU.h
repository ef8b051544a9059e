#pragma once
// Organisation areas and their sub-areas, with the groups, skills and domains of an area: the
// areas the user may see (read once after log-in) and the agent's own area read in full.
//
// A group, skill or domain object is created once per area and owned by the "all" pseudo
// sub-area's list; the same object is also listed in its sub-area or in the "without" pseudo
// sub-area. GUI thread only.

#include "QxCommon/QxObjectListU.h"
#include "QxCommon/QxObjectU.h"

#include <memory>
#include <vector>

class TOrgArea;

class TSubArea : public TQxObject {
public:
    TSubArea(const QString& DBName, const QString& GuiName, TOrgArea* Area);
    ~TSubArea() override;

    QString ClassName() const override { return QStringLiteral("TSubArea"); }

    TQxObjectList& Groups() { return *FGroups; }
    TQxObjectList& Skills() { return *FSkills; }
    TQxObjectList& Domains() { return *FDomains; }
    // Frees the objects of the three lists.
    void FreeObjects();

private:
    std::unique_ptr<TQxObjectList> FGroups;
    std::unique_ptr<TQxObjectList> FSkills;
    std::unique_ptr<TQxObjectList> FDomains;
};

class TOrgArea : public TQxObject {
public:
    static const QString AllSubsName;  // "*AllSubs*"
    static const QString NoSubsName;   // "*NoSubs*"

    // The sub-area list holds "all" only; the user has no access yet.
    TOrgArea(const QString& DBName, const QString& GuiName);
    ~TOrgArea() override;

    QString ClassName() const override { return QStringLiteral("TOrgArea"); }

    // The area read in full for the logged-in agent.
    static std::unique_ptr<TOrgArea> CreateFromDB(const QString& DBName);

    // nullptr gives the user access to the area as a whole; a sub-area is listed (and owned),
    // belongs to this area and is marked new.
    void InsertSubArea(TSubArea* SubArea);

    bool HasAccess() const { return FHasAccess; }
    TSubArea* PreferredSubArea() const { return FPreferredSubArea; }
    void SetPreferredSubArea(TSubArea* Value) { FPreferredSubArea = Value; }
    TSubArea* AllSubArea() const { return FAllSubArea; }
    TSubArea* NoSubArea() const { return FNoSubArea.get(); }
    // Unsorted: "all" first, then the real sub-areas.
    TQxObjectList& SubAreaList() { return *FSubAreaList; }
    TSubArea* SubArea(int Index) const { return static_cast<TSubArea*>(FSubAreaList->Objects(Index)); }
    // The sub-area of a remembered name: "*AllSubs*", "*NoSubs*" or a real one; nullptr when
    // absent.
    TSubArea* SubAreaByName(const QString& Name) const;

    // Each fill logs a database error and keeps what it has.
    void FillSubareasFromDB();
    void FillGroupsFromDB();
    void FillSkillsFromDB();
    void FillDomainsFromDB();

private:
    void FillObjectsFromDB(const QString& ObjectClass, TQxObjectList& (TSubArea::*List)(),
                           const QString& Function, const QString& Failure);
    bool FillDomainsAllSubareaFromDB();
    // That list of every sub-area, "all" and "without" included.
    std::vector<TQxObjectList*> ViewLists(TQxObjectList& (TSubArea::*List)()) const;
    // The sub-area a row names: "without" for an empty name, nullptr for one the area lacks.
    TSubArea* RowSubArea(const QString& Name) const;

    bool FHasAccess = false;
    std::unique_ptr<TQxObjectList> FSubAreaList;
    TSubArea* FPreferredSubArea = nullptr;
    TSubArea* FAllSubArea = nullptr; // owned by the sub-area list
    std::unique_ptr<TSubArea> FNoSubArea;
};

class TOrgAreaList : public TQxObjectList {
public:
    explicit TOrgAreaList(bool OwnsAreas = true);
    QString ClassName() const override { return QStringLiteral("TOrgAreaList"); }
    TOrgArea* Area(int Index) const { return static_cast<TOrgArea*>(Objects(Index)); }
};

// The areas the user may see: one area per "orgarea_name", its sub-areas from the rows that name
// one, access as a whole from a row that names none. Errors propagate.
void GetAreaAccess(const QString& UserName, TOrgAreaList& KnownAreas, TOrgAreaList& OwnedAreas);
// Refills Owned, in known-area order, with the known areas the user has access to.
void UpdateOwnedOrgAreas(const TOrgAreaList& KnownAreas, TOrgAreaList& OwnedAreas);
