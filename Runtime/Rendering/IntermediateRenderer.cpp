/*
 * Builds short-lived renderers with a fixed transform and hands them to a camera's or the scene's
 * intermediate list, which owns them from then on. Canvas renderers take their memory from a pool
 * that exists between runtime start-up and clean-up, and also sit in a list of their canvas, which
 * does not own them. The usual path is to create the renderer, add batches, let the render loop
 * call RenderSubset, then clear the owning list. A canvas that goes away first detaches its
 * renderers, which stay in the owning list but draw nothing.
 */
#include "Runtime/Rendering/IntermediateRenderer.h"

#include "Runtime/Core/Kernel/Memory/Memory.h"
#include "Runtime/Core/Kernel/Memory/PoolAllocator.h"
#include "Runtime/Core/Kernel/Startup/RuntimeInitializeAndCleanup.h"
#include "Runtime/Core/Kernel/Threads/ThreadSharedObject.h"
#include "Runtime/Core/Math/Geometry/AABBUtility.h"
#include "Runtime/Core/Math/Geometry/MinMaxAABB.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Rendering/Camera.h"
#include "Runtime/Rendering/RendererScene.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

#include <limits>

namespace IntermediateRendererDetail
{
PoolAllocator* s_CanvasPool = nullptr;
PoolAllocator* s_MeshPool = nullptr;
const size_t kPoolChunkBytes = 65536;

void CreateIntermediateRendererPools(void*)
{
    s_CanvasPool = ORVEX_NEW(PoolAllocator, kMemPoolAlloc)(true, "CanvasBatchIntermediateRenderer",
                                                           sizeof(CanvasBatchIntermediateRenderer), kPoolChunkBytes,
                                                           kMemRenderer, alignof(CanvasBatchIntermediateRenderer));
    // The block size is a fixed 256 bytes at 16-byte alignment, not a sizeof, so a type allocated
    // here has to fit both. A 65536-byte chunk holds at most 256 such blocks.
    s_MeshPool = ORVEX_NEW(PoolAllocator, kMemPoolAlloc)(true, "MeshIntermediateRenderer", 256, kPoolChunkBytes,
                                                         kMemRenderer, 16);
}

void DestroyIntermediateRendererPools(void*)
{
    // The scene's per-frame renderers live in these pools: they go first, whichever of the two
    // is cleaned up first.
    if (RendererScene* scene = GetRendererScenePtr())
        scene->ClearIntermediateRenderers(0);
    ORVEX_DELETE(s_CanvasPool, kMemPoolAlloc);
    ORVEX_DELETE(s_MeshPool, kMemPoolAlloc);
    // The null pointer is what the canvas renderer's operator delete tests, so a renderer deleted
    // after this point does not touch the destroyed pool.
    s_CanvasPool = nullptr;
    s_MeshPool = nullptr;
}

RuntimeInitializeAndCleanup s_PoolRegistration(&CreateIntermediateRendererPools, &DestroyIntermediateRendererPools);
} // namespace IntermediateRendererDetail

// Dereferences the pool pointer unchecked: call it only between runtime start-up and clean-up. The
// mesh pool below has the same precondition.
PoolAllocator& GetCanvasBatchIntermediateRendererPool()
{
    return *IntermediateRendererDetail::s_CanvasPool;
}

PoolAllocator& GetMeshIntermediateRendererPool()
{
    return *IntermediateRendererDetail::s_MeshPool;
}

// --- IntermediateRenderer -----------------------------------------------------------------------------

IntermediateRenderer::IntermediateRenderer() : BaseRenderer(kRendererIntermediate), m_Layer(0)
{
    m_CustomProperties = ORVEX_NEW(ShaderPropertySheet, kMemShader)(kMemShader);
}

IntermediateRenderer::~IntermediateRenderer()
{
    m_IsVisible = false;
}

