/*
 * Checks the mass rule, the constraint joints, the hand-over of colliders between bodies and the
 * refusal of bad velocities on a live Box2D world. The tests change a component through its
 * setters, call ResetBodyMass by hand where the body has to follow, and then read the Box2D body
 * directly. Where motion matters they step the world and compare with a tolerance. Tests that loop
 * over cases make a new body for each and destroy it at the end.
 */
#include "Runtime/Physics2D/Rigidbody2D.h"

#include "Runtime/Objects/Testing/ObjectModelTestEnvironment.h"
#include "Runtime/Physics2D/Testing/Physics2DTestSupport.h"

#include "Tools/TestSupport/LogCapture.h"

#include <cmath>
#include <limits>

namespace Rigidbody2DTestsDetail
{
// Kept for its initialiser: Google Test needs a global environment registered before the tests
// start to run.
const ::testing::Environment* const s_BodyEnvironment = ObjectModelTestEnvironment::AddOnce();

class Rigidbody2DTest : public Physics2DTest
{
protected:
    // A dynamic body at the origin without gravity, with one box collider of the size and density.
    Rigidbody2D& BodyWithBox(const Vector2f& size, float density, bool sensor = false)
    {
        Rigidbody2D& body = NewBody("body", Vector3f(0, 0, 0));
        // With gravity off, a body moves only through what the test does to it.
        body.GetBody()->SetGravityScale(0.0F);
        TestCollider2D* collider = static_cast<TestCollider2D*>(
            Object::Produce(TestCollider2D::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        // Size, density and trigger flag are set before the collider is added, because adding it
        // builds the fixture and runs the mass rule; nothing else runs before the mass is read.
        collider->size = size;
        collider->density = density;
        collider->SetIsTrigger(sensor);
        body.GetGameObject().AddComponentInternal(*collider);
        return body;
    }
};
} // namespace Rigidbody2DTestsDetail
using Rigidbody2DTestsDetail::Rigidbody2DTest;

TEST_F(Rigidbody2DTest, TheMassRuleClampsAutomaticMassAndScalesTheInertiaToAnExplicitMass)
{
    struct Case
    {
        const char* name;
        Vector2f size;
        float density;
        bool sensor;
        bool autoMass;
        // Stored in the automatic cases too, where the rule must overwrite the 0.
        float explicitMass;
        float mass;
        float inertia; // about the centre; negative: not checked
    };
    // A square of side sqrt(12) and density 1/3 has mass 4 and central inertia 4 * 24 / 12 = 8.
    const float side = std::sqrt(12.0F);
    // The tiny box weighs 0.01 * 0.001 = 0.00001 and is raised to 0.0001; the huge one weighs
    // 5000000 and is cut to 1000000. The explicit case halves mass 4 to 2, and so inertia 8 to 4.
    // A sensor is not weighed, which leaves the fallback mass 1, or the explicit 3, and inertia 1.
    const Case cases[] = {
        {"tiny", {0.01F, 0.001F}, 1, false, true, 0, 0.0001F, -1},
        {"huge", {1000, 5000}, 1, false, true, 0, 1000000, -1},
        {"automatic", {side, side}, 1.0F / 3.0F, false, true, 0, 4, 8},
        {"explicit", {side, side}, 1.0F / 3.0F, false, false, 2, 2, 4},
        {"sensor only", {1, 1}, 1, true, false, 3, 3, 1},
        {"sensor only, automatic", {1, 1}, 1, true, true, 0, 1, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Rigidbody2D& body = NewBody("body", Vector3f(0, 0, 0));
        body.SetAutoMass(c.autoMass);
        body.SetMass(c.explicitMass);
        TestCollider2D* collider = static_cast<TestCollider2D*>(
            Object::Produce(TestCollider2D::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        collider->size = c.size;
        collider->density = c.density;
        collider->SetIsTrigger(c.sensor);
        body.GetGameObject().AddComponentInternal(*collider);
        EXPECT_FLOAT_EQ(c.mass, body.GetBody()->GetMass());
        // The component is checked as well as the body, since an automatic mass must be stored
        // back in it.
        EXPECT_FLOAT_EQ(c.mass, body.GetMass());
        if (c.inertia >= 0.0F)
        {
            const b2Vec2 centre = body.GetBody()->GetLocalCenter();
            // GetInertia is about the body origin; taking off mass times squared distance gives
            // the value about the centre.
            const float central = body.GetBody()->GetInertia() - body.GetBody()->GetMass() * b2Dot(centre, centre);
            EXPECT_NEAR(c.inertia, central, c.inertia * 1e-5F);
        }
        body.DestroyBody();
    }
}

TEST_F(Rigidbody2DTest, ExplicitCentreAndInertiaWinAndFreezingRotationZeroesTheInertia)
{
    Rigidbody2D& body = BodyWithBox(Vector2f(2, 2), 1);
    body.SetExplicitInertia(true, 7);
    body.SetExplicitCenterOfMass(true, Vector2f(0.5F, -0.25F));
    // The two setters above only store their values; this call brings them to the body.
    ResetBodyMass(*body.GetBody());
    EXPECT_FLOAT_EQ(0.5F, body.GetBody()->GetLocalCenter().x);
    EXPECT_FLOAT_EQ(-0.25F, body.GetBody()->GetLocalCenter().y);
    const b2Vec2 centre = body.GetBody()->GetLocalCenter();
    // The squared distance of the centre is 0.25 + 0.0625 = 0.3125, so a body of mass m reports 7
    // + 0.3125 m, and the 7 must come back.
    EXPECT_NEAR(7.0F, body.GetBody()->GetInertia() - body.GetBody()->GetMass() * b2Dot(centre, centre), 1e-4F);

    body.SetConstraints(Rigidbody2D::kFreezeRotation);
    // The rule runs twice here: the first pass still sees a turning body, then UpdateConstraints
    // sets the flag and starts a second pass with zero inertia. The explicit inertia of 7 is still
    // stored but no longer counts.
    ResetBodyMass(*body.GetBody());
    EXPECT_TRUE(body.GetBody()->IsFixedRotation());
    // Box2D reports the inertia about the origin: with the rotation fixed only the offset centre's
    // share is left, and torques turn nothing.
    const b2Vec2 frozenCentre = body.GetBody()->GetLocalCenter();
    EXPECT_NEAR(0.0F, body.GetBody()->GetInertia() - body.GetBody()->GetMass() * b2Dot(frozenCentre, frozenCentre),
                1e-6F);
    body.GetBody()->ApplyTorque(100.0F, true);
    Step(5);
    EXPECT_EQ(0.0F, body.GetBody()->GetAngularVelocity());
}

TEST_F(Rigidbody2DTest, FreezingXAndYHoldsTheBodyWithTwoJointsToTheGroundUntilTheBitsAreCleared)
{
    Rigidbody2D& body = BodyWithBox(Vector2f(1, 1), 1);
    // Gravity is needed again to show that Y stays free while X is frozen.
    body.GetBody()->SetGravityScale(1.0F);
    body.SetConstraints(Rigidbody2D::kFreezePositionX);
    ResetBodyMass(*body.GetBody());
    ASSERT_NE(nullptr, body.GetConstraintJointX());
    EXPECT_EQ(nullptr, body.GetConstraintJointY());
    // Frozen in X: a sideways push does not move it, gravity still does.
    body.SetPendingVelocity(Vector2f(5, 0));
    Step(25);
    EXPECT_NEAR(0.0F, body.GetBody()->GetPosition().x, 0.001F);
    EXPECT_LT(body.GetBody()->GetPosition().y, -1.0F);

    body.SetConstraints(Rigidbody2D::kFreezePositionX | Rigidbody2D::kFreezePositionY);
    ResetBodyMass(*body.GetBody());
    ASSERT_NE(nullptr, body.GetConstraintJointX());
    ASSERT_NE(nullptr, body.GetConstraintJointY());
    // Two and not three: the earlier X joint was destroyed before the new pair was made.
    EXPECT_EQ(2, World().GetJointCount());
    for (b2Joint* joint : {body.GetConstraintJointX(), body.GetConstraintJointY()})
    {
        EXPECT_EQ(e_wheelJoint, joint->GetType());
        EXPECT_EQ(GetPhysics2DGroundBody(), joint->GetBodyA());
        EXPECT_EQ(body.GetBody(), joint->GetBodyB());
    }
    // The body is still falling when Y is frozen. The new joints take their anchors from its
    // present centre, so it must stop here and not be pulled back to the origin.
    const b2Vec2 held = body.GetBody()->GetPosition();
    Step(25);
    EXPECT_NEAR(held.x, body.GetBody()->GetPosition().x, 0.001F);
    EXPECT_NEAR(held.y, body.GetBody()->GetPosition().y, 0.001F);

    body.SetConstraints(0);
    // Clearing the bits alone leaves the joints in place; the rebuild inside this call removes
    // them.
    ResetBodyMass(*body.GetBody());
    EXPECT_EQ(nullptr, body.GetConstraintJointX());
    EXPECT_EQ(nullptr, body.GetConstraintJointY());
    EXPECT_EQ(0, World().GetJointCount());
}

TEST_F(Rigidbody2DTest, StaticAndKinematicBodiesKeepNoMassAndGetNoConstraintJoints)
{
    for (b2BodyType type : {b2_staticBody, b2_kinematicBody})
    {
        SCOPED_TRACE(int(type));
        Rigidbody2D& body = NewBody("still", Vector3f(2, 3, 0), type);
        body.SetConstraints(Rigidbody2D::kFreezePositionX | Rigidbody2D::kFreezePositionY);
        AddCollider(body.GetGameObject(), TestCollider2D::kBox, Vector2f(1, 1));
        // For these types the rule returns before it reaches UpdateConstraints, so the constraint
        // bits stay set without effect.
        ResetBodyMass(*body.GetBody());
        EXPECT_EQ(0.0F, body.GetBody()->GetMass());
        EXPECT_EQ(nullptr, body.GetConstraintJointX());
        EXPECT_EQ(0, World().GetJointCount());
        body.DestroyBody();
    }
}

TEST_F(Rigidbody2DTest, CollidersFollowTheNearestBodyUpTheHierarchyAndOnlyRebuildWhenTheirPoseChanges)
{
    Rigidbody2D& parent = NewBody("parent", Vector3f(0, 0, 0));
    parent.GetBody()->SetGravityScale(0.0F);
    // Has no body at first, so the search from the child has to pass over it to the parent.
    Orvex::GameObject& middle = NewObject("middle", Vector3f(0, 0, 0), parent.GetGameObject().QueryTransform());
    Orvex::GameObject& child = NewObject("child", Vector3f(2, 0, 0), middle.QueryTransform());
    TestCollider2D& own = AddCollider(parent.GetGameObject(), TestCollider2D::kBox, Vector2f(1, 1));
    TestCollider2D& grandchild = AddCollider(child, TestCollider2D::kBox, Vector2f(1, 1));
    EXPECT_EQ(parent.GetBody(), grandchild.GetFirstFixtureBody());
    EXPECT_EQ(&parent, grandchild.GetAttachedRigidbody(0));
    EXPECT_FLOAT_EQ(2.0F, grandchild.GetRelativePose().Get(0, 3));

    // Moving the body's own game object never rebuilds the collider on it.
    parent.GetGameObject().QueryTransform()->SetPosition(Vector3f(4, 1, 0));
    own.OnTransformChanged(0x1);
    // The collider's pose relative to its own body's object has not changed, so the count stays at
    // the first build.
    EXPECT_EQ(1, own.createCount);
    // A child moved by less than the tolerance keeps its fixtures; a real move rebuilds them.
    child.QueryTransform()->SetLocalPosition(Vector3f(2.000001F, 0, 0));
    grandchild.OnTransformChanged(0x1);
    EXPECT_EQ(1, grandchild.createCount);
    child.QueryTransform()->SetLocalPosition(Vector3f(3, 0, 0));
    grandchild.OnTransformChanged(0x1);
    EXPECT_EQ(2, grandchild.createCount);
    EXPECT_FLOAT_EQ(3.0F, grandchild.GetRelativePose().Get(0, 3));

    // A nearer body takes the collider over when the hierarchy changes.
    Rigidbody2D& nearer = AddComponent<Rigidbody2D>(middle);
    nearer.CreateBody(b2_dynamicBody);
    grandchild.OnTransformChanged(0x20);
    EXPECT_EQ(nearer.GetBody(), grandchild.GetFirstFixtureBody());
    // Without fixtures the script's view still finds a body up the hierarchy.
    grandchild.SetEnabled(false);
    EXPECT_EQ(nullptr, grandchild.GetAttachedRigidbody(0));
    EXPECT_EQ(&nearer, grandchild.GetAttachedRigidbody(1));
    // Its body going away moves the collider on the parent's body.
    grandchild.SetEnabled(true);
    // No transform notice is needed: DestroyBody recreates the collider itself. It has cleared the
    // body pointer by then, so the component on the middle object is passed over although it is
    // still there.
    nearer.DestroyBody();
    EXPECT_EQ(parent.GetBody(), grandchild.GetFirstFixtureBody());
}

// A velocity that would blow the body up is refused where it is given, with one error a body and
// kind; the body keeps moving as it did instead of being reset to the origin.
TEST_F(Rigidbody2DTest, NonFiniteAndHugeVelocitiesAreRefusedOnceAndTheBodyKeepsItsMotion)
{
    const struct
    {
        const char* name;
        void (*set)(Rigidbody2D&);
        // Has to match the %g output: -1e30 prints as -1e+30 and the limit 1e5 as 100000.
        const char* error;
    } cases[] = {
        {"velocity NaN",
         [](Rigidbody2D& b) { b.SetPendingVelocity(Vector2f(std::numeric_limits<float>::quiet_NaN(), 0)); },
         "The velocity (nan, 0) given to the 2D rigid body 'body' is refused: each component must be finite and at "
         "most 100000 in size."},
        {"velocity huge", [](Rigidbody2D& b) { b.SetPendingVelocity(Vector2f(0, -1e30F)); },
         "The velocity (0, -1e+30) given to the 2D rigid body 'body' is refused: each component must be finite and "
         "at most 100000 in size."},
        {"angular velocity",
         [](Rigidbody2D& b) { b.SetPendingAngularVelocity(std::numeric_limits<float>::infinity()); },
         "The angular velocity inf given to the 2D rigid body 'body' is refused: it must be finite and at most 100000 "
         "in size."},
    };
    float y = 0.0F;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A new body for each case starts with no refusals reported. The first two cases are both
        // linear and share one bit, so on a single body the second would log nothing.
        Rigidbody2D& body = BodyWithBox(Vector2f(1, 1), 1.0F);
        // Each case away from the others.
        y += 10.0F;
        // DestroyBody moves a live collider to another body instead of dropping it, so boxes of
        // earlier cases may still be in the world. The cases run at y = 10, 20 and 30.
        body.GetBody()->SetTransform(b2Vec2(0, y), 0.0F);
        body.SetPendingVelocity(Vector2f(1, 0));
        // The valid velocity is applied after this step, so the body has its speed but has not yet
        // moved when the bad values arrive.
        Step(1);
        {
            LogCapture log;
            c.set(body);
            // The second refusal must be silent, as the bit for this kind is already set.
            c.set(body);
            log.ExpectError(c.error);
        }
        Step(50);
        EXPECT_NEAR(1.0F, body.GetBody()->GetLinearVelocity().x, 1e-4F);
        EXPECT_NEAR(0.0F, body.GetBody()->GetAngularVelocity(), 1e-4F);
        // At 1 m/s the 50 steps cover about 1 m with a step of 0.02 s. A body reset to the origin,
        // or stopped by the refused value, would miss this.
        EXPECT_NEAR(1.0F, body.GetBody()->GetPosition().x, 0.05F) << "the body went on from where it was";
        body.DestroyBody();
    }
}
