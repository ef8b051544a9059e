// The GUI port thread against the simulated contact-centre server: the session start with the
// switch to the encrypted stream, frames, keep-alive on an injected clock, reply matching and
// expiry, malformed input, peers that close, and what reaches the log.
#include "agent/link/ConnectRegisterMessagesU.h"
#include "agent/link/GuiPortU.h"

#include "sim/ccserver/CcMessages.h"
#include "sim/ccserver/CcServer.h"

#include "QxCommon/CodePagesU.h"
#include "QxCommon/LogU.h"
#include "QxCommon/md5.h"
#include "platform/registry/tests/TempHives.h"
#include "testsupport/FakeClock.h"
#include "testsupport/TestSupport.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <thread>
#include <future>
#include <mutex>
#include <ostream>

// This file's own names, apart from those of the test files compiled with it.
namespace PortTestFile {

using namespace std::chrono_literals;
using ccsim::TCcSession;

namespace {

QString InitReplyText(int Timeout, int PingTime = 30)
{
    return QStringLiteral("{[reply~ok~\"F\"]~initRequest=[(result=ok~serverPingTime=%1~timeoutRequestToServer=%2"
                          "~ssoLoopbackPort=0~ssoLoopbackPortSpan=0~ssoLoginTimeout=0)~<>]}")
        .arg(PingTime)
        .arg(Timeout);
}

template <class T>
std::unique_ptr<T> As(std::unique_ptr<TQxMessage> M)
{
    if (auto* t = dynamic_cast<T*>(M.get())) {
        M.release();
        return std::unique_ptr<T>(t);
    }
    return nullptr;
}

class PortFixture : public testing::Test {
protected:
    void SetUp() override
    {
        Server.AddUser({QStringLiteral("agent1"), QStringLiteral("secret")});
        Server.On(QStringLiteral("registerAgentGUI"), [this](TCcSession& S) {
            std::lock_guard lock(FKeyLock);
            FServerKey = S.SessionKey();
        });
        ASSERT_TRUE(Server.Listen());
        Port = TQxThread::CreateStarted<TGUIPort>(&Owner, Clock);
    }

    std::unique_ptr<TQxMessage> Sync(std::unique_ptr<TSyncMsg> Msg, int TimeOutMs = 60000)
    {
        Msg->ReplyBox().SetTimeOut(TimeOutMs);
        return Owner.SendSync(std::move(Msg), Port.get());
    }

    void Open()
    {
        auto r = As<TOpenSocketReply>(Sync(std::make_unique<TOpenSocketMsg>(QStringLiteral("127.0.0.1"), Server.Port())));
        ASSERT_TRUE(r);
        ASSERT_EQ(r->Result, QStringLiteral("ok"));
    }

    std::unique_ptr<MInitRequestReply> Init(int TimeOutMs = 60000)
    {
        return As<MInitRequestReply>(Sync(std::make_unique<MInitRequest>(QStringLiteral("WS1"), QStringLiteral("agentGUI"),
                                                                         QStringLiteral("Vazad"), QStringLiteral("1.0"),
                                                                         QString()),
                                          TimeOutMs));
    }

    std::unique_ptr<MRegisterAgentGUIReply> Register(const QString& User, const QString& Password)
    {
        auto connect = As<MConnectAgentGUIReply>(Sync(std::make_unique<MConnectAgentGUIReq>()));
        EXPECT_TRUE(connect);
        if (!connect)
            return nullptr;
        GenerateSessionKey(Key);
        Port->SetEncryptionKey(Key);
        const QString wrapped = QString::fromLatin1(TRSACrypto(connect->PublicKey()).Encrypt(Key));
        const QString digest = TMD5::CreateKey(Password.toLatin1() + connect->TimeStamp().toLatin1());
        return As<MRegisterAgentGUIReply>(Sync(std::make_unique<MRegisterAgentGUIReq>(
            User, digest, connect->Dn(), QStringLiteral("Stockholm"), QString(), QString(), QString(), wrapped,
            QStringLiteral("tapi"), QString(), QString(), QString(), false)));
    }

