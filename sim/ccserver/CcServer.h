#pragma once
// A simulated contact-centre server for tests and the demo. It listens on loopback and speaks what
// the agent's server link speaks: messages in braces, the switch to the encrypted stream of
// length-prefixed triple-DES frames, keep-alive, and the session start (initRequest,
// connectAgentGUI, registerAgentGUI with the password digest checked for configured users).
// Everything it receives is recorded.
//
// Any number of connections, each with its own state (encryption, session key, input); the GUI
// and telephony links of one agent, or several agents, can be served at once. Acting "on the
// connection" means the most recently accepted one that is still open. The server runs its own
// thread; every public member may be called from any thread (calls that act on the connection
// are carried out on the server's thread in the order they were made).
//
// Extending it: a handler per request identifier (SetHandler) is called on the server's thread
// with the session and the parsed request; the built-in ones answer the session start and
// keep-alives. Actions (SendText, SendRaw, Drop, ...) can also be tied to an identifier (On) or
// to a time after the connection was accepted (After).

#include "agent/link/Des3EncryptU.h"
#include "agent/link/protocol/VevodavevAPIU.h"
#include "sim/oidc/SimSsoRedeem.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace ccsim {

// One message as the server received it.
struct TCcRecord {
    QString Identifier;  // the data identifier; empty when the text did not parse
    QString Text;        // the message text (UTF-8 decoded)
    bool Encrypted = false;
    QByteArray Wire;     // exactly what came over the wire for it (the whole frame when encrypted)
    int Connection = 0;  // 1 for the first accepted connection, 2 for the next, ...
    std::int64_t AtUs = 0; // when it arrived, steady clock in microseconds
};

// A user the registration accepts. Result is what a matching digest gets ("ok", or a refusal
// word to test refusals).
struct TCcUser {
    QString UserName;
    QString Password;
    QString Result = QStringLiteral("ok");
};

// The values the built-in replies carry.
struct TCcSettings {
    // initRequest
    QString InitResult = QStringLiteral("ok");
    int ServerPingTime = 30;           // seconds
    int TimeoutRequestToServer = 10;   // seconds
    bool Encryption = true;            // encryptedTCPAgent, and "encrypt" after an accepted register
    QStringList EndPoints;             // address, port, address, port ... (empty: this server)
    // connectAgentGUI
    QString ConnectResult = QStringLiteral("ok");
    QString Dn = QStringLiteral("1001");
    bool PasswordEnabled = true;
    QString TelephonyResult = QStringLiteral("ok");
    QString TimeStamp = QStringLiteral("20260101120000");
    int CodePage = 28591;
    // Where the session finds the application server, and how often it pings it (seconds).
    int AppSrvPortNumber = 0;
    int AppSrvPingTime = 0;
    int TelephonyCode = 0;
    QString CasType = QStringLiteral("none");
    bool CasLoginRequired = false;
    // keep-alive
    bool AnswerKeepAlive = true;
    // registerAgentGUI: the agent's e-mail address, and the days the password has left (0: no
    // expiry near, the agent is not asked)
    QString EmailAddress;
    int PwdValidDays = 0;
    // The agent's spelling languages, name and display value in pairs, and the longest chat entry
    // (0: no limit).
    QStringList Languages = {QStringLiteral("en"), QStringLiteral("English")};
    int ChatEntryMaxLength = 0;
    // A dropped call's wrap-up (contact model): seconds (0: none, the call goes at once), the
    // extensions the agent may take (-1: unlimited) and the seconds each adds.
    int WrapupTime = 0;
    int WrapupExtensions = 0;
    int ExtensionTime = 0;
};

class TCcServer;

// The connection as a handler sees it (server thread only).
class TCcSession {
public:
    // A message text, framed and encrypted once the connection is encrypted.
    void Send(const QString& Text);
    // Bytes exactly as given, whatever the mode (malformed input).
    void SendRaw(const QByteArray& Bytes);
    // Keys the connection's cipher (the connection stays plain until SwitchToEncryption).
    void SetSessionKey(const QByteArray& Key);
    // Sends "encrypt" and switches the connection to frames; false without a session key.
    bool SwitchToEncryption();
    // Closes the connection.
    void Drop();
    // Sends Text Count times without holding up the server's thread: the copies go out as the
    // socket takes them while the thread goes on reading and answering (what is sent meanwhile
    // follows the message being written). A new flood replaces what is left of the last one.
    void Flood(const QString& Text, int Count);

