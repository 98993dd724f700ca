// The node rules of renderer culling (layers, level of detail, layer cull distances) and the
// visible lists the culling jobs combine.
#include "Runtime/Core/Jobs/JobSystem.h"
#include "Runtime/Objects/Testing/ObjectModelTestEnvironment.h"
#include "Runtime/Rendering/CullResults.h"
#include "Runtime/Rendering/RendererScene.h"
#include "Runtime/Rendering/Testing/CullingTestSupport.h"
#include "Runtime/Rendering/Testing/RenderingTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace RendererNodeCullingTests
{
const ::testing::Environment* const s_Environment = ObjectModelTestEnvironment::AddOnce();

// A camera at the origin looking down +z (60 degrees, near 0.3, far 1000).
class RendererNodeCulling : public ::testing::Test
{
protected:
    void SetUp() override
    {
        camera = &cameras.Add("Camera");
        camera->CalculateCullingParameters(parameters);
    }

    TestScreen screen{800, 600};
    TestCameras cameras;
    Camera* camera = nullptr;
    SceneCullingParameters parameters;
    TestBoxRenderer renderer;
};

const AABB kAhead(Vector3f(0.0F, 0.0F, 10.0F), Vector3f(0.5F, 0.5F, 0.5F));
} // namespace RendererNodeCullingTests
using RendererNodeCullingTests::RendererNodeCulling;

TEST_F(RendererNodeCulling, LayersBelow32PassByTheirMaskBitAndOthersNever)
{
    using RendererNodeCullingTests::kAhead;
    struct Case
    {
        int layer;
        UInt32 mask;
        bool visible;
    };
    const Case cases[] = {
        {31, 0x80000000U, true},  {31, 0x7FFFFFFFU, false}, {0, 1U, true},
        {32, 0xFFFFFFFFU, false}, {40, 0xFFFFFFFFU, false}, {-1, 0xFFFFFFFFU, false},
    };
    for (const Case& c : cases)
    {
        parameters.cullingMask = c.mask;
        SceneNode node;
        node.renderer = &renderer;
        node.layer = c.layer;
        EXPECT_EQ(c.visible, IsNodeVisible(parameters, node, kAhead)) << c.layer << " " << c.mask;
    }
    // An empty slot never passes.
    SceneNode empty;
    parameters.cullingMask = 0xFFFFFFFFU;
    EXPECT_FALSE(IsNodeVisible(parameters, empty, kAhead));
}

TEST_F(RendererNodeCulling, LevelOfDetailMaskZeroAlwaysPasses)
{
    using RendererNodeCullingTests::kAhead;
    // One group drawing only its level 1.
    const UInt8 states[1] = {0x2};
    const float fades[1] = {0.0F};
    LODDataRecord lod;
    lod.states = states;
    lod.fades = fades;
    lod.groupCount = 1;
    parameters.lodData = &lod;
    parameters.lodDataCount = 1;
    parameters.cullingMask = 0xFFFFFFFFU;
    struct Case
    {
        UInt32 lodMask;
        bool visible;
    };
    const Case cases[] = {{0x0, true}, {0x2, true}, {0x6, true}, {0x1, false}, {0x4, false}};
    for (const Case& c : cases)
    {
        SceneNode node;
        node.renderer = &renderer;
        node.lodDataSet = 0;
        node.lodGroup = 0;
        node.lodMask = c.lodMask;
        EXPECT_EQ(c.visible, IsNodeVisible(parameters, node, kAhead)) << c.lodMask;
    }
}

