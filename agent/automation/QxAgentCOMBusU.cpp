/*
 * Serves a tree of D-Bus objects through which other programs control the agent. A client calls
 * CreateInstance on the root and gets a numbered object of its own, whose messages TNode queues
 * through Post and RunPosted works off one at a time; Answer finds the object and Member the
 * method. Many methods become a TCOMRequest that goes through the port under its global lock.
 * Events travel the other way, from the object's link through a callback that signals the owning
 * client. An object ends with Release, when its client leaves the bus, or with the TAgentBus.
 */
#include "agent/automation/QxAgentCOMBusU.h"

#include "agent/automation/QxAgentContactBusU.h"
#include "agent/automation/QxAgentTypeLibU.h"

#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QPointer>

#include <set>

namespace tl = qxagenttypelib;

namespace {

// Must stay a single path element, because Answer tells the root from an object by counting the
// parts of the path.
const QString Root = QStringLiteral("/TQxAgentCOM");
const QString PropertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");
const QString IntrospectableInterface = QStringLiteral("org.freedesktop.DBus.Introspectable");

// Adds the fixed name as an argument of the error, beside its description.
QDBusMessage Unexpected(const QDBusMessage& Message, const QString& Description)
{
    QDBusMessage reply = Message.createErrorReply(QLatin1String(tl::ErrorUnexpected), Description);
    reply << QStringLiteral("TQxAgentCOM");
    return reply;
}

// The wrapping makes the value travel as a D-Bus object path instead of a plain string.
QVariant Path(const QString& P) { return QVariant::fromValue(QDBusObjectPath(P)); }

// The members that become a request with a Bool answer, with their arguments' signature.
const std::map<QString, QString>& BoolMembers()
{
    // A key is also the request name without its leading T: Member turns DropCall into TDropCall.
    // The value must match the D-Bus signature of the call exactly, and an empty one means no
    // arguments.
    static const std::map<QString, QString> members{
        {QStringLiteral("AcceptIncCall"), QString()},       {QStringLiteral("ActivateAgent"), QString()},
        {QStringLiteral("AlternateCalls"), QString()},      {QStringLiteral("ChangeContactData"), QStringLiteral("ss")},
        {QStringLiteral("MakeConference"), QString()},      {QStringLiteral("CreateCall"), QStringLiteral("s")},
        {QStringLiteral("DropCall"), QString()},            {QStringLiteral("InitiateInquiry"), QStringLiteral("s")},
        {QStringLiteral("MuteCall"), QString()},            {QStringLiteral("PauseAgent"), QString()},
        {QStringLiteral("RetrieveCall"), QString()},        {QStringLiteral("StartRecord"), QString()},
        {QStringLiteral("StopRecord"), QString()},          {QStringLiteral("TransferCall"), QString()},
        {QStringLiteral("UnmuteCall"), QString()},          {QStringLiteral("MethodEnabled"), QStringLiteral("i")},
        {QStringLiteral("SendDTMF"), QStringLiteral("s")},  {QStringLiteral("ParkCall"), QString()},
        {QStringLiteral("ActivateContact"), QStringLiteral("i")}, {QStringLiteral("DropContact"), QString()},
    };
    return members;
}

} // namespace

// The cookies advised on one object, read by its event thread.
struct TAgentBus::TSinks {
    // Needed because Advise and Unadvise change the set while the event thread looks at it.
    std::mutex Lock;
    // For sending, it matters only whether the set is empty: two cookies still mean one signal per
    // event.
    std::set<uint> Cookies;
    // Counts up from 1, so the next Advise does not hand out a cookie that was just given back.
    uint NextCookie = 1;
};

// Takes the messages for the root and the paths below it and puts them in the queue. Returning
// true tells Qt that the message is dealt with, so the reply that RunPosted sends later is the
// only one.
class TAgentBus::TNode : public QDBusVirtualObject {
public:
    explicit TNode(TAgentBus* Bus) : QDBusVirtualObject(Bus), FBus(Bus) {}
    // Stays empty because introspection calls also arrive in handleMessage, and Answer and Member
    // reply to them with the XML.
    QString introspect(const QString&) const override { return QString(); }
    bool handleMessage(const QDBusMessage& Message, const QDBusConnection& Connection) override
    {
        FBus->Post(Message, Connection);
        return true;
    }

private:
    // Not owned: the bus is the node's QObject parent and deletes the node.
    TAgentBus* FBus;
};