    // Open, init, connect and register as agent1: the connection is encrypted afterwards.
    void StartSession()
    {
        Open();
        auto init = Init();
        ASSERT_TRUE(init);
        ASSERT_EQ(init->Result(), QStringLiteral("ok"));
        auto reg = Register(QStringLiteral("agent1"), QStringLiteral("secret"));
        ASSERT_TRUE(reg);
        ASSERT_EQ(reg->Result(), QStringLiteral("ok"));
    }

    // The key the server took from the registration (noted right after its reply went out).
    QByteArray ServerKey()
    {
        QByteArray key;
        ixotest::waitFor([&] {
            std::lock_guard lock(FKeyLock);
            key = FServerKey;
            return !key.isEmpty();
        });
        return key;
    }

    std::unique_ptr<TQxMessage> OwnerMsg(int TimeOutMs = 60000)
    {
        Owner.SetTimeOut(TimeOutMs);
        return Owner.WaitForMsg();
    }

    ccsim::TCcRecord Last(const QString& Identifier)
    {
        const auto all = Server.Received();
        for (auto it = all.rbegin(); it != all.rend(); ++it) {
            if (it->Identifier == Identifier)
                return *it;
        }
        return {};
    }

    TTempHives Hives;
    ixotest::FakeClock Clock{1000};
    ccsim::TCcServer Server;
    TQxMsgHandler Owner;
    std::unique_ptr<TGUIPort> Port;
    QByteArray Key;
    int SavedCodePage = AnsiCodePage();
    ~PortFixture() override { SetAnsiCodePage(SavedCodePage); }

private:
    std::mutex FKeyLock;
    QByteArray FServerKey;
};

} // namespace

TEST_F(PortFixture, SessionStartSwitchesToTheEncryptedStream)
{
    Open();
    auto init = Init();
    ASSERT_TRUE(init);
    EXPECT_EQ(init->ServerPingTime(), 30);
    EXPECT_TRUE(init->EncryptedTCP());
    EXPECT_EQ(init->ConnectionEndPointList().ToStringList(),
              (QStringList{QStringLiteral("127.0.0.1"), QString::number(Server.Port())}));
    auto reg = Register(QStringLiteral("agent1"), QStringLiteral("secret"));
    ASSERT_TRUE(reg);
    EXPECT_EQ(reg->Result(), QStringLiteral("ok"));
    EXPECT_EQ(reg->Mode(), QStringLiteral("tapi"));
    ASSERT_TRUE(reg->OrgAreas());
    EXPECT_EQ(reg->OrgAreas()->Count(), 1);

    // The session start went in plain text; the server unwrapped the very key the port holds.
    for (const char* id : {"initRequest", "connectAgentGUI", "registerAgentGUI"})
        EXPECT_FALSE(Last(QString::fromLatin1(id)).Encrypted) << id;
    EXPECT_EQ(ServerKey(), Key);
    EXPECT_EQ(Port->EncryptionKey(), Key);

    // From now on requests and keep-alives go as frames.
    Port->Post(std::make_unique<MLogoutStatusRequest>());
    ASSERT_TRUE(Server.WaitForCount(QStringLiteral("logoutStatusRequest"), 1));
    const auto logout = Last(QStringLiteral("logoutStatusRequest"));
    EXPECT_TRUE(logout.Encrypted);
    EXPECT_EQ(logout.Text, QStringLiteral("{[event~ok~\"F\"]~logoutStatusRequest=[]}"));
    EXPECT_EQ(logout.Wire, TDesEncryptDecrypt(Key).EncryptFrame(logout.Text.toUtf8()));

    Clock.advance(30000);
    ASSERT_TRUE(Server.WaitForCount(QStringLiteral("keepAlive"), 1));
    EXPECT_TRUE(Last(QStringLiteral("keepAlive")).Encrypted);
    EXPECT_EQ(Last(QStringLiteral("keepAlive")).Text, QStringLiteral("{[request~ok~F]~keepAlive=[]}"));
    EXPECT_FALSE(OwnerMsg(100));
}

TEST_F(PortFixture, IdenticalMessagesGiveIdenticalFrames)
{
    StartSession();
    for (int i = 0; i < 2; ++i)
        Port->Post(std::make_unique<MDropCall>(4711));
    ASSERT_TRUE(Server.WaitForCount(QStringLiteral("dropCall"), 2));
    std::vector<QByteArray> frames;
    for (const auto& r : Server.Received()) {
        if (r.Identifier == QLatin1StringView("dropCall"))
            frames.push_back(r.Wire);
    }
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[0], frames[1]);
    const QByteArray text = "{[event~ok~\"F\"]~dropCall=[(contactId=4711)]}";
    ASSERT_EQ(frames[0].size(), text.size() + 4);
    EXPECT_EQ(frames[0].left(4), QByteArray::fromHex("000000") + char(text.size()));
    EXPECT_NE(frames[0].mid(4), text);
}

