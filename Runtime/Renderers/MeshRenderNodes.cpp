/*
 * Turns mesh renderers into device draws along two routes that share one merging loop. On the node
 * route, AddMeshRenderNode fills a queue node with acquired references, the callbacks draw it, and
 * ReleaseMeshNode gives the references up; the renderer route reads the renderers' meshes
 * directly. Both gather one RunEntry per instance, and DrawRun then walks the entries in order,
 * choosing a static batch, a dynamic batch or a single draw. A node can be drawn between its
 * filling and its release; afterwards its negative data offset makes the draw functions skip it.
 */
#include "Runtime/Renderers/MeshRenderNodes.h"

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/TransformBatchVertices.h"
#include "Runtime/GfxDevice/VertexInputBindings.h"
#include "Runtime/Meshes/MeshVertexFormat.h"
#include "Runtime/Renderers/MeshRenderer.h"
#include "Runtime/Rendering/MeshDrawing.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

#include <bit>
#include <vector>

namespace MeshRenderNodesDetail
{
// Bits of the colour and texture-coordinate channels.
const UInt32 kGapChannels = 0x7C;

// What drawing one instance of a run needs, gathered once per instance.
struct RunEntry
{
    // An entry stays invalid until its mesh and buffers have been gathered, and DrawRun must test
    // valid before it touches mesh, which is null until then. The two mesh pointers name the same
    // object: mesh for reading, meshReference for taking a reference while batching.
    const BatchInstance* instance = nullptr;
    const SharedMeshData* mesh = nullptr;
    SharedMeshData* meshReference = nullptr;
    MeshBuffers buffers = {};
    bool valid = false;
    bool hasAdditional = false;
    UInt32 available = 0;
    int staticBatchID = 0;
    const ShaderPropertySheet* custom = nullptr;
};

UInt32 VertexCountOf(const SharedMeshData& mesh)
{
    return mesh.vertexData.GetVertexCount();
}

int ClampedSubMesh(const SharedMeshData& mesh, int subsetIndex)
{
    // With 3 sub-meshes, index 5 becomes 2 and -1 becomes 0. An empty mesh also yields 0, which is
    // no valid element, so callers have to reject meshes without sub-meshes first.
    const int count = int(mesh.subMeshes.size());
    if (subsetIndex >= count)
        subsetIndex = count - 1;
    return subsetIndex < 0 ? 0 : subsetIndex;
}

// The sub-mesh as drawn: strips while tessellation is active and quads while it is not are drawn
// from their triangle-list form.
SubMesh SubMeshForDraw(const SharedMeshData& mesh, int subsetIndex, bool tessellationActive)
{
    // Works on a copy, because the topology, first byte and index count are rewritten below and
    // the stored sub-mesh is shared with other users of the mesh.
    SubMesh subMesh = mesh.subMeshes[size_t(ClampedSubMesh(mesh, subsetIndex))];
    if ((subMesh.topology == kPrimitiveQuads && !tessellationActive) ||
        (subMesh.topology == kPrimitiveTriangleStrip && tessellationActive))
    {
        subMesh.topology = kPrimitiveTriangles;
        subMesh.firstByte = subMesh.triangleListFirstByte;
        subMesh.indexCount = subMesh.triangleListIndexCount;
    }
    return subMesh;
}

const SubMesh& StoredSubMesh(const SharedMeshData& mesh, int subsetIndex)
{
    // The stored form, without the conversion to a triangle list, is what merging decisions and
    // index copying use. The reference points into the mesh's own array and must not outlive it.
    return mesh.subMeshes[size_t(ClampedSubMesh(mesh, subsetIndex))];
}

bool IsStrip(int topology)
{
    return topology == kPrimitiveTriangleStrip;
}

void ApplyCustomProperties(GfxDevice& device, const ShaderPropertySheet* custom, bool shared)
{
    if (custom == nullptr)
        return;
    if (shared)
        device.SetShaderPropertiesShared(*custom);
    else
        device.SetShaderPropertiesCopied(*custom);
}

// The static batch: the first instance's matrix (transform type 0) and one range per instance.
void DrawStaticBatch(GfxDevice& device, const RunEntry* entries, int count, const VertexInputBindings* channels,
                     bool addStatistics)
{
    const bool tessellation = IsTessellationActive();
    DrawBuffersRange stackRanges[kStaticBatchStackRanges];
    std::vector<DrawBuffersRange> heapRanges;
    DrawBuffersRange* ranges = stackRanges;
    // Up to 70 ranges need no allocation. The vector is declared outside this block because ranges
    // points into it until the draw is issued.
    if (count > kStaticBatchStackRanges)
    {
        heapRanges.resize(size_t(count));
        ranges = heapRanges.data();
    }
    int primitives = 0;
    int vertices = 0;
    for (int i = 0; i < count; ++i)
    {
        const SubMesh subMesh = SubMeshForDraw(*entries[i].mesh, entries[i].instance->subsetIndex, tessellation);
        ranges[i] = subMesh.GetDrawRange();
        const int n = int(subMesh.indexCount);
        // Counts follow the topology as drawn, after any conversion: 36 triangle-list indices give
        // 12 primitives, a strip of 10 gives 8, and 8 quad indices give 2.
        switch (subMesh.topology)
        {
            case kPrimitiveTriangles: primitives += n / 3; break;
            case kPrimitiveTriangleStrip: primitives += n - 2; break;
            case kPrimitiveQuads: primitives += n / 4; break;
            case kPrimitiveLines: primitives += n / 2; break;
            case kPrimitiveLineStrip: primitives += n - 1; break;
            case kPrimitivePoints: primitives += n; break;
            default: break;
        }
        vertices += int(subMesh.vertexCount);
    }
    // One matrix and one set of buffers serve the whole draw. That holds because DrawRun admits an
    // instance only when its mesh and index buffer equal the first one's.
    device.SetWorldMatrixAndType(entries[0].instance->worldMatrix.GetPtr(), 0);
    const MeshBuffers& buffers = entries[0].buffers;
    device.DrawBuffers(buffers.indexBuffer, buffers.streams, buffers.streamCount, ranges, count,
                       buffers.vertexDeclaration, channels);
    if (addStatistics)
        device.AddStaticBatchStats(primitives, vertices, count);
}

// Whether two instances' meshes give the pass the same channels (the colour and texture-coordinate
// channels of the mask in the same format and dimension, and the same channels present).
bool SameBatchChannels(const RunEntry& a, const RunEntry& b, UInt32 gapMask)
{
    // The batch has a single vertex layout, built from the first entry's channels, so an entry
    // with other channels or formats can't share it.
    if ((a.available & gapMask) != (b.available & gapMask))
        return false;
    for (int c = kShaderChannelColor; c <= kShaderChannelTexCoord3; ++c)
    {
        if ((gapMask & (1U << c)) == 0)
            continue;
        const ChannelInfo& x = a.mesh->vertexData.GetChannel(c);
        const ChannelInfo& y = b.mesh->vertexData.GetChannel(c);
        if (x.format != y.format || x.dimension != y.dimension)
            return false;
    }
    return true;
}

// Draws the entries as one dynamic batch: their vertices transformed into one buffer, one draw.
void DrawDynamicBatch(GfxDevice& device, const RunEntry* entries, int count, const VertexInputBindings& channels,
                      UInt32 passMask, UInt32 gapMask, UInt32 totalVertices, UInt32 totalIndices)
{
    const RunEntry& first = entries[0];
    // A channel added by gap filling is kept only if the mesh has it, whereas a channel the pass
    // asks for stays in the batch even when the mesh lacks it; the latter are the missing ones.
    const UInt32 provided = first.available & gapMask;
    const UInt32 missing = passMask & ~provided;
    // Packs four bits of the missing mask into the low flag bits: bits 1 to 3 move to 0 to 2, and
    // bit 7 moves to 3. A missing mask of 0x82 gives 1 | 8 = 9.
    const UInt32 flags = ((missing >> 1) & 7) | ((missing >> 4) & 8);
    const UInt32 batchMask = provided | missing;
    VertexChannelsLayout layout;
    const DynamicBatchSource firstSource = first.mesh->vertexData.GetBatchSource();
    const UInt32 stride = BuildDynamicBatchLayout(batchMask, firstSource.channels, layout);
    // A zero stride means there is no layout to batch with. Returning here is balanced, since
    // batching has not begun yet.
    if (stride == 0)
        return;
    MeshVertexFormat* format = GetMeshVertexFormatManager().GetFormatForLayout(layout);
    VertexDeclaration* declaration = format->GetVertexDeclaration(batchMask);
    // The first entry's topology stands for all of them, as DrawRun ends a batch where the
    // topology changes.
    const int topology = StoredSubMesh(*first.mesh, first.instance->subsetIndex).topology;
    device.BeginDynamicBatching(channels, batchMask, stride, declaration, totalVertices, totalIndices,
                                GfxPrimitiveType(topology));
    for (int i = 0; i < count; ++i)
    {
        const RunEntry& entry = entries[i];
        const SubMesh& subMesh = StoredSubMesh(*entry.mesh, entry.instance->subsetIndex);
        // The byte offset is applied before the cast to 16-bit indices.
        const UInt16* indices = reinterpret_cast<const UInt16*>(entry.mesh->indexBuffer.data() + subMesh.firstByte);
        // Yields 0x10 exactly when bit 1 is set in both the pass mask and the transform type: 2 &
        // 2 is 2, shifted by 3 is 16. A common bit 0 would give 8, which the final mask drops.
        const UInt32 scaleFlag = ((passMask & UInt32(entry.instance->transformType)) << 3) & 0x10;
        device.DynamicBatchMesh(entry.instance->worldMatrix, entry.mesh->vertexData.GetBatchSource(),
                                subMesh.firstVertex, subMesh.vertexCount, indices, subMesh.indexCount,
                                flags | scaleFlag);
        // The extra reference is the one whose release is handed to the device, so the reference
        // held by the node or mesh is left untouched. Without it the device would give up a
        // reference it does not own.
        entry.meshReference->Retain();
        device.ReleaseSharedMeshData(entry.meshReference);
    }
    device.EndDynamicBatching(0);
}

// The greedy merge of a run, shared by node runs and renderer runs; drawAlone draws one entry.
template<typename DrawAlone>
void DrawRun(GfxDevice& device, std::vector<RunEntry>& entries, const BatchRun& run,
             const VertexInputBindings* channels, bool sharedProperties, bool rendererLevel, DrawAlone drawAlone)
{
    if (entries.empty())
        return;
    // Batched draws use the first entry's properties for the whole run; single draws apply
    // properties again in drawAlone.
    ApplyCustomProperties(device, entries[0].custom, sharedProperties);
    const UInt32 passMask = channels != nullptr ? channels->channelMask : 0;
    // The wider mask is used to judge size and compatibility for dynamic batches; static batches
    // compare the channels of the pass alone.
    const UInt32 gapMask = FillChannelGaps(passMask);
    const int count = int(entries.size());
    int p = 0;
    // The walk extends a batch until the first entry that does not fit and never looks beyond it,
    // which preserves draw order. If A and C could merge but B between them could not, the result
    // is three draws.
    while (p < count)
    {
        RunEntry& first = entries[p];
        if (!first.valid)
        {
            ++p;
            continue;
        }
        const SubMesh& firstSub = StoredSubMesh(*first.mesh, first.instance->subsetIndex);
        int end = p + 1;
        if (first.staticBatchID != 0)
        {
            // A strip is charged 1 extra index when it comes first and 3 when it follows another.
            // Two strips of 10 indices count as 11 + 13 = 24.
            UInt32 indexTotal = firstSub.indexCount + (IsStrip(firstSub.topology) ? 1 : 0);
            while (end < count)
            {
                const RunEntry& next = entries[end];
                // Validity has to be tested first: the later conditions and the sub-mesh lookup
                // below rely on a gathered mesh.
                if (!next.valid || next.staticBatchID != first.staticBatchID || next.mesh != first.mesh ||
                    next.buffers.indexBuffer != first.buffers.indexBuffer ||
                    (next.available & passMask) != (first.available & passMask))
                    break;
                const SubMesh& sub = StoredSubMesh(*next.mesh, next.instance->subsetIndex);
                if (sub.topology != firstSub.topology)
                    break;
                const UInt32 added = sub.indexCount + (IsStrip(sub.topology) ? 3 : 0);
                // The limit is checked only when adding an instance, so a first sub-mesh that
                // exceeds it by itself is still drawn, as a batch of one.
                if (indexTotal + added > UInt32(kStaticBatchMaxIndices))
                    break;
                indexTotal += added;
                ++end;
            }
            // Even a lone instance takes the static path if it has an index buffer. Without one,
            // the collected entries are drawn singly, each with the properties of the first entry
            // in the range.
            if (first.buffers.indexBuffer != nullptr)
            {
                DrawStaticBatch(device, &entries[size_t(p)], end - p, channels, rendererLevel);
                p = end;
                continue;
            }
            for (int i = p; i < end; ++i)
                drawAlone(entries[size_t(i)], entries[size_t(p)]);
            p = end;
            continue;
        }

        const UInt32 firstIndices = firstSub.indexCount + (IsStrip(firstSub.topology) ? 1 : 0);
        // These conditions are needed for copying: device and CPU geometry, a small mesh, no
        // additional streams and a topology that can be joined. An odd negative scale mirrors the
        // geometry, so such an instance neither starts nor joins a batch. The static batch ID is
        // already known to be zero here.
        const bool canStartBatch =
            run.dynamicBatchingAllowed && channels != nullptr && first.buffers.indexBuffer != nullptr &&
            FitsDynamicBatch(first.mesh, gapMask, firstSub.vertexCount) && !first.hasAdditional &&
            firstSub.topology != kPrimitiveLineStrip && firstIndices < UInt32(kDynamicBatchMaxIndices) &&
            (first.instance->transformType & kTransformOddNegativeScale) == 0;
        if (canStartBatch)
        {
            UInt32 vertexTotal = firstSub.vertexCount;
            UInt32 indexTotal = firstIndices;
            while (end < count)
            {
                const RunEntry& next = entries[size_t(end)];
                if (!next.valid || (next.instance->transformType & kTransformOddNegativeScale) != 0 ||
                    next.staticBatchID != 0 || next.hasAdditional || next.buffers.indexBuffer == nullptr)
                    break;
                const SubMesh& sub = StoredSubMesh(*next.mesh, next.instance->subsetIndex);
                if (sub.topology != firstSub.topology || !FitsDynamicBatch(next.mesh, gapMask, sub.vertexCount))
                    break;
                const UInt32 indices = sub.indexCount + (IsStrip(sub.topology) ? 3 : 0);
                // Stopping at 65536 or more keeps the vertex total at 65535 or less, within reach
                // of 16-bit indices. With meshes of 300 vertices, 218 fit (65400) and the next
                // would make 65700. The index total, in contrast, may reach its limit exactly.
                if (vertexTotal + sub.vertexCount >= UInt32(kDynamicBatchMaxVertices) ||
                    indexTotal + indices > UInt32(kDynamicBatchMaxIndices) || !SameBatchChannels(first, next, gapMask))
                    break;
                vertexTotal += sub.vertexCount;
                indexTotal += indices;
                ++end;
            }
            // Nothing would be drawn for these entries, so the whole stretch is skipped rather
            // than opening an empty batch.
            if (indexTotal == 0 || vertexTotal == 0)
            {
                p = end;
                continue;
            }
            // A batch of one would copy vertices without saving a draw, so it falls through to the
            // single draw below, where end is still p + 1.
            if (end - p > 1)
            {
                DrawDynamicBatch(device, &entries[size_t(p)], end - p, *channels, passMask, gapMask, vertexTotal,
                                 indexTotal);
                p = end;
                continue;
            }
        }
        drawAlone(first, first);
        p = end;
    }
}
} // namespace MeshRenderNodesDetail

