// Two calls through the telephony module, against the floor of the same line: the PBX answers at
// once. Per line, the floor is "muteCall" sent to "callMuted" received at the server; then
//  - alternates: "alternateCalls" on an inquiry, to "callsAlternated" (Meridian first party with
//    one swap, CTIA with a hold and an unhold);
//  - transfers: inquiries ended by "transferCall", to "callTransferred" (first party with one
//    complete-transfer, third party with the add, the agent leaving and three idles).
// Threads and live call handles are counted before and after each line's run.
//
// Usage: bench_telephony_two_calls [alternates] [transfers] (10000 and 1000 unless given).

#include "agent/telephony/FSMCallControllerU.h"
#include "agent/telephony/QxCallListU.h"
#include "agent/telephony/TelephonyStartU.h"

#include "QxCommon/LogU.h"
#include "QxCommon/QxRegistryU.h"
#include "platform/tapi/SimPbx.h"
#include "sim/ccserver/CcTelephony.h"
#include "sim/ccserver/programs/SimMeridianStart.h"

#include "bench/telephony/BenchArrivals.h"

#include <QCoreApplication>
#include <QDir>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

using telephonybench::NowUs;
using telephonybench::TArrivals;
using telephonybench::Threads;

namespace {

struct TStats {
    std::vector<std::int64_t> Us;
    double At(double Q)
    {
        std::sort(Us.begin(), Us.end());
        return Us.empty() ? 0 : Us[std::min(Us.size() - 1, std::size_t(Q * double(Us.size())))] / 1000.0;
    }
    void Print(const QString& What)
    {
        std::printf("%-52s n=%-6zu p50=%6.3f ms  p99=%6.3f ms\n", qPrintable(What), Us.size(), At(0.50), At(0.99));
    }
};

struct TLine {
    ccsim::TCcServer& Server;
    ccsim::TCcTelephony& Tel;
    TArrivals& Arrivals;
    std::shared_ptr<tapi::TSimPbxProvider> Pbx;
    int NextId = 2000;

