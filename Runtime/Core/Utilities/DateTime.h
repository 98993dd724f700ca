#pragma once
// Time of a file: a signed 48-bit count of seconds since 1970, held as a 16-bit high part (0, or
// 0xFFFF before 1970) and the 32-bit low part. The all-zero value is "no time".

#include "Runtime/Core/Kernel/BaseTypes.h"

struct DateTime
{
    UInt16 highSeconds = 0;
    UInt16 reserved = 0;
    UInt32 lowSeconds = 0;

    static DateTime FromSeconds(SInt64 seconds)
    {
        DateTime time;
        time.highSeconds = seconds < 0 ? 0xFFFF : 0;
        time.lowSeconds = UInt32(seconds);
        return time;
    }

    bool IsZero() const { return highSeconds == 0 && lowSeconds == 0; }

    friend bool operator==(const DateTime& a, const DateTime& b)
    {
        return a.highSeconds == b.highSeconds && a.lowSeconds == b.lowSeconds;
    }
};
