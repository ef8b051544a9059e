// The far end's answer of an outgoing call until "callConnected" reaches the server, on a clock
// the bench advances: Meridian first party against Cisco IP, whose controller lists a placeholder
// inquiry call and the conference call (two more call records, each with its two machines) on
// this path. From FarEndAnswers at the simulated PBX (CONNECTED queued at once) to the arrival of
// "callConnected" at the simulated server. Threads are counted before the run, while a call is
// connected and after the run; live call handles before and after.
//
// Usage: bench_telephony_connect [calls] (2000 unless given).

#include "agent/telephony/FSMCallControllerU.h"
#include "agent/telephony/TelephonyStartU.h"

#include "QxCommon/LogU.h"
#include "platform/tapi/SimPbx.h"
#include "sim/ccserver/CcTelephony.h"
#include "sim/ccserver/programs/SimMeridianStart.h"

#include "bench/telephony/BenchArrivals.h"

#include <QCoreApplication>
#include <QDir>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <thread>
#include <vector>

using telephonybench::NowUs;
using telephonybench::P;
using telephonybench::TBenchClock;
using telephonybench::Threads;
using telephonybench::TArrivals;

namespace
{

// One line from start to stop: the p99 in ms, or -1 when it did not run through.
double RunLine(const QString& Provider, const QString& Profile, int Calls, ccsim::TCcServer& Server,
               ccsim::TCcTelephony& Tel, TArrivals& Arrivals, TBenchClock& Clock)
{
    const int threadsBefore = Threads();
    Arrivals.Clear();
    ccsim::TSimLineSetup setup;
    setup.Provider = Provider;
    setup.Profile = Profile;
    setup.Clock = &Clock;
    const ccsim::TSimMeridianLine line =
        ccsim::StartSimMeridianLine(Server, Tel, Provider.left(8), QStringLiteral("bench"), 0, setup);
    if (!line.Ready)
        return -1;
    tapi::TSimPbxProvider& pbx = *line.Pbx;
    const int handlesBefore = int(pbx.Calls().size());
    const int threadsIdle = Threads();
    int threadsConnected = 0;
    std::vector<std::int64_t> us;
    for (int i = 1; i <= Calls; ++i) {
        const int id = 2000 + i;
        Tel.MakeCall(id, QStringLiteral("555"));
        if (Arrivals.Of(QStringLiteral("ringbackDetected"), i) < 0)
            return -1;
        const tapi::HCALL call = pbx.LastCall();
        const std::int64_t t0 = NowUs();
        pbx.FarEndAnswers(call);
        const std::int64_t t1 = Arrivals.Of(QStringLiteral("callConnected"), i);
        if (t1 < 0)
            return -1;
        us.push_back(t1 - t0);
        if (i == 1)
            threadsConnected = Threads();
        Tel.DropCall(id);
        if (Arrivals.Of(QStringLiteral("callDropped"), i) < 0)
            return -1;
        // Ended calls' machines linger on the clock: let them go.
        Clock.advance(11000);
    }
    const double p99 = P(us, 0.99);
    std::printf("%-28s n=%-5zu p50=%6.3f ms  p99=%6.3f ms  (far end CONNECTED -> callConnected)\n",
                qPrintable(Provider), us.size(), P(us, 0.50), p99);
    Tel.Unregister(QStringLiteral("bench end"));
    for (int i = 0; i < 500 && FSMCallController(); ++i) {
        Clock.advance(100);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ReapTelephony();
    for (int i = 0; i < 300 && Threads() > threadsBefore; ++i) {
        Clock.advance(100);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    int live = 0;
    for (tapi::HCALL h : pbx.Calls())
        if (pbx.CallState(h) != tapi::LINECALLSTATE_IDLE)
            ++live;
    std::printf("%-28s threads %d (line open %d, a call connected %d) -> %d, live handles %d -> %d\n",
                qPrintable(Provider + QStringLiteral(":")), threadsBefore, threadsIdle, threadsConnected,
                Threads(), handlesBefore, live);
    tapi::InstallProvider(nullptr);
    return p99;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    bool number = false;
    int calls = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt(&number) : 0;
    if (!number || calls <= 0)
        calls = 2000;
    const telephonybench::TBenchHives hives;
    TQxMasterLogger master;
    TTelephonyModule telephonyModule;
    ccsim::TCcServer server;
    if (!server.Listen())
        return 1;
    TArrivals arrivals;
    server.SetOnReceived([&arrivals](const ccsim::TCcRecord& R) { arrivals.Add(R); });
    ccsim::TCcTelephony telephonyServer(server);
    TBenchClock clock;
    SetTelephonyClock(&clock);
    const double meridian =
        RunLine(QStringLiteral("Meridian 1:st party MCA"), QStringLiteral("Meridian 1:st party"), calls,
                server, telephonyServer, arrivals, clock);
    const double cisco = meridian < 0 ? -1
                                      : RunLine(QStringLiteral("Cisco IP"), QStringLiteral("Cisco IP"), calls,
                                                server, telephonyServer, arrivals, clock);
    SetTelephonyClock(nullptr);
    if (meridian < 0 || cisco < 0) {
        std::printf("a run did not go through\n");
        return 1;
    }
    std::printf("Cisco p99 - Meridian p99 = %+.3f ms (target <= 2 ms)\n", cisco - meridian);
    return 0;
}
