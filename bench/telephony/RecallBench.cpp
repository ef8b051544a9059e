// The retrieve of a held first call after an inquiry, on a clock the bench advances:
//  - Meridian first party: "retrieveCall" drops the inquiry; from the inquiry's IDLE (due at the
//    drop) to lineUnhold of the first call;
//  - Alcatel third party: the switch rings the held call back once the inquiry ends (its recall
//    time on the clock); from the recall's OFFERING (due when the bench moves the clock) to
//    lineAnswer of the first call, the ringing kept from the server.
// Threads and live call handles are counted before and after each line's run.
//
// Usage: bench_telephony_recall [rounds] (2000 unless given).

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

// The real time of the Count-th request of the function (waiting for it); -1 after 10 s.
std::int64_t RequestAt(const tapi::TSimPbxProvider& Pbx, const QString& Function, int Count)
{
    if (!Pbx.WaitForRequests(Function, Count, 10000))
        return -1;
    int n = 0;
    for (const tapi::TSimRequest& r : Pbx.Requests())
        if (r.Function == Function && ++n == Count)
            return r.AtUs;
    return -1;
}

// One line from start to stop: the p99 in ms, or -1 when it did not run through.
double RunLine(const QString& Provider, int Rounds, bool Recalls, ccsim::TCcServer& Server,
               ccsim::TCcTelephony& Tel, TArrivals& Arrivals, TBenchClock& Clock)
{
    const int threadsBefore = Threads();
    Arrivals.Clear();
    ccsim::TSimLineSetup setup;
    setup.Provider = Provider;
    setup.Profile = Recalls ? QStringLiteral("Alcatel 3:rd party") : QStringLiteral("Meridian 1:st party");
    setup.Clock = &Clock;
    const ccsim::TSimMeridianLine line =
        ccsim::StartSimMeridianLine(Server, Tel, Provider.left(8), QStringLiteral("bench"), 0, setup);
    if (!line.Ready)
        return -1;
    const int recallMs = tapi::FindPbxProfile(setup.Profile)->RecallMs;
    const int handlesBefore = int(line.Pbx->Calls().size());
    tapi::TSimPbxProvider& pbx = *line.Pbx;
    auto arrival = [&](const char* Identifier, int Count) {
        return Arrivals.Of(QString::fromLatin1(Identifier), Count);
    };

    int next = 2000;
    const int first = next++;
    Tel.MakeCall(first, QStringLiteral("555"));
    if (!pbx.WaitForRequests(QStringLiteral("lineMakeCall"), 1, 10000))
        return -1;
    pbx.FarEndAnswers(pbx.LastCall());
    if (arrival("callConnected", 1) < 0)
        return -1;
    std::vector<std::int64_t> us;
    const QString answer = Recalls ? QStringLiteral("lineAnswer") : QStringLiteral("lineUnhold");
    for (int i = 1; i <= Rounds; ++i) {
        const int inquiry = next++;
        Tel.InitiateInquiry(first, inquiry, QStringLiteral("2002"));
        if (!pbx.WaitForRequests(QStringLiteral("lineDial"), i, 10000))
            return -1;
        pbx.FarEndAnswers(pbx.LastCall());
        if (arrival("callConnected", i + 1) < 0)
            return -1;
        Tel.RetrieveCall(first, inquiry);
        const std::int64_t dropped = RequestAt(pbx, QStringLiteral("lineDrop"), i);
        if (dropped < 0 || !pbx.WaitUntilDrained(10000))
            return -1;
        std::int64_t t0 = dropped;
        if (Recalls) {
            // The inquiry's end has reached its machines (they free its handle) before the bench
            // moves the clock: a real recall comes seconds later.
            if (!pbx.WaitForRequests(QStringLiteral("lineDeallocateCall"), i, 10000))
                return -1;
            t0 = NowUs();
            Clock.advance(recallMs);
        }
        const std::int64_t t1 = RequestAt(pbx, answer, i);
        if (t1 < 0 || arrival("callRetrieved", i) < 0)
            return -1;
        us.push_back(t1 - t0);
        // Ended calls' machines linger on the clock: let them go.
        if (!Recalls)
            Clock.advance(1000);
    }
    const double p99 = P(us, 0.99);
    std::printf("%-28s n=%-5zu p50=%6.3f ms  p99=%6.3f ms  (%s)\n", qPrintable(Provider), us.size(),
                P(us, 0.50), p99, Recalls ? "recall OFFERING -> lineAnswer" : "inquiry IDLE -> lineUnhold");
    const int droppedBefore = Arrivals.Count(QStringLiteral("callDropped"));
    if (droppedBefore > 0)
        std::printf("%-28s %d callDropped during the rounds\n", "", droppedBefore);
    Tel.DropCall(first);
    arrival("callDropped", droppedBefore + 1);
    Clock.advance(20000);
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
    std::printf("%-28s threads %d -> %d, live handles %d -> %d\n", qPrintable(Provider + QStringLiteral(":")),
                threadsBefore, Threads(), handlesBefore, live);
    tapi::InstallProvider(nullptr);
    return p99;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    bool number = false;
    int rounds = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt(&number) : 0;
    if (!number || rounds <= 0)
        rounds = 2000;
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
    const double meridian = RunLine(QStringLiteral("Meridian 1:st party MCA"), rounds, false, server,
                                    telephonyServer, arrivals, clock);
    const double alcatel = meridian < 0 ? -1
                                        : RunLine(QStringLiteral("Alcatel 3:rd party"), rounds, true, server,
                                                  telephonyServer, arrivals, clock);
    SetTelephonyClock(nullptr);
    if (meridian < 0 || alcatel < 0) {
        std::printf("a run did not go through\n");
        return 1;
    }
    std::printf("Alcatel p99 / Meridian p99 = %.2f (target <= 1.5, and Alcatel p99 <= 5 ms)\n",
                alcatel / meridian);
    return 0;
}
