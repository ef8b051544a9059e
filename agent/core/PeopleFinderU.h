#pragma once
// The two search services of the GUI: people searches sent to the contact-centre server, their
// replies routed by query id to the enquirer that asked; and the local search of the inquiry
// queues of the agent's area, answered at once. One of each serves the whole program
// (PeopleFinder(), QueueFinder()); both live on the GUI thread.

#include "agent/model/PersonU.h"

#include "QxCommon/ConstantsU.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class TDomain;
class TMetaList;
class TQxMessage;
class TQxObjectList;

enum TMatchType { mtContains, mtBegins, mtEnds, mtEquals, mtIn };
enum TLogicOp { opOr, opAnd, opNot, opXor };
enum TPQSubset { pqsNone, pqsCall, pqsCallInq, pqsMail, pqsChat };

// "contains", "beginsWith", "endsWith", "equals", "in".
QString MatchTypeText(TMatchType Type);
// "or", "and", "not", "xor".
QString LogicOpText(TLogicOp Op);
// Empty, "call", "call_inq", "email", "chat".
QString PQSubsetText(TPQSubset Subset);

// The reply method of an enquirer. Persons stays the sender's unless the finder says otherwise:
// the enquirer copies or takes out what it keeps.
using TPersonQueryReplyEvent =
    std::function<void(const QString& Enquirer, TQxObjectList& Persons, TPersonDataSource Source,
                       const QString& UcDirName, bool Complete, bool Final, int ResultCode)>;

class TSearchInfoHolder {
public:
    TSearchInfoHolder(const QString& AnEnquirer, TPersonQueryReplyEvent AReplyHandler, std::uint32_t AQueryID)
        : FEnquirer(AnEnquirer), FReplyHandler(std::move(AReplyHandler)), FQueryID(AQueryID)
    {
    }
    const QString& Enquirer() const { return FEnquirer; }
    std::uint32_t QueryID() const { return FQueryID; }
    const TPersonQueryReplyEvent& ReplyHandler() const { return FReplyHandler; }

private:
    friend class TPeopleFinder;
    QString FEnquirer;
    TPersonQueryReplyEvent FReplyHandler;
    std::uint32_t FQueryID;
};

class TPeopleFinder {
public:
    using TSendFunc = std::function<void(std::unique_ptr<TQxMessage>)>;
    // Send: how requests leave (the agent's Send). UserName and AttendanceSystem: read at each
    // search (the session's).
    TPeopleFinder(TSendFunc Send, std::function<QString()> UserName, std::function<QString()> AttendanceSystem);
    ~TPeopleFinder();

    void AddPhoneBook(int PhoneBook);
    void ClearPhoneBooks() { FPhoneBooks.clear(); }
    const std::vector<int>& PhoneBooks() const { return FPhoneBooks; }

    // A query of one condition, not phonetic.
    static std::unique_ptr<TMetaList> CreateQuery(TDirectoryFieldID Field, const QString& Value, TMatchType MatchType);
    static std::unique_ptr<TMetaList> CreateQuery(const QString& Name, const QString& Value, TMatchType MatchType);
    static void AddToQuery(TMetaList& Query, const QString& Name, const QString& Value, TMatchType MatchType,
                           bool Phonetic);

    // A structured search; its query id. Fields passes to the request. A failed build or send
    // drops the enquirer's pending search and passes on.
    std::uint32_t Find(const QString& Sender, TPersonQueryReplyEvent ReplyHandler, std::unique_ptr<TMetaList> Fields,
                       TLogicOp LogOp, const QStringList& ReturnFields, const QString& Source,
                       const QString& Directory, const QString& UcDirectoryName,
                       const QString& UcDirectoryAccessId, const QString& UniqueField, const QString& SubArea,
                       const QString& Queue, const QString& Group, const QString& Skill, TPQSubset PQSubset,
                       bool IncludeUnregAgents, bool OnlyReady, bool InquirableSubset);
    // A free-text search over all fields.
    std::uint32_t FindMultiText(const QString& Sender, TPersonQueryReplyEvent ReplyHandler, const QString& SearchText,
                                const QString& Source, const QString& UcDirectoryName, bool Phonetic,
                                const QString& SubArea, const QString& Queue, const QString& Group,
                                const QString& Skill, TPQSubset PQSubset, bool IncludeUnregAgents, bool OnlyReady,
                                bool InquirableSubset);
    // Address completion: "mail" begins with Text; 0 and nothing sent for an empty text.
    std::uint32_t FindEmailAddresses(const QString& Sender, TPersonQueryReplyEvent ReplyHandler, const QString& Text);
    // The enquirer's late replies find no receiver.
    void CancelSearch(const QString& Sender);
    // One part of a search result to the enquirer waiting for QueryID; dropped when none does.
    // Reply stays the message's; the holder stays pending for the later parts.
    void DispatchReply(std::uint32_t QueryID, TQxObjectList& Reply, TPersonDataSource Source,
                       const QString& UcDirectoryName, bool Complete, bool Final, int ResultCode);
    int PendingCount() const { return static_cast<int>(FQueries.size()); }

private:
    // The pending holder's index for the new search (found from the end, or appended).
    std::size_t Register(const QString& Sender, TPersonQueryReplyEvent ReplyHandler, std::uint32_t Id);
    void SendOrDrop(std::size_t Index, const std::function<std::unique_ptr<TQxMessage>()>& Build);

    TSendFunc FSend;
    std::function<QString()> FUserName, FAttendanceSystem;
    std::vector<int> FPhoneBooks;
    std::uint32_t FNextQuery = 0;
    std::vector<std::unique_ptr<TSearchInfoHolder>> FQueries;
};

// The static inquiry queues of the area's all-sub-areas group, searched locally.
class TQueueFinder {
public:
    // The queues to search, in list order (the session installs it; none without).
    using TQueueSource = std::function<std::vector<const TDomain*>()>;
    void SetQueueSource(TQueueSource Source) { FQueues = std::move(Source); }

    // Replies before returning, with a list of TQxDomainPerson that the receiver owns.
    void Find(const QString& Sender, const TPersonQueryReplyEvent& ReplyHandler, const TMetaList& Fields) const;
    void FindMultiText(const QString& Sender, const TPersonQueryReplyEvent& ReplyHandler,
                       const QString& SearchText) const;

private:
    std::vector<const TDomain*> Candidates() const;
    void Reply(const QString& Sender, const TPersonQueryReplyEvent& ReplyHandler,
               const std::vector<const TDomain*>& Found) const;
    TQueueSource FQueues;
};

// The program's finders: made on first use (sending through the central agent, reading the
// session's facts), freed at exit.
TPeopleFinder& PeopleFinder();
TQueueFinder& QueueFinder();
