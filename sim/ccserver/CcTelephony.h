#pragma once
// The telephony-server side of the simulated contact-centre server: what the agent's telephony
// module talks to over its own connection. Attached to a TCcServer, it answers the module's
// "connectTelephony" (with a public key of its own), "registerTelephony" (unwraps the session key
// and switches the connection to encrypted frames when the line was accepted) and
// "createContactId" (ids counted up from FirstContactId); "initRequest" and keep-alives are the
// server's built-in answers. Events the module sends are recorded by the server like every
// message. Tests drive the module with operations (SendOperation and the helpers).
//
// Every member may be called from any thread. The handlers keep what they use alive, so the
// object may go before or after its server.

#include "sim/ccserver/CcServer.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <mutex>

namespace ccsim {

struct TCcTelephonySettings {
    // connectTelephony
    QString ConnectResult = QStringLiteral("ok");
    int ConnectErrorId = 0;
    // registerTelephony: switch to encrypted frames once the key arrived
    bool Encryption = true;
    // createContactId: the first id handed out; withheld: never answered
    int FirstContactId = 1000;
    bool WithholdContactIds = false;
};

class TCcTelephony {
public:
    // Installs its handlers on Server (replacing any for the same identifiers).
    explicit TCcTelephony(TCcServer& Server);
    // Removes its handlers from the server.
    ~TCcTelephony();
    TCcTelephony(const TCcTelephony&) = delete;
    TCcTelephony& operator=(const TCcTelephony&) = delete;

    void SetSettings(const TCcTelephonySettings& Settings);
    TCcTelephonySettings Settings() const;
    // The key pair's public half "{n,e}" that the connect reply hands out.
    QString PublicKey() const { return FState->PublicKey; }

    // What the module told so far.
    QString Dn() const;
    QString TelephonyResult() const;
    int ErrorId() const;
    QString DnStatus() const;          // of the last registerTelephony; empty before
    QByteArray SessionKey() const;     // unwrapped from the last registerTelephony; empty before
    int ContactIdsCreated() const;

    // An operation (or any server message) to the module: "{[request~ok~"F"]~Identifier=[(Keys)]}"
    // with Keys in wire form ("contactId=5~origin=server"); empty Keys send an empty data list.
    void SendOperation(const QString& Identifier, const QString& Keys);
    void MakeCall(int ContactId, const QString& PhoneNumber);
    void AcceptIncCall(int ContactId);
    void DropCall(int ContactId, bool FromServer = false);
    // Digits masked code by code with XorValue ("cryptMethod" other than "none"), or plain when
    // XorValue is negative.
    void SendDtmf(int ContactId, const QString& Digits, int XorValue = -1);
    void AgentGUIRegistered(const QString& UserName, const QString& Dn, const QString& LocationName,
                            const QString& LogLevelOverride = QString());
    void UpdateContactId(int ContactIdOld, int ContactIdNew);
    // The one-call operations on a connected call.
    void MuteCall(int ContactId);
    void UnmuteCall(int ContactId);
    void DirectTransferCall(int ContactId, const QString& PhoneNumber);
    // The two-call operations: the first call (the held one) and the inquiry call.
    void InitiateInquiry(int ContactIdFirst, int ContactIdInquiry, const QString& PhoneNumber);
    void AlternateCalls(int ContactIdToPark, int ContactIdToActivate);
    void MakeConference(int ContactIdFirst, int ContactIdInquiry);
    void TransferCall(int ContactIdFirst, int ContactIdInquiry);
    void RetrieveCall(int ContactIdFirst, int ContactIdInquiry);
    // By a method ("transferCall", "dropCall", ...).
    void ParkContact(int ContactIdFirst, int ContactIdInquiry, const QString& ParkMethod);
    void PlaceInQueue(int ContactIdFirst, int ContactIdInquiry, const QString& Method);
    void Unregister(const QString& Reason);

private:
    struct TState {
        QString PublicKey;
        QString SecretKey;
        mutable std::mutex Lock;
        TCcTelephonySettings Settings;
        QString Dn;
        QString TelephonyResult;
        int ErrorId = 0;
        QString DnStatus;
        QByteArray SessionKey;
        int Created = 0;
    };

    static void HandleConnect(TState& St, TCcSession& S, const TVevodavevMsg& Msg);
    static void HandleRegister(TState& St, TCcSession& S, const TVevodavevMsg& Msg);
    static void HandleCreateContactId(TState& St, TCcSession& S);

    TCcServer& FServer;
    std::shared_ptr<TState> FState;
};

} // namespace ccsim
