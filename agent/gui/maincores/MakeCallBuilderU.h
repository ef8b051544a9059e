#pragma once
// The requests of the main window's make-call operations, as a function of what the finder asked
// for, the call mode the action states give and the client setting "inq_await_ready". The window
// sends what comes out with SendLockAndWait; everything it decides before sending is here.

#include "QxCommon/QxMessagingU.h"
#include "agent/model/PersonU.h"

#include <QString>

#include <memory>
#include <optional>

// Make: no contact in progress (actMakeCall enabled). Inquiry: from the active contact
// (actMakeCall disabled, actInquiryPlaceInQ enabled). None: neither action is enabled.
enum class TMakeCallMode { mcmNone, mcmMake, mcmInquiry };

TMakeCallMode MakeCallModeOf(bool MakeCallEnabled, bool InquiryEnabled);

enum class TMakeCallOp {
    mcoToNumber,
    mcoByRequirement,
    mcoToAgent,
    mcoThroughToAgent,
    mcoThroughToForwardedInCas,
    mcoDirectTransfer,
};

// The operation's name as its log entries carry it ("MakeCallToNumber").
QString MakeCallOpName(TMakeCallOp Op);
// The debug entry written when the send fails.
QString MakeCallFailureText(TMakeCallOp Op);

// A directory person to call through to, as far as the request needs it.
struct TCasCallTarget {
    QString RecId;
    TPersonDataSource Source = dsUnknown;
    QString Extension;
    QString ExnComplNum;
    // The person's presence; absent gives type 0 and empty texts.
    bool HasPresence = false;
    int PresenceType = 0;
    QString PresenceComment;
    QString PresenceStopTime;
};

// What the operation was called with; each operation reads its own part.
struct TMakeCallArgs {
    QString Number;  // to number, direct transfer
    QString Option;  // to number, direct transfer
    QString SubAreaName, DomainName, Group, Skill;  // by requirement
    QString AgentName;  // to agent, through to agent
    std::optional<TCasCallTarget> Person;  // through to a forwarded directory person
    QString UcDirName, UcDirAccessId, Destination;
    bool UseCompleteExtension = false;
    // The active contact's id; 0 when there is none.
    int ActiveContactId = 0;
};

// The outcome: a request to send, or nothing with the result the operation returns and the
// entry it writes (LogText empty: no entry).
struct TMakeCallPlan {
    std::unique_ptr<TQxMessage> Request;
    bool Result = true;
    QString LogText;
};

// The longest number dialled, in characters.
inline constexpr int MaxPhoneNumberLength = 80;

TMakeCallPlan BuildMakeCallRequest(TMakeCallOp Op, TMakeCallMode Mode, const TMakeCallArgs& Args,
                                   bool InqAwaitReady);
