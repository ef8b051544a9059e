/*
 * Builds the tree of an organisation area from database result sets: the area, its sub-areas, and
 * the groups, skills and domains listed in them. CreateFromDB loads the sub-areas first, because
 * the later fills look up each row's sub-area by name. The sub-areas' lists share the same object
 * pointers, so the objects are freed through the "all" sub-area and the other lists are mere
 * views. GetAreaAccess separately builds a lighter tree, areas with sub-areas but no contents, and
 * UpdateOwnedOrgAreas picks from it the areas that are open as a whole.
 */
#include "agent/model/AreaU.h"

#include "QxCommon/LogU.h"
#include "agent/model/AgentSessionFactsU.h"
#include "agent/model/DBToolsU.h"
#include "agent/model/DomainU.h"
#include "agent/model/ModelDBU.h"

#include <QHash>

#include <vector>

namespace {

QString Text(appserver::TClientDataSet& CDS, const char* Column)
{
    return CDS.FieldByName(QLatin1String(Column)).AsString();
}

std::unique_ptr<TQxObjectList> NewViewList()
{
    return std::make_unique<TQxObjectList>();
}

// A fill adds thousands of rows: its lists take them unsorted and are sorted once at the end (also
// when the fill fails half-way), not at every insertion.
class TSortOnce {
public:
    // Keeps bare pointers, so the lists have to outlive this object. In the fills they belong to
    // sub-areas that stay in place for the whole call.
    explicit TSortOnce(std::vector<TQxObjectList*> Lists) : FLists(std::move(Lists))
    {
        for (TQxObjectList* l : FLists)
            l->SetSorted(false);
    }
    ~TSortOnce()
    {
        for (TQxObjectList* l : FLists)
            l->SetSorted(true);
    }
    // A copy would switch sorting back on when it is destroyed, possibly in the middle of a fill.
    TSortOnce(const TSortOnce&) = delete;
    TSortOnce& operator=(const TSortOnce&) = delete;

private:
    std::vector<TQxObjectList*> FLists;
};

} // namespace

// SubAreaByName tests these two names before it looks at the real sub-areas, so a real sub-area
// with the same name could not be reached through it.
const QString TOrgArea::AllSubsName = QStringLiteral("*AllSubs*");
const QString TOrgArea::NoSubsName = QStringLiteral("*NoSubs*");

TSubArea::TSubArea(const QString& DBName, const QString& GuiName, TOrgArea* Area)
    : TQxObject(QString(), DBName, Area, GuiName, true)
    , FGroups(NewViewList())
    , FSkills(NewViewList())
    , FDomains(NewViewList())
{
}

TSubArea::~TSubArea() = default;

// Meant for the "all" sub-area. Called on any other one, it would free objects that "all" still
// lists.
void TSubArea::FreeObjects()
{
    FGroups->FreeObjects();
    FSkills->FreeObjects();
    FDomains->FreeObjects();
}

TOrgArea::TOrgArea(const QString& DBName, const QString& GuiName)
    : TQxObject(QString(), DBName, nullptr, GuiName, true)
    , FSubAreaList(std::make_unique<TQxObjectList>())
    , FNoSubArea(std::make_unique<TSubArea>(NoSubsName, QStringLiteral("[Without subarea]"), this))
{
    // Unsorted, so that "all" keeps index 0. The name lookups start at index 1 and rely on that.
    FSubAreaList->SetSorted(false);
    FSubAreaList->SetOwnsObjects(true);
    FAllSubArea = new TSubArea(AllSubsName, QStringLiteral("[All]"), this);
    FSubAreaList->Add(FAllSubArea);
}

TOrgArea::~TOrgArea()
{
    // The shared objects have to go while "all" still exists, since deleting the sub-area list
    // also deletes "all", which that list owns.
    FAllSubArea->FreeObjects();
    FSubAreaList.reset();
    FNoSubArea.reset();
}

