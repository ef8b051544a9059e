/*
 * Carries requests to the application server one at a time over a TCP or TLS socket and blocks
 * until the matching reply is in. Opening connects the socket and then sends "hello" to bind the
 * module; later calls and dataset requests take the same path through Request(), which numbers
 * them, and Exchange(), which writes the frame and reads the answer. A failure of the link itself
 * closes the socket, whereas an error reported by the server raises and leaves the link open. The
 * process-wide cut set by CutReplyWaits() is shared by all connections and shortens their waits
 * within Exchange().
 */
#include "platform/appserver/SocketConnection.h"

#include "platform/appserver/AppServerWire.h"
#include "platform/registry/Registry.h"

#include <QDeadlineTimer>
#include <QJsonArray>
#include <QSslConfiguration>
#include <QSslSocket>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdint>
#include <ctime>

namespace appserver {

namespace {

const QString SettingsKey = QStringLiteral("\\Software\\Ixo\\AppServer");

// The cut of the program's end: since when (monotonic milliseconds, 0: none) and how long each
// wait may last from then. Lock-free, so a signal handler may set them.
std::atomic<std::int64_t> CutSinceMs{0};
std::atomic<int> CutMs{0};
// An atomic that used a lock could deadlock when a signal interrupts the thread holding it, so
// such a platform fails to build.
static_assert(std::atomic<std::int64_t>::is_always_lock_free && std::atomic<int>::is_always_lock_free);
// How often a wait looks whether the end has cut it.
constexpr int WaitSliceMs = 100;

// The monotonic clock does not jump when the wall clock is set, and POSIX lists clock_gettime() as
// async-signal-safe, which CutReplyWaits() relies on.
std::int64_t MonotonicMs() noexcept
{
    timespec t{};
    ::clock_gettime(CLOCK_MONOTONIC, &t);
    return std::int64_t(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

// The milliseconds a wait that began at StartMs and may last until Deadline has left, the end's
// cut counted; at most WaitSliceMs while a cut may still come.
int WaitLeft(const QDeadlineTimer& Deadline, std::int64_t StartMs)
{
    // remainingTime() is -1 for a deadline without end and would be clamped to 0 below, so that
    // case becomes the largest value instead.
    qint64 left = Deadline.isForever() ? LLONG_MAX : Deadline.remainingTime();
    // The cut runs from the later of the wait's start and the cut's. With a cut of 2000 ms made at
    // 5000, a wait begun at 1000 has 6800 still 200 ms left and ends at 7000, while one begun at
    // 9000 may last until 11000.
    if (const std::int64_t since = CutSinceMs.load(); since > 0)
        left = std::min<qint64>(left, std::max(StartMs, since) + CutMs.load() - MonotonicMs());
    // Clamped before narrowing, since the 64-bit value may not fit an int.
    return int(std::clamp<qint64>(left, 0, WaitSliceMs));
}

[[noreturn]] void TypeMismatch()
{
    throw ERemoteError(QStringLiteral("Type mismatch"), DISP_E_TYPEMISMATCH);
}

} // namespace

TTransportSettings TTransportSettings::FromRegistry()
{
    TTransportSettings s;
    TRegistry reg(KEY_READ);
    // The first hive whose key opens supplies all settings; values are not merged, so a user key
    // holding only "Transport" hides the machine's certificates and time-out.
    for (HKEY root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) {
        reg.SetRootKey(root);
        if (!reg.OpenKeyReadOnly(SettingsKey))
            continue;
        try {
            s.AllowPlain = reg.ReadString(QStringLiteral("Transport")).compare(
                               QLatin1String("plain"), Qt::CaseInsensitive)
                           == 0;
            const QString ca = reg.ReadString(QStringLiteral("CACertificates"));
            if (!ca.isEmpty())
                s.CaCertificates = QSslCertificate::fromPath(ca, QSsl::Pem);
            if (reg.ValueExists(QStringLiteral("ReplyTimeout"))) {
                const int ms = reg.ReadInteger(QStringLiteral("ReplyTimeout"));
                // Zero or a negative number leaves the default of 60000 in force.
                if (ms > 0)
                    s.ReplyTimeoutMs = ms;
            }
        } catch (const ERegistryException&) {
            // A value of the wrong type counts as not set: TLS with the system's certificates.
        }
        reg.CloseKey();
        break;
    }
    return s;
}

void CutReplyWaits(int Ms) noexcept
{
    // Stored before CutSinceMs, because WaitLeft() reads the length as soon as it sees a start
    // time; in the other order it could compute with a length of 0.
    CutMs.store(Ms);
    // A repeated call keeps the first start and changes only the length: 2000 ms set at 5000, then
    // 500 set at 5300, ends a wait already running at 5500.
    if (CutSinceMs.load() == 0)
        CutSinceMs.store(MonotonicMs());
}

// -- Arguments

void TArg::WriteBack(const QVariant& V) const
{
    // Arguments passed by value carry no setter, so this does nothing for them.
    if (FSet)
        FSet(V);
}

TArg::TSetter TArg::Setter(QString& Var)
{
    // The lambda keeps a reference, so the caller's variable must outlive the TArg and its copies.
    // Text accepts any type: bytes are read as Latin-1, the rest through toString().
    return [&Var](const QVariant& v) {
        if (v.isNull())
            Var.clear();
        else if (v.typeId() == QMetaType::QByteArray)
            Var = QString::fromLatin1(v.toByteArray());
        else
            Var = v.toString();
    };
}

TArg::TSetter TArg::Setter(int& Var)
{
    return [&Var](const QVariant& v) {
        if (v.isNull()) {
            Var = 0;
            return;
        }
        bool ok = false;
        const qlonglong x = v.toLongLong(&ok);
        // The value is read as 64 bits and then checked, so 3000000000 raises instead of wrapping,
        // and Var keeps its old value. Numeric text such as "12" is accepted.
        if (!ok || x < std::numeric_limits<int>::min() || x > std::numeric_limits<int>::max())
            TypeMismatch();
        Var = int(x);
    };
}

TArg::TSetter TArg::Setter(qint64& Var)
{
    return [&Var](const QVariant& v) {
        if (v.isNull()) {
            Var = 0;
            return;
        }
        bool ok = false;
        // Wire integers already have 64 bits, so only the conversion can fail, not the range.
        Var = v.toLongLong(&ok);
        if (!ok)
            TypeMismatch();
    };
}

TArg::TSetter TArg::Setter(bool& Var)
{
    return [&Var](const QVariant& v) {
        if (v.isNull())
            Var = false;
        else if (v.typeId() == QMetaType::Bool || v.typeId() == QMetaType::LongLong)
            Var = v.toBool();
        else
            TypeMismatch();
    };
}

TArg::TSetter TArg::Setter(QDateTime& Var)
{
    return [&Var](const QVariant& v) {
        if (v.isNull())
            Var = QDateTime();
        else if (v.typeId() == QMetaType::QDateTime)
            Var = v.toDateTime();
        else
            TypeMismatch();
    };
}

TArg::TSetter TArg::Setter(QByteArray& Var)
{
    return [&Var](const QVariant& v) {
        if (v.isNull())
            Var.clear();
        else if (v.typeId() == QMetaType::QByteArray)
            Var = v.toByteArray();
        else if (v.typeId() == QMetaType::QString)
            Var = v.toString().toLatin1();
        else
            TypeMismatch();
    };
}

TArg::TSetter TArg::Setter(QVariant& Var)
{
    // Takes whatever arrives, null included, without conversion, so it cannot raise a type
    // mismatch.
    return [&Var](const QVariant& v) { Var = v; };
}

// -- Dispatch

int TAppServer::Call(const QString& Method, const QList<TArg>& Args)
{
    QJsonArray args;
    for (const TArg& a : Args) {
        // Indexed by TMode, so the order must follow the enum: amIn, amRef, amOut.
        static const QString modes[] = {QStringLiteral("in"), QStringLiteral("ref"),
                                        QStringLiteral("out")};
        args.append(QJsonObject{{QStringLiteral("mode"), modes[a.Mode()]},
                                {QStringLiteral("value"), wire::ToJson(a.Value())}});
    }
    const QJsonObject reply = FConn.Request(
        QStringLiteral("call"),
        QJsonObject{{QStringLiteral("method"), Method}, {QStringLiteral("args"), args}});
    const QJsonArray back = reply.value(QLatin1String("args")).toArray();
    // Places in the reply match places in the call, the input ones included: for (in, out) the
    // value at index 1 goes to the second argument and index 0 is skipped. A shorter reply leaves
    // the remaining variables as they were, and if a value does not fit, those before it are
    // already written.
    for (qsizetype i = 0; i < Args.size() && i < back.size(); ++i)
        if (Args[i].Mode() != TArg::amIn)
            Args[i].WriteBack(wire::FromJson(back[i]));
    const QJsonValue result = reply.value(QLatin1String("result"));
    // A method without a numeric result yields 0.
    return result.isDouble() ? result.toInt() : 0;
}

// -- Connection

TSocketConnection::TSocketConnection()
    : FSettings(TTransportSettings::FromRegistry()), FReplyTimeoutMs(FSettings.ReplyTimeoutMs), FAppServer(*this)
{
}

TSocketConnection::~TSocketConnection()
{
    DoClose();
}

void TSocketConnection::SetHost(const QString& Value)
{
    FHost = Value;
    // An empty Host leaves the address alone, and DoOpen() then falls back on it.
    if (!Value.isEmpty())
        FAddress.clear();
}

bool TSocketConnection::UsesTls() const
{
    // Either condition is enough: a set filter forces TLS even where the settings allow plain.
    // DoOpen() asks once, so a later change takes effect at the next opening.
    return !FInterceptGUID.isEmpty() || !FSettings.AllowPlain;
}

bool TSocketConnection::Connected() const
{
    // FConnected alone would still be true after the peer has dropped the link, so the socket's
    // state is asked as well.
    return FConnected && FSocket && FSocket->state() == QAbstractSocket::ConnectedState;
}

void TSocketConnection::SetConnected(bool Value)
{
    // A dropped link already counts as closed, so closing it does nothing here; its socket remains
    // until DoOpen() or the destructor clears it.
    if (Value == Connected())
        return;
    if (Value)
        DoOpen();
    else
        DoClose();
}

void TSocketConnection::DoOpen()
{
    // Removes what a dropped link left behind. Half a frame still in FReader would otherwise be
    // taken for the start of the new link's first reply.
    DoClose();
    const QString host = !FHost.isEmpty() ? FHost : FAddress;
    if (host.isEmpty())
        throw ESocketError(QStringLiteral("No host or address to connect to"));
    // Covers TCP and the TLS handshake together. The "hello" below gets the same span anew, so
    // with the default 10000 ms opening can take close to 20 seconds.
    QDeadlineTimer deadline(FConnectTimeoutMs);
    FSocket = std::make_unique<QSslSocket>();
    const quint16 port = quint16(FPort);
    if (UsesTls()) {
        QSslConfiguration conf = QSslConfiguration::defaultConfiguration();
        // Added to the default certificates, not put in their place.
        if (!FSettings.CaCertificates.isEmpty())
            conf.addCaCertificates(FSettings.CaCertificates);
        // No handler ignores SSL errors, so a certificate that fails verification ends the
        // handshake and the wait below returns false.
        conf.setPeerVerifyMode(QSslSocket::VerifyPeer);
        FSocket->setSslConfiguration(conf);
        // Qt checks the certificate against the name given here, so when only FAddress is set the
        // certificate has to cover that address.
        FSocket->connectToHostEncrypted(host, port);
        if (!FSocket->waitForEncrypted(int(deadline.remainingTime()))) {
            // The texts are collected before reset() destroys the socket that holds them. The
            // handshake errors add the precise certificate problem to the general message.
            QString why = FSocket->errorString();
            for (const QSslError& e : FSocket->sslHandshakeErrors())
                why += QStringLiteral("; ") + e.errorString();
            FSocket.reset();
            throw ESocketError(QStringLiteral("Cannot connect to %1:%2: %3")
                                   .arg(host)
                                   .arg(FPort)
                                   .arg(why));
        }
    } else {
        FSocket->connectToHost(host, port);
        if (!FSocket->waitForConnected(int(deadline.remainingTime()))) {
            const QString why = FSocket->errorString();
            FSocket.reset();
            throw ESocketError(
                QStringLiteral("Cannot connect to %1:%2: %3").arg(host).arg(FPort).arg(why));
        }
    }
    // Turns off Nagle's algorithm, so a small request leaves at once instead of being held back
    // for more data. The option needs a connected socket, hence its place after the wait.
    FSocket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    // Must precede the "hello", because Exchange() refuses to work while this is false.
    FConnected = true;
    try {
        Request(QStringLiteral("hello"),
                QJsonObject{{QStringLiteral("server"), FServerName},
                            {QStringLiteral("guid"), FServerGUID},
                            {QStringLiteral("version"), wire::ProtocolVersion}});
    } catch (...) {
        // An error reply to "hello" leaves the socket open, so it is closed here. After a broken
        // link this is a second close, which DoClose() tolerates.
        DoClose();
        throw;
    }
}

void TSocketConnection::DoClose()
{
    FConnected = false;
    FReader.Clear();
    if (FSocket) {
        // Drops the link at once, without waiting for unsent data to go out.
        FSocket->abort();
        FSocket.reset();
    }
}

void TSocketConnection::Broken(const QString& Text)
{
    // Callers build Text from the socket's error before the call, since the socket is gone after
    // this line.
    DoClose();
    throw ESocketError(Text);
}

QJsonObject TSocketConnection::Exchange(const QJsonObject& Req, int TimeoutMs)
{
    if (!FConnected || !FSocket || FSocket->state() != QAbstractSocket::ConnectedState)
        Broken(QStringLiteral("Connection to the application server is closed"));
    // One deadline serves both sending and receiving: of 60000 ms, a write that takes 10000 leaves
    // 50000 for the reply.
    QDeadlineTimer deadline(TimeoutMs);
    const std::int64_t start = MonotonicMs();
    // Waits in short slices, so that the end's cut, made meanwhile, is seen: false once the time
    // is up or the link has failed (the socket's error then says which).
    const auto wait = [&](auto&& WaitFor) {
        for (;;) {
            const int left = WaitLeft(deadline, start);
            if (left <= 0)
                return false;
            if (WaitFor(left))
                return true;
            // A slice that merely ran out leaves the socket connected with SocketTimeoutError, and
            // the loop goes on. Anything else is a real failure, and waiting longer would not
            // help.
            if (FSocket->state() != QAbstractSocket::ConnectedState || FSocket->error() != QAbstractSocket::SocketTimeoutError)
                return false;
        }
    };
    const qint64 id = Req.value(QLatin1String("id")).toInteger();
    FSocket->write(wire::EncodeFrame(Req));
    // write() only queues the frame; the loop runs until the socket has handed all of it on.
    while (FSocket->bytesToWrite() > 0) {
        if (!wait([this](int Ms) { return FSocket->waitForBytesWritten(Ms); }))
            Broken(FSocket->state() == QAbstractSocket::ConnectedState ? QStringLiteral("Write timed out")
                                                                        : FSocket->errorString());
    }
    QJsonObject reply;
    try {
        while (!FReader.Next(reply)) {
            // Bytes may already have arrived during the write. Waiting regardless would look for
            // new data and could time out with the whole reply at hand.
            if (FSocket->bytesAvailable() == 0 && !wait([this](int Ms) { return FSocket->waitForReadyRead(Ms); })) {
                Broken(FSocket->state() == QAbstractSocket::ConnectedState
                           ? QStringLiteral("Read timed out")
                           : QStringLiteral("Connection closed by the server: ") + FSocket->errorString());
            }
            FReader.Append(FSocket->readAll());
        }
    } catch (const EAppServerError& e) {
        // After a bad length or a frame that is no JSON object the start of the next frame is
        // unknown, so the link is given up and the error becomes an ESocketError.
        Broken(e.Message());
    }
    // A missing id reads as 0 and cannot match, since numbering starts at 1.
    if (reply.value(QLatin1String("id")).toInteger() != id)
        Broken(QStringLiteral("Reply out of order"));
    // Error replies count too, as does the "hello" of each opening.
    ++FRequestCount;
    return reply;
}

QJsonObject TSocketConnection::Request(const QString& Op, QJsonObject Body, QJsonObject* ErrorReply)
{
    // Body is the method's own copy, so the caller's document stays unchanged. The number is used
    // up even if the exchange fails, and it runs on across reconnections.
    Body.insert(QStringLiteral("id"), FNextId++);
    Body.insert(QStringLiteral("op"), Op);
    const int timeout = Op == QLatin1String("hello") ? FConnectTimeoutMs : FReplyTimeoutMs;
    QJsonObject reply = Exchange(Body, timeout);
    const QJsonValue err = reply.value(QLatin1String("error"));
    if (err.isObject()) {
        // Has to be filled before the throw, as the caller gets no return value; Open() of the
        // dataset reads its output parameters from it.
        if (ErrorReply)
            *ErrorReply = reply;
        const QJsonObject e = err.toObject();
        const QString msg = e.value(QLatin1String("message")).toString();
        // Only the kind "remote" carries the server's result code to the caller; other errors
        // raise with the message alone. In both cases the next request can use the same link.
        if (e.value(QLatin1String("kind")).toString() == QLatin1String("remote"))
            throw ERemoteError(msg, HRESULT(e.value(QLatin1String("code")).toInteger()));
        throw EAppServerError(msg);
    }
    return reply;
}

} // namespace appserver
