// Single sign-on from end to end, over real sockets: the contact-centre server offers it in the
// init reply with its PKCE challenge, the agent user's OpenID Connect client runs the log-in in a
// scripted browser against the identity provider (sim/oidc), the registration carries the first
// code and its landing page, the contact-centre server redeems it and registers the agent named
// by the provider, and the application server redeems the next code for "Register4". The log
// files written meanwhile hold no code, state or verifier.
#include "agent/session/CurrentUserU.h"

#include "agent/link/AgentRegistryU.h"
#include "agent/model/AppSrvConnU.h"
#include "agent/core/QxAgentU.h"
#include "agent/core/testsupport/AgentOnSimServer.h"
#include "agent/core/testsupport/AgentUserSupport.h"
#include "agent/core/testsupport/FakeQxAgent.h"
#include "agent/core/testsupport/FakeSessionDialogs.h"

#include "QxCommon/LogU.h"
#include "platform/oidc/OpenIdConnectClient.h"
#include "platform/registry/Registry.h"
#include "platform/registry/tests/TempHives.h"
#include "sim/appserver/SimAppServer.h"
#include "sim/ccserver/CcServer.h"
#include "testsupport/TestSupport.h"
#include "testsupport/browser/SimOidc.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QSslCertificate>
#include <QTcpServer>
#include <QUrlQuery>

#include <gtest/gtest.h>

using namespace ixotest;

namespace {

class AgentUserSso : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(SimOidcInstalled()) << "sim/oidc is not installed: run scripts/setup";
        ASSERT_FALSE(Provider.Issuer().isEmpty()) << "the identity provider did not start";
        QDir().mkpath(Hives.Path(QStringLiteral("appdata/Ixo")));
        TRegistry raw(KEY_ALL_ACCESS);
        raw.SetRootKey(HKEY_LOCAL_MACHINE);
        ASSERT_TRUE(raw.OpenKey(QString::fromLatin1(OpenIdSettingsKey), true));
        raw.WriteString(QStringLiteral("ClientId"), QStringLiteral("ixo-agent"));
        raw.CloseKey();
        TAgentRegistry reg;
        reg.AddConnection(QStringLiteral("Conn"));
        reg.SetLogFilePath(Logs.path());
        reg.SetLogLevel(QStringLiteral("Debug"));
        // The log-in's own entries go to a file from the start, not only after the log-in.
        Master.SetShutdownPassDelayMs(5);
        ASSERT_TRUE(Master.CreateLog(QStringLiteral("AgentGUI"))->InitLogToFile(QStringLiteral("Debug"), 2, 1000000, Logs.path()));

        AppServer.Start();
        ASSERT_TRUE(CcServer.Listen());
        ccsim::TCcSettings st = CcServer.Settings();
        st.AppSrvPortNumber = AppServer.Port();
        CcServer.SetSettings(st);
        CcServer.AddUser({QStringLiteral("agent1"), QStringLiteral("not-used")});
        ccsim::TCcSso sso;
        sso.Enabled = true;
        sso.Enforced = true;
        sso.Authority = Provider.Issuer();
        sso.LoopbackPort = FreePort();
        sso.LoginTimeout = 60;
        sso.Company = QStringLiteral("Acme Support");
        CcServer.SetSso(sso);
        AppServer.Db().SetSetting(QStringLiteral("sso_authority"), Provider.Issuer());
        AppServer.Db().SetSetting(QStringLiteral("sso_code_verifier"), CcServer.SsoCodeVerifier());

        Browser.Login = QStringLiteral("agent1");
        SetShellOpener(&Browser);
        TQxUser::SetProgramParameters(QStringList());
        auto f = W.Facades();
        f.AgentUserFactory = ixotest::AgentUserInto(&Dialogs, User);
        Agent = std::make_unique<TQxAgent>(f);
        SetQxAgent(Agent.get());
        User->FConnectionName = QStringLiteral("Conn");
        ixotest::TrustAppServerCertificate(AppServer.CertificatePem());
        Agent->SetAppSrvAddress(QStringLiteral("localhost"));
        ASSERT_TRUE(ConnectAgentToServer(*Agent, CcServer));

