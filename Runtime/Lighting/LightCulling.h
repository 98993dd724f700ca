#pragma once
// Per-camera light culling: the live lights become the camera's culled lights, each with its
// screen rectangle, bounds, shadow eligibility and fade, ordered main directional light, other
// directional lights, on-screen spots, on-screen points, off-screen spots, off-screen points.
// Directional lights are handled on the calling thread; spot and point lights are tested against
// the frustum on job workers and turned into culled lights after the job.
//
//   CulledLightList list;
//   CullLightsForCamera(shadowData, cullingParameters, cameraCullingMask, list);
//   for (const CulledLight& light : list.lights) ...

#include "Runtime/Core/Jobs/JobFence.h"
#include "Runtime/Core/Kernel/Containers/dynamic_array.h"
#include "Runtime/Core/Math/Geometry/AABB.h"
#include "Runtime/Core/Math/Rect.h"
#include "Runtime/Core/Math/Vector4.h"

class LightRecord;
class Plane;
struct SceneLight;
struct ShadowCullData;
struct SceneCullingParameters;

// How much of a light is baked: 0 real time, 1 mixed (baked and real time), 2 fully baked.
enum LightBakeType
{
    kLightBakeRealtime = 0,
    kLightBakeMixed = 1,
    kLightBakeFull = 2,
};

struct CulledLight
{
    // One reference, released with the list.
    LightRecord* record = nullptr;
    // The light's shadow record in the camera's culling results, when it casts shadows here.
    void* shadowSlot = nullptr;
    bool shadowsInView = false;
    bool onScreen = false;
    int bakeType = kLightBakeRealtime;
    UInt32 cullingMask = 0;
    // Spot and point lights only.
    bool crossesNearPlane = false;
    bool crossesFarPlane = false;
    AABB bounds;
    // Normalised viewport coordinates.
    Rectf screenRect;
    bool hasCookie = false;
    int renderMode = 0;
    int type = 0;
    // Spot and point lights: the index among the camera's local lights, position and range.
    int lightIndex = -1;
    Vector3f position = Vector3f::zero;
    float range = 0.0F;
    float importance = 0.0F;
    bool offScreen = false;
    // 1, or the distance fade of an off-screen local light.
    float fade = 1.0F;
};

struct CulledLightList
{
    CulledLightList();
    ~CulledLightList();
    CulledLightList(const CulledLightList&) = delete;
    CulledLightList& operator=(const CulledLightList&) = delete;

    // Releases every light's record and zeroes the counts.
    void Clear();

    dynamic_array<CulledLight> lights;
    // The first light is the main directional light.
    bool hasMainLight = false;
    int directionalCount = 0;
    int onScreenSpotCount = 0;
    int onScreenPointCount = 0;
    int offScreenSpotCount = 0;
    int offScreenPointCount = 0;
    // A directional light casts shadows.
    bool directionalShadows = false;
};

// One local light's screen rectangle, valid when something of it projects in front of the camera.
struct LightRectRecord
{
    Rectf rect;
    bool valid = false;
};

// Culls the live lights for a camera into list (cleared first). spheres receives the local
// lights' bounding spheres (centre, radius), which the culling results keep.
void CullLightsForCamera(const ShadowCullData& shadowData, const SceneCullingParameters& parameters,
                         UInt32 cameraCullingMask, CulledLightList& list, dynamic_array<Vector4f>* spheres = nullptr);

// The steps, in their order.
void CollectLights(UInt32 cameraCullingMask, dynamic_array<SceneLight*>& directionalLights,
                   dynamic_array<SceneLight*>& localLights, dynamic_array<Vector4f>& spheres,
                   dynamic_array<int>& shadowFlags);
void AddDirectionalCulledLights(SceneLight* const* lights, int count, CulledLightList& list);
struct LocalLightCullingOutput
{
    dynamic_array<int> visible;
    dynamic_array<int> fade;
    dynamic_array<float> fadeWeights;
    dynamic_array<LightRectRecord> rects;
    LocalLightCullingOutput();
};
// Nothing is scheduled without local lights. The caller syncs the fence before using output.
void ScheduleLocalLightCulling(JobFence& fence, const SceneCullingParameters& parameters, const Vector4f* spheres,
                               SceneLight* const* localLights, int count, const ShadowCullData& shadowData,
                               LocalLightCullingOutput& output);
void AddLocalCulledLights(const ShadowCullData& shadowData, SceneLight* const* localLights, const Vector4f* spheres,
                          LocalLightCullingOutput& output, CulledLightList& list);

// The light's screen rectangle: its bounding pyramid (spot) or cube (point) clipped just beyond the
// camera's near plane and projected. False when nothing of it remains.
bool ComputeLightScreenRect(const ShadowCullData& shadowData, const LightRecord& record, LightRectRecord& rect);
void FillDirectionalCulledLight(const LightRecord& record, CulledLight& light);
int GetLightBakeType(const LightRecord& record);
