/*
 * Uploads log files to the application server from a worker thread and has the outcome shown on
 * the GUI thread. A request sets an atomic flag and posts a wake-up; the loop then copies the
 * settings under the lock, connects, asks the server for its limits and sends the files in chunks.
 * The outcome is stored for readers and passed to a report context, which has a queue and a lock
 * of its own. Stopping shuts that context before it ends the thread, so a late report is dropped
 * instead of queued.
 */
#include "agent/core/SaveLogFileThreadU.h"

#include "QxCommon/LogU.h"
#include "QxCommon/QxDialogsU.h"
#include "agent/core/AgentDataModuleForLogFiles.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFileInfo>
#include <QObject>

#include <deque>
#include <utility>

using appserver::TArg;

namespace {

const QString Module = QStringLiteral("TSaveLogFileThread");
const QString SendLabel = QStringLiteral("doSendLogFiles");
const QString LineBreak = QStringLiteral("\n");

// The program's own exceptions carry their text as a QString, which is taken as it is. For others
// the cast gives null and what() is read as UTF-8.
QString ExceptionText(const std::exception& E)
{
    if (auto* own = dynamic_cast<const Exception*>(&E))
        return own->Message();
    return QString::fromUtf8(E.what());
}

// Runs on the GUI thread, called from the report context's event handler. Balloons go to the tray,
// dialogs and errors to the information box; without a Gui both end in ShowInfo.
void Show(TMessageType Type, const QString& Text, ILogFilesGui* Gui)
{
    const QString label = QStringLiteral("ShowReport");
    if (Type == TMessageType::tmtBalloon) {
        Log(TLogType::Error, Module, label, QStringLiteral("Showing tmtBalloon: ") + Text);
        if (Gui)
            Gui->ShowTrayBalloon(Text);
        else
            ShowInfo(Text);
        return;
    }
    Log(TLogType::Error, Module, label,
        (Type == TMessageType::tmtDialog ? QStringLiteral("Showing tmtDialog: ")
                                         : QStringLiteral("Showing tmtError: "))
            + Text);
    if (Gui)
        Gui->ShowInformation(QStringLiteral("Log files - transfer to server"), Text);
    else
        ShowInfo(Text);
}

} // namespace

// Lives on the GUI thread. The upload thread hands reports over under our own lock and posts a
// bare event that only wakes this object. Not a queued lambda: its captures would be written on
// the upload thread and read here with nothing but Qt's event queue between, whose locking the
// thread sanitizer does not see (Qt is not instrumented); the event itself is not read either.
class TSaveLogFileThread::TReportContext : public QObject {
public:
    void Post(TMessageType Type, const QString& Text, ILogFilesGui* Gui)
    {
        {
            std::lock_guard<std::mutex> g(FLock);
            // Tested under the same lock that Stop takes, so no report can slip into the queue
            // after Stop has emptied it.
            if (FStopped)
                return;
            FReports.push_back({Type, Text, Gui});
        }
        // Posted after the lock is released; Qt owns and deletes the event. Each stored report
        // gets one event, which matches the one report taken per wake-up.
        QCoreApplication::postEvent(this, new QEvent(QEvent::User));
    }
    // Reports not shown by now are dropped, and later ones too.
    void Stop()
    {
        std::lock_guard<std::mutex> g(FLock);
        FStopped = true;
        FReports.clear();
    }

protected:
    bool event(QEvent* E) override
    {
        // One report per wake-up; shown outside the lock (a dialog runs an event loop of its own).
        TReport r;
        {
            std::lock_guard<std::mutex> g(FLock);
            if (!FReports.empty()) {
                r = std::move(FReports.front());
                FReports.pop_front();
            }
        }
        // An event that outlived Stop finds the queue empty, and r keeps its default tmtNone, so
        // nothing is shown. ShowReport never queues tmtNone, which leaves that value free to mean
        // "no report".
        if (r.Type != TMessageType::tmtNone)
            Show(r.Type, r.Text, r.Gui);
        return QObject::event(E);
    }

private:
    struct TReport {
        TMessageType Type = TMessageType::tmtNone;
        QString Text;
        ILogFilesGui* Gui = nullptr;
    };
    std::mutex FLock;
    std::deque<TReport> FReports; // guarded by FLock
    bool FStopped = false;        // guarded by FLock
};

// Serves the result codes of all the transfer calls, from opening the stream to finishing a file.
// For example, 4 gives "Could not save file. [14035]" and 7 gives "Unknown error code: 7".
QString FileTransferErrorText(int Code)
{
    switch (Code) {
    case 0:
        return QString();
    case 1:
        return QStringLiteral("Could not create directory. [14032]");
    case 2:
        return QStringLiteral("Chunk size too large. [14033]");
    case 3:
        return QStringLiteral("File size too large. [14034]");
    case 4:
        return QStringLiteral("Could not save file. [14035]");
    case 5:
        return QStringLiteral("Invalid file id. [14036]");
    case 6:
        return QStringLiteral("Failed to delete old log file directory. [14037]");
    default:
        return QStringLiteral("Unknown error code: ") + QString::number(Code);
    }
}

