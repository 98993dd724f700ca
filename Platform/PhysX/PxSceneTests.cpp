/*
 * Exercises ray queries against boxes, spheres and capsules, touch batching, error reporting, a
 * step driven through a task queue, the creation rules and world bounds. The fixture builds
 * foundation, physics and scene in that order and takes them down in reverse, then expects the
 * counting allocator to hold no live block, so a test that loses an actor fails in its teardown.
 * The scene's dispatcher merely stores tasks, so after simulate() nothing advances until a test
 * runs what was queued. Expected distances are worked out from where the faces of the shapes lie
 * along the ray.
 */
#include "Platform/PhysX/PxExtensions.h"
#include "Platform/PhysX/Testing/PxTestCallbacks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{
using namespace physx;

// Leaves the pair flags as they came. The ray tests choose their shapes through PxQueryFilterData
// instead, so this choice has no part in their results.
PxU16 KeepEveryPair(PxU32, PxFilterData, PxU32, PxFilterData, PxU16&, const void*, PxU32)
{
    return kPxFilterKeep;
}

// A dispatcher that keeps the tasks until the test runs them, as a job queue would.
class QueuedDispatcher : public PxCpuDispatcher
{
public:
    // Stores a bare pointer and takes no ownership: a submitted task has to outlive its place in
    // the queue.
    void submitTask(PxBaseTask& task) override { queued.push_back(&task); }
    PxU32 getWorkerCount() const override { return 1; }
    // Runs the oldest task on the calling thread, or returns false when the queue is empty. The
    // task leaves the queue before it runs because release() may submit its continuation into this
    // same vector, as a step does with its completion task.
    bool RunOne()
    {
        if (queued.empty())
            return false;
        PxBaseTask* task = queued.front();
        queued.erase(queued.begin());
        task->run();
        task->release();
        return true;
    }
    std::vector<PxBaseTask*> queued;
};

// Lives on the test's stack; the flag tells "queued" from "run".
class FlagTask : public PxLightCpuTask
{
public:
    void run() override { done = true; }
    const char* getName() const override { return "flag"; }
    bool done = false;
};

// The kit with one scene; boxes are added as static actors of one shape each.
class PxSceneTest : public ::testing::Test
{
protected:
    // The order is forced: physics is created from the foundation, and material and scene from
    // physics.
    void SetUp() override
    {
        foundation = PxCreateFoundation(kPxKitVersion, allocator, errors);
        ASSERT_NE(nullptr, foundation);
        physics = PxCreatePhysics(kPxKitVersion, *foundation, PxTolerancesScale());
        ASSERT_NE(nullptr, physics);
        material = physics->createMaterial(1.0F, 1.0F, 0.0F);
        PxSceneDesc description(physics->getTolerancesScale());
        description.filterShader = &KeepEveryPair;
        // With this dispatcher simulate() queues its work, which lets a test look at the state
        // between two tasks.
        description.cpuDispatcher = &dispatcher;
        scene = physics->createScene(description);
        ASSERT_NE(nullptr, scene);
    }

    // Releases what SetUp() and the test made, in reverse order. An actor has to stand in the list
    // exactly once, and one that a test releases itself must be taken out first. The material is
    // left to go with the physics object.
    void TearDown() override
    {
        for (PxRigidActor* actor : actors)
            actor->release();
        scene->release();
        physics->release();
        foundation->release();
        // Read last, since blocks are still held until the foundation itself has gone.
        EXPECT_EQ(0, allocator.live) << "kit blocks were not returned";
    }

    // Returns the shape, while the actor behind it is kept in the list for TearDown(). Sizes are
    // half extents: (1, 1, 1) at z = 5 fills z from 4 to 6.
    PxShape* AddBox(const PxVec3& position, const PxVec3& halfExtents, const PxQuat& rotation = PxQuat(),
                    PxU32 flags = kPxShapeSceneQuery | kPxShapeSimulation)
    {
        PxRigidStatic* actor = physics->createRigidStatic(PxTransform(position, rotation));
        PxShape* shape = actor->createShape(PxGeometry::Box(halfExtents), *material, flags);
        scene->addActor(*actor);
        actors.push_back(actor);
        return shape;
    }

