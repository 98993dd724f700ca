/*
 * Stores one node per renderer in an array and the variable-sized data, such as material entries
 * and subset indices, in a shared byte buffer. Nodes refer to that buffer by offset, because
 * growing it can move the bytes. Adding a renderer takes references on its materials' shared data
 * and custom properties, and Release gives them back, so the two must stay in step.
 */
#include "Runtime/Rendering/RenderNodeQueue.h"

#include "Runtime/Materials/Material.h"
#include "Runtime/Objects/GameObject/Transform/Transform.h"
#include "Runtime/Rendering/BaseRenderer.h"

namespace RenderNodeQueueDetail
{
// Node data holds pointers and matrices: every block starts on 16 bytes.
size_t AlignedSize(size_t size)
{
    // Adding 15 and clearing the low four bits rounds up to a multiple of 16: 20 becomes 32, 32
    // stays 32 and 0 stays 0.
    return (size + 15) & ~size_t(15);
}
} // namespace RenderNodeQueueDetail

RenderNodeQueue::RenderNodeQueue() : m_Nodes(kMemRenderer), m_Buffer(kMemRenderer) {}

RenderNodeQueue::~RenderNodeQueue()
{
    // Gives back references still held at destruction; after an earlier Release there are no nodes
    // left to visit.
    Release();
}

// Returns the old end of the buffer as the block's offset. Pointers got from GetData before this
// call may dangle after it, so keep the offset and ask again.
int RenderNodeQueue::ReserveData(size_t size)
{
    const size_t offset = m_Buffer.size();
    size_t wanted = offset + RenderNodeQueueDetail::AlignedSize(size);
    if (wanted > m_Buffer.capacity())
    {
        // Doubles from 256 until the block fits. With 240 bytes used, a request for 40 rounds to
        // 48 and needs 288, so the capacity goes from 256 to 512.
        size_t capacity = m_Buffer.capacity() > 0 ? m_Buffer.capacity() : 256;
        while (capacity < wanted)
            capacity *= 2;
        m_Buffer.reserve(capacity);
    }
    m_Buffer.resize(wanted, UInt8(0));
    return int(offset);
}

int RenderNodeQueue::AddRenderer(BaseRenderer& renderer, int wordA, int wordB, int tagID)
{
    if (m_Nodes.size() == m_Nodes.capacity())
        m_Nodes.reserve(m_Nodes.empty() ? 1 : m_Nodes.size() * 2);
    const RendererTransformInfo& info = renderer.GetTransformInfo();
    const int index = int(m_Nodes.size());
    m_Nodes.push_back(RenderNode());
    RenderNode& node = m_Nodes.back();
    node.wordA = wordA;
    node.wordB = wordB;
    node.worldMatrix = info.worldMatrix;
    node.transformType = info.transformType;
    node.worldAABB = info.worldAABB;
    node.lightmapTilingOffset = renderer.GetLightmapTilingOffset();
    node.lightmapTilingOffsetDynamic = renderer.GetLightmapTilingOffsetDynamic();
    node.lightmapIndex = renderer.GetLightmapIndex();
    node.lightmapIndexDynamic = renderer.GetLightmapIndexDynamic();
    node.reflectionProbeUsage = renderer.GetReflectionProbeUsage();
    node.rendererType = renderer.GetRendererType();
    node.renderer = &renderer;
    // Only the cast shadows value 2 sets the two-sided bit. A renderer that can be batched and
    // receives shadows, without that value, gets 1 | 4 = 5.
    node.flags = UInt8((renderer.CanBeBatched() ? kNodeCanBeBatched : 0) |
                       (renderer.GetCastShadows() == 2 ? kNodeTwoSidedShadows : 0) |
                       (renderer.GetReceiveShadows() ? kNodeReceivesShadows : 0));
    // A probe anchor replaces only the centre of the bounds; the extents stay those of the
    // renderer.
    if (Transform* anchor = renderer.GetProbeAnchor().Dereference())
        node.worldAABB.m_Center = anchor->GetPosition();

    const int count = renderer.GetMaterialCount();
    node.materialCount = count;
    // With no materials both reservations add nothing and the loop below is skipped, so the
    // offsets are set but there is no entry to read.
    const int materialsOffset = ReserveData(sizeof(RenderNodeMaterial) * size_t(count));
    const int subsetsOffset = ReserveData(sizeof(SInt32) * size_t(count));
    RenderNode& filled = m_Nodes[index];
    filled.materialsOffset = materialsOffset;
    filled.subsetsOffset = subsetsOffset;
    for (int i = 0; i < count; ++i)
    {
        Orvex::Material* material = renderer.GetMaterial(i).Dereference();
        RenderNodeMaterial entry;
        // The tag is read before the default material steps in, so an empty slot keeps -1 whatever
        // tags the default material has.
        entry.tagValue = material != nullptr ? material->FindTagValue(tagID) : -1;
        if (material == nullptr)
            material = Orvex::Material::GetDefault();
        entry.material = material != nullptr ? material->AcquireSharedDataForRender() : nullptr;
        static_cast<RenderNodeMaterial*>(GetData(materialsOffset))[i] = entry;
        static_cast<SInt32*>(GetData(subsetsOffset))[i] = renderer.GetSubsetIndex(i);
    }
    if (ShaderPropertySheet* custom = renderer.GetCustomProperties())
    {
        // The node's own reference keeps the sheet alive until Release, even if the renderer drops
        // it earlier.
        custom->Retain();
        filled.customProperties = custom;
        filled.customPropertiesHash = custom->GetHash();
    }
    return index;
}

// The reference points into the byte buffer, so it holds only until the next reservation or
// release. Neither index is checked.
const RenderNodeMaterial& RenderNodeQueue::GetMaterial(int nodeIndex, int slot) const
{
    return static_cast<const RenderNodeMaterial*>(GetData(m_Nodes[nodeIndex].materialsOffset))[slot];
}

int RenderNodeQueue::GetSubsetIndex(int nodeIndex, int slot) const
{
    return static_cast<const SInt32*>(GetData(m_Nodes[nodeIndex].subsetsOffset))[slot];
}

void RenderNodeQueue::Release(bool keepStorage)
{
    for (int i = 0; i < int(m_Nodes.size()); ++i)
    {
        RenderNode& node = m_Nodes[i];
        // The callback runs first, while the node's data, materials and properties are still there
        // to use. It must not add nodes, since growing the array would invalidate the node
        // reference held here.
        if (node.releaseCallback != nullptr)
            node.releaseCallback(*this, i);
        ThreadSharedObject::Release(node.customProperties, kMemShader);
        node.customProperties = nullptr;
        for (int slot = 0; slot < node.materialCount; ++slot)
            Orvex::Material::ReleaseSharedData(GetMaterial(i, slot).material);
        node.materialCount = 0;
    }
    if (keepStorage)
    {
        // Emptying without deallocating keeps the capacity, so a next frame of similar size need
        // not allocate again.
        m_Nodes.clear();
        m_Buffer.clear();
        return;
    }
    m_Nodes.clear_dealloc();
    m_Buffer.clear_dealloc();
}