TSaveLogFileThread::TSaveLogFileThread(ILogFilesGui* Gui)
    : FFileTransferPort(TAgentDMForLogFiles::DefaultPort)
    , FGui(Gui)
    , FGuiContext(std::make_unique<TReportContext>())
{
    // The thread sleeps until asked; no time-out.
    MsgHandler()->SetTimeOut(-1);
}

TSaveLogFileThread::~TSaveLogFileThread()
{
    // The context is closed first, so reports still queued are dropped, and the thread is ended
    // before the members it uses are destroyed.
    FGuiContext->Stop();
    Shutdown();
}

void TSaveLogFileThread::SaveLogFiles()
{
    // The flag must be set before the post: a thread woken first would find it false and go back
    // to sleep. The message itself carries nothing.
    FSaveLogFiles.store(true);
    Post(std::make_unique<TQxMessage>());
}

void TSaveLogFileThread::Stop()
{
    FGuiContext->Stop();
    Shutdown();
}

void TSaveLogFileThread::SetGui(ILogFilesGui* Gui)
{
    std::lock_guard<std::mutex> g(FLock);
    FGui = Gui;
}

void TSaveLogFileThread::SetAppSrvAddress(const QString& Value)
{
    std::lock_guard<std::mutex> g(FLock);
    FAppSrvAddress = Value;
}

void TSaveLogFileThread::SetUserName(const QString& Value)
{
    std::lock_guard<std::mutex> g(FLock);
    FUserName = Value;
}

void TSaveLogFileThread::SetFileTransferPort(int Value)
{
    std::lock_guard<std::mutex> g(FLock);
    FFileTransferPort = Value;
}

QString TSaveLogFileThread::TextToShow() const
{
    std::lock_guard<std::mutex> g(FLock);
    return FTextToShow;
}

TMessageType TSaveLogFileThread::MessageType() const
{
    std::lock_guard<std::mutex> g(FLock);
    return FMessageType;
}

void TSaveLogFileThread::Execute()
{
    JoinCreatorLog();
    while (!Terminated()) {
        // Tested before the wait, so a request made before the thread got here is served without
        // needing another wake-up.
        if (FSaveLogFiles.load()) {
            FLogFileSaveInProgress.store(true);
            DoSendLogFiles();
            FSaveLogFiles.store(false);
            FLogFileSaveInProgress.store(false);
            // Raised after both flags are cleared, so whoever sees the new count also sees that
            // this upload is over. Failed uploads count too.
            ++FUploadCount;
        }
        if (Terminated())
            break;
        MsgHandler()->WaitForMsg();
    }
}