// No connection has the name given here, so FConnection starts out disconnected and becomes usable
// in Register.
TAgentBus::TAgentBus(TCOMPort& Port, bool ByBus, QObject* Parent)
    : QObject(Parent), FPort(Port), FByBus(ByBus), FConnection(QStringLiteral("ixo-agent-bus-none"))
{
}

TAgentBus::~TAgentBus()
{
    // Comes first so that no new calls arrive while the objects are being ended.
    Unregister();
    // Each pass erases the entry it names, so begin() is fetched anew and the loop comes to an
    // end. The last pass may also send TSaveOnClose and emit LastObjectReleased.
    while (!FObjects.empty())
        BeforeDestruction(FObjects.begin()->first);
}

bool TAgentBus::Register(QDBusConnection Connection)
{
    // A second call while registered succeeds and ignores the connection passed in.
    if (FRegistered)
        return true;
    // The node outlives Unregister and is used again by a later Register.
    if (!FNode)
        FNode = new TNode(this);
    // SubPath sends the calls for every path below the root to this one node, which is why the
    // numbered objects are not registered one by one.
    if (!Connection.registerVirtualObject(Root, FNode, QDBusConnection::SubPath))
        return false;
    // Tells when a client drops off the bus without calling Release. The slot is found by its text
    // at run time, so its name and parameters must match the declaration.
    Connection.connect(QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                       QStringLiteral("org.freedesktop.DBus"), QStringLiteral("NameOwnerChanged"), this,
                       SLOT(NameOwnerChanged(QString, QString, QString)));
    FConnection = Connection;
    FRegistered = true;
    return true;
}

// Takes the tree off the bus but leaves the entries in FObjects; the destructor ends those.
void TAgentBus::Unregister()
{
    if (!FRegistered)
        return;
    FConnection.disconnect(QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                           QStringLiteral("org.freedesktop.DBus"), QStringLiteral("NameOwnerChanged"), this,
                           SLOT(NameOwnerChanged(QString, QString, QString)));
    FConnection.unregisterObject(Root, QDBusConnection::UnregisterTree);
    FRegistered = false;
}

void TAgentBus::Post(const QDBusMessage& Message, const QDBusConnection& Connection)
{
    {
        // The inner block releases the lock before the queued call is made.
        std::lock_guard<std::mutex> l(FPostedLock);
        FPosted.emplace_back(Message, Connection);
    }
    // One queued call goes out for each stored message, and it runs from the event loop of this
    // object's thread, not inside handleMessage. The method is looked up by name, so it must
    // remain known to Qt's meta-object system.
    QMetaObject::invokeMethod(this, "RunPosted", Qt::QueuedConnection);
}

void TAgentBus::RunPosted()
{
    std::unique_lock<std::mutex> l(FPostedLock);
    if (FPosted.empty())
        return;
    // Both parts are copied out because pop_front destroys the element.
    const QDBusMessage message = FPosted.front().first;
    QDBusConnection connection = FPosted.front().second;
    FPosted.pop_front();
    // Released before Answer, which can wait for the port to respond; holding it would block Post
    // for that long.
    l.unlock();
    QDBusMessage reply = Answer(message);
    // Answer gives back an invalid message when the path names no object, and it becomes an
    // UnknownObject error here.
    if (reply.type() == QDBusMessage::InvalidMessage)
        reply = message.createErrorReply(QDBusError::UnknownObject, QStringLiteral("No object at ") + message.path());
    // A caller that asked for no reply gets none, but its call has been carried out.
    if (message.isReplyRequired())
        connection.send(reply);
}

void TAgentBus::NameOwnerChanged(const QString& Name, const QString&, const QString& NewOwner)
{
    // An empty new owner means that the name has left the bus. Names starting with a colon are the
    // unique ones given to connections, and the Owner of an object is such a name.
    if (!NewOwner.isEmpty() || !Name.startsWith(QLatin1Char(':')))
        return;
    // The ids are collected first because BeforeDestruction erases from FObjects, which would
    // invalidate the iterator of the running loop.
    std::vector<quint64> gone;
    for (const auto& [id, o] : FObjects)
        if (o.Owner == Name)
            gone.push_back(id);
    for (quint64 id : gone)
        BeforeDestruction(id);
}

