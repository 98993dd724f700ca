/*
 * Runs whole simulations and compares where bodies, joints, vehicles and cloths end up with values
 * worked out by hand. The rigid body tests share a fixture that adds objects to one scene,
 * advances it in steps of 0.02 s and collects contact, trigger and joint break reports in one
 * recorder, which tests clear to look at a single phase. The filter function reads its orders from
 * the shapes' simulation filter data, so a test changes how a pair is treated by setting words
 * there. The cloth tests step cloth scenes of their own and leave the rigid scene alone. Objects
 * that are not in the fixture's actor list, such as joints, vehicles and cloths, are released by
 * the test that made them, before the teardown counts the live blocks.
 */
#include "Platform/PhysX/PxCloth.h"
#include "Platform/PhysX/PxExtensions.h"
#include "Platform/PhysX/PxJoints.h"
#include "Platform/PhysX/PxVehicle.h"
#include "Platform/PhysX/Testing/PxTestCallbacks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace
{
using namespace physx;

// Filter data word 0 bit 0 set: the pair is suppressed. Every kept pair reports everything; word 2
// bit 0 set on either side asks for continuous contacts.
PxU16 ReportEveryPair(PxU32, PxFilterData a, PxU32, PxFilterData b, PxU16& pairFlags, const void*, PxU32)
{
    // The words are joined with OR, so one marked side is enough: 1 | 0 suppresses the pair
    // whatever the other shape carries.
    if ((a.word0 | b.word0) & 1U)
        return kPxFilterSuppress;
    pairFlags = kPxPairSolveContact | kPxPairNotifyTouchFound | kPxPairNotifyTouchPersists | kPxPairNotifyTouchLost |
                kPxPairNotifyContactPoints;
    // This is the pair's share of continuous detection; the fast box test shows that the body's
    // own flag is needed as well.
    if ((a.word2 | b.word2) & 1U)
        pairFlags |= kPxPairDetectContinuousContact;
    return kPxFilterKeep;
}

// One reported pair, copied out of the callback's arguments so that a test can read it after the
// step. The order of the two shapes is not fixed, so readers have to compare both.
struct ContactEvent
{
    PxShape* shape0;
    PxShape* shape1;
    PxU16 events;
    PxU16 flags;
    // Comes from the header and speaks of the actors, while flags speaks of the shapes; both mark
    // objects that were removed.
    PxU16 headerFlags;
    std::vector<PxContactPairPoint> points;
};

class RecordingEvents : public PxSimulationEventCallback
{
public:
    // Keeps the external reference, which the joint test compares with the pointer it stored in
    // the joint's userData.
    void onConstraintBreak(PxConstraintInfo* constraints, PxU32 count) override
    {
        for (PxU32 i = 0; i < count; ++i)
            breaks.push_back(constraints[i].externalReference);
    }
    void onWake(PxRigidActor**, PxU32) override {}
    void onSleep(PxRigidActor**, PxU32) override {}
    // A header covers one pair of actors and may bring several shape pairs, so each gets an entry
    // of its own with the header's flags repeated. The points are copied into a vector.
    void onContact(const PxContactPairHeader& header, const PxContactPair* pairs, PxU32 count) override
    {
        for (PxU32 i = 0; i < count; ++i)
            contacts.push_back(
                ContactEvent{pairs[i].shapes[0], pairs[i].shapes[1], pairs[i].events, pairs[i].flags, header.flags,
                             std::vector<PxContactPairPoint>(pairs[i].points, pairs[i].points + pairs[i].pointCount)});
    }
    void onTrigger(PxTriggerPair* pairs, PxU32 count) override
    {
        triggers.insert(triggers.end(), pairs, pairs + count);
    }

    // Reports are appended in the order they arrive, which the tests rely on to tell found from
    // persists and lost.
    std::vector<ContactEvent> contacts;

    std::vector<void*> breaks;
    std::vector<PxTriggerPair> triggers;
};

// Does nothing when run; Step() needs a task to hand to simulate() as the one that follows the
// step.
class DoneTask : public PxLightCpuTask
{
public:
    void run() override {}
    const char* getName() const override { return "done"; }
};

// A scene under gravity -9.81 with a ground box whose top face is y = 0; steps run on the calling
// thread (no dispatcher).
class PxSimulationTest : public ::testing::Test
{
protected:
    // Builds the same chain as any kit user: foundation, physics, then a scene that is given the
    // filter function and the recorder.
    void SetUp() override
    {
        foundation = PxCreateFoundation(kPxKitVersion, allocator, errors);
        ASSERT_NE(nullptr, foundation);
        physics = PxCreatePhysics(kPxKitVersion, *foundation, PxTolerancesScale());
        ASSERT_NE(nullptr, physics);
        // Restitution 0 keeps bodies from bouncing, so the tests that wait for rest can count on a
        // short settling time.
        material = physics->createMaterial(0.6F, 0.6F, 0.0F);
        PxSceneDesc description(physics->getTolerancesScale());
        description.gravity = PxVec3(0.0F, -9.81F, 0.0F);
        description.filterShader = &ReportEveryPair;
        description.simulationEventCallback = &events;
        // Continuous detection needs this scene flag besides the flags on the body and the pair.
        description.flags = kPxSceneEnableContinuousCollision;
        scene = physics->createScene(description);
        ASSERT_NE(nullptr, scene);
        // Centred half a metre down with a half height of 0.5, which puts the top at y = 0. It
        // becomes the first entry of the actor list.
        ground = AddStatic(PxVec3(0, -0.5F, 0), PxVec3(50, 0.5F, 50));
    }

    // Actors go before the scene that holds them. Whatever a test made outside the list has to be
    // gone by now, since the last line counts the blocks still held.
    void TearDown() override
    {
        for (PxRigidActor* actor : actors)
            actor->release();
        scene->release();
        physics->release();
        foundation->release();
        EXPECT_EQ(0, allocator.live) << "kit or library blocks were not returned";
    }

    // The scene query flag is added to whatever the caller passes, so rays can meet these shapes
    // too. Passing kPxShapeTrigger replaces the default simulation flag rather than joining it.
    PxShape* AddStatic(const PxVec3& position, const PxVec3& halfExtents, PxU32 flags = kPxShapeSimulation)
    {
        PxRigidStatic* actor = physics->createRigidStatic(PxTransform(position));
        PxShape* shape = actor->createShape(PxGeometry::Box(halfExtents), *material, flags | kPxShapeSceneQuery);
        scene->addActor(*actor);
        actors.push_back(actor);
        return shape;
    }

    // Makes a cube from half its edge length. The mass is set after the shape is created because
    // the inertia is computed from the body's shapes.
    PxRigidDynamic* AddBox(const PxVec3& position, float half = 0.5F, float mass = 1.0F)
    {
        PxRigidDynamic* body = physics->createRigidDynamic(PxTransform(position));
        body->createShape(PxGeometry::Box(PxVec3(half, half, half)), *material,
                          kPxShapeSimulation | kPxShapeSceneQuery);
        // EXPECT, not ASSERT: a fatal assertion returns from the function without a value, which
        // does not compile in one that returns a pointer.
        EXPECT_TRUE(PxRigidBodyExt::setMassAndUpdateInertia(*body, mass));
        scene->addActor(*body);
        actors.push_back(body);
        return body;
    }

    // Asks for one shape, so it gives the first of an actor with several and null for an actor
    // without shapes.
    PxShape* ShapeOf(PxRigidActor* actor)
    {
        PxShape* shape = nullptr;
        actor->getShapes(&shape, 1);
        return shape;
    }

    // Makes one full step: simulate, give up the own reference to the completion task, then wait
    // for the results. The task is a local, so the wait must come before the function returns. A
    // failed ASSERT here ends this function, not the test that called it. At 0.02 s, 50 calls make
    // a second.
    void Step(float dt = 0.02F)
    {
        DoneTask done;
        done.setContinuation(*scene->getTaskManager(), nullptr);
        ASSERT_TRUE(scene->simulate(dt, &done));
        done.removeReference();
        ASSERT_TRUE(scene->fetchResults(true));
    }

    PxTesting::CountingAllocator allocator;
    PxTesting::RecordingErrors errors;
    RecordingEvents events;
    PxFoundation* foundation = nullptr;
    PxPhysics* physics = nullptr;
    PxMaterial* material = nullptr;
    PxScene* scene = nullptr;
    // The ground's shape, not its actor, because reports and ray hits name shapes.
    PxShape* ground = nullptr;
    std::vector<PxRigidActor*> actors;
};

TEST_F(PxSimulationTest, ADroppedBoxRestsOnTheGroundReportingFoundThenPersistsThenLostWhenLifted)
{
    PxRigidDynamic* box = AddBox(PxVec3(0, 10, 0));
    PxShape* boxShape = ShapeOf(box);
    int firstTouch = -1;
    // 150 steps are 3 s: about 1.4 s of falling, the rest for settling.
    for (int step = 0; step < 150; ++step)
    {
        const std::size_t before = events.contacts.size();
        Step();
        // Catches the first step that added a report and keeps that number from then on.
        if (events.contacts.size() > before && firstTouch < 0)
            firstTouch = step;
    }
    EXPECT_NEAR(0.5F, box->getGlobalPose().p.y, 1e-3F);
    EXPECT_NEAR(0.0F, box->getGlobalPose().p.x, 0.05F) << "a flat landing barely slides";
    // It stays at -1 if the box never touched. Otherwise sqrt(2 * 9.5 / 9.81) = 1.39 s, or 69.6
    // steps of 0.02 s, puts the landing at about step 70.
    ASSERT_GE(firstTouch, 0);
    // Falling 9.5 m takes about 1.39 s.
    EXPECT_NEAR(70, firstTouch, 3);

    ASSERT_FALSE(events.contacts.empty());
    const ContactEvent& found = events.contacts.front();
    EXPECT_EQ(kPxPairNotifyTouchFound, found.events);
    // Either order of the shapes is accepted, and the sign of the expected normal below follows
    // the order found.
    EXPECT_TRUE((found.shape0 == boxShape && found.shape1 == ground) ||
                (found.shape0 == ground && found.shape1 == boxShape));
    ASSERT_FALSE(found.points.empty());
    // The normal points from shape 1 to shape 0.
    EXPECT_NEAR(found.shape0 == boxShape ? 1.0F : -1.0F, found.points[0].normal.y, 1e-4F);
    for (std::size_t i = 1; i < events.contacts.size(); ++i)
        EXPECT_EQ(kPxPairNotifyTouchPersists, events.contacts[i].events) << i;
    // If the first touch comes in step 70, steps 70 to 149 give 80 reports: one found and 79
    // persists.
    EXPECT_EQ(std::size_t(150 - firstTouch), events.contacts.size()) << "one report a step once touching";

    events.contacts.clear();
    // Sets the pose directly, so the pair is apart at the next step, which is when the loss is
    // reported.
    box->setGlobalPose(PxTransform(PxVec3(0, 5, 0)));
    Step();
    ASSERT_EQ(1U, events.contacts.size());
    EXPECT_EQ(kPxPairNotifyTouchLost, events.contacts[0].events);
    // No flags, because both shapes are still in the scene; compare the test where actors are
    // removed while touching.
    EXPECT_EQ(0U, events.contacts[0].flags);
    EXPECT_TRUE(events.triggers.empty());
}

TEST_F(PxSimulationTest, ABoxDroppedOnAHeightFieldRestsOnItsSurfaceAndRaysFindTheField)
{
    // A 5 x 5 grid 2 high over the ground, from -2 to 2 along X and Z.
    std::vector<std::int16_t> samples(25, 20);
    // Five samples a side span four cells, and with 1 m between samples the field is 4 m wide.
    PxHeightFieldDesc description;
    description.nbRows = 5;
    description.nbColumns = 5;
    // The stride between samples, their number and the first one; the data is a tightly packed
    // array.
    description.samples = {sizeof(std::int16_t), 25, samples.data()};
    PxHeightField* field = physics->createHeightField(description);
    ASSERT_NE(nullptr, field);
    // The height scale of 0.1 turns the stored value 20 into 2 m; the other two scales are the
    // spacing of the samples.
    const PxGeometry geometry = PxGeometry::HeightField(field, 0.1F, 1.0F, 1.0F);
    // Shows that a height field is refused on a dynamic body. The body was not put into the list,
    // so it is released right here.
    PxRigidDynamic* refused = physics->createRigidDynamic(PxTransform());
    EXPECT_EQ(nullptr, refused->createShape(geometry, *material, kPxShapeSimulation)) << "static actors only";
    refused->release();
    // The field starts at its actor's corner and grows along +x and +z, so placing it at -2
    // centres the 4 m on the origin.
    PxRigidStatic* terrain = physics->createRigidStatic(PxTransform(PxVec3(-2, 0, -2)));
    PxShape* surface = terrain->createShape(geometry, *material, kPxShapeSimulation | kPxShapeSceneQuery);
    ASSERT_NE(nullptr, surface);
    scene->addActor(*terrain);
    actors.push_back(terrain);

    // Off the centre, so the box does not land squarely on a sample. At rest its centre is 2 + 0.5
    // = 2.5 up; 0.5 would mean it had dropped through to the ground.
    PxRigidDynamic* box = AddBox(PxVec3(0.3F, 6, 0.4F));
    for (int step = 0; step < 150; ++step)
        Step();
    EXPECT_NEAR(2.5F, box->getGlobalPose().p.y, 0.02F) << "on the field, not the ground under it";

    PxRaycastBuffer hits;
    // From y = 10 down to the surface at 2 is 8. The point is 1.5 + 2 = 3.5 from the corner both
    // ways, which is cell 3 in each direction; with four cells a row and two triangles a cell, the
    // face index is 2 * (3 * 4 + 3) = 30.
    ASSERT_TRUE(scene->raycast(PxVec3(1.5F, 10, 1.5F), PxVec3(0, -1, 0), 100.0F, hits));
    EXPECT_EQ(surface, hits.block.shape);
    EXPECT_NEAR(8.0F, hits.block.distance, 1e-4F);
    // Cell (3, 3) from the field's corner, its first triangle.
    EXPECT_EQ(2U * (3 * 4 + 3), hits.block.faceIndex);
    // The field outlives the shapes made of it.
    actors.erase(std::find(actors.begin(), actors.end(), terrain));
    // Taken out of the list just above, since TearDown() would otherwise release it a second time.
    terrain->release();
    // The field has an owner of its own, the test, and goes after the actor whose shape uses it.
    field->release();
}

TEST_F(PxSimulationTest, AFixedJointHoldsABoxUpByItsWeightAndBreaksPastItsBreakForce)
{
    // Two boxes of 1 kg, each hung from the world by a fixed joint 1 above its centre.
    PxRigidDynamic* held = AddBox(PxVec3(0, 10, 0));
    PxRigidDynamic* weak = AddBox(PxVec3(5, 10, 0));
    // A null actor stands for the world. The world frame at y = 11 and the box's local frame 1
    // above its centre at y = 10 coincide from the start, so the joint has no gap to pull closed.
    PxJoint* strong =
        PxFixedJointCreate(*physics, nullptr, PxTransform(PxVec3(0, 11, 0)), held, PxTransform(PxVec3(0, 1, 0)));
    PxJoint* fragile =
        PxFixedJointCreate(*physics, nullptr, PxTransform(PxVec3(5, 11, 0)), weak, PxTransform(PxVec3(0, 1, 0)));
    ASSERT_NE(nullptr, strong);
    ASSERT_NE(nullptr, fragile);
    // Each joint carries 1 kg * 9.81 = 9.81 N, which lies between the two break forces: 20 holds
    // and 5 gives way.
    strong->setBreakForce(20.0F, 100.0F);
    fragile->setBreakForce(5.0F, 100.0F);
    // The tag's value does not matter; its address tells which joint the break report means.
    int tag = 0;
    fragile->userData = &tag;
    for (int step = 0; step < 100; ++step)
        Step();
    EXPECT_NEAR(10.0F, held->getGlobalPose().p.y, 0.01F);
    EXPECT_FALSE(strong->isBroken());
    PxVec3 force, torque;
    strong->getConstraintForce(force, torque);
    EXPECT_NEAR(9.81F, force.magnitude(), 0.2F) << "the box's weight";
    EXPECT_LT(torque.magnitude(), 0.2F) << "hung straight below its anchor";

    // The weak joint broke once, in the first step, and its box fell on the ground.
    EXPECT_TRUE(fragile->isBroken());
    // A single entry, so the break is reported once although the simulation runs on for many
    // steps.
    EXPECT_EQ(std::vector<void*>{&tag}, events.breaks);
    EXPECT_LT(weak->getGlobalPose().p.y, 1.0F);
    // A broken joint still has to be released by its owner, and both go before the teardown
    // releases the boxes.
    fragile->release();
    strong->release();
}

TEST_F(PxSimulationTest, ARevoluteJointSwingsAboutItsAxisWithinItsLimit)
{
    // A box hinged about the X axis 1 from its centre, released level: it swings down, held to
    // 0.5 rad by the limit.
    PxRigidDynamic* box = AddBox(PxVec3(0, 10, 1), 0.2F);
    // The hinge turns about the x axis of its frames. The box sits at z = 1 and its local frame is
    // 1 back along z, so both frames meet at (0, 10, 0).
    PxJoint* hinge =
        PxRevoluteJointCreate(*physics, nullptr, PxTransform(PxVec3(0, 10, 0)), box, PxTransform(PxVec3(0, 0, -1)));
    ASSERT_NE(nullptr, hinge);
    // Cleared so that the count below holds just the message of the refused limit.
    errors.messages.clear();
    // A lower bound above the upper one is refused, and the valid limit set next is the one in
    // force.
    EXPECT_FALSE(hinge->setLimit(0.5F, -0.5F));
    EXPECT_EQ(1U, errors.messages.size());
    ASSERT_TRUE(hinge->setLimit(-0.5F, 0.5F));
    float widest = 0.0F;
    for (int step = 0; step < 100; ++step)
    {
        Step();
        // Keeps the largest swing seen in any step, since the final angle would not show an
        // overshoot.
        widest = std::max(widest, std::fabs(hinge->getAngle()));
        const PxVec3 arm = box->getGlobalPose().p - PxVec3(0, 10, 0);
        // The box is hinged 1 m from its centre, so the arm must keep that length in each step,
        // not just at the end.
        ASSERT_NEAR(1.0F, arm.magnitude(), 0.02F) << step;
        ASSERT_NEAR(0.0F, arm.x, 0.01F) << "turns about X only";
    }
    // The two bounds show that the box reached the limit of 0.5 and overshot it by less than 0.06.
    EXPECT_GT(widest, 0.45F);
    EXPECT_LT(widest, 0.56F);
    const PxVec3 arm = box->getGlobalPose().p - PxVec3(0, 10, 0);
    // At 0.5 rad below level an arm of 1 m hangs sin(0.5) = 0.479 lower than the hinge.
    EXPECT_NEAR(-std::sin(0.5F), arm.y, 0.03F) << "resting on its limit below the hinge";

    // Leaving the scene takes the joint out of the simulation; the joint goes before the box.
    scene->removeActor(*box);
    // The joint is still alive here, so the step that follows runs with a box that has left and
    // come back.
    scene->addActor(*box);
    Step();
    hinge->release();

    errors.messages.clear();
    // Nothing dynamic to hold, or an actor joined to itself.
    EXPECT_EQ(nullptr, PxFixedJointCreate(*physics, nullptr, PxTransform(), ground->getActor(), PxTransform()));
    EXPECT_EQ(nullptr, PxFixedJointCreate(*physics, box, PxTransform(), box, PxTransform()));
    // One message for each refused joint.
    EXPECT_EQ(2U, errors.messages.size());
}

// Balls of radius 0.5 dropped from 5 m (their centres) onto a floor of restitution 0.5: each
// bounces back to e^2 of the 4.5 m it fell, e combined from the two materials by their modes.
TEST_F(PxSimulationTest, DroppedBallsReboundByTheirMaterialsCombinedRestitution)
{
    // Changes the material the ground's shape was made with, so it sets the floor's part of each
    // pair.
    material->setRestitution(0.5F);
    const struct
    {
        float restitution;
        PxCombineMode mode;
        // Worked by hand against the floor's 0.5: the least of 0 and 0.5 is 0, the greater of 0.9
        // and 0.5 is 0.9, their mean is 0.7, and 0.8 * 0.5 = 0.4.
        float combined;
    } cases[] = {
        {0.0F, PxCombineMode::kMin, 0.0F},      {0.5F, PxCombineMode::kAverage, 0.5F},
        {0.9F, PxCombineMode::kMax, 0.9F},      {0.9F, PxCombineMode::kAverage, 0.7F},
        {0.8F, PxCombineMode::kMultiply, 0.4F},
    };
    std::vector<PxRigidDynamic*> balls;
    std::vector<PxMaterial*> materials;
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        PxMaterial* own = physics->createMaterial(0.6F, 0.6F, cases[i].restitution);
        // The floor's mode is left alone, and the expected values follow the mode set here on the
        // ball's side.
        own->setRestitutionCombineMode(cases[i].mode);
        EXPECT_FLOAT_EQ(cases[i].combined, PxCombineMaterials(*own, *material).restitution) << i;
        // Balls stand 3 m apart with a radius of 0.5, so they meet the floor and not each other.
        PxRigidDynamic* ball = physics->createRigidDynamic(PxTransform(PxVec3(3.0F * float(i), 5.0F, 0)));
        ball->createShape(PxGeometry::Sphere(0.5F), *own, kPxShapeSimulation);
        PxRigidBodyExt::setMassAndUpdateInertia(*ball, 1.0F);
        scene->addActor(*ball);
        actors.push_back(ball);
        balls.push_back(ball);
        materials.push_back(own);
    }
    std::vector<float> peak(balls.size(), 0.0F);
    // Two latches per ball mark the first rebound: it begins when the ball rises and ends when it
    // falls again.
    std::vector<bool> bounced(balls.size(), false), fallingAgain(balls.size(), false);
    for (int step = 0; step < 200; ++step)
    {
        Step();
        for (size_t i = 0; i < balls.size(); ++i)
        {
            const float vy = balls[i]->getLinearVelocity().y;
            // The margin of 0.5 m/s keeps small velocity noise at rest from counting as a bounce.
            bounced[i] = bounced[i] || vy > 0.5F;
            if (bounced[i] && !fallingAgain[i])
            {
                peak[i] = std::max(peak[i], balls[i]->getGlobalPose().p.y);
                // Closes the recording once the ball comes down, so the peak belongs to the first
                // bounce alone.
                fallingAgain[i] = vy < -0.5F;
            }
        }
    }
    for (size_t i = 0; i < balls.size(); ++i)
    {
        const float e = cases[i].combined;
        // For e = 0.5 this gives 0.5 + 0.25 * 4.5 = 1.625, the height of the centre, which starts
        // from 0.5 at touch. The tolerance grows with the height of the bounce.
        const float expected = 0.5F + e * e * 4.5F;
        // An exact comparison works here because e is a literal from the table. Such a ball has no
        // peak, so its resting height is checked instead.
        if (e == 0.0F)
        {
            EXPECT_FALSE(bounced[i]) << "a ball of restitution 0 stays down";
            EXPECT_NEAR(0.5F, balls[i]->getGlobalPose().p.y, 0.02F);
            continue;
        }
        EXPECT_NEAR(expected, peak[i], 0.1F * (expected - 0.5F) + 0.05F) << "restitution " << e;
    }
    for (PxMaterial* own : materials)
        own->release();
}

