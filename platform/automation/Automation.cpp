/*
 * Serves QObjects as automation objects, created by program identifier and called by method name,
 * within the process or over the D-Bus session bus. CreateOleObject hands out a TLocalObject when
 * a server in this process has registered the class, and a TBusClient otherwise; both routes find
 * the method with FindMethod and end in InvokeMethod. Calls from other threads wait in
 * TLink::Posted until the event loop of the server's thread runs them. Server, local clients and
 * bus object share the TLink, whose Server pointer the server's destructor clears under the lock
 * while waking the callers. The last part writes and removes the activation files by which the bus
 * starts the program.
 */
#include "platform/automation/Automation.h"

#include <unistd.h>

#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMetaMethod>
#include <QMetaProperty>
#include <QPointer>
#include <QRegularExpression>
#include <QSaveFile>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <vector>

namespace automation {

namespace {

const QString PropertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");
const QString IntrospectableInterface = QStringLiteral("org.freedesktop.DBus.Introspectable");

// The meta-object system stores normalized type names, in which "const T&" has become plain "T". A
// "&" still there therefore marks a reference the method can write to.
bool IsOutParameter(const QByteArray& TypeName) { return TypeName.endsWith('&'); }

// Looks the type up by its name without the "&", so "QString&" gives QString. The result is
// invalid when the name is not known to the meta-type system; InvokeMethod refuses such a method.
QMetaType ParameterType(const QMetaMethod& M, int I)
{
    QByteArray name = M.parameterTypes().at(I);
    if (IsOutParameter(name))
        name.chop(1);
    return QMetaType::fromName(name);
}

bool IsVariantType(QMetaType T) { return T == QMetaType::fromType<QVariant>(); }

// Callers supply only the in parameters, so a method taking (int, QString&) counts as one argument
// here and in FindMethod.
int InCount(const QMetaMethod& M)
{
    int n = 0;
    for (const QByteArray& t : M.parameterTypes())
        if (!IsOutParameter(t))
            ++n;
    return n;
}

// The public slot or invokable method of that name taking InArgs in parameters; with InArgs < 0
// the first of that name.
QMetaMethod FindMethod(const QMetaObject* Mo, const QString& Name, int InArgs)
{
    const QByteArray name = Name.toLatin1();
    // Starting behind QObject's own methods keeps deleteLater and the like out of a client's
    // reach, while methods of classes between QObject and the object's class are still found.
    for (int i = QObject::staticMetaObject.methodCount(); i < Mo->methodCount(); ++i) {
        const QMetaMethod m = Mo->method(i);
        if (m.access() != QMetaMethod::Public
            || (m.methodType() != QMetaMethod::Slot && m.methodType() != QMetaMethod::Method))
            continue;
        // Overloads are told apart by the number of in parameters alone. With two of the same
        // number the lower index wins, which means a base class's before a derived one's.
        if (m.name() == name && (InArgs < 0 || InCount(m) == InArgs))
            return m;
    }
    return QMetaMethod();
}

// Storage of one argument of a meta call, made of and read back into a QVariant.
class TArgSlot {
public:
    TArgSlot() = default;
    // Makes a default value for a return value or an out parameter, which the called method then
    // overwrites. A QVariant needs no allocation, because the slot's own FVariant serves as the
    // storage.
    explicit TArgSlot(QMetaType Type) : FType(Type)
    {
        if (IsVariantType(Type))
            FData = &FVariant;
        else
            FData = Type.create();
    }
    // Makes an in argument, converting the value when its type differs. If the conversion fails
    // FData stays null, Valid() is false and InvokeMethod reports the wrong type.
    TArgSlot(QMetaType Type, const QVariant& Value) : FType(Type)
    {
        if (IsVariantType(Type)) {
            FVariant = Value;
            FData = &FVariant;
            return;
        }
        QVariant v = Value;
        if (v.metaType() != Type && !v.convert(Type))
            return;
        FData = Type.create(v.constData());
    }
    ~TArgSlot()
    {
        // FVariant is a member and destroys itself; only storage that came from FType.create may
        // be given to destroy.
        if (FData && FData != &FVariant)
            FType.destroy(FData);
    }
    // A copy would share the allocated storage and free it twice, or point at the FVariant of
    // another slot.
    TArgSlot(const TArgSlot&) = delete;
    TArgSlot& operator=(const TArgSlot&) = delete;

