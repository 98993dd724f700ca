/*
 * Drives real rigid bodies, joints and the job dispatcher through fixed steps of 0.02 s and
 * compares poses, velocities, messages and logged errors with values worked out by hand. The body
 * fixture builds a box with a body on it, and two further fixtures extend it: one puts a time
 * manager on a settable clock, the other registers the joint class. Message handlers and the clock
 * are plain functions, so what they record or read lives in file-level state that a test must
 * clear or zero before relying on it. Tests that run several cases in a loop reuse the same places
 * in the scene, so most of them destroy their objects and drop them from the fixture's list before
 * the next case.
 */
#include "Runtime/Physics/Rigidbody.h"

#include "Platform/PhysX/PxJoints.h"
#include "Runtime/Core/Jobs/JobSystem.h"
#include "Runtime/Core/Modules/IRaycast.h"
#include "Runtime/Core/Modules/ModuleInterfaces.h"
#include "Runtime/Objects/BaseClasses/ClassRegistry.h"
#include "Runtime/Objects/Loading/IPlayerSceneServices.h"
#include "Runtime/Objects/Managers/TimeManager.h"
#include "Runtime/Objects/Messages/EngineMessages.h"
#include "Runtime/Objects/Testing/ObjectModelTestEnvironment.h"
#include "Runtime/Physics/Joint.h"
#include "Runtime/Physics/PhysXCallbacks.h"
#include "Runtime/Physics/PhysicsModule.h"
#include "Runtime/Physics/SimulationEvents.h"
#include "Runtime/Physics/Testing/PhysicsTestSupport.h"
#include "Tools/TestSupport/LogCapture.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <string>
#include <thread>
#include <vector>

namespace
{
// The constant is there for its initializer: the environment is registered during static
// initialization, before the tests start to run.
const ::testing::Environment* const s_RigidbodyEnvironment = ObjectModelTestEnvironment::AddOnce();

// A component whose game object receives collision stay messages (and so enter and exit too).
typedef RecordingComponent<ClassID(MeshFilter)> CollisionReceiver;
constexpr UInt32 kBodyStayReceiverMask = 0x1;

// One log serves all the tests that record messages, because the handler is a plain function and
// cannot carry a pointer to a test's own list. A test clears it before the steps it wants to look
// at.
std::vector<std::string>& BodyMessages()
{
    static std::vector<std::string> log;
    return log;
}

// An entry reads "object.message", for example "box.OnCollisionEnter". The cast is unchecked, so
// this handler may be registered for the Collider class and nothing else.
void RecordBodyCollision(Object* receiver, int messageID, MessageData&)
{
    BodyMessages().push_back(static_cast<Collider*>(receiver)->GetGameObject().GetName() + std::string(".") +
                             GetMessageRegistry()->GetMessageName(messageID));
}

class RigidbodyTest : public PhysicsTest
{
protected:
    // A game object with a box collider of the size and a rigid body, made active.
    Rigidbody* NewBody(const char* name, const Vector3f& position, bool receivesCollisions = false)
    {
        BoxCollider* box = NewBox(name, position, Vector3f(1, 1, 1), 0, false);
        Orvex::GameObject& gameObject = box->GetGameObject();
        Rigidbody* body =
            static_cast<Rigidbody*>(Object::Produce(ClassID(Rigidbody), 0, kMemBaseObject, kCreateObjectDefault));
        body->InitializeDefaults();
        gameObject.AddComponentInternal(*body);
        if (receivesCollisions)
            gameObject.AddComponentInternal(*CollisionReceiver::Create("receiver", kBodyStayReceiverMask));
        // Activation comes last: the body makes its actor when its game object is active, and the
        // receivers on the object decide which contact reports its shapes ask for, so both
        // components have to be in place by now.
        gameObject.Activate();
        return body;
    }

