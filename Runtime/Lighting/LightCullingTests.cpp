/*
 * Checks light culling at three levels. The parameterised fixture culls through a real camera,
 * with and without the job system, and inspects the resulting list and counters. A second group
 * calls the scheduling and list-building steps directly with hand-made planes and spheres, and the
 * last test calls the screen rectangle function alone. Expected values follow from the distances
 * chosen: fade from how many radii a light lies outside a plane, shadow and screen state from its
 * depth.
 */
#include "Runtime/Core/Jobs/JobSystem.h"
#include "Runtime/Lighting/CameraLightCulling.h"
#include "Runtime/Lighting/LightCulling.h"
#include "Runtime/Lighting/ShadowCullData.h"
#include "Runtime/Lighting/Testing/TestLight.h"
#include "Runtime/Objects/Testing/ObjectModelTestEnvironment.h"
#include "Runtime/Rendering/Camera.h"
#include "Runtime/Rendering/CullResults.h"
#include "Runtime/Rendering/CullingJobScheduling.h"
#include "Runtime/Rendering/Testing/CullingTestSupport.h"
#include "Runtime/Rendering/Testing/RenderingTestSupport.h"
#include "Tools/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

namespace LightCullingTests
{
const ::testing::Environment* const s_Environment = ObjectModelTestEnvironment::AddOnce();

// A camera at the origin looking down +z (60 degrees, far plane at 100) with the lighting's culling
// installed; with the job system running or not.
class LightCullingTest : public ::testing::TestWithParam<bool>
{
protected:
    // The installed light culling is global state, so the previous one is saved here and put back
    // in TearDown. Otherwise later tests would run with this fixture's choice.
    void SetUp() override
    {
        if (GetParam())
            CreateJobSystem();
        previous = GetLightCulling();
        SetLightCulling(&GetCameraLightCulling());
        camera = &cameras.Add("Camera");
        camera->SetFar(100.0F);
    }
    void TearDown() override
    {
        SetLightCulling(previous);
        if (GetParam())
            DestroyJobSystem();
    }

    // The returned list lives inside results, so results must outlive every use of it. The tests
    // declare results after their lights, which destroys it first, while the lights still exist.
    const CulledLightList& Cull(CullResults& results)
    {
        camera->Cull(results);
        EXPECT_NE(nullptr, results.lights);
        return results.lights->culledLights;
    }

