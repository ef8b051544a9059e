/*
 * Opens, reads, writes and closes one blocking IPv4 TCP connection. DoStartCom works on a local
 * descriptor and stores it only once connect has succeeded, so after any failed attempt the object
 * is simply closed. DoReceiveData blocks until something arrives; a caller that wants a time limit
 * asks DoDataToRead first. DoSendData adds the length prefix when asked and leaves partial writes
 * to SendAll. FSocket and FConnected change together, on a successful connect and in
 * DoCloseSocket.
 */
#include "agent/link/QxSocketU.h"

#include "QxCommon/CodePagesU.h"
#include "QxCommon/LogU.h"

#include <arpa/inet.h>
#include <cerrno>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

TQxSocket::~TQxSocket()
{
    if (FConnected)
        DoCloseSocket();
}

int TQxSocket::DoStartCom(const QString& HostAddr, int Port)
{
    // Stored before anything can fail, so Port() and HostAddr() name the last target tried,
    // connected or not.
    FPort = Port;
    FHostAddr = StringToAnsi(HostAddr);
    if (FConnected)
        DoCloseSocket();

    const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, IPPROTO_TCP);
    if (s < 0)
        return errno;

    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_protocol = IPPROTO_TCP;
    addrinfo* found = nullptr;
    const int rc = ::getaddrinfo(FHostAddr.constData(), nullptr, &hints, &found);
    if (rc != 0 || !found) {
        // EAI_SYSTEM means the real reason is in errno, which is copied before logging can change
        // it.
        const int code = rc == EAI_SYSTEM ? errno : rc;
        Log(TLogType::Error, LogModule(), QStringLiteral("DoConnectSocket"),
            QStringLiteral("gethostbyname failed to resolve:"), {HostAddr});
        Log(TLogType::Error, LogModule(), QStringLiteral("DoConnectSocket"),
            QStringLiteral("gethostbyname returns error code:"), {QString::number(code)});
        if (found)
            ::freeaddrinfo(found);
        ::close(s);
        return code;
    }
    sockaddr_in addr{};
    // The hints ask for AF_INET, so the address is a sockaddr_in. Only the first one found is
    // tried.
    std::memcpy(&addr, found->ai_addr, sizeof addr);
    ::freeaddrinfo(found);
    addr.sin_port = htons(static_cast<quint16>(Port));

    int r;
    do {
        r = ::connect(s, reinterpret_cast<const sockaddr*>(&addr), sizeof addr);
    } while (r < 0 && errno == EINTR);
    if (r < 0) {
        const int code = errno;
        Log(TLogType::Error, LogModule(), QStringLiteral("DoConnectSocket"),
            QStringLiteral("Error connecting socket"), {QString::number(code)});
        ::close(s);
        return code;
    }
    // Messages are small and each one is a request or an answer someone waits for.
    const int one = 1;
    ::setsockopt(s, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    FSocket = s;
    FConnected = true;
    return 0;
}

bool TQxSocket::DoDataToRead(int Timeout)
{
    if (FSocket < 0)
        return false;
    pollfd p{FSocket, POLLIN, 0};
    int r;
    do {
        r = ::poll(&p, 1, Timeout);
    } while (r < 0 && errno == EINTR);
    // A hang-up or socket error counts as readable, so the caller goes on to DoReceiveData and
    // learns of it there.
    return r > 0 && (p.revents & (POLLIN | POLLHUP | POLLERR)) != 0;
}

int TQxSocket::DoReceiveData(int& MsgCount, QByteArray& Msg, int GetCount)
{
    if (GetCount == 0)
        return 0;
    if (GetCount < 0)
        GetCount = DefaultReadSize;
    Msg.resize(GetCount);
    ssize_t n;
    do {
        n = ::recv(FSocket, Msg.data(), static_cast<size_t>(GetCount), 0);
    } while (n < 0 && errno == EINTR);
    if (n < 0) {
        const int code = errno;
        Msg.clear();
        MsgCount = 0;
        return code;
    }
    Msg.truncate(n);
    MsgCount = static_cast<int>(n);
    return 0;
}

int TQxSocket::SendAll(const char* Data, qsizetype Size)
{
    while (Size > 0) {
        // send may take only part: of 10 bytes it may take 6, and the loop goes on with the last
        // 4. MSG_NOSIGNAL makes a broken connection an error code instead of a SIGPIPE.
        const ssize_t n = ::send(FSocket, Data, static_cast<size_t>(Size), MSG_NOSIGNAL);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        Data += n;
        Size -= n;
    }
    return 0;
}

int TQxSocket::DoSendData(const QByteArray& Msg, bool UseHeader)
{
    if (!FConnected) {
        Log(TLogType::Debug, LogModule(), QStringLiteral("DoSendData"), QStringLiteral("Not connected"));
        return 1;
    }
    if (UseHeader) {
        // Header and data in one write: one segment on the wire for a small frame.
        const quint32 len = static_cast<quint32>(Msg.size());
        QByteArray framed;
        framed.reserve(Msg.size() + 4);
        // The length excludes these four bytes: 300 goes out as 0, 0, 1, 44.
        framed.append(char(len >> 24)).append(char(len >> 16)).append(char(len >> 8)).append(char(len));
        framed.append(Msg);
        return SendAll(framed.constData(), framed.size());
    }
    return SendAll(Msg.constData(), Msg.size());
}

int TQxSocket::DoCloseSocket()
{
    int code = 0;
    if (FSocket >= 0) {
        ::shutdown(FSocket, SHUT_RDWR);
        if (::close(FSocket) < 0)
            code = errno;
    }
    // Forgotten even after a failed close, so the same number is never closed twice.
    FSocket = -1;
    FConnected = false;
    return code;
}
