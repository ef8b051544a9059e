// Web pops end to end: HTTP POST of a one-chunk pop request to the loopback listener, the checks
// of the request, the pop worker, the pop object's calls carried to the GUI thread, and a trivial
// JScript rule.
//
//  - Latency: one request at a time; each iteration waits until the rule has run. The median,
//    90th percentile and mean time from sending the request to the end of the rule are reported.
//  - Throughput: a batch of requests sent back to back over one connection, then the wait for all
//    their rules; pops per second.
//
// The GUI thread runs the program's event loop; the benchmarks run on a thread of their own.
#include "screen-pop/PopStringU.h"
#include "screen-pop/QxVistrel_Main.h"
#include "screen-pop/tests/VistrelPopHelpers.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>

#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using TClock = std::chrono::steady_clock;

// Counts the rules that have run (the pop object logs one line after each).
class TBenchForm : public TForm1 {
public:
    using TForm1::TForm1;
    void LogStr(const QString& Str) override
    {
        if (Str == QStringLiteral("Pop: function Vistrel executed in script")) {
            std::lock_guard<std::mutex> l(Lock);
            ++Ran;
            Changed.notify_all();
        }
        TForm1::LogStr(Str);
    }
    void WaitFor(long N)
    {
        std::unique_lock<std::mutex> l(Lock);
        Changed.wait(l, [&] { return Ran >= N; });
    }
    long Count()
    {
        std::lock_guard<std::mutex> l(Lock);
        return Ran;
    }

    std::mutex Lock;
    std::condition_variable Changed;
    long Ran = 0;
};

TBenchForm* GForm = nullptr;
int GPort = 0;
QByteArray GBody;

QByteArray PopBody()
{
    using namespace poptest;
    const QString contact = ContactData(QStringLiteral("C1"), QStringLiteral("answer"), {QStringLiteral("phone=12345")});
    return "popString=" + QUrl::toPercentEncoding(Chunk(QStringLiteral("0"), QStringLiteral("true"), Base64(contact)));
}

void BM_WebPopLatency(benchmark::State& state)
{
    httplib::Client client("127.0.0.1", GPort);
    client.set_keep_alive(true);
    client.set_tcp_nodelay(true);
    std::vector<double> samples;
    for (auto _ : state) {
        const long before = GForm->Count();
        const auto t0 = TClock::now();
        auto r = client.Post("/", GBody.constData(), static_cast<size_t>(GBody.size()), "application/x-www-form-urlencoded");
        if (!r || r->status != 200) {
            state.SkipWithError("request failed");
            break;
        }
        GForm->WaitFor(before + 1);
        samples.push_back(std::chrono::duration<double, std::micro>(TClock::now() - t0).count());
    }
    if (samples.empty())
        return;
    std::sort(samples.begin(), samples.end());
    double sum = 0;
    for (double s : samples)
        sum += s;
    state.counters["median_us"] = samples[samples.size() / 2];
    state.counters["p90_us"] = samples[samples.size() * 9 / 10];
    state.counters["mean_us"] = sum / static_cast<double>(samples.size());
    state.counters["pops_per_s"] = benchmark::Counter(static_cast<double>(samples.size()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_WebPopLatency)->UseRealTime()->Unit(benchmark::kMicrosecond)->MinTime(3.0);

void BM_WebPopThroughput(benchmark::State& state)
{
    const int batch = static_cast<int>(state.range(0));
    httplib::Client client("127.0.0.1", GPort);
    client.set_keep_alive(true);
    client.set_tcp_nodelay(true);
    for (auto _ : state) {
        const long before = GForm->Count();
        for (int i = 0; i < batch; ++i)
            client.Post("/", GBody.constData(), static_cast<size_t>(GBody.size()), "application/x-www-form-urlencoded");
        GForm->WaitFor(before + batch);
    }
    state.counters["pops_per_s"] =
        benchmark::Counter(static_cast<double>(state.iterations() * batch), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_WebPopThroughput)->Arg(100)->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(3.0);

// Requests answered per second: valid one-chunk pops from 8 keep-alive clients, against the
// listener and against a bare cpp-httplib server answering the same POSTs with 200.
void PostLoop(benchmark::State& state, int Port)
{
    httplib::Client client("127.0.0.1", Port);
    client.set_keep_alive(true);
    client.set_tcp_nodelay(true);
    for (auto _ : state) {
        auto r = client.Post("/", GBody.constData(), static_cast<size_t>(GBody.size()), "application/x-www-form-urlencoded");
        if (!r || r->status != 200) {
            state.SkipWithError("request failed");
            break;
        }
    }
    state.counters["requests_per_s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_ListenerRequests(benchmark::State& state) { PostLoop(state, GPort); }
BENCHMARK(BM_ListenerRequests)->Threads(8)->UseRealTime()->MinTime(3.0);

int GBarePort = 0;
void BM_BareHttplibRequests(benchmark::State& state) { PostLoop(state, GBarePort); }
BENCHMARK(BM_BareHttplibRequests)->Threads(8)->UseRealTime()->MinTime(3.0);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir dir;
    qputenv("IXO_REGISTRY_HKLM", QFile::encodeName(dir.filePath("HKLM.reg")));
    qputenv("IXO_REGISTRY_HKCU", QFile::encodeName(dir.filePath("HKCU.reg")));
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);

    GPort = poptest::FreePort();
    const QString rule = dir.filePath("rule.js");
    poptest::WriteFile(rule, "function Vistrel() {}\n");
    poptest::SetMachineSettings(GPort, rule);
    GBody = PopBody();

    httplib::Server bare;
    bare.Post(".*", [](const httplib::Request&, httplib::Response& Res) { Res.set_content("", "text/plain"); });
    GBarePort = bare.bind_to_any_port("127.0.0.1");
    std::thread bareThread([&] { bare.listen_after_bind(); });

    TBenchForm form;
    GForm = &form;
    std::thread runner([&] {
        benchmark::RunSpecifiedBenchmarks();
        QMetaObject::invokeMethod(&app, &QCoreApplication::quit, Qt::QueuedConnection);
    });
    app.exec();
    runner.join();
    bare.stop();
    bareThread.join();
    benchmark::Shutdown();
    return 0;
}
