// The program's end cuts the waits on the application server: a call already waiting on a server
// that has fallen silent gives up soon after the cut (the end signal's handler makes it), long
// before its own reply time-out, and a call made later waits no longer either. The cut holds for
// the rest of the process: these tests run in a process of their own (a file of their own).
#include "platform/appserver/SocketConnection.h"

#include "testsupport/TestSupport.h"

#include <QElapsedTimer>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace appserver;

namespace {

// A server on loopback that binds every link (answers "hello") and then never answers again.
class TSilentServer {
public:
    TSilentServer()
    {
        FListen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        if (::bind(FListen, reinterpret_cast<sockaddr*>(&a), len) != 0 || ::listen(FListen, 4) != 0
            || ::getsockname(FListen, reinterpret_cast<sockaddr*>(&a), &len) != 0)
            return;
        FPort = ntohs(a.sin_port);
        FThread = std::thread([this] { Run(); });
    }
    ~TSilentServer()
    {
        FStop = true;
        if (FThread.joinable())
            FThread.join();
        ::close(FListen);
    }
    int Port() const { return FPort; }
    // Requests read so far, "hello" included.
    int Requests() const { return FRequests; }

private:
    void Run()
    {
        std::vector<int> links;
        std::vector<wire::TFrameReader> readers;
        while (!FStop) {
            std::vector<pollfd> fds{{FListen, POLLIN, 0}};
            for (int fd : links)
                fds.push_back({fd, POLLIN, 0});
            if (::poll(fds.data(), fds.size(), 50) <= 0)
                continue;
            if (fds[0].revents & POLLIN) {
                links.push_back(::accept4(FListen, nullptr, nullptr, SOCK_CLOEXEC));
                readers.emplace_back();
            }
            for (size_t i = 1; i < fds.size(); ++i) {
                if (!(fds[i].revents & (POLLIN | POLLHUP)))
                    continue;
                char buf[4096];
                const ssize_t n = ::read(fds[i].fd, buf, sizeof buf);
                if (n <= 0)
                    continue;
                readers[i - 1].Append(QByteArray(buf, int(n)));
                QJsonObject doc;
                while (readers[i - 1].Next(doc)) {
                    ++FRequests;
                    if (doc.value(QLatin1String("op")).toString() == QLatin1String("hello")) {
                        const QByteArray reply = wire::EncodeFrame(QJsonObject{
                            {QStringLiteral("id"), doc.value(QLatin1String("id"))}, {QStringLiteral("ok"), true},
                            {QStringLiteral("encrypted"), false}});
                        [[maybe_unused]] const ssize_t w = ::write(fds[i].fd, reply.constData(), size_t(reply.size()));
                    }
                }
            }
        }
        for (int fd : links)
            ::close(fd);
    }

    int FListen = -1;
    int FPort = 0;
    std::atomic<bool> FStop{false};
    std::atomic<int> FRequests{0};
    std::thread FThread;
};

void Link(TSocketConnection& C, int Port)
{
    TTransportSettings plain;
    plain.AllowPlain = true;
    C.SetTransportSettings(plain);
    C.SetAddress(QStringLiteral("127.0.0.1"));
    C.SetPort(Port);
    C.SetServerName(QStringLiteral("QxAppSrv.QxAppSrvRDM"));
    C.SetServerGUID(QStringLiteral("{00000000-0000-0000-0000-000000000000}"));
    C.SetReplyTimeoutMs(60000);
    C.Open();
}

TEST(ReplyCut, ACallWaitingWhenTheEndBeginsGivesUpSoonAndLaterOnesWaitNoLonger)
{
    TSilentServer server;
    ASSERT_GT(server.Port(), 0);
    TSocketConnection c;
    Link(c, server.Port());

    // The call is at the server and waits for its reply when the end begins, from another thread
    // as a signal handler would.
    std::thread end([&] {
        ixotest::waitFor([&] { return server.Requests() >= 2; });
        CutReplyWaits(300);
    });
    QElapsedTimer t;
    t.start();
    EXPECT_THROW(c.AppServer().Call(QStringLiteral("Ping")), ESocketError);
    end.join();
    // Long before the call's own minute (a hang guard: the cut gives up after 300 ms).
    EXPECT_LT(t.elapsed(), 30000);
    EXPECT_FALSE(c.Connected());

    // A call made after the cut waits the cut's time from its own start, no longer.
    Link(c, server.Port());
    t.restart();
    EXPECT_THROW(c.AppServer().Call(QStringLiteral("Ping")), ESocketError);
    EXPECT_GE(t.elapsed(), 250);
    EXPECT_LT(t.elapsed(), 30000);
}

} // namespace
