#include "Runtime/Physics/WheelRoutines.h"

#include "Runtime/Objects/Testing/ObjectModelTestEnvironment.h"
#include "Runtime/Physics/Testing/PhysicsTestSupport.h"
#include "Runtime/Physics/VehicleSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
const ::testing::Environment* const s_WheelEnvironment = ObjectModelTestEnvironment::AddOnce();

TEST(WheelRoutines, LengthsFollowTheWorldScaleWithAFloorAndSpheresTakeTheLargestAxis)
{
    const Vector3f flat(1, 0, 1);
    EXPECT_FLOAT_EQ(1e-5F, ScaledWheelRadius(0.4F, flat));
    EXPECT_FLOAT_EQ(1e-5F, ScaledSuspensionDistance(0.3F, flat));
    EXPECT_FLOAT_EQ(0.0F, ScaledForcePointDistance(0.2F, flat));
    EXPECT_FLOAT_EQ(0.8F, ScaledWheelRadius(0.4F, Vector3f(1, -2, 1)));
    EXPECT_FLOAT_EQ(0.4F, ScaledForcePointDistance(0.2F, Vector3f(1, -2, 1)));
    EXPECT_FLOAT_EQ(1.5F, SphereColliderScaledRadius(0.5F, Vector3f(2, -3, 1)));
    EXPECT_FLOAT_EQ(1e-5F, SphereColliderScaledRadius(0.5F, Vector3f(0, 0, 0)));
}

TEST(WheelRoutines, TheTargetPositionPlacesTheWheelAlongItsTravel)
{
    Matrix4x4f body;
    body.SetTR(Vector3f(10, 0, 0), Quaternionf::identity);
    const Vector3f down(0, -1, 0);
    const WheelGeometry full =
        ComputeWheelGeometry(Vector3f(11, 0, 2), body, Vector3f::zero, down, 0.5F, 0.3F, 0.1F, 1.0F);
    EXPECT_EQ(Vector3f(1, 0, 2), full.centreOffset);
    EXPECT_EQ(Vector3f(1, -0.4F, 2), full.forcePointOffset);
    const WheelGeometry none =
        ComputeWheelGeometry(Vector3f(11, 0, 2), body, Vector3f(0, 1, 0), down, 0.5F, 0.3F, 0.1F, 0.0F);
    EXPECT_NEAR(-1.3F, none.centreOffset.y, 1e-6F)
        << "a full suspension distance along the travel, less the centre of mass";
}

TEST(WheelRoutines, SprungMassesBalanceTheBodyAndANegativeOneGivesAnEqualSplit)
{
    const Vector3f square[] = {{-1, 0, 1}, {1, 0, 1}, {-1, 0, -1}, {1, 0, -1}};
    dynamic_array<float> masses(kMemTempAlloc);
    ComputeSprungMasses(square, 4, 1000.0F, masses);
    for (float m : masses)
        EXPECT_NEAR(250.0F, m, 1e-3F);
    // Front wheels nearer the centre carry more.
    const Vector3f shifted[] = {{-1, 0, 0.5F}, {1, 0, 0.5F}, {-1, 0, -1.5F}, {1, 0, -1.5F}};
    ComputeSprungMasses(shifted, 4, 1000.0F, masses);
    EXPECT_NEAR(375.0F, masses[0], 1e-2F);
    EXPECT_NEAR(125.0F, masses[2], 1e-2F);
    // The centre of mass far outside the wheels: a negative share, so an equal split.
    const Vector3f outside[] = {{-1, 0, 5}, {1, 0, 5}, {-1, 0, 3}, {1, 0, 3}};
    ComputeSprungMasses(outside, 4, 1000.0F, masses);
    for (float m : masses)
        EXPECT_FLOAT_EQ(250.0F, m);
}

class VehicleSupportTest : public PhysicsTest
{};

TEST_F(VehicleSupportTest, DirtyVehiclesAreListedOnceAndTheResultBlockGrowsPastItsCapacity)
{
    VehicleSupport support;
    support.MarkVehicleDirty(3);
    support.MarkVehicleDirty(3);
    support.MarkVehicleDirty(7);
    EXPECT_EQ((std::vector<int>{3, 7}), std::vector<int>(support.GetDirtyList().begin(), support.GetDirtyList().end()));

    support.SetWheelCount(100);
    EXPECT_FALSE(support.Update(0.02F, *GetPxScene())) << "no vehicle: no suspension ray";
    EXPECT_TRUE(support.GetDirtyList().empty());
    EXPECT_EQ(0, support.GetSuspensionRaycastCount());
    EXPECT_EQ(128, support.GetCapacity());
    support.SetWheelCount(200);
    support.Update(0.02F, *GetPxScene());
    EXPECT_EQ(232, support.GetCapacity());
}

TEST(VehicleSupportFilter, WheelsPassOverTheirOwnVehicleTriggersAndWheelsWithoutColliders)
{
    const physx::PxFilterData wheel(0, 1, 3U << 16, 0);
    EXPECT_EQ(0, VehicleSupport::WheelRaycastPreFilter(wheel, physx::PxFilterData(0, 0, 3U << 16, 0), false));
    EXPECT_EQ(2, VehicleSupport::WheelRaycastPreFilter(wheel, physx::PxFilterData(0, 0, 4U << 16, 0), false));
    EXPECT_EQ(0, VehicleSupport::WheelRaycastPreFilter(wheel, physx::PxFilterData(0, 0, 0, 0), true));
    EXPECT_EQ(0, VehicleSupport::WheelRaycastPreFilter(physx::PxFilterData(0, 0, 0, 0), physx::PxFilterData(), false));
    EXPECT_EQ(0, VehicleSupport::WheelRaycastPreFilter(wheel, physx::PxFilterData(0, 0, 0x10, 0), false));
}
} // namespace
