// Mails and work items offered with their data, and the pop event of an accepted contact.
#include "sim/ccserver/CcContactModel.h"

namespace ccsim {

void TCcContactModel::OfferMail(const TCcOffer& Mail)
{
    TCcOffer o = Mail;
    o.Type = QStringLiteral("emailserver");
    o.Media = QStringLiteral("email");
    Offer(o);
}

void TCcContactModel::SetAcceptPopEvent(const QString& Event)
{
    std::lock_guard lock(FLock);
    FAcceptPopEvent = Event;
}

} // namespace ccsim
