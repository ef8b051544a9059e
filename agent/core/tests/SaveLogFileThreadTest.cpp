// The log-file upload against the simulated file-transfer module: the report for every outcome,
// every result code, the transport filter, and stopping during an upload.
#include "QxCommon/tests/LogCapture.h"
#include "agent/core/AgentDataModuleForLogFiles.h"
#include "agent/core/SaveLogFileThreadU.h"
#include "platform/registry/Registry.h"
#include "platform/registry/tests/TempHives.h"
#include "sim/appserver/SimAppServer.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

// This file's own names, apart from those of the test files compiled with it.
namespace SaveLogFileThreadTestFile {

using simappserver::TSimFault;

namespace {

// Turns a report into one string that starts with the way it was shown, so a single comparison
// checks both route and text: a balloon gives "balloon|text", a dialog "dialog|caption|text".
class TRecordingGui : public ILogFilesGui {
public:
    void ShowTrayBalloon(const QString& Text) override { Shown << QStringLiteral("balloon|") + Text; }
    void ShowInformation(const QString& Caption, const QString& Text) override
    {
        Shown << QStringLiteral("dialog|") + Caption + QLatin1Char('|') + Text;
    }
    // Grows over a whole test and is not cleared between uploads, which is why Upload takes the
    // running number of the report it waits for.
    QStringList Shown;
};

class UploadTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Log.Started());
        Server.Start();
        // Ten is small enough to split even the short texts used here over several AddChunk calls.
        Server.Db().SetSetting(QStringLiteral("upload_chunk_size"), QStringLiteral("10"));
        // The upload's own connection reads its settings: trust the server's certificate.
        const QString ca = Temp.path(QStringLiteral("ca.pem"));
        QFile f(ca);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(Server.CertificatePem());
        f.close();
        WriteSetting(QStringLiteral("CACertificates"), ca);
        // The folder the agent's log files are collected from.
        std::vector<TOldLogFile> none;
        QStringList tooLarge;
        // Called for the sake of LogFolder, which it fills in; both lists are thrown away. The
        // tests then put their files in that same folder.
        MasterLogger()->ReadOldLogFiles(1, 1, QStringLiteral("agent1"), {}, LogFolder, none, tooLarge);
        QDir().mkpath(LogFolder);
        Thread = std::make_unique<TSaveLogFileThread>(&Gui);
        Thread->SetAppSrvAddress(QStringLiteral("localhost"));
        Thread->SetUserName(QStringLiteral("agent1"));
        Thread->SetFileTransferPort(Server.FileTransferPort());
        Thread->Start();
    }
    void TearDown() override
    {
        // The thread goes first, while the Gui and Server it works with still exist. The GUID is
        // set through a free function and not held in the fixture, so it has to be cleared here or
        // it would stay set for the next test.
        Thread.reset();
        SetLogFilesInterceptGUID(QString());
    }

    static void WriteSetting(const QString& Name, const QString& Value)
    {
        // May be called while the thread is already running: the upload's connection picks the
        // settings up when it is made, which the plain-transport test relies on.
        TRegistry reg;
        reg.SetRootKey(HKEY_CURRENT_USER);
        ASSERT_TRUE(reg.OpenKey(QStringLiteral("\\Software\\Ixo\\AppServer"), true));
        reg.WriteString(Name, Value);
    }

    QString AddLogFile(const QString& Module, const QString& Number, const QByteArray& Text)
    {
        // The name follows the pattern Vazad_agent1_Module_Number.log and is put straight behind
        // LogFolder, which therefore has to end in a separator. The QFile closes on return, so the
        // text is on disk before an upload is asked for.
        const QString path = LogFolder + QStringLiteral("Vazad_agent1_") + Module + QLatin1Char('_') + Number
                             + QStringLiteral(".log");
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(Text);
        return path;
    }
    QByteArray Uploaded(const QString& Name) const
    {
        QFile f(QDir(Server.UploadFolder()).filePath(QStringLiteral("agent1/") + Name));
        // The marker keeps a file that did not arrive apart from one that arrived empty.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }

    // Runs one upload and waits for its report on this thread.
    QString Upload(int Reports = 1)
    {
        // Read before the request, so that an upload which ends very quickly still counts as a new
        // one.
        const int before = Thread->UploadCount();
        Thread->SaveLogFiles();
        // Waits for the count as well as the report, because the two need not change at the same
        // moment. Reports counts from the start of the test: a second upload passes 2.
        EXPECT_TRUE(ixotest::waitFor(
            [&] { return Thread->UploadCount() > before && Gui.Shown.size() >= Reports; }));
        // value() gives an empty string when the wait ran out, so the caller's comparison fails
        // instead of reading past the end of the list.
        return Gui.Shown.value(Reports - 1);
    }

    // Members are destroyed in reverse order, so the thread goes before the Gui it holds a pointer
    // to, and the hives, declared first, outlast everything else.
    TTempHives Hives;
    TLogCapture Log;
    ixotest::TempFolder Temp;
    simappserver::TSimAppServer Server;
    QString LogFolder;
    TRecordingGui Gui;
    std::unique_ptr<TSaveLogFileThread> Thread;
};

