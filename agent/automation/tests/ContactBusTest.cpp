// The contact, data and item objects on a private session bus, served from an automation thread,
// as a QtDBus client on its own connection and as gdbus (another process) meet them.

#include "agent/automation/QxAgentContactBusU.h"
#include "agent/automation/QxAgentTypeLibU.h"

#include "agent/model/ContactU.h"
#include "agent/automation/tests/PrivateBus.h"
#include "testsupport/TestSupport.h"
#include "testsupport/BuildTree.h"

#include <gtest/gtest.h>

#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QThread>

using ixotest::waitFor;

namespace {

// Makes a list with one inbound contact whose data are customer, then queue. That order matters:
// the tests expect index 0 to be customer and the count to be 2.
std::unique_ptr<TCurrentContactList> ListOf(int Id, TContactStatus Status, const QString& Customer)
{
    auto list = std::make_unique<TCurrentContactList>();
    auto* contact = new TQxContact(Id);
    contact->SetContactStatus(Status);
    contact->SetCurrentContactsType(ctInbound);
    contact->SetUdataValue("customer", Customer);
    contact->SetUdataValue("queue", "sales");
    list->Add(contact);
    return list;
}

// Compares Text with the golden file Name; IXO_UPDATE_GOLDEN=1 writes the file instead (review it).
void ExpectGolden(const QString& Name, const QString& Text)
{
    const QString path = ixotest::inBuild(QStringLiteral(IXO_GOLDEN_DIR "/") + Name);
    // In this mode nothing is compared, so a test passes whatever the text is.
    if (qEnvironmentVariable("IXO_UPDATE_GOLDEN") == "1") {
        // The newline added here is trimmed off again when the file is read, so Text itself must
        // come in trimmed, or it could never match.
        WriteText(path, Text.toUtf8() + "\n");
        return;
    }
    QFile f(path);
    // A failed ASSERT leaves only this function; the calling test goes on with its next check.
    ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
    EXPECT_EQ(Text, QString::fromUtf8(f.readAll()).trimmed()) << Name.toStdString();
}

// Publishes one contact list on a private bus. The contact objects are served on the automation
// thread through the server connection, while the test thread acts as the client through the bus's
// own connection. Tests change the shared list directly and then read the effect over the bus.
class ContactBusTest : public ::testing::Test {
protected:
    ContactBusTest() : bus(folder.path())
    {
        // Filled before the objects are registered, so contact 4711 is there for the first call.
        list->Update(ListOf(4711, csOnHold, "A").get());
        // If the bus did not start, registered stays false, and each test of this fixture stops at
        // its first assertion before using server or contacts.
        if (!bus.Up())
            return;
        server = std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(bus.Address(), "contact-bus-server"));
        contacts = new TContactBus(list);
        registered = contacts->Register(*server);
        // Must come after Register and before the thread starts: a QObject can be moved only from
        // the thread it lives in, and only without a parent, which is why it is created with plain
        // new and none is given.
        contacts->moveToThread(&automation);
        automation.start();
    }
    ~ContactBusTest() override
    {
        // The thread and its object end first, while their connection still exists. The connection
        // itself closes only when its last reference goes, so the fixture's copy is dropped before
        // the name is disconnected.
        EndThreadAndObject(automation, contacts);
        server.reset();
        QDBusConnection::disconnectFromBus("contact-bus-server");
    }

    // Sends to the server's unique connection name, so no well-known service name has to be
    // claimed on the bus.
    QDBusMessage Call(QDBusConnection& C, const QString& Path, const QString& Interface, const QString& Member,
                      const QVariantList& Args = {})
    {
        QDBusMessage m = QDBusMessage::createMethodCall(server->baseService(), Path, Interface, Member);
        m.setArguments(Args);
        // Blocks the test thread without running its event loop. The call can still be answered
        // because the objects live on the automation thread.
        return C.call(m, QDBus::Block, 60000);
    }
    QVariant Property(const QString& Path, const QString& Interface, const QString& Name)
    {
        const QDBusMessage r = Call(bus.Connection(), Path, "org.freedesktop.DBus.Properties", "Get", {Interface, Name});
        // Get wraps the value in a D-Bus variant, which is unpacked here. An error reply yields an
        // invalid QVariant, so a comparison with an expected value fails rather than crashes.
        return r.arguments().value(0).value<QDBusVariant>().variant();
    }