    // The foundation is handed these two objects, so they are members that last past TearDown()
    // rather than locals of SetUp().
    PxTesting::CountingAllocator allocator;
    PxTesting::RecordingErrors errors;
    QueuedDispatcher dispatcher;
    PxFoundation* foundation = nullptr;
    PxPhysics* physics = nullptr;
    PxMaterial* material = nullptr;
    PxScene* scene = nullptr;
    // Holds the actors the fixture has to release, in the order they were added; actors[0] is the
    // first box of a test.
    std::vector<PxRigidActor*> actors;
};

// Collects every touch batch.
class TouchCollector : public PxRaycastCallback
{
public:
    // The base is constructed before the vector, so it gets a null pointer first and the real
    // buffer once that exists.
    explicit TouchCollector(PxU32 bufferSize) : PxRaycastCallback(nullptr, bufferSize), buffer(bufferSize)
    {
        touches = buffer.data();
    }
    // Copies the hits out, because the next batch arrives in the same buffer. Returning true asks
    // for more.
    bool processTouches(const PxRaycastHit* hits, PxU32 count) override
    {
        batches.push_back(count);
        all.insert(all.end(), hits, hits + count);
        return true;
    }
    std::vector<PxRaycastHit> buffer;
    std::vector<PxU32> batches;
    std::vector<PxRaycastHit> all;
};

// Turns each hit into a touch, which does not end the ray, so a query runs on through the boxes
// behind.
class TouchEverything : public PxQueryFilterCallback
{
public:
    PxQueryHitType preFilter(const PxFilterData&, const PxShape*, const PxRigidActor*, PxU16&) override
    {
        return PxQueryHitType::kTouch;
    }
    PxQueryHitType postFilter(const PxFilterData&, const PxRaycastHit& hit) override
    {
        // Drops hits at distance 0, that is, shapes the ray starts inside.
        return hit.distance > 0.0F ? PxQueryHitType::kTouch : PxQueryHitType::kNone;
    }
};

TEST_F(PxSceneTest, ClosestHitReportsTheNearerBoxWithItsEntryFaceAndInsideStartsAtZero)
{
    PxShape* near = AddBox(PxVec3(0, 0, 5), PxVec3(1, 1, 1));
    AddBox(PxVec3(0, 0, 10), PxVec3(1, 1, 1));
    // Rotated a quarter turn about Y: its local X face looks along -Z.
    PxShape* turned = AddBox(PxVec3(5, 0, 0), PxVec3(2, 1, 1), PxQuat(0, 0.70710677F, 0, 0.70710677F));

    PxRaycastBuffer hit;
    ASSERT_TRUE(scene->raycast(PxVec3(0, 0, 0), PxVec3(0, 0, 1), 100.0F, hit));
    EXPECT_EQ(near, hit.block.shape);
    // The near box fills z from 4 to 6 and the other starts at 9, so the entry is at 4. The same
    // number makes the 3.9 limit further down fall 0.1 short.
    EXPECT_FLOAT_EQ(4.0F, hit.block.distance);
    EXPECT_FLOAT_EQ(-1.0F, hit.block.normal.z);
    EXPECT_FLOAT_EQ(4.0F, hit.block.position.z);
    // A box hit carries no triangle number, unlike a height field hit.
    EXPECT_EQ(0xFFFFFFFFU, hit.block.faceIndex);

    // The quarter turn puts the half extent of 2 along z, so the face lies at z = -2 and a start
    // at -10 gives 8. Unturned, the face would be at -1 and the distance 9.
    ASSERT_TRUE(scene->raycast(PxVec3(5, 0, -10), PxVec3(0, 0, 1), 100.0F, hit));
    EXPECT_EQ(turned, hit.block.shape);
    EXPECT_NEAR(8.0F, hit.block.distance, 1e-5F);
    EXPECT_NEAR(-1.0F, hit.block.normal.z, 1e-5F);

    // Inside the near box: met at 0, the normal against the ray.
    ASSERT_TRUE(scene->raycast(PxVec3(0, 0, 5), PxVec3(0, 0, 1), 100.0F, hit));
    EXPECT_EQ(near, hit.block.shape);
    EXPECT_EQ(0.0F, hit.block.distance);
    EXPECT_FLOAT_EQ(-1.0F, hit.block.normal.z);

    // Too short, pointing away, or of no length.
    EXPECT_FALSE(scene->raycast(PxVec3(0, 0, 0), PxVec3(0, 0, 1), 3.9F, hit));
    EXPECT_FALSE(scene->raycast(PxVec3(0, 0, 0), PxVec3(0, 0, -1), 100.0F, hit));
    EXPECT_FALSE(scene->raycast(PxVec3(0, 0, 0), PxVec3(0, 0, 1), 0.0F, hit));
}

