// State to screen: from the simulated server writing an encrypted agentGUIState (status, 40
// functions, work level; two function lists alternating) to the end of the main window's top-panel
// repaint (offscreen), against the same messages reaching the core's fake main window in the same
// run. p50/p99 over N messages (1000 unless given).
//
// Usage: bench_mainwindow [N]. Settings go to a scratch folder; one message at a time.

#include "agent/link/AgentMessagesU.h"
#include "agent/link/ConnectRegisterMessagesU.h"
#include "agent/link/Des3EncryptU.h"
#include "agent/link/GuiPortU.h"
#include "agent/link/PortU.h"
#include "agent/core/QxAgentU.h"
#include "agent/core/testsupport/AgentOnSimServer.h"
#include "agent/core/testsupport/FakeQxAgent.h"
#include "agent/gui/main/MainForm.h"
#include "sim/ccserver/CcServer.h"

#include "bench/support/FakeWindowLatency.h"
#include "bench/support/StateLatency.h"

#include <QApplication>
#include <QFrame>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>
#include <vector>

using namespace ixotest;
using namespace benchsupport;

namespace {

// The messages whose latency is measured.
bool Timed(const QString& Text)
{
    return Text.contains(QLatin1String("agentGUIState=")) && Text.contains(QLatin1String("function39"));
}

// Status, 40 functions (two lists by parity), work level with its services.
QString StateMessage(int Serial)
{
    static const char* const real[] = {"pauseAgent", "activateAgent", "createCall", "answerCall", "dropCall",
                                       "transferCall", "conference", "mute", "unmute", "park"};
    QStringList functions;
    for (const char* f : real)
        functions << QLatin1String(f);
    for (int i = int(functions.size()); i < 40; ++i)
        functions << QStringLiteral("function%1").arg(i);
    if (Serial % 2)
        std::reverse(functions.begin(), functions.end());
    return QStringLiteral(R"({[event~ok~"F"]~agentGUIState=[(stateName="%1"~unLock=false)~funList=[<%2>]~)"
                          R"(agentStatusData=[(agentStatus=%3~startStatusTimer=true~reason="")]~)"
                          R"(workLevelData=[(callIncPush=true~emailIncPush=false~chatIncPush=false)~(workLevel=queue~customWorkLevel="")]]})")
        .arg(Serial % 2 ? QStringLiteral("ready") : QStringLiteral("talk"), functions.join(QLatin1Char('~')),
             Serial % 2 ? QStringLiteral("ready") : QStringLiteral("onCall"));
}

// The window whose work-level update (the last of a state) ends with the top panel repainted.
class TBenchMainFrm : public TMainFrm {
public:
    using TMainFrm::TMainFrm;
    std::vector<std::int64_t> Painted;
    // Time spent in each step of a state (µs, summed over the run).
    std::int64_t InStatus = 0, InState = 0, InWorkLevel = 0, InRepaint = 0;
    void SetAgentStatusData(const TAgentStatusData* Data) override
    {
        const std::int64_t t0 = NowUs();
        TMainFrm::SetAgentStatusData(Data);
        InStatus += NowUs() - t0;
    }
    void SetState(const TFunctionList* Functions, const QString& PopEvent) override
    {
        const std::int64_t t0 = NowUs();
        TMainFrm::SetState(Functions, PopEvent);
        InState += NowUs() - t0;
    }
    void SetWorkLevelData(const TWorkLevelData* Data) override
    {
        const std::int64_t t0 = NowUs();
        TMainFrm::SetWorkLevelData(Data);
        const std::int64_t t1 = NowUs();
        TopPanel()->repaint();
        Painted.push_back(NowUs());
        InWorkLevel += t1 - t0;
        InRepaint += Painted.back() - t1;
    }

protected:
    bool LanguageWasReset() const override { return false; }
    void PostShowLoginMessage() override {}
};

// The reference: the core's fake main window (its SetState comes just before the work level).
std::vector<std::int64_t> FakeWindowLatencies(int N, const QByteArray& Key)
{
    FakeAgentWorld w;
    ccsim::TCcServer server;
    TSendTimes sent;
    EncryptOnConnect(server, Key, &sent, Timed);
    server.Listen();
    std::vector<std::int64_t> got, lat;
    TFakeAgentSession session(w, server, Key);
    w.Main.OnSetState = [&] { got.push_back(NowUs()); };
    for (int i = 0; i < N; ++i) {
        server.Send(StateMessage(i));
        if (!Pump([&] { return int(got.size()) > i; }))
            break;
        lat.push_back(got[std::size_t(i)] - sent.At(std::size_t(i)));
    }
    return lat;
}

std::vector<std::int64_t> WindowLatencies(int N, const QByteArray& Key)
{
    FakeAgentWorld w;
    ccsim::TCcServer server;
    TSendTimes sent;
    EncryptOnConnect(server, Key, &sent, Timed);
    server.Listen();
    // Server-based start: the GUI connection opens, encrypted, inside the telephony start.
    w.Telephony.Results = {QStringLiteral("server_based")};
    w.Telephony.OnServerBased = ServerBasedStartOn(server, Key);
    TQxAgentFacades f = w.Facades();
    f.ConnectAndRegister = [](TQxAgent&) { return true; };
    std::unique_ptr<TQxAgent> agent;
    std::vector<std::int64_t> lat;
    {
        TBenchMainFrm frm;
        frm.FormCreate(f, agent);
        if (!frm.Initialized()) {
            std::printf("the window did not start\n");
            return lat;
        }
        frm.show();
        WaitConnected(server);
        const std::size_t before = frm.Painted.size();
        for (int i = 0; i < N; ++i) {
            server.Send(StateMessage(i));
            if (!Pump([&] { return frm.Painted.size() > before + std::size_t(i); }))
                break;
            lat.push_back(frm.Painted[before + std::size_t(i)] - sent.At(std::size_t(i)));
        }
        if (!lat.empty())
            std::printf("  mean per state: status %lld us, state %lld us, work level %lld us, repaint %lld us\n",
                        (long long)(frm.InStatus / std::int64_t(lat.size())), (long long)(frm.InState / std::int64_t(lat.size())),
                        (long long)(frm.InWorkLevel / std::int64_t(lat.size())), (long long)(frm.InRepaint / std::int64_t(lat.size())));
    }
    SetQxAgent(nullptr);
    agent.reset();
    return lat;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int n = argc > 1 ? std::atoi(argv[1]) : 1000;
    QTemporaryDir scratch;
    qputenv("IXO_REGISTRY_HKCU", (scratch.path() + QStringLiteral("/HKCU.reg")).toUtf8());
    qputenv("IXO_REGISTRY_HKLM", (scratch.path() + QStringLiteral("/HKLM.reg")).toUtf8());
    qputenv("XDG_RUNTIME_DIR", scratch.path().toUtf8());
    QByteArray key;
    GenerateSessionKey(key);
    RegisterConnectRegisterReplies();
    RegisterAgentMessages();

    const TStats ref = Stats(FakeWindowLatencies(n, key));
    const std::vector<std::int64_t> lat = WindowLatencies(n, key);
    const TStats win = Stats(lat);
    std::printf("state to screen, 40 functions, encrypted, %zu messages:\n", lat.size());
    std::printf("  to the fake main window:        p50 %8.0f us  p99 %8.0f us\n", ref.P50, ref.P99);
    std::printf("  to the top panel repainted:     p50 %8.0f us  p99 %8.0f us  (p99 %.2f ms, target <= 5; "
                "%.2f ms above the fake, target <= 2)\n",
                win.P50, win.P99, win.P99 / 1000.0, (win.P99 - ref.P99) / 1000.0);
    return 0;
}
