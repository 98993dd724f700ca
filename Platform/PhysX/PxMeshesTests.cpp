/*
 * These tests cook small meshes into memory, read them back and check what rays, shapes and bounds
 * make of them. A byte buffer serves as both the output and the input stream, so damaged or
 * handmade data can be fed to the readers. The fixture supplies a foundation with a counting
 * allocator and an error recorder; a test therefore has to release what it creates, and can check
 * that a refusal was reported exactly once. Height fields are tested on one 3 x 3 grid with a bump
 * in the middle.
 */
#include "Platform/PhysX/PxExtensions.h"
#include "Platform/PhysX/Testing/PxTestCallbacks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace
{
using namespace physx;

// An in-memory stream: writes append at the end, while reads advance their own position from the
// start, so an object just cooked into can be read at once. A copy takes the position along, and a
// buffer once read through gives nothing more.
class Bytes : public PxOutputStream, public PxInputStream
{
public:
    PxU32 write(const void* source, PxU32 count) override
    {
        data.insert(data.end(), static_cast<const unsigned char*>(source),
                    static_cast<const unsigned char*>(source) + count);
        return count;
    }
    PxU32 read(void* destination, PxU32 count) override
    {
        // Position stays at or below the size, since n is capped by what remains, so the
        // subtraction cannot wrap. At the end of the data a read returns a short count, which the
        // reader under test must notice.
        const std::size_t n = std::min<std::size_t>(count, data.size() - position);
        std::memcpy(destination, data.data() + position, n);
        position += n;
        return PxU32(n);
    }
    std::vector<unsigned char> data;
    std::size_t position = 0;
};

class PxMeshesTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_NE(nullptr, foundation = PxCreateFoundation(kPxKitVersion, allocator, errors)); }
    // The live count is checked after the foundation has gone, so a mesh or field that a test
    // forgot to release fails here.
    void TearDown() override
    {
        foundation->release();
        EXPECT_EQ(0, allocator.live);
    }

    // A unit square in the y = 0 plane, of two triangles: (0 1 2) and (0 2 3).
    Bytes CookSquare()
    {
        static const PxVec3 corners[] = {{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1}};
        static const PxU16 triangles[] = {0, 1, 2, 0, 2, 3};
        PxTriangleMeshDesc description;
        description.points = {sizeof(PxVec3), 4, corners};
        // In the order stride, count, data: three 16-bit indices make 6 bytes a triangle, and the
        // count is of triangles, not indices.
        description.triangles = {6, 2, triangles};
        description.flags = kPxMesh16BitIndices;
        Bytes bytes;
        EXPECT_TRUE(PxCookTriangleMesh(description, bytes));
        return bytes;
    }

    PxTesting::CountingAllocator allocator;
    PxTesting::RecordingErrors errors;
    PxFoundation* foundation = nullptr;
};

