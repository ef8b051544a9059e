/*
 * Defines plain value objects that describe what the agent wants from the server, each a type of
 * its own whose ClassName matches it. The base class decides how a request is used: TSyncMsg for
 * those whose sender waits for a reply, TAsyncMsg for the rest. Most are complete after their
 * constructor or a Create function, while MSetServiceDomainStatus and MCallStoredProc are filled
 * by further calls before they are handed over. Families with equal values are generated by
 * macros, and the fields are public so that the writer can read them directly. Lists held by
 * unique_ptr belong to the request, which therefore cannot be copied.
 */
#pragma once
// The requests the agent sends to the server's GUI engine: one class per request, holding its
// values only. The GUI port writes them as protocol messages (GuiProtocolU) and frees them.
//
// Fields are named F + the value's name. Lists that a request builds from outside text (domain
// names, key names, contact ids) are built when the request is created, so a text that may not be
// written bare raises EVevodavevAPITypeError there, before anything is sent.

#include "agent/link/protocol/VevodavevAPIU.h"

#include "QxCommon/AgentConstantsU.h"
#include "QxCommon/ClassesU.h"
#include "QxCommon/QxMessagingU.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <utility>
#include <vector>

// The argument is turned into text, so it has to be the name of the class in which the macro
// stands; a class made by copying another needs its own name here.
#define IXO_REQUEST_CLASS(Name)                                                                    \
    QString ClassName() const override { return QStringLiteral(#Name); }

// What the requests need of the logged-in agent user; the agent user installs itself.
class IRequestAgentUser {
public:
    // Value exclusive-or the session's DTMF masking value.
    virtual int XorWithDTMFXorValue(int Value) const = 0;
    // The client setting with this database name, empty when absent.
    virtual QString GetSetting(const QString& Name) const = 0;

protected:
    // Protected and not virtual: nobody can delete an agent user through this interface, so its
    // lifetime stays with whoever created it.
    ~IRequestAgentUser() = default;
};

// nullptr (the default) stands for no agent user: no masking and no client settings.
void SetRequestAgentUser(const IRequestAgentUser* AgentUser);
// Gives the pointer last passed to SetRequestAgentUser. It may be nullptr, and the caller does not
// own it.
const IRequestAgentUser* RequestAgentUser();

// ---------------------------------------------------------------------------------------------
// Session requests

// Synchronous: the port sends it and waits for the server's reply.
class MInitRequest : public TSyncMsg {
public:
    IXO_REQUEST_CLASS(MInitRequest)
    MInitRequest(const QString& AWorkPlaceId, const QString& AClient, const QString& AProduct,
                 const QString& AVersion, const QString& ACompany);
    // The fields begin with the client while the constructor begins with the work place id. All
    // five are strings, so a mixed-up order compiles without complaint.
    QString FClient;
    QString FWorkPlaceId;
    QString FVersion;
    QString FProduct;
    QString FCompany;
};

// Carries no values: the type alone tells the server side what is wanted, and the base class makes
// the sender wait for the answer.
class MConnectAgentGUIReq : public TSyncMsg {
public:
    IXO_REQUEST_CLASS(MConnectAgentGUIReq)
};

// Has a reply time limit of its own, RegisterTimeOut, which the constructor puts into the reply
// box.
class MRegisterAgentGUIReq : public TSyncMsg {
public:
    IXO_REQUEST_CLASS(MRegisterAgentGUIReq)
    static constexpr int RegisterTimeOut = 60000;

    // The order here differs from the order of the fields below, so check call sites by parameter
    // name. All fields except the function list are taken over unchanged.
    MRegisterAgentGUIReq(const QString& UserName, const QString& Password, const QString& Dn,
                         const QString& LocationName, const QString& CasUserName,
                         const QString& CasPassword, const QString& CasUserDomain,
                         const QString& EncryptionKey, const QString& Mode, const QString& SSOCode,
                         const QString& SSOLandingPage, const QString& OrgArea,
                         bool CasLoginRequired);
    QString FDn;
    QString FLocationName;
    QString FPassword;
    QString FUserName;
    QString FEncryptionKey;
    QString FMode;
    QString FCasPassword;
    QString FCasUserName;
    QString FCasUserDomain;
    // The constructor sets this from its last argument; the default shown here does not take
    // effect for requests built that way.
    bool FCasLoginRequired = false;
    QString FSSOCode;
    QString FSSOLandingPage;
    // The functions this client supports; sent unchanged with every registration.
    std::unique_ptr<TMetaList> FClientSupportedFunctions;
    // Declared after the function list, so adding a field here means keeping the constructor's
    // initializer list in the same order.
    QString FOrgArea;
};

// Unregisters the agent and ends the port thread.
class MUnregisterAndTerminate : public TSyncMsg {
public:
    // Synchronous like the registration, so the sender can wait until it has been dealt with
    // before it goes on.
    IXO_REQUEST_CLASS(MUnregisterAndTerminate)
};

// Has no values either. It is written out by hand because IXO_EMPTY_REQUEST is defined only
// further down.
class MLogoutStatusRequest : public TAsyncMsg {
public:
    IXO_REQUEST_CLASS(MLogoutStatusRequest)
};

// ---------------------------------------------------------------------------------------------
// Contact and call requests

// Requests that name one contact.
class MContactIdRequest : public TAsyncMsg {
public:
    // Explicit, so that a bare number is not silently turned into a request.
    explicit MContactIdRequest(int ContactId) : FContactId(ContactId) {}
    // Has no default, since the constructor requires an id. The value is not checked, so 0 and
    // negative ids are stored as they come.
    int FContactId;
};

// Creates a class that takes over the base constructor: IXO_CONTACT_ID_REQUEST(MDropCall) gives
// MDropCall(int ContactId). The closing "};" is part of the macro, so uses need no semicolon.
#define IXO_CONTACT_ID_REQUEST(Name)                                                               \
    class Name : public MContactIdRequest {                                                        \
    public:                                                                                        \
        IXO_REQUEST_CLASS(Name)                                                                    \
        using MContactIdRequest::MContactIdRequest;                                                \
    };

// These classes hold the same single id and differ only in type and ClassName. Code that handles
// them has to tell them apart by one of the two.
IXO_CONTACT_ID_REQUEST(MAcceptIncCall)
IXO_CONTACT_ID_REQUEST(MAcceptContact)
IXO_CONTACT_ID_REQUEST(MActivateContact)
IXO_CONTACT_ID_REQUEST(MCancelInquiry)
IXO_CONTACT_ID_REQUEST(MCancelOutCall)
IXO_CONTACT_ID_REQUEST(MDropCall)
IXO_CONTACT_ID_REQUEST(MDropContact)
IXO_CONTACT_ID_REQUEST(MMuteCall)
IXO_CONTACT_ID_REQUEST(MUnmuteCall)
IXO_CONTACT_ID_REQUEST(MNeverArrived)
IXO_CONTACT_ID_REQUEST(MParkContact)
IXO_CONTACT_ID_REQUEST(MStartRecordCall)
IXO_CONTACT_ID_REQUEST(MStopRecordCall)
IXO_CONTACT_ID_REQUEST(MTerminateWrapup)

// Requests that name two contacts: the first and second, or for associated calls the main and
// the sub call.
class MTwoContactsRequest : public TAsyncMsg {
public:
    // The order of the ids is kept, and nothing here checks that they differ.
    MTwoContactsRequest(int ContactId1, int ContactId2)
        : FContactId1(ContactId1), FContactId2(ContactId2)
    {
    }
    // The base gives the ids neutral names, because their roles depend on the derived request.
    int FContactId1;
    int FContactId2;
};

// Works like IXO_CONTACT_ID_REQUEST, with the inherited constructor taking two ids.
#define IXO_TWO_CONTACTS_REQUEST(Name)                                                             \
    class Name : public MTwoContactsRequest {                                                      \
    public:                                                                                        \
        IXO_REQUEST_CLASS(Name)                                                                    \
        using MTwoContactsRequest::MTwoContactsRequest;                                            \
    };

// For these four requests the meaning of the first and second contact follows from the request
// type, so swapping the arguments changes what is asked for.
IXO_TWO_CONTACTS_REQUEST(MAlternateCalls)
IXO_TWO_CONTACTS_REQUEST(MMakeConference)
IXO_TWO_CONTACTS_REQUEST(MRetrieveContact)
IXO_TWO_CONTACTS_REQUEST(MTransferContact)

class MAssocCalls : public TAsyncMsg {
public:
    IXO_REQUEST_CLASS(MAssocCalls)
    MAssocCalls(int ContactIdMain, int ContactIdSub)
        : FContactIdMain(ContactIdMain), FContactIdSub(ContactIdSub)
    {
    }
    // Has field names of its own and does not derive from MTwoContactsRequest, so code that
    // handles that base class does not cover this request.
    int FContactIdMain;
    int FContactIdSub;
};

// For requests without values. The classes get the implicit default constructor, so
// std::make_unique<MPauseAgent>() is all it takes to build one.
#define IXO_EMPTY_REQUEST(Name)                                                                    \
    class Name : public TAsyncMsg {                                                                \
    public:                                                                                        \
        IXO_REQUEST_CLASS(Name)                                                                    \
    };

// Carries no contact id, unlike MAcceptIncCall. If one of these requests ever needs a value, it
// has to leave the macro and become a class of its own.
IXO_EMPTY_REQUEST(MAcceptIncCallUnknown)
IXO_EMPTY_REQUEST(MActivateAgent)
IXO_EMPTY_REQUEST(MAskForVIPContact)
IXO_EMPTY_REQUEST(MCancelRepeat)
IXO_EMPTY_REQUEST(MPauseAgent)
IXO_EMPTY_REQUEST(MGetServiceDomainStatus)

class MAskForContact : public TAsyncMsg {
public:
    IXO_REQUEST_CLASS(MAskForContact)
    MAskForContact(int ContactId, const QString& DomainName)
        : FContactId(ContactId), FDomainName(DomainName)
    {
    }
    // Kept together with the domain name, because this request asks for one particular contact
    // within a domain.
    int FContactId;
    QString FDomainName;
};

// Describes a new call by source type, agent and address. The constructor copies all of them
// unchecked, so a combination that does not fit together is not noticed here.
class MCreateCall : public TAsyncMsg {
public:
    IXO_REQUEST_CLASS(MCreateCall)
    MCreateCall(const QString& ContactSourceType, const QString& AgentName,
                const QString& DestinationAddress, const QString& Option)
        : FContactSourceType(ContactSourceType), FAgentName(AgentName),
          FDestinationAddress(DestinationAddress), FOption(Option)
    {
    }
    // IsAgentSourceType tells whether a value of this kind stands for an agent; the constructor
    // does not apply that test.
    QString FContactSourceType;
    QString FAgentName;
    QString FDestinationAddress;
    // Passed on as text; an empty string is accepted.
    QString FOption;
};

// Names no agent and no address. The target is described by sub-area, domain, group and skill
// instead, each of which may be an empty text as far as this class is concerned.
class MCreateCallByRequirement : public TAsyncMsg {
public:
    IXO_REQUEST_CLASS(MCreateCallByRequirement)
    MCreateCallByRequirement(const QString& SubareaName, const QString& DomainName,
                             const QString& Group, const QString& Skill)
        : FSubAreaName(SubareaName), FDomainName(DomainName), FGroup(Group), FSkill(Skill)
    {
    }
    QString FSubAreaName;
    QString FDomainName;
    QString FGroup;
    QString FSkill;
};

// Calls an address and carries digits to go with it, together with a delay.
class MCreateCallToAAP : public TAsyncMsg {
public:
    IXO_REQUEST_CLASS(MCreateCallToAAP)
    MCreateCallToAAP(const QString& Destination, const QString& Digits, int Delay)
        : FDestinationAddress(Destination), FDigits(Digits), FDelay(Delay)
    {
    }
    QString FDestinationAddress;
    // Stored exactly as passed, without the masking that MSendDtmf applies.
    QString FDigits;
    // A plain number: neither its unit nor its range is fixed here.
    int FDelay;
    // Goes with the unmasked digits above. MSendDtmf says "internal" instead, because its digits
    // are sent as masked codes; the two must stay in step with how the digits are stored.
    QString FCryptMethod = QStringLiteral("none");
};

// Source types for which the request names an agent rather than an attendance-system user.
bool IsAgentSourceType(const QString& SourceType);

// The number of arguments selects the form: two for an agent, ten for an attendance-system user.
// Neither constructor compares the source type with IsAgentSourceType, so the caller picks the
// matching one.
class MCreateCallBreakThrough : public TAsyncMsg {
public:
    IXO_REQUEST_CLASS(MCreateCallBreakThrough)
    // Towards an agent.
    MCreateCallBreakThrough(const QString& AgentName, const QString& SourceType)
        : FAgentName(AgentName), FContactSourceType(SourceType)
    {
    }
    // Towards a user of an attendance system.
    MCreateCallBreakThrough(const QString& CasId, const QString& CasType, const QString& UcDirName,
                            const QString& UcDirAccessId, const QString& DestinationAddress,
                            const QString& Extension, const QString& Comment,
                            const QString& StopTime, int AttMsgType, const QString& SourceType)
        : FContactSourceType(SourceType), FDestinationAddress(DestinationAddress),
          FPresenceType(AttMsgType), FCasId(CasId), FCasType(CasType), FUcDirName(UcDirName),
          FUcDirAccessId(UcDirAccessId), FExtension(Extension), FComment(Comment),
          FStopTime(StopTime)
    {
    }
    // Empty in the attendance form, just as the attendance fields below are empty in the agent
    // form.
    QString FAgentName;
    QString FContactSourceType;
    QString FDestinationAddress;
    // The default is needed: the agent constructor does not set this field, and without it the
    // value would be undefined there.
    int FPresenceType = 0;
    QString FCasId;
    QString FCasType;
    QString FUcDirName;
    QString FUcDirAccessId;
    QString FExtension;
    QString FComment;
    QString FStopTime;
};

// Moves an existing contact straight to an address, so unlike MTransferContact it names only one
// contact.
class MDirectTransferCall : public TAsyncMsg {
public:
    IXO_REQUEST_CLASS(MDirectTransferCall)
    MDirectTransferCall(int ContactId, const QString& DestinationAddress, const QString& Option)
        : FContactId(ContactId), FDestinationAddress(DestinationAddress), FOption(Option)
    {
    }
    int FContactId;
    QString FDestinationAddress;
    QString FOption;
};

// Holds the values of MCreateCall plus the id of the contact from which the inquiry starts. A new
// value for one of the two is worth considering for the other.
class MInitiateInquiry : public TAsyncMsg {
public:
    IXO_REQUEST_CLASS(MInitiateInquiry)
    MInitiateInquiry(int ContactId, const QString& ContactSourceType, const QString& AgentName,
                     const QString& DestinationAddress, const QString& Option)
        : FContactId(ContactId), FContactSourceType(ContactSourceType), FAgentName(AgentName),
          FDestinationAddress(DestinationAddress), FOption(Option)
    {
    }
    int FContactId;
    QString FContactSourceType;
    QString FAgentName;
    QString FDestinationAddress;
    QString FOption;
};

// The inquiry counterpart of MCreateCallByRequirement, with a contact id in front and an option at
// the end, which the plain call does not have.
class MInitiateInquiryByRequirement : public TAsyncMsg {
public:
    IXO_REQUEST_CLASS(MInitiateInquiryByRequirement)
    MInitiateInquiryByRequirement(int ContactId, const QString& SubareaName,
                                  const QString& DomainName, const QString& Group,
                                  const QString& Skill, const QString& Option)
        : FContactId(ContactId), FSubAreaName(SubareaName), FDomainName(DomainName),
          FGroup(Group), FSkill(Skill), FOption(Option)
    {
    }
    int FContactId;
    QString FSubAreaName;
    QString FDomainName;
    QString FGroup;
    QString FSkill;
    QString FOption;
};

// Comes in two forms: towards a predefined domain and agent through the constructor, or towards a
// user extension through CreateForUE. Each form leaves the other's target fields empty.
class MPlaceInQueue : public TAsyncMsg {
public:
    IXO_REQUEST_CLASS(MPlaceInQueue)
    // The client setting "recallDirectOnFirstBusy" = "1" forces SuppressDirectRecall.
    MPlaceInQueue(int ContactId, const QString& PredefTargetDomain,
                  const QString& PredefTargetAgentName, bool WithRecall, bool SuppressDirectRecall);
    // Towards a user extension; no predefined target.
    static std::unique_ptr<MPlaceInQueue> CreateForUE(int ContactId, const QString& UserExtension,
                                                      const QString& RecordId,
                                                      const QString& Source,
                                                      const QString& UcDirName, bool WithRecall,
                                                      bool SuppressDirectRecall);
    int FContactId;
    QString FPredefTargetDomain;
    QString FPredefTargetAgentName;
    bool FWithRecall;
    // Can be true although the caller passed false, because the client setting is applied in the
    // constructor. Read this field, not the argument.
    bool FSuppressDirectRecall;
    // This and the next three fields are left empty by the constructor and filled by CreateForUE.
    QString FUserExtension;
    QString FRecordId;
    QString FSource;
    QString FUcDirName;
};

// Can also be built without arguments and filled field by field; CreateForAgent does this for the
// agent case.
class MGetPlaceInQueueStatus : public TAsyncMsg {
public:
    IXO_REQUEST_CLASS(MGetPlaceInQueueStatus)
    static std::unique_ptr<MGetPlaceInQueueStatus> CreateForAgent(int ContactId,
                                                                  const QString& AgentName);
    // The default matters because the class has no constructor of its own to set the id.
    int FContactId = 0;
    QString FAgentName;
    // Stays empty in the form made by CreateForAgent, where the agent name says what is asked
    // about.
    QString FDomain;
};

// The digits leave masked with the session's DTMF masking value.
class MSendDtmf : public TAsyncMsg {
public:
    IXO_REQUEST_CLASS(MSendDtmf)
    explicit MSendDtmf(const QString& Digits);
    // Each digit's code exclusive-or the masking value, in decimal, separated by commas.
    QString FXoredDigits;
    // States how the digits are masked, and so belongs to the way the constructor forms
    // FXoredDigits. Changing one without the other would mislabel the codes.
    QString FCryptMethod = QStringLiteral("internal");
};

// Only carries the key text. It does not touch the agent user, so MSendDtmf goes on using whatever
// masking value the installed agent user has when the digits are built.
class MSetDtmfKey : public TAsyncMsg {
public:
    IXO_REQUEST_CLASS(MSetDtmfKey)
    explicit MSetDtmfKey(const QString& EncryptionKey) : FEncryptionKey(EncryptionKey) {}
    QString FEncryptionKey;
};

// Replaces or adds several contact values at once; for a single key there is
// MChangeContactDataKey.
class MChangeContactData : public TAsyncMsg {
public:
    IXO_REQUEST_CLASS(MChangeContactData)
    MChangeContactData(int Contact, const TKeyValueList& UdataList)
        : FContact(Contact), FUdataList(TKeyValueList::CreateCopy(UdataList))
    {
    }
    int FContact;
    // A copy made in the constructor, so later changes to the caller's list do not reach the
    // request.
    std::unique_ptr<TKeyValueList> FUdataList;
};

// The key name stays plain text here and is not turned into an identifier on construction, unlike
// the key names of MSubscribeWL.
class MChangeContactDataKey : public TAsyncMsg {
public:
    IXO_REQUEST_CLASS(MChangeContactDataKey)
    MChangeContactDataKey(int Contact, const QString& KeyName, const QString& NewValue)
        : FContactId(Contact), FKeyName(KeyName), FNewValue(NewValue)
    {
    }
    int FContactId;
    QString FKeyName;
    // An empty text is accepted and is stored like any other value.
    QString FNewValue;
};

// Wire identifier "addCallback".
class MScheduleNewContact : public TAsyncMsg {
public:
    IXO_REQUEST_CLASS(MScheduleNewContact)
    explicit MScheduleNewContact(const TKeyValueList& KeyValueList)
        : FContactDataList(TKeyValueList::CreateCopy(KeyValueList))
    {
    }
    // The request's own copy, freed together with it, so the caller's list can go out of scope
    // before the request is sent.
    std::unique_ptr<TKeyValueList> FContactDataList;
};

// Leaves the shape of the feedback to the caller: whatever keys the list holds are copied without
// looking at them.
class MFeedback : public TAsyncMsg {
public:
    IXO_REQUEST_CLASS(MFeedback)
    explicit MFeedback(const TKeyValueList& FeedbackData)
        : FFeedbackDataList(TKeyValueList::CreateCopy(FeedbackData))
    {
    }
    std::unique_ptr<TKeyValueList> FFeedbackDataList;
};

// Subscribes one domain at a time, whereas MUnsubscribeWLs takes a list.
class MSubscribeWL : public TAsyncMsg {
public:
    IXO_REQUEST_CLASS(MSubscribeWL)
    // The contact-data key names become identifiers.
    MSubscribeWL(const QString& ADomain, const QStringList& AContactDataList);
    QString FDomain;
    // Not null after construction; with no key names it is an empty list.
    std::unique_ptr<TValueList> FContactDataList;
};

// The names become identifiers while the request is built, so a name that is refused stops the
// whole request, not just its own entry.
class MUnsubscribeWLs : public TAsyncMsg {
public:
    IXO_REQUEST_CLASS(MUnsubscribeWLs)
    explicit MUnsubscribeWLs(const QStringList& DomainDBNames);
    std::unique_ptr<TValueList> FDomainList;
};

// The domain is kept as text and is not converted when the request is created.
class MConnectDialer : public TAsyncMsg {
public:
    IXO_REQUEST_CLASS(MConnectDialer)
    explicit MConnectDialer(const QString& Domain) : FDomainName(Domain) {}
    QString FDomainName;
};

class MDialerConnectionVerified : public TAsyncMsg {
public:
    IXO_REQUEST_CLASS(MDialerConnectionVerified)
    explicit MDialerConnectionVerified(bool Connected) : FConnected(Connected) {}
    // Both outcomes use the same request, so false is a real answer and not a missing value.
    bool FConnected;
};

// Combines a copied key-value list of services with domains to be left out, which the constructor
// turns into identifiers.
class MSetWorkLevel : public TAsyncMsg {
public:
    IXO_REQUEST_CLASS(MSetWorkLevel)
    MSetWorkLevel(const TKeyValueList& ServiceList, const QStringList& ExcludedDomains,
                  const QString& CustomWorkLevelDBName);
    std::unique_ptr<TKeyValueList> FServiceList;
    // An empty list, not a null pointer, when no domain is excluded.
    std::unique_ptr<TValueList> FExcludedQueues;
    QString FCustomWorkLevelDBName;
};

// Starts empty and is filled by repeated SetDomains calls before it is sent. Adding "b", adding
// "a" and then removing "b" for service "s" leaves "s" with the single domain "a".
class MSetServiceDomainStatus : public TAsyncMsg {
public:
    IXO_REQUEST_CLASS(MSetServiceDomainStatus)
    // True adds the domain to the service's sorted list (duplicates ignored), false removes it.
    // A service once named is written even when its list has become empty.
    void SetDomains(const QString& Service, const QString& Domain, bool Value);

    // The services in the order in which they were first named.
    std::vector<std::pair<QString, std::unique_ptr<TStringList>>> FServices;
};

// ---------------------------------------------------------------------------------------------
// Presence, attendance and call forwarding

class MSetAttendantMessage : public TAsyncMsg {
public:
    IXO_REQUEST_CLASS(MSetAttendantMessage)
    MSetAttendantMessage(int MsgType, const QString& Comment, const QString& StopTime,
                         int Duration, const QString& DurationUnit)
        : FMsgType(MsgType), FComment(Comment), FStopTime(StopTime), FDuration(Duration),
          FDurationUnit(DurationUnit)
    {
    }
    // Builds the same request with the type -1, so no separate class is needed for clearing.
    static std::unique_ptr<MSetAttendantMessage> CreateClear();
    // The value -1 is taken by CreateClear and must not be used for a real message.
    int FMsgType;
    QString FComment;
    QString FStopTime;
    // The number means nothing without FDurationUnit, and the class does not convert between units
    // or compare it with FStopTime.
    int FDuration;
    QString FDurationUnit;
};

// The attendance-system form: it names the user by id, type, directory and extension, and it has a
// stop time but no duration.
class MSetAttendantMessageCas : public TAsyncMsg {
public:
    IXO_REQUEST_CLASS(MSetAttendantMessageCas)
    MSetAttendantMessageCas(const QString& CasId, const QString& CasType, const QString& UcDirName,
                            const QString& UcDirAccessId, const QString& Extension, int MsgType,
                            const QString& Comment, const QString& StopTime,
                            const QString& CasPresenceStrId)
        : FCasId(CasId), FCasType(CasType), FUcDirName(UcDirName), FUcDirAccessId(UcDirAccessId),
          FExtension(Extension), FMsgType(MsgType), FComment(Comment), FStopTime(StopTime),
          FCasPresenceStrId(CasPresenceStrId)
    {
    }
    // Takes the same five identifying values as the constructor, because a clearing must still say
    // for whom it is.
    static std::unique_ptr<MSetAttendantMessageCas> CreateClear(const QString& CasId,
                                                                const QString& CasType,
                                                                const QString& UcDirName,
                                                                const QString& UcDirAccessId,
                                                                const QString& Extension);
    QString FCasId;
    QString FCasType;
    QString FUcDirName;
    QString FUcDirAccessId;
    QString FExtension;
    // Here too -1 means clearing. It comes with an empty FCasPresenceStrId.
    int FMsgType;
    QString FComment;
    QString FStopTime;
    QString FCasPresenceStrId;
};

// Sets one message for several users of the same type and directory. There is no extension, since
// that would differ from user to user.
class MSetAttendantMessageCasMulti : public TAsyncMsg {
public:
    IXO_REQUEST_CLASS(MSetAttendantMessageCasMulti)
    MSetAttendantMessageCasMulti(const QString& CasType, const QString& UcDirName,
                                 const QString& UcDirAccessId, int MsgType,
                                 const QString& Comment, const QString& StopTime,
                                 const QString& CasPresenceStrId, const QStringList& CasIdList)
        : FCasType(CasType), FUcDirName(UcDirName), FUcDirAccessId(UcDirAccessId),
          FMsgType(MsgType), FComment(Comment), FStopTime(StopTime),
          FCasPresenceStrId(CasPresenceStrId), FCasIdList(CasIdList)
    {
    }
    static std::unique_ptr<MSetAttendantMessageCasMulti> CreateClear(const QString& CasType,
                                                                     const QString& UcDirName,
                                                                     const QString& UcDirAccessId,
                                                                     const QStringList& CasIdList);
    QString FCasType;
    QString FUcDirName;
    QString FUcDirAccessId;
    int FMsgType;
    QString FComment;
    QString FStopTime;
    QString FCasPresenceStrId;
    // Kept as plain text, so the ids are not checked or converted when the request is built. An
    // empty list is accepted.
    QStringList FCasIdList;
};

// For agents, clearing is a separate request, MClearPresenceMessage; there is no CreateClear here.
class MSetPresenceMessage : public TAsyncMsg {
public:
    IXO_REQUEST_CLASS(MSetPresenceMessage)
    MSetPresenceMessage(const QString& AgentName, int MsgType, const QString& Comment,
                        const QString& StopTime)
        : FAgentName(AgentName), FMsgType(MsgType), FComment(Comment), FStopTime(StopTime)
    {
    }
    QString FAgentName;
    int FMsgType;
    QString FComment;
    QString FStopTime;
};

// Applies one type, comment and stop time to all agents named; agents needing different values
// need requests of their own.
class MSetPresenceMessageMulti : public TAsyncMsg {
public:
    IXO_REQUEST_CLASS(MSetPresenceMessageMulti)
    MSetPresenceMessageMulti(int MsgType, const QString& Comment, const QString& StopTime,
                             const QStringList& AgentNameList)
        : FMsgType(MsgType), FComment(Comment), FStopTime(StopTime), FAgentNameList(AgentNameList)
    {
    }
    int FMsgType;
    QString FComment;
    QString FStopTime;
    QStringList FAgentNameList;
};

// Carries the name and nothing else, so no message type has to stand for "clear" as -1 does in the
// attendant requests.
class MClearPresenceMessage : public TAsyncMsg {
public:
    IXO_REQUEST_CLASS(MClearPresenceMessage)
    explicit MClearPresenceMessage(const QString& AgentName) : FAgentName(AgentName) {}
    QString FAgentName;
};

class MClearPresenceMessageMulti : public TAsyncMsg {
public:
    IXO_REQUEST_CLASS(MClearPresenceMessageMulti)
    explicit MClearPresenceMessageMulti(const QStringList& Agents) : FAgents(Agents) {}
    // Copied as it is: duplicates and order are kept, and an empty list is not refused.
    QStringList FAgents;
};

// Has no activity id, in contrast to MChangeFutureActivity and MDeleteFutureActivity, which need
// one to say which entry they mean.
class MAddFutureActivity : public TAsyncMsg {
public:
    IXO_REQUEST_CLASS(MAddFutureActivity)
    MAddFutureActivity(const QString& CasUserId, const QString& CasType,
                       const QString& CasPresenceStrId, int PresenceId,
                       const QString& PresenceComment, const QString& PresenceStartTime,
                       const QString& PresenceStopTime, const QString& UcDirName)
        : FCasUserId(CasUserId), FCasType(CasType), FCasPresenceStrId(CasPresenceStrId),
          FPresenceId(PresenceId), FPresenceComment(PresenceComment),
          FPresenceStartTime(PresenceStartTime), FPresenceStopTime(PresenceStopTime),
          FUcDirName(UcDirName)
    {
    }
    QString FCasUserId;
    QString FCasType;
    // The presence can be given by this text and by the number in FPresenceId; the class stores
    // both without checking that they agree.
    QString FCasPresenceStrId;
    int FPresenceId;
    QString FPresenceComment;
    // Start and stop are texts, stored without being parsed, so a wrong order or format is not
    // noticed here.
    QString FPresenceStartTime;
    QString FPresenceStopTime;
    QString FUcDirName;
};

// Can alter the comment and the two times, but it has no field for the kind of presence.
class MChangeFutureActivity : public TAsyncMsg {
public:
    IXO_REQUEST_CLASS(MChangeFutureActivity)
    MChangeFutureActivity(const QString& CasUserId, const QString& CasType,
                          const QString& ActivityId, const QString& PresenceComment,
                          const QString& PresenceStartTime, const QString& PresenceStopTime,
                          const QString& UcDirName)
        : FCasUserId(CasUserId), FCasType(CasType), FActivityId(ActivityId),
          FPresenceComment(PresenceComment), FPresenceStartTime(PresenceStartTime),
          FPresenceStopTime(PresenceStopTime), FUcDirName(UcDirName)
    {
    }
    QString FCasUserId;
    QString FCasType;
    // Selects the entry to be changed; the user and type fields alone could fit several entries.
    QString FActivityId;
    QString FPresenceComment;
    QString FPresenceStartTime;
    QString FPresenceStopTime;
    QString FUcDirName;
};

// Names the entry just as MChangeFutureActivity does, without the values that a change would
// carry.
class MDeleteFutureActivity : public TAsyncMsg {
public:
    IXO_REQUEST_CLASS(MDeleteFutureActivity)
    MDeleteFutureActivity(const QString& CasUserId, const QString& CasType,
                          const QString& ActivityId, const QString& UcDirName)
        : FCasUserId(CasUserId), FCasType(CasType), FActivityId(ActivityId), FUcDirName(UcDirName)
    {
    }
    QString FCasUserId;
    QString FCasType;
    QString FActivityId;
    QString FUcDirName;
};

// Names the user by record id and source, not by the user id and type that the other
// future-activity requests take.
class MGetFutureActivities : public TAsyncMsg {
public:
    IXO_REQUEST_CLASS(MGetFutureActivities)
    MGetFutureActivities(const QString& RecordId, const QString& Source, const QString& UcDirName)
        : FRecordId(RecordId), FSource(Source), FUcDirName(UcDirName)
    {
    }
    QString FRecordId;
    QString FSource;
    QString FUcDirName;
};

// One class serves both directions: the constructor switches on and CreateClear off, with
// FCallForwardingActivate telling them apart.
class MCallForward : public TAsyncMsg {
public:
    IXO_REQUEST_CLASS(MCallForward)
    // Switches forwarding on towards Destination.
    MCallForward(const QString& CasUserId, const QString& CasType, const QString& UcDirName,
                 const QString& UcDirAccessId, const QString& CasExtension, int CallForwardingType,
                 const QString& Destination)
        : FCasUserId(CasUserId), FCasType(CasType), FUcDirName(UcDirName),
          FUcDirAccessId(UcDirAccessId), FCasExtension(CasExtension),
          FCallForwardingType(CallForwardingType), FCallForwardingActivate(true),
          FDestination(Destination)
    {
    }
    // Switches forwarding off.
    static std::unique_ptr<MCallForward> CreateClear(const QString& CasUserId,
                                                     const QString& CasType,
                                                     const QString& UcDirName,
                                                     const QString& UcDirAccessId,
                                                     const QString& CasExtension,
                                                     int CallForwardingType);
    QString FCasUserId;
    QString FCasType;
    QString FUcDirName;
    QString FUcDirAccessId;
    QString FCasExtension;
    // Needed for switching off as well, since it says which kind of forwarding is meant.
    int FCallForwardingType;
    bool FCallForwardingActivate;
    // Empty after CreateClear. Use the flag above to decide the direction, because the constructor
    // accepts an empty destination too.
    QString FDestination;
};

class MGetUserPresence : public TAsyncMsg {
public:
    IXO_REQUEST_CLASS(MGetUserPresence)
    // The directory is kept only for the sources "marvin" and "telepo".
    MGetUserPresence(const QString& Source, const QString& UcDirName, const QString& UcDirAccessId,
                     const QStringList& TheUserList);
    QString FSource;
    // This and the access id are empty for sources other than "marvin" and "telepo", whatever the
    // caller passed. Code that reads them must not take an empty text for a mistake.
    QString FUcDirName;
    QString FUcDirAccessId;
    QStringList FUserList;
};

// Note that "telepo" is treated in the opposite way to MGetUserPresence, so the two rules cannot
// be merged into one helper.
class MGetUcPresenceTypes : public TAsyncMsg {
public:
    IXO_REQUEST_CLASS(MGetUcPresenceTypes)
    // The directory is dropped for the source "telepo".
    MGetUcPresenceTypes(const QString& Source, const QString& UcDirName);
    QString FSource;
    QString FUcDirName;
};

// Two forms exist: the constructor gives a directory access id but no user source, and CreateForUE
// gives a user source but no access id.
class MGetOperatorMessages : public TAsyncMsg {
public:
    IXO_REQUEST_CLASS(MGetOperatorMessages)
    MGetOperatorMessages(const QString& UserId, const QString& SourceType,
                         const QString& UcDirName, const QString& UcDirAccessId)
        : FUserId(UserId), FSourceType(SourceType), FUcDirName(UcDirName),
          FUcDirAccessId(UcDirAccessId)
    {
    }
    static std::unique_ptr<MGetOperatorMessages> CreateForUE(const QString& UserId,
                                                             const QString& UserSource,
                                                             const QString& SourceType,
                                                             const QString& UcDirName);
    QString FUserId;
    // Left empty by the constructor, so an empty value marks the plain form.
    QString FUserSource;
    QString FSourceType;
    QString FUcDirName;
    QString FUcDirAccessId;
};

// Acts on the agent named here and does not make the sender wait, unlike MUnregisterAndTerminate,
// which carries no name.
class MForceUnregisterUser : public TAsyncMsg {
public:
    IXO_REQUEST_CLASS(MForceUnregisterUser)
    explicit MForceUnregisterUser(const QString& AgentName) : FAgentName(AgentName) {}
    QString FAgentName;
};

// ---------------------------------------------------------------------------------------------
// Directory, queues and searches

class MGetExtendedUserInfo : public TAsyncMsg {
public:
    IXO_REQUEST_CLASS(MGetExtendedUserInfo)
    explicit MGetExtendedUserInfo(const QStringList& TheUserList) : FUserList(TheUserList) {}
    // One request can cover several users; the list is copied without being checked.
    QStringList FUserList;
};

class MGetLineStatus : public TAsyncMsg {
public:
    IXO_REQUEST_CLASS(MGetLineStatus)
    // The key-value lists of DnList are written in order.
    explicit MGetLineStatus(const TMetaList& DnList) : FDnList(TMetaList::CreateCopy(DnList)) {}
    // Copied from a reference, so there is no null case to handle and the caller keeps its own
    // list.
    std::unique_ptr<TMetaList> FDnList;
};

class MGetQueueInfo : public TAsyncMsg {
public:
    IXO_REQUEST_CLASS(MGetQueueInfo)
    // Both lists become identifiers and pass to the written message.
    MGetQueueInfo(const QStringList& TheDomainNameList, const QStringList& TheParameterList);
    // Held by unique_ptr so that it can be handed on without copying; once it has been moved out,
    // the pointer is null and the request no longer has its names.
    std::unique_ptr<TValueList> FDomainNameList;
    std::unique_ptr<TValueList> FParameterList;
};

// Narrows the agents by sub-area, domain and skill; all three are plain texts and may be empty as
// far as the constructor is concerned.
class MGetInquiryAgentInfo : public TAsyncMsg {
public:
    IXO_REQUEST_CLASS(MGetInquiryAgentInfo)
    MGetInquiryAgentInfo(const QString& SubAreaName, const QString& DomainName,
                         const QString& SkillName)
        : FSubAreaName(SubAreaName), FDomainName(DomainName), FSkillName(SkillName)
    {
    }
    QString FSubAreaName;
    QString FDomainName;
    QString FSkillName;
};

// The constructor takes nineteen arguments, many of them neighbouring strings or flags, so check
// the order closely when adding one.
class MSearchUserInfo : public TAsyncMsg {
public:
    IXO_REQUEST_CLASS(MSearchUserInfo)
    // ColumnList: the search conditions as key-value lists (taken over).
    MSearchUserInfo(std::unique_ptr<TMetaList> ColumnList, const QString& SkillName,
                    const QString& AgentName, const QString& DomainName,
                    const std::vector<int>& PhonebookIds, const QStringList& ReturnFields,
                    const QString& LogicalOperator, bool IncludeUnregistered, bool OnlyReady,
                    const QString& SubAreaName, const QString& GroupName, int SearchId,
                    const QString& Source, bool InquirableSubset, const QString& PQSubset,
                    const QString& NoDuplicates, const QString& Directory,
                    const QString& UcDirName, const QString& UcDirAccessId);
    // Not null after construction, because the constructor replaces a missing list with an empty
    // one.
    std::unique_ptr<TMetaList> FColumnList;
    QString FSkillName;
    QString FAgentName;
    QString FDomainName;
    // Numbers, while the return fields below are literals; an empty input gives an empty list for
    // either.
    std::unique_ptr<TValueList> FPhonebookIdList;
    std::unique_ptr<TValueList> FReturnFieldsList;
    // Stored as text without a check against known operators.
    QString FLogicalOperator;
    bool FIncludeUnregistered;
    bool FOnlyReady;
    QString FSubAreaName;
    QString FGroupName;
    // Chosen by the caller. Nothing here creates it or makes sure that it is unique.
    int FSearchId;
    QString FSource;
    bool FInquirableSubset;
    QString FPQSubset;
    QString FNoDuplicates;
    QString FDirectory;
    QString FUcDirName;
    QString FUcDirAccessId;
};

// Begins with the search id, whereas MSearchUserInfo takes it in the middle; do not carry an
// argument list over from one to the other.
class MSearchUserInfoMultiText : public TAsyncMsg {
public:
    IXO_REQUEST_CLASS(MSearchUserInfoMultiText)
    MSearchUserInfoMultiText(int SearchId, const QString& AgentName, const QString& SubAreaName,
                             const QString& GroupName, const QString& SkillName,
                             const QString& DomainName, bool IncludeUnregistered, bool OnlyReady,
                             bool InquirableSubset, const QString& PQSubset,
                             const QString& Source, const QString& UcDirName,
                             const QString& SearchText, const std::vector<int>& PhonebookIds,
                             bool Phonetic);
    int FSearchId;
    QString FAgentName;
    QString FSubAreaName;
    QString FGroupName;
    QString FSkillName;
    QString FDomainName;
    bool FIncludeUnregistered;
    bool FOnlyReady;
    bool FInquirableSubset;
    QString FPQSubset;
    QString FSource;
    QString FUcDirName;
    // Kept whole: the constructor does not split it into words.
    QString FSearchText;
    // Owned by the request and built from the numbers given, in their order and with duplicates
    // kept.
    std::unique_ptr<TValueList> FPhonebookIdList;
    bool FPhonetic;
};

// ---------------------------------------------------------------------------------------------
// Messages, chat, SMS, mail and data

class MMessage : public TAsyncMsg {
public:
    IXO_REQUEST_CLASS(MMessage)
    MMessage(const QString& DestinationType, const QString& DestinationAddress,
             const QString& Text, const QString& UcDirName, const QString& UcDirAccessId,
             bool ConfirmWhenRead)
        : FDestinationType(DestinationType), FDestinationAddress(DestinationAddress),
          FText(Text), FUcDirName(UcDirName), FUcDirAccessId(UcDirAccessId),
          FConfirmWhenRead(ConfirmWhenRead)
    {
    }
    // Type and address belong together; the class does not check that the address suits the type.
    QString FDestinationType;
    QString FDestinationAddress;
    QString FText;
    QString FUcDirName;
    QString FUcDirAccessId;
    bool FConfirmWhenRead;
};

// Names the agent to be told, not the message that was read, so it has no message id.
class MMessageRead : public TAsyncMsg {
public:
    IXO_REQUEST_CLASS(MMessageRead)
    explicit MMessageRead(const QString& DestinationAgentName)
        : FDestinationAgentName(DestinationAgentName)
    {
    }
    QString FDestinationAgentName;
};

class MSendChatEntry : public TAsyncMsg {
public:
    IXO_REQUEST_CLASS(MSendChatEntry)
    MSendChatEntry(int ContactId, const QString& Text) : FContactId(ContactId), FText(Text) {}
    // Ties the entry to one chat; the text is stored unchanged, even when it is empty.
    int FContactId;
    QString FText;
};

class MSendChatPenStatus : public TAsyncMsg {
public:
    IXO_REQUEST_CLASS(MSendChatPenStatus)
    MSendChatPenStatus(int ContactId, bool IsTyping) : FContactId(ContactId), FIsTyping(IsTyping) {}
    int FContactId;
    // Sent with true when typing starts and with false when it ends, so both states need a
    // request.
    bool FIsTyping;
};

class MSendSms : public TAsyncMsg {
public:
    IXO_REQUEST_CLASS(MSendSms)
    MSendSms(const QString& DestinationAddress, const QString& Text, const QString& OrigAddress)
        : FDestinationAddress(DestinationAddress), FText(Text), FOrigAddress(OrigAddress)
    {
    }
    QString FDestinationAddress;
    // Stored as passed. The constructor does not call EncodeSmsText, which is a separate function,
    // so this field still holds the text as the caller wrote it.
    QString FText;
    QString FOrigAddress;
};

// Text in UTF-8, then in quoted-printable form (RFC 2045: CRLF line ends, soft breaks before
// column 77), as SMS texts travel.
QString EncodeSmsText(const QString& Text);

class MSendMail : public TAsyncMsg {
public:
    IXO_REQUEST_CLASS(MSendMail)
    // Each recipient text is cut at ";" and read up to its first empty piece.
    MSendMail(const QStringList& Recipients, const QString& From, int ContactId, const QString& Id);
    // One flat list for all recipients, whichever text they came from. It is empty when the texts
    // yield no pieces.
    std::unique_ptr<TValueList> FToList;
    // Holds "from" in each case, "contactId" only for an id above 0, and "id" only when it is not
    // empty. Readers must allow for the missing keys.
    std::unique_ptr<TKeyValueList> FData;
};

class MGetMail : public TAsyncMsg {
public:
    IXO_REQUEST_CLASS(MGetMail)
    MGetMail(int ContactID, bool Restart);
    // Holds "contactId", plus "continue" = true unless a restart was asked for. There is no key
    // that says "restart".
    std::unique_ptr<TKeyValueList> FData;
};

// Puts both values into one key-value list under "to" and "contactId", and writes both even if the
// recipient is empty.
class MSendCopy : public TAsyncMsg {
public:
    IXO_REQUEST_CLASS(MSendCopy)
    MSendCopy(const QString& ARecipient, int ContactID);
    std::unique_ptr<TKeyValueList> FData;
};

class MDeleteEmails : public TAsyncMsg {
public:
    IXO_REQUEST_CLASS(MDeleteEmails)
    // The contact ids become numbers and pass to the written message.
    explicit MDeleteEmails(const QStringList& TheEmailsToClose);
    // One list for all mails, in the order given; an empty input gives an empty list.
    std::unique_ptr<TValueList> FContactIdList;
};

// A silent message: the port logs it without its text.
class MDeliverData : public TAsyncMsg {
public:
    IXO_REQUEST_CLASS(MDeliverData)
    MDeliverData(const QString& Id, int Size, int SoFar, const QString& DataName,
                 const QString& Text);
    // The text form is kept beside the number below, because an id that is not a number could not
    // be recovered from FContactId.
    QString FId;
    // Derived from the id text; 0 means that the text is not a decimal number that fits an int.
    int FContactId;
    int FSize;
    // Stored next to the total size without being compared with it.
    int FSoFar;
    QString FDataName;
    QString FText;
};

// The type of the first argument selects the constructor: a number fills FContactId, a text fills
// FId.
class MGetData : public TAsyncMsg {
public:
    IXO_REQUEST_CLASS(MGetData)
    MGetData(int ContactId, const QString& DataName, TDataMode Mode)
        : FContactId(ContactId), FDataName(DataName), FMode(Mode)
    {
    }
    // Leaves the contact id at 0 even for a text such as "42"; it does not read a number from the
    // text as MDeliverData does.
    MGetData(const QString& Id, const QString& DataName, TDataMode Mode)
        : FId(Id), FContactId(0), FDataName(DataName), FMode(Mode)
    {
    }
    QString FId;
    int FContactId;
    QString FDataName;
    TDataMode FMode;
};

class MSpellCheck : public TAsyncMsg {
public:
    IXO_REQUEST_CLASS(MSpellCheck)
    // The words pass to the written message.
    MSpellCheck(const QString& ALanguage, const QStringList& WordList);
    QString FLanguage;
    // The words as literals in the order given, duplicates included, so a position in this list
    // matches the position in the caller's list.
    std::unique_ptr<TValueList> FWords;
};

// Adds one word for one language; several words take several requests.
class MAddPersonalWord : public TAsyncMsg {
public:
    IXO_REQUEST_CLASS(MAddPersonalWord)
    MAddPersonalWord(const QString& ALanguage, const QString& AWord)
        : FLanguage(ALanguage), FWord(AWord)
    {
    }
    QString FLanguage;
    QString FWord;
};

// ---------------------------------------------------------------------------------------------
// Other requests

class MCallStoredProc : public TAsyncMsg {
public:
    IXO_REQUEST_CLASS(MCallStoredProc)
    explicit MCallStoredProc(const QString& StoredProcName) : FSPName(StoredProcName) {}
    // Appends a literal, or a number, to "inParams".
    void AddInParam(const QString& Value);
    // The argument type selects the overload, so a bool or char also ends up here and is stored as
    // a number.
    void AddInParam(int Value);
    // Appends (name, type) to "outParams".
    void AddOutParam(const QString& Name, const QString& DbType);

    // The only value the constructor sets. The function name, request id and transaction id below
    // stay empty unless the caller assigns them.
    QString FSPName;
    QString FFunctionName;
    QString FRequestId;
    QString FTransactionId;
    // Null unless the caller assigns a list; neither the constructor nor the Add functions create
    // it, so test it before use.
    std::unique_ptr<TKeyValueList> FParamN;
    std::unique_ptr<TMetaList> FInParams;  // nullptr until the first in-parameter
    std::unique_ptr<TMetaList> FOutParams; // nullptr until the first out-parameter
};

// Says which subsystem's settings have changed, but not what changed in them.
class MBriskoSettingsChanged : public TAsyncMsg {
public:
    IXO_REQUEST_CLASS(MBriskoSettingsChanged)
    explicit MBriskoSettingsChanged(const QString& Subsystem) : FSubsystem(Subsystem) {}
    QString FSubsystem;
};

// The terminal is a plain text; an empty one is accepted and passed on.
class MSetPreferredTerminal : public TAsyncMsg {
public:
    IXO_REQUEST_CLASS(MSetPreferredTerminal)
    explicit MSetPreferredTerminal(const QString& Terminal) : FPreferredTerminal(Terminal) {}
    QString FPreferredTerminal;
};

class MStopCobrowsing : public TAsyncMsg {
public:
    IXO_REQUEST_CLASS(MStopCobrowsing)
    explicit MStopCobrowsing(const QString& Key) : FSessionKey(Key) {}
    // Identifies the session to be stopped; the request has no contact id to fall back on.
    QString FSessionKey;
};