// A capsule of radius 0.5 whose cylinder runs from x = -1 to 1 (lying along Y when turned).
TEST(PxKit, RaysMeetCapsulesOnTheirCylinderAndTheirEndSpheres)
{
    const PxGeometry capsule = PxGeometry::Capsule(0.5F, 1.0F);
    // A turn of -90 degrees about Z, which takes the capsule's X axis to -Y.
    const PxQuat alongY(0, 0, -0.70710677F, 0.70710677F);
    // Half the depth of the end sphere at x = 1.2, which is 0.2 past its centre: sqrt(0.5^2 -
    // 0.2^2) = 0.458. The ray from z = -5 meets it at 4.542, and the normal is (0.2, 0, -0.458) /
    // 0.5.
    const float side = std::sqrt(0.25F - 0.04F);
    // The capsule reaches 1 + 0.5 = 1.5 along its axis: from x = 5 the end is met at 3.5, while a
    // ray at x = 1.6 passes it. Its side lies at z = -0.5, so 4.5 hits and a limit of 4.4 does
    // not.
    const struct
    {
        const char* what;
        PxQuat rotation;
        PxVec3 origin;
        PxVec3 direction;
        float limit;
        bool hits;
        float distance;
        PxVec3 normal;
    } cases[] = {
        {"the cylinder", PxQuat(), {0.5F, 0, -5}, {0, 0, 1}, 100, true, 4.5F, {0, 0, -1}},
        {"the end", PxQuat(), {5, 0, 0}, {-1, 0, 0}, 100, true, 3.5F, {1, 0, 0}},
        {"the end sphere's side", PxQuat(), {1.2F, 0, -5}, {0, 0, 1}, 100, true, 5.0F - side, {0.4F, 0, -2 * side}},
        {"past the end", PxQuat(), {1.6F, 0, -5}, {0, 0, 1}, 100, false, 0, {}},
        {"too short", PxQuat(), {0.5F, 0, -5}, {0, 0, 1}, 4.4F, false, 0, {}},
        {"from inside", PxQuat(), {0.3F, 0.1F, 0}, {0, 0, 1}, 100, true, 0.0F, {0, 0, -1}},
        {"turned, from above", alongY, {0, 5, 0}, {0, -1, 0}, 100, true, 3.5F, {0, 1, 0}},
    };
    for (const auto& c : cases)
    {
        PxRaycastHit hit;
        const bool hits =
            PxRaycastGeometry(capsule, PxTransform(PxVec3(0, 0, 0), c.rotation), c.origin, c.direction, c.limit, hit);
        ASSERT_EQ(c.hits, hits) << c.what;
        // A miss has no distance or normal to compare.
        if (!hits)
            continue;
        EXPECT_NEAR(c.distance, hit.distance, 1e-5F) << c.what;
        EXPECT_NEAR(c.normal.x, hit.normal.x, 1e-5F) << c.what;
        EXPECT_NEAR(c.normal.y, hit.normal.y, 1e-5F) << c.what;
        EXPECT_NEAR(c.normal.z, hit.normal.z, 1e-5F) << c.what;
    }
}

