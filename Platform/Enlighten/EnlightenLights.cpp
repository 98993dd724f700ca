/*
 * Turns the three light descriptions into one common LightInput and computes how much of such a
 * light reaches a surface point. The From overloads copy what they need, including the falloff
 * table, so the input keeps no pointer into the description. Arriving then combines the facing
 * cosine, the falloff by distance and, for spots, the cone; colour is left to the caller.
 */
#include "Platform/Enlighten/EnlightenLights.h"

#include <cmath>

namespace Enlighten
{
namespace
{
// The squared distances (relative to the range) at which the table's entries are taken.
const float kFalloffAbscissae[kLightFalloffTableSize] = {
    1.0F,  1.0F,       0.6813852F, 0.5345225F, 0.4432026F, 0.3779645F, 0.3273268F, 0.2857143F,
    0.25F, 0.2182179F, 0.1889822F, 0.1611646F, 0.1336306F, 0.1048285F, 0.0714286F, 0.0F};

void Copy3(float* to, const float* from)
{
    to[0] = from[0];
    to[1] = from[1];
    to[2] = from[2];
}

float FalloffAt(const float* table, float distanceSquaredOverRange)
{
    // The table is sampled at decreasing abscissae x_i; its value at d = x^2 is read between them.
    const float x = std::sqrt(distanceSquaredOverRange);
    if (x >= 1.0F)
        return 0.0F;
    // Starts at 2 because the first two abscissae are both 1, which would leave an interval of no
    // width.
    for (int i = 2; i < kLightFalloffTableSize; ++i)
    {
        if (x >= kFalloffAbscissae[i])
        {
            const float x0 = kFalloffAbscissae[i - 1], x1 = kFalloffAbscissae[i];
            const float t = x0 > x1 ? (x0 - x) / (x0 - x1) : 1.0F;
            return table[i - 1] + (table[i] - table[i - 1]) * t;
        }
    }
    return table[kLightFalloffTableSize - 1];
}
}

namespace
{
// The light's own falloff table, or the default one when it has none.
void CopyFalloff(float* to, const float* table)
{
    if (table == nullptr)
    {
        InitialiseDefaultLightFalloffTable(to);
        return;
    }
    for (int i = 0; i < kLightFalloffTableSize; ++i)
        to[i] = table[i];
}
} // namespace

void InitialiseDefaultLightFalloffTable(float* table)
{
    for (int i = 0; i < kLightFalloffTableSize; ++i)
        table[i] = 1.0F;
}

// Position, range and falloff keep their defaults, as Arriving returns for this kind before
// reading them.
LightInput LightInput::From(const DirectionalLight& light, const LightUpdateValues& values)
{
    LightInput input;
    input.kind = kLightDirectional;
    input.guid = values.guid;
    Copy3(input.direction, light.direction);
    Copy3(input.colour, light.colour);
    return input;
}

LightInput LightInput::From(const PointLight& light, const LightUpdateValues& values)
{
    LightInput input;
    input.kind = kLightPoint;
    input.guid = values.guid;
    Copy3(input.position, light.position);
    Copy3(input.colour, light.colour);
    input.range = light.range;
    CopyFalloff(input.falloff, light.falloffTable);
    return input;
}

LightInput LightInput::From(const Spotlight& light, const LightUpdateValues& values)
{
    LightInput input;
    input.kind = kLightSpot;
    input.guid = values.guid;
    Copy3(input.position, light.position);
    Copy3(input.direction, light.direction);
    Copy3(input.colour, light.colour);
    input.range = light.range;
    // The angles span the full cone, while Arriving measures from the axis, hence the half: an
    // outer angle of 90 degrees gives cos 45, about 0.707.
    input.cosOuter = std::cos(light.outerAngle * 0.5F);
    input.cosInner = std::cos(light.innerAngle * 0.5F);
    CopyFalloff(input.falloff, light.falloffTable);
    return input;
}

float LightInput::Arriving(const float* point, const float* normal) const
{
    if (kind == kLightDirectional)
    {
        // The direction points the way the light travels, so it is negated to compare with the
        // normal. Neither is normalised here, so both must have unit length.
        const float facing = -(normal[0] * direction[0] + normal[1] * direction[1] + normal[2] * direction[2]);
        return facing > 0.0F ? facing : 0.0F;
    }
    float toLight[3] = {position[0] - point[0], position[1] - point[1], position[2] - point[2]};
    const float distanceSquared = toLight[0] * toLight[0] + toLight[1] * toLight[1] + toLight[2] * toLight[2];
    // Both tests also keep the divisions by distance and by range squared away from zero.
    if (distanceSquared <= 0.0F || range <= 0.0F)
        return 0.0F;
    const float distance = std::sqrt(distanceSquared);
    for (float& c : toLight)
        c /= distance;
    const float facing = normal[0] * toLight[0] + normal[1] * toLight[1] + normal[2] * toLight[2];
    if (facing <= 0.0F)
        return 0.0F;
    float value = facing * FalloffAt(falloff, distanceSquared / (range * range));
    if (kind == kLightSpot)
    {
        const float cosAngle = -(toLight[0] * direction[0] + toLight[1] * direction[1] + toLight[2] * direction[2]);
        if (cosAngle <= cosOuter)
            return 0.0F;
        // Fades linearly in the cosine: with cosOuter 0.5 and cosInner 0.9, a cosine of 0.7 gives
        // half. When the inner cone is not narrower than the outer one, the fade is skipped and
        // the edge is hard.
        if (cosAngle < cosInner && cosInner > cosOuter)
            value *= (cosAngle - cosOuter) / (cosInner - cosOuter);
    }
    return value;
}
}