    bool Valid() const { return FData != nullptr; }
    void* Data() const { return FData; }
    QVariant Value() const
    {
        if (!FData)
            return QVariant();
        // A QVariant parameter is handed back as it is. Going through the type and pointer
        // constructor would wrap it in a second QVariant.
        return FData == &FVariant ? FVariant : QVariant(FType, FData);
    }

private:
    QMetaType FType;
    void* FData = nullptr;
    QVariant FVariant;
};

// Calls M on the current thread and returns the method's result first, then the out parameters in
// their declared order. For "bool Get(int, QString&)" and In = {5}, argv has three entries
// (result, int, QString) and the returned list is {bool, QString}. A void method still gets its
// first entry, an invalid QVariant, so out parameters start at index 1 in either case.
QVariantList InvokeMethod(QObject* Obj, const QMetaMethod& M, const QVariantList& In)
{
    const int count = M.parameterCount();
    std::vector<std::unique_ptr<TArgSlot>> args;
    std::vector<void*> argv(static_cast<size_t>(count) + 1, nullptr);
    std::unique_ptr<TArgSlot> ret;
    if (M.returnMetaType().isValid() && M.returnMetaType().id() != QMetaType::Void) {
        ret = std::make_unique<TArgSlot>(M.returnMetaType());
        argv[0] = ret->Data();
    }
    // Counts in parameters only, while i counts all of them: in (QString&, int) the int is
    // parameter 2 but takes In[0].
    int in = 0;
    for (int i = 0; i < count; ++i) {
        const QMetaType type = ParameterType(M, i);
        if (!type.isValid())
            throw EAutomationError(QStringLiteral("%1: parameter %2 has a type that cannot be passed")
                                       .arg(QString::fromLatin1(M.name()))
                                       .arg(i + 1));
        if (IsOutParameter(M.parameterTypes().at(i)))
            args.push_back(std::make_unique<TArgSlot>(type));
        else {
            args.push_back(std::make_unique<TArgSlot>(type, In.value(in)));
            // Moves on before the check, so the message below numbers the arguments from 1.
            ++in;
            if (!args.back()->Valid())
                throw EAutomationError(QStringLiteral("%1: argument %2 has the wrong type")
                                           .arg(QString::fromLatin1(M.name()))
                                           .arg(in));
        }
        argv[static_cast<size_t>(i) + 1] = args.back()->Data();
    }
    // The method's own exceptions leave here as EAutomationError with their text kept, so a caller
    // sees the same kind of error as for a wrong argument.
    try {
        // metacall goes straight to the method without looking at the object's thread, so the
        // caller has to be on that thread already.
        QMetaObject::metacall(Obj, QMetaObject::InvokeMetaMethod, M.methodIndex(), argv.data());
    } catch (const Exception& e) {
        throw EAutomationError(e.Message());
    } catch (const std::exception& e) {
        throw EAutomationError(QString::fromLocal8Bit(e.what()));
    }
    QVariantList result;
    result << (ret ? ret->Value() : QVariant());
    for (int i = 0; i < count; ++i)
        if (IsOutParameter(M.parameterTypes().at(i)))
            result << args[static_cast<size_t>(i)]->Value();
    return result;
}

// What a bus method receives for a value: variants unwrapped, structures as sent.
QVariant FromBus(const QVariant& V)
{
    if (V.metaType() == QMetaType::fromType<QDBusVariant>())
        return FromBus(V.value<QDBusVariant>().variant());
    return V;
}

// A value for the bus: an empty variant goes as the empty text, which is what the objects mean
// by "no value".
QVariant ToBusVariant(const QVariant& V)
{
    return QVariant::fromValue(QDBusVariant(V.isValid() ? V : QVariant(QString())));
}

// Gives the type code shown in introspection. QVariant takes the default "v", which agrees with
// the QDBusVariant that ToBusVariant makes of it for the reply.
QString BusSignature(QMetaType T)
{
    switch (T.id()) {
    case QMetaType::Bool: return QStringLiteral("b");
    case QMetaType::Int: return QStringLiteral("i");
    case QMetaType::UInt: return QStringLiteral("u");
    case QMetaType::LongLong: return QStringLiteral("x");
    case QMetaType::ULongLong: return QStringLiteral("t");
    case QMetaType::Double: return QStringLiteral("d");
    case QMetaType::QString: return QStringLiteral("s");
    case QMetaType::QStringList: return QStringLiteral("as");
    case QMetaType::QByteArray: return QStringLiteral("ay");
    default: return QStringLiteral("v");
    }
}

// A class without the class info gets a name made from its C++ name: a::TFoo becomes
// "local.a.TFoo". Answer compares incoming interface names with this same result, so introspection
// and dispatch stay in step.
QString InterfaceOf(const QMetaObject* Mo)
{
    const int i = Mo->indexOfClassInfo("D-Bus Interface");
    return i >= 0 ? QString::fromLatin1(Mo->classInfo(i).value())
                  : QStringLiteral("local.") + QString::fromLatin1(Mo->className()).replace(QStringLiteral("::"), QStringLiteral("."));
}

// Works from the meta-object alone and touches no object, which is why introspect may call it on
// the bus's thread.
QString IntrospectObject(const QMetaObject* Mo)
{
    QString xml = QStringLiteral("  <interface name=\"%1\">\n").arg(InterfaceOf(Mo));
    QStringList seen;
    for (int i = QObject::staticMetaObject.methodCount(); i < Mo->methodCount(); ++i) {
        const QMetaMethod m = Mo->method(i);
        if (m.access() != QMetaMethod::Public
            || (m.methodType() != QMetaMethod::Slot && m.methodType() != QMetaMethod::Method))
            continue;
        const QString name = QString::fromLatin1(m.name());
        // Overloads share one entry, described by the first of them. FindMethod still reaches the
        // others by their number of in parameters.
        if (seen.contains(name))
            continue;
        seen << name;
        xml += QStringLiteral("    <method name=\"%1\">\n").arg(name);
        const QList<QByteArray> names = m.parameterNames();
        for (int a = 0; a < m.parameterCount(); ++a)
            if (!IsOutParameter(m.parameterTypes().at(a)))
                xml += QStringLiteral("      <arg name=\"%1\" type=\"%2\" direction=\"in\"/>\n")
                           .arg(QString::fromLatin1(names.at(a)), BusSignature(ParameterType(m, a)));
        // The return value comes before the out parameters because Answer puts its reply together
        // in that order.
        if (m.returnMetaType().isValid() && m.returnMetaType().id() != QMetaType::Void)
            xml += QStringLiteral("      <arg type=\"%1\" direction=\"out\"/>\n").arg(BusSignature(m.returnMetaType()));
        for (int a = 0; a < m.parameterCount(); ++a)
            if (IsOutParameter(m.parameterTypes().at(a)))
                xml += QStringLiteral("      <arg name=\"%1\" type=\"%2\" direction=\"out\"/>\n")
                           .arg(QString::fromLatin1(names.at(a)), BusSignature(ParameterType(m, a)));
        xml += QStringLiteral("    </method>\n");
    }
    // The properties are declared read-only, in line with Answer, which serves Get and GetAll and
    // refuses other members of that interface.
    for (int i = QObject::staticMetaObject.propertyCount(); i < Mo->propertyCount(); ++i) {
        const QMetaProperty p = Mo->property(i);
        xml += QStringLiteral("    <property name=\"%1\" type=\"%2\" access=\"read\"/>\n")
                   .arg(QString::fromLatin1(p.name()), BusSignature(p.metaType()));
    }
    return xml + QStringLiteral("  </interface>\n");
}

// Takes the part behind the last dot and replaces what a D-Bus path element may not contain:
// "App.My-Class" gives "My_Class". Without a dot the whole text is used, and a text ending in a
// dot gives "object", since a path element cannot be empty.
QString ClassPart(const QString& ProgId)
{
    QString name = ProgId.mid(ProgId.lastIndexOf(QLatin1Char('.')) + 1);
    name.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9_]")), QStringLiteral("_"));
    return name.isEmpty() ? QStringLiteral("object") : name;
}

// The class factory's path: "/" and the class's name, as "/TQxVistrel".
QString FactoryPath(const QString& ProgId) { return QLatin1Char('/') + ClassPart(ProgId); }

// One call carried over to the server's thread.
struct TCall {
    // Guards the fields below; Done is signalled when Finished or Cancelled becomes true.
    std::mutex Lock;
    std::condition_variable Done;
    // Either flag ends the caller's wait. A call cancelled while its method runs may become
    // Finished as well, later on; the shared pointer in the posted closure keeps this structure
    // alive for that.
    bool Finished = false;
    bool Cancelled = false;
    // Empty means success, so a failure without a text of its own has to be given one.
    QString Error;
    QVariantList Result;
};

} // namespace

