#include "Runtime/Kinovar/KinovarMath.h"

#include "Runtime/Kinovar/Testing/KinovarTestSupport.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

using namespace kinovar;
using namespace kinovar::math;

using kinovar::test::AxisAngle;
using kinovar::test::ExpectNear4;

TEST(KinovarMath, ApproximationsGiveTheirExactFloatResults)
{
    // Exact bit results where no reciprocal-square-root estimate is involved.
    const struct
    {
        const char* what;
        float actual;
        float expected;
    } exact[] = {
        {"atan2A(0, 0)", atan2A(0.0F, 0.0F), 0.0F},
        {"atan2A(1, 0)", atan2A(1.0F, 0.0F), 1.57079637F},
        {"atan2A(0, -1)", atan2A(0.0F, -1.0F), 3.14159274F},
        {"atan2A(-0, -1)", atan2A(-0.0F, -1.0F), -3.14159274F},
        {"asinA(1)", asinA(1.0F), 1.57045996F},
        {"asinA(-1)", asinA(-1.0F), -1.57045996F},
        {"acosA(1)", acosA(1.0F), 1.57079637F - 1.57045996F},
        {"acosA(-1)", acosA(-1.0F), 3.14125633F},
        {"wrapA(4)", wrapA(4.0F), 4.0F + 3.14159274F - 6.28318548F - 3.14159274F},
        {"wrapA(-4)", wrapA(-4.0F), -(4.0F + 3.14159274F - 6.28318548F - 3.14159274F)},
        {"powA(0, 4)", powA(0.0F, 4.0F), 0.0F},
        {"roundA(2.5)", roundA(2.5F), 2.0F},
        {"roundA(-2.6)", roundA(-2.6F), -3.0F},
        {"exp2A(3)", exp2A(3.0F), 8.0F},
        {"log2A(8)", log2A(8.0F), 3.0F},
    };
    for (const auto& c : exact)
    {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(FloatBits(c.expected), FloatBits(c.actual)) << c.actual;
    }
    EXPECT_NEAR(0.00033641F, acosA(1.0F), 1e-8F);
    EXPECT_NEAR(-2.28318548F, wrapA(4.0F), 1e-6F);
    EXPECT_TRUE(SignBit(atan2A(-0.0F, 1.0F)));
}

TEST(KinovarMath, ApproximationsStayCloseToTheLibraryFunctions)
{
    for (float a = -7.0F; a <= 7.0F; a += 0.37F)
    {
        SCOPED_TRACE(a);
        EXPECT_NEAR(std::sin(a), sinA(a), 2e-3F);
        EXPECT_NEAR(std::cos(a), cosA(a), 2e-3F);
        EXPECT_NEAR(std::remainder(a, 6.28318548F), wrapA(a), 1e-5F);
        EXPECT_NEAR(std::atan2(a, 1.3F), atan2A(a, 1.3F), 6e-3F);
        EXPECT_NEAR(std::atan2(-1.3F, a), atan2A(-1.3F, a), 6e-3F);
        const float s = a / 7.0F;
        EXPECT_NEAR(std::asin(s), asinA(s), 1e-3F);
        EXPECT_NEAR(std::acos(s), acosA(s), 1e-3F);
    }
    for (float x : {0.01F, 0.3F, 0.5F, 0.99F, 1.7F, 40.0F})
        EXPECT_NEAR(1.0F, powA(x, 4.0F) / std::pow(x, 4.0F), 2e-2F) << x;
}

namespace
{
// The estimate as the architecture manual of the devices computes it, in double precision and
// without a table: the input scaled into [0.25, 1) with its exponent's evenness kept, the middle of
// its 1/512 (or 1/256) interval, 1 / sqrt of that rounded to the nearest 1/256.
UInt32 ManualRsqrtEstimateBits(UInt32 u)
{
    const UInt32 exponent = (u >> 23) & 0xFFu, fraction = u & 0x7FFFFFu;
    if (exponent == 0xFFu && fraction != 0)
        return 0x7FC00000u;
    if (exponent == 0)
        return (u & 0x80000000u) | 0x7F800000u;
    if ((u >> 31) != 0)
        return 0x7FC00000u;
    if (exponent == 0xFFu)
        return 0;
    const double scaled = std::ldexp(1.0 + fraction / 8388608.0, (exponent & 1u) != 0 ? -2 : -1);
    const double r = scaled < 0.5 ? 1.0 / std::sqrt((std::floor(scaled * 512.0) + 0.5) / 512.0)
                                  : 1.0 / std::sqrt((std::floor(scaled * 256.0) + 0.5) / 256.0);
    const UInt32 s = UInt32(256.0 * r + 0.5); // 256 to 511
    return (((380u - exponent) / 2) << 23) | ((s - 256u) << 15);
}

} // namespace

