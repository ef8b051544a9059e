/*
 * Turns the contact ids of a "deleteEmails" request into status entries and sends them after an
 * unlocking state. The setters fill the maps and hooks under FLock; Handle works out the entries
 * under the same lock, copies the hook and the settings, and lets go of the lock before it sends
 * or reports closed mails. A request the model refuses or leaves unanswered is still recorded, but
 * changes no mail.
 */
#include "sim/ccserver/CcDeleteEmails.h"

#include "sim/ccserver/CcContactModel.h"
#include "sim/ccserver/CcMessages.h"

#include "agent/link/protocol/VevodavevAPIU.h"

#include <tuple>

namespace ccsim {

TCcDeleteEmails::TCcDeleteEmails(TCcServer& Server, TCcContactModel* Model) : FServer(Server), FModel(Model)
{
    // The handler captures this, so the object must live as long as the server can call it.
    Server.SetHandler(QStringLiteral("deleteEmails"), [this](TCcSession& S, const TVevodavevMsg& M) { Handle(S, M); });
}

void TCcDeleteEmails::SetQueued(int ContactId)
{
    std::lock_guard lock(FLock);
    FStatus[ContactId] = QStringLiteral("queue");
    // Drops the name an earlier SetHeld left, as a queued mail has no holder.
    FAgent.erase(ContactId);
}

void TCcDeleteEmails::SetHeld(int ContactId, const QString& AgentName)
{
    std::lock_guard lock(FLock);
    FStatus[ContactId] = QStringLiteral("agent");
    FAgent[ContactId] = AgentName;
}

void TCcDeleteEmails::SetLookup(std::function<QString(int, QString&)> Lookup)
{
    std::lock_guard lock(FLock);
    FLookup = std::move(Lookup);
}

void TCcDeleteEmails::SetOnClosed(std::function<void(int)> OnClosed)
{
    std::lock_guard lock(FLock);
    FOnClosed = std::move(OnClosed);
}

void TCcDeleteEmails::SetStatusDelay(int Ms)
{
    std::lock_guard lock(FLock);
    FDelayMs = Ms;
}

void TCcDeleteEmails::SetWithholdStatus(bool Value)
{
    std::lock_guard lock(FLock);
    FWithhold = Value;
}

std::vector<QStringList> TCcDeleteEmails::Requests() const
{
    std::lock_guard lock(FLock);
    return FRequests;
}

QString TCcDeleteEmails::StatusText(const std::vector<std::tuple<int, QString, QString>>& Entries)
{
    QStringList items;
    for (const auto& [id, status, agent] : Entries) {
        QString e = QStringLiteral("contactId=%1~status=%2").arg(id).arg(status);
        if (status == QLatin1String("agent"))
            e += QStringLiteral("~agentName=") + LiteralAPIText(agent);
        items << QLatin1Char('(') + e + QLatin1Char(')');
    }
    return QStringLiteral(R"({[event~ok~"F"]~deleteEmailsStatus=[(result=ok)~[%1]]})").arg(items.join(QLatin1Char('~')));
}

void TCcDeleteEmails::Handle(TCcSession& S, const TVevodavevMsg& Msg)
{
    QStringList ids;
    // A request without a leading value list gives no ids; it is recorded and answered with an
    // empty status.
    if (Msg.Data()->Count() > 0 && Msg.Data()->GetItemType(0) == itValueList) {
        const TValueList& list = *Msg.Data()->GetAsValueList(0);
        for (int i = 0; i < list.Count(); ++i)
            ids << list.GetAsString(i);
    }
    TCcRequest r;
    r.Identifier = QStringLiteral("deleteEmails");
    r.Fields[QStringLiteral("contactIds")] = ids.join(QLatin1Char(','));
    QString reason;
    const TCcAnswerKind kind = FModel ? FModel->TakeAnswer(r, reason) : TCcAnswerKind::Switch;
    std::vector<std::tuple<int, QString, QString>> entries;
    std::vector<int> closed;
    std::function<void(int)> onClosed;
    int delay = 0;
    bool withhold = false;
    {
        std::lock_guard lock(FLock);
        FRequests.push_back(ids);
        if (kind == TCcAnswerKind::Switch) {
            for (const QString& text : ids) {
                const int id = text.toInt();
                QString status;
                QString agent;
                if (auto it = FStatus.find(id); it != FStatus.end()) {
                    status = it->second;
                    agent = FAgent[id];
                } else if (FLookup) {
                    // Runs with FLock held, which is not recursive: the lookup must not call back
                    // into this object.
                    status = FLookup(id, agent);
                }
                if (status == QLatin1String("queue") || status == QLatin1String("created") ||
                    status == QLatin1String("closed")) {
                    // A mail already closed is reported again but not announced again: for ids 5,5
                    // with 5 queued, the status names it twice and OnClosed hears of it once.
                    if (status != QLatin1String("closed"))
                        closed.push_back(id);
                    // Stored for a mail the lookup told of as well, so the next request finds it
                    // here without asking.
                    FStatus[id] = QStringLiteral("closed");
                    entries.emplace_back(id, QStringLiteral("closed"), QString());
                } else if (status == QLatin1String("agent")) {
                    entries.emplace_back(id, status, agent);
                }
            }
        }
        onClosed = FOnClosed;
        delay = FDelayMs;
        withhold = FWithhold;
    }
    if (kind == TCcAnswerKind::Silence)
        return;
    if (kind == TCcAnswerKind::Refuse) {
        S.Send(OperationFailedText(r.Identifier, reason));
        return;
    }
    if (FModel) {
        S.Send(FModel->StateText(true));
    } else {
        TCcState unlock;
        unlock.Unlock = true;
        S.Send(unlock.Text());
    }
    // Comes after the unlocking state and before the status, and happens also when the status is
    // withheld.
    if (onClosed)
        for (int id : closed)
            onClosed(id);
    if (withhold)
        return;
    const QString status = StatusText(entries);
    // The text was made at request time, so a SetHeld or SetQueued during the delay does not
    // change it.
    if (delay > 0)
        FServer.Later(delay, [status](TCcSession& Later) { Later.Send(status); });
    else
        S.Send(status);
}

} // namespace ccsim
