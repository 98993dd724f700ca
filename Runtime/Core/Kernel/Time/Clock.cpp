#include "Runtime/Core/Kernel/Time/Clock.h"

#include <ctime>

UInt64 GetAbsoluteTicks()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return UInt64(now.tv_sec) * 1000000000u + UInt64(now.tv_nsec);
}

UInt64 TicksToNanoseconds(UInt64 ticks)
{
    // The ticks of CLOCK_MONOTONIC are nanoseconds: the time base is 1/1.
    return ticks;
}

double GetRealtimeSeconds()
{
    // One reading serves both: the first call answers exactly 0. A thread whose reading came just
    // before another thread's first call set the start answers 0 too.
    const UInt64 now = GetAbsoluteTicks();
    static const UInt64 s_StartTicks = now;
    return now > s_StartTicks ? double(TicksToNanoseconds(now - s_StartTicks)) * 1e-9 : 0.0;
}

double EstimateRemainingSeconds(SInt32 received, SInt32 total, double startSeconds)
{
    return EstimateRemainingSecondsAt(received, total, startSeconds, GetRealtimeSeconds());
}

double EstimateRemainingSecondsAt(SInt32 received, SInt32 total, double startSeconds, double nowSeconds)
{
    double elapsed = nowSeconds - startSeconds;
    if (!(elapsed >= 0.1))
        elapsed = 0.1;
    SInt64 remaining = SInt64(total) - SInt64(received);
    if (remaining <= 0)
        return 0.0;
    double bytesPerSecond = double(received) / elapsed;
    return double(remaining) / bytesPerSecond;
}
