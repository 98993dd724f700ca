/*
 * Exercises the 2D physics manager against a live Box2D world: stepping, writing poses back to
 * transforms, collider fixtures, joint breaking, world replacement and interpolation. A typical
 * test sets the Box2D body directly, steps the manager, then reads the result from the
 * GameObject's transform or from the world. Two fixtures build on Physics2DTest: one steps by
 * hand, the other lets a time manager on a hand-set clock decide how many steps a frame gets.
 * Where a counter may already have run, the test compares it with a value read beforehand.
 */
#include "Runtime/Physics2D/Physics2DManager.h"

#include "Runtime/Core/Modules/ModuleInterfaces.h"
#include "Runtime/Core/Modules/PlayerLoopCallbacks.h"
#include "Runtime/Objects/Managers/TimeManager.h"
#include "Runtime/Objects/Testing/ObjectModelTestEnvironment.h"
#include "Runtime/Physics2D/Testing/Physics2DTestSupport.h"

#include <cmath>
#include <limits>

namespace Physics2DManagerTestsDetail
{
// Initialising this constant makes the AddOnce call during static initialisation, ahead of the
// tests.
const ::testing::Environment* const s_ManagerEnvironment = ObjectModelTestEnvironment::AddOnce();

class Physics2DManagerTest : public Physics2DTest
{
protected:
    // A revolute joint pinning the body to the ground, driven by a motor that saturates at the
    // torque, so that the joint's reaction torque is minus that torque's sign times its size.
    Joint2D& NewMotorJoint(Rigidbody2D& body, float motorSpeed, float maxTorque, float breakTorque)
    {
        Joint2D& joint = AddComponent<Joint2D>(body.GetGameObject());
        b2RevoluteJointDef definition;
        // The anchor is the centre of mass, so the motor turns the body in place. Add colliders
        // before calling this, since new fixtures can move that centre.
        definition.Initialize(GetPhysics2DGroundBody(), body.GetBody(), body.GetBody()->GetWorldCenter());
        definition.enableMotor = true;
        definition.motorSpeed = motorSpeed;
        definition.maxMotorTorque = maxTorque;
        joint.SetJoint(World().CreateJoint(&definition));
        joint.SetBreakTorque(breakTorque);
        return joint;
    }
};
} // namespace Physics2DManagerTestsDetail
using Physics2DManagerTestsDetail::Physics2DManagerTest;

TEST_F(Physics2DManagerTest, TheModulePublishesTheManagerAndAnEmptyWorldStepsWithoutReports)
{
    // The cast matters: a base class pointer may differ in address from the object's own.
    ASSERT_EQ(static_cast<IPhysics2D*>(&Manager()), GetIPhysics2D());
    ASSERT_NE(nullptr, GetPlayerLoopCallbacks().physics2DFixedSimulate);
    ASSERT_NE(nullptr, GetPlayerLoopCallbacks().physics2DAfterFixedSteps);
    // The listener may have counted contacts before this test, so only the difference says
    // anything.
    const int begunBefore = Physics2DWorld::Get()->GetListener().GetBeginCount();
    GetPlayerLoopCallbacks().physics2DFixedSimulate();
    GetPlayerLoopCallbacks().physics2DAfterFixedSteps();
    // The one body is the ground body, which an otherwise empty world still holds.
    EXPECT_EQ(1, World().GetBodyCount());
    EXPECT_EQ(0, World().GetContactCount());
    EXPECT_EQ(begunBefore, Physics2DWorld::Get()->GetListener().GetBeginCount());
    EXPECT_EQ(0, Manager().GetBrokenJointCount());
    EXPECT_TRUE(Manager().GetTransformMessagesEnabled());
}

