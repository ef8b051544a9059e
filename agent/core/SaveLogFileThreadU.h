#pragma once
// The log-file upload thread: idle until asked, then sends the agent's recent log files to the
// application server's file-transfer module over a connection of its own and reports the result
// on the GUI thread (tray balloon or information dialog).

#include "QxCommon/QxMessagingU.h"
#include "gui/dialogs/LogFilesGuiU.h"

#include <QPointer>
#include <QString>
#include <QStringList>

#include <atomic>
#include <memory>
#include <mutex>

class QObject;

namespace appserver {
class TAppServer;
}

enum class TMessageType { tmtNone, tmtBalloon, tmtDialog, tmtError };

// The text of a file-transfer code ("" for 0, "Unknown error code: N" outside 0..6).
QString FileTransferErrorText(int Code);

class TSaveLogFileThread : public TQxThread, public ILogFileUpload {
public:
    // Created on the GUI thread (its log is the one the upload writes into, and reports are
    // shown there). Gui may be nullptr (reports then go to ShowInfo).
    explicit TSaveLogFileThread(ILogFilesGui* Gui = nullptr);
    ~TSaveLogFileThread() override;

    QString ClassName() const override { return QStringLiteral("TSaveLogFileThread"); }

    void SaveLogFiles() override;
    bool IsRunning() const override { return FLogFileSaveInProgress.load(); }
    // Ends the thread: the running upload stops after the current chunk or file and shows no
    // report. Waits for the thread.
    void Stop();

    void SetGui(ILogFilesGui* Gui);
    // Where and as whom to upload; set by the agent core after log-in. Any thread.
    void SetAppSrvAddress(const QString& Value);
    void SetUserName(const QString& Value);
    // The file-transfer module's port (TAgentDMForLogFiles::DefaultPort unless set).
    void SetFileTransferPort(int Value);

    // The report of the last upload (for the tests; read after it ended).
    QString TextToShow() const;
    TMessageType MessageType() const;
    // Completed uploads.
    int UploadCount() const { return FUploadCount.load(); }

protected:
    void Execute() override;

private:
    void DoSendLogFiles();
    int SendFile(appserver::TAppServer& Server, const QString& FileName, const QStringList& Lines,
                 int ChunkSize);
    // Queues the report to the GUI thread; dropped when the thread has been stopped by then.
    void ShowReport(TMessageType Type, const QString& Text);

    mutable std::mutex FLock; // the settings and the report below
    QString FAppSrvAddress;
    QString FUserName;
    int FFileTransferPort;
    QString FTextToShow;
    TMessageType FMessageType = TMessageType::tmtNone;
    ILogFilesGui* FGui;

    std::atomic<bool> FSaveLogFiles{false};
    std::atomic<bool> FLogFileSaveInProgress{false};
    std::atomic<int> FUploadCount{0};
    // Lives on the creating (GUI) thread: reports are queued to it and dropped once the
    // thread is stopped or the context is gone.
    class TReportContext;
    std::unique_ptr<TReportContext> FGuiContext;
};