QVariantList InvokeByName(QObject* Obj, const QString& Method, const QVariantList& In)
{
    const QMetaMethod m = FindMethod(Obj->metaObject(), Method, static_cast<int>(In.size()));
    if (!m.isValid()) {
        // The second search, by name only, just decides which error is true: the method is there
        // but takes another number of arguments, or there is no such method.
        if (FindMethod(Obj->metaObject(), Method, -1).isValid())
            throw EAutomationError(QStringLiteral("%1: wrong number of arguments (%2)").arg(Method).arg(In.size()));
        throw EAutomationError(QStringLiteral("Unknown method %1").arg(Method));
    }
    return InvokeMethod(Obj, m, In);
}

// --- The process's own servers -------------------------------------------------------------------

// Shared by a server and the in-process clients of its objects; outlives both.
struct TAutomationServer::TLink {
    // Guards all fields here. The server's destructor and CallsWaiting take a TCall's Lock while
    // holding this one, so code holding a TCall's Lock must not ask for this one, or two threads
    // could block each other.
    std::mutex Lock;
    TAutomationServer* Server = nullptr; // null once the server is gone
    // Weak, so that a call goes away with its caller and its closure. Marshal sweeps out the
    // expired entries whenever it adds one.
    std::vector<std::weak_ptr<TCall>> Pending;
    // Calls other threads hand to the server's thread. They pass through this lock, not inside
    // the event that wakes the thread: Qt's event queue is invisible to the thread sanitizer, so
    // a call's captures handed over inside an event look like a race to it.
    std::deque<std::function<void()>> Posted;
    // The class of every object, for the bus's introspection, which runs on the bus's thread.
    std::map<quint64, const QMetaObject*> Classes;
    // The program identifier of each class factory's path below the root ("TQxVistrel").
    std::map<QString, QString> Factories;
};

namespace {

// With Link->Lock held and the server alive: Call runs on the server's thread from its event loop,
// in the order posted. Dropped when the server goes first.
void PostLocked(TAutomationServer::TLink& Link, std::function<void()> Call)
{
    // One wake-up event goes out for each queued call, and RunPosted takes one call for each
    // event, which keeps the order. The caller's lock keeps the server from being cleared between
    // the check and this wake-up.
    Link.Posted.push_back(std::move(Call));
    QMetaObject::invokeMethod(Link.Server, "RunPosted", Qt::QueuedConnection);
}

// Guards the map below, which finds a server in this process by the lower-case program identifier.
// Its links are weak, so the map does not keep the link of an ended server alive.
std::mutex GLocalLock;
std::map<QString, std::weak_ptr<TAutomationServer::TLink>>& LocalClasses()
{
    static std::map<QString, std::weak_ptr<TAutomationServer::TLink>> classes;
    return classes;
}

} // namespace

// Client side of an object living in a server of this process. It holds no QObject, only an id
// shared with the queued closures: 0 until the first Invoke makes the object, then the key into
// the server's objects. Marshal carries each call to the server's thread and waits there for the
// outcome, and Cancel may end that wait from another thread.
class TLocalObject : public IAutomationObject {
public:
    using TLink = TAutomationServer::TLink;

    // The object itself is made by the first call, on the server's thread: creating it here
    // would wait for that thread before the caller could cancel anything.
    TLocalObject(std::shared_ptr<TLink> Link, const QString& ProgId)
        : FLink(std::move(Link)), FProgId(ProgId), FId(std::make_shared<quint64>(0))
    {
    }

    ~TLocalObject() override
    {
        // The id is read on the server's thread, after any call still queued there.
        auto release = [link = FLink, id = FId] {
            TAutomationServer* s = nullptr;
            {
                std::lock_guard<std::mutex> l(link->Lock);
                s = link->Server;
            }
            // The id is still 0 when no call was made, and then there is nothing to release. The
            // link's lock is free again at this point because ReleaseObject takes it itself.
            if (s && *id)
                s->ReleaseObject(*id);
        };
        // Held through PostLocked, so the server cannot end between the test and the posting.
        std::unique_lock<std::mutex> l(FLink->Lock);
        TAutomationServer* server = FLink->Server;
        if (!server)
            return;
        if (QThread::currentThread() == server->thread()) {
            // release takes the same lock, which is not recursive; keeping it here would block the
            // thread on itself.
            l.unlock();
            release();
        } else
            PostLocked(*FLink, release);
    }

    QVariantList Invoke(const QString& Method, const QVariantList& In) override
    {
        // Everything is captured by value: after a Cancel the caller returns and its arguments are
        // gone, while the closure may still be queued or running.
        return Marshal([id = FId, progId = FProgId, Method, In](TAutomationServer& S) {
            // The empty owner marks an object made in the process. NameOwnerChanged passes on only
            // names starting with ":", so a client leaving the bus does not release it.
            if (!*id)
                *id = S.CreateObject(progId, QString());
            QObject* obj = S.Object(*id);
            // An id that was given once is kept, so a released object leads to this error and not
            // to a fresh object with its state lost.
            if (!obj)
                throw EAutomationError(QStringLiteral("The automation object no longer exists"));
            return InvokeByName(obj, Method, In);
        });
    }

    // Ends the wait, not the method: one that has begun runs on and its result is dropped, one
    // still queued is skipped. FCancelled is not reset, so later calls on this object are refused
    // as well.
    void Cancel() override
    {
        std::lock_guard<std::mutex> l(FCurrentLock);
        FCancelled = true;
        if (FCurrent) {
            std::lock_guard<std::mutex> lc(FCurrent->Lock);
            FCurrent->Cancelled = true;
            FCurrent->Error = QStringLiteral("The call was cancelled");
            FCurrent->Done.notify_all();
        }
    }

private:
    using TBody = std::function<QVariantList(TAutomationServer&)>;

