#pragma once
// The messages the server sends to the agent while it works: state, contacts, domains and queues,
// operator texts, mail and chat chunks, large data, directory and presence results. The GUI port
// builds one object per received message on the port thread (RegisterAgentMessages installs the
// factories) and posts it to the agent, which handles it on the GUI thread.
//
// Every constructor reads the whole message at once and copies what it keeps, so the parsed
// message is freed straight after. A strict read that fails raises the message model's type error
// or the list-index error; the port then logs the message as refused and drops it, and nothing
// reaches the agent. What a message hands over (contact lists, persons, queue lists, ...) is
// taken with an Extract operation; whatever the receiver does not take is freed with the message.
//
// What the constructors need of the agent user and the main window they read from the published
// agent-user view (AgentUserViewU), never from the GUI thread's own lists.

#include "agent/model/ContactU.h"
#include "agent/link/QxAgentOpFailedU.h"
#include "agent/link/protocol/VevodavevAPIU.h"

#include "agent/model/AgentUserViewU.h"
#include "agent/model/AttendantMessageU.h"
#include "agent/model/ChatU.h"
#include "agent/model/OperatorMessagesU.h"
#include "agent/model/PersonU.h"

#include "QxCommon/AgentConstantsU.h"
#include "QxCommon/ClassesU.h"
#include "QxCommon/QxMessagingU.h"
#include "QxCommon/QxObjectListU.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class QObject;

// Installs the GUI port's factory of every server-to-agent identifier, the session replies
// included. Idempotent; any thread; called before the port thread starts.
void RegisterAgentMessages();

// The text in the ANSI code page the connect reply set, one character per byte (the bytes read
// back as Latin-1): the server-side bytes, as the MIME reader wants them. A character the code
// page lacks becomes "?".
QString ToServerByteText(const QString& Text);
// The unquoted value of a literal; empty for a missing key or another kind.
QString LiteralOrEmpty(const TKeyValueList& List, const QString& Name);

// The base of the server-to-agent messages: Unlocking is the head list's strict boolean "unLock".
class TMsgToQxAgent : public TAsyncMsg {
public:
    TMsgToQxAgent(IQxMsgHandler* From, const TVevodavevMsg* APIMsg);
    QString ClassName() const override { return QStringLiteral("TMsgToQxAgent"); }
    bool Unlocking() const { return FUnlocking; }

protected:
    bool FUnlocking = false;
};

// ---- the records of the state message ----------------------------------------------------------

class TFunctionList {
public:
    explicit TFunctionList(const TValueList& APIList);
    // False for every N outside 0..63.
    bool IsActive(int N) const;

private:
    std::uint64_t FFunctions = 0;
};

class TFunctionData {
public:
    explicit TFunctionData(const TMetaList& APIList);
    bool StartAutoAnswer = false;
    bool DelayNeverArrived = false;
    int ExtensionTime = VevodavevBadInteger;
    int WrapupTime = VevodavevBadInteger;
    int ReestablishLaterMinutes = VevodavevBadInteger;
    int WrapupExtensions = VevodavevBadInteger;
    bool HasFeedbackTypes = false;
    std::optional<QStringList> FeedbackTypes;
    QString DialerDomain;
};

class TAgentStatusData {
public:
    explicit TAgentStatusData(const TMetaList& APIList);
    QString AgentStatus;
    bool StartStatusTimer = false;
    int PresenceType = VevodavevBadInteger;
    QString PresenceComment;
    QString PresenceStopTime;
    QString Reason;
};

class TWorkLevelData {
public:
    explicit TWorkLevelData(const TMetaList& APIList);
    TWorkLevel WorkLevel = wlUnknown;
    QString CustomWorkLevel;
    QString CallIncInq, CallIncPush, CallIncPull, EmailIncPush, EmailIncPull, ChatIncPush, ChatIncPull,
        CallOutPush, CallOutPull, CallCampPush, CallCampPull, CallCampDialer;
};

class TVistrelData {
public:
    explicit TVistrelData(const TMetaList& APIList);
    int ContactId = 0;
    QString PopEvent;
};

// The contacts of a state message, in order; owns them.
class TContactList : public TCurrentContactList {
public:
    explicit TContactList(const TMetaList& APIList);
    QString ClassName() const override { return QStringLiteral("TContactList"); }
};

