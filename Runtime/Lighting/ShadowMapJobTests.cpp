// The matrices of shadow maps: directional cascades and their atlas, cube faces, the spot view,
// the casters' cascade masks and the LOD-fade rule of caster batches.
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Lighting/LightManager.h"
#include "Runtime/Lighting/ShadowCullData.h"
#include "Runtime/Lighting/ShadowMapJob.h"
#include "Runtime/Objects/Testing/ObjectModelTestEnvironment.h"
#include "Runtime/Rendering/Camera.h"
#include "Runtime/Rendering/CullResults.h"
#include "Runtime/Rendering/Testing/RenderingTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace ShadowMapJobTests
{
const ::testing::Environment* const s_Environment = ObjectModelTestEnvironment::AddOnce();

class TestLightRecord : public LightRecord
{
public:
    ~TestLightRecord() override = default;
};

// A camera at the origin looking along +z (near 0.3, far 100, shadows to 40), a sun shining down
// and ahead over casters around the view.
class DirectionalCascadesTest : public ::testing::Test
{
protected:
    void SetUp() override { camera = &cameras.Add("Camera"); }
    void Prepare(int cascades, int projection, float yawDegrees = 0.0F)
    {
        camera->SetNear(0.3F);
        camera->SetFar(100.0F);
        camera->GetGameObject().QueryTransform()->SetLocalRotation(
            AxisAngleToQuaternion(Vector3f(0, 1, 0), yawDegrees * 3.14159265F / 180.0F));
        SceneCullingParameters parameters;
        camera->CalculateCullingParameters(parameters);
        ShadowQuality quality;
        quality.shadowDistance = 40.0F;
        quality.shadowProjection = projection;
        PrepareShadowCullData(*camera, parameters, quality, data);
        inputs.cull = &data;
        inputs.projection = projection;
        inputs.fieldOfView = camera->GetFov();
        inputs.cameraProjection = camera->GetProjectionMatrix();
        inputs.cameraToWorld = camera->GetCameraToWorldMatrix();
        const Vector3f forward = Normalize(Vector3f(0, -1, 0.5F));
        const Vector3f right(1, 0, 0);
        inputs.lightToWorld.SetPositionAndBasis(Vector3f::zero, right, Cross(forward, right), forward);
        inputs.casterBounds = MinMaxAABB(Vector3f(-30, -1, -5), Vector3f(30, 5, 50));
        inputs.lightBounds = MinMaxAABB(Vector3f(-40, -1, -5), Vector3f(40, 1, 50));
        ComputeShadowCascadeSplits(cascades, 0.33F, Vector3f(0.067F, 0.2F, 0.467F), 0.3F, 40.0F, inputs.splits);
        inputs.mapWidth = 1024;
        inputs.mapHeight = cascades == 2 ? 512 : 1024;
        ComputeDirectionalShadowCascades(inputs, result);
    }

    TestScreen screen{800, 600};
    TestCameras cameras;
    Camera* camera = nullptr;
    ShadowCullData data;
    DirectionalShadowInputs inputs;
    DirectionalShadowResult result;
};

TEST_F(DirectionalCascadesTest, TwoCascadesSitSideBySideInTheAtlas)
{
    Prepare(2, 0);
    EXPECT_EQ(2, result.columns);
    EXPECT_EQ(1, result.rows);
    EXPECT_EQ(512, result.tileWidth);
    EXPECT_EQ(512, result.tileHeight);
    ASSERT_TRUE(result.cascades[0].valid);
    ASSERT_TRUE(result.cascades[1].valid);
    // A point maps into the right half of the atlas at half its place in the cascade's own map.
    const Vector3f point(1, 0, 20);
    const Vector4f own = result.cascades[1].worldToShadow.MultiplyPoint4(point);
    const Vector4f atlas = result.worldToShadow[1].MultiplyPoint4(point);
    EXPECT_NEAR(0.5F + 0.5F * own.x, atlas.x, 1e-5F);
    EXPECT_NEAR(own.y, atlas.y, 1e-5F);
    // Slots past the count copy the first cascade's matrix.
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(result.worldToShadow[0][i], result.worldToShadow[3][i]);
}

TEST_F(DirectionalCascadesTest, StableFitIsSquareAndSnappedWhateverTheCameraTurn)
{
    for (float yaw : {0.0F, 33.0F, 71.0F})
    {
        Prepare(1, 1, yaw);
        const ShadowCascade& cascade = result.cascades[0];
        ASSERT_TRUE(cascade.valid) << yaw;
        EXPECT_NEAR(cascade.projection.Get(0, 0), cascade.projection.Get(1, 1), 1e-6F) << yaw;
        EXPECT_NEAR(2.0F * cascade.splitSphereRadius / 1024.0F, cascade.texelSizeX, 1e-4F) << yaw;
        // The eye sits on whole texels along the light's right and up axes.
        const Vector3f eye = cascade.lightCameraToWorld.GetPosition();
        for (const Vector3f& axis : {inputs.lightToWorld.GetAxisX(), inputs.lightToWorld.GetAxisY()})
        {
            const double texels = double(Dot(eye, axis)) / double(cascade.texelSizeX);
            EXPECT_NEAR(0.0, texels - std::round(texels), 0.02) << yaw;
        }
    }
}

TEST_F(DirectionalCascadesTest, CasterMasksFollowTheCascadesTheyReach)
{
    Prepare(4, 1);
    for (int k = 0; k < 4; ++k)
        ASSERT_TRUE(result.cascades[k].valid) << k;
    const AABB casters[] = {
        AABB(Vector3f(0, 0, 1.5F), Vector3f(0.5F, 0.5F, 0.5F)),  // right in front: the first cascade
        AABB(Vector3f(0, 0, 30.0F), Vector3f(0.5F, 0.5F, 0.5F)), // far ahead: the last
        AABB(Vector3f(500, 0, 10), Vector3f(0.5F, 0.5F, 0.5F)),  // outside every split sphere
    };
    int masks[3] = {};
    CullShadowCastersPerCascade(inputs, result, casters, 3, masks);
    EXPECT_NE(0, masks[0] & 1);
    EXPECT_EQ(0, masks[0] & 8);
    EXPECT_NE(0, masks[1] & 8);
    EXPECT_EQ(0, masks[1] & 1);
    EXPECT_EQ(0, masks[2]);

    // One cascade under the close fit draws everything into it.
    Prepare(1, 0);
    CullShadowCastersPerCascade(inputs, result, casters, 3, masks);
    EXPECT_EQ(1, masks[0] & masks[1] & masks[2]);
}

TEST(ShadowMapJob, LocalLightViewsUseTheirNearPlaneAndRange)
{
    struct Case
    {
        float nearPlane;
        float range;
        float expectedNear;
    };
    for (const Case& c : {Case{0.2F, 5.0F, 0.2F}, Case{0.01F, 5.0F, 0.05F}, Case{0.01F, 50.0F, 0.1F}})
    {
        PointShadowFaces faces;
        ComputePointShadowFaces(Vector3f(1, 2, 3), c.range, c.nearPlane, faces);
        EXPECT_FLOAT_EQ(c.expectedNear, faces.nearPlane);
        EXPECT_FLOAT_EQ(1.01F * c.range, faces.farPlane);
    }
    // Each face looks along its axis: a point one unit along it lies straight ahead (view -z).
    PointShadowFaces faces;
    ComputePointShadowFaces(Vector3f(1, 2, 3), 5.0F, 0.2F, faces);
    const Vector3f axes[6] = {Vector3f(1, 0, 0),  Vector3f(-1, 0, 0), Vector3f(0, 1, 0),
                              Vector3f(0, -1, 0), Vector3f(0, 0, 1),  Vector3f(0, 0, -1)};
    for (int face = 0; face < 6; ++face)
    {
        EXPECT_EQ(axes[face], faces.directions[face]) << face;
        const Vector3f v = faces.views[face].MultiplyPoint3(Vector3f(1, 2, 3) + axes[face]);
        EXPECT_NEAR(0.0F, v.x, 1e-6F) << face;
        EXPECT_NEAR(0.0F, v.y, 1e-6F) << face;
        EXPECT_NEAR(-1.0F, v.z, 1e-6F) << face;
    }

    // A spot light's axis maps to the middle of its map.
    TestLightRecord spot;
    spot.type = kLightSpot;
    spot.range = 10.0F;
    spot.spotAngle = 45.0F;
    spot.localToWorld.SetTranslate(Vector3f(0, 5, 0));
    spot.UpdateDerivedState();
    Matrix4x4f view, projection, worldToShadow;
    ComputeSpotShadowMatrices(spot, view, projection, worldToShadow);
    const Vector4f onAxis = worldToShadow.MultiplyPoint4(Vector3f(0, 5, 4));
    EXPECT_NEAR(0.5F, onAxis.x / onAxis.w, 1e-5F);
    EXPECT_NEAR(0.5F, onAxis.y / onAxis.w, 1e-5F);
    EXPECT_GT(onAxis.z / onAxis.w, 0.0F);
    EXPECT_LT(onAxis.z / onAxis.w, 1.0F);
}

TEST(ShadowMapJob, CasterBatchesJoinOnlyMatchingLODFades)
{
    struct Case
    {
        float a;
        float b;
        bool match;
    };
    const Case cases[] = {
        {0.5F, 0.53F, true},  {0.5F, 0.57F, false},      {0.0F, 0.0F, true},   {0.0F, 0.01F, false},
        {-0.5F, -0.5F, true}, {-0.5F, -0.50001F, false}, {-0.5F, 0.5F, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.match, ShadowCasterLODFadesMatch(c.a, c.b)) << c.a << " " << c.b;
}
} // namespace ShadowMapJobTests
