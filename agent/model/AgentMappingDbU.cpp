// The agent mappings' loader: it needs the session's data module.
#include "agent/model/DBToolsU.h"
#include "agent/model/ModelDBU.h"
#include "agent/model/PersonU.h"

#include "platform/appserver/ClientDataSet.h"

// Only the name is set here; the id goes through UpdateFromCDS, the same path that later rows of
// this agent take.
std::unique_ptr<TAgentMapping> TAgentMapping::CreateFromCDS(appserver::TClientDataSet& CDS)
{
    auto m = std::make_unique<TAgentMapping>(CDS.FieldByName(QStringLiteral("agent_name")).AsString());
    m->UpdateFromCDS(CDS);
    return m;
}

void TAgentMapping::UpdateFromCDS(appserver::TClientDataSet& CDS)
{
    SetId(CDS.FieldByName(QStringLiteral("cas_type")).AsString(), CDS.FieldByName(QStringLiteral("cas_user_id")).AsString());
}

// Merges rows by agent name. Rows (anna, cmg, 12) and (anna, ocs, a1) make one mapping: the first
// creates it, the second only calls SetId on it again.
void TAgentMappingList::AddRow(appserver::TClientDataSet& CDS)
{
    if (TAgentMapping* m = Mapping(CDS.FieldByName(QStringLiteral("agent_name")).AsString())) {
        m->UpdateFromCDS(CDS);
        return;
    }
    auto m = TAgentMapping::CreateFromCDS(CDS);
    // Copied before release() because the evaluation order of arguments is unspecified; in a
    // single call, m could already be null when DBName() is reached.
    const QString name = m->DBName();
    AddObject(name, m.release());
}

std::unique_ptr<TAgentMappingList> TAgentMappingList::CreateFromDb(const QString& CurrentUser)
{
    auto list = std::make_unique<TAgentMappingList>();
    try {
        appserver::TClientDataSet& cds = ModelDM().cdsAgentCasUserIdGetAllByCurrent;
        OpenCDS(cds, list.get(), QStringLiteral("CreateFromDb"), QString(), {QStringLiteral("@active_user"), CurrentUser});
        for (; !cds.Eof(); cds.Next())
            list->AddRow(cds);
    } catch (const EQxDatabaseException& e) {
        // The error ends here, and the caller receives the rows added before it.
        LogDatabaseError(list->ClassName(), QStringLiteral("CreateFromDb"), QStringLiteral("Failed to get agent mappings"),
                         e);
    }
    return list;
}
