#pragma once
// Automation between programs over the session bus: a program serves objects of its classes to
// other programs (and to its own threads), and clients drive them late-bound by method name.
//
// Server side (TAutomationServer): the program owns a bus name (its program identifier, for
// instance "QxVistrelLib.TQxVistrel") and serves, for each class, a class factory at "/" and the
// class's name ("/TQxVistrel"), interface "Ixo.Automation.ClassFactory":
//     CreateInstance() -> o Path           a new object "/TQxVistrel/<n>", owned by the caller
// and on each object's path "Ixo.Automation.Object":
//     Release()                            frees it (its owner only)
// (n is never reused in a run).
// Every object is a QObject; its public slots and invokable methods are its bus methods (the
// interface named by the class's "D-Bus Interface" class info), out arguments are non-const
// reference parameters, so `int Pop(const QString& Reason, QString& ErrMsg)` answers (i, s).
// QVariant parameters travel as variants ("v"); readable properties are served through
// org.freedesktop.DBus.Properties. Only the client that created an object may call it, and a
// client's objects are freed when it leaves the bus. When the last object is released the server
// says so (LastObjectReleased), which a program started by bus activation takes as its cue to end.
//
// Client side (IAutomationObject, CreateOleObject): an object of a class that the calling
// process serves itself is created in the process and every call is carried out on the server's
// thread (the calling thread waits, Cancel ends the wait); any other class is created through the
// bus, which starts the serving program from its activation file when it does not run.
//
// Registration: RegisterServer/UnregisterServer write and remove the bus activation file
// ("<ServiceName>.service") system-wide (the first folder of $XDG_DATA_DIRS, default
// /usr/local/share, under dbus-1/services; only as root, anyone else gets the own folder) or for
// the current user ($XDG_DATA_HOME, default ~/.local/share); the file starts the program with the
// switch "-automation".

#include "QxCommon/SystemU.h"

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>

#include <functional>
#include <vector>
#include <map>
#include <memory>

namespace automation {

inline constexpr char FactoryInterface[] = "Ixo.Automation.ClassFactory";
inline constexpr char ObjectInterface[] = "Ixo.Automation.Object";
// Error name of a method that raised instead of answering.
inline constexpr char ErrorFailed[] = "Ixo.Automation.Error.Failed";

// A call that could not be made or failed inside the object.
class EAutomationError : public Exception {
public:
    using Exception::Exception;
    QString ClassName() const override { return QStringLiteral("EAutomationError"); }
};

// Calls Obj's public slot or invokable method Method by name on the calling thread. In: the
// values of the in parameters in order (converted to the parameter types; QVariant parameters
// take the value as it is). Returns the result (invalid for void) followed by the out parameters.
// Raises EAutomationError for an unknown method, wrong arguments or an exception of the method.
QVariantList InvokeByName(QObject* Obj, const QString& Method, const QVariantList& In);

// One object seen from a client, like an IDispatch. Used by one thread at a time; Cancel may be
// called from any thread.
class IAutomationObject {
public:
    virtual ~IAutomationObject() = default;
    // Result followed by the out arguments; raises EAutomationError when the call fails.
    virtual QVariantList Invoke(const QString& Method, const QVariantList& In = {}) = 0;
    // Ends a call that waits for the server's thread and makes every later call fail at once.
    virtual void Cancel() = 0;
};

// Creates an object of the class ProgId: in this process when one of its servers serves the
// class (the object itself is made by the first call, on the server's thread, so nothing here
// waits for that thread), otherwise through the bus name Service (ProgId when empty). Raises
// EAutomationError.
std::unique_ptr<IAutomationObject> CreateOleObject(const QString& ProgId,
                                                   const QString& Service = QString());

class TAutomationServer : public QObject {
    Q_OBJECT
public:
    using TFactory = std::function<std::unique_ptr<QObject>()>;

