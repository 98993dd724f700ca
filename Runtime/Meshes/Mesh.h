#pragma once
// Mesh (class 43): the geometry asset every tile, marker, text block and built-in shape is drawn
// from: per-vertex data, 16-bit indices split into sub-meshes, local bounds, blend shapes, bind
// poses and bone weights, and the device buffers made from them.
//
//   Mesh* mesh = NewMesh();                              // Object::Produce(ClassID(Mesh), ...)
//   mesh->SetVertices(positions, 4);
//   mesh->SetUVs(0, uvs, 4);
//   mesh->SetTriangles(indices, 6, 0);                   // sub-mesh 0, triangles
//   MeshBuffers buffers;
//   if (mesh->GetMeshBuffers(buffers, channelsTheShaderReads))
//       device.DrawBuffers(buffers.indexBuffer, buffers.streams, buffers.streamCount, ...);
//
// The CPU geometry lives in a reference-counted SharedMeshData and the device buffers in a
// SharedMeshRenderingData (SharedMeshData.h). Every edit first makes the geometry the mesh's own
// (UnshareMeshData), marks the device copy dirty and tells the mesh's users; the device copy is
// refreshed lazily when the mesh is next drawn, or when it finishes loading. Editing operations
// report refusals as errors naming the mesh and leave it as it was. Main thread only.

#include "Runtime/Core/Kernel/Containers/List.h"
#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Math/Vector2.h"
#include "Runtime/Core/Math/Vector4.h"
#include "Runtime/Meshes/BlendShapeData.h"
#include "Runtime/Meshes/SharedMeshData.h"
#include "Runtime/Objects/BaseClasses/NamedObject.h"

class CollisionMesh;
class Mesh;
class MeshVertexFormat;
struct MessageDescriptor;

// Told about a mesh by the mesh itself; subsystems that keep derived data of meshes register one.
class MeshListener
{
public:
    MeshListener() : m_ListenerNode(this) {}
    virtual ~MeshListener() = default;
    MeshListener(const MeshListener&) = delete;
    MeshListener& operator=(const MeshListener&) = delete;

    virtual void MeshDeleted(Mesh& mesh) = 0;
    virtual void MeshBoundsChanged(Mesh& mesh) = 0;

    ListNode<MeshListener>& GetListenerNode() { return m_ListenerNode; }

private:
    ListNode<MeshListener> m_ListenerNode;
};

// What a draw call needs: the index buffer, the vertex streams (the mesh's own, then a second
// mesh's, then at most two default streams) and the declaration that binds them.
enum
{
    kMaxMeshBufferStreams = 2 * kMaxVertexStreams + 2
};
struct MeshBuffers
{
    GfxBuffer* indexBuffer;
    int streamCount;
    VertexStreamSource streams[kMaxMeshBufferStreams];
    VertexDeclaration* vertexDeclaration;
};

// Where a mesh's vertices lie, for batching.
struct MeshVertexDataLayout
{
    VertexChannelsLayout channels;
    StreamInfo streams[kMaxVertexStreams];
    const UInt8* data;
    UInt32 dataSize;
    UInt32 vertexCount;
};

// Bit sizes of one compression level: positions, normals and tangents, texture coordinates,
// colours (-1 where the level does not pack).
struct MeshCompressionSettings
{
    int positionBits;
    int normalBits;
    int uvBits;
    int colorBits;
};
// Levels 1 (low), 2 (medium) and 3 (high); 0, and levels above 3, answer their nearest level
// (0 gives -1 everywhere).
MeshCompressionSettings GetMeshCompressionSettings(int level);

class Mesh : public NamedObject
{
    ORVEX_DECLARE_OBJECT_CLASS(Mesh, NamedObject)
    ORVEX_DECLARE_SERIALIZE

    enum : UInt32
    {
        kMaxVertexCount = 65000
    };
    // Flags of SetIndices.
    enum SetIndicesFlags : UInt32
    {
        kIndicesAreUInt16 = 1,
        kIndicesMarkCollisionStale = 4,
    };
    // Bits of m_MeshUsageFlags: physics meshes cooked when the mesh loads.
    enum UsageFlags : SInt32
    {
        kCookConvexCollisionMesh = 2,
        kCookTriangleCollisionMesh = 4,
    };
    // NotifyUsers kinds.
    enum ListenerNotification
    {
        kNotifyMeshDeleted = 0,
        kNotifyMeshBoundsChanged = 1,
    };
    // Kinds of IPhysics collision meshes.
    enum CollisionKind
    {
        kTriangleCollisionMesh = 0,
        kConvexCollisionMesh = 1,
    };