// The order matters: with no sub-areas loaded yet, every group or skill row that names one would
// be logged as unknown and end up in "all" only. A database error in one step does not stop the
// next, so the result may be partly filled but is never null.
std::unique_ptr<TOrgArea> TOrgArea::CreateFromDB(const QString& DBName)
{
    auto area = std::make_unique<TOrgArea>(DBName, QString());
    area->FillSubareasFromDB();
    area->FillGroupsFromDB();
    area->FillSkillsFromDB();
    area->FillDomainsFromDB();
    return area;
}

// Does not check for duplicates, and takes over the sub-area, so the caller must not delete it
// afterwards.
void TOrgArea::InsertSubArea(TSubArea* SubArea)
{
    if (!SubArea) {
        FHasAccess = true;
        return;
    }
    FSubAreaList->Add(SubArea);
    SubArea->SetOrgArea(this);
    SubArea->SetNew();
}

TSubArea* TOrgArea::SubAreaByName(const QString& Name) const
{
    if (Name == AllSubsName)
        return FAllSubArea;
    if (Name == NoSubsName)
        return FNoSubArea.get();
    // Index 0 is "all", already dealt with above; the "without" sub-area is not in this list at
    // all.
    for (int i = 1; i < FSubAreaList->Count(); ++i)
        if (SubArea(i)->DBName() == Name)
            return SubArea(i);
    return nullptr;
}

// Unlike SubAreaByName, this gives the pseudo names no special meaning: an empty name stands for
// "without", and anything else has to match a real sub-area.
TSubArea* TOrgArea::RowSubArea(const QString& Name) const
{
    if (Name.isEmpty())
        return FNoSubArea.get();
    for (int i = 1; i < FSubAreaList->Count(); ++i)
        if (SubArea(i)->DBName() == Name)
            return SubArea(i);
    return nullptr;
}

void TOrgArea::FillSubareasFromDB()
{
    // "all" leaves the list while it is emptied, so the list's freeing cannot take it along.
    const int all = FSubAreaList->IndexOfObject(FAllSubArea);
    if (all >= 0)
        FSubAreaList->ExtractByIndex(all);
    FSubAreaList->FreeObjects();
    try {
        Log(TLogType::Debug, ClassName(), QStringLiteral("FillSubareasFromDB"), QStringLiteral("Calling SubAreaGet"));
        appserver::TClientDataSet& cds = ModelDM().cdsSubAreaGet;
        OpenCDS(cds, this, QStringLiteral("FillSubareasFromDB"), QString(),
                {QStringLiteral("@active_user"), SessionUserName(), QStringLiteral("@orgarea_name"), DBName()});
        for (; !cds.Eof(); cds.Next())
            FSubAreaList->Add(new TSubArea(Text(cds, "subarea_name"), Text(cds, "gui_description"), this));
    } catch (const EQxDatabaseException& e) {
        LogDatabaseError(ClassName(), QStringLiteral("FillSubareasFromDB"),
                         QStringLiteral("Failed to get subareas for organization area"), e);
    }
    // Sorting happens while "all" is still out of the list, and only then does it go back in at
    // index 0. The reverse order could move it among the real sub-areas. Since this runs after the
    // catch block, "all" also returns when the query fails.
    FSubAreaList->Sort();
    FSubAreaList->InsertObject(0, FAllSubArea->DisplayText(), FAllSubArea);
}

// List is a pointer to one of the accessors Groups, Skills or Domains, which lets one routine
// serve all three. The result covers the sub-areas present at the time of the call, so it has to
// be taken after the sub-areas are loaded.
std::vector<TQxObjectList*> TOrgArea::ViewLists(TQxObjectList& (TSubArea::*List)()) const
{
    std::vector<TQxObjectList*> lists{&(FNoSubArea.get()->*List)()};
    for (int i = 0; i < FSubAreaList->Count(); ++i)
        lists.push_back(&(SubArea(i)->*List)());
    return lists;
}

void TOrgArea::FillGroupsFromDB()
{
    FillObjectsFromDB(QStringLiteral("group"), &TSubArea::Groups, QStringLiteral("FillGroupsFromDB"),
                      QStringLiteral("Failed to get groups for organization area"));
}

