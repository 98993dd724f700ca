/*
 * Checks level choice, update throttling, fades and the per-renderer fade value against
 * hand-computed metrics. The fixture gives each test a new manager and a clock that moves only
 * when s_Now is changed, so a test decides whether an update recomputes or returns stored values.
 * Most tests add groups, step the clock, call UpdateForCamera and read the states by group index;
 * the last one calls ComputeLODFade directly.
 */
#include "Runtime/Rendering/LODGroupManager.h"

#include "Runtime/Rendering/CullResults.h"

#include <gtest/gtest.h>

#include <cstring>

namespace LODGroupManagerTests
{
// A global because RealtimeClock is a plain function pointer and cannot carry state.
double s_Now = 10.0;
double Clock()
{
    return s_Now;
}

float FadeParameter(UInt32 bits)
{
    float value;
    // Copies the bytes because a numeric conversion of 0x80000001 would give a large positive
    // float, which SelectLODState would take for a cross-fade width.
    std::memcpy(&value, &bits, sizeof(value));
    return value;
}

// Levels ending at 10, 20, 30 and 40 (metric units), culled beyond 100.
LODGroupRecord FourLevels()
{
    // The fade parameters stay 0, so these levels switch without fading unless a test sets one.
    LODGroupRecord group;
    group.levelCount = 4;
    group.cullDistance = 100.0F;
    for (int i = 0; i < 4; ++i)
        group.levelEndDistances[i] = 10.0F * float(i + 1);
    return group;
}

// A 90-degree perspective camera: the metric is 2 / bias times the distance.
LODParameters CameraAt(float distance)
{
    LODParameters parameters;
    parameters.fieldOfView = 90.0F;
    // The groups' reference point stays at the origin, so the camera's distance to them is exactly
    // the argument.
    parameters.cameraPosition = Vector3f(0.0F, 0.0F, -distance);
    return parameters;
}

class LODGroupManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        s_Now = 10.0;
        LODGroupManager::SetRealtimeClock(&Clock);
    }
    // The clock is static and outlives the fixture's manager, so it is put back for whatever runs
    // next.
    void TearDown() override { LODGroupManager::SetRealtimeClock(nullptr); }

    UInt8 StateAt(float distance)
    {
        // A whole second is well past the millisecond limit, so each call recomputes. It also
        // exceeds the half-second stale limit, but the record is refreshed before stale ones are
        // dropped.
        s_Now += 1.0;
        LODDataRecord record;
        manager.UpdateForCamera(record, CameraAt(distance), m_Camera, 0.0F);
        return record.states[1];
    }

    LODGroupManager manager;
    // Only the address matters: the manager compares camera pointers and does not read through
    // them.
    const Camera* m_Camera = reinterpret_cast<const Camera*>(&m_CameraStandIn);

private:
    int m_CameraStandIn = 0;
};

TEST_F(LODGroupManagerTest, BiasMaximumLevelAndCullDistanceChooseTheLevels)
{
    manager.AddGroup(FourLevels());
    struct Case
    {
        float bias;
        int maximumLevel;
        float distance;
        UInt8 state;
    };
    // Metrics are 2 * distance / bias. Distance 19 at bias 1 gives 38, inside level 3 (state 8),
    // and 21 gives 42, past the last end. With maximum level 2, distance 1 would fit level 0 but
    // starts at level 2 (state 4), while 16 gives 32 and level 3.
    const Case cases[] = {
        {1.0F, 0, 4.0F, 1}, {1.0F, 0, 6.0F, 2},  {1.0F, 0, 19.0F, 8}, {1.0F, 0, 21.0F, 0}, // beyond the last level
        {2.0F, 0, 8.0F, 1}, {2.0F, 0, 12.0F, 2}, {2.0F, 0, 38.0F, 8}, {2.0F, 0, 41.0F, 0}, // twice the distance
        {1.0F, 2, 1.0F, 4}, {1.0F, 2, 12.0F, 4}, {1.0F, 2, 16.0F, 8},                      // levels 0-1 never
        {1.0F, 8, 1.0F, 0},                                                                // start bit 128
    };
    for (const Case& c : cases)
    {
        manager.SetLODBias(c.bias);
        manager.SetMaximumLODLevel(c.maximumLevel);
        EXPECT_EQ(c.state, StateAt(c.distance)) << c.bias << " " << c.maximumLevel << " " << c.distance;
    }
}

TEST_F(LODGroupManagerTest, AnUpdateWithinAMillisecondKeepsTheStoredValues)
{
    manager.AddGroup(FourLevels());
    LODDataRecord record;
    manager.UpdateForCamera(record, CameraAt(4.0F), m_Camera, 0.0F);
    EXPECT_EQ(1, record.states[1]);
    s_Now += 0.0005;
    manager.UpdateForCamera(record, CameraAt(16.0F), m_Camera, 0.0F);
    EXPECT_EQ(1, record.states[1]);
    // Now 0.0015 s after the computation, so metric 32 takes effect and selects level 3.
    s_Now += 0.001;
    manager.UpdateForCamera(record, CameraAt(16.0F), m_Camera, 0.0F);
    EXPECT_EQ(8, record.states[1]);
    EXPECT_EQ(1, manager.GetCameraDataCount());
    // Records not computed for longer than the cross-fade duration go.
    s_Now += 0.6;
    int otherCamera = 0;
    // The first camera's record is 0.6 s old, over the 0.5 s duration, so the update for the
    // second camera removes it and one record remains.
    manager.UpdateForCamera(record, CameraAt(4.0F), reinterpret_cast<const Camera*>(&otherCamera), 0.0F);
    EXPECT_EQ(1, manager.GetCameraDataCount());
}