TEST_F(PortFixture, SilentServerFailsTheKeepAliveOnTheFourthTick)
{
    StartSession();
    // Answered keep-alives: the count never reaches the limit.
    for (int tick = 1; tick <= 4; ++tick) {
        Clock.advance(30000);
        ASSERT_TRUE(Server.WaitForCount(QStringLiteral("keepAlive"), tick));
        // The answer reaches the port before the next tick.
        ASSERT_TRUE(ixotest::waitFor([&] { return Port->ServerPingCount() == 0; })) << "tick " << tick;
    }
    EXPECT_FALSE(OwnerMsg(50));

    // The server falls silent: three more keep-alives go out, the fourth tick gives up.
    Server.SetAnswerKeepAlive(false);
    for (int tick = 5; tick <= 7; ++tick) {
        Clock.advance(30000);
        ASSERT_TRUE(Server.WaitForCount(QStringLiteral("keepAlive"), tick));
        EXPECT_FALSE(OwnerMsg(30)) << "tick " << tick;
    }
    Clock.advance(29999);
    EXPECT_FALSE(OwnerMsg(50));
    Clock.advance(1);
    auto broken = As<TConnectionBrokenMsg>(OwnerMsg());
    ASSERT_TRUE(broken);
    EXPECT_EQ(broken->Result, QStringLiteral("KeepAlive Failed"));
    EXPECT_EQ(broken->ErrorCode, 0);
    EXPECT_TRUE(Server.WaitForDisconnect());
    EXPECT_EQ(Server.Count(QStringLiteral("keepAlive")), 7);

    // Stopped: later ticks send nothing.
    Clock.advance(90000);
    EXPECT_FALSE(OwnerMsg(50));
}

TEST_F(PortFixture, MalformedInputCostsOneProtocolErrorEach)
{
    Open();
    ASSERT_TRUE(Init());

    // Bytes that cannot start a message are dropped at once, with one protocol error.
    Server.SendRaw("garbage{[reply~ok]~x=[]}");
    EXPECT_TRUE(As<TProtocolErrorMsg>(OwnerMsg()));
    EXPECT_FALSE(OwnerMsg(100));

    // A framed text that breaks the grammar: one protocol error, the connection stays up.
    Server.SendRaw("{[event~ok~\"F\"]~t=[a~*~b]}");
    EXPECT_TRUE(As<TProtocolErrorMsg>(OwnerMsg()));

    // Neither left anything behind: the next message is read normally.
    Server.Send(InitReplyText(7));
    auto next = As<MInitRequestReply>(OwnerMsg());
    ASSERT_TRUE(next);
    EXPECT_EQ(next->TimeoutRequestToServer(), 7);

    // "encrypt" before any key: a protocol error, and the connection stays plain.
    Server.Send(QStringLiteral("{[event~ok~\"F\"]~encrypt=[]}"));
    EXPECT_TRUE(As<TProtocolErrorMsg>(OwnerMsg()));
    Server.Send(InitReplyText(8));
    next = As<MInitRequestReply>(OwnerMsg());
    ASSERT_TRUE(next);
    EXPECT_EQ(next->TimeoutRequestToServer(), 8);
}

TEST_F(PortFixture, RefusedReplyCostsOnlyItself)
{
    Open();
    // The first reply lacks serverPingTime and is refused; the second, in the same read, is the
    // request's reply.
    Server.SetHandler(QStringLiteral("initRequest"), [](TCcSession& S, const TVevodavevMsg&) {
        S.SendRaw("{[reply~ok]~initRequest=[(result=ok~timeoutRequestToServer=1)~<>]}" + InitReplyText(2).toUtf8());
    });
    auto init = Init();
    ASSERT_TRUE(init);
    EXPECT_EQ(init->TimeoutRequestToServer(), 2);
    EXPECT_FALSE(OwnerMsg(100));
}

