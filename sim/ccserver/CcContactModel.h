#pragma once
// The simulated server's contacts: it offers calls, mails and chats and answers the agent's contact
// requests as a switch would, with an unlocking "agentGUIState" whose contact list and function list
// show the change (an answered call is connected, an inquiry puts the main call on hold, a transfer
// takes both calls away, ...). Any request can be scripted to be refused (an unlocking
// "operationFailed") or left unanswered. Every request's fields are recorded.
// It answers the agent's own requests too: the work level (a state echoing the services and level
// asked for), the end of wrap-up, the service/domain status and the log-out status; and
// "forceUnregisterUser": the named agent's open session gets "unregister" (reason
// "forceUnregister") and the asker the state, a name without an open session an "operationFailed".
//
// Install one per server before the agent connects; it registers the handlers of the requests it
// knows. Every member may be called from any thread.

#include "sim/ccserver/CcMessages.h"
#include "sim/ccserver/CcServer.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

class TVevodavevMsg;

namespace ccsim {

class TCcServer;
class TCcSession;

// One request as the model read it: the identifier and the fields of its first list as text.
struct TCcRequest {
    QString Identifier;
    std::map<QString, QString> Fields;
    // Each field's kind as written: "identifier", "literal", "number" (a call-back's fields).
    std::map<QString, QString> Kinds;
    QString Field(const QString& Name) const
    {
        const auto it = Fields.find(Name);
        return it == Fields.end() ? QString() : it->second;
    }
};

// What is offered: the contact's kind and data.
struct TCcOffer {
    int ContactId = 0;
    QString Type = QStringLiteral("inbound");     // currentContactsType ("emailserver", "chat", ...)
    QString Media = QStringLiteral("call");       // contact data "media"
    QString Distribution = QStringLiteral("push"); // contact data "distribution" ("pull": waiting list)
    bool StartAutoAnswer = false;                 // function data "startAutoAnswer"
    QList<QPair<QString, QString>> Data;          // more contact data
};

// How a request is answered.
enum class TCcAnswerKind { Switch, Refuse, Silence };

// The domains of one service and whether the agent is logged in to each ("serviceDomainStatus").
struct TCcServiceDomains {
    QString Service;                    // the service's database name ("callIncPush", ...)
    QList<QPair<QString, bool>> Domains; // domain database name, logged in
};

class TCcContactModel {
public:
    explicit TCcContactModel(TCcServer& Server);
    TCcContactModel(const TCcContactModel&) = delete;
    TCcContactModel& operator=(const TCcContactModel&) = delete;

    // The identifiers answered here.
    static QStringList Requests();

    // ---- offers and pushes (sent on the current connection, not unlocking)
    void OfferCall(const TCcOffer& Offer);
    void OfferMail(int ContactId, bool StartAutoAnswer = false);
    // A mail or work item with its data ("subContactType" workItem, "workItemSource", "contentUrl",
    // "workItem", "emailHdrSubject", ...): type "emailserver", media "email" (CcWorkItems.cpp).
    void OfferMail(const TCcOffer& Offer);
    // The pop event the answer to "acceptContact" carries for the accepted contact
    // ("afterNormalAccept"); empty: none (the default).
    void SetAcceptPopEvent(const QString& Event);
    void OfferChat(int ContactId, bool StartAutoAnswer = false);
    void OfferChat(const TCcOffer& Offer);
    // The contacts as given, with the functions the switch grants for them (a test's set-up).
    void SetContacts(const std::vector<TCcContact>& Contacts);
    // Sends the state as it stands (functions, contacts), not unlocking.
    void SendState();
    // What the model sends of its own accord (offers, states, pushes) goes to this agent's GUI
    // link (empty: the current connection, as by default).
    void SetPushUser(const QString& UserName);
    // Changes a contact's data and pushes "contactDataKeyChanged".
    void PushContactDataKeyChanged(int ContactId, const QString& Key, const QString& Value);

