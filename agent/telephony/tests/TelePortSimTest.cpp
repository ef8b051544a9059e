// The telephony port against the simulated telephony server over loopback: start-up requests and
// their replies, the registration that switches the stream to triple-DES, operations in and
// events out, and the unregistration that ends the port.

#include "agent/telephony/TelePortU.h"

#include "agent/telephony/QxFsmU.h"
#include "agent/telephony/TelephonyMsgU.h"
#include "agent/telephony/TelephonyServerMsgU.h"

#include "agent/link/Des3EncryptU.h"
#include "agent/link/EngineMessagesU.h"
#include "platform/registry/tests/TempHives.h"
#include "sim/ccserver/CcTelephony.h"

#include "QxCommon/LogU.h"

#include "testsupport/TestSupport.h"

#include <gtest/gtest.h>

// This file's own names, apart from those of the test files compiled with it.
namespace TelePortSimTestFile {

using namespace std::chrono_literals;
namespace tel = telephony;

namespace {

// Turns a message into the expected type and moves its ownership along. The old pointer lets go
// only after the cast has succeeded, so there is one owner throughout. A message of another type
// is destroyed and gives null, as does a null message, so callers must check the result before
// using it.
template <class T>
std::unique_ptr<T> As(std::unique_ptr<TQxMessage> Msg)
{
    if (auto* t = dynamic_cast<T*>(Msg.get())) {
        Msg.release();
        return std::unique_ptr<T>(t);
    }
    return nullptr;
}

// Each test gets a connected port: the server listens, the port's thread starts, and a synchronous
// message makes it open the socket. FOwner plays the controller, sending requests to the port and
// receiving what the port posts.
class TelePortSimTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Must come before the open request, which needs the number of the port the server listens
        // on.
        ASSERT_TRUE(FServer.Listen());
        FPort->Start();
        auto open = As<TOpenSocketReply>(
            FOwner.SendSync(std::make_unique<TOpenSocketMsg>(QStringLiteral("127.0.0.1"), FServer.Port()), FPort.get()));
        ASSERT_TRUE(open);
        ASSERT_EQ(open->Result, QStringLiteral("ok"));
        // The server can send only once it has accepted the connection.
        ASSERT_TRUE(ixotest::waitFor([&] { return FServer.Connected(); }, 60000ms));
    }
    // The thread id is process-wide, so it is cleared to keep the next test from seeing the id of
    // this test's port.
    void TearDown() override { SetTelePortThreadId(0); }

    // The next message the port posted to its owner.
    std::unique_ptr<TQxMessage> NextToOwner()
    {
        // A generous limit for slow machines. It bounds the wait, so a message that never comes
        // fails the test instead of hanging it.
        FOwner.SetTimeOut(60000);
        return FOwner.WaitForMsg();
    }
    // Registers as the controller does: a fresh key for the port, RSA-wrapped for the server.
    QByteArray Register()
    {
        // The port is given the plain key before the registration message is sent, since handling
        // that message is what switches the stream to it. The server gets the same key wrapped
        // with its public key, and the plain key is returned so that a test can compare it with
        // what the server unwrapped.
        QByteArray key;
        GenerateSessionKey(key);
        FPort->SetEncryptionKey(key);
        const QByteArray wrapped = TRSACrypto(FTelephony.PublicKey()).Encrypt(key);
        FOwner.Send(std::make_unique<tel::MRegisterTelephony>(&FOwner, tel::TDnStatus::ok, QString::fromLatin1(wrapped)),
                    FPort.get());
        return key;
    }
    // Searches from the oldest record and returns the first match, or an empty string if there is
    // none. The tests use it for messages they send once.
    QString LastText(const QString& Identifier) const
    {
        for (const auto& r : FServer.Received())
            if (r.Identifier == Identifier)
                return r.Text;
        return {};
    }
    // Runs through all records, so the newest match decides. It also gives false when nothing
    // matched, so a test expecting a plain message must first wait until the message has arrived.
    bool LastEncrypted(const QString& Identifier) const
    {
        bool encrypted = false;
        for (const auto& r : FServer.Received())
            if (r.Identifier == Identifier)
                encrypted = r.Encrypted;
        return encrypted;
    }

