#pragma once
// A clock the test moves by hand.

#include "QxCommon/QxClockU.h"

#include <atomic>
#include <cstdint>

namespace ixotest {

class FakeClock final : public IQxClock {
public:
    explicit FakeClock(std::int64_t startMs = 0) : FNow(startMs) {}
    std::int64_t NowMs() const override
    {
        FReads.fetch_add(1);
        return FNow.load();
    }
    // How often the clock has been read: a waiter that reads it twice after the test moved it
    // has seen the new time and gone on waiting.
    std::int64_t reads() const { return FReads.load(); }
    void advance(std::int64_t ms) { FNow += ms; }
    void set(std::int64_t ms) { FNow = ms; }

private:
    std::atomic<std::int64_t> FNow;
    mutable std::atomic<std::int64_t> FReads{0};
};

} // namespace ixotest