TEST_F(PxSceneTest, SceneRaysFindSpheresAndCapsules)
{
    PxRigidStatic* actor = physics->createRigidStatic(PxTransform(PxVec3(0, 0, 10)));
    PxShape* sphere = actor->createShape(PxGeometry::Sphere(1.0F), *material, kPxShapeSceneQuery);
    PxShape* capsule = actor->createShape(PxGeometry::Capsule(0.5F, 2.0F), *material, kPxShapeSceneQuery);
    // Lifts the capsule to y = 5 so that each ray meets one shape: the sphere's front is at 10 - 1
    // = 9, the capsule's side at 10 - 0.5 = 9.5.
    capsule->setLocalPose(PxTransform(PxVec3(0, 5, 0)));
    scene->addActor(*actor);
    // Built without AddBox(), so it has to be listed by hand for TearDown().
    actors.push_back(actor);
    PxRaycastBuffer hit;
    ASSERT_TRUE(scene->raycast(PxVec3(0, 0, 0), PxVec3(0, 0, 1), 100.0F, hit));
    EXPECT_EQ(sphere, hit.block.shape);
    EXPECT_NEAR(9.0F, hit.block.distance, 1e-5F);
    ASSERT_TRUE(scene->raycast(PxVec3(2, 5, 0), PxVec3(0, 0, 1), 100.0F, hit));
    EXPECT_EQ(capsule, hit.block.shape);
    EXPECT_NEAR(9.5F, hit.block.distance, 1e-5F);
}

TEST_F(PxSceneTest, TouchesArriveInBatchesOfTheBufferSizeAndStopWhenTheCallbackSaysSo)
{
    // Boxes 2 deep at every 3 m leave gaps of 1 m; the last is centred at z = 900, well inside the
    // ray's length.
    for (int i = 0; i < 300; ++i)
        AddBox(PxVec3(0, 0, 3.0F * float(i + 1)), PxVec3(1, 1, 1));
    TouchEverything filter;
    // The two filter flags ask for the callback's preFilter and postFilter.
    const PxQueryFilterData data(PxFilterData(), kPxQueryStatic | kPxQueryPreFilter | kPxQueryPostFilter);

    TouchCollector collector(128);
    ASSERT_TRUE(scene->raycast(PxVec3(0, 0, 0), PxVec3(0, 0, 1), 1e9F, collector, kPxHitDefault, data, &filter));
    // 300 touches through 128 places: two full batches, then the remaining 44, which must be
    // handed over although the buffer is not full.
    EXPECT_EQ((std::vector<PxU32>{128, 128, 44}), collector.batches);
    EXPECT_EQ(300U, collector.all.size());
    // The query returned true on touches alone; a blocking hit is reported separately.
    EXPECT_FALSE(collector.hasBlock);

    // Records its batch through the base class, then returns false to end the query.
    class StopAfterFirstBatch : public TouchCollector
    {
    public:
        StopAfterFirstBatch() : TouchCollector(10) {}
        bool processTouches(const PxRaycastHit* hits, PxU32 count) override
        {
            TouchCollector::processTouches(hits, count);
            return false;
        }
    } stopping;
    scene->raycast(PxVec3(0, 0, 0), PxVec3(0, 0, 1), 1e9F, stopping, kPxHitDefault, data, &filter);
    // One batch of 10 out of 300 touches: no further batch follows the refusal.
    EXPECT_EQ(std::vector<PxU32>{10}, stopping.batches);

    // Dynamic-only queries see none of these static actors.
    const PxQueryFilterData dynamicOnly(PxFilterData(), kPxQueryDynamic | kPxQueryPreFilter);
    TouchCollector none(128);
    EXPECT_FALSE(scene->raycast(PxVec3(0, 0, 0), PxVec3(0, 0, 1), 1e9F, none, kPxHitDefault, dynamicOnly, &filter));
}

