#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Lighting/LightManager.h"
#include "Runtime/Lighting/ShadowCullData.h"
#include "Runtime/Objects/Testing/ObjectModelTestEnvironment.h"
#include "Runtime/Rendering/Camera.h"
#include "Runtime/Rendering/CullResults.h"
#include "Runtime/Rendering/Testing/RenderingTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace ShadowCullDataTests
{
const ::testing::Environment* const s_Environment = ObjectModelTestEnvironment::AddOnce();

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
    PrepareShadowCullData(*camera, parameters, quality, data);
    EXPECT_FALSE(data.useCullSphere);
    EXPECT_EQ(1e15F, data.cullSphereRadius);
    const Vector3f ahead = data.position + data.viewDirection * 45.0F;
    const Vector3f beyond = data.position + data.viewDirection * 60.0F;
    EXPECT_TRUE(IsObjectWithinShadowRange(data, AABB(ahead, Vector3f(1.0F, 1.0F, 1.0F))));
    EXPECT_FALSE(IsObjectWithinShadowRange(data, AABB(beyond, Vector3f(1.0F, 1.0F, 1.0F))));
    EXPECT_TRUE(IsObjectWithinShadowRange(data, AABB(beyond, Vector3f(20.0F, 20.0F, 20.0F))));
}

TEST(ShadowGates, LightShadowData)
{
    const Vector4f faded = CalculateLightShadowData(300.0F, 1.0F, 100.0F, 100.0F);
    EXPECT_FLOAT_EQ(0.0F, faded.x);
    EXPECT_FLOAT_EQ(3.0F, faded.y);
    EXPECT_NEAR(0.05F, faded.z, 1e-6F);
    EXPECT_NEAR(-4.0F, faded.w, 1e-4F);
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
    quality.shadows = 0;
    caps->hasShadowSamplers = true;
    EXPECT_FALSE(AreShadowsEnabled(kLightSpot, *caps, quality));
}
} // namespace ShadowCullDataTests
