/*
 * Keeps a mesh's vertices, 16-bit indices, sub-meshes, skin and bounds consistent while code edits
 * or loads them. The geometry sits in reference-counted SharedMeshData that others may hold, so
 * the setters call UnshareMeshData before they write. Edits end in MarkChanged, which sets the
 * dirty flags, marks collision data stale and messages the users; BoundsChanged tells users and
 * listeners. Loading goes from PostLoad to FinishLoad, which repairs the data, converts formats,
 * uploads, and drops the CPU copies of unreadable meshes without skin.
 */
#include "Runtime/Meshes/Mesh.h"

#include "Runtime/Core/Kernel/Logging/FormatString.h"
#include "Runtime/Core/Kernel/Logging/LogAssert.h"
#include "Runtime/Core/Kernel/Memory/VersionedIndexPool.h"
#include "Runtime/Core/Kernel/Startup/RuntimeInitializeAndCleanup.h"
#include "Runtime/Core/Math/Geometry/MinMaxAABB.h"
#include "Runtime/Core/Math/Matrix3x3.h"
#include "Runtime/Core/Modules/IPhysics.h"
#include "Runtime/Core/Modules/ModuleInterfaces.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Objects/BaseClasses/ClassRegistry.h"
#include "Runtime/Objects/BaseClasses/TransferUtility.h"
#include "Runtime/Objects/Messages/EngineMessages.h"
#include "Runtime/Objects/Messages/MessageDescriptor.h"

#include <algorithm>
#include <cstring>
#include <string>

ORVEX_IMPLEMENT_CLASS(Mesh, Mesh, nullptr, nullptr, nullptr)

namespace MeshDetail
{
const UInt32 kVertexBit = 1U << kShaderChannelVertex;
const UInt32 kAllChannels = (1U << kShaderChannelCount) - 1;

// Render nodes carry a mesh's index to tell meshes apart; the pool lives from runtime start-up
// (or first use) to cleanup.
VersionedIndexPool* s_MeshIndexPool = nullptr;

void CreateMeshIndexPool(void*)
{
    // May be called again: PostLoad does so in case start-up has not made the pool yet.
    if (s_MeshIndexPool == nullptr)
        s_MeshIndexPool = ORVEX_NEW_ALIGNED(VersionedIndexPool, kMemResource, 16)(kMemDynamicArray);
}

void DestroyMeshIndexPool(void*)
{
    ORVEX_DELETE(s_MeshIndexPool, kMemResource);
    // Meshes destroyed after cleanup test this pointer and then skip giving back their index.
    s_MeshIndexPool = nullptr;
}

RuntimeInitializeAndCleanup s_MeshIndexPoolRegistration(&CreateMeshIndexPool, &DestroyMeshIndexPool);

// The label goes to the containers inside; the object itself comes from kMemVertexData, so it has
// to be released with kMemVertexData.
SharedMeshData* NewSharedMeshData(MemoryLabel label)
{
    return ORVEX_NEW_ALIGNED(SharedMeshData, kMemVertexData, 16)(label);
}

SharedMeshRenderingData* NewRenderingData()
{
    return ORVEX_NEW_ALIGNED(SharedMeshRenderingData, kMemVertexData, 16)();
}

// The index counts 16-bit entries, not bytes, and is not checked here. Copying the bytes needs no
// alignment from the byte buffer.
UInt16 ReadIndex(const dynamic_array<UInt8>& buffer, size_t index)
{
    UInt16 value;
    std::memcpy(&value, buffer.data() + index * 2, sizeof(value));
    return value;
}

// The indices a sub-mesh names that lie inside the buffer.
UInt32 IndicesInBuffer(const SubMesh& subMesh, const dynamic_array<UInt8>& buffer)
{
    // Comes before the subtraction, which is unsigned and would wrap for a start past the end.
    // With 10 bytes, a start at 4 and 6 indices named, (10 - 4) / 2 = 3 are left.
    if (subMesh.firstByte >= buffer.size())
        return 0;
    return UInt32(std::min<UInt64>(subMesh.indexCount, (buffer.size() - subMesh.firstByte) / 2));
}

// A vector too short to have a direction becomes zero, which avoids dividing by a length near 0.
Vector3f NormalizeOrZero(const Vector3f& v)
{
    const float length = Magnitude(v);
    return length > Vector3f::epsilon ? v / length : Vector3f::zero;
}

// Reads or writes one channel of vertex data as an array of the format, converting.
void ReadChannel(const VertexData& data, int channel, UInt8 format, UInt8 dimension, void* out)
{
    // A missing channel leaves the output untouched, so callers that need defined values must test
    // for the channel or fill the array first.
    if (!data.HasChannel(channel) || data.GetDataPtr() == nullptr || data.GetVertexCount() == 0)
        return;
    VertexData wrapped;
    // Dresses the plain array as vertex data with a single channel, so that CopyVertexChannels
    // does the format conversion.
    wrapped.WrapSingleChannel(out, data.GetVertexCount(), channel, format, dimension);
    CopyVertexChannels(data.GetVertexCount(), ChannelMaskBit(channel), data, wrapped);
}

void WriteChannel(VertexData& data, int channel, UInt8 format, UInt8 dimension, const void* in)
{
    if (!data.HasChannel(channel) || data.GetDataPtr() == nullptr || data.GetVertexCount() == 0)
        return;
    VertexData wrapped;
    // The const is cast away because the wrapper takes a writable pointer; the array is the source
    // of the copy and is just read.
    wrapped.WrapSingleChannel(const_cast<void*>(in), data.GetVertexCount(), channel, format, dimension);
    CopyVertexChannels(data.GetVertexCount(), ChannelMaskBit(channel), wrapped, data);
}

// Names for error messages, indexed by channel: texture coordinate channel 1 is reported as uv2.
const char* const kUVNames[4] = {"uv", "uv2", "uv3", "uv4"};
} // namespace MeshDetail

MeshCompressionSettings GetMeshCompressionSettings(int level)
{
    static const MeshCompressionSettings kLevels[4] = {
        {-1, -1, -1, -1}, // off
        {20, 8, 16, 8},   // low
        {16, 8, 10, 6},   // medium
        {10, 6, 8, 4},    // high
    };
    // Levels outside the table take the nearest row: -1 gives the one for 0, and 7 the one for 3.
    return kLevels[std::clamp(level, 0, 3)];
}