// ---- state, contact and queue messages --------------------------------------------------------

class MState : public TMsgToQxAgent {
public:
    // Without a message: the empty state (no name, not unlocking, no records).
    MState(IQxMsgHandler* From, const TVevodavevMsg* APIMsg);
    QString ClassName() const override { return QStringLiteral("MState"); }

    const QString& StateName() const { return FStateName; }
    TFunctionList* FunctionList() const { return FFunctionList.get(); }
    TFunctionData* FunctionData() const { return FFunctionData.get(); }
    TAgentStatusData* AgentStatus() const { return FAgentStatus.get(); }
    TWorkLevelData* WorkLevelData() const { return FWorkLevelData.get(); }
    TContactList* ContactList() const { return FContactList.get(); }
    TVistrelData* VistrelData() const { return FVistrelData.get(); }
    // Take and leave none.
    std::unique_ptr<TContactList> ExtractContactList() { return std::move(FContactList); }
    std::unique_ptr<TFunctionList> ExtractFunctionList() { return std::move(FFunctionList); }
    // The agent hands a contact list of its own on in an empty state message.
    void SetContactList(std::unique_ptr<TContactList> Value) { FContactList = std::move(Value); }

private:
    QString FStateName;
    std::unique_ptr<TFunctionList> FFunctionList;
    std::unique_ptr<TFunctionData> FFunctionData;
    std::unique_ptr<TAgentStatusData> FAgentStatus;
    std::unique_ptr<TWorkLevelData> FWorkLevelData;
    std::unique_ptr<TContactList> FContactList;
    std::unique_ptr<TVistrelData> FVistrelData;
};

class MAnnounceContact : public TMsgToQxAgent {
public:
    MAnnounceContact(IQxMsgHandler* From, const TVevodavevMsg& APIMsg);
    QString ClassName() const override { return QStringLiteral("MAnnounceContact"); }
    const QString& Domain() const { return FDomain; }
    TWaitingListContact* Contact() const { return FContact.get(); }
    std::unique_ptr<TWaitingListContact> ExtractContact() { return std::move(FContact); }

private:
    QString FDomain;
    std::unique_ptr<TWaitingListContact> FContact;
};

class MAnnounceVIPContact : public TMsgToQxAgent {
public:
    MAnnounceVIPContact(IQxMsgHandler* From, bool Announce, const TVevodavevMsg& APIMsg);
    QString ClassName() const override { return QStringLiteral("MAnnounceVIPContact"); }
    bool Announce() const { return FAnnounce; }
    const QString& DomainName() const { return FDomainName; }
    const QString& DomainDistribution() const { return FDomainDistribution; }
    int Count() const { return FCount; }
    const QString& AnnounceType() const { return FAnnounceType; }

private:
    bool FAnnounce;
    QString FDomainName, FDomainDistribution, FAnnounceType;
    int FCount = 0;
};

class MRemoveContactFromDomain : public TMsgToQxAgent {
public:
    MRemoveContactFromDomain(IQxMsgHandler* From, const TVevodavevMsg& APIMsg);
    QString ClassName() const override { return QStringLiteral("MRemoveContactFromDomain"); }
    int ContactId() const { return FContactId; }
    const QString& Domain() const { return FDomain; }

private:
    int FContactId = 0;
    QString FDomain;
};

class MContactDeliveryFailed : public TMsgToQxAgent {
public:
    MContactDeliveryFailed(IQxMsgHandler* From, const TVevodavevMsg& APIMsg);
    QString ClassName() const override { return QStringLiteral("MContactDeliveryFailed"); }
    int ContactId() const { return FContactId; }

private:
    int FContactId = 0;
};

class MContactDataKeyChanged : public TMsgToQxAgent {
public:
    MContactDataKeyChanged(IQxMsgHandler* From, const TVevodavevMsg& APIMsg);
    QString ClassName() const override { return QStringLiteral("MContactDataKeyChanged"); }
    int ContactId() const { return FContactId; }
    const QString& NewValue() const { return FNewValue; }
    const QString& KeyName() const { return FKeyName; }

private:
    int FContactId = 0;
    QString FNewValue, FKeyName;
};

