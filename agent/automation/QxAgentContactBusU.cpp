/*
 * Serves contacts, their data and single data items as D-Bus objects without registering one
 * object per contact. Two virtual nodes cover everything below /TContact and /TContactDataItem;
 * each passes its messages to Handle, which sends what Answer builds from the path. Contact paths
 * are looked up in the shared list on each call, while an item path exists only as an entry in
 * FHeld, made by the Items method and removed by Release or when its holder leaves the bus. An
 * invalid message returned inside this code means that there is no such object.
 */
#include "agent/automation/QxAgentContactBusU.h"

#include "agent/automation/QxAgentTypeLibU.h"

#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDBusVirtualObject>

namespace tl = qxagenttypelib;

namespace {

const QString ContactRoot = QStringLiteral("/TContact");
const QString ItemRoot = QStringLiteral("/TContactDataItem");
const QString PropertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");
const QString IntrospectableInterface = QStringLiteral("org.freedesktop.DBus.Introspectable");

QDBusMessage Unexpected(const QDBusMessage& Message, const QString& Description)
{
    QDBusMessage reply = Message.createErrorReply(QLatin1String(tl::ErrorUnexpected), Description);
    reply << QStringLiteral("TQxAgentCOM");
    return reply;
}

QVariant Path(const QString& P) { return QVariant::fromValue(QDBusObjectPath(P)); }

} // namespace

// Gives Qt the virtual object it needs for a subtree and forwards to the bus object. Introspect
// calls are answered in Answer() like other calls, so introspect() itself returns nothing. As a
// child of the bus object, a node moves with it to another thread.
class TContactBus::TNode : public QDBusVirtualObject {
public:
    explicit TNode(TContactBus* Bus) : QDBusVirtualObject(Bus), FBus(Bus) {}
    QString introspect(const QString&) const override { return QString(); }
    bool handleMessage(const QDBusMessage& Message, const QDBusConnection& Connection) override
    {
        return FBus->Handle(Message, Connection);
    }

private:
    TContactBus* FBus;
};

// QDBusConnection has no default constructor, so the member gets a placeholder name until
// Register() stores the real connection.
TContactBus::TContactBus(std::shared_ptr<TContactCOMList> List, QObject* Parent)
    : QObject(Parent), FList(std::move(List)), FConnection(QStringLiteral("ixo-contact-bus-none"))
{
}

TContactBus::~TContactBus() { Unregister(); }

bool TContactBus::Register(QDBusConnection Connection)
{
    if (FRegistered)
        return true;
    // The nodes are made once and kept, so Register() can be called again after a failure or after
    // Unregister().
    if (!FContacts) {
        FContacts = new TNode(this);
        FItems = new TNode(this);
    }
    // SubPath sends calls for all deeper paths to this node, so a contact that appears later is
    // reachable without another registration.
    if (!Connection.registerVirtualObject(ContactRoot, FContacts, QDBusConnection::SubPath))
        return false;
    if (!Connection.registerVirtualObject(ItemRoot, FItems, QDBusConnection::SubPath)) {
        // All or nothing: the first root is taken back, because Unregister() does nothing while
        // FRegistered is false.
        Connection.unregisterObject(ContactRoot, QDBusConnection::UnregisterTree);
        return false;
    }
    // A holder that leaves the bus gives its items up.
    Connection.connect(QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                       QStringLiteral("org.freedesktop.DBus"), QStringLiteral("NameOwnerChanged"), this,
                       SLOT(NameOwnerChanged(QString, QString, QString)));
    FConnection = Connection;
    FRegistered = true;
    return true;
}

void TContactBus::Unregister()
{
    if (!FRegistered)
        return;
    FConnection.disconnect(QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                           QStringLiteral("org.freedesktop.DBus"), QStringLiteral("NameOwnerChanged"), this,
                           SLOT(NameOwnerChanged(QString, QString, QString)));
    FConnection.unregisterObject(ContactRoot, QDBusConnection::UnregisterTree);
    FConnection.unregisterObject(ItemRoot, QDBusConnection::UnregisterTree);
    FRegistered = false;
}

QString TContactBus::PathOf(const TContactCOM* Contact)
{
    // Id 42 gives "/TContact/42". Without a contact the path is "/", since a D-Bus object path
    // cannot be empty.
    return Contact ? ContactRoot + QLatin1Char('/') + Contact->ContactId() : QStringLiteral("/");
}

int TContactBus::HeldItems() const
{
    std::lock_guard<std::mutex> l(FHeldLock);
    return static_cast<int>(FHeld.size());
}

void TContactBus::NameOwnerChanged(const QString& Name, const QString&, const QString& NewOwner)
{
    // An empty new owner means the name is gone. Only unique names, which start with ":", matter,
    // because a holder is stored under the sender's name as the bus delivers it.
    if (!NewOwner.isEmpty() || !Name.startsWith(QLatin1Char(':')))
        return;
    std::lock_guard<std::mutex> l(FHeldLock);
    // erase() returns the next entry, which keeps the iterator valid while several items of one
    // client go, as when ":1.5" leaves holding three.
    for (auto it = FHeld.begin(); it != FHeld.end();)
        it = it->second.Holder == Name ? FHeld.erase(it) : std::next(it);
}

