#pragma once
// The lights the GI kit takes in: descriptions of directional, spot and point lights, as the
// engine fills them, and the falloff table point and spot lights carry.

#include "Platform/Enlighten/GeoCore.h"

namespace Enlighten
{
enum LightKind : int32_t
{
    kLightSpot = 0,
    kLightPoint = 1,
    kLightDirectional = 2,
};

enum
{
    kLightFalloffTableSize = 16
};

// Entry i is the attenuation at the squared distance x_i^2 of the table's abscissae (0 at the
// range); the default is 1 everywhere.
void InitialiseDefaultLightFalloffTable(float* table);

struct DirectionalLight
{
    int32_t kind = kLightDirectional;
    uint8_t flags = 0;
    uint8_t padding[3] = {};
    int32_t reserved[2] = {};
    float direction[4] = {}; // the way the light travels
    float colour[4] = {};
    int32_t shadowIndex = -1;
};

struct PointLight
{
    int32_t kind = kLightPoint;
    uint8_t flags = 0;
    uint8_t padding[3] = {};
    int32_t reserved[2] = {};
    float position[4] = {};
    float colour[4] = {};
    int32_t shadowIndex = 0;
    float range = 0;
    const float* falloffTable = nullptr;
};

struct Spotlight
{
    int32_t kind = kLightSpot;
    uint8_t flags = 0;
    uint8_t padding[3] = {};
    int32_t reserved[2] = {};
    float position[4] = {};
    float direction[4] = {};
    float colour[4] = {};
    int32_t shadowIndex = 0;
    float range = 0;
    float outerAngle = 0; // radians, the full cone
    float innerAngle = 0;
    const float* falloffTable = nullptr;
};

// What travels behind a light description.
struct LightUpdateValues
{
    Geo::GeoGuid guid;
    uint8_t directional = 0;
    uint8_t visible = 1;
    int32_t first = 0;
    int32_t second = 1;
};

// Any of the three descriptions, as the kit keeps it.
struct LightInput
{
    int32_t kind = kLightDirectional;
    Geo::GeoGuid guid;
    float position[3] = {};
    float direction[3] = {};
    float colour[3] = {};
    float range = 0;
    float cosOuter = -1, cosInner = -1;
    float falloff[kLightFalloffTableSize] = {};

    static LightInput From(const DirectionalLight& light, const LightUpdateValues& values);
    static LightInput From(const PointLight& light, const LightUpdateValues& values);
    static LightInput From(const Spotlight& light, const LightUpdateValues& values);

    // The light arriving at a point with the normal, per unit of colour; 0 when it faces away.
    float Arriving(const float* point, const float* normal) const;
};
}