void TSaveLogFileThread::DoSendLogFiles()
{
    QString host, user;
    int port = 0;
    {
        // Clears the last report and copies the settings in one locked step. The upload then works
        // on its copies, so setters are not held up by network calls and a change takes effect
        // with the next upload.
        std::lock_guard<std::mutex> g(FLock);
        FTextToShow.clear();
        FMessageType = TMessageType::tmtNone;
        host = FAppSrvAddress;
        user = FUserName;
        port = FFileTransferPort;
    }
    // The outcome is built in locals and published as a pair at the end, so a reader never meets a
    // new text with an old type.
    TMessageType type = TMessageType::tmtNone;
    QString text;

    auto dm = std::make_unique<TAgentDMForLogFiles>();
    appserver::TSocketConnection& conn = dm->scktConnQxAppSrvLogFiles;
    conn.SetHost(host);
    conn.SetPort(port);
    try {
        conn.Open();
    } catch (const std::exception& e) {
        type = TMessageType::tmtError;
        text = QStringLiteral("Could not connect to Application Server \"%1\" at port \"%2\". %3 is terminated. [14017]")
                   .arg(host)
                   .arg(port)
                   .arg(QStringLiteral("The log file transfer process"));
        Log(TLogType::Error, Module, SendLabel, text, {ExceptionText(e)});
    }

    // After a failed Open the type and text are already set, so the transfer is skipped and
    // control goes straight to publishing the error.
    if (conn.Connected()) {
        try {
            int chunkSize = 0, maxFileSize = 0, maxAgeHours = 0;
            // The server fills in the chunk size and the limits on file size and age. The limits
            // decide which files are read below, so this call has to come first.
            const int started = conn.AppServer().Call(
                QStringLiteral("StartNewFileStream"),
                {user, TArg::Out(chunkSize), TArg::Out(maxFileSize), TArg::Out(maxAgeHours)});
            if (started != 0) {
                conn.Close();
                type = TMessageType::tmtError;
                text = QStringLiteral("An error occurred while trying to call StartNewFileStream. ") + LineBreak
                       + QStringLiteral("Error message from the server: %1").arg(FileTransferErrorText(started));
            } else {
                QString folder;
                std::vector<TOldLogFile> files;
                QStringList tooLarge;
                if (TQxMasterLogger* master = MasterLogger())
                    master->ReadOldLogFiles(maxAgeHours, maxFileSize, user,
                                            {QStringLiteral("AgentGUI"), QStringLiteral("Telephony")}, folder,
                                            files, tooLarge);
                QStringList report;
                // With nothing to send, the report is this line followed by "0 files were
                // successfully transferred to the server", shown as a balloon.
                if (files.empty() && tooLarge.isEmpty())
                    report << QStringLiteral("No log files were found!");
                Log(TLogType::Error, Module, SendLabel,
                    QStringLiteral("Sending ") + QString::number(files.size()) + QStringLiteral(" log files to the server"));

                // Only files that arrived count as transferred, and any failed file makes the
                // report an error, whichever file came last.
                int sent = 0;
                int failed = 0;
                for (const TOldLogFile& f : files) {
                    const int result = SendFile(conn.AppServer(), f.FileName, f.Lines, chunkSize);
                    if (result != 0) {
                        // A failed file does not stop the others. With three files and code 4 for
                        // the second, the report names that file, then says "2 files were
                        // successfully transferred to the server", and its type is tmtError.
                        report << FileTransferErrorText(result) + QStringLiteral(": ") + f.FileName;
                        ++failed;
                    } else {
                        ++sent;
                    }
                    if (Terminated())
                        break;
                }
                report << QStringLiteral("%1 files were successfully transferred to the server").arg(sent);
                if (tooLarge.isEmpty()) {
                    type = failed > 0 ? TMessageType::tmtError : TMessageType::tmtBalloon;
                } else {
                    // The limit is divided as an integer, so 2000000 is shown as 2000 KB.
                    report << QStringLiteral("Some files were too large. To decrease the maximum size of your log "
                                             "files, please use Tessaly. On the log settings tab, change the max "
                                             "log file size. The server does not accept files larger than %1 KB.")
                                  .arg(maxFileSize / 1000);
                    for (const QString& t : tooLarge)
                        report << QStringLiteral("Too large: %1").arg(t);
                    type = failed > 0 ? TMessageType::tmtError : TMessageType::tmtDialog;
                }
                for (const QString& line : report)
                    text += line + LineBreak;
            }
        } catch (const std::exception& e) {
            // An exception from any call or from reading the files replaces the whole report,
            // including lines already gathered for single files.
            Log(TLogType::Debug, Module, SendLabel, QStringLiteral("Exception: ") + ExceptionText(e));
            type = TMessageType::tmtError;
            text = QStringLiteral("An error occurred when trying to transfer your log files to the server.") + LineBreak
                   + QStringLiteral("Error message: %1.").arg(ExceptionText(e));
        }
        conn.Close();
    }
    dm.reset();

    {
        std::lock_guard<std::mutex> g(FLock);
        FTextToShow = text;
        FMessageType = type;
    }
    if (!Terminated())
        ShowReport(type, text);
}

// Sends one file in three stages: get an id, add the chunks, finish. Returns 0 or the first
// non-zero code; after such a code the finish call is not made.
int TSaveLogFileThread::SendFile(appserver::TAppServer& Server, const QString& FileName, const QStringList& Lines,
                                 int ChunkSize)
{
    const QFileInfo info(FileName);
    QString id;
    int code = Server.Call(QStringLiteral("ReqNewLogFileId"), {info.fileName(), info.lastModified(), TArg::Out(id)});
    if (code != 0)
        return code;
    QString text;
    for (const QString& line : Lines)
        text += line + LineBreak;
    // Counts QString characters, not bytes. A ChunkSize of 1000 cuts 2500 characters into 1000,
    // 1000 and 500. Zero or less sends the text in one piece; an empty text skips the loop, so a
    // step of 0 cannot make it spin.
    const qsizetype step = ChunkSize > 0 ? ChunkSize : text.size();
    for (qsizetype pos = 0; pos < text.size(); pos += step) {
        QString chunk = text.mid(pos, step);
        // The id is passed by reference, so each call gets a fresh copy and the original stays as
        // the server first gave it.
        QString fileId = id;
        code = Server.Call(QStringLiteral("AddChunk"), {TArg::Ref(fileId), TArg::Ref(chunk)});
        if (code != 0 || Terminated())
            break;
    }
    if (code != 0)
        return code;
    QString fileId = id;
    return Server.Call(QStringLiteral("FinishLogFile"), {TArg::Ref(fileId)});
}

void TSaveLogFileThread::ShowReport(TMessageType Type, const QString& Text)
{
    if (Type == TMessageType::tmtNone)
        return;
    ILogFilesGui* gui;
    {
        // The lock covers only the copy of the pointer and is released before Post takes the
        // context's lock, so the two are never held together.
        std::lock_guard<std::mutex> g(FLock);
        gui = FGui;
    }
    // Queued, not waited for: the GUI thread may itself be waiting for this thread to end.
    FGuiContext->Post(Type, Text, gui);
}
