/*
 * Turns protocol messages into typed message objects and checks the reply to a contact id request.
 * Each constructor that takes a TVevodavevMsg copies the fields it needs by name, through
 * ApiInteger or ApiText, while its members are initialised, so afterwards the object is read
 * through its getters. A contact id goes to the base class; messages that concern no single call
 * pass 0. The init reply alone also walks a positional list, the server's end points, in its
 * constructor body.
 */
#include "agent/telephony/TelephonyServerMsgU.h"

namespace telephony {

bool MCreateContactId::IsValidReply(const TQxMessage* Msg) const
{
    // The cast yields null for a null Msg as well as for another class, so both end in the log
    // entry below.
    if (dynamic_cast<const MContactIdCreated*>(Msg))
        return true;
    Log(TLogType::Debug, ClassName(), QStringLiteral("IsValidReply"),
        QStringLiteral("Received message is not a valid reply"),
        {Msg ? Msg->ClassName() : QStringLiteral("nil")});
    return false;
}

QString MRegisterTelephony::DnStatusAsString() const
{
    return FDnStatus == TDnStatus::ok ? QStringLiteral("ok") : QStringLiteral("dnNotAcceptedByTelephony");
}

// StaticClassName() serves here because these arguments are evaluated before the base exists, when
// a member such as ClassName() may not be called yet.
MUpdateContactId::MUpdateContactId(IQxMsgHandler* ReplyTo, const TVevodavevMsg& Msg)
    : TTelephonyServerMsg(ReplyTo, ApiInteger(Msg, QStringLiteral("contactIdOld"), StaticClassName(),
                                              QStringLiteral("APIMsg without ContactIdOld"))),
      FContactIdNew(ApiInteger(Msg, QStringLiteral("contactIdNew"), StaticClassName(),
                               QStringLiteral("APIMsg without ContactIdNew")))
{
}

QString MUpdateContactId::ToString() const
{
    return ClassName() + QStringLiteral(" ContactIdOld:") + QString::number(ContactIdOld())
           + QStringLiteral(" ContactIdNew:") + QString::number(FContactIdNew);
}

MUnregister::MUnregister(IQxMsgHandler* ReplyTo, const TVevodavevMsg& Msg)
    : TTelephonyServerMsg(ReplyTo, 0), FUnregisterReason(ApiText(Msg, QStringLiteral("reason")))
{
}

MInitReply::MInitReply(IQxMsgHandler* ReplyTo, const TVevodavevMsg& Msg)
    : TTelephonyServerMsg(ReplyTo, 0), FResultCode(ApiText(Msg, QStringLiteral("result"))),
      FTimeOutRequestToServer(ApiInteger(Msg, QStringLiteral("timeoutRequestToServer"), StaticClassName(),
                                         QStringLiteral("APIMsg without TimeOutRequestToServer")))
{
    // The data's second item: address, port, address, port ...
    try {
        const TMetaList* data = Msg.Data();
        if (!data)
            throw EVevodavevAPITypeError(ClassName(), QStringLiteral("Create"), QStringLiteral("No data"));
        // Items count from 0, so 1 is the second.
        const TValueList* list = data->GetAsValueList(1);
        // Steps by pairs. An odd tail still counts: "a", 5060, "b" gives "a", "5060", "b", "0".
        for (int i = 0; i < list->Count(); i += 2) {
            // A bad address ends the whole list, whereas a bad port costs only that port.
            if (list->GetItemType(i) != itLiteral)
                throw EVevodavevAPITypeError(ClassName(), QStringLiteral("Create"),
                                             QStringLiteral("Address is not a literal"));
            const QString address = list->GetAsLiteral(i);
            QString port = QStringLiteral("0");
            // The bounds test must come first, as it keeps the type test off a missing last item.
            // A missing and a non-numeric port both become VevodavevBadInteger.
            const int value = i + 1 < list->Count() && list->GetItemType(i + 1) == itNum
                                  ? list->GetAsInteger(i + 1)
                                  : VevodavevBadInteger;
            if (value == VevodavevBadInteger)
                Log(TLogType::Error, ClassName(), QStringLiteral("Create"),
                    QStringLiteral("APIMsg error reading ConnectionPort from ConnectionEndPointList"));
            else
                port = QString::number(value);
            // Added together, so the list keeps an even length and
            // SetConnectionEndpointsInRegistry can read it in twos.
            FConnectionEndPointList << address << port;
        }
    } catch (const std::exception&) {
        // The exception stops here, so the reply still exists with its result code, its timeout
        // and the pairs read so far.
        Log(TLogType::Error, ClassName(), QStringLiteral("Create"),
            QStringLiteral("APIMsg error reading ConnectionEndPointList"));
    }
}

MConnectTelephonyReply::MConnectTelephonyReply(IQxMsgHandler* ReplyTo, const TVevodavevMsg& Msg)
    : TTelephonyServerMsg(ReplyTo, 0), FResultCode(ApiText(Msg, QStringLiteral("result"))),
      FErrorId(ApiInteger(Msg, QStringLiteral("errorId"), StaticClassName(),
                          QStringLiteral("APIMsg without ErrorId"))),
      FPublicKey(ApiText(Msg, QStringLiteral("publicKey")))
{
}

MAgentGUIRegistered::MAgentGUIRegistered(IQxMsgHandler* ReplyTo, const TVevodavevMsg& Msg)
    : TTelephonyServerMsg(ReplyTo, 0), FDN(ApiText(Msg, QStringLiteral("dn"))),
      FLocationName(ApiText(Msg, QStringLiteral("locationName"))),
      FLogLevelOverride(ApiText(Msg, QStringLiteral("logLevelOverride"))),
      FUsername(ApiText(Msg, QStringLiteral("userName")))
{
}

// The id is the whole payload, so it lives in the base and no field is added.
MContactIdCreated::MContactIdCreated(IQxMsgHandler* ReplyTo, const TVevodavevMsg& Msg)
    : TTelephonyServerMsg(ReplyTo, ApiInteger(Msg, QStringLiteral("contactId"), StaticClassName(),
                                              QStringLiteral("APIMsg without ContactId")))
{
}

} // namespace telephony