class MServiceDomainStatus : public TMsgToQxAgent {
public:
    MServiceDomainStatus(IQxMsgHandler* From, const TVevodavevMsg& APIMsg);
    QString ClassName() const override { return QStringLiteral("MServiceDomainStatus"); }

    int ServiceCount() const { return static_cast<int>(FServices.size()); }
    QString Services(int Index) const { return FServices.at(Index).Name; }
    // -1 when absent; letter case ignored.
    int GetServiceIndex(const QString& ServiceDBName) const;
    int DomainCount(int ServIndex) const { return static_cast<int>(FServices.at(ServIndex).Domains.size()); }
    QString Domains(int ServIndex, int DomIndex) const { return FServices.at(ServIndex).Domains.at(DomIndex).first; }
    // The value stored under that domain's name in the service (the first entry of the name).
    bool DomainState(int ServIndex, int DomIndex) const;
    // The state of the last domain of that exact name over all services; false when none.
    bool GetDomainStateByDbName(const QString& DomDbName) const;

private:
    struct TService {
        QString Name;
        std::vector<std::pair<QString, bool>> Domains;
    };
    std::vector<TService> FServices;
};

class MForcedDomainStatus : public TMsgToQxAgent {
public:
    MForcedDomainStatus(IQxMsgHandler* From, const TVevodavevMsg& APIMsg);
    QString ClassName() const override { return QStringLiteral("MForcedDomainStatus"); }
    const QString& FirstName() const { return FFirstName; }
    const QString& LastName() const { return FLastName; }
    const QString& SourceAgentName() const { return FSourceAgentName; }
    bool ShowMessage() const { return FShowMessage; }
    const QString& Action() const { return FAction; }
    const QString& DomainName() const { return FDomainName; }
    const QString& DomainDistribution() const { return FDomainDistribution; }
    const QString& DomainGuiName() const { return FDomainGuiName; }
    const QString& Text() const { return FText; }
    QString DisplayName() const;

private:
    QString FFirstName, FLastName, FSourceAgentName, FAction, FDomainName, FDomainDistribution, FDomainGuiName,
        FText;
    bool FShowMessage = false;
};

class MPlaceInQueueStatus : public TMsgToQxAgent {
public:
    MPlaceInQueueStatus(IQxMsgHandler* From, const TVevodavevMsg& APIMsg);
    QString ClassName() const override { return QStringLiteral("MPlaceInQueueStatus"); }
    const QString& AgentName() const { return FAgentName; }
    const QString& Domain() const { return FDomain; }
    int AgentsNonPaused() const { return FAgentsNonPaused; }
    int TrendValueQTime() const { return FTrendValueQTime; }
    int EstimatedQPos() const { return FEstimatedQPos; }

private:
    QString FAgentName, FDomain;
    int FAgentsNonPaused = VevodavevBadInteger;
    int FTrendValueQTime = VevodavevBadInteger;
    int FEstimatedQPos = VevodavevBadInteger;
};

class MCampInfo : public TMsgToQxAgent {
public:
    MCampInfo(IQxMsgHandler* From, const TVevodavevMsg& APIMsg);
    QString ClassName() const override { return QStringLiteral("MCampInfo"); }
    int CallsInProgress() const { return FCallsInProgress; }
    int ReadyAgents() const { return FReadyAgents; }

private:
    int FCallsInProgress = VevodavevBadInteger;
    int FReadyAgents = VevodavevBadInteger;
};

class MQueueInfo : public TMsgToQxAgent {
public:
    MQueueInfo(IQxMsgHandler* From, const TVevodavevMsg& APIMsg);
    QString ClassName() const override { return QStringLiteral("MQueueInfo"); }
    // TDomainInfo objects; owned.
    TQxObjectList& QueueInfoList() const { return *FQueueInfoList; }
    int QueueCount() const { return FQueueInfoList->Count(); }
    // Hands the list over and keeps a new empty one.
    std::unique_ptr<TQxObjectList> ExtractQueueInfo();

private:
    std::unique_ptr<TQxObjectList> FQueueInfoList;
};

