/*
 * Turns an engine mesh into a physics mesh in three steps: extraction checks and welds the
 * geometry, cooking writes it as bytes into a MemoryStream, and the kit builds its mesh by reading
 * those bytes back. CreateCollisionMeshFromMesh runs all three, while CookCollisionMeshToBytes
 * stops at the bytes so that CreateCollisionMeshFromCookedData can finish later. Each step reports
 * failure by false or null, and its outputs are to be used only on success. The kit's foundation
 * must exist before cooking or creation, so the entry points that build meshes or bytes test for
 * it first.
 */
#include "Runtime/Physics/CollisionMeshCooking.h"

#include "Platform/PhysX/PxExtensions.h"
#include "Runtime/Core/Kernel/Logging/FormatString.h"
#include "Runtime/Core/Kernel/Logging/LogAssert.h"
#include "Runtime/Core/Kernel/Memory/Memory.h"
#include "Runtime/Core/Math/Geometry/MeshGeometryHelpers.h"
#include "Runtime/Core/Strings/StringUtility.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Physics/PhysicsManager.h"

#include <cmath>
#include <cstring>
#include <string>

namespace CollisionMeshCookingDetail
{
constexpr UInt32 kGrowthStep = 4096;
constexpr UInt32 kFlipNormalsOption = 4;

const char* TopologyName(int topology)
{
    static const char* const kNames[] = {"Triangles", "TriangleStrip", "Quads", "Lines", "LineStrip", "Points"};
    // The topology value is the index into the table, so the names must stay in the order of the
    // enumeration.
    return topology >= 0 && topology < 6 ? kNames[topology] : "Unknown type";
}

// "Mesh asset path \"\" Mesh name \"<name>\"": no object instantiates meshes here, so the scene
// path part is always empty.
std::string MeshDescription(const Mesh& mesh)
{
    const std::string assetPart = "Mesh asset path \"\"";
    const std::string namePart = std::string("Mesh name \"") + mesh.GetName() + "\"";
    const TempString first = JoinWithSeparator("", ", ", assetPart);
    return std::string(JoinWithSeparator(std::string_view(first.data(), first.size()), " ", namePart));
}

std::string WithDescription(const std::string& message, const Mesh& mesh)
{
    const TempString joined = JoinWithSeparator(message, " ", MeshDescription(mesh));
    return std::string(joined.data(), joined.size());
}
} // namespace CollisionMeshCookingDetail

// The stream.

MemoryStream::MemoryStream(const UInt8* bytes, UInt32 count)
    : m_OwnsBuffer(false), m_ReadPosition(0), m_WrittenSize(0), m_Length(count), m_Data(const_cast<UInt8*>(bytes))
{
}

MemoryStream::MemoryStream(UInt32 initialCapacity)
    : m_OwnsBuffer(true), m_ReadPosition(0), m_WrittenSize(0), m_Length(initialCapacity), m_Data(nullptr)
{
    // A capacity of 0 allocates nothing; the first write then makes the buffer.
    if (initialCapacity > 0)
        m_Data = static_cast<UInt8*>(ORVEX_MALLOC_ALIGNED(kMemFile, initialCapacity, 16));
}

MemoryStream::~MemoryStream()
{
    // A view leaves the bytes to their owner, which also makes the const_cast in its constructor
    // harmless.
    if (m_OwnsBuffer && m_Data != nullptr)
        FreeWithLabel(m_Data, kMemFile);
}

physx::PxU32 MemoryStream::write(const void* source, physx::PxU32 count)
{
    using namespace CollisionMeshCookingDetail;
    // A view is read-only: the return value of 0 tells the writer that nothing was stored.
    if (!m_OwnsBuffer)
        return 0;
    // The sum is taken in 64 bits so that it cannot wrap. Because the test is >=, a write that
    // would exactly fill the buffer grows it as well: with 4095 of 4096 bytes used, one more byte
    // brings the length to 8192.
    if (std::uint64_t(m_WrittenSize) + count >= m_Length)
    {
        // Either growth is at least as large as the write, so one step is enough: 4096 bytes into
        // an empty stream give a length of 4096, and 5000 give 10000.
        const std::uint64_t growth = count <= kGrowthStep ? kGrowthStep : 2ULL * count;
        // Sizes are kept in 32 bits, so a buffer that would pass that range is refused with the
        // old contents untouched.
        if (std::uint64_t(m_Length) + growth > 0xFFFFFFFFULL)
            return 0;
        UInt8* grown = static_cast<UInt8*>(ORVEX_MALLOC_ALIGNED(kMemFile, size_t(m_Length + growth), 16));
        // Only the written part is carried over, and it must be copied before the old buffer is
        // freed.
        if (m_WrittenSize > 0)
            std::memcpy(grown, m_Data, m_WrittenSize);
        if (m_Data != nullptr)
            FreeWithLabel(m_Data, kMemFile);
        m_Data = grown;
        m_Length += UInt32(growth);
    }
    if (count > 0)
        std::memcpy(m_Data + m_WrittenSize, source, count);
    m_WrittenSize += count;
    return count;
}

