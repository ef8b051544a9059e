// What reading a setting costs when the hive did not change: a look at the change watch (or a
// stat of the file) and a lookup, never a parse. The hive holds a realistic amount of settings
// (50 connections with end points).
// Also what writing costs: one value with the kernel lock against the same rewrite without any
// lock, three writer processes against one, and creating a store whose settings are up to date
// (which writes nothing).
#include "QxCommon/QxRegistryU.h"
#include "platform/registry/RegHive.h"
#include "platform/registry/RegText.h"
#include "platform/registry/Registry.h"

#include <QElapsedTimer>

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>

#include <sys/wait.h>
#include <unistd.h>

namespace {

QTemporaryDir& Folder()
{
    static QTemporaryDir dir;
    return dir;
}

void SetUpHives()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    ::setenv("IXO_REGISTRY_HKLM", QFile::encodeName(Folder().filePath(QStringLiteral("HKLM.reg"))).constData(), 1);
    ::setenv("IXO_REGISTRY_HKCU", QFile::encodeName(Folder().filePath(QStringLiteral("HKCU.reg"))).constData(), 1);
    TQxRegistry reg;
    for (int i = 0; i < 50; ++i) {
        const QString name = QStringLiteral("Connection%1").arg(i);
        reg.AddConnection(name);
        reg.SetTAPIDriver(name, QStringLiteral("Driver*"));
        reg.AddConnectionEndPoint(name, QStringLiteral("host%1.example").arg(i), 5000 + i);
    }
    reg.SetLogLevel(QStringLiteral("Debug"));
}

void BM_ReadStringOpenKey(benchmark::State& state)
{
    SetUpHives();
    TRegistry reg(KEY_READ);
    reg.OpenKey(QStringLiteral("Software\\Ixo\\Logging"), false);
    for (auto _ : state)
        benchmark::DoNotOptimize(reg.ReadString(QStringLiteral("LogLevel")));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ReadStringOpenKey);

void BM_OpenReadClose(benchmark::State& state)
{
    SetUpHives();
    TRegistry reg(KEY_READ);
    for (auto _ : state) {
        reg.OpenKey(QStringLiteral("Software\\Ixo\\Connections\\Connection25\\host25.example"), false);
        benchmark::DoNotOptimize(reg.ReadInteger(QStringLiteral("Port")));
        reg.CloseKey();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_OpenReadClose);

// The same with a stat of the hive for every look, as where the change watch cannot be used.
void BM_OpenReadCloseStatOnly(benchmark::State& state)
{
    THive::UseWatch = false;
    BM_OpenReadClose(state);
    THive::UseWatch = true;
}
BENCHMARK(BM_OpenReadCloseStatOnly);

void BM_StoreGetLogLevel(benchmark::State& state)
{
    SetUpHives();
    TQxRegistry reg;
    for (auto _ : state)
        benchmark::DoNotOptimize(reg.GetLogLevel());
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_StoreGetLogLevel);

void BM_StoreGetEndPointPort(benchmark::State& state)
{
    SetUpHives();
    TQxRegistry reg;
    for (auto _ : state)
        benchmark::DoNotOptimize(reg.GetConnectionEndPointPort(QStringLiteral("Connection25"), QStringLiteral("host25.example")));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_StoreGetEndPointPort);

std::shared_ptr<THive> UserHive()
{
    return THive::ForPath(TRegistry::HivePath(HKEY_CURRENT_USER), QStringLiteral("HKEY_CURRENT_USER"), true);
}

bool WriteValue(THive& Hive, const QString& Name, int Value)
{
    return Hive.Write([&](TRegKeyNode& Root) {
        TRegValue v;
        v.Name = Name;
        v.Type = REG_DWORD;
        v.Dword = std::uint32_t(Value);
        Root.Ensure({QStringLiteral("Software"), QStringLiteral("Ixo"), QStringLiteral("Bench")}).SetValue(v);
        return true;
    });
}

// One value written (a new number each time, so every write replaces the file), with the
// kernel lock (Arg 1) or without any lock (Arg 0).
void BM_WriteOneValue(benchmark::State& state)
{
    SetUpHives();
    auto hive = UserHive();
    THive::UseLock = state.range(0) != 0;
    int n = 0;
    for (auto _ : state)
        if (!WriteValue(*hive, QStringLiteral("Counter"), ++n))
            state.SkipWithError("write failed");
    THive::UseLock = true;
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_WriteOneValue)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->UseRealTime()->MinTime(2.0);

constexpr int kPerWriter = 150;

// The values of the three writer processes, as they leave them.
void PutWriterValues(TRegKeyNode& Root)
{
    TRegKeyNode& bench = Root.Ensure({QStringLiteral("Software"), QStringLiteral("Ixo"), QStringLiteral("Bench")});
    for (int w = 0; w < 3; ++w)
        for (int i = 0; i < kPerWriter; ++i) {
            TRegValue v;
            v.Name = QStringLiteral("w%1_%2").arg(w).arg(i);
            v.Type = REG_DWORD;
            v.Dword = std::uint32_t(i);
            bench.SetValue(v);
        }
}

// Every value of all three writers is in the hive before the first round, so one writer and
// three write a file of the same size (the first three-writer round would otherwise grow it
// threefold).
void PrepareWriterHive()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    SetUpHives();
    auto hive = UserHive();
    hive->Write([&](TRegKeyNode& Root) {
        PutWriterValues(Root);
        return true;
    });
}

