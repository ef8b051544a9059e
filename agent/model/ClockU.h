#pragma once
// The seconds counter of the main window's status timers: counts up from a start or down to a
// stop, and shows itself as mm:ss or hh:mm:ss.

#include "QxCommon/QxClockU.h"

#include <QString>

#include <cstdint>

class TClock {
public:
    explicit TClock(const IQxClock& Clock = TQxSystemClock::Instance());

    int Seconds() const { return FClockSeconds; }
    // Counting up from now.
    void Clear();
    void IncreaseTime();
    // Counting down to Seconds from now.
    void SetTime(int Seconds);
    // 0 once the stop time has passed.
    void DecreaseTime();
    QString TimeToStr() const;

private:
    const IQxClock& FClock;
    int FClockSeconds = 0;
    std::int64_t FStartTime = 0;
    std::int64_t FStopTime = 0;
};
