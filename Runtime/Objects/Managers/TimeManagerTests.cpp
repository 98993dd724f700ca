#include "Runtime/Objects/Managers/TimeManager.h"

#include "Runtime/Objects/Testing/ObjectSerializeTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace TimeManagerTests
{
double s_Now = 0.0;
double ReadTestClock()
{
    return s_Now;
}

// A time manager on a clock the test moves; reset at clock 100.
class TimeManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        s_Now = 100.0;
        TimeManager::SetRealtimeClock(&ReadTestClock);
        m_Time =
            static_cast<TimeManager*>(Object::Produce(ClassID(TimeManager), 0, kMemBaseObject, kCreateObjectDefault));
        m_Time->ResetTime(true);
    }
    void TearDown() override
    {
        DestroySingleObject(m_Time);
        TimeManager::SetRealtimeClock(nullptr);
    }

    // Moves the clock by the seconds and runs one Update.
    void UpdateAfter(double seconds)
    {
        s_Now += seconds;
        m_Time->Update();
    }

    // How many fixed steps the frame grants.
    int CountFixedSteps()
    {
        int steps = 0;
        while (m_Time->StepFixedTime() && steps < 10000000)
            ++steps;
        return steps;
    }

    TimeManager* m_Time = nullptr;
};

TEST_F(TimeManagerTest, TheFirstUpdateAdvancesNothingTheSecondTheDefaultStepThenRealTime)
{
    for (float scale : {1.0F, 2.0F, 0.5F})
    {
        SCOPED_TRACE(scale);
        m_Time->ResetTime(true);
        m_Time->SetTimeScale(scale);

        UpdateAfter(0.5);
        EXPECT_EQ(0.0, m_Time->GetCurTime());
        EXPECT_FLOAT_EQ(0.02F, m_Time->GetDeltaTime()); // the reset value
        EXPECT_EQ(1, m_Time->GetFrameCount());

        UpdateAfter(0.5);
        EXPECT_FLOAT_EQ(0.02F * scale, float(m_Time->GetCurTime()));
        EXPECT_FLOAT_EQ(0.02F * scale, m_Time->GetDeltaTime());

        UpdateAfter(0.05);
        EXPECT_NEAR(0.02 * scale + 0.05 * scale, m_Time->GetCurTime(), 1e-6);
        EXPECT_NEAR(0.05 * scale, m_Time->GetDeltaTime(), 1e-6);
        EXPECT_EQ(3, m_Time->GetFrameCount());
        EXPECT_NEAR(1.05, m_Time->GetUnscaledTime(), 1e-9);
        EXPECT_NEAR(0.05, m_Time->GetUnscaledDeltaTime(), 1e-9);
    }
}

TEST_F(TimeManagerTest, FrameStepsAreBoundedAndSkippedTimeIsNeverCaughtUp)
{
    struct Case
    {
        float scale;
        double frame;
        double expectedStep;
    };
    const Case kCases[] = {
        {1.0F, 1.0, 1.0 / 3.0},                            // a long frame: the maximum step
        {2.0F, 1.0, 2.0 / 3.0},                            // ... times the scale
        {1.0F, 0.0000001, 0.00001},                        // a very short frame: the minimum step
        {3.0F, 0.0000001, 0.00003}, {1.0F, -5.0, 0.00001}, // a clock that went back
    };
    for (const Case& c : kCases)
    {
        SCOPED_TRACE(c.frame);
        m_Time->ResetTime(true);
        m_Time->SetTimeScale(c.scale);
        UpdateAfter(0.0);
        UpdateAfter(0.02);
        const double before = m_Time->GetCurTime();
        UpdateAfter(c.frame);
        EXPECT_NEAR(c.expectedStep, m_Time->GetCurTime() - before, 1e-6);
        // The next frame advances by its own real time only.
        const double after = m_Time->GetCurTime();
        UpdateAfter(0.05);
        EXPECT_NEAR(0.05 * c.scale, m_Time->GetCurTime() - after, 1e-6);
    }
}

TEST_F(TimeManagerTest, AtScaleOneGameTimeIsRealTimeSinceTheZeroPointWithoutDrift)
{
    s_Now = 1000000.0;
    m_Time->ResetTime(true);
    UpdateAfter(0.0);
    UpdateAfter(0.02);
    for (int i = 0; i < 10000; ++i)
        UpdateAfter(0.0166);
    // Exactly the clock since the zero point, which the default step of the second frame set.
    const double zero = (1000000.0 + 0.02) - double(0.02F);
    EXPECT_EQ(s_Now - zero, m_Time->GetCurTime());
}