physx::PxU32 MemoryStream::read(void* destination, physx::PxU32 count)
{
    const UInt32 end = GetReadableSize();
    const UInt32 available = end > m_ReadPosition ? end - m_ReadPosition : 0;
    // A read past the end is cut short rather than refused; the caller learns from the return
    // value how many bytes it got.
    const UInt32 n = count < available ? count : available;
    if (n > 0)
        std::memcpy(destination, m_Data + m_ReadPosition, n);
    m_ReadPosition += n;
    return n;
}

CollisionMesh::~CollisionMesh()
{
    // The object owns the kit's mesh. The constructors set just one of the two pointers, so at
    // most one release runs.
    if (m_Triangles != nullptr)
        m_Triangles->release();
    if (m_Convex != nullptr)
        m_Convex->release();
}

// Extraction and cooking.

bool ExtractCollisionMeshData(const Mesh& mesh, dynamic_array<Vector3f>& positions, dynamic_array<UInt16>& indices,
                              dynamic_array<UInt16>& remap)
{
    using namespace CollisionMeshCookingDetail;
    // A mesh without vertices is turned down silently, unlike the refusals below, which log a
    // message.
    const UInt32 vertexCount = mesh.GetVertexCount();
    if (vertexCount == 0)
        return false;
    if (mesh.GetVertexData().GetDataPtr() == nullptr || !mesh.HasChannel(kShaderChannelVertex))
    {
        ErrorStringObject(
            WithDescription("CollisionMeshData couldn't be created because the mesh has been marked as non-accessible.",
                            mesh),
            &mesh);
        return false;
    }
    positions.resize_uninitialized(vertexCount);
    mesh.GetVertices(positions.data());
    for (UInt32 i = 0; i < vertexCount; ++i)
    {
        // This check comes before welding, so no NaN or infinity reaches the comparison of
        // positions or the kit.
        const Vector3f& p = positions[i];
        if (std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z))
            continue;
        // The kit would build its trees over the vertex: the mesh is refused here.
        WarningStringObject(
            WithDescription(FormatString("Collision mesh vertex at index %i contains a non-finite value "
                                         "(%f, %f, %f). This might cause a crash.",
                                         int(i), p.x, p.y, p.z),
                            mesh),
            &mesh);
        return false;
    }

    // The sub-meshes below append to the array, so whatever the caller left in it has to go first.
    indices.clear_dealloc();
    for (UInt32 s = 0; s < mesh.CountSubMeshes(); ++s)
    {
        const SubMesh& subMesh = mesh.GetSubMesh(s);
        const UInt16* data = mesh.GetSubMeshIndexPointer(s);
        // A null pointer is an error only if the sub-mesh claims to have indices; an empty
        // sub-mesh is let through.
        if (data == nullptr && subMesh.indexCount > 0)
        {
            ErrorStringObject(
                WithDescription(FormatString("Failed getting triangles. Submesh %u has no indices.", s), mesh), &mesh);
            return false;
        }
        if (subMesh.topology == kPrimitiveTriangles)
            indices.insert(indices.end(), data, data + subMesh.indexCount);
        else if (subMesh.topology == kPrimitiveTriangleStrip)
        {
            // The triangles are counted first so that the array can be enlarged to exactly three
            // indices for each, and the conversion then writes behind the earlier sub-meshes.
            const int triangles = CountStripTriangles(data, int(subMesh.indexCount));
            const size_t start = indices.size();
            indices.resize_uninitialized(start + size_t(triangles) * 3);
            StripToTriangleList(data, int(subMesh.indexCount), indices.data() + start);
        }
        else
        {
            std::string message = FormatString(
                "Failed to extract collision data: Submesh %u uses unsupported primitive type \"%s\". Please use "
                "either \"%s\" or \"%s\".",
                s, TopologyName(subMesh.topology), "TriangleStrip", "Triangles");
            if (subMesh.topology == kPrimitiveQuads)
                message += " Please make sure you have unchecked \"Keep Quads\" on your model's Import Settings.";
            ErrorStringObject(WithDescription(message, mesh), &mesh);
            return false;
        }
    }
    // Welding works through these indices, so each must name an extracted vertex before it starts.
    for (UInt16 index : indices)
    {
        if (index >= vertexCount)
        {
            ErrorStringObject(WithDescription("Failed getting triangles. An index names no vertex.", mesh), &mesh);
            return false;
        }
    }

    dynamic_array<int> welded(kMemTempAlloc);
    // Positions and indices are both rewritten in place. If vertices 2 and 3 of four are equal,
    // three positions remain, an index of 3 becomes 2, and the map reads 0, 1, 2, 2.
    WeldVertices(positions, nullptr, indices.data(), indices.size(), welded);
    remap.resize_uninitialized(welded.size());
    for (size_t i = 0; i < welded.size(); ++i)
        remap[i] = UInt16(welded[i]);
    return true;
}

