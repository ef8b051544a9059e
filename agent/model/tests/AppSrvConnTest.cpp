// The application-server connection against the simulated server: connecting and its refusals,
// the ping, the registration digest, the lost-connection report, the named operations and the
// chunked reads.
#include "agent/model/tests/AppSrvFixture.h"

#include "QxCommon/ErrorCodesU.h"
#include "QxCommon/QxUtilsU.h"
#include "QxCommon/md5.h"

#include <QBuffer>

// This file's own names, apart from those of the test files compiled with it.
namespace AppSrvConnTestFile {

using appserver::TArg;
using simappserver::TSimFault;

namespace {

// Builds one fault for the simulated server. A refusal is a non-zero Code with Kind "none"; the
// kinds "other", "timeout" and "drop" are used with Code 0. The tests here pass 1 as Remaining, so
// that one call uses the fault up and the next goes through; DatabaseTimeOutIsNoLostConnection
// depends on that. The texts are read as Latin-1.
TSimFault Fault(const char* Target, int Code, const char* Kind = "none", const char* Message = "",
                int Remaining = -1)
{
    TSimFault f;
    f.Target = QString::fromLatin1(Target);
    f.Code = Code;
    f.Kind = QString::fromLatin1(Kind);
    f.Message = QString::fromLatin1(Message);
    f.Remaining = Remaining;
    return f;
}

using AppSrvConnTest = AppSrvFixture;

TEST_F(AppSrvConnTest, ConnectsPingsAndDisconnects)
{
    // Checked before neverOpened exists, so that a second connection object cannot influence what
    // the accessor returns.
    EXPECT_EQ(AppSrvConn(), Conn.get());
    TAppSrvConn neverOpened;
    neverOpened.DisconnectFromAppSrv(); // nothing to close, nothing raised
    EXPECT_FALSE(neverOpened.DM().scktConnQxAppSrv.Connected());

    QString stamp;
    ASSERT_TRUE(Connect(&stamp));
    EXPECT_FALSE(stamp.isEmpty());
    EXPECT_EQ(Server.TlsConnections(), 1);
    Conn->Ping();
    Conn->Ping();
    EXPECT_EQ(Server.Received().count(QStringLiteral("call Ping")), 2);
    // LostMessages runs the event loop before it returns its count, so a message still waiting in
    // the queue would be counted too.
    EXPECT_EQ(LostMessages(), 0);
    Conn->DisconnectFromAppSrv();
    EXPECT_FALSE(Conn->DM().scktConnQxAppSrv.Connected());
    EXPECT_TRUE(LogFile.Text().contains(QStringLiteral("Calling ApplicationServer: ConnectToAppSrv")));
}

TEST_F(AppSrvConnTest, RefusedConnectsReturnFalseWithTheirEntry)
{
    struct Row {
        const char* name;
        std::function<void()> arrange;
        QString entry;
        // A refusal that comes as an answer from the server leaves the socket connected although
        // Connect returned false. The caller has to disconnect before trying again.
        bool linkStaysOpen;
    };
    // The order matters for the last row: it stops the server and nothing starts it again, so a
    // row placed after it would fail for the wrong reason.
    const Row rows[] = {
        {"answer other than ok",
         [&] { Server.Db().SetSetting(QStringLiteral("connect_result"), QStringLiteral("busy")); },
         QStringLiteral("connectionResult = busy"), true},
        {"non-zero code", [&] { Server.AddFault(Fault("Connect", 3, "none", "", 1)); },
         QStringLiteral("Connect to AppSrv failed"), true},
        {"Connect raises", [&] { Server.AddFault(Fault("Connect", 0, "other", "no", 1)); },
         QStringLiteral("Exception on Connect to AppSrv"), true},
        {"nobody listens", [&] { Server.Stop(); }, QStringLiteral("Not connected to AppSrv"), false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        // Puts back what the previous row left behind: the link that may still be open and the
        // "busy" answer. The faults need no reset, because each is good for one call.
        Conn->DisconnectFromAppSrv();
        Server.Db().SetSetting(QStringLiteral("connect_result"), QStringLiteral("ok"));
        r.arrange();
        EXPECT_FALSE(Connect());
        EXPECT_EQ(Conn->DM().scktConnQxAppSrv.Connected(), r.linkStaysOpen);
        // The log is read as a whole and not per row, so each row looks for a text of its own.
        EXPECT_TRUE(LogFile.Text().contains(r.entry));
    }
    EXPECT_TRUE(LogFile.Text().contains(QStringLiteral("Exception when setting Connected to True")));
}

TEST_F(AppSrvConnTest, RegistrationChecksTheSaltedDigest)
{
    // The password holds letters that Latin-1 has (å, ä) and one it lacks (€), so that both the
    // encoding and the replacement show in the digest.
    Server.Db().Exec(QStringLiteral("INSERT INTO agents(name, password) VALUES ('bjorn', 'blåbär€')"));
    QString stamp;
    ASSERT_TRUE(Connect(&stamp));
    // Registers on the open link and returns the server's answer word. The call status is expected
    // to be 0 even when the registration is refused, so the verdict must be read from the word: a
    // wrong password gives status 0 and "invalidPassword". The digest is copied first because
    // TArg::Ref is given a variable it can refer to, and the parameter is const.
    auto reg = [&](const QString& User, const QString& Digest, const QString& Auth = QString()) {
        QString digest = Digest;
        QString word;
        const int status = Conn->GetAppSrv().Call(
            QStringLiteral("Register4"),
            {User, TArg::Ref(digest), QStringLiteral("Ixo"), Auth, QString(), QString(), TArg::Out(word)});
        EXPECT_EQ(status, 0);
        return word;
    };
    // The digest is taken over the password followed directly by the salt, as bytes of code page
    // 28591 (ISO 8859-1). The salt is the stamp that Connect handed out, so a digest made for one
    // stamp does not fit another.
    auto digestOf = [&](const QString& Password, const QString& Salt) {
        return TMD5::CreateKey(UnicodeToCodePage(Password + Salt, 28591));
    };
    EXPECT_EQ(reg(QStringLiteral("agent1"), digestOf(QStringLiteral("secret"), stamp)), QStringLiteral("ok"));
    EXPECT_EQ(reg(QStringLiteral("agent1"), digestOf(QStringLiteral("Secret"), stamp)),
              QStringLiteral("invalidPassword"));
    EXPECT_EQ(reg(QStringLiteral("agent1"), digestOf(QStringLiteral("secret"), stamp + QLatin1Char('0'))),
              QStringLiteral("invalidPassword"))
        << "the salt is this connection's time stamp";
    // The digest is compared with regard to case: the same value in capitals is refused.
    EXPECT_EQ(reg(QStringLiteral("agent1"), digestOf(QStringLiteral("secret"), stamp).toUpper()),
              QStringLiteral("invalidPassword"));
    // Characters outside Latin-1 are digested as the code page turns them ("?").
    EXPECT_EQ(reg(QStringLiteral("bjorn"), digestOf(QStringLiteral("blåbär€"), stamp)), QStringLiteral("ok"));
    // In UTF-8 "å" becomes two bytes, C3 A5, where Latin-1 has the single byte E5. The digest
    // therefore differs although the password is right.
    EXPECT_EQ(reg(QStringLiteral("bjorn"), TMD5::CreateKey((QStringLiteral("blåbär€") + stamp).toUtf8())),
              QStringLiteral("invalidPassword"));
    // With an empty digest the single sign-on entry decides. If that is empty as well, the answer
    // is "invalidAuthentication" and not "invalidPassword".
    EXPECT_EQ(reg(QStringLiteral("agent1"), QString(), QStringLiteral("sso-agent1")), QStringLiteral("ok"));
    EXPECT_EQ(reg(QStringLiteral("agent1"), QString(), QString()), QStringLiteral("invalidAuthentication"));
    // The digest is right here and in the next check, so the refusal comes from the state of the
    // account.
    EXPECT_EQ(reg(QStringLiteral("locked1"), digestOf(QStringLiteral("secret"), stamp)),
              QStringLiteral("accountLocked"));
    EXPECT_EQ(reg(QStringLiteral("expired1"), digestOf(QStringLiteral("secret"), stamp)),
              QStringLiteral("passwordExpired"));
    // The registered agent changes its own settings only.
    EXPECT_EQ(reg(QStringLiteral("agent1"), QString(), QStringLiteral("sso-agent1")), QStringLiteral("ok"));
    // The refusal arrives as the return value 1000, not as an exception, and the count at the end
    // shows that no row was stored for bjorn.
    EXPECT_EQ(Conn->ClientSettingsChange(QStringLiteral("bjorn"), QStringLiteral("pref_terminal"), QStringLiteral("x")),
              1000);
    EXPECT_EQ(Conn->ClientSettingsChange(QStringLiteral("agent1"), QStringLiteral("pref_terminal"), QStringLiteral("x")),
              0);
    EXPECT_EQ(Server.Db().Scalar(QStringLiteral("SELECT COUNT(*) FROM client_settings WHERE agent_name = 'bjorn'")).toInt(),
              0);
}

TEST_F(AppSrvConnTest, VanishedServerIsReportedOnce)
{
    ASSERT_TRUE(Connect());
    Server.Stop();
    // Neither ping may raise on the dead link, as an exception here would end the test.
    // DateTimeGetNow, on the same link, must raise.
    Conn->Ping();
    Conn->Ping();
    QString now;
    try {
        Conn->DateTimeGetNow(now);
        ADD_FAILURE() << "no exception";
    } catch (const EQxDatabaseException& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Connection with the database failed."));
    }
    // Three calls have failed by now, two pings and one read, yet the main window has been told
    // once.
    EXPECT_EQ(LostMessages(), 1);
    EXPECT_EQ(LostWParams, (QList<winmsg::WPARAM>{0}));
    const QString log = LogFile.Text();
    EXPECT_TRUE(log.contains(QStringLiteral("Failed; connection lost"))
                || log.contains(QStringLiteral("Failed; no connection")));

    // A new link arms the report again.
    simappserver::TSimAppServer second;
    second.Start();
    Server.Stop();
    // The second server has its own certificate, and the fixture's Trust reads the one of Server,
    // so the settings are built by hand. They must be in place before the connect.
    appserver::TTransportSettings s;
    s.CaCertificates = QSslCertificate::fromData(second.CertificatePem());
    Conn->DM().scktConnQxAppSrv.SetTransportSettings(s);
    QString stamp;
    ASSERT_TRUE(Conn->ConnectToAppSrv(QStringLiteral("localhost"), second.Port(), stamp));
    second.Stop();
    Conn->Ping();
    // The count runs on from the first loss: one report for the first link and one for the second
    // make 2.
    EXPECT_EQ(LostMessages(), 2);
}

TEST_F(AppSrvConnTest, DatabaseTimeOutIsNoLostConnection)
{
    ASSERT_TRUE(Connect());
    Server.AddFault(Fault("DateTimeGetNow", 0, "timeout", "", 1));
    QString now;
    try {
        Conn->DateTimeGetNow(now);
        ADD_FAILURE();
    } catch (const EQxDatabaseException& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Timeout expired"));
        EXPECT_EQ(e.SPName(), QStringLiteral("DateTimeGetNow"));
    }
    // Works without a new connect: the fault is used up, and the time-out has left the link
    // usable.
    Conn->DateTimeGetNow(now);
    // Eight digits for the date, a space, then the time, as in "20240302 09:00:00".
    EXPECT_TRUE(QRegularExpression(QStringLiteral(R"(^\d{8} \d\d:\d\d:\d\d$)")).match(now).hasMatch()) << now.toStdString();
    EXPECT_EQ(LostMessages(), 0);
}

// These operations hand failures back as a number: 0 for success, a positive code from the server
// such as 1 for the unknown agent, and -1 when the link breaks. A caller that ignores the result
// learns nothing of the failure.
TEST_F(AppSrvConnTest, CodeResultCallsNeverRaise)
{
    ASSERT_TRUE(Connect());
    EXPECT_EQ(Conn->AgentPasswordChange(QStringLiteral("agent1"), QStringLiteral("agent1"), QStringLiteral("n3w-Pass")), 0);
    EXPECT_EQ(Server.Db().Scalar(QStringLiteral("SELECT password FROM agents WHERE name = 'agent1'")).toString(),
              QStringLiteral("n3w-Pass"));
    EXPECT_EQ(Conn->AgentPasswordChange(QStringLiteral("agent1"), QStringLiteral("nobody"), QStringLiteral("x")), 1);
    EXPECT_EQ(Conn->ClientSettingsChange(QStringLiteral("agent1"), QStringLiteral("pref_terminal"), QStringLiteral("soft")), 0);
    // The dropped link stays down, which is why the password change after it also gives -1 without
    // a fault of its own.
    Server.AddFault(Fault("ClientSettingsChangeByAgent", 0, "drop", "", 1));
    EXPECT_EQ(Conn->ClientSettingsChange(QStringLiteral("agent1"), QStringLiteral("k"), QStringLiteral("v")), -1);
    EXPECT_EQ(Conn->AgentPasswordChange(QStringLiteral("agent1"), QStringLiteral("agent1"), QStringLiteral("x")), -1)
        << "broken link";
    const QString log = LogFile.Text();
    EXPECT_FALSE(log.contains(QStringLiteral("n3w-Pass"))) << "the password is never logged";
    EXPECT_TRUE(log.contains(QStringLiteral(R"(AgentName="agent1", Key="pref_terminal", Value="soft")")));
}

TEST_F(AppSrvConnTest, PhoneBookOperationsRoundTrip)
{
    ASSERT_TRUE(ConnectAsAgent1());
    const QString me = QStringLiteral("agent1");
    int book = 0, root = 0;
    // The call fills in two ids: that of the new book and that of its main folder, under which the
    // later folders and entries are placed.
    Conn->PhonebookAdd(me, QStringLiteral("Root"), QStringLiteral("Team"), QStringLiteral("user"), book, root);
    ASSERT_GT(book, 0);
    ASSERT_GT(root, 0);
    int sub = 0;
    Conn->PhonebookAddFolder(me, QStringLiteral("Suppliers"), root, sub);
    TPhonebookEntryAttributes e;
    e.CN = QStringLiteral("Göran Ek");
    e.SN = QStringLiteral("Ek");
    e.PhoneNo = QStringLiteral("+46 8 1234");
    e.UId = QStringLiteral("gek");
    // The length is 4 marker bytes plus the 5 characters of " jpeg", 9 in all.
    QByteArray photo("\xff\xd8\xff\xe0 jpeg", 9);
    const int entry = Conn->PhonebookAddEntry(me, sub, e, photo);
    ASSERT_GT(entry, 0);

    appserver::TClientDataSet& got = Conn->PhonebookGetEntry(me, entry);
    ASSERT_EQ(got.RecordCount(), 1);
    EXPECT_EQ(got.FieldByName(QStringLiteral("cn")).AsString(), e.CN);
    EXPECT_EQ(got.FieldByName(QStringLiteral("jpegPhoto")).AsBytes(), photo);
    EXPECT_FALSE(got.FieldByName(QStringLiteral("mobile")).IsNull()) << "a named call sends empty text as text";

    e.Mobile = QStringLiteral("+46 70 1");
    Conn->PhonebookChangeEntry(me, entry, e, photo);
    // Turns an operation into its error code: 0 if it returns, otherwise the code of the database
    // exception. Other exceptions pass through and fail the test.
    const auto code = [](const std::function<void()>& Call) {
        try {
            Call();
        } catch (const EQxDatabaseException& x) {
            return x.ErrorCode();
        }
        return 0;
    };
    // Common names are unique in a book: the folder's copy goes to agent1's other book (main folder 3).
    int folderCopy = 0;
    Conn->PhonebookCopyFolder(me, sub, 3, QStringLiteral("Suppliers 2"), folderCopy);
    appserver::TClientDataSet& content = Conn->PhonebookGetFolderContent(me, folderCopy);
    EXPECT_EQ(content.RecordCount(), 1) << "the entry was copied with the folder";
    int copy = 0;
    // The root folder is in the same book as the entry, so a copy would repeat the common name and
    // is refused with 4. The move that follows is allowed, since the name still occurs once.
    EXPECT_EQ(code([&] { Conn->PhonebookCopyEntry(me, entry, root, copy); }), 4);
    Conn->PhonebookMoveEntry(me, entry, root);
    try {
        Conn->PhonebookMoveFolder(me, sub, sub);
        ADD_FAILURE() << "a folder moved into itself";
    } catch (const EQxDatabaseException& x) {
        EXPECT_EQ(x.ErrorCode(), 5);
        EXPECT_EQ(x.SPName(), QStringLiteral("PhonebookMoveFolder"));
        EXPECT_EQ(x.Message(), GetSPErrorText(QStringLiteral("PhonebookMoveFolder"), 5));
        // QString::arg replaces both occurrences of %1, so the folder's id is expected as the
        // folder and as its parent.
        EXPECT_EQ(x.SPParams(), QStringLiteral(R"(active_user="agent1", folder_id=%1, parent_folder_id=%1)").arg(sub));
    }
    int bookCopy = 0, bookCopyRoot = 0;
    Conn->PhonebookCopy(me, book, QStringLiteral("Team copy"), QStringLiteral("user"), bookCopy, bookCopyRoot);
    Conn->PhonebookChange(me, bookCopy, true);
    Conn->PhonebookChangeFolder(me, QStringLiteral("Renamed"), sub);
    // The entry was moved to the root folder above and is no longer in sub, so it is deleted by
    // itself before the folder.
    Conn->PhonebookDelEntry(me, entry);
    Conn->PhonebookDelFolder(me, sub);
    Conn->PhonebookDel(me, bookCopy);
    appserver::TClientDataSet& mine = Conn->PhonebookGetByScope(me, QString(), QStringLiteral("user"));
    EXPECT_EQ(mine.RecordCount(), 2) << "the seeded user book and Team";
    try {
        Conn->PhonebookDel(me, bookCopy);
        ADD_FAILURE() << "deleted twice";
    } catch (const EQxDatabaseException& x) {
        EXPECT_EQ(x.ErrorCode(), 2);
        EXPECT_EQ(x.ProcedureName(), QStringLiteral("PhonebookDel"));
        EXPECT_EQ(x.Module(), QStringLiteral("TAppSrvConn"));
    }
    // The log holds a placeholder for the photo instead of its bytes.
    EXPECT_TRUE(LogFile.Text().contains(QStringLiteral("jpegPhoto=\"unknown\"")));
}

TEST_F(AppSrvConnTest, ReadsPassTheFixedRowLimit)
{
    ASSERT_TRUE(ConnectAsAgent1());
    // Adds 250 entries to folder 2, more than the 201 rows expected back. Their numbers run from
    // 5551 to 555250, so the search for '555%' matches all the new ones and meets the same limit.
    Server.Db().Exec(QStringLiteral(
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 250) "
        "INSERT INTO phonebook_entries(folder_id, cn, sn, telephoneNumber) "
        "SELECT 2, 'Person ' || i, 'P' || i, '555' || i FROM n"));
    EXPECT_EQ(Conn->PhonebookGetFolderContent(QStringLiteral("agent1"), 2).RecordCount(), 201);
    EXPECT_EQ(Conn->PhonebookSearchEntries(QStringLiteral("agent1"), QStringLiteral("(telephoneNumber LIKE '555%')"), 1)
                  .RecordCount(),
              201);
    EXPECT_TRUE(LogFile.Text().contains(QStringLiteral("Received PhonebookGetFolderContent result, record count:")));
}

TEST_F(AppSrvConnTest, SmallerOperations)
{
    ASSERT_TRUE(Connect());
    const QString me = QStringLiteral("agent1");
    // The value is a~b\~c with a single backslash. It must be stored unchanged, with neither the
    // tilde nor the backslash interpreted on the way.
    Conn->AgentSessionCacheSet(me, QStringLiteral("hiddenDomains"), QStringLiteral("a~b\\~c"));
    EXPECT_EQ(Server.Db().Scalar(QStringLiteral("SELECT value FROM session_cache WHERE category = 'hiddenDomains'")).toString(),
              QStringLiteral("a~b\\~c"));
    Conn->OutboundCampaignChangePCR(me, QStringLiteral("Spring"), QStringLiteral("r1"),
                                    QStringLiteral("20240302 09:00:00"), QStringLiteral("call back"));
    EXPECT_THROW(Conn->OutboundCampaignChangePCR(me, QStringLiteral("Autumn"), QStringLiteral("r1"), QString(), QString()),
                 EQxDatabaseException);
    QString survey;
    Conn->AgentEvalSurveyPasswordGet(survey);
    EXPECT_EQ(survey, QStringLiteral("survey"));
    // This operation returns a password, and not even its name may show up in the log.
    EXPECT_FALSE(LogFile.Text().contains(QStringLiteral("AgentEvalSurveyPasswordGet")));

    QString text = QStringLiteral("old"), title = QStringLiteral("old");
    EXPECT_TRUE(Conn->GuideRecordGetRecordAgent(me, 1, text, title));
    EXPECT_EQ(title, QStringLiteral("Opening hours"));
    // A record that is not found gives false and empties the text, so the caller does not keep the
    // one from the previous read.
    EXPECT_FALSE(Conn->GuideRecordGetRecordAgent(me, 99, text, title));
    EXPECT_TRUE(text.isEmpty());

    Conn->IVInteractionEraseRecord(me, 1);
    Conn->IVInteractionEraseRecord(me, 1); // the server says 2: already gone, which is fine
    // Code 2 is accepted quietly, but another code such as 3 must still raise.
    Server.AddFault(Fault("IVInteractionEraseRecord", 3, "none", "", 1));
    EXPECT_THROW(Conn->IVInteractionEraseRecord(me, 1), EQxDatabaseException);
}

// -- Chunked reads

struct Progress {
    TObject* Sender;
    // The running number of the report within one read, not a number of bytes; 0 stands for a
    // piece that failed.
    int Count;
};

// Sets up reads that need several pieces and records each progress report. With a piece size of 5,
// the chat of 13 bytes arrives as 5 + 5 + 3 and the mail of 11 bytes as 5 + 5 + 1, so both take
// three calls.
class ChunkedReads : public AppSrvFixture {
protected:
    void SetUp() override
    {
        // Must come first: it starts the server whose settings are changed below and creates the
        // connection.
        AppSrvFixture::SetUp();
        Server.Db().SetSetting(QStringLiteral("iv_chunk_size"), QStringLiteral("5"));
        // The mail begins with the bytes 48 E9, "Hé" in Latin-1 and not valid UTF-8, so the
        // expected text comes out right only if the bytes are decoded as a single-byte code page.
        Server.Db().Exec(QStringLiteral("UPDATE interactions SET chat_object = CAST('0123456789abc' AS BLOB), "
                                        "email_object = CAST(x'48e9' || CAST('llo world' AS BLOB) AS BLOB)"));
        ASSERT_TRUE(Connect());
    }
    // Makes a callback that notes each report and asks for an abort at report number AbortAt,
    // counted from 1. The report is stored before the comparison, so the size is at least 1 and
    // the default -1 never matches. The callback refers to this fixture and must not outlive it.
    TNotifyProgressEvent Recorder(int AbortAt = -1)
    {
        return [this, AbortAt](TObject* Sender, int Count, bool& Abort) {
            Seen.push_back({Sender, Count});
            Abort = int(Seen.size()) == AbortAt;
        };
    }
    QList<int> Counts() const
    {
        QList<int> l;
        for (const Progress& p : Seen)
            l << p.Count;
        return l;
    }
    // Has to be cleared between reads, because both Counts and the abort number in Recorder go by
    // its size.
    std::vector<Progress> Seen;
    QByteArray Bytes;
    // Writes into Bytes, so it must stay declared after it: members are built in order of
    // declaration and destroyed in reverse.
    QBuffer Stream{&Bytes};
    // Serves as the sender that a mail read is given; the tests compare its address.
    TObject Reader;
};

TEST_F(ChunkedReads, ChatObjectArrivesPieceByPiece)
{
    Stream.open(QIODevice::ReadWrite);
    Conn->IVChatObjectChunkGet(QStringLiteral("agent1"), 1, Stream, Recorder());
    EXPECT_EQ(Bytes, QByteArray("0123456789abc"));
    EXPECT_EQ(Counts(), (QList<int>{1, 2, 3}));
    EXPECT_EQ(Stream.pos(), 0) << "rewound after the last piece";
    EXPECT_EQ(Seen.front().Sender, Conn.get());

    // Empty pieces count as calls and add nothing.
    Server.Db().SetSetting(QStringLiteral("chunk_empty_pieces"), QStringLiteral("2"));
    Seen.clear();
    Bytes.clear();
    // An empty callback is allowed. The read after it goes to the same stream, and the result must
    // still be 13 bytes and not 26.
    Conn->IVChatObjectChunkGet(QStringLiteral("agent1"), 1, Stream, TNotifyProgressEvent());
    Conn->IVChatObjectChunkGet(QStringLiteral("agent1"), 1, Stream, Recorder());
    EXPECT_EQ(Bytes, QByteArray("0123456789abc"));
    // Three pieces with data and two empty ones make five reports.
    EXPECT_EQ(Counts(), (QList<int>{1, 2, 3, 4, 5}));
}

TEST_F(ChunkedReads, AbortEndsTheReadWithoutError)
{
    Stream.open(QIODevice::ReadWrite);
    // The abort comes with the second report, and both pieces, 10 bytes, are already in the
    // stream: a piece is stored before it is reported.
    Conn->IVChatObjectChunkGet(QStringLiteral("agent1"), 1, Stream, Recorder(2));
    EXPECT_EQ(Bytes, QByteArray("0123456789"));
    EXPECT_EQ(Stream.pos(), 10) << "not rewound";

    // Without this the two old reports would still count, and Recorder(1) would never reach its
    // number.
    Seen.clear();
    // One piece is the five bytes 48 E9 6C 6C 6F. What was read before the abort is returned,
    // already decoded.
    EXPECT_EQ(Conn->IVEmailObjectChunkGet(QStringLiteral("agent1"), QStringLiteral("mail-1"), &Reader, Recorder(1)),
              QStringLiteral("H\u00e9llo"));
    Seen.clear();
    EXPECT_EQ(Conn->IVEmailObjectChunkGet(QStringLiteral("agent1"), QStringLiteral("mail-1"), &Reader, Recorder()),
              QStringLiteral("H\u00e9llo world"));
    EXPECT_EQ(Counts(), (QList<int>{1, 2, 3}));
    EXPECT_EQ(Seen.front().Sender, &Reader);
}

TEST_F(ChunkedReads, FailedPieceReportsCountZeroThenRaises)
{
    struct Row {
        const char* name;
        const char* kind;
        int code;
        int abortAt;
        bool raises;
        QList<int> counts;
    };
    // The two kinds of failure report differently. A code gives a first report with count 0, which
    // may abort and so prevent the exception; otherwise a second 0 follows and the call raises. A
    // call that itself raises gives a single report, and an abort there changes nothing.
    const Row rows[] = {
        {"code on the first call", "none", 4, -1, true, {0, 0}},
        {"code, first report aborts", "none", 4, 1, false, {0}},
        {"call raises", "other", 0, -1, true, {0}},
        {"call raises, abort ignored", "other", 0, 1, true, {0}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        for (const char* method : {"IVChatObjectChunkGet1", "IVEmailObjectChunkGet3"}) {
            SCOPED_TRACE(method);
            Seen.clear();
            Bytes = "xyz";
            Server.AddFault(Fault(method, r.code, r.kind, "read failed", 1));
            const bool chat = QLatin1String(method) == QLatin1String("IVChatObjectChunkGet1");
            try {
                if (chat) {
                    Stream.open(QIODevice::ReadWrite);
                    Conn->IVChatObjectChunkGet(QStringLiteral("agent1"), 1, Stream, Recorder(r.abortAt));
                } else {
                    Conn->IVEmailObjectChunkGet(QStringLiteral("agent1"), QStringLiteral("mail-1"), &Reader,
                                                Recorder(r.abortAt));
                }
                // Reached when the read returned normally, which is right just for the row whose
                // first report aborts.
                EXPECT_FALSE(r.raises);
            } catch (const EQxDatabaseException& e) {
                EXPECT_TRUE(r.raises);
                // SPName is the remote operation with its trailing digit, as in
                // "IVChatObjectChunkGet1", while ProcedureName is the connection's own method
                // without it.
                EXPECT_EQ(e.SPName(), QString::fromLatin1(method));
                EXPECT_EQ(e.ProcedureName(), chat ? QStringLiteral("IVChatObjectChunkGet") : QStringLiteral("IVEmailObjectChunkGet"));
                if (r.code) {
                    EXPECT_EQ(e.ErrorCode(), r.code);
                } else {
                    EXPECT_EQ(e.Message(), QStringLiteral("read failed"));
                }
                if (chat && r.code) {
                    EXPECT_EQ(Stream.pos(), 0) << "rewound before raising";
                }
            }
            // The chat read opens the stream anew in each row, so it is closed here. In the mail
            // case it was never opened, and closing it does nothing.
            Stream.close();
            EXPECT_EQ(Counts(), r.counts);
            // Stops the test before front() is used on an empty vector.
            ASSERT_FALSE(Seen.empty());
            // A code's first report comes from the reader of the mail; every other from the connection.
            EXPECT_EQ(Seen.front().Sender, (!chat && r.code) ? &Reader : static_cast<TObject*>(Conn.get()));
            if (Seen.size() > 1) {
                EXPECT_EQ(Seen.back().Sender, Conn.get());
            }
        }
    }
    // A piece that fails, by code or by exception, must not be taken for a lost connection.
    EXPECT_EQ(LostMessages(), 0);
}

} // namespace

} // namespace AppSrvConnTestFile
