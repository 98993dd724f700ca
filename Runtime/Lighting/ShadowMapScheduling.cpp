/*
 * Works out the shape of a light's shadow map from its settings and the device's limits, then
 * writes the keywords and constants that receivers read. The cascade count feeds both the split
 * distances and the format choice. The square size is computed first, the format choice may halve
 * its height, and the budget fit must come last because it needs that height and format. No state
 * is kept between calls: results leave through return values, reference parameters, or the keyword
 * set and value block passed in.
 */
#include "Runtime/Lighting/ShadowMapScheduling.h"

#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/Lighting/LightManager.h"
#include "Runtime/Shaders/ShaderKeywords.h"

#include <algorithm>
#include <cmath>

namespace ShadowMapSchedulingDetail
{
// Doubles from 1 until the value is reached, so 768 gives 1024 and an exact power stays as it is.
// Zero and negative values give 1. The second bound stops at 2^30, since one more doubling would
// overflow a signed int.
int NextPowerOfTwo(int value)
{
    int power = 1;
    while (power < value && power < (1 << 30))
        power <<= 1;
    return power;
}

// Length of the first column: how far one unit along x stretches under the matrix.
float ColumnLength(const Matrix4x4f& m)
{
    const float x = m.Get(0, 0), y = m.Get(1, 0), z = m.Get(2, 0);
    return std::sqrt(x * x + y * y + z * z);
}
} // namespace ShadowMapSchedulingDetail

int ShadowCascadeCount(int lightType, bool orthographicCamera, bool useScreenSpaceShadows, int qualityCascades)
{
    if (lightType != kLightDirectional || orthographicCamera || !useScreenSpaceShadows)
        return 1;
    // The split arrays have five slots, so four cascades are the limit whatever the settings hold:
    // 0 gives 1 and 8 gives 4.
    return std::clamp(qualityCascades, 1, 4);
}

void ComputeShadowCascadeSplits(int count, float cascade2Split, const Vector3f& cascade4Split, float nearClip,
                                float shadowDistance, ShadowCascadeSplits& out)
{
    // Starting from defaults matters for three cascades, whose inner fractions are not assigned
    // below and rely on these zeros.
    out = ShadowCascadeSplits();
    count = std::clamp(count, 1, 4);
    out.count = count;
    out.distances[0] = nearClip;
    out.fractions[0] = 0.0F;
    out.distances[count] = shadowDistance;
    out.fractions[count] = 1.0F;
    if (count == 2)
        out.fractions[1] = cascade2Split;
    else if (count == 4)
    {
        out.fractions[1] = cascade4Split.x;
        out.fractions[2] = cascade4Split.y;
        out.fractions[3] = cascade4Split.z;
    }
    // Measured from the near distance, not from the camera, so a fraction of 0 lands on near
    // itself.
    for (int k = 1; k < count; ++k)
        out.distances[k] = nearClip + (shadowDistance - nearClip) * out.fractions[k];
    // With two cascades and a distance of 100, slots 3 and 4 become 101 and 102.01. Receivers are
    // sent all five distances, so the unused ones must not fall back to zero.
    for (int k = count + 1; k <= 4; ++k)
    {
        out.distances[k] = out.distances[k - 1] * 1.01F;
        out.fractions[k] = out.fractions[k - 1] * 1.01F;
    }
}

int GetLightShadowResolution(const LightRecord& light, int qualityResolution)
{
    return light.shadowResolution == -1 ? qualityResolution : light.shadowResolution;
}

int ComputeShadowMapSize(const ShadowMapSizeInputs& in)
{
    using ShadowMapSchedulingDetail::NextPowerOfTwo;
    // Shifting an int by a negative count or by 32 and more is undefined, hence the clamp.
    const int shift = std::clamp(in.resolutionShift, 0, 31);
    const bool largeMemory = in.videoMemoryMB >= 480.0F;
    int base = 0;
    int cap = 0;
    int minimum = 16;
    switch (in.lightType)
    {
        case kLightDirectional:
            base = NextPowerOfTwo(int(float(int(std::max(in.viewportWidth, in.viewportHeight))) * 3.8F));
            cap = std::min(largeMemory ? 4096 : 2048, in.maxRenderTextureSize);
            minimum = 32;
            break;
        case kLightSpot:
            // The extents are fractions, so each product is the light's size in pixels. A spot
            // light gets two texels per pixel of its longer side, a point light one.
            base = NextPowerOfTwo(
                int(2.0F * std::max(in.extentWidth * in.viewportWidth, in.extentHeight * in.viewportHeight)));
            cap = std::min(largeMemory ? 2048 : 1024, in.maxRenderTextureSize);
            break;
        case kLightPoint:
            base =
                NextPowerOfTwo(int(std::max(in.extentWidth * in.viewportWidth, in.extentHeight * in.viewportHeight)));
            cap = std::min(largeMemory ? 1024 : 512, in.maxCubeMapSize);
            break;
        // An unknown type gets 128 directly, without shift, minimum or cap.
        default: return 128;
    }
    // The shift comes before the cap: a view 1920 wide gives 7296, then 8192, and a shift of 1
    // still reaches a cap of 4096.
    const int shifted = base >> shift;
    return shifted < minimum ? minimum : std::min(shifted, cap);
}

