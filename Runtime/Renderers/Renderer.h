#pragma once
// Renderer (class 25, abstract): the component base of everything a game object draws. It adds to
// BaseRenderer the stored renderer settings (enabled, shadows, lightmaps, materials, static-batch
// subsets, probes, sorting layer and order), the registration of its node in the renderer scene,
// transform and bounds caching, the visibility messages and per-renderer material overrides.
//
// Registration is deferred: enabling a renderer or loading it links it into a pending queue, and
// ProcessPendingSceneUpdates (before every camera culls, and once per frame) adds or removes the
// queued renderers' scene nodes. Disabling removes the node at once.
//
//   renderer->SetMaterialCount(1);
//   renderer->SetMaterial(material->GetInstanceID(), 0);
//   Renderer::ProcessPendingSceneUpdates(false);
//
// Main thread only.

#include "Runtime/Core/Kernel/Containers/List.h"
#include "Runtime/Objects/GameObject/Component.h"
#include "Runtime/Objects/Serialize/SerializeTraitsMath.h"
#include "Runtime/Rendering/BaseRenderer.h"

class Transform;

class Renderer : public Orvex::Component, public BaseRenderer
{
    ORVEX_DECLARE_OBJECT_CLASS(Renderer, Orvex::Component)
    ORVEX_DECLARE_SERIALIZE

public:
    Renderer(MemoryLabel label, RendererType type);
    ~Renderer() override;

    // --- Object and component ---------------------------------------------------------------------
    void PrepareForDestroy() override;
    void PostLoad(int mode) override;
    void CheckConsistency() override;
    void Reset() override;
    void SupportedMessagesDidChange(UInt32 mask) override;
    void Deactivate(int operation) override;

    // --- BaseRenderer ------------------------------------------------------------------------------
    // Sets the visible flag, runs the event callbacks (kind 0) and sends "OnBecameVisible".
    void BecameVisible() override;
    // Clears the visible flag, sends "OnBecameInvisible" and runs the event callbacks (kind 1).
    void BecameInvisible() override;
    int GetLayer() const override;
    void UpdateTransformInfo() override;
    int GetMaterialCount() const override { return int(m_Materials.size()); }
    // No range check: callers keep the index below GetMaterialCount.
    PPtr<Orvex::Material> GetMaterial(int index) const override { return m_Materials[index]; }
    int GetSubsetIndex(int materialIndex) const override
    {
        return m_SubsetIndices.empty() ? materialIndex : int(m_SubsetIndices[materialIndex]);
    }
    void SetSceneHandle(int handle) override { m_SceneHandle = handle; }
    void SendWillRenderObject() override;

    // Derived kinds compute their local bounds here.
    virtual void UpdateLocalAABB() {}

    // --- Scene registration ------------------------------------------------------------------------
    bool IsInScene() const { return m_SceneHandle != -1; }
    int GetSceneHandle() const { return m_SceneHandle; }
    bool ShouldBeInScene() const;
    void UpdateSceneRegistration();
    void AddToScene();
    void RemoveFromScene();
    // Links the renderer into the pending queue, or removes its node at once when it should not be
    // in the scene.
    void QueueSceneRegistration();
    bool IsQueuedForSceneUpdate() const { return m_PendingNode.IsInList(); }
    // The queued renderers' registrations; with includeDeferred also those queued again during the
    // last run.
    static void ProcessPendingSceneUpdates(bool includeDeferred);

