#include "platform/automation/Automation.h"

#include "testsupport/TestSupport.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QFile>
#include <QSignalSpy>
#include <QThread>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

using namespace automation;

namespace {

// An object with the method shapes the programs serve: a result code with an out text, variant
// values, a property, a method that raises.
class TSample : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "Ixo.Test.ISample")
    Q_PROPERTY(int Count READ Count)
public:
    static std::atomic<int> Alive;
    static std::atomic<int> Pops;
    static std::atomic<QThread*> PopThread;
    TSample() { ++Alive; }
    ~TSample() override { --Alive; }

    int Count() const { return FCount; }
public Q_SLOTS:
    int Pop(const QString& Reason, QString& ErrMsg)
    {
        PopThread = QThread::currentThread();
        ++Pops;
        ++FCount;
        ErrMsg = QStringLiteral("popped ") + Reason;
        return Reason == QStringLiteral("bad") ? 18005 : 0;
    }
    QVariant Echo(const QVariant& Value) { return Value; }
    void SetValue(const QString& Name, const QVariant& Value) { FValues[Name] = Value; }
    QVariant Value(const QString& Name) { return FValues.value(Name); }
    int Add(int A, int B) { return A + B; }
    void Raise() { throw Exception(QStringLiteral("broken inside")); }
    // Keeps the server's thread busy without serving events.
    void Block(int Ms) { QThread::msleep(static_cast<unsigned long>(Ms)); }

private:
    int FCount = 0;
    QVariantMap FValues;
};
std::atomic<int> TSample::Alive{0};
std::atomic<int> TSample::Pops{0};
std::atomic<QThread*> TSample::PopThread{nullptr};

const QString Service = QStringLiteral("Ixo.Test.Sample");
const QString ProgId = QStringLiteral("Ixo.Test.Sample");

// Runs Body on another thread while this one serves events; Body's result.
template <class F>
auto OffThread(F&& Body) -> decltype(Body())
{
    auto future = std::async(std::launch::async, std::forward<F>(Body));
    EXPECT_TRUE(ixotest::waitFor(
        [&] { return future.wait_for(std::chrono::milliseconds(0)) == std::future_status::ready; },
        std::chrono::seconds(60)));
    return future.get();
}

// Polls, without serving events (which would carry the call out), until a call from another
// thread waits for the server's thread.
bool CallReachesItsWait(const TAutomationServer& Server)
{
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (Server.CallsWaiting() == 0 && std::chrono::steady_clock::now() < giveUp)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return Server.CallsWaiting() > 0;
}

// A call of Pop on a thread of its own: "answered", or the message of the error it ended with.
std::future<QString> PopOnAnotherThread(IAutomationObject* Object)
{
    return std::async(std::launch::async, [Object] {
        try {
            Object->Invoke("Pop", {"late"});
            return QString("answered");
        } catch (const EAutomationError& e) {
            return e.Message();
        }
    });
}

} // namespace

