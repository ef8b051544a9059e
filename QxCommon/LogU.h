#pragma once
// Logging: one TQxLogger per module ("AgentGUI", "Telephony"), each serving the threads that
// write into it, and the single TQxMasterLogger that finds the calling thread's log.
//
// Every log statement of the programs goes to the calling thread's log:
//     Log(TLogType::Debug, QStringLiteral("TQxQueue"), QStringLiteral("GetMessage"),
//         QStringLiteral("Unexpected breakout from message loop"), {QStringLiteral("Error")});
// A thread without a log (or a program without a master logger) writes nothing, and logging
// never throws.

#include "QxCommon/SystemU.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <vector>

class TQxMasterLogger;

// The level in force for all logs of a program. Only NONE, ERROR and DEBUG are ever set; the
// others only classify messages handed to TQxMasterLogger::WriteToLog.
enum TLogLevel {
    LOG_LVL_NONE = 0,
    LOG_LVL_ERROR = 1,
    LOG_LVL_WARNING = 2,
    LOG_LVL_TRACE = 3,
    LOG_LVL_INFO = 4,
    LOG_LVL_DEBUG = 5,
};

// The level of one entry: "ERROR" or "DEBUG".
enum class TLogType : int { Error = 0, Debug = 1 };

// One trace line: a debug entry kept out of the file by the level, written out in front of the
// next error entry.
struct TLogLine {
    TDateTime Time = 0;
    QString Text;
};

// One argument of TQxLogger::Trace, already in its written form.
class TTraceArg {
public:
    TTraceArg(int V);
    TTraceArg(unsigned V);
    TTraceArg(long V);
    TTraceArg(unsigned long V);
    TTraceArg(long long V);
    TTraceArg(unsigned long long V);
    TTraceArg(bool V);
    TTraceArg(char V);
    TTraceArg(double V);
    TTraceArg(const QString& V);
    TTraceArg(const char* V);
    TTraceArg(const TObject* V);
    const QString& Text() const { return FText; }

private:
    QString FText;
};

// A log file collected for upload: its full name, its size in bytes and its lines.
struct TOldLogFile {
    QString FileName;
    qint64 Size = 0;
    QStringList Lines;
};

class TQxLogger : public TObject {
public:
    // Lists the calling thread and opens the start-up file in the current user's log folder.
    TQxLogger(const QString& ModuleName, TQxMasterLogger* Master);
    ~TQxLogger() override;
    TQxLogger(const TQxLogger&) = delete;
    TQxLogger& operator=(const TQxLogger&) = delete;

    QString ClassName() const override { return QStringLiteral("TQxLogger"); }

    void Log(TLogType Level, const QString& Module, const QString& FunctionName,
             const QString& Description, const QStringList& Params = {}, int MaxLength = 0,
             int KeepLength = 0);
    void LogAgent(TLogType Level, const QString& Module, const QString& FunctionName,
                  const QString& ContactId1, const QString& ContactId2, const QString& Description,
                  const QStringList& Params = {}, int MaxLength = 0, int KeepLength = 0);
    // A one-line "«DBG»" note straight into the current log file; nothing before file logging.
    void Debug(const QString& Text);
    // A trace line only (never the file by itself); Args are written as "(a,b)" or, with Pairs,
    // as "(name=value,...)".
    void Trace(const QString& Module, const QString& FunctionName, const QString& Description,
               std::initializer_list<TTraceArg> Args = {}, bool Pairs = false);

    // Starts file logging; False when the folder cannot be used.
    bool InitLogToFile(const QString& Loglevel, int FileCount, int FileSize, const QString& Path);
    // The full name of the log file to continue in (empty on failure).
    QString NameOfLogFile(int FileCount, int FileSize, const QString& Path);

    QString Header(const QString& Name) const;
    // An empty value removes the line.
    void SetHeader(const QString& Name, const QString& Value);

