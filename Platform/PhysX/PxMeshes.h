#pragma once
// Collision meshes of the kit: triangle meshes (any triangles, for static shapes; rays report the
// hit triangle's index and barycentric coordinates) and convex meshes (the hull of a point set,
// at most 256 vertices). Cooking turns a description into bytes of the kit's own format, which the
// physics object turns into the mesh:
//   MemoryOutput out;                             // a PxOutputStream of the host's
//   cooking->cookTriangleMesh(description, out);
//   PxTriangleMesh* mesh = physics->createTriangleMesh(input);   // input reads out's bytes
//   actor->createShape(PxGeometry::TriangleMesh(mesh), *material, kPxShapeSceneQuery);
//
// The cooked format, little-endian: the tag "OXTM" (triangle mesh) or "OXCM" (convex mesh), the
// format version (1), the vertex count and the triangle count (32-bit each), then per vertex three
// 32-bit floats and per triangle three 32-bit vertex indices. Reading bounds every count by the
// bytes that follow before anything is allocated, and refuses (reported, null) a short, long or
// damaged input: a wrong tag or version, no vertices or no triangles, a count past the data, an
// index past the vertices, a coordinate that is not finite. A convex mesh has 4 to 256 vertices and
// 4 to 508 triangles that span a surface (a hull of points all equal or on one line is refused).

#include "Platform/PhysX/PxFoundation.h"

namespace physx
{
class PxOutputStream
{
public:
    virtual ~PxOutputStream() = default;
    virtual PxU32 write(const void* source, PxU32 count) = 0;
};

class PxInputStream
{
public:
    virtual ~PxInputStream() = default;
    // Copies at most count bytes; the number copied.
    virtual PxU32 read(void* destination, PxU32 count) = 0;
};

// Points: stride bytes apart, count of them; triangles (of a triangle mesh): three indices each,
// 16-bit with kPxMesh16BitIndices, stride bytes apart.
enum PxMeshFlag : PxU32
{
    kPxMeshFlipNormals = 0x1,
    kPxMesh16BitIndices = 0x2,
    kPxConvexComputeHull = 0x4,
};

struct PxBoundedData
{
    PxU32 stride = 0;
    PxU32 count = 0;
    const void* data = nullptr;
};

struct PxTriangleMeshDesc
{
    PxBoundedData points;
    PxBoundedData triangles;
    PxU32 flags = 0;
    float convexEdgeThreshold = 0.001F;
};

struct PxConvexMeshDesc
{
    PxBoundedData points;
    PxU32 flags = 0;
    PxU16 vertexLimit = 256;
};

struct PxMeshCore;
struct PxHeightFieldCore;

// A grid of heights: nbRows samples along the local X axis by nbColumns along Z, sample (r, c) at
// row-major index r x nbColumns + c, each a signed 16-bit height (samples.stride bytes apart).
// Each cell of four samples is two triangles split from (r + 1, c) to (r, c + 1).
struct PxHeightFieldDesc
{
    PxU32 nbRows = 0;
    PxU32 nbColumns = 0;
    PxBoundedData samples;
    // 2 to kMaxSide samples a side, at most kMaxSamples in all; samples.count is rows x columns.
    static constexpr PxU32 kMaxSide = 8192;
    static constexpr PxU32 kMaxSamples = 1U << 24;
    bool isValid() const;
};

// A mesh the physics object made from cooked bytes; its shapes hold it until they go.
class PxTriangleMesh
{
public:
    PxU32 getNbVertices() const;
    const PxVec3* getVertices() const;
    PxU32 getNbTriangles() const;
    // Three indices per triangle.
    const PxU32* getTriangles() const;
    void release();

    PxMeshCore* getCore() const { return m_Core; }
    explicit PxTriangleMesh(PxMeshCore* core) : m_Core(core) {}
    ~PxTriangleMesh();

private:
    PxMeshCore* m_Core;
};

class PxConvexMesh
{
public:
    PxU32 getNbVertices() const;
    const PxVec3* getVertices() const;
    // The hull's faces as triangles.
    PxU32 getNbTriangles() const;
    const PxU32* getTriangles() const;
    void release();

    PxMeshCore* getCore() const { return m_Core; }
    explicit PxConvexMesh(PxMeshCore* core) : m_Core(core) {}
    ~PxConvexMesh();

private:
    PxMeshCore* m_Core;
};

// A height field the physics object made from a description; its shapes hold it until they go.
class PxHeightField
{
public:
    PxU32 getNbRows() const;
    PxU32 getNbColumns() const;
    // The sample's height (0 past the grid).
    float getHeight(PxU32 row, PxU32 column) const;
    float getMinHeight() const;
    float getMaxHeight() const;
    void release();

    PxHeightFieldCore* getCore() const { return m_Core; }
    explicit PxHeightField(PxHeightFieldCore* core) : m_Core(core) {}
    ~PxHeightField();

private:
    PxHeightFieldCore* m_Core;
};

// Null (reported) for a description the kit refuses.
PxHeightField* PxCreateHeightField(const PxHeightFieldDesc& description);

// Cooking and reading back, for tools, tests and fuzzing: false (reported) for a description the
// kit refuses or a stream that cannot take the bytes.
bool PxCookTriangleMesh(const PxTriangleMeshDesc& description, PxOutputStream& stream);
bool PxCookConvexMesh(const PxConvexMeshDesc& description, PxOutputStream& stream);
// Null (reported) for damaged bytes; sizes are bounded by maxBytes before anything is read.
PxTriangleMesh* PxCreateTriangleMesh(PxInputStream& stream, PxU32 maxBytes);
PxConvexMesh* PxCreateConvexMesh(PxInputStream& stream, PxU32 maxBytes);
} // namespace physx