TEST_F(PortFixture, ReplyThatNeverComesIsAnsweredWithNothingAndReleasesTheQueue)
{
    Open();
    ASSERT_TRUE(Init());
    Server.SetHandler(QStringLiteral("connectAgentGUI"), nullptr);
    auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(Sync(std::make_unique<MConnectAgentGUIReq>(), 300));
    EXPECT_LT(std::chrono::steady_clock::now() - start, 30s); // a hang guard only

    // Requests queued behind it go out, and a later synchronous request gets its own reply.
    Port->Post(std::make_unique<MLogoutStatusRequest>());
    EXPECT_TRUE(Server.WaitForCount(QStringLiteral("logoutStatusRequest"), 1));
    auto again = Init();
    ASSERT_TRUE(again);
    EXPECT_EQ(again->Result(), QStringLiteral("ok"));
}

TEST_F(PortFixture, TheFirstMessageAfterASynchronousRequestIsItsReply)
{
    Open();
    ASSERT_TRUE(Init());
    Server.SetHandler(QStringLiteral("connectAgentGUI"),
                      [](TCcSession& S, const TVevodavevMsg&) { S.Send(InitReplyText(5)); });
    auto reply = Sync(std::make_unique<MConnectAgentGUIReq>());
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->ClassName(), QStringLiteral("MInitRequestReply"));
    EXPECT_FALSE(OwnerMsg(100));

    // An identifier no class is built for answers the waiting request with nothing.
    Server.SetHandler(QStringLiteral("connectAgentGUI"), [](TCcSession& S, const TVevodavevMsg&) {
        S.Send(QStringLiteral("{[event~ok~\"F\"]~unregisterClient=[]}"));
    });
    auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(Sync(std::make_unique<MConnectAgentGUIReq>()));
    EXPECT_LT(std::chrono::steady_clock::now() - start, 30s); // answered, not timed out
}

TEST_F(PortFixture, MessagesAreCutOutOfReadsAndFrames)
{
    Open();
    ASSERT_TRUE(Init());
    // Two messages and half a third in one read: two are handled, the half waits.
    const QByteArray third = InitReplyText(3).toUtf8();
    Server.SendRaw(InitReplyText(1).toUtf8() + InitReplyText(2).toUtf8() + third.left(20));
    for (int expected : {1, 2}) {
        auto m = As<MInitRequestReply>(OwnerMsg());
        ASSERT_TRUE(m);
        EXPECT_EQ(m->TimeoutRequestToServer(), expected);
    }
    EXPECT_FALSE(OwnerMsg(100));
    Server.SendRaw(third.mid(20));
    auto m = As<MInitRequestReply>(OwnerMsg());
    ASSERT_TRUE(m);
    EXPECT_EQ(m->TimeoutRequestToServer(), 3);
}

TEST_F(PortFixture, EncryptedFrameSplitOverTwoReadsIsHandledWhenWhole)
{
    StartSession();
    TDesEncryptDecrypt cipher(ServerKey());
    const QByteArray frame4 = cipher.EncryptFrame(InitReplyText(4).toUtf8());
    const QByteArray frame5 = cipher.EncryptFrame(InitReplyText(5).toUtf8());
    Server.SendRaw(frame4.left(2));
    std::this_thread::sleep_for(20ms);
    Server.SendRaw(frame4.mid(2, 30));
    EXPECT_FALSE(OwnerMsg(100));
    Server.SendRaw(frame4.mid(32) + frame5);
    for (int expected : {4, 5}) {
        auto m = As<MInitRequestReply>(OwnerMsg());
        ASSERT_TRUE(m);
        EXPECT_EQ(m->TimeoutRequestToServer(), expected);
    }
}

