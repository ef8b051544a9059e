// Operator messages: the handler's routing of stored-procedure results, the requests each change
// of a message makes, and add, change, restore and delete end to end through the agent object's
// handler against the simulated server, read back by "getOperatorMessages".
#include "agent/core/OperatorMessageRequestsU.h"
#include "agent/core/StoredProcedureHandlerU.h"

#include "agent/core/QxAgentU.h"
#include "agent/core/testsupport/AgentOnSimServer.h"
#include "agent/core/testsupport/FakeQxAgent.h"
#include "agent/link/AgentMessagesU.h"
#include "agent/link/EngineMessagesU.h"
#include "agent/link/GuiProtocolU.h"
#include "agent/link/protocol/ParserU.h"
#include "agent/model/OperatorMessagesU.h"

#include "QxCommon/QxDateTimeU.h"
#include "QxCommon/QxObjectListU.h"
#include "QxCommon/SysUtilsU.h"

#include "platform/registry/tests/TempHives.h"
#include "sim/ccserver/CcDirectory.h"
#include "sim/ccserver/CcServer.h"
#include "sim/ccserver/Scenario.h"

#include "testsupport/TestSupport.h"

#include <gtest/gtest.h>

// This file's own names, apart from those of the test files compiled with it.
namespace OperatorMessagesTestFile {

using namespace ixotest;

namespace {

std::unique_ptr<TQxMessage> Build(const QString& Text)
{
    RegisterAgentMessages();
    auto parsed = TParser().ParseMessage(Text);
    if (!parsed)
        throw std::runtime_error("fixture does not parse: " + Text.toStdString());
    return TGUIProtocol::APIToOwnerMsg(*parsed, nullptr);
}

// Builds the result from wire text, so the handler gets what the converter really makes. The
// default code 0 with no error text is a success. The function name "Save" is the one that shows
// up in the error told to the agent.
std::unique_ptr<MSpResult> Result(const QString& RequestId, int Code = 0, const QString& Error = QString())
{
    auto m = Build(QStringLiteral(R"({[event~ok~"F"]~spResult=[(name="p"~functionName="Save"~requestId=%1~)"
                                  R"(transactionId=""~lastPart=true~resultComplete=true~resultCode=%2~errorText="%3")~()~rows=[]]})")
                       .arg(LiteralAPIText(RequestId))
                       .arg(Code)
                       .arg(Error));
    // The cast is unchecked: it relies on the text above naming spResult. Ownership moves from the
    // general pointer to the typed one.
    return std::unique_ptr<MSpResult>(static_cast<MSpResult*>(m.release()));
}

// Turns a null request into "none", so a case that must send nothing can stand in the same table,
// compared as text, as one that sends.
QString Wire(const MCallStoredProc* R)
{
    if (!R)
        return QStringLiteral("none");
    // The request's data part as the port writes it.
    return TGUIProtocol::OwnerToAPIMsg(const_cast<MCallStoredProc*>(R))->Data()->APIText();
}

TEST(StoredProcedureHandler, Routing)
{
    std::vector<QString> informed;
    int sent = 0;
    bool fail = false;
    TStoredProcedureHandler h(
        [&](std::unique_ptr<TQxMessage>) {
            if (fail)
                throw std::runtime_error("down");
            ++sent;
        },
        [&](const QString& T) { informed.push_back(T); });
    QStringList seen;
    // Each handler notes its own letter and the id of the result, so "b1" says that the reply to
    // query 1 reached b.
    auto record = [&](const QString& Who) { return [&seen, Who](const MSpResult& R) { seen << Who + R.RequestId(); }; };
    EXPECT_EQ(h.MakeQuery("a", record("a"), std::make_unique<MCallStoredProc>("x")), 0U);
    EXPECT_EQ(h.MakeQuery("b", record("b"), std::make_unique<MCallStoredProc>("x")), 1U);
    EXPECT_EQ(h.MakeQuery("c", nullptr, std::make_unique<MCallStoredProc>("x")), 2U);
    // The failing send does not reach the caller as an exception, and the id 3 is used up all the
    // same. Of the four queries a, b and c stay pending; c counts although it has no handler.
    fail = true;
    EXPECT_EQ(h.MakeQuery("d", record("d"), std::make_unique<MCallStoredProc>("x")), 3U);
    EXPECT_EQ(h.PendingCount(), 3);
    EXPECT_EQ(sent, 3);
    // Query 1 is answered twice and b hears both, so a reply does not end the query. The rest
    // reach nobody: "x" is no number, 7 was not given out, 2 has no handler and 3 was dropped when
    // its send failed. None of them raises a message to the agent.
    for (const char* id : {"1", "1", "x", "7", "2", "3"})
        h.HandleReply(*Result(QString::fromLatin1(id)));
    // A failed result goes to the inform callback and not to the asker. The query stays pending
    // even so: the good result for the same id further down still reaches a.
    h.HandleReply(*Result("0", -4, "no such message"));
    EXPECT_EQ(seen, (QStringList{"b1", "b1"}));
    EXPECT_EQ(informed, (std::vector<QString>{"Save failed: no such message"}));
    h.HandleReply(*Result("0"));
    EXPECT_EQ(seen.last(), QStringLiteral("a0"));
}

struct RequestCase {
    const char* Name;
    bool Saved;
    const char* UserSource;  // "-": a saved message of source type "other"
    const char* Text;
    const char* Expected;
};

void PrintTo(const RequestCase& C, std::ostream* Os)
{
    *Os << C.Name;
}

class OperatorMessageRequests : public ::testing::TestWithParam<RequestCase> {};

TEST_P(OperatorMessageRequests, UpdateMessageText)
{
    const RequestCase& c = GetParam();
    const QString source = QString::fromLatin1(c.UserSource);
    std::unique_ptr<TOperatorMessage> m;
    // The source type follows from the source: "-" gives "other", an empty source "agent", and the
    // rest "userExtension". The id 17, the text "old" and the stop time come back in the expected
    // requests.
    if (c.Saved)
        m = std::make_unique<TOperatorMessage>(
            "u1", source, "17", source == "-" ? "other" : source.isEmpty() ? "agent" : "userExtension", "old",
            "20261215 18:00:00", "20261215 09:00:00", "agent2", "Corp");
    else
        m = TOperatorMessage::CreateEmpty("u1", source);
    // "Dir" is passed in every case, but of the expected requests just the new "marvin" one
    // carries it; the new "ad" one has an empty text in that place.
    auto r = UpdateMessageText(*m, QString::fromLatin1(c.Text), "Dir");
    EXPECT_EQ(Wire(r.get()), QString::fromLatin1(c.Expected));
    if (r) {
        // A new message counts as saved as soon as its request has been made, before a result has
        // come.
        EXPECT_TRUE(m->IsSaved());
    }
}

// Two questions choose the procedure: whether the message is saved, and whether it has a user
// source. A new text adds, a changed one changes and sends the old stop time along, an emptied one
// deletes by id alone. The request id is empty because these requests do not go through MakeQuery.
const RequestCase RequestCases[] = {
    {"NewAgent", false, "", "hi",
     R"(callStoredProc=[(name="AgentOperatorMessageAdd"~requestId="")~inParams=["u1"~"hi"~""]~outParams=[(name="message_id"~type="int")]])"},
    {"NewAdIsStoredAsOcs", false, "ad", "hi",
     R"(callStoredProc=[(name="UEOperatorMessageAdd2"~requestId="")~inParams=["u1"~"ocs"~""~"hi"~""]~outParams=[(name="message_id"~type="int")]])"},
    {"NewMarvinTakesTheDirectory", false, "marvin", "hi",
     R"(callStoredProc=[(name="UEOperatorMessageAdd2"~requestId="")~inParams=["u1"~"marvin"~"Dir"~"hi"~""]~outParams=[(name="message_id"~type="int")]])"},
    {"NewEmptySendsNothing", false, "ad", "", "none"},
    {"SavedSameText", true, "", "old", "none"},
    {"SavedAgentChanged", true, "", "new",
     R"(callStoredProc=[(name="AgentOperatorMessageChange"~requestId="")~inParams=["17"~"new"~"20261215 18:00:00"]])"},
    {"SavedUserChanged", true, "marvin", "new",
     R"(callStoredProc=[(name="UEOperatorMessageChange"~requestId="")~inParams=["17"~"new"~"20261215 18:00:00"]])"},
    {"SavedAgentCleared", true, "", "", R"(callStoredProc=[(name="AgentOperatorMessageDel"~requestId="")~inParams=["17"]])"},
    {"SavedUserCleared", true, "ad", "", R"(callStoredProc=[(name="UEOperatorMessageDel"~requestId="")~inParams=["17"]])"},
    {"OtherTypeSendsNothing", true, "-", "new", "none"},
};

INSTANTIATE_TEST_SUITE_P(Rows, OperatorMessageRequests, ::testing::ValuesIn(RequestCases),
                         [](const auto& I) { return std::string(I.param.Name); });

TEST(OperatorMessage, StopTimeRestoreDeleteAndOrder)
{
    TOperatorMessage m("u1", "", "17", "agent", "old", "20261215 18:00:00", "20261215 09:00:00", "agent2", "Corp");
    // Setting the stop time it already has makes no request. A different one sends the unchanged
    // text "old" with the new time, while the object keeps its old time.
    EXPECT_EQ(Wire(UpdateStopTime(m, m.StopTime()).get()), QStringLiteral("none"));
    const TDateTime later = EncodeDateTime(2026, 12, 16, 8, 0, 0, 0);
    EXPECT_EQ(Wire(UpdateStopTime(m, later).get()),
              QStringLiteral(R"(callStoredProc=[(name="AgentOperatorMessageChange"~requestId="")~inParams=["17"~"old"~"20261216 08:00:00"]])"));
    EXPECT_EQ(m.StopTime(), EncodeDateTime(2026, 12, 15, 18, 0, 0, 0));  // kept
    TOperatorMessage other("u1", "cmg", "18", "other", "t", "", "", "", "Corp");
    // Restoring adds the message anew from its source and text; the old id 18 is not sent.
    // Deleting the same message sends nothing but that id.
    EXPECT_EQ(Wire(Restore(other).get()),
              QStringLiteral(R"(callStoredProc=[(name="UEOperatorMessageAdd2"~requestId="")~inParams=["u1"~"cmg"~""~"t"~""]~outParams=[(name="message_id"~type="int")]])"));
    EXPECT_EQ(Wire(Delete(other).get()),
              QStringLiteral(R"(callStoredProc=[(name="UEOperatorMessageDel"~requestId="")~inParams=["18"]])"));
    // True one way and false the other, as a sort needs of its comparison.
    EXPECT_TRUE(OperatorMessageCompare(m, other));
    EXPECT_FALSE(OperatorMessageCompare(other, m));
    EXPECT_EQ(other.StopTimeHint(), QStringLiteral("Double click to set stop time"));
    EXPECT_EQ(m.StopTimeHint(), QStringLiteral("Stop time: %1\n\rCreated by: agent2\n\rCreate time: %2")
                                    .arg(DateTimeToLocalStr(m.StopTime()), DateTimeToLocalStr(m.LastChangedTime())));
    // The argument stands for the current time. On the day of the stop time the hour is enough;
    // seen from the day before, the date is shown too. A message without a stop time gives an
    // empty text.
    EXPECT_EQ(m.StopTimeAsLocalTimeString(EncodeDateTime(2026, 12, 15, 10, 0, 0, 0)), TimeToLocalStr(m.StopTime()));
    EXPECT_EQ(m.StopTimeAsLocalTimeString(EncodeDateTime(2026, 12, 14, 10, 0, 0, 0)), DateTimeToLocalStr(m.StopTime()));
    EXPECT_EQ(other.StopTimeAsLocalTimeString(), QString());
}

class OperatorMessagesOnServer : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The clock, the directory's handlers and the user name are in place before the server
        // listens, so the agent's connect already meets them. The clock gives the change times
        // that the tests read back, and "agent1" the name of the changer.
        Directory.SetNow(QStringLiteral("20261215 10:00:00"));
        Directory.Install(Server);
        // The connection's agent, as its registration would have named it.
        Server.On(QStringLiteral("connect"), [](ccsim::TCcSession& S) { S.SetUserName(QStringLiteral("agent1")); });
        ASSERT_TRUE(Server.Listen());
        Agent = std::make_unique<TQxAgent>(W.Facades());
        SetQxAgent(Agent.get());
        ASSERT_TRUE(ConnectAgentToServer(*Agent, Server));
        // Flattens an answer into one text: id|text|stop time|change time|changer, with a
        // semicolon between messages. A zero time becomes an empty field, and an answer without
        // messages an empty text. Each answer replaces the one before.
        W.Main.OnOperatorMessages = [this](const MOperatorMessages& M) {
            QStringList lines;
            for (int i = 0; i < M.OperatorMessageList().Count(); ++i) {
                const auto* o = static_cast<const TOperatorMessage*>(M.OperatorMessageList().Objects(i));
                auto t = [](TDateTime V) { return V == 0 ? QString() : DateTimeToDBDateTimeStr(V); };
                lines << QStringList{o->MessageId(), o->MessageText(), t(o->StopTime()), t(o->LastChangedTime()),
                                     o->LastChangingAgentName()}
                             .join(QLatin1Char('|'));
            }
            LastOperatorMessages = lines.join(QLatin1Char(';'));
        };
    }
    void TearDown() override { Agent.reset(); }
    QString LastOperatorMessages;

