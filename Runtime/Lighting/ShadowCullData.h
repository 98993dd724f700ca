#pragma once
// Where shadows can be in one camera's view: filled once per culling with lights, before the
// lights are culled, and only read afterwards (light culling, shadow steps, receiver tests).
//
//   ShadowCullData data;
//   PrepareShadowCullData(camera, results.sceneCullParameters, data);
//   if (IsObjectWithinShadowRange(data, node.transformInfo.worldAABB)) ...

#include "Runtime/Core/Math/Geometry/AABB.h"
#include "Runtime/Core/Math/Geometry/Plane.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Vector4.h"

class Camera;
class Shader;
struct GraphicsCaps;
struct SceneCullingParameters;

struct ShadowCullData
{
    Camera* camera = nullptr;
    // The inverse of shadowWorldToClip.
    Matrix4x4f clipToWorld;
    // The camera's world-to-clip matrix, or, when its projection is not a plain projection about
    // the camera position (oblique, off-centre), a standard one rebuilt from the camera's values.
    Matrix4x4f shadowWorldToClip;
    // The camera's own world-to-clip matrix.
    Matrix4x4f cameraWorldToClip;
    // clipToWorld with its far plane at the shadow distance: the frustum the shadow stage cuts its
    // caster planes and cascades from, made without the camera's far plane (corners scaled down from
    // a far plane of 1e7 by shadow distance / far are lost to float rounding). clipToWorld when the
    // shadow distance does not lie beyond the near plane.
    Matrix4x4f shadowClipToWorld;
    Vector3f position = Vector3f::zero;
    // The camera's forward axis, normalised; zero for a degenerate transform.
    Vector3f viewDirection = Vector3f::zero;
    float viewportWidth = 0.0F;
    float viewportHeight = 0.0F;
    float layerCullDistances[32] = {};
    bool layerCullSpherical = false;
    // dot(position, viewDirection).
    float viewAxisBase = 0.0F;
    // Left, right, bottom, top, near, far; the shadow planes end at the shadow distance.
    Plane cameraCullPlanes[6];
    Plane shadowCullPlanes[6];
    Vector3f cullSphereCenter = Vector3f::zero;
    float cullSphereRadius = 1e15F;
    float cullSphereSqrRadius = 1e30F;
    // Only under the stable-fit projection.
    bool useCullSphere = false;
    float shadowDistance = 0.0F;
    // The camera's stored clip distances.
    float nearClip = 0.0F;
    float farClip = 0.0F;
    // The clip distances the projection implies (a custom plain frustum's own).
    float projectionNear = 0.0F;
    float projectionFar = 0.0F;
    // shadowDistance / projectionFar.
    float shadowDistanceRatio = 0.0F;
    const SceneCullingParameters* cullingParameters = nullptr;
    // The camera's shader replacement for this render; the shadow-map job chooses caster passes by it.
    Shader* replacementShader = nullptr;
    int replacementTag = -1;
};

// What the shadow stage reads of the quality level and the device.
struct ShadowQuality
{
    // 0 disabled, 1 hard only, 2 hard and soft.
    int shadows = 0;
    // 0 close fit, 1 stable fit.
    int shadowProjection = 1;
    float shadowDistance = 15.0F;
};
// The current quality level's shadow settings (defaults when no quality settings exist).
ShadowQuality GetCurrentShadowQuality();

void PrepareShadowCullData(Camera& camera, const SceneCullingParameters& parameters, ShadowCullData& data);
void PrepareShadowCullData(Camera& camera, const SceneCullingParameters& parameters, const ShadowQuality& quality,
                           ShadowCullData& data);

// How far ahead of the camera the stable-fit sphere starts, as a fraction of the shadow distance.
float GetShadowSphereOffsetFactor(bool orthographic, float fieldOfView);
// Under the stable fit: the sphere around the shadowed part of the view ahead of the camera with
// distance d becomes its centre and (in distance) its radius; true. Under the close fit nothing is
// written and the result is false.
bool CalculateShadowCullSphere(Camera& camera, const ShadowQuality& quality, Vector3f& center, float& distance);
// The value of "orvex_ShadowFadeCenterAndType": (sphere centre, 1) under the stable fit, (camera
// position, 0) under the close fit; both distances start as the shadow distance and the fade
// distance becomes the sphere's radius. Returns whether the sphere is used.
bool CalculateShadowFadeCenterAndType(Camera& camera, const ShadowQuality& quality, Vector4f& centerAndType,
                                      float& shadowDistance, float& fadeDistance);
bool CalculateShadowFadeCenterAndType(Camera& camera, Vector4f& centerAndType, float& shadowDistance,
                                      float& fadeDistance);

// The value of "_LightShadowData" for a light of that shadow strength.
Vector4f CalculateLightShadowData(float farClip, float shadowStrength, float shadowDistance, float fadeDistance);

// The device can render shadow maps: render textures, comparison sampling, cube-map targets and
// non-power-of-two render textures.
bool CheckPlatformShadowSupport(const GraphicsCaps& caps);
// Shadows for a light type under that quality; a directional light also needs a shadow distance.
bool AreShadowsEnabled(int lightType, const GraphicsCaps& caps, const ShadowQuality& quality);
bool AreShadowsEnabled(int lightType);
// Soft shadows: not on OpenGL ES 2 devices, else when the quality asks for them within a distance.
bool AreSoftShadowsEnabled(const GraphicsCaps& caps, const ShadowQuality& quality);

// Whether a renderer's world bounds can receive shadows in this view.
bool IsObjectWithinShadowRange(const ShadowCullData& data, const AABB& bounds);
