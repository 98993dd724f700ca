/*
 * Takes sample values through the curve to linear and back, within tolerances that allow for the
 * rounding of pow.
 */
#include "Runtime/Core/Math/ColorSpaceConversion.h"

#include <gtest/gtest.h>

#include <cmath>

TEST(ColorSpaceConversion, EachPieceOfTheCurveAndTheWayBack)
{
    struct Case
    {
        float gamma;
        float linear;
        float gammaAgain; // what the linear value converts back to
    };
    const Case cases[] = {
        {0.5F, 0.21404114F, 0.5F},
        {0.04045F, 0.04045F / 12.92F, 0.04045F},
        {1.0F, 1.0F, 1.0F},
        {2.0F, std::pow(2.0F, 2.2F), 2.0F},
        {-0.1F, -0.1F / 12.92F, 0.0F}, // no negative gamma values come back
        {0.0F, 0.0F, 0.0F},
    };
    for (const Case& c : cases)
    {
        EXPECT_NEAR(c.linear, GammaToLinearSpace(c.gamma), 1e-6F) << c.gamma;
        // Two conversions add up their rounding, hence the wider tolerance.
        EXPECT_NEAR(c.gammaAgain, LinearToGammaSpace(GammaToLinearSpace(c.gamma)), 1e-5F) << c.gamma;
    }
    // Compared exactly: 0.001 lies on the linear toe, which is a single multiplication.
    EXPECT_EQ(0.001F * 12.92F, LinearToGammaSpace(0.001F));
}
