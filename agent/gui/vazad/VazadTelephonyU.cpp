#include "agent/gui/vazad/VazadTelephonyU.h"

#include "agent/link/PortU.h"
#include "agent/core/QxAgentU.h"

#include "QxCommon/LogU.h"
#include "QxCommon/QxExceptionU.h"
#include "QxCommon/QxRegistryU.h"
#include "platform/tapi/SocketTapiProvider.h"
#include "platform/tapi/TapiServiceAddress.h"

namespace {

// The line's provider from the connection's settings: a telephony service named there is reached
// through the socket provider (kept from one start to the next while the address stays); with
// none the provider in force stays (the null provider in the program).
void SelectTapiProvider(const QString& Connection)
{
    const QString fn = QStringLiteral("SelectTapiProvider");
    QString address;
    try {
        TQxRegistry registry;
        const QString connection = Connection.isEmpty() ? registry.GetDefaultConnection() : Connection;
        if (connection.isEmpty())
            return;
        address = tapi::ReadTapiServiceAddress(registry, registry.RootKeyRead(), connection);
    } catch (const Exception& E) {
        Log(TLogType::Error, QStringLiteral("VazadTelephony"), fn, QStringLiteral("TAPIServiceAddress not read"), {E.Message()});
        return;
    }
    QString path, error;
    if (!tapi::TapiServiceSocketPath(address, path, error)) {
        if (!error.isEmpty())
            Log(TLogType::Error, QStringLiteral("VazadTelephony"), fn, error, {address});
        return;
    }
    if (auto* current = dynamic_cast<tapi::TSocketTapiProvider*>(tapi::CurrentProvider().get()))
        if (current->SocketPath() == path)
            return;
    Log(TLogType::Debug, QStringLiteral("VazadTelephony"), fn, QStringLiteral("Telephony service"), {path});
    tapi::InstallProvider(std::make_shared<tapi::TSocketTapiProvider>(path));
}

} // namespace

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
    SelectTapiProvider(Connection);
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
