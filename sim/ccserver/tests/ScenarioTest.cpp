// Scenario files of the simulated server and its scripted actions, seen from a bare socket.
#include "sim/ccserver/MessageCatalogue.h"
#include "sim/ccserver/Scenario.h"

#include "agent/link/QxSocketU.h"
#include "sim/ccserver/tests/SocketReading.h"

#include "testsupport/TestSupport.h"
#include "testsupport/BuildTree.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <chrono>

using namespace ccsim;
using ccsim::test::ReadUntil;

TEST(Scenario, TheDemoScenarioLoads)
{
    const QString file = ixotest::inBuild(QStringLiteral(IXO_SCENARIO_DIR "/session-start.scenario"));
    TCcServer server;
    // Starts at a value other than the expected 0, so the check below passes only if loading the
    // file sets the port.
    quint16 port = 99;
    QString error;
    ASSERT_TRUE(LoadScenarioFile(server, file, port, error)) << error.toStdString();
    EXPECT_EQ(port, 0);
    EXPECT_EQ(server.Settings().TimeStamp, QStringLiteral("20260101120000"));
    EXPECT_EQ(server.Settings().ServerPingTime, 30);
    EXPECT_TRUE(server.Settings().Encryption);
}

TEST(Scenario, ReportsTheLineItCannotRead)
{
    struct Row {
        const char* Text;
        const char* Error;
    };
    const Row rows[] = {
        {"frobnicate", "line 1: unknown keyword \"frobnicate\""},
        {"# fine\n\nset serverPingTime soon", "line 3: bad value \"soon\" for serverPingTime"},
        {"set colour blue", "line 1: unknown setting \"colour\""},
        {"user onlyname", "line 1: user takes a name, a password and optionally a result"},
        {"on keepAlive dance", "line 1: unknown action \"dance\""},
        {"after soon drop", "line 1: after takes milliseconds and an action"},
        {"on pauseAgent after -5 drop", "line 1: after takes milliseconds and an action"},
        {"on pauseAgent after 10 dance", "line 1: unknown action \"dance\""},
        {"on pauseAgent state paused colour=red", "line 1: state: cannot read \"colour=red\""},
        {"on logoutStatusRequest logout last agent", "line 1: unknown action \"logout\""},
        {"port 70000", "line 1: bad port"},
        {"reply initRequest", "line 1: reply takes an identifier and a message text"},
        {"on connect catalogue noSuchSample", "line 1: no catalogue message \"noSuchSample\""},
        {"set endPoints \"127.0.0.1 4000\"", "line 1: bad value \"\"127.0.0.1 4000\"\" for endPoints"},
        {"set endPoints 127.0.0.1", "line 1: bad value \"127.0.0.1\" for endPoints"},
        {"on dropCall#0 drop", "line 1: on IDENTIFIER#N takes a count from 1"},
        {"on dropCall#x drop", "line 1: on IDENTIFIER#N takes a count from 1"},
    };
    // Each row gets a new server, so settings or actions left by one text cannot affect the next.
    for (const Row& r : rows) {
        SCOPED_TRACE(r.Text);
        TCcServer server;
        quint16 port = 0;
        QString error;
        EXPECT_FALSE(LoadScenario(server, QString::fromUtf8(r.Text), port, error));
        EXPECT_EQ(error, QString::fromUtf8(r.Error));
    }
}

// The end points the registration's reply lists: address and port pairs.
TEST(Scenario, EndPointsArePairsOfWords)
{
    TCcServer server;
    quint16 port = 0;
    QString error;
    ASSERT_TRUE(LoadScenario(server, QStringLiteral("set endPoints 127.0.0.2 4000 127.0.0.3 4001"), port, error))
        << error.toStdString();
    // The list stays flat, with each address followed by its port, so its length is twice the
    // number of end points.
    EXPECT_EQ(server.Settings().EndPoints, (QStringList{QStringLiteral("127.0.0.2"), QStringLiteral("4000"),
                                                        QStringLiteral("127.0.0.3"), QStringLiteral("4001")}));
}

TEST(Scenario, RawTextEscapes)
{
    // The length 12 is given because the expected bytes contain a NUL, at which a plain C string
    // would end. \x7b becomes an opening brace, while \xzz has no hex digits and stays as the four
    // characters written.
    EXPECT_EQ(UnescapeRaw(QStringLiteral("a\\nb\\r\\t\\\\\\x00\\x7b\\xzz")), QByteArray("a\nb\r\t\\\0{\\xzz", 12));
}

