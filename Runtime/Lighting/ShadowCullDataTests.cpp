/*
 * Checks the shadow view computed for a camera, the fade and light values derived from it, and the
 * rules that switch shadows on or off. The camera tests share a fixture: they change its camera,
 * recalculate the culling parameters where PrepareShadowCullData needs them, and compare the
 * result with worked numbers or with a second, reference result. The gate tests need no camera and
 * call the functions with hand-set capabilities, or with capabilities detected from a fake OpenGL
 * ES driver.
 */
#include "Runtime/Core/Math/Geometry/FrustumUtility.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/Testing/GfxDeviceTestSupport.h"
#include "Runtime/GfxDeviceGLES/TestSupport/FakeGLDriver.h"
#include "Runtime/GfxDeviceGLES/TestSupport/GfxDeviceGLESInternals.h"
#include "Runtime/Lighting/LightManager.h"
#include "Runtime/Lighting/ShadowCullData.h"
#include "Runtime/Objects/Testing/ObjectModelTestEnvironment.h"
#include "Runtime/Rendering/Camera.h"
#include "Runtime/Rendering/CullResults.h"
#include "Runtime/Rendering/Testing/RenderingTestSupport.h"
#include "Tools/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>

namespace ShadowCullDataTests
{
::testing::AssertionResult MatricesNear(const Matrix4x4f& a, const Matrix4x4f& b)
{
    // Compares with an absolute tolerance and stops at the first element outside it, whose index
    // and values go into the message.
    for (int i = 0; i < 16; ++i)
    {
        if (std::fabs(a.GetPtr()[i] - b.GetPtr()[i]) > 1e-4F)
            return ::testing::AssertionFailure()
                   << "element " << i << ": " << a.GetPtr()[i] << " and " << b.GetPtr()[i];
    }
    return ::testing::AssertionSuccess();
}

// Initialised before main, so the environment is registered before GoogleTest starts running
// tests.
const ::testing::Environment* const s_Environment = ObjectModelTestEnvironment::AddOnce();

// GoogleTest builds a new fixture for each test, so camera changes made in one test start afresh
// in the next. The screen is declared before the cameras and so is constructed before them and
// destroyed after them.
class ShadowCullDataTest : public ::testing::Test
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
};

// The far clip distance of 50 caps the quality's 150. At 60 degrees the sphere's centre then lies
// 13.33 ahead of the camera and its radius is 36.67.
TEST_F(ShadowCullDataTest, ShadowDistanceAndStableFitSphere)
{
    camera->SetFar(50.0F);
    camera->SetFov(60.0F);
    camera->CalculateCullingParameters(parameters);
    ShadowQuality quality;
    quality.shadowDistance = 150.0F;
    quality.shadowProjection = 1;
    ShadowCullData data;
    PrepareShadowCullData(*camera, parameters, quality, data);
    EXPECT_EQ(50.0F, data.shadowDistance);
    ASSERT_TRUE(data.useCullSphere);
    const float b = 0.4F * (1.0F - 60.0F / 180.0F);
    EXPECT_NEAR(0.2667F, b, 1e-4F);
    EXPECT_NEAR(b * 50.0F, Magnitude(data.cullSphereCenter - data.position), 1e-3F);
    EXPECT_NEAR(0.7333F * 50.0F, data.cullSphereRadius, 1e-2F);
    EXPECT_EQ(0.0F, GetShadowSphereOffsetFactor(false, 180.0F));
    EXPECT_EQ(0.4F, GetShadowSphereOffsetFactor(true, 60.0F));

    // Close fit: no sphere, the far plane alone decides what receives shadows.
    quality.shadowProjection = 0;
    // Reuses data from the stable-fit call on purpose: the sphere fields have to be reset, or the
    // earlier sphere would still decide the range tests below.
    PrepareShadowCullData(*camera, parameters, quality, data);
    EXPECT_FALSE(data.useCullSphere);
    EXPECT_EQ(1e15F, data.cullSphereRadius);
    const Vector3f ahead = data.position + data.viewDirection * 45.0F;
    const Vector3f beyond = data.position + data.viewDirection * 60.0F;
    // The far plane is at 50. The box at 45 is inside; the one at 60 with half-size 1 stays 9
    // beyond it; half-size 20 reaches back 10 past the plane and counts.
    EXPECT_TRUE(IsObjectWithinShadowRange(data, AABB(ahead, Vector3f(1.0F, 1.0F, 1.0F))));
    EXPECT_FALSE(IsObjectWithinShadowRange(data, AABB(beyond, Vector3f(1.0F, 1.0F, 1.0F))));
    EXPECT_TRUE(IsObjectWithinShadowRange(data, AABB(beyond, Vector3f(20.0F, 20.0F, 20.0F))));
}

