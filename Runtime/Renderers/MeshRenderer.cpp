/*
 * Keeps a renderer's cached mesh pointer in step with its mesh reference, and derives bounds, IDs
 * and draws from that pointer. Loading and SetMeshReference both end in UpdateCachedMesh, which
 * swaps the pointer, joins the new mesh's user list and marks transform and bounds dirty. Messages
 * from the mesh then mark the renderer dirty again or clear the pointer. Drawing goes to the
 * shared mesh drawing functions, either for one subset or for a run of instances.
 */
#include "Runtime/Renderers/MeshRenderer.h"

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/GameObject/Transform/Transform.h"
#include "Runtime/Objects/Messages/EngineMessages.h"
#include "Runtime/Objects/Messages/MessageRegistry.h"
#include "Runtime/Objects/Serialize/TransferBackends.h"
#include "Runtime/Renderers/MeshRenderNodes.h"
#include "Runtime/Rendering/MeshDrawing.h"

#include <cmath>

ORVEX_IMPLEMENT_CLASS(MeshRenderer, MeshRenderer, &MeshRenderer::InitializeClass, nullptr, nullptr)
ORVEX_IMPLEMENT_SERIALIZE(MeshRenderer)

MeshRenderer::MeshRenderer(MemoryLabel label)
    : Renderer(label, kRendererMesh), m_MeshUserNode(this), m_CachedMesh(nullptr)
{
}

MeshRenderer::~MeshRenderer()
{
    // The node is a member, so a list that still linked it would be left pointing into freed
    // memory. PrepareForDestroy unlinks it too, and unlinking twice is expected to do nothing.
    m_MeshUserNode.RemoveFromList();
}

void MeshRenderer::InitializeClass()
{
    RegisterMessageHandler(ClassID(MeshRenderer), kOnDidModifyMeshBounds, &MeshRenderer::OnMeshChangedMessage,
                           kNoMessageParameter);
    RegisterMessageHandler(ClassID(MeshRenderer), kOnDidModifyMeshDelete, &MeshRenderer::OnMeshDeletedMessage,
                           kNoMessageParameter);
    RegisterMessageHandler(ClassID(MeshRenderer), kOnDidModifyMesh, &MeshRenderer::OnMeshChangedMessage,
                           kNoMessageParameter);
}

void MeshRenderer::OnMeshChangedMessage(Object* receiver, int, MessageData&)
{
    // Setting both flags makes the next UpdateTransformInfo fetch the matrix again as well as the
    // local box. MarkBoundsDirty also informs the scene if the renderer is in it.
    MeshRenderer* renderer = static_cast<MeshRenderer*>(receiver);
    renderer->SetTransformDirty();
    renderer->MarkBoundsDirty();
}

// Drops only the raw pointer. m_MeshReference stays, so a later UpdateCachedMesh can resolve it
// again.
void MeshRenderer::OnMeshDeletedMessage(Object* receiver, int, MessageData&)
{
    // The mesh empties its list of users itself.
    static_cast<MeshRenderer*>(receiver)->m_CachedMesh = nullptr;
}

void MeshRenderer::PrepareForDestroy()
{
    m_MeshUserNode.RemoveFromList();
    Super::PrepareForDestroy();
}

void MeshRenderer::PostLoad(int mode)
{
    // The base class goes first; it may queue the renderer for the scene, and resolving the mesh
    // afterwards marks the bounds dirty for that registration.
    Super::PostLoad(mode);
    UpdateCachedMesh();
}

void MeshRenderer::SetMeshReference(PPtr<Mesh> mesh)
{
    m_MeshReference = mesh;
    UpdateCachedMesh();
}

void MeshRenderer::UpdateCachedMesh()
{
    // An unchanged mesh returns early, which keeps the subset indices and the place in the user
    // list.
    Mesh* mesh = m_MeshReference.Dereference();
    if (mesh == m_CachedMesh)
        return;
    // A statically batched renderer stops being batched when its mesh changes.
    if (m_CachedMesh != nullptr)
        ClearSubsetIndices();
    // Going from no mesh to a mesh keeps the subset indices; only replacing a mesh that was cached
    // clears them.
    m_CachedMesh = mesh;
    SetTransformDirty();
    MarkBoundsDirty();
    // The one node can sit in one mesh's list at a time, so it leaves the old list before joining
    // the new. With a null mesh it stays unlinked.
    m_MeshUserNode.RemoveFromList();
    if (mesh != nullptr)
        mesh->AddUser(m_MeshUserNode);
}

