/*
 * Answers framed JSON requests from clients on two listening ports, with the listeners and
 * connections living on one server thread. An accepted descriptor becomes a TSimConnection, which
 * picks plain or TLS from the first byte, cuts frames from the stream in Process and passes each
 * to Handle, which turns what Answer returns or throws into a reply frame. A client must send
 * "hello" first, because Answer then binds the module into the session that other requests
 * require. Start and Stop reach the server thread through RunOnServerThread, which hands over one
 * function and waits for it. The counters are atomic and the recorded lines locked because the
 * owning thread reads them while the server thread writes.
 */
#include "sim/appserver/SimAppServer.h"
#include "sim/appserver/SimStatisticsData.h"

#include "platform/appserver/AppServerWire.h"
#include "sim/appserver/SimMethods.h"
#include "sim/appserver/SimPhonebook.h"
#include "sim/appserver/SimInteractionView.h"
#include "sim/appserver/SimGuide.h"

#include <QCoreApplication>
#include <QEvent>
#include <QJsonArray>
#include <QJsonDocument>
#include <QtEndian>
#include <QPointer>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslSocket>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <set>
#include <stdexcept>
#include <utility>


namespace simappserver {

namespace wire = appserver::wire;

// RETURN_VALUE of a query refused because it names another user than the registered agent.
constexpr int UserRefusedCode = 1;

// Passes the raw socket descriptor to OnIncoming instead of letting QTcpServer build and queue a
// QTcpSocket, so the owner can wrap it in a QSslSocket. Calling an empty std::function throws
// std::bad_function_call, so Listen sets OnIncoming before it calls listen().
class TSimListener : public QTcpServer {
public:
    std::function<void(qintptr)> OnIncoming;

protected:
    void incomingConnection(qintptr Handle) override { OnIncoming(Handle); }
};

class TSimConnection;

// Lives on the server thread: the listeners and the connections.
class TSimServerCore : public QObject {
public:
    // Server and Options are kept as references, so the TSimAppServer that owns both has to
    // outlive this object; its Stop deletes the core first.
    TSimServerCore(TSimAppServer& Server, TSimAppServerOptions& Options, QString UploadFolder)
        : FServer(Server), FOptions(Options), FUploadFolder(std::move(UploadFolder))
    {
    }

    // On the server thread.
    void Listen(quint16& Port, quint16& FilePort, QString& Error);
    void Shutdown();
    void Gone(TSimConnection* C);

    TSimAppServer& Server() { return FServer; }
    const TSimAppServerOptions& Options() const { return FOptions; }

    // Any event wakes the server thread for work handed over by TSimAppServer::RunOnServerThread.
    // The event itself is not read: it was made on the other thread.
    bool event(QEvent* E) override
    {
        FServer.RunHandedOverWork();
        return QObject::event(E);
    }
    const QString& UploadFolder() const { return FUploadFolder; }

    // Written on the server thread and read from the owner's thread. TlsTotal only grows, while
    // TlsCount falls again when an encrypted connection is destroyed: two TLS clients of which one
    // has left give TlsCount 1 and TlsTotal 2.
    std::atomic<int> OpenCount{0};
    std::atomic<int> TlsCount{0};
    std::atomic<int> TlsTotal{0};

private:
    void Accept(qintptr Handle, const QString& Module);

