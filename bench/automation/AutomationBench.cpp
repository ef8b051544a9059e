// The automation interface on a private session bus, each figure against plain QtDBus on the same
// bus:
//  - a member's round trip (MethodEnabled(20): client -> automation thread -> GUI thread -> back,
//    and answered on the automation thread from the GUI thread's reading of the actions) against
//    an echo method of a plain QtDBus object served on the automation thread;
//  - an event's latency from DoStateChanged to its receipt in each of 10 advised clients against
//    the same signal sent straight to each client from the firing thread.
// Each benchmark reports its median and 99th percentile in microseconds; the automation ones also
// their ratio to the reference run just before.
#include "agent/automation/QxAgentCOMBusU.h"
#include "agent/automation/QxAgentTypeLibU.h"
#include "agent/automation/tests/PrivateBus.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <vector>

namespace tl = qxagenttypelib;

namespace {

using TClock = std::chrono::steady_clock;

// Times D-Bus calls and signals between threads of one process over a private bus. A single
// TWorld, built on first use, owns the bus, the threads, the served objects and ten client
// connections. RoundTrip makes one blocking call per iteration, while Events fires a signal and
// waits until all ten receivers have stamped its arrival; both pass their samples to Report.
// Report keeps the reference figures in globals, so a reference benchmark has to run before those
// compared with it. All stamps come from one steady clock, so times taken on different threads can
// be subtracted.
qint64 NowNs() { return std::chrono::duration_cast<std::chrono::nanoseconds>(TClock::now().time_since_epoch()).count(); }

// The agent's GUI thread: requests are carried out as they arrive.
class TBenchAgent : public QObject, public IQxMsgHandler, public ICOMExecutor {
    Q_OBJECT
public:
    // Runs on the thread of whoever posts. The message is queued before the wake-up is sent, so
    // the Drain that this call triggers cannot run too early to find it; Drain itself runs on the
    // thread this object was moved to.
    void Post(std::unique_ptr<TQxMessage> Msg) override
    {
        Queue.EnQueue(std::move(Msg));
        QMetaObject::invokeMethod(this, "Drain", Qt::QueuedConnection);
    }
    TCOMResult ExecuteCOMMsg(const TCOMRequest&) override { return {true, QString()}; }
    bool MethodStates(quint32& Bits) const override
    {
        // Sets bits 0 to 21, that is 0x3FFFFF, so these methods all read as enabled. RoundTrip
        // relies on this, as it accepts nothing but true for method 20.
        Bits = (quint32(1) << 22) - 1;
        return true;
    }
    TQxQueue Queue;
    TCOMPort* Port = nullptr;
public Q_SLOTS:
    void Drain()
    {
        // With no waiting time the loop ends as soon as the queue is empty and the thread returns
        // to its event loop. One Drain may handle the messages of several posts, and the later
        // wake-ups then find nothing to do.
        Queue.SetTimeOut(0);
        while (std::unique_ptr<TQxMessage> m = Queue.GetMessage())
            Port->HandleCOMMsg(std::move(m));
    }
};

// Takes an int and returns a bool like the automation member, so both round trips carry the same
// payload and differ only in the work behind them.
class TEcho : public QObject {
    Q_OBJECT
public Q_SLOTS:
    bool MethodEnabled(int Id) { return Id >= 0; }
};

constexpr int Clients = 10;

// One receiver per client, on a thread of their own.
class TReceiver : public QObject {
    Q_OBJECT
public:
    // Both point into TWorld, which owns the values and joins the receivers' thread before they go
    // away.
    std::atomic<qint64>* At = nullptr;
    std::atomic<int>* Count = nullptr;
public Q_SLOTS:
    void Got()
    {
        // The time is stored before the count goes up. Events reads the times once the count is
        // full, so the opposite order could let it pick up a stamp from the previous iteration.
        At->store(NowNs());
        Count->fetch_add(1);
    }
};

struct TWorld {
    QTemporaryDir Dir;
    std::unique_ptr<TPrivateBus> Bus;
    QThread GuiThread, AutomationThread, ClientThread;
    TBenchAgent Agent;
    std::unique_ptr<TCOMPort> Port;
    std::unique_ptr<QDBusConnection> Server;
    TAgentBus* AgentBus = nullptr;
    TEcho* Echo = nullptr;
    // QDBusConnection has no default constructor, so an unopened name stands in until the first
    // client is connected.
    QDBusConnection Caller{QStringLiteral("none")};
    QString CallerObject;
    std::array<std::atomic<qint64>, Clients> At{};
    std::atomic<int> Count{0};
    std::vector<QString> ClientNames, ClientPaths;
    std::vector<TReceiver*> Receivers;

