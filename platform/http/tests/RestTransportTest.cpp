/*
 * Runs the transport against a tiny server on the loopback interface, in the same thread. That
 * works because Post spins an event loop, which also delivers the server's socket signals. The
 * cases cover the four reply kinds: Ok, HttpError, Timeout and Failure.
 */
#include "platform/http/RestTransport.h"

#include "testsupport/TestSupport.h"

#include <QTcpServer>
#include <QTcpSocket>

#include <gtest/gtest.h>

namespace {

// A one-request HTTP peer: answers the first complete request with the canned response, or never
// when the response is empty.
class THttpPeer {
public:
    // The handlers capture this, so a peer must stay where it is while it serves. listen() without
    // a port lets the system pick a free one, which Url reads back.
    explicit THttpPeer(QByteArray Response) : FResponse(std::move(Response))
    {
        FServer.listen(QHostAddress::LocalHost);
        QObject::connect(&FServer, &QTcpServer::newConnection, [this] {
            QTcpSocket* s = FServer.nextPendingConnection();
            QObject::connect(s, &QTcpSocket::readyRead, [this, s] {
                // A request can arrive in several pieces, so it is gathered until head and body
                // are whole.
                Request += s->readAll();
                const int headerEnd = Request.indexOf("\r\n\r\n");
                if (headerEnd < 0)
                    return;
                const QByteArray lower = Request.left(headerEnd).toLower();
                const int at = lower.indexOf("content-length:");
                // 15 is the length of "content-length:"; what follows it, such as " 17", is
                // trimmed to 17. Without the header the body counts as empty.
                const int length = at < 0 ? 0 : lower.mid(at + 15, lower.indexOf("\r\n", at) - at - 15).trimmed().toInt();
                // The 4 is the blank line that ends the head. With no canned response the socket
                // stays open and silent, which is what the time-out test needs.
                if (Request.size() < headerEnd + 4 + length || FResponse.isEmpty())
                    return;
                s->write(FResponse);
                s->disconnectFromHost();
            });
        });
    }
    QString Url(const QString& Path) const
    {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(FServer.serverPort()).arg(Path);
    }

    QByteArray Request;

private:
    QTcpServer FServer;
    QByteArray FResponse;
};

QByteArray Response(const char* StatusLine, const QByteArray& Body)
{
    return QByteArray(StatusLine) + "\r\nContent-Type: application/json\r\nContent-Length: "
           + QByteArray::number(Body.size()) + "\r\nConnection: close\r\n\r\n" + Body;
}

TEST(QtRestTransport, PostsTheBodyAndReturnsTheReply)
{
    THttpPeer peer(Response("HTTP/1.1 200 OK", R"({"result":{"resultCode":0}})"));
    TQtRestTransport transport(5000);
    const TRestReply r = transport.Post(peer.Url(QStringLiteral("/rest/callSP/v1/batch/agent")),
                                        R"({"spCallList":[]})");
    EXPECT_EQ(r.Kind, TRestReply::Ok);
    EXPECT_EQ(r.Status, 200);
    EXPECT_EQ(r.Body, QByteArray(R"({"result":{"resultCode":0}})"));
    EXPECT_TRUE(peer.Request.startsWith("POST /rest/callSP/v1/batch/agent HTTP/1.1\r\n"));
    EXPECT_TRUE(peer.Request.toLower().contains("content-type: application/json; charset=utf-8"));
    EXPECT_TRUE(peer.Request.endsWith(R"({"spCallList":[]})"));
}

TEST(QtRestTransport, ErrorStatusKeepsTheReplyBody)
{
    THttpPeer peer(Response("HTTP/1.1 500 Internal Server Error", R"({"result":{"resultCode":4}})"));
    TQtRestTransport transport(5000);
    const TRestReply r = transport.Post(peer.Url(QStringLiteral("/x")), "{}");
    EXPECT_EQ(r.Kind, TRestReply::HttpError);
    EXPECT_EQ(r.Status, 500);
    EXPECT_EQ(r.Body, QByteArray(R"({"result":{"resultCode":4}})"));
}

TEST(QtRestTransport, SilentServerTimesOut)
{
    THttpPeer peer{QByteArray()};
    TQtRestTransport transport(200);
    const TRestReply r = transport.Post(peer.Url(QStringLiteral("/x")), "{}");
    EXPECT_EQ(r.Kind, TRestReply::Timeout);
    EXPECT_FALSE(r.ErrorText.isEmpty());
}

TEST(QtRestTransport, RefusedConnectionIsAFailure)
{
    quint16 port = 0;
    {
        // Binding a port and releasing it gives a number that was free a moment ago, so nothing
        // should be listening there when Post connects.
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
        port = probe.serverPort();
    }
    TQtRestTransport transport(5000);
    const TRestReply r = transport.Post(QStringLiteral("http://127.0.0.1:%1/x").arg(port), "{}");
    EXPECT_EQ(r.Kind, TRestReply::Failure);
    EXPECT_FALSE(r.ErrorText.isEmpty());
}

} // namespace