    // Runs Body on the server's thread and returns its result or throws its error. On that thread
    // it is a plain call; from another one Body is posted, and the caller sleeps until it has
    // finished, was cancelled or the server ended.
    QVariantList Marshal(const TBody& Body)
    {
        auto call = std::make_shared<TCall>();
        {
            // The test of FCancelled and the setting of FCurrent share one lock, so a Cancel at
            // the same moment is either seen here or finds the call and wakes it.
            std::lock_guard<std::mutex> l(FCurrentLock);
            if (FCancelled)
                throw EAutomationError(QStringLiteral("The call was cancelled"));
            FCurrent = call;
        }
        // Clears FCurrent on every way out, exceptions included, so that a later Cancel does not
        // mark a call that is over.
        struct TClear {
            TLocalObject* Self;
            ~TClear()
            {
                std::lock_guard<std::mutex> l(Self->FCurrentLock);
                Self->FCurrent.reset();
            }
        } clear{this};

        TAutomationServer* direct = nullptr;
        {
            std::lock_guard<std::mutex> l(FLink->Lock);
            TAutomationServer* server = FLink->Server;
            if (!server)
                throw EAutomationError(QStringLiteral("The automation server has ended"));
            // Waiting on this thread for its own event loop would never end. The call is only
            // noted here and made once the lock is released, since CreateObject takes the link's
            // lock again.
            if (QThread::currentThread() == server->thread())
                direct = server;
            else {
                auto& pending = FLink->Pending;
                pending.erase(std::remove_if(pending.begin(), pending.end(),
                                             [](const std::weak_ptr<TCall>& w) { return w.expired(); }),
                              pending.end());
                // Lets the server's destructor find and wake this caller.
                pending.push_back(call);
                auto run = [link = FLink, call, Body] {
                        {
                            // A call cancelled while queued does not run at all. The lock is given
                            // back before Body starts, so that Cancel can get through while the
                            // method works.
                            std::lock_guard<std::mutex> lc(call->Lock);
                            if (call->Cancelled)
                                return;
                        }
                        TAutomationServer* s = nullptr;
                        {
                            std::lock_guard<std::mutex> ll(link->Lock);
                            s = link->Server;
                        }
                        QVariantList result;
                        QString error;
                        bool failed = false;
                        try {
                            // Thrown inside the try, so the ended server reaches the caller by the
                            // same road as an error of the method.
                            if (!s)
                                throw EAutomationError(QStringLiteral("The automation server has ended"));
                            result = Body(*s);
                        } catch (const Exception& e) {
                            failed = true;
                            error = e.Message();
                        } catch (const std::exception& e) {
                            failed = true;
                            error = QString::fromLocal8Bit(e.what());
                        }
                        // Result and flag change together under the lock, so the woken caller sees
                        // both. If it was cancelled meanwhile, Error keeps the cancellation text
                        // unless the method failed too.
                        std::lock_guard<std::mutex> lc(call->Lock);
                        call->Finished = true;
                        call->Result = std::move(result);
                        if (failed)
                            call->Error = error.isEmpty() ? QStringLiteral("The call failed") : error;
                        call->Done.notify_all();
                    };
                PostLocked(*FLink, [link = FLink, run] {
                    TAutomationServer* s = nullptr;
                    {
                        std::lock_guard<std::mutex> ll(link->Lock);
                        s = link->Server;
                    }
                    // A living server may be holding calls back, so it decides when run starts.
                    // Without a server run goes at once, only to report that.
                    if (s)
                        s->RunOrHold(run);
                    else
                        run();
                });
            }
        }
        if (direct)
            return Body(*direct);

        std::unique_lock<std::mutex> lc(call->Lock);
        // The condition is tested before sleeping, so a call finished between the posting and this
        // line is not missed. There is no time limit; Cancel and the server's destructor are the
        // other ways out.
        call->Done.wait(lc, [&] { return call->Finished || call->Cancelled; });
        // Not finished means cancelled or server ended, and Error says which. A finished call with
        // an error text throws too.
        if (!call->Finished || !call->Error.isEmpty())
            throw EAutomationError(call->Error);
        return call->Result;
    }

    std::shared_ptr<TLink> FLink;
    QString FProgId;
    std::shared_ptr<quint64> FId; // written and read on the server's thread only
    std::mutex FCurrentLock;
    std::shared_ptr<TCall> FCurrent;
    bool FCancelled = false;
};

// Counts calls from other threads that are queued, held or running. Calls made on the server's own
// thread and calls from the bus do not enter Pending and are not counted.
int TAutomationServer::CallsWaiting() const
{
    int waiting = 0;
    std::lock_guard<std::mutex> l(FLink->Lock);
    for (const auto& w : FLink->Pending) {
        if (auto call = w.lock()) {
            std::lock_guard<std::mutex> lc(call->Lock);
            if (!call->Finished && !call->Cancelled)
                ++waiting;
        }
    }
    return waiting;
}

// --- Objects on the bus --------------------------------------------------------------------------

class TAutomationServer::TBusObject : public QDBusVirtualObject {
public:
    // One object answers for the whole tree: "/" lists the factories, "/Class" is a factory and
    // "/Class/7" an object. The link is kept beside the server because introspect reads only what
    // the link's lock guards.
    explicit TBusObject(TAutomationServer* Server) : FServer(Server), FLink(Server->FLink) {}

    QString introspect(const QString& Path) const override
    {
        const QStringList parts = Path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
        if (parts.isEmpty()) {
            // The class factories, so that a bus browser finds them.
            QString nodes;
            std::lock_guard<std::mutex> l(FLink->Lock);
            for (const auto& f : FLink->Factories)
                nodes += QStringLiteral("  <node name=\"%1\"/>\n").arg(f.first);
            return nodes;
        }
        if (parts.size() == 1) {
            std::lock_guard<std::mutex> l(FLink->Lock);
            if (!FLink->Factories.count(parts.at(0)))
                return QString();
            return QStringLiteral("  <interface name=\"%1\">\n"
                                  "    <method name=\"CreateInstance\">\n"
                                  "      <arg name=\"Path\" type=\"o\" direction=\"out\"/>\n"
                                  "    </method>\n"
                                  "  </interface>\n")
                .arg(QLatin1String(FactoryInterface));
        }
        std::lock_guard<std::mutex> l(FLink->Lock);
        // The path's class part is not looked at here, only the number. An unknown object gives an
        // empty text.
        auto it = FLink->Classes.find(IdOfPath(Path));
        return it == FLink->Classes.end() ? QString()
                                          : IntrospectObject(it->second)
                                                + QStringLiteral("  <interface name=\"%1\">\n"
                                                                 "    <method name=\"Release\"/>\n"
                                                                 "  </interface>\n")
                                                      .arg(QLatin1String(ObjectInterface));
    }

