#pragma once
// The automation side of the agent: the contacts as the automation clients see them.

#include "agent/core/QxAgentCOMClassesU.h"

#include <memory>
#include <mutex>
#include <vector>

class TCurrentContactList;

// Every contact seen in this run, in order of first appearance; contacts are never removed.
// Every operation holds the list's lock, a leaf lock shared with the contact, data and item
// objects it made.
class TContactCOMList {
public:
    TContactCOMList();

    // From the contact list of a state message (GUI thread). None changes nothing. Otherwise
    // every contact first reads obsolete and not running; those in ContactList are brought up
    // to date (new ones appended).
    void Update(const TCurrentContactList* ContactList);

    std::shared_ptr<TContactCOM> GetContact(int Index) const;
    // By the exact decimal text of the id, letter case ignored; "0042" finds nothing.
    std::shared_ptr<TContactCOM> GetContactById(const QString& ContactId) const;
    int Count() const;
    // The last running contact in list order.
    std::shared_ptr<TContactCOM> RunningContact() const;

    static EContactStatus StatusOf(int ContactStatus);
    // -1 for a type without an image (none at present).
    static int TypeOf(int CurrentContactsType);

private:
    std::shared_ptr<TContactCOM> ContactAt(int Index) const;

    TContactListLock FContactListCS;
    std::vector<std::shared_ptr<TContactCOM>> FContactList;
};
