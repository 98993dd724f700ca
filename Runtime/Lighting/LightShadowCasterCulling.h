#pragma once
// The renderers that can cast a shadow of one light into a camera's view: the nodes inside the
// light's caster volume (the frustum planes that face it and the silhouette edges it sees), which
// pass the camera's layer and LOD tests, cast shadows at all and lie within their layer's cull
// distance; spot lights also keep only nodes inside their cone's frustum, point lights only nodes
// within their range. The work runs on job workers, ranges of at least 4096 nodes.
//
//   LightShadowCasters casters;
//   ScheduleLightShadowCasterCulling(light, shadowData, results.sceneCullParameters, nullptr, casters);
//   SyncLightShadowCasterCulling(casters);     // before casters.lists[...] is read
//
// Scheduled and synced on the main thread; the shadow data, the light's record and the renderer
// lists stay unchanged while the jobs run.

#include "Runtime/Core/Jobs/JobFence.h"
#include "Runtime/Core/Kernel/Containers/dynamic_array.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Vector4.h"
#include "Runtime/Rendering/CullResults.h"

class Camera;
class LightRecord;
struct CulledLight;
struct ShadowCullData;

// The casters of one shadowed light: five index lists, one per renderer list.
struct LightShadowCasters
{
    LightShadowCasters();
    ~LightShadowCasters();
    LightShadowCasters(const LightShadowCasters&) = delete;
    LightShadowCasters& operator=(const LightShadowCasters&) = delete;

    int culledLightIndex = -1;
    dynamic_array<int> indices[kRendererListCount];
    IndexList lists[kRendererListCount];
    // The camera's culling parameters narrowed to the light.
    SceneCullingParameters parameters;
    JobFence fence;
};

// What IsShadowCaster tests beyond the culling planes.
struct ShadowCasterFilter
{
    const ShadowCullData* shadowData = nullptr;
    // Lightmapped renderers cast no real-time shadows of a mixed light.
    bool excludeLightmapped = false;
    UInt32 layerMask = 0;
};

// Casts shadows, is not left out as lightmapped, is in the layer mask and within the camera's
// cull distance of its layer.
bool IsShadowCaster(const ShadowCasterFilter& filter, const SceneNode& node, const AABB& bounds);
// A mixed light (baked and real time) whose lightmapped renderers cast no real-time shadows on a
// forward camera.
bool ExcludesLightmappedCasters(const LightRecord& light, int renderingPath);

// The camera's parameters narrowed to the light: its caster planes, the camera's culling mask and
// no layer distances (IsShadowCaster applies them).
void SetupLightShadowCulling(const CulledLight& light, const ShadowCullData& shadowData,
                             const SceneCullingParameters& camera, SceneCullingParameters& out);

// World to the clip space of the spot light's frustum, from its position along its axis to its range.
Matrix4x4f CalculateSpotShadowCullMatrix(const LightRecord& light);

// Schedules the light's caster culling into casters.fence. localSphere (centre, radius) is the
// bounding sphere of a spot or point light from the light culling, null for a directional light.
// Nothing is scheduled when the camera's rendering path is 0.
void ScheduleLightShadowCasterCulling(const CulledLight& light, const ShadowCullData& shadowData,
                                      const SceneCullingParameters& camera, const Vector4f* localSphere,
                                      LightShadowCasters& casters);
void SyncLightShadowCasterCulling(LightShadowCasters& casters);

// The light's visible casters, grouped by renderer type, to each type's culling callbacks with the
// camera being rendered (nothing without one).
void InvokeShadowCasterCallbacks(const IndexList lists[kRendererListCount],
                                 const RendererCullData renderers[kRendererListCount], Camera* camera);