// The pose shifts the square by 10 along X, so the ray at x = 10.25 meets it at local x = 0.25,
// which shows that rays are taken into the mesh's own space.
TEST_F(PxMeshesTest, RaysAgainstACookedTriangleMeshGiveTheTriangleAndItsBarycentricCoordinates)
{
    Bytes bytes = CookSquare();
    PxTriangleMesh* mesh = PxCreateTriangleMesh(bytes, PxU32(bytes.data.size()));
    ASSERT_NE(nullptr, mesh);
    EXPECT_EQ(2U, mesh->getNbTriangles());
    const PxTransform pose(PxVec3(10, 0, 0));
    PxRaycastHit hit;
    // (0.25, 0.75) lies in the second triangle: 0.25 of corner 2 and 0.5 of corner 3 from corner 0.
    ASSERT_TRUE(PxRaycastGeometry(PxGeometry::TriangleMesh(mesh), pose, PxVec3(10.25F, 5, 0.75F), PxVec3(0, -1, 0),
                                  10.0F, hit));
    EXPECT_EQ(1U, hit.faceIndex);
    EXPECT_NEAR(5.0F, hit.distance, 1e-5F);
    EXPECT_NEAR(0.25F, hit.u, 1e-5F);
    EXPECT_NEAR(0.5F, hit.v, 1e-5F);
    // The cross product of the triangle's edges from corner 0, (1 0 1) and (0 0 1), points down,
    // so the expected +1 means that the reported normal is turned toward the ray's start.
    EXPECT_NEAR(1.0F, hit.normal.y, 1e-5F);
    // World x = 12 is local x = 2, beside the unit square.
    EXPECT_FALSE(
        PxRaycastGeometry(PxGeometry::TriangleMesh(mesh), pose, PxVec3(12, 5, 0.5F), PxVec3(0, -1, 0), 10.0F, hit));

    // Written and read back: the same bytes.
    PxTriangleMeshDesc again;
    // This time the indices are 32-bit, 12 bytes a triangle, where the first cooking took 16-bit
    // ones. Equal bytes show that the index width of the input leaves no trace in the format.
    again.points = {sizeof(PxVec3), mesh->getNbVertices(), mesh->getVertices()};
    again.triangles = {12, mesh->getNbTriangles(), mesh->getTriangles()};
    Bytes rewritten;
    ASSERT_TRUE(PxCookTriangleMesh(again, rewritten));
    EXPECT_EQ(bytes.data, rewritten.data);
    mesh->release();
}

TEST_F(PxMeshesTest, TheHullOfACubesCornersHasEightVerticesAndTwelveTriangles)
{
    std::vector<PxVec3> corners;
    // Bits 0, 1 and 2 of i choose the signs of x, y and z: i = 5 gives (1, -1, 1).
    for (int i = 0; i < 8; ++i)
        corners.push_back(PxVec3(i & 1 ? 1.0F : -1.0F, i & 2 ? 1.0F : -1.0F, i & 4 ? 1.0F : -1.0F));
    corners.push_back(PxVec3(0, 0, 0)); // inside: not on the hull
    PxConvexMeshDesc description;
    description.points = {sizeof(PxVec3), PxU32(corners.size()), corners.data()};
    description.flags = kPxConvexComputeHull;
    Bytes bytes;
    ASSERT_TRUE(PxCookConvexMesh(description, bytes));
    PxConvexMesh* hull = PxCreateConvexMesh(bytes, PxU32(bytes.data.size()));
    ASSERT_NE(nullptr, hull);
    EXPECT_EQ(8U, hull->getNbVertices());
    // Six square faces, each a fan of two triangles; a closed hull of 8 vertices likewise has 2 x
    // 8 - 4 = 12.
    EXPECT_EQ(12U, hull->getNbTriangles());
    PxRaycastHit hit;
    ASSERT_TRUE(
        PxRaycastGeometry(PxGeometry::ConvexMesh(hull), PxTransform(), PxVec3(0, 5, 0), PxVec3(0, -1, 0), 10.0F, hit));
    // From y = 5 down to the top face at y = 1.
    EXPECT_NEAR(4.0F, hit.distance, 1e-5F);
    EXPECT_NEAR(1.0F, hit.normal.y, 1e-5F);
    ASSERT_TRUE(
        PxRaycastGeometry(PxGeometry::ConvexMesh(hull), PxTransform(), PxVec3(0, 0, 0), PxVec3(0, -1, 0), 10.0F, hit));
    // A ray that starts within the hull counts as a hit at no distance, not as a miss or a hit on
    // the far side.
    EXPECT_EQ(0.0F, hit.distance) << "a start inside";
    hull->release();
}