void TOrgArea::FillSkillsFromDB()
{
    FillObjectsFromDB(QStringLiteral("skill"), &TSubArea::Skills, QStringLiteral("FillSkillsFromDB"),
                      QStringLiteral("Failed to get skills for organization area"));
}

// Creates one object per name and lists it once per row in the row's sub-area. For the rows (A,
// X), (A, Y), (B, empty), A is created once and listed in "all", X and Y, while B is listed in
// "all" and "without". Existing contents are not emptied first.
void TOrgArea::FillObjectsFromDB(const QString& ObjectClass, TQxObjectList& (TSubArea::*List)(),
                                 const QString& Function, const QString& Failure)
{
    TSortOnce sortOnce(ViewLists(List));
    try {
        appserver::TClientDataSet& cds = ModelDM().cdsSubAreaObjectGet;
        OpenCDS(cds, this, Function, QStringLiteral("object_name"),
                {QStringLiteral("@active_user"), SessionUserName(), QStringLiteral("@orgarea_name"), DBName(),
                 QStringLiteral("@subarea_name"), QString(), QStringLiteral("@area_filter"),
                 QStringLiteral("filterByOrg"), QStringLiteral("@object_class_name"), ObjectClass});
        // The fields are looked up once before the loop rather than by name for each of possibly
        // thousands of rows.
        appserver::TField& nameField = cds.FieldByName(QStringLiteral("object_name"));
        appserver::TField& descField = cds.FieldByName(QStringLiteral("object_gui_description"));
        appserver::TField& subField = cds.FieldByName(QStringLiteral("subarea_name"));
        TQxObject* current = nullptr;
        for (; !cds.Eof(); cds.Next()) {
            const QString name = nameField.AsString();
            // Only the previous row's name is compared, so the rows of one object must follow each
            // other; otherwise a second object of the same name would be created.
            if (!current || current->DBName() != name) {
                current = new TQxObject(QString(), name, this, descField.AsString(), true);
                current->SetSaved();
                (FAllSubArea->*List)().Add(current);
            }
            const QString sub = subField.AsString();
            if (TSubArea* s = RowSubArea(sub))
                (s->*List)().Add(current);
            else
                Log(TLogType::Error, ClassName(), Function,
                    QStringLiteral("Object of an unknown subarea kept in [All] only"), {name, sub});
        }
    } catch (const EQxDatabaseException& e) {
        LogDatabaseError(ClassName(), Function, Failure, e);
    }
}

// The query gets the user but no area, so "all" receives the user's domains whether or not this
// area lists them. Rows read before a database error stay in the list.
bool TOrgArea::FillDomainsAllSubareaFromDB()
{
    TSortOnce sortOnce({&FAllSubArea->Domains()});
    try {
        appserver::TClientDataSet& cds = ModelDM().cdsDomainGetLightByCurrent;
        OpenCDS(cds, this, QStringLiteral("FillDomainsAllSubareaFromDB"), QString(),
                {QStringLiteral("@active_user"), SessionUserName()});
        for (; !cds.Eof(); cds.Next()) {
            if (cds.FieldByName(QStringLiteral("is_deleted")).AsInteger() != 0)
                continue;
            auto* d = new TDomain(Text(cds, "domain_name"), this, Text(cds, "gui_description"), Text(cds, "media"),
                                  Text(cds, "direction"), Text(cds, "distribution"), Text(cds, "inquiry_info_text"),
                                  Text(cds, "dynamic_domain"),
                                  cds.FieldByName(QStringLiteral("inquiry_show")).AsInteger() == 1,
                                  int(cds.FieldByName(QStringLiteral("threshold1")).AsInteger()),
                                  int(cds.FieldByName(QStringLiteral("threshold2")).AsInteger()),
                                  cds.FieldByName(QStringLiteral("place_in_q_escalation")).AsInteger() == 1);
            d->SetSaved();
            FAllSubArea->Domains().Add(d);
        }
        return true;
    } catch (const EQxDatabaseException& e) {
        LogDatabaseError(ClassName(), QStringLiteral("FillDomainsAllSubareaFromDB"),
                         QStringLiteral("Failed to get sub areas for organization area"), e);
        return false;
    }
}

