// The simulated dialer over a bare socket: each request is the agent's own message as its port
// writes it, each answer is read back by the agent's own message readers; the dialer is installed
// by scenario lines, as the programs install it.
#include "sim/ccserver/CcContactModel.h"
#include "sim/ccserver/CcDialer.h"
#include "sim/ccserver/CcServer.h"
#include "sim/ccserver/Scenario.h"
#include "sim/ccserver/tests/SocketReading.h"

#include "agent/link/AgentMessagesU.h"
#include "agent/link/EngineMessagesU.h"
#include "agent/link/GuiProtocolU.h"
#include "agent/link/QxSocketU.h"
#include "agent/link/protocol/ParserU.h"

#include "QxCommon/AgentConstantsU.h"
#include "testsupport/TestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <ostream>

// This file's own names, apart from those of the test files compiled with it.
namespace CcDialerTestFile {

using namespace ccsim;

namespace {

// The keep-alive and its reply are compared byte for byte, both where Read drops the reply and
// where the test waits for it. The reply must therefore match the server's spelling exactly. If it
// did not, the wait's condition could not hold and the reply would be listed as an extra answer.
const QByteArray KeepAlive = QByteArrayLiteral(R"({[event~ok~"F"]~keepAlive=[]})");
const QByteArray KeepAliveReply = QByteArrayLiteral(R"({[reply~ok~"F"]~keepAlive=[]})");

// Takes an rvalue so that a step can pass a message built in place. The message is first turned
// into its API form, and the parser then writes that as text.
QByteArray Wire(TQxMessage&& Request)
{
    const std::unique_ptr<TVevodavevMsg> api = TGUIProtocol::OwnerToAPIMsg(&Request);
    return TParser().MakeSendMessage(*api).toUtf8();
}

// One message as the agent reads it: the dialer's functions and domain of a state.
QString Describe(TQxMessage& M)
{
    // Worked out before the type is known, so whatever is passed in has to be a TMsgToQxAgent.
    // Only the state and the refusal print it.
    const QString unlock = QStringLiteral(" unlock=%1").arg(static_cast<TMsgToQxAgent&>(M).Unlocking() ? 1 : 0);
    if (auto* s = dynamic_cast<MState*>(&M)) {
        QString t = QStringLiteral("state") + unlock;
        // Each part of a state is printed only when the message carries it, so a part that is
        // missing shows as a difference from the expected line.
        if (s->FunctionData())
            t += QStringLiteral(" dialer=") + s->FunctionData()->DialerDomain;
        // The order here, not the order in the message, sets the order of the words in the
        // expected lines. An active function that is not in this table leaves no trace in the
        // text, so the rows say nothing about it.
        static const std::pair<int, const char*> dialer[] = {
            {afConnectDialer, "connectDialer"}, {afDialerConnecting, "dialerConnecting"},
            {afVerifyDialerConnection, "verifyDialerConnection"}, {afShowCampStat, "showCampStat"},
            {afDialerCalling, "dialerCalling"}, {afVerifyDialerDisconnected, "verifyDialerDisconnected"}};
        for (const auto& [f, name] : dialer)
            if (s->FunctionList() && s->FunctionList()->IsActive(f))
                t += QLatin1Char(' ') + QLatin1String(name);
        if (const TWorkLevelData* w = s->WorkLevelData())
            t += QStringLiteral(" callCampDialer=") + w->CallCampDialer;
        return t;
    }
    // Only domains of callCampDialer are listed, in message order, each as name=1 or name=0, as in
    // "domains Spring=1 Winter=0". With no such domain the text is just "domains".
    if (auto* d = dynamic_cast<MServiceDomainStatus*>(&M)) {
        QString t = QStringLiteral("domains");
        for (int i = 0; i < d->ServiceCount(); ++i)
            for (int j = 0; j < d->DomainCount(i); ++j)
                if (d->Services(i) == QLatin1String("callCampDialer"))
                    t += QStringLiteral(" %1=%2").arg(d->Domains(i, j)).arg(d->DomainState(i, j) ? 1 : 0);
        return t;
    }
    if (auto* c = dynamic_cast<MCampInfo*>(&M))
        return QStringLiteral("campinfo %1 %2").arg(c->CallsInProgress()).arg(c->ReadyAgents());
    if (auto* f = dynamic_cast<MOpFailed*>(&M))
        return QStringLiteral("failed ") + f->Funct() + QLatin1Char(' ') + f->Reason() + unlock;
    // A message of any other class is still listed, by its class name, so an unexpected one breaks
    // the comparison instead of vanishing.
    return QStringLiteral("other ") + M.ClassName();
}

// The messages in Buffer as the agent reads them, without the keep-alive's reply.
QStringList Read(const QByteArray& Buffer)
{
    // Every call starts over with a new parser and its own copy of the bytes. The result depends
    // on Buffer alone, and the test can call this repeatedly on a buffer that is still growing.
    QStringList out;
    QByteArray rest = Buffer, pending;
    QString text;
    TParser parser;
    while (parser.GetNextMsg(text, rest, pending)) {
        // Dropped before parsing, so the marker never counts towards the number of answers a step
        // waits for.
        if (text.toUtf8() == KeepAliveReply)
            continue;
        auto api = parser.ParseMessage(text);
        // Text that does not parse, or parses to nothing the agent knows, gives a null msg and is
        // listed as "unreadable" with its raw text.
        auto msg = api ? TGUIProtocol::APIToOwnerMsg(*api, nullptr) : nullptr;
        out << (msg ? Describe(*msg) : QStringLiteral("unreadable ") + text);
    }
    return out;
}

// "disconnect" and "campinfo" are carried out on the dialer object, not sent over the socket, so
// they add nothing to a row's Recorded list.
struct Step {
    // "connect NAME" ("connect" alone: the personal queue), "verify true|false", "disconnect",
    // "campinfo CALLS READY", "domains".
    const char* Do;
    // The answers, one per line; "": none.
    const char* Answers;
};
// Name becomes part of the test's name, so it must be unique and hold only characters that
// GoogleTest accepts there. Steps run in order on one connection, so each one starts from the
// state the last one left.
struct DialerRow {
    const char* Name;
    const char* Scenario; // lines after "contacts on"
    std::vector<Step> Steps;
    // The requests as the model recorded them ("connectDialer domainName=Spring", ...).
    const char* Recorded;
};
// GoogleTest finds this by argument lookup and prints the row's name in place of its raw bytes.
void PrintTo(const DialerRow& R, std::ostream* Os) { *Os << R.Name; }

// An accepted connect gives two states: dialerConnecting with unlock=1, then
// verifyDialerConnection with unlock=0. The agent's verify decides what follows: true leads to
// dialerCalling, false back to connectDialer with the domain notConnected. A disconnect also waits
// for a verify, as the first row shows. Plain "dialer on" accepts Spring and Winter, although
// Winter is reported as 0, and refuses Autumn; a campaigns= list replaces that set. Refused and
// unanswered requests are expected in Recorded too.
const DialerRow Rows[] = {
    {"CampaignConnectedVerifiedAndDisconnected",
     "dialer on delay=20",
     {{"domains", "domains Spring=1 Winter=0"},
      {"connect Spring", "state unlock=1 dialer=Spring dialerConnecting callCampDialer=true\n"
                         "state unlock=0 dialer=Spring verifyDialerConnection callCampDialer=true"},
      {"verify true", "state unlock=1 dialer=Spring showCampStat dialerCalling callCampDialer=true"},
      {"campinfo 3 2", "campinfo 3 2"},
      {"disconnect", "state unlock=0 dialer=Spring verifyDialerDisconnected callCampDialer=true"},
      {"verify false", "state unlock=1 dialer=notConnected connectDialer callCampDialer=true"}},
     "getServiceDomainStatus\nconnectDialer domainName=Spring\ndialerConnectionVerified connected=true\n"
     "dialerConnectionVerified connected=false"},
    {"PersonalQueueIsUndefined",
     "dialer on",
     {{"connect", "state unlock=1 dialer=undefined dialerConnecting callCampDialer=true\n"
                  "state unlock=0 dialer=undefined verifyDialerConnection callCampDialer=true"},
      {"verify true", "state unlock=1 dialer=undefined showCampStat dialerCalling callCampDialer=true"}},
     "connectDialer\ndialerConnectionVerified connected=true"},
    {"NoConnectionSelectsAgain",
     "dialer on",
     {{"connect Winter", "state unlock=1 dialer=Winter dialerConnecting callCampDialer=true\n"
                         "state unlock=0 dialer=Winter verifyDialerConnection callCampDialer=true"},
      {"verify false", "state unlock=1 dialer=notConnected connectDialer callCampDialer=true"},
      {"connect Spring", "state unlock=1 dialer=Spring dialerConnecting callCampDialer=true\n"
                         "state unlock=0 dialer=Spring verifyDialerConnection callCampDialer=true"}},
     "connectDialer domainName=Winter\ndialerConnectionVerified connected=false\nconnectDialer domainName=Spring"},
    {"CampaignTheDialerDoesNotRunIsRefused",
     "dialer on",
     {{"connect Autumn", "failed connectDialer notAllowed unlock=1"}},
     "connectDialer domainName=Autumn"},
    {"SecondConnectWhileConnectingIsRefused",
     "dialer on",
     {{"connect Spring", "state unlock=1 dialer=Spring dialerConnecting callCampDialer=true\n"
                         "state unlock=0 dialer=Spring verifyDialerConnection callCampDialer=true"},
      {"connect Winter", "failed connectDialer notAllowed unlock=1"}},
     "connectDialer domainName=Spring\nconnectDialer domainName=Winter"},
    {"ScriptedRefusalOnce",
     "dialer on\nscript connectDialer refuse busy 1",
     {{"connect Spring", "failed connectDialer busy unlock=1"},
      {"connect Spring", "state unlock=1 dialer=Spring dialerConnecting callCampDialer=true\n"
                         "state unlock=0 dialer=Spring verifyDialerConnection callCampDialer=true"}},
     "connectDialer domainName=Spring\nconnectDialer domainName=Spring"},
    {"ScriptedSilence",
     "dialer on\nscript dialerConnectionVerified silence",
     {{"connect Spring", "state unlock=1 dialer=Spring dialerConnecting callCampDialer=true\n"
                         "state unlock=0 dialer=Spring verifyDialerConnection callCampDialer=true"},
      {"verify true", ""}},
     "connectDialer domainName=Spring\ndialerConnectionVerified connected=true"},
    {"CampaignsFromTheScenario",
     "dialer on campaigns=Autumn:on,Spring:off",
     {{"domains", "domains Autumn=1 Spring=0"},
      {"connect Winter", "failed connectDialer notAllowed unlock=1"},
      {"connect Autumn", "state unlock=1 dialer=Autumn dialerConnecting callCampDialer=true\n"
                         "state unlock=0 dialer=Autumn verifyDialerConnection callCampDialer=true"}},
     "getServiceDomainStatus\nconnectDialer domainName=Winter\nconnectDialer domainName=Autumn"},
};

// Holds no state: the server and the socket are made in the test body, so nothing passes from one
// row to the next.
class Dialer : public ::testing::TestWithParam<DialerRow> {};

TEST_P(Dialer, AnswersAsTheAgentReadsThem)
{
    const DialerRow& r = GetParam();
    RegisterAgentMessages();
    TCcServer server;
    quint16 port = 0;
    QString error;
    // The dialer's lines need "contacts on" before them, which DialerScenario checks below, so it
    // is put in front of every row's scenario.
    ASSERT_TRUE(LoadScenario(server, QStringLiteral("contacts on\n") + QString::fromUtf8(r.Scenario), port, error))
        << error.toStdString();
    ASSERT_TRUE(server.Listen());
    TQxSocket socket;
    ASSERT_EQ(socket.DoStartCom(QStringLiteral("127.0.0.1"), server.Port()), 0);
    // The client's side can be connected before the server has taken the connection, so the steps
    // wait for the server's own view of it.
    ASSERT_TRUE(ixotest::waitFor([&server] { return server.Connected(); }));
    const std::shared_ptr<TCcDialer> dialer = ScenarioDialer(server);
    ASSERT_TRUE(dialer);

    for (const Step& step : r.Steps) {
        SCOPED_TRACE(step.Do);
        const QStringList w = QString::fromUtf8(step.Do).split(QLatin1Char(' '));
        QByteArray request;
        // value(1) gives an empty string when the word is missing, so "connect" alone sends an
        // empty domain, the personal queue. Such a request is recorded as "connectDialer" with no
        // field.
        if (w[0] == QLatin1String("connect"))
            request = Wire(MConnectDialer(w.value(1)));
        else if (w[0] == QLatin1String("verify"))
            request = Wire(MDialerConnectionVerified(w.value(1) == QLatin1String("true")));
        else if (w[0] == QLatin1String("domains"))
            request = Wire(MGetServiceDomainStatus());
        else if (w[0] == QLatin1String("disconnect"))
            dialer->Disconnect();
        else if (w[0] == QLatin1String("campinfo"))
            dialer->CampInfo(w.value(1).toInt(), w.value(2).toInt());
        // Empty for the steps that have already acted on the dialer directly; only the keep-alive
        // is sent for them.
        if (!request.isEmpty()) {
            ASSERT_EQ(socket.DoSendData(request, false), 0);
        }
        // A keep-alive behind it: its reply comes after every immediate answer, so silence is seen
        // without waiting for it; a later answer (the verifying state) is waited for by its count.
        ASSERT_EQ(socket.DoSendData(KeepAlive, false), 0);
        const QString answers = QString::fromUtf8(step.Answers);
        // One more than the line breaks: the two states after "connect Spring" hold one break, so
        // want is 2. Empty text is handled apart, as it would otherwise count as one answer.
        const qsizetype want = answers.isEmpty() ? 0 : answers.count(QLatin1Char('\n')) + 1;
        // Both conditions are needed. The count alone would hold at once when want is 0, and a
        // reply left unread would end the next step's wait too early. The reply alone can arrive
        // before the delayed verifying state. Surplus answers already read also end the wait and
        // then fail the comparison.
        const QByteArray buffer = ccsim::test::ReadUntil(socket, [want](const QByteArray& All) {
            return All.contains(KeepAliveReply) && Read(All).size() >= want;
        });
        // Compares the whole list, order included. A mismatch does not stop the row, so later
        // steps and the recorded requests are still checked.
        EXPECT_EQ(Read(buffer).join(QLatin1Char('\n')), answers);
    }
    QStringList recorded;
    // Rebuilds each request as its identifier followed by name=value pairs, such as
    // "dialerConnectionVerified connected=true", in the order received.
    for (const TCcRequest& q : ScenarioContactModel(server)->Received()) {
        QString t = q.Identifier;
        for (const auto& [name, value] : q.Fields)
            t += QLatin1Char(' ') + name + QLatin1Char('=') + value;
        recorded << t;
    }
    EXPECT_EQ(recorded.join(QLatin1Char('\n')), QString::fromUtf8(r.Recorded));
}

INSTANTIATE_TEST_SUITE_P(Table, Dialer, ::testing::ValuesIn(Rows),
                         [](const ::testing::TestParamInfo<DialerRow>& I) { return std::string(I.param.Name); });

TEST(DialerScenario, WordsItDoesNotKnowAreErrors)
{
    // Every text must fail as a whole, even where its first line is valid: "dialer on" is
    // accepted, but "delay=x" after it is not. The last entry has no "dialer on" line before it.
    const char* const bad[] = {"dialer on\ndialer on delay=x", "dialer on campaigns=Spring", "dialer off",
                               "dialer on\non connect dialer hangup", "dialer on\non connect campinfo 3",
                               "on connect dialer disconnect"};
    for (const char* text : bad) {
        // A new server for each text, so lines accepted before an error cannot affect the next
        // one.
        TCcServer server;
        quint16 port = 0;
        QString error;
        EXPECT_FALSE(LoadScenario(server, QStringLiteral("contacts on\n") + QString::fromUtf8(text), port, error)) << text;
        EXPECT_FALSE(error.isEmpty()) << text;
    }
    // Without "contacts on" even a plain "dialer on" is refused, and the error has to name the
    // line that is needed.
    TCcServer bare;
    quint16 port = 0;
    QString error;
    EXPECT_FALSE(LoadScenario(bare, QStringLiteral("dialer on"), port, error));
    EXPECT_TRUE(error.contains(QStringLiteral("contacts on"))) << error.toStdString();
}

} // namespace

} // namespace CcDialerTestFile
