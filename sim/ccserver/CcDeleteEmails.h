#pragma once
// The simulated server's answer to "deleteEmails" (an agent closing waiting mails): an unlocking
// state, then "deleteEmailsStatus" with each known contact id the request names: "closed" for a
// queued mail (which stays closed), "agent" with the agent's name for a mail an agent holds; ids
// it does not know are left out. The contact model's script refuses the request or leaves it
// unanswered; the status answer can be delayed or withheld. A lookup (the application server's
// rows, in ixo-sim-contactcentre) can tell the mails it was not given, and is told the closed ones.
//
// Install one per server before the agent connects; every member may be called from any thread.

#include "sim/ccserver/CcServer.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <mutex>
#include <tuple>
#include <vector>

namespace ccsim {

class TCcContactModel;

class TCcDeleteEmails {
public:
    // Model: its script and state (null: no script, a bare unlocking state).
    TCcDeleteEmails(TCcServer& Server, TCcContactModel* Model);
    TCcDeleteEmails(const TCcDeleteEmails&) = delete;
    TCcDeleteEmails& operator=(const TCcDeleteEmails&) = delete;

    // A mail waiting in a queue (closed when asked), or one held by an agent.
    void SetQueued(int ContactId);
    void SetHeld(int ContactId, const QString& AgentName);
    // How an id the server was not given stands: "queue", "agent" (AgentName set) or "" (unknown).
    void SetLookup(std::function<QString(int ContactId, QString& AgentName)> Lookup);
    // Called (server thread) for each mail the server closed.
    void SetOnClosed(std::function<void(int ContactId)> OnClosed);
    // The status answer comes Ms after the unlocking state (0: at once); withheld: never.
    void SetStatusDelay(int Ms);
    void SetWithholdStatus(bool Value);

    // The contact ids of each request, in order.
    std::vector<QStringList> Requests() const;
    // A "deleteEmailsStatus" of (contact id, status, agent name) entries.
    static QString StatusText(const std::vector<std::tuple<int, QString, QString>>& Entries);

private:
    void Handle(TCcSession& S, const TVevodavevMsg& Msg);

    TCcServer& FServer;
    TCcContactModel* FModel;
    mutable std::mutex FLock;
    std::map<int, QString> FStatus; // "queue", "closed", "agent"
    std::map<int, QString> FAgent;
    std::function<QString(int, QString&)> FLookup;
    std::function<void(int)> FOnClosed;
    int FDelayMs = 0;
    bool FWithhold = false;
    std::vector<QStringList> FRequests;
};

} // namespace ccsim