TEST(Scenario, ActionsRunOnTheirIdentifierAndAfterTheirTime)
{
    TCcServer server;
    quint16 port = 0;
    QString error;
    // Ignoring keepAlive leaves the scripted send as its only answer. The reply's ${result} and
    // ${port} are filled in when it is sent, here with ok and the listening port. In the raw line
    // the escaped \n is part of the text to send, and the real newline after it ends the scenario
    // line.
    ASSERT_TRUE(LoadScenario(server,
                             QStringLiteral("set keepAlive ignore\n"
                                            "on unmuteCall catalogue campInfo\n"
                                            "reply initRequest {[reply~ok]~initRequest=[(result=${result}~port=${port})~<>]}\n"
                                            "on keepAlive send {[event~ok]~seen=[]}\n"
                                            "after 200 raw not a message\\n\n"
                                            "on dropCall drop\n"),
                             port, error))
        << error.toStdString();
    ASSERT_TRUE(server.Listen(port));

    TQxSocket s;
    ASSERT_EQ(s.DoStartCom(QStringLiteral("127.0.0.1"), server.Port()), 0);
    const auto connected = std::chrono::steady_clock::now();
    // Two messages in one write: the server has to split them itself and answer in their order.
    // The first has F without quotes, the second with them.
    ASSERT_EQ(s.DoSendData("{[request~ok~F]~keepAlive=[]}{[request~ok~\"F\"]~initRequest=[]}", false), 0);
    const QByteArray expected = "{[event~ok]~seen=[]}{[reply~ok]~initRequest=[(result=ok~port="
                                + QByteArray::number(server.Port()) + ")~<>]}";
    // Stops once enough bytes are in. Surplus bytes from the same read stay in the result and make
    // the comparison fail.
    EXPECT_EQ(ReadUntil(s, [&](const QByteArray& b) { return b.size() >= expected.size(); }), expected);

    EXPECT_EQ(ReadUntil(s, [](const QByteArray& b) { return b.endsWith('\n'); }), QByteArray("not a message\n"));
    // The clock was read only after the connect returned, when the server's 200 ms may already
    // have been running, hence the lower bound of 190.
    EXPECT_GE(std::chrono::steady_clock::now() - connected, std::chrono::milliseconds(190));

    // A catalogue sample goes out as the catalogue writes it.
    ASSERT_EQ(s.DoSendData("{[event~ok~\"F\"]~unmuteCall=[(contactId=1)]}", false), 0);
    // The expected text is taken from the catalogue itself, so a changed sample needs no change
    // here.
    const QByteArray sample = ccsim::FindCatalogueMessage(QStringLiteral("campInfo"))->Text;
    EXPECT_EQ(ReadUntil(s, [&](const QByteArray& b) { return b.size() >= sample.size(); }), sample);

    ASSERT_EQ(s.DoSendData("{[event~ok~\"F\"]~dropCall=[(contactId=1)]}", false), 0);
    bool closed = false;
    // The predicate never holds, so the read ends when the server closes or at the 10 s limit;
    // closed tells the two apart.
    ReadUntil(s, [](const QByteArray&) { return false; }, &closed);
    EXPECT_TRUE(closed);
    EXPECT_TRUE(server.WaitForDisconnect());

    const auto received = server.Received();
    // An ASSERT, because the entries are indexed below. The four are keepAlive, initRequest,
    // unmuteCall and dropCall, so messages with a scripted action are recorded too, even the one
    // that drops the connection. Connections are numbered from 1.
    ASSERT_EQ(received.size(), 4u);
    EXPECT_EQ(received[0].Identifier, QStringLiteral("keepAlive"));
    EXPECT_EQ(received[1].Identifier, QStringLiteral("initRequest"));
    EXPECT_EQ(received[3].Text, QStringLiteral("{[event~ok~\"F\"]~dropCall=[(contactId=1)]}"));
    EXPECT_EQ(received[3].Connection, 1);
}

