/*
 * Descriptions of points and triangles are checked and cooked here into a compact byte format, and
 * those bytes are read back into mesh objects. Both cooking paths build plain vertex and index
 * arrays and hand them to Emit; both reading paths go through ReadCooked, which checks the bytes
 * before MakeCore builds the storage, with a Bullet tree for triangle meshes alone. Height fields
 * skip cooking and are copied straight from their description. Each mesh or field object owns one
 * core, freed by its destructor. A refused input is reported once and gives false or null.
 */
#include "Platform/PhysX/PxMeshes.h"

#include "Platform/PhysX/PxKitCore.h"
#include "Platform/PhysX/PxMeshCores.h"

#include <BulletCollision/CollisionShapes/btTriangleCallback.h>
#include <LinearMath/btConvexHullComputer.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace physx
{
namespace meshes_detail
{
// Four characters with no terminating zero, so the tags are copied and compared by length, not as
// strings. The third letter is what keeps a triangle mesh from being read as a convex one.
constexpr char kTriangleTag[4] = {'O', 'X', 'T', 'M'};
constexpr char kConvexTag[4] = {'O', 'X', 'C', 'M'};
// ReadCooked accepts exactly this value, so a change to the layout needs a new number, and bytes
// cooked before it are then refused.
constexpr PxU32 kVersion = 1;
// Four 32-bit words: tag at byte 0, version at 4, vertex count at 8, triangle count at 12. The
// vertices start at byte 16.
constexpr PxU32 kHeaderSize = 16;
// Meshes index their vertices with 32-bit words, but no mesh of the engine has more than 16-bit
// indices can name: counts beyond these are damage.
constexpr PxU32 kMaxVertices = 1U << 20;
// With both counts at their limits the body is 12 x 2^20 + 12 x 2^21 = 37,748,736 bytes, so a
// checked size still fits a PxU32.
constexpr PxU32 kMaxTriangles = 1U << 21;
// A convex hull has at most 256 vertices, and a closed hull of n vertices 2n - 4 triangles.
constexpr PxU32 kMaxConvexVertices = 256;
constexpr PxU32 kMaxConvexTriangles = 2 * kMaxConvexVertices - 4;

// Whether a hull spans a surface: its triangles' area against the square of its largest extent.
// Points all equal or on one line give none, and the library cannot collide such a hull; a flat
// hull (a polygon) collides by its margin.
bool HasArea(const internal::KitVector<PxVec3>& vertices, const internal::KitVector<PxU32>& triangles)
{
    // The vertices must not be empty and each index must be in range; both callers have made sure
    // of that before they ask.
    PxVec3 min = vertices[0], max = vertices[0];
    for (const PxVec3& v : vertices)
    {
        min = PxVec3(std::fmin(min.x, v.x), std::fmin(min.y, v.y), std::fmin(min.z, v.z));
        max = PxVec3(std::fmax(max.x, v.x), std::fmax(max.y, v.y), std::fmax(max.z, v.z));
    }
    const PxVec3 size = max - min;
    const double extent = std::fmax(size.x, std::fmax(size.y, size.z));
    // Summed in double so that many small triangles still add up. The threshold scales with the
    // hull: an extent of 10 needs an area above 1e-6 x 100 = 0.0001, an extent of 1 needs
    // 0.000001.
    double area = 0.0;
    for (std::size_t t = 0; t + 2 < triangles.size(); t += 3)
    {
        const PxVec3& a = vertices[triangles[t]];
        area += 0.5 * double((vertices[triangles[t + 1]] - a).cross(vertices[triangles[t + 2]] - a).magnitude());
    }
    return extent > 0.0 && area > 1e-6 * extent * extent;
}

// The file and line passed on are those of this function, the same for each caller, so the message
// itself has to tell which check failed.
void Report(const char* message)
{
    internal::ReportError(kPxInvalidParameter, __FILE__, __LINE__, message);
}

// Shifting puts the low byte first whatever the host's byte order: 0x01020304 is appended as 04 03
// 02 01. ReadU32 is the inverse.
void WriteU32(internal::KitVector<unsigned char>& out, PxU32 value)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<unsigned char>(value >> (8 * i)));
}

