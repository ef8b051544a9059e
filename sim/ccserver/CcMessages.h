#pragma once
// Messages the simulated server sends the agent, made from values instead of written out: the
// agent state (functions, function data, status, work level, contacts, pop event), the server's
// unregister with its reason and the log-out status; and answer sequences for a request.

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace ccsim {

class TCcServer;

struct TCcContact {
    int ContactId = 0;
    QString Status = QStringLiteral("active");     // contactStatus
    QString Type = QStringLiteral("ivr");          // currentContactsType
    // assocType: "main" and "sub" only for a pair of associated contacts; a contact on its own is
    // in no association, as a real server reports it.
    QString Assoc = QStringLiteral("notAllowed");
    bool UdataChanged = true;
    int PairedContactId = 0;                       // pairedContactId, written when not 0
    // The contact's data, name and text (written as literals).
    QList<QPair<QString, QString>> Data = {{QStringLiteral("media"), QStringLiteral("call")}};
};

// An "agentGUIState". Records are written only when set; Contacts are written when
// WithContactList (an empty list is a list without contacts).
struct TCcState {
    QString StateName;
    bool Unlock = false;
    std::optional<QStringList> Functions;        // funList
    // funData: each value written only when set; the feedback types as the list after it.
    std::optional<bool> StartAutoAnswer;
    std::optional<int> WrapupTime;               // seconds
    std::optional<int> WrapupExtensions;
    std::optional<int> ExtensionTime;            // seconds
    std::optional<int> ReestablishLaterMinutes;
    std::optional<bool> DelayNeverArrived;
    std::optional<QStringList> FeedbackTypes;
    std::optional<QString> DialerDomain;
    std::optional<QString> AgentStatus;          // agentStatusData
    std::optional<int> PresenceType;
    bool StartStatusTimer = false;               // ... its clock restarts
    QString Reason;                              // ... why paused
    std::optional<QString> WorkLevel;            // workLevelData: the level ...
    QString CustomWorkLevel;                     // ... and the custom one
    QList<QPair<QString, QString>> ServiceLevels; // ... and per service ("callIncPush", "on")
    bool WithContactList = false;
    std::vector<TCcContact> Contacts;
    QString PopEvent;                            // vistrel, for PopContactId
    int PopContactId = 0;

    QString Text() const;
};

// A state from a scenario's words: "NAME [unlock] [KEY=VALUE ...]" with the keys functions
// (comma list), autoanswer (on/off), status, timer (on/off), reason, presence (number), level,
// custom and services (comma list of SERVICE:VALUE), and the function data wrapup, extensions,
// extensiontime, reestablish (numbers), neverarrived (on/off), feedback (comma list) and dialer.
// False with Error for a word it does not know.
bool ParseCcState(const QString& Words, TCcState& State, QString& Error);

QString UnregisterText(const QString& Reason, bool Unlock = false);
QString LogoutStatusText(const QString& Result, bool Unlock = true);
// A refusal of Function ("operationFailed", unlocking). The agent reads it only with its parameter
// list, which is sent empty.
QString OperationFailedText(const QString& Function, const QString& Reason);

// Answers every Identifier request with the next of Texts (filled in as SetReply's are), the last
// one repeating; an empty text answers nothing (silence).
void SetReplySequence(TCcServer& Server, const QString& Identifier, const QStringList& Texts);

} // namespace ccsim
