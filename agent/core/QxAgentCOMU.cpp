/*
 * Keeps a lasting list of automation contacts and refreshes it from the contact list of each
 * state. Update marks the known entries obsolete, then matches the incoming contacts by decimal
 * id, reusing or appending entries and translating their codes through StatusOf and TypeOf. The
 * lookups return shared pointers, so a contact a client holds outlives the call. One mutex,
 * created in the constructor and given to each contact made here, guards it all.
 */
#include "agent/core/QxAgentCOMU.h"

#include "agent/core/ContactU.h"

TContactCOMList::TContactCOMList() : FContactListCS(std::make_shared<std::mutex>()) {}

EContactStatus TContactCOMList::StatusOf(int ContactStatus)
{
    switch (ContactStatus) {
    case csActive: return cstActive;
    case csParked: return cstParked;
    case csWrapup: return cstWrapup;
    case csOnHold: return cstOnHold;
    case csDropped: return cstDropped;
    case csParkedDropped: return cstParkedDropped;
    default: return cstUnknown;
    }
}

int TContactCOMList::TypeOf(int CurrentContactsType)
{
    switch (CurrentContactsType) {
    case ctIvr: return cctIvr;
    case ctInbound: return cctInbound;
    case ctOutbound: return cctOutbound;
    case ctAgentToAgentIn: return cctAgentToAgentIn;
    case ctAgentToAgentOut: return cctAgentToAgentOut;
    case ctConsultAgentIn: return cctConsultAgentIn;
    case ctConsultAgentOut: return cctConsultAgentOut;
    case ctConsultOutbound: return cctConsultOutbound;
    case ctCallback: return cctCallback;
    case ctCampaign: return cctCampaign;
    case ctMailServer: return cctMailServer;
    case ctConference: return cctConference;
    // The placeholder of a dialer call being placed shows as the dialer call it becomes.
    case ctDialerCalling: return cctDialer;
    case ctDialer: return cctDialer;
    case ctChat: return cctChat;
    default: return cctUnknown;
    }
}

void TContactCOMList::Update(const TCurrentContactList* ContactList)
{
    std::lock_guard<std::mutex> l(*FContactListCS);
    if (!ContactList)
        return;
    // Contacts missing from the new list keep their place and stay obsolete, so an index a client
    // already uses goes on meaning the same contact.
    for (const auto& c : FContactList) {
        c->SetContactStatus(cstObsolete);
        c->SetRunning(false);
    }
    for (int i = 0; i < ContactList->Count(); ++i) {
        const TQxContact* contact = ContactList->Contact(i);
        if (!contact)
            continue;
        const QString id = QString::number(contact->ContactId());
        std::shared_ptr<TContactCOM> com;
        for (const auto& c : FContactList)
            if (c->ContactIdLocked() == id) {
                com = c;
                break;
            }
        if (!com) {
            com = std::make_shared<TContactCOM>(FContactListCS);
            com->SetContactId(id);
            FContactList.push_back(com);
        }
        // Wrap-up counts as running as well as active, so RunningContact still finds a contact
        // during its after-work.
        com->SetRunning(contact->ContactStatus() == csActive || contact->ContactStatus() == csWrapup);
        com->SetContactStatus(StatusOf(contact->ContactStatus()));
        const int type = TypeOf(contact->CurrentContactsType());
        if (type >= 0)
            com->SetCurrentContactsType(static_cast<ECurrentContactsType>(type));
        TStringList data;
        contact->GetContactData(data);
        com->SetFromStringList(data);
    }
}

// Takes no lock, because its callers already hold it and a std::mutex cannot be locked twice by
// one thread. An index outside the list gives null.
std::shared_ptr<TContactCOM> TContactCOMList::ContactAt(int Index) const
{
    if (Index < 0 || Index >= static_cast<int>(FContactList.size()))
        return nullptr;
    return FContactList[static_cast<size_t>(Index)];
}

std::shared_ptr<TContactCOM> TContactCOMList::GetContact(int Index) const
{
    std::lock_guard<std::mutex> l(*FContactListCS);
    return ContactAt(Index);
}

std::shared_ptr<TContactCOM> TContactCOMList::GetContactById(const QString& ContactId) const
{
    std::lock_guard<std::mutex> l(*FContactListCS);
    for (size_t i = 0; i < FContactList.size(); ++i)
        if (FContactList[i]->ContactIdLocked().compare(ContactId, Qt::CaseInsensitive) == 0)
            return ContactAt(static_cast<int>(i));
    return nullptr;
}

int TContactCOMList::Count() const
{
    std::lock_guard<std::mutex> l(*FContactListCS);
    return static_cast<int>(FContactList.size());
}

std::shared_ptr<TContactCOM> TContactCOMList::RunningContact() const
{
    std::lock_guard<std::mutex> l(*FContactListCS);
    // Searched from the back: with the first and third of three contacts running, the third is
    // returned.
    for (auto it = FContactList.rbegin(); it != FContactList.rend(); ++it)
        if ((*it)->RunningLocked())
            return *it;
    return nullptr;
}