TEST_F(PortFixture, PeerThatClosesBreaksTheConnection)
{
    Open();
    ASSERT_TRUE(Init());
    Server.Drop();
    auto broken = As<TConnectionBrokenMsg>(OwnerMsg());
    ASSERT_TRUE(broken);
    EXPECT_EQ(broken->Result, QStringLiteral("Socket Closed"));
    EXPECT_EQ(broken->ErrorCode, 0);

    // Sending on the broken connection is reported too, and a waiting request is not kept.
    auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(Sync(std::make_unique<MConnectAgentGUIReq>()));
    EXPECT_LT(std::chrono::steady_clock::now() - start, 30s); // answered, not timed out
    broken = As<TConnectionBrokenMsg>(OwnerMsg());
    ASSERT_TRUE(broken);
    EXPECT_EQ(broken->Result, QStringLiteral("Socket Closed"));
}

TEST_F(PortFixture, CloseRightAfterTheInitRequestIsNoBrokenConnection)
{
    Open();
    Server.SetHandler(QStringLiteral("initRequest"), nullptr);
    Server.On(QStringLiteral("initRequest"), [](TCcSession& S) { S.Drop(); });
    EXPECT_FALSE(Init(300)); // the caller times out
    EXPECT_FALSE(OwnerMsg(200));
}

TEST_F(PortFixture, CloseThenOpenStartsPlainWithoutABrokenReport)
{
    StartSession();
    auto closed = As<TCloseSocketReply>(Sync(std::make_unique<TCloseSocketMsg>()));
    ASSERT_TRUE(closed);
    EXPECT_EQ(closed->Result, QStringLiteral("ok"));
    ASSERT_TRUE(Server.WaitForDisconnect());
    EXPECT_FALSE(OwnerMsg(100));

    Open();
    ASSERT_TRUE(Init());
    const auto init = Last(QStringLiteral("initRequest"));
    EXPECT_EQ(init.Connection, 2);
    EXPECT_FALSE(init.Encrypted);
}

TEST_F(PortFixture, ReopenedConnectionStartsWithEmptyBuffers)
{
    Open();
    ASSERT_TRUE(Init());
    // Half a message is left over when the owner closes the connection.
    Server.SendRaw("{[reply~ok~\"F\"]~initRequest=[(result=");
    std::this_thread::sleep_for(50ms);
    ASSERT_TRUE(As<TCloseSocketReply>(Sync(std::make_unique<TCloseSocketMsg>())));
    ASSERT_TRUE(Server.WaitForDisconnect());

    Open();
    auto init = Init();
    ASSERT_TRUE(init);
    EXPECT_EQ(init->Result(), QStringLiteral("ok"));
    EXPECT_FALSE(OwnerMsg(100));
}

TEST_F(PortFixture, UnregisterSendsClosesAndEndsThePort)
{
    StartSession();
    auto reply = As<MUnregisterAndTerminateReply>(Sync(std::make_unique<MUnregisterAndTerminate>()));
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->Result, QStringLiteral("ok"));
    ASSERT_TRUE(Server.WaitForCount(QStringLiteral("unregister"), 1));
    EXPECT_EQ(Last(QStringLiteral("unregister")).Text, QStringLiteral("{[event~ok~\"F\"]~unregister=[]}"));
    EXPECT_TRUE(Last(QStringLiteral("unregister")).Encrypted);
    EXPECT_TRUE(Server.WaitForDisconnect());
    EXPECT_TRUE(ixotest::waitFor([&] { return Port->Terminated(); }));
    // A request left for the ended port is answered with nothing when the port goes.
    Port->Post(std::make_unique<MConnectAgentGUIReq>());
    Port.reset();
    EXPECT_FALSE(OwnerMsg(50));
    EXPECT_FALSE(Server.Connected());
}

struct TRegisterRow {
    const char* Name;
    const char* User;
    const char* Password;
    const char* Result;
};

// Rows print as their names, so test names stay the same from run to run.
void PrintTo(const TRegisterRow& Row, std::ostream* Os) { *Os << Row.Name; }

class PortRegisterTest : public PortFixture, public testing::WithParamInterface<TRegisterRow> {};