bool TContactBus::Handle(const QDBusMessage& Message, const QDBusConnection& Connection)
{
    const QDBusMessage reply = Answer(Message);
    // False tells Qt that the path was not handled, and Qt then sends the error itself.
    if (reply.type() == QDBusMessage::InvalidMessage)
        return false;
    // A call sent without wanting a reply is still carried out; only the sending is left out.
    if (Message.isReplyRequired())
        QDBusConnection(Connection).send(reply);
    return true;
}

QDBusMessage TContactBus::Answer(const QDBusMessage& Message)
{
    // "/TContact/42/ContactData" becomes TContact, 42, ContactData, so the number of parts tells
    // root, contact and data apart. For "/" the list is empty, and value(0) then gives an empty
    // string where at(0) would fail.
    const QStringList parts = Message.path().split(QLatin1Char('/'), Qt::SkipEmptyParts);
    const bool introspect = Message.interface() == IntrospectableInterface && Message.member() == QStringLiteral("Introspect");
    if (parts.value(0) == ContactRoot.mid(1)) {
        if (parts.size() == 1) {
            if (!introspect)
                return QDBusMessage();
            QStringList children;
            // Count() and GetContact() lock separately. The list only grows, so an index below the
            // count stays valid between the two calls.
            for (int i = 0; i < FList->Count(); ++i)
                if (auto c = FList->GetContact(i))
                    children << c->ContactId();
            return Message.createReply(tl::NodeXml({}, children));
        }
        std::shared_ptr<TContactCOM> contact = FList->GetContactById(parts.at(1));
        // The exact text only: the list's look-up ignores letter case, a path does not.
        if (!contact || contact->ContactId() != parts.at(1) || parts.size() > 3
            || (parts.size() == 3 && parts.at(2) != QStringLiteral("ContactData")))
            return QDBusMessage();
        return AnswerContact(Message, contact, parts.size() == 3);
    }
    if (parts.value(0) == ItemRoot.mid(1)) {
        if (parts.size() == 1) {
            if (!introspect)
                return QDBusMessage();
            QStringList children;
            std::lock_guard<std::mutex> l(FHeldLock);
            for (const auto& [serial, held] : FHeld)
                children << QString::number(serial);
            return Message.createReply(tl::NodeXml({}, children));
        }
        bool ok = false;
        // Text that is not a number, such as "/TContactDataItem/abc", and deeper paths are treated
        // as objects that do not exist.
        const quint64 serial = parts.at(1).toULongLong(&ok);
        if (!ok || parts.size() != 2)
            return QDBusMessage();
        return AnswerItem(Message, serial);
    }
    return QDBusMessage();
}

namespace {

// Properties.Get/GetAll/Set over a table of readers.
QDBusMessage AnswerProperties(const QDBusMessage& Message, const QString& Interface,
                              const std::vector<std::pair<QString, QVariant>>& Values)
{
    const QVariantList args = Message.arguments();
    const QString member = Message.member();
    // The first argument names the interface asked about. GetAll may leave it empty, while Get and
    // Set must give the exact name.
    if (args.value(0).toString() != Interface && !(member == QStringLiteral("GetAll") && args.value(0).toString().isEmpty()))
        return Message.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.UnknownInterface"),
                                        QStringLiteral("No interface %1 on %2").arg(args.value(0).toString(), Message.path()));
    if (member == QStringLiteral("Get")) {
        // The value is wrapped in QDBusVariant because Get is declared to return a variant, not
        // the bare type. Names are compared with letter case.
        for (const auto& [name, value] : Values)
            if (name == args.value(1).toString())
                return Message.createReply(QVariant::fromValue(QDBusVariant(value)));
        return Message.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.UnknownProperty"), args.value(1).toString());
    }
    if (member == QStringLiteral("GetAll")) {
        QVariantMap all;
        for (const auto& [name, value] : Values)
            all.insert(name, value);
        return Message.createReply(QVariant::fromValue(all));
    }
    if (member == QStringLiteral("Set"))
        return Message.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.PropertyReadOnly"),
                                        QStringLiteral("%1 is read-only").arg(args.value(1).toString()));
    return Message.createErrorReply(QDBusError::UnknownMethod, member);
}

QDBusMessage UnknownMethod(const QDBusMessage& Message)
{
    return Message.createErrorReply(QDBusError::UnknownMethod,
                                    QStringLiteral("No method %1.%2 on %3").arg(Message.interface(), Message.member(), Message.path()));
}

bool Is(const QDBusMessage& Message, const char* Interface, const char* Member)
{
    // D-Bus lets a method call leave out its interface, so an empty one matches by member name
    // alone.
    return (Message.interface().isEmpty() || Message.interface() == QLatin1String(Interface))
           && Message.member() == QLatin1String(Member);
}

} // namespace