    // ServiceName: the bus name the program serves on. Lives on the thread that creates it; the
    // objects are created and called there.
    explicit TAutomationServer(const QString& ServiceName, QObject* Parent = nullptr);
    ~TAutomationServer() override;

    QString ServiceName() const { return FServiceName; }

    // Serves the class ProgId ("QxVistrelLib.TQxVistrel") in this process at once and on the bus
    // once published.
    void RegisterClass(const QString& ProgId, TFactory Factory);
    bool Serves(const QString& ProgId) const;

    // Claims the bus name on Connection and serves the classes there. False with the reason when
    // the bus cannot be reached or another program holds the name.
    bool Publish(QDBusConnection Connection = QDBusConnection::sessionBus(), QString* Error = nullptr);
    bool Published() const { return FPublished; }

    // Objects alive, from the bus and from this process.
    int ObjectCount() const { return static_cast<int>(FObjects.size()); }
    // In-process calls from other threads that wait for this server's thread (any thread). Lets
    // a test know a caller has reached its wait.
    int CallsWaiting() const;

    // While held (a script waits on the user in a nested event loop), calls to the objects from
    // the bus and from other threads wait in their order and run after the release, once the
    // event loop is back. Holds nest. Calls made on this thread itself are not held.
    void HoldCalls() { ++FHold; }
    void ReleaseCalls();
    bool CallsHeld() const { return FHold > 0; }
    // Runs Call now, or keeps it for the release (internal).
    void RunOrHold(std::function<void()> Call);

Q_SIGNALS:
    // The last object went away (released, or its client left).
    void LastObjectReleased();

public:
    // Shared with the in-process clients of the objects (internal).
    struct TLink;

private Q_SLOTS:
    void NameOwnerChanged(const QString& Name, const QString& OldOwner, const QString& NewOwner);
    // Runs the oldest call another thread posted (PostFromOtherThread).
    void RunPosted();

private:
    class TBusObject;
    struct TEntry {
        std::unique_ptr<QObject> Object;
        QString Owner; // unique bus name of the client; empty for objects of this process
        QString ProgId;
    };
    friend class TBusObject;
    friend class TLocalObject;

    // On the server's thread.
    quint64 CreateObject(const QString& ProgId, const QString& Owner);
    void ReleaseObject(quint64 Id);
    QObject* Object(quint64 Id) const;
    void ClientGone(const QString& Owner);

    QString FServiceName;
    std::map<QString, TFactory> FClasses;
    std::map<quint64, TEntry> FObjects;
    quint64 FNextId = 1;
    bool FPublished = false;
    int FHold = 0;
    std::vector<std::function<void()>> FHeld;
    QDBusConnection FConnection;
    std::unique_ptr<TBusObject> FBusObject;
    std::shared_ptr<TLink> FLink;
};

// --- Registration ----------------------------------------------------------------------------

enum class TServerSwitch {
    None,
    RegServer,          // "regserver": register for all users, then end
    UnregServer,        // "unregserver"
    RegServerPerUser,   // "regserverperuser": register for the current user, then end
    UnregServerPerUser, // "unregserverperuser"
    Automation,         // "automation" or "embedding": started by the bus
};

// The switch an argument holds: "-" or "/" and the switch name in any case.
TServerSwitch ServerSwitchOf(const QString& Arg);
// The first switch among the arguments (program name excluded); None when there is none.
TServerSwitch FindServerSwitch(const QStringList& Args);

// The activation file of ServiceName, system-wide or for the current user.
QString ActivationFilePath(const QString& ServiceName, bool PerUser);
// Writes the activation file that starts Program with "-automation"; false with the reason.
bool RegisterServer(const QString& ServiceName, const QString& Program, bool PerUser,
                    QString* Error = nullptr);
// Removes it; true when it is gone (also when there was none).
bool UnregisterServer(const QString& ServiceName, bool PerUser, QString* Error = nullptr);

} // namespace automation
