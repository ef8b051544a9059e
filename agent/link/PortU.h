#pragma once
// The thread that carries one server connection. It owns the socket, the codec, the receive
// buffers and the stream cipher; its owner talks to it only through messages.
//
// Owner -> port: TOpenSocketMsg, TCloseSocketMsg, MInitRequest and MUnregisterAndTerminate
// (synchronous), and the owner's own requests, which a descendant writes as protocol messages
// (OwnerToAPIMsg). Port -> owner: every received message that is not the reply of a waiting
// request (built by the descendant, APIToOwnerMsg), TConnectionBrokenMsg and TProtocolErrorMsg.
//
// A synchronous request is answered by the first incoming message the port does not consume
// itself; while one waits, no other owner message is sent. When the request's reply box expires
// (the sender gave up), the request is answered with nothing and the queue moves on.
//
// The keep-alive runs on the port's clock: every ServerPingTime ms a keep-alive goes out; three
// without an answer end the connection with "KeepAlive Failed" on the next tick. A tick during
// which the port left the server's bytes unread (the owner far behind) counts no missing answer:
// the answer may be among them, and the server was evidently sending.

#include "agent/link/Des3EncryptU.h"
#include "agent/link/EngineMessagesU.h"
#include "agent/link/protocol/ParserU.h"
#include "agent/link/QxSocketU.h"

#include "QxCommon/LogMaskU.h"
#include "QxCommon/QxClockU.h"
#include "QxCommon/QxMessagingU.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

// ---------------------------------------------------------------------------------------------
// Control messages

class TAsyncResultMsg : public TAsyncMsg {
public:
    TAsyncResultMsg(const QString& AResult, int AErrorCode, IQxMsgHandler* From = nullptr)
        : TAsyncMsg(From), Result(AResult), ErrorCode(AErrorCode)
    {
    }
    QString ClassName() const override { return QStringLiteral("TAsyncResultMsg"); }
    QString Result;
    int ErrorCode;
};

class TPortSyncMsg : public TSyncMsg {
public:
    using TSyncMsg::TSyncMsg;
    QString ClassName() const override { return QStringLiteral("TPortSyncMsg"); }
};

class TOpenSocketMsg : public TPortSyncMsg {
public:
    TOpenSocketMsg(const QString& Address, int Number) : PortAddress(Address), PortNumber(Number) {}
    QString ClassName() const override { return QStringLiteral("TOpenSocketMsg"); }
    QString PortAddress;
    int PortNumber;
};

class TCloseSocketMsg : public TPortSyncMsg {
public:
    QString ClassName() const override { return QStringLiteral("TCloseSocketMsg"); }
};

// "ok"/0, or "error" and the socket's error code.
class TOpenSocketReply : public TAsyncResultMsg {
public:
    using TAsyncResultMsg::TAsyncResultMsg;
    QString ClassName() const override { return QStringLiteral("TOpenSocketReply"); }
};

class TCloseSocketReply : public TAsyncResultMsg {
public:
    using TAsyncResultMsg::TAsyncResultMsg;
    QString ClassName() const override { return QStringLiteral("TCloseSocketReply"); }
};

class MUnregisterAndTerminateReply : public TAsyncResultMsg {
public:
    using TAsyncResultMsg::TAsyncResultMsg;
    QString ClassName() const override { return QStringLiteral("MUnregisterAndTerminateReply"); }
};

// "Socket Closed" with the socket's error code, or "KeepAlive Failed" with 0.
class TConnectionBrokenMsg : public TAsyncResultMsg {
public:
    using TAsyncResultMsg::TAsyncResultMsg;
    QString ClassName() const override { return QStringLiteral("TConnectionBrokenMsg"); }
};

class TProtocolErrorMsg : public TAsyncMsg {
public:
    using TAsyncMsg::TAsyncMsg;
    QString ClassName() const override { return QStringLiteral("TProtocolErrorMsg"); }
};

// ---------------------------------------------------------------------------------------------

class TQxPort : public TQxThread {
public:
    // The keep-alive text; sent as a frame in encrypted mode.
    static constexpr const char* KeepAliveText = "{[request~ok~F]~keepAlive=[]}";
    // How long one pass of the loop waits for the socket at most.
    static constexpr int LoopWaitMs = 100;
    // While the owner has this many messages queued and not yet taken (it is a TQxMsgHandler,
    // such as the GUI thread's), the port reads nothing more from the socket: the server's
    // flood waits in TCP instead of the owner's queue, and the owner's own requests still go out.
    static constexpr int MaxOwnerBacklog = 256;
    // How often the port looks at the owner's queue again meanwhile.
    static constexpr int BacklogWaitMs = 5;

    // Created suspended: Start() it once the descendant is built. Owner receives the port's
    // messages; Clock drives the keep-alive and the reply boxes' expiry checks.
    explicit TQxPort(IQxMsgHandler* Owner, const IQxClock& Clock = TQxSystemClock::Instance());
    ~TQxPort() override;

    QString ClassName() const override { return QStringLiteral("TQxPort"); }

    // Posting also wakes the port's loop.
    void Post(std::unique_ptr<TQxMessage> Msg) override;

    IQxMsgHandler* Owner() const;
    void SetOwner(IQxMsgHandler* Value);