TEST_F(PxSceneTest, QueriesFollowShapeFlagsPosesAndRemovals)
{
    PxShape* shape = AddBox(PxVec3(0, 0, 5), PxVec3(1, 1, 1));
    PxRaycastBuffer hit;
    // Without the scene query flag the shape is hidden from rays, though it stays in the scene.
    shape->setFlags(kPxShapeSimulation);
    EXPECT_FALSE(scene->raycast(PxVec3(0, 0, 0), PxVec3(0, 0, 1), 100.0F, hit));
    shape->setFlags(kPxShapeSceneQuery);
    // Moves the actor after it was added, so the query has to see the new place: 20 - 1 = 19. The
    // deeper box set below then starts at 20 - 4 = 16.
    actors[0]->setGlobalPose(PxTransform(PxVec3(0, 0, 20)));
    ASSERT_TRUE(scene->raycast(PxVec3(0, 0, 0), PxVec3(0, 0, 1), 100.0F, hit));
    EXPECT_FLOAT_EQ(19.0F, hit.block.distance);
    ASSERT_TRUE(shape->setGeometry(PxGeometry::Box(PxVec3(1, 1, 4))));
    ASSERT_TRUE(scene->raycast(PxVec3(0, 0, 0), PxVec3(0, 0, 1), 100.0F, hit));
    EXPECT_FLOAT_EQ(16.0F, hit.block.distance);
    // Removal does not release the actor; it stays in the list and TearDown() does that.
    scene->removeActor(*actors[0]);
    EXPECT_FALSE(scene->raycast(PxVec3(0, 0, 0), PxVec3(0, 0, 1), 100.0F, hit));
    EXPECT_EQ(0U, scene->getNbActors(kPxActorRigidStatic));
}

TEST_F(PxSceneTest, InvalidParametersAreReportedThroughTheErrorLevel)
{
    PxRigidStatic* actor = physics->createRigidStatic(PxTransform());
    actors.push_back(actor);
    // One zero half extent is enough to refuse the box, and a NaN in the pose refuses the actor.
    // Both return null, so there is nothing to release.
    EXPECT_EQ(nullptr, actor->createShape(PxGeometry::Box(PxVec3(0, 1, 1)), *material, kPxShapeSceneQuery));
    EXPECT_EQ(nullptr, physics->createRigidStatic(PxTransform(PxVec3(NAN, 0, 0))));
    EXPECT_EQ((std::vector<PxErrorCode>{kPxInvalidParameter, kPxInvalidParameter}), errors.codes);

    // Masks out this one code. The next call is still refused, as the unchanged pose shows, but
    // the list of codes stays at two.
    foundation->setErrorLevel(~PxU32(kPxInvalidParameter));
    actor->setGlobalPose(PxTransform(PxVec3(INFINITY, 0, 0)));
    EXPECT_EQ(2U, errors.codes.size());
    EXPECT_EQ(0.0F, actor->getGlobalPose().p.x);
}

