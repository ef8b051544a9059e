// The single sign-on client against a real identity provider (sim/oidc, oidc-provider on Node.js)
// over real sockets, the user's browser played by a scripted one on a thread of its own.
#include "platform/oidc/OpenIdConnectClient.h"

#include "QxCommon/LogU.h"
#include "platform/registry/Registry.h"
#include "platform/shell/ShellU.h"
#include "testsupport/TestSupport.h"
#include "testsupport/browser/ScriptedBrowser.h"
#include "testsupport/browser/SimOidc.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTcpServer>
#include <QThread>
#include <QUrlQuery>

#include <gtest/gtest.h>

#include <mutex>

using namespace ixotest;

namespace {

// The client is given the SHA-256 hash of this text, and Redeem sends the text itself to the token
// endpoint. Its 60 characters lie within the 43 to 128 that PKCE allows a verifier.
const QString Verifier = QStringLiteral("dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk-ixo-sim-verifier");

// A SHA-256 hash is 32 bytes, which base64 writes as 44 characters with one "=" at the end.
// Without the padding 43 remain, the shortest challenge the client takes.
QString ChallengeOf(const QString& V)
{
    return QString::fromLatin1(QCryptographicHash::hash(V.toLatin1(), QCryptographicHash::Sha256)
                                   .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

using TProvider = TSimOidcProvider;

// Authorization requests among the URLs the browser requested.
QList<QUrlQuery> AuthRequests(const QList<QUrl>& Requested)
{
    QList<QUrlQuery> out;
    // The path must match exactly, so pages below "/auth" do not count, nor does "/auth" without a
    // response type. The browser's order is kept: the tests take index 0 for the first request.
    for (const QUrl& u : Requested)
        if (u.path() == QLatin1StringView("/auth") && QUrlQuery(u).hasQueryItem(QStringLiteral("response_type")))
            out.append(QUrlQuery(u));
    return out;
}

// Gives each test its own registry files, application data and log folder under one temporary
// folder, and a scripted browser in place of the user's. Tests set FOpener's Script or Act before
// they call Login.
class OpenIdConnectClientTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure here skips the test body, but TearDown still runs, possibly with FMaster
        // still null, which its reset allows.
        ASSERT_TRUE(SimOidcInstalled()) << "sim/oidc is not installed: run scripts/setup";
        QDir().mkpath(FTemp.path(QStringLiteral("appdata/Ixo")));
        SetClientSetting(HKEY_LOCAL_MACHINE, QStringLiteral("ClientId"), QStringLiteral("ixo-agent"));
        FLogDir = FTemp.path(QStringLiteral("logs"));
        FMaster = std::make_unique<TQxMasterLogger>(QStringLiteral("Vazad"));
        FMaster->SetVazad(QStringLiteral("agent1"));
        FMaster->SetShutdownPassDelayMs(5);
        FLog = FMaster->CreateLog(QStringLiteral("AgentGUI"));
        ASSERT_TRUE(FLog->InitLogToFile(QStringLiteral("Debug"), 2, 500, FLogDir));
        SetShellOpener(&FOpener);
    }
    void TearDown() override
    {
        // The opener is unhooked first, so no further log-in reaches FOpener while its browser
        // thread is waited for. The logger goes last.
        SetShellOpener(nullptr);
        FOpener.Join();
        FMaster.reset();
    }

    // An ASSERT leaves only this helper, not the calling test, so a key that cannot be opened is
    // reported while the test goes on. The key is created when missing.
    void SetClientSetting(HKEY Root, const QString& Name, const QString& Value)
    {
        TRegistry reg(KEY_ALL_ACCESS);
        reg.SetRootKey(Root);
        ASSERT_TRUE(reg.OpenKey(QString::fromLatin1(OpenIdSettingsKey), true));
        reg.WriteString(Name, Value);
    }

    TOpenIdLoginResult Login(const QString& Authority, int Port = 0, int Span = 10, int Count = 3,
                             int TimeoutMs = 60000, const QString& Challenge = ChallengeOf(Verifier))
    {
        // The client is made anew for each call, so settings changed between two log-ins take
        // effect. Port 0 stands for a free port picked here and is not passed on.
        return CreateOpenIdConnectClient()->Login(Authority, QStringLiteral("Acme Support"), Challenge, TimeoutMs,
                                                  Port ? Port : FreePort(), Span, Count);
    }

    // A port that was free a moment ago, with room above it.
    static int FreePort()
    {
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        const int port = probe.serverPort();
        // Near the top of the range a span could run past 65535, so such a port is moved down:
        // 65001 % 20000 is 5001, which gives 25001. The moved port was not probed itself.
        return port > 65000 ? 20000 + port % 20000 : port;
    }

    // Every log file's text, for checks that a secret never reached one.
    QString AllLogText()
    {
        // The logger is ended before its files are read, so call this after the test's last
        // log-in. TearDown's own reset then finds nothing to do.
        FMaster.reset();
        QString text;
        QDirIterator it(FLogDir, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile f(it.next());
            if (f.open(QIODevice::ReadOnly))
                text += QString::fromUtf8(f.readAll());
        }
        return text;
    }

    // Redeems Code at the provider's token endpoint as the server does.
    static int Redeem(const TProvider& P, const QString& Code, const QString& RedirectUri, QByteArray* Body = nullptr)
    {
        QUrlQuery form;
        form.addQueryItem(QStringLiteral("grant_type"), QStringLiteral("authorization_code"));
        // QUrlQuery takes values as already encoded, and a form decoder would read a bare "+" as a
        // space, so code and address are encoded first: ":" becomes "%3A" and "/" becomes "%2F".
        // The verifier has only letters, digits, "-" and "_", which need none of this.
        form.addQueryItem(QStringLiteral("code"), QString::fromLatin1(QUrl::toPercentEncoding(Code)));
        form.addQueryItem(QStringLiteral("redirect_uri"), QString::fromLatin1(QUrl::toPercentEncoding(RedirectUri)));
        form.addQueryItem(QStringLiteral("client_id"), QStringLiteral("ixo-agent"));
        form.addQueryItem(QStringLiteral("code_verifier"), Verifier);
        return ScriptedBrowser::Post(QUrl(P.Issuer() + QStringLiteral("/token")),
                                     form.query(QUrl::FullyEncoded).toLatin1(), Body);
    }

    // The order of these members matters: FTemp must exist before the environment guards that use
    // its path, and as members are destroyed in reverse, the guards end before the folder does.
    TempFolder FTemp;
    ScopedEnv FAppData{"APPDATA", FTemp.path(QStringLiteral("appdata")).toUtf8()};
    ScopedEnv FHkcu{"IXO_REGISTRY_HKCU", FTemp.path(QStringLiteral("HKCU.reg")).toUtf8()};
    ScopedEnv FHklm{"IXO_REGISTRY_HKLM", FTemp.path(QStringLiteral("HKLM.reg")).toUtf8()};
    QString FLogDir;
    std::unique_ptr<TQxMasterLogger> FMaster;
    TQxLogger* FLog = nullptr;
    TBrowserOpener FOpener;
};

TEST_F(OpenIdConnectClientTest, ThreeCodesFromOneBrowserTabThatTheServerCanRedeem)
{
    TProvider provider;
    ASSERT_GT(provider.Port(), 0);
    const TOpenIdLoginResult result = Login(provider.Issuer());

    ASSERT_EQ(result.Codes.size(), 3);
    EXPECT_EQ(QSet<QString>(result.Codes.begin(), result.Codes.end()).size(), 3);
    EXPECT_TRUE(result.LandingPage.startsWith(QStringLiteral("http://127.0.0.1:")));
    EXPECT_TRUE(result.LandingPage.endsWith(QLatin1Char('/')));
    // The browser was opened once, yet three authorization requests follow below: the later two
    // came from the same tab, sent on from the loopback page.
    EXPECT_EQ(FOpener.Opened(), 1);
    EXPECT_EQ(FOpener.LastStatus(), 200);

    const QList<QUrlQuery> requests = AuthRequests(FOpener.Requested());
    ASSERT_EQ(requests.size(), 3);
    QSet<QString> states;
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const QUrlQuery& q = requests[i];
        EXPECT_EQ(q.queryItemValue(QStringLiteral("response_type")), QStringLiteral("code"));
        EXPECT_EQ(q.queryItemValue(QStringLiteral("client_id")), QStringLiteral("ixo-agent"));
        EXPECT_EQ(q.queryItemValue(QStringLiteral("redirect_uri"), QUrl::FullyDecoded), result.LandingPage);
        EXPECT_EQ(q.queryItemValue(QStringLiteral("scope")), QStringLiteral("openid"));
        EXPECT_EQ(q.queryItemValue(QStringLiteral("code_challenge")), ChallengeOf(Verifier));
        EXPECT_EQ(q.queryItemValue(QStringLiteral("code_challenge_method")), QStringLiteral("S256"));
        // Only the first request may show the user a page. An absent item reads as an empty
        // string, so the comparison with QString() holds when no prompt was sent.
        EXPECT_EQ(q.queryItemValue(QStringLiteral("prompt")), i == 0 ? QString() : QStringLiteral("none"));
        // 22 characters is what 16 bytes take in base64url without padding.
        EXPECT_GE(q.queryItemValue(QStringLiteral("state")).size(), 22);
        states.insert(q.queryItemValue(QStringLiteral("state")));
    }
    EXPECT_EQ(states.size(), 3);

