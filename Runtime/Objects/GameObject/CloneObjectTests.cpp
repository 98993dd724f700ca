/*
 * Clones a small scene through InstantiateObject and InstantiateObjectAt and checks the names,
 * hierarchy, references, activation and placement of the copies. The fixture builds three nested
 * game objects and one asset before a test runs. Its destructor destroys what stands in m_Made, so
 * a test hands its copies over there as soon as it knows they exist. The references run up, down
 * and out of the hierarchy, which tells a remapped link from one left alone.
 */
#include "Runtime/Objects/GameObject/CloneObject.h"

#include "Runtime/Core/Math/MathUtility.h"
#include "Runtime/Objects/BaseClasses/ClassRegistry.h"
#include "Runtime/Objects/BaseClasses/TextAsset.h"
#include "Runtime/Objects/GameObject/GameObject.h"
#include "Runtime/Objects/Testing/ObjectTestSupport.h"
#include "Runtime/Objects/Testing/SceneTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace CloneObjectTests
{
// Ship -> Turret -> Barrel, each with a transform and a component holding one reference: the
// turret's to the ship's component, the barrel's to an asset outside the hierarchy, the ship's to
// the barrel's game object.
class CloneObjectTest : public ::testing::Test
{
protected:
    CloneObjectTest()
    {
        ReferencingComponent::Register();
        // Rebuilt whenever the set of registered classes changes, here and after the unregistering
        // in the destructor, so that derivation tests match the classes that exist.
        GetClassRegistry().BuildDerivationMatrix();
    }
    ~CloneObjectTest() override
    {
        // The objects go before their class is unregistered below, because these hierarchies still
        // hold ReferencingComponent instances.
        for (Object* object : m_Made)
        {
            if (Orvex::GameObject* gameObject = CastObjectTo<Orvex::GameObject>(object))
                DestroyTestHierarchy(gameObject);
            else
                DestroySingleObject(object);
        }
        GetClassRegistry().UnregisterClassType(ReferencingComponent::kClassID);
        GetClassRegistry().BuildDerivationMatrix();
    }

    void SetUp() override
    {
        m_Asset = static_cast<TextAsset*>(Object::Produce(ClassID(TextAsset), 0, kMemBaseObject, kCreateObjectDefault));
        m_Asset->SetName("outside");
        m_Made.push_back(m_Asset);
        m_Ship = Make("Ship", nullptr);
        m_Turret = Make("Turret", m_Ship);
        m_Barrel = Make("Barrel", m_Turret);
        // The targets are set once the three game objects exist, since the ship's reference points
        // down to the barrel, which is made last.
        Referencing(m_Turret).m_Target = &Referencing(m_Ship);
        Referencing(m_Barrel).m_Target = m_Asset;
        Referencing(m_Ship).m_Target = m_Barrel;
        // Set after the parenting, which keeps world values and would otherwise recompute these
        // local ones. No part is an identity value, so a copy that lost its position, rotation or
        // scale would differ.
        m_Turret->QueryTransform()->SetLocalTRS(Vector3f(1.0F, 2.0F, 3.0F),
                                                AxisAngleToQuaternion(Vector3f(0.0F, 1.0F, 0.0F), 0.5F),
                                                Vector3f(2.0F, 2.0F, 2.0F));
        // Only the root is listed: the turret and the barrel go with the ship's hierarchy, and
        // entries of their own would have them destroyed twice.
        m_Made.push_back(m_Ship);
        // Drops what building the source scene logged, leaving a test with the hooks its own
        // cloning triggers.
        TestHookLog().clear();
    }

    static Orvex::GameObject* Make(const char* name, Orvex::GameObject* father)
    {
        Orvex::GameObject* gameObject = NewTestGameObject(name);
        ReferencingComponent* component = static_cast<ReferencingComponent*>(
            Object::Produce(ReferencingComponent::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        // Joins through the full path, so the component is linked and post-loaded before the game
        // object gets its father.
        gameObject->AddComponentInternal(*component);
        if (father != nullptr)
            gameObject->QueryTransform()->SetParent(father->QueryTransform(), Transform::kWorldValuesStay);
        return gameObject;
    }

    static ReferencingComponent& Referencing(Orvex::GameObject* gameObject)
    {
        // The game object must carry the component: the result of the query is dereferenced
        // unchecked.
        return *static_cast<ReferencingComponent*>(gameObject->QueryComponentExact(ReferencingComponent::kClassID));
    }

    // The first child's game object; the caller must know that there is a child.
    static Orvex::GameObject* ChildOf(Orvex::GameObject* gameObject)
    {
        return gameObject->QueryTransform()->GetChild(0).GetGameObjectPtr();
    }

    TextAsset* m_Asset = nullptr;
    Orvex::GameObject* m_Ship = nullptr;
    Orvex::GameObject* m_Turret = nullptr;
    Orvex::GameObject* m_Barrel = nullptr;
    // Roots and lone objects to destroy at the end, whether a test passed or stopped at a failed
    // assertion.
    std::vector<Object*> m_Made;
};
} // namespace CloneObjectTests

using CloneObjectTests::CloneObjectTest;

TEST_F(CloneObjectTest, AGameObjectIsCopiedWithItsHierarchyAndReferencesInsideItFollowTheCopies)
{
    Orvex::GameObject* ship = CastObjectTo<Orvex::GameObject>(InstantiateObject(*m_Ship));
    ASSERT_NE(nullptr, ship);
    // Listed before the checks that follow, so a failing ASSERT further down still leaves the copy
    // to the destructor.
    m_Made.push_back(ship);
    EXPECT_STREQ("Ship(Clone)", ship->GetName());
    Orvex::GameObject* turret = ChildOf(ship);
    Orvex::GameObject* barrel = ChildOf(turret);
    // The suffix goes to the root alone; descendants keep the names that CopyBasicProperties gave
    // them.
    EXPECT_STREQ("Turret", turret->GetName());
    EXPECT_STREQ("Barrel", barrel->GetName());
    for (Orvex::GameObject* clone : {ship, turret, barrel})
    {
        EXPECT_NE(m_Ship, clone);
        ASSERT_EQ(2, clone->GetComponentCount());
        // Checks the link back from the component, which AddComponentEntry sets along with the
        // list entry.
        for (int i = 0; i < 2; ++i)
            EXPECT_EQ(clone, clone->GetComponentAtIndex(i).GetGameObjectPtr());
        EXPECT_TRUE(clone->IsActiveInHierarchy());
    }

    // Inside the copied set references lead to the copies; outside it they stay.
    EXPECT_EQ(&Referencing(ship), Referencing(turret).m_Target.Dereference());
    // The walk meets the ship before the barrel, yet this link resolves, because references are
    // remapped only after the whole table is filled and sorted.
    EXPECT_EQ(barrel, Referencing(ship).m_Target.Dereference());
    EXPECT_EQ(m_Asset, Referencing(barrel).m_Target.Dereference());
    // The remapping runs on the clones, so the source's own references must be unchanged.
    EXPECT_EQ(&Referencing(m_Ship), Referencing(m_Turret).m_Target.Dereference());

    // Local values come along; the source keeps its own hierarchy.
    EXPECT_EQ(m_Turret->QueryTransform()->GetLocalPosition(), turret->QueryTransform()->GetLocalPosition());
    EXPECT_EQ(m_Turret->QueryTransform()->GetLocalRotation(), turret->QueryTransform()->GetLocalRotation());
    EXPECT_EQ(1, turret->QueryTransform()->GetScaleClass());
    EXPECT_EQ(1, m_Ship->QueryTransform()->GetChildCount());
    // The first step of the cloning walk has no father to link to, so the copy of the ship is a
    // root.
    EXPECT_EQ(nullptr, ship->QueryTransform()->GetParent());

    // Awakened as made from code, fathers' buckets as the queue orders them.
    const std::vector<std::string> awakened = TestHookLog();
    for (const char* name : {"referencing Ship(Clone)(4)", "referencing Turret(4)", "referencing Barrel(4)"})
        EXPECT_NE(awakened.end(), std::find(awakened.begin(), awakened.end(), name)) << name;

    // A copy of the copy.
    Object* again = InstantiateObject(*ship);
    ASSERT_NE(nullptr, again);
    m_Made.push_back(again);
    EXPECT_STREQ("Ship(Clone)(Clone)", again->GetName());
}

TEST_F(CloneObjectTest, ACopiedComponentBringsItsGameObjectAndReferencesLeavingTheSetStay)
{
    // Cloning starts from the component's game object, but the result is the copy of the component
    // itself, looked up by the source's instance ID.
    Object* copy = InstantiateObject(Referencing(m_Turret));
    ReferencingComponent* component = CastObjectTo<ReferencingComponent>(copy);
    ASSERT_NE(nullptr, component);
    Orvex::GameObject* turret = component->GetGameObjectPtr();
    ASSERT_NE(nullptr, turret);
    // The game object is listed rather than the component, so that the whole copied hierarchy is
    // destroyed.
    m_Made.push_back(turret);
    // Naming a component renames its game object: the copy answers "Turret", gets "(Clone)"
    // appended and passes the result on.
    EXPECT_STREQ("Turret(Clone)", turret->GetName());
    EXPECT_NE(m_Turret, turret);
    ASSERT_EQ(1, turret->QueryTransform()->GetChildCount());
    // The ship was not copied: the reference still leads to it.
    EXPECT_EQ(&Referencing(m_Ship), component->m_Target.Dereference());
    EXPECT_EQ(m_Asset, Referencing(ChildOf(turret)).m_Target.Dereference());
}

TEST_F(CloneObjectTest, ALoneAssetIsCopiedAlone)
{
    m_Asset->SetText("tile server list");
    // An asset has no game object, so it takes the single-object path and its text travels through
    // the serialized state.
    TextAsset* copy = CastObjectTo<TextAsset>(InstantiateObject(*m_Asset));
    ASSERT_NE(nullptr, copy);
    m_Made.push_back(copy);
    EXPECT_NE(m_Asset, copy);
    EXPECT_STREQ("outside(Clone)", copy->GetName());
    EXPECT_EQ("tile server list", copy->GetScriptText());
}

TEST_F(CloneObjectTest, APlacedCopyStandsWhereItWasAsked)
{
    const Vector3f position(5.0F, -1.0F, 2.0F);
    const Quaternionf rotation = AxisAngleToQuaternion(Vector3f(0.0F, 0.0F, 1.0F), 0.25F);
    // The source is a component, so the placement has to find the transform through the copy's
    // game object.
    Object* copy = InstantiateObjectAt(Referencing(m_Turret), position, rotation);
    ASSERT_NE(nullptr, copy);
    Orvex::GameObject* turret = static_cast<ReferencingComponent*>(copy)->GetGameObjectPtr();
    m_Made.push_back(turret);
    EXPECT_TRUE(CompareApproximately(position, turret->QueryTransform()->GetPosition(), 1e-5F));
    // A quaternion and its negative describe the same rotation, so the dot product may come out
    // near 1 or near -1; its absolute value accepts both.
    EXPECT_NEAR(1.0F, std::fabs(Dot(rotation, turret->QueryTransform()->GetRotation())), 1e-5F);
    // The source did not move.
    EXPECT_EQ(Vector3f(1.0F, 2.0F, 3.0F), m_Turret->QueryTransform()->GetLocalPosition());
}