    explicit Mesh(MemoryLabel label);
    ~Mesh() override;

    // Object.
    void PrepareForDestroy() override;
    // FinishLoad, then a mesh index when the mesh has none.
    void PostLoad(int mode) override;
    // Cooks the physics meshes m_MeshUsageFlags asks for and the mesh does not hold yet.
    void PostLoadOnLoadingThread() override;
    bool IsLeafForUnusedAssetScan() const override { return true; }

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer);

    // --- Sharing ---------------------------------------------------------------------------------
    // Makes the geometry this mesh's own: a copy when anyone else holds a reference.
    void UnshareMeshData();
    // One more reference for the caller, who releases it with ThreadSharedObject::Release under
    // kMemVertexData.
    SharedMeshData* AcquireSharedMeshData() const;
    SharedMeshRenderingData* AcquireSharedRenderingData() const;
    const SharedMeshData& GetSharedMeshData() const { return *m_SharedData; }
    const SharedMeshRenderingData& GetRenderingData() const { return *m_RenderingData; }
    void GetVertexDataLayout(MeshVertexDataLayout& out) const;

    // --- Vertices --------------------------------------------------------------------------------
    const VertexData& GetVertexData() const { return m_SharedData->vertexData; }
    // The vertex data to write directly (made the mesh's own first); the caller reports what it
    // changed with MarkChanged.
    VertexData& GetWritableVertexData()
    {
        UnshareMeshData();
        return m_SharedData->vertexData;
    }
    UInt32 GetVertexCount() const { return m_SharedData->vertexData.GetVertexCount(); }
    UInt32 GetChannelMask() const { return m_SharedData->vertexData.GetChannelMask(); }
    bool HasChannel(int channel) const { return m_SharedData->vertexData.HasChannel(channel); }

    // More than 65000 positions, or fewer than the indices reference, are refused.
    void SetVertices(const Vector3f* positions, UInt32 count);
    // Null or a count of 0 removes the channel; otherwise the count must be the vertex count.
    void SetNormals(const Vector3f* normals, int count);
    void SetTangents(const Vector4f* tangents, int count);
    void SetColors32(const ColorRGBA32* colors, int count);
    void SetUVs(int uvIndex, const Vector2f* uvs, int count);
    // uvIndex 0 to 3, dimension 1 to 4; anything else does nothing.
    void SetUVChannel(int uvIndex, const float* values, int dimension, int count);

    // Fill vertex-count entries, converting from the stored formats; an absent channel leaves
    // the output as it is.
    void GetVertices(Vector3f* out) const;
    void GetNormals(Vector3f* out) const;
    void GetTangents(Vector4f* out) const;
    void GetColors32(ColorRGBA32* out) const;
    void GetColors(ColorRGBA* out) const;
    void GetUVs(int uvIndex, int dimension, float* out) const;

    // The common resize step: count vertices with exactly the wanted channels; the re-format
    // channels, and channels added, take their formats from formats.
    void ResizeVertices(UInt32 count, UInt32 wantedChannels, UInt32 reformatChannels = 0,
                        const ChannelFormat* formats = kDefaultChannelFormats);
    // Where each stream's channels go when the vertices change: split streams for a mesh that
    // skins or blends (skinning rewrites stream 0 alone), else the current streams with new
    // channels joining stream 0.
    void GetChannelStreamMasks(UInt32 masks[kMaxVertexStreams]) const;

    // --- Indices and sub-meshes ------------------------------------------------------------------
    bool SetIndices(const void* indices, UInt32 count, UInt32 subMesh, MeshTopology topology, UInt32 flags);
    bool SetTriangles(const UInt32* indices, UInt32 count, UInt32 subMesh, MeshTopology topology = kPrimitiveTriangles);
    // The sub-mesh's indices widened; empty (with an error) for an invalid sub-mesh.
    void GetIndices(dynamic_array<UInt32>& out, UInt32 subMesh) const;
    void ResizeSubMeshes(UInt32 count, bool recomputeBounds);
    UInt32 CountSubMeshes() const { return UInt32(m_SharedData->subMeshes.size()); }
    const SubMesh& GetSubMesh(UInt32 subMesh) const { return m_SharedData->subMeshes[subMesh]; }
    const dynamic_array<UInt8>& GetIndexBuffer() const { return m_SharedData->indexBuffer; }
    // The sub-mesh's first index; null when the buffer is empty or the sub-mesh starts at its end.
    const UInt16* GetSubMeshIndexPointer(UInt32 subMesh) const;
    // The sub-mesh as drawn: quads (and strips while tessellating) as their triangle lists.
    SubMesh GetSubMeshForDraw(UInt32 subMesh, bool tessellationActive) const;
    void SwapIndexBytes();

    // --- Whole mesh ------------------------------------------------------------------------------
    void Clear(bool keepVertexLayout);
    // Bounds from the positions and the blend-shape offsets, then every sub-mesh's box.
    void RecalculateBounds();
    // This mesh becomes the source transformed by the matrix (bounds are the caller's).
    void CopyTransformed(const Mesh& source, const Matrix4x4f& matrix);
    // The mesh a mesh filter owns: the mesh itself when it was made for the owner, a copy named
    // "<name> Instance" when it has vertex data, else the mesh (or a new one) taken over.
    static Mesh* GetInstantiatedMesh(Mesh* mesh, Object& owner);
    void MarkChanged(UInt32 changedChannels, bool indicesChanged);

    const AABB& GetLocalAABB() const { return m_LocalAABB; }
    void SetLocalAABB(const AABB& bounds) { m_LocalAABB = bounds; }

    // --- Device side -----------------------------------------------------------------------------
    // Pushes dirty vertices and indices to the current device.
    void UploadMeshData();
    // Fills what a draw needs for the wanted channels; false (and the record cleared) without
    // vertices or an uploaded layout.
    bool GetMeshBuffers(MeshBuffers& out, UInt32 wantedChannels, const Mesh* additionalStreams = nullptr);
    bool IsVerticesDirty() const { return (m_StateFlags & kVerticesDirty) != 0; }
    bool IsIndicesDirty() const { return (m_StateFlags & kIndicesDirty) != 0; }
    // Passed as the update mode of every buffer upload (meshes rebuilt often set it).
    void SetUpdateHint(bool often);

    // --- Skin and blend shapes -------------------------------------------------------------------
    // One record per vertex (or none); a changed length clears the derived skin data.
    void SetBoneWeights(const BoneWeights4* weights, UInt32 count);
    void SetBindPoses(const Matrix4x4f* poses, UInt32 count);
    const dynamic_array<Matrix4x4f>& GetBindPoses() const { return m_SharedData->bindPoses; }
    const dynamic_array<BoneWeights4>& GetBoneWeights() const { return m_SharedData->skin; }
    // 4: the bone weights; 2 and 1: their derived forms, built on first use. Null without skin or
    // for another count.
    const void* GetSkinInfluences(int bonesPerVertex);
    // The influences of bonesPerVertex as a device vertex buffer, made once; null when the mesh
    // has no device indices or no such influences.
    GfxBuffer* GetSkinInfluenceBuffer(int bonesPerVertex);
    // Every bone index is in [0, boneCount); the largest index is cached until the skin changes.
    bool ValidateBoneInfluences(int boneCount);
    int GetMaxBoneIndexCache() const { return m_MaxBoneIndexCache; }
    // Clears the skin caches, the largest-index cache and the influence buffers.
    void ClearSkinDerivedData();

    const BlendShapeData& GetBlendShapes() const { return m_Shapes; }
    BlendShapeData& GetWritableBlendShapes() { return m_Shapes; }
    dynamic_array<UInt32>& GetBoneNameHashes() { return m_BoneNameHashes; }
    UInt32 GetRootBoneNameHash() const { return m_RootBoneNameHash; }
    void SetRootBoneNameHash(UInt32 hash) { m_RootBoneNameHash = hash; }

    // --- Settings --------------------------------------------------------------------------------
    int GetMeshCompression() const { return m_MeshCompression; }
    void SetMeshCompression(int level) { m_MeshCompression = UInt8(level); }
    bool IsReadable() const { return m_IsReadable; }
    void SetIsReadable(bool readable) { m_IsReadable = readable; }
    bool GetKeepVertices() const { return m_KeepVertices; }
    void SetKeepVertices(bool keep) { m_KeepVertices = keep; }
    bool GetKeepIndices() const { return m_KeepIndices; }
    void SetKeepIndices(bool keep) { m_KeepIndices = keep; }
    SInt32 GetMeshUsageFlags() const { return m_MeshUsageFlags; }
    void SetMeshUsageFlags(SInt32 flags) { m_MeshUsageFlags = flags; }

    // --- Collision meshes ------------------------------------------------------------------------
    CollisionMesh* GetConvexCollisionMesh() const { return m_BakedCollision.convexMesh; }
    CollisionMesh* GetTriangleCollisionMesh() const { return m_BakedCollision.triangleMesh; }
    bool IsCollisionStale() const { return m_BakedCollision.stale; }

    // --- Users and listeners ---------------------------------------------------------------------
    // The node names an object that receives the mesh messages while it is linked.
    void AddUser(ListNode<Object>& user);
    void AddListener(MeshListener& listener);
    // Sends the message to each user, the next one fetched first (a user may unlink itself).
    void SendMessageToUsers(const MessageDescriptor& message);
    void NotifyUsers(int kind);

    UInt32 GetMeshIndex() const { return m_MeshIndex; }
    SInt32 GetInstanceOwnerID() const { return m_InstanceOwnerID; }