// Four files lie in the folder and two are sent: the module "Other" and the .txt file are passed
// over. The contents also show that line ends arrive as a single \n.
TEST_F(UploadTest, SendsTheAgentsRecentLogsInChunks)
{
    const QString gui = AddLogFile(QStringLiteral("AgentGUI"), QStringLiteral("01"),
                                   "first line\r\nsecond line\nthird line with åäö\n");
    // Has no line end after "line B"; the uploaded copy is expected to have one, which makes it 14
    // characters.
    AddLogFile(QStringLiteral("Telephony"), QStringLiteral("01"), "line A\nline B");
    AddLogFile(QStringLiteral("Other"), QStringLiteral("01"), "not ours");
    QFile other(LogFolder + QStringLiteral("Vazad_agent1_AgentGUI_01.txt"));
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    other.write("not a log");
    other.close();

    EXPECT_EQ(Upload(), QStringLiteral("balloon|2 files were successfully transferred to the server\n"));
    EXPECT_EQ(Thread->MessageType(), TMessageType::tmtBalloon);
    EXPECT_EQ(Uploaded(QStringLiteral("Vazad_agent1_AgentGUI_01.log")),
              QByteArray("first line\nsecond line\nthird line with åäö\n"));
    EXPECT_EQ(Uploaded(QStringLiteral("Vazad_agent1_Telephony_01.log")), QByteArray("line A\nline B\n"));
    // 41 characters in chunks of 10, and 14.
    EXPECT_EQ(Server.Received().count(QStringLiteral("call AddChunk")), 5 + 2);
    EXPECT_EQ(Server.Received().count(QStringLiteral("call FinishLogFile")), 2);
    // Two files but one handshake, so both travel over the same connection.
    EXPECT_EQ(Server.TlsHandshakes(), 1);
    const QString log = Log.Text();
    EXPECT_TRUE(log.contains(QStringLiteral("Sending 2 log files to the server")));
    EXPECT_TRUE(log.contains(QStringLiteral("Showing tmtBalloon: 2 files were successfully transferred")));
    EXPECT_TRUE(QFile::exists(gui)) << "the agent's files stay";
}

TEST_F(UploadTest, NothingToSendIsStillABalloon)
{
    EXPECT_EQ(Upload(), QStringLiteral("balloon|No log files were found!\n"
                                       "0 files were successfully transferred to the server\n"));
}