    TSimAppServer& FServer;
    TSimAppServerOptions& FOptions;
    QString FUploadFolder;
    TSimListener* FMain = nullptr;
    TSimListener* FFile = nullptr;
    // Holds the connections still counted in OpenCount. Gone and Shutdown use membership here to
    // decide whether a connection still has to be counted down and deleted.
    std::set<TSimConnection*> FConnections;
};

// One client with its socket, frame reader and session. Requests are answered one at a time in the
// order they arrive, even when a reply is delayed, because FBusy keeps Process from taking the
// next frame until the held reply is written.
class TSimConnection : public QObject {
public:
    TSimConnection(TSimServerCore& Core, qintptr Handle, QString Module)
        : FCore(Core), FModule(std::move(Module)), FSocket(new QSslSocket(this))
    {
        FSocket->setSocketDescriptor(Handle);
        FSocket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        QObject::connect(FSocket, &QSslSocket::readyRead, this, [this] { OnReadyRead(); });
        QObject::connect(FSocket, &QSslSocket::disconnected, this, [this] { FCore.Gone(this); });
        // An error that leaves the socket connected does not end the connection. Otherwise both
        // this handler and the disconnected one may run for the same socket, which is fine because
        // Gone ignores a second call.
        QObject::connect(FSocket, &QSslSocket::errorOccurred, this,
                         [this](QAbstractSocket::SocketError) {
                             if (FSocket->state() != QAbstractSocket::ConnectedState)
                                 FCore.Gone(this);
                         });
        QObject::connect(FSocket, &QSslSocket::encrypted, this, [this] {
            // Remembers that this connection was added to TlsCount, so the destructor takes away
            // only what was counted; a connection that never finished its handshake leaves the
            // counter alone.
            FTls = true;
            ++FCore.TlsCount;
            ++FCore.TlsTotal;
        });
    }

    ~TSimConnection() override
    {
        if (FTls)
            --FCore.TlsCount;
    }

    void Abort() { FSocket->abort(); }

private:
    enum class TMode { Unknown, Plain, Tls };

    void OnReadyRead()
    {
        // Until the mode is known nothing may be taken from the socket, because the bytes could
        // belong to a TLS handshake. Once TLS is chosen, readAll yields decrypted data, so the
        // reader sees the same frames in both modes.
        if (FMode == TMode::Unknown && !ChooseMode())
            return;
        FReader.Append(FSocket->readAll());
        Process();
    }

    // TLS starts with a handshake record (0x16); a plain frame with the high byte of its
    // length, which the frame limit keeps far below that.
    bool ChooseMode()
    {
        char first = 0;
        // Peeking leaves the byte in the socket, where either the handshake or the frame reader
        // still needs it. A plain frame of 300 bytes starts 00 00 01 2C; a first byte of 0x16
        // would mean a length of at least 0x16000000, about 369 million bytes.
        if (FSocket->peek(&first, 1) != 1)
            return false;
        const TTlsMode tls = FCore.Options().Tls;
        if (first == 0x16) {
            if (tls == TTlsMode::Off) {
                FSocket->abort();
                return false;
            }
            // Set before the handshake starts, so later readyRead signals skip ChooseMode and do
            // not start encryption a second time.
            FMode = TMode::Tls;
            FSocket->setLocalCertificate(QSslCertificate(FCore.Options().Identity.CertificatePem));
            FSocket->setPrivateKey(QSslKey(FCore.Options().Identity.PrivateKeyPem, QSsl::Ec));
            FSocket->setPeerVerifyMode(QSslSocket::VerifyNone);
            FSocket->startServerEncryption();
            return false; // the handshake takes what was read; frames follow decrypted
        }
        if (tls == TTlsMode::Required) {
            FSocket->abort();
            return false;
        }
        FMode = TMode::Plain;
        return true;
    }

    void Process()
    {
        QJsonObject req;
        // One read can hold several frames or only part of one, so the loop runs until Next has no
        // complete frame. Handle may abort the socket or set FBusy, which is why both are checked
        // again before each frame. A stream the reader rejects with an exception cannot be
        // resynchronised, so the connection is dropped.
        while (!FBusy && FSocket->state() == QAbstractSocket::ConnectedState) {
            try {
                if (!FReader.Next(req))
                    return;
            } catch (const std::exception&) {
                FSocket->abort();
                return;
            }
            Handle(req);
        }
    }

