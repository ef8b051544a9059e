#pragma once
// What the simulated server tells the agent about its waiting lists, made from values: a contact
// announced in a domain and removed from it, VIP contacts announced and removed, and the agent's
// service and domain status. None of them unlocks the agent. Scenario files send them with the
// actions "announce", "unannounce", "vip", "unvip" and "domains" (README.md).

#include "sim/ccserver/CcContactModel.h"
#include "sim/ccserver/CcServer.h"

#include <QList>
#include <QPair>
#include <QString>

#include <vector>

namespace ccsim {

// A contact waiting in a domain ("announceContact").
struct TCcWaitingContact {
    int ContactId = 0;
    QString Domain;                 // domainName: the domain's database name
    // More contact data, name and text (written as literals).
    QList<QPair<QString, QString>> Data = {{QStringLiteral("media"), QStringLiteral("call")}};
};

// VIP contacts in a domain ("announceVIPContact", "removeVIPContact").
struct TCcVipContacts {
    QString Domain;                                 // domainName
    QString Distribution = QStringLiteral("push");  // domainDistribution: "pull" for waiting lists
    int Count = 1;                                  // contactsInDomain
    QString AnnounceType = QStringLiteral("dialogue"); // announceType: "dialogue" (or empty) asks
};

QString AnnounceContactText(const TCcWaitingContact& Contact);
QString RemoveContactFromDomainText(const QString& Domain, int ContactId);
// "announceVIPContact" when Announce, else "removeVIPContact".
QString VipContactsText(const TCcVipContacts& Vip, bool Announce);
// "serviceDomainStatus": one list per service, each domain's logged-in state.
QString ServiceDomainStatusText(const std::vector<TCcServiceDomains>& Services, bool Unlock = false);

// Scenario actions: announce DOMAIN ID [KEY=VALUE ...] | unannounce DOMAIN ID |
// vip DOMAIN [DISTRIBUTION [COUNT [TYPE]]] | unvip DOMAIN [DISTRIBUTION [COUNT [TYPE]]] |
// domains SERVICE:DOMAIN=on,DOMAIN=off [SERVICE:...].
bool IsWaitingListAction(const QString& Verb);
// The message such an action sends.
bool WaitingListActionText(const QString& Verb, const QString& Rest, QString& Text, QString& Error);
bool ParseWaitingListAction(const QString& Verb, const QString& Rest, TCcAction& Action, QString& Error);

} // namespace ccsim
