// The device side of Mesh: uploads of dirty vertices and indices, the buffers a draw call takes,
// and the device buffers of the skin's influences.

#include "Runtime/Core/Kernel/Time/PictureChanges.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/MeshVertexFormat.h"

#include <algorithm>
#include <cstring>

namespace MeshDeviceDetail
{
// Goes through memcpy because the index data is a plain byte array, so a cast to UInt16* would
// break the aliasing rules. The index counts from the pointer passed in, not from the start of the
// whole buffer.
UInt16 ReadIndexAt(const UInt8* bytes, size_t index)
{
    UInt16 value;
    std::memcpy(&value, bytes + index * 2, sizeof(value));
    return value;
}

// Appends the triangle lists of the strip and quad sub-meshes after the mesh's own indices and
// records where each landed.
void AppendTriangleLists(dynamic_array<SubMesh>& subMeshes, const dynamic_array<UInt8>& buffer,
                         dynamic_array<UInt16>& indices)
{
    for (SubMesh& subMesh : subMeshes)
    {
        // Stored ranges are clipped to the buffer here: an odd first byte is rounded down, a start
        // at or past the end skips the sub-mesh, and the count is cut to the whole indices that
        // remain.
        const size_t first = subMesh.firstByte & ~1U;
        if (first >= buffer.size())
            continue;
        const size_t available = (buffer.size() - first) / 2;
        const size_t count = std::min<size_t>(subMesh.indexCount, available);
        // Reads come from the byte buffer and not from the growing index array, since each insert
        // may reallocate that array and leave a pointer into it dangling.
        const UInt8* source = buffer.data() + first;
        const size_t start = indices.size();
        if (subMesh.topology == kPrimitiveTriangleStrip && count > 2)
        {
            for (size_t k = 0; k + 2 < count; ++k)
            {
                const UInt16 a = ReadIndexAt(source, k);
                const UInt16 b = ReadIndexAt(source, k + 1);
                const UInt16 c = ReadIndexAt(source, k + 2);
                // Repeated indices stitch strips together and cover no area, so they give no
                // triangle. The winding below follows k and not the number of triangles written,
                // so a skipped one does not flip those after it.
                if (a == b || a == c || b == c)
                    continue;
                // Every second triangle of a strip runs the other way, so odd k swaps the first
                // two corners: 5, 6, 7, 8 gives 5, 6, 7 and then 7, 6, 8.
                const UInt16 triangle[3] = {k % 2 == 0 ? a : b, k % 2 == 0 ? b : a, c};
                indices.insert(indices.end(), triangle, triangle + 3);
            }
        }
        else if (subMesh.topology == kPrimitiveQuads && count > 3)
        {
            // Leftover indices that do not fill a quad are dropped: ten indices give two quads,
            // and the last two are ignored.
            for (size_t k = 0; k + 3 < count; k += 4)
            {
                const UInt16 a = ReadIndexAt(source, k);
                const UInt16 b = ReadIndexAt(source, k + 1);
                const UInt16 c = ReadIndexAt(source, k + 2);
                const UInt16 d = ReadIndexAt(source, k + 3);
                const UInt16 triangles[6] = {a, b, c, a, c, d};
                indices.insert(indices.end(), triangles, triangles + 6);
            }
        }
        else
            continue;
        // The start is counted in indices and stored in bytes. With 9 indices ahead of it, a list
        // begins at byte 18.
        subMesh.triangleListFirstByte = UInt32(start * 2);
        subMesh.triangleListIndexCount = UInt32(indices.size() - start);
    }
}

// Lets a mesh of other topologies upload its index bytes directly, without the temporary copy that
// the appended lists need.
bool NeedsTriangleLists(const dynamic_array<SubMesh>& subMeshes)
{
    for (const SubMesh& subMesh : subMeshes)
    {
        if (subMesh.topology == kPrimitiveQuads || subMesh.topology == kPrimitiveTriangleStrip)
            return true;
    }
    return false;
}

// Adds streams behind those already in the record, so streamCount must be set before the call. It
// stops at the first stream without a buffer, and the returned count tells GetMeshBuffers whether
// a second mesh contributed anything.
int AppendStreams(MeshBuffers& out, const SharedMeshRenderingData& data)
{
    int appended = 0;
    for (const VertexStreamSource& stream : data.vertexStreams)
    {
        if (stream.buffer == nullptr || out.streamCount >= kMaxMeshBufferStreams)
            break;
        out.streams[out.streamCount++] = stream;
        ++appended;
    }
    return appended;
}

// The slot order is shared by m_SkinInfluenceBuffers and the byte sizes in GetSkinInfluenceBuffer;
// the three must change together. Other counts give -1.
int InfluenceSlot(int bonesPerVertex)
{
    return bonesPerVertex == 4 ? 0 : bonesPerVertex == 2 ? 1 : bonesPerVertex == 1 ? 2 : -1;
}
} // namespace MeshDeviceDetail

