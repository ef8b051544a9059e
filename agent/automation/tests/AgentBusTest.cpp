// The agent's automation objects on a private session bus: factory, owner, members carried to the
// GUI thread (this test's main thread, with a scripted agent), waits, events and the last release.
// Clients call asynchronously on connections of their own while the test runs the GUI loop.

#include "agent/automation/QxAgentCOMBusU.h"
#include "agent/automation/QxAgentTypeLibU.h"

#include "agent/model/ContactU.h"
#include "agent/automation/tests/PrivateBus.h"
#include "testsupport/TestSupport.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>
#include <QThread>

#include <algorithm>

using ixotest::waitFor;
namespace tl = qxagenttypelib;

namespace {

// The agent object as far as the port needs it: requests are carried out on the GUI thread,
// unless the test holds the GUI thread busy.
class TFakeAgent : public QObject, public IQxMsgHandler, public ICOMExecutor {
    Q_OBJECT
public:
    // Through a queue of ours; Qt's event only wakes the GUI thread.
    void Post(std::unique_ptr<TQxMessage> Msg) override
    {
        Queue.EnQueue(std::move(Msg));
        QMetaObject::invokeMethod(this, "Drain", Qt::QueuedConnection);
    }
public Q_SLOTS:
    void Drain()
    {
        Queue.SetTimeOut(0);
        while (std::unique_ptr<TQxMessage> m = Queue.GetMessage())
            Take(std::move(m));
    }

public:
    void Take(std::unique_ptr<TQxMessage> Msg)
    {
        if (!dynamic_cast<TCOMRequest*>(Msg.get()))
            return;
        if (Busy)
            Held.push_back(std::move(Msg));
        else
            Port->HandleCOMMsg(std::move(Msg));
    }
    void Release()
    {
        Busy = false;
        for (auto& m : Held)
            Port->HandleCOMMsg(std::move(m));
        Held.clear();
    }

    TCOMResult ExecuteCOMMsg(const TCOMRequest& Msg) override
    {
        QStringList args;
        for (const QVariant& a : Msg.Args())
            args << a.toString();
        Seen << Msg.ClassName() + "(" + args.join(',') + ")";
        if (Msg.ClassName() == "TStartRecord")
            throw Exception("recording is not set up");
        auto it = Results.find(Msg.ClassName());
        return it == Results.end() ? TCOMResult{true, QString()} : it->second;
    }

    TQxQueue Queue;
    TCOMPort* Port = nullptr;
    bool Busy = false;
    std::vector<std::unique_ptr<TQxMessage>> Held;
    QStringList Seen;
    std::map<QString, TCOMResult> Results;
};

// Counts the events one client receives on one object's path.
class TSink : public QObject {
    Q_OBJECT
public:
    int StateChanged = 0;
    QStringList Vistrel;
    QStringList Unregister;
public Q_SLOTS:
    void OnStateChanged() { ++StateChanged; }
    void OnVistrel(const QDBusObjectPath& Contact, const QString& Event) { Vistrel << Contact.path() + " " + Event; }
    void OnUnregister(const QString& Reason) { Unregister << Reason; }
};

class AgentBusTest : public ::testing::Test {
protected:
    AgentBusTest() : bus(folder.path()) {}
    ~AgentBusTest() override
    {
        EndThreadAndObject(automation, agentBus);
        for (const QString& n : clients)
            QDBusConnection::disconnectFromBus(n);
        server.reset();
        QDBusConnection::disconnectFromBus("agent-bus-server");
    }

    // WaitMs: the members' wait for the GUI thread; a hang guard unless a test times it out.
    void Start(bool ByBus = false, int WaitMs = 60000)
    {
        ASSERT_TRUE(bus.Up());
        port = std::make_unique<TCOMPort>(&agent, &agent, WaitMs);
        port->SetMessageCallback([this](const QString& T) { shown << T; });
        agent.Port = port.get();
        server = std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(bus.Address(), "agent-bus-server"));
        agentBus = new TAgentBus(*port, ByBus);
        ASSERT_TRUE(agentBus->Register(*server));
        agentBus->moveToThread(&automation);
        automation.start();
    }

    QDBusConnection Client(const QString& Name)
    {
        clients << Name;
        return QDBusConnection::connectToBus(bus.Address(), Name);
    }