TEST_F(TimeManagerTest, FixedStepsFollowTheFrameClockAndShowTheFixedClockWhileGranted)
{
    UpdateAfter(0.0);
    // The first fixed step after a reset is granted and does not advance the fixed clock.
    EXPECT_TRUE(m_Time->StepFixedTime());
    EXPECT_TRUE(m_Time->IsUsingFixedTimeStep());
    EXPECT_EQ(0.0, m_Time->GetCurTime());
    EXPECT_FLOAT_EQ(0.02F, m_Time->GetDeltaTime());
    EXPECT_FALSE(m_Time->StepFixedTime());
    EXPECT_FALSE(m_Time->IsUsingFixedTimeStep());

    UpdateAfter(0.02);
    EXPECT_EQ(1, CountFixedSteps());
    m_Time->SetFixedTimestep(0.01F);
    UpdateAfter(0.1);
    // 0.12 of frame time at 0.01 a step: the fixed clock stood at 0.02.
    EXPECT_EQ(10, CountFixedSteps());
    EXPECT_NEAR(0.12, m_Time->GetFixedTime().time, 1e-6);
    EXPECT_EQ(m_Time->GetDynamicTime().time, m_Time->GetCurTime());

    // A long frame grants at most the maximum step's worth.
    UpdateAfter(5.0);
    EXPECT_EQ(33, CountFixedSteps());
}

TEST_F(TimeManagerTest, TimeScaleZeroGrantsOnlyTheFirstFixedStep)
{
    m_Time->SetTimeScale(0.0F);
    int steps = 0;
    for (int frame = 0; frame < 5; ++frame)
    {
        UpdateAfter(0.1);
        steps += CountFixedSteps();
    }
    EXPECT_EQ(1, steps);
    EXPECT_EQ(0.0, m_Time->GetCurTime());
    EXPECT_EQ(0.0F, m_Time->GetDeltaTime());
}

TEST_F(TimeManagerTest, ASceneLoadRestartsTheSceneTimeAndTheFirstFrameRule)
{
    UpdateAfter(0.0);
    UpdateAfter(0.02);
    UpdateAfter(0.5);
    const double beforeLoad = m_Time->GetCurTime();
    m_Time->OnSceneLoaded();
    EXPECT_EQ(0.0, m_Time->GetTimeSinceSceneLoad());
    UpdateAfter(3.0);
    EXPECT_EQ(beforeLoad, m_Time->GetCurTime());
    UpdateAfter(3.0);
    EXPECT_FLOAT_EQ(0.02F, float(m_Time->GetTimeSinceSceneLoad()));

    // A pause asks for the default step again.
    m_Time->ResetFrameStep();
    const double beforeResume = m_Time->GetCurTime();
    UpdateAfter(60.0);
    EXPECT_FLOAT_EQ(0.02F, float(m_Time->GetCurTime() - beforeResume));
    EXPECT_NEAR(66.52, m_Time->GetRealtimeSinceStartup(), 1e-9);
}

TEST_F(TimeManagerTest, CaptureFramerateAdvancesByExactFramesWhateverTheClock)
{
    m_Time->SetCaptureFramerate(25);
    m_Time->SetTimeScale(2.0F);
    UpdateAfter(10.0);
    UpdateAfter(0.0);
    EXPECT_NEAR(0.16, m_Time->GetCurTime(), 1e-6);
}