    bool Encrypted() const { return FEncrypted; }
    // The session key the registration delivered (empty before).
    const QByteArray& SessionKey() const { return FSessionKey; }
    TCcServer& Server() const { return *FServer; }
    // The agent whose registration the connection accepted (empty before).
    const QString& UserName() const { return FUserName; }
    void SetUserName(const QString& Value) { FUserName = Value; }
    // What the connection is for ("telephony": the agent's telephony link), set by its handlers.
    const QString& Role() const { return FRole; }
    void SetRole(const QString& Value) { FRole = Value; }

private:
    friend class TCcServer;

    TCcServer* FServer = nullptr;
    int FFd = -1;
    int FNumber = 0;
    bool FEncrypted = false;
    QByteArray FSessionKey;
    QString FUserName;
    QString FRole;
    std::unique_ptr<TDesEncryptDecrypt> FCipher;
    QByteArray FInput;
    // The flood: the message, the copies still to go, the bytes of those already encoded and
    // not yet taken by the socket.
    QByteArray FFloodText;
    int FFloodLeft = 0;
    QByteArray FFloodOut;
    std::deque<qsizetype> FFloodSizes; // the sizes of the copies in FFloodOut, the first one's left

};

// How the server answers "changeContactDataKey": after DelayMs, the Before messages, then the
// "contactDataKeyChanged" echo and the unlocking "agentGUIState"; or, refused, an unlocking
// "operationFailed" naming the key.
struct TCcContactDataChange {
    bool Refuse = false;
    QString RefuseReason = QStringLiteral("notAllowed");
    int DelayMs = 0;
    QStringList Before;
};

// A presence type the server offers for a UC directory.
struct TCcPresenceType {
    QString Id;
    QString GuiDesc;
    bool Available = true;
};

// Single sign-on as the server offers it in the init reply; the codes the agent sends with its
// registration are redeemed at Authority's token endpoint with the server's own PKCE verifier.
struct TCcSso {
    bool Enabled = false;
    bool Enforced = false;
    QString Authority;                              // ssoAdfsEndpoint: the provider's issuer
    QString ClientId = QStringLiteral("ixo-agent"); // the client the codes are issued to
    int LoopbackPort = 50100;
    int LoopbackPortSpan = 10;
    int LoginTimeout = 120; // seconds
    QString Company;        // farlaneUrlCompanyName
};

// One code redeemed: who it named, or why it was refused (the code itself is not kept).
struct TCcSsoRedemption {
    bool Ok = false;
    QString Subject;
    QString Error;
    QString LandingPage;
};

using TCcHandler = std::function<void(TCcSession& Session, const TVevodavevMsg& Msg)>;
using TCcAction = std::function<void(TCcSession& Session)>;

class TCcServer {
public:
    TCcServer();
    // Stops the thread and closes everything.
    ~TCcServer();
    TCcServer(const TCcServer&) = delete;
    TCcServer& operator=(const TCcServer&) = delete;

    // Listens on 127.0.0.1:Port (0: a free port) and starts the thread. False when it cannot.
    bool Listen(quint16 Port = 0);
    quint16 Port() const { return FPort; }
    // The RSA key pair the connect reply hands out ("{n,e}") and the registration is read with.
    QString PublicKey() const { return FPublicKey; }
    // Its secret half {n,d}: peers of this server unwrap what the agent wraps with the public key.
    QString SecretKey() const { return FSecretKey; }