    // --- Settings ----------------------------------------------------------------------------------
    bool GetEnabled() const { return m_Enabled; }
    void SetEnabled(bool enabled);
    void SetMaterialCount(int count);
    // Stores the material in the slot directly (no check, no notification).
    void SetMaterial(SInt32 materialInstanceID, int index) { m_Materials[index].SetInstanceID(materialInstanceID); }
    // The renderer's own copy of the material of the slot (made on first request).
    Orvex::Material* MakeMaterialInstance(int index, bool quiet);
    void SetSubsetIndex(int index, int subset);
    void ClearSubsetIndices();
    const dynamic_array<UInt32>& GetSubsetIndices() const { return m_SubsetIndices; }
    bool IsStaticBatched() const { return !m_SubsetIndices.empty(); }
    void SetStaticBatchRoot(Transform* root);
    ShaderPropertySheet& GetOrCreateCustomProperties();
    void ClearCustomProperties();
    bool IsVisibleToAnyCamera() const { return m_IsVisible; }
    // The transform drawn with: a statically batched renderer's root (null: identity), else its own.
    Transform* GetTransformForRendering() const;
    void MarkBoundsDirty();

    SInt32 GetSortingLayerID() const { return m_SortingLayerID; }
    void SetSortingLayerID(SInt32 id);
    SInt16 GetSortingOrder() const { return m_SortingOrder; }
    void SetSortingOrder(SInt16 order);
    SInt16 GetSortingLayerValue() const { return m_SortingLayerValue; }
    // ((layer value + 32768) << 16) | (order + 32768).
    static UInt32 ComputeSortingKey(int layerValue, int order);

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer);

    static void InitializeClass();
    static void CleanupClass();

protected:
    void RefreshSceneNode();
    void SyncSubsetIndicesToMaterials();
    void UpdateSortingLayerValue();

private:
    static void OnTransformChangedMessage(Object* receiver, int messageID, MessageData& data);
    static void OnLayersChangedMessage(Object* receiver, int messageID, MessageData& data);
    void LinkIntoPendingQueue();

    int m_SceneHandle;
    dynamic_array<PPtr<Orvex::Material>> m_Materials;
    dynamic_array<UInt32> m_SubsetIndices;
    PPtr<Transform> m_StaticBatchRoot;
    ListNode<Renderer> m_PendingNode;
    bool m_Enabled;
    SInt32 m_SortingLayerID;
    SInt16 m_SortingOrder;
    SInt16 m_SortingLayerValue;
};

template<typename TransferFunction>
void Renderer::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Enabled, "m_Enabled");
    transfer.Align();
    transfer.Transfer(m_CastShadows, "m_CastShadows");
    bool receiveShadows = m_ReceiveShadows != 0;
    transfer.Transfer(receiveShadows, "m_ReceiveShadows");
    transfer.Align();
    m_ReceiveShadows = receiveShadows ? 1 : 0;
    transfer.Transfer(m_LightmapIndex, "m_LightmapIndex", 0x800001);
    transfer.Transfer(m_LightmapIndexDynamic, "m_LightmapIndexDynamic", 0x800001);
    transfer.Transfer(m_LightmapTilingOffset, "m_LightmapTilingOffset", 0x800001);
    transfer.Transfer(m_LightmapTilingOffsetDynamic, "m_LightmapTilingOffsetDynamic", 0x800001);
    transfer.Transfer(m_Materials, "m_Materials");
    transfer.Transfer(m_SubsetIndices, "m_SubsetIndices", kHiddenPartMetaFlag);
    transfer.Transfer(m_StaticBatchRoot, "m_StaticBatchRoot", kHiddenPartMetaFlag);
    // Stored as a flag: usage 1 is "on", every other usage "off".
    bool useLightProbes = m_LightProbeUsage == 1;
    transfer.Transfer(useLightProbes, "m_UseLightProbes");
    transfer.Align();
    if constexpr (TransferFunction::IsReading() || TransferFunction::IsRemapping())
        m_LightProbeUsage = useLightProbes ? 1 : 0;
    transfer.Transfer(m_ReflectionProbeUsage, "m_ReflectionProbeUsage");
    transfer.Transfer(m_ProbeAnchor, "m_ProbeAnchor");
    transfer.Align();
    transfer.Transfer(m_SortingLayerID, "m_SortingLayerID", kHiddenPartMetaFlag);
    transfer.Transfer(m_SortingOrder, "m_SortingOrder", kHiddenPartMetaFlag);
    transfer.Align();
}
