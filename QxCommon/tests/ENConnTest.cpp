/*
 * Tests batches of stored-procedure calls, from the JSON of a single call to the handling of a
 * whole reply. AddCall collects calls in a TBatchCallList, Execute posts them as one request, and
 * handlers then receive their own part of the result set. A fake transport stands in for the
 * server: a test queues a reply, runs Execute and inspects the recorded request, while scripted
 * dialogs collect what the user would be told. Further tests cover the masking of passwords, the
 * mapping of columns and the text of JSON values.
 */
#include "QxCommon/ENConnU.h"

#include "QxCommon/QxDialogsU.h"
#include "QxCommon/QxExceptionU.h"
#include "QxCommon/QxObjectU.h"

#include "FakeRestTransport.h"
#include "LogCapture.h"

#include <gtest/gtest.h>

#include <ostream>

// This file's own names, apart from those of the test files compiled with it.
namespace ENConnTestFile {

namespace {

// Lets Add put a call into a fresh batch and returns the JSON of the first one as text. Comparing
// text makes the order of the members part of the check.
std::string CallJson(const std::function<void(TBatchCallList&)>& Add)
{
    TBatchCallList calls(false);
    Add(calls);
    return calls.Calls().at(0).dump();
}

struct CallRow {
    const char* name;
    std::function<void(TBatchCallList&)> add;
    std::string json;
};

// Rows print as their names, so test names stay the same from run to run.
void PrintTo(const CallRow& Row, std::ostream* Os) { *Os << Row.name; }

class BatchCallJson : public ::testing::TestWithParam<CallRow> {};

TEST_P(BatchCallJson, HasTheMembersInTheirOrder)
{
    EXPECT_EQ(CallJson(GetParam().add), GetParam().json);
}

// The closing number 4 requests @FaultMessage as an out parameter, but only when the call names
// none itself; 0 requests nothing. Accepted result codes get a final 0, so {5, 7} becomes [5,7,0],
// and without accepted codes the member is left out.
INSTANTIATE_TEST_SUITE_P(
    Rows, BatchCallJson,
    ::testing::Values(
        CallRow{"NameAlone", [](TBatchCallList& c) { c.AddCall(QStringLiteral("p"), {}, {}, {}, nullptr, {}, 0); },
                R"({"spName":"p"})"},
        CallRow{"KindFourAsksForTheFaultMessage",
                [](TBatchCallList& c) { c.AddCall(QStringLiteral("p"), {}, {}, {}, nullptr, {}, 4); },
                R"({"spName":"p","outParams":{"@FaultMessage":"string"}})"},
        CallRow{"GivenOutParamsReplaceTheFaultMessage",
                [](TBatchCallList& c) {
                    c.AddCall(QStringLiteral("p"), {}, {{QStringLiteral("@id"), QStringLiteral("int")}}, {},
                              nullptr, {}, 4);
                },
                R"({"spName":"p","outParams":{"@id":"int"}})"},
        CallRow{"AcceptedCodesEndInZero",
                [](TBatchCallList& c) { c.AddCall(QStringLiteral("p"), {}, {}, {5, 7}, nullptr, {}, 0); },
                R"({"spName":"p","okResultCodes":[5,7,0]})"},
        CallRow{"LoneNameIsIgnored",
                [](TBatchCallList& c) { c.AddCall(QStringLiteral("p"), {QStringLiteral("@a")}, {}, {}, nullptr, {}, 0); },
                R"({"spName":"p"})"},
        CallRow{"EveryMemberInOrder",
                [](TBatchCallList& c) {
                    // Names and values alternate. An in parameter loses its leading "@" while an
                    // out parameter keeps it, true is written as 1, a character becomes a
                    // one-letter text, and the last name is dropped because no value follows it.
                    c.AddCall(QStringLiteral("p"),
                              {QStringLiteral("@Name"), QStringLiteral("x\"y"), "flag", true, "n", 5LL, "c",
                               'z', QStringLiteral("w"), QChar(0x00e9), "i", -3, QStringLiteral("lone")},
                              {{QStringLiteral("@out"), QStringLiteral("string")}}, {9}, nullptr, {}, 0);
                },
                R"({"spName":"p","inParams":{"Name":"x\"y","flag":1,"n":5,"c":"z","w":"é","i":-3},)"
                R"("outParams":{"@out":"string"},"okResultCodes":[9,0]})"}),
    [](const ::testing::TestParamInfo<CallRow>& i) { return std::string(i.param.name); });