// Takes two passes: the first creates the domain objects in "all", the second only distributes
// those same objects to the sub-areas and creates none. If the first pass fails, the second works
// with whatever was loaded.
void TOrgArea::FillDomainsFromDB()
{
    FillDomainsAllSubareaFromDB();
    const QString function = QStringLiteral("FillDomainsFromDB");
    TSortOnce sortOnce(ViewLists(&TSubArea::Domains));
    try {
        appserver::TClientDataSet& cds = ModelDM().cdsSubAreaObjectGet;
        OpenCDS(cds, this, function, QStringLiteral("object_name"),
                {QStringLiteral("@active_user"), SessionUserName(), QStringLiteral("@orgarea_name"), DBName(),
                 QStringLiteral("@subarea_name"), QString(), QStringLiteral("@area_filter"),
                 QStringLiteral("filterByOrg"), QStringLiteral("@object_class_name"), QStringLiteral("domain")});
        QHash<QString, TQxObject*> loaded;
        for (TQxObject* d : FAllSubArea->Domains())
            loaded.insert(d->DBName(), d);
        appserver::TField& nameField = cds.FieldByName(QStringLiteral("object_name"));
        appserver::TField& subField = cds.FieldByName(QStringLiteral("subarea_name"));
        for (; !cds.Eof(); cds.Next()) {
            const QString name = nameField.AsString();
            // Gives nullptr for a name the first pass did not load, which is how deleted domains
            // drop out here.
            TQxObject* d = loaded.value(name);
            if (!d)
                continue; // deleted, or not the agent's
            const QString sub = subField.AsString();
            if (TSubArea* s = RowSubArea(sub))
                s->Domains().Add(d);
            else
                Log(TLogType::Error, ClassName(), function,
                    QStringLiteral("Object of an unknown subarea kept in [All] only"), {name, sub});
        }
    } catch (const EQxDatabaseException& e) {
        LogDatabaseError(ClassName(), function, QStringLiteral("Failed to get domains for organization area"), e);
    }
}

TOrgAreaList::TOrgAreaList(bool OwnsAreas)
{
    SetOwnsObjects(OwnsAreas);
}

// For the rows (North, empty), (North, Sales), (South, Ops), North gets access as a whole plus the
// sub-area Sales, while South is known with Ops but without such access. Areas added before an
// error remain in KnownAreas.
void GetAreaAccess(const QString& UserName, TOrgAreaList& KnownAreas, TOrgAreaList& OwnedAreas)
{
    appserver::TClientDataSet& cds = ModelDM().cdsAreaAccessGetByCurrent;
    OpenCDS(cds, &KnownAreas, QStringLiteral("GetAreaAccess"), QStringLiteral("orgarea_name"),
            {QStringLiteral("@active_user"), UserName});
    TOrgArea* area = nullptr;
    for (; !cds.Eof(); cds.Next()) {
        const QString name = Text(cds, "orgarea_name");
        // Compares with the previous area only, so the rows of one area have to be adjacent.
        if (!area || area->DBName() != name) {
            area = new TOrgArea(name, Text(cds, "org_gui_description"));
            KnownAreas.Add(area);
            if (area->HasAccess())
                OwnedAreas.Add(area);
        }
        const QString sub = Text(cds, "subarea_name");
        if (sub.isEmpty()) {
            area->InsertSubArea(nullptr);
        } else {
            auto* s = new TSubArea(sub, Text(cds, "subarea_gui_description"), area);
            area->InsertSubArea(s);
            // InsertSubArea has just marked the sub-area new, but it came from the database, so
            // the mark is put right here.
            s->SetSaved();
        }
        area->SetSaved();
    }
}

void UpdateOwnedOrgAreas(const TOrgAreaList& KnownAreas, TOrgAreaList& OwnedAreas)
{
    // Both lists hold the same area objects, so only one of them may own them.
    OwnedAreas.Clear();
    for (TQxObject* o : KnownAreas)
        if (static_cast<TOrgArea*>(o)->HasAccess())
            OwnedAreas.Add(o);
}
