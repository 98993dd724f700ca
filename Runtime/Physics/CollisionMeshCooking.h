#pragma once
// Collision meshes from engine meshes: the positions and triangle indices of a mesh extracted and
// checked, cooked by the physics kit into bytes, and the kit's mesh made from them; the in-memory
// stream that carries the bytes; and CollisionMesh, what the physics module hands the mesh asset
// (IPhysics::CreateCollisionMesh and CookCollisionMesh).
//
//   dynamic_array<Vector3f> positions(kMemTempAlloc);
//   dynamic_array<UInt16> indices(kMemTempAlloc), remap(kMemTempAlloc);
//   if (ExtractCollisionMeshData(mesh, positions, indices, remap)) ...
//
// Extraction refuses (false, with an error naming the mesh) a mesh whose data cannot be read, a
// sub-mesh without indices, a sub-mesh of another topology than triangles or a triangle strip,
// and a mesh with a vertex that is not finite (a warning: the kit would take the mesh apart).

#include "Platform/PhysX/PxMeshes.h"
#include "Runtime/Core/Kernel/Containers/dynamic_array.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Vector3.h"

class Mesh;

// A growing byte buffer (written) or a view of given bytes (read). A write that would reach the
// end of the buffer first grows it: by 4096 bytes for a write of at most 4096, else by twice the
// write. Buffers are allocated under the label File, 16-byte aligned.
class MemoryStream : public physx::PxOutputStream, public physx::PxInputStream
{
public:
    // Over given bytes: read from them, not owned.
    MemoryStream(const UInt8* bytes, UInt32 count);
    // Written: an owned buffer of the initial capacity.
    explicit MemoryStream(UInt32 initialCapacity = 0);
    ~MemoryStream() override;
    MemoryStream(const MemoryStream&) = delete;
    MemoryStream& operator=(const MemoryStream&) = delete;

    physx::PxU32 write(const void* source, physx::PxU32 count) override;
    physx::PxU32 read(void* destination, physx::PxU32 count) override;

    UInt32 GetWrittenSize() const { return m_WrittenSize; }
    UInt32 GetLength() const { return m_Length; }
    // The readable size: the given count, or what was written.
    UInt32 GetReadableSize() const { return m_OwnsBuffer ? m_WrittenSize : m_Length; }
    const UInt8* GetData() const { return m_Data; }

private:
    bool m_OwnsBuffer;
    UInt32 m_ReadPosition;
    UInt32 m_WrittenSize;
    UInt32 m_Length;
    UInt8* m_Data;
};

// A mesh's collision mesh of either kind (0 triangle mesh, 1 convex mesh).
class CollisionMesh
{
public:
    explicit CollisionMesh(physx::PxTriangleMesh* mesh) : m_Kind(0), m_Triangles(mesh), m_Convex(nullptr) {}
    explicit CollisionMesh(physx::PxConvexMesh* mesh) : m_Kind(1), m_Triangles(nullptr), m_Convex(mesh) {}
    ~CollisionMesh();
    CollisionMesh(const CollisionMesh&) = delete;
    CollisionMesh& operator=(const CollisionMesh&) = delete;

    int GetKind() const { return m_Kind; }
    physx::PxTriangleMesh* GetTriangleMesh() const { return m_Triangles; }
    physx::PxConvexMesh* GetConvexMesh() const { return m_Convex; }

private:
    int m_Kind;
    physx::PxTriangleMesh* m_Triangles;
    physx::PxConvexMesh* m_Convex;
};

// The mesh's welded positions and its triangles (strips turned into triangles) in sub-mesh order;
// remap gets each extracted vertex's welded index.
bool ExtractCollisionMeshData(const Mesh& mesh, dynamic_array<Vector3f>& positions, dynamic_array<UInt16>& indices,
                              dynamic_array<UInt16>& remap);
// Extracted and cooked into the stream: a convex hull (convex) or a triangle mesh; with options not
// 0 the positions are first turned and scaled by the matrix's 3x3 part; option bit 4 flips the
// triangles' winding.
bool CookCollisionMesh(const Mesh& mesh, bool convex, const Matrix4x4f& transform, UInt32 options,
                       physx::PxOutputStream& stream);
// The collision mesh cooked from the mesh, or from bytes cooked before; null when it cannot be made.
CollisionMesh* CreateCollisionMeshFromMesh(const Mesh& mesh, bool convex, const Matrix4x4f& transform, UInt32 options);
CollisionMesh* CreateCollisionMeshFromCookedData(bool convex, const UInt8* bytes, UInt32 count);
// The cooked bytes for the target platform (the cooking parameters take it for the call and get
// their own back after); false with the bytes emptied and released when cooking fails.
bool CookCollisionMeshToBytes(const Mesh& mesh, bool convex, UInt32 targetPlatform, dynamic_array<UInt8>& bytes);
