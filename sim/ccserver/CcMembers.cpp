/*
 * Answers a fixed set of agent requests with an unlocking message: an "agentGUIState" in the state
 * "talking", or a refusal. The constructor registers one handler per identifier, and each handler
 * looks itself up in the shared map of refusals when a request arrives. Refuse and Accept change
 * that map, so they work on later requests without registering anything again. The map is reached
 * only under its Lock.
 */
#include "sim/ccserver/CcMembers.h"

#include "sim/ccserver/CcMessages.h"
#include "sim/ccserver/CcServer.h"

#include "agent/link/protocol/VevodavevAPIU.h"

namespace ccsim {

namespace {

QString Message(std::unique_ptr<TMetaList> Data)
{
    return QStringLiteral("{[event~ok~\"F\"]~") + Data->APIText() + QLatin1Char('}');
}

QString Accepted()
{
    auto state = std::make_unique<TMetaList>(QStringLiteral("agentGUIState"));
    auto h = std::make_unique<TKeyValueList>();
    h->SetAsBool(QStringLiteral("unLock"), true);
    h->SetAsIdentifier(QStringLiteral("stateName"), QStringLiteral("talking"));
    state->SetAsKeyValueList(0, std::move(h));
    return Message(std::move(state));
}

} // namespace

TCcMemberRequests::TCcMemberRequests(TCcServer& Server) : FScript(std::make_shared<TScript>())
{
    for (const QString& identifier : Identifiers()) {
        // The handler holds the shared script and not this object, which is why the answers go on
        // working after the object is destroyed.
        std::shared_ptr<TScript> script = FScript;
        Server.SetHandler(identifier, [script, identifier](TCcSession& S, const TVevodavevMsg&) {
            QString reason;
            {
                std::lock_guard<std::mutex> l(script->Lock);
                auto it = script->Refused.find(identifier);
                if (it == script->Refused.end()) {
                    S.Send(Accepted());
                    return;
                }
                // Copied under the lock, since Accept may erase the entry before the refusal is
                // sent.
                reason = it->second;
            }
            S.Send(OperationFailedText(identifier, reason));
        });
    }
}

void TCcMemberRequests::Refuse(const QString& Identifier, const QString& Reason)
{
    std::lock_guard<std::mutex> l(FScript->Lock);
    // Refusing again replaces the reason. A name outside Identifiers() is stored but has no
    // handler here that reads it.
    FScript->Refused[Identifier] = Reason;
}

void TCcMemberRequests::Accept(const QString& Identifier)
{
    std::lock_guard<std::mutex> l(FScript->Lock);
    FScript->Refused.erase(Identifier);
}

QStringList TCcMemberRequests::Identifiers()
{
    return {QStringLiteral("addCallback"), QStringLiteral("createCall"), QStringLiteral("initiateInquiry"),
            QStringLiteral("sendDtmf"), QStringLiteral("activateContact"), QStringLiteral("pauseAgent")};
}

} // namespace ccsim
