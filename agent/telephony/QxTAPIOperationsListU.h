#pragma once
// The pending TAPI requests, kept by request identifier until their LINE_REPLY. Entries keep the
// order they were added in; identifiers may repeat.

#include "agent/telephony/QxTAPIOperationU.h"

#include <QString>

#include <memory>
#include <utility>
#include <vector>

namespace telephony {

class TQxTAPIOperationsList : public TObject {
public:
    QString ClassName() const override { return QStringLiteral("TQxTAPIOperationsList"); }

    // Appends the operation under the decimal text of its request identifier.
    void Add(std::unique_ptr<TQxTAPIOperation> Operation);
    // Removes the first operation of that identifier and hands it over; nullptr when none.
    std::unique_ptr<TQxTAPIOperation> ExtractOpByRequestIdentifier(int RequestIdentifier);
    int Count() const { return int(FItems.size()); }
    // The operation added last (nullptr when the list is empty).
    TQxTAPIOperation* Last() const { return FItems.empty() ? nullptr : FItems.back().second.get(); }

private:
    std::vector<std::pair<QString, std::unique_ptr<TQxTAPIOperation>>> FItems;
};

} // namespace telephony
