/*
 * Checks the contact filter in two ways: by asking it directly about the first fixtures of two
 * boxes, and by stepping the world to see whether overlapping boxes really touch. The fixture
 * registers an effector class of its own, whose refusal can be switched on and which counts its
 * callbacks. Tables of cases cover body types and effector masks, while stepped scenes cover
 * ignored layers, ignored pairs and the records an effector keeps.
 */
#include "Runtime/Physics2D/ContactFilter2D.h"

#include "Runtime/Objects/Testing/ObjectModelTestEnvironment.h"
#include "Runtime/Physics2D/Testing/Physics2DTestSupport.h"

namespace ContactFilter2DTestsDetail
{
const ::testing::Environment* const s_FilterEnvironment = ObjectModelTestEnvironment::AddOnce();

// An effector that refuses every contact, or keeps them all.
class TestEffector2D : public Effector2D
{
    ORVEX_DECLARE_OBJECT_CLASS_WITH_ID(TestEffector2D, Effector2D, 311)

public:
    explicit TestEffector2D(MemoryLabel label) : Effector2D(label) {}
    static Object* Create(MemoryLabel label, ObjectCreationMode) { return ORVEX_NEW(TestEffector2D, label)(label); }
    bool RefusesContacts() const override { return refuses; }
    void OnContactBegin(EffectorContact2D&) override { ++begun; }
    void FixedStep(float) override { ++steps; }

    // Read whenever the filter asks, so a test can set it after the effector is attached.
    bool refuses = false;
    int begun = 0;
    int steps = 0;
};

class ContactFilter2DTest : public Physics2DTest
{
protected:
    // The effector class has to be known to the registry before a test adds one to a game object.
    // The derivation matrix is rebuilt so that the new class counts as derived from Effector2D.
    ContactFilter2DTest()
    {
        GetClassRegistry().RegisterClassType(TestEffector2D::kClassID, Effector2D::kClassID, "TestEffector2D",
                                             int(sizeof(TestEffector2D)), &TestEffector2D::Create, false);
        GetClassRegistry().BuildDerivationMatrix();
    }
    // Each test gets a fresh fixture that registers the class again, so the registration and its
    // place in the matrix are undone here.
    ~ContactFilter2DTest() override
    {
        GetClassRegistry().UnregisterClassType(TestEffector2D::kClassID);
        GetClassRegistry().BuildDerivationMatrix();
    }