// Only stores the bit. It marks nothing dirty, so the hint takes effect with the next upload that
// happens for another reason.
void Mesh::SetUpdateHint(bool often)
{
    if (often)
        m_StateFlags |= kUpdateHint;
    else
        m_StateFlags &= UInt8(~kUpdateHint);
}

void Mesh::UploadMeshData()
{
    using namespace MeshDeviceDetail;
    // Without a device the dirty bits stay set, so a later call still has the work to do.
    GfxDevice* device = GetGfxDevice();
    if (device == nullptr)
        return;
    // The device may read the geometry until it hands this reference back.
    SharedMeshData* data = AcquireSharedMeshData();
    // Buffers a render node still draws from stay with it: this mesh starts on buffers of its own,
    // which it fills whole.
    if (m_RenderingData->GetRefCount() > 1)
    {
        ThreadSharedObject::Release(m_RenderingData, kMemVertexData);
        m_RenderingData = ORVEX_NEW_ALIGNED(SharedMeshRenderingData, kMemVertexData, 16)();
        // The new record has no buffers at all, so both halves are marked even if only one of them
        // was edited.
        m_StateFlags |= kVerticesDirty | kIndicesDirty;
    }
    SharedMeshRenderingData& rendering = *m_RenderingData;
    const int updateMode = (m_StateFlags & kUpdateHint) != 0 ? 1 : 0;
    const VertexData& vertices = data->vertexData;

    // A mesh can have a vertex count but no vertex block once its CPU copy was released. Its
    // streams are then left as they are, whereas a count of 0 does enter the branch and deletes
    // the buffers.
    if ((m_StateFlags & kVerticesDirty) != 0 && (vertices.GetDataPtr() != nullptr || vertices.GetVertexCount() == 0))
    {
        DeleteSkinInfluenceBuffers();
        for (int s = 0; s < kMaxVertexStreams; ++s)
        {
            const StreamInfo& stream = vertices.GetStream(s);
            VertexStreamSource& target = rendering.vertexStreams[s];
            if (stream.channelMask != 0 && vertices.GetVertexCount() > 0)
            {
                if (target.buffer == nullptr)
                    target.buffer = device->CreateVertexBuffer();
                NotePictureChange("mesh upload");
                // All streams lie in one block, each from its own offset, and take vertex count
                // times stride bytes: 4 vertices of 12 bytes make 48. The last argument is 1 for
                // memory that the reference in data keeps alive, and 0 for the temporary index
                // array further down.
                device->UpdateBuffer(target.buffer, kGfxBufferUsageStatic, updateMode,
                                     size_t(vertices.GetVertexCount()) * stream.stride,
                                     vertices.GetDataPtr() + stream.offset, 1);
                device->SetBufferName(target.buffer, GetName());
                target.stride = stream.stride;
            }
            else
            {
                if (target.buffer != nullptr)
                    device->DeleteBuffer(target.buffer);
                // The null buffer is also the end mark AppendStreams looks for.
                target = VertexStreamSource{nullptr, 0};
            }
        }
        rendering.vertexFormat = GetMeshVertexFormatManager().GetFormatForLayout(vertices.GetChannels());
    }

    if ((m_StateFlags & kIndicesDirty) != 0)
    {
        const dynamic_array<UInt8>& buffer = data->indexBuffer;
        // Fewer than two bytes cannot hold one index. The null buffer left here also makes
        // GetSkinInfluenceBuffer answer null.
        if (buffer.size() < 2)
        {
            if (rendering.indexBuffer != nullptr)
                device->DeleteBuffer(rendering.indexBuffer);
            rendering.indexBuffer = nullptr;
        }
        else
        {
            if (rendering.indexBuffer == nullptr)
                rendering.indexBuffer = device->CreateIndexBuffer();
            // An odd trailing byte is cut off: 7 bytes upload as 6, which is three indices.
            const size_t indexBytes = buffer.size() & ~size_t(1);
            if (NeedsTriangleLists(data->subMeshes))
            {
                // The mesh's own indices stay at the front, so each sub-mesh's firstByte is valid
                // in the device buffer too. The lists exist only in this temporary array and on
                // the device, not in the CPU index buffer.
                dynamic_array<UInt16> indices(indexBytes / 2, kMemTempAlloc);
                std::memcpy(indices.data(), buffer.data(), indexBytes);
                AppendTriangleLists(data->subMeshes, buffer, indices);
                NotePictureChange("mesh upload");
                device->UpdateBuffer(rendering.indexBuffer, kGfxBufferUsageStatic, updateMode,
                                     indices.size() * sizeof(UInt16), indices.data(), 0);
            }
            else
            {
                NotePictureChange("mesh upload");
                device->UpdateBuffer(rendering.indexBuffer, kGfxBufferUsageStatic, updateMode, indexBytes,
                                     buffer.data(), 1);
            }
            device->SetBufferName(rendering.indexBuffer, GetName());
        }
    }

    // Gives back the reference taken at the start. It has to follow the last UpdateBuffer, and
    // data must not be used after it.
    device->ReleaseSharedMeshData(data);
    m_StateFlags &= UInt8(~(kVerticesDirty | kIndicesDirty));
    // Runs for an index-only upload as well, so any upload drops the influence buffers and
    // GetSkinInfluenceBuffer makes them again on demand.
    DeleteSkinInfluenceBuffers();
}

