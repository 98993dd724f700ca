/*
 * Runs a real cloth simulation against a recording graphics device and reads the vertex positions
 * back from the renderer's buffer. One long test takes a single cloth through its life: a failed
 * and a successful attachment, hanging, a moved root, a changed mesh, release, and the loss of its
 * renderer. Each stage starts from the state the one before it left, so their order matters.
 */
#include "Runtime/Player/PlayerClothRenderers.h"

#include "Runtime/Core/Jobs/JobSystem.h"
#include "Runtime/Core/Math/Geometry/MinMaxAABB.h"
#include "Runtime/Core/Modules/IPhysics.h"
#include "Runtime/Core/Modules/ModuleInterfaces.h"
#include "Runtime/GfxDevice/Testing/GfxDeviceTestSupport.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/Testing/MeshTestSupport.h"
#include "Runtime/Objects/Testing/ObjectModelTestEnvironment.h"
#include "Runtime/Physics/ClothRendererServices.h"
#include "Runtime/Physics/ClothSimulation.h"
#include "Runtime/Physics/PhysicsModule.h"
#include "Runtime/Physics/Testing/PhysicsTestSupport.h"
#include "Runtime/Renderers/SkinnedMeshRenderer.h"
#include "Tools/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

namespace PlayerClothRenderersTests
{
const ::testing::Environment* const s_Environment = ObjectModelTestEnvironment::AddOnce();

// A cloth of rows x 3 vertices 0.5 apart in the x-z plane, every vertex on the one bone.
MeshPtr NewClothGrid(int rows)
{
    MeshPtr mesh = NewTestMesh("cloth grid");
    std::vector<Vector3f> positions;
    for (int row = 0; row < rows; ++row)
        for (int column = 0; column < 3; ++column)
            positions.push_back(Vector3f(0.5F * float(column), 0, 0.5F * float(row)));
    mesh->SetVertices(positions.data(), UInt32(positions.size()));
    const std::vector<Vector3f> normals(positions.size(), Vector3f(0, 1, 0));
    mesh->SetNormals(normals.data(), int(normals.size()));
    std::vector<UInt16> indices;
    for (int row = 0; row + 1 < rows; ++row)
    {
        for (int column = 0; column < 2; ++column)
        {
            // Each grid cell becomes two triangles that share an edge. In row 0, column 1, a is 1
            // and the indices are 1, 4, 2 and 2, 4, 5.
            const UInt16 a = UInt16(row * 3 + column);
            for (UInt16 index : {a, UInt16(a + 3), UInt16(a + 1), UInt16(a + 1), UInt16(a + 3), UInt16(a + 4)})
                indices.push_back(index);
        }
    }
    EXPECT_TRUE(
        mesh->SetIndices(indices.data(), UInt32(indices.size()), 0, kPrimitiveTriangles, Mesh::kIndicesAreUInt16));
    const Matrix4x4f bindPose = Matrix4x4f::identity;
    mesh->SetBindPoses(&bindPose, 1);
    // Full weight on bone 0, which matches the single bind pose above.
    const std::vector<BoneWeights4> weights(positions.size(), BoneWeights4{{1, 0, 0, 0}, {0, 0, 0, 0}});
    mesh->SetBoneWeights(weights.data(), UInt32(weights.size()));
    return mesh;
}

// Sets up what a cloth needs beyond the physics fixture: the job system, the physics module, the
// renderer services and two game objects whose transforms serve as root and bone.
class PlayerClothTest : public PhysicsTest
{
protected:
    void SetUp() override
    {
        PhysicsTest::SetUp();
        CreateJobSystem();
        // Read before the module is created: null means there was none, and only then does
        // TearDown destroy it. A module that was already there stays for whoever made it.
        m_PhysicsBefore = GetIPhysics();
        CreatePhysicsModule();
        InstallPlayerClothRenderers();
        owner = NewTestGameObject("cloth");
        bone = NewTestGameObject("bone");
    }
    void TearDown() override
    {
        UninstallPlayerClothRenderers();
        if (m_PhysicsBefore == nullptr)
            DestroyPhysicsModule();
        // The test body's locals are gone by now, so no renderer there still points at these
        // transforms.
        DestroyTestHierarchy(owner);
        DestroyTestHierarchy(bone);
        DestroyJobSystem();
        PhysicsTest::TearDown();
    }

