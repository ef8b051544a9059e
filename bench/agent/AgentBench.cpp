// The agent object's two costs on the encrypted server link, each against a reference measured in
// the same run:
//  - state latency: from the simulated server writing an agentGUIState with 20 contacts to the
//    main window's SetContactData (through the GUI port, the agent's GUI queue, the window
//    message and the dispatch); reference: the same messages from a GUI port to a plain worker
//    thread's handler. p50/p99 over N messages (2000 unless given).
//  - locked command: SendLockAndWait(MPauseAgent) answered by one unlocking state; reference: a
//    SendSync round trip (connectAgentGUI) on the same link. Medians over M rounds (1000).
//
// Usage: bench_agent [N] [M]. Settings go to a scratch folder; one message at a time (latency, not
// throughput).

#include "agent/link/ConnectRegisterMessagesU.h"
#include "agent/link/Des3EncryptU.h"
#include "agent/link/EngineMessagesU.h"
#include "agent/link/GuiPortU.h"
#include "agent/link/PortU.h"
#include "agent/core/QxAgentU.h"
#include "agent/core/testsupport/FakeQxAgent.h"
#include "sim/ccserver/CcServer.h"

#include "bench/support/StateLatency.h"

#include <QCoreApplication>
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
    return Text.contains(QLatin1String("agentGUIState="));
}

QString StateWith20Contacts(int Serial, bool Unlock = false)
{
    const QString contacts = ContactListText(20, Serial);
    return QStringLiteral(R"({[event~ok~"F"]~agentGUIState=[(stateName="talk"~unLock=%1)~funList=[<pauseAgent>]~contactList=[%2]]})")
        .arg(Unlock ? "true" : "false", contacts);
}

// The reference: a GUI port whose owner is a plain worker thread.
class TWorker : public TQxThread {
public:
    QString ClassName() const override { return QStringLiteral("TWorker"); }
    std::vector<std::int64_t> Arrived;
    std::mutex Lock;
    std::condition_variable Changed;

protected:
    void HandleMessage(std::unique_ptr<TQxMessage> Msg) override
    {
        if (Msg->ClassName() == QLatin1String("MState")) {
            std::lock_guard<std::mutex> g(Lock);
            Arrived.push_back(NowUs());
            Changed.notify_all();
        }
        TQxMessage::Free(Msg);
    }
};

std::vector<std::int64_t> WorkerLatencies(int N, const QByteArray& Key)
{
    ccsim::TCcServer server;
    TSendTimes sent;
    EncryptOnConnect(server, Key, &sent, Timed);
    server.Listen();
    RegisterAgentMessages();
    auto worker = TQxThread::CreateStarted<TWorker>();
    auto port = TQxThread::CreateStarted<TGUIPort>(worker.get());
    port->SetEncryptionKey(Key);
    TQxMsgHandler opener;
    opener.SendSync(std::make_unique<TOpenSocketMsg>(QStringLiteral("127.0.0.1"), server.Port()), port.get());
    // A message sent before the server has taken the connection would go nowhere.
    WaitConnected(server);
    std::vector<std::int64_t> lat;
    for (int i = 0; i < N; ++i) {
        server.Send(StateWith20Contacts(i));
        std::unique_lock<std::mutex> l(worker->Lock);
        if (!worker->Changed.wait_for(l, std::chrono::seconds(10), [&] { return int(worker->Arrived.size()) > i; }))
            break;
        const std::int64_t t1 = worker->Arrived[std::size_t(i)];
        l.unlock();
        lat.push_back(t1 - sent.At(std::size_t(i)));
    }
    opener.SendSync(std::make_unique<TCloseSocketMsg>(), port.get());
    port.reset();
    worker.reset();
    return lat;
}

struct TAgentRun {
    FakeAgentWorld W;
    ccsim::TCcServer Server;
    TSendTimes Sent;
    std::unique_ptr<TQxAgent> Agent;

