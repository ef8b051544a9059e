// The user base: command line, connection choice, workplace id, init reply, port requests, the
// password in memory and single sign-on's client handling.
#include "agent/session/QxUserU.h"

#include "QxCommon/OSAPIU.h"
#include "QxCommon/QxDialogsU.h"
#include "QxCommon/QxExceptionU.h"
#include "agent/link/ConnectRegisterMessagesU.h"
#include "agent/link/PortU.h"
#include "agent/link/protocol/ParserU.h"
#include "agent/link/protocol/VevodavevAPIU.h"
#include "agent/core/testsupport/FakeSessionDialogs.h"
#include "platform/oidc/OpenIdConnectClient.h"
#include "testsupport/TestSupport.h"

#include <QHostInfo>

#include <gtest/gtest.h>

// This file's own names, apart from those of the test files compiled with it.
namespace QxUserTestFile {

using namespace ixotest;

namespace {

// A user that runs without a server or a screen: Reply stands in for the server's answers, Dialogs
// for the session dialogs, and Restored counts the requests to bring back the main window.
class TTestUser : public TQxUser {
public:
    // Called here and not left to the base constructor, because a virtual call made while the base
    // is being constructed would not reach the overrides below.
    TTestUser() { InitRegistry(); }
    // Gets the outgoing message by reference and must not keep it, since the message is given away
    // right after. Left empty, each request ends with a null reply.
    std::function<std::unique_ptr<TQxMessage>(TSyncMsg&)> Reply;
    FakeSessionDialogs Dialogs;
    int Restored = 0;

protected:
    std::unique_ptr<TQxRegistry> CreateRegistry() override { return std::make_unique<TQxRegistry>(); }
    std::unique_ptr<TQxMessage> SendSyncMsg(std::unique_ptr<TSyncMsg> Msg) override
    {
        std::unique_ptr<TQxMessage> reply = Reply ? Reply(*Msg) : nullptr;
        // Must follow the call to Reply, which reads the message through a reference; after this
        // move that reference would no longer be usable.
        TSyncMsg::FreeUnsent(std::move(Msg));
        return reply;
    }
    ISessionDialogs* SessionDialogs() override { return &Dialogs; }
    void RestoreMainWindow() override { ++Restored; }
};

class QxUserTest : public ::testing::Test {
protected:
    // The dialogs are registered by address of a fixture member, so TearDown has to withdraw them
    // before the fixture is destroyed.
    void SetUp() override { SetQxDialogs(&Boxes); }
    void TearDown() override
    {
        SetQxDialogs(nullptr);
        // Program parameters and the client factory are set through the class, not through a user
        // object, so they would carry over into the next test. The factory may also hold a
        // reference to a test's local variable.
        TQxUser::SetProgramParameters(std::nullopt);
        TQxUser::SetOpenIdFactory(nullptr);
    }
    // Must stay the first of these members: the two environment values below are built from its
    // path, and being destroyed in reverse order they are gone before the folder is.
    TempFolder Temp;
    ScopedEnv Hkcu{"IXO_REGISTRY_HKCU", Temp.path(QStringLiteral("HKCU.reg")).toUtf8()};
    ScopedEnv Hklm{"IXO_REGISTRY_HKLM", Temp.path(QStringLiteral("HKLM.reg")).toUtf8()};
    TQxScriptedDialogs Boxes;
};

// ------------------------------------------------------------------------------------------
// Command line

struct TCommandLineCase {
    // Also used as the last part of the test's name, so it must be unique within the table and
    // hold just letters and digits.
    const char* Name;
    QStringList Params;
    QString Items; // key=value;... in the list's order
    // For this field, Dn and RegisterUser, an empty text means two things at once: the reader must
    // return false and must leave an empty value.
    QString Connection;
    QString Dn;
    QString RegisterUser;
    bool Sso;
    bool NoSso;
};
// GoogleTest finds this by argument lookup and prints the case's name in failure messages instead
// of the raw bytes of the struct.
void PrintTo(const TCommandLineCase& C, std::ostream* Os) { *Os << C.Name; }

class CommandLine : public QxUserTest, public ::testing::WithParamInterface<TCommandLineCase> {};

// Runs one command line through the list builder and then through each reader, so a case shows
// both how the words were parsed and what the readers make of them.
TEST_P(CommandLine, ItemsAndReaders)
{
    const TCommandLineCase& c = GetParam();
    TQxUser::SetProgramParameters(c.Params);
    TKeyValueList list;
    EXPECT_EQ(TQxUser::GetCommandLineParameters(list), !c.Items.isEmpty());
    QStringList items;
    for (int i = 0; i < list.Count(); ++i)
        items << list.GetName(i) + QLatin1Char('=') + list.GetAsLiteral(i);
    EXPECT_EQ(items.join(QLatin1Char(';')), c.Items);
    QString connection;
    QString dn;
    EXPECT_EQ(TQxUser::GetCommandLineConnectionInfo(connection), !c.Connection.isEmpty());
    EXPECT_EQ(connection, c.Connection);
    EXPECT_EQ(TQxUser::GetCommandLineDnInfo(dn), !c.Dn.isEmpty());
    EXPECT_EQ(dn, c.Dn);
    // Starts with a leftover value to show that a refused registration clears the user: in the
    // cases with an empty RegisterUser, "old" must be gone afterwards.
    QString user = QStringLiteral("old");
    QString pwd;
    QString regDn;
    EXPECT_EQ(TQxUser::GetCommandLineRegisterInfo(user, pwd, regDn), !c.RegisterUser.isEmpty());
    EXPECT_EQ(user, c.RegisterUser);
    EXPECT_EQ(TQxUser::GetCommandLineSSOInfo(), c.Sso);
    EXPECT_EQ(TQxUser::GetCommandLineNoSSOInfo(), c.NoSso);
}

// The options differ in what they accept as a value. After -t the word -sso is not taken, so the
// ticket is empty and single sign-on is switched on; after -l the same word becomes the user id
// and Sso stays false. In LastValueWins the second -c replaces A by B in place, so connection
// still comes before DisableSingleSignOn.
INSTANTIATE_TEST_SUITE_P(
    Cases, CommandLine,
    ::testing::Values(
        TCommandLineCase{"Nothing", {}, "", "", "", "", false, false},
        TCommandLineCase{"CapitalOptionKeepsValueCase", {"-C", "MainSite"}, "connection=MainSite", "MainSite", "", "",
                         false, false},
        TCommandLineCase{"TicketRefusesOptionWord", {"-t", "-sso"}, "ticket=;EnableSingleSignOn=true", "", "", "", true,
                         false},
        TCommandLineCase{"UserIdTakesOptionWord", {"-autoregister", "-l", "-sso"}, "autoRegister=true;userId=-sso", "",
                         "", "-sso", false, false},
        TCommandLineCase{"ExtensionLastIsEmpty", {"-e"}, "extension=", "", "", "", false, false},
        TCommandLineCase{"RegisterNeedsAutoRegister", {"-l", "agent1", "-p", "pw", "-e", "100"},
                         "userId=agent1;pwd=pw;extension=100", "", "100", "", false, false},
        TCommandLineCase{"AutoRegister", {"-autoregister", "-l", "agent1", "-p", "pw", "-e", "100"},
                         "autoRegister=true;userId=agent1;pwd=pw;extension=100", "", "100", "agent1", false, false},
        TCommandLineCase{"AcceptedWithoutEffect", {"-autologin", "-m", "-t", "T1", "stray"},
                         "autoLogin=true;monitorOnly=true;ticket=T1", "", "", "", false, false},
        TCommandLineCase{"AutomationSwitchesSkipped", {"-c", "/Automation", "MainSite", "-EMBEDDING", "-automation"},
                         "connection=MainSite", "MainSite", "", "", false, false},
        TCommandLineCase{"LastValueWins", {"-c", "A", "-NOSSO", "-c", "B"}, "connection=B;DisableSingleSignOn=true", "B",
                         "", "", false, true}),
    [](const auto& Info) { return std::string(Info.param.Name); });

// ------------------------------------------------------------------------------------------
// Connection choice

struct TConnectionCase {
    const char* Name;
    QStringList Params;
    QStringList Connections;
    QString Default;
    int DialogAnswer; // -1 none asked, 0 cancelled, 1 OK with "Backup"
    // Not compared with a return value when Raises is set, but still used for the check of
    // FUseDefConn, so it must be false in such a case.
    bool Result;
    bool Raises;
    QString Used;
    // The one message box expected, compared as a whole; empty means that no box may appear.
    QString Message;
};
void PrintTo(const TConnectionCase& C, std::ostream* Os) { *Os << C.Name; }

class CheckConnection : public QxUserTest, public ::testing::WithParamInterface<TConnectionCase> {};

TEST_P(CheckConnection, ByCommandLineDefaultOrDialog)
{
    const TConnectionCase& c = GetParam();
    TQxUser::SetProgramParameters(c.Params);
    TTestUser user;
    for (const QString& name : c.Connections)
        user.Registry().AddConnection(name);
    if (!c.Default.isEmpty())
        user.Registry().SetDefaultConnection(c.Default);
    // An answer is queued just for the cases that expect the dialog; the count of calls further
    // down then proves whether it was opened.
    if (c.DialogAnswer >= 0)
        user.Dialogs.ConnectionAnswers.push_back({c.DialogAnswer == 1, QStringLiteral("Backup")});
    // Caught by hand instead of with EXPECT_THROW so that the text of the exception can be checked
    // too.
    if (c.Raises) {
        try {
            user.CheckConnection();
            FAIL() << "no exception";
        } catch (const EQxException& E) {
            EXPECT_TRUE(E.Message().contains(QStringLiteral("Choose Connection canceled by user")));
        }
    } else {
        EXPECT_EQ(user.CheckConnection(), c.Result);
    }
    // Holds the name as it was typed: NamedAnyCase finds MainSite but keeps "mainsite". After a
    // wrong name or a cancelled dialog it stays empty.
    EXPECT_EQ(user.FConnectionName, c.Used);
    EXPECT_EQ(Boxes.Texts(), c.Message.isEmpty() ? QStringList() : QStringList{c.Message});
    EXPECT_EQ(user.Dialogs.Calls.size(), c.DialogAnswer >= 0 ? 1 : 0);
    // Choosing in the dialog has a lasting effect: the chosen connection becomes the default in
    // the registry.
    if (c.DialogAnswer == 1) {
        EXPECT_EQ(user.Registry().GetDefaultConnection(), QStringLiteral("Backup"));
    }
    // Only a connection taken from the command line turns the default off.
    EXPECT_EQ(user.FUseDefConn, c.Params.isEmpty() || !c.Result);
}

// Compared character by character with the box's text, so the line break and the error code in
// brackets are part of what is checked.
const QString NoConnections = QStringLiteral(
    "No connections are configured. Configure a connection and try again.\r\nIf the problem remains please contact "
    "your system administrator and report error code [14000]");
// Default and DialogOk have the same two connections and differ in the stored default, which
// decides whether the user is asked. DialogCancelled shows that a single connection without a
// default is still asked about and not taken by itself. With no connections at all there is a
// message and no dialog.
INSTANTIATE_TEST_SUITE_P(
    Cases, CheckConnection,
    ::testing::Values(
        TConnectionCase{"NamedAnyCase", {"-c", "mainsite"}, {"MainSite"}, "", -1, true, false, "mainsite", ""},
        TConnectionCase{"NamedWrong", {"-c", "Other"}, {"MainSite"}, "", -1, false, false, "",
                        "The entered connection is incorrect. Change the connection name and try again. [14001]"},
        TConnectionCase{"Default", {}, {"MainSite", "Backup"}, "MainSite", -1, true, false, "MainSite", ""},
        TConnectionCase{"DialogOk", {}, {"MainSite", "Backup"}, "", 1, true, false, "Backup", ""},
        TConnectionCase{"DialogCancelled", {}, {"MainSite"}, "", 0, false, true, "", ""},
        TConnectionCase{"None", {}, {}, "", -1, false, false, "", NoConnections}),
    [](const auto& Info) { return std::string(Info.param.Name); });

// ------------------------------------------------------------------------------------------
// Workplace id

TEST_F(QxUserTest, WorkplaceIdFromClientNameOrTheHostName)
{
    // Can be empty, depending on the machine, so the expected id below has two forms: the address
    // alone, or the address, a bar and this value.
    const QString guid = GetMachineGuid();
    {
        // Each variable lives in its own block, so one setting has ended before the next begins.
        ScopedEnv client("clientname", "localhost");
        TTestUser user;
        user.SetWorkplaceId();
        EXPECT_EQ(user.FWorkPlaceId, guid.isEmpty() ? QStringLiteral("127.0.0.1") : QStringLiteral("127.0.0.1|") + guid);
    }
    // "console" in any case, or nothing, means the local host name.
    QString expected;
    {
        // The address of this host is not known beforehand, so the code's own result for the
        // explicit host name serves as the expected value for the loop below.
        ScopedEnv client("clientname", QHostInfo::localHostName().toUtf8());
        TTestUser user;
        user.SetWorkplaceId();
        expected = user.FWorkPlaceId;
    }
    for (const char* value : {"", "console", "CoNsOlE"}) {
        SCOPED_TRACE(value);
        ScopedEnv client("clientname", value);
        TTestUser user;
        user.SetWorkplaceId();
        EXPECT_EQ(user.FWorkPlaceId, expected);
    }
}

// ------------------------------------------------------------------------------------------
// Init reply, port requests, password

TEST_F(QxUserTest, InitReplyTakesTheCompanyOnlyWhileEmpty)
{
    // A reply in the wire format, parsed as if it had been received. After the named values it
    // carries one group with a host and a port, for which two entries are expected in the list of
    // ends.
    auto parsed = TParser().ParseMessage(QStringLiteral(
        "{[reply~ok]~initRequest=[(result=ok~serverPingTime=30~timeoutRequestToServer=10~encryptedTCPAgent=true"
        "~ssoEnabled=true~ssoEnforced=false~farlaneUrlCompanyName=\"Acme\"~ssoAdfsEndpoint=\"https://idp\""
        "~ssoCodeChallenge=\"abc\"~ssoLoopbackPort=50100~ssoLoopbackPortSpan=5~ssoLoginTimeout=90"
        "~onlineHelpBaseUrl=\"https://help\")~<\"h1\"~5001>]}"));
    // Stops the test here on a parse failure, because the next line dereferences the result.
    ASSERT_TRUE(parsed);
    MInitRequestReply reply(nullptr, *parsed);
    TTestUser user;
    TStringList ends;
    EXPECT_EQ(user.HandleInitRequestReply(reply, ends), QStringLiteral("ok"));
    EXPECT_TRUE(user.FUseCrypto);
    EXPECT_TRUE(user.FSSOEnabled);
    EXPECT_EQ(user.FOIDAuthority, QStringLiteral("https://idp"));
    EXPECT_EQ(user.FOIDLoopbackPort, 50100);
    EXPECT_EQ(user.FOIDLoginTimeout, 90);
    EXPECT_EQ(user.FOnlineHelpBaseURL, QStringLiteral("https://help"));
    EXPECT_EQ(user.FCompany, QStringLiteral("Acme"));
    EXPECT_EQ(ends.Count(), 2);
    // The same reply is handled again, now with a company already set. "Acme" was taken the first
    // time because the field was still empty; this time it must not replace the value.
    user.FCompany = QStringLiteral("Kept");
    user.HandleInitRequestReply(reply, ends);
    EXPECT_EQ(user.FCompany, QStringLiteral("Kept"));
}

TEST_F(QxUserTest, PortRequestsWithoutTheRightReplyGive100AndNone)
{
    TTestUser user;
    // A value that no step below expects, so the 0 checked after the first request must have been
    // written by the call.
    int code = -1;
    // Answers whatever is sent with an open reply. It is left in place for the close request that
    // follows, which makes that reply one of the wrong type.
    user.Reply = [](TSyncMsg&) { return std::make_unique<TOpenSocketReply>(QStringLiteral("ok"), 0); };
    EXPECT_EQ(user.OpenSocketConnection(QStringLiteral("h1"), 5001, code), QStringLiteral("ok"));
    EXPECT_EQ(code, 0);
    // The open reply does not answer a close request.
    EXPECT_EQ(user.CloseSocketConnection(code), QStringLiteral("none"));
    EXPECT_EQ(code, 100);
    // With no function set, SendSyncMsg returns null; a missing reply must give the same "none"
    // and 100 as one of the wrong type.
    user.Reply = nullptr;
    EXPECT_EQ(user.OpenSocketConnection(QStringLiteral("h1"), 5001, code), QStringLiteral("none"));
    EXPECT_EQ(code, 100);
    // A reply of the right type passes its own result and code through, even when it reports an
    // error; 100 does not replace 10054.
    user.Reply = [](TSyncMsg&) { return std::make_unique<TCloseSocketReply>(QStringLiteral("error"), 10054); };
    EXPECT_EQ(user.CloseSocketConnection(code), QStringLiteral("error"));
    EXPECT_EQ(code, 10054);
}

TEST_F(QxUserTest, PasswordIsKeptScrambledAndReadsBackAsWritten)
{
    // Two users get the same password in turn, to show that each one reads back its own copy
    // correctly.
    TTestUser a;
    TTestUser b;
    // Edge cases for the round trip: an empty password, one that ends in an underscore, one that
    // is nothing else, and letters outside ASCII. Each must come back unchanged, with nothing
    // trimmed or added.
    for (const QString& pw : {QString(), QStringLiteral("abc"), QStringLiteral("ends_"), QStringLiteral("_"),
                              QStringLiteral("\u00E5\u00E4\u00F6")}) {
        SCOPED_TRACE(pw.toStdString());
        a.SetPassword(pw);
        b.SetPassword(pw);
        EXPECT_EQ(a.Password(), pw);
        EXPECT_EQ(b.Password(), pw);
    }
    // A wrong old password is refused without asking the server (there is none here).
    a.SetPassword(QStringLiteral("right"));
    EXPECT_EQ(a.AgentPasswordChange(QStringLiteral("wrong"), QStringLiteral("new")), 6);
    // A refused change must leave the stored password as it was.
    EXPECT_EQ(a.Password(), QStringLiteral("right"));
}

// ------------------------------------------------------------------------------------------
// Single sign-on

struct TSsoCase {
    const char* Name;
    bool Enabled;
    bool Enforced;
    QStringList Params;
    bool Use;
};
void PrintTo(const TSsoCase& C, std::ostream* Os) { *Os << C.Name; }

class UseSSOLogin : public QxUserTest, public ::testing::WithParamInterface<TSsoCase> {};

// Sets the two flags directly, in place of an init reply, and combines them with the command line.
TEST_P(UseSSOLogin, EnabledEnforcedAndTheCommandLine)
{
    const TSsoCase& c = GetParam();
    TQxUser::SetProgramParameters(c.Params);
    TTestUser user;
    user.FSSOEnabled = c.Enabled;
    user.FSSOEnforced = c.Enforced;
    EXPECT_EQ(user.UseSSOLogin(), c.Use);
}

// Enabled decides first: without it neither -sso nor Enforced has an effect. With it, an option on
// the command line wins, so -nosso gives false even when sign-on is enforced. With no option the
// result follows Enforced.
INSTANTIATE_TEST_SUITE_P(Cases, UseSSOLogin,
                         ::testing::Values(TSsoCase{"OffWithSso", false, false, {"-sso"}, false},
                                           TSsoCase{"OffEnforced", false, true, {}, false},
                                           TSsoCase{"EnabledNoOption", true, false, {}, false},
                                           TSsoCase{"EnabledSso", true, false, {"-sso"}, true},
                                           TSsoCase{"EnabledNoSso", true, false, {"-nosso"}, false},
                                           TSsoCase{"EnforcedNoOption", true, true, {}, true},
                                           TSsoCase{"EnforcedSso", true, true, {"-sso"}, true},
                                           TSsoCase{"EnforcedNoSso", true, true, {"-nosso"}, false}),
                         [](const auto& Info) { return std::string(Info.param.Name); });

// Stands in for the login client: it records the arguments of each login as one text and then
// either throws or returns the codes the test has set.
class TFakeOpenId : public IIxoOpenIdConnectClient {
public:
    QStringList Codes;
    bool Fail = false;
    QStringList Calls;
    TOpenIdLoginResult Login(const QString& Authority, const QString& Company, const QString& Challenge, int TimeoutMs,
                             int Port, int PortSpan, int Count) override
    {
        // The call with three texts fills %1 to %3 together, and each later one fills the lowest
        // marker left, so the numbers must stay in this order. Recording comes before the failure,
        // so a failed login is listed too.
        Calls << QStringLiteral("%1|%2|%3|%4|%5|%6|%7")
                     .arg(Authority, Company, Challenge)
                     .arg(TimeoutMs)
                     .arg(Port)
                     .arg(PortSpan)
                     .arg(Count);
        if (Fail)
            throw EOpenIdConnect(QStringLiteral("browser gone"));
        return {Codes, QStringLiteral("http://127.0.0.1:50101/")};
    }
};

TEST_F(QxUserTest, OpenIdCodesArePendingUntilUsed)
{
    // Points into the client that the factory hands over, without owning it. It is usable only
    // after the factory has run and while that client is alive.
    TFakeOpenId* fake = nullptr;
    TQxUser::SetOpenIdFactory([&fake] {
        auto c = std::make_unique<TFakeOpenId>();
        fake = c.get();
        return c;
    });
    TTestUser user;
    user.FOIDAuthority = QStringLiteral("https://idp");
    user.FOIDChallenge = QStringLiteral("ch");
    user.FOIDLoginTimeout = 90;
    user.FOIDLoopbackPort = 50100;
    user.FOIDLoopbackPortSpan = 5;
    user.FCompany = QStringLiteral("Acme");
    // Has to stop the test on failure, since the factory sets the pointer used on the next line.
    ASSERT_TRUE(user.LoadOpenIdDll());
    // The length 7 is given because the second code contains a null character: c, 2, null and the
    // four letters of "tail". Without it the text would end at the null and the cut to "c2"
    // checked below would prove nothing.
    fake->Codes = {QStringLiteral("c1"), QString::fromUtf16(u"c2\0tail", 7), QStringLiteral("c3")};
    EXPECT_TRUE(user.GetOpenIdData());
    // The timeout goes out in milliseconds, so 90 seconds become 90000. The last number asks for
    // three codes in one login.
    EXPECT_EQ(fake->Calls, QStringList{QStringLiteral("https://idp|Acme|ch|90000|50100|5|3")});
    EXPECT_EQ(user.OIDRedirectURL(), QStringLiteral("http://127.0.0.1:50101/"));
    EXPECT_EQ(user.Restored, 1);
    // Codes are handed out in the order received and each one once, so after two calls one of the
    // three is left.
    EXPECT_EQ(user.ExtractOIDAuthentication(), QStringLiteral("c1"));
    EXPECT_EQ(user.ExtractOIDAuthentication(), QStringLiteral("c2"));
    EXPECT_EQ(user.PendingOIDCount(), 1);

    // A failing fetch leaves nothing pending and no landing page.
    fake->Fail = true;
    // At this point "c3" is still pending; the failed login must drop it as well and return false
    // instead of letting the exception through.
    EXPECT_FALSE(user.GetOpenIdData());
    EXPECT_EQ(user.PendingOIDCount(), 0);
    EXPECT_EQ(user.OIDRedirectURL(), QString());
    EXPECT_EQ(user.ExtractOIDAuthentication(), QString());

    // The return type is spelled out because a body that just throws would be deduced as void. The
    // user already has a client, yet loading must call the new factory and turn its exception into
    // false.
    TQxUser::SetOpenIdFactory([]() -> std::unique_ptr<IIxoOpenIdConnectClient> {
        throw EOpenIdConnect(QStringLiteral("no client id"));
    });
    EXPECT_FALSE(user.LoadOpenIdDll());
}

} // namespace

} // namespace QxUserTestFile