    bool handleMessage(const QDBusMessage& Message, const QDBusConnection& Connection) override
    {
        // Objects may be used only on the server's thread, so a message coming in on another one
        // is queued there in the same line as the in-process calls.
        if (QThread::currentThread() != FServer->thread()) {
            std::lock_guard<std::mutex> l(FLink->Lock);
            if (FLink->Server)
                PostLocked(*FLink, [link = FLink, Message, Connection] {
                    TAutomationServer* s = nullptr;
                    {
                        std::lock_guard<std::mutex> ll(link->Lock);
                        s = link->Server;
                    }
                    if (!s)
                        return;
                    // The held call may run much later, so the server is watched through a
                    // QPointer, and the bus object is looked up again at that time.
                    QPointer<TAutomationServer> server(s);
                    s->RunOrHold([server, Message, Connection] {
                        if (server && server->FBusObject)
                            server->FBusObject->Dispatch(Message, Connection);
                    });
                });
            return true;
        }
        // On the right thread already, but calls are being held, so the message joins those
        // waiting. Otherwise it is answered at once.
        if (FServer->CallsHeld()) {
            QPointer<TAutomationServer> server(FServer);
            FServer->RunOrHold([server, Message, Connection] {
                if (server && server->FBusObject)
                    server->FBusObject->Dispatch(Message, Connection);
            });
            return true;
        }
        return Dispatch(Message, Connection);
    }

    // Gives 7 for "/TQxVistrel/7", and 0 for a path with another number of parts or a last part
    // that is not a number. 0 stands for no object throughout.
    static quint64 IdOfPath(const QString& Path)
    {
        const QStringList parts = Path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
        bool ok = false;
        const quint64 id = parts.size() == 2 ? parts.at(1).toULongLong(&ok) : 0;
        return ok ? id : 0;
    }

    static QString PathOf(const QString& ProgId, quint64 Id)
    {
        return QStringLiteral("/%1/%2").arg(ClassPart(ProgId)).arg(Id);
    }

private:
    bool Dispatch(const QDBusMessage& Message, const QDBusConnection& Connection)
    {
        QDBusConnection conn(Connection);
        QDBusMessage reply;
        try {
            reply = Answer(Message);
        } catch (const Exception& e) {
            reply = Message.createErrorReply(QLatin1String(ErrorFailed), e.Message());
        }
        // Answer returns an empty message for a path it does not know; false then leaves the error
        // reply to Qt.
        if (reply.type() == QDBusMessage::InvalidMessage)
            return false;
        if (Message.isReplyRequired())
            conn.send(reply);
        return true;
    }

    // Works out the reply on the server's thread. The path decides: one part is a class factory,
    // two parts an object, whose owner is checked before its release, properties and methods are
    // reached. Introspection comes first and is open to every client.
    QDBusMessage Answer(const QDBusMessage& Message)
    {
        const QString member = Message.member();
        const QString iface = Message.interface();
        const QVariantList args = Message.arguments();
        // For a received message this is the sender's unique bus name. It is stored as the owner
        // of what the sender creates.
        const QString sender = Message.service();

        if (iface == IntrospectableInterface && member == QStringLiteral("Introspect"))
            return Message.createReply(QStringLiteral(
                "<!DOCTYPE node PUBLIC \"-//freedesktop//DTD D-BUS Object Introspection 1.0//EN\"\n"
                " \"http://www.freedesktop.org/standards/dbus/1.0/introspect.dtd\">\n<node>\n")
                + introspect(Message.path()) + QStringLiteral("</node>\n"));

        const QStringList parts = Message.path().split(QLatin1Char('/'), Qt::SkipEmptyParts);
        if (parts.size() == 1) {
            QString progId;
            {
                std::lock_guard<std::mutex> l(FLink->Lock);
                auto f = FLink->Factories.find(parts.at(0));
                if (f != FLink->Factories.end())
                    progId = f->second;
            }
            if (progId.isEmpty())
                return QDBusMessage(); // not ours: the bus answers "unknown object"
            // D-Bus lets a caller leave out the interface, so an empty one is accepted.
            if ((!iface.isEmpty() && iface != QLatin1String(FactoryInterface)) || member != QStringLiteral("CreateInstance")
                || !args.isEmpty())
                return UnknownMethod(Message);
            const quint64 id = FServer->CreateObject(progId, sender);
            return Message.createReply(QVariant::fromValue(QDBusObjectPath(PathOf(progId, id))));
        }

        const quint64 id = IdOfPath(Message.path());
        auto it = FServer->FObjects.find(id);
        if (it == FServer->FObjects.end())
            return QDBusMessage(); // not ours: the bus answers "unknown object"
        // The number alone is not enough: object 7 of one class must not answer under another
        // class's path, so the whole path is built again and compared.
        if (PathOf(it->second.ProgId, id) != Message.path())
            return QDBusMessage();
        // An object belongs to the client that created it. One made inside the process has an
        // empty owner, which equals no sender's name, so bus clients cannot use it.
        if (it->second.Owner != sender)
            return AccessDenied(Message);
        if (iface == QLatin1String(ObjectInterface)) {
            if (member != QStringLiteral("Release") || !args.isEmpty())
                return UnknownMethod(Message);
            FServer->ReleaseObject(id);
            return Message.createReply();
        }
        QObject* obj = it->second.Object.get();
        const QMetaObject* mo = obj->metaObject();

        if (iface == PropertiesInterface) {
            if (member == QStringLiteral("Get") && args.size() == 2) {
                const int p = mo->indexOfProperty(args.at(1).toString().toLatin1().constData());
                // Refuses both an unknown name, for which the index is -1, and QObject's own
                // objectName, which lies below the count.
                if (p < QObject::staticMetaObject.propertyCount())
                    return Message.createErrorReply(QDBusError::UnknownProperty, args.at(1).toString());
                return Message.createReply(ToBusVariant(mo->property(p).read(obj)));
            }
            if (member == QStringLiteral("GetAll")) {
                QVariantMap all;
                for (int p = QObject::staticMetaObject.propertyCount(); p < mo->propertyCount(); ++p) {
                    const QVariant v = mo->property(p).read(obj);
                    // D-Bus has no empty value, so an invalid one goes as empty text, the same
                    // rule as in ToBusVariant.
                    all.insert(QString::fromLatin1(mo->property(p).name()), v.isValid() ? v : QVariant(QString()));
                }
                return Message.createReply(QVariant::fromValue(all));
            }
            return Message.createErrorReply(QDBusError::NotSupported, QStringLiteral("Properties are read-only"));
        }
        if (!iface.isEmpty() && iface != InterfaceOf(mo))
            return UnknownMethod(Message);

        QVariantList in;
        for (const QVariant& a : args)
            in << FromBus(a);
        const QMetaMethod m = FindMethod(mo, member, static_cast<int>(in.size()));
        if (!m.isValid()) {
            if (FindMethod(mo, member, -1).isValid())
                return Message.createErrorReply(QDBusError::InvalidArgs, QStringLiteral("Wrong number of arguments"));
            return UnknownMethod(Message);
        }
        const QVariantList result = InvokeMethod(obj, m, in);
        // Plain values go as they are, variant parameters and results as variants.
        QVariantList out;
        // InvokeMethod gives an entry even for a void method; it is left out here, so the reply
        // matches the introspected signature.
        if (m.returnMetaType().isValid() && m.returnMetaType().id() != QMetaType::Void)
            out << (IsVariantType(m.returnMetaType()) ? ToBusVariant(result.at(0)) : result.at(0));
        // Entry 0 is the return value, so the out parameters are read from 1 on.
        int r = 1;
        for (int a = 0; a < m.parameterCount(); ++a) {
            if (!IsOutParameter(m.parameterTypes().at(a)))
                continue;
            const QVariant v = result.value(r++);
            out << (IsVariantType(ParameterType(m, a)) ? ToBusVariant(v) : v);
        }
        return Message.createReply(out);
    }

