// The agent user bringing the agent onto the simulated contact-centre server through the real
// agent object, GUI port and socket: the connect replies, the register fields and digest, the
// log-in loop over scripted register replies and dialogs (the refusal table), the command line,
// single sign-on codes, and the remembered extension.
#include "agent/session/CurrentUserU.h"

#include "agent/link/AgentRegistryU.h"
#include "agent/link/EngineMessagesU.h"
#include "agent/model/AttendantMessageU.h"
#include "agent/link/GuiPortU.h"
#include "agent/link/PortU.h"
#include "agent/core/QxAgentU.h"
#include "agent/core/testsupport/AgentUserSupport.h"
#include "agent/core/testsupport/FakeQxAgent.h"
#include "agent/core/testsupport/FakeSessionDialogs.h"

#include "platform/oidc/OpenIdConnectClient.h"
#include "platform/registry/tests/TempHives.h"
#include "sim/ccserver/CcServer.h"
#include "agent/core/testsupport/AgentOnSimServer.h"

#include "QxCommon/md5.h"
#include "QxCommon/CodePagesU.h"

#include "testsupport/TestSupport.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <deque>
#include <mutex>

// This file's own names, apart from those of the test files compiled with it.
namespace AgentUserLoginTestFile {

using namespace ixotest;

namespace {

// The registry entry made in SetUp and the user's FConnectionName both use this name, so settings
// a test stores under it, such as the DN storage, are the ones the user follows.
const QString Conn = QStringLiteral("Conn");

// Two lists: the locations of each area by its key, then the shown name of each key. Area default
// has Stockholm and Oslo, north has only Kiruna, so the typed location Stockholm is valid in
// default but not in north.
const QString TwoAreas = QStringLiteral(R"([default=[<"Stockholm"~"Oslo">]~north=[<"Kiruna">]]~[(default="Default"~north="North")])");
// The same two lists with nothing in them. A refusal about the location then has no choices to
// offer, and the log-in ends with a box instead of a dialog.
const QString NoAreas = QStringLiteral("[]~[]");

// One register request as the server read it.
struct TRegisterSeen {
    QString UserName, Password, Dn, Location, Mode, OrgArea, SSOCode, LandingPage;
    // Leaves out the password, the code and the landing page, which the tests compare on their
    // own. An empty area still gives its separator, hence the trailing bar in
    // "agent1|1001|Stockholm|tapi|".
    QString Line() const { return QStringList{UserName, Dn, Location, Mode, OrgArea}.join(QLatin1Char('|')); }
};

// Hands out numbered codes instead of signing on anywhere, so a test can tell from a code which
// fetch it came from and at which position.
class OpenIdStub final : public IIxoOpenIdConnectClient {
public:
    explicit OpenIdStub(int& Calls, int CodesEach) : Calls(Calls), CodesEach(CodesEach) {}
    TOpenIdLoginResult Login(const QString&, const QString&, const QString&, int, int, int, int) override
    {
        // Counted before the codes are made, so numbering starts at 1: with three codes each, the
        // first fetch gives code1.1, code1.2 and code1.3, and a second one would start at code2.1.
        ++Calls;
        TOpenIdLoginResult r;
        for (int i = 0; i < CodesEach; ++i)
            r.Codes << QStringLiteral("code%1.%2").arg(Calls).arg(i + 1);
        r.LandingPage = QStringLiteral("http://127.0.0.1:4711/");
        return r;
    }
    // A reference to the test's own counter, because the test gives the stub away and still has to
    // read the count afterwards. The counter must outlive every stub, and stubs made by the same
    // factory add to the same total.
    int& Calls;
    int CodesEach;
};

class AgentUserLogin : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Program parameters are static and outlive the fixture, so each test starts from an empty
        // list and TearDown takes the override off again.
        TQxUser::SetProgramParameters(QStringList());
        TAgentRegistry reg;
        reg.AddConnection(Conn);
        reg.SetLocationName(Conn, QStringLiteral("Stockholm"));
        ASSERT_TRUE(Server.Listen());
        Server.AddUser({QStringLiteral("agent1"), QStringLiteral("pw")});
        auto f = W.Facades();
        // User is filled through this factory when the agent object is built. Until the
        // make_unique below has run it is null, so nothing may use it earlier.
        f.AgentUserFactory = ixotest::AgentUserInto(&Dialogs, User);
        Agent = std::make_unique<TQxAgent>(f);
        SetQxAgent(Agent.get());
        User->FConnectionName = Conn;
        // Brings up the link only. The connect request is sent by Connect() in the tests, which
        // lets them change the server's settings before the reply is made.
        ASSERT_TRUE(ixotest::ConnectAgentToServer(*Agent, Server));
    }
    void TearDown() override
    {
        // The global pointer is cleared before the agent is destroyed, so it never points to a
        // dead object.
        SetQxAgent(nullptr);
        Agent.reset();
        TQxUser::SetProgramParameters(std::nullopt);
        // The sign-on tests install factories, and one of them captures a local variable of its
        // test by reference. It must not be left behind for the next test.
        TQxUser::SetOpenIdFactory(nullptr);
    }

