#pragma once
// Helpers of linking and computing for input values.

#include "Runtime/Substance/ProceduralMaterialData.h"

#include <cmath>

// An output-size or random-seed input that the material links as a constant.
inline bool IsConstSizeOrSeedInput(const ProceduralMaterialData& data, const SubstanceInput& input)
{
    return (data.flags & kProceduralConstSizeAndSeed) && (input.name == "$outputsize" || input.name == "$randomseed");
}

// A value float as the integer the kit takes: truncated toward zero; out of range or not a number
// gives the nearest limit or 0 rather than an undefined conversion.
inline SInt32 TruncateInputValue(float value)
{
    if (!std::isfinite(value))
        return 0;
    return SInt32(std::trunc(std::fmax(std::fmin(value, 2147483520.0f), -2147483520.0f)));
}
