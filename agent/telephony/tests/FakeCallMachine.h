/*
 * Lets a test watch what code under test does with call machines without running real ones. The
 * code under test receives the factory, and each call to it fills a new journal with the
 * arguments, files it in a list and returns a machine that shares it. From then on the machine
 * writes messages and flags into the journal, while the test finds the journal by index and reads
 * it or waits on it. One lock guards the list and another, one per journal, guards the flags and
 * messages, so the two sides may run on different threads.
 */
#pragma once
// Stand-ins for the per-call machines: each records what reaches it in a journal the test keeps,
// so the journal outlives the machine (the reaper frees machines once they have ended).

#include "agent/telephony/QxCallU.h"
#include "agent/telephony/TelephonyMsgU.h"

#include <QString>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

struct TMachineJournal {
    telephony::TCallKind Kind = telephony::TCallKind::Normal;
    int ContactId = 0;
    QString DestAddress;
    // Weak, so a journal the test still holds does not keep the call record alive; the machine's
    // FCall does that for as long as the machine exists.
    std::weak_ptr<telephony::TQxCall> Call;
    bool Started = false;
    bool Discarded = false;
    bool Deleted = false;
    std::vector<std::unique_ptr<TQxMessage>> Messages;
    mutable std::mutex Lock;
    std::condition_variable Changed;

    // Waits (real time) until Pred holds under the journal's lock.
    bool WaitFor(const std::function<bool()>& Pred, int TimeoutMs = 60000)
    {
        // Pred runs with Lock held and the mutex is not recursive, so Pred must read the fields
        // directly; calling Count(), At() or Names() from it would lock the same mutex twice.
        std::unique_lock<std::mutex> lock(Lock);
        return Changed.wait_for(lock, std::chrono::milliseconds(TimeoutMs), Pred);
    }
    bool WaitForMessages(std::size_t Count, int TimeoutMs = 60000)
    {
        return WaitFor([&] { return Messages.size() >= Count; }, TimeoutMs);
    }
    std::size_t Count() const
    {
        std::lock_guard<std::mutex> guard(Lock);
        return Messages.size();
    }
    // The message at Index as T (nullptr when there is none or it is another class).
    template <class T>
    T* At(std::size_t Index) const
    {
        std::lock_guard<std::mutex> guard(Lock);
        // The journal keeps ownership. The pointer stays good while the journal lives, even as
        // Messages grows, because growth moves the unique_ptrs and not the messages. A null
        // message also gives nullptr.
        return Index < Messages.size() ? dynamic_cast<T*>(Messages[Index].get()) : nullptr;
    }
    QStringList Names() const
    {
        std::lock_guard<std::mutex> guard(Lock);
        QStringList names;
        // A null message is listed as "nil", so positions here match the indexes At() takes.
        for (const auto& m : Messages)
            names << (m ? m->ClassName() : QStringLiteral("nil"));
        return names;
    }
};

class TFakeCallMachine final : public telephony::ICallMachine {
public:
    // The machine keeps its record, as the real machines do.
    TFakeCallMachine(std::shared_ptr<telephony::TQxCall> Call, std::shared_ptr<TMachineJournal> Journal)
        : FCall(std::move(Call)), FJournal(std::move(Journal))
    {
    }
    void Post(std::unique_ptr<TQxMessage> Msg) override
    {
        std::lock_guard<std::mutex> guard(FJournal->Lock);
        // The class is tested before the move below, which leaves Msg empty. Flag and message
        // change under one lock, so whoever sees the MDeleteCall in Messages also sees Finished()
        // true.
        if (dynamic_cast<telephony::MDeleteCall*>(Msg.get()))
            FJournal->Deleted = true;
        FJournal->Messages.push_back(std::move(Msg));
        FJournal->Changed.notify_all();
    }
    void Start() override
    {
        std::lock_guard<std::mutex> guard(FJournal->Lock);
        FJournal->Started = true;
    }
    void Discard() override
    {
        std::lock_guard<std::mutex> guard(FJournal->Lock);
        FJournal->Discarded = true;
    }
    // True once an MDeleteCall was posted or Discard() was called. Nothing here resets either
    // flag, so it stays true.
    bool Finished() const override
    {
        std::lock_guard<std::mutex> guard(FJournal->Lock);
        return FJournal->Deleted || FJournal->Discarded;
    }

private:
    std::shared_ptr<telephony::TQxCall> FCall;
    std::shared_ptr<TMachineJournal> FJournal;
};

// Makes fake machines and keeps their journals in creation order.
class TFakeMachines {
public:
    // The returned function captures this, so the TFakeMachines object must outlive every copy of
    // it.
    telephony::TCallMachineFactory Factory()
    {
        return [this](const std::shared_ptr<telephony::TQxCall>& Call, telephony::TCallKind Kind,
                      int ContactId, const QString& DestAddress) -> std::unique_ptr<telephony::ICallMachine> {
            auto journal = std::make_shared<TMachineJournal>();
            journal->Kind = Kind;
            journal->ContactId = ContactId;
            journal->DestAddress = DestAddress;
            journal->Call = Call;
            // The journal is filled before it is listed, so a reader never meets one without its
            // arguments. The guard is released after the returned machine is built, so Count()
            // includes a machine only once it exists.
            std::lock_guard<std::mutex> guard(FLock);
            FJournals.push_back(journal);
            return std::make_unique<TFakeCallMachine>(Call, journal);
        };
    }
    std::size_t Count() const
    {
        std::lock_guard<std::mutex> guard(FLock);
        return FJournals.size();
    }
    std::shared_ptr<TMachineJournal> operator[](std::size_t Index) const
    {
        std::lock_guard<std::mutex> guard(FLock);
        return Index < FJournals.size() ? FJournals[Index] : nullptr;
    }
    // Waits (real time) until Count machines exist.
    bool WaitForCount(std::size_t N, int TimeoutMs = 60000) const
    {
        // The count is polled every 2 ms, with FLock free between polls so that the factory can
        // add machines. It is checked before the deadline, so a TimeoutMs of 0 still succeeds when
        // N machines are already there.
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(TimeoutMs);
        while (Count() < N) {
            if (std::chrono::steady_clock::now() > end)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    }

private:
    mutable std::mutex FLock;
    std::vector<std::shared_ptr<TMachineJournal>> FJournals;
};