UInt32 FillChannelGaps(UInt32 channelMask)
{
    // Mask 0x29 has bits 3 and 5 in the range, so the span is 0x38 and the result 0x39. Bits
    // outside the range pass through unchanged, and a mask with none inside it is returned as it
    // is, because counting zeros of 0 would give no usable position.
    const UInt32 gaps = channelMask & MeshRenderNodesDetail::kGapChannels;
    if (gaps == 0)
        return channelMask;
    const int low = std::countr_zero(gaps);
    const int high = 31 - std::countl_zero(gaps);
    // A shift by 32 would be undefined, hence the separate case for bit 31; with the present range
    // the highest bit is 6.
    const UInt32 span = ((high >= 31 ? 0xFFFFFFFFU : ((1U << (high + 1)) - 1U))) & ~((1U << low) - 1U);
    return channelMask | span;
}

bool FitsDynamicBatch(const SharedMeshData* mesh, UInt32 channelMask, UInt32 vertexCount)
{
    if (mesh == nullptr || vertexCount > UInt32(kDynamicBatchMaxMeshVertices) ||
        mesh->vertexData.GetDataPtr() == nullptr || mesh->indexBuffer.empty())
        return false;
    // 300 vertices fit with 3 channels (900) but not with 4 (1200), where 225 is the most. The
    // vertex limit tested above also keeps this product far from overflowing.
    return vertexCount * UInt32(std::popcount(channelMask)) <= UInt32(kDynamicBatchMaxMeshAttributes);
}

