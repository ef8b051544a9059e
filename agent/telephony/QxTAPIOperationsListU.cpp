/*
 * Holds accepted TAPI requests under the decimal text of their identifiers and gives each back,
 * with its ownership, to the caller that asks for that identifier.
 */
#include "agent/telephony/QxTAPIOperationsListU.h"

namespace telephony {

void TQxTAPIOperationsList::Add(std::unique_ptr<TQxTAPIOperation> Operation)
{
    if (!Operation)
        return;
    QString key = QString::number(Operation->RequestIdentifier());
    FItems.emplace_back(std::move(key), std::move(Operation));
}

std::unique_ptr<TQxTAPIOperation> TQxTAPIOperationsList::ExtractOpByRequestIdentifier(int RequestIdentifier)
{
    const QString key = QString::number(RequestIdentifier);
    for (auto it = FItems.begin(); it != FItems.end(); ++it) {
        if (it->first == key) {
            auto op = std::move(it->second);
            // The operation is already moved out, so only an empty entry goes.
            FItems.erase(it);
            return op;
        }
    }
    return nullptr;
}

} // namespace telephony
