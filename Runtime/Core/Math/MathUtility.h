#pragma once
// Scalar helpers shared by the math value types.

#include "Runtime/Core/Kernel/BaseTypes.h"

#include <cmath>
#include <cstring>

inline constexpr float kPI = 3.14159265358979323846F;

inline float Abs(float v)
{
    return std::fabs(v);
}

inline float Lerp(float from, float to, float t)
{
    return from + (to - from) * t;
}

inline bool CompareApproximately(float a, float b, float tolerance)
{
    return std::fabs(a - b) <= tolerance;
}

inline UInt32 FloatBits(float v)
{
    UInt32 bits;
    std::memcpy(&bits, &v, sizeof(bits));
    return bits;
}

// True for infinities and NaNs: the exponent bits are all ones.
inline bool IsNonFinite(float v)
{
    return (FloatBits(v) & 0x7F800000U) == 0x7F800000U;
}
