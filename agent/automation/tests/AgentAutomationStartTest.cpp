// The automation objects as the program starts them: on a private session bus, from their own
// thread, under the well-known name, with the bus-start switches and the end at the last release.

#include "agent/automation/QxAgentCOMStartU.h"
#include "agent/automation/QxAgentTypeLibU.h"

#include "agent/model/ContactU.h"
#include "agent/automation/tests/PrivateBus.h"
#include "testsupport/TestSupport.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>

#include <optional>
#include <ostream>

// This file's own names, apart from those of the test files compiled with it.
namespace AgentAutomationStartTestFile {

using ixotest::waitFor;
namespace tl = qxagenttypelib;

namespace {

// Name becomes the suffix of the test's name, so it must be unique within the suite and hold only
// letters, digits and underscores.
struct TSwitchCase {
    const char* Name;
    const char* Parameter;
    bool IsSwitch;
};
// GoogleTest finds this through the argument's namespace and prints the case by name instead of
// dumping its bytes.
void PrintTo(const TSwitchCase& C, std::ostream* Os) { *Os << C.Name; }

class Switch : public ::testing::TestWithParam<TSwitchCase> {};

// Each parameter is tried alone and then as the last of several arguments, which shows that
// StartedByBus looks past the ordinary ones.
TEST_P(Switch, MarksAStartByTheBus)
{
    EXPECT_EQ(IsAutomationSwitch(QString::fromLatin1(GetParam().Parameter)), GetParam().IsSwitch);
    EXPECT_EQ(StartedByBus({"-c", "Main", QString::fromLatin1(GetParam().Parameter)}), GetParam().IsSwitch);
}

// The accepted forms have one leading "-" or "/" and the whole word in any case. The rest pin the
// limits: no leader, two dashes, a longer word, a mere prefix, and another option that starts
// alike.
INSTANTIATE_TEST_SUITE_P(
    Cases, Switch,
    ::testing::Values(TSwitchCase{"DashAutomation", "-automation", true}, TSwitchCase{"SlashAutomation", "/Automation", true},
                      TSwitchCase{"DashEmbeddingCapitals", "-EMBEDDING", true}, TSwitchCase{"SlashEmbedding", "/embedding", true},
                      TSwitchCase{"NoLeader", "automation", false}, TSwitchCase{"DoubleDash", "--automation", false},
                      TSwitchCase{"Longer", "-automation2", false}, TSwitchCase{"Prefix", "-auto", false},
                      TSwitchCase{"OtherOption", "-autologin", false}),
    [](const auto& Info) { return std::string(Info.param.Name); });

// The order of the members matters: the bus is constructed from the folder's path, so folder has
// to be declared before it.
class AgentAutomationStartTest : public ::testing::Test {
protected:
    AgentAutomationStartTest() : bus(folder.path()) {}
    // The automation goes first, while its connection is still open. Connection names are global
    // to the process and the tests reuse "vazad" and "client", so each must be given back;
    // otherwise the next test would get a connection to the previous test's bus.
    ~AgentAutomationStartTest() override
    {
        automation.reset();
        for (const QString& n : connections)
            QDBusConnection::disconnectFromBus(n);
    }

    // Within one test each name must differ, since a known name returns the existing connection
    // instead of opening another.
    QDBusConnection Connect(const QString& Name)
    {
        connections << Name;
        return QDBusConnection::connectToBus(bus.Address(), Name);
    }
    // The server answers on its own thread: a blocking call is fine here.
    static QDBusMessage Call(QDBusConnection C, const QString& Service, const QString& Path, const QString& Interface,
                             const QString& Member, const QVariantList& Args = {})
    {
        QDBusMessage m = QDBusMessage::createMethodCall(Service, Path, Interface, Member);
        m.setArguments(Args);
        // The limit of 60000 ms lies far above the 300 ms given to the automation, so an error
        // seen in the tests comes from the server and not from the client giving up.
        return C.call(m, QDBus::Block, 60000);
    }
    // An error reply holds no object path and so gives an empty string, which makes the comparison
    // fail instead of crashing the test.
    static QString PathIn(const QDBusMessage& Reply) { return Reply.arguments().value(0).value<QDBusObjectPath>().path(); }

