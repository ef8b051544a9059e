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
    return PostOrDrop(
        EndpointLock(), std::move(Msg),
        [](std::unique_ptr<TQxMessage>& M) {
            IQxMsgHandler* controller = Controller();
            if (controller)
                controller->Post(std::move(M));
            return controller != nullptr;
        },
        QStringLiteral("TelephonyEndpoints"), QStringLiteral("PostToCallController"),
        QStringLiteral("No call controller - message dropped"));
}

bool PostOrDrop(std::mutex& Lock, std::unique_ptr<TQxMessage> Msg,
                const std::function<bool(std::unique_ptr<TQxMessage>&)>& TryPost, const QString& Module,
                const QString& Function, const QString& Description)
{
    QString name;
    {
        std::lock_guard<std::mutex> guard(Lock);
        if (TryPost(Msg))
            return true;
        name = Msg ? Msg->ClassName() : QStringLiteral("nil");
    }
    Msg.reset();
    Log(TLogType::Debug, Module, Function, Description, {name});
    return false;
}

} // namespace telephony
