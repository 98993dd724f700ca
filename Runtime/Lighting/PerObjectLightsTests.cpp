/*
 * Checks the per-object light lists on hand-filled input, so that the expected keys and counts can
 * be worked out on paper. A test adds lights to one culled list and boxes to one node array, runs
 * Calculate, and reads a node's share of the output by its offsets. Calculate waits on the fence
 * before it returns, so the output is complete when the checks start. The fixture's bool parameter
 * decides whether a job system exists, and the results must be the same either way.
 */
#include "Runtime/Core/Jobs/JobSystem.h"
#include "Runtime/Lighting/ForwardLights.h"
#include "Runtime/Lighting/LightCulling.h"
#include "Runtime/Lighting/PerObjectLights.h"
#include "Runtime/Lighting/Testing/LitTestRenderer.h"
#include "Runtime/Lighting/Testing/TestLight.h"
#include "Runtime/Objects/Testing/ObjectModelTestEnvironment.h"
#include "Runtime/Rendering/Camera.h"
#include "Runtime/Rendering/CullResults.h"
#include "Runtime/Rendering/CullingJobScheduling.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace PerObjectLightsTests
{
// Registered during static initialisation, before the test run begins.
const ::testing::Environment* const s_Environment = ObjectModelTestEnvironment::AddOnce();

// Hand-made culled lights and visible nodes (unit boxes), without a camera.
class PerObjectLightsTest : public ::testing::TestWithParam<bool>
{
protected:
    void SetUp() override
    {
        // The parameter must be read the same way here and in TearDown, so that the job system is
        // destroyed exactly when it was created.
        if (GetParam())
            CreateJobSystem();
    }
    void TearDown() override
    {
        list.Clear();
        if (GetParam())
            DestroyJobSystem();
    }

    // Nodes keep raw pointers to the renderer and its transform information. The renderers sit
    // behind unique_ptr so that those addresses stay valid when the vector grows; storing them by
    // value would leave earlier nodes dangling.
    LitTestRenderer& AddNode(const Vector3f& position, int layer = 0)
    {
        renderers.push_back(std::make_unique<LitTestRenderer>(position, layer));
        VisibleNode& node = nodes.emplace_back();
        node.renderer = renderers.back().get();
        // The box renderer's information: a unit box at the position.
        node.transformInfo = &renderers.back()->GetTransformInfo();
        return *renderers.back();
    }

    // Lights must be added in list order: directional, then point lights (on screen).
    CulledLight& AddDirectional(TestLight& light)
    {
        CulledLight& culled = list.lights.emplace_back();
        FillDirectionalCulledLight(*light.record, culled);
        // The count marks how many entries at the front of the list are directional, which is why
        // these must be added before the point lights.
        ++list.directionalCount;
        return culled;
    }
    CulledLight& AddPoint(TestLight& light)
    {
        // The culled entry keeps the record's pointer beyond this call, so it takes a reference of
        // its own.
        light.record->Retain();
        CulledLight& culled = list.lights.emplace_back();
        const LightRecord& record = *light.record;
        culled.record = light.record;
        culled.type = record.type;
        culled.position = record.GetPosition();
        culled.range = record.range;
        // The range is the half size on each axis: range 5 at (0, 0, 2) gives a box from -3 to 7
        // in z.
        culled.bounds = AABB(culled.position, Vector3f(record.range, record.range, record.range));
        culled.cullingMask = record.cullingMask;
        culled.importance = LightImportanceWithoutShadows(record);
        culled.bakeType = GetLightBakeType(record);
        culled.renderMode = record.renderMode;
        // The flag and the count below must agree, since this entry is counted among the on-screen
        // point lights.
        culled.onScreen = true;
        ++list.onScreenPointCount;
        return culled;
    }

    // The default path 1 is a forward one, so each node is a receiver whatever its materials are.
    void Calculate(int path = 1)
    {
        JobFence fence;
        CalculatePerObjectLights(fence, path, nodes.data(), int(nodes.size()), list, out);
        // The jobs write into out and read nodes and list, so nothing may touch these before the
        // wait ends.
        SyncCullingJobs(fence);
    }

    // Copies one node's pairs. Reading offsets[node + 1] is valid for the last node too, because
    // the array has one entry more than there are nodes. Not usable after a Calculate that
    // returned early, as the offsets are then not filled.
    std::vector<RendererLightEntry> NodePairs(int node) const
    {
        return std::vector<RendererLightEntry>(out.pairs.begin() + out.offsets[size_t(node)],
                                               out.pairs.begin() + out.offsets[size_t(node) + 1]);
    }

    std::vector<std::unique_ptr<LitTestRenderer>> renderers;
    std::vector<VisibleNode> nodes;
    CulledLightList list;
    PerObjectLightsOutput out;
};

// There is a node but no light, so the early return comes from the lights. The 77 is a marker: any
// resize or rewrite of the offsets would show.
TEST_P(PerObjectLightsTest, NoCulledLightsSchedulesNothingAndKeepsTheOutput)
{
    AddNode(Vector3f::zero);
    out.offsets.push_back(77);
    Calculate();
    ASSERT_EQ(1U, out.offsets.size());
    EXPECT_EQ(77, out.offsets[0]);
    EXPECT_TRUE(out.pairs.empty());
}

TEST_P(PerObjectLightsTest, ListsRankReachingLightsAndSkipOthers)
{
    TestLight sun(kLightDirectional);
    TestLight shadowed(kLightDirectional);
    shadowed.record->shadowType = 1;
    TestLight important(kLightDirectional);
    important.record->renderMode = kLightRenderImportant;
    // Half the intensity would put this light behind the sun, so its first place can only come
    // from the render mode.
    important.record->intensity = 0.5F;
    TestLight nearby(kLightPoint);
    PlaceLight(nearby, Vector3f(0.0F, 0.0F, 2.0F), 5.0F);
    TestLight layerTwoOnly(kLightPoint);
    // Bit 2 alone: nodes on layer 0 must not list this light although it is the closer of the two
    // point lights.
    layerTwoOnly.record->cullingMask = 1U << 2;
    PlaceLight(layerTwoOnly, Vector3f(0.0F, 0.0F, 1.0F), 5.0F);
    AddDirectional(sun);
    AddDirectional(shadowed);
    AddDirectional(important);
    AddPoint(nearby);
    AddPoint(layerTwoOnly);

    AddNode(Vector3f::zero);
    AddNode(Vector3f(50.0F, 0.0F, 0.0F));
    AddNode(Vector3f(0.0F, 0.0F, 0.5F), 2);
    Calculate();

    // Three nodes give four offsets, and the last one is the total: 4 + 3 + 5 = 12 pairs.
    ASSERT_EQ(4U, out.offsets.size());
    EXPECT_EQ(int(out.pairs.size()), out.offsets[3]);
    const std::vector<RendererLightEntry> first = NodePairs(0);
    ASSERT_EQ(4U, first.size());
    // Important first (its key carries +1000), then shadowed (x16), the sun, the point light.
    EXPECT_EQ(2, first[0].lightIndex);
    EXPECT_FLOAT_EQ(1000.0F + 0.5F, first[0].key);
    EXPECT_EQ(1, first[1].lightIndex);
    EXPECT_FLOAT_EQ(16.0F, first[1].key);
    EXPECT_EQ(0, first[2].lightIndex);
    EXPECT_FLOAT_EQ(1.0F, first[2].key);
    EXPECT_EQ(3, first[3].lightIndex);
    // The attenuation takes the squared distance, here 2 * 2 = 4 from the node's centre to the
    // light, and the range.
    EXPECT_FLOAT_EQ(ObjectLightAttenuation(4.0F, 5.0F), first[3].key);

    // Too far for the point lights: the directional ones only.
    EXPECT_EQ(3U, NodePairs(1).size());
    // Layer 2 sees the light limited to it.
    const std::vector<RendererLightEntry> third = NodePairs(2);
    // Three directional lights and both point lights, which lie 1.5 and 0.5 away from this node.
    ASSERT_EQ(5U, third.size());
    EXPECT_EQ(1, out.hasLights[2]);
}

TEST_P(PerObjectLightsTest, LightmappedNodesIgnoreMixedLightsButKeepRealtimeOnes)
{
    TestLight mixed(kLightDirectional);
    mixed.record->baked = true;
    mixed.record->lightmappingMode = kLightmappingMixed;
    TestLight realtime(kLightDirectional);
    AddDirectional(mixed);
    AddDirectional(realtime);
    // Index 0 is a real lightmap, not a sign for none, so this node counts as lightmapped.
    AddNode(Vector3f::zero).SetLightmapIndex(0);
    AddNode(Vector3f(2.0F, 0.0F, 0.0F));
    Calculate();

    const std::vector<RendererLightEntry> lightmapped = NodePairs(0);
    ASSERT_EQ(1U, lightmapped.size());
    EXPECT_EQ(1, lightmapped[0].lightIndex);
    EXPECT_EQ(2U, NodePairs(1).size());
}

TEST_P(PerObjectLightsTest, OffsetsContinueAcrossJobsAndNodesWithoutLightsGetNone)
{
    // Enough node-light pairs for several jobs; every third node sits by the point light.
    TestLight point(kLightPoint);
    // Nodes with i % 3 == 0 lie 1 away, inside the range of 3; the others start at x = 101, far
    // outside it.
    PlaceLight(point, Vector3f::zero, 3.0F);
    AddPoint(point);
    const int nodeCount = 1500;
    for (int i = 0; i < nodeCount; ++i)
        AddNode(i % 3 == 0 ? Vector3f(0.0F, 0.0F, 1.0F) : Vector3f(100.0F + float(i), 0.0F, 0.0F));
    Calculate();

    ASSERT_EQ(size_t(nodeCount + 1), out.offsets.size());
    // 1500 / 3 = 500 pairs. Offsets that restarted at zero in a later job would break this total
    // and the differences below.
    EXPECT_EQ(500, out.offsets[size_t(nodeCount)]);
    for (int i = 0; i < nodeCount; ++i)
    {
        const int expected = i % 3 == 0 ? 1 : 0;
        // ASSERT stops at the first wrong node instead of reporting hundreds.
        ASSERT_EQ(expected, out.offsets[size_t(i) + 1] - out.offsets[size_t(i)]) << i;
        ASSERT_EQ(expected, out.hasLights[size_t(i)]) << i;
    }
}

INSTANTIATE_TEST_SUITE_P(WithAndWithoutJobs, PerObjectLightsTest, ::testing::Bool());
} // namespace PerObjectLightsTests
