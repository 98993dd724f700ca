#include "Runtime/Audio/mixer/AudioMixerFader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
constexpr int kFaderRate = 48000;
constexpr unsigned int kFaderBlock = 1024;

// Runs `seconds` of a stereo signal through the fader block by block: a 480 Hz sine of the
// amplitude on the left, half of it on the right.
void Feed(AudioMixerFader& fader, float amplitude, float seconds)
{
    std::vector<float> in(kFaderBlock * 2), out(kFaderBlock * 2);
    static long long s_Frame = 0;
    const long long frames = static_cast<long long>(seconds * kFaderRate);
    for (long long done = 0; done < frames; done += kFaderBlock)
    {
        for (unsigned int f = 0; f < kFaderBlock; ++f)
        {
            const float x = amplitude * std::sin(2.0F * float(M_PI) * float((s_Frame + f) % 100) / 100.0F);
            in[2 * f] = x;
            in[2 * f + 1] = 0.5F * x;
        }
        s_Frame += kFaderBlock;
        ProcessFader(fader, in.data(), out.data(), kFaderBlock, 2);
    }
}

TEST(AudioMixerFader, TheMeterFollowsTheLoudestChannelHoldsItsPeakAndReleasesIt)
{
    AudioMixerFader fader;
    InitFaderRecord(fader, kFaderRate, AudioMixerFader::kMetering);
    Feed(fader, 0.5F, 1.0F);
    // A sine's mean square is half its amplitude squared: the left channel's 0.125.
    EXPECT_NEAR(fader.meanSquareLevel, 0.125F, 0.125F * 0.02F) << "99% within 0.3 s";
    EXPECT_NEAR(fader.peakLevel, 0.5F, 0.01F);
    EXPECT_NEAR(fader.heldPeak, 0.5F, 0.01F);

    // Silence: the peak falls to about a tenth in 1.7 s, while its held maximum stays for 2 s.
    Feed(fader, 0.0F, 1.7F);
    EXPECT_NEAR(fader.peakLevel / 0.5F, 0.1F, 0.02F);
    EXPECT_NEAR(fader.heldPeak, 0.5F, 0.01F);
    EXPECT_LT(fader.meanSquareLevel, 1e-6F);
    Feed(fader, 0.0F, 1.0F);
    EXPECT_LT(fader.heldPeak, 0.45F) << "released after its hold";
    EXPECT_GT(fader.heldPeak, fader.peakLevel);
}

TEST(AudioMixerFader, TheGainRampsOverOneBlockAndAGainOfOneCopies)
{
    std::vector<float> in(kFaderBlock * 2, 1.0F), out(kFaderBlock * 2, 0.0F);
    AudioMixerFader fader;
    InitFaderRecord(fader, kFaderRate, AudioMixerFader::kGain);
    fader.targetGain = 0.5F;
    ProcessFader(fader, in.data(), out.data(), kFaderBlock, 2);
    EXPECT_NEAR(out[0], 1.0F, 0.001F);
    EXPECT_FLOAT_EQ(out[2 * kFaderBlock - 1], 0.5F);
    EXPECT_LT(out[kFaderBlock], out[0]);
    ProcessFader(fader, in.data(), out.data(), kFaderBlock, 2);
    EXPECT_FLOAT_EQ(out[0], 0.5F);
    EXPECT_FLOAT_EQ(out[2 * kFaderBlock - 1], 0.5F);

    fader.targetGain = 1.0005F; // within 0.001 of 1: copied
    ProcessFader(fader, in.data(), out.data(), kFaderBlock, 2);
    EXPECT_EQ(out, in);
    // Without the gain flag the target is not applied.
    InitFaderRecord(fader, kFaderRate, AudioMixerFader::kMetering);
    fader.targetGain = 0.25F;
    ProcessFader(fader, in.data(), out.data(), kFaderBlock, 2);
    EXPECT_EQ(out, in);
}

TEST(AudioMixerFader, TheOverallLevelTakesEachFramesLoudestChannelAndCountsDown)
{
    AudioMixerFader fader;
    InitFaderRecord(fader, kFaderRate, AudioMixerFader::kOverall);
    fader.countdown = 3000;
    Feed(fader, 0.5F, 1.0F);
    EXPECT_NEAR(fader.overallLevel, 0.125F, 0.125F * 0.02F);
    EXPECT_EQ(fader.countdown, 0) << "never below 0";
    EXPECT_EQ(fader.peakLevel, 0.0F) << "no metering without its flag";
}
} // namespace