class MInquiryAgentInfo : public TMsgToQxAgent {
public:
    MInquiryAgentInfo(IQxMsgHandler* From, const TVevodavevMsg& APIMsg);
    QString ClassName() const override { return QStringLiteral("MInquiryAgentInfo"); }
    const QString& SubAreaName() const { return FSubAreaName; }
    const QString& DomainName() const { return FDomainName; }
    const QString& Skill() const { return FSkill; }
    int AgentsNonPaused() const { return FAgentsNonPaused; }
    int ReadyAgents() const { return FReadyAgents; }

private:
    QString FSubAreaName, FDomainName, FSkill;
    int FAgentsNonPaused = 0;
    int FReadyAgents = 0;
};

class MDialerAgentBorrowed : public TMsgToQxAgent {
public:
    MDialerAgentBorrowed(IQxMsgHandler* From, const TVevodavevMsg& APIMsg);
    QString ClassName() const override { return QStringLiteral("MDialerAgentBorrowed"); }
    const QString& ServiceName() const { return FServiceName; }

private:
    QString FServiceName;
};

class MDialerAgentReturned : public TMsgToQxAgent {
public:
    MDialerAgentReturned(IQxMsgHandler* From, const TVevodavevMsg& APIMsg);
    QString ClassName() const override { return QStringLiteral("MDialerAgentReturned"); }
    const QString& DomainName() const { return FDomainName; }
    const QString& DomainGuiName() const { return FDomainGuiName; }

private:
    QString FDomainName, FDomainGuiName;
};

class MLogoutStatus : public TMsgToQxAgent {
public:
    MLogoutStatus(IQxMsgHandler* From, const TVevodavevMsg& APIMsg);
    QString ClassName() const override { return QStringLiteral("MLogoutStatus"); }
    const QString& Result() const { return FResult; }

private:
    QString FResult;
};

class MUserMessage : public TMsgToQxAgent {
public:
    MUserMessage(IQxMsgHandler* From, const TVevodavevMsg& APIMsg);
    QString ClassName() const override { return QStringLiteral("MUserMessage"); }
    const QString& SourceAgentName() const { return FSourceAgentName; }
    const QString& FirstName() const { return FFirstName; }
    const QString& LastName() const { return FLastName; }
    const QString& Text() const { return FText; }
    const QString& ConfirmWhenRead() const { return FConfirmWhenRead; }
    const QString& SourceType() const { return FSourceType; }
    const QString& ReplyAddress() const { return FReplyAddress; }
    QString DisplayName() const;

private:
    QString FSourceAgentName, FFirstName, FLastName, FText, FConfirmWhenRead, FSourceType, FReplyAddress;
};

class MUserMessageRead : public TMsgToQxAgent {
public:
    MUserMessageRead(IQxMsgHandler* From, const TVevodavevMsg& APIMsg);
    QString ClassName() const override { return QStringLiteral("MUserMessageRead"); }
    const QString& ReadByAgentName() const { return FReadByAgentName; }
    const QString& FirstName() const { return FFirstName; }
    const QString& LastName() const { return FLastName; }
    QString DisplayName() const;

private:
    QString FReadByAgentName, FFirstName, FLastName;
};

// The server unregistered the agent (the telephony subsystem has a class of the same name in its
// own namespace).
class MUnregister : public TMsgToQxAgent {
public:
    MUnregister(IQxMsgHandler* From, const TVevodavevMsg& APIMsg);
    QString ClassName() const override { return QStringLiteral("MUnregister"); }
    const QString& Reason() const { return FReason; }

private:
    QString FReason;
};

class MEvent : public TMsgToQxAgent {
public:
    MEvent(IQxMsgHandler* From, const TVevodavevMsg& APIMsg);
    QString ClassName() const override { return QStringLiteral("MEvent"); }
    const QString& Funct() const { return FFunct; }

private:
    QString FFunct;
};

enum class TSeverity { major, minor };

class MOpFailed : public TMsgToQxAgent {
public:
    MOpFailed(IQxMsgHandler* From, const TVevodavevMsg& APIMsg);
    QString ClassName() const override { return QStringLiteral("MOpFailed"); }
    int ErrorId() const { return FErrorId; }
    const QString& Funct() const { return FFunct; }
    const QString& Reason() const { return FReason; }
    TSeverity Severity() const { return FSeverity; }
    // A copy of item 1 when that is a key-value list; nullptr otherwise.
    const TKeyValueList* ParameterList() const { return FParameterList.get(); }
    // What HandleOpFailedMsg reads; the parameter list stays the message's.
    TOpFailure Failure() const;

private:
    int FErrorId = 0;
    QString FFunct, FReason;
    TSeverity FSeverity = TSeverity::major;
    std::unique_ptr<TKeyValueList> FParameterList;
};

