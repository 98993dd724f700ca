#include "Runtime/Kinovar/ClipSampling.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using namespace kinovar;

namespace
{
UInt32 Word(float f)
{
    UInt32 w;
    std::memcpy(&w, &f, sizeof(w));
    return w;
}

// A clip over arrays the builder owns, with memory and output made for it.
class ClipFixture
{
public:
    ClipFixture() : m_Heap(kMemAnimation), m_Clip() {}
    ~ClipFixture()
    {
        DestroyClipMemory(m_Memory, m_Heap);
        DestroyClipOutput(m_Output, m_Heap);
    }
    // One frame of keys (curve, a, b, c, d).
    void Frame(float time, const std::vector<std::vector<float>>& keys)
    {
        m_Stream.push_back(Word(time));
        m_Stream.push_back(UInt32(keys.size()));
        for (const auto& key : keys)
        {
            m_Stream.push_back(UInt32(key[0]));
            for (int c = 1; c < 5; ++c)
                m_Stream.push_back(Word(key[c]));
        }
    }
    void Finish(UInt32 streamedCurves, SInt32 frameCount, UInt32 denseCurves, std::vector<float> samples,
                std::vector<float> constants)
    {
        m_Samples = std::move(samples);
        m_Constants = std::move(constants);
        m_Clip.m_StreamedClip.dataSize = UInt32(m_Stream.size());
        m_Clip.m_StreamedClip.data = m_Stream.empty() ? nullptr : m_Stream.data();
        m_Clip.m_StreamedClip.curveCount = streamedCurves;
        m_Clip.m_DenseClip.m_FrameCount = frameCount;
        m_Clip.m_DenseClip.m_CurveCount = denseCurves;
        m_Clip.m_DenseClip.m_SampleRate = 2.0F;
        m_Clip.m_DenseClip.m_BeginTime = 1.0F;
        m_Clip.m_DenseClip.m_SampleArraySize = UInt32(m_Samples.size());
        m_Clip.m_DenseClip.m_SampleArray = m_Samples.empty() ? nullptr : m_Samples.data();
        m_Clip.m_ConstantClip.dataSize = UInt32(m_Constants.size());
        m_Clip.m_ConstantClip.data = m_Constants.empty() ? nullptr : m_Constants.data();
        m_Memory = CreateClipMemory(m_Clip, ClipCurveCount(m_Clip), m_Heap);
        m_Output = CreateClipOutput(m_Clip, m_Heap);
    }
    std::vector<float> Sample(float time)
    {
        SampleClip(m_Clip, *m_Memory, time, *m_Output);
        return std::vector<float>(m_Output->m_Values, m_Output->m_Values + m_Output->m_Count);
    }

    memory::KinovarAllocator m_Heap;
    std::vector<UInt32> m_Stream;
    std::vector<float> m_Samples;
    std::vector<float> m_Constants;
    Clip m_Clip;
    ClipMemory* m_Memory = nullptr;
    ClipOutput* m_Output = nullptr;
};

// Two streamed curves: curve 0 is t + 1 from time 0 and 10 from time 2; curve 1 is 2t^2 from 0.
void StreamedTwoCurves(ClipFixture& clip)
{
    clip.Frame(0.0F, {{0, 0, 0, 1, 1}, {1, 0, 2, 0, 0}});
    clip.Frame(2.0F, {{0, 0, 0, 0, 10}});
    clip.Frame(1e30F, {});
}
} // namespace