bool Mesh::GetMeshBuffers(MeshBuffers& out, UInt32 wantedChannels, const Mesh* additionalStreams)
{
    using namespace MeshDeviceDetail;
    // Only meshes that are readable or keep their vertices are refreshed here. Others draw from
    // what was uploaded earlier, even if a dirty bit is set.
    if ((m_IsReadable || m_KeepVertices) && (m_StateFlags & (kVerticesDirty | kIndicesDirty)) != 0)
        UploadMeshData();
    const SharedMeshRenderingData& rendering = *m_RenderingData;
    // The format is null until vertices have been uploaded once, and it is needed below for the
    // channel mask and the declaration.
    if (rendering.vertexFormat == nullptr || GetVertexCount() == 0)
    {
        out = MeshBuffers();
        return false;
    }
    out.indexBuffer = rendering.indexBuffer;
    out.streamCount = 0;
    AppendStreams(out, rendering);
    UInt32 provided = rendering.vertexFormat->GetChannelMask();
    const MeshVertexFormat* additionalFormat = nullptr;
    // The second mesh's streams are appended inside this condition, as they were last uploaded. It
    // is not refreshed here, so the caller must upload it beforehand if it has changed.
    if (additionalStreams != nullptr && additionalStreams->m_RenderingData != nullptr &&
        AppendStreams(out, *additionalStreams->m_RenderingData) > 0 &&
        additionalStreams->m_RenderingData->vertexFormat != nullptr)
    {
        additionalFormat = additionalStreams->m_RenderingData->vertexFormat;
        provided |= additionalFormat->GetChannelMask();
    }
    if (GfxDevice* device = GetGfxDevice())
        out.streamCount =
            AddDefaultStreams(*device, out.streams, out.streamCount, GetVertexCount(), wantedChannels, provided);
    // The declaration is built from both formats in the order in which the streams were appended:
    // this mesh first, then the second.
    out.vertexDeclaration = rendering.vertexFormat->GetVertexDeclaration(wantedChannels, additionalFormat);
    return out.indexBuffer != nullptr || out.streamCount > 0;
}

// --- Skin ------------------------------------------------------------------------------------------

void Mesh::SetBoneWeights(const BoneWeights4* weights, UInt32 count)
{
    // A count of 0 passes on purpose: it removes the skin.
    if (count != 0 && count != GetVertexCount())
    {
        ErrorString("Mesh.boneWeights is out of bounds. The supplied array needs to be the same size as the "
                    "Mesh.vertices array.");
        return;
    }
    UnshareMeshData();
    dynamic_array<BoneWeights4>& skin = m_SharedData->skin;
    // Null weights make an empty range, so they clear the skin whatever the count is.
    skin.assign(weights, weights + (weights != nullptr ? count : 0));
    ClearSkinDerivedData();
    MarkChanged(0, false);
}

void Mesh::SetBindPoses(const Matrix4x4f* poses, UInt32 count)
{
    UnshareMeshData();
    m_SharedData->bindPoses.assign(poses, poses + (poses != nullptr ? count : 0));
    MarkChanged(0, false);
}

