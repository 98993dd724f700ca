#pragma once
// What a light's shadow map is, decided on the main thread before any geometry is looked at: its
// cascades and their split distances, its size from the view and the light's resolution, its
// render-texture format from the device's formats, and the size that fits the graphics-memory
// budget; and the shadow keywords and cascade constants receivers read.
//
//   ShadowCascadeSplits splits;
//   ComputeShadowCascadeSplits(ShadowCascadeCount(kLightDirectional, false, true, 2), 0.33F, split4, 0.3F, 100.0F,
//   splits); int size = ComputeShadowMapSize(inputs);
//
// Pure functions of their arguments: the caller reads the quality level, graphics settings and
// device capabilities.

#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Core/Math/Vector4.h"

class LightRecord;
class ShaderKeywordSet;
struct BuiltinShaderParamValues;

// The shadow keywords' indices in the pass context's keyword set.
enum ShadowKeyword
{
    kShadowKeywordOff = 5,
    kShadowKeywordDepth = 6,
    kShadowKeywordScreen = 7,
    kShadowKeywordCube = 8,
    kShadowKeywordSoft = 9,
    kShadowKeywordSplitSpheres = 10,
    kShadowKeywordNative = 11,
    kShadowKeywordSingleCascade = 12,
};

// The render-texture formats a shadow map takes.
enum ShadowMapFormat
{
    kShadowMapNoFormat = -1,
    kShadowMapFormatARGB32 = 0,
    kShadowMapFormatDepth = 1,
    kShadowMapFormatShadowmap = 3,
    kShadowMapFormatRGFloat = 12,
    kShadowMapFormatRFloat = 14,
    kShadowMapFormatRHalf = 15,
};

struct ShadowCascadeSplits
{
    int count = 1;
    // Distances from the camera and fractions of the shadow distance; the slots past the count
    // keep growing by 1 %.
    float distances[5] = {};
    float fractions[5] = {};
};

// 1 but for a directional light seen by a perspective camera, which takes the quality level's
// count when screen-space shadows are on.
int ShadowCascadeCount(int lightType, bool orthographicCamera, bool useScreenSpaceShadows, int qualityCascades);
void ComputeShadowCascadeSplits(int count, float cascade2Split, const Vector3f& cascade4Split, float nearClip,
                                float shadowDistance, ShadowCascadeSplits& out);

// The light's resolution, the quality level's for -1.
int GetLightShadowResolution(const LightRecord& light, int qualityResolution);

struct ShadowMapSizeInputs
{
    int lightType = 1;
    float viewportWidth = 0.0F;
    float viewportHeight = 0.0F;
    // The light's on-screen extent as fractions of the viewport (spot and point lights).
    float extentWidth = 1.0F;
    float extentHeight = 1.0F;
    // 3 minus the light's shadow resolution.
    int resolutionShift = 0;
    float videoMemoryMB = 16.0F;
    int maxRenderTextureSize = 4096;
    int maxCubeMapSize = 4096;
};
// Width and height of the square map before the format and memory decide.
int ComputeShadowMapSize(const ShadowMapSizeInputs& inputs);

struct ShadowMapFormatSupport
{
    bool cubeRenderTextures = true;
    // Cube shadow maps must use four 8-bit channels.
    bool cubeShadowsUseARGB32 = false;
    bool argb32 = true;
    bool shadowmap = true;
    bool rFloat = true;
    bool rgFloat = true;
    bool rHalf = true;
};
// The format of the map, or kShadowMapNoFormat when the light gets none; two cascades halve the
// height (they sit side by side), a point light's map is a cube.
int ChooseShadowMapFormat(int lightType, int cascadeCount, const ShadowMapFormatSupport& support, int& height,
                          bool& cube);
// Bytes of a shadow map of that size and format.
UInt64 ShadowMapMemorySize(int width, int height, int format, bool cube);
// Halves the map until it takes less than 30 % of the memory left; false when it dropped below 5
// texels a side first.
bool FitShadowMapToMemoryBudget(int& width, int& height, int format, bool cube, float videoMemoryMB,
                                UInt64 memoryInUseBytes);

// Receivers' keywords of a shadowed light.
void SetLightShadowKeywords(ShaderKeywordSet& keywords, int lightType, int shadowType, bool screenSpace,
                            bool softShadowsEnabled, bool stableFit, bool shadowmapFormatSupported,
                            bool useScreenSpaceShadows);
// Every shadow keyword off but "SHADOWS_OFF".
void SetShadowsOffKeyword(ShaderKeywordSet& keywords);
// (1, s1, s2, s3): each cascade's texel scale against the first.
Vector4f ComputeShadowCascadeScales(const Matrix4x4f worldToShadow[4]);
// "SHADOWS_SINGLE_CASCADE" with fewer than two cascades.
void SetCascadeCountKeyword(ShaderKeywordSet& keywords, int cascadeCount);

// The cascade constants receivers read: "_World2Shadow1" to "_World2Shadow3" (cascade 0's matrix
// is the render loop's), the split distances as "_LightSplitsNear" / "_LightSplitsFar", the split
// spheres and their squared radii, the cascade scales, and "SHADOWS_SINGLE_CASCADE".
void SetCascadedShadowShaderParams(const Matrix4x4f worldToShadow[4], int cascadeCount, const float splitDistances[5],
                                   const Vector4f splitSpheres[4], BuiltinShaderParamValues& values,
                                   ShaderKeywordSet& keywords);