    // Reads the transform and not the actor, so a check on it also covers the writing back of the
    // pose after a step.
    static float Height(const Rigidbody& body) { return body.GetGameObject().QueryTransform()->GetPosition().y; }
};

TEST_F(RigidbodyTest, MassIsClampedAndInertiaAndRotationAreChecked)
{
    Rigidbody* body = NewBody("body", Vector3f(0, 5, 0));
    ASSERT_NE(nullptr, body->GetActor());
    // Zero and a negative mass both end at the lower bound, 5e9 at the upper one, and 2 is inside
    // the range and stays. The stored mass and the actor's mass have to agree in each case.
    const struct
    {
        float mass;
        float stored;
    } masses[] = {{0.0F, 1e-7F}, {5e9F, 1e9F}, {2.0F, 2.0F}, {-3.0F, 1e-7F}};
    for (const auto& mass : masses)
    {
        body->SetMass(mass.mass);
        EXPECT_FLOAT_EQ(mass.stored, body->GetMass()) << mass.mass;
        EXPECT_FLOAT_EQ(mass.stored, body->GetActor()->getMass()) << mass.mass;
    }

    const Vector3f tensor = body->GetInertiaTensor();
    {
        LogCapture log;
        body->SetInertiaTensor(Vector3f(1, 0, 1));
        log.ExpectError("Inertia tensor must be larger then zero in all coordinates.");
    }
    // A refused tensor still ends the automatic mode, while the tensor values stay as they were.
    EXPECT_FALSE(body->GetAutomaticInertiaTensor());
    EXPECT_EQ(tensor, body->GetInertiaTensor());

    // A length of 1.005 differs from 1 by 0.005, under the 0.01 limit, and is accepted; 1.02
    // further down differs by 0.02 and is refused.
    body->SetRotation(Quaternionf(0, 0, 0, 1.005F));
    EXPECT_NEAR(1.0F, body->GetRotation().w, 0.01F);
    // A quarter turn about y, so that the check at the end can tell a kept rotation from the
    // identity or from a refused value.
    body->SetRotation(Quaternionf(0, 0.70710677F, 0, 0.70710677F));
    {
        // Two refusals give two errors here: unlike the refused vectors, a refused rotation is
        // reported at each call.
        LogCapture log;
        body->SetRotation(Quaternionf(0, 0, 0, 1.02F));
        body->SetRotation(Quaternionf(0, 0, NAN, 1.0F));
        log.ExpectError("Rotation quaternions must be unit length.");
        log.ExpectError("Rotation quaternions must be unit length.");
    }
    EXPECT_NEAR(0.70710677F, body->GetRotation().y, 1e-5F) << "a refused rotation changes nothing";
}

// Values that would blow a body up are refused where they are given, with one error a body and kind,
// and the body goes on from where it was.
TEST_F(RigidbodyTest, NonFiniteAndHugeValuesAreRefusedOnceAndTheBodyKeepsSimulating)
{
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    // The lambdas capture nothing and so convert to plain function pointers, which lets one loop
    // drive six different setters. SetPosition, MovePosition and a move of the transform share the
    // same message, since all three end as a position for the body.
    const struct
    {
        const char* name;
        void (*set)(Rigidbody&, const Vector3f&);
        Vector3f value;
        const char* error;
    } cases[] = {
        {"velocity", [](Rigidbody& b, const Vector3f& v) { b.SetVelocity(v); }, Vector3f(1e30F, 0, 0),
         "The velocity (1e+30, 0, 0) given to the rigid body 'body' is refused: each component must be finite and "
         "at most 100000 in size."},
        {"velocity NaN", [](Rigidbody& b, const Vector3f& v) { b.SetVelocity(v); }, Vector3f(nan, 0, 0),
         "The velocity (nan, 0, 0) given to the rigid body 'body' is refused: each component must be finite and at "
         "most 100000 in size."},
        {"angular velocity", [](Rigidbody& b, const Vector3f& v) { b.SetAngularVelocity(v); }, Vector3f(0, inf, 0),
         "The angular velocity (0, inf, 0) given to the rigid body 'body' is refused: each component must be finite "
         "and at most 100000 in size."},
        {"position", [](Rigidbody& b, const Vector3f& v) { b.SetPosition(v); }, Vector3f(0, 1e30F, 0),
         "The position (0, 1e+30, 0) given to the rigid body 'body' is refused: each component must be finite and at "
         "most 1e+07 in size."},
        {"move position", [](Rigidbody& b, const Vector3f& v) { b.MovePosition(v); }, Vector3f(0, 0, -inf),
         "The position (0, 0, -inf) given to the rigid body 'body' is refused: each component must be finite and at "
         "most 1e+07 in size."},
        {"centre of mass", [](Rigidbody& b, const Vector3f& v) { b.SetCenterOfMass(v); }, Vector3f(nan, 0, 0),
         "The centre of mass (nan, 0, 0) given to the rigid body 'body' is refused: each component must be finite "
         "and at most 1e+07 in size."},
        {"transform", [](Rigidbody& b, const Vector3f& v) { b.GetGameObject().QueryTransform()->SetPosition(v); },
         Vector3f(2e7F, 0, 0),
         "The position (2e+07, 0, 0) given to the rigid body 'body' is refused: each component must be finite and at "
         "most 1e+07 in size."},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A refusal is reported once for a body and kind, so each case needs a fresh body; with a
        // shared one the second position case would stay silent.
        Rigidbody* body = NewBody("body", Vector3f(0, 5, 0));
        body->SetVelocity(Vector3f(1, 0, 0));
        Manager().FixedSimulate();
        const Vector3f before = body->GetPosition();
        {
            // The setter runs twice but one error is expected: the second refusal of the same kind
            // has to be silent.
            LogCapture log;
            c.set(*body, c.value);
            c.set(*body, c.value);
            log.ExpectError(c.error);
        }
        // The refused value must leave both the pose and the velocity of 1 m/s alone, which the
        // next steps then build on.
        EXPECT_EQ(before, body->GetPosition());
        EXPECT_NEAR(1.0F, body->GetVelocity().x, 1e-4F);
        for (int step = 0; step < 10; ++step)
            Manager().FixedSimulate();
        // Ten steps of 0.02 s at 1 m/s make 0.2 m along x.
        EXPECT_NEAR(before.x + 0.2F, body->GetPosition().x, 1e-3F) << "the body moves on";
        // The body already fell for one step before the position was noted, so the next ten steps
        // cover about 9.81 * 0.0004 * (2 + ... + 11) = 0.26 m, well past the 0.1 m asked for.
        EXPECT_LT(body->GetPosition().y, before.y - 0.1F) << "and falls";
        // The next case puts its box at the same place; if this one stayed, the two would overlap
        // and push each other apart.
        DestroyTestHierarchy(m_GameObjects.back());
        m_GameObjects.pop_back();
    }
}

TEST_F(RigidbodyTest, FrozenAxesZeroVelocitiesAndClearingAConstraintWakesTheBody)
{
    Rigidbody* body = NewBody("body", Vector3f(0, 5, 0));
    body->SetConstraints(Rigidbody::kFreezePositionY);
    body->SetVelocity(Vector3f(1, 2, 3));
    EXPECT_EQ(Vector3f(1, 0, 3), body->GetVelocity());
    // The new mask replaces the old one, so the y position is free again from here on, and the
    // angular velocity loses its x and z parts.
    body->SetConstraints(Rigidbody::kFreezeRotationX | Rigidbody::kFreezeRotationZ);
    body->SetAngularVelocity(Vector3f(4, 5, 6));
    EXPECT_EQ(Vector3f(0, 5, 0), body->GetAngularVelocity());

    // The body is put to sleep by hand; dropping the z rotation from the mask must wake it, or it
    // would go on resting in a pose that the freed axis no longer holds.
    body->GetActor()->putToSleep();
    ASSERT_TRUE(body->IsSleeping());
    body->SetConstraints(Rigidbody::kFreezeRotationX);
    EXPECT_FALSE(body->IsSleeping());
}

TEST_F(RigidbodyTest, ABoxDroppedOnTheGroundRestsAndHearsEnterOnceThenStayThenExit)
{
    ScopedMessageRegistry messages([] {
        for (const MessageDescriptor* message : {&kOnCollisionEnter, &kOnCollisionExit, &kOnCollisionStay})
            RegisterMessageHandler(ClassID(Collider), *message, &RecordBodyCollision, kCollisionMessageParameter);
    });
    BodyMessages().clear();
    // The ground's top face is at -0.5 + 0.5 = 0, so a 1 m box at rest on it has its centre at
    // height 0.5.
    NewBox("ground", Vector3f(0, -0.5F, 0), Vector3f(100, 1, 100));
    Rigidbody* body = NewBody("box", Vector3f(0, 10, 0), true);
    for (int step = 0; step < 150; ++step)
        Manager().FixedSimulate();
    EXPECT_NEAR(0.5F, Height(*body), 1e-3F);

    // Each report reaches both parties (in the kit's pair order): Enter once, then Stay each step.
    const auto step = [](size_t i) {
        std::vector<std::string> pair{BodyMessages()[i], BodyMessages()[i + 1]};
        std::sort(pair.begin(), pair.end());
        return pair;
    };
    // At least one Enter pair and one Stay pair must be there; this also guards the indexing
    // below, as does the even count.
    ASSERT_GE(BodyMessages().size(), 4U);
    ASSERT_EQ(0U, BodyMessages().size() % 2);
    EXPECT_EQ((std::vector<std::string>{"box.OnCollisionEnter", "ground.OnCollisionEnter"}), step(0));
    for (size_t i = 2; i < BodyMessages().size(); i += 2)
        EXPECT_EQ((std::vector<std::string>{"box.OnCollisionStay", "ground.OnCollisionStay"}), step(i)) << i;
    // The box fell for about 1.39 s (70 steps) and then touched at every one of the other 80.
    EXPECT_NEAR(80.0, double(BodyMessages().size() / 2), 3.0);

    BodyMessages().clear();
    // The teleport lifts the box 4.5 m clear of the ground, so the next step finds the contact
    // gone and sends one Exit to each party: two messages and no further Stay.
    body->SetPosition(Vector3f(0, 5, 0));
    Manager().FixedSimulate();
    ASSERT_EQ(2U, BodyMessages().size());
    EXPECT_EQ((std::vector<std::string>{"box.OnCollisionExit", "ground.OnCollisionExit"}), step(0));
}

// Every collider shape has the kit's default material, which carries the default material's values
// (frictions 0.6, restitution 0) unless changed: a box dropped from 5 m stays down, and bounces
// back to e^2 of its fall when the material's restitution is e.
TEST_F(RigidbodyTest, TheKitsDefaultMaterialDecidesHowBodiesBounce)
{
    physx::PxMaterial* material = GetPhysicsMaterialA();
    ASSERT_NE(nullptr, material);
    EXPECT_FLOAT_EQ(0.0F, material->getRestitution());
    for (float restitution : {0.0F, 0.9F})
    {
        SCOPED_TRACE(restitution);
        material->setRestitution(restitution);
        NewBox("ground", Vector3f(0, -0.5F, 0), Vector3f(100, 1, 100));
        Rigidbody* body = NewBody("box", Vector3f(0, 5, 0));
        // The peak is tracked only after an upward speed above 0.5 m/s has been seen; otherwise
        // the starting height of 5 would count as the top of a bounce.
        float peak = 0.0F;
        bool bounced = false;
        for (int step = 0; step < 150; ++step)
        {
            Manager().FixedSimulate();
            bounced = bounced || body->GetVelocity().y > 0.5F;
            if (bounced)
                peak = std::max(peak, Height(*body));
        }
        // The centre falls from 5 to 0.5, that is 4.5 m. With a restitution of 0.9 it should rise
        // to about 0.5 + 0.81 * 4.5 = 4.1; the wide tolerance allows for the coarse steps.
        if (restitution == 0.0F)
        {
            EXPECT_FALSE(bounced);
            EXPECT_NEAR(0.5F, Height(*body), 0.02F);
        }
        else
            EXPECT_NEAR(0.5F + restitution * restitution * 4.5F, peak, 0.4F);
        // Ground and box are both made again for the next restitution, so the whole list goes, and
        // it is cleared so that no destroyed object stays in it.
        for (Orvex::GameObject* gameObject : m_GameObjects)
            DestroyTestHierarchy(gameObject);
        m_GameObjects.clear();
    }
}

TEST_F(RigidbodyTest, StepsUseTheManagersSolverIterationCount)
{
    Rigidbody* body = NewBody("box", Vector3f(0, 5, 0));
    physx::PxU32 position = 0, velocity = 0;
    // The actor has the manager's count before any step has run, while the scene's count is
    // compared after one. The velocity count comes with the same call and is not checked.
    body->GetActor()->getSolverIterationCounts(position, velocity);
    EXPECT_EQ(physx::PxU32(Manager().GetSolverIterationCount()), position);
    Manager().FixedSimulate();
    EXPECT_EQ(physx::PxU32(Manager().GetSolverIterationCount()), GetPxScene()->getSolverIterationCount());
}

TEST_F(RigidbodyTest, AKinematicBodyMovedByMovePositionPushesADynamicOne)
{
    NewBox("ground", Vector3f(0, -0.5F, 0), Vector3f(100, 1, 100));
    Rigidbody* pusher = NewBody("pusher", Vector3f(-2, 0.5F, 0));
    pusher->SetIsKinematic(true);
    Rigidbody* box = NewBody("box", Vector3f(0, 0.5F, 0));
    // A few steps with the pusher at rest come first, so both boxes are settled on the ground
    // before the push begins.
    for (int step = 0; step < 10; ++step)
        Manager().FixedSimulate();
    for (int step = 1; step <= 100; ++step)
    {
        // The target is worked out from the step number, so no rounding error adds up: 0.04 m a
        // step, 2 m/s, from -2 to 2. The gap between the boxes is 1 m, so they meet at about step
        // 25.
        pusher->MovePosition(Vector3f(-2.0F + 0.04F * float(step), 0.5F, 0));
        Manager().FixedSimulate();
    }
    EXPECT_NEAR(2.0F, pusher->GetPosition().x, 1e-4F);
    // With the pusher's centre at 2, a touching box has its centre at 2 + 0.5 + 0.5 = 3; the limit
    // of 2.9 leaves room for a slight overlap.
    EXPECT_GT(box->GetGameObject().QueryTransform()->GetPosition().x, 2.9F) << "pushed ahead of the pusher";
}

// A 1 m box at 200 m/s moves 4 m a step, through a wall 0.1 m thick unless it detects collisions
// continuously. The mode reaches the filter data of the body's shapes (word 2).
TEST_F(RigidbodyTest, AFastBodyStopsAtAThinWallWithContinuousDetectionAndPassesWithout)
{
    // Compared row by row, mode 1 adds 0x4 to the word, mode 2 adds 0x8 on top of that, and
    // detection switched off adds 0x10. The last row shows that a continuous mode stops nothing
    // while detection is off.
    const struct
    {
        int mode;
        bool detect;
        physx::PxU32 word2;
        bool stops;
    } cases[] = {
        {0, true, 0x2, false},
        {1, true, 0x6, true},
        {2, true, 0xE, true},
        {1, false, 0x16, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.mode);
        SCOPED_TRACE(c.detect);
        // The wall reaches from 9.95 to 10.05. Without continuous detection the box's centre goes
        // from 8 to 12 in one step, covering 7.5 to 8.5 and then 11.5 to 12.5, so it overlaps the
        // wall at neither end.
        NewBox("wall", Vector3f(10, 0, 0), Vector3f(0.1F, 4, 4));
        Rigidbody* body = NewBody("box", Vector3f(0, 0, 0));
        body->SetUseGravity(false);
        body->SetCollisionDetectionMode(c.mode);
        body->SetDetectCollisions(c.detect);
        EXPECT_EQ(c.mode, body->GetCollisionDetectionMode());
        // The shape is asked for after the mode is set, because a change of mode rebuilds the
        // shapes and a pointer taken earlier would no longer be valid.
        BoxCollider* box = body->GetGameObject().QueryComponent<BoxCollider>();
        ASSERT_NE(nullptr, box->GetShape());
        EXPECT_EQ(c.word2, box->GetShape()->getSimulationFilterData().word2);
        body->SetVelocity(Vector3f(200, 0, 0));
        for (int step = 0; step < 10; ++step)
            Manager().FixedSimulate();
        // A box that is not stopped covers about 40 m in ten steps, so 30 separates the two
        // outcomes clearly; a stopped one stays on the near side of the wall.
        if (c.stops)
            EXPECT_LT(body->GetPosition().x, 9.96F);
        else
            EXPECT_GT(body->GetPosition().x, 30.0F);
        for (Orvex::GameObject* gameObject : m_GameObjects)
            DestroyTestHierarchy(gameObject);
        m_GameObjects.clear();
    }
    LogCapture log;
    Rigidbody* body = NewBody("box", Vector3f(0, 0, 0));
    // The refused mode leaves the new body at its default, 0.
    body->SetCollisionDetectionMode(3);
    log.ExpectError("The collision detection mode must be 0 (discrete), 1 (continuous) or 2 (continuous dynamic).");
    EXPECT_EQ(0, body->GetCollisionDetectionMode());
}

// A character moved kinematically through a trigger zone hears it as one moved by velocities does.
TEST_F(RigidbodyTest, ABodyMovedThroughAStaticTriggerEntersAndLeavesItKinematicOrNot)
{
    ScopedMessageRegistry messages([] {
        for (const MessageDescriptor* message : {&kOnTriggerEnter, &kOnTriggerExit})
            RegisterMessageHandler(ClassID(Collider), *message, &RecordBodyCollision, ClassID(Collider));
    });
    BoxCollider* zone = NewBox("zone", Vector3f(0, 0, 0), Vector3f(2, 2, 2));
    zone->SetIsTrigger(true);
    // The zone is made once and serves both passes; just the character is replaced.
    for (bool kinematic : {true, false})
    {
        SCOPED_TRACE(kinematic);
        BodyMessages().clear();
        Rigidbody* body = NewBody("character", Vector3f(-5, 0, 0));
        body->SetUseGravity(false);
        body->SetIsKinematic(kinematic);
        if (!kinematic)
            body->SetVelocity(Vector3f(5, 0, 0));
        for (int step = 1; step <= 100; ++step)
        {
            // 0.1 m a step is the same 5 m/s that the dynamic body gets, so both travel from -5 to
            // 5. The character overlaps the zone while its centre is between -1.5 and 1.5, so it
            // goes in and out within the 100 steps.
            if (kinematic)
                body->MovePosition(Vector3f(-5.0F + 0.1F * float(step), 0, 0));
            Manager().FixedSimulate();
        }
        EXPECT_NEAR(5.0F, body->GetPosition().x, 0.01F);
        // The messages are compared as a sorted set of exactly four: the order between the two
        // parties is left open, but a repeated or a lost message fails the check.
        std::vector<std::string> heard = BodyMessages();
        std::sort(heard.begin(), heard.end());
        EXPECT_EQ((std::vector<std::string>{"character.OnTriggerEnter", "character.OnTriggerExit",
                                            "zone.OnTriggerEnter", "zone.OnTriggerExit"}),
                  heard);
        // The character was added last, so it is the one at the back; the zone stays in front of
        // it for the next pass.
        DestroyTestHierarchy(m_GameObjects.back());
        m_GameObjects.pop_back();
    }
}

// A step moves only awake bodies: a scene without one steps on the calling thread, which waits
// for the step anyway, and wakes no job worker; an awake body's step and its completion run as
// jobs. The step count and the poses come out the same either way.
TEST_F(RigidbodyTest, AStepOfASceneAtRestRunsOnTheCallingThreadAndAnAwakeBodysAsJobs)
{
    CreateJobSystem();
    const PhysxJobDispatcher& dispatcher = GetPhysicsJobDispatcher();
    physx::PxScene& scene = *GetPxScene();
    NewBox("ground", Vector3f(0, -0.5F, 0), Vector3f(100, 1, 100));
    // Runs one step and returns how many tasks it handed to the job system, as the difference of a
    // running counter. It also checks that the step was counted once and is finished when
    // FixedSimulate returns.
    const auto jobsOfOneStep = [&] {
        const UInt64 before = dispatcher.GetTasksScheduledAsJobs();
        const physx::PxU32 steps = scene.getStepCount();
        Manager().FixedSimulate();
        EXPECT_EQ(steps + 1, scene.getStepCount());
        EXPECT_FALSE(scene.isSimulating());
        return dispatcher.GetTasksScheduledAsJobs() - before;
    };
    EXPECT_EQ(0U, jobsOfOneStep()) << "only a static collider";

    Rigidbody* body = NewBody("box", Vector3f(0, 0.5F, 0));
    // A new body starts awake, although this one already sits at its resting height of 0.5.
    EXPECT_EQ(2U, jobsOfOneStep()) << "an awake body: the step and its completion";
    body->GetActor()->putToSleep();
    // The height is noted once the body sleeps, and has to be exactly the same after the step,
    // without a tolerance.
    const float height = Height(*body);
    EXPECT_EQ(0U, jobsOfOneStep()) << "the body asleep";
    EXPECT_EQ(height, Height(*body));
    body->GetActor()->wakeUp();
    EXPECT_EQ(2U, jobsOfOneStep()) << "woken again";
    DestroyJobSystem();
}

// Tasks submitted under the scope run before the submission returns, the tasks they submit as
// well; the scope ends with the thread's previous choice.
TEST(PhysicsJobDispatcher, TasksSubmittedUnderTheScopeRunAtOnceOnTheSubmittingThread)
{
    // Keeps the id of the thread that ran it. A default id belongs to no thread, so the comparison
    // also fails when the task did not run at all.
    struct RecordingTask : physx::PxLightCpuTask
    {
        std::thread::id ranOn;
        void run() override { ranOn = std::this_thread::get_id(); }
        const char* getName() const override { return "recording"; }
    };
    CreateJobSystem();
    PhysxJobDispatcher& dispatcher = GetPhysicsJobDispatcher();
    const UInt64 before = dispatcher.GetTasksScheduledAsJobs();
    {
        PhysxJobDispatcher::ScopedTasksOnThisThread outer(true);
        {
            PhysxJobDispatcher::ScopedTasksOnThisThread inner(false);
            // The task can live on the stack because it is finished when submitTask returns.
            RecordingTask task;
            dispatcher.submitTask(task);
            EXPECT_EQ(std::this_thread::get_id(), task.ranOn) << "an inner scope that is not enabled keeps the outer";
        }
        RecordingTask task;
        dispatcher.submitTask(task);
        EXPECT_EQ(std::this_thread::get_id(), task.ranOn);
    }
    // The two tasks above ran in place, so the job counter must not have moved.
    EXPECT_EQ(before, dispatcher.GetTasksScheduledAsJobs());

    // Outside the scope a worker may run the task while this thread reads the flag, hence the
    // atomic.
    std::atomic<bool> ran{false};
    struct FlagTask : physx::PxLightCpuTask
    {
        std::atomic<bool>* ran = nullptr;
        void run() override { ran->store(true); }
        const char* getName() const override { return "flag"; }
    } task;
    task.ran = &ran;
    dispatcher.submitTask(task);
    EXPECT_EQ(before + 1, dispatcher.GetTasksScheduledAsJobs()) << "after the scope: a job again";
    // The task and its flag are locals, so the test must not leave before the job has run. Working
    // off queued jobs here lets it finish even when no worker picks it up.
    while (!ran.load())
        ExecuteOneJobQueueJob();
    DestroyJobSystem();
}

TEST_F(RigidbodyTest, TheModulePublishesIPhysicsAndForwardsToBodiesAndSettings)
{
    // Remembers whether the module was there at the start: the test creates it anew in any case,
    // and takes it down at the end if there was none before.
    IPhysics* before = GetIPhysics();
    DestroyPhysicsModule();
    EXPECT_EQ(nullptr, GetIPhysics()) << "callers skip physics without the module";
    CreatePhysicsModule();
    IPhysics* physics = GetIPhysics();
    ASSERT_NE(nullptr, physics);
    EXPECT_EQ(Vector3f(0, -9.81F, 0), physics->GetGravity());

    Rigidbody* body = NewBody("body", Vector3f(0, 5, 0));
    body->SetConstraints(Rigidbody::kFreezePositionX);
    // In order: position, rotation, velocity, angular velocity. Freezing x turns the velocity's 4
    // into 0, but the position given directly keeps its x of 1.
    RigidbodyState state{Vector3f(1, 2, 3), Quaternionf(0, 0, 0, 1), Vector3f(4, 5, 6), Vector3f(0, 1, 0)};
    physics->SetRigidbodyState(*body, state);
    RigidbodyState read{};
    physics->GetRigidbodyState(*body, read);
    EXPECT_EQ(Vector3f(1, 2, 3), read.position);
    EXPECT_EQ(Vector3f(0, 5, 6), read.velocity) << "frozen axes stay zero";
    EXPECT_EQ(Vector3f(0, 1, 0), read.angularVelocity);
    EXPECT_EQ(Vector3f(0, 5, 6), physics->GetRigidbodyVelocity(*body));
    if (before == nullptr)
        DestroyPhysicsModule();
}
TEST_F(RigidbodyTest, WithoutAFoundationBodiesSegmentsAndCookingDoNothing)
{
    // The manager has to go before the kit is restarted under it; a new one is installed once the
    // kit has failed to start.
    RemoveManager();
    {
        LogCapture log;
        // The expectation is set ahead of the restart, whose failed foundation logs the error.
        log.ExpectError("Couldn't load physics");
        PhysicsRestart restart(physx::PxCreationFailure::kFoundation);
        InstallManager();
        Rigidbody* body = NewBody("body", Vector3f(0, 5, 0));
        EXPECT_EQ(nullptr, body->GetActor());
        EXPECT_EQ(nullptr, static_cast<BoxCollider*>(body->GetGameObject().QueryComponent<Collider>())->GetShape());
        // Without an actor the mass is still stored in the body and can be read back, whereas the
        // velocity has nowhere to go and reads as zero.
        body->SetMass(3.0F);
        EXPECT_FLOAT_EQ(3.0F, body->GetMass());
        body->SetVelocity(Vector3f(1, 2, 3));
        body->MovePosition(Vector3f(1, 1, 1));
        EXPECT_EQ(Vector3f::zero, body->GetVelocity());
        Manager().FixedSimulate();
        // Neither MovePosition nor gravity may have changed the transform, as there is no actor
        // whose pose could be written back.
        EXPECT_EQ(Vector3f(0, 5, 0), body->GetGameObject().QueryTransform()->GetPosition());
        if (IRaycast* raycast = GetIRaycast())
        {
            dynamic_array<SegmentRecord> segments(kMemTempAlloc);
            segments.push_back(SegmentRecord{Vector3f(0, 0, 0), Vector3f(0, 10, 0)});
            SegmentHit hit;
            EXPECT_EQ(0, raycast->IntersectSegments(segments, &hit, -1, true, 8, 0, true));
        }
        // The body and the manager made without the kit are removed before the restart's scope
        // ends and the kit comes back.
        DestroyTestHierarchy(m_GameObjects.back());
        m_GameObjects.clear();
        RemoveManager();
    }
    ASSERT_NE(nullptr, GetPxPhysics()) << "restarted whole";
}
TEST_F(RigidbodyTest, ChildCollidersRideOnTheParentsBodyAndLeaveItWithTheirNewParent)
{
    NewBox("ground", Vector3f(0, -0.5F, 0), Vector3f(100, 1, 100));
    Rigidbody* body = NewBody("body", Vector3f(0, 5, 0));
    // The child begins as a root object with a static shape of its own; taking the parent is what
    // moves the shape to the body's actor.
    BoxCollider* child = NewBox("child", Vector3f(0, 5, 2));
    Transform& childTransform = TransformOf(*child);
    ASSERT_TRUE(childTransform.SetParent(
        &TransformOf(*static_cast<BoxCollider*>(body->GetGameObject().QueryComponent<Collider>())), 0));
    EXPECT_EQ(body, child->GetRigidbody()) << "the child's shape moved onto the body";
    EXPECT_EQ(body->GetActor(), child->GetShape()->getActor());
    // Placed beside the body's box: the shape and the centre of mass follow.
    childTransform.SetLocalPosition(Vector3f(0, 0, 2));
    EXPECT_EQ(Vector3f(0, 5, 2), childTransform.GetPosition());
    // The shape's pose is relative to the body's actor, so it shows the child's local offset of 2
    // and not its world position.
    EXPECT_NEAR(2.0F, child->GetShape()->getLocalPose().p.z, 1e-5F);
    EXPECT_NEAR(0.0F, child->GetShape()->getLocalPose().p.y, 1e-5F);
    // Two equal boxes at z = 0 and z = 2 have their common centre of mass at 1.
    EXPECT_NEAR(1.0F, body->GetCenterOfMass().z, 1e-5F);
    for (int step = 0; step < 150; ++step)
        Manager().FixedSimulate();
    // Both boxes rest on the ground together.
    EXPECT_NEAR(0.5F, childTransform.GetPosition().y, 2e-3F);
    EXPECT_NEAR(0.5F, body->GetGameObject().QueryTransform()->GetPosition().y, 2e-3F);

    ASSERT_TRUE(childTransform.SetParent(nullptr, 0));
    EXPECT_EQ(nullptr, child->GetRigidbody()) << "a root again: a static collider";
    ASSERT_NE(nullptr, child->GetShape());
    EXPECT_EQ(physx::kPxActorRigidStatic, child->GetShape()->getActor()->getType());
}
} // namespace

