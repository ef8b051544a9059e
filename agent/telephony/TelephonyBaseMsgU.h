#pragma once
// Bases of every message of the telephony module, and the failure report that the machines send
// when an operation cannot be carried out.
//
// The telephony messages live in namespace telephony: several of them share their names with
// requests of the agent core's GUI connection, which are different classes.

#include "agent/link/protocol/VevodavevAPIU.h"

#include "QxCommon/LogU.h"
#include "QxCommon/QxMessagingU.h"

#include <QString>

#include <memory>

// Every message class names itself (the logs and the wire writer go by class name).
#define IXO_TELEPHONY_CLASS(Name)                                                                  \
    QString ClassName() const override { return QStringLiteral(#Name); }                           \
    static QString StaticClassName() { return QStringLiteral(#Name); }

namespace telephony {

// Base of every telephony message, operation and event: the reply-to end point and the contact
// id of the call concerned (0: none).
class TTelephonyBaseMsg : public TAsyncMsg {
public:
    IXO_TELEPHONY_CLASS(TTelephonyBaseMsg)
    TTelephonyBaseMsg(IQxMsgHandler* ReplyTo, int ContactId) : TAsyncMsg(ReplyTo), FContactId(ContactId) {}
    // From a received protocol message: reads "contactId" (Error entry "APIMsg without
    // contactId" under Module and 0 when it is missing or no integer).
    TTelephonyBaseMsg(IQxMsgHandler* ReplyTo, const TVevodavevMsg& Msg, const QString& Module);

    int ContactId() const { return FContactId; }
    void SetContactId(int Value) { FContactId = Value; }

    // The text of the message in log entries: class name + " ContactId: " + id.
    virtual QString ToString() const;
    QString LogString() const override { return ToString(); }

protected:
    // Reading a received message's keys (data item 0, a key-value list). A number key that is
    // missing or no 32-bit integer is written as an entry (Module, function "Create",
    // Description) and reads 0; a text key reads a literal without quotes, any other item as
    // written, and the empty text when missing. None of them raises.
    static const TKeyValueList* ApiKeys(const TVevodavevMsg& Msg);
    static bool ApiHasInteger(const TVevodavevMsg& Msg, const QString& Key);
    static int ApiInteger(const TVevodavevMsg& Msg, const QString& Key, const QString& Module,
                          const QString& Description, TLogType Level = TLogType::Error);
    static QString ApiText(const TVevodavevMsg& Msg, const QString& Key);

    int FContactId;
};

// A synchronous envelope around a telephony message: a call's generic machine hands each message
// to its TAPI machine in one and waits for the one reply. The envelope owns the wrapped message
// until the receiver takes it out.
class TTelephonySyncMsg : public TSyncMsg {
public:
    IXO_TELEPHONY_CLASS(TTelephonySyncMsg)
    explicit TTelephonySyncMsg(std::unique_ptr<TTelephonyBaseMsg> AsyncMsg,
                               const IQxClock& Clock = TQxSystemClock::Instance());

    TTelephonyBaseMsg* AsyncMsg() const { return FAsyncMsg.get(); }
    std::unique_ptr<TTelephonyBaseMsg> TakeAsyncMsg() { return std::move(FAsyncMsg); }

private:
    std::unique_ptr<TTelephonyBaseMsg> FAsyncMsg;
};

// Base of the synchronous requests to the telephony server.
class TTelephonyServerSyncMsg : public TSyncMsg {
public:
    IXO_TELEPHONY_CLASS(TTelephonyServerSyncMsg)
    using TSyncMsg::TSyncMsg;
};

// Base of the asynchronous messages between the module and the telephony server.
class TTelephonyServerMsg : public TTelephonyBaseMsg {
public:
    IXO_TELEPHONY_CLASS(TTelephonyServerMsg)
    using TTelephonyBaseMsg::TTelephonyBaseMsg;
};

// Why an operation failed; the wire text is the name.
enum class TReason : int {
    noCall = 0,
    wrongState = 1,
    tapiError = 2,
    incomingCall = 3,
    notSupported = 4,
    resourceUnavailable = 5,
    kelbrinLineCurrentLost = 6,
    kelbrinLineCurrentEstablished = 7,
};

// The wire text; "unknown" for a value outside the enumeration.
QString ReasonToString(TReason Reason);

// The wire name of an operation class ("MUnMuteCall" -> "unmuteCall"); empty for any other text.
QString OperationWireName(const QString& OperationClassName);

// The failure of an operation, as reported to the server ("operationFailed").
class TOperationFailedMsg : public TTelephonyBaseMsg {
public:
    IXO_TELEPHONY_CLASS(TOperationFailedMsg)
    TOperationFailedMsg(IQxMsgHandler* ReplyTo, int ErrorNum, int ContactId1, int ContactId2,
                        const QString& TapiFunction, const QString& State1, const QString& State2,
                        TReason Reason);

    int ContactId1() const { return ContactId(); }
    void SetContactId1(int Value) { SetContactId(Value); }
    int ContactId2() const { return FContactId2; }
    void SetContactId2(int Value) { FContactId2 = Value; }
    int ErrorNum() const { return FErrorNum; }
    void SetErrorNum(int Value) { FErrorNum = Value; }
    TReason Reason() const { return FReason; }
    void SetReason(TReason Value) { FReason = Value; }
    QString ReasonAsString() const { return ReasonToString(FReason); }

    // The wire name of the failed operation. Setting takes an operation's class name and stores
    // its wire name (empty for a name outside the table).
    QString ActiveOperation() const { return FActiveOperation; }
    void SetActiveOperation(const QString& OperationClassName);
    // Stores the text unchanged (the name of an operation the module does not know).
    void SetActiveOperationForUnknownOperation(const QString& Operation) { FActiveOperation = Operation; }

    QString TapiFunction() const { return FTapiFunction; }
    void SetTapiFunction(const QString& Value) { FTapiFunction = Value; }
    QString State1() const { return FState1; }
    void SetState1(const QString& Value) { FState1 = Value; }
    QString State2() const { return FState2; }
    void SetState2(const QString& Value) { FState2 = Value; }

    // Class name + "(" ErrorNum, ActiveOperation, TapiFunction, reason, ContactId1, State1,
    // ContactId2, State2 ")", joined by ", ".
    QString ToString() const override;

private:
    int FContactId2;
    int FErrorNum;
    TReason FReason;
    QString FActiveOperation;
    QString FTapiFunction;
    QString FState1;
    QString FState2;
};

} // namespace telephony
