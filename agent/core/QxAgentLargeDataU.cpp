// The agent object's two large-data rows of the dispatch: a chunk for a receiver, and the
// server's (or a new sender's own) request for the next chunk. Unknown transfers are ignored.

#include "agent/core/QxAgentU.h"

#include "agent/link/AgentMessagesU.h"
#include "agent/core/LargeDataU.h"

void TQxAgent::HandleDeliverData(MDeliverDataSrv& Msg)
{
    if (TLargeDataReceiver* r = FLargeDataReceiverList->Get(Msg.Id(), Msg.DataName()))
        if (r->DataDelivered(Msg.Size(), Msg.SoFar(), Msg.Text()) == hsDone)
            delete r;
}

void TQxAgent::HandleGetData(MGetDataSrv& Msg)
{
    if (TLargeDataSender* s = FLargeDataSenderList->Get(Msg.Id(), Msg.DataName()))
        if (s->GetNext(Msg.Mode()) == hsDone)
            delete s;
}
