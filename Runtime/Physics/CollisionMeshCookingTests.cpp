/*
 * Checks collision mesh cooking from the inside out: extraction on its own, then the stream, then
 * the whole path through the physics module. Most inputs come from one small set of flat points,
 * so the expected indices and counts can be worked out by hand. Refusals are checked together with
 * their log text, which is why a log capture is set up before the failing call. The last test
 * needs a physics module and creates one only if none is published.
 */
#include "Runtime/Physics/CollisionMeshCooking.h"

#include "Platform/PhysX/PxExtensions.h"
#include "Runtime/Core/Modules/ModuleInterfaces.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/Testing/MeshTestSupport.h"
#include "Runtime/Objects/Testing/ObjectModelTestEnvironment.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Physics/PhysicsModule.h"
#include "Tools/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
// The pointer exists for its initializer, which registers the environment during static
// initialization, before the tests run.
const ::testing::Environment* const s_CookingEnvironment = ObjectModelTestEnvironment::AddOnce();

// Six points of a flat 2 by 1 rectangle at y = 0. Points 1 and 2 lie in the middle of the long
// sides, so a hull needs only the other four.
const Vector3f kSquare[] = {{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1}, {2, 0, 0}, {2, 0, 1}};

// At most 6 vertices may be asked for, the size of kSquare. The name "ground" reappears in the
// expected messages.
MeshPtr NewMesh(const std::vector<UInt16>& indices, MeshTopology topology, int vertexCount = 6)
{
    MeshPtr mesh = NewTestMesh("ground");
    mesh->SetVertices(kSquare, UInt32(vertexCount));
    EXPECT_TRUE(mesh->SetIndices(indices.data(), UInt32(indices.size()), 0, topology, Mesh::kIndicesAreUInt16));
    return mesh;
}

struct Extracted
{
    dynamic_array<Vector3f> positions{kMemTempAlloc};
    dynamic_array<UInt16> indices{kMemTempAlloc};
    dynamic_array<UInt16> remap{kMemTempAlloc};
};

TEST(CollisionMeshCooking, StripsBecomeTrianglesAndOtherTopologiesAreRefusedByName)
{
    Extracted strip;
    MeshPtr stripMesh = NewMesh({0, 1, 2, 2, 3, 4}, kPrimitiveTriangleStrip);
    ASSERT_TRUE(ExtractCollisionMeshData(*stripMesh, strip.positions, strip.indices, strip.remap));
    // Six strip indices have four windows. 1 2 2 and 2 2 3 repeat a vertex and are dropped; 0 1 2
    // stays as it is, and 2 3 4, at the odd position 3, has its first two indices swapped to keep
    // the winding.
    EXPECT_EQ((std::vector<UInt16>{0, 1, 2, 3, 2, 4}), std::vector<UInt16>(strip.indices.begin(), strip.indices.end()));

    const struct
    {
        MeshTopology topology;
        std::vector<UInt16> indices;
        const char* message;
    } refused[] = {
        {kPrimitiveQuads,
         {0, 1, 2, 3},
         "Failed to extract collision data: Submesh 0 uses unsupported primitive type \"Quads\". Please use either "
         "\"TriangleStrip\" or \"Triangles\". Please make sure you have unchecked \"Keep Quads\" on your model's "
         "Import Settings. Mesh asset path \"\" Mesh name \"ground\""},
        {kPrimitiveLines,
         {0, 1},
         "Failed to extract collision data: Submesh 0 uses unsupported primitive type \"Lines\". Please use either "
         "\"TriangleStrip\" or \"Triangles\". Mesh asset path \"\" Mesh name \"ground\""},
    };
    for (const auto& c : refused)
    {
        // The mesh itself accepts these topologies, as NewMesh expects SetIndices to succeed, so
        // the refusal comes from extraction.
        MeshPtr mesh = NewMesh(c.indices, c.topology);
        Extracted out;
        LogCapture log;
        log.ExpectError(c.message);
        EXPECT_FALSE(ExtractCollisionMeshData(*mesh, out.positions, out.indices, out.remap));
    }
}