// A window or panel that closes itself posts itself here to be freed on the GUI thread. The
// object may never be handled (the agent is closing): the message then frees it itself.
class MDestroyObject : public TAsyncMsg {
public:
    explicit MDestroyObject(std::unique_ptr<TObject> Obj);
    // A widget posted here has no Qt parent any more.
    explicit MDestroyObject(std::unique_ptr<QObject> Obj);
    QString ClassName() const override { return QStringLiteral("MDestroyObject"); }
    void* Obj() const { return FObject.get(); }
    // Frees the object now.
    void FreeObj() { FObject.reset(); }

private:
    std::unique_ptr<void, void (*)(void*)> FObject;
};

class MShowLoginMsg : public TAsyncMsg {
public:
    MShowLoginMsg() = default;
    QString ClassName() const override { return QStringLiteral("MShowLoginMsg"); }
};

// ---- mail, chat, data, directory and presence messages ----------------------------------------

// Logged silently: mail text never reaches the log.
class MDeliverMail : public TMsgToQxAgent {
public:
    MDeliverMail(IQxMsgHandler* From, const TVevodavevMsg& APIMsg);
    QString ClassName() const override { return QStringLiteral("MDeliverMail"); }
    quint32 ContactID() const { return FContactID; }
    quint32 Size() const { return FSize; }
    quint32 SoFar() const { return FSoFar; }
    // The chunk as server-side bytes, one character per byte.
    const QString& Text() const { return FText; }
    bool IsLast() const { return FSoFar == FSize; }
    // 0..100, halves to even; 100 for an empty mail.
    int Progress() const;
    static int ProgressOf(quint32 SoFar, quint32 Size);

private:
    quint32 FContactID = 0, FSize = 0, FSoFar = 0;
    QString FText;
};

// Logged only while sensitive logging is on.
class MDeliverChatEntry : public TMsgToQxAgent {
public:
    MDeliverChatEntry(IQxMsgHandler* From, const TVevodavevMsg& APIMsg);
    QString ClassName() const override { return QStringLiteral("MDeliverChatEntry"); }
    quint32 ContactID() const { return FContactID; }
    // In the server's order (entries of one second keep it too); owned.
    TQxObjectList& EntryList() const { return *FEntryList; }
    int EntryCount() const { return FEntryList->Count(); }
    TChatEntry* Entry(int Index) const { return static_cast<TChatEntry*>(FEntryList->Objects(Index)); }

private:
    quint32 FContactID = 0;
    std::unique_ptr<TQxObjectList> FEntryList;
};

class MDeliverChatPenStatus : public TMsgToQxAgent {
public:
    MDeliverChatPenStatus(IQxMsgHandler* From, const TVevodavevMsg& APIMsg);
    QString ClassName() const override { return QStringLiteral("MDeliverChatPenStatus"); }
    quint32 ContactID() const { return FContactID; }
    bool IsTyping() const { return FIsTyping; }

private:
    quint32 FContactID = 0;
    bool FIsTyping = false;
};

class MDeliverDataSrv : public TMsgToQxAgent {
public:
    MDeliverDataSrv(IQxMsgHandler* From, const TVevodavevMsg& APIMsg);
    // Data found on the workstation: Size and SoFar are the text's length.
    MDeliverDataSrv(IQxMsgHandler* From, const QString& Text, const QString& DataName, const QString& Id);
    QString ClassName() const override { return QStringLiteral("MDeliverDataSrv"); }
    int ContactId() const { return FContactId; }
    const QString& Id() const { return FId; }
    int Size() const { return FSize; }
    int SoFar() const { return FSoFar; }
    const QString& Text() const { return FText; }
    const QString& DataName() const { return FDataName; }

private:
    int FContactId = 0;
    QString FId;
    int FSize = 0, FSoFar = 0;
    QString FText, FDataName;
};

