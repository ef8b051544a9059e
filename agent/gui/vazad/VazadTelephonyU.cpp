#include "agent/gui/vazad/VazadTelephonyU.h"

#include "agent/link/PortU.h"
#include "agent/core/QxAgentU.h"

TVazadTelephony::TVazadTelephony()
{
    SetTelephonyAgent(this);
}

TVazadTelephony::~TVazadTelephony()
{
    SetTelephonyAgent(nullptr);
    ReapTelephony();
}

void TVazadTelephony::StartTelephony(const QString& WorkPlaceId, const QString& Connection, QString& EndPoint,
                                     QString& Result, bool& LightMode, int& Port)
{
    ::StartTelephony(WorkPlaceId, Connection, EndPoint, Result, LightMode, Port);
}

QString TVazadTelephony::OpenSocketConnection(const QString& PortAddress, int PortNumber, int& ConnectionErrCode)
{
    ConnectionErrCode = 100;
    TQxAgent* agent = QxAgent();
    if (!agent || !agent->AgentUser())
        return QStringLiteral("none");
    return agent->AgentUser()->OpenSocketConnection(PortAddress, PortNumber, ConnectionErrCode);
}

QString TVazadTelephony::CloseSocketConnection(int& ConnectionErrCode)
{
    ConnectionErrCode = 100;
    TQxAgent* agent = QxAgent();
    if (!agent)
        return QStringLiteral("none");
    auto reply = agent->SendSync(std::make_unique<TCloseSocketMsg>());
    if (auto* r = dynamic_cast<TAsyncResultMsg*>(reply.get())) {
        ConnectionErrCode = r->ErrorCode;
        return r->Result;
    }
    return QStringLiteral("none");
}

QString TVazadTelephony::InitRequest(const QString& WorkPlaceId, QStringList& NewEndPoints, const QString& ClientType)
{
    TQxAgent* agent = QxAgent();
    return agent ? agent->InitRequest(WorkPlaceId, NewEndPoints, ClientType) : QStringLiteral("none");
}
