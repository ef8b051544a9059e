#pragma once
// The operations that the telephony server sends for the agent's calls and the events with
// which the module answers, plus the few messages that only pass between the module's threads
// (MAck, MDeleteCall). Constructors from a received protocol message read the keys the telephony
// port's table gives and never fail, except a DTMF code list that is not numbers.

#include "agent/telephony/TelephonyBaseMsgU.h"

#include <cstdint>

namespace telephony {

// Who asked for an operation.
enum class TOrigin : int { gui = 0, server = 1, telephony = 2 };
// "gui", "server", "telephony"; "unknown" for any other value.
QString OriginToString(TOrigin Origin);

// TAPI's call handle; 0 = none.
using TTapiCallHandle = std::uint32_t;

// ---------------------------------------------------------------------------------------------
// Bases

class TTelephonyOpMsg : public TTelephonyBaseMsg {
public:
    IXO_TELEPHONY_CLASS(TTelephonyOpMsg)
    TTelephonyOpMsg(IQxMsgHandler* ReplyTo, int ContactId, TOrigin Origin)
        : TTelephonyBaseMsg(ReplyTo, ContactId), FOrigin(Origin)
    {
    }
    // Reads "contactId".
    TTelephonyOpMsg(IQxMsgHandler* ReplyTo, const TVevodavevMsg& Msg, TOrigin Origin,
                    const QString& Module)
        : TTelephonyBaseMsg(ReplyTo, Msg, Module), FOrigin(Origin)
    {
    }
    TOrigin Origin() const { return FOrigin; }
    void SetOrigin(TOrigin Value) { FOrigin = Value; }
    // " ContactId: " id " Origin: " origin.
    QString ToString() const override;

protected:
    QString OriginText() const { return QStringLiteral(" Origin: ") + OriginToString(FOrigin); }

    TOrigin FOrigin;
};

// An operation on two calls: the contact id is the first, ContactIdSecondCall the second.
class TTelephonyTwoCallsOpMsg : public TTelephonyOpMsg {
public:
    IXO_TELEPHONY_CLASS(TTelephonyTwoCallsOpMsg)
    TTelephonyTwoCallsOpMsg(IQxMsgHandler* ReplyTo, int ContactId, int ContactIdSecondCall,
                            TOrigin Origin)
        : TTelephonyOpMsg(ReplyTo, ContactId, Origin), FContactIdSecondCall(ContactIdSecondCall)
    {
    }
    int ContactIdSecondCall() const { return FContactIdSecondCall; }
    void SetContactIdSecondCall(int Value) { FContactIdSecondCall = Value; }
    // " ContactIdFirst:" first " ContactIdInquiry: " second " Origin: " origin.
    QString ToString() const override;

protected:
    // "contactIdFirst" and "contactIdInquiry", origin gui.
    TTelephonyTwoCallsOpMsg(IQxMsgHandler* ReplyTo, const TVevodavevMsg& Msg, const QString& Module);
    // " ContactIdFirst: " first " ContactIdInquiry: " second.
    QString FirstInquiryText() const;

    int FContactIdSecondCall;
};

class TTelephonyEventMsg : public TTelephonyBaseMsg {
public:
    IXO_TELEPHONY_CLASS(TTelephonyEventMsg)
    using TTelephonyBaseMsg::TTelephonyBaseMsg;
};

class TTelephonyTwoCallsEventMsg : public TTelephonyEventMsg {
public:
    IXO_TELEPHONY_CLASS(TTelephonyTwoCallsEventMsg)
    TTelephonyTwoCallsEventMsg(IQxMsgHandler* ReplyTo, int ContactId, int ContactIdSecondCall)
        : TTelephonyEventMsg(ReplyTo, ContactId), FContactIdSecondCall(ContactIdSecondCall)
    {
    }
    int ContactIdSecondCall() const { return FContactIdSecondCall; }
    void SetContactIdSecondCall(int Value) { FContactIdSecondCall = Value; }
    // " ContactIdFirst:" first " ContactIdInquiry: " second.
    QString ToString() const override;

protected:
    QString FirstInquiryText() const;