Mesh* MeshRenderer::GetAdditionalVertexStreamsMesh() const
{
    return m_AdditionalVertexStreams.Dereference();
}

void MeshRenderer::UpdateLocalAABB()
{
    AABB& bounds = m_TransformInfo.localAABB;
    Mesh* mesh = m_CachedMesh;
    if (mesh == nullptr)
    {
        bounds = AABB(Vector3f::zero, Vector3f::zero);
        return;
    }
    if (!IsStaticBatched())
    {
        bounds = mesh->GetLocalAABB();
        return;
    }
    const int subMeshCount = int(mesh->CountSubMeshes());
    // Clamping a subset index needs a last sub-mesh to fall back on, so an empty mesh is dealt
    // with first.
    if (subMeshCount == 0)
    {
        bounds = AABB(Vector3f::zero, Vector3f::zero);
        return;
    }
    // Subset indices past the mesh's sub-meshes read the last one, as the draws do.
    if (GetMaterialCount() == 1)
    {
        bounds = mesh->GetSubMesh(UInt32(ClampSubMeshIndex(*mesh, GetSubsetIndex(0)))).localAABB;
        return;
    }
    // Starting from inverted infinities lets the first box replace both corners, without a special
    // case in the loop.
    const float inf = INFINITY;
    Vector3f minimum(inf, inf, inf);
    Vector3f maximum(-inf, -inf, -inf);
    for (int i = 0; i < GetMaterialCount(); ++i)
    {
        const AABB& box = mesh->GetSubMesh(UInt32(ClampSubMeshIndex(*mesh, GetSubsetIndex(i)))).localAABB;
        const Vector3f low = box.m_Center - box.m_Extent;
        const Vector3f high = box.m_Center + box.m_Extent;
        minimum = Vector3f(std::min(minimum.x, low.x), std::min(minimum.y, low.y), std::min(minimum.z, low.z));
        maximum = Vector3f(std::max(maximum.x, high.x), std::max(maximum.y, high.y), std::max(maximum.z, high.z));
    }
    // Back from corners to centre and half size: on one axis, boxes spanning -1 to 1 and 3 to 5
    // join to -1 to 5, giving centre 2 and extent 3.
    bounds = AABB((minimum + maximum) * 0.5F, (maximum - minimum) * 0.5F);
}

int MeshRenderer::GetStaticBatchMeshID() const
{
    return m_CachedMesh != nullptr && IsStaticBatched() ? m_CachedMesh->GetInstanceID() : 0;
}

Mesh* MeshRenderer::GetTextureBatchMesh() const
{
    if (m_CachedMesh == nullptr || IsStaticBatched() || GetAdditionalVertexStreamsMesh() != nullptr)
        return nullptr;
    return m_CachedMesh;
}

int MeshRenderer::GetMeshID() const
{
    return m_CachedMesh != nullptr ? int(m_CachedMesh->GetMeshIndex()) : 0;
}

void MeshRenderer::RenderSubset(int subsetIndex, const VertexInputBindings* channels)
{
    if (m_CachedMesh == nullptr)
        return;
    // The renderer's own properties have to reach the device before the draw that uses them.
    if (m_CustomProperties != nullptr)
    {
        if (GfxDevice* device = GetGfxDevice())
            device->SetShaderPropertiesShared(*m_CustomProperties);
    }
    DrawMeshWithChannels(channels, *m_CachedMesh, subsetIndex, GetAdditionalVertexStreamsMesh());
}

// Reads none of this renderer's own state: what is drawn comes from the instances, so any renderer
// of the run can be asked. The instance array is borrowed for the call.
void MeshRenderer::RenderBatch(const BatchInstance* instances, int count, const VertexInputBindings* channels,
                               bool dynamicBatchingAllowed)
{
    BatchRun run;
    run.instances = instances;
    run.count = count;
    run.dynamicBatchingAllowed = dynamicBatchingAllowed;
    DrawMeshRendererRun(run, channels, true);
}

int MeshRenderer::AddRenderNode(RenderNodeQueue& queue, int wordA, int wordB, int tagID)
{
    return AddMeshRenderNode(*this, queue, wordA, wordB, tagID);
}