TEST_F(ShadowCullDataTest, ObliqueProjectionsAreRebuiltForShadowsOnly)
{
    // A position away from the origin makes the translation and viewAxisBase matter in the
    // comparisons.
    camera->GetGameObject().QueryTransform()->SetPosition(Vector3f(1.0F, 2.0F, 3.0F));
    camera->SetNear(0.5F);
    camera->SetFar(40.0F);
    ShadowQuality quality;
    quality.shadowDistance = 20.0F;
    quality.shadowProjection = 0;
    // The reference has to be taken before the projection is replaced, as the rebuilt matrix is
    // expected to equal this one.
    ShadowCullData plain;
    camera->CalculateCullingParameters(parameters);
    PrepareShadowCullData(*camera, parameters, quality, plain);
    EXPECT_TRUE(MatricesNear(plain.cameraWorldToClip, plain.shadowWorldToClip));

    // An oblique near plane: the far corners no longer lie on the rays through the near corners.
    Matrix4x4f oblique = camera->GetProjectionMatrix();
    // Clip depth now also depends on camera-space x, which tilts the near and far planes. The side
    // planes come from the other rows and do not move.
    oblique.Get(2, 0) = 0.3F;
    camera->SetProjectionMatrix(oblique);
    camera->CalculateCullingParameters(parameters);
    ShadowCullData data;
    PrepareShadowCullData(*camera, parameters, quality, data);
    // The camera's own matrix must keep the oblique projection; only the shadow matrix and its
    // inverse go back to the plain one.
    EXPECT_TRUE(MatricesNear(camera->GetWorldToClipMatrix(), data.cameraWorldToClip));
    EXPECT_FALSE(MatricesNear(data.cameraWorldToClip, data.shadowWorldToClip));
    EXPECT_TRUE(MatricesNear(plain.shadowWorldToClip, data.shadowWorldToClip));
    EXPECT_TRUE(MatricesNear(plain.clipToWorld, data.clipToWorld));
    // The planes come from the rebuilt projection: the same as the plain camera's.
    for (int i = 0; i < 6; ++i)
    {
        EXPECT_NEAR(plain.shadowCullPlanes[i].m_Distance, data.shadowCullPlanes[i].m_Distance, 1e-4F) << i;
        EXPECT_NEAR(0.0F, Magnitude(plain.shadowCullPlanes[i].m_Normal - data.shadowCullPlanes[i].m_Normal), 1e-4F)
            << i;
    }
    // The camera set still ends at the far clip distance: with the camera at z = 3 looking along
    // +z this is 43, while the shadow plane's distance is 23.
    EXPECT_NEAR(40.0F + data.viewAxisBase, data.cameraCullPlanes[5].m_Distance, 1e-4F);
    camera->ResetProjectionMatrix();
}

// The shadow frustum ends at the shadow distance whatever the far plane: its corners are those of
// the same camera with its far plane at the shadow distance, also for a far plane of 1e7, where
// corners scaled down from the far plane would be lost to float rounding.
TEST_F(ShadowCullDataTest, TheShadowFrustumEndsAtTheShadowDistanceWhateverTheFarPlane)
{
    Quaternionf look;
    // A tilted view gives the direction three non-zero components, so each element of the replaced
    // depth row affects the corners.
    LookRotationToQuaternion(Normalize(Vector3f(0.3F, -0.5F, 1.0F)), Vector3f(0, 1, 0), look);
    camera->GetGameObject().QueryTransform()->SetPositionAndRotation(Vector3f(4.0F, 30.0F, -7.0F), look);
    camera->SetNear(0.3F);
    ShadowQuality quality;
    quality.shadowDistance = 40.0F;
    for (bool orthographic : {false, true})
    {
        camera->SetOrthographic(orthographic);
        // With the far plane at the shadow distance, the reference's plain clipToWorld already
        // describes the expected frustum. The loop below reads shadowClipToWorld instead, because
        // there clipToWorld reaches to the larger far plane.
        camera->SetFar(quality.shadowDistance);
        camera->CalculateCullingParameters(parameters);
        ShadowCullData reference;
        PrepareShadowCullData(*camera, parameters, quality, reference);
        Vector3f expected[8];
        GetFrustumCorners(reference.clipToWorld, expected);
        for (float far : {1e3F, 1e6F, 1e7F})
        {
            SCOPED_TRACE(testing::Message() << (orthographic ? "orthographic" : "perspective") << ", far " << far);
            camera->SetFar(far);
            camera->CalculateCullingParameters(parameters);
            ShadowCullData data;
            PrepareShadowCullData(*camera, parameters, quality, data);
            Vector3f corners[8];
            GetFrustumCorners(data.shadowClipToWorld, corners);
            // The tolerance grows with the corner's distance from the camera: 0.04 for a corner 40
            // away, but 0.0003 for one 0.3 away, so near corners are held just as tightly in
            // proportion.
            for (int i = 0; i < 8; ++i)
                EXPECT_NEAR(0.0F, Magnitude(corners[i] - expected[i]), 1e-3F * Magnitude(expected[i] - data.position))
                    << "corner " << i;
        }
    }
}