// A box resting on a slope of 30 degrees (tan 0.577) stays where static friction holds it and
// otherwise slides, slowed by dynamic friction alone: it covers g (sin - mu cos) t^2 / 2.
TEST_F(PxSimulationTest, ABoxOnASlopeSticksOrSlidesByItsFriction)
{
    const float angle = 30.0F * 3.14159265F / 180.0F;
    // A turn of 30 degrees about z, built from the sine and cosine of half the angle. It raises
    // the +x side, so downhill is towards -x.
    const PxQuat tilt(0.0F, 0.0F, std::sin(angle * 0.5F), std::cos(angle * 0.5F));
    const struct
    {
        float staticFriction;
        float dynamicFriction;
        // Turns friction off by flag while both coefficients stand at 1.0, to show that the flag
        // overrides them.
        bool frictionless;
        // Follows from the static coefficient against tan 30 = 0.577: 0.8 and 0.7 hold, 0.3 and
        // 0.5 do not. The case 0.7 with a dynamic 0.3 sticks because the box never starts to move.
        bool slides;
    } cases[] = {
        {0.8F, 0.6F, false, false}, {0.7F, 0.3F, false, false}, {0.3F, 0.2F, false, true},
        {0.5F, 0.5F, false, true},  {1.0F, 1.0F, true, true},
    };
    // At 1.0 the slope is at least as rough as each box, so the minimum of the two is the box's
    // own value.
    PxMaterial* slopeMaterial = physics->createMaterial(1.0F, 1.0F, 0.0F);
    slopeMaterial->setFrictionCombineMode(PxCombineMode::kAverage);
    std::vector<PxRigidDynamic*> boxes;
    std::vector<PxMaterial*> materials;
    std::vector<PxVec3> starts;
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        // Each box on a slope of its own whose material leaves the box's values (min of the two).
        const float z = 4.0F * float(i);
        // Slopes are 3 m wide and 4 m apart, which leaves 1 m between neighbours, and 40 m long,
        // so no box slides off the end.
        PxRigidStatic* slope = physics->createRigidStatic(PxTransform(PxVec3(0, 10, z), tilt));
        slope->createShape(PxGeometry::Box(PxVec3(20, 0.5F, 1.5F)), *slopeMaterial, kPxShapeSimulation);
        scene->addActor(*slope);
        actors.push_back(slope);
        PxMaterial* own = physics->createMaterial(cases[i].staticFriction, cases[i].dynamicFriction, 0.0F);
        own->setFrictionCombineMode(PxCombineMode::kMin);
        own->setFlag(kPxMaterialDisableFriction, cases[i].frictionless);
        // Half the slope's thickness plus half the box's height is 1.0 along the tilted normal, so
        // the box starts just touching, without a drop or an overlap.
        const PxVec3 start = PxVec3(0, 10, z) + tilt.rotate(PxVec3(0, 1.0F, 0));
        PxRigidDynamic* box = physics->createRigidDynamic(PxTransform(start, tilt));
        box->createShape(PxGeometry::Box(PxVec3(0.5F, 0.5F, 0.5F)), *own, kPxShapeSimulation);
        PxRigidBodyExt::setMassAndUpdateInertia(*box, 1.0F);
        scene->addActor(*box);
        actors.push_back(box);
        boxes.push_back(box);
        materials.push_back(own);
        starts.push_back(start);
    }
    // 75 steps of 0.02 s are the 1.5 s that appear squared in the expected distance.
    for (int step = 0; step < 75; ++step)
        Step();
    const PxVec3 downhill = tilt.rotate(PxVec3(-1, 0, 0));
    for (size_t i = 0; i < boxes.size(); ++i)
    {
        // Projects the movement on the downhill direction, so what counts is the way along the
        // slope.
        const float moved = (boxes[i]->getGlobalPose().p - starts[i]).dot(downhill);
        if (!cases[i].slides)
        {
            EXPECT_LT(std::fabs(moved), 0.02F) << "static friction " << cases[i].staticFriction << " holds the box";
            continue;
        }
        const float mu = cases[i].frictionless ? 0.0F : cases[i].dynamicFriction;
        // For a dynamic friction of 0.2: 11.04 * (0.5 - 0.2 * 0.866) = 3.61 m. Without friction it
        // is 5.52 m.
        const float expected = 0.5F * 9.81F * (std::sin(angle) - mu * std::cos(angle)) * 1.5F * 1.5F;
        EXPECT_NEAR(expected, moved, 0.1F * expected + 0.05F) << "dynamic friction " << mu;
    }
    for (PxMaterial* own : materials)
        own->release();
    slopeMaterial->release();
}

