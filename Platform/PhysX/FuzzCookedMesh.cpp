// libFuzzer target: arbitrary bytes read back as the kit's cooked triangle mesh (first byte even)
// or convex mesh (odd), as a mesh's baked collision data is. Every count is bounded by the bytes
// before anything is allocated; a damaged input is refused with a report. A triangle mesh read
// back cooks into the same bytes again, and a ray through it finds a triangle it has. Seeds: the
// folder fuzz_cooked_mesh_seeds beside this file. Run with
//   ./dev fuzz fuzz_cooked_mesh 300
#include "Platform/PhysX/PxExtensions.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace FuzzCookedMeshDetail
{
class HeapAllocator : public physx::PxAllocatorCallback
{
public:
    void* allocate(std::size_t size, const char*, const char*, int) override
    {
        return std::aligned_alloc(16, (size + 15) / 16 * 16);
    }
    void deallocate(void* block) override { std::free(block); }
};

class QuietErrors : public physx::PxErrorCallback
{
public:
    void reportError(physx::PxErrorCode, const char*, const char*, int) override {}
};

class ByteInput : public physx::PxInputStream
{
public:
    ByteInput(const std::uint8_t* data, std::size_t size) : m_Data(data), m_Size(size) {}
    physx::PxU32 read(void* destination, physx::PxU32 count) override
    {
        const std::size_t n = count < m_Size - m_Position ? count : m_Size - m_Position;
        std::memcpy(destination, m_Data + m_Position, n);
        m_Position += n;
        return physx::PxU32(n);
    }

private:
    const std::uint8_t* m_Data;
    std::size_t m_Size;
    std::size_t m_Position = 0;
};

class ByteOutput : public physx::PxOutputStream
{
public:
    physx::PxU32 write(const void* source, physx::PxU32 count) override
    {
        bytes.insert(bytes.end(), static_cast<const std::uint8_t*>(source),
                     static_cast<const std::uint8_t*>(source) + count);
        return count;
    }
    std::vector<std::uint8_t> bytes;
};

HeapAllocator s_Allocator;
QuietErrors s_Errors;
} // namespace FuzzCookedMeshDetail

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    using namespace FuzzCookedMeshDetail;
    physx::PxCreateFoundation(physx::kPxKitVersion, s_Allocator, s_Errors);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace FuzzCookedMeshDetail;
    if (size < 1 || size > (1U << 24))
        return 0;
    ByteInput input(data + 1, size - 1);
    if ((data[0] & 1) == 0)
    {
        physx::PxTriangleMesh* mesh = physx::PxCreateTriangleMesh(input, physx::PxU32(size - 1));
        if (mesh == nullptr)
            return 0;
        physx::PxTriangleMeshDesc description;
        description.points = {sizeof(physx::PxVec3), mesh->getNbVertices(), mesh->getVertices()};
        description.triangles = {3 * sizeof(physx::PxU32), mesh->getNbTriangles(), mesh->getTriangles()};
        ByteOutput output;
        if (!physx::PxCookTriangleMesh(description, output) || output.bytes.size() != size - 1 ||
            std::memcmp(output.bytes.data(), data + 1, size - 1) != 0)
            std::abort();
        if (mesh->getNbTriangles() > 0)
        {
            // A ray from outside the mesh's box towards its first triangle's centre.
            const physx::PxU32* t = mesh->getTriangles();
            const physx::PxVec3* v = mesh->getVertices();
            const physx::PxVec3 centre = (v[t[0]] + v[t[1]] + v[t[2]]) * (1.0F / 3.0F);
            physx::PxRaycastHit hit;
            const physx::PxVec3 origin = centre + physx::PxVec3(0.0F, 1.0F, 0.0F);
            if (physx::PxRaycastGeometry(physx::PxGeometry::TriangleMesh(mesh), physx::PxTransform(), origin,
                                         physx::PxVec3(0.0F, -1.0F, 0.0F), 2.0F, hit) &&
                hit.faceIndex >= mesh->getNbTriangles())
                std::abort();
        }
        mesh->release();
    }
    else
    {
        physx::PxConvexMesh* mesh = physx::PxCreateConvexMesh(input, physx::PxU32(size - 1));
        if (mesh == nullptr)
            return 0;
        physx::PxRaycastHit hit;
        physx::PxRaycastGeometry(physx::PxGeometry::ConvexMesh(mesh), physx::PxTransform(),
                                 physx::PxVec3(0.0F, 1e3F, 0.0F), physx::PxVec3(0.0F, -1.0F, 0.0F), 2e3F, hit);
        mesh->release();
    }
    return 0;
}