    // Reads one vertex's position from the bytes the device recorded. The stride is the buffer
    // size divided by the mesh's vertex count, and the position is taken from the start of each
    // vertex, so the layout must put it first.
    Vector3f Uploaded(const RecordingGfxDevice& device, const SkinnedMeshRenderer& renderer, UInt32 vertex) const
    {
        const dynamic_array<UInt8>& bytes = device.BufferBytes(renderer.GetVertexBuffer());
        const UInt32 stride = UInt32(bytes.size() / renderer.GetMesh()->GetVertexCount());
        Vector3f position;
        std::memcpy(&position, bytes.data() + size_t(vertex) * stride, sizeof(position));
        return position;
    }

    Orvex::GameObject* owner = nullptr;
    Orvex::GameObject* bone = nullptr;
    IPhysics* m_PhysicsBefore = nullptr;
};

TEST_F(PlayerClothTest, AClothPinnedAtItsFirstRowHangsInItsRenderersVertexBuffer)
{
    // Declared before the renderer and the cloth, so it is destroyed after them and outlives the
    // buffers they use.
    RecordingGfxDevice device;
    ScopedCurrentGfxDevice current(&device);
    MeshPtr mesh = NewClothGrid(3);
    SkinnedMeshRenderer renderer;
    renderer.SetMesh(mesh.get());
    // The renderer is a local object, not a component of the owner. This transform is what the
    // service's search compares, so without it the cloth could not find the renderer.
    renderer.SetTransform(owner->QueryTransform());
    Transform* bones[1] = {bone->QueryTransform()};
    renderer.SetBones(bones, 1);
    physx::PxClothScene* scene = Manager().GetClothScene();
    ASSERT_NE(nullptr, scene);

    ClothSimulation cloth;
    {
        LogCapture log;
        log.ExpectError("Cannot initialize Cloth: Missing SkinnedMeshRenderer component");
        // No renderer sits on the bone's transform yet, so the search returns null and the
        // attachment fails with the expected error.
        EXPECT_FALSE(cloth.AttachToRenderer(*bone->QueryTransform(), *scene, 7));
    }
    // The first row may not leave the skin; the others hang free.
    for (int i = 0; i < 9; ++i)
        cloth.GetCoefficients().push_back(
            ClothCoefficient{i < 3 ? 0.0F : ClothCoefficient::kUnconstrained, ClothCoefficient::kUnconstrained});
    ASSERT_TRUE(cloth.AttachToRenderer(*owner->QueryTransform(), *scene, 7));
    EXPECT_EQ(&cloth, renderer.GetCloth());
    EXPECT_TRUE(renderer.HasCloth()) << "the renderer waits for the cloth pass";

    // Twenty steps of 1/50 second give the free rows 0.4 seconds to fall.
    for (int frame = 0; frame < 20; ++frame)
        Manager().ClothBeforeRendering(1.0F / 50.0F);
    ASSERT_NE(nullptr, renderer.GetVertexBuffer());
    for (UInt32 v = 0; v < 3; ++v)
        EXPECT_EQ(Vector3f(0.5F * float(v), 0, 0), Uploaded(device, renderer, v)) << "pinned vertex " << v;
    for (UInt32 v = 3; v < 9; ++v)
    {
        const Vector3f position = Uploaded(device, renderer, v);
        EXPECT_LT(position.y, -0.1F) << "vertex " << v << " hangs below its pins";
        // The last row starts two gaps of 0.5 from the pins, which makes its reach 1.0; the extra
        // 0.05 allows for some stretch.
        EXPECT_LT(Magnitude(position - Vector3f(position.x, 0, 0)), 1.0F + 0.05F)
            << "vertex " << v << " stays within its row's reach of the pins";
    }
    // The renderer's bounds are the cloth's: the box round the uploaded vertices.
    MinMaxAABB box;
    for (UInt32 v = 0; v < 9; ++v)
        box.Encapsulate(Uploaded(device, renderer, v));
    // Uploaded positions can be compared with world bounds directly here because the owner still
    // stands at the origin. After the move below, the two differ by 2 along x.
    const AABB uploaded(box);
    const AABB& bounds = renderer.GetWorldBounds();
    EXPECT_LT(Magnitude(uploaded.GetMin() - bounds.GetMin()), 1e-5F);
    EXPECT_LT(Magnitude(uploaded.GetMax() - bounds.GetMax()), 1e-5F);
    EXPECT_LT(bounds.GetMin().y, -0.2F);

    // The root and its bone move 2 along x: the pins follow at once, the free part keeps its world
    // motion (inertia 1) and so swings behind in the root's frame, as far as its seams let it.
    const Vector3f before = Uploaded(device, renderer, 7);
    owner->QueryTransform()->SetPosition(Vector3f(2, 0, 0));
    bone->QueryTransform()->SetPosition(Vector3f(2, 0, 0));
    // A step of one millisecond leaves the free vertices almost no time to catch up with the moved
    // root.
    Manager().ClothBeforeRendering(1e-3F);
    // Vertex 1 is pinned, so it keeps its place in the root's frame; vertex 7, in the middle of
    // the last row, is free and lags behind.
    EXPECT_EQ(Vector3f(0.5F, 0, 0), Uploaded(device, renderer, 1));
    EXPECT_LT(Uploaded(device, renderer, 7).x, before.x - 0.3F);
    // Pin 2 lies at x = 1 in the root's frame, and the root stands at 2, which gives 3.
    EXPECT_NEAR(3.0F, renderer.GetWorldBounds().GetMax().x, 1e-4F) << "the pins' far end in the world";

    // A mesh of two rows: the next skinning builds the cloth again, the old coefficients dropped
    // (every particle free but held by nothing, it falls as a whole).
    MeshPtr smaller = NewClothGrid(2);
    renderer.SetMesh(smaller.get());
    Manager().ClothBeforeRendering(1.0F / 50.0F);
    ASSERT_NE(nullptr, cloth.GetCloth());
    // Two rows of three vertices make six particles, down from nine.
    EXPECT_EQ(6U, cloth.GetCloth()->getNbParticles());
    EXPECT_EQ(6U, cloth.GetCoefficients().size());
    // Vertex 0 was pinned with 0 before, so an unconstrained value shows that the old coefficients
    // were not carried over.
    EXPECT_EQ(ClothCoefficient::kUnconstrained, cloth.GetCoefficients()[0].maxDistance);
    EXPECT_EQ(&cloth, renderer.GetCloth());

    // The release clears the link from both sides, which leaves the same cloth object ready to be
    // attached again below.
    cloth.Release();
    EXPECT_EQ(nullptr, renderer.GetCloth());
    EXPECT_FALSE(renderer.HasCloth()) << "unlinked, the renderer skins in the ordinary pass again";

    // A renderer that goes takes its cloth's kit cloth with it; the cloth's release touches it no
    // more.
    auto doomed = std::make_unique<SkinnedMeshRenderer>();
    doomed->SetMesh(mesh.get());
    doomed->SetTransform(bone->QueryTransform());
    doomed->SetBones(bones, 1);
    // The same call on the bone's transform failed earlier; it succeeds now that a renderer has
    // this transform.
    ASSERT_TRUE(cloth.AttachToRenderer(*bone->QueryTransform(), *scene, 7));
    EXPECT_EQ(&cloth, doomed->GetCloth());
    // The renderer is destroyed while still linked, so the cloth must lose both its simulated
    // cloth and its renderer pointer, or the release below would reach a dead object.
    doomed.reset();
    EXPECT_EQ(nullptr, cloth.GetCloth());
    EXPECT_EQ(nullptr, cloth.GetRenderer());
    cloth.Release();
}
} // namespace PlayerClothRenderersTests
