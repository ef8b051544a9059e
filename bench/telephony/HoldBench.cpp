// Hold and unhold of an established call for every family in one run, through the module as the
// program runs it, each against the one-frame floor of the same line, first with the simulated
// PBX in-process and then behind a telephony service reached by the socket provider (a real Unix
// socket, the service in this process).
//
// Per round: the floor (an operation for no call, answered by the controller: half its round
// trip), "muteCall" at the server to lineHold at the switch, the switch's ONHOLD (queued with the
// request) to "callMuted" at the server, and back with "unmuteCall", lineUnhold, CONNECTED and
// "callUnmuted". Targets: p99 within 2 ms of the floor in-process; through the socket at most
// 1.5 times the in-process hold (request to event, each way).
//
// Usage: bench_telephony_hold [rounds] (1000 unless given). Settings go to a scratch folder.

#include "agent/telephony/FSMCallControllerU.h"
#include "agent/telephony/QxCallListU.h"
#include "agent/telephony/TelephonyStartU.h"

#include "QxCommon/LogU.h"
#include "QxCommon/QxRegistryU.h"
#include "platform/tapi/SimPbx.h"
#include "platform/tapi/SocketTapiProvider.h"
#include "platform/tapi/TapiService.h"
#include "sim/ccserver/CcTelephony.h"
#include "sim/pbx/SimPbxCommands.h"

#include "bench/telephony/BenchArrivals.h"

#include <QCoreApplication>

#include <cstdio>
#include <thread>
#include <vector>

using telephonybench::NowUs;
using telephonybench::P;
using telephonybench::TArrivals;