    // The order of the members matters, as they are destroyed from the bottom up: the port goes
    // first, while its owner and the server still exist, and FTelephony goes before the server it
    // was built on.
    TTempHives FHives;
    TQxMasterLogger FMaster{QStringLiteral("Vazad")};
    ccsim::TCcServer FServer;
    ccsim::TCcTelephony FTelephony{FServer};
    TQxMsgHandler FOwner;
    std::unique_ptr<TTelePort> FPort = std::make_unique<TTelePort>(&FOwner);
};

} // namespace

TEST_F(TelePortSimTest, PortThreadPublishesItsIdAndLog)
{
    // The id is published by the port's own thread, which may not have got that far when SetUp
    // ends, so the test polls for it.
    EXPECT_TRUE(ixotest::waitFor([&] { return TelePortThreadId() == FPort->ThreadID(); }, 60000ms));
}

TEST_F(TelePortSimTest, StartUpRequestsGetTheirReplies)
{
    auto init = As<tel::MInitReply>(FOwner.SendSync(
        std::make_unique<MInitRequest>("WP7", "telephonyModule", "Ixo Vazad", "1.0.0", "Acme"), FPort.get()));
    ASSERT_TRUE(init);
    EXPECT_EQ(init->ResultCode(), QStringLiteral("ok"));
    EXPECT_EQ(init->ConnectionEndPointList(),
              QStringList({QStringLiteral("127.0.0.1"), QString::number(FServer.Port())}));
    // The port puts itself as reply-to, so an answer to this message would go back to the port.
    EXPECT_EQ(init->ReplyTo(), FPort.get());
    // Checks the exact frame on the wire. The request's last argument, Acme, has no place in it;
    // the other four appear as workplace, client, product and version.
    EXPECT_EQ(LastText(QStringLiteral("initRequest")),
              QStringLiteral(R"({[request~ok~"F"]~initRequest=[(workPlaceId="WP7"~client=telephonyModule~product="Ixo Vazad"~version="1.0.0")]})"));

    auto connect = As<tel::MConnectTelephonyReply>(FOwner.SendSync(
        std::make_unique<tel::MConnectTelephony>("1001", 0, "Sim PBX", "ok"), FPort.get()));
    ASSERT_TRUE(connect);
    EXPECT_EQ(connect->ResultCode(), QStringLiteral("ok"));
    EXPECT_EQ(connect->PublicKey(), FTelephony.PublicKey());
    EXPECT_EQ(FTelephony.Dn(), QStringLiteral("1001"));
    EXPECT_EQ(FTelephony.TelephonyResult(), QStringLiteral("ok"));
}

TEST_F(TelePortSimTest, RegistrationEncryptsTheStreamBothWays)
{
    const QByteArray key = Register();
    // Equality proves that the server unwrapped the same key the port holds. The wait is needed
    // because the registration was sent without waiting for a reply, and the operations below
    // count on encryption being in place.
    ASSERT_TRUE(ixotest::waitFor([&] { return FTelephony.SessionKey() == key; }, 60000ms));
    EXPECT_EQ(FTelephony.DnStatus(), QStringLiteral("ok"));

    // Operations arrive encrypted and reach the owner with the port as reply-to.
    FTelephony.MakeCall(12, QStringLiteral("+46 (8) 123"));
    // The address must arrive without plus sign, blanks and brackets: "+46 (8) 123" becomes
    // 468123.
    auto make = As<tel::MMakeCall>(NextToOwner());
    ASSERT_TRUE(make);
    EXPECT_EQ(make->ContactId(), 12);
    EXPECT_EQ(make->DestAddress(), QStringLiteral("468123"));
    EXPECT_EQ(make->ReplyTo(), FPort.get());

    // A contact id is asked for synchronously; the reply is not handed to the owner.
    auto created = As<tel::MContactIdCreated>(
        FOwner.SendSync(std::make_unique<tel::MCreateContactId>("ringingDetected"), FPort.get()));
    ASSERT_TRUE(created);
    EXPECT_EQ(created->ContactId(), 1000);

    // Events go out as frames.
    FOwner.Send(std::make_unique<tel::MRingingDetected>(&FOwner, 1000, "555"), FPort.get());
    ASSERT_TRUE(FServer.WaitForCount(QStringLiteral("ringingDetected"), 1));
    EXPECT_TRUE(LastEncrypted(QStringLiteral("ringingDetected")));
    EXPECT_EQ(LastText(QStringLiteral("ringingDetected")),
              QStringLiteral(R"({[event~ok~"F"]~ringingDetected=[(contactId=1000~ani="555")]})"));

    // DTMF digits masked by the server are turned back into characters.
    class TMask : public IRequestAgentUser {
    public:
        // XOR with the same value undoes itself: the character 1 is 0x31, 0x31 ^ 0x33 gives 0x02,
        // and 0x02 ^ 0x33 gives 0x31 again. The value must therefore equal the one passed to
        // SendDtmf below.
        int XorWithDTMFXorValue(int Value) const override { return Value ^ 0x33; }
        QString GetSetting(const QString&) const override { return {}; }
    } mask;
    SetRequestAgentUser(&mask);
    FTelephony.SendDtmf(1000, QStringLiteral("12#"), 0x33);
    auto dtmf = As<tel::MSendDtmf>(NextToOwner());
    // Withdrawn only after the message has arrived, as the digits are unmasked on the way, but
    // before the assertion, which may leave the block while the global pointer still refers to the
    // local mask.
    SetRequestAgentUser(nullptr);
    ASSERT_TRUE(dtmf);
    EXPECT_EQ(dtmf->Digits(), QStringLiteral("12#"));
}