// At the engine's default of 6 solver passes a step: the boxes settle into each other by a few
// millimetres a contact and stay upright where they were put.
TEST_F(PxSimulationTest, AStackOfTenBoxesStandsForTenSeconds)
{
    std::vector<PxRigidDynamic*> stack;
    for (int i = 0; i < 10; ++i)
    {
        // Centres at 0.5, 1.5 up to 9.5 let the boxes touch exactly, so the stack begins without
        // overlap.
        stack.push_back(AddBox(PxVec3(0, 0.5F + float(i), 0)));
        // Set on each box because the kit's own default is 4, as the test below checks.
        stack.back()->setSolverIterationCounts(6);
    }
    // 500 steps of 0.02 s make the ten seconds.
    for (int step = 0; step < 500; ++step)
        Step();
    for (int i = 0; i < 10; ++i)
    {
        const PxVec3 p = stack[size_t(i)]->getGlobalPose().p;
        const PxVec3 drift = p - PxVec3(0, 0.5F + float(i), 0);
        // Sideways drift is held to 2 cm, while height may change by 5 cm, since the small sinking
        // at each contact adds up towards the top.
        EXPECT_LT(std::hypot(drift.x, drift.z), 0.02F) << "box " << i << " at " << p.x << " " << p.y << " " << p.z;
        EXPECT_LT(std::fabs(drift.y), 0.05F) << "box " << i << " at " << p.x << " " << p.y << " " << p.z;
        // w is the cosine of half the turn, so 0.999 allows a lean of about 5 degrees in total.
        EXPECT_GT(stack[size_t(i)]->getGlobalPose().q.w, 0.999F) << "box " << i << " stays upright";
    }
}

