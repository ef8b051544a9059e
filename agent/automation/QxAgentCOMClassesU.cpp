/*
 * Hands clients single values of a contact and its key/value pairs, and refills those pairs on an
 * update. One mutex goes from the contact to its data and on to each item, so a getter waits until
 * an update made under that lock is complete. The writers and IndexOfKey take no lock themselves;
 * their caller must already hold it.
 */
#include "agent/automation/QxAgentCOMClassesU.h"

QString TContactDataItemCOM::key() const
{
    std::lock_guard<std::mutex> l(*FLock);
    return fKey;
}

QString TContactDataItemCOM::Value() const
{
    std::lock_guard<std::mutex> l(*FLock);
    return fValue;
}

int TContactDataCOM::Count() const
{
    std::lock_guard<std::mutex> l(*FLock);
    return static_cast<int>(fContactDataItems.size());
}

std::shared_ptr<TContactDataItemCOM> TContactDataCOM::Items(int Index) const
{
    std::lock_guard<std::mutex> l(*FLock);
    // Count and Items lock separately, so an update may shorten the list between the two calls; an
    // index gone stale gets null.
    if (Index < 0 || Index >= static_cast<int>(fContactDataItems.size()))
        return nullptr;
    return fContactDataItems[static_cast<size_t>(Index)];
}

QString TContactDataCOM::Values(const QString& Key) const
{
    std::lock_guard<std::mutex> l(*FLock);
    const int i = IndexOfKey(Key);
    // ValueLocked rather than Value: the mutex is already held here and is not recursive.
    return i < 0 ? QString() : fContactDataItems[static_cast<size_t>(i)]->ValueLocked();
}

int TContactDataCOM::IndexOfKey(const QString& Key) const
{
    for (size_t i = 0; i < fContactDataItems.size(); ++i)
        if (fContactDataItems[i]->KeyLocked().compare(Key, Qt::CaseInsensitive) == 0)
            return static_cast<int>(i);
    return -1;
}

void TContactDataCOM::Clear() { fContactDataItems.clear(); }

void TContactDataCOM::AddKeyValue(const QString& Key, const QString& Value)
{
    const int i = IndexOfKey(Key);
    if (i >= 0) {
        fContactDataItems[static_cast<size_t>(i)]->SetValue(Value);
        return;
    }
    auto item = std::make_shared<TContactDataItemCOM>(FLock);
    item->SetKey(Key);
    item->SetValue(Value);
    fContactDataItems.push_back(std::move(item));
}

// FLock has to stay declared before FContactData: Lock is moved into it first and only then handed
// on to the data.
TContactCOM::TContactCOM(TContactListLock Lock)
    : FLock(std::move(Lock)), FContactData(std::make_shared<TContactDataCOM>(FLock))
{
}

EContactStatus TContactCOM::ContactStatus() const
{
    std::lock_guard<std::mutex> l(*FLock);
    return FContactStatus;
}

QString TContactCOM::ContactId() const
{
    std::lock_guard<std::mutex> l(*FLock);
    return FContactId;
}

ECurrentContactsType TContactCOM::CurrentContactsType() const
{
    std::lock_guard<std::mutex> l(*FLock);
    return FCurrentContactsType;
}

bool TContactCOM::Running() const
{
    std::lock_guard<std::mutex> l(*FLock);
    return FRunning;
}

void TContactCOM::SetFromStringList(const TStringList& KeyValueList)
{
    FContactData->Clear();
    for (int i = 0; i < KeyValueList.Count(); ++i) {
        // With "a=1" and "a=2" both rounds look up "a" and get 1; the second round finds the item
        // already there and rewrites it.
        const QString name = KeyValueList.Names(i);
        FContactData->AddKeyValue(name, KeyValueList.Values(name));
    }
}