    // An asynchronous call, answered while the GUI loop runs.
    QDBusMessage Call(QDBusConnection C, const QString& Path, const QString& Interface, const QString& Member,
                      const QVariantList& Args = {})
    {
        return CallAndWait(C, server->baseService(), Path, Interface, Member, Args);
    }
    QString Create(QDBusConnection C)
    {
        return Call(C, "/TQxAgentCOM", tl::ClassFactory, "CreateInstance").arguments().value(0).value<QDBusObjectPath>().path();
    }
    QVariantList Agent(QDBusConnection C, const QString& Path, const QString& Member, const QVariantList& Args = {})
    {
        const QDBusMessage r = Call(C, Path, tl::IQxAgentCOM, Member, Args);
        return r.type() == QDBusMessage::ErrorMessage ? QVariantList{r.errorName(), r.errorMessage()} : r.arguments();
    }
    void Listen(QDBusConnection C, const QString& Path, TSink& Sink)
    {
        C.connect(QString(), Path, tl::IQxAgentCOMEvents, "OnStateChanged", &Sink, SLOT(OnStateChanged()));
        C.connect(QString(), Path, tl::IQxAgentCOMEvents, "OnVistrel", &Sink, SLOT(OnVistrel(QDBusObjectPath, QString)));
        C.connect(QString(), Path, tl::IQxAgentCOMEvents, "OnUnregister", &Sink, SLOT(OnUnregister(QString)));
    }
    // Every event fired, and whatever reached the clients delivered.
    void Settle()
    {
        ASSERT_TRUE(waitFor([&] { return port->EventsPending() == 0; }));
        // A round trip on each client's connection: signals sent before its reply arrive first.
        for (const QString& n : clients)
            Call(QDBusConnection(n), "/TQxAgentCOM", "org.freedesktop.DBus.Introspectable", "Introspect");
    }

    ixotest::TempFolder folder;
    TPrivateBus bus;
    TFakeAgent agent;
    std::unique_ptr<TCOMPort> port;
    std::unique_ptr<QDBusConnection> server;
    QThread automation;
    TAgentBus* agentBus = nullptr;
    QStringList clients;
    QStringList shown;
};

std::unique_ptr<TCurrentContactList> OneContact(int Id, TContactStatus Status)
{
    auto list = std::make_unique<TCurrentContactList>();
    auto* c = new TQxContact(Id);
    c->SetContactStatus(Status);
    list->Add(c);
    return list;
}

} // namespace

TEST_F(AgentBusTest, MembersReachTheGuiThreadAndAnswerItsResult)
{
    Start();
    QDBusConnection a = Client("client-a");
    const QString obj = Create(a);
    EXPECT_EQ(obj, "/TQxAgentCOM/1");

    agent.Results["TAcceptIncCall"] = {false, ""};
    agent.Results["TAddCallback"] = {false, "Start time must be before stop time."};
    EXPECT_EQ(Agent(a, obj, "AcceptIncCall"), QVariantList{false});
    EXPECT_EQ(Agent(a, obj, "InitiateInquiry", {"200"}), QVariantList{true});
    EXPECT_EQ(Agent(a, obj, "MethodEnabled", {20}), QVariantList{true});
    EXPECT_EQ(Agent(a, obj, "ShowURL", {"https://x", "p", "n"}), QVariantList{});
    // An error on the GUI thread answers false at once.
    EXPECT_EQ(Agent(a, obj, "StartRecord"), QVariantList{false});
    EXPECT_EQ(Agent(a, obj, "AddCallback", {1.0, 1.0, "", "", "", 0, "", "", 1, "", "", ""}),
              (QVariantList{"Ixo.Automation.Error.E_UNEXPECTED", "Start time must be before stop time."}));
    EXPECT_EQ(Agent(a, obj, "CreateCall", {7}).value(0), QVariant("org.freedesktop.DBus.Error.InvalidArgs"));
    EXPECT_EQ(agent.Seen, (QStringList{"TAcceptIncCall()", "TInitiateInquiry(200)", "TMethodEnabled(20)",
                                       "TShowURL(https://x,p,n)", "TStartRecord()", "TAddCallback(1,1,,,,0,,,1,,,)"}));

    // Readers answer without a request.
    port->DoStateChanged(OneContact(42, csActive).get(), nullptr);
    EXPECT_EQ(Agent(a, obj, "ContactById", {"0042"}).value(0).value<QDBusObjectPath>().path(), "/");
    EXPECT_EQ(Agent(a, obj, "ContactById", {"42"}).value(0).value<QDBusObjectPath>().path(), "/TContact/42");
    EXPECT_EQ(Agent(a, obj, "Contacts", {9}).value(0).value<QDBusObjectPath>().path(), "/");
    const QDBusMessage count = Call(a, obj, "org.freedesktop.DBus.Properties", "Get", {QString(tl::IQxAgentCOM), "ContactCount"});
    EXPECT_EQ(count.arguments().value(0).value<QDBusVariant>().variant(), QVariant(1));
    EXPECT_EQ(agent.Seen.size(), 6);
}

