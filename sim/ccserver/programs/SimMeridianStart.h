#pragma once
// Starts the telephony module on a Meridian first-party line of the simulated PBX against the
// simulated telephony server: connection Connection (end point the server's port) written to the
// registry, telephony started for Workplace, agent1 at 1000 registered. Used by the programs that
// run the whole module against the simulators (the demo and the benchmark).

#include "agent/telephony/QxCallListU.h"
#include "agent/telephony/TelephonyStartU.h"

#include "QxCommon/QxRegistryU.h"
#include "platform/tapi/SimPbx.h"
#include "sim/ccserver/CcTelephony.h"

#include <chrono>
#include <memory>
#include <thread>

namespace ccsim {

struct TSimMeridianLine {
    std::shared_ptr<tapi::TSimPbxProvider> Pbx;
    QString Result;     // StartTelephony's result
    bool Ready = false; // started, the line registered at the server and opened at the PBX
};

inline TSimMeridianLine StartSimMeridianLine(TCcServer& Server, TCcTelephony& TelephonyServer,
                                             const QString& Connection, const QString& Workplace,
                                             int ShutdownDelayMs)
{
    TSimMeridianLine line;
    line.Pbx = std::make_shared<tapi::TSimPbxProvider>();
    line.Pbx->SetProfile(QStringLiteral("Meridian 1:st party"));
    tapi::InstallProvider(line.Pbx);
    SetTelephonyDriverShutdownDelay(ShutdownDelayMs);
    {
        TQxRegistry reg;
        reg.AddConnection(Connection);
        reg.SetTAPIProvider(Connection, QStringLiteral("Meridian 1:st party MCA"));
        reg.SetTAPIDriver(Connection, QStringLiteral("Simulated"));
        reg.AddConnectionEndPoint(Connection, QStringLiteral("127.0.0.1"), Server.Port());
    }
    QString endPoint;
    bool light = false;
    int port = 0;
    StartTelephony(Workplace, Connection, endPoint, line.Result, light, port);
    TelephonyServer.AgentGUIRegistered(QStringLiteral("agent1"), QStringLiteral("1000"), QStringLiteral("Lund"));
    line.Ready = line.Result == QLatin1StringView("ok") && Server.WaitForCount(QStringLiteral("registerTelephony"), 1)
                 && line.Pbx->WaitForRequests(QStringLiteral("lineOpen"));
    // The call list is made on the telephony thread once the line is up.
    while (line.Ready && !telephony::GlobalCallList())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return line;
}

} // namespace ccsim
