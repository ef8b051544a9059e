#pragma once
// A session manager as the desktop runs one (the X Session Management Protocol over ICE), served
// from the test's event loop: it listens on a local socket, names itself in SESSION_MANAGER for the
// programs the test starts, registers the clients that connect, and sends them what a session
// manager sends when the session ends: a save (a checkpoint, or the one before a shutdown), then
// "Die". Local connections only; no authentication data is written.

#include <QByteArray>
#include <QSocketNotifier>
#include <QString>

#include <X11/ICE/ICElib.h>
#include <X11/SM/SMlib.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <vector>

namespace vazadtest {

class TXsmpPeer {
public:
    TXsmpPeer() = default;
    ~TXsmpPeer()
    {
        for (auto& [conn, client] : FClients) {
            SmsCleanUp(client.Sms);
            IceSetShutdownNegotiation(conn, False);
            IceCloseConnection(conn);
        }
        FClients.clear();
        FNotifiers.clear();
        if (FListen)
            IceFreeListenObjs(FListenCount, FListen);
    }
    TXsmpPeer(const TXsmpPeer&) = delete;
    TXsmpPeer& operator=(const TXsmpPeer&) = delete;

    // Listens; the SESSION_MANAGER value, empty on failure (Error says why).
    QByteArray Start(QString* Error)
    {
        // A client that goes away is no reason to end (the library's default handlers exit).
        IceSetIOErrorHandler([](IceConn) {});
        IceSetErrorHandler([](IceConn, Bool, int, unsigned long, int, int, IcePointer) {});
        char error[256] = "";
        if (!SmsInitialize("ixo-test", "1.0", &TXsmpPeer::NewClient, this, &TXsmpPeer::LocalOnly, sizeof error, error)) {
            *Error = QString::fromLocal8Bit(error);
            return {};
        }
        if (!IceListenForConnections(&FListenCount, &FListen, sizeof error, error) || FListenCount == 0) {
            *Error = QString::fromLocal8Bit(error);
            return {};
        }
        QByteArray address;
        for (int i = 0; i < FListenCount; ++i) {
            IceSetHostBasedAuthProc(FListen[i], &TXsmpPeer::LocalOnly);
            char* id = IceGetListenConnectionString(FListen[i]);
            const QByteArray text(id);
            std::free(id);
            auto n = std::make_unique<QSocketNotifier>(IceGetListenConnectionNumber(FListen[i]), QSocketNotifier::Read);
            IceListenObj listen = FListen[i];
            QObject::connect(n.get(), &QSocketNotifier::activated, [this, listen] { Accept(listen); });
            FNotifiers.push_back(std::move(n));
            if (text.startsWith("local/"))
                address = text;
        }
        if (address.isEmpty())
            *Error = QStringLiteral("no local transport");
        return address;
    }

    // Clients registered and still connected.
    int Clients() const
    {
        int n = 0;
        for (const auto& [conn, client] : FClients)
            n += client.Registered ? 1 : 0;
        return n;
    }
    // Saves the clients reported done.
    int SavesDone() const { return FSavesDone; }

    // What the session manager sends every client: a save (Shutdown: the one that ends the
    // session), or "Die".
    void SaveYourself(bool Shutdown)
    {
        for (auto& [conn, client] : FClients)
            if (client.Registered)
                SmsSaveYourself(client.Sms, Shutdown ? SmSaveGlobal : SmSaveLocal, Shutdown ? True : False,
                                Shutdown ? SmInteractStyleAny : SmInteractStyleNone, False);
        Flush();
    }
    void Die()
    {
        for (auto& [conn, client] : FClients)
            if (client.Registered)
                SmsDie(client.Sms);
        Flush();
    }

private:
    struct TClient {
        SmsConn Sms = nullptr;
        bool Registered = false;
    };

    static Bool LocalOnly(char* HostName) { return HostName && QByteArray(HostName).startsWith("local/") ? True : False; }

    void Flush()
    {
        for (auto& [conn, client] : FClients)
            IceFlush(conn);
    }