// Each case spoils one thing in the 88 good bytes. The vertices start at byte 16 and the indices
// at 16 + 48 = 64, where the value 4 is the first that four vertices do not allow. A vertex count
// of 5 would need 84 bytes of body where 72 follow.
TEST_F(PxMeshesTest, DamagedCookedBytesAreRefusedWithAReport)
{
    const Bytes good = CookSquare();
    struct Case
    {
        const char* what;
        std::size_t offset; // of a 32-bit word to change, or past the end to cut the data there
        PxU32 value;
        // How many bytes to take off the end; when it is above zero, offset and value are not
        // used.
        std::size_t cut;
    } cases[] = {
        {"a vertex count past the data", 8, 5, 0},
        {"a huge triangle count", 12, 0xFFFFFFFF, 0},
        {"an index past the vertices", 16 + 48, 4, 0},
        {"a wrong tag", 0, 0x4D54584F + 1, 0},
        {"the data cut short", 0, 0, 10},
        {"a vertex that is not finite", 16, 0x7F800000, 0},
        {"no triangles, the indices left over", 12, 0, 0},
    };
    for (const Case& c : cases)
    {
        // A fresh copy for each case, with its read position still at the start because good
        // itself is not read.
        Bytes damaged = good;
        if (c.cut > 0)
            damaged.data.resize(damaged.data.size() - c.cut);
        else
            std::memcpy(damaged.data.data() + c.offset, &c.value, 4);
        errors.messages.clear();
        // The length passed is that of the damaged buffer, so the shortened data fails on its
        // counts, 62 bytes of body against 72, before the body is read.
        EXPECT_EQ(nullptr, PxCreateTriangleMesh(damaged, PxU32(damaged.data.size()))) << c.what;
        // The recorder was emptied just before, so this also catches a refusal that reports twice.
        EXPECT_EQ(1U, errors.messages.size()) << c.what;
    }
    Bytes convex = good;
    // The version and size are fine; the tag is what the convex reader turns down first.
    EXPECT_EQ(nullptr, PxCreateConvexMesh(convex, PxU32(convex.data.size()))) << "a triangle mesh is no convex mesh";
}

// The library cannot push a body by its triangle mesh: such a shape simulates only where nothing
// pushes the actor.
TEST_F(PxMeshesTest, ATriangleMeshSimulatesOnlyOnStaticAndKinematicActors)
{
    PxPhysics* physics = PxCreatePhysics(kPxKitVersion, *foundation, PxTolerancesScale());
    ASSERT_NE(nullptr, physics);
    PxMaterial* material = physics->createMaterial(0.5F, 0.5F, 0.0F);
    Bytes bytes = CookSquare();
    PxTriangleMesh* mesh = PxCreateTriangleMesh(bytes, PxU32(bytes.data.size()));
    ASSERT_NE(nullptr, mesh);
    const PxGeometry geometry = PxGeometry::TriangleMesh(mesh);
    PxRigidStatic* ground = physics->createRigidStatic(PxTransform());
    EXPECT_NE(nullptr, ground->createShape(geometry, *material, kPxShapeSimulation));
    PxRigidDynamic* body = physics->createRigidDynamic(PxTransform());
    // From here on the messages add up without another clearing: one for the refused shape, two
    // after the refused flags, three after the refused return to a dynamic body.
    errors.messages.clear();
    EXPECT_EQ(nullptr, body->createShape(geometry, *material, kPxShapeSimulation));
    EXPECT_EQ(1U, errors.messages.size());
    PxShape* query = body->createShape(geometry, *material, kPxShapeSceneQuery);
    ASSERT_NE(nullptr, query) << "a query shape is fine";
    query->setFlags(kPxShapeSimulation | kPxShapeSceneQuery);
    // A refused change leaves the flags as they were, without taking over a part of them.
    EXPECT_EQ(PxU32(kPxShapeSceneQuery), query->getFlags());
    EXPECT_EQ(2U, errors.messages.size());

    body->setRigidBodyFlag(kPxRigidBodyKinematic, true);
    query->setFlags(kPxShapeSimulation | kPxShapeSceneQuery);
    EXPECT_EQ(PxU32(kPxShapeSimulation | kPxShapeSceneQuery), query->getFlags()) << "a kinematic actor may";
    // The shape now simulates, so the body may not stop being kinematic; the request is reported
    // and the flag stays set.
    body->setRigidBodyFlag(kPxRigidBodyKinematic, false);
    EXPECT_NE(0U, body->getRigidBodyFlags() & kPxRigidBodyKinematic) << "and stays kinematic";
    EXPECT_EQ(3U, errors.messages.size());
    // Actors go before the mesh their shapes use, and the physics object goes last.
    body->release();
    ground->release();
    mesh->release();
    physics->release();
}