namespace
{
// The time manager takes its clock as a plain function pointer, so the time that the tests set is
// kept outside the fixture.
double s_InterpolationClock = 0.0;
double ReadInterpolationClock()
{
    return s_InterpolationClock;
}

// The fixed steps and the interpolation driven by a time manager on the test's own clock.
class RigidbodyInterpolationTest : public RigidbodyTest
{
protected:
    void SetUp() override
    {
        RigidbodyTest::SetUp();
        s_InterpolationClock = 0.0;
        // The clock is at zero and installed before the time manager is made, so the reset below
        // starts from 0 and not from real time.
        TimeManager::SetRealtimeClock(&ReadInterpolationClock);
        m_Time =
            static_cast<TimeManager*>(Object::Produce(ClassID(TimeManager), 0, kMemBaseObject, kCreateObjectDefault));
        m_Time->InitializeDefaults();
        SetManagerInTable(TimeManager::kManagerTableSlot, m_Time);
        m_Time->ResetTime(true);
    }
    void TearDown() override
    {
        // The manager leaves the table before it is destroyed, so that nothing can look it up
        // afterwards; the base fixture is taken down last, in the reverse order of SetUp.
        SetManagerInTable(TimeManager::kManagerTableSlot, nullptr);
        DestroySingleObject(m_Time);
        TimeManager::SetRealtimeClock(nullptr);
        RigidbodyTest::TearDown();
    }

