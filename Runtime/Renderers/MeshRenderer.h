#pragma once
// MeshRenderer (class 23): draws the mesh its game object's MeshFilter gives it, one sub-mesh per
// material slot. It caches the resolved mesh, is one of the mesh's users (so that mesh edits and
// deletion reach it), takes its bounds from the mesh and hands the mesh's GPU data to the render
// loops through its render node.
//
//   Orvex::GameObject& tile = ...;      // with a MeshFilter holding the quad
//   MeshRenderer* renderer = tile.QueryComponent<MeshRenderer>();
//   renderer->SetMaterialCount(1);
//   renderer->SetMaterial(material->GetInstanceID(), 0);

#include "Runtime/Renderers/Renderer.h"

class Mesh;

class MeshRenderer : public Renderer
{
    ORVEX_DECLARE_OBJECT_CLASS(MeshRenderer, Renderer)
    ORVEX_DECLARE_SERIALIZE

public:
    explicit MeshRenderer(MemoryLabel label);
    ~MeshRenderer() override;

    void PrepareForDestroy() override;
    void PostLoad(int mode) override;
    void UpdateLocalAABB() override;

    // --- BaseRenderer ---------------------------------------------------------------------------
    bool CanBeBatched() const override { return true; }
    void RenderBatch(const BatchInstance* instances, int count, const VertexInputBindings* channels,
                     bool dynamicBatchingAllowed = true) override;
    void RenderSubset(int subsetIndex, const VertexInputBindings* channels) override;
    int AddRenderNode(RenderNodeQueue& queue, int wordA, int wordB, int tagID) override;
    // The cached mesh's instance ID while statically batched, else 0.
    int GetStaticBatchMeshID() const override;
    // The cached mesh, unless the renderer is statically batched or has additional streams.
    Mesh* GetTextureBatchMesh() const override;
    // The cached mesh's mesh index, 0 without a mesh.
    int GetMeshID() const override;

    // Stores the mesh the MeshFilter gives and resolves it.
    void SetMeshReference(PPtr<Mesh> mesh);
    PPtr<Mesh> GetMeshReference() const { return m_MeshReference; }
    Mesh* GetMeshPtr() const { return m_CachedMesh; }
    Mesh* GetStaticBatchMesh() const { return IsStaticBatched() ? m_CachedMesh : nullptr; }
    Mesh* GetAdditionalVertexStreamsMesh() const;
    void SetAdditionalVertexStreams(PPtr<Mesh> mesh) { m_AdditionalVertexStreams = mesh; }

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer);

    static void InitializeClass();

private:
    static void OnMeshChangedMessage(Object* receiver, int messageID, MessageData& data);
    static void OnMeshDeletedMessage(Object* receiver, int messageID, MessageData& data);
    void UpdateCachedMesh();

    ListNode<Object> m_MeshUserNode;
    Mesh* m_CachedMesh;
    PPtr<Mesh> m_MeshReference;
    PPtr<Mesh> m_AdditionalVertexStreams;
};

template<typename TransferFunction>
void MeshRenderer::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_AdditionalVertexStreams, "m_AdditionalVertexStreams", kHiddenPartMetaFlag);
}