TEST_P(PortRegisterTest, ServerChecksThePasswordDigest)
{
    Server.AddUser({QStringLiteral("agent2"), QString()});
    Open();
    ASSERT_TRUE(Init());
    auto reg = Register(QString::fromUtf8(GetParam().User), QString::fromUtf8(GetParam().Password));
    ASSERT_TRUE(reg);
    EXPECT_EQ(reg->Result(), QString::fromUtf8(GetParam().Result));
    const bool accepted = reg->Result() == QLatin1StringView("ok");
    // Only an accepted registration switches the connection over.
    Port->Post(std::make_unique<MLogoutStatusRequest>());
    ASSERT_TRUE(Server.WaitForCount(QStringLiteral("logoutStatusRequest"), 1));
    EXPECT_EQ(Last(QStringLiteral("logoutStatusRequest")).Encrypted, accepted);
}

INSTANTIATE_TEST_SUITE_P(Digest, PortRegisterTest,
                         testing::Values(TRegisterRow{"Accepted", "agent1", "secret", "ok"},
                                         TRegisterRow{"WrongLetterCase", "agent1", "Secret", "passwordNotAccepted"},
                                         TRegisterRow{"UnknownUser", "nobody", "secret", "agentDoesNotExist"},
                                         TRegisterRow{"EmptyPasswordDigestsTheTimeStamp", "agent2", "", "ok"}),
                         [](const testing::TestParamInfo<TRegisterRow>& I) { return std::string(I.param.Name); });

TEST_F(PortFixture, LogKeepsSecretsOut)
{
    Port.reset();
    ixotest::TempFolder dir;
    TQxMasterLogger master(QStringLiteral("Vazad"));
    master.CreateLog(QStringLiteral("AgentGUI"))->InitLogToFile(QStringLiteral("Debug"), 2, 500, dir.path());
    Port = TQxThread::CreateStarted<TGUIPort>(&Owner, Clock);
    StartSession();
    Port.reset();

    QString log;
    for (const QString& name : QDir(dir.path()).entryList({QStringLiteral("*.log")}, QDir::Files)) {
        QFile f(dir.path(name));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        log += QString::fromUtf8(f.readAll());
    }
    const auto reg = Last(QStringLiteral("registerAgentGUI"));
    auto parsed = TParser().ParseMessage(reg.Text);
    ASSERT_TRUE(parsed);
    const TKeyValueList& head = *parsed->Data()->GetAsKeyValueList(0);
    EXPECT_TRUE(log.contains(QStringLiteral("InitReq received from Owner")));
    EXPECT_TRUE(log.contains(QStringLiteral("registerAgentGUI=[(userName=\"agent1\"~password=***")));
    EXPECT_FALSE(log.contains(head.GetAsString(QStringLiteral("password"))));
    EXPECT_FALSE(log.contains(head.GetAsString(QStringLiteral("encryptionKey"))));
    EXPECT_TRUE(log.contains(LinkCipherNotice()));
    EXPECT_TRUE(log.contains(QStringLiteral("Encrypted message 1 in buffer")));
}

TEST_F(PortFixture, ReopenedConnectionNoticesAPeerCloseAfterAnEarlierUnregister)
{
    Open();
    ASSERT_TRUE(Init());
    // The server unregisters this client on the first connection; the message after it reaching
    // the owner shows that the port has seen it.
    Server.Send(QStringLiteral("{[event~ok~\"F\"]~unregister=[]}"));
    Server.Send(InitReplyText(7));
    ASSERT_TRUE(As<MInitRequestReply>(OwnerMsg()));
    ASSERT_TRUE(As<TCloseSocketReply>(Sync(std::make_unique<TCloseSocketMsg>())));
    ASSERT_TRUE(Server.WaitForDisconnect());

    // On the next connection a peer close is a broken connection at once.
    Open();
    ASSERT_TRUE(Init());
    Server.Drop();
    auto broken = As<TConnectionBrokenMsg>(OwnerMsg());
    ASSERT_TRUE(broken);
    EXPECT_EQ(broken->Result, QStringLiteral("Socket Closed"));
}

struct TLimitRow {
    const char* Name;
    bool Encrypted;
    QByteArray (*Bytes)();
};

void PrintTo(const TLimitRow& Row, std::ostream* Os) { *Os << Row.Name; }

class PortReceiveLimitTest : public PortFixture, public testing::WithParamInterface<TLimitRow> {};