TEST(InvokeByNameTest, CallsByNameWithResultsAndOutArguments)
{
    TSample s;
    EXPECT_EQ(InvokeByName(&s, "Pop", {"treat"}), (QVariantList{0, "popped treat"}));
    EXPECT_EQ(InvokeByName(&s, "Add", {2, QString("40")}), (QVariantList{42}));
    EXPECT_EQ(InvokeByName(&s, "Echo", {1.5}), (QVariantList{1.5}));
    EXPECT_EQ(InvokeByName(&s, "SetValue", {"k", true}), (QVariantList{QVariant()}));
    EXPECT_EQ(InvokeByName(&s, "Value", {"k"}), (QVariantList{true}));

    struct Row {
        const char* name;
        const char* method;
        QVariantList in;
        const char* message;
    };
    const Row rows[] = {
        {"unknown", "Nope", {}, "Unknown method Nope"},
        {"count", "Pop", {}, "Pop: wrong number of arguments (0)"},
        {"type", "Add", {"x", 1}, "Add: argument 1 has the wrong type"},
        {"raises", "Raise", {}, "broken inside"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        try {
            InvokeByName(&s, r.method, r.in);
            ADD_FAILURE() << "no error";
        } catch (const EAutomationError& e) {
            EXPECT_EQ(e.Message(), r.message);
        }
    }
}

class AutomationServerTest : public ::testing::Test {
protected:
    AutomationServerTest()
    {
        server.RegisterClass(ProgId, [] { return std::make_unique<TSample>(); });
    }

    TAutomationServer server{Service};
};

TEST_F(AutomationServerTest, InProcessCallsRunOnTheServersThread)
{
    ASSERT_EQ(TSample::Alive, 0);
    QSignalSpy last(&server, &TAutomationServer::LastObjectReleased);
    const QVariantList r = OffThread([] { return CreateOleObject(ProgId)->Invoke("Pop", {"x"}); });
    // The object and its call lived on this thread; once released it is freed here too.
    EXPECT_EQ(r.value(0).toInt(), 0);
    EXPECT_EQ(r.value(1).toString(), "popped x");
    EXPECT_TRUE(ixotest::waitFor([&] { return TSample::Alive == 0; }));
    EXPECT_EQ(last.count(), 1);
    EXPECT_EQ(server.ObjectCount(), 0);
    EXPECT_EQ(TSample::PopThread.load(), QThread::currentThread());
}

TEST_F(AutomationServerTest, ACallWaitingForABusyServerEndsOnCancelAndOnTheServersEnd)
{
    auto obj = OffThread([] { return CreateOleObject(ProgId); });
    auto* raw = obj.get();
    const int pops = TSample::Pops;

    // The server's thread is busy (as a GUI thread that waits for the caller would be): the
    // waiting call returns as soon as it is cancelled.
    auto pending = PopOnAnotherThread(raw);
    ASSERT_TRUE(CallReachesItsWait(server));
    raw->Cancel();
    ASSERT_EQ(pending.wait_for(std::chrono::seconds(60)), std::future_status::ready);
    EXPECT_EQ(pending.get(), "The call was cancelled");
    // Later calls fail at once, and the cancelled call never runs.
    EXPECT_THROW(raw->Invoke("Pop", {"again"}), EAutomationError);
    QCoreApplication::processEvents();
    EXPECT_EQ(TSample::Pops, pops);
    obj.reset();
}

TEST(AutomationServerEndTest, APendingCallFailsWhenTheServerGoes)
{
    auto server = std::make_unique<TAutomationServer>(Service);
    server->RegisterClass(ProgId, [] { return std::make_unique<TSample>(); });
    auto obj = OffThread([] { return CreateOleObject(ProgId); });
    auto* raw = obj.get();
    auto pending = PopOnAnotherThread(raw);
    ASSERT_TRUE(CallReachesItsWait(*server));
    server.reset();
    ASSERT_EQ(pending.wait_for(std::chrono::seconds(60)), std::future_status::ready);
    EXPECT_EQ(pending.get(), "The automation server has ended");
    obj.reset();
    EXPECT_EQ(TSample::Alive, 0);
    // Nothing serves the class in this process any more.
    QCoreApplication::processEvents();
}

// --- Over the bus ------------------------------------------------------------------------------

namespace {

// A client with a bus connection of its own, calling from its own thread (the server's thread must
// stay free to answer).
class TRawClient {
public:
    explicit TRawClient(const QString& Name)
        : FName(Name), FConn(QDBusConnection::connectToBus(QDBusConnection::SessionBus, Name))
    {
    }
    ~TRawClient() { Disconnect(); }
    void Disconnect()
    {
        // The connection closes with its last reference.
        FConn = QDBusConnection(QStringLiteral("none"));
        if (!FName.isEmpty())
            QDBusConnection::disconnectFromBus(FName);
        FName.clear();
    }
    QDBusMessage Call(const QString& Path, const QString& Interface, const QString& Member, const QVariantList& Args)
    {
        QDBusMessage msg = QDBusMessage::createMethodCall(Service, Path, Interface, Member);
        msg.setArguments(Args);
        return OffThread([&] { return FConn.call(msg, QDBus::Block, 10000); });
    }
    QString Create(const QString& Class = ProgId)
    {
        const QDBusMessage r = Call("/" + Class.section('.', -1), FactoryInterface, "CreateInstance", {});
        EXPECT_EQ(r.type(), QDBusMessage::ReplyMessage) << r.errorMessage().toStdString();
        return r.arguments().value(0).value<QDBusObjectPath>().path();
    }

private:
    QString FName;
    QDBusConnection FConn;
};

} // namespace

TEST_F(AutomationServerTest, ObjectsOverTheBusBelongToTheirClient)
{
    ASSERT_TRUE(QDBusConnection::sessionBus().isConnected()) << "run under dbus-run-session";
    QString error;
    ASSERT_TRUE(server.Publish(QDBusConnection::sessionBus(), &error)) << error.toStdString();
    QSignalSpy last(&server, &TAutomationServer::LastObjectReleased);

    TRawClient a("client-a"), b("client-b");
    const QString path = a.Create();
    EXPECT_TRUE(path.startsWith("/Sample/")) << path.toStdString();
    EXPECT_EQ(server.ObjectCount(), 1);

    // Result code and out text as (i, s); interface optional.
    QDBusMessage r = a.Call(path, "Ixo.Test.ISample", "Pop", {"bad"});
    ASSERT_EQ(r.type(), QDBusMessage::ReplyMessage) << r.errorMessage().toStdString();
    EXPECT_EQ(r.signature(), "is");
    EXPECT_EQ(r.arguments(), (QVariantList{18005, "popped bad"}));
    r = a.Call(path, QString(), "SetValue", {"n", QVariant::fromValue(QDBusVariant(7))});
    EXPECT_EQ(r.type(), QDBusMessage::ReplyMessage) << r.errorMessage().toStdString();
    r = a.Call(path, QString(), "Value", {"n"});
    EXPECT_EQ(r.signature(), "v");
    EXPECT_EQ(r.arguments().value(0).value<QDBusVariant>().variant(), QVariant(7));
    r = a.Call(path, QString(), "Value", {"missing"});
    EXPECT_EQ(r.arguments().value(0).value<QDBusVariant>().variant(), QVariant(QString()));
    r = a.Call(path, "org.freedesktop.DBus.Properties", "Get", {"Ixo.Test.ISample", "Count"});
    EXPECT_EQ(r.arguments().value(0).value<QDBusVariant>().variant(), QVariant(1));
    r = a.Call(path, QString(), "Raise", {});
    EXPECT_EQ(r.errorName(), ErrorFailed);
    EXPECT_EQ(r.errorMessage(), "broken inside");
    r = a.Call(path, QString(), "Nope", {});
    EXPECT_EQ(r.errorName(), "org.freedesktop.DBus.Error.UnknownMethod");
    r = a.Call(path, "org.freedesktop.DBus.Introspectable", "Introspect", {});
    EXPECT_TRUE(r.arguments().value(0).toString().contains("<arg name=\"ErrMsg\" type=\"s\" direction=\"out\"/>")) << r.arguments().value(0).toString().toStdString() << r.errorMessage().toStdString();

    // The root lists the class factories.
    r = a.Call("/", "org.freedesktop.DBus.Introspectable", "Introspect", {});
    EXPECT_TRUE(r.arguments().value(0).toString().contains("<node name=\"Sample\"/>")) << r.arguments().value(0).toString().toStdString();

    // Another client may neither call nor release it.
    r = b.Call(path, QString(), "Pop", {"x"});
    EXPECT_EQ(r.errorName(), "org.freedesktop.DBus.Error.AccessDenied");
    r = b.Call(path, ObjectInterface, "Release", {});
    EXPECT_EQ(r.errorName(), "org.freedesktop.DBus.Error.AccessDenied");
    // A class the program does not serve has no factory.
    r = b.Call("/Other", FactoryInterface, "CreateInstance", {});
    EXPECT_EQ(r.errorName(), "org.freedesktop.DBus.Error.UnknownObject");

    // Released by its client: freed, and the server says it has no objects left.
    r = a.Call(path, ObjectInterface, "Release", {});
    EXPECT_EQ(r.type(), QDBusMessage::ReplyMessage);
    r = a.Call(path, ObjectInterface, "Release", {});
    EXPECT_EQ(r.errorName(), "org.freedesktop.DBus.Error.UnknownObject");
    EXPECT_EQ(server.ObjectCount(), 0);
    EXPECT_EQ(last.count(), 1);
    EXPECT_TRUE(ixotest::waitFor([] { return TSample::Alive == 0; }));

    // A client that leaves the bus loses its objects.
    b.Create();
    b.Create();
    a.Create();
    EXPECT_EQ(server.ObjectCount(), 3);
    b.Disconnect();
    EXPECT_TRUE(ixotest::waitFor([&] { return server.ObjectCount() == 1; }));
    a.Disconnect();
    EXPECT_TRUE(ixotest::waitFor([&] { return server.ObjectCount() == 0; }));
    EXPECT_EQ(last.count(), 2);

    // The name is the program's: a second server cannot take it.
    TAutomationServer second(Service);
    EXPECT_FALSE(second.Publish(QDBusConnection::connectToBus(QDBusConnection::SessionBus, "second"), &error));
    EXPECT_TRUE(error.contains(Service)) << error.toStdString();
}

// --- Registration -------------------------------------------------------------------------------

TEST(AutomationRegistrationTest, SwitchesInEitherFormAndAnyCase)
{
    struct Row {
        const char* arg;
        TServerSwitch expected;
    };
    const Row rows[] = {
        {"/regserver", TServerSwitch::RegServer},         {"-RegServer", TServerSwitch::RegServer},
        {"/UNREGSERVER", TServerSwitch::UnregServer},     {"-regserverperuser", TServerSwitch::RegServerPerUser},
        {"/UnRegServerPerUser", TServerSwitch::UnregServerPerUser},
        {"-Embedding", TServerSwitch::Automation},        {"/automation", TServerSwitch::Automation},
        {"regserver", TServerSwitch::None},               {"--regserver", TServerSwitch::None},
        {"/regservers", TServerSwitch::None},             {"/", TServerSwitch::None},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.arg);
        EXPECT_EQ(ServerSwitchOf(r.arg), r.expected);
    }
    EXPECT_EQ(FindServerSwitch({"norvanefarlanepop:x", "/regserver"}), TServerSwitch::RegServer);
    EXPECT_EQ(FindServerSwitch({}), TServerSwitch::None);
}