TEST(KinovarMath, TheReciprocalSquareRootEstimateHasTheDevicesBits)
{
    // Pinned bits: a processor's own estimate instruction gives others, which differ between its
    // makers (1.0 gives 0.99804688 here).
    const std::pair<UInt32, UInt32> pinned[] = {
        {0x3F800000u, 0x3F7F8000u},                             // 1
        {0x40000000u, 0x3F348000u},                             // 2
        {0x40800000u, 0x3EFF8000u},                             // 4
        {0x3E800000u, 0x3FFF8000u},                             // 0.25
        {0x3F000000u, 0x3FB48000u},                             // 0.5
        {0x3F400000u, 0x3F938000u},                             // 0.75
        {0x3FC00000u, 0x3F510000u},                             // 1.5
        {0x40400000u, 0x3F138000u},                             // 3
        {0x40E00000u, 0x3EC18000u},                             // 7
        {0x41200000u, 0x3EA18000u},                             // 10
        {0x42C80000u, 0x3DCC8000u},                             // 100
        {0x47800000u, 0x3B7F8000u},                             // 65536
        {0x3DCCCCCDu, 0x404A8000u},                             // 0.1
        {0x40490FDBu, 0x3F108000u},                             // pi
        {0x3F7FFFFFu, 0x3F800000u},                             // 1 - ulp
        {0x3F800001u, 0x3F7F8000u},                             // 1 + ulp
        {0x3E7FFFFFu, 0x40000000u},                             // 0.25 - ulp
        {0x0DA24260u, 0x58630000u},                             // 1e-30
        {0x7149F2CAu, 0x26908000u},                             // 1e30
        {0x7F7FFFFFu, 0x1F800000u},                             // the largest float
        {0x00800000u, 0x5EFF8000u},                             // the smallest normal
        {0x00800001u, 0x5EFF8000u}, {0x00000000u, 0x7F800000u}, // 0: +infinity
        {0x80000000u, 0xFF800000u},                             // -0: -infinity
        {0x00000001u, 0x7F800000u},                             // denormals count as zeros of their sign
        {0x007FFFFFu, 0x7F800000u}, {0x80000001u, 0xFF800000u}, {0x7F800000u, 0x00000000u}, // +infinity: +0
        {0xFF800000u, 0x7FC00000u}, // -infinity, negative numbers and NaNs: the default NaN
        {0xBF800000u, 0x7FC00000u}, {0x80800000u, 0x7FC00000u}, {0x7FC00000u, 0x7FC00000u},
        {0x7F800001u, 0x7FC00000u}, {0xFFC00000u, 0x7FC00000u},
    };
    for (const std::pair<UInt32, UInt32>& p : pinned)
    {
        SCOPED_TRACE(testing::Message() << std::hex << p.first);
        EXPECT_EQ(p.second, FloatBits(rsqrtEstimate(BitsFloat(p.first))));
        EXPECT_EQ(p.second, ManualRsqrtEstimateBits(p.first));
    }
    // Every entry of the table against the manual's arithmetic, and the estimate against it over a
    // sweep of bit patterns (every exponent, both signs, NaNs and denormals).
    for (UInt32 index = 0; index < 256; ++index)
    {
        const UInt32 u = ((index & 0x80u) != 0 ? 127u << 23 : 128u << 23) | ((index & 0x7Fu) << 16);
        EXPECT_EQ(ManualRsqrtEstimateBits(u), FloatBits(rsqrtEstimate(BitsFloat(u)))) << index;
    }
    int differing = 0;
    for (UInt64 u = 0; u <= 0xFFFFFFFFu; u += 65521)
    {
        const UInt32 expected = ManualRsqrtEstimateBits(UInt32(u));
        differing += FloatBits(rsqrtEstimate(BitsFloat(UInt32(u)))) != expected;
    }
    EXPECT_EQ(0, differing);
}

