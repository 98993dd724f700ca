/*
 * Exercises the split of one renderer's lights on culled lights built by hand, without running any
 * culling. The fixture holds the light list, the renderer, the pass settings and one byte buffer;
 * a test adds lights, writes entries that pair a light's index with a sort key, and compares the
 * assigned block with the expected one. Entries have to be given by decreasing key, since nothing
 * here sorts them. The ranking helpers are checked at the end without the fixture.
 */
#include "Runtime/Core/Math/Color.h"
#include "Runtime/Lighting/ForwardLights.h"
#include "Runtime/Lighting/LightCulling.h"
#include "Runtime/Lighting/Testing/LitTestRenderer.h"
#include "Runtime/Lighting/Testing/TestLight.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace ForwardLightsTests
{
// Culled lights made by hand and a renderer at the origin; entries carry the keys a test gives.
class ForwardLightsTest : public ::testing::Test
{
protected:
    ForwardLightsTest() : buffer(kMemTempAlloc)
    {
        // The three colour channels differ, so SameSH also notices channels that were swapped.
        settings.ambient.SetZero();
        settings.ambient.AddConstant(ColorRGBA(0.25F, 0.5F, 0.75F, 1.0F));
        renderer.renderer = &box;
        renderer.localExtents = Vector3f(0.5F, 0.5F, 0.5F);
    }
    // The list's entries hold raw pointers to records reached through lights, so the list is
    // emptied while those lights still exist. PixelFadeEdges keeps the same order between its
    // cases.
    ~ForwardLightsTest() override { list.Clear(); }

    // A light of that type and render mode at (0, 0, 2); directional ones lead the list.
    int AddLight(int type, int renderMode = kLightRenderAuto, bool cookie = false)
    {
        lights.push_back(std::make_unique<TestLight>(type, Vector3f(0.0F, 0.0F, 2.0F)));
        LightRecord& record = *lights.back()->record;
        record.renderMode = renderMode;
        record.hasCookie = cookie;
        // Takes a reference for the raw record pointer that the culled entry keeps.
        record.Retain();
        CulledLight& culled = list.lights.emplace_back();
        culled.record = &record;
        culled.type = type;
        culled.renderMode = renderMode;
        culled.hasCookie = cookie;
        culled.cullingMask = record.cullingMask;
        culled.position = record.GetPosition();
        culled.range = record.range;
        culled.onScreen = true;
        // Nothing is sorted here: a test that wants directional lights at the front has to add
        // them before the others.
        if (type == kLightDirectional)
            ++list.directionalCount;
        // Adding more lights may move the list's elements, so tests keep this index and take
        // addresses only once the list is complete.
        return int(list.lights.size()) - 1;
    }

    // The returned reference points into buffer. The next call appends to that buffer and may
    // reallocate it, so everything needed from a block is checked before Assign runs again.
    const ForwardLightsBlock& Assign(const std::vector<RendererLightEntry>& entries)
    {
        const size_t at = AssignForwardLights(buffer, entries.data(), int(entries.size()), list, renderer, settings);
        return GetForwardLightsBlock(buffer, at);
    }

    static std::vector<const CulledLight*> Pointers(const CulledLight* const* lights, int count)
    {
        return std::vector<const CulledLight*>(lights, lights + count);
    }

    // Compares every coefficient with an absolute tolerance of 1e-6.
    static bool SameSH(const SphericalHarmonicsL2& a, const SphericalHarmonicsL2& b)
    {
        for (int i = 0; i < SphericalHarmonicsL2::kCoefficientCount; ++i)
        {
            if (std::fabs(a.m_Coefficients[i] - b.m_Coefficients[i]) > 1e-6F)
                return false;
        }
        return true;
    }

    std::vector<std::unique_ptr<TestLight>> lights;
    CulledLightList list;
    LitTestRenderer box;
    ForwardRendererLighting renderer;
    ForwardPassSettings settings;
    dynamic_array<UInt8> buffer;
};

TEST_F(ForwardLightsTest, NoLightsGiveAnEmptyBlockWithTheAmbient)
{
    const ForwardLightsBlock& plain = Assign({});
    EXPECT_EQ(nullptr, plain.mainLight);
    EXPECT_EQ(0, plain.pixelLightCount);
    EXPECT_EQ(0, plain.vertexLightCount);
    EXPECT_EQ(1.0F, plain.pixelFade);
    EXPECT_EQ(1.0F, plain.vertexFade);
    EXPECT_TRUE(SameSH(settings.ambient, plain.sh));

    // A probe-lit renderer starts from zero and adds its probe.
    SphericalHarmonicsL2 probe;
    probe.SetZero();
    probe.AddConstant(ColorRGBA(0.1F, 0.2F, 0.3F, 1.0F));
    // Usage 2 means probes by index, so it takes effect together with the matching flag set below.
    // The expected result is the probe alone, without the ambient.
    box.SetLightProbeUsage(2);
    renderer.lightProbe = &probe;
    settings.flags = kForwardAllowIndexedProbes;
    // The size before the call is the offset at which the second block must start, directly behind
    // the first. The check measures from buffer.data() after the call, so a reallocation does no
    // harm.
    const size_t second = buffer.size();
    const ForwardLightsBlock& probed = Assign({});
    EXPECT_EQ(second, size_t(reinterpret_cast<const UInt8*>(&probed) - buffer.data()));
    EXPECT_TRUE(SameSH(probe, probed.sh));
}

TEST_F(ForwardLightsTest, TheLastAutomaticPixelLightFadesIntoTheFirstVertexLight)
{
    for (int i = 0; i < 3; ++i)
        AddLight(kLightPoint);
    settings.maxPixelLights = 2;
    const ForwardLightsBlock& block = Assign({{0, 3.0F}, {1, 2.0F}, {2, 1.0F}});
    EXPECT_EQ(nullptr, block.mainLight);
    ASSERT_EQ(2, block.pixelLightCount);
    // The fade is the last pixel light's key above the first pure vertex light's, divided by the
    // same distance for the pixel light before it plus 0.001: (2 - 1) / (3 - 1 + 0.001) = 0.49975.
    EXPECT_NEAR((2.0F - 1.0F) / (3.0F - 1.0F + 0.001F), block.pixelFade, 1e-6F);
    EXPECT_NEAR(0.49975F, block.pixelFade, 1e-5F);
    const CulledLight* l = list.lights.data();
    EXPECT_EQ((std::vector<const CulledLight*>{&l[0], &l[1]}), Pointers(block.GetPixelLights(), 2));
    ASSERT_EQ(2, block.vertexLightCount);
    // The fading light l[1] is in both lists, so three lights give two pixel and two vertex
    // entries.
    EXPECT_EQ((std::vector<const CulledLight*>{&l[1], &l[2]}), Pointers(block.GetVertexLights(), 2));
    EXPECT_EQ(1.0F, block.vertexFade);
}

TEST_F(ForwardLightsTest, PixelFadeEdges)
{
    struct Case
    {
        const char* name;
        std::vector<RendererLightEntry> entries;
        int importantIndex;
        float pixelFade;
    };
    // With equal keys at the budget edge the numerator is 2 - 2, so the weight is 0. For the
    // important neighbour the plain ratio would be (2 - 1) / (1002 - 1 + 0.001), about 0.001, and
    // would nearly black out the light; the expected weight is 1.
    const Case cases[] = {
        // An important light before the last automatic one is 1000 keys above it: no fade.
        {"important neighbour", {{0, 1002.0F}, {1, 2.0F}, {2, 1.0F}, {3, 0.5F}}, 0, 1.0F},
        {"equal keys", {{0, 3.0F}, {1, 2.0F}, {2, 2.0F}}, -1, 0.0F},
    };
    for (const Case& c : cases)
    {
        // Starting from an empty list makes the indices in each case's entries count from 0 again.
        list.Clear();
        lights.clear();
        for (size_t i = 0; i < c.entries.size(); ++i)
            AddLight(kLightPoint, int(i) == c.importantIndex ? kLightRenderImportant : kLightRenderAuto);
        settings.maxPixelLights = 2;
        const ForwardLightsBlock& block = Assign(c.entries);
        EXPECT_FLOAT_EQ(c.pixelFade, block.pixelFade) << c.name;
    }
}

TEST_F(ForwardLightsTest, BudgetsSplitLightsBetweenPixelVertexAndHarmonics)
{
    // No pixel budget: five automatic point lights give four vertex lights and one folded into the
    // harmonics; an important light stays a pixel light.
    const int important = AddLight(kLightPoint, kLightRenderImportant);
    for (int i = 0; i < 5; ++i)
        AddLight(kLightPoint);
    settings.maxPixelLights = 0;
    const ForwardLightsBlock& block =
        Assign({{important, 1001.0F}, {1, 5.0F}, {2, 4.0F}, {3, 3.0F}, {4, 2.0F}, {5, 1.0F}});
    EXPECT_EQ(1, block.pixelLightCount);
    EXPECT_EQ(&list.lights[size_t(important)], block.GetPixelLights()[0]);
    // Keys 5 to 2 take the four vertex slots; the light with key 1 is the one that changes the
    // harmonics.
    EXPECT_EQ(4, block.vertexLightCount);
    EXPECT_FALSE(SameSH(settings.ambient, block.sh));
}

TEST_F(ForwardLightsTest, CookiesLightmapsAndVertexLitPasses)
{
    // A directional light with a cookie is a pixel light, never the main light.
    const int cookie = AddLight(kLightDirectional, kLightRenderAuto, true);
    list.hasMainLight = true;
    for (int i = 0; i < 9; ++i)
        AddLight(kLightPoint);
    settings.maxPixelLights = 1;
    std::vector<RendererLightEntry> entries;
    // Keys run from 20 down to 11, with the cookie light first.
    for (int i = 0; i < 10; ++i)
        entries.push_back({i, 20.0F - float(i)});
    const ForwardLightsBlock& withCookie = Assign(entries);
    EXPECT_EQ(nullptr, withCookie.mainLight);
    ASSERT_EQ(1, withCookie.pixelLightCount);
    EXPECT_EQ(&list.lights[size_t(cookie)], withCookie.GetPixelLights()[0]);

    // Lightmapped: no vertex or harmonics lights from the loop.
    settings.flags = kForwardRendererLightmapped;
    const ForwardLightsBlock& lightmapped = Assign(entries);
    EXPECT_EQ(0, lightmapped.vertexLightCount);
    EXPECT_TRUE(SameSH(settings.ambient, lightmapped.sh));

    // Vertex-lit only: the first eight as vertex lights, no harmonics, no main light.
    settings.flags = kForwardVertexLitOnly;
    const ForwardLightsBlock& vertexLit = Assign(entries);
    EXPECT_EQ(nullptr, vertexLit.mainLight);
    EXPECT_EQ(0, vertexLit.pixelLightCount);
    EXPECT_EQ(8, vertexLit.vertexLightCount);
    // Not even the ambient is left in a vertex-lit block, and the two entries beyond the eighth
    // are dropped rather than folded in.
    SphericalHarmonicsL2 zero;
    zero.SetZero();
    EXPECT_TRUE(SameSH(zero, vertexLit.sh));
}

TEST_F(ForwardLightsTest, TheListsMainLightLeadsAndIsNotRepeated)
{
    const int sun = AddLight(kLightDirectional);
    list.hasMainLight = true;
    AddLight(kLightPoint);
    settings.maxPixelLights = 4;
    const ForwardLightsBlock& block = Assign({{sun, 2.0F}, {1, 1.0F}});
    EXPECT_EQ(&list.lights[size_t(sun)], block.mainLight);
    // The budget of 4 has room for both lights, so a count of 1 shows that the main light was
    // skipped among the pixel lights.
    ASSERT_EQ(1, block.pixelLightCount);
    EXPECT_EQ(&list.lights[1], block.GetPixelLights()[0]);

    // Outside the light's layers the renderer finds no main light in the list.
    list.lights[0].cullingMask = 1U << 3;
    EXPECT_EQ(nullptr, Assign({{1, 1.0F}}).mainLight);
}

TEST(LightRanking, BiasAndAttenuation)
{
    EXPECT_EQ(0.0F, LightRenderModeBias(kLightRenderAuto));
    EXPECT_EQ(1000.0F, LightRenderModeBias(kLightRenderImportant));
    EXPECT_EQ(-1000.0F, LightRenderModeBias(kLightRenderNotImportant));
    EXPECT_FLOAT_EQ(1.0F, ObjectLightAttenuation(0.0F, 10.0F));
    // At a squared distance of 100 and a range of 10 the ratio is 100 / 10² = 1, and 1 / (1 + 25 *
    // 1) = 1/26. The weight at the edge of the range is therefore small but not zero.
    EXPECT_FLOAT_EQ(1.0F / 26.0F, ObjectLightAttenuation(100.0F, 10.0F));
}
} // namespace ForwardLightsTests
