#pragma once
// What culling one camera produced for its render. The render manager makes one per camera and
// frame on the stack, Camera::Cull fills it on job workers and rendering reads it; a result that
// is not valid renders nothing. Destroying it waits for the jobs that may still run (occlusion,
// shadow casters) and frees every array.
//
//   CullResults results;
//   camera.Cull(results);
//   for (const VisibleNode& node : results.visibleNodes) ...   // when results.isValid
//
// Renderer lists, in this order: 0 static scene nodes (baked occlusion data), 1 dynamic scene
// nodes, 2 the scene's intermediate renderers, 3 the camera's own intermediate renderers, 4 an
// extra list an optional renderer module fills. Each has a visible index list of the same number.

#include "Runtime/Core/Jobs/JobFence.h"
#include "Runtime/Core/Kernel/Containers/dynamic_array.h"
#include "Runtime/Core/Math/Geometry/Plane.h"
#include "Runtime/Rendering/BaseRenderer.h"
#include "Runtime/Rendering/RendererScene.h"

class Camera;
class Shader;
struct SceneNode;
struct LightCullResults;

enum RendererCullListIndex
{
    kStaticRenderers = 0,
    kDynamicRenderers = 1,
    kSceneIntermediateRenderers = 2,
    kCameraIntermediateRenderers = 3,
    kExtraRenderers = 4,
    kRendererListCount = 5,
};

// Renderer types with a per-type list of visible renderers (BaseRenderer's type, 0 to 10).
const int kRendererTypeCount = 11;
const int kMaxCullingPlanes = 10;
const int kCullingLayerCount = 32;

// Bits of CullingArguments::flags.
enum CullingFlags : UInt32
{
    // Cull even when the camera is disabled or its game object inactive (standalone renders).
    kCullEvenWhenDisabled = 1 << 0,
    kCullUseOcclusion = 1 << 1,
    kCullLightsAndShadows = 1 << 2,
};

enum LayerCullMode
{
    kLayerCullNone = 0,
    kLayerCullPlanar = 1,
    kLayerCullSpherical = 2,
};

// Indices of one renderer list's visible nodes.
struct IndexList
{
    int* indices = nullptr;
    int size = 0;
    int reservedSize = 0;
};

// One renderer list as culling reads it.
struct RendererCullData
{
    const AABB* bounds = nullptr;
    const SceneNode* nodes = nullptr;
    int count = 0;
};

// One LOD registry's result for the culling camera: per group a state byte (bit i: level i is
// drawn) and a fade value.
struct LODDataRecord
{
    const UInt8* states = nullptr;
    const float* fades = nullptr;
    int groupCount = 0;
};

struct CullingArguments
{
    Camera* camera = nullptr;
    Shader* replacementShader = nullptr;
    int replacementTag = -1;
    UInt32 flags = 0;
    int optionA = 0;
    int optionB = 0;
};

// What level-of-detail selection needs of the camera.
struct LODParameters
{
    bool orthographic = false;
    Vector3f cameraPosition = Vector3f::zero;
    float fieldOfView = 60.0F;
    float orthographicSize = 5.0F;
    int cameraPixelHeight = 0;
};

// Frustum and layer data of a culling, and the same planes prepared for the job-side tests.
struct CullingParameters : LODParameters
{
    Plane cullingPlanes[kMaxCullingPlanes];
    int cullingPlaneCount = 0;
    // Groups of four planes (PrepareBlockPlanes).
    float preparedPlanes[16 * ((kMaxCullingPlanes + 3) / 4)] = {};
    int preparedPlaneCount = 0;
    UInt32 cullingMask = 0;
    float layerCullDistances[kCullingLayerCount] = {};
    int layerCull = kLayerCullNone;
    // Layers with a distance of their own (the others end at the far plane, which the frustum
    // planes test already).
    UInt32 layerDistanceMask = 0;
    // The camera's forward axis (planar layer distances are measured along it).
    Vector3f cameraForward = Vector3f(0.0F, 0.0F, 1.0F);
};

struct SceneCullingParameters : CullingParameters
{
    Matrix4x4f worldToClip;
    Vector3f position = Vector3f::zero;
    RendererCullData renderers[kRendererListCount];
    const LODDataRecord* lodData = nullptr;
    int lodDataCount = 0;
    bool forward = false;
    bool cullLightsAndShadows = false;
    int renderingPath = 1;
    bool stereoFrustum = false;
    IndexList* visibleLists = nullptr;
    void* occlusionHandle = nullptr;
    UInt8* visibilityBuffer = nullptr;
    int optionA = 0;
};

// One visible renderer. Its transform information is the renderer's own, refreshed by culling when
// it was marked dirty (read through the pointer, not copied: a record is a few bytes per visible
// renderer, and the information stays where the renderer keeps it for as long as the renderer lives).
struct VisibleNode
{
    const RendererTransformInfo* transformInfo = nullptr;
    BaseRenderer* renderer = nullptr;
    // Cross-fade of the renderer's level of detail, 0 outside LOD groups.
    float lodFade = 0.0F;
};

struct CullResults
{
    CullResults();
    ~CullResults();
    CullResults(const CullResults&) = delete;
    CullResults& operator=(const CullResults&) = delete;

    // Waits for the jobs that may outlive culling: occlusion, shadow-caster culling and the
    // lighting's own.
    void SyncJobs();