TEST(KinovarMath, TheFourLaneNormaliseHasTheBitsOfTwoPlainRefinementSteps)
{
    // The devices' steps: the estimate of the squared length, refined twice as r (3 - d r r) / 2,
    // the estimate kept at 0, the squares summed as the four lanes sum them.
    const auto firstForm = [](const float q[4], UInt32 out[4]) {
        const float d = (q[0] * q[0] + q[2] * q[2]) + (q[1] * q[1] + q[3] * q[3]);
        float r = rsqrtEstimate(d);
        if (d != 0.0F)
        {
            r = (r * (3.0F - d * (r * r))) * 0.5F;
            r = (r * (3.0F - d * (r * r))) * 0.5F;
        }
        for (int i = 0; i < 4; ++i)
            out[i] = FloatBits(q[i] * r);
    };
    std::vector<std::array<float, 4>> quaternions = {
        {0, 0, 0, 0},
        {0, 0, 0, 1},
        {-0.0F, 0, 0, 0},
        {std::ldexp(1.5F, -75), 0, 0, 0},                     // a squared length of the smallest denormal
        {std::ldexp(1.0F, -75), 0, 0, 0},                     // one that rounds to 0
        {std::ldexp(1.0F, -70), 0, 0, std::ldexp(1.0F, -71)}, // denormal squared lengths
        {std::ldexp(1.0F, -63), 0, 0, 0},                     // the smallest normal one
        {1e19F, 0, 0, 0},
        {1.8e19F, 1e19F, 0, 0}, // an infinite squared length
        {std::numeric_limits<float>::infinity(), 0, 0, 0},
        {std::numeric_limits<float>::quiet_NaN(), 0, 0, 1},
    };
    // Lengths from 2^-80 to 2^70, every lane a different size and sign.
    UInt32 state = 12345;
    const auto next = [&state] {
        state = state * 1664525u + 1013904223u;
        return state;
    };
    for (int n = 0; n < 200000; ++n)
    {
        std::array<float, 4> q;
        for (float& lane : q)
        {
            const UInt32 bits = next();
            lane = std::ldexp(1.0F + float(bits & 0xFFFFFu) / 1048576.0F, int((bits >> 20) % 151u) - 80);
            if ((bits >> 31) != 0)
                lane = -lane;
        }
        quaternions.push_back(q);
    }
    int differing = 0;
    for (const std::array<float, 4>& q : quaternions)
    {
        UInt32 expected[4];
        firstForm(q.data(), expected);
        alignas(16) float lanes[4];
        simde_mm_store_ps(lanes, simd::Normalize(simde_mm_loadu_ps(q.data())));
        for (int i = 0; i < 4; ++i)
        {
            const bool bothNaN = std::isnan(lanes[i]) && std::isnan(BitsFloat(expected[i]));
            if (!bothNaN && FloatBits(lanes[i]) != expected[i] && ++differing <= 5)
                ADD_FAILURE() << "lane " << i << " of (" << q[0] << ", " << q[1] << ", " << q[2] << ", " << q[3]
                              << "): " << std::hex << FloatBits(lanes[i]) << " against " << expected[i];
        }
    }
    EXPECT_EQ(0, differing);
}

TEST(KinovarMath, ReciprocalSquareRootAndLength)
{
    // Two refinement steps bring the estimate to within rounding, with the same bits everywhere.
    for (float x : {1e-6F, 0.25F, 1.0F, 2.0F, 3.0F, 1e6F})
        EXPECT_NEAR(1.0F / std::sqrt(x), rsqrt(x), 1e-6F / std::sqrt(x)) << x;
    EXPECT_EQ(0x3F800000u, FloatBits(rsqrt(1.0F)));
    EXPECT_EQ(0x3F000000u, FloatBits(rsqrt(4.0F)));
    EXPECT_EQ(0x40000000u, FloatBits(rsqrt(0.25F)));
    EXPECT_EQ(0x3F3504F4u, FloatBits(rsqrt(2.0F)));
    EXPECT_TRUE(std::isinf(rsqrt(0.0F)));
    EXPECT_EQ(0.0F, Length(F4(0, 0, 0, 0)));
    EXPECT_EQ(0.0F, Length(F4(0, 0, 0, 5))); // w is carried, not measured
    EXPECT_NEAR(5.0F, Length(F4(3, 4, 0, 0)), 1e-6F);
}

