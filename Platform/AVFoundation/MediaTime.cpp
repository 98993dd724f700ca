/*
 * Builds, converts and orders rational media times: MakeWithSeconds passes its rounded ticks to
 * Make, the one place that sets kValid, and Compare leaves the epoch out.
 */
#include "Platform/AVFoundation/MediaTime.h"

#include <cmath>

MediaTime MediaTime::Make(int64_t value, int32_t timescale)
{
    MediaTime time;
    if (timescale < 1)
        return time;
    time.value = value;
    time.timescale = timescale;
    time.flags = kValid;
    return time;
}

MediaTime MediaTime::MakeWithSeconds(double seconds, int32_t timescale)
{
    // The bound keeps the rounded ticks inside int64_t; at a time scale of 90000 it is 1.0e14
    // seconds.
    if (timescale < 1 || !std::isfinite(seconds) || std::fabs(seconds) > 9.0e18 / double(timescale))
        return Invalid();
    return Make(int64_t(std::llround(seconds * double(timescale))), timescale);
}

double MediaTime::Seconds() const
{
    return IsValid() ? double(value) / double(timescale) : 0.0;
}

int MediaTime::Compare(const MediaTime& a, const MediaTime& b)
{
    if (!a.IsValid() || !b.IsValid())
        return a.IsValid() == b.IsValid() ? 0 : (a.IsValid() ? 1 : -1);
    // Cross-multiplied in 128 bits so that no time scale loses a tick.
    const __int128 left = __int128(a.value) * b.timescale;
    // 1/2 against 45000/90000 gives 90000 on both sides, so they compare equal.
    const __int128 right = __int128(b.value) * a.timescale;
    return left < right ? -1 : (left > right ? 1 : 0);
}