    void Handle(const QJsonObject& Req)
    {
        const QJsonValue id = Req.value(QLatin1String("id"));
        const QString op = Req.value(QLatin1String("op")).toString();
        QJsonObject reply;
        int delay = 0;
        bool drop = false;
        // Delay and drop are passed by reference and set before a fault is thrown, so they still
        // apply when Answer ends in an exception.
        try {
            reply = Answer(op, Req, delay, drop);
        } catch (const TSimError& e) {
            reply = ErrorReply(e);
        } catch (const ESimDbError& e) {
            reply = ErrorReply(TSimError{false, 0, e.Message()});
        } catch (const std::exception& e) {
            reply = ErrorReply(TSimError{false, 0, QString::fromUtf8(e.what())});
        }
        // A drop wins over both the reply and the delay: the request has been processed, but the
        // client sees the connection close at once instead of an answer.
        if (drop) {
            FSocket->abort();
            return;
        }
        QByteArray frame;
        // A successful "open" has already written its complete frame, id included, into FRawFrame
        // and returns an empty object. The member is cleared after the move so the next request
        // does not send it again.
        if (!FRawFrame.isEmpty()) {
            frame = std::move(FRawFrame);
            FRawFrame = QByteArray();
        } else {
            reply.insert(QStringLiteral("id"), id);
            frame = wire::EncodeFrame(reply);
        }
        if (delay <= 0) {
            FSocket->write(frame);
            return;
        }
        // Bytes arriving during the delay are still appended by OnReadyRead but not parsed; the
        // Process call at the end of the timer picks them up. With this as the timer's context,
        // destroying the connection cancels the pending reply.
        FBusy = true;
        QTimer::singleShot(delay, this, [this, frame] {
            FBusy = false;
            if (FSocket->state() != QAbstractSocket::ConnectedState)
                return;
            FSocket->write(frame);
            Process();
        });
    }

    static QJsonObject ErrorReply(const TSimError& E)
    {
        QJsonObject err{{QStringLiteral("kind"), E.Remote ? QStringLiteral("remote") : QStringLiteral("other")},
                        {QStringLiteral("message"), E.Message}};
        // Only remote errors carry a code; for kind "other" the client gets the message alone.
        if (E.Remote)
            err.insert(QStringLiteral("code"), E.Code);
        return QJsonObject{{QStringLiteral("error"), err}};
    }

    // A raising fault as the error it stands for.
    static std::optional<TSimError> FaultError(const TSimFault& F)
    {
        // A remote fault without a code falls back to E_FAIL, so the client never receives a
        // remote error with code 0. Kinds not listed here, such as "none" and "drop", yield
        // nullopt and let the request carry on.
        if (F.Kind == QLatin1String("remote"))
            return TSimError{true, F.Code != 0 ? F.Code : appserver::E_FAIL, F.Message};
        if (F.Kind == QLatin1String("unexpected"))
            return TSimError{true, appserver::E_UNEXPECTED,
                             F.Message.isEmpty() ? QStringLiteral("Catastrophic failure") : F.Message};
        if (F.Kind == QLatin1String("timeout"))
            return TSimError{true, appserver::E_FAIL, appserver::TimeoutExpiredText()};
        if (F.Kind == QLatin1String("other"))
            return TSimError{false, 0, F.Message};
        return std::nullopt;
    }

