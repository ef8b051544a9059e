#include "testsupport/FakeClock.h"

#include <gtest/gtest.h>

// This file's own names, apart from those of the test files compiled with it.
namespace ClockTestFile {

TEST(Clock, SystemClockNeverGoesBackwards)
{
    auto& c = TQxSystemClock::Instance();
    const auto a = c.NowMs();
    const auto b = c.NowMs();
    EXPECT_LE(a, b);
}

TEST(Clock, FakeClockMovesOnlyWhenTold)
{
    ixotest::FakeClock c(100);
    EXPECT_EQ(c.NowMs(), 100);
    c.advance(250);
    EXPECT_EQ(c.NowMs(), 350);
}

} // namespace ClockTestFile