TEST_F(Physics2DManagerTest, ABodyWhosePoseBecomesNonFiniteIsPutBackAtTheOriginAtRest)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case
    {
        b2Vec2 position;
        float angle;
    };
    // One component is non-finite in each case: the angle, then x, then y (a negated NaN is still
    // NaN). The finite ones must be reset as well, such as the position (3, 4) of the first case.
    const Case cases[] = {{b2Vec2(3, 4), nan}, {b2Vec2(inf, 1), 0.3F}, {b2Vec2(2, -nan), 0.0F}};
    for (const Case& c : cases)
    {
        // The x values 3, inf and 2 differ, so the trace tells which case failed.
        SCOPED_TRACE(c.position.x);
        Rigidbody2D& body = NewBody("body", Vector3f(3, 4, 7));
        // Without gravity, a velocity left after the step can only come from the values set below.
        body.GetBody()->SetGravityScale(0.0F);
        body.GetBody()->SetTransform(c.position, c.angle);
        body.GetBody()->SetLinearVelocity(b2Vec2(1, 2));
        body.GetBody()->SetAngularVelocity(3);
        Step(1);
        EXPECT_EQ(0.0F, body.GetBody()->GetPosition().x);
        EXPECT_EQ(0.0F, body.GetBody()->GetPosition().y);
        EXPECT_EQ(0.0F, body.GetBody()->GetAngle());
        EXPECT_EQ(0.0F, body.GetBody()->GetLinearVelocity().Length());
        EXPECT_EQ(0.0F, body.GetBody()->GetAngularVelocity());
        const Vector3f written = body.GetGameObject().QueryTransform()->GetPosition();
        EXPECT_EQ(0.0F, written.x);
        EXPECT_EQ(0.0F, written.y);
        // Depth is no part of a Box2D pose, so the transform's z of 7 survives the reset.
        EXPECT_EQ(7.0F, written.z);
        // Leaves the world without this body before the next case adds its own.
        body.DestroyBody();
    }
}

TEST_F(Physics2DManagerTest, WrittenPosesKeepTheTiltOutOfThePlaneAndTakeTheBodysTwist)
{
    Rigidbody2D& body = NewBody("tilted", Vector3f(1, 2, 3));
    const Quaternionf tilt = AxisAngleToQuaternion(Vector3f(1, 0, 0), 0.6F);
    body.GetGameObject().QueryTransform()->SetRotation(tilt);
    body.GetBody()->SetGravityScale(0.0F);
    // Only the body is moved here, so the transform can reach (5, 6) only through the step's
    // write-back.
    body.GetBody()->SetTransform(b2Vec2(5, 6), 0.5F);
    Step(1);
    // The right-hand factor applies first: the tilt about x, then the body's turn about z.
    const Quaternionf expected = AxisAngleToQuaternion(Vector3f(0, 0, 1), 0.5F) * tilt;
    const Quaternionf written = body.GetGameObject().QueryTransform()->GetRotation();
    // A quaternion and its negative are the same rotation, hence the absolute value; 1 means
    // equal.
    EXPECT_NEAR(1.0F, std::fabs(Dot(expected, written)), 1e-5F);
    // The tilt adds nothing about z: in the product z / w is tan(0.25), which is half of 0.5.
    EXPECT_NEAR(0.5F, TwistAboutZ(written), 1e-5F);
    const Vector3f position = body.GetGameObject().QueryTransform()->GetPosition();
    EXPECT_FLOAT_EQ(5.0F, position.x);
    EXPECT_FLOAT_EQ(6.0F, position.y);
    EXPECT_FLOAT_EQ(3.0F, position.z);
}

TEST_F(Physics2DManagerTest, ABoxFallingOntoAStaticEdgeComesToRestOnItWithinTwoSeconds)
{
    Orvex::GameObject& floor = NewObject("floor", Vector3f(0, 0, 0));
    TestCollider2D& edge = AddCollider(floor, TestCollider2D::kEdge, Vector2f(20, 0));
    Rigidbody2D& crate = NewBody("crate", Vector3f(0, 3, 0));
    TestCollider2D& box = AddCollider(crate.GetGameObject(), TestCollider2D::kBox, Vector2f(1, 1));
    // A collider with no rigidbody puts its fixture on the shared ground body, so it has no
    // attached rigidbody either.
    ASSERT_EQ(GetPhysics2DGroundBody(), edge.GetFirstFixtureBody());
    ASSERT_EQ(crate.GetBody(), box.GetFirstFixtureBody());
    EXPECT_EQ(&crate, box.GetAttachedRigidbody(0));
    EXPECT_EQ(nullptr, edge.GetAttachedRigidbody(1));
    // A hundred steps of 0.02 seconds make the two seconds in the test's name.
    Step(100);
    EXPECT_TRUE(Touching(edge, box));
    const Vector3f rest = crate.GetGameObject().QueryTransform()->GetPosition();
    // Half the box's height of 1 above the edge at y = 0. The tolerance leaves room for the small
    // gap or overlap Box2D allows between resting shapes.
    EXPECT_NEAR(0.5F, rest.y, 0.02F);
    EXPECT_NEAR(0.0F, rest.x, 0.001F);
    EXPECT_LT(crate.GetBody()->GetLinearVelocity().Length(), 0.01F);
}