TEST_F(PxSceneTest, AStepRunsOnTheDispatcherAndThenLetsTheCompletionTaskGo)
{
    FlagTask completion;
    completion.setContinuation(*scene->getTaskManager(), nullptr);
    ASSERT_TRUE(scene->simulate(0.02F, &completion));
    // Gives up the test's own reference; the one simulate() took keeps the completion task waiting
    // for the step.
    completion.removeReference();
    EXPECT_FALSE(completion.done);
    EXPECT_FALSE(scene->fetchResults(false));
    EXPECT_FALSE(scene->simulate(0.02F)) << "a second step before the results were fetched";

    // The step's task runs, but the step is done only once the task has let the completion task go:
    // a caller that waits for the step alone may free the scene and the completion task then.
    ASSERT_EQ(1U, dispatcher.queued.size());
    // Taken from the queue by hand instead of through RunOne(), so that the state between run()
    // and release() can be checked.
    PxBaseTask* step = dispatcher.queued.front();
    dispatcher.queued.clear();
    step->run();
    EXPECT_FALSE(scene->fetchResults(false));
    step->release();
    // The step's release has queued the completion task, not run it.
    EXPECT_FALSE(completion.done);
    ASSERT_TRUE(dispatcher.RunOne()); // the completion task, released by the step
    EXPECT_TRUE(completion.done);
    EXPECT_FALSE(dispatcher.RunOne());
    EXPECT_TRUE(scene->fetchResults(true));
    EXPECT_FALSE(scene->fetchResults(true)) << "nothing left to fetch";
    // The refused second simulate() does not count as a step.
    EXPECT_EQ(1U, scene->getStepCount());
    // Several calls above returned false, but just one of them recorded an error.
    EXPECT_EQ((std::vector<PxErrorCode>{kPxInvalidOperation}), errors.codes);
}

TEST(PxKit, CreationNeedsTheKitsVersionAndOneFoundationAndCanBeMadeToFail)
{
    PxTesting::CountingAllocator allocator;
    PxTesting::RecordingErrors errors;
    EXPECT_EQ(nullptr, PxCreateFoundation(0x03030000, allocator, errors));
    // The switch is shared by the process and picks which creation fails: with kPhysics set, the
    // foundation below is still made. It has to return to kNone before physics can be created.
    PxSetCreationFailureForTesting(PxCreationFailure::kFoundation);
    EXPECT_EQ(nullptr, PxCreateFoundation(kPxKitVersion, allocator, errors));
    PxSetCreationFailureForTesting(PxCreationFailure::kPhysics);
    PxFoundation* foundation = PxCreateFoundation(kPxKitVersion, allocator, errors);
    ASSERT_NE(nullptr, foundation);
    EXPECT_EQ(nullptr, PxCreateFoundation(kPxKitVersion, allocator, errors)) << "one foundation per process";
    EXPECT_EQ(nullptr, PxCreatePhysics(kPxKitVersion, *foundation, PxTolerancesScale()));
    PxSetCreationFailureForTesting(PxCreationFailure::kNone);
    PxPhysics* physics = PxCreatePhysics(kPxKitVersion, *foundation, PxTolerancesScale());
    ASSERT_NE(nullptr, physics);
    EXPECT_TRUE(PxInitExtensions(*physics));
    PxCloseExtensions();
    // Materials left by their maker go with the physics object.
    physics->createMaterial(0.5F, 0.5F, 0.5F);
    physics->release();
    foundation->release();
    EXPECT_EQ(0, allocator.live);
}

TEST(PxKit, WorldBoundsHoldTheTurnedBoxAndScaleWithTheInflation)
{
    const PxGeometry box = PxGeometry::Box(PxVec3(2, 1, 1));
    // The turn swaps the x and z half extents: (2, 1, 1) becomes (1, 1, 2) around the position.
    const PxBounds3 turned =
        PxGetWorldBounds(box, PxTransform(PxVec3(1, 2, 3), PxQuat(0, 0.70710677F, 0, 0.70710677F)), 1.0F);
    EXPECT_NEAR(1.0F, turned.getExtents().x, 1e-5F);
    EXPECT_NEAR(1.0F, turned.getExtents().y, 1e-5F);
    EXPECT_NEAR(2.0F, turned.getExtents().z, 1e-5F);
    EXPECT_NEAR(3.0F, turned.getCenter().z, 1e-5F);
    const PxBounds3 inflated = PxGetWorldBounds(box, PxTransform(), 1.5F);
    // The inflation multiplies: 2 * 1.5 = 3, where adding would give 3.5.
    EXPECT_FLOAT_EQ(3.0F, inflated.getExtents().x);
}
} // namespace
