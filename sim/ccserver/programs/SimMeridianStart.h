#pragma once
// Starts the telephony module on a line of the simulated PBX against the simulated telephony
// server: connection Connection (end point the server's port) written to the registry with the
// setup's provider, the PBX playing the setup's switch profile with its devices, telephony started
// for Workplace, agent1 registered at the setup's DN. Used by the programs that run the whole
// module against the simulators (the demo and the benchmark); the default setup is a Meridian
// first-party line at 1000.

#include "agent/telephony/QxCallListU.h"
#include "agent/telephony/TelephonyStartU.h"

#include "QxCommon/QxRegistryU.h"
#include "platform/tapi/SimPbx.h"
#include "sim/ccserver/CcTelephony.h"

#include <chrono>
#include <memory>
#include <thread>
#include <vector>

namespace ccsim {

struct TSimLineSetup {
    QString Provider = QStringLiteral("Meridian 1:st party MCA");
    QString Profile = QStringLiteral("Meridian 1:st party");
    std::vector<tapi::TSimDevice> Devices; // empty: the PBX's one default device
    QString Dn = QStringLiteral("1000");
    const IQxClock* Clock = nullptr; // the PBX's clock; nullptr: the system clock
};

struct TSimMeridianLine {
    std::shared_ptr<tapi::TSimPbxProvider> Pbx;
    QString Result;     // StartTelephony's result
    bool Ready = false; // started, the line registered at the server and opened at the PBX
};

inline TSimMeridianLine StartSimMeridianLine(TCcServer& Server, TCcTelephony& TelephonyServer,
                                             const QString& Connection, const QString& Workplace,
                                             int ShutdownDelayMs, const TSimLineSetup& Setup = {})
{
    TSimMeridianLine line;
    line.Pbx = Setup.Clock ? std::make_shared<tapi::TSimPbxProvider>(*Setup.Clock) : std::make_shared<tapi::TSimPbxProvider>();
    if (!Setup.Devices.empty())
        line.Pbx->SetDevices(Setup.Devices);
    if (!line.Pbx->SetProfile(Setup.Profile))
        return line;
    tapi::InstallProvider(line.Pbx);
    SetTelephonyDriverShutdownDelay(ShutdownDelayMs);
    {
        TQxRegistry reg;
        reg.AddConnection(Connection);
        reg.SetTAPIProvider(Connection, Setup.Provider);
        reg.SetTAPIDriver(Connection, QStringLiteral("Simulated"));
        reg.AddConnectionEndPoint(Connection, QStringLiteral("127.0.0.1"), Server.Port());
    }
    QString endPoint;
    bool light = false;
    int port = 0;
    StartTelephony(Workplace, Connection, endPoint, line.Result, light, port);
    TelephonyServer.AgentGUIRegistered(QStringLiteral("agent1"), Setup.Dn, QStringLiteral("Lund"));
    line.Ready = line.Result == QLatin1StringView("ok") && Server.WaitForCount(QStringLiteral("registerTelephony"), 1)
                 && line.Pbx->WaitForRequests(QStringLiteral("lineOpen"));
    // The call list is made on the telephony thread once the line is up.
    while (line.Ready && !telephony::GlobalCallList())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return line;
}

} // namespace ccsim