TEST_F(AgentBusTest, AStrangerIsDeniedAndTheOwnersLeavingIsTheLastRelease)
{
    Start(true);
    QDBusConnection a = Client("client-a");
    const QString obj = Create(a);
    {
        QDBusConnection b = Client("client-b");
        EXPECT_EQ(Agent(b, obj, "AcceptIncCall").value(0), QVariant("org.freedesktop.DBus.Error.AccessDenied"));
        EXPECT_EQ(Call(b, obj, tl::ObjectInterface, "Release").errorName(), "org.freedesktop.DBus.Error.AccessDenied");
        Create(b);
    }
    EXPECT_TRUE(agent.Seen.isEmpty());
    EXPECT_EQ(port->ObjectCount(), 2);
    EXPECT_EQ(Call(a, obj, tl::ObjectInterface, "Release").type(), QDBusMessage::ReplyMessage);
    EXPECT_EQ(Agent(a, obj, "AcceptIncCall").value(0), QVariant("org.freedesktop.DBus.Error.UnknownObject"));
    EXPECT_EQ(port->ObjectCount(), 1);
    EXPECT_TRUE(agent.Seen.isEmpty());
    // The other client leaves the bus: its object goes, the last one, so the agent saves and ends.
    QDBusConnection::disconnectFromBus("client-b");
    clients.removeAll("client-b");
    EXPECT_TRUE(waitFor([&] { return port->ObjectCount() == 0 && !agent.Seen.isEmpty(); }));
    EXPECT_EQ(agent.Seen, QStringList{"TSaveOnClose()"});
}

TEST_F(AgentBusTest, ABusyGuiThreadFailsTheCallAndTheNextWorks)
{
    Start(false, 300);
    QDBusConnection a = Client("client-a");
    const QString obj = Create(a);
    agent.Busy = true;
    EXPECT_EQ(Agent(a, obj, "AcceptIncCall"),
              (QVariantList{"Ixo.Automation.Error.E_UNEXPECTED", "Ixo Vazad did not answer the request within 300 ms"}));
    agent.Release(); // the late request runs; its reply finds no reader and is freed
    EXPECT_EQ(Agent(a, obj, "DropCall"), QVariantList{true});
    EXPECT_EQ(agent.Seen, (QStringList{"TAcceptIncCall()", "TDropCall()"}));
}

TEST_F(AgentBusTest, WithoutAnAgentARequestGetsNoReplyAtOnce)
{
    ASSERT_TRUE(bus.Up());
    port = std::make_unique<TCOMPort>(nullptr, nullptr);
    // From another thread than the port's: nothing to send it to.
    std::unique_ptr<TAgentCOMReply> reply;
    std::thread t([&] { reply = port->COMCall(std::make_unique<TCOMRequest>("TAcceptIncCall")); });
    t.join();
    EXPECT_FALSE(reply);
}

TEST_F(AgentBusTest, EventsReachTheOwnerOnlyWhileAdvised)
{
    Start();
    QDBusConnection a = Client("client-a");
    QDBusConnection b = Client("client-b");
    const QString objA = Create(a);
    const QString objB = Create(b);
    TSink sinkA, sinkB, bOnA;
    Listen(a, objA, sinkA);
    Listen(b, objB, sinkB);
    Listen(b, objA, bOnA); // B asks for A's events: they are addressed to A only
    const uint cookieA = Call(a, objA, tl::ConnectionPoint, "Advise").arguments().value(0).toUInt();
    Call(b, objB, tl::ConnectionPoint, "Advise");

    port->DoStateChanged(OneContact(4711, csActive).get(), nullptr);
    EXPECT_TRUE(port->DoVistrelById("4711", "answer"));
    EXPECT_FALSE(port->DoVistrelById("77", "manual"));
    Settle();
    EXPECT_EQ(sinkA.StateChanged, 1);
    EXPECT_EQ(sinkB.StateChanged, 1);
    EXPECT_EQ(sinkA.Vistrel, QStringList{"/TContact/4711 answer"});
    EXPECT_EQ(bOnA.StateChanged, 0);
    EXPECT_TRUE(bOnA.Vistrel.isEmpty());
    EXPECT_EQ(shown, QStringList{"Could not find contact: 77"});

    // Unadvised: nothing; advised again: events again.
    EXPECT_EQ(Call(a, objA, tl::ConnectionPoint, "Unadvise", {cookieA}).type(), QDBusMessage::ReplyMessage);
    port->DoStateChanged(nullptr, nullptr);
    Settle();
    EXPECT_EQ(sinkA.StateChanged, 1);
    EXPECT_EQ(sinkB.StateChanged, 2);
    Call(a, objA, tl::ConnectionPoint, "Advise");
    port->DoStateChanged(nullptr, nullptr);
    Settle();
    EXPECT_EQ(sinkA.StateChanged, 2);

    // Unregistered: the last event, then members answer false without reaching the agent.
    port->DoUnregister("shutting down");
    Settle();
    EXPECT_EQ(sinkA.Unregister, QStringList{"shutting down"});
    EXPECT_EQ(sinkB.Unregister, QStringList{"shutting down"});
    agent.Seen.clear();
    EXPECT_EQ(Agent(a, objA, "AcceptIncCall"), QVariantList{false});
    EXPECT_TRUE(agent.Seen.isEmpty());
    port->DoStateChanged(nullptr, nullptr);
    Settle();
    EXPECT_EQ(sinkA.StateChanged, 2);
}