TEST(BatchCall, NameThatIsNoTextIsAPlainError)
{
    TBatchCallList calls(false);
    try {
        // The number stands in the first place, where a name is expected.
        calls.AddCall(QStringLiteral("p"), {1, QStringLiteral("v")}, {}, {}, nullptr, {}, 0);
        ADD_FAILURE() << "no exception";
    } catch (const EQxException&) {
        // The special type is caught first; in the other order the handler for Exception would
        // take both and the difference would go unnoticed.
        ADD_FAILURE() << "not a plain exception";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Invalid variant type (vtInteger), string type expected"));
    }
}

TEST(BatchCall, ValueOfAnotherKindNamesItsPlace)
{
    TBatchCallList calls(false);
    try {
        calls.AddCall(QStringLiteral("p"), {"a", 1, "b", 2.5}, {}, {}, nullptr, {}, 0);
        ADD_FAILURE() << "no exception";
    } catch (const EQxException& e) {
        // Places count from zero over names and values together: "a" is 0, 1 is 1, "b" is 2 and
        // 2.5 is 3.
        EXPECT_EQ(e.Message(), QStringLiteral("Invalid variant type (vtExtended) for argument 3 (value for \"b\")."));
        EXPECT_EQ(e.Module(), QStringLiteral("ENConn"));
        EXPECT_EQ(e.ProcedureName(), QStringLiteral("NameValPairsToJSON"));
    }
    // The refused call leaves no half-built entry in the batch.
    EXPECT_EQ(calls.Count(), 0);
}

// ---------------------------------------------------------------------------------------------
// Execution

TJSON Element(const TJSON& Columns, const TJSON& Rows, const TJSON& OutParams = nullptr)
{
    // Builds the result-set entry of one call. The outParams member appears only when given, since
    // replies may lack it.
    TJSON e = {{"data", {{"columns", Columns}, {"rows", Rows}}}};
    if (!OutParams.is_null())
        e["outParams"] = OutParams;
    return e;
}

// Builds a whole server reply. ErrIndex is JSON and not an int, so that a null can stand for a
// reply without errorData.
QByteArray Reply(int Code, const TJSON& Set, const TJSON& ErrIndex = nullptr, const char* Proc = nullptr)
{
    TJSON result = {{"resultCode", Code}};
    result["storedProcedure"] = Proc ? TJSON(Proc) : TJSON(nullptr);
    if (!ErrIndex.is_null())
        result["errorData"] = {{"SpCallListIndex", ErrIndex}};
    return QByteArray::fromStdString(TJSON({{"result", result}, {"resultSet", Set}}).dump());
}

class BatchExecute : public ::testing::Test {
protected:
    // The dialogs are set through a global pointer, so TearDown has to clear it before FDialogs is
    // destroyed with the fixture.
    void SetUp() override { SetQxDialogs(&FDialogs); }
    void TearDown() override { SetQxDialogs(nullptr); }

    // Adds calls P1..Pn, each recording its handler call in FHandled.
    void AddCalls(TBatchCallList& Calls, int N)
    {
        // Numbering starts at 1 while the batch counts from 0, so P3 is the call with index 2. The
        // handler takes i by value because it runs after the loop has ended.
        for (int i = 1; i <= N; ++i)
            Calls.AddCall(QStringLiteral("P%1").arg(i), {"@id", i}, {}, {}, &FRef, [this, i](TBatchCall&) {
                FHandled << i;
            }, 4);
    }

    // The batches are never handed this connection, yet their requests arrive at its transport, so
    // it has to exist whenever Execute runs.
    TFakeRestConnection FRest;
    TQxScriptedDialogs FDialogs;
    // Given with each call from AddCalls; a database exception hands it back to show which object
    // the failed call belonged to.
    TQxObject FRef{QString(), QStringLiteral("ref"), nullptr, QString(), false};
    QList<int> FHandled;
};

TEST_F(BatchExecute, EmptyBatchSendsNothing)
{
    TBatchCallList calls(false);
    // Zero is also the code of a successful run, so an empty batch looks like success to the
    // caller.
    EXPECT_EQ(calls.Execute(false, QStringLiteral("v1")), 0);
    EXPECT_TRUE(FRest.Transport->Requests.empty());
}