TEST_F(TimeManagerTest, SettingsAreKeptInRange)
{
    const float kNaN = std::numeric_limits<float>::quiet_NaN();
    const float kInfinity = std::numeric_limits<float>::infinity();
    struct Case
    {
        float fixed, maximum, scale;
        float expectedFixed, expectedMaximum, expectedScale;
    };
    const Case kCases[] = {
        {0.0F, 0.5F, 1.0F, 0.0001F, 0.5F, 1.0F},       {20.0F, 30.0F, 2.0F, 10.0F, 10.0F, 2.0F},
        {0.02F, 0.01F, 0.0F, 0.02F, 0.02F, 0.0F},      {-1.0F, kNaN, 1.0F, 0.0001F, 0.0001F, 1.0F},
        {kNaN, 1.0F, 1.0F, 0.0001F, 1.0F, 1.0F},       {0.02F, 0.1F, kNaN, 0.02F, 0.1F, 1.0F},
        {0.02F, 0.1F, kInfinity, 0.02F, 0.1F, 100.0F}, {0.02F, 0.1F, -3.0F, 0.02F, 0.1F, 0.0F},
    };
    for (const Case& c : kCases)
    {
        SCOPED_TRACE(c.fixed);
        ReadObjectBytes(*m_Time, StoredBytes().Value(c.fixed).Value(c.maximum).Value(c.scale).Bytes());
        m_Time->CheckConsistency();
        EXPECT_EQ(c.expectedFixed, m_Time->GetFixedTimestep());
        EXPECT_EQ(c.expectedMaximum, m_Time->GetMaximumTimestep());
        EXPECT_EQ(c.expectedScale, m_Time->GetTimeScale());
    }
    // Whatever the stored settings, a long frame grants a bounded number of fixed steps.
    ReadObjectBytes(*m_Time, StoredBytes().Value(0.02F).Value(kInfinity).Value(kInfinity).Bytes());
    m_Time->CheckConsistency();
    m_Time->ResetTime(true);
    UpdateAfter(0.0);
    UpdateAfter(0.0);
    CountFixedSteps();
    UpdateAfter(3600.0);
    // 10 s of frame time at scale 100 would be 50,000 steps of 0.02 s: the frame's cap holds.
    EXPECT_EQ(int(TimeManager::kMaximumFixedStepsPerFrame), CountFixedSteps());
}

TEST_F(TimeManagerTest, AFrameGrantsAtMostItsCapOfFixedStepsAndSkipsTheRest)
{
    // The smallest fixed step, the largest maximum step and scale: ten million steps a frame
    // without the cap.
    ReadObjectBytes(*m_Time, StoredBytes().Value(0.0001F).Value(10.0F).Value(100.0F).Bytes());
    m_Time->CheckConsistency();
    m_Time->PostLoad(kPostLoadFromFile);
    m_Time->ResetTime(true);
    UpdateAfter(0.0);
    EXPECT_EQ(1, CountFixedSteps());
    for (int frame = 0; frame < 3; ++frame)
    {
        SCOPED_TRACE(frame);
        UpdateAfter(20.0);
        EXPECT_EQ(int(TimeManager::kMaximumFixedStepsPerFrame), CountFixedSteps());
        // The time the cap left over is skipped, not owed to the next frames.
        EXPECT_LE(m_Time->GetDynamicTime().time - m_Time->GetFixedTime().time, 0.0001 + 1e-6);
        EXPECT_EQ(m_Time->GetDynamicTime().time, m_Time->GetCurTime());
    }
    // A frame within the cap grants every step: 0.0005 s at scale 100 in steps of 0.0001 s.
    UpdateAfter(0.0005);
    EXPECT_NEAR(500, CountFixedSteps(), 1);
}

TEST_F(TimeManagerTest, SerializesItsThreeSettingsThroughEveryBackend)
{
    TypeTree tree;
    BuildObjectTypeTree(*m_Time, tree);
    EXPECT_EQ("Base TimeManager\n"
              " Fixed Timestep float 0x800\n"
              " Maximum Allowed Timestep float 0x800\n"
              " m_TimeScale float 0x800\n",
              DescribeTypeTree(tree));

    const std::vector<UInt8> stored = StoredBytes().Value(0.05F).Value(0.25F).Value(0.5F).Bytes();
    for (bool swapped : {false, true})
    {
        const std::vector<UInt8> bytes = StoredBytes(swapped).Value(0.05F).Value(0.25F).Value(0.5F).Bytes();
        ReadObjectBytes(*m_Time, bytes, swapped ? UInt32(kSwapEndianess) : 0u, swapped);
        m_Time->PostLoad(kPostLoadFromFile);
        EXPECT_EQ(stored, WriteObjectBytes(*m_Time));
        EXPECT_FLOAT_EQ(20.0F, m_Time->GetFixedTime().inverseDeltaTime);
    }

    // A converting read of data that lacks a setting keeps its value.
    m_Time->InitializeDefaults();
    ReadObjectWithoutFields(*m_Time);
    EXPECT_EQ(StoredBytes().Value(0.02F).Value(1.0F / 3.0F).Value(1.0F).Bytes(), WriteObjectBytes(*m_Time));
}
} // namespace TimeManagerTests
