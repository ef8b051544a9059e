#pragma once
// The agent's automation objects on the session bus (bus name "QxAgent.TQxAgentCOM"):
//     /TQxAgentCOM        Ixo.Automation.ClassFactory.CreateInstance() -> o
//     /TQxAgentCOM/<n>    QxAgent.IQxAgentCOM, Ixo.Automation.Object.Release(),
//                         Ixo.Automation.ConnectionPoint.Advise() -> u / Unadvise(u),
//                         signals of QxAgent.IQxAgentCOMEvents (to the owner only)
// An object belongs to the unique name that created it: only its owner may call it (others get
// AccessDenied, since a path, unlike an interface pointer, can be guessed); its release or the
// owner leaving the bus is its last release. Members run on the thread this object lives on (the
// automation thread) under the port's global lock; the requests go to the GUI thread through the
// port.

#include "agent/automation/QxAgentCOMU.h"

#include <QDBusConnection>
#include <QObject>

#include <QDBusMessage>

#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <utility>

class QDBusMessage;

class TAgentBus : public QObject {
    Q_OBJECT
public:
    // ByBus: the program was started by the bus ("-automation"): the last release saves and
    // unregisters (TSaveOnClose), and LastObjectReleased tells the program to end.
    TAgentBus(TCOMPort& Port, bool ByBus, QObject* Parent = nullptr);
    ~TAgentBus() override;

    bool Register(QDBusConnection Connection);
    void Unregister();
    int ObjectCount() const { return static_cast<int>(FObjects.size()); }

    // Called from the bus's thread; the message is answered on this object's thread.
    void Post(const QDBusMessage& Message, const QDBusConnection& Connection);

Q_SIGNALS:
    void LastObjectReleased();

private Q_SLOTS:
    void NameOwnerChanged(const QString& Name, const QString& OldOwner, const QString& NewOwner);
    // Answers the oldest message the bus's thread handed over (Post).
    void RunPosted();

private:
    class TNode;
    struct TSinks;
    struct TObj {
        QString Owner;
        std::shared_ptr<TCOMObjectLink> Link;
        std::shared_ptr<TSinks> Sinks;
    };

    QDBusMessage Answer(const QDBusMessage& Message);
    QDBusMessage Member(const QDBusMessage& Message, TObj& Obj);
    QDBusMessage CallBool(const QDBusMessage& Message, TObj& Obj, const QString& Request, const QVariantList& Args,
                          bool DropResult);
    QDBusMessage AddCallback(const QDBusMessage& Message, TObj& Obj);
    void BeforeDestruction(quint64 Id);

    TCOMPort& FPort;
    bool FByBus;
    QDBusConnection FConnection;
    bool FRegistered = false;
    TNode* FNode = nullptr; // a child: it follows this object to its thread
    std::map<quint64, TObj> FObjects;
    quint64 FNextId = 1;
    // Messages pass through a lock of ours; Qt's event only wakes this thread (the thread
    // sanitizer does not see through Qt's event queue).
    std::mutex FPostedLock;
    std::deque<std::pair<QDBusMessage, QDBusConnection>> FPosted;
};