    // The server redeems with the verifier and the landing page; another port is refused.
    QByteArray body;
    EXPECT_EQ(Redeem(provider, result.Codes[0], result.LandingPage, &body), 200) << body.toStdString();
    EXPECT_TRUE(QJsonDocument::fromJson(body).object().contains(QStringLiteral("id_token")));
    QUrl otherPort(result.LandingPage);
    // Any other port will do for the refusal. 65535 has no successor, so it wraps to 1.
    otherPort.setPort(otherPort.port() == 65535 ? 1 : otherPort.port() + 1);
    // This takes the second code because the first is already spent: a refusal of that one would
    // not show that the address was the reason.
    EXPECT_EQ(Redeem(provider, result.Codes[1], otherPort.toString()), 400);

    const QString logText = AllLogText();
    // Finding the company name proves that the log was written and read. Without it the checks
    // below would also pass on an empty text.
    EXPECT_TRUE(logText.contains(QStringLiteral("Acme Support")));
    for (const QString& code : result.Codes)
        EXPECT_FALSE(logText.contains(code));
    for (const QString& state : states)
        EXPECT_FALSE(logText.contains(state));
}

TEST_F(OpenIdConnectClientTest, ForgedRedirectsAreRefusedAndTheLogInStillCompletes)
{
    TProvider provider;
    std::vector<int> forged;
    std::mutex m;
    FOpener.Script = [&](ScriptedBrowser& B) {
        // Runs on the browser's thread each time it is about to return to the loopback address, so
        // the forged requests reach the listener ahead of the real one, while it still waits.
        B.BeforeCallback = [&](const QUrl& Url) {
            QUrlQuery wrongState(Url);
            wrongState.removeQueryItem(QStringLiteral("state"));
            // As long as the shortest state the first test accepts, so it is the value and not the
            // length that is wrong. The second forgery keeps the true state and changes only the
            // issuer.
            wrongState.addQueryItem(QStringLiteral("state"), QStringLiteral("AAAAAAAAAAAAAAAAAAAAAA"));
            QUrl a = Url;
            a.setQuery(wrongState);
            QUrlQuery wrongIssuer(Url);
            wrongIssuer.removeQueryItem(QStringLiteral("iss"));
            wrongIssuer.addQueryItem(QStringLiteral("iss"), QStringLiteral("http%3A%2F%2Fevil.example"));
            QUrl b = Url;
            b.setQuery(wrongIssuer);
            const QByteArray head = "GET /?" + Url.query(QUrl::FullyEncoded).toLatin1() + " HTTP/1.1\r\n";
            std::lock_guard lock(m);
            forged.push_back(ScriptedBrowser::Get(a));
            forged.push_back(ScriptedBrowser::Get(b));
            forged.push_back(RawHttpStatus(Url.port(), "POST /?" + Url.query(QUrl::FullyEncoded).toLatin1() +
                                                           " HTTP/1.1\r\n\r\n"));
            // Pads the request to exactly 8193 bytes, one more than 8 KiB, and never ends its
            // header. The listener has to answer 431 without waiting for the rest.
            forged.push_back(RawHttpStatus(Url.port(), head + QByteArray(8193 - head.size(), 'x')));
            // True lets the browser go on to the real address, so the log-in can complete.
            return true;
        };
    };
    const TOpenIdLoginResult result = Login(provider.Issuer(), 0, 10, 2);
    EXPECT_EQ(result.Codes.size(), 2);
    FOpener.Join();
    std::lock_guard lock(m);
    // Four answers for each of the two codes, in the order sent: wrong state, wrong issuer, POST,
    // oversized header.
    EXPECT_EQ(forged, (std::vector<int>{400, 400, 400, 431, 400, 400, 400, 431}));
}