    // Adds the calling thread unless ThreadId is listed already (callers pass their own id).
    void AddThreadToLog(quint32 ThreadId);
    void RemoveThreadFromLog(quint32 ThreadId);
    bool IsUsedByThread(quint32 ThreadId) const;
    int ThreadCount() const;

    bool LogToBuffer() const;
    void SetLogToBuffer(bool Value);

    QString Module() const { return FModule; }
    // The current log file (empty before file logging) and the start-up file.
    QString FileName() const;
    QString CrashDumpFileName() const;

    // The shortening of parameter texts: head, "...N chars...", tail.
    static QString ShortenText(const QString& Text, int MaxLength, int KeepLength);

    // Where a log file that cannot be written (a full disk) is reported, once when writing
    // starts to fail and once when it works again; syslog and standard error when none is set.
    static void SetWriteProblemReporter(std::function<void(const QString&)> Reporter);

private:
    friend class TQxMasterLogger;

    // The entry as written (UTF-8, with the line break it is written with) into FEntry; Length is
    // the entry's length in characters without that line break. Called with FLogCS held.
    const std::string& FormatEntry(TLogType Level, const QString& Module,
                                  const QString& FunctionName, const QString& ContactId1,
                                  const QString& ContactId2, const QString& Description,
                                  const QStringList& Params, int MaxLength, int KeepLength,
                                  qsizetype& Length) const;
    QString FormatTraceLine(const QString& Module, const QString& FunctionName,
                            const QString& Description, const QStringList& Params, int MaxLength,
                            int KeepLength) const;
    QString HeaderBlock() const;
    void SetHeaderLocked(const QString& Name, const QString& Value);
    void AddTraceLine(const QString& Text);
    void WriteToFile(TLogType Level, const std::string& Entry, qsizetype Length);
    // Appends to the current log file (kept open between entries); a failed append leaves the
    // file as it was.
    bool Append(const char* Data, qsizetype Size, qint64* SizeAfter = nullptr);
    void CloseLogFile();
    void Rotate();
    QString AgentFilePrefix() const;
    QString SideFileName() const;
    bool IsOwnLogFileName(const QString& Name) const;

    QString FCrashDumpFileName;
    int FCrashDumpFile = -1;
    QString FFileName;
    // The current file's name as the system takes it, made once per file.
    QString FEncodedFileNameOf;
    QByteArray FEncodedFileName;
    // The current file, open for appending; -1 until the next entry opens it.
    int FFile = -1;
    qint64 FFileSize = 0;
    // Entries lost since appending to the log file started to fail.
    int FLostEntries = 0;
    std::vector<std::pair<QString, QString>> FHeader;
    std::vector<TLogLine> FHistory;
    // UTF-8; its length in characters is kept beside it for the size checks.
    QByteArray FLogBuffer;
    qsizetype FLogBufferLength = 0;
    // The entry being written, kept to reuse its memory.
    mutable std::string FEntry;
    mutable std::recursive_mutex FLogCS;
    bool FLogToBuffer = true;
    qint64 FMaxFileSize = 0;
    int FMaxFileCount = 10;
    QString FFileNumFormat;
    QString FModule;
    std::vector<quint32> FThreads;
    // The thread list has a lock of its own so that finding a thread's log never waits for a
    // file write in progress.
    mutable std::mutex FThreadsCS;
    TQxMasterLogger* FMaster = nullptr;
};

class TQxMasterLogger : public TObject {
public:
    // ApplicationName empty: the program file's name without extension. The first master created
    // becomes the program's master logger (MasterLogger()).
    explicit TQxMasterLogger(const QString& ApplicationName = QString());
    // Waits for threads still listed in a log, then frees every log.
    ~TQxMasterLogger() override;
    TQxMasterLogger(const TQxMasterLogger&) = delete;
    TQxMasterLogger& operator=(const TQxMasterLogger&) = delete;

    QString ClassName() const override { return QStringLiteral("TQxMasterLogger"); }