TEST_F(PxSimulationTest, AStepMakesTheSolverPassesTheAwakeBodyThatAsksForTheMostAsksFor)
{
    // Both boxes hang in the air 5 m apart, so neither touches the other or the ground in these
    // three steps.
    PxRigidDynamic* many = AddBox(PxVec3(0, 5, 0));
    PxRigidDynamic* few = AddBox(PxVec3(5, 5, 0));
    many->setSolverIterationCounts(6);
    few->setSolverIterationCounts(2);
    Step();
    // The larger request counts for the whole step, not the sum or the last one set.
    EXPECT_EQ(6U, scene->getSolverIterationCount());
    many->putToSleep();
    Step();
    EXPECT_EQ(2U, scene->getSolverIterationCount()) << "a sleeping body asks for nothing";
    few->putToSleep();
    Step();
    EXPECT_EQ(4U, scene->getSolverIterationCount()) << "the kit's default";
}

TEST_F(PxSimulationTest, AKinematicBodyMovedToItsTargetsPushesADynamicOne)
{
    // Its front face is at x = -1.5 and the box's near face at -0.5, so there is 1 m to cross
    // before it pushes.
    PxRigidDynamic* pusher = physics->createRigidDynamic(PxTransform(PxVec3(-2, 0.5F, 0)));
    pusher->createShape(PxGeometry::Box(PxVec3(0.5F, 0.5F, 0.5F)), *material, kPxShapeSimulation);
    pusher->setRigidBodyFlag(kPxRigidBodyKinematic, true);
    scene->addActor(*pusher);
    actors.push_back(pusher);
    PxRigidDynamic* box = AddBox(PxVec3(0, 0.5F, 0));
    // Lets the box settle first, so that the push is measured from a resting place.
    for (int step = 0; step < 20; ++step)
        Step();
    const float restX = box->getGlobalPose().p.x;

    // 2 m/s along x for 2 s.
    for (int step = 1; step <= 100; ++step)
    {
        // Each target is computed from the step number, not added to the last pose, so rounding
        // does not build up: step 100 gives -2 + 4 = 2.
        pusher->setKinematicTarget(PxTransform(PxVec3(-2.0F + 0.04F * float(step), 0.5F, 0)));
        Step();
    }
    EXPECT_NEAR(2.0F, pusher->getGlobalPose().p.x, 1e-4F) << "the kinematic body reaches its target";
    EXPECT_NEAR(0.5F, pusher->getGlobalPose().p.y, 1e-4F) << "nothing moves a kinematic body";
    // Contact begins with the pusher at x = -1 and it ends at 2, so the box should go about 3 m;
    // the test asks for half of that.
    EXPECT_GT(box->getGlobalPose().p.x, restX + 1.5F) << "the box was pushed along";
    // Two touching boxes have their centres 1 m apart, and 0.9 allows a little overlap.
    EXPECT_GT(box->getGlobalPose().p.x, pusher->getGlobalPose().p.x + 0.9F) << "the box stays ahead";

    // A dynamic body refuses targets.
    box->setKinematicTarget(PxTransform(PxVec3(0, 0, 0)));
    EXPECT_EQ(kPxInvalidOperation, errors.codes.back());
}

