// What a light's shadow map is before its casters are drawn: cascades and splits, its size and
// format, the memory budget, and the keywords and cascade constants receivers read.
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/Lighting/LightManager.h"
#include "Runtime/Lighting/ShadowMapScheduling.h"
#include "Runtime/Shaders/ShaderKeywords.h"

#include <gtest/gtest.h>

#include <vector>

namespace ShadowMapSchedulingTests
{
TEST(ShadowMapScheduling, CascadeCountsAndSplits)
{
    // Each line with 1 differs from the four-cascade case by one argument, so a failure points at
    // the condition that broke.
    EXPECT_EQ(1, ShadowCascadeCount(kLightDirectional, false, false, 4));
    EXPECT_EQ(4, ShadowCascadeCount(kLightDirectional, false, true, 4));
    EXPECT_EQ(1, ShadowCascadeCount(kLightDirectional, true, true, 4));
    EXPECT_EQ(1, ShadowCascadeCount(kLightSpot, false, true, 4));

    // Read only for a count of 4; a count of 2 uses the 0.33 passed to the call.
    const Vector3f split4(0.1F, 0.25F, 0.5F);
    const struct
    {
        int count;
        float distances[5];
        float fractions[5];
    } cases[] = {
        // The inner split: near + (distance - near) x fraction.
        {2, {0.3F, 33.201F, 100.0F, 101.0F, 102.01F}, {0.0F, 0.33F, 1.0F, 1.01F, 1.0201F}},
        // A count the settings can hold but give no fractions for: the inner splits stay at near.
        {3, {0.3F, 0.3F, 0.3F, 100.0F, 101.0F}, {0.0F, 0.0F, 0.0F, 1.0F, 1.01F}},
        {4, {0.3F, 10.27F, 25.225F, 50.15F, 100.0F}, {0.0F, 0.1F, 0.25F, 0.5F, 1.0F}},
        {1, {0.3F, 100.0F, 101.0F, 102.01F, 103.0301F}, {0.0F, 1.0F, 1.01F, 1.0201F, 1.030301F}},
    };
    for (const auto& c : cases)
    {
        ShadowCascadeSplits splits;
        ComputeShadowCascadeSplits(c.count, 0.33F, split4, 0.3F, 100.0F, splits);
        EXPECT_EQ(c.count, splits.count);
        for (int k = 0; k < 5; ++k)
        {
            // The distances reach about 103 and get a wider tolerance than the fractions, which
            // stay near 1.
            EXPECT_NEAR(c.distances[k], splits.distances[k], 1e-3F) << c.count << " split " << k;
            EXPECT_NEAR(c.fractions[k], splits.fractions[k], 1e-5F) << c.count << " fraction " << k;
        }
    }
}

TEST(ShadowMapScheduling, MapSizes)
{
    ShadowMapSizeInputs directional;
    directional.lightType = kLightDirectional;
    directional.viewportWidth = 1024.0F;
    directional.viewportHeight = 768.0F;
    directional.videoMemoryMB = 512.0F;
    directional.maxRenderTextureSize = 4096;
    // 1024 x 3.8 is 3891, rounded up to 4096, which is also the cap.
    EXPECT_EQ(4096, ComputeShadowMapSize(directional));
    ShadowMapSizeInputs low = directional;
    low.resolutionShift = 3;
    // 4096 shifted right by 3.
    EXPECT_EQ(512, ComputeShadowMapSize(low));
    ShadowMapSizeInputs smallMemory = directional;
    smallMemory.videoMemoryMB = 256.0F;
    // 256 MB is under the 480 MB line, so the same view is capped at 2048.
    EXPECT_EQ(2048, ComputeShadowMapSize(smallMemory));
    // The minimums: 32 for directional lights, 16 for spot and point lights.
    ShadowMapSizeInputs tiny = directional;
    // A side of 4 gives 15, rounded up to 16, still under the directional minimum. With half
    // extents below, a spot light comes to 4 and a point light to 2, and both are lifted to 16.
    tiny.viewportWidth = tiny.viewportHeight = 4.0F;
    EXPECT_EQ(32, ComputeShadowMapSize(tiny));
    for (int type : {kLightSpot, kLightPoint})
    {
        ShadowMapSizeInputs local = tiny;
        local.lightType = type;
        local.extentWidth = local.extentHeight = 0.5F;
        EXPECT_EQ(16, ComputeShadowMapSize(local)) << type;
    }
    ShadowMapSizeInputs spot = directional;
    spot.lightType = kLightSpot;
    spot.extentWidth = 0.25F;
    spot.extentHeight = 0.5F;
    // 2 x max(256, 384) = 768 -> 1024.
    EXPECT_EQ(1024, ComputeShadowMapSize(spot));
}

TEST(ShadowMapScheduling, Formats)
{
    ShadowMapFormatSupport support;
    int height = 1024;
    // Starts as the opposite of what is expected, so the check below proves that the call wrote
    // it.
    bool cube = true;
    EXPECT_EQ(kShadowMapFormatShadowmap, ChooseShadowMapFormat(kLightDirectional, 2, support, height, cube));
    EXPECT_EQ(512, height);
    EXPECT_FALSE(cube);
    support.shadowmap = false;
    // The call before halved the height; it is set again to show that a single cascade leaves it
    // alone.
    height = 1024;
    EXPECT_EQ(kShadowMapFormatDepth, ChooseShadowMapFormat(kLightSpot, 1, support, height, cube));
    EXPECT_EQ(1024, height);

    // From here one format is taken away at a time, which walks a point light down its order of
    // choice.
    EXPECT_EQ(kShadowMapFormatRFloat, ChooseShadowMapFormat(kLightPoint, 1, support, height, cube));
    EXPECT_TRUE(cube);
    support.rFloat = false;
    EXPECT_EQ(kShadowMapFormatRGFloat, ChooseShadowMapFormat(kLightPoint, 1, support, height, cube));
    support.rgFloat = false;
    support.rHalf = false;
    // Neither float nor half formats, the four-channel flag clear: no map.
    EXPECT_EQ(kShadowMapNoFormat, ChooseShadowMapFormat(kLightPoint, 1, support, height, cube));
    support.cubeShadowsUseARGB32 = true;
    EXPECT_EQ(kShadowMapFormatARGB32, ChooseShadowMapFormat(kLightPoint, 1, support, height, cube));
    // Without cube render textures there is no map, although ARGB32 itself is still supported.
    support.cubeRenderTextures = false;
    EXPECT_EQ(kShadowMapNoFormat, ChooseShadowMapFormat(kLightPoint, 1, support, height, cube));
}

TEST(ShadowMapScheduling, MemoryBudgetHalvesTheMapOrRefusesIt)
{
    int width = 2048;
    int height = 2048;
    // 16 MB against the 30 % budget of a 32 MB device (9.6 MB): halved once.
    EXPECT_TRUE(FitShadowMapToMemoryBudget(width, height, kShadowMapFormatShadowmap, false, 32.0F, 0));
    // 1024 x 1024 at 4 bytes is 4096 KB, under the budget of 9830 KB, so the halving stops after
    // one step.
    EXPECT_EQ(1024, width);
    EXPECT_EQ(1024, height);
    // 64 MB gives a budget of 19660 KB, and the 16384 KB map passes at full size.
    width = height = 2048;
    EXPECT_TRUE(FitShadowMapToMemoryBudget(width, height, kShadowMapFormatShadowmap, false, 64.0F, 0));
    EXPECT_EQ(2048, width);
    // Memory nearly used up: below 5 texels, no map.
    width = height = 2048;
    // The memory in use equals the whole 64 MB, so the budget is 0 KB. No size is strictly below
    // that, and the sides halve down to 4.
    EXPECT_FALSE(
        FitShadowMapToMemoryBudget(width, height, kShadowMapFormatShadowmap, false, 64.0F, UInt64(64) * 1024 * 1024));
}

TEST(ShadowMapScheduling, LightResolutionFallsBackToTheQualityLevel)
{
    LightRecord record;
    EXPECT_EQ(2, GetLightShadowResolution(record, 2));
    // Zero is a resolution of its own and must not be taken for a missing one.
    record.shadowResolution = 0;
    EXPECT_EQ(0, GetLightShadowResolution(record, 2));
}

// Lists the enabled shadow keywords in index order, so the expected lists have to be written in
// that order too.
std::vector<const char*> Enabled(const ShaderKeywordSet& keywords)
{
    // Must follow the order of the ShadowKeyword enum, since a name is found by its distance from
    // kShadowKeywordOff.
    static const char* const kNames[] = {"SHADOWS_OFF",    "SHADOWS_DEPTH",         "SHADOWS_SCREEN",
                                         "SHADOWS_CUBE",   "SHADOWS_SOFT",          "SHADOWS_SPLIT_SPHERES",
                                         "SHADOWS_NATIVE", "SHADOWS_SINGLE_CASCADE"};
    std::vector<const char*> names;
    for (int keyword = kShadowKeywordOff; keyword <= kShadowKeywordSingleCascade; ++keyword)
    {
        if (keywords.IsEnabled(keyword))
            names.push_back(kNames[keyword - kShadowKeywordOff]);
    }
    return names;
}

TEST(ShadowMapScheduling, ReceiverKeywords)
{
    using Names = std::vector<std::string>;
    // Copies into strings because comparing vectors of const char* would compare addresses and not
    // text.
    auto names = [](const ShaderKeywordSet& keywords) {
        Names out;
        for (const char* name : Enabled(keywords))
            out.push_back(name);
        return out;
    };
    // One set goes through all the calls up to the cascade checks, so each expected list also
    // proves that the keywords of the light before were cleared.
    ShaderKeywordSet keywords;
    SetShadowsOffKeyword(keywords);
    EXPECT_EQ(Names({"SHADOWS_OFF"}), names(keywords));
    SetLightShadowKeywords(keywords, kLightSpot, 1, false, true, true, true, false);
    EXPECT_EQ(Names({"SHADOWS_DEPTH", "SHADOWS_NATIVE"}), names(keywords));
    SetLightShadowKeywords(keywords, kLightSpot, 1, false, true, true, false, false);
    EXPECT_EQ(Names({"SHADOWS_DEPTH"}), names(keywords));
    SetLightShadowKeywords(keywords, kLightPoint, 1, false, true, true, true, false);
    EXPECT_EQ(Names({"SHADOWS_CUBE"}), names(keywords));
    // Collected into the screen: no native sampling with screen-space shadows on; stable fit adds
    // the split spheres, and soft shadows only where they are enabled.
    SetLightShadowKeywords(keywords, kLightDirectional, 2, true, false, true, true, true);
    EXPECT_EQ(Names({"SHADOWS_SCREEN", "SHADOWS_SPLIT_SPHERES"}), names(keywords));
    SetLightShadowKeywords(keywords, kLightDirectional, 2, true, true, true, true, true);
    EXPECT_EQ(Names({"SHADOWS_SCREEN", "SHADOWS_SOFT", "SHADOWS_SPLIT_SPHERES"}), names(keywords));

    // A fresh set, because SetCascadeCountKeyword touches only its own keyword and would leave
    // those above in the list.
    ShaderKeywordSet cascades;
    SetCascadeCountKeyword(cascades, 1);
    EXPECT_EQ(Names({"SHADOWS_SINGLE_CASCADE"}), names(cascades));
    // The keyword switched on by the call before must go off again.
    SetCascadeCountKeyword(cascades, 4);
    EXPECT_TRUE(names(cascades).empty());
}

TEST(ShadowMapScheduling, CascadeScales)
{
    Matrix4x4f matrices[4];
    // With four equal matrices the common scale cancels out, so each ratio is exactly 1.
    for (Matrix4x4f& m : matrices)
        m.SetScale(Vector3f(0.5F, 0.5F, 0.5F));
    EXPECT_EQ(Vector4f(1.0F, 1.0F, 1.0F, 1.0F), ComputeShadowCascadeScales(matrices));
    // Only cascade 2 changes: 0.5 / 0.25 = 2 in z. The tolerance covers the small terms added to
    // both lengths.
    matrices[2].SetScale(Vector3f(0.25F, 0.25F, 0.25F));
    EXPECT_NEAR(2.0F, ComputeShadowCascadeScales(matrices).z, 1e-4F);

    // Into the device's built-in constants.
    BuiltinShaderParamValues values;
    values.SetDefaults();
    ShaderKeywordSet keywords;
    // Five different values, so that a near or far vector taken from the wrong offset shows up.
    const float splits[5] = {0.3F, 5.0F, 15.0F, 40.0F, 100.0F};
    // Each w is a squared radius, and the four must come back together, in cascade order, in the
    // radii vector.
    const Vector4f spheres[4] = {Vector4f(0, 0, 2, 4), Vector4f(0, 0, 8, 25), Vector4f(0, 0, 20, 100),
                                 Vector4f(0, 0, 60, 900)};
    SetCascadedShadowShaderParams(matrices, 4, splits, spheres, values, keywords);
    // Uses EXPECT because ASSERT needs a function returning void, and this lambda returns a value.
    const auto vector = [&values](const char* name) {
        int index = -1;
        EXPECT_TRUE(BuiltinShaderParams::FindVector(name, &index)) << name;
        return values.GetVector(index);
    };
    EXPECT_EQ(Vector4f(0.3F, 5.0F, 15.0F, 40.0F), vector("_LightSplitsNear"));
    EXPECT_EQ(Vector4f(5.0F, 15.0F, 40.0F, 100.0F), vector("_LightSplitsFar"));
    EXPECT_EQ(spheres[2], vector("orvex_ShadowSplitSpheres2"));
    EXPECT_EQ(Vector4f(4, 25, 100, 900), vector("orvex_ShadowSplitSqRadii"));
    EXPECT_NEAR(2.0F, vector("orvex_ShadowCascadeScales").z, 1e-4F);
    int matrix = -1;
    // ASSERT stops the test here, since a missing name would leave -1 as the index for the next
    // read.
    ASSERT_TRUE(BuiltinShaderParams::FindMatrix("_World2Shadow2", &matrix));
    // The first element is the x scale, and 0.25 belongs to cascade 2 alone, so the matrix went in
    // under the right name.
    EXPECT_EQ(0.25F, values.GetMatrix(matrix)[0]);
    EXPECT_FALSE(keywords.IsEnabled(kShadowKeywordSingleCascade));
    // The same data with one cascade: only the count decides the keyword.
    SetCascadedShadowShaderParams(matrices, 1, splits, spheres, values, keywords);
    EXPECT_TRUE(keywords.IsEnabled(kShadowKeywordSingleCascade));
}
} // namespace ShadowMapSchedulingTests
