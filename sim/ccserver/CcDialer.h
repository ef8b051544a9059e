#pragma once
// The simulated server's dialer: the agent connects to a dialer campaign (or to the personal
// queue) and confirms the connection, as a dialer does it.
//
//   "connectDialer" (domainName: a campaign of the dialer service; absent or empty: the personal
//   queue) -> an unlocking state granting dialerConnecting; after the verify delay a state granting
//   verifyDialerConnection. A campaign the dialer service does not have is refused (notAllowed).
//   "dialerConnectionVerified" connected=true while verifying -> showCampStat and dialerCalling,
//   "dialerDomain" the campaign ("undefined" for the personal queue); false, or any answer while
//   disconnecting -> connectDialer again, "dialerDomain" "notConnected".
//   Disconnect() -> a state granting verifyDialerDisconnected (the campaign ends or the supervisor
//   takes the agent away); CampInfo() -> "campInfo" with the calls in progress and ready agents.
//
// Requests are recorded and scripted (refused, unanswered) by the contact model it works with
// (TCcContactModel::Script, "script connectDialer refuse|silence" in scenario files); its states
// carry the model's contacts and functions besides the dialer's own. Every member may be called
// from any thread.

#include "sim/ccserver/CcMessages.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <mutex>

class TVevodavevMsg;

namespace ccsim {

class TCcContactModel;
class TCcServer;
class TCcSession;
using TCcAction = std::function<void(TCcSession& Session)>;

class TCcDialer {
public:
    // Installs the handlers of "connectDialer" and "dialerConnectionVerified" on Server, and the
    // campaigns as the dialer service's domains of Model's "serviceDomainStatus".
    TCcDialer(TCcServer& Server, TCcContactModel& Model);
    TCcDialer(const TCcDialer&) = delete;
    TCcDialer& operator=(const TCcDialer&) = delete;

    enum class TPhase { NotConnected, Connecting, Verifying, Connected, Disconnecting };

    static QStringList Requests();

    // The dialer service's campaigns (domain names) and whether the agent is logged in to each
    // (default: "Spring" on, "Winter" off).
    void SetCampaigns(const QList<QPair<QString, bool>>& Campaigns);
    // Milliseconds from the connecting state to the verifying one (default 0: at once, still as
    // a message of its own; negative: only when Verify is called).
    void SetVerifyDelay(int Ms);
    // While connecting: sends the state granting verifyDialerConnection now.
    void Verify();
    // Sends a state granting verifyDialerDisconnected (not unlocking).
    void Disconnect();
    // Sends "campInfo" with the calls in progress and the ready agents.
    void CampInfo(int CallsInProgress, int ReadyAgents);

    TPhase Phase() const;
    // The campaign connected to or asked for ("" for the personal queue).
    QString Campaign() const;
    // The state the dialer would send now.
    TCcState State(bool Unlock) const;

private:
    void Handle(TCcSession& S, const TVevodavevMsg& Msg);
    TCcState StateLocked(bool Unlock) const;
    // Connecting -> verifying: the state to send (empty: not connecting).
    QString VerifyText();
    // The dialer domain the states carry.
    QString DomainLocked() const;

    TCcServer& FServer;
    TCcContactModel& FModel;
    mutable std::mutex FLock;
    QList<QPair<QString, bool>> FCampaigns;
    TPhase FPhase = TPhase::NotConnected;
    QString FCampaign;
    int FVerifyDelay = 0;
};

// Scenario files: "dialer on [delay=MS] [campaigns=NAME:on,NAME:off]" (after "contacts on") and
// the actions "dialer disconnect" and "campinfo CALLS READY".
bool IsDialerAction(const QString& Verb);
bool ParseDialerAction(TCcServer& Server, const QString& Verb, const QString& Rest, TCcAction& Action,
                       QString& Error);
bool ParseDialerLine(TCcServer& Server, const QString& Rest, QString& Error);
// The dialer "dialer on" installed on the server (null: none).
std::shared_ptr<TCcDialer> ScenarioDialer(TCcServer& Server);

} // namespace ccsim