class MGetDataSrv : public TMsgToQxAgent {
public:
    MGetDataSrv(IQxMsgHandler* From, const TVevodavevMsg& APIMsg);
    MGetDataSrv(IQxMsgHandler* From, const QString& DataName, const QString& Id);
    QString ClassName() const override { return QStringLiteral("MGetDataSrv"); }
    int ContactId() const { return FContactId; }
    const QString& Id() const { return FId; }
    const QString& DataName() const { return FDataName; }
    TDataMode Mode() const { return FMode; }

private:
    int FContactId = 0;
    QString FId, FDataName;
    TDataMode FMode = dmClear;
};

// Built without the base: no reply-to, no "unLock".
class MDeleteEmailsStatus : public TAsyncMsg {
public:
    explicit MDeleteEmailsStatus(const TVevodavevMsg& APIMsg);
    QString ClassName() const override { return QStringLiteral("MDeleteEmailsStatus"); }
    bool Unlocking() const { return false; }
    // TQxObjects sorted by display text; owned.
    TQxObjectList& ClosedEmails() const { return *FClosedEmails; }

private:
    std::unique_ptr<TQxObjectList> FClosedEmails;
};

// The persons of a directory or presence reply, owned.
class TPersonMessage : public TMsgToQxAgent {
public:
    TQxObjectList& PersonList() const { return *FPersonList; }
    int PersonCount() const { return FPersonList->Count(); }
    TPerson* Person(int Index) const { return static_cast<TPerson*>(FPersonList->Objects(Index)); }
    // Hands the list over and keeps a new empty one of the same kind.
    std::unique_ptr<TQxObjectList> ExtractPersons();

protected:
    TPersonMessage(IQxMsgHandler* From, const TVevodavevMsg& APIMsg, bool Sorted);
    void AddPerson(std::unique_ptr<TPerson> Person);
    std::unique_ptr<TQxObjectList> FPersonList;

private:
    bool FSorted;
};

class MSearchResult : public TPersonMessage {
public:
    MSearchResult(IQxMsgHandler* From, const TVevodavevMsg& APIMsg);
    QString ClassName() const override { return QStringLiteral("MSearchResult"); }
    quint32 SearchId() const { return FSearchId; }
    bool ResultComplete() const { return FResultComplete; }
    bool LastPart() const { return FLastPart; }
    TPersonDataSource Source() const { return FSource; }
    const QString& UcDirectoryName() const { return FUcDirectoryName; }
    int ResultCode() const { return FResultCode; }

private:
    quint32 FSearchId = 0;
    bool FResultComplete = false, FLastPart = false;
    TPersonDataSource FSource = dsAD;
    QString FUcDirectoryName;
    int FResultCode = 0;
};

class MUserPresence : public TPersonMessage {
public:
    MUserPresence(IQxMsgHandler* From, const TVevodavevMsg& APIMsg);
    QString ClassName() const override { return QStringLiteral("MUserPresence"); }
    bool LastPart() const { return FLastPart; }
    TPersonDataSource Source() const { return FSource; }
    int ResultCode() const { return FResultCode; }
    const QString& UcDirectoryName() const { return FUcDirectoryName; }

private:
    bool FLastPart = false;
    TPersonDataSource FSource = dsAD;
    int FResultCode = 0;
    QString FUcDirectoryName;
};

class MExtendedUserInfo : public TPersonMessage {
public:
    MExtendedUserInfo(IQxMsgHandler* From, const TVevodavevMsg& APIMsg);
    QString ClassName() const override { return QStringLiteral("MExtendedUserInfo"); }
    bool LastPart() const { return FLastPart; }
    const QString& SourceType() const { return FSourceType; }
    int ResultCode() const { return FResultCode; }

private:
    bool FLastPart = false;
    QString FSourceType;
    int FResultCode = 0;
};

class MLineStatus : public TPersonMessage {
public:
    MLineStatus(IQxMsgHandler* From, const TVevodavevMsg& APIMsg);
    QString ClassName() const override { return QStringLiteral("MLineStatus"); }
};

class MucPresenceTypes : public TMsgToQxAgent {
public:
    MucPresenceTypes(IQxMsgHandler* From, const TVevodavevMsg& APIMsg);
    QString ClassName() const override { return QStringLiteral("MucPresenceTypes"); }
    TPersonDataSource Source() const { return FSource; }
    const QString& UcDirectoryName() const { return FUcDirectoryName; }
    // TQxObjects in arrival order; owned.
    TQxObjectList& PresenceTypesList() const { return *FPresenceTypesList; }
    int PresenceTypeCount() const { return FPresenceTypesList->Count(); }
    std::unique_ptr<TQxObjectList> ExtractPresenceTypes();

private:
    TPersonDataSource FSource = dsAD;
    QString FUcDirectoryName;
    std::unique_ptr<TQxObjectList> FPresenceTypesList;
};