// The bit pattern is copied, not the value converted, so a coordinate survives cooking and reading
// unchanged and a mesh cooked again gives equal bytes.
void WriteFloat(internal::KitVector<unsigned char>& out, float value)
{
    PxU32 bits;
    std::memcpy(&bits, &value, sizeof(bits));
    WriteU32(out, bits);
}

// Each byte is widened to PxU32 before its shift; left as a promoted int, a top byte of 0x80 or
// more would be shifted into the sign bit. The caller guarantees four readable bytes, at any
// alignment.
PxU32 ReadU32(const unsigned char* in)
{
    return PxU32(in[0]) | (PxU32(in[1]) << 8) | (PxU32(in[2]) << 16) | (PxU32(in[3]) << 24);
}

float ReadFloat(const unsigned char* in)
{
    const PxU32 bits = ReadU32(in);
    float value;
    std::memcpy(&value, &bits, sizeof(value));
    return value;
}

// Lays out header, vertices and indices in one buffer and passes it on in a single write. A square
// of 4 vertices and 2 triangles takes 16 + 48 + 24 = 88 bytes. A stream that takes fewer bytes
// than offered makes the cooking fail, though whatever it did take stays with it.
bool Emit(const char* tag, const internal::KitVector<PxVec3>& vertices, const internal::KitVector<PxU32>& triangles,
          PxOutputStream& stream)
{
    internal::KitVector<unsigned char> bytes;
    bytes.insert(bytes.end(), tag, tag + 4);
    WriteU32(bytes, kVersion);
    WriteU32(bytes, PxU32(vertices.size()));
    WriteU32(bytes, PxU32(triangles.size() / 3));
    for (const PxVec3& v : vertices)
    {
        WriteFloat(bytes, v.x);
        WriteFloat(bytes, v.y);
        WriteFloat(bytes, v.z);
    }
    for (PxU32 index : triangles)
        WriteU32(bytes, index);
    if (stream.write(bytes.data(), PxU32(bytes.size())) != bytes.size())
    {
        Report("Cooking: the output stream did not take the cooked bytes.");
        return false;
    }
    return true;
}

// Gathers strided points into a tight array; the stride may exceed 12 when other data lies between
// the points. It reports nothing itself, leaving that to the caller, and after a false return out
// may be partly filled.
bool ReadPoints(const PxBoundedData& points, internal::KitVector<PxVec3>& out)
{
    if (points.data == nullptr || points.count == 0 || points.stride < 12 || points.count > kMaxVertices)
        return false;
    out.resize(points.count);
    for (PxU32 i = 0; i < points.count; ++i)
    {
        // Copied bytewise because a stride need not keep the floats aligned. The offset is
        // computed in size_t, since i times a large stride could wrap in 32 bits.
        float xyz[3];
        std::memcpy(xyz, static_cast<const unsigned char*>(points.data) + std::size_t(i) * points.stride, 12);
        out[i] = PxVec3(xyz[0], xyz[1], xyz[2]);
        if (!out[i].isFinite())
            return false;
    }
    return true;
}
} // namespace meshes_detail

