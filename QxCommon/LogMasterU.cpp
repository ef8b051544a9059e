// The master logger: the program's one owner of its module logs (a log per module, which the
// threads a module starts join), the marker file of a running agent, the system log, the reading
// of old log files for an upload and the wait for threads at the end; and the free functions that
// log through the current thread's log.
#include "QxCommon/LogU.h"
#include "QxCommon/LogPartsU.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>

#include <atomic>
#include <chrono>
#include <iterator>
#include <mutex>
#include <thread>

#include <dirent.h>
#include <fcntl.h>
#include <syslog.h>
#include <unistd.h>

namespace {

// The instance that the free logging functions use, without owning it. It is atomic because any
// thread may read it while the master logger is being set up or torn down.
std::atomic<TQxMasterLogger*> GMaster{nullptr};

// The type is compared as a whole value, not as bit flags, so a combination such as 0x0003 ends up
// as LOG_INFO.
int SyslogPriority(quint16 EventType)
{
    switch (EventType) {
    case 0x0001: return LOG_ERR;     // error
    case 0x0002: return LOG_WARNING; // warning
    case 0x0010: return LOG_NOTICE;  // audit failure
    default: return LOG_INFO;        // information, audit success
    }
}

// Lists the threads of this process from /proc/self/task, where Linux keeps one directory per
// thread, named by its id. Ok tells a failed read from a real list, since both could otherwise be
// taken for "no threads".
QList<quint32> LiveThreadIds(bool* Ok)
{
    QList<quint32> ids;
    DIR* d = ::opendir("/proc/self/task");
    *Ok = d != nullptr;
    if (!d)
        return ids;
    while (dirent* e = ::readdir(d)) {
        bool ok = false;
        // The entries "." and ".." do not parse as numbers and drop out here.
        const quint32 id = QByteArray(e->d_name).toUInt(&ok);
        if (ok)
            ids << id;
    }
    ::closedir(d);
    return ids;
}

} // namespace

TQxMasterLogger::TQxMasterLogger(const QString& ApplicationName)
    : FApplicationName(ApplicationName.isEmpty() ? qxlog::ExecutableBaseName() : ApplicationName)
{
    TQxMasterLogger* expected = nullptr;
    // Succeeds only while no master logger is registered; a second instance works by itself, but
    // the free functions keep using the first.
    GMaster.compare_exchange_strong(expected, this);
}

// Shuts down in a fixed order: wait for the other threads, detach those that remain, remove the
// marker file, release this thread's own log, cut the logs' link to this object, and only then
// unregister. Until that last step the free functions still find the logger, so threads that are
// finishing can log.
TQxMasterLogger::~TQxMasterLogger()
{
    const quint32 self = CurrentThreadId();
    // An exception leaving a destructor would end the program, and the unlinking of the logs below
    // has to run even when a step in here fails.
    try {
        WaitForThreads();

        // The pairs are collected under the locks and detached after them, newest log and latest
        // thread first. The shared_ptr in each pair keeps its log alive in between.
        std::vector<std::pair<std::shared_ptr<TQxLogger>, quint32>> others;
        {
            std::shared_lock lock(FLogCS);
            for (auto it = FLogs.rbegin(); it != FLogs.rend(); ++it) {
                std::vector<quint32> ids;
                {
                    std::lock_guard tl((*it)->FThreadsCS);
                    ids = (*it)->FThreads;
                }
                for (auto id = ids.rbegin(); id != ids.rend(); ++id)
                    if (*id != self)
                        others.emplace_back(*it, *id);
            }
        }
        for (auto& [log, id] : others)
            log->RemoveThreadFromLog(id);

        {
            std::lock_guard ini(FIniCS);
            if (FIniTextFileCreated && FIniTextFile >= 0) {
                ::close(FIniTextFile);
                // Marks the descriptor as closed, so the number is not used again after the system
                // may have given it to another file.
                FIniTextFile = -1;
                QFile::remove(FIniFileName);
            }
        }

        // Written while this thread still belongs to its log; after the removal below, no log
        // would be found for it.
        if (auto log = MyLogShared())
            log->Debug(QStringLiteral("Releasing Self from log:"));
        RemoveThreadFromLog(self);
    } catch (...) {
    }

    // The logs are taken out under the lock but released after it, because a log's closing lines
    // may look up logs and would then wait for the same lock.
    std::vector<std::shared_ptr<TQxLogger>> logs;
    {
        std::unique_lock lock(FLogCS);
        logs.swap(FLogs);
    }
    // A statement still in flight on a thread the wait gave up on may outlive this object.
    for (const auto& log : logs) {
        // Taking the log's own lock lets a statement that holds it finish before the pointer to
        // this object goes.
        std::lock_guard lock(log->FLogCS);
        log->FMaster = nullptr;
    }
    logs.clear();

    // Unregisters only if this instance is the registered one, so destroying a second master
    // logger leaves the first in use.
    TQxMasterLogger* expected = this;
    GMaster.compare_exchange_strong(expected, nullptr);
}