    static QDBusMessage UnknownMethod(const QDBusMessage& Message)
    {
        return Message.createErrorReply(QDBusError::UnknownMethod,
                                        QStringLiteral("No method %1 on %2").arg(Message.member(), Message.path()));
    }
    static QDBusMessage AccessDenied(const QDBusMessage& Message)
    {
        return Message.createErrorReply(QDBusError::AccessDenied,
                                        QStringLiteral("%1 belongs to another client").arg(Message.path()));
    }

    TAutomationServer* FServer;
    std::shared_ptr<TLink> FLink;
};

// --- Server --------------------------------------------------------------------------------------

TAutomationServer::TAutomationServer(const QString& ServiceName, QObject* Parent)
    : QObject(Parent)
    , FServiceName(ServiceName)
    , FConnection(QStringLiteral("ixo-automation-none"))
    , FLink(std::make_shared<TLink>())
{
    FLink->Server = this;
}

// The order matters: first no new client can find the server, then waiting callers are woken with
// an error, then the bus is left, and the objects go last, when no bus message can ask for them
// any more.
TAutomationServer::~TAutomationServer()
{
    std::deque<std::function<void()>> posted; // freed last, without the link's lock
    {
        std::lock_guard<std::mutex> g(GLocalLock);
        auto& classes = LocalClasses();
        for (auto it = classes.begin(); it != classes.end();) {
            // Compares the link and not the name, so a class that another server has registered
            // since stays with that server.
            if (it->second.lock() == FLink)
                it = classes.erase(it);
            else
                ++it;
        }
    }
    {
        std::lock_guard<std::mutex> l(FLink->Lock);
        FLink->Server = nullptr;
        for (const auto& w : FLink->Pending) {
            if (auto call = w.lock()) {
                std::lock_guard<std::mutex> lc(call->Lock);
                if (!call->Finished) {
                    call->Cancelled = true;
                    call->Error = QStringLiteral("The automation server has ended");
                    call->Done.notify_all();
                }
            }
        }
        FLink->Pending.clear();
        // Calls posted but not run go now: they hold the link, which would otherwise hold them.
        posted.swap(FLink->Posted);
    }
    if (FPublished) {
        FConnection.disconnect(QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                               QStringLiteral("org.freedesktop.DBus"), QStringLiteral("NameOwnerChanged"), this,
                               SLOT(NameOwnerChanged(QString, QString, QString)));
        FConnection.unregisterObject(QStringLiteral("/"), QDBusConnection::UnregisterTree);
        FConnection.unregisterService(FServiceName);
    }
    // Does not go through ReleaseObject, so LastObjectReleased is not emitted while the server is
    // being destroyed.
    FObjects.clear();
}

// Identifiers are compared without regard to case, so the maps of classes use lower case, while
// the factory's path keeps the given spelling. Registering an identifier again replaces the
// factory, and new in-process clients then go to the server that registered last. The two locks
// are taken one after the other, not nested.
void TAutomationServer::RegisterClass(const QString& ProgId, TFactory Factory)
{
    FClasses[ProgId.toLower()] = std::move(Factory);
    {
        std::lock_guard<std::mutex> l(FLink->Lock);
        FLink->Factories[ClassPart(ProgId)] = ProgId;
    }
    std::lock_guard<std::mutex> g(GLocalLock);
    LocalClasses()[ProgId.toLower()] = FLink;
}

bool TAutomationServer::Serves(const QString& ProgId) const { return FClasses.count(ProgId.toLower()) > 0; }

// Puts the server on the bus; once published, a further call changes nothing and returns true. The
// object tree and the watch on leaving clients come before the name, because clients may call as
// soon as the name appears. If the name cannot be had, both are taken back.
bool TAutomationServer::Publish(QDBusConnection Connection, QString* Error)
{
    auto fail = [&](const QString& Text) {
        if (Error)
            *Error = Text;
        return false;
    };
    if (FPublished)
        return true;
    if (!Connection.isConnected())
        return fail(QStringLiteral("The session bus cannot be reached: ") + Connection.lastError().message());
    if (!FBusObject)
        FBusObject = std::make_unique<TBusObject>(this);
    // SubPath makes the one virtual object answer for all paths below the root, so objects created
    // later need no registration of their own.
    if (!Connection.registerVirtualObject(QStringLiteral("/"), FBusObject.get(), QDBusConnection::SubPath))
        return fail(QStringLiteral("The root object cannot be registered on the bus"));
    // Clients that leave the bus lose their objects.
    Connection.connect(QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                       QStringLiteral("org.freedesktop.DBus"), QStringLiteral("NameOwnerChanged"), this,
                       SLOT(NameOwnerChanged(QString, QString, QString)));
    if (!Connection.registerService(FServiceName)) {
        Connection.unregisterObject(QStringLiteral("/"), QDBusConnection::UnregisterTree);
        Connection.disconnect(QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                              QStringLiteral("org.freedesktop.DBus"), QStringLiteral("NameOwnerChanged"), this,
                              SLOT(NameOwnerChanged(QString, QString, QString)));
        const QString reason = Connection.lastError().isValid() ? Connection.lastError().message()
                                                                 : QStringLiteral("another program holds it");
        return fail(QStringLiteral("The bus name %1 cannot be taken: %2").arg(FServiceName, reason));
    }
    FConnection = Connection;
    FPublished = true;
    return true;
}

