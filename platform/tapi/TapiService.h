#pragma once
// A telephony service: serves a provider's line functions over a Unix socket (TapiWire.h) to
// socket providers (SocketTapiProvider.h) and answers control commands with a handler of its
// owner's (the simulated switch's scripted events).
//
// Each line connection gets its own TAPI usages: the provider's line messages for them are sent
// as they become due, each LINE_REPLY with the handles its request wrote. A connection that ends
// shuts its usages down (the provider closes their lines). Only processes of the same user may
// connect (peer credentials); the socket is made readable and writable by its owner only, in a
// folder made for the owner when it is the runtime folder's. A frame that breaks the protocol ends
// its connection.

#include "platform/tapi/TapiProvider.h"

#include <QString>

#include <functional>
#include <memory>

namespace tapi {

class TTapiService {
public:
    // Name: what the service calls itself in its welcome.
    TTapiService(std::shared_ptr<ITapiProvider> Provider, const QString& Name);
    ~TTapiService();
    TTapiService(const TTapiService&) = delete;
    TTapiService& operator=(const TTapiService&) = delete;

    // Answers a control command line; runs on the connection's thread.
    using TControlHandler = std::function<QString(const QString& Command)>;
    void SetControlHandler(TControlHandler Handler);

    // Listens on SocketPath (a stale socket file there is replaced; a live one is an error).
    bool Listen(const QString& SocketPath, QString& Error);
    // Closes the listener and every connection (their usages shut down) and waits for their threads.
    void Stop();
    QString SocketPath() const;
    // Line connections open now.
    int LineConnections() const;

private:
    class TImpl;
    std::unique_ptr<TImpl> FImpl;
};

// A control connection to a service: one command line, one answer. Not thread-safe.
class TTapiControlClient {
public:
    TTapiControlClient() = default;
    ~TTapiControlClient();
    TTapiControlClient(const TTapiControlClient&) = delete;
    TTapiControlClient& operator=(const TTapiControlClient&) = delete;

    bool Connect(const QString& SocketPath, QString& Error);
    // The service's answer; empty with Error when the connection failed (it is closed then).
    QString Command(const QString& Line, QString& Error);
    void Close();
    bool Connected() const { return FFd >= 0; }

private:
    int FFd = -1;
};

} // namespace tapi