TEST_F(BatchExecute, PostsTheBodyOnceAndHandsEachCallItsResponse)
{
    TBatchCallList calls(true);
    // Starts at -2, which is neither a column index nor the -1 that MapColumns stores for a
    // missing column.
    int mapped = -2;
    calls.AddCall(QStringLiteral("Read"), {"@id", 1}, {}, {}, nullptr, [&](TBatchCall& c) {
        int name = -2;
        // The reply's columns are id, x, name, id, so "name" is found at 2.
        EXPECT_TRUE(MapColumns({{QStringLiteral("name"), &name}, {QStringLiteral("id"), &mapped}}, c.Response()));
        EXPECT_EQ(name, 2);
        EXPECT_EQ(JsonValueText(c.Response().Rows->at(0).at(name)), QStringLiteral("Ann"));
        EXPECT_EQ(JsonValueText((*c.Response().Prms)["total"]), QStringLiteral("12"));
    }, 0);
    // The second element of the reply has out parameters but no "data", so this handler must not
    // run.
    calls.AddCall(QStringLiteral("Touch"), {}, {}, {}, nullptr, [&](TBatchCall&) { ADD_FAILURE() << "no data"; }, 0);
    FRest.Transport->QueueReply(Reply(0, {Element({"id", "x", "name", "id"}, {{7, nullptr, "Ann", 8}}, {{"total", 12}}),
                                          {{"outParams", {{"FaultMessage", nullptr}}}}}));

    EXPECT_EQ(calls.Execute(false, QStringLiteral("v2")), 0);
    ASSERT_EQ(FRest.Transport->Requests.size(), 1u);
    EXPECT_EQ(FRest.Transport->Requests[0].Url, QStringLiteral("http://appsrv.test/rest/callSP/v2/batch/agent"));
    EXPECT_EQ(FRest.Transport->Requests[0].Body.toStdString(),
              R"({"spCallList":[{"spName":"Read","inParams":{"id":1}},{"spName":"Touch"}],"resultFormat":"flatList"})");
    EXPECT_EQ(mapped, 3); // the last column of that name
    EXPECT_TRUE(calls.HasResponse());
    // The outgoing call list is emptied by Execute, while Item still reaches each call and its
    // response.
    EXPECT_TRUE(calls.Calls().empty());
    EXPECT_EQ(calls.Item(0).Response().Code, 0);
    // A call without data keeps this code even though the batch succeeded, and its out parameters
    // can still be read.
    EXPECT_EQ(calls.Item(1).Response().Code, BatchNoResponse);
    EXPECT_NE(calls.Item(1).Response().Prms, nullptr);
    EXPECT_EQ(calls.ErrIndex(), -1);
}

TEST_F(BatchExecute, TransactedRequestGoesToTheTransactionAddress)
{
    TBatchCallList calls(false);
    AddCalls(calls, 1);
    FRest.Transport->QueueReply(Reply(0, {Element({}, {})}));
    EXPECT_EQ(calls.Execute(true, QStringLiteral("v1")), 0);
    // The flag swaps "batch" for "transaction" in the address, and the version text becomes a part
    // of the path.
    EXPECT_EQ(FRest.Transport->Requests[0].Url, QStringLiteral("http://appsrv.test/rest/callSP/v1/transaction/agent"));
}

TEST_F(BatchExecute, ReplyThatIsNoJsonLeavesTheBatchWithoutResponse)
{
    // The first body is not JSON at all; the second is valid JSON but has no "result". Both end in
    // -1 without an exception.
    for (const QByteArray& body : {QByteArray("<html>busy</html>"), QByteArray("{\"resultSet\":[]}")}) {
        SCOPED_TRACE(body.toStdString());
        TBatchCallList calls(false);
        AddCalls(calls, 1);
        FRest.Transport->QueueReply(body);
        EXPECT_EQ(calls.Execute(false, QStringLiteral("v1")), -1);
        EXPECT_FALSE(calls.HasResponse());
    }
    // The list is not cleared between the bodies, so this covers both.
    EXPECT_TRUE(FHandled.isEmpty());
}

