/*
 * Casts rays at small scenes of boxes and checks which game objects they report, both through the
 * physics manager and through the raycast module interface. The fixture's helpers turn hits into
 * game object names, so most expectations compare names instead of pointers. Most scenes line unit
 * boxes up on the Z axis in front of one shared forward ray. The last test casts downwards instead
 * and checks that a collider's shape keeps up with its transform.
 */
#include "Runtime/Physics/PhysicsRaycast.h"

#include "Runtime/Core/Modules/ModuleInterfaces.h"
#include "Runtime/Objects/GameObject/CloneObject.h"
#include "Runtime/Objects/Testing/ObjectModelTestEnvironment.h"
#include "Runtime/Physics/Testing/PhysicsTestSupport.h"

#include <cfloat>
#include <cmath>
#include <set>

namespace
{
const ::testing::Environment* const s_RaycastEnvironment = ObjectModelTestEnvironment::AddOnce();

// Starts at the origin and runs along +Z, so a hit distance equals the Z of the face it meets.
const Ray kForward(Vector3f(0, 0, 0), Vector3f(0, 0, 1));

// The helpers default to mask -1, which has every layer bit set, and to trigger mode 0, which
// leaves triggers to the manager's own setting.
class PhysicsRaycastTest : public PhysicsTest
{
protected:
    // The names of the game objects every hit of the all-hits query belongs to, in its order.
    std::vector<std::string> AllHitNames(const Ray& ray, float distance, int mask = -1, int triggerMode = 0)
    {
        std::vector<std::string> names;
        for (const RaycastHit& hit : Manager().RaycastAll(ray, distance, mask, triggerMode))
            names.push_back(hit.collider->GetGameObject().GetName());
        return names;
    }
    // The closest hit's game object name, or "" for none.
    std::string ClosestName(const Ray& ray, float distance, int mask = -1, int triggerMode = 0)
    {
        // Read only after a successful query, because a miss does not fill the record in.
        RaycastHit hit{};
        if (!Manager().Raycast(ray, distance, hit, mask, triggerMode))
            return "";
        return hit.collider->GetGameObject().GetName();
    }
};

TEST_F(PhysicsRaycastTest, DistancesInsideStartsAndTheOrderOfHits)
{
    NewBox("near", Vector3f(0, 0, 5));
    NewBox("far", Vector3f(0, 0, 10));

    RaycastHit hit{};
    ASSERT_TRUE(Manager().Raycast(kForward, INFINITY, hit, -1, 0));
    EXPECT_EQ(std::string("near"), hit.collider->GetGameObject().GetName());
    // The box is centred at 5 with half size 0.5, so its near face lies at 5 - 0.5 = 4.5.
    EXPECT_FLOAT_EQ(4.5F, hit.distance);
    EXPECT_EQ(Vector3f(0, 0, 4.5F), hit.point);
    EXPECT_EQ(Vector3f(0, 0, -1), hit.normal);
    // A box has no triangles, so the hit carries no face index and its barycentric u stays 0.
    EXPECT_EQ(-1, hit.faceIndex);
    EXPECT_EQ(0.0F, hit.u);

    // The order of the all-hits query is left open, hence a multiset. Unlike a set it keeps
    // duplicates, so a box reported twice would fail the comparison.
    const std::multiset<std::string> both{"near", "far"};
    const std::vector<std::string> all = AllHitNames(kForward, INFINITY);
    EXPECT_EQ(both, std::multiset<std::string>(all.begin(), all.end()));

    // Distance 0 finds nothing; 4.5 reaches the near face.
    EXPECT_EQ("", ClosestName(kForward, 0.0F));
    EXPECT_TRUE(AllHitNames(kForward, 0.0F).empty());
    // The distance limit is inclusive: the face at exactly 4.5 still counts.
    EXPECT_EQ("near", ClosestName(kForward, 4.5F));

    // From inside the near box: it is not reported, the far one is.
    const Ray inside(Vector3f(0, 0, 5), Vector3f(0, 0, 1));
    EXPECT_EQ("far", ClosestName(inside, 100.0F));
    EXPECT_EQ(std::vector<std::string>{"far"}, AllHitNames(inside, 100.0F));

    // +infinity is FLT_MAX: a box far out is still reached, and a miss leaves the record alone.
    NewBox("distant", Vector3f(50, 0, 3e38F), Vector3f(2, 2, 2e37F));
    const Ray aside(Vector3f(50, 0, 0), Vector3f(0, 0, 1));
    EXPECT_EQ("distant", ClosestName(aside, INFINITY));
    EXPECT_EQ("distant", ClosestName(aside, FLT_MAX));
    EXPECT_EQ("", ClosestName(aside, 1e38F));
    RaycastHit untouched{};
    // An arbitrary marker: it must survive the miss unchanged.
    untouched.distance = 123.0F;
    EXPECT_FALSE(Manager().Raycast(Ray(Vector3f(0, 0, 0), Vector3f(1, 0, 0)), INFINITY, untouched, -1, 0));
    EXPECT_EQ(123.0F, untouched.distance);
}

// Three boxes stand in a row: a trigger at 5, a box on layer 2 at 10 and a solid one at 15. The
// closest name therefore tells how many of them the filter let the ray pass.
TEST_F(PhysicsRaycastTest, TriggerModesAndLayerMasksDecideWhatIsHit)
{
    BoxCollider* trigger = NewBox("trigger", Vector3f(0, 0, 5));
    trigger->SetIsTrigger(true);
    NewBox("layer2", Vector3f(0, 0, 10), Vector3f(1, 1, 1), 2);
    NewBox("solid", Vector3f(0, 0, 15));
    // One query and its expected result; an empty name stands for no hit.
    struct Case
    {
        int mask;
        int triggerMode;
        bool queriesHitTriggers;
        const char* closest;
    };
    // Mode 2 hits triggers and mode 1 ignores them whatever the manager says, while mode 0 follows
    // the manager. Mask -5 is every bit but bit 2, so with mode 1 both the trigger and the layer 2
    // box drop out and "solid" remains. Mask -1 & ~1 clears bit 0, which leaves only the box on
    // layer 2, and mask 0 matches nothing.
    const Case cases[] = {
        {-1, 2, false, "trigger"}, {-1, 1, true, "layer2"},      {-1, 0, true, "trigger"}, {-1, 0, false, "layer2"},
        {-5, 1, true, "solid"},    {-1 & ~1, 2, true, "layer2"}, {0, 2, true, ""},         {1 << 2, 0, true, "layer2"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.mask << " " << c.triggerMode << " " << c.queriesHitTriggers);
        Manager().SetQueriesHitTriggers(c.queriesHitTriggers);
        EXPECT_EQ(c.closest, ClosestName(kForward, 100.0F, c.mask, c.triggerMode));
    }
    // Both counts below use mode 0 and so depend on this setting. Mask -5 takes the layer 2 box
    // out of the three.
    Manager().SetQueriesHitTriggers(true);
    EXPECT_EQ(2U, AllHitNames(kForward, 100.0F, -5, 0).size()) << "the trigger and the solid box";
    EXPECT_EQ(3U, AllHitNames(kForward, 100.0F, -1, 0).size());
}

// The boxes stand at z = 2, 4, up to 600 with gaps of 1 between them, so one ray crosses all 300
// and each must give exactly one hit.
TEST_F(PhysicsRaycastTest, AllHitsGatherEveryBatchOfTheScene)
{
    for (int i = 0; i < 300; ++i)
        NewBox("box", Vector3f(0, 0, 2.0F * float(i + 1)));
    const dynamic_array<RaycastHit>& hits = Manager().RaycastAll(kForward, INFINITY, -1, 0);
    ASSERT_EQ(300U, hits.size());
    // The size alone would not notice one collider reported twice in place of another; the set of
    // pointers does.
    std::set<const Collider*> colliders;
    for (const RaycastHit& hit : hits)
        colliders.insert(hit.collider);
    EXPECT_EQ(300U, colliders.size());

    // The module appends behind what the caller's array holds.
    dynamic_array<RaycastHit> results(kMemTempAlloc);
    results.push_back(RaycastHit{});
    ASSERT_NE(nullptr, GetIRaycast());
    // Within 5 units the ray meets the near faces at 1.5 and 3.5 but not the one at 5.5. Two hits
    // behind the blank record make three.
    GetIRaycast()->RaycastAll(kForward, 5.0F, -1, 0, results);
    ASSERT_EQ(3U, results.size());
    EXPECT_EQ(nullptr, results[0].collider);
}

TEST_F(PhysicsRaycastTest, TheModuleFindsTheHitGameObject)
{
    BoxCollider* box = NewBox("tile", Vector3f(0, 0, 5));
    IRaycast* raycast = GetIRaycast();
    ASSERT_NE(nullptr, raycast);
    RaycastHit hit{};
    // The interface takes mask and trigger mode before the record, the manager takes them after
    // it.
    ASSERT_TRUE(raycast->Raycast(kForward, 100.0F, -1, 0, hit));
    EXPECT_EQ(box, hit.collider);
    EXPECT_EQ(&box->GetGameObject(), raycast->GetHitGameObject(hit));
    // A record without a collider yields null, so callers may pass one that no query has filled.
    EXPECT_EQ(nullptr, raycast->GetHitGameObject(RaycastHit{}));
    EXPECT_EQ(nullptr, box->GetRigidbody());
}
} // namespace