    // gdbus's standard output, trimmed, or the error it printed.
    QString Gdbus(const QStringList& Args)
    {
        QByteArray out, err;
        // The first argument is the gdbus subcommand and has to stand before the connection
        // options; the remaining arguments follow them. Tests therefore pass the subcommand first.
        const int rc = RunProgram("gdbus", QStringList{Args.at(0), "--address", bus.Address(), "--dest", server->baseService()} + Args.mid(1),
                                  &out, &err);
        if (rc < 0)
            return "timeout";
        return QString::fromUtf8(rc == 0 ? out : err).trimmed();
    }

    // Declared before bus because the bus is built from this folder's path. Members are destroyed
    // in reverse order, so the folder also outlives the bus.
    ixotest::TempFolder folder;
    TPrivateBus bus;
    // Shared with the contact bus, so an Update made by a test shows in later replies.
    std::shared_ptr<TContactCOMList> list = std::make_shared<TContactCOMList>();
    std::unique_ptr<QDBusConnection> server;
    QThread automation;
    TContactBus* contacts = nullptr;
    bool registered = false;
};

} // namespace

TEST_F(ContactBusTest, AContactAndItsDataReadAsTheClientSeesThem)
{
    ASSERT_TRUE(registered);
    const QString path = "/TContact/4711";
    // The id travels as text although the model holds a number, while the enumerations travel as
    // integers in the type library's own values, not the model's.
    EXPECT_EQ(Property(path, QString(qxagenttypelib::IContact), "ContactId"), QVariant("4711"));
    EXPECT_EQ(Property(path, QString(qxagenttypelib::IContact), "ContactStatus"), QVariant(static_cast<int>(cstOnHold)));
    EXPECT_EQ(Property(path, QString(qxagenttypelib::IContact), "CurrentContactsType"), QVariant(static_cast<int>(cctInbound)));
    EXPECT_EQ(Property(path, QString(qxagenttypelib::IContact), "Running"), QVariant(false));
    // The property gives the path of a second object, not the data; the count and the values are
    // read there.
    EXPECT_EQ(Property(path, QString(qxagenttypelib::IContact), "ContactData").value<QDBusObjectPath>().path(), path + "/ContactData");
    EXPECT_EQ(Property(path + "/ContactData", QString(qxagenttypelib::IContactData), "Count"), QVariant(2));

    // The stored key is "customer", so this also shows that letter case does not matter in a
    // lookup.
    QDBusMessage r = Call(bus.Connection(), path + "/ContactData", QString(qxagenttypelib::IContactData), "Values", {"CUSTOMER"});
    EXPECT_EQ(r.arguments(), QVariantList{"A"});
    // A key that is not there gives an empty string and no error, so a client cannot tell it from
    // an empty value by this call.
    r = Call(bus.Connection(), path + "/ContactData", QString(qxagenttypelib::IContactData), "Values", {"none"});
    EXPECT_EQ(r.arguments(), QVariantList{""});
    // Read-only, and no such contact.
    r = Call(bus.Connection(), path, "org.freedesktop.DBus.Properties", "Set",
             {QString(qxagenttypelib::IContact), "ContactId", QVariant::fromValue(QDBusVariant("1"))});
    EXPECT_EQ(r.errorName(), "org.freedesktop.DBus.Error.PropertyReadOnly");
    r = Call(bus.Connection(), "/TContact/0042", "org.freedesktop.DBus.Properties", "Get", {QString(qxagenttypelib::IContact), "ContactId"});
    EXPECT_EQ(r.type(), QDBusMessage::ErrorMessage);
    // D-Bus has no null object path, so the root path stands for no contact.
    EXPECT_EQ(TContactBus::PathOf(nullptr), "/");
}

