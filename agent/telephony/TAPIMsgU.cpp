/*
 * Builds the log text of the requests that carry more than a contact id: the class name first,
 * then labelled ids and values. The driver logs this text for the requests it takes, so digits and
 * secret addresses are masked here, before they reach a log call.
 */
#include "agent/telephony/TAPIMsgU.h"

namespace telephony {

namespace {
QString N(int V) { return QString::number(V); }
} // namespace

// FSecret comes from SetSecret. The mask has a fixed length, so the text does not show how long
// the address is either.
QString TTAPIAddressOpMsg::ToString() const
{
    return ClassName() + QStringLiteral(" ContactId: ") + N(ContactId())
           + QStringLiteral(" Destination address: ") + (FSecret ? QStringLiteral("****") : FDestAddress);
}

QString MLineGenerateDigits::ToString() const
{
    return ClassName() + QStringLiteral(" ContactId: ") + N(ContactId())
           + QStringLiteral(" Digits: ****");
}

QString MLineDeallocateCall::ToString() const
{
    return ClassName() + QStringLiteral(" ContactId: ") + N(ContactId())
           + QStringLiteral(" TAPICallId: ") + QString::number(FTAPICallId);
}

QString MLineSetUpTransfer::ToString() const
{
    return ClassName() + QStringLiteral(" ContactIdFirst: ") + N(ContactIdFirst())
           + QStringLiteral(" ContactIdInquiry: ") + N(FContactIdInquiry);
}

// The text names the mode because the two modes end differently: one joins the calls, the other
// connects them and leaves.
QString MLineCompleteTransfer::ToString() const
{
    return ClassName() + QStringLiteral(" ContactIdFirst: ") + N(ContactIdFirst())
           + QStringLiteral(" ContactIdInquiry: ") + N(FContactIdInquiry)
           + QStringLiteral(" Transfer mode: ")
           + (FTransferMode == TTransferMode::conference ? QStringLiteral("conference")
                                                         : QStringLiteral("Transfer"));
}

QString MLineSetUpConference::ToString() const
{
    return ClassName() + QStringLiteral(" ContactIdFirst: ") + N(ContactIdFirst())
           + QStringLiteral(" ContactIdInquiry: ") + N(FContactIdInquiry)
           + QStringLiteral(" ContactIdConference: ") + N(FContactIdConference);
}

// The base contact id of this message is 0, so the text shows just its own two ids.
QString MLineAddToConference::ToString() const
{
    return ClassName() + QStringLiteral(" ContactIdInquiry: ") + N(FContactIdInquiry)
           + QStringLiteral(" ContactIdConference: ") + N(FContactIdConference);
}

QString MLineSwapHold::ToString() const
{
    return ClassName() + QStringLiteral(" ContactIdToPark: ") + N(ContactIdToPark())
           + QStringLiteral(" ContactIdToActivate: ") + N(FContactIdToActivate);
}

} // namespace telephony
