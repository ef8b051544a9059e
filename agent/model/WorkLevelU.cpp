/*
 * Turns query rows, one per pair of work level and service, into work-level objects, and tells how
 * a level logs the agent in to a service. CreateFromDb opens the query for the session's user and
 * FillFromCDS collects the rows in three groups, sorts each and appends them to the list. That
 * order is the list's only order, as its own sorting is off.
 */
#include "agent/model/WorkLevelU.h"

#include "agent/model/AgentSessionFactsU.h"
#include "agent/model/DBToolsU.h"
#include "agent/model/ModelDBU.h"

#include <algorithm>
#include <vector>

TCustomWorkLevelService::TCustomWorkLevelService(const QString& ServiceName, int AllDomainsUsed)
    : TQxObject(QString(), ServiceName, nullptr, ServiceName, true), FAllDomainsUsed(AllDomainsUsed)
{
}

TCustomWorkLevel::TCustomWorkLevel(const QString& DbName, const QString& GuiDesc, const QString& WorkLevel)
    : TQxObject(QString(), DbName, nullptr, GuiDesc, true)
    , FWorkLevel(StringToWorkLevel(WorkLevel))
    , FAssociatedServices(std::make_unique<TQxObjectList>())
{
    FAssociatedServices->SetSorted(false);
    FAssociatedServices->SetOwnsObjects(true);
}

std::unique_ptr<TCustomWorkLevel> TCustomWorkLevel::CreateFromCDS(appserver::TClientDataSet& CDS)
{
    // Reads the level's own columns of the current row without moving on; the service columns are
    // left to FillFromCDS.
    return std::make_unique<TCustomWorkLevel>(CDS.FieldByName(QStringLiteral("custom_worklevel_name")).AsString(),
                                              CDS.FieldByName(QStringLiteral("gui_description")).AsString(),
                                              CDS.FieldByName(QStringLiteral("worklevel")).AsString());
}

TCustomWorkLevel::~TCustomWorkLevel() = default;

void TCustomWorkLevel::AddService(const QString& ServiceName, int AllDomainsUsed)
{
    FAssociatedServices->Add(new TCustomWorkLevelService(ServiceName, AllDomainsUsed));
}

void TCustomWorkLevel::ClearServices()
{
    FAssociatedServices->FreeObjects();
}

bool TCustomWorkLevel::HasService(const QString& ServiceName) const
{
    return FAssociatedServices->GetByDBName(ServiceName) != nullptr;
}

QString TCustomWorkLevel::GetServiceLoginLevel(const QString& ServiceName) const
{
    auto* s = static_cast<TCustomWorkLevelService*>(FAssociatedServices->GetByDBName(ServiceName));
    if (!s)
        return QStringLiteral("false");
    // Comes after the association test, so a dialer that is not associated still gives "false".
    // For an associated one the domain flag is not consulted.
    if (ServiceName == QLatin1String("callCampDialer"))
        return QStringLiteral("personal");
    // Exactly 1 counts as all domains; 0 or another number gives "personal".
    return s->AllDomainsUsed() == 1 ? QStringLiteral("true") : QStringLiteral("personal");
}

TCustomWorkLevelList::TCustomWorkLevelList()
{
    // Sorting by name would mix the groups that FillFromCDS puts one behind the other.
    SetSorted(false);
    SetShowMode(smGui);
    SetOwnsObjects(true);
}

std::unique_ptr<TCustomWorkLevelList> TCustomWorkLevelList::CreateFromDb()
{
    auto list = std::make_unique<TCustomWorkLevelList>();
    appserver::TClientDataSet& cds = ModelDM().cdsCustomWorklevelGetByCurrent;
    OpenCDS(cds, list.get(), QStringLiteral("CreateFromDb"), QString(),
            {QStringLiteral("@active_user"), SessionUserName()});
    list->FillFromCDS(cds);
    return list;
}

// A work level is found by its GUI name within its own group, so a level with several services
// is one object whatever its group.
void TCustomWorkLevelList::FillFromCDS(appserver::TClientDataSet& CDS)
{
    // Indexed directly by the work level, so the three known levels must have the values 0 to 2,
    // in the order in which they are to be listed.
    std::vector<std::unique_ptr<TCustomWorkLevel>> groups[3];
    auto find = [](std::vector<std::unique_ptr<TCustomWorkLevel>>& Group, const QString& GuiName) -> TCustomWorkLevel* {
        // The comparison is exact: "Desk" and "desk" become two levels, although the sort below
        // treats them as equal.
        for (auto& w : Group)
            if (w->GuiName() == GuiName)
                return w.get();
        return nullptr;
    };
    for (; !CDS.Eof(); CDS.Next()) {
        const QString gui = CDS.FieldByName(QStringLiteral("gui_description")).AsString();
        const TWorkLevel level = StringToWorkLevel(CDS.FieldByName(QStringLiteral("worklevel")).AsString());
        // Must stay ahead of the indexing, since the array has no group for wlUnknown.
        if (level == wlUnknown)
            continue; // belongs to no group: never listed
        auto& group = groups[level];
        TCustomWorkLevel* w = find(group, gui);
        if (!w) {
            // The first row of a level supplies its DB name; later rows with the same GUI name add
            // only their service.
            group.push_back(TCustomWorkLevel::CreateFromCDS(CDS));
            w = group.back().get();
        }
        const QString service = CDS.FieldByName(QStringLiteral("service_name")).AsString();
        // A level without a service arrives with an empty name and is still listed, with no
        // services.
        if (!service.isEmpty())
            w->AddService(service, int(CDS.FieldByName(QStringLiteral("all_domains_used")).AsInteger()));
    }
    for (auto& group : groups) {
        // Stable, so names that differ only in case keep the order of their rows.
        std::stable_sort(group.begin(), group.end(), [](const auto& A, const auto& B) {
            return A->GuiName().compare(B->GuiName(), Qt::CaseInsensitive) < 0;
        });
        // The list owns the objects from here on; the group is left with empty pointers.
        for (auto& w : group)
            Add(w.release());
    }
}

TWorkLevel TCustomWorkLevelList::GetWorkLevelForCustomWorkLevel(const QString& CustomWorkLevelName) const
{
    auto* w = static_cast<TCustomWorkLevel*>(GetByGuiName(CustomWorkLevelName));
    return w ? w->WorkLevel() : wlUnknown;
}