namespace meshes_detail
{
// Takes over both arrays and returns a core that the caller owns and frees with FreeCore. The
// vertices must not be empty, as the bounds start from the first one; ReadCooked refuses a count
// of zero before it gets here.
PxMeshCore* MakeCore(internal::KitVector<PxVec3>&& vertices, internal::KitVector<PxU32>&& triangles, bool tree)
{
    PxMeshCore* core = internal::New<PxMeshCore>();
    core->vertices = std::move(vertices);
    core->triangles = std::move(triangles);
    PxVec3 min = core->vertices[0], max = core->vertices[0];
    for (const PxVec3& v : core->vertices)
    {
        min = PxVec3(std::fmin(min.x, v.x), std::fmin(min.y, v.y), std::fmin(min.z, v.z));
        max = PxVec3(std::fmax(max.x, v.x), std::fmax(max.y, v.y), std::fmax(max.z, v.z));
    }
    core->bounds = PxBounds3{min, max};
    if (tree && !core->triangles.empty())
    {
        // The library is told to read indices as int, so it gets a copy in that type, while
        // getTriangles keeps handing out the unsigned ones.
        core->libraryIndices.assign(core->triangles.begin(), core->triangles.end());
        btIndexedMesh indexed;
        indexed.m_numTriangles = int(core->triangles.size() / 3);
        // The library keeps these pointers instead of copying the data. They are taken after the
        // arrays have moved into the core, and neither array may be resized while the tree lives.
        indexed.m_triangleIndexBase = reinterpret_cast<const unsigned char*>(core->libraryIndices.data());
        indexed.m_triangleIndexStride = 3 * int(sizeof(int));
        indexed.m_numVertices = int(core->vertices.size());
        indexed.m_vertexBase = reinterpret_cast<const unsigned char*>(core->vertices.data());
        indexed.m_vertexStride = int(sizeof(PxVec3));
        indexed.m_indexType = PHY_INTEGER;
        indexed.m_vertexType = PHY_FLOAT;
        core->triangleArray = new btTriangleIndexVertexArray();
        core->triangleArray->addIndexedMesh(indexed, PHY_INTEGER);
        // The two flags ask for quantized bounds and for the tree to be built right away. The
        // shape refers to triangleArray without owning it, which is why FreeCore deletes both.
        core->tree = new btBvhTriangleMeshShape(core->triangleArray, true, true);
    }
    return core;
}

// Tears down in reverse order of making: the tree refers to the triangle array, which points into
// the core's vectors, so the core goes last. A convex core has null for both library pointers, and
// deleting null does nothing.
void FreeCore(PxMeshCore* core)
{
    if (core == nullptr)
        return;
    delete core->tree;
    delete core->triangleArray;
    internal::Delete(core);
}

// Reads and checks the cooked bytes of the tag.
PxMeshCore* ReadCooked(PxInputStream& stream, PxU32 maxBytes, const char* tag, bool tree)
{
    // A fixed array on the stack, so nothing is allocated until the counts have been checked.
    unsigned char header[kHeaderSize];
    if (maxBytes < kHeaderSize || stream.read(header, kHeaderSize) != kHeaderSize)
    {
        Report("Cooked mesh: the data is shorter than its header.");
        return nullptr;
    }
    if (std::memcmp(header, tag, 4) != 0 || ReadU32(header + 4) != kVersion)
    {
        Report("Cooked mesh: the data is not a cooked mesh of this kind and version.");
        return nullptr;
    }
    const PxU32 vertexCount = ReadU32(header + 8), triangleCount = ReadU32(header + 12);
    // Computed in 64 bits: a damaged count of 0xFFFFFFFF times 12 would wrap in 32 bits and could
    // then seem to match a small input.
    const std::uint64_t needed = std::uint64_t(vertexCount) * 12U + std::uint64_t(triangleCount) * 12U;
    const bool convex = std::memcmp(tag, kConvexTag, 4) == 0;
    // Tested before the general limits so that a convex mesh with, say, 300 vertices gets the
    // message about its own limits.
    if (convex && (vertexCount < 4 || vertexCount > kMaxConvexVertices || triangleCount < 4 ||
                   triangleCount > kMaxConvexTriangles))
    {
        Report("Cooked mesh: a convex mesh has 4 to 256 vertices and 4 to 508 triangles.");
        return nullptr;
    }
    // The size must match exactly, so bytes left over are refused just as missing ones are. For 4
    // vertices and 2 triangles maxBytes has to be 16 + 72 = 88.
    if (vertexCount == 0 || vertexCount > kMaxVertices || triangleCount == 0 || triangleCount > kMaxTriangles ||
        needed != std::uint64_t(maxBytes - kHeaderSize))
    {
        Report("Cooked mesh: a count does not match the data that follows.");
        return nullptr;
    }
    // This allocation is bounded by now: needed equals maxBytes less the header, and both counts
    // are within their limits.
    internal::KitVector<unsigned char> body(static_cast<std::size_t>(needed));
    if (stream.read(body.data(), PxU32(needed)) != needed)
    {
        Report("Cooked mesh: the data ends before its counts say.");
        return nullptr;
    }
    internal::KitVector<PxVec3> vertices(vertexCount);
    for (PxU32 i = 0; i < vertexCount; ++i)
    {
        const unsigned char* p = body.data() + std::size_t(i) * 12;
        vertices[i] = PxVec3(ReadFloat(p), ReadFloat(p + 4), ReadFloat(p + 8));
        if (!vertices[i].isFinite())
        {
            Report("Cooked mesh: a vertex is not finite.");
            return nullptr;
        }
    }
    internal::KitVector<PxU32> triangles(std::size_t(triangleCount) * 3);
    for (std::size_t i = 0; i < triangles.size(); ++i)
    {
        // The indices begin right after the vertices, 12 bytes each: with 4 vertices, index 0 lies
        // at body byte 48.
        triangles[i] = ReadU32(body.data() + std::size_t(vertexCount) * 12 + i * 4);
        if (triangles[i] >= vertexCount)
        {
            Report("Cooked mesh: a triangle names a vertex past the vertices.");
            return nullptr;
        }
    }
    // HasArea looks vertices up by index without checking, so it has to wait until the loop above
    // has passed each index.
    if (convex && !HasArea(vertices, triangles))
    {
        Report("Cooked mesh: the convex mesh is degenerate: its points are all equal or on one line.");
        return nullptr;
    }
    return MakeCore(std::move(vertices), std::move(triangles), tree);
}
} // namespace meshes_detail