    // Sends through the agent's handler and waits for the result.
    std::unique_ptr<TKeyValueList> Run(std::unique_ptr<MCallStoredProc> R)
    {
        std::unique_ptr<TKeyValueList> out;
        Agent->StoredProcedureHandler()->MakeQuery("grid", [&](const MSpResult& M) {
            // The out parameters are copied because the result is lent for the call alone. A
            // refused procedure does not call this handler, so Run suits requests that must
            // succeed; with a refused one it would wait until the timeout and return null.
            out = TKeyValueList::CreateCopy(*M.OutParams());
        }, std::move(R));
        EXPECT_TRUE(waitFor([&] { return out != nullptr; }));
        return out;
    }
    // The server's messages for the person, as the agent reads them.
    QString ReadBack(const QString& UserId, const QString& Type, const QString& Source)
    {
        // Counted before the request goes out, so the wait below is for this request and not
        // satisfied by an earlier one.
        const int before = Server.Count(QStringLiteral("getOperatorMessages"));
        auto ask = std::make_unique<MGetOperatorMessages>(UserId, Type, QString(), QString());
        ask->FUserSource = Source;
        Agent->Send(std::move(ask));
        EXPECT_TRUE(Server.WaitForCount(QStringLiteral("getOperatorMessages"), before + 1));
        const int n = static_cast<int>(W.J.With("main: UpdateUserOperatorMessages").size());
        EXPECT_TRUE(waitFor([&] { return static_cast<int>(W.J.With("main: UpdateUserOperatorMessages").size()) > n; }));
        return LastOperatorMessages;
    }

