/*
 * Hands out Meridian third-party controllers from one static factory, whose making throws
 * std::logic_error if the definition names a state it lacks.
 */
#include "agent/telephony/FSMCallControllerMeridian3rdU.h"

#include "agent/telephony/StatesFSMCallControllerMeridian3rdU.h"

namespace telephony {

std::unique_ptr<TFSMCallController> TFSMCallControllerMeridian3rd::Create(const IQxClock& Clock)
{
    static const TCallControllerFactory factory =
        CallControllerFactory(MeridianThirdControllerDefinition(), QStringLiteral("TFSMCallControllerMeridian3rd"));
    return factory(Clock);
}

} // namespace telephony
