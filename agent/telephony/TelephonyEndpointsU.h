#pragma once
// The call controller as an end point for the threads that only post to it (the TAPI driver's
// line notices): the controller registers itself while it lives, and a post with no controller is
// a logged no-op. Registering, clearing and posting share one lock, so a post never reaches a
// controller that is being destroyed.

#include "QxCommon/QxMessagingU.h"

#include <QString>

#include <functional>
#include <memory>
#include <mutex>

namespace telephony {

// The controller's constructor passes itself; its destructor passes nullptr first thing.
void SetCallControllerEndpoint(IQxMsgHandler* Controller);
// Hands Msg to the controller; false (Msg freed, a Debug entry written) when there is none.
bool PostToCallController(std::unique_ptr<TQxMessage> Msg);

// The pattern of such end points: under Lock, Msg goes to the handler Receiver names. With none,
// Msg is freed after the lock is let go and its drop written as a Debug entry (Module, Function,
// Description, the message's class). True when handed over.
bool PostOrDrop(std::mutex& Lock, const std::function<IQxMsgHandler*()>& Receiver,
                std::unique_ptr<TQxMessage> Msg, const QString& Module, const QString& Function,
                const QString& Description);

} // namespace telephony