    // The calling thread's log: the existing one, else a new log listing the thread.
    TQxLogger* CreateLog(const QString& ModuleName);
    // The calling thread's log, or nullptr.
    TQxLogger* MyLog() const;
    // The same, kept alive for as long as the caller holds it.
    std::shared_ptr<TQxLogger> MyLogShared() const;
    // The calling thread joins the log serving ParentThreadId (nothing when none serves it).
    void AddThreadToLog(quint32 ParentThreadId);
    // Removes the thread from its log; a log left without threads is freed (its files stay).
    void RemoveThreadFromLog(quint32 ThreadID);
    void RemoveThreadFromLog();

    bool InitIniFile(const QString& FileName);
    // An entry for the program-wide messages (exceptions and the like), filtered by level.
    void WriteToLog(const QString& Module, TLogLevel MsgType, const QString& Msg);
    // The operating system's log (syslog here); any failure is ignored.
    static void WriteToEventLog(const QString& Application, quint32 Event, quint16 EventType,
                                const QStringList& Info);
    // Collects existing log files of the agent for upload. Throws Exception when a file that
    // qualifies cannot be read.
    void ReadOldLogFiles(int MaxAgeHours, qint64 MaxFileSize, const QString& Vazad,
                         const QStringList& Modules, QString& Folder,
                         std::vector<TOldLogFile>& Files, QStringList& TooLarge);

    QString Vazad() const;
    void SetVazad(const QString& Value);
    QString ApplicationName() const { return FApplicationName; }
    bool WriteLog() const { return FWriteLog.load(std::memory_order_relaxed); }
    void SetWriteLog(bool Value) { FWriteLog.store(Value, std::memory_order_relaxed); }
    TLogLevel Loglevel() const { return FLoglevel.load(std::memory_order_relaxed); }
    void SetLoglevel(TLogLevel Value) { FLoglevel.store(Value, std::memory_order_relaxed); }
    bool IniTextFileCreated() const { return FIniTextFileCreated.load(); }
    int LogCount() const;

    // The kernel's id of the calling thread, as entries show it.
    static quint32 CurrentThreadId();

    // Pause between the passes of the shut-down wait (500 ms; tests shorten it).
    void SetShutdownPassDelayMs(int Ms) { FShutdownPassDelayMs = Ms; }

    static constexpr quint32 EventLogFailed = 0xC000000A;
    static constexpr quint16 EVENTLOG_ERROR_TYPE = 0x0001;

private:
    std::shared_ptr<TQxLogger> FindLog(quint32 ThreadId) const;
    void WaitForThreads();

    QString FAgent;
    std::vector<std::shared_ptr<TQxLogger>> FLogs;
    QString FApplicationName;
    int FIniTextFile = -1;
    QString FIniFileName;
    // Guards FLogs (shared for the lookups of every log statement) and cross-log thread work.
    mutable std::shared_mutex FLogCS;
    // Guards the marker file and the agent name; never held while taking FLogCS.
    mutable std::mutex FIniCS;
    std::atomic<bool> FWriteLog{false};
    std::atomic<TLogLevel> FLoglevel{LOG_LVL_NONE};
    std::atomic<bool> FIniTextFileCreated{false};
    int FShutdownPassDelayMs = 500;
};

// The program's master logger (nullptr before it is created and after it is freed).
TQxMasterLogger* MasterLogger();
// The calling thread's log, or nullptr.
TQxLogger* MyLog();

// Entries into the calling thread's log; nothing when the thread has none.
void Log(TLogType Level, const QString& Module, const QString& FunctionName,
         const QString& Description, const QStringList& Params = {}, int MaxLength = 0,
         int KeepLength = 0);
void LogAgent(TLogType Level, const QString& Module, const QString& FunctionName,
              const QString& ContactId1, const QString& ContactId2, const QString& Description,
              const QStringList& Params = {}, int MaxLength = 0, int KeepLength = 0);

// Sets a header value; throws Exception when Log is nullptr.
void SetLogHeader(TQxLogger* Log, const QString& Name, const QString& Value);
