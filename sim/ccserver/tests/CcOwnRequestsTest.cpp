// The contact model's answers to the agent's own requests (work level, end of wrap-up, service and
// domain status, log-out status), over a bare socket: each request is the agent's own message as its
// port writes it, each answer is read back by the agent's own message readers.
#include "sim/ccserver/CcContactModel.h"
#include "sim/ccserver/CcServer.h"
#include "sim/ccserver/Scenario.h"
#include "sim/ccserver/tests/SocketReading.h"

#include "agent/link/AgentMessagesU.h"
#include "agent/link/EngineMessagesU.h"
#include "agent/link/GuiProtocolU.h"
#include "agent/link/QxSocketU.h"
#include "agent/link/protocol/ParserU.h"

#include "testsupport/TestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>

// This file's own names, apart from those of the test files compiled with it.
namespace CcOwnRequestsTestFile {

using namespace ccsim;

namespace {

// Has to match the server's reply byte for byte: the test reads until it appears, checks that the
// data ends with it and cuts off exactly its length.
const QByteArray KeepAliveReply = QByteArrayLiteral(R"({[reply~ok~"F"]~keepAlive=[]})");

// The agent's request as its port puts it on the wire.
QByteArray Wire(std::unique_ptr<TQxMessage> Request)
{
    const std::unique_ptr<TVevodavevMsg> api = TGUIProtocol::OwnerToAPIMsg(Request.get());
    return TParser().MakeSendMessage(*api).toUtf8();
}

// Makes the request from the services that are on. All five are sent each time, the others as
// "false": with only callIncPush in the list, that one goes out as "true" and the remaining four
// as "false".
std::unique_ptr<TQxMessage> WorkLevel(const QStringList& On, const QString& Custom)
{
    static const char* const services[] = {"callIncInquiry", "callIncPush", "emailIncPush", "chatIncPush",
                                           "callCampDialer"};
    TKeyValueList list;
    for (const char* s : services) {
        const QString name = QLatin1String(s);
        const qsizetype i = On.indexOf(name);
        // "personal" counts as on, as the window reads it.
        list.SetAsIdentifier(name, i < 0 ? QStringLiteral("false")
                                         : name == QLatin1String("emailIncPush") ? QStringLiteral("personal")
                                                                                 : QStringLiteral("true"));
    }
    // The one domain is there to fill the field; Describe prints no domains for a state, so the
    // expected answers do not show it.
    return std::make_unique<MSetWorkLevel>(list, QStringList{QStringLiteral("d_old")}, Custom);
}

QString LevelWord(TWorkLevel L)
{
    switch (L) {
    case wlQueue: return QStringLiteral("queue");
    case wlInquiry: return QStringLiteral("inquiry");
    case wlPrivate: return QStringLiteral("private");
    default: return QStringLiteral("unknown");
    }
}

// One answer as the agent reads it.
QString Describe(TQxMessage& M)
{
    // The cast is not checked at run time, so only messages meant for the agent, which derive from
    // TMsgToQxAgent, may be passed in.
    const QString unlock = QStringLiteral(" unlock=%1").arg(static_cast<TMsgToQxAgent&>(M).Unlocking() ? 1 : 0);
    // Words are added only for the records the state carries. A missing record thus shows as
    // missing words, as in the wrap-up rows, whose expected text ends before any level.
    if (auto* s = dynamic_cast<MState*>(&M)) {
        QString t = QStringLiteral("state ") + s->StateName() + unlock;
        if (s->AgentStatus())
            t += QStringLiteral(" status=") + s->AgentStatus()->AgentStatus;
        // Of the function list only entries 33 and 34 are printed, as 1 or 0, under the names of
        // the two requests that the rows are about.
        if (s->FunctionList())
            t += QStringLiteral(" setWorkLevel=%1 terminateWrapup=%2")
                     .arg(s->FunctionList()->IsActive(33))
                     .arg(s->FunctionList()->IsActive(34));
        if (s->ContactList())
            t += QStringLiteral(" contacts=%1").arg(s->ContactList()->Count());
        // Values that were not sent are empty and print as nothing after the "=", as in
        // "callIncPush=" where the level is inquiry.
        if (const TWorkLevelData* w = s->WorkLevelData())
            t += QStringLiteral(" level=%1 custom=%2 inquiry=%3 callIncPush=%4 emailIncPush=%5 chatIncPush=%6")
                     .arg(LevelWord(w->WorkLevel), w->CustomWorkLevel, w->CallIncInq, w->CallIncPush, w->EmailIncPush,
                          w->ChatIncPush);
        return t;
    }
    if (auto* d = dynamic_cast<MServiceDomainStatus*>(&M)) {
        QString t = QStringLiteral("domains") + unlock;
        // Prints one word for each pair of service and domain. A service without domains adds
        // nothing, which is why callOutPull, set in one of the rows, is not in its expected text.
        for (int i = 0; i < d->ServiceCount(); ++i)
            for (int j = 0; j < d->DomainCount(i); ++j)
                t += QStringLiteral(" %1:%2=%3").arg(d->Services(i), d->Domains(i, j)).arg(d->DomainState(i, j) ? 1 : 0);
        return t;
    }
    if (auto* l = dynamic_cast<MLogoutStatus*>(&M))
        return QStringLiteral("logout ") + l->Result() + unlock;
    if (auto* f = dynamic_cast<MOpFailed*>(&M))
        return QStringLiteral("failed ") + f->Funct() + QLatin1Char(' ') + f->Reason() + unlock;
    // Gives an unforeseen answer a line of its own, so that it breaks the comparison and names its
    // class.
    return QStringLiteral("other ") + M.ClassName();
}

// One row makes one test: a way to set up the server, a request, and the answers as Describe
// writes them.
struct OwnRow {
    // Becomes part of the test's name, so it must be unique and may hold only letters, digits and
    // underscores.
    const char* Name;
    // Scenario lines after "contacts on"; nullptr: the model is made in C++ and Setup runs on it.
    const char* Scenario;
    // May be empty, and is looked at only when there is no scenario.
    std::function<void(TCcContactModel&)> Setup;
    // Called more than once per test, for the sending and again for the identifier, so it has to
    // make a new message each time.
    std::function<std::unique_ptr<TQxMessage>()> Request;
    // Each answer the agent reads, in order, one per line; empty: none at all.
    const char* Answers;
};
// GoogleTest finds this function by the type of its argument and uses it to print a parameter;
// without it the row would appear as raw bytes.
void PrintTo(const OwnRow& R, std::ostream* Os) { *Os << R.Name; }

// A contact that is already in wrap-up. With id 7, a request to end 7 leaves no contacts and the
// state ready, while a request to end 8 leaves the contact and the wrapup state as they were.
TCcContact WrapupCall(int Id)
{
    TCcContact c;
    c.ContactId = Id;
    c.Status = QStringLiteral("wrapup");
    c.Type = QStringLiteral("inbound");
    return c;
}

// The level follows from the services sent: none gives private, callIncInquiry alone gives
// inquiry, and a list with callIncPush or chatIncPush in it gives queue. The custom word comes
// back unchanged.
const OwnRow Rows[] = {
    {"WorkLevelQueueEchoesServicesAndLevel", nullptr, nullptr,
     [] { return WorkLevel({QStringLiteral("callIncInquiry"), QStringLiteral("callIncPush"), QStringLiteral("emailIncPush")},
                           QStringLiteral("cwlQueue")); },
     "state ready unlock=1 status=ready setWorkLevel=1 terminateWrapup=0 contacts=0 level=queue custom=cwlQueue "
     "inquiry=true callIncPush=true emailIncPush=personal chatIncPush=false"},
    {"WorkLevelInquiryAlone", nullptr, nullptr,
     [] { return WorkLevel({QStringLiteral("callIncInquiry")}, QStringLiteral("cwlInquiry")); },
     "state ready unlock=1 status=ready setWorkLevel=1 terminateWrapup=0 contacts=0 level=inquiry custom=cwlInquiry "
     "inquiry=true callIncPush= emailIncPush= chatIncPush="},
    {"WorkLevelNoServiceIsPrivate", nullptr, [](TCcContactModel& M) { M.SetPaused(true); },
     [] { return WorkLevel({}, QStringLiteral("cwlPrivate")); },
     "state paused unlock=1 status=paused setWorkLevel=1 terminateWrapup=0 contacts=0 level=private custom=cwlPrivate "
     "inquiry= callIncPush= emailIncPush= chatIncPush="},
    {"WorkLevelRefused", nullptr, [](TCcContactModel& M) { M.Script(QStringLiteral("setWorkLevel"), TCcAnswerKind::Refuse); },
     [] { return WorkLevel({QStringLiteral("callIncPush")}, QStringLiteral("cwlQueue")); },
     "failed setWorkLevel notAllowed unlock=1"},
    {"TerminateWrapupEndsTheContact", nullptr, [](TCcContactModel& M) { M.SetContacts({WrapupCall(7)}); },
     [] { return std::make_unique<MTerminateWrapup>(7); },
     "state ready unlock=1 status=ready setWorkLevel=1 terminateWrapup=0 contacts=0"},
    {"TerminateWrapupOfAnotherContactKeepsWrapup", nullptr, [](TCcContactModel& M) { M.SetContacts({WrapupCall(7)}); },
     [] { return std::make_unique<MTerminateWrapup>(8); },
     "state wrapup unlock=1 status=wrapup setWorkLevel=1 terminateWrapup=1 contacts=1"},
    {"ServiceDomainStatusOfTheApplicationServer", nullptr, nullptr, [] { return std::make_unique<MGetServiceDomainStatus>(); },
     "domains unlock=1 callIncPush:d_support=1 emailIncPull:d_mail=0 callCampDialer:ag_callcampdial=1"},
    {"ServiceDomainStatusAsSet", nullptr,
     [](TCcContactModel& M) {
         // The two domains have different states and come back in the order set, so swapped or
         // merged entries would show.
         M.SetServiceDomains({{QStringLiteral("chatIncPush"), {{QStringLiteral("c_web"), false}, {QStringLiteral("c_app"), true}}},
                              {QStringLiteral("callOutPull"), {}}});
     },
     [] { return std::make_unique<MGetServiceDomainStatus>(); }, "domains unlock=1 chatIncPush:c_web=0 chatIncPush:c_app=1"},
    {"LogoutStatusUnscriptedIsSilence", nullptr, nullptr, [] { return std::make_unique<MLogoutStatusRequest>(); }, ""},
    {"LogoutStatusAsSet", nullptr, [](TCcContactModel& M) { M.SetLogoutResult(QStringLiteral("lastAgent")); },
     [] { return std::make_unique<MLogoutStatusRequest>(); }, "logout lastAgent unlock=1"},
    {"LogoutStatusScriptedWordOnce", "on logoutStatusRequest logout parkedContacts", nullptr,
     [] { return std::make_unique<MLogoutStatusRequest>(); }, "logout parkedContacts unlock=1"},
    {"LogoutStatusScriptedSilence", "script logoutStatusRequest silence", nullptr,
     [] { return std::make_unique<MLogoutStatusRequest>(); }, ""},
    {"WorkLevelFromScenarioModel", "", nullptr,
     [] { return WorkLevel({QStringLiteral("chatIncPush")}, QStringLiteral("cwlChat")); },
     "state ready unlock=1 status=ready setWorkLevel=1 terminateWrapup=0 contacts=0 level=queue custom=cwlChat "
     "inquiry=false callIncPush=false emailIncPush=false chatIncPush=true"},
};

class OwnRequests : public ::testing::TestWithParam<OwnRow> {};

// Sends one request over a real connection and compares all that comes back before the
// keep-alive's reply with the row's text. Rows that expect silence take the same path and end with
// an empty text.
TEST_P(OwnRequests, AnswerAsTheAgentReadsThem)
{
    const OwnRow& r = GetParam();
    RegisterAgentMessages();
    TCcServer server;
    // Declared after the server, which it refers to, so that it is destroyed first. It stays null
    // for rows with a scenario.
    std::unique_ptr<TCcContactModel> model;
    // An empty string is not null: the row with "" takes this branch and runs on "contacts on"
    // alone.
    if (r.Scenario) {
        quint16 port = 0;
        QString error;
        ASSERT_TRUE(LoadScenario(server, QStringLiteral("contacts on\n") + QString::fromUtf8(r.Scenario), port, error))
            << error.toStdString();
    } else {
        // Made and set up before the server listens, so no request can meet a half-prepared model.
        model = std::make_unique<TCcContactModel>(server);
        if (r.Setup)
            r.Setup(*model);
    }
    ASSERT_TRUE(server.Listen());
    TQxSocket socket;
    ASSERT_EQ(socket.DoStartCom(QStringLiteral("127.0.0.1"), server.Port()), 0);
    // The client's connect can return before the server has taken note of the connection, so that
    // is waited for before anything is sent.
    ASSERT_TRUE(ixotest::waitFor([&server] { return server.Connected(); }));

    // A keep-alive behind the request: its reply comes after every answer the request gets, so
    // silence is seen without waiting for it.
    ASSERT_EQ(socket.DoSendData(Wire(r.Request()), false), 0);
    ASSERT_EQ(socket.DoSendData(QByteArrayLiteral(R"({[event~ok~"F"]~keepAlive=[]})"), false), 0);
    QByteArray buffer = ccsim::test::ReadUntil(socket, KeepAliveReply);
    // Nothing may follow the keep-alive's reply; otherwise the cut below would take away the wrong
    // bytes.
    ASSERT_TRUE(buffer.endsWith(KeepAliveReply)) << buffer.toStdString();
    buffer.chop(KeepAliveReply.size());

    QStringList answers;
    QByteArray rest = buffer, pending;
    QString text;
    TParser parser;
    // Takes one whole message after another off the front of the data. What does not make up a
    // complete message is left in pending, and the check after the loop requires that nothing is.
    while (parser.GetNextMsg(text, rest, pending)) {
        auto api = parser.ParseMessage(text);
        ASSERT_NE(api, nullptr) << text.toStdString();
        auto msg = TGUIProtocol::APIToOwnerMsg(*api, nullptr);
        ASSERT_NE(msg, nullptr) << text.toStdString();
        answers << Describe(*msg);
    }
    EXPECT_TRUE(pending.isEmpty()) << pending.toStdString();
    // Joined by line breaks, so a missing, additional or misplaced answer changes the text as much
    // as a wrong word does.
    EXPECT_EQ(answers.join(QLatin1Char('\n')), QString::fromUtf8(r.Answers));
    // Matters most for the silent rows: the request must have been received once, even though
    // nothing came back.
    EXPECT_EQ(server.Count(TGUIProtocol::WireIdentifier(*r.Request())), 1);
    // Only a model made in this test can be asked what it received. It must have recorded the
    // request and not the keep-alive sent behind it.
    if (model) {
        ASSERT_EQ(model->Received().size(), 1u);
        EXPECT_EQ(model->Received()[0].Identifier, TGUIProtocol::WireIdentifier(*r.Request()));
    }
}

// Names each test after its row in place of a running number, so a failure tells which row it was.
INSTANTIATE_TEST_SUITE_P(ContactModel, OwnRequests, ::testing::ValuesIn(Rows),
                         [](const ::testing::TestParamInfo<OwnRow>& I) { return std::string(I.param.Name); });

} // namespace

} // namespace CcOwnRequestsTestFile
