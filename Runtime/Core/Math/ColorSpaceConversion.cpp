/*
 * Both conversions test their ranges from low to high, so each test needs just an upper bound.
 */
#include "Runtime/Core/Math/ColorSpaceConversion.h"

#include <cmath>

float GammaToLinearSpace(float value)
{
    if (value <= 0.04045F)
        return value / 12.92F;
    if (value < 1.0F)
        return std::pow((value + 0.055F) / 1.055F, 2.4F);
    if (value == 1.0F)
        return 1.0F;
    // NaN fails the comparisons above and comes out of pow as NaN.
    return std::pow(value, 2.2F);
}

float LinearToGammaSpace(float value)
{
    if (value <= 0.0F)
        return 0.0F;
    if (value <= 0.0031308F)
        return value * 12.92F;
    if (value < 1.0F)
        return 1.055F * std::pow(value, 1.0F / 2.4F) - 0.055F;
    if (value == 1.0F)
        return 1.0F;
    return std::pow(value, 1.0F / 2.2F);
}
