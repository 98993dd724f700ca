/*
 * Runs real camera culls over small sphere sets and compares the batches a recording sink
 * receives, as text, with the expected ones. Two cameras facing opposite ways separate what a
 * group's target camera reports from what any other cull merely recomputes. Each test runs both
 * with and without a job system.
 */
#include "Runtime/Rendering/CullingGroup.h"

#include "Runtime/Core/Jobs/JobSystem.h"
#include "Runtime/Objects/GameObject/Transform/Transform.h"
#include "Runtime/Objects/Testing/ObjectModelTestEnvironment.h"
#include "Runtime/Rendering/CullResults.h"
#include "Runtime/Rendering/Testing/CullingTestSupport.h"
#include "Runtime/Rendering/Testing/RenderingTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace CullingGroupTests
{
const ::testing::Environment* const s_Environment = ObjectModelTestEnvironment::AddOnce();

// "index:previous>current" per event, one string per batch sent.
class RecordingSink : public ICullingGroupEventSink
{
public:
    // Installed for exactly as long as it lives; the destructor leaves no sink, so only one
    // recorder should exist at a time.
    RecordingSink() { SetCullingGroupEventSink(this); }
    ~RecordingSink() override { SetCullingGroupEventSink(nullptr); }

    void SendEvents(CullingGroup& group, const CullingGroupEvent* events, int count) override
    {
        // The handle prefix is written even for no events, so an empty batch appears as "7:" and
        // can be checked.
        std::string batch = std::to_string(group.GetScriptObjectHandle()) + ":";
        for (int i = 0; i < count; ++i)
            batch += " " + std::to_string(events[i].index) + ":" + std::to_string(events[i].previousState) + ">" +
                     std::to_string(events[i].currentState);
        batches.push_back(batch);
    }
    void ReleaseHandles(CullingGroup&) override { ++released; }

    std::vector<std::string> batches;
    int released = 0;
};

// The parameter says whether a job system exists; without one the jobs run on the calling thread.
class CullingGroupTest : public ::testing::TestWithParam<bool>
{
protected:
    void SetUp() override
    {
        if (GetParam())
            CreateJobSystem();
        cameraA = &cameras.Add("A");
        cameraB = &cameras.Add("B");
        // B looks the other way (down -z).
        cameraB->GetGameObject().QueryTransform()->SetRotation(Quaternionf(0.0F, 1.0F, 0.0F, 0.0F));
    }
    void TearDown() override
    {
        if (GetParam())
            DestroyJobSystem();
    }

    void Cull(Camera& camera)
    {
        CullResults results;
        camera.Cull(results);
        // A failed ASSERT returns from this helper only; the calling test goes on.
        ASSERT_TRUE(results.isValid);
    }

    TestScreen screen{800, 600};
    ScopedEmptyRendererScene emptyScene;
    TestCameras cameras;
    Camera* cameraA = nullptr;
    Camera* cameraB = nullptr;
    // A fixture member, so it outlives the groups local to a test body and still counts their
    // handle releases.
    RecordingSink sink;
};

TEST_P(CullingGroupTest, NewlyVisibleSpheresComeFirstAndOnlyTheTargetCameraReports)
{
    // Camera A looks along +z from the origin: spheres 0 and 2 are in front of it, sphere 1 is
    // behind.
    CullingSphere spheres[] = {{0, 0, 10, 1}, {0, 0, -10, 1}, {0, 0, 20, 1}};
    {
        CullingGroup group(7);
        group.SetSpheres(spheres, 3);
        group.SetTargetCamera(cameraA->GetInstanceID());
        GetCullingGroupRegistry().Add(group);

        Cull(*cameraA);
        EXPECT_EQ((std::vector<std::string>{"7: 0:0>128 2:0>128", "7:"}), sink.batches);

        // Sphere 0 goes behind A, sphere 1 comes in front of it.
        sink.batches.clear();
        // Edited in place, because the group keeps a pointer to this array. Calling SetSpheres
        // again would reset the states and lose the 128>0 change.
        spheres[0].z = -10.0F;
        spheres[1].z = 10.0F;
        Cull(*cameraA);
        EXPECT_EQ((std::vector<std::string>{"7: 1:0>128", "7: 0:128>0"}), sink.batches);

        // B sees sphere 0 now, but the group is A's: nothing is reported, and B's cull only
        // clears the visible bits (the previous states stay as A last reported them).
        sink.batches.clear();
        Cull(*cameraB);
        EXPECT_TRUE(sink.batches.empty());
        EXPECT_EQ(0, group.GetState(0));
        EXPECT_EQ(0, group.GetState(1));
        EXPECT_EQ(128, group.GetPreviousState(1));
        EXPECT_EQ(0, GetCullingGroupRegistry().GetCount() - 1);
    }
    // The group's destructor at the end of the scope has taken it out of the registry.
    EXPECT_EQ(0, GetCullingGroupRegistry().GetCount());
    EXPECT_EQ(1, sink.released);
}

TEST_P(CullingGroupTest, DistanceBandsAreComputedForEveryCameraAndHideSpheresBeyondTheLast)
{
    CullingSphere spheres[] = {{0, 0, 5, 1}, {0, 0, 15, 1}, {0, 0, 40, 1}};
    CullingGroup banded(1);
    banded.SetSpheres(spheres, 3);
    banded.SetTargetCamera(cameraA->GetInstanceID());
    const float bands[] = {10.0F, 20.0F};
    banded.SetDistanceBands(bands, 2);
    banded.SetBeyondLastBandVisible(false);
    CullingSphere plain[] = {{0, 0, 40, 1}};
    CullingGroup unbanded(2);
    unbanded.SetSpheres(plain, 1);
    unbanded.SetTargetCamera(cameraA->GetInstanceID());
    GetCullingGroupRegistry().Add(banded);
    GetCullingGroupRegistry().Add(unbanded);

    Cull(*cameraA);
    // Measured from the origin against 100 and 400: 25 - 1 = 24 is band 0, 225 - 1 = 224 is band 1
    // (128 + 1 = 129), and 1600 - 1 = 1599 is band 2, hidden and thus in the second batch. The
    // group without bands sees its sphere at the same distance.
    EXPECT_EQ((std::vector<std::string>{"1: 0:0>128 1:0>129", "1: 2:0>2", "2: 0:0>128", "2:"}), sink.batches);

    // B recomputes the bands (the camera moved nearer) but reports nothing.
    sink.batches.clear();
    cameraB->GetGameObject().QueryTransform()->SetPosition(Vector3f(0.0F, 0.0F, 30.0F));
    // Bands follow the group's reference point, not the camera, so it has to be moved separately.
    banded.SetReferencePoint(Vector3f(0.0F, 0.0F, 30.0F));
    Cull(*cameraB);
    EXPECT_TRUE(sink.batches.empty());
    // From z = 30 the metrics are 624, 224 and 99, giving bands 2, 1 and 0. No visible bit is set,
    // since B is not the target.
    EXPECT_EQ(2, banded.GetState(0));
    EXPECT_EQ(1, banded.GetState(1));
    EXPECT_EQ(0, banded.GetState(2));
    EXPECT_EQ(0, unbanded.GetState(0)); // its band bits stay 0
    // Moves the second group into place 0, so the next Remove depends on its updated index.
    GetCullingGroupRegistry().Remove(banded);
    GetCullingGroupRegistry().Remove(unbanded);
}

INSTANTIATE_TEST_SUITE_P(JobsOrInline, CullingGroupTest, ::testing::Bool());
} // namespace CullingGroupTests