    // A unit box on a body of the type at the position, its game object on the layer.
    TestCollider2D& Box(const char* name, const Vector3f& position, b2BodyType type, int layer, bool sensor = false)
    {
        Rigidbody2D& body = NewBody(name, position, type);
        body.GetBody()->SetGravityScale(0.0F);
        body.GetGameObject().SetLayer(layer);
        TestCollider2D* collider = static_cast<TestCollider2D*>(
            Object::Produce(TestCollider2D::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        collider->SetIsTrigger(sensor);
        body.GetGameObject().AddComponentInternal(*collider);
        return *collider;
    }

    // Needs no step, but both colliders must already have at least one fixture.
    bool ShouldCollide(TestCollider2D& a, TestCollider2D& b)
    {
        return Physics2DWorld::Get()->GetFilter().ShouldCollide(a.GetFixtures()[0], b.GetFixtures()[0]);
    }

    // The link between collider and effector is made by calling ComponentAdded by hand, after the
    // mask and the used flag are set. The reference returned lets a test adjust the effector
    // afterwards.
    TestEffector2D& AttachEffector(TestCollider2D& collider, UInt32 mask)
    {
        TestEffector2D& effector = AddComponent<TestEffector2D>(collider.GetGameObject());
        effector.SetColliderMask(true, mask);
        collider.SetUsedByEffector(true);
        collider.ComponentAdded(effector);
        return effector;
    }
};
} // namespace ContactFilter2DTestsDetail
using ContactFilter2DTestsDetail::ContactFilter2DTest;
using ContactFilter2DTestsDetail::TestEffector2D;

TEST_F(ContactFilter2DTest, BodiesThatAreNotDynamicMeetOnlyThroughASensor)
{
    struct Case
    {
        b2BodyType a;
        b2BodyType b;
        bool sensor;
        bool collide;
    };
    const Case cases[] = {
        {b2_staticBody, b2_kinematicBody, false, false}, {b2_kinematicBody, b2_kinematicBody, false, false},
        {b2_staticBody, b2_kinematicBody, true, true},   {b2_kinematicBody, b2_kinematicBody, true, true},
        {b2_dynamicBody, b2_staticBody, false, true},    {b2_dynamicBody, b2_kinematicBody, false, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.a << " " << c.b << " " << c.sensor);
        // Only the first box is made a sensor: one sensor in the pair is enough to lift the demand
        // for a dynamic body.
        TestCollider2D& a = Box("a", Vector3f(0, 0, 0), c.a, 0, c.sensor);
        TestCollider2D& b = Box("b", Vector3f(0.5F, 0, 0), c.b, 0);
        EXPECT_EQ(c.collide, ShouldCollide(a, b));
        // The bodies are removed so that the next row starts without boxes at the same place.
        a.GetAttachedRigidbody(1)->DestroyBody();
        b.GetAttachedRigidbody(1)->DestroyBody();
    }
}

TEST_F(ContactFilter2DTest, LayersSetToIgnoreEachOtherNeverTouchAndAnIgnoredPairTouchesAgainWhenCleared)
{
    TestCollider2D& a = Box("a", Vector3f(0, 0, 0), b2_dynamicBody, 3);
    TestCollider2D& b = Box("b", Vector3f(0.8F, 0, 0), b2_dynamicBody, 5);
    Settings().IgnoreLayerCollision(3, 5, true);
    // The boxes are 0.8 apart and 1 wide, so they overlap by 0.2; only the layer rule keeps them
    // from touching.
    Step(3);
    EXPECT_FALSE(Touching(a, b));
    EXPECT_TRUE(Settings().GetIgnoreLayerCollision(5, 3));

    Settings().IgnoreLayerCollision(3, 5, false);
    // The layers are allowed again first, so from here on the ignored pair alone prevents contact.
    // It is set as (b, a) and looked up as (a, b), because the order does not matter.
    Manager().SetPairIgnored(b, a, true);
    EXPECT_TRUE(Manager().IsIgnoredPair(&a, &b));
    EXPECT_FALSE(Manager().IsIgnoredPair(&a, &a));
    EXPECT_FALSE(Manager().IsIgnoredPair(&a, nullptr));
    Step(3);
    EXPECT_FALSE(Touching(a, b));

    Manager().SetPairIgnored(a, b, false);
    // Puts both boxes back at their starting distance, so that the overlap is certain when the
    // pair is allowed to meet.
    a.GetFirstFixtureBody()->SetTransform(b2Vec2(0, 0), 0);
    b.GetFirstFixtureBody()->SetTransform(b2Vec2(0.8F, 0), 0);
    Step(1);
    EXPECT_TRUE(Touching(a, b));
}

TEST_F(ContactFilter2DTest, AnEffectorsColliderMaskDecidesInPlaceOfTheLayerMatrix)
{
    struct Case
    {
        const char* name;
        int otherLayer;
        b2BodyType otherType;
        UInt32 mask;
        bool refuses;
        bool ignoreLayers;
        bool collide;
    };
    // Every layer bit is set in the static and refusing rows, so their refusals come from the body
    // type and from the effector. In the row outside the mask, 1 << 2 is 4 and layer 4 needs bit
    // 16, which share nothing.
    const Case cases[] = {
        {"in the mask", 4, b2_dynamicBody, 1U << 4, false, false, true},
        {"layer matrix ignored", 4, b2_dynamicBody, 1U << 4, false, true, true},
        {"outside the mask", 4, b2_dynamicBody, 1U << 2, false, false, false},
        {"static other", 4, b2_staticBody, 0xFFFFFFFF, false, false, false},
        {"kinematic other", 4, b2_kinematicBody, 0xFFFFFFFF, false, false, true},
        {"refusing effector", 4, b2_dynamicBody, 0xFFFFFFFF, true, false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Set for each row, true or false, because the setting would otherwise carry over from the
        // row before.
        Settings().IgnoreLayerCollision(1, c.otherLayer, c.ignoreLayers);
        TestCollider2D& self = Box("self", Vector3f(0, 0, 0), b2_dynamicBody, 1);
        TestCollider2D& other = Box("other", Vector3f(0.5F, 0, 0), c.otherType, c.otherLayer);
        AttachEffector(self, c.mask).refuses = c.refuses;
        EXPECT_EQ(c.collide, ShouldCollide(self, other));
        // Box2D may pass the fixtures in either order, so the effector has to be found on the
        // second one as well.
        EXPECT_EQ(c.collide, ShouldCollide(other, self));
        self.GetAttachedRigidbody(1)->DestroyBody();
        other.GetAttachedRigidbody(1)->DestroyBody();
    }
}

TEST_F(ContactFilter2DTest, AnEffectorKeepsTheContactsOfItsCollidersWhileTheyLastAndStepsWhileItHasAny)
{
    TestCollider2D& self = Box("self", Vector3f(0, 0, 0), b2_dynamicBody, 0);
    TestCollider2D& other = Box("other", Vector3f(0.8F, 0, 0), b2_dynamicBody, 0);
    TestEffector2D& effector = AttachEffector(self, 0xFFFFFFFF);
    Step(1);
    // Only one collider has an effector, so the contact yields one record, not one for each
    // direction.
    ASSERT_EQ(1u, effector.GetContacts().size());
    const EffectorContact2D& record = effector.GetContacts()[0];
    EXPECT_EQ(&self, record.collider);
    EXPECT_EQ(&other, record.otherCollider);
    EXPECT_EQ(self.GetFirstFixtureBody(), record.body);
    // Which fixture is A is Box2D's choice; the flag only has to agree with it.
    EXPECT_EQ(record.isFixtureA, record.contact->GetFixtureA() == record.fixture);
    EXPECT_EQ(1, effector.begun);
    Step(1);
    // The effector had no contact yet when the first step began, so only the second step counts.
    EXPECT_EQ(1, effector.steps);

    // Removing any effector clears the link; the contact ends with the other collider's fixtures.
    other.SetEnabled(false);
    // Disabling the collider ends the contact at once, without a step, and takes the record with
    // it. The reference to that record taken above must not be used after this point.
    EXPECT_TRUE(effector.GetContacts().empty());
    Step(1);
    // The count stays at 1 although the world stepped again, because an effector without contacts
    // is left out.
    EXPECT_EQ(1, effector.steps);
    self.ComponentRemoved(effector);
    EXPECT_EQ(nullptr, self.GetAttachedEffector());
}
