// The agent object's two large-data rows of the dispatch.

#include "agent/core/QxAgentU.h"

#include "agent/core/AgentMessagesU.h"
#include "agent/core/LargeDataU.h"

void TQxAgent::HandleDeliverData(MDeliverDataSrv& Msg)
{
    LogDebug(QStringLiteral("HandleDeliverData"), QStringLiteral("Data chunk received"), {Msg.DataName()});
}

void TQxAgent::HandleGetData(MGetDataSrv& Msg)
{
    LogDebug(QStringLiteral("HandleGetData"), QStringLiteral("Data chunk asked for"), {Msg.DataName()});
}
