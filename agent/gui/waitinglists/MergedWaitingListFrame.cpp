/*
 * Fills one grid from several domains and brings its subscriptions into line with the names it is
 * given. FKnownDomains owns a TWLDomain for each domain of the agent's area, while FDomains only
 * borrows those now shown and must be emptied first. Subscribe works through the saved, new and
 * deleted marks on these objects, and AnnounceContact takes in contacts for the domains in
 * FDomains alone.
 */
#include "agent/gui/waitinglists/MergedWaitingListFrame.h"

#include "agent/gui/maincores/WaitingListsHostU.h"

#include "agent/core/QxAgentU.h"
#include "agent/link/EngineMessagesU.h"
#include "agent/model/ContactU.h"
#include "agent/model/DomainU.h"

#include "QxCommon/LogU.h"

TMergedWaitingListFrm::TMergedWaitingListFrm(TPanelManager* Owner) : TWaitingListBaseFrm(Owner)
{
    setObjectName(QStringLiteral("MergedWaitingListFrm"));
}

// The grid is emptied here because the domain lists of this class are gone by the time the base
// destructor runs.
TMergedWaitingListFrm::~TMergedWaitingListFrm()
{
    ClearGrid();
}

void TMergedWaitingListFrm::OnCreate()
{
    TWaitingListBaseFrm::OnCreate();
    for (TDomain* d : AgentAreaDomains())
        FKnownDomains.Add(new TWLDomain(d));
    FTitle = QStringLiteral("Merged waiting list");
    SetShouldBeRememberedOnClose(true);
    try {
        // On failure the list stays empty and the panel still opens: SetUpColumns then leaves a
        // single column without keys.
        FTypedColumns = TTypedContactDataColumnList::CreateFromDB();
    } catch (const std::exception&) {
        FTypedColumns.reset();
        Log(TLogType::Error, QStringLiteral("TMergedWaitingListFrm"), QStringLiteral("OnCreate"),
            QStringLiteral("Failed to get grid info for merged waiting list."));
    }
    SetUpColumns();
}

void TMergedWaitingListFrm::OnDestroy()
{
    // The order follows the pointers: rows point at contacts, contacts at domains, and FDomains at
    // objects that FKnownDomains deletes.
    ClearGrid();
    FOriginalRows.clear();
    FById.clear();
    FDomains.Clear();
    FKnownDomains.Clear();
    TWaitingListBaseFrm::OnDestroy();
}

bool TMergedWaitingListFrm::HasDomainName(const QString& DomainDBName) const
{
    const TWLDomain* d = FDomains.GetByDBName(DomainDBName);
    return d && !d->IsDeleted();
}

// Hands the names over for the unsubscribe message and forgets the domains, so a second call
// returns none and late contacts are refused.
QStringList TMergedWaitingListFrm::TakeDomainNames()
{
    QStringList names = TWaitingListBaseFrm::TakeDomainNames();
    for (int i = 0; i < FDomains.Count(); ++i)
        names << FDomains.Item(i)->DBName();
    FDomains.Clear();
    return names;
}

void TMergedWaitingListFrm::AnnounceContact(std::unique_ptr<TWaitingListContact> Contact, const QString& Domain)
{
    TWLDomain* d = FDomains.GetByDBName(Domain);
    if (!Contact || !d || d->IsDeleted())
        return; // freed with the pointer
    Contact->SetDomain(d);
    AnnounceContactBase(std::move(Contact));
}

// Showing A and B and called with B and C, it marks both A and B as deleted, sets B back to saved
// and adds C as new. Then A's contacts go and A is unsubscribed, and C is subscribed. A name
// outside the agent's area is skipped.
void TMergedWaitingListFrm::Subscribe(const QStringList& Domains)
{
    // Clears the "new" marks of the previous call; a domain still marked would be subscribed a
    // second time.
    for (int i = 0; i < FKnownDomains.Count(); ++i)
        FKnownDomains.Item(i)->SetSaved();
    for (int i = 0; i < FDomains.Count(); ++i)
        FDomains.Item(i)->SetDeleted();
    for (const QString& name : Domains) {
        if (TWLDomain* shown = FDomains.GetByDBName(name)) {
            shown->SetSaved();
        } else if (TWLDomain* known = FKnownDomains.GetByDBName(name)) {
            known->SetNew();
            FDomains.Add(known);
        }
    }
    TQxAgent* agent = WaitingListsHost() ? WaitingListsHost()->Agent() : QxAgent();
    QStringList dropped;
    std::vector<TWLDomain*> gone;
    for (int i = 0; i < FDomains.Count(); ++i)
        if (FDomains.Item(i)->IsDeleted()) {
            dropped << FDomains.Item(i)->DBName();
            gone.push_back(FDomains.Item(i));
        }
    if (!gone.empty()) {
        // The contacts must go while their domain objects can still be compared by address.
        RemoveContactsIf([&gone](const TWaitingListContact& c) {
            return std::find(gone.begin(), gone.end(), c.Domain()) != gone.end();
        });
        if (agent)
            agent->Send(std::make_unique<MUnsubscribeWLs>(dropped));
        for (TWLDomain* d : gone)
            FDomains.Remove(d);
    }
    for (int i = FDomains.Count() - 1; i >= 0; --i) {
        TWLDomain* d = FDomains.Item(i);
        if (!d->IsNew())
            continue;
        // Only the keys that the columns have for this domain's kind are requested.
        QStringList keys;
        for (int c = 0; FTypedColumns && c < FTypedColumns->Count(); ++c)
            if (const TContactDataColumnKey* key = FTypedColumns->Item(c)->GetKey(d->CSType()))
                keys << key->DBName();
        if (agent)
            agent->Send(std::make_unique<MSubscribeWL>(d->DBName(), keys));
    }
    UpdateCaption();
}
