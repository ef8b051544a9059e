#pragma once
// Call-back and campaign calls in the simulated server: offered by type, they stay in wrap-up when
// dropped, where the server grants the outcome ("feedback"), the reschedule and the change of the
// contact's data until the agent reports one.

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

namespace ccsim {

// A call of this type ("callback", "campaign") waits in wrap-up for its outcome when dropped.
bool StaysForFeedback(const QString& Type);
// What such a call in wrap-up grants.
QStringList FeedbackWrapupFunctions();
// The offer's word type=TYPE: the contact's type, and its "contactSourceType" unless the data name
// one; false for a type that is not a call-back or a campaign.
bool ApplyOfferType(const QString& Type, QString& ContactType, QList<QPair<QString, QString>>& Data);

} // namespace ccsim
