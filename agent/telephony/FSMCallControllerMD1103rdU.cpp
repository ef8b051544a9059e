/*
 * Creates controllers from the MD110 third-party definition; the static factory means the
 * definition is checked once and not for each controller.
 */
#include "agent/telephony/FSMCallControllerMD1103rdU.h"

#include "agent/telephony/StatesFSMCallControllerMD1103rdU.h"

namespace telephony
{

std::unique_ptr<TFSMCallController> TFSMCallControllerMD1103rd::Create(const IQxClock& Clock)
{
    static const TCallControllerFactory factory =
        CallControllerFactory(MD1103rdControllerDefinition(), QStringLiteral("TFSMCallControllerMD1103rd"));
    return factory(Clock);
}

} // namespace telephony