TEST_F(UploadTest, TooLargeFilesAreListedInADialog)
{
    // The file of 3000 bytes is over this limit, the small one is still sent and counted. In the
    // report the limit of 2500 appears as 2 KB, without its fraction, while the file's size is
    // given in bytes.
    Server.Db().SetSetting(QStringLiteral("upload_max_file_size"), QStringLiteral("2500"));
    AddLogFile(QStringLiteral("AgentGUI"), QStringLiteral("01"), QByteArray(3000, 'x'));
    AddLogFile(QStringLiteral("AgentGUI"), QStringLiteral("02"), "small\n");
    EXPECT_EQ(Upload(), QStringLiteral(
        "dialog|Log files - transfer to server|1 files were successfully transferred to the server\n"
        "Some files were too large. To decrease the maximum size of your log files, please use Tessaly. "
        "On the log settings tab, change the max log file size. The server does not accept files larger "
        "than 2 KB.\n"
        "Too large: Vazad_agent1_AgentGUI_01.log (3000 bytes)\n"));
    EXPECT_EQ(Thread->MessageType(), TMessageType::tmtDialog);
}

TEST_F(UploadTest, EveryResultCodeReachesTheReport)
{
    struct Row {
        const char* method;
        int code;
        QString text;
    };
    // For codes 1 to 6 the number in brackets is 14031 plus the code, so code 4 gives 14035. Code
    // 42 has no text of its own and shows the fallback. Together the rows make each of the four
    // calls fail at least once.
    const Row rows[] = {
        {"StartNewFileStream", 1, QStringLiteral("Could not create directory. [14032]")},
        {"AddChunk", 2, QStringLiteral("Chunk size too large. [14033]")},
        {"AddChunk", 3, QStringLiteral("File size too large. [14034]")},
        {"ReqNewLogFileId", 4, QStringLiteral("Could not save file. [14035]")},
        {"FinishLogFile", 5, QStringLiteral("Invalid file id. [14036]")},
        {"FinishLogFile", 6, QStringLiteral("Failed to delete old log file directory. [14037]")},
        {"ReqNewLogFileId", 42, QStringLiteral("Unknown error code: 42")},
    };
    // The path is kept because the report names the failed file by its full path. This file is
    // sent before number 02 and so takes the fault.
    const QString first = AddLogFile(QStringLiteral("AgentGUI"), QStringLiteral("01"), "one\n");
    AddLogFile(QStringLiteral("AgentGUI"), QStringLiteral("02"), "two\n");
    int reports = 0;
    for (const Row& r : rows) {
        SCOPED_TRACE(r.code);
        TSimFault f;
        f.Target = QString::fromLatin1(r.method);
        f.Code = r.code;
        f.Remaining = 1; // the first file fails, the second arrives
        Server.AddFault(f);
        // One thread and one Gui serve all rows, so the report of row n is entry n of Shown.
        const QString shown = Upload(++reports);
        EXPECT_EQ(Thread->MessageType(), TMessageType::tmtError);
        // A refused StartNewFileStream ends the upload with its own text and no count of files. A
        // refusal by one of the other calls costs one file, and the upload goes on with the next.
        if (QLatin1String(r.method) == QLatin1String("StartNewFileStream")) {
            EXPECT_EQ(shown, QStringLiteral("dialog|Log files - transfer to server|An error occurred while trying "
                                            "to call StartNewFileStream. \nError message from the server: ")
                                 + r.text);
        } else {
            // The last file succeeded, yet the report is an error and counts only what arrived.
            EXPECT_EQ(shown, QStringLiteral("dialog|Log files - transfer to server|") + r.text
                                 + QStringLiteral(": ") + first
                                 + QStringLiteral("\n1 files were successfully transferred to the server\n"));
        }
    }
}

