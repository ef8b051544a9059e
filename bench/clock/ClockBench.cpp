// What a time stamp costs: every queue wait and keep-alive tick reads the clock.
#include "QxCommon/QxClockU.h"

#include <benchmark/benchmark.h>

static void BM_SystemClockNowMs(benchmark::State& state)
{
    auto& c = TQxSystemClock::Instance();
    for (auto _ : state)
        benchmark::DoNotOptimize(c.NowMs());
}
BENCHMARK(BM_SystemClockNowMs);

BENCHMARK_MAIN();
