#pragma once
// Third-order spherical harmonics of light probes and ambient light: nine coefficients for each of
// the red, green and blue channels; coefficient k of channel c is at index 9 c + k.

struct ColorRGBA;
struct Vector3f;

struct SphericalHarmonicsL2
{
    enum
    {
        kCoefficientsPerChannel = 9,
        kCoefficientCount = 27
    };

    float m_Coefficients[kCoefficientCount];

    void SetZero();
    void Add(const SphericalHarmonicsL2& other);
    void AddWeighted(const SphericalHarmonicsL2& other, float weight);
    // Adds the colour's red, green and blue to the three constant terms.
    void AddConstant(const ColorRGBA& color);
    // Projects a directional light of that colour from a unit direction (not normalised here).
    void AddDirectionalLight(const Vector3f& direction, const ColorRGBA& color);
    // Adds a first-order probe of four floats per channel (constant, x, y and z terms), weighted.
    void AddWeightedL1(const float probe[12], float weight);
};
