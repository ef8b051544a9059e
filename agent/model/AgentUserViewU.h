#pragma once
// What the message and person constructors need of the logged-in agent user and the main window,
// as one immutable value. The port thread builds messages while the GUI thread loads the session;
// instead of reading those lists while they are filled, constructors take the view that was last
// published. Nothing published: GUI names are the DB names, no agent is mapped, chat entries are
// not logged.

#include "agent/model/AttendantMessageU.h"

#include <QHash>
#include <QString>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

enum TPersonDataSource : int;

class TAgentUserView {
public:
    QString UserName;
    // The customer attendance system's name ("cmg", "telepo", ...).
    QString AttendanceSystem;
    // Domain DB name → GUI name over the own organisation area's sub-areas.
    QHash<QString, QString> DomainGuiNames;
    // UC directory DB name → GUI name.
    QHash<QString, QString> UcDirectoryGuiNames;
    std::shared_ptr<const TAttendantMessageList> AttendantMessages;
    // Per agent (in load order) its user ids by attendance-system name.
    std::vector<std::pair<QString, QHash<QString, QString>>> AgentMappings;
    // The client setting "callToVoiceMail" read as a boolean (false when absent or no boolean):
    // persons list their personal voice-mail number among the callable ones.
    bool CallToVoiceMail = false;
    // Read at the moment a message is built, so a change of the setting applies at once.
    std::function<bool()> LogSensitive;

    // DbName itself when the area has no such domain.
    QString DomainGuiName(const QString& DbName) const;
    bool HasUcDirectory(const QString& DbName) const { return UcDirectoryGuiNames.contains(DbName); }
    QString UcDirectoryGuiName(const QString& DbName) const { return UcDirectoryGuiNames.value(DbName); }
    // The agent whose mapping holds UserId for the source: dsAD and dsOCS compare the "ocs" entry,
    // other sources the entry of their own name; dsAgent and no match give empty.
    QString GetMappedAgent(TPersonDataSource Source, const QString& UserId) const;
    // The agent's user ids by attendance system; nullptr when it has no mapping.
    const QHash<QString, QString>* GetAgentMapping(const QString& AgentName) const;
    QString MappedGuiName(const QString& PresenceCasId, bool PresenceHard) const;
    bool IsLogSensitive() const { return LogSensitive && LogSensitive(); }
};

using TAgentUserViewPtr = std::shared_ptr<const TAgentUserView>;

// Any thread. Null unpublishes.
void PublishAgentUserView(TAgentUserViewPtr View);
// The view last published; never null (an empty view when none is).
TAgentUserViewPtr CurrentAgentUserView();