    // Sends the connect request and returns the result word of the reply, which is empty if no
    // usable reply came. The address and port are dropped; light mode and the application server's
    // port are copied out only for callers that pass a pointer.
    QString Connect(bool* Light = nullptr, int* AppSrvPort = nullptr)
    {
        QString address;
        int port = 0;
        bool light = false;
        int appPort = 0;
        const QString r = User->ConnectAgentGUI(address, port, light, appPort);
        if (Light)
            *Light = light;
        if (AppSrvPort)
            *AppSrvPort = appPort;
        return r;
    }
    // Extension and location are fixed to 1001 and Stockholm, which is what the expected register
    // lines in the refusal table build on.
    static FakeSessionDialogs::TLoginAnswer Typed(const QString& UserId, const QString& Password)
    {
        FakeSessionDialogs::TLoginAnswer a;
        a.Info.UserId = UserId;
        a.Info.Password = Password;
        a.Info.Dn = QStringLiteral("1001");
        a.Info.Location = QStringLiteral("Stockholm");
        return a;
    }
    // What the server read of every register request.
    std::vector<TRegisterSeen> RegistersSeen()
    {
        std::vector<TRegisterSeen> seen;
        // The values fill TRegisterSeen by position, and all its members are QString, so a changed
        // order there would compile and silently swap fields. Change both together.
        for (auto f : Server.RegisterRequests())
            seen.push_back({f[QStringLiteral("userName")], f[QStringLiteral("password")], f[QStringLiteral("dn")],
                            f[QStringLiteral("locationName")], f[QStringLiteral("mode")], f[QStringLiteral("orgArea")],
                            f[QStringLiteral("ssoCode")], f[QStringLiteral("ssoLandingPage")]});
        return seen;
    }
    // The next register results in turn, with the areas of ScriptAreas; then the server's own
    // answer (digest checked).
    void Script(std::initializer_list<const char*> Results)
    {
        // ScriptAreas is read here, when the result is queued, so a test that wants other areas
        // must set it before calling Script.
        for (const char* r : Results)
            Server.QueueRegisterResult(QLatin1String(r), ScriptAreas);
    }
    // All plain boxes come first and all questions after them, whatever order they were shown in.
    // An index into this list is therefore a time order only when a test has just one of the two
    // kinds.
    QStringList Boxes() const { return W.J.With(QStringLiteral("box: ")) + W.J.With(QStringLiteral("ask: ")); }

    // Declared first and so destroyed last: the temporary registry is still there while the
    // members below are taken down.
    TTempHives Hives;
    ccsim::TCcServer Server;
    FakeAgentWorld W;
    FakeSessionDialogs Dialogs;
    std::unique_ptr<TQxAgent> Agent;
    // Not owned by the fixture, which never deletes it. It is not to be used once TearDown has
    // reset the agent.
    TAgentUser* User = nullptr;
    QString ScriptAreas = NoAreas;
};

// ---------------------------------------------------------------------------------------------
// Connect

struct ConnectCase {
    const char* Name;
    const char* Result;
    const char* Telephony;
    // The answer given to an OK/Cancel question. It decides the outcome only in the startupFailed
    // rows, which send the same reply twice and differ in this flag.
    bool AnswerOk;
    bool Connected;
    bool Light;
    const char* Box; // the end of the one box shown; "" for none
};

// GoogleTest finds this overload by argument-dependent lookup and prints the case name in failure
// messages; without it the struct would appear as raw bytes.
void PrintTo(const ConnectCase& C, std::ostream* Os)
{
    *Os << C.Name;
}

// The base fixture already derives from testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class AgentUserConnect : public AgentUserLogin, public ::testing::WithParamInterface<ConnectCase> {};