// Cooked convex bytes as the format lays them out, for hulls the cooking would not make.
Bytes ConvexBytes(const std::vector<PxVec3>& vertices, const std::vector<PxU32>& triangles)
{
    Bytes bytes;
    // The first word is the convex tag: on a little-endian host its bytes in memory are O, X, C,
    // M. Header, floats and indices are copied as they lie in memory, so the helper relies on that
    // byte order.
    const PxU32 header[4] = {0x4D43584F, 1, PxU32(vertices.size()), PxU32(triangles.size() / 3)};
    bytes.write(header, sizeof(header));
    bytes.write(vertices.data(), PxU32(vertices.size() * sizeof(PxVec3)));
    bytes.write(triangles.data(), PxU32(triangles.size() * sizeof(PxU32)));
    return bytes;
}

// A convex mesh is read within the convex limits and must span a surface; the cooking makes none
// that would not.
TEST_F(PxMeshesTest, ConvexMeshesHoldAtMost256VerticesAndAreNotDegenerate)
{
    // Four faces over vertices 0 to 3, the fewest triangles a convex mesh may have. The list is
    // reused below with other vertices, so that its indices stay in range and cannot be the reason
    // for a refusal.
    const std::vector<PxU32> tetrahedron{0, 2, 1, 0, 1, 3, 0, 3, 2, 1, 2, 3};
    Bytes good = ConvexBytes({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, tetrahedron);
    PxConvexMesh* mesh = PxCreateConvexMesh(good, PxU32(good.data.size()));
    ASSERT_NE(nullptr, mesh) << "the crafted bytes are a valid hull";
    mesh->release();

    // More than the 256 allowed, while the counts still match the bytes, so the convex limit is
    // what refuses them.
    std::vector<PxVec3> many(300, PxVec3(0, 0, 0));
    for (std::size_t i = 0; i < many.size(); ++i)
        many[i] = PxVec3(std::cos(float(i)), std::sin(float(i)), float(i % 7) * 0.1F);
    const struct
    {
        const char* what;
        Bytes bytes;
        // A part of the expected message. It ties each case to the check meant to catch it, where
        // a bare null could come from another one.
        const char* report;
    } refused[] = {
        {"300 vertices", ConvexBytes(many, tetrahedron), "a convex mesh has 4 to 256 vertices"},
        {"every point the same", ConvexBytes({{1, 1, 1}, {1, 1, 1}, {1, 1, 1}, {1, 1, 1}}, tetrahedron),
         "is degenerate"},
        {"all on a line", ConvexBytes({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}}, tetrahedron), "is degenerate"},
        {"two triangles", ConvexBytes({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {0, 1, 2, 0, 2, 3}),
         "4 to 508 triangles"},
    };
    for (const auto& c : refused)
    {
        errors.messages.clear();
        // Reading moves the position, so it needs a copy that is not const.
        Bytes bytes = c.bytes;
        EXPECT_EQ(nullptr, PxCreateConvexMesh(bytes, PxU32(bytes.data.size()))) << c.what;
        ASSERT_EQ(1U, errors.messages.size()) << c.what;
        EXPECT_NE(std::string::npos, errors.messages[0].find(c.report)) << c.what << ": " << errors.messages[0];
    }

    // Five and six points, above the minimum of four, so the refusal has to come from the hull
    // they span and not from the number of points.
    const std::vector<PxVec3> line{{0, 0, 0}, {1, 1, 1}, {2, 2, 2}, {3, 3, 3}, {4, 4, 4}};
    const std::vector<PxVec3> point(6, PxVec3(2, 3, 4));
    for (const std::vector<PxVec3>* points : {&line, &point})
    {
        PxConvexMeshDesc description;
        description.points = {sizeof(PxVec3), PxU32(points->size()), points->data()};
        description.flags = kPxConvexComputeHull;
        Bytes bytes;
        errors.messages.clear();
        EXPECT_FALSE(PxCookConvexMesh(description, bytes));
        EXPECT_EQ(1U, errors.messages.size());
    }
}
} // namespace