    // Configuration; takes effect for the next message handled.
    void SetSettings(const TCcSettings& Settings);
    TCcSettings Settings() const;
    void AddUser(const TCcUser& User);
    void SetAnswerKeepAlive(bool Value);
    void SetContactDataChange(const TCcContactDataChange& Value);
    // Replaces the built-in reply of a request by a fixed text; ${timeStamp}, ${publicKey},
    // ${port}, ${userName} and ${result} are filled in.
    void SetReply(const QString& Identifier, const QString& Text);
    // A text with SetReply's placeholders filled in (${userName} and ${result} empty).
    QString FillPlaceholders(const QString& Text) const { return Fill(Text, QString(), QString()); }
    // A handler of one's own for an identifier (replaces the built-in one; empty removes it).
    void SetHandler(const QString& Identifier, TCcHandler Handler);
    // An action run after the handler whenever a message with the identifier arrives ("connect":
    // when a connection is accepted).
    void On(const QString& Identifier, TCcAction Action);
    // A number no other server of this process had: a server made later at the same address is
    // told from the one before.
    std::uint64_t Serial() const { return FSerial; }
    // An action run once, Ms after the next connection is accepted.
    void After(int Ms, TCcAction Action);
    // From an action or handler (the server's thread): Action runs once, Ms from now, on the
    // connection then current; dropped when the current connection closes first.
    void Later(int Ms, TCcAction Action);

    // Acting on the current connection now (nothing when there is none).
    void Send(const QString& Text);
    // To the open connection whose registration accepted UserName (the agent's GUI link, while its
    // telephony link is the newer one), else to the current connection.
    void SendToUser(const QString& UserName, const QString& Text);
    // To the newest open connection of that role (TCcSession::SetRole), else the current one.
    void SendToRole(const QString& Role, const QString& Text);
    void SendRaw(const QByteArray& Bytes);
    void Drop();
    // TCcSession::Flood on the current connection; FloodSent counts the copies the socket has
    // taken whole (of every flood so far).
    void Flood(const QString& Text, int Count);
    std::int64_t FloodSent() const;

    // What was received so far.
    std::vector<TCcRecord> Received() const;
    // Waits until Pred holds for the records, or Timeout passes; the records' last state is
    // handed to Pred.
    bool WaitFor(const std::function<bool(const std::vector<TCcRecord>&)>& Pred,
                 std::chrono::milliseconds Timeout = std::chrono::milliseconds(60000)) const;
    // Waits until Count messages with the identifier have arrived.
    bool WaitForCount(const QString& Identifier, int Count,
                      std::chrono::milliseconds Timeout = std::chrono::milliseconds(60000)) const;
    int Count(const QString& Identifier) const;
    // Waits until no connection is open.
    bool WaitForDisconnect(std::chrono::milliseconds Timeout = std::chrono::milliseconds(60000)) const;
    bool Connected() const;
    int Connections() const;

    // Called for every record as it arrives (server thread); the program prints them.
    void SetOnReceived(std::function<void(const TCcRecord&)> Callback);
    // Called for every message text sent (server thread).
    void SetOnSent(std::function<void(const QString& Text, bool Encrypted)> Callback);
    // Called for every message text just before its bytes are written (server thread): where a
    // latency measurement starts.
    void SetOnWriting(std::function<void(const QString& Text)> Callback);
    // Called when a connection has closed, either end closing it (server thread), with the user
    // its registration accepted (empty: none).
    void SetOnClosed(std::function<void(const QString& UserName)> Callback);

    // The password digest the registration expects: MD5 of the Latin-1 bytes of the password
    // followed by those of the time stamp, as 32 lowercase hexadecimal digits.
    static QString PasswordDigest(const QString& Password, const QString& TimeStamp);

    // From a handler (the server's thread): the open connection whose registration accepted
    // UserName; nullptr when none.
    TCcSession* SessionOf(const QString& UserName);

    // ---- scripted session start
    // The next registerAgentGUI requests get these results in turn, whatever the digest, with
    // the areas given (locations per area, then area names: [north=[<"Kiruna">]]~[(north="North")];
    // empty: none); once the queue is empty the built-in answer comes again.
    void QueueRegisterResult(const QString& Result, const QString& Areas = QString());
    // The fields of every registerAgentGUI request (its first list's keys and texts), in order.
    std::vector<std::map<QString, QString>> RegisterRequests() const;
    // The answer to getUcPresenceTypes for a directory ("" the main one).
    void SetPresenceTypes(const QString& Directory, const std::vector<TCcPresenceType>& Types);
    void HandleGetUcPresenceTypes(TCcSession& S, const TVevodavevMsg& Msg);