// Ends one object, and with the last one tells the program that no client object is left. An
// unknown id does nothing, so ending the same object twice is harmless.
void TAgentBus::BeforeDestruction(quint64 Id)
{
    auto it = FObjects.find(Id);
    if (it == FObjects.end())
        return;
    // The copy shares ownership of the link, which is still needed after the entry is erased.
    TObj obj = it->second;
    FObjects.erase(it);
    {
        std::lock_guard<std::mutex> l(FPort.GlobalLock());
        FPort.Remove(obj.Link);
        obj.Link->Events->SignalStop();
    }
    if (!FObjects.empty())
        return;
    // The save request goes out once the last object is gone, when FByBus is set and the link was
    // not marked as terminating. Its answer is ignored.
    if (FByBus && !obj.Link->Terminating) {
        // The lock ends with this block, before the signal below is emitted, so a directly
        // connected slot can take the same mutex without a deadlock.
        std::lock_guard<std::mutex> l(FPort.GlobalLock());
        FPort.COMCall(std::make_unique<TCOMRequest>(QStringLiteral("TSaveOnClose")));
    }
    Q_EMIT LastObjectReleased();
}

QDBusMessage TAgentBus::Answer(const QDBusMessage& Message)
{
    // "/TQxAgentCOM/7" gives the two parts "TQxAgentCOM" and "7"; the root gives one.
    const QStringList parts = Message.path().split(QLatin1Char('/'), Qt::SkipEmptyParts);
    const QString iface = Message.interface();
    if (parts.size() == 1) {
        if (iface == IntrospectableInterface) {
            QStringList children;
            // A client sees just its own objects among the children.
            for (const auto& [id, o] : FObjects)
                if (o.Owner == Message.service())
                    children << QString::number(id);
            return Message.createReply(tl::NodeXml({QLatin1String(tl::ClassFactory)}, children));
        }
        // D-Bus lets a caller leave out the interface, so an empty one is accepted too.
        if ((iface.isEmpty() || iface == QLatin1String(tl::ClassFactory)) && Message.member() == QStringLiteral("CreateInstance")
            && Message.arguments().isEmpty()) {
            // Numbers count up and are not given back, so an old path does not come to mean a
            // newer object.
            const quint64 id = FNextId++;
            const QString path = Root + QLatin1Char('/') + QString::number(id);
            auto sinks = std::make_shared<TSinks>();
            const QString owner = Message.service();
            QDBusConnection conn = FConnection;
            // Captures copies and not this, since it is called by the link and may run while the
            // map entry or FConnection changes.
            auto fire = [sinks, owner, path, conn](const TAgentCOMEvent& E) {
                {
                    // The lock covers the check alone, so sending does not hold up Advise. An
                    // event that has passed the check can still go out just after the last
                    // Unadvise.
                    std::lock_guard<std::mutex> l(sinks->Lock);
                    if (sinks->Cookies.empty())
                        return;
                }
                QString name;
                QVariantList args;
                // Chooses the signal name and its arguments; their order and types form the
                // signature the client receives.
                switch (E.Event) {
                case TEventType::etStateChanged: name = QStringLiteral("OnStateChanged"); break;
                case TEventType::etVistrel:
                    name = QStringLiteral("OnVistrel");
                    args << Path(E.FPopContactPath) << E.FPopReason;
                    break;
                case TEventType::etOperationFailed:
                    name = QStringLiteral("OnOperationFailed");
                    args << E.FMOpFailedFunct << E.FMOpFailedReason << E.FMOpFailedErrorId;
                    break;
                case TEventType::etUnregister:
                    name = QStringLiteral("OnUnregister");
                    args << E.FUnRegReason;
                    break;
                case TEventType::etAcceptIncCallInitiated: name = QStringLiteral("OnAcceptIncCallInitiated"); break;
                }
                // A targeted signal reaches the owner alone instead of being broadcast to the bus.
                QDBusMessage signal = QDBusMessage::createTargetedSignal(owner, path, QLatin1String(tl::IQxAgentCOMEvents), name);
                signal.setArguments(args);
                QDBusConnection(conn).send(signal);
            };
            TObj obj{owner, std::make_shared<TCOMObjectLink>(fire), sinks};
            {
                // The terminating flag is read and the link added under one hold of the lock, so
                // no other holder can act between the two steps.
                std::lock_guard<std::mutex> l(FPort.GlobalLock());
                obj.Link->Terminating = FPort.Terminating();
                FPort.Add(obj.Link);
            }
            FObjects[id] = obj;
            return Message.createReply(Path(path));
        }
        return Message.createErrorReply(QDBusError::UnknownMethod, Message.member());
    }
    bool ok = false;
    // A deeper path or a part that is not a number leaves ok false, and the call ends as an
    // unknown object.
    const quint64 id = parts.size() == 2 ? parts.at(1).toULongLong(&ok) : 0;
    auto it = ok ? FObjects.find(id) : FObjects.end();
    if (it == FObjects.end())
        return QDBusMessage();
    // Every call is compared with the creator's bus name, so knowing a path is not enough to use
    // the object.
    if (it->second.Owner != Message.service())
        return Message.createErrorReply(QDBusError::AccessDenied, QStringLiteral("%1 belongs to another client").arg(Message.path()));
    return Member(Message, it->second);
}