TEST(ClipSampling, StreamedCurvesReadForwardAndRestartBackwards)
{
    ClipFixture clip;
    StreamedTwoCurves(clip);
    clip.Finish(2, 0, 0, {}, {5.0F});
    EXPECT_EQ((std::vector<float>{0, 0, 0}), std::vector<float>(clip.m_Output->m_Values, clip.m_Output->m_Values + 3));
    // The first frame applies at its own time.
    EXPECT_EQ((std::vector<float>{1, 0, 5}), clip.Sample(0.0F));
    EXPECT_EQ((std::vector<float>{2.5F, 4.5F, 5}), clip.Sample(1.5F));
    const UInt32 offset = clip.m_Memory->m_ReadOffset;
    EXPECT_EQ((std::vector<float>{2.5F, 4.5F, 5}), clip.Sample(1.5F));
    EXPECT_EQ(offset, clip.m_Memory->m_ReadOffset); // the same time reads nothing
    const std::vector<float> late = clip.Sample(3.0F);
    EXPECT_EQ(10.0F, late[0]);
    EXPECT_EQ(18.0F, late[1]);

    // Backwards: the same values as a fresh memory.
    const std::vector<float> back = clip.Sample(1.0F);
    ClipFixture fresh;
    StreamedTwoCurves(fresh);
    fresh.Finish(2, 0, 0, {}, {5.0F});
    EXPECT_EQ(fresh.Sample(1.0F), back);
    EXPECT_EQ(2.0F, SampleClipCurve(clip.m_Clip, *clip.m_Memory, 0, 1.0F));
    EXPECT_EQ(8.0F, SampleClipCurve(clip.m_Clip, *clip.m_Memory, 1, 2.0F));
    EXPECT_EQ(5.0F, SampleClipCurve(clip.m_Clip, *clip.m_Memory, 2, 2.0F));
}

TEST(ClipSampling, DenseCurvesInterpolateAndExtrapolate)
{
    ClipFixture clip;
    // Three frames of two curves at 2 frames per second from time 1.
    clip.Finish(0, 3, 2, {0, 10, 1, 20, 3, 40}, {});
    const struct
    {
        float time;
        float first, second;
    } cases[] = {
        {1.0F, 0, 10},     {1.25F, 0.5F, 15}, {2.0F, 3, 40}, {9.0F, 3, 40}, // past the end: the last frame
        {0.75F, -0.5F, 5}, // before the beginning: extrapolated from frames 0 and 1
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.time);
        EXPECT_EQ((std::vector<float>{c.first, c.second}), clip.Sample(c.time));
        EXPECT_EQ(c.second, SampleClipCurve(clip.m_Clip, *clip.m_Memory, 1, c.time));
    }
    // A clip without streamed curves never reads a stream.
    EXPECT_EQ(0u, clip.m_Memory->m_ReadOffset);
}

TEST(ClipSampling, CountsBeyondTheDataReadNothingOutsideIt)
{
    // Dense curves without frames are not sampled (they stay 0), whatever the clamp would read.
    ClipFixture noFrames;
    noFrames.Finish(0, 0, 2, {7, 7}, {3.0F});
    EXPECT_EQ((std::vector<float>{0, 0, 3}), noFrames.Sample(1.5F));
    EXPECT_EQ(0.0F, SampleClipCurve(noFrames.m_Clip, *noFrames.m_Memory, 1, 1.5F));

    // More frames claimed than stored: only the stored ones are used.
    ClipFixture shortDense;
    shortDense.Finish(0, 50, 1, {1, 2}, {});
    EXPECT_EQ((std::vector<float>{2}), shortDense.Sample(100.0F));

    // A stream without its terminating frame, and one whose last frame claims more keys than remain.
    ClipFixture open;
    open.Frame(0.0F, {{0, 0, 0, 0, 4}});
    open.Frame(1.0F, {{0, 0, 0, 0, 6}, {9, 1, 1, 1, 1}}); // a curve index beyond the curves is skipped
    open.Finish(1, 0, 0, {}, {});
    EXPECT_EQ((std::vector<float>{6}), open.Sample(50.0F));
    EXPECT_EQ(open.m_Stream.size() * 4, open.m_Memory->m_ReadOffset);

    ClipFixture cut;
    cut.Frame(0.0F, {{0, 0, 0, 0, 4}});
    cut.m_Stream.push_back(Word(1.0F));
    cut.m_Stream.push_back(1000000); // keys past the end of the data
    cut.m_Stream.push_back(0);
    cut.Finish(1, 0, 0, {}, {});
    EXPECT_EQ((std::vector<float>{4}), cut.Sample(5.0F));
    EXPECT_EQ(4u * 7, cut.m_Memory->m_ReadOffset);
}