// The core belongs to this one object, so pointers from getVertices and getTriangles end with it.
PxTriangleMesh::~PxTriangleMesh()
{
    meshes_detail::FreeCore(m_Core);
}

PxU32 PxTriangleMesh::getNbVertices() const
{
    return PxU32(m_Core->vertices.size());
}

const PxVec3* PxTriangleMesh::getVertices() const
{
    return m_Core->vertices.data();
}

PxU32 PxTriangleMesh::getNbTriangles() const
{
    return PxU32(m_Core->triangles.size() / 3);
}

const PxU32* PxTriangleMesh::getTriangles() const
{
    return m_Core->triangles.data();
}

// Ends the object at once, and its core through the destructor. It pairs with the internal::New in
// PxCreateTriangleMesh; the pointer must not be used afterwards.
void PxTriangleMesh::release()
{
    internal::Delete(this);
}

PxConvexMesh::~PxConvexMesh()
{
    meshes_detail::FreeCore(m_Core);
}

PxU32 PxConvexMesh::getNbVertices() const
{
    return PxU32(m_Core->vertices.size());
}

const PxVec3* PxConvexMesh::getVertices() const
{
    return m_Core->vertices.data();
}

PxU32 PxConvexMesh::getNbTriangles() const
{
    return PxU32(m_Core->triangles.size() / 3);
}

const PxU32* PxConvexMesh::getTriangles() const
{
    return m_Core->triangles.data();
}

void PxConvexMesh::release()
{
    internal::Delete(this);
}