TEST_P(AgentUserConnect, ResultAndTelephonyWords)
{
    const ConnectCase& c = GetParam();
    ccsim::TCcSettings st = Server.Settings();
    // The settings must be in place before Connect(), since the reply is built from them. Port,
    // ping time and attendance system are set in every row, also the refused ones, so that the
    // checks below can tell values taken over from values ignored.
    st.ConnectResult = QLatin1String(c.Result);
    st.TelephonyResult = QLatin1String(c.Telephony);
    // The provider's own code, shown only in the noProviderConfigured row, whose box ends with
    // "[14007]", a line break and " [7]".
    st.TelephonyCode = 7;
    st.AppSrvPortNumber = 8211;
    st.AppSrvPingTime = 45;
    st.CasType = QStringLiteral("telepo");
    Server.SetSettings(st);
    W.Boxes.Answer = c.AnswerOk;
    bool light = false;
    int appPort = 0;
    Connect(&light, &appPort);
    EXPECT_EQ(User->Connected(), c.Connected);
    EXPECT_EQ(light, c.Light);
    // The public key is taken from every reply.
    EXPECT_EQ(User->FPublicKey, Server.PublicKey());
    const QStringList boxes = Boxes();
    if (QLatin1String(c.Box).isEmpty()) {
        EXPECT_TRUE(boxes.isEmpty()) << boxes.join(QLatin1Char('\n')).toStdString();
    } else {
        // The size is asserted first because boxes[0] is read next.
        ASSERT_EQ(boxes.size(), 1);
        EXPECT_TRUE(boxes[0].endsWith(QLatin1String(c.Box))) << boxes[0].toStdString();
    }
    if (c.Connected) {
        EXPECT_EQ(appPort, 8211);
        EXPECT_EQ(User->FAppSrvPingTime, 45);
        EXPECT_EQ(User->FTimeStamp, st.TimeStamp);
        EXPECT_EQ(User->Dn(), QStringLiteral("1001"));
        EXPECT_EQ(User->CustomerAttendanceSystem(), QStringLiteral("telepo"));
    } else {
        // The reply did carry port 8211 and a time stamp. A refused connect must leave the port at
        // 0 and the stamp empty, although the public key is still taken.
        EXPECT_EQ(appPort, 0);
        EXPECT_TRUE(User->FTimeStamp.isEmpty());
    }
    EXPECT_TRUE(User->FUcPresenceTypesEnabled == c.Connected);
}

// The result word and the telephony word can each refuse the connect. Telephony lightMode connects
// in light mode without a question, while startupFailed asks: OK connects in light mode, Cancel
// leaves the user unconnected. A word that is not known gets the general error text and does not
// connect.
const ConnectCase ConnectCases[] = {
    {"Ok", "ok", "ok", false, true, false, ""},
    {"OkLightMode", "ok", "lightMode", false, true, true, ""},
    {"StartupFailedAnsweredOk", "ok", "startupFailed", true, true, true, "error code [14008]"},
    {"StartupFailedCancelled", "ok", "startupFailed", false, false, false, "error code [14008]"},
    {"NoProviderConfigured", "ok", "noProviderConfigured", false, false, false, "error code [14007]\r\n [7]"},
    {"TelephonyNotConnected", "telephonyNotConnected", "ok", false, false, false, "error code [14004]"},
    {"AlreadyConnected", "alreadyConnected", "ok", false, false, false, "error code [14005]"},
    {"UnknownWordIsExplained", "overloaded", "ok", false, false, false, "Undefined error, please try again"},
};

// The case name becomes part of the test name, so within a table it must be unique and hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Words, AgentUserConnect, ::testing::ValuesIn(ConnectCases),
                         [](const ::testing::TestParamInfo<ConnectCase>& I) { return std::string(I.param.Name); });

// ---------------------------------------------------------------------------------------------
// Register

struct DigestCase {
    const char* Name;
    QString Password;
};

void PrintTo(const DigestCase& C, std::ostream* Os)
{
    *Os << C.Name;
}

class AgentUserDigest : public AgentUserLogin, public ::testing::WithParamInterface<DigestCase> {};

TEST_P(AgentUserDigest, ServerAcceptsTheDigestAndEncrypts)
{
    Server.AddUser({QStringLiteral("agent2"), GetParam().Password});
    // Must come before Login: the connect reply brings the time stamp that goes into the digest.
    Connect();
    Dialogs.LoginAnswers.push_back(Typed(QStringLiteral("agent2"), GetParam().Password));
    bool light = false;
    ASSERT_TRUE(User->Login(light));
    const auto seen = RegistersSeen();
    ASSERT_EQ(seen.size(), 1u);
    // The digest covers the password's bytes followed directly by the time stamp's, both in
    // Latin-1. For "abc" that is the three letters and then the stamp. The clear password is not
    // what the server reads in this field.
    EXPECT_EQ(seen[0].Password, TMD5::CreateKey(StringToLatin1(GetParam().Password) + StringToLatin1(User->FTimeStamp)));
    EXPECT_EQ(seen[0].Line(), QStringLiteral("agent2|1001|Stockholm|tapi|"));
    EXPECT_EQ(User->UserName(), QStringLiteral("agent2"));
    EXPECT_EQ(User->LoginStr(), QStringLiteral("agent2"));
    EXPECT_EQ(User->FGivenName, QStringLiteral("Ada"));
    EXPECT_EQ(User->FLanguages, QStringList{QStringLiteral("en=English")});
    // The link is encrypted from the accepted register on: the next message comes as a frame.
    Agent->Send(std::make_unique<MBriskoSettingsChanged>(QStringLiteral("normalRefresh")));
    // Sending is asynchronous, so the test waits for the message to arrive. The assert also keeps
    // the loop below from passing merely because it found nothing to check.
    ASSERT_TRUE(Server.WaitForCount(QStringLiteral("briskoSettingsChanged"), 1));
    for (const auto& r : Server.Received()) {
        if (r.Identifier == QLatin1String("briskoSettingsChanged")) {
            EXPECT_TRUE(r.Encrypted);
        }
    }
}

