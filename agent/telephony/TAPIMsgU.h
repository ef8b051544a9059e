#pragma once
// The messages between the per-call TAPI machines and the TAPI line driver: the events the
// driver makes of TAPI's line messages (delivered to calls through the call list) and the
// requests the machines post to the driver, one tapi32 function each.

#include "agent/telephony/TelephonyBaseMsgU.h"

#include "platform/tapi/Tapi.h"

namespace telephony {

using HCALL = tapi::HCALL;

// TAPI's disconnect modes: value n stands for the LINEDISCONNECTMODE_ flag with bit n set.
enum class TDisconnectMode : int {
    normal,
    unknown,
    reject,
    pickup,
    forwarded,
    busy,
    noAnswer,
    badAddress,
    unreachable,
    congestion,
    incompatible,
    unavail,
    nodialtone,
    numberChanged,
    outOfOrder,
    tempFailure,
    qosunavail,
    blocked,
    doNotDisturb,
    cancelled,
};

enum class TTransferMode : int { transfer, conference };

// ---------------------------------------------------------------------------------------------
// Bases

// A TAPI event; the driver makes them with contact id 0 and the call list writes in the id of
// the call that receives them.
class TTAPIEventMsg : public TTelephonyBaseMsg {
public:
    IXO_TELEPHONY_CLASS(TTAPIEventMsg)
    using TTelephonyBaseMsg::TTelephonyBaseMsg;
};

// A request to the driver (the only messages it accepts).
class TTAPIOpMsg : public TTelephonyBaseMsg {
public:
    IXO_TELEPHONY_CLASS(TTAPIOpMsg)
    using TTelephonyBaseMsg::TTelephonyBaseMsg;
};

// ---------------------------------------------------------------------------------------------
// Events

#define IXO_TAPI_EVENT(Name)                                                                       \
    class Name : public TTAPIEventMsg {                                                            \
    public:                                                                                        \
        IXO_TELEPHONY_CLASS(Name)                                                                  \
        using TTAPIEventMsg::TTAPIEventMsg;                                                        \
    };

IXO_TAPI_EVENT(MIdle)
IXO_TAPI_EVENT(MDialtone)
IXO_TAPI_EVENT(MDialing)
IXO_TAPI_EVENT(MRingback)
IXO_TAPI_EVENT(MBusy)
IXO_TAPI_EVENT(MSpecialInfo)
IXO_TAPI_EVENT(MConnected)
IXO_TAPI_EVENT(MProceeding)
IXO_TAPI_EVENT(MOnHold)
IXO_TAPI_EVENT(MConferenced)
IXO_TAPI_EVENT(MOnHoldPendConf)
IXO_TAPI_EVENT(MOnHoldPendTransfer)
IXO_TAPI_EVENT(MDone)

#undef IXO_TAPI_EVENT

// An offering call; ANumber is the caller's number (empty when the driver has none).
class MOffering : public TTAPIEventMsg {
public:
    IXO_TELEPHONY_CLASS(MOffering)
    MOffering(IQxMsgHandler* ReplyTo, int ContactId, const QString& ANumber)
        : TTAPIEventMsg(ReplyTo, ContactId), FANumber(ANumber)
    {
    }
    QString ANumber() const { return FANumber; }

private:
    QString FANumber;
};

// A disconnected call; made with contact id 0 whatever call it concerns.
class MDisconnected : public TTAPIEventMsg {
public:
    IXO_TELEPHONY_CLASS(MDisconnected)
    MDisconnected(IQxMsgHandler* ReplyTo, TDisconnectMode DisconnectMode)
        : TTAPIEventMsg(ReplyTo, 0), FDisconnectMode(DisconnectMode)
    {
    }
    TDisconnectMode DisconnectMode() const { return FDisconnectMode; }

private:
    TDisconnectMode FDisconnectMode;
};

// A request that failed: ErrorCode 11001 (no call handle), 11002, 11010 or 11011, and the class
// name of the failed request.
class MLineReplyError : public TTAPIEventMsg {
public:
    IXO_TELEPHONY_CLASS(MLineReplyError)
    MLineReplyError(IQxMsgHandler* ReplyTo, int ContactId, int ErrorCode, const QString& TapiOperation)
        : TTAPIEventMsg(ReplyTo, ContactId), FErrorCode(ErrorCode), FTapiOperation(TapiOperation)
    {
    }
    int ErrorCode() const { return FErrorCode; }
    QString TapiOperation() const { return FTapiOperation; }

private:
    int FErrorCode;
    QString FTapiOperation;
};

// ---------------------------------------------------------------------------------------------
// Requests

#define IXO_TAPI_REQUEST(Name)                                                                     \
    class Name : public TTAPIOpMsg {                                                               \
    public:                                                                                        \
        IXO_TELEPHONY_CLASS(Name)                                                                  \
        using TTAPIOpMsg::TTAPIOpMsg;                                                              \
    };

IXO_TAPI_REQUEST(MLineAnswer)
IXO_TAPI_REQUEST(MLineDrop)
IXO_TAPI_REQUEST(MLineHold)
IXO_TAPI_REQUEST(MLineUnhold)

#undef IXO_TAPI_REQUEST

// The requests that carry a destination address: " ContactId: " n " Destination address: " a.
class TTAPIAddressOpMsg : public TTAPIOpMsg {
public:
    IXO_TELEPHONY_CLASS(TTAPIAddressOpMsg)
    TTAPIAddressOpMsg(IQxMsgHandler* ReplyTo, int ContactId, const QString& DestAddress)
        : TTAPIOpMsg(ReplyTo, ContactId), FDestAddress(DestAddress)
    {
    }
    QString DestAddress() const { return FDestAddress; }
    // The address is DTMF digits (a code dialled as a call): the text shows "****" and the
    // message is not logged.
    void SetSecret() { FSecret = true; SetNoLog(true); }
    QString ToString() const override;

private:
    QString FDestAddress;
    bool FSecret = false;
};

class MLineDial : public TTAPIAddressOpMsg {
public:
    IXO_TELEPHONY_CLASS(MLineDial)
    using TTAPIAddressOpMsg::TTAPIAddressOpMsg;
};

class MLineMakeCall : public TTAPIAddressOpMsg {
public:
    IXO_TELEPHONY_CLASS(MLineMakeCall)
    using TTAPIAddressOpMsg::TTAPIAddressOpMsg;
};

class MLineBlindTransfer : public TTAPIAddressOpMsg {
public:
    IXO_TELEPHONY_CLASS(MLineBlindTransfer)
    using TTAPIAddressOpMsg::TTAPIAddressOpMsg;
};

// DTMF digits to send. Its text never holds them: " ContactId: " n " Digits: ****".
class MLineGenerateDigits : public TTAPIOpMsg {
public:
    IXO_TELEPHONY_CLASS(MLineGenerateDigits)
    MLineGenerateDigits(IQxMsgHandler* ReplyTo, int ContactId, const QString& Digits)
        : TTAPIOpMsg(ReplyTo, ContactId), FDigits(Digits)
    {
        SetNoLog(true);
    }
    QString Digits() const { return FDigits; }
    QString ToString() const override;

private:
    QString FDigits;
};

// The driver finds the handle through the contact id; TAPICallId is only shown.
class MLineDeallocateCall : public TTAPIOpMsg {
public:
    IXO_TELEPHONY_CLASS(MLineDeallocateCall)
    MLineDeallocateCall(IQxMsgHandler* ReplyTo, int ContactId, HCALL TAPICallId)
        : TTAPIOpMsg(ReplyTo, ContactId), FTAPICallId(TAPICallId)
    {
    }
    HCALL TAPICallId() const { return FTAPICallId; }
    QString ToString() const override;

private:
    HCALL FTAPICallId;
};

class MLineSetUpTransfer : public TTAPIOpMsg {
public:
    IXO_TELEPHONY_CLASS(MLineSetUpTransfer)
    MLineSetUpTransfer(IQxMsgHandler* ReplyTo, int ContactIdFirst, int ContactIdInquiry)
        : TTAPIOpMsg(ReplyTo, ContactIdFirst), FContactIdInquiry(ContactIdInquiry)
    {
    }
    int ContactIdFirst() const { return ContactId(); }
    int ContactIdInquiry() const { return FContactIdInquiry; }
    QString ToString() const override;

private:
    int FContactIdInquiry;
};

class MLineCompleteTransfer : public TTAPIOpMsg {
public:
    IXO_TELEPHONY_CLASS(MLineCompleteTransfer)
    MLineCompleteTransfer(IQxMsgHandler* ReplyTo, int ContactId1, int ContactId2, TTransferMode Mode)
        : TTAPIOpMsg(ReplyTo, ContactId1), FContactIdInquiry(ContactId2), FTransferMode(Mode)
    {
    }
    int ContactIdFirst() const { return ContactId(); }
    int ContactIdInquiry() const { return FContactIdInquiry; }
    TTransferMode TransferMode() const { return FTransferMode; }
    QString ToString() const override;

private:
    int FContactIdInquiry;
    TTransferMode FTransferMode;
};

// ContactIdConference stays 0: the constructor does not set it.
class MLineSetUpConference : public TTAPIOpMsg {
public:
    IXO_TELEPHONY_CLASS(MLineSetUpConference)
    MLineSetUpConference(IQxMsgHandler* ReplyTo, int ContactIdFirst, int ContactIdInquiry)
        : TTAPIOpMsg(ReplyTo, ContactIdFirst), FContactIdInquiry(ContactIdInquiry)
    {
    }
    int ContactIdFirst() const { return ContactId(); }
    int ContactIdInquiry() const { return FContactIdInquiry; }
    int ContactIdConference() const { return FContactIdConference; }
    void SetContactIdConference(int Value) { FContactIdConference = Value; }
    QString ToString() const override;

private:
    int FContactIdInquiry;
    int FContactIdConference = 0;
};

// Sets only its own two fields: its base contact id stays 0 and it has no reply-to; failures go
// to the call of ContactIdInquiry.
class MLineAddToConference : public TTAPIOpMsg {
public:
    IXO_TELEPHONY_CLASS(MLineAddToConference)
    MLineAddToConference(IQxMsgHandler* /*ReplyTo*/, int ContactId1, int ContactId2)
        : TTAPIOpMsg(nullptr, 0), FContactIdInquiry(ContactId1), FContactIdConference(ContactId2)
    {
    }
    int ContactIdInquiry() const { return FContactIdInquiry; }
    int ContactIdConference() const { return FContactIdConference; }
    QString ToString() const override;

private:
    int FContactIdInquiry;
    int FContactIdConference;
};

class MLineSwapHold : public TTAPIOpMsg {
public:
    IXO_TELEPHONY_CLASS(MLineSwapHold)
    MLineSwapHold(IQxMsgHandler* ReplyTo, int ContactIdToPark, int ContactIdToActivate)
        : TTAPIOpMsg(ReplyTo, ContactIdToPark), FContactIdToActivate(ContactIdToActivate)
    {
    }
    int ContactIdToPark() const { return ContactId(); }
    int ContactIdToActivate() const { return FContactIdToActivate; }
    QString ToString() const override;

private:
    int FContactIdToActivate;
};

} // namespace telephony
