#pragma once
// The contact-centre simulator in client-based mode: calls are offered through the simulated
// switch (an ixo-sim-pbx's control connection) and worked through the agent's telephony module.
//
//  - Ring rings the agent's set; the module's "ringingDetected" (its contact id from
//    "createContactId") makes the contact model offer that call to the agent's GUI.
//  - The agent's GUI requests on such a call are answered by the contact model as before, and
//    the telephony server passes each on to the module as its operation: "acceptIncCall"/
//    "acceptContact" (the module's lineAnswer), "muteCall"/"parkContact" (lineHold),
//    "unmuteCall"/"activateContact" (lineUnhold), "dropCall"/"dropContact", "initiateInquiry",
//    "transferContact", "retrieveContact", "makeConference".
//  - The inquiry's far end answers when its ringback is reported; the module's GUI registration
//    ("agentGUIRegistered") goes out once both of the agent's links are up.
// Install before the agent connects; every member may be called from any thread.

#include "sim/ccserver/CcContactModel.h"
#include "sim/ccserver/CcServer.h"
#include "sim/ccserver/CcTelephony.h"

#include "platform/tapi/TapiService.h"

#include <QString>

#include <memory>
#include <mutex>
#include <set>

namespace ccsim {

class TCcClientBased {
public:
    // PbxSocket: the switch's socket path; AgentName: the agent whose GUI gets the offers.
    TCcClientBased(TCcServer& Server, TCcTelephony& Telephony, TCcContactModel& Model, const QString& PbxSocket,
                   const QString& AgentName);
    ~TCcClientBased();
    TCcClientBased(const TCcClientBased&) = delete;
    TCcClientBased& operator=(const TCcClientBased&) = delete;

    // A call from Caller rings at the agent's set; the switch's answer ("ok HANDLE" or "error ...").
    QString Ring(const QString& Caller, const QString& Name = QString());
    // A command to the switch (SimPbxCommands), its answer.
    QString Pbx(const QString& Command);

private:
    struct TState {
        std::mutex Lock;
        tapi::TTapiControlClient Control;
        QString Socket;
        std::set<int> Calls; // contact ids of calls worked through the module
        bool GuiRegistered = false;
        bool TelephonyConnected = false;
        bool Told = false;
        QString Dn;
    };
    void Mirror(const QString& Identifier);
    void TellRegistered();

    TCcServer& FServer;
    TCcTelephony& FTelephony;
    TCcContactModel& FModel;
    QString FAgent;
    std::shared_ptr<TState> FState;
};

} // namespace ccsim