        FakeSessionDialogs::TLoginAnswer a;
        a.Info.Dn = QStringLiteral("1001");
        Dialogs.LoginAnswers.push_back(a);
    }
    void TearDown() override
    {
        SetQxAgent(nullptr);
        Agent.reset();
        SetShellOpener(nullptr);
        Browser.Join();
        TQxUser::SetProgramParameters(std::nullopt);
    }

    // The whole step; false also for the start-up abort.
    bool Run()
    {
        try {
            return Agent->ConnectAndRegister();
        } catch (const EStartupAbort&) {
            return false;
        }
    }
    QString Journal() const { return W.J.Lines().join(QLatin1Char('\n')); }

    static int FreePort()
    {
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        const int port = probe.serverPort();
        return port > 65000 ? 20000 + port % 20000 : port;
    }

    QString LogText() const
    {
        QString all;
        QDirIterator it(Logs.path(), QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile f(it.next());
            if (f.open(QIODevice::ReadOnly))
                all += QString::fromUtf8(f.readAll());
        }
        return all;
    }

    // The codes and states the provider handed to the agent's loopback listener.
    QStringList SecretsSeen()
    {
        QStringList out;
        for (const QUrl& u : Browser.Requested()) {
            const QUrlQuery q(u);
            if (u.host() == QLatin1String("127.0.0.1") && u.port() != Provider.Port())
                for (const char* name : {"code", "state"})
                    if (q.hasQueryItem(QLatin1String(name)))
                        out << q.queryItemValue(QLatin1String(name), QUrl::FullyDecoded);
        }
        return out;
    }

    TTempHives Hives;
    ScopedEnv AppData{"APPDATA", Hives.Path(QStringLiteral("appdata")).toUtf8()};
    TempFolder Logs;
    TQxMasterLogger Master{QStringLiteral("Vazad")};
    TSimOidcProvider Provider;
    TBrowserOpener Browser;
    simappserver::TSimAppServer AppServer;
    ccsim::TCcServer CcServer;
    FakeAgentWorld W;
    FakeSessionDialogs Dialogs;
    std::unique_ptr<TQxAgent> Agent;
    TAgentUser* User = nullptr;
};

TEST_F(AgentUserSso, TheProviderLogsTheAgentInOnBothServers)
{
    ASSERT_TRUE(Run()) << Journal().toStdString();

    // One browser log-in gave three codes: the registration spent one, "Register4" the next.
    EXPECT_EQ(Browser.Opened(), 1);
    EXPECT_EQ(User->PendingOIDCount(), 1);
    ASSERT_EQ(Dialogs.LoginCalls.size(), 1u);
    EXPECT_TRUE(Dialogs.LoginCalls[0].UseSSOLogin);

    const auto requests = CcServer.RegisterRequests();
    ASSERT_EQ(requests.size(), 1u);
    const auto& r = requests[0];
    EXPECT_EQ(r.at(QStringLiteral("userName")), QString());
    EXPECT_EQ(r.at(QStringLiteral("password")), QString());
    EXPECT_FALSE(r.at(QStringLiteral("ssoCode")).isEmpty());
    const QUrl landing(r.at(QStringLiteral("ssoLandingPage")));
    EXPECT_EQ(landing.host(), QStringLiteral("127.0.0.1"));
    EXPECT_GE(landing.port(), CcServer.Sso().LoopbackPort);
    EXPECT_LT(landing.port(), CcServer.Sso().LoopbackPort + CcServer.Sso().LoopbackPortSpan);

    const auto redemptions = CcServer.SsoRedemptions();
    ASSERT_EQ(redemptions.size(), 1u);
    EXPECT_TRUE(redemptions[0].Ok) << redemptions[0].Error.toStdString();
    EXPECT_EQ(redemptions[0].Subject, QStringLiteral("agent1"));

    // The agent is the provider's subject on both servers, and its settings came afterwards.
    EXPECT_EQ(User->UserName(), QStringLiteral("agent1"));
    EXPECT_EQ(User->GetSetting(QStringLiteral("pref_terminal")), QStringLiteral("desk"));
    EXPECT_EQ(TAgentRegistry().GetLatestUserId(QStringLiteral("Vazad")), QStringLiteral("agent1"));

    const QStringList secrets = SecretsSeen();
    ASSERT_EQ(secrets.size(), 6); // three codes, three states
    SetQxAgent(nullptr);
    Agent.reset();
    const QString logs = LogText();
    ASSERT_TRUE(logs.contains(QStringLiteral("ssoCode=***"))); // the registration was logged, masked
    for (const QString& s : secrets + QStringList{CcServer.SsoCodeVerifier()})
        EXPECT_FALSE(logs.contains(s)) << "a log holds " << s.toStdString();
}