// Vertices and triangles keep the order of the description: nothing is merged, sorted or dropped.
// That is why a ray's face index names the same triangle the caller passed in.
bool PxCookTriangleMesh(const PxTriangleMeshDesc& description, PxOutputStream& stream)
{
    using namespace meshes_detail;
    internal::KitVector<PxVec3> vertices;
    const PxBoundedData& triangles = description.triangles;
    const bool small = (description.flags & kPxMesh16BitIndices) != 0;
    // Sets the smallest stride allowed, 3 x 2 = 6 bytes for a 16-bit triangle and 12 for a 32-bit
    // one. The cooked indices are 32-bit either way.
    const PxU32 indexSize = small ? 2 : 4;
    if (!ReadPoints(description.points, vertices) || triangles.data == nullptr || triangles.count == 0 ||
        triangles.stride < 3 * indexSize || triangles.count > kMaxTriangles)
    {
        Report("PxCookTriangleMesh: the description is not valid.");
        return false;
    }
    internal::KitVector<PxU32> indices(std::size_t(triangles.count) * 3);
    for (PxU32 t = 0; t < triangles.count; ++t)
    {
        // With 16-bit indices 6 bytes apart, triangle 1 starts at byte 6 and its third index at
        // byte 10.
        const unsigned char* row =
            static_cast<const unsigned char*>(triangles.data) + std::size_t(t) * triangles.stride;
        for (int c = 0; c < 3; ++c)
        {
            PxU32 index;
            if (small)
            {
                PxU16 narrow;
                std::memcpy(&narrow, row + c * 2, 2);
                index = narrow;
            }
            else
                std::memcpy(&index, row + c * 4, 4);
            // Checked here so that damage shows at cooking; ReadCooked makes the same check on the
            // bytes.
            if (index >= vertices.size())
            {
                Report("PxCookTriangleMesh: a triangle names a vertex past the points.");
                return false;
            }
            indices[std::size_t(t) * 3 + std::size_t(c)] = index;
        }
        // Flipped normals: the winding turns.
        if (description.flags & kPxMeshFlipNormals)
            std::swap(indices[std::size_t(t) * 3 + 1], indices[std::size_t(t) * 3 + 2]);
    }
    return Emit(kTriangleTag, vertices, indices, stream);
}

// Builds the hull with Bullet and stores its corners and faces; points inside the hull are
// dropped. The caller must ask for the hull by flag, and a hull with more corners than vertexLimit
// is refused, not simplified.
bool PxCookConvexMesh(const PxConvexMeshDesc& description, PxOutputStream& stream)
{
    using namespace meshes_detail;
    internal::KitVector<PxVec3> points;
    if (!(description.flags & kPxConvexComputeHull) || !ReadPoints(description.points, points) || points.size() < 4)
    {
        Report("PxCookConvexMesh: the description is not valid.");
        return false;
    }
    btConvexHullComputer hull;
    // The two zeros ask for no shrinking, so the hull keeps the full size of the points. The
    // library walks the floats from the first x at the given stride.
    if (hull.compute(&points[0].x, int(sizeof(PxVec3)), int(points.size()), 0.0F, 0.0F) < 0.0F ||
        hull.vertices.size() < 4 || hull.vertices.size() > int(description.vertexLimit))
    {
        Report("PxCookConvexMesh: the points span no hull within the vertex limit.");
        return false;
    }
    // Copied in the library's order with none left out, because the edges below name vertices by
    // their place in hull.vertices.
    internal::KitVector<PxVec3> vertices;
    for (int i = 0; i < hull.vertices.size(); ++i)
        vertices.push_back(internal::FromBt(hull.vertices[i]));
    // Each face as a fan of triangles from its first vertex.
    internal::KitVector<PxU32> triangles;
    // A face with edges a-b, b-c, c-d, d-a starts from b-c and gives (a b c) and (a c d), then
    // stops at the edge that returns to a. A face of n corners makes n - 2 triangles.
    for (int f = 0; f < hull.faces.size(); ++f)
    {
        const btConvexHullComputer::Edge* first = &hull.edges[hull.faces[f]];
        const int root = first->getSourceVertex();
        const btConvexHullComputer::Edge* edge = first->getNextEdgeOfFace();
        while (edge->getTargetVertex() != root)
        {
            triangles.push_back(PxU32(root));
            triangles.push_back(PxU32(edge->getSourceVertex()));
            triangles.push_back(PxU32(edge->getTargetVertex()));
            edge = edge->getNextEdgeOfFace();
        }
    }
    if (!HasArea(vertices, triangles))
    {
        Report("PxCookConvexMesh: the points are all equal or on one line.");
        return false;
    }
    return Emit(kConvexTag, vertices, triangles, stream);
}

