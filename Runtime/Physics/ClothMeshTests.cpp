/*
 * Takes cloth from bare index arrays up to frames run by the physics manager. The first tests call
 * the mesh functions directly. Later ones build a ClothSimulation on a small quad, hand it skinned
 * vertices through UpdateFromSkinning, step the scene and look at the particles or at the buffer
 * ReadBack fills. Gravity is the driving force, so the checks come down to how far particles have
 * fallen and what held them. ClothMeshTest owns a scene of its own, while ClothStageTest uses the
 * one from the manager.
 */
#include "Runtime/Physics/ClothMesh.h"

#include "Runtime/Core/Modules/IPhysics.h"
#include "Runtime/Core/Modules/ModuleInterfaces.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/Testing/MeshTestSupport.h"
#include "Runtime/Objects/Testing/ObjectModelTestEnvironment.h"
#include "Runtime/Physics/ClothSimulation.h"
#include "Runtime/Physics/PhysicsModule.h"
#include "Runtime/Physics/Testing/PhysicsTestSupport.h"
#include "Tools/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace
{
const ::testing::Environment* const s_ClothMeshEnvironment = ObjectModelTestEnvironment::AddOnce();

// Copies into a std::vector, which compares with the expected lists and prints its values on
// failure.
std::vector<UInt16> Listed(const dynamic_array<UInt16>& values)
{
    return std::vector<UInt16>(values.begin(), values.end());
}

TEST(ClothMesh, DegenerateTrianglesGoEvenWhenTheLastOnesAreDegenerateToo)
{
    const struct
    {
        std::vector<UInt16> before, after;
    } cases[] = {
        // The two at the end: the second moves into the first's place and goes as well.
        {{0, 1, 2, 3, 3, 4, 5, 6, 6}, {0, 1, 2}},
        {{0, 0, 1, 2, 3, 4, 5, 6, 7}, {5, 6, 7, 2, 3, 4}},
        {{1, 2, 1, 4, 4, 4}, {}},
        {{0, 1, 2}, {0, 1, 2}},
    };
    // Order is not kept: in the second case (5, 6, 7) takes the place of (0, 0, 1) and so comes
    // first. In the third, (4, 4, 4) moves to the front and is dropped as well, leaving nothing.
    for (const auto& c : cases)
    {
        dynamic_array<UInt16> triangles(kMemTempAlloc);
        for (UInt16 index : c.before)
            triangles.push_back(index);
        RemoveDegenerateClothTriangles(triangles);
        EXPECT_EQ(c.after, Listed(triangles)) << c.before.size();
    }
}

// A unit square in the plane y = 0, then a fifth point that belongs to no triangle. The mesh and
// the skinned buffers use the first four.
const Vector3f kQuad[] = {{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1}, {5, 5, 5}};

TEST(ClothMesh, NormalsAddTheFaceNormalsOfEachParticlesTrianglesAndAnUnusedParticleHasNone)
{
    dynamic_array<Vector3f> positions(kMemTempAlloc);
    for (const Vector3f& p : kQuad)
        positions.push_back(p);
    dynamic_array<UInt16> triangles(kMemTempAlloc);
    for (UInt16 index : {0, 1, 2, 0, 2, 3})
        triangles.push_back(index);
    dynamic_array<Vector3f> normals(kMemTempAlloc);
    // For the first triangle, (1, 0, 0) x (1, 0, 1) = (0, -1, 0). Particles 0 and 2 are in both
    // triangles, so their sum has length 2 before it is normalised.
    ComputeClothNormals(positions, triangles, normals);
    ASSERT_EQ(5U, normals.size());
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(Vector3f(0, -1, 0), normals[i]) << i;
    // Nothing was added for the fifth position, so its sum is too short to normalise and stays
    // zero.
    EXPECT_EQ(Vector3f::zero, normals[4]);
}

// The quad of two triangles and a degenerate third.
MeshPtr NewClothQuad(MeshTopology topology = kPrimitiveTriangles)
{
    MeshPtr mesh = NewTestMesh("cloth");
    mesh->SetVertices(kQuad, 4);
    const UInt16 indices[] = {0, 1, 2, 0, 2, 3, 0, 0, 1};
    // As triangles all nine indices are used, the degenerate (0, 0, 1) included. As quads the
    // first four make one face, which serves the test of an unsupported topology.
    const UInt32 count = topology == kPrimitiveQuads ? 4 : 9;
    EXPECT_TRUE(mesh->SetIndices(indices, count, 0, topology, Mesh::kIndicesAreUInt16));
    return mesh;
}

class ClothMeshTest : public ::testing::Test
{
protected:
    // Each test gets a new scene with gravity along -Y, across the quad's plane, so a free
    // particle's fall shows in y alone.
    void SetUp() override { ASSERT_NE(nullptr, scene = physx::PxClothScene::create(physx::PxVec3(0, -9.81F, 0))); }
    // The scene goes last; tests that made a cloth have released it by then.
    void TearDown() override { scene->release(); }

    static MeshPtr NewQuad(MeshTopology topology = kPrimitiveTriangles) { return NewClothQuad(topology); }

    physx::PxClothScene* scene = nullptr;
};

TEST_F(ClothMeshTest, AMeshBecomesParticlesTurnedByTheRootWithItsFixedOnesWeightless)
{
    MeshPtr mesh = NewQuad();
    dynamic_array<ClothCoefficient> coefficients(kMemTempAlloc);
    // One coefficient for four particles: the first is fixed, and the other three must be filled
    // in by the call.
    coefficients.push_back(ClothCoefficient{0.0F, 0.0F});
    Matrix3x3f scale;
    scale.SetScale(Vector3f(2, 2, 2));
    ClothMeshData data;
    physx::PxCloth* cloth = CreateClothFromMesh(*mesh, scale, coefficients, *scene, data, 7);
    ASSERT_NE(nullptr, cloth);
    EXPECT_EQ(4U, cloth->getNbParticles());
    EXPECT_EQ((std::vector<UInt16>{0, 1, 2, 0, 2, 3}), Listed(data.triangles)) << "the degenerate one dropped";
    ASSERT_EQ(4U, coefficients.size()) << "sized to the particles, new entries unconstrained";
    EXPECT_EQ(ClothCoefficient::kUnconstrained, coefficients[3].maxDistance);
    EXPECT_TRUE(data.hasFixedParticles);
    EXPECT_EQ(0.0F, data.particles[0].inverseWeight);
    EXPECT_EQ(1.0F, data.particles[1].inverseWeight);
    // The third corner (1, 0, 1) is doubled by the root scale to (2, 0, 2).
    EXPECT_EQ(2.0F, data.particles[2].position.x);
    EXPECT_EQ(2.0F, data.particles[2].position.z);
    // Still of length 1, because normals come from the positions before the root scale is applied.
    EXPECT_EQ(Vector3f(0, -1, 0), data.normals[1]);
    cloth->release();
}

TEST_F(ClothMeshTest, AllFixedParticlesOrAMeshWithoutCollisionDataMakeNoCloth)
{
    Matrix3x3f identity;
    identity.SetScale(Vector3f(1, 1, 1));
    {
        MeshPtr mesh = NewQuad();
        dynamic_array<ClothCoefficient> coefficients(kMemTempAlloc);
        // A maximum distance of 0 fixes a particle whatever its second value is, so the 1 here
        // must not free it.
        for (int i = 0; i < 4; ++i)
            coefficients.push_back(ClothCoefficient{0.0F, 1.0F});
        ClothMeshData data;
        LogCapture log;
        EXPECT_EQ(nullptr, CreateClothFromMesh(*mesh, identity, coefficients, *scene, data, 7));
        const std::vector<LogCapture::Entry> entries = log.Entries();
        // Exactly one entry: the early return must not be followed by a second message about
        // creation.
        ASSERT_EQ(1U, entries.size());
        EXPECT_EQ("All cloth particles are fixed so the Cloth component is not initialized", entries[0].message);
        EXPECT_EQ(LogType_Log, entries[0].type) << "a plain log, not an error";
    }
    {
        MeshPtr mesh = NewQuad(kPrimitiveQuads);
        dynamic_array<ClothCoefficient> coefficients(kMemTempAlloc);
        ClothMeshData data;
        LogCapture log;
        // Two errors are expected, the first from the extraction with its reason and the second
        // from the cloth code.
        log.ExpectError("Failed to extract collision data: Submesh 0 uses unsupported primitive type \"Quads\". Please "
                        "use either \"TriangleStrip\" or \"Triangles\". Please make sure you have unchecked \"Keep "
                        "Quads\" on your model's Import Settings. Mesh asset path \"\" Mesh name \"cloth\"");
        log.ExpectError("Cannot initialize Cloth: Unable to extract collision mesh");
        EXPECT_EQ(nullptr, CreateClothFromMesh(*mesh, identity, coefficients, *scene, data, 7));
    }
    // Neither failure may leave a cloth behind in the scene.
    EXPECT_EQ(0U, scene->getNbCloths());
}

TEST_F(ClothMeshTest, TheSkinnedBuffersTakeTheSimulatedPositionsAndNormalsThroughTheModule)
{
    // Remembered so that the test destroys the module only if it was the one to create it.
    IPhysics* const before = GetIPhysics();
    CreatePhysicsModule();
    IPhysics* physics = GetIPhysics();
    ASSERT_NE(nullptr, physics);
    MeshPtr mesh = NewQuad();
    ClothSimulation cloth;
    // Fixes the first particle; the other three get unconstrained entries when the cloth is
    // initialized.
    cloth.GetCoefficients().push_back(ClothCoefficient{0.0F, 0.0F});
    Matrix3x3f identity;
    identity.SetScale(Vector3f(1, 1, 1));
    ASSERT_TRUE(cloth.Initialize(*mesh, identity, *scene, 7));
    // Ten steps are a sixth of a second, in which free fall covers roughly 0.14, well past the
    // 0.01 asked for below.
    for (int step = 0; step < 10; ++step)
        scene->simulate(1.0F / 60.0F);

    // Four vertices of a position, a normal and a word of their own, 28 bytes apart.
    constexpr UInt32 kStride = 28;
    // The 0xAB fill makes it visible which bytes a write touched.
    std::vector<UInt8> buffer(4 * kStride, 0xAB);
    const std::vector<UInt8> untouched = buffer;
    // With 0 as the last argument the buffer must stay as it is; the same call with 1 then fills
    // it.
    physics->WriteClothToSkinnedBuffers(cloth, buffer.data(), buffer.data() + 12, nullptr, kStride, 0);
    EXPECT_EQ(untouched, buffer) << "only remembered";
    physics->WriteClothToSkinnedBuffers(cloth, buffer.data(), buffer.data() + 12, nullptr, kStride, 1);
    // The bytes are copied out because the buffer holds plain bytes, not Vector3f objects.
    const auto read = [&](UInt32 vertex, UInt32 offset) {
        Vector3f v;
        std::memcpy(&v, buffer.data() + vertex * kStride + offset, sizeof(v));
        return v;
    };
    EXPECT_EQ(Vector3f(0, 0, 0), read(0, 0)) << "the fixed particle stays";
    EXPECT_LT(read(2, 0).y, -0.01F) << "a free one fell";
    for (UInt32 v = 0; v < 4; ++v)
    {
        // A normal starts 12 bytes into each vertex, right after its position. Its length must be
        // close to 1 whether the particle is fixed or free.
        EXPECT_NEAR(1.0F, Magnitude(read(v, 12)), 1e-4F) << v;
        EXPECT_EQ(0xABU, buffer[v * kStride + 24]) << "bytes past the normal are left";
    }
    cloth.SetEnabled(false);
    const std::vector<UInt8> kept = buffer;
    // The scene moves on while the cloth is disabled, so a read back that still wrote would have
    // new positions to show.
    scene->simulate(1.0F / 60.0F);
    cloth.ReadBack();
    EXPECT_EQ(kept, buffer) << "a disabled cloth reads nothing back";
    // Released by hand before the module may be destroyed and before TearDown lets the scene go.
    cloth.Release();
    if (before == nullptr)
        DestroyPhysicsModule();
}

// Uses the cloth scene owned by the physics manager, so these tests must not release it
// themselves.
class ClothStageTest : public PhysicsTest
{};

TEST_F(ClothStageTest, TheBeforeRenderingStageStepsTheClothSceneReadsBackAndLetsAnEmptySceneGo)
{
    physx::PxClothScene* scene = Manager().GetClothScene();
    ASSERT_NE(nullptr, scene);
    EXPECT_EQ(scene, Manager().GetClothScene()) << "one scene";
    // Before the first frame the smoothed time is negative, which no real frame time would be.
    EXPECT_EQ(-1.0F, Manager().GetSmoothedClothFrameTime());
    MeshPtr mesh = NewClothQuad();
    {
        // The inner block ends the simulation's life before the last checks, which need a scene
        // without cloths.
        ClothSimulation cloth;
        cloth.GetCoefficients().push_back(ClothCoefficient{0.0F, 0.0F});
        Matrix3x3f identity;
        identity.SetScale(Vector3f(1, 1, 1));
        ASSERT_TRUE(cloth.Initialize(*mesh, identity, *scene, 7));
        std::vector<Vector3f> vertices(kQuad, kQuad + 4);
        // Null normals mean that only positions are exchanged. The buffer is written again by the
        // frames below, so it has to stay alive and in place while they run.
        cloth.UpdateFromSkinning(reinterpret_cast<UInt8*>(vertices.data()), nullptr, sizeof(Vector3f));
        // The first frame's time is taken whole, later ones one part in a hundred.
        Manager().ClothBeforeRendering(0.02F);
        EXPECT_FLOAT_EQ(0.02F, Manager().GetSmoothedClothFrameTime());
        Manager().ClothBeforeRendering(0.01F);
        // 0.02 x 0.99 + 0.01 x 0.01 = 0.0199.
        EXPECT_NEAR(0.0199F, Manager().GetSmoothedClothFrameTime(), 1e-6F);
        for (int frame = 0; frame < 8; ++frame)
            Manager().ClothBeforeRendering(0.01F);
        // The first particle is fixed and stays at the origin; vertex 2 is free and must have
        // dropped.
        EXPECT_EQ(Vector3f(0, 0, 0), vertices[0]) << "read back after each step";
        EXPECT_LT(vertices[2].y, -0.001F);
    }
    // The cloth went with its simulation: the next frame lets the scene go.
    EXPECT_EQ(scene, GetPxClothScene());
    // The scene was still there after the cloth had gone; it is this frame that finds it empty and
    // releases it.
    Manager().ClothBeforeRendering(0.01F);
    EXPECT_EQ(nullptr, GetPxClothScene());
}

TEST_F(ClothMeshTest, MotionConstraintsKeepParticlesNearTheSkinAndAResetPutsThemOnIt)
{
    MeshPtr mesh = NewQuad();
    ClothSimulation cloth;
    // Three corners may move 0.05 from the skin. The fourth is freed next, so one cloth has both
    // kinds.
    for (int i = 0; i < 4; ++i)
        cloth.GetCoefficients().push_back(ClothCoefficient{0.05F, 0.0F});
    cloth.GetCoefficients()[3].maxDistance = ClothCoefficient::kUnconstrained;
    // Doubles the allowed distances, so the limit checked below is 0.05 x 2 = 0.1.
    cloth.SetMeanScale(2.0F);
    Matrix3x3f identity;
    identity.SetScale(Vector3f(1, 1, 1));
    ASSERT_TRUE(cloth.Initialize(*mesh, identity, *scene, 7));
    std::vector<Vector3f> skinned(kQuad, kQuad + 4);
    cloth.UpdateFromSkinning(reinterpret_cast<UInt8*>(skinned.data()), nullptr, sizeof(Vector3f));
    // The unconstrained particle has an entry too: once one particle is limited, the list covers
    // all four.
    EXPECT_EQ(4U, cloth.GetCloth()->getNbMotionConstraints());
    // Half a second of free fall is more than a metre, so the limited particles have ample time to
    // reach their bound.
    for (int step = 0; step < 30; ++step)
        scene->simulate(1.0F / 60.0F);
    physx::PxVec3 positions[4];
    cloth.GetCloth()->getParticlePositions(positions);
    // The fourth particle is left out because nothing limits its distance.
    for (int i = 0; i < 3; ++i)
    {
        const physx::PxVec3 offset = positions[i] - physx::PxVec3(kQuad[i].x, kQuad[i].y, kQuad[i].z);
        EXPECT_LE(offset.magnitude(), 0.1F + 1e-4F) << "0.05 x the mean scale 2, particle " << i;
        EXPECT_GT(offset.magnitude(), 0.09F) << "hanging at the edge of its sphere, particle " << i;
    }

    // The skin moved 5 along x: a reset puts every particle on it at once.
    for (Vector3f& vertex : skinned)
        vertex.x += 5.0F;
    // The request takes effect in the next UpdateFromSkinning. Positions are read without a step
    // in between, so simulation cannot have moved the particles there.
    cloth.RequestReset();
    cloth.UpdateFromSkinning(reinterpret_cast<UInt8*>(skinned.data()), nullptr, sizeof(Vector3f));
    cloth.GetCloth()->getParticlePositions(positions);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(skinned[i], Vector3f(positions[i].x, positions[i].y, positions[i].z)) << i;

    // Every particle unconstrained: the constraints go.
    for (ClothCoefficient& coefficient : cloth.GetCoefficients())
        coefficient.maxDistance = ClothCoefficient::kUnconstrained;
    // With no limit left on any particle the update must drop the list, not keep one of very large
    // spheres.
    cloth.UpdateFromSkinning(reinterpret_cast<UInt8*>(skinned.data()), nullptr, sizeof(Vector3f));
    EXPECT_EQ(0U, cloth.GetCloth()->getNbMotionConstraints());
    cloth.Release();
}
TEST_F(ClothMeshTest, ABlendBelowOneMixesTheSkinIntoTheReadBack)
{
    MeshPtr mesh = NewQuad();
    ClothSimulation cloth;
    Matrix3x3f identity;
    identity.SetScale(Vector3f(1, 1, 1));
    // No coefficients were given, so all of them are filled in as unconstrained.
    ASSERT_TRUE(cloth.Initialize(*mesh, identity, *scene, 7)); // every particle free
    std::vector<Vector3f> buffer(kQuad, kQuad + 4);
    cloth.UpdateFromSkinning(reinterpret_cast<UInt8*>(buffer.data()), nullptr, sizeof(Vector3f));
    EXPECT_EQ(0U, cloth.GetCloth()->getNbMotionConstraints()) << "fully simulated and unconstrained";

    const float blends[] = {0.0F, 0.25F};
    for (float blend : blends)
    {
        SCOPED_TRACE(blend);
        // The blend is the simulation's share: 0 gives the skin alone, while 0.25 takes a quarter
        // from the particles.
        cloth.SetSimulationBlend(blend);
        // The read back of the previous round wrote into this buffer, so the skin is put in again
        // before the update.
        buffer.assign(kQuad, kQuad + 4);
        cloth.UpdateFromSkinning(reinterpret_cast<UInt8*>(buffer.data()), nullptr, sizeof(Vector3f));
        EXPECT_EQ(4U, cloth.GetCloth()->getNbMotionConstraints()) << "a blend keeps the skin's positions at hand";
        for (int step = 0; step < 5; ++step)
            scene->simulate(1.0F / 60.0F);
        physx::PxVec3 simulated[4];
        // Taken after the last step and before ReadBack, so the expected mix uses the same
        // positions that ReadBack sees.
        cloth.GetCloth()->getParticlePositions(simulated);
        cloth.ReadBack();
        for (int i = 0; i < 4; ++i)
        {
            const Vector3f particle(simulated[i].x, simulated[i].y, simulated[i].z);
            EXPECT_LT(particle.y, -0.01F) << "the particle fell, " << i;
            // At a blend of 0.25, a particle 0.04 below its corner puts the vertex at 0.75 x 0 +
            // 0.25 x -0.04 = -0.01.
            const Vector3f expected = kQuad[i] * (1.0F - blend) + particle * blend;
            EXPECT_LT(Magnitude(expected - buffer[i]), 1e-5F) << i;
        }
    }
    cloth.Release();
}
TEST_F(ClothStageTest, SphereAndCapsuleCollidersHoldTheClothUpWhereTheyMakeACapsuleUnderIt)
{
    physx::PxClothScene* scene = Manager().GetClothScene();
    ASSERT_NE(nullptr, scene);
    MeshPtr mesh = NewClothQuad();
    // Two small spheres beside the quad (x 0 to 1, z 0 to 1) whose capsule runs under its middle.
    Orvex::GameObject* left = NewTestGameObject("left");
    Orvex::GameObject* right = NewTestGameObject("right");
    Orvex::GameObject* bar = NewTestGameObject("bar");
    // The two spheres and the bar share the line y = -0.5, z = 0.5, so both ways of making a
    // capsule put it under the same part of the quad.
    left->QueryTransform()->SetPosition(Vector3f(-1.0F, -0.5F, 0.5F));
    right->QueryTransform()->SetPosition(Vector3f(2.0F, -0.5F, 0.5F));
    bar->QueryTransform()->SetPosition(Vector3f(0.5F, -0.5F, 0.5F));
    bar->QueryTransform()->SetLocalScale(Vector3f(1, 2, 1));
    const ClothSphereCollider leftSphere{left->QueryTransform(), Vector3f::zero, 0.3F};
    // Scaled 2 in y, the radius 0.3 of the right sphere is 0.6.
    right->QueryTransform()->SetLocalScale(Vector3f(1, 2, 1));
    // The collider refers to the transform and keeps the unscaled radius 0.3; the scale comes in
    // when the cloth gathers its spheres.
    const ClothSphereCollider rightSphere{right->QueryTransform(), Vector3f::zero, 0.3F};
    ClothCapsuleCollider capsule{bar->QueryTransform(), CapsuleShape()};
    capsule.capsule.direction = 0; // along x, under the quad
    capsule.capsule.height = 3.0F;
    capsule.capsule.radius = 0.3F; // 0.6 under the scale 2 across the axis

    struct Case
    {
        const char* name;
        ClothSphereColliderPair pair;
        bool withCapsule;
        bool held;
    };
    // A capsule needs two different spheres. One sphere given twice, or alone, lies beside the
    // quad and leaves the cloth to fall.
    const Case cases[] = {
        {"two spheres", {&leftSphere, &rightSphere}, false, true},
        {"one sphere twice", {&leftSphere, &leftSphere}, false, false},
        {"a sphere alone", {&leftSphere, nullptr}, false, false},
        {"a capsule collider", {}, true, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A new cloth for each case, so colliders from one do not carry over to the next.
        ClothSimulation cloth;
        Matrix3x3f identity;
        identity.SetScale(Vector3f(1, 1, 1));
        ASSERT_TRUE(cloth.Initialize(*mesh, identity, *scene, 7));
        // The capsule case has an empty pair, so it sets no sphere colliders.
        if (c.pair.first != nullptr)
            cloth.SetSphereColliders(&c.pair, 1);
        const ClothCapsuleCollider* capsules[1] = {&capsule};
        if (c.withCapsule)
            cloth.SetCapsuleColliders(capsules, 1);
        std::vector<Vector3f> vertices(kQuad, kQuad + 4);
        for (int frame = 0; frame < 30; ++frame)
        {
            // The order matters: the update hands in the skin and this frame's colliders, the step
            // moves the particles, and the read back writes them out. The vertices written are
            // then the next frame's skin, which does not pull on unconstrained particles.
            cloth.UpdateFromSkinning(reinterpret_cast<UInt8*>(vertices.data()), nullptr, sizeof(Vector3f));
            scene->simulate(1.0F / 60.0F);
            cloth.ReadBack();
        }
        if (c.withCapsule)
        {
            // The capsule collider is passed on as the two spheres at the ends of its cylinder,
            // centred on the bar at x = 0.5.
            ASSERT_EQ(2U, cloth.GetCollisionSpheres().size());
            EXPECT_NEAR(0.6F, cloth.GetCollisionSpheres()[0].radius, 1e-5F);
            // Cylinder: 3 less twice the scaled radius 0.6 is 1.8; its ends 0.9 either side.
            EXPECT_NEAR(-0.4F, cloth.GetCollisionSpheres()[0].centre.x, 1e-5F);
            EXPECT_NEAR(1.4F, cloth.GetCollisionSpheres()[1].centre.x, 1e-5F);
        }
        else if (c.pair.second == &rightSphere)
        {
            ASSERT_EQ(2U, cloth.GetCollisionSpheres().size());
            EXPECT_NEAR(0.6F, cloth.GetCollisionSpheres()[1].radius, 1e-5F);
        }
        // Thirty steps are half a second, in which free fall covers more than a metre, so a cloth
        // that was not held is well below -0.5.
        for (int v = 0; v < 4; ++v)
        {
            if (c.held)
                EXPECT_GT(vertices[v].y, -0.5F) << "held above the capsule's axis, vertex " << v;
            else
                EXPECT_LT(vertices[v].y, -0.5F) << "fell past, vertex " << v;
        }
        cloth.Release();
    }
    // The objects go after the loop, as the colliders point at their transforms in every case.
    DestroyTestHierarchy(left);
    DestroyTestHierarchy(right);
    DestroyTestHierarchy(bar);
}
TEST_F(ClothMeshTest, SeparationConstraintsKeepParticlesFromFallingBehindTheSkin)
{
    MeshPtr mesh = NewQuad();
    struct Case
    {
        float collisionSphereDistance;
        float lowest, highest;
    };
    // The quad's half diagonal is about 0.707: each sphere is that wide, below the skin by the
    // distance plus its radius.
    const Case cases[] = {
        {ClothCoefficient::kUnconstrained, -10.0F, -0.3F}, // nothing holds the particles
        {0.0F, -0.02F, 0.02F},                             // on the skin
        {0.2F, -0.22F, -0.18F},                            // 0.2 behind it
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.collisionSphereDistance);
        ClothSimulation cloth;
        // The maximum distance is unconstrained, so the separation distance is the one limit at
        // work here.
        for (int i = 0; i < 4; ++i)
            cloth.GetCoefficients().push_back(
                ClothCoefficient{ClothCoefficient::kUnconstrained, c.collisionSphereDistance});
        Matrix3x3f identity;
        identity.SetScale(Vector3f(1, 1, 1));
        ASSERT_TRUE(cloth.Initialize(*mesh, identity, *scene, 7));
        // Positions and upward normals, interleaved.
        std::vector<Vector3f> skin;
        // Each vertex takes two entries, its position and then its normal, which makes the stride
        // 24 bytes.
        for (int v = 0; v < 4; ++v)
            skin.insert(skin.end(), {kQuad[v], Vector3f(0, 1, 0)});
        for (int frame = 0; frame < 20; ++frame)
        {
            // A fresh copy each frame keeps the skin where it is, whatever the cloth does with the
            // buffer.
            std::vector<Vector3f> buffer = skin;
            // The normals start at the second entry. They point up, so behind the skin means below
            // it, the way the particles fall.
            cloth.UpdateFromSkinning(reinterpret_cast<UInt8*>(buffer.data()), reinterpret_cast<UInt8*>(&buffer[1]),
                                     2 * sizeof(Vector3f));
            scene->simulate(1.0F / 60.0F);
        }
        // A finite distance gives each particle a constraint; the unconstrained value must give
        // none at all.
        EXPECT_EQ(c.collisionSphereDistance < ClothCoefficient::kUnconstrained ? 4U : 0U,
                  cloth.GetCloth()->getNbSeparationConstraints());
        physx::PxVec3 positions[4];
        cloth.GetCloth()->getParticlePositions(positions);
        for (int i = 0; i < 4; ++i)
        {
            // For the distance 0.2 the particle has to come to rest within 0.02 of y = -0.2. In a
            // third of a second free fall covers about 0.5, which takes the unheld particles below
            // -0.3.
            EXPECT_GE(positions[i].y, c.lowest) << i;
            EXPECT_LE(positions[i].y, c.highest) << i;
        }
        cloth.Release();
    }
}
} // namespace