bool FillMeshBuffersFromNode(const MeshRenderNodeData& data, UInt32 channelMask, MeshBuffers& out, bool keepIndexBuffer)
{
    if (data.buffers == nullptr || data.buffers->vertexFormat == nullptr || data.mesh == nullptr ||
        MeshRenderNodesDetail::VertexCountOf(*data.mesh) == 0)
    {
        out = MeshBuffers();
        return false;
    }
    // In append mode the caller's output must already be initialised, as its stream count is where
    // the new streams start.
    if (!keepIndexBuffer)
    {
        out.indexBuffer = data.buffers->indexBuffer;
        out.streamCount = 0;
        out.vertexDeclaration = nullptr;
    }
    // Streams are taken up to the first one without a buffer; those beyond the output's capacity
    // are dropped.
    for (int s = 0; s < kMaxVertexStreams && data.buffers->vertexStreams[s].buffer != nullptr; ++s)
    {
        if (out.streamCount < kMaxMeshBufferStreams)
            out.streams[out.streamCount++] = data.buffers->vertexStreams[s];
    }
    if (data.vertexBufferOverride != nullptr)
    {
        if (out.streamCount == 0)
            out.streamCount = 1;
        // Only the buffer pointer is replaced, so the stream's other fields stay as they were
        // copied.
        out.streams[0].buffer = data.vertexBufferOverride;
    }
    UInt32 provided = data.buffers->vertexFormat->GetChannelMask();
    const MeshVertexFormat* additionalFormat = nullptr;
    if (data.additionalBuffers != nullptr)
    {
        int appended = 0;
        for (int s = 0; s < kMaxVertexStreams && data.additionalBuffers->vertexStreams[s].buffer != nullptr; ++s)
        {
            if (out.streamCount < kMaxMeshBufferStreams)
            {
                out.streams[out.streamCount++] = data.additionalBuffers->vertexStreams[s];
                ++appended;
            }
        }
        // The additional format counts only if at least one of its streams found room; otherwise
        // the declaration would describe channels that no stream supplies.
        if (appended > 0 && data.additionalBuffers->vertexFormat != nullptr)
        {
            additionalFormat = data.additionalBuffers->vertexFormat;
            provided |= additionalFormat->GetChannelMask();
        }
    }
    if (!keepIndexBuffer)
    {
        // Default streams are worked out from the channels asked for and those provided, so this
        // must follow the merging of both formats. Append mode skips this and leaves the
        // declaration alone.
        if (GfxDevice* device = GetGfxDevice())
            out.streamCount =
                AddDefaultStreams(*device, out.streams, out.streamCount,
                                  MeshRenderNodesDetail::VertexCountOf(*data.mesh), channelMask, provided);
        out.vertexDeclaration = data.buffers->vertexFormat->GetVertexDeclaration(channelMask, additionalFormat);
    }
    return out.indexBuffer != nullptr || out.streamCount > 0;
}

