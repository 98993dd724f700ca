#include "Runtime/Kinovar/KinovarMath.h"

#include "Runtime/Kinovar/Testing/KinovarTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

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

TEST(KinovarMath, ReciprocalSquareRootAndLength)
{
    // The estimate differs between processors; two refinement steps bring it to rounding.
    for (float x : {1e-6F, 0.25F, 1.0F, 2.0F, 1e6F})
        EXPECT_NEAR(1.0F / std::sqrt(x), rsqrt(x), 1e-6F / std::sqrt(x)) << x;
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
