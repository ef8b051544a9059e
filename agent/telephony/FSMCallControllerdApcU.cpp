/*
 * Makes dApc controllers by running the line's state definition through a factory kept between
 * calls.
 */
#include "agent/telephony/FSMCallControllerdApcU.h"

#include "agent/telephony/StatesFSMCallControllerdApcU.h"

namespace telephony
{

std::unique_ptr<TFSMCallController> TFSMCallControllerdApc::Create(const IQxClock& Clock)
{
    // Initialised once, on the first call, even with concurrent callers; Clock is therefore passed
    // per call below.
    static const TCallControllerFactory factory = CallControllerFactory(
        DapcControllerDefinition(), QStringLiteral("TFSMCallControllerdApc"));
    return factory(Clock);
}

} // namespace telephony