// The sides are bounded first and the product taken in 64 bits. Both limits matter: 8192 x 8192
// passes the side check but is 2^26 samples, over the 2^24 allowed, while 4096 x 4096 just fits.
bool PxHeightFieldDesc::isValid() const
{
    if (nbRows < 2 || nbColumns < 2 || nbRows > kMaxSide || nbColumns > kMaxSide)
        return false;
    const std::uint64_t count = std::uint64_t(nbRows) * nbColumns;
    return count <= kMaxSamples && samples.count == count && samples.data != nullptr &&
           samples.stride >= sizeof(std::int16_t);
}

// Copies the samples out, so the description's memory is not needed after the call. The heights
// stay in raw sample units; scale comes with the geometry.
PxHeightField* PxCreateHeightField(const PxHeightFieldDesc& description)
{
    if (!description.isValid())
    {
        meshes_detail::Report("PxCreateHeightField: the description is not valid.");
        return nullptr;
    }
    PxHeightFieldCore* core = internal::New<PxHeightFieldCore>();
    core->rows = description.nbRows;
    core->columns = description.nbColumns;
    const std::size_t count = std::size_t(core->rows) * core->columns;
    core->heights.resize(count);
    core->libraryHeights.resize(count);
    const unsigned char* bytes = static_cast<const unsigned char*>(description.samples.data);
    for (PxU32 r = 0; r < core->rows; ++r)
    {
        for (PxU32 c = 0; c < core->columns; ++c)
        {
            const std::size_t index = std::size_t(r) * core->columns + c;
            std::int16_t sample;
            std::memcpy(&sample, bytes + index * description.samples.stride, sizeof(sample));
            core->heights[index] = float(sample);
            // The transposed copy: in a grid of 2 rows by 3 columns, sample (1, 0) is heights[3]
            // but libraryHeights[1 * 0 + 1], that is, element 1.
            core->libraryHeights[std::size_t(c) * core->rows + r] = float(sample);
        }
    }
    // A valid description has at least 2 x 2 samples, so both searches have an element to return.
    core->minHeight = *std::min_element(core->heights.begin(), core->heights.end());
    core->maxHeight = *std::max_element(core->heights.begin(), core->heights.end());
    return internal::New<PxHeightField>(core);
}

PxHeightField::~PxHeightField()
{
    internal::Delete(m_Core);
}

PxU32 PxHeightField::getNbRows() const
{
    return m_Core->rows;
}

PxU32 PxHeightField::getNbColumns() const
{
    return m_Core->columns;
}

// The arguments are unsigned, so a negative number converted by the caller turns huge and also
// gives 0.
float PxHeightField::getHeight(PxU32 row, PxU32 column) const
{
    if (row >= m_Core->rows || column >= m_Core->columns)
        return 0.0F;
    return m_Core->heights[std::size_t(row) * m_Core->columns + column];
}

float PxHeightField::getMinHeight() const
{
    return m_Core->minHeight;
}

float PxHeightField::getMaxHeight() const
{
    return m_Core->maxHeight;
}

void PxHeightField::release()
{
    internal::Delete(this);
}

// maxBytes is the exact length of the cooked data, not just an upper bound. The new mesh takes
// ownership of the core.
PxTriangleMesh* PxCreateTriangleMesh(PxInputStream& stream, PxU32 maxBytes)
{
    PxMeshCore* core = meshes_detail::ReadCooked(stream, maxBytes, meshes_detail::kTriangleTag, true);
    return core != nullptr ? internal::New<PxTriangleMesh>(core) : nullptr;
}

// No tree is built for a hull; the core carries just vertices, triangles and bounds.
PxConvexMesh* PxCreateConvexMesh(PxInputStream& stream, PxU32 maxBytes)
{
    PxMeshCore* core = meshes_detail::ReadCooked(stream, maxBytes, meshes_detail::kConvexTag, false);
    return core != nullptr ? internal::New<PxConvexMesh>(core) : nullptr;
}
} // namespace physx
