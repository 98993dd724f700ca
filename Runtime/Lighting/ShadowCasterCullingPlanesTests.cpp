// The volume of a light's possible shadow casters around a camera's shadowed frustum.
#include "Runtime/Lighting/LightManager.h"
#include "Runtime/Lighting/ShadowCasterCullingPlanes.h"
#include "Runtime/Lighting/ShadowCullData.h"
#include "Runtime/Objects/Testing/ObjectModelTestEnvironment.h"
#include "Runtime/Rendering/Camera.h"
#include "Runtime/Rendering/CullResults.h"
#include "Runtime/Rendering/Testing/RenderingTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace ShadowCasterCullingPlanesTests
{
const ::testing::Environment* const s_Environment = ObjectModelTestEnvironment::AddOnce();

// A perspective camera at the origin looking along +z, shadows to 20 units.
class ShadowCasterPlanesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Camera& camera = cameras.Add("Camera");
        camera.SetNear(0.5F);
        camera.SetFar(100.0F);
        SceneCullingParameters parameters;
        camera.CalculateCullingParameters(parameters);
        ShadowQuality quality;
        quality.shadowDistance = 20.0F;
        quality.shadowProjection = 0;
        PrepareShadowCullData(camera, parameters, quality, data);
    }
    void Calculate(int kind, const Vector3f& light, const bool skip[6])
    {
        CalculateShadowCasterCullingPlanes(false, data.shadowCullPlanes, data.clipToWorld, data.position, 1.0F,
                                           data.shadowDistanceRatio, kind, light, planes, skip);
    }
    bool Inside(const Vector3f& point) const
    {
        for (int i = 0; i < planes.count; ++i)
        {
            if (planes.planes[i].GetDistanceToPoint(point) < -1e-3F)
                return false;
        }
        return true;
    }

    TestScreen screen{800, 600};
    TestCameras cameras;
    ShadowCullData data;
    ShadowCasterCullingPlanes planes;
    const bool none[6] = {false, false, false, false, false, false};
};

TEST_F(ShadowCasterPlanesTest, PointLightInsideTheFrustumGivesTheSixPlanes)
{
    Calculate(kLightPoint, Vector3f(0, 0, 5), none);
    ASSERT_EQ(6, planes.count);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(data.shadowCullPlanes[i].m_Normal, planes.planes[i].m_Normal) << i;
}

TEST_F(ShadowCasterPlanesTest, DirectionalLightFromBehindTheCameraKeepsTheFarCapAndItsEdges)
{
    Calculate(kLightDirectional, Vector3f(0, 0, 1), none);
    // The far plane and the four edges around the far cap: an open prism back towards the light.
    ASSERT_EQ(5, planes.count);
    EXPECT_EQ(data.shadowCullPlanes[5].m_Normal, planes.planes[0].m_Normal);
    // Inside the view and behind the camera along the light: both can cast into the view.
    EXPECT_TRUE(Inside(Vector3f(0, 0, 10)));
    EXPECT_TRUE(Inside(Vector3f(0, 0, -50)));
    // Beside the frustum and beyond the shadow distance: neither can.
    EXPECT_FALSE(Inside(Vector3f(40, 0, 5)));
    EXPECT_FALSE(Inside(Vector3f(0, 0, 30)));
}

TEST_F(ShadowCasterPlanesTest, SideLightAddsTheSilhouetteEdgesAndSkipsWhatIsMasked)
{
    // Shining along +x, slightly down the view: the left plane faces it, the right one does not.
    Calculate(kLightDirectional, Vector3f(1.0F, -0.2F, 0.3F), none);
    EXPECT_GT(planes.count, 3);
    EXPECT_LE(planes.count, ShadowCasterCullingPlanes::kMaxPlanes);
    EXPECT_TRUE(Inside(Vector3f(0, 0, 10)));
    // Upwind of the frustum the light passes over it: a caster there shadows the view.
    EXPECT_TRUE(Inside(Vector3f(-30, 6, 1)));
    // Downwind it cannot.
    EXPECT_FALSE(Inside(Vector3f(30, 0, 10)));

    // The per-cascade use: sides and near skipped, the far cap and its edges at most.
    const bool sidesAndNear[6] = {true, true, true, true, true, false};
    Calculate(kLightDirectional, Vector3f(0, 0, 1), sidesAndNear);
    EXPECT_LE(planes.count, 5);
    EXPECT_EQ(data.shadowCullPlanes[5].m_Normal, planes.planes[0].m_Normal);
}

TEST_F(ShadowCasterPlanesTest, PointLightJustBehindTheNearPlaneMovesItAndUsesNoEdgeOfIt)
{
    // The near plane lies at z = 0.5: the light 0.005 behind it.
    Calculate(kLightPoint, Vector3f(0, 0, 0.495F), none);
    bool nearFound = false;
    for (int i = 0; i < planes.count; ++i)
    {
        if (planes.planes[i].m_Normal == data.shadowCullPlanes[4].m_Normal)
        {
            nearFound = true;
            EXPECT_NEAR(0.0F, planes.planes[i].GetDistanceToPoint(Vector3f(0, 0, 0.495F)), 1e-4F);
        }
    }
    EXPECT_TRUE(nearFound);
    // Every plane faces the light; the near one is unusable for edges, so no edge plane is added.
    EXPECT_EQ(6, planes.count);
}
// Planes whose facing alternates around the frustum: three face the light, then four side edges,
// two near-cap edges and two far-cap edges would follow; the list stops at 10.
TEST_F(ShadowCasterPlanesTest, TheListIsCutAtTenPlanesInOrder)
{
    Plane alternating[6];
    const float z[6] = {-1, -1, 1, 1, -1, 1}; // left, right face; bottom, top do not; near faces
    for (int i = 0; i < 6; ++i)
        alternating[i] = Plane(Vector3f(0, 0, z[i]), 0.0F);
    CalculateShadowCasterCullingPlanes(false, alternating, data.clipToWorld, data.position, 1.0F,
                                       data.shadowDistanceRatio, kLightDirectional, Vector3f(0, 0, 1), planes, none);
    ASSERT_EQ(ShadowCasterCullingPlanes::kMaxPlanes, planes.count);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(Vector3f(0, 0, -1), planes.planes[i].m_Normal) << i;
    // The rest are edge planes, containing the light's direction.
    for (int i = 3; i < planes.count; ++i)
        EXPECT_NEAR(0.0F, Dot(planes.planes[i].m_Normal, Vector3f(0, 0, 1)), 1e-4F) << i;
}
} // namespace ShadowCasterCullingPlanesTests
