// Telephony start-up against simulated telephony servers: the provider table, the end-point
// search (random start, list order, each once, refusals closed, the best refusal), the rewrite of
// the end points, a connect the server refuses, and the session key's way to the server.

#include "agent/telephony/FSMCallControllerU.h"
#include "agent/telephony/QxCallListU.h"
#include "agent/telephony/TapiDriverU.h"
#include "agent/telephony/TelePortU.h"
#include "agent/telephony/TelephonyServerMsgU.h"
#include "agent/telephony/TelephonyStartU.h"

#include "agent/link/Des3EncryptU.h"
#include "agent/link/protocol/ParserU.h"
#include "QxCommon/CodePagesU.h"
#include "QxCommon/LogU.h"
#include "QxCommon/QxRegistryU.h"
#include "QxCommon/QxDialogsU.h"
#include "platform/registry/RegHive.h"
#include "platform/registry/tests/TempHives.h"
#include "platform/tapi/SimPbx.h"
#include "sim/ccserver/CcTelephony.h"

#include "testsupport/FakeClock.h"
#include "testsupport/TestSupport.h"

#include <gtest/gtest.h>

#include <QFile>

#include <random>

// This file's own names, apart from those of the test files compiled with it.
namespace TelephonyStartTestFile {

namespace tel = telephony;

namespace {

// The one connection the fixture's tests start. In the hive file its name stands before that of
// the end point, as in Office\127.0.0.1.
const QString kConnection = QStringLiteral("Office");

// Gives each test a registry, a simulated switch and a clock of its own, and starts telephony on
// them through Start. The switch, clock and random source are installed for the whole program, so
// TearDown has to stop telephony first and then take them out again.
class Startup : public ::testing::Test {
protected:
    void SetUp() override
    {
        FMaster = std::make_unique<TQxMasterLogger>();
        TQxRegistry reg;
        reg.AddConnection(kConnection);
        // The provider carries a note in parentheses, so the starts that succeed also show that
        // such a note does not make a provider unsupported.
        reg.SetTAPIProvider(kConnection, QStringLiteral("Meridian 1:st party MCA (site B)"));
        reg.SetTAPIDriver(kConnection, QStringLiteral("Simulated"));
        tapi::InstallProvider(FPbx);
        SetTelephonyClock(&FClock);
    }
    void TearDown() override
    {
        // Only a start that went all the way leaves a controller; after a refused one this step is
        // skipped.
        if (auto* c = FSMCallController()) {
            // A started controller: stopped as the server would.
            auto api = TParser().ParseMessage(QStringLiteral("{[event~ok~\"F\"]~unregister=[(reason=\"end\")]}"));
            // Post only hands the message over, so the controller's end has to be waited for
            // before anything it uses is taken away.
            c->Post(std::make_unique<tel::MUnregister>(nullptr, *api));
            ASSERT_TRUE(ixotest::waitFor([] { return FSMCallController() == nullptr; }));
        }
        // A stop under way (the test's server gone, or the unregister) ends after the driver's
        // pause, which runs on this fixture's clock.
        ASSERT_TRUE(ixotest::waitFor([&] {
            // Nobody else moves the clock, so without this step the driver's pause would never end
            // and the wait would time out.
            FClock.advance(100);
            return tel::GlobalTAPIDriver() == nullptr && !TelephonyStopping();
        }));
        ReapTelephony();
        // A port that outlived its controllers.
        TakeTelePort().reset();
        // The switch and the clock go only after the wait above has seen the driver gone, as a
        // driver still stopping needs the clock for its pause.
        tapi::InstallProvider(nullptr);
        SetTelephonyRandom({});
        SetTelephonyClock(nullptr);
        // The logger goes last, so it is there for the whole stop. Resetting it here also means
        // that a SetUp called again does not create a second one beside it.
        FMaster.reset();
    }
    QString Start(int* Port = nullptr, QString* EndPoint = nullptr)
    {
        // The result text is returned and the rest is handed out only on request; the light flag
        // is not looked at by these tests.
        QString endPoint, result;
        bool light = false;
        int port = 0;
        StartTelephony(QStringLiteral("wp1"), kConnection, endPoint, result, light, port);
        if (Port)
            *Port = port;
        if (EndPoint)
            *EndPoint = endPoint;
        return result;
    }
    void SetEndPoints(const std::vector<std::pair<QString, int>>& List)
    {
        TQxRegistry reg;
        reg.ClearConnectionEndPoints(kConnection);
        for (const auto& [name, port] : List)
            reg.AddConnectionEndPoint(kConnection, name, port);
    }
    static int ClosedPort()
    {
        // Listening gives a port number that was free a moment ago, and the server's end on return
        // closes it again, so a connect to it finds nobody. EXPECT is used because ASSERT cannot
        // return from a function with a value.
        ccsim::TCcServer gone;
        EXPECT_TRUE(gone.Listen());
        return gone.Port();
    }

