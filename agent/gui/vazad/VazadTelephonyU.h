#pragma once
// The agent object's telephony start as the telephony module provides it, and the module's way
// back to the agent in server-based mode: the agent's own server connection (opened through the
// agent user, closed through the GUI port) and the agent's init request. Installed for the
// object's lifetime, which is the telephony module's: its end stops telephony (the line closed,
// the telephony service's connection closed) before the program ends.
//
// A connection that names a telephony service is reached through the socket provider, which this
// object owns. When the service is lost the agent is told once; when it is back, telephony starts
// again as at start and the agent is told once that the line is open again.

#include "agent/core/QxAgentFacadesU.h"
#include "agent/telephony/TelephonyStartU.h"

#include <QObject>

#include <memory>

namespace tapi {
class TSocketTapiProvider;
}

class TVazadTelephony final : public ITelephonyStart, public ITelephonyAgent {
public:
    TVazadTelephony();
    ~TVazadTelephony() override;
    TVazadTelephony(const TVazadTelephony&) = delete;
    TVazadTelephony& operator=(const TVazadTelephony&) = delete;

    void StartTelephony(const QString& WorkPlaceId, const QString& Connection, QString& EndPoint, QString& Result,
                        bool& LightMode, int& Port) override;

    QString OpenSocketConnection(const QString& PortAddress, int PortNumber, int& ConnectionErrCode) override;
    QString CloseSocketConnection(int& ConnectionErrCode) override;
    QString InitRequest(const QString& WorkPlaceId, QStringList& NewEndPoints, const QString& ClientType) override;
    void TelephonyLineBack() override;

    // The agent's notices about the line (shown by the main window's information dialog).
    static QString LineLostText();
    static QString LineBackText();

private:
    void SelectTapiProvider(const QString& Connection);
    // Shows Text to the agent on the GUI thread (dropped once this object has gone).
    void Tell(const QString& Text);

    TTelephonyModule FModule;
    std::shared_ptr<tapi::TSocketTapiProvider> FProvider;
    // The context of what is posted to the GUI thread.
    std::unique_ptr<QObject> FContext;
};
