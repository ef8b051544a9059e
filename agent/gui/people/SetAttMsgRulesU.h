#pragma once
// What the set-presence dialog decides without its widgets: the session parts it reads, the
// presence types it offers, the times its pickers take (a duration's stop, the next start, a stop
// kept after its start) and the requests Apply sends for one person or several.

#include "agent/model/AttendantMessageU.h"
#include "agent/model/AttendantTimeU.h"
#include "agent/model/PersonU.h"

#include "QxCommon/QxMessagingU.h"
#include "QxCommon/SystemU.h"

#include <QString>

#include <functional>
#include <memory>
#include <vector>

// The parts of the logged-in agent user, the application server and the agent object the dialog
// reads and sends through.
struct TSetAttMsgSession {
    QString AttendanceSystem;
    bool UcPresenceTypesEnabled = false;
    // The presence types the user may set (not owned; null: none).
    const TAttendantMessageList* AvailableTypes = nullptr;
    // The UC directories (TUcDirectory by directory name) with their own types (not owned).
    const TQxObjectList* UcDirectories = nullptr;
    // The client setting "attendantMsgEndTime" (a time of day; 07:00 when empty or no time).
    QString AttendantMsgEndTime;
    // The application server's time in the database form; raises when it cannot be had.
    std::function<QString()> DateTimeGetNow;
    // The local clock, used when the server's time cannot be had.
    std::function<TDateTime()> LocalNow;
    // TQxAgent.Send: the request leaves, nothing waits for it.
    std::function<void(std::unique_ptr<TQxMessage>)> Send;
};

// The session of the running program: the agent object's user, the application-server connection
// and the agent object's send.
TSetAttMsgSession AgentSetAttMsgSession();

// The types to list, sorted by text. UC types (those of the directory named UcDirName, "main"
// when empty) when the user has them on and either several persons are chosen and one of them is
// of CasSource, or the one person is no agent, or an agent with a merged directory person in
// future-activity mode; else the user's own types, for one agent only those allowed at log-out.
std::vector<const TAttendantMessage*> OfferedPresenceTypes(const TSetAttMsgSession& Session,
                                                           const std::vector<TPerson*>& Persons,
                                                           TPersonDataSource CasSource, const QString& UcDirName,
                                                           bool FutureMode);

// "days (today included)" → "day", "hours" → "hour", "minutes" → "minute", else empty.
QString DurationUnitTextToDurationUnit(const QString& Text);

// A type's stop from Base: whole days end at midnight starting the date of Base + Value days +
// EndTime (a time of day, 07:00 when empty or no time); hours and minutes add up; any other unit
// gives one hour.
TDateTime PresenceDurationStop(const QString& Unit, int Value, TDateTime Base, const QString& EndTime);

// The start a newly checked start box takes: Now rounded up to the whole hour, one hour more when
// that lies less than 5 minutes ahead.
TDateTime NextWholeHourStart(TDateTime Now);

// A checked stop that is not after Start becomes Start + 5 minutes.
TDateTime StopAfterStart(TDateTime Start, TDateTime Stop);

// What Apply works on.
struct TSetAttMsgApply {
    std::vector<TPerson*> Persons;
    TPersonDataSource CasSource = dsUnknown;
    bool UcPresenceTypesEnabled = false;
    bool FutureMode = false;
    // The future activity being edited (not owned; null when none).
    const TUcFutureActivity* Activity = nullptr;
    // The remove choice ("No activity" / "Remove activity").
    bool Remove = false;
    // The chosen type (not owned; null when none).
    const TAttendantMessage* Type = nullptr;
    QString Comment;
    QString StartTime;
    QString StopTime;
    QString UcDirName;
    QString UcDirAccessId;
};

struct TSetAttMsgRequests {
    std::vector<std::unique_ptr<TQxMessage>> Messages;
    bool SentForPerson = false;
    bool SentForMultiSelect = false;
};

// The requests Apply sends, in sending order, with the flags they set.
TSetAttMsgRequests SetAttMsgRequests(const TSetAttMsgApply& A);
