#pragma once
// One connection to a remote data module of the application server (the DataSnap socket
// connection's stand-in): host or address and port set at run time, the module named by server
// name and GUID, and late-bound calls of the module's methods through AppServer().
//
// The link is TLS (QSslSocket, peer certificate and host name verified) when the transport
// filter is set (the contact-centre server asked for an encrypted link) and whenever the
// settings do not allow plain TCP; plain only when the settings allow it and no filter is set.
//
// Calls are synchronous: the calling thread blocks until the reply, the reply time-out or a
// broken link. A broken link, a time-out and a malformed reply close the connection and raise
// ESocketError; the next call then raises ESocketError at once. One connection serves one thread
// at a time.

#include "platform/appserver/AppServerErrors.h"
#include "platform/appserver/AppServerWire.h"

#include <QByteArray>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QSslCertificate>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>

class QSslSocket;

namespace appserver {

// How the link may travel, read from the settings ("Software\Ixo\AppServer" in the current
// user's hive, else the machine's): "Transport" = "plain" allows unencrypted TCP (anything else,
// or nothing, means TLS); "CACertificates" names a PEM file of extra trusted certificates;
// "ReplyTimeout" (an integer above 0, milliseconds) is the wait for each reply, 60000 without it.
struct TTransportSettings {
    bool AllowPlain = false;
    QList<QSslCertificate> CaCertificates;
    int ReplyTimeoutMs = 60000;

    static TTransportSettings FromRegistry();
};

// One argument of a late-bound call: by value, by reference (the value goes, the server's value
// comes back into the variable) or out (NULL goes, the server's value comes back).
class TArg {
public:
    enum TMode { amIn, amRef, amOut };

    TArg(const QVariant& V) : FMode(amIn), FValue(V) {}
    TArg(const QString& V) : FMode(amIn), FValue(V) {}
    TArg(const char* V) : FMode(amIn), FValue(QString::fromUtf8(V)) {}
    TArg(int V) : FMode(amIn), FValue(V) {}
    TArg(qint64 V) : FMode(amIn), FValue(V) {}
    TArg(bool V) : FMode(amIn), FValue(V) {}
    TArg(const QDateTime& V) : FMode(amIn), FValue(V) {}
    TArg(const QByteArray& V) : FMode(amIn), FValue(V) {}

    // Variables of type QString, int, qint64, bool, QDateTime, QByteArray or QVariant.
    template <class T> static TArg Ref(T& Var) { return TArg(amRef, QVariant::fromValue(Var), Setter(Var)); }
    template <class T> static TArg Out(T& Var) { return TArg(amOut, QVariant(), Setter(Var)); }

    TMode Mode() const { return FMode; }
    const QVariant& Value() const { return FValue; }
    // Writes the server's value back (ref and out only). A value of an unfitting type raises
    // ERemoteError with DISP_E_TYPEMISMATCH.
    void WriteBack(const QVariant& V) const;

private:
    using TSetter = std::function<void(const QVariant&)>;
    TArg(TMode Mode, const QVariant& V, TSetter Set) : FMode(Mode), FValue(V), FSet(std::move(Set)) {}
    static TSetter Setter(QString& Var);
    static TSetter Setter(int& Var);
    static TSetter Setter(qint64& Var);
    static TSetter Setter(bool& Var);
    static TSetter Setter(QDateTime& Var);
    static TSetter Setter(QByteArray& Var);
    static TSetter Setter(QVariant& Var);

    TMode FMode;
    QVariant FValue;
    TSetter FSet;
};

class TSocketConnection;

// The program's end has begun (called from a signal handler too: async-signal-safe): from now on
// every reply of every connection is waited for Ms at most, counted from this call for a call
// already waiting, from its start for a later one. A silent server then holds no one up for long,
// not even a call that was waiting when the end began.
void CutReplyWaits(int Ms) noexcept;

// The module's dispatch interface: its methods by name.
class TAppServer {
public:
    explicit TAppServer(TSocketConnection& Conn) : FConn(Conn) {}
    // Calls Method with Args in order; the method's integer result. Raises as the connection
    // does.
    int Call(const QString& Method, const QList<TArg>& Args = {});

private:
    TSocketConnection& FConn;
};

class TSocketConnection : public TObject {
public:
    TSocketConnection();
    ~TSocketConnection() override;
    TSocketConnection(const TSocketConnection&) = delete;
    TSocketConnection& operator=(const TSocketConnection&) = delete;

