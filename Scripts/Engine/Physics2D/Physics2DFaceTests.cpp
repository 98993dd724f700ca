/*
 * These tests check the 2D physics script calls and the collision objects scripts receive, using
 * real colliders and bodies in a 2D world. Rays are cast through the script classes and their hits
 * compared with known box positions. Collisions are checked twice: first from a record filled by
 * hand and passed to CreateCollision2D, then from a simulation step that reaches a script method.
 * The listener keeps what it hears in a static list, so the test clears that list around its step.
 */
#include "Scripts/Engine/Physics2D/OrvexEnginePhysics2DBindings.h"

#include "Platform/Kestro/ClassBuilder.h"
#include "Platform/Kestro/Exception.h"
#include "Platform/Kestro/InternalCalls.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/Mono/Testing/BridgeTestEnvironment.h"
#include "Runtime/Mono/Testing/MonoTestSupport.h"
#include "Runtime/Physics2D/CollisionListener2D.h"
#include "Runtime/Physics2D/Testing/Physics2DTestSupport.h"
#include "Scripts/Engine/Core/Behaviours.h"
#include "Scripts/Engine/Physics/Physics.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <string_view>
#include <vector>

namespace Physics2DFaceTests
{
// Static initialisation adds the environment ahead of the test run, which is when gtest expects
// it.
const ::testing::Environment* const s_Environment = BridgeTestEnvironment::AddOnce();

// A script that keeps the collider each "OnCollisionEnter2D" names.
struct CollisionListener : OrvexEngine::MonoBehaviour
{
    // One list for all listener instances, alive until the program ends. It holds plain object
    // pointers, so entries should be compared while the colliders they stand for still exist.
    static std::vector<Kestro::Object*>& Heard()
    {
        static std::vector<Kestro::Object*> heard;
        return heard;
    }
    void OnCollisionEnter2D(OrvexEngine::Collision2D* collision)
    {
        // A missing collision is stored as null instead of being skipped, so the length of the
        // list equals the number of messages received.
        Heard().push_back(collision != nullptr ? static_cast<Kestro::Object*>(collision->get_collider()) : nullptr);
    }
};

using OrvexEngine::Physics2D;
using ScriptVector2 = OrvexEngine::Vector2;
using ScriptVector3 = OrvexEngine::Vector3;
using ScriptHit2D = OrvexEngine::RaycastHit2D;

// Both images are needed: the engine's for the physics classes, the test image for
// CollisionListener, which is bound to it at the end.
class Physics2DFaceTest : public Physics2DTest
{
protected:
    // The engine's script assembly, loaded as at start-up (the class cache is filled then).
    MonoTest::ScopedMonoManager m_Mono{{"OrvexEngine.dll", MonoTest::kTestImage}};

    template<typename T>
    static T* Wrapper(Object* object)
    {
        return static_cast<T*>(GetScriptingWrapper(object));
    }

    // The box is 2 by 2, so its faces lie 1 unit from the given position. The expected hit points
    // below are worked out from that.
    TestCollider2D& Box(const char* name, const Vector3f& position)
    {
        return AddCollider(NewObject(name, position), TestCollider2D::kBox, Vector2f(2, 2));
    }

