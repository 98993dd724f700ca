#pragma once
// The render loop of one camera: the culled visible renderers become sortable render objects, one
// per material slot, split at render queue 2500 into an opaque and a transparent list; the camera's
// rendering path (RenderPaths.h: forward, vertex-lit, deferred lighting and deferred shading) draws
// the opaque list, then the skybox and the filters after opaque objects come, then the path draws
// the transparent list.
//
//   RenderLoop loop(camera);
//   loop.Run(camera.CalculateRenderingPath(), results, context);
//
// Main thread only.

#include "Runtime/Core/Kernel/Containers/dynamic_array.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/SphericalHarmonicsL2.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Rendering/CullResults.h"

#include <utility>

class Camera;
class RenderTexture;
class Shader;
struct ShaderPassContext;
class ShaderPropertySheet;
namespace Orvex
{
class Material;
}

const int kOpaqueQueueLast = 2500;
const int kTransparentQueueLast = 5000;
// The sub-shader word: bit 15 an odd negative scale, bits 0-14 the sub-shader index (none yet:
// 0x7FFF).
const UInt16 kSubShaderIndexMask = 0x7FFF;
const UInt16 kSubShaderNegativeScale = 0x8000;

struct RenderObject
{
    Orvex::Material* material = nullptr;
    SInt16 renderQueue = 0;
    UInt16 subsetIndex = 0;
    UInt16 subShaderIndex = kSubShaderIndexMask;
    UInt16 materialSlot = 0;
    UInt16 lightmapIndex = 0xFFFF;
    UInt16 lightmapIndexDynamic = 0xFFFF;
    SInt32 batchGroup = 0;
    // Minus the squared distance to the bounds centre, or the view depth with view-depth sorting;
    // less the renderer's sort distance bias.
    float distance = 0.0F;
    float viewDepth = 0.0F;
    const VisibleNode* visibleNode = nullptr;
    Shader* shader = nullptr;
    SInt16 sortPriority = 0;
    UInt32 sortingValue = 0;
};

// One drawn pass of a render object, as the forward loop sorts them.
struct ForwardPassItem
{
    enum : UInt32
    {
        kPassIndexMask = 0xFF,
        kLightModeShift = 8,
        kFirstPass = 1U << 24,
        kSeveralPasses = 1U << 25,
    };
    const void* pass = nullptr;
    int object = 0;
    UInt32 packed = 0;
};

// Sort orders of the forward loop's pass items (true when a goes first).
bool ForwardOpaqueLess(const RenderObject* objects, const ForwardPassItem& a, const ForwardPassItem& b,
                       bool coarseDistance);
bool ForwardTransparentLess(const RenderObject* objects, const ForwardPassItem& a, const ForwardPassItem& b,
                            bool coarseDistance);

// The forward loop's order of one list's pass items (opaque or transparent).
struct ForwardPassItemOrder
{
    const RenderObject* objects;
    bool coarseDistance;
    bool opaque;
    bool operator()(const ForwardPassItem& a, const ForwardPassItem& b) const
    {
        return opaque ? ForwardOpaqueLess(objects, a, b, coarseDistance)
                      : ForwardTransparentLess(objects, a, b, coarseDistance);
    }
};

// A sort item of the replacement pass.
struct ReplacementSortItem
{
    UInt32 sortKey = 0;
    int nodeIndex = 0;
    int subShaderIndex = 0;
    Shader* shader = nullptr;
    int materialSlot = 0;
    float lodFade = 0.0F;
    UInt32 sortingValue = 0;
    SInt16 sortPriority = 0;
};
// Ascending sorting value, ascending key, then the higher sort priority first.
bool ReplacementSortLess(const ReplacementSortItem& a, const ReplacementSortItem& b);

// The sub-shader a material's shader draws with: without a replacement its active one; with a
// replacement but no tag (tagID < 0) the replacement's first; otherwise the replacement's first
// sub-shader whose tag has tagValue (when negative: the value the shader's active sub-shader gives
// the tag). -1 when there is none.
int GetReplacementSubShaderIndex(const Shader* shader, const Shader* replacement, int tagID, int tagValue);

// Whether a pass of the light mode is drawn for an object (the forward loop's pass filter).
bool IsForwardPassUsed(bool softVegetationOn, bool passNeedsSoftVegetation, int lightMode, bool lightmapped,
                       bool rgbmLightmaps, bool vertexLit, bool hasPixelLights);

// The seven SH vectors of an object's light probe into the sheet.
void SetObjectSHParams(ShaderPropertySheet& sheet, const SphericalHarmonicsL2& probe);

class RenderLoop
{
public:
    explicit RenderLoop(Camera& camera);
    RenderLoop(const RenderLoop&) = delete;
    RenderLoop& operator=(const RenderLoop&) = delete;

    void Run(int renderingPath, CullResults& results, ShaderPassContext& context);
    // Builds both lists from the cull results.
    void Prepare(const CullResults& results);

