#pragma once
// BaseRenderer: what culling and the render loops see of anything they draw. Scene renderers (the
// Renderer component and its mesh and sprite kinds) and the render loops' intermediate renderers
// implement it. It keeps the transform information the loops read (world matrix, world and local
// bounds, transform type), refreshed lazily behind two dirty flags, and the per-renderer values a
// render node copies (lightmap data, shadow flags, custom properties, sorting key).
//
//   const AABB& bounds = renderer.GetWorldAABB();          // refreshes when dirty
//   int node = renderer.AddRenderNode(queue, 0, 0, -1);    // one node for this frame
//
// Main thread only.

#include "Runtime/Core/Math/Geometry/AABB.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Vector4.h"
#include "Runtime/Objects/BaseClasses/PPtr.h"

#include <atomic>

class Mesh;
class RenderNodeQueue;
class ShaderPropertySheet;
class Transform;
struct VertexInputBindings;
struct BatchInstance;

namespace Orvex
{
class Material;
}

enum RendererType : UInt8
{
    kRendererMesh = 1,
    kRendererSprite = 4,
    // This type and every higher one are the render loops' intermediate renderers.
    kRendererIntermediate = 10,
};

// Bits of a transform type (Transform::GetLocalToWorldMatrix).
enum RendererTransformTypeBits
{
    kTransformUniformScale = 1,
    kTransformNonUniformScale = 2,
    kTransformOddNegativeScale = 4,
};

// The renderer's place in the world as the render loops read it.
struct RendererTransformInfo
{
    Matrix4x4f worldMatrix;
    AABB worldAABB;
    AABB localAABB;
    int transformType = 0;
};

// Aligned to cache lines: what culling and the render loops read of a renderer (type, dirty marks,
// transform information) then takes exactly two of them.
class alignas(64) BaseRenderer
{
public:
    enum : UInt32
    {
        kDefaultSortingKey = 0x80008000,
        kNoLightmap = 0xFFFF,
    };

    explicit BaseRenderer(RendererType type);
    virtual ~BaseRenderer();
    BaseRenderer(const BaseRenderer&) = delete;
    BaseRenderer& operator=(const BaseRenderer&) = delete;

    // --- The operations the render loops call, in slot order ----------------------------------
    // Draws one sub-mesh or part with the material pass already applied.
    virtual void RenderSubset(int subsetIndex, const VertexInputBindings* channels) = 0;
    // Appends this frame's node; the default fills it from the renderer (RenderNodeQueue::AddRenderer).
    virtual int AddRenderNode(RenderNodeQueue& queue, int wordA, int wordB, int tagID);
    virtual bool CanBeBatched() const { return false; }
    // Draws several instances of this renderer kind at once.
    // Draws a run of instances of one pass; dynamicBatchingAllowed false keeps them separate draws.
    virtual void RenderBatch(const BatchInstance* instances, int count, const VertexInputBindings* channels,
                             bool dynamicBatchingAllowed = true)
    {
    }
    // The mesh a texture batch may draw this renderer's sub-meshes from, on the CPU (see
    // TextureBatching.h); null when the renderer cannot be drawn that way.
    virtual Mesh* GetTextureBatchMesh() const { return nullptr; }
    virtual void BecameVisible() { m_IsVisible = true; }
    virtual void BecameInvisible() { m_IsVisible = false; }
    virtual int GetLayer() const = 0;
    virtual float GetSortDistanceBias() const { return 0.0F; }
    virtual int GetMaterialCount() const = 0;
    // The instance ID of the material of the slot (index below GetMaterialCount).
    virtual PPtr<Orvex::Material> GetMaterial(int index) const = 0;
    virtual int GetSubsetIndex(int materialIndex) const { return materialIndex; }
    virtual int GetStaticBatchMeshID() const { return 0; }
    virtual int GetMeshID() const { return 0; }
    virtual int GetBatchGroup() const { return 0; }
    virtual SInt16 GetSortPriority() const { return 0; }
    // Recomputes world matrix, transform type, local and world bounds.
    virtual void UpdateTransformInfo() = 0;
    // The renderer scene moved this renderer's node (handle -1: no longer in the scene).
    virtual void SetSceneHandle(int handle) {}
    // A camera found the renderer visible and its scene node wants scripts told ("OnWillRenderObject").
    virtual void SendWillRenderObject() {}

