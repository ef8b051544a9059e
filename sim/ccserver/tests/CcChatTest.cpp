// The simulated server's chat service seen from a bare socket: the agent's entry echoed as the
// agent's, the customer's entries in their order, typing both ways, a dropped chat in wrap-up until
// terminated, and the scenario lines.
#include "sim/ccserver/CcChat.h"
#include "sim/ccserver/CcContactModel.h"
#include "sim/ccserver/CcServer.h"
#include "sim/ccserver/Scenario.h"

#include "agent/link/QxSocketU.h"

#include "testsupport/TestSupport.h"

#include <gtest/gtest.h>

#include <chrono>

// This file's own names, apart from those of the test files compiled with it.
namespace CcChatTestFile {

using namespace ccsim;

namespace {

// Collects what the server sends until Part turns up in the decoded text, five seconds pass, or
// the socket reports an error or an empty read. What has come is returned in each case, so a
// missing text shows as a failed expectation in the caller and not as a hang. Bytes that follow
// Part in the same read are returned too, and the next call will not see them.
QString ReadUntil(TQxSocket& S, const QString& Part)
{
    // Kept as raw bytes and decoded as a whole each round, so a UTF-8 character split between two
    // reads still comes out right.
    QByteArray all;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!QString::fromUtf8(all).contains(Part) && std::chrono::steady_clock::now() < end) {
        // Nothing waiting leads back to the loop condition, which is where the deadline is
        // checked.
        if (!S.DoDataToRead(50))
            continue;
        int n = 0;
        QByteArray part;
        if (S.DoReceiveData(n, part, -1) != 0 || n == 0)
            break;
        all += part;
    }
    return QString::fromUtf8(all);
}

// Model is built from Server, and Chat from both, so the declaration order of the members matters:
// C++ constructs them in that order and destroys them in reverse.
struct ChatService : ::testing::Test {
    void SetUp() override
    {
        // A fixed time lets the tests compare the timeStamp of an entry as literal text.
        Chat.SetClock([] { return QStringLiteral("12:34:56"); });
        ASSERT_TRUE(Server.Listen());
        ASSERT_EQ(Socket.DoStartCom(QStringLiteral("127.0.0.1"), Server.Port()), 0);
        // The client's connect can return before the server has taken the connection, and a test
        // may push an offer as its first step.
        ASSERT_TRUE(ixotest::waitFor([this] { return Server.Connected(); }));
    }
    // A failed ASSERT in a helper leaves the helper only; the test records the failure and runs
    // on.
    void Request(const QString& Text) { ASSERT_EQ(Socket.DoSendData(Text.toUtf8(), false), 0); }
    TCcServer Server;
    TCcContactModel Model{Server};
    TCcChat Chat{Server, Model};
    TQxSocket Socket;
};

TEST_F(ChatService, EchoesTheAgentsEntryCarriesTheCustomersAndEndsThroughWrapUp)
{
    // The customerName given here comes back below as the alias on the customer's entries.
    Chat.OfferChat(501, {{QStringLiteral("customerName"), QStringLiteral("Anna Lind")}, {QStringLiteral("Cid"), "C-501"}});
    EXPECT_TRUE(ReadUntil(Socket, QStringLiteral("]]}")).contains(R"(customerName="Anna Lind")"));
    Request(R"({[event~ok~"F"]~acceptContact=[(contactId=501)]})");
    EXPECT_TRUE(ReadUntil(Socket, QStringLiteral("unLock=true")).contains("sendChatEntry~dropContact~parkContact"));

    Request(R"({[event~ok~"F"]~sendChatEntry=[(contactId=501~text="Hello there")]})");
    // The echo answers the agent's own request, hence unLock=true; the customer's entries further
    // down are pushed with unLock=false.
    const QString echo = ReadUntil(Socket, QStringLiteral("]]}"));
    EXPECT_TRUE(echo.contains(R"(deliverChatEntry=[(unLock=true~contactId=501)~[(message="Hello there"~)"
                              R"(timeStamp="12:34:56"~alias="Ada"~source=agent)]])"))
        << echo.toStdString();
    Request(R"({[event~ok~"F"]~sendChatPenStatus=[(contactId=501~status=on)]})");
    // The test reads no reply to the pen status, so it polls the record instead. Entries and pen
    // changes share that one list: index 0 is the text, index 1 the pen.
    ASSERT_TRUE(ixotest::waitFor([this] { return Chat.Sent().size() == 2; }));
    EXPECT_TRUE(Chat.Sent()[1].Pen && Chat.Sent()[1].PenOn);
    EXPECT_EQ(Chat.Sent()[0].Text, "Hello there");

    // The customer's entries in one delivery, in the order written; alias the customer's name.
    Chat.ChatWrite(501, {QStringLiteral("b"), QStringLiteral("a")});
    // "b" is written before "a", so sorted entries would fail the check as surely as lost ones.
    const QString written = ReadUntil(Socket, QStringLiteral("]]}"));
    EXPECT_TRUE(written.contains(R"(unLock=false~contactId=501)~[(message="b"~timeStamp="12:34:56"~alias="Anna Lind")"
                                 R"(~source=customer)]~[(message="a")"))
        << written.toStdString();
    Chat.ChatTyping(501, true);
    EXPECT_TRUE(ReadUntil(Socket, QStringLiteral("]]}")).contains("deliverChatPenStatus=[(unLock=false~contactId=501~status=on)]"));

    // A refused entry: an unlocking refusal.
    Model.Script(QStringLiteral("sendChatEntry"), TCcAnswerKind::Refuse, QStringLiteral("busy"), 1);
    Request(R"({[event~ok~"F"]~sendChatEntry=[(contactId=501~text="x")]})");
    EXPECT_TRUE(ReadUntil(Socket, QStringLiteral("busy")).contains(R"(operationFailed=[(unLock=true~function="sendChatEntry"~reason="busy")"));

    // Dropped: wrap-up until terminated.
    Request(R"({[event~ok~"F"]~dropContact=[(contactId=501)]})");
    const QString wrapup = ReadUntil(Socket, QStringLiteral("unLock=true"));
    // The contact outlives the drop: it stays listed as "wrapup", can no longer be written to, and
    // leaves the model when terminateWrapup comes.
    ASSERT_TRUE(ixotest::waitFor([this] { return Model.Functions().contains("terminateWrapup"); }));
    EXPECT_EQ(Model.Contacts().at(0).Status, "wrapup");
    EXPECT_FALSE(Model.Functions().contains("sendChatEntry"));
    Request(R"({[event~ok~"F"]~terminateWrapup=[(contactId=501)]})");
    ASSERT_TRUE(ixotest::waitFor([this] { return Model.Contacts().empty(); }));
}

TEST(ChatScenario, ChatLinesNeedTheModelAndTheirWords)
{
    TCcServer server;
    quint16 port = 0;
    QString error;
    EXPECT_FALSE(LoadScenario(server, "after 10 chat write 501 hi", port, error));
    ASSERT_TRUE(LoadScenario(server,
                             "contacts on\n"
                             "on connect offer chat 501 customerName=\"Anna Lind\" Entrance=Web Cid=C-501\n"
                             "on acceptContact chat typing 501 on\n"
                             "on acceptContact chat write 501 Where is \"my\" parcel?\n",
                             port, error))
        << error.toStdString();
    // The bad lines are a typing state that is neither on nor off, a leave without a contact, an
    // unknown word and a contact id that is not a number.
    for (const char* bad : {"after 1 chat typing 501 maybe", "after 1 chat leave", "after 1 chat shout 501 x",
                            "after 1 chat write x hi"}) {
        EXPECT_FALSE(LoadScenario(server, bad, port, error)) << bad;
        EXPECT_TRUE(error.contains("chat takes")) << error.toStdString();
    }
    // The scenario accepted above is still in force after the refused loads, as the offer sent on
    // connect shows.
    ASSERT_TRUE(server.Listen());
    TQxSocket socket;
    ASSERT_EQ(socket.DoStartCom(QStringLiteral("127.0.0.1"), server.Port()), 0);
    const QString offer = ReadUntil(socket, QStringLiteral("]]}"));
    EXPECT_TRUE(offer.contains(R"(customerName="Anna Lind")")) << offer.toStdString();
    EXPECT_TRUE(offer.contains(R"(Cid="C-501")")) << offer.toStdString();
    ASSERT_EQ(socket.DoSendData(R"({[event~ok~"F"]~acceptContact=[(contactId=501)]})", false), 0);
    // The scenario's quotes around "my" are gone from the delivered message. The typing line
    // stands first in the scenario, so its status=on is already in the text collected here.
    const QString after = ReadUntil(socket, QStringLiteral("my parcel?"));
    EXPECT_TRUE(after.contains("status=on")) << after.toStdString();
    EXPECT_TRUE(after.contains(R"(message="Where is my parcel?"~timeStamp=)")) << after.toStdString();
}

} // namespace

} // namespace CcChatTestFile
