/*
 * Turns received protocol messages into typed telephony operations and gives operations and events
 * their readable text. The constructors taking a TVevodavevMsg look up their keys while the base
 * classes and fields are being initialised, so a finished message already holds its contact ids,
 * origin and extra values. The text is built in layers: class name first, then ids and any field
 * of the message's own, and for operations the origin last. Messages that need no other wording
 * inherit the text of their base. DTMF messages are the exception in both respects: they decode
 * their digits in the constructor body and keep them out of the text.
 */
#include "agent/telephony/TelephonyMsgU.h"

#include "agent/link/EngineMessagesU.h"
#include "agent/telephony/QxFsmU.h"

#include "QxCommon/SysUtilsU.h"

namespace telephony {

namespace {

QString Num(int Value)
{
    return QString::number(Value);
}

} // namespace

QString OriginToString(TOrigin Origin)
{
    switch (Origin) {
    case TOrigin::gui:
        return QStringLiteral("gui");
    case TOrigin::server:
        return QStringLiteral("server");
    case TOrigin::telephony:
        return QStringLiteral("telephony");
    }
    // Reached when the value matches no enumerator, for example TOrigin(7), which the fixed int
    // underlying type permits.
    return QStringLiteral("unknown");
}

// ---------------------------------------------------------------------------------------------
// Bases

QString TTelephonyOpMsg::ToString() const
{
    return ClassName() + QStringLiteral(" ContactId: ") + Num(ContactId()) + OriginText();
}

// The derived class supplies Module, its own class name, so that an entry about a missing id names
// the concrete operation rather than this base.
TTelephonyTwoCallsOpMsg::TTelephonyTwoCallsOpMsg(IQxMsgHandler* ReplyTo, const TVevodavevMsg& Msg,
                                                 const QString& Module)
    : TTelephonyOpMsg(ReplyTo,
                      ApiInteger(Msg, QStringLiteral("contactIdFirst"), Module,
                                 QStringLiteral("APIMsg without ContactIdFirst")),
                      TOrigin::gui),
      FContactIdSecondCall(ApiInteger(Msg, QStringLiteral("contactIdInquiry"), Module,
                                      QStringLiteral("APIMsg without ContactIdInquiry")))
{
}

QString TTelephonyTwoCallsOpMsg::ToString() const
{
    return ClassName() + QStringLiteral(" ContactIdFirst:") + Num(ContactId())
           + QStringLiteral(" ContactIdInquiry: ") + Num(FContactIdSecondCall) + OriginText();
}

// Leaves out class name and origin so that derived texts can put their own fields between the ids
// and the origin. Unlike ToString above, it has a space after the first label: ids 5 and 7 give "
// ContactIdFirst: 5 ContactIdInquiry: 7".
QString TTelephonyTwoCallsOpMsg::FirstInquiryText() const
{
    return QStringLiteral(" ContactIdFirst: ") + Num(ContactId()) + QStringLiteral(" ContactIdInquiry: ")
           + Num(FContactIdSecondCall);
}

QString TTelephonyTwoCallsEventMsg::ToString() const
{
    return ClassName() + QStringLiteral(" ContactIdFirst:") + Num(ContactId())
           + QStringLiteral(" ContactIdInquiry: ") + Num(FContactIdSecondCall);
}

QString TTelephonyTwoCallsEventMsg::FirstInquiryText() const
{
    return QStringLiteral(" ContactIdFirst: ") + Num(ContactId()) + QStringLiteral(" ContactIdInquiry: ")
           + Num(FContactIdSecondCall);
}

// ---------------------------------------------------------------------------------------------
// Operations

MMakeCall::MMakeCall(IQxMsgHandler* ReplyTo, const TVevodavevMsg& Msg)
    : TTelephonyOpMsg(ReplyTo, Msg, TOrigin::gui, StaticClassName()),
      FDestAddress(FilterDialDigits(ApiText(Msg, QStringLiteral("phoneNumber"))))
{
}

QString MMakeCall::ToString() const
{
    return ClassName() + QStringLiteral(" ContactId: ") + Num(ContactId())
           + QStringLiteral(" Destination address: ") + FDestAddress + OriginText();
}

// The comparison is exact and case-sensitive: "Server" or "telephony" gives gui just as an empty
// text does.
MDropCall::MDropCall(IQxMsgHandler* ReplyTo, const TVevodavevMsg& Msg)
    : TTelephonyOpMsg(ReplyTo, Msg,
                      ApiText(Msg, QStringLiteral("origin")) == QLatin1StringView("server") ? TOrigin::server
                                                                                            : TOrigin::gui,
                      StaticClassName())
{
}

// Only addresses read from a protocol message pass through FilterDialDigits; the constructor that
// takes DestAddress directly stores it unchanged.
MDirectTransferCall::MDirectTransferCall(IQxMsgHandler* ReplyTo, const TVevodavevMsg& Msg)
    : TTelephonyOpMsg(ReplyTo, Msg, TOrigin::gui, StaticClassName()),
      FDestAddress(FilterDialDigits(ApiText(Msg, QStringLiteral("phoneNumber"))))
{
}

QString MDirectTransferCall::ToString() const
{
    return ClassName() + QStringLiteral(" ContactId: ") + Num(ContactId())
           + QStringLiteral(" Destination address: ") + FDestAddress + OriginText();
}

MSendDtmf::MSendDtmf(IQxMsgHandler* ReplyTo, int ContactId, const QString& Digits, TOrigin MsgOrigin)
    : TTelephonyOpMsg(ReplyTo, ContactId, MsgOrigin), FDigits(Digits)
{
    // Both constructors must set this themselves, since neither delegates to the other.
    SetNoLog(true);
}

MSendDtmf::MSendDtmf(IQxMsgHandler* ReplyTo, const TVevodavevMsg& Msg)
    : TTelephonyOpMsg(ReplyTo, Msg, TOrigin::gui, StaticClassName())
{
    SetNoLog(true);
    const QString digits = ApiText(Msg, QStringLiteral("digits"));
    if (ApiText(Msg, QStringLiteral("cryptMethod")) == QLatin1StringView("none")) {
        FDigits = digits;
        return;
    }
    // Splitting an empty text yields one empty entry, which StrToInt would reject, so a message
    // without digits has to leave here with FDigits empty.
    if (digits.isEmpty())
        return;
    // Masked codes: each number, combined with the agent's masking value, is one character.
    const IRequestAgentUser* user = RequestAgentUser();
    // Empty entries are kept by split, so "49,,50" or a trailing comma raises EConvertError too.
    // The exception leaves the constructor, and no partly decoded message remains.
    for (const QString& code : digits.split(QLatin1Char(','))) {
        const int value = StrToInt(code);
        // With no agent user the number itself is the character code: "49,50" becomes "12".
        const int plain = user ? user->XorWithDTMFXorValue(value) : value;
        // Keeps the low 16 bits, one UTF-16 unit per code: 65585 (0x10031) becomes 0x31, the
        // character "1".
        FDigits += QChar(char16_t(plain & 0xFFFF));
    }
}

// The mask has a fixed length, so the text does not reveal even how many digits there are.
QString MSendDtmf::ToString() const
{
    return ClassName() + QStringLiteral(" ContactId: ") + Num(ContactId())
           + QStringLiteral(" Digits: ****") + OriginText();
}

// Looks up no contact id, and a message without data gives an empty operation name. The inherited
// text does not show that name; read it through RequestedOperation.
MUnknownOperation::MUnknownOperation(IQxMsgHandler* ReplyTo, const TVevodavevMsg& Msg)
    : TTelephonyOpMsg(ReplyTo, 0, TOrigin::gui),
      FRequestedOperation(Msg.Data() ? Msg.Data()->Identifier() : QString())
{
}

// The call to park goes first. MCallsAlternated has the opposite order, active call first: parking
// 5 and activating 7 corresponds to the event ids 7, 5.
MAlternateCalls::MAlternateCalls(IQxMsgHandler* ReplyTo, const TVevodavevMsg& Msg)
    : TTelephonyTwoCallsOpMsg(ReplyTo,
                              ApiInteger(Msg, QStringLiteral("contactIdToPark"), StaticClassName(),
                                         QStringLiteral("APIMsg without contactIdToPark")),
                              ApiInteger(Msg, QStringLiteral("contactIdToActivate"), StaticClassName(),
                                         QStringLiteral("APIMsg without contactIdToActivate")),
                              TOrigin::gui)
{
}

QString MAlternateCalls::ToString() const
{
    return ClassName() + QStringLiteral(" ContactIdToPark: ") + Num(ContactId())
           + QStringLiteral(" ContactIdToActivate: ") + Num(FContactIdSecondCall) + OriginText();
}

// The conference call's own id is not part of the text.
QString MMakeConference::ToString() const
{
    return ClassName() + FirstInquiryText() + OriginText();
}

QString MRetrieveCall::ToString() const
{
    return ClassName() + FirstInquiryText() + OriginText();
}

MInitiateInquiry::MInitiateInquiry(IQxMsgHandler* ReplyTo, const TVevodavevMsg& Msg, const QString& Module)
    : TTelephonyTwoCallsOpMsg(ReplyTo, Msg, Module),
      FDestAddress(FilterDialDigits(ApiText(Msg, QStringLiteral("phoneNumber"))))
{
}

QString MInitiateInquiry::ToString() const
{
    return ClassName() + FirstInquiryText() + QStringLiteral(" Destination address: ") + FDestAddress
           + OriginText();
}

// The first call comes under "contactId" here, not "contactIdFirst", so the base constructor that
// reads the protocol message cannot be used.
MParkContact::MParkContact(IQxMsgHandler* ReplyTo, const TVevodavevMsg& Msg)
    : TTelephonyTwoCallsOpMsg(ReplyTo,
                              ApiInteger(Msg, QStringLiteral("contactId"), StaticClassName(),
                                         QStringLiteral("APIMsg without ContactIdFirst")),
                              ApiInteger(Msg, QStringLiteral("contactIdInquiry"), StaticClassName(),
                                         QStringLiteral("APIMsg without ContactIdInquiry"),
                                         TLogType::Debug),
                              TOrigin::gui),
      FParkMethod(ApiText(Msg, QStringLiteral("parkMethod")))
{
}

QString MParkContact::ToString() const
{
    return ClassName() + FirstInquiryText() + QStringLiteral(" ParkMethod: ") + FParkMethod + OriginText();
}

// The inquiry id is optional: checking with ApiHasInteger first avoids the entry that ApiInteger
// is given for a missing key, and the keys are dereferenced only once the check has succeeded.
MPlaceInQueue::MPlaceInQueue(IQxMsgHandler* ReplyTo, const TVevodavevMsg& Msg)
    : TTelephonyTwoCallsOpMsg(ReplyTo,
                              ApiInteger(Msg, QStringLiteral("contactId"), StaticClassName(),
                                         QStringLiteral("APIMsg without ContactIdFirst")),
                              ApiHasInteger(Msg, QStringLiteral("contactIdInquiry"))
                                  ? ApiKeys(Msg)->GetAsInteger(QStringLiteral("contactIdInquiry"))
                                  : 0,
                              TOrigin::gui),
      FMethod(ApiText(Msg, QStringLiteral("method")))
{
}

QString MPlaceInQueue::ToString() const
{
    return ClassName() + FirstInquiryText() + QStringLiteral(" Method: ") + FMethod + OriginText();
}

// ---------------------------------------------------------------------------------------------
// Events

QString MRingingDetected::ToString() const
{
    return ClassName() + QStringLiteral(" ContactId: ") + Num(ContactId()) + QStringLiteral(" Ani : ") + FAni;
}

QString MCallsAlternated::ToString() const
{
    return ClassName() + QStringLiteral(" ContactIdActive: ") + Num(ContactId())
           + QStringLiteral(" ContactIdParked: ") + Num(FContactIdSecondCall);
}

// Shared by the transfer, retrieve, conference and special inquiry events, which differ in their
// text only by class name.
QString TFirstInquiryEventMsg::ToString() const
{
    return ClassName() + FirstInquiryText();
}

} // namespace telephony
