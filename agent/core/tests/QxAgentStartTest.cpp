// The start-up's retry loops with an injected sleep and random source: tries, pauses, splash
// texts, cancel, the refusal texts and the silent abort; and the start's end (work level, pops,
// DTMF key) with the fakes.
#include "agent/core/QxAgentU.h"

#include "agent/core/AgentDataModuleForLogFiles.h"
#include "agent/core/testsupport/FakeQxAgent.h"

#include "testsupport/TestSupport.h"

#include <gtest/gtest.h>

#include <ostream>

// This file's own names, apart from those of the test files compiled with it.
namespace QxAgentStartTestFile {

using namespace ixotest;

namespace {

// One case for TelephonyRetry: the answers telephony gives in turn, an optional cancel during a
// pause, and what must be seen afterwards. Tries counts the telephony calls and Pauses the waits
// between them, so a run that uses up its tries has one pause fewer than tries.
struct RetryRow {
    const char* Name;
    QStringList Results;
    int CancelAtSleep; // -1: never
    int Tries;
    int Pauses;
    QString Box; // bracketed code in the box, empty: none
    bool Aborts;
};
void PrintTo(const RetryRow& R, std::ostream* Os) { *Os << R.Name; }

class TelephonyRetry : public ::testing::TestWithParam<RetryRow> {};

// Runs InitializeTelephony against the row's scripted answers. Success is a normal return without
// a box. Failure is EStartupAbort together with one box and a terminated application.
TEST_P(TelephonyRetry, TriesPausesAndResult)
{
    const RetryRow& r = GetParam();
    FakeAgentWorld w;
    w.Telephony.Results = r.Results;
    int sleeps = 0;
    // The counter is compared before it is raised, so CancelAtSleep counts sleeps from 0, and -1
    // never matches. The cancel is raised from inside the sleep, which is how the row gets it into
    // the middle of a running pause.
    w.OnSleep = [&](int) {
        if (sleeps++ == r.CancelAtSleep)
            w.Splash.Cancelled = true;
    };
    TQxAgent agent(w.Facades());
    bool aborted = false;
    // Only the silent abort is caught here; any other exception leaves the test body and fails the
    // test.
    try {
        agent.InitializeTelephony();
    } catch (const EStartupAbort&) {
        aborted = true;
    }
    EXPECT_EQ(aborted, r.Aborts);
    // The sleeps checked next are one-second steps, 11 to a full pause: two pauses make 22 and
    // nine make 99. A cancel at sleep 0 takes 10 off the 11, so exactly one sleep is expected and
    // the rest of the pause must be skipped.
    EXPECT_EQ(w.Telephony.Calls, r.Tries);
    // Each pause is one draw of 10 s (the random source gives 0) and one settle second.
    EXPECT_EQ(w.J.With("sleep").size(), r.Pauses * 11 - (r.CancelAtSleep >= 0 ? 10 - (r.CancelAtSleep % 11) : 0));
    const QStringList boxes = w.J.With("box: ");
    if (r.Box.isEmpty()) {
        EXPECT_TRUE(boxes.isEmpty());
    } else {
        // An ASSERT, because boxes[0] below needs an entry; it also rejects a second box for the
        // same failure.
        ASSERT_EQ(boxes.size(), 1);
        EXPECT_TRUE(boxes[0].contains(r.Box)) << boxes[0].toStdString();
    }
    // The busy text belongs to the pauses: a first try that succeeds or is refused outright must
    // not show it.
    const bool busyShown = !w.J.With("splash: The system is busy.").isEmpty();
    EXPECT_EQ(busyShown, r.Pauses > 0);
    if (r.Aborts) {
        EXPECT_TRUE(w.App.Terminated());
    }
    // Giving up by cancel must also be reported to automation, once, as initializeFailed.
    if (r.CancelAtSleep >= 0) {
        EXPECT_EQ(w.J.With("automation: Unregister"), QStringList{"automation: Unregister initializeFailed"});
    }
}

// Builds a list of N equal answers; N of 0 or less gives an empty list.
QStringList Repeat(const QString& S, int N)
{
    QStringList l;
    for (int i = 0; i < N; ++i)
        l << S;
    return l;
}

// Answers such as maxConcurrentConn and none are tried again, while refusals such as error or
// unknownClient end the start on the first try. The repeated rows hold 11 answers, one more than
// the 10 tries expected, so the stop comes from the agent's limit and not from the script running
// out. There is no pause after the last try, hence 9.
const RetryRow RetryRows[] = {
    {"FirstOk", {"ok"}, -1, 1, 0, {}, false},
    {"BusyTwiceThenOk", {"maxConcurrentConn", "none", "ok"}, -1, 3, 2, {}, false},
    {"BusyTenTimes", Repeat("maxConcurrentConn", 11), -1, 10, 9, "[14027]", true},
    {"EmptyStopsAtTen", Repeat("", 11), -1, 10, 9, "[14000]", true},
    {"CancelInAPause", Repeat("maxConcurrentConn", 11), 0, 1, 1, "[14027]", true},
    {"ServerBased", {"server_based"}, -1, 1, 0, {}, false},
    {"Error", {"error"}, -1, 1, 0, "[14003]", true},
    {"UnknownClient", {"unknownClient"}, -1, 1, 0, "[14029]", true},
    {"ProtocolVersion", {"protocolVersionNotSupported"}, -1, 1, 0, "[14028]", true},
    {"ConnectionRefused", {"connectionRefused"}, -1, 1, 0, "[14002]", true},
    {"NoTapiProvider", {"noTapiServiceProviderConfigured"}, -1, 1, 0, "[14007]", true},
    {"NotSupportedProvider", {"notSupportedTapiServiceProvider"}, -1, 1, 0, "[14014]", true},
    {"IncorrectConnection", {"incorrectConnection"}, -1, 1, 0, "[14020]", true},
    {"IncorrectDefault", {"incorrectDefault"}, -1, 1, 0, "[14019]", true},
    {"MissingConnection", {"missingConnection"}, -1, 1, 0, "[14000]", true},
};
INSTANTIATE_TEST_SUITE_P(Rows, TelephonyRetry, ::testing::ValuesIn(RetryRows),
                         [](const ::testing::TestParamInfo<RetryRow>& I) { return std::string(I.param.Name); });

// One failed try, then success. A random value of 2 on top of the base of 10 gives a 12 second
// pause, with one splash text per second from 12 down to 1. Connecting is shown once for each of
// the two tries. The result is false although the connection succeeded, so callers must not read
// it as failure.
TEST(TelephonyRetrySplash, CountDownTexts)
{
    FakeAgentWorld w;
    w.Telephony.Results = {"maxConcurrentConn", "ok"};
    w.RandomValue = 2; // 12 s
    TQxAgent agent(w.Facades());
    EXPECT_FALSE(agent.InitializeTelephony());
    const QStringList splash = w.J.With("splash: The system is busy.");
    ASSERT_EQ(splash.size(), 12);
    EXPECT_EQ(splash.first(), "splash: The system is busy.|Connection attempt 1 (of 10) failed - retrying in 12 seconds");
    EXPECT_EQ(splash.last(), "splash: The system is busy.|Connection attempt 1 (of 10) failed - retrying in 1 seconds");
    EXPECT_EQ(w.J.With("splash: |Connecting...").size(), 2);
    EXPECT_EQ(agent.GUIEngineAddress(), "127.0.0.1");
}

// Checks the mapping from refusal word to text without a start. noTapiServiceProviderConfigured
// gets the general text here, while the retry test expects [14007] for the same word from
// InitializeTelephony.
TEST(InitRefusalTexts, EveryWordOfTheTable)
{
    const std::pair<const char*, const char*> rows[] = {
        {"none", "[14003]"},          {"error", "[14003]"},
        {"unknownClient", "[14029]"}, {"protocolVersionNotSupported", "[14028]"},
        {"connectionRefused", "[14002]"}, {"maxConcurrentConn", "[14027]"},
        {"noTapiServiceProviderConfigured", "Undefined error, please try again"},
    };
    for (const auto& r : rows)
        EXPECT_TRUE(TQxAgent::InitRefusalText(QLatin1String(r.first)).endsWith(QLatin1String(r.second))) << r.first;
}

// The end of the start with telephony done: work level, pops, DTMF key.
struct StartRow {
    const char* Name;
    QString Telephony;
    bool Light;
    // A pop setting that is on brings the registration check and the popper into the start; with
    // no settings neither may appear.
    QMap<QString, QString> Settings;
    // What the registration check answers; false means the registration must run before the popper
    // is initialised.
    bool Registered;
    QStringList Expected; // port requests and popper/registration lines, in order
};
void PrintTo(const StartRow& R, std::ostream* Os) { *Os << R.Name; }

class StartPaths : public ::testing::TestWithParam<StartRow> {};

// Runs the whole Initialize with telephony answering at once, then compares the journal with the
// row. Lines logged by the start come first in journal order and the port's requests are appended,
// so the row fixes the order within each group, not between a popper line and a port request.
TEST_P(StartPaths, AfterTelephony)
{
    const StartRow& r = GetParam();
    FakeAgentWorld w;
    w.Telephony.Results = {r.Telephony};
    w.Telephony.Light = r.Light;
    w.Settings = r.Settings;
    w.Registration.Registered = r.Registered;
    auto facades = w.Facades();
    // Replaced before the agent is built from these facades. It connects nothing, only logs the
    // call and reports success so that the start goes on.
    facades.ConnectAndRegister = [&](TQxAgent&) {
        w.J.Add(QStringLiteral("session: ConnectAndRegister"));
        return true;
    };
    TQxAgent agent(facades);
    SetQxAgent(&agent);
    FakeGuiPort port(w.J, &agent);
    port.Start();
    agent.SetRequestHandler(&port);
    bool ok = false;
    try {
        ok = agent.Initialize();
    } catch (const std::exception& e) {
        ADD_FAILURE() << e.what();
    }
    EXPECT_TRUE(ok);
    QStringList got;
    // Socket lines are collected as well, so a server-based start that opened one would fail the
    // comparison.
    for (const QString& l : w.J.Lines())
        if (l.startsWith(QLatin1String("popper:")) || l.startsWith(QLatin1String("registration:")) ||
            l.startsWith(QLatin1String("user: OpenSocket")) || l.startsWith(QLatin1String("session:")))
            got << l;
    // The port's requests arrive on its thread: wait for the last one.
    ASSERT_TRUE(waitFor([&] { return w.J.With("port:").size() >= r.Expected.filter("port:").size(); }));
    got << w.J.With("port:");
    EXPECT_EQ(got, r.Expected);
    // The port is declared after the agent and so is destroyed first; the agent must let go of it
    // before that.
    agent.SetRequestHandler(nullptr);
}

// The first two rows differ only in light mode, which leaves out the DTMF key. The last two differ
// in the registration: when the check fails, a run is expected between the check and the popper's
// Init.
const StartRow StartRows[] = {
    // Server-based in light mode: no socket, no init request, no DTMF key.
    {"ServerBasedLight", "server_based", true, {}, true, {"session: ConnectAndRegister", "port: MSetWorkLevel"}},
    {"ServerBasedKeyAfterWorkLevel", "server_based", false, {}, true,
     {"session: ConnectAndRegister", "port: MSetWorkLevel", "port: MSetDtmfKey"}},
    {"PopOnRegistered", "server_based", true, {{"pop_after_answ", "on"}}, true,
     {"session: ConnectAndRegister", "registration: check", "popper: Init /etc/ixo/pop.js", "port: MSetWorkLevel"}},
    {"PopClassMissingRunsRegistration", "server_based", true, {{"pop_end_contact", "on"}}, false,
     {"session: ConnectAndRegister", "registration: check", "registration: run", "popper: Init /etc/ixo/pop.js",
      "port: MSetWorkLevel"}},
};
INSTANTIATE_TEST_SUITE_P(Rows, StartPaths, ::testing::ValuesIn(StartRows),
                         [](const ::testing::TestParamInfo<StartRow>& I) { return std::string(I.param.Name); });

// Client-based telephony: the GUI socket to the end point telephony chose, then the init request;
// an encrypted link gets its transport filter before the application-server connect.
struct ClientBasedRow {
    const char* Name;
    // Sent to the agent as encryptedTCPAgent in the reply to the init request.
    bool Encrypted;
    QString Filter; // the log-file link's filter id at the connect
};
void PrintTo(const ClientBasedRow& R, std::ostream* Os) { *Os << R.Name; }

class ClientBased : public ::testing::TestWithParam<ClientBasedRow> {};

// Plays a client-based start in which the port answers the init request, and captures the log-file
// link's filter id at the moment of the application-server connect, since setting it later would
// be too late for that connection.
TEST_P(ClientBased, SocketInitRequestAndTransportFilter)
{
    const ClientBasedRow& r = GetParam();
    // The filter id is global state, so it is emptied here and again at the end; otherwise the
    // encrypted row's id could carry over into another test.
    SetLogFilesInterceptGUID(QString());
    FakeAgentWorld w;
    w.Telephony.Results = {QStringLiteral("ok")};
    w.Telephony.Host = QStringLiteral("10.1.2.3");
    w.Telephony.ServerPort = 4711;
    auto facades = w.Facades();
    // A marker that matches neither row's expected filter, so the test also fails if the connect
    // is never called.
    QString filterAtConnect = QStringLiteral("unset");
    facades.ConnectAndRegister = [&](TQxAgent&) {
        w.J.Add(QStringLiteral("session: ConnectAndRegister"));
        filterAtConnect = LogFilesInterceptGUID();
        return true;
    };
    TQxAgent agent(facades);
    SetQxAgent(&agent);
    FakeGuiPort port(w.J, &agent);
    // Only the init request is answered; other requests pass through without a reply.
    port.OnRequest = [&](TQxMessage& M) {
        if (!dynamic_cast<MInitRequest*>(&M))
            return;
        auto reply = ServerMessage(QStringLiteral(
            "initRequest=[(result=ok~serverPingTime=30~timeoutRequestToServer=7~encryptedTCPAgent=%1~ssoEnabled=false"
            "~ssoEnforced=false~farlaneUrlCompanyName=\"\"~ssoAdfsEndpoint=\"\"~ssoCodeChallenge=\"\"~ssoLoopbackPort=0"
            "~ssoLoopbackPortSpan=0~ssoLoginTimeout=0~onlineHelpBaseUrl=\"\")~<\"10.1.2.3\"~4711>]")
                                       .arg(r.Encrypted ? "true" : "false"));
        M.SendReply(std::move(reply));
    };
    port.Start();
    agent.SetRequestHandler(&port);
    EXPECT_TRUE(agent.Initialize());
    const QStringList order = w.J.With("user: OpenSocket") + w.J.With("session:");
    EXPECT_EQ(order, (QStringList{"user: OpenSocket 10.1.2.3:4711", "session: ConnectAndRegister"}));
    EXPECT_LT(w.J.IndexOf("port: MInitRequest"), w.J.IndexOf("session: ConnectAndRegister"));
    // The reply's timeoutRequestToServer=7 is in seconds and TimeOut in milliseconds, so 7 becomes
    // 7000. This also shows that the reply was taken in.
    EXPECT_EQ(agent.TimeOut(), 7000);
    EXPECT_EQ(filterAtConnect, r.Filter);
    // Client-based: no DTMF key.
    ASSERT_TRUE(waitFor([&] { return !w.J.With("port: MSetWorkLevel").isEmpty(); }));
    EXPECT_TRUE(w.J.With("port: MSetDtmfKey").isEmpty());
    agent.SetRequestHandler(nullptr);
    // The agent is a local object, so the global pointer must not outlive it.
    SetQxAgent(nullptr);
    SetLogFilesInterceptGUID(QString());
}

// Without encryption the filter must stay empty at the connect; with it, the id must already be
// set.
const ClientBasedRow ClientBasedRows[] = {
    {"Plain", false, QString()},
    {"EncryptedTCP", true, QStringLiteral("{DCED4111-4268-4726-87C0-C4FC45592286}")},
};
INSTANTIATE_TEST_SUITE_P(Rows, ClientBased, ::testing::ValuesIn(ClientBasedRows),
                         [](const ::testing::TestParamInfo<ClientBasedRow>& I) { return std::string(I.param.Name); });

// Telephony and the connect both succeed, so the missing custom work levels alone must end the
// start: one box with [14030], a terminated application and EStartupAbort.
TEST(StartAbort, NoCustomWorkLevels)
{
    FakeAgentWorld w;
    w.Telephony.Results = {"server_based"};
    w.Telephony.Light = true;
    auto facades = w.Facades();
    facades.ConnectAndRegister = [](TQxAgent&) { return true; };
    TQxAgent agent(facades);
    FakeGuiPort port(w.J, &agent);
    port.Start();
    agent.SetRequestHandler(&port);
    // Changed after the agent is built, so the test relies on Initialize reading the current value
    // and not one kept from construction.
    w.User->CustomWorkLevels = false;
    EXPECT_THROW(agent.Initialize(), EStartupAbort);
    ASSERT_EQ(w.J.With("box: ").size(), 1);
    EXPECT_TRUE(w.J.With("box: ")[0].contains("[14030]"));
    EXPECT_TRUE(w.App.Terminated());
    agent.SetRequestHandler(nullptr);
}

} // namespace

} // namespace QxAgentStartTestFile
