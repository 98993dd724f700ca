#pragma once
// The platform's monotonic clock, and an estimate of the time a transfer still needs.
// Durations are measured as differences of GetAbsoluteTicks converted with TicksToNanoseconds.

#include "Runtime/Core/Kernel/BaseTypes.h"

// The monotonic tick counter of the platform.
UInt64 GetAbsoluteTicks();
UInt64 TicksToNanoseconds(UInt64 ticks);

// Seconds elapsed since the first call (which answers 0), on the monotonic clock.
double GetRealtimeSeconds();

// Seconds until `received` reaches `total`, at the rate observed since `startSeconds` (a
// GetRealtimeSeconds reading taken when the transfer began). Elapsed times below 0.1 seconds
// count as 0.1; nothing left gives 0; nothing received yet gives positive infinity.
double EstimateRemainingSeconds(SInt32 received, SInt32 total, double startSeconds);
// The same estimate at a given current time.
double EstimateRemainingSecondsAt(SInt32 received, SInt32 total, double startSeconds, double nowSeconds);