// Works through the interfaces in turn. A call without an interface is tried against the member
// names of each group except introspection and properties, which must be named. Other interfaces
// are refused before the agent's own methods are reached.
QDBusMessage TAgentBus::Member(const QDBusMessage& Message, TObj& Obj)
{
    const QString iface = Message.interface();
    const QString member = Message.member();
    const QVariantList args = Message.arguments();
    const QString signature = Message.signature();
    if (iface == IntrospectableInterface)
        return Message.createReply(tl::NodeXml({QLatin1String(tl::IQxAgentCOM), QLatin1String(tl::IQxAgentCOMEvents),
                                                QLatin1String(tl::ObjectInterface), QLatin1String(tl::ConnectionPoint)}));
    if ((iface.isEmpty() || iface == QLatin1String(tl::ObjectInterface)) && member == QStringLiteral("Release")) {
        // TObj does not hold its number, so it is read from the path again; Answer has already
        // checked it.
        const quint64 id = Message.path().section(QLatin1Char('/'), -1).toULongLong();
        // Erases the map entry that Obj refers to, so Obj must not be used after this call.
        BeforeDestruction(id);
        return Message.createReply();
    }
    if (iface.isEmpty() || iface == QLatin1String(tl::ConnectionPoint)) {
        if (member == QStringLiteral("Advise") && args.isEmpty()) {
            std::lock_guard<std::mutex> l(Obj.Sinks->Lock);
            const uint cookie = Obj.Sinks->NextCookie++;
            Obj.Sinks->Cookies.insert(cookie);
            return Message.createReply(QVariant::fromValue(cookie));
        }
        if (member == QStringLiteral("Unadvise") && signature == QStringLiteral("u")) {
            std::lock_guard<std::mutex> l(Obj.Sinks->Lock);
            // Erase returns how many cookies it removed; zero means an unknown one or one already
            // given back.
            if (!Obj.Sinks->Cookies.erase(args.at(0).toUInt()))
                return Unexpected(Message, QStringLiteral("No such connection: %1").arg(args.at(0).toUInt()));
            return Message.createReply();
        }
    }
    if (iface == PropertiesInterface) {
        // value() gives an empty QVariant for a missing argument, so a call with too few of them
        // ends in an error reply.
        const QString name = args.value(1).toString();
        if (args.value(0).toString() != QLatin1String(tl::IQxAgentCOM))
            return Message.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.UnknownInterface"), args.value(0).toString());
        if (member == QStringLiteral("Get")) {
            // Held for the whole read, including the COMCall below; the other calls of COMCall in
            // this file are also made with this lock held.
            std::lock_guard<std::mutex> l(FPort.GlobalLock());
            QVariant v;
            if (name == QStringLiteral("ContactCount"))
                v = FPort.ContactList().Count();
            else if (name == QStringLiteral("RunningContact"))
                v = Path(TContactBus::PathOf(FPort.ContactList().RunningContact().get()));
            else if (name == QStringLiteral("AgentStatus"))
                v = FPort.AgentStatus();
            else if (name == QStringLiteral("MainWinVisible")) {
                if (Obj.Link->Terminating)
                    v = false;
                else {
                    // An empty reply means that no answer came within WaitMs, which the client
                    // sees as an error and not as false.
                    auto reply = FPort.COMCall(std::make_unique<TCOMRequest>(QStringLiteral("TGetMainWinVisible")));
                    if (!reply)
                        return Unexpected(Message, QStringLiteral("Ixo Vazad did not answer the request within %1 ms").arg(FPort.WaitMs()));
                    v = reply->FRetVal;
                }
            } else
                return Message.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.UnknownProperty"), name);
            // The standard Get call returns a variant, hence the extra QDBusVariant around the
            // value.
            return Message.createReply(QVariant::fromValue(QDBusVariant(v)));
        }
        if (member == QStringLiteral("Set")) {
            if (name != QStringLiteral("MainWinVisible"))
                return Message.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.PropertyReadOnly"), name);
            const QVariant v = args.value(2).value<QDBusVariant>().variant();
            // The type must be exactly bool; a number or text is refused rather than converted.
            if (v.metaType() != QMetaType::fromType<bool>())
                return Message.createErrorReply(QDBusError::InvalidArgs, QStringLiteral("MainWinVisible takes a Boolean"));
            // Must be reached without the global lock, since CallBool takes it and std::mutex
            // cannot be locked twice by one thread. The result is dropped because Set has an empty
            // reply.
            return CallBool(Message, Obj, QStringLiteral("TSetMainWinVisible"), {v}, true);
        }
        if (member == QStringLiteral("GetAll"))
            return Message.createErrorReply(QDBusError::NotSupported, QStringLiteral("Read the properties one by one"));
    }
    if (!iface.isEmpty() && iface != QLatin1String(tl::IQxAgentCOM))
        return Message.createErrorReply(QDBusError::UnknownMethod, member);
    // Answers at once when the port can already tell, or with false while shutting down. Otherwise
    // the block ends and frees the lock, and the call goes on as a request through the map below.
    if (member == QStringLiteral("MethodEnabled") && signature == QStringLiteral("i")) {
        std::lock_guard<std::mutex> l(FPort.GlobalLock());
        bool enabled = false;
        if (Obj.Link->Terminating || FPort.MethodEnabledNow(args.at(0).toInt(), enabled))
            return Message.createReply(enabled);
    }
    auto b = BoolMembers().find(member);
    if (b != BoolMembers().end()) {
        // Checked here, so the request receives the number and types of arguments that the map
        // lists.
        if (signature != b->second)
            return Message.createErrorReply(QDBusError::InvalidArgs, QStringLiteral("%1 takes (%2)").arg(member, b->second));
        return CallBool(Message, Obj, QStringLiteral("T") + member, args, false);
    }
    if (member == QStringLiteral("ShowURL") && signature == QStringLiteral("sss"))
        return CallBool(Message, Obj, QStringLiteral("TShowURL"), args, true);
    if (member == QStringLiteral("AddCallback") && signature == QStringLiteral("ddsssississs"))
        return AddCallback(Message, Obj);
    if (member == QStringLiteral("ContactById") && signature == QStringLiteral("s")) {
        std::lock_guard<std::mutex> l(FPort.GlobalLock());
        return Message.createReply(Path(TContactBus::PathOf(FPort.ContactList().GetContactById(args.at(0).toString()).get())));
    }
    if (member == QStringLiteral("Contacts") && signature == QStringLiteral("i")) {
        std::lock_guard<std::mutex> l(FPort.GlobalLock());
        return Message.createReply(Path(TContactBus::PathOf(FPort.ContactList().GetContact(args.at(0).toInt()).get())));
    }
    return Message.createErrorReply(QDBusError::UnknownMethod, QStringLiteral("No method %1 (%2)").arg(member, signature));
}