    TestScreen screen{800, 600};
    ScopedEmptyRendererScene emptyScene;
    TestCameras cameras;
    Camera* camera = nullptr;
    ILightCulling* previous = nullptr;
};

TEST_P(LightCullingTest, NoLightsGiveAnEmptyListAndZeroCounters)
{
    CullResults results;
    const CulledLightList& list = Cull(results);
    EXPECT_TRUE(list.lights.empty());
    EXPECT_FALSE(list.hasMainLight);
    // -1 stands for no main light, since 0 is a real index: the main light comes first in the
    // list.
    EXPECT_EQ(-1, results.mainLightIndex);
    EXPECT_EQ(0, results.directionalLightCount + results.localLightCount + results.shadowedLightCount);
}

TEST_P(LightCullingTest, PointLightsFadeOutBetweenOneAndTwoRadiiOutsideAPlane)
{
    // Range 10 beyond the far plane at 100.
    struct Case
    {
        float outside;
        bool kept;
        float fade;
    };
    // With radius 10, 15 outside gives 1 - 5 / 10 = 0.5 and 12 gives 1 - 2 / 10 = 0.8. At 20 the
    // distance is no longer below two radii, so the light is dropped. That makes 20 the exact edge
    // of the strict comparison.
    const Case cases[] = {{15.0F, true, 0.5F}, {12.0F, true, 0.8F}, {20.0F, false, 0.0F}};
    for (const Case& c : cases)
    {
        TestLight point(kLightPoint);
        PlaceLight(point, Vector3f(0.0F, 0.0F, 100.0F + c.outside), 10.0F);
        point.Register();
        CullResults results;
        const CulledLightList& list = Cull(results);
        ASSERT_EQ(c.kept ? 1U : 0U, list.lights.size()) << c.outside;
        if (!c.kept)
            continue;
        const CulledLight& light = list.lights[0];
        EXPECT_TRUE(light.offScreen);
        EXPECT_FALSE(light.onScreen);
        EXPECT_NEAR(c.fade, light.fade, 1e-5F) << c.outside;
        EXPECT_EQ(Rectf(), light.screenRect);
        EXPECT_EQ(1, list.offScreenPointCount);
        EXPECT_EQ(1, results.localLightCount);
        // One reference belongs to the test light itself and the other to the list entry.
        EXPECT_EQ(2, point.record->GetRefCount()) << "the culled light holds a reference";
    }
}

TEST_P(LightCullingTest, CulledLightsComeInKindOrder)
{
    // The lights are created and registered in a mixed order, so the expected order can only come
    // from the culling.
    TestLight offPoint(kLightPoint);
    PlaceLight(offPoint, Vector3f(0.0F, 0.0F, 115.0F), 10.0F);
    TestLight onSpot(kLightSpot);
    PlaceLight(onSpot, Vector3f(0.0F, 0.0F, 20.0F), 5.0F);
    TestLight weakSun(kLightDirectional);
    TestLight onPoint(kLightPoint);
    PlaceLight(onPoint, Vector3f(1.0F, 0.0F, 30.0F), 4.0F);
    TestLight offSpot(kLightSpot);
    PlaceLight(offSpot, Vector3f(0.0F, 0.0F, 100.0F), 5.0F);
    // The sphere's radius is the range times the factor. Writing the distance as 1.5 radii beyond
    // the far plane gives a fade of 0.5 whatever the factor is.
    offSpot.record->localToWorld.SetTranslate(
        Vector3f(0.0F, 0.0F, 100.0F + 1.5F * 5.0F * offSpot.record->spotSphereFactor));
    offSpot.Update();
    TestLight sun(kLightDirectional);
    // The higher intensity must make this the main light although weakSun is registered before it.
    sun.record->intensity = 2.0F;
    sun.record->shadowType = 1;
    TestLight bakedOnly(kLightPoint);
    // Registered with the others but missing from the expected order: a baked light of this kind
    // must not reach the list.
    bakedOnly.record->baked = true;
    for (TestLight* light : {&offPoint, &onSpot, &weakSun, &onPoint, &offSpot, &sun, &bakedOnly})
        light->Register();

    CullResults results;
    const CulledLightList& list = Cull(results);
    std::vector<LightRecord*> order;
    for (const CulledLight& light : list.lights)
        order.push_back(light.record);
    EXPECT_EQ((std::vector<LightRecord*>{sun.record, weakSun.record, onSpot.record, onPoint.record, offSpot.record,
                                         offPoint.record}),
              order);
    EXPECT_TRUE(list.hasMainLight);
    EXPECT_TRUE(list.directionalShadows);
    EXPECT_EQ(2, list.directionalCount);
    EXPECT_EQ(1, list.onScreenSpotCount);
    EXPECT_EQ(1, list.onScreenPointCount);
    EXPECT_EQ(1, list.offScreenSpotCount);
    EXPECT_EQ(1, list.offScreenPointCount);
    EXPECT_EQ(0, results.mainLightIndex);
    EXPECT_TRUE(results.mainLightCastsShadows);
    EXPECT_EQ(2, results.directionalLightCount);
    EXPECT_EQ(4, results.localLightCount);

    // Directional lights cover everything; on-screen local lights carry a rectangle on the screen.
    EXPECT_EQ(Rectf(0.0F, 0.0F, 1.0F, 1.0F), list.lights[0].screenRect);
    // Entries 2 and 3 are the on-screen spot and point. Both straddle the view axis (the point
    // spans x from -3 to 5), so their rectangles must enclose the horizontal centre at 0.5.
    for (int i = 2; i < 4; ++i)
    {
        const Rectf& rect = list.lights[size_t(i)].screenRect;
        EXPECT_GT(rect.width, 0.0F);
        EXPECT_GT(rect.height, 0.0F);
        EXPECT_LT(rect.x, 0.5F);
        EXPECT_GT(rect.GetXMax(), 0.5F);
        EXPECT_EQ(1.0F, list.lights[size_t(i)].fade);
    }
    EXPECT_NEAR(0.5F, list.lights[4].fade, 1e-5F);
}

TEST_P(LightCullingTest, UnsupportedLightTypesAreReportedAndLeftOut)
{
    TestLight odd(7);
    odd.light.instanceID = 42;
    odd.Register();
    // Has to exist before Cull runs, because the error is logged while the lights are being
    // collected.
    LogCapture log;
    log.ExpectError("Unsupported light type");
    CullResults results;
    EXPECT_TRUE(Cull(results).lights.empty());
}

TEST_P(LightCullingTest, LightsBeyondTheFarPlaneOrMixedOutOfShadowRangeAreNotOnScreen)
{
    // Beyond the far plane at 100, shining away: its sphere still reaches into the view.
    TestLight spot(kLightSpot);
    // The sphere is only 0.5 outside the far plane, so the frustum test keeps the light. The cone
    // starts at 100.5 and leads away, so no part of it is nearer than the far plane.
    PlaceLight(spot, Vector3f(0.0F, 0.0F, 100.5F), 10.0F);
    // Mixed (baked and real time) beyond the shadow distance (15 without quality settings), and
    // the same light in real time only.
    TestLight mixed(kLightPoint);
    mixed.record->baked = true;
    mixed.record->lightmappingMode = kLightmappingMixed;
    // The nearest depth is 30 - 4 = 26, beyond the shadow distance of 15. The real-time light at
    // 40 is out of shadow range too, which shows that only the mixed one is taken off screen for
    // it.
    PlaceLight(mixed, Vector3f(0.0F, 0.0F, 30.0F), 4.0F);
    TestLight realtime(kLightPoint);
    PlaceLight(realtime, Vector3f(0.0F, 0.0F, 40.0F), 4.0F);
    for (TestLight* light : {&spot, &mixed, &realtime})
        light->Register();

    CullResults results;
    const CulledLightList& list = Cull(results);
    ASSERT_EQ(3U, list.lights.size());
    // The counts give the sizes of the list's sections, so they include the spot and the mixed
    // light even though both have onScreen cleared.
    EXPECT_EQ(1, list.onScreenSpotCount);
    EXPECT_EQ(2, list.onScreenPointCount);
    const CulledLight& farSpot = list.lights[0];
    EXPECT_EQ(spot.record, farSpot.record);
    EXPECT_FALSE(farSpot.onScreen);
    EXPECT_EQ(Rectf(), farSpot.screenRect);
    // The far corners lie at 100.5 + 10 = 110.5, past the limit of 100 * 0.999 = 99.9.
    EXPECT_TRUE(farSpot.crossesFarPlane);
    const CulledLight& mixedLight = list.lights[1];
    EXPECT_EQ(mixed.record, mixedLight.record);
    EXPECT_EQ(kLightBakeMixed, mixedLight.bakeType);
    EXPECT_FALSE(mixedLight.shadowsInView);
    EXPECT_FALSE(mixedLight.onScreen);
    EXPECT_EQ(Rectf(), mixedLight.screenRect);
    const CulledLight& realtimeLight = list.lights[2];
    EXPECT_TRUE(realtimeLight.onScreen);
    EXPECT_GT(realtimeLight.screenRect.width, 0.0F);
}

INSTANTIATE_TEST_SUITE_P(WithAndWithoutJobs, LightCullingTest, ::testing::Bool());

// The frustum test on its own: two planes, x >= 0 and y >= 0, and lights of radius 1.
TEST(LocalLightCulling, TheSmallestViolationCountsAndRectanglelessLightsFadeLast)
{
    SceneCullingParameters parameters;
    parameters.cullingPlanes[0] = Plane(Vector3f(1.0F, 0.0F, 0.0F), 0.0F);
    parameters.cullingPlanes[1] = Plane(Vector3f(0.0F, 1.0F, 0.0F), 0.0F);
    parameters.cullingPlaneCount = 2;
    // No projection: nothing of a visible light projects, so none gets a rectangle.
    ShadowCullData shadowData;
    shadowData.viewDirection = Vector3f(0.0F, 0.0F, 1.0F);
    shadowData.nearClip = 0.3F;
    shadowData.farClip = 100.0F;
    // With a zero matrix every point has w = 0 and is taken as the screen centre. The extent is
    // then zero both ways and the rectangle is invalid.
    std::memset(&shadowData.cameraWorldToClip, 0, sizeof(shadowData.cameraWorldToClip));

    struct Case
    {
        Vector3f position;
        bool visible;
        float fade; // 0: dropped
    };
    const Case cases[] = {
        // 0.1 outside one plane and 5 outside the other: 0.1 counts.
        {Vector3f(-0.1F, -5.0F, 10.0F), true, 0.0F},
        {Vector3f(-1.5F, 1.0F, 10.0F), false, 0.5F},
        {Vector3f(-2.0F, 1.0F, 10.0F), false, 0.0F},
        {Vector3f(3.0F, 3.0F, 10.0F), true, 0.0F},
    };
    // Each light is allocated on its own, so the addresses kept in pointers stay good while this
    // vector grows.
    std::vector<std::unique_ptr<TestLight>> lights;
    std::vector<SceneLight*> pointers;
    std::vector<Vector4f> spheres;
    for (const Case& c : cases)
    {
        lights.push_back(std::make_unique<TestLight>(kLightSpot));
        PlaceLight(*lights.back(), c.position, 1.0F);
        pointers.push_back(&lights.back()->light);
        // The radius is set by hand, not derived from the spot's range and factor, so the
        // distances in the table can be read directly in radii.
        spheres.push_back(Vector4f(c.position, 1.0F));
    }
    LocalLightCullingOutput output;
    JobFence fence;
    ScheduleLocalLightCulling(fence, parameters, spheres.data(), pointers.data(), int(pointers.size()), shadowData,
                              output);
    SyncCullingJobs(fence);
    // Lights 0 and 3 are visible, in index order. Light 1 is 1.5 radii outside and fades at 1 -
    // 0.5 = 0.5, while light 2 is exactly two radii outside and is in neither list.
    EXPECT_EQ((std::vector<int>{0, 3}), std::vector<int>(output.visible.begin(), output.visible.end()));
    ASSERT_EQ(1U, output.fade.size());
    EXPECT_EQ(1, output.fade[0]);
    EXPECT_NEAR(0.5F, output.fadeWeights[0], 1e-5F);

    // The visible ones without a rectangle become off-screen lights of fade 1, after the fading one.
    CulledLightList list;
    AddLocalCulledLights(shadowData, pointers.data(), spheres.data(), output, list);
    ASSERT_EQ(3U, list.lights.size());
    EXPECT_EQ(0, list.onScreenSpotCount);
    EXPECT_EQ(3, list.offScreenSpotCount);
    EXPECT_EQ(lights[1]->record, list.lights[0].record);
    EXPECT_NEAR(0.5F, list.lights[0].fade, 1e-5F);
    EXPECT_EQ(lights[0]->record, list.lights[1].record);
    EXPECT_EQ(1.0F, list.lights[1].fade);
    EXPECT_EQ(lights[3]->record, list.lights[2].record);
    for (const CulledLight& light : list.lights)
        EXPECT_TRUE(light.offScreen);
}

TEST(LightScreenRect, PointLightAroundTheCameraCoversTheScreenAndOneBehindItHasNone)
{
    ShadowCullData data;
    data.position = Vector3f::zero;
    data.viewDirection = Vector3f(0.0F, 0.0F, 1.0F);
    data.nearClip = 0.3F;
    Matrix4x4f projection;
    projection.SetPerspective(60.0F, 1.0F, 0.3F, 100.0F);
    Matrix4x4f view;
    // Mirrors z, so that the view direction +z becomes -z in view space before the projection is
    // applied.
    view.SetScale(Vector3f(1.0F, 1.0F, -1.0F));
    MultiplyMatrices4x4(projection, view, data.cameraWorldToClip);

    TestLight behind(kLightPoint);
    // The cube spans z from -25 to -15, wholly behind the clip plane, so no face leaves a point to
    // project.
    PlaceLight(behind, Vector3f(0.0F, 0.0F, -20.0F), 5.0F);
    LightRectRecord rect;
    EXPECT_FALSE(ComputeLightScreenRect(data, *behind.record, rect));

    TestLight ahead(kLightPoint);
    // The cube's front face is at depth 9 with a half side of 1. At 60 degrees it reaches 1 / (9 *
    // tan 30) = 0.19 from the centre in -1..1 space, which makes the rectangle about 0.19 wide and
    // centred on 0.5.
    PlaceLight(ahead, Vector3f(0.0F, 0.0F, 10.0F), 1.0F);
    ASSERT_TRUE(ComputeLightScreenRect(data, *ahead.record, rect));
    EXPECT_NEAR(0.5F, rect.rect.x + rect.rect.width * 0.5F, 1e-4F);
    EXPECT_NEAR(0.5F, rect.rect.y + rect.rect.height * 0.5F, 1e-4F);
    EXPECT_LT(rect.rect.width, 0.5F);
}
} // namespace LightCullingTests
