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
    QString name;
    {
        std::lock_guard<std::mutex> guard(EndpointLock());
        if (IQxMsgHandler* controller = Controller()) {
            controller->Post(std::move(Msg));
            return true;
        }
        name = Msg ? Msg->ClassName() : QStringLiteral("nil");
    }
    Msg.reset();
    Log(TLogType::Debug, QStringLiteral("TelephonyEndpoints"), QStringLiteral("PostToCallController"),
        QStringLiteral("No call controller - message dropped"), {name});
    return false;
}

} // namespace telephony
