// The link against the simulated server: transport choice and verification, the module binding,
// typed values both ways, and every kind of failure a call can meet.
#include "platform/appserver/ClientDataSet.h"
#include "platform/appserver/SocketConnection.h"
#include "platform/registry/tests/TempHives.h"
#include "sim/appserver/SimAppServer.h"
#include "sim/appserver/SimMethods.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>

// This file's own names, apart from those of the test files compiled with it.
namespace SimAppServerTestFile {

using namespace appserver;
using namespace simappserver;

namespace {

// Checks the client link from TSocketConnection to a TSimAppServer running in the same process.
// The fixture starts one server for each test, and Bind prepares a connection that the test may
// still alter before it calls Open. Calls then go through AppServer().Call, or through a
// TClientDataSet attached with SetRemoteServer, while the tests steer the other end through
// Server: faults, providers, counters and Stop. Transport and link failures are expected as
// ESocketError, answers refused by the server as ERemoteError, and only the former leave the
// connection closed during a call.
class SimLink : public ::testing::Test {
protected:
    // Has to run before Bind, which reads Server.Port() to find where the server listens.
    void SetUp() override { Server.Start(); }

    // A connection to the main module that trusts the server's certificate.
    void Bind(TSocketConnection& C, bool AllowPlain = false, quint16 Port = 0)
    {
        C.SetServerName(MainModuleName());
        C.SetServerGUID(MainModuleGUID());
        C.SetHost(QStringLiteral("localhost"));
        // A Port of 0 stands for the main module's port; only the file-transfer test passes
        // another one.
        C.SetPort(Port ? Port : Server.Port());
        TTransportSettings s;
        s.AllowPlain = AllowPlain;
        // The server's own certificate serves as the trusted authority, so verification can
        // succeed without touching the system's store. Bind only configures; the caller opens the
        // connection.
        s.CaCertificates = QSslCertificate::fromData(Server.CertificatePem());
        C.SetTransportSettings(s);
    }