    // ---- scripting
    // The next answers to Identifier: refused with Reason, or silence; Count times (-1: always).
    void Script(const QString& Identifier, TCcAnswerKind Kind, const QString& Reason = QStringLiteral("notAllowed"),
                int Count = -1);
    // Functions granted in every state besides the switch's own ("createCallToAAP", ...).
    void SetExtraFunctions(const QStringList& Functions);
    // Functions granted while the active contact's media is Media ("email": the mail's rights).
    void SetMediaFunctions(const QString& Media, const QStringList& Functions);
    // The feedback types (wire codes) and re-establish minutes every state carries as function
    // data, until a "feedback" ends the contact; none: no feedback data.
    void SetFeedbackTypes(const std::optional<QStringList>& Types, std::optional<int> ReestablishLaterMinutes = {});
    // The agent is paused (pauseAgent/activateAgent change it too).
    void SetPaused(bool Paused);
    // What "getServiceDomainStatus" reports, service by service (default: the simulated
    // application server's domains of agent1).
    void SetServiceDomains(const std::vector<TCcServiceDomains>& Services);
    std::vector<TCcServiceDomains> ServiceDomains() const;
    // The result "logoutStatusRequest" is answered with ("lastAgent", "none", ...); empty: no
    // answer, as a server that does not know (the default).
    void SetLogoutResult(const QString& Result);

    // The answer the script holds for the next Identifier request (taken from the script), and
    // the request recorded; the chat service asks for its own requests.
    TCcAnswerKind TakeAnswer(const TCcRequest& Request, QString& Reason);
    // A contact's status ("active", "parked", "wrapup", "dropped", ...); sends the new state.
    void SetStatus(int ContactId, const QString& Status);
    // A contact's data value (empty when none).
    QString ContactData(int ContactId, const QString& Key) const;

    // ---- what happened
    std::vector<TCcRequest> Received() const;
    std::vector<TCcContact> Contacts() const;
    // The function list the model grants now.
    QStringList Functions() const;
    // The state message it would send (unlocking or not).
    QString StateText(bool Unlock) const;

private:
    struct TModelContact {
        TCcContact C;
        bool Offered = false;
        bool Muted = false;
        bool Recording = false;
        QString Media = QStringLiteral("call");
    };
    struct TScripted {
        TCcAnswerKind Kind;
        QString Reason;
        int Count;
    };

    void Handle(TCcSession& S, const TVevodavevMsg& Msg);
    // Applies the request to the contacts (lock held).
    void Apply(const TCcRequest& R);
    TModelContact* Find(int ContactId);
    TCcAnswerKind TakeAnswerLocked(const TCcRequest& R, QString& Reason);
    void Remove(int ContactId);
    int NewId();
    void AddCall(const QString& Type, const QString& Assoc, const QString& Destination);
    void StartInquiry(int MainId, const QString& Type, const QString& Destination);
    QStringList FunctionsLocked() const;
    TCcState StateLocked(bool Unlock) const;
    QString StateTextLocked(bool Unlock) const;
    // The answers of the agent's own requests (lock held); empty: none.
    QString WorkLevelAnswerLocked(const TVevodavevMsg& Msg) const;
    QString ServiceDomainStatusTextLocked() const;
    void Offer(const TCcOffer& Offer);
    // What an accepted, active work item is granted besides closing and parking (CcWorkItems.cpp).
    static QStringList WorkItemFunctions(const TModelContact& Contact);

    // Sends Text of the model's own accord (SetPushUser).
    void Push(const QString& Text);

    TCcServer& FServer;
    QString FPushUser; // guarded by FLock
    mutable std::mutex FLock;
    std::vector<TModelContact> FContacts;
    std::map<QString, std::vector<TScripted>> FScript;
    std::vector<TCcRequest> FReceived;
    QStringList FExtraFunctions;
    std::map<QString, QStringList> FMediaFunctions;
    std::vector<TCcServiceDomains> FServiceDomains;
    QString FLogoutResult;
    bool FPaused = false;
    // The contact of a repeating enquiry ("cancelRepeat" granted while it is here; 0: none).
    int FRepeatContact = 0;
    bool FStartAutoAnswer = false;
    QString FAcceptPopEvent;
    std::optional<QStringList> FFeedbackTypes;
    std::optional<int> FReestablishLaterMinutes;
    // A dropped call entered wrap-up: the next state carries the wrap-up time.
    mutable bool FWrapupStarted = false;
    // The status of the last state built: a new one restarts the agent's status clock.
    mutable QString FLastStatus;
    int FNextId = 9000;
};

// Scenario files: the lines "contacts on" and "script ..." and the actions "offer", "push" and
// "state" (README.md).
bool IsContactAction(const QString& Verb);
bool ParseContactAction(TCcServer& Server, const QString& Verb, const QString& Rest, TCcAction& Action,
                        QString& Error);
bool ParseContactLine(TCcServer& Server, const QString& Key, const QString& Rest, QString& Error);
// The model "contacts on" installed on the server (null: none).
std::shared_ptr<TCcContactModel> ScenarioContactModel(TCcServer& Server);

} // namespace ccsim
