#pragma once
// The contact, data and item objects of the automation interface on the session bus:
//     /TContact/<id>                 QxAgent.IContact        (read-only to every peer)
//     /TContact/<id>/ContactData     QxAgent.IContactData    (Items(i) -> o, Values(s) -> s)
//     /TContactDataItem/<serial>     QxAgent.IContactDataItem, Ixo.Automation.Object.Release()
// Contacts and their data live for the run. An item handed out by Items is held for the caller
// that asked (a new serial each time, never reused) until it releases it or leaves the bus; only
// that caller may release it. Calls are answered on whatever thread the bus delivers them (the
// automation thread, never the GUI thread); every read goes under the contact list's lock.

#include "agent/automation/QxAgentCOMU.h"

#include <QDBusConnection>
#include <QObject>
#include <QString>

#include <map>
#include <memory>
#include <mutex>

class QDBusMessage;

class TContactBus : public QObject {
    Q_OBJECT
public:
    TContactBus(std::shared_ptr<TContactCOMList> List, QObject* Parent = nullptr);
    ~TContactBus() override;

    // Serves the objects on Connection; false when a path is taken.
    bool Register(QDBusConnection Connection);
    void Unregister();

    // "/TContact/<id>", or "/" (the null interface) for none.
    static QString PathOf(const TContactCOM* Contact);
    // Items held by clients (any thread).
    int HeldItems() const;

    // Answers one message addressed below one of the roots (internal).
    bool Handle(const QDBusMessage& Message, const QDBusConnection& Connection);

private Q_SLOTS:
    void NameOwnerChanged(const QString& Name, const QString& OldOwner, const QString& NewOwner);

private:
    class TNode;
    struct THeld {
        std::shared_ptr<TContactDataItemCOM> Item;
        QString Holder;
    };

    QDBusMessage Answer(const QDBusMessage& Message);
    QDBusMessage AnswerContact(const QDBusMessage& Message, const std::shared_ptr<TContactCOM>& Contact, bool Data);
    QDBusMessage AnswerItem(const QDBusMessage& Message, quint64 Serial);

    std::shared_ptr<TContactCOMList> FList;
    QDBusConnection FConnection;
    bool FRegistered = false;
    // Children, so that they follow this object to its thread: the bus delivers their messages
    // on the thread they live on.
    TNode* FContacts = nullptr;
    TNode* FItems = nullptr;
    mutable std::mutex FHeldLock;
    std::map<quint64, THeld> FHeld;
    quint64 FNextSerial = 1;
};
