#pragma once
// What a mesh shares with the code that draws or deforms it. The CPU geometry lives in a
// reference-counted SharedMeshData, the device buffers made from it in a SharedMeshRenderingData;
// render nodes, skinning jobs and the device take references to both, so a mesh edits a copy
// (copy-on-write, Mesh::UnshareMeshData) while older snapshots are still in use.

#include "Runtime/Core/Kernel/Containers/dynamic_array.h"
#include "Runtime/Core/Kernel/Threads/ThreadSharedObject.h"
#include "Runtime/Core/Math/Geometry/AABB.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Meshes/BoneWeights.h"
#include "Runtime/Meshes/VertexData.h"

class MeshVertexFormat;

// A mesh's primitive kind (the device's primitive numbers): 0 triangles, 1 triangle strip,
// 2 quads, 3 lines, 4 line strip, 5 points.
typedef GfxPrimitiveType MeshTopology;

// One run of a mesh's 16-bit indices drawn with one topology. The first seven words are the
// device's draw range (GetDrawRange) and go to GfxDevice::DrawBuffers as they stand.
struct SubMesh
{
    SInt32 topology = kPrimitiveTriangles;
    UInt32 firstByte = 0; // of the first index in the index buffer
    UInt32 indexCount = 0;
    SInt32 baseVertex = 0;
    UInt32 firstVertex = 0; // the smallest index used
    UInt32 vertexCount = 0; // the largest index used - the smallest + 1
    UInt32 reserved = 0;
    // Where the upload placed the triangle-list form of a strip or quad sub-mesh.
    UInt32 triangleListFirstByte = 0;
    UInt32 triangleListIndexCount = 0;
    AABB localAABB = AABB(Vector3f::zero, Vector3f::zero);

    DrawBuffersRange GetDrawRange() const
    {
        return DrawBuffersRange{topology,    firstByte,   indexCount, UInt32(baseVertex),
                                firstVertex, vertexCount, reserved};
    }

    static const char* GetTypeString() { return "SubMesh"; }
    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// Allocated under kMemVertexData; released with ThreadSharedObject::Release under that label.
class SharedMeshData : public ThreadSharedObject
{
public:
    // The arrays that follow a mesh's memory label take it.
    explicit SharedMeshData(MemoryLabel label);
    // A full copy of the source (every channel, every array, the arrays' labels kept).
    explicit SharedMeshData(const SharedMeshData& source);

    VertexData vertexData;
    dynamic_array<UInt8> indexBuffer; // UInt16 indices, little-endian
    dynamic_array<SubMesh> subMeshes;
    dynamic_array<Matrix4x4f> bindPoses;
    dynamic_array<BoneWeights4> skin; // one per vertex, or empty
    dynamic_array<BoneWeights2> skin2Cache;
    dynamic_array<BoneWeights1> skin1Cache;

    UInt32 GetIndexCount() const { return UInt32(indexBuffer.size() / 2); }
};

// The device side of a mesh: allocated under kMemVertexData. Its last release deletes the
// buffers through the current device.
class SharedMeshRenderingData : public ThreadSharedObject
{
public:
    SharedMeshRenderingData();
    ~SharedMeshRenderingData() override;

    // Deletes every buffer through the current device and forgets the format.
    void DeleteBuffers();

    GfxBuffer* indexBuffer;
    VertexStreamSource vertexStreams[kMaxVertexStreams];
    MeshVertexFormat* vertexFormat;
};

// "SubMesh" (version 2): five 32-bit words and the box, 44 bytes in the stream.
template<>
struct SerializeTraits<SubMesh> : SerializeTraitsBase
{
    static constexpr bool MightContainPPtr() { return false; }
    static constexpr size_t GetMinimumStoredSize() { return 44; }
    static const char* GetTypeString() { return SubMesh::GetTypeString(); }
    template<typename TransferFunction>
    static void Transfer(SubMesh& data, TransferFunction& transfer)
    {
        data.Transfer(transfer);
    }
};