TEST_F(Physics2DManagerTest, ACollidersFixtureIsDestroyedWhenDisabledAndRebuiltAtTheCurrentPoseWhenEnabled)
{
    Orvex::GameObject& wall = NewObject("wall", Vector3f(0, 0, 0));
    TestCollider2D& box = AddCollider(wall, TestCollider2D::kBox, Vector2f(2, 2));
    ASSERT_EQ(1u, box.GetFixtures().size());
    box.SetEnabled(false);
    EXPECT_TRUE(box.GetFixtures().empty());
    // Holds only because the wall's box was the one collider on the ground body.
    EXPECT_EQ(nullptr, GetPhysics2DGroundBody()->GetFixtureList());
    wall.QueryTransform()->SetPosition(Vector3f(5, -1, 0));
    box.SetEnabled(true);
    ASSERT_EQ(1u, box.GetFixtures().size());
    // One creation when the collider was added and one when it was enabled again; the move in
    // between made none.
    EXPECT_EQ(2, box.createCount);
    // At (5, -1) a 2 by 2 box spans x from 4 to 6 and y from -2 to 0, so this point is just inside
    // a corner. The origin lies only in the old pose.
    EXPECT_TRUE(box.OverlapPoint(Vector2f(5.9F, -1.9F)));
    EXPECT_FALSE(box.OverlapPoint(Vector2f(0, 0)));
    wall.SetActive(false);
    EXPECT_TRUE(box.GetFixtures().empty());
    EXPECT_FALSE(box.OverlapPoint(Vector2f(5, -1)));
}

TEST_F(Physics2DManagerTest, AJointBreaksWhenTheSizeOfItsReactionTorqueExceedsTheLimit)
{
    struct Case
    {
        float motorSpeed;
        float motorTorque;
        float breakTorque;
        bool breaks;
    };
    // No finite torque exceeds infinity, so even a motor of 1000 leaves that joint whole.
    const float never = std::numeric_limits<float>::infinity();
    const Case cases[] = {
        {-100, 10, 5, true}, // a reaction torque of +10
        {100, 10, 5, true},  // -10: twisted the other way, it breaks as well
        {100, 10, 20, false}, {-100, 10, 20, false}, {100, 1000, never, false},
    };
    for (const Case& c : cases)
    {
        // The products -500, 500, 2000, -2000 and inf are distinct, so each names its case.
        SCOPED_TRACE(c.motorSpeed * c.breakTorque);
        Rigidbody2D& body = NewBody("wheel", Vector3f(0, 0, 0));
        body.GetBody()->SetGravityScale(0.0F);
        // A Box2D body gets its rotational inertia from its fixtures, and a motor cannot turn a
        // body that has none, so the box comes before the joint.
        AddCollider(body.GetGameObject(), TestCollider2D::kBox, Vector2f(1, 1));
        Joint2D& joint = NewMotorJoint(body, c.motorSpeed, c.motorTorque, c.breakTorque);
        // Breaking destroys the joint component and leaves the reference dangling. The ID is taken
        // first so that the lookup can show whether it still exists.
        const SInt32 id = joint.GetInstanceID();
        // The count runs on from case to case, so each case checks its own increase.
        const int brokenBefore = Manager().GetBrokenJointCount();
        Step(1);
        EXPECT_EQ(c.breaks ? 1 : 0, Manager().GetBrokenJointCount() - brokenBefore);
        EXPECT_EQ(c.breaks, Object::IDToPointer(id) == nullptr);
        // A motor that saturates gives its whole torque as the reaction.
        if (!c.breaks && !std::isinf(c.breakTorque))
        {
            // The argument is the inverse of the step, 1 / 0.02 = 50: a torque of 10 leaves an
            // impulse of 0.2 per step, and 0.2 * 50 = 10.
            EXPECT_NEAR(c.motorTorque, std::fabs(joint.GetJoint()->GetReactionTorque(50.0F)), 0.01F);
        }
        body.DestroyBody();
    }
}

TEST_F(Physics2DManagerTest, AnUnloadReplacesAWorldLeftWithOnlyItsGroundBodyAndKeepsOneInUse)
{
    // A fresh world allows sleeping again: that tells it from the one it replaced.
    Settings().SetGravity(Vector2f(1, -2));
    GetPhysics2DWorld()->SetAllowSleeping(false);
    Physics2DWorld::ResetIfEmpty();
    EXPECT_TRUE(GetPhysics2DWorld()->GetAllowSleeping());
    // The replacement world must take its gravity from the settings, not from Box2D's construction
    // defaults.
    EXPECT_EQ(1.0F, GetPhysics2DWorld()->GetGravity().x);
    EXPECT_EQ(-2.0F, GetPhysics2DWorld()->GetGravity().y);
    Orvex::GameObject& floor = NewObject("floor", Vector3f(0, 0, 0));
    // The edge sits on the ground body, so the body count is still one; its fixture alone must
    // mark the world as in use.
    AddCollider(floor, TestCollider2D::kEdge, Vector2f(4, 0));
    GetPhysics2DWorld()->SetAllowSleeping(false);
    Physics2DWorld::ResetIfEmpty();
    EXPECT_FALSE(GetPhysics2DWorld()->GetAllowSleeping());
}

