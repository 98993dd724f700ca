/*
 * Checks the remaining-time estimate against worked cases at a given current time, and the live
 * clock by order alone, since its readings differ from run to run.
 */
#include "Runtime/Core/Kernel/Time/Clock.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

TEST(Clock, EstimateRemainingSeconds)
{
    const double kInfinity = std::numeric_limits<double>::infinity();
    struct Case
    {
        SInt32 received;
        SInt32 total;
        double start;
        double now;
        double expected;
    };
    // With nothing received the rate is 0 and the division gives infinity; 0 of 0 has nothing left
    // and returns 0 before dividing.
    const Case cases[] = {
        {500, 1500, 8.0, 10.0, 4.0},  // 250 bytes a second, 1000 bytes left
        {100, 300, 10.0, 10.0, 0.2},  // elapsed counts as at least 0.1 seconds
        {100, 300, 12.0, 10.0, 0.2},  // a start after now too
        {2000, 1500, 8.0, 10.0, 0.0}, // received beyond the total
        {0, 1500, 8.0, 10.0, kInfinity}, {0, 0, 8.0, 10.0, 0.0},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(c.expected, EstimateRemainingSecondsAt(c.received, c.total, c.start, c.now))
            << c.received << " of " << c.total;
}

TEST(Clock, RealtimeAndTicksMoveForward)
{
    UInt64 before = GetAbsoluteTicks();
    double first = GetRealtimeSeconds();
    double second = GetRealtimeSeconds();
    // Equality must pass: two calls may read the same tick.
    EXPECT_GE(second, first);
    EXPECT_GE(TicksToNanoseconds(GetAbsoluteTicks()), TicksToNanoseconds(before));
    EXPECT_TRUE(std::isinf(EstimateRemainingSeconds(0, 10, GetRealtimeSeconds())));
}