quint32 TQxMasterLogger::CurrentThreadId()
{
    // The kernel's thread id, because it is the number that /proc/self/task lists; WaitForThreads
    // compares the two. It is kept per thread to save a system call on each log statement.
    thread_local const quint32 id = quint32(::gettid());
    return id;
}

// Searches from the newest log back and gives null for a thread that has joined none. The result
// shares ownership, so the log stays usable after the lock is gone even if its last thread leaves
// meanwhile.
std::shared_ptr<TQxLogger> TQxMasterLogger::FindLog(quint32 ThreadId) const
{
    std::shared_lock lock(FLogCS);
    for (auto it = FLogs.rbegin(); it != FLogs.rend(); ++it)
        if ((*it)->IsUsedByThread(ThreadId))
            return *it;
    return nullptr;
}

TQxLogger* TQxMasterLogger::CreateLog(const QString& ModuleName)
{
    // A thread has one log at a time: when it already has one, that log comes back and ModuleName
    // is not used.
    if (auto existing = FindLog(CurrentThreadId()))
        return existing.get();
    // Built outside the lock: creating a log reads settings, and whatever that logs looks up
    // logs again.
    auto log = std::make_shared<TQxLogger>(ModuleName, this);
    std::unique_lock lock(FLogCS);
    FLogs.push_back(log);
    return log.get();
}

// The plain pointer does not keep the log alive. Code that writes while other threads may detach
// should hold the result of MyLogShared instead.
TQxLogger* TQxMasterLogger::MyLog() const
{
    return FindLog(CurrentThreadId()).get();
}

std::shared_ptr<TQxLogger> TQxMasterLogger::MyLogShared() const
{
    return FindLog(CurrentThreadId());
}

// Called on the new thread, with the id of the thread whose log it is to join. A shared lock is
// enough, as the list of logs itself does not change. If the parent has no log, the new thread
// gets none either.
void TQxMasterLogger::AddThreadToLog(quint32 ParentThreadId)
{
    std::shared_lock lock(FLogCS);
    for (auto it = FLogs.rbegin(); it != FLogs.rend(); ++it)
        if ((*it)->IsUsedByThread(ParentThreadId)) {
            (*it)->AddThreadToLog(CurrentThreadId());
            return;
        }
}

void TQxMasterLogger::RemoveThreadFromLog(quint32 ThreadID)
{
    // Declared outside the locked block on purpose: it may hold the last reference, and the log
    // must then be destroyed after the lock is released.
    std::shared_ptr<TQxLogger> freed;
    {
        std::unique_lock lock(FLogCS);
        for (auto it = FLogs.rbegin(); it != FLogs.rend(); ++it) {
            if (!(*it)->IsUsedByThread(ThreadID))
                continue;
            (*it)->RemoveThreadFromLog(ThreadID);
            if ((*it)->ThreadCount() == 0) {
                freed = *it;
                // A reverse iterator's base() points one element further on, hence the step first.
                // With logs A, B, C and it at B, it.base() is C and std::next(it).base() is B. The
                // erase makes it invalid, so the loop must end right after.
                FLogs.erase(std::next(it).base());
            }
            break;
        }
    }
    // The log goes (writing its closing lines) once no writer holds it any more.
}

void TQxMasterLogger::RemoveThreadFromLog()
{
    RemoveThreadFromLog(CurrentThreadId());
}

