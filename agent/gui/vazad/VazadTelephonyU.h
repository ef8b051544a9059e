#pragma once
// The agent object's telephony start as the telephony module provides it, and the module's way
// back to the agent in server-based mode: the agent's own server connection (opened through the
// agent user, closed through the GUI port) and the agent's init request. Installed for the
// object's lifetime.

#include "agent/core/QxAgentFacadesU.h"
#include "agent/telephony/TelephonyStartU.h"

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
};