int ChooseShadowMapFormat(int lightType, int cascadeCount, const ShadowMapFormatSupport& support, int& height,
                          bool& cube)
{
    if (lightType == kLightPoint)
    {
        // Set ahead of the early returns, so the flag is valid even when no format is found. A
        // cube's height is left alone.
        cube = true;
        if (!support.cubeRenderTextures)
            return kShadowMapNoFormat;
        if (support.cubeShadowsUseARGB32)
            return support.argb32 ? kShadowMapFormatARGB32 : kShadowMapNoFormat;
        // Tried in order of preference; the half format is taken only when neither float format
        // exists.
        if (support.rFloat)
            return kShadowMapFormatRFloat;
        if (support.rgFloat)
            return kShadowMapFormatRGFloat;
        if (support.rHalf)
            return kShadowMapFormatRHalf;
        return kShadowMapNoFormat;
    }
    cube = false;
    if (cascadeCount == 2)
        height /= 2;
    return support.shadowmap ? kShadowMapFormatShadowmap : kShadowMapFormatDepth;
}

UInt64 ShadowMapMemorySize(int width, int height, int format, bool cube)
{
    UInt64 bytesPerTexel = 4;
    if (format == kShadowMapFormatRGFloat)
        bytesPerTexel = 8;
    else if (format == kShadowMapFormatRHalf)
        bytesPerTexel = 2;
    const UInt64 faces = cube ? 6 : 1;
    // Negative sides count as zero. The factors are widened before multiplying because six faces
    // of 16384 x 16384 at 4 bytes come to 6 GB, past 32 bits.
    return UInt64(std::max(width, 0)) * UInt64(std::max(height, 0)) * bytesPerTexel * faces;
}

bool FitShadowMapToMemoryBudget(int& width, int& height, int format, bool cube, float videoMemoryMB,
                                UInt64 memoryInUseBytes)
{
    // In KB, so 32 MB with nothing in use gives 9830. More memory in use than the device has makes
    // the budget negative, and the type is signed so that no size passes then.
    const SInt64 budgetKB = SInt64((double(videoMemoryMB) * 1024.0 - double(memoryInUseBytes) / 1024.0) * 0.3);
    for (;;)
    {
        const UInt64 bytes = ShadowMapMemorySize(width, height, format, cube);
        if (SInt64(bytes / 1024) < budgetKB)
            break;
        const int previousWidth = width;
        const int previousHeight = height;
        width /= 2;
        height /= 2;
        // A side under 10 has just been halved to 4 or less, which the return refuses. Without
        // this exit a budget of zero would loop forever at 0 x 0.
        if (previousWidth < 10 || previousHeight < 10)
            break;
    }
    return width >= 5 && height >= 5;
}

void SetLightShadowKeywords(ShaderKeywordSet& keywords, int lightType, int shadowType, bool screenSpace,
                            bool softShadowsEnabled, bool stableFit, bool shadowmapFormatSupported,
                            bool useScreenSpaceShadows)
{
    // The same set serves one light after another, so whatever an earlier light switched on is
    // cleared before the branches below add their own.
    keywords.Disable(kShadowKeywordOff);
    keywords.Disable(kShadowKeywordSoft);
    keywords.Disable(kShadowKeywordNative);
    if (shadowType == 2 && softShadowsEnabled)
        keywords.Enable(kShadowKeywordSoft);
    if (lightType == kLightDirectional && stableFit && shadowType != 0)
        keywords.Enable(kShadowKeywordSplitSpheres);
    else
        keywords.Disable(kShadowKeywordSplitSpheres);
    for (int keyword :
         {kShadowKeywordOff, kShadowKeywordDepth, kShadowKeywordScreen, kShadowKeywordCube, kShadowKeywordNative})
        keywords.Disable(keyword);
    if (screenSpace)
    {
        keywords.Enable(kShadowKeywordScreen);
        if (shadowmapFormatSupported && !useScreenSpaceShadows)
            keywords.Enable(kShadowKeywordNative);
    }
    else if (lightType == kLightPoint)
        keywords.Enable(kShadowKeywordCube);
    else
    {
        keywords.Enable(kShadowKeywordDepth);
        if (shadowmapFormatSupported)
            keywords.Enable(kShadowKeywordNative);
    }
}