private:
    friend class CompressedMesh;

    enum StateFlags : UInt8
    {
        kVerticesDirty = 1 << 0,
        kIndicesDirty = 1 << 1,
        kUpdateHint = 1 << 3,
    };

    struct BakedCollision
    {
        CollisionMesh* convexMesh = nullptr;
        CollisionMesh* triangleMesh = nullptr;
        bool stale = false;
    };

    // After loading or creation: derived data cleared, formats the device cannot read converted,
    // the device copy uploaded, and the CPU copies of a mesh no one reads released.
    void FinishLoad();
    // Stored data is only checked where it is used; what the mesh's own code indexes with is
    // brought in range after a load (sub-mesh ranges, indices, the vertex count of the skin).
    void RepairLoadedGeometry();
    void ConvertUnsupportedChannelFormats();
    void RecalculateBoundsInternal();
    void RecalculateSubMeshBounds(UInt32 subMesh);
    void RecalculateSubMeshBounds(UInt32 subMesh, const dynamic_array<Vector3f>& positions);
    void BoundsChanged();
    bool HasCollisionMesh() const
    {
        return m_BakedCollision.convexMesh != nullptr || m_BakedCollision.triangleMesh != nullptr;
    }
    void ReleaseCollisionMeshes();
    void StoreCollisionMesh(CollisionMesh*& slot, int kind, const dynamic_array<UInt8>& bytes);
    void DeleteSkinInfluenceBuffers();
    // Copies one channel from the caller's array in its own format, re-adding the channel in
    // that format first; error "Mesh.<name> is out of bounds ..." for a wrong count.
    bool SetChannelData(int channel, UInt8 format, UInt8 dimension, const void* data, int count, const char* name);
    void ReadChannelConverted(int channel, UInt8 format, UInt8 dimension, void* out) const;
    // The index buffer, bone weights and vertex data, the mesh's own or scratch ones.
    template<typename TransferFunction>
    void TransferRawGeometry(TransferFunction& transfer, dynamic_array<UInt8>& indexBuffer,
                             dynamic_array<BoneWeights4>& skin, VertexData& vertexData, bool ownGeometry);
    void ReadOldVertexArrays(ConvertingReadTransfer& transfer);

    SharedMeshData* m_SharedData;
    SharedMeshRenderingData* m_RenderingData;
    UInt8 m_MeshCompression;
    bool m_IsReadable;
    bool m_KeepVertices;
    bool m_KeepIndices;
    UInt8 m_StateFlags;
    AABB m_LocalAABB;
    BlendShapeData m_Shapes;
    dynamic_array<UInt32> m_BoneNameHashes;
    UInt32 m_RootBoneNameHash;
    SInt32 m_MaxBoneIndexCache;
    GfxBuffer* m_SkinInfluenceBuffers[3]; // 4, 2 and 1 bones per vertex
    BakedCollision m_BakedCollision;
    SInt32 m_MeshUsageFlags;
    UInt32 m_MeshIndex;
    List<Object> m_Users;
    List<MeshListener> m_Listeners;
    SInt32 m_InstanceOwnerID;
};
