#pragma once
// The server's answers to the requests Vazad's automation members send (schedule a callback,
// create a call, an inquiry, DTMF digits, activate a contact, pause): each is answered by an
// unlocking "agentGUIState", or, when scripted to refuse it, by an unlocking "operationFailed"
// naming the request. Changes of a contact-data key keep their own answer (SetContactDataChange).

#include <QString>
#include <QStringList>

#include <map>
#include <memory>
#include <mutex>

namespace ccsim {

class TCcServer;

class TCcMemberRequests {
public:
    // Installs the answers on Server; they stay after this object is gone.
    explicit TCcMemberRequests(TCcServer& Server);

    // The next requests with Identifier are refused with Reason, or accepted again.
    void Refuse(const QString& Identifier, const QString& Reason = QStringLiteral("notAllowed"));
    void Accept(const QString& Identifier);

    // "addCallback", "createCall", "initiateInquiry", "sendDtmf", "activateContact", "pauseAgent".
    static QStringList Identifiers();

private:
    struct TScript {
        std::mutex Lock;
        std::map<QString, QString> Refused; // identifier, reason
    };
    std::shared_ptr<TScript> FScript;
};

} // namespace ccsim
