#pragma once
// The evaluation core's geometry: four-float values, node transforms, affine matrices and the fast
// approximations every pose operation computes with. Quaternions are (x, y, z, w); a * b applies b
// first; a transform applies scale, then rotation, then translation. Every intermediate result is a
// 32-bit float and the reciprocal-square-root estimate is computed in software, so every processor
// gives the same bits.
//
//   xform global = Compose(parentGlobal, local);
//   xform local = Relative(parentGlobal, global);   // gives local back up to rounding
//   float angle = atan2A(y, x);

#include "Runtime/Core/Kernel/BaseTypes.h"

#include <cmath>
#include <cstring>
#include <simde/x86/sse2.h>

namespace kinovar
{
struct alignas(16) float4
{
    float x, y, z, w;
};

// Translation (w 0), rotation quaternion and scale.
struct alignas(16) xform
{
    float4 t, q, s;
};
xform IdentityXform();

// Columns c0, c1, c2 (the axes, scale included) and c3 (the translation, w 0 in the identity).
struct alignas(16) float4x4
{
    float4 c0, c1, c2, c3;
};

namespace math
{
inline float4 F4(float x, float y, float z, float w)
{
    return float4{x, y, z, w};
}
inline float4 operator+(float4 a, float4 b)
{
    return float4{a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w};
}
inline float4 operator-(float4 a, float4 b)
{
    return float4{a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w};
}
inline float4 operator-(float4 a)
{
    return float4{-a.x, -a.y, -a.z, -a.w};
}
inline float4 operator*(float4 a, float4 b)
{
    return float4{a.x * b.x, a.y * b.y, a.z * b.z, a.w * b.w};
}
inline float4 operator/(float4 a, float4 b)
{
    return float4{a.x / b.x, a.y / b.y, a.z / b.z, a.w / b.w};
}
inline float4 operator*(float4 a, float s)
{
    return float4{a.x * s, a.y * s, a.z * s, a.w * s};
}
inline float Dot4(float4 a, float4 b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
}
inline float Dot3(float4 a, float4 b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
// Cross product of the xyz parts; w of the result is 0.
inline float4 Cross(float4 a, float4 b)
{
    return float4{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x, 0.0F};
}

inline UInt32 FloatBits(float f)
{
    UInt32 bits;
    std::memcpy(&bits, &f, sizeof(bits));
    return bits;
}
inline float BitsFloat(UInt32 bits)
{
    float f;
    std::memcpy(&f, &bits, sizeof(f));
    return f;
}
// f with its sign flipped when the sign bit of s is set (also for -0.0).
inline float FlipSign(float f, float s)
{
    return BitsFloat(FloatBits(f) ^ (FloatBits(s) & 0x80000000u));
}
inline bool SignBit(float f)
{
    return (FloatBits(f) & 0x80000000u) != 0;
}

// The reciprocal-square-root estimate of the 32-bit ARM devices the animation data is made for, bit
// for bit, computed in software: an x86 processor's own estimate instruction has a defined error
// bound but not defined bits (two makers give two answers, and two refinement steps keep the
// difference in the last place). The input's exponent is halved and negated; the 8 leading bits of
// the result come from a table indexed by the exponent's lowest bit and the 7 leading fraction bits
// (kRsqrtEstimateFractions, 256 entries). Zeros and denormals (flushed to zero) give an infinity of
// their sign, +infinity gives +0, negative numbers and NaNs give the default NaN.
extern const UInt8 kRsqrtEstimateFractions[256];
inline UInt32 RsqrtEstimateBits(UInt32 u)
{
    const UInt32 exponent = (u >> 23) & 0xFFu;
    const UInt32 estimate =
        (((380u - exponent) >> 1) << 23) | (UInt32(kRsqrtEstimateFractions[(u >> 16) & 0xFFu]) << 15);
    const bool negativeOrNaN = (u >> 31) != 0 || (u & 0x7FFFFFFFu) > 0x7F800000u;
    const UInt32 special = negativeOrNaN ? 0x7FC00000u : 0u; // else +infinity
    const UInt32 nonZero = exponent == 0xFFu || negativeOrNaN ? special : estimate;
    return exponent == 0 ? (u & 0x80000000u) | 0x7F800000u : nonZero;
}
inline float rsqrtEstimate(float x)
{
    return BitsFloat(RsqrtEstimateBits(FloatBits(x)));
}
// The estimate refined by two Newton-Raphson steps; at 0 the estimate (+inf) stays.
inline float rsqrt(float x)
{
    float r = rsqrtEstimate(x);
    if (x == 0.0F)
        return r;
    r = r * (3.0F - x * r * r) * 0.5F;
    r = r * (3.0F - x * r * r) * 0.5F;
    return r;
}

// Length of the xyz part, 0 for the zero vector.
inline float Length(float4 v)
{
    const float d = Dot3(v, v);
    return d == 0.0F ? 0.0F : d * rsqrt(d);
}
inline float4 Normalize(float4 q)
{
    return q * rsqrt(Dot4(q, q));
}
// Quaternion product: b is applied first, then a.
inline float4 QuatMul(float4 a, float4 b)
{
    return float4{a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
                  a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}
inline float4 QuatConj(float4 q)
{
    return float4{-q.x, -q.y, -q.z, q.w};
}
// Rotation of v by q; the w of v is carried.
inline float4 QuatMulVec(float4 q, float4 v)
{
    const float4 c = Cross(q, v * 2.0F);
    const float4 r = v + c * q.w + Cross(q, c);
    return float4{r.x, r.y, r.z, v.w};
}
// Shortest arc from u to v, unnormalised; neither needs length 1.
inline float4 FromTo(float4 u, float4 v)
{
    const float4 c = Cross(u, v);
    return float4{c.x, c.y, c.z, Dot3(u, v) + std::sqrt(Dot3(u, u) * Dot3(v, v))};
}
// The image of (1, 0, 0) under a unit quaternion.
inline float4 QuatXAxis(float4 q)
{
    return float4{2.0F * (q.x * q.x + q.w * q.w) - 1.0F, 2.0F * (q.x * q.y + q.z * q.w), 2.0F * (q.x * q.z - q.y * q.w),
                  0.0F};
}

namespace simd
{
// Four-wide forms of the helpers above, for the per-node loops.
typedef simde__m128 v4;
inline v4 Load(const float4& f)
{
    return simde_mm_load_ps(&f.x);
}
inline void Store(float4& f, v4 v)
{
    simde_mm_store_ps(&f.x, v);
}
#define ORVEX_KINOVAR_SWIZZLE(v, a, b, c, d) simde_mm_shuffle_ps((v), (v), SIMDE_MM_SHUFFLE(d, c, b, a))
// Cross product of the xyz parts; w is 0 for finite input.
inline v4 Cross(v4 a, v4 b)
{
    return simde_mm_sub_ps(simde_mm_mul_ps(ORVEX_KINOVAR_SWIZZLE(a, 1, 2, 0, 3), ORVEX_KINOVAR_SWIZZLE(b, 2, 0, 1, 3)),
                           simde_mm_mul_ps(ORVEX_KINOVAR_SWIZZLE(a, 2, 0, 1, 3), ORVEX_KINOVAR_SWIZZLE(b, 1, 2, 0, 3)));
}
inline v4 QuatMul(v4 a, v4 b)
{
    const v4 negateW = simde_mm_set_ps(-0.0F, 0.0F, 0.0F, 0.0F);
    const v4 t1 = simde_mm_mul_ps(ORVEX_KINOVAR_SWIZZLE(a, 3, 3, 3, 3), b);
    const v4 t2 = simde_mm_mul_ps(ORVEX_KINOVAR_SWIZZLE(a, 0, 1, 2, 0), ORVEX_KINOVAR_SWIZZLE(b, 3, 3, 3, 0));
    const v4 t3 = simde_mm_mul_ps(ORVEX_KINOVAR_SWIZZLE(a, 1, 2, 0, 1), ORVEX_KINOVAR_SWIZZLE(b, 2, 0, 1, 1));
    const v4 t4 = simde_mm_mul_ps(ORVEX_KINOVAR_SWIZZLE(a, 2, 0, 1, 2), ORVEX_KINOVAR_SWIZZLE(b, 1, 2, 0, 2));
    return simde_mm_sub_ps(
        simde_mm_add_ps(simde_mm_add_ps(t1, simde_mm_xor_ps(t2, negateW)), simde_mm_xor_ps(t3, negateW)), t4);
}
inline v4 Normalize(v4 q)
{
    v4 d = simde_mm_mul_ps(q, q);
    d = simde_mm_add_ps(d, ORVEX_KINOVAR_SWIZZLE(d, 2, 3, 0, 1));
    d = simde_mm_add_ps(d, ORVEX_KINOVAR_SWIZZLE(d, 1, 0, 3, 2));
    // Every lane holds the same sum (each lane adds the same two pairs, and addition commutes), so
    // one lane's estimate serves all four.
    const v4 estimate = simde_mm_castsi128_ps(
        simde_mm_set1_epi32(int(RsqrtEstimateBits(UInt32(simde_mm_cvtsi128_si32(simde_mm_castps_si128(d)))))));
    // Each step is r (3 - d r r) / 2, written as (r / 2)(3 - d r r): r / 2 is exact and taken
    // beside r r, so the step is one product shorter and the product r (3 - d r r) halved has the
    // same bits as before (it is never small enough to lose any in halving).
    const v4 three = simde_mm_set1_ps(3.0F), half = simde_mm_set1_ps(0.5F);
    v4 r = simde_mm_mul_ps(simde_mm_mul_ps(estimate, half),
                           simde_mm_sub_ps(three, simde_mm_mul_ps(d, simde_mm_mul_ps(estimate, estimate))));
    r = simde_mm_mul_ps(simde_mm_mul_ps(r, half), simde_mm_sub_ps(three, simde_mm_mul_ps(d, simde_mm_mul_ps(r, r))));
    // At 0 the refinement would give NaN: the estimate (+inf) stays.
    const v4 zero = simde_mm_cmpeq_ps(d, simde_mm_setzero_ps());
    r = simde_mm_or_ps(simde_mm_and_ps(zero, estimate), simde_mm_andnot_ps(zero, r));
    return simde_mm_mul_ps(q, r);
}
// Rotation of v by q; the w of v is carried.
inline v4 QuatMulVec(v4 q, v4 v)
{
    const v4 c = Cross(q, simde_mm_add_ps(v, v));
    return simde_mm_add_ps(simde_mm_add_ps(v, simde_mm_mul_ps(c, ORVEX_KINOVAR_SWIZZLE(q, 3, 3, 3, 3))), Cross(q, c));
}
#undef ORVEX_KINOVAR_SWIZZLE
} // namespace simd

// Global = parent then local, scale before rotation.
inline xform Compose(const xform& parent, const xform& local)
{
    using namespace simd;
    const v4 ps = Load(parent.s);
    const v4 pq = Load(parent.q);
    xform g;
    Store(g.t, simde_mm_add_ps(Load(parent.t), QuatMulVec(pq, simde_mm_mul_ps(ps, Load(local.t)))));
    Store(g.q, simd::Normalize(simd::QuatMul(pq, Load(local.q))));
    Store(g.s, simde_mm_mul_ps(ps, Load(local.s)));
    return g;
}
// The local transform that composes with parent into global.
inline xform Relative(const xform& parent, const xform& global)
{
    xform l;
    l.t = QuatMulVec(QuatConj(parent.q), global.t - parent.t) / parent.s;
    l.q = Normalize(QuatMul(QuatConj(parent.q), global.q));
    l.s = global.s / parent.s;
    return l;
}

float4x4 IdentityMatrix();
float4x4 XformToMatrix(const xform& x);
float4x4 MatrixMul(const float4x4& parent, const float4x4& local);
// parent^-1 * global; a parent whose 3x3 part is (nearly) singular counts as the identity there.
float4x4 MatrixRelative(const float4x4& parent, const float4x4& global);

// Fast approximations; the constants are the float32 values written.
float atan2A(float y, float x);
float asinA(float s);
float acosA(float c);
float roundA(float x);
float polyA(float u);
float cosA(float a);
float sinA(float a);
float tanA(float a);
float wrapA(float a);
float log2A(float x);
float exp2A(float y);
// x^e as exp2A(e * log2A(x)), for x > 0 and x = 0 (which gives 0 for e > 0).
float powA(float x, float e);
} // namespace math
} // namespace kinovar
