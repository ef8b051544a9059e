// OpenCDS against the simulated server: the table of result codes, fault messages and errors,
// E_UNEXPECTED, the parameter names and kinds, and NULL for an empty text.
#include "agent/model/tests/AppSrvFixture.h"

#include "QxCommon/ErrorCodesU.h"
#include "QxCommon/QxObjectU.h"
#include "agent/model/DBToolsU.h"

// This file's own names, apart from those of the test files compiled with it.
namespace OpenCDSTestFile {

using simappserver::TSimFault;
using simappserver::TSimProvider;

namespace {

// Opens one dataset through OpenCDS against a provider whose first row echoes the parameters it
// received, so a test can read from the data what really reached the server. SetUp registers that
// provider and then connects. The tests arm one-shot faults with AddFault, or store a fault
// message on the provider with SetProviderFault, and compare the fields of EQxDatabaseException
// and the state of the dataset afterwards. They all use the same dataset, cdsServiceGetAll, held
// by the connection's data module.
class OpenCDSTest : public AppSrvFixture {
protected:
    void SetUp() override
    {
        AppSrvFixture::SetUp();
        TSimProvider p;
        p.Name = QStringLiteral("ServiceGetAllProvider");
        // The first row mirrors the parameters, with a separate column telling NULL from an empty
        // text. The fixed row "aardvark" comes second, so an ordering by service visibly changes
        // which row is first.
        p.Sql = QStringLiteral(
            "SELECT * FROM (SELECT @active_user AS service, @n AS n, @text IS NULL AS text_is_null, @text AS text "
            "UNION ALL SELECT 'aardvark', 2, 0, 'x') ");
        // The values 42 and "default" belong to the provider. Seeing them in the row means that
        // the caller's arguments did not set that parameter.
        p.Params = {{QStringLiteral("@active_user"), QStringLiteral("text"), QStringLiteral("input"), {}},
                    {QStringLiteral("@n"), QStringLiteral("integer"), QStringLiteral("input"), 42},
                    {QStringLiteral("@text"), QStringLiteral("text"), QStringLiteral("input"), QStringLiteral("default")}};
        Server.Db().AddProvider(p);
        ASSERT_TRUE(Connect());
    }
    // Looked up through Conn at each use and not kept, so it follows the connection across the
    // reconnect made in the first test.
    appserver::TClientDataSet& DataSet() { return Conn->DM().cdsServiceGetAll; }
    // Writes the text into the server's table of providers, where it stays until overwritten. An
    // injected fault wears off after its count, but this does not, so the loop below sets it for
    // each row, empty text included.
    void SetProviderFault(const QString& Message)
    {
        Server.Db().Query(QStringLiteral("UPDATE providers SET fault_message = @m WHERE name = 'ServiceGetAllProvider'"),
                          {{QStringLiteral("@m"), Message}});
    }
};

TEST_F(OpenCDSTest, ResultCodesFaultMessagesAndErrors)
{
    // One row is one way for a call to go wrong, with what the caller should see: an exception or
    // none, its code and text, whether rows arrived and whether the link was lost.
    struct Row {
        const char* name;
        const char* kind; // injected on the provider; "none" only sets code and message
        int code;
        const char* message;         // kind none: @FaultMessage; raising kinds: the error's text
        const char* providerMessage; // the provider's own @FaultMessage
        bool raises;
        int expectedCode;
        QString expectedText; // empty: the registered text for the dataset and code
        bool open; // the rows arrived (a code is judged after the open)
        bool lost;
    };
    // How code and text are chosen when the provider raises: a provider message wins over the
    // error's own text and keeps code 0 ("Disk full", not "boom"); without one, code 0 becomes -1
    // with the error's text; a code such as 7 keeps its number and takes the registered text. A
    // fault message with code 0 and no error is ignored. E_UNEXPECTED with code 0 is no error to
    // the caller, yet the dataset stays closed.
    const Row rows[] = {
        {"success", "none", 0, "", "", false, 0, {}, true, false},
        {"code without fault message", "none", 5, "", "", true, 5, {}, true, false},
        {"code with fault message (trimmed)", "none", 5, "  Book is locked ", "", true, 5,
         QStringLiteral("Book is locked"), true, false},
        {"fault message with code 0", "none", 0, "just a note", "", false, 0, {}, true, false},
        {"raises with code 0 and fault message", "other", 0, "boom", "Disk full", true, 0,
         QStringLiteral("Disk full"), false, false},
        {"raises with code 0", "other", 0, "boom", "", true, -1, QStringLiteral("boom"), false, false},
        {"raises with a code", "other", 7, "boom", "", true, 7, {}, false, false},
        {"E_UNEXPECTED with code 0", "unexpected", 0, "", "", false, 0, {}, false, false},
        {"E_UNEXPECTED with a code", "unexpected", 9, "", "", true, 9, {}, false, false},
        {"OLE error breaks the link", "remote", 0, "RPC failed", "", true, -1,
         QStringLiteral("Connection with the database failed."), false, true},
        {"database time-out", "timeout", 0, "", "", true, -1, QStringLiteral("Timeout expired"), false, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        SetProviderFault(QString::fromLatin1(r.providerMessage));
        TSimFault f;
        f.Target = QStringLiteral("ServiceGetAllProvider");
        f.Kind = QString::fromLatin1(r.kind);
        f.Code = r.code;
        f.Message = QString::fromLatin1(r.message);
        // Good for one open, so the fault is spent within this row and cannot reach the next.
        f.Remaining = 1;
        Server.AddFault(f);
        // The count runs on through the whole loop, so a row is judged by the difference.
        const int lostBefore = LostMessages();
        try {
            OpenCDS(DataSet(), Conn.get(), QStringLiteral("CreateFromDB"), QString(),
                    {QStringLiteral("active_user"), QStringLiteral("agent1")});
            // Reached only when OpenCDS returned, so a row that should raise fails here; the catch
            // holds the opposite check.
            EXPECT_FALSE(r.raises);
        } catch (const EQxDatabaseException& e) {
            EXPECT_TRUE(r.raises);
            EXPECT_EQ(e.ErrorCode(), r.expectedCode);
            // An empty expected text stands for the text registered for this dataset and code,
            // looked up here so that the table need not repeat it.
            EXPECT_EQ(e.Message(), r.expectedText.isEmpty()
                                       ? GetSPErrorText(QStringLiteral("cdsServiceGetAll"), r.expectedCode)
                                       : r.expectedText);
            // The error names the dataset, not the provider behind it, and the registered texts
            // are looked up under that same name.
            EXPECT_EQ(e.SPName(), QStringLiteral("cdsServiceGetAll"));
            EXPECT_EQ(e.ProcedureName(), QStringLiteral("CreateFromDB"));
            EXPECT_EQ(e.Module(), QStringLiteral("TAppSrvConn"));
            EXPECT_EQ(e.SPParams(), QStringLiteral(R"(@active_user="agent1")"));
        }
        // A raised code does not mean a closed dataset: code 5 is judged after the open, so the
        // rows are there although the call threw. Callers that catch the error must expect either
        // state.
        EXPECT_EQ(DataSet().Active(), r.open);
        if (r.open) {
            EXPECT_EQ(DataSet().RecNo(), 1);
            EXPECT_EQ(DataSet().FieldByName(QStringLiteral("service")).AsString(), QStringLiteral("agent1"));
        }
        EXPECT_EQ(LostMessages() - lostBefore, r.lost ? 1 : 0);
        // The "remote" row breaks the link. It is built up again here because the rows after it
        // need a working connection.
        if (!Conn->DM().scktConnQxAppSrv.Connected()) {
            Conn->DisconnectFromAppSrv();
            ASSERT_TRUE(Connect());
        }
    }
    EXPECT_TRUE(LogFile.Text().contains(QStringLiteral("Calling database: cdsServiceGetAll from procedure: CreateFromDB")));
}

// Arguments are a flat list of name and value pairs. For each list the test checks the parameter
// text carried by an error and the values that arrived at the provider.
TEST_F(OpenCDSTest, ParameterNamesKindsAndNull)
{
    struct Row {
        const char* name;
        QList<TNameValueArg> params;
        QString paramText;
        qint64 n;
        bool textIsNull;
        QString text;
    };
    // A name gets its "@" if it lacks one. An unsupported kind such as 1.5 is listed by name
    // without a value and leaves the provider's 42 in place. In the last row the pair 7, "x" is
    // skipped because 7 is no name, n becomes 3, and the final "text" has no value and is ignored.
    const Row rows[] = {
        {"names with and without @", {QStringLiteral("active_user"), QStringLiteral("a"), QStringLiteral("@n"), 7},
         QStringLiteral(R"(@active_user="a", @n=7)"), 7, false, QStringLiteral("default")},
        {"empty text is NULL", {QStringLiteral("@text"), QString()}, QStringLiteral(R"(@text="")"), 42, true, {}},
        {"a character is text", {QStringLiteral("text"), QChar(u'x')}, QStringLiteral(R"(@text="x")"), 42, false,
         QStringLiteral("x")},
        {"Boolean", {QStringLiteral("n"), true}, QStringLiteral("@n=True"), 1, false, QStringLiteral("default")},
        {"unsupported kind keeps the provider's value", {QStringLiteral("n"), 1.5}, QStringLiteral("@n"), 42, false,
         QStringLiteral("default")},
        {"a name that is no text skips its pair; odd tail ignored",
         {7, QStringLiteral("x"), QStringLiteral("n"), 3, QStringLiteral("text")}, QStringLiteral("@n=3"), 3, false,
         QStringLiteral("default")},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        // A failing code shows the parameter text the call was made with.
        TSimFault f;
        f.Target = QStringLiteral("ServiceGetAllProvider");
        f.Code = 1;
        // Spent by the first call, so the second one with the same arguments succeeds and its row
        // can be read.
        f.Remaining = 1;
        Server.AddFault(f);
        try {
            OpenCDS(DataSet(), Conn.get(), QStringLiteral("Load"), QString(), r.params);
            ADD_FAILURE() << "no exception";
        } catch (const EQxDatabaseException& e) {
            EXPECT_EQ(e.SPParams(), r.paramText);
        }
        OpenCDS(DataSet(), Conn.get(), QStringLiteral("Load"), QString(), r.params);
        ASSERT_TRUE(DataSet().Active());
        // True arrives as 1 in the integer parameter, while the error text spells it "True".
        EXPECT_EQ(DataSet().FieldByName(QStringLiteral("n")).AsInteger(), r.n);
        // Tells an empty text sent as NULL from one sent as a text without characters, which
        // AsString alone would not show.
        EXPECT_EQ(DataSet().FieldByName(QStringLiteral("text_is_null")).AsBoolean(), r.textIsNull);
        EXPECT_EQ(DataSet().FieldByName(QStringLiteral("text")).AsString(), r.text);
    }
}

TEST_F(OpenCDSTest, UnknownParameterOrderingAndObjectReference)
{
    // A plain object instead of the connection, to show that the error's module and reference come
    // from whatever object the caller passes.
    TQxObject owner(QStringLiteral("Sales"), QStringLiteral("sales"), nullptr, QStringLiteral("Sales"), false);
    try {
        // Parameters are set in order, and an unknown name stops the call before the open. The
        // parameter text therefore holds "@active_user" alone, and the dataset stays closed.
        OpenCDS(DataSet(), &owner, QStringLiteral("FillFromDB"), QString(),
                {QStringLiteral("active_user"), QStringLiteral("a"), QStringLiteral("nosuch"), 1});
        ADD_FAILURE();
    } catch (const EQxDatabaseException& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Parameter '@nosuch' not found"));
        EXPECT_EQ(e.SPParams(), QStringLiteral(R"(@active_user="a")"));
        // The exception carries the object's address, not a copy, so the object has to live as
        // long as the reference is used.
        EXPECT_EQ(e.ObjectReference(), &owner);
        EXPECT_EQ(e.Module(), owner.ClassName());
    }
    EXPECT_FALSE(DataSet().Active());

    // The fourth argument orders the rows by that field: "aardvark" now comes before "zebra",
    // although the provider yields them the other way round.
    OpenCDS(DataSet(), Conn.get(), QStringLiteral("Load"), QStringLiteral("service"),
            {QStringLiteral("active_user"), QStringLiteral("zebra")});
    EXPECT_EQ(DataSet().FieldByName(QStringLiteral("service")).AsString(), QStringLiteral("aardvark"));
    DataSet().Next();
    EXPECT_EQ(DataSet().FieldByName(QStringLiteral("service")).AsString(), QStringLiteral("zebra"));
    DataSet().Next();
    EXPECT_TRUE(DataSet().Eof());
}

} // namespace

} // namespace OpenCDSTestFile