namespace {

struct TSegments {
    std::vector<std::int64_t> Floor, ToHold, HeldToMuted, ToUnhold, BackToUnmuted, Hold, Unhold;
};

std::int64_t RequestAt(const tapi::TSimPbxProvider& Pbx, const QString& Function)
{
    if (!Pbx.WaitForRequests(Function, 1, 10000))
        return -1;
    for (const tapi::TSimRequest& r : Pbx.Requests())
        if (r.Function == Function)
            return r.AtUs;
    return -1;
}

// One family's line, in-process or through the socket; the segments of Rounds holds, or false.
bool RunLine(const QString& Provider, bool Socket, int Rounds, const QString& Folder, ccsim::TCcServer& Server,
             ccsim::TCcTelephony& Tel, TArrivals& Arrivals, TSegments& S)
{
    Arrivals.Clear();
    auto pbx = std::make_shared<tapi::TSimPbxProvider>();
    if (!pbx->SetProfile(simpbx::ProfileOf(Provider)))
        return false;
    std::unique_ptr<tapi::TTapiService> service;
    std::shared_ptr<tapi::TSocketTapiProvider> socketProvider;
    if (Socket) {
        service = std::make_unique<tapi::TTapiService>(pbx, QStringLiteral("bench"));
        QString error;
        if (!service->Listen(Folder + QStringLiteral("/pbx"), error))
            return false;
        socketProvider = std::make_shared<tapi::TSocketTapiProvider>(service->SocketPath());
        tapi::InstallProvider(socketProvider);
    } else {
        tapi::InstallProvider(pbx);
    }
    SetTelephonyDriverShutdownDelay(0);
    const QString connection = QStringLiteral("Bench");
    {
        TQxRegistry reg;
        reg.AddConnection(connection);
        reg.SetTAPIProvider(connection, Provider);
        reg.SetTAPIDriver(connection, QStringLiteral("Simulated"));
        reg.ClearConnectionEndPoints(connection);
        reg.AddConnectionEndPoint(connection, QStringLiteral("127.0.0.1"), Server.Port());
    }
    QString endPoint, result;
    bool light = false;
    int port = 0;
    StartTelephony(QStringLiteral("bench"), connection, endPoint, result, light, port);
    Tel.AgentGUIRegistered(QStringLiteral("agent1"), QStringLiteral("1000"), QStringLiteral("Lund"));
    if (result != QLatin1StringView("ok") || !Server.WaitForCount(QStringLiteral("registerTelephony"), 1) ||
        !pbx->WaitForRequests(QStringLiteral("lineOpen")))
        return false;
    while (!telephony::GlobalCallList())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));

    // A call in, answered.
    tapi::TSimOffer offer;
    offer.CallerId = QStringLiteral("0461234");
    pbx->OfferCall(offer);
    if (Arrivals.Of(QStringLiteral("ringingDetected"), 1) < 0)
        return false;
    const int id = Tel.ContactIdsCreated() > 0 ? Tel.Settings().FirstContactId + Tel.ContactIdsCreated() - 1 : 0;
    Tel.AcceptIncCall(id);
    if (Arrivals.Of(QStringLiteral("callConnected"), 1) < 0)
        return false;
    const QString keys = QStringLiteral("contactId=%1").arg(id);
    bool ok = true;
    for (int i = 1; i <= Rounds && ok; ++i) {
        std::int64_t t0 = NowUs();
        Tel.DropCall(9999);
        std::int64_t t1 = Arrivals.Of(QStringLiteral("operationFailed"), i);
        S.Floor.push_back((t1 - t0) / 2);

        pbx->ClearRequests();
        t0 = NowUs();
        Tel.SendOperation(QStringLiteral("muteCall"), keys);
        const std::int64_t hold = RequestAt(*pbx, QStringLiteral("lineHold"));
        const std::int64_t muted = Arrivals.Of(QStringLiteral("callMuted"), i);
        pbx->ClearRequests();
        const std::int64_t t2 = NowUs();
        Tel.SendOperation(QStringLiteral("unmuteCall"), keys);
        const std::int64_t unhold = RequestAt(*pbx, QStringLiteral("lineUnhold"));
        const std::int64_t unmuted = Arrivals.Of(QStringLiteral("callUnmuted"), i);
        ok = t1 >= 0 && hold >= 0 && muted >= 0 && unhold >= 0 && unmuted >= 0;
        S.ToHold.push_back(hold - t0);
        S.HeldToMuted.push_back(muted - hold);
        S.Hold.push_back(muted - t0);
        S.ToUnhold.push_back(unhold - t2);
        S.BackToUnmuted.push_back(unmuted - unhold);
        S.Unhold.push_back(unmuted - t2);
    }
    Tel.DropCall(id);
    Arrivals.Of(QStringLiteral("callDropped"), 1);
    Tel.Unregister(QStringLiteral("bench end"));
    for (int i = 0; i < 1000 && FSMCallController(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ReapTelephony();
    tapi::InstallProvider(nullptr);
    service.reset();
    return ok;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    bool numeric = false;
    const int given = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt(&numeric) : 0;
    const int rounds = numeric && given > 0 ? given : 1000;
    const telephonybench::TBenchHives hives;
    TQxMasterLogger master;
    TTelephonyModule telephonyModule;
    // Each cell: p50 / p99 in milliseconds; the ratios are of the p99s.
    std::printf("| family | floor | muteCall->lineHold | ONHOLD->callMuted | unmuteCall->lineUnhold | "
                "CONNECTED->callUnmuted | hold in-process | hold socket | unhold in-process | unhold socket | "
                "socket/in-process p99 hold, unhold |\n|---|---|---|---|---|---|---|---|---|---|---|\n");
    bool met = true;
    for (const QString& provider : simpbx::ProviderNames()) {
        // The mobile extension refuses a hold of a single call.
        if (provider == QLatin1StringView("MD110 Mobile Extension")) {
            std::printf("| %s | - | refused (11003) | - | - | - | - | - | - | - | - |\n", qPrintable(provider));
            continue;
        }
        TSegments in, sock;
        for (const bool socket : {false, true}) {
            ccsim::TCcServer server;
            if (!server.Listen())
                return 1;
            TArrivals arrivals;
            server.SetOnReceived([&arrivals](const ccsim::TCcRecord& R) { arrivals.Add(R); });
            ccsim::TCcTelephony tel(server);
            if (!RunLine(provider, socket, rounds, hives.Folder(), server, tel, arrivals, socket ? sock : in)) {
                std::printf("| %s | a %s run did not go through |\n", qPrintable(provider), socket ? "socket" : "in-process");
                return 1;
            }
        }
        const double floor = P(in.Floor, 0.99);
        const double segs[] = {P(in.ToHold, 0.99), P(in.HeldToMuted, 0.99), P(in.ToUnhold, 0.99), P(in.BackToUnmuted, 0.99)};
        const double holdRatio = P(sock.Hold, 0.99) / P(in.Hold, 0.99);
        const double unholdRatio = P(sock.Unhold, 0.99) / P(in.Unhold, 0.99);
        for (double s : segs)
            met = met && s <= floor + 2.0;
        met = met && holdRatio <= 1.5 && unholdRatio <= 1.5;
        const auto cell = [](const std::vector<std::int64_t>& V) {
            return QStringLiteral("%1 / %2").arg(P(V, 0.5), 0, 'f', 3).arg(P(V, 0.99), 0, 'f', 3);
        };
        std::printf("| %s | %s | %s | %s | %s | %s | %s | %s | %s | %s | %.2fx, %.2fx |\n", qPrintable(provider),
                    qPrintable(cell(in.Floor)), qPrintable(cell(in.ToHold)), qPrintable(cell(in.HeldToMuted)),
                    qPrintable(cell(in.ToUnhold)), qPrintable(cell(in.BackToUnmuted)), qPrintable(cell(in.Hold)),
                    qPrintable(cell(sock.Hold)), qPrintable(cell(in.Unhold)), qPrintable(cell(sock.Unhold)), holdRatio,
                    unholdRatio);
        std::fflush(stdout);
    }
    std::printf("targets (in-process p99 within 2 ms of the floor, socket at most 1.5x): %s\n", met ? "met" : "NOT met");
    return 0;
}