namespace
{
using namespace physx;

// A 3 x 3 grid, flat at 0 but for a bump of 10 units (1.0 high) at its middle sample, its rows 2
// apart along X and its columns 1 apart along Z.
const std::int16_t s_BumpSamples[] = {0, 0, 0, 0, 10, 0, 0, 0, 0};

// Sample (1, 1) is index 1 x 3 + 1 = 4, the value 10. The description points at the static array,
// which outlives any use of it.
PxHeightFieldDesc BumpDescription()
{
    PxHeightFieldDesc description;
    description.nbRows = 3;
    description.nbColumns = 3;
    description.samples = {sizeof(std::int16_t), 9, s_BumpSamples};
    return description;
}

TEST_F(PxMeshesTest, AHeightFieldTakesItsSamplesAndRefusesADescriptionOutOfBounds)
{
    PxHeightField* field = PxCreateHeightField(BumpDescription());
    ASSERT_NE(nullptr, field);
    EXPECT_EQ(3U, field->getNbRows());
    EXPECT_FLOAT_EQ(10.0F, field->getHeight(1, 1));
    EXPECT_FLOAT_EQ(0.0F, field->getHeight(3, 0)) << "past the grid";
    EXPECT_FLOAT_EQ(0.0F, field->getMinHeight());
    EXPECT_FLOAT_EQ(10.0F, field->getMaxHeight());
    // Height scale 0.1, row spacing 2, column spacing 1. Three rows span 2 x 2 = 4 along X, from
    // 10 to 14; the bump reaches 10 x 0.1 = 1 in Y; three columns span 2 along Z.
    const PxBounds3 bounds =
        PxGetWorldBounds(PxGeometry::HeightField(field, 0.1F, 2.0F, 1.0F), PxTransform(PxVec3(10, 0, 0)), 1.0F);
    EXPECT_NEAR(10.0F, bounds.minimum.x, 1e-5F);
    EXPECT_NEAR(14.0F, bounds.maximum.x, 1e-5F);
    EXPECT_NEAR(1.0F, bounds.maximum.y, 1e-5F);
    EXPECT_NEAR(2.0F, bounds.maximum.z, 1e-5F);
    field->release();

    // Each case breaks one rule and keeps the others, for instance 1 x 9 with a matching count of
    // 9. The large cases still point at nine samples, which works because a description is refused
    // before any sample is read.
    const struct
    {
        const char* what;
        PxU32 rows, columns, count, stride;
        const void* data;
    } cases[] = {
        {"one row", 1, 9, 9, 2, s_BumpSamples},
        {"a side past the limit", 3, PxHeightFieldDesc::kMaxSide + 1, 3 * (PxHeightFieldDesc::kMaxSide + 1), 2,
         s_BumpSamples},
        {"more samples than the limit", 4096, 8192, 4096U * 8192U, 2, s_BumpSamples},
        {"a count other than rows x columns", 3, 3, 8, 2, s_BumpSamples},
        {"no samples", 3, 3, 9, 2, nullptr},
        {"a stride under a sample", 3, 3, 9, 1, s_BumpSamples},
    };
    for (const auto& c : cases)
    {
        PxHeightFieldDesc description;
        description.nbRows = c.rows;
        description.nbColumns = c.columns;
        description.samples = {c.stride, c.count, c.data};
        errors.messages.clear();
        EXPECT_EQ(nullptr, PxCreateHeightField(description)) << c.what;
        EXPECT_EQ(1U, errors.messages.size()) << c.what;
    }
}

// Expected values follow from the bump grid at X offset 10. Straight down at local (1.5, 0.5) the
// ray is 0.75 of a row and 0.5 of a column into the first cell; the sum passes 1, so it is in the
// second triangle, at height 0.75 + 0.5 - 1 = 0.25, and 10 - 0.25 = 9.75 is the distance.
TEST_F(PxMeshesTest, RaysMeetAHeightFieldsTrianglesWalkingTheCellsUnderThem)
{
    PxHeightField* field = PxCreateHeightField(BumpDescription());
    ASSERT_NE(nullptr, field);
    const PxGeometry geometry = PxGeometry::HeightField(field, 0.1F, 2.0F, 1.0F);
    const PxTransform pose(PxVec3(10, 0, 0));
    const struct
    {
        const char* what;
        PxVec3 origin, direction;
        bool hits;
        float distance;
        // Faces count two per cell, cells row by row, and a 3 x 3 grid has two cells in a row:
        // cell (1, 1) holds faces 6 and 7, the first triangle being 2 x (1 x 2 + 1) = 6.
        PxU32 face;
    } rays[] = {
        // Over the first cell's second triangle, (2 0 0) (0 0 1) (2 1 1): 0.25 high there.
        {"down", PxVec3(11.5F, 10, 0.5F), PxVec3(0, -1, 0), true, 9.75F, 1},
        // Along z = 0.9 the flat first triangle gives way to the slope at x = 0.2, which is 0.5
        // high at x = 1.2.
        {"across", PxVec3(9, 0.5F, 0.9F), PxVec3(1, 0, 0), true, 2.2F, 1},
        {"over the bump", PxVec3(9, 1.5F, 1), PxVec3(1, 0, 0), false, 0, 0},
        {"beside the grid", PxVec3(9, 10, 5), PxVec3(0, -1, 0), false, 0, 0},
        // Across the last cell from the far side: (3, 1) holds the slope down from the bump.
        {"back", PxVec3(16, 0.5F, 1.1F), PxVec3(-1, 0, 0), true, 3.2F, 2 * (1 * 2 + 1)},
    };
    for (const auto& ray : rays)
    {
        PxRaycastHit hit;
        ASSERT_EQ(ray.hits, PxRaycastGeometry(geometry, pose, ray.origin, ray.direction, 100.0F, hit)) << ray.what;
        // After a miss there is nothing in hit to compare.
        if (!ray.hits)
            continue;
        EXPECT_NEAR(ray.distance, hit.distance, 1e-4F) << ray.what;
        EXPECT_EQ(ray.face, hit.faceIndex) << ray.what;
        // The normal faces the ray's start, whichever side the ray comes from.
        EXPECT_LT(hit.normal.dot(ray.direction), 0.0F) << ray.what;
    }
    PxRaycastHit hit;
    ASSERT_TRUE(PxRaycastGeometry(geometry, pose, PxVec3(11.5F, 10, 0.5F), PxVec3(0, -1, 0), 100.0F, hit));
    // The weights of the second and third corners, (0 0 1) and (2 1 1), leave 0.5 for the first,
    // (2 0 0): x = 0.5 x 2 + 0.25 x 2 = 1.5 and z = 0.25 + 0.25 = 0.5, the point aimed at.
    EXPECT_NEAR(0.25F, hit.u, 1e-5F);
    EXPECT_NEAR(0.25F, hit.v, 1e-5F);
    // The surface is 9.75 away, so a ray limited to 9 has to miss it.
    EXPECT_FALSE(PxRaycastGeometry(geometry, pose, PxVec3(11.5F, 10, 0.5F), PxVec3(0, -1, 0), 9.0F, hit))
        << "short of the surface";
    field->release();
}
} // namespace