// With the empty password the digest is made from the time stamp alone. The Latin1 row fixes the
// encoding: its three letters are three bytes in Latin-1 but six in UTF-8, so a digest over UTF-8
// would be refused.
const DigestCase DigestCases[] = {
    {"Empty", QString()},
    {"Ascii", QStringLiteral("abc")},
    {"Latin1", QStringLiteral("åäö")},
};

INSTANTIATE_TEST_SUITE_P(Passwords, AgentUserDigest, ::testing::ValuesIn(DigestCases),
                         [](const ::testing::TestParamInfo<DigestCase>& I) { return std::string(I.param.Name); });

// ---------------------------------------------------------------------------------------------
// The refusal table

struct RefusalCase {
    const char* Name;
    QStringList Results;     // scripted register results before the server's own answer
    QString Areas;           // the areas block of the scripted replies
    // Matters for srvCTIStartupFailed: OK registers again at once with mode light and no new
    // log-in dialog, Cancel ends the log-in.
    bool AskAnswer;          // OK to the OK/Cancel question
    // OK, location, extension. Note that a register line has them the other way round: {true,
    // "Oslo", "2002"} leads to "agent1|2002|Oslo|tapi|".
    std::vector<std::tuple<bool, QString, QString>> DnLocation;
    // OK and the key of the area, not its shown name: "north" is what the next register carries.
    std::vector<std::pair<bool, QString>> Area;
    bool LoggedIn;
    // Fewer dialogs than register requests means that the loop tried again without asking for the
    // log-in once more, as after a new extension or area.
    int LoginDialogs;
    QStringList Registers;   // user|dn|location|mode|orgArea of every register request
    QStringList BoxEnds;     // the boxes and questions shown, by their ends
    // Each entry holds the dialog's name and, for the extension dialog, whether the extension can
    // be edited, the prompt, the locations offered, and the current location and extension.
    QStringList DialogCalls; // the area and extension dialogs
};

void PrintTo(const RefusalCase& C, std::ostream* Os)
{
    *Os << C.Name;
}

class AgentUserRefusal : public AgentUserLogin, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(AgentUserRefusal, LoginLoop)
{
    const RefusalCase& c = GetParam();
    Connect();
    ASSERT_TRUE(User->Connected());
    // Once these are used up the server judges agent1 itself and accepts the password, so a row
    // with one scripted refusal can succeed on its second register.
    for (const QString& r : c.Results)
        Server.QueueRegisterResult(r, c.Areas);
    W.Boxes.Answer = c.AskAnswer;
    // One more answer than any row needs. A loop that asked too often would then show up in the
    // dialog count instead of ending as a cancelled log-in.
    for (int i = 0; i < 3; ++i)
        Dialogs.LoginAnswers.push_back(Typed(QStringLiteral("agent1"), QStringLiteral("pw")));
    for (const auto& d : c.DnLocation)
        Dialogs.DnLocationAnswers.push_back(d);
    for (const auto& a : c.Area)
        Dialogs.AreaAnswers.push_back(a);
    bool light = false;
    EXPECT_EQ(User->Login(light), c.LoggedIn);

    QStringList registers;
    for (const auto& s : RegistersSeen())
        registers << s.Line();
    EXPECT_EQ(registers, c.Registers);
    EXPECT_EQ(int(Dialogs.LoginCalls.size()), c.LoginDialogs);
    const QStringList boxes = Boxes();
    // Equal sizes are asserted because the loop below indexes BoxEnds by the position in boxes.
    ASSERT_EQ(boxes.size(), c.BoxEnds.size()) << boxes.join(QLatin1Char('\n')).toStdString();
    for (int i = 0; i < boxes.size(); ++i)
        EXPECT_TRUE(boxes[i].endsWith(c.BoxEnds[i])) << boxes[i].toStdString();
    QStringList dialogs;
    for (const QString& call : Dialogs.Calls)
        if (call.startsWith(QLatin1String("GetOrgArea")) || call.startsWith(QLatin1String("GetDnLocation")))
            dialogs << call;
    EXPECT_EQ(dialogs, c.DialogCalls);
    // The dialogs must be closed down however the loop ended, logged in or not, so this is checked
    // for every row.
    EXPECT_EQ(Dialogs.Calls.last(), QStringLiteral("EndLogin"));
}

// These texts stand above the table because it copies them while the file's globals are
// initialised, which happens in order of definition.
const QString Busy = QStringLiteral("The telephone line is busy. Please hang up and try again.");
const QString Undefined = QStringLiteral("Undefined error, please try again");
const QString A1 = QStringLiteral("agent1|1001|Stockholm|tapi|");