// One handler for two objects: Data is false for "/TContact/42" and true for
// "/TContact/42/ContactData". The contact has only properties, the data object also has methods.
QDBusMessage TContactBus::AnswerContact(const QDBusMessage& Message, const std::shared_ptr<TContactCOM>& Contact, bool Data)
{
    const QString iface = Message.interface();
    if (iface == IntrospectableInterface)
        return Message.createReply(Data ? tl::NodeXml({QLatin1String(tl::IContactData)})
                                        : tl::NodeXml({QLatin1String(tl::IContact)}, {QStringLiteral("ContactData")}));
    const QVariantList args = Message.arguments();
    if (!Data) {
        if (iface != PropertiesInterface)
            return UnknownMethod(Message);
        // All values are read before the call, even when Get asks for just one of them.
        return AnswerProperties(Message, QLatin1String(tl::IContact),
                                {{QStringLiteral("ContactData"), Path(PathOf(Contact.get()) + QStringLiteral("/ContactData"))},
                                 {QStringLiteral("ContactStatus"), static_cast<int>(Contact->ContactStatus())},
                                 {QStringLiteral("ContactId"), Contact->ContactId()},
                                 {QStringLiteral("CurrentContactsType"), static_cast<int>(Contact->CurrentContactsType())},
                                 {QStringLiteral("Running"), Contact->Running()}});
    }
    const std::shared_ptr<TContactDataCOM> data = Contact->ContactData();
    if (iface == PropertiesInterface)
        return AnswerProperties(Message, QLatin1String(tl::IContactData), {{QStringLiteral("Count"), data->Count()}});
    // The type must match exactly and nothing is converted: Values with a number or Items with a
    // string falls through to the InvalidArgs reply below.
    if (Is(Message, tl::IContactData, "Values") && args.size() == 1 && args.at(0).metaType() == QMetaType::fromType<QString>())
        return Message.createReply(data->Values(args.at(0).toString()));
    if (Is(Message, tl::IContactData, "Items") && args.size() == 1 && args.at(0).metaType() == QMetaType::fromType<int>()) {
        std::shared_ptr<TContactDataItemCOM> item = data->Items(args.at(0).toInt());
        if (!item)
            return Unexpected(Message, QStringLiteral("Index out of range: %1").arg(args.at(0).toInt()));
        quint64 serial = 0;
        {
            // Number and entry are made under one lock, so two calls cannot share a serial. Each
            // call makes a new one: asking twice for item 0 gives two paths, and each needs its
            // own Release.
            std::lock_guard<std::mutex> l(FHeldLock);
            serial = FNextSerial++;
            FHeld[serial] = THeld{std::move(item), Message.service()};
        }
        return Message.createReply(Path(ItemRoot + QLatin1Char('/') + QString::number(serial)));
    }
    // Reached only when the number or type of the arguments did not fit, so a known method is told
    // apart from an unknown one.
    if (Is(Message, tl::IContactData, "Items") || Is(Message, tl::IContactData, "Values"))
        return Message.createErrorReply(QDBusError::InvalidArgs, QStringLiteral("Wrong arguments for %1").arg(Message.member()));
    return UnknownMethod(Message);
}

QDBusMessage TContactBus::AnswerItem(const QDBusMessage& Message, quint64 Serial)
{
    // The entry is copied and the lock released before the item is read. The copy keeps the item
    // alive if its entry is erased meanwhile, and Release below can take the same non-recursive
    // lock again.
    THeld held;
    {
        std::lock_guard<std::mutex> l(FHeldLock);
        auto it = FHeld.find(Serial);
        if (it == FHeld.end())
            return QDBusMessage(); // released: the bus answers that there is no such object
        held = it->second;
    }
    const QString iface = Message.interface();
    if (iface == IntrospectableInterface)
        return Message.createReply(tl::NodeXml({QLatin1String(tl::IContactDataItem), QLatin1String(tl::ObjectInterface)}));
    if (iface == PropertiesInterface)
        return AnswerProperties(Message, QLatin1String(tl::IContactDataItem),
                                {{QStringLiteral("key"), held.Item->key()}, {QStringLiteral("Value"), held.Item->Value()}});
    if (Is(Message, tl::ObjectInterface, "Release") && Message.arguments().isEmpty()) {
        // Only the client that got the path from Items may release it; for others the entry stays.
        if (held.Holder != Message.service())
            return Message.createErrorReply(QDBusError::AccessDenied,
                                            QStringLiteral("%1 is held by another client").arg(Message.path()));
        std::lock_guard<std::mutex> l(FHeldLock);
        // Erased by serial, not through the earlier iterator, which may have become invalid while
        // the lock was free; if the entry is already gone, nothing happens.
        FHeld.erase(Serial);
        return Message.createReply();
    }
    return UnknownMethod(Message);
}
