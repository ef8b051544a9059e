// The MD110 first-party inquiry and the MD110 mobile-extension TAPI machine against the reference
// (Meridian first party MCA), in one run on a clock the bench advances:
//  (1) inquiries, the simulated switch answering at once: from "initiateInquiry" leaving the
//      simulated server to the request that makes the inquiry's call reaching the provider:
//      lineMakeCall on MD110 first party (after the hold and its event), lineSetupTransfer on
//      the reference. Each inquiry is answered and retrieved before the next.
//  (2) synchronous messages, a fixed mix of operations and events in the states both machines
//      have, handed to a mobile-extension TAPI machine and to the reference's, the driver a sink:
//      messages per second (the variant's rows are resolved when it is derived, so its depth of
//      patches should cost nothing here).
//
// Usage: bench_telephony_md110 [inquiries] [messages] (2000 and 100000 unless given).

#include "agent/telephony/FSMCallControllerU.h"
#include "agent/telephony/FSMTAPIMD1103rdMobXU.h"
#include "agent/telephony/FSMTAPIMeridianMCA1stU.h"
#include "agent/telephony/TAPIMsgU.h"
#include "agent/telephony/TapiDriverU.h"
#include "agent/telephony/TelephonyMsgU.h"
#include "agent/telephony/TelephonyStartU.h"

#include "QxCommon/LogU.h"
#include "platform/tapi/SimPbx.h"
#include "sim/ccserver/CcTelephony.h"
#include "sim/ccserver/programs/SimMeridianStart.h"

#include "bench/telephony/BenchArrivals.h"

#include <QCoreApplication>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <functional>
#include <thread>
#include <vector>

using telephonybench::NowUs;
using telephonybench::P;
using telephonybench::TArrivals;
using telephonybench::TBenchClock;

namespace tel = telephony;

