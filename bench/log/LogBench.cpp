// What an entry costs against the floor every entry pays: opening the log file, appending the
// entry's bytes and closing it again. Both write into the same scratch folder.
#include "QxCommon/LogU.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <mutex>

#include <fcntl.h>
#include <unistd.h>

namespace {

const QString Module = QStringLiteral("TQxQueue");
const QString Function = QStringLiteral("GetMessage");
const QString Description = QStringLiteral("Unexpected breakout from message loop");
const QStringList Params = {QStringLiteral("Error"), QStringLiteral("queue 17")};

// A program at level Debug with its GUI log writing to file.
struct LoggingProgram {
    QTemporaryDir Dir;
    TQxMasterLogger Master{QStringLiteral("Vazad")};
    TQxLogger* Log = nullptr;
    LoggingProgram()
    {
        // Creating a log reads the user's settings: keep them in scratch hives.
        qputenv("IXO_REGISTRY_HKCU", Dir.filePath(QStringLiteral("HKCU.reg")).toUtf8());
        qputenv("IXO_REGISTRY_HKLM", Dir.filePath(QStringLiteral("HKLM.reg")).toUtf8());
        qputenv("APPDATA", Dir.filePath(QStringLiteral("appdata")).toUtf8());
        Master.SetVazad(QStringLiteral("bench"));
        Log = Master.CreateLog(QStringLiteral("AgentGUI"));
        // Large enough that no rotation happens while measuring.
        Log->InitLogToFile(QStringLiteral("Debug"), 2, 2000000, Dir.path());
    }
};

} // namespace

static void BM_LogEntry(benchmark::State& state)
{
    LoggingProgram program;
    for (auto _ : state)
        Log(TLogType::Debug, Module, Function, Description, Params);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LogEntry);

static void BM_LogEntryWithContactIds(benchmark::State& state)
{
    LoggingProgram program;
    const QString c1 = QStringLiteral("1234567"), c2 = QStringLiteral("-");
    for (auto _ : state)
        LogAgent(TLogType::Debug, Module, Function, c1, c2, Description, Params);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LogEntryWithContactIds);

// The floor: the bytes one entry writes, appended with open, write and close.
static void BM_PlainOpenAppendClose(benchmark::State& state)
{
    LoggingProgram program;
    Log(TLogType::Debug, Module, Function, Description, Params);
    QFile f(program.Log->FileName());
    f.open(QIODevice::ReadOnly);
    const QByteArray all = f.readAll();
    const qsizetype at = all.lastIndexOf("<Loglevel>");
    const QByteArray entry = all.mid(at);
    const QByteArray path = QFile::encodeName(QDir(program.Dir.path()).filePath(QStringLiteral("plain.log")));
    for (auto _ : state) {
        const int fd = ::open(path.constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
        benchmark::DoNotOptimize(::write(fd, entry.constData(), size_t(entry.size())));
        ::close(fd);
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["bytes_per_entry"] = double(entry.size());
}
BENCHMARK(BM_PlainOpenAppendClose);

// A debug entry that the level keeps out of the file: it only becomes a trace line.
static void BM_DebugEntryAtLevelError(benchmark::State& state)
{
    LoggingProgram program;
    program.Log->InitLogToFile(QStringLiteral("Error"), 2, 2000000, program.Dir.path());
    for (auto _ : state)
        Log(TLogType::Debug, Module, Function, Description, Params);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DebugEntryAtLevelError);

// Entries from four threads into one log (the program is shared by every run and kept).
static void BM_LogEntryFourThreads(benchmark::State& state)
{
    static LoggingProgram* program = nullptr; // deliberately kept to the end of the process
    static quint32 owner = 0;
    static std::once_flag once;
    std::call_once(once, [] {
        program = new LoggingProgram;
        owner = TQxMasterLogger::CurrentThreadId();
    });
    if (!MyLog())
        MasterLogger()->AddThreadToLog(owner);
    benchmark::DoNotOptimize(program);
    for (auto _ : state)
        Log(TLogType::Debug, Module, Function, Description, Params);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LogEntryFourThreads)->Threads(4)->UseRealTime();

BENCHMARK_MAIN();