// Refusals fall into groups: some return to the log-in dialog (two dialogs, two registers), some
// stop after a box, and those about extension, location or area open their own dialog. After
// ssoMultipleAgents the chosen area decides: north lacks the typed Stockholm, so the extension
// dialog follows with Kiruna as the only choice, while default has it and registers again without
// a further question. Cancelling either dialog ends the log-in without a box.
const RefusalCase RefusalCases[] = {
    {"BusyKeepsTheUserId", {"busy"}, NoAreas, false, {}, {}, true, 2, {A1, A1}, {Busy}, {}},
    {"PasswordNotAcceptedAsksAgain", {"passwordNotAccepted"}, NoAreas, false, {}, {}, true, 2, {A1, A1},
     {"The username or password is incorrect."}, {}},
    {"AgentDoesNotExistClearsTheUserId", {"agentDoesNotExist"}, NoAreas, false, {}, {}, true, 2, {A1, A1},
     {"[12005]"}, {}},
    {"SsoLoginRequired", {"ssoLoginRequired"}, NoAreas, false, {}, {}, true, 2, {A1, A1}, {"[10001]"}, {}},
    {"AlreadyRegistered", {"agentAlreadyRegistered"}, NoAreas, false, {}, {}, true, 2, {A1, A1}, {"[14016]"}, {}},
    {"SrvCTIStartupFailedOkRegistersInLightMode", {"srvCTIStartupFailed"}, NoAreas, true, {}, {}, true, 1,
     {A1, "agent1|1001|Stockholm|light|"}, {"[14039]"}, {}},
    {"SrvCTIStartupFailedCancelStops", {"srvCTIStartupFailed"}, NoAreas, false, {}, {}, false, 1, {A1}, {"[14039]"}, {}},
    {"DnNotAcceptedStops", {"dnNotAcceptedByTelephony"}, NoAreas, false, {}, {}, false, 1, {A1}, {"[14006]"}, {}},
    {"SamlValidateFailed", {"samlValidateFailed"}, NoAreas, false, {}, {}, false, 1, {A1}, {"[10002]"}, {}},
    {"NotConnected", {"notConnected"}, NoAreas, false, {}, {}, false, 1, {A1}, {"[12018]"}, {}},
    {"AccountLocked", {"accountLocked"}, NoAreas, false, {}, {}, false, 1, {A1}, {"[14026]"}, {}},
    {"UnknownWord", {"solarFlare"}, NoAreas, false, {}, {}, false, 1, {A1}, {Undefined}, {}},
    {"DnNotFoundAtLocationNewValues", {"dnNotFoundAtLocation"}, TwoAreas, false, {{true, "Oslo", "2002"}}, {}, true, 1,
     {A1, "agent1|2002|Oslo|tapi|"}, {},
     {"GetDnLocation free|The combination of extension and location\r\nis not configured - enter new values.|Oslo,"
      "Stockholm|Stockholm|1001"}},
    {"LocationNotFoundFixesTheExtension", {"locationNotFound"}, TwoAreas, false, {{true, "Oslo", "1001"}}, {}, true, 1,
     {A1, "agent1|1001|Oslo|tapi|"}, {},
     {"GetDnLocation fixed|The location is not configured\r\n- enter new location.|Oslo,Stockholm|Stockholm|1001"}},
    {"DnAndLocationInUseCancelled", {"dnAndLocationInUse"}, TwoAreas, false, {{false, "", ""}}, {}, false, 1, {A1}, {},
     {"GetDnLocation free|The combination of extension and location\r\nis already in use - enter new values.|Oslo,"
      "Stockholm|Stockholm|1001"}},
    {"MultipleAgentsAreaThenLocation", {"ssoMultipleAgents"}, TwoAreas, false, {{true, "Kiruna", "3003"}},
     {{true, "north"}}, true, 1, {A1, "agent1|3003|Kiruna|tapi|north"}, {},
     {"GetOrgArea ", "GetDnLocation free|Choose extension/location|Kiruna|Stockholm|1001"}},
    {"MultipleAgentsKnownLocationAgainAtOnce", {"ssoMultipleAgents"}, TwoAreas, false, {}, {{true, "default"}}, true, 1,
     {A1, "agent1|1001|Stockholm|tapi|default"}, {}, {"GetOrgArea "}},
    {"MultipleAgentsAreaCancelled", {"ssoMultipleAgents"}, TwoAreas, false, {}, {{false, ""}}, false, 1, {A1}, {},
     {"GetOrgArea "}},
    {"LocationWordWithoutAreas", {"dnNotFoundAtLocation"}, NoAreas, false, {}, {}, false, 1, {A1}, {"[14018]"}, {}},
};

INSTANTIATE_TEST_SUITE_P(Table, AgentUserRefusal, ::testing::ValuesIn(RefusalCases),
                         [](const ::testing::TestParamInfo<RefusalCase>& I) { return std::string(I.param.Name); });

