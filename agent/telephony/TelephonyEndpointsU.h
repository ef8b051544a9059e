#pragma once
// The call controller as an end point for the threads that only post to it (the TAPI driver's
// line notices): the controller registers itself while it lives, and a post with no controller is
// a logged no-op. Registering, clearing and posting share one lock, so a post never reaches a
// controller that is being destroyed.

#include "QxCommon/QxMessagingU.h"

#include <memory>

namespace telephony {

// The controller's constructor passes itself; its destructor passes nullptr first thing.
void SetCallControllerEndpoint(IQxMsgHandler* Controller);
// Hands Msg to the controller; false (Msg freed, a Debug entry written) when there is none.
bool PostToCallController(std::unique_ptr<TQxMessage> Msg);

} // namespace telephony
