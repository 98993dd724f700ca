#pragma once
// The geometry of a light's shadow map, computed on a worker from what the main thread copied:
// for a directional light up to four cascades fitted to slices of the view with texel-snapped
// orthographic projections, their places in the map's atlas and each caster's cascade mask; for a
// point light six cube-face views; for a spot light one perspective view.
//
//   DirectionalShadowInputs inputs;            // view, light axes, bounds, splits, map size
//   DirectionalShadowResult result;
//   ComputeDirectionalShadowCascades(inputs, result);
//   CullShadowCastersPerCascade(inputs, result, casterBounds, count, masks);
//
// Pure functions of their arguments; safe on any thread.

#include "Runtime/Core/Math/Geometry/AABB.h"
#include "Runtime/Core/Math/Geometry/MinMaxAABB.h"
#include "Runtime/Core/Math/Geometry/Plane.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Vector4.h"
#include "Runtime/Lighting/ShadowCasterCullingPlanes.h"
#include "Runtime/Lighting/ShadowMapScheduling.h"

class LightRecord;
struct ShadowCullData;

struct ShadowCascade
{
    bool valid = false;
    // Columns: the light's right, up and forward axes and the eye position.
    Matrix4x4f lightCameraToWorld = Matrix4x4f::identity;
    Matrix4x4f worldToView = Matrix4x4f::identity;
    Matrix4x4f projection = Matrix4x4f::identity;
    Matrix4x4f viewProjection = Matrix4x4f::identity;
    // Texture space of the cascade's own map.
    Matrix4x4f worldToShadow = Matrix4x4f::identity;
    Vector3f splitSphereCenter = Vector3f::zero;
    float splitSphereRadius = -1e9F;
    // World units per texel.
    float texelSizeX = 0.0F;
    float texelSizeY = 0.0F;
    // Along the camera's view axis.
    float nearDistance = 0.0F;
    float farDistance = 0.0F;
    float orthographicNear = 0.0F;
    float orthographicFar = 0.0F;
};

struct DirectionalShadowInputs
{
    const ShadowCullData* cull = nullptr;
    // 0 close fit, 1 stable fit.
    int projection = 1;
    bool orthographicCamera = false;
    float fieldOfView = 60.0F;
    // The camera's standard projection (from its clip distances, field of view and aspect) and
    // its camera-to-world matrix (view space looks along -z).
    Matrix4x4f cameraProjection = Matrix4x4f::identity;
    Matrix4x4f cameraToWorld = Matrix4x4f::identity;
    float shadowNearPlaneOffset = 2.0F;
    // Columns 0-2: the light's right, up and forward axes.
    Matrix4x4f lightToWorld = Matrix4x4f::identity;
    MinMaxAABB casterBounds;
    MinMaxAABB lightBounds;
    ShadowCascadeSplits splits;
    int mapWidth = 0;
    int mapHeight = 0;
};

struct DirectionalShadowResult
{
    ShadowCascade cascades[4];
    int cascadeCount = 0;
    int columns = 1;
    int rows = 1;
    int tileWidth = 0;
    int tileHeight = 0;
    // Atlas matrices of the four slots (slots without a valid cascade copy the first valid one).
    Matrix4x4f worldToShadow[4];
    // (centre, squared radius) of each cascade's split sphere.
    Vector4f splitSpheres[4];
};

// Cascades, grid and atlas matrices of a directional light.
void ComputeDirectionalShadowCascades(const DirectionalShadowInputs& inputs, DirectionalShadowResult& result);

// The planes that bound the casters of cascade k: its near and far caps (the first keeps the
// camera's near plane, the last the shadow distance) and their silhouette edges.
void CalculateCascadeCasterCullingPlanes(const DirectionalShadowInputs& inputs, const ShadowCascade& cascade, int k,
                                         int cascadeCount, ShadowCasterCullingPlanes& out);

// masks[i] bit k: caster i is drawn into cascade k.
void CullShadowCastersPerCascade(const DirectionalShadowInputs& inputs, const DirectionalShadowResult& result,
                                 const AABB* casterBounds, int casterCount, int* masks);

// The cube faces (+X, -X, +Y, -Y, +Z, -Z) of a point light's map.
struct PointShadowFaces
{
    Matrix4x4f views[6];
    Matrix4x4f projections[6];
    Vector3f directions[6];
    float nearPlane = 0.0F;
    float farPlane = 0.0F;
};
void ComputePointShadowFaces(const Vector3f& position, float range, float shadowNearPlane, PointShadowFaces& out);

// A spot light's view, projection and world-to-shadow matrix.
void ComputeSpotShadowMatrices(const LightRecord& light, Matrix4x4f& view, Matrix4x4f& projection,
                               Matrix4x4f& worldToShadow);

// The near plane of a local light's shadow views.
float LocalShadowNearPlane(float shadowNearPlane, float range);

// Whether two casters' LOD fades draw in one batch: both zero, both negative and within 1e-6, or
// both positive in the same sixteenth.
bool ShadowCasterLODFadesMatch(float a, float b);