TEST_F(OpenIdConnectClientTest, ASilentRequestThatNeedsTheUserIsRepeatedInteractively)
{
    TProvider provider({QStringLiteral("--keep-native-prompt")});
    const TOpenIdLoginResult result = Login(provider.Issuer(), 0, 10, 2);
    EXPECT_EQ(result.Codes.size(), 2);
    const QList<QUrlQuery> requests = AuthRequests(FOpener.Requested());
    // Two codes take three requests here: the interactive one, a silent one that the provider
    // turns down, and its repeat without a prompt value.
    ASSERT_EQ(requests.size(), 3);
    EXPECT_EQ(requests[1].queryItemValue(QStringLiteral("prompt")), QStringLiteral("none"));
    EXPECT_EQ(requests[2].queryItemValue(QStringLiteral("prompt")), QString());
}

TEST_F(OpenIdConnectClientTest, TheProvidersRefusalFailsWithItsErrorWord)
{
    TProvider provider({QStringLiteral("--deny")});
    try {
        Login(provider.Issuer());
        // Reached only when Login returns normally. FAIL leaves the test by a return, so the
        // handler below does not swallow it.
        FAIL() << "no exception";
    } catch (const EOpenIdConnect& E) {
        EXPECT_TRUE(E.Message().contains(QStringLiteral("access_denied"))) << E.Message().toStdString();
    }
}

