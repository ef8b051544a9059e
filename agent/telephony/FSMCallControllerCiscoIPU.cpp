/*
 * Creates Cisco IP controllers with a factory that the first call builds from the definition and
 * later calls reuse with their clock.
 */
#include "agent/telephony/FSMCallControllerCiscoIPU.h"

#include "agent/telephony/StatesFSMCallControllerCiscoIPU.h"

namespace telephony
{

std::unique_ptr<TFSMCallController> TFSMCallControllerCiscoIP::Create(const IQxClock& Clock)
{
    static const TCallControllerFactory factory =
        CallControllerFactory(CiscoIPControllerDefinition(), QStringLiteral("TFSMCallControllerCiscoIP"));
    return factory(Clock);
}

} // namespace telephony
