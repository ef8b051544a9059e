// The simulated server with several connections at once, seen from bare sockets: each is answered
// on its own link, a new connection leaves the earlier ones open, and dropping the current one
// leaves the others served.
#include "sim/ccserver/CcServer.h"

#include "agent/link/QxSocketU.h"
#include "sim/ccserver/tests/SocketReading.h"

#include "testsupport/TestSupport.h"

#include <gtest/gtest.h>

#include <chrono>

using namespace ccsim;
using ccsim::test::ReadUntil;

namespace {

const QByteArray KeepAlive = "{[request~ok~\"F\"]~keepAlive=[]}";
const QByteArray KeepAliveReply = "{[reply~ok~\"F\"]~keepAlive=[]}";

TEST(CcServerConnections, EachLinkIsServedOnItsOwn)
{
    TCcServer server;
    ASSERT_TRUE(server.Listen());
    TQxSocket first;
    TQxSocket second;
    ASSERT_EQ(first.DoStartCom(QStringLiteral("127.0.0.1"), server.Port()), 0);
    ASSERT_TRUE(ixotest::waitFor([&] { return server.Connections() == 1; }));
    ASSERT_EQ(second.DoStartCom(QStringLiteral("127.0.0.1"), server.Port()), 0);
    ASSERT_TRUE(ixotest::waitFor([&] { return server.Connections() == 2; }));

    // Both ask; each gets exactly its own answer.
    ASSERT_EQ(first.DoSendData(KeepAlive, false), 0);
    EXPECT_EQ(ReadUntil(first, KeepAliveReply), KeepAliveReply);
    ASSERT_EQ(second.DoSendData(KeepAlive, false), 0);
    EXPECT_EQ(ReadUntil(second, KeepAliveReply), KeepAliveReply);
    ASSERT_TRUE(server.WaitForCount(QStringLiteral("keepAlive"), 2));
    const auto rec = server.Received();
    EXPECT_EQ(rec[0].Connection, 1);
    EXPECT_EQ(rec[1].Connection, 2);

    // Acting on "the connection" is the newest; the first stays served.
    server.Drop();
    ASSERT_TRUE(ixotest::waitFor([&] { return server.Connected(); }));
    ASSERT_EQ(first.DoSendData(KeepAlive, false), 0);
    EXPECT_EQ(ReadUntil(first, KeepAliveReply), KeepAliveReply);
    EXPECT_TRUE(server.WaitForCount(QStringLiteral("keepAlive"), 3));
    first.DoCloseSocket();
    EXPECT_TRUE(server.WaitForDisconnect(std::chrono::milliseconds(10000)));
}

} // namespace
