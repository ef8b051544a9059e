#pragma once
// The messages of the module's own exchange with the telephony server: start-up (init, connect),
// registration, contact ids and unregistration. Which protocol message becomes which class is
// the telephony port's (TelePortU).

#include "agent/telephony/TelephonyBaseMsgU.h"

#include <QStringList>

namespace telephony {

// ---------------------------------------------------------------------------------------------
// Synchronous requests to the server

// Asks the server for a contact id for a call ("ringingDetected" or "offHook"). Its reply is
// MContactIdCreated.
class MCreateContactId : public TTelephonyServerSyncMsg {
public:
    IXO_TELEPHONY_CLASS(MCreateContactId)
    explicit MCreateContactId(const QString& Reason,
                              const IQxClock& Clock = TQxSystemClock::Instance())
        : TTelephonyServerSyncMsg(Clock), FReason(Reason)
    {
    }
    QString Reason() const { return FReason; }
    // True for an MContactIdCreated; anything else is written as a Debug entry.
    bool IsValidReply(const TQxMessage* Msg) const override;

private:
    QString FReason;
};

// Announces the module and the outcome of TAPI's initialisation. Its reply is
// MConnectTelephonyReply.
class MConnectTelephony : public TTelephonyServerSyncMsg {
public:
    IXO_TELEPHONY_CLASS(MConnectTelephony)
    MConnectTelephony(const QString& DN, int ErrorId, const QString& ProviderInfo,
                      const QString& TelephonyResult,
                      const IQxClock& Clock = TQxSystemClock::Instance())
        : TTelephonyServerSyncMsg(Clock), FDn(DN), FErrorId(ErrorId), FProviderInfo(ProviderInfo),
          FTelephonyResult(TelephonyResult)
    {
    }
    QString Dn() const { return FDn; }
    int ErrorId() const { return FErrorId; }
    QString ProviderInfo() const { return FProviderInfo; }
    QString TelephonyResult() const { return FTelephonyResult; }

private:
    QString FDn;
    int FErrorId;
    QString FProviderInfo;
    QString FTelephonyResult;
};

// ---------------------------------------------------------------------------------------------
// Messages to the server

enum class TDnStatus : int { ok = 0, dnNotAcceptedByTelephony = 1 };

// The module registers with the line's status and the connection's session key, RSA-wrapped with
// the server's public key. Contact id 0.
class MRegisterTelephony : public TTelephonyServerMsg {
public:
    IXO_TELEPHONY_CLASS(MRegisterTelephony)
    MRegisterTelephony(IQxMsgHandler* ReplyTo, TDnStatus Status, const QString& EncryptionKey)
        : TTelephonyServerMsg(ReplyTo, 0), FDnStatus(Status), FEncryptionKey(EncryptionKey)
    {
    }
    TDnStatus DnStatus() const { return FDnStatus; }
    void SetDnStatus(TDnStatus Value) { FDnStatus = Value; }
    // "ok" for ok, "dnNotAcceptedByTelephony" for anything else.
    QString DnStatusAsString() const;
    QString EncryptionKey() const { return FEncryptionKey; }

private:
    TDnStatus FDnStatus;
    QString FEncryptionKey;
};

// The line is lost (Reason: the TAPI line-device state that made the driver give it up).
// Handing it to the controller's SendMsgToTelePort unregisters the module and stops telephony.
class MUnregisterTelephony : public TTelephonyServerMsg {
public:
    IXO_TELEPHONY_CLASS(MUnregisterTelephony)
    MUnregisterTelephony(IQxMsgHandler* ReplyTo, int Reason)
        : TTelephonyServerMsg(ReplyTo, 0), FReason(Reason)
    {
    }
    int Reason() const { return FReason; }

private:
    int FReason;
};

// A call reports that it now carries a new contact id.
class MContactIdUpdated : public TTelephonyServerMsg {
public:
    IXO_TELEPHONY_CLASS(MContactIdUpdated)
    MContactIdUpdated(IQxMsgHandler* ReplyTo, int ContactIdOld, int ContactIdNew)
        : TTelephonyServerMsg(ReplyTo, ContactIdOld), FContactIdNew(ContactIdNew)
    {
    }
    int ContactIdOld() const { return ContactId(); }
    int ContactIdNew() const { return FContactIdNew; }
    void SetContactIdNew(int Value) { FContactIdNew = Value; }

private:
    int FContactIdNew;
};

// ---------------------------------------------------------------------------------------------
// Messages from the server

// The server gives a call a new contact id.
class MUpdateContactId : public TTelephonyServerMsg {
public:
    IXO_TELEPHONY_CLASS(MUpdateContactId)
    MUpdateContactId(IQxMsgHandler* ReplyTo, int ContactIdOld, int ContactIdNew)
        : TTelephonyServerMsg(ReplyTo, ContactIdOld), FContactIdNew(ContactIdNew)
    {
    }
    // "contactIdOld", "contactIdNew".
    MUpdateContactId(IQxMsgHandler* ReplyTo, const TVevodavevMsg& Msg);
    int ContactIdOld() const { return ContactId(); }
    int ContactIdNew() const { return FContactIdNew; }
    void SetContactIdNew(int Value) { FContactIdNew = Value; }
    // Class name + " ContactIdOld:" old + " ContactIdNew:" new.
    QString ToString() const override;

private:
    int FContactIdNew;
};

// The server unregisters the telephony module ("reason"). Contact id 0.
class MUnregister : public TTelephonyServerMsg {
public:
    IXO_TELEPHONY_CLASS(MUnregister)
    MUnregister(IQxMsgHandler* ReplyTo, const TVevodavevMsg& Msg);
    QString UnregisterReason() const { return FUnregisterReason; }

private:
    QString FUnregisterReason;
};

// The server's answer to the module's "initRequest". Contact id 0.
class MInitReply : public TTelephonyServerMsg {
public:
    IXO_TELEPHONY_CLASS(MInitReply)
    MInitReply(IQxMsgHandler* ReplyTo, const TVevodavevMsg& Msg);
    QString ResultCode() const { return FResultCode; }
    int TimeOutRequestToServer() const { return FTimeOutRequestToServer; }
    // The server's end points: address, port (decimal text), address, port ...
    const QStringList& ConnectionEndPointList() const { return FConnectionEndPointList; }

private:
    QString FResultCode;
    int FTimeOutRequestToServer = 0;
    QStringList FConnectionEndPointList;
};

// The server's answer to "connectTelephony": result, error id and its RSA public key "{n,e}".
// Contact id 0.
class MConnectTelephonyReply : public TTelephonyServerMsg {
public:
    IXO_TELEPHONY_CLASS(MConnectTelephonyReply)
    MConnectTelephonyReply(IQxMsgHandler* ReplyTo, const TVevodavevMsg& Msg);
    QString ResultCode() const { return FResultCode; }
    int ErrorId() const { return FErrorId; }
    QString PublicKey() const { return FPublicKey; }

private:
    QString FResultCode;
    int FErrorId = 0;
    QString FPublicKey;
};

// The agent's GUI has registered; the module opens the line. Contact id 0.
class MAgentGUIRegistered : public TTelephonyServerMsg {
public:
    IXO_TELEPHONY_CLASS(MAgentGUIRegistered)
    MAgentGUIRegistered(IQxMsgHandler* ReplyTo, const QString& DN, const QString& LocationName,
                        const QString& LogLevelOverride, const QString& Username)
        : TTelephonyServerMsg(ReplyTo, 0), FDN(DN), FLocationName(LocationName),
          FLogLevelOverride(LogLevelOverride), FUsername(Username)
    {
    }
    // "userName", "dn", "locationName", "logLevelOverride".
    MAgentGUIRegistered(IQxMsgHandler* ReplyTo, const TVevodavevMsg& Msg);
    QString DN() const { return FDN; }
    QString LocationName() const { return FLocationName; }
    QString LogLevelOverride() const { return FLogLevelOverride; }
    QString Username() const { return FUsername; }

private:
    QString FDN;
    QString FLocationName;
    QString FLogLevelOverride;
    QString FUsername;
};

// The contact id the server created (in the base's contact id): the reply of MCreateContactId.
class MContactIdCreated : public TTelephonyServerMsg {
public:
    IXO_TELEPHONY_CLASS(MContactIdCreated)
    MContactIdCreated(IQxMsgHandler* ReplyTo, int ContactId) : TTelephonyServerMsg(ReplyTo, ContactId) {}
    // "contactId" ("APIMsg without ContactId" when missing).
    MContactIdCreated(IQxMsgHandler* ReplyTo, const TVevodavevMsg& Msg);
};

} // namespace telephony