// Writer processes together, each writing its own kPerWriter values: the seconds they take,
// or -1 when one failed.
double RunWriters(int Writers)
{
    QElapsedTimer t;
    t.start();
    std::vector<pid_t> pids;
    for (int w = 0; w < Writers; ++w) {
        const pid_t pid = ::fork();
        if (pid == 0) {
            auto hive = UserHive();
            for (int i = 0; i < kPerWriter; ++i)
                if (!WriteValue(*hive, QStringLiteral("w%1_%2").arg(w).arg(i), i))
                    ::_exit(1);
            ::_exit(0);
        }
        pids.push_back(pid);
    }
    bool ok = true;
    for (pid_t pid : pids) {
        int status = 0;
        ::waitpid(pid, &status, 0);
        ok = ok && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }
    return ok ? double(t.nsecsElapsed()) / 1e9 : -1;
}

// Writes per second of Arg writer processes together.
void BM_WriterProcesses(benchmark::State& state)
{
    PrepareWriterHive();
    const int writers = int(state.range(0));
    for (auto _ : state) {
        const double seconds = RunWriters(writers);
        if (seconds < 0)
            state.SkipWithError("a writer failed");
        state.SetIterationTime(std::max(seconds, 0.0));
    }
    state.SetItemsProcessed(state.iterations() * writers * kPerWriter);
}
BENCHMARK(BM_WriterProcesses)->Arg(1)->Arg(3)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

// Three writers' throughput against one writer's, the two taken in turns so that both meet
// the same disk (its sync times drift by a third from minute to minute): "ratio" is the three
// writers' writes per second over the one writer's, over all rounds.
void BM_ThreeWritersAgainstOne(benchmark::State& state)
{
    PrepareWriterHive();
    double one = 0, three = 0;
    for (auto _ : state) {
        const double a = RunWriters(1);
        const double b = RunWriters(3);
        if (a < 0 || b < 0) {
            state.SkipWithError("a writer failed");
            break;
        }
        one += a;
        three += b;
        state.SetIterationTime(a + b);
    }
    if (one > 0 && three > 0) {
        state.counters["one_per_s"] = double(state.iterations()) * kPerWriter / one;
        state.counters["three_per_s"] = double(state.iterations()) * 3 * kPerWriter / three;
        state.counters["ratio"] = 3 * one / three;
    }
}
BENCHMARK(BM_ThreeWritersAgainstOne)->UseManualTime()->Iterations(12)->Unit(benchmark::kMillisecond);

// The benchmark hive with the 450 values the writer processes leave in it.
const TRegKeyNode& FullHive()
{
    static const TRegKeyNode root = [] {
        SetUpHives();
        TRegKeyNode r;
        QFile f(TRegistry::HivePath(HKEY_CURRENT_USER));
        int line = 0;
        QString error;
        if (f.open(QIODevice::ReadOnly))
            BuildHive(ParseRegText(f.readAll()), QStringLiteral("HKEY_CURRENT_USER"), r, line, error);
        PutWriterValues(r);
        return r;
    }();
    return root;
}

// What a writer pays under the lock when another program wrote last: reading the hive again.
void BM_ReloadHive(benchmark::State& state)
{
    const QByteArray text = SerializeHive(FullHive(), QStringLiteral("HKEY_CURRENT_USER"));
    for (auto _ : state) {
        TRegKeyNode tree;
        int line = 0;
        QString error;
        if (!ReadHive(text, QStringLiteral("HKEY_CURRENT_USER"), tree, line, error))
            state.SkipWithError("the hive does not read");
        benchmark::DoNotOptimize(tree);
    }
    state.SetBytesProcessed(state.iterations() * text.size());
}
BENCHMARK(BM_ReloadHive)->Unit(benchmark::kMicrosecond);

// What every write pays for the text of the hive.
void BM_SerializeHive(benchmark::State& state)
{
    const TRegKeyNode& root = FullHive();
    for (auto _ : state)
        benchmark::DoNotOptimize(SerializeHive(root, QStringLiteral("HKEY_CURRENT_USER")));
}
BENCHMARK(BM_SerializeHive)->Unit(benchmark::kMicrosecond);

// A store created when the user's settings are up to date: reads only.
void BM_StoreConstruction(benchmark::State& state)
{
    SetUpHives();
    { TQxRegistry settle; }
    for (auto _ : state) {
        TQxRegistry reg;
        benchmark::DoNotOptimize(&reg);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_StoreConstruction)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
