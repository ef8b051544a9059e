// The people finder: query ids, one pending search per enquirer, a failing send; searches through
// the real agent object and GUI port against the simulated server's directory, with the replies in
// parts reaching the enquirer that asked. The queue finder over a list of queues.
#include "agent/core/PeopleFinderU.h"

#include "agent/core/QxAgentU.h"
#include "agent/core/testsupport/AgentOnSimServer.h"
#include "agent/core/testsupport/FakeQxAgent.h"
#include "agent/link/AgentMessagesU.h"
#include "agent/link/EngineMessagesU.h"
#include "agent/link/GuiProtocolU.h"
#include "agent/model/DomainU.h"

#include "QxCommon/QxObjectListU.h"

#include "platform/registry/tests/TempHives.h"
#include "sim/appserver/SimAppServerDb.h"
#include "sim/ccserver/CcDirectory.h"
#include "sim/ccserver/CcServer.h"
#include "sim/ccserver/Scenario.h"

#include "testsupport/TestSupport.h"

#include <gtest/gtest.h>

// This file's own names, apart from those of the test files compiled with it.
namespace PeopleFinderTestFile {

using namespace ixotest;

namespace {

// One part of an answer as the enquirer got it. The persons are kept as their keys, since the list
// belongs to the caller of the handler.
struct TReply {
    QString Enquirer;
    QStringList Keys;
    TPersonDataSource Source;
    bool Complete, Final;
    int ResultCode;
};

// An enquirer that records what reaches it.
struct TEnquirer {
    std::vector<TReply> Replies;
    // The handler holds a pointer to this object, so the enquirer must stay in place for as long
    // as a reply may be dispatched to it.
    TPersonQueryReplyEvent Handler()
    {
        return [this](const QString& E, TQxObjectList& Persons, TPersonDataSource S, const QString&, bool C, bool F,
                      int R) {
            QStringList keys;
            for (int i = 0; i < Persons.Count(); ++i)
                keys << Persons.Objects(i)->DBName();
            Replies.push_back({E, keys, S, C, F, R});
        };
    }
    // Joins the keys of the parts in the order they came. An empty result looks the same as no
    // reply here, so tests that expect nobody first wait until Replies has an entry.
    QStringList AllKeys() const
    {
        QStringList out;
        for (const auto& r : Replies)
            out << r.Keys;
        return out;
    }
};

// The wire text the GUI port would write for a request.
QString WireOf(TQxMessage& M)
{
    return TGUIProtocol::OwnerToAPIMsg(&M)->Data()->APIText();
}

// Runs without an agent or a server: the send callback collects the requests, and the replies are
// dispatched by hand. The ids count up from 0 over all enquirers, and the checks below depend on
// that running number.
TEST(PeopleFinder, IdsPendingSearchesAndAFailingSend)
{
    std::vector<std::unique_ptr<TQxMessage>> sent;
    bool fail = false;
    TPeopleFinder f(
        [&](std::unique_ptr<TQxMessage> M) {
            if (fail)
                throw std::runtime_error("link down");
            sent.push_back(std::move(M));
        },
        [] { return QStringLiteral("agent1"); }, [] { return QStringLiteral("cmg"); });
    TEnquirer a, b;
    EXPECT_EQ(f.FindMultiText("a", a.Handler(), "x", {}, {}, false, {}, {}, {}, {}, pqsNone, true, false, false), 0U);
    EXPECT_EQ(f.FindMultiText("b", b.Handler(), "y", {}, {}, false, {}, {}, {}, {}, pqsNone, true, false, false), 1U);
    // A second search of "a" supersedes its first: the first id finds nobody.
    EXPECT_EQ(f.FindMultiText("a", a.Handler(), "z", {}, {}, false, {}, {}, {}, {}, pqsNone, true, false, false), 2U);
    EXPECT_EQ(f.PendingCount(), 2);
    TQxObjectList none;
    f.DispatchReply(0, none, dsAD, {}, true, false, 0);
    EXPECT_TRUE(a.Replies.empty());
    // Holders stay for the later parts.
    f.DispatchReply(2, none, dsAD, {}, true, false, 0);
    f.DispatchReply(2, none, dsOCS, {}, true, true, 0);
    f.DispatchReply(1, none, dsAD, {}, false, true, 5);
    ASSERT_EQ(a.Replies.size(), 2U);
    EXPECT_EQ(a.Replies[1].Source, dsOCS);
    ASSERT_EQ(b.Replies.size(), 1U);
    EXPECT_EQ(b.Replies[0].Enquirer, QStringLiteral("b"));
    EXPECT_EQ(b.Replies[0].ResultCode, 5);
    f.CancelSearch("nobody");
    EXPECT_EQ(f.PendingCount(), 2);
    // After the cancel the reply to id 1 finds nobody, and b stays at its one reply.
    f.CancelSearch("b");
    f.DispatchReply(1, none, dsAD, {}, true, true, 0);
    EXPECT_EQ(b.Replies.size(), 1U);
    // A raising send drops the enquirer's holder; the id was used.
    fail = true;
    // Here the exception does reach the caller. The holder for c is gone and a's alone is left. Id
    // 3 is spent nevertheless: the next search gets 4. The handler comes from a temporary
    // enquirer, which works because no reply is dispatched to it.
    EXPECT_THROW(f.Find("c", TEnquirer().Handler(), TPeopleFinder::CreateQuery(fiSurName, "x", mtBegins), opAnd, {},
                        {}, {}, {}, {}, {}, {}, {}, {}, {}, pqsNone, true, false, false),
                 std::runtime_error);
    EXPECT_EQ(f.PendingCount(), 1);
    fail = false;
    EXPECT_EQ(f.FindMultiText("a", a.Handler(), "q", {}, {}, false, {}, {}, {}, {}, pqsNone, true, false, false), 4U);
    // Address completion: nothing for an empty text; the golden request otherwise.
    const auto before = sent.size();
    // An empty text returns 0, sends nothing and uses no id, so the next completion gets 5. As 0
    // is also the first real id, the return value alone does not tell the two apart.
    EXPECT_EQ(f.FindEmailAddresses("mail", TEnquirer().Handler(), QString()), 0U);
    EXPECT_EQ(sent.size(), before);
    // Added twice on purpose: the request below lists book 1 once.
    f.AddPhoneBook(1);
    f.AddPhoneBook(1);
    EXPECT_EQ(f.FindEmailAddresses("mail", TEnquirer().Handler(), "ann"), 5U);
    EXPECT_EQ(WireOf(*sent.back()),
              QStringLiteral(R"(searchUserInfo=[(searchId=5~logicalOperator="and"~agentName="agent1"~)"
                             R"(includeUnregistered=true~onlyReady=true~inquirableSubset=false~source=Ixo~noDuplicateField=""~)"
                             R"(ucDirectoryName="mail"~ucDirectoryAccessId="")~<1>~<"mail">~(searchOption=beginsWith~field="mail"~text="ann")])"));
}

TEST(QueueFinder, ConditionsAndFreeText)
{
    std::vector<std::unique_ptr<TDomain>> queues;
    // The defaults describe a queue that can be found. The last three queues below depart from
    // them in one point apiece: the direction, the dynamic type or the shown flag. Their names and
    // info texts would match otherwise, so they show that such queues are left out.
    auto queue = [&](const char* Name, const char* Gui, const char* Info, const char* Dir = "outgoing",
                     const char* Dyn = "static", bool Shown = true) {
        queues.push_back(std::make_unique<TDomain>(QString::fromLatin1(Name), nullptr, QString::fromLatin1(Gui),
                                                   QStringLiteral("call"), QString::fromLatin1(Dir),
                                                   QStringLiteral("push"), QString::fromLatin1(Info),
                                                   QString::fromLatin1(Dyn), Shown, 0, 0, false));
    };
    queue("sales", "Sales Desk", "Ask for Bo");
    queue("support", "Support", "Technical help");
    queue("incoming", "Sales In", "Ask anyone", "incoming");
    queue("dynamic", "Sales Dyn", "Ask dyn", "outgoing", "agents");
    queue("hidden", "Sales Hidden", "Ask hidden", "outgoing", "static", false);
    TQueueFinder f;
    // The finder gets plain pointers; the vector above owns the queues and has to outlive the
    // searches.
    f.SetQueueSource([&] {
        std::vector<const TDomain*> out;
        for (const auto& q : queues)
            out.push_back(q.get());
        return out;
    });
    // The answer comes before Find returns, so no wait is needed. There is exactly one reply, from
    // dsDomain, even when no queue matches.
    auto find = [&](std::unique_ptr<TMetaList> Q) {
        TEnquirer e;
        f.Find("e", e.Handler(), *Q);
        EXPECT_EQ(e.Replies.size(), 1U);
        EXPECT_EQ(e.Replies[0].Source, dsDomain);
        return e.AllKeys().join(QLatin1Char(','));
    };
    // The surname condition is held against the info text and the given name against the displayed
    // name: "ASK" begins "Ask for Bo" and "desk" is in "Sales Desk". Case does not count.
    auto two = [](const char* Sn, TMatchType SnOp, const char* Given, TMatchType GivenOp) {
        auto q = TPeopleFinder::CreateQuery(fiSurName, QString::fromLatin1(Sn), SnOp);
        TPeopleFinder::AddToQuery(*q, QStringLiteral("givenName"), QString::fromLatin1(Given), GivenOp, false);
        return q;
    };
    EXPECT_EQ(find(two("ASK", mtBegins, "desk", mtContains)), QStringLiteral("sales"));
    // "port" is in "Support", but "Technical help" does not begin with "help". Both conditions
    // must hold, so nothing is found.
    EXPECT_EQ(find(two("help", mtBegins, "port", mtContains)), QString());
    // Blanks around the text are dropped before comparing. The next two queries find nothing: mtIn
    // matches no queue, and a surname condition alone is not enough.
    EXPECT_EQ(find(two(" technical ", mtBegins, "SUPPORT", mtEquals)), QStringLiteral("support"));
    EXPECT_EQ(find(two("ask", mtIn, "desk", mtContains)), QString());
    EXPECT_EQ(find(TPeopleFinder::CreateQuery(fiSurName, "ask", mtBegins)), QString());
    auto three = [](const char* A, const char* B, const char* C) {
        auto q = TPeopleFinder::CreateQuery(fiSurName, QString::fromLatin1(A), mtEnds);
        TPeopleFinder::AddToQuery(*q, QStringLiteral("givenName"), QString::fromLatin1(B), mtBegins, false);
        TPeopleFinder::AddToQuery(*q, QStringLiteral("mail"), QString::fromLatin1(C), mtBegins, false);
        return q;
    };
    // "help" finds the support queue although the word stands just at the end of its info text.
    // With "x" as the third text the same query finds nothing.
    EXPECT_EQ(find(three("help", "help", "help")), QStringLiteral("support"));
    EXPECT_EQ(find(three("help", "help", "x")), QString());
    auto text = [&](const char* T) {
        TEnquirer e;
        f.FindMultiText("e", e.Handler(), QString::fromLatin1(T));
        return e.AllKeys().join(QLatin1Char(','));
    };
    // The words may match in different texts of a queue: "sal" begins "Sales" and "BO" begins "Bo"
    // in the info. Every word has to match, so "sales xyz" finds nothing, and neither does a
    // quoted phrase or an empty text. "s" gives both findable queues in list order.
    EXPECT_EQ(text("sal BO"), QStringLiteral("sales"));
    EXPECT_EQ(text("s"), QStringLiteral("sales,support"));
    EXPECT_EQ(text("sales xyz"), QString());
    EXPECT_EQ(text("\"ask for\""), QString());
    EXPECT_EQ(text(""), QString());
}

class PeopleFinderOnServer : public ::testing::Test {
protected:
    void SetUp() override
    {
        Directory.SeedFixture();
        Directory.Install(Server);
        ASSERT_TRUE(Server.Listen());
        Agent = std::make_unique<TQxAgent>(W.Facades());
        SetQxAgent(Agent.get());
        ASSERT_TRUE(ConnectAgentToServer(*Agent, Server));
        // Closes the circle. The finder sends through the agent to the server, the answer comes
        // back to the agent's main window hook, and from here it is dispatched by its search id to
        // the enquirer.
        W.Main.OnSearchResult = [this](const MSearchResult& M) {
            Finder.DispatchReply(M.SearchId(), M.PersonList(), M.Source(), M.UcDirectoryName(), M.ResultComplete(),
                                 M.LastPart(), M.ResultCode());
        };
    }
    void TearDown() override
    {
        Agent.reset();
        // The published view is shared beyond this fixture and one of the tests sets it, so it is
        // taken back for the tests that follow.
        PublishAgentUserView(nullptr);
    }

