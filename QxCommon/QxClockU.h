#pragma once
// The time source of everything that waits or times out. Production code uses the steady system
// clock; tests hand in a clock they move themselves.

#include <chrono>
#include <cstdint>

class IQxClock {
public:
    virtual ~IQxClock() = default;
    // Milliseconds on a monotonic scale; only differences are meaningful.
    virtual std::int64_t NowMs() const = 0;
};

class TQxSystemClock final : public IQxClock {
public:
    std::int64_t NowMs() const override
    {
        using namespace std::chrono;
        return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
    }
    static TQxSystemClock& Instance()
    {
        static TQxSystemClock clock;
        return clock;
    }
};