// Sends one request and replies with its Bool. During shutdown the port is not asked and the
// result is false. With DropResult the reply is empty, so the client cannot tell a refusal from
// success, but a timeout is still an error.
QDBusMessage TAgentBus::CallBool(const QDBusMessage& Message, TObj& Obj, const QString& Request, const QVariantList& Args,
                                 bool DropResult)
{
    std::lock_guard<std::mutex> l(FPort.GlobalLock());
    bool result = false;
    if (!Obj.Link->Terminating) {
        auto reply = FPort.COMCall(std::make_unique<TCOMRequest>(Request, Args));
        if (!reply)
            return Unexpected(Message, QStringLiteral("Ixo Vazad did not answer the request within %1 ms").arg(FPort.WaitMs()));
        result = reply->FRetVal;
    }
    return DropResult ? Message.createReply() : Message.createReply(result);
}

// Unlike CallBool, this reports each kind of failure as an error: shutdown, no answer in time, and
// a refusal, which carries the text from the reply. An empty reply therefore means that the
// callback was accepted.
QDBusMessage TAgentBus::AddCallback(const QDBusMessage& Message, TObj& Obj)
{
    std::lock_guard<std::mutex> l(FPort.GlobalLock());
    if (Obj.Link->Terminating)
        return Unexpected(Message, QStringLiteral("Ixo Vazad is shutting down"));
    auto reply = FPort.COMCall(std::make_unique<TCOMRequest>(QStringLiteral("TAddCallback"), Message.arguments()));
    if (!reply)
        return Unexpected(Message, QStringLiteral("Ixo Vazad did not answer the request within %1 ms").arg(FPort.WaitMs()));
    if (!reply->FRetVal)
        return Unexpected(Message, reply->FErrMsg);
    return Message.createReply();
}
