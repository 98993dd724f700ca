#pragma once
// Intermediate renderers: renderer objects made for one frame (or one camera's render) by immediate
// draws and canvases. They join the renderer scene's intermediate list, or a camera's own, so that
// culling, sorting and the render loops treat them like any renderer; clearing the list destroys
// them. A canvas draws each group of its batches through one CanvasBatchIntermediateRenderer,
// taken from a pool and drawing every batch from the canvas's shared buffers.
//
//   CanvasBatchIntermediateRenderer* r = CanvasBatchIntermediateRenderer::Create(&canvasList, vb, decl, stride,
//       ib, world, drawOrder, centre, extents, material, layer, 0, false, camera);
//   r->AddBatch(range, nullptr);
//
// Main thread only.

#include "Runtime/Core/Kernel/Containers/List.h"
#include "Runtime/Core/Kernel/Containers/dynamic_array.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Rendering/BaseRenderer.h"

class Camera;
class GfxBuffer;
class ShaderPropertySheet;
class VertexDeclaration;
class MinMaxAABB;

class IntermediateRenderer : public BaseRenderer
{
public:
    IntermediateRenderer();
    ~IntermediateRenderer() override;

    // Material, layer (32 or more becomes 0), shadow flags, world matrix with its transform type,
    // local and world bounds; the renderer counts as visible and its transform as current.
    void Initialize(const Matrix4x4f& worldMatrix, const AABB& localBounds, Orvex::Material* material, int layer,
                    int castShadows, bool receiveShadows);

    int GetLayer() const override { return m_Layer; }
    int GetMaterialCount() const override { return 1; }
    PPtr<Orvex::Material> GetMaterial(int index) const override { return m_Material; }
    // The transform is fixed at creation.
    void UpdateTransformInfo() override {}
    UInt32 GetLayerMask() const { return 1U << m_Layer; }
    // Frees what the renderer kept for its draws.
    virtual void ReleasePerDrawData() = 0;

    // Allocated under the renderer label; kinds from a pool define their own.
    static void* operator new(size_t size);
    static void operator delete(void* block);

protected:
    PPtr<Orvex::Material> m_Material;
    int m_Layer;
};

class CanvasBatchIntermediateRenderer : public IntermediateRenderer
{
public:
    struct Batch
    {
        DrawBuffersRange range;
        const ShaderPropertySheet* properties; // null: none
    };

    // A pooled renderer over the canvas's buffers, in `canvasList` when given (the canvas's own
    // renderers), in the camera's intermediate list when a camera is given, else the scene's.
    static CanvasBatchIntermediateRenderer*
    Create(List<CanvasBatchIntermediateRenderer>* canvasList, GfxBuffer* vertexBuffer, VertexDeclaration* declaration,
           int vertexStride, GfxBuffer* indexBuffer, const Matrix4x4f& worldMatrix, int batchDrawOrder,
           const Vector3f& centre, const Vector3f& extents, Orvex::Material* material, int layer, int castShadows,
           bool receiveShadows, Camera* camera);
    // The canvas's side: nothing for an empty box (no renderer), else Create with its centre and
    // extents and the sorting value of the deciding canvas's layer value and order.
    static CanvasBatchIntermediateRenderer*
    CreateForCanvasBox(List<CanvasBatchIntermediateRenderer>* canvasList, GfxBuffer* vertexBuffer,
                       VertexDeclaration* declaration, int vertexStride, GfxBuffer* indexBuffer,
                       const Matrix4x4f& worldMatrix, int batchDrawOrder, const MinMaxAABB& box,
                       Orvex::Material* material, int layer, int sortingLayerValue, int sortingOrder, Camera* camera);
    // ((layer value + 32768) << 16) + (order + 32768), modulo 2^32.
    static UInt32 ComputeCanvasSortingValue(int sortingLayerValue, int sortingOrder);

    ~CanvasBatchIntermediateRenderer() override;

    void AddBatch(const DrawBuffersRange& range, const ShaderPropertySheet* properties);
    // The canvas the renderer was made from goes away (or drops its buffers): the renderer leaves
    // the canvas's list and draws nothing from then on.
    void DetachFromCanvas();
    int GetBatchCount() const { return int(m_Batches.size()); }
    void SetSortingValue(UInt32 value) { m_SortingKey = value; }

    // Every batch in order: its properties when it has some, then one draw of its range.
    void RenderSubset(int subsetIndex, const VertexInputBindings* channels) override;
    SInt16 GetSortPriority() const override { return SInt16(m_BatchDrawOrder); }
    void ReleasePerDrawData() override { m_Batches.clear(); }

    static void* operator new(size_t size);
    static void operator delete(void* block);

private:
    CanvasBatchIntermediateRenderer();

    ListNode<CanvasBatchIntermediateRenderer> m_CanvasNode;
    int m_BatchDrawOrder;
    GfxBuffer* m_VertexBuffer;
    GfxBuffer* m_IndexBuffer;
    int m_VertexStride;
    VertexDeclaration* m_VertexDeclaration;
    dynamic_array<Batch> m_Batches;
};

// The pools of the intermediate renderers ("CanvasBatchIntermediateRenderer",
// "MeshIntermediateRenderer"), from runtime start-up to shutdown.
class PoolAllocator;
PoolAllocator& GetCanvasBatchIntermediateRendererPool();
PoolAllocator& GetMeshIntermediateRendererPool();