namespace Physics2DManagerTestsDetail
{
// The clock hook is a plain function pointer and cannot carry state, so the time lives here. The
// fixture's constructor sets it back to zero for each test.
double s_Clock = 0.0;
double ReadClock()
{
    return s_Clock;
}

// The manager's steps driven by a time manager on a clock of the test's own.
class Physics2DInterpolationTest : public Physics2DTest
{
protected:
    // The clock goes in before the time manager is produced, so the manager never reads real time.
    Physics2DInterpolationTest()
    {
        s_Clock = 0.0;
        TimeManager::SetRealtimeClock(&ReadClock);
        m_Time =
            static_cast<TimeManager*>(Object::Produce(ClassID(TimeManager), 0, kMemBaseObject, kCreateObjectDefault));
        m_Time->InitializeDefaults();
        SetManagerInTable(TimeManager::kManagerTableSlot, m_Time);
        m_Time->ResetTime(true);
    }
    // The manager leaves the table before it is destroyed, so no lookup can find a dead one.
    ~Physics2DInterpolationTest() override
    {
        SetManagerInTable(TimeManager::kManagerTableSlot, nullptr);
        DestroySingleObject(m_Time);
        TimeManager::SetRealtimeClock(nullptr);
    }

    // One frame at the clock: the fixed steps it grants, then the interpolation.
    void Frame(double clock)
    {
        s_Clock = clock;
        m_Time->Update();
        // A frame may grant no step or several; interpolation runs once, after the last, on
        // whatever time is left over.
        while (m_Time->StepFixedTime())
            Manager().Simulate();
        Manager().Interpolate();
    }

    float WrittenX(Rigidbody2D& body) { return body.GetGameObject().QueryTransform()->GetPosition().x; }

private:
    TimeManager* m_Time = nullptr;
};
} // namespace Physics2DManagerTestsDetail
using Physics2DManagerTestsDetail::Physics2DInterpolationTest;

TEST_F(Physics2DInterpolationTest, PosesBetweenFixedStepsAreInterpolatedOrExtrapolatedByTheTimeSinceTheLastStep)
{
    Rigidbody2D& interpolated = NewBody("interpolated", Vector3f(0, 0, 0));
    Rigidbody2D& extrapolated = NewBody("extrapolated", Vector3f(0, 5, 0));
    const Quaternionf turned = AxisAngleToQuaternion(Vector3f(0, 0, 1), 0.25F);
    extrapolated.GetGameObject().QueryTransform()->SetRotation(turned);
    // The body gets the same angle as the transform, so the rotation check below starts from
    // matching poses.
    extrapolated.GetBody()->SetTransform(b2Vec2(0, 5), 0.25F);
    interpolated.SetInterpolation(Rigidbody2D::kInterpolate);
    extrapolated.SetInterpolation(Rigidbody2D::kExtrapolate);
    for (Rigidbody2D* body : {&interpolated, &extrapolated})
    {
        body->GetBody()->SetGravityScale(0.0F);
        // At 10 units a second, a 0.02 step covers 0.2 and the half step in the last frame covers
        // 0.1.
        body->GetBody()->SetLinearVelocity(b2Vec2(10, 0));
    }
    // The first step lists the bodies; the second moves them from 0.2 to 0.4, and the frame ends
    // on that step: no time since it, so the interpolated body shows its previous pose.
    Frame(0.0);
    Frame(0.01);
    EXPECT_NEAR(0.2F, WrittenX(interpolated), 1e-4F);
    EXPECT_NEAR(0.4F, WrittenX(extrapolated), 1e-4F);
    // Half a step later: halfway for one, 0.1 further for the other, whose rotation stays as it is
    // without an angular velocity.
    Frame(0.02);
    EXPECT_NEAR(0.3F, WrittenX(interpolated), 1e-4F);
    EXPECT_NEAR(0.5F, WrittenX(extrapolated), 1e-4F);
    EXPECT_NEAR(1.0F, std::fabs(Dot(turned, extrapolated.GetGameObject().QueryTransform()->GetRotation())), 1e-6F);
    EXPECT_TRUE(Manager().GetTransformMessagesEnabled());
}