TEST_F(BatchExecute, LaterCallFailingShowsWhatSucceededAndRunsTheEarlierHandlers)
{
    struct Row {
        const char* name;
        TJSON faultParams;
        QString errorText;
    };
    // A FaultMessage from the failing call wins; when it is null, the text is looked up by
    // procedure and error code.
    const std::vector<Row> rows = {
        {"the procedure's own text", {{"FaultMessage", "custom fault"}}, QStringLiteral("custom fault")},
        {"the table's text", {{"FaultMessage", nullptr}}, QStringLiteral("Text missing for procedure P3 and error 17")},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        // Both rows share the fixture, so what the previous one left behind has to go first.
        FHandled.clear();
        FDialogs.Clear();
        TBatchCallList calls(false);
        AddCalls(calls, 3);
        // The index 2 counts from zero: calls 0 and 1 succeeded, and the message speaks of the
        // third of three.
        FRest.Transport->QueueReply(
            Reply(17, {Element({}, {}), Element({}, {}), {{"outParams", r.faultParams}}}, 2, "P3"));
        // With earlier calls done and no transaction, the failure is returned as a code and shown
        // in a dialog, not raised.
        EXPECT_EQ(calls.Execute(false, QStringLiteral("v1")), 17);
        EXPECT_EQ(calls.ErrIndex(), 2);
        EXPECT_EQ(calls.ErrCode(), 17);
        // P1 and P2 still get their data; the handler of the failed P3 is left out.
        EXPECT_EQ(FHandled, (QList<int>{1, 2}));
        EXPECT_EQ(FDialogs.Texts(),
                  QStringList{QStringLiteral("Error while executing compound database procedures. 2 of 3 "
                                             "operations succeeded, but the 3:th (P3) failed with error #17 (\"")
                              + r.errorText + QStringLiteral("\"). This is recorded in the log")});
    }
}

TEST_F(BatchExecute, FailureThatCannotBePartialFailsTheWholeBatch)
{
    struct Row {
        const char* name;
        bool transacted;
        TJSON index;
    };
    // In these rows no partial success can be reported: nothing came before the first call, a
    // transaction stands or falls as a whole, and the other indexes name no call. Cut down to a
    // byte, 258 would become 2 and pass for a valid index in a batch of three.
    const std::vector<Row> rows = {
        {"first call", false, 0},
        {"transacted", true, 1},
        {"index beyond the batch", false, 5},
        {"index beyond a byte", false, 258},
        {"negative index", false, -1},
        {"no index", false, nullptr},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        FHandled.clear();
        TBatchCallList calls(false);
        AddCalls(calls, 3);
        FRest.Transport->QueueReply(Reply(2, {Element({}, {})}, r.index, "P1"));
        try {
            calls.Execute(r.transacted, QStringLiteral("v1"));
            ADD_FAILURE() << "no exception";
        } catch (const EQxDatabaseException& e) {
            EXPECT_EQ(e.ErrorCode(), 2);
            EXPECT_EQ(e.SPName(), QStringLiteral("P1"));
            EXPECT_EQ(e.ErrorMsg(), QStringLiteral("Text missing for procedure P1 and error 2"));
            // The object is known only when the index names a call, here 0 and 1; the other rows
            // must give a null reference.
            const bool inBatch = r.index.is_number() && r.index.get<int>() >= 0 && r.index.get<int>() < 3;
            EXPECT_EQ(e.ObjectReference(), inBatch ? &FRef : nullptr);
        }
        // The exception is the only report: no handler runs and no dialog appears.
        EXPECT_TRUE(FHandled.isEmpty());
        EXPECT_TRUE(FDialogs.Texts().isEmpty());
    }
}

// ---------------------------------------------------------------------------------------------
// Passwords never reach a message or the log

class BatchPasswords : public BatchExecute {
protected:
    // Two calls carry the same password parameter, one of them named with "@"; the value holds
    // a quote, which the request writes escaped.
    void AddSecretCalls(TBatchCallList& Calls)
    {
        // The last argument names the parameter to mask. It is written "@password" for a parameter
        // added as "@Password", so letter case must not matter.
        Calls.AddCall(QStringLiteral("Login"), {"@Password", Secret, "user", "ann"}, {}, {}, nullptr, {}, 0,
                      QStringLiteral("@password"));
        // Only NewPassword is named here, yet this call's Password has to be masked as well; the
        // first call named it.
        Calls.AddCall(QStringLiteral("Change"), {"Password", Secret, "NewPassword", Secret}, {}, {}, nullptr, {}, 0,
                      QStringLiteral("NewPassword"));
    }
    static void ExpectMasked(const QString& Text)
    {
        // The searched part lies before the quote in the secret, so it is found in plain and in
        // escaped text alike.
        EXPECT_FALSE(Text.contains(QStringLiteral("s3cr")));
        // One masked value comes from Login and two from Change.
        EXPECT_EQ(Text.count(QStringLiteral("\"*******\"")), 3) << Text.toStdString();
        // Masking must leave the neighbouring parameters readable.
        EXPECT_TRUE(Text.contains(QStringLiteral("\"user\":\"ann\"")));
    }