TEST_F(ShadowCullDataTest, DegenerateTransformsGiveAZeroViewDirection)
{
    // A singular view has no inverse: the camera's own axes are all zero.
    Matrix4x4f singular;
    std::memset(&singular, 0, sizeof(singular));
    // With a zero view matrix the world-to-clip matrix is zero too, so this reaches the
    // zero-length guards for both the view direction and the side planes.
    camera->SetWorldToCameraMatrix(singular);
    camera->CalculateCullingParameters(parameters);
    ShadowQuality quality;
    quality.shadowProjection = 0;
    ShadowCullData data;
    PrepareShadowCullData(*camera, parameters, quality, data);
    EXPECT_EQ(Vector3f::zero, data.viewDirection);
    EXPECT_EQ(0.0F, data.viewAxisBase);
    // A division by a zero length would show up here as NaN, which no ordinary comparison would
    // report clearly.
    for (const Plane& plane : data.shadowCullPlanes)
        EXPECT_FALSE(std::isnan(plane.m_Distance));
    camera->ResetWorldToCameraMatrix();
}

TEST_F(ShadowCullDataTest, FadeCentreAndTypeFollowTheProjectionFit)
{
    // The height of 1 must come through unchanged in the centre's y, while the offset along the
    // view shows in z alone.
    camera->GetGameObject().QueryTransform()->SetPosition(Vector3f(0.0F, 1.0F, 0.0F));
    camera->SetFov(60.0F);
    camera->SetFar(100.0F);
    struct Case
    {
        // The inputs are the fit and the quality's distance; the rest is expected output, with
        // ahead the distance of the centre in front of the camera.
        int projection;
        float qualityDistance;
        bool sphere;
        float shadowDistance, fadeDistance, ahead;
    };
    const float b = 0.4F * (1.0F - 60.0F / 180.0F);
    // With b = 0.2667, a distance of 30 gives a centre 8 ahead and a radius of 22; the capped 100
    // gives 26.67 and 73.33.
    const Case cases[] = {
        {0, 30.0F, false, 30.0F, 30.0F, 0.0F},
        {1, 30.0F, true, 30.0F, (1.0F - b) * 30.0F, b * 30.0F},
        // The far clip distance caps the shadow distance.
        {1, 300.0F, true, 100.0F, (1.0F - b) * 100.0F, b * 100.0F},
    };
    for (const Case& c : cases)
    {
        ShadowQuality quality;
        quality.shadowProjection = c.projection;
        quality.shadowDistance = c.qualityDistance;
        Vector4f centerAndType;
        float shadowDistance = 0.0F, fadeDistance = 0.0F;
        EXPECT_EQ(c.sphere,
                  CalculateShadowFadeCenterAndType(*camera, quality, centerAndType, shadowDistance, fadeDistance));
        EXPECT_FLOAT_EQ(c.shadowDistance, shadowDistance) << c.projection;
        EXPECT_NEAR(c.fadeDistance, fadeDistance, 1e-3F) << c.projection;
        // The camera looks along +z.
        EXPECT_NEAR(c.ahead, centerAndType.z, 1e-3F) << c.projection;
        EXPECT_FLOAT_EQ(1.0F, centerAndType.y);
        EXPECT_EQ(c.sphere ? 1.0F : 0.0F, centerAndType.w);
    }
}

TEST(ShadowGates, LightShadowData)
{
    // The fade starts at 100 - 20 = 80, so z = 1 / 20 = 0.05 and w = -80 * 0.05 = -4. Full
    // strength gives x = 0, and 300 / 100 gives y = 3.
    const Vector4f faded = CalculateLightShadowData(300.0F, 1.0F, 100.0F, 100.0F);
    EXPECT_FLOAT_EQ(0.0F, faded.x);
    EXPECT_FLOAT_EQ(3.0F, faded.y);
    EXPECT_NEAR(0.05F, faded.z, 1e-6F);
    EXPECT_NEAR(-4.0F, faded.w, 1e-4F);
    // A fade distance of zero takes the early return, whose z of 0 and w of 1 do not vary with
    // distance.
    const Vector4f unfaded = CalculateLightShadowData(300.0F, 1.0F, 100.0F, 0.0F);
    EXPECT_EQ(0.0F, unfaded.x);
    EXPECT_TRUE(std::isinf(unfaded.y));
    EXPECT_EQ(0.0F, unfaded.z);
    EXPECT_EQ(1.0F, unfaded.w);
}