    // A body without gravity or drag moving along x at 10 units a second.
    Rigidbody* NewMovingBody(const char* name, float y, int mode)
    {
        Rigidbody* body = NewBody(name, Vector3f(0, y, 0));
        // Gravity and angular drag are off so that the speed along x and any spin stay constant,
        // and positions follow from time alone.
        body->SetUseGravity(false);
        body->SetAngularDrag(0.0F);
        body->SetInterpolation(mode);
        body->SetVelocity(Vector3f(10, 0, 0));
        return body;
    }

    // One frame at the clock: the first-step sync, the fixed steps it grants, the interpolation.
    void Frame(double clock)
    {
        s_InterpolationClock = clock;
        m_Time->Update();
        bool first = true;
        // The poses are synced once a frame, before its first step; the later steps of a frame
        // follow one another with no interpolation in between. InterpolatePoses runs even in a
        // frame that was granted no step, which is where the in-between poses come from.
        while (m_Time->StepFixedTime())
        {
            if (first)
                Manager().SyncRigidbodyPoses();
            first = false;
            Manager().FixedSimulate();
        }
        Manager().InterpolatePoses();
    }

    // The pose as shown, which for an interpolated body differs from the actor's pose between
    // steps.
    static Vector3f Written(const Rigidbody& body) { return body.GetGameObject().QueryTransform()->GetPosition(); }

