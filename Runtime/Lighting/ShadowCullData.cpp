// The shadowed part of a camera's view.
#include "Runtime/Lighting/ShadowCullData.h"

#include "Runtime/Core/Math/Geometry/Intersection.h"
#include "Runtime/Core/Math/Geometry/Sphere.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Lighting/LightManager.h"
#include "Runtime/Objects/Managers/QualitySettings.h"
#include "Runtime/Rendering/Camera.h"
#include "Runtime/Rendering/CullResults.h"

#include <algorithm>
#include <cstring>
#include <limits>

ShadowQuality GetCurrentShadowQuality()
{
    ShadowQuality quality;
    QualitySettings* settings = PeekQualitySettings();
    if (settings == nullptr)
        return quality;
    const QualitySetting& level = settings->GetCurrent();
    quality.shadows = level.shadows;
    quality.shadowProjection = level.shadowProjection;
    quality.shadowDistance = level.shadowDistance;
    return quality;
}

float GetShadowSphereOffsetFactor(bool orthographic, float fieldOfView)
{
    if (orthographic)
        return 0.4F;
    return 0.4F * std::clamp(1.0F - fieldOfView / 180.0F, 0.0F, 1.0F);
}

void PrepareShadowCullData(Camera& camera, const SceneCullingParameters& parameters, ShadowCullData& data)
{
    PrepareShadowCullData(camera, parameters, GetCurrentShadowQuality(), data);
}

void PrepareShadowCullData(Camera& camera, const SceneCullingParameters& parameters, const ShadowQuality& quality,
                           ShadowCullData& data)
{
    data.camera = &camera;
    const Rectf viewport = camera.GetScreenViewportRect();
    data.viewportWidth = viewport.width;
    data.viewportHeight = viewport.height;
    data.nearClip = camera.GetNear();
    data.farClip = camera.GetFar();
    data.shadowDistance = std::min(data.farClip, quality.shadowDistance);

    const Vector3f forward = -camera.GetCameraToWorldMatrix().GetAxisZ();
    const float length = Magnitude(forward);
    data.viewDirection = length > 1e-5F ? forward / length : Vector3f::zero;
    data.position = camera.GetPosition();
    data.shadowDistanceRatio = data.farClip > 0.0F ? data.shadowDistance / data.farClip : 0.0F;
    data.cameraWorldToClip = camera.GetWorldToClipMatrix();
    data.shadowWorldToClip = data.cameraWorldToClip;
    if (!Matrix4x4f::InvertFull(data.cameraWorldToClip, data.clipToWorld))
        std::memset(&data.clipToWorld, 0, sizeof(data.clipToWorld));

    // The camera's planes with the near plane at the near clip distance and the far plane at the
    // shadow distance along the view direction.
    const int planeCount = std::min(parameters.cullingPlaneCount, 6);
    for (int i = 0; i < planeCount; ++i)
        data.shadowCullPlanes[i] = parameters.cullingPlanes[i];
    const Vector3f& dir = data.viewDirection;
    data.viewAxisBase = Dot(data.position, dir);
    data.shadowCullPlanes[4] = Plane(dir, -Dot(dir, data.position + dir * data.nearClip));
    data.shadowCullPlanes[5] = Plane(-dir, data.viewAxisBase + data.shadowDistance);
    std::copy(data.shadowCullPlanes, data.shadowCullPlanes + 6, data.cameraCullPlanes);
    data.cameraCullPlanes[5].m_Distance = data.farClip + data.viewAxisBase;

    data.cullSphereCenter = Vector3f::zero;
    data.cullSphereRadius = 1e15F;
    data.cullSphereSqrRadius = 1e30F;
    data.useCullSphere = false;
    if (quality.shadowProjection != 0)
    {
        const float b = GetShadowSphereOffsetFactor(camera.GetOrthographic(), camera.GetFov());
        const float d = data.shadowDistance;
        data.cullSphereCenter = data.position + forward * (b * d);
        data.cullSphereRadius = (1.0F - b) * d;
        data.cullSphereSqrRadius = data.cullSphereRadius * data.cullSphereRadius;
        data.useCullSphere = true;
    }
    std::memcpy(data.layerCullDistances, camera.GetLayerCullDistances(), sizeof(data.layerCullDistances));
    data.layerCullSpherical = camera.GetLayerCullSpherical();
    data.cullingParameters = &parameters;
}

Vector4f CalculateLightShadowData(float farClip, float shadowStrength, float shadowDistance, float fadeDistance)
{
    if (fadeDistance <= 0.0F)
        return Vector4f(1.0F - shadowStrength, std::numeric_limits<float>::infinity(), 0.0F, 1.0F);
    const float fadeStart = fadeDistance - 0.2F * shadowDistance;
    const float z = 1.0F / (fadeDistance - fadeStart);
    return Vector4f(1.0F - shadowStrength, farClip / shadowDistance, z, -fadeStart * z);
}

bool IsObjectWithinShadowRange(const ShadowCullData& data, const AABB& bounds)
{
    if (!data.useCullSphere)
    {
        const Plane& far = data.shadowCullPlanes[5];
        return far.GetDistanceToPoint(bounds.m_Center) + Dot(Abs(far.m_Normal), bounds.m_Extent) >= 0.0F;
    }
    if (SqrMagnitude(bounds.m_Center - data.cullSphereCenter) < data.cullSphereSqrRadius)
        return true;
    return IntersectAABBSphere(bounds, Sphere(data.cullSphereCenter, data.cullSphereRadius));
}

bool CheckPlatformShadowSupport(const GraphicsCaps& caps)
{
    return caps.hasRenderToTexture && caps.hasShadowSamplers && caps.hasRenderToCubemap && caps.npotSupport != 0;
}

bool AreShadowsEnabled(int lightType, const GraphicsCaps& caps, const ShadowQuality& quality)
{
    if (!CheckPlatformShadowSupport(caps) || quality.shadows == 0)
        return false;
    return lightType != kLightDirectional || quality.shadowDistance > 0.0F;
}

bool AreShadowsEnabled(int lightType)
{
    return AreShadowsEnabled(lightType, GetGraphicsCaps(), GetCurrentShadowQuality());
}

bool AreSoftShadowsEnabled(const GraphicsCaps& caps, const ShadowQuality& quality)
{
    // The OpenGL ES back end cannot filter shadow maps softly on OpenGL ES 2.
    if (caps.isES2)
        return false;
    return quality.shadows >= 2 && quality.shadowDistance > 0.0F;
}
