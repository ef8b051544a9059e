/*
 * Translates between the telephony server's protocol messages and the module's message objects,
 * and holds the program's one port. A received message goes through APIToOwnerMsg, which looks its
 * data identifier up in a constant table of factories and builds the matching object. An outgoing
 * object goes through OwnerToAPIMsg to WriteOwnerMsg, a chain of class tests that ends in a header
 * and a named data list, with or without keys. The port sits in an owning pointer guarded by a
 * mutex, with an atomic copy beside it that TelePort() reads without locking.
 */
#include "agent/telephony/TelePortU.h"

#include "agent/telephony/QxFsmU.h"
#include "agent/telephony/TelephonyMsgU.h"
#include "agent/telephony/TelephonyServerMsgU.h"

#include "QxCommon/LogU.h"

#include <atomic>
#include <functional>
#include <map>
#include <mutex>

// Inside the namespace, the operation names are the telephony module's (the agent core has
// requests of the same names).
namespace telephony {
namespace {

// ---------------------------------------------------------------------------------------------
// Received protocol messages, by data identifier

using TFactory = std::function<std::unique_ptr<TQxMessage>(IQxMsgHandler*, const TVevodavevMsg&)>;

// T needs a constructor taking the reply-to and the received message, and must derive from
// TQxMessage, because the std::function converts the unique_ptr<T> to the base pointer on return.
// The lambda captures nothing, so one factory serves every port.
template <class T>
TFactory Make()
{
    return [](IQxMsgHandler* Port, const TVevodavevMsg& Msg) { return std::make_unique<T>(Port, Msg); };
}

// The table is built on the first call, which C++ makes thread-safe for a local static, and stays
// constant afterwards, so lookups need no lock. Keys compare case-sensitively: "makecall" would
// not find "makeCall". Keep the operation names equal to those in OperationWireName, which names a
// failed operation to the server by the same text.
const std::map<QString, TFactory>& Factories()
{
    // Answers arrive under the identifier of the request they belong to: WriteOwnerMsg sends
    // "connectTelephony", "initRequest" and "createContactId", and the same three identifiers
    // received here become MConnectTelephonyReply, MInitReply and MContactIdCreated.
    static const std::map<QString, TFactory> factories = {
        {QStringLiteral("makeCall"), Make<MMakeCall>()},
        {QStringLiteral("acceptIncCall"), Make<MAcceptIncCall>()},
        {QStringLiteral("dropCall"), Make<MDropCall>()},
        {QStringLiteral("muteCall"), Make<MMuteCall>()},
        {QStringLiteral("unmuteCall"), Make<MUnMuteCall>()},
        {QStringLiteral("directTransferCall"), Make<MDirectTransferCall>()},
        {QStringLiteral("sendDtmf"), Make<MSendDtmf>()},
        {QStringLiteral("alternateCalls"), Make<MAlternateCalls>()},
        {QStringLiteral("transferCall"), Make<MTransferCall>()},
        {QStringLiteral("transferCallAssoc"), Make<MTransferCallAssoc>()},
        {QStringLiteral("makeConference"), Make<MMakeConference>()},
        {QStringLiteral("makeConferenceAssoc"), Make<MMakeConferenceAssoc>()},
        {QStringLiteral("retrieveCall"), Make<MRetrieveCall>()},
        {QStringLiteral("retrieveCallAssoc"), Make<MRetrieveCallAssoc>()},
        {QStringLiteral("retrieveAssoc"), Make<MRetrieveAssoc>()},
        {QStringLiteral("retrievePark"), Make<MRetrievePark>()},
        {QStringLiteral("retrievePlaceInQueue"), Make<MRetrievePlaceInQueue>()},
        {QStringLiteral("initiateInquiry"), Make<MInitiateInquiry>()},
        {QStringLiteral("initiateAssoc"), Make<MInitiateAssoc>()},
        {QStringLiteral("initiatePark"), Make<MInitiatePark>()},
        {QStringLiteral("initiatePlaceInQueue"), Make<MInitiatePlaceInQueue>()},
        {QStringLiteral("parkContact"), Make<MParkContact>()},
        {QStringLiteral("placeInQueue"), Make<MPlaceInQueue>()},
        {QStringLiteral("updateContactId"), Make<MUpdateContactId>()},
        {QStringLiteral("createContactId"), Make<MContactIdCreated>()},
        {QStringLiteral("connectTelephony"), Make<MConnectTelephonyReply>()},
        {QStringLiteral("initRequest"), Make<MInitReply>()},
        {QStringLiteral("agentGUIRegistered"), Make<MAgentGUIRegistered>()},
        {QStringLiteral("unregister"), Make<MUnregister>()},
    };
    return factories;
}

// ---------------------------------------------------------------------------------------------
// Message objects to protocol messages

// Header: kind, the identifier "ok", the literal "F"; data named by the identifier.
std::unique_ptr<TVevodavevMsg> NewApiMsg(const char* Kind, const char* Identifier,
                                         std::unique_ptr<TKeyValueList> Keys = nullptr)
{
    auto header = std::make_unique<THeader>();
    header->SetAsIdentifier(0, QString::fromLatin1(Kind));
    header->SetAsIdentifier(1, QStringLiteral("ok"));
    header->SetAsLiteral(2, QStringLiteral("F"));
    auto data = std::make_unique<TMetaList>(QString::fromLatin1(Identifier));
    // Without keys the data list has its name but no item 0, as with "unregister". Code that reads
    // such a message has to check the item count first, as ApiKeys does.
    if (Keys)
        data->SetAsKeyValueList(0, std::move(Keys));
    return std::make_unique<TVevodavevMsg>(std::move(data), std::move(header));
}

void Number(TKeyValueList& Keys, const char* Key, int Value)
{
    Keys.SetAsNum(QString::fromLatin1(Key), Value);
}

// For events that concern a single call. The contact id is written even when it is 0, so the key
// is present in each message built here.
std::unique_ptr<TVevodavevMsg> Event(const char* Identifier, const TTelephonyBaseMsg& Msg)
{
    auto keys = std::make_unique<TKeyValueList>();
    Number(*keys, "contactId", Msg.ContactId());
    return NewApiMsg("event", Identifier, std::move(keys));
}

// The caller's keys give the two ids their roles. For "callsAlternated", a message with
// ContactId() 7 and ContactIdSecondCall() 9 goes out as contactIdActive 7 and contactIdParked 9;
// swapping the keys would swap the calls for the server.
std::unique_ptr<TVevodavevMsg> TwoCallEvent(const char* Identifier, const char* Key1, const char* Key2,
                                            const TTelephonyTwoCallsEventMsg& Msg)
{
    auto keys = std::make_unique<TKeyValueList>();
    Number(*keys, Key1, Msg.ContactId());
    Number(*keys, Key2, Msg.ContactIdSecondCall());
    return NewApiMsg("event", Identifier, std::move(keys));
}

std::unique_ptr<TVevodavevMsg> FirstInquiryEvent(const char* Identifier, const TTelephonyTwoCallsEventMsg& Msg)
{
    return TwoCallEvent(Identifier, "contactIdFirst", "contactIdInquiry", Msg);
}

// A dynamic_cast matches descendants of T as well as T itself, and gives nullptr for a null
// message. That is why a derived class must be tested before its base in WriteOwnerMsg.
template <class T>
const T* As(const TQxMessage* Msg)
{
    return dynamic_cast<const T*>(Msg);
}

// The first matching row of the wire table; the order matters where classes descend from
// each other.
std::unique_ptr<TVevodavevMsg> WriteOwnerMsg(const TQxMessage* M)
{
    // Each matching test returns at once, so one object yields at most one protocol message. A new
    // message class needs its own row here, placed before the row of any class it descends from;
    // otherwise it is sent as its base or not at all.
    if (const auto* m = As<MInitRequest>(M)) {
        auto keys = std::make_unique<TKeyValueList>();
        keys->SetAsLiteral(QStringLiteral("workPlaceId"), m->FWorkPlaceId);
        keys->SetAsIdentifier(QStringLiteral("client"), m->FClient);
        keys->SetAsLiteral(QStringLiteral("product"), m->FProduct);
        keys->SetAsLiteral(QStringLiteral("version"), m->FVersion);
        return NewApiMsg("request", "initRequest", std::move(keys));
    }
    if (const auto* m = As<MConnectTelephony>(M)) {
        auto keys = std::make_unique<TKeyValueList>();
        keys->SetAsLiteral(QStringLiteral("dn"), m->Dn());
        keys->SetAsIdentifier(QStringLiteral("telephonyResult"), m->TelephonyResult());
        keys->SetAsInteger(QStringLiteral("errorId"), m->ErrorId());
        // The server is not told the provider's description.
        keys->SetAsLiteral(QStringLiteral("providerInfo"), QString());
        return NewApiMsg("request", "connectTelephony", std::move(keys));
    }
    if (const auto* m = As<MRegisterTelephony>(M)) {
        auto keys = std::make_unique<TKeyValueList>();
        keys->SetAsIdentifier(QStringLiteral("dnStatus"), m->DnStatusAsString());
        keys->SetAsLiteral(QStringLiteral("encryptionKey"), m->EncryptionKey());
        return NewApiMsg("event", "registerTelephony", std::move(keys));
    }
    // MUnregister, MUnregisterTelephony and MUnregisterAndTerminate all leave as the same
    // "unregister" event without keys, so the server cannot tell from the message which of them
    // was posted.
    if (As<MUnregister>(M))
        return NewApiMsg("event", "unregister");
    if (const auto* m = As<MCreateContactId>(M)) {
        auto keys = std::make_unique<TKeyValueList>();
        keys->SetAsIdentifier(QStringLiteral("reason"), m->Reason());
        return NewApiMsg("request", "createContactId", std::move(keys));
    }
    // From here to "ringbackDetected" the events differ only in their identifier: each carries the
    // one contact id.
    if (const auto* m = As<MBusyDetected>(M))
        return Event("busyDetected", *m);
    if (const auto* m = As<MCallDropped>(M))
        return Event("callDropped", *m);
    if (const auto* m = As<MCallConnected>(M))
        return Event("callConnected", *m);
    if (const auto* m = As<MCallMuted>(M))
        return Event("callMuted", *m);
    if (const auto* m = As<MCallUnMuted>(M))
        return Event("callUnmuted", *m);
    if (const auto* m = As<MContactParked>(M))
        return Event("contactParked", *m);
    if (const auto* m = As<MDtmfSent>(M))
        return Event("dtmfSent", *m);
    if (const auto* m = As<MPlacedInQueue>(M))
        return Event("placedInQueue", *m);
    if (const auto* m = As<MSpecialInfoDetected>(M))
        return Event("specialInfoDetected", *m);
    if (const auto* m = As<MRingbackDetected>(M))
        return Event("ringbackDetected", *m);
    // These rows need a class derived from TTelephonyTwoCallsEventMsg, since both ids are read
    // through it. The "Assoc" classes are tested ahead of their plain counterparts.
    if (const auto* m = As<MConferenceAssocCompleted>(M))
        return FirstInquiryEvent("conferenceAssocCompleted", *m);
    if (const auto* m = As<MConferenceCompleted>(M))
        return FirstInquiryEvent("conferenceCompleted", *m);
    if (const auto* m = As<MCallAssocRetrieved>(M))
        return FirstInquiryEvent("callAssocRetrieved", *m);
    if (const auto* m = As<MAssocRetrieved>(M))
        return FirstInquiryEvent("assocRetrieved", *m);
    if (const auto* m = As<MParkRetrieved>(M))
        return FirstInquiryEvent("parkRetrieved", *m);
    if (const auto* m = As<MPlaceInQueueRetrieved>(M))
        return FirstInquiryEvent("placeInQueueRetrieved", *m);
    if (const auto* m = As<MCallRetrieved>(M))
        return FirstInquiryEvent("callRetrieved", *m);
    if (const auto* m = As<MAssocInitiated>(M))
        return FirstInquiryEvent("assocInitiated", *m);
    if (const auto* m = As<MParkInitiated>(M))
        return FirstInquiryEvent("parkInitiated", *m);
    if (const auto* m = As<MPlaceInQueueInitiated>(M))
        return FirstInquiryEvent("placeInQueueInitiated", *m);
    // Neither call is named as first or inquiry here: the keys tell which one is active and which
    // one is parked after the change.
    if (const auto* m = As<MCallsAlternated>(M))
        return TwoCallEvent("callsAlternated", "contactIdActive", "contactIdParked", *m);
    if (const auto* m = As<MOffHook>(M))
        return Event("offHook", *m);
    if (const auto* m = As<MRingingDetected>(M)) {
        auto keys = std::make_unique<TKeyValueList>();
        Number(*keys, "contactId", m->ContactId());
        keys->SetAsLiteral(QStringLiteral("ani"), m->Ani());
        return NewApiMsg("event", "ringingDetected", std::move(keys));
    }
    if (const auto* m = As<MCallAssocTransferred>(M))
        return FirstInquiryEvent("callAssocTransferred", *m);
    if (const auto* m = As<MCallTransferred>(M))
        return FirstInquiryEvent("callTransferred", *m);
    // This event has no "contactId" key. The server gets the old and the new id side by side and
    // can carry its record over from one to the other.
    if (const auto* m = As<MContactIdUpdated>(M)) {
        auto keys = std::make_unique<TKeyValueList>();
        Number(*keys, "contactIdOld", m->ContactIdOld());
        Number(*keys, "contactIdNew", m->ContactIdNew());
        return NewApiMsg("event", "contactIdUpdated", std::move(keys));
    }
    if (As<MUnregisterTelephony>(M))
        return NewApiMsg("event", "unregister");
    if (As<MUnregisterAndTerminate>(M))
        return NewApiMsg("event", "unregister");
    // ActiveOperation() is already a wire name at this point, because SetActiveOperation
    // translated it from the class name. It is written even when empty, whereas an empty TAPI
    // function name leaves its key out.
    if (const auto* m = As<TOperationFailedMsg>(M)) {
        auto keys = std::make_unique<TKeyValueList>();
        Number(*keys, "errorNum", m->ErrorNum());
        keys->SetAsIdentifier(QStringLiteral("activeOperation"), m->ActiveOperation());
        if (!m->TapiFunction().isEmpty())
            keys->SetAsLiteral(QStringLiteral("tapiFunction"), m->TapiFunction());
        keys->SetAsIdentifier(QStringLiteral("reason"), m->ReasonAsString());
        // An id of 0 means no call, so the id and its state are left out as a pair. With
        // ContactId1() 5 and ContactId2() 0 the message has contactId1 and state1 but neither
        // contactId2 nor state2, even if State2() holds text.
        if (m->ContactId1() != 0) {
            Number(*keys, "contactId1", m->ContactId1());
            keys->SetAsIdentifier(QStringLiteral("state1"), m->State1());
        }
        if (m->ContactId2() != 0) {
            Number(*keys, "contactId2", m->ContactId2());
            keys->SetAsIdentifier(QStringLiteral("state2"), m->State2());
        }
        return NewApiMsg("event", "operationFailed", std::move(keys));
    }
    return nullptr;
}

// ---------------------------------------------------------------------------------------------
// The program's port

std::mutex GTelePortLock;
// The owner and the atomic pointer change together under the lock, so that they agree whenever the
// lock is free.
std::unique_ptr<TTelePort> GTelePortOwned; // guarded by GTelePortLock
std::atomic<TTelePort*> GTelePort{nullptr};

} // namespace
} // namespace telephony

