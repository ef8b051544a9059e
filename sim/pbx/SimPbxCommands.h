#pragma once
// The simulated switch as a peer of its own: the control commands that script it over its
// service's control connection (ixo-sim-pbx, tests, the contact-centre simulator), the provider
// names it plays and their switch profiles.
//
// Commands, one line each; the answer starts with "ok" or "error":
//   offer [CALLER [NAME]]          a call rings at the set (caller's number announced); "ok HANDLE"
//   at-set [DIGITS]                the user lifts the handset (and dials); "ok HANDLE"
//   answer|busy|hangup HANDLE      the far end answers, is busy, hangs up
//   state HANDLE STATE             any call state (CONNECTED, ONHOLD, ... or a number)
//   out-of-service | in-service    the line goes out of service, comes back
//   last                           the handle of the call made last; "ok HANDLE"
//   calls                          "ok HANDLE:STATE ..." of every call the switch knows
//   count FUNCTION                 how many requests of the function the program made; "ok N"
//   wait FUNCTION [COUNT [MS]]     waits until COUNT (1) requests of the function came (at most
//                                  MS, 10,000); "ok" or "error timeout"
//   requests                       the request log, one "FUNCTION ARGS -> RESULT" a line after "ok"
//   joined                         the far ends transfers joined, "ok A+B ..."

#include "platform/tapi/SimPbx.h"

#include <QString>
#include <QStringList>

#include <memory>

namespace simpbx {

// The provider names the switch plays (as the settings' "Connection Type" names them).
QStringList ProviderNames();
// The switch profile of a provider name; empty for one the switch does not play.
QString ProfileOf(const QString& Provider);
// What the provider's devices call themselves: the service-provider name the settings' "Service
// Provider" of that type matches.
QString ProviderInfoOf(const QString& Provider);

// One request as a line of the request log.
QString RequestLine(const tapi::TSimRequest& Request);

class TSimPbxCommands {
public:
    explicit TSimPbxCommands(std::shared_ptr<tapi::TSimPbxProvider> Pbx) : FPbx(std::move(Pbx)) {}
    QString Execute(const QString& Line);

private:
    std::shared_ptr<tapi::TSimPbxProvider> FPbx;
};

} // namespace simpbx
