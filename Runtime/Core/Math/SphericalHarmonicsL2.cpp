/*
 * Accumulates lighting as spherical harmonics, with one consecutive block of coefficients per
 * colour channel. The adding methods sum into what is already stored, so a fresh accumulation has
 * to begin with SetZero. Four-value probes are first widened to the full layout and then pass
 * through the ordinary weighted addition.
 */
#include "Runtime/Core/Math/SphericalHarmonicsL2.h"

#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Math/Vector3.h"

#include <cstring>

void SphericalHarmonicsL2::SetZero()
{
    std::memset(m_Coefficients, 0, sizeof(m_Coefficients));
}

void SphericalHarmonicsL2::Add(const SphericalHarmonicsL2& other)
{
    for (int i = 0; i < kCoefficientCount; ++i)
        m_Coefficients[i] += other.m_Coefficients[i];
}

void SphericalHarmonicsL2::AddWeighted(const SphericalHarmonicsL2& other, float weight)
{
    for (int i = 0; i < kCoefficientCount; ++i)
        m_Coefficients[i] += other.m_Coefficients[i] * weight;
}

void SphericalHarmonicsL2::AddConstant(const ColorRGBA& color)
{
    // A constant colour touches just the first coefficient of each channel; a fourth colour
    // component is not read.
    for (int channel = 0; channel < 3; ++channel)
        m_Coefficients[channel * kCoefficientsPerChannel] += color[channel];
}

void SphericalHarmonicsL2::AddDirectionalLight(const Vector3f& direction, const ColorRGBA& color)
{
    const float x = direction.x, y = direction.y, z = direction.z;
    // Basis functions 1 to 8 at the direction, and the convolution factor of each band.
    const float basis[8] = {-0.48860252F * y,    0.48860252F * z,
                            -0.48860252F * x,    1.0925485F * x * y,
                            -1.0925485F * y * z, 0.9461747F * (z * z - 0.33333334F),
                            -1.0925485F * x * z, 0.5462742F * (x * x - y * y)};
    // The signs match those in basis and cancel: direction (0, 1, 0) adds a positive amount to
    // coefficient 1.
    const float factor[8] = {-0.32573497F, 0.32573497F, -0.32573497F, 0.2731371F,
                             -0.2731371F,  0.07884789F, -0.2731371F,  0.13656855F};
    for (int channel = 0; channel < 3; ++channel)
    {
        const float intensity = color[channel] * 2.956793F;
        float* coefficients = m_Coefficients + channel * kCoefficientsPerChannel;
        coefficients[0] += intensity * 0.2820948F * 0.28209478F;
        for (int i = 0; i < 8; ++i)
            coefficients[i + 1] += intensity * basis[i] * factor[i];
    }
}

void SphericalHarmonicsL2::AddWeightedL1(const float probe[12], float weight)
{
    SphericalHarmonicsL2 l2;
    // Needed because the loop fills four coefficients per channel, and the rest are added too.
    l2.SetZero();
    for (int channel = 0; channel < 3; ++channel)
    {
        const float* p = probe + channel * 4;
        float* coefficients = l2.m_Coefficients + channel * kCoefficientsPerChannel;
        coefficients[0] = p[0];
        // The probe's linear terms are reordered: p[2], p[3], p[1] become coefficients 1, 2, 3.
        coefficients[1] = 2.0F * p[2];
        coefficients[2] = 2.0F * p[3];
        coefficients[3] = 2.0F * p[1];
    }
    AddWeighted(l2, weight);
}