    TimeManager* m_Time = nullptr;
};

TEST_F(RigidbodyInterpolationTest, BodiesJoinTheListByModeAndSceneAndLeaveItWithTheirActor)
{
    Rigidbody* body = NewBody("body", Vector3f(0, 5, 0));
    EXPECT_EQ(nullptr, body->GetInterpolationNode());
    EXPECT_TRUE(Manager().GetInterpolatedBodies().IsEmpty());
    body->SetInterpolation(Rigidbody::kInterpolate);
    RigidbodyInterpolation* node = body->GetInterpolationNode();
    ASSERT_NE(nullptr, node);
    // The entry's previous position is still zero, not a real pose. The skip mark keeps the body
    // from being drawn towards the origin before a step has filled it in.
    EXPECT_TRUE(node->skip) << "a new entry starts skipped";
    EXPECT_EQ(Vector3f::zero, node->previousPosition);
    EXPECT_EQ(1U, Manager().GetInterpolatedBodies().CountSlow());

    Rigidbody* second = NewBody("second", Vector3f(0, 8, 0));
    second->SetInterpolation(Rigidbody::kExtrapolate);
    EXPECT_EQ(second, Manager().GetInterpolatedBodies().begin()->body) << "the newest entry leads";
    EXPECT_EQ(2U, Manager().GetInterpolatedBodies().CountSlow());

    // Deactivating releases the actor and with it the entry, but the mode is kept, so activating
    // again brings a new entry without another SetInterpolation.
    body->GetGameObject().Deactivate(kDeactivateNormal);
    EXPECT_EQ(nullptr, body->GetInterpolationNode()) << "no actor, no entry";
    EXPECT_EQ(1U, Manager().GetInterpolatedBodies().CountSlow());
    second->SetInterpolation(Rigidbody::kNoInterpolation);
    EXPECT_TRUE(Manager().GetInterpolatedBodies().IsEmpty());
    body->GetGameObject().Activate();
    EXPECT_NE(nullptr, body->GetInterpolationNode()) << "back in the scene with its mode";
}

TEST_F(RigidbodyInterpolationTest, PosesBetweenStepsAreInterpolatedOrExtrapolatedAndASkippedBodyStays)
{
    // The three bodies are 5 apart in height, so the 1 m boxes never touch while they move side by
    // side.
    Rigidbody* interpolated = NewMovingBody("interpolated", 0.0F, Rigidbody::kInterpolate);
    Rigidbody* extrapolated = NewMovingBody("extrapolated", 5.0F, Rigidbody::kExtrapolate);
    Rigidbody* plain = NewMovingBody("plain", 10.0F, Rigidbody::kNoInterpolation);
    extrapolated->SetAngularVelocity(Vector3f(0, 0, 2));

    // The first frame lists no time; the second steps twice, from 0 to 0.2 and on to 0.4, and
    // ends where its last step does: the interpolated body shows its pose before that step.
    Frame(0.0);
    Frame(0.01);
    EXPECT_NEAR(0.2F, Written(*interpolated).x, 1e-4F);
    EXPECT_NEAR(0.4F, Written(*extrapolated).x, 1e-4F);
    EXPECT_NEAR(0.4F, Written(*plain).x, 1e-4F);
    // Half a step later: halfway between the two poses, or 0.1 ahead of the last one with the
    // rotation turned on by 2 rad/s for 0.01 s.
    Frame(0.02);
    EXPECT_NEAR(0.3F, Written(*interpolated).x, 1e-4F);
    EXPECT_NEAR(0.5F, Written(*extrapolated).x, 1e-4F);
    EXPECT_NEAR(0.4F, Written(*plain).x, 1e-4F) << "not interpolated";
    // The body gives the rotation of the last step, while the transform holds the one carried on
    // from it. The difference is 2 rad/s * 0.01 s = 0.02 rad about z.
    const Quaternionf stepped = extrapolated->GetRotation();
    const Quaternionf expected = AxisAngleToQuaternion(Vector3f(0, 0, 1), 0.02F) * stepped;
    // A quaternion and its negative are the same rotation, so the size of the dot product is
    // compared with 1.
    EXPECT_NEAR(1.0F, std::fabs(Dot(expected, extrapolated->GetGameObject().QueryTransform()->GetRotation())), 1e-6F);
    // Moving a transform otherwise teleports the actor, so transform messages must be on again
    // after the interpolation has written its poses, or later moves would not reach the bodies.
    EXPECT_TRUE(Manager().GetTransformMessagesEnabled());

    // A body teleported between steps is left where the last interpolation put it until a step.
    const Vector3f before = Written(*interpolated);
    interpolated->SetPosition(Vector3f(7, 0, 0));
    Manager().InterpolatePoses();
    EXPECT_EQ(before, Written(*interpolated));
}

// The player's destruction as the joint tests need it: a component leaves its game object and goes.
class ComponentDestroyingServices : public IPlayerSceneServices
{
public:
    // Puts itself in place of the installed services and gives the previous ones back on
    // destruction, so it has to outlive the steps that may break a joint.
    ComponentDestroyingServices() : m_Previous(GetIPlayerSceneServices()) { SetIPlayerSceneServices(this); }
    ~ComponentDestroyingServices() { SetIPlayerSceneServices(m_Previous); }
    void DestroyObjectChecked(Object* object) override
    {
        ++destroyed;
        Orvex::Component* component = dynamic_cast<Orvex::Component*>(object);
        ASSERT_NE(nullptr, component);
        Orvex::GameObject& gameObject = component->GetGameObject();
        // The component is found by its index, since removal works by index. The loop ends right
        // after it, as the later indices have shifted, and the component is destroyed once its
        // game object no longer lists it.
        for (int i = 0; i < gameObject.GetComponentCount(); ++i)
        {
            if (gameObject.GetComponentPtrAtIndex(i) == component)
            {
                gameObject.RemoveComponentAtIndex(i);
                break;
            }
        }
        DestroySingleObject(component);
    }
    void DestroyObjectsBatched(const SInt32*, size_t) override {}
    void UnloadSceneObjects() override {}
    void SceneLoadHousekeeping() override {}
    void BroadcastMessageToAllGameObjects(const MessageDescriptor&, int) override {}
    void DidLoadScene() override {}
    int destroyed = 0;

private:
    IPlayerSceneServices* m_Previous;
};

struct JointBreak
{
    // The id and not the pointer is kept, because the joint may be destroyed by the time the
    // record is read.
    SInt32 joint;
    float force;
};
std::vector<JointBreak>& JointBreaks()
{
    static std::vector<JointBreak> log;
    return log;
}
// Makes the handler destroy the joint itself, as a script might; file-level because the handler
// takes no data of its own.
bool s_DestroyOnBreak = false;

void RecordJointBreak(Object* receiver, int, MessageData& data)
{
    // Recorded before the destruction below, after which the receiver can no longer be asked for
    // its id.
    JointBreaks().push_back(JointBreak{receiver->GetInstanceID(), data.GetFloat()});
    if (s_DestroyOnBreak)
        GetIPlayerSceneServices()->DestroyObjectChecked(receiver);
}

class JointBreakTest : public RigidbodyTest
{
protected:
    void SetUp() override
    {
        // The joint class is registered, and the derivation matrix rebuilt to include it, before
        // the base fixture and the tests produce any object.
        ClassRegistry& registry = GetClassRegistry();
        registry.RegisterClassType(Joint::kClassID, ClassID(Component), "Joint", int(sizeof(Joint)), &Joint::Create,
                                   false);
        registry.BuildDerivationMatrix();
        RigidbodyTest::SetUp();
        JointBreaks().clear();
        s_DestroyOnBreak = false;
    }
    void TearDown() override
    {
        // The base fixture is taken down while the joint class is still registered; the class goes
        // after that, and the matrix is rebuilt without it.
        RigidbodyTest::TearDown();
        ClassRegistry& registry = GetClassRegistry();
        registry.UnregisterClassType(Joint::kClassID);
        registry.BuildDerivationMatrix();
    }

