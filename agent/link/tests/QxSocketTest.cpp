// The client socket against a plain loopback listener of the test's own.
#include "agent/link/QxSocketU.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

// This file's own names, apart from those of the test files compiled with it.
namespace QxSocketTestFile {

namespace {

// Listens on a loopback port chosen by the system and serves one peer at a time, with blocking
// calls on the test's own thread.
class TListener {
public:
    TListener()
    {
        FFd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        // Zeroed, so the port stays 0 and bind picks a free one; getsockname then reads back which
        // port it was.
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        ::bind(FFd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::listen(FFd, 4);
        ::getsockname(FFd, reinterpret_cast<sockaddr*>(&a), &len);
        FPort = ntohs(a.sin_port);
    }
    ~TListener()
    {
        if (FPeer >= 0)
            ::close(FPeer);
        ::close(FFd);
    }
    int Port() const { return FPort; }
    void Accept() { FPeer = ::accept(FFd, nullptr, nullptr); }
    void Send(const QByteArray& B) { ASSERT_EQ(::send(FPeer, B.constData(), B.size(), 0), B.size()); }
    // TCP keeps no message boundaries, so this reads on until N bytes are there. It returns less
    // if the peer closes or an error occurs, and can return more if extra bytes were already
    // waiting.
    QByteArray Receive(qsizetype N)
    {
        QByteArray out;
        char buf[256];
        while (out.size() < N) {
            const ssize_t n = ::recv(FPeer, buf, sizeof buf, 0);
            if (n <= 0)
                break;
            out.append(buf, n);
        }
        return out;
    }
    void ClosePeer()
    {
        ::close(FPeer);
        // Keeps the destructor from closing the same descriptor number again.
        FPeer = -1;
    }

private:
    int FFd = -1;
    int FPeer = -1;
    int FPort = 0;
};

struct SocketFixture : testing::Test {
    void SetUp() override
    {
        // The connect completes through the listen backlog before Accept is called, which is why a
        // single thread can play both sides.
        ASSERT_EQ(Socket.DoStartCom(QStringLiteral("127.0.0.1"), Server.Port()), 0);
        Server.Accept();
        ASSERT_TRUE(Socket.IsConnected());
    }
    // Declared before Socket and therefore destroyed after it.
    TListener Server;
    TQxSocket Socket;
};

} // namespace

TEST_F(SocketFixture, WaitsForDataAndSeesTheOrderlyClose)
{
    const auto t0 = std::chrono::steady_clock::now();
    EXPECT_FALSE(Socket.DoDataToRead(100));
    // Ten milliseconds short of the requested wait, to allow for timer rounding.
    EXPECT_GE(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(90));

    Server.Send("{a}");
    ASSERT_TRUE(Socket.DoDataToRead(1000));
    int count = -1;
    QByteArray data;
    EXPECT_EQ(Socket.DoReceiveData(count, data, -1), 0);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(data, QByteArray("{a}"));

    Server.ClosePeer();
    // An orderly close also counts as readable; the read then succeeds with a count of 0, which is
    // how the caller tells it from an error.
    ASSERT_TRUE(Socket.DoDataToRead(1000));
    EXPECT_EQ(Socket.DoReceiveData(count, data, -1), 0);
    EXPECT_EQ(count, 0);
    EXPECT_TRUE(data.isEmpty());
}

TEST_F(SocketFixture, ReadsAtMostWhatIsAskedFor)
{
    Server.Send(QByteArray(10000, 'x'));
    ASSERT_TRUE(Socket.DoDataToRead(1000));
    // An arbitrary starting value that shows whether a read of size 0 writes to count.
    int count = 77;
    QByteArray data;
    EXPECT_EQ(Socket.DoReceiveData(count, data, 0), 0);
    EXPECT_EQ(count, 77); // nothing read, count untouched
    EXPECT_EQ(Socket.DoReceiveData(count, data, 5), 0);
    EXPECT_EQ(count, 5);
    // One default read takes no more than 4096 of the bytes waiting.
    ASSERT_TRUE(Socket.DoDataToRead(1000));
    EXPECT_EQ(Socket.DoReceiveData(count, data, -1), 0);
    EXPECT_GT(count, 0);
    EXPECT_LE(count, 4096);
    EXPECT_EQ(data.size(), count);
}

TEST_F(SocketFixture, SendsWithAndWithoutTheLengthHeader)
{
    EXPECT_EQ(Socket.DoSendData("0123456789", true), 0);
    // The header is the payload length in four bytes, high byte first: 10 becomes 0000000a, so 14
    // bytes arrive in all.
    EXPECT_EQ(Server.Receive(14), QByteArray::fromHex("0000000a") + "0123456789");
    EXPECT_EQ(Socket.DoSendData("{x}", false), 0);
    EXPECT_EQ(Server.Receive(3), QByteArray("{x}"));
}

TEST_F(SocketFixture, ClosedSocketRefusesToSendAndCanConnectAgain)
{
    EXPECT_EQ(Socket.DoCloseSocket(), 0);
    EXPECT_FALSE(Socket.IsConnected());
    EXPECT_EQ(Socket.DoSendData("{x}", false), 1);

    // The same object connects a second time; the listener is still open, and Accept takes the new
    // connection as its peer.
    EXPECT_EQ(Socket.DoStartCom(QStringLiteral("127.0.0.1"), Server.Port()), 0);
    Server.Accept();
    EXPECT_TRUE(Socket.IsConnected());
    EXPECT_EQ(Socket.DoSendData("{y}", false), 0);
    EXPECT_EQ(Server.Receive(3), QByteArray("{y}"));
}

TEST(QxSocket, RefusedConnectLeavesItUnconnected)
{
    int port;
    {
        // The inner scope closes the listener before the connect below, so the connection is
        // refused.
        TListener gone; // a port that was free a moment ago and has nobody listening now
        port = gone.Port();
    }
    TQxSocket s;
    EXPECT_EQ(s.DoStartCom(QStringLiteral("127.0.0.1"), port), ECONNREFUSED);
    EXPECT_FALSE(s.IsConnected());
    // Address and port are kept even though the connect failed.
    EXPECT_EQ(s.Port(), port);
    EXPECT_EQ(s.HostAddr(), QByteArray("127.0.0.1"));
}

} // namespace QxSocketTestFile