TEST_F(AgentUserLogin, RefusalsKeepOrClearTheTypedUserIdAndShowTheSuppliedDn)
{
    Connect();
    // Two refusals and then the server's own acceptance make three dialogs. The second is shown
    // after busy, with the user id kept, and the third after agentDoesNotExist, with it cleared.
    Script({"busy", "agentDoesNotExist"});
    for (int i = 0; i < 3; ++i)
        Dialogs.LoginAnswers.push_back(Typed(QStringLiteral("agent1"), QStringLiteral("pw")));
    bool light = false;
    ASSERT_TRUE(User->Login(light));
    // Asserted, not just expected, since the lines below index the second and third call.
    ASSERT_EQ(Dialogs.LoginCalls.size(), 3u);
    EXPECT_EQ(Dialogs.LoginCalls[1].Shown.UserId, QStringLiteral("agent1"));
    EXPECT_EQ(Dialogs.LoginCalls[2].Shown.UserId, QString());
    // The password is never handed back to the dialog.
    EXPECT_TRUE(Dialogs.LoginCalls[1].Shown.Password.isEmpty());
}

TEST_F(AgentUserLogin, CancelTellsTheAutomationPortTheProgramEndsThenUnregisters)
{
    Connect();
    bool light = false;
    EXPECT_FALSE(User->Login(light)); // no answer: the agent cancels the dialog
    EXPECT_EQ(W.Automation.Terminates, std::vector<bool>{true});
    EXPECT_GE(W.J.IndexOf(QStringLiteral("automation: Unregister normal")), 0);
}

TEST_F(AgentUserLogin, DnNotAcceptedSavesTheEmptyExtension)
{
    // Seeded with an extension, so that finding it empty at the end proves the refusal overwrote
    // it and not that it was never there.
    TAgentRegistry().SetLatestDn(TDNStorage::current_user, QStringLiteral("1001"));
    Connect();
    Script({"dnNotAcceptedByTelephony"});
    Dialogs.LoginAnswers.push_back(Typed(QStringLiteral("agent1"), QStringLiteral("pw")));
    bool light = false;
    EXPECT_FALSE(User->Login(light));
    EXPECT_TRUE(User->Dn().isEmpty());
    EXPECT_TRUE(TAgentRegistry().GetLatestDn(TDNStorage::current_user).isEmpty());
}

TEST_F(AgentUserLogin, PasswordExpiredLogsInAndAsksForAChange)
{
    // The third value is the word the server answers this user's register with. No script is
    // needed, and the log-in must count the word as accepted while remembering that the password
    // has to change.
    Server.AddUser({QStringLiteral("old"), QStringLiteral("pw"), QStringLiteral("passwordExpired")});
    Connect();
    Dialogs.LoginAnswers.push_back(Typed(QStringLiteral("old"), QStringLiteral("pw")));
    bool light = false;
    ASSERT_TRUE(User->Login(light));
    EXPECT_TRUE(User->PasswordMustBeChanged());
}

TEST_F(AgentUserLogin, CommandLineRegisterDataSkipsTheFirstDialogOnly)
{
    // The first register uses these values without a dialog. It is answered with busy, and the
    // second attempt asks the agent: one dialog, two registers. Reusing the command line would
    // repeat the same refusal without the agent having a say.
    TQxUser::SetProgramParameters(QStringList{QStringLiteral("-autoregister"), QStringLiteral("-l"),
                                              QStringLiteral("agent1"), QStringLiteral("-p"), QStringLiteral("pw")});
    Connect();
    Script({"busy"});
    Dialogs.LoginAnswers.push_back(Typed(QStringLiteral("agent1"), QStringLiteral("pw")));
    bool light = false;
    ASSERT_TRUE(User->Login(light));
    EXPECT_EQ(Dialogs.LoginCalls.size(), 1u);
    EXPECT_EQ(RegistersSeen().size(), 2u);
}

TEST_F(AgentUserLogin, RepliesOfTheWrongClassStopTheStart)
{
    // Takes the place of the real request handler and answers each synchronous message with a
    // class the caller does not expect. It is a local object, so it has to be taken off the agent
    // before the test returns. Use EXPECT rather than ASSERT in between, since a failed ASSERT
    // would return early.
    FakeGuiPort port(W.J, Agent.get());
    port.OnRequest = [](TQxMessage& M) {
        if (dynamic_cast<TSyncMsg*>(&M))
            M.SendReply(std::make_unique<TAsyncResultMsg>(QStringLiteral("error"), 1));
    };
    port.Start();
    Agent->SetRequestHandler(&port);
    EXPECT_EQ(Connect(), QString());
    EXPECT_FALSE(User->Connected());
    EXPECT_EQ(Boxes(), QStringList{QStringLiteral("box: ") + Undefined});

    // The connect above brought no usable reply and so no key. It is set by hand so that Login can
    // go on to its register request.
    User->FPublicKey = Server.PublicKey();
    // Drops the box of the connect step, so the next Boxes() holds only what Login showed.
    W.J.Clear();
    Dialogs.LoginAnswers.push_back(Typed(QStringLiteral("agent1"), QStringLiteral("pw")));
    bool light = false;
    // A reply of the wrong class throws, unlike a refusal word, for which Login returns false.
    // Unregistering and closing the dialogs must happen on this way out too.
    EXPECT_THROW(User->Login(light), EStartupAbort);
    EXPECT_EQ(Boxes(), QStringList{QStringLiteral("box: ") + Undefined});
    EXPECT_GE(W.J.IndexOf(QStringLiteral("automation: Unregister initializeFailed")), 0);
    EXPECT_EQ(Dialogs.Calls.last(), QStringLiteral("EndLogin"));
    Agent->SetRequestHandler(nullptr);
}

