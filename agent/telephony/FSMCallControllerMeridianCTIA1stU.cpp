/*
 * Makes a new first-party CTIA controller on each call, all sharing the one definition that the
 * static factory holds after its first-use check.
 */
#include "agent/telephony/FSMCallControllerMeridianCTIA1stU.h"

#include "agent/telephony/StatesFSMCallControllerMeridianCTIA1stU.h"

namespace telephony {

std::unique_ptr<TFSMCallController> TFSMCallControllerMeridianCTIA1st::Create(const IQxClock& Clock)
{
    static const TCallControllerFactory factory =
        CallControllerFactory(MeridianCTIA1stControllerDefinition(), QStringLiteral("TFSMCallControllerMeridianCTIA1st"));
    return factory(Clock);
}

} // namespace telephony