int AddMeshRenderNode(MeshRenderer& renderer, RenderNodeQueue& queue, int wordA, int wordB, int tagID)
{
    Mesh* mesh = renderer.GetMeshPtr();
    if (mesh == nullptr)
        return -1;
    // Pending changes are uploaded before the rendering data is acquired below, so that the node
    // refers to up-to-date buffers.
    if (mesh->IsVerticesDirty() || mesh->IsIndicesDirty())
        mesh->UploadMeshData();
    const int index = queue.AddRenderer(renderer, wordA, wordB, tagID);
    const int offset = queue.ReserveData(sizeof(MeshRenderNodeData));
    RenderNode& node = queue.GetNode(index);
    node.rendererType = kRendererMesh;
    node.meshID = renderer.GetMeshID();
    node.staticBatchID = renderer.GetStaticBatchMeshID();
    // The node records an offset, and the draw and release functions ask the queue for the address
    // each time.
    node.dataOffset = offset;
    MeshRenderNodeData& data = *static_cast<MeshRenderNodeData*>(queue.GetData(offset));
    // Each non-null reference acquired here is owned by the node until ReleaseMeshNode gives it
    // up; a node that is never released would keep the geometry and buffers alive.
    data.mesh = mesh->AcquireSharedMeshData();
    data.buffers = mesh->AcquireSharedRenderingData();
    Mesh* additional = renderer.GetAdditionalVertexStreamsMesh();
    data.additionalMesh = additional != nullptr ? additional->AcquireSharedMeshData() : nullptr;
    data.additionalBuffers = additional != nullptr ? additional->AcquireSharedRenderingData() : nullptr;
    data.rendererInstanceID = renderer.GetInstanceID();
    data.vertexBufferOverride = nullptr;
    node.drawCallback = &DrawMeshNode;
    node.drawRunCallback = &DrawMeshNodeRun;
    node.releaseCallback = &ReleaseMeshNode;
    return index;
}

