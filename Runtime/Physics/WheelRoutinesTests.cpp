/*
 * Checks the wheel calculations on hand-computed numbers, then the vehicle support by itself, and
 * last whole cars simulated through the physics manager. The cars come from VehicleTest, which
 * registers the wheel class, builds each chassis with its wheels, vehicle and result memory in
 * NewCar, and takes them apart again in TearDown. The car tests read the simulation data and wheel
 * results directly, so they see what the body, the colliders and the support wrote there.
 */
#include "Runtime/Physics/WheelRoutines.h"

#include "Runtime/Objects/BaseClasses/ClassRegistry.h"
#include "Runtime/Objects/Testing/ObjectModelTestEnvironment.h"
#include "Runtime/Physics/CollisionFiltering.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Runtime/Physics/Testing/PhysicsTestSupport.h"
#include "Runtime/Physics/VehicleSupport.h"
#include "Runtime/Physics/WheelCollider.h"

#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <vector>

namespace
{
// Initialised before main runs, so the environment is requested before the first test starts.
const ::testing::Environment* const s_WheelEnvironment = ObjectModelTestEnvironment::AddOnce();

TEST(WheelRoutines, LengthsFollowTheWorldScaleWithAFloorAndSpheresTakeTheLargestAxis)
{
    // A y scale of zero brings out the minimum of the radius and the suspension distance; the
    // force point distance has none and becomes exactly zero.
    const Vector3f flat(1, 0, 1);
    EXPECT_FLOAT_EQ(1e-5F, ScaledWheelRadius(0.4F, flat));
    EXPECT_FLOAT_EQ(1e-5F, ScaledSuspensionDistance(0.3F, flat));
    EXPECT_FLOAT_EQ(0.0F, ScaledForcePointDistance(0.2F, flat));
    // A mirrored y axis must not give a negative length: |0.4 x -2| = 0.8.
    EXPECT_FLOAT_EQ(0.8F, ScaledWheelRadius(0.4F, Vector3f(1, -2, 1)));
    EXPECT_FLOAT_EQ(0.4F, ScaledForcePointDistance(0.2F, Vector3f(1, -2, 1)));
    // The largest axis is y with |-3|, so the radius is 0.5 x 3.
    EXPECT_FLOAT_EQ(1.5F, SphereColliderScaledRadius(0.5F, Vector3f(2, -3, 1)));
    EXPECT_FLOAT_EQ(1e-5F, SphereColliderScaledRadius(0.5F, Vector3f(0, 0, 0)));
}

TEST(WheelRoutines, TheTargetPositionPlacesTheWheelAlongItsTravel)
{
    Matrix4x4f body;
    body.SetTR(Vector3f(10, 0, 0), Quaternionf::identity);
    const Vector3f down(0, -1, 0);
    // At target position 1 the suspension distance drops out: the centre is (11, 0, 2) less the
    // body's (10, 0, 0), and the force point lies 0.5 - 0.1 = 0.4 further down.
    const WheelGeometry full =
        ComputeWheelGeometry(Vector3f(11, 0, 2), body, Vector3f::zero, down, 0.5F, 0.3F, 0.1F, 1.0F);
    EXPECT_EQ(Vector3f(1, 0, 2), full.centreOffset);
    EXPECT_EQ(Vector3f(1, -0.4F, 2), full.forcePointOffset);
    // At target position 0 the whole distance counts: y is 0, less 1 for the centre of mass, less
    // 0.3 of travel.
    const WheelGeometry none =
        ComputeWheelGeometry(Vector3f(11, 0, 2), body, Vector3f(0, 1, 0), down, 0.5F, 0.3F, 0.1F, 0.0F);
    EXPECT_NEAR(-1.3F, none.centreOffset.y, 1e-6F)
        << "a full suspension distance along the travel, less the centre of mass";
}

TEST(WheelRoutines, SprungMassesBalanceTheBodyAndANegativeOneGivesAnEqualSplit)
{
    const Vector3f square[] = {{-1, 0, 1}, {1, 0, 1}, {-1, 0, -1}, {1, 0, -1}};
    dynamic_array<float> masses(kMemTempAlloc);
    // The offsets cancel out in x and z, so just the total mass matters and each wheel gets 1000 /
    // 4.
    ComputeSprungMasses(square, 4, 1000.0F, masses);
    for (float m : masses)
        EXPECT_NEAR(250.0F, m, 1e-3F);
    // Front wheels nearer the centre carry more.
    const Vector3f shifted[] = {{-1, 0, 0.5F}, {1, 0, 0.5F}, {-1, 0, -1.5F}, {1, 0, -1.5F}};
    // The moments about x agree: two front wheels give 2 x 375 x 0.5 = 375 and two rear ones 2 x
    // 125 x 1.5 = 375.
    ComputeSprungMasses(shifted, 4, 1000.0F, masses);
    EXPECT_NEAR(375.0F, masses[0], 1e-2F);
    EXPECT_NEAR(125.0F, masses[2], 1e-2F);
    // The centre of mass far outside the wheels: a negative share, so an equal split.
    const Vector3f outside[] = {{-1, 0, 5}, {1, 0, 5}, {-1, 0, 3}, {1, 0, 3}};
    // The balance alone would put -750 on each wheel at z = 5 and 1250 on each at z = 3. The
    // negative pair makes all four fall back to 1000 / 4, not just the two concerned.
    ComputeSprungMasses(outside, 4, 1000.0F, masses);
    for (float m : masses)
        EXPECT_FLOAT_EQ(250.0F, m);
}

class VehicleSupportTest : public PhysicsTest
{};

TEST_F(VehicleSupportTest, DirtyVehiclesAreListedOnceAndTheResultBlockGrowsPastItsCapacity)
{
    ASSERT_NE(nullptr, GetVehicleSupport()) << "made with the main scene";
    // A support of the test's own, so that its marks and wheel count do not mix with those of the
    // scene's support.
    VehicleSupport support(*GetPxScene());
    // Marking needs no listed vehicle behind the index. The second mark of 3 adds nothing, and the
    // list keeps the order of the first marks.
    support.MarkVehicleDirty(3);
    support.MarkVehicleDirty(3);
    support.MarkVehicleDirty(7);
    EXPECT_EQ((std::vector<int>{3, 7}), std::vector<int>(support.GetDirtyList().begin(), support.GetDirtyList().end()));

    // 100 wheels fit the initial 128 entries, so this update has to leave the block as it is.
    support.SetWheelCount(100);
    EXPECT_FALSE(support.Update(0.02F, *GetPxScene())) << "no vehicle: no suspension ray";
    // The dirty list is emptied even though no vehicle ran.
    EXPECT_TRUE(support.GetDirtyList().empty());
    EXPECT_EQ(0, support.GetSuspensionRaycastCount());
    EXPECT_EQ(128, support.GetCapacity());
    // Read before the block grows and not used after that, because growing replaces the query.
    physx::PxBatchQuery* first = support.GetBatchQuery();
    EXPECT_EQ(128U, first->getDesc().maxRaycastsPerExecute);
    // 200 wheels exceed 128, so the block becomes 200 + 32 = 232 entries.
    support.SetWheelCount(200);
    support.Update(0.02F, *GetPxScene());
    EXPECT_EQ(232, support.GetCapacity());
    ASSERT_NE(nullptr, support.GetBatchQuery());
    EXPECT_EQ(232U, support.GetBatchQuery()->getDesc().maxRaycastsPerExecute) << "made again for the new block";
}

TEST_F(VehicleSupportTest, WheelsPassOverTheirOwnVehicleTriggersIgnoredLayersAndWheelsWithoutColliders)
{
    BoxCollider* wheel = NewBox("wheel", Vector3f(0, 0, 0));
    BoxCollider* trigger = NewBox("trigger", Vector3f(5, 0, 0));
    trigger->SetIsTrigger(true);
    BoxCollider* ground = NewBox("ground", Vector3f(10, 0, 0));
    // The pair of layers 0 and 8 is what the ignored-layer row relies on: the ray is on layer 0
    // and that row's shape on layer 8.
    Manager().IgnoreLayerCollision(0, 8, true);
    const physx::PxU32 self = ColliderFilterWord(wheel);
    // The upper half of word 2 holds the vehicle's number, here 3; the lower half stays free for
    // other flags.
    const physx::PxFilterData ray(0, self, 3U << 16, 0);
    // Each row departs from plain ground in one respect, so a wrong answer points at one rule. The
    // first two rows differ just in the vehicle number, 3 against 4. The 0x10 of the disabled row
    // lies in the lower half of word 2, so it does not count as a vehicle number.
    const struct
    {
        const char* what;
        physx::PxFilterData wheel;
        physx::PxFilterData shape;
        int hit;
    } cases[] = {
        {"the wheel's own vehicle", ray, physx::PxFilterData(0, ColliderFilterWord(ground), 3U << 16, 0), 0},
        {"another vehicle", ray, physx::PxFilterData(0, ColliderFilterWord(ground), 4U << 16, 0), 2},
        {"a trigger", ray, physx::PxFilterData(0, ColliderFilterWord(trigger), 0, 0), 0},
        {"a wheel without a collider", physx::PxFilterData(0, 0, 3U << 16, 0),
         physx::PxFilterData(0, ColliderFilterWord(ground), 0, 0), 0},
        {"collisions disabled", ray, physx::PxFilterData(0, ColliderFilterWord(ground), 0x10, 0), 0},
        {"an ignored layer", ray, physx::PxFilterData(8, ColliderFilterWord(ground), 0, 0), 0},
        {"plain ground", ray, physx::PxFilterData(0, ColliderFilterWord(ground), 0, 0), 2},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.hit, VehicleSupport::WheelRaycastPreFilter(c.wheel, c.shape)) << c.what;
}

// A chassis of 1000 kg (a 2 x 0.5 x 4 box) on four wheels of radius 0.35 made the way a wheel
// component would: wheel colliders on its children, a kit vehicle with their simulation data, the
// body's wheel set and the vehicle support's lists. The suspensions take 0.3 of travel, their rest
// position 0.5 below the body's centre, 0.2 of it above.
class VehicleTest : public PhysicsTest
{
protected:
    void SetUp() override
    {
        ClassRegistry& registry = GetClassRegistry();
        // The wheel class is registered for each test and removed in TearDown, because the player
        // does not register it and Produce needs it to make the wheels.
        registry.RegisterClassType(WheelCollider::kClassID, ClassID(Collider), "WheelCollider",
                                   int(sizeof(WheelCollider)), &WheelCollider::Create, false);
        // Rebuilt after each change to the registry, here and in TearDown, so that derivation
        // checks know the class as a collider.
        registry.BuildDerivationMatrix();
        PhysicsTest::SetUp();
    }
    void TearDown() override
    {
        for (Car& car : m_Cars)
        {
            // The order matters: the body lets go of its wheel set while the set still exists, and
            // the support drops the vehicle before its release, since it would otherwise release a
            // listed vehicle itself. The result memory goes last, after nothing lists it any more.
            car.body->SetWheelSet(nullptr, -1);
            GetVehicleSupport()->RemoveVehicle(car.wheels->vehicle);
            car.wheels->vehicle->release();
            delete car.wheels;
            delete[] car.results;
        }
        m_Cars.clear();
        // The cars have to be gone by now, as the loop above needs the scene's vehicle support,
        // which is released with the main scene.
        PhysicsTest::TearDown();
        ClassRegistry& registry = GetClassRegistry();
        registry.UnregisterClassType(WheelCollider::kClassID);
        registry.BuildDerivationMatrix();
    }