TEST_F(PxSimulationTest, ATriggerReportsFoundAndLostOnlyAndSuppressedPairsNeitherTouchNorReport)
{
    // The zone fills y from 4.5 to 5.5. The box enters once its centre is below 6 and leaves below
    // 4, after a fall of 4 m or about 0.9 s, so 60 steps cover both.
    PxShape* trigger = AddStatic(PxVec3(0, 5, 0), PxVec3(2, 0.5F, 2), kPxShapeTrigger);
    PxRigidDynamic* box = AddBox(PxVec3(0, 8, 0));
    PxShape* boxShape = ShapeOf(box);
    for (int step = 0; step < 60; ++step)
        Step();
    // Two reports in total: the steps spent inside the zone add none.
    ASSERT_EQ(2U, events.triggers.size());
    EXPECT_EQ(trigger, events.triggers[0].triggerShape);
    EXPECT_EQ(boxShape, events.triggers[0].otherShape);
    EXPECT_EQ(PxU32(kPxPairNotifyTouchFound), events.triggers[0].status);
    EXPECT_EQ(PxU32(kPxPairNotifyTouchLost), events.triggers[1].status);
    // Zero because neither shape was removed; the box left by moving.
    EXPECT_EQ(0U, events.triggers[1].flags);
    // Picks the shape that is not the box, to show that a trigger does not turn up among the
    // contacts.
    for (const ContactEvent& contact : events.contacts)
        EXPECT_NE(trigger, contact.shape0 == boxShape ? contact.shape1 : contact.shape0);

    // A suppressed box falls through the ground.
    PxRigidDynamic* ghost = AddBox(PxVec3(5, 0.5F, 0));
    // Bit 0 of word 0 makes the filter suppress the pair. It is set before the first step with
    // this box, which starts exactly on the ground.
    ShapeOf(ghost)->setSimulationFilterData(PxFilterData(1, 0, 0, 0));
    events.contacts.clear();
    for (int step = 0; step < 30; ++step)
        Step();
    // 30 steps are 0.6 s of free fall, about 1.8 m from 0.5, well past the ground's top.
    EXPECT_LT(ghost->getGlobalPose().p.y, -1.0F);
    for (const ContactEvent& contact : events.contacts)
        EXPECT_TRUE(contact.shape0 != ShapeOf(ghost) && contact.shape1 != ShapeOf(ghost));
}

// A 1 m box at 200 m/s moves 4 m a step: past a wall 0.1 m thick unless the box asks for continuous
// detection and its pair with the wall asks for continuous contacts.
TEST_F(PxSimulationTest, AFastBoxStopsAtAThinWallOnlyWithContinuousDetectionOnBothSides)
{
    // One row has both requests and the other two lack one each, so a pass on either alone would
    // show.
    const struct
    {
        bool bodyFlag;
        bool pairAsks;
        bool stops;
    } cases[] = {{true, true, true}, {false, true, false}, {true, false, false}};
    std::vector<PxRigidDynamic*> boxes;
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        const float z = 5.0F * float(i);
        // The wall fills x from 9.95 to 10.05. The box's centre goes 0, 4, 8, 12, and with half a
        // metre on each side it is clear of the wall at both 8 and 12, so checks at step ends
        // alone miss it.
        PxShape* wall = AddStatic(PxVec3(10, 5, z), PxVec3(0.05F, 2, 2));
        // Word 2 is set on the wall alone, which suffices because the filter joins both sides.
        wall->setSimulationFilterData(PxFilterData(0, 0, cases[i].pairAsks ? 1U : 0U, 0));
        PxRigidDynamic* box = AddBox(PxVec3(0, 5, z));
        // Without gravity the box flies level and meets the wall at the height it started from.
        box->setActorFlag(kPxActorDisableGravity, true);
        box->setRigidBodyFlag(kPxRigidBodyEnableCCD, cases[i].bodyFlag);
        box->setLinearVelocity(PxVec3(200, 0, 0));
        boxes.push_back(box);
    }
    // Ten steps of 4 m take a free box to x = 40, beyond the 30 asked for; a stopped one rests
    // near 9.45, half a metre before the wall's face.
    for (int step = 0; step < 10; ++step)
        Step();
    for (size_t i = 0; i < boxes.size(); ++i)
    {
        const float x = boxes[i]->getGlobalPose().p.x;
        if (cases[i].stops)
        {
            EXPECT_LT(x, 9.96F) << "case " << i << ": the box is held on the near side";
            EXPECT_GT(x, 9.0F) << "case " << i;
        }
        else
            EXPECT_GT(x, 30.0F) << "case " << i << ": the box passes through";
    }
}

// Static and kinematic actors never touch, but a trigger zone of either kind hears a kinematic body
// come and go, as it hears a dynamic one.
TEST_F(PxSimulationTest, AKinematicBodyMovedThroughATriggerZoneIsFoundAndLost)
{
    // Along z the obstacles are separate: the platform's zone from -6 to -4, this zone from -1 to
    // 1 and the solid wall from 4 to 6. That fixes the order of the reports.
    PxShape* zone = AddStatic(PxVec3(0, 5, 0), PxVec3(1, 1, 1), kPxShapeTrigger);
    AddStatic(PxVec3(0, 5, 5), PxVec3(1, 1, 1));
    PxRigidDynamic* platform = physics->createRigidDynamic(PxTransform(PxVec3(0, 5, -5)));
    PxShape* platformZone = platform->createShape(PxGeometry::Box(PxVec3(1, 1, 1)), *material, kPxShapeTrigger);
    // A kinematic body carries this trigger, so the test covers a zone on a kinematic actor as
    // well as one on a static actor.
    platform->setRigidBodyFlag(kPxRigidBodyKinematic, true);
    scene->addActor(*platform);
    actors.push_back(platform);
    PxRigidDynamic* mover = physics->createRigidDynamic(PxTransform(PxVec3(0, 5, -10)));
    PxShape* moverShape = mover->createShape(PxGeometry::Box(PxVec3(0.5F, 0.5F, 0.5F)), *material, kPxShapeSimulation);
    mover->setRigidBodyFlag(kPxRigidBodyKinematic, true);
    scene->addActor(*mover);
    actors.push_back(mover);
    // 20 m along z in 2 s: through the platform's zone, the static zone and the wall.
    for (int step = 1; step <= 100; ++step)
    {
        // Moves 0.2 m a step from z = -10 to 10. That is much less than the depth of a zone, so
        // the mover is inside for several steps.
        mover->setKinematicTarget(PxTransform(PxVec3(0, 5, -10.0F + 0.2F * float(step))));
        Step();
    }
    // Reduced to shape and status, in order of arrival, so one comparison checks the content, the
    // order and the number of reports.
    std::vector<std::pair<PxShape*, PxU32>> heard;
    for (const PxTriggerPair& pair : events.triggers)
    {
        EXPECT_EQ(moverShape, pair.otherShape);
        heard.emplace_back(pair.triggerShape, pair.status);
    }
    EXPECT_EQ((std::vector<std::pair<PxShape*, PxU32>>{{platformZone, kPxPairNotifyTouchFound},
                                                       {platformZone, kPxPairNotifyTouchLost},
                                                       {zone, kPxPairNotifyTouchFound},
                                                       {zone, kPxPairNotifyTouchLost}}),
              heard);
    EXPECT_TRUE(events.contacts.empty()) << "the wall reports no touch of a kinematic body";
    EXPECT_NEAR(10.0F, mover->getGlobalPose().p.z, 1e-4F) << "nor stops it";
}

