/*
 * Builds the factory for MD110 controllers once, when first asked, and lets it make a controller
 * for each clock passed in.
 */
#include "agent/telephony/FSMCallControllerMD1101stU.h"

#include "agent/telephony/StatesFSMCallControllerMD1101stU.h"

namespace telephony
{

std::unique_ptr<TFSMCallController> TFSMCallControllerMD1101st::Create(const IQxClock& Clock)
{
    static const TCallControllerFactory factory =
        CallControllerFactory(MD1101stControllerDefinition(), QStringLiteral("TFSMCallControllerMD1101st"));
    return factory(Clock);
}

} // namespace telephony