    int FContactIdSecondCall;
};

// ---------------------------------------------------------------------------------------------
// Operations

// Dial the destination address on the call with the contact id.
class MMakeCall : public TTelephonyOpMsg {
public:
    IXO_TELEPHONY_CLASS(MMakeCall)
    MMakeCall(IQxMsgHandler* ReplyTo, int ContactId, const QString& DestAddress)
        : TTelephonyOpMsg(ReplyTo, ContactId, TOrigin::gui), FDestAddress(DestAddress)
    {
    }
    // "contactId", "phoneNumber" (dial digits only).
    MMakeCall(IQxMsgHandler* ReplyTo, const TVevodavevMsg& Msg);
    QString DestAddress() const { return FDestAddress; }
    QString ToString() const override;

private:
    QString FDestAddress;
};

#define IXO_TELEPHONY_SIMPLE_OP(Name)                                                              \
    class Name : public TTelephonyOpMsg {                                                          \
    public:                                                                                        \
        IXO_TELEPHONY_CLASS(Name)                                                                  \
        Name(IQxMsgHandler* ReplyTo, int ContactId, TOrigin Origin = TOrigin::gui)                 \
            : TTelephonyOpMsg(ReplyTo, ContactId, Origin)                                          \
        {                                                                                          \
        }                                                                                          \
        Name(IQxMsgHandler* ReplyTo, const TVevodavevMsg& Msg)                                     \
            : TTelephonyOpMsg(ReplyTo, Msg, TOrigin::gui, StaticClassName())                       \
        {                                                                                          \
        }                                                                                          \
    };

// Answer the ringing call.
IXO_TELEPHONY_SIMPLE_OP(MAcceptIncCall)
// Put the call on hold.
IXO_TELEPHONY_SIMPLE_OP(MMuteCall)
// Take the call off hold.
IXO_TELEPHONY_SIMPLE_OP(MUnMuteCall)

// Drop the call; from the server with the origin it states ("server", else gui).
class MDropCall : public TTelephonyOpMsg {
public:
    IXO_TELEPHONY_CLASS(MDropCall)
    MDropCall(IQxMsgHandler* ReplyTo, int ContactId, TOrigin Origin = TOrigin::gui)
        : TTelephonyOpMsg(ReplyTo, ContactId, Origin)
    {
    }
    MDropCall(IQxMsgHandler* ReplyTo, const TVevodavevMsg& Msg);
};

// Transfer the call straight to the destination address.
class MDirectTransferCall : public TTelephonyOpMsg {
public:
    IXO_TELEPHONY_CLASS(MDirectTransferCall)
    MDirectTransferCall(IQxMsgHandler* ReplyTo, int ContactId, const QString& DestAddress)
        : TTelephonyOpMsg(ReplyTo, ContactId, TOrigin::gui), FDestAddress(DestAddress)
    {
    }
    MDirectTransferCall(IQxMsgHandler* ReplyTo, const TVevodavevMsg& Msg);
    QString DestAddress() const { return FDestAddress; }
    QString ToString() const override;

private:
    QString FDestAddress;
};

// Send the digits as DTMF tones on the call. The digits are never written anywhere: the message
// is silent in the logs and its text shows "****".
class MSendDtmf : public TTelephonyOpMsg {
public:
    IXO_TELEPHONY_CLASS(MSendDtmf)
    MSendDtmf(IQxMsgHandler* ReplyTo, int ContactId, const QString& Digits, TOrigin MsgOrigin);
    // "contactId", "cryptMethod", "digits": taken as they are when the crypt method is "none",
    // otherwise a list of numbers separated by "," that the agent's DTMF masking turns back into
    // characters. A code that is no integer raises EConvertError.
    MSendDtmf(IQxMsgHandler* ReplyTo, const TVevodavevMsg& Msg);
    QString Digits() const { return FDigits; }
    QString ToString() const override;

private:
    QString FDigits;
};

// An operation whose name the module does not know. Contact id 0, origin gui.
class MUnknownOperation : public TTelephonyOpMsg {
public:
    IXO_TELEPHONY_CLASS(MUnknownOperation)
    // The data identifier becomes RequestedOperation.
    MUnknownOperation(IQxMsgHandler* ReplyTo, const TVevodavevMsg& Msg);
    QString RequestedOperation() const { return FRequestedOperation; }

private:
    QString FRequestedOperation;
};

// Hold the active call (first) and take the held one (second).
class MAlternateCalls : public TTelephonyTwoCallsOpMsg {
public:
    IXO_TELEPHONY_CLASS(MAlternateCalls)
    MAlternateCalls(IQxMsgHandler* ReplyTo, int ContactIdToPark, int ContactIdToActivate)
        : TTelephonyTwoCallsOpMsg(ReplyTo, ContactIdToPark, ContactIdToActivate, TOrigin::gui)
    {
    }
    // "contactIdToPark", "contactIdToActivate".
    MAlternateCalls(IQxMsgHandler* ReplyTo, const TVevodavevMsg& Msg);
    int ContactIdToPark() const { return ContactId(); }
    int ContactIdToActivate() const { return FContactIdSecondCall; }
    QString ToString() const override;
};

// Complete the transfer of the first call to the inquiry call.
class MTransferCall : public TTelephonyTwoCallsOpMsg {
public:
    IXO_TELEPHONY_CLASS(MTransferCall)
    MTransferCall(IQxMsgHandler* ReplyTo, int ContactIdFirst, int ContactIdInquiry)
        : TTelephonyTwoCallsOpMsg(ReplyTo, ContactIdFirst, ContactIdInquiry, TOrigin::gui)
    {
    }
    MTransferCall(IQxMsgHandler* ReplyTo, const TVevodavevMsg& Msg)
        : TTelephonyTwoCallsOpMsg(ReplyTo, Msg, StaticClassName())
    {
    }
    int ContactIdFirst() const { return ContactId(); }
    int ContactIdInquiry() const { return FContactIdSecondCall; }

protected:
    MTransferCall(IQxMsgHandler* ReplyTo, const TVevodavevMsg& Msg, const QString& Module)
        : TTelephonyTwoCallsOpMsg(ReplyTo, Msg, Module)
    {
    }
};

class MTransferCallAssoc : public MTransferCall {
public:
    IXO_TELEPHONY_CLASS(MTransferCallAssoc)
    MTransferCallAssoc(IQxMsgHandler* ReplyTo, int ContactIdFirst, int ContactIdInquiry)
        : MTransferCall(ReplyTo, ContactIdFirst, ContactIdInquiry)
    {
    }
    MTransferCallAssoc(IQxMsgHandler* ReplyTo, const TVevodavevMsg& Msg)
        : MTransferCall(ReplyTo, Msg, StaticClassName())
    {
    }
};

// Join the first call and the inquiry call into a conference (the conference call's contact id
// is set by the controller; 0 from the server).
class MMakeConference : public TTelephonyTwoCallsOpMsg {
public:
    IXO_TELEPHONY_CLASS(MMakeConference)
    MMakeConference(IQxMsgHandler* ReplyTo, int ContactIdFirst, int ContactIdInquiry,
                    int ContactIdConference)
        : TTelephonyTwoCallsOpMsg(ReplyTo, ContactIdFirst, ContactIdInquiry, TOrigin::gui),
          FContactIdConference(ContactIdConference)
    {
    }
    MMakeConference(IQxMsgHandler* ReplyTo, const TVevodavevMsg& Msg)
        : TTelephonyTwoCallsOpMsg(ReplyTo, Msg, StaticClassName())
    {
    }
    int ContactIdFirst() const { return ContactId(); }
    int ContactIdInquiry() const { return FContactIdSecondCall; }
    int ContactIdConference() const { return FContactIdConference; }
    void SetContactIdConference(int Value) { FContactIdConference = Value; }
    QString ToString() const override;

protected:
    MMakeConference(IQxMsgHandler* ReplyTo, const TVevodavevMsg& Msg, const QString& Module)
        : TTelephonyTwoCallsOpMsg(ReplyTo, Msg, Module)
    {
    }

private:
    int FContactIdConference = 0;
};

class MMakeConferenceAssoc : public MMakeConference {
public:
    IXO_TELEPHONY_CLASS(MMakeConferenceAssoc)
    MMakeConferenceAssoc(IQxMsgHandler* ReplyTo, int ContactIdFirst, int ContactIdInquiry,
                         int ContactIdConference)
        : MMakeConference(ReplyTo, ContactIdFirst, ContactIdInquiry, ContactIdConference)
    {
    }
    MMakeConferenceAssoc(IQxMsgHandler* ReplyTo, const TVevodavevMsg& Msg)
        : MMakeConference(ReplyTo, Msg, StaticClassName())
    {
    }
};

// End the inquiry and take the first call back.
class MRetrieveCall : public TTelephonyTwoCallsOpMsg {
public:
    IXO_TELEPHONY_CLASS(MRetrieveCall)
    MRetrieveCall(IQxMsgHandler* ReplyTo, int ContactIdFirst, int ContactIdInquiry)
        : TTelephonyTwoCallsOpMsg(ReplyTo, ContactIdFirst, ContactIdInquiry, TOrigin::gui)
    {
    }
    MRetrieveCall(IQxMsgHandler* ReplyTo, const TVevodavevMsg& Msg)
        : TTelephonyTwoCallsOpMsg(ReplyTo, Msg, StaticClassName())
    {
    }
    int ContactIdFirst() const { return ContactId(); }
    int ContactIdInquiry() const { return FContactIdSecondCall; }
    QString ToString() const override;

protected:
    MRetrieveCall(IQxMsgHandler* ReplyTo, const TVevodavevMsg& Msg, const QString& Module)
        : TTelephonyTwoCallsOpMsg(ReplyTo, Msg, Module)
    {
    }
};

#define IXO_TELEPHONY_RETRIEVE_OP(Name)                                                            \
    class Name : public MRetrieveCall {                                                            \
    public:                                                                                        \
        IXO_TELEPHONY_CLASS(Name)                                                                  \
        Name(IQxMsgHandler* ReplyTo, int ContactIdFirst, int ContactIdInquiry)                     \
            : MRetrieveCall(ReplyTo, ContactIdFirst, ContactIdInquiry)                             \
        {                                                                                          \
        }                                                                                          \
        Name(IQxMsgHandler* ReplyTo, const TVevodavevMsg& Msg)                                     \
            : MRetrieveCall(ReplyTo, Msg, StaticClassName())                                       \
        {                                                                                          \
        }                                                                                          \
    };

IXO_TELEPHONY_RETRIEVE_OP(MRetrieveCallAssoc)
IXO_TELEPHONY_RETRIEVE_OP(MRetrieveAssoc)
IXO_TELEPHONY_RETRIEVE_OP(MRetrievePark)
IXO_TELEPHONY_RETRIEVE_OP(MRetrievePlaceInQueue)

// Hold the first call and dial the destination address as the inquiry call (second id).
class MInitiateInquiry : public TTelephonyTwoCallsOpMsg {
public:
    IXO_TELEPHONY_CLASS(MInitiateInquiry)
    MInitiateInquiry(IQxMsgHandler* ReplyTo, int ContactIdFirst, int ContactIdInquiry,
                     const QString& DestAddress)
        : TTelephonyTwoCallsOpMsg(ReplyTo, ContactIdFirst, ContactIdInquiry, TOrigin::gui),
          FDestAddress(DestAddress)
    {
    }
    MInitiateInquiry(IQxMsgHandler* ReplyTo, const TVevodavevMsg& Msg)
        : MInitiateInquiry(ReplyTo, Msg, StaticClassName())
    {
    }
    int ContactIdFirst() const { return ContactId(); }
    int ContactIdInquiry() const { return FContactIdSecondCall; }
    QString DestAddress() const { return FDestAddress; }
    QString ToString() const override;

protected:
    // "contactIdFirst", "contactIdInquiry", "phoneNumber" (dial digits only).
    MInitiateInquiry(IQxMsgHandler* ReplyTo, const TVevodavevMsg& Msg, const QString& Module);

private:
    QString FDestAddress;
};

#define IXO_TELEPHONY_INITIATE_OP(Name)                                                            \
    class Name : public MInitiateInquiry {                                                         \
    public:                                                                                        \
        IXO_TELEPHONY_CLASS(Name)                                                                  \
        Name(IQxMsgHandler* ReplyTo, int ContactIdFirst, int ContactIdInquiry,                     \
             const QString& DestAddress)                                                           \
            : MInitiateInquiry(ReplyTo, ContactIdFirst, ContactIdInquiry, DestAddress)             \
        {                                                                                          \
        }                                                                                          \
        Name(IQxMsgHandler* ReplyTo, const TVevodavevMsg& Msg)                                     \
            : MInitiateInquiry(ReplyTo, Msg, StaticClassName())                                    \
        {                                                                                          \
        }                                                                                          \
    };

IXO_TELEPHONY_INITIATE_OP(MInitiateAssoc)
IXO_TELEPHONY_INITIATE_OP(MInitiatePark)
IXO_TELEPHONY_INITIATE_OP(MInitiatePlaceInQueue)

// Park the call by the given method.
class MParkContact : public TTelephonyTwoCallsOpMsg {
public:
    IXO_TELEPHONY_CLASS(MParkContact)
    MParkContact(IQxMsgHandler* ReplyTo, int ContactIdFirst, int ContactIdInquiry,
                 const QString& ParkMethod)
        : TTelephonyTwoCallsOpMsg(ReplyTo, ContactIdFirst, ContactIdInquiry, TOrigin::gui),
          FParkMethod(ParkMethod)
    {
    }
    // "contactId", "contactIdInquiry" (a Debug entry when missing), "parkMethod".
    MParkContact(IQxMsgHandler* ReplyTo, const TVevodavevMsg& Msg);
    int ContactIdFirst() const { return ContactId(); }
    int ContactIdInquiry() const { return FContactIdSecondCall; }
    QString Method() const { return FParkMethod; }
    QString ToString() const override;

private:
    QString FParkMethod;
};

// Place the call in a queue by the given method.
class MPlaceInQueue : public TTelephonyTwoCallsOpMsg {
public:
    IXO_TELEPHONY_CLASS(MPlaceInQueue)
    MPlaceInQueue(IQxMsgHandler* ReplyTo, int ContactIdFirst, int ContactIdInquiry,
                  const QString& Method)
        : TTelephonyTwoCallsOpMsg(ReplyTo, ContactIdFirst, ContactIdInquiry, TOrigin::gui),
          FMethod(Method)
    {
    }
    // "contactId", "contactIdInquiry" (only when a number, silently 0 otherwise), "method".
    MPlaceInQueue(IQxMsgHandler* ReplyTo, const TVevodavevMsg& Msg);
    int ContactIdFirst() const { return ContactId(); }
    int ContactIdInquiry() const { return FContactIdSecondCall; }
    QString Method() const { return FMethod; }
    QString ToString() const override;

private:
    QString FMethod;
};

// ---------------------------------------------------------------------------------------------
// Events

// An incoming call rings; Ani is the caller's number.
class MRingingDetected : public TTelephonyEventMsg {
public:
    IXO_TELEPHONY_CLASS(MRingingDetected)
    MRingingDetected(IQxMsgHandler* ReplyTo, int ContactId, const QString& Ani)
        : TTelephonyEventMsg(ReplyTo, ContactId), FAni(Ani)
    {
    }
    QString Ani() const { return FAni; }
    // " ContactId: " id " Ani : " number.
    QString ToString() const override;

private:
    QString FAni;
};

#define IXO_TELEPHONY_SIMPLE_EVENT(Name)                                                           \
    class Name : public TTelephonyEventMsg {                                                       \
    public:                                                                                        \
        IXO_TELEPHONY_CLASS(Name)                                                                  \
        Name(IQxMsgHandler* ReplyTo, int ContactId) : TTelephonyEventMsg(ReplyTo, ContactId) {}    \
    };

IXO_TELEPHONY_SIMPLE_EVENT(MCallConnected)
IXO_TELEPHONY_SIMPLE_EVENT(MOffHook)
IXO_TELEPHONY_SIMPLE_EVENT(MRingbackDetected)
IXO_TELEPHONY_SIMPLE_EVENT(MBusyDetected)
IXO_TELEPHONY_SIMPLE_EVENT(MSpecialInfoDetected)
IXO_TELEPHONY_SIMPLE_EVENT(MCallDropped)
// A TAPI machine's answer to a drop that the agent or the server asked for; never sent to the
// server.
IXO_TELEPHONY_SIMPLE_EVENT(MNotifyOfDrop)
IXO_TELEPHONY_SIMPLE_EVENT(MDtmfSent)
IXO_TELEPHONY_SIMPLE_EVENT(MCallMuted)
IXO_TELEPHONY_SIMPLE_EVENT(MCallUnMuted)
IXO_TELEPHONY_SIMPLE_EVENT(MContactParked)
IXO_TELEPHONY_SIMPLE_EVENT(MPlacedInQueue)
// An event the machines do not translate; never sent to the server.
IXO_TELEPHONY_SIMPLE_EVENT(MUnknownEvent)

// The switch accepted a transfer (lineCompleteTransfer's LINE_REPLY success) for the call with the
// contact id; for the controller only, never sent to the server.
IXO_TELEPHONY_SIMPLE_EVENT(MTransferConfirmed)

// A device-specific TAPI event for the controller; contact id 0; never sent to the server.
class MDevSpecific : public TTelephonyEventMsg {
public:
    IXO_TELEPHONY_CLASS(MDevSpecific)
    MDevSpecific(IQxMsgHandler* ReplyTo, std::uint32_t Param1, std::uint32_t Param2,
                 std::uint32_t Param3)
        : TTelephonyEventMsg(ReplyTo, 0), FParam1(Param1), FParam2(Param2), FParam3(Param3)
    {
    }
    std::uint32_t Param1() const { return FParam1; }
    std::uint32_t Param2() const { return FParam2; }
    std::uint32_t Param3() const { return FParam3; }

private:
    std::uint32_t FParam1;
    std::uint32_t FParam2;
    std::uint32_t FParam3;
};

// The calls have been alternated: the first is active, the second parked.
class MCallsAlternated : public TTelephonyTwoCallsEventMsg {
public:
    IXO_TELEPHONY_CLASS(MCallsAlternated)
    MCallsAlternated(IQxMsgHandler* ReplyTo, int ContactIdActive, int ContactIdParked)
        : TTelephonyTwoCallsEventMsg(ReplyTo, ContactIdActive, ContactIdParked)
    {
    }
    int ContactIdActive() const { return ContactId(); }
    int ContactIdParked() const { return FContactIdSecondCall; }
    QString ToString() const override;
};

// The two-call events named by first call and inquiry call.
class TFirstInquiryEventMsg : public TTelephonyTwoCallsEventMsg {
public:
    IXO_TELEPHONY_CLASS(TFirstInquiryEventMsg)
    TFirstInquiryEventMsg(IQxMsgHandler* ReplyTo, int ContactIdFirst, int ContactIdInquiry)
        : TTelephonyTwoCallsEventMsg(ReplyTo, ContactIdFirst, ContactIdInquiry)
    {
    }
    int ContactIdFirst() const { return ContactId(); }
    int ContactIdInquiry() const { return FContactIdSecondCall; }
    // " ContactIdFirst: " first " ContactIdInquiry: " second.
    QString ToString() const override;
};

#define IXO_TELEPHONY_FIRST_INQUIRY_EVENT(Name, Base)                                              \
    class Name : public Base {                                                                     \
    public:                                                                                        \
        IXO_TELEPHONY_CLASS(Name)                                                                  \
        Name(IQxMsgHandler* ReplyTo, int ContactIdFirst, int ContactIdInquiry)                     \
            : Base(ReplyTo, ContactIdFirst, ContactIdInquiry)                                      \
        {                                                                                          \
        }                                                                                          \
    };

IXO_TELEPHONY_FIRST_INQUIRY_EVENT(MCallTransferred, TFirstInquiryEventMsg)
IXO_TELEPHONY_FIRST_INQUIRY_EVENT(MCallAssocTransferred, MCallTransferred)
IXO_TELEPHONY_FIRST_INQUIRY_EVENT(MCallRetrieved, TFirstInquiryEventMsg)
IXO_TELEPHONY_FIRST_INQUIRY_EVENT(MCallAssocRetrieved, MCallRetrieved)
IXO_TELEPHONY_FIRST_INQUIRY_EVENT(MAssocRetrieved, MCallRetrieved)
IXO_TELEPHONY_FIRST_INQUIRY_EVENT(MParkRetrieved, MCallRetrieved)
IXO_TELEPHONY_FIRST_INQUIRY_EVENT(MPlaceInQueueRetrieved, MCallRetrieved)
IXO_TELEPHONY_FIRST_INQUIRY_EVENT(MConferenceCompleted, TFirstInquiryEventMsg)
IXO_TELEPHONY_FIRST_INQUIRY_EVENT(MConferenceAssocCompleted, MConferenceCompleted)
// The machines' generic answer to an associated, park or place-in-queue inquiry; the controller
// replaces it by one of the three below before it reaches the server.
IXO_TELEPHONY_FIRST_INQUIRY_EVENT(MSpecialInquiryInitiated, TFirstInquiryEventMsg)
IXO_TELEPHONY_FIRST_INQUIRY_EVENT(MAssocInitiated, MSpecialInquiryInitiated)
IXO_TELEPHONY_FIRST_INQUIRY_EVENT(MParkInitiated, MSpecialInquiryInitiated)
IXO_TELEPHONY_FIRST_INQUIRY_EVENT(MPlaceInQueueInitiated, MSpecialInquiryInitiated)

// ---------------------------------------------------------------------------------------------
// Between the module's own threads

// A TAPI machine's answer to an envelope that needs no other answer.
class MAck : public TTelephonyBaseMsg {
public:
    IXO_TELEPHONY_CLASS(MAck)
    using TTelephonyBaseMsg::TTelephonyBaseMsg;
};

// Tells a call's machines to end; the handle of the TAPI call concerned.
class MDeleteCall : public TTelephonyBaseMsg {
public:
    IXO_TELEPHONY_CLASS(MDeleteCall)
    MDeleteCall(IQxMsgHandler* ReplyTo, int ContactId, TTapiCallHandle TAPICallHandle)
        : TTelephonyBaseMsg(ReplyTo, ContactId), FTAPICallHandle(TAPICallHandle)
    {
    }
    TTapiCallHandle TAPICallHandle() const { return FTAPICallHandle; }

private:
    TTapiCallHandle FTAPICallHandle;
};

} // namespace telephony
