// Mails and work items offered with their data, what an accepted work item is granted, and the pop
// event of an accepted contact.
#include "sim/ccserver/CcContactModel.h"

namespace ccsim {

void TCcContactModel::OfferMail(const TCcOffer& Mail)
{
    TCcOffer o = Mail;
    o.Type = QStringLiteral("emailserver");
    o.Media = QStringLiteral("email");
    Offer(o);
}

QStringList TCcContactModel::WorkItemFunctions(const TModelContact& Contact)
{
    // An accepted work item is read in the agent's reader: the server lets it be shown.
    for (const auto& d : Contact.C.Data)
        if (d.first == QLatin1String("subContactType") && d.second == QLatin1String("workItem"))
            return {QStringLiteral("showMail")};
    return {};
}

void TCcContactModel::SetAcceptPopEvent(const QString& Event)
{
    std::lock_guard lock(FLock);
    FAcceptPopEvent = Event;
}

} // namespace ccsim