// ---------------------------------------------------------------------------------------------
// Single sign-on

struct SSOCase {
    const char* Name;
    int CodesEach;
    // Each attempt uses up one code. Three codes from the first fetch also cover the second
    // attempt, so one fetch is enough; a single code is spent after busy, and the second attempt
    // has to fetch again.
    int FetchesAfterTwoAttempts;
};

void PrintTo(const SSOCase& C, std::ostream* Os)
{
    *Os << C.Name;
}

class AgentUserSSO : public AgentUserLogin, public ::testing::WithParamInterface<SSOCase> {};

TEST_P(AgentUserSSO, CodesArePendingAcrossAttempts)
{
    int calls = 0;
    const int each = GetParam().CodesEach;
    // The counter is captured by reference so that it adds up over all stubs, the number of codes
    // by value.
    TQxUser::SetOpenIdFactory([&calls, each] { return std::make_unique<OpenIdStub>(calls, each); });
    Connect();
    User->FSSOEnabled = true;
    User->FSSOEnforced = true;
    // The final "ok" has to be scripted: the server's own answer would check a password digest,
    // and these registers carry none.
    Script({"busy", "ok"});
    Dialogs.LoginAnswers.push_back(Typed(QString(), QString()));
    Dialogs.LoginAnswers.push_back(Typed(QString(), QString()));
    bool light = false;
    ASSERT_TRUE(User->Login(light));
    EXPECT_EQ(calls, GetParam().FetchesAfterTwoAttempts);
    const auto seen = RegistersSeen();
    ASSERT_EQ(seen.size(), 2u);
    for (const auto& s : seen) {
        EXPECT_TRUE(s.UserName.isEmpty());
        EXPECT_TRUE(s.Password.isEmpty());
        EXPECT_EQ(s.LandingPage, QStringLiteral("http://127.0.0.1:4711/"));
    }
    EXPECT_EQ(seen[0].SSOCode, QStringLiteral("code1.1"));
    EXPECT_TRUE(Dialogs.LoginCalls[0].UseSSOLogin);
    EXPECT_FALSE(User->FPasswordEnabled);
}

const SSOCase SSOCases[] = {
    {"ThreeCodesFetchOnce", 3, 1},
    {"OneCodeFetchesAgain", 1, 2},
};

INSTANTIATE_TEST_SUITE_P(Codes, AgentUserSSO, ::testing::ValuesIn(SSOCases),
                         [](const ::testing::TestParamInfo<SSOCase>& I) { return std::string(I.param.Name); });

TEST_F(AgentUserLogin, SSOClientMissingStops)
{
    // The return type must be written out, because a lambda that only throws would be deduced as
    // returning void and would not fit the factory type.
    TQxUser::SetOpenIdFactory([]() -> std::unique_ptr<IIxoOpenIdConnectClient> { throw std::runtime_error("none"); });
    Connect();
    User->FSSOEnabled = true;
    User->FSSOEnforced = true;
    bool light = false;
    // No dialog answer is queued, so a log-in that got as far as the dialog would be cancelled and
    // return false. The exception shows that it stopped at the missing client.
    EXPECT_THROW(User->Login(light), EStartupAbort);
    EXPECT_EQ(Boxes(), QStringList{QStringLiteral("box: Login, via Single Sign On, with your windows account failed. [10004]")});
}

// ---------------------------------------------------------------------------------------------
// Presence types through the server

TEST_F(AgentUserLogin, PresenceTypesAskedAndAnsweredForTheMainDirectory)
{
    Server.SetPresenceTypes(QString(), {{QStringLiteral("L1"), QStringLiteral("Lunch"), true}});
    // This test sends no connect request, so the attendance system and the directory list that the
    // request works on are set up by hand.
    User->FCustomerAttendanceSystem = QStringLiteral("telepo");
    User->FUcDirectories = std::make_unique<TQxObjectList>();
    // The list deletes the directory created with new below; nothing else does.
    User->FUcDirectories->SetOwnsObjects(true);
    User->FUcDirectories->AddObject(QStringLiteral("main"),
                                    new TUcDirectory(QStringLiteral("main"), QStringLiteral(" "), QString(), true));
    User->RequestUcPresenceTypes();
    auto* main = static_cast<TUcDirectory*>(User->FUcDirectories->Objects(0));
    // The answer comes over the socket, so events are processed on each round until it is in. The
    // message list may not exist before that, hence the null check ahead of Count().
    ASSERT_TRUE(waitFor([&] {
        QCoreApplication::processEvents();
        return main->UcAttendantMessageList() && main->UcAttendantMessageList()->Count() > 0;
    }));
    ASSERT_EQ(main->UcAttendantMessageList()->Count(), 1);
    EXPECT_EQ(static_cast<TUcAttendantMessage*>(main->UcAttendantMessageList()->Objects(0))->CasPresenceGuiDesc(),
              QStringLiteral("Lunch"));
    // Kept in one variable so that begin() and end() belong to the same container.
    const auto rec = Server.Received();
    EXPECT_TRUE(std::any_of(rec.begin(), rec.end(), [](const auto& R) {
        return R.Identifier == QLatin1String("getUcPresenceTypes") && !R.Text.contains(QLatin1String("ucDirectoryName"));
    })) << "the main directory is asked for with no name";
}

