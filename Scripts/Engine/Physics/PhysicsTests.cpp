/*
 * These tests drive the 3D physics script classes from the script side and check the results
 * against the engine's colliders and bodies. A case builds colliders with NewBox, takes their
 * script wrappers through Wrapper, calls a script method and compares wrappers, distances or
 * raised exceptions. Later cases feed in a hand-made contact report, then run real simulation
 * steps with a recording script attached. Game objects are held in the base fixture's
 * m_GameObjects list, so a case that destroys one early also takes it out of that list. The script
 * recorder at the end is bound to a script class by the block that closes the code.
 */
#include "Scripts/Engine/Physics/Physics.h"

#include "Platform/Kestro/ClassBuilder.h"
#include "Platform/Kestro/Exception.h"
#include "Platform/Kestro/InternalCalls.h"
#include "Runtime/Core/Modules/ModuleInterfaces.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/Mono/Testing/BridgeTestEnvironment.h"
#include "Runtime/Mono/Testing/MonoTestSupport.h"
#include "Runtime/Physics/PhysicsModule.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Runtime/Physics/SimulationEvents.h"
#include "Runtime/Physics/Testing/PhysicsTestSupport.h"
#include "Scripts/Engine/Core/Behaviours.h"
#include "Scripts/Engine/Physics/OrvexEnginePhysicsBindings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace PhysicsFaceTests
{
// Set during static initialisation, because gtest wants its environments added before the tests
// are run.
const ::testing::Environment* const s_Environment = BridgeTestEnvironment::AddOnce();

using OrvexEngine::Physics;
using OrvexEngine::QueryTriggerInteraction;
using ScriptVector3 = OrvexEngine::Vector3;
using ScriptHit = OrvexEngine::RaycastHit;

// The script manager is a member, so it is built after the PhysicsTest base and destroyed before
// it: wrappers exist only while the physics side of the fixture is there.
class PhysicsFaceTest : public PhysicsTest
{
protected:
    // The engine's script assembly, loaded as at start-up (the class list is filled then).
    MonoTest::ScopedMonoManager m_Mono{"OrvexEngine.dll"};

    // The cast is unchecked, so the caller must name the wrapper's own script class or a base of
    // it. A null wrapper stays null, which lets tests compare the result directly.
    template<typename T>
    static T* Wrapper(Object* object)
    {
        return static_cast<T*>(GetScriptingWrapper(object));
    }
};

TEST_F(PhysicsFaceTest, TheCallsAreRegisteredUnderTheirNames)
{
    const char* const signatures[] = {
        "OrvexEngine.Physics::INTERNAL_CALL_RaycastAll(OrvexEngine.Vector3&,OrvexEngine.Vector3&,System.Single,"
        "System.Int32,OrvexEngine.QueryTriggerInteraction)",
        "OrvexEngine.Physics::INTERNAL_CALL_Internal_Raycast(OrvexEngine.Vector3&,OrvexEngine.Vector3&,"
        "OrvexEngine.RaycastHit&,System.Single,System.Int32,OrvexEngine.QueryTriggerInteraction)",
        "OrvexEngine.Collider::get_attachedRigidbody()",
        "OrvexEngine.Collider::INTERNAL_get_bounds(OrvexEngine.Bounds&)",
        "OrvexEngine.BoxCollider::INTERNAL_set_size(OrvexEngine.Vector3&)",
        "OrvexEngine.Rigidbody::get_mass()",
        "OrvexEngine.Rigidbody::INTERNAL_CALL_MovePosition(OrvexEngine.Rigidbody,OrvexEngine.Vector3&)",
    };
    // Each signature is cut at its first parenthesis before the lookup:
    // "OrvexEngine.Rigidbody::get_mass()" is resolved as "OrvexEngine.Rigidbody::get_mass". The
    // parameter lists are therefore not checked here, only the names.
    for (const char* signature : signatures)
    {
        SCOPED_TRACE(signature);
        const std::string_view text(signature);
        // Registered under the text before the parameter list.
        EXPECT_NE(nullptr, Kestro::ResolveInternalCall(text.substr(0, text.find('('))));
    }
    const PhysicsModuleClassList& classes = GetPhysicsModuleClassListCached();
    EXPECT_NE(nullptr, classes.raycastHit);
    EXPECT_NE(nullptr, classes.collision);
    EXPECT_NE(nullptr, classes.contactPoint);
    EXPECT_NE(nullptr, classes.controllerColliderHit);
    // The cloth pair is the one class in this list expected to be absent, so code using the list
    // has to allow for null entries.
    EXPECT_EQ(nullptr, classes.clothSphereColliderPair);
}

TEST_F(PhysicsFaceTest, RaycastsNormaliseTheDirectionAndGiveTheColliderWrapper)
{
    BoxCollider* box = NewBox("tile", Vector3f(0, 0, 5));
    const ScriptVector3 origin{0, 0, 0};

    ScriptHit hit{};
    // The direction is 10 long, yet the distance must come out in world units: the box is centred
    // at z 5 with a half depth of 0.5, so its near face lies at 4.5.
    ASSERT_TRUE(Physics::Raycast(origin, ScriptVector3{0, 0, 10}, hit));
    EXPECT_FLOAT_EQ(4.5F, hit.get_distance());
    EXPECT_EQ(Wrapper<OrvexEngine::Collider>(box), hit.get_collider());
    EXPECT_FLOAT_EQ(4.5F, hit.get_point().z);

    // A direction too short to have one: false, and the record's collider cleared.
    EXPECT_FALSE(Physics::Raycast(origin, ScriptVector3{0, 0, 0}, hit));
    // The same record still held the box from the first ray, so a null here shows that the failed
    // call wrote to it instead of leaving the old hit behind.
    EXPECT_EQ(nullptr, hit.get_collider());
    EXPECT_FALSE(Physics::Raycast(origin, ScriptVector3{0, 0, 1e-6F}, hit));

    // The short overloads: distance, default mask (layer 2 is left out) and trigger mode.
    EXPECT_TRUE(Physics::Raycast(origin, ScriptVector3{0, 0, 1}));
    // The ray ends at 4.0, half a unit short of the face at 4.5.
    EXPECT_FALSE(Physics::Raycast(origin, ScriptVector3{0, 0, 1}, 4.0F));
    // This box stands alone at x 3, so the two rays from there differ only in their mask. A mask
    // of -1 has every bit set and so takes in layer 2 as well.
    NewBox("ignored", Vector3f(3, 0, 5), Vector3f(1, 1, 1), 2);
    const ScriptVector3 aside{3, 0, 0};
    EXPECT_FALSE(Physics::Raycast(aside, ScriptVector3{0, 0, 1}));
    EXPECT_TRUE(Physics::Raycast(aside, ScriptVector3{0, 0, 1}, hit, 10.0F, -1));
    // From here the box is a trigger, and the mask and distance stay equal in both calls, so the
    // trigger mode alone decides between miss and hit.
    box->SetIsTrigger(true);
    EXPECT_FALSE(Physics::Raycast(origin, ScriptVector3{0, 0, 1}, hit, 10.0F, -1, QueryTriggerInteraction::Ignore));
    EXPECT_TRUE(Physics::Raycast(origin, ScriptVector3{0, 0, 1}, hit, 10.0F, -1, QueryTriggerInteraction::Collide));
}

TEST_F(PhysicsFaceTest, RaycastAllGivesAnArrayNeverNull)
{
    BoxCollider* near = NewBox("near", Vector3f(0, 0, 5));
    BoxCollider* far = NewBox("far", Vector3f(0, 0, 10));
    OrvexEngine::Ray ray{};
    // The script struct's constructor is an ordinary method here, so the ray is zeroed first and
    // then filled by an explicit Ctor call.
    ray.Ctor(ScriptVector3{0, 0, 0}, ScriptVector3{0, 0, 3});
    Kestro::ArrayRef<ScriptHit> hits = Physics::RaycastAll(ray);
    ASSERT_EQ(2, hits.Length());
    // Compared as sets, since the order of the hits is not part of what this test promises.
    // Callers that need the nearest hit must not read it from index 0 on the strength of this
    // case.
    std::set<OrvexEngine::Collider*> colliders{hits.GetAt(0).get_collider(), hits.GetAt(1).get_collider()};
    EXPECT_EQ(
        (std::set<OrvexEngine::Collider*>{Wrapper<OrvexEngine::Collider>(near), Wrapper<OrvexEngine::Collider>(far)}),
        colliders);

    // This ray runs along x at z 0 and passes both boxes. No hits must still give a real array of
    // length 0, so scripts can loop over the result without a null check; a zero direction gives
    // the same.
    Kestro::ArrayRef<ScriptHit> none = Physics::RaycastAll(ScriptVector3{0, 0, 0}, ScriptVector3{1, 0, 0}, 100.0F, -1);
    ASSERT_TRUE(bool(none));
    EXPECT_EQ(0, none.Length());
    EXPECT_EQ(0, Physics::RaycastAll(ScriptVector3{0, 0, 0}, ScriptVector3{0, 0, 0}, 100.0F, -1).Length());
}

TEST_F(PhysicsFaceTest, SetSizeMovesTheBoxThatRaysHit)
{
    BoxCollider* box = NewBox("tile", Vector3f(0, 0, 10));
    auto* scriptBox = Wrapper<OrvexEngine::BoxCollider>(box);
    const ScriptVector3 origin{0, 0, 0};
    const ScriptVector3 forward{0, 0, 1};
    ScriptHit hit{};
    // With a depth of 1 around z 10 the near face is at 9.5. No simulation step runs between the
    // size changes below and the rays, so a new size has to reach the queries at once.
    ASSERT_TRUE(Physics::Raycast(origin, forward, hit));
    EXPECT_FLOAT_EQ(9.5F, hit.get_distance());

    // Grown to 4 deep, the near face comes 1.5 closer; a ray beside the old box now hits too.
    scriptBox->set_size(ScriptVector3{4, 4, 4});
    ASSERT_TRUE(Physics::Raycast(origin, forward, hit));
    EXPECT_FLOAT_EQ(8.0F, hit.get_distance());
    // At x 1.5 the ray lies outside the old half width of 0.5 but inside the new one of 2, so this
    // hit proves the width changed along with the depth.
    EXPECT_TRUE(Physics::Raycast(ScriptVector3{1.5F, 0, 0}, forward));
    // Shrunk, the ray beside it misses again.
    scriptBox->set_size(ScriptVector3{1, 1, 1});
    EXPECT_FALSE(Physics::Raycast(ScriptVector3{1.5F, 0, 0}, forward));
}

TEST_F(PhysicsFaceTest, CollisionRecordsPreferTheLiveBodyElseTheCollider)
{
    BoxCollider* tile = NewBox("tile", Vector3f(0, 0, 0));
    // Any component stands in for the body: the records only ask for its transform and game object.
    BoxCollider* body = NewBox("body", Vector3f(5, 0, 0));
    // NewBox puts its game object at the end of the list, so the last entry is the body's until
    // another box is made.
    Orvex::GameObject* bodyObject = m_GameObjects.back();
    auto* collision =
        static_cast<OrvexEngine::Collision*>(Kestro::Object::New(Kestro::ClassOf<OrvexEngine::Collision*>()));
    collision->m_Collider = Wrapper<OrvexEngine::Collider>(tile);
    // The wrapper is a collider's and not related to Rigidbody by a cast the compiler would
    // accept, hence reinterpret_cast. Only calls that work on any component may go through this
    // field in the test.
    collision->m_Rigidbody = reinterpret_cast<OrvexEngine::Rigidbody*>(Wrapper<OrvexEngine::Collider>(body));
    collision->m_RelativeVelocity = ScriptVector3{1, 2, 3};
    collision->m_Contacts = Kestro::ArrayRef<OrvexEngine::ContactPoint>::New(2);
    // Element 0 keeps its zeroed value and only element 1 is filled, so the enumerator check below
    // can tell the second contact from the first by its x of 7.
    collision->m_Contacts.SetAt(1, OrvexEngine::ContactPoint{{7, 8, 9}, {0, 1, 0}, 1, 2});

    EXPECT_EQ(Wrapper<OrvexEngine::GameObject>(bodyObject), collision->get_gameObject());
    EXPECT_EQ(Wrapper<OrvexEngine::Collider>(body), static_cast<Kestro::Object*>(collision->get_other()));
    // The total force reads as zero although a relative velocity is set, while the impact velocity
    // is that relative velocity: y is 2 from {1, 2, 3}.
    EXPECT_EQ(0.0F, collision->get_forceTotal().x);
    EXPECT_EQ(2.0F, collision->get_velocityOfImpact().y);
    // The references are compared, not the contents: get_contacts must hand out the stored array
    // itself and no copy.
    EXPECT_EQ(collision->m_Contacts.Get(), collision->get_contacts().Get());
    Kestro::IEnumerator* contacts = collision->GetEnumerator();
    // The interface pointer is turned back into an object before the downcast, as the two need not
    // share an address. Two MoveNext calls reach index 1, and the third must report the end of the
    // two-element array.
    auto* enumerator = static_cast<OrvexEngine::ContactEnumerator*>(Kestro::AsObject(contacts));
    ASSERT_TRUE(enumerator->MoveNext());
    ASSERT_TRUE(enumerator->MoveNext());
    EXPECT_EQ(7.0F, Kestro::UnboxAs<OrvexEngine::ContactPoint>(enumerator->get_Current()).m_Point.x);
    EXPECT_FALSE(enumerator->MoveNext());

    // The body destroyed: its dead wrapper counts as null, and the collider answers.
    m_GameObjects.pop_back();
    // The entry is taken off the list before the object is destroyed, so the fixture is not left
    // with a pointer to a dead object. The tile's game object is now the last entry, which the
    // next check uses.
    DestroyTestHierarchy(bodyObject);
    EXPECT_EQ(Wrapper<OrvexEngine::GameObject>(m_GameObjects.back()), collision->get_gameObject());
    EXPECT_EQ(Wrapper<OrvexEngine::Collider>(tile), static_cast<Kestro::Object*>(collision->get_other()));

    // Neither set, or no contacts: the null-reference error.
    collision->m_Collider = nullptr;
    // m_Rigidbody still holds the dead wrapper. As that counts as null, clearing the collider is
    // enough to leave the record with neither.
    collision->m_Contacts = nullptr;
    // Both calls run while the list is built, each with its own catch, so the first exception does
    // not keep the second call from being tested.
    for (Kestro::Exception* raised : {Kestro::CatchExceptions([&] { collision->get_transform(); }),
                                      Kestro::CatchExceptions([&] { collision->GetEnumerator(); })})
    {
        ASSERT_NE(nullptr, raised);
        EXPECT_TRUE(raised->IsInstanceOf(Kestro::ClassOf<Kestro::NullReferenceException*>()));
    }

    auto* controllerHit = static_cast<OrvexEngine::ControllerColliderHit*>(
        Kestro::Object::New(Kestro::ClassOf<OrvexEngine::ControllerColliderHit*>()));
    // The flag is stored as a number: setting true writes exactly 1, while reading treats another
    // nonzero value, such as the 5 below, as true as well.
    controllerHit->set_push(true);
    EXPECT_EQ(1, controllerHit->m_Push);
    controllerHit->m_Push = 5;
    EXPECT_TRUE(controllerHit->get_push());
    // Without a collider the hit has nothing to take a game object from, so the call raises. Once
    // the tile is set the call answers, and the missing rigidbody is a plain null, not an error.
    EXPECT_NE(nullptr, Kestro::CatchExceptions([&] { controllerHit->get_gameObject(); }));
    controllerHit->m_Collider = Wrapper<OrvexEngine::Collider>(tile);
    EXPECT_EQ(nullptr, controllerHit->get_rigidbody());
    EXPECT_EQ(Wrapper<OrvexEngine::GameObject>(m_GameObjects.back()), controllerHit->get_gameObject());
}

TEST_F(PhysicsFaceTest, ColliderCallsReachTheColliderAndRaiseWhenItIsGone)
{
    BoxCollider* box = NewBox("tile", Vector3f(1, 2, 3));
    auto* scriptBox = Wrapper<OrvexEngine::BoxCollider>(box);
    scriptBox->set_size(ScriptVector3{4, 6, 8});
    EXPECT_EQ(Vector3f(4, 6, 8), box->GetSize());
    // The bounds hold half sizes: a depth of 8 around z 3 gives a centre of 3 and an extent of 4.
    const OrvexEngine::Bounds bounds = scriptBox->get_bounds();
    EXPECT_FLOAT_EQ(3.0F, bounds.m_Center.z);
    EXPECT_FLOAT_EQ(4.0F, bounds.m_Extents.z);
    EXPECT_EQ(nullptr, scriptBox->get_attachedRigidbody());

    // The collider destroyed: its wrapper is dead.
    Orvex::GameObject* gameObject = m_GameObjects.back();
    // The list is emptied first, as this was its only object. scriptBox stays a valid script
    // object after the destruction; only its link to the engine's collider is gone, so a call
    // raises instead of reaching freed memory.
    m_GameObjects.clear();
    DestroyTestHierarchy(gameObject);
    Kestro::Exception* raised = Kestro::CatchExceptions([&] { scriptBox->set_size(ScriptVector3{1, 1, 1}); });
    ASSERT_NE(nullptr, raised);
    EXPECT_TRUE(raised->IsInstanceOf(Kestro::ClassOf<Kestro::NullReferenceException*>()));
    EXPECT_NE(nullptr, Kestro::CatchExceptions([&] { scriptBox->get_bounds(); }));
}
TEST_F(PhysicsFaceTest, ARigidbodyIsRealToScriptsAndItsCallsReachTheBody)
{
    // The last argument leaves the game object inactive, so the rigidbody can be given its
    // defaults and added before Activate brings both components up together.
    BoxCollider* box = NewBox("body", Vector3f(0, 5, 0), Vector3f(1, 1, 1), 0, false);
    Rigidbody* body =
        static_cast<Rigidbody*>(Object::Produce(ClassID(Rigidbody), 0, kMemBaseObject, kCreateObjectDefault));
    body->InitializeDefaults();
    box->GetGameObject().AddComponentInternal(*body);
    box->GetGameObject().Activate();

    OrvexEngine::Rigidbody* script = Wrapper<OrvexEngine::Rigidbody>(body);
    ASSERT_NE(nullptr, script);
    // Both routes must lead to the same wrapper object, so scripts can compare bodies by
    // reference.
    EXPECT_EQ(script, Wrapper<OrvexEngine::Collider>(box)->get_attachedRigidbody());
    // A mass of zero is not stored as given: it is raised to the lower limit of 1e-7.
    script->set_mass(0.0F);
    EXPECT_FLOAT_EQ(1e-7F, script->get_mass());
    script->set_velocity(ScriptVector3{1, 2, 3});
    EXPECT_FLOAT_EQ(2.0F, script->get_velocity().y);
    EXPECT_TRUE(script->get_useGravity());
    // The body has to be kinematic before MovePosition, since PhysX keeps a target pose only for
    // kinematic actors. No step has run yet, so the move is read from that pending target, with y
    // 7, and not from the body's position.
    script->set_isKinematic(true);
    EXPECT_TRUE(body->GetIsKinematic());
    script->MovePosition(ScriptVector3{0, 7, 0});
    physx::PxTransform target;
    ASSERT_TRUE(body->GetActor()->getKinematicTarget(target));
    EXPECT_FLOAT_EQ(7.0F, target.p.y);
}
TEST_F(PhysicsFaceTest, CollisionMessagesGiveScriptsTheReceivingSidesCollision)
{
    BoxCollider* a = NewBox("a", Vector3f(0, 0, 0));
    BoxCollider* b = NewBox("b", Vector3f(0, 1, 0));
    // Both points name a first and b second, with the normal pointing down. The receiving side is
    // b, so its script must see the normal as +1 and the two collider ids swapped.
    const ContactPointRecord points[] = {{a, b, Vector3f(1, 0.5F, 0), Vector3f(0, -1, 0)},
                                         {a, b, Vector3f(2, 0.5F, 0), Vector3f(0, -1, 0)}};
    ContactReport report{0x4, 1, nullptr, nullptr, a, b, Vector3f(0, -4, 0), Vector3f(0, 3, 0), 0, 2, points};
    const bool published = GetIPhysics() != nullptr;
    // The module is made only when none is published, and the same flag decides at the end whether
    // to destroy it, so a module belonging to someone else is left alone.
    if (!published)
        CreatePhysicsModule();
    auto* collision = static_cast<OrvexEngine::Collision*>(GetIPhysics()->CreateScriptCollision(&report));
    ASSERT_NE(nullptr, collision);
    // Side 1 sees collider 0 with the stored velocity and negated normals.
    EXPECT_EQ(Wrapper<OrvexEngine::Collider>(a), collision->get_collider());
    // The report names no bodies, so the rigidbody is null and the collider alone identifies the
    // other side.
    EXPECT_EQ(nullptr, collision->get_rigidbody());
    EXPECT_EQ(3.0F, collision->get_relativeVelocity().y);
    // Unlike the normals, the impulse comes through with its sign unchanged: -4 in the report and
    // -4 in the script.
    EXPECT_EQ(-4.0F, collision->get_impulse().y);
    ASSERT_EQ(2, collision->get_contacts().Length());
    const OrvexEngine::ContactPoint second = collision->get_contacts().GetAt(1);
    EXPECT_EQ(2.0F, second.m_Point.x);
    EXPECT_EQ(1.0F, second.m_Normal.y);
    EXPECT_EQ(b->GetInstanceID(), second.m_ThisColliderInstanceID);
    EXPECT_EQ(a->GetInstanceID(), second.m_OtherColliderInstanceID);
    if (!published)
        DestroyPhysicsModule();
}

// A script that notes each collision message with the name of the collider it met.
struct CollisionRecorder : OrvexEngine::MonoBehaviour
{
    // The list is a function-local static shared by all recorder instances, and it outlives a
    // test. A test must clear it before the steps it wants to observe.
    static std::vector<std::string>& Heard()
    {
        static std::vector<std::string> heard;
        return heard;
    }
    static void Note(const char* message, OrvexEngine::Collision* collision)
    {
        ::Collider* other = collision != nullptr && collision->get_collider() != nullptr
                                ? ScriptingReference<::Collider>::GetNative(collision->get_collider())
                                : nullptr;
        // A message without a collision or collider is still recorded, with empty parentheses:
        // "Enter()" against "Enter(ground)". A lost collider thus shows up as a wrong text and not
        // as a missing entry.
        Heard().push_back(std::string(message) + "(" + (other != nullptr ? other->GetGameObject().GetName() : "") +
                          ")");
    }
    void OnCollisionEnter(OrvexEngine::Collision* collision) { Note("Enter", collision); }
    void OnCollisionStay(OrvexEngine::Collision* collision) { Note("Stay", collision); }
    void OnCollisionExit(OrvexEngine::Collision* collision) { Note("Exit", collision); }
};

// The test image is loaded next to the engine's assembly because CollisionRecorder is bound to a
// class in that image.
class PhysicsScriptTest : public PhysicsTest
{
protected:
    MonoTest::ScopedMonoManager m_Mono{{"OrvexEngine.dll", MonoTest::kTestImage}};
};

// A body dropped on the ground: its script hears Enter once, Stay while it rests and Exit once it is
// lifted off, each with the ground's collider, from the steps themselves.
TEST_F(PhysicsScriptTest, AScriptHearsEnterStayAndExitFromRealSteps)
{
    // The physics module turns contact reports into the scripts' collisions.
    const bool published = GetIPhysics() != nullptr;
    if (!published)
        CreatePhysicsModule();
    // Centred at y -0.5 with a height of 1, the ground has its top at y 0. The box starts with its
    // underside at 1.5 and so has to fall before it touches.
    NewBox("ground", Vector3f(0, -0.5F, 0), Vector3f(20, 1, 20));
    BoxCollider* box = NewBox("box", Vector3f(0, 2, 0), Vector3f(1, 1, 1), 0, false);
    Orvex::GameObject& gameObject = box->GetGameObject();
    Rigidbody* body =
        static_cast<Rigidbody*>(Object::Produce(ClassID(Rigidbody), 0, kMemBaseObject, kCreateObjectDefault));
    body->InitializeDefaults();
    gameObject.AddComponentInternal(*body);
    MonoScript* script = CreateMonoScriptForClass(Kestro::ClassOf<CollisionRecorder*>());
    auto* behaviour =
        static_cast<MonoBehaviour*>(Object::Produce(ClassID(MonoBehaviour), 0, kMemBaseObject, kCreateObjectDefault));
    // The behaviour needs its script before it joins the game object and is activated; the check
    // on GetInstance below confirms that a script object was made.
    behaviour->SetScript(PPtr<MonoScript>(script));
    gameObject.AddComponentInternal(*behaviour);
    gameObject.Activate();
    ASSERT_NE(nullptr, behaviour->GetInstance());
    CollisionRecorder::Heard().clear();

    for (int step = 0; step < 60; ++step)
        Manager().FixedSimulate();
    // A copy, so the list can be cleared for the next phase. The size check comes before front(),
    // which must not be called on an empty vector.
    std::vector<std::string> heard = CollisionRecorder::Heard();
    ASSERT_GE(heard.size(), 10U);
    EXPECT_EQ("Enter(ground)", heard.front());
    for (size_t i = 1; i < heard.size(); ++i)
        EXPECT_EQ("Stay(ground)", heard[i]) << i;

    CollisionRecorder::Heard().clear();
    // At y 5 the underside is at 4.5, clear of the ground. Two steps are run and the whole list
    // compared, so a second Exit or a late Stay would fail the test.
    body->SetPosition(Vector3f(0, 5, 0));
    Manager().FixedSimulate();
    Manager().FixedSimulate();
    EXPECT_EQ((std::vector<std::string>{"Exit(ground)"}), CollisionRecorder::Heard());
    CollisionRecorder::Heard().clear();
    DestroyTestHierarchy(&gameObject);
    // The object is already destroyed, so its address is only compared and never followed. The
    // script asset goes after the behaviour that refers to it.
    m_GameObjects.erase(std::find(m_GameObjects.begin(), m_GameObjects.end(), &gameObject));
    DestroySingleObject(script);
    if (!published)
        DestroyPhysicsModule();
}
} // namespace PhysicsFaceTests

KESTRO_CLASS(PhysicsFaceTests::CollisionRecorder, OrvexEngine::MonoBehaviour, MonoTest::kTestImage, "PhysicsFaceTests",
             "CollisionRecorder")
{
    // The strings are the method names the script class shows to the engine. They must stay the
    // exact message names, or the recorder would hear nothing.
    c.Method<&PhysicsFaceTests::CollisionRecorder::OnCollisionEnter>("OnCollisionEnter");
    c.Method<&PhysicsFaceTests::CollisionRecorder::OnCollisionStay>("OnCollisionStay");
    c.Method<&PhysicsFaceTests::CollisionRecorder::OnCollisionExit>("OnCollisionExit");
}