    TWorld()
    {
        Bus = std::make_unique<TPrivateBus>(Dir.path());
        Port = std::make_unique<TCOMPort>(&Agent, &Agent, 60000);
        // Drain uses this pointer on the GUI thread, so it is set before that thread starts.
        Agent.Port = Port.get();
        Agent.moveToThread(&GuiThread);
        GuiThread.start();
        Server = std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(Bus->Address(), QStringLiteral("bench-server")));
        AgentBus = new TAgentBus(*Port, false);
        AgentBus->Register(*Server);
        // QtDBus delivers calls on the thread the registered object lives in, so this move is what
        // makes the automation thread answer. The echo object is moved to the same thread to keep
        // the comparison even.
        AgentBus->moveToThread(&AutomationThread);
        Echo = new TEcho;
        Server->registerObject(QStringLiteral("/Echo"), QStringLiteral("Bench.Echo"), Echo, QDBusConnection::ExportAllSlots);
        Echo->moveToThread(&AutomationThread);
        // The loop below makes blocking calls that are answered on this thread, so it has to be
        // running by then.
        AutomationThread.start();
        ClientThread.start();
        for (int i = 0; i < Clients; ++i) {
            // connectToBus returns the existing connection when a name is reused, so every client
            // needs a name of its own to be a separate peer on the bus.
            const QString name = QStringLiteral("bench-client-%1").arg(i);
            QDBusConnection c = QDBusConnection::connectToBus(Bus->Address(), name);
            // Each client creates its own automation object and uses the returned path for Advise,
            // for the signal subscription and later for the reference signals.
            const QString path = Call(c, QStringLiteral("/TQxAgentCOM"), QLatin1String(tl::ClassFactory), QStringLiteral("CreateInstance"))
                                     .arguments().value(0).value<QDBusObjectPath>().path();
            Call(c, path, QLatin1String(tl::ConnectionPoint), QStringLiteral("Advise"));
            auto* r = new TReceiver;
            r->At = &At[size_t(i)];
            r->Count = &Count;
            r->moveToThread(&ClientThread);
            // The empty service name accepts the signal from any sender. The receiver was moved
            // beforehand, so Got runs on the client thread.
            c.connect(QString(), path, QLatin1String(tl::IQxAgentCOMEvents), QStringLiteral("OnStateChanged"), r, SLOT(Got()));
            ClientNames.push_back(c.baseService());
            ClientPaths.push_back(path);
            Receivers.push_back(r);
            // The first client also makes the calls in RoundTrip, both the reference and the
            // measured ones.
            if (i == 0) {
                Caller = c;
                CallerObject = path;
            }
        }
    }
    ~TWorld()
    {
        // Each thread is stopped and joined before the objects living on it are deleted, since a
        // QObject must not be deleted while its thread may still deliver events to it.
        AutomationThread.quit();
        AutomationThread.wait();
        delete AgentBus;
        delete Echo;
        ClientThread.quit();
        ClientThread.wait();
        qDeleteAll(Receivers);
        GuiThread.quit();
        GuiThread.wait();
        // A named connection closes only when its last reference is gone, so the copy held here is
        // dropped before the names are disconnected. Server is reset first for the same reason,
        // and the bus goes last.
        Caller = QDBusConnection(QStringLiteral("none"));
        for (int i = 0; i < Clients; ++i)
            QDBusConnection::disconnectFromBus(QStringLiteral("bench-client-%1").arg(i));
        Server.reset();
        QDBusConnection::disconnectFromBus(QStringLiteral("bench-server"));
        Bus.reset();
    }
    QDBusMessage Call(QDBusConnection C, const QString& Path, const QString& Interface, const QString& Member,
                      const QVariantList& Args = {})
    {
        // Addressed to the server connection's unique name, so no well-known service name has to
        // be claimed on the bus.
        QDBusMessage m = QDBusMessage::createMethodCall(Server->baseService(), Path, Interface, Member);
        m.setArguments(Args);
        return C.call(m, QDBus::Block, 60000);
    }
};

// Held by pointer so that main can destroy it at a chosen moment, before the application object
// goes.
std::unique_ptr<TWorld> TheWorld;

TWorld& World()
{
    if (!TheWorld)
        TheWorld = std::make_unique<TWorld>();
    return *TheWorld;
}

// Takes the samples by value because it sorts them; the caller's order is untouched.
double Percentile(std::vector<double> V, double P)
{
    if (V.empty())
        return 0;
    std::sort(V.begin(), V.end());
    // The index is the truncated product, capped at the last element. With 10 samples, 0.5 gives
    // index 5 and 0.99 gives 9; a P of 1 would give 10 and is capped to 9.
    return V[std::min(V.size() - 1, size_t(P * double(V.size())))];
}