// ---------------------------------------------------------------------------------------------
// The remembered extension

TEST_F(AgentUserLogin, LatestDnFollowsDnStorage)
{
    TAgentRegistry reg;
    const struct {
        const char* Storage;
        bool Kept;
    } rows[] = {{"current_user", true}, {"local_machine", true}, {"none", false}};
    // The last row comes after both stores have been used, so reading an empty extension there
    // also shows that nothing is picked up from them.
    for (const auto& r : rows) {
        reg.SetDnStorage(Conn, QLatin1String(r.Storage));
        User->FDn = QStringLiteral("4711");
        User->SaveLatestDnToRegistry();
        EXPECT_EQ(User->GetLatestDnFromRegistry(), r.Kept ? QStringLiteral("4711") : QString()) << r.Storage;
        // Saving an empty extension while this row's storage is still set clears that store before
        // the next row switches away from it.
        User->FDn.clear();
        User->SaveLatestDnToRegistry();
    }
    EXPECT_TRUE(reg.GetLatestDn(TDNStorage::local_machine).isEmpty());
}

// ---------------------------------------------------------------------------------------------
// The attendance system's agent mapping

struct CasMappingCase {
    const char* Name;
    const char* CasType; // as the connect reply names it
    // No value means that the agent has no mapping entry at all, which is different from an entry
    // that lacks the source or gives it an empty value.
    std::optional<QStringList> Mapping;
    bool Initial; // both flags before
    bool Marvin;
    bool Cmg;
};

void PrintTo(const CasMappingCase& C, std::ostream* Os)
{
    *Os << C.Name;
}

class AgentUserCasMapping : public AgentUserLogin, public ::testing::WithParamInterface<CasMappingCase> {};

TEST_P(AgentUserCasMapping, TheMappedSourceIsSwitched)
{
    const CasMappingCase& c = GetParam();
    ccsim::TCcSettings st = Server.Settings();
    st.CasType = QLatin1String(c.CasType);
    Server.SetSettings(st);
    // The attendance system's type arrives with the connect reply, so the mapping step means
    // something only after an accepted connect.
    ASSERT_EQ(Connect(), QStringLiteral("ok"));
    // Nobody logs in here, so the name under which the mapping is looked up is set directly.
    User->FUserName = QStringLiteral("agent1");
    if (c.Mapping)
        W.Main.AgentMappings[QStringLiteral("agent1")] = *c.Mapping;
    // Another agent's mapping, with values for both sources. Picking it up by mistake would switch
    // CMG on in the CmgOnlyMarvinValue row, where it must go off.
    W.Main.AgentMappings[QStringLiteral("agent2")] = {QStringLiteral("marvin=m2"), QStringLiteral("cmg=c2")};
    User->FMarvinEnabled = c.Initial;
    User->FCMGEnabled = c.Initial;
    User->EnableAgentCasMapping();
    EXPECT_EQ(User->FMarvinEnabled, c.Marvin);
    EXPECT_EQ(User->FCMGEnabled, c.Cmg);
}

// Only the flag of the source named by the connect reply is switched: on for a value, off if the
// value is empty or the source is missing from the entry. The other flag keeps its Initial value.
// Without an entry, or with another system such as telepo, both flags stay as they were, even if
// the mapping names both sources.
const CasMappingCase CasMappingCases[] = {
    {"MarvinMapped", "marvin", QStringList{"cmg=", "marvin=m1"}, false, true, false},
    {"MarvinEmptyValue", "marvin", QStringList{"marvin=", "cmg=c1"}, true, false, true},
    {"MarvinNotMapped", "marvin", std::nullopt, true, true, true},
    {"CmgMapped", "cmg", QStringList{"cmg=c1"}, false, false, true},
    {"CmgOnlyMarvinValue", "cmg", QStringList{"marvin=m1"}, true, true, false},
    {"OtherSystem", "telepo", QStringList{"marvin=m1", "cmg=c1"}, false, false, false},
};

INSTANTIATE_TEST_SUITE_P(Sources, AgentUserCasMapping, ::testing::ValuesIn(CasMappingCases),
                         [](const ::testing::TestParamInfo<CasMappingCase>& I) { return std::string(I.param.Name); });

} // namespace

} // namespace AgentUserLoginTestFile