void IntermediateRenderer::Initialize(const Matrix4x4f& worldMatrix, const AABB& localBounds, Orvex::Material* material,
                                      int layer, int castShadows, bool receiveShadows)
{
    m_Material = PPtr<Orvex::Material>(material);
    // GetLayerMask shifts 1U by the layer, and a shift by a negative count or by 32 and more is
    // undefined, so values outside 0 to 31 are stored as 0.
    m_Layer = layer >= 0 && layer < 32 ? layer : 0;
    m_CastShadows = UInt8(castShadows);
    m_ReceiveShadows = receiveShadows ? 1 : 0;
    m_TransformInfo.worldMatrix = worldMatrix;
    m_TransformInfo.transformType = int(ComputeTransformType(worldMatrix, 1e-5F));
    m_TransformInfo.localAABB = localBounds;
    // The world bounds are worked out here once. UpdateTransformInfo does nothing for these
    // renderers, so a matrix changed later would not reach them.
    TransformAABB(localBounds, worldMatrix, m_TransformInfo.worldAABB);
    m_IsVisible = true;
    // Both flags are cleared because the matrix and the bounds were just filled in directly.
    m_TransformDirty = false;
    m_BoundsDirty = false;
}

void* IntermediateRenderer::operator new(size_t size)
{
    return ORVEX_MALLOC_ALIGNED(kMemRenderer, size, alignof(IntermediateRenderer));
}

void IntermediateRenderer::operator delete(void* block)
{
    ORVEX_FREE(kMemRenderer, block);
}

// --- CanvasBatchIntermediateRenderer ------------------------------------------------------------------

CanvasBatchIntermediateRenderer::CanvasBatchIntermediateRenderer()
    : m_CanvasNode(this), m_BatchDrawOrder(0), m_VertexBuffer(nullptr), m_IndexBuffer(nullptr), m_VertexStride(0),
      m_VertexDeclaration(nullptr), m_Batches(kMemRenderer)
{
}

// The canvas's list links to a node inside this object, so the node has to leave before the memory
// returns to the pool. This is how clearing a camera's list also empties the canvas's.
CanvasBatchIntermediateRenderer::~CanvasBatchIntermediateRenderer()
{
    m_CanvasNode.RemoveFromList();
}

void* CanvasBatchIntermediateRenderer::operator new(size_t size)
{
    return GetCanvasBatchIntermediateRendererPool().Allocate(size);
}

void CanvasBatchIntermediateRenderer::operator delete(void* block)
{
    // Tests the pointer itself instead of calling the getter, which would dereference null once
    // the pools are gone.
    if (IntermediateRendererDetail::s_CanvasPool != nullptr)
        IntermediateRendererDetail::s_CanvasPool->Deallocate(block);
}

CanvasBatchIntermediateRenderer* CanvasBatchIntermediateRenderer::Create(
    List<CanvasBatchIntermediateRenderer>* canvasList, GfxBuffer* vertexBuffer, VertexDeclaration* declaration,
    int vertexStride, GfxBuffer* indexBuffer, const Matrix4x4f& worldMatrix, int batchDrawOrder, const Vector3f& centre,
    const Vector3f& extents, Orvex::Material* material, int layer, int castShadows, bool receiveShadows, Camera* camera)
{
    // The class's own operator new takes the block from the pool.
    CanvasBatchIntermediateRenderer* renderer = new CanvasBatchIntermediateRenderer();
    if (canvasList != nullptr)
        canvasList->PushBack(renderer->m_CanvasNode);
    renderer->m_VertexBuffer = vertexBuffer;
    renderer->m_VertexDeclaration = declaration;
    renderer->m_VertexStride = vertexStride;
    renderer->m_IndexBuffer = indexBuffer;
    renderer->m_BatchDrawOrder = batchDrawOrder;
    renderer->Initialize(worldMatrix, AABB(centre, extents), material, layer, castShadows, receiveShadows);
    // The list that takes the renderer also destroys it, so the returned pointer is good only
    // until that list is cleared. Callers must not delete it.
    RendererScene::AddIntermediateNode(camera != nullptr ? camera->GetIntermediateRenderers()
                                                         : GetRendererScene().GetIntermediateRenderers(),
                                       *renderer);
    return renderer;
}

