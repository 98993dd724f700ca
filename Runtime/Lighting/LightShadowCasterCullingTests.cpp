// The renderers one shadowed light can cast into a camera's view.
#include "Runtime/Core/Kernel/Startup/GlobalCallbacks.h"
#include "Runtime/Lighting/LightCulling.h"
#include "Runtime/Lighting/LightManager.h"
#include "Runtime/Lighting/LightShadowCasterCulling.h"
#include "Runtime/Lighting/ShadowCullData.h"
#include "Runtime/Objects/Testing/ObjectModelTestEnvironment.h"
#include "Runtime/Rendering/Camera.h"
#include "Runtime/Rendering/Testing/CullingTestSupport.h"
#include "Runtime/Rendering/Testing/RenderingTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace LightShadowCasterCullingTests
{
const ::testing::Environment* const s_Environment = ObjectModelTestEnvironment::AddOnce();

class TestLightRecord : public LightRecord
{
public:
    ~TestLightRecord() override = default;
};

// A camera at the origin looking along +z (near 0.5, far 100, shadows to 20) over unit boxes in
// the dynamic renderer list.
class LightShadowCasterCullingTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        camera = &cameras.Add("Camera");
        camera->SetNear(0.5F);
        camera->SetFar(100.0F);
        camera->CalculateCullingParameters(parameters);
        parameters.renderingPath = 1;
        ShadowQuality quality;
        quality.shadowDistance = 20.0F;
        quality.shadowProjection = 0;
        PrepareShadowCullData(*camera, parameters, quality, data);
        light.record = &record;
    }
    TestBoxRenderer& AddBox(const Vector3f& at, int layer = 0)
    {
        boxes.push_back(std::make_unique<TestBoxRenderer>(at, layer));
        boxes.back()->UpdateTransformInfo();
        return *boxes.back();
    }
    void Directional(const Vector3f& direction)
    {
        Vector3f forward = Normalize(direction);
        Vector3f up = std::fabs(forward.y) > 0.9F ? Vector3f(0, 0, 1) : Vector3f(0, 1, 0);
        Vector3f right = Normalize(Cross(up, forward));
        up = Cross(forward, right);
        record.type = kLightDirectional;
        record.localToWorld.SetPositionAndBasis(Vector3f::zero, right, up, forward);
        record.UpdateDerivedState();
        light.type = kLightDirectional;
    }
    void Local(int type, const Vector3f& position, float range)
    {
        record.type = type;
        record.range = range;
        record.spotAngle = 60.0F;
        record.localToWorld.SetTranslate(position);
        record.UpdateDerivedState();
        light.type = type;
        sphere = Vector4f(position.x, position.y, position.z, range);
    }
    // The indices of the boxes the light keeps.
    std::vector<int> Cull(bool local = false)
    {
        nodes.clear();
        bounds.clear();
        for (const std::unique_ptr<TestBoxRenderer>& box : boxes)
        {
            SceneNode node;
            node.renderer = box.get();
            node.layer = box->layer;
            nodes.push_back(node);
            bounds.push_back(box->GetTransformInfoNoUpdate().worldAABB);
        }
        for (RendererCullData& list : parameters.renderers)
            list = {};
        parameters.renderers[kDynamicRenderers] = {bounds.data(), nodes.data(), int(nodes.size())};
        LightShadowCasters casters;
        ScheduleLightShadowCasterCulling(light, data, parameters, local ? &sphere : nullptr, casters);
        SyncLightShadowCasterCulling(casters);
        const IndexList& list = casters.lists[kDynamicRenderers];
        return std::vector<int>(list.indices, list.indices + list.size);
    }

    TestScreen screen{800, 600};
    TestCameras cameras;
    Camera* camera = nullptr;
    SceneCullingParameters parameters;
    ShadowCullData data;
    TestLightRecord record;
    CulledLight light;
    Vector4f sphere;
    std::vector<std::unique_ptr<TestBoxRenderer>> boxes;
    std::vector<SceneNode> nodes;
    std::vector<AABB> bounds;
};

TEST_F(LightShadowCasterCullingTest, DirectionalLightKeepsWhatLiesBetweenItAndTheView)
{
    // Shining along the view from behind the camera.
    Directional(Vector3f(0, 0, 1));
    AddBox(Vector3f(0, 0, 10));  // in view
    AddBox(Vector3f(0, 0, -5));  // behind the camera, between the light and the view
    AddBox(Vector3f(40, 0, 10)); // beside the view
    AddBox(Vector3f(0, 0, 30));  // beyond the shadow distance
    EXPECT_EQ((std::vector<int>{0, 1}), Cull());

    // Shining down: a box high above the view casts into it, one beneath it does not.
    Directional(Vector3f(0, -1, 0));
    boxes.clear();
    AddBox(Vector3f(0, 50, 10));
    AddBox(Vector3f(0, -50, 10));
    EXPECT_EQ((std::vector<int>{0}), Cull());
}

