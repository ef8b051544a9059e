#pragma once
// A clock the test moves by hand.

#include "QxCommon/QxClockU.h"

#include <atomic>
#include <cstdint>

namespace ixotest {

class FakeClock final : public IQxClock {
public:
    explicit FakeClock(std::int64_t startMs = 0) : FNow(startMs) {}
    std::int64_t NowMs() const override { return FNow.load(); }
    void advance(std::int64_t ms) { FNow += ms; }
    void set(std::int64_t ms) { FNow = ms; }

private:
    std::atomic<std::int64_t> FNow;
};

} // namespace ixotest
