#pragma once
// The agents' figures of the day and the status overview: the tables behind
// "RealGetAgentStatusByAgentProvider" (`agent_statistics`, the last row of a user counts),
// "RealGetAgentCampaignStatusByAgentProvider" (`agent_campaign_statistics`) and
// "RealGetAllAgentStatusByAgentProvider" (`agent_overview`, filtered by sub-area, queue, group and
// skill of the asking agent's area), with seed rows for agent1 and its area.
//
// Calls of the providers listed in `recorded_providers` are written to `provider_calls`
// (provider, "@name=value" pairs sorted by name and joined by "; ", NULL for a null value).

#include <QString>
#include <QVariantMap>

namespace simappserver
{

class TSimAppServerDb;

extern const char* const SimStatisticsSchema;
extern const char* const SimStatisticsSeed;

// Writes the call's parameters when the provider is recorded.
void RecordProviderCall(TSimAppServerDb& Db, const QString& Provider, const QVariantMap& Params);

} // namespace simappserver
