#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Math/SphericalHarmonicsL2.h"
#include "Runtime/Core/Math/Vector3.h"

#include <gtest/gtest.h>

TEST(SphericalHarmonicsL2, DirectionalLightAlongZ)
{
    SphericalHarmonicsL2 sh;
    sh.SetZero();
    sh.AddDirectionalLight(Vector3f(0, 0, 1), ColorRGBA(1, 0, 0, 1));
    EXPECT_FLOAT_EQ(0.2820948F * 0.28209478F * 2.956793F, sh.m_Coefficients[0]);
    EXPECT_FLOAT_EQ(2.956793F * 0.48860252F * 0.32573497F, sh.m_Coefficients[2]);
    EXPECT_FLOAT_EQ(2.956793F * 0.9461747F * (1.0F - 0.33333334F) * 0.07884789F, sh.m_Coefficients[6]);
    for (int i = 0; i < SphericalHarmonicsL2::kCoefficientCount; ++i)
    {
        if (i != 0 && i != 2 && i != 6)
        {
            EXPECT_EQ(0.0F, sh.m_Coefficients[i]) << i;
        }
    }
}

TEST(SphericalHarmonicsL2, ConstantWeightedAndFirstOrder)
{
    SphericalHarmonicsL2 sh;
    sh.SetZero();
    sh.AddConstant(ColorRGBA(0.5F, 0.25F, 2.0F, 1.0F));
    EXPECT_EQ(0.5F, sh.m_Coefficients[0]);
    EXPECT_EQ(0.25F, sh.m_Coefficients[9]);
    EXPECT_EQ(2.0F, sh.m_Coefficients[18]);

    SphericalHarmonicsL2 doubled;
    doubled.SetZero();
    doubled.Add(sh);
    doubled.AddWeighted(sh, 3.0F);
    EXPECT_EQ(8.0F, doubled.m_Coefficients[18]);

    // Per channel: constant, x, y, z; the linear terms go to 3, 1, 2 and are doubled.
    const float probe[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    SphericalHarmonicsL2 l1;
    l1.SetZero();
    l1.AddWeightedL1(probe, 0.5F);
    const float expected[27] = {0.5F, 3, 4, 2, 0,    0,  0,  0,  0, 2.5F, 7, 8, 6, 0,
                                0,    0, 0, 0, 4.5F, 11, 12, 10, 0, 0,    0, 0, 0};
    for (int i = 0; i < 27; ++i)
        EXPECT_EQ(expected[i], l1.m_Coefficients[i]) << i;
}
