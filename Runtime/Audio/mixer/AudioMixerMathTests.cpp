/*
 * Pins down the mixer arithmetic at the points where an approximation could go wrong: exact
 * powers, the ends of the float range, NaN, and the fast functions' own error in the metering
 * values. Later tests cover the transition curves and the mute and solo rules on a small group
 * tree. Each test builds its own input, so their order does not matter.
 */
#include "Runtime/Audio/mixer/AudioMixerMath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
TEST(AudioMixerMath, FastPowersAreExactAtWholeNumbersAndBoundedBelow)
{
    // Equality can be asked for because f is 0 at whole numbers, which makes the polynomial
    // exactly 1 and leaves the bare power.
    for (int k = -126; k <= 127; ++k)
        EXPECT_EQ(FastExp2(static_cast<float>(k)), std::ldexp(1.0F, k)) << k;
    EXPECT_EQ(FastExp2(-127.0F), 0.0F);
    EXPECT_EQ(FastExp2(-500.0F), 0.0F);
    EXPECT_EQ(FastExp2(std::nanf("")), 0.0F) << "NaN counts as below the range";
    EXPECT_NEAR(FastExp2(0.5F), std::sqrt(2.0F), 0.01F);
    // With truncation k would be -1 and f -0.5, giving about 0.369 instead of 0.354, well outside
    // the tolerance.
    EXPECT_NEAR(FastExp2(-1.5F), std::exp2(-1.5F), 0.003F) << "negative values floor, not truncate";

    EXPECT_EQ(FastLog2(0.0F), -127.0F);
    EXPECT_EQ(FastLog2(1.0F), 0.0F);
    EXPECT_EQ(FastLog2(8.0F), 3.0F);
    EXPECT_NEAR(FastLog2(3.0F), std::log2(3.0F), 0.01F);

    EXPECT_EQ(FastOnePoleCoefficient(0.5F, 0.0F), 1.0F);
    EXPECT_EQ(FastOnePoleCoefficient(0.5F, -3.0F), 1.0F);
    EXPECT_EQ(FastOnePoleCoefficient(0.0F, 100.0F), 0.0F);
    // The power is 2^(-127 / 5), about 2.3e-8, too small to change 1 in a float.
    EXPECT_EQ(FastOnePoleCoefficient(1.0F, 5.0F), 1.0F) << "log2(0) is -127, not minus infinity";
    EXPECT_NEAR(FastOnePoleCoefficient(1.0F, 14400.0F), 0.0058F, 0.0001F);

    EXPECT_EQ(DecibelToGain(-80.0F), 0.0F);
    EXPECT_EQ(DecibelToGain(-120.0F), 0.0F);
    EXPECT_EQ(DecibelToGain(0.0F), 1.0F);
    EXPECT_NEAR(DecibelToGain(-6.0F), 0.5012F, 0.003F);
}

// Beyond the float's exponent the power is held to the largest it makes: never infinite, never
// wrapped into a negative or tiny value.
TEST(AudioMixerMath, FastPowersAboveTheRangeStayLargeAndFinite)
{
    const float largest = FastExp2(kFastExp2Largest);
    EXPECT_TRUE(std::isfinite(largest));
    EXPECT_GT(largest, std::ldexp(1.0F, 127));
    for (float v : {128.0F, 129.0F, 200.0F, 1e30F, std::numeric_limits<float>::infinity()})
        EXPECT_EQ(FastExp2(v), largest) << v;
    // The gains may repeat but not fall: 800 dB asks for an exponent of about 132.9, which is held
    // to the limit, and infinity then gives the same value.
    float previous = DecibelToGain(0.0F);
    for (float decibels : {20.0F, 200.0F, 384.0F, 800.0F, std::numeric_limits<float>::infinity()})
    {
        const float gain = DecibelToGain(decibels);
        EXPECT_TRUE(std::isfinite(gain)) << decibels;
        EXPECT_GE(gain, previous) << decibels;
        previous = gain;
    }
    EXPECT_EQ(DecibelToGain(std::nanf("")), 0.0F);
}

TEST(AudioMixerMath, FaderMeteringAt48000)
{
    const FaderMetering metering = InitFaderMetering(48000);
    // The expected numbers include the error of the fast functions, so a more accurate power or
    // logarithm would fail here.
    EXPECT_NEAR(metering.smoothing, 0.000304F, 0.0000005F) << "the exact power would give 0.000320";
    EXPECT_NEAR(metering.peakDecay, 0.9999732F, 0.0000002F);
    EXPECT_NEAR(metering.release, 0.9999772F, 0.0000002F);
    EXPECT_EQ(metering.holdLength, 96000);
}

TEST(AudioMixerMath, TransitionCurvesAtHalfway)
{
    // Indexed by the transition's number, so the entries must stay in the order of the enum.
    const float halfway[] = {0.5F, 0.5F, 0.25F, std::sqrt(0.5F), 1.0F, 0.0F};
    for (int type = 0; type <= 5; ++type)
        EXPECT_FLOAT_EQ(TransitionValue(type, 0.5F), halfway[type]) << type;
    EXPECT_EQ(TransitionValue(6, 0.5F), 0.0F);
    EXPECT_EQ(TransitionValue(kTransitionJumpAtStart, 0.0F), 0.0F);
    EXPECT_EQ(TransitionValue(kTransitionJumpAtEnd, 1.0F), 1.0F);
    EXPECT_FLOAT_EQ(TransitionBetween(kTransitionSquared, -20.0F, 0.0F, 0.5F), -15.0F);
    EXPECT_EQ(TransitionBetween(6, 3.0F, 3.0F, 0.5F), 3.0F) << "equal ends are kept, whatever the type";
}

TEST(AudioMixerMath, SoloOfAChildMutesItsParentAndMuteReachesDescendants)
{
    // master(0) -> music(1) -> drums(2); master -> effects(3)
    std::vector<AudioMixerGroupSwitches> groups = {{-1}, {0}, {1}, {0}};
    // Drums has the solo itself; music and master are above it and effects is beside it, so their
    // walks up the tree find no solo.
    groups[2].solo = true;
    EXPECT_EQ(ComputeMutedGroups(groups), (std::vector<bool>{true, true, false, true}));

    groups[2].solo = false;
    groups[1].mute = true;
    EXPECT_EQ(ComputeMutedGroups(groups), (std::vector<bool>{false, true, true, false}));

    // Solo wins over mute: a soloed group below a muted one plays.
    groups[2].solo = true;
    EXPECT_EQ(ComputeMutedGroups(groups), (std::vector<bool>{true, true, false, true}));

    // A parent loop in the data ends the walk instead of spinning.
    std::vector<AudioMixerGroupSwitches> loop = {{1}, {0, true}};
    EXPECT_EQ(ComputeMutedGroups(loop), (std::vector<bool>{true, true}));
}
}