    ixotest::TempFolder folder;
    TPrivateBus bus;
    QStringList connections;
    std::unique_ptr<TAgentAutomation> automation;
};

} // namespace

// Follows one client from CreateInstance through a contact's property to a request that fails,
// then checks that the bus name goes with the automation.
TEST_F(AgentAutomationStartTest, TheNameServesTheObjectsUntilTheAutomationGoes)
{
    ASSERT_TRUE(bus.Up());
    automation = StartAgentAutomation(Connect("vazad"), false, 300);
    ASSERT_TRUE(automation);
    EXPECT_TRUE(bus.Owned(TAgentAutomation::BusName));

    QDBusConnection client = Connect("client");
    const QString obj = PathIn(Call(client, TAgentAutomation::BusName, "/TQxAgentCOM", tl::ClassFactory, "CreateInstance"));
    EXPECT_EQ(obj, "/TQxAgentCOM/1");
    EXPECT_EQ(automation->ObjectCount(), 1);

    // The contact objects are served from the port's list.
    auto list = std::make_unique<TCurrentContactList>();
    auto* contact = new TQxContact(4711);
    contact->SetContactStatus(csActive);
    list->Add(contact);
    // The contact is filled in and added before the port is told, because the lookup by id below
    // depends on the list handed over here.
    automation->Port().DoStateChanged(list.get(), nullptr);
    const QString path = PathIn(Call(client, TAgentAutomation::BusName, obj, tl::IQxAgentCOM, "ContactById", {"4711"}));
    EXPECT_EQ(path, "/TContact/4711");
    const QDBusMessage status = Call(client, TAgentAutomation::BusName, path, "org.freedesktop.DBus.Properties", "Get",
                                     {QString::fromLatin1(tl::IContact), "ContactStatus"});
    // Get wraps its result in a variant, hence the two steps to unwrap it. The model's csActive
    // has to arrive as the automation's cstActive.
    EXPECT_EQ(status.arguments().value(0).value<QDBusVariant>().variant().toInt(), int(cstActive));

    // Before the main window made the agent object, a request is answered at once, not after the wait.
    const QDBusMessage early = Call(client, TAgentAutomation::BusName, obj, tl::IQxAgentCOM, "AcceptIncCall");
    // A client timeout would carry a different error name, so this one proves that the server
    // answered. The 300 in the text is the wait passed to StartAgentAutomation.
    EXPECT_EQ(early.errorName(), QString::fromLatin1(tl::ErrorUnexpected));
    EXPECT_EQ(early.errorMessage(), "Ixo Vazad did not answer the request within 300 ms");

    automation.reset();
    // The fixture disconnects "vazad" only in its destructor, so the name must have been given up
    // by the automation's own teardown.
    EXPECT_FALSE(bus.Owned(TAgentAutomation::BusName));
}

TEST_F(AgentAutomationStartTest, ATakenNameLeavesTheProgramWithoutAutomation)
{
    ASSERT_TRUE(bus.Up());
    automation = StartAgentAutomation(Connect("first"), false, 300);
    ASSERT_TRUE(automation);
    QDBusConnection second = Connect("second");
    EXPECT_FALSE(StartAgentAutomation(second, false, 300));

    // The second gave its objects up; the first still serves.
    QDBusConnection client = Connect("client");
    // The call goes to the second connection's unique name, because the well-known name would lead
    // to the first. An error shows that no factory is left there.
    const QDBusMessage onSecond = Call(client, second.baseService(), "/TQxAgentCOM", tl::ClassFactory, "CreateInstance");
    EXPECT_EQ(onSecond.type(), QDBusMessage::ErrorMessage);
    EXPECT_EQ(PathIn(Call(client, TAgentAutomation::BusName, "/TQxAgentCOM", tl::ClassFactory, "CreateInstance")),
              "/TQxAgentCOM/1");
}

// Ends equals ByBus in every case: how the last object goes must make no difference, only how the
// program was started.
struct TLastReleaseCase {
    const char* Name;
    bool ByBus;
    bool OwnerLeaves; // else it releases its object
    bool Ends;
};
void PrintTo(const TLastReleaseCase& C, std::ostream* Os) { *Os << C.Name; }

class LastRelease : public AgentAutomationStartTest, public ::testing::WithParamInterface<TLastReleaseCase> {};

// Two clients hold one object each, so the first release can be told from the last one. The second
// object then goes by Release or by its owner leaving the bus.
TEST_P(LastRelease, EndsTheProgramOnlyWhenTheBusStartedIt)
{
    ASSERT_TRUE(bus.Up());
    automation = StartAgentAutomation(Connect("vazad"), GetParam().ByBus, 300);
    ASSERT_TRUE(automation);
    EXPECT_EQ(automation->ByBus(), GetParam().ByBus);
    int ends = 0;
    QObject::connect(automation.get(), &TAgentAutomation::LastObjectReleased, [&] { ++ends; });

    QDBusConnection a = Connect("client-a");
    // Held only here, so that dropping it and disconnecting really closes the connection.
    std::optional<QDBusConnection> b = Connect("client-b");
    const QString objA = PathIn(Call(a, TAgentAutomation::BusName, "/TQxAgentCOM", tl::ClassFactory, "CreateInstance"));
    const QString objB = PathIn(Call(*b, TAgentAutomation::BusName, "/TQxAgentCOM", tl::ClassFactory, "CreateInstance"));
    ASSERT_EQ(automation->ObjectCount(), 2);

    // One of two released: nothing ends.
    Call(a, TAgentAutomation::BusName, objA, tl::ObjectInterface, "Release");
    // The count is polled with a time limit instead of being read once, so the check does not
    // depend on when the server's thread updates it.
    ASSERT_TRUE(waitFor([&] { return automation->ObjectCount() == 1; }));
    if (GetParam().OwnerLeaves) {
        // Taken off the list so that the fixture does not disconnect it again. The connection
        // closes only when both the copy in b and the one held by Qt under its name are gone.
        connections.removeAll("client-b");
        b.reset();
        QDBusConnection::disconnectFromBus("client-b");
    } else {
        Call(*b, TAgentAutomation::BusName, objB, tl::ObjectInterface, "Release");
    }
    ASSERT_TRUE(waitFor([&] { return automation->ObjectCount() == 0; }));
    if (GetParam().Ends) {
        // The count can reach zero before the signal has arrived, so the signal gets a wait of its
        // own.
        EXPECT_TRUE(waitFor([&] { return ends == 1; }));
    }
    // Lets events already queued run before the final count, so that a signal that should not have
    // come, or a second one, can still show up.
    QCoreApplication::processEvents();
    EXPECT_EQ(ends, GetParam().Ends ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, LastRelease,
                         ::testing::Values(TLastReleaseCase{"ByBusReleased", true, false, true},
                                           TLastReleaseCase{"ByBusOwnerLeft", true, true, true},
                                           TLastReleaseCase{"ByUserReleased", false, false, false},
                                           TLastReleaseCase{"ByUserOwnerLeft", false, true, false}),
                         [](const auto& Info) { return std::string(Info.param.Name); });

} // namespace AgentAutomationStartTestFile
