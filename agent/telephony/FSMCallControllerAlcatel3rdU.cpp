/*
 * Makes Alcatel controllers through one factory, which is built on the first call and kept; the
 * clock is passed on each time.
 */
#include "agent/telephony/FSMCallControllerAlcatel3rdU.h"

#include "agent/telephony/StatesFSMCallControllerAlcatel3rdU.h"

namespace telephony
{

std::unique_ptr<TFSMCallController> TFSMCallControllerAlcatel3rd::Create(const IQxClock& Clock)
{
    static const TCallControllerFactory factory = CallControllerFactory(
        AlcatelThirdControllerDefinition(), QStringLiteral("TFSMCallControllerAlcatel3rd"));
    return factory(Clock);
}

} // namespace telephony