TEST_F(PxSimulationTest, AnActorLeavingWhileTouchingReportsLostWithTheRemovedFlags)
{
    // The zone stands on the ground, so the box put in it touches both the trigger and the ground.
    PxShape* trigger = AddStatic(PxVec3(10, 0.5F, 0), PxVec3(1, 1, 1), kPxShapeTrigger);
    PxRigidDynamic* inTrigger = AddBox(PxVec3(10, 0.5F, 0));
    PxRigidDynamic* resting = AddBox(PxVec3(0, 0.5F, 0));
    for (int step = 0; step < 5; ++step)
        Step();
    ASSERT_EQ(1U, events.triggers.size());
    // Drops the found reports, so that what follows comes from the removals alone.
    events.contacts.clear();
    events.triggers.clear();

    // Both boxes go while touching; the losses are looked for after the next step. They stay in
    // the actor list, since removal does not release them.
    scene->removeActor(*inTrigger);
    scene->removeActor(*resting);
    Step();
    ASSERT_EQ(1U, events.triggers.size());
    EXPECT_EQ(trigger, events.triggers[0].triggerShape);
    EXPECT_EQ(PxU32(kPxPairNotifyTouchLost), events.triggers[0].status);
    // The trigger reports shapes in a known order, so the exact flag can be checked here.
    EXPECT_EQ(0x2U, events.triggers[0].flags) << "the other shape was removed";
    // Both boxes rested on the ground.
    ASSERT_EQ(2U, events.contacts.size());
    for (const ContactEvent& contact : events.contacts)
    {
        EXPECT_EQ(kPxPairNotifyTouchLost, contact.events);
        // The mask takes in both flags because the removed box may be either side of the pair.
        EXPECT_NE(0, contact.headerFlags & 0x3) << "an actor was removed";
        EXPECT_NE(0, contact.flags & 0x3) << "its shape went with it";
    }
}

TEST_F(PxSimulationTest, MassFromShapesVelocitiesFlagsAndQueriesOfDynamicActors)
{
    PxRigidDynamic* body = physics->createRigidDynamic(PxTransform(PxVec3(0, 20, 0)));
    body->createShape(PxGeometry::Box(PxVec3(0.5F, 0.5F, 0.5F)), *material, kPxShapeSimulation | kPxShapeSceneQuery);
    PxShape* offset = body->createShape(PxGeometry::Box(PxVec3(0.5F, 0.5F, 0.5F)), *material,
                                        kPxShapeSimulation | kPxShapeSceneQuery);
    offset->setLocalPose(PxTransform(PxVec3(2, 0, 0)));
    // Comes after the second shape has its local pose, because both the centre of mass and the
    // inertia depend on it.
    ASSERT_TRUE(PxRigidBodyExt::setMassAndUpdateInertia(*body, 12.0F));
    EXPECT_FLOAT_EQ(12.0F, body->getMass());
    // Two equal boxes at x = 0 and x = 2 balance at 1.
    EXPECT_NEAR(1.0F, body->getCMassLocalPose().p.x, 1e-5F) << "between the two boxes";
    // Each 6 kg unit box: 1 about its own axes; 1 m off the centre adds 6 across.
    const PxVec3 inertia = body->getMassSpaceInertiaTensor();
    // The axes may come in any order, so the values are sorted before comparing: 1 + 1 = 2 about
    // the line through both boxes, and 2 * (1 + 6 * 1^2) = 14 about the other two.
    std::vector<float> sorted{inertia.x, inertia.y, inertia.z};
    std::sort(sorted.begin(), sorted.end());
    EXPECT_NEAR(2.0F, sorted[0], 1e-3F);
    EXPECT_NEAR(14.0F, sorted[1], 1e-3F);
    EXPECT_NEAR(14.0F, sorted[2], 1e-3F);
    EXPECT_NEAR(20.0F, body->getGlobalPose().p.y, 1e-5F) << "the actor's pose is not the centre of mass";

    body->setActorFlag(kPxActorDisableGravity, true);
    scene->addActor(*body);
    // Listed for TearDown() only now, after the checks on the body alone.
    actors.push_back(body);
    body->setLinearVelocity(PxVec3(1, 0, 0));
    // 50 steps at 1 m/s move the body 1 m.
    for (int step = 0; step < 50; ++step)
        Step();
    EXPECT_NEAR(1.0F, body->getGlobalPose().p.x, 1e-3F);
    EXPECT_NEAR(20.0F, body->getGlobalPose().p.y, 1e-4F) << "no gravity";

    // Rays meet the moved body; static-only queries do not.
    PxRaycastBuffer hit;
    // The second box is now at x = 1 + 2 = 3 with its top at 20.5, so a ray from y = 30 meets it
    // after 9.5.
    ASSERT_TRUE(scene->raycast(PxVec3(3, 30, 0), PxVec3(0, -1, 0), 100.0F, hit));
    EXPECT_EQ(offset, hit.block.shape);
    EXPECT_NEAR(9.5F, hit.block.distance, 1e-3F);
    const PxQueryFilterData staticOnly(PxFilterData(), kPxQueryStatic);
    // The same ray, limited to static actors, passes the body and reaches the ground.
    ASSERT_TRUE(scene->raycast(PxVec3(3, 30, 0), PxVec3(0, -1, 0), 100.0F, hit, kPxHitDefault, staticOnly));
    EXPECT_EQ(ground, hit.block.shape);

    // Triggers count for nothing in the mass.
    PxRigidDynamic* sensor = physics->createRigidDynamic(PxTransform());
    sensor->createShape(PxGeometry::Sphere(1.0F), *material, kPxShapeTrigger);
    // With nothing but a trigger shape there is no volume to spread the mass over. The call fails
    // and the body keeps its mass of 1.
    EXPECT_FALSE(PxRigidBodyExt::setMassAndUpdateInertia(*sensor, 5.0F));
    EXPECT_FLOAT_EQ(1.0F, sensor->getMass());
    sensor->release();
}
// Wheel rays pass over the shapes whose query filter data word 3 is 1 (the chassis's).
PxQueryHitType PassOverMarkedShapes(PxFilterData, PxFilterData shape, const void*, PxU32, PxU16&)
{
    // kNone lets the ray go on to what lies behind, so a wheel ray that starts within the chassis
    // can still find the ground.
    return shape.word3 == 1 ? PxQueryHitType::kNone : PxQueryHitType::kBlock;
}