void ReleaseMeshNode(RenderNodeQueue& queue, int nodeIndex)
{
    RenderNode& node = queue.GetNode(nodeIndex);
    // A negative offset marks a node without data, so releasing the same node twice gives up its
    // references once.
    if (node.dataOffset < 0)
        return;
    MeshRenderNodeData& data = *static_cast<MeshRenderNodeData*>(queue.GetData(node.dataOffset));
    ThreadSharedObject::Release(data.mesh, kMemVertexData);
    ThreadSharedObject::Release(data.additionalMesh, kMemVertexData);
    ThreadSharedObject::Release(data.buffers, kMemVertexData);
    ThreadSharedObject::Release(data.additionalBuffers, kMemVertexData);
    data = MeshRenderNodeData();
    node.dataOffset = -1;
}

void DrawMeshNode(const RenderNodeQueue& queue, int nodeIndex, const VertexInputBindings* channels, int subsetIndex,
                  const Matrix4x4f& worldMatrix, int transformType)
{
    GfxDevice* device = GetGfxDevice();
    const RenderNode& node = queue.GetNode(nodeIndex);
    if (device == nullptr || node.dataOffset < 0)
        return;
    device->SetWorldMatrixAndType(worldMatrix.GetPtr(), transformType);
    MeshRenderNodesDetail::ApplyCustomProperties(*device, node.customProperties, true);
    const MeshRenderNodeData& data = *static_cast<const MeshRenderNodeData*>(queue.GetData(node.dataOffset));
    MeshBuffers buffers;
    // Without bindings the mesh's own channels decide which streams are set up.
    const UInt32 mask = channels != nullptr ? channels->channelMask : data.mesh->vertexData.GetChannelMask();
    // The sub-mesh test must precede SubMeshForDraw, which would index an empty array.
    if (!FillMeshBuffersFromNode(data, mask, buffers, false) || data.mesh->subMeshes.empty())
        return;
    const SubMesh subMesh = MeshRenderNodesDetail::SubMeshForDraw(*data.mesh, subsetIndex, IsTessellationActive());
    const DrawBuffersRange range = subMesh.GetDrawRange();
    device->DrawBuffers(buffers.indexBuffer, buffers.streams, buffers.streamCount, &range, 1, buffers.vertexDeclaration,
                        channels);
}