// Runs the class's factory and enters the object under a new id. Both failures throw before an id
// is spent. The factory runs without the link's lock, so it may itself use the server.
quint64 TAutomationServer::CreateObject(const QString& ProgId, const QString& Owner)
{
    auto cls = FClasses.find(ProgId.toLower());
    if (cls == FClasses.end())
        throw EAutomationError(QStringLiteral("Class not served: ") + ProgId);
    std::unique_ptr<QObject> obj = cls->second();
    if (!obj)
        throw EAutomationError(QStringLiteral("The object could not be created: ") + ProgId);
    // Numbers are only counted up, so the path of a released object does not come to mean a newer
    // one.
    const quint64 id = FNextId++;
    {
        // Introspection runs on the bus's thread and may not read FObjects, so the meta-object is
        // also kept where the link's lock guards it.
        std::lock_guard<std::mutex> l(FLink->Lock);
        FLink->Classes[id] = obj->metaObject();
    }
    FObjects[id] = TEntry{std::move(obj), Owner, ProgId};
    return id;
}

// Releasing an unknown id does nothing, so a second release does no harm. The entries go first and
// the object last, without the lock: its destructor may then call the server and finds itself
// already gone.
void TAutomationServer::ReleaseObject(quint64 Id)
{
    auto it = FObjects.find(Id);
    if (it == FObjects.end())
        return;
    // Releases arrive as calls of their own, never while one of the object's methods runs.
    std::unique_ptr<QObject> object = std::move(it->second.Object);
    FObjects.erase(it);
    {
        std::lock_guard<std::mutex> l(FLink->Lock);
        FLink->Classes.erase(Id);
    }
    object.reset();
    if (FObjects.empty())
        Q_EMIT LastObjectReleased();
}

QObject* TAutomationServer::Object(quint64 Id) const
{
    auto it = FObjects.find(Id);
    return it == FObjects.end() ? nullptr : it->second.Object.get();
}

void TAutomationServer::NameOwnerChanged(const QString& Name, const QString&, const QString& NewOwner)
{
    // An empty new owner means the name has left the bus. Names starting with ":" are the unique
    // ones, one for each connection, and those are what objects store as owner.
    if (NewOwner.isEmpty() && Name.startsWith(QLatin1Char(':')))
        ClientGone(Name);
}

void TAutomationServer::ClientGone(const QString& Owner)
{
    // The ids are collected first because ReleaseObject erases from FObjects, which must not
    // happen while the loop is walking over it.
    std::vector<quint64> ids;
    for (const auto& [id, e] : FObjects)
        if (e.Owner == Owner)
            ids.push_back(id);
    for (quint64 id : ids)
        ReleaseObject(id);
}

// --- Clients over the bus ------------------------------------------------------------------------

namespace {

// Client side of an object in another program. The constructor asks the class factory for it, the
// destructor gives it back, and calls in between block the calling thread until the reply or the
// time-out.
class TBusClient : public IAutomationObject {
public:
    // Qt returns the existing connection for a name already in use, so the clients of this process
    // share one connection and appear to the server as one owner.
    TBusClient(const QString& ProgId, const QString& Service)
        : FConnection(QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("ixo-automation-client")))
        , FService(Service)
    {
        if (!FConnection.isConnected())
            throw EAutomationError(QStringLiteral("The session bus cannot be reached: ") + FConnection.lastError().message());
        const QDBusMessage msg = QDBusMessage::createMethodCall(FService, FactoryPath(ProgId),
                                                                QLatin1String(FactoryInterface), QStringLiteral("CreateInstance"));
        // If the program is not running, the bus starts it from the activation file that
        // RegisterServer writes, so the first wait can include that program's start.
        const QDBusMessage reply = FConnection.call(msg, QDBus::Block, CallTimeOut);
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
            throw EAutomationError(QStringLiteral("%1 could not be created: %2").arg(ProgId, reply.errorMessage()));
        FPath = reply.arguments().at(0).value<QDBusObjectPath>().path();
        // The object lives in the program that answered: later calls go there, so that a call
        // after that program ended fails instead of starting a new one without the object.
        if (!reply.service().isEmpty())
            FService = reply.service();
    }

    ~TBusClient() override
    {
        QDBusMessage msg = QDBusMessage::createMethodCall(FService, FPath, QLatin1String(ObjectInterface),
                                                          QStringLiteral("Release"));
        // Without this, releasing an object of a program that has ended would start the program
        // again.
        msg.setAutoStartService(false);
        FConnection.call(msg, QDBus::NoBlock);
    }

    QVariantList Invoke(const QString& Method, const QVariantList& In) override
    {
        if (FCancelled)
            throw EAutomationError(QStringLiteral("The call was cancelled"));
        // The interface is left empty because the client does not know it; Answer skips its
        // interface check then.
        QDBusMessage msg = QDBusMessage::createMethodCall(FService, FPath, QString(), Method);
        for (const QVariant& a : In)
            msg << (a.isValid() ? a : QVariant(QString()));
        const QDBusMessage reply = FConnection.call(msg, QDBus::Block, CallTimeOut);
        if (reply.type() != QDBusMessage::ReplyMessage)
            throw EAutomationError(QStringLiteral("%1 failed: %2").arg(Method, reply.errorMessage()));
        QVariantList result;
        for (const QVariant& a : reply.arguments())
            result << FromBus(a);
        // A reply without values still gives one invalid entry, as InvokeMethod does for a void
        // method, so the caller can read the first entry.
        if (result.isEmpty())
            result << QVariant();
        return result;
    }

    // Stops the calls that follow. One already blocked in Invoke goes on waiting for its reply or
    // the time-out.
    void Cancel() override { FCancelled = true; }

private:
    // Long enough for a rule script that runs to its own time-out.
    static constexpr int CallTimeOut = 120000;

    QDBusConnection FConnection;
    QString FService;
    QString FPath;
    std::atomic<bool> FCancelled{false};
};

} // namespace