int TQxMasterLogger::LogCount() const
{
    std::shared_lock lock(FLogCS);
    return int(FLogs.size());
}

QString TQxMasterLogger::Vazad() const
{
    // FIniCS guards the agent name as well as the marker file's fields.
    std::lock_guard lock(FIniCS);
    return FAgent;
}

void TQxMasterLogger::SetVazad(const QString& Value)
{
    std::lock_guard lock(FIniCS);
    FAgent = Value;
}

bool TQxMasterLogger::InitIniFile(const QString& FileName)
{
    try {
        std::lock_guard lock(FIniCS);
        // A repeated call with the same name keeps the open file and only turns log writing on
        // again. The names are compared as text, so another spelling of the same path counts as a
        // different file.
        if (FIniTextFile >= 0 && FIniFileName == FileName) {
            SetWriteLog(true);
            return true;
        }
        if (FIniTextFile >= 0) {
            // Another agent's files: the earlier marker is no longer in use.
            ::close(FIniTextFile);
            FIniTextFile = -1;
            QFile::remove(FIniFileName);
        }
        FIniFileName = FileName;
        const QByteArray path = QFile::encodeName(FileName);
        // The mode gives access to the owner only, and O_CLOEXEC keeps the descriptor from being
        // passed on to programs started from here. The descriptor stays open until another file
        // name is set or the master logger is destroyed.
        FIniTextFile = ::open(path.constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
        SetWriteLog(true);
        FIniTextFileCreated = true;
        return true;
    } catch (...) {
        SetWriteLog(false);
        return false;
    }
}

// Maps messages with a TLogLevel onto the two types Error and Debug, depending on the current
// level. At LOG_LVL_ERROR an error is written as Error, a LOG_LVL_INFO message as Debug, and a
// warning is dropped; at LOG_LVL_DEBUG warnings and traces pass too, as Debug. At other levels
// nothing is written.
void TQxMasterLogger::WriteToLog(const QString& Module, TLogLevel MsgType, const QString& Msg)
{
    if (!WriteLog())
        return;
    const auto log = MyLogShared();
    if (!log)
        return;
    TLogType type;
    switch (Loglevel()) {
    case LOG_LVL_ERROR:
        if (MsgType == LOG_LVL_ERROR)
            type = TLogType::Error;
        else if (MsgType == LOG_LVL_INFO)
            type = TLogType::Debug;
        else
            return;
        break;
    case LOG_LVL_DEBUG:
        if (MsgType == LOG_LVL_ERROR)
            type = TLogType::Error;
        else if (MsgType == LOG_LVL_WARNING || MsgType == LOG_LVL_TRACE || MsgType == LOG_LVL_INFO)
            type = TLogType::Debug;
        else
            return;
        break;
    default:
        return;
    }
    log->Log(type, Module, QStringLiteral("TLog.WriteToLog"), Msg, {QString()});
}

void TQxMasterLogger::WriteToEventLog(const QString& Application, quint32 Event,
                                      quint16 EventType, const QStringList& Info)
{
    try {
        // openlog's identity is process-wide.
        static std::mutex cs;
        std::lock_guard lock(cs);
        // openlog keeps the pointer it is given rather than a copy, so this array has to live
        // until closelog.
        const QByteArray ident = Application.toUtf8();
        // The number is padded to eight hex digits: event 26 with the infos a and b reads "event
        // 0x0000001A: a; b". Only the digits are put in upper case, not the "0x".
        const QByteArray text = (QStringLiteral("event 0x")
                                 + QStringLiteral("%1").arg(Event, 8, 16, QLatin1Char('0')).toUpper()
                                 + QStringLiteral(": ") + Info.join(QStringLiteral("; ")))
                                    .toUtf8();
        ::openlog(ident.constData(), LOG_PID, LOG_USER);
        ::syslog(SyslogPriority(EventType), "%s", text.constData());
        ::closelog();
    } catch (...) {
    }
}

// Collects the log files of one agent for the given modules, skipping those that are too old or
// too large. Files and TooLarge are appended to, not cleared. A file that cannot be opened ends
// the whole reading with an exception, and the files read before it stay in Files.
void TQxMasterLogger::ReadOldLogFiles(int MaxAgeHours, qint64 MaxFileSize, const QString& Vazad,
                                      const QStringList& Modules, QString& Folder,
                                      std::vector<TOldLogFile>& Files, QStringList& TooLarge)
{
    const QString folder = qxlog::CurrentUserLogFolder();
    Folder = folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
    const QString module = ClassName();
    const QString function = QStringLiteral("ReadOldLogFiles");
    // The cast comes before the multiplication so that it is done in 64 bits: 600000 hours make
    // 2160000000 seconds, more than a 32-bit int holds.
    const QDateTime limit = QDateTime::currentDateTime().addSecs(-qint64(MaxAgeHours) * 3600);
    const QDir dir(Folder);
    const QStringList all = dir.entryList(QDir::Files | QDir::Hidden, QDir::Name);
    auto timeText = [](const QDateTime& t) {
        return QLocale::system().toString(t, QLocale::ShortFormat);
    };

    for (const QString& m : Modules) {
        const QString prefix = ApplicationName() + QLatin1Char('_') + qxlog::SafeNamePart(Vazad)
            + QLatin1Char('_') + m + QLatin1Char('_');
        for (const QString& name : all) {
            if (!name.startsWith(prefix) || !name.endsWith(QLatin1StringView(".log")))
                continue;
            const QFileInfo fi(dir.filePath(name));
            const QDateTime modified = fi.lastModified();
            const qint64 size = fi.size();
            // A file changed exactly at the limit is already too old, whereas one of exactly
            // MaxFileSize bytes is still taken. Only files refused for their size are reported in
            // TooLarge.
            if (modified <= limit) {
                ::Log(TLogType::Debug, module, function,
                      QStringLiteral("Not adding file - date <= now - MaxAgeHours/24 for ") + name,
                      {timeText(modified) + QStringLiteral(" <= ") + timeText(limit)});
                continue;
            }
            if (MaxFileSize < size) {
                ::Log(TLogType::Debug, module, function,
                      QStringLiteral("Not adding file - Size > MaxFileSize for ") + name,
                      {QString::number(size) + QStringLiteral(" > ") + QString::number(MaxFileSize)});
                TooLarge << name + QStringLiteral(" (") + QString::number(size)
                        + QStringLiteral(" bytes)");
                continue;
            }
            TOldLogFile file;
            file.FileName = Folder + name;
            file.Size = size;
            {
                // Read while the module's log writes nothing into it.
                std::shared_lock lock(FLogCS);
                // Several logs may belong to the same module, so all their locks are held. The
                // shared lock above keeps the list of logs unchanged meanwhile, and as it was
                // taken first it is released last.
                std::vector<std::unique_lock<std::recursive_mutex>> held;
                for (const auto& log : FLogs)
                    if (log->FModule == m)
                        held.emplace_back(log->FLogCS);
                QFile f(fi.filePath());
                if (!f.open(QIODevice::ReadOnly))
                    throw Exception(QStringLiteral("Cannot open file \"%1\". %2")
                                        .arg(fi.filePath(), f.errorString()));
                QByteArray data = f.readAll();
                if (data.startsWith("\xEF\xBB\xBF"))
                    data.remove(0, 3);
                const QString text = QString::fromUtf8(data);
                qsizetype start = 0;
                for (qsizetype i = 0; i < text.size(); ++i) {
                    const QChar c = text.at(i);
                    if (c != QLatin1Char('\r') && c != QLatin1Char('\n'))
                        continue;
                    file.Lines << text.mid(start, i - start);
                    // CR, LF and CR LF each end one line; the LF of a pair is skipped so that it
                    // adds no empty line. "a\r\n\nb" gives "a", "" and "b".
                    if (c == QLatin1Char('\r') && i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n'))
                        ++i;
                    start = i + 1;
                }
                // Keeps a last line without a line end; a text that does end with one gets no
                // extra empty line.
                if (start < text.size())
                    file.Lines << text.mid(start);
            }
            // The locks are released by now, as they must be: the log call below takes FLogCS
            // itself, and a thread may not lock a std::shared_mutex it already holds.
            Files.push_back(std::move(file));
            ::Log(TLogType::Debug, module, function, QStringLiteral("Adding file ") + name,
                  {QString::number(size) + QStringLiteral(" bytes, date: ") + timeText(modified)});
        }
    }
}

// Makes up to ten passes, each comparing the threads registered in the logs with those the system
// still lists. Dead ones are detached, and the wait ends as soon as no other registered thread is
// alive. After the last pass it returns even if some still run.
void TQxMasterLogger::WaitForThreads()
{
    const quint32 self = CurrentThreadId();
    QString previous;
    for (int n = 10; n >= 1; --n) {
        bool snapshotOk = false;
        const QList<quint32> live = LiveThreadIds(&snapshotOk);
        QStringList alive;
        std::vector<std::pair<std::shared_ptr<TQxLogger>, quint32>> dead;
        {
            std::shared_lock lock(FLogCS);
            for (const auto& log : FLogs) {
                std::vector<quint32> ids;
                {
                    std::lock_guard tl(log->FThreadsCS);
                    ids = log->FThreads;
                }
                for (quint32 id : ids) {
                    if (id == self)
                        continue;
                    // Without a snapshot, living and dead cannot be told apart, so no thread is
                    // detached as dead; the list of living ones stays empty and the wait ends at
                    // once.
                    if (!snapshotOk)
                        continue;
                    if (live.contains(id))
                        alive << QString::number(id);
                    else
                        dead.emplace_back(log, id);
                }
            }
        }
        const auto mine = MyLogShared();
        for (auto& [log, id] : dead) {
            if (mine)
                mine->Debug(QStringLiteral("Thread %1 is dead:").arg(id));
            // Detaches from the log only and leaves the log in FLogs, even if it has no threads
            // left.
            log->RemoveThreadFromLog(id);
        }
        if (alive.isEmpty())
            return;
        const QString list = alive.join(QStringLiteral(", "));
        if (mine) {
            // The list of ids is written only when it has changed. The log then shows "10...
            // (Waiting for threads: 123, 456)" followed by " 9..." for as long as the same threads
            // run.
            const QString count = QStringLiteral("%1").arg(n, 2);
            if (list != previous)
                mine->Debug(count + QStringLiteral("... (Waiting for threads: ") + list
                            + QLatin1Char(')'));
            else
                mine->Debug(count + QStringLiteral("..."));
        }
        previous = list;
        std::this_thread::sleep_for(std::chrono::milliseconds(FShutdownPassDelayMs));
    }
}

// =============================================================================================

TQxMasterLogger* MasterLogger()
{
    return GMaster.load(std::memory_order_acquire);
}

TQxLogger* MyLog()
{
    TQxMasterLogger* m = MasterLogger();
    return m ? m->MyLog() : nullptr;
}

void Log(TLogType Level, const QString& Module, const QString& FunctionName,
         const QString& Description, const QStringList& Params, int MaxLength, int KeepLength)
{
    // Without a master logger, or on a thread that belongs to no log, the statement is dropped
    // silently, so callers need no check of their own.
    TQxMasterLogger* m = MasterLogger();
    if (!m)
        return;
    if (const auto log = m->MyLogShared())
        log->LogAgent(Level, Module, FunctionName, QString(), QString(), Description, Params,
                      MaxLength, KeepLength);
}

void LogAgent(TLogType Level, const QString& Module, const QString& FunctionName,
              const QString& ContactId1, const QString& ContactId2, const QString& Description,
              const QStringList& Params, int MaxLength, int KeepLength)
{
    TQxMasterLogger* m = MasterLogger();
    if (!m)
        return;
    // The shared pointer holds the log for the length of the call, even if its last thread is
    // removed meanwhile.
    if (const auto log = m->MyLogShared())
        log->LogAgent(Level, Module, FunctionName, ContactId1, ContactId2, Description, Params,
                      MaxLength, KeepLength);
}

void SetLogHeader(TQxLogger* Log, const QString& Name, const QString& Value)
{
    // Unlike the logging functions, this one throws when there is no log, so passing it MyLog() on
    // a thread without a log raises an exception.
    if (!Log)
        throw Exception(QStringLiteral("Trying to set header (Name=%1, Value=%2) in an unassigned "
                                       "TQxLogger object")
                            .arg(Name, Value));
    Log->SetHeader(Name, Value);
}