bool CookCollisionMesh(const Mesh& mesh, bool convex, const Matrix4x4f& transform, UInt32 options,
                       physx::PxOutputStream& stream)
{
    dynamic_array<Vector3f> positions(kMemTempAlloc);
    dynamic_array<UInt16> indices(kMemTempAlloc), remap(kMemTempAlloc);
    if (!ExtractCollisionMeshData(mesh, positions, indices, remap))
        return false;
    // Any option bit switches the transform on, not just a particular one: options of 4 both
    // transform the positions and flip the winding, while 0 ignores the matrix.
    if (options != 0)
    {
        for (Vector3f& p : positions)
            p = transform.MultiplyVector3(p);
    }
    if (convex)
    {
        // The hull is computed from the points alone, so the triangles are not passed and the flip
        // option has no effect here.
        physx::PxConvexMeshDesc description;
        description.points = {12, physx::PxU32(positions.size()), positions.data()};
        description.flags = physx::kPxConvexComputeHull;
        description.vertexLimit = 256;
        return physx::PxCookConvexMesh(description, stream);
    }
    physx::PxTriangleMeshDesc description;
    description.points = {12, physx::PxU32(positions.size()), positions.data()};
    // A stride of 6 bytes is three 16-bit indices, which has to agree with the 16-bit flag below.
    // The description only points into the local arrays, so cooking must finish before they go out
    // of scope.
    description.triangles = {6, physx::PxU32(indices.size() / 3), indices.data()};
    description.flags = physx::kPxMesh16BitIndices |
                        ((options & CollisionMeshCookingDetail::kFlipNormalsOption) ? physx::kPxMeshFlipNormals : 0U);
    description.convexEdgeThreshold = 0.001F;
    return physx::PxCookTriangleMesh(description, stream);
}

CollisionMesh* CreateCollisionMeshFromCookedData(bool convex, const UInt8* bytes, UInt32 count)
{
    if (bytes == nullptr || count == 0 || physx::PxGetFoundation() == nullptr)
        return nullptr;
    // The stream is a view, so the caller keeps ownership of the bytes.
    MemoryStream stream(bytes, count);
    if (convex)
    {
        // The convex flag must match the way the bytes were cooked, since it alone selects the
        // reader.
        physx::PxConvexMesh* mesh = physx::PxCreateConvexMesh(stream, count);
        return mesh != nullptr ? ORVEX_NEW(CollisionMesh, kMemPhysics)(mesh) : nullptr;
    }
    physx::PxTriangleMesh* mesh = physx::PxCreateTriangleMesh(stream, count);
    return mesh != nullptr ? ORVEX_NEW(CollisionMesh, kMemPhysics)(mesh) : nullptr;
}

CollisionMesh* CreateCollisionMeshFromMesh(const Mesh& mesh, bool convex, const Matrix4x4f& transform, UInt32 options)
{
    if (physx::PxGetFoundation() == nullptr)
        return nullptr;
    MemoryStream stream;
    if (!CookCollisionMesh(mesh, convex, transform, options, stream))
        return nullptr;
    // The stream still owns the cooked bytes during this call and frees them on return.
    return CreateCollisionMeshFromCookedData(convex, stream.GetData(), stream.GetWrittenSize());
}

bool CookCollisionMeshToBytes(const Mesh& mesh, bool convex, UInt32 targetPlatform, dynamic_array<UInt8>& bytes)
{
    physx::PxCooking* cooking = GetPxCooking();
    // A copy is taken, not a reference, because the shared parameters are changed below. The
    // default value only fills the variable when there is no cooking object, and is never set.
    const physx::PxCookingParams saved =
        cooking != nullptr ? cooking->getParams() : physx::PxCookingParams(physx::PxTolerancesScale());
    if (cooking != nullptr)
    {
        physx::PxCookingParams forPlatform = saved;
        forPlatform.targetPlatform = targetPlatform;
        cooking->setParams(forPlatform);
    }
    MemoryStream stream;
    const bool cooked =
        physx::PxGetFoundation() != nullptr && CookCollisionMesh(mesh, convex, Matrix4x4f::identity, 0, stream);
    if (cooked)
    {
        // The written size is used, not the length, which includes spare room: 5000 bytes written
        // at once sit in a buffer of 10000.
        bytes.resize_uninitialized(stream.GetWrittenSize());
        std::memcpy(bytes.data(), stream.GetData(), stream.GetWrittenSize());
    }
    else
        bytes.clear_dealloc();
    // This runs after success and failure alike. An early return added above it would leave the
    // target platform set for later cooking.
    if (cooking != nullptr)
        cooking->setParams(saved);
    return cooked;
}