    Camera& GetCamera() const { return *m_Camera; }
    void SetCamera(Camera& camera) { m_Camera = &camera; }
    dynamic_array<RenderObject>& GetOpaqueObjects() { return m_Opaque; }
    dynamic_array<RenderObject>& GetTransparentObjects() { return m_Transparent; }
    const Matrix4x4f& GetWorldToCamera() const { return m_WorldToCamera; }
    CullResults* GetCullResults() const { return m_Results; }
    int GetRenderingPath() const { return m_RenderingPath; }
    int GetFirstQueue() const { return m_FirstQueue; }
    int GetLastQueue() const { return m_LastQueue; }
    // A replacement shader draws this run.
    bool HasReplacement() const { return m_HasReplacement; }

    // The targets the path loops publish for command buffers (kTargetSlotCount of them: the deferred
    // loops' G-buffer, light buffer and depth textures; slots 3 to 14 are the built-in render targets
    // command buffers name, RenderingCommandBuffer.h): slot 1 always answers the device's current
    // colour target (nothing is stored there); indices outside answer null and are not stored.
    // ReleaseTemporaries gives back the temporaries of this run (AddTemporary) as they came, hands
    // every other published target back to the temporary pool, clears the slots and releases the
    // grab-pass temporaries.
    static const int kTargetSlotCount = 15;
    void SetTargetSlot(int index, RenderTexture* texture);
    RenderTexture* GetTargetSlot(int index) const;
    // A temporary texture of this run, given back (to the temporary pool, or destroyed when it did
    // not come from one) when the run ends.
    void AddTemporary(RenderTexture* texture, bool pooled);
    void ReleaseTemporaries();

    // What a deferred loop leaves for the objects drawn after it: the texture their depth goes to
    // (a real depth texture when depthIsTexture, else a colour target drawn with the camera
    // target's depth surface) and its depth-normals texture. Cleared at every run.
    void SetDeferredDepthTextures(RenderTexture* depth, RenderTexture* depthNormals, bool depthIsTexture);
    RenderTexture* GetDeferredDepthTexture() const { return m_DeferredDepth; }
    RenderTexture* GetDeferredDepthNormalsTexture() const { return m_DeferredDepthNormals; }
    // The opaque objects a deferred loop could not draw, through the forward object loop without
    // dynamic batching between them (fog off around it when fogOff), then into the deferred depth
    // textures.
    void DrawDeferredLeftovers(dynamic_array<RenderObject>& leftovers, bool fogOff, ShaderPassContext& context);
    // Nothing without a deferred loop's depth texture or without objects. The transparent list
    // (not deferredLeftovers) is drawn into the loop's depth texture by its shadow-caster passes
    // when the camera asks for depth and the loop made that texture; both lists go into the
    // depth-normals texture through "Hidden/Camera-DepthNormalTexture" when the camera asks for
    // depth-normals. The camera's target and matrices are set again after each.
    void RenderLateObjectsIntoDepthTextures(const dynamic_array<RenderObject>& objects, bool deferredLeftovers,
                                            ShaderPassContext& context);

private:
    Camera* m_Camera;
    CullResults* m_Results = nullptr;
    Matrix4x4f m_WorldToCamera;
    Vector3f m_CameraPosition = Vector3f::zero;
    bool m_SortByViewDepth = false;
    bool m_HasReplacement = false;
    int m_RenderingPath = 1;
    int m_FirstQueue = 0;
    int m_LastQueue = 0;
    dynamic_array<RenderObject> m_Opaque;
    dynamic_array<RenderObject> m_Transparent;
    RenderTexture* m_TargetSlots[kTargetSlotCount] = {};
    dynamic_array<std::pair<RenderTexture*, bool>> m_Temporaries;
    RenderTexture* m_DeferredDepth = nullptr;
    RenderTexture* m_DeferredDepthNormals = nullptr;
    bool m_DeferredDepthIsTexture = false;
};

// How the forward object loop draws one list of render objects with the passes of their shaders.
struct ForwardListOptions
{
    // The opaque list (else the transparent one): its sort order and camera events.
    bool opaque = true;
    // The list is the first to draw into the camera's target, which is cleared first.
    bool clearTarget = false;
    // Objects batch only within their batch groups.
    bool noDynamicBatching = false;
    // Only vertex-lit sub-shaders draw (the vertex-lit path).
    bool vertexLitOnly = false;
};
void RenderForwardObjects(RenderLoop& loop, dynamic_array<RenderObject>& objects, const ForwardListOptions& options,
                          ShaderPassContext& context);

// The transparent step of the forward and deferred paths: the forward object loop over the
// transparent list.
void RenderForwardTransparentObjects(RenderLoop& loop, ShaderPassContext& context);

// A deferred path's loop over the opaque list: false when it cannot run (the whole list is then
// drawn forward); otherwise it keeps in leftovers what it cannot draw.
typedef bool (*DeferredOpaqueLoop)(RenderLoop& loop, dynamic_array<RenderObject>& leftovers,
                                   ShaderPassContext& context);
// The opaque step of a deferred path: its loop, then its leftovers forward (fog off around them when
// leftoversFogOff); without the loop the forward object loop draws the list into the cleared target.
void RenderDeferredOpaqueObjects(RenderLoop& loop, DeferredOpaqueLoop renderDeferred, bool leftoversFogOff,
                                 ShaderPassContext& context);