    TTempHives Hives;
    // The application server's database, with its phone books, holds the directory. Both outlive
    // the server, whose thread answers from them until it stops.
    simappserver::TSimAppServerDb Db;
    // Takes the handle and the lock of Db, so Db has to be declared, and thereby built, before it.
    ccsim::TCcDirectory Directory{Db.Handle(), &Db.Lock()};
    ccsim::TCcServer Server;
    FakeAgentWorld W;
    std::unique_ptr<TQxAgent> Agent;
    TPeopleFinder Finder{[this](std::unique_ptr<TQxMessage> M) { Agent->Send(std::move(M)); },
                         [] { return QStringLiteral("agent1"); }, [] { return QStringLiteral("marvin"); }};
};

TEST_F(PeopleFinderOnServer, StructuredAndFreeTextInParts)
{
    ccsim::TCcDirectorySettings s;
    s.PartSize = 2;
    Directory.SetSettings(s);
    TEnquirer e;
    auto q = TPeopleFinder::CreateQuery(fiGivenName, "alice", mtEquals);
    Finder.Find("grid", e.Handler(), std::move(q), opAnd, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, pqsNone, true,
                false, false);
    // Alice is in three sources, and each source answers with a reply of its own. With one key
    // apiece, the part size of 2 splits none of them.
    ASSERT_TRUE(waitFor([&] { return e.Replies.size() == 3; }));
    // One result per source, in the order the directory holds them.
    EXPECT_EQ(e.AllKeys(), (QStringList{"1|agent1", "5|m1001", "6|c1001"}));
    EXPECT_TRUE(e.Replies.back().Final);

    // Free text: every word begins a word; parts of two in order.
    TEnquirer t;
    Finder.FindMultiText("grid", t.Handler(), "a", "agent", {}, false, {}, {}, {}, {}, pqsNone, true, false, false);
    // Waits for the final part and not for a number of replies, so the count below is a real
    // check. Three agents match in parts of two: 2 and then 1.
    ASSERT_TRUE(waitFor([&] { return !t.Replies.empty() && t.Replies.back().Final; }));
    ASSERT_EQ(t.Replies.size(), 2U);
    EXPECT_EQ(t.Replies[0].Keys, (QStringList{"1|agent1", "1|agent2"}));
    EXPECT_FALSE(t.Replies[0].Final);
    EXPECT_EQ(t.Replies[1].Keys, (QStringList{"1|agent3"}));

    // Unregistered agents left out on request; a phonetic word finds a sound-alike.
    TEnquirer r;
    // The flag after the two source arguments turns on the phonetic search, and the first one
    // after pqsNone includes unregistered agents. It is false here and in the next search.
    Finder.FindMultiText("grid", r.Handler(), "andersen", "agent", {}, true, {}, {}, {}, {}, pqsNone, false, false,
                         false);
    ASSERT_TRUE(waitFor([&] { return !r.Replies.empty(); }));
    EXPECT_EQ(r.AllKeys(), (QStringList{"1|agent1"}));
    TEnquirer u;
    Finder.FindMultiText("grid", u.Handler(), "berg", "agent", {}, false, {}, {}, {}, {}, pqsNone, false, false,
                         false);
    // Nobody is left, but a reply still comes. The wait therefore looks at the replies and not at
    // the keys.
    ASSERT_TRUE(waitFor([&] { return !u.Replies.empty(); }));
    EXPECT_EQ(u.AllKeys(), QStringList());
}

TEST_F(PeopleFinderOnServer, ASupersededSearchsLatePartsAreDropped)
{
    TEnquirer e;
    // The first search's answer is held back until the second one's has come.
    Server.SetHandler(QStringLiteral("searchUserInfoMultiText"), [this](ccsim::TCcSession& S, const TVevodavevMsg& M) {
        const auto texts = Directory.AnswerSearch(M);
        if (M.Data()->GetAsKeyValueList(0)->GetAsString(QStringLiteral("searchText")) == QLatin1StringView("alice")) {
            // The texts are captured by value, because the delayed call runs after this handler
            // has returned.
            Server.Later(200, [texts](ccsim::TCcSession& Later) {
                for (const auto& t : texts)
                    Later.Send(t);
            });
            return;
        }
        for (const auto& t : texts)
            S.Send(t);
    });
    Finder.FindMultiText("grid", e.Handler(), "alice", {}, {}, false, {}, {}, {}, {}, pqsNone, true, false, false);
    Finder.FindMultiText("grid", e.Handler(), "frida", {}, {}, false, {}, {}, {}, {}, pqsNone, true, false, false);
    // Counts the results reaching the main window, as dropped parts leave no trace in e. Three of
    // them are for Alice's sources and one is for Frida. Stopping at e's first reply would end the
    // test before the late parts had come.
    ASSERT_TRUE(waitFor([&] { return W.J.With("main: UpdateSearchResult").size() >= 4; }));
    // Both searches use the same enquirer and handler, so a late part that got through would add
    // Alice's keys here.
    EXPECT_EQ(e.AllKeys(), (QStringList{"3|u4001"}));
}

TEST_F(PeopleFinderOnServer, PhoneBooksCapAndTheOwnEntry)
{
    // Only the asked books' entries: book 1 holds Carl Dahl, book 2 Eva Falk.
    Finder.AddPhoneBook(1);
    TEnquirer books;
    Finder.FindMultiText("grid", books.Handler(), "carl", {}, {}, false, {}, {}, {}, {}, pqsNone, true, false, false);
    ASSERT_TRUE(waitFor([&] { return books.Replies.size() == 2; }));
    // One reply from the agents and one from phone book 1. Book 2 was not added, so the search for
    // Eva brings an empty reply.
    EXPECT_EQ(books.AllKeys(), (QStringList{"1|agent3", "2|2"}));
    TEnquirer other;
    Finder.FindMultiText("grid", other.Handler(), "eva", {}, {}, false, {}, {}, {}, {}, pqsNone, true, false, false);
    ASSERT_TRUE(waitFor([&] { return !other.Replies.empty(); }));
    EXPECT_EQ(other.AllKeys(), QStringList());

    // The agent's own directory entry is not offered to it.
    Directory.AddPerson({QStringLiteral("ocs"), QStringLiteral("me"), QString(), QString(), {}, {}, {},
                         {{QStringLiteral("givenName"), QStringLiteral("Alice")}}});
    auto view = std::make_shared<TAgentUserView>();
    view->UserName = QStringLiteral("agent1");
    // Ties agent1 to the entry "me" in "ocs", the one just added. The search finds that entry by
    // its given name, and the mapping in the published view is what keeps it out of the result.
    view->AgentMappings = {{QStringLiteral("agent1"), {{QStringLiteral("ocs"), QStringLiteral("me")}}}};
    PublishAgentUserView(view);
    TEnquirer own;
    Finder.FindMultiText("grid", own.Handler(), "alice", "ocs", {}, false, {}, {}, {}, {}, pqsNone, true, false, false);
    ASSERT_TRUE(waitFor([&] { return !own.Replies.empty(); }));
    EXPECT_EQ(own.AllKeys(), QStringList());
    // Leaving out the own entry does not count as cutting the result short.
    EXPECT_TRUE(own.Replies[0].Complete);

    // Beyond the cap the result says it is not complete.
    ccsim::TCcDirectorySettings s;
    // Three agents match "a", as the test with parts shows, so a cap of 1 leaves the first one.
    // The result code is passed through to the enquirer unchanged.
    s.Cap = 1;
    s.ResultCode = 3;
    Directory.SetSettings(s);
    TEnquirer capped;
    Finder.FindMultiText("grid", capped.Handler(), "a", "agent", {}, false, {}, {}, {}, {}, pqsNone, true, false,
                         false);
    ASSERT_TRUE(waitFor([&] { return !capped.Replies.empty(); }));
    EXPECT_EQ(capped.AllKeys(), QStringList{"1|agent1"});
    EXPECT_FALSE(capped.Replies[0].Complete);
    EXPECT_EQ(capped.Replies[0].ResultCode, 3);
}

// Presences asked about are watched: a later set-presence request of any agent is pushed.
TEST_F(PeopleFinderOnServer, PresenceAskedThenChangedIsPushed)
{
    QStringList seen;
    // Writes a presence as key, type, comment and stop time with a blank between them. With an
    // empty comment and stop time the blanks remain: "-1" is followed by three of them before
    // "changeable".
    W.Main.OnUserPresence = [&](const MUserPresence& M) {
        for (int i = 0; i < M.PersonCount(); ++i) {
            const TPerson* p = M.Person(i);
            seen << p->DBName() + QLatin1Char(' ')
                        + (p->Presence() ? QString::number(p->Presence()->PresenceType()) + QLatin1Char(' ')
                                               + p->Presence()->Comment() + QLatin1Char(' ') + p->PresenceStopTime()
                                         : QStringLiteral("none"))
                        + (p->CanChangePresence() ? QStringLiteral(" changeable") : QString());
        }
    };
    // This request brings the first answer and also starts the watch on agent2. The two changes
    // after it are then pushed without being asked for again.
    Agent->Send(std::make_unique<MGetUserPresence>(QStringLiteral("agent"), QString(), QString(),
                                                   QStringList{QStringLiteral("agent2")}));
    ASSERT_TRUE(waitFor([&] { return seen.size() == 1; }));
    EXPECT_EQ(seen[0], QStringLiteral("1|agent2 -1   changeable"));
    Agent->Send(std::make_unique<MSetPresenceMessage>(QStringLiteral("agent2"), 12, QStringLiteral("Lunch"),
                                                      QStringLiteral("20261215 13:00:00")));
    ASSERT_TRUE(waitFor([&] { return seen.size() == 2; }));
    EXPECT_EQ(seen[1], QStringLiteral("1|agent2 12 Lunch 20261215 13:00:00 changeable"));
    Agent->Send(std::make_unique<MClearPresenceMessage>(QStringLiteral("agent2")));
    ASSERT_TRUE(waitFor([&] { return seen.size() == 3; }));
    EXPECT_EQ(seen[2], QStringLiteral("1|agent2 -1   changeable"));
    // An agent nobody asked about changes without a push; an unknown one is refused.
    QStringList sent;
    // The hook is called from the server's side while the test waits, so the list needs a lock.
    std::mutex lock;
    Server.SetOnSent([&](const QString& Text, bool) {
        std::lock_guard g(lock);
        // The refusal, or a push naming one of the two agents (a late push for agent2 is no answer).
        if (Text.contains(QStringLiteral("operationFailed"))
            || (Text.contains(QStringLiteral("userPresence"))
                && (Text.contains(QStringLiteral("agent3")) || Text.contains(QStringLiteral("nobody")))))
            sent << Text;
    });
    // The order matters. The change for agent3 goes first, so a push for it would come before the
    // refusal of "nobody". Once the refusal is there, a list of one entry shows that agent3 was
    // not pushed.
    Agent->Send(std::make_unique<MSetPresenceMessage>(QStringLiteral("agent3"), 12, QString(), QString()));
    Agent->Send(std::make_unique<MSetPresenceMessage>(QStringLiteral("nobody"), 12, QString(), QString()));
    ASSERT_TRUE(waitFor([&] {
        std::lock_guard g(lock);
        return !sent.isEmpty();
    }));
    // The hook goes before the list and its lock do.
    Server.SetOnSent({});
    ASSERT_EQ(sent.size(), 1);
    EXPECT_TRUE(sent[0].contains(QStringLiteral("operationFailed"))) << sent[0].toStdString();
    EXPECT_TRUE(sent[0].contains(QStringLiteral("unknown agent")));
    EXPECT_EQ(seen.size(), 3);
}

// A scenario's presence lines and actions and the directory's clock change watched presences and
// push them: a line at once, a stop time once the clock reaches it (not a second before), an
// action when its message arrives; bad lines are refused with the reason.
TEST_F(PeopleFinderOnServer, ScenarioPresenceLinesAndPassingStopTimesArePushed)
{
    QStringList seen;
    W.Main.OnUserPresence = [&](const MUserPresence& M) {
        for (int i = 0; i < M.PersonCount(); ++i) {
            const TPerson* p = M.Person(i);
            seen << p->DBName() + QLatin1Char(' ')
                        + (p->Presence() ? QString::number(p->Presence()->PresenceType()) + QLatin1Char(' ')
                                               + p->Presence()->Comment() + QLatin1Char(' ') + p->PresenceStopTime()
                                         : QStringLiteral("none"));
        }
    };
    auto ask = [this] {
        Agent->Send(std::make_unique<MGetUserPresence>(QStringLiteral("agent"), QString(), QString(),
                                                       QStringList{QStringLiteral("agent2")}));
    };
    auto load = [this](const char* Text) {
        quint16 port = 0;
        QString error;
        const bool ok = ccsim::LoadScenario(Server, QString::fromUtf8(Text), port, error);
        return ok ? QStringLiteral("ok") : error;
    };
    // The clock is set before the first question, so that the stop time in the scenario line below
    // lies an hour ahead.
    Directory.SetNow(QStringLiteral("20261215 12:00:00"));
    ask();
    ASSERT_TRUE(waitFor([&] { return seen.size() == 1; }));
    EXPECT_EQ(seen[0], QStringLiteral("1|agent2 -1  "));

    // After the type comes an optional "until" with the stop time, and the rest of the line is the
    // comment.
    EXPECT_EQ(load("presence agent agent2 12 until 20261215 13:00:00 Out for lunch"), QStringLiteral("ok"));
    ASSERT_TRUE(waitFor([&] { return seen.size() == 2; }));
    EXPECT_EQ(seen[1], QStringLiteral("1|agent2 12 Out for lunch 20261215 13:00:00"));

    // Nothing is pushed at this moment, so the test has to ask to see the presence.
    Directory.SetNow(QStringLiteral("20261215 12:59:59"));
    ask();
    ASSERT_TRUE(waitFor([&] { return seen.size() == 3; }));
    EXPECT_EQ(seen[2], seen[1]) << "a second before its stop time the presence stands";
    // No question this time: setting the clock to the stop time is what ends the presence and
    // sends the push, the fourth entry.
    Directory.SetNow(QStringLiteral("20261215 13:00:00"));
    ASSERT_TRUE(waitFor([&] { return seen.size() == 4; }));
    EXPECT_EQ(seen[3], QStringLiteral("1|agent2 -1  ")) << "ended at its stop time";

    // Loading the line changes nothing yet; the action waits for the next getUserPresence. That
    // one request then brings two entries, which is why the count goes from 4 to 6.
    EXPECT_EQ(load("on getUserPresence presence agent agent2 7 Meeting"), QStringLiteral("ok"));
    ask();
    ASSERT_TRUE(waitFor([&] { return seen.size() == 6; }));
    EXPECT_EQ(seen[4], QStringLiteral("1|agent2 -1  ")) << "the answer first";
    EXPECT_EQ(seen[5], QStringLiteral("1|agent2 7 Meeting ")) << "then the action's push";

    const std::vector<std::pair<const char*, const char*>> refused = {
        {"presence agent nobody 3", "line 1: no person agent nobody"},
        {"presence agent agent2 away", "line 1: presence takes a source"},
        {"presence agent agent2 3 until 2026-12-15 13:00", "line 1: bad stop time"},
        {"attribute agent nobody title Buyer", "line 1: no person agent nobody"},
        {"attribute agent agent2 colour red", "line 1: no attribute \"colour\""},
        {"attribute agent agent2", "line 1: attribute takes a source"},
    };
    for (const auto& [line, reason] : refused)
        EXPECT_TRUE(load(line).startsWith(QString::fromUtf8(reason))) << line << ": " << load(line).toStdString();

    // An attribute line changes what the directory answers with.
    QString mail;
    // Replaces the hook that filled seen, so from here on the latest mail address alone is kept.
    W.Main.OnUserPresence = [&](const MUserPresence& M) {
        if (M.PersonCount() > 0)
            mail = M.Person(0)->Mail();
    };
    EXPECT_EQ(load("attribute agent agent2 mail bertil.berg@example.com"), QStringLiteral("ok"));
    ask();
    // Waits for the value and not for a number of messages, as the new hook keeps no count.
    EXPECT_TRUE(waitFor([&] { return mail == QLatin1String("bertil.berg@example.com"); })) << mail.toStdString();
}

} // namespace

} // namespace PeopleFinderTestFile
