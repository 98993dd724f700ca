#pragma once
// Four-lane float vectors through the compiler's vector extension (SSE on x86-64, NEON on ARM).
// Loads and stores go through memcpy so that unaligned and strided data is fine.

#include <cstring>

namespace simd
{
typedef float float4 __attribute__((vector_size(16)));
typedef int int4 __attribute__((vector_size(16)));

inline float4 Load(const float* p)
{
    float4 v;
    std::memcpy(&v, p, sizeof(v));
    return v;
}

// x, y, z from memory and 0 in the fourth lane; never reads past the third float.
inline float4 Load3(const float* p)
{
    float4 v = {0.0F, 0.0F, 0.0F, 0.0F};
    std::memcpy(&v, p, 3 * sizeof(float));
    return v;
}

inline void Store(float* p, float4 v)
{
    std::memcpy(p, &v, sizeof(v));
}

// Writes the first three lanes only, so that packed and strided outputs are not overrun.
inline void Store3(float* p, float4 v)
{
    std::memcpy(p, &v, 3 * sizeof(float));
}

inline float4 Splat(float f)
{
    return float4{f, f, f, f};
}

inline float4 Abs(float4 v)
{
    return reinterpret_cast<float4>(reinterpret_cast<int4>(v) & 0x7FFFFFFF);
}

// True when a < b in any lane.
inline bool AnyLess(float4 a, float4 b)
{
    int4 less = a < b;
    return (less[0] | less[1] | less[2] | less[3]) != 0;
}
}
