/*
 * Creates the Centrex controller as a class of its own, after its definition has passed a check
 * for faults.
 */
#include "agent/telephony/FSMCallControllerCentrexU.h"

#include "agent/telephony/StatesFSMCallControllerCentrexU.h"

#include <stdexcept>

namespace telephony
{

TFSMCallControllerCentrex::TFSMCallControllerCentrex(const IQxClock& Clock)
    : TFSMCallControllerMeridianMCA1st(Clock, CentrexControllerDefinition())
{
    SetClassName(QStringLiteral("TFSMCallControllerCentrex"));
}

std::unique_ptr<TFSMCallController> TFSMCallControllerCentrex::Create(const IQxClock& Clock)
{
    // Runs on the first call. If faults are found, the throw leaves the static uninitialised, so
    // the next call checks again.
    static const bool checked = [] {
        const QStringList faults = CentrexControllerDefinition()->Check();
        if (!faults.isEmpty())
            throw std::logic_error(
                (QStringLiteral("TFSMCallControllerCentrex: ") + faults.join(QStringLiteral("; "))).toStdString());
        return true;
    }();
    (void)checked;
    return std::make_unique<TFSMCallControllerCentrex>(Clock);
}

} // namespace telephony
