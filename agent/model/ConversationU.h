#pragma once
// The agent's instant-message conversations: one conversation per remote party (another agent, a
// directory user reached through the attendance system, or the administrators, who share one),
// holding its entries in order and a count of unread entries.
//
// Time comes from a clock the owner hands in, so "today" and the gaps between entries are the
// owner's to decide (tests move it themselves).

#include "QxCommon/SystemU.h"

#include <QString>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

enum TEntrySource { esSelf, esRemotePart, esSystem };

// "self", "remotePart", "system".
QString EntrySourceText(TEntrySource Source);

// The current time as a day count; the list's default is the system's local time.
using TConversationClock = std::function<TDateTime()>;

class TConversation;

class TConversationEntry {
public:
    // Sender decides the source: the agent's own user name (when known) is esSelf, "system" esSystem, any
    // other sender esRemotePart. Stamped with the clock's time.
    TConversationEntry(TConversation* Owner, const QString& Sender, const QString& OwnUserName, const QString& Text,
                       bool IsMessageReceipt, bool ConfirmWhenRead, TDateTime TimeStamp);

    TConversation* Owner() const { return FOwner; }
    TEntrySource Source() const { return FSource; }
    TDateTime TimeStamp() const { return FTimeStamp; }
    const QString& Text() const { return FText; }
    bool IsMessageReceipt() const { return FIsMessageReceipt; }
    bool ConfirmWhenRead() const { return FConfirmWhenRead; }
    void SetConfirmWhenRead(bool Value) { FConfirmWhenRead = Value; }
    const QString& AdministratorName() const { return FAdministratorName; }
    void SetAdministratorName(const QString& Value) { FAdministratorName = Value; }

    // "hh:nn" on the day Now falls on, else "yyyy-mm-dd hh:nn".
    QString TimeStampAsString(TDateTime Now) const;

private:
    bool FConfirmWhenRead;
    TEntrySource FSource;
    TDateTime FTimeStamp;
    QString FText;
    bool FIsMessageReceipt;
    TConversation* FOwner;
    QString FAdministratorName;
};

class TConversation {
public:
    // The source of the administrators' one conversation, and its key.
    static inline const QString SysAgent = QStringLiteral("sysAgent");

    TConversation(const QString& RemotePartAddress, const QString& RemotePartDisplayName,
                  const QString& RemotePartSource);
    TConversation(const TConversation&) = delete;
    TConversation& operator=(const TConversation&) = delete;

    const QString& RemotePartAddress() const { return FRemotePartAddress; }
    const QString& RemotePartDisplayName() const { return FRemotePartDisplayName; }
    const QString& RemotePartSource() const { return FRemotePartSource; }
    bool IsSysAgent() const { return FRemotePartSource == SysAgent; }

    // The entries in order, each under its source text; the conversation owns them.
    int Count() const { return static_cast<int>(FConversationHistory.size()); }
    const QString& SourceText(int Index) const { return FConversationHistory.at(Index).first; }
    TConversationEntry* Entry(int Index) const { return FConversationHistory.at(Index).second.get(); }

    int NumberOfUnreadEntries() const { return FNumberOfUnreadEntries; }
    void SetNumberOfUnreadEntries(int Value) { FNumberOfUnreadEntries = Value; }
    const QString& UnsentEntry() const { return FUnsentEntry; }
    void SetUnsentEntry(const QString& Value) { FUnsentEntry = Value; }

    // Appends the entry; it counts unread unless it is the agent's own or the administrators'.
    TConversationEntry& AddConversationEntry(std::unique_ptr<TConversationEntry> Entry);
    // Whether the panel puts sender and time before the entry: always among administrators, for
    // the first entry (or one not in this conversation), after an entry of another source, and
    // after a gap of at least two whole minutes.
    bool IncludeSenderAndTimeInEntryDisplay(const TConversationEntry* Entry) const;
    // The newest entry's time; the last recorded time once the history is empty.
    TDateTime LatestEntryDateTime() const;
    // "HH:MM" on the day Now falls on, else "yyyy-mm-dd HH:MM" (hours and minutes).
    QString LatestEntryDateTimeAsString(TDateTime Now) const;
    // Deletes every read receipt.
    void RemoveAllMessageReceipts();

private:
    QString FRemotePartAddress;
    QString FRemotePartDisplayName;
    std::vector<std::pair<QString, std::unique_ptr<TConversationEntry>>> FConversationHistory;
    int FNumberOfUnreadEntries = 0;
    QString FRemotePartSource;
    QString FUnsentEntry;
    TDateTime FLatestEntryTimestamp = 0;
};

class TConversationsList {
public:
    using TIMAddedEvent = std::function<void(TConversationsList& Sender, TConversation& Conversation,
                                             TConversationEntry& Entry)>;

    // OwnUserName tells the agent's own entries from the others.
    explicit TConversationsList(QString OwnUserName = QString(), TConversationClock Clock = {});
    TConversationsList(const TConversationsList&) = delete;
    TConversationsList& operator=(const TConversationsList&) = delete;

    const QString& OwnUserName() const { return FOwnUserName; }
    void SetOwnUserName(const QString& Value) { FOwnUserName = Value; }
    TDateTime Now() const { return FClock(); }

    int Count() const { return static_cast<int>(FItems.size()); }
    TConversation* Conversation(int Index) const { return FItems.at(Index).get(); }
    // The conversation under that key (letter case ignored), or nullptr.
    TConversation* Find(const QString& Key) const;

    bool UnreadMessagesExist() const;
    // Removes and frees the conversation with that key; nothing when there is none.
    void TerminateConversation(const QString& RemotePartAddress);
    // Files one entry under its conversation, creating that conversation when needed: the
    // administrators' under "sysAgent" (each entry naming its administrator), any other under the
    // remote address. Tells OnMessageAdded.
    TConversationEntry& AddConversationEntry(const QString& MessageSender, const QString& RemotePartAddress,
                                             const QString& RemotePartDisplayName, const QString& RemotePartSource,
                                             const QString& Text, bool ConfirmWhenRead, bool IsMessageReceipt);

    TIMAddedEvent OnMessageAdded;

private:
    int IndexOf(const QString& Key) const;

    QString FOwnUserName;
    TConversationClock FClock;
    std::vector<std::unique_ptr<TConversation>> FItems;
};
