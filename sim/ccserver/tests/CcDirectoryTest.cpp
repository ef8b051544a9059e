// The simulated directory as a real server answers the agent's requests: the agent's rights decide
// presences of others, operator-message procedures and call forwarding (a refusal, read by the
// agent as the server's error, changes nothing); a plain search finds paused agents; structured
// searches find phone-book entries; the operator-messages reply carries the asked words as values.
#include "sim/ccserver/CcDirectory.h"

#include "agent/link/AgentMessagesU.h"
#include "agent/link/EngineMessagesU.h"
#include "agent/link/GuiProtocolU.h"
#include "agent/link/QxAgentOpFailedU.h"
#include "agent/link/protocol/ParserU.h"
#include "agent/link/protocol/VevodavevAPIU.h"
#include "agent/model/PersonU.h"

#include "QxCommon/ErrorCodesU.h"

#include <sqlite3.h>

#include <gtest/gtest.h>

#include <functional>

using namespace ccsim;

namespace {

// The request as the agent puts it on the wire, read back as the server reads it.
std::unique_ptr<TVevodavevMsg> Wire(std::unique_ptr<TQxMessage> Request)
{
    // Both helpers register the message classes themselves, so a test can begin with either one
    // and needs no set-up step of its own.
    RegisterAgentMessages();
    // The conversion borrows the request, which is freed when this function returns. What the
    // directory gets is parsed anew from the text, so only what survives the wire form can reach
    // it.
    auto api = TGUIProtocol::OwnerToAPIMsg(Request.get());
    return TParser().ParseMessage(TParser().MakeSendMessage(*api));
}

// Gives null for a text that does not parse. A dynamic_cast of null is null too, so callers may
// cast first and assert once on the cast pointer. That pointer leads into the returned message and
// is good only while the message is kept.
std::unique_ptr<TQxMessage> AsAgentMessage(const QString& Text)
{
    RegisterAgentMessages();
    auto parsed = TParser().ParseMessage(Text);
    return parsed ? TGUIProtocol::APIToOwnerMsg(*parsed, nullptr) : nullptr;
}

// A directory beside a rights table as the application server keeps it: agent1 holds the rights
// (the fixture grants them), agent2 none.
class CcDirectoryRights : public ::testing::Test {
protected:
    // An ASSERT that fails here skips the test body but still runs TearDown, which therefore has
    // to cope with a directory never made.
    void SetUp() override
    {
        // An in-memory database lives and dies with its connection, so each test starts from an
        // empty one and no change made by one test is seen by the next.
        ASSERT_EQ(sqlite3_open(":memory:", &Db), SQLITE_OK);
        // This is the one table the fixture creates by hand, and it must stand before the
        // directory is made and seeded. The phone-book tables that the search test inserts into
        // are not created here, so they have to exist by the end of SetUp through the directory.
        ASSERT_EQ(sqlite3_exec(Db,
                               "CREATE TABLE access_functions(agent_name TEXT NOT NULL, object_class_name TEXT NOT "
                               "NULL, right_name TEXT, right_gui_description TEXT, object_class_gui_description TEXT)",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
        Directory = std::make_unique<TCcDirectory>(Db);
        Directory->SeedFixture();
        QString error;
        // Gives m1001 the extension that the forwarding requests name. 4001 is thus known to the
        // directory, while the 9999 tried further down belongs to nobody.
        ASSERT_TRUE(Directory->SetAttribute(QStringLiteral("marvin"), QStringLiteral("m1001"),
                                            QStringLiteral("extension"), QStringLiteral("4001"), error));
    }
    void TearDown() override
    {
        // The directory works on the raw handle, so it goes first: sqlite3_close refuses with
        // SQLITE_BUSY while prepared statements are still open. Both steps do nothing on null,
        // which covers a SetUp that stopped early.
        Directory.reset();
        sqlite3_close(Db);
    }
    // What a refusal must leave as it was: the persons' presences and forwarding, agent3's messages.
    QString State()
    {
        // Joins the reply texts of three questions into one string: two agents, two persons of
        // marvin, and agent3's operator messages. Two calls are then compared whole, so a change
        // in any answered field shows without the tests naming that field. A new row must change
        // something these three replies show, or its last check fails.
        QString state;
        for (const auto& [source, ids] : std::vector<std::pair<QString, QStringList>>{
                 {QStringLiteral("agent"), {QStringLiteral("agent2"), QStringLiteral("agent3")}},
                 {QStringLiteral("marvin"), {QStringLiteral("m1001"), QStringLiteral("m1002")}}})
            state += Directory->AnswerUserPresence(
                *Wire(std::make_unique<MGetUserPresence>(source, QString(), QString(), ids)));
        return state + Directory->AnswerOperatorMessages(
                           *Wire(std::make_unique<MGetOperatorMessages>(QStringLiteral("agent3"),
                                                                        QStringLiteral("agent"), QString(), QString())));
    }

    // The fixture owns the connection and closes it; the directory is only lent the handle and
    // must not outlive it.
    sqlite3* Db = nullptr;
    std::unique_ptr<TCcDirectory> Directory;
};

// Each row sends the same request twice to one shared directory, first as agent2 and then as
// agent1. The first pass must leave State() alone and the second must change it, so a directory
// that ignored every request would fail as surely as one that obeyed everybody.
TEST_F(CcDirectoryRights, TheAgentsRightsDecideAndARefusalChangesNothing)
{
    // Builds a procedure call with its in-parameters in the order given, since AddInParam is
    // handed values without names.
    const auto storedProc = [](const char* Name, const QStringList& In) {
        auto sp = std::make_unique<MCallStoredProc>(QString::fromLatin1(Name));
        for (const QString& v : In)
            sp->AddInParam(v);
        // Procedures that add something also declare an out-parameter for the new id.
        // "AgentOperatorMessageAdd" ends with "Add" and gets it; a name ending with "Add2" does
        // not end with "Add", hence the second test.
        if (QByteArray(Name).endsWith("Add") || QByteArray(Name).endsWith("Add2"))
            sp->AddOutParam(QStringLiteral("message_id"), QStringLiteral("int"));
        return sp;
    };
    // A refusal comes back in one of two shapes: an MOpFailed carrying a reason and a function, or
    // an MSpResult carrying a procedure name and a result code. Each shape has its own way to the
    // text the agent shows.
    enum class TRefusal { OperationFailed, StoredProcedure };
    struct Row {
        const char* What;
        // A factory and not a finished message, because every row's request is sent twice and Wire
        // takes ownership of what it is given. The different message classes the lambdas return
        // all convert to the base pointer here.
        std::function<std::unique_ptr<TQxMessage>()> Request;
        // Takes the request and the name of the asking agent, and returns all texts the directory
        // answers with.
        std::function<std::vector<QString>(TCcDirectory&, const TVevodavevMsg&, const QString&)> Answer;
        TRefusal Refusal;
    };
    const auto presence = [](TCcDirectory& D, const TVevodavevMsg& M, const QString& A) {
        return D.AnswerPresenceChange(M, A);
    };
    const auto attendant = [](TCcDirectory& D, const TVevodavevMsg& M, const QString& A) {
        return D.AnswerAttendantChange(M, A);
    };
    const auto forward = [](TCcDirectory& D, const TVevodavevMsg& M, const QString& A) {
        return D.AnswerCallForward(M, A);
    };
    // AnswerStoredProc gives a single text; it is wrapped in a list so that the loop can treat all
    // four kinds of answer alike.
    const auto procedure = [](TCcDirectory& D, const TVevodavevMsg& M, const QString& A) {
        return std::vector<QString>{D.AnswerStoredProc(M, A)};
    };
    // The order counts, for the rows share the directory and agent1's changes stay. The clearing
    // row needs the presence that the row before it has set: moved to the front it might find
    // nothing to clear, and State() would stay the same.
    const std::vector<Row> rows = {
        {"an agent's presence set",
         [] { return std::make_unique<MSetPresenceMessage>(QStringLiteral("agent3"), 3, QStringLiteral("Lunch"), QString()); },
         presence, TRefusal::OperationFailed},
        {"agents' presences cleared (agent3's, set by the row above)",
         [] { return std::make_unique<MClearPresenceMessageMulti>(QStringList{QStringLiteral("agent3")}); }, presence,
         TRefusal::OperationFailed},
        {"an attendance person's presence set",
         [] {
             return std::make_unique<MSetAttendantMessageCas>(QStringLiteral("m1002"), QStringLiteral("marvin"), QString(),
                                                              QString(), QString(), 7, QStringLiteral("Away"), QString(),
                                                              QString());
         },
         attendant, TRefusal::OperationFailed},
        {"an operator message added",
         [&] { return storedProc("AgentOperatorMessageAdd", {QStringLiteral("agent3"), QStringLiteral("Back at 3"), QString()}); },
         procedure, TRefusal::StoredProcedure},
        {"an extension forwarded",
         [] {
             // The extension matches the one SetUp gave m1001. With another number the request
             // would fail for agent1 as well, for a reason that has nothing to do with rights.
             return std::make_unique<MCallForward>(QStringLiteral("m1001"), QStringLiteral("marvin"), QString(), QString(),
                                                   QStringLiteral("4001"), 3, QStringLiteral("0701"));
         },
         forward, TRefusal::OperationFailed},
    };
    for (const Row& r : rows) {
        // Names the row in the message of any check that fails below. A failed ASSERT leaves the
        // whole test, so the rows after it are then not run.
        SCOPED_TRACE(r.What);
        // Without the right: refused as the agent reads a server's refusal, nothing changed.
        const QString before = State();
        // The parsed request is a temporary that lives until the end of this statement, long
        // enough for the reference the directory is handed.
        const std::vector<QString> refused = r.Answer(*Directory, *Wire(r.Request()), QStringLiteral("agent2"));
        // Must be fatal, as the first text is read right after it.
        ASSERT_EQ(refused.size(), 1u);
        auto reply = AsAgentMessage(refused[0]);
        ASSERT_NE(reply, nullptr) << refused[0].toStdString();
        if (r.Refusal == TRefusal::OperationFailed) {
            const auto* failed = dynamic_cast<MOpFailed*>(reply.get());
            ASSERT_NE(failed, nullptr) << refused[0].toStdString();
            // Compares the text the agent makes of the reason and function, not the raw words, so
            // the check holds only if the agent understands the refusal as one of missing rights.
            EXPECT_EQ(OpFailedReasonText(failed->Reason(), failed->Funct()),
                      QStringLiteral("You do not have authorization to do this."));
        } else {
            const auto* result = dynamic_cast<MSpResult*>(reply.get());
            ASSERT_NE(result, nullptr) << refused[0].toStdString();
            // The text is looked up by procedure name and code together, so the reply has to carry
            // back both.
            EXPECT_EQ(GetSPErrorText(result->SPName(), result->ResultCode()),
                      QStringLiteral("User is not authorized for this operation."));
        }
        // The state to compare with is taken anew for each row, since it already holds what agent1
        // changed in the rows before.
        EXPECT_EQ(State(), before);
        // With it: carried out.
        const std::vector<QString> done = r.Answer(*Directory, *Wire(r.Request()), QStringLiteral("agent1"));
        // An allowed request may be answered by several texts of different kinds, so they are only
        // searched for the failure word and not read as one message class.
        for (const QString& t : done) {
            EXPECT_FALSE(t.contains(QStringLiteral("operationFailed"))) << t.toStdString();
        }
        // A refused procedure does not answer with operationFailed, so the loop above would miss
        // it. Here success is the result code 0.
        if (r.Refusal == TRefusal::StoredProcedure) {
            auto reply = AsAgentMessage(done.at(0));
            const auto* result = dynamic_cast<MSpResult*>(reply.get());
            ASSERT_NE(result, nullptr);
            EXPECT_EQ(result->ResultCode(), 0);
        }
        // Shows that the allowed request took effect and was not merely answered without an error.
        EXPECT_NE(State(), before);
    }
}

// "callForward": the forwarded mark set and cleared (pushed to a watching agent); an unknown
// extension or an activation without a number is a failed forwarding, which changes nothing.
TEST_F(CcDirectoryRights, CallForwardMarksThePersonForwarded)
{
    // Asks for m1001 alone, so a "forwarded=1" found in the text cannot stem from another person.
    const auto forwarded = [&] {
        return Directory->AnswerUserPresence(*Wire(std::make_unique<MGetUserPresence>(
            QStringLiteral("marvin"), QString(), QString(), QStringList{QStringLiteral("m1001")})));
    };
    // The text is thrown away; the call is made for its effect. Without it the directory would
    // have no watcher to push the change to, and the checks on the answer to the forwarding rest
    // on that push.
    forwarded(); // watched from now on
    // Every request goes out as agent1, who holds the rights, so a failure in this test comes from
    // the request itself and not from who asks.
    const auto answer = [&](std::unique_ptr<TQxMessage> R) {
        return Directory->AnswerCallForward(*Wire(std::move(R)), QStringLiteral("agent1"));
    };
    std::vector<QString> out = answer(std::make_unique<MCallForward>(
        QStringLiteral("m1001"), QStringLiteral("marvin"), QString(), QString(), QStringLiteral("4001"), 2,
        QStringLiteral("0701")));
    ASSERT_EQ(out.size(), 1u);
    EXPECT_TRUE(out[0].contains(QStringLiteral("forwarded=1"))) << out[0].toStdString();
    // Asked again because the pushed text alone would not prove that the mark was stored.
    EXPECT_TRUE(forwarded().contains(QStringLiteral("forwarded=1")));
    out = answer(MCallForward::CreateClear(QStringLiteral("m1001"), QStringLiteral("marvin"), QString(), QString(),
                                           QStringLiteral("4001"), 2));
    ASSERT_EQ(out.size(), 1u);
    // The mark is off from here on, so the failed forwardings below start from "forwarded=0" and a
    // wrongly set mark would show.
    EXPECT_TRUE(forwarded().contains(QStringLiteral("forwarded=0")));
    // An extension nobody has; an activation without a number.
    for (const auto& [extension, destination] : {std::pair{"9999", "0701"}, std::pair{"4001", ""}}) {
        // The extension is enough to tell the two cases apart in a failure message, 9999 or 4001.
        SCOPED_TRACE(extension);
        const QString before = forwarded();
        // Each case has exactly one fault: 9999 comes with a usable number, and the empty number
        // comes with an extension that exists. Were both wrong at once, one check could hide the
        // loss of the other.
        out = answer(std::make_unique<MCallForward>(QStringLiteral("m1001"), QStringLiteral("marvin"), QString(),
                                                    QString(), QString::fromLatin1(extension), 3,
                                                    QString::fromLatin1(destination)));
        ASSERT_EQ(out.size(), 1u);
        auto reply = AsAgentMessage(out[0]);
        const auto* failed = dynamic_cast<MOpFailed*>(reply.get());
        ASSERT_NE(failed, nullptr) << out[0].toStdString();
        // The raw reason is compared here, as it tells a failed forwarding from a refusal for
        // missing rights.
        EXPECT_EQ(failed->Reason(), QStringLiteral("callForwardingFailed"));
        EXPECT_EQ(forwarded(), before);
    }
}

// Searches as a server answers them: a plain search (every agent, "onlyReady" sent with it) finds
// a paused agent, only a search of the logged-in ready ones leaves it out; a structured search
// finds phone-book entries of the asked books; the operator-messages reply gives the asked words
// back as the values they are.
TEST_F(CcDirectoryRights, SearchesAndRepliesAsAServerGivesThem)
{
    // Entry 701 lies in folder 71, and folder 71 in book 7, the book the structured search asks
    // for. The folder goes in first because the entry refers to it; sqlite3_exec runs the
    // statements in order and stops at the first error.
    ASSERT_EQ(sqlite3_exec(Db,
                           "INSERT INTO phonebook_folders(folder_id, phonebook_id, parent_id, gui_description) "
                           "VALUES(71, 7, NULL, 'Book');"
                           "INSERT INTO phonebook_entries(entry_id, folder_id, cn, sn, givenName, telephoneNumber) "
                           "VALUES(701, 71, 'Eva Falk', 'Falk', 'Eva', '+46 8 555 0103')",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    // Collects the record ids from all search results of one source, in the order they came. Texts
    // of another kind or from another source add nothing, so one answer may mix agents and
    // phone-book entries without disturbing the check.
    const auto found = [&](const std::vector<QString>& Parts, TPersonDataSource Source) {
        QStringList ids;
        for (const QString& t : Parts) {
            auto reply = AsAgentMessage(t);
            const auto* r = dynamic_cast<MSearchResult*>(reply.get());
            if (r && r->Source() == Source)
                for (int i = 0; i < r->PersonCount(); ++i)
                    ids << r->Person(i)->RecordID();
        }
        return ids;
    };
    // Only the two flags vary between the calls; the name asked for stays "Carlsson", so a
    // different result can come from nothing but the flags.
    const auto multi = [&](bool IncludeUnregistered, bool OnlyReady) {
        return Directory->AnswerSearch(*Wire(std::make_unique<MSearchUserInfoMultiText>(
            1, QStringLiteral("agent1"), QString(), QString(), QString(), QString(), IncludeUnregistered, OnlyReady,
            false, QStringLiteral("none"), QString(), QString(), QStringLiteral("Carlsson"), std::vector<int>{}, false)));
    };
    // agent3, Cecilia Carlsson, is registered and paused.
    EXPECT_EQ(found(multi(true, true), dsAgent), QStringList{QStringLiteral("agent3")})
        << "a plain search";
    EXPECT_EQ(found(multi(false, false), dsAgent), QStringList{QStringLiteral("agent3")})
        << "the logged-in ones";
    EXPECT_EQ(found(multi(false, true), dsAgent), QStringList()) << "the logged-in ready ones";

    // Puts together a search with a single condition: one column at index 0 holding the option,
    // the field and the text. The option is set as an identifier, the other two as literals. The
    // lists are moved into the message, so they are built anew on each call.
    const auto structured = [&](const char* Field, const char* Option, const char* Text) {
        auto columns = std::make_unique<TMetaList>();
        auto c = std::make_unique<TKeyValueList>();
        c->SetAsIdentifier(QStringLiteral("searchOption"), QString::fromLatin1(Option));
        c->SetAsLiteral(QStringLiteral("field"), QString::fromLatin1(Field));
        c->SetAsLiteral(QStringLiteral("text"), QString::fromLatin1(Text));
        columns->SetAsKeyValueList(0, std::move(c));
        // The one-element vector is the list of asked books; entry 701 is reachable only because
        // its folder belongs to book 7.
        return Directory->AnswerSearch(*Wire(std::make_unique<MSearchUserInfo>(
            std::move(columns), QString(), QStringLiteral("agent1"), QString(), std::vector<int>{7}, QStringList(),
            QStringLiteral("or"), true, true, QString(), QString(), 2, QString(), false, QStringLiteral("none"),
            QString(), QString(), QString(), QString())));
    };
    // The entry holds "Falk" and the search says "falk", so this also pins that upper and lower
    // case count as equal.
    EXPECT_EQ(found(structured("sn", "beginsWith", "falk"), dsPhoneBook),
              QStringList{QStringLiteral("701")});
    // Compared with the number as it is stored, spaces included: "+46 8 555 0103" ends with
    // "0103".
    EXPECT_EQ(found(structured("telephoneNumber", "endsWith", "0103"), dsPhoneBook),
              QStringList{QStringLiteral("701")});
    // No inserted column is called recordId; the wanted 701 is the entry_id, so the directory has
    // to map the one name to the other.
    EXPECT_EQ(found(structured("recordId", "equals", "701"), dsPhoneBook),
              QStringList{QStringLiteral("701")});
    EXPECT_EQ(found(structured("extension", "equals", "0103"), dsPhoneBook), QStringList())
        << "a field the entries lack matches none";

    // The asked user source (a literal the agent sends) comes back whole, whatever it holds.
    auto ask = MGetOperatorMessages::CreateForUE(QStringLiteral("u4001"), QStringLiteral("ad~x)]}"),
                                                 QStringLiteral("userExtension"), QString());
    // The source holds "~", ")" and "]}", which the wire format itself uses to part and close its
    // records. It passes through the text form twice, in the request and in the reply, and a
    // writer that did not protect it would break one of the two.
    auto reply = AsAgentMessage(Directory->AnswerOperatorMessages(*Wire(std::move(ask))));
    const auto* messages = dynamic_cast<MOperatorMessages*>(reply.get());
    ASSERT_NE(messages, nullptr);
    // Type, source and id are checked one by one, so that two of them swapped in the reply would
    // be noticed.
    EXPECT_EQ(messages->SourceType(), QStringLiteral("userExtension"));
    EXPECT_EQ(messages->UserSource(), QStringLiteral("ad~x)]}"));
    EXPECT_EQ(messages->UserId(), QStringLiteral("u4001"));
}

} // namespace
