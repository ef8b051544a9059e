#pragma once
// The simulated application server: the remote data module "QxAppSrv.QxTeleListVevodavevRDM"
// on one port and the file-transfer module "QxAppSrv.FileTransferRDM" on a second, speaking the
// wire of platform/appserver (docs/appserver-wire.md) over plain TCP or TLS (told apart by the
// first byte a client sends). It runs on a thread of its own, so a test can call it
// synchronously from its main thread.
//
// Providers are rows of the database (SimAppServerDb.h); the named methods are written in C++
// over its tables (SimMethods.cpp). Faults to inject are rows as well: for a provider, a fault's
// Code (when not 0) becomes RETURN_VALUE and, for kind "none", a non-empty Message becomes
// @FaultMessage; a raising kind answers with an error whose text is Message, and the provider's
// own fault_message stays in @FaultMessage. For a method, a fault's Code (when not 0) is the
// result without running the method.

#include "sim/appserver/SimAppServerDb.h"
#include "sim/appserver/SimTls.h"

#include <QHostAddress>
#include <QString>
#include <QStringList>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

class QThread;
class QTemporaryDir;

namespace simappserver {

class TSimServerCore;

enum class TTlsMode { Off, Optional, Required };

struct TSimAppServerOptions {
    QString DatabasePath; // empty: in memory
    bool Seed = true;     // the demo data (agents, phone books, providers, ...)
    QHostAddress Address = QHostAddress(QHostAddress::LocalHost);
    quint16 Port = 0;             // 0: any free port
    quint16 FileTransferPort = 0; // 0: any free port
    TTlsMode Tls = TTlsMode::Optional;
    TSimIdentity Identity;  // empty: a fresh self-signed one (unless Tls is Off)
    QString UploadFolder;   // empty: a temporary folder removed with the server
};

class TSimAppServer {
public:
    explicit TSimAppServer(TSimAppServerOptions Options = {});
    ~TSimAppServer();
    TSimAppServer(const TSimAppServer&) = delete;
    TSimAppServer& operator=(const TSimAppServer&) = delete;

    // Listens on both ports. Raises std::runtime_error when a port cannot be bound.
    void Start();
    // The server disappears: both listeners and every connection close at once.
    void Stop();
    bool Running() const { return FThread != nullptr; }

    quint16 Port() const { return FPort; }
    quint16 FileTransferPort() const { return FFileTransferPort; }
    // The certificate clients must trust for TLS (PEM; empty with TLS off).
    QByteArray CertificatePem() const { return FOptions.Identity.CertificatePem; }
    QString UploadFolder() const;

    TSimAppServerDb& Db() { return *FDb; }
    void AddFault(const TSimFault& F) { FDb->AddFault(F); }

    // What the server was asked, one line each: "hello QxAppSrv.FileTransferRDM",
    // "call Connect", "params PhonebookGetEntryProvider", "open PhonebookGetEntryProvider".
    QStringList Received() const;
    void ClearReceived();
    void Record(const QString& Line);
    // Connections currently open; how many of them travel over TLS.
    int OpenConnections() const;
    int TlsConnections() const;
    // Connections that completed a TLS handshake since the start.
    int TlsHandshakes() const;

    // The server thread's side of RunOnServerThread (internal).
    void RunHandedOverWork();

private:
    // Runs Work on the server's thread and waits for it.
    void RunOnServerThread(const std::function<void()>& Work);

    TSimAppServerOptions FOptions;
    std::unique_ptr<TSimAppServerDb> FDb;
    std::unique_ptr<QTemporaryDir> FTempUploads;
    QThread* FThread = nullptr;
    TSimServerCore* FCore = nullptr;
    quint16 FPort = 0;
    quint16 FFileTransferPort = 0;
    std::mutex FHandOffLock;
    std::condition_variable FHandOffChanged;
    const std::function<void()>* FHandOffWork = nullptr; // guarded by FHandOffLock
    bool FHandOffDone = false;                           // guarded by FHandOffLock
    mutable std::mutex FLock;
    QStringList FReceived;
};

} // namespace simappserver