// Prefers a server of this process and goes to the bus otherwise. The two fail at different times:
// the bus client creates its object here and throws here, the local one creates it at the first
// Invoke. Without a service name the program identifier serves as the bus name.
std::unique_ptr<IAutomationObject> CreateOleObject(const QString& ProgId, const QString& Service)
{
    std::shared_ptr<TAutomationServer::TLink> link;
    {
        std::lock_guard<std::mutex> g(GLocalLock);
        auto it = LocalClasses().find(ProgId.toLower());
        if (it != LocalClasses().end())
            link = it->second.lock();
    }
    if (link)
        return std::make_unique<TLocalObject>(link, ProgId);
    return std::make_unique<TBusClient>(ProgId, Service.isEmpty() ? ProgId : Service);
}

// --- Registration --------------------------------------------------------------------------------

TServerSwitch ServerSwitchOf(const QString& Arg)
{
    // The length test comes first, so an empty argument is not indexed and a lone "-" is no
    // switch.
    if (Arg.size() < 2 || (Arg.at(0) != QLatin1Char('-') && Arg.at(0) != QLatin1Char('/')))
        return TServerSwitch::None;
    const QString name = Arg.mid(1).toLower();
    if (name == QStringLiteral("regserver"))
        return TServerSwitch::RegServer;
    if (name == QStringLiteral("unregserver"))
        return TServerSwitch::UnregServer;
    if (name == QStringLiteral("regserverperuser"))
        return TServerSwitch::RegServerPerUser;
    if (name == QStringLiteral("unregserverperuser"))
        return TServerSwitch::UnregServerPerUser;
    // "-automation" is what RegisterServer puts on the Exec line, so a program started by the bus
    // is recognized here.
    if (name == QStringLiteral("automation") || name == QStringLiteral("embedding"))
        return TServerSwitch::Automation;
    return TServerSwitch::None;
}

// The first argument that is a known switch decides; other arguments are passed over.
TServerSwitch FindServerSwitch(const QStringList& Args)
{
    for (const QString& a : Args) {
        const TServerSwitch s = ServerSwitchOf(a);
        if (s != TServerSwitch::None)
            return s;
    }
    return TServerSwitch::None;
}

QString ActivationFilePath(const QString& ServiceName, bool PerUser)
{
    QString base;
    // Only root writes the system's folder: anyone else registering "for all users" (Vazad runs
    // "vistrel /regserver" as the agent) gets the own folder, which the session bus reads as well.
    if (PerUser || ::geteuid() != 0) {
        base = qEnvironmentVariable("XDG_DATA_HOME");
        if (base.isEmpty())
            base = QDir::homePath() + QStringLiteral("/.local/share");
    } else {
        // Only the first folder of the list counts: "/opt/share:/usr/share" gives
        // "/opt/share/dbus-1/services/" and the file's name.
        base = qEnvironmentVariable("XDG_DATA_DIRS").split(QLatin1Char(':'), Qt::SkipEmptyParts).value(0);
        if (base.isEmpty())
            base = QStringLiteral("/usr/local/share");
    }
    return base + QStringLiteral("/dbus-1/services/") + ServiceName + QStringLiteral(".service");
}

namespace {

// The bus reads the Exec line the way a shell splits words.
QString ShellQuoted(const QString& Text)
{
    // Text made of these characters alone needs no quoting. Empty text does not match and becomes
    // a pair of quotes.
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_./+-]+$"));
    if (plain.match(Text).hasMatch())
        return Text;
    QString quoted = Text;
    // No escape works inside single quotes, so each one closes the quoting, adds an escaped quote
    // and opens it again: it's becomes 'it'\''s'.
    quoted.replace(QLatin1Char('\''), QStringLiteral("'\\''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

} // namespace

bool RegisterServer(const QString& ServiceName, const QString& Program, bool PerUser, QString* Error)
{
    const QString path = ActivationFilePath(ServiceName, PerUser);
    auto fail = [&](const QString& Text) {
        if (Error)
            *Error = QStringLiteral("%1: %2").arg(path, Text);
        return false;
    };
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return fail(QStringLiteral("the folder cannot be created"));
    // QSaveFile writes to a temporary file and puts it in place on commit, so the bus does not
    // read half a file and a failed attempt leaves an earlier registration as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return fail(file.errorString());
    const QString text = QStringLiteral("[D-BUS Service]\nName=%1\nExec=%2 -automation\n")
                             .arg(ServiceName, ShellQuoted(QFileInfo(Program).absoluteFilePath()));
    // The result needs no test here: after a failed write, commit fails too.
    file.write(text.toUtf8());
    if (!file.commit())
        return fail(file.errorString());
    return true;
}

// A file that is not there counts as success. PerUser has to be the same as at registration,
// because the path is worked out anew from it.
bool UnregisterServer(const QString& ServiceName, bool PerUser, QString* Error)
{
    QFile file(ActivationFilePath(ServiceName, PerUser));
    if (!file.exists() || file.remove())
        return true;
    if (Error)
        *Error = QStringLiteral("%1: %2").arg(file.fileName(), file.errorString());
    return false;
}

void TAutomationServer::RunPosted()
{
    std::function<void()> call;
    {
        std::lock_guard<std::mutex> l(FLink->Lock);
        if (FLink->Posted.empty())
            return;
        // Taken out under the lock but run without it, since the calls take the link's lock
        // themselves.
        call = std::move(FLink->Posted.front());
        FLink->Posted.pop_front();
    }
    call();
}

// FHold and FHeld have no lock, so this belongs to the server's thread. Held calls keep their
// order.
void TAutomationServer::RunOrHold(std::function<void()> Call)
{
    if (FHold > 0) {
        FHeld.push_back(std::move(Call));
        return;
    }
    Call();
}

void TAutomationServer::ReleaseCalls()
{
    // Holds nest: with FHold at 2 the first release only counts down, and the second lets the
    // calls go. A release without a hold is ignored.
    if (FHold == 0 || --FHold > 0)
        return;
    // Run from the event loop, after whatever released them has returned.
    std::vector<std::function<void()>> held;
    // Each call passes through RunOrHold again, so one that meets a new hold goes back to waiting,
    // in the list emptied here.
    held.swap(FHeld);
    for (auto& call : held)
        QMetaObject::invokeMethod(this, [this, call = std::move(call)]() mutable { RunOrHold(std::move(call)); },
                                  Qt::QueuedConnection);
}

} // namespace automation
