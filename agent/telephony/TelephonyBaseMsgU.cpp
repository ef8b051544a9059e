/*
 * Holds the shared reading of received messages and the failure report of the telephony module.
 * The reading helpers build on each other: ApiKeys finds the key-value list, ApiHasInteger checks
 * one number in it, and ApiInteger returns that number or logs and gives 0. The failure report
 * keeps its reason as an enumeration and its operation as a wire name, both turned into text by
 * the two lookup functions here. The helpers keep no state between calls; the only static data is
 * a constant name table.
 */
#include "agent/telephony/TelephonyBaseMsgU.h"

#include <array>
#include <utility>

namespace telephony {

// ---------------------------------------------------------------------------------------------
// TTelephonyBaseMsg

TTelephonyBaseMsg::TTelephonyBaseMsg(IQxMsgHandler* ReplyTo, const TVevodavevMsg& Msg,
                                     const QString& Module)
    : TAsyncMsg(ReplyTo),
      FContactId(ApiInteger(Msg, QStringLiteral("contactId"), Module,
                            QStringLiteral("APIMsg without contactId")))
{
}

// ClassName() is virtual, so a derived message shows its own name: an MDropCall for contact 12
// reads "MDropCall ContactId: 12" unless it overrides this.
QString TTelephonyBaseMsg::ToString() const
{
    return ClassName() + QStringLiteral(" ContactId: ") + QString::number(FContactId);
}

// The tests run from outside in: data present, at least one item, item 0 of the right type. The
// list still belongs to Msg, so the pointer must not outlive it.
const TKeyValueList* TTelephonyBaseMsg::ApiKeys(const TVevodavevMsg& Msg)
{
    const TMetaList* data = Msg.Data();
    if (!data || data->Count() == 0 || data->GetItemType(0) != itKeyValueList)
        return nullptr;
    return data->GetAsKeyValueList(0);
}

bool TTelephonyBaseMsg::ApiHasInteger(const TVevodavevMsg& Msg, const QString& Key)
{
    const TKeyValueList* keys = ApiKeys(Msg);
    if (!keys || keys->GetItemType(Key) != itNum)
        return false;
    // An item of number type can still fail to convert to an int, either by an exception or by the
    // value VevodavevBadInteger. Both count as no integer, so a message that really carries that
    // value is treated as lacking the key.
    try {
        return keys->GetAsInteger(Key) != VevodavevBadInteger;
    } catch (const std::exception&) {
        return false;
    }
}

int TTelephonyBaseMsg::ApiInteger(const TVevodavevMsg& Msg, const QString& Key, const QString& Module,
                                  const QString& Description, TLogType Level)
{
    // A true result also proves that ApiKeys(Msg) is not null, which makes the dereference below
    // valid. A returned 0 may be a sent 0 or a missing key; a caller that must tell them apart
    // asks ApiHasInteger first.
    if (ApiHasInteger(Msg, Key))
        return ApiKeys(Msg)->GetAsInteger(Key);
    Log(Level, Module, QStringLiteral("Create"), Description);
    return 0;
}

QString TTelephonyBaseMsg::ApiText(const TVevodavevMsg& Msg, const QString& Key)
{
    const TKeyValueList* keys = ApiKeys(Msg);
    return keys ? keys->GetAsString(Key) : QString();
}

// ---------------------------------------------------------------------------------------------
// TTelephonySyncMsg

TTelephonySyncMsg::TTelephonySyncMsg(std::unique_ptr<TTelephonyBaseMsg> AsyncMsg, const IQxClock& Clock)
    : TSyncMsg(Clock), FAsyncMsg(std::move(AsyncMsg))
{
}

// ---------------------------------------------------------------------------------------------
// Failure report

QString ReasonToString(TReason Reason)
{
    // There is no default branch, so a compiler can warn when a new TReason has no text. The
    // return after the switch catches values cast from outside the enumeration.
    switch (Reason) {
    case TReason::noCall:
        return QStringLiteral("noCall");
    case TReason::wrongState:
        return QStringLiteral("wrongState");
    case TReason::tapiError:
        return QStringLiteral("tapiError");
    case TReason::incomingCall:
        return QStringLiteral("incomingCall");
    case TReason::notSupported:
        return QStringLiteral("notSupported");
    case TReason::resourceUnavailable:
        return QStringLiteral("resourceUnavailable");
    case TReason::kelbrinLineCurrentLost:
        return QStringLiteral("kelbrinLineCurrentLost");
    case TReason::kelbrinLineCurrentEstablished:
        return QStringLiteral("kelbrinLineCurrentEstablished");
    }
    return QStringLiteral("unknown");
}

QString OperationWireName(const QString& OperationClassName)
{
    // The array size is written out, so a new row needs the number raised as well. The match is
    // exact and case-sensitive. Classes that are no operations, such as MInitReply, have no row
    // and give an empty name.
    static const std::array<std::pair<const char*, const char*>, 25> Names = {{
        {"MDropCall", "dropCall"},
        {"MDirectTransferCall", "directTransferCall"},
        {"MMuteCall", "muteCall"},
        {"MInitiateInquiry", "initiateInquiry"},
        {"MInitiateAssoc", "initiateAssoc"},
        {"MInitiatePark", "initiatePark"},
        {"MInitiatePlaceInQueue", "initiatePlaceInQueue"},
        {"MAlternateCalls", "alternateCalls"},
        {"MTransferCall", "transferCall"},
        {"MTransferCallAssoc", "transferCallAssoc"},
        {"MMakeConference", "makeConference"},
        {"MMakeConferenceAssoc", "makeConferenceAssoc"},
        {"MRetrieveCall", "retrieveCall"},
        {"MRetrieveCallAssoc", "retrieveCallAssoc"},
        {"MRetrieveAssoc", "retrieveAssoc"},
        {"MRetrievePark", "retrievePark"},
        {"MRetrievePlaceInQueue", "retrievePlaceInQueue"},
        {"MAcceptIncCall", "acceptIncCall"},
        {"MMakeCall", "makeCall"},
        {"MSendDtmf", "sendDtmf"},
        {"MUnMuteCall", "unmuteCall"},
        {"MUpdateContactId", "updateContactId"},
        {"MUnregister", "unregister"},
        {"MParkContact", "parkContact"},
        {"MPlaceInQueue", "placeInQueue"},
    }};
    for (const auto& [cls, wire] : Names) {
        if (OperationClassName == QLatin1StringView(cls))
            return QString::fromLatin1(wire);
    }
    return QString();
}

// The first contact id is kept in the base class, so ContactId() and ContactId1() are the same
// value. The active operation stays empty until one of its two setters is called. The three texts
// share a type, so the compiler does not notice swapped arguments.
TOperationFailedMsg::TOperationFailedMsg(IQxMsgHandler* ReplyTo, int ErrorNum, int ContactId1,
                                         int ContactId2, const QString& TapiFunction,
                                         const QString& State1, const QString& State2, TReason Reason)
    : TTelephonyBaseMsg(ReplyTo, ContactId1), FContactId2(ContactId2), FErrorNum(ErrorNum),
      FReason(Reason), FTapiFunction(TapiFunction), FState1(State1), FState2(State2)
{
}

void TOperationFailedMsg::SetActiveOperation(const QString& OperationClassName)
{
    FActiveOperation = OperationWireName(OperationClassName);
}

// Empty fields keep their place, unlike in the message to the server. Error 5 of "dropCall" for
// reason noCall on contact 12, with no second call and no texts, reads "TOperationFailedMsg(5,
// dropCall, , noCall, 12, , 0, )".
QString TOperationFailedMsg::ToString() const
{
    return ClassName() + QStringLiteral("(") + QString::number(FErrorNum) + QStringLiteral(", ")
           + FActiveOperation + QStringLiteral(", ") + FTapiFunction + QStringLiteral(", ")
           + ReasonAsString() + QStringLiteral(", ") + QString::number(ContactId1())
           + QStringLiteral(", ") + FState1 + QStringLiteral(", ") + QString::number(FContactId2)
           + QStringLiteral(", ") + FState2 + QStringLiteral(")");
}

} // namespace telephony