TEST_P(PortReceiveLimitTest, BeyondTheLimitIsAProtocolErrorAndTheLinkBreaks)
{
    Port->SetReceiveLimit(4096);
    if (GetParam().Encrypted) {
        StartSession();
    } else {
        Open();
        ASSERT_TRUE(Init());
    }
    Server.SendRaw(GetParam().Bytes());
    EXPECT_TRUE(As<TProtocolErrorMsg>(OwnerMsg()));
    auto broken = As<TConnectionBrokenMsg>(OwnerMsg());
    ASSERT_TRUE(broken);
    EXPECT_EQ(broken->Result, QStringLiteral("Socket Closed"));
    EXPECT_TRUE(Server.WaitForDisconnect());
}

INSTANTIATE_TEST_SUITE_P(
    Buffers, PortReceiveLimitTest,
    testing::Values(TLimitRow{"MessageThatNeverEnds", false,
                              [] { return QByteArray("{[event~ok~\"F\"]~t=[\"") + QByteArray(5000, 'a'); }},
                    TLimitRow{"FrameClaimingFourGiB", true, [] { return QByteArray::fromHex("ffffffff") + "abc"; }},
                    TLimitRow{"FrameJustBeyondTheLimit", true, [] { return QByteArray::fromHex("00001001") + "abc"; }}),
    [](const testing::TestParamInfo<TLimitRow>& I) { return std::string(I.param.Name); });

TEST(PortReceiveLimit, DefaultIsSixtyFourMiB)
{
    EXPECT_EQ(TQxPort::DefaultReceiveLimit, 64 * 1024 * 1024);
}

TEST_F(PortFixture, KeepAliveFailureIsLoggedBeforeTheWaitingRequestIsAnswered)
{
    Port.reset();
    ixotest::TempFolder dir;
    TQxMasterLogger master(QStringLiteral("Vazad"));
    master.SetWriteLog(true);
    master.SetLoglevel(LOG_LVL_DEBUG);
    TQxLogger* log = master.CreateLog(QStringLiteral("AgentGUI"));
    ASSERT_TRUE(log->InitLogToFile(QStringLiteral("Debug"), 2, 500, dir.path()));
    Port = TQxThread::CreateStarted<TGUIPort>(&Owner, Clock);
    Open();
    ASSERT_TRUE(Init());
    Server.SetAnswerKeepAlive(false);
    Server.SetHandler(QStringLiteral("connectAgentGUI"), nullptr);
    auto waiting = std::async(std::launch::async, [this] { return Sync(std::make_unique<MConnectAgentGUIReq>(), 60000); });
    ASSERT_TRUE(Server.WaitForCount(QStringLiteral("connectAgentGUI"), 1));
    for (int tick = 1; tick <= 3; ++tick) {
        Clock.advance(30000);
        ASSERT_TRUE(Server.WaitForCount(QStringLiteral("keepAlive"), tick));
    }
    Clock.advance(30000);
    EXPECT_FALSE(waiting.get());
    QFile f(log->FileName());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.readAll().contains("No answer on KeepAlive, Disconnecting"));
    Port.reset();
}