Mesh::Mesh(MemoryLabel label)
    : NamedObject(label), m_SharedData(MeshDetail::NewSharedMeshData(label)),
      m_RenderingData(MeshDetail::NewRenderingData()), m_MeshCompression(0), m_IsReadable(true), m_KeepVertices(false),
      m_KeepIndices(false), m_StateFlags(kVerticesDirty | kIndicesDirty), m_LocalAABB(Vector3f::zero, Vector3f::zero),
      m_Shapes(kMemDynamicArray), m_BoneNameHashes(label), m_RootBoneNameHash(0), m_MaxBoneIndexCache(-1),
      m_SkinInfluenceBuffers(), m_BakedCollision(), m_MeshUsageFlags(0), m_MeshIndex(0), m_InstanceOwnerID(0)
{
    // A new mesh has one empty sub-mesh, so index 0 can be set without ResizeSubMeshes.
    m_SharedData->subMeshes.push_back(SubMesh());
}

Mesh::~Mesh()
{
    ReleaseCollisionMeshes();
    m_Users.Clear();
    m_Listeners.Clear();
    DeleteSkinInfluenceBuffers();
    ThreadSharedObject::Release(m_SharedData, kMemVertexData);
    ThreadSharedObject::Release(m_RenderingData, kMemVertexData);
    // Index 0 means none. PrepareForDestroy resets it, so an index is not given back twice.
    if (m_MeshIndex != 0 && MeshDetail::s_MeshIndexPool != nullptr)
        MeshDetail::s_MeshIndexPool->ReleaseIndex(m_MeshIndex);
}

// --- Object ----------------------------------------------------------------------------------------

void Mesh::PrepareForDestroy()
{
    MessageData self = MessageData::Pointer(this, ClassID(Mesh));
    for (ListNode<Object>* node = m_Users.GetRoot().GetNext(); node != &m_Users.GetRoot();)
    {
        // The next node is read before the message goes out, since the receiver may unlink its own
        // node while handling it.
        ListNode<Object>* next = node->GetNext();
        node->GetData()->SendMessage(kOnDidModifyMeshDelete, self);
        node = next;
    }
    m_Users.Clear();
    // Users and listeners hear of the deletion while the mesh still has its data; the buffers and
    // shared data go afterwards.
    NotifyUsers(kNotifyMeshDeleted);
    m_Listeners.Clear();
    ReleaseCollisionMeshes();
    // Render nodes that still hold the rendering data draw nothing from now on.
    m_RenderingData->DeleteBuffers();
    DeleteSkinInfluenceBuffers();
    m_StateFlags |= kVerticesDirty | kIndicesDirty;
    // Gives up this mesh's reference. Whoever else acquired the data keeps it until they release
    // theirs.
    ThreadSharedObject::Release(m_SharedData, kMemVertexData);
    ThreadSharedObject::Release(m_RenderingData, kMemVertexData);
    m_SharedData = nullptr;
    m_RenderingData = nullptr;
    if (m_MeshIndex != 0 && MeshDetail::s_MeshIndexPool != nullptr)
        MeshDetail::s_MeshIndexPool->ReleaseIndex(m_MeshIndex);
    m_MeshIndex = 0;
}

void Mesh::PostLoad(int)
{
    FinishLoad();
    // The index is allocated once; a later PostLoad keeps it, so whoever stored it still
    // recognises the mesh.
    if (m_MeshIndex == 0)
    {
        MeshDetail::CreateMeshIndexPool(nullptr);
        m_MeshIndex = MeshDetail::s_MeshIndexPool->AllocateIndex();
    }
}

void Mesh::PostLoadOnLoadingThread()
{
    IPhysics* physics = GetIPhysics();
    if (physics == nullptr)
        return;
    // Cooks a shape when the usage flags ask for it and no mesh of that kind is present, so a
    // baked one that was loaded is used as it is.
    if ((m_MeshUsageFlags & kCookTriangleCollisionMesh) != 0 && m_BakedCollision.triangleMesh == nullptr)
        m_BakedCollision.triangleMesh =
            physics->CookCollisionMesh(*this, kTriangleCollisionMesh, Matrix4x4f::identity, 0);
    if ((m_MeshUsageFlags & kCookConvexCollisionMesh) != 0 && m_BakedCollision.convexMesh == nullptr)
        m_BakedCollision.convexMesh = physics->CookCollisionMesh(*this, kConvexCollisionMesh, Matrix4x4f::identity, 0);
}

void Mesh::ReleaseCollisionMeshes()
{
    IPhysics* physics = GetIPhysics();
    if (physics != nullptr)
    {
        if (m_BakedCollision.triangleMesh != nullptr)
            physics->ReleaseCollisionMesh(m_BakedCollision.triangleMesh);
        if (m_BakedCollision.convexMesh != nullptr)
            physics->ReleaseCollisionMesh(m_BakedCollision.convexMesh);
    }
    // Cleared even without a physics module, so the handles are not released a second time.
    m_BakedCollision.triangleMesh = nullptr;
    m_BakedCollision.convexMesh = nullptr;
}

void Mesh::StoreCollisionMesh(CollisionMesh*& slot, int kind, const dynamic_array<UInt8>& bytes)
{
    IPhysics* physics = GetIPhysics();
    // No bytes or no physics module leaves the slot as it was, including a handle already in it.
    if (bytes.empty() || physics == nullptr)
        return;
    // A handle the mesh already holds would otherwise be lost.
    if (slot != nullptr)
        physics->ReleaseCollisionMesh(slot);
    slot = physics->CreateCollisionMesh(kind, bytes.data(), bytes.size());
}