namespace
{

// (1) The inquiries of one line: the p99 in ms, or -1 when the run did not go through.
double RunInquiries(const QString& Provider, const QString& Profile, const QString& Request, int Inquiries,
                    ccsim::TCcServer& Server, ccsim::TCcTelephony& Tel, TArrivals& Arrivals, TBenchClock& Clock)
{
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
    constexpr int A = 2000;
    Tel.MakeCall(A, QStringLiteral("555"));
    if (Arrivals.Of(QStringLiteral("ringbackDetected"), 1) < 0)
        return -1;
    pbx.FarEndAnswers(pbx.LastCall());
    if (Arrivals.Of(QStringLiteral("callConnected"), 1) < 0)
        return -1;
    std::vector<std::int64_t> us;
    for (int i = 1; i <= Inquiries; ++i) {
        const int b = A + i;
        pbx.ClearRequests();
        const std::int64_t t0 = NowUs();
        Tel.InitiateInquiry(A, b, QStringLiteral("2002"));
        if (!pbx.WaitForRequests(Request, 1, 10000))
            return -1;
        std::int64_t at = -1;
        for (const auto& r : pbx.Requests())
            if (r.Function == Request) {
                at = r.AtUs;
                break;
            }
        us.push_back(at - t0);
        // The switch answers at once: B's ringback (the reference dials on its dial tone first).
        if (Arrivals.Of(QStringLiteral("ringbackDetected"), 1 + i) < 0)
            return -1;
        pbx.FarEndAnswers(pbx.LastCall());
        if (Arrivals.Of(QStringLiteral("callConnected"), 1 + i) < 0)
            return -1;
        Tel.RetrieveCall(A, b);
        if (Arrivals.Of(QStringLiteral("callRetrieved"), i) < 0)
            return -1;
        // Ended calls' machines linger on the clock: let them go.
        Clock.advance(11000);
    }
    const double p99 = P(us, 0.99);
    std::printf("%-28s n=%-5zu p50=%6.3f ms  p99=%6.3f ms  (initiateInquiry -> %s)\n", qPrintable(Provider), us.size(),
                P(us, 0.50), p99, qPrintable(Request));
    Tel.DropCall(A);
    Arrivals.Of(QStringLiteral("callDropped"), 1);
    Tel.Unregister(QStringLiteral("bench end"));
    for (int i = 0; i < 500 && FSMCallController(); ++i) {
        Clock.advance(100);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ReapTelephony();
    tapi::InstallProvider(nullptr);
    return p99;
}

// The TAPI driver's stand-in: requests are counted and dropped.
class TSink final : public IQxMsgHandler
{
public:
    void Post(std::unique_ptr<TQxMessage> Msg) override
    {
        if (Msg)
            ++FCount;
    }
    std::atomic<long> FCount{0};
};

// The fixed mix: (state, payload), in states both machines have.
struct TMixItem {
    const char* State;
    std::function<std::unique_ptr<tel::TTelephonyBaseMsg>()> Payload;
};

std::vector<TMixItem> Mix()
{
    using namespace tel;
    return {
        {"SInitialNormal", [] { return std::make_unique<MMakeCall>(nullptr, 5, QStringLiteral("5002")); }},
        {"SOffHook", [] { return std::make_unique<MDialtone>(nullptr, 5); }},
        {"SOffHook", [] { return std::make_unique<MRingback>(nullptr, 5); }},
        {"SCallEstablished", [] { return std::make_unique<MMuteCall>(nullptr, 5); }},
        {"SCallEstablished", [] { return std::make_unique<MConnected>(nullptr, 5); }},
        {"SCallEstablished", [] { return std::make_unique<MInitiateInquiry>(nullptr, 5, 6, QStringLiteral("5002")); }},
        {"SParked", [] { return std::make_unique<MUnMuteCall>(nullptr, 5); }},
        {"SParked", [] { return std::make_unique<MOnHold>(nullptr, 5); }},
        {"SCallEstablished", [] { return std::make_unique<MDropCall>(nullptr, 5, TOrigin::gui); }},
        {"SIdle", [] { return std::make_unique<MConnected>(nullptr, 5); }},
    };
}

// (2) Messages per second through one machine, the engine driven as its thread drives it.
double Throughput(const std::function<std::unique_ptr<tel::TFSMTAPI>()>& Create, int Messages)
{
    const std::vector<TMixItem> mix = Mix();
    std::unique_ptr<tel::TFSMTAPI> machine = Create();
    const std::int64_t t0 = NowUs();
    for (int i = 0; i < Messages; ++i) {
        const TMixItem& item = mix[std::size_t(i) % mix.size()];
        machine->ChangeState(machine->MakeState(QString::fromLatin1(item.State)));
        auto sync = std::make_unique<tel::TTelephonySyncMsg>(item.Payload());
        machine->HandleOne(std::move(sync));
    }
    const std::int64_t t1 = NowUs();
    return double(Messages) / (double(t1 - t0) / 1e6);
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
    const int inquiries = number(1, 2000);
    const int messages = number(2, 100000);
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
    const double reference =
        RunInquiries(QStringLiteral("Meridian 1:st party MCA"), QStringLiteral("Meridian 1:st party"),
                     QStringLiteral("lineSetupTransfer"), inquiries, server, telephonyServer, arrivals, clock);
    const double md110 = reference < 0 ? -1
                                       : RunInquiries(QStringLiteral("MD110 1:st party"), QStringLiteral("MD110 1:st party"),
                                                      QStringLiteral("lineMakeCall"), inquiries, server, telephonyServer,
                                                      arrivals, clock);
    SetTelephonyClock(nullptr);
    if (reference < 0 || md110 < 0) {
        std::printf("an inquiry run did not go through\n");
        return 1;
    }
    std::printf("MD110 p99 / reference p99 = %.2f (target <= 2), MD110 p99 %.3f ms (target <= 10 ms)\n",
                md110 / reference, md110);

    TSink sink;
    tel::SetTAPIDriverStandIn(&sink);
    // Three rounds each, alternating; the best of each counts (the machine is shared with 7 others).
    double best[2] = {0, 0};
    for (int round = 0; round < 3; ++round) {
        best[0] = std::max(best[0], Throughput([] { return tel::TFSMTAPIMeridianMCA1st::CreateCall(); }, messages));
        best[1] = std::max(best[1], Throughput([] { return tel::TFSMTAPIMD1103rdMobX::CreateCall(); }, messages));
    }
    tel::SetTAPIDriverStandIn(nullptr);
    std::printf("%-28s %d messages: %10.0f per second\n", "Meridian 1:st party MCA", messages, best[0]);
    std::printf("%-28s %d messages: %10.0f per second\n", "MD110 Mobile Extension", messages, best[1]);
    std::printf("mobile extension / reference = %.2f (target >= 0.9); driver requests %ld\n", best[1] / best[0],
                sink.FCount.load());
    return 0;
}