// A server flooding messages faster than the owner takes them (the GUI thread busy or stalled):
// the owner's queue stays near its bound while the rest waits in TCP, a request of the owner's
// (an agent's key) still reaches the server at once, and nothing of the flood is lost.
TEST_F(PortFixture, AFloodWaitsInTheSocketNotInTheOwnersQueue)
{
    // A peer of its own: the simulator's server thread would stop reading while it writes.
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(listener, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ASSERT_EQ(::listen(listener, 1), 0);
    ASSERT_EQ(::getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &len), 0);
    auto opened = As<TOpenSocketReply>(Sync(std::make_unique<TOpenSocketMsg>(QStringLiteral("127.0.0.1"), ntohs(addr.sin_port))));
    ASSERT_TRUE(opened);
    const int peer = ::accept(listener, nullptr, nullptr);
    ASSERT_GE(peer, 0);

    constexpr int Count = 100000;
    const QByteArray one = InitReplyText(5).toUtf8();
    std::thread flood([&] {
        QByteArray batch;
        for (int i = 0; i < 1000; ++i)
            batch += one;
        for (int sent = 0; sent < Count; sent += 1000)
            if (::send(peer, batch.constData(), size_t(batch.size()), MSG_NOSIGNAL) != batch.size())
                return;
    });
    ASSERT_TRUE(ixotest::waitFor([&] { return Owner.Queued() >= TQxPort::MaxOwnerBacklog; }));

    // The owner takes nothing meanwhile; its request goes out within a second.
    const auto asked = std::chrono::steady_clock::now();
    auto request = std::async(std::launch::async, [this] { return Sync(std::make_unique<MConnectAgentGUIReq>(), 300); });
    QByteArray got;
    char buf[4096];
    while (!got.contains("connectAgentGUI") && std::chrono::steady_clock::now() - asked < 10s) {
        const ssize_t n = ::recv(peer, buf, sizeof buf, 0);
        if (n <= 0)
            break;
        got.append(buf, n);
    }
    EXPECT_TRUE(got.contains("connectAgentGUI"));
    EXPECT_LT(std::chrono::steady_clock::now() - asked, 1s);
    request.get();
    EXPECT_LE(Owner.Queued(), TQxPort::MaxOwnerBacklog + 1000);

    // Taken at last: every message of the flood arrives, in order, none twice.
    int taken = 0;
    int most = 0;
    while (taken < Count) {
        auto m = OwnerMsg(10000);
        if (!m)
            break;
        if (As<MInitRequestReply>(std::move(m)))
            ++taken;
        most = std::max(most, Owner.Queued());
    }
    EXPECT_EQ(taken, Count);
    EXPECT_LE(most, TQxPort::MaxOwnerBacklog + 1000);
    flood.join();
    Port.reset();
    ::close(peer);
    ::close(listener);
}

// The owner far behind a flood (the GUI thread slowed down): the keep-alive's answers wait in the
// socket behind the messages the port leaves unread, so the ticks meanwhile count no missing
// answer and the link holds however long the owner takes; once it catches up the answers are read.
TEST_F(PortFixture, KeepAliveAnswersBehindAHeldBackFloodDoNotBreakTheLink)
{
    StartSession();
    constexpr int Count = 20000;
    ccsim::TCcState state;
    state.StateName = QStringLiteral("paused");
    state.AgentStatus = QStringLiteral("paused");
    Server.Flood(state.Text(), Count);
    ASSERT_TRUE(ixotest::waitFor([&] { return Owner.Queued() >= TQxPort::MaxOwnerBacklog; }));

    // The owner takes nothing for six ticks; the keep-alives still go out.
    for (int tick = 1; tick <= 6; ++tick) {
        Clock.advance(30000);
        ASSERT_TRUE(Server.WaitForCount(QStringLiteral("keepAlive"), tick)) << "tick " << tick;
    }
    EXPECT_TRUE(Server.Connected());

    // Taken at last: the whole flood, no broken link, and the answers reach the port.
    int taken = 0;
    while (taken < Count) {
        auto m = OwnerMsg(10000);
        ASSERT_TRUE(m) << "after " << taken;
        ASSERT_FALSE(dynamic_cast<TConnectionBrokenMsg*>(m.get())) << "after " << taken;
        ++taken;
    }
    ASSERT_TRUE(ixotest::waitFor([&] { return Port->ServerPingCount() == 0; }));
    EXPECT_TRUE(Server.Connected());
    // A round trip: the server wrote its six answers before this reply, so once it is here none
    // is left in flight to clear the count of the silent ticks below.
    ASSERT_TRUE(As<MConnectAgentGUIReply>(Sync(std::make_unique<MConnectAgentGUIReq>())));
    ASSERT_EQ(Port->ServerPingCount(), 0);

    // A server silent with nothing held back still fails on the fourth tick.
    Server.SetAnswerKeepAlive(false);
    for (int tick = 7; tick <= 9; ++tick) {
        Clock.advance(30000);
        ASSERT_TRUE(Server.WaitForCount(QStringLiteral("keepAlive"), tick));
    }
    Clock.advance(30000);
    auto broken = As<TConnectionBrokenMsg>(OwnerMsg());
    ASSERT_TRUE(broken);
    EXPECT_EQ(broken->Result, QStringLiteral("KeepAlive Failed"));
}

} // namespace PortTestFile
