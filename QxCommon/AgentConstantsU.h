#pragma once
// Vazad operations, work levels, call outcomes and glue positions, with their wire words.
// Look-ups are exact and case-sensitive and walk the record tables in their order.

#include <QString>

#include <cstdint>

// ---------------------------------------------------------------------------------------------
// Operations the server lets an agent perform; the access lists and the enabling of the GUI
// use them.

enum TAgentFunction : std::uint8_t {
    afAcceptIncCall,
    afAcceptIncCallUnknown,
    afActivateAgent,
    afActivateContact,
    afActivateContactAndPark,
    afAlternateCalls,
    afAskForContact,
    afAskForContactAndPark,
    afAskForContactNotReady,
    afAskForVIPContact,
    afAssocCalls,
    afDirectTransferCall,
    afCancelInquiry,
    afCancelOutCall,
    afCancelRepeat,
    afChangeContactData,
    afCreateCall,
    afDropCall,
    afDTMF,
    afFeedback,
    afInitiateInquiry,
    afInitiateInquiryByRequirement,
    afLogoutDomain,
    afMakeConference,
    afMuteCall,
    afNeverArrived,
    afParkContact,
    afPauseAgent,
    afPlaceInQueue,
    afPlaceInInqPQ,
    afPlaceInPQ,
    afRescheduleContact,
    afRetrieveCall,
    afSetWorkLevel,
    afTerminateWrapup,
    afTransferCall,
    afUnMuteCall,
    afStartRecord,
    afStopRecord,
    afCreateCallToAAP,
    afAnnounceAAPMessage,
    afConnectDialer,
    afDialerConnecting,
    afVerifyDialerConnection,
    afVerifyDialerDisconnected,
    afShowCampStat,
    afDialerCalling,
    afShowDomainStatus,
    afAcceptContact,
    afDropContact,
    afRetrieveContact,
    afTransferContact,
    afSendChatEntry,
    afSendMail,
    afSendReplyMail,
    afShowMail,
    afGetMail,
    afShowMailReply,
    afSendSms,
    afCobConfig,
    afCoBrowse,
    afUnknown,
};

struct TStrAgentFunction {
    const char* Str;
    TAgentFunction Func;
};

inline constexpr int AgentFunctionCount = afUnknown + 1;
// One record per member in member order; afUnknown's word is empty.
extern const TStrAgentFunction StrAgentFunctions[AgentFunctionCount];

// The member of the first record whose word equals Word, else afUnknown.
TAgentFunction StringToAgentFunction(const QString& Word);
// The word of a member; empty for afUnknown or a value outside the table.
QString AgentFunctionToString(TAgentFunction Func);

// ---------------------------------------------------------------------------------------------
// Work levels.

enum TWorkLevel : std::uint8_t { wlQueue, wlInquiry, wlPrivate, wlUnknown };

struct TStrWorkLevel {
    const char* Str;
    TWorkLevel Level;
};

extern const TStrWorkLevel StrWorkLevels[wlUnknown + 1];

TWorkLevel StringToWorkLevel(const QString& Word);
QString WorkLevelToString(TWorkLevel Level);

// ---------------------------------------------------------------------------------------------
// Call outcomes: the feedback an agent gives on a campaign or call-back contact.

enum TFeedbackStatus : std::uint8_t {
    fsBusy,
    fsWrongNumber,
    fsNumberChanged,
    fsFaxOrModemTone,
    fsNoAnswer,
    fsAnsweringMachine,
    fsReestablishLater,
    fsEndContact,
    fsCustomerNotReached,
    fsCallRefusal,
    fsTelephonyError,
    fsClose,
    fsDeclined,
    fsInapplicable,
    fsUnknown,
};

struct TStrFeedbackStatus {
    const char* Str;
    TFeedbackStatus Status;
};

inline constexpr int FeedbackStatusCount = fsUnknown + 1;
extern const TStrFeedbackStatus StrFeedbackStatuses[FeedbackStatusCount];

TFeedbackStatus StringToFeedbackStatus(const QString& Word);
// The wire word; empty for fsUnknown.
QString FeedbackStatusToString(TFeedbackStatus Status);
// The English display text of a status ("End contact - Wrong number"); "unknown" for fsUnknown.
QString FeedbackStatusDisplayText(TFeedbackStatus Status);
// The status whose display text equals Text; fsUnknown when none does.
TFeedbackStatus DisplayTextToFeedbackStatus(const QString& Text);

// ---------------------------------------------------------------------------------------------
// Where a glued window sits against the main window.

enum TGluePos : std::uint8_t { gpLeft, gpRight, gpAbove, gpBelow, gpNone };

struct TStrGluePos {
    const char* Str;
    TGluePos Pos;
};

extern const TStrGluePos StrGluePositions[gpNone + 1];

TGluePos StringToGluePos(const QString& Word);
QString GluePosToString(TGluePos Pos);

// ---------------------------------------------------------------------------------------------

enum TDataMode : std::uint8_t { dmClear, dmContinue, dmCancel };
