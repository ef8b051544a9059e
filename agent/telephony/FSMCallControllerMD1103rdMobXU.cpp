/*
 * Builds mobile extension controllers through a factory that is made and checked on the first
 * call, then kept in a static for later ones.
 */
#include "agent/telephony/FSMCallControllerMD1103rdMobXU.h"

#include "agent/telephony/StatesFSMCallControllerMD1103rdMobXU.h"

namespace telephony
{

std::unique_ptr<TFSMCallController> TFSMCallControllerMD1103rdMobX::Create(const IQxClock& Clock)
{
    static const TCallControllerFactory factory =
        CallControllerFactory(MD1103rdMobXControllerDefinition(), QStringLiteral("TFSMCallControllerMD1103rdMobX"));
    return factory(Clock);
}

} // namespace telephony