// Each server refuses on its own: a subject the contact-centre server does not know, a code it
// cannot redeem, and a code the application server cannot redeem; and on the agent's side the
// browser that never comes back and the client id that is not set.
struct TRefusal {
    const char* Name;
    const char* BrowserLogin;
    const char* CcClientId;
    const char* AppVerifier; // empty: the contact-centre server's
    const char* Shown;
    bool BrowserActs = true;
    bool ClientIdSet = true;
};
void PrintTo(const TRefusal& R, std::ostream* Os) { *Os << R.Name; }

class AgentUserSsoRefusal : public AgentUserSso, public ::testing::WithParamInterface<TRefusal> {};

TEST_P(AgentUserSsoRefusal, EndsTheStartWithItsText)
{
    const TRefusal& c = GetParam();
    Browser.Login = QString::fromLatin1(c.BrowserLogin);
    Browser.Act = c.BrowserActs;
    ccsim::TCcSso sso = CcServer.Sso();
    sso.ClientId = QString::fromLatin1(c.CcClientId);
    CcServer.SetSso(sso);
    if (!c.BrowserActs)
        User->FOIDLoginTimeout = 2; // the init reply's 60 s, shortened after it came
    if (!c.ClientIdSet) {
        TRegistry raw(KEY_ALL_ACCESS);
        raw.SetRootKey(HKEY_LOCAL_MACHINE);
        ASSERT_TRUE(raw.OpenKey(QString::fromLatin1(OpenIdSettingsKey), false));
        raw.WriteString(QStringLiteral("ClientId"), QString());
    }
    if (*c.AppVerifier)
        AppServer.Db().SetSetting(QStringLiteral("sso_code_verifier"), QString::fromLatin1(c.AppVerifier));

    EXPECT_FALSE(Run());
    EXPECT_TRUE(Journal().contains(QLatin1String(c.Shown))) << Journal().toStdString();
    // The contact-centre server is asked only with a code.
    EXPECT_EQ(CcServer.RegisterRequests().empty(), !c.BrowserActs || !c.ClientIdSet);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AgentUserSsoRefusal,
    ::testing::Values(
        TRefusal{"UnknownSubject", "stranger", "ixo-agent", "", "[12005]"},
        TRefusal{"CodeNotRedeemable", "agent1", "another-client", "", "[10002]"},
        TRefusal{"AppServerCannotRedeem", "agent1", "ixo-agent", "wrong-verifier-wrong-verifier-wrong-verifier", "[14017]"},
        TRefusal{"NoBrowserAction", "agent1", "ixo-agent", "", "[10003]", false, true},
        TRefusal{"NoClientId", "agent1", "ixo-agent", "", "[10004]", true, false}),
    [](const auto& Info) { return std::string(Info.param.Name); });

} // namespace