    JobFence occlusionFence;
    JobFence sceneCullingFence;
    // The storage of the visible index lists (sceneCullParameters.visibleLists points here).
    dynamic_array<int> visibleIndices[kRendererListCount];
    IndexList visibleLists[kRendererListCount];
    bool usesOcclusion = false;
    void* occlusionQuery = nullptr;

    dynamic_array<VisibleNode> visibleNodes;
    dynamic_array<BaseRenderer*> willRenderObjectRenderers;
    dynamic_array<BaseRenderer*> visibleByRendererType[kRendererTypeCount];

    // Light results: the counters stay 0 while nothing culls lights; the records themselves belong
    // to the lighting (ILightCulling), which allocates and frees them.
    int directionalLightCount = 0;
    int localLightCount = 0;
    int shadowedLightCount = 0;
    int mainLightIndex = -1;
    bool mainLightCastsShadows = false;
    LightCullResults* lights = nullptr;
    JobFence shadowCasterFence;

    SceneCullingParameters sceneCullParameters;
    int optionB = 0;

    // One record per LOD registry, pointing into the registry's camera record.
    dynamic_array<LODDataRecord> lodData;

    // The extra renderer list's nodes and bounds (filled by an optional renderer module).
    dynamic_array<SceneNode> extraNodes;
    dynamic_array<AABB> extraBounds;

    Shader* replacementShader = nullptr;
    int replacementTag = -1;

    bool isValid = false;
};

// The lighting's part of culling. Installed by the lighting; while none is installed no light is
// culled and the light counters stay 0.
class ILightCulling
{
public:
    virtual ~ILightCulling() = default;
    // Before the scene is culled, when lights and shadows are culled.
    virtual void PrepareShadowCulling(Camera& camera, CullResults& results) = 0;
    // Lights against the camera (after the renderer jobs were scheduled).
    virtual void CullLights(Camera& camera, CullResults& results) = 0;
    // Shadow casters, after the visible renderers are final.
    virtual void CullShadowCasters(Camera& camera, CullResults& results) = 0;
    virtual void SyncJobs(CullResults& results) = 0;
    // Frees results.lights and whatever the lighting kept in the results.
    virtual void Release(CullResults& results) = 0;
};

ILightCulling* GetLightCulling();
void SetLightCulling(ILightCulling* culling);

// An occlusion-culling module: the scene's baked static renderers and the occlusion queries of
// cameras that cull with occlusion. While none is installed (or it has no data) the scene has no
// static block and culling runs without occlusion.
class IOcclusionCulling
{
public:
    virtual ~IOcclusionCulling() = default;
    // The baked data: null without any. The scene keeps it as its occlusion handle.
    virtual void* GetOcclusionData() = 0;
    // The static renderers of the data by static index (null for one not loaded); the scene's
    // rebuild places them at the handles of their indices.
    virtual int GetStaticRendererCount() = 0;
    virtual BaseRenderer* GetStaticRenderer(int staticIndex) = 0;
    // Schedules the camera's query on `jobCount` jobs into results.occlusionFence: the jobs write
    // the static indices that are not occluded into results.visibleLists[kStaticRenderers] (room
    // for every static node), which the frustum test then narrows. The query handle it returns is
    // kept in results.occlusionQuery and released when the results are destroyed.
    virtual void* ScheduleQuery(const SceneCullingParameters& parameters, CullResults& results, int jobCount) = 0;
    virtual void ReleaseQuery(void* query) = 0;
};

// Installing or removing a module asks the scene to rebuild its static block before the next camera.
IOcclusionCulling* GetOcclusionCulling();
void SetOcclusionCulling(IOcclusionCulling* culling);

// An optional renderer module's list of renderers a camera culls beside the scene's (renderer
// list 4): it appends nodes and their world bounds for the camera; the nodes live in the results.
class IExtraRendererList
{
public:
    virtual ~IExtraRendererList() = default;
    virtual void FillRendererList(Camera& camera, dynamic_array<SceneNode>& nodes, dynamic_array<AABB>& bounds) = 0;
};

IExtraRendererList* GetExtraRendererList();
void SetExtraRendererList(IExtraRendererList* list);

// Culls the scene for already prepared parameters (Camera::CustomCull's last step): renderer
// jobs, visibility bookkeeping, visible renderer records, per-type lists and "OnWillRenderObject".
void CullScene(Camera& camera, CullResults& results);

// The shadow casters one light sees, per renderer list of a camera's culling.
struct ShadowCasterCulling
{
    ShadowCasterCulling();
    ShadowCasterCulling(const ShadowCasterCulling&) = delete;
    ShadowCasterCulling& operator=(const ShadowCasterCulling&) = delete;

    dynamic_array<int> indices[kRendererListCount];
    IndexList lists[kRendererListCount];
};

// Culls the renderer lists of a camera's culling against a light's shadow-caster planes (up to
// kMaxCullingPlanes) with the camera's layer mask, layer distances and LOD state, on job workers;
// renderers that cast no shadows are left out, and occlusion is not asked. The after-scene-culling
// listeners then hear of the casters as of a camera's culling, so that a renderer only a light sees
// still becomes visible.
void CullShadowCasterNodes(const SceneCullingParameters& camera, const Plane* planes, int planeCount,
                           ShadowCasterCulling& out);

// The culling test of one node, as the jobs run it (exposed for the benchmark's reference loop).
bool IsNodeVisible(const SceneCullingParameters& parameters, const SceneNode& node, const AABB& bounds);
