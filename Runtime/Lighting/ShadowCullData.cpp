// The shadowed part of a camera's view.
#include "Runtime/Lighting/ShadowCullData.h"

#include "Runtime/Core/Math/Geometry/FrustumUtility.h"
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

// Without quality settings the defaults come back, and their shadows value of 0 makes
// AreShadowsEnabled refuse every light type.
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

// The clamp keeps the factor between 0 and 0.4. A perspective view of 60 degrees gives 0.4 * (1 -
// 1/3) = 0.2667, and 180 degrees gives 0, which leaves the sphere centred on the camera.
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

namespace ShadowCullDataDetail
{
// The four side planes of a world-to-clip matrix (left, right, bottom, top), normalised; near and
// far are set by the caller.
void ExtractSidePlanes(const Matrix4x4f& m, Plane planes[6])
{
    const auto row = [&m](int r, int c) { return m.Get(r, c); };
    const float signs[4] = {1.0F, -1.0F, 1.0F, -1.0F};
    const int rows[4] = {0, 0, 1, 1};
    for (int i = 0; i < 4; ++i)
    {
        const int r = rows[i];
        const float s = signs[i];
        // A clip-space point is inside the left and right sides when -w <= x <= w, so w + x >= 0
        // and w - x >= 0 are the two planes, and y works alike. Points inside therefore have a
        // non-negative distance.
        Vector3f normal(row(3, 0) + s * row(r, 0), row(3, 1) + s * row(r, 1), row(3, 2) + s * row(r, 2));
        float distance = row(3, 3) + s * row(r, 3);
        const float length = Magnitude(normal);
        // The distance is divided along with the normal so that it stays in world units. A zero
        // normal, as a zero matrix gives, is left undivided because 0 / 0 would be NaN.
        if (length > 0.0F)
        {
            normal = normal / length;
            distance /= length;
        }
        planes[i] = Plane(normal, distance);
    }
}

// The far corners of a plain projection about the camera position lie on the rays from it through
// the near corners, at projection far / projection near of their distance.
bool IsPlainProjectionAbout(const Vector3f& position, const Matrix4x4f& clipToWorld, float projectionNear,
                            float projectionFar)
{
    if (!(projectionNear > 0.0F))
        return false;
    Vector3f corners[8];
    GetFrustumCorners(clipToWorld, corners);
    const float ratio = projectionFar / projectionNear;
    for (int i = 0; i < 4; ++i)
    {
        const Vector3f predicted = position + (corners[i] - position) * ratio;
        const float edge = SqrMagnitude(corners[i + 4] - corners[i]);
        // Both sides are squared, so 0.01 allows a miss of a tenth of the edge's length. With near
        // 0.5 and far 40 the ratio is 80: a near corner 0.6 from the camera predicts a far corner
        // 48 away.
        if (SqrMagnitude(predicted - corners[i + 4]) > 0.01F * edge)
            return false;
    }
    return true;
}
} // namespace ShadowCullDataDetail