// The order matters: the repair settles counts and ranges that later steps rely on, and the
// conversion marks the vertices dirty, so it has to come before the upload.
void Mesh::FinishLoad()
{
    ClearSkinDerivedData();
    RepairLoadedGeometry();
    ConvertUnsupportedChannelFormats();
    if ((m_StateFlags & (kVerticesDirty | kIndicesDirty)) != 0)
        UploadMeshData();
    // Readable meshes and skinned ones keep their CPU data; the rest may drop it now that the
    // upload is done.
    if (m_IsReadable || !m_SharedData->skin.empty())
        return;
    // Others may hold the same data, so the mesh takes its own copy before freeing anything; their
    // vertices and indices stay.
    UnshareMeshData();
    if (!m_KeepVertices)
        m_SharedData->vertexData.FreeData();
    if (!m_KeepIndices)
        m_SharedData->indexBuffer.clear_dealloc();
}

void Mesh::RepairLoadedGeometry()
{
    using namespace MeshDetail;
    SharedMeshData& data = *m_SharedData;
    // Vertex data without channels holds no vertices, whatever count it states.
    if (data.vertexData.GetChannelMask() == 0 && data.vertexData.GetVertexCount() != 0)
    {
        VertexData empty;
        data.vertexData.Swap(empty);
    }
    // An odd last byte cannot hold an index and is left out of the count.
    const size_t indexBytes = data.indexBuffer.size() & ~size_t(1);
    const UInt32 vertexCount = data.vertexData.GetVertexCount();
    bool rangesCut = false;
    UInt32 previousEnd = 0;
    // Example with 12 index bytes: the first sub-mesh starts at 0 with 4 indices and ends at byte
    // 8. The second states start 5 and 6 indices; its start becomes 4, then 8 because of the one
    // before, and 2 indices fit.
    for (SubMesh& subMesh : data.subMeshes)
    {
        // Indices are 16-bit: a sub-mesh starts on an even byte, inside the buffer and after the
        // sub-mesh before it (each index is drawn, and turned into triangles, once).
        const UInt32 first = std::min<UInt32>(std::max(subMesh.firstByte & ~1U, previousEnd), UInt32(indexBytes));
        const UInt32 count = UInt32(std::min<UInt64>(subMesh.indexCount, (indexBytes - first) / 2));
        if (first != subMesh.firstByte || count != subMesh.indexCount)
        {
            subMesh.firstByte = first;
            subMesh.indexCount = count;
            rangesCut = true;
        }
        previousEnd = first + 2 * count;
    }
    if (rangesCut)
        ErrorStringObject(FormatString("Mesh '%s' has sub-meshes outside its index buffer or over one another; they "
                                       "are cut to it.",
                                       GetName()),
                          this);
    bool indicesCleared = false;
    // Skipped when vertices are counted but their data is absent. With no vertices at all, any
    // index is out of range and becomes 0.
    if (data.vertexData.GetDataPtr() != nullptr || vertexCount == 0)
    {
        for (size_t i = 0; i < indexBytes / 2; ++i)
        {
            if (ReadIndex(data.indexBuffer, i) < vertexCount)
                continue;
            const UInt16 zero = 0;
            // Overwriting instead of removing keeps the index counts and the sub-mesh ranges as
            // they were settled above.
            std::memcpy(data.indexBuffer.data() + i * 2, &zero, sizeof(zero));
            indicesCleared = true;
        }
    }
    if (indicesCleared)
        ErrorStringObject(
            FormatString("Mesh '%s' has indices beyond its %u vertices; they are set to 0.", GetName(), vertexCount),
            this);
    // An empty skin means the mesh is not skinned and needs no weights; a filled one must have an
    // entry per vertex.
    if (!data.skin.empty() && data.skin.size() != vertexCount)
    {
        ErrorStringObject(FormatString("Mesh '%s' has %u bone weights for %u vertices; the weights follow the "
                                       "vertex count.",
                                       GetName(), UInt32(data.skin.size()), vertexCount),
                          this);
        data.skin.resize(vertexCount);
    }
}

void Mesh::ConvertUnsupportedChannelFormats()
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    VertexData& vertices = m_SharedData->vertexData;
    ChannelFormat formats[kShaderChannelCount];
    vertices.GetChannelFormats(formats);
    UInt32 convert = 0;
    for (int c = 0; c < kShaderChannelCount; ++c)
    {
        // Every device here reads byte channels; half floats need the device's support.
        if (!vertices.HasChannel(c) || formats[c].format != kChannelFormatFloat16 || caps.hasHalfVertexFormat)
            continue;
        // A normal becomes three floats whatever its stored width; other channels keep their
        // dimension. A half-float normal of four components thus loses its fourth.
        formats[c] = ChannelFormat{kChannelFormatFloat, UInt8(c == kShaderChannelNormal ? 3 : formats[c].dimension)};
        convert |= ChannelMaskBit(c);
    }
    if (convert == 0)
        return;
    UnshareMeshData();
    UInt32 streamMasks[kMaxVertexStreams];
    GetChannelStreamMasks(streamMasks);
    // Goes through m_SharedData again: after UnshareMeshData the reference taken at the top may
    // belong to the old data.
    m_SharedData->vertexData.Resize(m_SharedData->vertexData.GetVertexCount(), convert, 0, streamMasks, formats);
    m_StateFlags |= kVerticesDirty;
}

// --- Sharing ---------------------------------------------------------------------------------------

void Mesh::UnshareMeshData()
{
    if (m_SharedData->GetRefCount() == 1)
        return;
    SharedMeshData* copy = ORVEX_NEW_ALIGNED(SharedMeshData, kMemVertexData, 16)(*m_SharedData);
    ThreadSharedObject::Release(m_SharedData, kMemVertexData);
    m_SharedData = copy;
}

// The caller owns the added reference and has to release it with kMemVertexData. While it is held,
// an edit through the setters moves the mesh to a copy and leaves this data as it is.
SharedMeshData* Mesh::AcquireSharedMeshData() const
{
    m_SharedData->Retain();
    return m_SharedData;
}

SharedMeshRenderingData* Mesh::AcquireSharedRenderingData() const
{
    m_RenderingData->Retain();
    return m_RenderingData;
}

void Mesh::GetVertexDataLayout(MeshVertexDataLayout& out) const
{
    const VertexData& vertices = m_SharedData->vertexData;
    out.channels = vertices.GetChannels();
    std::memcpy(out.streams, vertices.GetStreams(), sizeof(out.streams));
    // Points into the shared data instead of copying it, so it goes stale once the vertices are
    // resized or the mesh lets go of that data.
    out.data = vertices.GetDataPtr();
    out.dataSize = vertices.GetDataSize();
    out.vertexCount = vertices.GetVertexCount();
}