// An 800 kg chassis on four wheels of radius 0.35 whose centres rest 0.5 below its centre of mass,
// each carrying a quarter of it: it settles with the wheels at their rest positions, drives, brakes
// and lets go of its chassis when the chassis goes.
TEST_F(PxSimulationTest, AFourWheelVehicleSettlesOnItsSuspensionDrivesAndBrakes)
{
    // Starts 0.35 above the resting height of 0.85, so the suspension has a drop to absorb.
    PxRigidDynamic* chassis = physics->createRigidDynamic(PxTransform(PxVec3(0, 1.2F, 0)));
    PxShape* body = chassis->createShape(PxGeometry::Box(PxVec3(1.0F, 0.25F, 2.0F)), *material,
                                         kPxShapeSimulation | kPxShapeSceneQuery);
    // Marks the chassis for the wheel rays. This is the query filter data, separate from the
    // simulation words the pair filter reads.
    body->setQueryFilterData(PxFilterData(0, 0, 0, 1));
    ASSERT_TRUE(PxRigidBodyExt::setMassAndUpdateInertia(*chassis, 800.0F));
    // The chassis is not put in the actor list, because the test releases it itself before the
    // vehicle.
    scene->addActor(*chassis);
    PxVehicleWheelsSimData wheels(5);
    const float x[] = {-0.9F, 0.9F, -0.9F, 0.9F, 0.0F}, z[] = {1.4F, 1.4F, -1.4F, -1.4F, 0.0F};
    for (PxU32 i = 0; i < 5; ++i)
    {
        PxVehicleWheelData wheel;
        wheel.radius = 0.35F;
        wheels.setWheelData(i, wheel);
        PxVehicleSuspensionData suspension;
        // A quarter of the 800 kg for each of the four working wheels; the fifth gets the same
        // figure but is disabled.
        suspension.sprungMass = 200.0F;
        wheels.setSuspensionData(i, suspension);
        wheels.setWheelCentreOffset(i, PxVec3(x[i], -0.5F, z[i]));
        // -0.5 for the wheel's centre and 0.35 for its radius: the forces act at the bottom of the
        // wheel, where it meets the ground.
        wheels.setSuspForceAppPointOffset(i, PxVec3(x[i], -0.85F, z[i]));
        wheels.setTireForceAppPointOffset(i, PxVec3(x[i], -0.85F, z[i]));
    }
    // A fifth wheel in the middle, disabled: it casts no ray and carries nothing.
    wheels.disableWheel(4);
    PxVehicle* vehicle = PxVehicle::create(*chassis, wheels);
    ASSERT_NE(nullptr, vehicle);
    EXPECT_EQ(nullptr, PxVehicle::create(*chassis, wheels)) << "one vehicle a chassis";
    // Empties the log after the refused second vehicle, so that the check after braking speaks for
    // the driving alone.
    errors.messages.clear();

    // Room for eight where the vehicle has five wheels. The batch query keeps pointers into these
    // vectors, so they must not be resized while it is in use.
    std::vector<PxRaycastQueryResult> rays(8);
    std::vector<PxRaycastHit> touches(8);
    PxBatchQueryDesc description(8);
    description.queryMemory.userRaycastResultBuffer = rays.data();
    description.queryMemory.userRaycastTouchBuffer = touches.data();
    description.queryMemory.raycastTouchBufferSize = 8;
    description.preFilterShader = &PassOverMarkedShapes;
    PxBatchQuery* batch = scene->createBatchQuery(description);
    ASSERT_NE(nullptr, batch);
    PxVehicleDrivableSurfaceToTireFrictionPairs* frictions =
        PxVehicleDrivableSurfaceToTireFrictionPairs::allocate(1, 1);
    ASSERT_NE(nullptr, frictions);
    frictions->setTypePairFriction(0, 0, 2.0F);
    // One entry for each wheel, the disabled one included, so wheel numbers can be used as
    // indices.
    std::vector<PxWheelQueryResult> results(5);
    PxVehicleWheelQueryResult wheelResults;
    wheelResults.wheelQueryResults = results.data();
    wheelResults.nbWheelQueryResults = 5;
    // The order matters: the rays find the ground under each wheel, the update turns those hits
    // into suspension and tire forces, and the step moves the chassis with them.
    const auto step = [&] {
        PxVehicleSuspensionRaycasts(batch, 1, &vehicle, PxU32(rays.size()), rays.data());
        PxVehicleUpdates(0.02F, scene->getGravity(), *frictions, 1, &vehicle, &wheelResults);
        Step();
    };
    for (int i = 0; i < 150; ++i)
        step();
    for (PxU32 i = 0; i < 4; ++i)
    {
        EXPECT_FALSE(results[i].isInAir) << i;
        EXPECT_EQ(ground, results[i].tireContactShape) << i;
        // Jounce is measured from the rest position, so a wheel that carries exactly its sprung
        // mass reads 0.
        EXPECT_NEAR(0.0F, results[i].suspJounce, 0.02F) << "wheel " << i << " rests where it was put";
        // 200 kg * 9.81 = 1962 N, the share of the weight on one wheel.
        EXPECT_NEAR(200.0F * 9.81F, results[i].suspSpringForce, 100.0F) << i;
        EXPECT_FLOAT_EQ(2.0F, results[i].tireFriction) << i;
        EXPECT_NEAR(0.0F, results[i].tireContactPoint.y, 1e-4F) << i;
    }
    EXPECT_TRUE(results[4].isInAir);
    EXPECT_FALSE(rays[4].hasBlock) << "the disabled wheel cast no ray";
    // 0.5 from the chassis down to the wheel's centre and 0.35 from there to the ground.
    EXPECT_NEAR(0.85F, chassis->getGlobalPose().p.y, 0.02F) << "the radius and the rest offset under it";
    const float height = chassis->getGlobalPose().p.y;
    for (int i = 0; i < 10; ++i)
        step();
    EXPECT_NEAR(height, chassis->getGlobalPose().p.y, 1e-3F) << "it no longer bounces";

    const float startZ = chassis->getGlobalPose().p.z;
    // Drives the two wheels at z = -1.4, the rear pair, since the vehicle moves towards +z.
    for (PxU32 i = 2; i < 4; ++i)
        vehicle->setDriveTorque(i, 600.0F);
    for (int i = 0; i < 100; ++i)
        step();
    EXPECT_GT(vehicle->getForwardSpeed(), 2.0F);
    EXPECT_GT(chassis->getGlobalPose().p.z, startZ + 2.0F);

    for (PxU32 i = 0; i < 4; ++i)
    {
        // The drive torque is taken off first, so the brakes work against the motion alone.
        vehicle->setDriveTorque(i, 0.0F);
        vehicle->setBrakeTorque(i, 2000.0F);
    }
    for (int i = 0; i < 100; ++i)
        step();
    EXPECT_LT(std::fabs(vehicle->getForwardSpeed()), 0.1F);
    EXPECT_TRUE(errors.messages.empty());

    // The chassis goes first: the vehicle stands without one and its updates do nothing.
    chassis->release();
    EXPECT_EQ(nullptr, vehicle->getRigidDynamicActor());
    // Steps the vehicle without a chassis; its wheels then report being in the air instead of
    // keeping the last contact.
    step();
    EXPECT_TRUE(results[0].isInAir);
    // The vehicle, friction table and batch are outside the actor list, so they are released here,
    // before the scene goes.
    vehicle->release();
    frictions->release();
    batch->release();
}
TEST_F(PxSimulationTest, AClothPinnedAtTwoCornersHangsBelowItsPinsAndLiesOnASphereUnderIt)
{
    constexpr int kSide = 20;
    constexpr float kSpacing = 0.1F;
    std::vector<PxClothParticle> particles;
    for (int z = 0; z < kSide; ++z)
        for (int x = 0; x < kSide; ++x)
        {
            PxClothParticle particle;
            // 20 particles 0.1 apart span 1.9, so subtracting 0.95 centres the sheet on the origin
            // at a height of 3.
            particle.position = PxVec3(float(x) * kSpacing - 0.95F, 3.0F, float(z) * kSpacing - 0.95F);
            // Two corners of the first row are pinned.
            particle.inverseWeight = (z == 0 && (x == 0 || x == kSide - 1)) ? 0.0F : 1.0F;
            particles.push_back(particle);
        }
    std::vector<PxU16> triangles;
    for (int z = 0; z + 1 < kSide; ++z)
        for (int x = 0; x + 1 < kSide; ++x)
        {
            // The corners of one grid cell, cut into two triangles along a to d. For the first
            // cell they are 0, 1, 20 and 21, giving (0, 1, 21) and (0, 21, 20). The highest index
            // is 399, well within 16 bits.
            const PxU16 a = PxU16(z * kSide + x), b = PxU16(a + 1), c = PxU16(a + kSide), d = PxU16(c + 1);
            triangles.insert(triangles.end(), {a, b, d, a, d, c});
        }
    // A cloth scene has its own gravity and its own simulate(), so the fixture's Step() is not
    // called here.
    PxClothScene* clothes = PxClothScene::create(PxVec3(0, -9.81F, 0));
    ASSERT_NE(nullptr, clothes);
    // The last argument counts triangles, not indices, hence the division by 3.
    PxCloth* cloth =
        clothes->createCloth(particles.data(), PxU32(particles.size()), triangles.data(), PxU32(triangles.size() / 3));
    ASSERT_NE(nullptr, cloth);
    // 120 steps of 1/60 s are two seconds.
    for (int step = 0; step < 120; ++step)
        clothes->simulate(1.0F / 60.0F);
    std::vector<PxVec3> positions(cloth->getNbParticles());
    cloth->getParticlePositions(positions.data());
    EXPECT_NEAR(3.0F, positions[0].y, 1e-4F) << "pinned";
    EXPECT_NEAR(3.0F, positions[kSide - 1].y, 1e-4F) << "pinned";
    // The last particle, 399, lies diagonally across from the first pinned corner and in the row
    // farthest from the pins.
    const PxVec3& farCorner = positions[size_t(kSide * kSide - 1)];
    EXPECT_LT(farCorner.y, 2.0F) << "the free edge hangs below the pins";

    // A second cloth, free, falls onto a sphere under its middle and stays on it.
    for (PxClothParticle& particle : particles)
        particle.inverseWeight = 1.0F;
    // Built from the same flat grid at a height of 3, now with equal weights, so nothing holds it
    // up.
    PxCloth* draped =
        clothes->createCloth(particles.data(), PxU32(particles.size()), triangles.data(), PxU32(triangles.size() / 3));
    // The first cloth goes here, so just the free one is simulated from now on.
    cloth->release();
    // The top of the sphere is at 2.5, half a metre below the sheet.
    const PxClothSphere sphere{PxVec3(0, 2.0F, 0), 0.5F};
    draped->setCollisionSpheres(&sphere, 1);
    // Starts far above any real distance and then keeps the smallest over all steps and particles,
    // so a particle that passes through and comes out again is noticed too.
    float lowestInside = 1e9F;
    for (int step = 0; step < 120; ++step)
    {
        clothes->simulate(1.0F / 60.0F);
        draped->getParticlePositions(positions.data());
        for (const PxVec3& p : positions)
            lowestInside = std::min(lowestInside, (p - sphere.centre).magnitude());
    }
    EXPECT_GT(lowestInside, sphere.radius * 0.9F) << "no particle went through the sphere";
    draped->getParticlePositions(positions.data());
    // Row 10, column 10, which is particle 210 at 0.05 from the sphere's axis in x and z.
    const PxVec3& middle = positions[size_t(kSide / 2 * kSide + kSide / 2)];
    EXPECT_GT(middle.y, sphere.centre.y + sphere.radius * 0.9F) << "the middle rests on the top of the sphere";
    draped->release();
    clothes->release();
}
TEST_F(PxSimulationTest, ACapsuleBetweenTwoCollisionSpheresCatchesTheClothBetweenThem)
{
    constexpr int kSide = 12;
    std::vector<PxClothParticle> particles;
    for (int z = 0; z < kSide; ++z)
        for (int x = 0; x < kSide; ++x)
        {
            PxClothParticle particle;
            // 12 particles span 1.1, from -0.55 to 0.55. The weights stay at their default, since
            // this cloth has no pins.
            particle.position = PxVec3(float(x) * 0.1F - 0.55F, 3.0F, float(z) * 0.1F - 0.55F);
            particles.push_back(particle);
        }
    std::vector<PxU16> triangles;
    for (int z = 0; z + 1 < kSide; ++z)
        for (int x = 0; x + 1 < kSide; ++x)
        {
            const PxU16 a = PxU16(z * kSide + x), b = PxU16(a + 1), c = PxU16(a + kSide), d = PxU16(c + 1);
            triangles.insert(triangles.end(), {a, b, d, a, d, c});
        }
    // Two small spheres far apart along x: only the capsule between them lies under the middle.
    const PxClothSphere spheres[2] = {{PxVec3(-1.0F, 2.0F, 0), 0.2F}, {PxVec3(1.0F, 2.0F, 0), 0.2F}};
    // The pair holds the indices of the two spheres that the capsule joins.
    struct Case
    {
        PxU32 pair[2];
        bool caught;
    };
    // Just the first row is a real capsule. The second joins a sphere to itself and the third
    // names a sphere 2 where there are two, 0 and 1; both are expected to catch nothing. The
    // spheres alone cannot catch the cloth, as they reach in to x = 0.8 and it ends at 0.55.
    const Case cases[] = {{{0, 1}, true}, {{1, 1}, false}, {{0, 2}, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "capsule " << c.pair[0] << "-" << c.pair[1]);
        PxClothScene* clothes = PxClothScene::create(PxVec3(0, -9.81F, 0));
        ASSERT_NE(nullptr, clothes);
        PxCloth* cloth = clothes->createCloth(particles.data(), PxU32(particles.size()), triangles.data(),
                                              PxU32(triangles.size() / 3));
        ASSERT_NE(nullptr, cloth);
        // Set before the cloth has spheres, so the indices refer to spheres that come with the
        // loop below.
        cloth->setCollisionCapsules(c.pair, 1);
        std::vector<PxVec3> positions(cloth->getNbParticles());
        for (int step = 0; step < 90; ++step)
        {
            cloth->setCollisionSpheres(spheres, 2); // as a cloth's owner hands them each step
            clothes->simulate(1.0F / 60.0F);
        }
        cloth->getParticlePositions(positions.data());
        // Row 6, column 6, particle 78, close to the middle between the spheres.
        const PxVec3& middle = positions[size_t(kSide / 2 * kSide + kSide / 2)];
        if (c.caught)
            EXPECT_GT(middle.y, 2.0F + 0.2F * 0.9F) << "the middle rests on the capsule";
        else
            EXPECT_LT(middle.y, 1.5F) << "no capsule: the cloth fell past";
        // Each case builds and releases its own cloth and scene, so no state carries over to the
        // next.
        cloth->release();
        clothes->release();
    }
}
TEST_F(PxSimulationTest, AMovedClothFrameKeepsTheInertiaScaledWorldMotionAndGravityActsInTheFrame)
{
    std::vector<PxClothParticle> particles(4);
    const PxVec3 corners[4] = {PxVec3(0, 0, 0), PxVec3(1, 0, 0), PxVec3(1, 0, 1), PxVec3(0, 0, 1)};
    for (int i = 0; i < 4; ++i)
        particles[size_t(i)].position = corners[i];
    particles[0].inverseWeight = 0.0F; // follows the frame
    const std::vector<PxU16> triangles = {0, 1, 2, 0, 2, 3};
    struct Case
    {
        float inertia;
        float shift; // of a free particle along the cloth's x, against the frame's move of +1
    };
    // The particle stays behind by the inertia scale times the frame's move of 1. At scale 1 it
    // keeps its place in the world and so appears at -1 in the frame; at 0 it is carried along and
    // does not shift.
    const Case cases[] = {{1.0F, -1.0F}, {0.5F, -0.5F}, {0.0F, 0.0F}};
    const float dt = 1e-3F; // gravity moves the particles by no more than a few micrometres
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.inertia);
        PxClothScene* clothes = PxClothScene::create(PxVec3(0, -9.81F, 0));
        ASSERT_NE(nullptr, clothes);
        PxCloth* cloth = clothes->createCloth(particles.data(), 4, triangles.data(), 2);
        ASSERT_NE(nullptr, cloth);
        cloth->setInertiaScale(c.inertia);
        // The target is reached over the next step, and that motion is what the inertia scale acts
        // on.
        cloth->setTargetPose(PxTransform(PxVec3(1, 0, 0)));
        clothes->simulate(dt);
        EXPECT_EQ(1.0F, cloth->getGlobalPose().p.x);
        PxVec3 positions[4];
        cloth->getParticlePositions(positions);
        // Positions are given in the cloth's frame, so a particle that follows the frame still
        // reads 0 after the move.
        EXPECT_EQ(0.0F, positions[0].x) << "fixed";
        for (int i = 1; i < 4; ++i)
            EXPECT_NEAR(corners[i].x + c.shift, positions[i].x, 0.02F) << i;
        cloth->release();
        clothes->release();
    }

    // Turned 90 degrees about z, the cloth falls along its own -x.
    PxClothScene* clothes = PxClothScene::create(PxVec3(0, -9.81F, 0));
    ASSERT_NE(nullptr, clothes);
    for (PxClothParticle& particle : particles)
        particle.inverseWeight = 1.0F;
    PxCloth* cloth = clothes->createCloth(particles.data(), 4, triangles.data(), 2);
    ASSERT_NE(nullptr, cloth);
    // The sine and cosine of 45 degrees are equal, so one number serves for both parts of a 90
    // degree turn.
    const float half = std::sqrt(0.5F);
    // Places the frame directly instead of giving it a target, so the cloth starts from rest in
    // the turned frame.
    cloth->setGlobalPose(PxTransform(PxVec3(0, 0, 0), PxQuat(0, 0, half, half)));
    // 20 steps are a third of a second, in which a free fall covers about 0.54 m; the check asks
    // for more than 0.3.
    for (int step = 0; step < 20; ++step)
        clothes->simulate(1.0F / 60.0F);
    PxVec3 positions[4];
    cloth->getParticlePositions(positions);
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_LT(positions[i].x, corners[i].x - 0.3F) << i;
        // World down is the frame's -x, so nothing should move along its y.
        EXPECT_NEAR(0.0F, positions[i].y, 0.01F) << i;
    }
    cloth->release();
    clothes->release();
}
} // namespace