UInt32 CanvasBatchIntermediateRenderer::ComputeCanvasSortingValue(int sortingLayerValue, int sortingOrder)
{
    // The layer fills the upper 16 bits and the order the lower, so the layer decides first and
    // the order breaks ties. Adding 32768 keeps negative values sorting below positive ones: layer
    // -1 with order 2 gives (32767 << 16) + 32770 = 0x7FFF8002, and 0 with 0 gives 0x80008000. An
    // order above 32767 carries into the layer half.
    return (UInt32(sortingLayerValue + 32768) << 16) + UInt32(sortingOrder + 32768);
}

CanvasBatchIntermediateRenderer* CanvasBatchIntermediateRenderer::CreateForCanvasBox(
    List<CanvasBatchIntermediateRenderer>* canvasList, GfxBuffer* vertexBuffer, VertexDeclaration* declaration,
    int vertexStride, GfxBuffer* indexBuffer, const Matrix4x4f& worldMatrix, int batchDrawOrder, const MinMaxAABB& box,
    Orvex::Material* material, int layer, int sortingLayerValue, int sortingOrder, Camera* camera)
{
    // An empty box is the largest float (or infinity) on every axis of its minimum, or its negative
    // on every axis of its maximum.
    const Vector3f& minimum = box.m_Min;
    const Vector3f& maximum = box.m_Max;
    const float largest = std::numeric_limits<float>::max();
    const auto allAtLeast = [](const Vector3f& v, float m) { return v.x >= m && v.y >= m && v.z >= m; };
    const auto allAtMost = [](const Vector3f& v, float m) { return v.x <= m && v.y <= m && v.z <= m; };
    // All three axes have to be at the limit, so a flat box still counts: (0,0,0) to (2,4,0) gives
    // centre (1,2,0) and extents (1,2,0).
    if (allAtLeast(minimum, largest) || allAtMost(maximum, -largest))
        return nullptr;
    CanvasBatchIntermediateRenderer* renderer =
        Create(canvasList, vertexBuffer, declaration, vertexStride, indexBuffer, worldMatrix, batchDrawOrder,
               (minimum + maximum) * 0.5F, (maximum - minimum) * 0.5F, material, layer, 0, false, camera);
    renderer->SetSortingValue(ComputeCanvasSortingValue(sortingLayerValue, sortingOrder));
    return renderer;
}

void CanvasBatchIntermediateRenderer::AddBatch(const DrawBuffersRange& range, const ShaderPropertySheet* properties)
{
    // The range is copied but the property sheet is kept by pointer, so the sheet must live until
    // the batches are cleared or the renderer is destroyed.
    m_Batches.push_back(Batch{range, properties});
}

void CanvasBatchIntermediateRenderer::DetachFromCanvas()
{
    m_CanvasNode.RemoveFromList();
    m_Batches.clear();
    // RenderSubset returns early on a null vertex buffer, so this one is enough to stop drawing.
    // The others are cleared so that no pointer to the canvas's data remains.
    m_VertexBuffer = nullptr;
    m_IndexBuffer = nullptr;
    m_VertexDeclaration = nullptr;
}

// The subset index is ignored: there is one material, and every batch is drawn with it. Without
// batches the loop draws nothing.
void CanvasBatchIntermediateRenderer::RenderSubset(int, const VertexInputBindings* channels)
{
    GfxDevice* device = GetGfxDevice();
    if (device == nullptr || m_VertexBuffer == nullptr)
        return;
    // One stream description serves all the batches, since they share the vertex buffer and stride
    // and differ only in their range.
    const VertexStreamSource stream = {m_VertexBuffer, UInt32(m_VertexStride)};
    for (const Batch& batch : m_Batches)
    {
        if (batch.properties != nullptr)
            device->SetShaderPropertiesCopied(*batch.properties);
        device->DrawBuffers(m_IndexBuffer, &stream, 1, &batch.range, 1, m_VertexDeclaration, channels);
    }
}
