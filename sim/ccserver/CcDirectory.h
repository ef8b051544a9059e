#pragma once
// The simulated server's live directory: agents, directory and attendance-system users, and the
// phone-book entries of the application server's books, answered to the agent's people searches
// ("searchUserInfo", "searchUserInfoMultiText" → "searchResult" in parts). It lives in an SQLite
// database beside the phone-book tables: the application server's when the contact-centre program
// hands it over, an in-memory one of its own otherwise. Every value reaches SQL bound.

#include <QString>
#include <QStringList>

#include <map>
#include <memory>
#include <mutex>
#include <vector>

struct sqlite3;
class TVevodavevMsg;

namespace ccsim {

class TCcServer;
class TCcSession;

struct TCcDirectorySettings {
    // Persons per "searchResult" message.
    int PartSize = 100;
    // Persons per source at most; beyond it "resultComplete" is false.
    int Cap = 1000;
    // The "resultCode" of every part.
    int ResultCode = 0;
    // The sources a search of every source (source "") answers for, each with its own last part
    // even without hits, as a server does for the sources it searches. Empty: only the sources
    // with hits answer (one empty "ad" part when none has).
    QStringList EverySource;
};

// One person as stored: source word, record id, UC directory, where an agent works, attributes
// by wire key.
struct TCcPerson {
    QString Source;
    QString RecordId;
    QString UcDirectory;
    QString SubArea;
    QStringList Domains, Groups, Skills;
    std::map<QString, QString> Attributes;
};

class TCcDirectory {
public:
    // Db null: a private in-memory database (with the phone-book tables). Lock guards Db when it
    // is shared.
    explicit TCcDirectory(sqlite3* Db = nullptr, std::recursive_mutex* Lock = nullptr);
    ~TCcDirectory();
    TCcDirectory(const TCcDirectory&) = delete;
    TCcDirectory& operator=(const TCcDirectory&) = delete;

    // The searches' handlers on the server.
    void Install(TCcServer& Server);

    void SetSettings(const TCcDirectorySettings& Settings);
    TCcDirectorySettings Settings() const;

    // The fixed persons that fit the application server's seeded mappings (agent1: marvin m1001,
    // cmg c1001), and agent1's rights below where the directory shares the application server's
    // rights; nothing when the directory holds persons already.
    void SeedFixture();
    // N further "ad"/"ocs" persons, the same for the same N.
    void Generate(int N);
    void AddPerson(const TCcPerson& Person);
    int PersonCount() const;

    // The reply texts to one search request (its parsed message), in sending order.
    std::vector<QString> AnswerSearch(const TVevodavevMsg& Msg);
    // The answer to "callStoredProc" for the operator-message procedures: changes by Agent at
    // the directory's clock; a missing message or an unknown procedure gets a negative result, an
    // agent without the right result code 1000 (nothing changed).
    QString AnswerStoredProc(const TVevodavevMsg& Msg, const QString& Agent);
    // "operatorMessages" for the person asked about.
    QString AnswerOperatorMessages(const TVevodavevMsg& Msg);

    // "userPresence" for the persons asked about; they are watched from then on.
    QString AnswerUserPresence(const TVevodavevMsg& Msg);
    // The access functions the directory checks for the connection's registered agent in the
    // application server's rights (at "execute" or above; a directory on a database of its own, or
    // a connection no agent registered on, is not checked).
    // Changing others' presences ("setPresenceMsg(Multi)", "clearPresenceMsg(Multi)",
    // "setAttendantMsgCas(Multi)"), refused with an "operationFailed" of reason "notAllowed":
    static const char* const PresenceRight;
    // The operator-message procedures, refused with result code 1000 (not authorised):
    static const char* const OperatorMessageRight;
    // "callForward", refused with an "operationFailed" of reason "notAllowed":
    static const char* const CallForwardRight;

    // "setPresenceMsg(Multi)" and "clearPresenceMsg(Multi)" by Agent: the agents' presences
    // change; the "userPresence" pushes for watched ones, or an "operationFailed" for an unknown
    // agent or a type that is no number. Without the right nothing changes.
    std::vector<QString> AnswerPresenceChange(const TVevodavevMsg& Msg, const QString& Agent);
    // "setAttendantMsgCas(Multi)" by Agent: attendance users' presences change (set by type number
    // or by the UC type's text, cleared without either); pushes for watched ones, an
    // "operationFailed" for an unknown person or a type that is neither. Without the right nothing
    // changes.
    std::vector<QString> AnswerAttendantChange(const TVevodavevMsg& Msg, const QString& Agent);
    // "callForward" by Agent: the person (by "casType" and "casExtension", else "casUserId") is
    // marked forwarded ("forwarded" 1, or 0 when cleared) and pushed when watched; an
    // "operationFailed" "callForwardingFailed" for an unknown person or an activation without a
    // destination, "notAllowed" without the right. Nothing changes on a refusal.
    std::vector<QString> AnswerCallForward(const TVevodavevMsg& Msg, const QString& Agent);
    // "add/change/deleteFutureActivity" by Agent (who needs the access function
    // "futureActivity"): the answer is the person's "futureActivities", or an "operationFailed".
    std::vector<QString> AnswerFutureActivityChange(const TVevodavevMsg& Msg, const QString& Agent);
    // "futureActivities" of the person asked about, by start.
    QString AnswerFutureActivities(const TVevodavevMsg& Msg);
    // The pushes due for a person whose presence changed (empty when nobody watches it).
    std::vector<QString> PresencePushes(const QString& Source, const QString& RecordId);
    // A person's presence set as a scenario's `presence` line sets it: Type a presence type
    // number, or "-" to clear (agents 0, other sources -1, without texts); StopTime as the
    // database keeps times or empty. The pushes for a watched person; false (Error) for an
    // unknown person or a type that is no number.
    // One attribute of a person (a key the person classes read) set as a scenario's `attribute`
    // line sets it; an empty Value removes it. False (Error) for an unknown person or key.
    bool SetAttribute(const QString& Source, const QString& RecordId, const QString& Key, const QString& Value,
                      QString& Error);
    bool SetPresence(const QString& Source, const QString& RecordId, const QString& Type, const QString& StopTime,
                     const QString& Comment, std::vector<QString>& Pushes, QString& Error);
    // An operator message about agent RecordId as a scenario's `opmsg` line leaves it: stored as
    // "AgentOperatorMessageAdd" stores it, changed by Changer at the directory's clock, without a
    // stop time. False (Error) for an unknown agent or an empty text.
    bool AddAgentOperatorMessage(const QString& RecordId, const QString& Changer, const QString& Text,
                                 QString& Error);

    // The directory's clock, as "yyyyMMdd hh:mm:ss" (the system's local time when none is set).
    // Moving it past a presence's stop time clears that presence, and a watched person's change
    // is pushed on the installed server's current connection.
    void SetNow(const QString& DbTime);
    QString Now() const;

    // The directory installed on Server (null when none): what its scenario lines change.
    static TCcDirectory* Of(const TCcServer& Server);

    // The wire keys stored as numbers (the rest go as literals).
    static bool IsNumberKey(const QString& Key);
    // The attribute keys the directory stores.
    static const QStringList& Keys();

private:
    class TImpl;
    std::unique_ptr<TImpl> F;
};

} // namespace ccsim
