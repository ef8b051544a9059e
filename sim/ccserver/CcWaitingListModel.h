#pragma once
// The simulated server's waiting lists, beside its contact model: contacts waiting per domain with
// their data, the agent's subscriptions, and the requests that go with the lists:
// - "subscribeWL" (recorded with "domainName" and the key list) is answered with one
//   "announceContact" per contact waiting in the domain, carrying the asked keys the contact has;
//   arrivals and leavings ("removeContactFromDomain") go to the subscribers until "unsubscribeWLs";
// - "askForContact" offers the contact through the contact model (an unlocking state) and removes
//   it from every list; a contact gone or taken gets an unlocking "operationFailed" (reason
//   "contactNotInDomain" or "alreadyBooked", "contactId" in its parameter list); the contact
//   model's script (refusal, silence) and a delay apply;
// - "setServiceDomainStatus" sets the contact model's service domains (the listed ones on, the
//   service's others off), sends "serviceDomainStatus" and then an unlocking state;
// - "setDtmfKey" gives the masking value (RSA-unwrapped as the session key is) with which the
//   digits of each "sendDtmf" are read back (`DtmfDigits`); "sendDtmf" is answered with an
//   unlocking state;
// - "sendSms" is recorded with its text decoded.
//
// Install one per server, after its contact model, before the agent connects. Every member may be
// called from any thread. Scenario files: the line "waitinglists on" and the actions "waiting",
// "leave" and "waiting-load" (README.md).

#include "sim/ccserver/CcContactModel.h"
#include "sim/ccserver/CcServer.h"
#include "sim/ccserver/CcWaitingLists.h"

#include <QString>
#include <QStringList>

#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

class TVevodavevMsg;

namespace ccsim {

// One "subscribeWL" as received.
struct TCcSubscription {
    QString Domain;
    QStringList Keys;
};

// One "sendSms" as received, the text decoded.
struct TCcSms {
    QString DestAddress;
    QString Text;
    QString OrigAddress;
};

class TCcWaitingLists {
public:
    TCcWaitingLists(TCcServer& Server, TCcContactModel& Model);
    TCcWaitingLists(const TCcWaitingLists&) = delete;
    TCcWaitingLists& operator=(const TCcWaitingLists&) = delete;

    // The identifiers answered here.
    static QStringList Requests();

    // ---- the lists
    // A contact arrives in its domain (replacing one of the same id there); subscribers hear of it.
    void Arrive(const TCcWaitingContact& Contact);
    // A contact leaves the domain; subscribers hear of it. False when it was not there.
    bool Leave(const QString& Domain, int ContactId);
    // Count contacts arrive in Domain with ids from FirstId on, an errand each and every fifth
    // scheduled ("colourTime") at ages from 0 to 4 minutes.
    void Load(const QString& Domain, int Count, int FirstId);
    std::vector<TCcWaitingContact> Waiting(const QString& Domain) const;
    // The ask is answered this long after it arrives (0: at once).
    void SetAskDelay(int Ms);

    // ---- what happened
    std::vector<TCcSubscription> Subscriptions() const; // every "subscribeWL" in order
    QStringList Subscribed() const;                     // the domains subscribed now
    QString DtmfDigits() const;                         // every digit sent, unmasked
    std::vector<TCcSms> Sms() const;

    // The one a scenario installed on Server (null when none).
    static std::shared_ptr<TCcWaitingLists> Of(TCcServer& Server);

private:
    void Handle(TCcSession& S, const TVevodavevMsg& Msg);
    void HandleAsk(TCcSession& S, int ContactId, const QString& Domain);
    // The texts of the removals of ContactId from every list (lock held).
    QStringList RemoveEverywhereLocked(int ContactId);

    TCcServer& FServer;
    TCcContactModel& FModel;
    mutable std::mutex FLock;
    std::map<QString, std::vector<TCcWaitingContact>> FWaiting;
    std::set<int> FTaken;
    std::vector<TCcSubscription> FSubscriptions;
    std::set<QString> FSubscribed;
    int FXorValue = 0;
    QString FDtmfDigits;
    std::vector<TCcSms> FSms;
    int FAskDelay = 0;
};

// Scenario files: "waitinglists on" (needs "contacts on" first), "servicedomains
// SERVICE:DOMAIN=on,DOMAIN=off ..." (the contact model's service domains), and the actions
// waiting DOMAIN ID [KEY=VALUE ...] | leave DOMAIN ID | waiting-load DOMAIN N RATE.
bool IsWaitingModelAction(const QString& Verb);
bool ParseWaitingModelAction(TCcServer& Server, const QString& Verb, const QString& Rest, TCcAction& Action,
                             QString& Error);
bool ParseWaitingModelLine(TCcServer& Server, const QString& Key, const QString& Rest, QString& Error);

} // namespace ccsim
