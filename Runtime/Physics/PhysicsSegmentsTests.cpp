/*
 * Checks the batched segment query against boxes, a trigger, a dynamic body and a capsule, and the
 * merging of candidate lists by itself. The scene tests go through one fixture helper, which
 * builds the batch, runs the query and trims the result to the hits found. The merge test needs no
 * scene and works on plain arrays.
 */
#include "Runtime/Objects/Testing/ObjectModelTestEnvironment.h"
#include "Runtime/Physics/PhysicsRaycast.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Runtime/Physics/Testing/PhysicsTestSupport.h"

#include <vector>

namespace
{
const ::testing::Environment* const s_PhysicsSegmentsEnvironment = ObjectModelTestEnvironment::AddOnce();

class PhysicsSegmentsTest : public PhysicsTest
{
protected:
    // The output is first sized to one record per segment, the most the query can write, then cut
    // to the returned count. Mask -1 lets every layer through. An earlier content of hits is
    // discarded.
    int Intersect(const std::vector<SegmentRecord>& segments, std::vector<SegmentHit>& hits, bool acceptZero = false,
                  bool includeDynamic = true, int limit = 16)
    {
        dynamic_array<SegmentRecord> batch(kMemTempAlloc);
        for (const SegmentRecord& segment : segments)
            batch.push_back(segment);
        hits.assign(segments.size(), SegmentHit{});
        PhysXRaycast raycast;
        const int count = raycast.IntersectSegments(batch, hits.data(), -1, includeDynamic, limit, 0, acceptZero);
        hits.resize(size_t(count));
        return count;
    }
};

TEST(SegmentCandidates, HeightFieldsAreWrittenBackwardsFromTheLastPlaceOverOthersBeyondTheLimit)
{
    // Entries named by the number in their face index: 0-2 stand for A, B, C, and 10, 11 for the
    // height fields T0, T1.
    const auto entry = [](physx::PxU32 name) {
        physx::PxOverlapHit hit;
        hit.faceIndex = name;
        return hit;
    };
    // In the first row 3 others and 2 height fields make 5 for 4 places, so 10 lands in place 3
    // and 11 in place 2 over C. In the last row both others are overwritten. With limit 1 only T0
    // is passed in.
    const struct
    {
        int others;
        int limit;
        std::vector<physx::PxU32> expected;
    } cases[] = {
        {3, 4, {0, 1, 11, 10}},
        {3, 8, {0, 1, 2, 11, 10}},
        {0, 1, {10}},
        {2, 2, {11, 10}},
    };
    const physx::PxOverlapHit heights[] = {entry(10), entry(11)};
    for (const auto& c : cases)
    {
        // The gathering stops each list at the limit.
        std::vector<physx::PxOverlapHit> buffer(size_t(c.limit));
        const int others = std::min(c.others, c.limit);
        for (int i = 0; i < others; ++i)
            buffer[size_t(i)] = entry(physx::PxU32(i));
        // Both counts are capped at the limit, as the collector does before it merges.
        const int count = MergeSegmentCandidates(buffer.data(), others, heights, std::min(2, c.limit), c.limit);
        std::vector<physx::PxU32> got;
        for (int i = 0; i < count; ++i)
            got.push_back(buffer[size_t(i)].faceIndex);
        EXPECT_EQ(c.expected, got) << c.others << " others, limit " << c.limit;
    }
}

TEST_F(PhysicsSegmentsTest, InsideStartsTriggersTinySegmentsAndBodiesFollowTheirRules)
{
    // The box spans 4 to 6 in Z and the trigger 1.5 to 2.5, so a segment coming from -5 crosses
    // the trigger first.
    BoxCollider* box = NewBox("box", Vector3f(0, 0, 5), Vector3f(2, 2, 2));
    BoxCollider* trigger = NewBox("trigger", Vector3f(0, 0, 2), Vector3f(2, 2, 1));
    trigger->SetIsTrigger(true);
    std::vector<SegmentHit> hits;

    // Through the trigger onto the box; a segment that misses makes no record.
    ASSERT_EQ(1, Intersect({{Vector3f(0, 0, -5), Vector3f(0, 0, 10)}, {Vector3f(9, 9, 9), Vector3f(9, 9, 10)}}, hits));
    EXPECT_EQ(0, hits[0].segmentIndex);
    EXPECT_EQ(box->GetInstanceID(), hits[0].colliderInstanceID);
    // No rigid body is attached, so the body ID repeats the collider's.
    EXPECT_EQ(box->GetInstanceID(), hits[0].bodyInstanceID);
    EXPECT_NEAR(4.0F, hits[0].point.z, 1e-5F);
    EXPECT_EQ(Vector3f(0, 0, -1), hits[0].normal);

    // From inside the box: only with accept-zero, at the start.
    const std::vector<SegmentRecord> inside{{Vector3f(0, 0, 5), Vector3f(0, 0, 20)}};
    // The exact test reports a start inside at distance 0, and without accept-zero only distances
    // above 0 count.
    EXPECT_EQ(0, Intersect(inside, hits, false));
    ASSERT_EQ(1, Intersect(inside, hits, true));
    EXPECT_EQ(Vector3f(0, 0, 5), hits[0].point);

    // 5e-7 long, inside the box: nothing.
    EXPECT_EQ(0, Intersect({{Vector3f(0, 0, 5), Vector3f(0, 0, 5.0000005F)}}, hits, true));
    // No candidates at all.
    EXPECT_EQ(0, Intersect({{Vector3f(0, 0, -5), Vector3f(0, 0, 10)}}, hits, false, true, 0));
}

TEST_F(PhysicsSegmentsTest, BodiesAreCandidatesOnlyWithIncludeDynamic)
{
    // The last argument leaves the game object inactive, so the body can be added before collider
    // and body are activated together.
    BoxCollider* box = NewBox("body", Vector3f(0, 0, 5), Vector3f(2, 2, 2), 0, false);
    Rigidbody* body =
        static_cast<Rigidbody*>(Object::Produce(ClassID(Rigidbody), 0, kMemBaseObject, kCreateObjectDefault));
    body->InitializeDefaults();
    box->GetGameObject().AddComponentInternal(*body);
    box->GetGameObject().Activate();
    // Without this link the shape would belong to a static actor, and the two queries below would
    // not differ.
    ASSERT_EQ(body, box->GetRigidbody());
    std::vector<SegmentHit> hits;
    const std::vector<SegmentRecord> through{{Vector3f(0, 0, -5), Vector3f(0, 0, 10)}};
    // With includeDynamic off the scene query visits static actors only.
    EXPECT_EQ(0, Intersect(through, hits, false, false));
    ASSERT_EQ(1, Intersect(through, hits, false, true));
    EXPECT_EQ(box->GetInstanceID(), hits[0].colliderInstanceID);
    EXPECT_EQ(body->GetInstanceID(), hits[0].bodyInstanceID);
}
// A capsule shape (as the engine's capsule rules make them) answers segments like any other.
TEST_F(PhysicsSegmentsTest, ASegmentMeetsACapsuleOnItsCylinderOrItsEnd)
{
    // The box only lends its static actor and its identity; at z = 20 it is clear of both
    // segments.
    BoxCollider* box = NewBox("capsule holder", Vector3f(0, 0, 20), Vector3f(1, 1, 1));
    physx::PxRigidActor* actor = box->GetShape()->getActor();
    // Lying along X from x = 9 to 11 around (10, 0, 0) in the world, radius 0.5.
    physx::PxShape* capsule =
        actor->createShape(physx::PxGeometry::Capsule(0.5F, 1.0F), *GetPhysicsMaterialA(), physx::kPxShapeSceneQuery);
    ASSERT_NE(nullptr, capsule);
    // The query finds the collider through userData and skips a shape that has none.
    capsule->userData = box;
    // Relative to the actor at (0, 0, 20), which puts the capsule at (10, 0, 0) in the world.
    capsule->setLocalPose(physx::PxTransform(physx::PxVec3(10, 0, -20)));
    std::vector<SegmentHit> hits;
    // The first segment meets the side at z = -0.5. The second comes from x = 20 along the axis
    // and meets the rounded end at 10 + 1 + 0.5 = 11.5.
    ASSERT_EQ(2, Intersect({{Vector3f(10, 0, -5), Vector3f(10, 0, 5)}, {Vector3f(20, 0, 0), Vector3f(0, 0, 0)}}, hits));
    EXPECT_NEAR(-0.5F, hits[0].point.z, 1e-5F);
    EXPECT_NEAR(-1.0F, hits[0].normal.z, 1e-5F);
    EXPECT_NEAR(11.5F, hits[1].point.x, 1e-5F);
    EXPECT_NEAR(1.0F, hits[1].normal.x, 1e-5F);
    EXPECT_EQ(box->GetInstanceID(), hits[1].colliderInstanceID);
}
} // namespace