    // A body of 1 kg hung from the world by a fixed joint 1 above it.
    Joint* NewHungBody(const char* name, const Vector3f& position, float breakForce)
    {
        Rigidbody* body = NewBody(name, position);
        Joint* joint = static_cast<Joint*>(Object::Produce(Joint::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        body->GetGameObject().AddComponentInternal(*joint);
        // Set before the kit's joint exists, so SetJoint has to hand the limit on to it; the weak
        // joint breaking shows that it does.
        joint->SetBreakForce(breakForce);
        // The null actor stands for the world. The anchor at y + 1 in the world and the one at (0,
        // 1, 0) on the body are the same point, so the joint starts without strain and carries
        // just the weight.
        joint->SetJoint(physx::PxFixedJointCreate(
            *GetPxPhysics(), nullptr, physx::PxTransform(physx::PxVec3(position.x, position.y + 1.0F, position.z)),
            body->GetActor(), physx::PxTransform(physx::PxVec3(0, 1, 0))));
        EXPECT_NE(nullptr, joint->GetJoint());
        return joint;
    }
};

TEST_F(JointBreakTest, ABrokenJointHearsOnJointBreakWithItsForceAndIsDestroyedOnce)
{
    ScopedMessageRegistry messages(
        [] { RegisterMessageHandler(Joint::kClassID, kOnJointBreak, &RecordJointBreak, kFloatMessageParameter); });
    ComponentDestroyingServices services;
    for (const bool receiverDestroys : {false, true})
    {
        SCOPED_TRACE(receiverDestroys);
        JointBreaks().clear();
        s_DestroyOnBreak = receiverDestroys;
        services.destroyed = 0;
        // The strong body of the first pass still hangs at x = 0, so the second pass is built 5 m
        // beside it.
        const float x = receiverDestroys ? 5.0F : 0.0F;
        // The weight of 1 kg is about 9.81 N, which lies between the two limits: under 50, so this
        // one holds, and over 5, so the other breaks.
        Joint* strong = NewHungBody("strong", Vector3f(x, 10, 0), 50.0F);
        Joint* weak = NewHungBody("weak", Vector3f(x, 10, 3), 5.0F);
        // Taken before the steps, since the weak joint is gone after them and its pointer must not
        // be used.
        const SInt32 weakID = weak->GetInstanceID();
        for (int step = 0; step < 5; ++step)
            Manager().FixedSimulate();
        // The weak one broke holding the body's weight; the receiver's own destruction is not
        // repeated.
        ASSERT_EQ(1U, JointBreaks().size());
        EXPECT_EQ(weakID, JointBreaks()[0].joint);
        EXPECT_NEAR(9.81F, JointBreaks()[0].force, 0.5F);
        // One destruction in both passes: by the manager when the handler leaves the joint alone,
        // and by the handler alone when it destroys it.
        EXPECT_EQ(1, services.destroyed);
        EXPECT_EQ(nullptr, Object::IDToPointer(weakID));
        EXPECT_NE(nullptr, strong->GetJoint());
        EXPECT_NEAR(9.81F, strong->GetLinearForceLength(), 0.5F);
    }
}

TEST_F(JointBreakTest, StoppingThePhysicsKitTakesTheKitJointsAndActorsFromTheirComponents)
{
    Joint* joint = NewHungBody("hung", Vector3f(0, 10, 0), 50.0F);
    Rigidbody* body = joint->GetGameObject().QueryComponent<Rigidbody>();
    // Gives the body an interpolation entry, so that the test can see it dropped together with the
    // actor.
    body->SetInterpolation(Rigidbody::kInterpolate);
    ASSERT_NE(nullptr, joint->GetJoint());
    RemoveManager();
    {
        // The kit is down inside this scope while the joint and body components live on, so they
        // must have let go of their kit objects; a force asked for without a joint reads 0.
        PhysicsRestart restart;
        EXPECT_EQ(nullptr, joint->GetJoint());
        EXPECT_EQ(0.0F, joint->GetLinearForceLength());
        EXPECT_EQ(nullptr, body->GetActor()) << "the actor went with the scene";
        EXPECT_EQ(nullptr, body->GetInterpolationNode());
    }
    ASSERT_NE(nullptr, GetPxPhysics());
}
} // namespace