// --- Vertices --------------------------------------------------------------------------------------

void Mesh::GetChannelStreamMasks(UInt32 masks[kMaxVertexStreams]) const
{
    // Skinned meshes and those with blend shapes use a fixed split of channels over streams; other
    // meshes keep the split they have.
    if (!m_SharedData->skin.empty() || m_Shapes.HasShapes())
    {
        std::memcpy(masks, kSplitStreamChannelMasks, sizeof(UInt32) * kMaxVertexStreams);
        return;
    }
    m_SharedData->vertexData.GetStreamChannelMasks(masks);
    // Stream 0 takes what the other three do not claim, so a channel that is about to be added has
    // a place. If the others are empty, it takes every channel.
    masks[0] = MeshDetail::kAllChannels & ~(masks[1] | masks[2] | masks[3]);
}

void Mesh::ResizeVertices(UInt32 count, UInt32 wantedChannels, UInt32 reformatChannels, const ChannelFormat* formats)
{
    VertexData& vertices = m_SharedData->vertexData;
    // Nothing to do: returning here avoids a copy of shared data and a needless upload.
    if (count == vertices.GetVertexCount() && reformatChannels == 0 && wantedChannels == vertices.GetChannelMask())
        return;
    UnshareMeshData();
    UInt32 streamMasks[kMaxVertexStreams];
    GetChannelStreamMasks(streamMasks);
    // Fetched anew because the mesh may have moved to a copy since the first reference was taken.
    VertexData& data = m_SharedData->vertexData;
    const UInt32 current = data.GetChannelMask();
    // Adds what is wanted but missing, plus what is to change format, and removes what is present
    // but unwanted. From position and normal to position and colour, colour is added and normal
    // removed.
    if (!data.Resize(count, reformatChannels | (wantedChannels & ~current), current & ~wantedChannels, streamMasks,
                     formats))
    {
        ErrorStringObject(FormatString("Mesh '%s' cannot hold %u vertices of that layout: a vertex stream would take "
                                       "more than 255 bytes per vertex.",
                                       GetName(), count),
                          this);
        // Leaves before the skin is resized and before the dirty flag is set.
        return;
    }
    dynamic_array<BoneWeights4>& skin = m_SharedData->skin;
    if (!skin.empty() && skin.size() != count)
    {
        skin.resize(count);
        // Caches of the old length must never reach skinning.
        ClearSkinDerivedData();
    }
    m_StateFlags |= kVerticesDirty;
}

// Replaces all positions and, if the count differs, resizes the other channels and the skin with
// them. Too many vertices, or too few for the indices in use, are refused before anything changes.
// New bounds are computed for a changed count; after moving the same number of vertices,
// RecalculateBounds has to be called.
void Mesh::SetVertices(const Vector3f* positions, UInt32 count)
{
    using namespace MeshDetail;
    const UInt32 before = GetVertexCount();
    if (count > kMaxVertexCount)
    {
        ErrorStringObject("Mesh.vertices is too large. A mesh may not have more than 65000 vertices.", this);
        return;
    }
    if (count < before)
    {
        const dynamic_array<UInt8>& indices = m_SharedData->indexBuffer;
        for (size_t i = 0; i < indices.size() / 2; ++i)
        {
            // Shrinking from 4 vertices to 3 is refused while an index 3 exists; the triangles
            // have to be changed first.
            if (ReadIndex(indices, i) >= count)
            {
                ErrorStringObject("Mesh.vertices is too small. The supplied vertex array has less vertices than are "
                                  "referenced by the triangles array.",
                                  this);
                return;
            }
        }
    }
    UnshareMeshData();
    if (count != before)
    {
        const UInt32 channels = GetChannelMask();
        ResizeVertices(count, channels | kVertexBit, 0, kDefaultChannelFormats);
        const UInt32 others = channels & ~kVertexBit;
        // Vertices added behind the old ones have no normals, colours and so on. Growing from 3 to
        // 5 clears those channels for vertices 3 and 4.
        if (before > 0 && count > before && others != 0)
            ClearVertexRange(before, count - before, others, m_SharedData->vertexData);
    }
    UInt32 streamMasks[kMaxVertexStreams];
    GetChannelStreamMasks(streamMasks);
    VertexData& data = m_SharedData->vertexData;
    // Puts positions into the default format even if they were stored in another, since the loop
    // below copies whole Vector3f values.
    data.Resize(data.GetVertexCount(), kVertexBit, 0, streamMasks, kDefaultChannelFormats);
    const VertexData::Cursor cursor = data.ChannelCursor(kShaderChannelVertex, 0);
    // If the resize above was refused, the old count is still in place and writing the new
    // positions could run past the data.
    if (cursor.pointer != nullptr && data.GetVertexCount() == count)
    {
        // Vertices are interleaved, so targets lie a stride apart while the source is tightly
        // packed.
        for (UInt32 v = 0; v < count; ++v)
            std::memcpy(cursor.pointer + size_t(v) * cursor.stride, &positions[v], sizeof(Vector3f));
    }
    MarkChanged(kVertexBit, false);
    if (count != before)
    {
        RecalculateBoundsInternal();
        BoundsChanged();
    }
}