TEST_F(OpenIdConnectClientTest, TheTimeOutReturnsTheCodesSoFarOrFails)
{
    TProvider provider;
    // The browser does nothing, so no code arrives within the 1500 ms and there is no partial
    // result to return.
    FOpener.Act = false;
    EXPECT_THROW(Login(provider.Issuer(), 0, 10, 3, 1500), EOpenIdConnect);

    // The browser stops after the first code: that one comes back when the time is up.
    FOpener.Act = true;
    int loopbacks = 0;
    // The counter rises before it is compared: the first return gives 1 < 2 and goes through, the
    // second gives 2 < 2 and is held back. One code is therefore in hand when the 4000 ms end.
    FOpener.Script = [&](ScriptedBrowser& B) { B.BeforeCallback = [&](const QUrl&) { return ++loopbacks < 2; }; };
    const TOpenIdLoginResult result = Login(provider.Issuer(), 0, 10, 3, 4000);
    EXPECT_EQ(result.Codes.size(), 1);
}

TEST_F(OpenIdConnectClientTest, TheListenerTakesTheFirstFreePortOfItsSpan)
{
    TProvider provider;
    QTcpServer taken;
    ASSERT_TRUE(taken.listen(QHostAddress::LocalHost, static_cast<quint16>(FreePort())));
    const int port = taken.serverPort();
    // The first port of the span is held by "taken", which must go on listening to the end of the
    // test. With a span of 5 the listener may land on port+1 to port+4.
    const TOpenIdLoginResult result = Login(provider.Issuer(), port, 5, 1);
    const int landing = QUrl(result.LandingPage).port();
    EXPECT_GT(landing, port);
    EXPECT_LT(landing, port + 5);

    try {
        Login(provider.Issuer(), port, 1, 1);
        FAIL() << "no exception";
    } catch (const EOpenIdConnect& E) {
        EXPECT_TRUE(E.Message().contains(QStringLiteral("No free local port"))) << E.Message().toStdString();
    }
    // Still the one opening of the first log-in: the second failed for want of a port before it
    // reached the browser.
    EXPECT_EQ(FOpener.Opened(), 1);
}