void DrawMeshNodeRun(const RenderNodeQueue& queue, const BatchRun& run, const VertexInputBindings* channels,
                     bool sharedProperties)
{
    using namespace MeshRenderNodesDetail;
    GfxDevice* device = GetGfxDevice();
    if (device == nullptr || run.count <= 0)
        return;
    const UInt32 mask = channels != nullptr ? channels->channelMask : 0;
    std::vector<RunEntry> entries(size_t(run.count));
    for (int i = 0; i < run.count; ++i)
    {
        RunEntry& entry = entries[size_t(i)];
        entry.instance = &run.instances[i];
        const RenderNode& node = queue.GetNode(entry.instance->nodeIndex);
        // Properties and batch ID are stored before the checks that may skip the node, since
        // DrawRun applies the first entry's properties even when that entry is invalid.
        entry.custom = node.customProperties;
        entry.staticBatchID = node.staticBatchID;
        if (node.dataOffset < 0)
            continue;
        const MeshRenderNodeData& data = *static_cast<const MeshRenderNodeData*>(queue.GetData(node.dataOffset));
        if (data.mesh == nullptr || data.mesh->subMeshes.empty() ||
            !FillMeshBuffersFromNode(data, mask, entry.buffers, false))
            continue;
        entry.mesh = data.mesh;
        entry.meshReference = data.mesh;
        entry.hasAdditional = data.additionalMesh != nullptr;
        // Channels of the additional streams count as available too, so batch comparisons see what
        // the draw can really supply.
        entry.available = data.buffers->vertexFormat->GetChannelMask();
        if (data.additionalBuffers != nullptr && data.additionalBuffers->vertexFormat != nullptr)
            entry.available |= data.additionalBuffers->vertexFormat->GetChannelMask();
        entry.valid = true;
    }
    DrawRun(*device, entries, run, channels, sharedProperties, false,
            [&](const RunEntry& entry, const RunEntry& rangeFirst) {
                ApplyCustomProperties(*device, rangeFirst.custom, sharedProperties);
                const RenderNode& node = queue.GetNode(entry.instance->nodeIndex);
                // A single draw goes through the node's own callback, which for mesh nodes fills
                // the buffers again and applies the node's own properties after those of the
                // range's first entry.
                if (node.drawCallback != nullptr)
                    node.drawCallback(queue, entry.instance->nodeIndex, channels, entry.instance->subsetIndex,
                                      entry.instance->worldMatrix, entry.instance->transformType);
            });
}