using telephony::GTelePort;
using telephony::GTelePortLock;
using telephony::GTelePortOwned;

TTelePort::TTelePort(IQxMsgHandler* Owner, const IQxClock& Clock) : TQxPort(Owner, Clock) {}

TTelePort::~TTelePort()
{
    // The body calls this class's translations: it must end before this part goes.
    Shutdown();
}

void TTelePort::Execute()
{
    // The log and the thread id are set up before the base Execute, which keeps the thread in the
    // port's loop; a step placed after it would run only once the loop had ended. Without a master
    // logger no log is created, but the id is still published.
    if (auto* master = MasterLogger())
        master->CreateLog(QStringLiteral("Telephony"));
    SetTelePortThreadId(ThreadID());
    Log(TLogType::Debug, ClassName(), QStringLiteral("Execute"),
        QStringLiteral("Telephony log created, version number:"), {QString()});
    TQxPort::Execute();
}

std::unique_ptr<TQxMessage> TTelePort::APIToOwnerMsg(const TVevodavevMsg& Msg)
{
    // A message without data gets an empty identifier, which has no row in the table, so it ends
    // as MUnknownOperation like any other unlisted one.
    const QString id = Msg.Data() ? Msg.Data()->Identifier() : QString();
    const auto& factories = telephony::Factories();
    const auto it = factories.find(id);
    if (it == factories.end())
        return std::make_unique<telephony::MUnknownOperation>(this, Msg);
    return it->second(this, Msg);
}

