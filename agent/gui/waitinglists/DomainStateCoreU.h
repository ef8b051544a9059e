#pragma once
// What the login-specific queues decide, without a window: the all-domains box of a service's
// block from its domains' states, and the request and exclusion-list changes OK makes.

#include <QString>
#include <QStringList>

#include <vector>

// Unchecked when no domain is on, checked when all are, mixed otherwise.
enum TAllDomainsState { adsOff, adsOn, adsMixed };
TAllDomainsState AllDomainsState(const std::vector<bool>& States);

// One block as OK reads it: the service's database name, whether anything changed, and each
// domain's database name with its state.
struct TDomainStateBlock {
    QString Service;
    bool Changed = false;
    std::vector<std::pair<QString, bool>> Domains;
};

// How OK changes the exclusion list: for the changed services, a domain on leaves it, a domain
// off joins it; nothing with "q_logout_memory" "never".
struct TDomainStateRequest {
    QStringList Included;  // to remove from the exclusion list
    QStringList Excluded;  // to add to it
};
TDomainStateRequest DomainStateRequest(const std::vector<TDomainStateBlock>& Blocks, const QString& LogoutMemory);