void DrawMeshRendererRun(const BatchRun& run, const VertexInputBindings* channels, bool sharedProperties)
{
    using namespace MeshRenderNodesDetail;
    GfxDevice* device = GetGfxDevice();
    if (device == nullptr || run.count <= 0)
        return;
    const UInt32 mask = channels != nullptr ? channels->channelMask : 0;
    std::vector<RunEntry> entries(size_t(run.count));
    for (int i = 0; i < run.count; ++i)
    {
        RunEntry& entry = entries[size_t(i)];
        entry.instance = &run.instances[i];
        BaseRenderer* renderer = entry.instance->renderer;
        // Intermediate renderers bring no mesh of their own here.
        if (renderer == nullptr || renderer->GetRendererType() != kRendererMesh)
            continue;
        MeshRenderer& meshRenderer = *static_cast<MeshRenderer*>(renderer);
        entry.custom = meshRenderer.GetCustomProperties();
        Mesh* mesh = meshRenderer.GetMeshPtr();
        Mesh* additional = meshRenderer.GetAdditionalVertexStreamsMesh();
        if (mesh == nullptr || mesh->CountSubMeshes() == 0 || !mesh->GetMeshBuffers(entry.buffers, mask, additional))
            continue;
        Mesh* staticMesh = meshRenderer.GetStaticBatchMesh();
        entry.staticBatchID = staticMesh != nullptr ? staticMesh->GetInstanceID() : 0;
        entry.mesh = &mesh->GetSharedMeshData();
        // The const is cast away because batching takes a reference on the shared data, which
        // changes its count.
        entry.meshReference = const_cast<SharedMeshData*>(entry.mesh);
        entry.hasAdditional = additional != nullptr;
        // Without a device vertex format the mesh's own channel mask stands in.
        entry.available = mesh->GetRenderingData().vertexFormat != nullptr
                              ? mesh->GetRenderingData().vertexFormat->GetChannelMask()
                              : mesh->GetChannelMask();
        if (additional != nullptr && additional->GetRenderingData().vertexFormat != nullptr)
            entry.available |= additional->GetRenderingData().vertexFormat->GetChannelMask();
        entry.valid = true;
    }
    DrawRun(*device, entries, run, channels, sharedProperties, true,
            [&](const RunEntry& entry, const RunEntry& rangeFirst) {
                if (rangeFirst.custom != nullptr)
                    device->SetShaderPropertiesCopied(*rangeFirst.custom);
                // No node exists on this route, so the draw uses the buffers gathered above and
                // sets the instance's own matrix and transform type.
                device->SetWorldMatrixAndType(entry.instance->worldMatrix.GetPtr(), entry.instance->transformType);
                const SubMesh subMesh =
                    SubMeshForDraw(*entry.mesh, entry.instance->subsetIndex, IsTessellationActive());
                const DrawBuffersRange range = subMesh.GetDrawRange();
                device->DrawBuffers(entry.buffers.indexBuffer, entry.buffers.streams, entry.buffers.streamCount, &range,
                                    1, entry.buffers.vertexDeclaration, channels);
            });
}