TEST_F(UploadTest, ConnectionFailureAndExceptionsBecomeErrorReports)
{
    AddLogFile(QStringLiteral("AgentGUI"), QStringLiteral("01"), "one\n");
    TSimFault f;
    f.Target = QStringLiteral("AddChunk");
    // Makes the call raise an error instead of returning a result code. That ends the whole
    // upload, so the report has the error's message and no count of files.
    f.Kind = QStringLiteral("other");
    f.Message = QStringLiteral("disk on fire");
    f.Remaining = 1;
    Server.AddFault(f);
    EXPECT_EQ(Upload(1), QStringLiteral("dialog|Log files - transfer to server|An error occurred when trying to "
                                        "transfer your log files to the server.\nError message: disk on fire."));

    // Taken before Stop because the expected text still names it. The thread keeps the port it was
    // given in SetUp and now finds nobody there.
    const quint16 port = Server.FileTransferPort();
    Server.Stop();
    EXPECT_EQ(Upload(2), QStringLiteral("dialog|Log files - transfer to server|Could not connect to Application "
                                        "Server \"localhost\" at port \"%1\". The log file transfer process is "
                                        "terminated. [14017]")
                             .arg(port));
    EXPECT_TRUE(Log.Text().contains(QStringLiteral("Showing tmtError: ")));
}

TEST_F(UploadTest, RequestedEncryptionOverridesAllowedPlain)
{
    AddLogFile(QStringLiteral("AgentGUI"), QStringLiteral("01"), "one\n");
    WriteSetting(QStringLiteral("Transport"), QStringLiteral("plain"));
    // The report is not compared, but the wait inside Upload matters: the handshake count means
    // something only once the upload is over.
    Upload(1);
    EXPECT_EQ(Server.TlsHandshakes(), 0);
    // The Transport setting is still "plain" here. The GUID is the one thing that differs from the
    // first upload, so the handshake counted below comes from it.
    SetLogFilesInterceptGUID(QStringLiteral("{DCED4111-4268-4726-87C0-C4FC45592286}"));
    EXPECT_EQ(Upload(2), QStringLiteral("balloon|1 files were successfully transferred to the server\n"));
    EXPECT_EQ(Server.TlsHandshakes(), 1);
}

TEST_F(UploadTest, StopDuringAnUploadFinishesTheFileAndShowsNothing)
{
    // At 10 characters a chunk, 200 characters need at least 20 calls, which leaves plenty to cut
    // short.
    AddLogFile(QStringLiteral("AgentGUI"), QStringLiteral("01"), QByteArray(200, 'a'));
    AddLogFile(QStringLiteral("AgentGUI"), QStringLiteral("02"), QByteArray(200, 'b'));
    TSimFault slow;
    slow.Target = QStringLiteral("AddChunk");
    slow.DelayMs = 20;
    Server.AddFault(slow);
    Thread->SaveLogFiles();
    // Two chunks seen means the first file is under way but far from done, so Stop falls in the
    // middle of it.
    ASSERT_TRUE(ixotest::waitFor([&] { return Server.Received().count(QStringLiteral("call AddChunk")) >= 2; }));
    EXPECT_TRUE(Thread->IsRunning());
    Thread->SaveLogFiles(); // asked again while running: dropped
    Thread->Stop();
    // Checked without waiting: Stop returns when the thread has ended, so the server's record can
    // be read right away.
    EXPECT_FALSE(Thread->IsRunning());
    const QStringList got = Server.Received();
    // Fewer than 10 of at least 20 chunks shows that Stop breaks off the sending of chunks, while
    // the FinishLogFile call for that file is still made.
    EXPECT_LT(got.count(QStringLiteral("call AddChunk")), 10);
    EXPECT_EQ(got.count(QStringLiteral("call FinishLogFile")), 1) << "the current file is completed";
    EXPECT_EQ(got.count(QStringLiteral("call ReqNewLogFileId")), 1) << "the next one is not started";
    EXPECT_EQ(Thread->UploadCount(), 1);
    // Delivers whatever is queued for this thread, so a report posted late would show up before
    // the check for none.
    QCoreApplication::processEvents();
    EXPECT_TRUE(Gui.Shown.isEmpty());
}

} // namespace

} // namespace SaveLogFileThreadTestFile
