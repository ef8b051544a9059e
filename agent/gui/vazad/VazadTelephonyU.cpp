#include "agent/gui/vazad/VazadTelephonyU.h"

#include "agent/link/PortU.h"
#include "agent/core/QxAgentU.h"

#include "QxCommon/LogU.h"
#include "QxCommon/QxExceptionU.h"
#include "QxCommon/QxRegistryU.h"
#include "platform/tapi/SocketTapiProvider.h"
#include "platform/tapi/TapiServiceAddress.h"

#include <QMetaObject>

namespace {

const QString kModule = QStringLiteral("VazadTelephony");

// How long a request to the telephony service may wait for its reply on the way out (the line's
// close and TAPI's shut-down): the program's end does not wait the whole reply time-out on a
// service that has stopped answering.
constexpr int EndReplyTimeoutMs = 2000;

} // namespace

TVazadTelephony::TVazadTelephony() : FContext(std::make_unique<QObject>())
{
    SetTelephonyAgent(this);
}

TVazadTelephony::~TVazadTelephony()
{
    // Nothing of the service's watch reaches this object any more.
    if (FProvider) {
        FProvider->SetServiceListener({});
        FProvider->SetReplyTimeoutMs(EndReplyTimeoutMs);
    }
    // Telephony stops while its provider is still there: the line is closed and TAPI shut down,
    // which closes the service's connection.
    FModule.End();
    SetTelephonyAgent(nullptr);
    tapi::InstallProvider(nullptr);
    FProvider.reset();
    FContext.reset();
}

QString TVazadTelephony::LineLostText()
{
    return QStringLiteral("The connection to the telephony service has been lost: calls cannot be handled in "
                          "Ixo Vazad now. The telephone line opens again by itself as soon as the service is back.");
}

QString TVazadTelephony::LineBackText()
{
    return QStringLiteral("The telephony service is back: the telephone line is open again.");
}

// The line's provider from the connection's settings: a telephony service named there is reached
// through the socket provider (kept from one start to the next while the address stays); with
// none the provider in force stays (the null provider in the program).
void TVazadTelephony::SelectTapiProvider(const QString& Connection)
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
        Log(TLogType::Error, kModule, fn, QStringLiteral("TAPIServiceAddress not read"), {E.Message()});
        return;
    }
    QString path, error;
    if (!tapi::TapiServiceSocketPath(address, path, error)) {
        if (!error.isEmpty())
            Log(TLogType::Error, kModule, fn, error, {address});
        return;
    }
    if (FProvider && FProvider->SocketPath() == path)
        return;
    Log(TLogType::Debug, kModule, fn, QStringLiteral("Telephony service"), {path});
    auto provider = std::make_shared<tapi::TSocketTapiProvider>(path);
    provider->SetServiceListener([this](bool Available) {
        if (Available) {
            // Telephony starts again as at start; the agent is told once the line is open.
            RestartTelephony();
        } else {
            Tell(LineLostText());
        }
    });
    tapi::InstallProvider(provider);
    if (FProvider)
        FProvider->SetServiceListener({});
    FProvider = std::move(provider);
}

void TVazadTelephony::Tell(const QString& Text)
{
    Log(TLogType::Error, kModule, QStringLiteral("Tell"), Text);
    QMetaObject::invokeMethod(
        FContext.get(),
        [Text] {
            TQxAgent* agent = QxAgent();
            if (agent && agent->Facades().Information)
                agent->Facades().Information->ShowInformation(QString(), Text, IInformation::ifShowHidden);
        },
        Qt::QueuedConnection);
}

void TVazadTelephony::TelephonyLineBack()
{
    Tell(LineBackText());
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
