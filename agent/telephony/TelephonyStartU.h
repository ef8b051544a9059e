#pragma once
// Telephony start-up and shut-down: the agent core's entry to the module (StartTelephony), the
// opening of the line once the agent's GUI has registered (HandleAgentGUIRegistered, on the
// controller's thread), and the stop (StopTelephony, on the controller's thread).
//
// Start-up reads the connection from the registry, chooses the call controller of the TAPI
// provider (or server-based mode), finds an end point that accepts the module (each tried at most
// once, from a random one, in list order, wrapping round), initialises TAPI and connects to the
// telephony server. What the agent side provides (its own server connection in server-based mode,
// its product data) comes through ITelephonyAgent, installed by the agent core.
//
// What the module holds while the program runs (the controller, the TAPI driver, what a stop
// leaves to be freed) belongs to a TTelephonyModule, which the program makes before the first
// start and ends before its own end; the routines below act on the module in force.

#include "QxCommon/QxClockU.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class TQxRegistry;

// The agent core as telephony start-up sees it (server-based mode): its own server connection.
class ITelephonyAgent {
public:
    // "ok", or "error" with the socket error; "none" with 100 without a reply.
    virtual QString OpenSocketConnection(const QString& PortAddress, int PortNumber, int& ConnectionErrCode) = 0;
    virtual QString CloseSocketConnection(int& ConnectionErrCode) = 0;
    // The agent's own "initRequest" (client type ClientType): the reply's result, "none" without
    // one; the reply's end points appended to NewEndPoints.
    virtual QString InitRequest(const QString& WorkPlaceId, QStringList& NewEndPoints, const QString& ClientType) = 0;
    // Client-based telephony runs again after a restart (RestartTelephony): the line is open and
    // registered at the server. On the controller's thread.
    virtual void TelephonyLineBack() {}

protected:
    ~ITelephonyAgent() = default;
};

// The module's state for the program's life. One is in force at a time (the first made while none
// is); without one the routines below start nothing.
class TTelephonyModule {
public:
    TTelephonyModule();
    // End(), then the module is no longer in force.
    ~TTelephonyModule();
    TTelephonyModule(const TTelephonyModule&) = delete;
    TTelephonyModule& operator=(const TTelephonyModule&) = delete;

    // The program's end of telephony: no start or restart after it; what runs is stopped as
    // StopTelephony stops it (calls removed, the driver's and the controller's threads ended, the
    // line closed and TAPI shut down after the driver's pause), stops under way and a restart
    // under way are waited for, and the controllers and the telephony port left are freed. Not on
    // a telephony thread. Idempotent.
    void End();

    struct TState;

private:
    std::unique_ptr<TState> F;
    bool FInForce = false;
};

void SetTelephonyAgent(ITelephonyAgent* Agent);

// The random source of the first end point: a number in [0, Count).
using TTelephonyRandom = std::function<int(int Count)>;
void SetTelephonyRandom(TTelephonyRandom Random);
// The clock the module's threads run on (the controller's waits, the call machines, the TAPI
// driver's timers).
void SetTelephonyClock(const IQxClock* Clock);
// The TAPI driver's pause before it closes the line at the end (3000 ms).
void SetTelephonyDriverShutdownDelay(int Ms);

// The module-wide connection name telephony started with.
QString TelephonyConnectionName();

// Result words: "ok", "server_based", "missingConnection", "incorrectDefault",
// "incorrectConnection", "notSupportedTapiServiceProvider" and the refusal words; "none" without a
// module in force or once it ended.
void StartTelephony(const QString& WorkPlaceId, const QString& Connection, QString& EndPoint, QString& Result,
                    bool& LightMode, int& Port);
// Opens the line (a repeated registration while the line is open opens nothing) and registers
// telephony at the server.
void HandleAgentGUIRegistered(const QString& Username, const QString& DN, const QString& LocationName,
                              const QString& LogLevelOverride);
// 0, or the TAPI result; 11007 when there is no TAPI driver.
int OpenLine();
int OpenLineWithDN(const QString& SoughtProvider, const QString& DN);
void StopTelephony();
// Waits for and frees what a stop left to end (the controller whose thread ran the stop): the
// next start-up does it, and the program (and tests) at their end. A stop under way is waited
// for first (it ends after the driver's pause, on the module's clock).
void ReapTelephony();
// A stop has begun (the controller is no longer the program's) and has not yet closed the line
// and retired its controller.
bool TelephonyStopping();

// Client-based telephony again, as at start, once the line's service is back after a loss: on a
// thread of the module's, once telephony has stopped (the loss stops it), the last client-based
// start is made again with its work place and connection, and the line is opened and registered
// with the agent's last registration (handed to the new controller as the server hands it). The
// agent is told (TelephonyLineBack) when the line is open. Returns at once; asked for again while
// a restart waits, it restarts once. Nothing happens before a client-based start got through.
void RestartTelephony();
QString CleanProviderName(const QString& Provider);
void SetConnectionEndpointsInRegistry(TQxRegistry& Registry, const QString& Connection, const QStringList& List);