// The port holds a key here too and sends a correctly wrapped copy, so the refused status alone
// must keep the stream plain. The callDropped event sent after the registration shows which way
// the port went.
TEST_F(TelePortSimTest, RefusedLineKeepsThePlainStream)
{
    QByteArray key;
    GenerateSessionKey(key);
    FPort->SetEncryptionKey(key);
    FOwner.Send(std::make_unique<tel::MRegisterTelephony>(
                    &FOwner, tel::TDnStatus::dnNotAcceptedByTelephony,
                    QString::fromLatin1(TRSACrypto(FTelephony.PublicKey()).Encrypt(key))),
                FPort.get());
    // The server records a message before its handler has run.
    ASSERT_TRUE(ixotest::waitFor([&] { return !FTelephony.DnStatus().isEmpty(); }, 60000ms));
    EXPECT_EQ(FTelephony.DnStatus(), QStringLiteral("dnNotAcceptedByTelephony"));
    FOwner.Send(std::make_unique<tel::MCallDropped>(&FOwner, 5), FPort.get());
    ASSERT_TRUE(FServer.WaitForCount(QStringLiteral("callDropped"), 1));
    EXPECT_FALSE(LastEncrypted(QStringLiteral("callDropped")));
}

// The owner's reply, the frame to the server, the closed connection and the end of the port are
// checked one by one. The last is polled for, since the port's thread ends on its own after the
// reply has been sent.
TEST_F(TelePortSimTest, UnregisterAndTerminateEndsThePort)
{
    auto reply = As<MUnregisterAndTerminateReply>(
        FOwner.SendSync(std::make_unique<MUnregisterAndTerminate>(), FPort.get()));
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->Result, QStringLiteral("ok"));
    ASSERT_TRUE(FServer.WaitForCount(QStringLiteral("unregister"), 1));
    EXPECT_EQ(LastText(QStringLiteral("unregister")), QStringLiteral(R"({[event~ok~"F"]~unregister=[]})"));
    EXPECT_TRUE(FServer.WaitForDisconnect());
    EXPECT_TRUE(ixotest::waitFor([&] { return FPort->Terminated(); }, 60000ms));
}

// No registration is made here, so these operations travel over the plain stream. An operation the
// port does not know still reaches the owner, wrapped in a message that carries its name. Each one
// is fetched before the next is sent, which keeps the expected types in step.
TEST_F(TelePortSimTest, ServerUnregisterAndUnknownOperationsReachTheOwner)
{
    FTelephony.SendOperation(QStringLiteral("holdMusic"), QStringLiteral("contactId=4"));
    auto unknown = As<tel::MUnknownOperation>(NextToOwner());
    ASSERT_TRUE(unknown);
    EXPECT_EQ(unknown->RequestedOperation(), QStringLiteral("holdMusic"));

    FTelephony.AgentGUIRegistered(QStringLiteral("anna"), QStringLiteral("1001"), QStringLiteral("HQ"));
    auto registered = As<tel::MAgentGUIRegistered>(NextToOwner());
    ASSERT_TRUE(registered);
    EXPECT_EQ(registered->DN(), QStringLiteral("1001"));

    FTelephony.Unregister(QStringLiteral("agent logged out"));
    auto unregister = As<tel::MUnregister>(NextToOwner());
    ASSERT_TRUE(unregister);
    EXPECT_EQ(unregister->UnregisterReason(), QStringLiteral("agent logged out"));
}

} // namespace TelePortSimTestFile