TEST(Scenario, AnActionWithACountRunsAtThatMessageOnly)
{
    TCcServer server;
    quint16 port = 0;
    QString error;
    // Only the second keepAlive has an action, and ignoring the built-in answer keeps the other
    // two silent. The unmuteCall action marks the end of the output to be checked.
    ASSERT_TRUE(LoadScenario(server,
                             QStringLiteral("set keepAlive ignore\n"
                                            "on keepAlive#2 send {[event~ok]~second=[]}\n"
                                            "on unmuteCall send {[event~ok]~done=[]}\n"),
                             port, error))
        << error.toStdString();
    ASSERT_TRUE(server.Listen(port));
    TQxSocket s;
    ASSERT_EQ(s.DoStartCom(QStringLiteral("127.0.0.1"), server.Port()), 0);
    // Handled in order: anything the first or third keepAlive ran would come before "done".
    ASSERT_EQ(s.DoSendData("{[request~ok~F]~keepAlive=[]}{[request~ok~F]~keepAlive=[]}{[request~ok~F]~keepAlive=[]}"
                           "{[event~ok~\"F\"]~unmuteCall=[(contactId=1)]}",
                           false),
              0);
    const QByteArray expected = "{[event~ok]~second=[]}{[event~ok]~done=[]}";
    EXPECT_EQ(ReadUntil(s, [&](const QByteArray& b) { return b.endsWith("done=[]}"); }), expected);
}

TEST(Scenario, AnAnswerAfterItsTimeAndNotWhenTheConnectionWentFirst)
{
    TCcServer server;
    quint16 port = 0;
    QString error;
    // Nested delays add up: 200 and then 100 make 300 ms, the same as pauseAgent's single delay,
    // so one lower bound of 290 ms serves both requests in the loop below.
    ASSERT_TRUE(LoadScenario(server,
                             QStringLiteral("on pauseAgent after 300 send {[event~ok]~paused=[]}\n"
                                            "on activateAgent after 200 after 100 state ready unlock\n"
                                            "on setWorkLevel after 300 send {[event~ok]~late=[]}\n"
                                            "on logoutStatusRequest logout lastAgent\n"),
                             port, error))
        << error.toStdString();
    ASSERT_TRUE(server.Listen(port));
    {
        TQxSocket s;
        ASSERT_EQ(s.DoStartCom(QStringLiteral("127.0.0.1"), server.Port()), 0);
        // The second request goes out only after the first is answered, so each delay is timed
        // alone and the answers cannot mix.
        for (const char* request : {"pauseAgent", "activateAgent"}) {
            SCOPED_TRACE(request);
            const auto sent = std::chrono::steady_clock::now();
            ASSERT_EQ(s.DoSendData(QByteArray("{[event~ok~\"F\"]~") + request + "=[]}", false), 0);
            const QByteArray answer =
                QByteArray(request) == "pauseAgent"
                    ? QByteArray("{[event~ok]~paused=[]}")
                    : QByteArray(R"({[event~ok~"F"]~agentGUIState=[(stateName="ready"~unLock=true)]})");
            EXPECT_EQ(ReadUntil(s, [&](const QByteArray& b) { return b.size() >= answer.size(); }), answer);
            EXPECT_GE(std::chrono::steady_clock::now() - sent, std::chrono::milliseconds(290));
        }
        ASSERT_EQ(s.DoSendData("{[request~ok~\"F\"]~logoutStatusRequest=[]}", false), 0);
        const QByteArray logout = R"({[event~ok~"F"]~logoutStatus=[(unLock=true~result=lastAgent)]})";
        EXPECT_EQ(ReadUntil(s, [&](const QByteArray& b) { return b.size() >= logout.size(); }), logout);
        // An answer still pending when the agent goes is dropped with the connection.
        ASSERT_EQ(s.DoSendData("{[event~ok~\"F\"]~setWorkLevel=[]}", false), 0);
        // Closing before the server has read the message could mean that no answer was ever
        // pending, and the check below would then prove nothing.
        ASSERT_TRUE(server.WaitForCount(QStringLiteral("setWorkLevel"), 1));
        s.DoCloseSocket();
    }
    // The old connection must be gone before the new one opens, or the late answer could still
    // have gone out on the old one.
    EXPECT_TRUE(server.WaitForDisconnect());
    // Had it survived, it would come before this later answer on the new connection.
    TQxSocket again;
    ASSERT_EQ(again.DoStartCom(QStringLiteral("127.0.0.1"), server.Port()), 0);
    // The late answer was due 300 ms after setWorkLevel and this one is due 300 ms after a later
    // request, so a surviving late answer would arrive first and show up in the text read.
    ASSERT_EQ(again.DoSendData("{[event~ok~\"F\"]~pauseAgent=[]}", false), 0);
    EXPECT_EQ(ReadUntil(again, [](const QByteArray& b) { return b.contains("paused"); }),
              QByteArray("{[event~ok]~paused=[]}"));
}
