/*
 * Derives whole seconds from clock readings at each update, so irregular calls add no drift.
 */
#include "agent/model/ClockU.h"

TClock::TClock(const IQxClock& Clock) : FClock(Clock), FStartTime(Clock.NowMs()), FStopTime(FStartTime) {}

void TClock::Clear()
{
    FClockSeconds = 0;
    FStartTime = FClock.NowMs();
}

void TClock::IncreaseTime()
{
    FClockSeconds = int((FClock.NowMs() - FStartTime) / 1000);
}

void TClock::SetTime(int Seconds)
{
    // Widened before multiplying, as an int would overflow from 2147484 seconds on.
    FStopTime = FClock.NowMs() + std::int64_t(Seconds) * 1000;
    FClockSeconds = Seconds;
}

void TClock::DecreaseTime()
{
    const std::int64_t now = FClock.NowMs();
    FClockSeconds = now > FStopTime ? 0 : int((FStopTime - now) / 1000);
}

// 3725 seconds give "01:02:05", 59 give "00:59"; 100 hours show three digits, two being the
// minimum width.
QString TClock::TimeToStr() const
{
    const int h = FClockSeconds / 3600;
    const int rest = FClockSeconds % 3600;
    const int m = rest / 60;
    const int s = rest % 60;
    auto two = [](int V) { return QStringLiteral("%1").arg(V, 2, 10, QLatin1Char('0')); };
    if (h <= 0)
        return two(m) + QLatin1Char(':') + two(s);
    return two(h) + QLatin1Char(':') + two(m) + QLatin1Char(':') + two(s);
}