    // The built-in handlers (public so that a handler of one's own can fall back on them).
    void HandleInitRequest(TCcSession& S, const TVevodavevMsg& Msg);
    void HandleConnectAgentGUI(TCcSession& S, const TVevodavevMsg& Msg);
    void HandleRegisterAgentGUI(TCcSession& S, const TVevodavevMsg& Msg);
    void HandleKeepAlive(TCcSession& S, const TVevodavevMsg& Msg);
    void HandleChangeContactDataKey(TCcSession& S, const TVevodavevMsg& Msg);

    // ---- single sign-on
    void SetSso(const TCcSso& Sso);
    TCcSso Sso() const;
    // The server's PKCE verifier (made when the server is), and the challenge the init reply carries.
    QString SsoCodeVerifier() const { return FSsoVerifier; }
    QString SsoCodeChallenge() const;
    std::vector<TCcSsoRedemption> SsoRedemptions() const;

private:
    friend class TCcSession;
    struct TTimed {
        std::int64_t DueMs;
        TCcAction Action;
    };

    void Run();
    void Post(TCcAction Action);
    void Accept();
    void CloseSession(TCcSession* Session);
    void ReadSession(TCcSession& Session);
    void HandleText(TCcSession& Session, const QString& Text, bool Encrypted, const QByteArray& Wire);
    void Record(TCcRecord R);
    void WriteToSession(TCcSession& Session, const QByteArray& Bytes);
    // Writes what the socket takes now of the session's flood.
    void FloodSession(TCcSession& Session);
    // Blocks until the flood's bytes already encoded are written (before any other write).
    void FlushFlood(TCcSession& Session);
    void FloodWritten(TCcSession& Session, qsizetype Bytes);
    QString Fill(const QString& Text, const QString& UserName, const QString& Result) const;
    static std::int64_t NowMs();

    mutable std::mutex FLock;
    mutable std::condition_variable FChanged;
    TCcSettings FSettings;
    std::vector<TCcUser> FUsers;
    std::map<QString, QString> FReplies;
    std::map<QString, TCcHandler> FHandlers;
    std::multimap<QString, TCcAction> FOn;
    std::vector<std::pair<int, TCcAction>> FAfter;   // armed at the next accept
    std::vector<TCcRecord> FReceived;
    std::vector<TCcAction> FPosted;
    TCcContactDataChange FContactDataChange;
    std::vector<std::pair<QString, QString>> FRegisterQueue;
    std::vector<std::map<QString, QString>> FRegisterRequests;
    std::map<QString, std::vector<TCcPresenceType>> FPresenceTypes;
    std::function<void(const TCcRecord&)> FOnReceived;
    std::function<void(const QString&, bool)> FOnSent;
    std::function<void(const QString&)> FOnWriting;
    std::function<void(const QString&)> FOnClosed;
    bool FConnected = false;
    int FConnections = 0;
    std::atomic<std::int64_t> FFloodSent{0};

    // Server thread only.
    std::vector<std::unique_ptr<TCcSession>> FSessions;
    TCcSession* FSession = nullptr; // the most recently accepted open one
    std::vector<TTimed> FTimed;

    QString FPublicKey;
    QString FSecretKey;
    quint16 FPort = 0;
    int FListenFd = -1;
    int FWakeFd = -1;
    const std::uint64_t FSerial = NextSerial();
    static std::uint64_t NextSerial();
    bool FStop = false; // guarded by FLock
    std::thread FThread;

    // Single sign-on.
    TCcSso FSso;                                 // guarded by FLock
    std::vector<TCcSsoRedemption> FRedemptions;  // guarded by FLock
    const QString FSsoVerifier = simoidc::NewCodeVerifier();
    // Redeems a registration's code (server thread, blocking): the result word, and in UserName
    // the subject the provider names.
    QString RedeemSsoCode(const QString& Code, const QString& LandingPage, QString& UserName);
};

} // namespace ccsim
