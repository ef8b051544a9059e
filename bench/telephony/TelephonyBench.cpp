// How long a hold takes through the telephony module, each way, against the floor of the same
// encrypted link: the PBX holds and retrieves an established call from the phone set (from its
// LINE_CALLSTATE to "callMuted"/"callUnmuted" at the server), and the server asks for it (from
// "muteCall"/"unmuteCall" to lineHold/lineUnhold at the provider). The floor is half the round
// trip of an operation the controller answers by itself (a drop of an unknown call).
//
// Usage: bench_telephony [iterations] (10000 unless given). Settings go to a scratch folder.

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

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <cstdio>
#include <thread>
#include <vector>

using telephonybench::NowUs;
using telephonybench::TArrivals;

namespace {

// When the provider took the first request of the function since its log was cleared (waiting
// on the provider's own signal, not spinning on its lock); -1 after 10 s.
std::int64_t RequestSeen(const tapi::TSimPbxProvider& Pbx, const QString& Function)
{
    if (!Pbx.WaitForRequests(Function, 1, 10000))
        return -1;
    for (const tapi::TSimRequest& r : Pbx.Requests())
        if (r.Function == Function)
            return r.AtUs;
    return -1;
}

struct TStats {
    std::vector<std::int64_t> Us;
    void Print(const char* What)
    {
        std::sort(Us.begin(), Us.end());
        if (Us.empty())
            return;
        auto at = [&](double Q) { return Us[std::min(Us.size() - 1, std::size_t(Q * double(Us.size())))]; };
        std::printf("%-44s n=%-6zu p50=%6.3f ms  p99=%6.3f ms  max=%7.3f ms\n", What, Us.size(), at(0.50) / 1000.0,
                    at(0.99) / 1000.0, Us.back() / 1000.0);
    }
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    bool numeric = false;
    const int given = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt(&numeric) : 0;
    const int iterations = numeric && given > 0 ? given : 10000;
    const telephonybench::TBenchHives hives;
    TQxMasterLogger master;
    TTelephonyModule telephonyModule;
    ccsim::TCcServer server;
    if (!server.Listen())
        return 1;
    TArrivals arrivals;
    server.SetOnReceived([&arrivals](const ccsim::TCcRecord& R) { arrivals.Add(R); });
    ccsim::TCcTelephony telephonyServer(server);
    const ccsim::TSimMeridianLine line = ccsim::StartSimMeridianLine(server, telephonyServer, QStringLiteral("Bench"),
                                                                     QStringLiteral("bench"), 0);
    if (!line.Ready)
        return 1;
    const std::shared_ptr<tapi::TSimPbxProvider>& pbx = line.Pbx;
    telephonyServer.MakeCall(2000, QStringLiteral("555"));
    server.WaitForCount(QStringLiteral("ringbackDetected"), 1);
    const tapi::HCALL call = pbx->LastCall();
    pbx->FarEndAnswers(call);
    if (!server.WaitForCount(QStringLiteral("callConnected"), 1))
        return 1;

    TStats floor, setToServerMute, setToServerUnmute, serverToHold, serverToUnhold;
    auto arrival = [&](const char* Identifier, int Count) { return arrivals.Of(QString::fromLatin1(Identifier), Count); };
    for (int i = 1; i <= iterations; ++i) {
        // The floor: an operation for no call, answered by the controller (two frames).
        std::int64_t t0 = NowUs();
        telephonyServer.DropCall(9999);
        std::int64_t t1 = arrival("operationFailed", i);
        floor.Us.push_back((t1 - t0) / 2);

        // From the phone set.
        t0 = NowUs();
        pbx->SetCallState(call, tapi::LINECALLSTATE_ONHOLD);
        t1 = arrival("callMuted", 2 * i - 1);
        setToServerMute.Us.push_back(t1 - t0);
        t0 = NowUs();
        pbx->SetCallState(call, tapi::LINECALLSTATE_CONNECTED, tapi::LINECONNECTEDMODE_ACTIVE);
        t1 = arrival("callUnmuted", 2 * i - 1);
        setToServerUnmute.Us.push_back(t1 - t0);

        // From the server.
        pbx->ClearRequests();
        t0 = NowUs();
        telephonyServer.SendOperation(QStringLiteral("muteCall"), QStringLiteral("contactId=2000"));
        t1 = RequestSeen(*pbx, QStringLiteral("lineHold"));
        serverToHold.Us.push_back(t1 - t0);
        arrival("callMuted", 2 * i);
        pbx->ClearRequests();
        t0 = NowUs();
        telephonyServer.SendOperation(QStringLiteral("unmuteCall"), QStringLiteral("contactId=2000"));
        t1 = RequestSeen(*pbx, QStringLiteral("lineUnhold"));
        serverToUnhold.Us.push_back(t1 - t0);
        if (t1 < 0 || arrival("callUnmuted", 2 * i) < 0)
            return 1;
    }
    floor.Print("floor: one frame over the encrypted link");
    setToServerMute.Print("LINE_CALLSTATE ONHOLD -> callMuted");
    setToServerUnmute.Print("LINE_CALLSTATE CONNECTED -> callUnmuted");
    serverToHold.Print("muteCall -> lineHold");
    serverToUnhold.Print("unmuteCall -> lineUnhold");

    telephonyServer.Unregister(QStringLiteral("bench end"));
    for (int i = 0; i < 500 && FSMCallController(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ReapTelephony();
    tapi::InstallProvider(nullptr);
    return 0;
}