// The derived forms are stored in the shared geometry, so meshes that share it also share them.
// The returned pointer belongs to that geometry and must not be kept across a change of the skin.
const void* Mesh::GetSkinInfluences(int bonesPerVertex)
{
    SharedMeshData& data = *m_SharedData;
    if (data.skin.empty())
        return nullptr;
    switch (bonesPerVertex)
    {
        case 4: return data.skin.data();
        case 2:
            // An empty cache means not built yet. That is unambiguous, because an empty skin has
            // already returned above.
            if (data.skin2Cache.empty())
            {
                data.skin2Cache.resize(data.skin.size());
                for (size_t v = 0; v < data.skin.size(); ++v)
                {
                    const BoneWeights4& from = data.skin[v];
                    const float scale = 1.0F / (from.weight[0] + from.weight[1]);
                    data.skin2Cache[v] = BoneWeights2{{from.weight[0] * scale, from.weight[1] * scale},
                                                      {from.boneIndex[0], from.boneIndex[1]}};
                }
            }
            return data.skin2Cache.data();
        case 1:
            if (data.skin1Cache.empty())
            {
                data.skin1Cache.resize(data.skin.size());
                for (size_t v = 0; v < data.skin.size(); ++v)
                    data.skin1Cache[v].boneIndex = data.skin[v].boneIndex[0];
            }
            return data.skin1Cache.data();
        default: return nullptr;
    }
}

GfxBuffer* Mesh::GetSkinInfluenceBuffer(int bonesPerVertex)
{
    using namespace MeshDeviceDetail;
    MeshBuffers buffers;
    // Called for its upload and not for its result. An upload deletes the influence buffers, so it
    // has to happen before the slot is looked at.
    GetMeshBuffers(buffers, GetChannelMask());
    const int slot = InfluenceSlot(bonesPerVertex);
    if (m_RenderingData->indexBuffer == nullptr || slot < 0)
        return nullptr;
    const void* influences = GetSkinInfluences(bonesPerVertex);
    GfxDevice* device = GetGfxDevice();
    if (influences == nullptr || device == nullptr)
        return nullptr;
    if (m_SkinInfluenceBuffers[slot] == nullptr)
    {
        static const size_t kBytesPerVertex[3] = {sizeof(BoneWeights4), sizeof(BoneWeights2), sizeof(BoneWeights1)};
        m_SkinInfluenceBuffers[slot] = device->CreateVertexBuffer();
        NotePictureChange("mesh upload");
        device->UpdateBuffer(m_SkinInfluenceBuffers[slot], kGfxBufferUsageStatic, 0,
                             kBytesPerVertex[slot] * m_SharedData->skin.size(), influences, 0);
    }
    return m_SkinInfluenceBuffers[slot];
}

// The cache holds -1 for not computed, -2 for a skin with a negative index, and otherwise the
// largest index. A largest index of 3 passes for 4 bones and fails for 3. Without a skin the
// largest is 0, so 1 bone passes and 0 bones fail.
bool Mesh::ValidateBoneInfluences(int boneCount)
{
    if (m_MaxBoneIndexCache == -2)
        return false;
    if (m_MaxBoneIndexCache != -1)
        return m_MaxBoneIndexCache < boneCount;
    // Set before the scan so that the early return on a negative index leaves the failure cached.
    m_MaxBoneIndexCache = -2;
    SInt32 largest = 0;
    for (const BoneWeights4& weights : m_SharedData->skin)
    {
        for (SInt32 index : weights.boneIndex)
        {
            if (index < 0)
                return false;
            largest = std::max(largest, index);
        }
    }
    m_MaxBoneIndexCache = largest;
    return largest < boneCount;
}

void Mesh::ClearSkinDerivedData()
{
    // Unsharing may copy the whole geometry, so it is done only when there is a cache to clear.
    // Other holders of the geometry keep theirs.
    if (!m_SharedData->skin2Cache.empty() || !m_SharedData->skin1Cache.empty())
    {
        UnshareMeshData();
        m_SharedData->skin2Cache.clear_dealloc();
        m_SharedData->skin1Cache.clear_dealloc();
    }
    m_MaxBoneIndexCache = -1;
    DeleteSkinInfluenceBuffers();
}

void Mesh::DeleteSkinInfluenceBuffers()
{
    GfxDevice* device = GetGfxDevice();
    for (GfxBuffer*& buffer : m_SkinInfluenceBuffers)
    {
        if (buffer != nullptr && device != nullptr)
            device->DeleteBuffer(buffer);
        buffer = nullptr;
    }
}
