#include "sim/ccserver/CcFeedbackOffers.h"

namespace ccsim {

bool StaysForFeedback(const QString& Type)
{
    return Type == QLatin1String("callback") || Type == QLatin1String("campaign");
}

QStringList FeedbackWrapupFunctions()
{
    // The outcome's contact data (outcome, customer id, task number, comment) may be edited too.
    return {QStringLiteral("feedback"), QStringLiteral("rescheduleContact"), QStringLiteral("changeContactData")};
}

bool ApplyOfferType(const QString& Type, QString& ContactType, QList<QPair<QString, QString>>& Data)
{
    if (!StaysForFeedback(Type))
        return false;
    ContactType = Type;
    for (const auto& d : Data)
        if (d.first == QLatin1String("contactSourceType"))
            return true;
    Data.prepend({QStringLiteral("contactSourceType"), Type});
    return true;
}

} // namespace ccsim