// The steps build on each other: the planes need the chosen shadow matrix, the view direction and
// the shadow distance. The camera and the parameters are kept by address and must outlive data.
// The replacement shader and tag are not written here, so data keeps the values it came with.
void PrepareShadowCullData(Camera& camera, const SceneCullingParameters& parameters, const ShadowQuality& quality,
                           ShadowCullData& data)
{
    using namespace ShadowCullDataDetail;
    data.camera = &camera;
    const Rectf viewport = camera.GetScreenViewportRect();
    data.viewportWidth = viewport.width;
    data.viewportHeight = viewport.height;
    data.nearClip = camera.GetNear();
    data.farClip = camera.GetFar();
    data.shadowDistance = std::min(data.farClip, quality.shadowDistance);

    const Vector3f forward = -camera.GetCameraToWorldMatrix().GetAxisZ();
    const float length = Magnitude(forward);
    // A degenerate axis becomes zero instead of being divided by its tiny length, so no NaN
    // reaches the planes.
    data.viewDirection = length > 1e-5F ? forward / length : Vector3f::zero;
    data.position = camera.GetPosition();
    data.projectionNear = camera.GetProjectionNear();
    data.projectionFar = camera.GetProjectionFar();
    data.shadowDistanceRatio = data.projectionFar > 0.0F ? data.shadowDistance / data.projectionFar : 0.0F;
    data.cameraWorldToClip = camera.GetWorldToClipMatrix();
    data.shadowWorldToClip = data.cameraWorldToClip;
    if (!Matrix4x4f::InvertFull(data.cameraWorldToClip, data.clipToWorld))
        std::memset(&data.clipToWorld, 0, sizeof(data.clipToWorld));

    // An oblique or off-centre projection: the shadow stage works with a standard one instead.
    if (!IsPlainProjectionAbout(data.position, data.clipToWorld, data.projectionNear, data.projectionFar))
    {
        const Matrix4x4f projection =
            camera.CalculateProjectionForNearFar(data.nearClip, data.farClip, camera.GetFov(), camera.GetAspect());
        MultiplyMatrices4x4(projection, camera.GetWorldToCameraMatrix(), data.shadowWorldToClip);
        if (!Matrix4x4f::InvertFull(data.shadowWorldToClip, data.clipToWorld))
            std::memset(&data.clipToWorld, 0, sizeof(data.clipToWorld));
    }

    // The planes of that projection with the near plane at the near clip distance and the far plane
    // at the shadow distance along the view direction.
    ExtractSidePlanes(data.shadowWorldToClip, data.shadowCullPlanes);
    const Vector3f& dir = data.viewDirection;
    data.viewAxisBase = Dot(data.position, dir);
    data.shadowClipToWorld = data.clipToWorld;
    const float nearPlane = data.projectionNear;
    const float farPlane = data.shadowDistance;
    if (farPlane > nearPlane && nearPlane >= 0.0F)
    {
        // The same projection with its depth row for [near, shadow distance], from the camera-space
        // depth -dot(dir, p) + dot(dir, position) of a world point p.
        const bool orthographic = camera.GetOrthographic();
        const float range = farPlane - nearPlane;
        // Maps the depth range to clip depths -1 to 1. For near 1 and far 3 in perspective, a = -2
        // and b = -3: z = -1 gives 2 - 3 = -1 with w = 1, and z = -3 gives 6 - 3 = 3 with w = 3.
        // Orthographic, a = -1 and b = -2 give -1 and 1 with w = 1.
        const float a = orthographic ? -2.0F / range : -(farPlane + nearPlane) / range;
        const float b = orthographic ? -(farPlane + nearPlane) / range : -2.0F * farPlane * nearPlane / range;
        Matrix4x4f worldToClip = data.shadowWorldToClip;
        // Only the depth row is replaced, so the side planes and w stay those of
        // shadowWorldToClip. Camera-space z is viewAxisBase - dot(dir, p); scaled by a and shifted
        // by b it gives these four elements.
        worldToClip.Get(2, 0) = -a * dir.x;
        worldToClip.Get(2, 1) = -a * dir.y;
        worldToClip.Get(2, 2) = -a * dir.z;
        worldToClip.Get(2, 3) = a * data.viewAxisBase + b;
        if (!Matrix4x4f::InvertFull(worldToClip, data.shadowClipToWorld))
            data.shadowClipToWorld = data.clipToWorld;
    }
    data.shadowCullPlanes[4] = Plane(dir, -Dot(dir, data.position + dir * data.nearClip));
    // The distance of a point p is viewAxisBase + shadowDistance - dot(dir, p), positive on the
    // camera's side. Base 3 and shadow distance 20 put the plane where dot(dir, p) is 23.
    data.shadowCullPlanes[5] = Plane(-dir, data.viewAxisBase + data.shadowDistance);
    std::copy(data.shadowCullPlanes, data.shadowCullPlanes + 6, data.cameraCullPlanes);
    // The two plane sets differ in this one distance, so it is changed after the copy.
    data.cameraCullPlanes[5].m_Distance = data.farClip + data.viewAxisBase;

    data.cullSphereCenter = Vector3f::zero;
    data.cullSphereRadius = 1e15F;
    data.cullSphereSqrRadius = 1e30F;
    data.useCullSphere = false;
    Vector3f center = data.position;
    float distance = data.shadowDistance;
    // Both values go in and out: they enter as the camera position and the shadow distance and
    // leave as the sphere's centre and radius.
    if (CalculateShadowCullSphere(camera, quality, center, distance))
    {
        data.cullSphereCenter = center;
        data.cullSphereRadius = distance;
        data.cullSphereSqrRadius = distance * distance;
        data.useCullSphere = true;
    }
    std::memcpy(data.layerCullDistances, camera.GetLayerCullDistances(), sizeof(data.layerCullDistances));
    data.layerCullSpherical = camera.GetLayerCullSpherical();
    data.cullingParameters = &parameters;
}