TEST_F(ContactBusTest, AnItemIsHeldForItsCallerUntilReleasedOrGone)
{
    ASSERT_TRUE(registered);
    const QString data = "/TContact/4711/ContactData";
    // The contact has two data items, so index 9 is out of range. The error's second argument
    // names the source object.
    QDBusMessage r = Call(bus.Connection(), data, QString(qxagenttypelib::IContactData), "Items", {9});
    EXPECT_EQ(r.errorName(), "Ixo.Automation.Error.E_UNEXPECTED");
    EXPECT_EQ(r.arguments().value(1).toString(), "TQxAgentCOM");

    r = Call(bus.Connection(), data, QString(qxagenttypelib::IContactData), "Items", {0});
    const QString item = r.arguments().value(0).value<QDBusObjectPath>().path();
    // The failed call above used up no serial: the first item handed out gets number 1.
    EXPECT_EQ(item, "/TContactDataItem/1");
    EXPECT_EQ(Property(item, QString(qxagenttypelib::IContactDataItem), "key"), QVariant("customer"));

    // An update clears the data: the held item keeps its old value, the data show the new one.
    list->Update(ListOf(4711, csActive, "B").get());
    EXPECT_EQ(Property(item, QString(qxagenttypelib::IContactDataItem), "Value"), QVariant("A"));
    EXPECT_EQ(Call(bus.Connection(), data, QString(qxagenttypelib::IContactData), "Values", {"customer"}).arguments(), QVariantList{"B"});

    // Only its holder releases it; then it is gone, and serials are not reused.
    auto other = std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(bus.Address(), "contact-bus-other"));
    // The second connection has a unique bus name of its own, so it counts as another caller
    // although it belongs to the same process.
    r = Call(*other, item, qxagenttypelib::ObjectInterface, "Release");
    EXPECT_EQ(r.errorName(), "org.freedesktop.DBus.Error.AccessDenied");
    r = Call(*other, data, QString(qxagenttypelib::IContactData), "Items", {1});
    const QString othersItem = r.arguments().value(0).value<QDBusObjectPath>().path();
    EXPECT_EQ(othersItem, "/TContactDataItem/2");
    // The refused release changed nothing: item 1 is still held by the first connection and item 2
    // by the other.
    EXPECT_EQ(contacts->HeldItems(), 2);
    r = Call(bus.Connection(), item, qxagenttypelib::ObjectInterface, "Release");
    EXPECT_EQ(r.type(), QDBusMessage::ReplyMessage);
    r = Call(bus.Connection(), item, "org.freedesktop.DBus.Properties", "Get", {QString(qxagenttypelib::IContactDataItem), "key"});
    EXPECT_EQ(r.type(), QDBusMessage::ErrorMessage);
    // The one left belongs to the other connection; releasing item 1 did not touch it.
    EXPECT_EQ(contacts->HeldItems(), 1);

    // A holder that leaves the bus gives its items up.
    other.reset(); // the last reference: only then does the connection close
    QDBusConnection::disconnectFromBus("contact-bus-other");
    // The bus reports a departed connection some time after it closes, so the count is polled
    // instead of read once.
    EXPECT_TRUE(waitFor([&] { return contacts->HeldItems() == 0; }));
}