    // Produces the reply without its id, which Handle adds. Failures are mostly thrown as
    // TSimError, but a failing "open" can return its error as an object because output parameters
    // must travel with it.
    QJsonObject Answer(const QString& Op, const QJsonObject& Req, int& Delay, bool& Drop)
    {
        TSimAppServerDb& db = FCore.Server().Db();
        if (Op == QLatin1String("hello")) {
            const QString server = Req.value(QLatin1String("server")).toString();
            FCore.Server().Record(QStringLiteral("hello ") + server);
            const QString guid = Req.value(QLatin1String("guid")).toString();
            const bool main = FModule == MainModuleName();
            // Each port serves one module, so both the name and the GUID have to match the port
            // the client connected to; the file-transfer name sent to the main port is refused.
            // The GUID is compared without regard to case.
            if (server != FModule
                || guid.compare(main ? MainModuleGUID() : FileModuleGUID(), Qt::CaseInsensitive) != 0)
                throw TSimError{true, std::int32_t(0x80040154u), QStringLiteral("Class not registered")};
            FSession.Module = FModule;
            return QJsonObject{{QStringLiteral("ok"), true},
                               {QStringLiteral("encrypted"), FMode == TMode::Tls}};
        }
        if (FSession.Module.isEmpty())
            throw TSimError{false, 0, QStringLiteral("No remote data module bound")};

        if (Op == QLatin1String("call")) {
            const QString method = Req.value(QLatin1String("method")).toString();
            FCore.Server().Record(QStringLiteral("call ") + method);
            QVariantList args;
            const QJsonArray in = Req.value(QLatin1String("args")).toArray();
            for (const QJsonValue& a : in)
                args << wire::FromJson(a.toObject().value(QLatin1String("value")));
            // The fault is looked up by method name before the method runs. A raising kind leaves
            // here by exception, so the method has no effect; a fault with only a delay lets it
            // run and holds back the reply.
            const std::optional<TSimFault> fault = db.TakeFault(method);
            int result = 0;
            if (fault) {
                Delay = fault->DelayMs;
                Drop = fault->Kind == QLatin1String("drop");
                if (auto e = FaultError(*fault))
                    throw *e;
            }
            if (fault && fault->Code != 0) {
                result = fault->Code;
            } else {
                TSimCall call{db, FSession, args, FCore.UploadFolder(),
                              [this](const QString& Line) { FCore.Server().Record(Line); }};
                if (!RunSimMethod(method, call, result))
                    throw TSimError{true, appserver::DISP_E_UNKNOWNNAME, QStringLiteral("Unknown name")};
            }
            QJsonArray back;
            for (qsizetype i = 0; i < args.size(); ++i) {
                // The reply keeps one slot per argument so positions match the request, but an
                // argument sent with mode "in" comes back as null. Modes "in" and "out" with
                // values 5 and 7 after the call give [null, 7]. An argument with no mode counts as
                // by reference.
                const bool byRef = i < in.size()
                                   && in[i].toObject().value(QLatin1String("mode")).toString()
                                          != QLatin1String("in");
                back.append(byRef ? wire::ToJson(args[i]) : QJsonValue());
            }
            return QJsonObject{{QStringLiteral("result"), result}, {QStringLiteral("args"), back}};
        }

        const QString name = Req.value(QLatin1String("provider")).toString();
        const std::optional<TSimProvider> provider = db.Provider(name);
        if (Op == QLatin1String("params")) {
            FCore.Server().Record(QStringLiteral("params ") + name);
            if (!provider)
                throw TSimError{false, 0, QStringLiteral("Provider not exported: ") + name};
            const QJsonArray last = FSession.LastOutputParams.value(name);
            QJsonArray params;
            for (const TSimProviderParam& p : provider->Params) {
                QJsonValue value = wire::ToJson(p.Default);
                // Values left by the last "open" of this provider on this connection replace the
                // declared defaults. If that open ended with RETURN_VALUE 1, a declared parameter
                // of that name is reported as 1, not its default.
                for (const QJsonValue& l : last)
                    if (l.toObject().value(QLatin1String("name")).toString() == p.Name)
                        value = l.toObject().value(QLatin1String("value"));
                params.append(QJsonObject{{QStringLiteral("name"), p.Name},
                                          {QStringLiteral("type"), p.Type},
                                          {QStringLiteral("dir"), p.Direction},
                                          {QStringLiteral("value"), value}});
            }
            return QJsonObject{{QStringLiteral("params"), params}};
        }
        if (Op == QLatin1String("open")) {
            FCore.Server().Record(QStringLiteral("open ") + name);
            if (!provider)
                throw TSimError{false, 0, QStringLiteral("Provider not exported: ") + name};
            QVariantMap bind;
            // Input defaults go in first so the query has a value for each input the client leaves
            // out; the client's own values then overwrite them.
            for (const TSimProviderParam& p : provider->Params)
                if (p.Direction == QLatin1String("input") || p.Direction == QLatin1String("inputOutput"))
                    bind.insert(p.Name, p.Default);
            for (const QJsonValue& v : Req.value(QLatin1String("params")).toArray()) {
                const QJsonObject o = v.toObject();
                const QString pname = o.value(QLatin1String("name")).toString();
                bool declared = false;
                for (const TSimProviderParam& p : provider->Params)
                    if (p.Name.compare(pname, Qt::CaseInsensitive) == 0) {
                        // Names match in any case, but the value is stored under the declared
                        // spelling. Declared "@Id" sent as "@ID" therefore replaces the default
                        // instead of adding a second entry.
                        bind.insert(p.Name, wire::FromJson(o.value(QLatin1String("value"))));
                        declared = true;
                    }
                if (!declared)
                    throw TSimError{false, 0, QStringLiteral("Parameter not found: ") + pname};
            }
            RecordProviderCall(db, name, bind);
            int rv = provider->ReturnValue;
            QString faultMessage = provider->FaultMessage;
            const std::optional<TSimFault> fault = db.TakeFault(name);
            std::optional<TSimError> raise;
            // A non-zero fault code replaces the provider's return value. The fault's message
            // replaces the provider's only when nothing is raised, since a raised error already
            // carries that text itself.
            if (fault) {
                Delay = fault->DelayMs;
                Drop = fault->Kind == QLatin1String("drop");
                if (fault->Code != 0)
                    rv = fault->Code;
                raise = FaultError(*fault);
                if (!raise && !fault->Message.isEmpty())
                    faultMessage = fault->Message;
            }
            // RETURN_VALUE has to stay the first element, because the checks further down
            // overwrite out[0] by position.
            QJsonArray out{QJsonObject{{QStringLiteral("name"), QStringLiteral("RETURN_VALUE")},
                                       {QStringLiteral("value"), rv}}};
            if (provider->HasFaultMessage)
                out.append(QJsonObject{{QStringLiteral("name"), QStringLiteral("@FaultMessage")},
                                       {QStringLiteral("value"), faultMessage}});
            // A query for another user than the agent registered on this connection is refused.
            if (!raise && !provider->UserParam.isEmpty()) {
                // An agent must be registered first: with no registered user the query is refused
                // whatever user it names. With "101" registered, a query for "102" gets
                // RETURN_VALUE 1 and an error. A fault that already raises skips this, so its own
                // parameters survive.
                const QString user = bind.value(provider->UserParam).toString();
                if (FSession.RegisteredUser.isEmpty() || user != FSession.RegisteredUser) {
                    out = QJsonArray{QJsonObject{{QStringLiteral("name"), QStringLiteral("RETURN_VALUE")},
                                                 {QStringLiteral("value"), UserRefusedCode}},
                                     QJsonObject{{QStringLiteral("name"), QStringLiteral("@FaultMessage")},
                                                 {QStringLiteral("value"),
                                                  QStringLiteral("User %1 is not the agent of this connection").arg(user)}}};
                    raise = TSimError{false, 0, QStringLiteral("Access denied")};
                }
            }
            // The phone-book providers check rights and codes first, and read filters by their grammar.
            QString sql = provider->Sql;
            if (!raise) {
                QVariantList noArgs;
                TSimCall call{db, FSession, noArgs, FCore.UploadFolder(), {}};
                int code = 0;
                QString note;
                if (CheckPhonebookProvider(name, call, bind, sql, code, note) && code != 0) {
                    out[0] = QJsonObject{{QStringLiteral("name"), QStringLiteral("RETURN_VALUE")},
                                         {QStringLiteral("value"), code}};
                    // Wrapping the query with WHERE 0 returns no rows but keeps its columns, so
                    // the client still gets the field list beside the refusal code.
                    sql = QStringLiteral("SELECT * FROM (%1) WHERE 0").arg(sql);
                }
                if (!note.isEmpty())
                    FCore.Server().Record(note);
                // The interaction search answers its own result codes, some with rows.
                int ivCode = 0;
                // A handled interaction search sets RETURN_VALUE even when its code is 0,
                // replacing the provider's configured value. An injected non-zero code takes
                // precedence over it.
                if (CheckInteractionProvider(name, call, bind, sql, ivCode) && !(fault && fault->Code != 0))
                    out[0] = QJsonObject{{QStringLiteral("name"), QStringLiteral("RETURN_VALUE")},
                                         {QStringLiteral("value"), ivCode}};
                // The guide search answers 2, 3 and 4 for a deleted, a wrong key position and a disabled guide.
                int guideCode = 0;
                if (CheckGuideProvider(name, call, bind, sql, guideCode) && guideCode != 0 && !(fault && fault->Code != 0))
                    out[0] = QJsonObject{{QStringLiteral("name"), QStringLiteral("RETURN_VALUE")},
                                         {QStringLiteral("value"), guideCode}};
            }
            // Stored before the error return and before the query runs, so a later "params"
            // request sees the output values of a failed open as well.
            FSession.LastOutputParams.insert(name, out);
            if (raise) {
                QJsonObject r = ErrorReply(*raise);
                r.insert(QStringLiteral("params"), out);
                return r;
            }
            // Rows go out as text written straight from the query, into one buffer that becomes
            // the frame: a large result is copied as few times as possible.
            const QJsonValue id = Req.value(QLatin1String("id"));
            QByteArray frame;
            // Sized from this connection's previous result plus an eighth and 256 bytes, so
            // similar queries seldom reallocate: after a frame of 8000 bytes, 9256 are reserved.
            // The four zero bytes that follow hold the place of the length, known only at the end.
            frame.reserve(FLastFrameSize + FLastFrameSize / 8 + 256);
            frame.append(4, '\0');
            frame += "{\"id\":";
            frame += id.isDouble() ? QByteArray::number(id.toInteger()) : QByteArray("null");
            frame += ",\"rows\":";
            QByteArray fields;
            try {
                // Rows are appended directly to the frame, while the field list is collected apart
                // because it follows them. If the query fails midway, the half-written local frame
                // is discarded and FRawFrame stays empty, so Handle sends the error object
                // instead.
                db.QueryJson(sql, bind, frame, fields);
            } catch (const ESimDbError& e) {
                QJsonObject r = ErrorReply(TSimError{false, 0, e.Message()});
                r.insert(QStringLiteral("params"), out);
                return r;
            }
            frame += ",\"fields\":";
            frame += fields;
            frame += ",\"params\":";
            frame += QJsonDocument(out).toJson(QJsonDocument::Compact);
            frame += '}';
            // The length counts the JSON without its own four bytes: a buffer of 1004 bytes gets
            // the prefix 00 00 03 E8.
            const quint32 len = quint32(frame.size() - 4);
            if (len > wire::MaxFrameSize)
                throw TSimError{false, 0, QStringLiteral("Result too large")};
            qToBigEndian(len, frame.data());
            FLastFrameSize = frame.size();
            FRawFrame = std::move(frame);
            return QJsonObject();
        }
        throw TSimError{false, 0, QStringLiteral("Unknown request: ") + Op};
    }

