/*
 * Translates between the engine's wire messages and the agent's message classes, by table lookup
 * in both directions. An incoming message is matched by the identifier of its data list to a
 * factory that other code has registered at run time; an outgoing one is matched by its exact C++
 * class to a write rule holding the wire identifier, the header kind and a function that fills the
 * data list. The factory map is shared, changeable state behind a reader/writer lock, so a factory
 * has to be registered before its message arrives. The write rules are built once, on first use,
 * and are then read without a lock. In both directions a message with no entry is logged as an
 * error and gives a null result.
 */
#include "agent/link/GuiProtocolU.h"

#include "agent/link/EngineMessagesU.h"

#include "QxCommon/LogU.h"

#include <QHash>

#include <mutex>
#include <shared_mutex>
#include <typeindex>
#include <unordered_map>

namespace {

// ---------------------------------------------------------------------------------------------
// Incoming

const std::vector<TGUIProtocol::TIncoming> GIncoming = {
    {"announceContact", "MAnnounceContact"},
    {"campInfo", "MCampInfo"},
    {"connectAgentGUI", "MConnectAgentGUIReply"},
    {"contactDataKeyChanged", "MContactDataKeyChanged"},
    {"contactDeliveryFailed", "MContactDeliveryFailed"},
    {"deliverData", "MDeliverDataSrv"},
    {"deliverMail", "MDeliverMail"},
    {"deliverChatEntry", "MDeliverChatEntry"},
    {"deliverChatPenStatus", "MDeliverChatPenStatus"},
    {"getData", "MGetDataSrv"},
    {"eventMsg", "MEvent"},
    {"initRequest", "MInitRequestReply"},
    {"logoutStatus", "MLogoutStatus"},
    {"message", "MUserMessage"},
    {"messageRead", "MUserMessageRead"},
    {"forcedDomainStatus", "MForcedDomainStatus"},
    {"dialerAgentBorrowed", "MDialerAgentBorrowed"},
    {"dialerAgentReturned", "MDialerAgentReturned"},
    {"operationFailed", "MOpFailed"},
    {"agentGUIState", "MState"},
    {"registerAgentGUI", "MRegisterAgentGUIReply"},
    {"removeContactFromDomain", "MRemoveContactFromDomain"},
    {"serviceDomainStatus", "MServiceDomainStatus"},
    {"unregister", "MUnregister"},
    {"announceVIPContact", "MAnnounceVIPContact"},
    {"removeVIPContact", "MAnnounceVIPContact"},
    {"placeInQueueStatus", "MPlaceInQueueStatus"},
    {"deleteEmailsStatus", "MDeleteEmailsStatus"},
    {"queueInfo", "MQueueInfo"},
    {"searchResult", "MSearchResult"},
    {"userPresence", "MUserPresence"},
    {"ucPresenceTypes", "MucPresenceTypes"},
    {"lineStatus", "MLineStatus"},
    {"extendedUserInfo", "MExtendedUserInfo"},
    {"futureActivities", "MFutureActivities"},
    {"operatorMessages", "MOperatorMessages"},
    {"spResult", "MSpResult"},
    {"spellCheckResult", "MSpellCheckResult"},
    {"inquiryAgentInfo", "MInquiryAgentInfo"},
};

// The lock and the map belong together: translation takes the lock shared, so several ports can
// look up at once, while registration takes it exclusively. Touch ByIdentifier only with Lock
// held.
struct TFactories {
    std::shared_mutex Lock;
    QHash<QString, TGUIMessageFactory> ByIdentifier;
};

// The function-local static is created on the first call, and the language makes that creation
// thread-safe. The lock inside covers the later accesses to the map.
TFactories& Factories()
{
    static TFactories f;
    return f;
}

// A linear, case-sensitive scan of the fixed table. It runs when a factory is registered, not for
// each arriving message, so the cost does not matter to traffic.
bool InTable(const QString& Identifier)
{
    for (const auto& row : GIncoming) {
        if (Identifier == QLatin1StringView(row.Identifier))
            return true;
    }
    return false;
}

// ---------------------------------------------------------------------------------------------
// Outgoing: the writers of the request classes, by exact class

struct TWriteRule {
    // Becomes the identifier of the outgoing data list, and is also what WireIdentifier reports.
    QString Wire;
    bool Request = false; // a synchronous request: header kind "request"
    // Takes the message as non-const because some writers move lists out of it instead of copying
    // them.
    std::function<void(TQxMessage&, TMetaList&)> Write;
};

using TRules = std::unordered_map<std::type_index, TWriteRule>;

// Files a writer under the exact class T. A class derived from T is not covered by T's rule and
// needs an Add of its own. Adding the same T again replaces the earlier rule without notice.
template <class T, class F>
void Add(TRules& Rules, const char* Wire, F Write, bool Request = false)
{
    // The static_cast has no run-time check. It holds because RuleOf finds this entry only when
    // the message's dynamic type is T itself, so Write must not be called with a message that was
    // not looked up that way.
    Rules[std::type_index(typeid(T))] =
        TWriteRule{QString::fromLatin1(Wire), Request,
                   [Write](TQxMessage& M, TMetaList& D) { Write(static_cast<T&>(M), D); }};
}

// For messages whose identifier says everything: the data list goes out with its identifier and no
// items.
template <class T>
void AddEmpty(TRules& Rules, const char* Wire, bool Request = false)
{
    Add<T>(Rules, Wire, [](T&, TMetaList&) {}, Request);
}

// Item 0 of the data: the request's key-value list.
TKeyValueList& Item0(TMetaList& D)
{
    // D owns the new list and the caller gets a reference into it. Each call makes a fresh list,
    // so a writer calls this once and keeps the reference for all its keys.
    D.SetAsKeyValueList(0, std::make_unique<TKeyValueList>());
    return *D.GetAsKeyValueList(0);
}

// Writes the key even when the value is empty. Choosing between Lit and LitSet therefore decides
// whether the receiver sees an empty value or no key at all.
void Lit(TKeyValueList& L, const char* Key, const QString& Value)
{
    L.SetAsLiteral(QString::fromLatin1(Key), Value);
}

// Leaves the key out when the value is empty: an empty agentName yields no agentName entry, while
// Lit would yield one with empty text.
void LitSet(TKeyValueList& L, const char* Key, const QString& Value)
{
    if (!Value.isEmpty())
        L.SetAsLiteral(QString::fromLatin1(Key), Value);
}

// Same shape as Lit, but the value is stored as an identifier, not as literal text. The two kinds
// are separate on the list, so a key has to keep the kind its message uses. There is no test for
// an empty value here.
void Id(TKeyValueList& L, const char* Key, const QString& Value)
{
    L.SetAsIdentifier(QString::fromLatin1(Key), Value);
}

void Num(TKeyValueList& L, const char* Key, int Value)
{
    L.SetAsInteger(QString::fromLatin1(Key), Value);
}

void Bool(TKeyValueList& L, const char* Key, bool Value)
{
    L.SetAsBool(QString::fromLatin1(Key), Value);
}

// The two keys travel as a pair governed by the name. With a name, the access id is written even
// if empty; without a name, an access id that is set is dropped too.
void UcDirectory(TKeyValueList& L, const QString& UcDirName, const QString& UcDirAccessId)
{
    if (!UcDirName.isEmpty()) {
        Lit(L, "ucDirectoryName", UcDirName);
        Lit(L, "ucDirectoryAccessId", UcDirAccessId);
    }
}

// Text i becomes item i, and empty texts keep their place. An empty input gives an empty list, not
// a null pointer.
std::unique_ptr<TValueList> Literals(const QStringList& Texts)
{
    auto list = std::make_unique<TValueList>();
    for (int i = 0; i < Texts.size(); ++i)
        list->SetAsLiteral(i, Texts.at(i));
    return list;
}

// Moves the list out of the message, which saves a copy but leaves the message without it.
// Translating the same message a second time would send an empty list in this place. A null list
// becomes an empty one, so the item still exists at its index.
std::unique_ptr<TValueList> Take(std::unique_ptr<TValueList>& List)
{
    return List ? std::move(List) : std::make_unique<TValueList>();
}

// Unlike Take, this leaves the message's own list untouched. Null again becomes an empty list, so
// the items after it keep their positions.
std::unique_ptr<TValueList> Copy(const std::unique_ptr<TValueList>& List)
{
    return List ? TValueList::CreateCopy(*List) : std::make_unique<TValueList>();
}

std::unique_ptr<TKeyValueList> Copy(const std::unique_ptr<TKeyValueList>& List)
{
    return List ? TKeyValueList::CreateCopy(*List) : std::make_unique<TKeyValueList>();
}

// The attendance message's either/or tail: a presence string id, else a numeric type.
template <class T>
void AttendanceTail(TKeyValueList& L, const T& M)
{
    // The string id wins when both are set. With no string id, type 0 is still written, as only -1
    // counts as no type. With neither, comment and stopTime are left out as well, even if they
    // hold text.
    if (!M.FCasPresenceStrId.isEmpty()) {
        Lit(L, "casPresenceStrId", M.FCasPresenceStrId);
        Lit(L, "comment", M.FComment);
        Lit(L, "stopTime", M.FStopTime);
    } else if (M.FMsgType != -1) {
        Num(L, "type", M.FMsgType);
        Lit(L, "comment", M.FComment);
        Lit(L, "stopTime", M.FStopTime);
    }
}

// The three rules that pass true go out with header kind "request"; the rest of the rules in the
// table, including the last two here, go out as "event".
void AddSessionRules(TRules& R)
{
    Add<MInitRequest>(R, "initRequest", [](MInitRequest& m, TMetaList& d) {
        TKeyValueList& l = Item0(d);
        Lit(l, "workPlaceId", m.FWorkPlaceId);
        Id(l, "client", m.FClient);
        Lit(l, "product", m.FProduct);
        Lit(l, "version", m.FVersion);
        Lit(l, "farlaneUrlCompanyName", m.FCompany);
    }, true);
    AddEmpty<MConnectAgentGUIReq>(R, "connectAgentGUI", true);
    Add<MRegisterAgentGUIReq>(R, "registerAgentGUI", [](MRegisterAgentGUIReq& m, TMetaList& d) {
        TKeyValueList& l = Item0(d);
        Lit(l, "userName", m.FUserName);
        Lit(l, "password", m.FPassword);
        Lit(l, "dn", m.FDn);
        Lit(l, "locationName", m.FLocationName);
        Id(l, "mode", m.FMode);
        LitSet(l, "orgArea", m.FOrgArea);
        Lit(l, "ssoCode", m.FSSOCode);
        Lit(l, "ssoLandingPage", m.FSSOLandingPage);
        Lit(l, "encryptionKey", m.FEncryptionKey);
        // The attendance credentials are tied to the flag, not to their own content: with the flag
        // off they stay out even if filled, with it on they are written even if empty.
        if (m.FCasLoginRequired) {
            Lit(l, "attendanceSystemUserName", m.FCasUserName);
            Lit(l, "attendanceSystemPassword", m.FCasPassword);
            Lit(l, "attendanceSystemUserDomain", m.FCasUserDomain);
        }
        // Item 1 is present only when the message has this list. A null pointer leaves the item
        // out, where the Copy helpers would put an empty list.
        if (m.FClientSupportedFunctions)
            d.SetAsMetaList(1, TMetaList::CreateCopy(*m.FClientSupportedFunctions));
    }, true);
    AddEmpty<MUnregisterAndTerminate>(R, "unregister");
    AddEmpty<MLogoutStatusRequest>(R, "logoutStatusRequest");
}

void AddContactRules(TRules& R)
{
    // One writer serves many classes. Add casts to the concrete class, which then converts to its
    // base MContactIdRequest, so a class that does not derive from that base fails to compile
    // here.
    auto contactId = [](MContactIdRequest& m, TMetaList& d) { Num(Item0(d), "contactId", m.FContactId); };
    Add<MAcceptIncCall>(R, "acceptIncCall", contactId);
    Add<MAcceptContact>(R, "acceptContact", contactId);
    Add<MActivateContact>(R, "activateContact", contactId);
    Add<MCancelInquiry>(R, "cancelInquiry", contactId);
    Add<MCancelOutCall>(R, "cancelOutCall", contactId);
    Add<MDropCall>(R, "dropCall", contactId);
    Add<MDropContact>(R, "dropContact", contactId);
    Add<MMuteCall>(R, "muteCall", contactId);
    Add<MUnmuteCall>(R, "unmuteCall", contactId);
    Add<MNeverArrived>(R, "neverArrived", contactId);
    Add<MParkContact>(R, "parkContact", contactId);
    Add<MStartRecordCall>(R, "startRecordCall", contactId);
    Add<MStopRecordCall>(R, "stopRecordCall", contactId);
    Add<MTerminateWrapup>(R, "terminateWrapup", contactId);

    // The same sharing through the base MTwoContactsRequest. The position of each id is kept, so
    // whoever builds the message decides which contact is number 1 and which is number 2.
    auto twoIds = [](MTwoContactsRequest& m, TMetaList& d) {
        TKeyValueList& l = Item0(d);
        Num(l, "contactId1", m.FContactId1);
        Num(l, "contactId2", m.FContactId2);
    };
    Add<MAlternateCalls>(R, "alternateCalls", twoIds);
    Add<MMakeConference>(R, "makeConference", twoIds);
    Add<MRetrieveContact>(R, "retrieveContact", twoIds);
    Add<MTransferContact>(R, "transferContact", twoIds);
    // Cannot share twoIds because its keys are named after the role of each call, main and sub,
    // instead of being numbered.
    Add<MAssocCalls>(R, "assocCalls", [](MAssocCalls& m, TMetaList& d) {
        TKeyValueList& l = Item0(d);
        Num(l, "contactIdMain", m.FContactIdMain);
        Num(l, "contactIdSub", m.FContactIdSub);
    });

    AddEmpty<MAcceptIncCallUnknown>(R, "acceptIncCallUnknown");
    AddEmpty<MActivateAgent>(R, "activateAgent");
    AddEmpty<MAskForVIPContact>(R, "askForVIPContact");
    AddEmpty<MCancelRepeat>(R, "cancelRepeat");
    AddEmpty<MPauseAgent>(R, "pauseAgent");
    AddEmpty<MGetServiceDomainStatus>(R, "getServiceDomainStatus");

    Add<MAskForContact>(R, "askForContact", [](MAskForContact& m, TMetaList& d) {
        TKeyValueList& l = Item0(d);
        Num(l, "contactId", m.FContactId);
        Id(l, "domainName", m.FDomainName);
    });
    Add<MCreateCall>(R, "createCall", [](MCreateCall& m, TMetaList& d) {
        TKeyValueList& l = Item0(d);
        Id(l, "contactSourceType", m.FContactSourceType);
        // Agent name and destination address are tested separately: whichever is filled is
        // written, and nothing here stops both or neither from going out.
        LitSet(l, "agentName", m.FAgentName);
        LitSet(l, "destinationAddress", m.FDestinationAddress);
        Id(l, "option", m.FOption);
    });
    Add<MCreateCallByRequirement>(R, "createCallByRequirement", [](MCreateCallByRequirement& m, TMetaList& d) {
        TKeyValueList& l = Item0(d);
        LitSet(l, "subAreaName", m.FSubAreaName);
        Id(l, "domainName", m.FDomainName);
        Id(l, "group", m.FGroup);
        Id(l, "skill", m.FSkill);
    });
    Add<MCreateCallToAAP>(R, "createCallToAAP", [](MCreateCallToAAP& m, TMetaList& d) {
        TKeyValueList& l = Item0(d);
        Lit(l, "destinationAddress", m.FDestinationAddress);
        Num(l, "delay", m.FDelay);
        // Digits and method are passed on as the message holds them. Nothing is converted here, so
        // the two must already agree when the message is built.
        Lit(l, "digits", m.FDigits);
        Id(l, "cryptMethod", m.FCryptMethod);
    });
    Add<MCreateCallBreakThrough>(R, "createCallBreakThrough", [](MCreateCallBreakThrough& m, TMetaList& d) {
        TKeyValueList& l = Item0(d);
        Id(l, "contactSourceType", m.FContactSourceType);
        // Two layouts under one identifier. For an agent source the list ends after
        // contactSourceType and agentName; any address, presence or directory fields set on the
        // message are ignored.
        if (IsAgentSourceType(m.FContactSourceType)) {
            Lit(l, "agentName", m.FAgentName);
            return;
        }
        Lit(l, "destinationAddress", m.FDestinationAddress);
        Num(l, "type", m.FPresenceType);
        Lit(l, "casId", m.FCasId);
        Id(l, "casType", m.FCasType);
        UcDirectory(l, m.FUcDirName, m.FUcDirAccessId);
        Lit(l, "extension", m.FExtension);
        Lit(l, "comment", m.FComment);
        Lit(l, "stopTime", m.FStopTime);
    });
    Add<MDirectTransferCall>(R, "directTransferCall", [](MDirectTransferCall& m, TMetaList& d) {
        TKeyValueList& l = Item0(d);
        Num(l, "contactId", m.FContactId);
        Lit(l, "destinationAddress", m.FDestinationAddress);
        Id(l, "option", m.FOption);
    });
    Add<MInitiateInquiry>(R, "initiateInquiry", [](MInitiateInquiry& m, TMetaList& d) {
        TKeyValueList& l = Item0(d);
        Num(l, "contactId", m.FContactId);
        Id(l, "contactSourceType", m.FContactSourceType);
        LitSet(l, "agentName", m.FAgentName);
        LitSet(l, "destinationAddress", m.FDestinationAddress);
        Id(l, "option", m.FOption);
    });
    Add<MInitiateInquiryByRequirement>(R, "initiateInquiryByRequirement",
                                       [](MInitiateInquiryByRequirement& m, TMetaList& d) {
        TKeyValueList& l = Item0(d);
        Num(l, "contactId", m.FContactId);
        LitSet(l, "subAreaName", m.FSubAreaName);
        Id(l, "domainName", m.FDomainName);
        Id(l, "group", m.FGroup);
        Id(l, "skill", m.FSkill);
        Id(l, "option", m.FOption);
    });
    Add<MPlaceInQueue>(R, "placeInQueue", [](MPlaceInQueue& m, TMetaList& d) {
        TKeyValueList& l = Item0(d);
        Num(l, "contactId", m.FContactId);
        Id(l, "predefTargetDomain", m.FPredefTargetDomain);
        // The recall keys depend on a target. With neither an agent name nor a user extension,
        // withRecall is not written at all. With a target and FWithRecall false, withRecall goes
        // out as false and suppressDirectRecall is omitted, since it has a meaning only together
        // with a recall.
        if (!m.FPredefTargetAgentName.isEmpty()) {
            Lit(l, "predefTargetAgentName", m.FPredefTargetAgentName);
            Bool(l, "withRecall", m.FWithRecall);
            if (m.FWithRecall)
                Bool(l, "suppressDirectRecall", m.FSuppressDirectRecall);
        }
        // This block is independent of the agent block above. Both take the recall keys from the
        // same fields, so the values agree if both targets are filled.
        if (!m.FUserExtension.isEmpty()) {
            Lit(l, "userExtension", m.FUserExtension);
            Lit(l, "recordId", m.FRecordId);
            Id(l, "source", m.FSource);
            LitSet(l, "ucDirectoryName", m.FUcDirName);
            Bool(l, "withRecall", m.FWithRecall);
            if (m.FWithRecall)
                Bool(l, "suppressDirectRecall", m.FSuppressDirectRecall);
        }
    });
    Add<MGetPlaceInQueueStatus>(R, "getPlaceInQueueStatus", [](MGetPlaceInQueueStatus& m, TMetaList& d) {
        TKeyValueList& l = Item0(d);
        Num(l, "contactId", m.FContactId);
        Lit(l, "agentName", m.FAgentName);
    });
    Add<MSendDtmf>(R, "sendDtmf", [](MSendDtmf& m, TMetaList& d) {
        TKeyValueList& l = Item0(d);
        Lit(l, "digits", m.FXoredDigits);
        Id(l, "cryptMethod", m.FCryptMethod);
    });
    Add<MSetDtmfKey>(R, "setDtmfKey", [](MSetDtmfKey& m, TMetaList& d) {
        Lit(Item0(d), "encryptionKey", m.FEncryptionKey);
    });
    // This layout does not use Item0: the contact id is a bare number at item 0, and the key-value
    // list follows at item 1.
    Add<MChangeContactData>(R, "changeContactData", [](MChangeContactData& m, TMetaList& d) {
        d.SetAsNum(0, m.FContact);
        d.SetAsKeyValueList(1, Copy(m.FUdataList));
    });
    Add<MChangeContactDataKey>(R, "changeContactDataKey", [](MChangeContactDataKey& m, TMetaList& d) {
        TKeyValueList& l = Item0(d);
        Num(l, "contactId", m.FContactId);
        Id(l, "keyName", m.FKeyName);
        Lit(l, "newValue", m.FNewValue);
    });
    // The wire identifier differs from the class name here, so search for addCallback when
    // following this message on the wire.
    Add<MScheduleNewContact>(R, "addCallback", [](MScheduleNewContact& m, TMetaList& d) {
        d.SetAsKeyValueList(0, Copy(m.FContactDataList));
    });
    Add<MFeedback>(R, "feedback", [](MFeedback& m, TMetaList& d) {
        d.SetAsKeyValueList(0, Copy(m.FFeedbackDataList));
    });
    Add<MSubscribeWL>(R, "subscribeWL", [](MSubscribeWL& m, TMetaList& d) {
        Id(Item0(d), "domainName", m.FDomain);
        d.SetAsValueList(1, Copy(m.FContactDataList));
    });
    Add<MUnsubscribeWLs>(R, "unsubscribeWLs", [](MUnsubscribeWLs& m, TMetaList& d) {
        d.SetAsValueList(0, Copy(m.FDomainList));
    });
    Add<MConnectDialer>(R, "connectDialer", [](MConnectDialer& m, TMetaList& d) {
        Id(Item0(d), "domainName", m.FDomainName);
    });
    Add<MDialerConnectionVerified>(R, "dialerConnectionVerified", [](MDialerConnectionVerified& m, TMetaList& d) {
        Bool(Item0(d), "connected", m.FConnected);
    });
    Add<MSetWorkLevel>(R, "setWorkLevel", [](MSetWorkLevel& m, TMetaList& d) {
        // The extra key goes into a copy, so the message's service list does not gain a
        // customWorkLevel entry. With no service list, the copy starts empty and carries that key
        // alone. The key is written even when its value is empty.
        auto services = Copy(m.FServiceList);
        Lit(*services, "customWorkLevel", m.FCustomWorkLevelDBName);
        d.SetAsKeyValueList(0, std::move(services));
        d.SetAsValueList(1, Copy(m.FExcludedQueues));
    });
    Add<MSetServiceDomainStatus>(R, "setServiceDomainStatus", [](MSetServiceDomainStatus& m, TMetaList& d) {
        int index = 0;
        // Each service becomes a list of its own, named after the service, with its domains as
        // identifiers. Two services with three domains and none give items 0 and 1, the second one
        // empty. The domains pointer is used untested, so each entry has to hold a list.
        for (const auto& [service, domains] : m.FServices) {
            auto list = std::make_unique<TMetaList>(service);
            for (int i = 0; i < domains->Count(); ++i)
                list->SetAsIdentifier(i, domains->Strings(i));
            d.SetAsMetaList(index++, std::move(list));
        }
    });
}

void AddPresenceRules(TRules& R)
{
    Add<MSetAttendantMessage>(R, "setAttendantMsg", [](MSetAttendantMessage& m, TMetaList& d) {
        // With type -1 the writer stops before Item0, so the event still goes out but its data has
        // no items.
        if (m.FMsgType == -1)
            return;
        TKeyValueList& l = Item0(d);
        Num(l, "type", m.FMsgType);
        Lit(l, "comment", m.FComment);
        // Exactly one way of stating the end is sent. A duration of 30 writes duration 30 with its
        // unit and no stopTime; a duration of 0 writes stopTime and ignores the unit.
        if (m.FDuration != 0) {
            Num(l, "duration", m.FDuration);
            Id(l, "durationUnit", m.FDurationUnit);
        } else {
            Lit(l, "stopTime", m.FStopTime);
        }
    });
    Add<MSetAttendantMessageCas>(R, "setAttendantMsgCas", [](MSetAttendantMessageCas& m, TMetaList& d) {
        TKeyValueList& l = Item0(d);
        Lit(l, "casId", m.FCasId);
        // casType is literal text in this message, but an identifier in createCallBreakThrough and
        // callForward. Check the individual writer before sharing code between them.
        Lit(l, "casType", m.FCasType);
        Lit(l, "extension", m.FExtension);
        UcDirectory(l, m.FUcDirName, m.FUcDirAccessId);
        AttendanceTail(l, m);
    });
    Add<MSetAttendantMessageCasMulti>(R, "setAttendantMsgCasMulti",
                                      [](MSetAttendantMessageCasMulti& m, TMetaList& d) {
        TKeyValueList& l = Item0(d);
        Lit(l, "casType", m.FCasType);
        UcDirectory(l, m.FUcDirName, m.FUcDirAccessId);
        AttendanceTail(l, m);
        // Item 0 holds the settings common to all users, item 1 the ids they apply to.
        d.SetAsValueList(1, Literals(m.FCasIdList));
    });
    Add<MSetPresenceMessage>(R, "setPresenceMsg", [](MSetPresenceMessage& m, TMetaList& d) {
        TKeyValueList& l = Item0(d);
        Lit(l, "agentName", m.FAgentName);
        Num(l, "type", m.FMsgType);
        Lit(l, "comment", m.FComment);
        Lit(l, "stopTime", m.FStopTime);
    });
    Add<MSetPresenceMessageMulti>(R, "setPresenceMsgMulti", [](MSetPresenceMessageMulti& m, TMetaList& d) {
        TKeyValueList& l = Item0(d);
        Num(l, "type", m.FMsgType);
        Lit(l, "comment", m.FComment);
        Lit(l, "stopTime", m.FStopTime);
        d.SetAsValueList(1, Literals(m.FAgentNameList));
    });
    Add<MClearPresenceMessage>(R, "clearPresenceMsg", [](MClearPresenceMessage& m, TMetaList& d) {
        Lit(Item0(d), "agentName", m.FAgentName);
    });
    Add<MClearPresenceMessageMulti>(R, "clearPresenceMsgMulti", [](MClearPresenceMessageMulti& m, TMetaList& d) {
        d.SetAsValueList(0, Literals(m.FAgents));
    });
    Add<MAddFutureActivity>(R, "addFutureActivity", [](MAddFutureActivity& m, TMetaList& d) {
        TKeyValueList& l = Item0(d);
        Lit(l, "casUserId", m.FCasUserId);
        Lit(l, "casType", m.FCasType);
        LitSet(l, "ucDirectoryName", m.FUcDirName);
        // One of the two presence keys is always written. Unlike AttendanceTail there is no value
        // meaning no type: with an empty string id the number goes out whatever it is.
        if (!m.FCasPresenceStrId.isEmpty())
            Lit(l, "casPresenceStrId", m.FCasPresenceStrId);
        else
            Num(l, "presenceId", m.FPresenceId);
        Lit(l, "presenceComment", m.FPresenceComment);
        Lit(l, "startTime", m.FPresenceStartTime);
        Lit(l, "stopTime", m.FPresenceStopTime);
    });
    // The entry is named by activityId. No presence type is written, so a change can carry a new
    // comment and new times, but not a different type.
    Add<MChangeFutureActivity>(R, "changeFutureActivity", [](MChangeFutureActivity& m, TMetaList& d) {
        TKeyValueList& l = Item0(d);
        Lit(l, "casUserId", m.FCasUserId);
        Lit(l, "casType", m.FCasType);
        LitSet(l, "ucDirectoryName", m.FUcDirName);
        Lit(l, "activityId", m.FActivityId);
        Lit(l, "presenceComment", m.FPresenceComment);
        Lit(l, "startTime", m.FPresenceStartTime);
        Lit(l, "stopTime", m.FPresenceStopTime);
    });
    Add<MDeleteFutureActivity>(R, "deleteFutureActivity", [](MDeleteFutureActivity& m, TMetaList& d) {
        TKeyValueList& l = Item0(d);
        Lit(l, "casUserId", m.FCasUserId);
        Lit(l, "casType", m.FCasType);
        LitSet(l, "ucDirectoryName", m.FUcDirName);
        Lit(l, "activityId", m.FActivityId);
    });
    Add<MGetFutureActivities>(R, "getFutureActivities", [](MGetFutureActivities& m, TMetaList& d) {
        TKeyValueList& l = Item0(d);
        Lit(l, "recordId", m.FRecordId);
        Id(l, "source", m.FSource);
        LitSet(l, "ucDirectoryName", m.FUcDirName);
    });
    Add<MCallForward>(R, "callForward", [](MCallForward& m, TMetaList& d) {
        TKeyValueList& l = Item0(d);
        Id(l, "casType", m.FCasType);
        // The extension takes precedence: the user id is sent only when there is no extension, and
        // then even if it is empty.
        if (!m.FCasExtension.isEmpty())
            Lit(l, "casExtension", m.FCasExtension);
        else
            Lit(l, "casUserId", m.FCasUserId);
        Num(l, "callForwardingType", m.FCallForwardingType);
        // Sent as the integer 1 or 0, not through Bool, so the value's kind on the wire is a
        // number.
        Num(l, "callForwardingActivate", m.FCallForwardingActivate ? 1 : 0);
        UcDirectory(l, m.FUcDirName, m.FUcDirAccessId);
        // Switching forwarding off sends no destination, even if the message still holds one.
        if (m.FCallForwardingActivate)
            Lit(l, "destination", m.FDestination);
    });
    Add<MGetUserPresence>(R, "getUserPresence", [](MGetUserPresence& m, TMetaList& d) {
        // One level deeper than the other requests: item 0 of the data is an unnamed list, which
        // in turn holds the key-value list at 0 and the users at 1. The inner parts are filled
        // before they are moved into their parent, because the local pointers are null afterwards.
        auto inner = std::make_unique<TMetaList>();
        auto l = std::make_unique<TKeyValueList>();
        Id(*l, "source", m.FSource);
        LitSet(*l, "ucDirectoryName", m.FUcDirName);
        LitSet(*l, "ucDirectoryAccessId", m.FUcDirAccessId);
        inner->SetAsKeyValueList(0, std::move(l));
        inner->SetAsValueList(1, Literals(m.FUserList));
        d.SetAsMetaList(0, std::move(inner));
    });
    Add<MGetUcPresenceTypes>(R, "getUcPresenceTypes", [](MGetUcPresenceTypes& m, TMetaList& d) {
        TKeyValueList& l = Item0(d);
        Id(l, "source", m.FSource);
        LitSet(l, "ucDirectoryName", m.FUcDirName);
    });
    Add<MGetOperatorMessages>(R, "getOperatorMessages", [](MGetOperatorMessages& m, TMetaList& d) {
        TKeyValueList& l = Item0(d);
        Lit(l, "userId", m.FUserId);
        Id(l, "sourceType", m.FSourceType);
        // userSource accompanies only this one source type; the comparison is case-sensitive. For
        // other types a value in FUserSource is not sent.
        if (m.FSourceType == QLatin1StringView("userExtension"))
            Lit(l, "userSource", m.FUserSource);
        LitSet(l, "ucDirectoryName", m.FUcDirName);
        LitSet(l, "ucDirectoryAccessId", m.FUcDirAccessId);
    });
    Add<MForceUnregisterUser>(R, "forceUnregisterUser", [](MForceUnregisterUser& m, TMetaList& d) {
        Lit(Item0(d), "agentName", m.FAgentName);
    });
}

void AddDirectoryRules(TRules& R)
{
    Add<MGetExtendedUserInfo>(R, "getExtendedUserInfo", [](MGetExtendedUserInfo& m, TMetaList& d) {
        d.SetAsValueList(0, Literals(m.FUserList));
    });
    Add<MGetLineStatus>(R, "getLineStatus", [](MGetLineStatus& m, TMetaList& d) {
        if (!m.FDnList)
            return;
        // Output positions are counted separately from input positions, so skipped items leave no
        // gap. If items 0 and 2 are key-value lists and item 1 is something else, they go out as
        // items 0 and 1.
        int index = 0;
        for (int i = 0; i < m.FDnList->Count(); ++i) {
            if (m.FDnList->GetItemType(i) == itKeyValueList)
                d.SetAsKeyValueList(index++, TKeyValueList::CreateCopy(*m.FDnList->GetAsKeyValueList(i)));
        }
    });
    Add<MGetQueueInfo>(R, "getQueueInfo", [](MGetQueueInfo& m, TMetaList& d) {
        // Both lists are moved out of the message, so it can be translated once with its content.
        // The second list stays at item 1 even when the first is null.
        d.SetAsValueList(0, Take(m.FDomainNameList));
        d.SetAsValueList(1, Take(m.FParameterList));
    });
    Add<MGetInquiryAgentInfo>(R, "getInquiryAgentInfo", [](MGetInquiryAgentInfo& m, TMetaList& d) {
        TKeyValueList& l = Item0(d);
        LitSet(l, "subAreaName", m.FSubAreaName);
        Id(l, "domainName", m.FDomainName);
        Id(l, "skill", m.FSkillName);
    });
    Add<MSearchUserInfo>(R, "searchUserInfo", [](MSearchUserInfo& m, TMetaList& d) {
        TKeyValueList& l = Item0(d);
        Num(l, "searchId", m.FSearchId);
        Lit(l, "logicalOperator", m.FLogicalOperator);
        LitSet(l, "agentName", m.FAgentName);
        LitSet(l, "subAreaName", m.FSubAreaName);
        Id(l, "domainName", m.FDomainName);
        Id(l, "groupName", m.FGroupName);
        Id(l, "skillName", m.FSkillName);
        Bool(l, "includeUnregistered", m.FIncludeUnregistered);
        Bool(l, "onlyReady", m.FOnlyReady);
        Bool(l, "inquirableSubset", m.FInquirableSubset);
        Id(l, "pqSubset", m.FPQSubset);
        Id(l, "source", m.FSource);
        Lit(l, "noDuplicateField", m.FNoDuplicates);
        LitSet(l, "directory", m.FDirectory);
        UcDirectory(l, m.FUcDirName, m.FUcDirAccessId);
        // Items 1 and 2 are written even when their lists are null, as empty lists, because the
        // columns are found by position after them.
        d.SetAsValueList(1, Copy(m.FPhonebookIdList));
        d.SetAsValueList(2, Copy(m.FReturnFieldsList));
        if (!m.FColumnList)
            return;
        // Columns start behind the three fixed items: two key-value columns become items 3 and 4.
        // As in getLineStatus, items of another kind are skipped without leaving a gap.
        int index = 3;
        for (int i = 0; i < m.FColumnList->Count(); ++i) {
            if (m.FColumnList->GetItemType(i) == itKeyValueList)
                d.SetAsKeyValueList(index++, TKeyValueList::CreateCopy(*m.FColumnList->GetAsKeyValueList(i)));
        }
    });
    Add<MSearchUserInfoMultiText>(R, "searchUserInfoMultiText", [](MSearchUserInfoMultiText& m, TMetaList& d) {
        TKeyValueList& l = Item0(d);
        Num(l, "searchId", m.FSearchId);
        LitSet(l, "agentName", m.FAgentName);
        LitSet(l, "subAreaName", m.FSubAreaName);
        Id(l, "groupName", m.FGroupName);
        Id(l, "skillName", m.FSkillName);
        Id(l, "domainName", m.FDomainName);
        Bool(l, "includeUnregistered", m.FIncludeUnregistered);
        Bool(l, "onlyReady", m.FOnlyReady);
        Bool(l, "inquirableSubset", m.FInquirableSubset);
        Id(l, "pqSubset", m.FPQSubset);
        Id(l, "source", m.FSource);
        LitSet(l, "ucDirectoryName", m.FUcDirName);
        Lit(l, "searchText", m.FSearchText);
        // Present only as true. When the search is not phonetic the key is missing, unlike the
        // other flags here, which are written as false.
        if (m.FPhonetic)
            Bool(l, "phoneticSearch", true);
        d.SetAsValueList(1, Copy(m.FPhonebookIdList));
    });
}

void AddMessagingRules(TRules& R)
{
    Add<MMessage>(R, "message", [](MMessage& m, TMetaList& d) {
        TKeyValueList& l = Item0(d);
        Id(l, "destinationType", m.FDestinationType);
        Lit(l, "destinationAddress", m.FDestinationAddress);
        // Directory name and access id are tested one by one here, not through UcDirectory: an
        // access id can go out without a name, and an empty one is left out.
        LitSet(l, "ucDirectoryName", m.FUcDirName);
        LitSet(l, "ucDirectoryAccessId", m.FUcDirAccessId);
        Lit(l, "text", m.FText);
        Bool(l, "confirmWhenRead", m.FConfirmWhenRead);
    });
    Add<MMessageRead>(R, "messageRead", [](MMessageRead& m, TMetaList& d) {
        Lit(Item0(d), "destinationAgentName", m.FDestinationAgentName);
    });
    Add<MSendChatEntry>(R, "sendChatEntry", [](MSendChatEntry& m, TMetaList& d) {
        TKeyValueList& l = Item0(d);
        Num(l, "contactId", m.FContactId);
        Lit(l, "text", m.FText);
    });
    Add<MSendChatPenStatus>(R, "sendChatPenStatus", [](MSendChatPenStatus& m, TMetaList& d) {
        TKeyValueList& l = Item0(d);
        Num(l, "contactId", m.FContactId);
        Id(l, "status", m.FIsTyping ? QStringLiteral("on") : QStringLiteral("off"));
    });
    Add<MSendSms>(R, "sendSms", [](MSendSms& m, TMetaList& d) {
        TKeyValueList& l = Item0(d);
        Lit(l, "destAddress", m.FDestinationAddress);
        // The SMS text is encoded on its way out, so the message should hold plain text; encoding
        // it earlier would apply the encoding twice.
        Lit(l, "smsText", EncodeSmsText(m.FText));
        LitSet(l, "origAddress", m.FOrigAddress);
    });
    Add<MSendMail>(R, "sendMail", [](MSendMail& m, TMetaList& d) {
        d.SetAsValueList(0, Copy(m.FToList));
        d.SetAsKeyValueList(1, Copy(m.FData));
    });
    Add<MGetMail>(R, "getMail", [](MGetMail& m, TMetaList& d) { d.SetAsKeyValueList(0, Copy(m.FData)); });
    Add<MSendCopy>(R, "sendCopy", [](MSendCopy& m, TMetaList& d) { d.SetAsKeyValueList(0, Copy(m.FData)); });
    Add<MDeleteEmails>(R, "deleteEmails", [](MDeleteEmails& m, TMetaList& d) {
        d.SetAsValueList(0, Take(m.FContactIdList));
    });
    Add<MDeliverData>(R, "deliverData", [](MDeliverData& m, TMetaList& d) {
        TKeyValueList& l = Item0(d);
        // A contact id of 1 or more identifies the data; anything lower falls back to the text id.
        // So 0 and -1 write id, while 1 writes contactId. Exactly one of the two keys is sent, and
        // getData below follows the same rule.
        if (m.FContactId < 1)
            Lit(l, "id", m.FId);
        else
            Num(l, "contactId", m.FContactId);
        Num(l, "size", m.FSize);
        Num(l, "soFar", m.FSoFar);
        Id(l, "dataName", m.FDataName);
        Lit(l, "text", m.FText);
    });
    Add<MGetData>(R, "getData", [](MGetData& m, TMetaList& d) {
        TKeyValueList& l = Item0(d);
        if (m.FContactId < 1)
            Lit(l, "id", m.FId);
        else
            Num(l, "contactId", m.FContactId);
        Id(l, "dataName", m.FDataName);
        // FMode is used directly as an index and is not range-checked: it must be 0, 1 or 2,
        // giving clear, continue or cancel. A new mode needs its word added at the matching
        // position.
        static const char* const modes[] = {"clear", "continue", "cancel"};
        Id(l, "mode", QString::fromLatin1(modes[m.FMode]));
    });
    Add<MSpellCheck>(R, "spellCheck", [](MSpellCheck& m, TMetaList& d) {
        Lit(Item0(d), "language", m.FLanguage);
        // The word list is moved, not copied, so the message no longer has it after translation.
        d.SetAsValueList(1, Take(m.FWords));
    });
    Add<MAddPersonalWord>(R, "addPersonalWord", [](MAddPersonalWord& m, TMetaList& d) {
        TKeyValueList& l = Item0(d);
        Lit(l, "language", m.FLanguage);
        Lit(l, "wordToAdd", m.FWord);
    });
}

void AddOtherRules(TRules& R)
{
    Add<MCallStoredProc>(R, "callStoredProc", [](MCallStoredProc& m, TMetaList& d) {
        TKeyValueList& l = Item0(d);
        Lit(l, "name", m.FSPName);
        Lit(l, "requestId", m.FRequestId);
        // Input parameters belong at item 1 and output parameters at item 2, whichever are
        // present. With no input list the output list still goes to item 2, so the position tells
        // the two apart.
        if (m.FInParams)
            d.SetAsMetaList(1, TMetaList::CreateCopy(*m.FInParams));
        if (m.FOutParams)
            d.SetAsMetaList(2, TMetaList::CreateCopy(*m.FOutParams));
    });
    Add<MBriskoSettingsChanged>(R, "briskoSettingsChanged", [](MBriskoSettingsChanged& m, TMetaList& d) {
        // The subsystem is a plain list entry without a key, so this writer builds a value list in
        // place of Item0.
        auto list = std::make_unique<TValueList>();
        list->SetAsIdentifier(0, m.FSubsystem);
        d.SetAsValueList(0, std::move(list));
    });
    Add<MSetPreferredTerminal>(R, "setPreferredTerminal", [](MSetPreferredTerminal& m, TMetaList& d) {
        Id(Item0(d), "type", m.FPreferredTerminal);
    });
    Add<MStopCobrowsing>(R, "stopCobrowsing", [](MStopCobrowsing& m, TMetaList& d) {
        Lit(Item0(d), "sessionKey", m.FSessionKey);
    });
}

// Built on the first call under the language's thread-safe static initialization and const from
// then on, which is why lookups need no lock. The order of the Add calls matters only if two of
// them name the same class: the last one would win. A new message class needs its rule in one of
// these functions.
const TRules& Rules()
{
    static const TRules rules = [] {
        TRules r;
        AddSessionRules(r);
        AddContactRules(r);
        AddPresenceRules(r);
        AddDirectoryRules(r);
        AddMessagingRules(r);
        AddOtherRules(r);
        return r;
    }();
    return rules;
}

// typeid on a reference to a polymorphic object gives its real class, so the lookup works from a
// base reference. The returned pointer stays valid because the map does not change after it is
// built. Null means the class has no rule.
const TWriteRule* RuleOf(const TQxMessage& Msg)
{
    const auto it = Rules().find(std::type_index(typeid(Msg)));
    return it == Rules().end() ? nullptr : &it->second;
}

QString TrueFalse(bool Value)
{
    // The classic Boolean-to-text form.
    return Value ? QStringLiteral("-1") : QStringLiteral("0");
}

} // namespace

