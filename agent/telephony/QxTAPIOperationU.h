#pragma once
// One asynchronous TAPI request that TAPI accepted and has not completed yet.

#include "QxCommon/SystemU.h"

#include <QString>

namespace telephony {

class TQxTAPIOperation : public TObject {
public:
    TQxTAPIOperation(int ContactId, int ContactIdInquiry, const QString& Operation,
                     int RequestIdentifier)
        : FContactId(ContactId), FContactIdInquiry(ContactIdInquiry), FOperation(Operation),
          FRequestIdentifier(RequestIdentifier)
    {
    }
    TQxTAPIOperation(int ContactId, const QString& Operation, int RequestIdentifier)
        : TQxTAPIOperation(ContactId, 0, Operation, RequestIdentifier)
    {
    }
    QString ClassName() const override { return QStringLiteral("TQxTAPIOperation"); }

    // The call the request was made for; failures are reported to it.
    int ContactId() const { return FContactId; }
    void SetContactId(int Value) { FContactId = Value; }
    // The request's second call (0: none).
    int ContactIdInquiry() const { return FContactIdInquiry; }
    void SetContactIdInquiry(int Value) { FContactIdInquiry = Value; }
    // The request message's class name ("MLineMakeCall").
    QString Operation() const { return FOperation; }
    void SetOperation(const QString& Value) { FOperation = Value; }
    // TAPI's (positive) request identifier.
    int RequestIdentifier() const { return FRequestIdentifier; }
    void SetRequestIdentifier(int Value) { FRequestIdentifier = Value; }

private:
    int FContactId;
    int FContactIdInquiry;
    QString FOperation;
    int FRequestIdentifier;
};

} // namespace telephony