TEST_F(RendererNodeCulling, ALayerCullDistanceOfZeroNeverCulls)
{
    // Far ahead, inside the far plane at 1000.
    const AABB far(Vector3f(0.0F, 0.0F, 900.0F), Vector3f(0.5F, 0.5F, 0.5F));
    SceneNode node;
    node.renderer = &renderer;
    node.layer = 3;
    for (bool spherical : {false, true})
    {
        float distances[32] = {};
        distances[4] = 50.0F;
        camera->SetLayerCullDistances(distances);
        camera->SetLayerCullSpherical(spherical);
        camera->CalculateCullingParameters(parameters);
        // The layer-distance test also asked of the layer without a distance.
        parameters.layerDistanceMask |= 1U << 3;
        EXPECT_TRUE(IsNodeVisible(parameters, node, far)) << spherical;
        // A layer with a distance culls beyond it, in either mode.
        SceneNode limited = node;
        limited.layer = 4;
        EXPECT_FALSE(IsNodeVisible(parameters, limited, far)) << spherical;
        EXPECT_TRUE(IsNodeVisible(parameters, limited, RendererNodeCullingTests::kAhead)) << spherical;
    }
}

class RendererListCombining : public ::testing::TestWithParam<bool>
{
protected:
    void SetUp() override
    {
        if (GetParam())
            CreateJobSystem();
        camera = &cameras.Add("Camera");
    }
    void TearDown() override
    {
        if (GetParam())
            DestroyJobSystem();
    }

    TestScreen screen{800, 600};
    ScopedEmptyRendererScene emptyScene;
    TestCameras cameras;
    Camera* camera = nullptr;
    std::vector<std::unique_ptr<TestBoxRenderer>> boxes;
};

TEST_P(RendererListCombining, RangesKeepingTwoNoneAndFiveCombineIntoSevenInOrder)
{
    // Three stretches of 256 nodes, each at least one culling job: two visible in the first, none
    // in the second, five in the third; the rest behind the camera.
    const std::vector<int> visible = {10, 200, 520, 600, 601, 700, 767};
    std::vector<BaseRenderer*> expected;
    for (int i = 0; i < 768; ++i)
    {
        const bool shown = std::find(visible.begin(), visible.end(), i) != visible.end();
        boxes.push_back(std::make_unique<TestBoxRenderer>(Vector3f(0.0F, 0.0F, shown ? 10.0F : -10.0F)));
        boxes.back()->handle = GetRendererScene().AddRenderer(*boxes.back());
        if (shown)
            expected.push_back(boxes.back().get());
    }
    CullResults results;
    camera->Cull(results);
    ASSERT_TRUE(results.isValid);
    std::vector<BaseRenderer*> renderers;
    for (const VisibleNode& node : results.visibleNodes)
        renderers.push_back(node.renderer);
    EXPECT_EQ(expected, renderers);
    EXPECT_EQ(7, results.visibleLists[kDynamicRenderers].size);
    // The lists without nodes stay empty.
    for (int list = 0; list < kRendererListCount; ++list)
    {
        if (list != kDynamicRenderers)
        {
            EXPECT_EQ(0, results.visibleLists[list].size) << list;
        }
    }
}

