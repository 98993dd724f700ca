/*
 * Checks the recorder with gtest: one case fills a ring past its capacity and seeks in it, telling
 * frames apart by the pivot weight in their blobs; the other covers an empty, an unbounded and a
 * failed recorder.
 */
#include "Runtime/Animation/AvatarPlayback.h"

#include "Tools/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

namespace AvatarPlaybackTests
{
using namespace kinovar;

// Frames whose avatar memory carries the frame's number in its pivot weight.
class Recorder : public ::testing::Test
{
protected:
    void Record(int frames)
    {
        for (int i = 1; i <= frames; ++i)
        {
            AvatarMemory memory{};
            memory.m_PivotWeight = float(i);
            // Frame i is recorded at i - 1 seconds, because the first delta is ignored.
            m_Recorder.AddFrame(1.0F, memory, nullptr);
        }
    }
    static float NumberOf(const void* blob) { return static_cast<const AvatarMemory*>(blob)->m_PivotWeight; }

    AvatarPlayback m_Recorder{kMemAnimation};
};

TEST_F(Recorder, ARingKeepsTheNewestFramesAndSeeksAmongThem)
{
    m_Recorder.SetCapacity(3);
    Record(5);
    std::vector<float> held;
    // The step modulo 3 has to match the capacity set above; it visits slots 2, 0, 1.
    for (SInt32 i = m_Recorder.GetFirst();; i = (i + 1) % 3)
    {
        held.push_back(NumberOf(m_Recorder.GetFrames()[size_t(i)].avatarMemory));
        if (i == m_Recorder.GetLast())
            break;
    }
    EXPECT_EQ(std::vector<float>({3, 4, 5}), held);
    EXPECT_EQ(4.0F, m_Recorder.GetStopTime()) << "frame 1 at 0, one second each";

    struct Case
    {
        float time;
        float frame;
    };
    // The held times are 2, 3 and 4: 0.5 falls back on the oldest, 3.5 takes the one at 3, 9 the
    // newest.
    const Case cases[] = {{0.5F, 3}, {2.0F, 3}, {3.5F, 4}, {9.0F, 5}};
    for (const Case& c : cases)
    {
        const void* avatar = nullptr;
        // A non-null start shows that FindFrame itself writes the null.
        const void* controller = reinterpret_cast<const void*>(1);
        const float at = m_Recorder.FindFrame(c.time, avatar, controller);
        EXPECT_EQ(c.frame, NumberOf(avatar)) << c.time;
        EXPECT_EQ(c.frame - 1.0F, at);
        EXPECT_EQ(at, m_Recorder.GetCurrentTime());
        EXPECT_EQ(nullptr, controller) << "no controller memory was recorded";
    }
}

TEST_F(Recorder, AnEmptyRecorderFindsNothingAndAFailedOneRecordsNothing)
{
    // The avatar pointer starts non-null so that a write to it would show.
    const void* avatar = &m_Recorder;
    const void* controller = &m_Recorder;
    EXPECT_EQ(0.0F, m_Recorder.FindFrame(1.0F, avatar, controller));
    EXPECT_EQ(&m_Recorder, avatar);
    EXPECT_EQ(-1.0F, m_Recorder.GetCurrentTime());

    Record(4);
    EXPECT_EQ(4U, m_Recorder.GetFrames().size()) << "without a capacity frames grow without bound";
    m_Recorder.Clear();
    EXPECT_TRUE(m_Recorder.GetFrames().empty());

    // Passing the failure mark itself gives the failed state without an allocation that fails.
    m_Recorder.SetCapacity(-1);
    LogCapture log;
    Record(1);
    ASSERT_EQ(1U, log.Entries().size());
    EXPECT_EQ("Could not record Animator. Frame allocation has failed.", log.Entries()[0].message);
    EXPECT_EQ(-1, m_Recorder.GetFirst());
}
} // namespace AvatarPlaybackTests
