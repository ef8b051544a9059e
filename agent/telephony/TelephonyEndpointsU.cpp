/*
 * Keeps the current call controller's address and posts messages to it from any thread.
 * SetCallControllerEndpoint changes the address under the same lock that PostOrDrop holds while
 * posting, and a message without a receiver is freed and logged.
 */
#include "agent/telephony/TelephonyEndpointsU.h"

#include "QxCommon/LogU.h"

#include <mutex>

namespace telephony {

namespace {

std::mutex& EndpointLock()
{
    static std::mutex lock;
    return lock;
}

IQxMsgHandler*& Controller()
{
    static IQxMsgHandler* controller = nullptr;
    return controller;
}

} // namespace

void SetCallControllerEndpoint(IQxMsgHandler* NewController)
{
    std::lock_guard<std::mutex> guard(EndpointLock());
    Controller() = NewController;
}

bool PostToCallController(std::unique_ptr<TQxMessage> Msg)
{
    return PostOrDrop(EndpointLock(), [] { return Controller(); }, std::move(Msg),
                      QStringLiteral("TelephonyEndpoints"), QStringLiteral("PostToCallController"),
                      QStringLiteral("No call controller - message dropped"));
}

bool PostOrDrop(std::mutex& Lock, const std::function<IQxMsgHandler*()>& Receiver,
                std::unique_ptr<TQxMessage> Msg, const QString& Module, const QString& Function,
                const QString& Description)
{
    QString name;
    {
        std::lock_guard<std::mutex> guard(Lock);
        if (IQxMsgHandler* receiver = Receiver()) {
            // Posting under the lock keeps the receiver registered until Post returns: clearing
            // the endpoint waits for a post in progress. Post must therefore not take this lock
            // again, as std::mutex is not recursive.
            receiver->Post(std::move(Msg));
            return true;
        }
        // The name is read before the message is freed. Freeing and logging then happen outside
        // the lock, so neither holds up other posters.
        name = Msg ? Msg->ClassName() : QStringLiteral("nil");
    }
    Msg.reset();
    Log(TLogType::Debug, Module, Function, Description, {name});
    return false;
}

} // namespace telephony