    void Accept(IceListenObj Listen)
    {
        IceAcceptStatus status;
        IceConn conn = IceAcceptConnection(Listen, &status);
        if (!conn || status != IceAcceptSuccess)
            return;
        // The connection's set-up is a few messages: read them as they come.
        auto n = std::make_unique<QSocketNotifier>(IceConnectionNumber(conn), QSocketNotifier::Read);
        QSocketNotifier* notifier = n.get();
        QObject::connect(notifier, &QSocketNotifier::activated, [this, conn, notifier] {
            const IceProcessMessagesStatus status = IceProcessMessages(conn, nullptr, nullptr);
            if (status == IceProcessMessagesSuccess)
                return;
            notifier->setEnabled(false);
            // Closed by the client's "close connection", the connection is gone already.
            if (status == IceProcessMessagesIOError)
                Closed(conn);
        });
        FNotifiers.push_back(std::move(n));
    }

    void Closed(IceConn Conn)
    {
        auto it = FClients.find(Conn);
        if (it != FClients.end()) {
            SmsCleanUp(it->second.Sms);
            FClients.erase(it);
        }
        IceSetShutdownNegotiation(Conn, False);
        IceCloseConnection(Conn);
    }

    static Status NewClient(SmsConn Sms, SmPointer Self, unsigned long* Mask, SmsCallbacks* Cb, char** /*Failure*/)
    {
        auto* self = static_cast<TXsmpPeer*>(Self);
        self->FClients[SmsGetIceConnection(Sms)].Sms = Sms;
        *Mask = SmsRegisterClientProcMask | SmsInteractRequestProcMask | SmsInteractDoneProcMask
                | SmsSaveYourselfRequestProcMask | SmsSaveYourselfP2RequestProcMask | SmsSaveYourselfDoneProcMask
                | SmsCloseConnectionProcMask | SmsSetPropertiesProcMask | SmsDeletePropertiesProcMask
                | SmsGetPropertiesProcMask;
        Cb->register_client.callback = [](SmsConn S, SmPointer P, char* Previous) -> Status {
            auto* me = static_cast<TXsmpPeer*>(P);
            if (Previous)
                std::free(Previous);
            char* id = SmsGenerateClientID(S);
            SmsRegisterClientReply(S, id ? id : const_cast<char*>("2ixotest0000000000000000000000000"));
            std::free(id);
            me->FClients[SmsGetIceConnection(S)].Registered = true;
            // A new client's first save: the session manager learns its state (a checkpoint).
            SmsSaveYourself(S, SmSaveLocal, False, SmInteractStyleNone, False);
            IceFlush(SmsGetIceConnection(S));
            return 1;
        };
        Cb->register_client.manager_data = self;
        Cb->interact_request.callback = [](SmsConn S, SmPointer, int) { SmsInteract(S); };
        Cb->interact_done.callback = [](SmsConn, SmPointer, Bool) {};
        Cb->save_yourself_request.callback = [](SmsConn, SmPointer, int, Bool, int, Bool, Bool) {};
        Cb->save_yourself_phase2_request.callback = [](SmsConn S, SmPointer) { SmsSaveYourselfPhase2(S); };
        Cb->save_yourself_done.callback = [](SmsConn S, SmPointer P, Bool) {
            ++static_cast<TXsmpPeer*>(P)->FSavesDone;
            SmsSaveComplete(S);
        };
        Cb->save_yourself_done.manager_data = self;
        Cb->close_connection.callback = [](SmsConn S, SmPointer P, int Count, char** Reasons) {
            SmFreeReasons(Count, Reasons);
            // Freed once the library is done with the message.
            static_cast<TXsmpPeer*>(P)->Closed(SmsGetIceConnection(S));
        };
        Cb->close_connection.manager_data = self;
        Cb->set_properties.callback = [](SmsConn, SmPointer, int Count, SmProp** Props) {
            for (int i = 0; i < Count; ++i)
                SmFreeProperty(Props[i]);
            std::free(Props);
        };
        Cb->delete_properties.callback = [](SmsConn, SmPointer, int Count, char** Names) {
            for (int i = 0; i < Count; ++i)
                std::free(Names[i]);
            std::free(Names);
        };
        Cb->get_properties.callback = [](SmsConn S, SmPointer) { SmsReturnProperties(S, 0, nullptr); };
        return 1;
    }

    int FListenCount = 0;
    IceListenObj* FListen = nullptr;
    std::vector<std::unique_ptr<QSocketNotifier>> FNotifiers;
    std::map<IceConn, TClient> FClients;
    int FSavesDone = 0;
};

} // namespace vazadtest
