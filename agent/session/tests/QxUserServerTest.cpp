// The user base against the simulated application server: access functions with each class's
// highest right, client parameters, and the password change.
#include "agent/model/tests/ModelFixture.h"

#include "agent/link/Des3EncryptU.h"
#include "agent/session/QxUserU.h"
#include "agent/model/DBToolsU.h"

#include "QxCommon/QxMessagingU.h"

// This file's own names, apart from those of the test files compiled with it.
namespace QxUserServerTestFile {

namespace {

// Drives TQxUser through a minimal subclass that fills in its hooks without a message link or
// dialogs. Each test sets the agent's name by hand, since no log-in takes place, and then calls
// one request that ModelFixture's connection carries to the simulated server. Results are read
// from the user, from the stored row or, for the client settings, straight from the data set.
class TServerUser : public TQxUser {
public:
    // During the base constructor a virtual call would not reach the CreateRegistry below, so the
    // registry is set up here, once the base is complete.
    TServerUser() { InitRegistry(); }

protected:
    std::unique_ptr<TQxRegistry> CreateRegistry() override { return std::make_unique<TQxRegistry>(); }
    // Nothing is sent: the message is handed over to FreeUnsent and the caller gets a null reply.
    std::unique_ptr<TQxMessage> SendSyncMsg(std::unique_ptr<TSyncMsg> Msg) override
    {
        TSyncMsg::FreeUnsent(std::move(Msg));
        return nullptr;
    }
    // There are no dialogs, so the tests call AgentPasswordChange directly.
    ISessionDialogs* SessionDialogs() override { return nullptr; }
};

class QxUserServerTest : public ModelFixture {};

} // namespace

TEST_F(QxUserServerTest, AccessFunctionsKeepTheHighestRightPerClass)
{
    TServerUser user;
    user.FUserName = QStringLiteral("agent1");
    user.GetAccessFunctions();
    // Counts classes, not rights: a class with several rights appears once, with its highest.
    EXPECT_EQ(user.AccessFunctions().Count(), 9); // futureActivity and the interaction view's three among them
    EXPECT_TRUE(user.HasFunction(QStringLiteral("execute"), QStringLiteral("logOnOffService")));
    // A right includes the lower ones: "execute" on logOnOffService covers "view" but not
    // "modify", while message has only alUse, which lies below "view".
    EXPECT_TRUE(user.HasFunction(QStringLiteral("view"), QStringLiteral("logOnOffService")));
    EXPECT_FALSE(user.HasFunction(QStringLiteral("modify"), QStringLiteral("logOnOffService")));
    EXPECT_TRUE(user.HasFunction(alOwn, QStringLiteral("phonebook")));
    EXPECT_FALSE(user.HasFunction(QStringLiteral("view"), QStringLiteral("message")));
    EXPECT_TRUE(user.HasFunction(alUse, QStringLiteral("message")));
    EXPECT_FALSE(user.HasFunction(alUse, QStringLiteral("guide")));
}

TEST_F(QxUserServerTest, ClientParametersOfOneApplication)
{
    TServerUser user;
    user.FUserName = QStringLiteral("agent1");
    user.RefreshConfigSettings(QStringLiteral("agent"));
    EXPECT_EQ(user.GetConfig(QStringLiteral("twitterEnabled")), QStringLiteral("1"));
    EXPECT_EQ(user.GetConfig(QStringLiteral("systemId")), QStringLiteral("sys7"));
    EXPECT_EQ(user.GetConfig(QStringLiteral("attendantMsgEndTime")), QStringLiteral("17:00"));
    EXPECT_EQ(user.GetConfig(QStringLiteral("absent")), QString());
    // Loading another application's parameters replaces the earlier ones; systemId, "sys7" a
    // moment ago, now reads as empty, like any absent name.
    user.RefreshConfigSettings(QStringLiteral("admin"));
    EXPECT_EQ(user.GetConfig(QStringLiteral("systemId")), QString());
}

TEST_F(QxUserServerTest, PasswordChangeSendsTheNewPasswordEncrypted)
{
    QString publicKey;
    QString secretKey;
    TRSACrypto::GenerateKeyPair(512, publicKey, secretKey);
    TServerUser user;
    user.FUserName = QStringLiteral("agent1");
    user.FPublicKey = publicKey;
    user.SetPassword(QStringLiteral("old"));
    EXPECT_EQ(user.AgentPasswordChange(QStringLiteral("old"), QStringLiteral("n3w")), 0);
    EXPECT_EQ(user.Password(), QStringLiteral("n3w"));
    const QString stored = Server.Db().Scalar(QStringLiteral("SELECT password FROM agents WHERE name = 'agent1'")).toString();
    EXPECT_NE(stored, QStringLiteral("n3w"));
    // Encrypted text cannot be compared with a fixed value, so the stored row is decrypted with
    // the secret key, which the user never receives.
    EXPECT_EQ(TRSACrypto(publicKey, secretKey).Decrypt(stored), QStringLiteral("n3w"));

    // A refusal keeps the old password.
    user.FUserName = QStringLiteral("nobody");
    // The server has no agent of this name and answers 1; the user must then go on holding "n3w",
    // not "x".
    EXPECT_EQ(user.AgentPasswordChange(QStringLiteral("n3w"), QStringLiteral("x")), 1);
    EXPECT_EQ(user.Password(), QStringLiteral("n3w"));
}

TEST_F(QxUserServerTest, ClientSettingsComeWithTheirKeyName)
{
    appserver::TClientDataSet& cds = Conn->DM().cdsClientSettingsGetAllByAgent;
    OpenCDS(cds, nullptr, QStringLiteral("UpdateClientConfigurations"), QString(),
            {QStringLiteral("@agent_name"), QStringLiteral("agent1")});
    QStringList settings;
    // Collects the rows in the order the server returns them, and the comparison below depends on
    // that order as well as on the seeded settings.
    for (; !cds.Eof(); cds.Next())
        settings << cds.FieldByName(QStringLiteral("key_name")).AsString() + QLatin1Char('=') +
                        cds.FieldByName(QStringLiteral("value")).AsString();
    EXPECT_EQ(settings, QStringList({QStringLiteral("ask_close=1"), QStringLiteral("pref_terminal=desk")}));
}

} // namespace QxUserServerTestFile