TEST(KinovarMath, QuaternionsRotateAndInvert)
{
    const float4 q = Normalize(F4(0.3F, -0.5F, 0.2F, 0.8F));
    ExpectNear4(F4(0, 0, 0, 1), QuatMul(QuatConj(q), q), 1e-6F);

    // 90 degrees about Z turns X into Y and keeps the vector's w.
    const float4 z90 = AxisAngle(0, 0, 1, 1.57079637F);
    ExpectNear4(F4(0, 1, 0, 7), QuatMulVec(z90, F4(1, 0, 0, 7)), 1e-6F);
    ExpectNear4(F4(0, 1, 0, 0), QuatXAxis(z90), 1e-6F);
    // The product applies its right-hand side first.
    const float4 x90 = AxisAngle(1, 0, 0, 1.57079637F);
    ExpectNear4(QuatMulVec(z90, QuatMulVec(x90, F4(0, 1, 0, 0))), QuatMulVec(QuatMul(z90, x90), F4(0, 1, 0, 0)), 1e-6F);
    // The shortest arc maps one direction onto the other whatever their lengths.
    const float4 arc = Normalize(FromTo(F4(2, 0, 0, 0), F4(0, 0, 3, 0)));
    ExpectNear4(F4(0, 0, 1, 0), QuatMulVec(arc, F4(1, 0, 0, 0)), 1e-6F);
}

TEST(KinovarMath, ComposeAndRelativeAreInverse)
{
    xform parent{F4(1, 2, 3, 0), Normalize(F4(0.1F, 0.7F, -0.2F, 0.6F)), F4(2, 0.5F, 1.5F, 1)};
    xform local{F4(-0.5F, 0.25F, 4, 0), Normalize(F4(-0.4F, 0.1F, 0.3F, 0.9F)), F4(1, 3, 0.5F, 1)};
    const xform global = Compose(parent, local);
    const xform back = Relative(parent, global);
    ExpectNear4(local.t, back.t, 1e-5F);
    ExpectNear4(local.q, back.q, 1e-6F);
    ExpectNear4(local.s, back.s, 1e-6F);

    // The matrices compose the same way as the transforms (for uniform parent scale).
    parent.s = F4(2, 2, 2, 1);
    const float4x4 m = MatrixMul(XformToMatrix(parent), XformToMatrix(local));
    const float4x4 expected = XformToMatrix(Compose(parent, local));
    ExpectNear4(expected.c0, m.c0, 1e-5F);
    ExpectNear4(expected.c2, m.c2, 1e-5F);
    ExpectNear4(expected.c3, m.c3, 1e-5F);
    const float4x4 l = MatrixRelative(XformToMatrix(parent), m);
    const float4x4 lm = XformToMatrix(local);
    ExpectNear4(lm.c1, l.c1, 1e-5F);
    ExpectNear4(F4(lm.c3.x, lm.c3.y, lm.c3.z, 0), F4(l.c3.x, l.c3.y, l.c3.z, 0), 1e-5F);
}

TEST(KinovarMath, MatrixOfAnUnnormalisedQuaternionIsNotOrthogonal)
{
    const xform x{F4(0, 0, 0, 0), F4(0, 0, 1, 1), F4(1, 1, 1, 1)};
    const float4x4 m = XformToMatrix(x);
    ExpectNear4(F4(-1, 2, 0, 0), m.c0, 0.0F);
    ExpectNear4(F4(-2, -1, 0, 0), m.c1, 0.0F);
}

TEST(KinovarMath, NearlySingularParentMatrixActsAsIdentity)
{
    float4x4 parent = IdentityMatrix();
    parent.c0 = F4(1e-7F, 0, 0, 0); // determinant 1e-7
    parent.c3 = F4(1, 2, 3, 0);
    float4x4 global = IdentityMatrix();
    global.c1 = F4(0, 2, 0, 0);
    global.c3 = F4(5, 5, 5, 0);
    const float4x4 l = MatrixRelative(parent, global);
    ExpectNear4(F4(1, 0, 0, 0), l.c0, 0.0F);
    ExpectNear4(F4(0, 2, 0, 0), l.c1, 0.0F);
    ExpectNear4(F4(4, 3, 2, 0), l.c3, 0.0F);
}
