/*
 * Checks the capsule rules first as plain arithmetic and then through the physics module. The
 * table compares the scaled radius and cylinder length with values worked out by hand, and the
 * rotation test turns the X axis and compares it with the wanted one. The module test changes
 * heights on real shapes and reads their geometry back.
 */
#include "Runtime/Physics/CapsuleRules.h"

#include "Platform/PhysX/PxPhysics.h"
#include "Runtime/Core/Modules/ModuleInterfaces.h"
#include "Runtime/Objects/Testing/ObjectModelTestEnvironment.h"
#include "Runtime/Physics/PhysicsModule.h"
#include "Runtime/Physics/Testing/PhysicsTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
const ::testing::Environment* const s_CapsuleEnvironment = ObjectModelTestEnvironment::AddOnce();

TEST(CapsuleRules, RadiusTakesTheLargerScaleAcrossTheAxisAndTheCylinderLosesBothCaps)
{
    // Along X, 4 x 2 = 8 less twice 0.5 leaves 7. Along Z the radius is 0.25 x 3 = 0.75, and 1
    // less 1.5 is negative, so the length falls back to 1e-5.
    const struct
    {
        float radius, height;
        int direction;
        Vector3f scale;
        float scaledRadius, cylinder;
    } cases[] = {
        {0.5F, 2.0F, 1, Vector3f(1, 1, 1), 0.5F, 1.0F},
        // Across Y are X and Z: the larger of |2| and |-4|; along Y 3 x 2 = 6, less 2 x 2.
        {0.5F, 2.0F, 1, Vector3f(2, 3, -4), 2.0F, 2.0F},
        {0.5F, 4.0F, 0, Vector3f(-2, 1, 1), 0.5F, 7.0F},
        {0.25F, 1.0F, 2, Vector3f(1, 3, 1), 0.75F, 1e-5F},
        // A flat scale leaves the floors.
        {0.5F, 2.0F, 1, Vector3f(0, 0, 0), 1e-5F, 1e-5F},
    };
    for (const auto& c : cases)
    {
        CapsuleShape capsule;
        capsule.radius = c.radius;
        capsule.height = c.height;
        capsule.direction = c.direction;
        EXPECT_FLOAT_EQ(c.scaledRadius, CapsuleScaledRadius(capsule, c.scale)) << c.direction << " " << c.height;
        EXPECT_FLOAT_EQ(c.cylinder, CapsuleCylinderLength(capsule, c.scale)) << c.direction << " " << c.height;
    }
}

TEST(CapsuleRules, TheShapeRotationLaysTheKitsXAxisAlongTheColliderAxis)
{
    const Vector3f axes[] = {Vector3f(1, 0, 0), Vector3f(0, 1, 0), Vector3f(0, 0, 1)};
    for (int direction = 0; direction < 3; ++direction)
    {
        const Vector3f laid = RotateVectorByQuat(CapsuleShapeRotation(direction), Vector3f(1, 0, 0));
        // The absolute value accepts either direction along the axis, since a capsule is the same
        // from both ends: the Y rotation takes +X to -Y.
        EXPECT_NEAR(1.0F, std::fabs(Dot(laid, axes[direction])), 1e-6F) << direction;
    }
}

class CapsuleHeightTest : public PhysicsTest
{};

TEST_F(CapsuleHeightTest, TheModuleGivesTheShapeTheNewHalfLengthOnlyWhenTheHeightChanges)
{
    // A module that was already there is remembered, so that the end of the test destroys it only
    // if there was none before.
    IPhysics* const before = GetIPhysics();
    CreatePhysicsModule();
    IPhysics* physics = GetIPhysics();
    ASSERT_NE(nullptr, physics);
    physx::PxRigidStatic* actor = GetPxPhysics()->createRigidStatic(physx::PxTransform());
    physx::PxShape* shape =
        actor->createShape(physx::PxGeometry::Capsule(0.5F, 0.5F), *GetPhysicsMaterialA(), physx::kPxShapeSceneQuery);
    ASSERT_NE(nullptr, shape);
    CapsuleShape capsule;
    // The capsule keeps its default height of 2, so the 4 set next is a real change.
    capsule.shape = shape;

    physics->SetCapsuleColliderHeight(capsule, 4.0F);
    EXPECT_FLOAT_EQ(4.0F, capsule.height);
    EXPECT_FLOAT_EQ(1.5F, shape->getGeometry().halfHeight) << "(4 - 2 x 0.5) / 2";
    EXPECT_FLOAT_EQ(0.5F, shape->getGeometry().radius);

    // The same height again leaves the shape as it is.
    shape->setGeometry(physx::PxGeometry::Capsule(0.5F, 0.25F));
    // The half length of 0.25 was put in by hand; had this call rebuilt the geometry, it would be
    // 1.5 again.
    physics->SetCapsuleColliderHeight(capsule, 4.0F);
    EXPECT_FLOAT_EQ(0.25F, shape->getGeometry().halfHeight);

    // A shape of another kind only stores the height.
    CapsuleShape boxed;
    boxed.shape = actor->createShape(physx::PxGeometry::Box(physx::PxVec3(1, 1, 1)), *GetPhysicsMaterialA(),
                                     physx::kPxShapeSceneQuery);
    physics->SetCapsuleColliderHeight(boxed, 3.0F);
    EXPECT_FLOAT_EQ(3.0F, boxed.height);
    EXPECT_EQ(physx::PxGeometryType::kBox, boxed.shape->getGeometryType());

    EXPECT_EQ(0, physics->GetColliderMesh(*NewBox("box", Vector3f::zero))) << "a box collider has no mesh";
    // The test made this actor itself, so it releases it, and does so before the module may go.
    actor->release();
    if (before == nullptr)
        DestroyPhysicsModule();
}
} // namespace
