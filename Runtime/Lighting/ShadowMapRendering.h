#pragma once
// Hands a scheduled shadow map to the graphics device: the light's header (what the shadow-map
// job computed), a temporary "Shadowmap" render texture of the header's size and format, and the
// device command that draws into it once the job's fence is done.
//
//   ShadowMapJobHeader* header = ScheduleShadowMap(results, light, receiverBounds);   // ShadowPass.h
//   header->context.CopyFrom(context);
//   RenderTexture* map = RenderShadowMap(*header, filter, &RenderShadowMapCommand);
//   ThreadSharedObject::Release(header, kMemTempJobAlloc);
//
// The job (ShadowMapJob) runs on a worker; everything else on the main thread.

#include "Runtime/Core/Jobs/JobFence.h"
#include "Runtime/Core/Kernel/Containers/dynamic_array.h"
#include "Runtime/Core/Math/Geometry/MinMaxAABB.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Lighting/ShadowCullData.h"
#include "Runtime/Lighting/ShadowMapJob.h"
#include "Runtime/Rendering/RenderNodeQueue.h"
#include "Runtime/Shaders/ShaderPassContext.h"

class RenderTexture;
class Shader;
class SharedMaterialData;

// One caster the shadow-map job found a shadow-caster pass for.
struct ShadowDrawRecord
{
    // The caster's world bounds, in its render node.
    const AABB* bounds = nullptr;
    float lodFade = 0.0F;
    // Index of the caster's render node.
    int casterIndex = 0;
    // Bit k: drawn into cascade k (a point light reuses it per cube face: nonzero is visible).
    int cascadeMask = 1;
    // The caster's entries [firstPass, endPass) in the caster-pass list.
    int firstPass = 0;
    int endPass = 0;
};

// One material slot of a caster drawn with its shader's shadow-caster pass.
struct ShadowCasterPassRecord
{
    // The slot of the caster's material and the sub-mesh it draws.
    int materialSlot = 0;
    int subMeshIndex = 0;
    int subShaderIndex = 0;
    Shader* shader = nullptr;
    SharedMaterialData* material = nullptr;
};

// The reference-counted record one light's shadow map is produced through: filled on the main
// thread, completed by the shadow-map job, read by the device command.
class ShadowMapJobHeader : public GfxDeviceAsyncCommandArg
{
public:
    ShadowMapJobHeader();
    ~ShadowMapJobHeader() override;

    // The camera's shadowed view as its culling saw it.
    ShadowCullData cull;
    // What the light must cast shadows onto in this view.
    MinMaxAABB lightBounds;
    int width = 0;
    int height = 0;
    bool cube = false;
    // 3 minus the light's shadow resolution.
    int resolutionShift = 0;
    // RenderTextureFormat: 3 (shadow map), 1 (depth) or a colour format for cube maps.
    int format = 3;
    // Everything the caster passes made bigger: empty until the job ran.
    MinMaxAABB casterBounds;
    dynamic_array<ShadowDrawRecord> draws;
    dynamic_array<ShadowCasterPassRecord> casterPasses;

    // The light, copied by the job from its record (which the header holds a reference of).
    LightRecord* light = nullptr;
    int lightType = 1;
    float lightRange = 10.0F;
    int shadowType = 1;
    float shadowBias = 0.05F;
    float shadowNormalBias = 0.4F;
    Vector3f lightPosition = Vector3f::zero;
    Vector3f lightDirection = Vector3f(0.0F, 0.0F, 1.0F);

    // The casters' render nodes (added on the main thread, drawn by the device command).
    RenderNodeQueue casters;

    // The receivers' matrices: texture space of each cascade's tile (cascade 0 for a spot light).
    Matrix4x4f worldToShadow[4];
    // The map being drawn; null until RenderShadowMap has one.
    RenderTexture* shadowMap = nullptr;
    // A copy of the caller's pass context, which the casters are drawn with.
    ShaderPassContext context;
    // The shadow-map job.
    JobFence jobFence;

    // The view, fixed by Schedule, and what the job computed of it.
    ShadowCascadeSplits splits;
    // 0 close fit, 1 stable fit; the quality level's near-plane offset of the cascades.
    int projection = 1;
    float shadowNearPlaneOffset = 2.0F;
    bool orthographicCamera = false;
    float cameraFieldOfView = 60.0F;
    float cameraAspect = 1.0F;
    Matrix4x4f cameraProjection = Matrix4x4f::identity;
    Matrix4x4f cameraToWorld = Matrix4x4f::identity;
    DirectionalShadowResult directional;
    Vector4f splitSpheres[4];
    PointShadowFaces faces;
    Matrix4x4f spotView = Matrix4x4f::identity;
    Matrix4x4f spotProjection = Matrix4x4f::identity;
    // The light's command-buffer events around its map (0 before, 1 after); null runs none.
    void (*lightEvent)(const LightRecord& light, int event) = nullptr;
};

// The job of one header: the draws of its casters (a caster whose materials have no shadow-caster
// pass neither draws nor grows the caster bounds), then the map's views: cascades, their atlas
// matrices and each caster's cascade mask for a directional light, the cube faces of a point
// light, the spot view and its world-to-shadow matrix. Runs on a job worker.
void ShadowMapJob(void* header, UInt32 index = 0);

// The device command: binds the header's map and draws the casters once per cube face, once per
// cascade tile or once for a spot light, with the light's shadow constants.
void RenderShadowMapCommand(GfxDeviceAsyncCommandArg* header);

// The casters of one view (a cascade index, 0 for spot lights and cube faces) whose mask has the
// cascade's bit, sorted by material state and depth and drawn batched with their shadow-caster
// passes; returns the number of keys drawn.
int RenderShadowCasters(ShadowMapJobHeader& header, int cascadeIndex, ShaderPassContext& context);

struct ShadowMapFilterInputs
{
    bool useScreenSpaceShadows = true;
    bool alwaysFilterShadowMaps = false;
    bool neverFilterShadowMaps = false;
};
// 1 (bilinear, for comparison filtering) for a shadow-map format read through screen-space shadows
// or with soft shadows, unless the device never filters; always when it always filters; else 0.
int ShadowMapFilterMode(int format, int shadowType, const ShadowMapFilterInputs& inputs);

// The texture the light's casters are drawn into, or null when none could be created: the light is
// then drawn without its shadow map. The shadow-map job is waited for before anything else, so
// that no result of it is still being written when a failure drops the header.
RenderTexture* RenderShadowMap(ShadowMapJobHeader& header, const ShadowMapFilterInputs& filter,
                               GfxAsyncCommandFunc* command);

// One caster pass to draw into a shadow view: ordered by material state first (fewer state
// changes, longer batches) and by depth second.
struct ShadowCasterSortKey
{
    // Bits 0-13 the quantised depth, bits 16-31 the caster's sort group.
    UInt32 depthAndGroup = 0;
    // Bits 0-30 the material's state hash, bit 31 the caster's two-sided flag.
    UInt32 stateAndTwoSided = 0;
    int drawIndex = 0;
    int passIndex = 0;
};
// The key of a caster pass whose bounds are centred at center (depth under the camera's shadow
// world-to-clip matrix, clamped to 0..1).
ShadowCasterSortKey MakeShadowCasterSortKey(const Matrix4x4f& shadowWorldToClip, const Vector3f& center, int sortGroup,
                                            UInt32 stateHash, bool twoSided, int drawIndex, int passIndex);
// Ascending by the state word, then by the depth word, both unsigned.
void SortShadowCasterKeys(ShadowCasterSortKey* keys, int count);