    std::int64_t Arrival(const char* Identifier, int Count) { return Arrivals.Of(QString::fromLatin1(Identifier), Count); }
    // A call answered at the far end; its contact id.
    int Connected()
    {
        const int id = NextId++;
        const int made = Pbx->CountRequests(QStringLiteral("lineMakeCall"));
        const int before = Arrivals.Count(QStringLiteral("callConnected"));
        Tel.MakeCall(id, QStringLiteral("555"));
        if (!Pbx->WaitForRequests(QStringLiteral("lineMakeCall"), made + 1, 10000))
            return -1;
        Pbx->FarEndAnswers(Pbx->LastCall());
        return Arrival("callConnected", before + 1) < 0 ? -1 : id;
    }
    // An inquiry from First to "2002", answered; its contact id.
    int Inquiry(int First)
    {
        const int id = NextId++;
        const int dials = Pbx->CountRequests(QStringLiteral("lineDial"));
        const int before = Arrivals.Count(QStringLiteral("callConnected"));
        Tel.InitiateInquiry(First, id, QStringLiteral("2002"));
        Pbx->WaitForRequests(QStringLiteral("lineDial"), dials + 1);
        Pbx->FarEndAnswers(Pbx->LastCall());
        return Arrival("callConnected", before + 1) < 0 ? -1 : id;
    }
};

// The line of one provider from start to stop; false when it did not run through.
bool RunLine(const QString& Provider, const QString& Profile, int Alternates, int Transfers, ccsim::TCcServer& Server,
             ccsim::TCcTelephony& Tel, TArrivals& Arrivals)
{
    const int threadsBefore = Threads();
    Arrivals.Clear();
    ccsim::TSimLineSetup setup;
    setup.Provider = Provider;
    setup.Profile = Profile;
    const ccsim::TSimMeridianLine started = ccsim::StartSimMeridianLine(Server, Tel, Provider.left(8), QStringLiteral("bench"), 0, setup);
    if (!started.Ready)
        return false;
    TLine line{Server, Tel, Arrivals, started.Pbx};
    const int handlesBefore = int(line.Pbx->Calls().size());

    // The floor: a hold of the one call and back.
    TStats floor;
    const int first = line.Connected();
    if (first < 0)
        return false;
    const int floorRuns = std::max(Alternates, Transfers);
    for (int i = 1; i <= floorRuns; ++i) {
        const std::int64_t t0 = NowUs();
        Tel.MuteCall(first);
        const std::int64_t t1 = line.Arrival("callMuted", i);
        Tel.UnmuteCall(first);
        if (t1 < 0 || line.Arrival("callUnmuted", i) < 0)
            return false;
        floor.Us.push_back(t1 - t0);
    }
    floor.Print(Provider + QStringLiteral(": floor muteCall -> callMuted"));
    const double floorP99 = floor.At(0.99);

    if (Alternates > 0) {
        const int inquiry = line.Inquiry(first);
        if (inquiry < 0)
            return false;
        TStats alternates;
        int active = inquiry;
        int held = first;
        for (int i = 1; i <= Alternates; ++i) {
            const std::int64_t t0 = NowUs();
            Tel.AlternateCalls(active, held);
            const std::int64_t t1 = line.Arrival("callsAlternated", i);
            if (t1 < 0)
                return false;
            alternates.Us.push_back(t1 - t0);
            std::swap(active, held);
        }
        alternates.Print(Provider + QStringLiteral(": alternateCalls -> callsAlternated"));
        std::printf("%-52s p99 / floor p99 = %.2f\n", "", alternates.At(0.99) / floorP99);
    }
    if (Transfers > 0) {
        if (Alternates > 0) {
            Tel.DropCall(first);
            Tel.DropCall(first + 1);
        } else {
            Tel.DropCall(first);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        TStats transfers;
        for (int i = 1; i <= Transfers; ++i) {
            const int a = line.Connected();
            const int b = a < 0 ? -1 : line.Inquiry(a);
            if (b < 0)
                return false;
            const std::int64_t t0 = NowUs();
            Tel.TransferCall(a, b);
            const std::int64_t t1 = line.Arrival("callTransferred", i);
            if (t1 < 0)
                return false;
            transfers.Us.push_back(t1 - t0);
        }
        transfers.Print(Provider + QStringLiteral(": transferCall -> callTransferred"));
        std::printf("%-52s p99 %.3f ms\n", "", transfers.At(0.99));
    }
    // The far ends of calls still up hang up, so the line ends with no call.
    for (tapi::HCALL h : line.Pbx->Calls())
        if (line.Pbx->CallState(h) != tapi::LINECALLSTATE_IDLE)
            line.Pbx->FarEndHangsUp(h);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    Tel.Unregister(QStringLiteral("bench end"));
    for (int i = 0; i < 500 && FSMCallController(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ReapTelephony();
    for (int i = 0; i < 300 && Threads() > threadsBefore; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // Calls left behind by an ended line are the PBX's own records of idle calls; the live handles
    // are the ones the program did not give back.
    int live = 0;
    for (tapi::HCALL h : line.Pbx->Calls())
        if (line.Pbx->CallState(h) != tapi::LINECALLSTATE_IDLE)
            ++live;
    std::printf("%-52s threads %d -> %d, live handles %d -> %d\n", qPrintable(Provider + QStringLiteral(":")), threadsBefore,
                Threads(), handlesBefore, live);
    tapi::InstallProvider(nullptr);
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    auto number = [&](int Index, int Default) {
        bool ok = false;
        const int n = argc > Index ? QString::fromLocal8Bit(argv[Index]).toInt(&ok) : 0;
        return ok && n > 0 ? n : Default;
    };
    const int alternates = number(1, 10000);
    const int transfers = number(2, 1000);
    const telephonybench::TBenchHives hives;
    TQxMasterLogger master;
    TTelephonyModule telephonyModule;
    ccsim::TCcServer server;
    if (!server.Listen())
        return 1;
    TArrivals arrivals;
    server.SetOnReceived([&arrivals](const ccsim::TCcRecord& R) { arrivals.Add(R); });
    ccsim::TCcTelephony telephonyServer(server);
    const QString meridian = QStringLiteral("Meridian 1:st party");
    bool ok = RunLine(QStringLiteral("Meridian 1:st party MCA"), meridian, alternates, transfers, server, telephonyServer, arrivals);
    ok = ok && RunLine(QStringLiteral("Meridian 1:st party CTIA"), QStringLiteral("Meridian 1:st party CTIA"), alternates, 0, server,
                       telephonyServer, arrivals);
    ok = ok && RunLine(QStringLiteral("Meridian 3:rd party"), QStringLiteral("Meridian 3:rd party"), 0, transfers, server,
                       telephonyServer, arrivals);
    if (!ok)
        std::printf("a run did not go through\n");
    return ok ? 0 : 1;
}
