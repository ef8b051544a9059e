// What reading a setting costs when the hive did not change: a stat of the file and a lookup,
// never a parse. The hive holds a realistic amount of settings (50 connections with end points).
#include "QxCommon/QxRegistryU.h"
#include "platform/registry/Registry.h"

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdlib>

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

} // namespace

BENCHMARK_MAIN();