// The identifier is the key of a row, while the class name may repeat: announceVIPContact and
// removeVIPContact both name MAnnounceVIPContact. The reference is to the table itself, not to a
// copy.
const std::vector<TGUIProtocol::TIncoming>& TGUIProtocol::IncomingIdentifiers()
{
    return GIncoming;
}

// Returns false, changing nothing, for an identifier that is not in the incoming table. Otherwise
// a factory replaces any earlier one for that identifier, and an empty factory removes the entry;
// removing one that is not there also returns true.
bool TGUIProtocol::RegisterFactory(const QString& Identifier, TGUIMessageFactory Factory)
{
    if (!InTable(Identifier))
        return false;
    TFactories& f = Factories();
    // Exclusive, because insert and remove may reorganize the hash while ports are looking up in
    // it. The table check above needs no lock, as the table is constant.
    std::unique_lock lock(f.Lock);
    if (Factory)
        f.ByIdentifier.insert(Identifier, std::move(Factory));
    else
        f.ByIdentifier.remove(Identifier);
    return true;
}

std::unique_ptr<TQxMessage> TGUIProtocol::APIToOwnerMsg(const TVevodavevMsg& Msg, IQxMsgHandler* Port)
{
    // A message without data gets an empty identifier and so takes the same path as an unknown
    // one, instead of dereferencing null.
    const QString identifier = Msg.Data() ? Msg.Data()->Identifier() : QString();
    TGUIMessageFactory factory;
    {
        // The factory is copied out under the shared lock and called after the lock is released. A
        // slow factory therefore does not hold up registration, and one that calls RegisterFactory
        // itself does not deadlock. If the entry is replaced meanwhile, this call finishes with
        // its copy.
        TFactories& f = Factories();
        std::shared_lock lock(f.Lock);
        const auto it = f.ByIdentifier.constFind(identifier);
        if (it != f.ByIdentifier.constEnd())
            factory = it.value();
    }
    // Also reached for an identifier that is in the table but has no factory registered yet, so
    // this log entry can mean a missing registration as well as a foreign message.
    if (!factory) {
        Log(TLogType::Error, LogModule(), QStringLiteral("APIToOwnerMsg"),
            QStringLiteral("unknown identifier"), {identifier});
        return nullptr;
    }
    return factory(Msg, Port);
}