bool CalculateShadowCullSphere(Camera& camera, const ShadowQuality& quality, Vector3f& center, float& distance)
{
    if (quality.shadowProjection == 0)
        return false;
    const float b = GetShadowSphereOffsetFactor(camera.GetOrthographic(), camera.GetFov());
    const Vector3f forward = -camera.GetCameraToWorldMatrix().GetAxisZ();
    // The centre is moved first because the next line overwrites distance. With b = 0.2667 and
    // distance 50 the centre lies 13.33 ahead and the radius is 36.67, so along a unit forward
    // axis the sphere ends at 50.
    center = center + forward * (b * distance);
    distance = (1.0F - b) * distance;
    return true;
}

bool CalculateShadowFadeCenterAndType(Camera& camera, const ShadowQuality& quality, Vector4f& centerAndType,
                                      float& shadowDistance, float& fadeDistance)
{
    shadowDistance = std::min(camera.GetFar(), quality.shadowDistance);
    fadeDistance = shadowDistance;
    Vector3f center = camera.GetPosition();
    const bool sphere = CalculateShadowCullSphere(camera, quality, center, fadeDistance);
    centerAndType = Vector4f(center, sphere ? 1.0F : 0.0F);
    return sphere;
}

bool CalculateShadowFadeCenterAndType(Camera& camera, Vector4f& centerAndType, float& shadowDistance,
                                      float& fadeDistance)
{
    return CalculateShadowFadeCenterAndType(camera, GetCurrentShadowQuality(), centerAndType, shadowDistance,
                                            fadeDistance);
}

Vector4f CalculateLightShadowData(float farClip, float shadowStrength, float shadowDistance, float fadeDistance)
{
    if (fadeDistance <= 0.0F)
        return Vector4f(1.0F - shadowStrength, std::numeric_limits<float>::infinity(), 0.0F, 1.0F);
    // The fade covers the last fifth of the shadow distance, and d * z + w rises from 0 to 1
    // across it. Radius 36.67 and shadow distance 50 start it at 26.67, with z = 0.1 and w =
    // -2.667.
    const float fadeStart = fadeDistance - 0.2F * shadowDistance;
    const float z = 1.0F / (fadeDistance - fadeStart);
    return Vector4f(1.0F - shadowStrength, farClip / shadowDistance, z, -fadeStart * z);
}

bool IsObjectWithinShadowRange(const ShadowCullData& data, const AABB& bounds)
{
    if (!data.useCullSphere)
    {
        const Plane& far = data.shadowCullPlanes[5];
        // The dot product is how far the box reaches along the normal, so the sum is the distance
        // of its innermost corner. A centre 10 beyond the plane passes once that reach is at least
        // 10.
        return far.GetDistanceToPoint(bounds.m_Center) + Dot(Abs(far.m_Normal), bounds.m_Extent) >= 0.0F;
    }
    if (SqrMagnitude(bounds.m_Center - data.cullSphereCenter) < data.cullSphereSqrRadius)
        return true;
    // A box whose centre is outside the sphere can still overlap it.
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

// The answer leaves out the light type and the device's general shadow support; AreShadowsEnabled
// decides those.
bool AreSoftShadowsEnabled(const GraphicsCaps& caps, const ShadowQuality& quality)
{
    // The OpenGL ES back end cannot filter shadow maps softly on OpenGL ES 2.
    if (caps.isES2)
        return false;
    return quality.shadows >= 2 && quality.shadowDistance > 0.0F;
}