bool Mesh::SetChannelData(int channel, UInt8 format, UInt8 dimension, const void* values, int count, const char* name)
{
    UnshareMeshData();
    const UInt32 bit = ChannelMaskBit(channel);
    UInt32 streamMasks[kMaxVertexStreams];
    GetChannelStreamMasks(streamMasks);
    VertexData& data = m_SharedData->vertexData;
    // No values or a count of 0 removes the channel, and counts as success.
    if (values == nullptr || count == 0)
    {
        data.Resize(data.GetVertexCount(), 0, bit, streamMasks, kDefaultChannelFormats);
        MarkChanged(bit, false);
        return true;
    }
    // The sign is tested first, since a negative count turns into a large number in the cast.
    if (count < 0 || UInt32(count) != data.GetVertexCount())
    {
        ErrorString(FormatString("Mesh.%s is out of bounds. The supplied array needs to be the same size as the "
                                 "Mesh.vertices array.",
                                 name));
        return false;
    }
    ChannelFormat formats[kShaderChannelCount];
    std::copy(kDefaultChannelFormats, kDefaultChannelFormats + kShaderChannelCount, formats);
    // Formats are passed for all channels, but the mask given to Resize names this one alone.
    formats[channel] = ChannelFormat{format, dimension};
    if (!data.Resize(data.GetVertexCount(), bit, 0, streamMasks, formats))
    {
        ErrorStringObject(FormatString("Mesh '%s' cannot add %s: a vertex stream would take more than 255 bytes per "
                                       "vertex.",
                                       GetName(), name),
                          this);
        return false;
    }
    const VertexData::Cursor cursor = data.ChannelCursor(channel, 0);
    // Size of one tightly packed source element: three floats take 12 bytes.
    const size_t elementSize = size_t(GetVertexChannelFormatSize(format)) * dimension;
    const UInt8* source = static_cast<const UInt8*>(values);
    for (int v = 0; v < count && cursor.pointer != nullptr; ++v)
        std::memcpy(cursor.pointer + size_t(v) * cursor.stride, source + size_t(v) * elementSize, elementSize);
    MarkChanged(bit, false);
    return true;
}

void Mesh::SetNormals(const Vector3f* normals, int count)
{
    SetChannelData(kShaderChannelNormal, kChannelFormatFloat, 3, normals, count, "normals");
}

void Mesh::SetTangents(const Vector4f* tangents, int count)
{
    SetChannelData(kShaderChannelTangent, kChannelFormatFloat, 4, tangents, count, "tangents");
}

void Mesh::SetColors32(const ColorRGBA32* colors, int count)
{
    SetChannelData(kShaderChannelColor, kChannelFormatColor, 4, colors, count, "colors");
}

void Mesh::SetUVs(int uvIndex, const Vector2f* uvs, int count)
{
    // Null must stay null, because it is how a caller removes the channel; taking the address of x
    // through it is not allowed.
    SetUVChannel(uvIndex, uvs != nullptr ? &uvs->x : nullptr, 2, count);
}

void Mesh::SetUVChannel(int uvIndex, const float* values, int dimension, int count)
{
    // An unsupported channel or dimension is ignored without an error; GetUVs does the same and
    // leaves its output untouched.
    if (uvIndex < 0 || uvIndex > 3 || dimension < 1 || dimension > 4)
        return;
    SetChannelData(kShaderChannelTexCoord0 + uvIndex, kChannelFormatFloat, UInt8(dimension), values, count,
                   MeshDetail::kUVNames[uvIndex]);
}

// The output needs room for one element per vertex. It stays as it was if the mesh lacks the
// channel or its vertex data has been freed.
void Mesh::ReadChannelConverted(int channel, UInt8 format, UInt8 dimension, void* out) const
{
    MeshDetail::ReadChannel(m_SharedData->vertexData, channel, format, dimension, out);
}

void Mesh::GetVertices(Vector3f* out) const
{
    ReadChannelConverted(kShaderChannelVertex, kChannelFormatFloat, 3, out);
}

void Mesh::GetNormals(Vector3f* out) const
{
    ReadChannelConverted(kShaderChannelNormal, kChannelFormatFloat, 3, out);
}

void Mesh::GetTangents(Vector4f* out) const
{
    ReadChannelConverted(kShaderChannelTangent, kChannelFormatFloat, 4, out);
}

void Mesh::GetColors32(ColorRGBA32* out) const
{
    ReadChannelConverted(kShaderChannelColor, kChannelFormatColor, 4, out);
}

void Mesh::GetColors(ColorRGBA* out) const
{
    ReadChannelConverted(kShaderChannelColor, kChannelFormatFloat, 4, out);
}

void Mesh::GetUVs(int uvIndex, int dimension, float* out) const
{
    if (uvIndex < 0 || uvIndex > 3 || dimension < 1 || dimension > 4)
        return;
    ReadChannelConverted(kShaderChannelTexCoord0 + uvIndex, kChannelFormatFloat, UInt8(dimension), out);
}

// --- Indices and sub-meshes ------------------------------------------------------------------------

bool Mesh::SetIndices(const void* indices, UInt32 count, UInt32 subMeshIndex, MeshTopology topology, UInt32 flags)
{
    UnshareMeshData();
    if (indices == nullptr && count != 0)
    {
        ErrorStringObject("failed setting triangles. triangles is NULL", this);
        return false;
    }
    if (subMeshIndex >= CountSubMeshes())
    {
        ErrorStringObject("Failed setting triangles. Submesh index is out of bounds.", this);
        return false;
    }
    // Only triangle lists have this rule here; other topologies accept any count.
    if (topology == kPrimitiveTriangles && count % 3 != 0)
    {
        ErrorStringObject("Failed setting triangles. The number of supplied triangle indices must be a multiple of 3.",
                          this);
        return false;
    }
    const bool narrow = (flags & kIndicesAreUInt16) != 0;
    const UInt32 vertexCount = GetVertexCount();
    for (UInt32 i = 0; i < count; ++i)
    {
        const UInt32 index = narrow ? static_cast<const UInt16*>(indices)[i] : static_cast<const UInt32*>(indices)[i];
        if (index >= vertexCount)
        {
            ErrorStringObject(FormatString("Failed setting triangles. Some indices are referencing out of bounds "
                                           "vertices. IndexCount: %d, VertexCount: %d",
                                           int(count), int(vertexCount)),
                              this);
            return false;
        }
    }

    dynamic_array<UInt8>& buffer = m_SharedData->indexBuffer;
    dynamic_array<SubMesh>& subMeshes = m_SharedData->subMeshes;
    SubMesh& subMesh = subMeshes[subMeshIndex];
    // Clamped to the buffer, since a sub-mesh may name more than the buffer holds, as after the
    // indices were freed.
    const size_t start = std::min<size_t>(subMesh.firstByte, buffer.size());
    const size_t oldBytes = std::min<size_t>(size_t(subMesh.indexCount) * 2, buffer.size() - start);
    const size_t newBytes = size_t(count) * 2;
    if (newBytes > oldBytes)
    {
        const UInt8 zero = 0;
        // Example: two sub-meshes of 3 indices, the first set to 6. The buffer grows from 12 to 18
        // bytes, the second sub-mesh's 6 bytes move from 6 to 12, and the gap from 6 to 11 is
        // zeroed.
        buffer.resize(buffer.size() + (newBytes - oldBytes));
        // The ranges can overlap, hence memmove. data() is read after the resize, which may have
        // moved the buffer.
        std::memmove(buffer.data() + start + newBytes, buffer.data() + start + oldBytes,
                     buffer.size() - (start + newBytes));
        std::fill(buffer.data() + start + oldBytes, buffer.data() + start + newBytes, zero);
    }
    else if (newBytes < oldBytes)
        buffer.erase(buffer.begin() + start + newBytes, buffer.begin() + start + oldBytes);
    subMesh.firstByte = UInt32(start);
    subMesh.indexCount = count;
    subMesh.topology = topology;
    // Each later start follows from the one before it, so they are updated in order. In the
    // example above, the second sub-mesh now starts at byte 12.
    for (size_t s = subMeshIndex + 1; s < subMeshes.size(); ++s)
        subMeshes[s].firstByte = subMeshes[s - 1].firstByte + 2 * subMeshes[s - 1].indexCount;
    for (UInt32 i = 0; i < count; ++i)
    {
        const UInt16 index =
            UInt16(narrow ? static_cast<const UInt16*>(indices)[i] : static_cast<const UInt32*>(indices)[i]);
        std::memcpy(buffer.data() + start + size_t(i) * 2, &index, sizeof(index));
    }

    // Updates the range and box of this sub-mesh; the box of the whole mesh is left to
    // RecalculateBounds.
    RecalculateSubMeshBounds(subMeshIndex);
    BoundsChanged();
    if ((flags & kIndicesMarkCollisionStale) != 0 && HasCollisionMesh())
        m_BakedCollision.stale = true;
    MarkChanged(0, true);
    return true;
}