    // Setting replaces the cipher with a new one for the key (an empty key removes it); the
    // connection switches to it when the server sends "encrypt". Any thread.
    QByteArray EncryptionKey() const;
    void SetEncryptionKey(const QByteArray& Value);

    // The most a receive buffer holds: a message without its end, or a frame whose length is
    // above it, breaks the connection with a protocol error. Any thread.
    static constexpr qint64 DefaultReceiveLimit = qint64(64) << 20;
    void SetReceiveLimit(qint64 Bytes) { FReceiveLimit.store(Bytes); }

    // Port thread only (tests read them after the fact).
    bool EncryptedTCP() const { return FEncryptedTCP; }
    bool WaitForSyncReply() const { return FMsgSent; }
    int ServerPingTime() const { return FServerPingTime; }
    // Keep-alives sent and not yet answered; any thread (a test waits for an answer to land).
    int ServerPingCount() const { return FServerPingCount.load(); }

protected:
    // The two translations of a descendant. APIToOwnerMsg may raise (a type error refuses the
    // message); OwnerToAPIMsg must also write MInitRequest and MUnregisterAndTerminate.
    virtual std::unique_ptr<TQxMessage> APIToOwnerMsg(const TVevodavevMsg& Msg) = 0;
    virtual std::unique_ptr<TVevodavevMsg> OwnerToAPIMsg(TQxMessage* Msg) = 0;

    void Execute() override;

    // One pass of the loop's parts; a descendant with a loop of its own calls them.
    void HandleQueueMsg(std::unique_ptr<TQxMessage> Msg);
    void HandleTCPMsg();
    void HandleCheckAlive();
    // Answers a waiting synchronous request with nothing once its sender has stopped waiting.
    void CheckReplyExpired();
    // Runs the keep-alive tick when it is due.
    void CheckKeepAliveDue();

    // Port-level handling of a received message; true when the port consumed it. Switched is
    // set when the message turned the connection into encrypted mode.
    virtual bool HandlePortMsg(const TVevodavevMsg& Msg, bool& Switched);

    // Encrypts (in encrypted mode) and sends. On failure: with OnlyLog only a log entry,
    // otherwise the broken-connection report; in both cases the keep-alive stops, a waiting
    // request is answered with nothing and the socket is closed. True when the bytes went out.
    bool SendToServer(const QByteArray& Bytes, bool OnlyLog);
    // Encrypted frames in, plain bytes of the complete ones out.
    QByteArray DecryptMsgs(const QByteArray& Data);
    int NextReadSize() const;

    void StartKeepAlive(int PeriodMs);
    void StopKeepAlive();
    bool KeepAliveRunning() const { return FServerPingTimer != 0; }

    // Every log entry of the port: the module "PortU." + class name; credentials in the
    // parameters always masked, customer data unless sensitive logging is on. Error: an error
    // entry, else a debug entry.
    void PortLog(bool Error, const QString& Function, const QString& Description,
                 const QStringList& Params = {}) const;

    void SendToOwner(std::unique_ptr<TQxMessage> Msg);
    TQxSocket* SocketObj() const { return FSocketObj.get(); }
    const IQxClock& Clock() const { return FClock; }

private:
    void SendProtocolError();
    // Closes the connection after it was found broken and tells the owner.
    void ConnectionBroken(const QString& Reason, int ErrorCode);
    // The waiting synchronous request, if any, gets Reply (nothing for nullptr).
    void AnswerWaiting(std::unique_ptr<TQxMessage> Reply);
    void HandleIncoming(const TVevodavevMsg& Parsed, const QString& Text);
    void SendOwnerRequest(std::unique_ptr<TQxMessage> Msg, bool OnlyLog,
                          const QString& Description);
    void ClearBuffers();
    // True (and the connection broken) when a receive buffer went beyond the limit.
    bool ReceiveLimitExceeded();
    void WaitForActivity(int TimeoutMs);
    bool OwnerBehind() const;
    void DrainWakeUp();
    bool SensitiveLoggingOn() const;

    // Cipher and mode.
    mutable std::mutex FKeyLock; // FEncryptDecrypt is set by the owner, used by the port
    std::unique_ptr<TDesEncryptDecrypt> FEncryptDecrypt;
    bool FEncryptedTCP = false;
    bool FGUICloseSocket = false;
    QByteArray FPartialEncrypted;
    bool FInitRequested = false;
    QByteArray FMsgBuffer;
    bool FMsgSent = false;
    std::unique_ptr<TSyncMsg> FMsgToReply;
    std::unique_ptr<TParser> FParser;
    int FServerPingTime = 0;
    std::atomic<int> FServerPingCount{0};
    int FServerPingTimer = 0;          // 1 while the keep-alive runs
    bool FHeldBack = false;            // bytes waited unread for the owner since the last tick
    std::int64_t FNextPingMs = 0;      // when the next tick is due, on FClock
    std::unique_ptr<TQxSocket> FSocketObj;
    bool FUnregisterReceived = false;
    std::atomic<qint64> FReceiveLimit{DefaultReceiveLimit};
    quint32 FAppMainThreadId;
    std::atomic<IQxMsgHandler*> FOwner;

    const IQxClock& FClock;
    const bool FSteadyClock;
    int FWakeFd = -1;                  // signalled by Post
    mutable std::int64_t FSensitiveCheckedMs = -1;
    mutable bool FSensitiveOn = false;
};