    TSimServerCore& FCore;
    QString FModule;
    QSslSocket* FSocket;
    TMode FMode = TMode::Unknown;
    bool FTls = false;
    bool FBusy = false;
    wire::TFrameReader FReader;
    // Lives as long as the connection: the bound module, the registered user and the last output
    // parameters are not shared between clients, and a reconnecting client starts without them.
    TSimSession FSession;
    QByteArray FRawFrame; // the whole reply of the request in hand, when written as text
    qsizetype FLastFrameSize = 0;
};

// Has to run on the server thread, because the listeners belong to the thread that creates them.
// Port and FilePort are written only when both listeners succeed; on failure Error is filled and
// the caller cleans up through Shutdown.
void TSimServerCore::Listen(quint16& Port, quint16& FilePort, QString& Error)
{
    FMain = new TSimListener;
    FMain->setParent(this);
    FMain->OnIncoming = [this](qintptr h) { Accept(h, MainModuleName()); };
    FFile = new TSimListener;
    FFile->setParent(this);
    FFile->OnIncoming = [this](qintptr h) { Accept(h, FileModuleName()); };
    if (!FMain->listen(FOptions.Address, FOptions.Port)) {
        Error = QStringLiteral("Cannot listen on port %1: %2").arg(FOptions.Port).arg(FMain->errorString());
        return;
    }
    if (!FFile->listen(FOptions.Address, FOptions.FileTransferPort)) {
        Error = QStringLiteral("Cannot listen on port %1: %2")
                    .arg(FOptions.FileTransferPort)
                    .arg(FFile->errorString());
        return;
    }
    // Asked of the listener rather than copied from the options, because a requested port 0 makes
    // the system choose a free one.
    Port = FMain->serverPort();
    FilePort = FFile->serverPort();
}

void TSimServerCore::Accept(qintptr Handle, const QString& Module)
{
    auto* c = new TSimConnection(*this, Handle, Module);
    c->setParent(this);
    FConnections.insert(c);
    ++OpenCount;
}

void TSimServerCore::Gone(TSimConnection* C)
{
    // Reached from both the disconnected and the error handler, so only the first call may lower
    // the count and schedule the deletion.
    if (FConnections.erase(C) == 0)
        return;
    --OpenCount;
    // Deletion is deferred because this often runs inside the connection's own code, for instance
    // when Process aborts the socket and abort() emits disconnected.
    C->deleteLater();
}

void TSimServerCore::Shutdown()
{
    delete FMain;
    FMain = nullptr;
    delete FFile;
    FFile = nullptr;
    // The set is emptied before the loop, since Abort can call back into Gone. Gone then finds
    // nothing to erase, so it neither touches the count nor schedules a second delete, and the
    // loop walks its own copy undisturbed.
    const std::set<TSimConnection*> all = std::move(FConnections);
    FConnections.clear();
    for (TSimConnection* c : all) {
        c->blockSignals(true);
        c->Abort();
        delete c;
    }
    OpenCount = 0;
}

// -- The server object

TSimAppServer::TSimAppServer(TSimAppServerOptions Options) : FOptions(std::move(Options))
{
    // Created with the server object and not in Start, so data and faults can be set up before the
    // server runs and stay in place across Stop and a new Start.
    FDb = std::make_unique<TSimAppServerDb>(FOptions.DatabasePath, FOptions.Seed);
    // The generated identity is stored back into the options, where CertificatePem finds it;
    // clients can therefore be given the certificate before Start, and a restart keeps the same
    // one.
    if (FOptions.Tls != TTlsMode::Off && FOptions.Identity.CertificatePem.isEmpty())
        FOptions.Identity = GenerateSelfSignedIdentity();
    if (FOptions.UploadFolder.isEmpty()) {
        FTempUploads = std::make_unique<QTemporaryDir>();
        FOptions.UploadFolder = FTempUploads->path();
    }
}

TSimAppServer::~TSimAppServer()
{
    Stop();
}

QString TSimAppServer::UploadFolder() const
{
    return FOptions.UploadFolder;
}

void TSimAppServer::Start()
{
    if (FThread)
        return;
    FThread = new QThread;
    FThread->setObjectName(QStringLiteral("SimAppServer"));
    FCore = new TSimServerCore(*this, FOptions, FOptions.UploadFolder);
    // The core is built here without a parent, as moveToThread requires, and opens its listeners
    // only once it runs on the server thread. The move itself sends the core an event, which finds
    // no work handed over and does nothing.
    FCore->moveToThread(FThread);
    FThread->start();
    QString error;
    RunOnServerThread([this, &error] { FCore->Listen(FPort, FFileTransferPort, error); });
    // The error crosses threads as a string and is thrown here, on the caller's thread. Stop runs
    // first, so a failed Start leaves no thread or half-open listener and can be tried again.
    if (!error.isEmpty()) {
        Stop();
        throw std::runtime_error(error.toStdString());
    }
}

void TSimAppServer::RunOnServerThread(const std::function<void()>& Work)
{
    // Not a blocking queued call: its queueing and waiting happen inside Qt, where the thread
    // sanitizer cannot see them, so the call's data would look unsynchronised. The work goes over
    // under our own lock; the posted event only wakes the thread and carries nothing.
    std::unique_lock<std::mutex> g(FHandOffLock);
    // Only the address is stored. It and whatever Work captures by reference, such as the error
    // string in Start, stay valid because this call does not return until the work is done.
    // Calling it from the server thread would wait forever.
    FHandOffWork = &Work;
    FHandOffDone = false;
    g.unlock();
    // Posted without holding the lock, which the server thread needs to fetch the work. If its
    // event loop has not started yet, the event stays queued until it does.
    QCoreApplication::postEvent(FCore, new QEvent(QEvent::User));
    g.lock();
    // The flag is tested before sleeping, so work that finishes before the wait begins is not
    // missed.
    FHandOffChanged.wait(g, [this] { return FHandOffDone; });
    FHandOffWork = nullptr;
}

void TSimAppServer::RunHandedOverWork()
{
    const std::function<void()>* work = nullptr;
    {
        std::lock_guard<std::mutex> g(FHandOffLock);
        // Taking the pointer out while locked makes each piece of work run once, however many
        // events arrive. The work itself runs unlocked.
        work = std::exchange(FHandOffWork, nullptr);
    }
    if (!work)
        return;
    (*work)();
    std::lock_guard<std::mutex> g(FHandOffLock);
    FHandOffDone = true;
    FHandOffChanged.notify_all();
}

void TSimAppServer::Stop()
{
    if (!FThread)
        return;
    // Sockets and listeners have to be closed on the thread they live on, so this comes before
    // quit, while the event loop can still receive the work. Only after wait has returned can the
    // core be deleted from this thread.
    RunOnServerThread([this] { FCore->Shutdown(); });
    FThread->quit();
    FThread->wait();
    delete FCore;
    FCore = nullptr;
    delete FThread;
    FThread = nullptr;
}

QStringList TSimAppServer::Received() const
{
    // Returns a copy made under the lock, so the caller can go through it while the server thread
    // keeps recording.
    std::lock_guard<std::mutex> g(FLock);
    return FReceived;
}

void TSimAppServer::ClearReceived()
{
    std::lock_guard<std::mutex> g(FLock);
    FReceived.clear();
}

void TSimAppServer::Record(const QString& Line)
{
    std::lock_guard<std::mutex> g(FLock);
    FReceived << Line;
}

int TSimAppServer::OpenConnections() const
{
    // The core exists only between Start and Stop, so a stopped server reports 0 and a restarted
    // one counts afresh.
    return FCore ? FCore->OpenCount.load() : 0;
}

int TSimAppServer::TlsConnections() const
{
    return FCore ? FCore->TlsCount.load() : 0;
}

int TSimAppServer::TlsHandshakes() const
{
    return FCore ? FCore->TlsTotal.load() : 0;
}

} // namespace simappserver