    // The order matters: members are built from the top and destroyed from the bottom. The switch
    // is built on FClock, so the clock has to stand before it, and the hives outlive everything
    // that may use the registry.
    TTempHives FHives;
    ixotest::FakeClock FClock;
    std::shared_ptr<tapi::TSimPbxProvider> FPbx = std::make_shared<tapi::TSimPbxProvider>(FClock);
    std::unique_ptr<TQxMasterLogger> FMaster;
    TTelephonyModule FModule;
};

// The first index at which each server got its init request, in arrival order.
QStringList Order(const std::vector<std::pair<QString, const ccsim::TCcServer*>>& Servers)
{
    // The time stands first in the pair, so the sort goes by arrival. A server that got no init
    // request adds no name to the result.
    std::vector<std::pair<std::int64_t, QString>> firsts;
    for (const auto& [name, server] : Servers)
        for (const auto& r : server->Received())
            if (r.Identifier == QLatin1StringView("initRequest")) {
                firsts.emplace_back(r.AtUs, name);
                break;
            }
    std::sort(firsts.begin(), firsts.end());
    QStringList names;
    for (const auto& f : firsts)
        names << f.second;
    return names;
}

} // namespace

TEST(StartupNames, ProviderNamesAreCleanedOfTheirNote)
{
    // The note is cut out from "(" to ")" and the ends are trimmed. The blanks on both sides of a
    // note in the middle stay, which is why the next result has two after Meridian. A "(" that is
    // never closed leaves the name whole.
    EXPECT_EQ(CleanProviderName(QStringLiteral("  Cisco IP (pilot) ")), QStringLiteral("Cisco IP"));
    EXPECT_EQ(CleanProviderName(QStringLiteral("Meridian (a) 1:st party")), QStringLiteral("Meridian  1:st party"));
    EXPECT_EQ(CleanProviderName(QStringLiteral(" dApc) (x ")), QStringLiteral("dApc) (x")) << "a ')' before the '(' only trims";
    EXPECT_EQ(CleanProviderName(QStringLiteral("Centrex (open")), QStringLiteral("Centrex (open"));
}

TEST_F(Startup, UnsupportedProviderIsRefusedBeforeAnySocketOpens)
{
    ccsim::TCcServer server;
    ASSERT_TRUE(server.Listen());
    // The end point really listens, so the zero connections at the end come from the provider
    // check and not from a port nobody answers.
    SetEndPoints({{QStringLiteral("127.0.0.1"), server.Port()}});
    for (const char* provider : {"Fenix 1:st party", "Alcatel 1:st party", "meridian 1:st party"}) {
        TQxRegistry().SetTAPIProvider(kConnection, QString::fromLatin1(provider));
        EXPECT_EQ(Start(), QStringLiteral("notSupportedTapiServiceProvider")) << provider;
    }
    EXPECT_EQ(server.Connections(), 0);
}

TEST_F(Startup, EachEndPointOnceInListOrderFromARandomStartAndTheBestRefusal)
{
    // Keeps a server's reply from replacing the list, which each pass needs just as it was set.
    TQxRegistry().SetUpdateConnectionEndpoints(kConnection, false);
    // The registry lists end points by name: A, B, then the closed one.
    const QStringList expected[] = {{QStringLiteral("A"), QStringLiteral("B")},
                                    {QStringLiteral("B"), QStringLiteral("A")},
                                    {QStringLiteral("A"), QStringLiteral("B")}};
    // start 0: A B C; start 1: B C A; start 2: C A B.
    for (int start = 0; start < 3; ++start) {
        // New servers in each pass make the connection counts below those of one start.
        ccsim::TCcServer a, b;
        ASSERT_TRUE(a.Listen());
        ASSERT_TRUE(b.Listen());
        auto sa = a.Settings();
        sa.InitResult = QStringLiteral("connectionRefused");
        a.SetSettings(sa);
        auto sb = b.Settings();
        sb.InitResult = QStringLiteral("maxConcurrentConn");
        b.SetSettings(sb);
        SetEndPoints({{QStringLiteral("127.0.0.1"), a.Port()}, {QStringLiteral("127.1"), b.Port()},
                      {QStringLiteral("localhost"), ClosedPort()}});
        // Stands in for the random choice: it is given the number of end points and returns the
        // index to begin at.
        SetTelephonyRandom([start](int Count) {
            EXPECT_EQ(Count, 3);
            return start;
        });
        // B's refusal wins in every pass. With start 0 B is asked last and with start 1 it is
        // asked first, so the result follows a ranking of the refusals and not their order.
        EXPECT_EQ(Start(), QStringLiteral("maxConcurrentConn")) << "start " << start;
        EXPECT_EQ(a.Connections(), 1) << "start " << start;
        EXPECT_EQ(b.Connections(), 1) << "start " << start;
        // The closed end point never gets an init request and so leaves no name. That is why start
        // 2, which tries it first and then wraps round to A and B, shows the same order as start
        // 0.
        EXPECT_EQ(Order({{QStringLiteral("A"), &a}, {QStringLiteral("B"), &b}}), expected[start]) << "start " << start;
        EXPECT_TRUE(a.WaitForDisconnect()) << "a refused socket is closed";
        EXPECT_TRUE(b.WaitForDisconnect());
    }
    EXPECT_EQ(FSMCallController(), nullptr) << "a controller that did not start is not left as the program's";

    // An empty function takes out the scripted choice, whose check for a count of 3 would fail on
    // the two end points below.
    SetTelephonyRandom({});
    SetEndPoints({{QStringLiteral("127.0.0.1"), ClosedPort()}, {QStringLiteral("localhost"), ClosedPort()}});
    EXPECT_EQ(Start(), QStringLiteral("none")) << "no socket opened";
}

TEST_F(Startup, AcceptedEndPointRewritesTheListOnceUnlessOffOrEmpty)
{
    ccsim::TCcServer server;
    ASSERT_TRUE(server.Listen());
    ccsim::TCcTelephony tel(server);
    auto s = server.Settings();
    // The list is flat, a name followed by its port, so these four items are two end points.
    s.EndPoints = {QStringLiteral("10.0.0.1"), QStringLiteral("4000"), QStringLiteral("10.0.0.2"), QStringLiteral("x")};
    server.SetSettings(s);
    SetEndPoints({{QStringLiteral("127.0.0.1"), server.Port()}});
    int port = 0;
    QString endPoint;
    ASSERT_EQ(Start(&port, &endPoint), QStringLiteral("ok"));
    // The caller gets the end point that was connected to, although the registry already lists the
    // new ones.
    EXPECT_EQ(endPoint, QStringLiteral("127.0.0.1"));
    EXPECT_EQ(port, server.Port());
    EXPECT_EQ(tel.Dn(), QString()) << "the connect carries no DN for Meridian";
    ASSERT_NE(FSMCallController(), nullptr);
    TQxRegistry reg;
    EXPECT_EQ(reg.GetConnectionEndPoints(kConnection), (QStringList{QStringLiteral("10.0.0.1"), QStringLiteral("10.0.0.2")}));
    EXPECT_EQ(reg.GetConnectionEndPointPort(kConnection, QStringLiteral("10.0.0.1")), 4000);
    EXPECT_EQ(reg.GetConnectionEndPointPort(kConnection, QStringLiteral("10.0.0.2")), 0) << "a port that is no number";
}

// The rewrite replaces the hive once: a program killed at any point before (here: the moment
// before the replace, when every end point has been cleared and added) leaves the old end
// points on disk, and a replace that fails (killed, disk full) leaves them whole too, reported
// once; the start still goes on with the end point it connected to.
TEST_F(Startup, TheEndPointRewriteIsOneWriteOfTheHive)
{
    // Collects the texts of the dialogs, so the report of a failed write can be counted. It is
    // local to this test and has to be taken out before the end.
    TQxScriptedDialogs dialogs;
    SetQxDialogs(&dialogs);
    ccsim::TCcServer server;
    ASSERT_TRUE(server.Listen());
    ccsim::TCcTelephony tel(server);
    auto s = server.Settings();
    s.EndPoints = {QStringLiteral("10.0.0.1"), QStringLiteral("4000"), QStringLiteral("10.0.0.2"), QStringLiteral("4001")};
    server.SetSettings(s);
    for (const bool refuse : {true, false}) {
        SCOPED_TRACE(refuse ? "the replace fails" : "the replace goes through");
        SetEndPoints({{QStringLiteral("127.0.0.1"), server.Port()}});
        QByteArray onDisk;
        // Set only after SetEndPoints, so that the test's own write does not run into it. A text
        // returned makes the write fail with that text; an empty one lets it through. An
        // unreadable file leaves onDisk empty, which the check for Office then catches.
        THive::BeforeBatchCommitHook = [&] {
            QFile f(FHives.HkcuPath());
            onDisk = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
            return refuse ? QStringLiteral("killed") : QString();
        };
        EXPECT_EQ(Start(), QStringLiteral("ok"));
        THive::BeforeBatchCommitHook = nullptr;
        EXPECT_TRUE(onDisk.contains("Office\\127.0.0.1]")) << onDisk.toStdString();
        EXPECT_FALSE(onDisk.contains("10.0.0.")) << onDisk.toStdString();
        const QStringList expected = refuse ? QStringList{QStringLiteral("127.0.0.1")}
                                            : QStringList{QStringLiteral("10.0.0.1"), QStringLiteral("10.0.0.2")};
        EXPECT_EQ(TQxRegistry().GetConnectionEndPoints(kConnection), expected);
        // The count is 1 in both passes, as the texts are kept between them: the first pass adds
        // its report and the second adds none.
        ASSERT_EQ(dialogs.Texts().size(), 1) << "the refused replace only";
        EXPECT_TRUE(dialogs.Texts()[0].contains(QStringLiteral("killed"))) << dialogs.Texts()[0].toStdString();
        // Each pass needs a program without a controller, so the fixture is run down and set up by
        // hand; the framework's own TearDown then matches the last SetUp. The hives are members
        // and stay, which is why each pass sets its end points anew.
        TearDown();
        SetUp();
    }
    SetQxDialogs(nullptr);
}

TEST_F(Startup, EndPointsStayWhenUpdatesAreOffOrTheListIsEmpty)
{
    // Each pass leaves one reason for keeping the old list. With updates off the server offers a
    // whole name and port pair; with updates on it offers nothing usable.
    for (const bool off : {true, false}) {
        ccsim::TCcServer server;
        ASSERT_TRUE(server.Listen());
        auto s = server.Settings();
        // A refused start leaves no controller, so the loop can start again without a TearDown in
        // between.
        s.InitResult = QStringLiteral("unknownClient");
        // A list of one item goes out as no list at all.
        s.EndPoints = off ? QStringList{QStringLiteral("10.0.0.1"), QStringLiteral("4000")} : QStringList{QStringLiteral("-")};
        server.SetSettings(s);
        SetEndPoints({{QStringLiteral("127.0.0.1"), server.Port()}});
        TQxRegistry().SetUpdateConnectionEndpoints(kConnection, !off);
        EXPECT_EQ(Start(), QStringLiteral("unknownClient"));
        TQxRegistry reg;
        EXPECT_EQ(reg.GetConnectionEndPoints(kConnection), QStringList{QStringLiteral("127.0.0.1")}) << (off ? "off" : "empty list");
    }
}

TEST_F(Startup, ServerErrorAtConnectLeavesThePortForTheNextStart)
{
    ccsim::TCcServer server;
    ASSERT_TRUE(server.Listen());
    auto tel = std::make_unique<ccsim::TCcTelephony>(server);
    auto ts = tel->Settings();
    // The server accepts the init request and fails only the connect that follows, so the port is
    // already open when the start breaks off.
    ts.ConnectErrorId = 17;
    tel->SetSettings(ts);
    SetEndPoints({{QStringLiteral("127.0.0.1"), server.Port()}});
    // The driver is freed on this thread; its pause before closing runs on the test's clock.
    SetTelephonyDriverShutdownDelay(0);
    // This thread is inside Start while the driver is freed and cannot move the clock, so any
    // delay but 0 would leave the call waiting.
    EXPECT_EQ(Start(), QStringLiteral("ok")) << "the server has been told; telephony does not run";
    // The delay is not part of the fixture, so it has to be put back here for the tests that
    // follow.
    SetTelephonyDriverShutdownDelay(3000);
    EXPECT_EQ(FSMCallController(), nullptr);
    EXPECT_EQ(tel::GlobalTAPIDriver(), nullptr);
    ASSERT_NE(TelePort(), nullptr) << "the port survives";
    EXPECT_EQ(TelePort()->Owner(), nullptr) << "and posts to nobody";

    ts.ConnectErrorId = 0;
    tel->SetSettings(ts);
    // The address is kept to show that the second start uses the same port object and not a new
    // one like it.
    TTelePort* port = TelePort();
    EXPECT_EQ(Start(), QStringLiteral("ok"));
    ASSERT_NE(FSMCallController(), nullptr);
    EXPECT_EQ(TelePort(), port) << "taken over by the next controller";
    EXPECT_EQ(TelePort()->Owner(), FSMCallController());
}

TEST(SessionKey, EveryKeyReachesTheServerWhole)
{
    QString publicKey, secretKey;
    TRSACrypto::GenerateKeyPair(512, publicKey, secretKey);
    // The fixed seed gives the same keys in every run, so a failing key can be tried again.
    std::mt19937 random(20);
    std::vector<QByteArray> keys;
    // The bytes Windows-1252 leaves undefined, and those the wire format treats specially.
    keys.push_back(QByteArray::fromHex("818d8f909d00227d"));
    keys.push_back(QByteArray::fromHex("0000000000000081"));
    // What travels is the encrypted key, whose bytes differ from the key's own, so many keys are
    // needed to bring varied bytes onto the wire.
    for (int i = 0; i < 100; ++i) {
        QByteArray key(8, '\0');
        for (auto& b : key)
            b = char(random() & 0xFF);
        keys.push_back(key);
    }
    // The port has no owner and is never connected; it only turns the message into its wire form.
    TTelePort port(nullptr);
    for (const QByteArray& key : keys) {
        // The encrypted bytes travel as text, one character for each byte. The server's side below
        // undoes the steps in reverse, so a single byte lost in a conversion or in the parser
        // spoils the decryption.
        const QString wrapped = AnsiToString(TRSACrypto(publicKey).Encrypt(key));
        tel::MRegisterTelephony msg(nullptr, tel::TDnStatus::ok, wrapped);
        auto api = port.OwnerToAPIMsg(&msg);
        ASSERT_NE(api, nullptr);
        const QString text = TParser().MakeSendMessage(*api);
        auto parsed = TParser().ParseMessage(text);
        ASSERT_NE(parsed, nullptr) << key.toHex().toStdString();
        const QString received = parsed->Data()->GetAsKeyValueList(0)->GetAsString(QStringLiteral("encryptionKey"));
        QByteArray unwrapped = TRSACrypto(publicKey, secretKey).Decrypt(StringToAnsi(received));
        // A key that starts with zero bytes may come back shorter. If 0000000000000081 is returned
        // as the single byte 81, seven zeros are put before it; a key of full length gets none.
        unwrapped.prepend(QByteArray(8 - unwrapped.size(), '\0'));
        EXPECT_EQ(unwrapped, key) << key.toHex().toStdString();
    }
}

} // namespace TelephonyStartTestFile