class MFutureActivities : public TMsgToQxAgent {
public:
    MFutureActivities(IQxMsgHandler* From, const TVevodavevMsg& APIMsg);
    QString ClassName() const override { return QStringLiteral("MFutureActivities"); }
    const QString& RecordId() const { return FRecordId; }
    const QString& Source() const { return FSource; }
    int ResultCode() const { return FResultCode; }
    const QString& CalendarSyncStatus() const { return FCalendarSyncStatus; }
    const QString& UcDirectoryName() const { return FUcDirectoryName; }
    // TUcFutureActivity objects in arrival order; owned until extracted.
    TQxObjectList* FutureActivitiesList() const { return FFutureActivitiesList.get(); }
    std::unique_ptr<TQxObjectList> ExtractFutureActivities() { return std::move(FFutureActivitiesList); }

private:
    QString FRecordId, FSource, FCalendarSyncStatus, FUcDirectoryName;
    int FResultCode = 0;
    std::unique_ptr<TQxObjectList> FFutureActivitiesList;
};

class MOperatorMessages : public TMsgToQxAgent {
public:
    MOperatorMessages(IQxMsgHandler* From, const TVevodavevMsg& APIMsg);
    QString ClassName() const override { return QStringLiteral("MOperatorMessages"); }
    const QString& UserId() const { return FUserId; }
    const QString& SourceType() const { return FSourceType; }
    int ResultCode() const { return FResultCode; }
    const QString& UserSource() const { return FUserSource; }
    const QString& UcDirectoryName() const { return FUcDirectoryName; }
    // TOperatorMessage objects in arrival order; owned.
    TQxObjectList& OperatorMessageList() const { return *FOperatorMessageList; }
    std::unique_ptr<TQxObjectList> ExtractOperatorMessages();

private:
    QString FUserId, FSourceType, FUserSource, FUcDirectoryName;
    int FResultCode = 0;
    std::unique_ptr<TQxObjectList> FOperatorMessageList;
};

// Built without the base.
class MSpResult : public TAsyncMsg {
public:
    explicit MSpResult(const TVevodavevMsg& APIMsg);
    QString ClassName() const override { return QStringLiteral("MSpResult"); }
    bool Unlocking() const { return false; }
    const QString& SPName() const { return FSPName; }
    const QString& FunctionName() const { return FFunctionName; }
    const QString& RequestId() const { return FRequestId; }
    const QString& TransactionId() const { return FTransactionId; }
    bool LastPart() const { return FLastPart; }
    bool ResultComplete() const { return FResultComplete; }
    int ResultCode() const { return FResultCode; }
    const QString& ErrorText() const { return FErrorText; }
    // Owned until extracted.
    TKeyValueList* OutParams() const { return FOutParams.get(); }
    TMetaList* DataSet() const { return FDataSet.get(); }
    std::unique_ptr<TKeyValueList> ExtractOutParams() { return std::move(FOutParams); }
    std::unique_ptr<TMetaList> ExtractDataSet() { return std::move(FDataSet); }

private:
    QString FSPName, FFunctionName, FRequestId, FTransactionId, FErrorText;
    bool FLastPart = false, FResultComplete = false;
    int FResultCode = 0;
    std::unique_ptr<TKeyValueList> FOutParams;
    std::unique_ptr<TMetaList> FDataSet;
};

// Built without the base.
class MSpellCheckResult : public TAsyncMsg {
public:
    explicit MSpellCheckResult(const TVevodavevMsg& APIMsg);
    QString ClassName() const override { return QStringLiteral("MSpellCheckResult"); }
    bool Unlocking() const { return false; }
    const QString& Word() const { return FWord; }
    // Null when there are none.
    TStringList* Suggestions() const { return FSuggestions.get(); }
    std::unique_ptr<TStringList> ExtractSuggestions() { return std::move(FSuggestions); }

private:
    QString FWord;
    std::unique_ptr<TStringList> FSuggestions;
};