    TTempHives Hives;
    // Outlives the server, whose thread answers from it until it stops.
    ccsim::TCcDirectory Directory;
    ccsim::TCcServer Server;
    FakeAgentWorld W;
    std::unique_ptr<TQxAgent> Agent;
};

TEST_F(OperatorMessagesOnServer, AddChangeDeleteAndAMissingMessage)
{
    auto m = TOperatorMessage::CreateEmpty("agent2", QString());
    auto out = Run(UpdateMessageText(*m, "Back at 3", QString()));
    ASSERT_TRUE(out);
    const QString id = out->GetAsString(QStringLiteral("message_id"));
    EXPECT_FALSE(id.isEmpty());
    // The request carried neither a time nor a name. The server adds both, the time from the
    // directory's clock and the changer from the connection's user. The field between the two bars
    // is the stop time, not set yet.
    EXPECT_EQ(ReadBack("agent2", "agent", QString()), QStringLiteral("%1|Back at 3||20261215 10:00:00|agent1").arg(id));

    // Built again with the id the server gave, since changing and deleting go by that id.
    TOperatorMessage saved("agent2", "", id, "agent", "Back at 3", "", "", "", "");
    // Moving the clock an hour on makes the second read-back tell the change from the adding: the
    // change time must now be 11:00.
    Directory.SetNow(QStringLiteral("20261215 11:00:00"));
    Run(UpdateStopTime(saved, EncodeDateTime(2026, 12, 15, 15, 0, 0, 0)));
    EXPECT_EQ(ReadBack("agent2", "agent", QString()),
              QStringLiteral("%1|Back at 3|20261215 15:00:00|20261215 11:00:00|agent1").arg(id));
    Run(UpdateMessageText(saved, QString(), QString()));
    EXPECT_EQ(ReadBack("agent2", "agent", QString()), QString());

    // The message is gone: the server refuses, the agent is told, the asker hears nothing.
    bool called = false;
    // Goes to the handler directly, as Run would wait for a callback that a refusal does not
    // bring. The wait is for the agent's information instead.
    Agent->StoredProcedureHandler()->MakeQuery("grid", [&](const MSpResult&) { called = true; }, Delete(saved));
    ASSERT_TRUE(waitFor([&] { return !W.J.With("info(").isEmpty(); }));
    EXPECT_FALSE(called);
    EXPECT_EQ(W.J.With("info(").first(),
              QStringLiteral("info(,0): AgentOperatorMessageDel failed: Operator message %1 does not exist").arg(id));
}