TEST(CollisionMeshCooking, EqualPositionsWeldAndANonFiniteVertexRefusesTheMesh)
{
    // The last two vertices are equal, so vertex 3 should merge into vertex 2.
    const Vector3f doubled[] = {{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {1, 0, 1}};
    MeshPtr mesh = NewTestMesh("welded");
    mesh->SetVertices(doubled, 4);
    const UInt16 triangles[] = {0, 1, 2, 0, 3, 1};
    ASSERT_TRUE(mesh->SetIndices(triangles, 6, 0, kPrimitiveTriangles, Mesh::kIndicesAreUInt16));
    Extracted out;
    ASSERT_TRUE(ExtractCollisionMeshData(*mesh, out.positions, out.indices, out.remap));
    EXPECT_EQ(3U, out.positions.size());
    // The second triangle 0 3 1 becomes 0 2 1; its order, and so its winding, is kept.
    EXPECT_EQ((std::vector<UInt16>{0, 1, 2, 0, 2, 1}), std::vector<UInt16>(out.indices.begin(), out.indices.end()));
    EXPECT_EQ((std::vector<UInt16>{0, 1, 2, 2}), std::vector<UInt16>(out.remap.begin(), out.remap.end()));

    // A vertex that is not finite: a warning, and the mesh is refused rather than cooked.
    const Vector3f broken[] = {{0, 0, 0}, {NAN, 0, 0}, {1, 0, 1}};
    mesh = NewTestMesh("broken");
    mesh->SetVertices(broken, 3);
    const UInt16 one[] = {0, 1, 2};
    ASSERT_TRUE(mesh->SetIndices(one, 3, 0, kPrimitiveTriangles, Mesh::kIndicesAreUInt16));
    LogCapture log;
    EXPECT_FALSE(ExtractCollisionMeshData(*mesh, out.positions, out.indices, out.remap));
    size_t warnings = 0;
    // Searching with rfind from position 0 is a test for a prefix: the mesh description follows
    // this text in the logged message and is left out of the comparison.
    for (const LogCapture::Entry& entry : log.Entries())
        warnings += entry.message.rfind("Collision mesh vertex at index 1 contains a non-finite value (nan, 0.000000, "
                                        "0.000000). This might cause a crash.",
                                        0) == 0
                        ? 1
                        : 0;
    // The count is taken before the next call, which extracts the same mesh again and would add
    // its own warning.
    EXPECT_EQ(1U, warnings);
    EXPECT_EQ(nullptr, CreateCollisionMeshFromMesh(*mesh, false, Matrix4x4f::identity, 0));
}

TEST(CollisionMeshCooking, TheStreamGrowsByAStepOrTwiceTheWriteAndReadsWhatWasWritten)
{
    const struct
    {
        UInt32 write;
        UInt32 length;
    } cases[] = {{1, 4096}, {4095, 4096}, {4096, 4096}, {5000, 10000}};
    // Each case starts from an empty stream of length 0. Writes up to 4096 bytes take the fixed
    // step, and 5000 is past it and takes twice its size.
    for (const auto& c : cases)
    {
        std::vector<UInt8> bytes(c.write, 7);
        MemoryStream stream;
        EXPECT_EQ(c.write, stream.write(bytes.data(), c.write));
        EXPECT_EQ(c.length, stream.GetLength()) << c.write;
        EXPECT_EQ(c.write, stream.GetWrittenSize());
    }
    MemoryStream stream;
    stream.write("abcdef", 6);
    // The array is zeroed and longer than the text, so the six bytes read end in a terminator for
    // the string comparison.
    char read[8] = {};
    EXPECT_EQ(4U, stream.read(read, 4));
    // Four bytes are asked for, but only two of the six are left.
    EXPECT_EQ(2U, stream.read(read + 4, 4));
    EXPECT_STREQ("abcdef", read);
}

TEST(CollisionMeshCooking, TheModuleCooksMeshesAndReadsBakedBytes)
{
    // Remembered so that the test destroys the module at the end only if it also created it.
    const bool published = GetIPhysics() != nullptr;
    if (!published)
        CreatePhysicsModule();
    IPhysics& physics = *GetIPhysics();
    MeshPtr mesh = NewMesh({0, 1, 2, 0, 2, 3, 1, 4, 5}, kPrimitiveTriangles);
    CollisionMesh* triangles = physics.CookCollisionMesh(*mesh, 0, Matrix4x4f::identity, 0);
    ASSERT_NE(nullptr, triangles);
    ASSERT_NE(nullptr, triangles->GetTriangleMesh());
    // Nine indices make three triangles, none of which welding removes, since the six points are
    // distinct.
    EXPECT_EQ(3U, triangles->GetTriangleMesh()->getNbTriangles());

    // Baked bytes: cooked here, read back; damaged ones give nothing.
    MemoryStream cooked;
    ASSERT_TRUE(CookCollisionMesh(*mesh, false, Matrix4x4f::identity, 0, cooked));
    CollisionMesh* baked = physics.CreateCollisionMesh(0, cooked.GetData(), cooked.GetWrittenSize());
    ASSERT_NE(nullptr, baked);
    EXPECT_EQ(3U, baked->GetTriangleMesh()->getNbTriangles());
    {
        LogCapture log;
        log.AllowAnyErrors();
        // One byte too few must be noticed, and in the next call triangle mesh bytes must not pass
        // as a convex mesh.
        EXPECT_EQ(nullptr, physics.CreateCollisionMesh(0, cooked.GetData(), cooked.GetWrittenSize() - 1));
        EXPECT_EQ(nullptr, physics.CreateCollisionMesh(1, cooked.GetData(), cooked.GetWrittenSize()));
    }
    // Bytes for a target platform, with the cooking parameters given back after.
    dynamic_array<UInt8> bytes(kMemTempAlloc);
    // Read before the call below changes it; the 0 is never compared, because the check is skipped
    // when there is no cooking object.
    const physx::PxU32 platform = GetPxCooking() != nullptr ? GetPxCooking()->getParams().targetPlatform : 0;
    ASSERT_TRUE(physics.CookCollisionMeshForPlatform(*mesh, 1, 2, bytes));
    EXPECT_FALSE(bytes.empty());
    if (GetPxCooking() != nullptr)
    {
        EXPECT_EQ(platform, GetPxCooking()->getParams().targetPlatform);
    }
    CollisionMesh* hull = physics.CreateCollisionMesh(1, bytes.data(), bytes.size());
    ASSERT_NE(nullptr, hull);
    EXPECT_EQ(4U, hull->GetConvexMesh()->getNbVertices())
        << "the outer corners of the flat mesh; the middle two lie on its edges";
    MeshPtr lines = NewMesh({0, 1}, kPrimitiveLines);
    {
        LogCapture log;
        log.AllowAnyErrors();
        // The array still holds the hull's bytes here, so finding it empty afterwards shows that a
        // failed call clears it.
        EXPECT_FALSE(physics.CookCollisionMeshForPlatform(*lines, 0, 2, bytes));
    }
    EXPECT_TRUE(bytes.empty());
    // The meshes go back through the module, so this must happen before the module is destroyed.
    physics.ReleaseCollisionMesh(hull);
    physics.ReleaseCollisionMesh(triangles);
    physics.ReleaseCollisionMesh(baked);
    if (!published)
        DestroyPhysicsModule();
}
} // namespace