void SetShadowsOffKeyword(ShaderKeywordSet& keywords)
{
    // Relies on the shadow keywords having consecutive indices.
    for (int keyword = kShadowKeywordOff; keyword <= kShadowKeywordSingleCascade; ++keyword)
        keywords.Disable(keyword);
    keywords.Enable(kShadowKeywordOff);
}

Vector4f ComputeShadowCascadeScales(const Matrix4x4f worldToShadow[4])
{
    using ShadowMapSchedulingDetail::ColumnLength;
    // The small term keeps the division below finite for an all-zero column. Both lengths carry
    // it, so equal matrices still give exactly 1.
    const float first = ColumnLength(worldToShadow[0]) + 1e-6F;
    float scales[4] = {1.0F, 1.0F, 1.0F, 1.0F};
    for (int k = 1; k < 4; ++k)
        scales[k] = first / (ColumnLength(worldToShadow[k]) + 1e-6F);
    return Vector4f(scales[0], scales[1], scales[2], scales[3]);
}

void SetCascadeCountKeyword(ShaderKeywordSet& keywords, int cascadeCount)
{
    if (cascadeCount < 2)
        keywords.Enable(kShadowKeywordSingleCascade);
    else
        keywords.Disable(kShadowKeywordSingleCascade);
}

namespace ShadowMapSchedulingDetail
{
void SetVector(BuiltinShaderParamValues& values, const char* name, const Vector4f& value)
{
    int index = 0;
    // A name that is not a built-in constant is skipped without an error.
    if (BuiltinShaderParams::FindVector(name, &index))
        values.GetVector(index) = value;
}
} // namespace ShadowMapSchedulingDetail

void SetCascadedShadowShaderParams(const Matrix4x4f worldToShadow[4], int cascadeCount, const float splitDistances[5],
                                   const Vector4f splitSpheres[4], BuiltinShaderParamValues& values,
                                   ShaderKeywordSet& keywords)
{
    using ShadowMapSchedulingDetail::SetVector;
    static const char* const kMatrices[3] = {"_World2Shadow1", "_World2Shadow2", "_World2Shadow3"};
    for (int k = 1; k < 4; ++k)
    {
        int index = 0;
        if (BuiltinShaderParams::FindMatrix(kMatrices[k - 1], &index))
            std::copy(worldToShadow[k].GetPtr(), worldToShadow[k].GetPtr() + 16, values.GetMatrix(index));
    }
    // The same five distances shifted by one: component k says where cascade k begins here and
    // where it ends in the far vector.
    SetVector(values, "_LightSplitsNear",
              Vector4f(splitDistances[0], splitDistances[1], splitDistances[2], splitDistances[3]));
    SetVector(values, "_LightSplitsFar",
              Vector4f(splitDistances[1], splitDistances[2], splitDistances[3], splitDistances[4]));
    static const char* const kSpheres[4] = {"orvex_ShadowSplitSpheres0", "orvex_ShadowSplitSpheres1",
                                            "orvex_ShadowSplitSpheres2", "orvex_ShadowSplitSpheres3"};
    for (int k = 0; k < 4; ++k)
        SetVector(values, kSpheres[k], splitSpheres[k]);
    // Sent as they are, so each sphere's w must already hold the squared radius.
    SetVector(values, "orvex_ShadowSplitSqRadii",
              Vector4f(splitSpheres[0].w, splitSpheres[1].w, splitSpheres[2].w, splitSpheres[3].w));
    SetVector(values, "orvex_ShadowCascadeScales", ComputeShadowCascadeScales(worldToShadow));
    SetCascadeCountKeyword(keywords, cascadeCount);
}