// A scenario's "opmsg" line leaves a message the agent reads back as one added by its changer;
// an unknown agent or a missing text refuses the line.
TEST_F(OperatorMessagesOnServer, AScenarioLineLeavesAMessage)
{
    Directory.SeedFixture();
    // Gives "ok" or the error text, so accepted and refused lines are compared in the same way.
    auto load = [this](const char* Text) {
        quint16 port = 0;
        QString error;
        return ccsim::LoadScenario(Server, QString::fromUtf8(Text), port, error) ? QStringLiteral("ok") : error;
    };
    // The first name is the person the message is for, the second the one who left it. The rest of
    // the line, with its spaces and comma, is the text.
    EXPECT_EQ(load("opmsg agent2 agent3 Back at three, call my mobile"), QStringLiteral("ok"));
    const QString read = ReadBack("agent2", "agent", QString());
    // The id is not known beforehand, so the end is compared. The next check makes sure that
    // something stands before the first bar.
    EXPECT_TRUE(read.endsWith(QStringLiteral("|Back at three, call my mobile||20261215 10:00:00|agent3"))) << read.toStdString();
    EXPECT_FALSE(read.startsWith(QLatin1Char('|'))) << "the message has its id";
    const std::vector<std::pair<const char*, const char*>> refused = {
        {"opmsg nobody agent3 Hello", "line 1: no person agent nobody"},
        {"opmsg agent2 agent3", "line 1: an operator message needs a text"},
    };
    for (const auto& [line, reason] : refused)
        EXPECT_EQ(load(line), QString::fromUtf8(reason)) << line;
    EXPECT_EQ(ReadBack("agent2", "agent", QString()), read) << "a refused line leaves nothing";
}

} // namespace

} // namespace OperatorMessagesTestFile