TEST_F(LODGroupManagerTest, ACamerasFirstUpdateComputesEvenWithinAMillisecondOfStartUp)
{
    manager.AddGroup(FourLevels());
    // Less than a millisecond above a new record's time of 0, so the elapsed-time test alone would
    // skip the computation.
    s_Now = 0.0005;
    LODDataRecord record;
    manager.UpdateForCamera(record, CameraAt(4.0F), m_Camera, 0.0F);
    EXPECT_EQ(1, record.states[1]);
}

TEST_F(LODGroupManagerTest, FadesCrossWidthsPercentagesAndTheAnimatedLastLevel)
{
    LODGroupRecord crossFade = FourLevels();
    crossFade.levelFadeParameters[0] = 4.0F;
    LODGroupRecord percentage = FourLevels();
    percentage.levelFadeParameters[1] = FadeParameter(kLODFadePercentage);
    LODGroupRecord animated = FourLevels();
    animated.levelCount = 2;
    // Culls before level 1 ends at 20, so that metric 16 takes the fade-out path; between the last
    // end and the cull distance the state would be 0 at once.
    animated.cullDistance = 15.0F;
    animated.levelFadeParameters[1] = FadeParameter(kLODFadeAnimated);
    const int cross = manager.AddGroup(crossFade);
    const int percent = manager.AddGroup(percentage);
    const int fading = manager.AddGroup(animated);

    // Metric 8 (distance 4): 2 before level 0 ends, inside its 4-wide cross-fade.
    LODDataRecord record;
    manager.UpdateForCamera(record, CameraAt(4.0F), m_Camera, 0.0F);
    EXPECT_EQ(3, record.states[cross]);
    EXPECT_FLOAT_EQ(0.5F, record.fades[cross]);
    // Metric 13: 30 % through level 1 (10 to 20).
    s_Now += 1.0;
    manager.UpdateForCamera(record, CameraAt(6.5F), m_Camera, 0.0F);
    EXPECT_EQ(2, record.states[percent]);
    EXPECT_NEAR(0.3F, record.fades[percent], 1e-5F);
    // The time delta is 0, so the animated level 1 replaces level 0 without a cross-fade.
    EXPECT_EQ(2, record.states[fading]);

    // Beyond the cull distance, the animated last level fades out over half a second.
    s_Now += 1.0;
    manager.UpdateForCamera(record, CameraAt(8.0F), m_Camera, 0.1F); // metric 16
    // The first step only sets up the pair at full fade; its 0.1 s is not subtracted.
    EXPECT_EQ(4 | 2, record.states[fading]);
    EXPECT_FLOAT_EQ(1.0F, record.fades[fading]);
    s_Now += 1.0;
    manager.UpdateForCamera(record, CameraAt(8.0F), m_Camera, 0.3F);
    // 0.3 s of the 0.5 s duration is 0.6, leaving 0.4. The next such step would go below 0, so it
    // ends the fade with only bit 4 set.
    EXPECT_NEAR(0.4F, record.fades[fading], 1e-5F);
    s_Now += 1.0;
    manager.UpdateForCamera(record, CameraAt(8.0F), m_Camera, 0.3F);
    EXPECT_EQ(4, record.states[fading]);
    EXPECT_EQ(0.0F, record.fades[fading]);
    // Without an animated last level, nothing is drawn there.
    s_Now += 1.0;
    manager.UpdateForCamera(record, CameraAt(60.0F), m_Camera, 0.1F);
    EXPECT_EQ(0, record.states[cross]);
}

TEST_F(LODGroupManagerTest, GroupsAddedAfterACamerasRecordGetEntriesOfTheirOwn)
{
    manager.AddGroup(FourLevels());
    LODDataRecord record;
    manager.UpdateForCamera(record, CameraAt(4.0F), m_Camera, 0.0F);
    // One added group plus the reserved entry 0.
    ASSERT_EQ(2, record.groupCount);
    for (int i = 0; i < 40; ++i)
        manager.AddGroup(FourLevels());
    s_Now += 1.0;
    // Metric 12 puts every added group in level 1 (state 2), so an entry that was not computed
    // would show up as 0.
    manager.UpdateForCamera(record, CameraAt(6.0F), m_Camera, 0.0F);
    ASSERT_EQ(42, record.groupCount);
    for (int g = 1; g < record.groupCount; ++g)
        EXPECT_EQ(2, record.states[g]) << g;
    EXPECT_EQ(0, record.states[0]);
}

TEST(ComputeLODFadeTest, TheRenderersShareOfTheFadeNeverReachesZeroHalfOrOne)
{
    struct Case
    {
        UInt8 state;
        float fade;
        UInt32 mask;
        float expected;
    };
    // The finer level's renderer takes the fade and the coarser one's the remainder: at 0.7, mask
    // 1 gets 0.7 and mask 2 gets 0.3. At exactly 0.5 both go to 0.4999. A negative single-level
    // fade and a state with three bits both give 0.
    const Case cases[] = {
        {3, 0.5F, 1, 0.4999F}, {3, 0.5F, 2, 0.4999F}, {3, 0.7F, 1, 0.7F}, {3, 0.7F, 2, 0.3F}, {3, 1.0F, 1, 0.9999F},
        {3, 0.0F, 1, 0.0001F}, {3, 0.52F, 1, 0.52F},  {6, 0.2F, 2, 0.2F}, {3, 0.5F, 3, 0.0F}, // in both levels
        {1, 0.3F, 1, -0.3F},                                                                  // percentage fading
        {1, -1.0F, 1, 0.0F},   {7, 0.5F, 1, 0.0F},    {3, 0.5F, 0, 0.0F},                     // outside any group
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(c.expected, ComputeLODFade(0, c.mask, &c.state, &c.fade))
            << int(c.state) << " " << c.fade << " " << c.mask;
}
} // namespace LODGroupManagerTests