bool Mesh::SetTriangles(const UInt32* indices, UInt32 count, UInt32 subMesh, MeshTopology topology)
{
    return SetIndices(indices, count, subMesh, topology, kIndicesMarkCollisionStale);
}

void Mesh::GetIndices(dynamic_array<UInt32>& out, UInt32 subMeshIndex) const
{
    out.clear();
    if (subMeshIndex >= CountSubMeshes())
    {
        ErrorStringObject("Failed getting indices. Submesh index is out of bounds.", this);
        return;
    }
    const SubMesh& subMesh = m_SharedData->subMeshes[subMeshIndex];
    const dynamic_array<UInt8>& buffer = m_SharedData->indexBuffer;
    // Can be less than the sub-mesh states, down to 0 when the index buffer has been freed.
    const UInt32 count = MeshDetail::IndicesInBuffer(subMesh, buffer);
    out.resize(count);
    for (UInt32 i = 0; i < count; ++i)
        out[i] = MeshDetail::ReadIndex(buffer, subMesh.firstByte / 2 + i);
}

void Mesh::ResizeSubMeshes(UInt32 count, bool recomputeBounds)
{
    UnshareMeshData();
    dynamic_array<UInt8>& buffer = m_SharedData->indexBuffer;
    dynamic_array<SubMesh>& subMeshes = m_SharedData->subMeshes;
    if (count == 0)
    {
        buffer.clear();
        subMeshes.clear();
    }
    else if (count < subMeshes.size())
    {
        // Cuts the buffer where the first dropped sub-mesh starts, which relies on sub-meshes
        // lying in order. With starts at 0, 12 and 30, keeping one leaves 12 bytes.
        buffer.resize(std::min<size_t>(buffer.size(), subMeshes[count].firstByte));
        subMeshes.resize(count);
    }
    else if (count > subMeshes.size())
    {
        SubMesh added;
        // New sub-meshes are empty and all start at the current end; SetIndices makes room for
        // them later.
        added.firstByte = UInt32(buffer.size());
        subMeshes.resize(count, added);
        if (recomputeBounds)
        {
            RecalculateBoundsInternal();
            BoundsChanged();
        }
    }
}

const UInt16* Mesh::GetSubMeshIndexPointer(UInt32 subMesh) const
{
    const dynamic_array<UInt8>& buffer = m_SharedData->indexBuffer;
    // Null stands for no such sub-mesh or no index bytes at its start. Otherwise the pointer leads
    // into the buffer and is stale once the indices are resized.
    if (buffer.empty() || subMesh >= CountSubMeshes() || m_SharedData->subMeshes[subMesh].firstByte >= buffer.size())
        return nullptr;
    return reinterpret_cast<const UInt16*>(buffer.data() + m_SharedData->subMeshes[subMesh].firstByte);
}

// Returns a copy with the range to draw, leaving the stored sub-mesh as it is. Quads without
// tessellation and strips with it are drawn from the triangle list range kept beside the original
// one. The index is not checked, so the caller must pass an existing sub-mesh.
SubMesh Mesh::GetSubMeshForDraw(UInt32 subMeshIndex, bool tessellationActive) const
{
    SubMesh subMesh = m_SharedData->subMeshes[subMeshIndex];
    if ((subMesh.topology == kPrimitiveQuads && !tessellationActive) ||
        (subMesh.topology == kPrimitiveTriangleStrip && tessellationActive))
    {
        subMesh.topology = kPrimitiveTriangles;
        subMesh.firstByte = subMesh.triangleListFirstByte;
        subMesh.indexCount = subMesh.triangleListIndexCount;
    }
    return subMesh;
}

void Mesh::SwapIndexBytes()
{
    dynamic_array<UInt8>& buffer = m_SharedData->indexBuffer;
    // Swaps the two bytes of each index in place: 0x0102 becomes 0x0201, and a second call
    // restores it. An odd last byte is left alone.
    for (size_t i = 0; i + 1 < buffer.size(); i += 2)
        std::swap(buffer[i], buffer[i + 1]);
}

// --- Bounds ----------------------------------------------------------------------------------------