namespace
{
// However a collider came to its game object (added while the object was active, added before it
// was activated, copied with it), the rays find it where its transform is after every later change:
// a move, a scale, a new father, and the father moving on. Each ray comes straight down from high
// above the point the box should now cover.
TEST_F(PhysicsRaycastTest, RaysFollowTheTransformOfAColliderHoweverItWasAdded)
{
    // The ways differ in whether the box component or the active state comes first, and in whether
    // the object is a clone.
    enum class Added
    {
        kWhileActive,
        kBeforeActivation,
        kCopied,
    };
    for (const Added added : {Added::kWhileActive, Added::kBeforeActivation, Added::kCopied})
    {
        SCOPED_TRACE(int(added));
        Orvex::GameObject* gameObject = nullptr;
        if (added == Added::kBeforeActivation)
            gameObject = &NewBox("tile", Vector3f(0, 0, 0))->GetGameObject();
        else
        {
            gameObject = NewTestGameObject("tile", true, true);
            // Objects made without NewBox are entered by hand, so that the clean-up at the end of
            // the round reaches them.
            m_GameObjects.push_back(gameObject);
            auto* box = static_cast<BoxCollider*>(
                Object::Produce(ClassID(BoxCollider), 0, kMemBaseObject, kCreateObjectDefault));
            box->InitializeDefaults();
            gameObject->AddComponentInternal(*box);
        }
        if (added == Added::kCopied)
        {
            Object* copy = InstantiateObject(*gameObject);
            ASSERT_NE(nullptr, copy);
            gameObject = static_cast<Orvex::GameObject*>(copy);
            m_GameObjects.push_back(gameObject);
            // The list starts each round empty, so its front is the original here. It is moved
            // aside, or it could be hit in place of its copy at the same spot.
            m_GameObjects.front()->QueryTransform()->SetPosition(Vector3f(-50, 0, -50));
        }
        Transform& transform = *gameObject->QueryTransform();
        // Compares the hit object too, so a hit on anything but the object under test counts as a
        // failure.
        const auto hitsAt = [&](float x, float z) {
            const Ray down(Vector3f(x, 100, z), Vector3f(0, -1, 0));
            RaycastHit hit{};
            return Manager().Raycast(down, 1000.0F, hit, -1, 0) && hit.collider->GetGameObjectPtr() == gameObject;
        };
        EXPECT_TRUE(hitsAt(0, 0));

        transform.SetPosition(Vector3f(10, 0, 0));
        EXPECT_TRUE(hitsAt(10, 0)) << "moved";
        EXPECT_FALSE(hitsAt(0, 0));

        // A box of size 1 scaled by 8 spans 6 to 14 in X and -4 to 4 in Z. The point (13, 3) lies
        // inside it but far outside the unscaled box.
        transform.SetLocalScale(Vector3f(8, 1, 8));
        EXPECT_TRUE(hitsAt(13, 3)) << "scaled";

        Orvex::GameObject* father = NewTestGameObject("layer", true, true);
        // Put in front so that the backwards loop below destroys the tile before its father.
        m_GameObjects.insert(m_GameObjects.begin(), father);
        father->QueryTransform()->SetPosition(Vector3f(0, 0, 20));
        // The local position (10, 0, 0) is kept and now counts from the father at (0, 0, 20),
        // which gives (10, 0, 20) in the world.
        transform.SetParent(father->QueryTransform(), Transform::kLocalValuesStay);
        EXPECT_TRUE(hitsAt(10, 20)) << "re-parented, local values kept";
        EXPECT_FALSE(hitsAt(10, 0));

        father->QueryTransform()->SetPosition(Vector3f(0, 0, 40));
        // The local 10 becomes 10 * 0.5 = 5 and the width 8 becomes 4, so the box spans 3 to 7 in
        // X and 38 to 42 in Z. The point (7.5, 42.5) would still be covered at the old width.
        father->QueryTransform()->SetLocalScale(Vector3f(0.5F, 1, 0.5F));
        EXPECT_TRUE(hitsAt(5, 40)) << "the father moved and shrank";
        EXPECT_FALSE(hitsAt(10, 20));
        EXPECT_FALSE(hitsAt(7.5F, 42.5F)) << "the box shrank with its father";

        for (auto it = m_GameObjects.rbegin(); it != m_GameObjects.rend(); ++it)
            DestroyTestHierarchy(*it);
        // The next round shares this fixture; stale pointers here would break its use of front()
        // and its clean-up.
        m_GameObjects.clear();
    }
}
} // namespace