    // Declared before Server, so it is constructed first and destroyed last and encloses the
    // server's whole lifetime.
    TTempHives Hives;
    TSimAppServer Server;
};

TEST_F(SimLink, TlsByDefaultAndPlainOnlyWhenAllowedWithoutFilter)
{
    struct Row {
        const char* name;
        bool allowPlain;
        QString intercept;
        bool tls;
    };
    // Plain transport needs both AllowPlain and an empty intercept GUID. The third row allows
    // plain like the second, yet the GUID alone brings TLS back.
    const Row rows[] = {
        {"default", false, QString(), true},
        {"plain allowed", true, QString(), false},
        {"filter asked for", true, QStringLiteral("{DCED4111-4268-4726-87C0-C4FC45592286}"), true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        TSocketConnection c;
        Bind(c, r.allowPlain);
        c.SetInterceptGUID(r.intercept);
        // The choice follows from the settings alone, so it can be asked before Open.
        EXPECT_EQ(c.UsesTls(), r.tls);
        c.Open();
        ASSERT_TRUE(c.Connected());
        EXPECT_EQ(c.AppServer().Call(QStringLiteral("Ping")), 0);
        // The expected 1 in the third row, after the first row has already used TLS, shows that a
        // closed connection no longer counts; a running total would give 2 there.
        EXPECT_EQ(Server.TlsConnections(), r.tls ? 1 : 0);
        c.Close();
        EXPECT_FALSE(c.Connected());
        // The server notices a close in its own time. Without this wait the next row could still
        // count the previous row's connection.
        ASSERT_TRUE(ixotest::waitFor([&] { return Server.OpenConnections() == 0; }));
    }
}

TEST_F(SimLink, UntrustedCertificateOrWrongHostIsRefused)
{
    {
        TSocketConnection c;
        Bind(c);
        // Replaces everything Bind put in the settings, including the server's certificate, so the
        // chain can no longer be verified.
        c.SetTransportSettings(TTransportSettings{}); // only the system's authorities
        EXPECT_THROW(c.Open(), ESocketError);
        EXPECT_FALSE(c.Connected());
    }
    {
        TSocketConnection c;
        Bind(c);
        c.SetHost(QStringLiteral("127.0.0.2")); // not a name the certificate carries
        EXPECT_THROW(c.Open(), ESocketError);
    }
}

// Stands outside the fixture because the TLS mode has to be in the options when the server is
// constructed.
TEST(SimLinkTls, ServerThatRequiresTlsDropsPlainClients)
{
    TTempHives hives;
    TSimAppServerOptions o;
    o.Tls = TTlsMode::Required;
    TSimAppServer server(o);
    server.Start();
    TSocketConnection c;
    c.SetServerName(MainModuleName());
    c.SetServerGUID(MainModuleGUID());
    c.SetAddress(QStringLiteral("127.0.0.1"));
    c.SetPort(server.Port());
    // Plain is allowed and no intercept GUID is set, so by the table of the first test this client
    // goes plain. The refusal must then show up in Open itself, not in a later call.
    c.SetTransportSettings(TTransportSettings{true, {}});
    EXPECT_THROW(c.Open(), ESocketError);
}

TEST_F(SimLink, ModuleIsBoundByNameAndGuid)
{
    TSocketConnection c;
    Bind(c, true);
    // The name stays that of the main module while the GUID belongs to the other one; the two have
    // to match for a binding.
    c.SetServerGUID(FileModuleGUID());
    try {
        c.Open();
        FAIL() << "bound to the wrong module";
    } catch (const ERemoteError& e) {
        // The refusal comes as the server's own error code, not as a socket error, and the
        // connection must not stay open after it.
        EXPECT_EQ(e.ErrorCode(), HRESULT(0x80040154u));
    }
    EXPECT_FALSE(c.Connected());

    TSocketConnection f;
    // The file-transfer module listens on a port of its own, and Bind fills in the main module's
    // name and GUID, so both are replaced before Open.
    Bind(f, true, Server.FileTransferPort());
    f.SetServerName(FileModuleName());
    f.SetServerGUID(FileModuleGUID());
    f.Open();
    // The file-transfer module has no main-module methods.
    try {
        f.AppServer().Call(QStringLiteral("Ping"));
        FAIL();
    } catch (const ERemoteError& e) {
        EXPECT_EQ(e.ErrorCode(), DISP_E_UNKNOWNNAME);
    }
    EXPECT_TRUE(Server.Received().contains(QStringLiteral("hello QxAppSrv.FileTransferRDM")));
}

TEST_F(SimLink, RefAndOutArgumentsComeBackTyped)
{
    TSocketConnection c;
    Bind(c, true);
    c.Open();
    QString stamp, result;
    ASSERT_EQ(c.AppServer().Call(QStringLiteral("Connect"), {TArg::Ref(stamp), TArg::Ref(result)}), 0);
    EXPECT_EQ(result, QStringLiteral("ok"));
    EXPECT_EQ(stamp.size(), 17);

    // The starting values differ from the expected ones, so an out argument that was never written
    // back is noticed: "stale" must become the 25 bytes of text, -1 must become 25 and false must
    // become true.
    QByteArray chunk("stale");
    qint64 offset = 0, length = -1;
    bool last = false;
    ASSERT_EQ(c.AppServer().Call(QStringLiteral("IVChatObjectChunkGet1"),
                                 {QStringLiteral("agent1"), 1, TArg::Ref(offset), TArg::Out(chunk),
                                  TArg::Out(length), TArg::Out(last)}),
              0);
    EXPECT_EQ(chunk, QByteArray("Agent: Hello\nCustomer: Hi"));
    EXPECT_EQ(length, chunk.size());
    EXPECT_TRUE(last);
    EXPECT_EQ(offset, 0);

    // An int is offered where the method returns a date and time. The mismatch fails this one call
    // as a remote error and is not treated as a broken link.
    int wrongType = 0;
    EXPECT_THROW(c.AppServer().Call(QStringLiteral("DateTimeGetNow"), {TArg::Out(wrongType)}),
                 ERemoteError);
    EXPECT_TRUE(c.Connected()) << "a type mismatch leaves the link up";
}

TEST_F(SimLink, FailuresArriveAsTheirKind)
{
    TSocketConnection c;
    Bind(c, true);
    c.Open();
    struct Row {
        const char* name;
        const char* kind;
        int code;
        HRESULT expected; // 0: not a remote error
        QString text;
    };
    // Only the first row sends a code of its own. For the next two the expected code follows from
    // the kind, as their fault carries 0.
    const Row rows[] = {
        {"remote with code", "remote", int(0x80004001u), HRESULT(0x80004001u), QStringLiteral("Not implemented")},
        {"unexpected", "unexpected", 0, E_UNEXPECTED, QStringLiteral("Catastrophic failure")},
        {"database time-out", "timeout", 0, E_FAIL, QStringLiteral("Timeout expired")},
        {"other", "other", 0, 0, QStringLiteral("Disk full")},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        TSimFault f;
        f.Target = QStringLiteral("Ping");
        f.Kind = QString::fromLatin1(r.kind);
        f.Code = r.code;
        // These two kinds are sent without a message, so the expected text has to be the standard
        // one for the kind; the other rows check that the given text arrives unchanged.
        f.Message = r.text == QLatin1String("Catastrophic failure") || r.text == QLatin1String("Timeout expired")
                        ? QString()
                        : r.text;
        // Each fault is spent by one call. The next row therefore meets only its own fault, and
        // the Ping after the loop succeeds.
        f.Remaining = 1;
        Server.AddFault(f);
        try {
            c.AppServer().Call(QStringLiteral("Ping"));
            ADD_FAILURE() << "no error";
        } catch (const ERemoteError& e) {
            EXPECT_EQ(e.ErrorCode(), r.expected);
            EXPECT_EQ(e.Message(), r.text);
        } catch (const EAppServerError& e) {
            // Only the row "other" expects 0, so a row that should have been a remote error fails
            // when it lands here.
            EXPECT_EQ(r.expected, 0);
            EXPECT_EQ(e.Message(), r.text);
        }
        EXPECT_TRUE(c.Connected());
    }
    EXPECT_EQ(c.AppServer().Call(QStringLiteral("Ping")), 0) << "faults with a count run out";
}

TEST_F(SimLink, DroppedOrSilentServerBreaksTheLink)
{
    {
        TSocketConnection c;
        Bind(c, true);
        c.Open();
        Server.AddFault({QStringLiteral("Ping"), 0, QStringLiteral("drop"), {}, 0, 0, 1});
        EXPECT_THROW(c.AppServer().Call(QStringLiteral("Ping")), ESocketError);
        EXPECT_FALSE(c.Connected());
        // The fault had a count of 1 and is used up, so this second failure comes from the broken
        // link and not from another drop.
        EXPECT_THROW(c.AppServer().Call(QStringLiteral("Ping")), ESocketError) << "no reconnection";
    }
    {
        TSocketConnection c;
        Bind(c, true);
        // Far below the 60000 in the fault, so the client's own wait ends first. The limit of
        // 30000 checked below lies between the two and leaves room for a slow machine.
        c.SetReplyTimeoutMs(200);
        c.Open();
        Server.AddFault({QStringLiteral("Ping"), 0, QStringLiteral("none"), {}, 60000, 0, 1});
        QElapsedTimer t;
        t.start();
        try {
            c.AppServer().Call(QStringLiteral("Ping"));
            FAIL();
        } catch (const ESocketError& e) {
            EXPECT_EQ(e.Message(), QStringLiteral("Read timed out"));
        }
        EXPECT_LT(t.elapsed(), 30000); // the read time-out, not the late answer
        EXPECT_FALSE(c.Connected());
    }
    {
        TSocketConnection c;
        Bind(c, true);
        c.Open();
        // Comes last because the fixture's only server is gone afterwards. The open connection
        // fails at its next call, and a new Open finds no listener.
        Server.Stop();
        EXPECT_THROW(c.AppServer().Call(QStringLiteral("Ping")), ESocketError);
        EXPECT_THROW(c.Open(), ESocketError) << "nobody listens any more";
    }
}

TEST_F(SimLink, DatasetCarriesNullEmptyTextAndTypedValues)
{
    TSimProvider p;
    p.Name = QStringLiteral("EchoProvider");
    // The NULL test is made in SQL, on the server's side, so an empty text that turned into NULL
    // on the way there is told apart from one lost on the way back.
    p.Sql = QStringLiteral("SELECT @text IS NULL AS text_is_null, @text AS text, @number AS number, "
                           "CAST(@flag AS BOOLEAN) AS flag, @when AS stamp, "
                           "CAST(@data AS BLOB) AS data");
    // Only @number has a default; it is never set below, so the 7 in the result has come from
    // here.
    p.Params = {{QStringLiteral("@text"), QStringLiteral("text"), QStringLiteral("input"), {}},
                {QStringLiteral("@number"), QStringLiteral("integer"), QStringLiteral("input"), 7},
                {QStringLiteral("@flag"), QStringLiteral("boolean"), QStringLiteral("input"), {}},
                {QStringLiteral("@when"), QStringLiteral("date"), QStringLiteral("input"), {}},
                {QStringLiteral("@data"), QStringLiteral("bytes"), QStringLiteral("input"), {}}};
    Server.Db().AddProvider(p);

    TSocketConnection c;
    Bind(c, true);
    c.Open();
    TClientDataSet ds(QStringLiteral("cdsEcho"), QStringLiteral("EchoProvider"));
    ds.SetRemoteServer(&c);
    ds.FetchParams();
    ASSERT_EQ(ds.Params().Count(), 7) << "RETURN_VALUE, five inputs, @FaultMessage";
    EXPECT_EQ(ds.Params()[0].Name(), QStringLiteral("RETURN_VALUE"));
    // The parameter is declared as "@number"; finding it in capitals shows that the lookup ignores
    // case.
    EXPECT_EQ(ds.Params().ParamByName(QStringLiteral("@NUMBER")).AsInteger(), 7) << "the default";

    // A leap day with 125 milliseconds, so that rounding to whole seconds would be noticed.
    const QDateTime when(QDate(2024, 2, 29), QTime(23, 59, 58, 125));
    // Even a null QString counts as a value here and is sent as empty text; only Clear, further
    // down, makes the parameter NULL.
    ds.Params().ParamByName(QStringLiteral("@text")).SetAsString(QString());
    ds.Params().ParamByName(QStringLiteral("@flag")).SetAsBoolean(true);
    ds.Params().ParamByName(QStringLiteral("@when")).SetValue(when);
    // The length is given because the data starts with a zero byte; taken as a C string it would
    // be empty.
    ds.Params().ParamByName(QStringLiteral("@data")).SetValue(QByteArray("\x00\xff\x01", 3));
    ds.Open();
    ASSERT_EQ(ds.RecordCount(), 1);
    EXPECT_FALSE(ds.FieldByName(QStringLiteral("text_is_null")).AsBoolean()) << "empty text is not NULL";
    EXPECT_FALSE(ds.FieldByName(QStringLiteral("text")).IsNull());
    EXPECT_EQ(ds.FieldByName(QStringLiteral("number")).AsInteger(), 7);
    EXPECT_TRUE(ds.FieldByName(QStringLiteral("flag")).AsBoolean());
    EXPECT_EQ(ds.FieldByName(QStringLiteral("stamp")).AsDateTime(), when);
    EXPECT_EQ(ds.FieldByName(QStringLiteral("data")).AsBytes(), QByteArray("\x00\xff\x01", 3));
    // Opening also brings results back into Params, not just rows into the dataset.
    EXPECT_EQ(ds.Params().ParamByName(QStringLiteral("RETURN_VALUE")).AsInteger(), 0);

    ds.Close();
    // The other parameters keep their values; the second Open runs the query again with only the
    // text changed to NULL.
    ds.Params().ParamByName(QStringLiteral("@text")).Clear();
    ds.Open();
    EXPECT_TRUE(ds.FieldByName(QStringLiteral("text_is_null")).AsBoolean());
    EXPECT_TRUE(ds.FieldByName(QStringLiteral("text")).IsNull());
    EXPECT_THROW(ds.FieldByName(QStringLiteral("missing")), EDatabaseError);
    EXPECT_THROW(ds.Params().ParamByName(QStringLiteral("@missing")), EDatabaseError);
}

TEST_F(SimLink, RowsAreWalkedAndOrderedByIndexFields)
{
    TSocketConnection c;
    Bind(c, true);
    c.Open();
    // The books are read for the agent registered on the connection.
    QString stamp, result, digest, word;
    ASSERT_EQ(c.AppServer().Call(QStringLiteral("Connect"), {TArg::Ref(stamp), TArg::Ref(result)}), 0);
    ASSERT_EQ(c.AppServer().Call(QStringLiteral("Register4"),
                                 {QStringLiteral("agent1"), TArg::Ref(digest), QStringLiteral("Ixo"),
                                  QStringLiteral("sso-agent1"), QString(), QString(), TArg::Out(word)}),
              0);
    TClientDataSet ds(QStringLiteral("cdsPhonebookGetByCurrent"), QStringLiteral("PhonebookGetByCurrentProvider"));
    ds.SetRemoteServer(&c);
    // Fetches the parameter list from the provider, so it has to come before ParamByName on the
    // next line.
    ds.FetchParams();
    ds.Params().ParamByName(QStringLiteral("@active_user")).SetAsString(QStringLiteral("agent1"));
    ds.SetIndexFieldNames(QStringLiteral("gui_description"));
    ds.Open();
    QStringList seen;
    for (ds.First(); !ds.Eof(); ds.Next())
        seen << ds.FieldByName(QStringLiteral("gui_description")).AsString();
    // The system books, the books of the areas agent1 reaches and its own; not agent2's.
    EXPECT_EQ(seen, (QStringList{QStringLiteral("Company"), QStringLiteral("Head office"), QStringLiteral("My contacts"),
                                 QStringLiteral("North office"), QStringLiteral("South office")}));
    // Reorders the open dataset without fetching again; the second field decides between equal
    // numbers. The loop left the cursor at the end, yet a row can be read here without calling
    // First.
    ds.SetIndexFieldNames(QStringLiteral("analyze_phone_number;phonebook_id"));
    EXPECT_EQ(ds.FieldByName(QStringLiteral("phonebook_id")).AsInteger(), 2);
    EXPECT_EQ(ds.FieldByName(QStringLiteral("last_changed")).AsInteger(), 1);
}

} // namespace

} // namespace SimAppServerTestFile