    // The wheel set and the results are plain allocations that TearDown deletes; the body is a
    // component of the chassis and is not freed here.
    struct Car
    {
        Rigidbody* body;
        WheelSet* wheels;
        physx::PxWheelQueryResult* results;
    };

    // Builds a car from the chassis outwards: the body needs its actor before the vehicle can be
    // created on it, the vehicle needs the data of all four wheels, and the body gets the wheel
    // set last, when every part of it is filled in.
    Car& NewCar(const char* name, const Vector3f& position)
    {
        BoxCollider* box = NewBox(name, position, Vector3f(2, 0.5F, 4), 0, false);
        Orvex::GameObject& chassis = box->GetGameObject();
        Rigidbody* body =
            static_cast<Rigidbody*>(Object::Produce(ClassID(Rigidbody), 0, kMemBaseObject, kCreateObjectDefault));
        body->InitializeDefaults();
        chassis.AddComponentInternal(*body);
        chassis.Activate();
        body->SetMass(1000.0F);
        WheelSet* wheels = new WheelSet();
        physx::PxVehicleWheelsSimData data(4);
        // Wheels 0 and 1 are the front pair, 2 and 3 the rear pair. They lie evenly around the
        // body's origin, so each carries a quarter of the mass at first.
        const float x[] = {-0.9F, 0.9F, -0.9F, 0.9F}, z[] = {1.4F, 1.4F, -1.4F, -1.4F};
        for (int i = 0; i < 4; ++i)
        {
            Orvex::GameObject* child = NewTestGameObject("wheel", true, false);
            // The wheel becomes a child of the chassis before it is activated, so that it can find
            // the chassis body when it makes its shape.
            child->QueryTransform()->SetParent(chassis.QueryTransform(), 0);
            child->QueryTransform()->SetLocalPosition(Vector3f(x[i], -0.3F, z[i]));
            WheelCollider* wheel = static_cast<WheelCollider*>(
                Object::Produce(WheelCollider::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
            // Set while the wheel has no shape, so the setters just store their values and the
            // first Create reads them all.
            wheel->SetRadius(0.35F);
            wheel->SetSuspensionDistance(0.3F);
            // A third of 0.3 leaves 0.3 x 2/3 = 0.2 of travel below the wheel's centre, which puts
            // the rest position at -0.3 - 0.2 = -0.5.
            wheel->SetSuspensionTargetPosition(1.0F / 3.0F);
            // Has to match the position i used for the simulation data below, because it is the
            // sole link between the two.
            wheel->SetWheelIndex(i);
            child->AddComponentInternal(*wheel);
            child->Activate();
            wheels->wheels.push_back(wheel);
            physx::PxVehicleWheelData rim;
            rim.radius = 0.35F;
            data.setWheelData(physx::PxU32(i), rim);
            physx::PxVehicleSuspensionData suspension;
            suspension.maxCompression = 0.1F;
            suspension.maxDroop = 0.2F;
            data.setSuspensionData(physx::PxU32(i), suspension);
            // Word 1 must not be zero here: the pre-filter ignores every shape for a ray whose
            // words 1 and 3 are both zero. The vehicle's number is still missing and follows with
            // the next update.
            data.setSceneQueryFilterData(physx::PxU32(i), physx::PxFilterData(0, ColliderFilterWord(wheel), 0, 0));
        }
        // The data so far holds no centre offsets and no sprung masses; the tests find them there
        // once the body has its wheel set.
        wheels->vehicle = physx::PxVehicle::create(*body->GetActor(), data);
        EXPECT_NE(nullptr, wheels->vehicle);
        // The support writes into this memory for as long as the vehicle is listed, so it must
        // outlive the listing.
        physx::PxWheelQueryResult* results = new physx::PxWheelQueryResult[4];
        const int index = GetVehicleSupport()->AddVehicle(wheels->vehicle, results, 4);
        body->SetWheelSet(wheels, index);
        m_Cars.push_back(Car{body, wheels, results});
        return m_Cars.back();
    }

    float SprungMass(const Car& car, int wheel) const
    {
        // Read from the vehicle at each call, so changes made after NewCar show up.
        return car.wheels->vehicle->getWheelsSimData().getSuspensionData(physx::PxU32(wheel)).sprungMass;
    }

    // A deque: the cars handed out stay where they are.
    std::deque<Car> m_Cars;
};

TEST_F(VehicleTest, WheelsStandOnPlainGroundAndFallThroughTriggersAndIgnoredLayers)
{
    // The ground is 0.2 high around y = -0.1, so its top is at 0. The three grounds are 8 wide and
    // 20 apart, which leaves each car above its own one.
    BoxCollider* plain = NewBox("plain", Vector3f(0, -0.1F, 0), Vector3f(8, 0.2F, 8));
    NewBox("trigger", Vector3f(20, -0.1F, 0), Vector3f(8, 0.2F, 8))->SetIsTrigger(true);
    NewBox("ignored", Vector3f(40, -0.1F, 0), Vector3f(8, 0.2F, 8), 8);
    Manager().IgnoreLayerCollision(0, 8, true);
    // The cars start 0.35 above the height at which the wheels would rest, 0.5 + 0.35 = 0.85, so
    // the first one has to drop and settle.
    Car& onPlain = NewCar("on plain", Vector3f(0, 1.2F, 0));
    Car& onTrigger = NewCar("on trigger", Vector3f(20, 1.2F, 0));
    Car& onIgnored = NewCar("on ignored", Vector3f(40, 1.2F, 0));
    for (int step = 0; step < 100; ++step)
        Manager().FixedSimulate();
    // Three cars of four wheels. The count is that of the last step, and wheels in free fall still
    // cast their rays.
    EXPECT_EQ(12, GetVehicleSupport()->GetSuspensionRaycastCount()) << "every wheel's ray, each step";

    // The wheels' rest positions are 0.5 below the centre of mass, their radius under that.
    for (int i = 0; i < 4; ++i)
    {
        const physx::PxWheelQueryResult& wheel = onPlain.results[i];
        EXPECT_FALSE(wheel.isInAir) << i;
        EXPECT_EQ(plain->GetShape(), wheel.tireContactShape) << i;
        // No jounce means the wheel is at its rest position, which holds when its sprung mass
        // matches the load it carries.
        EXPECT_NEAR(0.0F, wheel.suspJounce, 0.02F) << i;
        EXPECT_NEAR(250.0F, SprungMass(onPlain, i), 1e-2F) << i;
    }
    // The rest position 0.5 below the body plus the radius of 0.35 gives the height above the
    // ground.
    EXPECT_NEAR(0.85F, onPlain.body->GetPosition().y, 0.03F);
    for (const Car* car : {&onTrigger, &onIgnored})
    {
        for (int i = 0; i < 4; ++i)
        {
            EXPECT_TRUE(car->results[i].isInAir) << i;
            EXPECT_EQ(nullptr, car->results[i].tireContactShape) << i;
        }
        EXPECT_LT(car->body->GetPosition().y, -2.0F) << "it fell through";
    }

    // The ground goes: no wheel stands on its shape any longer, even before the next step.
    plain->SetEnabled(false);
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_TRUE(onPlain.results[i].isInAir) << i;
        // The results live in the test's own memory, so a contact left in them would keep pointing
        // at a shape that no longer stands in the scene.
        EXPECT_EQ(nullptr, onPlain.results[i].tireContactShape) << i;
        EXPECT_EQ(nullptr, onPlain.results[i].tireContactActor) << i;
    }
}

TEST_F(VehicleTest, TheBodysMassAndCentreOfMassSetTheSprungMassesAndGeometry)
{
    Car& car = NewCar("car", Vector3f(0, 1.2F, 0));
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(250.0F, SprungMass(car, i), 1e-2F) << i;
    // A reference, so the checks further down read the values as later calls change them.
    const physx::PxVehicleWheelsSimData& data = car.wheels->vehicle->getWheelsSimData();
    // The wheel's centre 0.3 below the body, its rest position 0.2 further along the travel.
    EXPECT_NEAR(-0.5F, data.getWheelCentreOffset(0).y, 1e-5F);
    // The force point lies a full radius under the rest position, -0.5 - 0.35, because the force
    // point distance keeps its default of 0.
    EXPECT_NEAR(-0.85F, data.getSuspForceAppPointOffset(0).y, 1e-5F);

    // A new mass has to reach the suspensions at once, without a simulation step: 2000 / 4 = 500.
    car.body->SetMass(2000.0F);
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(500.0F, SprungMass(car, i), 1e-2F) << i;

    // The centre of mass moved forward: the front wheels carry more.
    car.body->SetCenterOfMass(Vector3f(0, 0, 0.7F));
    // Seen from the new centre of mass the front wheels are at z = 0.7 and the rear ones at -2.1,
    // and 750 x 0.7 = 250 x 2.1.
    EXPECT_NEAR(750.0F, SprungMass(car, 0), 1e-1F);
    EXPECT_NEAR(250.0F, SprungMass(car, 2), 1e-1F);
    EXPECT_NEAR(0.7F, 1.4F - data.getWheelCentreOffset(0).z, 1e-5F) << "offsets are from the centre of mass";
}

// The wheels' shapes follow the body's actor: rebuilt with it (which keeps the body's velocity and
// the centre of mass it was given), gone while it is.
TEST_F(VehicleTest, RebuildingTheBodysActorRebuildsItsWheelShapes)
{
    Car& car = NewCar("car", Vector3f(0, 1.2F, 0));
    WheelCollider& wheel = *car.wheels->wheels[0];
    ASSERT_NE(nullptr, wheel.GetShape());
    // Having just the query flag keeps the sphere out of contacts, so the suspension alone carries
    // the body.
    EXPECT_EQ(physx::PxU32(physx::kPxShapeSceneQuery), wheel.GetShape()->getFlags()) << "a wheel never touches";
    EXPECT_NEAR(0.35F, wheel.GetShape()->getGeometry().radius, 1e-6F);
    BoxCollider* box = car.body->GetGameObject().QueryComponent<BoxCollider>();
    // Velocity and centre of mass are given values that differ from the defaults, so losing either
    // in a rebuild would show.
    car.body->SetVelocity(Vector3f(0, 0, 3));
    car.body->SetCenterOfMass(Vector3f(0, 0, 0.7F));

    // Out of the scene and back: a new actor each time, with the box and every wheel on it.
    for (bool inScene : {false, true})
    {
        SCOPED_TRACE(inScene);
        // The first pass makes an actor outside any scene, the second one inside it; both must end
        // with the same shapes and body state.
        car.body->CreateActor(inScene);
        ASSERT_NE(nullptr, car.body->GetActor());
        EXPECT_EQ(inScene ? GetPxScene() : nullptr, car.body->GetActor()->getScene());
        EXPECT_EQ(car.body->GetActor(), box->GetShape()->getActor());
        // The shapes are asked for anew in each pass, since the earlier ones went with the earlier
        // actor.
        for (WheelCollider* each : car.wheels->wheels)
        {
            ASSERT_NE(nullptr, each->GetShape());
            EXPECT_EQ(car.body->GetActor(), each->GetShape()->getActor());
        }
        EXPECT_NEAR(3.0F, car.body->GetVelocity().z, 1e-5F) << "the velocity carries over";
        EXPECT_NEAR(0.7F, car.body->GetCenterOfMass().z, 1e-5F) << "and so does the centre of mass";
        // At 1000 kg the shares are half of those at 2000 kg: 375 x 0.7 = 125 x 2.1.
        EXPECT_NEAR(375.0F, SprungMass(car, 0), 0.1F) << "which the sprung masses follow";
    }
    car.body->ReleaseActor(true);
    // A wheel cannot stand without a body, as Create returns before making a shape; a box can,
    // which the next check shows.
    EXPECT_EQ(nullptr, wheel.GetShape()) << "no body actor: no wheel";
    EXPECT_NE(nullptr, box->GetShape()) << "the box stands on its own again";
}
} // namespace