// Does not take ownership of Msg, but may change it: writers that use Take empty the lists they
// send. The caller gets null both for a null message and for a class without a rule.
std::unique_ptr<TVevodavevMsg> TGUIProtocol::OwnerToAPIMsg(TQxMessage* Msg)
{
    if (!Msg) {
        Log(TLogType::Debug, LogModule(), QStringLiteral("OwnerToAPIMsg"), QStringLiteral("message is nil"));
        return nullptr;
    }
    const TWriteRule* rule = RuleOf(*Msg);
    if (!rule) {
        // The log names the class and shows whether it is a synchronous or an asynchronous
        // message, -1 for yes and 0 for no. The last flag is fixed, since any message arriving
        // here is a TQxMessage.
        Log(TLogType::Error, LogModule(), QStringLiteral("OwnerToAPIMsg"), QStringLiteral("unknown message"),
            {QStringLiteral("ClassName = ") + Msg->ClassName(),
             QStringLiteral("SyncMsg: ") + TrueFalse(dynamic_cast<TSyncMsg*>(Msg) != nullptr),
             QStringLiteral(" AsyncMsg: ") + TrueFalse(dynamic_cast<TAsyncMsg*>(Msg) != nullptr),
             QStringLiteral(" TQxMsg: ") + TrueFalse(true)});
        return nullptr;
    }
    // The rule's Request flag is used only here, to choose the header kind; the data is written
    // the same way for both kinds.
    auto header = THeader::CreateEmpty(rule->Request ? QStringLiteral("request") : QStringLiteral("event"),
                                       QStringLiteral("ok"));
    header->SetAsLiteral(2, QStringLiteral("F"));
    auto data = std::make_unique<TMetaList>(rule->Wire);
    // The data has to be filled before it is moved into the message below. A writer may add
    // nothing; the message is still sent with its identifier.
    rule->Write(*Msg, *data);
    return std::make_unique<TVevodavevMsg>(std::move(data), std::move(header));
}

// Uses the same lookup as OwnerToAPIMsg but runs no writer, so the message stays unchanged. An
// empty result means the class has no rule and would not be translated.
QString TGUIProtocol::WireIdentifier(const TQxMessage& Msg)
{
    const TWriteRule* rule = RuleOf(Msg);
    return rule ? rule->Wire : QString();
}