TEST_F(ContactBusTest, GdbusSeesTheTypeLibraryAndTheValues)
{
    ASSERT_TRUE(registered);
    ExpectGolden("TContact.xml", Gdbus({"introspect", "--object-path", "/TContact/4711", "--xml"}));
    ExpectGolden("TContactData.xml", Gdbus({"introspect", "--object-path", "/TContact/4711/ContactData", "--xml"}));
    // The item is fetched over the test's connection because each gdbus run is a process of its
    // own: an item it took would be given up when it exited, before the next run could read it.
    const QString item = Call(bus.Connection(), "/TContact/4711/ContactData", QString(qxagenttypelib::IContactData), "Items", {0})
                             .arguments().value(0).value<QDBusObjectPath>().path();
    ExpectGolden("TContactDataItem.xml", Gdbus({"introspect", "--object-path", item, "--xml"}));
    // Another process may read a held item; its holder is this test's connection.
    EXPECT_EQ(Gdbus({"call", "--object-path", item, "--method", "org.freedesktop.DBus.Properties.Get",
                     QString(qxagenttypelib::IContactDataItem), "Value"}),
              "(<'A'>,)");
    // Get returns a variant, which gdbus prints in angle brackets, so cstOnHold reads as <3>. The
    // plain method result below has no brackets.
    EXPECT_EQ(Gdbus({"call", "--object-path", "/TContact/4711", "--method", "org.freedesktop.DBus.Properties.Get",
                     QString(qxagenttypelib::IContact), "ContactStatus"}),
              "(<3>,)");
    EXPECT_EQ(Gdbus({"call", "--object-path", "/TContact/4711/ContactData", "--method", "QxAgent.IContactData.Values",
                     "queue"}),
              "('sales',)");
    // Introspecting the parent path lists the contacts as child nodes, so a client can find their
    // ids that way.
    EXPECT_EQ(Gdbus({"introspect", "--object-path", "/TContact", "--xml"}).contains("<node name=\"4711\"/>"), true);
}

TEST(QxAgentTypeLibTest, HelpStringsKeepTheirBlanksAndEveryInterfaceHasItsGuid)
{
    namespace tl = qxagenttypelib;
    ExpectGolden("TQxAgentCOM.xml", tl::NodeXml({tl::IQxAgentCOM, tl::IQxAgentCOMEvents, tl::ObjectInterface, tl::ConnectionPoint}).trimmed());
    const QString agent = tl::InterfaceXml(tl::IQxAgentCOM);
    // The blank before the closing quote belongs to the help text, so trimming the strings would
    // break this check. The double blank in "to  accept" below guards the same rule inside a
    // string.
    EXPECT_TRUE(agent.contains("value=\"Creates a conference (three-way) call \"")) << agent.toStdString();
    EXPECT_TRUE(agent.contains("<arg name=\"Value1\" type=\"b\" direction=\"out\"/>"));
    EXPECT_TRUE(agent.contains("<arg name=\"Param2\" type=\"b\" direction=\"out\"/>"));
    EXPECT_TRUE(agent.contains("<property name=\"MainWinVisible\" type=\"b\" access=\"readwrite\">"));
    QString addCallback;
    const int at = agent.indexOf("<method name=\"AddCallback\">");
    // Walks the arguments up to the end of AddCallback and appends the text between each type="
    // and its closing quote; 6 is the length of type=". The result gives the signature in order:
    // two doubles, three strings, an integer, two strings, an integer and three strings.
    for (int i = agent.indexOf("<arg", at); i >= 0 && i < agent.indexOf("</method>", at); i = agent.indexOf("<arg", i + 1))
        addCallback += agent.mid(agent.indexOf("type=\"", i) + 6, agent.indexOf('"', agent.indexOf("type=\"", i) + 6) - agent.indexOf("type=\"", i) - 6);
    EXPECT_EQ(addCallback, "ddsssississs");
    const QString events = tl::InterfaceXml(tl::IQxAgentCOMEvents);
    EXPECT_TRUE(events.contains("to  accept an incoming call"));
    EXPECT_TRUE(events.contains("<annotation name=\"Ixo.Automation.DispId\" value=\"201\"/>"));
    for (const char* i : {tl::IQxAgentCOM, tl::IQxAgentCOMEvents, tl::IContact, tl::IContactData, tl::IContactDataItem})
        EXPECT_TRUE(tl::InterfaceXml(i).contains("Ixo.Automation.Guid")) << i;
}