TEST(ShadowGates, PlatformAndQualityDecide)
{
    std::unique_ptr<GraphicsCaps> caps = std::make_unique<GraphicsCaps>();
    caps->hasRenderToTexture = true;
    caps->hasShadowSamplers = true;
    caps->hasRenderToCubemap = true;
    caps->npotSupport = 2;
    caps->isES2 = false;
    ShadowQuality quality;
    quality.shadows = 2;
    // A zero shadow distance stops directional and soft shadows, but a spot light is still
    // accepted.
    quality.shadowDistance = 0.0F;
    EXPECT_FALSE(AreShadowsEnabled(kLightDirectional, *caps, quality));
    EXPECT_TRUE(AreShadowsEnabled(kLightSpot, *caps, quality));
    EXPECT_FALSE(AreSoftShadowsEnabled(*caps, quality));
    quality.shadowDistance = 50.0F;
    EXPECT_TRUE(AreShadowsEnabled(kLightDirectional, *caps, quality));
    EXPECT_TRUE(AreSoftShadowsEnabled(*caps, quality));

    // OpenGL ES 2 without comparison sampling: no shadows, and never soft ones.
    caps->isES2 = true;
    caps->hasShadowSamplers = false;
    EXPECT_FALSE(AreShadowsEnabled(kLightSpot, *caps, quality));
    EXPECT_FALSE(AreShadowsEnabled(kLightPoint, *caps, quality));
    EXPECT_FALSE(AreSoftShadowsEnabled(*caps, quality));
    // The sampler support comes back in the next line, so the refusal here is due to the quality
    // level alone.
    quality.shadows = 0;
    caps->hasShadowSamplers = true;
    EXPECT_FALSE(AreShadowsEnabled(kLightSpot, *caps, quality));
}

// The OpenGL ES back end's detection on a stand-in driver: an OpenGL ES 2 context offers shadows
// only with the comparison-sampling extension, and never soft ones.
TEST(ShadowGates, OpenGLES2NeedsTheShadowSamplerExtension)
{
    ShadowQuality quality;
    quality.shadows = 2;
    quality.shadowDistance = 50.0F;
    struct Case
    {
        int level;
        bool withExtension;
        bool shadows;
    };
    // Level 1 is the OpenGL ES 2 case, where the extension decides. Level 2 is expected to have
    // shadow samplers without it.
    const Case cases[] = {{1, false, false}, {1, true, true}, {2, false, true}};
    for (const Case& c : cases)
    {
        // Detection writes to the shared GetGraphicsCaps() object. Declared first, this guard is
        // destroyed last, after the driver and the wrapper.
        ScopedGraphicsCaps saved;
        FakeGLDriver driver;
        if (c.withExtension)
            driver.extensions.push_back("GL_EXT_shadow_samplers");
        GLWrapperGLES gl;
        int level = c.level;
        // The level and the entry points are set up before detection, which is handed both the
        // wrapper and the level.
        GetGraphicsCaps().gles.apiLevel = level;
        gl.LoadEntryPoints(level);
        {
            // The inner scope ends the capture before the expectations run.
            LogCapture log;
            DetectGLESCaps(gl, GetGraphicsCaps(), level);
        }
        GraphicsCaps& caps = GetGraphicsCaps();
        EXPECT_EQ(c.shadows, caps.hasShadowSamplers) << c.level << c.withExtension;
        // What the rest of the gate asks of the device, as every back end here offers it.
        caps.hasRenderToTexture = true;
        caps.hasRenderToCubemap = true;
        caps.npotSupport = 2;
        // With the other capabilities forced on and a distance of 50, hasShadowSamplers alone
        // decides, and equally for the three light types.
        for (int type : {int(kLightSpot), int(kLightDirectional), int(kLightPoint)})
            EXPECT_EQ(c.shadows, AreShadowsEnabled(type, caps, quality)) << c.level << c.withExtension << type;
        // The extension does not matter here: level 1 with it has hard shadows but still no soft
        // ones.
        EXPECT_EQ(c.level != 1, AreSoftShadowsEnabled(caps, quality)) << c.level;
    }
}
} // namespace ShadowCullDataTests