// Holds the figures of the latest reference run only; each new reference overwrites them.
double ReferenceMedian = 0, ReferenceP99 = 0;

void Report(benchmark::State& State, const std::vector<double>& Us, bool Reference)
{
    const double median = Percentile(Us, 0.5), p99 = Percentile(Us, 0.99);
    State.counters["median_us"] = median;
    State.counters["p99_us"] = p99;
    if (Reference) {
        ReferenceMedian = median;
        ReferenceP99 = p99;
    } else {
        // Still zero when no reference has run, for instance because a filter left it out; the
        // ratio is then omitted instead of dividing by zero.
        if (ReferenceMedian > 0)
            State.counters["median_ratio"] = median / ReferenceMedian;
        if (ReferenceP99 > 0)
            State.counters["p99_ratio"] = p99 / ReferenceP99;
    }
}

void RoundTrip(benchmark::State& State, bool Reference, bool Snapshot = false)
{
    TWorld& w = World();
    // The port is shared by all benchmarks, so the mode is set on every run; otherwise the choice
    // of an earlier run would carry over.
    w.Port->UseMethodSnapshot(Snapshot);
    std::vector<double> us;
    for (auto _ : State) {
        const qint64 t0 = NowNs();
        const QDBusMessage r = Reference ? w.Call(w.Caller, QStringLiteral("/Echo"), QStringLiteral("Bench.Echo"), QStringLiteral("MethodEnabled"), {20})
                                         : w.Call(w.Caller, w.CallerObject, QLatin1String(tl::IQxAgentCOM), QStringLiteral("MethodEnabled"), {20});
        us.push_back(double(NowNs() - t0) / 1000.0);
        // An error reply or a timeout also ends up here, so a failed call cannot pass as a valid
        // sample.
        if (r.arguments().value(0) != QVariant(true))
            State.SkipWithError("no true answer");
    }
    Report(State, us, Reference);
}
void BM_EchoRoundTrip(benchmark::State& State) { RoundTrip(State, true); }
void BM_MethodEnabledRoundTrip(benchmark::State& State) { RoundTrip(State, false); }
// Answered on the automation thread from the GUI thread's last reading of the actions.
void BM_MethodEnabledFromReading(benchmark::State& State) { RoundTrip(State, false, true); }

void Events(benchmark::State& State, bool Reference)
{
    TWorld& w = World();
    std::vector<double> us;
    for (auto _ : State) {
        // The previous iteration waited for all ten receipts, so no late signal can add to the
        // count after this reset.
        w.Count = 0;
        const qint64 t0 = NowNs();
        if (Reference) {
            for (int i = 0; i < Clients; ++i)
                w.Server->send(QDBusMessage::createTargetedSignal(w.ClientNames[size_t(i)], w.ClientPaths[size_t(i)],
                                                                  QLatin1String(tl::IQxAgentCOMEvents), QStringLiteral("OnStateChanged")));
        } else {
            w.Port->DoStateChanged(nullptr, nullptr);
        }
        // Yields instead of sleeping. The polling does not enter the samples, because they use the
        // times stamped by the receivers.
        while (w.Count.load() < Clients)
            QThread::yieldCurrentThread();
        // Every iteration adds one sample per client, so 1000 iterations give 10,000 latencies.
        for (const auto& at : w.At)
            us.push_back(double(at.load() - t0) / 1000.0);
    }
    Report(State, us, Reference);
}
void BM_PlainSignalToTenClients(benchmark::State& State) { Events(State, true); }
void BM_StateEventToTenClients(benchmark::State& State) { Events(State, false); }

} // namespace

// Benchmarks run in the order registered here, so each reference has to stay ahead of those that
// report a ratio to it. The fixed iteration counts set the number of samples behind the
// percentiles, and real time is used because the calling thread mostly waits while other threads
// do the work.
BENCHMARK(BM_EchoRoundTrip)->Iterations(2000)->UseRealTime();
BENCHMARK(BM_MethodEnabledRoundTrip)->Iterations(2000)->UseRealTime();
BENCHMARK(BM_MethodEnabledFromReading)->Iterations(2000)->UseRealTime();
BENCHMARK(BM_PlainSignalToTenClients)->Iterations(1000)->UseRealTime();
BENCHMARK(BM_StateEventToTenClients)->Iterations(1000)->UseRealTime();

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Tears down the threads and connections while the application object still exists.
    TheWorld.reset();
    return 0;
}

#include "AutomationBench.moc"