    const QString Secret = QStringLiteral("s3cr\"et");
};

TEST_F(BatchPasswords, AreMaskedInFailureMessages)
{
    for (TRestReply::TKind kind : {TRestReply::Timeout, TRestReply::Failure}) {
        SCOPED_TRACE(kind);
        TBatchCallList calls(false);
        AddSecretCalls(calls);
        // Neither kind carries an HTTP status or a body, so Execute has no reply to read and
        // raises.
        FRest.Transport->Replies.push_back(TRestReply{kind, 0, {}, QStringLiteral("Read timed out")});
        try {
            calls.Execute(false, QStringLiteral("v1"));
            ADD_FAILURE() << "no exception";
        } catch (const EQxException& e) {
            EXPECT_EQ(e.Module(), QStringLiteral("ENConn"));
            EXPECT_TRUE(e.Message().contains(QStringLiteral("URL: \"http://appsrv.test/rest/callSP/v1/batch/agent\"")));
            // The message quotes the request, which is how a password could end up in it.
            ExpectMasked(e.Message());
        }
        // The request itself carries the real values.
        EXPECT_TRUE(QString::fromUtf8(FRest.Transport->Requests.back().Body).contains(QStringLiteral("s3cr\\\"et")));
    }
}

TEST_F(BatchPasswords, AreMaskedInTheLogOfAnErrorStatus)
{
    // Capturing has to start before Execute, or the entry would be missed.
    TLogCapture log;
    ASSERT_TRUE(log.Started());
    TBatchCallList calls(false);
    AddSecretCalls(calls);
    // The status is 500 but the body is a complete reply with result code 0. Execute goes by the
    // body and returns 0, and the HTTP error shows up only in the log.
    FRest.Transport->QueueReply(Reply(0, {Element({}, {}), Element({}, {})}), TRestReply::HttpError, 500);
    EXPECT_EQ(calls.Execute(false, QStringLiteral("v1")), 0);
    const QString text = log.Text();
    EXPECT_TRUE(text.contains(QStringLiteral("EIdHTTPProtocolException in REST call.")));
    EXPECT_TRUE(text.contains(QStringLiteral("<Module>: TRESTConnection")));
    ExpectMasked(text);
}

// ---------------------------------------------------------------------------------------------

TEST(MapColumns, NeedsDataAndEveryColumn)
{
    const TJSON cols = {"a", "b"};
    const TJSON rows = TJSON::array();
    TJSONHandle h;
    int a = 7;
    int z = 7;
    // An empty handle has no columns, so the call fails and leaves the target at 7.
    EXPECT_FALSE(MapColumns({{QStringLiteral("a"), &a}}, h));
    EXPECT_EQ(a, 7);
    h.Cols = &cols;
    h.Rows = &rows;
    // With data present the targets are written even when the call fails: "a" gets its index 0 and
    // the missing "z" gets -1. The result therefore has to be checked before an index is used.
    EXPECT_FALSE(MapColumns({{QStringLiteral("a"), &a}, {QStringLiteral("z"), &z}}, h));
    EXPECT_EQ(a, 0);
    EXPECT_EQ(z, -1);
    int b = -5;
    EXPECT_TRUE(MapColumns({{QStringLiteral("b"), &b}}, h));
    EXPECT_EQ(b, 1);
    // Column names must match in letter case.
    EXPECT_FALSE(MapColumns({{QStringLiteral("B"), &b}}, h));
}

TEST(JsonValueText, IsEmptyForNull)
{
    EXPECT_EQ(JsonValueText(TJSON(nullptr)), QString());
    EXPECT_EQ(JsonValueText(nullptr), QString());
    // Text comes out bare, without the surrounding quotes and the backslash that its JSON form
    // would have.
    EXPECT_EQ(JsonValueText(TJSON("x\"y")), QStringLiteral("x\"y"));
    EXPECT_EQ(JsonValueText(TJSON(-4)), QStringLiteral("-4"));
    EXPECT_EQ(JsonValueText(TJSON(true)), QStringLiteral("true"));
}

} // namespace

} // namespace ENConnTestFile