    // --- Transform information -------------------------------------------------------------------
    // The world bounds, the transform information refreshed first when either flag is set.
    const AABB& GetWorldAABB();
    const RendererTransformInfo& GetTransformInfo();
    const RendererTransformInfo& GetTransformInfoNoUpdate() const { return m_TransformInfo; }
    bool IsTransformDirty() const { return m_TransformDirty; }
    bool IsBoundsDirty() const { return m_BoundsDirty; }
    void SetTransformDirty()
    {
        m_TransformDirty = true;
        CountDirtyMark();
        if (m_SceneNode >= 0)
            TellSceneOfDirtyMark();
    }
    void SetBoundsDirtyFlag()
    {
        m_BoundsDirty = true;
        CountDirtyMark();
        if (m_SceneNode >= 0)
            TellSceneOfDirtyMark();
    }
    // Grows whenever any renderer's transform or bounds are marked dirty: culling compares it before
    // and after the scripts it calls to learn whether one of them moved something.
    static UInt32 GetDirtyMarkCount() { return s_DirtyMarks.load(std::memory_order_relaxed); }

    // --- Values a render node copies -------------------------------------------------------------
    RendererType GetRendererType() const { return m_RendererType; }
    bool IsVisibleFlagSet() const { return m_IsVisible; }
    UInt8 GetCastShadows() const { return m_CastShadows; }
    void SetCastShadows(UInt8 mode) { m_CastShadows = mode; }
    bool GetReceiveShadows() const { return m_ReceiveShadows != 0; }
    void SetReceiveShadows(bool receive) { m_ReceiveShadows = receive ? 1 : 0; }
    UInt16 GetLightmapIndex() const { return m_LightmapIndex; }
    UInt16 GetLightmapIndexDynamic() const { return m_LightmapIndexDynamic; }
    // The baked lightmap's index (0xFFFF: none) and the realtime lightmap's; loaded with the
    // renderer, shifted by the lightmap settings when scenes are merged or unloaded.
    void SetLightmapIndex(UInt16 index) { m_LightmapIndex = index; }
    void SetLightmapIndexDynamic(UInt16 index) { m_LightmapIndexDynamic = index; }
    const Vector4f& GetLightmapTilingOffset() const { return m_LightmapTilingOffset; }
    const Vector4f& GetLightmapTilingOffsetDynamic() const { return m_LightmapTilingOffsetDynamic; }
    int GetReflectionProbeUsage() const { return m_ReflectionProbeUsage; }
    // 0 off; 1 blend probes, 2 blend probes and the default, 3 simple (the first probe alone).
    void SetReflectionProbeUsage(int usage) { m_ReflectionProbeUsage = usage; }
    int GetLightProbeUsage() const { return m_LightProbeUsage; }
    // 1 interpolates the scene's light probes, 2 reads the probe of the hint's index, 0 none.
    void SetLightProbeUsage(int usage) { m_LightProbeUsage = usage; }
    // Where the renderer's light-probe lookups start: the cell found last (usage 1) or the probe
    // index (usage 2).
    SInt32 GetLightProbeHint() const { return m_LightProbeHint; }
    void SetLightProbeHint(SInt32 hint) { m_LightProbeHint = hint; }
    const PPtr<Transform>& GetProbeAnchor() const { return m_ProbeAnchor; }
    UInt32 GetSortingKey() const { return m_SortingKey; }
    // Per-renderer property overrides, or null; shared with render nodes by reference.
    ShaderPropertySheet* GetCustomProperties() const { return m_CustomProperties; }

protected:
    friend class RendererScene;
    static void CountDirtyMark() { s_DirtyMarks.fetch_add(1, std::memory_order_relaxed); }
    static inline std::atomic<UInt32> s_DirtyMarks{0};

    Vector4f m_LightmapTilingOffset;
    Vector4f m_LightmapTilingOffsetDynamic;
    UInt16 m_LightmapIndex;
    UInt16 m_LightmapIndexDynamic;
    // What culling and the render loops read of every visible renderer lies together, from here to
    // the end of the transform information: 128 bytes from the start of a cache line.
    alignas(64) RendererType m_RendererType;
    UInt8 m_CastShadows;
    UInt8 m_ReceiveShadows;
    bool m_IsVisible;
    SInt32 m_ReflectionProbeUsage;
    bool m_TransformDirty;
    bool m_BoundsDirty;
    RendererTransformInfo m_TransformInfo;
    ShaderPropertySheet* m_CustomProperties;
    UInt32 m_SortingKey;
    SInt32 m_LightProbeUsage;
    SInt32 m_LightProbeHint;
    PPtr<Transform> m_ProbeAnchor;

private:
    // The renderer scene's node that tracks whether this renderer is clean: it hears of every dirty
    // mark and refresh (-1: none; set by the scene alone).
    void TellSceneOfDirtyMark();
    SInt32 m_SceneNode = -1;
};
