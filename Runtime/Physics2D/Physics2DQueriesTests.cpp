/*
 * Places a few boxes per test, asks one query and compares the hits with values worked out by hand
 * from the box edges. Box makes the colliders and Ray casts into the shared m_Hits, while the
 * overlap, 3D ray, circle and batch tests bring their own output. Tests that depend on a query
 * switch set it through Settings() before casting. No test steps the world, so colliders must be
 * found where they were placed.
 */
#include "Runtime/Physics2D/Physics2DQueries.h"

#include "Runtime/Objects/Testing/ObjectModelTestEnvironment.h"
#include "Runtime/Physics2D/Testing/Physics2DTestSupport.h"

#include <limits>

namespace Physics2DQueriesTestsDetail
{
// Kept in a namespace-scope constant so that the call runs during static initialisation, before
// GoogleTest starts the first test.
const ::testing::Environment* const s_QueriesEnvironment = ObjectModelTestEnvironment::AddOnce();

constexpr float kInfinity = std::numeric_limits<float>::infinity();

class Physics2DQueriesTest : public Physics2DTest
{
protected:
    // A box collider without a body at the position (its z is the collider's depth).
    TestCollider2D& Box(const char* name, const Vector3f& position, float size = 2.0F, bool trigger = false)
    {
        // A box of size 2 at x 5 covers x 4 to 6. The expected distances below all come from such
        // edges.
        Orvex::GameObject& gameObject = NewObject(name, position);
        TestCollider2D* collider = static_cast<TestCollider2D*>(
            Object::Produce(TestCollider2D::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        // Size and trigger flag are set before the component is added, so the collider already has
        // them when it joins the object.
        collider->size = Vector2f(size, size);
        collider->SetIsTrigger(trigger);
        gameObject.AddComponentInternal(*collider);
        return *collider;
    }

    // Casts on all layers and returns the hit count, at most the 8 slots of m_Hits. Within the
    // tests this name hides the type of the same name, which is why they write ::Ray for a 3D ray.
    int Ray(const Vector2f& origin, const Vector2f& direction, float distance, float minDepth = -kInfinity,
            float maxDepth = kInfinity)
    {
        return Raycast2D(origin, direction, distance, ~0, minDepth, maxDepth, m_Hits, 8);
    }

    // Only entries below the returned count belong to the latest cast, so tests assert the count
    // before they read any.
    RaycastHit2D m_Hits[8] = {};
};

TEST_F(Physics2DQueriesTest, ARayStartingInsideReportsThatColliderFirstOnlyWithStartInColliders)
{
    TestCollider2D& inside = Box("inside", Vector3f(0, 0, 0));
    TestCollider2D& ahead = Box("ahead", Vector3f(5, 0, 0));
    for (bool startIn : {true, false})
    {
        SCOPED_TRACE(startIn);
        Settings().SetQueriesStartInColliders(startIn);
        // The direction has length 2 but counts as a unit vector: the box ahead begins at x 4, so
        // the hit is at distance 4 and fraction 4 / 10 = 0.4. Without normalising, the fraction
        // would be 0.2.
        const int count = Ray(Vector2f(0, 0), Vector2f(2, 0), 10.0F);
        ASSERT_EQ(startIn ? 2 : 1, count);
        // Points at the hit expected for the box ahead, which is second when the containing box is
        // reported and first otherwise.
        const RaycastHit2D* next = m_Hits;
        if (startIn)
        {
            EXPECT_EQ(&inside, m_Hits[0].collider);
            EXPECT_EQ(0.0F, m_Hits[0].fraction);
            EXPECT_EQ(0.0F, m_Hits[0].distance);
            EXPECT_FLOAT_EQ(-1.0F, m_Hits[0].normal.x);
            EXPECT_FLOAT_EQ(0.0F, m_Hits[0].normal.y);
            ++next;
        }
        EXPECT_EQ(&ahead, next->collider);
        EXPECT_NEAR(0.4F, next->fraction, 1e-5F);
        EXPECT_NEAR(4.0F, next->distance, 1e-4F);
        EXPECT_NEAR(-1.0F, next->normal.x, 1e-5F);
    }
}

TEST_F(Physics2DQueriesTest, AnInfiniteRayReportsFractionsEqualToDistances)
{
    Box("near", Vector3f(0, 0, 0));
    Box("far", Vector3f(5, 0, 0));
    // From x -10 the near faces at x -1 and x 4 are 9 and 14 away. The fractions must be the same
    // numbers, not tiny parts of the long cast that stands in for infinity.
    ASSERT_EQ(2, Ray(Vector2f(-10, 0), Vector2f(1, 0), kInfinity));
    EXPECT_NEAR(9.0F, m_Hits[0].distance, 1e-3F);
    EXPECT_NEAR(9.0F, m_Hits[0].fraction, 1e-3F);
    EXPECT_NEAR(14.0F, m_Hits[1].distance, 1e-3F);
    EXPECT_NEAR(14.0F, m_Hits[1].fraction, 1e-3F);
}

TEST_F(Physics2DQueriesTest, DepthRangeLayerMaskAndTriggersFilterEveryHit)
{
    Box("deep", Vector3f(0, 0, 5));
    Box("trigger", Vector3f(0, 0, 10), 2.0F, true);
    struct Case
    {
        const char* what;
        float minDepth;
        float maxDepth;
        bool hitTriggers;
        int expected;
    };
    // Each case runs through both the ray and the point query, since both must filter alike. The
    // boxes overlap in x and y and differ in depth and trigger flag, so the count tells which
    // filter acted.
    const Case cases[] = {
        {"range [0, 4] misses z 5", 0, 4, true, 0},
        {"range [4, 6] finds z 5", 4, 6, true, 1},
        {"a reversed range is swapped", 6, 4, true, 1},
        {"the ends are inclusive", 5, 5.5F, true, 1},
        {"an infinite range finds both", -kInfinity, kInfinity, true, 2},
        {"triggers hidden", -kInfinity, kInfinity, false, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Settings().SetQueriesHitTriggers(c.hitTriggers);
        EXPECT_EQ(c.expected, Ray(Vector2f(-5, 0), Vector2f(1, 0), 10.0F, c.minDepth, c.maxDepth));
        dynamic_array<Collider2D*> colliders(kMemTempAlloc);
        EXPECT_EQ(c.expected, OverlapPoint2D(Vector2f(0, 0), ~0, c.minDepth, c.maxDepth, colliders));
    }
    // The last case left triggers hidden. With them back on, both boxes are candidates again, and
    // the zeros below come from the mask without layer 0 and from room for no hits.
    Settings().SetQueriesHitTriggers(true);
    // Layer 0 is the boxes' layer.
    EXPECT_EQ(0, Raycast2D(Vector2f(-5, 0), Vector2f(1, 0), 10.0F, ~1, -kInfinity, kInfinity, m_Hits, 8));
    EXPECT_EQ(0, Raycast2D(Vector2f(-5, 0), Vector2f(1, 0), 10.0F, ~0, -kInfinity, kInfinity, m_Hits, 0));
}

TEST_F(Physics2DQueriesTest, ARayThroughTwoFixturesOfOneColliderReportsTheNearer)
{
    Orvex::GameObject& gameObject = NewObject("pair", Vector3f(0, 0, 0));
    TestCollider2D* pair = static_cast<TestCollider2D*>(
        Object::Produce(TestCollider2D::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    // Set before the collider is added; the fixture count asserted below confirms that it took
    // effect.
    pair->boxCount = 2;
    gameObject.AddComponentInternal(*pair);
    ASSERT_EQ(2U, pair->GetFixtures().size());
    ASSERT_EQ(1, Ray(Vector2f(-5, 0), Vector2f(1, 0), 10.0F));
    // The nearer fixture's face is at x -1.5, which is 3.5 from the start at x -5. The farther
    // fixture must neither add a second hit nor replace this one.
    EXPECT_NEAR(3.5F, m_Hits[0].distance, 1e-4F);
}

TEST_F(Physics2DQueriesTest, PointsAndZeroLengthRaysListTheCollidersAroundThemInAscendingDepth)
{
    // Created in the order 3, 1, 2, so neither creation order nor its reverse could pass for the
    // ascending depth expected below.
    TestCollider2D& three = Box("three", Vector3f(0, 0, 3));
    TestCollider2D& one = Box("one", Vector3f(0, 0, 1));
    TestCollider2D& two = Box("two", Vector3f(0, 0, 2));
    Box("aside", Vector3f(5, 0, 0));
    dynamic_array<Collider2D*> colliders(kMemTempAlloc);
    ASSERT_EQ(3, OverlapPoint2D(Vector2f(0, 0), ~0, -kInfinity, kInfinity, colliders));
    EXPECT_EQ(&one, colliders[0]);
    EXPECT_EQ(&two, colliders[1]);
    EXPECT_EQ(&three, colliders[2]);

    // A ray of length 0 acts as a point query. Its normals are zero, unlike those of a longer ray
    // that starts inside a collider.
    ASSERT_EQ(3, Ray(Vector2f(0, 0), Vector2f(1, 0), 0.0F));
    const Collider2D* expected[] = {&one, &two, &three};
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(expected[i], m_Hits[i].collider);
        EXPECT_EQ(0.0F, m_Hits[i].normal.x);
        EXPECT_EQ(0.0F, m_Hits[i].normal.y);
    }
}

TEST_F(Physics2DQueriesTest, A3DRayFindsTheCollidersWhereItCrossesTheirPlanesNearestFirst)
{
    TestCollider2D& front = Box("front", Vector3f(0, 0, 0));
    // The ray from z -10 meets the planes at z 0 and z 5 after 10 and 15 units, giving 0.1 and
    // 0.15 of the 100 asked for. Its direction of length 2 does not halve these.
    TestCollider2D& back = Box("back", Vector3f(0, 0, 5));
    Box("behind the origin", Vector3f(0, 0, -20));
    Box("aside", Vector3f(5, 0, 0));
    dynamic_array<RaycastHit2D> hits(kMemTempAlloc);

    // Straight into the screen, as a camera picks.
    ASSERT_EQ(2, GetRayIntersectionAll2D(::Ray(Vector3f(0, 0, -10), Vector3f(0, 0, 2)), 100.0F, ~0, hits));
    EXPECT_EQ(&front, hits[0].collider);
    EXPECT_NEAR(0.1F, hits[0].fraction, 1e-6F);
    EXPECT_NEAR(0.1F, hits[0].distance, 1e-6F);
    EXPECT_EQ(&back, hits[1].collider);
    EXPECT_NEAR(0.15F, hits[1].fraction, 1e-6F);

    // Looking back from beyond all three: the back one comes first; an infinite distance gives e
    // itself.
    ASSERT_EQ(3, GetRayIntersectionAll2D(::Ray(Vector3f(0, 0, 10), Vector3f(0, 0, -1)), kInfinity, ~0, hits));
    // From z 10 looking down, the planes at 5, 0 and -20 are 5, 10 and 30 away, so the box that
    // was behind the first ray now counts as the third hit.
    EXPECT_EQ(&back, hits[0].collider);
    EXPECT_NEAR(5.0F, hits[0].fraction, 1e-4F);
    EXPECT_EQ(&front, hits[1].collider);
    EXPECT_NEAR(30.0F, hits[2].distance, 1e-4F);

    // Slanted: it crosses z 0 at x 10, where only the aside box would be were it there.
    TestCollider2D& slanted = Box("slanted", Vector3f(10, 0, 0));
    // The ray reaches z 5 at x 15, far from the back box, and z 0 at x 10, inside the slanted box
    // but outside the one at x 5. Each collider is tested at the crossing of its own plane.
    ASSERT_EQ(1, GetRayIntersectionAll2D(::Ray(Vector3f(0, 0, -10), Vector3f(1, 0, 1)), 100.0F, ~0, hits));
    EXPECT_EQ(&slanted, hits[0].collider);
    EXPECT_NEAR(10.0F, hits[0].point.x, 1e-4F);

    // A distance that is no number finds nothing.
    EXPECT_EQ(0, GetRayIntersectionAll2D(::Ray(Vector3f(0, 0, -10), Vector3f(0, 0, 1)),
                                         std::numeric_limits<float>::quiet_NaN(), ~0, hits));
    // Parallel to the XY plane: nothing, however many colliders it passes.
    EXPECT_EQ(0, GetRayIntersectionAll2D(::Ray(Vector3f(-10, 0, 0), Vector3f(1, 0, 0)), 100.0F, ~0, hits));
    // The list is reused and held the slanted hit, so queries that find nothing must empty it.
    EXPECT_TRUE(hits.empty());
}

TEST_F(Physics2DQueriesTest, TheModuleRaycastAnswersTheHitColliderOrItsRigidbodyGameObject)
{
    Rigidbody2D& body = NewBody("body", Vector3f(0, 0, 0), b2_kinematicBody);
    // The child has a collider but no rigidbody of its own; its collider belongs to the body of
    // the parent.
    Orvex::GameObject& child = NewObject("child", Vector3f(3, 0, 0), body.GetGameObject().QueryTransform());
    AddCollider(child, TestCollider2D::kBox, Vector2f(1, 1));
    Box("loose", Vector3f(-3, 0, 0));
    IPhysics2D& physics = Manager();
    EXPECT_EQ(1, physics.Raycast(Vector3f(3, 0, -10), Vector3f(0, 0, 1), 100.0F, ~0));
    // The ray hits the child's collider, yet the answer is the object that carries the rigidbody.
    // The loose box has no body and answers with its own object.
    EXPECT_EQ(&body.GetGameObject(), physics.GetRaycastHitGameObject());
    EXPECT_EQ(1, physics.Raycast(Vector3f(-3, 0, -10), Vector3f(0, 0, 1), 100.0F, ~0));
    EXPECT_EQ("loose", std::string(physics.GetRaycastHitGameObject()->GetName()));
    EXPECT_EQ(0, physics.Raycast(Vector3f(0, 10, -10), Vector3f(0, 0, 1), 100.0F, ~0));
    // A miss must also clear the object remembered from the previous hit.
    EXPECT_EQ(nullptr, physics.GetRaycastHitGameObject());
}

TEST_F(Physics2DQueriesTest, ACircleCastStopsWhereTheCircleTouchesAndStartsInOnlyWithTheSetting)
{
    TestCollider2D& wall = Box("wall", Vector3f(0, 0, 0));
    RaycastHit2D hit{};
    // The wall's face is at x -1, so a circle of radius 0.5 touches it with its centre at -1.5.
    // That is 3.5 from the start, or 0.35 of the 10 units.
    ASSERT_EQ(1, CircleCast2D(Vector2f(-5, 0), 0.5F, Vector2f(1, 0), 10.0F, ~0, -kInfinity, kInfinity, &hit, 1));
    EXPECT_EQ(&wall, hit.collider);
    EXPECT_NEAR(-1.5F, hit.centroid.x, 0.02F);
    EXPECT_NEAR(-1.0F, hit.point.x, 0.02F);
    EXPECT_NEAR(-1.0F, hit.normal.x, 1e-4F);
    EXPECT_NEAR(0.35F, hit.fraction, 0.002F);
    EXPECT_NEAR(3.5F, hit.distance, 0.02F);

    for (bool startIn : {true, false})
    {
        SCOPED_TRACE(startIn);
        Settings().SetQueriesStartInColliders(startIn);
        // The circle starts with its centre inside the wall. With the switch off the wall is left
        // out altogether, even though the sweep goes on through it.
        const int count =
            CircleCast2D(Vector2f(-0.5F, 0), 0.5F, Vector2f(0, 1), 10.0F, ~0, -kInfinity, kInfinity, &hit, 1);
        EXPECT_EQ(startIn ? 1 : 0, count);
        if (count == 1)
        {
            EXPECT_EQ(0.0F, hit.fraction);
        }
    }
    // The loop leaves the switch off, but these casts start clear of the wall at x -5. Their zeros
    // come from the tiny radius and the NaN arguments.
    EXPECT_EQ(0, CircleCast2D(Vector2f(-5, 0), 0.0001F, Vector2f(1, 0), 10.0F, ~0, -kInfinity, kInfinity, &hit, 1));
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ(0, CircleCast2D(Vector2f(-5, 0), 0.5F, Vector2f(1, 0), nan, ~0, -kInfinity, kInfinity, &hit, 1));
    EXPECT_EQ(0, CircleCast2D(Vector2f(-5, 0), nan, Vector2f(1, 0), 10.0F, ~0, -kInfinity, kInfinity, &hit, 1));
}

TEST_F(Physics2DQueriesTest, ACircleCastBatchWritesHitsUpToTheLastIndex)
{
    TestCollider2D& wall = Box("wall", Vector3f(0, 0, 0));
    const CircleCastRequest2D requests[] = {
        {7, Vector2f(-5, 0), Vector2f(5, 0), 2.0F, 0.5F},
        {8, Vector2f(-5, 10), Vector2f(5, 10), 2.0F, 0.5F}, // misses
        {9, Vector2f(5, 0), Vector2f(-5, 0), 3.0F, 0.5F},
        {10, Vector2f(0, 5), Vector2f(0, -5), 4.0F, 0.5F},
    };
    CircleCastResult2D results[2] = {};
    // The last argument is the highest index that may be written, not a count: 1 allows two
    // results. Request 8 misses and leaves no gap, and request 10 finds the array full although
    // its path crosses the wall.
    ASSERT_EQ(2, Manager().CircleCastBatch(requests, 4, ~0, results, 1));
    EXPECT_EQ(7, results[0].identifier);
    EXPECT_EQ(9, results[1].identifier);
    // The z comes from the request; the wall itself lies at z 0.
    EXPECT_EQ(3.0F, results[1].z);
    EXPECT_NEAR(1.0F, results[1].normal.x, 1e-4F);
    // Moved along the normal by the settings' penetration allowance.
    EXPECT_NEAR(1.5F + Settings().GetMinPenetrationForPenalty(), results[1].centroid.x, 0.02F);
    EXPECT_EQ(wall.GetInstanceID(), results[0].colliderInstanceID);
    // The wall has no rigidbody, so its own ID fills both fields.
    EXPECT_EQ(wall.GetInstanceID(), results[0].bodyInstanceID);
}
} // namespace Physics2DQueriesTestsDetail
