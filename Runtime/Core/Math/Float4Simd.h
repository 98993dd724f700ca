#pragma once
// Four-lane float vectors through the compiler's vector extension (SSE on x86-64, NEON on ARM).
// Loads and stores go through memcpy so that unaligned and strided data is fine.

#include <cstring>

#if defined(__SSE__)
#include <xmmintrin.h>
#endif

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
#if defined(__SSE__)
    _mm_storel_pi(reinterpret_cast<__m64*>(p), v);
    _mm_store_ss(p + 2, _mm_movehl_ps(v, v));
#else
    std::memcpy(p, &v, 3 * sizeof(float));
#endif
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
#if defined(__SSE__)
    return _mm_movemask_ps(_mm_cmplt_ps(a, b)) != 0;
#else
    const int4 less = a < b;
    return (less[0] | less[1] | less[2] | less[3]) != 0;
#endif
}
}