std::unique_ptr<TVevodavevMsg> TTelePort::OwnerToAPIMsg(TQxMessage* Msg)
{
    // A null message and a class without a row both end in nullptr and the same log entry; the
    // entry tells them apart by "nil" or the class name.
    auto api = Msg ? telephony::WriteOwnerMsg(Msg) : nullptr;
    if (!api)
        PortLog(true, QStringLiteral("OwnerToAPIMsg"), QStringLiteral("Invalid message"),
                {Msg ? Msg->ClassName() : QStringLiteral("nil")});
    return api;
}

// The lock-free read hands out no ownership. The pointer is good only while the module keeps the
// port, so don't store it beyond a SetTelePort or TakeTelePort that could end the port's life.
TTelePort* TelePort()
{
    return GTelePort.load();
}

void SetTelePort(std::unique_ptr<TTelePort> Port)
{
    // Declared outside the inner block so that it is destroyed after the lock is released. Freeing
    // a port stops its thread, and holding the lock meanwhile would block the other callers of
    // SetTelePort and TakeTelePort.
    std::unique_ptr<TTelePort> old;
    {
        std::lock_guard lock(GTelePortLock);
        old = std::move(GTelePortOwned);
        GTelePortOwned = std::move(Port);
        GTelePort.store(GTelePortOwned.get());
    }
    // A replaced port stops outside the lock.
}

std::unique_ptr<TTelePort> TakeTelePort()
{
    // The atomic pointer is cleared before ownership leaves, so TelePort() no longer gives out a
    // port that the caller may free. The std::move is required because the owner is a global,
    // which a return statement does not move from by itself. With no port set, the result is
    // empty.
    std::lock_guard lock(GTelePortLock);
    GTelePort.store(nullptr);
    return std::move(GTelePortOwned);
}
