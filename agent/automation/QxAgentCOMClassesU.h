#pragma once
// The agent's contacts as automation clients see them: one contact object per contact ever seen
// in the run, its key/value data as one data object, and each pair as one item. Clients hold
// these objects (shared_ptr) beyond the list's own reference: a held item keeps its key and value
// when the data are cleared, a held data object sees the data of the next update.
//
// Every object reads and is written under the lock of the list that made it (a leaf lock), so a
// client reading on the automation thread never sees a half-made update of the GUI thread.

#include "QxCommon/ClassesU.h"

#include <QString>

#include <memory>
#include <mutex>
#include <vector>

enum EContactStatus {
    cstActive = 0,
    cstParked = 1,
    cstWrapup = 2,
    cstOnHold = 3,
    cstDropped = 4,
    cstUnknown = 5,
    cstObsolete = 6,
    cstParkedDropped = 7,
};

enum ECurrentContactsType {
    cctIvr = 0,
    cctInbound,
    cctOutbound,
    cctAgentToAgentIn,
    cctAgentToAgentOut,
    cctConsultAgentIn,
    cctConsultAgentOut,
    cctConsultOutbound,
    cctCallback,
    cctCampaign,
    cctMailServer,
    cctConference,
    cctUnknown = 12,
    cctDialer = 13,
    cctChat = 14,
};

using TContactListLock = std::shared_ptr<std::mutex>;

class TContactDataItemCOM {
public:
    explicit TContactDataItemCOM(TContactListLock Lock) : FLock(std::move(Lock)) {}
    QString key() const;
    QString Value() const;

    // With the list's lock held.
    void SetKey(const QString& Value) { fKey = Value; }
    void SetValue(const QString& Value) { fValue = Value; }
    QString KeyLocked() const { return fKey; }
    QString ValueLocked() const { return fValue; }

private:
    TContactListLock FLock;
    QString fKey;
    QString fValue;
};

class TContactDataCOM {
public:
    explicit TContactDataCOM(TContactListLock Lock) : FLock(std::move(Lock)) {}
    int Count() const;
    // The item at Index (0-based, in insertion order since the last Clear); none out of range.
    std::shared_ptr<TContactDataItemCOM> Items(int Index) const;
    // The value of the item whose key equals Key, letter case ignored; empty when none.
    QString Values(const QString& Key) const;

    // With the list's lock held.
    void Clear();
    void AddKeyValue(const QString& Key, const QString& Value);

private:
    int IndexOfKey(const QString& Key) const;

    TContactListLock FLock;
    std::vector<std::shared_ptr<TContactDataItemCOM>> fContactDataItems;
};

class TContactCOM {
public:
    explicit TContactCOM(TContactListLock Lock);

    // The same object for the contact's whole life.
    std::shared_ptr<TContactDataCOM> ContactData() const { return FContactData; }
    EContactStatus ContactStatus() const;
    QString ContactId() const;
    ECurrentContactsType CurrentContactsType() const;
    bool Running() const;

    // With the list's lock held.
    void SetContactId(const QString& Value) { FContactId = Value; }
    void SetRunning(bool Value) { FRunning = Value; }
    void SetContactStatus(EContactStatus Value) { FContactStatus = Value; }
    void SetCurrentContactsType(ECurrentContactsType Value) { FCurrentContactsType = Value; }
    // Clears the data, then one item per name; a name given twice takes its first line's value.
    void SetFromStringList(const TStringList& KeyValueList);
    QString ContactIdLocked() const { return FContactId; }
    bool RunningLocked() const { return FRunning; }

private:
    TContactListLock FLock;
    std::shared_ptr<TContactDataCOM> FContactData;
    EContactStatus FContactStatus = cstActive;
    ECurrentContactsType FCurrentContactsType = cctIvr;
    QString FContactId = QStringLiteral("Not initialized");
    bool FRunning = false;
};
