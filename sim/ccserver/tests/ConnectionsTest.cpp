// The simulated server with several connections at once, seen from bare sockets: each is answered
// on its own link, a new connection leaves the earlier ones open, and dropping the current one
// leaves the others served.
#include "sim/ccserver/CcLargeData.h"
#include "sim/ccserver/CcServer.h"

#include "agent/link/QxSocketU.h"
#include "agent/link/protocol/ParserU.h"
#include "agent/link/protocol/VevodavevAPIU.h"
#include "sim/ccserver/tests/SocketReading.h"

#include "testsupport/TestSupport.h"

#include <gtest/gtest.h>

#include <chrono>

// This file's own names, apart from those of the test files compiled with it.
namespace ConnectionsTestFile {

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

// A mail's text with braces, backslashes and characters of two and three bytes, across a real
// socket both ways: delivered by a client in two writes split at every byte offset, and offered
// by the server's large data, whose literal must escape the braces as the agent's does (the
// agent's framing ends a message at the first unescaped "}": an RTF part cut mails short).
TEST(CcServerConnections, LargeDataTextsCrossWholeAtAnySplit)
{
    TCcServer server;
    TCcLargeData data(server);
    ASSERT_TRUE(server.Listen());
    TQxSocket client;
    ASSERT_EQ(client.DoStartCom(QStringLiteral("127.0.0.1"), server.Port()), 0);
    const QString text = QStringLiteral("h\u00e4lsning \u20ac {\\rtf1 \\b fet}\\ \u4e2d \"q\"");

    const QByteArray head = "{[request~ok~\"F\"]~deliverData=[(unLock=false~contactId=";
    const QByteArray tail = QStringLiteral("~dataName=emailSend~size=%1~soFar=%1~text=%2)]}")
                                .arg(text.size())
                                .arg(LiteralAPIText(text))
                                .toUtf8();
    for (qsizetype cut = 1; cut < (head + "1000" + tail).size(); ++cut) {
        const int id = 1000 + static_cast<int>(cut);
        const QByteArray bytes = head + QByteArray::number(id) + tail;
        ASSERT_EQ(client.DoSendData(bytes.left(cut), false), 0);
        ASSERT_EQ(client.DoSendData(bytes.mid(cut), false), 0);
        ASSERT_TRUE(ixotest::waitFor([&] { return data.Complete(id, QStringLiteral("emailSend")); })) << cut;
        EXPECT_EQ(data.Delivered(id, QStringLiteral("emailSend")), text) << cut;
    }

    data.Offer(7, QStringLiteral("emailRecv"), text);
    ASSERT_EQ(client.DoSendData("{[request~ok~\"F\"]~getData=[(unLock=false~contactId=7~dataName=emailRecv~mode=clear)]}",
                                false), 0);
    QByteArray command = ReadUntil(client, QByteArray(")]}"));
    QByteArray buffer;
    QString framed;
    ASSERT_TRUE(TParser().GetNextMsg(framed, command, buffer));
    EXPECT_TRUE(command.isEmpty()) << command.toStdString();
    const auto reply = TParser().ParseMessage(framed);
    ASSERT_TRUE(reply) << framed.toStdString();
    EXPECT_EQ(reply->Data()->GetAsKeyValueList(0)->GetAsString(QStringLiteral("text")), text);
}

} // namespace

} // namespace ConnectionsTestFile