TEST_F(OpenIdConnectClientTest, AnIssuerOtherThanTheAuthorityIsRefused)
{
    TProvider provider;
    // The same provider under another name: its configuration names 127.0.0.1.
    const QString other = QStringLiteral("http://localhost:%1").arg(provider.Port());
    EXPECT_THROW(Login(other), EOpenIdConnect);
    // The issuer is compared before the user sees anything.
    EXPECT_EQ(FOpener.Opened(), 0);
}

struct TBadArgs {
    const char* Name;
    QString Authority;
    QString Challenge;
    int TimeoutMs;
    int Count;
};
// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// TBadArgs. Failures then show the case's name instead of raw bytes.
void PrintTo(const TBadArgs& A, std::ostream* Os) { *Os << A.Name; }

class OpenIdConnectBadArgsTest : public OpenIdConnectClientTest, public ::testing::WithParamInterface<TBadArgs> {};

TEST_P(OpenIdConnectBadArgsTest, RefusedBeforeAnythingIsOpened)
{
    const TBadArgs& a = GetParam();
    EXPECT_THROW(Login(a.Authority, 0, 10, a.Count, a.TimeoutMs, a.Challenge), EOpenIdConnect);
    EXPECT_EQ(FOpener.Opened(), 0);
}

const QString GoodChallenge = QString(43, QLatin1Char('a'));
// Each row breaks one rule and keeps the other arguments valid, so a refusal points to that rule.
// Lengths 42 and 129 lie just outside 43 to 128, and the "+" row has 43 characters, so only its
// alphabet is wrong. The names become part of the test names and must be unique and alphanumeric.
INSTANTIATE_TEST_SUITE_P(
    Cases, OpenIdConnectBadArgsTest,
    ::testing::Values(TBadArgs{"HttpOffLoopback", QStringLiteral("http://idp.example.com"), GoodChallenge, 1000, 1},
                      TBadArgs{"NotAUrl", QStringLiteral("idp.example.com"), GoodChallenge, 1000, 1},
                      TBadArgs{"ChallengeTooShort", QStringLiteral("https://idp.example.com"), QString(42, 'a'), 1000, 1},
                      TBadArgs{"ChallengeTooLong", QStringLiteral("https://idp.example.com"), QString(129, 'a'), 1000, 1},
                      TBadArgs{"ChallengeNotBase64Url", QStringLiteral("https://idp.example.com"),
                               QString(42, 'a') + QLatin1Char('+'), 1000, 1},
                      TBadArgs{"NoTimeOut", QStringLiteral("https://idp.example.com"), GoodChallenge, 0, 1},
                      TBadArgs{"NoCodes", QStringLiteral("https://idp.example.com"), GoodChallenge, 1000, 0}),
    [](const auto& Info) { return std::string(Info.param.Name); });

TEST_F(OpenIdConnectClientTest, TheClientIdAndScopeAreSettings)
{
    // The user's value stands in when the machine has none; "openid" is added to the scope.
    SetClientSetting(HKEY_LOCAL_MACHINE, QStringLiteral("ClientId"), QString());
    // The machine's value is now empty rather than absent, and that has to count as no client id.
    EXPECT_THROW(CreateOpenIdConnectClient(), EOpenIdConnect);
    SetClientSetting(HKEY_CURRENT_USER, QStringLiteral("ClientId"), QStringLiteral("ixo-agent"));
    SetClientSetting(HKEY_CURRENT_USER, QStringLiteral("Scope"), QStringLiteral("profile"));
    FOpener.Act = false;
    EXPECT_THROW(Login(QStringLiteral("http://127.0.0.1:1"), 0, 10, 1, 500), EOpenIdConnect);

    TProvider provider;
    FOpener.Act = true;
    Login(provider.Issuer(), 0, 10, 1);
    const QList<QUrlQuery> requests = AuthRequests(FOpener.Requested());
    ASSERT_FALSE(requests.isEmpty());
    // QUrlQuery decodes "%20" to a space but leaves "+" alone, so this also requires the scope's
    // separator to be sent as "%20".
    EXPECT_EQ(requests[0].queryItemValue(QStringLiteral("scope")), QStringLiteral("openid profile"));
}

} // namespace
