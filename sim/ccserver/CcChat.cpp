/*
 * Plays the customer's and the server's part of a chat and records what the agent sends. Outgoing
 * entries, whether from the customer, the system or echoed from the agent, are built into one
 * "deliverChatEntry" text and go out through the server. Incoming entries and typing notices
 * arrive by the handlers the constructor sets: an entry first asks the contact model how to
 * answer, is then recorded, and is answered at once, later or not at all. FLock guards the
 * records, alias, clock and delay, and is released before anything is sent.
 */
#include "sim/ccserver/CcChat.h"

#include "sim/ccserver/CcMessages.h"
#include "sim/ccserver/CcServer.h"

#include "agent/link/protocol/VevodavevAPIU.h"

#include <QTime>

namespace ccsim {

namespace {

const QString Head = QStringLiteral("{[event~ok~\"F\"]~");

// Gathers the fields of all key-value lists of the message into one map, so a name found in two
// lists keeps the later value. Items of other types and nested value lists are skipped.
TCcRequest ReadRequest(const TVevodavevMsg& Msg)
{
    TCcRequest r;
    r.Identifier = Msg.Data()->Identifier();
    const TMetaList& data = *Msg.Data();
    for (int i = 0; i < data.Count(); ++i) {
        if (data.GetItemType(i) != itKeyValueList)
            continue;
        const TKeyValueList& list = *data.GetAsKeyValueList(i);
        for (int k = 0; k < list.Count(); ++k) {
            const QString name = list.GetName(k);
            if (list.GetItemType(k) != itValueList)
                r.Fields[name] = list.GetAsString(name);
        }
    }
    return r;
}

} // namespace

// Item 0 is the head; the entries follow from index 1, each in a nameless list of its own. Two
// entries take items 1 and 2, and an empty vector gives the head alone. The brace added at the end
// closes the one that Head opens.
QString DeliverChatEntryText(int ContactId, const std::vector<TCcChatEntry>& Entries, bool Unlock)
{
    auto msg = std::make_unique<TMetaList>(QStringLiteral("deliverChatEntry"));
    auto h = std::make_unique<TKeyValueList>();
    h->SetAsBool(QStringLiteral("unLock"), Unlock);
    h->SetAsInteger(QStringLiteral("contactId"), ContactId);
    msg->SetAsKeyValueList(0, std::move(h));
    int index = 1;
    for (const TCcChatEntry& e : Entries) {
        auto item = std::make_unique<TKeyValueList>();
        item->SetAsLiteral(QStringLiteral("message"), e.Text);
        item->SetAsLiteral(QStringLiteral("timeStamp"), e.TimeStamp);
        item->SetAsLiteral(QStringLiteral("alias"), e.Alias);
        item->SetAsIdentifier(QStringLiteral("source"), e.Source);
        auto wrap = std::make_unique<TMetaList>();
        wrap->SetAsKeyValueList(0, std::move(item));
        msg->SetAsMetaList(index++, std::move(wrap));
    }
    return Head + msg->APIText() + QLatin1Char('}');
}

// The handlers keep this object's address, so it must outlive the server's use of them.
TCcChat::TCcChat(TCcServer& Server, TCcContactModel& Model) : FServer(Server), FModel(Model)
{
    Server.SetHandler(QStringLiteral("sendChatEntry"),
                      [this](TCcSession& S, const TVevodavevMsg& M) { HandleEntry(S, M); });
    Server.SetHandler(QStringLiteral("sendChatPenStatus"),
                      [this](TCcSession& S, const TVevodavevMsg& M) { HandlePen(S, M); });
}

void TCcChat::OfferChat(int ContactId, const QList<QPair<QString, QString>>& Data, bool StartAutoAnswer)
{
    TCcOffer o;
    o.ContactId = ContactId;
    o.Data = Data;
    o.StartAutoAnswer = StartAutoAnswer;
    FModel.OfferChat(o);
}

QString TCcChat::Now() const
{
    // The clock is copied under the lock and called outside it: a clock that calls back into this
    // class would otherwise deadlock on FLock.
    std::function<QString()> clock;
    {
        std::lock_guard lock(FLock);
        clock = FClock;
    }
    return clock ? clock() : QTime::currentTime().toString(QStringLiteral("hh:mm:ss"));
}

QString TCcChat::CustomerName(int ContactId) const
{
    // Gives an empty string when the model has no such contact or the contact has no such key.
    return FModel.ContactData(ContactId, QStringLiteral("customerName"));
}

void TCcChat::ChatWrite(int ContactId, const QStringList& Texts, const QString& Alias, const QString& Stamp)
{
    const QString alias = Alias.isEmpty() ? CustomerName(ContactId) : Alias;
    // The stamp is read once for the whole delivery, so three texts written together carry the
    // same time.
    const QString stamp = Stamp.isEmpty() ? Now() : Stamp;
    std::vector<TCcChatEntry> entries;
    for (const QString& t : Texts)
        entries.push_back({QStringLiteral("customer"), alias, stamp, t});
    Deliver(ContactId, entries);
}

void TCcChat::Deliver(int ContactId, const std::vector<TCcChatEntry>& Entries)
{
    FServer.Send(DeliverChatEntryText(ContactId, Entries, false));
}

void TCcChat::ChatTyping(int ContactId, bool On)
{
    auto msg = std::make_unique<TMetaList>(QStringLiteral("deliverChatPenStatus"));
    auto h = std::make_unique<TKeyValueList>();
    h->SetAsBool(QStringLiteral("unLock"), false);
    h->SetAsInteger(QStringLiteral("contactId"), ContactId);
    h->SetAsIdentifier(QStringLiteral("status"), On ? QStringLiteral("on") : QStringLiteral("off"));
    msg->SetAsKeyValueList(0, std::move(h));
    FServer.Send(Head + msg->APIText() + QLatin1Char('}'));
}

void TCcChat::ChatSystem(int ContactId, const QString& Text)
{
    Deliver(ContactId, {{QStringLiteral("system"), QStringLiteral("System"), Now(), Text}});
}

void TCcChat::ChatLeave(int ContactId)
{
    // The order is what the agent sees: typing ends, the system entry follows, and the state with
    // the dropped status comes last. SetStatus leaves the contact in the model's list.
    ChatTyping(ContactId, false);
    ChatSystem(ContactId, QStringLiteral("%1 has left the chat.").arg(CustomerName(ContactId)));
    FModel.SetStatus(ContactId, QStringLiteral("dropped"));
}

void TCcChat::SetAgentAlias(const QString& Alias)
{
    std::lock_guard lock(FLock);
    FAgentAlias = Alias;
}

void TCcChat::SetClock(std::function<QString()> Clock)
{
    std::lock_guard lock(FLock);
    FClock = std::move(Clock);
}

void TCcChat::DelayEntries(int Ms, int Count)
{
    std::lock_guard lock(FLock);
    // Replaces an earlier setting and does not add to it. With 500 and 2 the next two entries get
    // 500 ms and the third none; a count of 0 turns the delay off.
    FDelayMs = Ms;
    FDelayCount = Count;
}

std::vector<TCcChatSent> TCcChat::Sent() const
{
    std::lock_guard lock(FLock);
    return FSent;
}

void TCcChat::HandleEntry(TCcSession& S, const TVevodavevMsg& Msg)
{
    const TCcRequest r = ReadRequest(Msg);
    const int id = r.Field(QStringLiteral("contactId")).toInt();
    QString reason;
    // Asked before FLock is taken, so the model's lock is not nested in this one. The call also
    // puts the entry among the model's received requests.
    const TCcAnswerKind kind = FModel.TakeAnswer(r, reason);
    QString alias;
    int delay = 0;
    {
        std::lock_guard lock(FLock);
        // Recorded whatever the answer will be, so refused and silenced entries show up in Sent
        // too. They also use up one of the counted delays.
        FSent.push_back({id, r.Field(QStringLiteral("text")), false, false});
        alias = FAgentAlias;
        if (FDelayCount != 0) {
            delay = FDelayMs;
            if (FDelayCount > 0)
                --FDelayCount;
        }
    }
    if (kind == TCcAnswerKind::Silence)
        return;
    // Built after the lock is released, because Now takes FLock itself. The stamp is therefore the
    // time of the request, even if the answer is sent later.
    const QString answer =
        kind == TCcAnswerKind::Refuse
            ? OperationFailedText(r.Identifier, reason)
            : DeliverChatEntryText(id, {{QStringLiteral("agent"), alias, Now(), r.Field(QStringLiteral("text"))}}, true);
    // The delayed call keeps a copy of the text and is handed its session when it runs, so it does
    // not hold on to S.
    if (delay > 0)
        FServer.Later(delay, [answer](TCcSession& Later) { Later.Send(answer); });
    else
        S.Send(answer);
}

void TCcChat::HandlePen(TCcSession&, const TVevodavevMsg& Msg)
{
    const TCcRequest r = ReadRequest(Msg);
    std::lock_guard lock(FLock);
    // Recorded without an answer and without asking the model, so a script for "sendChatPenStatus"
    // has no effect here.
    FSent.push_back({r.Field(QStringLiteral("contactId")).toInt(), QString(), true,
                     r.Field(QStringLiteral("status")) == QLatin1String("on")});
}

} // namespace ccsim