    explicit TAgentRun(const QByteArray& Key)
    {
        EncryptOnConnect(Server, Key, &Sent, Timed);
        Server.Listen();
        Agent = std::make_unique<TQxAgent>(W.Facades());
        SetQxAgent(Agent.get());
        Agent->StartGUIPort();
        Agent->SetEncryptionKey(Key);
        Agent->SendSync(std::make_unique<TOpenSocketMsg>(QStringLiteral("127.0.0.1"), Server.Port()));
        WaitConnected(Server);
    }
    ~TAgentRun()
    {
        Agent.reset();
        SetQxAgent(nullptr);
    }
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int n = argc > 1 ? std::atoi(argv[1]) : 2000;
    const int m = argc > 2 ? std::atoi(argv[2]) : 1000;
    QTemporaryDir scratch;
    qputenv("IXO_REGISTRY_HKCU", (scratch.path() + QStringLiteral("/HKCU.reg")).toUtf8());
    qputenv("IXO_REGISTRY_HKLM", (scratch.path() + QStringLiteral("/HKLM.reg")).toUtf8());
    qputenv("XDG_RUNTIME_DIR", scratch.path().toUtf8());
    QByteArray key;
    GenerateSessionKey(key);
    RegisterConnectRegisterReplies();

    // ---- state latency
    const TStats ref = Stats(WorkerLatencies(n, key));
    std::vector<std::int64_t> lat;
    {
        TAgentRun run(key);
        int seen = 0;
        std::vector<std::int64_t> got;
        run.W.Main.OnSetContactData = [&] {
            ++seen;
            got.push_back(NowUs());
        };
        for (int i = 0; i < n; ++i) {
            run.Server.Send(StateWith20Contacts(i));
            if (!Pump([&] { return seen > i; }))
                break;
            lat.push_back(got[std::size_t(i)] - run.Sent.At(std::size_t(i)));
        }
    }
    const TStats agent = Stats(lat);
    std::printf("state latency, 20 contacts, encrypted, %zu messages:\n", lat.size());
    std::printf("  port to a worker handler: p50 %8.0f us  p99 %8.0f us\n", ref.P50, ref.P99);
    std::printf("  agent to SetContactData:  p50 %8.0f us  p99 %8.0f us  (p99 ratio %.2f, target <= 1.5)\n", agent.P50,
                agent.P99, ref.P99 > 0 ? agent.P99 / ref.P99 : 0.0);

    // ---- locked command
    std::vector<std::int64_t> locked, sync;
    {
        TAgentRun run(key);
        run.Server.SetHandler(QStringLiteral("pauseAgent"), [](ccsim::TCcSession& S, const TVevodavevMsg&) {
            S.Send(QStringLiteral(R"({[event~ok~"F"]~agentGUIState=[(stateName="paused"~unLock=true)~funList=[<resumeAgent>]]})"));
        });
        for (int i = 0; i < m; ++i) {
            std::int64_t t0 = NowUs();
            auto reply = run.Agent->SendSync(std::make_unique<MConnectAgentGUIReq>());
            sync.push_back(NowUs() - t0);
            t0 = NowUs();
            const bool ok = run.Agent->SendLockAndWait(std::make_unique<MPauseAgent>());
            locked.push_back(NowUs() - t0);
            if (!reply || !ok) {
                std::printf("round %d failed (reply %d, unlocked %d)\n", i, reply != nullptr, ok);
                return 1;
            }
        }
    }
    const TStats s = Stats(sync), l = Stats(locked);
    std::printf("locked command, %d rounds, encrypted:\n", m);
    std::printf("  SendSync round trip:           median %8.0f us  p99 %8.0f us\n", s.P50, s.P99);
    std::printf("  SendLockAndWait(MPauseAgent):  median %8.0f us  p99 %8.0f us  (median ratio %.2f, target <= 1.3)\n",
                l.P50, l.P99, s.P50 > 0 ? l.P50 / s.P50 : 0.0);
    return 0;
}
