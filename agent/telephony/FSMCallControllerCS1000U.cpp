/*
 * Hands out controllers for this line from a single factory, set up on first use and then called
 * with each caller's clock.
 */
#include "agent/telephony/FSMCallControllerCS1000U.h"

#include "agent/telephony/StatesFSMCallControllerCS1000U.h"

namespace telephony {

std::unique_ptr<TFSMCallController> TFSMCallControllerCS1000::Create(const IQxClock& Clock)
{
    static const TCallControllerFactory factory =
        CallControllerFactory(CS1000ControllerDefinition(), QStringLiteral("TFSMCallControllerCS1000"));
    return factory(Clock);
}

} // namespace telephony