void Mesh::RecalculateSubMeshBounds(UInt32 subMeshIndex)
{
    // Reads all positions for a single sub-mesh. RecalculateBoundsInternal uses the other overload
    // to read them once for all sub-meshes.
    dynamic_array<Vector3f> positions(GetVertexCount(), kMemTempAlloc);
    GetVertices(positions.data());
    RecalculateSubMeshBounds(subMeshIndex, positions);
}

void Mesh::RecalculateSubMeshBounds(UInt32 subMeshIndex, const dynamic_array<Vector3f>& positions)
{
    using namespace MeshDetail;
    SharedMeshData& data = *m_SharedData;
    SubMesh& subMesh = data.subMeshes[subMeshIndex];
    const UInt32 count = IndicesInBuffer(subMesh, data.indexBuffer);
    // Reset first, so a sub-mesh without indices ends with an empty range and a zero box instead
    // of old values.
    subMesh.firstVertex = 0;
    subMesh.vertexCount = 0;
    subMesh.localAABB = AABB(Vector3f::zero, Vector3f::zero);
    if (count == 0)
        return;
    // The largest 16-bit value, so the first index read replaces it or equals it.
    UInt32 smallest = 0xFFFF;
    UInt32 largest = 0;
    MinMaxAABB box;
    for (UInt32 i = 0; i < count; ++i)
    {
        const UInt32 index = ReadIndex(data.indexBuffer, subMesh.firstByte / 2 + i);
        smallest = std::min(smallest, index);
        largest = std::max(largest, index);
        // Loaded indices are only checked where they are used.
        if (index < positions.size())
            box.Encapsulate(positions[index]);
    }
    subMesh.firstVertex = smallest;
    // The range runs from the smallest to the largest index, used or not: indices 4, 7 and 5 give
    // first vertex 4 and count 4.
    subMesh.vertexCount = largest - smallest + 1;
    // The box stays invalid if no index had a position; the zero box set above then remains.
    if (box.IsValid())
        subMesh.localAABB = AABB(box);
}

void Mesh::RecalculateBoundsInternal()
{
    UnshareMeshData();
    const UInt32 vertexCount = GetVertexCount();
    dynamic_array<Vector3f> positions(vertexCount, kMemTempAlloc);
    GetVertices(positions.data());
    MinMaxAABB box;
    for (const Vector3f& position : positions)
        box.Encapsulate(position);
    // Each blend shape at full weight.
    for (const BlendShapeVertex& offset : m_Shapes.vertices)
    {
        // Skips offsets for vertices the mesh does not have. An offset is added to the base
        // position on its own, not on top of other shapes.
        if (offset.index < vertexCount)
            box.Encapsulate(positions[offset.index] + offset.vertex);
    }
    // Without vertices there is nothing to enclose, and the box becomes a point at the origin.
    m_LocalAABB = vertexCount != 0 && box.IsValid() ? AABB(box) : AABB(Vector3f::zero, Vector3f::zero);
    for (UInt32 s = 0; s < CountSubMeshes(); ++s)
        RecalculateSubMeshBounds(s, positions);
}

void Mesh::RecalculateBounds()
{
    RecalculateBoundsInternal();
    BoundsChanged();
}

// Tells both kinds of observers: users get an engine message, listeners a direct call.
void Mesh::BoundsChanged()
{
    SendMessageToUsers(kOnDidModifyMeshBounds);
    NotifyUsers(kNotifyMeshBoundsChanged);
}

// --- Whole mesh ------------------------------------------------------------------------------------

void Mesh::MarkChanged(UInt32 changedChannels, bool indicesChanged)
{
    if (changedChannels != 0)
        m_StateFlags |= kVerticesDirty;
    if (indicesChanged)
        m_StateFlags |= kIndicesDirty;
    // Collision depends on positions and triangles, so a change of normals, colours or texture
    // coordinates does not make it stale.
    if (((changedChannels & MeshDetail::kVertexBit) != 0 || indicesChanged) && HasCollisionMesh())
        m_BakedCollision.stale = true;
    SendMessageToUsers(kOnDidModifyMesh);
}

void Mesh::Clear(bool keepVertexLayout)
{
    UnshareMeshData();
    // Remembered now because the layout may be gone by the time MarkChanged needs it.
    const UInt32 channels = GetChannelMask();
    SharedMeshData& data = *m_SharedData;
    data.subMeshes.clear();
    // One empty sub-mesh stays, as in a new mesh, so triangles can be set right away.
    data.subMeshes.push_back(SubMesh());
    m_Shapes.Clear();
    data.indexBuffer.clear();
    if (GetVertexCount() != 0)
    {
        // Keeping the layout leaves the same channels with 0 vertices; otherwise the data is
        // swapped into a local that frees it on leaving the block.
        if (keepVertexLayout)
            ResizeVertices(0, channels, 0);
        else
        {
            VertexData empty;
            m_SharedData->vertexData.Swap(empty);
            m_StateFlags |= kVerticesDirty;
        }
    }
    m_SharedData->skin.clear();
    ClearSkinDerivedData();
    MarkChanged(channels, true);
}