#include "AgentBusTest.moc"
#include "testsupport/BuildTree.h"

TEST_F(AgentBusTest, OnTheBusAnEventIsAddressedToItsOwnerOnly)
{
    Start();
    QDBusConnection a = Client("client-a");
    QDBusConnection b = Client("client-b");
    const QString objA = Create(a);
    const QString objB = Create(b);
    Call(a, objA, tl::ConnectionPoint, "Advise");
    Call(b, objB, tl::ConnectionPoint, "Advise");

    // dbus-monitor, another process, sees every event signal on the bus with its destination.
    TChild monitor;
    ASSERT_TRUE(monitor.Start("dbus-monitor", {"--address", bus.Address(), "type='signal',interface='QxAgent.IQxAgentCOMEvents'"},
                              true, false));
    // It listens once it shows an event: fire until it has shown one for each object.
    QStringList lines;
    auto seenFor = [&](const QString& Path) {
        return std::any_of(lines.begin(), lines.end(), [&](const QString& L) { return L.contains("path=" + Path + ";"); });
    };
    for (int round = 0; round < 600 && !(seenFor(objA) && seenFor(objB)); ++round) {
        port->DoStateChanged(nullptr, nullptr);
        Settle();
        for (QByteArray line = monitor.ReadLine(100); !line.isEmpty(); line = monitor.ReadLine(100))
            if (line.contains("member=OnStateChanged"))
                lines << QString::fromUtf8(line);
    }
    ASSERT_TRUE(seenFor(objA) && seenFor(objB)) << lines.join('\n').toStdString();
    for (const QString& line : lines) {
        const QString owner = line.contains("path=" + objA + ";") ? a.baseService() : b.baseService();
        EXPECT_TRUE(line.contains("destination=" + owner + " ")) << line.toStdString();
    }
}

TEST_F(AgentBusTest, TwoClientsAtOnceAreServedInTurn)
{
    Start();
    QDBusConnection a = Client("client-a");
    QDBusConnection b = Client("client-b");
    const QString objA = Create(a);
    const QString objB = Create(b);
    agent.Busy = true;
    auto call = [&](QDBusConnection C, const QString& Path, const QString& Member, const QVariantList& Args) {
        QDBusMessage m = QDBusMessage::createMethodCall(server->baseService(), Path, tl::IQxAgentCOM, Member);
        m.setArguments(Args);
        return C.asyncCall(m, 60000);
    };
    QDBusPendingCall first = call(a, objA, "AcceptIncCall", {});
    QDBusPendingCall second = call(b, objB, "InitiateInquiry", {"200"});
    // A's request holds the automation thread until the GUI thread answers it; B's waits its turn.
    ASSERT_TRUE(waitFor([&] { return agent.Held.size() == 1; }));
    EXPECT_TRUE(agent.Seen.isEmpty());
    agent.Release();
    ASSERT_TRUE(waitFor([&] { return first.isFinished() && second.isFinished(); }));
    EXPECT_EQ(first.reply().arguments(), QVariantList{true});
    EXPECT_EQ(second.reply().arguments(), QVariantList{true});
    EXPECT_EQ(agent.Seen, (QStringList{"TAcceptIncCall()", "TInitiateInquiry(200)"}));
}

TEST_F(AgentBusTest, AStalledClientStallsNoOne)
{
    Start();
    QDBusConnection b = Client("client-b");
    const QString objB = Create(b);
    TSink sinkB;
    Listen(b, objB, sinkB);
    Call(b, objB, tl::ConnectionPoint, "Advise");

    // Another process with an advised object of its own, then stopped: it reads nothing more.
    TChild stalled;
    ASSERT_TRUE(stalled.Start(ixotest::inBuild(QStringLiteral(AUTOMATION_CLIENT_PROGRAM)), {bus.Address(), server->baseService()}, true, false));
    const QByteArray objA = stalled.ReadLine(60000);
    ASSERT_TRUE(objA.startsWith("/TQxAgentCOM/"));
    ASSERT_EQ(kill(stalled.Pid(), SIGSTOP), 0);

    constexpr int Events = 300;
    for (int i = 0; i < Events; ++i)
        port->DoStateChanged(nullptr, nullptr);
    Settle();
    EXPECT_EQ(sinkB.StateChanged, Events);
    EXPECT_EQ(Agent(b, objB, "DropCall"), QVariantList{true});
    EXPECT_EQ(port->ObjectCount(), 2);
    kill(stalled.Pid(), SIGCONT);
}
