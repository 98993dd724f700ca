#pragma once
// A media time: a rational number of seconds (value / timescale) with its flags and epoch, as the
// platform's media clocks and samples carry it. Only valid times compare and count.

#include <cstdint>

struct MediaTime
{
    enum : uint32_t
    {
        kValid = 1,
    };
    int64_t value = 0;
    int32_t timescale = 0;
    uint32_t flags = 0;
    int64_t epoch = 0;

    static MediaTime Zero() { return Make(0, 1); }
    static MediaTime Invalid() { return MediaTime(); }
    // value / timescale seconds; a timescale below 1 makes an invalid time.
    static MediaTime Make(int64_t value, int32_t timescale);
    // The seconds at the time scale, rounded to the nearest tick.
    static MediaTime MakeWithSeconds(double seconds, int32_t timescale);

    bool IsValid() const { return (flags & kValid) != 0 && timescale > 0; }
    double Seconds() const;
    // -1, 0 or 1 by the times' values; invalid times sort before valid ones.
    static int Compare(const MediaTime& a, const MediaTime& b);
};

inline bool operator==(const MediaTime& a, const MediaTime& b)
{
    return MediaTime::Compare(a, b) == 0;
}
inline bool operator<(const MediaTime& a, const MediaTime& b)
{
    return MediaTime::Compare(a, b) < 0;
}
