// The simulated server's answer to a change of one contact-data key.
#include "sim/ccserver/CcServer.h"

#include "agent/link/protocol/VevodavevAPIU.h"

namespace ccsim {

namespace {

const QString Head = QStringLiteral("{[event~ok~\"F\"]~");

// Takes over the list and wraps its text; the added brace closes the one that Head opens.
QString Message(std::unique_ptr<TMetaList> Data) { return Head + Data->APIText() + QLatin1Char('}'); }

} // namespace

void TCcServer::SetContactDataChange(const TCcContactDataChange& Value)
{
    std::lock_guard lock(FLock);
    FContactDataChange = Value;
}

// Copies the setting first, so the answer is built from one consistent set of values even if
// SetContactDataChange is called meanwhile.
void TCcServer::HandleChangeContactDataKey(TCcSession& S, const TVevodavevMsg& Msg)
{
    TCcContactDataChange how;
    {
        std::lock_guard lock(FLock);
        how = FContactDataChange;
    }
    const TKeyValueList& head = *Msg.Data()->GetAsKeyValueList(0);
    const int contactId = head.GetAsInteger(QStringLiteral("contactId"));
    const QString keyName = head.GetAsIdentifier(QStringLiteral("keyName"));
    const QString newValue = head.GetAsLiteral(QStringLiteral("newValue"));

    // The texts set as Before go ahead of the answer, whether the change is refused or accepted.
    QStringList answer = how.Before;
    if (how.Refuse) {
        auto failed = std::make_unique<TMetaList>(QStringLiteral("operationFailed"));
        auto h = std::make_unique<TKeyValueList>();
        h->SetAsBool(QStringLiteral("unLock"), true);
        h->SetAsLiteral(QStringLiteral("function"), QStringLiteral("changeContactDataKey"));
        h->SetAsLiteral(QStringLiteral("reason"), how.RefuseReason);
        // The refused key travels in a second list of its own, after the head with the function
        // and the reason.
        auto params = std::make_unique<TKeyValueList>();
        params->SetAsIdentifier(QStringLiteral("keyName"), keyName);
        failed->SetAsKeyValueList(0, std::move(h));
        failed->SetAsKeyValueList(1, std::move(params));
        answer << Message(std::move(failed));
    } else {
        // Success takes two messages. The echo leaves the agent locked, and the state after it
        // unlocks, so the agent has the new value before it may go on.
        auto echo = std::make_unique<TMetaList>(QStringLiteral("contactDataKeyChanged"));
        auto e = std::make_unique<TKeyValueList>();
        e->SetAsBool(QStringLiteral("unLock"), false);
        e->SetAsInteger(QStringLiteral("contactId"), contactId);
        e->SetAsIdentifier(QStringLiteral("keyName"), keyName);
        e->SetAsLiteral(QStringLiteral("newValue"), newValue);
        echo->SetAsKeyValueList(0, std::move(e));
        answer << Message(std::move(echo));
        auto state = std::make_unique<TMetaList>(QStringLiteral("agentGUIState"));
        auto u = std::make_unique<TKeyValueList>();
        u->SetAsBool(QStringLiteral("unLock"), true);
        u->SetAsIdentifier(QStringLiteral("stateName"), QStringLiteral("talking"));
        state->SetAsKeyValueList(0, std::move(u));
        answer << Message(std::move(state));
    }
    // Holds its own copy of the texts, because a delayed run happens after this method has
    // returned.
    auto send = [answer](TCcSession& Session) {
        for (const QString& text : answer)
            Session.Send(text);
    };
    if (how.DelayMs <= 0)
        send(S);
    else
        FTimed.push_back({NowMs() + how.DelayMs, send});
}

} // namespace ccsim
