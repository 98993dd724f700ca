// Realtime reflection probe updates: the requests a scheduling queues, how they spread over frames,
// the quality level's switch, and the pooled render targets.
#include "Runtime/Lighting/ReflectionProbes.h"
#include "Runtime/Objects/Managers/QualitySettings.h"
#include "Runtime/Objects/Testing/ObjectModelTestEnvironment.h"
#include "Runtime/TextureAssets/RenderTexture.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace ReflectionProbeUpdatesTests
{
// Initialised at namespace scope, so AddOnce() runs during static initialisation, ahead of the
// fixtures below.
const ::testing::Environment* const s_Environment = ObjectModelTestEnvironment::AddOnce();

// A registry with realtime probes on in a quality level of the test's own.
class ReflectionProbeUpdatesTest : public ::testing::Test
{
protected:
    // The manager now in the slot is remembered before the body replaces it, so the destructor can
    // put it back for later tests.
    ReflectionProbeUpdatesTest() : previousQuality(PeekManagerTable(QualitySettings::kManagerTableSlot))
    {
        quality = static_cast<QualitySettings*>(
            Object::Produce(ClassID(QualitySettings), 0, kMemBaseObject, kCreateObjectDefault));
        quality->InitializeDefaults();
        SetManagerInTable(QualitySettings::kManagerTableSlot, quality);
        SetRealtimeProbes(true);
        for (ReflectionProbeData& probe : probes)
        {
            probe.mode = kReflectionProbeRealtime;
            probe.resolution = 16;
        }
    }
    // The order matters: textures and pool entries go first, then the old manager returns to its
    // slot, and only then is the test's own destroyed, so the table never points at a dead object.
    // The registry's destructor releases again afterwards and finds an empty pool.
    ~ReflectionProbeUpdatesTest() override
    {
        for (ReflectionProbeData& probe : probes)
        {
            if (Object* texture = Object::IDToPointer(probe.realtimeTexture))
                DestroySingleObject(texture);
        }
        registry.ReleaseRenderResources();
        SetManagerInTable(QualitySettings::kManagerTableSlot, previousQuality);
        DestroySingleObject(quality);
    }
    void SetRealtimeProbes(bool on)
    {
        quality->GetLevelsForWriting()[size_t(quality->GetCurrentIndex())].realtimeReflectionProbes = on;
    }
    // Reduces the queue to (kind, faceMask) pairs in queue order, so a test can compare a whole
    // schedule in one expectation.
    std::vector<std::pair<int, UInt32>> TimeSliced() const
    {
        std::vector<std::pair<int, UInt32>> requests;
        for (const ReflectionProbeUpdateRequest& request : registry.GetTimeSlicedRequests())
            requests.emplace_back(request.kind, request.faceMask);
        return requests;
    }

    Object* previousQuality;
    QualitySettings* quality;
    ReflectionProbes registry;
    ReflectionProbeData probes[2];
};

// Slicing 1 queues eight requests: six of kind 0 with one face bit each (1, 2, 4 up to 32), then
// kinds 1 and 2 with mask 63, which is all six bits.
TEST_F(ReflectionProbeUpdatesTest, OneFaceAFrameFinishesOnTheEighthFrame)
{
    ReflectionProbeData& probe = probes[0];
    registry.AddProbe(probe);
    const int scheduled = registry.ScheduleRender(probe, 1, 0, false);
    const std::vector<std::pair<int, UInt32>> expected = {{0, 1},  {0, 2},  {0, 4},  {0, 8},
                                                          {0, 16}, {0, 32}, {1, 63}, {2, 63}};
    EXPECT_EQ(expected, TimeSliced());
    EXPECT_TRUE(probe.updatePending);
    // Pending: scheduling again queues nothing and answers the earlier frame.
    EXPECT_EQ(scheduled, registry.ScheduleRender(probe, 0, 0, false));
    EXPECT_EQ(8U, registry.GetTimeSlicedRequests().size());

    for (int frame = 1; frame <= 8; ++frame)
    {
        // True comes back only from the call that completes the update; frames 1 to 7 answer
        // false.
        EXPECT_EQ(frame == 8, registry.ProcessRequests()) << frame;
        EXPECT_EQ(size_t(8 - frame), registry.GetTimeSlicedRequests().size());
    }
    EXPECT_FALSE(probe.updatePending);
    EXPECT_TRUE(probe.realtimeTextureValid);
    EXPECT_NE(nullptr, Object::IDToPointer(probe.realtimeTexture));
    // The targets are given up on completion, while the probe keeps its own realtime texture.
    EXPECT_EQ(nullptr, probe.pooledTargets);
    // All faces at once: three frames.
    registry.ScheduleRender(probe, 0, 0, false);
    // One kind 0 request with 1+2+4+8+16+32 = 63 replaces the six single-face ones, so the
    // schedule shrinks from eight entries to three.
    const std::vector<std::pair<int, UInt32>> allAtOnce = {{0, 63}, {1, 63}, {2, 63}};
    EXPECT_EQ(allAtOnce, TimeSliced());
}

TEST_F(ReflectionProbeUpdatesTest, WithRealtimeProbesOffTheQueuesWaitAndResumeInOrder)
{
    registry.AddProbe(probes[0]);
    registry.ScheduleRender(probes[0], 0, 0, false);
    SetRealtimeProbes(false);
    // Three calls would have completed this update with the switch on.
    for (int frame = 0; frame < 3; ++frame)
        EXPECT_FALSE(registry.ProcessRequests());
    EXPECT_EQ(3U, registry.GetTimeSlicedRequests().size());
    SetRealtimeProbes(true);
    EXPECT_FALSE(registry.ProcessRequests());
    EXPECT_FALSE(registry.ProcessRequests());
    // Completion on the third call after the switch returns shows that the idle frames neither ran
    // nor dropped a request.
    EXPECT_TRUE(registry.ProcessRequests());
}

TEST_F(ReflectionProbeUpdatesTest, ImmediateRequestsRunAtOnceAndOnlyOnceAProbe)
{
    ReflectionProbeData& probe = probes[0];
    registry.AddProbe(probe);
    registry.ScheduleImmediate(probe);
    registry.ScheduleImmediate(probe);
    EXPECT_EQ(1U, registry.GetImmediateRequests().size());
    EXPECT_TRUE(probe.needsUpdate);
    // A probe that left the list is not queued.
    registry.ScheduleImmediate(probes[1]);
    EXPECT_EQ(1U, registry.GetImmediateRequests().size());
    // The kind-3 request renders, copies, blurs and finishes in one frame.
    EXPECT_FALSE(registry.ProcessRequests());
    // The call above answered false although the update completed, unlike the time-sliced updates
    // in the other tests.
    EXPECT_TRUE(registry.GetImmediateRequests().empty());
    EXPECT_FALSE(probe.needsUpdate);
    EXPECT_TRUE(probe.realtimeTextureValid);
    // Slicing 2 is an immediate request.
    registry.ScheduleRender(probe, 2, 0, true);
    EXPECT_EQ(1U, registry.GetImmediateRequests().size());
    EXPECT_TRUE(registry.GetTimeSlicedRequests().empty());
}

TEST_F(ReflectionProbeUpdatesTest, ProbesOfOneFormatShareTargetsWhenTheirUpdatesDoNotOverlap)
{
    registry.AddProbe(probes[0]);
    registry.AddProbe(probes[1]);
    registry.ScheduleRender(probes[0], 0, 0, false);
    for (int frame = 0; frame < 3; ++frame)
        registry.ProcessRequests();
    registry.ScheduleRender(probes[1], 0, 0, false);
    for (int frame = 0; frame < 3; ++frame)
        registry.ProcessRequests();
    // The first update gave its targets back before the second began, so one entry served both.
    EXPECT_EQ(1U, registry.GetTargetPool().size());

    // Overlapping updates: the second probe renders at once while the first still holds its targets.
    registry.ScheduleRender(probes[0], 0, 0, false);
    // One call runs just the first of three requests, which leaves probe 0 holding its targets.
    registry.ProcessRequests();
    registry.ScheduleImmediate(probes[1]);
    registry.ProcessRequests();
    // The held entry could not be reused, so the pool had to grow.
    EXPECT_EQ(2U, registry.GetTargetPool().size());
    RenderTexture* target = registry.GetTargetPool()[0]->textures[0];
    // Fatal on failure, because the next lines dereference the pointer.
    ASSERT_NE(nullptr, target);
    EXPECT_EQ(16, target->GetWidth());
    EXPECT_EQ(kTexDimCube, target->GetDimension());
}
} // namespace ReflectionProbeUpdatesTests