    QString ClassName() const override { return QStringLiteral("TSocketConnection"); }

    // The remote data module this connection binds to.
    QString ServerName() const { return FServerName; }
    void SetServerName(const QString& Value) { FServerName = Value; }
    QString ServerGUID() const { return FServerGUID; }
    void SetServerGUID(const QString& Value) { FServerGUID = Value; }
    bool SupportCallbacks() const { return FSupportCallbacks; }
    void SetSupportCallbacks(bool Value) { FSupportCallbacks = Value; }

    // Where to connect: Host (a name) wins over Address; setting a non-empty Host clears the
    // address.
    QString Host() const { return FHost; }
    void SetHost(const QString& Value);
    QString Address() const { return FAddress; }
    void SetAddress(const QString& Value) { FAddress = Value; }
    int Port() const { return FPort; }
    void SetPort(int Value) { FPort = Value; }

    // The transport filter's class id; non-empty asks for an encrypted link.
    QString InterceptGUID() const { return FInterceptGUID; }
    void SetInterceptGUID(const QString& Value) { FInterceptGUID = Value; }

    // What the settings allow; TTransportSettings::FromRegistry() at construction.
    const TTransportSettings& TransportSettings() const { return FSettings; }
    void SetTransportSettings(const TTransportSettings& Value) { FSettings = Value; }
    // The link travels encrypted (decided by the filter and the settings).
    bool UsesTls() const;

    // Time-outs in milliseconds: establishing the link (TCP, TLS and the module binding), and
    // the wait for each reply (the settings' at construction).
    int ConnectTimeoutMs() const { return FConnectTimeoutMs; }
    void SetConnectTimeoutMs(int Value) { FConnectTimeoutMs = Value; }
    int ReplyTimeoutMs() const { return FReplyTimeoutMs; }
    void SetReplyTimeoutMs(int Value) { FReplyTimeoutMs = Value; }

    // Opening raises ESocketError when the link cannot be made (or the peer's certificate fails
    // verification), ERemoteError when the server does not serve the module. Closing never
    // raises. Setting the state it already has does nothing.
    bool Connected() const;
    void SetConnected(bool Value);
    void Open() { SetConnected(true); }
    void Close() { SetConnected(false); }

    TAppServer& AppServer() { return FAppServer; }

    // One request and its reply: the reply document without its id; an error reply raises
    // ERemoteError or EAppServerError (ErrorReply then holds the whole reply, for output
    // parameters that come with an error). Used by the datasets and by TAppServer.
    QJsonObject Request(const QString& Op, QJsonObject Body, QJsonObject* ErrorReply = nullptr);

    // Counts the completed requests (tests and benchmarks).
    quint64 RequestCount() const { return FRequestCount; }

private:
    void DoOpen();
    void DoClose();
    [[noreturn]] void Broken(const QString& Text);
    QJsonObject Exchange(const QJsonObject& Request, int TimeoutMs);

    QString FServerName;
    QString FServerGUID;
    bool FSupportCallbacks = false;
    QString FHost;
    QString FAddress;
    int FPort = 0;
    QString FInterceptGUID;
    TTransportSettings FSettings;
    int FConnectTimeoutMs = 10000;
    int FReplyTimeoutMs = 60000;
    std::unique_ptr<QSslSocket> FSocket;
    wire::TFrameReader FReader;
    bool FConnected = false;
    qint64 FNextId = 1;
    quint64 FRequestCount = 0;
    TAppServer FAppServer;
};

} // namespace appserver
