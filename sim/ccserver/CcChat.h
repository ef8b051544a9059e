#pragma once
// The simulated server's chat service on top of its contact model: the agent's entries are
// recorded and delivered back as the agent's own (source "agent"), the customer writes, types,
// speaks as the system and leaves, and the agent's typing notices are recorded. An entry's
// answer can be delayed, refused or left out. A chat offered here carries the data the chat
// window reads ("customerName", "Entrance" and the entrance's keys).
//
// Install one per server (after its contact model) before the agent connects. Every member may
// be called from any thread.

#include "sim/ccserver/CcContactModel.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <mutex>
#include <vector>

namespace ccsim {

// One entry of a delivery as the agent receives it.
struct TCcChatEntry {
    QString Source; // "customer", "agent" or "system"
    QString Alias;
    QString TimeStamp; // "hh:nn:ss"
    QString Text;
};

// What the agent sent: an entry or a typing notice.
struct TCcChatSent {
    int ContactId = 0;
    QString Text;    // the entry ("sendChatEntry")
    bool Pen = false; // a typing notice ("sendChatPenStatus")
    bool PenOn = false;
};

class TCcChat {
public:
    TCcChat(TCcServer& Server, TCcContactModel& Model);
    TCcChat(const TCcChat&) = delete;
    TCcChat& operator=(const TCcChat&) = delete;

    // A chat offered with contact data, "customerName=Anna Lind" and so on.
    void OfferChat(int ContactId, const QList<QPair<QString, QString>>& Data, bool StartAutoAnswer = false);

    // ---- the customer's side (sent now, not unlocking)
    // The texts as the entries of one delivery, source "customer"; an empty alias is the
    // contact's "customerName", an empty stamp the simulator's clock.
    void ChatWrite(int ContactId, const QStringList& Texts, const QString& Alias = QString(),
                   const QString& Stamp = QString());
    // Entries of one delivery as given.
    void Deliver(int ContactId, const std::vector<TCcChatEntry>& Entries);
    void ChatTyping(int ContactId, bool On);
    void ChatSystem(int ContactId, const QString& Text);
    // The customer leaves: typing off, a system entry, and the chat is "dropped".
    void ChatLeave(int ContactId);

    // ---- the agent's entries
    // The alias of the agent's echoed entries (default "Ada").
    void SetAgentAlias(const QString& Alias);
    // The clock the stamps read ("hh:nn:ss"; default the local time of day).
    void SetClock(std::function<QString()> Clock);
    // The next Count answers to "sendChatEntry" come Ms later (-1 Count: always).
    void DelayEntries(int Ms, int Count = 1);
    // Refusal or silence go through the contact model's Script("sendChatEntry", ...).

    std::vector<TCcChatSent> Sent() const;

private:
    void HandleEntry(TCcSession& S, const TVevodavevMsg& Msg);
    void HandlePen(TCcSession& S, const TVevodavevMsg& Msg);
    QString Now() const;
    QString CustomerName(int ContactId) const;

    TCcServer& FServer;
    TCcContactModel& FModel;
    mutable std::mutex FLock;
    std::vector<TCcChatSent> FSent;
    QString FAgentAlias = QStringLiteral("Ada");
    std::function<QString()> FClock;
    int FDelayMs = 0;
    int FDelayCount = 0;
};

// The text of one "deliverChatEntry" (unlocking or not).
QString DeliverChatEntryText(int ContactId, const std::vector<TCcChatEntry>& Entries, bool Unlock);

} // namespace ccsim