TEST_P(RendererListCombining, ManyRangesAndRecordBatchesKeepTheSceneOrderAndEachRenderersPlace)
{
    // Enough nodes for every range a loop may have, and enough visible ones for many record
    // batches: runs of visible and hidden nodes of changing lengths, so that ranges and batches
    // start and end inside runs and some ranges keep nothing. The renderers are told they became
    // visible in the scene's order, once, and exactly the visible nodes are marked so.
    const int count = 40000;
    std::vector<BaseRenderer*> expected;
    std::vector<const BaseRenderer*> toldOrder;
    for (int i = 0; i < count; ++i)
    {
        const bool shown = (i / 97) % 3 != 0 && i % 11 != 0 && !(i >= 20000 && i < 26000);
        const float x = float(i % 50) * 0.01F;
        boxes.push_back(std::make_unique<TestBoxRenderer>(Vector3f(x, 0.0F, shown ? 10.0F : -10.0F)));
        boxes.back()->handle = GetRendererScene().AddRenderer(*boxes.back());
        boxes.back()->toldVisibleOrder = &toldOrder;
        if (shown)
            expected.push_back(boxes.back().get());
    }
    CullResults results;
    camera->Cull(results);
    ASSERT_TRUE(results.isValid);
    ASSERT_EQ(expected.size(), results.visibleNodes.size());
    ASSERT_EQ(int(expected.size()), results.visibleLists[kDynamicRenderers].size);
    int misplaced = 0;
    for (size_t i = 0; i < expected.size(); ++i)
    {
        const VisibleNode& record = results.visibleNodes[i];
        const TestBoxRenderer& box = static_cast<const TestBoxRenderer&>(*expected[i]);
        const bool right = record.renderer == expected[i] && results.visibleLists[kDynamicRenderers].indices[i] ==
                                                                 box.handle - GetRendererScene().GetStaticNodeCount();
        const bool placed = record.transformInfo->worldMatrix.GetPosition() == box.position &&
                            record.transformInfo->worldAABB.m_Center == box.position && record.lodFade == 0.0F;
        if (!right || !placed || box.becameVisible != 1)
            ++misplaced;
    }
    EXPECT_EQ(0, misplaced);
    int toldHidden = 0;
    int wronglyMarked = 0;
    for (const std::unique_ptr<TestBoxRenderer>& box : boxes)
    {
        const bool shown = box->position.z > 0.0F;
        toldHidden += !shown && box->becameVisible != 0 ? 1 : 0;
        const bool marked = (GetRendererScene().GetNodeFlags(box->handle) & RendererScene::kVisibleThisFrame) != 0;
        wronglyMarked += marked != shown ? 1 : 0;
    }
    EXPECT_EQ(0, toldHidden);
    EXPECT_EQ(0, wronglyMarked);
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), toldOrder.begin(), toldOrder.end()));
}

TEST_P(RendererListCombining, TheJobsKeepExactlyTheBoxesTheNodeTestKeepsAcrossEveryPlane)
{
    // Boxes scattered in and around the frustum so that many straddle or just touch a side, the
    // near or the far plane, on several layers; a count that is no multiple of four, so that the
    // boxes tested four at a time end in a remainder tested one at a time.
    camera->SetFar(60.0F);
    camera->SetCullingMask(~(1U << 3));
    const int count = 3003;
    UInt32 seed = 12345;
    auto next = [&seed](float range) {
        seed = seed * 1664525U + 1013904223U;
        return (float(seed >> 8) / float(1U << 24) * 2.0F - 1.0F) * range;
    };
    for (int i = 0; i < count; ++i)
    {
        const float z = 30.0F + next(32.0F);
        const Vector3f at(next(z * 0.75F), next(z * 0.6F), z);
        boxes.push_back(std::make_unique<TestBoxRenderer>(at, i % 5));
        boxes.back()->handle = GetRendererScene().AddRenderer(*boxes.back());
    }
    CullResults results;
    camera->Cull(results);
    ASSERT_TRUE(results.isValid);
    const RendererScene& scene = GetRendererScene();
    std::vector<int> expected;
    for (int i = 0; i < scene.GetDynamicNodeCount(); ++i)
    {
        const int handle = scene.GetStaticNodeCount() + i;
        if (IsNodeVisible(results.sceneCullParameters, scene.GetNode(handle), scene.GetBounds(handle)))
            expected.push_back(i);
    }
    const IndexList& list = results.visibleLists[kDynamicRenderers];
    const std::vector<int> culled(list.indices, list.indices + list.size);
    EXPECT_EQ(expected, culled);
    // Neither everything nor nothing: the boxes do meet the planes.
    EXPECT_GT(expected.size(), size_t(count / 10));
    EXPECT_LT(expected.size(), size_t(count * 9 / 10));
    ASSERT_EQ(expected.size(), results.visibleNodes.size());
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(scene.GetNode(scene.GetStaticNodeCount() + expected[i]).renderer, results.visibleNodes[i].renderer);
}

INSTANTIATE_TEST_SUITE_P(WithAndWithoutJobs, RendererListCombining, ::testing::Bool());