TEST_F(LightShadowCasterCullingTest, CasterFilterFollowsShadowModesLightmapsAndLayers)
{
    Directional(Vector3f(0, -1, 0.3F));
    AddBox(Vector3f(0, 0, 5)).SetCastShadows(0);
    AddBox(Vector3f(1, 0, 5)).SetCastShadows(2); // two-sided casts like one-sided
    AddBox(Vector3f(2, 0, 5)).SetLightmapIndex(3);
    AddBox(Vector3f(3, 0, 5), 4);
    EXPECT_EQ((std::vector<int>{1, 2, 3}), Cull());

    // A mixed light leaves its lightmapped renderers out under the forward path only.
    record.baked = true;
    record.lightmappingMode = kLightmappingMixed;
    EXPECT_EQ((std::vector<int>{1, 3}), Cull());
    parameters.renderingPath = 2;
    EXPECT_EQ((std::vector<int>{1, 2, 3}), Cull());
    parameters.renderingPath = 1;
    record.baked = false;

    // A layer the light does not light casts nothing even though the camera sees it.
    record.cullingMask = ~(1U << 4);
    EXPECT_EQ((std::vector<int>{1, 2}), Cull());

    // Rendering path 0 produces no caster lists.
    parameters.renderingPath = 0;
    EXPECT_TRUE(Cull().empty());
}

TEST_F(LightShadowCasterCullingTest, LayerCullDistancesBoundCasters)
{
    Directional(Vector3f(0, -1, 0.3F));
    AddBox(Vector3f(0, 0, 5), 3);
    AddBox(Vector3f(0, 0, 12), 3);
    AddBox(Vector3f(0, 0, 12), 0);
    data.layerCullDistances[3] = 8.0F;
    EXPECT_EQ((std::vector<int>{0, 2}), Cull());
    // Spherical: a box 7.8 units away to the side is within, one 12 ahead is not.
    data.layerCullSpherical = true;
    boxes[1]->position = Vector3f(3, 0, 7.2F);
    boxes[1]->UpdateTransformInfo();
    EXPECT_EQ((std::vector<int>{0, 1, 2}), Cull());
}

TEST_F(LightShadowCasterCullingTest, LocalLightsKeepOnlyWhatTheyReach)
{
    // A spot light of range 10 along the view: its cone ends before a box 11 to 12 units ahead.
    Local(kLightSpot, Vector3f(0, 0, 1), 10.0F);
    AddBox(Vector3f(0, 0, 6));
    AddBox(Vector3f(0, 0, 12.5F));
    AddBox(Vector3f(0, 4, 6)); // outside the 60 degree cone
    EXPECT_EQ((std::vector<int>{0}), Cull(true));

    // A point light of range 10 keeps a box that reaches within 10 units of it.
    Local(kLightPoint, Vector3f(0, 0, 5), 10.0F);
    boxes.clear();
    AddBox(Vector3f(0, 0, 15.4F));
    AddBox(Vector3f(0, 0, 15.6F));
    EXPECT_EQ((std::vector<int>{0}), Cull(true));
}
} // namespace LightShadowCasterCullingTests

namespace LightShadowCasterCullingTests
{
TEST_F(LightShadowCasterCullingTest, CastersReachTheirRendererTypesCallbacks)
{
    static std::vector<int> s_Counts;
    s_Counts.clear();
    auto meshes = [](BaseRenderer* const*, int count, Camera&) { s_Counts.push_back(count); };
    GetGlobalCallbacks().rendererTypeCulled[kRendererMesh].Register(meshes);
    Directional(Vector3f(0, -1, 0.3F));
    AddBox(Vector3f(0, 0, 5));
    AddBox(Vector3f(1, 0, 5));
    AddBox(Vector3f(900, 0, 5));
    boxes.push_back(std::make_unique<TestBoxRenderer>(Vector3f(2, 0, 5), 0, kRendererSprite));
    boxes.back()->UpdateTransformInfo();
    EXPECT_EQ(3U, Cull().size());
    IndexList lists[kRendererListCount];
    std::vector<int> kept = {0, 1, 3};
    lists[kDynamicRenderers] = {kept.data(), 3, 3};
    InvokeShadowCasterCallbacks(lists, parameters.renderers, nullptr);
    EXPECT_TRUE(s_Counts.empty());
    InvokeShadowCasterCallbacks(lists, parameters.renderers, camera);
    GetGlobalCallbacks().rendererTypeCulled[kRendererMesh].Unregister(meshes);
    EXPECT_EQ((std::vector<int>{2}), s_Counts);
}
} // namespace LightShadowCasterCullingTests