    static OrvexEngine::Ray ScriptRay(ScriptVector3 origin, ScriptVector3 direction)
    {
        // Script constructors are called as plain methods, so the ray starts zeroed and Ctor fills
        // it.
        OrvexEngine::Ray ray{};
        ray.Ctor(origin, direction);
        return ray;
    }
};

TEST_F(Physics2DFaceTest, TheCallsAreRegisteredUnderTheirNamesAndTheClassesAreCached)
{
    // The first signature is split over two literals, kept together by the parentheses.
    const char* const signatures[] = {
        ("OrvexEngine.Physics2D::INTERNAL_CALL_Internal_Raycast(OrvexEngine.Vector2&,OrvexEngine.Vector2&,"
         "System.Single,System.Int32,System.Single,System.Single,OrvexEngine.RaycastHit2D&)"),
        "OrvexEngine.Physics2D::INTERNAL_CALL_GetRayIntersectionAll(OrvexEngine.Ray&,System.Single,System.Int32)",
        "OrvexEngine.Collider2D::get_attachedRigidbody()",
    };
    for (const char* signature : signatures)
    {
        SCOPED_TRACE(signature);
        const std::string_view text(signature);
        // The lookup uses only the text before the parenthesis:
        // "OrvexEngine.Collider2D::get_attachedRigidbody()" becomes
        // "OrvexEngine.Collider2D::get_attachedRigidbody".
        EXPECT_NE(nullptr, Kestro::ResolveInternalCall(text.substr(0, text.find('('))));
    }
    const Physics2DScriptClasses& classes = GetPhysics2DScriptClasses();
    EXPECT_NE(nullptr, classes.collision2D);
    EXPECT_NE(nullptr, classes.raycastHit2D);
    EXPECT_NE(nullptr, classes.contactPoint2D);
}

TEST_F(Physics2DFaceTest, ScriptRaycastsReachTheWorldAndLeaveTheHitAloneOnAMiss)
{
    // Nothing in the world: the script's record stays as it was.
    ScriptHit2D hit = Physics2D::Raycast(ScriptVector2{0, 0}, ScriptVector2{0, 1}, 100.0F, -1);
    const ScriptHit2D zero{};
    // The whole record is compared byte by byte with a zeroed one, so a stray write to a single
    // field on a miss would be caught.
    EXPECT_EQ(0, std::memcmp(&zero, &hit, sizeof(hit)));

    TestCollider2D& box = Box("box", Vector3f(0, 5, 0));
    hit = Physics2D::Raycast(ScriptVector2{0, 0}, ScriptVector2{0, 3}, 100.0F, -1);
    EXPECT_EQ(Wrapper<OrvexEngine::Collider2D>(&box), hit.get_collider());
    // The box at y 5 has its lower face at y 4, and 4 of 100 units is a fraction of 0.04. The
    // direction is 3 long, so this also shows that its length does not scale the ray.
    EXPECT_NEAR(0.04F, hit.get_fraction(), 1e-5F);
    EXPECT_NEAR(4.0F, hit.get_point().y, 1e-4F);
    // The normal points back down towards the origin of the ray.
    EXPECT_NEAR(-1.0F, hit.get_normal().y, 1e-5F);
    // Out of the depth range asked for: a miss.
    hit = Physics2D::Raycast(ScriptVector2{0, 0}, ScriptVector2{0, 1}, 100.0F, -1, 1.0F, 2.0F);
    // The box sits at z 0, outside the range of 1 to 2. The variable held a hit before, but the
    // call returns a whole new record, so the old collider cannot linger.
    EXPECT_EQ(nullptr, hit.get_collider());
}

TEST_F(Physics2DFaceTest, RayIntersectionsComeAsAnArrayNeverNull)
{
    TestCollider2D& box = Box("box", Vector3f(0, 0, 5));
    // Parallel to the plane of the colliders: an empty array.
    Kestro::ArrayRef<ScriptHit2D> all =
        Physics2D::GetRayIntersectionAll(ScriptRay(ScriptVector3{-5, 0, 5}, ScriptVector3{1, 0, 0}), 100.0F, -1);
    ASSERT_TRUE(bool(all));
    EXPECT_EQ(0, all.Length());

    // The ray runs along z through the middle of the box and meets its plane at z 5. A share of an
    // infinite length would be useless, and the fraction is expected to be 5, the distance itself.
    all = Physics2D::GetRayIntersectionAll(ScriptRay(ScriptVector3{0, 0, 0}, ScriptVector3{0, 0, 1}),
                                           std::numeric_limits<float>::infinity(), -1);
    ASSERT_TRUE(bool(all));
    ASSERT_EQ(1, all.Length());
    EXPECT_EQ(Wrapper<OrvexEngine::Collider2D>(&box), all.GetAt(0).get_collider());
    EXPECT_NEAR(5.0F, all.GetAt(0).get_fraction(), 1e-4F);
}

TEST_F(Physics2DFaceTest, AttachedRigidbodyFindsTheNearestBodyAndADeadColliderRaises)
{
    Rigidbody2D& body = NewBody("body", Vector3f(0, 0, 0), b2_kinematicBody);
    // The collider sits two levels below the body, with an object in between that has no body, so
    // the search has to go past the direct parent.
    Orvex::GameObject& middle = NewObject("middle", Vector3f(0, 0, 0), body.GetGameObject().QueryTransform());
    Orvex::GameObject& leaf = NewObject("leaf", Vector3f(0, 0, 0), middle.QueryTransform());
    TestCollider2D& collider = AddCollider(leaf, TestCollider2D::kBox, Vector2f(1, 1));
    OrvexEngine::Collider2D* script = Wrapper<OrvexEngine::Collider2D>(&collider);
    ASSERT_NE(nullptr, script);
    ASSERT_NE(nullptr, Wrapper<OrvexEngine::Rigidbody2D>(&body));
    EXPECT_EQ(Wrapper<OrvexEngine::Rigidbody2D>(&body), script->get_attachedRigidbody());
    // Without fixtures the grandparent's body is found all the same.
    collider.SetEnabled(false);
    ASSERT_TRUE(collider.GetFixtures().empty());
    EXPECT_EQ(Wrapper<OrvexEngine::Rigidbody2D>(&body), script->get_attachedRigidbody());

    TestCollider2D& loose = Box("loose", Vector3f(5, 0, 0));
    // A live collider with no body above it answers null. That is kept apart from the dead
    // collider below, where the same call raises.
    EXPECT_EQ(nullptr, Wrapper<OrvexEngine::Collider2D>(&loose)->get_attachedRigidbody());

    // The collider destroyed: its wrapper is dead.
    TestCollider2D& doomed = Box("doomed", Vector3f(-5, 0, 0));
    OrvexEngine::Collider2D* dead = Wrapper<OrvexEngine::Collider2D>(&doomed);
    Orvex::GameObject& doomedObject = doomed.GetGameObject();
    // The collider was the last component added, so it has the highest index. It is taken out of
    // the game object before being destroyed, so the object, which lives on, keeps no pointer to
    // it.
    doomedObject.RemoveComponentAtIndex(doomedObject.GetComponentCount() - 1);
    DestroySingleObject(&doomed);
    Kestro::Exception* raised = Kestro::CatchExceptions([&] { dead->get_attachedRigidbody(); });
    ASSERT_NE(nullptr, raised);
    EXPECT_TRUE(raised->IsInstanceOf(Kestro::ClassOf<Kestro::NullReferenceException*>()));
}

TEST_F(Physics2DFaceTest, ACollision2DShowsTheOtherSideOfItsRecord)
{
    Rigidbody2D& body = NewBody("body", Vector3f(0, 0, 0));
    TestCollider2D& own = AddCollider(body.GetGameObject(), TestCollider2D::kBox, Vector2f(1, 1));
    TestCollider2D& wall = Box("wall", Vector3f(3, 0, 0));
    // Starts zeroed, so rigidbodyB stays null: the wall has no body. Side A is the body with its
    // own collider, side B the wall.
    ContactRecord2D record{};
    record.rigidbodyA = &body;
    record.colliderA = &own;
    record.colliderB = &wall;
    record.pointCount = 1;
    record.normal = Vector2f(1, 0);
    record.points[0] = Vector2f(2.5F, 0);
    record.relativeVelocity = Vector2f(-2, 0.5F);
    record.enabled = 1;
    // One expected view of the record: which side it shows and the signs that go with that side.
    struct Case
    {
        UInt8 flipped;
        Object* rigidbody;
        Object* collider;
        float normalX;
        float velocityX;
    };
    // Flipped 1 shows side B, the wall without a body: the normal x of 1 turns into -1 and the
    // velocity x of -2 into 2. Flipped 0 shows side A, with both values as stored.
    for (const Case& c : {Case{1, nullptr, &wall, -1.0F, 2.0F}, Case{0, &body, &own, 1.0F, -2.0F}})
    {
        // The cast makes the trace print a number; a UInt8 would be written as a character.
        SCOPED_TRACE(int(c.flipped));
        record.flipped = c.flipped;
        auto* collision = static_cast<OrvexEngine::Collision2D*>(CreateCollision2D(record));
        ASSERT_NE(nullptr, collision);
        EXPECT_EQ(static_cast<Kestro::Object*>(GetScriptingWrapper(c.rigidbody)),
                  static_cast<Kestro::Object*>(collision->get_rigidbody()));
        EXPECT_EQ(static_cast<Kestro::Object*>(GetScriptingWrapper(c.collider)),
                  static_cast<Kestro::Object*>(collision->get_collider()));
        EXPECT_FLOAT_EQ(c.velocityX, collision->get_relativeVelocity().x);
        EXPECT_TRUE(collision->get_enabled());
        Kestro::ArrayRef<OrvexEngine::ContactPoint2D> contacts(collision->get_contacts());
        ASSERT_TRUE(bool(contacts));
        ASSERT_EQ(1, contacts.Length());
        const OrvexEngine::ContactPoint2D contact = contacts.GetAt(0);
        EXPECT_FLOAT_EQ(c.normalX, contact.get_normal().x);
        // The contact point is a place in the world, so it is 2.5 from either side and takes no
        // sign change.
        EXPECT_FLOAT_EQ(2.5F, contact.get_point().x);
        EXPECT_EQ(static_cast<Kestro::Object*>(GetScriptingWrapper(c.collider)),
                  static_cast<Kestro::Object*>(contact.get_collider()));
        EXPECT_NE(contact.get_collider(), contact.get_otherCollider());
    }
}
TEST_F(Physics2DFaceTest, ScriptCollisionMethodsReceiveACollision2DOfTheOtherSide)
{
    // Gravity is off for the world, and the body's own scale is zero too, so the contact can come
    // only from the starting overlap.
    World().SetGravity(b2Vec2(0.0F, 0.0F));
    Rigidbody2D& body = NewBody("mover", Vector3f(-0.49F, 0, 0));
    body.GetBody()->SetGravityScale(0.0F);
    AddCollider(body.GetGameObject(), TestCollider2D::kBox, Vector2f(1, 1));
    // The shapes overlap from the start: the mover's right face is at -0.49 + 0.5 = 0.01 and the
    // wall's left face at 0.49 - 1 = -0.51. One step is then enough to report the contact.
    TestCollider2D& wall = Box("wall", Vector3f(0.49F, 0, 0));
    MonoScript* script = CreateMonoScriptForClass(Kestro::ClassOf<CollisionListener*>());
    auto* behaviour =
        static_cast<MonoBehaviour*>(Object::Produce(ClassID(MonoBehaviour), 0, kMemBaseObject, kCreateObjectDefault));
    // The script is set before the behaviour is added, and the check below makes sure a script
    // object exists; without one the step would have nobody to tell.
    behaviour->SetScript(PPtr<MonoScript>(script));
    body.GetGameObject().AddComponentInternal(*behaviour);
    ASSERT_NE(nullptr, behaviour->GetInstance());
    CollisionListener::Heard().clear();
    Step(1);
    // The mover's script met the wall.
    ASSERT_EQ(1U, CollisionListener::Heard().size());
    // Exactly one message is expected, and it must name the wall: the receiver hears of the other
    // collider, not its own.
    EXPECT_EQ(GetScriptingWrapper(&wall), CollisionListener::Heard()[0]);
    CollisionListener::Heard().clear();
    // CreateMonoScriptForClass made this object for the test alone, and the game objects do not
    // own it, so it is destroyed by hand.
    DestroySingleObject(script);
}
} // namespace Physics2DFaceTests

KESTRO_CLASS(Physics2DFaceTests::CollisionListener, OrvexEngine::MonoBehaviour, MonoTest::kTestImage,
             "Physics2DFaceTests", "CollisionListener")
{
    // The engine finds the method by this string, so it has to match the collision message's name
    // exactly.
    c.Method<&Physics2DFaceTests::CollisionListener::OnCollisionEnter2D>("OnCollisionEnter2D");
}
