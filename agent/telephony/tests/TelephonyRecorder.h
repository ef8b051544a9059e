#pragma once
// An end point that keeps what is posted to it: the TAPI driver's stand-in and the controller's
// in tests of the machines.

#include "QxCommon/QxMessagingU.h"

#include <QStringList>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

class TRecorder final : public IQxMsgHandler {
public:
    void Post(std::unique_ptr<TQxMessage> Msg) override
    {
        if (!Msg)
            return;
        std::lock_guard lock(FLock);
        FMsgs.push_back(std::move(Msg));
        FChanged.notify_all();
    }
    QStringList Names() const
    {
        std::lock_guard lock(FLock);
        QStringList names;
        for (const auto& m : FMsgs)
            names << m->ClassName();
        return names;
    }
    // Waits (a hang guard only) until Count messages are there.
    bool WaitFor(std::size_t Count, int TimeoutMs = 5000) const
    {
        std::unique_lock lock(FLock);
        return FChanged.wait_for(lock, std::chrono::milliseconds(TimeoutMs), [&] { return FMsgs.size() >= Count; });
    }
    template <class T>
    T* At(std::size_t Index) const
    {
        std::lock_guard lock(FLock);
        return Index < FMsgs.size() ? dynamic_cast<T*>(FMsgs[Index].get()) : nullptr;
    }
    void Clear()
    {
        std::lock_guard lock(FLock);
        FMsgs.clear();
    }

private:
    mutable std::mutex FLock;
    mutable std::condition_variable FChanged;
    std::vector<std::unique_ptr<TQxMessage>> FMsgs;
};