TEST(AutomationRegistrationTest, ActivationFilesForAllUsersAndForOne)
{
    ixotest::TempFolder dir;
    ixotest::ScopedEnv home("XDG_DATA_HOME", QFile::encodeName(dir.path("home")));
    ixotest::ScopedEnv dirs("XDG_DATA_DIRS", QFile::encodeName(dir.path("sys") + ":/usr/share"));

    EXPECT_EQ(ActivationFilePath("A.B", true), dir.path("home") + "/dbus-1/services/A.B.service");
    // All users' registration is root's; a user's own goes to the user's folder (and the steps
    // below then find the one file in both places).
    if (::geteuid() != 0) {
        EXPECT_EQ(ActivationFilePath("A.B", false), ActivationFilePath("A.B", true));
        return;
    }
    EXPECT_EQ(ActivationFilePath("A.B", false), dir.path("sys") + "/dbus-1/services/A.B.service");

    QString error;
    ASSERT_TRUE(RegisterServer("A.B", "/opt/my progs/it's", true, &error)) << error.toStdString();
    QFile f(ActivationFilePath("A.B", true));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(f.readAll()),
              "[D-BUS Service]\nName=A.B\nExec='/opt/my progs/it'\\''s' -automation\n");
    f.close();
    ASSERT_TRUE(RegisterServer("A.B", "/usr/bin/vistrel", false, &error));
    EXPECT_TRUE(QFile::exists(ActivationFilePath("A.B", false)));

    EXPECT_TRUE(UnregisterServer("A.B", true, &error));
    EXPECT_FALSE(QFile::exists(ActivationFilePath("A.B", true)));
    EXPECT_TRUE(QFile::exists(ActivationFilePath("A.B", false)));
    EXPECT_TRUE(UnregisterServer("A.B", true, &error)); // nothing left to remove
    EXPECT_TRUE(UnregisterServer("A.B", false, &error));
    EXPECT_FALSE(QFile::exists(ActivationFilePath("A.B", false)));
}

#include "AutomationTest.moc"