// Makes this mesh a transformed copy of the source, which may be this mesh itself. Positions,
// normals and tangents go through float arrays, are transformed there and written back in the
// source's formats; colours and texture coordinates are copied unchanged.
void Mesh::CopyTransformed(const Mesh& source, const Matrix4x4f& matrix)
{
    using namespace MeshDetail;
    // The source's geometry as it is now, even when the source is this mesh.
    SharedMeshData* from = source.AcquireSharedMeshData();
    // The reference just taken counts as a second holder when both meshes use the same data, so
    // this call then makes a copy and reading and writing do not meet.
    UnshareMeshData();
    const VertexData& sourceVertices = from->vertexData;
    const UInt32 count = sourceVertices.GetVertexCount();
    const UInt32 channels = sourceVertices.GetChannelMask();
    UInt32 streamMasks[kMaxVertexStreams];
    ChannelFormat formats[kShaderChannelCount];
    sourceVertices.GetStreamChannelMasks(streamMasks);
    sourceVertices.GetChannelFormats(formats);
    VertexData& vertices = m_SharedData->vertexData;
    // Takes over the source's channels and removes those the source lacks, which the inverted mask
    // names.
    vertices.Resize(count, channels, ~channels, streamMasks, formats);

    if ((channels & kVertexBit) != 0)
    {
        dynamic_array<Vector3f> positions(count, kMemTempAlloc);
        ReadChannel(sourceVertices, kShaderChannelVertex, kChannelFormatFloat, 3, positions.data());
        for (Vector3f& p : positions)
            p = matrix.MultiplyPoint3(p);
        WriteChannel(vertices, kShaderChannelVertex, kChannelFormatFloat, 3, positions.data());
    }
    if (sourceVertices.HasChannel(kShaderChannelNormal))
    {
        Matrix3x3f normalMatrix = Matrix3x3f::FromMatrix4x4f(matrix);
        // The inverse transpose keeps normals at right angles to the surface under uneven scale.
        // Doubling x turns the edge (1, -1, 0) into (2, -1, 0) and the normal (1, 1, 0) into (0.5,
        // 1, 0) before normalising; their product is still 0.
        normalMatrix.InvertTranspose();
        dynamic_array<Vector3f> normals(count, kMemTempAlloc);
        ReadChannel(sourceVertices, kShaderChannelNormal, kChannelFormatFloat, 3, normals.data());
        for (Vector3f& n : normals)
            n = NormalizeOrZero(normalMatrix.MultiplyVector3(n));
        WriteChannel(vertices, kShaderChannelNormal, kChannelFormatFloat, 3, normals.data());
    }
    if (sourceVertices.HasChannel(kShaderChannelTangent))
    {
        dynamic_array<Vector4f> tangents(count, kMemTempAlloc);
        ReadChannel(sourceVertices, kShaderChannelTangent, kChannelFormatFloat, 4, tangents.data());
        for (Vector4f& t : tangents)
        {
            // Tangents lie along the surface, so they go through the matrix itself. w is no part
            // of the direction and is kept.
            const Vector3f turned = NormalizeOrZero(matrix.MultiplyVector3(Vector3f(t.x, t.y, t.z)));
            t = Vector4f(turned, t.w);
        }
        WriteChannel(vertices, kShaderChannelTangent, kChannelFormatFloat, 4, tangents.data());
    }
    if (from != m_SharedData)
    {
        m_SharedData->indexBuffer = from->indexBuffer;
        m_SharedData->subMeshes = from->subMeshes;
        m_SharedData->skin = from->skin;
    }
    // Leaves out positions, normals and tangents, since copying those would overwrite the
    // transformed values.
    const UInt32 unchanged =
        channels & (ChannelMaskBit(kShaderChannelColor) | ChannelMaskBit(kShaderChannelTexCoord0) |
                    ChannelMaskBit(kShaderChannelTexCoord1) | ChannelMaskBit(kShaderChannelTexCoord2) |
                    ChannelMaskBit(kShaderChannelTexCoord3));
    if (sourceVertices.GetDataPtr() != nullptr && vertices.GetDataPtr() != nullptr)
        CopyVertexChannels(count, unchanged, sourceVertices, vertices);
    // Neither the source data nor sourceVertices may be used after this, as the reference may have
    // been the last one.
    ThreadSharedObject::Release(from, kMemVertexData);

    m_LocalAABB = source.m_LocalAABB;
    if (HasCollisionMesh())
        m_BakedCollision.stale = true;
    MarkChanged(channels, true);
    ClearSkinDerivedData();
}

// Returns a mesh that belongs to the owner. One the owner already has comes back as it is, and one
// with vertex data is copied under a new name. A mesh without vertex data is not copied but taken
// over itself, and a null mesh leads to a new empty one.
Mesh* Mesh::GetInstantiatedMesh(Mesh* mesh, Object& owner)
{
    if (mesh != nullptr && mesh->m_InstanceOwnerID == owner.GetInstanceID())
        return mesh;
    if (mesh != nullptr && mesh->GetVertexData().GetDataPtr() != nullptr)
    {
        Mesh* instance = static_cast<Mesh*>(Object::Produce(ClassID(Mesh), 0, kMemBaseObject, kCreateObjectDefault));
        CopySerializedObject(*mesh, *instance);
        const std::string name = std::string(mesh->GetName()) + " Instance";
        instance->SetName(name.c_str());
        instance->m_InstanceOwnerID = owner.GetInstanceID();
        return instance;
    }
    if (mesh == nullptr)
        mesh = static_cast<Mesh*>(Object::Produce(ClassID(Mesh), 0, kMemBaseObject, kCreateObjectDefault));
    mesh->SetName(owner.GetName());
    mesh->m_InstanceOwnerID = owner.GetInstanceID();
    // Runs the load steps by hand for a mesh made in code, which also gives it a mesh index if it
    // has none.
    mesh->PostLoad(kPostLoadCreatedFromCode);
    return mesh;
}

// --- Users and listeners ---------------------------------------------------------------------------

void Mesh::AddUser(ListNode<Object>& user)
{
    m_Users.PushBack(user);
}

void Mesh::AddListener(MeshListener& listener)
{
    m_Listeners.PushBack(listener.GetListenerNode());
}

void Mesh::SendMessageToUsers(const MessageDescriptor& message)
{
    MessageData self = MessageData::Pointer(this, ClassID(Mesh));
    for (ListNode<Object>* node = m_Users.GetRoot().GetNext(); node != &m_Users.GetRoot();)
    {
        // As in PrepareForDestroy, read ahead because the receiver may leave the list during the
        // call.
        ListNode<Object>* next = node->GetNext();
        node->GetData()->SendMessage(message, self);
        node = next;
    }
}

void Mesh::NotifyUsers(int kind)
{
    // Other kinds are ignored, so the loop below has two cases to tell apart.
    if (kind != kNotifyMeshDeleted && kind != kNotifyMeshBoundsChanged)
        return;
    for (ListNode<MeshListener>* node = m_Listeners.GetRoot().GetNext(); node != &m_Listeners.GetRoot();)
    {
        // A listener may remove itself in the callback, so its node is not touched again
        // afterwards.
        ListNode<MeshListener>* next = node->GetNext();
        if (kind == kNotifyMeshDeleted)
            node->GetData()->MeshDeleted(*this);
        else
            node->GetData()->MeshBoundsChanged(*this);
        node = next;
    }
}
